// The extension's random generator, matrix steps and wildcard names.
#include "MatrixHelpers.h"
#include "MersenneTwister.h"
#include "WildcardMatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <utility>

namespace
{
// The standard library's MT19937 started from the state the 69069 seeding of 4357 gives, as an independent
// reference.
std::mt19937 Reference()
{
    // The state is handed over as text because the standard engine's own seeding works
    // differently, and operator>> is the way to set all its words directly.
    std::ostringstream state;
    // 4357 is already odd, so the OR changes nothing here; an odd word times the odd 69069 stays
    // odd, and the product wraps modulo 2^32.
    std::uint32_t word = 4357u | 1u;
    for (int i = 0; i < 624; ++i, word *= 69069u)
        state << word << ' ';
    // libstdc++ expects the read position after the 624 words. Position 624 means all of them are
    // used up, so the first draw regenerates the block before it returns anything.
    state << 624;
    std::istringstream in(state.str());
    std::mt19937 reference;
    in >> reference;
    return reference;
}

// Gives the 16 entries the consecutive values first to first + 15, for example 5 to 20 for
// Filled(5.0f). Used as an output matrix, it exposes an entry the function under test failed to
// write.
D3DXMATRIX Filled(float first)
{
    D3DXMATRIX m;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            m.m[row][column] = first + static_cast<float>(row * 4 + column);
    return m;
}

// The point (x, y, z, 1) times the matrix.
D3DXVECTOR4 Image(const D3DXMATRIX& m, float x, float y, float z)
{
    // The point is a row vector with w = 1, so row 3 of the matrix is added in full as the
    // translation.
    D3DXVECTOR4 out{};
    const D3DXVECTOR4 in{x, y, z, 1.0f};
    TransformVector4(&out, &m, &in);
    return out;
}

// Compares exactly, without a tolerance; a negative zero still passes as 0. The text in what tells
// the callers' cases apart in a failure message.
void ExpectIdentity(const D3DXMATRIX& m, const std::string& what)
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(row == column ? 1.0f : 0.0f, m.m[row][column]) << what << " " << row << column;
}
} // namespace

// The first five words are fixed literals, so they hold even if Reference() were built wrongly;
// the longer run is then compared with that reference.
TEST(MersenneTwisterTest, UnseededGeneratorDrawsTheSequenceOfSeed4357)
{
    auto generator = std::make_unique<MersenneTwister>();
    const std::uint32_t first[] = {3510405877u, 4290933890u, 2191955339u, 564929546u, 152112058u};
    for (std::uint32_t expected : first)
        EXPECT_EQ(expected, generator->Next());
    // On across three reloads of the state.
    std::mt19937 reference = Reference();
    // The generator has already given five words, so the reference must skip as many before the
    // two run in step.
    reference.discard(5);
    for (int i = 5; i < 2000; ++i)
        ASSERT_EQ(reference(), generator->Next()) << "word " << i;
}

// RandomFloat draws from the process-wide generator, so the test copies that generator, restarts
// it from the default state and puts the copy back at the end. Without that, later draws in the
// same process would depend on this test.
TEST(MersenneTwisterTest, RandomFloatScalesTheProcessGeneratorsNextWord)
{
    MersenneTwister& process = MersenneTwister::Instance();
    const auto saved = std::make_unique<MersenneTwister>(process);
    process = MersenneTwister();

    // The result is the word divided by 2^32, times the range: 3510405877 gives about 0.8173 for
    // range 1, and the second word, about 0.99906, gives about 7.9925 for range 8.
    EXPECT_EQ(static_cast<float>(3510405877.0 / 4294967296.0), RandomFloat(1.0f));
    EXPECT_EQ(static_cast<float>(4290933890.0 / 4294967296.0 * 8.0), RandomFloat(8.0f));
    // A range of 0 still uses up a word, which the count of 1,003 (three single draws and 1,000 in
    // the loop) relies on.
    EXPECT_EQ(0.0f, RandomFloat(0.0f));
    for (int i = 0; i < 1000; ++i)
    {
        const float value = RandomFloat(3.0f);
        ASSERT_GE(value, 0.0f);
        // The upper bound is included because a word close to 2^32 can round up to the full range
        // in a float.
        ASSERT_LE(value, 3.0f);
    }
    // The draws came from the process's generator: a fresh one is 1,003 words behind it.
    auto fresh = std::make_unique<MersenneTwister>();
    for (int i = 0; i < 1003; ++i)
        fresh->Next();
    EXPECT_EQ(fresh->Next(), process.Next());

    process = *saved;
}

