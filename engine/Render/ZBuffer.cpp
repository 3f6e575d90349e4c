/*
 * Keeps a depth buffer and, if asked for, a coarse level that holds the largest and smallest depth
 * of each 8 by 8 tile, so that a rectangle can be tested against a depth without reading its
 * pixels. Create allocates and clears; after depths are written, the area must be marked dirty,
 * and the next tile test or CopyTo then sums up the marked tiles again. The Count methods read the
 * single entries instead. m_state ties these together: a cleared buffer answers at once, a dirty
 * one must update its tiles first.
 */
#include "ZBuffer.h"

#include "ErrorId.h"
#include "GenericException.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{
const char* const kZBufferSource = "Renderer\\ZBuffer";
// A 32-bit entry carries a generation in its top byte and the depth in the 24 bits below. This is
// the farthest depth of the highest generation, 0x7F, and the step below lowers the generation by
// one.
constexpr std::uint32_t kZBufferTopValue = 0x7FFFFFFFu;
constexpr std::uint32_t kZBufferGenerationStep = 0x01000000u;

// Blocks from here must go back through ZBufferFree, since aligned operator new needs the delete
// with the same alignment.
std::uint8_t* ZBufferAllocate(std::size_t bytes)
{
    return static_cast<std::uint8_t*>(::operator new (bytes, std::align_val_t{16}));
}

void ZBufferFree(std::uint8_t* block)
{
    if (block)
        ::operator delete (block, std::align_val_t{16});
}

// The pitch counts bytes, not entries, so the row is found before the cast to T.
template <typename T> T* ZBufferRow(std::uint8_t* data, int pitch, int y)
{
    return reinterpret_cast<T*>(data + static_cast<std::ptrdiff_t>(pitch) * y);
}

template <typename T> const T* ZBufferRow(const std::uint8_t* data, int pitch, int y)
{
    return reinterpret_cast<const T*>(data + static_cast<std::ptrdiff_t>(pitch) * y);
}

[[noreturn]] void ZBufferRefuse(unsigned line, const char* what)
{
    auto* e = new CGenericException(NGantrova::INVALIDPARAM, kZBufferSource, line);
    e->InfoStream() << what << "\n";
    throw e;
}

// Repeats the last real column, so the margin brings no new depth into its tile: with a width of
// 100, columns 100 to 103 copy column 99.
template <typename T> void ZBufferFillMarginColumns(std::uint8_t* data, int pitch, int width, int x1, int y0, int y1)
{
    for (int y = y0; y < y1; ++y)
    {
        T* row = ZBufferRow<T>(data, pitch, y);
        std::fill(row + width, row + x1, row[width - 1]);
    }
}

template <typename T>
void ZBufferSummarise(const std::uint8_t* data, int pitch, std::uint8_t* coarse, int coarsePitch, int tileX0,
                      int tileY0, int tileX1, int tileY1)
{
    for (int ty = tileY0; ty < tileY1; ++ty)
    {
        // A tile's record is two entries, the largest and then the smallest, hence the factor 2.
        T* record = ZBufferRow<T>(coarse, coarsePitch, ty) + 2 * tileX0;
        for (int tx = tileX0; tx < tileX1; ++tx, record += 2)
        {
            // Starting from the opposite extremes lets the first entry replace both.
            T largest = 0;
            T smallest = static_cast<T>(~T(0));
            for (int y = ty * 8; y < ty * 8 + 8; ++y)
            {
                const T* row = ZBufferRow<T>(data, pitch, y) + tx * 8;
                for (int x = 0; x < 8; ++x)
                {
                    largest = std::max(largest, row[x]);
                    smallest = std::min(smallest, row[x]);
                }
            }
            record[0] = largest;
            record[1] = smallest;
        }
    }
}

