#include "TraceSink.h"

#include "Text.h"

namespace NWin32
{
CTraceSink::~CTraceSink()
{
    if (!m_installed)
        return;
    SetMessageSink(m_previous);
    if (m_file != nullptr)
        std::fclose(m_file);
}

void CTraceSink::Discard()
{
    if (m_installed)
        return;
    m_previous = &CurrentMessageSink();
    SetMessageSink(this);
    m_installed = true;
}

bool CTraceSink::Open(const std::string& path)
{
    if (m_installed)
        return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    m_file = file;
    m_previous = &CurrentMessageSink();
    SetMessageSink(this);
    m_installed = true;
    return true;
}

int CTraceSink::MessageBox(HWND owner, std::string_view text, std::string_view caption, UINT type)
{
    return m_previous->MessageBox(owner, text, caption, type);
}

void CTraceSink::DebugOutput(std::string_view text)
{
    if (m_file == nullptr)
        return;
    // The trace is the system's Windows-1252 text; the file is read as UTF-8, as the terminal is.
    const std::string utf8 = NText::Cp1252ToUtf8(text);
    std::fwrite(utf8.data(), 1, utf8.size(), m_file);
    // Flushed at once: a run that ends badly still leaves its trace up to the fault.
    std::fflush(m_file);
}
} // namespace NWin32
