/*
 * Pins down what the device interface promises its callers: states read back as written and start
 * at their defaults, getters add references, and bad calls are refused with a given error code.
 * Tables of states, formats and pitches are walked in loops, and many output variables start with
 * a value the call must replace. CLogCapture gathers the lines logged during its scope, so some
 * tests check that a refusal was also reported. The CDeviceTest cases work on the fixture's
 * m_device and m_d3d, while the Direct3D8Test cases at the end build and tear down their own
 * objects in order.
 */
#include "D3D8Log.h"
#include "D3D8Testing.h"
#include "DeviceFixture.h"

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// The state is a plain DWORD so that one type serves both render states and texture stage states;
// each loop casts it to the enum its call wants.
struct SStateValue
{
    DWORD state;
    DWORD value;
};

// Every render state the layer keeps, each with a value other than its default.
const SStateValue kRenderStates[] = {
    {D3DRS_ZENABLE, D3DZB_USEW},
    {D3DRS_FILLMODE, D3DFILL_WIREFRAME},
    {D3DRS_SHADEMODE, D3DSHADE_FLAT},
    {D3DRS_LINEPATTERN, 0x00FF0001},
    {D3DRS_ZWRITEENABLE, FALSE},
    {D3DRS_ALPHATESTENABLE, TRUE},
    {D3DRS_LASTPIXEL, FALSE},
    {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
    {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
    {D3DRS_CULLMODE, D3DCULL_CW},
    {D3DRS_ZFUNC, D3DCMP_GREATER},
    {D3DRS_ALPHAREF, 0x7F},
    {D3DRS_ALPHAFUNC, D3DCMP_NOTEQUAL},
    {D3DRS_DITHERENABLE, TRUE},
    {D3DRS_ALPHABLENDENABLE, TRUE},
    {D3DRS_FOGENABLE, TRUE},
    {D3DRS_SPECULARENABLE, TRUE},
    {D3DRS_ZVISIBLE, TRUE},
    {D3DRS_FOGCOLOR, 0xFF808080},
    {D3DRS_FOGTABLEMODE, D3DFOG_LINEAR},
    {D3DRS_FOGSTART, 0x41200000},
    {D3DRS_FOGEND, 0x42C80000},
    {D3DRS_FOGDENSITY, 0x3E800000},
    {D3DRS_EDGEANTIALIAS, TRUE},
    {D3DRS_ZBIAS, 3},
    {D3DRS_RANGEFOGENABLE, TRUE},
    {D3DRS_STENCILENABLE, TRUE},
    {D3DRS_STENCILFAIL, D3DSTENCILOP_ZERO},
    {D3DRS_STENCILZFAIL, D3DSTENCILOP_REPLACE},
    {D3DRS_STENCILPASS, D3DSTENCILOP_INCR},
    {D3DRS_STENCILFUNC, D3DCMP_NOTEQUAL},
    {D3DRS_STENCILREF, 5},
    {D3DRS_STENCILMASK, 0x0F},
    {D3DRS_STENCILWRITEMASK, 0xF0},
    {D3DRS_TEXTUREFACTOR, 0x80402010},
    {D3DRS_WRAP0, 1},
    {D3DRS_WRAP7, 3},
    {D3DRS_CLIPPING, FALSE},
    {D3DRS_LIGHTING, FALSE},
    {D3DRS_AMBIENT, 0xFF202020},
    {D3DRS_FOGVERTEXMODE, D3DFOG_EXP},
    {D3DRS_COLORVERTEX, FALSE},
    {D3DRS_LOCALVIEWER, FALSE},
    {D3DRS_NORMALIZENORMALS, TRUE},
    {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL},
    {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR1},
    {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_COLOR2},
    {D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_COLOR1},
    {D3DRS_VERTEXBLEND, D3DVBF_1WEIGHTS},
    {D3DRS_CLIPPLANEENABLE, 1},
    {D3DRS_SOFTWAREVERTEXPROCESSING, TRUE},
    {D3DRS_POINTSIZE, 0x40000000},
    {D3DRS_POINTSIZE_MIN, 0x3F000000},
    {D3DRS_POINTSPRITEENABLE, TRUE},
    {D3DRS_POINTSCALEENABLE, TRUE},
    {D3DRS_POINTSCALE_A, 0x40000000},
    {D3DRS_POINTSCALE_B, 0x3F800000},
    {D3DRS_POINTSCALE_C, 0x3F800000},
    {D3DRS_MULTISAMPLEANTIALIAS, FALSE},
    {D3DRS_MULTISAMPLEMASK, 0x0F},
    {D3DRS_PATCHEDGESTYLE, 1},
    {D3DRS_PATCHSEGMENTS, 0x40000000},
    {D3DRS_POINTSIZE_MAX, 0x41000000},
    {D3DRS_INDEXEDVERTEXBLENDENABLE, TRUE},
    {D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_ALPHA},
    {D3DRS_TWEENFACTOR, 0x3F000000},
    {D3DRS_BLENDOP, D3DBLENDOP_REVSUBTRACT},
};

// Each value differs from the state's default, so a setter that returned success without storing
// anything would be caught. Some entries combine a source or mode with flag bits, which must come
// back together with it.
const SStateValue kStageStates[] = {
    {D3DTSS_COLOROP, D3DTOP_DOTPRODUCT3},
    {D3DTSS_COLORARG1, D3DTA_TFACTOR | D3DTA_COMPLEMENT},
    {D3DTSS_COLORARG2, D3DTA_SPECULAR | D3DTA_ALPHAREPLICATE},
    {D3DTSS_ALPHAOP, D3DTOP_MODULATE2X},
    {D3DTSS_ALPHAARG1, D3DTA_DIFFUSE},
    {D3DTSS_ALPHAARG2, D3DTA_TEMP},
    {D3DTSS_BUMPENVMAT00, 0x3F800000},
    {D3DTSS_BUMPENVMAT01, 0xBF800000},
    {D3DTSS_BUMPENVMAT10, 0x3F000000},
    {D3DTSS_BUMPENVMAT11, 0x40000000},
    {D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR | 1},
    {D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP},
    {D3DTSS_ADDRESSV, D3DTADDRESS_MIRROR},
    {D3DTSS_BORDERCOLOR, 0xFF00FF00},
    {D3DTSS_MAGFILTER, D3DTEXF_LINEAR},
    {D3DTSS_MINFILTER, D3DTEXF_LINEAR},
    {D3DTSS_MIPFILTER, D3DTEXF_LINEAR},
    {D3DTSS_MIPMAPLODBIAS, 0xBF000000},
    {D3DTSS_MAXMIPLEVEL, 2},
    {D3DTSS_MAXANISOTROPY, 4},
    {D3DTSS_BUMPENVLSCALE, 0x3F800000},
    {D3DTSS_BUMPENVLOFFSET, 0x3E800000},
    {D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3 | D3DTTFF_PROJECTED},
    {D3DTSS_ADDRESSW, D3DTADDRESS_BORDER},
    {D3DTSS_COLORARG0, D3DTA_TEXTURE},
    {D3DTSS_ALPHAARG0, D3DTA_TFACTOR},
    {D3DTSS_RESULTARG, D3DTA_TEMP},
};

// Defaults of a fresh device with a depth buffer, as Direct3D 8 documents them.
const SStateValue kRenderDefaults[] = {
    {D3DRS_ZENABLE, D3DZB_TRUE},         {D3DRS_FILLMODE, D3DFILL_SOLID},   {D3DRS_ZWRITEENABLE, TRUE},
    {D3DRS_SRCBLEND, D3DBLEND_ONE},      {D3DRS_DESTBLEND, D3DBLEND_ZERO},  {D3DRS_CULLMODE, D3DCULL_CCW},
    {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},     {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},  {D3DRS_LIGHTING, TRUE},
    {D3DRS_STENCILMASK, 0xFFFFFFFF},     {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF}, {D3DRS_COLORVERTEX, TRUE},
    {D3DRS_FOGEND, 0x3F800000},          {D3DRS_COLORWRITEENABLE, 0xF},     {D3DRS_BLENDOP, D3DBLENDOP_ADD},
    {D3DRS_DIFFUSEMATERIALSOURCE, 1},    {D3DRS_SPECULARMATERIALSOURCE, 2}, {D3DRS_NORMALIZENORMALS, FALSE},
    {D3DRS_SOFTWAREVERTEXPROCESSING, 0},
};

} // namespace

// Each state is written and read back at once. A refused call ends the test, since nothing after
// it could be trusted to mean much, whereas a wrong value is reported and the loop continues.
TEST_F(CDeviceTest, EveryRenderStateReadsBackWhatWasSet)
{
    for (const SStateValue& s : kRenderStates)
    {
        ASSERT_EQ(m_device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(s.state), s.value), D3D_OK) << s.state;
        DWORD read = 0;
        ASSERT_EQ(m_device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(s.state), &read), D3D_OK) << s.state;
        EXPECT_EQ(read, s.value) << "render state " << s.state;
    }
}

