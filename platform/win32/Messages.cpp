/*
 * Passes message boxes and debugger output to the current sink, which is a replaceable one or the
 * default.
 */
#include "platform/win32/Messages.h"

#include "Replaceable.h"
#include "StderrMessageSink.h"

namespace NWin32
{
namespace
{
CReplaceable<IMessageSink, CStderrMessageSink> g_sink;
} // namespace

void SetMessageSink(IMessageSink* sink)
{
    g_sink.Set(sink);
}

IMessageSink& CurrentMessageSink()
{
    return g_sink.Current();
}
} // namespace NWin32

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    // A null text or caption becomes an empty one, because a string_view must not be built from a
    // null pointer.
    return NWin32::CurrentMessageSink().MessageBox(owner, text != nullptr ? text : "",
                                                   caption != nullptr ? caption : "", type);
}

void OutputDebugStringA(LPCSTR text)
{
    if (text != nullptr)
        NWin32::CurrentMessageSink().DebugOutput(text);
}
