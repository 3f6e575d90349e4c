// The ship choice list, the interface messages through the session, fast-forward, the date and money bar, the
// town-info menu and the town order of the Backspace key.

#include "ControllerFixture.h"

#include "AufstiegsVideoScreen.h"
#include "DateGoldBarScreen.h"
#include "SaveGameInfo.h"
#include "SchiffsListeScreen.h"
#include "SidemenuMinimapScreen.h"
#include "StadttorScreen.h"
#include "TopmenuStadtInfosScreen.h"

#include <optional>

namespace
{
// Drives a controller and its session over a small built world and checks what the player would
// see: the ship list, the message videos, the clock mode, the money and date bar and the town
// menu. The four aliases below give each group of tests its own name while sharing this one
// fixture. A test usually builds the world first, then changes world data directly, and then
// either calls the controller or moves the clock with Frame and calls Update, because the timed
// and deferred effects appear only in Update. Ship choices arrive through a signal and are
// collected in m_chosen.
class InterfaceTest : public ControllerTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first because the lines below already use the session and the
        // controller.
        ControllerTest::SetUp();
        LoadFormattingTexts();
        session.SetMessageTexts(&m_texts);
        // The list screen gets just a caption and a close button; a test later clicks the button
        // by its name SL_Close, so the two names have to stay the same.
        WriteScreen(
            "SchiffsListe_800x600.screen", "SchiffsListe", 300, 200,
            {Control("SL_Caption", "CDrawable", 10, 10, 200, 20), Control("SL_Close", "CButton", 250, 10, 40, 20)});
        // The signal carries no argument, so the slot asks the controller for the ship while the
        // signal is being emitted. This also requires the controller to store its choice before it
        // emits.
        controller->shipChosen.connect(SigC::Slot0<void>([this] { m_chosen.push_back(controller->GetChosenShip()); }));
    }
    void TearDown() override
    {
        // The session holds only the address of m_texts, a member of this fixture, so the pointer
        // is withdrawn before the fixture is destroyed.
        session.SetMessageTexts(nullptr);
        ControllerTest::TearDown();
    }

    // Ships added to a convoy, so that it holds the given number.
    static void GrowConvoy(std::uint16_t convoy, std::uint32_t ships)
    {
        // New ships take the town and the owner of the convoy itself, so they match the ships
        // already in it.
        CKonvoi& k = *World::GetKonvoi(convoy);
        // The size is read anew on each pass because AddSchiff lengthens the convoy. A convoy that
        // already holds enough ships is left alone, and one that holds more is not shortened.
        while (k.GetShips().size() < ships)
        {
            const std::uint16_t ship = World::AddSchiff(k.town, k.owner, SCHIFF_FREGATTE);
            World::GetSchiff(ship)->type = SCHIFF_FREGATTE;
            k.AddSchiff(ship);
        }
    }
    // Reads the same field from which OpenKonvoiListe takes its convoy; the test without a current
    // convoy overwrites it to provoke the empty cases.
    static std::uint16_t CurrentConvoy(std::uint8_t trader) { return World::GetHaendler(trader)->firstKonvoi; }
    // Follows the chain from firstShip through next, so the result has the order in which the list
    // is expected to show its rows.
    static std::vector<std::uint16_t> ShipsOf(std::uint16_t convoy)
    {
        std::vector<std::uint16_t> ships;
        // An index at or beyond the table size ends the chain, which covers the none index 0xFFFF
        // as well as an empty convoy.
        for (std::uint16_t s = World::GetKonvoi(convoy)->firstShip; s < World::GetSchiffTableSize();
             s = World::GetSchiff(s)->next)
            ships.push_back(s);
        return ships;
    }

    CNumberedNames m_texts;
    // One entry for each emission of shipChosen, so the size also shows whether a choice was told
    // twice. The value 0xFFFF stands for no ship.
    std::vector<std::uint16_t> m_chosen;
};

using ShipChoiceTest = InterfaceTest;
using MessageTest = InterfaceTest;
using DateGoldBarTest = InterfaceTest;
using TownInfoTest = InterfaceTest;
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// The ship choice list

