// The water on the real Direct3D layer, headless: a top-down orthographic view with one world unit a pixel,
// pixels read back, and a decorator that remembers the stage state at every draw.

#include "Water.h"
#include "D3D8Testing.h"
#include "DrawRecorder.h"
#include "MessageSink.h"
#include "PngWriter.h"
#include "RenderFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
// The projection, the pixel lookups and the PNG size are all computed from these two, so they have
// to match the back buffer the fixture reads; a wider buffer would shift each row looked up.
constexpr int kWidth = 320;
constexpr int kHeight = 240;

// Vertices are copied in with a raw memcpy, so the order and the 24 bytes must match what the
// water writes for its base layer; the buffer lengths in the Build test rest on the same size.
struct SVertex
{
    float x, y, z;
    DWORD colour;
    float u, v;
};

// 36 bytes a vertex: the base layer's shade and coordinates travel beside the light's normal and
// coordinates, so one buffer feeds both layers in one draw.
struct SLitVertex
{
    float x, y, z;
    // The wave normal packed as a colour, one component in each of red, green and blue, which is
    // the form a DOT3 stage takes.
    DWORD normal;
    DWORD shade;
    float u, v;
    float baseU, baseV;
};

// The wave sums written out from the published form: the table of sines over an angle summed in single
// precision, seven terms, the weights and the divisor in single precision.
class CWaveReference
{
public:
    // The step is a 1024th of a full turn. Adding it up lets the rounding error grow along the
    // table, so computing each angle as index times step would give slightly different late
    // entries and miss the values the grid tests compare.
    CWaveReference()
    {
        float angle = 0.0f;
        for (float& entry : m_table)
        {
            entry = static_cast<float>(std::sin(static_cast<double>(angle)));
            angle += 0.0061359233f;
        }
    }

    // Raw sum and shade sum at grid vertex (a, b).
    std::pair<float, float> Grid(long long a, long long b, long long t) const
    {
        // The shift rounds towards minus infinity, so a time of -3 gives -2 where a division would
        // give -1. The 64-bit arguments keep the products below from overflowing.
        const long long h = t >> 1;
        // The fifth term moves with the whole time here, while the exact sum expected of HeightAt
        // moves it with half: at time 123 that is 123 against 61. Grid and HeightAt therefore
        // cannot be compared at just any time.
        const long long phases[7] = {4 * a + 64 * b - h, 8 * a + 32 * b + t, 2 * t + 128 * a, 64 * a - 32 * b - h,
                                     64 * (a + b) - t,   128 * (a - b) + t,  128 * b - t};
        const float weights[7] = {1.0f, 1.2f, 0.4f, 1.0f, 1.0f, 1.0f, 1.0f};
        float s = 0.0f;
        float c = 0.0f;
        for (int k = 0; k < 7; ++k)
        {
            // The mask wraps negative phases too: -3 becomes 1021, the same angle a turn later.
            s += weights[k] * m_table[phases[k] & 1023];
            // 256 entries are a quarter turn, so the same table read further on gives the cosine,
            // the slope side of each wave.
            c += weights[k] * m_table[(phases[k] + 256) & 1023];
        }
        // The weights add up to 6.6, so both sums stay within about -1 to 1; the colour and normal
        // arithmetic of the tests counts on that range.
        return {s / 6.6f, c / 6.6f};
    }

private:
    float m_table[1024];
};

// The macro sets alpha to 0xFF, whereas the vertices hold 0 there, which is why callers mask the
// result with 0x00FFFFFF before comparing.
D3DCOLOR Channels(int red, int green, int blue)
{
    return D3DCOLOR_XRGB(static_cast<DWORD>(red), static_cast<DWORD>(green), static_cast<DWORD>(blue));
}

// Signed results let the tests subtract two channels and take the absolute value without wrapping
// below zero.
int Red(D3DCOLOR c)
{
    return static_cast<int>((c >> 16) & 0xFF);
}
int Green(D3DCOLOR c)
{
    return static_cast<int>((c >> 8) & 0xFF);
}
int Blue(D3DCOLOR c)
{
    return static_cast<int>(c & 0xFF);
}

// Stands in for the real message output: a message box is answered with 1 (IDOK) at once, so a
// headless run cannot hang on it, and debug lines are kept for the test to inspect.
class CLineSink : public NWin32::IMessageSink
{
public:
    int MessageBox(HWND, std::string_view, std::string_view, UINT) override { return 1; }
    void DebugOutput(std::string_view text) override { lines.emplace_back(text); }
    std::vector<std::string> lines;
};

// Direct3D 8 takes float stage states as a DWORD with the same bits, so the bump matrix is
// compared bit for bit, without tolerance.
DWORD Bits(float value)
{
    return std::bit_cast<DWORD>(value);
}

class WaterTest : public RenderTest
{
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        InitializeDevice();
        IDirect3DDevice8* real = &Device();
        // The fixture has no Release of its own to match this AddRef; the one Release in TearDown
        // goes to the recorder, which has to give the device back.
        real->AddRef();
        m_device = new CDrawRecorder(real);
        ViewFromAbove();
        m_white = SolidTexture(0xFFFFFFFF);
        m_grey = SolidTexture(0xFF808080);
        m_water.SetDevice(m_device);
    }
    void TearDown() override
    {
        // The water goes first, while the device still exists. m_water is a member and is
        // destroyed only after TearDown, when the recorder has been released.
        m_water.ReleaseDeviceObjects();
        for (DWORD stage = 0; stage < 8; ++stage)
            RenderDevice()->SetTexture(stage, nullptr);
        // A device holds references to what is bound to it, so textures, stream and indices are
        // unbound before the last references are dropped.
        RenderDevice()->SetStreamSource(0, nullptr, 0);
        RenderDevice()->SetIndices(nullptr, 0);
        if (m_white)
            m_white->Release();
        if (m_grey)
            m_grey->Release();
        m_device->Release();
        RenderTest::TearDown();
    }

    // Seen from above as a camera sees it, x to the right and z upwards, one unit a pixel, the corner (0, 0) at
    // the bottom left and height into depth. The strip's joins between columns wind the other way round and go
    // under the default culling of counter-clockwise triangles.
    void ViewFromAbove()
    {
        IDirect3DDevice8* device = RenderDevice();
        D3DMATRIX identity{};
        identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
        D3DMATRIX projection{};
        // Vectors are rows: x maps to 2x/320 - 1 and z to 2z/240 - 1, so (160, 120) lands at the
        // centre. Height maps to 0.5 - 0.05y, which keeps heights from -10 to 10 inside the depth
        // range.
        projection._11 = 2.0f / kWidth;
        projection._32 = 2.0f / kHeight;
        projection._23 = -0.05f;
        projection._41 = -1.0f;
        projection._42 = -1.0f;
        projection._43 = 0.5f;
        projection._44 = 1.0f;
        device->SetTransform(D3DTS_WORLD, &identity);
        device->SetTransform(D3DTS_VIEW, &identity);
        device->SetTransform(D3DTS_PROJECTION, &projection);
        // With the depth test off, Frame can clear the colour target alone; stale depth cannot
        // hide the water.
        device->SetRenderState(D3DRS_ZENABLE, FALSE);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    }

    // The caller owns the returned reference. The managed pool lets the texture live through a
    // device Reset, which the loss tests need since they go on drawing with m_white.
    IDirect3DTexture8* SolidTexture(D3DCOLOR colour)
    {
        IDirect3DTexture8* texture = nullptr;
        EXPECT_EQ(D3D_OK, RenderDevice()->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture));
        if (!texture)
            return nullptr;
        D3DLOCKED_RECT locked{};
        texture->LockRect(0, &locked, nullptr, 0);
        // Rows are stepped by the pitch the lock reports, which may be larger than the 16 bytes of
        // four texels.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch + 4 * x, &colour, 4);
        texture->UnlockRect(0);
        return texture;
    }

    // One frame of the water alone on black.
    std::vector<D3DCOLOR> Frame()
    {
        IDirect3DDevice8* device = RenderDevice();
        // Callers count a pixel as lit when it is not 0, so the black cleared here must read back
        // without its alpha bits.
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        device->BeginScene();
        m_water.Render();
        device->EndScene();
        return BackBufferPixels();
    }

    // Meant for a check that has already failed: it adds a failure of its own so that the
    // picture's name shows up in the test log.
    static void WritePng(const std::string& name, const std::vector<D3DCOLOR>& pixels)
    {
        std::vector<std::uint8_t> bgra(pixels.size() * 4);
        for (std::size_t i = 0; i < pixels.size(); ++i)
        {
            // Alpha is forced to opaque, or the picture would be transparent. On a little-endian
            // machine the DWORD's bytes then lie in memory as blue, green, red, alpha.
            const D3DCOLOR pixel = pixels[i] | 0xFF000000;
            std::memcpy(&bgra[4 * i], &pixel, 4);
        }
        NPngWriter::Write(name + ".png", kWidth, kHeight, bgra);
        ADD_FAILURE() << "frame written to " << name << ".png";
    }

    // The vertices of a buffer the water drew from.
    template <class TVertex = SVertex> static std::vector<TVertex> Vertices(IDirect3DVertexBuffer8* buffer, int count)
    {
        // The elements start as zeros, so after a failed lock the caller compares zeros and not
        // stray memory. The count must not exceed the buffer, as that many vertices are copied
        // unchecked.
        std::vector<TVertex> vertices(static_cast<std::size_t>(count));
        BYTE* data = nullptr;
        if (buffer->Lock(0, 0, &data, D3DLOCK_READONLY) != D3D_OK)
        {
            ADD_FAILURE() << "the water's buffer cannot be read";
            return vertices;
        }
        std::memcpy(vertices.data(), data, vertices.size() * sizeof(TVertex));
        buffer->Unlock();
        return vertices;
    }

    // The layer's own device under the decorators, which the loss hooks want.
    IDirect3DDevice8* LayerDevice()
    {
        // GetDevice adds a reference that is dropped at once. The pointer returned is borrowed and
        // good only while the fixture keeps the device alive, so callers must not release it.
        IDirect3DDevice8* device = nullptr;
        m_white->GetDevice(&device);
        device->Release();
        return device;
    }

    // The base pass's vertices of the last frame (the last buffer bound).
    std::vector<SVertex> BaseVertices(int count) { return Vertices(m_device->streamBindings.back().buffer, count); }

    CDrawRecorder* m_device = nullptr;
    IDirect3DTexture8* m_white = nullptr;
    IDirect3DTexture8* m_grey = nullptr;
    CWater m_water;
    CWaveReference m_reference;
};

