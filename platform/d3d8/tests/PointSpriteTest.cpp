#include "DeviceFixture.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
struct SPointVertex
{
    float x, y, z;
    D3DCOLOR colour;
};

// A point at screen position (x, y) of the 64-pixel target, given in clip space with identity transforms.
SPointVertex At(float x, float y)
{
    return {x / 32.0f - 1.0f, 1.0f - y / 32.0f, 0.5f, 0xFFFFFFFF};
}

class CPointSpriteTest : public CDeviceTest
{
protected:
    void SetUp() override
    {
        CDeviceTest::SetUp();
        m_device->SetRenderState(D3DRS_LIGHTING, FALSE);
        DiffuseOnly(m_device);
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    }

    void Draw(const void* vertices, UINT count, DWORD fvf, UINT stride)
    {
        ASSERT_EQ(m_device->SetVertexShader(fvf), D3D_OK);
        m_device->BeginScene();
        ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_POINTLIST, count, vertices, stride), D3D_OK);
        m_device->EndScene();
    }

    // Lit pixels of the row, counted from the frame.
    int Width(int row)
    {
        int width = 0;
        const std::vector<std::uint8_t> frame = Frame();
        for (int x = 0; x < kSize; ++x)
            width += frame[(static_cast<size_t>(row) * kSize + x) * 4 + 1] > 0x40 ? 1 : 0;
        return width;
    }
};

// Pixel centres of the 64-pixel target in [centre - size / 2, centre + size / 2): Direct3D's square of a point.
int Covered(float centre, float size)
{
    const float first = std::max(std::ceil(centre - size / 2), 0.0f);
    const float last = std::min(std::ceil(centre + size / 2), 64.0f);
    return static_cast<int>(last - first);
}
} // namespace

// A sprite is a square of the point size in pixels whose texture runs from (0, 0) at its top left to (1, 1)
// at its bottom right, on every stage.
TEST_F(CPointSpriteTest, SpritesAreTexturedSquaresOfThePointSize)
{
    IDirect3DTexture8* texture = QuadrantTexture(m_device);
    m_device->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
    m_device->SetRenderState(D3DRS_POINTSIZE, FloatBits(8.0f));
    m_device->SetTexture(0, texture);
    TextureOnly(m_device);
    // Centres off the pixel grid, so that no edge falls on a pixel centre: [12.25, 20.25) covers 13 to 20.
    const SPointVertex points[2] = {At(16.25f, 16.25f), At(44.25f, 40.25f)};
    Draw(points, 2, D3DFVF_XYZ | D3DFVF_DIFFUSE, sizeof(SPointVertex));
    struct SProbe
    {
        int x, y;
        D3DCOLOR colour;
    };
    for (int sprite = 0; sprite < 2; ++sprite)
    {
        const int left = sprite == 0 ? 13 : 41;
        const int top = sprite == 0 ? 13 : 37;
        const SProbe probes[] = {
            {left, top, 0xFF0000},         {left + 7, top, 0x00FF00},     {left, top + 7, 0x0000FF},
            {left + 7, top + 7, 0xFFFFFF}, {left - 1, top + 3, 0x000000}, {left + 8, top + 3, 0x000000},
            {left + 3, top - 1, 0x000000}, {left + 3, top + 8, 0x000000},
        };
        for (const SProbe& p : probes)
            EXPECT_TRUE(PixelNear(p.x, p.y, p.colour, 0)) << "sprite " << sprite << " at " << p.x << ", " << p.y;
    }
    // Stage 1 gets the sprite's coordinates too.
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    m_device->SetTexture(0, nullptr);
    m_device->SetTexture(1, texture);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    m_device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    Draw(points, 1, D3DFVF_XYZ | D3DFVF_DIFFUSE, sizeof(SPointVertex));
    EXPECT_TRUE(PixelNear(13, 13, 0xFF0000, 0));
    EXPECT_TRUE(PixelNear(20, 20, 0xFFFFFF, 0));
    m_device->SetTexture(1, nullptr);
    texture->Release();
}

