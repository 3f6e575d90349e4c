// The sail and cannon render functions on the fixture writer's ship, loaded into a world on the real Direct3D
// layer headless: the geometry read back from the buffers, the states at each draw and the pixels on the screen.
#include "ShipSceneFixture.h"

#include "ResrcStaticTexture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using NSeaSceneWriter::SPoint;
using NSeaSceneWriter::SSceneObject;
namespace NShip = NSeaSceneWriter::NFixtureShip;

// Eight floats, 32 bytes, laid out like the vertices in the sail and flag buffers: position,
// normal and one pair of texture coordinates. ReadVertices copies the raw bytes into it, so a
// changed order or size here would shift every value read. The same layout shows up later as
// vertex shader 0x112 with a stride of 32.
struct SSailVertex
{
    float x, y, z, nx, ny, nz, u, v;
};

// Locking with offset 0 and size 0 maps the whole buffer, so count only decides how much is copied
// out and must not exceed what the buffer holds. The result is a copy and stays valid after the
// unlock and after later draws.
std::vector<SSailVertex> ReadVertices(IDirect3DVertexBuffer8* buffer, int count)
{
    std::vector<SSailVertex> vertices(static_cast<std::size_t>(count));
    BYTE* data = nullptr;
    EXPECT_EQ(D3D_OK, buffer->Lock(0, 0, &data, D3DLOCK_READONLY));
    std::memcpy(vertices.data(), data, vertices.size() * sizeof(SSailVertex));
    buffer->Unlock();
    return vertices;
}

// Compares the position only; normals and texture coordinates are not looked at. The tolerance
// takes up the rounding left by going through a turned ship matrix and back.
void ExpectAt(const SPoint& expected, const SSailVertex& vertex, const std::string& what)
{
    EXPECT_NEAR(expected.x, vertex.x, 1e-4) << what;
    EXPECT_NEAR(expected.y, vertex.y, 1e-4) << what;
    EXPECT_NEAR(expected.z, vertex.z, 1e-4) << what;
}

SSceneObject ShapeNode(const std::string& name, SPoint at, std::vector<SSceneObject> children = {})
{
    SSceneObject node;
    node.name = name;
    node.translation = at;
    node.children = std::move(children);
    return node;
}

// The fixture ship without its guns, with gun shapes of these numbers on the right (true) or left side, each with
// its model node unless the number is listed as without one.
std::vector<SSceneObject> ShipWithGuns(const std::vector<std::pair<int, bool>>& guns, std::vector<int> noModel = {})
{
    std::vector<SSceneObject> ship = NSeaSceneWriter::FixtureShip();
    SSceneObject& transform = ship[0];
    for (const char* name : {"KanoneRShape1", "KanoneRShape2", "KanoneRShape3", "KanoneLShape1"})
        transform.Remove(name);
    // The side only chooses the name and the sign of x, while z is the gun's number. Gun 7 on the
    // left becomes KanoneLShape7 at (4, 2, 7), so a test can tell from a position read back which
    // gun it belongs to.
    for (const auto& [number, right] : guns)
    {
        const std::string n = std::to_string(number);
        std::vector<SSceneObject> model;
        // A number listed in noModel still gets its shape node, only with no child below it.
        if (std::find(noModel.begin(), noModel.end(), number) == noModel.end())
            model.push_back(ShapeNode(std::string(right ? "KanoneR" : "KanoneL") + n, {0, 0, 0}));
        transform.children.push_back(ShapeNode(std::string(right ? "KanoneRShape" : "KanoneLShape") + n,
                                               {right ? -4.0f : 4.0f, 2.0f, float(number)}, model));
    }
    return ship;
}

// A turn of 0.7 radians about the y axis with the move in the fourth row, as Direct3D's row
// vectors want it. The entries not set here keep what the default constructor gives them. Tests
// pass it as the ship's local matrix so that world places and places in the hull frame differ.
CMatrix4x3 TurnedAndMoved()
{
    CMatrix4x3 m;
    const float a = 0.7f;
    m.m[0][0] = std::cos(a);
    m.m[0][2] = -std::sin(a);
    m.m[2][0] = std::sin(a);
    m.m[2][2] = std::cos(a);
    m.m[3][0] = 100.0f;
    m.m[3][1] = -3.0f;
    m.m[3][2] = 50.0f;
    return m;
}

// The cast is unchecked, so this is only for resources that really are static textures.
IDirect3DBaseTexture8* DeviceTextureOf(CBaseResrc* resource)
{
    return static_cast<CResrcStaticTexture*>(resource)->Texture();
}

class ShipRenderTest : public ShipSceneTest
{
protected:
    // Needs LoadShip first, since m_ship is empty until then. The result is the number of
    // triangles that Render reports as drawn.
    unsigned Draw(float detail) { return m_ship->sails.Render(nullptr, 0, CFloat(detail)); }
};
} // namespace

