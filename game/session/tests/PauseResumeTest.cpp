/*
 * Checks when a session's clock may run and how queued notifications hold it. A posted
 * notification enters the session's queue, whose head is dispatched to the controller; the fake
 * one records dispatched kinds and closed dialogs. An answer removes the head, sends a command for
 * some kinds, and opens the next entry or resumes the game. In time mode 1, fast-forward, the head
 * is held back until a later dispatch. A controller must exist before a post, since nothing is
 * queued without one.
 */
#include "CommandRecord.h"
#include "CommandType.h"
#include "MissionHandler.h"
#include "MissionInstance.h"
#include "NotificationQueue.h"
#include "SessionFakes.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Gives each test a hosted session in which Resume succeeds, so a test changes one condition to
// see it refused. The counter records how often the pause signal fired.
class PauseResume : public ::testing::Test
{
protected:
    void SetUp() override
    {
        session.ConnectPauseSignal([this] { ++signals; });
        // Resume does nothing in a session that was not hosted. A failed ASSERT in SetUp makes the
        // framework skip the test body.
        ASSERT_EQ(session.HostGame(1, u"SinglePlayerGame"), 1u);
        // The local trader 1 with its first convoy 0 at sea, no battle, nothing queued.
        session.world.traders = 2;
        // Town indexes run from 0 to 9, so the convoy's 0xFF below means that it is at sea.
        session.world.towns = 10;
        session.world.convoyTowns = {0xFF};
        // Indexed by trader: entry 1 gives the local trader convoy 0.
        session.world.firstConvoy = {0xFFFF, 0};
        session.SetLocalTraderIndex(1);
    }

    CTestNetGame session;
    int signals = 0;
};
} // namespace

// Pausing a stopped clock is silent. Only the change from running to stopped signals.
TEST_F(PauseResume, PauseEmitsOnlyWhenRunning)
{
    session.Pause();
    EXPECT_EQ(signals, 0);
    session.SetRunning(true);
    EXPECT_EQ(signals, 0); // the running command does not signal
    session.Pause();
    EXPECT_FALSE(session.IsRunning());
    EXPECT_EQ(signals, 1);
}

TEST_F(PauseResume, SetRunningZeroStopsTheClockWithoutTheSignal)
{
    session.SetRunning(true);
    session.SetRunning(false);
    EXPECT_FALSE(session.IsRunning());
    EXPECT_EQ(signals, 0);
}

TEST_F(PauseResume, ResumeAtSea)
{
    // Resume signals as Pause does, and likewise only when the state changes.
    session.Resume();
    EXPECT_TRUE(session.IsRunning());
    EXPECT_EQ(signals, 1);
    session.Resume(); // already running
    EXPECT_EQ(signals, 1);
}

TEST_F(PauseResume, NoResumeWhileTheConvoyLiesInATown)
{
    // The last valid index with ten towns. The value 10 further down is the first that no longer
    // counts as a town.
    session.world.convoyTowns = {9};
    session.Resume();
    EXPECT_FALSE(session.IsRunning());
    EXPECT_EQ(signals, 0);
    session.world.convoyTowns = {10}; // not a town index: at sea
    session.Resume();
    EXPECT_TRUE(session.IsRunning());
}

TEST_F(PauseResume, NoResumeWhileANotificationIsQueued)
{
    // Constructing the fake is enough to connect it to the session, so it must come before the
    // post.
    CFakeController controller;
    session.PostNotification(11, 1, 2, 3);
    ASSERT_FALSE(session.GetNotifications().IsEmpty());
    session.Resume();
    EXPECT_FALSE(session.IsRunning());
    // Finish removes the only entry, which lifts the block on Resume.
    session.GetNotifications().Finish();
    session.Resume();
    EXPECT_TRUE(session.IsRunning());
}

// With a battle set, state 4 blocks Resume and state 5 allows it.
TEST_F(PauseResume, BattleOfTheLocalTraderMustBeRunning)
{
    session.world.battle = 3;
    session.world.battleState = 4;
    session.Resume();
    EXPECT_FALSE(session.IsRunning());
    session.world.battleState = 5;
    session.Resume();
    EXPECT_TRUE(session.IsRunning());
}

