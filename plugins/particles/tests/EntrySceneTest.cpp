// The entered plug-in in a world on the real layer: scene files of its classes, and its renderers across a device
// reset through its own listener.
#include "BillBoardParticleRenderer.h"
#include "Clock.h"
#include "ExtensionInfo.h"
#include "ManualClock.h"
#include "MeshParticleRendererFfp.h"
#include "MeshParticleShader.h"
#include "ParticleCreationRecords.h"
#include "RendererFixture.h"
#include "ResrcCompiledMesh.h"
#include "ResrcDynamicParticlePool.h"
#include "StaticParticleRenderer.h"
#include "StaticParticleShader.h"
#include "TempFolder.h"
#include "TransformationNode.h"
#include "WorldManager.h"

#include <fstream>
#include <sstream>

namespace
{
// The plug-in's classes in the fixture's world; its resource types and listener stay the fixture's business.
class EntrySceneTest : public ParticleRenderTest
{
protected:
    void SetUp() override
    {
        ParticleRenderTest::SetUp();
        StandardFiles();
        AddMesh("cube.3do", NObjectsFiles::MeshObject("cube", {NObjectsFiles::CubeLevel()}));
        Mount();
        // A copy of the links as the fixture set them. It is put back once the plug-in has been
        // entered, so the tests run on the fixture's links whatever the entry wrote there.
        const NParticleSystem::SEngineLinks fixture = NParticleSystem::EngineLinks();
        SExtensionInfo info{};
        info.versionTag = NGantrova::kEngineVersionTag;
        info.worldManager = &World();
        ASSERT_TRUE(NParticleSystem::EnterExtension(&info));
        NParticleSystem::EngineLinks() = fixture;
        NWin32::SetCalendarClock(&m_calendar);
    }
    void TearDown() override
    {
        // The clock is a member of this fixture and dies with it, so the global pointer to it has
        // to go first. The pools are given back next, while the base fixture still has its
        // manager.
        NWin32::SetCalendarClock(nullptr);
        for (CBaseResrc* pool : m_pools)
            Manager().Release(pool);
        ParticleRenderTest::TearDown();
    }

    // A pool of type 201 of the positions, held by the test.
    void Pool(const char* name, const std::vector<CVector>& positions)
    {
        NGantrova::SCreateDynamicParticlePool record{unsigned(positions.size()), 16, 0};
        auto* pool = static_cast<CResrcBaseParticlePool*>(Manager().GetResource(name, 201, &record, false));
        // Sixteen bytes are both the record size asked for above and the size of one vector of
        // four floats.
        for (unsigned i = 0; i < positions.size(); ++i)
            std::memcpy(pool->Record(i), &positions[i], 16);
        m_pools.push_back(pool);
    }

