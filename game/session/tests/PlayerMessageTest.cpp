/*
 * Posts messages of many kinds to a hosted local session and checks the text, display kind and
 * target that reach the controller. The fixture fakes eight towns, two convoys and local trader 2.
 * A test that wants to see messages puts a CFakeController on the stack before posting, and the
 * session finds it without being handed it. The table covers one message per case, while the
 * single tests cover the time mode, the recipient and the clearing of town targets.
 */
#include "SessionFakes.h"

#include <gtest/gtest.h>

namespace
{
class PlayerMessage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(session.HostGame(1, u"SinglePlayerGame"), 1u);
        session.world.towns = 8;
        // Convoy index 0 answers town 3, as the Kind0 cases expect. With two entries, index 2 is
        // the first one out of range.
        session.world.convoyTowns = {3, 0xFF};
        session.SetLocalTraderIndex(2);
    }

    CTestNetGame session;
};

struct MessageCase
{
    const char* name;
    std::uint8_t kind;
    // Both go to PostMessage unchanged. Kinds may pack v: 0x0305 for kind 6 yields town 5 from the
    // low byte, 0x0400 for kind 14 yields town 4 from the high byte, and bit 15 of 0x8003 for kind
    // 18 picks text 6759 instead of 6745.
    std::uint32_t w, v;
    bool fastForward;
    std::u16string text;
    // For kind 21 the expected value is v + 33 held at 42: 2 gives 35, 5 gives 38, 9 gives 42 and
    // 12 still gives 42.
    std::uint32_t display;
    std::uint32_t target;
};

// Worked from the message table. The fake texts write "#id" for a plain text and "id(arguments)" for a
// formatted one; the controller's view mode is 1, so no town target is cleared.
const MessageCase MessageCases[] = {
    {"Kind0ConvoyTown", 0, 0, 0, true, u"6758(town3)", 0, 3},
    {"Kind0WithoutFastForward", 0, 0, 0, false, u"6758(town3)", 0, 0xFFFF},
    {"Kind1Battle", 1, 0, 2, false, u"", 3, 0xFFFF},
    {"Kind1Other", 1, 0, 7, false, u"", 5, 0xFFFF},
    {"Kind2", 2, 0, 6, false, u"#6748", 7, 6},
    {"Kind4Person", 4, 0, 12, false, u"6746(person12)", 9, 0xFFFF},
    {"Kind5NoFastForward", 5, 0, 4, false, u"6757(town4)", 10, 0xFFFF},
    {"Kind5FastForward", 5, 0, 4, true, u"6757(town4)", 10, 4},
    {"Kind6", 6, 0, 0x0305, true, u"6741(town5)", 14, 5},
    {"Kind7", 7, 0, 0x0205, false, u"6742(town5,#5130)", 26, 0xFFFF},
    {"Kind10ShowsNothing", 10, 9, 1, true, u"6740(town1,person9)", 255, 1},
    {"Kind12", 12, 0, 6, false, u"5100(first2,town6)", 32, 6},
    {"Kind13", 13, 0, 6, false, u"", 255, 6},
    {"Kind14", 14, 0, 0x0400, true, u"6760(town4)", 30, 0x0400},
    {"Kind18Bit15", 18, 0, 0x8003, false, u"6759(town3)", 27, 0xFFFF},
    {"Kind18", 18, 0, 0x0003, false, u"6745(town3)", 27, 0xFFFF},
    {"Kind21Rank", 21, 0, 2, false, u"6750(#6526)", 35, 255},
    {"Kind21Five", 21, 0, 5, false, u"#6754", 38, 255},
    {"Kind21Nine", 21, 0, 9, false, u"#6751", 42, 255},
    {"Kind21Twelve", 21, 0, 12, false, u"6750(6534(3))", 42, 255},
    {"Kind24", 24, 0, 0xFFFF, false, u"#4424", 43, 0xFFFF},
    {"Kind30", 30, 0, 0x77, false, u"", 255, 0x77},
};

// gtest finds this overload by argument-dependent lookup and prints the case name instead of the
// raw bytes of the struct.
void PrintTo(const MessageCase& c, std::ostream* os)
{
    *os << c.name;
}

