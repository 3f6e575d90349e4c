#pragma once

#include "ScreenController.h"

#include <cstdint>
#include <string>

namespace NK2dLib
{
class CButton;
}
class CWerftSchiff;

// The shipyard's sale page: the ship the panel pair shows at its list anchor, in the picture with its price,
// the arrows that step through the convoy's ships and the sell button; a text in their place when there is
// nothing to sell.
class CWerftSchiffVerkaufenScreen : public ScreenController
{
public:
    static constexpr std::uint16_t ArrowRepeat = 70;

    explicit CWerftSchiffVerkaufenScreen(int argument = 1);

    // "scripts/Werft_Schiff_Verkaufen_800x600.screen" under the parent; nothing is bound when it does not load.
    void Init(NK2dLib::CDrawable* parent) override;
    void Close() override;

    // These do nothing before the screen is loaded.
    // Types 0 to 13.
    void SetShipType(std::uint8_t type);
    // The picture fades in again.
    void ClearShip();
    void SetPriceText(const std::u16string& text);
    void SetLeftEnabled(bool enabled);
    void SetRightEnabled(bool enabled);
    void SetSellEnabled(bool enabled);
    // The arrows, the price with its decorations and the picture, or the text in their place.
    void ShowShip(bool shown);

    // Where the placeholder "S0000_Werft_Verkaufen_Liste_PH" stands in the screen; (0, 0) before Init.
    NK2dLib::CScreenPoint GetListAnchor() const;

    CWerftSchiff* GetShipPicture() const { return m_ship; }
    NK2dLib::CButton* GetLeftButton() const { return m_left; }
    NK2dLib::CButton* GetRightButton() const { return m_right; }
    NK2dLib::CButton* GetSellButton() const { return m_sell; }
    NK2dLib::CDrawable* GetPriceBox() const { return m_price; }
    NK2dLib::CDrawable* GetTextBox() const { return m_text; }

    // Emitted by the left arrow, the right arrow and the sell button; the arrows repeat while held.
    SigC::Signal_ PreviousClicked;
    SigC::Signal_ NextClicked;
    SigC::Signal_ SellClicked;

private:
    NK2dLib::CButton* m_left = nullptr;
    NK2dLib::CButton* m_right = nullptr;
    NK2dLib::CButton* m_sell = nullptr;
    NK2dLib::CDrawable* m_price = nullptr;
    NK2dLib::CDrawable* m_text = nullptr;
    CWerftSchiff* m_ship = nullptr;
    NK2dLib::CDrawable* m_anchor = nullptr;
};
