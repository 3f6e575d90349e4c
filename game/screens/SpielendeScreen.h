#pragma once

#include "ScreenController.h"

#include <cstdint>

// The game end (menu 12): whether the scenario goal was reached and the local house's final balance. Its one
// button leads a winner into the hall of fame (an entry is added first), everyone else to the title menu.
class CSpielendeScreen : public ScreenController
{
public:
    void Init(NK2dLib::CDrawable* parent) override;
    void OnContinue();

    // The values of the local trader's record; a trader index the world does not hold gives rank 0, zeros and
    // the goal missed.
    void Collect();
    // Stops at the first of the output texts it does not find.
    void FillTexts();

    std::uint8_t rank = 0;
    std::uint32_t wealth = 0;
    std::int32_t reportCount = 0;
    std::int32_t foundCount = 0;
    std::int32_t goalProgress = 0;
    std::int32_t goalTarget = 0;
    std::int32_t attacksClass2 = 0;
    bool goalReached = false;
};
