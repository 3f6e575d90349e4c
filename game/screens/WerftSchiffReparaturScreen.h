#pragma once

#include "ScreenController.h"

#include <cstdint>
#include <string>

namespace NK2dLib
{
class CButton;
}
class CWerftSchiff;

// The shipyard's repair page: the entry the panel pair shows at its list anchor, with its ship in the picture,
// the repair's price and the repair button; a text in their place when there is nothing to repair.
class CWerftSchiffReparaturScreen : public ScreenController
{
public:
    explicit CWerftSchiffReparaturScreen(int argument = 1);

    // "scripts/Werft_Schiff_Reparatur_800x600.screen" under the parent; nothing is bound when it does not load.
    void Init(NK2dLib::CDrawable* parent) override;
    void Close() override;

    // These do nothing before the screen is loaded.
    // Types 0 to 13.
    void SetShipType(std::uint8_t type);
    // The picture fades in again.
    void ClearShip();
    void SetPriceText(const std::u16string& text);
    void SetRepairEnabled(bool enabled);
    // The picture and the price, or the text in their place.
    void ShowShip(bool shown);

    // Where the placeholder "S0000_Werft_Reparatur_Liste_PH" stands in the screen; (0, 0) before Init.
    NK2dLib::CScreenPoint GetListAnchor() const;

    CWerftSchiff* GetShipPicture() const { return m_ship; }
    NK2dLib::CDrawable* GetPriceBox() const { return m_price; }
    NK2dLib::CButton* GetRepairButton() const { return m_repair; }
    NK2dLib::CDrawable* GetTextBox() const { return m_text; }

    // Emitted by the repair button.
    SigC::Signal_ RepairClicked;

private:
    NK2dLib::CButton* m_repair = nullptr;
    NK2dLib::CDrawable* m_price = nullptr;
    NK2dLib::CDrawable* m_text = nullptr;
    CWerftSchiff* m_ship = nullptr;
    NK2dLib::CDrawable* m_anchor = nullptr;
};
