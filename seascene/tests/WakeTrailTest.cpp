// The wake trail on the real Direct3D layer, headless, with its textures loaded by the engine's resource manager
// from the fixture writer's files.
#include "WakeTrail.h"
#include "DrawRecorder.h"
#include "ImageFixture.h"
#include "PngWriter.h"
#include "ResrcStaticTexture.h"
#include "SeaSceneWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
// Stands in the place of the stage number in a CStateMap key, so render states and texture stage
// states share one map.
constexpr DWORD kRenderState = kRenderStateStage;

// The states compared before and after a draw; one that is missing from these two lists is not
// checked for being restored.
const D3DRENDERSTATETYPE kRenderStates[] = {D3DRS_LIGHTING,  D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND,
                                            D3DRS_DESTBLEND, D3DRS_ZENABLE,          D3DRS_CULLMODE};
const D3DTEXTURESTAGESTATETYPE kStageStates[] = {
    D3DTSS_COLOROP,   D3DTSS_COLORARG1,     D3DTSS_COLORARG2,  D3DTSS_ALPHAOP,  D3DTSS_ALPHAARG1,
    D3DTSS_ALPHAARG2, D3DTSS_TEXCOORDINDEX, D3DTSS_ADDRESSU,   D3DTSS_ADDRESSV, D3DTSS_MAGFILTER,
    D3DTSS_MINFILTER, D3DTSS_MIPFILTER,     D3DTSS_MAXMIPLEVEL};

class WakeTrailTest : public ImageTest
{
protected:
    void SetUp() override
    {
        ImageTest::SetUp();
        // The textures must exist under m_folder before the tests ask for them, and the working
        // directory moves there because the names used, such as "ships\\tailWake_tex0.vyr", are
        // relative.
        NSeaSceneWriter::WriteWakeTextures(m_folder);
        m_previousFolder = std::filesystem::current_path();
        std::filesystem::current_path(m_folder);
        IDirect3DDevice8* real = &Device();
        // Takes a further reference on the device for the recorder that wraps it. The trail is
        // given the recorder, so its calls can be examined afterwards.
        real->AddRef();
        m_device = new CDrawRecorder(real);
        m_device->recordTransforms = true;
    }
    void TearDown() override
    {
        // The trail lets go of its buffer and textures first, then the device's bindings are
        // cleared, since a bound texture or stream is still referenced by the device. The recorder
        // goes after both.
        m_trail.Release();
        for (DWORD stage = 0; stage < 2; ++stage)
            RenderDevice()->SetTexture(stage, nullptr);
        RenderDevice()->SetStreamSource(0, nullptr, 0);
        m_device->Release();
        // The process leaves the fixture's folder before the base class tears down.
        std::filesystem::current_path(m_previousFolder);
        ImageTest::TearDown();
    }

    // Reads the listed states back from the device, for both texture stages, keyed by stage and
    // type. Two such snapshots can be compared key by key.
    CStateMap DeviceState()
    {
        CStateMap state;
        for (D3DRENDERSTATETYPE type : kRenderStates)
            RenderDevice()->GetRenderState(type, &state[{kRenderState, type}]);
        for (DWORD stage = 0; stage < 2; ++stage)
            for (D3DTEXTURESTAGESTATETYPE type : kStageStates)
                RenderDevice()->GetTextureStageState(stage, type, &state[{stage, type}]);
        return state;
    }

    // The returned resource carries a reference that belongs to the caller, who must give it back
    // through m_manager->Release.
    CBaseResrc* Held(const char* name)
    {
        return m_manager->GetResource(name, CResrcStaticTexture::kTypeId, nullptr, false);
    }

    CDrawRecorder* m_device = nullptr;
    CWakeTrail m_trail;
    std::filesystem::path m_previousFolder;
};
} // namespace

