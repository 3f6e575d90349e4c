/*
 * Draws occluder triangles into a software depth buffer, or only tests triangles against it, and
 * counts the pixels that come out in front. Create sizes the buffer and builds the viewport
 * matrix, SetMatrix then supplies the transform to clip space, and Render takes indexed triangles
 * from there. Vertices go through SCullerDraw::Process and triangles through ClipTriangle, unless
 * the caller states that the mesh lies inside the view. Triangle then walks two sides row by row
 * and hands spans to Span, where depth entries are read and written. Working memory comes from the
 * engine's scratch pad and lasts for one Render call.
 */
#include "OcclusionCuller.h"

#include "EngineState.h"
#include "ErrorId.h"
#include "GenericException.h"
#include "ScratchPad.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstring>

namespace
{
const char* const kCullerSource = "Renderer\\OcclusionCuller";
// Spare entries beyond the 128 cache slots, for the second and third vertex of a triangle whose slot an
// earlier vertex of the same triangle holds.
constexpr int kCullerSlots = COcclusionCuller::ENTRIES + 2;
// Projected coordinates are kept where their 15-bit fixed-point edge values cannot overflow.
constexpr float kCullerCoordinateLimit = 16384.0f;

// Holds 2^31 / i, rounded down, so that slopes need a multiplication instead of a division. Entry
// 1 is one less than 2^31, which would not fit a signed 32-bit value, and entry 0 is 0, so an edge
// without rows gets a step of 0.
struct SCullerReciprocals
{
    std::int32_t entry[COcclusionCuller::RECIPROCALS];
    SCullerReciprocals()
    {
        entry[0] = 0;
        entry[1] = 0x7FFFFFFF;
        for (int i = 2; i < COcclusionCuller::RECIPROCALS; ++i)
            entry[i] = static_cast<std::int32_t>((std::int64_t(1) << 31) / i);
    }
};

// Throws a pointer, so a handler has to catch CGenericException by pointer.
[[noreturn]] void CullerRefuse(unsigned id, unsigned line, const char* what)
{
    auto* e = new CGenericException(id, kCullerSource, line);
    e->InfoStream() << what << "\n";
    throw e;
}

// The rasteriser rounds to nearest, ties to even; the caller's mode comes back on every way out.
class CCullerRoundingGuard
{
public:
    CCullerRoundingGuard() : m_saved(std::fegetround()) { std::fesetround(FE_TONEAREST); }
    ~CCullerRoundingGuard() { std::fesetround(m_saved); }
    CCullerRoundingGuard(const CCullerRoundingGuard&) = delete;
    CCullerRoundingGuard& operator=(const CCullerRoundingGuard&) = delete;
    int Saved() const { return m_saved; }

private:
    int m_saved;
};

// Owns the two scratch blocks of a Render call. The pad is told only a size when memory goes back,
// so the blocks are returned in the reverse order of their allocation.
class CCullerScratch
{
public:
    CCullerScratch(CScratchPad& pad, unsigned projectedBytes, unsigned transformedBytes)
        : m_pad(pad), m_projectedBytes(projectedBytes), m_transformedBytes(transformedBytes)
    {
        projected = static_cast<COcclusionCuller::SProjected*>(pad.Alloc(projectedBytes));
        try
        {
            transformed = static_cast<COcclusionCuller::STransformed*>(pad.Alloc(transformedBytes));
        }
        catch (...)
        {
            // The destructor does not run for an object whose constructor throws, so the first
            // block has to be given back here.
            pad.Free(projectedBytes);
            throw;
        }
    }
    ~CCullerScratch()
    {
        m_pad.Free(m_transformedBytes);
        m_pad.Free(m_projectedBytes);
    }
    CCullerScratch(const CCullerScratch&) = delete;
    CCullerScratch& operator=(const CCullerScratch&) = delete;

