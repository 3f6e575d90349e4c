#pragma once

#include "ScreenController.h"
#include "SidemenuKonvoiScreen.h"

#include <array>
#include <cstdint>
#include <memory>

class CKonvoi;
class CSchiff;

// The strip at the right of the views: the panel of the convoy or ship shown (mode 0 convoy, 1 ship, 2 sea
// battle), its two list tabs and, in a sea battle, up to four panels of battle ships. The in-game controller
// rebuilds it for each view and gives it the convoy; the panels and lists come with their screens, and until then
// the strip keeps the mode, the tab, the records and the battle ships it was given.
class CSideMenuScreen : public ScreenController
{
public:
    static constexpr int BattleShipSlots = 4;

    explicit CSideMenuScreen(int argument = 1);

    // "side_Menu_800x600.screen" under the parent.
    void Init(NK2dLib::CDrawable* parent) override;
    // Mode -1 and no records, no battle ships.
    void Close() override;

    // -1 and the mode it has change nothing.
    void Rebuild(std::int32_t mode);
    std::int32_t GetMode() const { return m_mode; }
    // The convoy panel shows while the strip has a convoy.
    void SetConvoy(CKonvoi* convoy) { m_convoy = convoy; }
    CKonvoi* GetConvoy() const { return m_convoy; }
    void SetShip(CSchiff* ship) { m_ship = ship; }
    CSchiff* GetShip() const { return m_ship; }
    // Only in modes 0 and 1 and for an index other than -1.
    void SelectTab(std::int32_t tab);
    // -1 in the sea battle or before a tab was chosen.
    std::int32_t GetSelectedTab() const;

    // The first free of the four slots; nothing when all are used.
    void AddBattleShip(CSchiff* ship);
    void RemoveAllBattleShips();
    int GetBattleShipCount() const;

    // The convoy panel while it is shown, else null.
    CSidemenuKonvoiScreen* GetKonvoiPanel() const { return m_convoy ? m_konvoiPanel.get() : nullptr; }
    // The ammunition buttons of the convoy panel (button index).
    SigC::Connection ConnectAmmunitionButton(const SigC::Slot1<void, std::int32_t>& slot);

    // Once a frame.
    void Update();
    std::uint32_t GetUpdateCount() const { return m_updates; }

private:
    std::int32_t m_mode = -1;
    std::int32_t m_tab = -1;
    CKonvoi* m_convoy = nullptr;
    CSchiff* m_ship = nullptr;
    std::array<CSchiff*, BattleShipSlots> m_battleShips{};
    std::uint32_t m_updates = 0;
    std::unique_ptr<CSidemenuKonvoiScreen> m_konvoiPanel = std::make_unique<CSidemenuKonvoiScreen>();
};
