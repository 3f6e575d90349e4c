#pragma once

#include "ScreenController.h"

#include <array>
#include <cstdint>
#include <vector>

// The bar of the seven top-menu buttons (0 chronicle, 1 log book, 2 to 4 the sea battle's commands, 5 the option
// check button, 6 the in-game options). The in-game controller shows the buttons a view wants and connects
// their slots; the buttons' own drawables, their scrolling bar and their blinking come with the layout's
// controls, and until then the screen keeps which buttons are shown, checked and enabled.
class CTopMenusScreen : public ScreenController
{
public:
    static constexpr int ButtonCount = 7;

    explicit CTopMenusScreen(int argument = 1);

    // "TOPMENUS_800x600.screen" under the parent.
    void Init(NK2dLib::CDrawable* parent) override;

    // Hides every button, forgets which were shown and lets go of every button's slots.
    void CloseAll();
    // Out-of-range indexes are ignored.
    void ShowButton(int index, bool shown);
    bool IsButtonShown(int index) const;
    // Only for a shown button.
    void SetButtonEnabled(int index, bool enabled);
    bool IsButtonEnabled(int index) const;
    // False for a button that is not shown. Neither tells the toggled signal.
    bool SetChecked(int index, bool checked);
    bool IsChecked(int index) const;
    // Buttons 2, 3 and 5 are check buttons.
    static bool IsCheckButton(int index) { return index == 2 || index == 3 || index == 5; }
    // The image a check button shows (its low four bits: 1 neutral, 2 on), and the one it takes again when it is
    // enabled; 0 for a push button or an index out of range.
    std::uint32_t GetImageSelector(int index) const;
    void SetImageSelector(int index, std::uint32_t selector);
    std::uint32_t GetEnabledImageSelector(int index) const;
    void SetEnabledImageSelector(int index, std::uint32_t selector);
    // The shown buttons from left to right.
    const std::vector<int>& GetShownButtons() const { return m_shown; }

    // The menu of that number flashes for the duration.
    void SlideMenu(int menu, std::uint32_t duration);
    int GetSlidingMenu() const { return m_slideMenu; }
    std::uint32_t GetSlideDuration() const { return m_slideDuration; }

    SigC::Connection ConnectButtonClicked(int index, const SigC::Slot0<void>& slot);
    SigC::Connection ConnectButtonToggled(int index, const SigC::Slot1<void, bool>& slot);
    // Once a frame for every shown button with an update slot.
    SigC::Connection ConnectButtonUpdate(int index, const SigC::Slot0<void>& slot);
    void Update();

    // What a click on a push button and the toggle of a check button emit.
    std::array<SigC::Signal_, ButtonCount> clicked;
    std::array<SigC::Signal1<void, bool>, ButtonCount> toggled;

private:
    static bool InRange(int index) { return index >= 0 && index < ButtonCount; }

    std::vector<int> m_shown;
    std::array<bool, ButtonCount> m_enabled{};
    std::array<bool, ButtonCount> m_checked{};
    std::array<std::uint32_t, ButtonCount> m_selector{};
    std::array<std::uint32_t, ButtonCount> m_enabledSelector{};
    std::array<SigC::Signal_, ButtonCount> m_update;
    int m_slideMenu = -1;
    std::uint32_t m_slideDuration = 0;
};
