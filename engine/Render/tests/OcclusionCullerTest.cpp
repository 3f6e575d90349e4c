/*
 * Draws small meshes into software depth buffers and checks the covered pixels, the stored depths,
 * the counters and the dirty state. Positions are chosen in pixels, turned into clip space, drawn
 * through Render and read back as 16-bit depths or as raw bytes. Render needs the scratch pad in
 * the global engine state, so the fixture installs one and checks at the end that all of it was
 * given back. Many tests run with both entry sizes and with flag 1 off and on, which must not
 * change the result.
 */
#include "OcclusionCuller.h"
#include "EngineState.h"
#include "GenericException.h"
#include "PngWriter.h"
#include "RenderFixture.h"
#include "ScratchPad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace
{
struct SCullerVertex
{
    float x, y, z;
};

constexpr float kCullerIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The clip-space point (w = 1 under the identity matrix) that lands on buffer pixel corner (px, py).
SCullerVertex AtPixel(int width, int height, float px, float py, float z)
{
    // Inverts the viewport mapping: in a 64 wide buffer px = 48 gives 48 / 32 - 1 = 0.5, and the
    // viewport takes it back as 0.5 × 32 + 32 = 48. The y axis is flipped, so py = 0 becomes y =
    // 1.
    return {px / (width / 2.0f) - 1.0f, 1.0f - py / (height / 2.0f), z};
}

// Runs the action and returns the error code of the CGenericException it throws, or -1 if it
// throws nothing. Exceptions of other types pass through to the test framework.
long CullerCaughtId(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (CGenericException* e)
    {
        // The exception arrives as a pointer, so the code has to be read before Delete.
        const long id = static_cast<long>(e->ErrorCode());
        e->Delete();
        return id;
    }
    return -1;
}

// The culler's buffer as 16-bit depths, 0xFFFF where nothing was written.
std::vector<std::uint16_t> Depths(COcclusionCuller& c)
{
    std::vector<std::uint16_t> out(static_cast<std::size_t>(c.Width()) * c.Height());
    // The destination is packed, with a pitch of two bytes per pixel and no padding, so pixel (x,
    // y) is at y × width + x. Buffers with 32-bit entries are converted to the same 16-bit form,
    // which lets one set of expectations serve both formats.
    c.CopyTo(out.data(), c.Width() * 2, 2);
    return out;
}

// Copies the stored rows whole, over the full pitch, with no conversion. Comparing these bytes is
// stricter than comparing Depths, which reduces 32-bit entries to 16 bits.
std::vector<std::uint8_t> RawEntries(const COcclusionCuller& c)
{
    const auto* data = static_cast<const std::uint8_t*>(c.Data());
    return std::vector<std::uint8_t>(data, data + static_cast<std::size_t>(c.Pitch()) * c.ArrayRows());
}

int Written(const std::vector<std::uint16_t>& depths)
{
    return static_cast<int>(std::count_if(depths.begin(), depths.end(), [](std::uint16_t d) { return d != 0xFFFF; }));
}

// Signed distance of a point from the inside of a clockwise (on screen, y down) convex polygon: positive
// inside, the distance to the nearest edge line.
double InsideBy(const std::vector<std::array<double, 2>>& polygon, double x, double y)
{
    double best = 1e9;
    for (std::size_t i = 0; i < polygon.size(); ++i)
    {
        const auto& a = polygon[i];
        const auto& b = polygon[(i + 1) % polygon.size()];
        const double ex = b[0] - a[0], ey = b[1] - a[1];
        // The cross product divided by the edge length is the distance to the edge's line. For the
        // edge (0, 0) to (10, 0) and the point (5, 3) it is 10 × 3 / 10 = 3, positive because y
        // grows downwards. The smallest value over all edges decides, so one negative edge puts
        // the point outside.
        const double cross = ex * (y - a[1]) - ey * (x - a[0]);
        best = std::min(best, cross / std::hypot(ex, ey));
    }
    return best;
}

class OcclusionCullerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The pad belongs to the fixture, while the engine state only holds a plain pointer to it.
        // The earlier pointer is kept so that TearDown can put it back before the pad is
        // destroyed.
        m_pad = std::make_unique<CScratchPad>(64);
        m_savedPad = EngineState().scratchPad;
        EngineState().scratchPad = m_pad.get();
    }
    void TearDown() override
    {
        // Whatever Render takes from the pad must be returned by the end of the test, also when a
        // draw was refused.
        EXPECT_EQ(m_pad->Used(), 0u);
        EngineState().scratchPad = m_savedPad;
    }

    static void Draw(COcclusionCuller& c, const std::vector<SCullerVertex>& v, const std::vector<std::uint16_t>& i,
                     unsigned flags = 0, const RECT* dirty = nullptr)
    {
        // The triangle count comes from the index list, three indices to a triangle. The vertex
        // count is passed too, which lets Render recognise an index that lies past the vertices.
        c.Render(v.data(), sizeof(SCullerVertex), static_cast<int>(v.size()), i.data(), static_cast<int>(i.size() / 3),
                 dirty, flags);
    }

    // The two clockwise triangles of the screen rectangle [x0, x1) × [y0, y1) at one depth.
    static std::vector<SCullerVertex> Quad(const COcclusionCuller& c, int x0, int y0, int x1, int y1, float z)
    {
        const int w = c.Width(), h = c.Height();
        // The corners run clockwise from the top left. With kQuadIndices, triangle 0, 1, 3 is the
        // upper-left half and triangle 1, 2, 3 the lower-right half, and both are clockwise on
        // screen, as drawing requires.
        return {AtPixel(w, h, float(x0), float(y0), z), AtPixel(w, h, float(x1), float(y0), z),
                AtPixel(w, h, float(x1), float(y1), z), AtPixel(w, h, float(x0), float(y1), z)};
    }
    static inline const std::vector<std::uint16_t> kQuadIndices{0, 1, 3, 1, 2, 3};

    std::unique_ptr<CScratchPad> m_pad;
    CScratchPad* m_savedPad = nullptr;
};

