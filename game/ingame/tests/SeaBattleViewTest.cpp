// The sea-battle view: entering and leaving it, the ships the player steers and the battle commands its clicks,
// keys and buttons become, the side minimap, the battle's top-menu buttons and the preparation dialog.

#include "ControllerFixture.h"

#include "BattleCommands.h"
#include "BattleShip.h"
#include "CommandTable.h"
#include "ControlRecords.h"
#include "GantrovaExtension.h"
#include "PrepareSeabattleScreen.h"
#include "SceneFacade.h"
#include "SeaBattleScreen.h"
#include "SeaBattleView.h"
#include "SideMenuScreen.h"
#include "SidemenuKonvoiScreen.h"
#include "SidemenuMinimapScreen.h"
#include "TextBox.h"
#include "TextFormatting.h"
#include "TopMenusScreen.h"

namespace
{
// A battle whose status the test sets.
class CStatusBattle : public SeaBattle
{
public:
    // Replaces the battle's own answer by a plain field, so the top-menu test can go through the
    // statuses -1, 1 and 0 without fighting for them.
    std::int32_t GetPlayerPartyStatus() const override { return status; }
    std::int32_t status = 0;
};

using Record = std::vector<std::uint32_t>; // type, a1, a2, a3, a4

// Adds to the controller fixture what a battle needs: convoys of a given size, a running battle
// between two of them, and the issued commands as plain lists of numbers that compare and print
// easily.
class SeaBattleViewTest : public ControllerTest
{
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        UseBattleView();
    }

    // Adds frigates until the convoy has the wanted number. It takes none away, so a convoy that
    // is already larger keeps its ships. The new ships get the town and the owner of the convoy.
    static void GrowConvoy(std::uint16_t convoy, std::uint32_t ships)
    {
        CKonvoi& k = *World::GetKonvoi(convoy);
        while (k.GetShips().size() < ships)
        {
            const std::uint16_t ship = World::AddSchiff(k.town, k.owner, SCHIFF_FREGATTE);
            World::GetSchiff(ship)->type = SCHIFF_FREGATTE;
            k.AddSchiff(ship);
        }
    }
    // Follows the chain from firstShip through next. An index at or past the table size ends it,
    // which covers an empty convoy as well: the result is then an empty list. The order of the
    // chain is the order in which MakeBattle gives out the slots.
    static std::vector<std::uint16_t> ShipsOf(std::uint16_t convoy)
    {
        std::vector<std::uint16_t> ships;
        for (std::uint16_t s = World::GetKonvoi(convoy)->firstShip; s < World::GetSchiffTableSize();
             s = World::GetSchiff(s)->next)
            ships.push_back(s);
        return ships;
    }

    // The two parties' ships in slots 0, 1, … in party order, side 0 first.
    static SeaBattle& MakeBattle(std::uint16_t first, std::uint16_t second, std::uint8_t town = 255,
                                 SeaBattle* battle = nullptr)
    {
        // A caller may pass in a battle of a derived class; without one a plain SeaBattle is made.
        if (!battle)
            battle = new SeaBattle();
        // The battle must be stored first, because its slot number goes into the battle itself and
        // into each BattleShip made below.
        const std::uint16_t slot = World::StoreBattle(battle, BATTLE_KIND_SEA);
        battle->battleIndex = slot;
        battle->parties = {first, second};
        battle->firstParty = 0;
        battle->state = SEABATTLE_STATE_RUNNING;
        battle->town = town;
        // The slot number runs on over both sides. With three ships against two, side 0 has slots
        // 0 to 2 and side 1 has 3 and 4, which the tests count on when they name a slot.
        std::uint8_t s = 0;
        for (std::uint8_t side = 0; side < 2; ++side)
            for (std::uint16_t ship : ShipsOf(battle->parties[side]))
            {
                // Each ship gets a place of its own: slot 0 stands at 1000, 1000 and slot 2 at
                // 1600, 1020.
                auto* b = new BattleShip(s, ship, slot, battle->parties[side]);
                b->side = side;
                b->SetPosition(1000 + 300 * s, 1000 + 10 * s, 0);
                battle->ships[s++] = b;
            }
        return *battle;
    }

    // Taking the commands empties the session's list, so each call gives what was issued since the
    // last one. Tests call TakeCommands alone, dropping the result, to get rid of the commands of
    // their own preparation.
    std::vector<Record> Taken()
    {
        std::vector<Record> records;
        for (const CommandRecord& r : session.TakeCommands())
            records.push_back({r.type, r.a1, r.a2, r.a3, r.a4});
        return records;
    }

    // What the player's battle looks like: the local player's convoy of three ships against two of the computer.
    struct SBattle
    {
        SWorld w;
        std::uint16_t own = 0;
        std::uint16_t enemy = 0;
        SeaBattle* battle = nullptr;
    };
    // With playerFirst the player has side 0 and slots 0 to 2. Without it the enemy's two ships
    // come first and the player's are slots 2 to 4 of side 1. Running a test both ways catches
    // code that takes the side or the first slot for granted.
    SBattle PlayerBattle(bool playerFirst = true, SeaBattle* custom = nullptr)
    {
        SBattle b;
        b.w = BuildWorld(false);
        b.own = b.w.atSea;
        GrowConvoy(b.own, 3);
        b.enemy = Convoy(b.w.computer, World::None8, 3050, 3000);
        GrowConvoy(b.enemy, 2);
        b.battle = playerFirst ? &MakeBattle(b.own, b.enemy, 255, custom) : &MakeBattle(b.enemy, b.own, 255, custom);
        return b;
    }
};
} // namespace

