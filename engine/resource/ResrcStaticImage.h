#pragma once

#include "CountedRef.h"
#include "DXAPDirect3D.h"
#include "ManagedResrc.h"
#include "ResrcManager.h"

#include <cstdint>
#include <functional>
#include <vector>

class CBgraPalette;
class CImageBase;
class CPartEnum;
class CTiledImage;

// A picture of any size for the 2D renderer, held as a grid of texture parts as the image library tiles
// it; read from an image file of the archive, loaded on first use, suspended and reloaded by the manager.
class CResrcStaticImage : public CManagedResrc
{
public:
    static constexpr unsigned kTypeId = 5;

    // pool: a pointer to one integer, or null for the managed pool.
    CResrcStaticImage(const char* name, const void* pool, unsigned flags = 0);
    ~CResrcStaticImage() override;

    static CBaseResrc* Create(ArchiveHandle archive, const char* name, void* parameters);

    void Ping() override;
    void Suspend() override;

    virtual unsigned Width();
    virtual unsigned Height();
    virtual bool HasPalette();
    virtual void GetPalette(void* entries);
    virtual void SetPalette(const void* entries);
    virtual void ReadIndices(void* memory, unsigned pitch);
    virtual void ReadPixels(void* memory, unsigned pitch);

    // Sets the part's texture on the stage and selects the image's palette; the caller pings first.
    void ApplyPart(unsigned part, unsigned stage);

    unsigned PartCount() const { return static_cast<unsigned>(m_parts.size()); }
    unsigned PartWidth(unsigned part) const { return m_parts[part].width; }
    unsigned PartHeight(unsigned part) const { return m_parts[part].height; }
    IDirect3DTexture8* PartTexture(unsigned part) const { return m_parts[part].texture; }
    int PaletteIndex() const { return m_paletteIndex; }
    D3DFORMAT PartFormat() const { return m_format; }
    // The image's palette as the image library's object; null without one.
    CBgraPalette* Palette() const { return m_palette.Get(); }

    // Calls `piece` for every piece of the rectangle (left, top, right, bottom in image pixels) that lies in
    // one part, with the piece in the part's texture and in the image. What lies outside the image is left out.
    void ForEachPiece(const RECT& rect,
                      const std::function<void(unsigned part, const RECT& inPart, const RECT& inImage)>& piece) const;

protected:
    struct SPart
    {
        CDXAutoPtrDirect3DTexture8 texture;
        std::uint16_t width;
        std::uint16_t height;
    };

    unsigned MakeDeviceObjects() override;
    void FreeDeviceObjects() override;
    // The part table of a tiled image, with its palette registered and the part format chosen.
    void LayOut(CTiledImage* tiled, D3DFORMAT format);
    // One texture a part; their bytes, counted against memory type 0 when `evict`.
    unsigned MakeParts(bool evict);
    void UploadParts(CTiledImage* tiled);
    void RefreshPalette();
    [[noreturn]] void MissingPalette(const char* source, unsigned line) const;

    std::vector<SPart> m_parts;
    int m_partCount = -1;
    unsigned m_width = 0xFFFF;
    unsigned m_height = 0xFFFF;
    int m_paletteIndex = -1;
    D3DFORMAT m_format = D3DFMT_UNKNOWN;
    D3DPOOL m_pool;
    bool m_laidOut = false;
    CRef<CPartEnum> m_layout;
    CRef<CBgraPalette> m_palette;
};