// Primitives of the first k bands of a strip whose band q adds 14 (2q + 6) + 2 indices.
int BandPrimitives(int bands)
{
    // One band gives 14 * 6 + 2 = 86 indices and 84 primitives. The second adds 14 * 18 + 2 = 254,
    // so two bands make 340 indices and 338 primitives.
    int indices = 0;
    for (int band = 0; band < bands; ++band)
        indices += 14 * (2 * 6 * band + 6) + 2;
    // A strip draws two triangles fewer than it has indices. Without the zero case no bands would
    // give -2.
    return bands ? indices - 2 : 0;
}

// Reads the window's position back from the first vertex that SetArea leads to, as neither the
// window nor its fraction is asked of the water directly.
TEST_F(WaterTest, SetAreaPlacesTheWindowAndItsFraction)
{
    struct SCase
    {
        float x, z;
        int column, row, fractionX, fractionZ;
    };
    // Cells are 128 / 16 = 8 units. Area 100 gives column 12 with 4 left over, and 37 gives row 4
    // with 5 left. 7.9 leaves 7, so the fraction counts whole units. A negative coordinate gives 0
    // for both parts.
    const SCase cases[] = {
        {100.0f, 37.0f, 12, 4, 4, 5}, {0.0f, 0.0f, 0, 0, 0, 0},      {7.9f, 8.0f, 0, 1, 7, 0},
        {-5.0f, 37.0f, 0, 4, 0, 5},   {100.0f, -20.0f, 12, 0, 4, 0}, {-0.5f, -300.0f, 0, 0, 0, 0},
    };
    m_water.Build(16, 16, 128, 128);
    m_water.SetTextures(m_white, nullptr, m_grey);
    int time = 0;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "area (" << c.x << ", " << c.z << ")");
        m_water.SetArea(c.x, c.z);
        // The buffer is filled once for each time, so a new time for each case makes sure the
        // vertices read were written for this area.
        m_water.SetTime(++time);
        Frame();
        const std::vector<SVertex> vertices = BaseVertices(16 * 16);
        // The first vertex sits on the window's first cell; with a bump texture its texture coordinates carry the
        // fraction: u = -fraction x / cell / nx, v = 1 + fraction z / cell / nz.
        EXPECT_FLOAT_EQ(8.0f * c.column, vertices[0].x);
        EXPECT_FLOAT_EQ(8.0f * c.row, vertices[0].z);
        // In the first case u is -4 / 8 / 16 = -0.03125 and v is 1 + 5 / 8 / 16 = 1.0390625.
        EXPECT_FLOAT_EQ(-c.fractionX / 8.0f / 16.0f, vertices[0].u);
        EXPECT_FLOAT_EQ(1.0f + c.fractionZ / 8.0f / 16.0f, vertices[0].v);
    }
}

// Checks HeightAt in three ways: against a value worked by hand, against itself a whole period of
// 10000000 later, and against the sum in double precision.
TEST_F(WaterTest, HeightAtFollowsTheExactWaves)
{
    m_water.Build(16, 16, 128, 128);
    m_water.SetAmplitude(1.0f);
    m_water.SetTime(0);
    // Worked by hand: sin of 4, 8, 128, 64, 64, 128 and 0 steps of pi / 512, weighted, over 6.6, times 2.5.
    EXPECT_NEAR(0.69649f, m_water.HeightAt(8.0f, 0.0f), 1e-4f);
    // A full period leaves a remainder of 0, so the hand-worked height must come back.
    m_water.SetTime(10000000);
    EXPECT_NEAR(0.69649f, m_water.HeightAt(8.0f, 0.0f), 1e-4f);

    struct SCase
    {
        float x, z;
        int time;
        float amplitude;
    };
    // The last time is chosen so that adding a period gives 2000000000, still below the largest
    // int. Negative positions and a negative, odd time are included because halving and remainders
    // round differently there.
    const SCase cases[] = {
        {8.0f, 0.0f, 0, 1.0f},
        {13.5f, 77.25f, 123, 2.0f},
        {-40.0f, 3.0f, 4567, 0.5f},
        {500.0f, 900.0f, -3, 1.0f},
        {1.0f, 2.0f, 2000000000 - 10000000, 3.0f},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.z << ") at " << c.time);
        m_water.SetAmplitude(c.amplitude);
        m_water.SetTime(c.time);
        const float height = m_water.HeightAt(c.x, c.z);
        // A period later the same height; the remainder keeps the sign of the time, so earlier times step back.
        const int later = c.time >= 0 ? 10000000 : -10000000;
        // For time -3 the remainder of -10000003 is again -3. Adding a period would give 9999997,
        // whose remainder is a different phase.
        m_water.SetTime(c.time + later);
        EXPECT_FLOAT_EQ(height, m_water.HeightAt(c.x, c.z));
        m_water.SetTime(c.time);
        // The sum in double precision with pi as 3.14159 and term 5 travelling with half the time.
        const double a = c.x / 8.0, b = c.z / 8.0;
        // Half the time is taken after the remainder and by a shift, so -3 gives -2, the same
        // rounding as in the reference table.
        const double t = c.time % 10000000, h = static_cast<double>((c.time % 10000000) >> 1);
        auto s = [](double phase) { return std::sin(phase * 3.14159 / 512.0); };
        const double sum = s(4 * a + 64 * b - h) + 1.2 * s(8 * a + 32 * b + t) + 0.4 * s(2 * t + 128 * a) +
                           s(64 * a - 32 * b - h) + s(64 * (a + b) - h) + s(128 * (a - b) + t) + s(128 * b - t);
        // No fold is applied: HeightAt follows the plain sum even where the grid bends its crests
        // down.
        EXPECT_NEAR(sum / 6.6 * c.amplitude * 2.5, height, 1e-4);
    }
}