TEST_F(ShipRenderTest, DetailValuesPickTheGridTheTextureRowAndTheFlagSegments)
{
    SShipRecord& ship = LoadShip();
    // The order of the rows matters for the flag segments. The flags take n + 3 only if it lies
    // within 1 to 5, otherwise they keep their last value: n = 1 gives 4, n = 3 would give 6 and
    // so keeps that 4, n = 2 gives 5, and the last n = 5 would give 8 and keeps the 5. The first
    // row shows the value the flags start with.
    const struct
    {
        float detail;
        int n, row, flagSegments;
    } cases[] = {{0.0f, 5, 0, 5}, {1.0f, 1, 2, 4}, {0.5f, 3, 1, 4}, {0.75f, 2, 1, 5}, {0.0f, 5, 0, 5}};
    for (const auto& c : cases)
    {
        // The recorder keeps adding to this list, so it is emptied for each detail value; the
        // expected two draws are the sails and the flags of this pass alone.
        m_recorder->atDraw.clear();
        const unsigned drawn = Draw(c.detail);
        CShipSailRenderFunktion& sails = ship.sails;
        EXPECT_EQ(c.n, sails.sail.Detail()) << c.detail;
        EXPECT_EQ(c.row, sails.sail.TextureRow()) << c.detail;
        EXPECT_EQ(c.row, sails.flag.TextureRow()) << c.detail;
        EXPECT_EQ(c.flagSegments, sails.flag.Detail()) << c.detail << ": n + 3 outside 1 to 5 keeps the flags";
        // Square sail 1 and triangle sail 1, and one flag.
        EXPECT_EQ(2 * (c.n + 1) * (c.n + 1), sails.SailVertexCount()) << c.detail;
        // Two sails with 2 * n * (2 * n + 4) indices each. For n = 5 that is 2 * 10 * 14 = 280,
        // and for n = 1 it is 2 * 2 * 6 = 24.
        EXPECT_EQ(2 * 2 * c.n * (2 * c.n + 4), sails.SailIndexCount()) << c.detail;
        // A flag of s segments is a strip of 4 * s + 6 vertices, and a strip has two triangles
        // fewer than vertices: 5 segments give 26 vertices and 24 triangles.
        EXPECT_EQ(4 * c.flagSegments + 6 - 2, sails.FlagTriangleCount()) << c.detail;
        // The sail count is in indices and the flag count already in triangles, so only the sails
        // lose two here. At detail 0 this is 24 + 280 - 2 = 302.
        EXPECT_EQ(static_cast<unsigned>(sails.FlagTriangleCount() + sails.SailIndexCount() - 2), drawn);
        ASSERT_EQ(2u, m_recorder->atDraw.size()) << c.detail;
        EXPECT_EQ(DeviceTextureOf(m_flagger.SailReference(CFlagger::kPlain, c.row)),
                  m_recorder->atDraw[0].textures.at(0))
            << c.detail;
    }
    EXPECT_EQ(0, ship.sails.rebuildCounter);
}

// The first corner makes the sail count as present, and from then on the other corners are
// required. Loading the ship succeeds; the search for the corners runs in the first draw, and that
// is where the exception with the missing name comes from.
TEST_F(ShipRenderTest, AMissingFourthCornerOfASailWithItsFirstFailsTheFirstBuild)
{
    std::vector<SSceneObject> ship = NSeaSceneWriter::FixtureShip();
    for (int k = 1; k <= 3; ++k)
        ship[0].children.push_back(ShapeNode("SQ3_Shape" + std::to_string(k), {0, 20.0f + float(k), -5.0f}));
    LoadShip(ship);
    const SShipCaught caught = CatchShipException([&] { Draw(0.0f); });
    ASSERT_TRUE(caught.thrown);
    EXPECT_EQ(10u, caught.id);
    EXPECT_NE(std::string::npos, caught.info.find("Searchname: SQ3_Shape4")) << caught.info;
}

