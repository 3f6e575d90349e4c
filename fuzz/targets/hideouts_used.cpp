// The used bits of the hideouts as a save keeps them, read into hideouts of a valid file.
#include "ByteReader.h"
#include "ByteWriter.h"
#include "IniFolder.h"
#include "Verstecke.h"
#include "World.h"

#include <cstring>

namespace
{
// Forty places, so that the used bits take two words.
std::string FortyPlaces()
{
    std::string text = "[Positionen]\r\nAnzahl=40\r\n";
    for (int i = 0; i < 40; ++i)
        text += "Pos" + std::to_string(i) + "=" + std::to_string(10 + i) + "," + std::to_string(20 + i) + ",6\r\n";
    return text;
}

NFuzz::Bytes UsedOf(const CVerstecke& hideouts)
{
    CByteWriter out;
    hideouts.SaveUsed(out);
    return out.Data();
}

void Prepare(CVerstecke& hideouts)
{
    // Nothing writes the file after this: it is written once.
    static const bool written = []
    {
        const std::string text = FortyPlaces();
        NFuzz::WriteInput("Data/verstecke.ini", reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        return true;
    }();
    (void)written;
    NFuzz::Check(hideouts.Load(), "the valid hideout file is refused");
    hideouts.TakeFree(3);
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    World::Reset();
    CVerstecke hideouts;
    Prepare(hideouts);
    hideouts.TakeFree(11);
    hideouts.TakeFree(39);
    seeds.Add("three used", UsedOf(hideouts));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    World::Reset();
    CVerstecke hideouts;
    Prepare(hideouts);
    const NFuzz::Bytes before = UsedOf(hideouts);
    CByteReader in(data, size);
    try
    {
        hideouts.LoadUsed(in);
    }
    catch (const CByteReaderOverrun&)
    {
        NFuzz::Check(UsedOf(hideouts) == before, "a refused record changed the used hideouts");
        return 0;
    }
    NFuzz::NoteAccepted();
    const NFuzz::Bytes saved = UsedOf(hideouts);
    CVerstecke again;
    Prepare(again);
    CByteReader back(saved);
    again.LoadUsed(back);
    NFuzz::Check(back.AtEnd() && UsedOf(again) == saved, "the used hideouts save other bytes once loaded again");
    return 0;
}