TEST_F(WaterTest, HeightAtMatchesTheGridAtTimeZero)
{
    // At time 0 the grid's fifth term and the analytic one agree, and heights below the crest are not folded:
    // the table and the exact sines meet at every vertex below the crest.
    m_water.Build(16, 16, 128, 128);
    // At amplitude 1 the crest of 0.4 stands at a height of 0.4 * 2.5 = 1, which is why the
    // comparison below leaves out heights of 0.99 and more.
    m_water.SetAmplitude(1.0f);
    m_water.SetTime(0);
    Frame();
    const std::vector<SVertex> vertices = BaseVertices(16 * 16);
    int compared = 0;
    for (const SVertex& vertex : vertices)
    {
        const float analytic = m_water.HeightAt(vertex.x, vertex.z);
        if (analytic >= 0.99f)
            continue;
        EXPECT_NEAR(analytic, vertex.y, 1e-4f) << "at (" << vertex.x << ", " << vertex.z << ")";
        ++compared;
    }
    // Keeps the test from passing on nothing: of the 256 vertices more than 200 must have been
    // compared.
    EXPECT_GT(compared, 200);
}

// CrestHeight needs no device, so this is a plain test without the fixture. Above 0.4 the raw sum
// is mirrored to 0.8 - raw: 0.5 becomes 0.3, or 0.75 high at amplitude 1. Troughs pass unchanged.
TEST(WaterCrest, TheGridHeightFoldsAboveTheCrest)
{
    struct SCase
    {
        float raw, folded;
    };
    const SCase cases[] = {{0.5f, 0.3f}, {0.41f, 0.39f}, {0.4f, 0.4f},  {0.8f, 0.0f},
                           {0.2f, 0.2f}, {0.0f, 0.0f},   {-0.5f, -0.5f}};
    for (const SCase& c : cases)
        for (const float amplitude : {1.0f, 0.5f, 3.0f})
            EXPECT_NEAR(c.folded * amplitude * 2.5f, CWater::CrestHeight(c.raw, amplitude), 1e-6f)
                << "raw " << c.raw << ", amplitude " << amplitude;
}

// Compares position, colour and texture coordinates of each vertex with values worked out from the
// reference table, in the four pairings of bump texture and brightness.
TEST_F(WaterTest, TheFillFollowsTheTableWithAndWithoutBumpTexture)
{
    struct SCase
    {
        bool bumpTexture;
        bool fullBrightness;
        int time;
    };
    const SCase cases[] = {{false, false, 0}, {false, true, 77}, {true, false, 5}, {true, true, -1234}};
    const int nx = 16, nz = 32;
    // Cells are 8 units wide and 4 deep, and the counts differ as well, so a mix-up of the two
    // axes shows in the positions. Area (30, 10) is then 3 cells and 6 units by 2 cells and 2
    // units.
    m_water.Build(nx, nz, 16 * 8, 32 * 4);
    m_water.SetAmplitude(1.5f);
    m_water.SetArea(30.0f, 10.0f); // window (3, 2), fractions (6, 2)
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "bump texture " << c.bumpTexture << ", full brightness " << c.fullBrightness
                                        << ", time " << c.time);
        m_water.SetTextures(m_white, nullptr, c.bumpTexture ? m_grey : nullptr);
        m_water.SetFullBrightness(c.fullBrightness);
        m_water.SetTime(c.time);
        Frame();
        const std::vector<SVertex> vertices = BaseVertices(nx * nz);
        int folded = 0;
        for (int row = 0; row < nz; ++row)
            for (int column = 0; column < nx; ++column)
            {
                // The waves are taken at the grid position counted from the origin and not from
                // the window, so moving the window does not move the sea under it.
                const int i = 3 + column, j = 2 + row;
                const SVertex& vertex = vertices[static_cast<std::size_t>(column + row * nx)];
                const auto [raw, shade] = m_reference.Grid(i, j, c.time);
                const float height = (raw > 0.4f ? 0.8f - raw : raw) * 1.5f * 2.5f;
                folded += raw > 0.4f;
                // The shade maps to a level of about 160 to 224, with 192 in the middle, and is
                // rounded to the nearest where the later shifts cut off.
                const int level = static_cast<int>(std::lround(32.0f * shade + 192.0f));
                ASSERT_FLOAT_EQ(8.0f * i, vertex.x);
                ASSERT_FLOAT_EQ(4.0f * j, vertex.z);
                ASSERT_NEAR(height, vertex.y, 1e-5f) << "vertex (" << i << ", " << j << ")";
                if (c.bumpTexture)
                {
                    // Level 192 gives 96 without full brightness, and warm is 48 + 12 = 60, so the
                    // colour is (60, 60, 96). At full brightness the level stays 192 and the
                    // colour is (120, 120, 192).
                    const int shifted = level >> (c.fullBrightness ? 0 : 1);
                    const int warm = (shifted >> 1) + (shifted >> 3);
                    ASSERT_EQ(Channels(warm, warm, shifted) & 0x00FFFFFF, vertex.colour);
                    // The texture spans the window once and slides back by the fraction of a cell,
                    // here 6 of 8 units across and 2 of 4 deep. That makes up for the vertices
                    // moving in whole cells.
                    ASSERT_FLOAT_EQ((column - 6.0f / 8.0f) / nx, vertex.u);
                    ASSERT_FLOAT_EQ(1.0f - (row - 2.0f / 4.0f) / nz, vertex.v);
                }
                else
                {
                    // Full brightness changes only the colours made for a bump texture.
                    const int warm = (level >> 2) + (level >> 4);
                    ASSERT_EQ(Channels(warm, warm, level >> 1) & 0x00FFFFFF, vertex.colour);
                    // Without a bump texture the coordinates come from the absolute grid position,
                    // ten repeats over the grid's width, and no fraction enters them.
                    ASSERT_FLOAT_EQ(10.0f * i / nx, vertex.u);
                    ASSERT_FLOAT_EQ(1.0f - 10.0f * j / nz, vertex.v);
                }
            }
        // The amplitude-scaled fold was met at least once in the grid, so the branch was looked at.
        if (c.time == 0)
        {
            EXPECT_GT(folded, 0);
        }
    }
}

// Follows the vertex colours through to the screen: the white texture leaves the diffuse colour as
// it is, so the pixel at a vertex should show that vertex's shade.
TEST_F(WaterTest, AVertexWithoutBumpTextureShowsItsShadeAtItsPixel)
{
    // Cells of 32 pixels, so that a pixel beside the vertex takes little of its neighbours' shades.
    m_water.Build(16, 16, 512, 512);
    m_water.SetTextures(m_white, nullptr, nullptr);
    m_water.SetAmplitude(1.0f);
    m_water.SetTime(321);
    const std::vector<D3DCOLOR> pixels = Frame();
    bool failed = false;
    for (int j = 1; j < 8; ++j)
        for (int i = 1; i < 10; ++i)
        {
            const auto [raw, shade] = m_reference.Grid(i, j, 321);
            const int level = static_cast<int>(std::lround(32.0f * shade + 192.0f));
            const int warm = (level >> 2) + (level >> 4);
            // The picture's rows run downwards while z runs up, so vertex (1, 1) is at column 32,
            // row 240 - 32 = 208. j starts at 1 because 0 would give row 240, just past the
            // picture.
            const D3DCOLOR pixel = pixels[static_cast<std::size_t>((kHeight - 32 * j) * kWidth + 32 * i)];
            const bool near = std::abs(Red(pixel) - warm) <= 1 && std::abs(Green(pixel) - warm) <= 1 &&
                              std::abs(Blue(pixel) - (level >> 1)) <= 1;
            EXPECT_TRUE(near) << "vertex (" << i << ", " << j << ") shows " << std::hex << pixel << ", wants "
                              << (Channels(warm, warm, level >> 1) & 0x00FFFFFF);
            // The failure is gathered so that the picture is written once after the loops and not
            // for each wrong vertex.
            failed |= !near;
        }
    if (failed)
        WritePng("WaterVertexShades", pixels);
}

