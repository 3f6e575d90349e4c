#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace NK2dLib
{
// Turns numeric resource ids into file names: the texture-page, font and animation files compiled from their
// ini descriptions ("%s.%08d" of the base name and the id; animations "%s_anim.%08d"), and the sound table.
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
    static constexpr std::size_t kPathSize = 260;

    // Compiles the page (or font) description of the id into its file and copies the file's name to out (at
    // least 260 bytes) when given; false, out untouched, when the file cannot be written.
    bool GetTexturePageFileName(std::int32_t id, char* out);
    bool GetFontFileName(std::int32_t id, char* out);
    // The animation file of the id (its name copied to out first), built from its description and written
    // whole when the file does not hold that build yet; without a description that builds, an existing file is
    // taken as it is and a missing one stays missing (the build's exceptions pass on).
    static bool EnsureAnimationFile(const char* base, std::int32_t id, char* out);

private:
    std::string m_textureBaseName;
    std::string m_fontBaseName;
    std::vector<std::string> m_soundFileNames;
};
} // namespace NK2dLib