TEST_F(OcclusionCullerTest, DefaultCullerIs256SquareWith32BitEntriesAndIdentityMatrices)
{
    COcclusionCuller c;
    EXPECT_EQ(c.Width(), 256);
    EXPECT_EQ(c.Height(), 256);
    EXPECT_EQ(c.BytesPerPixel(), 4);
    // A culler made without arguments has no coarse level.
    EXPECT_EQ(c.CoarseLevel(), nullptr);
    EXPECT_EQ(c.PixelCount(), 65536u);
    EXPECT_EQ(c.PassedPixels(), 0u);
    EXPECT_EQ(c.RasterizedPixels(), 0u);
    EXPECT_EQ(c.CoveredPixels(), 0u);
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(c.CombinedMatrix().m[r][k], r == k ? 1.0f : 0.0f);
}

TEST_F(OcclusionCullerTest, ViewportMatrixMapsClipSpaceToPixels)
{
    COcclusionCuller c(64, 48, 4, 1);
    const D3DMATRIX& v = *c.ViewportMatrix();
    // Row vectors are multiplied from the left, so the translation is in the last row. Width 64
    // gives scale and offset 32; height 48 gives 24, with a negative scale because clip-space y
    // points up and pixel rows count down. Depth passes through unchanged.
    const float expected[4][4] = {{32, 0, 0, 0}, {0, -24, 0, 0}, {0, 0, 1, 0}, {32, 24, 0, 1}};
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(v.m[r][k], expected[r][k]) << r << "," << k;
    EXPECT_EQ(c.Viewport().Width, 64u);
    EXPECT_EQ(c.Viewport().Height, 48u);
    EXPECT_EQ(c.Viewport().MinZ, 0.0f);
    EXPECT_EQ(c.Viewport().MaxZ, 1.0f);
    EXPECT_EQ(c.PixelCount(), 64u * 48u);
}

TEST_F(OcclusionCullerTest, SetMatrixCombinesTheMatrixWithTheViewport)
{
    COcclusionCuller c(64, 48, 4, 0);
    // Moves half a clip unit right: 16 pixels.
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0, 0, 1};
    EXPECT_EQ(c.SetMatrix(m), &c);
    // Only the x translation differs from the plain viewport matrix: 0.5 × 32 + 32 = 48.
    const float expected[4][4] = {{32, 0, 0, 0}, {0, -24, 0, 0}, {0, 0, 1, 0}, {48, 24, 0, 1}};
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(c.CombinedMatrix().m[r][k], expected[r][k]) << r << "," << k;
    for (unsigned flags : {0u, 1u})
    {
        // Without the clear, the depths read back for the second flag value could still be those
        // of the first.
        c.Clear();
        Draw(c, Quad(c, 4, 4, 12, 10, 0.5f), kQuadIndices, flags);
        // The rectangle has 8 × 6 pixels; moving it must not change that.
        EXPECT_EQ(c.PassedPixels(), 48u);
        const std::vector<std::uint16_t> d = Depths(c);
        // [4, 12) × [4, 10) moved to [20, 28) × [4, 10).
        EXPECT_NE(d[4 * 64 + 20], 0xFFFF);
        // This is the last pixel of the moved rectangle, while the checks below look just outside
        // its left, right and lower borders and at its place before the move.
        EXPECT_NE(d[9 * 64 + 27], 0xFFFF);
        EXPECT_EQ(d[4 * 64 + 4], 0xFFFF);
        EXPECT_EQ(d[4 * 64 + 19], 0xFFFF);
        EXPECT_EQ(d[9 * 64 + 28], 0xFFFF);
        EXPECT_EQ(d[10 * 64 + 20], 0xFFFF);
    }
}

TEST_F(OcclusionCullerTest, ReciprocalTable)
{
    // Entry n is 2^31 / n rounded down. Entry 0 has no quotient and holds 0, and entry 1 holds the
    // largest signed 32-bit value because 2^31 itself does not fit. The last comparison checks
    // that each call returns the same table.
    const std::int32_t* t = COcclusionCuller::ReciprocalTable();
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[1], 0x7FFFFFFF);
    EXPECT_EQ(t[2], 0x40000000);
    EXPECT_EQ(t[3], 715827882);  // 2^31 / 3 = 715827882.67
    EXPECT_EQ(t[2047], 1049088); // 2047 × 1049088 = 2^31 − 512
    EXPECT_EQ(t, COcclusionCuller::ReciprocalTable());
}

struct SClipCase
{
    float x, y, z, w;
    std::uint32_t flags;
};

TEST_F(OcclusionCullerTest, ClipFlags)
{
    // The bits are 0x02 near, 0x04 far, 0x08 left, 0x10 right, 0x20 above and 0x40 below, with at
    // most one bit for each axis. The point (2, 2, -1) with w = 1 is near, right and above: 0x02 +
    // 0x10 + 0x20 = 0x32.
    const SClipCase cases[] = {
        {0, 0, 0.5f, 1, 0},        {0, 0, 0.0f, 1, 0},     {1, 1, 1, 1, 0}, // on the planes is inside
        {-1, -1, 0, 1, 0},         {0, 0, -0.0f, 1, 0x02}, // the sign bit alone is outside the near plane
        {0, 0, -1, 1, 0x02},       {0, 0, 2, 1, 0x04},     {-2, 0, 0.5f, 1, 0x08}, {2, 0, 0.5f, 1, 0x10},
        {0, 2, 0.5f, 1, 0x20},     {0, -2, 0.5f, 1, 0x40}, {2, 2, -1, 1, 0x32},    {-2, -2, 2, 1, 0x4C},
        {-2, -2, -0.5f, -1, 0x4A}, // z > w too, but z < 0 is tested first
        {2, 2, 0.5f, -1, 0x34},    // not left of −w, not below −w: tested against w
    };
    for (const SClipCase& c : cases)
        EXPECT_EQ(COcclusionCuller::ClipFlags(c.x, c.y, c.z, c.w), c.flags)
            << c.x << " " << c.y << " " << c.z << " " << c.w;
}