TEST_F(WaterTest, TheDetailDrawsWholeBandsOnly)
{
    struct SCase
    {
        int detail;
        int bands;
    };
    // 16 columns hold two bands of 6; the detail is at most the columns and at least 0.
    const SCase cases[] = {{5, 0}, {6, 1}, {11, 1}, {12, 2}, {16, 2}, {1000, 2}, {0, 0}, {-1, 0}, {-1000000, 0}};
    m_water.Build(16, 16, 128, 128);
    m_water.SetTextures(m_white, nullptr, nullptr);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "detail " << c.detail);
        // The recorder keeps adding to its lists, so the draws of the case before have to go
        // first.
        m_device->indexedDraws.clear();
        m_water.SetDetail(c.detail);
        Frame();
        EXPECT_EQ(BandPrimitives(c.bands), m_water.PrimitiveCount());
        if (c.bands == 0)
        {
            EXPECT_TRUE(m_device->indexedDraws.empty());
        }
        else
        {
            ASSERT_EQ(1u, m_device->indexedDraws.size());
            // The vertex range covers the whole grid for any detail; only the primitive count
            // shrinks, the strip being cut short from its start.
            EXPECT_EQ((CCountingDevice::SIndexedDraw{0, 16 * 16, 0, static_cast<UINT>(BandPrimitives(c.bands))}),
                      m_device->indexedDraws[0]);
        }
    }
    // Pins the helper itself to a number, since the checks above would share any mistake in it.
    EXPECT_EQ(84, BandPrimitives(1));
}

// Shows that the bands grow as a filled square from the window's corner, with neither holes nor
// triangles outside. With cells of 8 pixels the sides are 48, 96 and 192 pixels, all inside the
// picture.
TEST_F(WaterTest, BandsLightExactlyTheirSquareAtTheCorner)
{
    m_water.Build(32, 32, 256, 256);
    m_water.SetTextures(m_white, nullptr, nullptr);
    m_water.SetAmplitude(1.0f);
    for (const int bands : {1, 2, 4})
    {
        SCOPED_TRACE(testing::Message() << bands << " bands");
        m_water.SetDetail(6 * bands);
        m_water.SetTime(bands);
        const std::vector<D3DCOLOR> pixels = Frame();
        const int side = 6 * bands * 8;
        int wrong = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                // Drawn water cannot be mistaken for the black background: its level is about 160
                // or more, so blue is at least about 80.
                const bool lit = pixels[static_cast<std::size_t>(y * kWidth + x)] != 0;
                const int z = kHeight - y;
                // A pixel on the border itself is not judged, as the rasteriser's edge rule
                // decides it. For one band, pixels with x and z below 47 must be lit, and those
                // with either above 48 must be black.
                if (x < side - 1 && z < side - 1)
                    wrong += !lit;
                else if (x > side || z > side)
                    wrong += lit;
            }
        EXPECT_EQ(0, wrong);
        if (wrong)
            WritePng("WaterBands" + std::to_string(bands), pixels);
    }
}

// Counts buffer locks to see when the vertices are computed again: a changed time costs one fill
// at the next draw, and a repeated frame costs none.
TEST_F(WaterTest, AnUnchangedTimeLocksTheBaseBufferOnce)
{
    // Has to be on before the frames that are counted, and the list is emptied after the setup so
    // that it holds the locks of those frames alone.
    m_device->recordVertexLocks = true;
    m_water.Build(16, 16, 128, 128);
    m_water.SetTextures(m_white, nullptr, nullptr);
    m_water.SetTime(40);
    m_device->vertexLockFlags.clear();
    Frame();
    Frame();
    EXPECT_EQ(std::vector<DWORD>{D3DLOCK_DISCARD}, m_device->vertexLockFlags);
    EXPECT_EQ(BandPrimitives(2), m_water.PrimitiveCount()) << "each frame draws anew";
    m_water.SetTime(41);
    Frame();
    EXPECT_EQ((std::vector<DWORD>{D3DLOCK_DISCARD, D3DLOCK_DISCARD}), m_device->vertexLockFlags);
    // With the DOT3 light only the buffer of both layers fills, once a time.
    m_water.SetDot3Pass(1);
    // The time is still 41, but the lit buffer has not been filled for it, so one more lock is due
    // now.
    m_device->vertexLockFlags.clear();
    Frame();
    Frame();
    EXPECT_EQ(1u, m_device->vertexLockFlags.size()) << "the lit buffer fills at its first draw";
    m_water.SetTime(42);
    Frame();
    Frame();
    // Two locks over four frames: one for time 41 and one for time 42. A third would mean that the
    // base buffer was being filled as well, though nothing draws from it.
    EXPECT_EQ((std::vector<DWORD>{D3DLOCK_DISCARD, D3DLOCK_DISCARD}), m_device->vertexLockFlags);
}

// What the stages must hold at a draw: stage 0xFFFFFFFF for render states.
struct SExpected
{
    DWORD stage;
    DWORD type;
    DWORD value;
};

// A state missing from the map is reported as a failure of its own. Taking the device default for
// it would hide a stage the water forgot to set.
void ExpectStates(const CStateMap& state, const std::vector<SExpected>& expected, const char* what)
{
    for (const SExpected& e : expected)
    {
        const auto found = state.find({e.stage, e.type});
        if (found == state.end())
            ADD_FAILURE() << what << ": stage " << e.stage << " state " << e.type << " never written";
        else
            EXPECT_EQ(e.value, found->second) << what << ": stage " << e.stage << " state " << e.type;
    }
}

// Wrapping matters here because the coordinates run far outside 0 to 1, with ten repeats and a
// scroll.
std::vector<SExpected> Sampling(DWORD stage, DWORD coordinates = 0)
{
    return {{stage, D3DTSS_TEXCOORDINDEX, coordinates},           {stage, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP},
            {stage, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP}, {stage, D3DTSS_MINFILTER, D3DTEXF_LINEAR},
            {stage, D3DTSS_MAGFILTER, D3DTEXF_LINEAR},  {stage, D3DTSS_MIPFILTER, D3DTEXF_LINEAR}};
}

// A rotation by a hundredth of the time in radians, scaled by 0.015. Time 100 gives an angle of 1,
// so c is about 0.0081 and s about 0.0126. The products are made in double precision and narrowed
// last, as the bits must match exactly.
std::vector<SExpected> BumpMatrix(DWORD stage, int time)
{
    const double angle = time * 0.01;
    const float c = static_cast<float>(0.015 * std::cos(angle));
    const float s = static_cast<float>(0.015 * std::sin(angle));
    return {{stage, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP}, {stage, D3DTSS_COLORARG1, D3DTA_TEXTURE},
            {stage, D3DTSS_BUMPENVMAT00, Bits(c)},      {stage, D3DTSS_BUMPENVMAT01, Bits(-s)},
            {stage, D3DTSS_BUMPENVMAT10, Bits(s)},      {stage, D3DTSS_BUMPENVMAT11, Bits(c)}};
}

