/*
 * Runs a bar of seven buttons inside a scroll object, of which a view shows those it needs. Init
 * binds and hides the buttons and routes each into a signal of this object, so views connect their
 * slots to the signals and not to the buttons. m_shownButtons holds which buttons are present and
 * in what order; ShowButton changes it and Layout packs the bar from it. CloseAll empties the bar
 * between views but keeps the buttons bound, while Close also releases the scroll object.
 * SetScrollState and OnScrollFinished together keep the state of the slide.
 */
#include "TopMenusScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Button.h"
#include "CenterButton.h"
#include "Drawable.h"
#include "DrawableFactory.h"
#include "LibraryGlobals.h"
#include "ScrollObject.h"
#include "WindowManager.h"

#include <algorithm>

using namespace NK2dLib;

namespace
{
// The position in this table is the button's index everywhere: in kSymbols, the signals and
// m_buttons. Reordering it means reordering those and the two constants below.
constexpr const char* kTopMenuButtonNames[CTopMenusScreen::ButtonCount] = {
    "TM_Chronik",   "TM_Logbuch", "TM_SeabattleWeisseFlagge", "TM_SeabattleEntern", "TM_SeabattleKampfAbbrechen",
    "TM_Begegnung", "TM_Options"};
constexpr int kTopMenuBoarding = 3;
constexpr int kTopMenuEncounter = 5;
// The boarding toggle and the encounter toggle: the symbol when checked, and when not.
constexpr std::int32_t kTopMenuBoardingOn = 25;
constexpr std::int32_t kTopMenuBoardingOff = 24;
constexpr std::int32_t kTopMenuEncounterOn = 26;
constexpr std::int32_t kTopMenuEncounterOff = 18;
} // namespace

CTopMenusScreen::CTopMenusScreen(int)
{
    m_symbols.fill(-1);
}

CTopMenusScreen::~CTopMenusScreen()
{
    ReleaseScroller();
}

void CTopMenusScreen::Init(CDrawable* parent)
{
    if (!g_pDrawableFactory)
        return;
    m_scroller =
        dynamic_cast<CScrollObject*>(g_pDrawableFactory->CreateDrawable("CScrollObject", "TopMenuScroller", parent));
    if (!m_scroller)
        return;
    // On failure the scroller stays in m_scroller without having been created; ReleaseScroller
    // tells that case apart and frees it.
    if (!LoadScreen(m_scroller, "TOPMENUS_800x600.screen"))
        return;
    m_scroller->Create();
    m_scroller->AddMessageFilter(this);

    for (int index = 0; index < ButtonCount; ++index)
    {
        auto* button = FindControl<CButton>(kTopMenuButtonNames[index]);
        if (!button)
            return;
        const auto i = static_cast<std::size_t>(index);
        m_buttons[i] = button;
        // A check button feeds its toggled signal and a push button its clicked one; the other
        // signal of that index stays silent. The route leads into the member signal, so CloseAll
        // can clear a view's slots without cutting the button off.
        if (button->GetType() == CButton::TYPE_CHECK)
            button->ConnectToggled(toggledSignals[i].make_slot());
        else
            button->ConnectClicked(clickedSignals[i].make_slot(), false);
        button->SetVisible(false);
        GiveSymbol(index, kSymbols[i]);
    }
    // A missing button has already ended Init in the loop, so all seven pointers are set here and
    // need no test.
    m_blinker0.SetDrawable(m_buttons[0]);
    m_blinker1.SetDrawable(m_buttons[1]);
    m_buttons[kTopMenuEncounter]->SetTooltipId(kEncounterTooltip);

    m_arrow = FindControl("TM_Pfeil");
    if (auto* arrow = dynamic_cast<CCenterButton*>(m_arrow))
    {
        const CScreenPoint offset(11, 12);
        arrow->SetSymbol(kArrowSymbol, &offset);
    }

    Layout();
    m_scroller->CaptureItemPositions();
    m_finished = m_scroller->ConnectFinished(SigC::slot(*this, &CTopMenusScreen::OnScrollFinished));
}

void CTopMenusScreen::Close()
{
    ScreenController::Close();
    ReleaseScroller();
    for (auto& signal : m_updateSignals)
        signal.reset();
    m_blinker0.SetDrawable(nullptr);
    m_blinker1.SetDrawable(nullptr);
    m_buttons.fill(nullptr);
    m_shownButtons.clear();
    m_arrow = nullptr;
}

