#pragma once

#include "ScreenController.h"

namespace NK2dLib
{
class CDrawable;
}

// The floating window through which the mission programs lead the player through a tutorial: a text, a step
// and the Prev, Next and mute buttons, each a control of the layout that may be missing. The in-game
// controller makes and deletes it on the programs' request and switches its buttons.
class CTutorialScreen : public ScreenController
{
public:
    explicit CTutorialScreen(int argument = 1);

    // "TUTORIAL_800x600.screen" under the parent; a mute button that is a check button drives muteToggled.
    void Init(NK2dLib::CDrawable* parent) override;

    // Null without the control.
    NK2dLib::CDrawable* GetPrevButton() const { return FindControl("S0000_Tutorial_Prev_Btn"); }
    NK2dLib::CDrawable* GetNextButton() const { return FindControl("S0000_Tutorial_Next_Btn"); }
    NK2dLib::CDrawable* GetMuteButton() const { return FindControl("S0000_Tutorial_Mute_Btn"); }

    SigC::Signal1<void, bool> muteToggled;
};
