#pragma once

#include "ScreenController.h"

// The options (menu 7): for now its back button leads to the title menu.
class COptionenScreen : public ScreenController
{
public:
    void Init(NK2dLib::CDrawable* parent) override;
    void OnBack();
};