    COcclusionCuller::SProjected* projected = nullptr;
    COcclusionCuller::STransformed* transformed = nullptr;

private:
    CScratchPad& m_pad;
    unsigned m_projectedBytes;
    unsigned m_transformedBytes;
};

std::int32_t CullerRound(float value, float low, float high)
{
    float r = std::nearbyint(value);
    if (!(r >= low)) // NaN as well
        r = low;
    if (r > high)
        r = high;
    return static_cast<std::int32_t>(r);
}

// One side of a triangle while it is walked downwards. Positions and steps carry 15 fraction bits,
// so 32768 stands for one pixel or one depth unit, and rows is the number of scanlines the side
// covers.
struct SCullerEdge
{
    std::int64_t x, z;
    std::int64_t stepX, stepZ;
    int rows;
};

// One draw's working state: the buffer it writes, the matrices and the counters of this call alone.
struct SCullerDraw
{
    std::uint8_t* data;
    int pitch;
    int width;
    int height;
    bool bits16;
    // When set, entries are compared but never written.
    bool test;
    std::uint32_t generation;
    const std::int32_t* table;
    const D3DMATRIX* viewport;
    const D3DMATRIX* model;
    const D3DMATRIX* combined;
    std::uint32_t rasterized = 0;
    std::uint32_t passed = 0;
    std::uint32_t covered = 0;

    // The clamp keeps the index inside the table. A span or side longer than 2047, possible when a
    // mesh leaves the buffer, uses the reciprocal of 2047.
    std::int32_t Reciprocal(std::int64_t n) const { return table[std::clamp<std::int64_t>(n, 0, 2047)]; }

    static void Project(float x, float y, float z, float w, COcclusionCuller::SProjected& out)
    {
        out.x = CullerRound(x / w, -kCullerCoordinateLimit, kCullerCoordinateLimit);
        out.y = CullerRound(y / w, -kCullerCoordinateLimit, kCullerCoordinateLimit);
        // Depth becomes an integer from 0 to 65535, with smaller values nearer.
        out.z = CullerRound(z / w * 65535.0f, 0.0f, 65535.0f);
        out.invW = 1.0f / w;
    }

    void ProjectClipPoint(const COcclusionCuller::STransformed& t, COcclusionCuller::SProjected& out) const
    {
        const D3DMATRIX& v = *viewport;
        const float x = t.x * v._11 + t.y * v._21 + t.z * v._31 + t.w * v._41;
        const float y = t.x * v._12 + t.y * v._22 + t.z * v._32 + t.w * v._42;
        const float z = t.x * v._13 + t.y * v._23 + t.z * v._33 + t.w * v._43;
        const float w = t.x * v._14 + t.y * v._24 + t.z * v._34 + t.w * v._44;
        Project(x, y, z, w, out);
    }

    // Reads three floats from the start of the vertex, by memcpy so that any stride or alignment
    // works. For an inside mesh the combined matrix leads straight to buffer coordinates;
    // otherwise the entry keeps clip coordinates, which ClipTriangle needs to cut sides. The
    // caller must have set entry.projected.
    void Process(const void* source, bool inside, COcclusionCuller::STransformed& entry) const
    {
        float p[3];
        std::memcpy(p, source, sizeof p);
        const D3DMATRIX& m = inside ? *combined : *model;
        entry.x = p[0] * m._11 + p[1] * m._21 + p[2] * m._31 + m._41;
        entry.y = p[0] * m._12 + p[1] * m._22 + p[2] * m._32 + m._42;
        entry.z = p[0] * m._13 + p[1] * m._23 + p[2] * m._33 + m._43;
        entry.w = p[0] * m._14 + p[1] * m._24 + p[2] * m._34 + m._44;
        entry.source = source;
        if (inside)
        {
            entry.clipFlags = 0;
            Project(entry.x, entry.y, entry.z, entry.w, *entry.projected);
            return;
        }
        entry.clipFlags = COcclusionCuller::ClipFlags(entry.x, entry.y, entry.z, entry.w);
        // A vertex outside the view may have a w of zero or less, which must not be divided by.
        // Its projected slot stays unwritten, and clipping replaces the vertex before that slot
        // would be read.
        if (entry.clipFlags == 0)
            ProjectClipPoint(entry, *entry.projected);
    }

