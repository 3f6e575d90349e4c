/*
 * Binds the panel's controls and fits its height to the text. Init records where the foot controls
 * sit relative to the bottom edge and how much space lies below the wide text box; Relayout later
 * computes a new height from these and the laid-out text, resizes screen and background and lets
 * PlaceBottomControls move the foot. Two text boxes take turns, chosen by SetTextMode, and share
 * the text kept in m_text. The setters do nothing without a loaded screen, so Init must come
 * first.
 */
#include "KneipePersonKonvoiauswahlScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Button.h"
#include "Drawable.h"
#include "ScreenText.h"
#include "TextBoxEx.h"
#include "VideoPlaylist.h"
#include "VideoQVM.h"

using namespace NK2dLib;

CKneipePersonKonvoiauswahlScreen::CKneipePersonKonvoiauswahlScreen(int) {}

CKneipePersonKonvoiauswahlScreen::~CKneipePersonKonvoiauswahlScreen() = default;

// Keeps the distance to the bottom edge, which is negative for a control inside the panel: y 400
// in a panel 452 high gives -52. The size must still be the layout's own here, so binding comes
// before any Relayout. A control that is not found leaves its entry empty.
CDrawable* CKneipePersonKonvoiauswahlScreen::BindBottom(EBottom which, const char* name)
{
    CDrawable* control = FindControl(name);
    if (control)
        m_bottom[which] = {control, control->GetPosition().x,
                           control->GetPosition().y - GetScreen()->GetRect().Height()};
    return control;
}

void CKneipePersonKonvoiauswahlScreen::Init(CDrawable* parent)
{
    if (!LoadScreen(parent, "scripts/Kneipe_Person_Konvoiauswahl_800x600.screen"))
        return;
    m_background = FindControl("S0000_Kneipe_Person_Konvoi_BG");
    // The control is recorded for placement even if it is not a button; then it is just not wired.
    if (auto* ok = dynamic_cast<CButton*>(BindBottom(OkButton, "S0000_KN_Person_Konvoi_Ok")))
        ok->ConnectClicked(OkClicked.make_slot(), false);
    m_textBox = FindControl<CTextBoxEx>("S0000_KN_Person_Konvoi_Text");
    const std::pair<EBottom, std::pair<const char*, SigC::Signal_*>> arrows[] = {
        {LeftArrow, {"S0000_KN_Person_Konvoi_Links_Btn", &PreviousClicked}},
        {RightArrow, {"S0000_KN_Person_Konvoi_Rechts_Btn", &NextClicked}},
    };
    for (const auto& [which, bound] : arrows)
        if (auto* arrow = dynamic_cast<CButton*>(BindBottom(which, bound.first)))
        {
            arrow->ConnectClicked(bound.second->make_slot(), false);
            arrow->SetAutoRepeat(true);
            arrow->SetRepeatDelay(ArrowRepeat);
        }
    m_wideTextBox = FindControl<CTextBoxEx>("S0000_KN_Person_Konvoi_Text_Big");
    BindBottom(NoListText, "S0000_KN_Person_Text_No_List");
    m_portraitList = std::make_unique<CVideoPlaylist>(FindControl<CVideoQVM>("S0000_KN_Person_Icon"));
    m_portraitFrame = FindControl("S0000_KN_Person_Portrait_Rahmen");
    BindBottom(BottomText, "S0000_KN_Person_Konvoi_Text_Unten");
    m_headline = FindControl("S0000_KN_Person_Ueberschrift");
    m_palm = FindControl("S0000_KN_Person_Palme_Rechts");
    BindBottom(ListPlaceholder, "S0000_KN_Person_Konvoi_Liste_PH");
    // The space to keep below the text, measured from the unchanged layout: a panel 600 high with
    // the wide box at y 100 and 300 high leaves 200. Without that box the full panel height
    // stands.
    m_spaceBelowText = GetScreen()->GetRect().Height();
    if (m_wideTextBox)
        m_spaceBelowText -= m_wideTextBox->GetPosition().y + m_wideTextBox->GetRect().Height();
    // Comes last because it may run Relayout, which needs the bound controls and the space
    // measured above.
    SetTextMode(false);
}

