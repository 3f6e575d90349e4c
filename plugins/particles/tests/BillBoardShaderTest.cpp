/*
 * Tests how billboard settings become a linked vertex program and its constants. One group loads
 * the fragment block through Init, has Fragments choose the pieces for some settings and hands
 * them to Link, then looks at the shader handle, the linker state and the debug lines. The other
 * group needs no device: it builds a CBillBoardShader from settings and matrices and reads its
 * registers. Init must come before Link, and after Kill nothing links until Init runs again.
 */
#include "BillBoardShader.h"
#include "BillBoardVertexShader.h"
#include "DebugLines.h"
#include "ParticlePlugIn.h"
#include "QuietLayer.h"
#include "RenderDevice.h"
#include "RenderFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace
{
using namespace NDynamicRects;

// A started device with the graphics object in the plug-in's links; the linker's state and the links go back as
// they were.
class BillBoardShaderTest : public RenderTest
{
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        InitializeDevice();
        // The engine links are shared by the whole program, so they are saved before the graphics
        // object is put in and given back by TearDown.
        m_savedLinks = NParticleSystem::EngineLinks();
        NParticleSystem::EngineLinks().graphics = m_graphics;
        NWin32::SetMessageSink(&m_debug);
    }
    void TearDown() override
    {
        // Kill comes first because it releases the shader and the linker held in the state;
        // clearing the state before it would lose them. The message sink points at a member of
        // this fixture, so it is taken away before the fixture is destroyed.
        NBillBoardVertexShader::Kill();
        NBillBoardVertexShader::State() = {};
        NParticleSystem::EngineLinks() = m_savedLinks;
        NWin32::SetMessageSink(nullptr);
        RenderTest::TearDown();
    }

    // Turns the fragment list into names, so a failed comparison prints text and not numbers.
    static std::vector<std::string> Names(const std::vector<EFragment>& fragments)
    {
        std::vector<std::string> names;
        for (EFragment f : fragments)
            names.push_back(kFragmentNames[f]);
        return names;
    }

    NParticleSystem::SEngineLinks m_savedLinks;
    CDebugLines m_debug;
};

struct SFragmentCase
{
    const char* name;
    unsigned renderFlags;
    unsigned frames;
    char blendOut;
    std::vector<std::string> middle; // what stands between the factors and the projection
};

// The table shows the precedence. The velocity bits 0x02 and 0x04 are looked at before the fixed
// directions, so 0x12 takes spf_opmode2. More than one frame picks the animated texture
// coordinates. Blend-out adds a fragment for modes 1 and 9 and none for 5. Normalised and
// stretched velocity link the same list.
const SFragmentCase kFragmentCases[] = {
    {"screen-aligned", 0x101, 1, 0, {"spf_opmode1", "spf_calc_t1", "spf_calc_t0_simple"}},
    {"bit 0 alone is not needed", 0x100, 1, 0, {"spf_opmode1", "spf_calc_t1", "spf_calc_t0_simple"}},
    {"normalised velocity", 0x06, 1, 0, {"spf_opmode2", "spf_calc_t1", "spf_calc_t0_simple"}},
    {"stretched velocity", 0x02, 1, 0, {"spf_opmode2", "spf_calc_t1", "spf_calc_t0_simple"}},
    {"fixed in local space", 0x08, 1, 0, {"spf_opmode3", "spf_calc_t1", "spf_calc_t0_simple"}},
    {"fixed in view space", 0x20, 1, 0, {"spf_opmode3", "spf_calc_t1", "spf_calc_t0_simple"}},
    {"velocity wins over fixed", 0x12, 1, 0, {"spf_opmode2", "spf_calc_t1", "spf_calc_t0_simple"}},
    {"animated", 0x101, 4, 0, {"spf_opmode1", "spf_calc_t1", "spf_calc_t0_withanimation"}},
    {"fading alpha", 0x101, 1, 1, {"spf_opmode1", "spf_calc_t1", "spf_calc_t0_simple", "spf_blend_out_alpha"}},
    {"fading alpha and red",
     0x101,
     2,
     9,
     {"spf_opmode1", "spf_calc_t1", "spf_calc_t0_withanimation", "spf_blend_out_alpha_red"}},
    {"another blend-out mode draws no colour", 0x101, 1, 5, {"spf_opmode1", "spf_calc_t1", "spf_calc_t0_simple"}},
};

