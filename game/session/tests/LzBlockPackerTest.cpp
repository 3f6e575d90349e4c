#include "LzBlockPacker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

std::uint32_t WordAt(const Bytes& b, std::size_t offset)
{
    return b[offset] | b[offset + 1] << 8 | b[offset + 2] << 16 | std::uint32_t(b[offset + 3]) << 24;
}

Bytes Pack(const Bytes& input)
{
    Bytes out(input.size() + 4);
    const std::uint32_t length =
        LzBlockPacker().LzPack(input.data(), out.data(), static_cast<std::uint32_t>(input.size()));
    EXPECT_LE(length, out.size());
    out.resize(length);
    return out;
}

// Unpacks from a copy of exactly the block's bytes, so that a sanitizer build sees any read past them.
std::uint32_t Unpack(const Bytes& block, Bytes& out)
{
    Bytes exact(block);
    return LzBlockPacker().LzUnpack(exact.data(), static_cast<std::uint32_t>(exact.size()), out.data(),
                                    static_cast<std::uint32_t>(out.size()));
}

// Reads the bit stream as the block format defines it, independently of the packer: bits from the least
// significant upwards, word after word.
class CTestBitReader
{
public:
    CTestBitReader(const Bytes& block, std::size_t start) : m_block(block), m_bit(start * 8) {}
    std::uint32_t Read(int width)
    {
        std::uint32_t value = 0;
        for (int i = 0; i < width; ++i, ++m_bit)
            value |= std::uint32_t((m_block.at(m_bit / 8) >> (m_bit % 8)) & 1) << i;
        return value;
    }

private:
    const Bytes& m_block;
    std::size_t m_bit;
};
} // namespace

TEST(LzBlockPacker, FifteenBytesAreStored)
{
    Bytes input(15);
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = static_cast<std::uint8_t>(i * 3);
    const Bytes block = Pack(input);
    ASSERT_EQ(block.size(), 19u);
    EXPECT_EQ(WordAt(block, 0), 0xFFFFFFF1u);
    EXPECT_EQ(Bytes(block.begin() + 4, block.end()), input);
}

TEST(LzBlockPacker, SixteenSevensPackIntoThreeWords)
{
    const Bytes block = Pack(Bytes(16, 7));
    ASSERT_EQ(block.size(), 12u);
    EXPECT_EQ(WordAt(block, 0), 16u);
    EXPECT_EQ(WordAt(block, 4), 0x2F841C0Eu);
    EXPECT_EQ(WordAt(block, 8), 0u);
}

TEST(LzBlockPacker, TwentyBytesWithoutRepeatedPairsAreStored)
{
    Bytes input(20);
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = static_cast<std::uint8_t>(i);
    const Bytes block = Pack(input);
    ASSERT_EQ(block.size(), 24u);
    EXPECT_EQ(WordAt(block, 0), static_cast<std::uint32_t>(-20));
    EXPECT_EQ(Bytes(block.begin() + 4, block.end()), input);
}

TEST(LzBlockPacker, AMatchAtDistance510UsesClass7Offset255)
{
    // A, B, a run of C to position 509, then A, B again: the pair at 510 was last seen at 0.
    Bytes input(512, 0xCC);
    input[0] = input[510] = 0xAA;
    input[1] = input[511] = 0xBB;
    const Bytes block = Pack(input);
    ASSERT_EQ(WordAt(block, 0), 512u);
    CTestBitReader bits(block, 4);
    auto expectLiteral = [&bits](std::uint32_t byte)
    {
        EXPECT_EQ(bits.Read(1), 0u);
        EXPECT_EQ(bits.Read(8), byte);
    };
    // Reads a length code; widths 2, 3, 4, ... continue while a field is all ones.
    auto readLength = [&bits]
    {
        std::uint32_t length = 2;
        for (int width = 2;; ++width)
        {
            const std::uint32_t v = bits.Read(width);
            length += v;
            if (v != (1u << width) - 1)
                return length;
        }
    };
    expectLiteral(0xAA);
    expectLiteral(0xBB);
    expectLiteral(0xCC);
    EXPECT_EQ(bits.Read(1), 1u); // the run: distance 1, 507 more bytes of C
    EXPECT_EQ(bits.Read(3), 0u);
    EXPECT_EQ(bits.Read(1), 0u);
    EXPECT_EQ(readLength(), 507u);
    EXPECT_EQ(bits.Read(1), 1u);
    EXPECT_EQ(bits.Read(3), 7u);
    EXPECT_EQ(bits.Read(8), 255u);
    EXPECT_EQ(readLength(), 2u);

    Bytes out(512);
    EXPECT_EQ(Unpack(block, out), 512u);
    EXPECT_EQ(out, input);
}

TEST(LzBlockPacker, AStoredBlockOfFiveBytesUnpacks)
{
    const Bytes block = {0xFB, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4, 5};
    Bytes out(5);
    EXPECT_EQ(Unpack(block, out), 5u);
    EXPECT_EQ(out, (Bytes{1, 2, 3, 4, 5}));
}

TEST(LzBlockPacker, AnEmptyBlockUnpacksToNothing)
{
    const Bytes block = Pack({});
    ASSERT_EQ(block, (Bytes{0, 0, 0, 0}));
    Bytes out;
    EXPECT_EQ(Unpack(block, out), 0u);
}