// The playlist goes first, while the screen it plays on still exists. The kept texts are not
// cleared.
void CKneipePersonKonvoiauswahlScreen::Close()
{
    m_portraitList.reset();
    m_background = m_portraitFrame = m_headline = m_palm = nullptr;
    m_textBox = m_wideTextBox = nullptr;
    m_bottom.fill({});
    ScreenController::Close();
}

CScreenPoint CKneipePersonKonvoiauswahlScreen::GetListAnchor() const
{
    const CDrawable* anchor = m_bottom[ListPlaceholder].control;
    return anchor ? anchor->GetPosition() : CScreenPoint(0, 0);
}

CDrawable* CKneipePersonKonvoiauswahlScreen::PortraitDrawable() const
{
    return m_portraitList ? m_portraitList->GetDrawable() : nullptr;
}

// Null for an empty entry as well as for a control that is not a button.
CButton* CKneipePersonKonvoiauswahlScreen::Arrow(EBottom which) const
{
    return dynamic_cast<CButton*>(m_bottom[which].control);
}

bool CKneipePersonKonvoiauswahlScreen::IsEnabled(EBottom which) const
{
    return m_bottom[which].control && m_bottom[which].control->IsEnabled();
}

// Writes into one box and keeps the text, so that SetTextMode can fill the other when it changes
// over. The height does not change here; the caller runs Relayout for that.
void CKneipePersonKonvoiauswahlScreen::SetText(const std::u16string& text)
{
    if (!GetScreen())
        return;
    m_text = text;
    ShowScreenText(m_textBox && m_textBox->IsVisible() ? m_textBox : m_wideTextBox, text);
}

void CKneipePersonKonvoiauswahlScreen::SetTextMode(bool withPortrait)
{
    if (!GetScreen())
        return;
    CTextBoxEx* target = withPortrait ? m_textBox : m_wideTextBox;
    // The box about to appear may still hold an older text, since SetText fills one box at a time.
    // When it is already visible, neither text nor layout is touched.
    if (target && !target->IsVisible())
    {
        ShowScreenText(target, m_text);
        Relayout();
    }
    const auto show = [](CDrawable* drawable, bool shown)
    {
        if (drawable)
            drawable->SetVisible(shown);
    };
    show(m_textBox, withPortrait);
    show(PortraitDrawable(), withPortrait);
    show(m_portraitFrame, withPortrait);
    show(m_wideTextBox, !withPortrait);
}

void CKneipePersonKonvoiauswahlScreen::SetHeadline(const std::u16string& text)
{
    if (!GetScreen())
        return;
    m_headlineKept = text;
    ShowScreenText(m_headline, text);
}

void CKneipePersonKonvoiauswahlScreen::SetBottomText(const std::u16string& text)
{
    if (!GetScreen())
        return;
    m_bottomKept = text;
    ShowScreenText(m_bottom[BottomText].control, text);
}

void CKneipePersonKonvoiauswahlScreen::SetNoListText(const std::u16string& text)
{
    if (!GetScreen())
        return;
    m_noListKept = text;
    ShowScreenText(m_bottom[NoListText].control, text);
}

// Sets the captions of two button states; those of the other states stay as they are.
void CKneipePersonKonvoiauswahlScreen::SetOkCaption(const std::u16string& text)
{
    if (!GetScreen())
        return;
    m_okCaption = text;
    if (auto* ok = dynamic_cast<CButton*>(m_bottom[OkButton].control))
    {
        ok->SetText(CButton::STATE_HOVER, text);
        ok->SetText(CButton::STATE_HOVER_IN, text);
    }
}

