/*
 * Tests a bit-level compressor in three layers: raw streams from NSld, a single stream behind a
 * marker byte in CSldComp, and a sequence of sized slices in CSldBComp. Most tests pack bytes,
 * check sizes or header words, then unpack and compare with the input. CTestBits and CTestWriter
 * implement the bit layout a second time, so a mistake made alike in both the packer and the
 * unpacker still shows. Damaged input must end in an error code and leave the output as it was.
 * The mode set through NVyr outlives a test, so a test that changes it has to restore it.
 */
#include "SldCodec.h"
#include "SldComp.h"
#include "SldMode.h"
#include "VyrTestSupport.h"

#include <sys/mman.h>
#include <unistd.h>

#include <random>

namespace
{
// The stream's bit order, written from its description: fields least significant bit first in
// little-endian 32-bit words.
class CTestBits
{
public:
    // Keeps a reference, so the stream must outlive the reader.
    explicit CTestBits(const Bytes& stream) : m_stream(stream) {}

    std::uint32_t Get(int bits)
    {
        std::uint32_t value = 0;
        for (int i = 0; i < bits; ++i, ++m_bit)
        {
            // The coded bits start after the 12-byte header, and m_bit counts from there. Taking
            // bytes in order, low bit first, equals reading little-endian words. Bit 35, for
            // example, is bit 3 of byte 12 + 4. Reading past the end throws through at().
            const std::size_t byte = 12 + m_bit / 8;
            value |= std::uint32_t((m_stream.at(byte) >> (m_bit % 8)) & 1) << i;
        }
        return value;
    }
    // The length code: 2 plus each group, the groups growing while they are all ones.
    std::uint32_t Length()
    {
        std::uint32_t length = 2;
        for (int g = 2;; ++g)
        {
            const std::uint32_t group = Get(g);
            length += group;
            // A group of all ones means another, one bit wider, follows. Length 5 is therefore 2 +
            // 3 + 0: the full 2-bit group forces a 3-bit zero group to end the code.
            if (group != (1u << g) - 1)
                return length;
        }
    }

private:
    const Bytes& m_stream;
    std::size_t m_bit = 0;
};

// The counterpart of CTestBits. It can write streams that a real compressor would have no reason
// to produce, such as a match with nothing before it.
class CTestWriter
{
public:
    void Put(std::uint32_t value, int bits)
    {
        for (int i = 0; i < bits; ++i, ++m_bit)
        {
            // A new zeroed word is added when the previous 32 bits are full, so m_words stays a
            // whole number of words and Put only has to set bits.
            if (m_bit % 32 == 0)
                m_words.resize(m_words.size() + 4, 0);
            m_words[m_bit / 8] |= std::uint8_t(((value >> i) & 1) << (m_bit % 8));
        }
    }
    void Literal(std::uint8_t byte) { Put(0, 1), Put(byte, 8); }
    void LengthCode(std::uint32_t length)
    {
        std::uint32_t rest = length - 2;
        for (int g = 2;; ++g)
        {
            // The comparison is strict: a remainder equal to all ones must go out as a full group
            // and be closed by a later one, or the reader would go on into the bits that follow.
            // Length 12 leaves 10, which becomes 3, 7, then 0 in four bits.
            if (rest < (1u << g) - 1)
                return Put(rest, g);
            Put((1u << g) - 1, g);
            rest -= (1u << g) - 1;
        }
    }
    // A stream of n bytes with the class-width word of level 0 (widths 1 to 8): its trailing zero words too.
    Bytes Stream(std::uint32_t n) const
    {
        Bytes stream;
        PutU32(stream, n);
        PutU32(stream, 1);
        // Reading from the low digit, each hex digit is the step from one class width to the next.
        // Eight ones give 1 to 8, and 0x11111121 gives 1, 3, 4 and so on to 9.
        PutU32(stream, 0x11111111);
        stream.insert(stream.end(), m_words.begin(), m_words.end());
        stream.resize(stream.size() + 12, 0);
        return stream;
    }

private:
    Bytes m_words;
    std::size_t m_bit = 0;
};

Bytes Compressed(const Bytes& input)
{
    // The slack gives the compressor room beyond the input size, since stored data already takes
    // 12 bytes more than the input. The buffer is then cut to the length returned.
    Bytes output(input.size() + NSld::kOutputSlack, 0);
    const std::uint32_t length = NSld::Compress(NSld::LevelFor(std::uint32_t(input.size())), input.data(),
                                                std::uint32_t(input.size()), output.data());
    output.resize(length);
    return output;
}

Bytes Decompressed(const Bytes& stream)
{
    Bytes output(NSld::DecompressedSize(stream.data(), std::uint32_t(stream.size())));
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns Bytes.
    EXPECT_EQ(output.size(), NSld::Decompress(stream.data(), std::uint32_t(stream.size()), output.data(),
                                              std::uint32_t(output.size())));
    return output;
}

Bytes Random(std::size_t n, std::uint32_t seed)
{
    // The output of mt19937 for a given seed is fixed by the standard, so a failure can be
    // repeated on another machine.
    std::mt19937 random(seed);
    Bytes bytes(n);
    for (auto& b : bytes)
        b = std::uint8_t(random());
    return bytes;
}

// Words of text with repeats, the kind of input the coder is for.
Bytes Repetitive(std::size_t n)
{
    const char* words[] = {"galleon ", "harbour ", "sugar ", "cannon ", "tobacco "};
    Bytes bytes;
    // The index runs 0, 3, 24, 171, choosing galleon, cannon, tobacco, harbour. It is unsigned, so
    // overflow on long inputs merely wraps. The last word is cut where needed to give exactly n
    // bytes.
    for (std::size_t i = 0; bytes.size() < n; i = i * 7 + 3)
        for (const char* c = words[i % 5]; *c && bytes.size() < n; ++c)
            bytes.push_back(std::uint8_t(*c));
    return bytes;
}

// Restores mode 0 on leaving the scope, also when an ASSERT returns early, so later tests choose
// their levels normally.
struct SModeGuard
{
    ~SModeGuard() { NVyr::SetSldMode(0); }
};
} // namespace

