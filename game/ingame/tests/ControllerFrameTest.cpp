// The controller's frame and what it follows: the money sound, the videos that wait for a frame without
// dialogs, the refreshes of a moved world clock, the world's and the session's signals and the no-money sample.

#include "ControllerFixture.h"

#include "AufstiegsVideoScreen.h"
#include "KonsoleScreen.h"
#include "MenuNavigator.h"
#include "TownViewScreen.h"

#include <algorithm>

namespace
{
using FrameTest = ControllerTest;

// Renders each console line as its text plus a suffix: " sticky" for a sticky line, otherwise the
// duration in whole seconds, so 5000 becomes " 5". The suffix is a single character counted up
// from '0', so it is a digit only for durations below 10000.
std::vector<std::u16string> LineTexts(const CKonsoleScreen& console)
{
    std::vector<std::u16string> texts;
    for (const CKonsoleScreen::SLine& line : console.GetLines())
        texts.push_back(line.text + (line.sticky ? u" sticky" : u" " + std::u16string(1, u'0' + line.duration / 1000)));
    return texts;
}
} // namespace

// Each step changes the trader's money, advances the clock with Frame and lets Update compare the
// amount with the one seen before. InterfaceSoundsPlayed hands over the sounds since its last
// call, so every expectation covers only its own step.
TEST_F(FrameTest, MoneyChangesWithinASecondPlayOneSound)
{
    const SWorld w = BuildWorld(false);
    CHaendler& trader = *World::GetHaendler(w.player);
    trader.money = 1000;
    Frame(20);
    controller->Update();
    EXPECT_TRUE(InterfaceSoundsPlayed().empty()) << "the first money seen is no change";
    // The first rise sounds at once. The other two follow 300 and 600 ms after it, inside the
    // second in which a further change stays silent.
    for (std::int32_t rise : {100, 50, 25})
    {
        trader.money += rise;
        Frame(300);
        controller->Update();
    }
    EXPECT_EQ(InterfaceSoundsPlayed(), std::vector<int>{3}) << "three rises within 900 ms";
    Frame(300);
    controller->Update();
    EXPECT_TRUE(InterfaceSoundsPlayed().empty()) << "no change, no sound";
    trader.money -= 500;
    // Counted from the first rise: 300 + 300 for the other two rises, 300 for the frame without a
    // change and 200 here make 1,100 ms, so the second is over and the fall may sound.
    Frame(200);
    controller->Update();
    EXPECT_EQ(InterfaceSoundsPlayed(), std::vector<int>{4}) << "a fall 1,100 ms after the sound";

    // The index names no trader. The amount and the 2,000 ms that follow would otherwise be enough
    // for a sound, so only the missing trader can explain the silence.
    session.SetLocalTraderIndex(9);
    trader.money += 500;
    Frame(2000);
    controller->Update();
    EXPECT_TRUE(InterfaceSoundsPlayed().empty()) << "no sound without a valid local trader";
}

