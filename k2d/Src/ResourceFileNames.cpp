#include "ResourceFileNames.h"

#include "Animation.h"
#include "Font.h"
#include "Paths.h"
#include "SafeWrite.h"
#include "TexturePage.h"

#include <cstdio>
#include <cstring>
#include <memory>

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
    const std::size_t n = name.size() < 259 ? name.size() : 259;
    std::memcpy(out, name.data(), n);
    out[n] = '\0';
    return true;
}

namespace
{
void FormatIdPath(char (&path)[CResourceFileNames::kPathSize], const char* format, const std::string& base,
                  std::int32_t id)
{
    std::snprintf(path, sizeof path, format, base.c_str(), id);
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
    if (NWin32::FileExists(path))
        return true;
    std::uint32_t size = 0;
    const std::unique_ptr<std::uint8_t[]> block(CAnimation::BuildAnimationData(base, id, size));
    if (!block)
        return false;
    return NWin32::WriteFileSafely(path, block.get(), size, NWin32::EFileKind::Rebuildable);
}
} // namespace NK2dLib
