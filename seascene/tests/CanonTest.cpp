// The guns' barrels and lids on the real Direct3D layer, headless: the geometry read back from the buffer and the
// draw's states.
#include "LocalNode.h"
#include "RenderFixture.h"
#include "ShipRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

namespace
{
using CCanonStates = std::map<std::pair<DWORD, DWORD>, DWORD>;
// The first half of a state key for render states. Texture stage states put the stage number
// there, 0 in this test, so both kinds share one map without clashing. It must equal the stage
// value that recorded writes carry for render states, because the draw test filters on it.
constexpr DWORD kCanonRenderState = 0xFFFFFFFF;

// Filled by memcpy from the raw buffer, so the eight floats must keep this order and add up to the
// 32 bytes that the draw test expects as the stride.
struct SReadVertex
{
    float x, y, z, nx, ny, nz, u, v;
};

class CanonTest : public RenderTest
{
protected:
    // The base set-up and the device come first because the vertex buffer is created on that
    // device. The record and node pointers lead to members of this fixture, so they stay valid for
    // the whole test body.
    void SetUp() override
    {
        RenderTest::SetUp();
        InitializeDevice();
        m_ship.cannons.record = &m_ship;
        m_ship.cannons.shipNode = &m_node;
        Device().recordTransforms = true;
        m_ship.cannons.CreateVertexBuffer(&Device());
    }
    // A Direct3D 8 device holds references to the texture and vertex buffer bound to it, so both
    // are unbound before the base tear-down runs.
    void TearDown() override
    {
        RenderDevice()->SetTexture(0, nullptr);
        RenderDevice()->SetStreamSource(0, nullptr, 0);
        RenderTest::TearDown();
    }

    // Fills the slot whose index is the cannon's number and leaves geometryBuilt alone. After an
    // earlier build the caller clears that flag itself before building again.
    void Place(int number, float state, bool right, float x = 10.0f, float y = 2.0f, float z = 30.0f)
    {
        CCanon& canon = m_ship.cannons.cannons[number];
        canon.present = 1;
        canon.side = right ? 1 : 0;
        canon.number = number;
        canon.state = state;
        canon.position[0] = x;
        canon.position[1] = y;
        canon.position[2] = z;
    }

    // Copies out an unindexed triangle list, three vertices to a triangle: 4 triangles give 12
    // vertices, or 384 bytes. The length comes from TriangleCount, so BuildGeometry has to run
    // first. A lock with offset and size 0 covers the whole buffer.
    std::vector<SReadVertex> Vertices()
    {
        const int count = 3 * m_ship.cannons.TriangleCount();
        std::vector<SReadVertex> vertices(static_cast<size_t>(count));
        BYTE* data = nullptr;
        EXPECT_EQ(D3D_OK, m_ship.cannons.Buffer()->Lock(0, 0, &data, D3DLOCK_READONLY));
        std::memcpy(vertices.data(), data, vertices.size() * sizeof(SReadVertex));
        m_ship.cannons.Buffer()->Unlock();
        return vertices;
    }

    // Reads the states back from the device itself, not from the recorded writes, so that
    // snapshots taken before and after a draw can be compared. The list of keys is fixed, which
    // gives any two snapshots the same keys.
    CCanonStates DeviceState()
    {
        CCanonStates state;
        for (D3DRENDERSTATETYPE type : {D3DRS_LIGHTING, D3DRS_ALPHATESTENABLE, D3DRS_ALPHAFUNC, D3DRS_ALPHAREF})
            RenderDevice()->GetRenderState(type, &state[{kCanonRenderState, type}]);
        // Filters and address modes are texture stage states in Direct3D 8, so they are read here
        // together with the colour and alpha operations.
        for (D3DTEXTURESTAGESTATETYPE type :
             {D3DTSS_COLOROP, D3DTSS_COLORARG1, D3DTSS_COLORARG2, D3DTSS_ALPHAOP, D3DTSS_ALPHAARG1, D3DTSS_MAGFILTER,
              D3DTSS_MINFILTER, D3DTSS_MIPFILTER, D3DTSS_ADDRESSU, D3DTSS_ADDRESSV})
            RenderDevice()->GetTextureStageState(0, type, &state[{0, type}]);
        return state;
    }

