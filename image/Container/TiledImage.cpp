/*
 * Stores a picture as a list of smaller images and puts it together again on demand. CPartEnum
 * derives the layout from the width, the height and the tile shift, and it is derived anew for
 * each walk, so m_tiles must keep the enumerator's order and sizes. The pixel walks share one
 * pattern: go through the parts in order, open a tile when the index changes, and copy a rectangle
 * between tile and picture. Paletted pictures are built and joined as 8-bit indices, with one
 * palette kept beside the tiles.
 */
#include "TiledImage.h"

#include "Bgra32Image.h"
#include "BufferStream.h"
#include "ImageException.h"
#include "ImageTiler.h"
#include "Pal8Image.h"
#include "PartEnum.h"
#include "SldImages.h"
#include "TagRegistry.h"

using namespace NVyr;

VYR_DEFINE_POOL(CTiledImage)

namespace
{
SVyrRect SourceRect(const SVyrPart& part)
{
    return {part.srcX, part.srcY, part.srcX + part.partWidth, part.srcY + part.partHeight};
}

SVyrRect TileRect(const SVyrPart& part)
{
    return {part.tileX, part.tileY, part.tileX + part.partWidth, part.tileY + part.partHeight};
}

// Every part of the enumerator, in order.
template <class F> void ForEachPart(CPartEnum& parts, F&& visit)
{
    // NextPart moves the enumerator's own cursor, so a second walk over the same object would find
    // nothing until ResetParts is called. The callers here use a new enumerator for each walk.
    SVyrPart part{};
    while (parts.NextPart(&part))
        visit(part);
}
} // namespace

CTiledImage::CTiledImage() : CImageBase(0, 0, kTagTiled) {}

CChunkObject* CTiledImage::CreateEmpty()
{
    return CRef<CTiledImage>(new CTiledImage()).Detach();
}

CTiledImage* CTiledImage::Build(const STileParams& params, CImageBase* source)
{
    if (source == nullptr)
        ThrowImageError(kErrorNullPointer);
    CRef<CPartEnum> parts(new CPartEnum(source->Width(), source->Height(), params.tileShift));
    CRef<CTiledImage> tiled(new CTiledImage());
    tiled->SetSize(source->Width(), source->Height());
    tiled->m_tileShift = params.tileShift;
    // The slots exist from the start because finished tiles are stored by index, not appended.
    tiled->m_tiles.resize(parts->TileCount());

    // Just one of these two gets set, and the code below tests indices to choose its path.
    // Paletted sources stay as indices, so their colours need not be matched to the palette again.
    CRef<CBgra32Image> wide;
    CRef<CPal8Image> indices;
    if (source->IsPaletted())
        indices = CRef<CPal8Image>::Adopt(CPal8Image::ConvertFrom(source));
    else
        wide = Bgra32Form(*source);

    const CTagRegistry& registry = CTagRegistry::Library();
    CRef<CImageBase> working;
    std::uint32_t current = 0;
    // Converts the working tile to the source's class and stores it in its slot. It must run
    // before current changes, and once more after the walk, because no later part closes the last
    // tile. On the first part there is no working tile yet, so nothing is stored.
    auto finish = [&]
    {
        if (working && current < tiled->m_tiles.size())
            tiled->m_tiles[current] =
                CRef<CImageBase>::Adopt(registry.CreateFrom(source->Tag(), working.Get(), source));
        working.Reset();
    };
    ForEachPart(*parts,
                [&](const SVyrPart& part)
                {
                    if (!working || part.tileIndex != current)
                    {
                        finish();
                        current = part.tileIndex;
                        std::uint32_t w = 0, h = 0;
                        // Each new tile index is one above the last, so one NextTile call per
                        // change keeps the tile cursor in step with the parts.
                        parts->NextTile(&w, &h);
                        if (indices)
                        {
                            const auto palette = CRef<CBgraPalette>::Adopt(indices->GetPalette());
                            working = CRef<CImageBase>::Adopt(CPal8Image::Create(w, h, palette.Get()));
                            // Tile sides are powers of two and the parts may not cover them: a 300
                            // × 200 picture with shift 8 gives tiles of 256 × 256 and 64 × 256,
                            // each with only 200 rows used. The clear gives the rest a defined
                            // value.
                            static_cast<CPal8Image&>(*working).Clear();
                        }
                        else
                        {
                            working = CRef<CImageBase>::Adopt(CBgra32Image::Create(w, h));
                            static_cast<CBgra32Image&>(*working).Clear();
                        }
                    }
                    if (indices)
                    {
                        // The sub-image is a view into the working tile, so assigning to it fills
                        // the tile itself.
                        const auto to =
                            CRef<CPal8Image>::Adopt(static_cast<CPal8Image&>(*working).SubImage(TileRect(part)));
                        const auto from = CRef<CPal8Image>::Adopt(indices->SubImage(SourceRect(part)));
                        to->Assign(from.Get());
                    }
                    else
                    {
                        const auto to =
                            CRef<CPixelImage>::Adopt(static_cast<CBgra32Image&>(*working).SubImage(TileRect(part)));
                        const auto from = CRef<CPixelImage>::Adopt(wide->SubImage(SourceRect(part)));
                        to->Assign(from.Get());
                    }
                });
    finish();
    if (indices)
    {
        // The indices refer to this palette, so the picture shares its entries instead of building
        // another table.
        tiled->m_palette.ShareEntries(indices->Palette());
        tiled->m_paletted = 1;
    }
    return tiled.Detach();
}

