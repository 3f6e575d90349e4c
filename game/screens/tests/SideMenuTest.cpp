// The side menu over the sample world's layouts, headless, with a small world of the local trader's convoys of
// three and ten ships and a sea battle's ships: its modes and what each shows, its tabs, the ship list's choice
// and the goods list's amounts, the battle slots, its place by display mode, the game goal below it, the date and
// money bar, and the treasure chest that steps through a convoy's ships with the side menu following.

#include "ScreenTestKit.h"

#include "BattleScreensWorld.h"
#include "BattleShip.h"
#include "Button.h"
#include "DateGoldBarScreen.h"
#include "EreignisListe.h"
#include "GameApplication.h"
#include "GameSetup.h"
#include "GameTime.h"
#include "Haendler.h"
#include "HaendlerStatistik.h"
#include "InGameFunctions.h"
#include "Konvoi.h"
#include "NetGame.h"
#include "SchatzkisteScreen.h"
#include "Schiff.h"
#include "SchiffListeSchiff.h"
#include "SideMenuScreen.h"
#include "SidemenuKonvoiScreen.h"
#include "SidemenuSchiffslisteScreen.h"
#include "SidemenuWarenlisteScreen.h"
#include "SpielzielScreen.h"
#include "TextBox.h"
#include "TextBoxEx.h"
#include "TextFormatting.h"
#include "WerftSchiff.h"
#include "World.h"
#include "game/Simulation/tests/NullController.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace NK2dLib;
using NBattleScreensWorld::Convoy;
using NBattleScreensWorld::Ship;

namespace
{
// Each byte becomes one UTF-16 unit without decoding, which is right for ASCII alone. The tests
// pass it numbers and control names.
std::u16string SideMenuWide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// The controller's side of the side menu and the chest: the side menu the chest reaches, and the battle's ships
// by ship index.
class CSideMenuController : public CNullController
{
public:
    // Null until Side() has opened a menu, and again once a test or TearDown has let it go.
    CSideMenuScreen* GetSideMenu() const override { return sideMenu; }
    // Null for a ship the battle does not hold. The flags test relies on that for its last case,
    // where the panel has to stay as it is.
    BattleShip* FindBattleShip(std::uint16_t ship) const override
    {
        const auto found = battleShips.find(ship);
        return found == battleShips.end() ? nullptr : found->second.get();
    }
    // The slot is inserted before the size is read, so the first ship gets number 0 and the second
    // 1. That holds for ships not yet in the map: adding one again replaces its record, and a
    // reference returned earlier dangles.
    BattleShip& AddBattleShip(std::uint16_t ship)
    {
        auto& slot = battleShips[ship];
        slot = std::make_unique<BattleShip>(static_cast<std::uint8_t>(battleShips.size() - 1), ship, 0, 0xFFFF);
        return *slot;
    }