TEST_F(WakeTrailTest, CreateHoldsTheBufferAndBothTexturesAndReleaseGivesThemBack)
{
    CBaseResrc* first = Held("ships\\tailWake_tex0.vyr");
    CBaseResrc* second = Held("ships\\tailWake_tex1.vyr");
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    // The one reference is the test's own from Held; after Create the count is 2, the second being
    // the trail's.
    EXPECT_EQ(1u, first->RefCount());
    m_trail.Create(m_device, m_manager);
    EXPECT_EQ(first, m_trail.Texture(0));
    EXPECT_EQ(second, m_trail.Texture(1));
    EXPECT_EQ(2u, first->RefCount());
    EXPECT_EQ(2u, second->RefCount());
    ASSERT_NE(nullptr, m_trail.Buffer());
    D3DVERTEXBUFFER_DESC desc{};
    m_trail.Buffer()->GetDesc(&desc);
    EXPECT_EQ(CWakeTrail::kBufferBytes, desc.Size);
    EXPECT_EQ(static_cast<DWORD>(D3DUSAGE_WRITEONLY), desc.Usage);
    EXPECT_EQ(D3DPOOL_MANAGED, desc.Pool);
    EXPECT_EQ(0x242u, desc.FVF);

    // A second Create replaces what it held.
    m_trail.Create(m_device, m_manager);
    // Still 2 and not 3: the second Create gave up the reference taken by the first.
    EXPECT_EQ(2u, first->RefCount());

    // The extra reference keeps the buffer alive past the trail's Release, and the pointer is kept
    // because Buffer() is null afterwards. The test's own Release then returns 0 only if the trail
    // has dropped its share.
    m_trail.Buffer()->AddRef();
    IDirect3DVertexBuffer8* buffer = m_trail.Buffer();
    m_trail.Release();
    EXPECT_EQ(0u, buffer->Release()) << "the trail kept a reference to its buffer";
    EXPECT_EQ(nullptr, m_trail.Buffer());
    EXPECT_EQ(nullptr, m_trail.Texture(0));
    EXPECT_EQ(1u, first->RefCount());
    EXPECT_EQ(1u, second->RefCount());
    // Gives back the two references taken by Held at the start.
    m_manager->Release(first);
    m_manager->Release(second);
}

TEST_F(WakeTrailTest, NothingWrittenDrawsNothing)
{
    m_trail.Create(m_device, m_manager);
    ASSERT_NE(nullptr, m_trail.Lock());
    m_trail.Unlock(0);
    // Counted after Create and Lock, so only what Render itself writes to the device could change
    // the number.
    const size_t writes = m_device->writes.size();
    m_trail.Render();
    EXPECT_TRUE(m_device->draws.empty());
    EXPECT_EQ(writes, m_device->writes.size());
}

// The wake's frame is laid out apart and the buffer gets only the floats written, or nothing when none were.
TEST_F(WakeTrailTest, TheBufferIsSentOnlyTheFloatsWritten)
{
    m_device->recordVertexLocks = true;
    CWakeTrail& wake = m_trail;
    wake.Create(m_device, m_manager);
    ASSERT_NE(nullptr, wake.Buffer());
    // The order matters: the last pass is shorter than the first, so a size left over from an
    // earlier frame would show up in the recorded lock.
    for (const int floats : {3 * CWakeTrail::kFloatsPerTriangle, 0, CWakeTrail::kFloatsPerTriangle})
    {
        SCOPED_TRACE(testing::Message() << floats << " floats");
        m_device->vertexLocks.clear();
        float* out = wake.Lock();
        ASSERT_NE(nullptr, out);
        for (int i = 0; i < floats; ++i)
            out[i] = static_cast<float>(i + floats);
        wake.Unlock(floats);
        EXPECT_EQ(floats, wake.FloatsWritten());
        if (floats == 0)
        {
            EXPECT_TRUE(m_device->vertexLocks.empty());
            continue;
        }
        const UINT bytes = static_cast<UINT>(floats) * sizeof(float);
        // One lock from offset 0, exactly as long as the data. This is checked before the test
        // locks the buffer itself to read it back.
        EXPECT_EQ((std::vector<SVertexLock>{{wake.Buffer(), 0, bytes}}), m_device->vertexLocks);
        std::vector<float> sent(static_cast<std::size_t>(floats));
        BYTE* data = nullptr;
        ASSERT_EQ(D3D_OK, wake.Buffer()->Lock(0, bytes, &data, D3DLOCK_READONLY));
        std::memcpy(sent.data(), data, bytes);
        wake.Buffer()->Unlock();
        for (int i = 0; i < floats; ++i)
            ASSERT_EQ(static_cast<float>(i + floats), sent[static_cast<std::size_t>(i)]) << i;
    }
}