// Reads without writing first, so the fixture must hand over a device on which the states of
// kRenderDefaults still have their initial values.
TEST_F(CDeviceTest, RenderStatesStartAtTheirDefaults)
{
    for (const SStateValue& s : kRenderDefaults)
    {
        // 0xDEAD is none of the expected defaults; a getter that succeeds without writing its
        // output fails the comparison.
        DWORD read = 0xDEAD;
        ASSERT_EQ(m_device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(s.state), &read), D3D_OK);
        EXPECT_EQ(read, s.value) << "render state " << s.state;
    }
}

TEST_F(CDeviceTest, UnknownRenderStatesAreRefusedAloud)
{
    CLogCapture log;
    DWORD read = 0;
    // The numbers lie before the first render state, in gaps of the enumeration such as 11, 138
    // and 169, directly after the last one, 171, and far beyond it. A lookup therefore needs both
    // a range check and a check for gaps.
    for (DWORD state : {0u, 1u, 11u, 138u, 169u, 172u, 255u, 1000u})
    {
        EXPECT_EQ(m_device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(state), 1), D3DERR_INVALIDCALL) << state;
        EXPECT_EQ(m_device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(state), &read), D3DERR_INVALIDCALL);
    }
    // Eight states, each refused once by the setter and once by the getter, with exactly one line
    // per refusal.
    EXPECT_EQ(log.Lines().size(), 16u);
}

TEST_F(CDeviceTest, EveryStageStateReadsBackWhatWasSet)
{
    // First, middle and last of the eight stages; stage 8 below is the first that doesn't exist.
    for (DWORD stage : {0u, 3u, 7u})
        for (const SStateValue& s : kStageStates)
        {
            const auto type = static_cast<D3DTEXTURESTAGESTATETYPE>(s.state);
            ASSERT_EQ(m_device->SetTextureStageState(stage, type, s.value), D3D_OK);
            DWORD read = 0;
            ASSERT_EQ(m_device->GetTextureStageState(stage, type, &read), D3D_OK);
            EXPECT_EQ(read, s.value) << "stage " << stage << " state " << s.state;
        }
    DWORD read = 0;
    EXPECT_EQ(m_device->SetTextureStageState(8, D3DTSS_COLOROP, D3DTOP_ADD), D3DERR_INVALIDCALL);
    // 12 is a gap in the stage state enumeration and 29 follows its last member, so both kinds of
    // unknown number are covered.
    EXPECT_EQ(m_device->GetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(12), &read), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->GetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(29), &read), D3DERR_INVALIDCALL);
}