template <typename T>
int ZBufferTestTiles(const std::uint8_t* coarse, int coarsePitch, int tileX0, int tileY0, int tileX1, int tileY1,
                     std::uint32_t value)
{
    int examined = 0, occluded = 0, visible = 0;
    for (int ty = tileY0; ty < tileY1; ++ty)
    {
        const T* record = ZBufferRow<T>(coarse, coarsePitch, ty) + 2 * tileX0;
        for (int tx = tileX0; tx < tileX1; ++tx, record += 2)
        {
            ++examined;
            // Larger values are farther away. Against a tile with depths 100 to 200, a value of
            // 250 is occluded and 50 is visible, while 100, 150 and 200 are neither, because part
            // of the tile could decide otherwise.
            if (value > record[0])
                ++occluded;
            else if (value < record[1])
                ++visible;
        }
        // A row that mixes answers settles it: no later row can make the range uniform again.
        if (occluded != examined && visible != examined)
            return CZBuffer::TEST_UNDECIDED;
    }
    // An empty range examines nothing, so 0 equals 0 and the answer is visible; TestRect returns
    // TEST_NO_TILES before it comes to that.
    if (visible == examined)
        return CZBuffer::TEST_VISIBLE;
    if (occluded == examined)
        return CZBuffer::TEST_OCCLUDED;
    return CZBuffer::TEST_UNDECIDED;
}

template <typename T>
int ZBufferCount(const std::uint8_t* data, int pitch, int left, int top, int right, int bottom, std::uint32_t value)
{
    int count = 0;
    for (int y = top; y < bottom; ++y)
    {
        const T* row = ZBufferRow<T>(data, pitch, y);
        // An entry equal to the value does not count, which matches the strict comparisons of the
        // tile test.
        for (int x = left; x < right; ++x)
            count += row[x] > value ? 1 : 0;
    }
    return count;
}

int ZBufferTileFloor(int value)
{
    return value / 8;
}

// Gives the exclusive end of a tile range: pixels 13 up to 17 cover tiles 13 / 8 = 1 up to (17 +
// 7) / 8 = 3. The wider type keeps the addition from overflowing.
int ZBufferTileCeil(int value)
{
    return static_cast<int>((static_cast<long long>(value) + 7) / 8);
}

// The unclipped area, held to an int.
int ZBufferArea(const RECT& rect)
{
    const long long area =
        (static_cast<long long>(rect.right) - rect.left) * (static_cast<long long>(rect.bottom) - rect.top);
    return static_cast<int>(std::clamp<long long>(area, -0x7FFFFFFFLL, 0x7FFFFFFFLL));
}

// The mask rounds down below zero as well: 13 becomes 8 and -3 becomes -8.
int ZBufferRoundDown8(int value)
{
    return static_cast<int>(static_cast<unsigned>(value) & ~7u);
}

int ZBufferRoundUp8(int value)
{
    // 13 becomes 16; a value near the top is held to the largest multiple of 8 in an int.
    const long long up = (static_cast<long long>(value) + 7) & ~7LL;
    return static_cast<int>(std::min<long long>(up, 0x7FFFFFF8LL));
}
} // namespace

CZBuffer::CZBuffer() = default;

CZBuffer::~CZBuffer()
{
    ZBufferFree(m_data);
    ZBufferFree(m_coarse);
}

void CZBuffer::Create(int width, int height, int bytesPerPixel, int hierarchical)
{
    // With these limits a pitch is at most 0x100000 × 16 = 0x1000000 bytes, which fits an int.
    if (width < 1 || height < 1 || bytesPerPixel < 1 || bytesPerPixel > 16 || width > 0x100000 || height > 0x100000)
        ZBufferRefuse(__LINE__, "Depth buffer size or format out of range");
    // Both directions are padded to whole tiles. For 100 by 50 at 2 bytes the pitch is 104 × 2 =
    // 208, the coarse pitch 13 × 2 × 2 = 52 and the row count 56, which makes 7 tile rows.
    const int pitch = ((width + 7) & ~7) * bytesPerPixel;
    const int coarsePitch = ((width + 7) >> 3) * bytesPerPixel * 2;
    const int rows = (height + 7) & ~7;
    const std::size_t bytes = static_cast<std::size_t>(pitch) * static_cast<std::size_t>(rows);
    std::uint8_t* data = ZBufferAllocate(bytes);
    std::uint8_t* coarse = nullptr;
    if (hierarchical)
    {
        try
        {
            coarse = ZBufferAllocate(static_cast<std::size_t>(coarsePitch) * static_cast<std::size_t>(rows >> 3));
        }
        catch (...)
        {
            ZBufferFree(data);
            throw;
        }
    }
    // The old blocks are freed only once the new ones exist, so a failed allocation leaves the
    // buffer as it was.
    ZBufferFree(m_data);
    ZBufferFree(m_coarse);
    m_data = data;
    m_coarse = coarse;
    m_width = width;
    m_height = height;
    m_bytesPerPixel = bytesPerPixel;
    m_pitch = pitch;
    m_coarsePitch = coarsePitch;
    // Zero sends Clear into its filling branch for 32-bit entries, which the new memory needs.
    m_generation = 0;
    m_farValue = 0;
    Clear();
}