TEST_F(ShipRenderTest, SquareAndTriangleSailOneAreBothDrawnWithSailStateOneInTheHullFrame)
{
    SShipRecord& ship = LoadShip(NSeaSceneWriter::FixtureShip(), TurnedAndMoved());
    // One state serves both sails numbered 1, the square SQ1 and the triangular SD1.
    ship.sails.sailStates[1] = 1.0f;
    Draw(0.0f);
    CShipSailRenderFunktion& sails = ship.sails;
    // At detail 0 the grid is 5, so each sail has 6 * 6 = 36 vertices and 140 indices. The fixed
    // vertex places below rest on these numbers, hence the asserts.
    ASSERT_EQ(72, sails.SailVertexCount());
    ASSERT_EQ(280, sails.SailIndexCount());
    const std::vector<SSailVertex> v = ReadVertices(sails.SailBuffer(), 72);
    // The ship node is turned and moved, so only the way back through "transform1" finds the fixture's places.
    const auto& square = NShip::kSquareSail1;
    // Vertices run row by row, six to a row, so (column, row) lies at row * 6 + column: the
    // corners of the square sail are at 0, 5, 30 and 35.
    ExpectAt(square[3], v[0], "square (0, 0) at SQ1_Shape4");
    ExpectAt(square[2], v[5], "square (1, 0) at SQ1_Shape3");
    ExpectAt(square[0], v[30], "square (0, 1) at SQ1_Shape1");
    ExpectAt(square[1], v[35], "square (1, 1) at SQ1_Shape2");
    // The triangle sail follows in the same buffer, 36 vertices further on. It is a grid like the
    // square one, with both ends of its first row on the same corner.
    const auto& triangle = NShip::kTriangleSail1;
    ExpectAt(triangle[2], v[36], "triangle (0, 0) at SD1_Shape3");
    ExpectAt(triangle[2], v[41], "triangle (1, 0) at SD1_Shape3 again");
    ExpectAt(triangle[0], v[66], "triangle (0, 1) at SD1_Shape1");
    ExpectAt(triangle[1], v[71], "triangle (1, 1) at SD1_Shape2");

    // The same sails shaped from the fixture's corners directly: state 1 is the set sail's belly.
    CSail shaper;
    std::vector<float> expected(72 * 8);
    std::vector<WORD> indices(280);
    int indexCount = 0, floatCount = 0;
    // The corners go in column by column, (0, 0), (0, 1), (1, 0), (1, 1), which is not the order
    // of the shape numbers: they are shapes 4, 1, 3 and 2.
    shaper.corners[0] = {square[3].x, square[3].y, square[3].z};
    shaper.corners[1] = {square[0].x, square[0].y, square[0].z};
    shaper.corners[2] = {square[2].x, square[2].y, square[2].z};
    shaper.corners[3] = {square[1].x, square[1].y, square[1].z};
    // Both counters carry over into the second call, so the triangle sail is added behind the
    // square one: its indices start at 140 and its floats at 36 * 8 = 288. Resetting them in
    // between would overwrite the first sail.
    shaper.BuildSail(1.0f, 1, indices.data(), &indexCount, expected.data(), &floatCount);
    shaper.corners[0] = shaper.corners[2] = {triangle[2].x, triangle[2].y, triangle[2].z};
    shaper.corners[1] = {triangle[0].x, triangle[0].y, triangle[0].z};
    shaper.corners[3] = {triangle[1].x, triangle[1].y, triangle[1].z};
    shaper.BuildSail(1.0f, 1, indices.data(), &indexCount, expected.data(), &floatCount);
    for (int i = 0; i < 72; ++i)
        ExpectAt({expected[8 * i], expected[8 * i + 1], expected[8 * i + 2]}, v[static_cast<std::size_t>(i)],
                 "vertex " + std::to_string(i));
    EXPECT_EQ(36, indices[140]) << "the triangle sail indexes its own vertices";
}

// The hoist state chooses where the flag hangs: 1 puts it at the pole's shape, 0 at the down
// shape. The ship is turned and moved, so the expected places also need the way back into the hull
// frame.
TEST_F(ShipRenderTest, AFlagHangsAtItsPoleWhenHoistedAndLiesAtItsDownShapeWhenStruck)
{
    SShipRecord& ship = LoadShip(NSeaSceneWriter::FixtureShip(), TurnedAndMoved());
    const SPoint pole = NShip::kFlagPole;
    const SPoint down = NShip::kFlagDown;
    const struct
    {
        float hoist;
        SPoint at;
    } cases[] = {{1.0f, pole}, {0.0f, down}};
    for (const auto& c : cases)
    {
        ship.sails.flagStates[1] = c.hoist;
        Draw(0.0f);
        ASSERT_EQ(4 * 5 + 6 - 2, ship.sails.FlagTriangleCount());
        const std::vector<SSailVertex> v = ReadVertices(ship.sails.FlagBuffer(), 26);
        ExpectAt(c.at, v[0], "the pole point");
        // The first pair hangs from the pole point down by the flag's height.
        ExpectAt(c.at, v[1], "the top at the pole");
        // The far corner is given relative to the pole, so its y is added to whichever place the
        // flag hangs at.
        ExpectAt({c.at.x, c.at.y + NShip::kFlagFar.y, c.at.z}, v[2], "the bottom at the pole");
    }
    EXPECT_TRUE(ship.sails.CornersFound());
    EXPECT_EQ(Node("FQ1_DownShape"), ship.sails.FlagCorner(1, 2));
}

