/*
 * Turns a base name and a numeric id into a file path and sees to the file behind it before
 * reporting success. Texture pages and fonts go to CTexturePage and CFont at each request, under
 * the base names set beforehand. Animations are built in memory first and written only when the
 * bytes on disk differ. The sound lookup is a plain table read and touches no file.
 */
#include "ResourceFileNames.h"

#include "Animation.h"
#include "Font.h"
#include "Paths.h"
#include "SafeWrite.h"
#include "TexturePage.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace NK2dLib
{
void CResourceFileNames::SetTextureBaseName(const char* name)
{
    m_textureBaseName = name ? name : "";
}

void CResourceFileNames::SetFontBaseName(const char* name)
{
    m_fontBaseName = name ? name : "";
}

bool CResourceFileNames::GetSoundFileName(std::uint32_t id, char* out) const
{
    if (id >= m_soundFileNames.size() || !out)
        return false;
    const std::string& name = m_soundFileNames[id];
    // At most 259 characters are copied, which leaves room for the terminator in a 260-byte
    // buffer.
    const std::size_t n = name.size() < 259 ? name.size() : 259;
    std::memcpy(out, name.data(), n);
    out[n] = '\0';
    return true;
}

namespace
{
// The array reference keeps the real size visible to sizeof, so snprintf cuts a long path at 259
// characters. Base "ui" and id 42 under "%s.%08d" give "ui.00000042".
void FormatIdPath(char (&path)[CResourceFileNames::kPathSize], const char* format, const std::string& base,
                  std::int32_t id)
{
    std::snprintf(path, sizeof path, format, base.c_str(), id);
}

bool FileHoldsBytes(const char* path, const std::uint8_t* bytes, std::uint32_t size)
{
    std::FILE* file = NWin32::OpenFile(path, "rb");
    if (!file)
        return false;
    // One byte more than expected is asked for, so a longer file reads size + 1 bytes and counts
    // as different, just as a shorter one does.
    std::vector<std::uint8_t> held(static_cast<std::size_t>(size) + 1);
    const std::size_t read = std::fread(held.data(), 1, held.size(), file);
    std::fclose(file);
    return read == size && std::memcmp(held.data(), bytes, size) == 0;
}
} // namespace

bool CResourceFileNames::GetTexturePageFileName(std::int32_t id, char* out)
{
    char path[kPathSize];
    FormatIdPath(path, "%s.%08d", m_textureBaseName, id);
    if (!CTexturePage::WriteTexturePageFile(m_textureBaseName.c_str(), id, path))
        return false;
    if (out)
        std::memcpy(out, path, std::strlen(path) + 1);
    return true;
}

bool CResourceFileNames::GetFontFileName(std::int32_t id, char* out)
{
    char path[kPathSize];
    FormatIdPath(path, "%s.%08d", m_fontBaseName, id);
    if (!CFont::WriteFontFile(m_fontBaseName.c_str(), id, path))
        return false;
    if (out)
        std::memcpy(out, path, std::strlen(path) + 1);
    return true;
}

bool CResourceFileNames::EnsureAnimationFile(const char* base, std::int32_t id, char* out)
{
    char path[kPathSize];
    FormatIdPath(path, "%s_anim.%08d", base ? base : "", id);
    if (out)
        std::memcpy(out, path, std::strlen(path) + 1);
    // Built from the description at every request, as pages and fonts are, so that a changed description never
    // leaves an old animation in the cache; a file that already holds these bytes is left alone, and one that
    // no description builds (shipped compiled) is taken as it is.
    std::uint32_t size = 0;
    const std::unique_ptr<std::uint8_t[]> block(CAnimation::BuildAnimationData(base, id, size));
    if (!block)
        return NWin32::FileExists(path);
    if (FileHoldsBytes(path, block.get(), size))
        return true;
    return NWin32::WriteFileSafely(path, block.get(), size, NWin32::EFileKind::Rebuildable);
}
} // namespace NK2dLib
