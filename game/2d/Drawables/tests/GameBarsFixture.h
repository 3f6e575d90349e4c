#pragma once

// The bars' and pictures' world without a device: the recording fixture with the seven parts the bars look up on
// one page of solid colours, the engine images the widgets take as stubs in a zipped archive (nothing here reads
// their pixels), and the frame counter on a manual clock that the test advances frame by frame.

#include "k2d/Src/Messages.h"

#include "BarParts.h"
#include "FrameCounter.h"
#include "GameWidgetFixture.h"
#include "ManualClock.h"

#include <map>
#include <string>

// The engine images of the widgets, as the archive names them.
inline const char* const kBarImages[] = {"images/XPBar Flash.vyr", "images/Texpage_Soldat_England.vyr",
                                         "images/Hintergrund_Soldat_Links.vyr"};

class GameBarsFixture : public GameWidgetFixture
{
protected:
    void SetUp() override
    {
        GameWidgetFixture::SetUp();
        std::vector<SSolidPart> parts;
        for (const SBarPart& part : kBarParts)
            parts.push_back({part.name, part.width, part.height, part.colour});
        m_page = WriteSolidPage("bars", parts);
        std::map<std::string, std::string> images;
        for (const char* name : kBarImages)
            images[name] = ImageStub();
        for (int ship = 1; ship <= 12; ++ship)
            images["images/Werft/Schiff_" + std::string(ship < 10 ? "0" : "") + std::to_string(ship) + ".vyr"] =
                ImageStub();
        for (const auto& [name, bytes] : m_extraImages)
            images[name] = bytes;
        for (const std::string& name : m_leftOut)
            images.erase(name);
        Mount(images);
        NWin32::SetClock(&m_clock);
        m_frames.Reset();
        NK2dLib::g_pFrameCounter = &m_frames;
    }
    void TearDown() override
    {
        NK2dLib::g_pFrameCounter = nullptr;
        NWin32::SetClock(nullptr);
        GameWidgetFixture::TearDown();
    }

    // One frame of that many milliseconds on the frame counter.
    void NextFrame(DWORD milliseconds)
    {
        m_clock.Advance(milliseconds);
        m_frames.Update();
    }
    // The drawable's draw end, as the window manager sends it after its children.
    void DrawEnd(NK2dLib::CDrawable& drawable)
    {
        NK2dLib::CRenderData context(&m_renderer, nullptr, nullptr, 0, 0);
        NK2dLib::CDrawMessage message(NK2dLib::MSG_DRAWEND, &context);
        drawable.HandleMessage(message);
    }
    void DrawBegin(NK2dLib::CDrawable& drawable)
    {
        NK2dLib::CRenderData context(&m_renderer, nullptr, nullptr, 0, 0);
        NK2dLib::CDrawMessage message(NK2dLib::MSG_DRAWBEGIN, &context);
        drawable.HandleMessage(message);
    }
    // "BlitRect" of the part at (x, y), stretched to width x height or at its own size.
    static std::string PartBlit(std::size_t index, std::int32_t x, std::int32_t y, std::int32_t width = -1,
                                std::int32_t height = -1)
    {
        const SBarPart& part = kBarParts[index];
        return "BlitRect " + std::to_string(x) + " " + std::to_string(y) + " " +
               std::to_string(width < 0 ? part.width : width) + " " +
               std::to_string(height < 0 ? part.height : height) + " " + std::to_string(BarPartLeft(index)) + " 0 " +
               std::to_string(part.width) + " " + std::to_string(part.height);
    }

    // Set before SetUp: archive entries added to, or left out of, the widgets' images.
    std::map<std::string, std::string> m_extraImages;
    std::vector<std::string> m_leftOut;

    SSolidPage m_page;
    NWin32::CManualClock m_clock{1000};
    NK2dLib::CFrameCounter m_frames;
};