TEST_F(OcclusionCullerTest, AnticlockwiseTriangleDrawsNothing)
{
    COcclusionCuller c(64, 64, 2, 1);
    c.SetMatrix(kCullerIdentity);
    // From the top-left corner the order goes down first and then across to the right, which is
    // anticlockwise on screen.
    const std::vector<SCullerVertex> v{AtPixel(64, 64, 5, 5, 0.5f), AtPixel(64, 64, 5, 50, 0.5f),
                                       AtPixel(64, 64, 50, 5, 0.5f)};
    for (unsigned flags : {0u, 1u})
    {
        // No clear is needed between the two passes, since a rejected triangle leaves the buffer,
        // the counters and the cleared state alone.
        Draw(c, v, {0, 1, 2}, flags);
        EXPECT_EQ(c.PassedPixels(), 0u);
        EXPECT_EQ(c.RasterizedPixels(), 0u);
        EXPECT_EQ(c.CoveredPixels(), 0u);
        EXPECT_EQ(c.State(), CZBuffer::STATE_CLEARED);
        EXPECT_EQ(Written(Depths(c)), 0);
    }
    // The same triangle the other way round draws.
    Draw(c, v, {0, 2, 1});
    EXPECT_GT(c.PassedPixels(), 0u);
}

struct SRectCase
{
    int x0, y0, x1, y1;
};

// The parameters are the bytes per entry and the render flags; each combination runs as a test of
// its own.
class OcclusionCullerRects : public OcclusionCullerTest, public ::testing::WithParamInterface<std::tuple<int, unsigned>>
{
};