    SShipRecord m_ship;
    CLocalNode m_node;
};
} // namespace

TEST_F(CanonTest, TheLidArcRunsFromClosedToOpen)
{
    // Twelve points on a circle of radius 6, from about (1.85, -5.71) at k = 0 to (5.90, 1.09) at
    // k = 11. The 3.141 is part of the expectation: with a full pi the last point would move by
    // about 0.0016, far beyond the tolerance of 1e-5.
    for (int k = 0; k < 12; ++k)
    {
        const double a = (k / 12.0) * 3.141 / 2.0 - 1.2566371;
        EXPECT_NEAR(6.0 * std::cos(a), m_ship.cannons.LidArc(k)[0], 1e-5) << k;
        EXPECT_NEAR(6.0 * std::sin(a), m_ship.cannons.LidArc(k)[1], 1e-5) << k;
    }
}

TEST_F(CanonTest, TheStateRunsTheBarrelOutAndSwingsTheLid)
{
    // A lid takes two triangles and a barrel two more, so the states 3.0 and 4.8 show a barrel
    // while 2.4 and below do not. The lid is at its last arc point from 2.4 on. Type 9 in state 0
    // stands at point 1, the same as in state 0.25, where type 0 is at point 0.
    const struct
    {
        float state;
        int type;
        int triangles;
        int arcPoint;
    } cases[] = {{3.0f, 0, 4, 11}, {1.0f, 0, 2, 4},  {0.0f, 0, 2, 0}, {0.0f, 9, 2, 1},
                 {0.25f, 9, 2, 1}, {4.8f, 0, 4, 11}, {2.4f, 0, 2, 11}};
    for (const auto& c : cases)
    {
        m_ship.type = c.type;
        Place(1, c.state, true);
        // Cleared for each case so that the check after the build proves this build set the flag,
        // not the one before.
        m_ship.cannons.geometryBuilt = false;
        m_ship.cannons.BuildGeometry();
        // Stops the test on a wrong count, because the lid is found by counting six vertices back
        // from the end.
        ASSERT_EQ(c.triangles, m_ship.cannons.TriangleCount()) << c.state;
        EXPECT_TRUE(m_ship.cannons.geometryBuilt);
        const std::vector<SReadVertex> v = Vertices();
        // The lid is the last quad; a right lid starts at its free edge.
        const SReadVertex& free = v[v.size() - 6];
        const float* arc = m_ship.cannons.LidArc(c.arcPoint);
        // A right lid swings towards -x from a hinge 2.625 above the cannon. In state 0 with type
        // 0 the free edge is at x = 10 - 1.85 = 8.15 and y = 4.625 - 5.71 = -1.08.
        EXPECT_FLOAT_EQ(10.0f - arc[0], free.x) << c.state << " type " << c.type;
        EXPECT_FLOAT_EQ(2.0f + 2.625f + arc[1], free.y) << c.state << " type " << c.type;
        // The build must leave the state as it was, also for type 9 in state 0, whose lid is drawn
        // further open than that of type 0.
        EXPECT_EQ(c.state, m_ship.cannons.cannons[1].state);
    }
}

