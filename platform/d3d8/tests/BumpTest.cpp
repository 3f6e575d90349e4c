/*
 * Checks texture stages by drawing a rectangle and comparing pixels with colours worked out on the
 * CPU, and also checks program reuse and the refusal of a texture format. The fixture owns a base
 * texture whose texels encode their own position, so a wrong shift shows as a wrong colour. Tests
 * set stages up with BumpStage and Stage, draw, then read pixels. Stage states stay on the device
 * between draws, so each new set-up must overwrite what the one before it left.
 */
#include "D3D8Testing.h"
#include "DeviceFixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// The 64-pixel rectangle gives each texel 8 pixels, which the sample positions 8k + 4 rely on.
// BaseTexel also needs this size: index 7 gives 240, while index 8 would give 272 and overflow its
// byte.
constexpr int kTexels = 8;

// Texel (i, j) of the base texture says where it is: red 32 i + 16, green 32 j + 16.
D3DCOLOR BaseTexel(int i, int j)
{
    return D3DCOLOR_XRGB(32 * i + 16, 32 * j + 16, 0x80);
}

class CBumpTest : public CDeviceTest
{
protected:
    void SetUp() override
    {
        CDeviceTest::SetUp();
        m_device->SetRenderState(D3DRS_LIGHTING, FALSE);
        m_base = MakeTexture(D3DFMT_A8R8G8B8,
                             [](int i, int j, BYTE* texel)
                             {
                                 const D3DCOLOR colour = BaseTexel(i, j);
                                 std::memcpy(texel, &colour, 4);
                             });
    }
    void TearDown() override
    {
        // Stages 0 to 2 are the ones the tests touch. They are emptied while m_device is still
        // usable, before the fixture gives up its own reference to the base texture.
        for (int stage = 0; stage < 3; ++stage)
            m_device->SetTexture(stage, nullptr);
        m_base->Release();
        CDeviceTest::TearDown();
    }

    // Calls fill(i, j, texel) for each texel of a new one-level managed texture, and the caller
    // releases the result. Creation is checked with EXPECT because a gtest ASSERT cannot be used
    // in a function that returns a value.
    template <class F> IDirect3DTexture8* MakeTexture(D3DFORMAT format, F fill)
    {
        IDirect3DTexture8* texture = nullptr;
        EXPECT_EQ(m_device->CreateTexture(kTexels, kTexels, 1, 0, format, D3DPOOL_MANAGED, &texture), D3D_OK);
        D3DLOCKED_RECT locked;
        texture->LockRect(0, &locked, nullptr, 0);
        // Texel size is 2 bytes for V8U8 and 4 for any other format; a format of another size
        // needs its own case here. Rows step by Pitch, which may exceed the texels' bytes.
        const int bytes = format == D3DFMT_V8U8 ? 2 : 4;
        for (int j = 0; j < kTexels; ++j)
            for (int i = 0; i < kTexels; ++i)
                fill(i, j, static_cast<BYTE*>(locked.pBits) + j * locked.Pitch + i * bytes);
        texture->UnlockRect(0);
        return texture;
    }

    // A bump map of one (du, dv) everywhere, as signed bytes or signed 16-bit values.
    IDirect3DTexture8* BumpMap(D3DFORMAT format, int du, int dv)
    {
        return MakeTexture(format,
                           [&](int, int, BYTE* texel)
                           {
                               if (format == D3DFMT_V8U8)
                               {
                                   // The signed cast keeps the two's complement pattern: -64 is
                                   // stored as 0xC0. du takes the lower address, dv the next.
                                   texel[0] = static_cast<BYTE>(static_cast<signed char>(du));
                                   texel[1] = static_cast<BYTE>(static_cast<signed char>(dv));
                               }
                               else
                               {
                                   const short pair[2] = {static_cast<short>(du), static_cast<short>(dv)};
                                   std::memcpy(texel, pair, 4);
                               }
                           });
    }

    // Makes stage 0 a bump stage: its texture supplies (du, dv) for shifting stage 1's
    // coordinates, while the current colour, which at stage 0 is the diffuse colour, passes on
    // unchanged.
    void BumpStage(IDirect3DTexture8* bump, const float matrix[4])
    {
        m_device->SetTexture(0, bump);
        m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP);
        m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        m_device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
        m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        m_device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        const D3DTEXTURESTAGESTATETYPE states[4] = {D3DTSS_BUMPENVMAT00, D3DTSS_BUMPENVMAT01, D3DTSS_BUMPENVMAT10,
                                                    D3DTSS_BUMPENVMAT11};
        // Stage states are DWORDs, so each matrix element is handed over as its float bit pattern,
        // not converted to an integer.
        for (int k = 0; k < 4; ++k)
            m_device->SetTextureStageState(0, states[k], FloatBits(matrix[k]));
    }

    // Sets the colour operation only. The alpha operation keeps its earlier value, so a test that
    // cares about it sets it separately.
    void Stage(DWORD stage, DWORD op, DWORD arg1, DWORD arg2)
    {
        m_device->SetTextureStageState(stage, D3DTSS_COLOROP, op);
        m_device->SetTextureStageState(stage, D3DTSS_COLORARG1, arg1);
        m_device->SetTextureStageState(stage, D3DTSS_COLORARG2, arg2);
    }

    void DrawScreen(D3DCOLOR diffuse)
    {
        // Clearing colour and depth keeps one draw's pixels and depths from influencing the next
        // within the same test.
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        m_device->BeginScene();
        DrawRect(0, 0, 64, 64, diffuse);
        m_device->EndScene();
    }

    IDirect3DTexture8* m_base = nullptr;
};