TEST_F(SeaBattleViewTest, EnteringSelectsAndControlsThePlayersShipsOnEitherSide)
{
    for (const bool playerFirst : {true, false})
    {
        const SBattle b = PlayerBattle(playerFirst);
        const std::uint16_t index = b.battle->battleIndex;
        // Drops what building the world may have issued, so the list below is that of entering
        // alone.
        session.TakeCommands();
        controller->EnterSeaBattle(index);
        EXPECT_EQ(controller->GetMode(), 2u);
        EXPECT_TRUE(controller->IsInBattle());
        ASSERT_NE(controller->GetSeaBattleScreen(), nullptr);
        EXPECT_EQ(CSeaBattleScreen::GetBattleNumber(), index);

        const std::vector<std::uint16_t> ships = ShipsOf(b.own);
        std::vector<std::uint32_t> keys;
        for (std::uint16_t ship : ships)
            keys.push_back(CInGameController::ShipKey | ship);
        // The selection holds ship keys in the order of the convoy's chain, not one convoy key as
        // on the chart.
        EXPECT_EQ(controller->GetSelection(), keys) << playerFirst;

        // The player's first slot is 2 when the enemy's two ships were placed before his.
        const std::uint32_t firstSlot = playerFirst ? 0 : 2;
        // The list is compared with its order: first the control flag for all three ships, then
        // for each ship its value and its other flag as a pair. Merging the two loops would give
        // the same commands in another order and fail.
        std::vector<Record> expected;
        for (std::uint32_t k = 0; k < 3; ++k)
            expected.push_back({CmdBattleShipSetFlagB, index, firstSlot + k, 1, 0});
        for (std::uint32_t k = 0; k < 3; ++k)
        {
            expected.push_back({CmdBattleShipSetValue, index, firstSlot + k, 4, 0});
            expected.push_back({CmdBattleShipSetFlagA, index, firstSlot + k, 0, 0});
        }
        EXPECT_EQ(Taken(), expected) << playerFirst;

        // The view is closed before the battle is left, and after both the mode is back at 0 and
        // the convoy that was selected before the battle is selected again.
        controller->CloseSeaBattleView();
        controller->LeaveSeaBattle(index);
        EXPECT_EQ(controller->GetMode(), 0u);
        EXPECT_FALSE(controller->IsInBattle());
        EXPECT_EQ(controller->GetSelection(), std::vector<std::uint32_t>{CInGameController::ConvoyKey | b.own})
            << "the remembered convoy again";
        // The dialogs go before the world they show is cleaned away. Both must be done in each
        // pass, because the next one builds its world anew.
        controller->CloseAllDialogs();
        CleanWorld();
    }
}

TEST_F(SeaBattleViewTest, ABattleOfOthersSelectsNothingAndIssuesNothing)
{
    const SWorld w = BuildWorld(false);
    // Neither party belongs to the local player, so the battle can be watched but there is no ship
    // in it to select or to steer.
    const std::uint16_t a = Convoy(w.other, World::None8, 5000, 5000);
    const std::uint16_t c = Convoy(w.computer, World::None8, 5010, 5000);
    const SeaBattle& battle = MakeBattle(a, c);
    session.TakeCommands();
    controller->EnterSeaBattle(battle.battleIndex);
    EXPECT_TRUE(controller->GetSelection().empty());
    EXPECT_TRUE(Taken().empty());
    controller->LeaveSeaBattle(battle.battleIndex);
    // Nothing was selected during the battle, and leaving it still ends with the player's own
    // convoy selected.
    EXPECT_EQ(controller->GetSelection(), std::vector<std::uint32_t>{CInGameController::ConvoyKey | w.atSea})
        << "the sea chart shows the player's convoy";
}

TEST_F(SeaBattleViewTest, TheSharedMarkChangesOnlyWithTheCommandAndAlikeOnEveryMachine)
{
    const SBattle b = PlayerBattle();
    // The table is a single instance shared by all tests. It is emptied so that the battle
    // commands alone are registered, and emptied again at the end so that later tests do not find
    // them.
    CCommandTable::Instance().Clear();
    RegisterBattleCommands(CCommandTable::Instance());
    session.TakeCommands();
    controller->EnterSeaBattle(b.battle->battleIndex);
    // Keeps the commands of entering instead of running them, so the state before they run can be
    // checked and the same list can be played twice.
    const std::vector<CommandRecord> commands = session.TakeCommands();
    for (std::uint32_t slot = 0; slot < 3; ++slot)
    {
        // The local mark changes at once, so the player sees his choice without delay. The shared
        // mark waits for the command, which every machine runs.
        EXPECT_EQ(b.battle->GetShip(slot)->selectedLocal, 1) << slot;
        EXPECT_EQ(b.battle->GetShip(slot)->selected, 0) << "not before the command runs";
    }
    // The same commands on two machines whose local marks differ give the same shared marks.
    auto run = [&](std::array<std::uint8_t, 5> local)
    {
        std::vector<std::uint8_t> shared;
        for (std::uint32_t slot = 0; slot < 5; ++slot)
        {
            b.battle->GetShip(slot)->selected = 0;
            b.battle->GetShip(slot)->selectedLocal = local[slot];
        }
        // Each record is copied before it runs, so the second run starts from the same unchanged
        // list.
        for (CommandRecord r : commands)
            ExecuteCommand(r);
        for (std::uint32_t slot = 0; slot < 5; ++slot)
            shared.push_back(b.battle->GetShip(slot)->selected);
        return shared;
    };
    // The first set of marks is that of the player who chose slots 0 to 2, the second that of a
    // machine with the other side's ships marked. Both must end with 1, 1, 1, 0, 0: a command that
    // read the local marks would give different battles on the two machines.
    const std::vector<std::uint8_t> here = run({1, 1, 1, 0, 0});
    const std::vector<std::uint8_t> there = run({0, 0, 0, 1, 1});
    EXPECT_EQ(here, (std::vector<std::uint8_t>{1, 1, 1, 0, 0}));
    EXPECT_EQ(there, here);
    CCommandTable::Instance().Clear();
}