TEST_F(BillBoardShaderTest, EverySettingLinksItsFragmentList)
{
    NBillBoardVertexShader::Init();
    // The state is held by reference, so the fields read below follow each call of Link.
    const NBillBoardVertexShader::SState& state = NBillBoardVertexShader::State();
    ASSERT_NE(nullptr, state.linker);
    const std::set<DWORD> ids(std::begin(state.ids), std::end(state.ids));
    // A set drops duplicates, so its size equals the fragment count only when the ids are all
    // different. An id of 0 stands for a fragment that was not found.
    EXPECT_EQ(std::size_t(kFragmentCount), ids.size());
    EXPECT_EQ(0u, ids.count(0));
    for (const SFragmentCase& c : kFragmentCases)
    {
        SCOPED_TRACE(c.name);
        SBillBoardSettings settings;
        settings.renderFlags = c.renderFlags;
        settings.frames = c.frames;
        settings.blendOut = c.blendOut;
        std::vector<std::string> expected = {"spf_transform_vertex_WxV_calc_factors"};
        expected.insert(expected.end(), c.middle.begin(), c.middle.end());
        expected.push_back("spf_transform_project");
        const std::vector<EFragment> fragments = CBillBoardShader::Fragments(settings);
        EXPECT_EQ(expected, Names(fragments));
        // The handle is copied before Link replaces it. In the first pass it is 0, and there is no
        // older shader to look at.
        const DWORD before = state.linked;
        const DWORD shader = NBillBoardVertexShader::Link(RenderDevice(), fragments, c.blendOut == 9);
        EXPECT_NE(0u, shader);
        EXPECT_EQ(shader, state.linked);
        EXPECT_EQ(D3D_OK, RenderDevice()->SetVertexShader(shader));
        // The shader before it is gone.
        if (before)
        {
            CQuietLayer quiet;
            EXPECT_NE(D3D_OK, RenderDevice()->SetVertexShader(before));
        }
    }
    // A vertex format in place of a handle selects the fixed pipeline, so no linked program is
    // still set when TearDown releases the last one.
    RenderDevice()->SetVertexShader(D3DFVF_XYZ);
    EXPECT_EQ("", m_debug.lines);
}

TEST_F(BillBoardShaderTest, TheDeviceLossReleasesTheShaderAndTheLinker)
{
    NBillBoardVertexShader::Init();
    SBillBoardSettings settings;
    const DWORD shader = NBillBoardVertexShader::Link(RenderDevice(), CBillBoardShader::Fragments(settings), false);
    ASSERT_NE(0u, shader);
    NBillBoardVertexShader::Kill();
    const NBillBoardVertexShader::SState& state = NBillBoardVertexShader::State();
    EXPECT_EQ(nullptr, state.linker);
    EXPECT_EQ(0u, state.linked);
    for (DWORD id : state.ids)
        EXPECT_EQ(0u, id);
    {
        CQuietLayer quiet;
        EXPECT_NE(D3D_OK, RenderDevice()->SetVertexShader(shader));
    }
    // Until the device comes back nothing links, and that is said once.
    EXPECT_EQ(0u, NBillBoardVertexShader::Link(RenderDevice(), CBillBoardShader::Fragments(settings), false));
    EXPECT_EQ(0u, NBillBoardVertexShader::Link(RenderDevice(), CBillBoardShader::Fragments(settings), false));
    EXPECT_EQ("CBillBoardParticleRenderer: no shader linker\n", m_debug.lines);
    NBillBoardVertexShader::Init();
    EXPECT_NE(0u, NBillBoardVertexShader::Link(RenderDevice(), CBillBoardShader::Fragments(settings), false));
}

