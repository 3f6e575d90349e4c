/*
 * Runs the repair page as a thin layer over its loaded layout. Init binds the controls and
 * forwards the repair button's clicks to RepairClicked; no price is worked out and no repair is
 * done here. The owner pushes in ship type, price text and button state, and switches between
 * picture and text with ShowShip.
 */
#include "WerftSchiffReparaturScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Button.h"
#include "Drawable.h"
#include "ScreenText.h"
#include "WerftSchiff.h"

using namespace NK2dLib;

CWerftSchiffReparaturScreen::CWerftSchiffReparaturScreen(int) {}

void CWerftSchiffReparaturScreen::Init(CDrawable* parent)
{
    if (!LoadScreen(parent, "scripts/Werft_Schiff_Reparatur_800x600.screen"))
        return;
    // A control missing from the layout leaves its pointer null, which is why the button is
    // connected only when found.
    if ((m_repair = FindControl<CButton>("S0000_Wert_Reparatur_Reparieren_Btn")))
        m_repair->ConnectClicked(RepairClicked.make_slot(), false);
    m_price = FindControl("S0000_Werft_Reparatur_Preis");
    m_text = FindControl("S0000_Werft_Reparatur_Text");
    m_ship = FindControl<CWerftSchiff>("S0000_Werft_Reparatur_Schiff_Icn");
    m_anchor = FindControl("S0000_Werft_Reparatur_Liste_PH");
}

void CWerftSchiffReparaturScreen::Close()
{
    m_repair = nullptr;
    m_price = m_text = m_anchor = nullptr;
    m_ship = nullptr;
    ScreenController::Close();
}

void CWerftSchiffReparaturScreen::SetShipType(std::uint8_t type)
{
    if (GetScreen() && m_ship)
        m_ship->SetShipType(type);
}

void CWerftSchiffReparaturScreen::ClearShip()
{
    // Only restarts the fade; no ship type is passed to the picture here.
    if (GetScreen() && m_ship)
        m_ship->StartFadeIn();
}

void CWerftSchiffReparaturScreen::SetPriceText(const std::u16string& text)
{
    if (GetScreen())
        ShowScreenText(m_price, text);
}

void CWerftSchiffReparaturScreen::SetRepairEnabled(bool enabled)
{
    if (GetScreen() && m_repair)
        m_repair->SetEnabled(enabled);
}

void CWerftSchiffReparaturScreen::ShowShip(bool shown)
{
    if (!GetScreen())
        return;
    // Price and picture get the opposite state of the text, so both sides switch in one call. The
    // repair button is left out and is controlled through SetRepairEnabled.
    ShowControl(m_price, shown);
    ShowControl(m_text, !shown);
    ShowControl(m_ship, shown);
}

CScreenPoint CWerftSchiffReparaturScreen::GetListAnchor() const
{
    return GetScreen() && m_anchor ? m_anchor->GetPosition() : CScreenPoint(0, 0);
}
