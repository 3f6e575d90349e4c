/*
 * Keeps an archive image as a set of textures, its parts, with an optional palette of 256 colours.
 * The first load fixes size, format, palette entry and parts through LayOut; these survive a
 * suspend, so later loads only recreate the textures and fill them again. The colours live in the
 * shared palette table, and a palette object made from them is used for uploads. ForEachPiece
 * tells which parts cover a rectangle, and ApplyPart binds one of them. ReadPixels and ReadIndices
 * decode the file anew and use no textures.
 */
#include "ResrcStaticImage.h"

#include "Archiver.h"
#include "Bgra32Image.h"
#include "BgraPalette.h"
#include "ErrorId.h"
#include "GenericException.h"
#include "IVyrClient.h"
#include "IVyrException.h"
#include "Pal8Image.h"
#include "PaletteTable.h"
#include "PalettedImage.h"
#include "PartEnum.h"
#include "RenderDevice.h"
#include "ResrcUtil.h"
#include "TextureUpload.h"
#include "TiledImage.h"

#include <algorithm>
#include <cstring>

namespace
{
const char* const kResrcStaticImageSource = "Resource\\Image\\ResrcStaticImage";
const STileParams kStaticImageTiles{8, 8};

[[noreturn]] void InvalidParam(unsigned line)
{
    throw new CGenericException(NGantrova::INVALIDPARAM, kResrcStaticImageSource, line);
}
} // namespace

// A non-null pool points to one int, the Direct3D pool of the parts; null selects the managed
// pool.
CResrcStaticImage::CResrcStaticImage(const char* name, const void* pool, unsigned flags)
    : CManagedResrc(name, 0, flags),
      m_pool(pool ? static_cast<D3DPOOL>(*static_cast<const int*>(pool)) : D3DPOOL_MANAGED)
{
}

CResrcStaticImage::~CResrcStaticImage()
{
    // The table entry belongs to the image and not to its textures, so colours set by SetPalette
    // outlast a suspend.
    CPaletteTable::Free(m_paletteIndex);
}

// Nothing is decoded yet: size, format and palette become known with the first load.
CBaseResrc* CResrcStaticImage::Create(ArchiveHandle archive, const char* name, void* parameters)
{
    const char* mapped = MapVyrContainer(archive, name);
    return mapped ? new CResrcStaticImage(mapped, parameters) : nullptr;
}

void CResrcStaticImage::Ping()
{
    CManagedResrc::Ping();
}

void CResrcStaticImage::Suspend()
{
    if (IsSuspended())
        return;
    CManagedResrc::Suspend();
}

void CResrcStaticImage::LayOut(CTiledImage* tiled, D3DFORMAT format)
{
    CheckTextureFormat(format, m_pool);
    m_format = format;
    if (tiled->IsPaletted())
    {
        // The library hands out a new palette object over the image's entries; it is ours to release.
        const auto palette = CRef<CBgraPalette>::Adopt(tiled->GetPalette());
        m_paletteIndex =
            CPaletteTable::Add(palette ? palette->Entries() : nullptr, palette ? palette->EntryCount() : 0);
        // Makes the palette object from the table's entries, the ones SetPalette changes, and not
        // from the file's.
        RefreshPalette();
    }
    m_width = tiled->Width();
    m_height = tiled->Height();
    m_parts.clear();
    for (std::uint32_t i = 0; i < tiled->TileCount(); ++i)
    {
        std::uint32_t w = 0, h = 0;
        tiled->TileDimensions(i, &w, &h);
        // Part i stands for tile i, an order UploadParts relies on. Only the size is stored here;
        // the texture comes with MakeParts.
        m_parts.push_back(SPart{CDXAutoPtrDirect3DTexture8(), std::uint16_t(w), std::uint16_t(h)});
    }
    m_partCount = static_cast<int>(m_parts.size());
    m_layout = CRef<CPartEnum>::Adopt(EngineVyrClient()->CreatePartEnum(m_width, m_height, 8));
    m_laidOut = true;
}

unsigned CResrcStaticImage::MakeParts(bool evict)
{
    unsigned total = 0;
    for (SPart& part : m_parts)
    {
        UINT levels = 1;
        D3DFORMAT format = m_format;
        unsigned size = 0;
        part.texture = CreateTextureEvicting(part.width, part.height, levels, m_pool, format, size, evict ? 0 : -1);
        total += size;
    }
    return total;
}

