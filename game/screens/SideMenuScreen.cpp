/*
 * Runs the strip at the side of the game view, which holds a convoy panel, a ship or goods list, a
 * goal panel and panels for ships in battle. Rebuild switches modes and replaces the convoy panel;
 * ship clicks and the goods tab go through it, and Update refreshes the open panels from the
 * world's records. Ships are held as table indices: m_selectedShip is the list's choice, m_ship
 * the one shown in the convoy panel, and Rebuild(0) clears the latter. The panels are created
 * under the strip's screen, so Close frees them before it.
 */
#include "SideMenuScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "BattleShip.h"
#include "Button.h"
#include "Drawable.h"
#include "GameApplication.h"
#include "InGameController.h"
#include "InGameFunctions.h"
#include "Konvoi.h"
#include "LayoutTable.h"
#include "LibraryGlobals.h"
#include "Schiff.h"
#include "SidemenuKonvoiScreen.h"
#include "SidemenuSchiffslisteScreen.h"
#include "SidemenuWarenlisteScreen.h"
#include "SpielzielScreen.h"
#include "World.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Marks no ship in m_ship and in the battle slots; table lookups narrow an index to 16 bits, so
// this value cannot also name a ship.
constexpr std::uint32_t kNoRecord = 0xFFFF;

const CGameApplication* SideMenuApplication()
{
    return dynamic_cast<const CGameApplication*>(NK2dLib::g_pApplication);
}

// The layout points of the display mode; without the game's application the strip stands as in display mode 0.
NK2dLib::CScreenPoint SideMenuPoint(bool second)
{
    if (const CGameApplication* application = SideMenuApplication())
        return second ? LayoutTable::GetWidgetPosB(*application) : LayoutTable::GetWidgetPosA(*application);
    return second ? NK2dLib::CScreenPoint{768, 405} : NK2dLib::CScreenPoint{768, 245};
}

// The index of a record of the world's ship table, kNoRecord for none or one outside the table.
std::uint32_t SideMenuShipIndex(const CSchiff* ship)
{
    const CSchiff* first = World::GetSchiff(0);
    if (!ship || !first)
        return kNoRecord;
    // std::less orders unrelated pointers too, where a plain < is unspecified; the subtraction
    // below is defined only once the pointer is known to lie in the table.
    const std::less<const CSchiff*> before;
    if (before(ship, first) || !before(ship, first + World::GetSchiffTableSize()))
        return kNoRecord;
    return static_cast<std::uint32_t>(ship - first);
}

std::int32_t SideMenuHeight(const ScreenController* panel)
{
    const NK2dLib::CDrawable* screen = panel ? panel->GetScreen() : nullptr;
    return screen ? std::abs(screen->GetRect().bottom - screen->GetRect().top) : 0;
}

std::u16string SideMenuNumber(std::int32_t value)
{
    // The longest value, -2147483648, needs 11 characters and the terminator; digits and sign are
    // widened one by one to UTF-16.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

void SideMenuToFront(const ScreenController* panel)
{
    if (NK2dLib::CDrawable* screen = panel ? panel->GetScreen() : nullptr)
        screen->BringToFront();
}

// Close has to run while the object still exists, before reset deletes it; the pointer is null
// afterwards, so a second call does nothing.
template <class T> void SideMenuFree(std::unique_ptr<T>& panel)
{
    if (!panel)
        return;
    panel->Close();
    panel.reset();
}
} // namespace

CSideMenuScreen::CSideMenuScreen(int) {}

// Defined here because the unique_ptr members need the panels' complete classes to delete them.
CSideMenuScreen::~CSideMenuScreen() = default;

void CSideMenuScreen::Init(NK2dLib::CDrawable* parent)
{
    if (!LoadScreen(parent, "side_Menu_800x600.screen"))
        return;
    // Added first and so tab 0, with the ships button as tab 1; OnTabSelected relies on these
    // numbers.
    if (auto* goods = FindControl<NK2dLib::CButton>("SI_Btn_Warenliste"))
    {
        goods->SetVisible(true);
        m_tabs.AddButton(goods);
    }
    if (auto* ships = FindControl<NK2dLib::CButton>("SI_Btn_Schiffsliste"))
    {
        ships->SetVisible(true);
        ships->SetEnabled(true);
        m_tabs.AddButton(ships);
    }
    m_background = FindControl("SI_Btn_Bg");
    ShowControl(m_background, true);
    m_tabs.selectionChanged.connect(SigC::slot(*this, &CSideMenuScreen::OnTabSelected));
    // Its background covers the strip whole: nothing below it need be drawn there.
    if (m_background && GetScreen())
        GetScreen()->SetHidesRightOfItself(true);
    PlaceScreen();
}

