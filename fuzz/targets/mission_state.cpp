// The mission section of a save game.
#include "ByteReader.h"
#include "ByteWriter.h"
#include "ExeptInfo.h"
#include "FuzzSupport.h"
#include "MissionHandler.h"

namespace
{
NFuzz::Bytes SectionOf(const MissionHandler& handler)
{
    CByteWriter out;
    handler.SaveState(out);
    return out.Take();
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    MissionHandler handler;
    seeds.Add("no mission", SectionOf(handler));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    MissionHandler handler;
    const NFuzz::Bytes before = SectionOf(handler);
    CByteReader in(data, size);
    try
    {
        handler.LoadState(in, 502);
    }
    catch (const CExeptInfo&)
    {
        NFuzz::Check(SectionOf(handler) == before, "a refused section changed the mission state");
        return 0;
    }
    NFuzz::NoteAccepted();
    NFuzz::Check(in.Offset() <= size, "the section was read past its data");
    const NFuzz::Bytes saved = SectionOf(handler);
    NFuzz::Check(saved.size() == handler.GetSaveSize(), "the saved section is not its size");
    return 0;
}
