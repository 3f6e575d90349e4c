#include "WerftSchiffReparaturScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Button.h"
#include "Drawable.h"
#include "ScreenText.h"

using namespace NK2dLib;

namespace
{
constexpr const char* kRepairButton = "S0000_Werft_Reparatur_Btn";
constexpr const char* kRepairCost = "S0000_Werft_Reparatur_Kosten_Txt";
} // namespace

CWerftSchiffReparaturScreen::CWerftSchiffReparaturScreen(int) {}

void CWerftSchiffReparaturScreen::Init(CDrawable* parent)
{
    if (!LoadScreen(parent, "scripts/Werft_Schiff_Reparatur_800x600.screen"))
        return;
    if (auto* button = FindControl<CButton>(kRepairButton))
        button->ConnectClicked(repairSignal.make_slot(), false);
}

void CWerftSchiffReparaturScreen::ShowEntry(bool shown)
{
    m_shown = shown;
    if (GetScreen() != nullptr)
        if (CDrawable* cost = FindControl(kRepairCost))
            cost->SetVisible(shown);
}

void CWerftSchiffReparaturScreen::SetShipType(std::uint8_t type)
{
    if (type <= 13)
        m_type = type;
}

void CWerftSchiffReparaturScreen::SetCostText(const std::u16string& text)
{
    m_cost = text;
    ShowScreenText(GetScreen() ? FindControl(kRepairCost) : nullptr, text);
}

void CWerftSchiffReparaturScreen::SetRepairEnabled(bool on)
{
    m_repair = on;
    if (GetScreen() != nullptr)
        if (CDrawable* button = FindControl(kRepairButton))
            button->SetEnabled(on);
}

CScreenPoint CWerftSchiffReparaturScreen::GetListAnchor() const
{
    CScreenPoint at(0, 0);
    if (GetScreen() != nullptr)
        if (const CDrawable* anchor = FindControl("S0000_Werft_Reparatur_Liste_PH"))
            anchor->LocalToScreen(at);
    return at;
}