TEST_F(CanonTest, ARightBarrelAndALeftLidInTheirOrderWithTheirTextures)
{
    Place(1, 3.0f, true);
    Place(2, 0.0f, false, -10.0f, 1.0f, 5.0f);
    m_ship.cannons.BuildGeometry();
    // Cannon 1 gives a barrel and a lid, cannon 2 a closed lid alone. Vertices 0 to 5 are the
    // right barrel, 6 to 11 the right lid and 12 to 17 the left lid.
    ASSERT_EQ(6, m_ship.cannons.TriangleCount());
    const std::vector<SReadVertex> v = Vertices();
    // Barrel phase 0.6: from x - 1.5 to x + 4.5 at the cannon's height.
    const SReadVertex barrel[6] = {{8.5f, 2.0f, 28.65f, 0, 1, 0, 0.232421875f, 0.314453125f},
                                   {8.5f, 2.0f, 31.35f, 0, 1, 0, 0.22265625f, 0.314453125f},
                                   {14.5f, 2.0f, 28.65f, 0, 1, 0, 0.232421875f, 0.373046875f},
                                   {8.5f, 2.0f, 31.35f, 0, 1, 0, 0.22265625f, 0.314453125f},
                                   {14.5f, 2.0f, 31.35f, 0, 1, 0, 0.22265625f, 0.373046875f},
                                   {14.5f, 2.0f, 28.65f, 0, 1, 0, 0.232421875f, 0.373046875f}};
    for (int i = 0; i < 6; ++i)
    {
        const SReadVertex& e = barrel[i];
        const SReadVertex& a = v[static_cast<size_t>(i)];
        EXPECT_FLOAT_EQ(e.x, a.x) << i;
        EXPECT_FLOAT_EQ(e.y, a.y) << i;
        EXPECT_FLOAT_EQ(e.z, a.z) << i;
        EXPECT_EQ(0.0f, a.nx);
        EXPECT_EQ(1.0f, a.ny);
        EXPECT_EQ(0.0f, a.nz);
        // Texture coordinates are compared exactly, since the expected values are whole multiples
        // of 1/1024 and so exact in a float: 0.232421875 is 238/1024. Positions come from
        // arithmetic and get the few units of rounding that EXPECT_FLOAT_EQ allows.
        EXPECT_EQ(e.u, a.u) << i;
        EXPECT_EQ(e.v, a.v) << i;
    }
    // The left lid, closed: the hinge edge first, the free edge out to +x, u swapped against a right lid.
    const float* arc = m_ship.cannons.LidArc(0);
    const SReadVertex* lid = &v[12];
    // With the hinge at 3.625, arc point 0 puts the free edge at about x = -8.15 and y = -2.08.
    // The lid spans 3 to each side of the cannon's z, here 2 to 8.
    const float hingeY = 1.0f + 2.625f;
    const SReadVertex expected[6] = {{-10.0f, hingeY, 2.0f, 0, 1, 0, 0.416015625f, 0.029296875f},
                                     {-10.0f, hingeY, 8.0f, 0, 1, 0, 0.443359375f, 0.029296875f},
                                     {-10.0f + arc[0], hingeY + arc[1], 2.0f, 0, 1, 0, 0.416015625f, 0.0f},
                                     {-10.0f, hingeY, 8.0f, 0, 1, 0, 0.443359375f, 0.029296875f},
                                     {-10.0f + arc[0], hingeY + arc[1], 8.0f, 0, 1, 0, 0.443359375f, 0.0f},
                                     {-10.0f + arc[0], hingeY + arc[1], 2.0f, 0, 1, 0, 0.416015625f, 0.0f}};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_FLOAT_EQ(expected[i].x, lid[i].x) << i;
        EXPECT_FLOAT_EQ(expected[i].y, lid[i].y) << i;
        EXPECT_FLOAT_EQ(expected[i].z, lid[i].z) << i;
        EXPECT_EQ(expected[i].u, lid[i].u) << i;
        EXPECT_EQ(expected[i].v, lid[i].v) << i;
    }
    // A left barrel runs from x - 2.5 (h + 2.4) to x + 2.5 h with v the other way round.
    Place(2, 3.0f, false, -10.0f, 1.0f, 5.0f);
    // Cannon 1 still fills the first 12 vertices, so the left barrel now starts at index 12, where
    // the left lid was.
    m_ship.cannons.geometryBuilt = false;
    m_ship.cannons.BuildGeometry();
    const std::vector<SReadVertex> again = Vertices();
    // With h = 0.6 the first edge lies 2.5 * 3.0 = 7.5 below x and the other one 2.5 * 0.6 = 1.5
    // above it.
    EXPECT_FLOAT_EQ(-10.0f - 7.5f, again[12].x);
    EXPECT_EQ(0.373046875f, again[12].v);
    EXPECT_EQ(0.22265625f, again[12].u);
    EXPECT_FLOAT_EQ(-10.0f + 1.5f, again[14].x);
}