TEST(LzBlockPacker, PackThenUnpackReturnsTheInput)
{
    std::mt19937 random(20);
    const std::size_t sizes[] = {0, 1, 2, 15, 16, 17, 31, 32, 33, 100, 509, 510, 511, 1000, 4096, 70000};
    for (int kind = 0; kind < 4; ++kind)
        for (std::size_t size : sizes)
        {
            Bytes input(size);
            for (std::size_t i = 0; i < size; ++i)
            {
                switch (kind)
                {
                case 0: // random
                    input[i] = static_cast<std::uint8_t>(random());
                    break;
                case 1: // runs
                    input[i] = static_cast<std::uint8_t>(i / 37);
                    break;
                case 2: // text-like repeats over a small alphabet
                    input[i] = static_cast<std::uint8_t>('a' + random() % 4);
                    break;
                default: // mixed: a random stretch, then repeats of it at far distances
                    input[i] = i < 600 ? static_cast<std::uint8_t>(random()) : input[i - 509 - i % 3];
                    break;
                }
            }
            const Bytes block = Pack(input);
            EXPECT_LE(block.size(), size + 4);
            Bytes out(size);
            EXPECT_EQ(Unpack(block, out), size) << "kind " << kind << " size " << size;
            EXPECT_EQ(out, input) << "kind " << kind << " size " << size;
        }
}

TEST(LzBlockPacker, RepetitiveInputPaysOff)
{
    Bytes input(4096);
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = static_cast<std::uint8_t>("Hafen von Port Royal "[i % 21]);
    EXPECT_LT(Pack(input).size(), input.size() / 8);
}

TEST(LzBlockPacker, TruncatedBlocksAreRefusedOrComplete)
{
    std::mt19937 random(7);
    Bytes input(300);
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = static_cast<std::uint8_t>(i % 50 < 25 ? 'x' + i % 3 : random() % 8);
    for (const Bytes& block : {Pack(input), Pack(Bytes(input.begin(), input.begin() + 15))})
    {
        const std::size_t size = WordAt(block, 0) == 300 ? 300 : 15;
        for (std::size_t cut = 0; cut < block.size(); ++cut)
        {
            const Bytes part(block.begin(), block.begin() + cut);
            Bytes out(size);
            const std::uint32_t result = Unpack(part, out);
            // Only the padding after the last code may be missing.
            if (result != LzBlockPacker::Refused)
            {
                EXPECT_EQ(result, size);
                EXPECT_EQ(out, Bytes(input.begin(), input.begin() + size));
                EXPECT_GE(cut, block.size() - 4);
            }
        }
    }
}

TEST(LzBlockPacker, CraftedBlocksAreRefused)
{
    struct Case
    {
        const char* name;
        Bytes block;
        std::uint32_t destination;
    };
    const Case cases[] = {
        // The first code is a match with distance 1, before any output.
        {"match before the output", {8, 0, 0, 0, 0x01, 0, 0, 0}, 8},
        // A literal, then a match of distance 3 (class 1, offset 0).
        {"match reaching before the output", {8, 0, 0, 0, 0x0E, 0x06, 0, 0}, 8},
        {"header 2^31 - 1 beyond the destination", {0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0}, 1024},
        {"stored block longer than its bytes", {0xF0, 0xFF, 0xFF, 0xFF, 1, 2, 3}, 16},
        {"stored block beyond the destination", {0xFC, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4}, 3},
        {"shorter than its header", {16, 0, 0}, 16},
        {"a length code of endless ones",
         {200,  0,    0,    0,    0x0E, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         200},
        // A literal, then a distance-1 match of length 12 where 3 bytes remain.
        {"a match longer than the rest of the output", {4, 0, 0, 0, 0x0E, 0xC2, 0x07, 0}, 4},
    };
    for (const Case& c : cases)
    {
        Bytes out(c.destination, 0x55);
        EXPECT_EQ(Unpack(c.block, out), LzBlockPacker::Refused) << c.name;
    }
}

TEST(LzBlockPacker, UnpackAllRefusesAHeaderAboveTheLimit)
{
    const Bytes block = {0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0};
    Bytes out = {9};
    EXPECT_FALSE(LzBlockPacker().UnpackAll(block.data(), block.size(), out));
    EXPECT_EQ(out, Bytes{9});

    const Bytes good = Pack(Bytes(100, 3));
    EXPECT_FALSE(LzBlockPacker().UnpackAll(good.data(), good.size(), out, 99));
    ASSERT_TRUE(LzBlockPacker().UnpackAll(good.data(), good.size(), out));
    EXPECT_EQ(out, Bytes(100, 3));
}

// A header under the limit is still only a claim: a block that cannot make that much is refused before room for
// it is made, and whatever out held stays.
TEST(LzBlockPacker, UnpackAllRefusesAClaimTheBlockCannotMake)
{
    const Bytes packed = Pack(Bytes(3000, 7));
    ASSERT_GT(WordAt(packed, 0), 0u);
    Bytes cut(packed.begin(), packed.end() - 8);
    Bytes claims = packed;
    claims[2] = 0x80; // 8 MiB and 3000 bytes, from the same stream
    const struct
    {
        const char* name;
        Bytes block;
    } cases[] = {
        {"stored block of 60 MiB in 8 bytes", {0x00, 0x00, 0x40, 0xFC, 1, 2, 3, 4}},
        {"packed block of 60 MiB in 8 bytes", {0x00, 0x00, 0xC0, 0x03, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"packed stream that ends early", cut},
        {"packed stream of 3000 bytes under a larger header", claims},
    };
    for (const auto& c : cases)
    {
        Bytes out = {9};
        EXPECT_FALSE(LzBlockPacker().UnpackAll(c.block.data(), c.block.size(), out)) << c.name;
        EXPECT_EQ(out, Bytes{9}) << c.name;
    }
    Bytes out;
    ASSERT_TRUE(LzBlockPacker().UnpackAll(packed.data(), packed.size(), out));
    EXPECT_EQ(out, Bytes(3000, 7));
}