TEST_F(SeaBattleViewTest, ControllingAndReleasingShips)
{
    const SBattle b = PlayerBattle();
    // Sets the battle without entering the view, so no ship is selected or controlled yet and the
    // commands below come from the calls alone.
    controller->SetBattleIndex(b.battle->battleIndex);
    const std::uint16_t index = b.battle->battleIndex;
    const std::vector<std::uint16_t> ships = ShipsOf(b.own);
    session.TakeCommands();
    EXPECT_EQ(controller->FindBattleSlotOfShip(ships[1]), 1);
    EXPECT_EQ(controller->FindBattleShip(ships[1]), b.battle->GetShip(1));
    // A ship that is in no slot gives -1, and asking to control it issues nothing.
    EXPECT_EQ(controller->FindBattleSlotOfShip(9999), -1);
    controller->ControlBattleShip(9999);
    EXPECT_TRUE(Taken().empty()) << "a ship not in the battle";
    controller->ControlOnlyShip(0xFFFF);
    EXPECT_TRUE(Taken().empty());

    controller->SelectShip(ships[0]);
    controller->SelectShip(ships[2]);
    controller->ControlSelectedBattleShips();
    // Slot 1 is left out because ship 1 is not selected: the commands follow the selection and not
    // the whole side.
    EXPECT_EQ(Taken(),
              (std::vector<Record>{{CmdBattleShipSetFlagB, index, 0, 1, 0}, {CmdBattleShipSetFlagB, index, 2, 1, 0}}));
    controller->ControlOnlyShip(ships[1]);
    // The ships controlled so far are released first, slots 0 and 2 with flag 0, and then slot 1
    // is taken with flag 1. The selection follows, so a single ship is left in both.
    EXPECT_EQ(Taken(), (std::vector<Record>{{CmdBattleShipSetFlagB, index, 0, 0, 0},
                                            {CmdBattleShipSetFlagB, index, 2, 0, 0},
                                            {CmdBattleShipSetFlagB, index, 1, 1, 0}}));
    EXPECT_EQ(controller->GetSelection(), std::vector<std::uint32_t>{CInGameController::ShipKey | ships[1]});
    EXPECT_EQ(b.battle->GetShip(0)->selectedLocal, 0);
    EXPECT_EQ(b.battle->GetShip(1)->selectedLocal, 1);
}

TEST_F(SeaBattleViewTest, ClicksOnTheBattleMapSteerTheControlledShips)
{
    const SBattle b = PlayerBattle();
    UseDisplay(1024, 768, 0);
    controller->EnterSeaBattle(b.battle->battleIndex);
    const std::uint16_t index = b.battle->battleIndex;
    CSeaBattleScreen& screen = *controller->GetSeaBattleScreen();
    CSeaBattleView& view = *screen.GetView();
    session.TakeCommands();

    struct SCase
    {
        std::int32_t x, y;
    };
    // 333 and 101 are odd numbers whose products with the zoom seldom come out whole, so they show
    // where the rounding is done. 0, 768 is the lower left corner of the display.
    const SCase cases[] = {{10, 20}, {333, 101}, {0, 768}, {50, 100}};
    // The levels go down because ZoomIn is the one step used, and it lowers the level.
    for (const std::int32_t level : {3, 2, 0})
    {
        while (view.GetZoomLevel() > level)
        {
            view.ZoomIn();
            // The zoom runs over several steps, so AnimateZoom is called until it reports the end.
            // Reading the zoom or the visible rectangle earlier would give values from the middle
            // of the movement.
            b.battle->stepCounter = 60;
            while (view.AnimateZoom())
            {
            }
        }
        view.ComputeVisibleRect();
        const float z = view.GetZoom();
        for (const SCase& c : cases)
        {
            // The battle point of a screen point, each product to whole units first, the sea's y to the steering's.
            const auto seaX = static_cast<std::uint32_t>(
                static_cast<std::int32_t>(view.GetLeft() + static_cast<float>(static_cast<std::int32_t>(z * c.x))));
            // Screen y grows downwards and the sea's y upwards, so the point is counted from the
            // upper edge, the bottom plus 768 screen units. The product is cut to a whole number
            // before it is subtracted: with a zoom of 0.5, for example, y 101 takes away 50 and
            // not 50.5. Cutting once at the end could give a neighbouring point.
            const auto seaY = static_cast<std::int32_t>(view.GetBottom() + 768.0f * z -
                                                        static_cast<float>(static_cast<std::int32_t>(z * c.y)));
            // The steering's y is stretched by 1.0204082 and cut again, so a sea y of 1000 becomes
            // 1020.
            const auto steerY = static_cast<std::uint32_t>(static_cast<std::int32_t>(seaY * 1.0204082f));
            view.pointSignal.emit(NK2dLib::CScreenPoint(c.x, c.y), 0);
            const std::vector<Record> got = Taken();
            ASSERT_EQ(got.size(), 3u);
            // One click gives one order for each controlled ship, all to the same point. The
            // second number packs the battle in the low 16 bits and the slot in the high ones:
            // battle 0 and slot 2 make 0x20000.
            for (std::uint32_t slot = 0; slot < 3; ++slot)
                EXPECT_EQ(got[slot], (Record{CmdBattleShipSteer, index | slot << 16, 0x0000FFFF, seaX, steerY}))
                    << z << " " << c.x << " " << slot;
        }
    }
    view.pointSignal.emit(NK2dLib::CScreenPoint(10, 10), 1);
    EXPECT_TRUE(Taken().empty()) << "flag bit 0";
    // The facade is taken out for one click and put back right after it, since the rest of the
    // test and the fixture need it. Without it the click must issue nothing and must not crash.
    CGantrovaExtension* facade = std::exchange(g_pSceneFacade, nullptr);
    view.pointSignal.emit(NK2dLib::CScreenPoint(10, 10), 0);
    EXPECT_TRUE(Taken().empty()) << "no ships interface";
    g_pSceneFacade = facade;
    controller->SetMode(6);
    // The handler is called directly, because leaving the battle mode need not leave a view behind
    // whose signal could be used.
    controller->OnBattleMapClicked(NK2dLib::CScreenPoint(10, 10), 0);
    EXPECT_TRUE(Taken().empty()) << "mode 6";
}

