// A save game as the load screen hands it to the session: "Save/<name>.brq" in the game's folder, read into a
// running game that holds a small world. The first option byte says whether the rest is the unpacked image
// (the target stores it in a block, so the sections are what gets fuzzed) or the file as it lies on disk.
#include "ByteReader.h"
#include "ByteWriter.h"
#include "CommandType.h"
#include "CommandWorld.h"
#include "ExeptInfo.h"
#include "IniFolder.h"
#include "LzBlockPacker.h"
#include "Namensregister.h"
#include "SaveGameInfo.h"

namespace
{
const char kName[] = "fuzz";

NFuzz::Bytes Image()
{
    CByteWriter out;
    GetNetGame().SerializeGame(out);
    NFuzz::Check(out.Size() == GetNetGame().SaveGameSize(), "a game saves other than its save size");
    return out.Take();
}

// What follows the information block and the timings: the sections.
NFuzz::Bytes Sections(const NFuzz::Bytes& image)
{
    const std::size_t start = 4 + g_SaveGameInfo.GetSize() + 24;
    return start <= image.size() ? NFuzz::Bytes(image.begin() + static_cast<std::ptrdiff_t>(start), image.end())
                                 : NFuzz::Bytes();
}

NFuzz::Bytes Packed(const NFuzz::Bytes& image)
{
    NFuzz::Bytes packed(image.size() + 4);
    packed.resize(LzBlockPacker().LzPack(image.data(), packed.data(), static_cast<std::uint32_t>(image.size())));
    return packed;
}

// The image as a stored block, as the packer writes an image that does not pay: the load takes it the same way,
// and packing every input would cost more than loading it.
NFuzz::Bytes Stored(const NFuzz::Bytes& image)
{
    CByteWriter out;
    out.U32(static_cast<std::uint32_t>(-static_cast<std::int64_t>(image.size())));
    out.Bytes(image.data(), image.size());
    return out.Take();
}

void WriteSave(const NFuzz::Bytes& file)
{
    NFuzz::WriteFile(NFuzz::WorkFolder() / "Save" / (std::string(kName) + ".brq"), file);
}

// The game every input starts from: the command targets' small world, a name in the registry and a
// described save.
void Prepare()
{
    NFuzz::StartIniFolder();
    NFuzz::StartCommandWorld();
    CNamensregister::Get().Clear();
    CNamensregister::Get().AddName(2, u"Hope");
    g_SaveGameInfo = SaveGameInfo();
    g_SaveGameInfo.firstName = u"Jan";
    g_SaveGameInfo.houseName = u"Haus";
    g_SaveGameInfo.money = 5000;
}

std::size_t LoadedAnnouncements()
{
    const CommandPacket& outgoing = GetNetGame().GetOutgoing();
    std::size_t count = 0;
    for (std::size_t i = 0; i < outgoing.Count(); ++i)
        count += outgoing.Slot(i).type == CmdGameLoaded;
    return count;
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    Prepare();
    const Bytes image = Image();
    seeds.Add("small world, image", WithOptions({0}, image));
    seeds.Add("small world, file", WithOptions({1}, Packed(image)));
    GetNetGame().ResetGame();
    seeds.Add("reset game, image", WithOptions({0}, Image()));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NFuzz::CInput input(data, size);
    const bool asFile = (input.Option() & 1) != 0;
    Prepare();
    const NFuzz::Bytes file = asFile ? input.RestBytes() : Stored(input.RestBytes());
    WriteSave(file);
    const NFuzz::Bytes before = Image();
    const std::size_t announced = LoadedAnnouncements();
    std::vector<std::uint8_t> unpacked;
    const bool unpacks = LzBlockPacker().UnpackAll(file.data(), static_cast<std::uint32_t>(file.size()), unpacked);

    if (!LoadGame(kName))
    {
        NFuzz::Check(LoadedAnnouncements() == announced, "a refused save announced a loaded game");
        const NFuzz::Bytes after = Image();
        if (!unpacks)
        {
            NFuzz::Check(after == before, "a save the unpacker refuses changed the game");
            return 0;
        }
        // A refused image leaves the game reset, its name registry with every other section: names kept from
        // the game before would number a next game's names apart from another machine's.
        // Cut while the refused load's game information is still the one whose size the image holds.
        const NFuzz::Bytes afterSections = Sections(after);
        Prepare();
        GetNetGame().ResetGame();
        NFuzz::Check(afterSections == Sections(Image()), "a refused save left the game other than reset");
        return 0;
    }
    NFuzz::NoteAccepted();
    NFuzz::Check(unpacks, "a save the unpacker refuses was loaded");
    NFuzz::Check(LoadedAnnouncements() == announced + 1, "a loaded save was not announced once");
    // The world turns its flag list round at each load, so the image comes back after two loads; they read
    // the image as the load does after unpacking it, which keeps the packer out of the target's time.
    const NFuzz::Bytes saved = Image();
    NFuzz::Bytes again = saved;
    for (int pass = 0; pass < 2; ++pass)
    {
        GetNetGame().ResetGame();
        CByteReader back(again);
        try
        {
            GetNetGame().ParseGame(back, 1);
        }
        catch (const CExeptInfo&)
        {
            NFuzz::Fail("a game that was loaded saves an image that is refused");
        }
        NFuzz::Check(back.AtEnd(), "a game that was loaded saves an image that is not all read back");
        again = Image();
    }
    NFuzz::Check(again == saved, "a game that was loaded saves other bytes once loaded again");
    return 0;
}
