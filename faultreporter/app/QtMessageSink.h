#pragma once

#include "StderrMessageSink.h"

// Message boxes as the toolkit's boxes, debugger output on standard error.
class QtMessageSink : public NWin32::IMessageSink
{
public:
    // The buttons, icon and default button of the box's type; the id of the button the player chose.
    int MessageBox(HWND owner, std::string_view text, std::string_view caption, UINT type) override;
    void DebugOutput(std::string_view text) override;

private:
    NWin32::CStderrMessageSink m_debugOutput;
};
