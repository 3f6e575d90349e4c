#include "WerftSchiffVerkaufenScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Button.h"
#include "Drawable.h"
#include "ScreenText.h"

using namespace NK2dLib;

namespace
{
constexpr const char* kSaleButton = "S0000_Werft_Verkaufen_Verkauf_Btn";
constexpr const char* kSaleNext = "S0000_Werft_Verkaufen_Rechts_Btn";
constexpr const char* kSalePrevious = "S0000_Werft_Verkaufen_Links_Btn";
constexpr const char* kSalePrice = "S0000_Werft_Verkaufen_Preis_Txt";
} // namespace

CWerftSchiffVerkaufenScreen::CWerftSchiffVerkaufenScreen(int) {}

void CWerftSchiffVerkaufenScreen::Init(CDrawable* parent)
{
    if (!LoadScreen(parent, "scripts/Werft_Schiff_Verkaufen_800x600.screen"))
        return;
    const std::pair<const char*, SigC::Signal_*> buttons[] = {
        {kSaleButton, &saleSignal}, {kSaleNext, &nextSignal}, {kSalePrevious, &previousSignal}};
    for (const auto& [name, signal] : buttons)
        if (auto* button = FindControl<CButton>(name))
            button->ConnectClicked(signal->make_slot(), false);
}

void CWerftSchiffVerkaufenScreen::ShowShip(bool shown)
{
    m_shown = shown;
    if (GetScreen() != nullptr)
        if (CDrawable* price = FindControl(kSalePrice))
            price->SetVisible(shown);
}

void CWerftSchiffVerkaufenScreen::SetShipType(std::uint8_t type)
{
    if (type <= 13)
        m_type = type;
}

void CWerftSchiffVerkaufenScreen::SetPriceText(const std::u16string& text)
{
    m_price = text;
    ShowScreenText(GetScreen() ? FindControl(kSalePrice) : nullptr, text);
}

void CWerftSchiffVerkaufenScreen::Enable(const char* name, bool on)
{
    if (GetScreen() != nullptr)
        if (CDrawable* button = FindControl(name))
            button->SetEnabled(on);
}

void CWerftSchiffVerkaufenScreen::EnableSale(bool on)
{
    m_sale = on;
    Enable(kSaleButton, on);
}

void CWerftSchiffVerkaufenScreen::EnablePrevious(bool on)
{
    m_previous = on;
    Enable(kSalePrevious, on);
}

void CWerftSchiffVerkaufenScreen::EnableNext(bool on)
{
    m_next = on;
    Enable(kSaleNext, on);
}

CScreenPoint CWerftSchiffVerkaufenScreen::GetListAnchor() const
{
    CScreenPoint at(0, 0);
    if (GetScreen() != nullptr)
        if (const CDrawable* anchor = FindControl("S0000_Werft_Verkaufen_Liste_PH"))
            anchor->LocalToScreen(at);
    return at;
}
