/*
 * Declares the part of DirectDraw needed to create surfaces, copy between them and reach their
 * memory. A caller gets an IDirectDraw from DirectDrawCreate, sets its cooperative level, and asks
 * it through QueryInterface for IDirectDraw4, whose CreateSurface takes a filled DDSURFACEDESC2.
 * The same structure comes back from Lock with the surface's address and layout, valid until
 * Unlock.
 */
#pragma once

// DirectDraw 4 as the image library uses it: a system-memory 32-bit surface blitted onto a DXTn surface
// encodes the picture, and locking the DXTn surface hands out its blocks.

#include "WinTypes.h"

constexpr HRESULT DD_OK = 0;
// Puts a DirectDraw code under the failure bit and facility 0x876: code 145 (0x91) becomes
// 0x88760091, which is negative as an HRESULT.
constexpr HRESULT MakeDDResult(DWORD code)
{
    return static_cast<HRESULT>(0x88760000u | code);
}
// These four are plain COM codes under DirectDraw names, so a comparison cannot tell DDERR_GENERIC
// from E_FAIL.
constexpr HRESULT DDERR_GENERIC = E_FAIL;
constexpr HRESULT DDERR_INVALIDPARAMS = E_INVALIDARG;
constexpr HRESULT DDERR_UNSUPPORTED = E_NOTIMPL;
constexpr HRESULT DDERR_OUTOFMEMORY = E_OUTOFMEMORY;
constexpr HRESULT DDERR_INVALIDPIXELFORMAT = MakeDDResult(145);
constexpr HRESULT DDERR_INVALIDCAPS = MakeDDResult(100);
constexpr HRESULT DDERR_SURFACEBUSY = MakeDDResult(430);
constexpr HRESULT DDERR_NOTLOCKED = MakeDDResult(584);

constexpr DWORD DDSCL_NORMAL = 0x8;

constexpr DWORD DDSD_CAPS = 0x1;
constexpr DWORD DDSD_HEIGHT = 0x2;
constexpr DWORD DDSD_WIDTH = 0x4;
constexpr DWORD DDSD_PITCH = 0x8;
constexpr DWORD DDSD_LPSURFACE = 0x800;
constexpr DWORD DDSD_PIXELFORMAT = 0x1000;
constexpr DWORD DDSD_LINEARSIZE = 0x80000;

constexpr DWORD DDSCAPS_OFFSCREENPLAIN = 0x40;
constexpr DWORD DDSCAPS_SYSTEMMEMORY = 0x800;
constexpr DWORD DDSCAPS_TEXTURE = 0x1000;

constexpr DWORD DDPF_ALPHAPIXELS = 0x1;
constexpr DWORD DDPF_FOURCC = 0x4;
constexpr DWORD DDPF_RGB = 0x40;

constexpr DWORD DDLOCK_WAIT = 0x1;

struct DDCOLORKEY
{
    DWORD dwColorSpaceLowValue;
    DWORD dwColorSpaceHighValue;
};

struct DDPIXELFORMAT
{
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwFourCC;
    DWORD dwRGBBitCount;
    DWORD dwRBitMask;
    DWORD dwGBitMask;
    DWORD dwBBitMask;
    DWORD dwRGBAlphaBitMask;
};

struct DDSCAPS2
{
    DWORD dwCaps;
    DWORD dwCaps2;
    DWORD dwCaps3;
    DWORD dwCaps4;
};

struct DDSURFACEDESC2
{
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwHeight;
    DWORD dwWidth;
    // One slot with two readings: DDSD_PITCH in dwFlags means bytes per row, DDSD_LINEARSIZE the
    // byte size of a whole compressed surface.
    union
    {
        LONG lPitch;
        DWORD dwLinearSize;
    };
    DWORD dwBackBufferCount;
    DWORD dwMipMapCount;
    DWORD dwAlphaBitDepth;
    DWORD dwReserved;
    // A pointer, so the structure's size differs between 32-bit and 64-bit builds; fill dwSize
    // with sizeof.
    void* lpSurface;
    DDCOLORKEY ddckCKDestOverlay;
    DDCOLORKEY ddckCKDestBlt;
    DDCOLORKEY ddckCKSrcOverlay;
    DDCOLORKEY ddckCKSrcBlt;
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS2 ddsCaps;
    DWORD dwTextureStage;
};

// Left incomplete: Blt needs only the pointer type.
struct DDBLTFX;

class IDirectDrawSurface4 : public IUnknown
{
public:
    virtual HRESULT Blt(RECT* destRect, IDirectDrawSurface4* source, RECT* sourceRect, DWORD flags,
                        DDBLTFX* effects) = 0;
    virtual HRESULT Lock(RECT* rect, DDSURFACEDESC2* desc, DWORD flags, HANDLE event) = 0;
    virtual HRESULT Unlock(RECT* rect) = 0;
};

class IDirectDraw4 : public IUnknown
{
public:
    virtual HRESULT CreateSurface(DDSURFACEDESC2* desc, IDirectDrawSurface4** surface, IUnknown* outer) = 0;
};

class IDirectDraw : public IUnknown
{
public:
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
};

extern const IID IID_IDirectDraw;
extern const IID IID_IDirectDraw4;
extern const IID IID_IDirectDrawSurface4;

HRESULT DirectDrawCreate(GUID* driver, IDirectDraw** directDraw, IUnknown* outer);
