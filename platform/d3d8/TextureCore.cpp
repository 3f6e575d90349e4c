/*
 * Stores texels twice where it can: in a CPU copy per face and level, the shadow, and in an OpenGL
 * texture. Lock hands out the shadow, and Unlock sends the level to OpenGL through Upload, which
 * converts palettised texels and, when asked, decodes compressed ones. Render targets have no
 * shadow, so ReadLevel and WriteRect go to OpenGL directly. System-memory textures have no OpenGL
 * name, and uploads to them do nothing. Shadows and lock flags share one index, face * levels +
 * level.
 */
#include "TextureCore.h"

#include "D3D8Log.h"
#include "GLFunctions.h"

#include <algorithm>

namespace
{
// Zero is a valid set of lock flags, so "not locked" needs a value of its own.
constexpr DWORD kNotLocked = ~0u;
bool g_holdDecoded = false;

// The device caches what each unit has bound; work on a texture here leaves that binding as it was.
class CKeepBinding
{
public:
    // Saves the binding of the active texture unit. The destructor restores it on whichever unit
    // is active then, so the unit must not change during the object's life.
    explicit CKeepBinding(GLenum target) : m_target(target)
    {
        glGetIntegerv(target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_BINDING_CUBE_MAP : GL_TEXTURE_BINDING_2D, &m_previous);
    }
    ~CKeepBinding() { glBindTexture(m_target, static_cast<GLuint>(m_previous)); }

private:
    GLenum m_target;
    GLint m_previous = 0;
};
} // namespace

CTextureCore::~CTextureCore()
{
    FreeDeviceObjects();
}

void CTextureCore::FreeDeviceObjects()
{
    if (m_name)
        glDeleteTextures(1, &m_name);
    m_name = 0;
}

UINT CTextureCore::Width(UINT level) const
{
    // Each level halves the size, rounding down but never below 1: with a width of 64, level 3 is
    // 8 wide, and level 7 would shift to 0 and becomes 1.
    return std::max(1u, m_width >> level);
}

UINT CTextureCore::Height(UINT level) const
{
    return std::max(1u, m_height >> level);
}

GLenum CTextureCore::FaceTarget(UINT face) const
{
    // OpenGL numbers the six cube faces consecutively from positive X, so the face number can be
    // added.
    return m_faces == 6 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
}

void CTextureCore::Create(const SFormatInfo& format, UINT width, UINT height, UINT levels, UINT faces, DWORD usage,
                          D3DPOOL pool)
{
    m_format = &format;
    m_width = width;
    m_height = height;
    m_levels = levels;
    m_faces = faces;
    m_usage = usage;
    m_pool = pool;
    // A cube of 3 levels has 18 entries, and face 2, level 1 is entry 2 * 3 + 1 = 7.
    m_lockFlags.assign(faces * levels, kNotLocked);
    if (!IsRenderTarget())
    {
        // The shadows get their full size here and are not resized later, so a pointer handed out
        // by Lock stays valid.
        m_shadow.resize(faces * levels);
        for (UINT f = 0; f < faces; ++f)
            for (UINT l = 0; l < levels; ++l)
                Shadow(f, l).assign(NFormat::LevelBytes(format, Width(l), Height(l)), 0);
    }
    if (pool == D3DPOOL_SYSTEMMEM)
        return;

    glGenTextures(1, &m_name);
    const GLenum target = Target();
    // Must stand before the bind below, or it would save this texture as the previous one.
    CKeepBinding keep(target);
    glBindTexture(target, m_name);
    // OpenGL otherwise expects mipmaps down to 1x1, and a shorter chain would count as incomplete
    // under a mipmapping filter.
    glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    for (UINT f = 0; f < faces; ++f)
        for (UINT l = 0; l < levels; ++l)
        {
            // UploadDecoded replaces texels in storage that must exist, so the level is allocated
            // as RGBA8 first. It also restores the binding it found, which is this texture, so the
            // loop can go on.
            if (NFormat::IsCompressed(format) && g_holdDecoded)
            {
                glTexImage2D(FaceTarget(f), static_cast<GLint>(l), GL_RGBA8, static_cast<GLsizei>(Width(l)),
                             static_cast<GLsizei>(Height(l)), 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
                UploadDecoded(f, l);
            }
            else if (NFormat::IsCompressed(format))
            {
                // Compressed storage is defined together with its data, here the zeroed shadow.
                const std::vector<BYTE>& bytes = Shadow(f, l);
                g_gl.glCompressedTexImage2D(FaceTarget(f), static_cast<GLint>(l), format.glInternal,
                                            static_cast<GLsizei>(Width(l)), static_cast<GLsizei>(Height(l)), 0,
                                            static_cast<GLsizei>(bytes.size()), bytes.data());
            }
            else
            {
                // A glFormat of 0 marks a format OpenGL is not given directly; its storage is
                // described as 8-bit BGRA, the layout Upload expands palettised texels to.
                const bool converted = format.glFormat == 0;
                glTexImage2D(FaceTarget(f), static_cast<GLint>(l), static_cast<GLint>(format.glInternal),
                             static_cast<GLsizei>(Width(l)), static_cast<GLsizei>(Height(l)), 0,
                             converted ? GL_BGRA : format.glFormat, converted ? GL_UNSIGNED_BYTE : format.glType,
                             nullptr);
            }
        }
    m_baseLevel = 0;
}

void CTextureCore::FillDesc(UINT level, D3DRESOURCETYPE type, D3DSURFACE_DESC* desc) const
{
    desc->Format = m_format->format;
    desc->Type = type;
    desc->Usage = m_usage;
    desc->Pool = m_pool;
    desc->Size = NFormat::LevelBytes(*m_format, Width(level), Height(level));
    desc->MultiSampleType = D3DMULTISAMPLE_NONE;
    desc->Width = Width(level);
    desc->Height = Height(level);
}

bool CTextureCore::IsLocked(UINT face, UINT level) const
{
    return m_lockFlags[face * m_levels + level] != kNotLocked;
}

// Points the caller into the shadow and records the flags; OpenGL is not touched until Unlock.
// Levels lock independently, so several can be open at once.
HRESULT CTextureCore::Lock(UINT face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags,
                           const char* call)
{
    if (!locked || level >= m_levels || face >= m_faces)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "no level or face of that number, or no output");
    if (IsRenderTarget())
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "render-target textures cannot be locked");
    if (IsLocked(face, level))
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "level is locked already");
    if (rect)
        if (const char* fault = NFormat::RectFault(*m_format, Width(level), Height(level), *rect))
            return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, fault);
    const UINT pitch = NFormat::Pitch(*m_format, Width(level));
    BYTE* bits = Shadow(face, level).data();
    if (rect)
        bits += NFormat::Offset(*m_format, pitch, static_cast<UINT>(rect->left), static_cast<UINT>(rect->top));
    locked->Pitch = static_cast<INT>(pitch);
    locked->pBits = bits;
    // The flags double as the lock mark and tell Unlock whether an upload is due.
    m_lockFlags[face * m_levels + level] = flags;
    return D3D_OK;
}

