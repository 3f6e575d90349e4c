/*
 * Checks the byte layout of a saved stock record, that loading it gives an equal object back, that
 * clearing spares the weapon amounts, and that a record cut short is refused. The tests share one
 * sample whose arrays follow different patterns, so a field saved in another's place shows up in
 * the byte comparison.
 */
#include "Lagerbestand.h"
#include "ByteReader.h"
#include "ByteWriter.h"
#include "ExeptInfo.h"
#include "RecordBytes.h"

#include <gtest/gtest.h>

namespace
{
CLagerbestand Sample()
{
    CLagerbestand s;
    s.head = 0x00020001;
    for (int w = 0; w < 20; ++w)
    {
        s.amount[w] = 1000 * (w + 1);
        s.dailyUse[w] = -(w + 1);
        s.dailyOutput[w] = 7 * w;
    }
    for (int k = 0; k < 6; ++k)
        s.weaponAmount[k] = 100 + k;
    return s;
}
} // namespace

TEST(LagerbestandTest, SavesTheFiveFieldsInOrder)
{
    // 4 bytes of head, three arrays of 20 four-byte values from 4, 84 and 164, and six weapon
    // amounts from 244: 244 + 24 = 268.
    RecordBytes expected(268);
    expected.U32(0, 0x00020001);
    for (int w = 0; w < 20; ++w)
    {
        expected.U32(4 + 4 * w, 1000u * (w + 1));
        expected.U32(84 + 4 * w, static_cast<std::uint32_t>(-(w + 1)));
        expected.U32(164 + 4 * w, 7u * w);
    }
    for (int k = 0; k < 6; ++k)
        expected.U32(244 + 4 * k, 100u + k);

    CByteWriter out;
    Sample().Save(out);
    EXPECT_EQ(out.Data(), expected.Bytes());

    CLagerbestand loaded;
    CByteReader in(out.Data());
    loaded.Load(in, 502);
    EXPECT_EQ(loaded, Sample());
    EXPECT_TRUE(in.AtEnd());
}

TEST(LagerbestandTest, ClearKeepsTheWeapons)
{
    CLagerbestand s = Sample();
    s.Clear();
    EXPECT_EQ(s.head, 0u);
    EXPECT_EQ(s.amount[5], 0);
    EXPECT_EQ(s.dailyUse[5], 0);
    EXPECT_EQ(s.dailyOutput[5], 0);
    EXPECT_EQ(s.weaponAmount[3], 103);
}

// A short record is refused with the loader's exception and leaves the stock as it was.
TEST(LagerbestandTest, TruncatedRecordIsRefused)
{
    CByteWriter out;
    Sample().Save(out);
    std::vector<std::uint8_t> bytes = out.Data();
    // One byte short, so only the last weapon amount is cut.
    bytes.resize(267);
    CLagerbestand target;
    target.amount[0] = 42;
    CByteReader in(bytes);
    EXPECT_THROW(target.Load(in, 502), CExeptInfo);
    EXPECT_EQ(target.amount[0], 42);
    EXPECT_EQ(target.head, 0u);
}
