#include "GouverneurVendrallisteScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Button.h"
#include "Drawable.h"
#include "ScreenText.h"

using namespace NK2dLib;

namespace
{
constexpr const char* kPiratePrevious = "S0000_Vendralliste_Zurueck_Btn";
constexpr const char* kPirateNext = "S0000_Vendralliste_Vor_Btn";
} // namespace

CGouverneurVendrallisteScreen::CGouverneurVendrallisteScreen(int) {}

void CGouverneurVendrallisteScreen::Init(CDrawable* parent)
{
    if (!LoadScreen(parent, "Gouverneur_Vendralliste_800x600.screen"))
        return;
    if (auto* previous = FindControl<CButton>(kPiratePrevious))
        previous->ConnectClicked(m_previousSignal.make_slot(), false);
    if (auto* next = FindControl<CButton>(kPirateNext))
        next->ConnectClicked(m_nextSignal.make_slot(), false);
}

void CGouverneurVendrallisteScreen::SetNameText(const std::u16string& text)
{
    ++m_calls.name;
    m_name = text;
    ShowScreenText(FindControl("S0000_Vendralliste_Name_Txt"), text);
}

void CGouverneurVendrallisteScreen::SetClassText(const std::u16string& text)
{
    ++m_calls.className;
    m_class = text;
    ShowScreenText(FindControl("S0000_Vendralliste_Klasse_Txt"), text);
}

void CGouverneurVendrallisteScreen::SetCountText(const std::u16string& text)
{
    ++m_calls.count;
    m_count = text;
    ShowScreenText(FindControl("S0000_Vendralliste_Anzahl_Txt"), text);
}

void CGouverneurVendrallisteScreen::SetTownText(const std::u16string& town, const std::u16string& label)
{
    ++m_calls.town;
    m_town = town;
    m_townLabel = label;
    ShowScreenText(FindControl("S0000_Vendralliste_Stadt_Txt"), label + u" " + town);
}

void CGouverneurVendrallisteScreen::SetAmountText(const std::u16string& text)
{
    ++m_calls.amount;
    m_amount = text;
    ShowScreenText(FindControl("S0000_Vendralliste_Betrag_Txt"), text);
}

void CGouverneurVendrallisteScreen::SetCaption(const std::u16string& text)
{
    ++m_calls.caption;
    m_caption = text;
    ShowScreenText(FindControl("S0000_Vendralliste_Ueberschrift"), text);
}

void CGouverneurVendrallisteScreen::Enable(const char* name, bool on)
{
    if (GetScreen() != nullptr)
        if (CDrawable* button = FindControl(name))
            button->SetEnabled(on);
}

void CGouverneurVendrallisteScreen::EnablePrevious(bool on)
{
    m_previous = on;
    Enable(kPiratePrevious, on);
}

void CGouverneurVendrallisteScreen::EnableNext(bool on)
{
    m_next = on;
    Enable(kPirateNext, on);
}
