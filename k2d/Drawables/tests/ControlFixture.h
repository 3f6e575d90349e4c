#pragma once

#include "ChunkStream.h"
#include "ControlRecords.h"
#include "ControlResources.h"
#include "DrawableFactory.h"
#include "EngineRenderers.h"
#include "FakeRenderer2D.h"
#include "FontWriter.h"
#include "K2dFileWriter.h"
#include "MemoryChunkStream.h"
#include "RenderData.h"
#include "ResourceFixture.h"
#include "ScreenWriter.h"
#include "VersionedFileException.h"
#include "WindowManager.h"
#include "k2d/Src/Messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// The controls' world: the shared resources over the engine's resource manager in a temporary folder, the
// window manager and the factory, the recording 2D renderer as the game's, a nine-cell animation description,
// and a bitmap font whose measured runs the test sets (ascent 12, descent -4).
class ControlFixture : public CResourceFixture
{
protected:
    static constexpr std::int32_t kAscent = 12;
    static constexpr std::int32_t kDescent = -4;

    void SetUp() override
    {
        CResourceFixture::SetUp();
        NK2dLib::CWindowManager::SetNextId(1);
        NK2dLib::g_pWindowManager = new NK2dLib::CWindowManager;
        NK2dLib::g_pWindowManager->Init();
        NK2dLib::g_pDrawableFactory = new NK2dLib::CDrawableFactory;
        NK2dLib::g_pRenderer2D = &m_renderer;
        WriteFile("pics/nine.tga", ImageStub());
        WriteFile("scripts/pages.ini", "[TEX1]\nTextureFile=pics\\nine.tga\nCount=1\nOffsetNSize0=0 0 10 10\n");
        // Animation 1: two frames of 100 and 250 ms; 2: three frames of 100 ms each; 3: one frame.
        WriteFile("scripts/anim.ini", "[ANIM1]\nTimers=timers.ini\nTimerIDs=1\nCount=2\n"
                                      "Frame0=1 0 0 0 0 10 10 0\nFrame1=1 0 0 0 0 10 10 0\n"
                                      "[ANIM2]\nTimers=timers.ini\nTimerIDs=2\nCount=3\n"
                                      "Frame0=1 0 0 0 0 10 10 0\nFrame1=1 0 0 0 0 10 10 0\n"
                                      "Frame2=1 0 0 0 0 10 10 0\n"
                                      "[ANIM3]\nTimers=timers.ini\nTimerIDs=1\nCount=1\nFrame0=1 0 0 0 0 10 10 0\n");
        WriteFile("timers.ini", "[TIMER1]\nCount=2\nTimes=100 250\n[TIMER2]\nCount=3\nTimes=100 200 300\n");
        m_names.SetTextureBaseName("scripts/pages.ini");

        SBitmapFontCells cells;
        cells.cellWidth = 8;
        cells.cellHeight = 16;
        cells.glyphCount = 1;
        cells.sheet.assign(8 * 16, 0xFFFFFFFFu);
        const std::vector<std::uint8_t> description = WriteBitmapFontDescription(cells);
        WriteFile("fonts/small.fnt", std::string(description.begin(), description.end()));
        WriteFile("fonts/small.vyr", ImageStub());
        CK2dFileWriter font;
        font.U32(632).String("fonts\\small.vyr").String("fonts\\small.fnt").I32(0).I32(8).I32(16);
        font.U16(0).I32(kAscent).I32(kDescent);
        WriteFile("small.font", font.Bytes());
    }
    void TearDown() override
    {
        NK2dLib::g_pRenderer2D = nullptr;
        delete NK2dLib::g_pDrawableFactory;
        NK2dLib::g_pDrawableFactory = nullptr;
        delete NK2dLib::g_pWindowManager;
        NK2dLib::g_pWindowManager = nullptr;
        CResourceFixture::TearDown();
    }

    // The compiled animation file of the description id.
    static std::string AnimationFile(std::int32_t id)
    {
        char path[260] = {};
        EXPECT_TRUE(NK2dLib::CResourceFileNames::EnsureAnimationFile("scripts/anim.ini", id, path));
        return path;
    }
    static NK2dLib::CResourceRef Font() { return NK2dLib::AcquireSharedFont("small.font"); }
    // Measured runs of the font are width pixels wide.
    void MeasureAs(std::int32_t width) { m_renderer.measuredBounds = RECT{0, 0, width, 16}; }

    // The common record of a drawable at (x, y) of width x height, then the class's own record.
    static std::vector<std::uint8_t> Record(const std::vector<std::uint8_t>& own, std::uint32_t version = 13,
                                            std::int32_t width = 80, std::int32_t height = 20)
    {
        SScreenDrawable drawable;
        drawable.x = 5;
        drawable.y = 6;
        drawable.width = width;
        drawable.height = height;
        std::vector<std::uint8_t> bytes = WriteDrawableRecord(drawable, version);
        bytes.insert(bytes.end(), own.begin(), own.end());
        return bytes;
    }

    // Draws the drawable at the origin through its draw message; the calls recorded from there on.
    std::vector<std::string> Draw(NK2dLib::CDrawable& drawable, std::int32_t x = 0, std::int32_t y = 0)
    {
        m_renderer.calls.clear();
        NK2dLib::CRenderData context(&m_renderer, nullptr, nullptr, x, y);
        NK2dLib::CDrawMessage message(NK2dLib::MSG_DRAW, &context);
        drawable.HandleMessage(message);
        return m_renderer.calls;
    }
    // Only the calls that begin with one of the prefixes.
    static std::vector<std::string> Only(const std::vector<std::string>& calls,
                                         std::initializer_list<const char*> prefixes)
    {
        std::vector<std::string> kept;
        for (const std::string& call : calls)
            for (const char* prefix : prefixes)
                if (call.rfind(prefix, 0) == 0)
                {
                    kept.push_back(call);
                    break;
                }
        return kept;
    }

    // A string table image: the index of (id, offset, unused) words, then the texts without terminators.
    void LoadTexts(const char* name, const std::vector<std::pair<std::int32_t, std::u16string>>& entries)
    {
        CByteWriter out;
        std::uint32_t offset = static_cast<std::uint32_t>(entries.size() * 12);
        for (const auto& [id, text] : entries)
        {
            out.I32(id);
            out.U32(offset);
            out.U32(0);
            offset += static_cast<std::uint32_t>(text.size() * 2);
        }
        for (const auto& entry : entries)
            for (char16_t c : entry.second)
                out.U16(c);
        ASSERT_TRUE(
            m_application.LoadStringTableFromMemory(name, out.Data().data(), static_cast<std::uint32_t>(out.Size())));
    }

    // The text runs drawn (measuring left out): "x y colour" of the pen and the colour of each.
    static std::vector<std::string> TextRuns(const std::vector<std::string>& calls) { return RecordedTextRuns(calls); }

    CRecordingRenderer2D m_renderer;
};
