#pragma once

#include "ScreenController.h"

class CHaendler;

// The log book's wealth overview of a trader's record, which may be null. What it shows is the page's; it keeps
// the record it was given.
class CLogbuchVermoegenScreen : public ScreenController
{
public:
    explicit CLogbuchVermoegenScreen(int argument = 1);
    // "Logbuch_Vermoegen_800x600.screen" under the parent.
    void Init(NK2dLib::CDrawable* parent) override;
    void Fill(const CHaendler* trader)
    {
        m_trader = trader;
        m_filled = true;
    }
    const CHaendler* GetTrader() const { return m_trader; }
    bool IsFilled() const { return m_filled; }

private:
    const CHaendler* m_trader = nullptr;
    bool m_filled = false;
};
