#pragma once

#include "ScreenController.h"

// The load and save menu (menus 2 and 3, by its mode): for now its back button leads to the title menu.
class CSpielstandLadenMenuScreen : public ScreenController
{
public:
    explicit CSpielstandLadenMenuScreen(bool saving) : m_saving(saving) {}
    bool IsSaving() const { return m_saving; }
    void Init(NK2dLib::CDrawable* parent) override;
    void OnBack();

private:
    bool m_saving;
};
