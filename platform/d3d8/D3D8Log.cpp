/*
 * Passes refusals to a replaceable sink, or to stderr when none is set.
 */
#include "D3D8Log.h"

#include <cstdio>
#include <mutex>

namespace
{
std::mutex g_sinkMutex;
ND3D8Log::Sink g_sink;
} // namespace

ND3D8Log::Sink ND3D8Log::SetSink(Sink sink)
{
    std::lock_guard<std::mutex> lock(g_sinkMutex);
    Sink previous = std::move(g_sink);
    g_sink = std::move(sink);
    return previous;
}

HRESULT ND3D8Log::Fail(HRESULT result, const char* call, const std::string& reason)
{
    const std::string line = std::string("d3d8: ") + call + ": " + reason;
    // Held while the sink runs, so a sink must not call Fail or SetSink: the mutex is not
    // recursive.
    std::lock_guard<std::mutex> lock(g_sinkMutex);
    if (g_sink)
        g_sink(line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
    return result;
}
