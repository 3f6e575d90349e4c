/*
 * Looks up the panel's drawables once in Init and writes the caller's finished texts, ship type
 * and condition into them in SetConvoy. Close drops the pointers, and the next successful Init
 * finds them again.
 */
#include "GebaeudeKonvoiAuswahlScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Drawable.h"
#include "KonvoiZustand.h"
#include "ScreenText.h"

void CGebaeudeKonvoiAuswahlScreen::Init(NK2dLib::CDrawable* parent)
{
    if (!LoadScreen(parent, "Gebaeude_KonvoiAuswahl_800x600.screen"))
        return;
    BindShipTypePictures(*this, "S0000_GK_Schiffstyp_%02d", m_pictures);
    // The bar is optional, and the text lookups go on without it. Its maximum is fixed here, so
    // SetConvoy passes just the condition, on a scale up to 100.
    if ((m_bar = FindControl<CKonvoiZustand>("S0000_GK_Zustand")))
    {
        m_bar->SetMaximum(ConditionMaximum);
        m_bar->SetVertical(0);
    }
    m_name = FindControl("S0000_GK_Konvoi_Name_Txt");
    m_sailors = FindControl("S0000_GK_Matrosen_Txt");
    m_cannons = FindControl("S0000_GK_Kanonen_Txt");
    m_shipCount = FindControl("S0000_GK_Schiffanzahl_Txt");
}

void CGebaeudeKonvoiAuswahlScreen::Close()
{
    // Emptied before the base class closes, so no pointer into the layout is left behind.
    m_pictures.fill(nullptr);
    m_bar = nullptr;
    m_name = m_sailors = m_cannons = m_shipCount = nullptr;
    ScreenController::Close();
}

void CGebaeudeKonvoiAuswahlScreen::SetConvoy(const std::u16string& name, const std::u16string& shipCount,
                                             const std::u16string& sailors, const std::u16string& cannons,
                                             std::uint32_t shipType, std::int32_t condition, std::int32_t)
{
    // Without a loaded layout the values are dropped, not kept for a later Init.
    if (!GetScreen())
        return;
    ShowScreenText(m_name, name);
    ShowScreenText(m_shipCount, shipCount);
    ShowScreenText(m_sailors, sailors);
    ShowScreenText(m_cannons, cannons);
    ShowShipTypePicture(m_pictures, shipType);
    if (m_bar)
        m_bar->SetValue(condition);
}