TEST_F(CDeviceTest, StageStatesStartAtTheirDefaults)
{
    // The stage is part of the row because some defaults depend on it: the colour operation is
    // MODULATE in stage 0 but DISABLE in stage 1, and the coordinate index equals the stage's own
    // number.
    struct SDefault
    {
        DWORD stage;
        DWORD state;
        DWORD value;
    };
    const SDefault defaults[] = {
        {0, D3DTSS_COLOROP, D3DTOP_MODULATE},   {1, D3DTSS_COLOROP, D3DTOP_DISABLE},
        {0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1}, {1, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
        {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},   {0, D3DTSS_COLORARG2, D3DTA_CURRENT},
        {5, D3DTSS_TEXCOORDINDEX, 5},           {2, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP},
        {0, D3DTSS_MAGFILTER, D3DTEXF_POINT},   {0, D3DTSS_MIPFILTER, D3DTEXF_NONE},
        {0, D3DTSS_MAXANISOTROPY, 1},           {0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE},
        {0, D3DTSS_RESULTARG, D3DTA_CURRENT},
    };
    for (const SDefault& d : defaults)
    {
        DWORD read = 0xDEAD;
        ASSERT_EQ(m_device->GetTextureStageState(d.stage, static_cast<D3DTEXTURESTAGESTATETYPE>(d.state), &read),
                  D3D_OK);
        EXPECT_EQ(read, d.value) << "stage " << d.stage << " state " << d.state;
    }
}

// Each kind of device data is set, read into a separate structure and compared byte for byte. The
// light part depends on order: it counts the lights enabled so far until the limit of eight is
// reached.
TEST_F(CDeviceTest, TransformsViewportMaterialAndLightsRoundTrip)
{
    const D3DTRANSFORMSTATETYPE kinds[] = {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION, D3DTS_TEXTURE0, D3DTS_TEXTURE7};
    // Gives the first matrix the values 1 to 16, the second 101 to 116 and so on. A transposed
    // element, or a read that returned the previous matrix, can't match by chance.
    float seed = 1.0f;
    for (D3DTRANSFORMSTATETYPE kind : kinds)
    {
        D3DMATRIX m;
        for (int i = 0; i < 16; ++i)
            m.m[i / 4][i % 4] = seed + i;
        seed += 100.0f;
        ASSERT_EQ(m_device->SetTransform(kind, &m), D3D_OK);
        D3DMATRIX read = {};
        ASSERT_EQ(m_device->GetTransform(kind, &read), D3D_OK);
        EXPECT_EQ(std::memcmp(&m, &read, sizeof(m)), 0) << kind;
    }
    // Despite its name this is a translation. Multiplying it onto itself adds the offsets, so (1,
    // 2, 3) becomes (2, 4, 6); had MultiplyTransform merely replaced the matrix, _41 would still
    // be 1.
    const D3DMATRIX scale = TranslationMatrix(1, 2, 3);
    m_device->SetTransform(D3DTS_WORLD, &scale);
    m_device->MultiplyTransform(D3DTS_WORLD, &scale);
    D3DMATRIX twice;
    m_device->GetTransform(D3DTS_WORLD, &twice);
    EXPECT_FLOAT_EQ(twice._41, 2.0f);
    EXPECT_FLOAT_EQ(twice._43, 6.0f);

    const D3DVIEWPORT8 viewport = {4, 8, 32, 16, 0.25f, 0.75f};
    ASSERT_EQ(m_device->SetViewport(&viewport), D3D_OK);
    D3DVIEWPORT8 readViewport = {};
    m_device->GetViewport(&readViewport);
    EXPECT_EQ(std::memcmp(&viewport, &readViewport, sizeof(viewport)), 0);
    // Starts at 40 and is 32 wide, so it would end at 72, beyond the right edge of the target.
    // Viewports are refused in that case, not cut to fit.
    const D3DVIEWPORT8 outside = {40, 0, 32, 16, 0, 1};
    EXPECT_EQ(m_device->SetViewport(&outside), D3DERR_INVALIDCALL);

    // Seventeen different numbers, one per float of the structure, so exchanged colours or
    // components show up in the comparison.
    const D3DMATERIAL8 material = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}, 17};
    ASSERT_EQ(m_device->SetMaterial(&material), D3D_OK);
    D3DMATERIAL8 readMaterial = {};
    m_device->GetMaterial(&readMaterial);
    EXPECT_EQ(std::memcmp(&material, &readMaterial, sizeof(material)), 0);

    // Zeroing the whole structure matters for the memcmp below, which also compares the members
    // not set here.
    D3DLIGHT8 light = {};
    light.Type = D3DLIGHT_SPOT;
    light.Range = 10;
    light.Theta = 0.5f;
    light.Phi = 1.0f;
    // Light indices are names and not positions in a small array: the application may use
    // 0xFFFFFFFF, so storage can't be sized by the index.
    for (DWORD index : {0u, 9u, 0xFFFFFFFFu})
    {
        ASSERT_EQ(m_device->SetLight(index, &light), D3D_OK);
        D3DLIGHT8 read = {};
        ASSERT_EQ(m_device->GetLight(index, &read), D3D_OK);
        EXPECT_EQ(std::memcmp(&light, &read, sizeof(light)), 0);
        // Starts as TRUE because the expected answer is FALSE: setting a light doesn't switch it
        // on.
        BOOL enabled = TRUE;
        m_device->GetLightEnable(index, &enabled);
        EXPECT_FALSE(enabled);
        m_device->LightEnable(index, TRUE);
        m_device->GetLightEnable(index, &enabled);
        EXPECT_TRUE(enabled);
    }
    D3DLIGHT8 read;
    // Index 5 lies between 0 and 9, which are set, yet it doesn't exist until it is set or enabled
    // itself.
    EXPECT_EQ(m_device->GetLight(5, &read), D3DERR_INVALIDCALL);
    // Enabling a light that was never set makes the default light.
    ASSERT_EQ(m_device->LightEnable(5, TRUE), D3D_OK);
    ASSERT_EQ(m_device->GetLight(5, &read), D3D_OK);
    EXPECT_EQ(read.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_FLOAT_EQ(read.Direction.z, 1.0f);
    // Lights 0, 9, 0xFFFFFFFF and 5 are on by now, which makes four; 100 to 103 bring the count to
    // eight. Index 200 is then refused for the count, not for its number.
    for (DWORD index = 100; index < 104; ++index)
        EXPECT_EQ(m_device->LightEnable(index, TRUE), D3D_OK);
    EXPECT_EQ(m_device->LightEnable(200, TRUE), D3DERR_INVALIDCALL) << "a ninth active light is refused";
}