// With scaling on, the size is viewport height x size x sqrt(1 / (A + B d + C d^2)) for the camera distance d.
TEST_F(CPointSpriteTest, ScaledSpritesShrinkWithDistance)
{
    const D3DMATRIX projection = PerspectiveMatrix(3.14159265f / 2, 1.0f, 1.0f, 10.0f);
    m_device->SetTransform(D3DTS_PROJECTION, &projection);
    const float size = 0.25f;
    const float a = 0.0f, b = 0.0f, c = 1.0f;
    m_device->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
    m_device->SetRenderState(D3DRS_POINTSCALEENABLE, TRUE);
    m_device->SetRenderState(D3DRS_POINTSIZE, FloatBits(size));
    m_device->SetRenderState(D3DRS_POINTSCALE_A, FloatBits(a));
    m_device->SetRenderState(D3DRS_POINTSCALE_B, FloatBits(b));
    m_device->SetRenderState(D3DRS_POINTSCALE_C, FloatBits(c));
    // At 90 degrees x / z lands at (x / z + 1) x 32: both on row 32, at 16 and 48.
    const SPointVertex points[2] = {{-1, 0, 2, 0xFFFFFFFF}, {2, 0, 4, 0xFFFFFFFF}};
    float expected[2];
    for (int i = 0; i < 2; ++i)
    {
        const float d = std::sqrt(points[i].x * points[i].x + points[i].z * points[i].z);
        expected[i] = kSize * size * std::sqrt(1.0f / (a + b * d + c * d * d));
    }
    for (int i = 0; i < 2; ++i)
    {
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        Draw(&points[i], 1, D3DFVF_XYZ | D3DFVF_DIFFUSE, sizeof(SPointVertex));
        EXPECT_EQ(Width(32), Covered(i == 0 ? 16.0f : 48.0f, expected[i])) << "sprite " << i << " of " << expected[i];
    }
    EXPECT_LT(expected[1], expected[0]);
}

// Sizes are clamped to the minimum and maximum render states; a vertex may carry its own size.
TEST_F(CPointSpriteTest, SizesClampToTheMinimumAndMaximum)
{
    struct SCase
    {
        float size, minimum, maximum;
        float drawn; // the size the render states make of it
    };
    const SCase cases[] = {
        {8, 0, 64, 8}, {20, 0, 6, 6}, {1, 5, 64, 5}, {100, 0, 100, 64}, // the device's largest point
    };
    const SPointVertex point = At(32.25f, 32.25f);
    for (const SCase& c : cases)
    {
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        m_device->SetRenderState(D3DRS_POINTSIZE, FloatBits(c.size));
        m_device->SetRenderState(D3DRS_POINTSIZE_MIN, FloatBits(c.minimum));
        m_device->SetRenderState(D3DRS_POINTSIZE_MAX, FloatBits(c.maximum));
        Draw(&point, 1, D3DFVF_XYZ | D3DFVF_DIFFUSE, sizeof(SPointVertex));
        EXPECT_EQ(Width(32), Covered(32.25f, c.drawn)) << c.size << " between " << c.minimum << " and " << c.maximum;
    }
    struct SSizedVertex
    {
        float x, y, z, size;
        D3DCOLOR colour;
    };
    m_device->SetRenderState(D3DRS_POINTSIZE_MAX, FloatBits(64.0f));
    m_device->SetRenderState(D3DRS_POINTSIZE_MIN, FloatBits(0.0f));
    const SSizedVertex sized = {point.x, point.y, point.z, 10.0f, 0xFFFFFFFF};
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    Draw(&sized, 1, D3DFVF_XYZ | D3DFVF_PSIZE | D3DFVF_DIFFUSE, sizeof(SSizedVertex));
    EXPECT_EQ(Width(32), Covered(32.25f, 10));
    D3DCAPS8 caps;
    m_device->GetDeviceCaps(&caps);
    EXPECT_EQ(caps.MaxPointSize, 64.0f);
    EXPECT_NE(caps.FVFCaps & D3DFVFCAPS_PSIZE, 0u);
}
