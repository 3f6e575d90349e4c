/*
 * Turns a page description in an ini file into a compiled page file, reads such files back and
 * draws the parts they describe. A page file is a run of 284-byte records: a header with the part
 * count, bitmap name and flags, then one record for each part. Loading takes the engine image or
 * texture of the bitmap's name and fills the rectangle and name tables, which the getters and
 * DrawTextureRect index. The page owns the rectangle array and its engine references, so a reload
 * replaces them and the destructor gives them back.
 */
#include "TexturePage.h"

#include "ByteReader.h"
#include "ByteWriter.h"
#include "ChunkFile.h"
#include "ExceptionTexIdxOOB.h"
#include "FixedField.h"
#include "IniReader.h"
#include "LibraryGlobals.h"
#include "NamedObjectRegistry.h"
#include "PartMap.h"
#include "Renderer2D.h"
#include "ResourceRef.h"
#include "ResrcManager.h"
#include "ResrcStaticImage.h"
#include "ResrcStaticTexture.h"
#include "VersionedFileException.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace NK2dLib
{
namespace
{
const char kPageTag[] = "SH_TEXPG";

// Positions summed in 64 bits can leave the 32-bit range; they stop at its ends instead of
// wrapping, so 2147483650 becomes 2147483647.
std::int32_t ClampToInt32(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// The corners may come in either order, since the difference is made positive: 40 to 10 gives 30.
// Subtracting in 64 bits keeps far-apart corners from overflowing before the clamp.
std::int32_t PartExtent(std::int32_t from, std::int32_t to)
{
    return ClampToInt32(std::llabs(std::int64_t{to} - from));
}

// Writes a fixed 256-byte field. At most 255 characters go into the zeroed buffer, so a longer
// name is cut and a terminating zero remains.
void PutPageName(CByteWriter& out, const std::string& text)
{
    char field[CTexturePage::kNameFieldSize] = {};
    std::memcpy(field, text.data(), std::min<std::size_t>(text.size(), CTexturePage::kNameFieldSize - 1));
    out.Bytes(field, sizeof field);
}

// One engine reference of the named resource, taken as every holder of the library takes one.
CBaseResrc* TakePageResource(const char* name, unsigned type)
{
    if (!g_pResrcManager)
        return nullptr;
    // The page's own reference is taken before the one from GetResource goes back, so the resource
    // stays referenced throughout.
    CBaseResrc* returned = g_pResrcManager->GetResource(name, type, nullptr, false);
    CBaseResrc* held = g_pResrcManager->AddRef(returned);
    g_pResrcManager->Release(returned);
    return held;
}

void GiveBack(CBaseResrc* resource)
{
    if (resource && g_pResrcManager)
        g_pResrcManager->Release(resource);
}
} // namespace

CTexturePage::~CTexturePage()
{
    FreeParts();
    m_partFileNames.clear();
    ReleaseEngineResources();
}

// Clears both pointers after the release, so that a further call gives nothing back twice.
void CTexturePage::ReleaseEngineResources()
{
    GiveBack(m_texture);
    GiveBack(m_image);
    m_texture = nullptr;
    m_image = nullptr;
}

bool CTexturePage::Reserved(std::uint32_t)
{
    return false;
}

void CTexturePage::Unload() {}

// Pointer and count are reset together, which makes the index checks of the getters and
// DrawTextureRect refuse every index until new parts are loaded.
void CTexturePage::FreeParts()
{
    delete[] m_parts;
    m_parts = nullptr;
    m_partCount = 0;
}

// A file that cannot be opened or has no full header leaves the earlier contents as they were.
// Past that point the bitmap is taken before the parts are looked at, so a failure there returns
// an empty part list with the engine resource still held.
bool CTexturePage::Load(const char* name, std::uint32_t)
{
    CChunkFile file;
    if (!file.Open(name, CChunkStream::MODE_READ))
        return false;
    std::uint8_t header[kRecordSize];
    try
    {
        file.Read(header, kRecordSize);
    }
    catch (const CVersionedFileException&)
    {
        return false;
    }
    CByteReader fields(header, kRecordSize);
    // Passes over the 8-byte tag and the record size. The count follows at 12, the bitmap name at
    // 16 and the flags at 16 + 256 = 272.
    fields.Skip(12);
    const std::int32_t count = fields.I32();
    const std::string bitmap = FixedFieldText(header + 16, kNameFieldSize);
    fields.Seek(272);
    const std::uint32_t flags = fields.U32();

    // Bit 0 picks the kind of engine resource. m_isTexture has to agree with it, because
    // DrawTextureRect chooses between the two pointers by that field.
    if ((flags & 1) == 0)
    {
        m_isTexture = 0;
        // The new reference is taken before the old one goes back, so reloading the same bitmap
        // does not drop it in between.
        CBaseResrc* image = TakePageResource(bitmap.c_str(), 5);
        GiveBack(m_image);
        m_image = static_cast<CResrcStaticImage*>(image);
    }
    else
    {
        m_isTexture = 1;
        CBaseResrc* texture = TakePageResource(bitmap.c_str(), 6);
        GiveBack(m_texture);
        m_texture = static_cast<CResrcStaticTexture*>(texture);
    }

    FreeParts();
    m_partFileNames.clear();
    // A count the file cannot hold fails as a short file does, before it sizes anything.
    if (count <= 0 || static_cast<std::uint64_t>(count) * kRecordSize > file.Remaining())
        return false;
    // The count is set only after the allocation, so an allocation that throws leaves the page
    // empty rather than with a count and no array.
    m_parts = new CScreenRect[static_cast<std::size_t>(count)];
    m_partCount = count;
    try
    {
        std::uint8_t record[kRecordSize];
        for (std::int32_t i = 0; i < count; ++i)
        {
            file.Read(record, kRecordSize);
            CByteReader part(record, kRecordSize);
            // Passes over the record's size field; four numbers follow, so the name starts at 4 +
            // 4 * 4 = 20.
            part.Skip(4);
            const std::int32_t x = part.I32();
            const std::int32_t y = part.I32();
            const std::int32_t width = part.I32();
            const std::int32_t height = part.I32();
            CScreenRect& rect = m_parts[i];
            rect.top = y;
            rect.left = x;
            // The file stores sizes while the rectangle holds corners: x 10, y 20, width 30,
            // height 40 gives right 40 and bottom 60. The sums are unsigned because signed
            // overflow is undefined in C++.
            rect.bottom = static_cast<std::int32_t>(static_cast<std::uint32_t>(y) + static_cast<std::uint32_t>(height));
            rect.right = static_cast<std::int32_t>(static_cast<std::uint32_t>(x) + static_cast<std::uint32_t>(width));
            m_partFileNames.push_back(FixedFieldText(record + 20, kNameFieldSize));
        }
    }
    catch (const CVersionedFileException&)
    {
        FreeParts();
        m_partFileNames.clear();
        return false;
    }
    return true;
}

// Hands out the page's own rectangle, so a change through it shows in later draws. The pointer
// dies with the next FreeParts, which Load also calls.
CScreenRect* CTexturePage::GetPartRect(std::int32_t index)
{
    if (index < 0 || index >= m_partCount || !m_parts)
        throw CExceptionTexIdxOOB("Offset Version 1", GetName(), index);
    return &m_parts[index];
}

// The copy stays usable after the page is reloaded, unlike the pointer from GetPartRect.
void CTexturePage::CopyPartRect(std::int32_t index, CScreenRect& out) const
{
    if (index < 0 || index >= m_partCount || !m_parts)
        throw CExceptionTexIdxOOB("Offset Version 2", GetName(), index);
    out = m_parts[index];
}

// The text belongs to the page and lasts until its names are cleared. Names sit in a table of
// their own, so a part without an entry there gives an empty string.
const char* CTexturePage::GetPartFileName(std::int32_t index) const
{
    if (index < 0 || index >= m_partCount || !m_parts)
        throw CExceptionTexIdxOOB("PartFileName", GetName(), index);
    return static_cast<std::size_t>(index) < m_partFileNames.size() ? m_partFileNames[index].c_str() : "";
}

// Builds all records in memory before it opens path, so the early returns come before the target
// is touched. The flags are written as 0, hence Load takes the bitmap as an image.
bool CTexturePage::WriteTexturePageFile(const char* iniName, std::int32_t id, const char* path)
{
    CIniReader* reader = AcquireIniReader(iniName);
    // Built ahead of the checks so that every return below passes through its destructor.
    CResourceRef held(reader);
    if (!reader || id < 0 || !path)
        return false;

    char section[32];
    std::snprintf(section, sizeof section, "TEX%d", id);
    char bitmap[kNameFieldSize] = {};
    reader->GetString(section, "TextureFile", "Invalid.tga", bitmap, sizeof bitmap);
    if (!bitmap[0])
        return false;
    const std::int32_t count = reader->GetInt(section, "Count", -1);
    if (!IsDescribedCount(*reader, count))
        return false;

    CByteWriter out;
    // The header fills exactly one record, 8 + 4 + 4 + 256 + 4 + 8 = 284 bytes, at the offsets
    // Load reads. The tag goes out without its terminating zero.
    out.Bytes(kPageTag, 8);
    out.U32(kRecordSize);
    out.I32(count);
    PutPageName(out, bitmap);
    out.U32(0);
    out.Zeros(8);

    const std::size_t records = count > 0 ? static_cast<std::size_t>(count) : 0;
    std::vector<std::uint8_t> parts(records * kRecordSize, 0);
    for (std::int32_t i = 0; i < count; ++i)
    {
        char key[32];
        std::snprintf(key, sizeof key, "OffsetNSize%d", i);
        char value[512] = {};
        reader->GetString(section, key, "0 0 0 0", value, sizeof value);
        // An empty value ends the parts; the rest of the records stay zero and the file is still written.
        if (!value[0])
            break;
        // Numbers that sscanf does not find keep their 0, so "10 20" gives a part at 10, 20
        // without size.
        std::int32_t x = 0, y = 0, width = 0, height = 0;
        std::sscanf(value, "%d %d %d %d", &x, &y, &width, &height);
        // Part 3 of "a.tga" becomes "a.tga.00000003". Cutting at 255 characters, the limit
        // PutPageName also has, gives the part map and the page file the same name.
        char partName[kNameFieldSize + 16];
        std::snprintf(partName, sizeof partName, "%s.%08d", bitmap, i);
        partName[kNameFieldSize - 1] = '\0';
        CByteWriter part;
        part.U32(kRecordSize);
        part.I32(x);
        part.I32(y);
        part.I32(width);
        part.I32(height);
        PutPageName(part, partName);
        // The fields come to 4 + 16 + 256 + 8 = 284 bytes, the length the copy below relies on.
        part.Zeros(8);
        std::memcpy(parts.data() + static_cast<std::size_t>(i) * kRecordSize, part.Data().data(), kRecordSize);
        if (g_pPartMap)
            g_pPartMap->AddPart(path, partName, static_cast<std::uint32_t>(i));
    }

    CChunkFile file;
    file.SetWriteKind(NWin32::EFileKind::Rebuildable);
    if (!file.Open(path, CChunkStream::MODE_WRITE))
        return false;
    try
    {
        file.Write(out.Data().data(), static_cast<std::uint32_t>(out.Data().size()));
        if (!parts.empty())
            file.Write(parts.data(), static_cast<std::uint32_t>(parts.size()));
    }
    catch (const CVersionedFileException&)
    {
        file.Abandon();
        return false;
    }
    return file.Finish();
}

void DrawTextureRect(CTexturePage* page, std::int32_t index, CRenderer2D* renderer, std::int32_t x, std::int32_t y,
                     std::int32_t width, std::int32_t height, std::uint32_t mode)
{
    if (!page || index < 0 || index >= page->m_partCount)
        throw CExceptionTexIdxOOB("DrawTextureRect", page ? page->GetName() : "", index);
    if (!page->m_parts || !renderer)
        return;
    const CScreenRect& part = page->m_parts[index];
    // A page file may hold any corners: the extent is taken in 64 bits and kept to what a size can be.
    const std::int32_t partWidth = PartExtent(part.left, part.right);
    const std::int32_t partHeight = PartExtent(part.top, part.bottom);

    // Bit 0 is tested first, so tiling wins when both bits are set.
    if (mode & 1)
    {
        // The texture coordinates run from 0 to 1, so the whole texture covers the rectangle and
        // the part's own corners play no role.
        if (page->m_isTexture)
        {
            renderer->SetSourceTexture(page->m_texture);
            const float left = static_cast<float>(x);
            const float top = static_cast<float>(y);
            const float right = static_cast<float>(std::int64_t{x} + width);
            const float bottom = static_cast<float>(std::int64_t{y} + height);
            const STriangleVertex2D quad[4] = {{left, top, 0.0f, 0.0f, 0xFFFFFFFFu},
                                               {right, top, 1.0f, 0.0f, 0xFFFFFFFFu},
                                               {right, bottom, 1.0f, 1.0f, 0xFFFFFFFFu},
                                               {left, bottom, 0.0f, 1.0f, 0xFFFFFFFFu}};
            static const std::uint16_t kQuadIndices[6] = {0, 1, 2, 0, 2, 3};
            renderer->DrawTriangles(quad, kQuadIndices, 4, 2);
            return;
        }
        renderer->SetSourceImage(page->m_image);
        // A part without area would never advance over the rectangle.
        if (width <= 0 || height <= 0 || partWidth <= 0 || partHeight <= 0)
            return;
        // Pieces at the right and bottom edges are cut: a part 32 wide over a width of 100 lands
        // at 0, 32, 64 and 96, the last piece 4 wide. The 64-bit counters cannot overflow when a
        // step passes the largest 32-bit size.
        for (std::int64_t column = 0; column < width; column += partWidth)
        {
            const auto pieceWidth = static_cast<std::int32_t>(std::min<std::int64_t>(partWidth, width - column));
            for (std::int64_t row = 0; row < height; row += partHeight)
                renderer->Blit(ClampToInt32(x + column), ClampToInt32(y + row), part.left, part.top, pieceWidth,
                               static_cast<std::int32_t>(std::min<std::int64_t>(partHeight, height - row)));
        }
        return;
    }

    // A page held as a texture has no image: its parts come from the texture.
    if (page->m_isTexture)
        renderer->SetSourceTexture(page->m_texture);
    else
        renderer->SetSourceImage(page->m_image);
    // Each direction is chosen separately: width 200 and height -1 on a part of 32 by 16 draws 200
    // by 16.
    if (mode & 2)
    {
        renderer->BlitRect(x, y, width == -1 ? partWidth : width, height == -1 ? partHeight : height, part.left,
                           part.top, partWidth, partHeight);
        return;
    }
    renderer->BlitRect(x, y, partWidth, partHeight, part.left, part.top, partWidth, partHeight);
}
} // namespace NK2dLib
