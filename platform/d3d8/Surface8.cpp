/*
 * Gives four kinds of surface one interface: a texture level, a system-memory image, a colour
 * render target and a depth-stencil buffer. A level owns nothing; it forwards locks, descriptions
 * and references to the texture and core it was built on. The other kinds count their own
 * references and keep their contents in m_image, in a private CTextureCore or in a renderbuffer.
 * Locking a render target goes through m_image: LockRect fills it from OpenGL, and UnlockRect
 * writes it back and empties it. Read and Write move whole contents or rectangles for the kinds
 * that hold colour data.
 */
#include "Surface8.h"

#include "Device8.h"
#include "GLFunctions.h"

// Container and core are borrowed pointers, so both must outlive the surface. The core must be
// created already, because its pool, format and level size are read here.
CDirect3DSurface8::CDirect3DSurface8(CDirect3DDevice8* device, IDirect3DBaseTexture8* container, CTextureCore* core,
                                     UINT face, UINT level)
    : CResourceLink(device, core->Pool(), false), m_kind(EKind::Level), m_format(&core->Format()),
      m_width(core->Width(level)), m_height(core->Height(level)), m_lockable(!core->IsRenderTarget()),
      m_container(container), m_core(core), m_face(face), m_level(level)
{
}

// The format is kept by address, not copied, so the caller must pass one that lives as long as the
// surface.
CDirect3DSurface8::CDirect3DSurface8(CDirect3DDevice8* device, EKind kind, const SFormatInfo& format, UINT width,
                                     UINT height, bool lockable, bool countsForReset)
    : CResourceLink(device, kind == EKind::Image ? D3DPOOL_SYSTEMMEM : D3DPOOL_DEFAULT, countsForReset), m_kind(kind),
      m_format(&format), m_width(width), m_height(height), m_lockable(lockable)
{
    switch (kind)
    {
    case EKind::Image:
        // An image has its bytes from the start and keeps them for life, so a lock can point
        // straight into them.
        m_image.assign(NFormat::LevelBytes(format, width, height), 0);
        break;
    case EKind::RenderTarget:
        // One level and one face, with render-target usage, give an OpenGL texture without a CPU
        // copy. m_core then points at the private core, so the code for levels and for render
        // targets can share that pointer.
        m_ownCore = std::make_unique<CTextureCore>();
        m_ownCore->Create(format, width, height, 1, 1, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT);
        m_core = m_ownCore.get();
        break;
    case EKind::DepthStencil:
    {
        // The renderbuffer bound before is put back afterwards, so creating a depth surface does
        // not disturb the caller's OpenGL state.
        GLint previous = 0;
        glGetIntegerv(GL_RENDERBUFFER_BINDING, &previous);
        g_gl.glGenRenderbuffers(1, &m_renderbuffer);
        g_gl.glBindRenderbuffer(GL_RENDERBUFFER, m_renderbuffer);
        g_gl.glRenderbufferStorage(GL_RENDERBUFFER, format.glInternal, static_cast<GLsizei>(width),
                                   static_cast<GLsizei>(height));
        g_gl.glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previous));
        break;
    }
    case EKind::Level:
        break;
    }
}

CDirect3DSurface8::~CDirect3DSurface8()
{
    FreeDeviceObjects();
}

void CDirect3DSurface8::FreeDeviceObjects()
{
    // Only the OpenGL names go; the private core object stays, so m_core still points at something
    // valid. A level has neither a private core nor a renderbuffer, and its texture is left alone.
    if (m_ownCore)
        m_ownCore->FreeDeviceObjects();
    if (m_renderbuffer)
        g_gl.glDeleteRenderbuffers(1, &m_renderbuffer);
    // Zero marks the name as gone, so the destructor can call this again after an earlier release
    // without deleting twice.
    m_renderbuffer = 0;
}

HRESULT CDirect3DSurface8::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!(riid == IID_IUnknown || riid == IID_IDirect3DSurface8))
        return ND3D8Log::Fail(E_NOINTERFACE, "IDirect3DSurface8::QueryInterface", "interface not offered");
    *object = static_cast<IDirect3DSurface8*>(this);
    AddRef();
    return S_OK;
}

ULONG CDirect3DSurface8::AddRef()
{
    // A level adds to its texture's count and leaves m_references at 1. Holding a single level
    // therefore keeps the whole texture alive.
    if (m_container)
        return m_container->AddRef();
    return ++m_references;
}

ULONG CDirect3DSurface8::Release()
{
    if (m_container)
        return m_container->Release();
    // The count is copied first because the member no longer exists after the delete below.
    const ULONG left = --m_references;
    if (left == 0)
        delete this;
    return left;
}

HRESULT CDirect3DSurface8::GetDevice(IDirect3DDevice8** device)
{
    return GetDeviceOf(Device(), device);
}

HRESULT CDirect3DSurface8::SetPrivateData(REFGUID, const void*, DWORD, DWORD)
{
    return ND3D8Log::Fail(E_NOTIMPL, "IDirect3DSurface8::SetPrivateData", "private data is not kept by this layer");
}

HRESULT CDirect3DSurface8::GetPrivateData(REFGUID, void*, DWORD*)
{
    return ND3D8Log::Fail(D3DERR_NOTFOUND, "IDirect3DSurface8::GetPrivateData",
                          "private data is not kept by this layer");
}