void CTopMenusScreen::ReleaseScroller()
{
    // The connections go first, so that nothing calls back into this object during the release.
    // Cutting the symbol routes also lets SetChecked connect them again to the buttons of a later
    // Init. A second call finds no scroller and returns.
    m_finished.disconnect();
    for (SigC::Connection& route : m_symbolRoutes)
        route.disconnect();
    if (!m_scroller)
        return;
    m_scroller->RemoveMessageFilter(this);
    // Its timer must not step a bar whose screen is gone.
    m_scroller->StopScroll();
    // The window manager deletes only what it holds: a bar whose layout never came was never created, and goes now.
    if (g_pWindowManager && g_pWindowManager->IsRegistered(m_scroller->GetWindowManagerId()))
        m_scroller->Destroy();
    else
        delete m_scroller;
    m_scroller = nullptr;
}

CButton* CTopMenusScreen::GetButton(int index) const
{
    return InRange(index) ? m_buttons[static_cast<std::size_t>(index)] : nullptr;
}

std::int32_t CTopMenusScreen::GetButtonSymbol(int index) const
{
    return InRange(index) ? m_symbols[static_cast<std::size_t>(index)] : -1;
}

// The index is not checked. The number is recorded even when the button is no centre button and
// cannot display it.
void CTopMenusScreen::GiveSymbol(int index, std::int32_t symbol)
{
    const auto i = static_cast<std::size_t>(index);
    m_symbols[i] = symbol;
    if (auto* button = dynamic_cast<CCenterButton*>(m_buttons[i]))
        button->SetSymbol(symbol);
}

// Present means listed in m_shownButtons, whatever the button's own visibility says.
CButton* CTopMenusScreen::GetShownButton(int index) const
{
    CButton* button = GetButton(index);
    if (!button || std::find(m_shownButtons.begin(), m_shownButtons.end(), index) == m_shownButtons.end())
        return nullptr;
    return button;
}

void CTopMenusScreen::ShowButton(int index, bool shown)
{
    CButton* button = GetButton(index);
    if (!button)
        return;
    const auto at = std::find(m_shownButtons.begin(), m_shownButtons.end(), index);
    const bool present = at != m_shownButtons.end();
    // Showing a present button again changes nothing, so its place, its check and its enabled
    // state survive.
    if (present == shown)
        return;
    // A new button joins at the right end, so the order of the calls is the order on the bar:
    // showing 6 and then 0 puts 6 on the left.
    if (present)
        m_shownButtons.erase(at);
    else
        m_shownButtons.push_back(index);
    Layout();
    button->SetVisible(shown);
    button->SetEnabled(true);
    button->SetState(CButton::STATE_NEUTRAL);
    // Comes after the index has been listed, since SetChecked refuses a button that is not
    // present.
    if (index == kTopMenuBoarding && shown)
        SetChecked(kTopMenuBoarding, false);
}

void CTopMenusScreen::Layout()
{
    CDrawable* screen = GetScreen();
    if (!screen || !m_scroller)
        return;
    // Two shown buttons 40 wide and 30 high stand at 15 and 55, and x ends at 95: the screen
    // becomes 95 by 30, and the scroller's rectangle takes the same size from the anchor. The
    // height is the last button's; an empty bar is 15 by 0.
    std::int32_t x = kFirstX;
    std::int32_t h = 0;
    for (int index : m_shownButtons)
    {
        CButton* button = m_buttons[static_cast<std::size_t>(index)];
        button->SetPosition(x, 0);
        x += button->GetRect().Width();
        h = button->GetRect().Height();
    }
    screen->SetPosition(0, 0);
    screen->SetSize(x, h);
    m_scroller->CaptureItemPositions();
    m_scroller->SetScrollParams(CScrollObject::ORIENTATION_HORIZONTAL, x + 1, 0, 10, 1);
    // The scroller clips to its own rectangle: the bar's, with its left edge on the anchor, so that it shows.
    CScreenRect rect;
    rect.left = m_anchor.x;
    rect.top = m_anchor.y;
    rect.right = m_anchor.x + x;
    rect.bottom = m_anchor.y + h;
    m_scroller->SetRect(rect);
}

void CTopMenusScreen::SetButtonEnabled(int index, bool enabled)
{
    if (CButton* button = GetShownButton(index))
        button->SetEnabled(enabled);
}