TEST_F(BillBoardShaderTest, AMissingFragmentLeavesTheLaterIdsUnsetAndIsSaidOnce)
{
    // The block without its velocity fragment: the lookups stop there.
    std::string block = kBlock;
    const std::size_t from = block.find("fragment spf_opmode2");
    const std::size_t to = block.find("end\n", from) + 4;
    block.erase(from, to - from);
    NBillBoardVertexShader::Init(block.data(), block.size());
    const NBillBoardVertexShader::SState& state = NBillBoardVertexShader::State();
    ASSERT_NE(nullptr, state.linker);
    // Ids are looked up in the order of the enumeration and the first miss ends the search. The
    // fragments after spf_opmode2 keep the id 0 even though the block still has them.
    EXPECT_NE(0u, state.ids[kCalcFactors]);
    EXPECT_NE(0u, state.ids[kOpMode1]);
    for (unsigned i = kOpMode2; i < kFragmentCount; ++i)
        EXPECT_EQ(0u, state.ids[i]) << kFragmentNames[i];
    SBillBoardSettings settings;
    settings.renderFlags = 0x02;
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(0u, NBillBoardVertexShader::Link(RenderDevice(), CBillBoardShader::Fragments(settings), false));
    // The whole log is compared: one line from the linker's lookup and one from the renderer's
    // side, however often Link is tried.
    EXPECT_EQ("nvlinker: GetFragmentID: no fragment \"spf_opmode2\"\n"
              "CBillBoardParticleRenderer: the shader fragment \"spf_opmode2\" is missing\n",
              m_debug.lines);
}

TEST_F(BillBoardShaderTest, ARefusedBlockOrNoGraphicsObjectLeavesNoIds)
{
    // The fragment has no closing "end", so the linker refuses the block and no id may be set.
    const std::string broken = "fragment spf_opmode1\n";
    NBillBoardVertexShader::Init(broken.data(), broken.size());
    for (DWORD id : NBillBoardVertexShader::State().ids)
        EXPECT_EQ(0u, id);
    EXPECT_NE(std::string::npos,
              m_debug.lines.find("CBillBoardParticleRenderer: the shader linker refused the fragment block\n"));
    m_debug.lines.clear();
    // Init gets the linker through the graphics object; without one it must leave the linker null
    // and say so. TearDown puts the link back.
    NParticleSystem::EngineLinks().graphics = nullptr;
    NBillBoardVertexShader::Init();
    EXPECT_EQ(nullptr, NBillBoardVertexShader::State().linker);
    EXPECT_EQ("CBillBoardParticleRenderer: no graphics object to get the shader linker from\n", m_debug.lines);
}

// What each register holds, from the table of constants: corners scaled by the view's scale, the tile's texture
// coordinates, the factors, the up vector and the frame offsets.
TEST(BillBoardConstantsTest, TheRegistersFollowTheSettingsAndTheView)
{
    SBillBoardSettings settings;
    settings.extents = CVector(2, 1, 0, 0);
    settings.centre = CVector(0.5f, 0.25f, 0.125f, 0);
    settings.scale = CVector(1, 3, 0, 0);
    settings.frames = 6;
    settings.tilesX = 2;
    settings.tilesY = 2;
    CMatrix4x4 view;
    view.m[0][0] = view.m[1][1] = view.m[2][2] = 2; // s = |(2, 2, 2, 0)| / sqrt 3 = 2
    view.m[3][2] = 7;
    CMatrix4x4 projection;
    projection.m[0][0] = 0.125f;
    projection.m[3][1] = 0.5f;
    const CBillBoardShader shader(settings, view, projection, CMatrix4x4());
    auto expect = [&](unsigned reg, std::vector<float> values)
    {
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(values[i], shader.Register(reg)[i]) << "c" << reg << "[" << i << "]";
    };
    // With s = 2 the first corner is ((-2 - 0.5) * 2, (1 - 0.25) * 2, -0.125 * 2) = (-5, 1.5,
    // -0.25). The corners and their texture coordinates, from c4 on, go round the quad in the same
    // order, and one of 2 x 2 tiles spans 0.5 each way.
    const float s = 2;
    expect(0, {(-2 - 0.5f) * s, (1 - 0.25f) * s, -0.125f * s, 0});
    expect(1, {(2 - 0.5f) * s, (1 - 0.25f) * s, -0.125f * s, 0});
    expect(2, {(2 - 0.5f) * s, (-1 - 0.25f) * s, -0.125f * s, 0});
    expect(3, {(-2 - 0.5f) * s, (-1 - 0.25f) * s, -0.125f * s, 0});
    expect(4, {0, 0, 0, 1});
    expect(5, {0.5f, 0, 0, 1});
    expect(6, {0.5f, 0.5f, 0, 1});
    expect(7, {0, 0.5f, 0, 1});
    // Holds scale.x = 1, the 6 frames and scale.y - scale.x = 3 - 1 = 2, so the size is found from
    // the age with one multiplication and one addition.
    expect(8, {1, 6, 2, 0});
    expect(9, {0, 0, 1, 1});
    expect(10, {0, 0, 1, 0}); // view space: as it is
    // Six frames over four tiles: the fifth and the sixth show the first two again.
    EXPECT_EQ(6u, shader.FrameRegisters());
    const float tiles[6][2] = {{0, 0}, {0.5f, 0}, {0, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0.5f, 0}};
    for (unsigned k = 0; k < 6; ++k)
        expect(16 + k, {tiles[k][0], tiles[k][1], 0, 0});
    // The transposed view and projection.
    expect(82, {0, 0, 2, 7});
    expect(84, {0.125f, 0, 0, 0});
    expect(85, {0, 1, 0, 0.5f});
    EXPECT_FALSE(shader.FixedBasis());

    settings.tilesX = settings.tilesY = 8;
    settings.frames = 64;
    // The count of frame registers stops at 32, however many frames are set.
    EXPECT_EQ(32u, CBillBoardShader(settings, view, projection, CMatrix4x4()).FrameRegisters());
}