void CResrcStaticImage::UploadParts(CTiledImage* tiled)
{
    // The file still has its original colours. Setting the current palette first gives the
    // uploaded parts the colours last set by SetPalette.
    if (m_palette)
        tiled->SetPalette(m_palette.Get());
    // The parts date from the first load while the tiles are decoded now, so both counts limit the
    // loop.
    for (std::uint32_t i = 0; i < m_parts.size() && i < tiled->TileCount(); ++i)
    {
        auto tile = CRef<CImageBase>::Adopt(tiled->Tile(i));
        UploadTextureLevel(m_parts[i].texture, tile.Get(), 0);
    }
}

unsigned CResrcStaticImage::MakeDeviceObjects()
{
    const char* name = ResrcName();
    const CResrcFileMapping file(name);
    if (!file.Data())
        throw new CGenericException(NGantrova::INVALID_FILE, kResrcStaticImageSource, __LINE__);
    try
    {
        auto tiled = CRef<CTiledImage>::Adopt(
            EngineVyrClient()->LoadTiledImage(&kStaticImageTiles, file.Data(), file.Size(), name));
        // Laying out once also protects the palette: a reload keeps the table entry and does not
        // bring back the file's colours.
        if (!m_laidOut)
            LayOut(tiled.Get(), TextureFormatForImage(tiled.Get(), m_pool, 8));
        const unsigned bytes = MakeParts(true);
        UploadParts(tiled.Get());
        return bytes;
    }
    catch (IVyrException* e)
    {
        // Parts made before the failure are released, so a failed load leaves no partly filled set
        // of textures.
        FreeDeviceObjects();
        ThrowVyrError(e, kResrcStaticImageSource, __LINE__, name, true);
    }
    catch (...)
    {
        FreeDeviceObjects();
        throw;
    }
}

void CResrcStaticImage::FreeDeviceObjects()
{
    // The part sizes stay, as MakeParts needs them at the next load, which does not lay out again.
    for (SPart& part : m_parts)
        part.texture.Release();
}

unsigned CResrcStaticImage::Width()
{
    // 0xFFFF means not known yet. The first query therefore loads the image, and can throw as a
    // load can.
    if (m_width == 0xFFFF)
        Ping();
    return m_width;
}

unsigned CResrcStaticImage::Height()
{
    if (m_height == 0xFFFF)
        Ping();
    return m_height;
}

bool CResrcStaticImage::HasPalette()
{
    // Called for its side effect: an image without a known size is loaded, which also sets the
    // palette index tested next.
    Width();
    return m_paletteIndex >= 0;
}

void CResrcStaticImage::MissingPalette(const char* source, unsigned line) const
{
    auto* e = new CGenericException(NGantrova::MISSING_PALETTE, source, line);
    e->InfoStream() << "File: " << (ResrcName() ? ResrcName() : "") << "\n";
    throw e;
}

void CResrcStaticImage::GetPalette(void* entries)
{
    if (!HasPalette())
        MissingPalette(kResrcStaticImageSource, __LINE__);
    // The copy is always 256 entries of 4 bytes, so the caller's buffer needs 1024 bytes however
    // few colours the image uses.
    std::memcpy(entries, CPaletteTable::Record(m_paletteIndex)->entries, 1024);
}

void CResrcStaticImage::RefreshPalette()
{
    const PaletteRecord* record = CPaletteTable::Record(m_paletteIndex);
    m_palette = record ? CRef<CBgraPalette>::Adopt(EngineVyrClient()->CreateBgraPalette(record->entries, 256))
                       : CRef<CBgraPalette>();
}

void CResrcStaticImage::SetPalette(const void* entries)
{
    if (!HasPalette())
        MissingPalette(kResrcStaticImageSource, __LINE__);
    PaletteRecord* record = CPaletteTable::Record(m_paletteIndex);
    std::memcpy(record->entries, entries, 1024);
    if (record->number >= 0)
        CPaletteTable::Upload(*record);
    // Must follow the copy into the record, from which the new palette object is made.
    RefreshPalette();
    // Parts of another format hold the colours themselves: they are rebuilt at the next use.
    if (m_format != D3DFMT_P8)
        Suspend();
}