    static std::string ReadText(const char* file)
    {
        // Binary mode keeps the CR LF pairs, which the comparison with the expected text needs. A
        // file that cannot be opened gives an empty string, so the comparison fails.
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // SYSTEMTIME puts the day of the week third and the day of the month fourth, so 5 is a Friday
    // and 4 the day. Hour, minute and second follow and give the Time of 09:05:03 in the saved
    // header.
    NWin32::CManualCalendarClock m_calendar{SYSTEMTIME{2025, 7, 5, 4, 9, 5, 3, 0}};
    std::vector<CBaseResrc*> m_pools;
};

// One object of each of the eleven classes under the root, the forces and emitters on the renderers, written out
// from the formats: tabs by depth, CR LF, "%+.6f" numbers (a vector's each followed by a blank), attributes only
// where they differ from their defaults (the directional emitters' birth rate of 30 against the written default of
// 0), and the static renderer's box from its pool's two records.
const char* const kElevenClasses =
    "<?xml version=\"1.0\"?>\r\n"
    "<GantrovaScene Date=\"07/04/25\" Time=\"09:05:03\" Version=\"2.00\">\r\n"
    "\t<Object Type=\".?AVCWorldRoot@@\" Flags=\"98304\">\r\n"
    "\t\t<AttachedObjects>\r\n"
    "\t\t\t<Object Type=\".?AVCBillBoardParticleRenderer@@\" Name=\"Rects\" LifeTime=\"+2.000000\" "
    "ParticleCount=\"8\" RenderFlags=\"258\">\r\n"
    "\t\t\t\t<AABB/>\r\n"
    "\t\t\t\t<Dim Extends=\"+2.000000 +1.000000 +0.000000 +0.000000 \"/>\r\n"
    "\t\t\t\t<Animation Frames=\"4\" TilesX=\"2\" TilesY=\"2\"/>\r\n"
    "\t\t\t</Object>\r\n"
    "\t\t\t<Object Type=\".?AVCStaticParticleRenderer@@\" Name=\"Stars\" PoolResrc=\"stars\" "
    "ShapeType=\"Triangle\" LookAt=\"viewer\">\r\n"
    "\t\t\t\t<AABB SpcExt=\"+1.000000 +0.000000 +0.000000 +0.000000 \"/>\r\n"
    "\t\t\t\t<Dim Extend=\"+0.000000 +0.000000 +0.000000 +0.000000 \"/>\r\n"
    "\t\t\t</Object>\r\n"
    "\t\t\t<Object Type=\".?AVCMeshParticleRendererFfp@@\" Name=\"Debris\" Damping=\"+0.250000\" "
    "ParticleCount=\"4\">\r\n"
    "\t\t\t\t<AABB/>\r\n"
    "\t\t\t\t<MeshFragments>\r\n"
    "\t\t\t\t\t1\r\n"
    "\t\t\t\t\tcube.3do\r\n"
    "\t\t\t\t</MeshFragments>\r\n"
    "\t\t\t</Object>\r\n"
    "\t\t\t<Object Type=\".?AVCPointSpriteRenderer@@\" Name=\"Sparks\" ParticleCount=\"6\">\r\n"
    "\t\t\t\t<AABB/>\r\n"
    "\t\t\t\t<PointSpr Size=\"+0.500000\"/>\r\n"
    "\t\t\t</Object>\r\n"
    "\t\t\t<Object Type=\".?AVCPointEmitter@@\" Name=\"Spout\" Animator=\"Rects\" BirtRate=\"+10.000000\" "
    "SpeedMax=\"+2.000000\">\r\n"
    "\t\t\t\t<AABB/>\r\n"
    "\t\t\t</Object>\r\n"
    "\t\t\t<Object Type=\".?AVCDirectionalEmitter@@\" Name=\"Jet\" Animator=\"Rects\" BirtRate=\"+30.000000\" "
    "MaxAng=\"+0.500000\">\r\n"
    "\t\t\t\t<AABB/>\r\n"
    "\t\t\t</Object>\r\n"
    "\t\t\t<Object Type=\".?AVCPoolEmitter@@\" Name=\"Feeder\" Animator=\"Sparks\" BirtRate=\"+30.000000\">\r\n"
    "\t\t\t\t<AABB/>\r\n"
    "\t\t\t\t<PoolState PoolResrc=\"stars\"/>\r\n"
    "\t\t\t</Object>\r\n"
    "\t\t\t<Object Type=\".?AVCUserEmitter@@\" Name=\"Hand\" Animator=\"Debris\">\r\n"
    "\t\t\t\t<AABB/>\r\n"
    "\t\t\t</Object>\r\n"
    "\t\t\t<Object Type=\".?AVCGravityForce@@\" Name=\"Gravity\" Animator=\"Rects\" "
    "Gravity=\"+0.000000 -9.810000 +0.000000 +0.000000 \">\r\n"
    "\t\t\t\t<AABB/>\r\n"
    "\t\t\t</Object>\r\n"
    "\t\t\t<Object Type=\".?AVCPlaneCollider@@\" Name=\"Floor\" Animator=\"Sparks\" Damping=\"+0.500000\">\r\n"
    "\t\t\t\t<AABB/>\r\n"
    "\t\t\t</Object>\r\n"
    "\t\t\t<Object Type=\".?AVCUserForce@@\" Name=\"Wind\" Animator=\"Debris\">\r\n"
    "\t\t\t\t<AABB/>\r\n"
    "\t\t\t</Object>\r\n"
    "\t\t</AttachedObjects>\r\n"
    "\t</Object>\r\n"
    "</GantrovaScene>\r\n";

TEST_F(EntrySceneTest, ASceneOfTheElevenClassesLoadsAndSavesBackAsTheSameText)
{
    // The scene names this pool twice, for the static renderer and the pool emitter, so it has to
    // exist before loading. Its points at x = -1 and 1 give the box a centre of 0 and a half width
    // of 1, the +1.000000 in SpcExt.
    Pool("stars", {CVector(-1, 0, 0, 1), CVector(1, 0, 0, 1)});
    CCurrentTempFolder folder("particle-scene");
    // The temporary stream is closed at the end of this statement, so the whole text is on disk
    // before the scene is loaded. Binary mode keeps the line ends as written.
    std::ofstream("particles.xml", std::ios::binary) << kElevenClasses;
    const SEngineCaught loaded = CatchEngineException([&] { World().LoadScene("particles.xml", Root()); });
    ASSERT_FALSE(loaded.thrown) << loaded.id << " " << loaded.info << " " << loaded.thrower;

    // Every class by its own loader, the triangles included, the emitters and forces on their renderers.
    const auto* stars = dynamic_cast<CStaticParticleRenderer*>(
        dynamic_cast<CBaseObject*>(World().FindObject("Stars", nullptr, NGantrova::RTTI_STATICPARTICLERENDERER)));
    ASSERT_NE(nullptr, stars);
    EXPECT_EQ(CStaticParticleRenderer::SHAPE_TRIANGLE, stars->Shape());
    const auto* rects = dynamic_cast<CBillBoardParticleRenderer*>(
        dynamic_cast<CBaseObject*>(World().FindObject("Rects", nullptr, NGantrova::RTTI_BILLBOARDPARTICLERENDERER)));
    ASSERT_NE(nullptr, rects);
    // Spout and Jet name Rects as their animator, and so does the one force Gravity.
    EXPECT_EQ(2u, rects->Emitters().size());
    EXPECT_EQ(1u, rects->Forces().size());
    const auto* debris = dynamic_cast<CMeshParticleRendererFfp*>(
        dynamic_cast<CBaseObject*>(World().FindObject("Debris", nullptr, NGantrova::RTTI_MESHPARTICLERENDERERFFP)));
    ASSERT_NE(nullptr, debris);
    EXPECT_EQ(1u, debris->CompiledMesh()->_AttributeRangeNumber());

    World().SaveScene("saved.xml", Root());
    // The left side is a plain pointer, but the string on the right makes this a comparison of the
    // characters.
    EXPECT_EQ(kElevenClasses, ReadText("saved.xml"));
}

// The creator by type id builds the renderer from its record, and one whose mesh is missing leaves nothing behind.
TEST_F(EntrySceneTest, TheMeshRendererIsMadeByItsTypeId)
{
    CTransformationNode* node = new CTransformationNode("Fx", Root(), CMatrix4x3(), CMatrix4x3());
    // The same mesh is named twice on purpose: the names are not merged, so the compiled mesh gets
    // two attribute ranges and the list keeps both entries.
    const char* names[] = {"cube.3do", "cube.3do"};
    const NGantrova::SCreateMeshParticleRenderer record{node, 6, 2, names};
    IBaseObject* made = nullptr;
    const SEngineCaught creation = CatchEngineException(
        [&] { made = World().CreateObject("Debris", NGantrova::RTTI_MESHPARTICLERENDERERFFP, &record); });
    ASSERT_FALSE(creation.thrown) << creation.id << " " << creation.info;
    auto* debris = dynamic_cast<CMeshParticleRendererFfp*>(made);
    ASSERT_NE(nullptr, debris);
    EXPECT_EQ(node, debris->_ParentNode());
    EXPECT_EQ(6u, debris->Pool()->ParticleCount());
    EXPECT_EQ(2u, debris->CompiledMesh()->_AttributeRangeNumber());
    EXPECT_EQ(std::vector<std::string>({"cube.3do", "cube.3do"}), debris->MeshNames());
    // Has to happen before the failing creation below, which expects the node to have no object
    // left.
    delete made;

    const char* missing[] = {"cube.3do", "nowhere.3do"};
    const NGantrova::SCreateMeshParticleRenderer lost{node, 6, 2, missing};
    const SEngineCaught refused =
        CatchEngineException([&] { World().CreateObject("Lost", NGantrova::RTTI_MESHPARTICLERENDERERFFP, &lost); });
    EXPECT_EQ(long(NGantrova::RESRC_NOT_FOUND), refused.id);
    EXPECT_EQ(nullptr, node->FirstObj()) << "the refused renderer was freed";
    delete node;
}

// Each renderer draws one particle of its own colour in its own place; the listener of the plug-in takes the
// programs and the declaration through the reset, after which the frame is the same.
TEST_F(EntrySceneTest, TheThreeRenderersDrawAfterAResetAsBefore)
{
    // An empty log lets the search below ask for position 0, which means that the begin line is
    // the first thing written.
    m_debug.lines.clear();
    NParticleSystem::DeviceResetListener().InitVertexShader();
    EXPECT_EQ(0u, m_debug.lines.find("GanParticleSystem::InitVertexShader() Begin\n")) << m_debug.lines;

    CTransformationNode* node = new CTransformationNode("Fx", Root(), CMatrix4x3(), CMatrix4x3());
    auto* rects = new CBillBoardParticleRenderer("Rects", NGantrova::SCreateParticleRenderer{node, 4});
    rects->_EffectContainer().Effect("plain.fx");
    rects->_EffectContainer().Texture("white.vyr", 0);
    PutParticle(*rects->Pool(), 0, CVector(-4, 4, 5, 1));
    rects->_SetRing(0, 1);

    // The second star would fall on the centre of the picture, but z = -10 keeps it out of view.
    // The check for a black centre pixel below depends on that.
    Pool("stars", {CVector(4, 4, 5, 1), CVector(0, 0, -10, 1)});
    auto* stars = new CStaticParticleRenderer("Stars", NGantrova::SCreateStaticParticleRenderer{node, "stars", 0});
    // In Direct3D's numbering, cull mode 1 is no culling, colour operation 2 selects the first
    // argument and argument 0 is the diffuse colour. Pixels therefore take the vertex colour
    // unchanged.
    AddEffect("vertexcolour.fx", NObjectsFiles::Effect("SOL0", {},
                                                       "pass P0\nrender CULLMODE 1\nrender ZENABLE 0\n"
                                                       "stage 0 COLOROP 2\nstage 0 COLORARG1 0\n"));
    AddEffect("lit.fx", NObjectsFiles::Effect("SOL0", {}, NObjectsFiles::kLitPass));
    // Mounted again because both effects were added after SetUp, and the renderers ask for them by
    // name next.
    Mount();
    stars->_EffectContainer().Effect("vertexcolour.fx");
    D3DMATERIAL8 material = stars->_EffectContainer().Material();
    // The frames are drawn with an empty light list, so the emissive colour is what shows. The
    // material is a copy and takes effect when it is handed back.
    material.Emissive = {0, 1, 0, 1};
    stars->_EffectContainer().Material(material);

    const char* cube[] = {"cube.3do"};
    auto* debris = new CMeshParticleRendererFfp("Debris", NGantrova::SCreateMeshParticleRenderer{node, 4, 1, cube});
    debris->_EffectContainer().Effect("lit.fx");
    material = debris->_EffectContainer().Material();
    material.Emissive = {0, 0, 1, 1};
    debris->_EffectContainer().Material(material);
    const float identity[4] = {0, 0, 0, 1};
    PutParticle(*debris->Pool(), 0, CVector(0, -4, 5, 1));
    // The previous and the current orientation both get the identity quaternion, with w last, so
    // blending between them cannot turn the cube.
    std::memcpy(debris->Pool()->Record(0) + NParticleLayout::kPreviousOrientation, identity, 16);
    std::memcpy(debris->Pool()->Record(0) + NParticleLayout::kOrientation, identity, 16);
    debris->_SetRing(0, 2);

    const scratchvector<CBaseLight*> none;
    const auto frame = [&]
    {
        Clear();
        EXPECT_EQ(2u, rects->RenderParticles(none, {1, 0, 0.02f}));
        EXPECT_EQ(2u, stars->RenderParticles(none, {1, 0, 0}));
        // A cube has six faces of two triangles, so 12 means that one cube was drawn.
        EXPECT_EQ(12u, debris->RenderParticles(none, {1, 0, 0}));
        return Viewport();
    };
    const std::vector<std::uint32_t> before = frame();
    // White at the upper left, green at the upper right, blue below the middle.
    EXPECT_EQ(0xFFFFFFu, before[16 * kSize + 16]);
    // A unit covers four pixels around the centre at 32: the column is 32 + 4x and the row 32 -
    // 4y. The star at (4, 4) lands in column 48 of row 16, the cube at (0, -4) in column 32 of row
    // 48.
    EXPECT_EQ(0x00FF00u, before[16 * kSize + 48]);
    EXPECT_EQ(0x0000FFu, before[48 * kSize + 32]);
    EXPECT_EQ(0u, before[32 * kSize + 32]);

    m_graphics->RegisterDeviceResetListener(NParticleSystem::DeviceResetListener());
    // Direct3D resets a device outside a scene, so the open one is ended here and a new one begun
    // afterwards. The reset also loses the viewport, which is set again with the transforms.
    RenderDevice()->EndScene();
    m_debug.lines.clear();
    m_graphics->Reset(Windowed());
    m_graphics->UnregisterDeviceResetListener(NParticleSystem::DeviceResetListener());
    RenderDevice()->BeginScene();
    m_graphics->Viewport({0, 0, kSize, kSize, 0.0f, 1.0f});
    // The device forgot its transforms; the next frame's camera sets them again.
    m_renderer->SetViewMatrix(CMatrix4x4());
    m_renderer->SetProjectionMatrix(Orthographic());
    const char* const order[] = {
        "GanParticleSystem::KillVertexShader() Begin\n", "GanParticleSystem::KillVertexShader() Done\n",
        "GanParticleSystem::InitVertexShader() Begin\n", "GanParticleSystem::InitVertexShader() Done\n"};
    std::size_t at = 0;
    for (const char* line : order)
    {
        const std::size_t found = m_debug.lines.find(line, at);
        EXPECT_NE(std::string::npos, found) << line << " in order in " << m_debug.lines;
        // The next search starts behind the line just found, which enforces the order. A line that
        // is not found leaves the position alone, so the later ones are still checked.
        at = found == std::string::npos ? at : found + 1;
    }
    EXPECT_NE(0u, NMeshParticleDeclaration::Handle());
    EXPECT_NE(nullptr, NIndexedPaletteShader::State().linker);
    EXPECT_NE(0u, NIndexedPaletteShader::State().declaration);

    const std::vector<std::uint32_t> after = frame();
    if (after != before)
    {
        KeepViewport(before, ".before");
        KeepViewport(after, ".after");
    }
    // Compared inside EXPECT_TRUE, so a failure does not print the pixel lists; the two pictures
    // kept above show the difference instead.
    EXPECT_TRUE(after == before);
    if (std::getenv("KEEP_FRAMES"))
        KeepViewport(after);
    // Takes the three renderers with it while the device and the resource manager still exist,
    // before TearDown gives back the star pool.
    delete node;
}
} // namespace
