/*
 * Keeps two pointer tables indexed by ware, one for the amount texts and one for the icons, and
 * does its updates through them. Init looks the controls up once by their numbered names; the
 * setters then go through the range-checked getters, so a ware outside 0 to 19 or a control that
 * was not found comes back as null and the call does nothing. Close empties both tables before the
 * base class closes the screen.
 */
#include "SidemenuWarenlisteScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Button.h"
#include "TextBox.h"
#include "TextIds.h"

#include <cstdio>

using namespace NK2dLib;

namespace
{
// The wares' names, ware 0 first.
constexpr std::uint32_t kWareNames = NTextIds::WareNames;

std::string Numbered(const char* pattern, std::int32_t ware)
{
    // The controls count from 1 in two digits: ware 0 becomes 01, ware 19 becomes 20. A name
    // longer than 63 characters would be cut to fit.
    char name[64];
    std::snprintf(name, sizeof name, pattern, static_cast<int>(ware + 1));
    return name;
}
} // namespace

void CSidemenuWarenlisteScreen::Init(CDrawable* parent)
{
    if (!LoadScreen(parent, "scripts/Sidemenu_Warenliste_800x600.screen"))
        return;
    for (std::int32_t ware = 0; ware < kWareCount; ++ware)
    {
        CTextBox* amount = FindControl<CTextBox>(Numbered("S0000_SM_Warenliste_Anzahl_%02d", ware));
        CButton* icon = FindControl<CButton>(Numbered("S0000_SM_Waren_Ware_%02d", ware));
        m_amountTexts[static_cast<std::size_t>(ware)] = amount;
        m_wareIcons[static_cast<std::size_t>(ware)] = icon;
        // Either control may be null, and the other still gets its tooltip.
        for (CDrawable* control : {static_cast<CDrawable*>(amount), static_cast<CDrawable*>(icon)})
            if (control)
                control->SetTooltipId(kWareNames + static_cast<std::uint32_t>(ware));
        if (icon && icon->IsEnabled())
            icon->SetEnabled(false);
    }
}

void CSidemenuWarenlisteScreen::Close()
{
    m_amountTexts.fill(nullptr);
    m_wareIcons.fill(nullptr);
    ScreenController::Close();
}

CTextBox* CSidemenuWarenlisteScreen::GetAmountText(std::int32_t ware) const
{
    return IsWare(ware) ? m_amountTexts[static_cast<std::size_t>(ware)] : nullptr;
}

CButton* CSidemenuWarenlisteScreen::GetWareIcon(std::int32_t ware) const
{
    return IsWare(ware) ? m_wareIcons[static_cast<std::size_t>(ware)] : nullptr;
}

void CSidemenuWarenlisteScreen::SetAmountText(std::int32_t ware, const std::u16string& text)
{
    if (!GetScreen())
        return;
    if (CTextBox* amount = GetAmountText(ware))
        amount->SetText(text);
}

void CSidemenuWarenlisteScreen::SetWareActive(std::int32_t ware, bool active)
{
    CButton* icon = GetScreen() ? GetWareIcon(ware) : nullptr;
    if (!icon)
        return;
    // Checked again at each call, so an icon that was enabled in the meantime is disabled before
    // its look is compared.
    if (icon->IsEnabled())
        icon->SetEnabled(false);
    const std::int32_t state = active ? 1 : 0;
    if (icon->GetButtonState() != state)
        icon->SetState(state);
}