void CZBuffer::Clear()
{
    const std::size_t bytes = static_cast<std::size_t>(m_pitch) * static_cast<std::size_t>(ArrayRows());
    const std::size_t coarseBytes = static_cast<std::size_t>(m_coarsePitch) * static_cast<std::size_t>(TileRows());
    // 16-bit entries have no room for a generation, so they are filled with 0xFFFF on each clear.
    if (m_bytesPerPixel == 2)
    {
        if (m_data)
            std::memset(m_data, 0xFF, bytes);
        // Tiles outside the next frame's dirty areas must not answer from this frame's depths.
        if (m_coarse)
            std::memset(m_coarse, 0xFF, coarseBytes);
    }
    else if (m_bytesPerPixel == 4)
    {
        // Zero means a new buffer or used-up generations. The first clear sets 0x7F000000, the
        // second 0x7E000000 and the 128th 0, so the 129th fills the memory again.
        if (m_generation == 0)
        {
            m_generation = 0x7F000000u;
            m_farValue = kZBufferTopValue;
            // The margin rows are filled too, so no entry is ever read before it was written.
            if (m_data)
                std::fill_n(reinterpret_cast<std::uint32_t*>(m_data), bytes / 4, kZBufferTopValue);
            if (m_coarse)
                std::fill_n(reinterpret_cast<std::uint32_t*>(m_coarse), coarseBytes / 4, kZBufferTopValue);
        }
        else
        {
            // No entry is written: those left from earlier frames have a higher top byte than the
            // new generation and so compare as farther than its depths.
            m_generation -= kZBufferGenerationStep;
            m_farValue = m_generation | 0xFFFFFFu;
        }
    }
    m_dirty.Clear();
    m_state = STATE_CLEARED;
}

void CZBuffer::MarkDirty(const RECT& rect)
{
    const int left = std::max(ZBufferRoundDown8(rect.left), 0);
    const int top = std::max(ZBufferRoundDown8(rect.top), 0);
    const int right = std::min(ZBufferRoundUp8(rect.right), m_width);
    const int bottom = std::min(ZBufferRoundUp8(rect.bottom), m_height);
    // A mark wholly outside the buffer leaves the state alone, so a cleared buffer keeps its quick
    // answers.
    if (left < right && top < bottom)
    {
        m_dirty.Add(left, top, right, bottom);
        m_state = STATE_DIRTY;
    }
}

// Marks the buffer dirty wherever the rectangle lies; UpdateCoarse cuts it to the tile grid later.
void CZBuffer::MarkDirtyUnclipped(const RECT& rect)
{
    m_dirty.Add(ZBufferRoundDown8(rect.left), ZBufferRoundDown8(rect.top), ZBufferRoundUp8(rect.right),
                ZBufferRoundUp8(rect.bottom));
    m_state = STATE_DIRTY;
}

void CZBuffer::MarkAllDirty()
{
    RECT all{0, 0, Width(), Height()};
    MarkDirty(all);
}

void CZBuffer::FillMargin(int tileX0, int tileY0, int tileX1, int tileY1)
{
    const int x0 = tileX0 * 8, x1 = tileX1 * 8, y1 = tileY1 * 8;
    int y0 = tileY0 * 8;
    if (x1 > m_width)
    {
        // Margin rows copy rows above them, so those rows' margin columns must be current as well.
        if (y1 > m_height)
            y0 = std::min(y0, std::max(m_height - m_bytesPerPixel, 0));
        const int rowEnd = std::min(y1, m_height);
        if (m_bytesPerPixel == 2)
            ZBufferFillMarginColumns<std::uint16_t>(m_data, m_pitch, m_width, x1, y0, rowEnd);
        else
            ZBufferFillMarginColumns<std::uint32_t>(m_data, m_pitch, m_width, x1, y0, rowEnd);
    }
    if (y1 > m_height)
    {
        // Must run downwards, since later rows may copy margin rows just filled. With a height of
        // 50 and 4-byte entries, rows 50 to 53 copy rows 46 to 49, and row 54 copies row 50.
        for (int y = m_height; y < y1; ++y)
        {
            // A buffer lower than the step copies its first row rather than reading before the array.
            const int source = std::max(y - m_bytesPerPixel, 0);
            std::memcpy(m_data + static_cast<std::ptrdiff_t>(m_pitch) * y + x0 * m_bytesPerPixel,
                        m_data + static_cast<std::ptrdiff_t>(m_pitch) * source + x0 * m_bytesPerPixel,
                        static_cast<std::size_t>(x1 - x0) * m_bytesPerPixel);
        }
    }
}