TEST(SldTest, ShortInputsAreStoredMixed)
{
    for (std::uint32_t n = 1; n < 32; ++n)
    {
        const Bytes input(n, 'a');
        const Bytes stream = Compressed(input);
        ASSERT_EQ(n + 12, stream.size()) << n;
        EXPECT_EQ(n, U32At(stream, 0));
        EXPECT_EQ(0xC0000000u, U32At(stream, 4));
        EXPECT_NE(input[0], stream[12]) << "the stored bytes are mixed";
        EXPECT_EQ(input, Decompressed(stream)) << n;
    }
}

TEST(SldTest, InputWithoutRepeatedPairsFallsBackToStored)
{
    // With at most 256 bytes counting upwards no value occurs twice, so no pair can repeat and
    // there is nothing to match. These sizes lie above the range of the short-input test, so it is
    // the content that leads to storing.
    for (std::uint32_t n : {32u, 100u, 256u})
    {
        Bytes input(n);
        for (std::uint32_t i = 0; i < n; ++i)
            input[i] = std::uint8_t(i);
        const Bytes stream = Compressed(input);
        EXPECT_EQ(n + 12, stream.size()) << n;
        EXPECT_EQ(0xC0000000u, U32At(stream, 4) & 0xC0000000u);
        EXPECT_EQ(input, Decompressed(stream));
    }
}

TEST(SldTest, ARunIsALiteralOneMatchAndTheLastLiteral)
{
    const Bytes input(1000, 0x42);
    const Bytes stream = Compressed(input);
    EXPECT_EQ(1000u, U32At(stream, 0));
    EXPECT_EQ(1u, U32At(stream, 4));
    // 1000 bytes are level 1: widths 1 3 4 5 6 7 8 9.
    EXPECT_EQ(0x11111121u, U32At(stream, 8));

    // Expected tokens: a literal, a match copying from one byte back, and a literal. The match
    // overlaps its own output, which is how one byte grows into a run: 1 + 998 + 1 = 1000.
    CTestBits bits(stream);
    EXPECT_EQ(0u, bits.Get(1));
    EXPECT_EQ(0x42u, bits.Get(8));
    EXPECT_EQ(1u, bits.Get(1));
    EXPECT_EQ(0u, bits.Get(3)) << "distance 1 is class 0";
    EXPECT_EQ(0u, bits.Get(1)) << "offset 0 in class 0's one bit";
    // 998 - 2 = 996. The full groups of 2 to 8 bits take 501, and the remaining 495 fits the 9-bit
    // group. That makes 44 bits, which with 9 + 5 + 9 for the rest gives the 67 counted below.
    EXPECT_EQ(998u, bits.Length());
    EXPECT_EQ(0u, bits.Get(1));
    EXPECT_EQ(0x42u, bits.Get(8));
    // 67 bits: two full words, the partial one, eight zero bytes.
    EXPECT_EQ(12u + 8 + 4 + 8, stream.size());
    EXPECT_EQ(input, Decompressed(stream));
}

