#pragma once

#include "ScreenController.h"

#include <cstdint>

// The small menu of the current town over the view: its figures and the button to the town gate. The in-game
// controller gives it the town before Init and connects the button; the figures come with the layout's
// controls.
class CTopmenuStadtInfosScreen : public ScreenController
{
public:
    explicit CTopmenuStadtInfosScreen(int argument = 1);

    // "Topmenu_StadtInfos_800x600.screen" under the parent.
    void Init(NK2dLib::CDrawable* parent) override;

    void SetTown(std::uint32_t town) { m_town = town; }
    std::uint32_t GetTown() const { return m_town; }

    SigC::Connection ConnectTownGate(const SigC::Slot0<void>& slot);

    // What the town-gate button emits.
    SigC::Signal_ townGateClicked;

private:
    std::uint32_t m_town = 0xFFFFF;
};