void CZBuffer::SummariseTiles(int tileX0, int tileY0, int tileX1, int tileY1)
{
    if (m_bytesPerPixel == 2)
        ZBufferSummarise<std::uint16_t>(m_data, m_pitch, m_coarse, m_coarsePitch, tileX0, tileY0, tileX1, tileY1);
    else
        ZBufferSummarise<std::uint32_t>(m_data, m_pitch, m_coarse, m_coarsePitch, tileX0, tileY0, tileX1, tileY1);
}

void CZBuffer::UpdateCoarse()
{
    // After a clear there is nothing to sum up: the coarse entries were refilled or belong to an
    // older, farther generation.
    if (m_state != STATE_DIRTY)
        return;
    if (m_coarse && (m_bytesPerPixel == 2 || m_bytesPerPixel == 4))
    {
        for (const RectNode* r = m_dirty.First(); r; r = r->nextEntry)
        {
            // Unclipped marks may reach past the grid; only the tiles that exist are summed.
            const int tileX0 = std::max(ZBufferTileFloor(r->x0), 0);
            const int tileY0 = std::max(ZBufferTileFloor(r->y0), 0);
            const int tileX1 = std::min(ZBufferTileCeil(r->x1), TileColumns());
            const int tileY1 = std::min(ZBufferTileCeil(r->y1), TileRows());
            if (tileX0 >= tileX1 || tileY0 >= tileY1)
                continue;
            // The margin comes first, because the summary reads all 64 entries of a tile,
            // including those past the width or height.
            FillMargin(tileX0, tileY0, tileX1, tileY1);
            SummariseTiles(tileX0, tileY0, tileX1, tileY1);
        }
    }
    m_dirty.Clear();
    m_state = STATE_COARSE_CURRENT;
}

std::uint32_t CZBuffer::CompareValue(unsigned depth) const
{
    // Puts a 16-bit depth on the scale of the entries: 0x1234 in generation 0x7E000000 becomes
    // 0x7E123400.
    const std::uint32_t d = depth & 0xFFFFu;
    return m_bytesPerPixel == 2 ? d : m_generation + d * 256u;
}

int CZBuffer::TestTiles(int tileX0, int tileY0, int tileX1, int tileY1, std::uint32_t value) const
{
    if (m_bytesPerPixel == 2)
        return ZBufferTestTiles<std::uint16_t>(m_coarse, m_coarsePitch, tileX0, tileY0, tileX1, tileY1, value);
    return ZBufferTestTiles<std::uint32_t>(m_coarse, m_coarsePitch, tileX0, tileY0, tileX1, tileY1, value);
}

int CZBuffer::TestRect(const RECT& rect, unsigned depth)
{
    if (!m_coarse)
        return TEST_NOT_HIERARCHICAL;
    // Answered before the rectangle is looked at, so even one outside the buffer is visible after
    // a clear.
    if (m_state == STATE_CLEARED)
        return TEST_VISIBLE;
    if (m_bytesPerPixel != 2 && m_bytesPerPixel != 4)
        return TEST_BAD_FORMAT;
    UpdateCoarse();
    const int tileX0 = std::max(ZBufferTileFloor(rect.left), 0);
    const int tileY0 = std::max(ZBufferTileFloor(rect.top), 0);
    const int tileX1 = std::min(ZBufferTileCeil(rect.right), TileColumns());
    const int tileY1 = std::min(ZBufferTileCeil(rect.bottom), TileRows());
    if (tileX0 >= tileX1 || tileY0 >= tileY1)
        return TEST_NO_TILES;
    return TestTiles(tileX0, tileY0, tileX1, tileY1, CompareValue(depth));
}

