#pragma once

#include "ScreenController.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class BattleShip;
class CKonvoiZustand;

// The condition bars over the town's guns while a town battle is shown: no layout, an empty screen drawable
// over the display and one bar per gun (a battle ship of side 1), which follows its gun and goes for good when
// the gun is destroyed. The battle view makes it for a town battle and runs its update each frame.
class CTownBattleCanonInfoScreen : public ScreenController
{
public:
    // One gun's bar; both are null once the gun is destroyed.
    struct CanonBarEntry
    {
        CKonvoiZustand* bar = nullptr;
        const BattleShip* ship = nullptr;
    };
    static constexpr std::int32_t BarWidth = 40;
    static constexpr std::int32_t BarHeight = 7;

    explicit CTownBattleCanonInfoScreen(int argument = 1);
    ~CTownBattleCanonInfoScreen() override;

    // The empty "CScreen" "TownBattleCanonInfo" of 1000 x 1000 at (0, 0); the parent is not used.
    void Init(NK2dLib::CDrawable* parent) override;
    void Close() override;

    // Stores the battle and gives a bar to every battle ship of side 1 before the first empty slot.
    void SetBattle(std::uint16_t battle);
    std::uint16_t GetBattleNumber() const { return m_battle; }
    // A ship offered twice keeps its one bar.
    void AddBar(const BattleShip& ship);
    CanonBarEntry* FindBar(const BattleShip* ship);
    void RemoveBar(const BattleShip* ship);

    // Where the view shows a battle ship, in screen pixels.
    using TBattleToScreen = std::function<void(const BattleShip&, float&, float&)>;
    // Once a drawn frame: each bar shows its gun's condition and stands centred 100 / zoom pixels above it; a
    // gun whose hull is gone loses its bar. While the zoom is not above 0 the bars keep their place. Nothing
    // once the battle has left the world's table.
    void Update(float zoom, const TBattleToScreen& toScreen);

    const std::vector<std::unique_ptr<CanonBarEntry>>& GetBars() const { return m_bars; }

private:
    std::vector<std::unique_ptr<CanonBarEntry>> m_bars;
    std::uint16_t m_battle = 0xFFFF;
};
