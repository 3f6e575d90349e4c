#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The version block of one file (the program's own): its texts in the block's first translation.
class FileVersionInfo
{
public:
    FileVersionInfo() = default;
    ~FileVersionInfo();
    FileVersionInfo(const FileVersionInfo&) = delete;
    FileVersionInfo& operator=(const FileVersionInfo&) = delete;

    // False (and closed) when the file has no version block or no translation.
    bool Open(const char* path);
    // The named text in that translation (the stored one for 0); empty without a block or such a text.
    std::string GetString(const char* name, std::uint32_t translation = 0) const;
    std::string GetFileDescription() const;
    std::string GetFileVersion() const;
    void Close();

    // Language in the high 16 bits, code page in the low 16 bits; 0 while closed.
    std::uint32_t GetTranslation() const { return m_translation; }
    bool IsOpen() const { return !m_buffer.empty(); }

    static FileVersionInfo& Get();

private:
    std::vector<std::uint8_t> m_buffer;
    std::uint32_t m_translation = 0;
};