TEST_F(CanonTest, GunsDrawBelowDetailSixTenthsWithTheirStatesAndPutThemBack)
{
    Place(1, 3.0f, true);
    // An x translation that serves as a marker: finding 7 in the last transform written shows that
    // the node's local matrix reached the device.
    m_node.local.m[3][0] = 7.0f;
    const CCanonStates before = DeviceState();
    // The limit itself already counts as too high: at 0.6 Render returns 0 before it builds any
    // geometry.
    EXPECT_EQ(0u, m_ship.cannons.Render(nullptr, 0, CFloat(0.6f)));
    EXPECT_TRUE(Device().draws.empty());
    EXPECT_FALSE(m_ship.cannons.geometryBuilt);

    // Drops what was recorded so far, so that the list compared below holds the writes of the
    // drawing call alone.
    Device().writes.clear();
    RenderDevice()->BeginScene();
    EXPECT_EQ(4u, m_ship.cannons.Render(nullptr, 0, CFloat(0.5f)));
    RenderDevice()->EndScene();
    ASSERT_EQ(1u, Device().draws.size());
    EXPECT_EQ((CCountingDevice::SDraw{false, 0, 4}), Device().draws[0]);
    EXPECT_EQ(m_ship.cannons.kVertexFormat, Device().vertexShaders.back());
    // 0x112 is the vertex format of position, normal and one texture coordinate pair: 3 + 3 + 2
    // floats, hence the stride of 32.
    EXPECT_EQ(0x112u, Device().vertexShaders.back());
    EXPECT_EQ(32u, Device().streamBindings.back().stride);
    ASSERT_FALSE(Device().transformWrites.empty());
    EXPECT_EQ(7.0f, Device().transformWrites.back().matrix.m[3][0]);
    // The states written up to the draw, in order: alpha test at 127 without lighting.
    const std::vector<SStateWrite> expectedBefore = {{kCanonRenderState, D3DRS_ALPHAFUNC, D3DCMP_GREATER},
                                                     {kCanonRenderState, D3DRS_ALPHAREF, 127},
                                                     {kCanonRenderState, D3DRS_ALPHATESTENABLE, TRUE},
                                                     {kCanonRenderState, D3DRS_LIGHTING, FALSE}};
    // The order is fixed as well as the values. These values must also be what the device held
    // before the draw, or the snapshot comparison below fails.
    const std::vector<SStateWrite> expectedAfter = {{kCanonRenderState, D3DRS_LIGHTING, TRUE},
                                                    {kCanonRenderState, D3DRS_ALPHATESTENABLE, FALSE},
                                                    {kCanonRenderState, D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
                                                    {kCanonRenderState, D3DRS_ALPHAREF, 0}};
    // Texture stage writes are left out here; their order is not pinned down, and the snapshots
    // check that their values come back.
    std::vector<SStateWrite> renderStates;
    for (const SStateWrite& write : Device().writes)
        if (write.stage == kCanonRenderState)
            renderStates.push_back(write);
    std::vector<SStateWrite> all = expectedBefore;
    all.insert(all.end(), expectedAfter.begin(), expectedAfter.end());
    EXPECT_EQ(all, renderStates);
    const CCanonStates after = DeviceState();
    for (const auto& [key, value] : before)
        EXPECT_EQ(value, after.at(key)) << "not restored: " << key.first << " " << key.second;
    // Built once; a second frame draws the same without rebuilding.
    EXPECT_TRUE(m_ship.cannons.geometryBuilt);
}

namespace
{
using SailFunctionTest = CanonTest;
}

// The suite name is an alias of CanonTest, so the same SetUp has run and the cannons' vertex
// buffer already exists when these tests begin.
TEST_F(SailFunctionTest, ANewSailFunctionStartsWithItsStatesAndNoBuffers)
{
    const CShipSailRenderFunktion sails;
    EXPECT_EQ(1, sails.rebuildCounter);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(0.0f, sails.sailStates[i]) << i;
        EXPECT_EQ(1.0f, sails.flagStates[i]) << i;
    }
    EXPECT_EQ(nullptr, sails.IndexBuffer());
    EXPECT_EQ(nullptr, sails.Record());
}