TEST_F(ShipChoiceTest, KindTwoTakesTheOnlyShipAtOnceAndEachKindCaptionsTheListItsOwnWay)
{
    // A row gives the kind passed to OpenKonvoiListe and the size of the convoy, followed by the
    // expected result. The caption and the button are compared only where a list is expected.
    struct SCase
    {
        std::int32_t kind;
        std::uint32_t ships;
        bool listed;
        std::optional<std::uint32_t> caption;
        bool closeButton;
    };
    // The rows share one world and GrowConvoy can only add ships, so the ship counts must not fall
    // from one row to the next: 1, 1, 3, 3, 3. A row with one ship placed after a row with three
    // would fail at the size check.
    const SCase cases[] = {
        {2, 1, false, std::nullopt, false},
        {1, 1, true, NTextIds::ShipListOptional, true},
        {2, 3, true, NTextIds::ShipListRequired, false},
        {1, 3, true, NTextIds::ShipListOptional, true},
        // Neither caption nor button: what Init left, the placeholder caption.
        {3, 3, true, std::nullopt, false},
    };
    const SWorld w = BuildWorld(false);
    for (const SCase& c : cases)
    {
        const std::uint16_t convoy = CurrentConvoy(w.player);
        GrowConvoy(convoy, c.ships);
        const std::vector<std::uint16_t> ships = ShipsOf(convoy);
        ASSERT_EQ(ships.size(), c.ships);
        // Emptied for each row, as the comparisons below expect exactly one choice and the vector
        // lives as long as the test.
        m_chosen.clear();

        controller->OpenKonvoiListe(w.player, c.kind);
        const CSchiffsListeScreen* list = controller->GetShipList();
        ASSERT_EQ(list != nullptr, c.listed) << "kind " << c.kind << ", " << c.ships << " ships";
        if (!c.listed)
        {
            // With a single ship and kind 2 the signal has already been emitted when
            // OpenKonvoiListe returns, and no dialog was left registered.
            EXPECT_EQ(m_chosen, std::vector<std::uint16_t>{ships[0]}) << "chosen at once";
            EXPECT_FALSE(controller->HasOpenDialogs());
            EXPECT_FALSE(controller->HasBlockingDialog());
            continue;
        }
        // An open list has told nothing yet; the choice comes only from a row or from the close
        // button.
        EXPECT_TRUE(m_chosen.empty());
        EXPECT_EQ(controller->GetOpenDialogs(), std::list<std::string>{"OpenKonvoiListe"});
        EXPECT_EQ(controller->GetBlockingDialogCount(), 1);
        EXPECT_NE(list->GetModalBackground(), nullptr) << "modal";
        EXPECT_EQ(list->GetKonvoi(), convoy);
        EXPECT_EQ(list->GetShips(), ships);
        EXPECT_EQ(list->GetCaption(), c.caption ? T(*c.caption) : std::u16string(u"<?}")) << c.kind;
        EXPECT_EQ(list->IsCloseButtonShown(), c.closeButton) << c.kind;

        // A row's choice: stored, told once, and the list goes.
        const_cast<CSchiffsListeScreen*>(list)->ChooseShip(ships.back());
        EXPECT_EQ(m_chosen, std::vector<std::uint16_t>{ships.back()});
        // The chosen ship has to remain readable after the list is gone, since listeners fetch it
        // from the controller.
        EXPECT_EQ(controller->GetChosenShip(), ships.back());
        EXPECT_EQ(controller->GetShipList(), nullptr);
        EXPECT_FALSE(controller->HasOpenDialogs());
        EXPECT_EQ(controller->GetBlockingDialogCount(), 0);
        // Choosing a ship only takes the list out of use; this Update empties the store of closed
        // screens. The local pointer to the list must not be used after it.
        controller->Update();
        EXPECT_EQ(controller->GetClosedScreenCount(), 0u) << "deleted at the next frame";
    }
}

