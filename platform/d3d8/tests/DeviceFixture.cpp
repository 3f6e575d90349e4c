/*
 * Gives each test a 64x64 window with a Direct3D object and a device on it, and takes them down
 * again while checking that no reference is left. Tests draw through the device, then read the
 * result back with Frame, which copies the render target to a surface that can be locked; Pixel
 * and PixelNear both work on that copy. The free functions set up texture stage 0, make small
 * textures and matrices, and read reference counts. SetUp must have succeeded before the other
 * methods are used, since they go through m_device.
 */
#include "DeviceFixture.h"

#include "D3D8Testing.h"
#include "PngWriter.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

void CDeviceTest::SetUp()
{
    // The last argument, 0, keeps a driver that the environment already names, so a run can choose
    // another one. It has to come before the window is made.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    m_window = ND3D8Test::CreateWindow(kSize, kSize);
    ASSERT_NE(m_window, nullptr);
    m_d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(m_d3d, nullptr);
    D3DPRESENT_PARAMETERS pp = Parameters();
    ASSERT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, ND3D8Test::HandleOf(m_window), D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                  &pp, &m_device),
              D3D_OK);
}

void CDeviceTest::TearDown()
{
    // TearDown also runs when SetUp stopped half way, so either pointer may still be null. The
    // device goes before the object that made it, and a count other than zero means that a test
    // kept a reference.
    if (m_device)
    {
        EXPECT_EQ(m_device->Release(), 0u);
    }
    if (m_d3d)
    {
        EXPECT_EQ(m_d3d->Release(), 0u);
    }
    ND3D8Test::DestroyWindow(m_window);
}

D3DPRESENT_PARAMETERS CDeviceTest::Parameters() const
{
    // Members not named below stay zero.
    D3DPRESENT_PARAMETERS pp = {};
    pp.BackBufferWidth = kSize;
    pp.BackBufferHeight = kSize;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = ND3D8Test::HandleOf(m_window);
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    return pp;
}

std::vector<std::uint8_t> CDeviceTest::Frame(int* width, int* height)
{
    // GetRenderTarget adds a reference, which is given back below once the copy is done.
    IDirect3DSurface8* target = nullptr;
    EXPECT_EQ(m_device->GetRenderTarget(&target), D3D_OK);
    D3DSURFACE_DESC desc;
    target->GetDesc(&desc);
    IDirect3DSurface8* copy = nullptr;
    EXPECT_EQ(m_device->CreateImageSurface(desc.Width, desc.Height, desc.Format, &copy), D3D_OK);
    EXPECT_EQ(m_device->CopyRects(target, nullptr, 0, copy, nullptr), D3D_OK);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // The target must have a format of four bytes a pixel, as the fixture's X8R8G8B8 back buffer
    // has.
    std::vector<std::uint8_t> bgra(static_cast<size_t>(desc.Width) * desc.Height * 4);
    // Rows are copied one at a time because Pitch may be larger than Width * 4; the result is
    // tightly packed.
    for (UINT y = 0; y < desc.Height; ++y)
        std::memcpy(&bgra[y * desc.Width * 4], static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch,
                    desc.Width * 4);
    copy->UnlockRect();
    copy->Release();
    target->Release();
    if (width)
        *width = static_cast<int>(desc.Width);
    if (height)
        *height = static_cast<int>(desc.Height);
    return bgra;
}

D3DCOLOR CDeviceTest::Pixel(int x, int y)
{
    int width = 0;
    // Reads back the whole frame for one pixel, so a test that looks at many is better off calling
    // Frame once. At width 64, pixel (2, 1) starts at byte (1 * 64 + 2) * 4 = 264.
    const std::vector<std::uint8_t> frame = Frame(&width);
    const std::uint8_t* p = &frame[(static_cast<size_t>(y) * width + x) * 4];
    return D3DCOLOR_ARGB(p[3], p[2], p[1], p[0]);
}

::testing::AssertionResult CDeviceTest::PixelNear(int x, int y, D3DCOLOR expected, int tolerance)
{
    int width = 0;
    int height = 0;
    const std::vector<std::uint8_t> frame = Frame(&width, &height);
    const std::uint8_t* p = &frame[(static_cast<size_t>(y) * width + x) * 4];
    // Blue first, to match the byte order of the frame: 0xFF80C0FF becomes FF, C0, 80. Alpha takes
    // no part in the comparison.
    const int expectedBgr[3] = {static_cast<int>(expected & 0xFF), static_cast<int>((expected >> 8) & 0xFF),
                                static_cast<int>((expected >> 16) & 0xFF)};
    for (int c = 0; c < 3; ++c)
        if (std::abs(p[c] - expectedBgr[c]) > tolerance)
        {
            const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
            std::string name = std::string(info->test_suite_name()) + "." + info->name() + ".png";
            // Parameterised tests have slashes in their names, which would otherwise be taken for
            // directories.
            for (char& ch : name)
                if (ch == '/')
                    ch = '_';
            NPngWriter::Write(name, width, height, frame);
            char text[160];
            // The bytes are printed from red to blue so that they read like the expected RRGGBB
            // value. The first channel out of tolerance ends the check, so one frame is saved at
            // most.
            std::snprintf(text, sizeof(text), "pixel (%d, %d) is %02X%02X%02X, expected %06X; frame saved as %s", x, y,
                          p[2], p[1], p[0], expected & 0xFFFFFF, name.c_str());
            return ::testing::AssertionFailure() << text;
        }
    return ::testing::AssertionSuccess();
}