bool CTopMenusScreen::SetChecked(int index, bool checked)
{
    CButton* button = GetShownButton(index);
    if (!button)
        return false;
    if (button->GetType() != CButton::TYPE_CHECK)
        return true;
    // The visual state follows the check, or waits in the saved state of a disabled button.
    button->SetChecked(checked);
    const auto i = static_cast<std::size_t>(index);
    if (index == kTopMenuBoarding || index == kTopMenuEncounter)
    {
        GiveSymbol(index, index == kTopMenuBoarding ? (checked ? kTopMenuBoardingOn : kTopMenuBoardingOff)
                                                    : (checked ? kTopMenuEncounterOn : kTopMenuEncounterOff));
        // The route makes the symbol follow later toggles by the player too. It is tested so that
        // repeated calls do not stack handlers, and it hangs on the button itself, so CloseAll's
        // clearing does not remove it.
        if (!m_symbolRoutes[i].connected())
            m_symbolRoutes[i] = button->ConnectToggled(SigC::slot(*this, index == kTopMenuBoarding
                                                                             ? &CTopMenusScreen::OnBoardingToggled
                                                                             : &CTopMenusScreen::OnEncounterToggled));
    }
    return true;
}

void CTopMenusScreen::OnBoardingToggled(bool checked)
{
    GiveSymbol(kTopMenuBoarding, checked ? kTopMenuBoardingOn : kTopMenuBoardingOff);
}

void CTopMenusScreen::OnEncounterToggled(bool checked)
{
    GiveSymbol(kTopMenuEncounter, checked ? kTopMenuEncounterOn : kTopMenuEncounterOff);
}

SigC::Connection CTopMenusScreen::ConnectButtonClicked(int index, const SigC::Slot0<void>& slot)
{
    return InRange(index) ? clickedSignals[static_cast<std::size_t>(index)].connect(slot) : SigC::Connection();
}

SigC::Connection CTopMenusScreen::ConnectButtonToggled(int index, const SigC::Slot1<void, bool>& slot)
{
    return InRange(index) ? toggledSignals[static_cast<std::size_t>(index)].connect(slot) : SigC::Connection();
}

SigC::Connection CTopMenusScreen::ConnectButtonUpdate(int index, const SigC::Slot0<void>& slot)
{
    if (!InRange(index))
        return SigC::Connection();
    auto& signal = m_updateSignals[static_cast<std::size_t>(index)];
    // Made on first use, and again after Close or CloseAll has reset it; Update passes over a
    // button without one.
    if (!signal)
        signal = std::make_shared<SigC::Signal_>();
    return signal->connect(slot);
}

void CTopMenusScreen::CloseAll()
{
    for (int index = 0; index < ButtonCount; ++index)
    {
        const auto i = static_cast<std::size_t>(index);
        if (m_buttons[i])
            m_buttons[i]->SetVisible(false);
        m_updateSignals[i].reset();
        // The controller connects the next view's slots afresh: kept ones would run twice.
        clickedSignals[i].clear();
        toggledSignals[i].clear();
    }
    // No Layout follows, so the scroller keeps its old rectangle until the next ShowButton that
    // changes the bar.
    m_shownButtons.clear();
}

void CTopMenusScreen::Update()
{
    for (std::size_t i = 0; i < ButtonCount; ++i)
    {
        // Read anew for each index: when a slot calls CloseAll, the signals of the remaining
        // buttons are null at their turn and are skipped.
        const std::shared_ptr<SigC::Signal_> signal = m_updateSignals[i];
        if (signal && m_buttons[i] && m_buttons[i]->IsVisible())
            signal->emit();
    }
}

void CTopMenusScreen::SetScrollState(bool scroll)
{
    if (!m_scroller)
        return;
    if (!scroll)
    {
        m_slideState = 1;
        m_scroller->JumpTo(0);
        return;
    }
    // The state is 1 at rest at position 0, 3 during a slide started here and 0 at the far end, so
    // a slide starts from 0 alone.
    if (m_slideState == 1 || m_slideState == 3)
        return;
    m_scroller->SetSpeed(5, 2);
    m_scroller->StartScroll(CScrollObject::MODE_LEFT);
    m_slideState = 3;
}

void CTopMenusScreen::OnScrollFinished()
{
    if (!m_scroller)
        return;
    const std::int32_t position = m_scroller->GetPosition();
    // With a range of 96, position 0 gives state 1 and a position from 95 on gives state 0. A stop
    // in between leaves the state as it was.
    if (position == 0)
        m_slideState = 1;
    else if (position >= m_scroller->GetRange() - 1)
        m_slideState = 0;
}

void CTopMenusScreen::BlinkButton(int which, std::uint32_t duration)
{
    if (which == 0)
        m_blinker0.Start(duration, kBlinkInterval);
    else if (which == 1)
        m_blinker1.Start(duration, kBlinkInterval);
}

void CTopMenusScreen::BringToFront()
{
    // The layout was loaded into the scroller, so the scroller is what has to be raised.
    if (m_scroller)
        m_scroller->BringToFront();
}