    SCullerEdge Edge(const COcclusionCuller::SProjected& from, const COcclusionCuller::SProjected& to) const
    {
        SCullerEdge e;
        e.rows = to.y - from.y;
        // The added 0x4000 is half a pixel, so the later shift by 15 rounds x to the nearest pixel
        // instead of down.
        e.x = std::int64_t(from.x) * 32768 + 0x4000;
        e.z = std::int64_t(from.z) * 32768;
        const std::int64_t r = Reciprocal(e.rows);
        // The reciprocal carries 31 fraction bits and the shift leaves 15. For 3 pixels over 2
        // rows, 3 × 2^30 >> 16 is 49152, which is 1.5 × 32768.
        e.stepX = (std::int64_t(to.x - from.x) * r) >> 16;
        e.stepZ = (std::int64_t(to.z - from.z) * r) >> 16;
        return e;
    }

    // Fills one row from the left pixel up to, but not including, the right one, so spans that
    // meet at a pixel do not both draw it.
    void Span(int y, const SCullerEdge& left, const SCullerEdge& right)
    {
        std::int64_t x0 = left.x >> 15;
        std::int64_t x1 = right.x >> 15;
        const std::int64_t length = x1 - x0;
        if (length <= 0 || y < 0 || y >= height)
            return;
        const std::int64_t product = (right.z - left.z) * std::int64_t(Reciprocal(length));
        // The high half of the product is half the depth step, hence the doubling. A rise of 4
        // units (131072) over 2 pixels gives 2^47, whose high half is 32768, and a step of 65536,
        // or 2 units per pixel.
        const std::int64_t step = 2 * std::int64_t(static_cast<std::int32_t>(product >> 32));
        std::int64_t z = left.z;
        // Only a mesh that claimed to lie inside the view and did not can reach past the buffer.
        if (x0 < 0)
        {
            // Moves the depth along by the pixels cut off on the left, so the rest of the span
            // keeps its slope.
            z += step * -x0;
            x0 = 0;
        }
        x1 = std::min<std::int64_t>(x1, width);
        if (x0 >= x1)
            return;
        const int first = static_cast<int>(x0), end = static_cast<int>(x1);
        rasterized += static_cast<std::uint32_t>(end - first);
        std::uint8_t* row = data + static_cast<std::ptrdiff_t>(pitch) * y;
        if (bits16)
        {
            auto* entry = reinterpret_cast<std::uint16_t*>(row);
            for (int x = first; x < end; ++x, z += step)
            {
                const auto value = static_cast<std::uint16_t>(z >> 15);
                // Strictly nearer is required here, so equal depth fails, while the 32-bit branch
                // lets equal depth pass.
                if (value < entry[x])
                {
                    if (!test)
                    {
                        // An entry still at 0xFFFF counts as newly covered. Whatever is written is
                        // smaller, so the entry cannot count again until it is reset.
                        covered += entry[x] == 0xFFFF ? 1 : 0;
                        entry[x] = value;
                    }
                    ++passed;
                }
            }
        }
        else
        {
            auto* entry = reinterpret_cast<std::uint32_t*>(row);
            for (int x = first; x < end; ++x, z += step)
            {
                // Dropping 7 of the 15 fraction bits leaves 8, so the largest depth, 65535,
                // becomes 16776960 and stays below 2^24. The generation is added on top and takes
                // part in the comparison.
                const std::uint32_t value = generation + static_cast<std::uint32_t>(z >> 7);
                passed += value <= entry[x] ? 1 : 0;
                if (!test)
                    entry[x] = std::min(value, entry[x]);
            }
            if (!test)
                covered += static_cast<std::uint32_t>(end - first);
        }
    }

