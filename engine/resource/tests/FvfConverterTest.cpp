// The vertex format converter: sizes and layouts by format, component conversion, transforms, the bounding
// box, and independence from the grouping.
#include "FvfConverter.h"
#include "D3D8Types.h"
#include "MeshFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Sizes worked from the format table by hand.
struct SSizeCase
{
    // The format word, including the two-bit size codes of the texture sets from bit 16 upwards.
    std::uint32_t fvf;
    // Expected bytes per vertex.
    std::uint32_t size;
};

class FvfSizeTest : public ::testing::TestWithParam<SSizeCase>
{
};

TEST_P(FvfSizeTest, VertexSizeFollowsTheTable)
{
    EXPECT_EQ(GetParam().size, CFvfConverter::VertexSize(GetParam().fvf));
}

// The first row is 12 + 12 + 4 + 8 = 36, and XYZB5 is 12 + 5 * 4 = 32. The size codes are not the
// float counts: 0 means two floats, 1 three, 2 four and 3 one, so the row with 3 << 16 is 16 + 4 =
// 20. An empty format takes no bytes.
INSTANTIATE_TEST_SUITE_P(
    Formats, FvfSizeTest,
    ::testing::Values(SSizeCase{D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1, 36},
                      SSizeCase{D3DFVF_XYZB5, 32}, SSizeCase{D3DFVF_XYZRHW | D3DFVF_TEX1 | (3u << 16), 20},
                      SSizeCase{0, 0}, SSizeCase{D3DFVF_XYZB1 | D3DFVF_SPECULAR, 16 + 4},
                      // two sets: 3D then 4D, 12 + 12 + 16
                      SSizeCase{D3DFVF_XYZ | D3DFVF_NORMAL | 0x200 | (1u << 16) | (2u << 18), 12 + 12 + 12 + 16},
                      // four sets of 1, 2, 3 and 4 floats after a diffuse colour
                      SSizeCase{D3DFVF_XYZB3 | D3DFVF_DIFFUSE | 0x400 | (3u << 16) | (0u << 18) | (1u << 20) |
                                    (2u << 22),
                                24 + 4 + 4 + 8 + 12 + 16},
                      // Sets past the eighth have no size bits in the word: two floats each. Nine sets, the first
                      // eight of one float, then fifteen of two.
                      SSizeCase{D3DFVF_XYZ | 0x900 | 0xFFFF0000u, 12 + 8 * 4 + 8},
                      SSizeCase{D3DFVF_XYZ | 0xF00, 12 + 15 * 8}));

// Builds a converter over one buffer that serves for reading and writing. ComputeLayout reads the
// format and the stride, so it comes last; a stride of 0 is replaced by the size of the format.
// The buffer is not owned and must outlive the converter. A null base will do when just the layout
// is looked at. Errors from ComputeLayout pass through to the caller.
CFvfConverter Layout(std::uint32_t fvf, void* base, std::uint32_t count, std::uint32_t stride = 0)
{
    CFvfConverter converter;
    converter.fvf = fvf;
    converter.readBase = static_cast<const std::uint8_t*>(base);
    converter.writeBase = static_cast<std::uint8_t*>(base);
    converter.count = count;
    converter.stride = stride;
    converter.ComputeLayout();
    return converter;
}

