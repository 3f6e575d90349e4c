/*
 * Pins the table of game setups and the values that depend on the chosen one. The choice lives in
 * the global g_SaveGameInfo: its setupRecord selects the record that Chosen() returns, and the
 * promotion thresholds follow that record's difficulty. Tests therefore set the global first,
 * directly or by parsing a serialized block, and then query.
 */
#include "GameSetup.h"
#include "ByteReader.h"
#include "ByteWriter.h"
#include "PromotionThresholds.h"
#include "SaveGameInfo.h"

#include <gtest/gtest.h>

namespace
{
struct SetupRow
{
    std::uint8_t index, era, nation, town, target, years, difficulty;
};

// England 0, Frankreich 1, Holland 2, Spanien 3.
constexpr SetupRow Rows[] = {{0, 0, 3, 29, 3, 10, 0},  {1, 0, 0, 56, 6, 10, 2},  {2, 0, 1, 4, 8, 10, 3},
                             {3, 0, 2, 11, 8, 10, 3},  {4, 1, 3, 29, 3, 10, 1},  {5, 1, 0, 56, 8, 10, 3},
                             {6, 1, 1, 4, 6, 10, 2},   {7, 1, 2, 11, 8, 10, 3},  {8, 2, 3, 45, 6, 10, 2},
                             {9, 2, 0, 28, 6, 10, 2},  {10, 2, 1, 4, 8, 8, 4},   {11, 2, 2, 11, 8, 8, 4},
                             {12, 3, 3, 45, 8, 6, 5},  {13, 3, 0, 28, 8, 6, 5},  {14, 3, 1, 4, 8, 10, 3},
                             {15, 3, 2, 11, 8, 10, 3}};

class GameSetupTest : public ::testing::Test
{
protected:
    // The global outlives a test, so it is reset here to keep one test's choice from leaking into
    // the next.
    void TearDown() override { g_SaveGameInfo = SaveGameInfo(); }
};
} // namespace

TEST_F(GameSetupTest, SixteenRowsByIndex)
{
    for (const SetupRow& row : Rows)
    {
        SCOPED_TRACE(int(row.index));
        const GameSetup& s = GameSetupTable::Get(row.index);
        EXPECT_EQ(s.era, row.era);
        // Both era fields must agree in every record.
        EXPECT_EQ(s.eraCopy, row.era);
        EXPECT_EQ(s.nation, row.nation);
        EXPECT_EQ(s.homeTown, row.town);
        EXPECT_EQ(s.targetTowns, row.target);
        EXPECT_EQ(s.years, row.years);
        EXPECT_EQ(s.difficulty, row.difficulty);
    }
    // Rows holds no text ids, so four records are spot-checked here.
    EXPECT_EQ(GameSetupTable::Get(0).firstText, 6466u);
    EXPECT_EQ(GameSetupTable::Get(13).secondText, 7209u);
    EXPECT_EQ(GameSetupTable::Get(10).firstText, 7212u);
    EXPECT_EQ(GameSetupTable::Get(15).secondText, 7216u);
}

TEST_F(GameSetupTest, AnIndexPastTheTableReadsTheLastRecord)
{
    // Comparing addresses proves that the same record is returned, not an equal copy. 16 is the
    // first index past the end.
    EXPECT_EQ(&GameSetupTable::Get(16), &GameSetupTable::Get(15));
    EXPECT_EQ(&GameSetupTable::Get(255), &GameSetupTable::Get(15));
}

TEST_F(GameSetupTest, TheChoiceAndTheFirstByteComeFromTheGameInformationBlock)
{
    SaveGameInfo written;
    written.setupRecord = 13;
    written.setupA = 0;
    CByteWriter out;
    written.Serialize(out);
    const std::vector<std::uint8_t> block = out.Take();
    CByteReader in(block.data(), block.size());
    g_SaveGameInfo.Parse(in, 502, 0);
    EXPECT_EQ(GameSetupTable::GetChosenIndex(), 13);
    EXPECT_EQ(&GameSetupTable::Chosen(), &GameSetupTable::Get(13));
    EXPECT_EQ(GameSetupTable::Chosen().difficulty, 5);
    EXPECT_EQ(GameSetupTable::GetSettingsFirstByte(), 0);
    // Changing the global without another Parse must show at once, so neither getter may keep an
    // earlier value: record 2 now gives nation 1.
    g_SaveGameInfo.setupA = 1;
    g_SaveGameInfo.setupRecord = 2;
    EXPECT_EQ(GameSetupTable::GetSettingsFirstByte(), 1);
    EXPECT_EQ(GameSetupTable::Chosen().nation, 1);
}

TEST_F(GameSetupTest, PromotionQuotasFollowTheChosenDifficulty)
{
    struct Case
    {
        std::uint8_t setup; // its difficulty in the comment
        std::uint32_t level;
        std::uint8_t a, b;
    };
    // Level 7 shows the dependence: setup 0 expects 0 and 0, setup 6 expects 1 and 1, setup 12
    // expects 2 and 1.
    const Case cases[] = {
        {0, 0, 1, 0},  // difficulty 0
        {0, 3, 1, 0},  {0, 7, 0, 0}, {0, 9, 0, 0}, {0, 10, 0, 0},
        {12, 1, 2, 1}, // difficulty 5
        {12, 7, 2, 1}, {12, 9, 0, 0},
        {2, 3, 2, 1},  // difficulty 3
        {6, 3, 1, 1},  // difficulty 2
        {6, 7, 1, 1},  {4, 2, 1, 0}, // difficulty 1
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "setup " << int(c.setup) << " level " << c.level);
        // The threshold functions take only the level, so the setup must be chosen before they are
        // called.
        g_SaveGameInfo.setupRecord = c.setup;
        EXPECT_EQ(GetPromotionThresholdA(c.level), c.a);
        EXPECT_EQ(GetPromotionThresholdB(c.level), c.b);
    }
}
