#pragma once

#include "ScreenController.h"

// The hall of fame (menu 13): for now its back button leads to the title menu.
class CRuhmeshalleScreen : public ScreenController
{
public:
    void Init(NK2dLib::CDrawable* parent) override;
    void OnBack();
};
