#pragma once

#include "MessageSink.h"

#include <vector>

namespace NWin32
{
// The default sink: a message box becomes a line on standard error and is answered at once with its
// default button, as if the player had pressed Enter, so a program without a screen never stops on one.
class CStderrMessageSink : public IMessageSink
{
public:
    int MessageBox(HWND owner, std::string_view text, std::string_view caption, UINT type) override;
    void DebugOutput(std::string_view text) override;

    // The button that Enter chooses for a box of that type (MB_DEFBUTTON bits, first button when absent).
    static int DefaultButton(UINT type);
    // The buttons of a box of that type, in the order Windows shows them (an unknown type shows OK alone).
    static std::vector<int> Buttons(UINT type);
};
} // namespace NWin32
