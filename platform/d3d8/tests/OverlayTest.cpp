// Pictures registered over a window land on what Present shows, after the back buffer and in order.
#include "D3D8Overlay.h"
#include "D3D8Testing.h"
#include "DeviceFixture.h"
#include "PictureFit.h"

#include <SDL.h>

#include <vector>

namespace
{
class CFixedPicture : public IOverlaySource
{
public:
    CFixedPicture(RECT where, int width, int height, std::vector<std::uint32_t> pixels)
        : m_where(where), m_width(width), m_height(height), m_pixels(std::move(pixels))
    {
    }
    bool Frame(RECT& where, int& width, int& height, const std::uint32_t*& bgra) override
    {
        ++asked;
        if (!shown)
            return false;
        where = m_where;
        width = m_width;
        height = m_height;
        bgra = m_pixels.data();
        return true;
    }
    bool shown = true;
    int asked = 0;

private:
    RECT m_where;
    int m_width;
    int m_height;
    std::vector<std::uint32_t> m_pixels;
};

constexpr D3DCOLOR kGrey = 0xFF404040;

class COverlayTest : public CDeviceTest
{
protected:
    void TearDown() override
    {
        ND3D8Test::KeepPresentedImage(m_device, false);
        CDeviceTest::TearDown();
    }
    void PresentGrey()
    {
        ASSERT_EQ(D3D_OK, m_device->Clear(0, nullptr, D3DCLEAR_TARGET, kGrey, 1.0f, 0));
        ASSERT_EQ(D3D_OK, m_device->Present(nullptr, nullptr, nullptr, nullptr));
    }
    // Within the tolerance of a linear stretch's edges: the tests look at the middles of the texels.
    static bool Near(D3DCOLOR a, D3DCOLOR b)
    {
        for (int shift = 0; shift < 24; shift += 8)
        {
            const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
            if (d > 2 || d < -2)
                return false;
        }
        return true;
    }
    void ExpectPixel(int x, int y, D3DCOLOR expected, const char* what)
    {
        const D3DCOLOR got = ND3D8Test::PresentedPixel(m_device, x, y);
        EXPECT_TRUE(Near(expected, got)) << what << " at " << x << ", " << y << ": " << std::hex << got;
    }
};
} // namespace

