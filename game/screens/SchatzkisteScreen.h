#pragma once

#include "ScreenController.h"

#include <cstdint>
#include <vector>

class CKonvoi;
class CWerftSchiff;

// The treasure chest of the player's convoy: the player steps through the convoy's ships, the largest first, sees
// each one's type and picture and what dividing the loot on it would bring, and presses the divide button for the
// ship shown. The side menu follows the ship shown; the in-game controller acts on the divide signal.
class CSchatzkisteScreen : public ScreenController
{
public:
    explicit CSchatzkisteScreen(int argument = 1);

    // "schatzkiste_800x600.screen" under the parent with its three buttons connected.
    void Init(NK2dLib::CDrawable* parent) override;
    // No ship shown and no convoy any more.
    void Close() override;

    // Lists the convoy's ships and shows the first; nothing more for null.
    void SetConvoy(const CKonvoi* convoy);
    const CKonvoi* GetConvoy() const { return m_convoy; }
    // The ship index of the slot; only the divide button's ship, or none, is emitted.
    SigC::Connection ConnectDivide(const SigC::Slot1<void, std::uint32_t>& slot);

    // Not beyond either end.
    void Previous();
    void Next();
    // The ship shown, nothing when none is.
    void EmitDivide();
    // 0 when no ship is shown.
    std::uint32_t GetCurrentShip() const;
    std::int32_t GetCurrent() const { return m_current; }
    const std::vector<std::uint32_t>& GetShips() const { return m_ships; }

    SigC::Signal1<void, std::uint32_t> divideSignal;

private:
    void RebuildList();
    void Show();
    void EnableArrow(NK2dLib::CDrawable* arrow, bool enabled) const;

    const CKonvoi* m_convoy = nullptr;
    std::vector<std::uint32_t> m_ships;
    std::int32_t m_current = -1;
    CWerftSchiff* m_shipElement = nullptr;
    NK2dLib::CDrawable* m_typeElement = nullptr;
    NK2dLib::CDrawable* m_textElement = nullptr;
    NK2dLib::CDrawable* m_prevButton = nullptr;
    NK2dLib::CDrawable* m_nextButton = nullptr;
};