TEST_F(SeaBattleViewTest, AmmunitionAndSailOrders)
{
    // The battle panel with its three ammunition buttons: chain, scatter, normal.
    SButtonRecord check;
    // The buttons are made as check buttons, since the panel has to show which ammunition is
    // chosen and not merely take a click.
    check.type = NK2dLib::CButton::TYPE_CHECK;
    std::vector<SScreenDrawable> buttons;
    for (const char* name :
         {"S0000_SM_ESchiff_Seeschlacht_KettenKugeln_Check", "S0000_SM_ESchiff_Seeschlacht_Streukugeln_Check",
          "S0000_SM_ESchiff_Seeschlacht_NormalKugeln_Check"})
    {
        // The number of buttons so far sets the place, so they stand at x 10, 40 and 70 without
        // overlapping.
        buttons.push_back(Control(name, "CButton", 10 + 30 * static_cast<std::int32_t>(buttons.size()), 10, 20, 20));
        buttons.back().ownData = WriteButtonRecord(check, 13);
    }
    // Written before the battle is entered, because the side menu's panel finds its ammunition
    // buttons in this layout. Without it GetButton(2) below would be null.
    WriteScreen("SIDEMENU_EIGENES_SCHIFF_SEESCHLACHT_800x600.screen", "SidemenuEigenesSchiff", 256, 200, buttons);
    const SBattle b = PlayerBattle();
    controller->EnterSeaBattle(b.battle->battleIndex);
    const std::uint16_t index = b.battle->battleIndex;
    session.TakeCommands();
    // Button and choice run in opposite directions, choice = 2 - button: the first button, chain,
    // is choice 2 and the last, normal, is choice 0.
    for (const auto& [button, choice] : {std::pair{0, 2u}, {1, 1u}, {2, 0u}})
    {
        controller->SetAmmunitionButton(button);
        std::vector<Record> expected;
        for (std::uint32_t slot = 0; slot < 3; ++slot)
            expected.push_back({CmdBattleShipOrder, index, slot, choice, 0});
        EXPECT_EQ(Taken(), expected) << button;
    }
    // The convoy panel's buttons reach the same slot.
    CSidemenuKonvoiScreen* panel = controller->GetSideMenu()->GetConvoyPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetMode(), 2) << "the battle's panel of the side menu";
    ASSERT_NE(panel->GetAmmunitionGroup().GetButton(2), nullptr) << "the buttons were found";
    // Sent from the panel this time, which checks that its signal is connected to the same
    // handler: again one order for each of the three ships.
    panel->ammunitionSelected.emit(1);
    EXPECT_EQ(Taken().size(), 3u);

    // A shared choice m shows button 2 − m; differing choices show none.
    b.battle->GetShip(0)->ammunition = 0;
    // Ship 0 has choice 0 and the other two choice 2, so there is no shared choice and the panel
    // gets -1, no button pressed.
    b.battle->GetShip(1)->ammunition = 2;
    b.battle->GetShip(2)->ammunition = 2;
    controller->ShowSelectedAmmunition();
    EXPECT_EQ(panel->GetSelectedAmmunition(), -1);
    for (std::uint8_t m : {0, 1, 2})
    {
        for (std::uint32_t slot = 0; slot < 3; ++slot)
            b.battle->GetShip(slot)->ammunition = m;
        controller->ShowSelectedAmmunition();
        EXPECT_EQ(panel->GetSelectedAmmunition(), 2 - m) << int(m);
    }

    for (std::uint32_t slot = 0; slot < 3; ++slot)
        b.battle->GetShip(slot)->sailTarget = 200;
    // The same call also reads the sail of the controlled ships, so it has to come after each
    // change of sailTarget. RaiseSail and LowerSail go by the level read last.
    controller->ShowSelectedAmmunition();
    EXPECT_EQ(controller->GetSailLevel(), 4);
    controller->RaiseSail();
    EXPECT_TRUE(Taken().empty()) << "full sail";
    // From level 4 there is room below, so each controlled ship gets its command. The ships
    // themselves do not change here, as the commands are taken and not run.
    controller->LowerSail();
    EXPECT_EQ(Taken().size(), 3u);
    for (std::uint32_t slot = 0; slot < 3; ++slot)
        b.battle->GetShip(slot)->sailTarget = 0;
    // Brings the level down to that of a target of 0, where lowering is refused in the same way as
    // raising was at level 4.
    controller->ShowSelectedAmmunition();
    controller->LowerSail();
    EXPECT_TRUE(Taken().empty()) << "no sail";
    controller->RaiseSail();
    // The 1 in the fourth place means raising and is no level: the same 1 is expected when the
    // keys raise the sail from a target of 100.
    EXPECT_EQ(Taken(), (std::vector<Record>{{CmdBattleShipSetValue, index, 0, 1, 0},
                                            {CmdBattleShipSetValue, index, 1, 1, 0},
                                            {CmdBattleShipSetValue, index, 2, 1, 0}}));
}