// Follows the reference counts through each getter and back. Every pointer obtained is released
// before the next group begins, because the expected counts are absolute for the texture and the
// vertex buffer.
TEST_F(CDeviceTest, EveryGetAddsAReference)
{
    IDirect3DTexture8* texture = nullptr;
    // Zero levels asks for the full chain: 16, 8, 4, 2 and 1 make the five levels expected below.
    ASSERT_EQ(m_device->CreateTexture(16, 16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    EXPECT_EQ(References(texture), 1u);
    EXPECT_EQ(texture->GetLevelCount(), 5u);
    IDirect3DSurface8* level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(2, &level), D3D_OK);
    EXPECT_EQ(References(texture), 2u) << "a level holds its texture";
    IDirect3DSurface8* again = nullptr;
    // Asking twice gives the same surface object, and the second reference again shows up on the
    // texture, which goes from 2 to 3.
    texture->GetSurfaceLevel(2, &again);
    EXPECT_EQ(again, level);
    EXPECT_EQ(References(texture), 3u);
    again->Release();
    IDirect3DTexture8* container = nullptr;
    ASSERT_EQ(level->GetContainer(IID_IDirect3DTexture8, reinterpret_cast<void**>(&container)), D3D_OK);
    EXPECT_EQ(container, texture);
    container->Release();
    level->Release();
    EXPECT_EQ(References(texture), 1u);

    // Binding costs one reference and GetTexture adds another for the caller. Unbinding with null
    // gives back only the device's own, which is why bound is released separately.
    m_device->SetTexture(0, texture);
    EXPECT_EQ(References(texture), 2u) << "a set texture is held by the device";
    IDirect3DBaseTexture8* bound = nullptr;
    m_device->GetTexture(0, &bound);
    EXPECT_EQ(References(texture), 3u);
    bound->Release();
    m_device->SetTexture(0, nullptr);
    EXPECT_EQ(References(texture), 1u);

    // The device's own count depends on what else holds it, so the test looks at the difference
    // and not at a fixed number.
    const ULONG deviceReferences = References(m_device);
    IDirect3DDevice8* owner = nullptr;
    texture->GetDevice(&owner);
    EXPECT_EQ(owner, m_device);
    EXPECT_EQ(References(m_device), deviceReferences + 1);
    owner->Release();
    IDirect3D8* d3d = nullptr;
    m_device->GetDirect3D(&d3d);
    EXPECT_EQ(d3d, m_d3d);
    d3d->Release();

    IDirect3DSurface8* back1 = nullptr;
    IDirect3DSurface8* back2 = nullptr;
    m_device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back1);
    // Also relative: the swap chain's own hold on the back buffer is an internal matter, but each
    // further GetBackBuffer must add exactly one.
    const ULONG backReferences = References(back1);
    m_device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back2);
    EXPECT_EQ(References(back1), backReferences + 1);
    back2->Release();
    back1->Release();

    IDirect3DVertexBuffer8* buffer = nullptr;
    m_device->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &buffer);
    // One reference from creation, one from the stream binding and one from GetStreamSource make
    // the 3 expected below.
    m_device->SetStreamSource(0, buffer, 16);
    IDirect3DVertexBuffer8* stream = nullptr;
    UINT stride = 0;
    m_device->GetStreamSource(0, &stream, &stride);
    EXPECT_EQ(stream, buffer);
    EXPECT_EQ(stride, 16u);
    EXPECT_EQ(References(buffer), 3u);
    stream->Release();
    // The stream has to be unbound first; while the device still held the buffer, the last Release
    // couldn't return 0.
    m_device->SetStreamSource(0, nullptr, 0);
    EXPECT_EQ(buffer->Release(), 0u);
    EXPECT_EQ(texture->Release(), 0u);
}

// Tries a reset with each kind of blocker in turn, removes it, and only then expects success. The
// managed texture lives through all of it to show that its pool neither blocks a reset nor loses
// its contents' storage.
TEST_F(CDeviceTest, ResetIsRefusedWhileDefaultPoolObjectsLive)
{
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(m_device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture), D3D_OK);
    IDirect3DTexture8* managed = nullptr;
    ASSERT_EQ(m_device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed), D3D_OK);
    D3DPRESENT_PARAMETERS pp = Parameters();
    // A new width, so that the successful reset can be recognised by the size of the back buffer.
    pp.BackBufferWidth = 32;
    {
        // Limits the capture to this one Reset. The message must count 1 although two textures
        // exist, which shows that the managed one isn't counted.
        CLogCapture log;
        EXPECT_EQ(m_device->Reset(&pp), D3DERR_INVALIDCALL);
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_NE(log.Lines()[0].find("1 default-pool"), std::string::npos);
    }
    texture->Release();
    IDirect3DSurface8* back = nullptr;
    // A back buffer reference held by the application blocks a reset just as a default-pool
    // texture does, since the reset has to replace that buffer.
    m_device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
    {
        CLogCapture log;
        EXPECT_EQ(m_device->Reset(&pp), D3DERR_INVALIDCALL) << "a held back buffer blocks the reset";
    }
    back->Release();
    // Moves lighting off its default of TRUE beforehand; without this the check after the reset
    // would pass even if no state was restored.
    m_device->SetRenderState(D3DRS_LIGHTING, FALSE);
    ASSERT_EQ(m_device->Reset(&pp), D3D_OK);
    IDirect3DSurface8* resized = nullptr;
    m_device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &resized);
    D3DSURFACE_DESC desc;
    resized->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 32u);
    resized->Release();
    DWORD lighting = 0;
    m_device->GetRenderState(D3DRS_LIGHTING, &lighting);
    EXPECT_EQ(lighting, static_cast<DWORD>(TRUE)) << "a reset restores the default states";
    D3DLOCKED_RECT locked;
    EXPECT_EQ(managed->LockRect(0, &locked, nullptr, 0), D3D_OK) << "managed textures survive a reset";
    managed->UnlockRect(0);
    managed->Release();
}

