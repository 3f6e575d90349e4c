#pragma once

#include "ScreenController.h"

#include <cstdint>
#include <string>

// The shipyard's repair page: the convoy or ship chosen in the panel pair in its picture with the repair's cost,
// and the repair button.
class CWerftSchiffReparaturScreen : public ScreenController
{
public:
    explicit CWerftSchiffReparaturScreen(int argument = 1);

    // "scripts/Werft_Schiff_Reparatur_800x600.screen" under the parent; "S0000_Werft_Reparatur_Btn" raises the
    // repair signal.
    void Init(NK2dLib::CDrawable* parent) override;

    void ShowEntry(bool shown);
    bool IsEntryShown() const { return m_shown; }
    // Types 0 to 13; another changes nothing.
    void SetShipType(std::uint8_t type);
    std::int32_t GetShipType() const { return m_type; }
    void RestartFadeIn() { ++m_fadeIns; }
    std::uint32_t GetFadeInCount() const { return m_fadeIns; }
    void SetCostText(const std::u16string& text);
    const std::u16string& GetCostText() const { return m_cost; }
    void SetRepairEnabled(bool on);
    bool IsRepairEnabled() const { return m_repair; }
    // The placeholder "S0000_Werft_Reparatur_Liste_PH" on the display.
    NK2dLib::CScreenPoint GetListAnchor() const;

    SigC::Signal_ repairSignal;

private:
    bool m_shown = false;
    std::int32_t m_type = -1;
    std::uint32_t m_fadeIns = 0;
    std::u16string m_cost;
    bool m_repair = false;
};
