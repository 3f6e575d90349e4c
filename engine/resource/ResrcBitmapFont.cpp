/*
 * Loads a bitmap font and answers how wide its glyphs are and how far to advance between them.
 * Create maps the description file, and the constructor it calls fetches the glyph sheet, has the
 * description parsed and keeps pointers to the tables inside the mapped bytes. A character passes
 * through the 256-entry map to a glyph index, which then selects an entry of the width or pair
 * table. The font holds a reference to the sheet from construction to destruction, and the
 * description must stay mapped for just as long.
 */
#include "ResrcBitmapFont.h"

#include "Archiver.h"
#include "ErrorId.h"
#include "GenericException.h"
#include "ResrcManager.h"
#include "ResrcStaticImage.h"
#include "ResrcUtil.h"

#include <algorithm>
#include <cstring>

namespace
{
const char* const kResrcBitmapFontSource = "Resource\\Font\\ResrcBitmapFont";

// Word takes the lowest byte first. The name beside this tag gives the bytes in file order, 54 4E
// 46 53, while the names below read from the high byte down: FTAB lies in the file as 42 41 54 46.
constexpr std::uint32_t kFileTag = 0x53464E54;  // "TNFS"
constexpr std::uint32_t kInfoTag = 0x46494E46;  // "FINF"
constexpr std::uint32_t kMapTag = 0x46544142;   // "FTAB"
constexpr std::uint32_t kWidthTag = 0x53544142; // "STAB"
constexpr std::uint32_t kPairTag = 0x4B544142;  // "KTAB"
constexpr std::uint32_t kStopTag = 0x53544F50;  // "STOP"
constexpr std::uint32_t kInfoSize = 28;
// The largest side a glyph sheet has: a static image's sides are 16-bit values, 0xFFFF meaning unknown.
constexpr std::int32_t kLargestSheet = 0xFFFE;

std::uint32_t Word(const std::uint8_t* at)
{
    // Going byte by byte works at any alignment, which matters because a width table of odd length
    // leaves the next tag at an odd offset.
    return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 | std::uint32_t(at[3]) << 24;
}
} // namespace