struct SBumpCase
{
    const char* name;
    D3DFORMAT format;
    int du, dv;      // stored values
    float matrix[4]; // M00, M01, M10, M11
};

// The signed value of a stored component, as the bump stage reads it.
float Signed(D3DFORMAT format, int value)
{
    // Full scale is 127 or 32767, so a stored 64 reads as about 0.504 and a stored 16384 as about
    // 0.50002.
    return static_cast<float>(value) / (format == D3DFMT_V8U8 ? 127.0f : 32767.0f);
}

// The base texel a pixel shows: its own coordinates, pixel centre x / 64, moved by
// (M00 du + M10 dv, M01 du + M11 dv), wrapped.
int Shifted(float coordinate, float offset)
{
    // Floor and the second modulo make negative positions wrap properly: coordinate 4/64 with
    // offset -0.252 lands at -1.52, floors to -2 and wraps to texel 6. Truncation would give -1
    // and so texel 7.
    const int texel = static_cast<int>(std::floor((coordinate + offset) * kTexels));
    return ((texel % kTexels) + kTexels) % kTexels;
}
} // namespace

// The first four cases each send one component through one matrix element, so swapped elements or
// a lost sign show up. The last has a non-zero map with a zero matrix and must leave the picture
// unmoved.
TEST_F(CBumpTest, BumpStageMovesTheNextStagesCoordinates)
{
    const SBumpCase cases[] = {
        {"du", D3DFMT_V8U8, 64, 0, {0.5f, 0, 0, 0.5f}},
        {"dv", D3DFMT_V8U8, 0, -64, {0.5f, 0, 0, 0.5f}},
        {"du through M01", D3DFMT_V8U8, 64, 0, {0, 0.5f, -0.5f, 0}},
        {"dv through M10", D3DFMT_V8U8, 0, 64, {0, 0.5f, -0.5f, 0}},
        {"sixteen bits", D3DFMT_V16U16, 16384, 0, {0.5f, 0, 0, 0.5f}},
        {"no matrix", D3DFMT_V8U8, 64, 64, {0, 0, 0, 0}},
    };
    m_device->SetTexture(1, m_base);
    Stage(1, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT);
    // A stage reads the coordinate set of its own number by default; stage 1 must use set 0, the
    // one Shifted's arithmetic describes.
    m_device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
    for (const SBumpCase& c : cases)
    {
        IDirect3DTexture8* bump = BumpMap(c.format, c.du, c.dv);
        BumpStage(bump, c.matrix);
        DrawScreen(0xFFFFFFFF);
        const float du = Signed(c.format, c.du);
        const float dv = Signed(c.format, c.dv);
        // For the "du" case this is 0.5 * 64/127 = 0.252, about 2.02 texels; pixel 4 then moves
        // from texel 0 to texel 2.
        const float offsetU = c.matrix[0] * du + c.matrix[2] * dv;
        const float offsetV = c.matrix[1] * du + c.matrix[3] * dv;
        // Texel centres of the base: pixel 8k + 4 samples texel k before the shift.
        for (int k = 0; k < kTexels; k += 3)
        {
            // Visits x = 4, 28, 52 with y = 44, 4, 28. Rows and columns differ, so exchanged axes
            // cannot pass unnoticed.
            const int x = 8 * k + 4;
            const int y = 8 * ((k + 5) % kTexels) + 4;
            const D3DCOLOR expected = BaseTexel(Shifted(x / 64.0f, offsetU), Shifted(y / 64.0f, offsetV));
            EXPECT_TRUE(PixelNear(x, y, expected, 1)) << c.name << " at " << x << ", " << y;
        }
        // Unbinding first leaves no stage holding this case's map when the test drops its
        // reference.
        m_device->SetTexture(0, nullptr);
        bump->Release();
    }
}