void CTiledImage::Serialize(CBufferStream& stream, int writing)
{
    if (writing)
    {
        stream.WriteU32(m_tileShift);
        stream.WriteU32(TileCount());
        stream.WriteU32(static_cast<std::uint32_t>(m_paletted));
        if (m_paletted)
            m_palette.Serialize(stream, 1);
        for (const CRef<CImageBase>& tile : m_tiles)
        {
            if (!tile)
                ThrowImageError(kErrorNullPointer);
            stream.WriteBytes(tile->Tag(), kTagSize);
            // Tiles that share the palette leave it out.
            if (SameTag(tile->Tag(), kTagPal8))
                static_cast<CPal8Image&>(*tile).SerializeWithFlags(stream, 1, CPal8Image::kPaletteAbsent);
            else if (SameTag(tile->Tag(), kTagSld8))
                static_cast<CSld8Image&>(*tile).SerializeWithFlags(stream, 1, 1);
            else
                tile->Serialize(stream, 1);
        }
        // The picture's size comes after the tiles, so the reading branch can check the layout
        // only once all tiles are in memory.
        CImageBase::Serialize(stream, 1);
        return;
    }
    const std::uint32_t start = stream.Position();
    try
    {
        const std::uint32_t shift = stream.ReadU32();
        const std::uint32_t count = stream.ReadU32();
        const std::uint32_t paletted = stream.ReadU32();
        if (shift > kMaxTileShift)
            ThrowImageError(kErrorFileFormat);
        // The palette, the tiles and the size are gathered in locals, so a stream that fails part
        // of the way leaves this image as it was.
        CBgraPalette palette;
        if (paletted)
            palette.Serialize(stream, 0);
        std::vector<CRef<CImageBase>> tiles;
        for (std::uint32_t i = 0; i < count; ++i)
            tiles.push_back(CRef<CImageBase>::Adopt(CTagRegistry::Library().ReadImage(stream)));
        std::uint32_t width, height;
        ReadSize(stream, width, height);

        // Every later walk trusts the layout: the count and each tile's size must be the enumerator's own.
        CPartEnum layout(width, height, shift);
        if (layout.TileCount() != count)
            ThrowImageError(kErrorFileFormat);
        for (std::uint32_t i = 0; i < count; ++i)
        {
            std::uint32_t w = 0, h = 0;
            layout.NextTile(&w, &h);
            if (tiles[i]->Width() != w || tiles[i]->Height() != h)
                ThrowImageError(kErrorFileFormat);
        }
        if (paletted)
        {
            // Tiles of these two classes were written without their colours and get the common
            // palette here. Tiles of other classes are left alone.
            for (const CRef<CImageBase>& tile : tiles)
                if (SameTag(tile->Tag(), kTagPal8))
                    static_cast<CPal8Image&>(*tile).SetPalette(&palette);
                else if (SameTag(tile->Tag(), kTagSld8))
                    static_cast<CSld8Image&>(*tile).SetPalette(&palette);
        }
        // The members change only now, after the count and each tile's size have matched the
        // layout.
        m_tileShift = shift;
        m_paletted = paletted != 0;
        m_palette.ShareEntries(palette);
        m_tiles = std::move(tiles);
        SetSize(width, height);
    }
    catch (...)
    {
        // The caller gets the stream back at the position where the picture began, whatever
        // failed.
        stream.SetPosition(start);
        throw;
    }
}