TEST_P(OcclusionCullerRects, IntegerRectanglesCoverExactlyTheirPixels)
{
    const int bytes = std::get<0>(GetParam());
    const unsigned flags = std::get<1>(GetParam());
    // The list includes single pixels, strips one pixel wide or high, the whole buffer and its
    // last pixel, where a fill rule that is off by one would show first.
    const SRectCase rects[] = {{0, 0, 1, 1},    {5, 7, 6, 8},     {3, 4, 13, 9},  {0, 0, 64, 64}, {10, 20, 11, 40},
                               {2, 30, 50, 31}, {63, 63, 64, 64}, {17, 1, 47, 2}, {20, 3, 33, 61}};
    for (const SRectCase& r : rects)
    {
        // A fresh culler for each rectangle keeps the counters, two of which add up over draws,
        // equal to the area of this rectangle alone.
        COcclusionCuller c(64, 64, bytes, 0);
        c.SetMatrix(kCullerIdentity);
        Draw(c, Quad(c, r.x0, r.y0, r.x1, r.y1, 0.25f), kQuadIndices, flags);
        const unsigned area = unsigned((r.x1 - r.x0) * (r.y1 - r.y0));
        SCOPED_TRACE(::testing::Message() << r.x0 << "," << r.y0 << "," << r.x1 << "," << r.y1);
        // The buffer starts empty, so every rasterised pixel passes and is newly covered. All
        // three counts equal the area only if the pixels on the diagonal between the two triangles
        // are drawn exactly once.
        EXPECT_EQ(c.PassedPixels(), area);
        EXPECT_EQ(c.RasterizedPixels(), area);
        EXPECT_EQ(c.CoveredPixels(), area);
        const std::vector<std::uint16_t> d = Depths(c);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
            {
                const bool inside = x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
                // 0.25 × 65535 = 16383.75 rounds to 16384.
                ASSERT_EQ(d[y * 64 + x], inside ? 16384 : 0xFFFF) << x << "," << y;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(OcclusionCuller, OcclusionCullerRects,
                         ::testing::Combine(::testing::Values(2, 4), ::testing::Values(0u, 1u)));

TEST_F(OcclusionCullerTest, TwoTrianglesOfAQuadShareNoPixelAndCoverIt)
{
    const std::vector<std::array<double, 2>> quad{{5, 3}, {50, 10}, {58, 55}, {2, 40}};
    std::vector<SCullerVertex> v;
    for (const auto& p : quad)
        v.push_back(AtPixel(64, 64, float(p[0]), float(p[1]), 0.5f));
    // The triangles share the edge from corner 0 to corner 2, which crosses pixels at a slant. A
    // pixel on that edge must go to one of them only.
    const std::vector<std::uint16_t> first{0, 1, 2}, second{0, 2, 3};

    COcclusionCuller a(64, 64, 2, 0), b(64, 64, 2, 0);
    a.SetMatrix(kCullerIdentity);
    b.SetMatrix(kCullerIdentity);
    // Each triangle first goes into a buffer of its own, so that a pixel claimed by both can be
    // seen; in a common buffer the second write would hide it.
    Draw(a, v, first);
    Draw(b, v, second);
    const std::vector<std::uint16_t> da = Depths(a), db = Depths(b);
    for (std::size_t i = 0; i < da.size(); ++i)
        ASSERT_FALSE(da[i] != 0xFFFF && db[i] != 0xFFFF) << "pixel " << i % 64 << "," << i / 64;
    const int ownFirst = Written(da), ownSecond = Written(db);
    EXPECT_EQ(a.PassedPixels(), unsigned(ownFirst));
    EXPECT_EQ(b.PassedPixels(), unsigned(ownSecond));

    // Into one buffer: in the 16-bit format the second passes exactly its own pixels.
    COcclusionCuller both(64, 64, 2, 0);
    both.SetMatrix(kCullerIdentity);
    Draw(both, v, first);
    EXPECT_EQ(both.PassedPixels(), unsigned(ownFirst));
    Draw(both, v, second);
    // PassedPixels counts the latest Render alone. A pixel already taken at the same depth would
    // fail in this format, and the count would fall below the triangle's own.
    EXPECT_EQ(both.PassedPixels(), unsigned(ownSecond));
    const std::vector<std::uint16_t> d = Depths(both);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            const double inside = InsideBy(quad, x + 0.5, y + 0.5);
            // Pixels whose centres are less than one unit from an edge line are not checked here,
            // because rounding the corners may move them to either side.
            if (inside >= 1.0)
            {
                ASSERT_NE(d[y * 64 + x], 0xFFFF) << x << "," << y;
            }
            if (inside <= -1.0)
            {
                ASSERT_EQ(d[y * 64 + x], 0xFFFF) << x << "," << y;
            }
        }
    // Shoelace area of the quad: 2043 pixels.
    EXPECT_NEAR(double(Written(d)), 2043.0, 100.0);
}

TEST_F(OcclusionCullerTest, TriangleBeyondTheFarPlaneIsDropped)
{
    COcclusionCuller c(64, 64, 4, 0);
    c.SetMatrix(kCullerIdentity);
    // All three depths are above w = 1, so no part of the triangle is within the depth range and
    // it is not even counted as rasterised.
    const std::vector<SCullerVertex> v{AtPixel(64, 64, 5, 5, 2.0f), AtPixel(64, 64, 50, 5, 1.5f),
                                       AtPixel(64, 64, 5, 50, 3.0f)};
    Draw(c, v, {0, 1, 2});
    EXPECT_EQ(c.PassedPixels(), 0u);
    EXPECT_EQ(c.RasterizedPixels(), 0u);
    EXPECT_EQ(c.State(), CZBuffer::STATE_CLEARED);
}

TEST_F(OcclusionCullerTest, TriangleCrossingTheNearPlaneDrawsOnlyItsVisiblePart)
{
    COcclusionCuller c(64, 64, 2, 0);
    c.SetMatrix(kCullerIdentity);
    // z = −1 at (8, 8) and 1 at the other corners: z = 0 runs from (32, 8) to (8, 32).
    const std::vector<SCullerVertex> v{AtPixel(64, 64, 8, 8, -1.0f), AtPixel(64, 64, 56, 8, 1.0f),
                                       AtPixel(64, 64, 8, 56, 1.0f)};
    Draw(c, v, {0, 1, 2});
    // The near plane cuts off the corner at (8, 8) and leaves four corners. Along the top edge z
    // goes from -1 at x = 8 to 1 at x = 56, so it is 0 halfway, at x = 32.
    const std::vector<std::array<double, 2>> visible{{32, 8}, {56, 8}, {8, 56}, {8, 32}};
    // 48²/2 − 24²/2.
    const double area = 864.0;
    // The outline is about 150 units long. Used as the tolerance, it allows roughly one doubtful
    // pixel for each unit of border.
    const double perimeter = 24.0 + std::hypot(48.0, 48.0) + 24.0 + std::hypot(24.0, 24.0);
    EXPECT_NEAR(double(c.PassedPixels()), area, perimeter);
    const std::vector<std::uint16_t> d = Depths(c);
    // Equal numbers mean that each pass hit a different pixel, so the visible part is drawn
    // without overlap.
    EXPECT_EQ(Written(d), int(c.PassedPixels()));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            const double inside = InsideBy(visible, x + 0.5, y + 0.5);
            if (inside >= 1.0)
            {
                ASSERT_NE(d[y * 64 + x], 0xFFFF) << x << "," << y;
            }
            if (inside <= -1.0)
            {
                ASSERT_EQ(d[y * 64 + x], 0xFFFF) << x << "," << y;
            }
        }
}

TEST_F(OcclusionCullerTest, TestModeWritesAndMarksNothing)
{
    for (int bytes : {2, 4})
    {
        COcclusionCuller c(64, 64, bytes, 1);
        c.SetMatrix(kCullerIdentity);
        Draw(c, Quad(c, 16, 16, 48, 48, 0.5f), kQuadIndices);
        ASSERT_EQ(c.PassedPixels(), 32u * 32u);
        // A rectangle at 40000 lies behind the occluder, whose 0.5 is stored near 32768. After
        // this query the coarse level is current, and a later draw that marked anything would
        // change that state.
        ASSERT_EQ(c.TestRect(RECT{16, 16, 48, 48}, 40000), CZBuffer::TEST_OCCLUDED);
        ASSERT_EQ(c.State(), CZBuffer::STATE_COARSE_CURRENT);
        const std::vector<std::uint8_t> before = RawEntries(c);
        const unsigned covered = c.CoveredPixels();

        // Nearer than the occluder: every pixel passes, nothing changes.
        Draw(c, Quad(c, 8, 8, 40, 40, 0.25f), kQuadIndices, COcclusionCuller::RENDER_TEST);
        // The drawn square is 32 × 32 and nearer everywhere, so all 1024 pixels pass although none
        // is written.
        EXPECT_EQ(c.PassedPixels(), 32u * 32u);
        EXPECT_EQ(RawEntries(c), before);
        EXPECT_EQ(c.State(), CZBuffer::STATE_COARSE_CURRENT);
        // Nothing may be waiting for a coarse update, since the test draw wrote nothing.
        EXPECT_EQ(c.DirtySet().First(), nullptr);
        EXPECT_EQ(c.CoveredPixels(), covered);
        // Behind it: only the part outside the occluder passes.
        Draw(c, Quad(c, 8, 8, 40, 40, 0.75f), kQuadIndices, COcclusionCuller::RENDER_TEST | 1);
        // The squares overlap in [16, 40) × [16, 40), that is 24 × 24 pixels. There the nearer
        // occluder wins, which leaves 1024 - 576 = 448 passing pixels.
        EXPECT_EQ(c.PassedPixels(), 32u * 32u - 24u * 24u);
        EXPECT_EQ(RawEntries(c), before);
    }
}

TEST_F(OcclusionCullerTest, TheSameTriangleWrittenTwice)
{
    const std::vector<SCullerVertex> v{AtPixel(64, 64, 3, 2, 0.3f), AtPixel(64, 64, 60, 20, 0.6f),
                                       AtPixel(64, 64, 10, 61, 0.9f)};
    COcclusionCuller wide(64, 64, 4, 0), narrow(64, 64, 2, 0);
    wide.SetMatrix(kCullerIdentity);
    narrow.SetMatrix(kCullerIdentity);
    Draw(wide, v, {0, 1, 2});
    const unsigned area = wide.PassedPixels();
    // Guards against a result that agrees only because little or nothing was drawn.
    ASSERT_GT(area, 1000u);
    EXPECT_EQ(wide.RasterizedPixels(), area);
    // Equal depth passes in the 32-bit format.
    Draw(wide, v, {0, 1, 2});
    EXPECT_EQ(wide.PassedPixels(), area);
    // Rasterised pixels add up over draws, while passed pixels start again with each Render. In
    // the 32-bit format the covered count grows with every passing pixel, even one that was
    // written before.
    EXPECT_EQ(wide.RasterizedPixels(), 2 * area);
    EXPECT_EQ(wide.CoveredPixels(), 2 * area);

    Draw(narrow, v, {0, 1, 2});
    EXPECT_EQ(narrow.PassedPixels(), area);
    EXPECT_EQ(narrow.CoveredPixels(), area);
    Draw(narrow, v, {0, 1, 2});
    // The 16-bit format demands a nearer depth, so the repeated triangle fails everywhere, yet its
    // pixels are still counted as rasterised.
    EXPECT_EQ(narrow.PassedPixels(), 0u);
    EXPECT_EQ(narrow.RasterizedPixels(), 2 * area);
    // Only newly covered pixels count in the 16-bit format.
    EXPECT_EQ(narrow.CoveredPixels(), area);
}

// A grid mesh of 300 vertices with triangles in a scattered order, including triangles whose indices
// share a cache slot.
class OcclusionCullerBigMesh : public OcclusionCullerTest,
                               public ::testing::WithParamInterface<std::tuple<int, unsigned>>
{
};

TEST_P(OcclusionCullerBigMesh, CachedPathEqualsTheUpFrontPath)
{
    const int bytes = std::get<0>(GetParam());
    const unsigned flags = std::get<1>(GetParam());
    // The fixed seed gives the same depths and the same triangle order each time the test runs
    // with the same standard library.
    std::mt19937 random(61u);
    std::uniform_real_distribution<float> depth(0.1f, 0.9f);
    std::vector<SCullerVertex> v;
    for (int gy = 0; gy < 15; ++gy)
        for (int gx = 0; gx < 20; ++gx)
            v.push_back(AtPixel(64, 64, 2.0f + gx * 3.1f, 2.0f + gy * 4.2f, depth(random)));
    ASSERT_EQ(v.size(), 300u);
    std::vector<std::array<std::uint16_t, 3>> triangles;
    for (int gy = 0; gy + 1 < 15; ++gy)
        for (int gx = 0; gx + 1 < 20; ++gx)
        {
            // The grid has 20 vertices in a row, so i + 20 is the vertex directly below i. Each
            // cell is split into two triangles along the diagonal from i + 1 to i + 20.
            const auto i = static_cast<std::uint16_t>(gy * 20 + gx);
            triangles.push_back({i, std::uint16_t(i + 1), std::uint16_t(i + 20)});
            triangles.push_back({std::uint16_t(i + 1), std::uint16_t(i + 21), std::uint16_t(i + 20)});
        }
    std::shuffle(triangles.begin(), triangles.end(), random);
    // In each of these triangles at least two indices leave the same remainder modulo 128: 5, 133
    // and 261 all leave 5. Two of the triangles name one vertex twice, so they have no area.
    const std::array<std::uint16_t, 3> congruent[] = {{5, 133, 261},  {261, 5, 133}, {40, 60, 168}, {3, 131, 50},
                                                      {70, 198, 198}, {9, 137, 9},   {14, 270, 142}};
    // Spreads the special triangles 37 places apart among the 532 of the grid, so that they meet
    // different earlier triangles rather than following one another.
    for (std::size_t k = 0; k < std::size(congruent); ++k)
        triangles.insert(triangles.begin() + std::ptrdiff_t(k * 37), congruent[k]);
    // Every triangle clockwise on screen, so that each one draws.
    for (auto& t : triangles)
    {
        const SCullerVertex &a = v[t[0]], &b = v[t[1]], &c = v[t[2]];
        // Clip-space y points up, so clockwise on screen is anticlockwise here.
        if ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) > 0)
            std::swap(t[1], t[2]);
    }
    std::vector<std::uint16_t> indices;
    for (const auto& t : triangles)
        indices.insert(indices.end(), t.begin(), t.end());

    COcclusionCuller cached(64, 64, bytes, 0), upFront(64, 64, bytes, 0);
    cached.SetMatrix(kCullerIdentity);
    upFront.SetMatrix(kCullerIdentity);
    // One call draws all 300 vertices and every triangle. The other buffer gets each triangle in a
    // call of its own with just its three vertices, in the same order, because depth results and
    // covered counts may depend on the order.
    Draw(cached, v, indices, flags);
    unsigned passed = 0;
    for (const auto& t : triangles)
    {
        Draw(upFront, {v[t[0]], v[t[1]], v[t[2]]}, {0, 1, 2}, flags);
        // The passed count covers one call, so it has to be summed here; the rasterised and
        // covered counts already add up inside the culler.
        passed += upFront.PassedPixels();
    }
    EXPECT_GT(cached.PassedPixels(), 2000u);
    EXPECT_EQ(cached.PassedPixels(), passed);
    EXPECT_EQ(cached.RasterizedPixels(), upFront.RasterizedPixels());
    EXPECT_EQ(cached.CoveredPixels(), upFront.CoveredPixels());
    // Byte equality shows that the depths agree in full and not just in their 16-bit form.
    EXPECT_EQ(RawEntries(cached), RawEntries(upFront));
}

