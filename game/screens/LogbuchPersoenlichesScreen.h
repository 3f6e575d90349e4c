#pragma once

#include "ScreenController.h"

#include <cstdint>

// The log book's personal page of a trader. What it shows of the trader is the page's; it keeps whose page it
// is.
class CLogbuchPersoenlichesScreen : public ScreenController
{
public:
    static constexpr std::uint32_t NoTrader = 0xFFFFFFFF;

    explicit CLogbuchPersoenlichesScreen(int argument = 1);
    // "Logbuch_Persoenliches_800x600.screen" under the parent.
    void Init(NK2dLib::CDrawable* parent) override;
    void Fill(std::uint32_t trader) { m_trader = trader; }
    std::uint32_t GetTrader() const { return m_trader; }

private:
    std::uint32_t m_trader = NoTrader;
};
