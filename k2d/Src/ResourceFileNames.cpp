#include "ResourceFileNames.h"

#include "NotBuiltYet.h"

#include <cstring>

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

bool CResourceFileNames::GetTexturePageFileName(std::int32_t, char*)
{
    throw CNotBuiltYet("CResourceFileNames::GetTexturePageFileName (CTexturePage::WriteTexturePageFile)");
}
} // namespace NK2dLib