INSTANTIATE_TEST_SUITE_P(OcclusionCuller, OcclusionCullerBigMesh,
                         ::testing::Combine(::testing::Values(2, 4), ::testing::Values(0u, 1u)));

TEST_F(OcclusionCullerTest, ResetCountersKeepsTheCoveredCount)
{
    COcclusionCuller c(64, 64, 4, 0);
    c.SetMatrix(kCullerIdentity);
    Draw(c, Quad(c, 0, 0, 10, 10, 0.5f), kQuadIndices);
    ASSERT_EQ(c.CoveredPixels(), 100u);
    // Resets the passed and rasterised counts only. The covered count describes what the buffer
    // holds, so it goes back to zero with Clear.
    c.ResetCounters();
    EXPECT_EQ(c.PassedPixels(), 0u);
    EXPECT_EQ(c.RasterizedPixels(), 0u);
    EXPECT_EQ(c.CoveredPixels(), 100u);
    c.Clear();
    EXPECT_EQ(c.CoveredPixels(), 0u);
}

TEST_F(OcclusionCullerTest, DirtyMarkFollowsTheGivenRectangle)
{
    COcclusionCuller c(64, 64, 4, 1);
    c.SetMatrix(kCullerIdentity);
    RECT dirty{3, 3, 5, 5};
    Draw(c, Quad(c, 3, 3, 5, 5, 0.5f), kQuadIndices, 0, &dirty);
    const RectNode* n = c.DirtySet().First();
    ASSERT_NE(n, nullptr);
    // The mark is widened outwards to multiples of eight: 3 becomes 0 and 5 becomes 8 on both
    // axes. It is the only entry in the set.
    EXPECT_EQ((std::array<int, 4>{n->x0, n->y0, n->x1, n->y1}), (std::array<int, 4>{0, 0, 8, 8}));
    EXPECT_EQ(n->nextEntry, nullptr);

    c.Clear();
    // Without a rectangle the whole buffer is marked, although the draw touches only four pixels.
    Draw(c, Quad(c, 3, 3, 5, 5, 0.5f), kQuadIndices);
    n = c.DirtySet().First();
    ASSERT_NE(n, nullptr);
    EXPECT_EQ((std::array<int, 4>{n->x0, n->y0, n->x1, n->y1}), (std::array<int, 4>{0, 0, 64, 64}));

    // A draw that passes nothing marks nothing.
    c.Clear();
    // At z = 2 the quad is beyond the far plane, so no pixel passes.
    Draw(c, Quad(c, 3, 3, 5, 5, 2.0f), kQuadIndices);
    EXPECT_EQ(c.State(), CZBuffer::STATE_CLEARED);
}