void CSideMenuScreen::Close()
{
    // The panels go before the base class closes the screen they were created under. Setting
    // m_mode to -1 makes the next Rebuild act even for the mode that was shown last.
    RemoveAllBattleShips();
    SideMenuFree(m_convoyPanel);
    m_mode = -1;
    m_ship = kNoRecord;
    m_convoy = nullptr;
    SideMenuFree(m_shipList);
    SideMenuFree(m_goodsList);
    SideMenuFree(m_gameGoal);
    m_tabs.Clear();
    m_background = nullptr;
    ScreenController::Close();
}

void CSideMenuScreen::PlaceScreen()
{
    const CGameApplication* application = SideMenuApplication();
    if (!application)
        return;
    switch (application->GetDisplayMode())
    {
    case 0:
        MoveTo({768, 0});
        break;
    case 1:
        MoveTo({1024, 0});
        break;
    default:
        break;
    }
}

void CSideMenuScreen::SetShip(CSchiff* ship)
{
    m_ship = SideMenuShipIndex(ship);
}

CSchiff* CSideMenuScreen::GetShip() const
{
    return m_ship == kNoRecord ? nullptr : World::GetSchiff(static_cast<std::uint16_t>(m_ship));
}

// The point is in screen coordinates and MoveTo works in the parent's: in a strip at (768, 0), the
// point (768, 245) becomes (0, 245).
void CSideMenuScreen::PlaceAt(ScreenController& panel, const NK2dLib::CScreenPoint& point)
{
    NK2dLib::CDrawable* screen = panel.GetScreen();
    if (!screen)
        return;
    const auto* parent = dynamic_cast<const NK2dLib::CDrawable*>(screen->GetParent());
    panel.MoveTo(parent ? parent->ScreenToLocal(point) : point);
}

void CSideMenuScreen::BringTabsToFront() const
{
    for (std::int32_t tab = 0; tab < m_tabs.GetCount(); ++tab)
        if (NK2dLib::CButton* button = m_tabs.GetButton(tab))
            button->BringToFront();
}

void CSideMenuScreen::Rebuild(std::int32_t mode)
{
    // Asking for the current mode does nothing, so callers such as FillShipList and SelectShip
    // need not check it, and the panel is not replaced needlessly.
    if (mode == -1 || mode == m_mode)
        return;
    // Set before the rest because SelectTab works only in modes 0 and 1, and because a nested
    // Rebuild(0) from a list then returns at once.
    m_mode = mode;
    SideMenuFree(m_convoyPanel);
    m_convoyPanel = std::make_unique<CSidemenuKonvoiScreen>();
    m_convoyPanel->InitEx(mode, -1, GetScreen());
    PlaceAt(*m_convoyPanel, SideMenuPoint(false));
    SideMenuToFront(m_convoyPanel.get());
    switch (mode)
    {
    case 0:
        RemoveAllBattleShips();
        m_ship = kNoRecord;
        // A list has to be open before ShowGameGoal, which places a new goal panel below it.
        if (!m_shipList && !m_goodsList)
            SelectTab(0);
        ShowGameGoal();
        break;
    case 1:
        RemoveAllBattleShips();
        ShowGameGoal();
        break;
    case 2:
        SideMenuFree(m_shipList);
        SideMenuFree(m_goodsList);
        SideMenuFree(m_gameGoal);
        break;
    default:
        break;
    }
    const bool tabs = mode != 2;
    for (std::int32_t tab = 0; tab < m_tabs.GetCount(); ++tab)
        ShowControl(m_tabs.GetButton(tab), tabs);
    ShowControl(m_background, tabs);
}