TEST_F(ShipChoiceTest, TheCloseButtonChoosesNoShipAndASecondListReplacesTheFirst)
{
    const SWorld w = BuildWorld(false);
    GrowConvoy(CurrentConvoy(w.player), 2);
    controller->OpenKonvoiListe(w.player, 1);
    controller->OpenKonvoiListe(w.player, 1);
    // The second call must take back the registration of the first list. Otherwise both counts
    // would stand at 2, and one would be left over after the close button.
    EXPECT_EQ(controller->GetOpenDialogCount(), 1);
    EXPECT_EQ(controller->GetBlockingDialogCount(), 1);

    Click(*controller->GetShipList(), "SL_Close");
    // The button does emit the signal, with 0xFFFF, so whoever waits for a choice gets an answer.
    EXPECT_EQ(m_chosen, std::vector<std::uint16_t>{0xFFFF});
    EXPECT_EQ(controller->GetShipList(), nullptr);
    EXPECT_EQ(controller->GetOpenDialogCount(), 0);

    // Closed without a choice, by its closed signal or with everything else.
    controller->OpenKonvoiListe(w.player, 2);
    // Unlike the button, the closed signal removes the list without emitting shipChosen;
    // CloseAllDialogs below behaves the same way.
    controller->GetShipList()->EmitClosed();
    EXPECT_EQ(controller->GetShipList(), nullptr);
    controller->OpenKonvoiListe(w.player, 2);
    controller->CloseAllDialogs();
    EXPECT_EQ(controller->GetShipList(), nullptr);
    EXPECT_EQ(controller->GetOpenDialogCount(), 0);
    EXPECT_EQ(controller->GetBlockingDialogCount(), 0);
    // The single entry is the 0xFFFF from the close button above; neither of the two later lists
    // added to it.
    EXPECT_EQ(m_chosen.size(), 1u) << "closing chooses nothing";
}

// Regression: the list walked the ship chain of a convoy that did not exist, and its question waited for ever.
TEST_F(ShipChoiceTest, WithoutACurrentConvoyNoShipIsChosenAtOnce)
{
    const SWorld w = BuildWorld(false);
    // Created and deleted again, so that its index once named a convoy but no longer does. A plain
    // range check would not be enough to recognise it.
    const std::uint16_t removed = Convoy(w.other, World::None8, 4000, 4000);
    World::DeleteKonvoi(removed);
    const std::uint16_t heads[] = {0xFFFF, 999, removed};
    for (const std::uint16_t head : heads)
        for (const std::int32_t kind : {1, 2})
        {
            // The controller sees the unusable index as the trader's current convoy. It must
            // answer with 0xFFFF for both kinds at once, because without a list nobody could
            // answer later.
            World::GetHaendler(w.other)->firstKonvoi = head;
            m_chosen.clear();
            controller->OpenKonvoiListe(w.other, kind);
            EXPECT_EQ(controller->GetShipList(), nullptr) << head << ", kind " << kind;
            EXPECT_EQ(m_chosen, std::vector<std::uint16_t>{0xFFFF}) << head;
            EXPECT_FALSE(controller->HasOpenDialogs());
            EXPECT_FALSE(controller->HasBlockingDialog());
        }
    m_chosen.clear();
    controller->OpenKonvoiListe(200, 1);
    EXPECT_EQ(m_chosen, std::vector<std::uint16_t>{0xFFFF}) << "a trader the world does not hold";
}

// ---------------------------------------------------------------------------------------------------------------
// Interface messages