// The tile range is not clamped, so the caller must keep the rectangle within the tile grid.
int CZBuffer::TestRectUnclipped(const RECT& rect, unsigned depth)
{
    if (!m_coarse)
        return TEST_NOT_HIERARCHICAL;
    if (m_state == STATE_CLEARED)
        return TEST_VISIBLE;
    if (m_bytesPerPixel != 2 && m_bytesPerPixel != 4)
        return TEST_BAD_FORMAT;
    UpdateCoarse();
    return TestTiles(ZBufferTileFloor(rect.left), ZBufferTileFloor(rect.top), ZBufferTileCeil(rect.right),
                     ZBufferTileCeil(rect.bottom), CompareValue(depth));
}

// Works on the entries themselves and needs no coarse level; an entry size other than 2 or 4
// counts as 0.
int CZBuffer::Count(int left, int top, int right, int bottom, unsigned depth) const
{
    if (m_bytesPerPixel == 2)
        return ZBufferCount<std::uint16_t>(m_data, m_pitch, left, top, right, bottom, CompareValue(depth));
    if (m_bytesPerPixel == 4)
        return ZBufferCount<std::uint32_t>(m_data, m_pitch, left, top, right, bottom, CompareValue(depth));
    return 0;
}

int CZBuffer::CountVisible(const RECT& rect, unsigned depth) const
{
    // The area is taken before clipping, so parts outside the buffer are included after a clear.
    if (m_state == STATE_CLEARED)
        return ZBufferArea(rect);
    const int left = std::max<int>(rect.left, 0), top = std::max<int>(rect.top, 0);
    const int right = std::min<int>(rect.right, m_width), bottom = std::min<int>(rect.bottom, m_height);
    if (left >= right || top >= bottom)
        return 0;
    return Count(left, top, right, bottom, depth);
}

// The rectangle must lie within the array, as the loops index it unchecked.
int CZBuffer::CountVisibleUnclipped(const RECT& rect, unsigned depth) const
{
    if (m_state == STATE_CLEARED)
        return ZBufferArea(rect);
    return Count(rect.left, rect.top, rect.right, rect.bottom, depth);
}

void CZBuffer::CopyTo(void* destination, int destinationPitch, int destinationFormat)
{
    if (!destination)
        return;
    // The coarse level is drawn as well, so it must be current before the copy.
    UpdateCoarse();
    auto* out = static_cast<std::uint8_t*>(destination);
    const std::uint32_t farValue = m_farValue;
    auto write = [&](int x, int y, std::uint32_t entry)
    {
        if (destinationFormat == 2)
        {
            std::uint16_t pixel = 0xFFFF;
            // The shift and the cast drop the generation: 0x7E123456 becomes 0x1234. Entries at or
            // above the far value, older frames included, turn white.
            if (m_bytesPerPixel == 4)
                pixel = entry < farValue ? static_cast<std::uint16_t>(entry >> 8) : std::uint16_t(0xFFFF);
            else
                pixel = static_cast<std::uint16_t>(entry);
            ZBufferRow<std::uint16_t>(out, destinationPitch, y)[x] = pixel;
        }
        else
        {
            std::uint32_t pixel = 0xFFFFFFFFu;
            // The generation byte is overwritten with 0xFF, so 0x7E123456 becomes 0xFF123456.
            if (m_bytesPerPixel == 4)
                pixel = entry < farValue ? (entry | 0xFF000000u) : 0xFFFFFFFFu;
            else
                pixel = entry == 0xFFFF ? 0xFFFFFFFFu : 0xFF000000u + entry;
            ZBufferRow<std::uint32_t>(out, destinationPitch, y)[x] = pixel;
        }
    };
    if ((m_bytesPerPixel != 2 && m_bytesPerPixel != 4) || (destinationFormat != 2 && destinationFormat != 4))
        return;
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            write(x, y,
                  m_bytesPerPixel == 2 ? ZBufferRow<std::uint16_t>(m_data, m_pitch, y)[x]
                                       : ZBufferRow<std::uint32_t>(m_data, m_pitch, y)[x]);
    if (!m_coarse)
        return;
    // The tile maxima over the top-left corner show what the coarse level holds.
    for (int ty = 0; ty < TileRows(); ++ty)
        for (int tx = 0; tx < TileColumns(); ++tx)
            write(tx, ty,
                  m_bytesPerPixel == 2 ? ZBufferRow<std::uint16_t>(m_coarse, m_coarsePitch, ty)[2 * tx]
                                       : ZBufferRow<std::uint32_t>(m_coarse, m_coarsePitch, ty)[2 * tx]);
}