TEST_F(WakeTrailTest, TwoTrianglesDrawWithTheWakeStatesAndLeaveTheDeviceAsBefore)
{
    m_trail.Create(m_device, m_manager);
    float* floats = m_trail.Lock();
    ASSERT_NE(nullptr, floats);
    // 48 floats are two triangles: 2 x 3 vertices x 8 floats, which agrees with the stride of 32
    // bytes checked below.
    for (int i = 0; i < 48; ++i)
        floats[i] = static_cast<float>(i);
    m_trail.Unlock(48);
    EXPECT_EQ(48, m_trail.FloatsWritten());
    // Taken just before Render, as the reference for the comparison after the draw.
    const CStateMap before = DeviceState();
    RenderDevice()->BeginScene();
    m_trail.Render();
    RenderDevice()->EndScene();

    ASSERT_EQ(1u, m_device->draws.size());
    EXPECT_EQ((CCountingDevice::SDraw{false, 0, 2}), m_device->draws[0]);
    ASSERT_EQ(1u, m_device->atDraw.size());
    // The recorder's copy of the states and textures at the moment of the draw. Render puts the
    // states back before it returns, so asking the device afterwards would not show them.
    const auto& at = m_device->atDraw[0];
    EXPECT_EQ(D3DPT_TRIANGLELIST, at.type);
    const CStateMap& s = at.state;
    // The coordinate sets are crossed: stage 0 takes pair 1 and stage 1 takes pair 0. Stage 1
    // combines its texture with the result of stage 0, D3DTA_CURRENT.
    const std::vector<std::pair<std::pair<DWORD, DWORD>, DWORD>> expected = {
        {{kRenderState, D3DRS_LIGHTING}, FALSE},
        {{kRenderState, D3DRS_ALPHABLENDENABLE}, TRUE},
        {{kRenderState, D3DRS_SRCBLEND}, D3DBLEND_SRCALPHA},
        {{kRenderState, D3DRS_DESTBLEND}, D3DBLEND_INVSRCALPHA},
        {{kRenderState, D3DRS_ZENABLE}, FALSE},
        {{kRenderState, D3DRS_CULLMODE}, D3DCULL_NONE},
        {{0, D3DTSS_COLOROP}, D3DTOP_MODULATE2X},
        {{0, D3DTSS_COLORARG1}, D3DTA_TEXTURE},
        {{0, D3DTSS_COLORARG2}, D3DTA_DIFFUSE},
        {{0, D3DTSS_ALPHAOP}, D3DTOP_MODULATE2X},
        {{0, D3DTSS_MAGFILTER}, D3DTEXF_POINT},
        {{0, D3DTSS_MINFILTER}, D3DTEXF_POINT},
        {{0, D3DTSS_MIPFILTER}, D3DTEXF_LINEAR},
        {{0, D3DTSS_TEXCOORDINDEX}, 1},
        {{1, D3DTSS_COLOROP}, D3DTOP_MODULATE2X},
        {{1, D3DTSS_COLORARG2}, D3DTA_CURRENT},
        {{1, D3DTSS_ALPHAOP}, D3DTOP_MODULATE2X},
        {{1, D3DTSS_TEXCOORDINDEX}, 0},
        {{1, D3DTSS_ADDRESSU}, D3DTADDRESS_CLAMP},
        {{1, D3DTSS_ADDRESSV}, D3DTADDRESS_CLAMP},
        {{1, D3DTSS_MAGFILTER}, D3DTEXF_LINEAR},
        {{1, D3DTSS_MAXMIPLEVEL}, 1},
    };
    for (const auto& [key, value] : expected)
    {
        // Checked first because at() throws for a key that was not recorded.
        ASSERT_TRUE(s.count(key)) << key.first << " " << key.second;
        EXPECT_EQ(value, s.at(key)) << key.first << " " << key.second;
    }
    auto* first = static_cast<CResrcStaticTexture*>(m_trail.Texture(0));
    auto* second = static_cast<CResrcStaticTexture*>(m_trail.Texture(1));
    EXPECT_EQ(static_cast<IDirect3DBaseTexture8*>(first->Texture().Get()), at.textures.at(0));
    EXPECT_EQ(static_cast<IDirect3DBaseTexture8*>(second->Texture().Get()), at.textures.at(1));
    // Keeps the two comparisons above from passing with a null texture on both sides.
    EXPECT_NE(nullptr, at.textures.at(0));
    EXPECT_EQ(CWakeTrail::kVertexFormat, m_device->vertexShaders.back());
    EXPECT_EQ(32u, m_device->streamBindings.back().stride);
    EXPECT_EQ(m_trail.Buffer(), m_device->streamBindings.back().buffer);
    ASSERT_FALSE(m_device->transformWrites.empty());
    EXPECT_EQ(static_cast<DWORD>(D3DTS_WORLD), m_device->transformWrites.back().state);
    // Two entries stand for the identity world matrix: a scale of 1 and no translation in x, so
    // the vertices are taken as world positions.
    EXPECT_EQ(1.0f, m_device->transformWrites.back().matrix.m[0][0]);
    EXPECT_EQ(0.0f, m_device->transformWrites.back().matrix.m[3][0]);

    const CStateMap after = DeviceState();
    for (const auto& [key, value] : before)
        EXPECT_EQ(value, after.at(key)) << "not restored: " << key.first << " " << key.second;
    // Unlike the states, the textures are not put back to an earlier binding; both stages are left
    // empty.
    EXPECT_EQ(nullptr, m_device->textures.at(0));
    EXPECT_EQ(nullptr, m_device->textures.at(1));
}