// The last two bytes repeat an earlier pair: the coder must not look past the last byte for a match there.
// The input ends where a page that cannot be read begins, so a read past it stops the test.
TEST(SldTest, APairAtTheEndIsNoMatch)
{
    const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
    void* pages = ::mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    ASSERT_EQ(0, ::mprotect(static_cast<std::uint8_t*>(pages) + page, page, PROT_NONE));
    for (const std::size_t n : {std::size_t{40}, std::size_t{200}, std::size_t{1000}})
    {
        // Places the input so that its last byte is the last readable one. This needs n to be no
        // larger than a page.
        std::uint8_t* input = static_cast<std::uint8_t*>(pages) + page - n;
        for (std::size_t i = 0; i < n; ++i)
            input[i] = std::uint8_t(i % 251);
        // For 40 and 200 bytes this is the only repeated pair, as the fill counts up without
        // reaching 251. At 1000 bytes the fill itself repeats, so earlier matches occur as well.
        input[n - 2] = input[0];
        input[n - 1] = input[1];
        Bytes stream(n + NSld::kOutputSlack, 0);
        stream.resize(NSld::Compress(NSld::LevelFor(std::uint32_t(n)), input, std::uint32_t(n), stream.data()));
        EXPECT_EQ(Bytes(input, input + n), Decompressed(stream)) << n << " bytes";
    }
    ::munmap(pages, 2 * page);
}

TEST(SldTest, HandWrittenStreamsDecode)
{
    // "ab"; a match two back (class 0, offset 1) of length 5, written 3 in 2 bits and 0 in 3 bits; then one
    // three back (class 1 starts at distance 3) of length 12, written 3, 7 and 0 in 4 bits.
    CTestWriter writer;
    writer.Literal('a');
    writer.Literal('b');
    // A match is a 1 bit, three bits of class, the offset in as many bits as the class is wide,
    // and the length code. Class 0 has one offset bit and covers distances 1 and 2, which is why
    // class 1 starts at 3.
    writer.Put(1, 1), writer.Put(0, 3), writer.Put(1, 1), writer.LengthCode(5);
    writer.Put(1, 1), writer.Put(1, 3), writer.Put(0, 2), writer.LengthCode(12);
    // 2 literals + 5 + 12 = 19 bytes. After the first match the output ends in "aba", and the
    // second repeats those three bytes four times.
    const Bytes out = Decompressed(writer.Stream(19));
    EXPECT_EQ(std::string("abababa") + "abaabaabaaba", std::string(out.begin(), out.end()));
}

TEST(SldTest, SldModeOneUsesLevelZeroEverywhere)
{
    SModeGuard guard;
    NVyr::SetSldMode(1);
    // By size alone, 1000 bytes would get level 1 and 100000 level 7, so the level 0 width word
    // shows that the mode overrides the size.
    for (std::size_t n : {5u, 1000u, 100000u})
    {
        const Bytes stream = Compressed(Repetitive(n));
        EXPECT_EQ(0x11111111u, U32At(stream, 8)) << n;
    }
    NVyr::SetSldMode(7);
    EXPECT_EQ(0, NVyr::SldMode()) << "only 1 sets the mode";
}

TEST(SldTest, LevelsFollowTheThresholds)
{
    // Several pairs straddle a threshold, such as 799 and 800, so an off-by-one comparison is
    // caught.
    const std::pair<std::uint32_t, int> cases[] = {{1, 0},     {799, 0},   {800, 1},    {1600, 2},   {3499, 2},
                                                   {3500, 3},  {8000, 4},  {15000, 5},  {30000, 6},  {65536, 6},
                                                   {69999, 6}, {70000, 7}, {200000, 7}, {4000000, 7}};
    for (const auto& [n, level] : cases)
        EXPECT_EQ(level, NSld::LevelFor(n)) << n;

    // A full slice: widths 1 3 5 7 9 11 13 15.
    const Bytes slice = Repetitive(65536);
    const CSldComp stream(slice.data(), std::uint32_t(slice.size()));
    const CBuffer& bytes = *stream.Data();
    EXPECT_EQ(1, bytes.Data()[0]);
    // The marker byte comes before the stream, which moves the width word from offset 8 to 9.
    EXPECT_EQ(0x22222221u, U32At(BytesOf(bytes), 1 + 8));
    EXPECT_LT(bytes.Size(), slice.size() / 2);
}