TEST_F(MessageTest, EachDisplayKindReachesItsVideoAndEveryMessageEndsFastForward)
{
    // The minimap screen is written before SetMode(0), after which the minimap is fetched and used
    // for all rows.
    WriteMinimapWithClip();
    // The ways in which a message can show itself: a wedding video at once or after the dialogs
    // close, an event video at a later frame, a clip in the minimap, or nothing visible.
    enum EEffect
    {
        WeddingNow,
        WeddingLater,
        EventVideoLater,
        MinimapClip,
        Nothing
    };
    struct SCase
    {
        const char* name;
        // A message of the session (kind, value), or a display kind handed to the controller itself.
        std::optional<std::pair<std::uint8_t, std::uint32_t>> posted;
        // The number expected from a posted message, or the one handed over directly. It is
        // compared with the pending event video and serves as index into EventVideos for the
        // clips.
        std::uint32_t display;
        bool dialogOpen;
        EEffect effect;
        std::u16string text;
    };
    // Some display numbers depend on the message value: for kind 21 value 1 gives 34 and value 8
    // gives 41, while value 12 gives 42. For kind 15 the town sits in the high byte, so 0x0300
    // names town 3. The rows with an open dialog show which effects wait for it and which do not.
    const SCase cases[] = {
        {"wedding", std::pair<std::uint8_t, std::uint32_t>{12, 2}, 32, false, WeddingNow,
         T(NTextIds::MessageKind12, {u"first0", u"town2"})},
        {"wedding behind a dialog", std::pair<std::uint8_t, std::uint32_t>{12, 3}, 32, true, WeddingLater,
         T(NTextIds::MessageKind12, {u"first0", u"town3"})},
        {"promotion", std::pair<std::uint8_t, std::uint32_t>{21, 1}, 34, false, EventVideoLater,
         T(NTextIds::MessageKind21, {T(NTextIds::RankNames + 1)})},
        {"promotion behind a dialog", std::pair<std::uint8_t, std::uint32_t>{21, 8}, 41, true, EventVideoLater,
         T(NTextIds::MessageKind21Rank8)},
        {"highest rank", std::pair<std::uint8_t, std::uint32_t>{21, 12}, 42, false, EventVideoLater,
         T(NTextIds::MessageKind21, {T(NTextIds::LevelNumber, {u"3"})})},
        {"battle of nations", std::pair<std::uint8_t, std::uint32_t>{1, 0}, 1, false, MinimapClip, u""},
        {"mission done", std::pair<std::uint8_t, std::uint32_t>{2, 0}, 7, true, MinimapClip, T(NTextIds::MessageKind2)},
        {"town taken", std::pair<std::uint8_t, std::uint32_t>{15, 0x0300}, 31, false, MinimapClip,
         T(NTextIds::MessageKind15, {u"town3"})},
        {"game end", std::pair<std::uint8_t, std::uint32_t>{24, 0}, 43, false, MinimapClip, T(NTextIds::MessageKind24)},
        {"kind 44", std::nullopt, 44, false, MinimapClip, u"epic"},
        {"kind 45", std::nullopt, 45, true, MinimapClip, u"epic too"},
        {"kind 46", std::nullopt, 46, false, Nothing, u"none"},
        {"no display", std::pair<std::uint8_t, std::uint32_t>{13, 0}, 255, false, Nothing, u""},
    };
    const SWorld w = BuildWorld(false);
    controller->SetMode(0);
    CSidemenuMinimapScreen& minimap = *controller->GetSideMinimap();
    session.SetRunning(true);
    for (const SCase& c : cases)
    {
        // The minimap and the controller are shared by all rows, so the clip and the pending video
        // of the previous row are removed first. The value 255 means that no event video is
        // pending.
        minimap.StopVideo();
        minimap.ShowVideo(false);
        controller->SetPendingEventVideo(255, u"");
        controller->SetFastForward(true);
        // Without this check the later test for normal time would also pass if fast-forward had
        // never started.
        ASSERT_EQ(session.GetTimeMode(), NetGame::TimeFastForward) << c.name;
        if (c.dialogOpen)
            controller->RegisterDialog("OpenMessage");

        if (c.posted)
            session.PostMessage(c.posted->first, w.player, 0, 0, c.posted->second);
        else
            controller->ShowMessage(0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, c.display, c.text);

        // Holds for every row, including those that show nothing, so ending fast-forward does not
        // depend on the display kind.
        EXPECT_EQ(session.GetTimeMode(), NetGame::TimeNormal) << c.name;
        EXPECT_EQ(controller->GetFastForwardMarker(), 0) << c.name;
        // Taken directly after the message and before any Update, so it tells a video that opened
        // at once from one that waits.
        const CAufstiegsVideoScreen* wedding = controller->GetHeiratsVideo();
        switch (c.effect)
        {
        case WeddingNow:
            ASSERT_NE(wedding, nullptr) << c.name;
            EXPECT_EQ(wedding->GetText(), c.text);
            controller->CloseHeiratsVideo();
            break;
        case WeddingLater:
            EXPECT_EQ(wedding, nullptr) << c.name;
            // A frame with the dialog still registered must keep the wedding waiting; only the
            // Update after UnregisterDialog may open it. The getter is asked again because the
            // pointer taken above is from before these frames.
            controller->Update();
            EXPECT_EQ(controller->GetHeiratsVideo(), nullptr) << "not while the dialog is open";
            controller->UnregisterDialog("OpenMessage");
            controller->Update();
            ASSERT_NE(controller->GetHeiratsVideo(), nullptr) << "the first frame without dialogs";
            EXPECT_EQ(controller->GetHeiratsVideo()->GetText(), c.text);
            controller->CloseHeiratsVideo();
            break;
        case EventVideoLater:
            // Even without a dialog a promotion is only noted here and opens in the next Update,
            // which is why the video is still null on the following line.
            EXPECT_EQ(controller->GetPendingEventVideo(), c.display) << c.name;
            EXPECT_EQ(controller->GetAufstiegsVideo(), nullptr);
            if (c.dialogOpen)
                controller->UnregisterDialog("OpenMessage");
            controller->Update();
            ASSERT_NE(controller->GetAufstiegsVideo(), nullptr) << c.name;
            EXPECT_EQ(controller->GetAufstiegsVideo()->GetText(), c.text);
            controller->CloseAufstiegsVideo();
            // Puts the session back into the running state set before the loop, so that the next
            // row starts as the first one did.
            session.SetRunning(true);
            break;
        case MinimapClip:
            // The clip is visible without an Update and also behind an open dialog, as in the rows
            // for the finished mission and kind 45.
            EXPECT_TRUE(minimap.IsVideoVisible()) << c.name;
            EXPECT_EQ(ClipFile(), CInGameController::EventVideos[c.display]) << c.name;
            EXPECT_EQ(ClipCaption(), c.text) << c.name;
            break;
        case Nothing:
            EXPECT_FALSE(minimap.IsVideoVisible()) << c.name;
            EXPECT_EQ(controller->GetPendingEventVideo(), 255) << c.name;
            EXPECT_EQ(wedding, nullptr) << c.name;
            break;
        }
        // The waiting rows have already unregistered their dialog, but clip rows such as the
        // finished mission have not. The check for open dialogs keeps the name from being
        // unregistered twice.
        if (c.dialogOpen && controller->HasOpenDialogs())
            controller->UnregisterDialog("OpenMessage");
        EXPECT_FALSE(controller->HasOpenDialogs()) << c.name;
    }
}