// Walks the loss cycle in order: working, lost, ready for reset, working. TestCooperativeLevel
// tells the last three apart, and Reset succeeds only once the loss itself has ended.
TEST_F(CDeviceTest, InjectedLossIsReportedUntilReset)
{
    EXPECT_EQ(m_device->TestCooperativeLevel(), D3D_OK);
    ASSERT_TRUE(ND3D8Test::InjectDeviceLost(m_device));
    // Presenting is where an application normally notices the loss, so it must fail while Clear,
    // below, still reports success.
    EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(m_device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    D3DPRESENT_PARAMETERS pp = Parameters();
    EXPECT_EQ(m_device->Reset(&pp), D3DERR_DEVICELOST) << "no reset before the device can be had again";
    // Drawing while lost does nothing and reports nothing, as in Direct3D.
    EXPECT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
    // Ends the cause of the loss but doesn't bring the device back: the level changes from
    // DEVICELOST to DEVICENOTRESET, and Present keeps failing until Reset has run.
    ASSERT_TRUE(ND3D8Test::EndDeviceLoss(m_device));
    EXPECT_EQ(m_device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    ASSERT_EQ(m_device->Reset(&pp), D3D_OK);
    EXPECT_EQ(m_device->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

namespace
{
// Expected layout of one texture level. For R8G8B8 at 5x3, 15 bytes per row are padded to 16,
// giving 48 in all. For DXT1 at 10x10, three blocks of 8 bytes make a row of 24, and three block
// rows make 72. The size is always pitch times the number of rows, or of block rows.
struct SPitchCase
{
    D3DFORMAT format;
    UINT width;
    UINT height;
    INT pitch; // bytes per row, 4-byte aligned; for DXT bytes per row of 4x4 blocks
    UINT size; // bytes of the level
    int step;  // bytes from one pixel (or block) to the next
};

// Worked by hand: rows of width x bytes per pixel rounded up to 4; DXT: ceil(w/4) blocks of 8 or 16 bytes.
const SPitchCase kPitches[] = {
    {D3DFMT_A8R8G8B8, 5, 3, 20, 60, 4}, {D3DFMT_X8R8G8B8, 5, 3, 20, 60, 4}, {D3DFMT_R8G8B8, 5, 3, 16, 48, 3},
    {D3DFMT_R5G6B5, 5, 3, 12, 36, 2},   {D3DFMT_X1R5G5B5, 5, 3, 12, 36, 2}, {D3DFMT_A1R5G5B5, 6, 2, 12, 24, 2},
    {D3DFMT_A4R4G4B4, 5, 3, 12, 36, 2}, {D3DFMT_X4R4G4B4, 2, 2, 4, 8, 2},   {D3DFMT_A8, 5, 3, 8, 24, 1},
    {D3DFMT_P8, 3, 3, 4, 12, 1},        {D3DFMT_V8U8, 5, 3, 12, 36, 2},     {D3DFMT_V16U16, 5, 3, 20, 60, 4},
    {D3DFMT_DXT1, 10, 10, 24, 72, 8},   {D3DFMT_DXT3, 10, 10, 48, 144, 16}, {D3DFMT_DXT5, 8, 4, 32, 32, 16},
    {D3DFMT_DXT1, 2, 2, 8, 8, 8},
};
} // namespace

// Creates each format as a single-level managed texture and checks its description, a lock of the
// whole level, the pairing of lock and unlock, and the address that a partial lock returns.
TEST_F(CDeviceTest, LocksAndPitchesPerFormat)
{
    for (const SPitchCase& c : kPitches)
    {
        IDirect3DTexture8* texture = nullptr;
        ASSERT_EQ(m_device->CreateTexture(c.width, c.height, 1, 0, c.format, D3DPOOL_MANAGED, &texture), D3D_OK)
            << c.format;
        D3DSURFACE_DESC desc;
        ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
        EXPECT_EQ(desc.Format, c.format);
        EXPECT_EQ(desc.Size, c.size) << c.format;
        EXPECT_EQ(desc.Width, c.width);
        // Its pBits is used after the unlock, but only as an address to subtract from. That works
        // as long as the level's memory stays in place from one lock to the next.
        D3DLOCKED_RECT whole;
        ASSERT_EQ(texture->LockRect(0, &whole, nullptr, 0), D3D_OK);
        EXPECT_EQ(whole.Pitch, c.pitch) << c.format;
        D3DLOCKED_RECT second;
        EXPECT_EQ(texture->LockRect(0, &second, nullptr, 0), D3DERR_INVALIDCALL) << "one lock at a time";
        ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
        // Unlocking a level that isn't locked is an error too, so the refused second lock above
        // must not have counted as one.
        EXPECT_EQ(texture->UnlockRect(0), D3DERR_INVALIDCALL);
        const bool compressed = c.format == D3DFMT_DXT1 || c.format == D3DFMT_DXT3 || c.format == D3DFMT_DXT5;
        // The second row's second pixel, or the second block row's second block.
        const LONG unit = compressed ? 4 : 1;
        // The rectangle covers the second unit in each direction, so the level needs room for two
        // of them. DXT5 at 8x4 has a single block row and DXT1 at 2x2 a single block, so both skip
        // this part.
        if (c.width >= 2 * static_cast<UINT>(unit) && c.height >= 2 * static_cast<UINT>(unit))
        {
            const RECT second = {unit, unit, 2 * unit, 2 * unit};
            D3DLOCKED_RECT part;
            ASSERT_EQ(texture->LockRect(0, &part, &second, 0), D3D_OK) << c.format;
            // One row down and one unit to the right: for R5G6B5 that is 12 + 2 = 14 bytes, for
            // DXT1 at 10x10 it is 24 + 8 = 32.
            EXPECT_EQ(static_cast<BYTE*>(part.pBits) - static_cast<BYTE*>(whole.pBits), c.pitch + c.step) << c.format;
            EXPECT_EQ(part.Pitch, c.pitch);
            texture->UnlockRect(0);
        }
        // Compressed levels can be locked only on block borders, and a left edge of 1 isn't one.
        // The width condition keeps the rectangle inside the level, so the refusal is due to the
        // alignment alone.
        if (compressed && c.width >= 4)
        {
            const RECT unaligned = {1, 0, 4, 4};
            D3DLOCKED_RECT part;
            EXPECT_EQ(texture->LockRect(0, &part, &unaligned, 0), D3DERR_INVALIDCALL);
        }
        texture->Release();
    }
}

// The vertex format reads back as set, a refused one leaves the last in place, and drawing needs one.
TEST_F(CDeviceTest, VertexFormatReadsBackAndDrawingNeedsOne)
{
    // Starts at 1 so that the 0 expected below has to be written by the call.
    DWORD handle = 1;
    ASSERT_EQ(m_device->GetVertexShader(&handle), D3D_OK);
    EXPECT_EQ(handle, 0u) << "no format before one is set";
    // Nine zeros are three XYZ vertices of 12 bytes each. The triangle has no area and covers no
    // pixel; only the return codes matter here.
    const float triangle[9] = {};
    ASSERT_EQ(m_device->BeginScene(), D3D_OK);
    {
        CLogCapture log;
        EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, 12), D3DERR_INVALIDCALL);
        EXPECT_FALSE(log.Lines().empty());
    }
    ASSERT_EQ(m_device->SetVertexShader(D3DFVF_XYZ), D3D_OK);
    {
        CLogCapture log;
        // Vertices with rhw are already transformed and bypass lighting, so a normal contradicts
        // them and the combination is invalid.
        EXPECT_EQ(m_device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_NORMAL), D3DERR_INVALIDCALL);
    }
    ASSERT_EQ(m_device->GetVertexShader(&handle), D3D_OK);
    EXPECT_EQ(handle, static_cast<DWORD>(D3DFVF_XYZ)) << "a refused format leaves the last one";
    EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, 12), D3D_OK);
    ASSERT_EQ(m_device->EndScene(), D3D_OK);
}