TEST(PauseResumeNoSession, ResumeWithoutASessionChangesNothing)
{
    CTestNetGame session;
    session.Resume();
    EXPECT_FALSE(session.IsRunning());
}

TEST(Notifications, NothingIsQueuedWithoutAController)
{
    CTestNetGame session;
    session.PostNotification(4, 1, 2, 3);
    EXPECT_TRUE(session.GetNotifications().IsEmpty());
}

namespace
{
// A mission handler with one instance in slot 5 and no program: its question's text reports the low byte of
// the notification's second argument.
class CQuestionMissions : public MissionHandler
{
public:
    // Registers itself as the current mission handler, so the object has to live as long as kind
    // 23 notifications are posted or answered. The destructor takes the registration back.
    CQuestionMissions()
    {
        m_instance.slotId = 5;
        m_instance.variables.assign(20, 0);
        SetInstance(this);
    }
    ~CQuestionMissions() override { SetInstance(nullptr); }
    // The first argument of a kind 23 notification is this slot, which is why the tests post it
    // with 5. Other slots give null.
    MissionInstance* GetInstance(std::uint16_t slot) override { return slot == 5 ? &m_instance : nullptr; }

private:
    MissionInstance m_instance;
};
} // namespace

// Kind 11 is dispatched as soon as it is posted, and 12 waits behind it. Kind 23 then goes in at
// index 1, ahead of 12 but not in place of the head already shown. Finish drops 11 and dispatches
// 23.
TEST(Notifications, FrontIsDispatchedAndKind23GoesBehindIt)
{
    CTestNetGame session;
    CFakeController controller;
    CQuestionMissions missions;
    session.PostNotification(11, 1, 2, 3);
    session.PostNotification(12, 4, 5, 6);
    session.PostNotification(23, 5, 8, 9);
    EXPECT_EQ(controller.dispatched, std::vector<std::uint8_t>{11});
    NotificationQueue& queue = session.GetNotifications();
    ASSERT_EQ(queue.Size(), 3u);
    EXPECT_EQ(queue.At(1).kind, 23);
    EXPECT_EQ(queue.At(1).c, 9u);
    EXPECT_EQ(queue.At(2).kind, 12);
    queue.Finish();
    EXPECT_EQ(controller.dispatched, (std::vector<std::uint8_t>{11, 23}));
}

TEST(Notifications, ReshowDispatchesTheFrontEntryAgainAndLeavesTheQueueAsItIs)
{
    // Session and queue are declared outside the block, so the entries survive the first
    // controller.
    CTestNetGame session;
    NotificationQueue& queue = session.GetNotifications();
    {
        CFakeController controller;
        queue.Reshow();
        EXPECT_TRUE(controller.dispatched.empty()) << "an empty queue has nothing to show";
        session.PostNotification(11, 1, 2, 3);
        session.PostNotification(12, 4, 5, 6);
    }
    // The rebuilt application's controller is a new one; the queue kept its entries meanwhile.
    queue.Reshow();
    CFakeController rebuilt;
    queue.Reshow();
    // The reshow made without a controller left no trace, so the new controller gets kind 11
    // exactly once.
    EXPECT_EQ(rebuilt.dispatched, std::vector<std::uint8_t>{11});
    ASSERT_EQ(queue.Size(), 2u);
    EXPECT_EQ(queue.Front().kind, 11);
    EXPECT_EQ(queue.At(1).kind, 12);
    queue.Finish();
    EXPECT_EQ(rebuilt.dispatched, (std::vector<std::uint8_t>{11, 12}));
    queue.Clear();
}