// Each draw reshapes the flags; the buffer is sent the strip they fill, not its whole 64 KB.
TEST_F(ShipRenderTest, TheFlagBufferIsSentOnlyTheStripItsFlagsFill)
{
    m_recorder->recordVertexLocks = true;
    SShipRecord& ship = LoadShip(NSeaSceneWriter::FixtureShip(), TurnedAndMoved());
    // The two details give strips of different length, 26 vertices with 5 segments and then 22
    // with 4. The second pass shows that the locked size follows the current strip and does not
    // stay at the longer one before it.
    for (const float detail : {0.0f, 1.0f})
    {
        SCOPED_TRACE(testing::Message() << "detail " << detail);
        m_recorder->vertexLocks.clear();
        Draw(detail);
        // A draw may lock other vertex buffers too, so only the locks of the flag buffer are kept.
        // The comparison then demands exactly one, starting at byte 0.
        std::vector<SVertexLock> flagLocks;
        for (const SVertexLock& lock : m_recorder->vertexLocks)
            if (lock.buffer == ship.sails.FlagBuffer())
                flagLocks.push_back(lock);
        const UINT strip = static_cast<UINT>(ship.sails.FlagTriangleCount() + 2) * CShipSailRenderFunktion::kVertexSize;
        EXPECT_EQ((std::vector<SVertexLock>{{ship.sails.FlagBuffer(), 0, strip}}), flagLocks);
        // What was sent is the strip at the pole.
        const std::vector<SSailVertex> v = ReadVertices(ship.sails.FlagBuffer(), 2);
        ExpectAt(NShip::kFlagPole, v[0], "the pole point");
    }
    EXPECT_GT(ship.sails.FlagTriangleCount(), 0);
}

// Without a flag the strip's count came out at -2 and was drawn and counted as such.
TEST_F(ShipRenderTest, AShipWithoutFlagsDrawsNoFlagStrip)
{
    std::vector<SSceneObject> objects = NSeaSceneWriter::FixtureShip();
    objects[0].Remove("FQ1_Shape1");
    SShipRecord& ship = LoadShip(objects);
    const unsigned drawn = Draw(0.0f);
    EXPECT_EQ(0, ship.sails.FlagTriangleCount());
    ASSERT_EQ(1u, m_recorder->atDraw.size());
    EXPECT_TRUE(m_recorder->atDraw[0].indexed);
    // The flags add nothing to the sum: 280 indices make 278 triangles.
    EXPECT_EQ(static_cast<unsigned>(ship.sails.SailIndexCount() - 2), drawn);
}