// Refusals must agree across the interface: a format that CreateTexture rejects is also reported
// as unavailable by CheckDeviceFormat, and the capabilities claim only what other calls honour.
TEST_F(CDeviceTest, RefusedFormatsAndCapabilities)
{
    // Captures until the end of the test. The minimum checked later is 13 refused formats plus
    // four other calls, 17 lines: the volume texture, the shader declaration, the unknown shader
    // handle and the state block.
    CLogCapture log;
    const D3DFORMAT refused[] = {D3DFMT_R3G3B2, D3DFMT_A8R3G3B2, D3DFMT_A8P8,   D3DFMT_L8,   D3DFMT_A8L8,
                                 D3DFMT_A4L4,   D3DFMT_DXT2,     D3DFMT_DXT4,   D3DFMT_UYVY, D3DFMT_YUY2,
                                 D3DFMT_D16,    D3DFMT_INDEX16,  D3DFMT_UNKNOWN};
    for (D3DFORMAT format : refused)
    {
        // An invalid pointer that isn't null, so the check below proves that a failed creation
        // clears the caller's variable.
        IDirect3DTexture8* texture = reinterpret_cast<IDirect3DTexture8*>(1);
        EXPECT_EQ(m_device->CreateTexture(4, 4, 1, 0, format, D3DPOOL_MANAGED, &texture), D3DERR_INVALIDCALL) << format;
        EXPECT_EQ(texture, nullptr);
        EXPECT_EQ(m_d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, format),
                  D3DERR_NOTAVAILABLE)
            << format;
    }
    struct SCheck
    {
        DWORD usage;
        D3DRESOURCETYPE type;
        D3DFORMAT format;
        HRESULT expected;
    };
    // The answer depends on usage and resource type, not on the format alone. D16 is accepted as a
    // depth surface though it was refused as a texture above, and P8 and DXT formats can be
    // sampled but not rendered to.
    const SCheck checks[] = {
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24S8, D3D_OK},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24X4S4, D3D_OK},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24X8, D3D_OK},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D32, D3D_OK},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D16, D3D_OK},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D15S1, D3DERR_NOTAVAILABLE},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_A8R8G8B8, D3DERR_NOTAVAILABLE},
        {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, D3D_OK},
        {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_R5G6B5, D3D_OK},
        {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_P8, D3DERR_NOTAVAILABLE},
        {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_DXT1, D3DERR_NOTAVAILABLE},
        {0, D3DRTYPE_TEXTURE, D3DFMT_DXT5, D3D_OK},
        {0, D3DRTYPE_TEXTURE, D3DFMT_P8, D3D_OK},
        {0, D3DRTYPE_CUBETEXTURE, D3DFMT_X8R8G8B8, D3D_OK},
        {0, D3DRTYPE_VOLUMETEXTURE, D3DFMT_A8R8G8B8, D3DERR_NOTAVAILABLE},
        {0, D3DRTYPE_INDEXBUFFER, D3DFMT_INDEX32, D3D_OK},
    };
    for (const SCheck& c : checks)
        EXPECT_EQ(m_d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, c.usage, c.type, c.format), c.expected)
            << c.format;
    EXPECT_EQ(m_d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_D24S8), D3D_OK);
    // D15S1 is also unavailable in the table above, so the two queries can't contradict each
    // other.
    EXPECT_EQ(m_d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_D15S1),
              D3DERR_NOTAVAILABLE);
    IDirect3DVolumeTexture8* volume = nullptr;
    EXPECT_EQ(m_device->CreateVolumeTexture(4, 4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume),
              D3DERR_NOTAVAILABLE);
    DWORD handle = 1;
    // Holds nothing but the end token, hence no position element, and without one the fixed
    // pipeline can't place a vertex.
    const DWORD declaration[] = {D3DVSD_END()};
    EXPECT_EQ(m_device->CreateVertexShader(declaration, nullptr, &handle, 0), D3DERR_INVALIDCALL)
        << "the fixed pipeline needs a position";
    EXPECT_EQ(m_device->SetVertexShader(0x101), D3DERR_INVALIDCALL) << "no shader of that handle exists";
    EXPECT_EQ(m_device->BeginStateBlock(), D3DERR_INVALIDCALL);
    // Every refusal above was logged.
    EXPECT_GE(log.Lines().size(), std::size(refused) + 4);
    D3DCAPS8 caps;
    ASSERT_EQ(m_device->GetDeviceCaps(&caps), D3D_OK);
    // Fits the stage test, where stage 7 is accepted and stage 8 refused. In the same way the
    // eight active lights below fit the refused ninth light.
    EXPECT_EQ(caps.MaxSimultaneousTextures, 8u);
    EXPECT_EQ(caps.VertexShaderVersion, D3DVS_VERSION(1, 1));
    EXPECT_EQ(caps.MaxVertexShaderConst, 96u);
    EXPECT_EQ(caps.PixelShaderVersion, 0u) << "no pixel shaders are claimed";
    EXPECT_EQ(caps.MaxStreams, 2u);
    EXPECT_EQ(caps.MaxPointSize, 64.0f);
    EXPECT_NE(caps.TextureOpCaps & D3DTEXOPCAPS_BUMPENVMAP, 0u);
    EXPECT_NE(caps.TextureOpCaps & D3DTEXOPCAPS_DOTPRODUCT3, 0u);
    EXPECT_EQ(caps.MaxActiveLights, 8u);
}