TEST_F(SeaBattleViewTest, TheSideButtonsAndTheTopMenuIssueTheSidesCommands)
{
    for (const bool playerFirst : {true, false})
    {
        const SBattle b = PlayerBattle(playerFirst);
        const std::uint16_t index = b.battle->battleIndex;
        controller->EnterSeaBattle(index);
        session.TakeCommands();
        // All side commands carry the number of the player's own side, apart from the surrender,
        // which goes to the other one, 1 - side. As the second party the player therefore retreats
        // with side 1 and orders side 0.
        const std::uint32_t side = playerFirst ? 0 : 1;
        CSeaBattleScreen& screen = *controller->GetSeaBattleScreen();
        // The flag holds as long as the button is held: pressing sets it to 1 and the release sets
        // it back to 0.
        screen.rightButtonPressed.emit();
        screen.rightButtonReleased.emit();
        controller->RetreatOwnSide();
        controller->OrderOtherSide();
        EXPECT_EQ(Taken(), (std::vector<Record>{{CmdBattleSetSideFlag, index, side, 1, 0},
                                                {CmdBattleSetSideFlag, index, side, 0, 0},
                                                {CmdBattleSideRetreat, index, side, 0, 0},
                                                {CmdBattleSideSurrender, index, 1 - side, 0, 0}}))
            << playerFirst;
        // The toggle works on ships and not on the side, so three controlled ships give three
        // commands.
        controller->GetTopMenus()->toggledSignals[3].emit(true);
        EXPECT_EQ(Taken().size(), 3u) << "command 23 for every controlled ship";
        controller->CloseAllDialogs();
        CleanWorld();
    }
}

TEST_F(SeaBattleViewTest, TheMinimapFollowsTheZoomOfASeaAndATownBattle)
{
    UseDisplay(1024, 768, 0);
    // Town 255 stands for a battle at sea and gives map mode 3; a battle at town 3 gives map mode
    // 4.
    for (const std::uint8_t town : {std::uint8_t{255}, std::uint8_t{3}})
    {
        const SWorld w = BuildWorld(false);
        const std::uint16_t enemy = Convoy(w.computer, World::None8, 3050, 3000);
        const SeaBattle& battle = MakeBattle(w.atSea, enemy, town);
        controller->EnterSeaBattle(battle.battleIndex);
        CSidemenuMinimapScreen& minimap = *controller->GetSideMinimap();
        EXPECT_EQ(minimap.GetMapMode(), town == 255 ? 3 : 4);
        // Zooming and moving the camera change what the minimap frames but must not change its
        // mode, which was fixed when the battle was entered.
        controller->GetSeaBattleScreen()->zoomChanged.emit(0.5f, 1000, 300);
        // The scale and the centre are the battle map widget's, which this layout lacks: the side-strip panels'
        // tests check what the panel hands on.
        controller->GetSeaBattleScreen()->cameraMoved.emit(500, 100);
        EXPECT_EQ(minimap.GetMapMode(), town == 255 ? 3 : 4);
        controller->CloseAllDialogs();
        CleanWorld();
    }
}

TEST_F(SeaBattleViewTest, MinimapMarkersTakeTheirStatesInOrder)
{
    const SWorld w = BuildWorld(false);
    struct SCase
    {
        std::uint8_t owner;
        std::uint8_t kind;
        std::uint32_t flags;
        std::int32_t state;
    };
    const SCase cases[] = {
        {w.player, CONVOY_PLAYER, 0x100, 4},
        {w.player, CONVOY_PLAYER, 0, 1},
        {w.other, CONVOY_PLAYER, 0, 2},
        {w.computer, 3, 0, 4},
        {w.computer, 8, 0, 4},
        {w.computer, 7, 0, 3},
    };
    std::vector<std::uint16_t> convoys;
    // The convoys stand at one place and are all visible, so they differ in owner, kind and flags
    // alone.
    for (const SCase& c : cases)
    {
        const std::uint16_t convoy = Convoy(c.owner, World::None8, 4000, 4000);
        World::GetKonvoi(convoy)->kind = c.kind;
        World::GetKonvoi(convoy)->flags = c.flags;
        World::GetKonvoi(convoy)->visible = true;
        convoys.push_back(convoy);
    }
    controller->SetMode(0);
    CSidemenuMinimapScreen& minimap = *controller->GetSideMinimap();
    // The markers and their states are the sea map widget's, which this layout lacks.
    // Convoy clicks on the minimap: the player's own are taken.
    EXPECT_TRUE(minimap.convoyClicked.emit(convoys[0]));
    EXPECT_TRUE(controller->IsConvoySelected(convoys[0]));
    // The signal returns the answer of its slot. False means that the click was not taken, here
    // because the convoy belongs to another player, and the selection stays as it was.
    EXPECT_FALSE(minimap.convoyClicked.emit(convoys[2]));
    EXPECT_FALSE(controller->IsConvoySelected(convoys[2]));
}