TEST_F(SailFunctionTest, SetDeviceMakesTheThreeBuffersAndKeepsTheRecord)
{
    m_ship.sails.SetDevice(&Device(), &m_ship);
    ASSERT_NE(nullptr, m_ship.sails.IndexBuffer());
    ASSERT_NE(nullptr, m_ship.sails.SailBuffer());
    ASSERT_NE(nullptr, m_ship.sails.FlagBuffer());
    EXPECT_EQ(&m_ship, m_ship.sails.Record());
    D3DINDEXBUFFER_DESC indices{};
    m_ship.sails.IndexBuffer()->GetDesc(&indices);
    // 7424 bytes hold 3712 indices of 16 bits. At 32 bytes a vertex, the sail buffer below has
    // room for 1152 vertices and the flag buffer for 2048.
    EXPECT_EQ(7424u, indices.Size);
    EXPECT_EQ(D3DFMT_INDEX16, indices.Format);
    EXPECT_EQ(D3DPOOL_MANAGED, indices.Pool);
    EXPECT_EQ(static_cast<DWORD>(D3DUSAGE_WRITEONLY), indices.Usage);
    for (const auto& [buffer, size] :
         {std::pair{m_ship.sails.SailBuffer(), 36864u}, std::pair{m_ship.sails.FlagBuffer(), 65536u}})
    {
        D3DVERTEXBUFFER_DESC desc{};
        buffer->GetDesc(&desc);
        EXPECT_EQ(size, desc.Size);
        EXPECT_EQ(0x112u, desc.FVF);
        EXPECT_EQ(D3DPOOL_MANAGED, desc.Pool);
        EXPECT_EQ(static_cast<DWORD>(D3DUSAGE_WRITEONLY), desc.Usage);
    }
}

TEST_F(SailFunctionTest, AFailedBufferStopsSetDeviceWithoutARecord)
{
    // The cases follow the order of creation: indices, sails, flags. A failure leaves its own
    // buffer and the later ones null, while the index buffer made before a failed sail buffer
    // stays.
    const struct
    {
        int failIndices;
        int failVertices;
        bool index, sail;
    } cases[] = {{1, 0, false, false}, {0, 1, true, false}};
    for (const auto& c : cases)
    {
        // In the first round no failure has been asked for yet, so this call makes all the buffers
        // and sets the record. The null checks after the second call then show that SetDevice let
        // go of the old ones.
        m_ship.sails.SetDevice(&Device(), &m_ship);
        Device().failIndexBuffers = c.failIndices;
        Device().failVertexBuffers = c.failVertices;
        m_ship.sails.SetDevice(&Device(), &m_ship);
        EXPECT_EQ(nullptr, m_ship.sails.Record()) << c.failIndices << c.failVertices;
        EXPECT_EQ(c.index, m_ship.sails.IndexBuffer() != nullptr);
        EXPECT_EQ(c.sail, m_ship.sails.SailBuffer() != nullptr);
        EXPECT_EQ(nullptr, m_ship.sails.FlagBuffer());
    }
    Device().failVertexBuffers = 0;
}