CImageBase* CTiledImage::Tile(std::uint32_t i) const
{
    if (i >= m_tiles.size())
        ThrowImageError(kErrorInvalidParams);
    // The returned reference is counted for the caller, who has to release it.
    return CRef<CImageBase>(m_tiles[i]).Detach();
}

void CTiledImage::TileDimensions(std::uint32_t i, std::uint32_t* width, std::uint32_t* height) const
{
    if (i >= m_tiles.size())
        ThrowImageError(kErrorInvalidParams);
    if (width != nullptr)
        *width = m_tiles[i]->Width();
    if (height != nullptr)
        *height = m_tiles[i]->Height();
}

CPartEnum* CTiledImage::CreatePartEnum() const
{
    // The new enumerator starts at the first part and has its own cursors, so several walks over
    // one picture do not disturb each other.
    return CRef<CPartEnum>(new CPartEnum(Width(), Height(), m_tileShift)).Detach();
}

int CTiledImage::AlphaKind() const
{
    // The first tile answers for the whole picture; a picture without tiles has no alpha.
    return m_tiles.empty() ? kAlphaNone : m_tiles[0]->AlphaKind();
}

std::uint32_t CTiledImage::TextureFormat(std::uint32_t flags) const
{
    // The first tile decides here as well, and the base class answers when there are no tiles.
    return m_tiles.empty() ? CImageBase::TextureFormat(flags) : m_tiles[0]->TextureFormat(flags);
}

void CTiledImage::ReleasePixels()
{
    for (const CRef<CImageBase>& tile : m_tiles)
        tile->ReleasePixels();
}

CBgra32Image* CTiledImage::ConvertToBgra32(void* place)
{
    // The image is constructed at the given place, so a failure while filling it must be undone by
    // an explicit destructor call. That ends the object without freeing the memory it stands in.
    CBgra32Image* image =
        CBgra32Image::ConstructAt(place, Width(), Height(), CPixelImage::DefaultPitch(Width(), 4), Height());
    try
    {
        image->Clear();
        WriteToBgra32(image);
    }
    catch (...)
    {
        image->~CBgra32Image();
        throw;
    }
    return image;
}

void CTiledImage::WriteToBgra32(CBgra32Image* target)
{
    CheckSameSize(target, Width(), Height());
    CRef<CPartEnum> parts(CreatePartEnum());
    CRef<CBgra32Image> tile;
    std::uint32_t current = 0;
    ForEachPart(*parts,
                [&](const SVyrPart& part)
                {
                    if (!tile || part.tileIndex != current)
                    {
                        current = part.tileIndex;
                        if (current >= m_tiles.size())
                            ThrowImageError(kErrorFileFormat);
                        // A tile is expanded to 32 bits at its first part and kept while parts
                        // with the same index follow. This is enough because the enumerator gives
                        // the parts of one tile in a row, so no tile is expanded twice.
                        tile = CRef<CBgra32Image>::Adopt(m_tiles[current]->NewBgra32());
                    }
                    const auto from = CRef<CPixelImage>::Adopt(tile->SubImage(TileRect(part)));
                    const auto to = CRef<CPixelImage>::Adopt(target->SubImage(SourceRect(part)));
                    to->Assign(from.Get());
                });
}