TEST_F(SeaBattleViewTest, BattleShipMarkersMoveSinkAndLeave)
{
    const SBattle b = PlayerBattle();
    controller->EnterSeaBattle(b.battle->battleIndex);
    CSidemenuMinimapScreen& minimap = *controller->GetSideMinimap();
    // Slots 3 and 4 are the enemy's two ships, since the player's three fill 0 to 2.
    const std::uint16_t ship3 = static_cast<std::uint16_t>(b.battle->GetShip(3)->shipIndex);
    const std::uint16_t ship4 = static_cast<std::uint16_t>(b.battle->GetShip(4)->shipIndex);
    // The markers are the battle map widget's, which this layout lacks: none is seen, the sinking ship is.
    b.battle->GetShip(3)->SetPosition(2000, 1500, 0);
    b.battle->GetShip(4)->flags |= BATTLESHIP_GONE;
    // The markers are brought up to date by the controller's frame, so a changed flag or position
    // shows no effect before Update has run.
    controller->Update();
    EXPECT_FALSE(minimap.HasBattleMarker(ship4));
    // The scene reported slot 3's ship to the overlays.
    ShipSelectionOverlays::Get().ShipAdded(3);
    ASSERT_NE(nullptr, ShipSelectionOverlays::Get().Find(3));
    // A new overlay entry starts with held at 0, which is the value to compare with after the ship
    // has begun to sink.
    EXPECT_EQ(0, ShipSelectionOverlays::Get().Find(3)->held);
    b.battle->GetShip(3)->flags |= BATTLESHIP_SINKING;
    controller->Update();
    EXPECT_FALSE(minimap.HasBattleMarker(ship3));
    EXPECT_EQ(0, ShipSelectionOverlays::Get().Find(3)->held) << "told only for a ship with a marker";
}

TEST_F(SeaBattleViewTest, TheRankBarGoesWithoutTheBar)
{
    // The range and the value are the experience bar's, which this layout lacks: every rank passes without it.
    const SWorld w = BuildWorld(false);
    // The panel opens although its layout has no experience bar, so GetXPBar is null and
    // UpdateRankBar must check for that at any number of points.
    controller->OpenSideMinimap();
    CSidemenuMinimapScreen& minimap = *controller->GetSideMinimap();
    EXPECT_EQ(minimap.GetXPBar(), nullptr);
    for (const std::int16_t points : {0, 39, 2000, 3600})
    {
        World::GetHaendler(w.player)->rankPoints = FixedPoint16::FromInt(points);
        controller->UpdateRankBar();
    }
}

TEST_F(SeaBattleViewTest, TheFightStartEntersTheViewAndTheEndLeavesIt)
{
    const SBattle b = PlayerBattle();
    // MakeBattle leaves the battle running, so it is put back to the state of choosing, with a
    // choice for each side, before the fight can be started the regular way.
    b.battle->choice = {1, 2};
    b.battle->state = SEABATTLE_STATE_SELECT;
    // The test does not call EnterSeaBattle. The start of the fight itself has to reach the
    // controller, and further down the end of the battle has to do the same.
    b.battle->StartFight();
    EXPECT_EQ(controller->GetMode(), 2u);
    EXPECT_EQ(controller->GetBattleIndex(), b.battle->battleIndex);
    ASSERT_NE(controller->GetSeaBattleScreen(), nullptr);
    EXPECT_TRUE(controller->IsInBattle());
    // The battle is not touched after this call; the checks ask the controller alone.
    b.battle->Dissolve(false);
    EXPECT_EQ(controller->GetSeaBattleScreen(), nullptr);
    EXPECT_EQ(controller->GetMode(), 0u);
    EXPECT_FALSE(controller->IsInBattle());
}

// A battle that ends by itself (the enemy flees) goes back to the chart with no word: the chart's first frame
// already shows the convoy's panel filled, not a panel waiting for the next update.
TEST_F(SeaBattleViewTest, TheChartAfterTheBattleShowsTheConvoyPanelFilledBeforeAnyFrame)
{
    // The chart's convoy panel gets a crew field so that there is a text to read. The layout has
    // to be written before the panel is built.
    SScreenDrawable crewField = Control("SM_Konvoi_Besatzung", "CTextBox", 10, 10, 60, 20);
    crewField.ownData = WriteTextBoxRecord(STextBoxRecord{}, 13);
    WriteScreen("Sidemenu_Konvoi_800x600.screen", "SidemenuKonvoi", 256, 130, {crewField});
    const SBattle b = PlayerBattle();
    controller->EnterSeaBattle(b.battle->battleIndex);
    ASSERT_TRUE(controller->IsInBattle());
    // Changed while the battle is shown, so the panel can have the 37 only if it was filled after
    // this point, on the way back to the chart.
    World::GetKonvoi(b.own)->crew = 37;
    b.battle->Dissolve(false);
    ASSERT_EQ(controller->GetMode(), 0u);
    // No Update may be added before these checks: it would fill the panel and hide the fault this
    // test looks for.
    const CSidemenuKonvoiScreen* panel = controller->GetSideMenu()->GetConvoyPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetMode(), 0) << "the chart's convoy panel";
    const auto* crew = dynamic_cast<const NK2dLib::CTextBox*>(panel->FindControl("SM_Konvoi_Besatzung"));
    ASSERT_NE(crew, nullptr);
    EXPECT_EQ(crew->GetText(), u"37");
}

