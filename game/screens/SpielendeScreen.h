#pragma once

#include "ScreenController.h"

// The game end (menu 12): for now its continue button leads to the title menu.
class CSpielendeScreen : public ScreenController
{
public:
    void Init(NK2dLib::CDrawable* parent) override;
    void OnBack();
};
