// A candidate list as an input method hands it over: the handler reads only inside the buffer the input
// method reported, whatever count and offsets the list claims.
#include "FuzzSupport.h"
#include "ScriptedInputMethod.h"
#include "W32IMHandler.h"

#include <string>
#include <vector>

void NFuzz::Seeds(CSeeds& seeds)
{
    const std::vector<std::uint8_t> list =
        NWin32::CScriptedInputMethod::CandidateList({u"\u65e5", u"\u672c\u8a9e", u"x"}, 1, 0, 9);
    seeds.Add("three candidates", NFuzz::Bytes(list.begin(), list.end()));
    const std::vector<std::uint8_t> empty = NWin32::CScriptedInputMethod::CandidateList({}, 0, 0, 0);
    seeds.Add("no candidates", NFuzz::Bytes(empty.begin(), empty.end()));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static NWin32::CScriptedInputMethod inputMethod;
    inputMethod.candidateBytes.assign(data, data + size);
    NWin32::SetInputMethod(&inputMethod);
    NK2dLib::SCandidateRecord record;
    record.candidates = {u"old"};
    const std::uint32_t count = NK2dLib::CW32IMHandler::ReadCandidateList(inputMethod.context, record);
    NWin32::SetInputMethod(nullptr);
    NFuzz::Check(count == record.candidates.size(), "the count is not what was read");
    // Offsets may share a string, but no candidate is longer than the buffer it came from.
    for (const std::u16string& candidate : record.candidates)
        NFuzz::Check(candidate.size() * 2 <= size, "a candidate holds more than the buffer");
    for (const std::u16string& candidate : record.candidates)
        NFuzz::Check(candidate != u"old", "the earlier candidates stayed");
    // A list with its header is taken; a shorter one gives nothing.
    if (size >= kCandidateListHeader)
        NFuzz::NoteAccepted();
    return 0;
}
