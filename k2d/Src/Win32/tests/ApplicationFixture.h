#pragma once

#include "FakeEngine.h"
#include "Graphics.h"
#include "LibraryGlobals.h"
#include "ManualClock.h"
#include "MessageSink.h"
#include "W32Application.h"
#include "WatchedWorld.h"
#include "Win32Window.h"
#include "k2d/Src/Messages.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// A recorded engine exception that frees itself on Delete, as the engine's own do.
class CDeletingException : public CRecordingException
{
public:
    // The base call comes first because no member may be touched after the object frees itself.
    // The exception must therefore come from new and be deleted once.
    void Delete() override
    {
        CRecordingException::Delete();
        delete this;
    }
};

// The engine's graphics object with a record of the scene calls; a present or reset can be made to throw.
class CRecordingGraphics : public CGraphics
{
public:
    void BeginScene() const override { calls.push_back("BeginScene"); }
    void Clear(unsigned long flags, unsigned long, const D3DRECT*, unsigned long color, const CFloat& z,
               unsigned long stencil) const override
    {
        // The entry holds flags, colour, depth and stencil, leaving out the rectangles. The depth
        // is printed with six decimals: flags 3, colour 255, depth 1 and stencil 0 give "Clear 3
        // 255 1.000000 0".
        calls.push_back("Clear " + std::to_string(flags) + " " + std::to_string(color) + " " +
                        std::to_string(static_cast<float>(z)) + " " + std::to_string(stencil));
    }
    void EndScene() const override { calls.push_back("EndScene"); }
    void Initialize(D3DDEVTYPE type, HWND window, const D3DPRESENT_PARAMETERS& params, unsigned long flags,
                    unsigned extra, unsigned secondExtra) override
    {
        calls.push_back("Initialize " + std::to_string(type) + " " + std::to_string(flags) + " " +
                        std::to_string(extra) + " " + std::to_string(secondExtra));
        initializedWindow = window;
        initializedWith = params;
    }
    void Present(const RECT*, const RECT*, HWND) const override
    {
        // Recorded before the failure check, so failed attempts are listed too: with
        // failingPresents at 2, the first two calls throw, the third returns, and the list holds
        // three entries.
        calls.push_back("Present");
        if (failingPresents > 0)
        {
            --failingPresents;
            auto* exception = new CDeletingException;
            // The exception counts into this object, so the graphics object must outlive it.
            exception->deletes = &deletes;
            // A pointer is caught by its static type, so the cast makes this match handlers for
            // the base interface and not ones for the derived class.
            throw static_cast<NGantrova::IBaseException*>(exception);
        }
    }
    void Reset(const D3DPRESENT_PARAMETERS&) override
    {
        calls.push_back("Reset");
        if (failingResets > 0)
        {
            --failingResets;
            auto* exception = new CDeletingException;
            exception->deletes = &deletes;
            throw static_cast<NGantrova::IBaseException*>(exception);
        }
    }

    // Present and the scene calls are const, so what they change has to be mutable; failingResets
    // is changed only by Reset, which is not const.
    mutable std::vector<std::string> calls;
    mutable int failingPresents = 0;
    int failingResets = 0;
    mutable int deletes = 0;
    HWND initializedWindow = nullptr;
    D3DPRESENT_PARAMETERS initializedWith = {};
};

// A clock whose Sleep returns at once and writes down how long it was asked to sleep.
class CRecordingClock : public NWin32::CManualClock
{
public:
    void Sleep(DWORD milliseconds) override
    {
        sleeps.push_back(milliseconds);
        // Manual time moves on by the length asked for, so code that sleeps and then reads the
        // clock sees the wait as having passed.
        Advance(milliseconds);
    }
    std::vector<DWORD> sleeps;
};

class CRecordingSink : public NWin32::IMessageSink
{
public:
    int MessageBox(HWND, std::string_view text, std::string_view caption, UINT) override
    {
        // The views are copied into a string because the text behind them need not outlive the
        // call.
        boxes.push_back(std::string(caption) + ": " + std::string(text));
        return 1;
    }
    void DebugOutput(std::string_view) override {}
    std::vector<std::string> boxes;
};

// The Win32 application of the tests: the string tables are left alone (nothing is loaded), the display mode
// can be set, and keys that reach the application are written down.
class CTestW32Application : public NK2dLib::CW32Application
{
public:
    using CW32Application::CW32Application;
    bool LoadStringTable(const char* name) override
    {
        calls.push_back(std::string("LoadStringTable ") + name);
        return false;
    }
    void UnloadStringTable(const char* name) override { calls.push_back(std::string("UnloadStringTable ") + name); }
    void GetDisplaySettings(D3DPRESENT_PARAMETERS& parameters, std::uint32_t& extra, std::uint32_t& secondExtra) override
    {
        // The base fills in the whole mode first; setting Windowed before that call would lose the
        // test's choice.
        CW32Application::GetDisplaySettings(parameters, extra, secondExtra);
        parameters.Windowed = windowed ? 1 : 0;
        calls.push_back("GetDisplaySettings");
    }
    void OnDeviceLost() override { calls.push_back("OnDeviceLost"); }
    void OnDeviceReset(D3DPRESENT_PARAMETERS&) override { calls.push_back("OnDeviceReset"); }
    bool HandleMessage(NK2dLib::CMessage& message) override
    {
        // An entry reads type, key, repeat and key data, so key 65 with repeat 1 and data 0 ends
        // in "65 1 0". Other messages fail the cast and go unrecorded, and both kinds still reach
        // the base handler.
        if (auto* key = dynamic_cast<NK2dLib::CKeyMessage*>(&message))
            keys.push_back(std::to_string(message.GetType()) + " " + std::to_string(key->GetKey()) + " " +
                           std::to_string(key->GetRepeat()) + " " + std::to_string(key->GetKeyData()));
        return CW32Application::HandleMessage(message);
    }
    // Sets the flag directly, so a test can start from a lost device without making a present fail
    // first.
    void SetDeviceUsable(bool usable) { m_deviceUsable = usable ? 1 : 0; }

    bool windowed = true;
    std::vector<std::string> calls;
    std::vector<std::string> keys;
};