TEST_F(ShipRenderTest, SailStatesAroundEachDrawAndEveryOneBackAtItsDefaultAfterwards)
{
    SShipRecord& ship = LoadShip();
    // A damage level above 0 brings in the second texture stage with the damage picture; the end
    // of this test draws again with level 0 for comparison.
    ship.damageLevel = 2;
    const D3DRENDERSTATETYPE renderStates[] = {D3DRS_ALPHAFUNC, D3DRS_ALPHAREF, D3DRS_ALPHATESTENABLE, D3DRS_LIGHTING};
    const D3DTEXTURESTAGESTATETYPE stageStates[] = {
        D3DTSS_COLOROP,    D3DTSS_COLORARG1, D3DTSS_COLORARG2,     D3DTSS_ALPHAOP,
        D3DTSS_ALPHAARG1,  D3DTSS_MAGFILTER, D3DTSS_MINFILTER,     D3DTSS_MIPFILTER,
        D3DTSS_ADDRESSU,   D3DTSS_ADDRESSV,  D3DTSS_TEXCOORDINDEX, D3DTSS_TEXTURETRANSFORMFLAGS,
        D3DTSS_MAXMIPLEVEL};
    // Reads the states back from the render device instead of the recorder's log, so the
    // comparison before and after covers what is really set. Render states are filed under
    // kRenderStateStage in place of a stage number, which lets them share one map with the stage
    // states without their numbers clashing.
    auto deviceState = [&]
    {
        CStateMap state;
        for (D3DRENDERSTATETYPE type : renderStates)
            RenderDevice()->GetRenderState(type, &state[{kRenderStateStage, type}]);
        for (DWORD stage = 0; stage < 2; ++stage)
            for (D3DTEXTURESTAGESTATETYPE type : stageStates)
                RenderDevice()->GetTextureStageState(stage, type, &state[{stage, type}]);
        return state;
    };
    const CStateMap before = deviceState();
    m_recorder->writes.clear();
    Draw(0.0f);

    ASSERT_EQ(2u, m_recorder->atDraw.size());
    const CDrawRecorder::SDrawState& cloth = m_recorder->atDraw[0];
    EXPECT_TRUE(cloth.indexed);
    EXPECT_EQ(D3DPT_TRIANGLESTRIP, cloth.type);
    EXPECT_EQ(ship.sails.SailBuffer(), cloth.vertices);
    // All 72 vertices and all 280 indices go out in one strip of 280 - 2 = 278 triangles.
    const CCountingDevice::SIndexedDraw strip{0, 72, 0, 278};
    ASSERT_EQ(1u, m_recorder->indexedDraws.size());
    EXPECT_EQ(strip, m_recorder->indexedDraws[0]);
    const CDrawRecorder::SDrawState& flags = m_recorder->atDraw[1];
    EXPECT_FALSE(flags.indexed);
    EXPECT_EQ(D3DPT_TRIANGLESTRIP, flags.type);
    EXPECT_EQ(ship.sails.FlagBuffer(), flags.vertices);
    EXPECT_EQ((CCountingDevice::SDraw{false, 0, 24}), m_recorder->draws.back());
    // 0x112 is the fixed vertex format of position, normal and one set of texture coordinates,
    // which matches the stride of 32 bytes.
    EXPECT_EQ(0x112u, m_recorder->vertexShaders.back());
    EXPECT_EQ(32u, m_recorder->streamBindings.back().stride);

    // With GREATER and 127, a texel of alpha 127 is dropped and one of 128 is drawn. Stage 1
    // multiplies the damage picture's colour onto the result of stage 0 but takes its alpha from
    // the damage picture alone, so that picture decides where the cloth has holes. The vertices
    // have a single set of coordinates, so stage 1 has to use set 0 as well.
    const std::pair<std::pair<DWORD, DWORD>, DWORD> atBoth[] = {
        {{kRenderStateStage, D3DRS_ALPHAFUNC}, D3DCMP_GREATER},
        {{kRenderStateStage, D3DRS_ALPHAREF}, 127},
        {{kRenderStateStage, D3DRS_ALPHATESTENABLE}, TRUE},
        {{kRenderStateStage, D3DRS_LIGHTING}, FALSE},
        {{0, D3DTSS_COLOROP}, D3DTOP_MODULATE},
        {{0, D3DTSS_COLORARG1}, D3DTA_TEXTURE},
        {{0, D3DTSS_COLORARG2}, D3DTA_DIFFUSE},
        {{0, D3DTSS_ALPHAOP}, D3DTOP_SELECTARG1},
        {{0, D3DTSS_ALPHAARG1}, D3DTA_TEXTURE},
        {{0, D3DTSS_MAGFILTER}, D3DTEXF_LINEAR},
        {{0, D3DTSS_MINFILTER}, D3DTEXF_LINEAR},
        {{0, D3DTSS_MIPFILTER}, D3DTEXF_LINEAR},
        {{0, D3DTSS_ADDRESSU}, D3DTADDRESS_WRAP},
        {{0, D3DTSS_ADDRESSV}, D3DTADDRESS_WRAP},
        {{0, D3DTSS_TEXTURETRANSFORMFLAGS}, D3DTTFF_DISABLE},
        {{1, D3DTSS_COLOROP}, D3DTOP_MODULATE},
        {{1, D3DTSS_COLORARG1}, D3DTA_TEXTURE},
        {{1, D3DTSS_COLORARG2}, D3DTA_CURRENT},
        {{1, D3DTSS_ALPHAOP}, D3DTOP_SELECTARG1},
        {{1, D3DTSS_ALPHAARG1}, D3DTA_TEXTURE},
        {{1, D3DTSS_TEXCOORDINDEX}, 0},
        {{1, D3DTSS_MAGFILTER}, D3DTEXF_LINEAR},
        {{1, D3DTSS_MINFILTER}, D3DTEXF_LINEAR},
        {{1, D3DTSS_MIPFILTER}, D3DTEXF_LINEAR},
    };
    for (const CDrawRecorder::SDrawState* draw : {&cloth, &flags})
    {
        for (const auto& [key, value] : atBoth)
        {
            // Checked first because at() would throw for a state that was not recorded, and the
            // message would not name it.
            ASSERT_TRUE(draw->state.count(key)) << key.first << " " << key.second;
            EXPECT_EQ(value, draw->state.at(key)) << key.first << " " << key.second;
        }
        EXPECT_EQ(DeviceTextureOf(m_flagger.SailReference(CFlagger::kPlain, 0)), draw->textures.at(0));
        EXPECT_EQ(DeviceTextureOf(m_flagger.DamageReference(0, 2)), draw->textures.at(1));
    }
    // The sails lie in the frame of "transform1", which is the last world matrix before the draw.
    ASSERT_GE(m_recorder->transformWrites.size(), 2u);
    const auto& world = m_recorder->transformWrites.back();
    EXPECT_EQ(static_cast<DWORD>(D3DTS_WORLD), world.state);
    EXPECT_EQ(0, std::memcmp(&world.matrix, &Node("transform1")->FinalTrfm(), sizeof(D3DMATRIX)));
    // The ship node's own matrix is written just before that of "transform1", so the order of the
    // two writes is checked too.
    EXPECT_EQ(0, std::memcmp(&m_recorder->transformWrites[m_recorder->transformWrites.size() - 2].matrix,
                             &m_shipNode->FinalTrfm(), sizeof(D3DMATRIX)));

    const CStateMap after = deviceState();
    for (const auto& [key, value] : before)
        EXPECT_EQ(value, after.at(key)) << "not back: " << key.first << " " << key.second;
    EXPECT_EQ((SStateWrite{kRenderStateStage, D3DRS_LIGHTING, TRUE}), m_recorder->writes.back());

    // Without damage the second stage stays off.
    ship.damageLevel = 0;
    ship.sails.rebuildCounter = 1;
    m_recorder->writes.clear();
    // Leaves only the second pass in the list, so index 0 below is the undamaged sail draw.
    m_recorder->atDraw.clear();
    Draw(0.0f);
    ASSERT_EQ(2u, m_recorder->atDraw.size());
    EXPECT_EQ(0u, m_recorder->atDraw[0].state.count({1, D3DTSS_COLOROP}));
    EXPECT_EQ(nullptr, m_recorder->atDraw[0].textures.at(1));
}