HRESULT CTextureCore::Unlock(UINT face, UINT level, const char* call)
{
    if (level >= m_levels || face >= m_faces || !IsLocked(face, level))
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "level is not locked");
    // Read before the entry is reset, as the same entry holds both the flags and the lock mark.
    const DWORD flags = m_lockFlags[face * m_levels + level];
    m_lockFlags[face * m_levels + level] = kNotLocked;
    // The whole level is sent, even after a lock of one rectangle.
    if (!(flags & D3DLOCK_READONLY))
        Upload(face, level);
    return D3D_OK;
}

void CTextureCore::Upload(UINT face, UINT level)
{
    // System-memory textures, and those whose device objects were freed, have no name; their
    // shadow still holds the new bytes.
    if (!m_name)
        return;
    const std::vector<BYTE>& bytes = Shadow(face, level);
    CKeepBinding keep(Target());
    glBindTexture(Target(), m_name);
    // OpenGL rounds each row up to 4 bytes, and the shadow's pitch has to agree: 3 texels of 2
    // bytes take 8 bytes, not 6.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    const GLsizei w = static_cast<GLsizei>(Width(level));
    const GLsizei h = static_cast<GLsizei>(Height(level));
    if (NFormat::IsCompressed(*m_format) && g_holdDecoded)
    {
        UploadDecoded(face, level);
    }
    else if (NFormat::IsCompressed(*m_format))
    {
        g_gl.glCompressedTexImage2D(FaceTarget(face), static_cast<GLint>(level), m_format->glInternal, w, h, 0,
                                    static_cast<GLsizei>(bytes.size()), bytes.data());
    }
    else if (m_format->format == D3DFMT_P8)
    {
        // Expanded to BGRA with the palette; without one the texture reads black, as nothing was chosen.
        std::vector<BYTE> expanded(static_cast<size_t>(w) * h * 4, 0);
        // The source steps by the shadow's pitch, while the expanded rows are packed at w * 4
        // bytes.
        const UINT pitch = NFormat::Pitch(*m_format, Width(level));
        for (GLsizei y = 0; y < h; ++y)
            for (GLsizei x = 0; x < w; ++x)
            {
                const BYTE index = bytes[y * pitch + x];
                BYTE* out = &expanded[(static_cast<size_t>(y) * w + x) * 4];
                if (m_palette)
                {
                    // Palette entries are stored red first, so the channels are swapped into BGRA
                    // order. peFlags serves as alpha.
                    out[0] = m_palette[index].peBlue;
                    out[1] = m_palette[index].peGreen;
                    out[2] = m_palette[index].peRed;
                    out[3] = m_palette[index].peFlags;
                }
            }
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(FaceTarget(face), static_cast<GLint>(level), 0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE,
                        expanded.data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    }
    else
    {
        glTexSubImage2D(FaceTarget(face), static_cast<GLint>(level), 0, 0, w, h, m_format->glFormat, m_format->glType,
                        bytes.data());
    }
}

// Read at every create and upload, so it must not change while compressed textures exist: the
// storage made by Create has to suit the kind of upload that follows.
void CTextureCore::HoldCompressedDecoded(bool decoded)
{
    g_holdDecoded = decoded;
}

// The driver decodes the level itself, through a texture of its own, so the texels are those it would have read
// from the compressed one.
void CTextureCore::UploadDecoded(UINT face, UINT level)
{
    const std::vector<BYTE>& bytes = Shadow(face, level);
    const GLsizei w = static_cast<GLsizei>(Width(level));
    const GLsizei h = static_cast<GLsizei>(Height(level));
    std::vector<BYTE> decoded(static_cast<size_t>(w) * h * 4);
    {
        // This scope ends before the real upload, so the scratch texture is gone and the 2D
        // binding restored by then. A cube face is decoded through a 2D texture too.
        CKeepBinding keep(GL_TEXTURE_2D);
        GLuint scratch = 0;
        glGenTextures(1, &scratch);
        glBindTexture(GL_TEXTURE_2D, scratch);
        g_gl.glCompressedTexImage2D(GL_TEXTURE_2D, 0, m_format->glInternal, w, h, 0, static_cast<GLsizei>(bytes.size()),
                                    bytes.data());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, decoded.data());
        glDeleteTextures(1, &scratch);
    }
    CKeepBinding keep(Target());
    glBindTexture(Target(), m_name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(FaceTarget(face), static_cast<GLint>(level), 0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, decoded.data());
}

// The generation catches a palette whose entries changed at the same address. The pointer is kept
// and read again by later uploads, so the palette must stay alive while the texture uses it.
void CTextureCore::UsePalette(const PALETTEENTRY* palette, std::uint64_t generation)
{
    if (m_format->format != D3DFMT_P8 || (m_palette == palette && m_paletteGeneration == generation))
        return;
    m_palette = palette;
    m_paletteGeneration = generation;
    for (UINT f = 0; f < m_faces; ++f)
        for (UINT l = 0; l < m_levels; ++l)
            Upload(f, l);
}

std::vector<BYTE> CTextureCore::ReadLevel(UINT face, UINT level) const
{
    // Returns a copy of the shadow, which includes changes made under a lock that is still open.
    if (!IsRenderTarget())
        return m_shadow[face * m_levels + level];
    const UINT pitch = NFormat::Pitch(*m_format, Width(level));
    std::vector<BYTE> bytes(static_cast<size_t>(pitch) * Height(level));
    GLuint fbo = 0;
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    g_gl.glGenFramebuffers(1, &fbo);
    g_gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    // A temporary framebuffer lets one face and level be read without touching the draw
    // framebuffer; the read binding is put back afterwards.
    g_gl.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, FaceTarget(face), m_name,
                                static_cast<GLint>(level));
    // Rows arrive padded to 4 bytes, which must match the pitch used to size the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, static_cast<GLsizei>(Width(level)), static_cast<GLsizei>(Height(level)), m_format->glFormat,
                 m_format->glType, bytes.data());
    g_gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    g_gl.glDeleteFramebuffers(1, &fbo);
    return bytes;
}

void CTextureCore::WriteRect(UINT face, UINT level, const RECT& rect, const BYTE* bytes, UINT pitch)
{
    // The shadow is changed first and the whole level then uploaded from it, so both copies agree.
    if (!IsRenderTarget())
    {
        NFormat::CopyRect(*m_format, rect, bytes, pitch, Shadow(face, level).data(),
                          NFormat::Pitch(*m_format, Width(level)));
        Upload(face, level);
        return;
    }
    CKeepBinding keep(Target());
    glBindTexture(Target(), m_name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The row length counts pixels, not bytes: a pitch of 1024 at 32 bits per pixel gives 256. The
    // pitch must therefore be a whole number of pixels. Alignment 1 keeps OpenGL from adding
    // padding of its own.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(pitch / (m_format->bitsPerPixel / 8)));
    glTexSubImage2D(FaceTarget(face), static_cast<GLint>(level), rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, m_format->glFormat, m_format->glType, bytes);
    // Upload relies on a row length of 0, meaning rows as wide as the image, so it must be reset
    // here.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}