// Looks at cube faces through the surface interface and then at two kinds of surface that can't be
// locked.
TEST_F(CDeviceTest, CubeTexturesAndSurfacesDescribeThemselves)
{
    IDirect3DCubeTexture8* cube = nullptr;
    // An edge of 8 with zero levels requested gives the chain 8, 4, 2, 1, hence four levels.
    ASSERT_EQ(m_device->CreateCubeTexture(8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube), D3D_OK);
    EXPECT_EQ(cube->GetLevelCount(), 4u);
    IDirect3DSurface8* face = nullptr;
    // Level 1 has an edge of 4, and at 4 bytes per pixel its pitch is 16, which needs no padding.
    ASSERT_EQ(cube->GetCubeMapSurface(D3DCUBEMAP_FACE_NEGATIVE_Y, 1, &face), D3D_OK);
    D3DSURFACE_DESC desc;
    face->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 4u);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(face->LockRect(&locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(locked.Pitch, 16);
    face->UnlockRect();
    face->Release();
    // Face numbers run from 0 to 5, so 6 is the first invalid one.
    EXPECT_EQ(cube->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(6), 0, &face), D3DERR_INVALIDCALL);
    cube->Release();

    IDirect3DSurface8* depth = nullptr;
    // Plain D16 isn't a lockable depth format in Direct3D 8, so the refusal is expected even for a
    // surface that was just created.
    ASSERT_EQ(m_device->CreateDepthStencilSurface(16, 16, D3DFMT_D16, D3DMULTISAMPLE_NONE, &depth), D3D_OK);
    EXPECT_EQ(depth->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);
    depth->Release();
    IDirect3DSurface8* target = nullptr;
    ASSERT_EQ(m_device->CreateRenderTarget(16, 16, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, FALSE, &target), D3D_OK);
    EXPECT_EQ(target->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL) << "not created lockable";
    target->Release();
}

// A size of 0 locks the whole buffer, while an offset and a size lock a part. Overlapping locks
// and ranges beyond the end are refused.
TEST_F(CDeviceTest, VertexBufferLocksByRange)
{
    IDirect3DVertexBuffer8* buffer = nullptr;
    ASSERT_EQ(m_device->CreateVertexBuffer(256, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &buffer),
              D3D_OK);
    BYTE* all = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &all, D3DLOCK_DISCARD), D3D_OK);
    buffer->Unlock();
    BYTE* part = nullptr;
    // NOOVERWRITE promises to leave data in use alone, so the buffer must keep the memory that the
    // discard handed out. The offset of 64 from the earlier address shows that it did.
    ASSERT_EQ(buffer->Lock(64, 32, &part, D3DLOCK_NOOVERWRITE), D3D_OK);
    EXPECT_EQ(part - all, 64);
    // The part is still locked here; a second lock must fail until Unlock has been called.
    EXPECT_EQ(buffer->Lock(0, 0, &all, 0), D3DERR_INVALIDCALL);
    buffer->Unlock();
    // 250 + 10 is 260, four bytes past the end of the 256, though the offset alone would be valid.
    EXPECT_EQ(buffer->Lock(250, 10, &part, 0), D3DERR_INVALIDCALL);
    D3DVERTEXBUFFER_DESC desc;
    buffer->GetDesc(&desc);
    EXPECT_EQ(desc.Size, 256u);
    EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
    buffer->Release();
    IDirect3DVertexBuffer8* tooShort = nullptr;
    // XYZ takes 12 bytes and the diffuse colour 4, so one vertex needs 16, and a buffer of 8 can't
    // hold any.
    EXPECT_EQ(m_device->CreateVertexBuffer(8, 0, D3DFVF_XYZ | D3DFVF_DIFFUSE, D3DPOOL_MANAGED, &tooShort),
              D3DERR_INVALIDCALL);
    IDirect3DIndexBuffer8* indices = nullptr;
    // Only the index formats are valid for an index buffer; a colour format is refused whatever
    // the size.
    EXPECT_EQ(m_device->CreateIndexBuffer(8, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &indices), D3DERR_INVALIDCALL);
}