// A pending video is only a request: Update opens it once nothing holds it back. The steps try one
// obstacle at a time, and the shown helper closes each video again, because an open one would
// itself hold back the next.
TEST_F(FrameTest, AnEventVideoWaitsForAFrameWithoutDialogsAndOutsideTheBattle)
{
    BuildWorld(false);
    controller->SetMode(0);
    // The text of the video dialog open, which then closes, or empty.
    const auto shown = [this](CAufstiegsVideoScreen* video)
    {
        // With no dialog open the result is empty, so a missing video fails the comparison instead
        // of dereferencing null.
        if (!video)
            return std::u16string();
        // The text is built before the dialog is closed, since the pointer must not be used after
        // that.
        std::u16string text = video->GetText() + u" " + video->GetVideoFile();
        // The helper serves both kinds of dialog and does not know which one it was given, so it
        // closes both.
        controller->CloseAufstiegsVideo();
        controller->CloseHeiratsVideo();
        return text;
    };

    controller->SetPendingEventVideo(12, u"promoted");
    // Registering a name is enough to count as an open dialog; no chronicle has to be built for
    // it.
    controller->RegisterDialog("OpenChronik");
    controller->Update();
    EXPECT_EQ(controller->GetAufstiegsVideo(), nullptr);
    controller->UnregisterDialog("OpenChronik");
    controller->Update();
    EXPECT_EQ(shown(controller->GetAufstiegsVideo()), u"promoted video/Ereignisse/Stadt_Arbeiter_Typ_01.qvm");
    // 255 is the value for no pending video. Opening the video resets it, which is why the next
    // frame does not show it again.
    EXPECT_EQ(controller->GetPendingEventVideo(), 255);
    controller->Update();
    EXPECT_EQ(controller->GetAufstiegsVideo(), nullptr) << "shown once";

    controller->SetInBattle(true);
    controller->SetPendingEventVideo(13, u"battle");
    controller->Update();
    EXPECT_EQ(controller->GetAufstiegsVideo(), nullptr) << "not while the player fights";
    controller->ClearBattleMark();
    controller->Update();
    EXPECT_EQ(shown(controller->GetAufstiegsVideo()), u"battle video/Ereignisse/Stadt_Arbeiter_Typ_01.qvm");

    // One Update has to do both things here: leave mode 4 for mode 0 and then open the video.
    controller->SetMode(4);
    controller->SetPendingEventVideo(14, u"kept");
    controller->Update();
    EXPECT_EQ(controller->GetMode(), 0u) << "the kept view gives way to the sea chart first";
    EXPECT_EQ(shown(controller->GetAufstiegsVideo()), u"kept video/Ereignisse/Stadt_Arbeiter_Typ_01.qvm");

    controller->SetPendingEventVideo(46, u"never");
    controller->Update();
    EXPECT_EQ(controller->GetAufstiegsVideo(), nullptr);
    EXPECT_EQ(controller->GetPendingEventVideo(), 46) << "it stays pending";

    // Takes back number 46, which would otherwise still be pending during the steps with the
    // wedding and the hideout.
    controller->SetPendingEventVideo(255, u"");
    // Both are requested together to fix their order: the wedding opens first, and the hideout
    // waits until a frame after the wedding's dialog has closed.
    controller->SetPendingMarriageVideo(u"wedding");
    controller->SetPendingHideoutVideo(u"hideout");
    controller->RegisterDialog("OpenMessage");
    controller->Update();
    EXPECT_EQ(controller->GetHeiratsVideo(), nullptr);
    controller->UnregisterDialog("OpenMessage");
    controller->Update();
    EXPECT_EQ(controller->GetAufstiegsVideo(), nullptr) << "the wedding's dialog is open";
    EXPECT_EQ(shown(controller->GetHeiratsVideo()), u"wedding video/Ereignisse/Hochzeit.qvm");
    controller->Update();
    EXPECT_EQ(shown(controller->GetAufstiegsVideo()), u"hideout video/Ereignisse/versteck.qvm");
    EXPECT_FALSE(controller->HasOpenDialogs());
}

TEST_F(FrameTest, NothingButTheTopMenusRunsWhileTheMenusAreInFront)
{
    const SWorld w = BuildWorld(false);
    controller->SetMode(0);
    controller->SetMenuMode(7);
    controller->SetMode(5);
    ASSERT_NE(controller->GetMenuNavigator(), nullptr);
    // The navigator's own entry would already hold back the video as an open dialog. Without it,
    // only the menu mode can be what stops the frame.
    controller->UnregisterDialog("MenuNavigator");
    controller->SetPendingEventVideo(3, u"later");
    World::GetHaendler(w.player)->money = 10;
    // The overlays' update count tells whether the rest of the frame ran, since an ordinary frame
    // raises it by one.
    const std::uint32_t updates = ShipSelectionOverlays::Get().GetUpdateCount();
    controller->Update();
    EXPECT_EQ(controller->GetAufstiegsVideo(), nullptr);
    EXPECT_EQ(ShipSelectionOverlays::Get().GetUpdateCount(), updates);
    // Puts back the entry removed above, so the list of dialogs matches the navigator that is
    // still open.
    controller->RegisterDialog("MenuNavigator");
}

TEST_F(FrameTest, TheSelectionFollowsTheWorldOnlyInFramesInWhichItsClockMoved)
{
    const SWorld w = BuildWorld(false);
    const std::uint16_t other = Convoy(w.player, World::None8, 100, 100);
    // This first Update lets the controller see clock value 50, so the next one, at the same
    // value, counts as a frame in which time stood still.
    World::SetGameTime(50);
    controller->Update();
    controller->SelectConvoy(w.atSea);
    controller->SelectConvoy(other);
    ASSERT_TRUE(controller->IsConvoySelected(other));
    const std::uint32_t before = ShipSelectionOverlays::Get().GetUpdateCount();

    // Connect was not called in this test, so no signal announces the deletion. The controller can
    // only find out by checking its selection against the world.
    World::DeleteKonvoi(other);
    controller->Update();
    EXPECT_TRUE(controller->IsConvoySelected(other)) << "the clock stood still";
    EXPECT_EQ(ShipSelectionOverlays::Get().GetUpdateCount(), before + 1) << "the state object every frame";
    // One step of the clock is enough for the check, which drops the deleted convoy and keeps the
    // one that still exists.
    World::SetGameTime(51);
    controller->Update();
    EXPECT_FALSE(controller->IsConvoySelected(other));
    EXPECT_TRUE(controller->IsConvoySelected(w.atSea));
}