    // Not owned: it points at the fixture's m_side, so it has to be cleared before that menu is
    // destroyed.
    CSideMenuScreen* sideMenu = nullptr;
    std::map<std::uint16_t, std::unique_ptr<BattleShip>> battleShips;
};

// The game's application in a display mode, for the strip's place.
class CModeApplication : public CGameApplication
{
public:
    explicit CModeApplication(std::int32_t mode) : CGameApplication(nullptr) { SetDisplayMode(mode); }
};

// The fixture resets the world and adds one player's house and two convoys. Side() opens the menu
// on the convoy of three but does not rebuild it, so a test starts in mode -1 and picks its mode
// with Rebuild.
class SideMenuTest : public ScreenTestKit
{
protected:
    void SetUp() override
    {
        ScreenTestKit::SetUp();
        World::Reset();
        CEreignisListe::Get().Clear();
        // The trader index lives outside the fixture, so its old value is kept and put back in
        // TearDown for the tests that follow.
        m_savedTrader = GetNetGame().GetLocalTraderIndex();
        // Each entry is a text's number and how many arguments it takes. The loaded text shows
        // both when it is formatted: 5052 with two arguments comes out as "5052(first,second)",
        // which the goal and chest tests compare.
        LoadTexts({{5043}, {5044}, {5045}, {5048, 1}, {6664, 1}, {6666, 1}, {5052, 2}, {4535, 2}});
        MountSampleWorld();
        // The world has just been reset, so this house is the first and has index 0. The local
        // trader index below and the later GetHaendler(0) calls depend on it.
        CHaendler& house = *World::GetHaendler(World::AddHaendler());
        house.kind = HAENDLER_KIND_PLAYER;
        GetNetGame().SetLocalTraderIndex(0);
        // The numbers are ship types, not ship indices. The fixture keeps the index of each convoy
        // and looks the record up when it is needed.
        m_three = Convoy({3, 1, 9});
        m_ten = Convoy({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    }
    void TearDown() override
    {
        // The controller lets go of the menu first, so nothing that asks for it during the closing
        // gets a dying object.
        m_controller.sideMenu = nullptr;
        if (m_side)
            m_side->Close();
        m_side.reset();
        // The battle's records go after the menu that asks for them by ship index, and the world's
        // ships last of all.
        m_controller.battleShips.clear();
        Frame(0);
        GetNetGame().SetLocalTraderIndex(m_savedTrader);
        CEreignisListe::Get().Clear();
        World::Reset();
        ScreenTestKit::TearDown();
    }

    // Made on the first call and shared by the later ones. The convoy is set only when the menu is
    // made, so a test that chose another convoy keeps it; a test that has reset m_side gets a new
    // menu in mode -1.
    CSideMenuScreen& Side()
    {
        if (!m_side)
        {
            m_side = std::make_unique<CSideMenuScreen>(1);
            m_side->Init(nullptr);
            EXPECT_NE(m_side->GetScreen(), nullptr);
            m_side->SetConvoy(World::GetKonvoi(m_three));
            m_controller.sideMenu = m_side.get();
        }
        return *m_side;
    }
    // Turns the panel's own origin into display coordinates, so panels nested in the strip can be
    // compared with fixed points. A panel without a screen gives (0, 0), which no expected place
    // uses.
    static CScreenPoint OnDisplay(const ScreenController* panel)
    {
        CScreenPoint point{0, 0};
        if (panel && panel->GetScreen())
            panel->GetScreen()->LocalToScreen(point);
        return point;
    }
    // Panels are told apart by the window manager's id and not by address, because a new panel may
    // be allocated where the old one was freed. 0 stands for no panel.
    static std::uint32_t IdOf(const ScreenController* panel)
    {
        return panel && panel->GetScreen() ? panel->GetScreen()->GetWindowManagerId() : 0;
    }
    // Sorted like ShipsOf, so the two can be compared without regard to the order the list shows
    // its ships in.
    static std::vector<std::uint32_t> Listed(const CSidemenuSchiffslisteScreen& list)
    {
        std::vector<std::uint32_t> ships;
        for (std::int32_t i = 0; i < list.GetCount(); ++i)
            ships.push_back(static_cast<std::uint32_t>(list.GetShipIndexAt(i)));
        std::sort(ships.begin(), ships.end());
        return ships;
    }
    // Follows the convoy's chain from firstShip through each next until an index lies beyond the
    // ship table, as 0xFFFF does. The result is sorted by index, so a position in it says nothing
    // about the place in the chain.
    static std::vector<std::uint32_t> ShipsOf(std::uint16_t convoy)
    {
        std::vector<std::uint32_t> ships;
        for (std::uint32_t s = World::GetKonvoi(convoy)->firstShip; s < World::GetSchiffTableSize();
             s = World::GetSchiff(static_cast<std::uint16_t>(s))->next)
            ships.push_back(s);
        std::sort(ships.begin(), ships.end());
        return ships;
    }
    // Reads m_side directly, so a test has to have called Side() before.
    bool TabsShown() const
    {
        const CSideMenuScreen& side = *m_side;
        return side.GetTabButton(0)->IsVisible() && side.GetTabButton(1)->IsVisible() &&
               side.FindControl("SI_Btn_Bg")->IsVisible();
    }
    // Of either kind of text box.
    static std::u16string TextOf(const std::string& name)
    {
        // The name is looked up in the window manager and not in one screen, so the callers need
        // no pointer to the panel that holds the text.
        const CDrawable* drawable = g_pWindowManager->FindDrawable(name);
        if (const auto* box = dynamic_cast<const CTextBox*>(drawable))
            return box->GetText();
        if (const auto* rich = dynamic_cast<const CTextBoxEx*>(drawable))
            return rich->GetText();
        return u"(no text box " + SideMenuWide(name) + u")";
    }
    // The expected name comes from the game's own formatter, so the tests do not depend on the
    // wording of the type names.
    static std::u16string TypeName(std::uint32_t ship)
    {
        std::u16string name;
        FormatShipTypeName(name, World::GetSchiff(static_cast<std::uint16_t>(ship))->type);
        return name;
    }

    CSideMenuController m_controller;
    std::unique_ptr<CSideMenuScreen> m_side;
    std::uint16_t m_three = 0;
    std::uint16_t m_ten = 0;
    std::uint32_t m_savedTrader = 0;
};

TEST_F(SideMenuTest, TheSampleLayoutsHoldEveryControlTheScreensBind)
{
    ExpectCompleteLayout([] { return new CSideMenuScreen(1); });
    ExpectCompleteLayout([] { return new CSpielzielScreen; });
    ExpectCompleteLayout([] { return new CDateGoldBarScreen(1); });
    ExpectCompleteLayout([] { return new CSchatzkisteScreen(1); });
}

TEST_F(SideMenuTest, RebuildingInTheModeItHasKeepsTheConvoyPanel)
{
    CSideMenuScreen& side = Side();
    EXPECT_EQ(side.GetConvoyPanel(), nullptr) << "none before the first rebuild";
    side.Rebuild(0);
    const std::uint32_t panel = IdOf(side.GetConvoyPanel());
    ASSERT_NE(panel, 0u);
    side.Rebuild(0);
    // Neither the mode it already has nor -1 may replace the panel: the id stays the same and the
    // mode stays 0.
    side.Rebuild(-1);
    EXPECT_EQ(IdOf(side.GetConvoyPanel()), panel);
    EXPECT_EQ(side.GetMode(), 0);
}

TEST_F(SideMenuTest, EachModeChangeMakesItsPanelAndShowsWhatTheModeHolds)
{
    // The first case starts from a menu that was never built, the others from a built one. Each
    // round opens its own menu, so no mode is carried over from the round before.
    const struct
    {
        std::int32_t from;
        std::int32_t to;
    } cases[] = {{-1, 0}, {0, 1}, {1, 0}, {1, 2}, {2, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        CSideMenuScreen& side = Side();
        // The game reaches the ship view and the battle from the convoy view.
        if (c.from > 0)
            side.Rebuild(0);
        side.Rebuild(c.from);
        // Battle ships added in the first mode stay only in the battle.
        side.AddBattleShip(World::GetSchiff(static_cast<std::uint16_t>(ShipsOf(m_ten)[0])));
        // Two ships are added in the first mode, whichever it is. Going from 1 to 2 the battle
        // must still hold both, and going from 2 to 0 both must be gone.
        side.AddBattleShip(World::GetSchiff(static_cast<std::uint16_t>(ShipsOf(m_ten)[1])));
        // 0 in the round that starts from -1, as there is no panel yet; the comparison after the
        // change then just asks for a real one.
        const std::uint32_t before = IdOf(side.GetConvoyPanel());
        side.Rebuild(c.to);

        ASSERT_NE(side.GetConvoyPanel(), nullptr);
        EXPECT_NE(IdOf(side.GetConvoyPanel()), before) << "a new panel";
        EXPECT_EQ(side.GetConvoyPanel()->GetMode(), c.to);
        EXPECT_EQ(OnDisplay(side.GetConvoyPanel()), CScreenPoint(768, 245)) << "at point A";
        if (c.to == 2)
        {
            EXPECT_EQ(side.GetShipList(), nullptr);
            EXPECT_EQ(side.GetGoodsList(), nullptr);
            EXPECT_EQ(side.GetGameGoal(), nullptr);
            EXPECT_EQ(side.GetBattleShipCount(), 2);
            EXPECT_FALSE(TabsShown());
            // -1 means that no tab is chosen, which goes with the missing lists and the hidden
            // tabs.
            EXPECT_EQ(side.GetSelectedTab(), -1);
        }
        else
        {
            ASSERT_NE(side.GetShipList(), nullptr);
            EXPECT_TRUE(side.GetShipList()->IsVisible());
            EXPECT_EQ(side.GetSelectedTab(), 0) << "the ship list through tab 0";
            EXPECT_EQ(OnDisplay(side.GetShipList()), CScreenPoint(768, 405)) << "at point B";
            ASSERT_NE(side.GetGameGoal(), nullptr);
            // The sample's list is 250 high: the goal overlaps it by 3 pixels.
            EXPECT_EQ(side.GetGameGoal()->GetScreen()->GetPosition(),
                      CScreenPoint(0, side.GetShipList()->GetScreen()->GetPosition().y + 250 - 3));
            EXPECT_EQ(side.GetBattleShipCount(), 0);
            EXPECT_EQ(side.GetBattlePanel(0), nullptr);
            EXPECT_TRUE(TabsShown());
        }
        // The same order as in TearDown: the controller's pointer, the screen, the object, then a
        // frame. Side() then makes a fresh menu for the next case.
        m_controller.sideMenu = nullptr;
        m_side->Close();
        m_side.reset();
        Frame(0);
    }
}

TEST_F(SideMenuTest, TheTabNamedForTheGoodsOpensTheShipsAndTheOtherTheGoods)
{
    CSideMenuScreen& side = Side();
    side.Rebuild(0);
    Frame(0);
    ASSERT_NE(side.GetShipList(), nullptr);
    // The list's signal is sent directly, as a click on an entry would send it. It puts the menu
    // into the ship view, so the goods tab has a mode to leave.
    side.GetShipList()->shipClicked.emit(static_cast<std::int32_t>(ShipsOf(m_three)[1]));
    ASSERT_EQ(side.GetMode(), 1);

    ClickOn(*side.GetTabButton(1));
    // The names run crosswise to the function: the button called SI_Btn_Schiffsliste is tab 1 and
    // opens the goods, while SI_Btn_Warenliste is tab 0 and opens the ships. Whoever renames or
    // reorders the tabs has to keep this pairing.
    EXPECT_EQ(side.FindControl("SI_Btn_Schiffsliste"), side.GetTabButton(1));
    ASSERT_NE(side.GetGoodsList(), nullptr);
    EXPECT_TRUE(side.GetGoodsList()->IsVisible());
    EXPECT_FALSE(side.GetShipList()->IsVisible());
    EXPECT_EQ(side.GetSelectedTab(), 1);
    EXPECT_EQ(side.GetMode(), 0) << "the goods are the convoy's";

    ClickOn(*side.GetTabButton(0));
    EXPECT_EQ(side.FindControl("SI_Btn_Warenliste"), side.GetTabButton(0));
    // Going back swaps the visible list; the goods list still exists but is hidden. The ship
    // chosen earlier stays forgotten, so the view is the convoy's.
    EXPECT_TRUE(side.GetShipList()->IsVisible());
    EXPECT_FALSE(side.GetGoodsList()->IsVisible());
    EXPECT_EQ(side.GetSelectedTab(), 0);
    EXPECT_EQ(side.GetSelectedShip(), -1);
}

TEST_F(SideMenuTest, ChoosingAShipShowsItsPanelAndChoosingItAgainTheConvoy)
{
    CSideMenuScreen& side = Side();
    // Replaces the convoy of three that Side() has set, before the rebuild creates the list.
    side.SetConvoy(World::GetKonvoi(m_ten));
    side.Rebuild(0);
    side.Update();
    ASSERT_NE(side.GetShipList(), nullptr);
    EXPECT_EQ(Listed(*side.GetShipList()), ShipsOf(m_ten));
    const std::uint32_t chosen = ShipsOf(m_ten)[4];

    // Mode, index and record are checked straight after the signal, while the panel's text is read
    // after the next Update.
    side.GetShipList()->shipClicked.emit(static_cast<std::int32_t>(chosen));
    EXPECT_EQ(side.GetMode(), 1);
    EXPECT_EQ(side.GetSelectedShip(), static_cast<std::int32_t>(chosen));
    EXPECT_EQ(side.GetShip(), World::GetSchiff(static_cast<std::uint16_t>(chosen)));
    side.Update();
    EXPECT_EQ(side.GetConvoyPanel()->GetMode(), 1);
    EXPECT_EQ(TextOf("SE_SchiffTyp"), TypeName(chosen)) << "the ship's panel";
    // Counting the marked entries catches a second mark left on another ship, which a look at the
    // chosen entry alone would miss.
    int selected = 0;
    for (std::int32_t i = 0; i < side.GetShipList()->GetCount(); ++i)
        if (side.GetShipList()->GetEntry(i)->IsSelected())
        {
            ++selected;
            EXPECT_EQ(side.GetShipList()->GetShipIndexAt(i), static_cast<std::int32_t>(chosen));
        }
    EXPECT_EQ(selected, 1);

    // The same signal with the same ship works as a switch: the second one clears the choice and
    // brings the convoy back.
    side.GetShipList()->shipClicked.emit(static_cast<std::int32_t>(chosen));
    EXPECT_EQ(side.GetMode(), 0);
    EXPECT_EQ(side.GetSelectedShip(), -1);
    EXPECT_EQ(side.GetShip(), nullptr);

    // An index beyond the world's ships chooses nothing.
    side.GetShipList()->shipClicked.emit(World::GetSchiffTableSize());
    EXPECT_EQ(side.GetMode(), 0);
    EXPECT_EQ(side.GetSelectedShip(), -1);
}

TEST_F(SideMenuTest, SelectShipFromOutsideShowsThatShipsPanelAndMinusOneTheConvoy)
{
    CSideMenuScreen& side = Side();
    const std::uint32_t ship = ShipsOf(m_three)[2];
    // Without a list nothing is rebuilt, but the ship is kept.
    side.SelectShip(static_cast<std::int32_t>(ship));
    EXPECT_EQ(side.GetMode(), -1);
    EXPECT_EQ(side.GetShip(), World::GetSchiff(static_cast<std::uint16_t>(ship)));
    side.Rebuild(0);

    // The call sets the choice to the ship it is given. The way back to the convoy is -1, where
    // the list's click uses the same ship a second time.
    side.SelectShip(static_cast<std::int32_t>(ship));
    EXPECT_EQ(side.GetMode(), 1);
    EXPECT_EQ(side.GetSelectedShip(), static_cast<std::int32_t>(ship));
    side.Update();
    EXPECT_EQ(side.GetConvoyPanel()->GetMode(), 1);
    EXPECT_EQ(TextOf("SE_SchiffTyp"), TypeName(ship));

    side.SelectShip(-1);
    EXPECT_EQ(side.GetMode(), 0);
    EXPECT_EQ(side.GetSelectedShip(), -1);
    EXPECT_EQ(side.GetShip(), nullptr);

    // The first index past the table must give null and not a pointer behind the last record.
    side.SelectShip(World::GetSchiffTableSize());
    EXPECT_EQ(side.GetShip(), nullptr) << "no record beyond the table";
}

TEST_F(SideMenuTest, AShipThatLeavesTheConvoyIsDroppedAndTheViewGoesBackToTheConvoy)
{
    CSideMenuScreen& side = Side();
    side.Rebuild(0);
    const std::vector<std::uint32_t> ships = ShipsOf(m_three);
    CKonvoi& convoy = *World::GetKonvoi(m_three);
    // The last ship of the chain is the one that leaves.
    std::uint32_t last = convoy.firstShip;
    std::uint32_t beforeLast = 0xFFFF;
    while (World::GetSchiff(static_cast<std::uint16_t>(last))->next < World::GetSchiffTableSize())
    {
        beforeLast = last;
        last = World::GetSchiff(static_cast<std::uint16_t>(last))->next;
    }
    // The ship that is about to leave is the chosen one, so its loss has to undo the choice and
    // the ship view as well as the list entry.
    side.GetShipList()->shipClicked.emit(static_cast<std::int32_t>(last));
    ASSERT_EQ(side.GetMode(), 1);

    // The entries that stay follow their ships' hulls and cannons.
    CSchiff& first = *World::GetSchiff(static_cast<std::uint16_t>(convoy.firstShip));
    // A quarter of the full hull, which the entry's bar must show as 25.
    first.hull = first.maxHull / 4;
    // Cutting this link is all that takes the ship out. Its record stays in the world, so the menu
    // has to notice by following the chain and not by a missing ship.
    World::GetSchiff(static_cast<std::uint16_t>(beforeLast))->next = 0xFFFF;
    side.Update();
    // The entry is searched by ship index, since the test does not assume an order of the list.
    for (std::int32_t i = 0; i < side.GetShipList()->GetCount(); ++i)
        if (side.GetShipList()->GetShipIndexAt(i) == static_cast<std::int32_t>(convoy.firstShip))
        {
            EXPECT_EQ(side.GetShipList()->GetEntry(i)->GetBarValue(), 25);
            EXPECT_EQ(side.GetShipList()->GetEntry(i)->GetInfoValue(), GetShipFillLevel(&first));
        }
    std::vector<std::uint32_t> left = ships;
    left.erase(std::find(left.begin(), left.end(), last));
    EXPECT_EQ(Listed(*side.GetShipList()), left);
    // The choice is gone and the mode is back at 0 after the one Update, without a call to
    // SelectShip or Rebuild.
    EXPECT_EQ(side.GetSelectedShip(), -1);
    EXPECT_EQ(side.GetMode(), 0);
}

TEST_F(SideMenuTest, TheGoodsListShowsWholeUnitsAndMarksTheWaresCarried)
{
    CSideMenuScreen& side = Side();
    side.Rebuild(0);
    // Opens the goods through tab 1, so that GetGoodsList has a list to give.
    side.SelectTab(1);
    ASSERT_NE(side.GetGoodsList(), nullptr);
    CKonvoi& convoy = *World::GetKonvoi(m_three);
    // The cargo is held in thousandths and shown in whole units, rounded down: 999 gives "0", 1000
    // gives "1" and 25999 gives "25". The icon goes by the whole units too, so 999 thousandths
    // leave the ware unmarked.
    const struct
    {
        std::int32_t ware;
        std::int32_t thousandths;
        const char16_t* text;
        bool active;
    } cases[] = {{0, 999, u"0", false}, {1, 1000, u"1", true}, {2, 0, u"0", false}, {19, 25999, u"25", true}};
    // Clears whatever the convoy was made with, so the amounts in the table are its whole cargo.
    convoy.cargo.fill(0);
    for (const auto& c : cases)
        convoy.cargo[static_cast<std::size_t>(c.ware)] = c.thousandths;
    side.Update();
    for (const auto& c : cases)
    {
        EXPECT_EQ(side.GetGoodsList()->GetAmountText(c.ware)->GetText(), c.text) << c.thousandths;
        EXPECT_EQ(side.GetGoodsList()->GetWareIcon(c.ware)->GetButtonState(), c.active ? 1 : 0) << c.thousandths;
    }
}

TEST_F(SideMenuTest, InTheSeaBattleTheTabsDoNothing)
{
    CSideMenuScreen& side = Side();
    side.Rebuild(2);
    // Both tabs are tried. Neither may create a list or change the chosen tab, which stays at -1
    // in this mode.
    side.SelectTab(0);
    side.SelectTab(1);
    EXPECT_EQ(side.GetShipList(), nullptr);
    EXPECT_EQ(side.GetGoodsList(), nullptr);
    EXPECT_EQ(side.GetSelectedTab(), -1);
}

TEST_F(SideMenuTest, FourBattleShipsStandBelowThePanelAndARemovedOneClosesTheGap)
{
    CSideMenuScreen& side = Side();
    side.Rebuild(2);
    const std::vector<std::uint32_t> ships = ShipsOf(m_ten);
    // Five are offered to four slots. The fifth has to be refused without pushing out one of the
    // first four, which the loop below checks ship by ship.
    for (int i = 0; i < 5; ++i)
        side.AddBattleShip(World::GetSchiff(static_cast<std::uint16_t>(ships[static_cast<std::size_t>(i)])));
    EXPECT_EQ(side.GetBattleShipCount(), 4) << "a fifth is not shown";
    // The sample's panels are 130 high.
    for (int slot = 0; slot < 4; ++slot)
    {
        EXPECT_EQ(side.GetBattleShip(slot), World::GetSchiff(static_cast<std::uint16_t>(ships[slot])));
        ASSERT_NE(side.GetBattlePanel(slot), nullptr);
        EXPECT_EQ(side.GetBattlePanel(slot)->GetSlotIndex(), slot);
        // The convoy's panel takes the first 130 pixels from 245, so slot 0 stands at 375, slot 1
        // at 505, slot 2 at 635 and slot 3 at 765.
        EXPECT_EQ(OnDisplay(side.GetBattlePanel(slot)), CScreenPoint(768, 245 + 130 * (1 + slot))) << slot;
    }

    // The last slot is emptied first, which leaves no gap; the next removal then has just slot 2
    // below it to move.
    side.RemoveBattleShip(side.GetBattleShip(3));
    EXPECT_EQ(side.GetBattlePanel(3), nullptr);
    // The place is noted before the removal, 505 down by the table above, to compare with where
    // slot 2 ends up.
    const CScreenPoint slotOne = OnDisplay(side.GetBattlePanel(1));
    side.RemoveBattleShip(side.GetBattleShip(1));
    // Slot and place are two things: the ship of slot 2 keeps its slot number and only its panel
    // moves up, so slot 1 reads as empty.
    EXPECT_EQ(side.GetBattleShip(1), nullptr);
    EXPECT_EQ(side.GetBattlePanel(1), nullptr);
    EXPECT_EQ(OnDisplay(side.GetBattlePanel(2)), slotOne) << "slot 2 moves up to slot 1's place";
    // Slots 1 and 3 are free here, and the new ship has to take the lower one.
    side.AddBattleShip(World::GetSchiff(static_cast<std::uint16_t>(ships[5])));
    EXPECT_EQ(side.GetBattleShip(1), World::GetSchiff(static_cast<std::uint16_t>(ships[5]))) << "the first free";
}

TEST_F(SideMenuTest, TheBattleShipsFlagsShowSinkingCapturedOrRemoveItsPanel)
{
    // The combined flags fix the order of precedence: sinking wins over gone and captured, so the
    // panel stays in state 2, and gone wins over captured, so the panel is removed. A struck ship
    // alone keeps state 0.
    const struct
    {
        std::uint8_t flags;
        bool kept;
        std::uint8_t state;
    } cases[] = {{BATTLESHIP_SINKING, true, 2},
                 {BATTLESHIP_GONE, false, 0},
                 {BATTLESHIP_CAPTURED, true, 1},
                 {BATTLESHIP_SINKING | BATTLESHIP_GONE | BATTLESHIP_CAPTURED, true, 2},
                 {BATTLESHIP_GONE | BATTLESHIP_CAPTURED, false, 0},
                 {BATTLESHIP_STRUCK, true, 0}};
    CSideMenuScreen& side = Side();
    side.Rebuild(2);
    const std::vector<std::uint32_t> ships = ShipsOf(m_ten);
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        const auto index = static_cast<std::uint16_t>(ships[i]);
        // Emptied each round, so the ship of this case lands in slot 0, where the checks look.
        side.RemoveAllBattleShips();
        side.AddBattleShip(World::GetSchiff(index));
        // A new record for a ship not used in an earlier round, so no flags are left over from
        // one. The menu reads them in the Update that follows.
        m_controller.AddBattleShip(index).flags = cases[i].flags;
        side.Update();
        SCOPED_TRACE(static_cast<int>(cases[i].flags));
        EXPECT_EQ(side.GetBattleShip(0) != nullptr, cases[i].kept);
        // A removed ship has no panel, and asking it for its state would read through null.
        if (cases[i].kept)
        {
            EXPECT_EQ(side.GetBattlePanel(0)->GetBattleState(), cases[i].state);
        }
    }
    // A ship the battle does not hold keeps its panel as it is.
    side.RemoveAllBattleShips();
    // The loop gave battle records to the first six ships alone, so the controller has none for
    // this one and returns null.
    side.AddBattleShip(World::GetSchiff(static_cast<std::uint16_t>(ships[9])));
    side.Update();
    ASSERT_NE(side.GetBattlePanel(0), nullptr);
    EXPECT_EQ(side.GetBattlePanel(0)->GetBattleState(), 0);
}

// Mode 0 puts the strip at x 768 and mode 1 at 1024. For mode 2 it is left where it was, which is
// why the test first moves it to a place that neither of the others uses.
TEST_F(SideMenuTest, TheStripStandsAtTheRightEdgeOfEachDisplayMode)
{
    CSideMenuScreen& side = Side();
    side.MoveTo({5, 7});
    const struct
    {
        std::int32_t mode;
        CScreenPoint place;
    } cases[] = {{0, {768, 0}}, {1, {1024, 0}}, {2, {5, 7}}};
    // The kit's own application is remembered, as the rest of the test and the teardown run with
    // it.
    auto* const kit = g_pApplication;
    for (const auto& c : cases)
    {
        // Moved again in each round, so a case cannot pass on the place left by the one before.
        side.MoveTo({5, 7});
        {
            // The application lives for this block only. The global pointer goes back to the kit's
            // before the block ends, so it is not left pointing at a destroyed object.
            CModeApplication application(c.mode);
            g_pApplication = &application;
            side.PlaceScreen();
            g_pApplication = kit;
        }
        EXPECT_EQ(side.GetScreen()->GetPosition(), c.place) << c.mode;
    }
}

TEST_F(SideMenuTest, TheGameGoalShowsTheTownsTakenOfThoseAskedAndTheYearOfTheEnd)
{
    CSideMenuScreen& side = Side();
    side.Rebuild(0);
    CSpielzielScreen* goal = side.GetGameGoal();
    ASSERT_NE(goal, nullptr);
    auto* goalText = goal->FindControl<CTextBoxEx>("SZ_Ziel");
    auto* nextText = goal->FindControl<CTextBoxEx>("SZ_Naechstes_Ziel");
    ASSERT_TRUE(goalText && nextText);

    // A house without its statistics block: both texts stay.
    goalText->SetText(u"before");
    nextText->SetText(u"before");
    side.Update();
    EXPECT_EQ(goalText->GetText(), u"before");
    EXPECT_EQ(nextText->GetText(), u"before");

    CHaendler& house = *World::GetHaendler(0);
    house.CreateStatistics();
    // The reset comes before the number of towns is set, since it would otherwise wipe it.
    house.GetStatistics()->Reset(0);
    house.GetStatistics()->townsTaken = 3;
    // Read from the chosen setup and not written as a number, so the test follows the setup in
    // force.
    const std::u16string asked = SideMenuWide(std::to_string(GameSetupTable::Chosen().targetTowns));
    // Without the queued end of the game the progress stands alone.
    side.Update();
    // The first argument is the progress and the second the year of the end. With no such event in
    // the list the second is empty, which leaves the comma before the bracket.
    EXPECT_EQ(goalText->GetText(), u"5052(3 / " + asked + u",)");
    std::u16string advice;
    house.GetAdviceText(advice);
    EXPECT_EQ(nextText->GetText(), advice);

    // Day 200 lies well inside 1652, so the year has to be worked out from the event's tick. The
    // type is filled in through the pointer that Add returns.
    CEreignis& end = *CEreignisListe::Get().Add(FirstTickOfYear(1652) + 200 * TicksPerDay);
    end.type = EREIGNIS_SPIELENDE;
    side.Update();
    EXPECT_EQ(goalText->GetText(), u"5052(3 / " + asked + u",1652)");

    // A local trader beyond the world's leaves the texts.
    goalText->SetText(u"kept");
    // The world has a single house with index 0, so 7 names nobody. TearDown puts the saved index
    // back.
    GetNetGame().SetLocalTraderIndex(7);
    goal->Update();
    EXPECT_EQ(goalText->GetText(), u"kept");
}

TEST_F(SideMenuTest, TheBarTakesItsTextsOnlyWithItsLayoutAndRefreshesUnforced)
{
    // No Init, so there is no layout. The texts stay empty and the change counters stay at 0: a
    // refused text does not count as a change.
    CDateGoldBarScreen unloaded(1);
    unloaded.SetDate(u"1 May 1650");
    unloaded.SetMoney(u"500");
    EXPECT_EQ(unloaded.GetDate(), u"");
    EXPECT_EQ(unloaded.GetDateChanges(), 0u);
    EXPECT_EQ(unloaded.GetMoneyChanges(), 0u);

    // One layout is replaced with text that cannot be parsed, so Init runs and fails. The bar must
    // then behave like the one that was never loaded.
    MountSampleWorld({{"scripts/DateGoldBar_800x600.screen", "not a layout"}});
    CDateGoldBarScreen failed(1);
    failed.Init(nullptr);
    ASSERT_EQ(failed.GetScreen(), nullptr);
    failed.SetDate(u"1 May 1650");
    failed.SetMoney(u"500");
    EXPECT_EQ(failed.GetMoney(), u"");
    EXPECT_EQ(failed.GetMoneyChanges(), 0u);

    // Mounting again without the replacement brings the proper layout back for the third bar.
    MountSampleWorld();
    CDateGoldBarScreen bar(1);
    bar.Init(nullptr);
    ASSERT_NE(bar.GetScreen(), nullptr);
    // Records the flag of every refresh. Two updates must give exactly two entries, both false, so
    // the bar itself does not ask for a forced one.
    std::vector<bool> refreshes;
    bar.ConnectRefresh([&](bool force) { refreshes.push_back(force); });
    bar.Update();
    bar.Update();
    EXPECT_EQ(refreshes, (std::vector<bool>{false, false}));
    bar.SetDate(u"1 May 1650");
    bar.SetMoney(u"12,500");
    EXPECT_EQ(TextOf("S0000_TM_Chronik_Datum"), u"1 May 1650");
    EXPECT_EQ(TextOf("S0000_TM_Logbuch_Kapital"), u"12,500");
    // The bar is a local that TearDown knows nothing of, so the test closes it while the kit still
    // stands.
    bar.Close();
}

// Adds the chest to the side menu's fixture. The controller hands the chest the menu that Side()
// has opened, so a test that wants the menu to follow calls Side() first; without it the chest
// works alone.
class TreasureChestTest : public SideMenuTest
{
protected:
    // Opened on the first call, with later calls changing just the convoy; 0xFFFF stands for none.
    // The divide signal is connected once, on opening, so each signal leaves a single entry in
    // divided.
    CSchatzkisteScreen& Chest(std::uint16_t convoy)
    {
        if (!m_chest)
        {
            m_chest = std::make_unique<CSchatzkisteScreen>(1);
            m_chest->Init(nullptr);
            EXPECT_NE(m_chest->GetScreen(), nullptr);
            m_chest->ConnectDivide([this](std::uint32_t ship) { divided.push_back(ship); });
        }
        m_chest->SetConvoy(convoy == 0xFFFF ? nullptr : World::GetKonvoi(convoy));
        return *m_chest;
    }
    // The chest goes before the base's TearDown, which takes away the side menu and the world's
    // ships that the chest works with.
    void TearDown() override
    {
        if (m_chest)
            m_chest->Close();
        m_chest.reset();
        SideMenuTest::TearDown();
    }
    // Needs a chest opened by Chest() before, as it reads m_chest without a check.
    bool Enabled(const char* arrow) const { return m_chest->FindControl(arrow)->IsEnabled(); }
    // In the chest's own order and not sorted, because that order is what the test is about.
    std::vector<std::uint8_t> TypesShown()
    {
        std::vector<std::uint8_t> types;
        for (std::uint32_t ship : m_chest->GetShips())
            types.push_back(World::GetSchiff(static_cast<std::uint16_t>(ship))->type);
        return types;
    }

    std::unique_ptr<CSchatzkisteScreen> m_chest;
    std::vector<std::uint32_t> divided;
};

TEST_F(TreasureChestTest, TheLargestShipsComeFirstAndTheSideMenuFollowsEachShown)
{
    CSideMenuScreen& side = Side();
    side.Rebuild(0);
    // The types are picked so that size and type number disagree: the expected order is 13, 0, 12,
    // which neither a rising nor a falling sort by type number gives.
    const std::uint16_t convoy = Convoy({0, 12, 13});
    // The menu is given the same convoy, so the ships that the chest shows are ones it can select.
    side.SetConvoy(World::GetKonvoi(convoy));
    CSchatzkisteScreen& chest = Chest(convoy);
    EXPECT_EQ(TypesShown(), (std::vector<std::uint8_t>{13, 0, 12}));
    ASSERT_EQ(chest.GetCurrent(), 0);
    EXPECT_FALSE(Enabled("SK_Prev"));
    EXPECT_TRUE(Enabled("SK_Next"));
    // The first ship is already shown when the loop starts. Next is called at the end of all three
    // rounds, so the last call comes at position 2 and has to stay there.
    for (std::int32_t position = 0; position < 3; ++position)
    {
        const std::uint32_t ship = chest.GetShips()[static_cast<std::size_t>(position)];
        EXPECT_EQ(chest.GetCurrent(), position);
        EXPECT_EQ(chest.GetCurrentShip(), ship);
        EXPECT_EQ(side.GetSelectedShip(), static_cast<std::int32_t>(ship)) << position;
        EXPECT_EQ(side.GetMode(), 1);
        std::u16string type;
        FormatShipTypeNameChecked(type, World::GetSchiff(static_cast<std::uint16_t>(ship))->type);
        EXPECT_EQ(TextOf("SK_Typ"), type);
        EXPECT_EQ(chest.FindControl<CWerftSchiff>("SK_Ship")->GetShipType(),
                  World::GetSchiff(static_cast<std::uint16_t>(ship))->type);
        chest.Next();
    }
    EXPECT_EQ(chest.GetCurrent(), 2) << "not past the end";
    EXPECT_TRUE(Enabled("SK_Prev"));
    EXPECT_FALSE(Enabled("SK_Next"));
    ClickOn(*chest.FindControl("SK_Prev"));
    EXPECT_EQ(chest.GetCurrent(), 1);
    // The first call goes from 1 to 0 and the second has nowhere to go, so it must leave 0 and not
    // step to -1.
    chest.Previous();
    chest.Previous();
    EXPECT_EQ(chest.GetCurrent(), 0) << "not before the first";
    // The signal carries the world's index of the ship shown and not its position in the chest.
    ClickOn(*chest.FindControl("SK_BtnAufteilen"));
    EXPECT_EQ(divided, std::vector<std::uint32_t>{chest.GetShips()[0]});
}

TEST_F(TreasureChestTest, OneShipDisablesBothArrows)
{
    const std::uint16_t convoy = Convoy({5});
    CSchatzkisteScreen& chest = Chest(convoy);
    EXPECT_EQ(chest.GetCurrent(), 0);
    EXPECT_FALSE(Enabled("SK_Prev"));
    EXPECT_FALSE(Enabled("SK_Next"));
    // The methods are called directly, past the disabled arrows, so they have to check the limits
    // themselves.
    chest.Next();
    chest.Previous();
    EXPECT_EQ(chest.GetCurrent(), 0);
}

TEST_F(TreasureChestTest, TheTextCarriesTheFortuneAndTheFortuneWithTheOwnShareInTheirMarkUp)
{
    CHaendler& house = *World::GetHaendler(0);
    house.CreateStatistics();
    house.GetStatistics()->Reset(0);
    // The house's money, convoy and crew and its score are set before the chest opens, since the
    // test calls no update afterwards that could refresh the text. The score and the money differ,
    // so a text built from the wrong one would show.
    house.GetStatistics()->score = 4321;
    house.money = 250000;
    house.firstKonvoi = m_ten;
    World::GetKonvoi(m_ten)->crew = 40;
    CSchatzkisteScreen& chest = Chest(m_ten);
    std::int32_t loot = 0;
    std::int32_t own = 0;
    std::int32_t perSailor = 0;
    std::int32_t score = 0;
    // The expected amounts come from the house's own calculation for the ship shown, so the test
    // checks how the chest puts them into the text and not the formula.
    house.CalcLootShares(static_cast<std::uint16_t>(chest.GetCurrentShip()), loot, own, perSailor, score);
    ASSERT_EQ(score, 4321);
    // With an own share of 0 both amounts in the text would be 4321, and a chest that forgot the
    // share would pass.
    ASSERT_GT(own, 0) << "a loot that pays";
    // Rebuilds the marks around one amount: colours and outline before it, then the gold picture
    // and the marks for the text that follows.
    const auto marked = [](std::int32_t amount)
    {
        std::u16string money;
        FormatMoney(money, amount);
        return u"<o:0xFF000000><wc:0x64FFFF58><wt:SHADOW_OUTLINE>" + money +
               u" <g:INTEXT_GOLD_800x600.screen><o:0xFF140A05><wc:0x41FDF1C8>";
    };
    // The first argument is the score alone, the second the score with the own share added.
    EXPECT_EQ(TextOf("SK_Text"), u"4535(" + marked(4321) + u"," + marked(own + 4321) + u")");
}

TEST_F(TreasureChestTest, AConvoyWithoutShipsShowsNoneAndTheDivideButtonNamesNoShip)
{
    // Starts on a convoy with ships, so the change to -1 below is a real one and not just the
    // value of an unused chest.
    CSchatzkisteScreen& chest = Chest(m_three);
    ASSERT_EQ(chest.GetCurrent(), 0);
    const std::uint16_t empty = World::AddKonvoi(500, 500, World::None8, 0, 0xFFFF, CONVOY_PLAYER);
    // 0xFFFF lies beyond the ship table and so ends the chain at once: a convoy without ships.
    World::GetKonvoi(empty)->firstShip = 0xFFFF;
    chest.SetConvoy(World::GetKonvoi(empty));
    EXPECT_EQ(chest.GetCurrent(), -1);
    EXPECT_TRUE(chest.GetShips().empty());
    EXPECT_FALSE(Enabled("SK_Prev"));
    EXPECT_FALSE(Enabled("SK_Next"));
    chest.Next();
    EXPECT_EQ(chest.GetCurrent(), -1);
    // Both ways are tried, the method itself and the button. Neither may send a signal, since
    // there is no current ship to name.
    chest.EmitDivide();
    ClickOn(*chest.FindControl("SK_BtnAufteilen"));
    EXPECT_TRUE(divided.empty()) << "ship 0 of the world is no one's to divide on";

    // Without a convoy either.
    Chest(m_three);
    // The chest has just shown a ship again, so a ship left over from that convoy would be sent
    // here if the null did not clear it.
    chest.SetConvoy(nullptr);
    chest.EmitDivide();
    EXPECT_TRUE(divided.empty());
}
} // namespace
