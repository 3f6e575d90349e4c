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
    void TearDown() override
    {
        ScreenEndToEndTest::TearDown();
        if (m_mounted)
            arc_ReleaseContainer(m_mounted);
        m_mounted = nullptr;
    }

    // The archive file in a container of that name under a resource manager and a 2D renderer of its own, in
    // place of the rig's; released when the test ends.
    void MountArchiveFile(const char* containerName, const char* path)
    {
        // The manager takes an archive only while it holds nothing open, so before the renderer's resources.
        NK2dLib::g_pRenderer2D = nullptr;
        m_renderer.reset();
        NK2dLib::g_pResrcManager = nullptr;
        m_resources.reset();
        m_resources = std::make_unique<CResrcManager>(2, 0x0A000000);
        NK2dLib::g_pResrcManager = m_resources.get();
        m_mounted = arc_CreateContainerEx(containerName, 0);
        ASSERT_EQ(arc_AppendArchive(m_mounted, path), 1);
        m_app->SetArchive(m_mounted);
        m_renderer = std::make_unique<CRenderer2D>();
        NK2dLib::g_pRenderer2D = m_renderer.get();
    }

    ArcContainer* m_mounted = nullptr;
};
} // namespace