TEST_F(ShipRenderTest, ASetSailCoversItsCentreInItsTextureAndTheDamageCutsAQuarterOfIt)
{
    // Opaque red stands out from the black the screen is cleared to, and its full alpha passes the
    // alpha test. The picture is replaced before the ship is loaded and drawn, so the sails get
    // this one.
    NSeaSceneWriter::WriteTexture(Folder(), "Run\\SegelL0.vyr", 256, 256,
                                  [](unsigned, unsigned) { return 0xFFFF0000u; });
    // The square sail alone: the triangle sail and the flag would stand in front of it.
    std::vector<SSceneObject> objects = NSeaSceneWriter::FixtureShip();
    for (const char* name : {"SD1_Shape1", "SD1_Shape2", "SD1_Shape3", "FQ1_Shape1"})
        objects[0].Remove(name);
    SShipRecord& ship = LoadShip(objects);
    ship.sails.sailStates[1] = 1.0f;
    ship.damageLevel = 0;

    // Looking along +z: 10 pixels a unit, x from -16 to 16 and y from 26 down to 2 in the ship's frame.
    D3DMATRIX identity{};
    identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
    D3DMATRIX projection = identity;
    // Scales the 32 units of width onto -1 to 1. For y the shift centres the picture on 14: y = 26
    // gives (52 - 28) / 24 = 1 and y = 2 gives (4 - 28) / 24 = -1. Depth is z / 100 + 0.5, so z
    // from -50 to 50 stays visible.
    projection._11 = 2.0f / 32.0f;
    projection._22 = 2.0f / 24.0f;
    projection._33 = 1.0f / 100.0f;
    projection._42 = -28.0f / 24.0f;
    projection._43 = 0.5f;
    RenderDevice()->SetTransform(D3DTS_VIEW, &identity);
    RenderDevice()->SetTransform(D3DTS_PROJECTION, &projection);
    // Turns a place in the ship's frame into a pixel of the 320 pixel wide frame, with y running
    // downwards: (0, 14) becomes pixel (160, 120). The frame stores blue, green, red and a fourth
    // byte, so the order is turned round to give red first. Places outside the view would index
    // the wrong pixel or leave the frame.
    const auto pixelAt = [](const std::vector<std::uint8_t>& frame, float x, float y)
    {
        const int px = static_cast<int>((x + 16.0f) * 10.0f);
        const int py = static_cast<int>((26.0f - y) * 10.0f);
        const std::uint8_t* p = &frame[static_cast<std::size_t>((py * 320 + px) * 4)];
        return std::array<int, 3>{p[2], p[1], p[0]};
    };
    const auto red = [](const std::array<int, 3>& c) { return c[0] > 200 && c[1] < 40 && c[2] < 40; };
    const auto black = [](const std::array<int, 3>& c) { return c[0] < 20 && c[1] < 20 && c[2] < 20; };
    // The corners are given in the frame of "transform1", while the picture shows the ship's
    // frame, so its height has to be added to every y.
    const float lift = NShip::kTransform1.y;
    const auto& corners = NShip::kSquareSail1;
    float cx = 0.0f, cy = 0.0f;
    for (const SPoint& c : corners)
        cx += c.x / 4.0f, cy += c.y / 4.0f;

    // The colour 0 is what the test for black relies on beside the sail.
    RenderDevice()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    Draw(0.0f);
    const std::vector<std::uint8_t> whole = NObjectsFiles::Frame();
    const bool centre = red(pixelAt(whole, cx, cy + lift));
    const bool outside = black(pixelAt(whole, corners[1].x + 3.0f, cy + lift));
    EXPECT_TRUE(centre) << "the centre of the corners is the sail's";
    EXPECT_TRUE(outside) << "beside the sail nothing is drawn";
    // The picture is written out only when a check fails, so that it can be looked at.
    if (!centre || !outside)
        NObjectsFiles::KeepFrame("ship_sail_set.png", whole);

    // Damage level 2 has no alpha in the top left quarter of every sail picture: the cloth at the upper left.
    ship.damageLevel = 2;
    // Without this second clear the red cloth of the first draw would still show through the hole.
    RenderDevice()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    Draw(0.0f);
    const std::vector<std::uint8_t> cut = NObjectsFiles::Frame();
    // Halfway between a corner and the centre lies the middle of each quarter, well away from the
    // edges of the cut.
    const float left = (corners[0].x + cx) / 2.0f, right = (corners[1].x + cx) / 2.0f;
    const float upper = (corners[0].y + cy) / 2.0f + lift, lower = (corners[3].y + cy) / 2.0f + lift;
    const bool hole = black(pixelAt(cut, left, upper));
    const bool kept =
        red(pixelAt(cut, right, upper)) && red(pixelAt(cut, left, lower)) && red(pixelAt(cut, right, lower));
    EXPECT_TRUE(hole) << "the upper left quarter is cut away";
    EXPECT_TRUE(kept) << "the other three quarters stay";
    if (!hole || !kept)
        NObjectsFiles::KeepFrame("ship_sail_damaged.png", cut);
}

