#pragma once

// The sea chart's drawables without a device: the game widgets' recording fixture with the chart's pictures, the
// two image sets made as the controller makes them, the debugger lines kept, and the sea scene's facade when a
// test puts one in place. Everything goes back as it was afterwards.

#include "k2d/Src/Messages.h"

#include "ChartPictures.h"
#include "DebugLines.h"
#include "Drawable.h"
#include "GameWidgetFixture.h"
#include "MessageSink.h"
#include "SeekarteShipIcons.h"
#include "SeekarteTownIcons.h"
#include "WindowManager.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

class ChartFixture : public GameWidgetFixture
{
protected:
    void SetUp() override
    {
        GameWidgetFixture::SetUp();
        NWin32::SetMessageSink(&m_lines);
        NChartPictures::WriteMarkerFont();
        m_markers = NChartPictures::WriteMarkerPage();
        m_ships = NChartPictures::WriteShipPages();
        m_arrow = NChartPictures::WriteArrow();
        // Measured text advances one glyph a character, as the block font draws it.
        m_renderer.measureAdvance = static_cast<int>(NChartPictures::kGlyphWidth);
        MakeImageSets();
    }
    void TearDown() override
    {
        m_owned.clear();
        DropImageSets();
        GameWidgetFixture::TearDown();
        NWin32::SetMessageSink(nullptr);
    }

    void MakeImageSets()
    {
        DropImageSets();
        g_pSeekarteTownIcons = new SeekarteTownIcons;
        g_pSeekarteShipIcons = new SeekarteShipIcons;
    }
    static void DropImageSets()
    {
        delete g_pSeekarteTownIcons;
        g_pSeekarteTownIcons = nullptr;
        delete g_pSeekarteShipIcons;
        g_pSeekarteShipIcons = nullptr;
    }

    // The two looks and the wave picture of the sample layouts' sign templates, as one solid frame each.
    static void WriteLooks()
    {
        NChartPictures::WriteChartAnimation("scripts/menu/Look_Frame.anim", "look_frame", 32, 32, 0xFF6A5030u);
        NChartPictures::WriteChartAnimation("scripts/menu/Look_Panel.anim", "look_panel", 32, 32, 0xFFE8D8A8u);
        NChartPictures::WriteChartAnimation("scripts/seekarte/Seekarte_Welle.anim", "wave", 48, 32, 0xFFF4F8FFu);
    }

    // A drawable of the fixture's, created at (x, y) and taken into the window manager's order.
    template <class T> T* Make(const std::string& name, std::int32_t x = 0, std::int32_t y = 0)
    {
        auto* drawable = new T(name, nullptr, -1);
        m_owned.emplace_back(drawable);
        drawable->Create();
        drawable->SetPosition(x, y);
        NK2dLib::g_pWindowManager->UpdateFrame();
        return drawable;
    }

    // The recording renderer's line of a marker picture drawn at its own size.
    std::string Picture(const std::string& name, std::int32_t x, std::int32_t y) const
    {
        return m_markers.Blit(NChartPictures::InFolder(name), x, y);
    }
    // The lines of the debugger output that contain the text.
    std::size_t LinesWith(const std::string& text) const
    {
        std::size_t count = 0;
        for (std::size_t at = m_lines.lines.find(text); at != std::string::npos;
             at = m_lines.lines.find(text, at + text.size()))
            ++count;
        return count;
    }

    CDebugLines m_lines;
    NChartPictures::SChartPage m_markers;
    std::map<std::int32_t, NChartPictures::SChartPage> m_ships;
    NChartPictures::SChartPage m_arrow;
    // Deleted before the window manager.
    std::vector<std::unique_ptr<NK2dLib::CDrawable>> m_owned;
};
