/*
 * Writes message boxes and debug text to standard error, turned from Windows-1252 into UTF-8, and
 * answers a box from its type bits alone without waiting for input.
 */
#include "StderrMessageSink.h"

#include "Text.h"
#include "platform/win32/Messages.h"

#include <cstdio>
#include <string>

namespace NWin32
{
int CStderrMessageSink::MessageBox(HWND /*owner*/, std::string_view text, std::string_view caption, UINT type)
{
    const std::string line = "[MessageBox] " + NText::Cp1252ToUtf8(caption) + ": " + NText::Cp1252ToUtf8(text) + "\n";
    std::fputs(line.c_str(), stderr);
    return DefaultButton(type);
}

void CStderrMessageSink::DebugOutput(std::string_view text)
{
    std::fputs(NText::Cp1252ToUtf8(text).c_str(), stderr);
}

std::vector<int> CStderrMessageSink::Buttons(UINT type)
{
    static const std::vector<int> buttons[] = {
        {IDOK},        {IDOK, IDCANCEL},    {IDABORT, IDRETRY, IDIGNORE}, {IDYES, IDNO, IDCANCEL},
        {IDYES, IDNO}, {IDRETRY, IDCANCEL},
    };
    const UINT kind = type & MB_TYPEMASK;
    return kind < sizeof buttons / sizeof buttons[0] ? buttons[kind] : std::vector<int>{IDOK};
}

int CStderrMessageSink::DefaultButton(UINT type)
{
    const std::vector<int> row = Buttons(type);
    // The default-button number sits above the low eight bits, so 0x100 gives index 1, which is
    // IDNO in a yes/no box. An index past the row falls back to the first button.
    const std::size_t index = (type & MB_DEFMASK) >> 8;
    return row[index < row.size() ? index : 0];
}
} // namespace NWin32
