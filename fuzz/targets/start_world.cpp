// A start-world file "maps\1570.gmf", read when a new game starts.
#include "FuzzSupport.h"
#include "IniFolder.h"
#include "LzBlockPacker.h"
#include "SampleWorld.h"
#include "SaveGameInfo.h"
#include "StartWorld.h"

namespace
{
// A world already in the object, so that a refused file that changed part of it shows.
const StartWorld& Before()
{
    // Byte 204 is the number of towns and the 62-byte records follow from byte 205, so two towns
    // need 205 + 124 = 329 bytes. The 0x11 filling makes unwritten fields differ from zero. Byte 2
    // of a record is its nation, which may be at most 3, so both are set by hand to 1 and 3.
    static const StartWorld world = []
    {
        StartWorld w;
        NFuzz::Bytes image(205 + 2 * 62, 0x11);
        image[204] = 2;
        image[205 + 2] = 1;
        image[205 + 62 + 2] = 3;
        if (!w.Assign(image.data(), image.size()))
            NFuzz::Fail("the world to compare with is refused");
        return w;
    }();
    return world;
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    // The seed's name drops the first five characters, the length of "maps/", which leaves
    // "1570.gmf" of "maps/1570.gmf".
    for (const NSampleWorld::SStartYear& year : NSampleWorld::Caribbean().years)
        seeds.Add(std::string(year.file).substr(5), BytesOf(NSampleWorld::StartWorldFile(year)));
    // The smallest world that holds a town.
    Bytes image(205 + 62, 0);
    image[204] = 1;
    Bytes block(image.size() + 4);
    block.resize(LzBlockPacker().LzPack(image.data(), block.data(), static_cast<std::uint32_t>(image.size())));
    seeds.Add("one town", block);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NFuzz::WriteInput("maps/1570.gmf", data, size);
    // Load takes no arguments, so this global is set anew for each input and nothing left in it by
    // an earlier one counts.
    g_SaveGameInfo.setupRecord = 0;
    StartWorld world = Before();
    if (!world.Load())
    {
        NFuzz::Check(world == Before(), "a refused start world changed the object");
        return 0;
    }
    NFuzz::NoteAccepted();
    NFuzz::Check(world.GetTownCount() <= StartWorld::MaxTowns, "a start world took more than 64 towns");
    for (std::uint32_t t = 0; t < world.GetTownCount(); ++t)
        NFuzz::Check(world.GetTown(t)[2] <= 3, "a start world took a town of an unknown nation");
    // Load may write only the records its file has. After a file with one town, record 1 must
    // still be the one from Before(), with nation 3.
    for (std::uint32_t t = world.GetTownCount(); t < StartWorld::MaxTowns; ++t)
        NFuzz::Check(world.GetTown(t) == Before().GetTown(t), "a start world changed a record beyond its towns");
    return 0;
}
