/*
 * Binds one ship's controls in Init and refreshes them all in each SetShip call, keeping no copy
 * of the values. A caller therefore has to call SetShip again after the panel is closed and
 * reopened.
 */
#include "GebaeudeSchiffsauswahlScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Drawable.h"
#include "KonvoiZustand.h"
#include "ScreenText.h"

void CGebaeudeSchiffsauswahlScreen::Init(NK2dLib::CDrawable* parent)
{
    if (!LoadScreen(parent, "Gebaeude_Schiffsauswahl_800x600.screen"))
        return;
    BindShipTypePictures(*this, "S0000_GS_Schiffstyp_%02d", m_pictures);
    // A layout without the bar still gets its texts and pictures; SetShip tests the pointer again
    // for that reason.
    if ((m_bar = FindControl<CKonvoiZustand>("S0000_GS_Zustand")))
    {
        m_bar->SetMaximum(ConditionMaximum);
        m_bar->SetVertical(0);
    }
    m_typeName = FindControl("S0000_GS_Schiffstyp");
    m_cannons = FindControl("S0000_GS_Kanonen_Txt");
    m_sailors = FindControl("S0000_GS_Matrosen_Txt");
}

void CGebaeudeSchiffsauswahlScreen::Close()
{
    // The pointers go first, while the layout they refer to is still open.
    m_pictures.fill(nullptr);
    m_bar = nullptr;
    m_typeName = m_cannons = m_sailors = nullptr;
    ScreenController::Close();
}

void CGebaeudeSchiffsauswahlScreen::SetShip(const std::u16string& typeName, const std::u16string& cannons,
                                            const std::u16string& sailors, std::uint32_t shipType,
                                            std::int32_t condition)
{
    // Calls before a successful Init are ignored.
    if (!GetScreen())
        return;
    // Each call picks the picture anew, so the previous ship's type does not stay visible.
    ShowShipTypePicture(m_pictures, shipType);
    if (m_bar)
        m_bar->SetValue(condition);
    ShowScreenText(m_typeName, typeName);
    ShowScreenText(m_cannons, cannons);
    ShowScreenText(m_sailors, sailors);
}
