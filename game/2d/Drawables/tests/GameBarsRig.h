#pragma once

// The bars and pictures on the real device of the offscreen driver and llvmpipe: the game's headless rig with the
// engine's resource manager recording its releases, the seven parts on a page of solid colours, and the engine
// images of the widgets as solid pictures in an archive zipped by the test. A recording renderer beside the real
// one shows what a widget asks of it; frames drive the frame counter and the timers.

#include "k2d/Src/Messages.h"

#include "BarParts.h"
#include "FakeEngine.h"
#include "FakeRenderer2D.h"
#include "GameScreenRig.h"
#include "WindowManager.h"
#include "ZipFixture.h"

#include <map>
#include <memory>
#include <string>

// The solid pictures of the widgets' engine images.
struct SBarImage
{
    const char* name;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t colour;
};
inline constexpr SBarImage kRigImages[] = {
    {"images/XPBar Flash.vyr", 102, 6, 0xFFFFFFFFu},
    {"images/Texpage_Soldat_England.vyr", 64, 64, 0xFF806040u},
    {"images/Hintergrund_Soldat_Links.vyr", 120, 90, 0xFF4080C0u},
};
// The ships' pictures: type n is picture n + 1, each 160 x 80 less 4 pixels a type in both directions.
inline std::uint32_t RigShipColour(int type)
{
    return 0xFF000000u | static_cast<std::uint32_t>(0x30 + 16 * type) << 16 | 0x6000u | 0x20u;
}

// File-local as the rig it extends, which each test file has of its own.
namespace
{
class GameBarsRig : public GameScreenRig
{
protected:
    void SetUp() override
    {
        GameScreenRig::SetUp();
        if (HasFatalFailure())
            return;
        // The manager that records its releases, in place of the rig's plain one; the renderer takes its blank
        // texture from it, so it is made again over it.
        g_pRenderer2D = nullptr;
        m_renderer.reset();
        NK2dLib::g_pResrcManager = nullptr;
        m_resources.reset();
        auto recording = std::make_unique<CRecordingResrcManager>();
        m_manager = recording.get();
        m_resources = std::move(recording);
        NK2dLib::g_pResrcManager = m_resources.get();
        // The manager takes an archive only while it holds nothing open, so before the renderer's resources.
        m_archive = MountZip("bars.cpr", Entries());
        m_app->SetArchive(m_archive);
        m_renderer = std::make_unique<CRenderer2D>();
        g_pRenderer2D = m_renderer.get();

        std::vector<SSolidPart> parts;
        for (const SBarPart& part : kBarParts)
            parts.push_back({part.name, part.width, part.height, part.colour});
        m_page = WriteSolidPage("bars", parts);
    }
    void TearDown() override
    {
        // The screen's widgets hold engine references: they go before the engine.
        m_screen.reset();
        // The archive goes after the manager, which refuses to change it while anything is open.
        GameScreenRig::TearDown();
        if (m_archive)
            arc_ReleaseContainer(m_archive);
        m_archive = nullptr;
    }

    std::map<std::string, std::string> Entries() const
    {
        std::map<std::string, std::string> entries = m_entries;
        for (const SBarImage& image : kRigImages)
            entries[image.name] = SolidImageFile(image.width, image.height, image.colour);
        for (int type = 0; type < 12; ++type)
            entries["images/Werft/Schiff_" + std::string(type < 9 ? "0" : "") + std::to_string(type + 1) + ".vyr"] =
                SolidImageFile(160 - 4 * static_cast<std::uint32_t>(type), 80 - 4 * static_cast<std::uint32_t>(type),
                               RigShipColour(type));
        return entries;
    }

    // The calls the drawable's draw makes on a recording renderer at (x, y).
    std::vector<std::string> Recorded(NK2dLib::CDrawable& drawable, std::int32_t x = 0, std::int32_t y = 0)
    {
        m_recorder.calls.clear();
        NK2dLib::CRenderData context(&m_recorder, nullptr, nullptr, x, y);
        NK2dLib::CDrawMessage message(NK2dLib::MSG_DRAW, &context);
        drawable.HandleMessage(message);
        return m_recorder.calls;
    }

    // Only the calls that begin with the prefix.
    static std::vector<std::string> Only(const std::vector<std::string>& calls, const char* prefix)
    {
        std::vector<std::string> kept;
        for (const std::string& call : calls)
            if (call.rfind(prefix, 0) == 0)
                kept.push_back(call);
        return kept;
    }

    static SScreenDrawable Child(const char* className, const char* name, std::int32_t x, std::int32_t y,
                                 std::int32_t width, std::int32_t height)
    {
        SScreenDrawable child;
        child.className = className;
        child.windowName = name;
        child.x = x;
        child.y = y;
        child.width = width;
        child.height = height;
        return child;
    }
    // The screen written as a ".screen" file, loaded through the factory and created.
    void LoadScreen(std::vector<SScreenDrawable> children, const std::string& name = "Bars")
    {
        SScreenDrawable screen;
        screen.className = "CScreen";
        screen.windowName = name;
        screen.isScreen = true;
        screen.width = 800;
        screen.height = 600;
        screen.children = std::move(children);
        const std::vector<std::uint8_t> bytes = WriteScreenFile(screen);
        m_folder.Write(name + ".screen", std::string(bytes.begin(), bytes.end()));
        m_screen.reset(NK2dLib::g_pDrawableFactory->LoadScreenFile((name + ".screen").c_str(), nullptr));
        ASSERT_NE(m_screen, nullptr);
        m_screen->Create();
    }
    template <class T> T* Find(const char* name)
    {
        auto* found = dynamic_cast<T*>(NK2dLib::g_pWindowManager->FindDrawable(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    std::unique_ptr<NK2dLib::CDrawable> m_screen;
    // Set before SetUp: more entries of the archive.
    std::map<std::string, std::string> m_entries;

    CRecordingResrcManager* m_manager = nullptr;
    CRecordingRenderer2D m_recorder;
    SSolidPage m_page;
    ArcContainer* m_archive = nullptr;
};
} // namespace
