// The hideouts' ini file "./Data/verstecke.ini", read into hideouts that a valid file filled before.
#include "ByteWriter.h"
#include "IniFolder.h"
#include "Verstecke.h"
#include "World.h"

#include <cstring>

namespace
{
// Pos3 has letters in place of its second number and Pos5 stops after two numbers; the file as a
// whole must still load, which each run checks before it tries the input.
const char* const kSixPlaces = "[Positionen]\r\n"
                               "Anzahl=6\r\n"
                               "Pos0=100,50,6\r\n"
                               "Pos1=10,20,4\r\n"
                               "Pos2=1,2,2\r\n"
                               "Pos3=12,abc,6\r\n"
                               "Pos4=3,4,8\r\n"
                               "Pos5=7,7\r\n";

// The places, what is defined and what is used.
NFuzz::Bytes StateOf(const CVerstecke& hideouts)
{
    CByteWriter out;
    out.U32(hideouts.count);
    for (std::uint32_t i = 0; i < hideouts.count; ++i)
    {
        // Zeroed for each place, so that one whose position is not set adds the same bytes every
        // time.
        std::uint16_t x = 0;
        std::uint16_t y = 0;
        out.U8(hideouts.GetPosition(static_cast<std::uint8_t>(i), x, y) ? 1 : 0);
        out.U16(x);
        out.U16(y);
    }
    hideouts.SaveUsed(out);
    return out.Data();
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    seeds.Add("six places", std::string(kSixPlaces));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    World::Reset();
    NFuzz::WriteInput("Data/verstecke.ini", reinterpret_cast<const std::uint8_t*>(kSixPlaces), std::strlen(kSixPlaces));
    CVerstecke hideouts;
    NFuzz::Check(hideouts.Load(), "the valid hideout file is refused");
    // One place is in use before the second load, so that a refused file that cleared the used
    // bits would show in the comparison.
    hideouts.TakeFree(1);
    const NFuzz::Bytes before = StateOf(hideouts);

    NFuzz::WriteInput("Data/verstecke.ini", data, size);
    if (!hideouts.Load())
    {
        NFuzz::Check(!hideouts.LastError().empty(), "a refused hideout file gives no reason");
        NFuzz::Check(StateOf(hideouts) == before, "a refused hideout file changed the hideouts");
        return 0;
    }
    NFuzz::NoteAccepted();
    // TakeFree answers 255 when it gives no place; with at most 255 places the highest index is
    // 254, so the two stay distinct.
    NFuzz::Check(hideouts.count <= 255, "more hideouts than a byte can name");
    // Handing places out never gives one that the file did not define.
    for (std::uint32_t r = 0; r < 8; ++r)
    {
        // The arguments run from 0 to 6839, far past the largest count, and places taken add up
        // over the eight calls, so a short list can run out.
        const std::uint8_t taken = hideouts.TakeFree(r * 977);
        if (taken != 255)
            NFuzz::Check(taken < hideouts.count && hideouts.IsDefined(taken),
                         "a hideout without a place was handed out");
    }
    return 0;
}