void CSideMenuScreen::SelectShip(std::int32_t ship)
{
    if (ship == -1)
    {
        m_selectedShip = -1;
        if (m_shipList)
            Rebuild(0);
        m_ship = kNoRecord;
        return;
    }
    // Kept even for a number outside the table; the next FillShipList with a convoy does not meet
    // it in the chain and goes back to no selection.
    m_selectedShip = ship;
    if (m_shipList)
        Rebuild(1);
    m_ship = ship >= 0 && ship < World::GetSchiffTableSize() ? static_cast<std::uint32_t>(ship) : kNoRecord;
}

void CSideMenuScreen::SelectTab(std::int32_t tab)
{
    if ((m_mode != 0 && m_mode != 1) || tab == -1)
        return;
    // A layout without the tab still opens its list.
    if (tab < m_tabs.GetCount())
        m_tabs.Select(tab);
    OnTabSelected(tab);
}

std::int32_t CSideMenuScreen::GetSelectedTab() const
{
    if ((!m_shipList && !m_goodsList) || m_mode == 2)
        return -1;
    const std::int32_t selected = m_tabs.GetSelected();
    return selected == 0 || selected == 1 ? selected : -1;
}

void CSideMenuScreen::OnTabSelected(std::int32_t tab)
{
    // The tab named for the goods opens the ship list and the one named for the ships the goods.
    if (tab == 0)
    {
        if (m_goodsList)
        {
            m_goodsList->Hide();
            // Opening the goods put the convoy panel in mode 0, so an older choice must not come
            // back marked in the ship list.
            m_selectedShip = -1;
        }
        ShowShipList();
    }
    else if (tab == 1)
    {
        if (m_shipList)
            m_shipList->Hide();
        ShowGoodsList();
    }
}

void CSideMenuScreen::ShowShipList()
{
    if (m_shipList)
    {
        m_shipList->Show();
        SideMenuToFront(m_shipList.get());
        BringTabsToFront();
        FillShipList();
        return;
    }
    m_shipList = std::make_unique<CSidemenuSchiffslisteScreen>();
    m_shipList->Init(GetScreen());
    PlaceAt(*m_shipList, SideMenuPoint(true));
    m_shipList->shipClicked.connect(SigC::slot(*this, &CSideMenuScreen::OnShipSelected));
    m_selectedShip = -1;
    BringTabsToFront();
    FillShipList();
}

void CSideMenuScreen::ShowGoodsList()
{
    if (m_goodsList)
    {
        m_goodsList->Show();
        SideMenuToFront(m_goodsList.get());
        BringTabsToFront();
        Rebuild(0);
        FillGoodsList();
        return;
    }
    m_goodsList = std::make_unique<CSidemenuWarenlisteScreen>();
    m_goodsList->Init(GetScreen());
    PlaceAt(*m_goodsList, SideMenuPoint(true));
    BringTabsToFront();
    // Only after m_goodsList is set: with no list at all, a change to mode 0 would select tab 0
    // and open the ship list.
    Rebuild(0);
    FillGoodsList();
}

void CSideMenuScreen::OnShipSelected(std::int32_t ship)
{
    // A second click on the chosen ship undoes the choice and returns to the convoy.
    if (m_selectedShip != -1 && m_selectedShip == ship)
    {
        m_selectedShip = -1;
        Rebuild(0);
        return;
    }
    if (ship < 0 || ship >= World::GetSchiffTableSize())
        return;
    m_selectedShip = ship;
    // Rebuild does nothing if another ship was already shown in mode 1; the panel then gets the
    // new ship through m_ship in the next Update.
    Rebuild(1);
    m_ship = static_cast<std::uint32_t>(ship);
}