// Walks the tagged sections until the stop tag, which alone leads to success. FINF must come
// before STAB, and STAB before KTAB, since the later ones are sized or allowed by the earlier;
// FTAB may stand anywhere.
unsigned ReadBitmapFontDescription(const void* data, std::uint32_t size, SBitmapFontTables& tables)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (!bytes || size < 4 || Word(bytes) != kFileTag)
        return NGantrova::INVALID_FORMAT;
    if (size < 8)
        return NGantrova::INVALID_FORMAT;
    if (Word(bytes + 4) != 1)
        return NGantrova::INVALID_VERSION;
    SBitmapFontTables read;
    bool haveInfo = false;
    // The glyph count the width and pair tables were sized by: a later FINF may not change it.
    std::uint64_t widthCount = 0, pairCount = 0;
    // The position never passes size, because each step forward is first checked against the bytes
    // left. The unsigned subtraction below therefore cannot wrap.
    std::uint64_t at = 8;
    for (;;)
    {
        if (size - at < 4)
            return NGantrova::INVALID_FORMAT;
        const std::uint32_t tag = Word(bytes + at);
        at += 4;
        const std::uint64_t left = size - at;
        const auto count = static_cast<std::uint32_t>(read.glyphCount);
        switch (tag)
        {
        case kInfoTag:
            // When the first word is not 28, only the tag is passed over. That word is then read
            // as the next tag, and an unknown value there ends the reading with INVALID_FORMAT.
            if (left >= 4 && Word(bytes + at) == kInfoSize)
            {
                if (left < kInfoSize)
                    return NGantrova::INVALID_FORMAT;
                const std::uint32_t glyphs = Word(bytes + at + 4);
                // The count is kept in a signed field, where anything larger would turn negative.
                if (glyphs > 0x7FFFFFFFu)
                    return NGantrova::INVALID_FORMAT;
                read.glyphCount = static_cast<std::int32_t>(glyphs);
                // Height comes before width in the file. The last 12 of the 28 bytes are skipped
                // unread.
                read.cellHeight = static_cast<std::int32_t>(Word(bytes + at + 8));
                read.cellWidth = static_cast<std::int32_t>(Word(bytes + at + 12));
                haveInfo = true;
                at += kInfoSize;
            }
            break;
        case kMapTag:
            if (left < 256)
                return NGantrova::INVALID_FORMAT;
            read.map = bytes + at;
            at += 256;
            break;
        case kWidthTag:
            if (!haveInfo || left < count)
                return NGantrova::INVALID_FORMAT;
            read.widths = bytes + at;
            widthCount = count;
            at += count;
            break;
        case kPairTag:
            // The square is taken in 64 bits: 65536 glyphs squared would be 0 in 32 bits and pass
            // for a table that fits.
            if (!haveInfo || !read.widths || left < std::uint64_t(count) * count)
                return NGantrova::INVALID_FORMAT;
            read.pairs = bytes + at;
            pairCount = count;
            at += std::uint64_t(count) * count;
            break;
        case kStopTag:
        {
            // A cell of no pixels, a "negative" one from a word past 2^31, or one larger than a sheet can be has no
            // place on any sheet; the sheet itself is read only when the font draws.
            if (!haveInfo || !read.map || read.cellWidth <= 0 || read.cellHeight <= 0 ||
                read.cellWidth > kLargestSheet || read.cellHeight > kLargestSheet)
                return NGantrova::INVALID_FORMAT;
            const auto glyphs = static_cast<std::uint64_t>(read.glyphCount);
            // If STAB was read for 96 glyphs and a later FINF says 128, lookups for glyphs 96 to
            // 127 would run past the table, so the file is refused.
            if ((read.widths && widthCount != glyphs) || (read.pairs && pairCount != glyphs))
                return NGantrova::INVALID_FORMAT;
            // Every character must select a glyph the tables and the sheet have.
            if (read.widths || read.pairs)
                for (unsigned c = 0; c < 256; ++c)
                    if (read.map[c] >= glyphs)
                        return NGantrova::INVALID_FORMAT;
            tables = read;
            return 0;
        }
        default:
            return NGantrova::INVALID_FORMAT;
        }
    }
}

// Takes tables that are already in memory and does not check them. A negative glyph count becomes
// 0, so no index counts as lying inside the width or pair table.
CResrcBitmapFont::CResrcBitmapFont(const char* name, CResrcStaticImage* image, const std::uint8_t* characterMap,
                                   const std::uint8_t* widths, const std::uint8_t* pairs, int cellWidth, int cellHeight,
                                   int glyphCount)
    : CBaseResrc(name, 0), m_image(image), m_widths(widths), m_pairs(pairs), m_map(characterMap),
      m_cellWidth(cellWidth), m_cellHeight(cellHeight), m_glyphCount(std::max(glyphCount, 0)), m_baseline(cellHeight)
{
    // The destructor gives this reference back.
    if (CResrcManager* manager = CResrcManager::EngineManager())
        manager->AddRef(m_image);
}

