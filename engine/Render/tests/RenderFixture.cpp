/*
 * Builds the surroundings of a render test and reads its picture back. SetUp makes a popup window,
 * a graphics object and a scripted decorator that takes the place of the render layer's Direct3D
 * object, so the device InitializeDevice asks for is created through that decorator. The two
 * readers copy the back buffer to an image surface, lock the copy and drop the alpha byte.
 * TearDown undoes this from the graphics object down to the window layer.
 */
#include "RenderFixture.h"

#include "D3D8Testing.h"
#include "Win32Window.h"

#include <cstdint>
#include <cstring>

namespace
{
LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}
} // namespace

void RenderTest::SetUp()
{
    NWin32::ResetWindowLayer();
    WNDCLASSEXA cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = PlainProc;
    cls.lpszClassName = "RenderTest";
    ASSERT_NE(0, RegisterClassExA(&cls));
    m_window = CreateWindowExA(0, "RenderTest", "", WS_POPUP, 0, 0, static_cast<int>(m_backBufferWidth),
                               static_cast<int>(m_backBufferHeight), nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, m_window);
    m_graphics = new CTestGraphics();
    ASSERT_NE(nullptr, RenderDirect3D());
    IDirect3D8* real = RenderDirect3D();
    // This extra reference is the decorator's, taken while the render layer still holds the object
    // itself.
    real->AddRef();
    m_d3d = new CScriptedDirect3D(real);
    AdoptRenderDirect3D(m_d3d);
}

void RenderTest::TearDown()
{
    // Deleting null does nothing, so a derived fixture may delete the graphics object earlier if
    // it also clears the pointer.
    delete m_graphics;
    m_graphics = nullptr;
    ReleaseRenderObjects();
    ND3D8Test::SetAdapterModes(nullptr, nullptr);
    NWin32::ResetWindowLayer();
}

D3DPRESENT_PARAMETERS RenderTest::Windowed(D3DFORMAT depth)
{
    D3DPRESENT_PARAMETERS params{};
    params.BackBufferWidth = 320;
    params.BackBufferHeight = 240;
    params.BackBufferFormat = D3DFMT_A8R8G8B8;
    params.BackBufferCount = 1;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.Windowed = TRUE;
    params.EnableAutoDepthStencil = TRUE;
    params.AutoDepthStencilFormat = depth;
    return params;
}

void RenderTest::InitializeDevice(D3DFORMAT depth)
{
    if (depth != D3DFMT_UNKNOWN)
    {
        // Only the requested depth format is accepted, so the outcome doesn't depend on the real
        // adapter. D3DFMT_UNKNOWN leaves the checks to the real layer.
        m_d3d->scriptDepth = true;
        m_d3d->formatAccepted = {depth};
    }
    D3DPRESENT_PARAMETERS params = Windowed(depth);
    params.BackBufferWidth = m_backBufferWidth;
    params.BackBufferHeight = m_backBufferHeight;
    m_graphics->Initialize(D3DDEVTYPE_HAL, m_window, params, D3DCREATE_HARDWARE_VERTEXPROCESSING, 0, 0);
    ASSERT_NE(nullptr, m_d3d->lastDevice);
}

std::vector<D3DCOLOR> RenderTest::BackBufferPixels()
{
    IDirect3DDevice8* device = RenderDevice();
    CDXAutoPtrDirect3DSurface8 back;
    EXPECT_EQ(D3D_OK, device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, back.Out()));
    D3DSURFACE_DESC desc{};
    back->GetDesc(&desc);
    CDXAutoPtrDirect3DSurface8 copy;
    EXPECT_EQ(D3D_OK, device->CreateImageSurface(desc.Width, desc.Height, desc.Format, copy.Out()));
    // Both surfaces need the same format here; no rectangles means the whole surface.
    EXPECT_EQ(D3D_OK, device->CopyRects(back, nullptr, 0, copy, nullptr));
    std::vector<D3DCOLOR> pixels(desc.Width * desc.Height);
    D3DLOCKED_RECT locked{};
    if (copy->LockRect(&locked, nullptr, D3DLOCK_READONLY) != D3D_OK)
        return pixels;
    // Rows are copied singly because the pitch may exceed the 320 * 4 = 1280 bytes of a row.
    for (UINT y = 0; y < desc.Height; ++y)
        std::memcpy(&pixels[y * desc.Width], static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch,
                    desc.Width * 4);
    copy->UnlockRect();
    for (D3DCOLOR& pixel : pixels)
        pixel &= 0x00FFFFFF;
    return pixels;
}

D3DCOLOR RenderTest::BackBufferPixel(int x, int y)
{
    IDirect3DDevice8* device = RenderDevice();
    CDXAutoPtrDirect3DSurface8 back;
    EXPECT_EQ(D3D_OK, device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, back.Out()));
    D3DSURFACE_DESC desc{};
    back->GetDesc(&desc);
    CDXAutoPtrDirect3DSurface8 copy;
    EXPECT_EQ(D3D_OK, device->CreateImageSurface(desc.Width, desc.Height, desc.Format, copy.Out()));
    EXPECT_EQ(D3D_OK, device->CopyRects(back, nullptr, 0, copy, nullptr));
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(D3D_OK, copy->LockRect(&locked, nullptr, D3DLOCK_READONLY));
    D3DCOLOR pixel = 0;
    // With a pitch of 1280, pixel (59, 39) starts at byte 39 * 1280 + 59 * 4 = 50156.
    std::memcpy(&pixel, static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
    copy->UnlockRect();
    return pixel & 0x00FFFFFF;
}