TEST_F(FrameTest, TheConsoleIsToldWhetherTheTownIsShown)
{
    BuildWorld(false);
    controller->SetMode(0);
    ASSERT_NE(controller->GetConsole(), nullptr);
    controller->Update();
    EXPECT_TRUE(controller->GetConsole()->IsOutsideTown());
    controller->SetCurrentTown(1);
    controller->SetMode(1);
    controller->Update();
    EXPECT_FALSE(controller->GetConsole()->IsOutsideTown());
}

// The signals are emitted by hand, so the world itself stays unchanged: no battle ends and no
// convoy is deleted. That lets the same indices be used again after Disconnect to show that
// nothing arrives any more.
TEST_F(FrameTest, TheWorldsSignalsReachTheControllerBetweenConnectAndDisconnect)
{
    const SWorld w = BuildWorld(false);
    const std::uint16_t battle = SeaBattleOfOthers(w);
    ASSERT_NE(battle, World::None16);
    auto* sea = static_cast<SeaBattle*>(World::GetSeaBattle(battle));
    ASSERT_NE(sea, nullptr);
    Connect();
    WorldSignals& signals = World::Signals();

    const std::uint16_t winner = sea->GetPartyConvoy(0);
    signals.seaBattleConcluded.emit(battle, winner, 77);
    EXPECT_EQ(controller->GetTransferMode(), 3);
    // The boarded mark of the battle decides the transfer mode: 3 without it, 2 with it.
    sea->boarded = 1;
    signals.seaBattleConcluded.emit(battle, winner, 78);
    // Neither the mode nor the held convoys may change through this one, so the checks below still
    // describe the signal with 78.
    signals.seaBattleConcluded.emit(999, winner, 79);
    EXPECT_EQ(controller->GetTransferMode(), 2) << "after a boarding, and a battle that is no battle opens nothing";
    EXPECT_EQ(controller->GetHeldConvoyB(), winner);
    EXPECT_EQ(controller->GetHeldConvoyA(), 0xFFFF) << "78 names no convoy of the table";
    controller->CloseTransfer();
    EXPECT_EQ(controller->GetTransferMode(), 0);

    controller->SelectConvoy(w.atSea);
    // The shown convoy and the battle convoy now hold the same index, so a single deletion has to
    // clear both as well as the selection.
    controller->RememberBattleConvoy();
    ASSERT_EQ(controller->GetShownConvoy(), w.atSea);
    ASSERT_EQ(controller->GetBattleConvoy(), w.atSea);
    signals.konvoiDeleted.emit(w.atSea);
    EXPECT_EQ(controller->GetShownConvoy(), 0xFFFF);
    EXPECT_EQ(controller->GetBattleConvoy(), 0xFFFF);
    EXPECT_FALSE(controller->IsConvoySelected(w.atSea));

    controller->SetCurrentTown(2);
    controller->SetMode(1);
    ASSERT_NE(controller->GetTownView(), nullptr);
    // The signal carries a town index, and the view is refreshed only if it equals the current
    // town, here 2.
    signals.marriage.emit(3);
    EXPECT_EQ(controller->GetTownView()->GetRefreshCount(), 0u) << "another town";
    signals.marriage.emit(2);
    EXPECT_EQ(controller->GetTownView()->GetRefreshCount(), 1u);

    Disconnect();
    // Selects the convoy again, so that a deletion signal still getting through would have
    // something to clear.
    controller->SelectConvoy(w.atSea);
    signals.seaBattleConcluded.emit(battle, winner, 80);
    signals.konvoiDeleted.emit(w.atSea);
    signals.marriage.emit(2);
    EXPECT_EQ(controller->GetTransferMode(), 0);
    EXPECT_EQ(controller->GetShownConvoy(), w.atSea);
    EXPECT_EQ(controller->GetTownView()->GetRefreshCount(), 1u);
    Connect();
}