void CKneipePersonKonvoiauswahlScreen::SetOkEnabled(bool enabled)
{
    if (!GetScreen())
        return;
    // The button is told about a real change only, so repeated calls with the same state do not
    // reach it.
    if (CDrawable* ok = m_bottom[OkButton].control; ok && ok->IsEnabled() != enabled)
        ok->SetEnabled(enabled);
}

// Arrows and bottom text on one side and the no-list text on the other exclude each other. The OK
// button and the placeholder are not touched.
void CKneipePersonKonvoiauswahlScreen::ShowListControls(bool shown)
{
    if (!GetScreen())
        return;
    for (EBottom which : {LeftArrow, RightArrow, BottomText})
        if (CDrawable* control = m_bottom[which].control)
            control->SetVisible(shown);
    if (CDrawable* noList = m_bottom[NoListText].control)
        noList->SetVisible(!shown);
}

void CKneipePersonKonvoiauswahlScreen::SetPreviousEnabled(bool enabled)
{
    if (!GetScreen())
        return;
    if (CButton* arrow = Arrow(LeftArrow))
        arrow->SetEnabled(enabled);
}

void CKneipePersonKonvoiauswahlScreen::SetNextEnabled(bool enabled)
{
    if (!GetScreen())
        return;
    if (CButton* arrow = Arrow(RightArrow))
        arrow->SetEnabled(enabled);
}

void CKneipePersonKonvoiauswahlScreen::SetPortrait(std::int32_t pair)
{
    if (!GetScreen() || !m_portraitList)
        return;
    m_portraitList->PlayPortraitPair(pair);
}

void CKneipePersonKonvoiauswahlScreen::Relayout()
{
    CDrawable* screen = GetScreen();
    if (!screen)
        return;
    const CTextBoxEx* shown = m_textBox && m_textBox->IsVisible() ? m_textBox : m_wideTextBox;
    // Text bottom, kept space and headline add up: 200 + 60 + a headline 30 high at y 10 need 300.
    std::int32_t needed = (shown ? shown->GetLayoutBottom() : 0) + m_spaceBelowText;
    if (m_headline && m_headline->IsVisible())
        needed += m_headline->GetRect().Height() + m_headline->GetPosition().y;
    if (const CDrawable* portrait = PortraitDrawable(); portrait && portrait->IsVisible() && needed < PortraitMinimum)
        needed = PortraitMinimum;
    // Rounds up to the next grid step: 300 is 148 above the base, which makes two steps and a
    // height of 302. The portrait minimum of 452 is exactly four steps. The first branch keeps
    // small values at 152; the formula alone would turn 0 into 77.
    const std::int32_t height =
        needed <= GridBase ? GridBase : GridBase + (needed - GridBase + GridStep - 1) / GridStep * GridStep;
    if (m_palm && m_palm->IsVisible() && height < m_palm->GetRect().Height())
        m_palm->SetVisible(false);
    screen->SetSize(screen->GetRect().Width(), height);
    if (m_background)
        m_background->SetSize(m_background->GetRect().Width(), height);
    if (m_palm)
    {
        // The palm stands on the bottom edge, but its top never goes above the panel's.
        const std::int32_t y = height - m_palm->GetRect().Height();
        m_palm->SetPosition(m_palm->GetPosition().x, y < 1 ? 0 : y);
    }
    // Must follow SetSize, because it reads the new height from the screen.
    PlaceBottomControls();
}

// Adds the negative offset to the current height: -52 puts a control at y 400 in a panel 452 high
// and at 475 in one 527 high.
void CKneipePersonKonvoiauswahlScreen::PlaceBottomControls()
{
    const CDrawable* screen = GetScreen();
    if (!screen)
        return;
    const std::int32_t height = screen->GetRect().Height();
    for (const SBottomControl& bottom : m_bottom)
        if (bottom.control)
            bottom.control->SetPosition(bottom.x, height + bottom.offset);
}