namespace
{
// One action of a scripted case; kind matters only for a push.
struct QueueStep
{
    char op; // 'p' push, 'a' first answer, 'f' fast-forward on, 'n' fast-forward off then a frame's dispatch
    std::uint8_t kind = 0;
};

// A script and its expected end state: shown lists the kinds dispatched, in order; order lists the
// kinds still queued, head first; running is the state of the clock.
struct QueueCase
{
    const char* name;
    std::vector<QueueStep> steps;
    std::vector<std::uint8_t> shown;
    std::vector<std::uint8_t> order;
    bool running;
};
} // namespace

// Runs each script against one shared session. For example, with fast-forward on, 11 and then 23
// are pushed. Nothing is shown yet, so 23 goes to the front, and the dispatch after fast-forward
// shows only 23, leaving 23 and 11 queued. Had 11 been shown already, 23 would have gone behind
// it.
TEST_F(PauseResume, NotificationsAreShownOneAtATimeWithTheGamePausedUntilTheLastAnswer)
{
    CQuestionMissions missions;
    // Kinds 11 and 12 answer without a command.
    const QueueCase cases[] = {
        {"23 into an empty queue is shown at once", {{'p', 23}}, {23}, {23}, false},
        {"23 goes behind the shown head, before older entries",
         {{'p', 11}, {'p', 12}, {'p', 23}},
         {11},
         {11, 23, 12},
         false},
        {"other kinds are appended; a push while one is shown opens nothing",
         {{'p', 11}, {'p', 12}},
         {11},
         {11, 12},
         false},
        {"the last answer resumes the game", {{'p', 11}, {'a'}}, {11}, {}, true},
        {"an answer with more entries opens the next at once, still paused",
         {{'p', 11}, {'p', 12}, {'a'}},
         {11, 12},
         {12},
         false},
        {"a head held during fast-forward is shown once it ends",
         {{'f'}, {'p', 11}, {'p', 12}, {'n'}},
         {11},
         {11, 12},
         false},
        {"23 becomes the head of a held queue and is shown first",
         {{'f'}, {'p', 11}, {'p', 23}, {'n'}},
         {23},
         {23, 11},
         false},
        {"answers run through a held queue", {{'f'}, {'p', 11}, {'p', 12}, {'n'}, {'a'}, {'a'}}, {11, 12}, {}, true},
    };
    for (const QueueCase& c : cases)
    {
        CFakeController controller;
        NotificationQueue& queue = session.GetNotifications();
        // The previous case may have left the game paused, so the time mode and the clock are set
        // anew. The clock must run for the cases to show that a shown notification stops it.
        session.SetTimeMode(0);
        session.SetRunning(true);
        for (const QueueStep& step : c.steps)
        {
            switch (step.op)
            {
            case 'p':
                // A question names its mission's instance.
                session.PostNotification(step.kind, step.kind == 23 ? 5 : 1, 2, 3);
                break;
            case 'a':
                // Answers the head. With 11 and 12 queued, the first answer shows 12 and the
                // second empties the queue and resumes the game.
                queue.OnAccept();
                break;
            case 'f':
                session.SetTimeMode(1);
                break;
            case 'n':
                // The first dispatch falls within fast-forward and must neither show the head nor
                // pause the game. The second, after the return to time mode 0, shows it.
                queue.Dispatch();
                EXPECT_TRUE(controller.dispatched.empty()) << c.name << ": nothing shown during fast-forward";
                EXPECT_TRUE(session.IsRunning()) << c.name;
                session.SetTimeMode(0);
                queue.Dispatch();
                break;
            }
        }
        EXPECT_EQ(controller.dispatched, c.shown) << c.name;
        std::vector<std::uint8_t> order;
        for (std::size_t i = 0; i < queue.Size(); ++i)
            order.push_back(queue.At(i).kind);
        EXPECT_EQ(order, c.order) << c.name;
        EXPECT_EQ(session.IsRunning(), c.running) << c.name;
        // The queue belongs to the shared session, so leftover entries would take the head's place
        // in the next case.
        queue.Clear();
    }
    session.SetTimeMode(0);
}

