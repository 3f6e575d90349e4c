#pragma once

// The top menus' shown buttons on a grabbed frame: packed from x 15 at the top, each showing its button look
// around its symbol.

#include "Button.h"
#include "SampleScreens.h"
#include "TopMenusScreen.h"

#include <gtest/gtest.h>

#include <cstdint>

// `lit` (rectangle, checked) counts the pixels of the button look, the pressed one for a checked toggle; the right
// edge of the bar comes back.
template <class Lit> std::int32_t ExpectTopMenusPacked(const CTopMenusScreen& top, Lit lit)
{
    std::int32_t x = CTopMenusScreen::kFirstX;
    for (int index : top.GetShownButtons())
    {
        const NK2dLib::CButton& button = *top.GetShownButton(index);
        NK2dLib::CScreenPoint at{0, 0};
        button.LocalToScreen(at);
        const NSampleWorld::NLayout::SRect rect{at.x, at.y, button.GetRect().Width(), button.GetRect().Height()};
        EXPECT_EQ(rect.x, x) << index;
        EXPECT_EQ(rect.y, 0) << index;
        x += rect.width;
        const int area = rect.width * rect.height;
        const int shown = lit(rect, button.IsChecked());
        EXPECT_GT(shown, area / 3) << "button " << index << " shows";
        EXPECT_LT(shown, area) << "button " << index << " carries its symbol";
    }
    return x;
}
