#pragma once

#include "ScreenController.h"

namespace NK2dLib
{
class CDrawable;
}

// The game goal at the foot of the side menu: the local player's next goal, and the towns taken of those the
// game asks for with the year of its end. The side menu makes it, places it under its list, refreshes it every
// frame and deletes it with its screen.
class CSpielzielScreen : public ScreenController
{
public:
    // "Spielziel_800x600.screen" under the parent.
    void Init(NK2dLib::CDrawable* parent) override;
    // Nothing: the screen goes when the side menu deletes the panel.
    void Close() override;

    // Nothing for a local trader outside the world's traders or one without a statistics block.
    void Update();

private:
    NK2dLib::CDrawable* m_nextGoalText = nullptr;
    NK2dLib::CDrawable* m_goalText = nullptr;
};