// Kinds 36, 37 and 40 are finished by CloseIfAutomatic, which also closes their dialog, logged as
// "P". The neighbours 35 and 41, and kind 0, stay queued with nothing closed.
TEST_F(PauseResume, FinishClosesTheHeadsDialogAndOnlyAutomaticKindsCloseThemselves)
{
    CFakeController controller;
    NotificationQueue& queue = session.GetNotifications();
    // Kinds 36 to 40 end with the preparation dialog's choice, which they close.
    const struct
    {
        std::uint8_t kind;
        bool automatic;
        const char* closed;
    } cases[] = {{35, false, ""}, {36, true, "P"}, {37, true, "P"}, {40, true, "P"}, {41, false, ""}, {0, false, ""}};
    for (const auto& c : cases)
    {
        // The controller serves all cases and its log grows, so it is emptied to hold only this
        // case's closings.
        controller.closed.clear();
        session.PostNotification(c.kind, 1, 2, 3);
        queue.CloseIfAutomatic();
        EXPECT_EQ(queue.IsEmpty(), c.automatic) << int(c.kind);
        EXPECT_EQ(controller.closed, c.closed) << int(c.kind);
        queue.Clear();
    }
    // A head held back by fast-forward has no dialog to end.
    session.SetTimeMode(1);
    // Kind 37 closes itself when shown, so its staying in the queue here is due to fast-forward
    // alone.
    session.PostNotification(37, 1, 2, 3);
    queue.CloseIfAutomatic();
    EXPECT_EQ(queue.Size(), 1u);
    session.SetTimeMode(0);
    queue.Clear();
}

