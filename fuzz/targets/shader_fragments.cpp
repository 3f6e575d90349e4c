// A block of the shader linker's fragments, added to a linker that holds fragments already. A refused block
// gives one reason and leaves the linker's fragments as they were; a taken one adds exactly its fragments.
#include "FuzzSupport.h"
#include "MessageSink.h"
#include "NVLinker.h"

#include <cstring>
#include <memory>
#include <string>

namespace
{
const char kKnown[] = "fragment position\nmov oPos, v0\nend\nfragment colour\nmov oD0, c0\nend\n";

// The linker's debugger lines, kept out of the fuzzer's output and counted.
class CQuietSink : public NWin32::IMessageSink
{
public:
    int MessageBox(HWND, std::string_view, std::string_view, UINT) override { return 1; }
    void DebugOutput(std::string_view) override { ++lines; }
    int lines = 0;
};

struct SLinker
{
    CNVLinker* linker = new CNVLinker(16);
    ~SLinker() { linker->Release(); }
};

std::string Program(CNVLinker& linker, DWORD first, DWORD second)
{
    const DWORD list[] = {first, second, 0};
    std::string text, why;
    return linker.ProgramText(list, text, why) ? text : why;
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    seeds.Add("two fragments", std::string("; particles\r\n"
                                           "fragment spf_opmode1\r\n"
                                           "    mad r0, c[a0.x], r1.z, v0   // corner\r\n"
                                           "end\r\n"
                                           "fragment spf_calc_t1\n"
                                           "\tmov oT1, r1.xxww\n"
                                           "end\n"));
    seeds.Add("an empty fragment", std::string("fragment nothing\nend\n"));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CQuietSink sink;
    NWin32::SetMessageSink(&sink);
    SLinker held;
    CNVLinker& linker = *held.linker;
    NFuzz::Check(linker.AddFragments(kKnown, sizeof kKnown - 1) == S_OK, "the known block was refused");
    sink.lines = 0;
    const std::string before = Program(linker, 1, 2);
    std::unique_ptr<char[]> block(new char[size]);
    std::memcpy(block.get(), data, size);
    const HRESULT added = linker.AddFragments(block.get(), static_cast<DWORD>(size));
    NWin32::SetMessageSink(nullptr);
    NFuzz::Check(Program(linker, 1, 2) == before, "a block changed the fragments known before");
    if (FAILED(added))
    {
        NFuzz::Check(sink.lines == 1, "a refused block gives not one reason");
        NFuzz::Check(linker.FragmentCount() == 2, "a refused block added fragments");
        return 0;
    }
    NFuzz::Check(sink.lines == 0 && linker.FragmentCount() > 2, "a taken block added nothing");
    NFuzz::NoteAccepted();
    return 0;
}
