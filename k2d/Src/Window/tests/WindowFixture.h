/*
 * Test support for the window manager: a drawable that records the messages it gets, a tooltip
 * with a fixed size, and a fixture that builds the library's global singletons afresh. Drawables
 * made through the fixture share one log, so a test can compare the order of messages across
 * several windows. New drawables are created at once but join the drawing order only with the next
 * frame, which is why tests make their windows, advance a frame and then send input.
 */
#pragma once

#include "Application.h"
#include "DrawableFactory.h"
#include "Drawable.h"
#include "LibraryGlobals.h"
#include "NamedObjectRegistry.h"
#include "TTipDrawable.h"
#include "TestApplication.h"
#include "TimerManager.h"
#include "WindowManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// A drawable that writes every message it receives into a shared log as "name:type", with the answers a
// test sets for focus, drags and hit tests.
class CLoggingDrawable : public NK2dLib::CDrawable
{
public:
    CLoggingDrawable(const std::string& name, NK2dLib::CObject* parent, std::vector<std::string>* log)
        : CDrawable(name, parent, -1), m_log(log)
    {
    }
    bool HandleMessage(NK2dLib::CMessage& message) override
    {
        const std::uint32_t type = message.GetType();
        // A null log turns recording off. Hit tests and child changes are left out, so expected
        // logs hold neither.
        if (m_log && type != NK2dLib::MSG_HITTEST && type != NK2dLib::MSG_CHILD_ADDED &&
            type != NK2dLib::MSG_CHILD_REMOVED)
        {
            std::string entry = GetWindowName() + ":" + std::to_string(type);
            // Mouse messages also carry buttons and flag: type 5 with button 1 released outside C1
            // reads "C1:5/1/0".
            if (auto* mouse = dynamic_cast<NK2dLib::CMouseMessage*>(&message))
                entry += "/" + std::to_string(mouse->GetButtons()) + "/" + std::to_string(mouse->GetFlag());
            // Recorded before the base class handles it, so messages sent during the handling come
            // later in the log.
            m_log->push_back(entry);
        }
        return CDrawable::HandleMessage(message);
    }
    void OnSetFocus(NK2dLib::CFocusMessage& message) override { message.accepted = acceptFocus; }
    void OnKillFocus(NK2dLib::CFocusMessage& message) override { message.accepted = giveUpFocus; }
    void OnDragMessage25(NK2dLib::CDragMessage& message) override { message.accepted = acceptDrag; }
    void OnHitTest(NK2dLib::CHitTestMessage& message) override { message.hit = hit; }
    void OnDraw(NK2dLib::CDrawMessage&) override {}

    bool acceptFocus = true;
    bool giveUpFocus = true;
    bool acceptDrag = false;
    bool hit = true;

private:
    // Not owned; it must outlive the drawable.
    std::vector<std::string>* m_log;
};

class CTestTooltip : public NK2dLib::CTTipDrawable
{
public:
    CTestTooltip() : CTTipDrawable("Tooltip", nullptr, -1) {}
    void UpdateLayout() override
    {
        ++layouts;
        SetSize(100, 20);
    }
    int layouts = 0;
};

// The library's singletons for one test, torn down in the order the library's shutdown uses.
class WindowFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The id counter is static and would otherwise carry on from the previous test.
        NK2dLib::CWindowManager::SetNextId(1);
        m_application = std::make_unique<CTestApplication>();
        NK2dLib::g_pApplication = m_application.get();
        NK2dLib::g_pTimerManager = new NK2dLib::CTimerManager;
        NK2dLib::g_pNamedObjectRegistry = new NK2dLib::NamedObjectRegistry;
        NK2dLib::g_pWindowManager = new NK2dLib::CWindowManager;
        NK2dLib::g_pWindowManager->Init();
        NK2dLib::g_pDrawableFactory = new NK2dLib::CDrawableFactory;
    }
    void TearDown() override
    {
        // Drawables go first, while the manager they leave on deletion still exists.
        m_owned.clear();
        delete NK2dLib::g_pDrawableFactory;
        NK2dLib::g_pDrawableFactory = nullptr;
        delete NK2dLib::g_pWindowManager;
        NK2dLib::g_pWindowManager = nullptr;
        delete NK2dLib::g_pNamedObjectRegistry;
        NK2dLib::g_pNamedObjectRegistry = nullptr;
        delete NK2dLib::g_pTimerManager;
        NK2dLib::g_pTimerManager = nullptr;
        NK2dLib::g_pApplication = nullptr;
        m_application.reset();
    }

    NK2dLib::CWindowManager& Wm() { return *NK2dLib::g_pWindowManager; }

    // A created root drawable (or a child of parent), owned by the test unless it has a parent.
    CLoggingDrawable* Make(const std::string& name, int x, int y, int w, int h, NK2dLib::CDrawable* parent = nullptr)
    {
        auto* drawable = new CLoggingDrawable(name, parent, &log);
        drawable->SetSize(w, h);
        drawable->SetPosition(x, y);
        if (!parent)
            m_owned.emplace_back(drawable);
        // A child of a parent that is not yet created stays uncreated here.
        if (!parent || parent->IsCreated())
            drawable->Create();
        return drawable;
    }
    // The frame's deferred work, and the log emptied.
    void NextFrame()
    {
        Wm().UpdateFrame();
        log.clear();
    }

    std::unique_ptr<CTestApplication> m_application;
    std::vector<std::unique_ptr<NK2dLib::CDrawable>> m_owned;
    // Destroyed before m_owned, being declared after it, so TearDown has to empty m_owned while
    // the log still exists.
    std::vector<std::string> log;
};
