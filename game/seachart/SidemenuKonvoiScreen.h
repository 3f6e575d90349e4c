#pragma once

#include "ScreenController.h"

#include <cstdint>

// The convoy panel of the side menu: the convoy's figures and, in a sea battle, the group of the three
// ammunition buttons. Its drawables come with the side menu's layout; until then it keeps the button its group
// selects and raises its button signal when told.
class CSidemenuKonvoiScreen : public ScreenController
{
public:
    static constexpr std::int32_t ButtonCount = 3;

    CSidemenuKonvoiScreen() = default;

    // An index outside the group is ignored.
    void SelectButton(std::int32_t index);
    // -1 before one was selected.
    std::int32_t GetSelectedButton() const { return m_selected; }
    std::uint32_t GetSelectCount() const { return m_selects; }

    // A button of the group clicked (its index).
    SigC::Signal1<void, std::int32_t> buttonClicked;

private:
    std::int32_t m_selected = -1;
    std::uint32_t m_selects = 0;
};