// Replaces the machine's real display modes with a fixed list so that the counts and sizes don't
// depend on where the test runs.
TEST(Direct3D8Test, AdapterModesComeFromTheList)
{
    // Must run before SDL's video part starts. The final 0 keeps a driver already chosen in the
    // environment, so a developer can still run with a real display.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    const std::vector<D3DDISPLAYMODE> modes = {
        {640, 480, 60, D3DFMT_X8R8G8B8}, {800, 600, 60, D3DFMT_R5G6B5}, {1024, 768, 75, D3DFMT_X8R8G8B8}};
    const D3DDISPLAYMODE desktop = {1280, 1024, 60, D3DFMT_X8R8G8B8};
    // Passes pointers to local objects, so the list has to be withdrawn with nulls before this
    // function returns; that also keeps it out of later tests.
    ND3D8Test::SetAdapterModes(&modes, &desktop);
    IDirect3D8* d3d = Direct3DCreate8(120);
    ASSERT_NE(d3d, nullptr);
    EXPECT_EQ(d3d->GetAdapterCount(), 1u);
    ASSERT_EQ(d3d->GetAdapterModeCount(0), 3u);
    D3DDISPLAYMODE mode;
    ASSERT_EQ(d3d->EnumAdapterModes(0, 1, &mode), D3D_OK);
    EXPECT_EQ(mode.Width, 800u);
    EXPECT_EQ(mode.Format, D3DFMT_R5G6B5);
    // Modes are numbered from 0, so with three of them index 2 is the last and 3 is refused.
    EXPECT_EQ(d3d->EnumAdapterModes(0, 3, &mode), D3DERR_INVALIDCALL);
    // Only adapter 0 exists; for another one the count is 0 and not an error code, because the
    // function returns a number.
    EXPECT_EQ(d3d->GetAdapterModeCount(1), 0u);
    // The current mode comes from the desktop entry, whose width of 1280 doesn't occur in the list
    // of modes.
    ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &mode), D3D_OK);
    EXPECT_EQ(mode.Width, 1280u);
    D3DADAPTER_IDENTIFIER8 id;
    EXPECT_EQ(d3d->GetAdapterIdentifier(0, 0, &id), D3D_OK);
    EXPECT_GT(std::strlen(id.Description), 0u);
    ND3D8Test::SetAdapterModes(nullptr, nullptr);
    EXPECT_EQ(d3d->Release(), 0u);
    EXPECT_EQ(Direct3DCreate8(999), nullptr);
}

// Each of the failing creations has a single wrong argument, so the error can be traced to it. The
// same parameters then succeed with all arguments right.
TEST(Direct3D8Test, DeviceCreationChecksItsFlags)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    SDL_Window* window = ND3D8Test::CreateWindow(32, 32);
    ASSERT_NE(window, nullptr);
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS pp = {};
    pp.Windowed = TRUE;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.BackBufferFormat = D3DFMT_UNKNOWN;
    IDirect3DDevice8* device = nullptr;
    const HWND hwnd = ND3D8Test::HandleOf(window);
    // Flags of 0 name no kind of vertex processing, and the caller has to choose one.
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, hwnd, 0, &pp, &device), D3DERR_INVALIDCALL);
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_REF, hwnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device),
              D3DERR_INVALIDCALL)
        << "no window";
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, hwnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device), D3D_OK);
    // A windowed device takes the window's size and the desktop's format.
    EXPECT_EQ(pp.BackBufferWidth, 32u);
    // CreateDevice writes the chosen format and size back into pp, replacing the UNKNOWN and the
    // zeros passed in.
    EXPECT_NE(pp.BackBufferFormat, D3DFMT_UNKNOWN);
    DWORD software = 0;
    // On this device the state follows the creation flag, while kRenderDefaults expects 0 on the
    // fixture's device.
    device->GetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, &software);
    EXPECT_EQ(software, static_cast<DWORD>(TRUE));
    D3DDEVICE_CREATION_PARAMETERS creation;
    device->GetCreationParameters(&creation);
    EXPECT_EQ(creation.BehaviorFlags, D3DCREATE_SOFTWARE_VERTEXPROCESSING);
    // Device first, then the Direct3D object, then the window it draws to. The second 0 also shows
    // that the device gave back its reference to the Direct3D object.
    EXPECT_EQ(device->Release(), 0u);
    EXPECT_EQ(d3d->Release(), 0u);
    ND3D8Test::DestroyWindow(window);
}

// The device may die before the objects the application still holds; they must stay safe to release.
TEST(Direct3D8Test, ResourcesOutliveTheirDevice)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    SDL_Window* window = ND3D8Test::CreateWindow(16, 16);
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS pp = {};
    pp.Windowed = TRUE;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    IDirect3DDevice8* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, ND3D8Test::HandleOf(window), D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                &pp, &device),
              D3D_OK);
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    // The count reaches 0 although the texture is still held, so a resource doesn't keep its
    // device alive.
    EXPECT_EQ(device->Release(), 0u);
    // An invalid non-null value again: GetDevice must fail and also set the pointer to null, so
    // that no caller is left with the address of a destroyed device.
    IDirect3DDevice8* gone = reinterpret_cast<IDirect3DDevice8*>(1);
    {
        CLogCapture log;
        EXPECT_EQ(texture->GetDevice(&gone), D3DERR_INVALIDCALL);
    }
    EXPECT_EQ(gone, nullptr);
    // The texture's own count is still intact after the device is gone, and its last release must
    // manage without it.
    EXPECT_EQ(texture->Release(), 0u);
    EXPECT_EQ(d3d->Release(), 0u);
    ND3D8Test::DestroyWindow(window);
}