TEST_F(OcclusionCullerTest, CullersUsedAlternatelyGiveWhatEachGivesAlone)
{
    // One frame has three steps: a quad, a slanted triangle and a quad in test mode that must
    // leave the buffer alone. The matrix is set again at each step, and positions follow the size
    // of the culler given.
    auto frames = [this](COcclusionCuller& c, int step)
    {
        c.SetMatrix(kCullerIdentity);
        const int s = c.Width();
        if (step == 0)
            Draw(c, Quad(c, 1, 2, s / 2, s / 3, 0.4f), kQuadIndices);
        else if (step == 1)
            Draw(c,
                 {AtPixel(s, c.Height(), 0, 0, 0.2f), AtPixel(s, c.Height(), float(s), 5, 0.7f),
                  AtPixel(s, c.Height(), 3, float(c.Height()), 0.5f)},
                 {0, 1, 2});
        else
            Draw(c, Quad(c, 5, 5, s - 3, c.Height() - 2, 0.45f), kQuadIndices, COcclusionCuller::RENDER_TEST);
    };
    // The two cullers differ in width, height, entry size and coarse level, so working values
    // carried over from one to the other would change a count or a depth.
    COcclusionCuller aloneA(64, 48, 4, 1), aloneB(40, 40, 2, 0);
    std::vector<unsigned> passedA, passedB;
    for (int step = 0; step < 3; ++step)
    {
        frames(aloneA, step);
        passedA.push_back(aloneA.PassedPixels());
    }
    for (int step = 0; step < 3; ++step)
    {
        frames(aloneB, step);
        passedB.push_back(aloneB.PassedPixels());
    }
    COcclusionCuller a(64, 48, 4, 1), b(40, 40, 2, 0);
    for (int step = 0; step < 3; ++step)
    {
        // Here the steps are interleaved. Each passed count is compared at once, since the next
        // Render of that culler replaces it.
        frames(a, step);
        frames(b, step);
        EXPECT_EQ(a.PassedPixels(), passedA[step]);
        EXPECT_EQ(b.PassedPixels(), passedB[step]);
    }
    EXPECT_EQ(RawEntries(a), RawEntries(aloneA));
    EXPECT_EQ(RawEntries(b), RawEntries(aloneB));
    EXPECT_EQ(a.CoveredPixels(), aloneA.CoveredPixels());
    EXPECT_EQ(b.RasterizedPixels(), aloneB.RasterizedPixels());
}