TEST_F(MessageTest, AWeddingLeavesTheKeptViewForTheSeaChart)
{
    const SWorld w = BuildWorld(false);
    controller->SetMode(0);
    controller->SetMode(4);
    controller->RegisterDialog("OpenMessage");
    session.PostMessage(12, w.player, 0, 0, 1);
    // The view changes as soon as the message arrives, although the open dialog still holds back
    // the video itself.
    EXPECT_EQ(controller->GetMode(), 0u);
    EXPECT_EQ(controller->GetHeiratsVideo(), nullptr);
    controller->UnregisterDialog("OpenMessage");
}

TEST_F(MessageTest, FastForwardDoesNothingWhileASeaBattleHoldsTheClock)
{
    BuildWorld(false);
    session.SetRunning(true);
    session.SetTimeMode(NetGame::TimeBattle);
    controller->SetFastForward(true);
    // The marker is 0 while fast-forward is off and -1 while it is on, as the second half shows. A
    // refused request must change neither the marker nor the battle time.
    EXPECT_EQ(controller->GetFastForwardMarker(), 0);
    EXPECT_EQ(session.GetTimeMode(), NetGame::TimeBattle);

    session.SetTimeMode(NetGame::TimeNormal);
    controller->SetFastForward(true);
    EXPECT_EQ(controller->GetFastForwardMarker(), -1);
    EXPECT_EQ(session.GetTimeMode(), NetGame::TimeFastForward);
    controller->SetFastForward(false);
    EXPECT_EQ(session.GetTimeMode(), NetGame::TimeNormal);
}