// Parts are strung together without merging, so if two of them name the same state with different
// values, one check fails; a later part does not override an earlier one.
std::vector<SExpected> Join(std::vector<std::vector<SExpected>> parts)
{
    std::vector<SExpected> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

constexpr DWORD kRender = 0xFFFFFFFF;

TEST_F(WaterTest, TheStagesOfTheDrawAndTheirDefaultsAfterwards)
{
    IDirect3DTexture8* dot3 = SolidTexture(0xFF8080FF);
    struct SCase
    {
        bool bump;
        bool dot3;
    };
    const SCase cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    m_water.Build(16, 16, 128, 128);
    int time = 300;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "bump mapping " << c.bump << ", DOT3 light " << c.dot3);
        m_water.SetTextures(m_white, dot3, m_grey);
        m_water.SetBumpMapping(c.bump);
        m_water.SetDot3Pass(c.dot3);
        m_water.SetScrollAngle(0.5f);
        m_water.SetTime(++time);
        // Emptied after the settings are made and before the frame, so that what is recorded
        // belongs to this case's draw.
        m_device->writes.clear();
        m_device->atDraw.clear();
        m_device->streamBindings.clear();
        Frame();
        // The sea is one draw, with or without its light.
        ASSERT_EQ(1u, m_device->atDraw.size());
        const CDrawRecorder::SDrawState& draw = m_device->atDraw[0];
        std::vector<SExpected> expected;
        // The stage that samples the base texture: 0 for the plain sea, 1 after a bump stage, 2
        // after the two light stages. With both the order is bump, DOT3, factor, bump, base, which
        // makes it 4.
        DWORD last = 0;
        if (c.dot3)
        {
            // The light: the DOT3 texture at the first coordinates, bumped by the stage before it, times the factor.
            const DWORD light = c.bump ? 1 : 0;
            expected = Join({
                {{kRender, D3DRS_TEXTUREFACTOR, Channels(173, 173, 144)},
                 {kRender, D3DRS_ALPHABLENDENABLE, FALSE},
                 {kRender, D3DRS_LIGHTING, FALSE},
                 {light, D3DTSS_COLOROP, D3DTOP_DOTPRODUCT3},
                 {light, D3DTSS_COLORARG1, D3DTA_TEXTURE},
                 {light, D3DTSS_COLORARG2, D3DTA_CURRENT},
                 {light + 1, D3DTSS_COLOROP, D3DTOP_MODULATE},
                 {light + 1, D3DTSS_COLORARG1, D3DTA_TFACTOR},
                 {light + 1, D3DTSS_COLORARG2, D3DTA_CURRENT},
                 {light + 1, D3DTSS_ALPHAOP, D3DTOP_DISABLE}},
                Sampling(light, 0),
            });
            EXPECT_EQ(dot3, draw.textures.at(light));
            // The factor stage multiplies the current colour by a constant and samples nothing, so
            // a texture left there would be a leftover.
            EXPECT_EQ(nullptr, draw.textures.at(light + 1));
            // The base layer: its texture at the second coordinates, bumped there, times the shade (the specular
            // colour), added to the light.
            last = c.bump ? 4 : 2;
            if (c.bump)
            {
                expected = Join({expected, BumpMatrix(0, time), Sampling(0, 0), BumpMatrix(3, time), Sampling(3, 1),
                                 {{3, D3DTSS_ALPHAOP, D3DTOP_DISABLE}}});
                EXPECT_EQ(m_grey, draw.textures.at(0));
                EXPECT_EQ(m_grey, draw.textures.at(3));
            }
            // A multiply-add computes argument 0 plus argument 1 times argument 2. Current light
            // plus texture times shade therefore needs one stage, and no second blended draw.
            expected = Join({expected,
                             Sampling(last, 1),
                             {{last, D3DTSS_COLOROP, D3DTOP_MULTIPLYADD},
                              {last, D3DTSS_COLORARG0, D3DTA_CURRENT},
                              {last, D3DTSS_COLORARG1, D3DTA_TEXTURE},
                              {last, D3DTSS_COLORARG2, D3DTA_SPECULAR},
                              {last, D3DTSS_ALPHAOP, D3DTOP_ADD},
                              {last, D3DTSS_ALPHAARG1, D3DTA_CURRENT},
                              {last, D3DTSS_ALPHAARG2, c.bump ? D3DTA_SPECULAR : D3DTA_TEXTURE}}});
        }
        else
        {
            last = c.bump ? 1 : 0;
            expected = Join({
                {{kRender, D3DRS_LIGHTING, FALSE},
                 {kRender, D3DRS_ALPHABLENDENABLE, FALSE},
                 {last, D3DTSS_COLOROP, D3DTOP_MODULATE},
                 {last, D3DTSS_COLORARG1, D3DTA_TEXTURE},
                 {last, D3DTSS_COLORARG2, D3DTA_DIFFUSE},
                 {last, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
                 {last, D3DTSS_ALPHAARG1, c.bump ? D3DTA_DIFFUSE : D3DTA_TEXTURE}},
                Sampling(last),
            });
            if (c.bump)
            {
                expected = Join({expected,
                                 BumpMatrix(0, time),
                                 Sampling(0),
                                 {{0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1}, {0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE}}});
                EXPECT_EQ(m_grey, draw.textures.at(0));
            }
        }
        // The first disabled stage ends the chain. Were it left enabled by an earlier, longer
        // arrangement, it would still work on the finished colour.
        expected.push_back({last + 1, D3DTSS_COLOROP, D3DTOP_DISABLE});
        ExpectStates(draw.state, expected, c.dot3 ? "lit draw" : "base draw");
        EXPECT_EQ(m_white, draw.textures.at(last));

        // Everything back at the defaults once Render returns, blending off and lighting on.
        std::vector<SExpected> defaults = {
            {kRender, D3DRS_ALPHABLENDENABLE, FALSE}, {kRender, D3DRS_LIGHTING, TRUE},
            {0, D3DTSS_COLOROP, D3DTOP_MODULATE},     {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
            {0, D3DTSS_COLORARG2, D3DTA_CURRENT},     {0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
            {0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE}};
        // Five stages, as many as the longest arrangement uses, so each case must clean up behind
        // the largest one too.
        for (DWORD stage = 0; stage < 5; ++stage)
        {
            if (stage > 0)
                defaults.insert(defaults.end(),
                                {{stage, D3DTSS_COLOROP, D3DTOP_DISABLE}, {stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE}});
            defaults.insert(defaults.end(), {{stage, D3DTSS_TEXCOORDINDEX, stage},
                                             {stage, D3DTSS_COLORARG0, D3DTA_CURRENT},
                                             {stage, D3DTSS_ALPHAARG2, D3DTA_CURRENT},
                                             {stage, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP},
                                             {stage, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP},
                                             {stage, D3DTSS_BUMPENVMAT00, Bits(0.0f)},
                                             {stage, D3DTSS_BUMPENVMAT01, Bits(0.0f)},
                                             {stage, D3DTSS_BUMPENVMAT10, Bits(0.0f)},
                                             {stage, D3DTSS_BUMPENVMAT11, Bits(0.0f)}});
            // With no texture left bound, the device keeps no reference to the water's textures
            // and later draws do not sample them by accident.
            EXPECT_EQ(nullptr, m_device->textures.at(stage)) << "stage " << stage;
        }
        ExpectStates(m_device->State(), defaults, "after Render");
    }
    dot3->Release();
}

// Checks the buffer that feeds both layers: the light's normal and scrolled coordinates, and
// beside them a base layer that does not scroll.
TEST_F(WaterTest, TheLitBufferHoldsTheWaveNormalAndTheBaseLayer)
{
    struct SCase
    {
        int time;
        float scrollAngle;
    };
    const SCase cases[] = {{0, 0.0f}, {1000, 0.0f}, {2500, 1.0f}, {-700, -2.5f}};
    const int nx = 16, nz = 16;
    m_water.Build(nx, nz, 128, 128);
    m_water.SetAmplitude(2.0f);
    m_water.SetArea(20.0f, 50.0f); // window (2, 6)
    m_water.SetTextures(m_white, m_white, nullptr);
    m_water.SetDot3Pass(1);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "time " << c.time << ", scroll angle " << c.scrollAngle);
        m_water.SetTime(c.time);
        m_water.SetScrollAngle(c.scrollAngle);
        m_device->atDraw.clear();
        Frame();
        ASSERT_EQ(1u, m_device->atDraw.size());
        const std::vector<SLitVertex> vertices = Vertices<SLitVertex>(m_device->atDraw[0].vertices, nx * nz);
        // The light texture drifts by 0.00015 a time step in the direction of the scroll angle:
        // time 1000 at angle 0 gives 0.15 in u and nothing in v.
        const float su = static_cast<float>(std::cos(c.scrollAngle) * c.time * 0.00015);
        const float sv = static_cast<float>(std::sin(c.scrollAngle) * c.time * 0.00015);
        for (int row = 0; row < nz; ++row)
            for (int column = 0; column < nx; ++column)
            {
                const int i = 2 + column, j = 6 + row;
                const SLitVertex& vertex = vertices[static_cast<std::size_t>(column + row * nx)];
                const auto [s, shade] = m_reference.Grid(i, j, c.time);
                // 42.25 is 6.5 squared: the normal is (s, 6.5, shade) brought to length 1, so a
                // large fixed upward part keeps it near the vertical.
                const float length = std::sqrt(s * s + shade * shade + 42.25f);
                // The base layer as a lone base pass holds it: the shade and the texture tiled ten times.
                const int level = static_cast<int>(std::lround(32.0f * shade + 192.0f));
                const int warm = (level >> 2) + (level >> 4);
                ASSERT_EQ(Channels(warm, warm, level >> 1) & 0x00FFFFFF, vertex.shade);
                ASSERT_FLOAT_EQ(10.0f * i / nx, vertex.baseU);
                ASSERT_FLOAT_EQ(1.0f - 10.0f * j / nz, vertex.baseV);
                // Each component maps to 127 + 126 * n, and 819 is 126 * 6.5. Flat water gives
                // (127, 253, 127). The casts cut off the fraction, so rounding here would be one
                // too high at many vertices.
                const D3DCOLOR normal =
                    Channels(static_cast<int>(127.0f + 126.0f * s / length), static_cast<int>(127.0f + 819.0f / length),
                             static_cast<int>(127.0f + 126.0f * shade / length));
                ASSERT_EQ(normal & 0x00FFFFFF, vertex.normal) << "vertex (" << i << ", " << j << ")";
                ASSERT_FLOAT_EQ(8.0f * i, vertex.x);
                // Only the height is folded at the crest; the normal above is built from the raw
                // sum.
                ASSERT_NEAR((s > 0.4f ? 0.8f - s : s) * 2.0f * 2.5f, vertex.y, 1e-5f);
                ASSERT_NEAR(10.0f * i / nx - su, vertex.u, 1e-5f);
                // The light's v is 10 * (1 - j / nz) and the base layer's 1 - 10 * j / nz. They
                // lie a whole 9 apart, which wrapping hides on screen but not in the buffer.
                ASSERT_NEAR(10.0f * (1.0f - static_cast<float>(j) / nz) - sv, vertex.v, 1e-5f);
            }
    }
}

