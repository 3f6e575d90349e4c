#pragma once

// Storage of a texture, cube texture or colour render target: the OpenGL texture, a CPU copy of every
// level that can be locked, and the base level last given to OpenGL. Internal to the layer.

#include "FormatInfo.h"

#include <cstdint>
#include <vector>

class CTextureCore
{
public:
    CTextureCore() = default;
    ~CTextureCore();
    CTextureCore(const CTextureCore&) = delete;
    CTextureCore& operator=(const CTextureCore&) = delete;

    // faces is 1 or 6. A render target has no CPU copy; system memory has no OpenGL texture.
    void Create(const SFormatInfo& format, UINT width, UINT height, UINT levels, UINT faces, DWORD usage, D3DPOOL pool);
    void FreeDeviceObjects();

    const SFormatInfo& Format() const { return *m_format; }
    UINT Width(UINT level) const;
    UINT Height(UINT level) const;
    UINT Levels() const { return m_levels; }
    UINT Faces() const { return m_faces; }
    DWORD Usage() const { return m_usage; }
    D3DPOOL Pool() const { return m_pool; }
    bool IsRenderTarget() const { return (m_usage & D3DUSAGE_RENDERTARGET) != 0; }
    GLuint Name() const { return m_name; }
    GLenum Target() const { return m_faces == 6 ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D; }
    GLenum FaceTarget(UINT face) const;
    void FillDesc(UINT level, D3DRESOURCETYPE type, D3DSURFACE_DESC* desc) const;

    HRESULT Lock(UINT face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags, const char* call);
    HRESULT Unlock(UINT face, UINT level, const char* call);
    bool IsLocked(UINT face, UINT level) const;

    // The whole level as bytes of the format (read back from OpenGL for render targets).
    std::vector<BYTE> ReadLevel(UINT face, UINT level) const;
    // Replaces a rectangle of a level with bytes of the format, rows `pitch` apart.
    void WriteRect(UINT face, UINT level, const RECT& rect, const BYTE* bytes, UINT pitch);

    // Palettised textures are expanded with the palette in use when drawn; a new palette re-expands them.
    void UsePalette(const PALETTEENTRY* palette, std::uint64_t generation);

    // Whether compressed textures are held decoded (on a software rasterizer, which would decode every texel it
    // reads); for every device of the process, set when one opens.
    static void HoldCompressedDecoded(bool decoded);

    // The largest level drawn from (D3DTSS_MAXMIPLEVEL): a texture's own state in OpenGL, unlike the
    // filters and addressing that each stage's sampler keeps.
    DWORD& AppliedBaseLevel() { return m_baseLevel; }

private:
    std::vector<BYTE>& Shadow(UINT face, UINT level) { return m_shadow[face * m_levels + level]; }
    void Upload(UINT face, UINT level);
    void UploadDecoded(UINT face, UINT level);

    const SFormatInfo* m_format = nullptr;
    UINT m_width = 0;
    UINT m_height = 0;
    UINT m_levels = 0;
    UINT m_faces = 1;
    DWORD m_usage = 0;
    D3DPOOL m_pool = D3DPOOL_MANAGED;
    GLuint m_name = 0;
    std::vector<std::vector<BYTE>> m_shadow;
    std::vector<DWORD> m_lockFlags; // per face and level; ~0 when not locked
    const PALETTEENTRY* m_palette = nullptr;
    std::uint64_t m_paletteGeneration = 0;
    DWORD m_baseLevel = 0;
};