IDirect3DTexture8* CDeviceTest::SolidTexture(UINT size, D3DCOLOR colour, D3DFORMAT format)
{
    // The caller owns the returned reference and must release it before TearDown.
    IDirect3DTexture8* texture = nullptr;
    EXPECT_EQ(m_device->CreateTexture(size, size, 1, 0, format, D3DPOOL_MANAGED, &texture), D3D_OK);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // One DWORD is written per texel, so the format must have 32 bits, and colour is stored as it
    // is, without conversion to that format.
    for (UINT y = 0; y < size; ++y)
        for (UINT x = 0; x < size; ++x)
            reinterpret_cast<DWORD*>(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch)[x] = colour;
    EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
    return texture;
}

void CDeviceTest::DrawRect(float x0, float y0, float x1, float y1, D3DCOLOR colour, float z)
{
    // The corners go top left, top right, bottom left, bottom right, which makes the two triangles
    // of a strip. Positions are already in screen space with rhw 1, so no transform applies. The
    // texture coordinates run from 0 to 1 over the rectangle.
    const STlVertex quad[4] = {
        {x0, y0, z, 1.0f, colour, 0.0f, 0.0f},
        {x1, y0, z, 1.0f, colour, 1.0f, 0.0f},
        {x0, y1, z, 1.0f, colour, 0.0f, 1.0f},
        {x1, y1, z, 1.0f, colour, 1.0f, 1.0f},
    };
    // In Direct3D 8 a vertex format code given here selects the fixed-function pipeline. The call
    // stays in force after the draw, so a test with its own shader must set it again.
    EXPECT_EQ(m_device->SetVertexShader(kTlFvf), D3D_OK);
    EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(STlVertex)), D3D_OK);
}

CLogCapture::CLogCapture()
{
    // The sink holds this object's address, so the object must stay where it is until the
    // destructor has put the previous sink back. Nested captures must end in reverse order.
    m_previous = ND3D8Log::SetSink([this](const std::string& line) { m_lines.push_back(line); });
}

CLogCapture::~CLogCapture()
{
    ND3D8Log::SetSink(m_previous);
}

ULONG References(IUnknown* object)
{
    // Release returns the count after the drop, so the pair reports the current count and leaves
    // it unchanged.
    object->AddRef();
    return object->Release();
}

void DiffuseOnly(IDirect3DDevice8* device)
{
    // With lighting on, the colour would come from lights and materials instead of the vertex.
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
}

void TextureOnly(IDirect3DDevice8* device)
{
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
}

IDirect3DTexture8* QuadrantTexture(IDirect3DDevice8* device)
{
    IDirect3DTexture8* texture = nullptr;
    EXPECT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    auto* row0 = static_cast<DWORD*>(locked.pBits);
    // The second row starts at Pitch, which may be more than the 8 bytes that two texels take.
    auto* row1 = reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + locked.Pitch);
    row0[0] = 0xFFFF0000;
    row0[1] = 0xFF00FF00;
    row1[0] = 0xFF0000FF;
    row1[1] = 0xFFFFFFFF;
    EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
    return texture;
}

D3DMATRIX IdentityMatrix()
{
    D3DMATRIX m = {};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

D3DMATRIX TranslationMatrix(float x, float y, float z)
{
    D3DMATRIX m = IdentityMatrix();
    // With row vectors the translation sits in the fourth row.
    m._41 = x;
    m._42 = y;
    m._43 = z;
    return m;
}

D3DMATRIX PerspectiveMatrix(float fovY, float aspect, float zn, float zf)
{
    // The left-handed perspective of the Direct3D documentation: z in 0..1 after division.
    const float yScale = 1.0f / std::tan(fovY / 2.0f);
    D3DMATRIX m = {};
    // _34 copies z into w for the division. With zn 1 and zf 101, _33 is 1.01 and _43 is -1.01: z
    // = 1 gives 0, and z = 101 gives 101 / 101 = 1.
    m._11 = yScale / aspect;
    m._22 = yScale;
    m._33 = zf / (zf - zn);
    m._34 = 1.0f;
    m._43 = -zn * zf / (zf - zn);
    return m;
}

DWORD FloatBits(float value)
{
    // Float-valued states are passed as a DWORD with the same bits, not as a converted number:
    // 0.5f gives 0x3F000000.
    DWORD bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}