TEST_F(FrameTest, TheNoMoneySampleIsMadeOncePerBuildAndTheFilterStandsBetweenTheTwoCalls)
{
    // Counts the controller's entries instead of merely finding one, so a filter installed twice
    // would show as 2. No list at all counts as 0.
    const auto filters = [this]
    {
        const auto* list = m_application.GetMessageFilters();
        return list ? static_cast<int>(std::count(list->begin(), list->end(), controller.get())) : 0;
    };
    EXPECT_EQ(filters(), 0);
    Connect();
    EXPECT_EQ(filters(), 1);
    NK2dLib::CSoundSample* sample = controller->GetNoMoneySample();
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->GetRefCount(), 1u);
    // Empties the log of the calls made so far, so that a start found below comes from
    // PlayNoMoneySound.
    m_system.TakeCalls();
    controller->PlayNoMoneySound();
    const std::vector<std::string> calls = m_system.TakeCalls();
    EXPECT_NE(std::find_if(calls.begin(), calls.end(), [](const std::string& c) { return c.ends_with("start"); }),
              calls.end())
        << "the sample plays";
    Disconnect();
    EXPECT_EQ(filters(), 0);
    EXPECT_EQ(controller->GetNoMoneySample(), nullptr);
    EXPECT_EQ(m_registry.Acquire(nullptr, "Sfx\\nomoney.wav", 0), nullptr) << "the registry let it go";
    // No sample exists at this point, and the call must simply return. The same holds in the test
    // without the sound file.
    controller->PlayNoMoneySound();

    // The next build makes it again.
    Connect();
    ASSERT_NE(controller->GetNoMoneySample(), nullptr);
    // The count is 1 again and not 2, so no reference from the first build was left over.
    EXPECT_EQ(controller->GetNoMoneySample()->GetRefCount(), 1u);
}

TEST_F(FrameTest, WithoutItsSoundFileTheGameGoesOnSilently)
{
    CCatalogue catalogue;
    // The files must be replaced before Connect, because Connect is what loads the sample.
    Mount(catalogue.Files());
    Connect();
    EXPECT_EQ(controller->GetNoMoneySample(), nullptr);
    EXPECT_EQ(m_registry.Acquire(nullptr, "Sfx\\nomoney.wav", 0), nullptr);
    controller->PlayNoMoneySound();
}

TEST_F(FrameTest, TheConsoleSaysWhetherTheGamePausedAndHowFastItRuns)
{
    BuildWorld(false);
    controller->SetMode(0);
    ASSERT_NE(controller->GetConsole(), nullptr);
    Connect();
    session.SetRunning(true);
    // The pause line appears on the change from running to stopped, hence the start just before
    // it.
    session.SetRunning(false);
    EXPECT_EQ(LineTexts(*controller->GetConsole()), std::vector<std::u16string>{Text(5042) + u" sticky"});

    struct SCase
    {
        std::uint8_t speed;
        std::uint32_t tick;
        std::uint32_t text;
    };
    // Each row gives the speed setting, the normal tick length it leads to and the text shown on
    // resuming; setting 0 has the longest tick, 120.
    const SCase cases[] = {{0, 120, 6633}, {1, 45, 6634}, {2, 15, 6635}};
    for (const SCase& c : cases)
    {
        session.SetGameSpeeds(c.speed, 1, 1);
        ASSERT_EQ(session.GetNormalTickLength(), c.tick);
        // Clears the pause line left by the step before, so that the line about the speed stands
        // alone in the comparison.
        controller->RemoveStickyChatLines();
        controller->ShowPauseScreen();
        ASSERT_NE(controller->GetPauseScreen(), nullptr);
        session.Resume();
        ASSERT_TRUE(session.IsRunning());
        EXPECT_EQ(LineTexts(*controller->GetConsole()), std::vector<std::u16string>{Text(c.text) + u" 5"}) << c.tick;
        EXPECT_EQ(controller->GetPauseScreen(), nullptr) << "running again closes the pause screen";
        // Besides being checked, this pause leaves the session stopped, so the Resume of the next
        // row is a real change again.
        session.Pause();
        EXPECT_EQ(LineTexts(*controller->GetConsole()), std::vector<std::u16string>{Text(5042) + u" sticky"})
            << "the timed line goes";
    }
}

TEST_F(FrameTest, ANotificationHeldWhileFastForwardRanIsShownByTheFirstFrameAfterIt)
{
    const SWorld w = BuildWorld(false);
    session.SetRunning(true);
    NotificationQueue& queue = session.GetNotifications();
    session.SetTimeMode(1);
    // Posted during fast-forward, the notification stays in the queue, and the frame below neither
    // shows it nor stops the game.
    session.PostNotification(36, 0, 0, 0);
    controller->Update();
    EXPECT_FALSE(queue.IsShowing()) << "not shown while fast-forward runs";
    EXPECT_TRUE(session.IsRunning());
    session.SetTimeMode(0);
    // Leaving fast-forward shows nothing by itself; it is this Update that takes the held
    // notification out and pauses the session.
    controller->Update();
    EXPECT_TRUE(queue.IsShowing());
    EXPECT_FALSE(session.IsRunning()) << "the shown notification pauses the game";
    queue.Clear();
}
