// The controller's message filter: the keys and mouse events it turns into interface actions, by view mode and
// by the dialogs open.

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "ControllerFixture.h"

#include "GrosseSeekarteScreen.h"
#include "MenuNavigator.h"
#include "NachrichtenListe.h"
#include "SeaBattleScreen.h"
#include "SeekarteMiniSelection.h"
#include "TemplateZentraleScreen.h"
#include "TutorialScreen.h"

#include <algorithm>
#include <functional>

namespace
{
// Sends hand-made key and mouse messages to the controller's FilterMessage and checks which
// interface action follows. What a key does depends on state held by the controller and the
// session: the view mode, the open dialogs, whether the game runs, the time mode and queued
// notifications. The key cases form a table run on one fixture, so the loop puts that state back
// after each of them; the mouse messages and the window order have tests of their own. The
// constants are Windows virtual-key codes, in which digits and letters equal their character
// codes.
constexpr std::uint32_t kBackspace = 0x08, kPause = 0x13, kEscape = 0x1B, kSpace = 0x20, kOne = 0x31, kC = 0x43,
                        kL = 0x4C, kM = 0x4D, kPlus = 0x6B, kMinus = 0x6D, kF1 = 0x70, kF2 = 0x71, kF6 = 0x75;

class ShortcutTest : public ControllerTest
{
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        LoadFormattingTexts();
        session.SetMessageTexts(&m_texts);
        WriteLogbookLayouts();
        WriteLayout("TUTORIAL_800x600.screen", "TUTORIAL_800x600.screen");
        CNachrichtenListe::Get().Reset();
        w = BuildWorld(false);
        controller->SetMode(0);
        session.SetRunning(true);
        // Commands queued during the setup are dropped, so that a case expecting none sees just
        // its own.
        session.TakeCommands();
    }
    void TearDown() override
    {
        controller->CloseAllDialogs();
        controller->CloseMenuNavigator();
        CNachrichtenListe::Get().Reset();
        session.SetTimeMode(0);
        // The session was given the address of m_texts, a member of this fixture, which is
        // destroyed before the base class's members. The pointer is withdrawn here while the
        // object still exists.
        session.SetMessageTexts(nullptr);
        ControllerTest::TearDown();
    }

    bool Filter(NK2dLib::CMessage& message, NK2dLib::CObject* target = nullptr)
    {
        return controller->FilterMessage(target, message);
    }
    void Down(std::uint32_t key)
    {
        NK2dLib::CKeyMessage m(NK2dLib::MSG_KEYDOWN, key, 1, 0);
        EXPECT_FALSE(Filter(m)) << "the message goes on to its target";
    }
    // The cases show two groups: F1, F2, F6, space and plus act on the press, while pause, Escape,
    // C, L and M act on the release. F1 and space also need the release, to end what the press
    // began.
    void Up(std::uint32_t key)
    {
        NK2dLib::CKeyMessage m(NK2dLib::MSG_KEYUP, key, 1, 0);
        EXPECT_FALSE(Filter(m));
    }
    void Mouse(std::uint32_t type, std::uint32_t buttons, std::int16_t x, std::int16_t y, std::int16_t wheel = 0)
    {
        NK2dLib::CMouseMessage m(type, buttons, x, y, 0, 0, wheel, 0);
        EXPECT_FALSE(Filter(m));
    }
    // A dialog that is open without being one the keys know.
    void OpenOtherDialog() { controller->RegisterDialog("OpenOther"); }

    CNumberedNames m_texts;
    SWorld w;
};
} // namespace

