#pragma once

#include "ScreenController.h"

#include <array>
#include <cstdint>
#include <string>

namespace NK2dLib
{
class CButton;
class CTextBox;
} // namespace NK2dLib

// The side strip's grid of the twenty wares with the amounts the current convoy carries: each ware's icon, which
// never reacts to the mouse and only shows whether the convoy carries it, and its amount beside it.
class CSidemenuWarenlisteScreen : public ScreenController
{
public:
    static constexpr std::int32_t kWareCount = 20;

    // "scripts/Sidemenu_Warenliste_800x600.screen" under the parent; the icons start disabled, each with its
    // ware's name as its tooltip.
    void Init(NK2dLib::CDrawable* parent) override;
    void Close() override;

    // Wares 0 to 19; others are ignored.
    void SetAmountText(std::int32_t ware, const std::u16string& text);
    // The active or inactive look, written only when it changes.
    void SetWareActive(std::int32_t ware, bool active);
    NK2dLib::CTextBox* GetAmountText(std::int32_t ware) const;
    NK2dLib::CButton* GetWareIcon(std::int32_t ware) const;

private:
    static bool IsWare(std::int32_t ware) { return ware >= 0 && ware < kWareCount; }

    std::array<NK2dLib::CTextBox*, kWareCount> m_amountTexts{};
    std::array<NK2dLib::CButton*, kWareCount> m_wareIcons{};
};