// Draws the same sea at the same time twice, first without and then with the light, so that any
// difference in the pixels comes from the light alone.
TEST_F(WaterTest, TheDot3PassAddsTheBasePassOnTop)
{
    // A base pass on a grey texture, with and without a DOT3 pass under it: the sum is brighter everywhere the
    // water is drawn, never darker.
    m_water.Build(32, 32, 256, 256);
    IDirect3DTexture8* dot3 = SolidTexture(0xFFFFFFFF);
    m_water.SetTextures(m_grey, dot3, nullptr);
    m_water.SetAmplitude(1.0f);
    m_water.SetTime(10);
    const std::vector<D3DCOLOR> alone = Frame();
    m_water.SetDot3Pass(1);
    const std::vector<D3DCOLOR> added = Frame();
    int brighter = 0, darker = 0;
    // 32 columns hold five bands, a square of 30 cells or 240 pixels, so every pixel looked at
    // here lies on the water.
    for (int y = 0; y < 230; ++y)
        for (int x = 0; x < 230; ++x)
        {
            const D3DCOLOR a = alone[static_cast<std::size_t>(y * kWidth + x)];
            const D3DCOLOR b = added[static_cast<std::size_t>(y * kWidth + x)];
            // Brighter asks for more than 8 steps in all three channels, too much for rounding to
            // explain. Darker counts a pixel as soon as one channel drops.
            brighter += Red(b) > Red(a) + 8 && Green(b) > Green(a) + 8 && Blue(b) > Blue(a) + 8;
            darker += Red(b) < Red(a) || Green(b) < Green(a) || Blue(b) < Blue(a);
        }
    EXPECT_EQ(230 * 230, brighter);
    EXPECT_EQ(0, darker);
    if (brighter != 230 * 230 || darker)
        WritePng("WaterDot3Added", added);
    dot3->Release();
}

// Rebuilds on the processor what the texture stages should produce, from the vertex values up to
// the pixel.
TEST_F(WaterTest, TheLitSeaShowsTheLightAndTheShadedBaseAddedAtEachVertex)
{
    // Cells of 32 pixels and plain textures: at a vertex's pixel the light is the DOT3 product of its normal and
    // the texture, times the factor, and the base texture times its shade is added on top, each channel at most
    // white; one draw must show what a light pass and a base pass added ONE/ONE showed.
    m_water.Build(16, 16, 512, 512);
    // The three channels differ, so a swapped pair of normal components would change the product.
    IDirect3DTexture8* dot3 = SolidTexture(0xFFC0A0E0);
    m_water.SetTextures(m_grey, dot3, nullptr);
    m_water.SetDot3Pass(1);
    m_water.SetAmplitude(1.0f);
    m_water.SetTime(321);
    const std::vector<D3DCOLOR> pixels = Frame();
    const float texture[3] = {0xC0 / 255.0f, 0xA0 / 255.0f, 0xE0 / 255.0f};
    const float factor[3] = {173 / 255.0f, 173 / 255.0f, 144 / 255.0f};
    bool failed = false;
    for (int j = 1; j < 8; ++j)
        for (int i = 1; i < 10; ++i)
        {
            const auto [s, shade] = m_reference.Grid(i, j, 321);
            const float length = std::sqrt(s * s + shade * shade + 42.25f);
            const int normal[3] = {static_cast<int>(127.0f + 126.0f * s / length),
                                   static_cast<int>(127.0f + 819.0f / length),
                                   static_cast<int>(127.0f + 126.0f * shade / length)};
            float dot = 0.0f;
            // Both operands are colours from 0 to 1 standing for signed values, so a half is taken
            // from each. The factor 4 below restores the scale, and the clamp is the one the stage
            // applies.
            for (int k = 0; k < 3; ++k)
                dot += (normal[k] / 255.0f - 0.5f) * (texture[k] - 0.5f);
            const float light = std::clamp(4.0f * dot, 0.0f, 1.0f);
            const int level = static_cast<int>(std::lround(32.0f * shade + 192.0f));
            const int warm = (level >> 2) + (level >> 4);
            const int base[3] = {warm, warm, level >> 1};
            int want[3];
            for (int k = 0; k < 3; ++k)
                want[k] = static_cast<int>(
                    std::lround(255.0f * std::min(1.0f, light * factor[k] + (128 / 255.0f) * (base[k] / 255.0f))));
            const D3DCOLOR pixel = pixels[static_cast<std::size_t>((kHeight - 32 * j) * kWidth + 32 * i)];
            // Two steps of tolerance, one more than for the plain sea, as more stages round on the
            // way.
            const bool near = std::abs(Red(pixel) - want[0]) <= 2 && std::abs(Green(pixel) - want[1]) <= 2 &&
                              std::abs(Blue(pixel) - want[2]) <= 2;
            EXPECT_TRUE(near) << "vertex (" << i << ", " << j << ") shows " << std::hex << (pixel & 0x00FFFFFF)
                              << ", wants " << (Channels(want[0], want[1], want[2]) & 0x00FFFFFF);
            failed |= !near;
        }
    if (failed)
        WritePng("WaterLitVertices", pixels);
    dot3->Release();
}

