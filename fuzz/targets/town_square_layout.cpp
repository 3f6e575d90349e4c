// A town square's layout file "towns\stadtplatz%.2d.tow": the square it holds, or the default square when the
// file does not hold a whole one; either way the file's memory image is given back.
#include "Archiver.h"
#include "ByteReader.h"
#include "ByteWriter.h"
#include "ExeptInfo.h"
#include "IniFolder.h"
#include "Stadtplatz.h"

namespace
{
constexpr const char* kName = "towns\\stadtplatz07.tow";

NFuzz::Bytes Saved(const CStadtplatz& square)
{
    CByteWriter out;
    square.Save(out);
    return out.Data();
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    CStadtplatz square;
    square.BuildDefault(7);
    square.pathCount = 3;
    square.seaDirection = 4;
    seeds.Add("default square with a path", Saved(square));
    CStadtplatz plain;
    plain.seaDirection = 1;
    seeds.Add("no grid", Saved(plain));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NFuzz::WriteInput("towns/stadtplatz07.tow", data, size);
    // The default square is the same for every input: built once, it is only compared.
    static const NFuzz::Bytes fallback = []
    {
        CStadtplatz square;
        square.BuildDefault(7);
        return Saved(square);
    }();
    CStadtplatz square;
    square.LoadLayout(7);
    NFuzz::Check(arc_ReleaseMemMapped(nullptr, kName) == 0, "the layout file is still mapped");
    NFuzz::Check(square.pathCount <= CStadtplatz::MaxPath, "more path cells than the list holds");
    const NFuzz::Bytes saved = Saved(square);
    // What the file's bytes give read as a square record: that square when they hold one, else the default.
    CStadtplatz expected;
    bool held = true;
    try
    {
        CByteReader direct(data, size);
        expected.Load(direct);
    }
    catch (const CExeptInfo&)
    {
        held = false;
    }
    NFuzz::Check(saved == (held ? Saved(expected) : fallback),
                 held ? "a layout file that holds a square gives another one"
                      : "a refused layout file is not the default square");
    if (!held)
        return 0;
    // The square the file holds: it saves, loads and saves again to the same bytes.
    NFuzz::NoteAccepted();
    CStadtplatz again;
    CByteReader in(saved);
    try
    {
        again.Load(in);
    }
    catch (const CExeptInfo&)
    {
        NFuzz::Fail("a layout that was taken saves bytes that are refused");
    }
    NFuzz::Check(in.AtEnd(), "a layout that was taken saves bytes that are not all read back");
    NFuzz::Check(Saved(again) == saved, "a layout that was taken saves other bytes once loaded again");
    return 0;
}