struct SSpaceCase
{
    const char* name;
    unsigned renderFlags;
    CVector direction; // D of the basis
    CVector up;        // c10 and U
};

// Parent turned 90 degrees about y (x goes to -z, z to x) and a view that swaps y and z.
TEST(BillBoardConstantsTest, UpAndDirectionComeIntoViewSpaceByTheirSpaceBits)
{
    CMatrix4x4 parent;
    parent.m[0][0] = 0, parent.m[0][2] = -1, parent.m[2][0] = 1, parent.m[2][2] = 0;
    CMatrix4x4 view;
    view.m[1][1] = 0, view.m[1][2] = 1, view.m[2][1] = 1, view.m[2][2] = 0;
    // The first case traced: the local direction (1, 0, 0) becomes (0, 0, -1) under the parent and
    // (0, -1, 0) in the view, while the up vector, given in view space, stays (0, 0, 1). World
    // space skips the parent, and view space skips both matrices.
    const SSpaceCase cases[] = {
        {"up in view space, direction in local space", 0x108, CVector(0, -1, 0, 0), CVector(0, 0, 1, 0)},
        {"up in world space, direction in world space", 0x090, CVector(1, 0, 0, 0), CVector(0, 1, 0, 0)},
        {"up in local space, direction in view space", 0x060, CVector(1, 0, 0, 0), CVector(1, 0, 0, 0)},
        {"bit 3 is looked at before bit 5", 0x128, CVector(0, -1, 0, 0), CVector(0, 0, 1, 0)},
    };
    for (const SSpaceCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        SBillBoardSettings settings;
        settings.renderFlags = c.renderFlags;
        settings.direction = CVector(1, 0, 0, 0);
        settings.up = CVector(0, 0, 1, 0);
        const CBillBoardShader shader(settings, view, CMatrix4x4(), parent);
        ASSERT_TRUE(shader.FixedBasis());
        const CVector& d = c.direction;
        const CVector& u = c.up;
        // R = D x U, already of unit length here.
        const CVector r(d.y * u.z - d.z * u.y, d.z * u.x - d.x * u.z, d.x * u.y - d.y * u.x, 0);
        // R, D and U are the columns of c88 to c90, so a dot product of each register with a
        // corner gives x * R + y * D + z * U. In the first case R is (-1, 0, 0). In the third D
        // and U are the same vector, R is zero, and the first column must be plain zeros.
        const float rows[3][3] = {{r.x, d.x, u.x}, {r.y, d.y, u.y}, {r.z, d.z, u.z}};
        for (int row = 0; row < 3; ++row)
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(rows[row][i], shader.Register(88 + row)[i], 1e-6f) << "c" << 88 + row << "[" << i << "]";
        EXPECT_NEAR(u.x, shader.Register(10)[0], 1e-6f);
        EXPECT_NEAR(u.y, shader.Register(10)[1], 1e-6f);
        EXPECT_NEAR(u.z, shader.Register(10)[2], 1e-6f);
    }
}
} // namespace
