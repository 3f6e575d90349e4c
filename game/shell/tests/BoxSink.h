#pragma once

#include "MessageSink.h"
#include "platform/win32/Messages.h"

#include <string>
#include <string_view>
#include <vector>

// A message sink that keeps the message boxes (answered OK) and the debugger lines.
class CBoxSink : public NWin32::IMessageSink
{
public:
    int MessageBox(HWND, std::string_view text, std::string_view caption, UINT type) override
    {
        boxes.push_back({std::string(text), std::string(caption), type});
        return IDOK;
    }
    void DebugOutput(std::string_view text) override { lines += text; }

    struct SBox
    {
        std::string text;
        std::string caption;
        UINT type;
    };
    std::vector<SBox> boxes;
    std::string lines;
};