// Posts each kind with a plain entry behind it and presses Escape. An answered kind leaves the
// queue, closes its dialog, sends at most one command and lets the entry behind it show. A kind
// without an escape rule stays at the head, sends nothing and closes nothing.
TEST_F(PauseResume, EscapeAnswersOnlyTheKindsThatHaveAnEscapeRule)
{
    CFakeController controller;
    CQuestionMissions missions;
    NotificationQueue& queue = session.GetNotifications();
    // What Escape does: nothing (the dialog stays), or the answer with its command (none: 0).
    const struct
    {
        std::uint8_t kind;
        // For kind 23, a is the instance's slot, and b decides the outcome: with 1 Escape gives
        // the first answer, with 3 the question stays open.
        std::uint32_t a, b, c;
        bool answered;
        std::uint32_t command;
        // Compared with byte 12 of the battle commands: 2 for kinds 36 and 38, 4 for kind 37, and
        // 0 for the dialog choices.
        std::uint32_t order;
        // The letters the fake controller logs for closed dialogs; empty means that none was
        // closed.
        const char* closed;
    } cases[] = {
        {4, 1, 2, 0, true, 0, 0, "E"},
        {5, 1, 2, 0, true, 0, 0, "E"},
        {31, 1, 2, 0, true, 0, 0, "E"},
        {33, 1, 2, 0, true, 0, 0, "E"},
        {35, 1, 2, 0, true, 0, 0, "E"},
        {48, 1, 2, 0, true, 0, 0, "E"},
        {50, 1, 2, 0, true, 0, 0, "E"},
        {39, 1, 2, 0, true, CmdBattleDialogChoice, 0, "P"},
        {40, 1, 2, 0, true, CmdBattleDialogChoice, 0, "P"},
        {43, 1, 2, 0, true, CmdBattleDialogChoice, 0, "E"},
        {44, 1, 2, 0, true, CmdBattleDialogChoice, 0, "E"},
        {45, 1, 2, 0, true, CmdBattleDialogChoice, 0, "L"},
        {46, 1, 2, 0, true, CmdBattleDialogChoice, 0, "E"},
        {12, 1, 2, 0, true, 0, 0, "E"},
        {36, 1, 2, 0, true, CmdBattleSideChoice, 2, "P"},
        {37, 1, 2, 0, true, CmdBattleSideChoice, 4, "P"},
        {38, 1, 2, 0, true, CmdBattleSideChoice, 2, "P"},
        {23, 5, 1, 0xFFFFFFFF, true, CmdMissionEvent, 0, "E"},
        {23, 5, 3, 0xFFFFFFFF, false, 0, 0, ""},
        {0, 1, 2, 0, false, 0, 0, ""},
        {41, 1, 2, 0, false, 0, 0, ""},
        {42, 1, 2, 0, false, 0, 0, ""},
        {9, 1, 2, 0, false, 0, 0, ""},
    };
    for (const auto& c : cases)
    {
        const std::string name = std::to_string(c.kind) + " b " + std::to_string(c.b);
        controller.closed.clear();
        // Commands of earlier cases would otherwise add to the count and occupy slot 0, which is
        // read below.
        session.GetOutgoing().Clear();
        session.PostNotification(c.kind, c.a, c.b, c.c);
        // This entry makes the result visible: after an answer the head is 11, otherwise it is
        // still the kind under test. Either way something is showing.
        session.PostNotification(11, 0, 0, 0);
        queue.OnEscape();
        EXPECT_EQ(queue.Front().kind, c.answered ? 11 : c.kind) << name;
        EXPECT_EQ(controller.closed, c.closed) << name;
        EXPECT_TRUE(queue.IsShowing()) << name;
        // An ASSERT, because slot 0 is read next and holds this case's command only if the count
        // is right.
        ASSERT_EQ(session.GetOutgoing().Count(), c.command != 0 ? 1u : 0u) << name;
        if (c.command != 0)
        {
            const CommandRecord& sent = session.GetOutgoing().Slot(0);
            EXPECT_EQ(sent.type, c.command) << name;
            EXPECT_EQ(sent.GetU16(4), c.a) << name << ": the battle or the instance";
            // Both layouts hold the battle or instance at offset 4 and the trader at offset 8. A
            // mission event adds the mode at offset 6 and the answer at offset 9, whereas the
            // battle commands carry their order at offset 12.
            if (c.command == CmdMissionEvent)
            {
                EXPECT_EQ(sent.GetU16(6), NotificationQueue::QuestionTextMode) << name;
                EXPECT_EQ(sent.GetU8(8), 1u) << name << ": the local trader";
                EXPECT_EQ(sent.GetU8(9), 1u) << name << ": the first answer";
            }
            else
            {
                EXPECT_EQ(sent.GetU8(8), 1u) << name << ": the local trader";
                EXPECT_EQ(sent.GetU8(12), c.order) << name;
            }
        }
        queue.Clear();
    }
    // Nothing while no entry is shown.
    session.SetTimeMode(1);
    // Kind 4 is answered by Escape when shown, as in the table, so only the held state keeps it
    // queued.
    session.PostNotification(4, 1, 2, 3);
    queue.OnEscape();
    EXPECT_EQ(queue.Size(), 1u);
    session.SetTimeMode(0);
    queue.Clear();
}

// In the table above, kind 41 with a third argument of 0 ignores Escape. Here that argument is 1,
// and Escape closes the list, sends a selection without a ship and moves on to the next entry.
TEST_F(PauseResume, EscapeLeavesAShipChoiceListThatMayGoWithoutAChoice)
{
    CFakeController controller;
    NotificationQueue& queue = session.GetNotifications();
    session.PostNotification(41, 7, 2, 1);
    session.PostNotification(11, 0, 0, 0);
    queue.OnEscape();
    EXPECT_EQ(controller.closed, "KE") << "the list, then the head's dialog";
    EXPECT_EQ(queue.Front().kind, 11);
    ASSERT_EQ(session.GetOutgoing().Count(), 1u);
    const CommandRecord& sent = session.GetOutgoing().Slot(0);
    EXPECT_EQ(sent.type, static_cast<std::uint32_t>(CmdBattleSelectShip));
    EXPECT_EQ(sent.a1, 7u) << "the battle";
    EXPECT_EQ(sent.a2 & 0xFF, 1u) << "the local trader";
    // Only the low 16 bits are compared, as the ship takes up just that part of the argument.
    EXPECT_EQ(sent.a3 & 0xFFFF, 0xFFFFu) << "no ship";
    queue.Clear();
}