TEST(SldTest, SlicedStreamsRoundTrip)
{
    const std::pair<const char*, Bytes> inputs[] = {
        {"random", Random(150000, 1)},          {"repetitive", Repetitive(200000)}, {"one byte", Bytes(1, 9)},
        {"a slice and one", Repetitive(65537)}, {"zeros", Bytes(70000, 0)},
    };
    for (const auto& [what, input] : inputs)
    {
        const CSldBComp packed(input.data(), std::uint32_t(input.size()), CSldBComp::kSliceSize);
        EXPECT_EQ(input.size(), packed.DecompressedSize()) << what;
        auto out = Own(packed.Decompress());
        EXPECT_EQ(input, BytesOf(*out)) << what;
        // One record per slice.
        std::size_t records = 0;
        const Bytes all = BytesOf(*packed.Data());
        // A record is a 4-byte size followed by that many bytes, so the walk adds 4 plus the size.
        // The expected count rounds up: 65537 bytes give 2 records, 150000 give 3.
        for (std::size_t at = 0; at < all.size(); at += 4 + U32At(all, at))
            ++records;
        EXPECT_EQ((input.size() + 65535) / 65536, records) << what;
    }
}

TEST(SldTest, EmptyInputIsAnEmptySequence)
{
    const CSldBComp packed(nullptr, 0, CSldBComp::kSliceSize);
    EXPECT_EQ(0u, packed.Data()->Size());
    EXPECT_EQ(0u, packed.DecompressedSize());
    // A null destination is accepted when there is nothing to write, and Decompress still returns
    // a buffer, of size 0.
    EXPECT_EQ(0u, packed.DecompressInto(nullptr, 0));
    EXPECT_EQ(0u, Own(packed.Decompress())->Size());
}

TEST(SldTest, TooSmallADestinationWritesNothing)
{
    const Bytes input = Repetitive(70000);
    const CSldBComp packed(input.data(), std::uint32_t(input.size()), CSldBComp::kSliceSize);
    // One byte short: the first slice of 65536 would fit, yet nothing may be written. The total
    // size therefore has to be checked before the first slice is unpacked.
    Bytes out(input.size() - 1, 0xEE);
    EXPECT_EQ(9, CodeOf([&] { packed.DecompressInto(out.data(), std::uint32_t(out.size())); }));
    EXPECT_EQ(Bytes(out.size(), 0xEE), out);

    const CSldComp one(input.data(), 1000);
    EXPECT_EQ(9, CodeOf([&] { one.DecompressInto(out.data(), 999); }));
    EXPECT_EQ(Bytes(out.size(), 0xEE), out);
}

TEST(SldTest, AStreamWithoutTheMarkerGivesNothing)
{
    const Bytes input = Repetitive(500);
    const CSldComp made(input.data(), 500);
    Bytes bytes = BytesOf(*made.Data());
    // A marker other than 1 is not an error here: the call returns 0 bytes and leaves the
    // destination alone.
    bytes[0] = 2;
    auto buffer = BufferOf(bytes);
    const CSldComp unmarked(buffer.Get());
    Bytes out(500, 0xEE);
    EXPECT_EQ(0u, unmarked.DecompressInto(out.data(), 500));
    EXPECT_EQ(Bytes(500, 0xEE), out);
}