TEST_F(COverlayTest, APictureIsDrawnStretchedToItsRectangleOverTheBackBuffer)
{
    ASSERT_TRUE(ND3D8Test::KeepPresentedImage(m_device, true));
    // Two by two: red, green on top; blue, white below; stretched onto 32 × 32 pixels.
    CFixedPicture picture(RECT{16, 8, 48, 40}, 2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
    ND3D8Overlay::Register(ND3D8Test::HandleOf(m_window), &picture);
    PresentGrey();
    EXPECT_EQ(1, picture.asked);
    ExpectPixel(20, 12, 0xFFFF0000, "top left");
    ExpectPixel(44, 12, 0xFF00FF00, "top right");
    ExpectPixel(20, 36, 0xFF0000FF, "bottom left");
    ExpectPixel(44, 36, 0xFFFFFFFF, "bottom right");
    const struct
    {
        int x, y;
    } outside[] = {{4, 4}, {15, 20}, {48, 20}, {30, 7}, {30, 40}, {60, 60}};
    for (const auto& p : outside)
        ExpectPixel(p.x, p.y, kGrey, "outside");

    picture.shown = false;
    PresentGrey();
    ExpectPixel(20, 12, kGrey, "a source that answers false");
    picture.shown = true;
    ND3D8Overlay::Unregister(&picture);
    PresentGrey();
    EXPECT_EQ(2, picture.asked) << "an unregistered source is not asked";
    ExpectPixel(20, 12, kGrey, "unregistered");
}

TEST_F(COverlayTest, LaterSourcesLieOverEarlierOnesAndOtherWindowsGetNone)
{
    ASSERT_TRUE(ND3D8Test::KeepPresentedImage(m_device, true));
    CFixedPicture below(RECT{0, 0, 32, 32}, 1, 1, {0xFFFF0000});
    CFixedPicture above(RECT{16, 16, 48, 48}, 1, 1, {0xFF0000FF});
    CFixedPicture elsewhere(RECT{0, 0, 64, 64}, 1, 1, {0xFF00FF00});
    SDL_Window* other = ND3D8Test::CreateWindow(16, 16);
    ASSERT_NE(nullptr, other);
    ND3D8Overlay::Register(ND3D8Test::HandleOf(m_window), &below);
    ND3D8Overlay::Register(ND3D8Test::HandleOf(m_window), &above);
    ND3D8Overlay::Register(ND3D8Test::HandleOf(other), &elsewhere);
    PresentGrey();
    ExpectPixel(8, 8, 0xFFFF0000, "the first source");
    ExpectPixel(24, 24, 0xFF0000FF, "the second lies over the first");
    ExpectPixel(40, 40, 0xFF0000FF, "the second");
    ExpectPixel(56, 8, kGrey, "neither");
    EXPECT_EQ(0, elsewhere.asked);
    // Registered again, the first moves to the end and so lies on top.
    ND3D8Overlay::Register(ND3D8Test::HandleOf(m_window), &below);
    PresentGrey();
    ExpectPixel(24, 24, 0xFFFF0000, "re-registered on top");
    ND3D8Overlay::Unregister(&below);
    ND3D8Overlay::Unregister(&above);
    ND3D8Overlay::Unregister(&elsewhere);
    ND3D8Test::DestroyWindow(other);
}

// Every row and column of the back buffer lands in its own place in the window, the outermost ones included: a
// turn of the rows one off would show the top row's colour one row down, or lose it.
TEST_F(COverlayTest, PresentPutsEachRowOfTheBackBufferInItsPlace)
{
    ASSERT_TRUE(ND3D8Test::KeepPresentedImage(m_device, true));
    ASSERT_EQ(D3D_OK, m_device->Clear(0, nullptr, D3DCLEAR_TARGET, kGrey, 1.0f, 0));
    const struct
    {
        D3DRECT rect;
        D3DCOLOR colour;
    } edges[] = {
        {{1, 0, kSize - 1, 1}, 0xFFFF0000},             // the top row
        {{1, kSize - 1, kSize - 1, kSize}, 0xFF0000FF}, // the bottom row
        {{0, 1, 1, kSize - 1}, 0xFF00FF00},             // the left column
        {{kSize - 1, 1, kSize, kSize - 1}, 0xFFFFFFFF}, // the right column
        {{20, 10, 21, 11}, 0xFFFFFF00},                 // one pixel off the middle
    };
    for (const auto& edge : edges)
        ASSERT_EQ(D3D_OK, m_device->Clear(1, &edge.rect, D3DCLEAR_TARGET, edge.colour, 1.0f, 0));
    ASSERT_EQ(D3D_OK, m_device->Present(nullptr, nullptr, nullptr, nullptr));
    for (const auto& edge : edges)
        for (LONG y = edge.rect.y1; y < edge.rect.y2; ++y)
            for (LONG x = edge.rect.x1; x < edge.rect.x2; ++x)
                ExpectPixel(x, y, edge.colour, "the edge");
    const struct
    {
        int x, y;
    } inside[] = {{32, 1}, {32, kSize - 2}, {1, 32}, {kSize - 2, 32}, {20, 9}, {20, 11}, {19, 10}, {21, 10}, {0, 0}};
    for (const auto& p : inside)
        ExpectPixel(p.x, p.y, kGrey, "beside an edge");
}

// The window shows the back buffer upright, and the drawing after Present goes on with the state set before it.
TEST_F(COverlayTest, PresentShowsTheBackBufferUprightAndLeavesTheDrawingStateAsItWas)
{
    ASSERT_TRUE(ND3D8Test::KeepPresentedImage(m_device, true));
    IDirect3DTexture8* texture = QuadrantTexture(m_device);
    TextureOnly(m_device);
    m_device->SetTexture(0, texture);
    m_device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    m_device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    m_device->BeginScene();
    DrawRect(0, 0, kSize, kSize, 0xFFFFFFFF);
    m_device->EndScene();
    ASSERT_EQ(D3D_OK, m_device->Present(nullptr, nullptr, nullptr, nullptr));
    ExpectPixel(8, 8, 0xFFFF0000, "top left");
    ExpectPixel(56, 8, 0xFF00FF00, "top right");
    ExpectPixel(8, 56, 0xFF0000FF, "bottom left");
    ExpectPixel(56, 56, 0xFFFFFFFF, "bottom right");

    // The same texture, filter and blend once more, added onto grey.
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, kGrey, 1.0f, 0);
    m_device->BeginScene();
    DrawRect(0, 0, kSize, kSize, 0xFFFFFFFF);
    m_device->EndScene();
    EXPECT_TRUE(PixelNear(8, 8, 0xFF4040, 0));
    EXPECT_TRUE(PixelNear(56, 8, 0x40FF40, 0));
    EXPECT_TRUE(PixelNear(8, 56, 0x4040FF, 0));
    EXPECT_TRUE(PixelNear(56, 56, 0xFFFFFF, 0));
    EXPECT_TRUE(PixelNear(31, 31, 0xFF4040, 0)) << "the nearest texel, not a blend of four";
    m_device->SetTexture(0, nullptr);
    texture->Release();
}