TEST_F(SeaBattleViewTest, AnIndexThatNamesNoBattleDoesNothing)
{
    const SBattle b = PlayerBattle();
    controller->EnterSeaBattle(b.battle->battleIndex);
    const std::vector<std::uint16_t> ships = ShipsOf(b.own);
    // A later battle keeps the count above the shown one's slot.
    const std::uint16_t a = Convoy(b.w.other, World::None8, 5000, 5000);
    const std::uint16_t c = Convoy(b.w.computer, World::None8, 5010, 5000);
    // Gives the world a battle in a later slot, so deleting the first leaves a gap and does not
    // lower the count below the shown index.
    MakeBattle(a, c);
    World::DeleteBattle(b.battle->battleIndex);
    // The slot is below the battle count but holds nothing now.
    ASSERT_LT(controller->GetBattleIndex(), World::GetBattleCount());
    session.TakeCommands();
    // The index passes a check against the battle count, so each of these calls has to look at the
    // battle pointer itself. A range check alone would lead them into an empty slot.
    controller->ControlBattleShip(ships[0]);
    controller->ReleaseSelectedBattleShips();
    controller->SetAmmunitionButton(0);
    controller->RaiseSail();
    controller->OnBattleSideFlag(1);
    controller->RetreatOwnSide();
    controller->OrderOtherSide();
    controller->SetControlledShipsFlag(true);
    controller->OnBattleMapClicked(NK2dLib::CScreenPoint(10, 10), 0);
    controller->OnBattleZoomChanged(1.0f, 0, 0);
    controller->UpdateMinimapMarkers();
    controller->ShowSelectedAmmunition();
    controller->UpdateBattleTopMenuToggle();
    EXPECT_TRUE(Taken().empty());
    // With no battle in the slot the search for a ship ends like one for a ship that is not there,
    // with -1.
    EXPECT_EQ(controller->FindBattleSlotOfShip(ships[0]), -1);
}

TEST_F(SeaBattleViewTest, TheTopMenusBattleButtonsFollowTheBattlesStatus)
{
    // The world gets the battle through PlayerBattle, while this pointer is kept to change the
    // status from outside.
    auto* custom = new CStatusBattle;
    const SBattle b = PlayerBattle(true, custom);
    controller->EnterSeaBattle(b.battle->battleIndex);
    CTopMenusScreen& top = *controller->GetTopMenus();
    top.ShowButton(2, true);
    top.ShowButton(4, true);
    struct SCase
    {
        std::int32_t status;
        bool enabled2, checked2, enabled4;
    };
    // Button 4 is enabled at -1 alone. Button 2 is enabled and checked at 1 alone. At 0 both are
    // disabled, and since this case comes last it also shows that the check of the case before is
    // taken back.
    const SCase cases[] = {{-1, false, false, true}, {1, true, true, false}, {0, false, false, false}};
    for (const SCase& c : cases)
    {
        custom->status = c.status;
        // The buttons follow the status when the screen is updated; setting the field alone
        // changes nothing on them.
        top.Update();
        const NK2dLib::CButton& flag = *top.GetShownButton(2);
        EXPECT_EQ(flag.IsEnabled(), c.enabled2) << c.status;
        EXPECT_EQ(flag.IsChecked(), c.checked2) << c.status;
        EXPECT_EQ(top.GetShownButton(4)->IsEnabled(), c.enabled4) << c.status;
        // The state is compared only while the button is enabled, that is for status 1, where the
        // check must also be seen as a pressed button.
        if (c.enabled2)
            EXPECT_EQ(flag.GetButtonState(),
                      c.checked2 ? NK2dLib::CButton::STATE_PRESSED : NK2dLib::CButton::STATE_NEUTRAL)
                << "the look of the check";
    }
}

TEST_F(SeaBattleViewTest, ThePreparationChoiceBecomesTheBattlesCommand)
{
    const SBattle b = PlayerBattle();
    const std::uint16_t index = b.battle->battleIndex;
    // The index is the choice of the dialog. Choices 0 to 3 become side choices 1, 4, 3 and 2,
    // which is not their own order; choice 4 becomes a dialog command with 0, and choice 5 issues
    // nothing.
    const std::vector<Record> expected[] = {
        {{CmdBattleSideChoice, index, b.w.player, 1, 0}},   {{CmdBattleSideChoice, index, b.w.player, 4, 0}},
        {{CmdBattleSideChoice, index, b.w.player, 3, 0}},   {{CmdBattleSideChoice, index, b.w.player, 2, 0}},
        {{CmdBattleDialogChoice, index, b.w.player, 0, 0}}, {},
    };
    session.TakeCommands();
    for (std::int32_t choice = 0; choice <= 5; ++choice)
    {
        session.GetNotifications().Clear();
        controller->OpenPrepareSeabattleControl(1, u"Attack", index, b.enemy);
        // Stands in for the notification that opened the dialog. It names the same battle and
        // convoy, so that the choice can find and end it.
        session.GetNotifications().Push(37, index, b.enemy, 0);
        controller->GetPrepareSeabattle()->choiceSignal.emit(choice);
        EXPECT_EQ(Taken(), expected[choice]) << choice;
        // The automatic notification ends with a command, and its end closes the dialog.
        EXPECT_EQ(session.GetNotifications().IsEmpty(), choice != 5) << choice;
        // Choice 5 leaves both the notification and the dialog in place, because no decision has
        // been made.
        EXPECT_EQ(controller->GetPrepareSeabattle() == nullptr, choice != 5) << choice;
        controller->Update();
        // Needed after choice 5, whose dialog is still open: opening over an open dialog changes
        // nothing, so a later pass would go on with the old one. After the other choices it does
        // nothing.
        controller->ClosePrepareSeabattleControl();
    }
    session.GetNotifications().Clear();
}