// ---------------------------------------------------------------------------------------------------------------
// The date and money bar

TEST_F(DateGoldBarTest, TheMoneyCountsUpAndDownAStepEach100Milliseconds)
{
    const SWorld w = BuildWorld(false);
    CHaendler& trader = *World::GetHaendler(w.player);
    controller->SetMode(0);
    const CDateGoldBarScreen& bar = *controller->GetDateGoldBar();
    EXPECT_EQ(bar.GetMoney(), u"0") << "filled when it opens";

    // Worked by hand: from S to M, d = |S - M| / 10, a step of the smallest power of ten not below d, plus 7.
    trader.money = 12345;
    const std::u16string up[] = {u"10,007", u"11,014", u"12,021", u"12,128", u"12,235", u"12,342", u"12,345"};
    for (const std::u16string& shown : up)
    {
        // Opening the bar starts the first interval, so 60 ms are too early and the further 40 ms
        // complete it. Each pass therefore allows exactly one step.
        Frame(60);
        controller->Update();
        EXPECT_NE(bar.GetMoney(), shown) << "not before 100 ms";
        Frame(40);
        controller->Update();
        EXPECT_EQ(bar.GetMoney(), shown);
    }

    // Counting down follows the same rule. From 12,345 to 0, d is 1234, so the step is 10,007 and
    // leaves 2,338; then d is 233 and the step 1,007 leaves 1,331. At 3 the step would be 8, and
    // the amount stops at 0 instead of passing it.
    trader.money = 0;
    const std::u16string down[] = {u"2,338", u"1,331", u"324", u"217", u"110", u"3", u"0"};
    for (const std::u16string& shown : down)
    {
        Frame(100);
        controller->Update();
        EXPECT_EQ(bar.GetMoney(), shown);
        EXPECT_GE(controller->GetShownMoney(), 0) << "never below the player's money";
    }
    // The count of changes reveals a text that is set again with the same content, which comparing
    // the text alone would miss.
    const std::uint32_t changes = bar.GetMoneyChanges();
    Frame(500);
    controller->Update();
    EXPECT_EQ(bar.GetMoneyChanges(), changes) << "reached: nothing more";

    // 500 ms after the step time has passed: five intervals and once more, all in one frame.
    trader.money = 12345;
    // The step time stood still while the amount was reached, so 600 ms have passed since the last
    // step and the first step was due 500 ms ago.
    Frame(100);
    controller->Update();
    EXPECT_EQ(bar.GetMoney(), u"12,342") << "six steps";
    Frame(100);
    controller->Update();
    EXPECT_EQ(bar.GetMoney(), u"12,345");
}

TEST_F(DateGoldBarTest, AForcedRefreshBeforeTheNextStepReachesTheMoneyAtOnce)
{
    const SWorld w = BuildWorld(false);
    CHaendler& trader = *World::GetHaendler(w.player);
    controller->SetMode(0);
    const CDateGoldBarScreen& bar = *controller->GetDateGoldBar();
    trader.money = -987654;
    Frame(30);
    // Only 30 ms have passed, so an ordinary Update would not step yet; the forced call skips the
    // counting and shows the full amount.
    controller->UpdateDateGoldBar(1);
    EXPECT_EQ(bar.GetMoney(), u"-987,654");
    EXPECT_EQ(controller->GetShownMoney(), -987654);

    // A fortune after a debt: counted without overflow, each step a power of ten plus 7.
    trader.money = 2000000000;
    Frame(100);
    controller->Update();
    // The distance is 2,000,987,654, so d is 200,098,765 and the next power of ten is
    // 1,000,000,000. One step thus leads to 999,012,353.
    EXPECT_EQ(controller->GetShownMoney(), -987654 + 1000000000 + 7);
    Frame(30);
    controller->UpdateDateGoldBar(1);
    EXPECT_EQ(bar.GetMoney(), u"2,000,000,000");
}