TEST_F(ShipRenderTest, TheFixtureShipsGunsAreItsRightShapesInTheHullFrame)
{
    SShipRecord& ship = LoadShip(NSeaSceneWriter::FixtureShip(), TurnedAndMoved());
    ship.cannons.BuildCannons();
    // The slots are indexed by gun number, so gun 1 is in slot 1 and slot 0 stays empty, whereas
    // the fixture's own list starts at 0.
    for (int i = 1; i <= 3; ++i)
    {
        const CCanon& canon = ship.cannons.cannons[i];
        EXPECT_EQ(1, canon.present) << i;
        EXPECT_EQ(1, canon.IsRight()) << i;
        EXPECT_EQ(i, canon.number);
        const SPoint& at = NShip::kRightCannons[static_cast<std::size_t>(i - 1)];
        EXPECT_NEAR(at.x, canon.Position()[0], 1e-4) << i;
        EXPECT_NEAR(at.y, canon.Position()[1], 1e-4) << i;
        EXPECT_NEAR(at.z, canon.Position()[2], 1e-4) << i;
        // Taking in a gun switches off its model node in the scene.
        EXPECT_EQ(0, Node(("KanoneR" + std::to_string(i)).c_str())->IsActive()) << i;
    }
    EXPECT_EQ(0, ship.cannons.cannons[4].present);
    EXPECT_EQ(0, ship.cannons.cannons[0].present);
    // Gun 1 is the right one: the left shape of the same number is not looked at.
    EXPECT_EQ(1, Node("KanoneL1")->IsActive());
    ASSERT_NE(nullptr, ship.cannons.cannonTexture);
    EXPECT_STREQ("ships\\Kanone.vyr", ship.cannons.cannonTexture->ResrcName());
    ASSERT_NE(nullptr, ship.cannons.Buffer());
    D3DVERTEXBUFFER_DESC desc{};
    ship.cannons.Buffer()->GetDesc(&desc);
    EXPECT_EQ(25344u, desc.Size);
}

TEST_F(ShipRenderTest, GunsOneToTenAndTwelveGiveTen)
{
    std::vector<std::pair<int, bool>> guns;
    // Guns 1 to 5 are on the right and 6 to 10 on the left. Number 11 is left out, so 12 comes
    // after a gap.
    for (int i = 1; i <= 10; ++i)
        guns.push_back({i, i <= 5});
    guns.push_back({12, true});
    SShipRecord& ship = LoadShip(ShipWithGuns(guns));
    ship.cannons.BuildCannons();
    // Adds up every slot, so a gun filed under an unexpected number would show in the total as
    // well.
    int present = 0;
    for (const CCanon& canon : ship.cannons.cannons)
        present += canon.present;
    EXPECT_EQ(10, present);
    for (int i = 1; i <= 10; ++i)
    {
        EXPECT_EQ(i <= 5 ? 1 : 0, ship.cannons.cannons[i].side) << i;
        EXPECT_NEAR(static_cast<float>(i), ship.cannons.cannons[i].position[2], 1e-4) << i;
        const std::string model = std::string(i <= 5 ? "KanoneR" : "KanoneL") + std::to_string(i);
        EXPECT_EQ(0, Node(model.c_str())->IsActive()) << model;
    }
    EXPECT_EQ(0, ship.cannons.cannons[12].present);
    // A gun that was not taken in keeps its model switched on.
    EXPECT_EQ(1, Node("KanoneR12")->IsActive());
}

