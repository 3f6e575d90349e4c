// A PDA particle file as the pool reads it, over exactly the input's bytes. The reader never refuses: whatever it
// takes, the pool holds its declared count (never above the ceiling) of 16-byte records, the records that had a
// data line come first with w = 1 and the others are zero, and the taken records written out again read back to
// the same positions.
#include "FuzzSupport.h"
#include "MessageSink.h"
#include "PdaWriter.h"
#include "ResrcPdaParticlePool.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace
{
// The format's debugger lines are expected; they go nowhere.
class CPdaQuietSink : public NWin32::IMessageSink
{
public:
    int MessageBox(HWND, std::string_view, std::string_view, UINT) override { return 1; }
    void DebugOutput(std::string_view) override {}
};

float PdaFuzzFloat(const std::uint8_t* data, std::size_t record, unsigned component)
{
    float f;
    std::memcpy(&f, data + record * 16 + component * 4, 4);
    return f;
}

bool PdaSameFloat(float a, float b)
{
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, 4) == 0;
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    seeds.Add("two points", NPdaWriter::Write({{0.0f, 1.5f, 2.0f}, {-1.0f, 0.0f, 0.5f}}));
    seeds.Add("fewer lines than declared", NPdaWriter::Write({{3.0f, -4.0f, 5.25f}}, 3));
    seeds.Add("quoted, lower case and CR LF",
              std::string("attributes\r\n\"position\"\r\ntypes\r\nv\r\nnumber_of_particles: 2\r\nbegin data\r\n"
                          "1 \"2\" 3\r\n4\t5 6\r\n"));
    seeds.Add("lines of blanks",
              std::string("ATTRIBUTES\n  \nposition\nTYPES\nV\nNUMBER_OF_PARTICLES: 1\nBEGIN DATA\n \n7 8 9\n"));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CPdaQuietSink sink;
    NWin32::SetMessageSink(&sink);
    const std::unique_ptr<char[]> text(new char[size ? size : 1]);
    if (size)
        std::memcpy(text.get(), data, size);
    CResrcPdaParticlePool pool("fuzz.pda", nullptr);
    pool.Parse(text.get(), size);
    NFuzz::NoteAccepted();
    const unsigned count = pool._ParticleCount();
    NFuzz::Check(count <= CResrcPdaParticlePool::kMostParticles, "more particles than the ceiling");
    NFuzz::Check(pool.Layout() == 0 && pool.Stride() == 16, "not the positions layout");
    const std::uint8_t* records = pool._Data();
    NFuzz::Check(records != nullptr, "no data after reading");
    std::size_t taken = 0;
    while (taken < count && PdaFuzzFloat(records, taken, 3) == 1.0f)
        ++taken;
    for (std::size_t i = taken; i < count; ++i)
        for (unsigned c = 0; c < 4; ++c)
            NFuzz::Check(PdaFuzzFloat(records, i, c) == 0.0f, "a record without a data line is not zero");

    // Large pools are only checked, not written out again, to keep the runs short.
    if (taken > 4096)
        return 0;
    std::vector<NPdaWriter::Point> points;
    for (std::size_t i = 0; i < taken; ++i)
        points.push_back({PdaFuzzFloat(records, i, 0), PdaFuzzFloat(records, i, 1), -PdaFuzzFloat(records, i, 2)});
    const std::string again = NPdaWriter::Write(points);
    CResrcPdaParticlePool reread("fuzz.pda", nullptr);
    reread.Parse(again.c_str(), again.size());
    NFuzz::Check(reread._ParticleCount() == taken, "the records written out read back as another count");
    for (std::size_t i = 0; i < taken; ++i)
        for (unsigned c = 0; c < 4; ++c)
            NFuzz::Check(PdaSameFloat(PdaFuzzFloat(records, i, c), PdaFuzzFloat(reread._Data(), i, c)),
                         "a record written out reads back changed");
    NWin32::SetMessageSink(nullptr);
    return 0;
}