class PlayerMessageKinds : public PlayerMessage, public ::testing::WithParamInterface<MessageCase>
{
};
} // namespace

TEST_P(PlayerMessageKinds, TextDisplayKindAndTarget)
{
    const MessageCase& c = GetParam();
    CFakeController controller;
    if (c.fastForward)
    {
        ASSERT_EQ(session.StartFastForward(), 0u);
    }
    // The 2 matches the local trader index from SetUp; with another number the message would not
    // be shown.
    session.PostMessage(c.kind, 2, 0xFFFFFFFF, c.w, c.v);
    // Holds for both kinds of case: the mode was normal from the start, or the message ended the
    // fast forward.
    EXPECT_EQ(session.GetTimeMode(), 0u);
    ASSERT_EQ(controller.messages.size(), 1u);
    const ShownMessage& m = controller.messages[0];
    EXPECT_EQ(m.text, c.text);
    EXPECT_EQ(m.display, c.display);
    EXPECT_EQ(m.target, c.target);
    EXPECT_EQ(m.b, 0xFFFFFFFFu);
    EXPECT_EQ(m.c, 0xFFFFFFFFu);
}

// The case name becomes part of the test name, so names must be unique and hold nothing but
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PlayerMessageKinds, ::testing::ValuesIn(MessageCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerMessage, AnotherPlayersMessageEndsFastForwardButIsNotShown)
{
    CFakeController controller;
    session.StartFastForward();
    session.PostMessage(5, 3, 0xFFFFFFFF, 0xFFFFFFFF, 4);
    EXPECT_EQ(session.GetTimeMode(), 0u);
    EXPECT_TRUE(controller.messages.empty());
    // The same message addressed to trader 2 arrives, which proves that the first was held back
    // because of its recipient.
    session.PostMessage(5, 2 + 256 * 0, 0xFFFFFFFF, 0xFFFFFFFF, 4);
    EXPECT_EQ(controller.messages.size(), 1u);
}

TEST_F(PlayerMessage, WithoutAControllerNothingIsShownButFastForwardEnds)
{
    session.StartFastForward();
    session.PostMessage(2, 2, 0xFFFFFFFF, 0xFFFFFFFF, 1);
    EXPECT_EQ(session.GetTimeMode(), 0u);
}

TEST_F(PlayerMessage, BattleModeIsLeftAlone)
{
    CFakeController controller;
    // Unlike fast forward, which a message turns back to mode 0, battle mode must survive it.
    session.SetTimeMode(NetGame::TimeBattle);
    session.PostMessage(2, 2, 0xFFFFFFFF, 0xFFFFFFFF, 1);
    EXPECT_EQ(session.GetTimeMode(), 2u);
}

TEST_F(PlayerMessage, Kind0BeyondTheConvoyCountShowsNothingButEndsFastForward)
{
    CFakeController controller;
    session.StartFastForward();
    session.PostMessage(0, 2, 0xFFFFFFFF, 0xFFFFFFFF, 2);
    EXPECT_EQ(session.GetTimeMode(), 0u);
    EXPECT_TRUE(controller.messages.empty());
}

TEST_F(PlayerMessage, TownTargetIsClearedAwayFromTheSeaChart)
{
    CFakeController controller;
    controller.mode = 2;
    controller.previousMode = 0;
    session.PostMessage(2, 2, 0xFFFFFFFF, 0xFFFFFFFF, 7); // town 7 of 8
    session.PostMessage(2, 2, 0xFFFFFFFF, 0xFFFFFFFF, 8); // not a town: kept
    // The current mode is still 2, but a previous mode of 1 is enough to keep the town target.
    controller.previousMode = 1;
    session.PostMessage(2, 2, 0xFFFFFFFF, 0xFFFFFFFF, 7);
    ASSERT_EQ(controller.messages.size(), 3u);
    EXPECT_EQ(controller.messages[0].target, 0xFFFFu);
    EXPECT_EQ(controller.messages[1].target, 8u);
    EXPECT_EQ(controller.messages[2].target, 7u);
}
