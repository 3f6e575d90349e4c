/*
 * Loads the version block of one file into a buffer and looks up texts in it. Open fills the
 * buffer and works out the translation that GetString falls back on, so a lookup before a
 * successful Open yields an empty string. Open starts with Close, so a failed call also drops the
 * block held before.
 */
#include "FileVersionInfo.h"

#include "ProgramResources.h"

#include <cstdio>
#include <cstring>

FileVersionInfo& FileVersionInfo::Get()
{
    static FileVersionInfo info;
    return info;
}

FileVersionInfo::~FileVersionInfo()
{
    Close();
}

bool FileVersionInfo::Open(const char* path)
{
    Close();
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(path, &handle);
    if (size == 0)
        return false;
    m_buffer.assign(size, 0);
    if (!GetFileVersionInfoA(path, handle, size, m_buffer.data()))
    {
        Close();
        return false;
    }
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(m_buffer.data(), "\\VarFileInfo\\Translation", &value, &length) || length < 4)
    {
        Close();
        return false;
    }
    // The first entry is two little-endian words, language then code page: the bytes 07 04 E4 04
    // give 0x0407 and 0x04E4, packed as 0x040704E4.
    const auto* words = static_cast<const std::uint8_t*>(value);
    const std::uint32_t language = words[0] | (words[1] << 8);
    const std::uint32_t codePage = words[2] | (words[3] << 8);
    m_translation = (language << 16) | codePage;
    return true;
}

std::string FileVersionInfo::GetString(const char* name, std::uint32_t translation) const
{
    if (m_buffer.empty() || name == nullptr)
        return {};
    char path[512];
    // Texts are keyed by eight hex digits with the language first, so the packed value prints
    // straight into the path, as 040704e4 for German in Windows-1252.
    std::snprintf(path, sizeof path, "\\StringFileInfo\\%08lx\\%s",
                  static_cast<unsigned long>(translation != 0 ? translation : m_translation), name);
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(m_buffer.data(), path, &value, &length) || value == nullptr)
        return {};
    // The length counts the terminator; a text without one ends at the length.
    const char* text = static_cast<const char*>(value);
    return std::string(text, strnlen(text, length));
}

std::string FileVersionInfo::GetFileDescription() const
{
    return GetString("FileDescription");
}

std::string FileVersionInfo::GetFileVersion() const
{
    return GetString("FileVersion");
}

void FileVersionInfo::Close()
{
    // The emptied buffer is what IsOpen and GetString take as closed.
    m_buffer.clear();
    m_buffer.shrink_to_fit();
    m_translation = 0;
}