// Compares the list with the convoy's chain: entries met on the way are updated, new ones added,
// and those left in unmet removed. With 4, 7 and 9 listed and a chain of 7 then 12, 7 is updated,
// 12 added, and 4 and 9 go.
void CSideMenuScreen::FillShipList()
{
    const CKonvoi* convoy = GetConvoy();
    if (!m_shipList || !convoy)
        return;
    std::vector<std::int32_t> unmet;
    for (std::int32_t position = 0; position < m_shipList->GetCount(); ++position)
        unmet.push_back(m_shipList->GetShipIndexAt(position));
    bool selectedMet = false;
    const std::uint32_t size = World::GetSchiffTableSize();
    // A chain that loops ends after as many steps as the table has ships.
    std::uint32_t steps = 0;
    for (std::uint32_t index = convoy->firstShip; index < size && steps < size; ++steps)
    {
        const CSchiff& ship = *World::GetSchiff(static_cast<std::uint16_t>(index));
        unmet.erase(std::remove(unmet.begin(), unmet.end(), static_cast<std::int32_t>(index)), unmet.end());
        const std::u16string text = SideMenuNumber(static_cast<std::int32_t>(index));
        if (m_shipList->Contains(index))
            m_shipList->UpdateEntry(index, ship.type, GetPercentOfMaximum(&ship), GetShipFillLevel(&ship), text);
        else
            m_shipList->AddEntry(index, ship.type, GetPercentOfMaximum(&ship), GetShipFillLevel(&ship), text);
        if (static_cast<std::int32_t>(index) == m_selectedShip)
            selectedMet = true;
        index = ship.next;
    }
    for (std::int32_t left : unmet)
        m_shipList->RemoveEntry(static_cast<std::uint32_t>(left));
    // The chosen ship is marked again only if it is still in the convoy; if it has left, the panel
    // returns to mode 0.
    m_shipList->DeselectAll();
    if (selectedMet)
        m_shipList->SelectShip(static_cast<std::uint32_t>(m_selectedShip));
    else if (m_selectedShip != -1)
    {
        m_selectedShip = -1;
        Rebuild(0);
    }
}

void CSideMenuScreen::FillGoodsList()
{
    const CKonvoi* convoy = GetConvoy();
    if (!m_goodsList || !convoy)
        return;
    for (std::int32_t ware = 0; ware < CSidemenuWarenlisteScreen::kWareCount; ++ware)
    {
        // The cargo counts thousandths of a unit.
        const std::int32_t units = convoy->cargo[static_cast<std::size_t>(ware)] / 1000;
        // The division drops the rest: 2999 thousandths show as 2 units, and 999 as 0, which also
        // marks the ware inactive.
        m_goodsList->SetAmountText(ware, SideMenuNumber(units));
        m_goodsList->SetWareActive(ware, units > 0);
    }
}

// The place is worked out only when the panel is first made; later calls show it where it stands.
// A list at 405 with height 300 puts it at 702, overlapping by 3; without a list it goes to 797.
void CSideMenuScreen::ShowGameGoal()
{
    if (m_gameGoal)
    {
        m_gameGoal->Show();
        SideMenuToFront(m_gameGoal.get());
        return;
    }
    m_gameGoal = std::make_unique<CSpielzielScreen>();
    m_gameGoal->Init(GetScreen());
    std::int32_t y = 797;
    const ScreenController* list = m_shipList ? static_cast<const ScreenController*>(m_shipList.get())
                                              : static_cast<const ScreenController*>(m_goodsList.get());
    if (list && list->GetScreen())
        y = list->GetScreen()->GetPosition().y + SideMenuHeight(list) - 3;
    m_gameGoal->MoveTo({0, y});
}

// The first free slot takes the ship, and its number goes to the panel; with all slots taken, or a
// ship outside the table, nothing happens.
void CSideMenuScreen::AddBattleShip(CSchiff* ship)
{
    const auto free = std::find(m_battleShips.begin(), m_battleShips.end(), kNoRecord);
    const std::uint32_t index = SideMenuShipIndex(ship);
    if (free == m_battleShips.end() || index == kNoRecord)
        return;
    const auto slot = static_cast<std::size_t>(free - m_battleShips.begin());
    auto panel = std::make_unique<CSidemenuKonvoiScreen>();
    panel->InitEx(3, static_cast<std::int32_t>(slot), GetScreen());
    m_battlePanels[slot] = std::move(panel);
    *free = index;
    LayoutBattleShips();
}

void CSideMenuScreen::RemoveBattleShip(const CSchiff* ship)
{
    const std::uint32_t index = SideMenuShipIndex(ship);
    const auto found = std::find(m_battleShips.begin(), m_battleShips.end(), index);
    // The test for kNoRecord matters: the search would otherwise match the first empty slot.
    if (index == kNoRecord || found == m_battleShips.end())
        return;
    const auto slot = static_cast<std::size_t>(found - m_battleShips.begin());
    SideMenuFree(m_battlePanels[slot]);
    *found = kNoRecord;
    LayoutBattleShips();
}

