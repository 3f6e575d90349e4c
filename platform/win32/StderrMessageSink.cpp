#include "StderrMessageSink.h"

#include "Messages.h"
#include "Text.h"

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

int CStderrMessageSink::DefaultButton(UINT type)
{
    struct SButtons
    {
        int ids[3];
        int count;
    };
    static const SButtons buttons[] = {
        {{IDOK}, 1},        {{IDOK, IDCANCEL}, 2},    {{IDABORT, IDRETRY, IDIGNORE}, 3}, {{IDYES, IDNO, IDCANCEL}, 3},
        {{IDYES, IDNO}, 2}, {{IDRETRY, IDCANCEL}, 2},
    };
    const UINT kind = type & MB_TYPEMASK;
    if (kind >= sizeof buttons / sizeof buttons[0])
        return IDOK;
    const int index = static_cast<int>((type & MB_DEFMASK) >> 8);
    const SButtons& row = buttons[kind];
    return row.ids[index < row.count ? index : 0];
}
} // namespace NWin32
