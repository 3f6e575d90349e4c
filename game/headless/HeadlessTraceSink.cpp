/*
 * Takes the place of the current message sink once Open succeeds and writes debugger text to a
 * file. The destructor puts the earlier sink back before closing the file, so that sink must
 * outlive this object.
 */
#include "HeadlessTraceSink.h"

CHeadlessTraceSink::~CHeadlessTraceSink()
{
    if (m_file == nullptr)
        return;
    NWin32::SetMessageSink(m_previous);
    std::fclose(m_file);
}

bool CHeadlessTraceSink::Open(const std::string& path)
{
    if (m_file != nullptr)
        return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    m_file = file;
    // Fetched before this sink is installed; afterwards the current sink would be this one, and
    // MessageBox would call itself.
    m_previous = &NWin32::CurrentMessageSink();
    NWin32::SetMessageSink(this);
    return true;
}

int CHeadlessTraceSink::MessageBox(HWND owner, std::string_view text, std::string_view caption,
                                   UINT type)
{
    return m_previous->MessageBox(owner, text, caption, type);
}

void CHeadlessTraceSink::DebugOutput(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), m_file);
    // Flushed at once: a run that ends badly still leaves its trace up to the fault.
    std::fflush(m_file);
}