TEST_F(OcclusionCullerTest, RenderPutsTheRoundingModeBackOnEveryWayOut)
{
    COcclusionCuller reference(64, 64, 4, 0), c(64, 64, 4, 0);
    reference.SetMatrix(kCullerIdentity);
    c.SetMatrix(kCullerIdentity);
    // Vertices whose projections fall on halves, where the rounding mode decides.
    const std::vector<SCullerVertex> v{AtPixel(64, 64, 2.5f, 3.5f, 0.3f), AtPixel(64, 64, 60.5f, 7.5f, 0.6f),
                                       AtPixel(64, 64, 9.5f, 57.5f, 0.8f)};
    // Drawn before the rounding mode is changed, this is the result the other buffer must match.
    Draw(reference, v, {0, 1, 2});

    ASSERT_EQ(std::fesetround(FE_UPWARD), 0);
    Draw(c, v, {0, 1, 2});
    // The mode left by Render is read before anything else can change it. Rounding then returns to
    // nearest before the checks, so that a failed check cannot leave the test process in the
    // upward mode.
    const int after = std::fegetround();
    std::fesetround(FE_TONEAREST);
    EXPECT_EQ(after, FE_UPWARD);
    EXPECT_EQ(c.SavedRoundingMode(), FE_UPWARD);
    // The rasteriser ran in its own mode: the same result as from round to nearest.
    EXPECT_EQ(RawEntries(c), RawEntries(reference));
    EXPECT_EQ(c.PassedPixels(), reference.PassedPixels());

    // A scratch pad too small for the entry arrays: the overflow leaves the mode as it was.
    CScratchPad tiny(1);
    EngineState().scratchPad = &tiny;
    std::fesetround(FE_UPWARD);
    // The exception is caught inside the helper, so the lines that read the mode and put back the
    // rounding and the pad still run.
    const long id = CullerCaughtId([&] { Draw(c, v, {0, 1, 2}); });
    const int afterThrow = std::fegetround();
    std::fesetround(FE_TONEAREST);
    EngineState().scratchPad = m_pad.get();
    EXPECT_EQ(id, NGantrova::SCRATCHPAD_OVERFLOW);
    EXPECT_EQ(afterThrow, FE_UPWARD);
    // The failed allocation must leave nothing in use on the small pad.
    EXPECT_EQ(tiny.Used(), 0u);
}

TEST_F(OcclusionCullerTest, CreateRefusesSizesTheReciprocalTableCannotServe)
{
    COcclusionCuller c(64, 64, 4, 1);
    // Covers both dimensions one above the limit of 2047, zero, a negative value and a size too
    // large in both.
    const std::pair<int, int> refused[] = {{2048, 10}, {10, 2048}, {0, 10}, {10, 0}, {-1, 5}, {5000, 5000}};
    for (const auto& size : refused)
    {
        // clang 14 lambdas cannot capture structured bindings.
        const int w = size.first, h = size.second;
        EXPECT_EQ(CullerCaughtId([&] { c.Create(w, h, 4, 1); }), NGantrova::INVALIDPARAM) << w << "x" << h;
    }
    EXPECT_EQ(CullerCaughtId([&] { c.Create(10, 10, 3, 1); }), NGantrova::INVALIDPARAM);
    // The refused calls, including the one with three bytes per entry, must leave the existing
    // buffer and its size as they were.
    EXPECT_EQ(c.Width(), 64);
    EXPECT_EQ(c.Height(), 64);
    EXPECT_EQ(c.PixelCount(), 64u * 64u);
    EXPECT_EQ(CullerCaughtId([] { COcclusionCuller big(2048, 2048, 2, 0); }), NGantrova::INVALIDPARAM);

    // 2047 is the largest width accepted. The quad spans it in a single row, which uses the culler
    // at that limit.
    c.Create(2047, 1, 2, 0);
    c.SetMatrix(kCullerIdentity);
    Draw(c, Quad(c, 0, 0, 2047, 1, 0.5f), kQuadIndices);
    EXPECT_EQ(c.PassedPixels(), 2047u);
}

TEST_F(OcclusionCullerTest, TriangleWithAnIndexPastTheVerticesIsSkipped)
{
    for (unsigned flags : {0u, 1u})
    {
        COcclusionCuller c(64, 64, 4, 0);
        c.SetMatrix(kCullerIdentity);
        const std::vector<SCullerVertex> v = Quad(c, 0, 0, 10, 10, 0.5f);
        // The quad has vertices 0 to 3. The second triangle uses index 4, one past the end, and
        // the third starts with 60000; both are skipped without stopping the draw.
        Draw(c, v, {0, 1, 3, 1, 2, 4, 60000, 0, 1}, flags);
        // Only the quad's upper-left half draws: rows of 10, 9, ..., 1 pixels.
        EXPECT_EQ(c.PassedPixels(), 55u);
        // Ten of the 55 pixels have their centres exactly on the diagonal. They belong to this
        // half, which leaves 45 for the other half of a full 10 × 10 quad.
        EXPECT_EQ(c.RasterizedPixels(), 55u);
    }
}

TEST_F(OcclusionCullerTest, RenderWithoutTheScratchPadIsRefused)
{
    COcclusionCuller c(16, 16, 4, 0);
    EngineState().scratchPad = nullptr;
    const long id = CullerCaughtId([&] { Draw(c, Quad(c, 0, 0, 4, 4, 0.5f), kQuadIndices); });
    // The pad has to be back before TearDown, and before the next Render.
    EngineState().scratchPad = m_pad.get();
    EXPECT_EQ(id, NGantrova::INVALID_OPERATION);
    // The refusal comes before any pixel is written, so the buffer still counts as cleared.
    EXPECT_EQ(c.State(), CZBuffer::STATE_CLEARED);
}

