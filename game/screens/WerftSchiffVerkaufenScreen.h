#pragma once

#include "ScreenController.h"

#include <cstdint>
#include <string>

// The shipyard's sale page: the ship chosen in the panel pair in its picture with its price, the sale button and
// the two arrows.
class CWerftSchiffVerkaufenScreen : public ScreenController
{
public:
    explicit CWerftSchiffVerkaufenScreen(int argument = 1);

    // "scripts/Werft_Schiff_Verkaufen_800x600.screen" under the parent, its buttons bound to the signals.
    void Init(NK2dLib::CDrawable* parent) override;

    // Ship view and price shown, or the empty notice.
    void ShowShip(bool shown);
    bool IsShipShown() const { return m_shown; }
    // Types 0 to 13; another changes nothing.
    void SetShipType(std::uint8_t type);
    std::int32_t GetShipType() const { return m_type; }
    // The picture fades in again.
    void ClearShip() { ++m_fadeIns; }
    std::uint32_t GetFadeInCount() const { return m_fadeIns; }
    void SetPriceText(const std::u16string& text);
    const std::u16string& GetPriceText() const { return m_price; }
    void EnableSale(bool on);
    void EnablePrevious(bool on);
    void EnableNext(bool on);
    bool IsSaleEnabled() const { return m_sale; }
    bool IsPreviousEnabled() const { return m_previous; }
    bool IsNextEnabled() const { return m_next; }
    // Where the panel pair stands: the placeholder "S0000_Werft_Verkaufen_Liste_PH" on the display.
    NK2dLib::CScreenPoint GetListAnchor() const;

    SigC::Signal_ saleSignal;
    SigC::Signal_ nextSignal;
    SigC::Signal_ previousSignal;

private:
    void Enable(const char* name, bool on);

    bool m_shown = false;
    std::int32_t m_type = -1;
    std::uint32_t m_fadeIns = 0;
    std::u16string m_price;
    bool m_sale = false, m_previous = false, m_next = false;
};