    // Splits the triangle at its middle vertex: one long side spans the full height, and two short
    // sides follow each other opposite it. The bottom row is left out, so triangles stacked on a
    // shared horizontal side do not draw its row twice. With corners at y 2, 5 and 9 the halves
    // cover rows 2 to 4 and 5 to 8.
    void Triangle(const COcclusionCuller::SProjected& a, const COcclusionCuller::SProjected& b,
                  const COcclusionCuller::SProjected& c)
    {
        // Twice the signed area, positive for corners that run clockwise on screen, where y grows
        // downwards: (0,0), (4,0), (0,4) gives 16. Triangles wound the other way are dropped.
        const std::int64_t area = std::int64_t(b.x - a.x) * (c.y - a.y) - std::int64_t(b.y - a.y) * (c.x - a.x);
        if (area < 0)
            return;
        const COcclusionCuller::SProjected* v[3] = {&a, &b, &c};
        int top = 0;
        if (v[1]->y < v[top]->y)
            top = 1;
        if (v[2]->y < v[top]->y)
            top = 2;
        const COcclusionCuller::SProjected* p = v[(top + 1) % 3];
        const COcclusionCuller::SProjected* q = v[(top + 2) % 3];
        const COcclusionCuller::SProjected* shortEnd = p->y - v[top]->y <= q->y - v[top]->y ? p : q;
        const COcclusionCuller::SProjected* longEnd = shortEnd == p ? q : p;

        SCullerEdge longEdge = Edge(*v[top], *longEnd);
        SCullerEdge shortEdge = Edge(*v[top], *shortEnd);
        // 0 until the first row where the edges differ decides which of them is the left one.
        int order = 0;
        int y = v[top]->y;
        // Captures by reference, so the second call continues with the row, the long side and the
        // left-right order where the first one stopped. While the sides coincide, order stays 0
        // and no span is drawn.
        auto rows = [&](int count)
        {
            for (int i = 0; i < count; ++i, ++y)
            {
                if (order == 0 && longEdge.x != shortEdge.x)
                    order = longEdge.x < shortEdge.x ? 1 : 2;
                if (order == 1)
                    Span(y, longEdge, shortEdge);
                else if (order == 2)
                    Span(y, shortEdge, longEdge);
                longEdge.x += longEdge.stepX;
                longEdge.z += longEdge.stepZ;
                shortEdge.x += shortEdge.stepX;
                shortEdge.z += shortEdge.stepZ;
            }
        };
        rows(shortEdge.rows);
        // Starts afresh at the middle vertex, so rounding gathered along the first short side does
        // not carry over. With a flat top the first half has no rows and the order is found here.
        shortEdge = Edge(*shortEnd, *longEnd);
        rows(shortEdge.rows);
    }

    // Signed distance to one plane of the view volume, −w to w in x and y and 0 to w in z; it is
    // negative outside. The plane must be a single flag, and the top plane falls under default.
    static float Distance(const COcclusionCuller::STransformed& t, std::uint32_t plane)
    {
        switch (plane)
        {
        case COcclusionCuller::CLIP_NEAR:
            return t.z;
        case COcclusionCuller::CLIP_FAR:
            return t.w - t.z;
        case COcclusionCuller::CLIP_LEFT:
            return t.x + t.w;
        case COcclusionCuller::CLIP_RIGHT:
            return t.w - t.x;
        case COcclusionCuller::CLIP_BOTTOM:
            return t.y + t.w;
        default:
            return t.w - t.y;
        }
    }

    static void Intersect(const COcclusionCuller::STransformed& s, const COcclusionCuller::STransformed& e,
                          std::uint32_t plane, COcclusionCuller::STransformed& out)
    {
        const float d0 = Distance(s, plane), d1 = Distance(e, plane);
        // −0.0 lies outside the near plane and +0.0 inside: the two ends meet at the start.
        const float denominator = d0 - d1;
        // The fraction of the way from s to e at which the plane is met: distances −1 and 3 give
        // −1 / −4 = 0.25.
        const float t = denominator != 0.0f ? d0 / denominator : 0.0f;
        out.x = s.x + t * (e.x - s.x);
        out.y = s.y + t * (e.y - s.y);
        out.z = s.z + t * (e.z - s.z);
        out.w = s.w + t * (e.w - s.w);
        // Interpolation may land slightly beside the plane, so the coordinate is set exactly onto
        // it before the flags are computed again. The far plane is not adjusted.
        switch (plane)
        {
        case COcclusionCuller::CLIP_NEAR:
            out.z = 0.0f;
            break;
        case COcclusionCuller::CLIP_LEFT:
            out.x = -out.w;
            break;
        case COcclusionCuller::CLIP_RIGHT:
            out.x = out.w;
            break;
        case COcclusionCuller::CLIP_BOTTOM:
            out.y = -out.w;
            break;
        case COcclusionCuller::CLIP_TOP:
            out.y = out.w;
            break;
        default:
            break;
        }
        out.clipFlags = COcclusionCuller::ClipFlags(out.x, out.y, out.z, out.w);
        // A null source marks a point made by clipping, which RasterizeClipped has to project
        // itself.
        out.source = nullptr;
    }