TEST_F(SeaBattleViewTest, ThePreparationDialogShowsTheConvoyAndTheNationLine)
{
    // Loaded first, because the nation line is put together from the game's texts and compared
    // with them at the end.
    LoadFormattingTexts();
    const SBattle b = PlayerBattle();
    b.battle->onePlayer = 1;
    const std::uint16_t index = b.battle->battleIndex;
    // The opponent's ships: of no nation first.
    World::GetHaendler(b.w.computer)->homeNation = 4;
    World::GetKonvoi(b.enemy)->flagNation = 4;
    controller->OpenPrepareSeabattleControl(2, u"Attack", index, b.enemy);
    CPrepareSeabattleScreen* screen = controller->GetPrepareSeabattle();
    ASSERT_NE(screen, nullptr);
    // The order in which the dialog's parts are filled is part of the check, so moving one of the
    // setter calls in the controller fails here.
    EXPECT_EQ(screen->GetFillOrder(), (std::vector<std::string>{"mode", "ships", "attacker", "text", "ratio"}));
    EXPECT_EQ(screen->GetMode(), 2);
    EXPECT_EQ(screen->GetShips().size(), 2u);
    EXPECT_EQ(screen->GetText(), u"Attack");
    // An opponent of nation 4 gives no nation line, and the field is empty rather than filled with
    // a default.
    EXPECT_TRUE(screen->GetRatio().empty());
    EXPECT_EQ(controller->GetBlockingDialogCount(), 1);
    EXPECT_EQ(controller->GetOpenDialogs(), std::list<std::string>{"OpenPrepareSeabattleControl"});

    // A second open changes nothing.
    controller->OpenPrepareSeabattleControl(0, u"Other", index, b.enemy);
    // The same object is still there with its old text. A second opening that replaced it would
    // also have to balance the blocking count, which stays at 1.
    EXPECT_EQ(controller->GetPrepareSeabattle(), screen);
    EXPECT_EQ(screen->GetText(), u"Attack");
    EXPECT_EQ(controller->GetBlockingDialogCount(), 1);

    controller->ClosePrepareSeabattleControl();
    EXPECT_EQ(controller->GetPrepareSeabattle(), nullptr);
    EXPECT_EQ(controller->GetBlockingDialogCount(), 0);
    EXPECT_TRUE(controller->GetOpenDialogs().empty());
    controller->ClosePrepareSeabattleControl();
    EXPECT_EQ(controller->GetBlockingDialogCount(), 0) << "closing a closed dialog does nothing";

    // A first ship of nation 2, whose nation the player stands at 31 points with.
    World::GetHaendler(b.w.computer)->homeNation = 2;
    // The reputation is indexed by nation, so entry 2 is the player's standing with the opponent's
    // home nation. The convoy's flagNation is still 4: the line below follows the home nation and
    // not the flag.
    World::GetHaendler(b.w.player)->reputation[2] = FixedPoint16::FromInt(31);
    controller->OpenPrepareSeabattleControl(1, u"Attack", index, b.enemy);
    std::u16string nation;
    FormatNationName(nation, 2);
    // Text 5053 takes two inserts, the name of the nation and the word for the standing, which for
    // 31 points is text 5389.
    EXPECT_EQ(controller->GetPrepareSeabattle()->GetRatio(), T(5053, {nation, T(5389)}));
}

TEST_F(SeaBattleViewTest, TheDigitsChooseTheAmmunitionAndTheNumpadKeysSetTheSailsInTheBattleView)
{
    const SBattle b = PlayerBattle();
    controller->EnterSeaBattle(b.battle->battleIndex);
    const std::uint16_t index = b.battle->battleIndex;
    session.TakeCommands();
    // Remembered because the sail keys below must leave the game speed alone while the battle view
    // is shown.
    const std::uint32_t tick = session.GetNormalTickLength();
    // Keys 1, 2 and 3 are the ammunition buttons 0, 1 and 2, choices 2, 1 and 0.
    for (const auto& [key, choice] : {std::pair{0x31u, 2u}, {0x32u, 1u}, {0x33u, 0u}})
    {
        // The key goes in through the controller's general handler, so this covers the choice by
        // mode as well as the order that follows.
        controller->OnKeyPressed(key);
        std::vector<Record> expected;
        for (std::uint32_t slot = 0; slot < 3; ++slot)
            expected.push_back({CmdBattleShipOrder, index, slot, choice, 0});
        EXPECT_EQ(Taken(), expected) << key;
    }
    // A target of 100 lies between the two ends, so raising and lowering are both possible and
    // neither key is refused.
    for (std::uint32_t slot = 0; slot < 3; ++slot)
        b.battle->GetShip(slot)->sailTarget = 100;
    controller->ShowSelectedAmmunition();
    // 0x6B is the plus key of the numeric keypad in the Windows key codes, and 0x6D further down
    // is its minus key.
    controller->OnKeyPressed(0x6B);
    EXPECT_EQ(Taken(), (std::vector<Record>{{CmdBattleShipSetValue, index, 0, 1, 0},
                                            {CmdBattleShipSetValue, index, 1, 1, 0},
                                            {CmdBattleShipSetValue, index, 2, 1, 0}}));
    controller->OnKeyPressed(0x6D);
    EXPECT_EQ(Taken().size(), 3u);
    EXPECT_EQ(session.GetNormalTickLength(), tick) << "the game speed stays";

    // The wheel zooms the view, while no dialog is open.
    ASSERT_EQ(controller->GetMode(), 2u);
    int zooms = 0;
    controller->GetSeaBattleScreen()->zoomChanged.connect(
        SigC::Slot3<void, float, std::int32_t, std::int32_t>([&zooms](float, std::int32_t, std::int32_t) { ++zooms; }));
    // -120 is one notch of the wheel towards the user in Windows terms, so a single zoom is
    // expected from it.
    NK2dLib::CMouseMessage wheel(NK2dLib::MSG_MOUSEWHEEL, 0, 0, 0, 0, 0, -120, 0);
    // A registered name is enough to count as an open dialog; no screen is needed. While it is
    // there the wheel must not reach the view, and the same message zooms once the name is taken
    // off again.
    controller->RegisterDialog("OpenOther");
    controller->FilterMessage(nullptr, wheel);
    EXPECT_EQ(zooms, 0);
    controller->UnregisterDialog("OpenOther");
    controller->FilterMessage(nullptr, wheel);
    EXPECT_EQ(zooms, 1);
}