TEST_F(WakeTrailTest, TheTrailShowsItsTexturesOverTheSeaWhereItLies)
{
    // Tex0 grey 0x60 doubled to 0xC0 by the white vertices, then times tex1's quarter grey 0x40, doubled again.
    NSeaSceneWriter::WriteTexture(m_folder, "ships\\tailWake_tex0.vyr", 8, 8,
                                  [](unsigned, unsigned) { return 0xFF606060u; });
    NSeaSceneWriter::WriteTexture(m_folder, "ships\\tailWake_tex1.vyr", 8, 8,
                                  [](unsigned, unsigned) { return 0xFF404040u; });
    // Create comes after both files are rewritten, as it is what fetches the textures for the
    // trail.
    m_trail.Create(m_device, m_manager);
    D3DMATRIX identity{};
    for (int i = 0; i < 4; ++i)
        identity.m[i][i] = 1.0f;
    // With view and projection as the identity, and Render setting an identity world, the vertex
    // positions are clip-space positions: x from -1 to 0 covers columns 0 to 159 of 320.
    RenderDevice()->SetTransform(D3DTS_VIEW, &identity);
    RenderDevice()->SetTransform(D3DTS_PROJECTION, &identity);
    // A quad over the left half of the screen in clip space: x, y, z, colour, two texture pairs.
    struct SWakeVertex
    {
        // The members must stay in this order and without padding: eight values of 4 bytes make
        // the 32-byte stride, and the corners are copied into the float buffer byte for byte.
        float x, y, z;
        DWORD colour;
        float u0, v0, u1, v1;
    };
    const SWakeVertex corners[4] = {{-1.0f, 1.0f, 0.5f, 0xFFFFFFFF, 0, 0, 0, 0},
                                    {0.0f, 1.0f, 0.5f, 0xFFFFFFFF, 1, 0, 1, 0},
                                    {-1.0f, -1.0f, 0.5f, 0xFFFFFFFF, 0, 1, 0, 1},
                                    {0.0f, -1.0f, 0.5f, 0xFFFFFFFF, 1, 1, 1, 1}};
    // Splits the quad into the triangles 0, 1, 2 and 1, 3, 2, which share the edge from corner 1
    // to corner 2; a triangle list has no indices, so those two corners are written twice.
    const int order[6] = {0, 1, 2, 1, 3, 2};
    float* floats = m_trail.Lock();
    ASSERT_NE(nullptr, floats);
    for (int i = 0; i < 6; ++i)
        std::memcpy(floats + 8 * i, &corners[order[i]], sizeof(SWakeVertex));
    m_trail.Unlock(48);
    RenderDevice()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102040, 1.0f, 0);
    RenderDevice()->BeginScene();
    m_trail.Render();
    RenderDevice()->EndScene();
    const std::vector<D3DCOLOR> pixels = BackBufferPixels();
    // Row 120, column 80 is the middle of the covered left half, and column 240 the middle of the
    // untouched right half, which must still show the clear colour. The mask drops the alpha byte.
    const D3DCOLOR inside = pixels[120 * 320 + 80] & 0xFFFFFF;
    const D3DCOLOR outside = pixels[120 * 320 + 240] & 0xFFFFFF;
    // 0xC0 x 0x40 / 0xFF x 2 = 0x60 in every channel, drawn opaque.
    const bool right = std::abs(static_cast<int>(inside & 0xFF) - 0x60) <= 3 &&
                       std::abs(static_cast<int>((inside >> 16) & 0xFF) - 0x60) <= 3 && outside == 0x102040;
    EXPECT_TRUE(right) << std::hex << inside << " " << outside;
    if (!right)
    {
        // Only a failed comparison saves a picture. On a little-endian machine a D3DCOLOR lies in
        // memory as blue, green, red, alpha, so the pixels can be copied unchanged.
        std::vector<std::uint8_t> bgra(pixels.size() * 4);
        for (std::size_t i = 0; i < pixels.size(); ++i)
        {
            // Alpha is forced to opaque so that the saved picture shows the colours whatever the
            // back buffer held there.
            const D3DCOLOR pixel = pixels[i] | 0xFF000000;
            std::memcpy(&bgra[4 * i], &pixel, 4);
        }
        // Written to the folder the test was started from, not to the fixture's folder that is now
        // the working directory.
        NPngWriter::Write((m_previousFolder / "WakeTrail.png").string(), 320, 240, bgra);
    }
}