CResrcBitmapFont::CResrcBitmapFont(const char* name, const char* imageName)
    : CBaseResrc(name, 0), m_image(nullptr), m_widths(nullptr), m_pairs(nullptr), m_map(nullptr), m_cellWidth(0),
      m_cellHeight(0), m_glyphCount(0), m_baseline(0)
{
    CResrcManager* manager = CResrcManager::EngineManager();
    if (!manager)
    {
        // The glyph sheet comes from the engine's manager; without one there is nothing to draw with.
        auto* e = new CGenericException(NGantrova::NOT_INITIALIZED, kResrcBitmapFontSource, __LINE__);
        e->InfoStream() << "Fontresource: " << (name ? name : "") << '\n';
        throw e;
    }
    int pool = 1;
    m_image =
        static_cast<CResrcStaticImage*>(manager->GetResource(imageName, CResrcStaticImage::kTypeId, &pool, false));
    // This id stands when the file yields no data, so a missing description is told apart from a
    // malformed one, which reports the parser's id.
    unsigned error = NGantrova::RESRC_NOT_FOUND;
    SBitmapFontTables tables;
    {
        // The creator's mapping of the same file keeps the tables valid after this one goes.
        const CResrcFileMapping description(name);
        if (description.Data())
            error = ReadBitmapFontDescription(description.Data(), description.Size(), tables);
    }
    if (error != 0)
    {
        // A constructor that throws never gets to its destructor, so the sheet's reference has to
        // be given back here.
        manager->Release(m_image);
        auto* e = new CGenericException(error, kResrcBitmapFontSource, __LINE__);
        e->InfoStream() << "Fontresource: " << (name ? name : "") << '\n';
        throw e;
    }
    m_widths = tables.widths;
    m_pairs = tables.pairs;
    m_map = tables.map;
    m_cellWidth = tables.cellWidth;
    m_cellHeight = tables.cellHeight;
    m_glyphCount = tables.glyphCount;
    m_baseline = tables.cellHeight;
}

CBaseResrc* CResrcBitmapFont::Create(ArchiveHandle archive, const char* name, void* parameters)
{
    // The parameter is the sheet's name; without it the result is null, not an exception.
    if (!parameters)
        return nullptr;
    return NMappedResrc::Create(archive, name,
                                [parameters](const char* mapped, const void*, std::uint32_t)
                                { return new CResrcBitmapFont(mapped, static_cast<const char*>(parameters)); });
}

CResrcBitmapFont::~CResrcBitmapFont()
{
    if (CResrcManager* manager = CResrcManager::EngineManager())
        manager->Release(m_image);
}

int CResrcBitmapFont::CellWidth() const
{
    return m_cellWidth;
}

int CResrcBitmapFont::CellHeight() const
{
    return m_cellHeight;
}

int CResrcBitmapFont::WidthOfGlyph(unsigned glyph) const
{
    // Without a width table each glyph is as wide as the cell, even for an index past the glyph
    // count.
    if (!m_widths)
        return m_cellWidth;
    return glyph < static_cast<unsigned>(m_glyphCount) ? m_widths[glyph] : 0;
}

int CResrcBitmapFont::AdvanceOfGlyphs(unsigned glyph, unsigned next) const
{
    if (!m_pairs)
        return WidthOfGlyph(glyph);
    const auto count = static_cast<unsigned>(m_glyphCount);
    // Rows belong to the first glyph: with 100 glyphs, glyph 3 followed by glyph 5 reads entry
    // 305. The entry is the whole advance and is not added to the glyph's width.
    return glyph < count && next < count ? m_pairs[glyph * count + next] : 0;
}

int CResrcBitmapFont::PairAdvance(unsigned a, unsigned b) const
{
    // Only the low byte of a character counts, which keeps the index inside the 256-entry map:
    // 0x141 is looked up as 0x41.
    return AdvanceOfGlyphs(m_map[a & 0xFF], m_map[b & 0xFF]);
}

int CResrcBitmapFont::GlyphWidth(unsigned a) const
{
    return WidthOfGlyph(m_map[a & 0xFF]);
}

int CResrcBitmapFont::SetBaseline(int offset)
{
    // The returned value can differ from the stored one: with a cell height of 16, an offset of 20
    // stores 16 and returns 20, while -3 stores and returns 0.
    offset = std::max(offset, 0);
    m_baseline = std::min(offset, m_cellHeight);
    return offset;
}

int CResrcBitmapFont::Baseline() const
{
    return m_baseline;
}