HRESULT CDirect3DSurface8::FreePrivateData(REFGUID)
{
    return ND3D8Log::Fail(D3DERR_NOTFOUND, "IDirect3DSurface8::FreePrivateData",
                          "private data is not kept by this layer");
}

HRESULT CDirect3DSurface8::GetContainer(REFIID riid, void** container)
{
    if (!container)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DSurface8::GetContainer", "no output");
    // The container answers for the interface asked for and, on success, adds the reference the
    // caller must release. A surface outside a texture has the device as its container.
    if (m_container)
        return m_container->QueryInterface(riid, container);
    if (Device())
        return Device()->QueryInterface(riid, container);
    return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DSurface8::GetContainer", "the device is gone");
}

HRESULT CDirect3DSurface8::GetDesc(D3DSURFACE_DESC* desc)
{
    if (!desc)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, "IDirect3DSurface8::GetDesc", "no output");
    // The core describes its own level, so usage and pool are those the texture was created with.
    if (m_kind == EKind::Level)
    {
        m_core->FillDesc(m_level, D3DRTYPE_SURFACE, desc);
        return D3D_OK;
    }
    desc->Format = m_format->format;
    desc->Type = D3DRTYPE_SURFACE;
    desc->Usage = m_kind == EKind::RenderTarget   ? D3DUSAGE_RENDERTARGET
                  : m_kind == EKind::DepthStencil ? D3DUSAGE_DEPTHSTENCIL
                                                  : 0;
    desc->Pool = Pool();
    desc->Size = NFormat::LevelBytes(*m_format, m_width, m_height);
    desc->MultiSampleType = D3DMULTISAMPLE_NONE;
    desc->Width = m_width;
    desc->Height = m_height;
    return D3D_OK;
}

// Hands out a pointer into memory that stays in place until the unlock. Levels take the core's own
// lock; for the others, every check comes before any state changes, so a refused lock leaves the
// surface as it was.
HRESULT CDirect3DSurface8::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    const char* call = "IDirect3DSurface8::LockRect";
    if (m_kind == EKind::Level)
        return m_core->Lock(m_face, m_level, locked, rect, flags, call);
    if (!locked)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "no output");
    if (m_kind == EKind::DepthStencil)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "depth-stencil surfaces of these formats cannot be locked");
    if (!m_lockable)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "render target was not created lockable");
    if (m_locked)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "surface is locked already");
    if (rect)
        if (const char* fault = NFormat::RectFault(*m_format, m_width, m_height, *rect))
            return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, fault);
    // The whole target is read back even for a partial or write-only lock, because UnlockRect
    // writes the whole copy back and the pixels the caller leaves alone must hold their old
    // values.
    if (m_kind == EKind::RenderTarget)
        m_image = m_core->ReadLevel(0, 0);
    const UINT pitch = NFormat::Pitch(*m_format, m_width);
    BYTE* bits = m_image.data();
    // The pitch stays that of the full surface, so the caller steps from row to row inside the
    // rectangle with the same stride as without one.
    if (rect)
        bits += NFormat::Offset(*m_format, pitch, static_cast<UINT>(rect->left), static_cast<UINT>(rect->top));
    locked->Pitch = static_cast<INT>(pitch);
    locked->pBits = bits;
    m_locked = true;
    m_lockFlags = flags;
    return D3D_OK;
}

HRESULT CDirect3DSurface8::UnlockRect()
{
    const char* call = "IDirect3DSurface8::UnlockRect";
    if (m_kind == EKind::Level)
        return m_core->Unlock(m_face, m_level, call);
    if (!m_locked)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "surface is not locked");
    m_locked = false;
    if (m_kind == EKind::RenderTarget)
    {
        // A read-only lock skips the write to OpenGL, and its copy is simply dropped.
        if (!(m_lockFlags & D3DLOCK_READONLY))
        {
            const RECT all = {0, 0, static_cast<LONG>(m_width), static_cast<LONG>(m_height)};
            m_core->WriteRect(0, 0, all, m_image.data(), NFormat::Pitch(*m_format, m_width));
        }
        // clear alone would keep the capacity; shrink_to_fit asks for the memory back, since the
        // next lock reads the target afresh.
        m_image.clear();
        m_image.shrink_to_fit();
    }
    return D3D_OK;
}

// Returns a copy, so later writes to the surface do not show in it. A render target of its own
// reads face 0, level 0, the members' defaults. A depth-stencil surface yields an empty vector,
// which callers must allow for.
std::vector<BYTE> CDirect3DSurface8::Read() const
{
    if (m_kind == EKind::Image)
        return m_image;
    if (m_core)
        return m_core->ReadLevel(m_face, m_level);
    return {};
}

// The rectangle is not checked here, so it must already lie inside the surface. On a depth-stencil
// surface the call does nothing.
void CDirect3DSurface8::Write(const RECT& rect, const BYTE* bytes, UINT pitch)
{
    if (m_kind == EKind::Image)
    {
        NFormat::CopyRect(*m_format, rect, bytes, pitch, m_image.data(), NFormat::Pitch(*m_format, m_width));
        return;
    }
    if (m_core)
        m_core->WriteRect(m_face, m_level, rect, bytes, pitch);
}
