#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace NK2dLib
{
// Turns numeric resource ids into file names. The texture-page, font and animation file writers come
// with those resources; this holds the base names and the sound table.
class CResourceFileNames
{
public:
    CResourceFileNames() = default;
    virtual ~CResourceFileNames() = default;

    // An empty or null name empties the base name.
    void SetTextureBaseName(const char* name);
    void SetFontBaseName(const char* name);
    const std::string& GetTextureBaseName() const { return m_textureBaseName; }
    const std::string& GetFontBaseName() const { return m_fontBaseName; }

    // False when id is not below the table's length (always, while the table is empty); otherwise the
    // entry (an unset one as the empty text) is copied to out, which holds at least 260 bytes.
    bool GetSoundFileName(std::uint32_t id, char* out) const;
    // The compiled texture-page file of an id (written beside its ini description); the writer comes with
    // texture pages.
    bool GetTexturePageFileName(std::int32_t id, char* out);

private:
    std::string m_textureBaseName;
    std::string m_fontBaseName;
    std::vector<std::string> m_soundFileNames;
};
} // namespace NK2dLib