// Copies the bits out, so the offset needs no alignment; it must leave four bytes in the buffer.
float FloatIn(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    float value;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

void PutFloat(std::vector<std::uint8_t>& bytes, std::size_t offset, float value)
{
    std::memcpy(bytes.data() + offset, &value, 4);
}

// For colours and fill patterns, which must match bit for bit and not as floats.
std::uint32_t WordIn(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    std::uint32_t value;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

// Traces one format from end to end: three position floats and two weights make 20 bytes, then the
// normal to 32, diffuse to 36, specular to 40, a set of two floats to 48 and a set of three to 60.
TEST(FvfConverterTest, LayoutPlacesComponentsInOrder)
{
    const std::uint32_t fvf = D3DFVF_XYZB2 | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | 0x200 | (1u << 18);
    const CFvfConverter c = Layout(fvf, nullptr, 0);
    EXPECT_EQ(5u, c.positionFloats);
    EXPECT_EQ(20, c.normalOffset);
    EXPECT_EQ(32, c.diffuseOffset);
    EXPECT_EQ(36, c.specularOffset);
    EXPECT_EQ(40, c.textureSets[0].offset);
    EXPECT_EQ(2u, c.textureSets[0].floats);
    EXPECT_EQ(48, c.textureSets[1].offset);
    EXPECT_EQ(3u, c.textureSets[1].floats);
    // A component that the format lacks is marked by offset -1, as 0 would be a valid place.
    EXPECT_EQ(-1, c.textureSets[2].offset);
    EXPECT_EQ(60u, c.stride);
    // A given stride wider than the format stays.
    EXPECT_EQ(64u, Layout(fvf, nullptr, 0, 64).stride);
}

// The layout is stricter than VertexSize: five texture sets are refused here, although VertexSize
// measures up to fifteen.
TEST(FvfConverterTest, LayoutRefusesFormatsOutsideItsModelAndShortStrides)
{
    struct SCase
    {
        std::uint32_t fvf;
        std::uint32_t stride;
        long id;
    } cases[] = {
        {D3DFVF_XYZ | D3DFVF_PSIZE, 0, NGantrova::INVALID_FORMAT},
        {D3DFVF_XYZ | 0x500, 0, NGantrova::INVALID_FORMAT},
        {D3DFVF_XYZ | D3DFVF_NORMAL, 23, NGantrova::INVALIDPARAM},
    };
    for (const SCase& c : cases)
    {
        const SResrcError error = CatchResrcError([&] { Layout(c.fvf, nullptr, 0, c.stride); });
        EXPECT_TRUE(error.thrown) << c.fvf;
        EXPECT_EQ(c.id, error.id) << c.fvf;
    }
    EXPECT_FALSE(CatchResrcError([] { Layout(D3DFVF_XYZ | D3DFVF_NORMAL, nullptr, 0, 24); }).thrown);
}

// Components the source lacks get defaults, zero for normals and white for both colours, instead
// of keeping what was in the target.
TEST(FvfConverterTest, MissingNormalsAndColoursBecomeZeroAndWhite)
{
    // The target is filled with 0xAB so that a skipped component shows up. Its stride is 12 + 12 +
    // 4 + 4 = 32.
    std::vector<std::uint8_t> from(12 * 2), to(32 * 2, 0xAB);
    for (int i = 0; i < 6; ++i)
        PutFloat(from, 4 * i, float(i + 1));
    CFvfConverter source = Layout(D3DFVF_XYZ, from.data(), 2);
    CFvfConverter target = Layout(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR, to.data(), 2);
    // The two numbers after the source are the first source vertex and the first target vertex,
    // followed by the count. A null matrix means no transform.
    target.Convert(source, 0, 0, 2, nullptr, CFvfConverter::MASK_ALL);
    for (int v = 0; v < 2; ++v)
    {
        for (int c = 0; c < 3; ++c)
        {
            // Vertex v, component c was filled with 3 * v + c + 1, so y of the second vertex must
            // be 5.
            EXPECT_EQ(float(3 * v + c + 1), FloatIn(to, 32 * v + 4 * c));
            EXPECT_EQ(0.0f, FloatIn(to, 32 * v + 12 + 4 * c));
        }
        EXPECT_EQ(0xFFFFFFFFu, WordIn(to, 32 * v + 24));
        EXPECT_EQ(0xFFFFFFFFu, WordIn(to, 32 * v + 28));
    }
}

// A texture set is copied only when both formats give it the same number of floats. Otherwise the
// target set becomes zero; its first floats are not taken over.
TEST(FvfConverterTest, TextureSetsOfOtherSizesAreZeroedNotCut)
{
    // Source: XYZ, set 0 of three floats, set 1 of two; target: XYZ, two sets of two floats.
    std::vector<std::uint8_t> from(12 + 12 + 8), to(12 + 8 + 8, 0xCD);
    // Gives the floats the values 10 to 17: position 10 to 12, set 0 13 to 15, set 1 16 and 17.
    for (int i = 0; i < 8; ++i)
        PutFloat(from, 4 * i, float(10 + i));
    const CFvfConverter source = Layout(D3DFVF_XYZ | 0x200 | (1u << 16), from.data(), 1);
    const CFvfConverter target = Layout(D3DFVF_XYZ | 0x200, to.data(), 1);
    target.Convert(source, 0, 0, 1, nullptr, CFvfConverter::MASK_ALL);
    EXPECT_EQ(0.0f, FloatIn(to, 12));
    EXPECT_EQ(0.0f, FloatIn(to, 16));
    // Set 1 is found by its own offset on each side, 24 in the source and 20 in the target, so the
    // mismatch of set 0 does not shift it.
    EXPECT_EQ(16.0f, FloatIn(to, 20));
    EXPECT_EQ(17.0f, FloatIn(to, 24));
}

// The source has no blend weight, so the target's weight must be written as zero and not left at
// the 0xEE fill.
TEST(FvfConverterTest, ABlendWeightIsZeroAndThePositionMoves)
{
    std::vector<std::uint8_t> from(12), to(16, 0xEE);
    PutFloat(from, 0, 1.0f);
    PutFloat(from, 4, 2.0f);
    PutFloat(from, 8, 3.0f);
    // Starts as the identity: y passes through unchanged below although m[1][1] is not set.
    // Positions are row vectors, so row 3 holds the translation.
    CMatrix4x4 m;
    m.m[0][0] = 2.0f;  // x doubled
    m.m[1][0] = 1.0f;  // x' gains y
    m.m[3][0] = 10.0f; // moved along x
    m.m[3][2] = -1.0f; // and along z
    m.m[3][3] = 5.0f;  // w is not divided by
    const CFvfConverter source = Layout(D3DFVF_XYZ, from.data(), 1);
    const CFvfConverter target = Layout(D3DFVF_XYZB1, to.data(), 1);
    target.Convert(source, 0, 0, 1, &m, CFvfConverter::MASK_ALL);
    // 1 * 2 + 2 * 1 + 10 = 14. A division by w would have given 14 / 5.
    EXPECT_EQ(1 * 2.0f + 2 * 1.0f + 10.0f, FloatIn(to, 0));
    EXPECT_EQ(2.0f, FloatIn(to, 4));
    EXPECT_EQ(3.0f - 1.0f, FloatIn(to, 8));
    EXPECT_EQ(0.0f, FloatIn(to, 12));
    // Without a transform the three floats are copied as they are.
    target.Convert(source, 0, 0, 1, nullptr, CFvfConverter::MASK_ALL);
    EXPECT_EQ(1.0f, FloatIn(to, 0));
    EXPECT_EQ(3.0f, FloatIn(to, 8));
}

// Normals are brought back to unit length after the transform, except where the transform leaves
// nothing to normalise.
TEST(FvfConverterTest, NormalsStayUnitLengthAndAFlattenedNormalStaysZero)
{
    const std::uint32_t fvf = D3DFVF_XYZ | D3DFVF_NORMAL;
    std::vector<std::uint8_t> from(24 * 2, 0), to(24 * 2, 0xAB);
    // Vertex 0 gets the normal (0.6, 0.8, 0) and vertex 1 gets (0, 0, 1), both already of unit
    // length.
    PutFloat(from, 12, 0.6f);
    PutFloat(from, 16, 0.8f);
    PutFloat(from, 24 + 20, 1.0f);
    const CFvfConverter source = Layout(fvf, from.data(), 2);
    const CFvfConverter target = Layout(fvf, to.data(), 2);
    // Doubling gives (1.2, 1.6, 0) with length 2, and dividing by it returns (0.6, 0.8, 0).
    CMatrix4x4 scale;
    for (int i = 0; i < 3; ++i)
        scale.m[i][i] = 2.0f;
    target.Convert(source, 0, 0, 2, &scale, CFvfConverter::MASK_ALL);
    EXPECT_FLOAT_EQ(0.6f, FloatIn(to, 12));
    EXPECT_FLOAT_EQ(0.8f, FloatIn(to, 16));
    EXPECT_FLOAT_EQ(0.0f, FloatIn(to, 20));
    EXPECT_FLOAT_EQ(1.0f, FloatIn(to, 24 + 20));

    CMatrix4x4 flatten;
    flatten.m[2][2] = 0.0f; // z squashed: a normal along z has nothing left
    // Converts vertex 1 alone. Its normal becomes (0, 0, 0), where dividing by the length would
    // give NaN; the result must be plain zero.
    target.Convert(source, 1, 1, 1, &flatten, CFvfConverter::MASK_ALL);
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_FALSE(std::isnan(FloatIn(to, 24 + 12 + 4 * c)));
        EXPECT_EQ(0.0f, FloatIn(to, 24 + 12 + 4 * c));
    }
}

// The box comes out as centre and half extents, with fourth components 1 and 0. A single vertex
// gives itself as the centre and no extent.
TEST(FvfConverterTest, BoundingBoxOfOneVertexAndOfMany)
{
    std::vector<std::uint8_t> bytes(16 * 3, 0);
    const float points[3][3] = {{1, 2, 3}, {-3, 4, 3}, {5, 0, 11}};
    for (int v = 0; v < 3; ++v)
        for (int c = 0; c < 3; ++c)
            PutFloat(bytes, 16 * v + 4 * c, points[v][c]);
    // The nines show that all four components are written, the fourth included.
    float centre[4] = {9, 9, 9, 9}, half[4] = {9, 9, 9, 9};
    Layout(D3DFVF_XYZB1, bytes.data(), 1).BoundingBox(centre, half);
    EXPECT_EQ((std::vector<float>{1, 2, 3, 1}), std::vector<float>(centre, centre + 4));
    EXPECT_EQ((std::vector<float>{0, 0, 0, 0}), std::vector<float>(half, half + 4));
    Layout(D3DFVF_XYZB1, bytes.data(), 3).BoundingBox(centre, half);
    // x runs from -3 to 5, y from 0 to 4 and z from 3 to 11, giving the centre (1, 2, 7) and the
    // half extents (4, 2, 4).
    EXPECT_EQ((std::vector<float>{1, 2, 7, 1}), std::vector<float>(centre, centre + 4));
    EXPECT_EQ((std::vector<float>{4, 2, 4, 0}), std::vector<float>(half, half + 4));
    // Without a position nothing is touched.
    float untouched[4] = {7, 7, 7, 7};
    Layout(D3DFVF_DIFFUSE, bytes.data(), 3).BoundingBox(untouched, untouched);
    EXPECT_EQ((std::vector<float>{7, 7, 7, 7}), std::vector<float>(untouched, untouched + 4));
}

// One vertex at a time, written from the conversion rules.
void ReferenceConvert(const std::vector<std::uint8_t>& from, std::vector<std::uint8_t>& to, std::size_t first,
                      std::size_t target, std::size_t n, const CMatrix4x4& m)
{
    // Source: XYZ | NORMAL | DIFFUSE | one 2D set (36 bytes); target: XYZB1 | NORMAL | SPECULAR | DIFFUSE |
    // one 2D set (44 bytes).
    for (std::size_t i = 0; i < n; ++i)
    {
        // Byte offsets from the two vertex sizes; first and target shift the ranges independently,
        // like the index arguments of Convert.
        const std::size_t s = 36 * (first + i), t = 44 * (target + i);
        const float x = FloatIn(from, s), y = FloatIn(from, s + 4), z = FloatIn(from, s + 8);
        PutFloat(to, t, x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0]);
        PutFloat(to, t + 4, x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1]);
        PutFloat(to, t + 8, x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2]);
        PutFloat(to, t + 12, 0.0f);
        const float nx = FloatIn(from, s + 12), ny = FloatIn(from, s + 16), nz = FloatIn(from, s + 20);
        // The normal goes through the three upper rows without the translation in row 3. The
        // fourth column is computed too and counts towards the length.
        float moved[4];
        for (int c = 0; c < 4; ++c)
            moved[c] = nx * m.m[0][c] + ny * m.m[1][c] + nz * m.m[2][c];
        const float length =
            std::sqrt(moved[0] * moved[0] + moved[1] * moved[1] + moved[2] * moved[2] + moved[3] * moved[3]);
        // Divides without a check for zero, so the caller must supply normals that do not vanish.
        // Those of the grouping test start at (1, 2, 3) and grow with the vertex number.
        for (int c = 0; c < 3; ++c)
            PutFloat(to, t + 16 + 4 * c, moved[c] / length);
        std::memcpy(to.data() + t + 28, from.data() + s + 24, 4);
        // The source has no specular colour, so the target's is white; the diffuse colour was
        // copied just before it.
        const std::uint32_t white = 0xFFFFFFFF;
        std::memcpy(to.data() + t + 32, &white, 4);
        std::memcpy(to.data() + t + 36, from.data() + s + 28, 8);
    }
}