// A full screen of another aspect than the back buffer: the picture as large as the window holds at its own aspect,
// centred between black bars, and the window told the picture's size for the mouse.
TEST_F(COverlayTest, AWindowOfAnotherSizeShowsTheBackBufferAtItsAspectBetweenBlackBars)
{
    // The device again, on a window of its own size: the offscreen driver's surface keeps its first size.
    ASSERT_EQ(m_device->Release(), 0u);
    m_device = nullptr;
    ND3D8Test::DestroyWindow(m_window);
    m_window = ND3D8Test::CreateWindow(160, 96);
    ASSERT_NE(m_window, nullptr);
    D3DPRESENT_PARAMETERS pp = Parameters();
    ASSERT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, ND3D8Test::HandleOf(m_window), D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                  &pp, &m_device),
              D3D_OK);
    ASSERT_TRUE(ND3D8Test::KeepPresentedImage(m_device, true));
    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(m_window, &width, &height);
    ASSERT_EQ(width, 160);
    ASSERT_EQ(height, 96);
    IDirect3DTexture8* texture = QuadrantTexture(m_device);
    TextureOnly(m_device);
    m_device->SetTexture(0, texture);
    m_device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    m_device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, kGrey, 1.0f, 0);
    m_device->BeginScene();
    DrawRect(0, 0, kSize, kSize, 0xFFFFFFFF);
    m_device->EndScene();
    ASSERT_EQ(D3D_OK, m_device->Present(nullptr, nullptr, nullptr, nullptr));
    // 64 × 64 in 160 × 96: 96 × 96 from x = 32.
    struct SCase
    {
        int x, y;
        D3DCOLOR expected;
        const char* what;
    };
    const SCase cases[] = {
        {10, 48, 0xFF000000, "the left bar"},   {150, 48, 0xFF000000, "the right bar"},
        {31, 10, 0xFF000000, "the bar's edge"}, {40, 10, 0xFFFF0000, "top left"},
        {120, 10, 0xFF00FF00, "top right"},     {40, 86, 0xFF0000FF, "bottom left"},
        {120, 86, 0xFFFFFFFF, "bottom right"},
    };
    for (const SCase& c : cases)
        ExpectPixel(c.x, c.y, c.expected, c.what);
    const auto* picture =
        static_cast<const NWin32::SPictureSize*>(SDL_GetWindowData(m_window, NWin32::kPictureSizeKey));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width, kSize);
    EXPECT_EQ(picture->height, kSize);
    m_device->SetTexture(0, nullptr);
    texture->Release();
}