// The water's passes with a bump map: the base texture moved by the bump times the diffuse colour; and the
// dot product of the moved normal map with the vertex colour, times the texture factor.
TEST_F(CBumpTest, WaterStageSetUpsGiveTheirColours)
{
    const float matrix[4] = {0.5f, 0, 0, 0.5f};
    IDirect3DTexture8* bump = BumpMap(D3DFMT_V8U8, 64, 0);
    const float shift = matrix[0] * Signed(D3DFMT_V8U8, 64);
    BumpStage(bump, matrix);
    // Every stage of the water reads coordinate set 0.
    m_device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
    m_device->SetTextureStageState(2, D3DTSS_TEXCOORDINDEX, 0);
    m_device->SetTexture(1, m_base);
    Stage(1, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    m_device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    const D3DCOLOR diffuse = D3DCOLOR_ARGB(0, 0x60, 0x60, 0xC8);
    DrawScreen(diffuse);
    // At x = 4 the shift leads to texel (2, 1), colour (80, 48, 128). Times the diffuse (96, 96,
    // 200) over 255 that is (30, 18, 100); the division truncates, hence a tolerance of 2.
    for (int x : {4, 36})
    {
        const D3DCOLOR texel = BaseTexel(Shifted(x / 64.0f, shift), Shifted(12 / 64.0f, 0));
        DWORD expected[3];
        for (int c = 0; c < 3; ++c)
            expected[c] = ((texel >> (16 - 8 * c)) & 0xFF) * ((diffuse >> (16 - 8 * c)) & 0xFF) / 255;
        EXPECT_TRUE(PixelNear(x, 12, D3DCOLOR_XRGB(expected[0], expected[1], expected[2]), 2)) << "base pass at " << x;
    }

    // Normal map texels leaning along x by column.
    IDirect3DTexture8* normals = MakeTexture(D3DFMT_A8R8G8B8,
                                             [](int i, int, BYTE* texel)
                                             {
                                                 const D3DCOLOR c = D3DCOLOR_XRGB(96 + 8 * i, 128, 230);
                                                 std::memcpy(texel, &c, 4);
                                             });
    const D3DCOLOR factor = D3DCOLOR_XRGB(173, 173, 144);
    m_device->SetRenderState(D3DRS_TEXTUREFACTOR, factor);
    m_device->SetTexture(1, normals);
    // Stage 0 still holds the bump map and passes the diffuse colour through, so D3DTA_CURRENT
    // here is the vertex colour that carries the normal.
    Stage(1, D3DTOP_DOTPRODUCT3, D3DTA_TEXTURE, D3DTA_CURRENT);
    m_device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    Stage(2, D3DTOP_MODULATE, D3DTA_TFACTOR, D3DTA_CURRENT);
    // The wave normal (s, 6.5, c) as the water encodes it in the vertex colour.
    const float s = 0.3f, c = -0.2f;
    // 42.25 is 6.5 squared, and 819 below is 126 * 6.5. The normal becomes (132, 252, 123) after
    // truncation.
    const float length = std::sqrt(s * s + c * c + 42.25f);
    const D3DCOLOR normal =
        D3DCOLOR_ARGB(0, static_cast<int>(127 + 126 * s / length), static_cast<int>(127 + 819 / length),
                      static_cast<int>(127 + 126 * c / length));
    DrawScreen(normal);
    for (int x : {4, 28, 52})
    {
        // The shift applies to the normal map too: x = 52 reaches position 8.52 and wraps to
        // column 0.
        const int column = Shifted(x / 64.0f, shift);
        const D3DCOLOR t = D3DCOLOR_XRGB(96 + 8 * column, 128, 230);
        // Both arguments from 0..1 to -0.5..0.5, four times their dot product, in every channel.
        float dot = 0;
        for (int k = 0; k < 3; ++k)
            dot += (((t >> (16 - 8 * k)) & 0xFF) / 255.0f - 0.5f) * (((normal >> (16 - 8 * k)) & 0xFF) / 255.0f - 0.5f);
        // A negative dot product becomes 0: for column 2 at x = 4 the scaled sum is about -0.029.
        dot = std::clamp(4 * dot, 0.0f, 1.0f);
        DWORD expected[3];
        for (int k = 0; k < 3; ++k)
            expected[k] = static_cast<DWORD>(std::lround(dot * ((factor >> (16 - 8 * k)) & 0xFF)));
        EXPECT_TRUE(PixelNear(x, 20, D3DCOLOR_XRGB(expected[0], expected[1], expected[2]), 3)) << "DOT3 pass at " << x;
    }
    m_device->SetTexture(0, nullptr);
    m_device->SetTexture(1, nullptr);
    normals->Release();
    bump->Release();
}

// Compares program counts rather than pixels: switching back and forth between two set-ups already
// drawn must add no program.
TEST_F(CBumpTest, EachStageSetUpBuildsOneProgram)
{
    const float matrix[4] = {0.5f, 0, 0, 0.5f};
    IDirect3DTexture8* bump = BumpMap(D3DFMT_V8U8, 64, 0);
    // Sets the texture and colour operations of both stages again on each call, because plain
    // overwrites them.
    auto bumped = [&]
    {
        BumpStage(bump, matrix);
        m_device->SetTexture(1, m_base);
        Stage(1, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT);
    };
    auto plain = [&]
    {
        m_device->SetTexture(0, m_base);
        Stage(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT);
        Stage(1, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT);
    };
    bumped();
    DrawScreen(0xFFFFFFFF);
    plain();
    DrawScreen(0xFFFFFFFF);
    // Counted only after both set-ups have drawn once, so programs built on first use are already
    // included.
    const size_t programs = ND3D8Test::ProgramCount(m_device);
    for (int i = 0; i < 3; ++i)
    {
        bumped();
        DrawScreen(0xFFFFFFFF);
        plain();
        DrawScreen(0xFFFFFFFF);
    }
    EXPECT_EQ(ND3D8Test::ProgramCount(m_device), programs);
    m_device->SetTexture(0, nullptr);
    bump->Release();
}

// Stages keep their own addressing: one texture, clamped on stage 0 and wrapped on stage 1, at u = 1.25 gives
// its right texel on stage 0 and its left texel on stage 1.
TEST_F(CBumpTest, OneTextureOnTwoStagesKeepsEachStagesAddressing)
{
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(m_device->CreateTexture(2, 1, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    D3DLOCKED_RECT locked;
    texture->LockRect(0, &locked, nullptr, 0);
    static_cast<DWORD*>(locked.pBits)[0] = 0xFFFF0000;
    static_cast<DWORD*>(locked.pBits)[1] = 0xFF00FF00;
    texture->UnlockRect(0);
    m_device->SetTexture(0, texture);
    m_device->SetTexture(1, texture);
    m_device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    m_device->SetTextureStageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    m_device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
    Stage(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT);
    // Current minus texture: green - red stays green; equal samples would give black.
    Stage(1, D3DTOP_SUBTRACT, D3DTA_CURRENT, D3DTA_TEXTURE);
    // u runs from 1 to 1.5 over 64 pixels, giving 1.25 at x = 32. Clamping picks the green texel;
    // wrapping gives 0.25, the centre of the red one.
    const STlVertex quad[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 1, 0},
                               {64, 0, 0.5f, 1, 0xFFFFFFFF, 1.5f, 0},
                               {0, 64, 0.5f, 1, 0xFFFFFFFF, 1, 1},
                               {64, 64, 0.5f, 1, 0xFFFFFFFF, 1.5f, 1}};
    m_device->SetVertexShader(kTlFvf);
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    m_device->BeginScene();
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(STlVertex)), D3D_OK);
    m_device->EndScene();
    EXPECT_TRUE(PixelNear(32, 32, 0x00FF00, 0));
    m_device->SetTexture(0, nullptr);
    m_device->SetTexture(1, nullptr);
    texture->Release();
}