// Tries flat water, where the matrix is known in full, then waves, where its geometric properties
// are checked, then three points that coincide.
TEST_F(WaterTest, FloatMatrixSeatsAnObjectOnThreePoints)
{
    m_water.Build(16, 16, 128, 128);
    const float p0[2] = {0.0f, 0.0f}, p1[2] = {0.0f, 1.0f}, p2[2] = {1.0f, 0.0f};
    float m[16];
    m_water.SetAmplitude(0.0f);
    m_water.FloatMatrix(m, p0, p1, p2, 1.0f);
    // The first point's partner along z gives the forward row and the one along x the right row.
    // The seat is the sum of the points times 0.33333, and the tolerance is tight enough to tell
    // that from an exact third.
    const float flat[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.33333f, 0, 0.33333f, 1};
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(flat[k], m[k], 1e-6f) << "element " << k;

    // On waves the rows stay an orthonormal frame with up across both edges, forward along the
    // first; the height of the seat is the mean of the three heights.
    m_water.SetAmplitude(4.0f);
    m_water.SetTime(777);
    const float q0[2] = {30.0f, 40.0f}, q1[2] = {31.0f, 52.0f}, q2[2] = {38.0f, 41.0f};
    m_water.FloatMatrix(m, q0, q1, q2, 2.0f);
    const float h0 = m_water.HeightAt(q0[0], q0[1]), h1 = m_water.HeightAt(q1[0], q1[1]),
                h2 = m_water.HeightAt(q2[0], q2[1]);
    // The last argument of FloatMatrix, here 2, stretches the heights for the slope alone; the
    // height of the seat, checked below, uses them unscaled.
    const float e1[3] = {q1[0] - q0[0], 2.0f * (h1 - h0), q1[1] - q0[1]};
    const float e2[3] = {q2[0] - q0[0], 2.0f * (h2 - h0), q2[1] - q0[1]};
    auto dot = [&](int row, const float v[3])
    { return m[4 * row] * v[0] + m[4 * row + 1] * v[1] + m[4 * row + 2] * v[2]; };
    const float* rows[3] = {&m[0], &m[4], &m[8]};
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            EXPECT_NEAR(a == b ? 1.0f : 0.0f, dot(a, rows[b]), 1e-5f) << "rows " << a << ", " << b;
    EXPECT_NEAR(0.0f, dot(1, e1), 1e-4f);
    EXPECT_NEAR(0.0f, dot(1, e2), 1e-4f);
    const float e1Length = std::sqrt(e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2]);
    // A row of length 1 yields the edge's full length only when it points the same way, so this
    // fixes both direction and sign of the forward row.
    EXPECT_NEAR(e1Length, dot(2, e1), 1e-4f);
    // The perpendicular checks would also hold for a frame turned upside down; this one rules it
    // out.
    EXPECT_GT(m[5], 0.5f) << "up points up";
    EXPECT_NEAR((h0 + h1 + h2) * 0.33333f, m[13], 1e-6f);
    EXPECT_FLOAT_EQ(0.0f, m[3]);
    EXPECT_FLOAT_EQ(0.0f, m[7]);
    EXPECT_FLOAT_EQ(0.0f, m[11]);
    EXPECT_FLOAT_EQ(1.0f, m[15]);

    // Three points in one place leave no surface: the object sits upright at the point.
    const float same[2] = {5.0f, 6.0f};
    m_water.SetAmplitude(0.0f);
    m_water.FloatMatrix(m, same, same, same, 1.0f);
    const float upright[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3 * 5.0f * 0.33333f, 0, 3 * 6.0f * 0.33333f, 1};
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(upright[k], m[k], 1e-5f) << "element " << k;
}

// Each refusal must report one line, create no buffer and leave nothing to draw; each accepted
// grid must create its buffers with the exact sizes.
TEST_F(WaterTest, BuildRefusesGridsOutsideItsLimits)
{
    struct SCase
    {
        int nx, nz, sizeX, sizeZ;
        bool accepted;
    };
    // The largest accepted grids, 256 x 256, 128 x 512 and 16 x 4096, hold 65536 vertices each, as
    // many as a 16-bit index can name. A side exactly as long as its cell count passes, while 15
    // units for 16 cells do not.
    const SCase cases[] = {
        {8, 8, 8, 8, true},
        {16, 16, 128, 128, true},
        {256, 256, 256, 256, true},
        {128, 512, 128, 512, true},
        {16, 4096, 16, 4096, true},
        {4, 8, 64, 64, false},
        {512, 512, 4096, 4096, false},
        {12, 16, 128, 128, false},
        {0, 16, 128, 128, false},
        {-16, 16, 128, 128, false},
        {16, 8, 128, 128, false},
        {256, 512, 4096, 4096, false},
        {16, 16, 15, 128, false},
        {16, 16, 128, 15, false},
        {16, 16, -128, 128, false},
    };
    CLineSink sink;
    NWin32::SetMessageSink(&sink);
    m_water.SetTextures(m_white, nullptr, nullptr);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "grid " << c.nx << " x " << c.nz << " over " << c.sizeX << " x " << c.sizeZ);
        // A grid that was drawn before: a refused Build leaves nothing of it drawn.
        m_water.Build(8, 8, 64, 64);
        // Emptied after the first Build so that its buffers are not counted as those of the case
        // under test.
        sink.lines.clear();
        m_device->vertexBufferCreations.clear();
        m_device->indexBufferCreations.clear();
        m_device->indexedDraws.clear();
        m_water.Build(c.nx, c.nz, c.sizeX, c.sizeZ);
        m_water.SetTime(1);
        Frame();
        if (c.accepted)
        {
            EXPECT_TRUE(sink.lines.empty());
            const UINT length = static_cast<UINT>(c.nx * c.nz * 24);
            const UINT litLength = static_cast<UINT>(c.nx * c.nz * 36);
            const DWORD dynamic = D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC;
            // Order counts: the base buffer with 24 bytes a vertex is made first, then the lit one
            // with 36. Both lie in the default pool, so a device loss takes them and they have to
            // be made again.
            EXPECT_EQ((std::vector<CCountingDevice::SBufferCreation>{{length, dynamic, D3DPOOL_DEFAULT},
                                                                     {litLength, dynamic, D3DPOOL_DEFAULT}}),
                      m_device->vertexBufferCreations);
            // For the 8 x 8 grid this is 16 * 16 * 8 = 2048 bytes.
            EXPECT_EQ((std::vector<CCountingDevice::SBufferCreation>{
                          {static_cast<UINT>((c.nz + 8) * (c.nx + 8) * 8), D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT}}),
                      m_device->indexBufferCreations);
            // The whole window: as many bands as fit in the columns.
            EXPECT_EQ(BandPrimitives(c.nx / 6), m_water.PrimitiveCount());
        }
        else
        {
            ASSERT_EQ(1u, sink.lines.size());
            EXPECT_NE(std::string::npos, sink.lines[0].find("CWater::Build"));
            EXPECT_EQ('\n', sink.lines[0].back());
            // The line break at the end must be the single one, so that a refusal stays one line
            // in the log.
            EXPECT_EQ(1, std::count(sink.lines[0].begin(), sink.lines[0].end(), '\n'));
            EXPECT_TRUE(m_device->vertexBufferCreations.empty());
            EXPECT_TRUE(m_device->indexBufferCreations.empty());
            EXPECT_TRUE(m_device->indexedDraws.empty());
            EXPECT_EQ(0, m_water.PrimitiveCount());
        }
    }
    NWin32::SetMessageSink(nullptr);
}