    void RasterizeClipped(const COcclusionCuller::STransformed* const* v)
    {
        COcclusionCuller::SProjected made[3];
        const COcclusionCuller::SProjected* p[3];
        for (int i = 0; i < 3; ++i)
        {
            // An original vertex that gets this far had no clip flags, because clipping drops
            // flagged ones, so Process has already projected it.
            if (v[i]->source)
                p[i] = v[i]->projected;
            else
            {
                ProjectClipPoint(*v[i], made[i]);
                p[i] = &made[i];
            }
        }
        Triangle(*p[0], *p[1], *p[2]);
    }

    // `done` holds the plane pairs already clipped against: a point put on a far plane may still test a
    // hair outside it, and clipping that pair again would never end.
    void ClipTriangle(const COcclusionCuller::STransformed* a, const COcclusionCuller::STransformed* b,
                      const COcclusionCuller::STransformed* c, std::uint32_t done)
    {
        // All three corners lie beyond one common plane, so no part can be visible.
        if (a->clipFlags & b->clipFlags & c->clipFlags)
            return;
        const std::uint32_t active = (a->clipFlags | b->clipFlags | c->clipFlags) & ~done;
        if (!active)
        {
            const COcclusionCuller::STransformed* v[3] = {a, b, c};
            RasterizeClipped(v);
            return;
        }
        // Takes one pair per level and adds it to done, so the recursion is at most three levels
        // deep.
        const std::uint32_t pair = (active & 0x06) ? 0x06u : (active & 0x18) ? 0x18u : 0x60u;
        // A side contributes at most two points, so six places suffice for three sides. The
        // recursive calls below point into this array and return before it goes away.
        COcclusionCuller::STransformed made[6];
        const COcclusionCuller::STransformed* polygon[6];
        int count = 0, madeCount = 0;
        const COcclusionCuller::STransformed* corners[3] = {a, b, c};
        for (int i = 0; i < 3; ++i)
        {
            const COcclusionCuller::STransformed* s = corners[i];
            const COcclusionCuller::STransformed* e = corners[(i + 1) % 3];
            // ClipFlags sets at most one plane per axis, which lets Intersect take the masked
            // flags as a single plane.
            const std::uint32_t startOut = s->clipFlags & pair, endOut = e->clipFlags & pair;
            if (startOut & endOut)
                continue;
            if (!startOut)
                polygon[count++] = s;
            // A side may start beyond one plane and end beyond the opposite one. Adding the
            // start's crossing first keeps the outline in order, and with it the winding that
            // Triangle tests.
            if (startOut)
            {
                Intersect(*s, *e, startOut, made[madeCount]);
                polygon[count++] = &made[madeCount++];
            }
            if (endOut)
            {
                Intersect(*s, *e, endOut, made[madeCount]);
                polygon[count++] = &made[madeCount++];
            }
        }
        // Fans the outline out from its first point: four points give 0-1-2 and 0-2-3, and fewer
        // than three give nothing.
        for (int i = 1; i + 1 < count; ++i)
            ClipTriangle(polygon[0], polygon[i], polygon[i + 1], done | pair);
    }
};
} // namespace

// The table is built on the first call and shared by all cullers.
const std::int32_t* COcclusionCuller::ReciprocalTable()
{
    static const SCullerReciprocals table;
    return table.entry;
}

