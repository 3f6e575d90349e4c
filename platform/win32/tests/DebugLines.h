#pragma once

#include "MessageSink.h"

#include <string>
#include <string_view>

// A message sink that keeps the debugger lines (message boxes are answered OK), for tests that look at what a
// call wrote down.
class CDebugLines : public NWin32::IMessageSink
{
public:
    int MessageBox(HWND, std::string_view, std::string_view, UINT) override { return 1; }
    void DebugOutput(std::string_view text) override { lines += text; }
    std::string lines;
};
