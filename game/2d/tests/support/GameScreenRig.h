#pragma once

// The headless rig of the game widgets: the library started on the real device of the offscreen driver and
// Mesa's llvmpipe, with the engine's 2D renderer, images and the window manager, as the library's own screen
// tests run it, and the game's classes registered with its factory.

#include "GameDrawables.h"
#include "GameTestPictures.h"
#include "ScreenFixture.h"

namespace
{
class GameScreenRig : public ScreenEndToEndTest
{
protected:
    void SetUp() override
    {
        ScreenEndToEndTest::SetUp();
        if (::testing::Test::HasFatalFailure())
            return;
        ASSERT_TRUE(UseEngineImages());
        RegisterGameDrawables(*NK2dLib::g_pDrawableFactory);
    }
};
} // namespace