TEST_F(ShortcutTest, TheKeysByViewModeAndTheDialogsOpen)
{
    const struct
    {
        const char* name;
        // Left empty as {} when a case starts from the reset state; the loop tests for that,
        // because calling an empty std::function throws.
        std::function<void()> setup;
        std::function<void()> act;
        // May send keys itself: the F1, space and M cases check the first effect, then send the
        // key again and check the second.
        std::function<void()> check;
    } cases[] = {
        {"F1 shows the help only while it is held",
         {},
         [this] { Down(kF1); },
         [this]
         {
             EXPECT_NE(controller->GetHelpScreen(), nullptr);
             Up(kF1);
             EXPECT_EQ(controller->GetHelpScreen(), nullptr);
         }},
        {"space held runs fast-forward until it is released",
         {},
         [this] { Down(kSpace); },
         [this]
         {
             EXPECT_EQ(session.GetTimeMode(), 1u);
             Up(kSpace);
             EXPECT_EQ(session.GetTimeMode(), 0u);
         }},
        {"space with a dialog open starts nothing", [this] { OpenOtherDialog(); }, [this] { Down(kSpace); },
         [this] { EXPECT_EQ(session.GetTimeMode(), 0u); }},
        {"space released with a dialog open ends nothing",
         [this]
         {
             // The key goes down before the dialog opens, so fast-forward is already on. The
             // release is then ignored and time mode 1 stays, until the loop's reset puts it back
             // to 0.
             Down(kSpace);
             OpenOtherDialog();
         },
         [this] { Up(kSpace); }, [this] { EXPECT_EQ(session.GetTimeMode(), 1u); }},
        {"numpad + speeds the game up a step",
         {},
         [this] { Down(kPlus); },
         [this] { EXPECT_EQ(session.GetNormalTickLength(), 45u); }},
        {"numpad + at 15 ms changes nothing",
         [this]
         {
             // One step from 120 ms gives 45 ms, as the case above checks. Two steps and a further
             // key press must leave 15 ms, the short end of the range.
             session.SpeedUp();
             session.SpeedUp();
         },
         [this] { Down(kPlus); }, [this] { EXPECT_EQ(session.GetNormalTickLength(), 15u); }},
        {"numpad - at 120 ms changes nothing",
         {},
         [this] { Down(kMinus); },
         [this] { EXPECT_EQ(session.GetNormalTickLength(), 120u); }},
        {"keys 1 to 3 outside the battle view do nothing",
         {},
         [this]
         {
             for (std::uint32_t k = kOne; k < kOne + 3; ++k)
                 Down(k);
         },
         [this] { EXPECT_TRUE(session.TakeCommands().empty()); }},
        {"pause stops a running game with the pause screen",
         {},
         [this] { Up(kPause); },
         [this]
         {
             EXPECT_FALSE(session.IsRunning());
             EXPECT_NE(controller->GetPauseScreen(), nullptr);
         }},
        {"pause lets a paused game run", [this] { session.SetRunning(false); }, [this] { Up(kPause); },
         [this]
         {
             EXPECT_TRUE(session.IsRunning());
             EXPECT_EQ(controller->GetPauseScreen(), nullptr);
         }},
        {"pause with a dialog open does nothing", [this] { OpenOtherDialog(); }, [this] { Up(kPause); },
         [this] { EXPECT_TRUE(session.IsRunning()); }},
        {"backspace outside the town does nothing",
         {},
         [this] { Up(kBackspace); },
         [this] { EXPECT_TRUE(session.TakeCommands().empty()); }},
        {"escape with no dialog opens the in-game menu",
         {},
         [this] { Up(kEscape); },
         [this] { EXPECT_NE(controller->GetMenuNavigator(), nullptr); }},
        {"escape with a dialog open and nothing queued closes the transient dialogs",
         [this] { controller->OpenChronik(); }, [this] { Up(kEscape); },
         [this]
         {
             EXPECT_EQ(controller->GetChronikCentre(), nullptr);
             EXPECT_EQ(controller->GetMenuNavigator(), nullptr);
         }},
        {"escape with a notification shown gives it its Escape answer and closes no other dialog",
         [this]
         {
             session.PostNotification(31, 0, 0, 0);
             controller->OpenChronik();
         },
         [this] { Up(kEscape); },
         [this]
         {
             // The notification comes before the dialogs: this Escape takes it off the queue, and
             // the chronicle stays open although it was opened later.
             EXPECT_TRUE(session.GetNotifications().IsEmpty()) << "answered";
             EXPECT_EQ(controller->GetEreignisPergament(), nullptr);
             EXPECT_NE(controller->GetChronikCentre(), nullptr);
         }},
        {"escape with the menu open closes it and resumes the game", [this] { Up(kEscape); }, [this] { Up(kEscape); },
         [this]
         {
             EXPECT_EQ(controller->GetMenuNavigator(), nullptr);
             EXPECT_TRUE(session.IsRunning());
         }},
        {"escape with the menu open closes it and keeps a game paused before it",
         [this]
         {
             // Stopped before the menu opens, so closing the menu has to bring back the earlier
             // state and may not simply start the game.
             session.SetRunning(false);
             Up(kEscape);
         },
         [this] { Up(kEscape); },
         [this]
         {
             EXPECT_EQ(controller->GetMenuNavigator(), nullptr);
             EXPECT_FALSE(session.IsRunning());
         }},
        {"C opens the chronicle and closes it again", [this] { Up(kC); },
         [this]
         {
             EXPECT_NE(controller->GetChronikCentre(), nullptr);
             Up(kC);
         },
         [this] { EXPECT_EQ(controller->GetChronikCentre(), nullptr); }},
        {"C with another dialog open opens nothing", [this] { OpenOtherDialog(); }, [this] { Up(kC); },
         [this] { EXPECT_EQ(controller->GetChronikCentre(), nullptr); }},
        {"L opens the log book on its page", [this] { controller->SetLogbuchPage(3); }, [this] { Up(kL); },
         [this]
         {
             EXPECT_NE(controller->GetLogbuchCentre(), nullptr);
             EXPECT_EQ(controller->GetLogbuchPage(), 3);
         }},
        {"L closes an open log book even while another dialog is open",
         [this]
         {
             // The order matters: the book is opened while nothing else is, then the other dialog
             // joins it, and L must still close the book.
             Up(kL);
             OpenOtherDialog();
         },
         [this] { Up(kL); }, [this] { EXPECT_EQ(controller->GetLogbuchCentre(), nullptr); }},
        {"M opens the unread orders and leaves the page for L", [this] { controller->SetLogbuchPage(3); },
         [this] { Up(kM); },
         [this]
         {
             EXPECT_NE(controller->GetLogbuchCentre(), nullptr);
             EXPECT_NE(controller->GetLogbuchAuftraege(), nullptr) << "page 0";
             EXPECT_EQ(controller->GetAuftraegeTab(), 0);
             // M shows page 0 without storing it: the remembered page is still 3, so a later L
             // returns to it. F6 below does store its page, 6.
             EXPECT_EQ(controller->GetLogbuchPage(), 3);
             Up(kM);
             EXPECT_EQ(controller->GetLogbuchCentre(), nullptr);
         }},
        {"M with a dialog open and the log book closed does nothing", [this] { OpenOtherDialog(); }, [this] { Up(kM); },
         [this] { EXPECT_EQ(controller->GetLogbuchCentre(), nullptr); }},
        {"F6 opens the log book on the wealth page",
         {},
         [this] { Down(kF6); },
         [this]
         {
             EXPECT_NE(controller->GetLogbuchTreasureInfo(), nullptr);
             EXPECT_EQ(controller->GetLogbuchPage(), 6);
         }},
        {"F2 opens the log book on the orders page",
         {},
         [this] { Down(kF2); },
         [this] { EXPECT_EQ(controller->GetLogbuchPage(), 0); }},
        {"in the front-end menus no key does anything", [this] { controller->SetMode(5); },
         [this]
         {
             // Keys that do something in mode 0 are sent in mode 5; the checks then look at the
             // help screen, the tick length, the running flag and the chronicle, one for each key.
             Down(kF1);
             Down(kPlus);
             Up(kPause);
             Up(kC);
         },
         [this]
         {
             EXPECT_EQ(controller->GetHelpScreen(), nullptr);
             EXPECT_EQ(session.GetNormalTickLength(), 120u);
             EXPECT_TRUE(session.IsRunning());
             EXPECT_EQ(controller->GetChronikCentre(), nullptr);
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.setup)
            c.setup();
        c.act();
        c.check();
        controller->CloseAllDialogs();
        controller->CloseMenuNavigator();
        session.GetNotifications().Clear();
        // A name registered by OpenOtherDialog has no screen to close, so leftover names are taken
        // off the list one by one. A name left behind would make the next case run with a dialog
        // open.
        while (controller->HasOpenDialogs())
            controller->UnregisterDialog(controller->GetOpenDialogs().front().c_str());
        controller->SetMode(0);
        controller->SetLogbuchPage(0);
        session.SetTimeMode(0);
        // The speed changes in steps, so a case that ended at 45 or 15 ms is slowed down until 120
        // ms is back. The loop relies on the steps landing on exactly 120.
        while (session.GetNormalTickLength() != 120)
            session.SlowDown();
        session.SetRunning(true);
        session.TakeCommands();
    }
}

TEST_F(ShortcutTest, TheMouseOnTheSeaChartAndTheBattleViewAndTheRightButtonRelease)
{
    CGrosseSeekarteScreen* chart = controller->GetSeaChart();
    ASSERT_NE(chart, nullptr);
    // A move over the chart in mode 0 reaches its hover looks; with a dialog open it does not.
    Mouse(NK2dLib::MSG_MOUSEMOVE, 0, 120, -7);
    EXPECT_EQ(chart->GetHoverCount(), 1u);
    EXPECT_EQ(chart->GetHoverX(), 120);
    EXPECT_EQ(chart->GetHoverY(), -7);
    OpenOtherDialog();
    Mouse(NK2dLib::MSG_MOUSEMOVE, 0, 30, 30);
    EXPECT_EQ(chart->GetHoverCount(), 1u);
    controller->UnregisterDialog("OpenOther");
    // A press on the chart's own drawable hides its mini selection; on anything else it does not.
    ASSERT_NE(chart->GetMiniSelection(), nullptr);
    chart->ShowMiniSelection(true);
    Mouse(NK2dLib::MSG_BUTTONDOWN, 1, 10, 10);
    EXPECT_TRUE(chart->GetMiniSelection()->IsVisible());
    // Built by hand because Mouse sends no target. The press equals the one before in button and
    // position; just the target differs, and that alone hides the selection.
    NK2dLib::CMouseMessage press(NK2dLib::MSG_BUTTONDOWN, 1, 10, 10, 0, 0, 0, 0);
    Filter(press, chart->GetScreen());
    EXPECT_FALSE(chart->GetMiniSelection()->IsVisible());

    // A right-button release closes the transient dialogs, unless a blocking dialog is open or the mode is 4.
    controller->OpenChronik();
    Mouse(NK2dLib::MSG_BUTTONUP, 1, 0, 0);
    EXPECT_NE(controller->GetChronikCentre(), nullptr) << "the left button";
    // The chronicle has to survive three releases: the left button, the right one under a blocking
    // dialog, and the right one in mode 4. Each condition is undone before the next, so a refusal
    // can be put down to a single cause and the last release, with none of them left, closes it.
    controller->BeginBlockingDialog();
    Mouse(NK2dLib::MSG_BUTTONUP, 4, 0, 0);
    EXPECT_NE(controller->GetChronikCentre(), nullptr) << "a blocking dialog";
    controller->EndBlockingDialog();
    controller->SetMode(4);
    Mouse(NK2dLib::MSG_BUTTONUP, 4, 0, 0);
    EXPECT_NE(controller->GetChronikCentre(), nullptr) << "mode 4";
    controller->SetMode(0);
    Mouse(NK2dLib::MSG_BUTTONUP, 4, 0, 0);
    EXPECT_EQ(controller->GetChronikCentre(), nullptr);
}

TEST_F(ShortcutTest, ANewWindowLeavesTheTutorialInFront)
{
    controller->OpenTutorial();
    ASSERT_NE(controller->GetTutorial(), nullptr);
    NK2dLib::CDrawable* tutorial = controller->GetTutorial()->GetScreen();
    ASSERT_NE(tutorial, nullptr);
    controller->OpenChronik();
    NK2dLib::CDrawable* chronicle = controller->GetChronikCentre()->GetScreen();
    ASSERT_NE(chronicle, nullptr);
    // The one of the two drawn later, in the window manager's order.
    const auto later = [&]
    {
        NK2dLib::g_pWindowManager->UpdateFrame();
        const std::vector<NK2dLib::CDrawable*>& order = NK2dLib::g_pWindowManager->GetZOrder();
        const auto t = std::find(order.begin(), order.end(), tutorial);
        const auto c = std::find(order.begin(), order.end(), chronicle);
        EXPECT_TRUE(t != order.end() && c != order.end());
        // The order runs from back to front, so the larger iterator is the window in front: with
        // tutorial, chronicle the result is the chronicle. Both iterators come from the same
        // vector, which the comparison needs.
        return t > c ? tutorial : chronicle;
    };
    chronicle->BringToFront();
    const NK2dLib::CDrawable* front = later();
    // Needed as a start: if the tutorial were in front already, the last check would hold even
    // without the filter.
    ASSERT_EQ(front, chronicle);
    // The filter answers the creation message of another window, here the chronicle, by putting
    // the tutorial back on top.
    NK2dLib::CCreateMessage created;
    Filter(created, chronicle);
    EXPECT_EQ(later(), tutorial);
}
