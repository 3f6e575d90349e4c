/*
 * Checks that the scenario file keeps a group and a difficulty as two four-byte words, and that a
 * write can raise either value but not lower it. Each test works in a temporary folder of its own
 * and goes through the real file, reading its raw bytes where the layout matters.
 */
#include "ScenarioFile.h"
#include "SafeWrite.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

TEST(ScenarioFile, ValuesOnlyGrowAndDifficultyOneCountsAsTwo)
{
    CCurrentTempFolder folder("scenario");
    EXPECT_EQ(ReadScenarioGroup(), 0);
    EXPECT_EQ(ReadScenarioDifficulty(), 0);
    WriteScenarioFile(2, 1);
    EXPECT_EQ(folder.Read("scenario.dat").size(), 8u);
    EXPECT_EQ(ReadScenarioGroup(), 2);
    EXPECT_EQ(ReadScenarioDifficulty(), 2);
    WriteScenarioFile(3, 2);
    // Each value keeps its own maximum: after (3, 2), the pair (1, 4) leaves the group at 3 and
    // lifts the difficulty from 2 to 4.
    WriteScenarioFile(1, 4);
    EXPECT_EQ(ReadScenarioGroup(), 3);
    EXPECT_EQ(ReadScenarioDifficulty(), 4);
}

TEST(ScenarioFile, TheWordsAreMixedWithTwoDifferentConstants)
{
    CCurrentTempFolder folder("scenario");
    WriteScenarioFile(0, 0);
    const std::string zero = folder.Read("scenario.dat");
    ASSERT_EQ(zero.size(), 8u);
    EXPECT_NE(zero.substr(0, 4), zero.substr(4, 4));
    EXPECT_NE(zero, std::string(8, '\0'));
}

TEST(ScenarioFile, AFileOfAnotherLengthReadsAsZeroAndIsReplaced)
{
    CCurrentTempFolder folder("scenario");
    // The lengths miss the valid eight bytes on both sides, so even one byte too few or too many
    // must read as zero.
    for (std::size_t length : {std::size_t(0), std::size_t(7), std::size_t(9)})
    {
        folder.Write("scenario.dat", std::string(length, '\x11'));
        EXPECT_EQ(ReadScenarioGroup(), 0) << length;
        EXPECT_EQ(ReadScenarioDifficulty(), 0) << length;
    }
    WriteScenarioFile(5, 3);
    EXPECT_EQ(ReadScenarioGroup(), 5);
    EXPECT_EQ(ReadScenarioDifficulty(), 3);
}

TEST(ScenarioFile, AFailedWriteLeavesTheOldFile)
{
    CCurrentTempFolder folder("scenario");
    WriteScenarioFile(2, 2);
    const std::string old = folder.Read("scenario.dat");
    NWin32::SetWriteFailureAfter(4);
    WriteScenarioFile(7, 7);
    NWin32::ClearWriteFailure();
    EXPECT_EQ(folder.Read("scenario.dat"), old);
}
