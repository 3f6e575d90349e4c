/*
 * Picks the trace file from the arguments or an environment value, and sends the archive and D3D8
 * log lines to the debug output while a started object lives.
 */
#include "ProgramTrace.h"

#include "Archiver.h"
#include "D3D8Log.h"
#include "platform/win32/Messages.h"

namespace
{
void TraceLine(const std::string& line)
{
    OutputDebugStringA((line + "\n").c_str());
}
} // namespace

CProgramTrace::~CProgramTrace()
{
    if (!m_started)
        return;
    NArchive::SetLogSink({});
    ND3D8Log::SetSink({});
}

bool CProgramTrace::TakeChoice(std::vector<std::string>& arguments, const char* environment, std::string& file,
                               std::string& refusal)
{
    file = environment != nullptr ? environment : "";
    for (std::size_t i = 0; i < arguments.size(); ++i)
    {
        if (arguments[i] != "--trace")
            continue;
        if (i + 1 >= arguments.size() || arguments[i + 1].empty())
        {
            refusal = "Vendral: --trace needs the file the trace goes into";
            return false;
        }
        file = arguments[i + 1];
        arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(i),
                        arguments.begin() + static_cast<std::ptrdiff_t>(i) + 2);
        // Stays on the index the next argument moved into; at 0 the unsigned index wraps and the
        // loop's increment brings it back to 0. A later --trace therefore also counts, and the
        // last one wins.
        --i;
    }
    return true;
}

bool CProgramTrace::Start(const std::string& file)
{
    if (m_started)
        return false;
    const bool opened = !file.empty() && m_sink.Open(file);
    if (!opened)
        m_sink.Discard();
    NArchive::SetLogSink(&TraceLine);
    ND3D8Log::SetSink(&TraceLine);
    m_started = true;
    // False means a named file did not open; the log sinks are installed even then, and a second
    // start is refused.
    return opened || file.empty();
}
