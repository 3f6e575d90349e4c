#pragma once

// The game widgets' world without a device: the library's shared resources over the engine's resource manager in
// a temporary current folder, the window manager, a factory with the game's classes registered, and the
// recording 2D renderer as the game's; everything goes back to null afterwards.

#include "DrawableFactory.h"
#include "EngineRenderers.h"
#include "FakeRenderer2D.h"
#include "GameDrawables.h"
#include "GameTestPictures.h"
#include "LibraryGlobals.h"
#include "MemoryChunkStream.h"
#include "RenderData.h"
#include "ResourceFixture.h"
#include "ScreenWriter.h"
#include "WindowManager.h"
#include "k2d/Src/Messages.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

class GameWidgetFixture : public CResourceFixture
{
protected:
    void SetUp() override
    {
        CResourceFixture::SetUp();
        NK2dLib::CWindowManager::SetNextId(1);
        NK2dLib::g_pWindowManager = new NK2dLib::CWindowManager;
        NK2dLib::g_pWindowManager->Init();
        NK2dLib::g_pDrawableFactory = new NK2dLib::CDrawableFactory;
        RegisterGameDrawables(*NK2dLib::g_pDrawableFactory);
        NK2dLib::g_pRenderer2D = &m_renderer;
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

    // The common record of a drawable at (x, y) of width x height, then the class's own record.
    static std::vector<std::uint8_t> Record(const std::vector<std::uint8_t>& own, std::int32_t width = 80,
                                            std::int32_t height = 20, std::uint32_t version = 13)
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
    // The class record naming the class (by id before version 11), then the drawable's records.
    static std::vector<std::uint8_t> ClassRecord(const std::string& className, std::uint32_t classId,
                                                 const std::vector<std::uint8_t>& own, std::uint32_t version = 13,
                                                 std::int32_t width = 80, std::int32_t height = 20)
    {
        SScreenDrawable drawable;
        drawable.className = className;
        drawable.classId = classId;
        drawable.windowName = "Loaded";
        drawable.x = 5;
        drawable.y = 6;
        drawable.width = width;
        drawable.height = height;
        drawable.ownData = own;
        return WriteDrawable(drawable, version);
    }

    // The drawable's own draw message at (x, y); the calls recorded from there on.
    std::vector<std::string> Draw(NK2dLib::CDrawable& drawable, std::int32_t x = 0, std::int32_t y = 0)
    {
        m_renderer.calls.clear();
        NK2dLib::CRenderData context(&m_renderer, nullptr, nullptr, x, y);
        NK2dLib::CDrawMessage message(NK2dLib::MSG_DRAW, &context);
        drawable.HandleMessage(message);
        return m_renderer.calls;
    }
    // The drawable and its children as the window manager draws them.
    std::vector<std::string> DrawTree(NK2dLib::CDrawable& drawable)
    {
        m_renderer.calls.clear();
        NK2dLib::CRenderData context(&m_renderer, nullptr, nullptr, 0, 0);
        NK2dLib::g_pWindowManager->DrawDrawable(context, &drawable);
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

    CRecordingRenderer2D m_renderer;
};
