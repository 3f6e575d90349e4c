// The in-game controller around a sea battle: entering and leaving the battle view, the ships the player
// steers and the battle commands its clicks and buttons become, the side minimap with its markers and rank bar,
// the battle's side menu and top-menu buttons, and the preparation dialog before a battle.

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "BattleShip.h"
#include "CInGameController.h"
#include "CommandRecord.h"
#include "CommandType.h"
#include "DebugPrint.h"
#include "Drawable.h"
#include "GameApplication.h"
#include "GantrovaExtension.h"
#include "Haendler.h"
#include "Konvoi.h"
#include "LayoutTable.h"
#include "LibraryGlobals.h"
#include "Namensregister.h"
#include "NetGame.h"
#include "NotificationQueue.h"
#include "PrepareSeabattleScreen.h"
#include "SceneFacade.h"
#include "Schiff.h"
#include "SeaBattle.h"
#include "SeaBattleScreen.h"
#include "SeaBattleView.h"
#include "SeabattleEndScreen.h"
#include "ShipSelectionOverlays.h"
#include "SideMenuScreen.h"
#include "SidemenuKonvoiScreen.h"
#include "SidemenuMinimapScreen.h"
#include "Stadt.h"
#include "StadteingangScreen.h"
#include "TextFormatting.h"
#include "TextIds.h"
#include "TextTable.h"
#include "TopMenusScreen.h"
#include "World.h"

#include <algorithm>
#include <memory>

