#pragma once

// The screens' frame kit: the game widgets' headless rig on the device of the offscreen driver and llvmpipe, with
// the sample world of the build as the application's archives (its looks page, its part map and its three fonts
// compiled where the layouts name them). Layouts go in as a patch archive over it; input goes in as SDL events
// through the window layer, time is the rig's manual clock, and the frame is read back from the back buffer and
// kept as "<name>.png" in "vendral_frames_<pid>" of the temp folder after a failure or when VENDRAL_KEEP_FRAMES is set.
//
//     class CMyScreenFrameTest : public ScreenFrameKit {};
//     TEST_F(CMyScreenFrameTest, ...)
//     {
//         MountScreens({{"MY_800x600.screen", Screen("My", 320, 200, {...})}});
//         CMyScreen screen;
//         screen.Init(nullptr);
//         Frame();
//         Grab();
//         KeepWhole("my_screen_shown");
//         EXPECT_EQ(Count({20, 20, 80, 24}, LookColour(ELook::ButtonNeutral)), 80 * 24);
//     }

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "GameScreenRig.h"

#include "PartMap.h"
#include "SampleScreens.h"
#include "ZipFixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace
{
class ScreenFrameKit : public GameScreenRig
{
protected:
    using ELook = NSampleWorld::ELook;

    void SetUp() override
    {
        GameScreenRig::SetUp();
        if (::testing::Test::HasFatalFailure())
            return;
        MountSampleWorld();
        // The sample world's fonts, compiled into the test's folder under the names the layouts give.
        std::filesystem::create_directories("scripts");
        const std::string before = NK2dLib::g_pResourceFileNames->GetFontBaseName();
        NK2dLib::g_pResourceFileNames->SetFontBaseName("scripts/fonts.ini");
        for (std::int32_t pixels : {12, 13, 16})
            EXPECT_TRUE(NK2dLib::g_pResourceFileNames->GetFontFileName(pixels, nullptr)) << "font " << pixels;
        NK2dLib::g_pResourceFileNames->SetFontBaseName(before.c_str());
    }
    void TearDown() override
    {
        if (m_sampleTexts)
            m_app->UnloadStringTableFromMemory("SampleWorld");
        m_sampleTexts = false;
        // The engine's resources still open go with the rig, and the archives after them.
        GameScreenRig::TearDown();
        if (m_archive)
            arc_ReleaseContainer(m_archive);
        m_archive = nullptr;
    }

    // "smain.cpr" and "sloca.cpr" of the build, then an archive of the files given, which win for a name they
    // share; the menu's part map is loaded again. Mount before anything is loaded from the archives: the engine
    // refuses to change them while it holds a resource.
    void MountSampleWorld(const std::map<std::string, std::string>& patch = {})
    {
        m_app->SetArchive(nullptr);
        if (m_archive)
            arc_ReleaseContainer(m_archive);
        const std::filesystem::path world = VENDRAL_SAMPLE_WORLD;
        std::vector<std::string> archives = {(world / "smain.cpr").string(), (world / "sloca.cpr").string()};
        if (!patch.empty())
        {
            const std::string name = "screenframes" + std::to_string(++m_patches) + ".cpr";
            arc_ReleaseContainer(MountZip(name, patch));
            archives.push_back(name);
        }
        m_archive = arc_CreateContainerEx("ScreenFrameKit", 4);
        for (const std::string& archive : archives)
            EXPECT_EQ(arc_AppendArchive(m_archive, archive.c_str()), 1) << archive;
        m_app->SetArchive(m_archive);
        EXPECT_TRUE(NK2dLib::g_pPartMap->LoadPartMap("scripts\\menu\\partmap.007"));
    }
    // The sample world's own wording, from the text table its build wrote; it goes with the kit.
    bool LoadSampleTexts()
    {
        std::ifstream file(std::filesystem::path(VENDRAL_SAMPLE_WORLD) / "sloca" / "Scripts" / "Global.res",
                           std::ios::binary);
        const std::string table((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        m_sampleTexts = m_app->LoadStringTableFromMemory("SampleWorld", table.data(),
                                                         static_cast<std::uint32_t>(table.size()));
        return m_sampleTexts;
    }
    // The four nations' part maps of the town views.
    bool LoadTownPartMaps()
    {
        for (const NSampleWorld::TownView::SNation& nation : NSampleWorld::TownView::Nations())
            if (!NK2dLib::g_pPartMap->LoadPartMap(NSampleWorld::TownView::PartMapName(nation).c_str()))
                return false;
        return true;
    }
    // The layouts as the sample data writes them, under "scripts/" over the sample world.
    void MountScreens(const std::vector<NSampleWorld::SScreenLayout>& screens)
    {
        MountSampleWorld(NSampleWorld::ScreenFiles(screens));
    }

    // The colour a look's part is filled with, without alpha as the back buffer holds it.
    static std::uint32_t LookColour(ELook look)
    {
        for (const NSampleWorld::SLookPart& part : NSampleWorld::LookParts())
            if (part.look == look)
                return part.colour & 0xFFFFFFu;
        return 0xFFFFFFFFu;
    }

    // The pointer to the display point, and a left click there, as the player's events; delivered at once.
    void MoveMouse(int x, int y)
    {
        Mouse(SDL_MOUSEMOTION, x, y);
        EXPECT_TRUE(m_app->PumpMessages());
    }
    void Click(int x, int y)
    {
        Mouse(SDL_MOUSEMOTION, x, y);
        Mouse(SDL_MOUSEBUTTONDOWN, x, y);
        Mouse(SDL_MOUSEBUTTONUP, x, y);
        EXPECT_TRUE(m_app->PumpMessages());
    }
    // A press of the key with the text SDL's text input makes of it (none for null), delivered at once.
    void Key(SDL_Scancode scancode, const char* text = nullptr)
    {
        const Uint32 id = SDL_GetWindowID(NWin32::SdlWindowFromHwnd(m_window));
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.windowID = id;
        event.key.state = SDL_PRESSED;
        event.key.keysym.scancode = scancode;
        ASSERT_EQ(1, SDL_PushEvent(&event));
        if (text)
        {
            SDL_Event typed{};
            typed.type = SDL_TEXTINPUT;
            typed.text.windowID = id;
            SDL_strlcpy(typed.text.text, text, sizeof typed.text.text);
            ASSERT_EQ(1, SDL_PushEvent(&typed));
        }
        event.type = SDL_KEYUP;
        event.key.state = SDL_RELEASED;
        ASSERT_EQ(1, SDL_PushEvent(&event));
        EXPECT_TRUE(m_app->PumpMessages());
    }

    // Pixels of the colour (alpha ignored) in the rectangle (x, y, width, height) of the grabbed frame.
    int Count(const NSampleWorld::NLayout::SRect& rect, std::uint32_t colour) const
    {
        int found = 0;
        for (int y = rect.y; y < rect.y + rect.height; ++y)
            for (int x = rect.x; x < rect.x + rect.width; ++x)
                found += At(x, y) == (colour & 0xFFFFFFu) ? 1 : 0;
        return found;
    }
    // Pixels within `tolerance` of the colour in every channel, as a JPEG-coded video frame comes back.
    int CountNear(const NSampleWorld::NLayout::SRect& rect, std::uint32_t colour, int tolerance = 24) const
    {
        const auto near = [colour, tolerance](std::uint32_t got)
        {
            for (int shift = 0; shift < 24; shift += 8)
                if (std::abs(static_cast<int>((colour >> shift) & 0xFF) - static_cast<int>((got >> shift) & 0xFF)) >
                    tolerance)
                    return false;
            return true;
        };
        int found = 0;
        for (int y = rect.y; y < rect.y + rect.height; ++y)
            for (int x = rect.x; x < rect.x + rect.width; ++x)
                found += near(At(x, y)) ? 1 : 0;
        return found;
    }
    // A pixel of the whole grabbed frame; 0xFFFFFFFF outside it.
    std::uint32_t At(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= kBackBufferWidth || y >= kBackBufferHeight || m_frame.empty())
            return 0xFFFFFFFFu;
        return m_frame[static_cast<std::size_t>(y * kBackBufferWidth + x)];
    }
    // The whole 800 x 600 frame as "<name>.png"; give every kept frame a name of the test's own.
    void KeepWhole(const std::string& name) const
    {
        KeepFrame(name, m_frame, kBackBufferWidth, kBackBufferWidth, kBackBufferHeight);
    }

    ArcContainer* m_archive = nullptr;
    int m_patches = 0;
    bool m_sampleTexts = false;
};
} // namespace
