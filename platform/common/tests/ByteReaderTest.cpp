/*
 * Checks the reader on hand-written bytes, then the writer by reading its output back. The overrun
 * tests look at the offset or read on after the throw, since a refused read must leave the
 * position where it was.
 */
#include "ByteReader.h"
#include "ByteWriter.h"

#include <gtest/gtest.h>

TEST(ByteReader, ReadsLittleEndianFields)
{
    const std::uint8_t data[] = {0x01, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF,
                                 0x00, 0x00, 0x80, 0x3F, 'A', 0x00, 0xE4, 0x00};
    CByteReader r(data, sizeof data);
    EXPECT_EQ(r.U8(), 0x01);
    EXPECT_EQ(r.U16(), 0x1234);
    EXPECT_EQ(r.U32(), 0x12345678u);
    EXPECT_EQ(r.I32(), -1);
    EXPECT_EQ(r.F32(), 1.0f);
    EXPECT_EQ(r.Utf16(2), u"A\u00E4");
    EXPECT_TRUE(r.AtEnd());
}

TEST(ByteReader, OverrunThrowsAndReadsNothing)
{
    const std::uint8_t data[] = {1, 2, 3};
    CByteReader r(data, sizeof data);
    r.U8();
    EXPECT_THROW(r.U32(), CByteReaderOverrun);
    EXPECT_EQ(r.Offset(), 1u);
    // Still at offset 1, so bytes 2 and 3 form the value, low byte first.
    EXPECT_EQ(r.U16(), 0x0302);
    EXPECT_THROW(r.U8(), CByteReaderOverrun);
}

// A 64-bit field with only its low half present used to take that half before it threw.
TEST(ByteReader, OverrunOfA64BitFieldReadsNothing)
{
    const std::uint8_t data[] = {1, 2, 3, 4, 5};
    CByteReader r(data, sizeof data);
    EXPECT_THROW(r.U64(), CByteReaderOverrun);
    EXPECT_EQ(r.Offset(), 0u);
    EXPECT_THROW(r.F64(), CByteReaderOverrun);
    EXPECT_EQ(r.Offset(), 0u);
    // Four of the five bytes are enough here, which shows that both failed 64-bit reads took
    // nothing.
    EXPECT_EQ(r.U32(), 0x04030201u);
}

TEST(ByteReader, Reads64BitFieldsLowByteFirst)
{
    // The last byte has its top bit set, so a sign extension or a swapped half would show in the
    // result.
    const std::uint8_t data[] = {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x81};
    CByteReader r(data, sizeof data);
    EXPECT_EQ(r.U64(), 0x8102030405060708ull);
    EXPECT_TRUE(r.AtEnd());
}

TEST(ByteReader, HugeCountsFromTheDataAreRefused)
{
    const std::uint8_t data[] = {1, 2, 3, 4};
    CByteReader r(data, sizeof data);
    EXPECT_THROW(r.Skip(SIZE_MAX), CByteReaderOverrun);
    // Doubling this count to get bytes wraps to 0 in std::size_t, so a check made after the
    // multiplication would let it pass.
    EXPECT_THROW(r.Utf16(SIZE_MAX / 2 + 1), CByteReaderOverrun);
    EXPECT_THROW(r.Require(5), CByteReaderOverrun);
    EXPECT_NO_THROW(r.Require(4));
    EXPECT_THROW(r.Seek(5), CByteReaderOverrun);
}

TEST(ByteReader, NullDataIsEmpty)
{
    // A null pointer overrides the stated size of 100.
    CByteReader r(nullptr, 100);
    EXPECT_EQ(r.Size(), 0u);
    EXPECT_THROW(r.U8(), CByteReaderOverrun);
}

TEST(ByteWriter, RoundTripsThroughReader)
{
    CByteWriter w;
    w.U8(0xAB);
    w.I16(-2);
    w.U32(0xDEADBEEF);
    w.I64(-1234567890123LL);
    w.F64(0.25);
    w.Utf16(u"Kap");
    w.Zeros(2);
    // Offset 3 is where the U32 starts, after one byte for U8 and two for I16.
    w.PatchU32(3, 0x01020304);
    // Three bytes remain from this offset, one too few for the field.
    EXPECT_THROW(w.PatchU32(w.Size() - 3, 0), std::out_of_range);

    CByteReader r(w.Data());
    EXPECT_EQ(r.U8(), 0xAB);
    EXPECT_EQ(r.I16(), -2);
    EXPECT_EQ(r.U32(), 0x01020304u);
    EXPECT_EQ(r.I64(), -1234567890123LL);
    EXPECT_EQ(r.F64(), 0.25);
    EXPECT_EQ(r.Utf16(3), u"Kap");
    EXPECT_EQ(r.U16(), 0);
    EXPECT_TRUE(r.AtEnd());
}