namespace
{
constexpr const char* kPrepareSeabattleDialog = "OpenPrepareSeabattleControl";
constexpr const char* kTownEntranceDialog = "OpenTownEntrance";
constexpr const char* kSeabattleLostDialog = "OpenSeabattleLostControl";
// Passed through the same marker state calls as the small numbers from ConvoyMapState, for a
// convoy or ship that is selected. The unhighlight methods send 0 in its place.
constexpr std::int32_t kHighlight = 0x2000;
// Turns a ship's sailTarget into a sail level by whole division, so 120 gives level 2.
// kTopSailLevel caps the result, so 200 and everything above it give 4.
constexpr std::uint32_t kSailStep = 50;
constexpr std::uint8_t kTopSailLevel = 4;
// The map's scale between the battle's sea and its steering points.
constexpr float kSteerScale = 1.0204082f;

// Starts from a reset record, so fields not set here carry no leftovers. What a1 to a4 mean
// depends on the type. Nothing checks here that the battle exists; most callers have looked it up
// first.
void IssueBattleRecord(std::uint32_t type, std::uint32_t a1, std::uint32_t a2, std::uint32_t a3, std::uint32_t a4)
{
    CommandRecord command;
    command.Reset();
    command.type = type;
    command.a1 = a1;
    command.a2 = a2;
    command.a3 = a3;
    command.a4 = a4;
    IssueCommand(command);
}

// Null when there is no application or when it is of another class, so callers must test the
// result.
const CGameApplication* BattleGameApplication()
{
    return dynamic_cast<const CGameApplication*>(NK2dLib::g_pApplication);
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// The shown battle

SeaBattle* CInGameController::CurrentSeaBattle() const
{
    // Looked up at every use: an index below the battle count may still name an empty or another kind of slot.
    return dynamic_cast<SeaBattle*>(World::GetSeaBattle(m_battleIndex));
}

// Answers 0 when the local trader leads the first party and 1 in every other case, so a trader who
// belongs to neither party also counts as side 1.
std::uint8_t CInGameController::PlayerSide(const SeaBattle& battle) const
{
    return battle.GetFirstPartyTrader() != GetNetGame().GetLocalTraderIndex() ? 1 : 0;
}

// For orders that concern a whole side: a1 is the shown battle, a2 and a3 are the caller's.
// Nothing is sent when m_battleIndex names no sea battle.
void CInGameController::IssueBattleCommand(std::uint32_t type, std::uint32_t a2, std::uint32_t a3)
{
    if (CurrentSeaBattle())
        IssueBattleRecord(type, m_battleIndex, a2, a3, 0);
}

// Visits the ships marked selectedLocal, a mark that belongs to this machine, so the orders built
// on it go to the ships steered here. The callback gets the slot because battle commands address
// ships by slot. As a template defined in this source file, it can serve callers in this file
// alone.
template <class Each> void CInGameController::ForEachControlledShip(Each each)
{
    const SeaBattle* battle = CurrentSeaBattle();
    if (!battle)
        return;
    for (std::uint32_t slot = 0; slot < SeaBattleBase::SlotCount; ++slot)
        if (BattleShip* ship = battle->GetShip(slot); ship && ship->selectedLocal)
            each(slot, *ship);
}

// Translates a ship's index in the world's table, which selection and markers use, into its slot
// in the shown battle, which commands use. Gives -1 when no battle is shown or the ship isn't in
// it.
std::int32_t CInGameController::FindBattleSlotOfShip(std::uint16_t ship) const
{
    const SeaBattle* battle = CurrentSeaBattle();
    if (!battle)
        return -1;
    for (std::uint32_t slot = 0; slot < SeaBattleBase::SlotCount; ++slot)
        if (const BattleShip* b = battle->GetShip(slot); b && b->shipIndex == ship)
            return static_cast<std::int32_t>(slot);
    return -1;
}

BattleShip* CInGameController::FindBattleShip(std::uint16_t ship) const
{
    // A slot of 0 or more proves that the battle exists, which is why the second lookup is used
    // without a null test.
    const std::int32_t slot = FindBattleSlotOfShip(ship);
    return slot < 0 ? nullptr : CurrentSeaBattle()->GetShip(static_cast<std::uint32_t>(slot));
}

// Stores the index in any mode, but the view follows only in mode 2. Code that sets the index
// before switching to that mode has to set it again afterwards, as EnterSeaBattle does.
void CInGameController::SetBattleIndex(std::uint16_t battle)
{
    m_battleIndex = battle;
    if (m_mode == 2)
        ShowBattleInView(battle);
}

void CInGameController::ShowBattleInView(std::uint16_t battle)
{
    // 0xFFFF stands for no battle: the view is neither opened nor changed. Otherwise the screen is
    // created on first need.
    if (battle == 0xFFFF)
        return;
    if (!m_seaBattle)
        OpenSeaBattleView();
    m_seaBattle->ShowBattle(battle);
}

std::int32_t CInGameController::GetSelectedBattleShip() const
{
    // Without a battle screen the answer is 0xFFFF, the same value that stands for no ship
    // elsewhere in this class.
    return m_seaBattle ? m_seaBattle->GetSelectedShip() : 0xFFFF;
}

// ---------------------------------------------------------------------------------------------------------------
// Entering and leaving

void CInGameController::EnterSeaBattle(std::uint16_t battle)
{
    m_inBattle = 1;
    // Must come before the selection is changed below; LeaveSeaBattle calls the counterpart,
    // RestoreBattleConvoy.
    RememberBattleConvoy();
    // Looked up by the argument, because m_battleIndex doesn't hold this battle yet. The convoy
    // stays 0xFFFF if the local trader leads neither party.
    const auto* entry = dynamic_cast<const SeaBattle*>(World::GetSeaBattle(battle));
    std::uint16_t convoy = 0xFFFF;
    if (entry && LocalTraderValid())
    {
        const std::uint32_t local = GetNetGame().GetLocalTraderIndex();
        if (entry->GetFirstPartyTrader() == local)
            convoy = entry->GetPartyConvoy(0);
        else if (entry->GetSecondPartyTrader() == local)
            convoy = entry->GetPartyConvoy(1);
    }
    // Set twice on purpose: the first call has the index in place while the mode changes, the
    // second reaches the view, which SetBattleIndex leaves alone outside mode 2.
    SetBattleIndex(battle);
    SetMode(2);
    SetBattleIndex(battle);

    if (const SeaBattle* shown = CurrentSeaBattle())
        for (std::uint32_t slot = 0; slot < SeaBattleBase::SlotCount; ++slot)
            if (const BattleShip* ship = shown->GetShip(slot))
                AddBattleShipMarker(static_cast<std::uint16_t>(ship->shipIndex));

    if (const CKonvoi* own = World::GetLiveKonvoi(convoy))
    {
        // Follows the convoy's chain of ships and selects each one. The walk ends at the first
        // index without a live ship, and the table size bounds it, so a chain that loops back
        // can't hang the game.
        std::uint16_t ship = own->firstShip;
        for (std::uint32_t steps = 0; steps < World::GetSchiffTableSize(); ++steps)
        {
            const CSchiff* s = World::GetLiveSchiff(ship);
            if (!s)
                break;
            SelectShip(ship);
            ship = s->next;
        }
    }
    // Works on the selection just built and sets selectedLocal at once, so the walk over
    // controlled ships right below already finds them without waiting for the commands to be
    // carried out.
    ControlSelectedBattleShips();
    ForEachControlledShip(
        [this](std::uint32_t slot, BattleShip&)
        {
            // The same command that RaiseSail sends with 1 and LowerSail with -1, here with 4. The
            // next one clears the flag that SetControlledShipsFlag sets.
            IssueBattleRecord(CmdBattleShipSetValue, m_battleIndex, slot, 4, 0);
            IssueBattleRecord(CmdBattleShipSetFlagA, m_battleIndex, slot, 0, 0);
        });
    ShowSelectedAmmunition();
}

// Leaves whichever battle is current; the index passed in is ignored. m_battleIndex itself isn't
// reset here.
void CInGameController::LeaveSeaBattle(std::uint16_t)
{
    m_inBattle = 0;
    SetMode(0);
    RestoreBattleConvoy();
}

void CInGameController::CloseSeaBattleView()
{
    CloseSeaBattleScreen();
}

void CInGameController::OpenSeaBattleView()
{
    // A screen from an earlier battle goes first, so at most one exists.
    CloseSeaBattleScreen();
    m_seaBattle = std::make_unique<CSeaBattleScreen>(1);
    m_seaBattle->Init(nullptr);
    CSeaBattleScreen& screen = *m_seaBattle;
    screen.battlePointSignal.connect(SigC::slot(*this, &CInGameController::OnBattleMapClicked));
    screen.battleRectSignal.connect(SigC::slot(*this, &CInGameController::OnBattleViewSignal));
    screen.zoomChanged.connect(SigC::slot(*this, &CInGameController::OnBattleZoomChanged));
    screen.cameraMoved.connect(SigC::slot(*this, &CInGameController::OnBattleViewMoved));
    // Press and release share one handler and differ by the bound value, 1 and 0, so the flag
    // holds for as long as the button is down.
    screen.rightButtonPressed.connect(sigc::bind(SigC::slot(*this, &CInGameController::OnBattleSideFlag), 1u));
    screen.rightButtonReleased.connect(sigc::bind(SigC::slot(*this, &CInGameController::OnBattleSideFlag), 0u));
    // The side menu may have been opened before this view existed, so the new view has to be told
    // now.
    TellBattleViewOfSideMenu();
}

// ---------------------------------------------------------------------------------------------------------------
// The ships the player steers

void CInGameController::ControlBattleShip(std::uint16_t ship)
{
    // A ship that isn't in the shown battle is passed over silently, so callers may hand in any
    // selected ship.
    const std::int32_t slot = FindBattleSlotOfShip(ship);
    if (slot < 0)
        return;
    // Only this machine's mark changes now; command 26 gives every machine the shared one.
    CurrentSeaBattle()->GetShip(static_cast<std::uint32_t>(slot))->selectedLocal = 1;
    IssueBattleRecord(CmdBattleShipSetFlagB, m_battleIndex, static_cast<std::uint32_t>(slot), 1, 0);
}

void CInGameController::ReleaseBattleShip(std::uint16_t ship)
{
    const std::int32_t slot = FindBattleSlotOfShip(ship);
    if (slot < 0)
        return;
    // The reverse of ControlBattleShip: the local mark drops at once, so the next order from this
    // machine skips the ship, and the command carries the change to the others.
    CurrentSeaBattle()->GetShip(static_cast<std::uint32_t>(slot))->selectedLocal = 0;
    IssueBattleRecord(CmdBattleShipSetFlagB, m_battleIndex, static_cast<std::uint32_t>(slot), 0, 0);
}

void CInGameController::ControlSelectedBattleShips()
{
    // A copy, so that a change to the selection while the loop runs can't invalidate the
    // iteration. A key is a kind bit with the index in its low 16 bits: ShipKey | 7 means ship 7,
    // and keys without the ShipKey bit are skipped.
    const std::vector<std::uint32_t> keys = m_selection;
    for (std::uint32_t key : keys)
        if ((key & ShipKey) != 0)
            ControlBattleShip(static_cast<std::uint16_t>(key & 0xFFFF));
}

void CInGameController::ReleaseSelectedBattleShips()
{
    const std::vector<std::uint32_t> keys = m_selection;
    for (std::uint32_t key : keys)
        if ((key & ShipKey) != 0)
            ReleaseBattleShip(static_cast<std::uint16_t>(key & 0xFFFF));
    // Last, because the selection is what says which ships to release; cleared earlier, the ships
    // would stay marked as controlled.
    ClearSelection();
}

void CInGameController::ControlOnlyShip(std::uint16_t ship)
{
    // With no ship given, the present selection and control stay as they are.
    if (ship == 0xFFFF)
        return;
    // The old ships are released while they are still selected, then the new one is selected and
    // controlled. The panel comes last because it is worked out from the selection.
    ReleaseSelectedBattleShips();
    SelectShip(ship);
    ControlBattleShip(ship);
    ShowSelectedAmmunition();
}

// Goes through the selected ships once and derives two things: the ammunition they share, for the
// convoy panel, and m_sailLevel, which RaiseSail and LowerSail check. Selected ships outside the
// shown battle count for neither.
void CInGameController::ShowSelectedAmmunition()
{
    std::int32_t shared = -1;
    bool differ = false;
    std::uint32_t highestSail = 0;
    for (std::uint32_t key : m_selection)
    {
        const BattleShip* ship =
            (key & ShipKey) != 0 ? FindBattleShip(static_cast<std::uint16_t>(key & 0xFFFF)) : nullptr;
        if (!ship)
            continue;
        highestSail = std::max<std::uint32_t>(highestSail, ship->sailTarget);
        if (shared == -1)
            shared = ship->ammunition;
        else if (shared != ship->ammunition)
            differ = true;
    }
    // The ship with the most sail decides. Targets of 100 and 150 give 150 / 50 = 3; a target of
    // 250 would give 5 and is held at 4.
    m_sailLevel = static_cast<std::uint8_t>(std::min<std::uint32_t>(highestSail / kSailStep, kTopSailLevel));
    // The buttons run opposite to the ammunition numbers, hence 2 minus the value. Two ships with
    // ammunition 2 give button 0; ammunition 2 and 1 together give -1, as does a selection without
    // battle ships.
    ShowAmmunitionInConvoyPanel(shared < 0 || differ ? -1 : 2 - shared);
}

// Does nothing while the side menu is closed or has no convoy panel. Button -1 means there is no
// common ammunition to show.
void CInGameController::ShowAmmunitionInConvoyPanel(std::int32_t button)
{
    if (CSidemenuKonvoiScreen* panel = m_sideMenu ? m_sideMenu->GetConvoyPanel() : nullptr)
        panel->SelectAmmunition(button);
}

// ---------------------------------------------------------------------------------------------------------------
// The battle screen's signals and the orders

std::int32_t CInGameController::OnBattleMapClicked(NK2dLib::CScreenPoint point, std::uint32_t flags)
{
    // Turns the clicked pixel into a point of the sea and sends every controlled ship there.
    // Without ships in the scene, a battle view or an application there is nothing to measure
    // against, and the click is dropped.
    const CSeaBattleView* view = m_seaBattle ? m_seaBattle->GetView() : nullptr;
    if (!g_pSceneFacade || !g_pSceneFacade->Ships() || !view || !NK2dLib::g_pApplication)
        return 0;
    const std::int32_t x = point.x;
    const std::int32_t y = point.y;
    const float s = view->GetZoom();
    const float ox = view->GetLeft();
    const float oy = view->GetBottom();
    const auto height = static_cast<float>(NK2dLib::g_pApplication->GetScreenHeight());
    // Each product to whole units first, as the view's own mapping does.
    const auto seaX =
        static_cast<std::int32_t>(static_cast<float>(static_cast<std::int32_t>(s * static_cast<float>(x))) + ox);
    // The screen counts y from the top, the sea from the view's bottom edge, so y is subtracted
    // from the height. With zoom 2, height 600, bottom 50 and y 100 this is 1200 + 50 - 200 =
    // 1050.
    const auto seaY =
        static_cast<std::int32_t>(static_cast<float>(static_cast<std::int32_t>(s * height)) + oy -
                                  static_cast<float>(static_cast<std::int32_t>(s * static_cast<float>(y))));
    // A click with the lowest flag bit set, or one made in mode 6, gives no steering order.
    if ((flags & 1) != 0 || m_mode == 6)
        return 0;
    // Only y is scaled for the order; a seaY of 1000 becomes 1020 after the fraction is cut off.
    // seaX is sent as it is.
    const auto steerY = static_cast<std::int32_t>(static_cast<float>(seaY) * kSteerScale);
    ForEachControlledShip(
        [&](std::uint32_t slot, BattleShip&)
        {
            // The position takes up a3 and a4, so battle and slot share a1: the battle in the low
            // 16 bits, the slot in the eight above. Battle 3 and slot 5 make 0x00050003.
            IssueBattleRecord(CmdBattleShipSteer, (m_battleIndex & 0xFFFFu) | (slot & 0xFF) << 16, 0x0000FFFF,
                              static_cast<std::uint32_t>(seaX), static_cast<std::uint32_t>(steerY));
        });
    return 0;
}

void CInGameController::OnBattleZoomChanged(float zoom, std::int32_t a, std::int32_t b)
{
    // The view range is needed to turn y round for the minimap, so without a battle nothing is
    // updated.
    const SeaBattle* battle = CurrentSeaBattle();
    if (!m_sideMinimap || !battle || !NK2dLib::g_pApplication)
        return;
    DebugPrint("Minimap Zoom set to %f\n", zoom);
    m_sideMinimap->SetBattleMapScale(zoom);
    const auto width = static_cast<float>(NK2dLib::g_pApplication->GetScreenWidth());
    const auto height = static_cast<float>(NK2dLib::g_pApplication->GetScreenHeight());
    // Minimap y runs the other way from sea y, so it is taken off the range. With range 2000,
    // height 768, zoom 1 and b 500, the centre lies at 2000 - (384 + 500) = 1116.
    const auto range = static_cast<float>(battle->GetViewRange());
    m_sideMinimap->CenterMinimaps(static_cast<std::int16_t>(static_cast<float>(a) - (width - 256.0f) * zoom * 0.5f),
                                  static_cast<std::int16_t>(range - (height * zoom * 0.5f + static_cast<float>(b))));
}

void CInGameController::OnBattleViewMoved(std::int16_t a, std::int16_t b)
{
    const CSeaBattleView* view = m_seaBattle ? m_seaBattle->GetView() : nullptr;
    if (!m_sideMinimap || !view || !CurrentSeaBattle())
        return;
    // The masks undo the sign of the 16-bit arguments: a position of 40000 arrives as -25536 and
    // becomes 40000 again. A move goes through the zoom handler with the unchanged zoom, which
    // recentres the minimap.
    OnBattleZoomChanged(view->GetZoom(), a & 0xFFFF, b & 0xFFFF);
    m_sideMinimap->SetMinimapsDrawMode(1);
}

void CInGameController::OnBattleSideFlag(std::uint32_t value)
{
    // Value is 1 on pressing the right button and 0 on releasing it, and it applies to the
    // player's whole side rather than to the controlled ships.
    if (const SeaBattle* battle = CurrentSeaBattle())
        IssueBattleCommand(CmdBattleSetSideFlag, PlayerSide(*battle), value);
}

void CInGameController::SetControlledShipsFlag(bool value)
{
    ForEachControlledShip([&](std::uint32_t slot, BattleShip&)
                          { IssueBattleRecord(CmdBattleShipSetFlagA, m_battleIndex, slot, value ? 1 : 0, 0); });
}

void CInGameController::RetreatOwnSide()
{
    if (const SeaBattle* battle = CurrentSeaBattle())
        IssueBattleCommand(CmdBattleSideRetreat, PlayerSide(*battle), 0);
}

void CInGameController::OrderOtherSide()
{
    // Names the opposing side in the surrender command: a player on side 0 sends 1, a player on
    // side 1 sends 0.
    if (const SeaBattle* battle = CurrentSeaBattle())
        IssueBattleCommand(CmdBattleSideSurrender, 1u - PlayerSide(*battle), 0);
}

void CInGameController::SetAmmunitionButton(std::int32_t button)
{
    // The inverse of the mapping in ShowSelectedAmmunition: button 0 gives ammunition 2, button 1
    // gives 1, and any other value gives 0. The two must be changed together.
    const std::uint32_t choice = button == 0 ? 2 : button == 1 ? 1 : 0;
    ForEachControlledShip([&](std::uint32_t slot, BattleShip&)
                          { IssueBattleRecord(CmdBattleShipOrder, m_battleIndex, slot, choice, 0); });
}

void CInGameController::RaiseSail()
{
    // m_sailLevel is the level of the selected ship with the most sail, as ShowSelectedAmmunition
    // last worked it out. The step itself goes to every controlled ship as a relative change of 1.
    if (m_sailLevel >= kTopSailLevel)
        return;
    ForEachControlledShip([&](std::uint32_t slot, BattleShip&)
                          { IssueBattleRecord(CmdBattleShipSetValue, m_battleIndex, slot, 1, 0); });
}

void CInGameController::LowerSail()
{
    if (m_sailLevel == 0)
        return;
    // The step of -1 travels in an unsigned field as 0xFFFFFFFF, so whoever carries out the
    // command has to read it as signed.
    ForEachControlledShip(
        [&](std::uint32_t slot, BattleShip&)
        { IssueBattleRecord(CmdBattleShipSetValue, m_battleIndex, slot, static_cast<std::uint32_t>(-1), 0); });
}

void CInGameController::OnBattleShipAmmunition(std::uint16_t battle, std::uint16_t slot, std::uint8_t choice)
{
    const auto* entry = dynamic_cast<const SeaBattle*>(World::GetSeaBattle(battle));
    // The slot is tested against SlotCount before it is used, and the battle is the one named by
    // the caller, which needn't be the one shown.
    const BattleShip* ship = entry && slot < SeaBattleBase::SlotCount ? entry->GetShip(slot) : nullptr;
    // The panel follows the chosen ship alone. A choice above 2 is refused because 2 - choice
    // would no longer be a button number.
    if (ship && m_chosenShip != 0xFFFF && ship->shipIndex == m_chosenShip && choice <= 2)
        ShowAmmunitionInConvoyPanel(2 - choice);
}

// ---------------------------------------------------------------------------------------------------------------
// The side minimap

void CInGameController::OpenSideMinimap()
{
    // Opening it again only raises the existing window, so its signals are never connected twice.
    if (m_sideMinimap)
    {
        m_sideMinimap->BringToFront();
        return;
    }
    m_sideMinimap = std::make_unique<CSidemenuMinimapScreen>(1);
    m_sideMinimap->Init(nullptr);
    if (const CGameApplication* application = BattleGameApplication())
        m_sideMinimap->MoveTo(LayoutTable::GetPopupPos(*application));
    m_sideMinimap->townClicked.connect(SigC::slot(*this, &CInGameController::OnMinimapTownClicked));
    m_sideMinimap->convoyClicked.connect(SigC::slot(*this, &CInGameController::OnMinimapConvoyClicked));
    m_sideMinimap->pointClicked.connect(SigC::slot(*this, &CInGameController::OnMinimapPointClicked));
    m_sideMinimap->videoFadedOut.connect(SigC::slot(*this, &CInGameController::OnMinimapVideoEnded));
    UpdateRankBar();
}

void CInGameController::CloseSideMinimap()
{
    if (!m_sideMinimap)
        return;
    m_sideMinimap->Close();
    m_sideMinimap.reset();
}

// Grades a town for the local trader: 0 unknown or no valid trader, 1 known, 2 known with one of
// the trader's convoys there, 3 with a trading post, 4 with both. A post therefore adds 2 to the
// value and a convoy adds 1.
std::int32_t CInGameController::MinimapTownState(std::uint8_t town) const
{
    if (!LocalTraderValid())
        return 0;
    const std::uint32_t local = GetNetGame().GetLocalTraderIndex();
    const CHaendler* trader = World::GetHaendler(static_cast<std::uint16_t>(local));
    if (!trader->KnowsTown(town))
        return 0;
    bool convoyThere = false;
    std::uint16_t convoy = trader->firstKonvoi;
    // Follows the owner's chain of convoys until one is in the town or the chain ends; the table
    // size bounds the walk should the chain ever loop.
    for (std::uint32_t steps = 0; steps < World::GetKonvoiTableSize() && !convoyThere; ++steps)
    {
        const CKonvoi* k = World::GetLiveKonvoi(convoy);
        if (!k)
            break;
        convoyThere = k->town == town;
        convoy = k->nextOfOwner;
    }
    const bool post = World::GetKontor(static_cast<std::uint16_t>(local), town, false) != nullptr;
    return post ? (convoyThere ? 4 : 3) : (convoyThere ? 2 : 1);
}

void CInGameController::ShowMinimapTown(std::uint8_t town)
{
    const CStadt* t = World::GetStadt(town);
    if (!m_sideMinimap || !t)
        return;
    // An unknown town gets its icon too, with state 0. Calling this for a town that already has an
    // icon just refreshes its state.
    const auto state = static_cast<std::uint16_t>(MinimapTownState(town));
    // By the town's index, which names its tooltip and its clicks; a town founded later gets its icon here too.
    if (!m_sideMinimap->HasTownIcon(town))
        m_sideMinimap->AddTownIcon(town, t->WholeX(), t->WholeY(), state);
    m_sideMinimap->SetTownIconValue(town, state);
}

void CInGameController::SetMinimapMode(std::int32_t mode, std::uint8_t argument)
{
    if (!m_sideMinimap)
        return;
    m_sideMinimap->SetMapMode(mode, argument);
    // Everything is cleared before refilling, since the kinds of marker differ by mode: towns in 1
    // and 2, convoys in 2 as well, battle ships in 3 and 4. Other modes are left empty.
    m_sideMinimap->ClearTownIcons();
    m_sideMinimap->ClearMarkers();
    m_sideMinimap->ClearBattleMarkers();
    if (mode == 1 || mode == 2)
        for (std::uint8_t t = 0; t < World::GetTownCount(); ++t)
            ShowMinimapTown(t);
    if (mode == 2)
    {
        std::uint16_t* collected = nullptr;
        const std::uint32_t count = CollectSeaObjectIdsInRange(collected, 0, 10000);
        // The array filled by the call is owned here from now on and freed with this block.
        // AddConvoyMarker passes over ids that aren't live convoys.
        const std::unique_ptr<std::uint16_t[]> ids(collected);
        for (std::uint32_t i = 0; i < count; ++i)
            AddConvoyMarker(ids[i]);
    }
    if (mode == 3 || mode == 4)
        if (const SeaBattle* battle = CurrentSeaBattle())
            for (std::uint32_t slot = 0; slot < SeaBattleBase::SlotCount; ++slot)
                if (const BattleShip* ship = battle->GetShip(slot))
                    AddBattleShipMarker(static_cast<std::uint16_t>(ship->shipIndex));
}

// Refreshes what is already on the minimap according to its mode. Convoy markers aren't moved
// here.
void CInGameController::UpdateMinimapMarkers()
{
    if (!m_sideMinimap)
        return;
    const std::int32_t mode = m_sideMinimap->GetMapMode();
    if (mode == 1 || mode == 2)
    {
        for (std::uint8_t t = 0; t < World::GetTownCount(); ++t)
        {
            if (!World::GetStadt(t))
                continue;
            ShowMinimapTown(t);
            // The town's flag is set if at least one selected convoy lies there; selected ships
            // don't count, as only keys with the ConvoyKey bit are looked up.
            const bool selectedThere = std::any_of(m_selection.begin(), m_selection.end(),
                                                   [t](std::uint32_t key)
                                                   {
                                                       const CKonvoi* k = (key & ConvoyKey) != 0
                                                                              ? World::GetLiveKonvoi(key & 0xFFFF)
                                                                              : nullptr;
                                                       return k && k->town == t;
                                                   });
            m_sideMinimap->SetTownIconFlag(t, selectedThere);
        }
        return;
    }
    if (mode != 3 && mode != 4)
        return;
    const SeaBattle* battle = CurrentSeaBattle();
    if (!battle)
        return;
    // Battle positions keep their fraction in the low 16 bits, so >> 16 gives whole units, and y
    // is turned round against the range: with range 2000, a y of 300 is drawn at 1700.
    const std::int32_t range = battle->GetViewRange();
    for (std::uint32_t slot = 0; slot < SeaBattleBase::SlotCount; ++slot)
    {
        const BattleShip* ship = battle->GetShip(slot);
        if (!ship)
            continue;
        const auto id = static_cast<std::uint16_t>(ship->shipIndex);
        // This test must stay first: a ship that is withdrawing or gone has no marker after this,
        // and the next branch would otherwise add it again on the following pass.
        if ((ship->flags & (BATTLESHIP_WITHDRAWING | BATTLESHIP_GONE)) != 0)
            m_sideMinimap->RemoveBattleMarker(id);
        else if (!m_sideMinimap->HasBattleMarker(id))
            AddBattleShipMarker(id);
        else if ((ship->flags & BATTLESHIP_SINKING) != 0)
        {
            // A sinking ship keeps its marker in state 5 and its position is no longer updated.
            // The marker goes by ship index, the overlay below by slot.
            m_sideMinimap->SetBattleMarkerState(id, 5);
            ShipSelectionOverlays::Get().MarkShip(slot, false);
        }
        else
            m_sideMinimap->SetBattleMarkerPosition(id, static_cast<std::int16_t>(ship->x >> 16),
                                                   static_cast<std::int16_t>(range - (ship->y >> 16)));
    }
}

void CInGameController::UpdateRankBar()
{
    if (!m_sideMinimap || !LocalTraderValid())
        return;
    const CHaendler* trader = World::GetHaendler(static_cast<std::uint16_t>(GetNetGame().GetLocalTraderIndex()));
    const std::uint8_t rank = trader->GetRank();
    // Ranks beyond the table get a computed range 1000 points wide instead of a read past its end.
    if (rank < RankPointRanges.size())
        m_sideMinimap->SetXPRange(RankPointRanges[rank].low, RankPointRanges[rank].high);
    else
        m_sideMinimap->SetXPRange((rank - 8) * 1000, (rank - 7) * 1000);
    // The whole points sit in the upper 16 bits of the raw value: 0x012C0000 is shown as 300.
    m_sideMinimap->SetXPValue(static_cast<std::int16_t>(trader->rankPoints.Raw() >> 16));
}

std::int32_t CInGameController::ConvoyMapState(const CKonvoi& convoy, bool battleShip) const
{
    // Checked before the owner, so a convoy with this flag shows as 4 even if it is the player's
    // own.
    if ((convoy.flags & 0x100) != 0)
        return 4;
    // 1 marks the local trader's own convoy, 2 another player's. Without a valid local trader
    // every player convoy is 2.
    if (convoy.kind == CONVOY_PLAYER)
        return LocalTraderValid() && convoy.owner == GetNetGame().GetLocalTraderIndex() ? 1 : 2;
    switch (convoy.kind)
    {
    case 3:
    case 4:
    case 5:
    case 8:
        return 4;
    case 11:
        // The one kind whose state depends on where it is drawn: 4 for a ship in battle, 3 on the
        // sea chart.
        return battleShip ? 4 : 3;
    default:
        return 3;
    }
}

void CInGameController::AddConvoyMarker(std::uint16_t convoy)
{
    const CKonvoi* k = World::GetLiveKonvoi(convoy);
    if (!m_sideMinimap || !k)
        return;
    m_sideMinimap->AddMarker(convoy, static_cast<std::int16_t>(k->WholeX()), static_cast<std::int16_t>(k->WholeY()),
                             static_cast<std::uint16_t>(ConvoyMapState(*k, false)));
    // After adding, because the highlight is set on a marker that must already exist. This keeps a
    // selected convoy highlighted when SetMinimapMode rebuilds the markers.
    if (IsConvoySelected(convoy))
        m_sideMinimap->SetMarkerState(convoy, kHighlight);
}

void CInGameController::RemoveConvoyMarker(std::uint16_t convoy)
{
    if (m_sideMinimap)
        m_sideMinimap->RemoveMarker(convoy);
}

void CInGameController::HighlightConvoyMarker(std::uint16_t convoy)
{
    if (m_sideMinimap)
        m_sideMinimap->SetMarkerState(convoy, kHighlight);
}

void CInGameController::UnhighlightConvoyMarker(std::uint16_t convoy)
{
    if (m_sideMinimap)
        m_sideMinimap->SetMarkerState(convoy, 0);
}

void CInGameController::AddBattleShipMarker(std::uint16_t ship)
{
    // A ship found here also proves that the shown battle exists, which the use of its view range
    // below relies on.
    const BattleShip* b = FindBattleShip(ship);
    if (!m_sideMinimap || !b)
        return;
    const CSchiff* record = World::GetLiveSchiff(ship);
    const CKonvoi* convoy = record ? World::GetLiveKonvoi(record->convoy) : nullptr;
    // The convoy decides if the ship still has one, even while it sinks; UpdateMinimapMarkers then
    // sets 5 on its next pass. Without a convoy it is 5 for a sinking ship and 3 otherwise.
    const std::int32_t state = convoy ? ConvoyMapState(*convoy, true) : (b->flags & BATTLESHIP_SINKING) != 0 ? 5 : 3;
    m_sideMinimap->AddBattleMarker(ship, static_cast<std::int16_t>(b->x >> 16),
                                   static_cast<std::int16_t>(CurrentSeaBattle()->GetViewRange() - (b->y >> 16)),
                                   static_cast<std::uint16_t>(state));
    if (IsShipSelected(ship))
        m_sideMinimap->SetBattleMarkerState(ship, kHighlight);
}

void CInGameController::RemoveBattleShipMarker(std::uint16_t ship)
{
    if (m_sideMinimap)
        m_sideMinimap->RemoveBattleMarker(ship);
}

void CInGameController::HighlightBattleShipMarker(std::uint16_t ship)
{
    if (m_sideMinimap)
        m_sideMinimap->SetBattleMarkerState(ship, kHighlight);
}

void CInGameController::UnhighlightBattleShipMarker(std::uint16_t ship)
{
    if (m_sideMinimap)
        m_sideMinimap->SetBattleMarkerState(ship, 0);
}

void CInGameController::OnMinimapTownClicked(std::uint8_t town)
{
    // Treated as a click on the sea chart at the town's own position, with the same last argument
    // as a click on open water in OnMinimapPointClicked.
    if (const CStadt* t = town < World::GetTownCount() ? World::GetStadt(town) : nullptr)
        OnSeaChartClick(t->WholeX(), t->WholeY(), 2);
}

bool CInGameController::OnMinimapConvoyClicked(std::uint16_t convoy)
{
    // Other traders' convoys can't be selected from the minimap; false reports that nothing was
    // done.
    if (!IsOwnConvoy(convoy))
        return false;
    SelectConvoy(convoy);
    return true;
}

void CInGameController::OnMinimapPointClicked(std::int32_t x, std::int32_t y)
{
    OnSeaChartClick(x, y, 2);
}

void CInGameController::OnMinimapVideoEnded()
{
    if (!m_sideMinimap)
        return;
    // The video is stopped and hidden only if none is marked as playing any more.
    if (!m_videoPlaying)
    {
        m_sideMinimap->StopVideo();
        m_sideMinimap->ShowVideo(false);
    }
    m_sideMinimap->SetCaption(u"");
}

// ---------------------------------------------------------------------------------------------------------------
// The side menu and the top menu in a battle

void CInGameController::CloseSideMenu()
{
    // Cut before the menu goes, since the signal belongs to its convoy panel.
    m_ammunitionConnection.disconnect();
    if (!m_sideMenu)
        return;
    m_sideMenu->Close();
    m_sideMenu.reset();
    // After the reset, because the view is told whatever m_sideMenu holds at this moment.
    TellBattleViewOfSideMenu();
}

void CInGameController::TellBattleViewOfSideMenu()
{
    if (CSeaBattleView* view = m_seaBattle ? m_seaBattle->GetView() : nullptr)
        view->SetSideMenuShown(m_sideMenu != nullptr);
}

void CInGameController::OpenBattleSideMenu()
{
    // The lines below use m_sideMenu without a test, so ShowSideMenu has to leave one in place.
    // The convoy panel is fetched after Rebuild, so the connection is made to the panel of the new
    // layout.
    ShowSideMenu();
    m_sideMenu->Rebuild(2);
    m_sideMenu->SetConvoy(World::GetLiveKonvoi(GetPlayerConvoy()));
    m_sideMenu->SetShip(World::GetLiveSchiff(m_chosenShip));
    if (CSidemenuKonvoiScreen* panel = m_sideMenu->GetConvoyPanel())
        m_ammunitionConnection =
            panel->ammunitionSelected.connect(SigC::slot(*this, &CInGameController::SetAmmunitionButton));
    if (const SeaBattle* battle = CurrentSeaBattle())
    {
        std::vector<CSchiff*> ships;
        battle->ListConvoyShips(ships);
        for (CSchiff* ship : ships)
            m_sideMenu->AddBattleShip(ship);
    }
    TellBattleViewOfSideMenu();
}

void CInGameController::UpdateBattleTopMenuToggle()
{
    const SeaBattle* battle = CurrentSeaBattle();
    if (!m_topMenus || !battle)
        return;
    const std::int32_t status = battle->GetPlayerPartyStatus();
    constexpr int button = 2;
    // A check button takes the state without its toggled signal, also into its look while disabled.
    m_topMenus->SetChecked(button, status == 1);
    m_topMenus->SetButtonEnabled(button, status == 1);
}

void CInGameController::UpdateBattleTopMenuButton4()
{
    const SeaBattle* battle = CurrentSeaBattle();
    if (!m_topMenus || !battle)
        return;
    // Needs status -1 where button 2 needs 1, so the two are never enabled by the same status.
    m_topMenus->SetButtonEnabled(4, battle->GetPlayerPartyStatus() == -1);
}

// ---------------------------------------------------------------------------------------------------------------
// The preparation dialog

void CInGameController::OpenPrepareSeabattleControl(std::int32_t variant, const std::u16string& text,
                                                    std::uint16_t battle, std::uint16_t convoy)
{
    // A second opening would begin another blocking dialog with only one close to end it.
    if (m_prepareSeabattle)
        return;
    RegisterDialog(kPrepareSeabattleDialog);
    BeginBlockingDialog();
    m_prepareSeabattle = std::make_unique<CPrepareSeabattleScreen>(1);
    CPrepareSeabattleScreen& screen = *m_prepareSeabattle;
    screen.Init(nullptr);
    screen.SetModal(true);
    CenterDialogScreen(screen);
    screen.ConnectClosed(SigC::slot(*this, &CInGameController::ClosePrepareSeabattleControl));
    screen.ConnectChoice(SigC::slot(*this, &CInGameController::OnPrepareSeabattleChoice));

    screen.SetMode(variant);
    std::vector<CSchiff*> ships;
    // If the index names no sea battle, the list stays empty and the dialog still opens.
    if (const auto* entry = dynamic_cast<const SeaBattle*>(World::GetSeaBattle(battle)))
        entry->ListConvoyShips(ships);
    screen.SetShips(ships);
    std::u16string opponent;
    CNamensregister::Get().FormatName(false, convoy, opponent);
    screen.SetAttacker(opponent);
    screen.SetText(text);
    std::u16string line;
    // The first listed ship stands for the whole side, with 4 used when there is none. A nation at
    // or above NationCount, or no valid local trader, leaves the line empty.
    const std::uint8_t nation = ships.empty() || !ships.front() ? 4 : ships.front()->GetNation();
    if (nation < World::NationCount && LocalTraderValid())
    {
        std::u16string name;
        FormatNationName(name, nation);
        const std::uint8_t level = World::GetHaendler(static_cast<std::uint16_t>(GetNetGame().GetLocalTraderIndex()))
                                       ->GetReputationLevel(nation);
        std::u16string standing;
        FormatReputationLevelTextB(standing, level);
        line = NTextTable::Format(NTextIds::BattleNationLine, name, standing);
    }
    screen.SetRatio(line);
    // Kept for OnPrepareSeabattleChoice, whose signal brings only the choice. m_battleIndex isn't
    // used, as this battle needn't be the one shown.
    m_prepareBattle = battle;
}

void CInGameController::ClosePrepareSeabattleControl()
{
    if (!m_prepareSeabattle)
        return;
    // Its own closed signal may be closing it: the screen waits for the next frame to go.
    RetireScreen(m_prepareSeabattle);
    EndBlockingDialog();
    UnregisterDialog(kPrepareSeabattleDialog);
}

void CInGameController::OpenTownEntrance(std::uint8_t town)
{
    if (m_townEntrance)
        return;
    RegisterDialog(kTownEntranceDialog);
    BeginBlockingDialog();
    CloseTransientDialogs();
    m_townEntrance = std::make_unique<CStadteingangScreen>(1);
    CStadteingangScreen& screen = *m_townEntrance;
    screen.Init(nullptr);
    screen.SetModal(true);
    CenterDialogScreen(screen);
    // The index is checked before the lookup; without a town the dialog still opens, with nation
    // 255 and no town description.
    const CStadt* stadt = town < World::GetTownCount() ? World::GetStadt(town) : nullptr;
    std::u16string name;
    CNamensregister::Get().GetName(5, town, name);
    screen.SetTownName(name);
    screen.SetNation(stadt ? stadt->nation : 255);
    screen.SetDescription(NTextTable::Get(NTextIds::NoteTown), u"");
    screen.SetTownDescription(stadt ? TownInfoText(*stadt) : std::u16string());
    NotificationQueue& queue = GetNetGame().GetNotifications();
    // The answers in the queue's order: accept, decline, the third.
    const std::uint32_t captions[] = {NTextIds::TownEntranceEnter, NTextIds::TownEntranceSailOn,
                                      NTextIds::TownEntranceAttack};
    const SigC::Slot0<void> answers[] = {SigC::slot(queue, &NotificationQueue::OnAccept),
                                         SigC::slot(queue, &NotificationQueue::OnDecline),
                                         SigC::slot(queue, &NotificationQueue::OnThirdAnswer)};
    // Caption and answer are paired by position, so both arrays must keep the same order. The
    // buttons report to the notification queue, not to this controller.
    for (std::size_t i = 0; i < 3; ++i)
        screen.ConnectButton(screen.AddButton(NTextTable::Get(captions[i])), answers[i]);
}

void CInGameController::CloseTownEntrance()
{
    if (!m_townEntrance)
        return;
    // A button's own signal may be closing it: the screen waits for the next frame to go.
    RetireScreen(m_townEntrance);
    EndBlockingDialog();
    UnregisterDialog(kTownEntranceDialog);
}

void CInGameController::OpenSeabattleLostControl(std::uint16_t battle, std::uint16_t ship, std::uint32_t outcome)
{
    if (m_seabattleLost)
        return;
    RegisterDialog(kSeabattleLostDialog);
    BeginBlockingDialog();
    m_seabattleLost = std::make_unique<CSeabattleEndScreen>(1);
    CSeabattleEndScreen& screen = *m_seabattleLost;
    screen.Init(nullptr);
    screen.SetModal(true);
    NotificationQueue& queue = GetNetGame().GetNotifications();
    // Closing the window answers the notification instead of calling CloseSeabattleLostControl
    // directly.
    screen.ConnectClosed(SigC::slot(queue, &NotificationQueue::OnAccept));

    // The battle waits in its end state for this answer: its record still holds what was lost.
    const auto* entry = dynamic_cast<const SeaBattle*>(World::GetSeaBattle(battle));
    // Outcomes 0 and 1 share result 0, 2 becomes 1, and everything higher becomes 2.
    screen.SetResult(outcome <= 1 ? 0 : outcome == 2 ? 1 : 2);
    if (const CSchiff* record = World::GetLiveSchiff(ship); record && entry)
        screen.SetShip(record->type, entry->GetLoserShipCrew(), entry->GetLoserShipCannons());
    std::vector<std::pair<std::int32_t, std::int32_t>> goods;
    // Bounded by the stored count and by the array's size, so a count that is too large can't read
    // past the end. Amounts are cut to whole thousands: 5500 is listed as 5.
    if (entry)
        for (std::uint8_t i = 0; i < entry->loot.count && i < entry->loot.wares.size(); ++i)
            goods.emplace_back(entry->loot.wares[i], entry->loot.amounts[i] / 1000);
    screen.SetGoods(goods, entry ? entry->loot.extra : 0);
    screen.SetMoney(entry ? entry->loot.money : 0);
    // Runs once ship, goods and money are filled in, and centring follows it, so the window is
    // placed in its finished layout.
    screen.FinalLayout();
    CenterDialogScreen(screen);
}

void CInGameController::CloseSeabattleLostControl()
{
    if (!m_seabattleLost)
        return;
    // Its own closed signal may be closing it: the screen waits for the next frame to go.
    RetireScreen(m_seabattleLost);
    EndBlockingDialog();
    UnregisterDialog(kSeabattleLostDialog);
}

void CInGameController::OnPrepareSeabattleChoice(std::int32_t choice)
{
    const std::uint32_t trader = GetNetGame().GetLocalTraderIndex();
    // The opening orders of choices 0 to 3.
    constexpr std::uint32_t kOrders[] = {1, 4, 3, 2};
    if (choice >= 0 && choice <= 3)
        IssueBattleRecord(CmdBattleSideChoice, m_prepareBattle, trader, kOrders[choice], 0);
    else if (choice == 4)
        IssueBattleRecord(CmdBattleDialogChoice, m_prepareBattle, trader, 0, 0);
    else
        return;
    // The notification of an automatic kind ends with the choice.
    GetNetGame().GetNotifications().CloseIfAutomatic();
}