std::uint32_t COcclusionCuller::ClipFlags(float x, float y, float z, float w)
{
    std::uint32_t flags = 0;
    // The sign bit is tested instead of z < 0, so −0.0 counts as outside the near plane. Points
    // exactly on one of the other planes count as inside.
    if (std::signbit(z))
        flags |= CLIP_NEAR;
    else if (z > w)
        flags |= CLIP_FAR;
    if (x < -w)
        flags |= CLIP_LEFT;
    else if (x > w)
        flags |= CLIP_RIGHT;
    if (y < -w)
        flags |= CLIP_BOTTOM;
    else if (y > w)
        flags |= CLIP_TOP;
    return flags;
}

COcclusionCuller::COcclusionCuller()
{
    COcclusionCuller::Create(256, 256, 4, 0);
}

COcclusionCuller::COcclusionCuller(int width, int height, int bytesPerPixel, int hierarchical)
{
    COcclusionCuller::Create(width, height, bytesPerPixel, hierarchical);
}

COcclusionCuller::~COcclusionCuller() = default;

void COcclusionCuller::Create(int width, int height, int bytesPerPixel, int hierarchical)
{
    // Row counts and span lengths index the reciprocal table, so sizes stay below its length.
    if (width < 1 || width >= RECIPROCALS || height < 1 || height >= RECIPROCALS)
        CullerRefuse(NGantrova::INVALIDPARAM, __LINE__, "Occlusion culler size must lie between 1 and 2047");
    // The spans write 2- or 4-byte entries; any other entry size would put them past the rows.
    if (bytesPerPixel != 2 && bytesPerPixel != 4)
        CullerRefuse(NGantrova::INVALIDPARAM, __LINE__, "Occlusion culler entries must be 2 or 4 bytes");
    // Builds the shared table ahead of the first draw.
    ReciprocalTable();
    CZBuffer::Create(width, height, bytesPerPixel, hierarchical);
    m_viewport = D3DVIEWPORT8{0, 0, static_cast<DWORD>(width), static_cast<DWORD>(height), 0.0f, 1.0f};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            m_viewportMatrix.m[row][column] = 0.0f;
    // Maps clip space to pixels for row vectors, with y flipped. At width 256, x / w = −1 becomes
    // −128 + 128 = 0 and 1 becomes 256. The combined matrix is not rebuilt here, so SetMatrix has
    // to follow Create before an inside mesh is drawn.
    const float halfWidth = static_cast<float>(m_viewport.Width) / 2.0f;
    const float halfHeight = static_cast<float>(m_viewport.Height) / 2.0f;
    m_viewportMatrix._11 = halfWidth;
    m_viewportMatrix._22 = -halfHeight;
    m_viewportMatrix._33 = m_viewport.MaxZ - m_viewport.MinZ;
    m_viewportMatrix._41 = static_cast<float>(m_viewport.X) + halfWidth;
    m_viewportMatrix._42 = static_cast<float>(m_viewport.Y) + halfHeight;
    m_viewportMatrix._43 = m_viewport.MinZ;
    m_viewportMatrix._44 = 1.0f;
    m_pixelCount = static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height);
}

void COcclusionCuller::Clear()
{
    CZBuffer::Clear();
    // Coverage describes the buffer's contents, so it restarts with them; the other two counters
    // are left to ResetCounters.
    m_coveredPixels = 0;
}

// Reads sixteen floats, row by row, of a transform to clip space, and rebuilds the product with
// the viewport matrix. Returns the culler so that calls can be chained.
COcclusionCuller* COcclusionCuller::SetMatrix(const float* matrix)
{
    std::memcpy(&m_matrix.m[0][0], matrix, 16 * sizeof(float));
    CMatrix4x4::Multiply(m_matrix, m_viewportMatrix, m_combined);
    return this;
}

void COcclusionCuller::ResetCounters()
{
    m_rasterizedPixels = 0;
    m_passedPixels = 0;
}

