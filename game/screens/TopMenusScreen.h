#pragma once

#include "MenuSlider.h"
#include "ScreenController.h"
#include "TextIds.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CScrollObject;

namespace NK2dLib
{
class CButton;
}

// The bar of the seven symbol buttons at the top left of the game (0 chronicle, 1 log book, 2 white flag,
// 3 boarding, 4 break off the fight, 5 encounter, 6 options). The in-game controller chooses the buttons of each
// view; the bar packs them from the left and rides in the scroll object "TopMenuScroller", and the first two
// can blink.
class CTopMenusScreen : public ScreenController
{
public:
    static constexpr int ButtonCount = 7;
    // The symbols of the centre buttons' table each button starts with, by index.
    static constexpr std::array<std::int32_t, ButtonCount> kSymbols = {11, 12, 18, 24, 10, 26, 14};
    static constexpr std::int32_t kArrowSymbol = 13;
    static constexpr std::uint32_t kEncounterTooltip = NTextIds::TopMenuEncounterTooltip;
    // Where the packing starts.
    static constexpr std::int32_t kFirstX = 15;
    static constexpr std::uint32_t kBlinkInterval = 100;

    explicit CTopMenusScreen(int argument = 1);
    ~CTopMenusScreen() override;

    // The scroll object under the parent, "TOPMENUS_800x600.screen" in it and the seven buttons; a missing
    // scroll object, layout or button ends it there.
    void Init(NK2dLib::CDrawable* parent) override;
    void Close() override;

    // Out-of-range indexes and buttons the layout lacks are ignored.
    void ShowButton(int index, bool shown);
    // Only for a present button.
    void SetButtonEnabled(int index, bool enabled);
    // Null unless present.
    NK2dLib::CButton* GetShownButton(int index) const;
    // False for a button that is not present, true without change for a push button.
    bool SetChecked(int index, bool checked);
    SigC::Connection ConnectButtonClicked(int index, const SigC::Slot0<void>& slot);
    SigC::Connection ConnectButtonToggled(int index, const SigC::Slot1<void, bool>& slot);
    // Once a frame while the button is present and visible.
    SigC::Connection ConnectButtonUpdate(int index, const SigC::Slot0<void>& slot);
    // Hides every button and lets go of every button's slots: the view that follows connects its own.
    void CloseAll();
    void Update();
    // False: at rest at position 0. True: slides back to position 0 unless it rests there or slides already.
    void SetScrollState(bool scroll);
    // 0 blinks the chronicle, 1 the log book, for the duration in milliseconds.
    void BlinkButton(int which, std::uint32_t duration);
    void BringToFront();

    // Of the layout, by index; null before Init or for a button it lacks.
    NK2dLib::CButton* GetButton(int index) const;
    // The symbol last given to the button, -1 for none.
    std::int32_t GetButtonSymbol(int index) const;
    const std::vector<int>& GetShownButtons() const { return m_shownButtons; }
    std::int32_t GetSlideState() const { return m_slideState; }
    CScrollObject* GetScroller() const { return m_scroller; }
    NK2dLib::CDrawable* GetArrow() const { return m_arrow; }
    const CMenuSlider& GetBlinker(int which) const { return which == 0 ? m_blinker0 : m_blinker1; }

    std::array<SigC::Signal_, ButtonCount> clickedSignals;
    std::array<SigC::Signal1<void, bool>, ButtonCount> toggledSignals;

private:
    static bool InRange(int index) { return index >= 0 && index < ButtonCount; }
    void Layout();
    void GiveSymbol(int index, std::int32_t symbol);
    void OnBoardingToggled(bool checked);
    void OnEncounterToggled(bool checked);
    void OnScrollFinished();
    void ReleaseScroller();

    std::array<NK2dLib::CButton*, ButtonCount> m_buttons{};
    // Shared so that an update slot that closes the bar does not pull the signal from under its emission.
    std::array<std::shared_ptr<SigC::Signal_>, ButtonCount> m_updateSignals;
    std::vector<int> m_shownButtons;
    std::int32_t m_slideState = 1;
    NK2dLib::CDrawable* m_arrow = nullptr;
    CScrollObject* m_scroller = nullptr;
    NK2dLib::CScreenPoint m_anchor{0, 0};
    CMenuSlider m_blinker0;
    CMenuSlider m_blinker1;
    std::array<std::int32_t, ButtonCount> m_symbols{};
    std::array<SigC::Connection, ButtonCount> m_symbolRoutes;
    SigC::Connection m_finished;
};
