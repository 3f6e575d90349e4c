#include "SchiffsListeScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Button.h"
#include "Drawable.h"
#include "Konvoi.h"
#include "Schiff.h"
#include "ScreenText.h"
#include "World.h"

CSchiffsListeScreen::CSchiffsListeScreen(int) {}

void CSchiffsListeScreen::Init(NK2dLib::CDrawable* parent)
{
    if (!LoadScreen(parent, "SchiffsListe_800x600.screen"))
        return;
    if (auto* close = dynamic_cast<NK2dLib::CButton*>(FindControl("SL_Close")))
        close->ConnectClicked(SigC::slot(*this, &CSchiffsListeScreen::OnClose), false);
    ShowCloseButton(false);
}

void CSchiffsListeScreen::SetKonvoi(std::uint16_t convoy, const CKonvoi* record)
{
    m_convoy = record ? convoy : NoShip;
    m_ships.clear();
    if (!record)
        return;
    // A chain that loops never ends the walk: no convoy holds more ships than the table.
    std::uint16_t ship = record->firstShip;
    for (std::uint32_t steps = 0; ship < World::GetSchiffTableSize() && steps < World::GetSchiffTableSize(); ++steps)
    {
        const CSchiff* s = World::GetLiveSchiff(ship);
        if (!s)
            break;
        m_ships.push_back(ship);
        ship = s->next;
    }
}

void CSchiffsListeScreen::SetCaption(const std::u16string& caption)
{
    m_caption = caption;
    ShowScreenText(FindControl("SL_Caption"), caption);
}

void CSchiffsListeScreen::ShowCloseButton(bool shown)
{
    m_closeShown = shown;
    if (NK2dLib::CDrawable* close = FindControl("SL_Close"))
        close->SetVisible(shown);
}

SigC::Connection CSchiffsListeScreen::ConnectShipChosen(const SigC::Slot1<void, std::uint16_t>& slot)
{
    return m_shipChosen.connect(slot);
}

void CSchiffsListeScreen::ChooseShip(std::uint16_t ship)
{
    // The opener may delete the list from inside the emission: nothing of it is touched afterwards.
    m_shipChosen.emit(ship);
}

void CSchiffsListeScreen::OnClose()
{
    ChooseShip(NoShip);
}
