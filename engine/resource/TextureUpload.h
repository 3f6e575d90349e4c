#pragma once

#include "CountedRef.h"
#include "DXAPDirect3D.h"
#include "d3d8.h"

#include <string>

class CBgraPalette;
class CImageBase;
class IVyrClient;
class IVyrException;

// Moving pictures of the image library in and out of Direct3D textures. Every Direct3D failure becomes a
// CHRException; exceptions of the image library pass through to the calling resource.

// The engine's image library; error 2 when the engine runs without one.
IVyrClient* EngineVyrClient();

// Error 31 for an exception of the image library, which is released first. The info is "Image Name: "
// name, then "Errorstring " (when asked for) and the library's text.
[[noreturn]] void ThrowVyrError(IVyrException* vyr, const char* source, unsigned line, const char* name,
                                bool errorstring);

void CheckTextureFormat(D3DFORMAT& format, D3DPOOL pool);
D3DFORMAT TextureFormatForImage(const CImageBase* image, D3DPOOL pool, int depth);
// Bytes of level 0; a managed texture counts twice, as Direct3D keeps a copy in system memory.
unsigned TextureByteSize(D3DPOOL pool, D3DFORMAT format, unsigned width, unsigned height);
// Out of video memory, the manager suspends resources of the memory type (not for -1) and creation is
// tried again while that frees something.
CDXAutoPtrDirect3DTexture8 CreateTextureEvicting(UINT width, UINT height, UINT& levels, D3DPOOL pool, D3DFORMAT& format,
                                                 unsigned& size, int memoryType);
// A level the texture does not have is skipped, except level 0.
void UploadTextureLevel(IDirect3DTexture8* texture, CImageBase* image, UINT level);
void ScaleImage(CRef<CImageBase>& image, unsigned width, unsigned height);

// One mip level opened for reading or writing; a default-pool level goes through a system-memory copy.
class CTextureLevelLock
{
public:
    CTextureLevelLock() = default;
    ~CTextureLevelLock();
    CTextureLevelLock(const CTextureLevelLock&) = delete;
    CTextureLevelLock& operator=(const CTextureLevelLock&) = delete;

    void Open(IDirect3DTexture8* texture, UINT level);
    // Null is the whole level.
    D3DLOCKED_RECT LockRect(const RECT* rect);
    void Unlock(bool writeBack);
    CRef<CImageBase> LockAsImage(const RECT* rect);
    const D3DSURFACE_DESC& Desc() const { return m_desc; }
    void Close();

private:
    CDXAutoPtrDirect3DTexture8 m_target;
    UINT m_level = 0;
    CDXAutoPtrDirect3DTexture8 m_lockTexture;
    UINT m_lockLevel = 0;
    D3DSURFACE_DESC m_desc{};
    RECT m_rect{};
    bool m_locked = false;
};

// Rectangles are left, top, right, bottom in the nominal size the caller gives; they are mapped onto the
// level's real size as x × real ÷ nominal, the rule the uploads fill a level by.
void CopyImageToTexture(const RECT& destination, unsigned width, unsigned height, IDirect3DTexture8* texture,
                        CBgraPalette* palette, CImageBase* source);
void CopyTextureToTexture(const RECT& destination, unsigned width, unsigned height, IDirect3DTexture8* texture,
                          CBgraPalette* palette, IDirect3DTexture8* source, const RECT* sourceRect,
                          unsigned sourceWidth, unsigned sourceHeight);
