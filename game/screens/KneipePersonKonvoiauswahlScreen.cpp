#include "KneipePersonKonvoiauswahlScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Button.h"
#include "Drawable.h"
#include "ScreenText.h"

using namespace NK2dLib;

namespace
{
constexpr const char* kChoicePrevious = "S0000_KN_Person_Konvoi_Links_Btn";
constexpr const char* kChoiceNext = "S0000_KN_Person_Konvoi_Rechts_Btn";
constexpr const char* kChoiceOk = "S0000_KN_Person_Konvoi_Ok";
constexpr const char* kChoiceCancel = "S0000_KN_Person_Konvoi_Abbrechen";
constexpr const char* kChoiceList = "S0000_KN_Person_Konvoi_Liste_PH";
} // namespace

CKneipePersonKonvoiauswahlScreen::CKneipePersonKonvoiauswahlScreen(int) {}

void CKneipePersonKonvoiauswahlScreen::Init(CDrawable* parent)
{
    if (!LoadScreen(parent, "scripts/Kneipe_Person_Konvoiauswahl_800x600.screen"))
        return;
    const std::pair<const char*, SigC::Signal_*> buttons[] = {
        {kChoicePrevious, &previousSignal},
        {kChoiceNext, &nextSignal},
        {kChoiceOk, &chooseSignal},
        {kChoiceCancel, &cancelSignal},
    };
    for (const auto& [name, signal] : buttons)
        if (auto* button = FindControl<CButton>(name))
            button->ConnectClicked(signal->make_slot(), false);
}

CScreenPoint CKneipePersonKonvoiauswahlScreen::GetListAnchor() const
{
    const CDrawable* anchor = GetScreen() != nullptr ? FindControl(kChoiceList) : nullptr;
    if (anchor == nullptr)
        return CScreenPoint(0, 0);
    CScreenPoint at(0, 0);
    anchor->LocalToScreen(at);
    return at;
}

void CKneipePersonKonvoiauswahlScreen::SetDescription(const std::u16string& text)
{
    ++m_descriptionCalls;
    m_description = text;
    ShowScreenText(GetScreen() ? FindControl("S0000_KN_Person_Konvoi_Beschreibung_Txt") : nullptr, text);
}

void CKneipePersonKonvoiauswahlScreen::SetCaption(const std::u16string& text)
{
    m_caption = text;
    ShowScreenText(GetScreen() ? FindControl("S0000_KN_Person_Konvoi_Ok_Txt") : nullptr, text);
}

void CKneipePersonKonvoiauswahlScreen::SetHeadline(const std::u16string& text)
{
    m_headline = text;
    ShowScreenText(GetScreen() ? FindControl("S0000_KN_Person_Konvoi_Ueberschrift") : nullptr, text);
}

void CKneipePersonKonvoiauswahlScreen::SetBodyText(const std::u16string& text)
{
    m_body = text;
    ShowScreenText(GetScreen() ? FindControl("S0000_KN_Person_Konvoi_Text") : nullptr, text);
}

void CKneipePersonKonvoiauswahlScreen::SetPortrait(std::uint8_t portrait)
{
    m_portrait = portrait;
    if (GetScreen() != nullptr)
        if (CDrawable* frame = FindControl("S0000_KN_Person_Konvoi_Portrait"))
            frame->SetVisible(portrait != 255);
}

void CKneipePersonKonvoiauswahlScreen::Enable(const char* name, bool on)
{
    if (GetScreen() != nullptr)
        if (CDrawable* button = FindControl(name))
            button->SetEnabled(on);
}

void CKneipePersonKonvoiauswahlScreen::EnableChoose(bool on)
{
    m_choose = on;
    Enable(kChoiceOk, on);
}

void CKneipePersonKonvoiauswahlScreen::EnablePrevious(bool on)
{
    m_previous = on;
    Enable(kChoicePrevious, on);
}

void CKneipePersonKonvoiauswahlScreen::EnableNext(bool on)
{
    m_next = on;
    Enable(kChoiceNext, on);
}
