/*
 * Presents one ship for sale and reports what the player clicks. Init binds the layout's controls
 * and links both arrows and the sell button to the page's signals. Whoever listens decides which
 * ship comes next and carries out the sale, then feeds the result back through the type, price and
 * enable setters. ShowShip swaps the whole offer for the text. Close forgets the controls, after
 * which the setters have nothing to act on.
 */
#include "WerftSchiffVerkaufenScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Button.h"
#include "Drawable.h"
#include "ScreenText.h"
#include "WerftSchiff.h"

#include <utility>

using namespace NK2dLib;

CWerftSchiffVerkaufenScreen::CWerftSchiffVerkaufenScreen(int) {}

void CWerftSchiffVerkaufenScreen::Init(CDrawable* parent)
{
    if (!LoadScreen(parent, "scripts/Werft_Schiff_Verkaufen_800x600.screen"))
        return;
    // One row per arrow: the member to fill, the control name and the signal to emit. Both arrows
    // thus get the same repeat settings, and an arrow not found is skipped with its member left
    // null.
    const std::pair<CButton**, std::pair<const char*, SigC::Signal_*>> arrows[] = {
        {&m_left, {"S0000_Werft_Verkaufen_Links_Btn", &PreviousClicked}},
        {&m_right, {"S0000_Werft_Verkaufen_Rechts_Btn", &NextClicked}},
    };
    for (const auto& [arrow, bound] : arrows)
        if ((*arrow = FindControl<CButton>(bound.first)))
        {
            (*arrow)->ConnectClicked(bound.second->make_slot(), false);
            (*arrow)->SetAutoRepeat(true);
            (*arrow)->SetRepeatDelay(ArrowRepeat);
        }
    if ((m_sell = FindControl<CButton>("S0000_Werft_Verkaufen_Verkauf_Btn")))
        m_sell->ConnectClicked(SellClicked.make_slot(), false);
    m_price = FindControl("S0000_Werft_Verkaufen_Preis_Txt");
    m_text = FindControl("S0000_Werft_Verkaufen_Text");
    m_ship = FindControl<CWerftSchiff>("S0000_Werft_Verkaufen_Schiff_Icn");
    m_anchor = FindControl("S0000_Werft_Verkaufen_Liste_PH");
}

void CWerftSchiffVerkaufenScreen::Close()
{
    // The pointers belong to the loaded layout, so they are reset before the base class closes it;
    // a later Init looks them all up again.
    m_left = m_right = m_sell = nullptr;
    m_price = m_text = m_anchor = nullptr;
    m_ship = nullptr;
    ScreenController::Close();
}

void CWerftSchiffVerkaufenScreen::SetShipType(std::uint8_t type)
{
    if (GetScreen() && m_ship)
        m_ship->SetShipType(type);
}

void CWerftSchiffVerkaufenScreen::ClearShip()
{
    if (GetScreen() && m_ship)
        m_ship->StartFadeIn();
}

void CWerftSchiffVerkaufenScreen::SetPriceText(const std::u16string& text)
{
    if (GetScreen())
        ShowScreenText(m_price, text);
}

void CWerftSchiffVerkaufenScreen::SetLeftEnabled(bool enabled)
{
    if (GetScreen() && m_left)
        m_left->SetEnabled(enabled);
}

void CWerftSchiffVerkaufenScreen::SetRightEnabled(bool enabled)
{
    if (GetScreen() && m_right)
        m_right->SetEnabled(enabled);
}

void CWerftSchiffVerkaufenScreen::SetSellEnabled(bool enabled)
{
    if (GetScreen() && m_sell)
        m_sell->SetEnabled(enabled);
}

void CWerftSchiffVerkaufenScreen::ShowShip(bool shown)
{
    if (!GetScreen())
        return;
    // The last two controls have no member and are looked up by name on each call, which needs the
    // loaded screen checked for above. The sell button is not in the list, so hiding the offer
    // does not hide or disable it; that takes SetSellEnabled.
    for (CDrawable* control : {static_cast<CDrawable*>(m_left), static_cast<CDrawable*>(m_right), m_price,
                               static_cast<CDrawable*>(m_ship), FindControl("werft_verkaufspreis"),
                               FindControl("werft_gold")})
        ShowControl(control, shown);
    ShowControl(m_text, !shown);
}

CScreenPoint CWerftSchiffVerkaufenScreen::GetListAnchor() const
{
    return GetScreen() && m_anchor ? m_anchor->GetPosition() : CScreenPoint(0, 0);
}
