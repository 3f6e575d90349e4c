#pragma once

#include "MessageSink.h"

#include <cstdio>
#include <string>

namespace NWin32
{
// Debugger output into a file, for a program's --trace: one run's trace that a test or the player reads
// afterwards. Message boxes still go to the sink that was current when this one was made. Installs itself while
// it lives.
class CTraceSink : public IMessageSink
{
public:
    CTraceSink() = default;
    ~CTraceSink() override;
    CTraceSink(const CTraceSink&) = delete;
    CTraceSink& operator=(const CTraceSink&) = delete;

    // Creates (or empties) the file and becomes the current sink. False, with nothing installed, when the file
    // cannot be written.
    bool Open(const std::string& path);
    // Becomes the current sink and keeps no trace: a run without --trace shows the player none of it.
    void Discard();

    int MessageBox(HWND owner, std::string_view text, std::string_view caption, UINT type) override;
    void DebugOutput(std::string_view text) override;

private:
    std::FILE* m_file = nullptr;
    IMessageSink* m_previous = nullptr;
    bool m_installed = false;
};
} // namespace NWin32