TEST_F(CBumpTest, ARefusedFormatIsMissingAsOnADeviceWithoutItUntilCleared)
{
    ND3D8Test::RefuseFormat(D3DFMT_V8U8);
    EXPECT_EQ(D3DFMT_V8U8, ND3D8Test::RefusedFormat());
    // A non-null marker, so the check below proves that the failed call itself set the pointer to
    // null.
    IDirect3DTexture8* texture = reinterpret_cast<IDirect3DTexture8*>(1);
    {
        CLogCapture log;
        EXPECT_EQ(D3DERR_INVALIDCALL, m_device->CreateTexture(512, 512, 1, 0, D3DFMT_V8U8, D3DPOOL_MANAGED, &texture));
        EXPECT_EQ(nullptr, texture);
        IDirect3DCubeTexture8* cube = nullptr;
        EXPECT_EQ(D3DERR_INVALIDCALL, m_device->CreateCubeTexture(8, 1, 0, D3DFMT_V8U8, D3DPOOL_MANAGED, &cube));
        EXPECT_FALSE(log.Lines().empty()) << "the refusal is logged as every other";
    }
    EXPECT_EQ(D3DERR_NOTAVAILABLE,
              m_d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_V8U8));
    // Other formats are untouched.
    EXPECT_EQ(D3D_OK, m_device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture));
    texture->Release();

    // D3DFMT_UNKNOWN lifts the refusal. The same 512 x 512 request that failed above must now
    // succeed, which shows that only the refusal stood in its way.
    ND3D8Test::RefuseFormat(D3DFMT_UNKNOWN);
    EXPECT_EQ(D3D_OK, m_d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_V8U8));
    ASSERT_EQ(D3D_OK, m_device->CreateTexture(512, 512, 1, 0, D3DFMT_V8U8, D3DPOOL_MANAGED, &texture));
    texture->Release();
}