TEST_F(DateGoldBarTest, TheDateChangesOnlyWithTheDateOrWhenForced)
{
    const SWorld w = BuildWorld(false);
    // Day 40 of year 1600: the tenth of February.
    World::SetGameTime(512 * (365 * 1600 + 40) + 100);
    controller->SetMode(0);
    const CDateGoldBarScreen& bar = *controller->GetDateGoldBar();
    const std::u16string february = T(NTextIds::DateWithMonthNameAlt, {u"10", T(NTextIds::MonthNamesAlt + 3), u"1600"});
    EXPECT_EQ(bar.GetDate(), february);
    EXPECT_EQ(bar.GetDateChanges(), 1u);

    // Tick 400 of 512 is still the same day, so an ordinary frame must not set the date again.
    World::SetGameTime(World::GetGameTime() + 300);
    controller->Update();
    EXPECT_EQ(bar.GetDateChanges(), 1u) << "the same day";
    controller->UpdateDateGoldBar(1);
    EXPECT_EQ(bar.GetDateChanges(), 2u) << "forced";
    EXPECT_EQ(bar.GetDate(), february);

    // January and February take 31 + 28 = 59 days, days 0 to 58, so day 59 is the first of March.
    World::SetGameTime(512 * (365 * 1600 + 59));
    controller->Update();
    EXPECT_EQ(bar.GetDateChanges(), 3u);
    EXPECT_EQ(bar.GetDate(), T(NTextIds::DateWithMonthNameAlt, {u"1", T(NTextIds::MonthNamesAlt + 7), u"1600"}))
        << "the first of March";

    // Nothing with an invalid local trader, nor with the bar closed.
    World::SetGameTime(512 * (365 * 1601));
    World::GetHaendler(w.player)->money = 500;
    session.SetLocalTraderIndex(9);
    Frame(200);
    controller->Update();
    controller->UpdateDateGoldBar(1);
    // Both the date and the money were changed before the index became invalid, so an update that
    // ignored the index would show here.
    EXPECT_EQ(bar.GetDateChanges(), 3u);
    EXPECT_EQ(bar.GetMoney(), u"0");
    session.SetLocalTraderIndex(w.player);
    controller->CloseDateGoldBar();
    // With no bar open, the forced and the ordinary update must both return without creating one,
    // and the shown amount stays at 0.
    controller->UpdateDateGoldBar(1);
    controller->Update();
    EXPECT_EQ(controller->GetDateGoldBar(), nullptr);
    EXPECT_EQ(controller->GetShownMoney(), 0);
}

// A game left for the title menu leaves the bar a shown amount and a next step time; the next game's bar starts
// from nothing, as its automatic saves start from the first name.
TEST_F(DateGoldBarTest, ANewGameAfterALeftOneStartsItsBarAndItsAutomaticSavesFromNothing)
{
    const SWorld w = BuildWorld(false);
    Frame(10000);
    CHaendler& trader = *World::GetHaendler(w.player);
    trader.money = 12345;
    controller->SetMode(0);
    // The forced call brings the bar straight to 12,345, so there is a shown amount that the reset
    // has to discard.
    controller->UpdateDateGoldBar(1);
    EXPECT_EQ(controller->GetShownMoney(), 12345);
    g_SaveGameInfo.autoSaveCounter = 2;

    controller->ResetSession();
    EXPECT_EQ(g_SaveGameInfo.autoSaveCounter, 0);
    EXPECT_EQ(controller->GetShownMoney(), 0);

    // The next game, a moment later, just past the left bar's next step time: its player has 500 coins.
    controller->CloseDateGoldBar();
    // The bar fills only for a valid local trader, so the index is set again after the reset and
    // before the bar opens.
    session.SetLocalTraderIndex(w.player);
    trader.money = 500;
    Frame(110);
    controller->ShowDateGoldBar();
    // Counted from 0 with the next step long past: 107, 214, 321, 428 and 500 in the one fill. The left game's
    // bar would have had one interval to count, one step from 12,345: 2,338.
    EXPECT_EQ(controller->GetDateGoldBar()->GetMoney(), u"500");
    EXPECT_EQ(controller->GetShownMoney(), 500);
}

// ---------------------------------------------------------------------------------------------------------------
// The town-info menu and the town order

