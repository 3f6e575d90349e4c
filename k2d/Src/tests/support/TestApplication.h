#pragma once

#include "Application.h"

#include <string>
#include <vector>

// The application for the library's tests: the screen of 800 x 600 (a test may report another width) and a
// record of the string-table loads and of the frame, sound and cursor calls.
class CTestApplication : public NK2dLib::CApplication
{
public:
    NK2dLib::CScreenRect GetScreenRect() override { return NK2dLib::CScreenRect(0, 0, 800, 600); }
    std::int32_t GetScreenWidth() override { return screenWidth; }
    std::int32_t GetScreenHeight() override { return 600; }

    bool LoadStringTable(const char* name) override
    {
        calls.push_back(std::string("LoadStringTable ") + name);
        return CApplication::LoadStringTable(name);
    }
    void UnloadStringTable(const char* name) override
    {
        calls.push_back(std::string("UnloadStringTable ") + name);
        CApplication::UnloadStringTable(name);
    }
    void StartSound() override { calls.push_back("StartSound"); }
    void StopSound() override { calls.push_back("StopSound"); }
    bool BeginFrame() override
    {
        calls.push_back("BeginFrame");
        return beginSucceeds;
    }
    bool EndFrame() override
    {
        calls.push_back("EndFrame");
        return true;
    }
    bool PresentFrame() override
    {
        calls.push_back("PresentFrame");
        return true;
    }
    void ShowSystemCursor() override { calls.push_back("ShowSystemCursor"); }
    void HideSystemCursor() override { calls.push_back("HideSystemCursor"); }

    bool HasTable(const std::string& key) const { return HasStringTable(key); }
    // With namesEveryText, every id reads as a text of its own ("text 6782") where no table has one.
    std::u16string GetString(std::uint32_t id) override
    {
        std::u16string text = CApplication::GetString(id);
        if (text.empty() && namesEveryText)
            for (char c : "text " + std::to_string(id))
                text.push_back(static_cast<char16_t>(c));
        return text;
    }

    std::vector<std::string> calls;
    bool beginSucceeds = true;
    std::int32_t screenWidth = 800;
    bool namesEveryText = false;
};