// Writes the file's image as 32-bit pixels into the caller's memory, which must hold pitch ×
// height bytes. The colours are those of the file; changes made by SetPalette do not show.
void CResrcStaticImage::ReadPixels(void* memory, unsigned pitch)
{
    if (!memory)
        InvalidParam(__LINE__);
    const CResrcFileMapping file(ResrcName());
    if (!file.Data())
        throw new CGenericException(NGantrova::INVALID_FILE, kResrcStaticImageSource, __LINE__);
    try
    {
        IVyrClient* vyr = EngineVyrClient();
        auto image = CRef<CImageBase>::Adopt(vyr->LoadImage(file.Data(), file.Size(), ResrcName()));
        const unsigned w = image->Width(), h = image->Height();
        // A pixel takes 4 bytes: an image 100 wide needs a pitch of at least 400, and at height 50
        // that pitch takes 20000 bytes.
        if (pitch < w * 4)
            InvalidParam(__LINE__);
        // The target image is laid over the caller's memory, so Assign writes there and no copy
        // back is needed.
        auto target = CRef<CImageBase>::Adopt(vyr->CreateBgra32ImageData(w, h, pitch, 0, memory, pitch * h));
        target->Assign(image.Get());
    }
    catch (IVyrException* e)
    {
        ThrowVyrError(e, kResrcStaticImageSource, __LINE__, ResrcName(), true);
    }
}

void CResrcStaticImage::ReadIndices(void* memory, unsigned pitch)
{
    if (!memory)
        InvalidParam(__LINE__);
    const CResrcFileMapping file(ResrcName());
    if (!file.Data())
        throw new CGenericException(NGantrova::INVALID_FILE, kResrcStaticImageSource, __LINE__);
    try
    {
        IVyrClient* vyr = EngineVyrClient();
        auto image = CRef<CImageBase>::Adopt(vyr->LoadImage(file.Data(), file.Size(), ResrcName()));
        const unsigned w = image->Width(), h = image->Height();
        // The palette test also guards the cast below, which holds only for a paletted image. An
        // index takes one byte, so the width is the smallest pitch.
        if (!image->IsPaletted() || pitch < w)
            InvalidParam(__LINE__);
        const auto palette = CRef<CBgraPalette>::Adopt(static_cast<CPalettedImage*>(image.Get())->GetPalette());
        auto target =
            CRef<CImageBase>::Adopt(vyr->CreatePal8ImageData(w, h, pitch, 0, memory, pitch * h, palette.Get()));
        target->Assign(image.Get());
    }
    catch (IVyrException* e)
    {
        ThrowVyrError(e, kResrcStaticImageSource, __LINE__, ResrcName(), true);
    }
}

void CResrcStaticImage::ApplyPart(unsigned part, unsigned stage)
{
    // A part number past the end sets no texture. Nothing is loaded here, so the image must have
    // been pinged before.
    RenderDevice()->SetTexture(stage, part < m_parts.size() ? m_parts[part].texture.Get() : nullptr);
    if (m_paletteIndex >= 0)
        CPaletteTable::Select(m_paletteIndex);
}

// Walks the rectangle in rows of parts, left to right, and reports each overlap twice: in the
// part's texture and in the image. Right and bottom edges are exclusive.
void CResrcStaticImage::ForEachPiece(
    const RECT& rect, const std::function<void(unsigned part, const RECT& inPart, const RECT& inImage)>& piece) const
{
    // Before the first load there is no layout, and no piece is reported.
    if (!m_layout)
        return;
    const LONG width = static_cast<LONG>(m_width), height = static_cast<LONG>(m_height);
    // Clipped to the image, so Locate is asked only for pixels inside it; a rectangle wholly
    // outside gives no pieces.
    const LONG left = std::max<LONG>(rect.left, 0), top = std::max<LONG>(rect.top, 0);
    const LONG right = std::min<LONG>(rect.right, width), bottom = std::min<LONG>(rect.bottom, height);
    for (LONG y = top; y < bottom;)
    {
        // Shrinks to the nearest bottom edge among the parts met, so the next row starts where the
        // first of them ends.
        LONG rowEnd = bottom;
        for (LONG x = left; x < right;)
        {
            SVyrPart part{};
            m_layout->Locate(&part, std::uint32_t(x), std::uint32_t(y));
            const LONG partRight = LONG(part.srcX + part.partWidth), partBottom = LONG(part.srcY + part.partHeight);
            if (partRight <= x || partBottom <= y)
                return; // a layout that does not advance would never end
            const RECT inImage{x, y, std::min(right, partRight), std::min(bottom, partBottom)};
            // The shift from image to texture: a part that starts at image column 256 and texture
            // column 0 gives dx = -256, so column 300 becomes 44.
            const LONG dx = LONG(part.tileX) - LONG(part.srcX), dy = LONG(part.tileY) - LONG(part.srcY);
            const RECT inPart{inImage.left + dx, inImage.top + dy, inImage.right + dx, inImage.bottom + dy};
            piece(part.tileIndex, inPart, inImage);
            rowEnd = std::min(rowEnd, partBottom);
            x = inImage.right;
        }
        y = rowEnd;
    }
}