void CTiledImage::Assign(CImageBase* source)
{
    if (source == this)
        return;
    CheckSameSize(source, Width(), Height());
    // Both sides go through tilers, which hand out an image for one rectangle at a time, so this
    // walk makes no 32-bit copy of the whole picture itself.
    CRef<CImageTiler> reader(new CImageTiler(source));
    CRef<CPartEnum> parts(CreatePartEnum());
    CRef<CImageTiler> writer;
    std::uint32_t current = 0;
    ForEachPart(*parts,
                [&](const SVyrPart& part)
                {
                    if (!writer || part.tileIndex != current)
                    {
                        current = part.tileIndex;
                        if (current >= m_tiles.size())
                            ThrowImageError(kErrorFileFormat);
                        // The previous tile's tiler writes it back as it goes.
                        writer = CRef<CImageTiler>(new CImageTiler(m_tiles[current].Get()));
                    }
                    const auto to = CRef<CImageBase>::Adopt(writer->GetPartForWriting(TileRect(part)));
                    const auto from = CRef<CImageBase>::Adopt(reader->GetPartForReading(SourceRect(part)));
                    to->Assign(from.Get());
                });
    // The last tile has no successor that would replace its writer, so it is committed here. A
    // picture without parts never gets a writer.
    if (writer)
        writer->Commit();
}

CImageBase* CTiledImage::WholeImage()
{
    // Without a palette the joined picture is the 32-bit form; with one, the indices are joined
    // directly and the result keeps the picture's palette.
    if (!m_paletted)
        return NewBgra32();
    auto whole = CRef<CPal8Image>::Adopt(CPal8Image::Create(Width(), Height(), &m_palette));
    whole->Clear();
    CRef<CPartEnum> parts(CreatePartEnum());
    CRef<CPal8Image> tile;
    std::uint32_t current = 0;
    ForEachPart(*parts,
                [&](const SVyrPart& part)
                {
                    if (!tile || part.tileIndex != current)
                    {
                        current = part.tileIndex;
                        if (current >= m_tiles.size())
                            ThrowImageError(kErrorFileFormat);
                        // The tile may be stored in another paletted class, so it is brought to
                        // plain 8-bit form before its rectangles are copied.
                        tile = CRef<CPal8Image>::Adopt(CPal8Image::ConvertFrom(m_tiles[current].Get()));
                    }
                    const auto from = CRef<CPal8Image>::Adopt(tile->SubImage(TileRect(part)));
                    const auto to = CRef<CPal8Image>::Adopt(whole->SubImage(SourceRect(part)));
                    to->Assign(from.Get());
                });
    return whole.Detach();
}

std::uint32_t CTiledImage::SetPalette(CBgraPalette* palette)
{
    // A picture without a palette reports 0 tiles changed and does not look at the argument, so
    // null is an error only for a paletted one.
    if (!m_paletted)
        return 0;
    if (palette == nullptr)
        ThrowImageError(kErrorNullPointer);
    // The picture's own palette and those of the tiles must change together: WholeImage takes its
    // colours from the first, while 32-bit conversion asks each tile.
    m_palette.ShareEntries(*palette);
    for (const CRef<CImageBase>& tile : m_tiles)
        if (SameTag(tile->Tag(), kTagPal8))
            static_cast<CPal8Image&>(*tile).SetPalette(palette);
        else if (SameTag(tile->Tag(), kTagSld8))
            static_cast<CSld8Image&>(*tile).SetPalette(palette);
    return TileCount();
}

CBgraPalette* CTiledImage::GetPalette() const
{
    // The caller gets a separate palette object over the same entry buffer. SetEntries on it
    // leaves the picture alone, but a change to the colour bytes shows in both.
    return CRef<CBgraPalette>(new CBgraPalette(m_palette.Data())).Detach();
}