TEST_F(TownInfoTest, ThePopulationAndTheStandingWithTheTownsNation)
{
    const SWorld w = BuildWorld(false);
    CHaendler& trader = *World::GetHaendler(w.player);
    const std::pair<std::int16_t, std::uint8_t> cases[] = {{41, 3}, {31, 2}, {21, 1}, {20, 0}, {60, 3}, {-5, 0}};
    // The world is built once and the menu is closed and opened for each pair, so each check sees
    // a freshly filled menu. The points 20 and 21 lie on either side of the step from level 0 to
    // level 1, and -5 shows that a negative standing also gives level 0.
    for (std::uint8_t town : {1, 3})
        for (const auto& [points, level] : cases)
        {
            World::GetStadt(town)->population = static_cast<std::uint16_t>(1200 + town);
            // All other standings are cleared, so the level can come only from the entry set on
            // the next line.
            trader.reputation = {};
            trader.reputation[town] = FixedPoint16::FromInt(points);
            controller->CloseTownInfoMenu();
            controller->SetCurrentTown(town);
            controller->OpenTownInfoMenu();
            const CTopmenuStadtInfosScreen& menu = *controller->GetTownInfoMenu();
            EXPECT_EQ(menu.GetTown(), town);
            EXPECT_EQ(menu.GetWorkersText(), T(NTextIds::TownInfoPopulation, {W(std::to_string(1200 + town))}));
            EXPECT_EQ(menu.GetReputationLevel(), level) << int{town} << ": " << points;
        }

    // The world changes: the next frame of a moved clock shows it.
    World::GetStadt(3)->population = 777;
    controller->Update();
    EXPECT_NE(controller->GetTownInfoMenu()->GetWorkersText(), T(NTextIds::TownInfoPopulation, {u"777"}));
    World::SetGameTime(World::GetGameTime() + 8);
    controller->Update();
    EXPECT_EQ(controller->GetTownInfoMenu()->GetWorkersText(), T(NTextIds::TownInfoPopulation, {u"777"}));
}

// Regression: only the index for none was refused, so an index at or beyond the town count was read outside the
// town table.
TEST_F(TownInfoTest, AnIndexThatNamesNoTownShowsNothing)
{
    BuildWorld(false);
    // NoTown has to come first: it is not set but is the state the controller starts with, and
    // after the first SetCurrentTown that state would be gone.
    for (std::uint32_t town : {CInGameController::NoTown, 6u, 63u, 255u})
    {
        controller->CloseTownInfoMenu();
        if (town != CInGameController::NoTown)
            controller->SetCurrentTown(static_cast<std::uint8_t>(town));
        ASSERT_EQ(controller->GetCurrentTown(), town);
        controller->OpenTownInfoMenu();
        ASSERT_NE(controller->GetTownInfoMenu(), nullptr);
        EXPECT_EQ(controller->GetTownInfoMenu()->GetWorkersText(), u"") << town;
        EXPECT_EQ(controller->GetTownInfoMenu()->GetReputationLevel(), 255) << town;
        // Refreshing an open menu is a second way to the town data, so it has to refuse the same
        // indices as opening does.
        controller->RefreshTownInfoMenu();
        EXPECT_EQ(controller->GetTownInfoMenu()->GetWorkersText(), u"") << town;
    }
}

TEST_F(TownInfoTest, TheTownOrderIsCommand49AndTheMenusButtonOpensTheTownGate)
{
    const SWorld w = BuildWorld(false);
    controller->SetCurrentTown(3);
    // Takes out whatever is already queued, so the count of one below covers the town order alone.
    session.TakeCommands();
    controller->IssueTownTraderOrder();
    const std::vector<CommandRecord> commands = session.TakeCommands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].type, static_cast<std::uint32_t>(CmdTownTraderAction));
    EXPECT_EQ(commands[0].a1, 3u);
    EXPECT_EQ(commands[0].a2, w.player);

    controller->OpenTownInfoMenu();
    // Emits the button's signal directly, so this checks the controller's connection to the menu
    // and not the click itself.
    controller->GetTownInfoMenu()->TownGateClicked.emit();
    ASSERT_NE(controller->GetStadttor(), nullptr);
    controller->CloseStadttor();
}