// Bit b of the first mask stands for gun b + 1 and bit b of the second for gun b + 33, so 1 << 4
// is gun 5 in the first and 1 << 1 is gun 34 in the second. Forty guns are needed to reach into
// the second mask.
TEST_F(ShipRenderTest, RemoveCannonsDeletesTheMarkedGunModelsUpToTheFirstWithoutOne)
{
    std::vector<std::pair<int, bool>> guns;
    for (int i = 1; i <= 40; ++i)
        guns.push_back({i, i % 2 == 1});
    SShipRecord& ship = LoadShip(ShipWithGuns(guns, {36}));
    // Guns 2 and 5 of the first mask; 34, 36 and 38 of the second, where 36 has no model and ends the search.
    ship.cannons.RemoveCannons(1u << 1 | 1u << 4, 1u << 1 | 1u << 3 | 1u << 5);
    const auto model = [](int i) { return std::string(i % 2 == 1 ? "KanoneR" : "KanoneL") + std::to_string(i); };
    for (int i = 1; i <= 40; ++i)
    {
        // Gun 36 never had a model, so not finding one says nothing about deletion.
        if (i == 36)
            continue;
        const bool deleted = i == 2 || i == 5 || i == 34;
        EXPECT_EQ(deleted, Node(model(i).c_str()) == nullptr) << model(i);
        const std::string shape = std::string(i % 2 == 1 ? "KanoneRShape" : "KanoneLShape") + std::to_string(i);
        EXPECT_NE(nullptr, Node(shape.c_str())) << shape;
    }
    EXPECT_EQ(34, ship.cannons.cannons[34].number);
    // Gun 38 is marked too, but the search ended at 36 and never filled its slot.
    EXPECT_EQ(0, ship.cannons.cannons[38].number) << "past the end of the search";
    ASSERT_NE(nullptr, ship.cannons.cannonTexture);

    // Without "Quer2" nothing is removed.
    std::vector<SSceneObject> bare = ShipWithGuns(guns);
    bare[0].Remove("Quer2");
    // The old ship goes before the new one is loaded under the same node name. LoadShip also
    // replaces the record, so the reference ship must not be used from here on.
    World().DeleteObject(m_shipNode);
    SShipRecord& other = LoadShip(bare);
    // Every bit is set and still nothing happens: RemoveCannons returns quietly without "Quer2",
    // before it loads the texture, whereas BuildCannons below throws for the same missing node.
    other.cannons.RemoveCannons(~0u, ~0u);
    EXPECT_NE(nullptr, Node("KanoneR1"));
    EXPECT_EQ(nullptr, other.cannons.cannonTexture);
    const SShipCaught caught = CatchShipException([&] { other.cannons.BuildCannons(); });
    EXPECT_EQ(10u, caught.id);
    EXPECT_NE(std::string::npos, caught.info.find("Searchname: Quer2")) << caught.info;
}

TEST_F(ShipRenderTest, GunsDrawWithTheCannonTextureBelowDetailSixTenths)
{
    SShipRecord& ship = LoadShip();
    ship.cannons.BuildCannons();
    // Drawn through the recording device from here on.
    ship.cannons.CreateVertexBuffer(m_recorder);
    ship.cannons.cannons[1].state = 3.0f;
    // The limit itself is already too much: 0.6 draws nothing and returns 0, while 0.5 draws.
    EXPECT_EQ(0u, ship.cannons.Render(nullptr, 0, CFloat(0.6f)));
    EXPECT_TRUE(m_recorder->atDraw.empty());
    EXPECT_EQ(8u, ship.cannons.Render(nullptr, 0, CFloat(0.5f))) << "a barrel and three lids";
    ASSERT_EQ(1u, m_recorder->atDraw.size());
    EXPECT_EQ(D3DPT_TRIANGLELIST, m_recorder->atDraw[0].type);
    EXPECT_EQ(DeviceTextureOf(ship.cannons.cannonTexture), m_recorder->atDraw[0].textures.at(0));
    EXPECT_NE(nullptr, m_recorder->atDraw[0].textures.at(0));
    // The list at the draw holds what was bound at that moment, while this is the binding left
    // afterwards.
    EXPECT_EQ(nullptr, m_recorder->textures.at(0)) << "the stage is emptied again";
}