// Each damaged stream lies in a buffer of exactly its size, so a read beyond it is a read beyond the
// allocation (and the sanitizer build sees it); the output is exactly n bytes for the same reason.
TEST(SldTest, DamagedStreamsAreRefused)
{
    const Bytes good = Compressed(Repetitive(3000));
    // The cases below damage coded bits and widths, which only means something if the input was
    // really compressed and not stored.
    ASSERT_EQ(1u, U32At(good, 4));

    std::vector<std::pair<std::string, Bytes>> cases;
    // The first three cuts end inside the 12-byte header and the fourth leaves the header alone.
    // Dropping 13 bytes goes beyond the trailing zeros and into the coded words.
    for (std::size_t cut :
         {std::size_t(0), std::size_t(5), std::size_t(11), std::size_t(12), good.size() / 2, good.size() - 13})
        cases.push_back({"cut at " + std::to_string(cut), Bytes(good.begin(), good.begin() + cut)});
    {
        Bytes stored = Compressed(Bytes(20, 1));
        stored.pop_back();
        cases.push_back({"stored, one byte short", stored});
    }
    {
        Bytes wide = good;
        // Steps of 15 add up to widths of 15, 30 and on to 120 bits, far beyond a 32-bit distance.
        wide[8] = 0xFF, wide[9] = 0xFF, wide[10] = 0xFF, wide[11] = 0xFF;
        cases.push_back({"impossible widths", wide});
    }
    {
        CTestWriter writer; // a match before anything was written
        writer.Put(1, 1), writer.Put(0, 3), writer.Put(0, 1), writer.LengthCode(4);
        cases.push_back({"distance before the start", writer.Stream(4)});
    }
    {
        CTestWriter writer; // a match longer than the bytes announced
        writer.Literal('x');
        writer.Put(1, 1), writer.Put(0, 3), writer.Put(0, 1), writer.LengthCode(40);
        cases.push_back({"length past n", writer.Stream(10)});
    }
    {
        CTestWriter writer; // a length code of ones to the end
        writer.Literal('x');
        writer.Put(1, 1), writer.Put(0, 3), writer.Put(0, 1);
        // The groups of 2 to 31 bits alone add up to nearly 2^32, so a 32-bit length summed on
        // without a limit would wrap to a small value. The width stops at 31 because Put shifts a
        // 32-bit value, and a shift by 32 or more is undefined.
        for (int g = 2; g < 40; ++g)
            writer.Put(0xFFFFFFFF, g < 32 ? g : 31);
        cases.push_back({"endless length", writer.Stream(10)});
    }
    for (const auto& [what, stream] : cases)
    {
        auto buffer = BufferOf(stream);
        const std::uint32_t n = stream.size() >= 4 ? U32At(stream, 0) : 0;
        // The size comes from the stream under test, so it is capped to keep a damaged value from
        // causing a huge allocation.
        Bytes out(std::min<std::uint32_t>(n, 100000), 0xEE);
        const int code =
            CodeOf([&] { NSld::Decompress(buffer->Data(), buffer->Size(), out.data(), std::uint32_t(out.size())); });
        EXPECT_EQ(3, code) << what;
        // Holds even where valid tokens come before the damage, as with the literal 'x' above.
        EXPECT_EQ(Bytes(out.size(), 0xEE), out) << what;
    }
}

TEST(SldTest, DamagedSequencesAreRefused)
{
    const Bytes input = Repetitive(70000);
    const CSldBComp packed(input.data(), std::uint32_t(input.size()), CSldBComp::kSliceSize);
    const Bytes good = BytesOf(*packed.Data());
    const std::uint32_t first = U32At(good, 0);

    std::vector<std::pair<std::string, Bytes>> cases;
    cases.push_back({"trailing bytes", good});
    // Three bytes are too few even for the size field of another record.
    cases.back().second.insert(cases.back().second.end(), {1, 2, 3});
    cases.push_back({"last record cut", Bytes(good.begin(), good.end() - 1)});
    cases.push_back({"first size too large", good});
    // Byte 3 is the top byte of the little-endian size, so the first record now claims about 2 GB.
    cases.back().second[3] = 0x7F;
    {
        Bytes tiny;
        PutU32(tiny, 3);
        tiny.insert(tiny.end(), {1, 0, 0});
        cases.push_back({"marked stream shorter than its header", tiny});
    }
    {
        Bytes damaged = good; // the first stream's words garbled
        // Skips the record size (4), the marker (1) and the stream header (12), so those stay
        // valid and the damage appears only when the coded bits are read.
        for (std::uint32_t i = 1 + 4 + 12; i < first / 2; ++i)
            damaged[i] = 0xFF;
        cases.push_back({"garbled stream", damaged});
    }
    for (const auto& [what, bytes] : cases)
    {
        auto buffer = BufferOf(bytes);
        const CSldBComp damaged(buffer.Get());
        EXPECT_EQ(3, CodeOf([&] { Own(damaged.Decompress()); })) << what;
    }
}
