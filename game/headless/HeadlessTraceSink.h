#pragma once

#include "MessageSink.h"

#include <cstdio>
#include <string>

// Debugger output into a file, for --trace: one run's trace that a test or the player reads afterwards. Message
// boxes still go to the sink that was current when this one was made. Installs itself while it lives.
class CHeadlessTraceSink : public NWin32::IMessageSink
{
public:
    CHeadlessTraceSink() = default;
    ~CHeadlessTraceSink() override;
    CHeadlessTraceSink(const CHeadlessTraceSink&) = delete;
    CHeadlessTraceSink& operator=(const CHeadlessTraceSink&) = delete;

    // Creates (or empties) the file and becomes the current sink. False, with nothing installed, when the file
    // cannot be written.
    bool Open(const std::string& path);
    // Becomes the current sink and keeps no trace: a run without --trace shows the player none of it.
    void Discard();

    int MessageBox(HWND owner, std::string_view text, std::string_view caption, UINT type) override;
    void DebugOutput(std::string_view text) override;

private:
    std::FILE* m_file = nullptr;
    NWin32::IMessageSink* m_previous = nullptr;
    bool m_installed = false;
};