// Takes the water through its life without buffers: before any Build, after a release, and built
// again after a reset of the device.
TEST_F(WaterTest, ReleasedOrNeverBuiltWaterDrawsNothing)
{
    // Before any grid: no cells, no waves, no window.
    m_water.SetAmplitude(1.0f);
    m_water.SetTime(5);
    EXPECT_EQ(0.0f, m_water.HeightAt(8.0f, 8.0f));
    m_water.SetArea(100.0f, 100.0f);
    Frame();
    EXPECT_TRUE(m_device->indexedDraws.empty());

    m_water.Build(16, 16, 128, 128);
    m_water.SetTextures(m_white, nullptr, nullptr);
    Frame();
    EXPECT_EQ(BandPrimitives(2), m_water.PrimitiveCount());
    m_water.ReleaseDeviceObjects();
    // The count falls to 0 with the release itself, before another Render has run.
    EXPECT_EQ(0, m_water.PrimitiveCount());
    m_device->indexedDraws.clear();
    m_device->vertexBufferCreations.clear();
    const std::vector<D3DCOLOR> pixels = Frame();
    EXPECT_TRUE(m_device->indexedDraws.empty());
    EXPECT_TRUE(m_device->vertexBufferCreations.empty()) << "only Build makes the buffers again";
    EXPECT_EQ(0, std::count_if(pixels.begin(), pixels.end(), [](D3DCOLOR p) { return p != 0; }));
    // With nothing of the device held, it resets.
    m_graphics->Reset(Windowed());
    // A Reset puts transforms and render states back to their defaults, so the view has to be set
    // again before anything is drawn.
    ViewFromAbove();
    m_water.Build(16, 16, 128, 128);
    m_water.SetTextures(m_white, nullptr, nullptr);
    Frame();
    EXPECT_EQ(BandPrimitives(2), m_water.PrimitiveCount());
}

TEST_F(WaterTest, ALostDeviceGetsItsBuffersBackAtTheFirstRenderAfter)
{
    m_water.Build(32, 32, 256, 256);
    m_water.SetTextures(m_white, nullptr, nullptr);
    m_water.SetAmplitude(1.0f);
    m_water.SetDetail(24);
    m_water.SetTime(99);
    const std::vector<D3DCOLOR> before = Frame();
    ASSERT_EQ(BandPrimitives(4), m_water.PrimitiveCount());

    // Someone else holds the base buffer too; the water gives back only its own reference.
    IDirect3DVertexBuffer8* held = m_device->streamBindings.back().buffer;
    // This extra reference turns the buffer into a probe: its count can still be read after the
    // water has let go.
    held->AddRef();
    // The device's own references to the bound buffers go here; otherwise the count read below
    // could not reach 0.
    RenderDevice()->SetStreamSource(0, nullptr, 0);
    RenderDevice()->SetIndices(nullptr, 0);

    ASSERT_TRUE(ND3D8Test::InjectDeviceLost(LayerDevice()));
    m_device->indexedDraws.clear();
    m_device->vertexBufferCreations.clear();
    m_device->indexBufferCreations.clear();
    // Render is where the water notices the loss: it gives its buffers back and draws nothing,
    // with no call from outside to tell it.
    m_water.Render();
    EXPECT_EQ(0, m_water.PrimitiveCount());
    EXPECT_TRUE(m_device->indexedDraws.empty());
    // Release returns the references left. 0 means that the test's was the last one, so the water
    // had given back its own.
    EXPECT_EQ(0u, held->Release()) << "the water kept or over-released its reference";
    ASSERT_TRUE(ND3D8Test::EndDeviceLoss(LayerDevice()));
    // Not yet reset: still nothing drawn, nothing made.
    m_water.Render();
    EXPECT_TRUE(m_device->indexedDraws.empty());
    EXPECT_TRUE(m_device->vertexBufferCreations.empty());
    EXPECT_TRUE(m_device->indexBufferCreations.empty());

    // Direct3D 8 refuses a Reset while a default-pool resource is alive, so success shows that the
    // water let go of all of them.
    const SCaught caught = Catch([&] { m_graphics->Reset(Windowed()); });
    EXPECT_FALSE(caught.thrown) << "a default-pool buffer outlived the loss";
    ViewFromAbove();
    const std::vector<D3DCOLOR> after = Frame();
    EXPECT_EQ(2u, m_device->vertexBufferCreations.size());
    EXPECT_EQ(1u, m_device->indexBufferCreations.size());
    EXPECT_EQ(BandPrimitives(4), m_water.PrimitiveCount());
    // Nothing was set again on the water, so equal pixels show that grid, detail, amplitude and
    // time outlived the loss and that the new buffer was filled although the time had not changed.
    EXPECT_TRUE(before == after) << "the frame after the loss differs";
    if (before != after)
        WritePng("WaterAfterLoss", after);
}

// A Build during a loss must remember the grid without creating anything; the first frame after
// the reset then makes the buffers, with no second Build.
TEST_F(WaterTest, BuildOnALostDeviceWaitsForItsReset)
{
    ASSERT_TRUE(ND3D8Test::InjectDeviceLost(LayerDevice()));
    m_water.Build(16, 16, 128, 128);
    m_water.SetTextures(m_white, nullptr, nullptr);
    m_water.Render();
    EXPECT_TRUE(m_device->vertexBufferCreations.empty());
    EXPECT_TRUE(m_device->indexBufferCreations.empty());
    ASSERT_TRUE(ND3D8Test::EndDeviceLoss(LayerDevice()));
    const SCaught caught = Catch([&] { m_graphics->Reset(Windowed()); });
    EXPECT_FALSE(caught.thrown);
    ViewFromAbove();
    Frame();
    EXPECT_EQ(2u, m_device->vertexBufferCreations.size());
    EXPECT_EQ(BandPrimitives(2), m_water.PrimitiveCount());
}

// Releasing drops the textures and the bump switch, whereas the time set before stays in force, as
// the colour check at the end relies on.
TEST_F(WaterTest, ReleaseDeviceObjectsForgetsTheBumpMapping)
{
    m_water.Build(16, 16, 128, 128);
    m_water.SetTextures(m_white, nullptr, m_grey);
    m_water.SetBumpMapping(1);
    m_water.SetTime(3);
    Frame();
    ASSERT_EQ(1u, m_device->atDraw.size());
    // With bump mapping on, stage 0 is the bump stage. After the release the same stage must
    // modulate, being the base stage again.
    EXPECT_EQ(static_cast<DWORD>(D3DTOP_BUMPENVMAP), (m_device->atDraw[0].state.at({0, D3DTSS_COLOROP})));

    // Built again after a reset: no bump stage and the colours of a grid without bump texture.
    m_water.ReleaseDeviceObjects();
    m_water.Build(16, 16, 128, 128);
    m_device->atDraw.clear();
    m_device->writes.clear();
    Frame();
    ASSERT_EQ(1u, m_device->atDraw.size());
    EXPECT_EQ(static_cast<DWORD>(D3DTOP_MODULATE), (m_device->atDraw[0].state.at({0, D3DTSS_COLOROP})));
    EXPECT_EQ(nullptr, m_device->atDraw[0].textures.at(0)) << "the base texture is set again after a Build";
    const std::vector<SVertex> vertices = BaseVertices(16 * 16);
    // The area was not set, so the window starts at the origin and grid vertex (5, 7) is element 5
    // + 7 * 16 = 117. Time 3 is the one set before the release.
    const auto [raw, shade] = m_reference.Grid(5, 7, 3);
    const int level = static_cast<int>(std::lround(32.0f * shade + 192.0f));
    const int warm = (level >> 2) + (level >> 4);
    EXPECT_EQ(Channels(warm, warm, level >> 1) & 0x00FFFFFF, vertices[5 + 7 * 16].colour);
}
} // namespace