// Three interpenetrating triangles written into a 32-bit buffer: away from the edges, each pixel holds the
// nearest of the triangles' planes at its centre.
TEST_F(OcclusionCullerTest, DepthPictureMatchesThePlanes)
{
    struct SPlane
    {
        double c, dx, dy;
        // Depth as a linear function of the pixel position, in 16-bit steps: the first plane has
        // 20000 + 0.25 × 4 + 0.125 × 4 = 20001.5 at (4, 4). Dividing by 65535 gives the clip-space
        // z of a vertex.
        double At(double x, double y) const { return c + dx * x + dy * y; }
    };
    struct STriangle
    {
        std::vector<std::array<double, 2>> corners;
        SPlane plane;
    };
    const STriangle triangles[] = {
        {{{4, 4}, {60, 10}, {10, 58}}, {20000, 0.25, 0.125}},
        {{{30, 2}, {62, 40}, {20, 62}}, {20020, -0.25, 0.05}},
        {{{2, 30}, {50, 20}, {40, 62}}, {19995, 0.1, 0.25}},
    };
    COcclusionCuller c(64, 64, 4, 0);
    c.SetMatrix(kCullerIdentity);
    for (const STriangle& t : triangles)
    {
        std::vector<SCullerVertex> v;
        for (const auto& p : t.corners)
            v.push_back(AtPixel(64, 64, float(p[0]), float(p[1]), float(t.plane.At(p[0], p[1]) / 65535.0)));
        Draw(c, v, {0, 1, 2});
        // A triangle that was rejected or wholly hidden would add nothing to the picture, so each
        // one must pass somewhere.
        ASSERT_GT(c.PassedPixels(), 0u);
    }
    const std::vector<std::uint16_t> d = Depths(c);
    int compared = 0, mismatches = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            double expected = 0xFFFF;
            bool clear = true;
            for (const STriangle& t : triangles)
            {
                const double inside = InsideBy(t.corners, x + 0.5, y + 0.5);
                // A pixel near the edge line of one of the triangles is left out altogether, since
                // its coverage is uncertain and with it the depth that should win.
                if (std::abs(inside) < 1.0)
                    clear = false;
                else if (inside > 0)
                    expected = std::min(expected, t.plane.At(x + 0.5, y + 0.5));
            }
            if (!clear)
                continue;
            ++compared;
            // Two depth steps are allowed for rounding in the projection, in the interpolation
            // along the triangle and in the conversion to 16 bits.
            if (std::abs(double(d[y * 64 + x]) - expected) > 2.0)
            {
                ++mismatches;
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << d[y * 64 + x] << ", plane " << expected;
            }
        }
    // Makes sure that enough pixels were far from all edges for the comparison to mean something.
    EXPECT_GT(compared, 2000);
    // The picture is written after a mismatch, or on request when the environment variable is set.
    if (mismatches > 0 || std::getenv("CULLER_PICTURE"))
    {
        // Depths 19990 to 20040 stretched over the grey scale; empty pixels blue.
        std::vector<std::uint8_t> bgra;
        for (std::uint16_t depth : d)
        {
            const int grey = depth == 0xFFFF ? 0 : std::clamp((int(depth) - 19990) * 5, 0, 255);
            bgra.insert(bgra.end(),
                        {std::uint8_t(depth == 0xFFFF ? 160 : grey), std::uint8_t(grey), std::uint8_t(grey), 255});
        }
        NPngWriter::Write("OcclusionCullerDepthPicture.png", 64, 64, bgra);
    }
}

class OcclusionCullerGraphics : public RenderTest
{
};

TEST_F(OcclusionCullerGraphics, GraphicsCreatesWorkingCullersOfTheAskedSize)
{
    // This fixture starts from RenderTest, which does not install the pad used above, so the test
    // provides one itself before the culler renders.
    CScratchPad pad(64);
    CScratchPad* saved = EngineState().scratchPad;
    EngineState().scratchPad = &pad;
    COcclusionCuller* c = m_graphics->CreateOcclusionCuller(100, 80, 2, 1);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Width(), 100);
    EXPECT_EQ(c->Height(), 80);
    EXPECT_EQ(c->BytesPerPixel(), 2);
    EXPECT_NE(c->CoarseLevel(), nullptr);
    EXPECT_EQ(c->PixelCount(), 8000u);
    c->SetMatrix(kCullerIdentity);
    const std::vector<SCullerVertex> v{AtPixel(100, 80, 8, 8, 0.5f), AtPixel(100, 80, 32, 8, 0.5f),
                                       AtPixel(100, 80, 32, 24, 0.5f), AtPixel(100, 80, 8, 24, 0.5f)};
    const std::vector<std::uint16_t> i{0, 1, 3, 1, 2, 3};
    c->Render(v.data(), sizeof(SCullerVertex), 4, i.data(), 2, nullptr, 0);
    EXPECT_EQ(c->PassedPixels(), 24u * 16u);
    EXPECT_EQ(c->TestRect(RECT{8, 8, 32, 24}, 40000), CZBuffer::TEST_OCCLUDED);
    // The quad's 0.5 is stored near 32768, so a rectangle at 40000 is hidden behind it and one at
    // 30000 lies in front.
    EXPECT_EQ(c->TestRect(RECT{8, 8, 32, 24}, 30000), CZBuffer::TEST_VISIBLE);
    c->Release();
    EngineState().scratchPad = saved;

    for (const auto& [w, h] : {std::pair<unsigned, unsigned>{2048, 10}, {10, 0}, {0xFFFFFFFFu, 10}})
    {
        // The bindings are copied into captures of their own. If a culler were returned instead of
        // an exception, delete would free it and the check below would fail.
        const SCaught caught = Catch([&, w = w, h = h] { delete m_graphics->CreateOcclusionCuller(w, h, 4, 0); });
        EXPECT_TRUE(caught.thrown);
        EXPECT_EQ(caught.id, NGantrova::INVALIDPARAM) << w << "x" << h;
    }
}
} // namespace
