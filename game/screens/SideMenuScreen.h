#pragma once

#include "ButtonGroup.h"
#include "ScreenController.h"
#include "ScreenPoint.h"

#include <array>
#include <cstdint>
#include <memory>

class CKonvoi;
class CSchiff;
class CSidemenuKonvoiScreen;
class CSidemenuSchiffslisteScreen;
class CSidemenuWarenlisteScreen;
class CSpielzielScreen;

namespace NK2dLib
{
class CButton;
}

// The strip at the right of the views: the panel of the convoy or ship shown (mode 0 convoy, 1 ship, 2 sea
// battle), below it the convoy's ship list or its goods with their two tabs and the game goal, and in a sea battle
// up to four panels of battle ships. The in-game controller rebuilds it for each view and gives it the convoy; the
// panels are screens of their own, placed inside the strip and freed with it. The ship and the battle ships are
// kept as their indices in the world's ship table, so that the table growing leaves nothing dangling.
class CSideMenuScreen : public ScreenController
{
public:
    static constexpr int BattleShipSlots = 4;

    explicit CSideMenuScreen(int argument = 1);
    ~CSideMenuScreen() override;

    // "side_Menu_800x600.screen" under the parent with its tabs shown, then placed.
    void Init(NK2dLib::CDrawable* parent) override;
    // Every panel goes; mode -1 and no records.
    void Close() override;
    // At the right edge of the display mode's display; the layout's own place in 800 x 600.
    void PlaceScreen();

    // A new convoy panel for the mode and what the mode shows below it; -1 and the mode it has change nothing.
    void Rebuild(std::int32_t mode);
    std::int32_t GetMode() const { return m_mode; }
    // Stored without a rebuild; a ship outside the world's table counts as none.
    void SetConvoy(CKonvoi* convoy) { m_convoy = convoy; }
    CKonvoi* GetConvoy() const { return m_convoy; }
    void SetShip(CSchiff* ship);
    CSchiff* GetShip() const;
    // -1 for none: back to the convoy view, else the ship view of that ship, each while a ship list exists.
    void SelectShip(std::int32_t ship);
    std::int32_t GetSelectedShip() const { return m_selectedShip; }
    // Only in modes 0 and 1 and for an index other than -1: 0 opens the ship list, 1 the goods list.
    void SelectTab(std::int32_t tab);
    // -1 in the sea battle or without a list.
    std::int32_t GetSelectedTab() const;

    // The first free of the four slots; nothing when all are used.
    void AddBattleShip(CSchiff* ship);
    void RemoveBattleShip(const CSchiff* ship);
    void RemoveAllBattleShips();
    int GetBattleShipCount() const;
    // Null for a free slot or one outside the four.
    CSchiff* GetBattleShip(int slot) const;
    CSidemenuKonvoiScreen* GetBattlePanel(int slot) const;

    // Null while none exists.
    CSidemenuKonvoiScreen* GetConvoyPanel() const { return m_convoyPanel.get(); }
    CSidemenuSchiffslisteScreen* GetShipList() const { return m_shipList.get(); }
    CSidemenuWarenlisteScreen* GetGoodsList() const { return m_goodsList.get(); }
    CSpielzielScreen* GetGameGoal() const { return m_gameGoal.get(); }
    NK2dLib::CButton* GetTabButton(int tab) const { return m_tabs.GetButton(tab); }

    // Once a frame: the panels refreshed from their records, the lists filled, the battle ships' states read.
    void Update();

    // The parts of the frame, each also run by Update or by a tab.
    void ShowShipList();
    void ShowGoodsList();
    void FillShipList();
    void FillGoodsList();
    void ShowGameGoal();
    void LayoutBattleShips();
    // The slot's battle ship sinking, gone or captured, as its panel shows it.
    void CheckBattleShip(int slot);

private:
    void OnTabSelected(std::int32_t tab);
    void OnShipSelected(std::int32_t ship);
    // The screen at a display point, converted into its parent's coordinates.
    static void PlaceAt(ScreenController& panel, const NK2dLib::CScreenPoint& point);
    void BringTabsToFront() const;

    std::unique_ptr<CSidemenuKonvoiScreen> m_convoyPanel;
    std::int32_t m_mode = -1;
    std::uint32_t m_ship = 0xFFFF;
    std::array<std::uint32_t, BattleShipSlots> m_battleShips{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    std::array<std::unique_ptr<CSidemenuKonvoiScreen>, BattleShipSlots> m_battlePanels;
    CKonvoi* m_convoy = nullptr;
    ButtonGroup m_tabs;
    std::unique_ptr<CSidemenuSchiffslisteScreen> m_shipList;
    std::unique_ptr<CSidemenuWarenlisteScreen> m_goodsList;
    std::unique_ptr<CSpielzielScreen> m_gameGoal;
    std::int32_t m_selectedShip = -1;
    NK2dLib::CDrawable* m_background = nullptr;
};
