#pragma once

// A surface: a level (or cube face level) of a texture, a system-memory image, a colour render target
// (the back buffer is one) or a depth-stencil buffer. Internal to the layer.

#include "Resource8.h"
#include "TextureCore.h"

#include <memory>
#include <vector>

class CDirect3DSurface8 final : public IDirect3DSurface8, public CResourceLink
{
public:
    enum class EKind
    {
        Level,
        Image,
        RenderTarget,
        DepthStencil,
    };

    // A level of a texture: references are the container's.
    CDirect3DSurface8(CDirect3DDevice8* device, IDirect3DBaseTexture8* container, CTextureCore* core, UINT face,
                      UINT level);
    // A surface of its own: image, render target or depth stencil. `countsForReset` is false for the
    // device's own back buffer and depth buffer, which Reset checks by their references instead.
    CDirect3DSurface8(CDirect3DDevice8* device, EKind kind, const SFormatInfo& format, UINT width, UINT height,
                      bool lockable, bool countsForReset);
    ~CDirect3DSurface8() override;

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetDevice(IDirect3DDevice8** device) override;
    HRESULT SetPrivateData(REFGUID guid, const void* data, DWORD size, DWORD flags) override;
    HRESULT GetPrivateData(REFGUID guid, void* data, DWORD* size) override;
    HRESULT FreePrivateData(REFGUID guid) override;
    HRESULT GetContainer(REFIID riid, void** container) override;
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;

    EKind Kind() const { return m_kind; }
    const SFormatInfo& Format() const { return *m_format; }
    UINT Width() const { return m_width; }
    UINT Height() const { return m_height; }
    // The colour texture behind a level or render target (null for images and depth buffers).
    CTextureCore* Core() const { return m_core; }
    UINT Face() const { return m_face; }
    UINT Level() const { return m_level; }
    GLuint Renderbuffer() const { return m_renderbuffer; }
    // Own references, for the device's check of its back buffer before Reset.
    ULONG OwnReferences() const { return m_references; }

    // Whole surface as bytes of the format, rows at the format's pitch.
    std::vector<BYTE> Read() const;
    void Write(const RECT& rect, const BYTE* bytes, UINT pitch);

private:
    void FreeDeviceObjects() override;

    EKind m_kind;
    const SFormatInfo* m_format;
    UINT m_width;
    UINT m_height;
    bool m_lockable;
    IDirect3DBaseTexture8* m_container = nullptr;
    CTextureCore* m_core = nullptr;
    std::unique_ptr<CTextureCore> m_ownCore;
    UINT m_face = 0;
    UINT m_level = 0;
    GLuint m_renderbuffer = 0;
    std::vector<BYTE> m_image; // image surfaces, and the copy of a locked render target
    bool m_locked = false;
    DWORD m_lockFlags = 0;
    ULONG m_references = 1;
};
