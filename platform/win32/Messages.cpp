#include "Messages.h"

#include "StderrMessageSink.h"

#include <atomic>

namespace NWin32
{
namespace
{
CStderrMessageSink g_stderrSink;
std::atomic<IMessageSink*> g_sink{nullptr};
} // namespace

void SetMessageSink(IMessageSink* sink)
{
    g_sink.store(sink);
}

IMessageSink& CurrentMessageSink()
{
    IMessageSink* sink = g_sink.load();
    return sink != nullptr ? *sink : g_stderrSink;
}
} // namespace NWin32

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    return NWin32::CurrentMessageSink().MessageBox(owner, text != nullptr ? text : "",
                                                   caption != nullptr ? caption : "", type);
}

void OutputDebugStringA(LPCSTR text)
{
    if (text != nullptr)
        NWin32::CurrentMessageSink().DebugOutput(text);
}