TEST(MatrixHelpersTest, RotationsTurnTheUnitAxesAndAnOtherAxisGivesTheIdentity)
{
    struct SCase
    {
        int axis;
        float x[3], y[3], z[3]; // where the unit axes land
    };
    // One row for each axis, under the row-vector convention: a quarter turn about axis 0 leaves x
    // alone, takes y to z and z to -y.
    const SCase cases[] = {
        {0, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {1, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
        {2, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
    };
    // The float quarter turn is not exactly pi / 2, so its cosine is not exactly 0; the landing
    // points are therefore compared within 1e-6.
    const float quarter = std::numbers::pi_v<float> / 2.0f;
    for (const SCase& c : cases)
    {
        D3DXMATRIX m = Filled(5.0f);
        MatrixRotationAxis(&m, &quarter, c.axis);
        const float* expected[] = {c.x, c.y, c.z};
        for (int unit = 0; unit < 3; ++unit)
        {
            const D3DXVECTOR4 image = Image(m, unit == 0, unit == 1, unit == 2);
            EXPECT_NEAR(expected[unit][0], image.x, 1e-6f) << c.axis << " " << unit;
            EXPECT_NEAR(expected[unit][1], image.y, 1e-6f) << c.axis << " " << unit;
            EXPECT_NEAR(expected[unit][2], image.z, 1e-6f) << c.axis << " " << unit;
        }
        for (int i = 0; i < 4; ++i)
        {
            // Row 3 and column 3 must be exactly 0, 0, 0, 1. Subtracting the 1 at the corner lets
            // one expected value of 0 serve all four entries.
            EXPECT_EQ(0.0f, m.m[3][i] - (i == 3 ? 1.0f : 0.0f)) << c.axis;
            EXPECT_EQ(0.0f, m.m[i][3] - (i == 3 ? 1.0f : 0.0f)) << c.axis;
        }
        // The turning entries at an angle whose sine and cosine differ.
        const float angle = 0.25f;
        MatrixRotationAxis(&m, &angle, c.axis);
        // a and b are the two axes that follow c.axis in cyclic order: 1 and 2 for axis 0, 2 and 0
        // for axis 1, 0 and 1 for axis 2. With that order the positive sine stands at [a][b] for
        // all three, so a swapped sign shows up.
        const int a = c.axis == 0 ? 1 : c.axis == 1 ? 2 : 0;
        const int b = c.axis == 0 ? 2 : c.axis == 1 ? 0 : 1;
        EXPECT_FLOAT_EQ(std::cos(0.25f), m.m[a][a]);
        EXPECT_FLOAT_EQ(std::sin(0.25f), m.m[a][b]);
        EXPECT_FLOAT_EQ(-std::sin(0.25f), m.m[b][a]);
        EXPECT_FLOAT_EQ(std::cos(0.25f), m.m[b][b]);
        EXPECT_EQ(1.0f, m.m[c.axis][c.axis]);
    }
    // An axis outside 0 to 2 is no error: the angle is ignored and the whole matrix is overwritten
    // with the identity.
    for (int axis : {3, -1, 7})
    {
        D3DXMATRIX m = Filled(2.0f);
        MatrixRotationAxis(&m, &quarter, axis);
        ExpectIdentity(m, "axis " + std::to_string(axis));
    }
    D3DXMATRIX m = Filled(2.0f);
    MatrixIdentity(&m);
    ExpectIdentity(m, "identity");
}

TEST(MatrixHelpersTest, AffineProductIgnoresTheFourthColumns)
{
    // Rotations with a translation, computed by hand as full 4 x 4 products of the clean matrices.
    D3DXMATRIX a = Filled(0.0f);
    D3DXMATRIX b = Filled(0.0f);
    const float ra[4][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {1, 2, 3}};
    const float rb[4][3] = {{2, 0, 0}, {0, 0, 3}, {0, -1, 0}, {10, 20, 30}};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 3; ++column)
        {
            a.m[row][column] = ra[row][column];
            b.m[row][column] = rb[row][column];
        }
    // Whatever the fourth columns hold.
    for (int row = 0; row < 4; ++row)
    {
        // These values would show if they were read: a.m[3][3] becomes 10, which would add b's
        // translation ten times over.
        a.m[row][3] = 7.0f + row;
        b.m[row][3] = -3.0f * row;
    }
    // Row 3 is a's translation through b plus b's own: 1 x (2, 0, 0) + 2 x (0, 0, 3) + 3 x (0, -1,
    // 0) + (10, 20, 30) = (12, 17, 36). The fourth column must come out as 0, 0, 0, 1 whatever the
    // inputs held there.
    const float expected[4][4] = {{0, 0, 3, 0}, {-2, 0, 0, 0}, {0, -1, 0, 0}, {12, 17, 36, 1}};
    D3DXMATRIX result = Filled(9.0f);
    MatrixMultiplyAffine(&result, &a, &b);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(expected[row][column], result.m[row][column]) << row << column;
    // Into one of its own inputs.
    MatrixMultiplyAffine(&a, &a, &b);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(expected[row][column], a.m[row][column]) << row << column;
}

TEST(MatrixHelpersTest, VectorTransformWeighsTheTranslationByW)
{
    D3DXMATRIX m{};
    MatrixIdentity(&m);
    m.m[0][1] = 2.0f; // x also moves y
    m.m[3][0] = 10.0f;
    m.m[3][1] = 20.0f;
    m.m[3][2] = 30.0f;
    m.m[0][3] = 5.0f; // not read
    struct SCase
    {
        D3DXVECTOR4 in, out;
    };
    // With w = 2 the translation counts twice: x = 1 + 2 x 10 = 21, y = 2 + 2 x 1 + 2 x 20 = 44, z
    // = 3 + 2 x 30 = 63. The output w is the input w; reading the 5 in the fourth column would
    // have added to it.
    const SCase cases[] = {
        {{1, 2, 3, 0}, {1, 4, 3, 0}},
        {{1, 2, 3, 1}, {11, 24, 33, 1}},
        {{1, 2, 3, 2}, {21, 44, 63, 2}},
    };
    for (const SCase& c : cases)
    {
        D3DXVECTOR4 out{-1, -1, -1, -1};
        TransformVector4(&out, &m, &c.in);
        EXPECT_EQ(c.out.x, out.x) << c.in.w;
        EXPECT_EQ(c.out.y, out.y) << c.in.w;
        EXPECT_EQ(c.out.z, out.z) << c.in.w;
        EXPECT_EQ(c.out.w, out.w) << c.in.w;
    }
    // Input and output are the same vector. y still needs the old x: 2 + 2 x 1 + 20 = 24, where
    // the already transformed x of 11 would give 44.
    D3DXVECTOR4 v{1, 2, 3, 1};
    TransformVector4(&v, &m, &v);
    EXPECT_EQ(11.0f, v.x);
    EXPECT_EQ(24.0f, v.y);
}

TEST(WildcardMatchTest, FoldingTablesByMode)
{
    // Mode 0 maps each byte to itself, mode 1 lowers letters, and mode 2 does the same and also
    // turns a backslash into a slash.
    const CaseFoldTable plain(0), folded(1), paths(2);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(i, plain.entry[i]) << i;
    struct SCase
    {
        unsigned char from, mode1, mode2;
    };
    // '@' and '[' are the neighbours of 'A' and 'Z' and catch a range that is off by one. Beyond
    // ASCII, 0xC4, 0xD6 and 0xDC are lowered by 0x20, while 0xC5 stays as it is.
    const SCase cases[] = {
        {0, 0, 0},          {'A', 'a', 'a'},    {'Z', 'z', 'z'},    {'@', '@', '@'},    {'[', '[', '['},
        {'a', 'a', 'a'},    {0xC4, 0xE4, 0xE4}, {0xD6, 0xF6, 0xF6}, {0xDC, 0xFC, 0xFC}, {0xE4, 0xE4, 0xE4},
        {0xC5, 0xC5, 0xC5}, {'\\', '\\', '/'},  {'/', '/', '/'},
    };
    for (const SCase& c : cases)
    {
        EXPECT_EQ(c.mode1, folded.entry[c.from]) << int(c.from);
        EXPECT_EQ(c.mode2, paths.entry[c.from]) << int(c.from);
    }
    // The bytes are unsigned because they index the table; as a signed char 0xC4 would be -60.
    const unsigned char word[] = {0xC4, 0x52, 0x41};
    const unsigned char lower[] = {0xE4, 0x72, 0x61};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(lower[i], folded.entry[word[i]]);
        EXPECT_EQ(word[i], plain.entry[word[i]]);
    }
}

TEST(WildcardMatchTest, PatternsAgainstNames)
{
    struct SCase
    {
        int mode;
        const char* pattern;
        const char* name;
        int match;
    };
    // A '*' at the end of the pattern needs at least one character, so "ab*" refuses "ab", while
    // one in the middle may stand for none, so "a*c" takes "ac". A '?' takes exactly one
    // character, even a separator. Folding applies to pattern and name alike.
    const SCase cases[] = {
        {1, "ab*", "ab", 0},
        {1, "ab*", "abc", 1},
        {1, "ab*", "abcdef", 1},
        {1, "a*c", "ac", 1},
        {1, "a*c", "abbbc", 1},
        {1, "a*c", "abbb", 0},
        {1, "a?c", "ac", 0},
        {1, "a?c", "abc", 1},
        {1, "a?c", "abbc", 0},
        {1, "a*b", "aqxb", 1},
        // The name's '*' meets the pattern's as an equal character, and the rest must then match.
        {1, "a*b", "a*xb", 0},
        {1, "a*b", "a*b", 1},
        {1, "*", "", 0},
        {1, "*", "x", 1},
        {1, "*.xml", "01_Pinasse.xml", 1},
        {1, "*.xml", "01_Pinasse.xmlx", 0},
        {1, "", "", 1},
        {1, "", "a", 0},
        {1, "a", "", 0},
        {1, "SCHIFF", "schiff", 1},
        {1, "schiff", "SCHIFF", 1},
        {0, "SCHIFF", "schiff", 0},
        {0, "schiff", "schiff", 1},
        {1, "\xC4RA", "\xE4ra", 1},
        {0, "\xC4RA", "\xE4ra", 0},
        {2, "ships\\Sail*", "ships/sail01", 1},
        {1, "ships\\Sail*", "ships/sail01", 0},
        {2, "SHIPS?01", "ships\\01", 1},
    };
    for (const SCase& c : cases)
    {
        const CaseFoldTable table(c.mode);
        EXPECT_EQ(c.match, WildcardMatch(table, c.pattern, c.name))
            << "mode " << c.mode << " '" << c.pattern << "' '" << c.name << "'";
    }
}

TEST(MatrixHelpersTest, InverseOfATranslationNegatesIt)
{
    D3DXMATRIX m;
    MatrixIdentity(&m);
    m.m[3][0] = 3.0f;
    m.m[3][1] = -4.5f;
    m.m[3][2] = 7.25f;
    m.m[0][3] = 9.0f; // not read
    D3DXMATRIX inverse = Filled(100.0f);
    // The input comes first and the output second, the reverse of MatrixMultiplyAffine.
    MatrixInverseAffine(&m, &inverse);
    D3DXMATRIX expected;
    MatrixIdentity(&expected);
    expected.m[3][0] = -3.0f;
    expected.m[3][1] = 4.5f;
    expected.m[3][2] = -7.25f;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(expected.m[row][column], inverse.m[row][column]) << row << column;
}

TEST(MatrixHelpersTest, InverseUndoesATurnWithScaleAndTranslation)
{
    D3DXMATRIX turn;
    D3DXMATRIX tilt;
    const float yaw = 0.7f;
    const float roll = -1.1f;
    MatrixRotationAxis(&turn, &yaw, 1);
    MatrixRotationAxis(&tilt, &roll, 0);
    D3DXMATRIX m;
    MatrixMultiplyAffine(&m, &turn, &tilt);
    // Doubling row 0 makes the matrix more than a pure rotation. An inverse that merely transposed
    // the 3 x 3 part would leave 4 instead of 1 at the product's first entry.
    for (int column = 0; column < 3; ++column)
        m.m[0][column] *= 2.0f;
    m.m[3][0] = 12.0f;
    m.m[3][1] = -3.0f;
    m.m[3][2] = 0.5f;
    D3DXMATRIX inverse;
    MatrixInverseAffine(&m, &inverse);
    // The product is checked in both orders, matrix times inverse and inverse times matrix.
    for (const auto& [first, second] : {std::pair{&m, &inverse}, {&inverse, &m}})
    {
        D3DXMATRIX product;
        MatrixMultiplyAffine(&product, first, second);
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 3; ++column)
                EXPECT_NEAR(row == column ? 1.0f : 0.0f, product.m[row][column], 1e-5) << row << column;
    }
    // MatrixMultiplyAffine ignores the fourth columns, so the products above say nothing about the
    // inverse's own; it is checked here.
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(row == 3 ? 1.0f : 0.0f, inverse.m[row][3]) << row;
    // The same matrix may be given as the output.
    D3DXMATRIX inPlace = m;
    MatrixInverseAffine(&inPlace, &inPlace);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(inverse.m[row][column], inPlace.m[row][column]) << row << column;
}

TEST(MatrixHelpersTest, MatrixFromVectorByMode)
{
    const float vector[3] = {2.0f, -3.0f, 0.5f};
    // Mode 0 puts the vector in row 3 as a translation and mode 1 on the diagonal as a scale; 2
    // and -1 ignore the vector and give the plain identity.
    for (int mode : {0, 1, 2, -1})
    {
        D3DXMATRIX m = Filled(50.0f);
        MatrixFromVector(vector, mode, &m);
        D3DXMATRIX expected;
        MatrixIdentity(&expected);
        for (int i = 0; i < 3; ++i)
            if (mode == 0)
                expected.m[3][i] = vector[i];
            else if (mode == 1)
                expected.m[i][i] = vector[i];
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                EXPECT_EQ(expected.m[row][column], m.m[row][column]) << mode << " " << row << column;
    }
}