void CSideMenuScreen::RemoveAllBattleShips()
{
    // The index is copied out before RemoveBattleShip overwrites its slot, and the slots do not
    // shift, so the loop may go on. The second pass empties whatever was not matched.
    for (std::uint32_t index : m_battleShips)
        if (index != kNoRecord)
            RemoveBattleShip(World::GetSchiff(static_cast<std::uint16_t>(index)));
    for (std::size_t slot = 0; slot < m_battleShips.size(); ++slot)
    {
        SideMenuFree(m_battlePanels[slot]);
        m_battleShips[slot] = kNoRecord;
    }
}

int CSideMenuScreen::GetBattleShipCount() const
{
    return static_cast<int>(std::count_if(m_battleShips.begin(), m_battleShips.end(),
                                          [](std::uint32_t index) { return index != kNoRecord; }));
}

CSchiff* CSideMenuScreen::GetBattleShip(int slot) const
{
    if (slot < 0 || slot >= BattleShipSlots || m_battleShips[static_cast<std::size_t>(slot)] == kNoRecord)
        return nullptr;
    return World::GetSchiff(static_cast<std::uint16_t>(m_battleShips[static_cast<std::size_t>(slot)]));
}

CSidemenuKonvoiScreen* CSideMenuScreen::GetBattlePanel(int slot) const
{
    return slot < 0 || slot >= BattleShipSlots ? nullptr : m_battlePanels[static_cast<std::size_t>(slot)].get();
}

// Stacks the battle panels below the convoy panel without gaps for empty slots: from 245, with a
// convoy panel 100 high and slots 0 and 2 used by panels 60 high, they stand at 345 and 405.
void CSideMenuScreen::LayoutBattleShips()
{
    const NK2dLib::CScreenPoint a = SideMenuPoint(false);
    std::int32_t y = a.y + SideMenuHeight(m_convoyPanel.get());
    for (std::size_t slot = 0; slot < m_battlePanels.size(); ++slot)
    {
        CSidemenuKonvoiScreen* panel = m_battlePanels[slot].get();
        if (m_battleShips[slot] == kNoRecord || !panel)
            continue;
        PlaceAt(*panel, {a.x, y});
        y += SideMenuHeight(panel);
        SideMenuToFront(panel);
    }
}

void CSideMenuScreen::CheckBattleShip(int slot)
{
    const CSchiff* record = GetBattleShip(slot);
    CSidemenuKonvoiScreen* panel = GetBattlePanel(slot);
    if (!record || !panel || !g_pInGameController)
        return;
    const BattleShip* ship = g_pInGameController->FindBattleShip(static_cast<std::uint16_t>(SideMenuShipIndex(record)));
    if (!ship)
        return;
    // The first flag that applies decides: a sinking ship keeps its panel in state 2 even if it is
    // also marked as gone.
    if ((ship->flags & BATTLESHIP_SINKING) != 0)
        panel->SetBattleState(2);
    else if ((ship->flags & BATTLESHIP_GONE) != 0)
        RemoveBattleShip(record);
    else if ((ship->flags & BATTLESHIP_CAPTURED) != 0)
        panel->SetBattleState(1);
}

void CSideMenuScreen::Update()
{
    if (!m_convoyPanel)
        return;
    CKonvoi* convoy = GetConvoy();
    if (m_mode == 0 && convoy)
        m_convoyPanel->UpdateConvoy(*convoy);
    if (const CSchiff* ship = GetShip())
        m_convoyPanel->UpdateShip(*ship, convoy);
    for (int slot = 0; slot < BattleShipSlots; ++slot)
    {
        const CSchiff* record = GetBattleShip(slot);
        CSidemenuKonvoiScreen* panel = GetBattlePanel(slot);
        if (!record || !panel)
            continue;
        panel->UpdateShip(*record, nullptr);
        // Last in the loop, because it may free the panel and empty the slot.
        CheckBattleShip(slot);
    }
    if (m_shipList)
        FillShipList();
    if (m_goodsList)
        FillGoodsList();
    if (m_gameGoal)
        m_gameGoal->Update();
}
