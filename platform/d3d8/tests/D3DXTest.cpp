/*
 * Checks two D3DX helpers against fixed tables. The first test lets the requirements check rewrite
 * a texture request in place, compares each adjusted value, and then creates a texture from the
 * result to show that the device takes it. The second turns result codes into text and looks at
 * the wording, the cut at the end of a short buffer, and the numeric values of three codes.
 */
#include "DeviceFixture.h"
#include "d3dx8.h"

#include <string>

TEST_F(CDeviceTest, TextureRequirementsAdjustToTheDevice)
{
    struct SCase
    {
        UINT width, height, levels;
        D3DFORMAT format;
        DWORD usage;
        UINT wantWidth, wantHeight, wantLevels;
        D3DFORMAT wantFormat;
    };
    // Zero levels and D3DX_DEFAULT both ask for a full chain down to 1x1: 64x32 gives 7 (64, 32,
    // 16, 8, 4, 2, 1) and 48x48 gives 6 (48, 24, 12, 6, 3, 1). A width of 5000 is cut to 4096,
    // whose full chain is 13, so the 20 levels asked for are cut to 13 as well.
    const SCase cases[] = {
        {64, 32, 0, D3DFMT_A8R8G8B8, 0, 64, 32, 7, D3DFMT_A8R8G8B8},
        {0, 0, 1, D3DFMT_DXT1, 0, 256, 256, 1, D3DFMT_DXT1},
        {5000, 16, 20, D3DFMT_R3G3B2, 0, 4096, 16, 13, D3DFMT_R5G6B5},
        {16, 16, 2, D3DFMT_L8, 0, 16, 16, 2, D3DFMT_X8R8G8B8},
        {16, 16, 1, D3DFMT_DXT2, 0, 16, 16, 1, D3DFMT_DXT3},
        {16, 16, 1, D3DFMT_P8, D3DUSAGE_RENDERTARGET, 16, 16, 1, D3DFMT_A8R8G8B8},
        {48, 48, D3DX_DEFAULT, D3DFMT_UNKNOWN, 0, 48, 48, 6, D3DFMT_A8R8G8B8},
    };
    for (const SCase& c : cases)
    {
        UINT w = c.width, h = c.height, levels = c.levels;
        D3DFORMAT format = c.format;
        ASSERT_EQ(D3DXCheckTextureRequirements(m_device, &w, &h, &levels, c.usage, &format, D3DPOOL_MANAGED), D3D_OK);
        EXPECT_EQ(w, c.wantWidth);
        EXPECT_EQ(h, c.wantHeight);
        EXPECT_EQ(levels, c.wantLevels);
        EXPECT_EQ(format, c.wantFormat);
        IDirect3DTexture8* texture = nullptr;
        // Direct3D does not allow render targets in the managed pool, so that row is created in
        // the default pool.
        const D3DPOOL pool = (c.usage & D3DUSAGE_RENDERTARGET) ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED;
        EXPECT_EQ(m_device->CreateTexture(w, h, levels, c.usage, format, pool, &texture), D3D_OK)
            << "the adjusted request is one the device takes";
        if (texture)
            texture->Release();
    }
    EXPECT_EQ(D3DXCheckTextureRequirements(nullptr, nullptr, nullptr, nullptr, 0, nullptr, D3DPOOL_MANAGED),
              D3DERR_INVALIDCALL);
}

TEST(D3DXTest, ErrorStringsNameTheResult)
{
    char text[256];
    const std::pair<HRESULT, const char*> cases[] = {
        {D3DERR_INVALIDCALL, "D3DERR_INVALIDCALL"},
        {D3DERR_NOTFOUND, "D3DERR_NOTFOUND"},
        {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
        {D3DERR_DEVICELOST, "D3DERR_DEVICELOST"},
        {D3DXERR_INVALIDDATA, "D3DXERR_INVALIDDATA"},
        {static_cast<HRESULT>(0x12345678), "Unknown error"},
    };
    for (const auto& c : cases)
    {
        ASSERT_EQ(D3DXGetErrorStringA(c.first, text, sizeof(text)), D3D_OK);
        EXPECT_EQ(std::string(text), c.second);
    }
    // Five bytes hold four characters and the terminator.
    char tiny[5];
    D3DXGetErrorStringA(D3DERR_INVALIDCALL, tiny, sizeof(tiny));
    EXPECT_EQ(std::string(tiny), "D3DE") << "truncated, never overrun";
    EXPECT_EQ(D3DERR_INVALIDCALL, static_cast<HRESULT>(0x8876086C));
    EXPECT_EQ(D3DERR_DEVICELOST, static_cast<HRESULT>(0x88760868));
    EXPECT_EQ(D3DERR_DEVICENOTRESET, static_cast<HRESULT>(0x88760869));
}