// Compares Convert with the plain loop above for different vertex counts, starting away from index
// 0 on both sides.
TEST(FvfConverterTest, GroupingDoesNotChangeTheResult)
{
    const std::uint32_t sourceFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;
    const std::uint32_t targetFvf = D3DFVF_XYZB1 | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;
    ASSERT_EQ(44u, CFvfConverter::VertexSize(targetFvf));
    // A quarter turn about z combined with a scale of 1.5 and a move. It mixes x and y, so swapped
    // rows and columns would show.
    CMatrix4x4 m;
    m.m[0][0] = 0.0f;
    m.m[0][1] = 1.5f;
    m.m[1][0] = -1.5f;
    m.m[1][1] = 0.0f;
    m.m[3][0] = 4.0f;
    m.m[3][1] = -2.0f;
    m.m[3][2] = 0.5f;
    // The counts lie just below, at and just above 32, and one past 64, where whole groups of 32
    // and a remainder meet.
    for (const std::uint32_t n : {1u, 31u, 32u, 33u, 65u})
    {
        // Reading starts at vertex 2 and writing at vertex 3, so both buffers have spare vertices
        // before and after the converted range.
        const std::uint32_t total = n + 5;
        std::vector<std::uint8_t> from(36 * total);
        for (std::uint32_t v = 0; v < total; ++v)
        {
            for (int c = 0; c < 6; ++c)
                PutFloat(from, 36 * v + 4 * c, float(v) * 0.25f + float(c) - 2.0f);
            // A different colour for each vertex, so that one taken from a wrong vertex is
            // noticed.
            const std::uint32_t colour = 0x01020304u * (v + 1);
            std::memcpy(from.data() + 36 * v + 24, &colour, 4);
            PutFloat(from, 36 * v + 28, float(v) / 8);
            PutFloat(from, 36 * v + 32, -float(v));
        }
        // Both buffers start from the same fill. The comparison takes in the whole buffer, so a
        // write outside the converted range fails as well.
        std::vector<std::uint8_t> got(44 * (total + 3), 0x5A), wanted = got;
        const CFvfConverter source = Layout(sourceFvf, from.data(), total);
        const CFvfConverter target = Layout(targetFvf, got.data(), total + 3);
        target.Convert(source, 2, 3, n, &m, CFvfConverter::MASK_ALL);
        ReferenceConvert(from, wanted, 2, 3, n, m);
        // Compares bytes without a tolerance, so even a last-bit difference in a float counts.
        EXPECT_EQ(wanted, got) << n << " vertices";
    }
}

// With only the diffuse bit set, the position keeps its 0x77 fill although the source holds
// another one.
TEST(FvfConverterTest, TheMaskLeavesUnrequestedComponentsAlone)
{
    std::vector<std::uint8_t> from(16, 0), to(16, 0x77);
    PutFloat(from, 0, 3.0f);
    const CFvfConverter source = Layout(D3DFVF_XYZ | D3DFVF_DIFFUSE, from.data(), 1);
    const CFvfConverter target = Layout(D3DFVF_XYZ | D3DFVF_DIFFUSE, to.data(), 1);
    target.Convert(source, 0, 0, 1, nullptr, CFvfConverter::MASK_DIFFUSE);
    EXPECT_EQ(0x77777777u, WordIn(to, 0));
    // Zero is the source's own colour. It differs from both the fill and the white default, so the
    // value must have been copied.
    EXPECT_EQ(0u, WordIn(to, 12));
}
} // namespace
