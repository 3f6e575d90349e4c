#pragma once

#include "Win32Types.h"

#include <string_view>

namespace NWin32
{
// Where message boxes and debugger output go. Texts are the system's 8-bit (Windows-1252) bytes.
class IMessageSink
{
public:
    virtual ~IMessageSink() = default;
    // Returns the id of the button chosen (IDOK, IDCANCEL, ...).
    virtual int MessageBox(HWND owner, std::string_view text, std::string_view caption, UINT type) = 0;
    virtual void DebugOutput(std::string_view text) = 0;
};

// Null restores the default sink (standard error). The sink is not owned and must outlive its use.
void SetMessageSink(IMessageSink* sink);
IMessageSink& CurrentMessageSink();
} // namespace NWin32