// After a call the passed count is that of this call alone, while rasterised pixels add up until
// ResetCounters and covered ones until Clear.
void COcclusionCuller::Render(const void* vertices, int stride, int vertexCount, const std::uint16_t* indices,
                              int triangleCount, const RECT* dirtyRect, unsigned flags)
{
    if (triangleCount > 0 && (!vertices || !indices))
        CullerRefuse(NGantrova::INVALIDPARAM, __LINE__, "Render: no vertices or indices");
    CScratchPad* pad = EngineState().scratchPad;
    if (!pad)
        CullerRefuse(NGantrova::INVALID_OPERATION, __LINE__, "Render: the engine's scratch pad is not there");

    CCullerRoundingGuard rounding;
    m_savedControlWord = static_cast<std::uint32_t>(rounding.Saved());
    CCullerScratch scratch(*pad, kCullerSlots * sizeof(SProjected), kCullerSlots * sizeof(STransformed));
    m_projected = scratch.projected;
    m_transformed = scratch.transformed;
    for (int i = 0; i < kCullerSlots; ++i)
    {
        // Scratch memory holds leftovers, and a stale source could match a vertex address and pass
        // for a cached result.
        m_transformed[i].source = nullptr;
        m_transformed[i].clipFlags = 0;
        m_transformed[i].projected = &m_projected[i];
    }
    m_passedPixels = 0;

    SCullerDraw draw{static_cast<std::uint8_t*>(Data()),
                     Pitch(),
                     Width(),
                     Height(),
                     BytesPerPixel() == 2,
                     (flags & RENDER_TEST) != 0,
                     Generation(),
                     ReciprocalTable(),
                     &m_viewportMatrix,
                     &m_matrix,
                     &m_combined};
    const bool inside = (flags & RENDER_INSIDE) != 0;
    const auto* base = static_cast<const std::uint8_t*>(vertices);
    const unsigned count = vertexCount > 0 ? static_cast<unsigned>(vertexCount) : 0u;
    // Up to 128 vertices get a slot each and are transformed once beforehand. Larger meshes use
    // the slots as a cache, filled as the triangles ask for vertices.
    const bool upFront = count <= static_cast<unsigned>(ENTRIES);
    if (upFront)
        for (unsigned i = 0; i < count; ++i)
            draw.Process(base + std::ptrdiff_t(i) * stride, inside, m_transformed[i]);

    for (int k = 0; k < triangleCount; ++k)
    {
        const std::uint16_t* triangle = indices + 3 * std::ptrdiff_t(k);
        // Occluders are collision meshes read from files: an index past the vertices draws nothing.
        if (triangle[0] >= count || triangle[1] >= count || triangle[2] >= count)
            continue;
        STransformed* entry[3];
        for (int j = 0; j < 3; ++j)
        {
            const unsigned index = triangle[j];
            if (upFront)
            {
                entry[j] = &m_transformed[index];
                continue;
            }
            const void* source = base + std::ptrdiff_t(index) * stride;
            // The slot is the index modulo 128, and the vertex address tells whose result it
            // holds. Indices 5, 133 and 261 all want slot 5: the first gets it, and the others go
            // to spare entries 128 and 129, because overwriting the slot would change a corner
            // already chosen.
            STransformed* slot = &m_transformed[index % ENTRIES];
            if (slot->source == source)
                entry[j] = slot;
            else if ((j >= 1 && entry[0] == slot) || (j == 2 && entry[1] == slot))
            {
                entry[j] = &m_transformed[ENTRIES + j - 1];
                draw.Process(source, inside, *entry[j]);
            }
            else
            {
                draw.Process(source, inside, *slot);
                entry[j] = slot;
            }
        }
        if (inside)
            draw.Triangle(*entry[0]->projected, *entry[1]->projected, *entry[2]->projected);
        else
            draw.ClipTriangle(entry[0], entry[1], entry[2], 0);
    }

    // The scratch blocks are given back on return, so the members must not keep pointing at them.
    m_projected = nullptr;
    m_transformed = nullptr;
    m_rasterizedPixels += draw.rasterized;
    m_passedPixels = draw.passed;
    m_coveredPixels += draw.covered;
    // A test writes nothing, and a draw without passing pixels changed nothing, so neither marks
    // the buffer dirty.
    if (m_passedPixels > 0 && !(flags & RENDER_TEST))
    {
        if (dirtyRect)
            MarkDirty(*dirtyRect);
        else
            MarkAllDirty();
    }
}
