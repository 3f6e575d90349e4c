/*
 * Checks how mesh fragments are drawn as particles through the fixed-function pipeline, and how
 * the shader fragments for indexed palettes are set up. The fixture mounts small meshes and an
 * effect, and makes the vertex declaration that drawing depends on. A test then builds a renderer,
 * writes pool records directly or spawns them, sets the ring, renders, and compares the triangle
 * count with what the counting device recorded. Most tests leave one particle more in the ring
 * than they expect to see, because the fill limit rounds the number drawn down. The last group
 * starts and stops the shader state by hand and has no renderer.
 */
#include "DirectionalLight.h"
#include "MeshParticleRendererFfp.h"
#include "MeshParticleShader.h"
#include "RendererFixture.h"
#include "ResrcCompiledMesh.h"
#include "TransformationNode.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <memory>
#include <set>

namespace
{
// Copied byte for byte into the particle records, so it has to stay four floats in the order x, y,
// z, w, 16 bytes in all.
struct SQuat
{
    float x, y, z, w;
};
const SQuat kIdentity{0, 0, 0, 1};

// A turn by the angle about y, as a unit quaternion.
SQuat AboutY(float radians)
{
    // A unit quaternion holds half the angle: a quarter turn has sine and cosine of 45°, both
    // about 0.7071.
    return {0, std::sin(radians / 2), 0, std::cos(radians / 2)};
}

// The row-vector matrix of a turn about y, as the fixed-function pipeline takes it: z goes to x for +90°.
std::array<float, 9> TurnAboutY(float radians)
{
    const float c = std::cos(radians), s = std::sin(radians);
    // Stored row by row, so element (row, column) is at 3 x row + column.
    return {c, 0, -s, 0, 1, 0, s, 0, c};
}

// Supplies renderers on nodes of their own and helpers that write pool records and read the
// device's log.
class MeshRendererTest : public ParticleRenderTest
{
protected:
    void SetUp() override
    {
        ParticleRenderTest::SetUp();
        AddMesh("cube.3do", NObjectsFiles::MeshObject("cube", {NObjectsFiles::CubeLevel()}));
        // Twenty small pieces of one to twenty triangle pairs, to tell the ranges apart.
        for (unsigned i = 0; i < 20; ++i)
            AddMesh(PieceName(i), NObjectsFiles::MeshObject("piece", {NObjectsFiles::GridLevel(2 * (i + 1))}));
        AddEffect("lit.fx", NObjectsFiles::Effect("SOL0", {}, NObjectsFiles::kLitPass));
        Mount();
        // RenderParticles returns 0 without this declaration, so it is made before any test draws.
        NMeshParticleDeclaration::Init();
    }

    static std::string PieceName(unsigned i) { return "piece" + std::to_string(i) + ".3do"; }

    // Gives every renderer a node of its own, which is what lets Drop delete the pair through the
    // parent. An empty list of meshes is allowed.
    CMeshParticleRendererFfp* Renderer(const std::vector<std::string>& meshes, unsigned capacity = 8,
                                       const char* name = "Debris")
    {
        std::vector<const char*> names;
        // The pointers refer to the caller's strings, which outlive the constructor call; the
        // table itself is gone when this function returns.
        for (const std::string& mesh : meshes)
            names.push_back(mesh.c_str());
        CTransformationNode* node = new CTransformationNode(name, Root(), CMatrix4x3(), CMatrix4x3());
        auto* renderer = new CMeshParticleRendererFfp(
            name, NGantrova::SCreateMeshParticleRenderer{node, capacity, unsigned(names.size()), names.data()});
        // Drawing without an effect throws, so each renderer gets one here.
        renderer->_EffectContainer().Effect("lit.fx");
        return renderer;
    }
    // Deletes the parent node, and the object goes with it. Nothing else may hang on that node
    // that a test still needs.
    static void Drop(CBaseObject* object) { delete object->_ParentNode(); }

    // A live record at the index: where it was and is, how it was and is turned, its age and fragment.
    static void Put(CMeshParticleRendererFfp& renderer, unsigned index, const CVector& previous,
                    const CVector& position, const SQuat& before, const SQuat& now, float age = 0.0f,
                    std::uint32_t fragment = 0, std::uint32_t flags = 0)
    {
        // PutParticle comes first and fills the common fields; the copies after it set the fields
        // that only matter here, at their byte offsets in the packed record. In the other order
        // they could be overwritten.
        PutParticle(*renderer.Pool(), index, position, CVector(0, 0, 0, 0), age, flags);
        std::uint8_t* record = renderer.Pool()->Record(index);
        std::memcpy(record + NParticleLayout::kPreviousPosition, &previous, 16);
        std::memcpy(record + NParticleLayout::kPreviousOrientation, &before, 16);
        std::memcpy(record + NParticleLayout::kOrientation, &now, 16);
        std::memcpy(record + CMeshParticleRendererFfp::kFragmentOffset, &fragment, 4);
    }

    // The matrices set for the state since the list was cleared, in order.
    std::vector<D3DMATRIX> Transforms(DWORD state)
    {
        std::vector<D3DMATRIX> set;
        for (const CCountingDevice::STransformWrite& write : Device().transformWrites)
            if (write.state == state)
                set.push_back(write.matrix);
        return set;
    }

    // Empties the logs of draws, transforms, lights and stream strides, and switches on the
    // recording of transforms, so Transforms depends on this call. The lists of shaders made,
    // deleted and set are left alone.
    void ClearRecords()
    {
        Device().draws.clear();
        Device().indexedDraws.clear();
        Device().transformWrites.clear();
        Device().recordTransforms = true;
        Device().lightSwitches.clear();
        Device().streamStrides.clear();
    }

    // Compares the three low bytes one by one and ignores the top byte, so alpha does not matter.
    static ::testing::AssertionResult NearColour(std::uint32_t expected, std::uint32_t drawn, int tolerance)
    {
        for (int shift : {0, 8, 16})
            if (std::abs(int((expected >> shift) & 0xFF) - int((drawn >> shift) & 0xFF)) > tolerance)
                return ::testing::AssertionFailure() << std::hex << drawn << " for " << expected;
        return ::testing::AssertionSuccess();
    }

    scratchvector<CBaseLight*> m_noLights;
};

TEST_F(MeshRendererTest, TheFillLimitLeavesOneParticleUndrawnAndEachOtherTakesOneDraw)
{
    struct SCase
    {
        const char* name;
        unsigned capacity;
        unsigned live;
        unsigned draws;
    };
    // (live x 0xFFFF) / 0x10000, in 64 bits: 70,000 would wrap 32 bits and draw 4,462.
    const SCase cases[] = {{"one live particle", 8, 1, 0},
                           {"two live particles", 8, 2, 1},
                           {"70,000 live particles", 70001, 70000, 69998}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CMeshParticleRendererFfp* renderer = Renderer({PieceName(0)}, c.capacity);
        // Alive, fragment 0, behind the eye where they are clipped away.
        for (unsigned i = 0; i < c.live; ++i)
            PutParticle(*renderer->Pool(), i, CVector(0, 0, -10, 1));
        // Head and live count are set directly, which avoids 70,000 spawns. The capacity of 70,001
        // leaves one record free.
        renderer->_SetRing(0, c.live);
        ClearRecords();
        // The result counts triangles, and piece 0 has two, so it is twice the number of draws.
        EXPECT_EQ(2 * c.draws, renderer->RenderParticles(m_noLights, {1, 0, 0}));
        EXPECT_EQ(c.draws, Device().indexedDraws.size());
        Drop(renderer);
    }
}

// Only the first 17 of the 20 meshes are compiled, one attribute range each, and new particles are
// dealt the ranges in rotation.
TEST_F(MeshRendererTest, TwentyNamesCompileSeventeenRangesThatTheParticlesTakeInTurn)
{
    std::vector<std::string> names;
    for (unsigned i = 0; i < 20; ++i)
        names.push_back(PieceName(i));
    CMeshParticleRendererFfp* renderer = Renderer(names, 32);
    CResrcCompiledMesh* mesh = renderer->CompiledMesh();
    ASSERT_NE(nullptr, mesh);
    ASSERT_EQ(17u, mesh->AttributeRangeNumber());
    EXPECT_EQ(CMeshParticleRendererFfp::kVertexFormat, mesh->FVF());
    // Position 12 bytes, normal 12, texture coordinates 8 and one more float 4: 36 in all. The
    // offsets 20 and 32 below follow from this, as the normal's z and the last float.
    EXPECT_EQ(36u, mesh->VertexSize());

    // Range j holds piece j: 2 (j + 1) triangles of three vertices each, with 4j + 23 in every last float.
    auto* vertices = static_cast<const std::uint8_t*>(mesh->LockVertexBuffer());
    for (unsigned j = 0; j < 17; ++j)
    {
        const SAttributeRange& range = mesh->_AttributeRange(j);
        EXPECT_EQ(2 * (j + 1), range.faceCount) << j;
        // No vertices are shared between triangles: range 2 has 6 triangles and therefore 18
        // vertices.
        EXPECT_EQ(6 * (j + 1), range.vertexCount) << j;
        for (std::uint32_t v = 0; v < range.vertexCount; ++v)
        {
            float last = 0;
            // vertexStart counts vertices from the start of the whole buffer, so it is added
            // before multiplying by the stride.
            std::memcpy(&last, vertices + (range.vertexStart + v) * 36 + 32, 4);
            ASSERT_EQ(float(4 * j + 23), last) << "range " << j << " vertex " << v;
        }
        float normalZ = 0;
        std::memcpy(&normalZ, vertices + range.vertexStart * 36 + 20, 4);
        EXPECT_EQ(0.0f, normalZ) << "the pieces have no normals, which stay zero";
    }
    // The buffer must be unlocked again before the draws below use it.
    mesh->UnlockVertexBuffer();

    std::vector<std::uint32_t> taken;
    // One more particle than there are ranges, so the last one shows the return to fragment 0.
    for (unsigned i = 0; i < 18; ++i)
    {
        SParticleSpawn spawn;
        spawn.position = CVector(0, 0, 5, 1);
        std::uint8_t* record = renderer->AddParticle(spawn);
        ASSERT_NE(nullptr, record);
        std::uint32_t fragment = 0;
        std::memcpy(&fragment, record + CMeshParticleRendererFfp::kFragmentOffset, 4);
        taken.push_back(fragment);
    }
    std::vector<std::uint32_t> expected;
    for (std::uint32_t j = 0; j < 17; ++j)
        expected.push_back(j);
    expected.push_back(0);
    EXPECT_EQ(expected, taken);

    // Each particle draws its own range.
    ClearRecords();
    EXPECT_GT(renderer->RenderParticles(m_noLights, {1, 0, 0}), 0u);
    // The limit gives 18 x 65535 / 65536 = 17.99, cut to 17. The particle left out is the second
    // one with fragment 0, so each range is drawn exactly once.
    ASSERT_EQ(17u, Device().indexedDraws.size());
    for (unsigned j = 0; j < 17; ++j)
    {
        const SAttributeRange& range = mesh->_AttributeRange(j);
        // The range counts its start in faces and the draw counts in indices, hence the factor 3.
        EXPECT_EQ(
            (CCountingDevice::SIndexedDraw{range.vertexStart, range.vertexCount, 3 * range.faceStart, range.faceCount}),
            Device().indexedDraws[j]);
    }
    // The vertex stream is set once for all 17 draws.
    EXPECT_EQ(std::vector<UINT>({36}), Device().streamStrides);
    Drop(renderer);
}

TEST_F(MeshRendererTest, TheCompiledMeshIsNamedByTheMeshesAndEveryDigitOfTheAddress)
{
    CMeshParticleRendererFfp* renderer = Renderer({PieceName(0), PieceName(1)});
    char address[32];
    // Lower-case hexadecimal at the full width of a pointer, joined to the last mesh name without
    // a separator. The address tells apart two renderers with the same meshes, which would
    // otherwise ask for a resource of the same name.
    std::snprintf(address, sizeof address, "%" PRIxPTR, reinterpret_cast<std::uintptr_t>(renderer));
    EXPECT_EQ("CMeshParticleRendererFfp|piece0.3do|piece1.3do" + std::string(address),
              renderer->CompiledMesh()->ResrcName());
    EXPECT_NE(std::string::npos, m_debug.lines.find("CMeshParticleRendererFfp::LoadMeshes()\n"));
    // A second renderer of the same meshes has a mesh of its own.
    CMeshParticleRendererFfp* other = Renderer({PieceName(0), PieceName(1)}, 8, "Other");
    EXPECT_NE(renderer->CompiledMesh(), other->CompiledMesh());
    Drop(other);
    Drop(renderer);
}

TEST_F(MeshRendererTest, TheMeshesSaveAndReadBackByTheirNames)
{
    // Separates the number of names given from the count saved and the number read back, which
    // differ beyond 17 meshes.
    struct SCase
    {
        const char* name;
        unsigned names;
        // What the element holds after the count.
        unsigned count;
        unsigned readBack;
    };
    const SCase cases[] = {{"two names", 2, 2, 2}, {"twenty names", 20, 17, 17}, {"no names", 0, 0, 0}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::string> names;
        for (unsigned i = 0; i < c.names; ++i)
            names.push_back(PieceName(i));
        CMeshParticleRendererFfp* renderer = Renderer(names, 12);
        const std::string text = ObjectsSavedText(*renderer);
        std::string flat = text;
        // Indentation depends on how deep the element lies, so the tabs are removed before the
        // text is compared.
        flat.erase(std::remove(flat.begin(), flat.end(), '\t'), flat.end());
        std::string content = std::to_string(c.count) + "\r\n";
        // All names are written even when the count is smaller: twenty names are saved under the
        // count 17, and the reader stops after the first 17.
        for (const std::string& name : names)
            content += name + "\r\n";
        EXPECT_NE(std::string::npos, flat.find("<MeshFragments>\r\n" + content + "</MeshFragments>")) << text;
        EXPECT_NE(std::string::npos, text.find("ParticleCount=\"12\"")) << text;
        EXPECT_NE(std::string::npos, text.find("Path=\"lit.fx\"")) << text;

        // The parser gets the text from the object's own element on, without whatever the saved
        // text has before it.
        const std::size_t start = text.find("<Object");
        ASSERT_NE(std::string::npos, start) << text;
        SObjectsElement element(text.substr(start));
        CTransformationNode* other = new CTransformationNode("Other", Root(), CMatrix4x3(), CMatrix4x3());
        CMeshParticleRendererFfp* back = nullptr;
        // Caught here so that a failure prints the engine's message together with the saved text;
        // back stays null in that case.
        const SEngineCaught failed = CatchEngineException([&] { back = new CMeshParticleRendererFfp(*element.node, other); });
        ASSERT_FALSE(failed.thrown) << failed.info << failed.callers << text;
        EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + c.readBack), back->MeshNames());
        EXPECT_EQ(12u, back->Pool()->ParticleCount());
        EXPECT_EQ(std::string("lit.fx"), back->_EffectContainer().Effect());
        EXPECT_EQ(c.readBack, back->CompiledMesh()->_AttributeRangeNumber());
        // The node takes the renderer that was read back with it.
        delete other;
        Drop(renderer);
    }
}

TEST_F(MeshRendererTest, AWrongCountOrAMissingMeshIsAClearErrorThatLeavesNothing)
{
    CTransformationNode* node = new CTransformationNode("Node", Root(), CMatrix4x3(), CMatrix4x3());
    unsigned open = 0;
    // The number of open resources is the baseline. After three failed constructions it must be
    // the same, or a failure has left a pool or compiled mesh open.
    Manager().VisitResources([&open](CBaseResrc&) { ++open; });
    SObjectsElement missing("<Object Type=\".?AVCMeshParticleRendererFfp@@\" Name=\"Lost\">\r\n"
                            "<MeshFragments>\r\n1\r\nnowhere.3do\r\n</MeshFragments>\r\n</Object>\r\n");
    // If the constructor throws, C++ frees the memory but does not run the object's own
    // destructor. What the constructor acquired up to then has to be given back by members, bases
    // or its own handling.
    const SEngineCaught lost = CatchEngineException([&] { new CMeshParticleRendererFfp(*missing.node, node); });
    EXPECT_EQ(long(NGantrova::RESRC_NOT_FOUND), lost.id);
    EXPECT_NE(std::string::npos, lost.info.find("nowhere.3do")) << lost.info;
    EXPECT_NE(std::string::npos, lost.info.find("Object: Lost\n")) << lost.info;
    for (const char* line : {"351", "153"})
        EXPECT_NE(std::string::npos, lost.callers.find(line)) << line << " in " << lost.callers;
    EXPECT_NE(std::string::npos, lost.callers.find("World\\Objects\\Particles\\MeshParticleRendererFfp"));
    // A count beyond the names reads on past the element's text, which names no mesh either.
    SObjectsElement longer("<Object Type=\".?AVCMeshParticleRendererFfp@@\" Name=\"Long\" ParticleCount=\"4\">\r\n"
                           "<MeshFragments>\r\n4000000000\r\npiece3.3do\r\n</MeshFragments>\r\n</Object>\r\n");
    // The one name listed is a real mesh, so the failure comes from going on after it. The count
    // of 4,000,000,000 fits 32 unsigned bits but would be negative as a signed number.
    const SEngineCaught counted = CatchEngineException([&] { new CMeshParticleRendererFfp(*longer.node, node); });
    EXPECT_EQ(long(NGantrova::RESRC_NOT_FOUND), counted.id);
    EXPECT_NE(std::string::npos, counted.info.find("Object: Long\n")) << counted.info;
    const char* names[] = {"nowhere.3do"};
    const SEngineCaught made = CatchEngineException(
        [&] {
            new CMeshParticleRendererFfp("Made", NGantrova::SCreateMeshParticleRenderer{node, 4, 1, names});
        });
    EXPECT_EQ(long(NGantrova::RESRC_NOT_FOUND), made.id);
    EXPECT_NE(std::string::npos, made.callers.find("87")) << made.callers;
    unsigned after = 0;
    Manager().VisitResources([&after](CBaseResrc&) { ++after; });
    EXPECT_EQ(open, after) << "neither the pool nor the compiled mesh is left behind";
    // The failed renderers have also taken themselves off the node.
    EXPECT_EQ(nullptr, node->FirstObj());
    delete node;
}

// A start and an end orientation, the weight w of the end one, and the turn about y that the drawn
// matrix must show.
struct STurnCase
{
    const char* name;
    SQuat before;
    SQuat now;
    float w;
    // The expected rotation rows, from a turn about y.
    float radians;
};

// Position is blended in a straight line and orientation along the arc between the two
// quaternions, so half the weight means half the angle.
TEST_F(MeshRendererTest, EachParticleIsPlacedAndTurnedBetweenItsTwoStates)
{
    const float quarter = 3.14159265f / 2;
    // The half angle is 0.00075, just under the limit of 0.001. Interpolating would turn by
    // 0.00075 at half weight, far more than the tolerance of 0.00001, so the test can tell the
    // difference.
    const SQuat tiny = AboutY(0.0015f);
    const SQuat quarterTurn = AboutY(quarter);
    const STurnCase cases[] = {
        {"half way from none to a quarter turn is an eighth", kIdentity, quarterTurn, 0.5f, quarter / 2},
        {"a quarter of the way", kIdentity, quarterTurn, 0.25f, quarter / 4},
        {"equal turns keep the previous one", quarterTurn, quarterTurn, 0.5f, quarter},
        // sin of the half angle between them is below 0.001: not interpolated at all.
        {"nearly equal turns keep the previous one", kIdentity, tiny, 0.5f, 0.0f},
        // The negated quaternion is the same quarter turn; without a sign flip the way is the long one, 135° back.
        {"no sign flip",
         kIdentity,
         {-quarterTurn.x, -quarterTurn.y, -quarterTurn.z, -quarterTurn.w},
         0.5f,
         -3 * quarter / 2},
    };
    for (const STurnCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CMeshParticleRendererFfp* renderer = Renderer({"cube.3do"});
        Put(*renderer, 0, CVector(0, 0, 4, 1), CVector(2, 4, 8, 1), c.before, c.now, 0.375f);
        // Two live records, of which the limit draws one: the record written above.
        renderer->_SetRing(0, 2);
        ClearRecords();
        // A cube has 12 triangles, so this is one draw.
        EXPECT_EQ(12u, renderer->RenderParticles(m_noLights, {c.w, 1 - c.w, 0.02f}));
        const std::vector<D3DMATRIX> world = Transforms(D3DTS_WORLD);
        ASSERT_EQ(1u, world.size());
        const std::array<float, 9> rotation = TurnAboutY(c.radians);
        for (int row = 0; row < 3; ++row)
        {
            for (int column = 0; column < 3; ++column)
                EXPECT_NEAR(rotation[3 * row + column], world[0].m[row][column], 1e-5f) << row << column;
            EXPECT_EQ(0.0f, world[0].m[row][3]);
        }
        // At w = 0.25 the particle is a quarter of the way from (0, 0, 4) to (2, 4, 8), at (0.5,
        // 1, 5). A row-vector matrix keeps the translation in its last row.
        EXPECT_FLOAT_EQ(2 * c.w, world[0].m[3][0]);
        EXPECT_FLOAT_EQ(4 * c.w, world[0].m[3][1]);
        EXPECT_FLOAT_EQ(4 + 4 * c.w, world[0].m[3][2]);
        EXPECT_FLOAT_EQ(1.0f, world[0].m[3][3]);
        // The age goes to stage 1's texture matrix, everything else of it 0.
        const std::vector<D3DMATRIX> texture = Transforms(D3DTS_TEXTURE1);
        ASSERT_EQ(1u, texture.size());
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                EXPECT_EQ(row == 2 && column == 0 ? 0.375f : 0.0f, texture[0].m[row][column]) << row << column;
        Drop(renderer);
    }
}

TEST_F(MeshRendererTest, DeadParticlesAreSkippedAndTheRingWrapsAtThePoolsEnd)
{
    // Fragments 0, 1 and 2 have 2, 4 and 6 triangles.
    CMeshParticleRendererFfp* renderer = Renderer({PieceName(0), PieceName(1), PieceName(2)}, 5);
    // Behind the eye, so nothing reaches the picture; only the counts matter here.
    const CVector at(0, 0, -10, 1);
    Put(*renderer, 3, at, at, kIdentity, kIdentity, 0, 0);
    Put(*renderer, 4, at, at, kIdentity, kIdentity, 0, 1, SParticle::FLAG_DEAD);
    Put(*renderer, 0, at, at, kIdentity, kIdentity, 0, 2);
    Put(*renderer, 1, at, at, kIdentity, kIdentity, 0, 1);
    // Four live from index 3 on: the limit draws 3, 4 and 0, of which 4 is dead; 1 is left out.
    renderer->_SetRing(3, 4);
    ClearRecords();
    EXPECT_EQ(2u + 6u, renderer->RenderParticles(m_noLights, {1, 0, 0}));
    ASSERT_EQ(2u, Device().indexedDraws.size());
    EXPECT_EQ(2u, Device().indexedDraws[0].primitives);
    EXPECT_EQ(6u, Device().indexedDraws[1].primitives);

    // A sorted list draws every entry in its order, the dead one still skipped.
    const SParticleSortEntry entries[3] = {{renderer->Pool()->Record(1), renderer, 1},
                                           {renderer->Pool()->Record(4), renderer, 2},
                                           {renderer->Pool()->Record(0), renderer, 3}};
    ClearRecords();
    // The fill limit does not apply to a sorted list: record 1, left out before, now draws its 4
    // triangles, record 4 is dead and record 0 draws 6.
    EXPECT_EQ(4u + 6u, renderer->RenderSortedParticles(m_noLights, {1, 0, 0}, entries, 3));
    ASSERT_EQ(2u, Device().indexedDraws.size());
    EXPECT_EQ(4u, Device().indexedDraws[0].primitives);
    // An empty list may come with a null pointer.
    EXPECT_EQ(0u, renderer->RenderSortedParticles(m_noLights, {1, 0, 0}, nullptr, 0));
    Drop(renderer);
}

// Lights are device state that would carry over into later draws, so the renderer has to switch
// off exactly those it switched on.
TEST_F(MeshRendererTest, TheLightsOfTheDrawAreSwitchedOffAfterIt)
{
    CMeshParticleRendererFfp* renderer = Renderer({"cube.3do"});
    Put(*renderer, 0, CVector(0, 0, 5, 1), CVector(0, 0, 5, 1), kIdentity, kIdentity);
    renderer->_SetRing(0, 2);
    std::vector<CDirectionalLight*> made;
    scratchvector<CBaseLight*> lights;
    for (const char* name : {"Sun", "Moon"})
    {
        CTransformationNode* node = new CTransformationNode(name, Root(), CMatrix4x3(), CMatrix4x3());
        made.push_back(new CDirectionalLight(name, node, CVector(0, 0, 0, 1), CVector(1, 1, 1, 0)));
        lights.push_back(made.back());
    }
    ClearRecords();
    EXPECT_EQ(12u, renderer->RenderParticles(lights, {1, 0, 0}));
    const DWORD sun = made[0]->_LightIndex(), moon = made[1]->_LightIndex();
    // All lights go on in list order before the draw and go off in the same order after it.
    EXPECT_EQ((std::vector<CCountingDevice::SLightSwitch>{{sun, true}, {moon, true}, {sun, false}, {moon, false}}),
              Device().lightSwitches);

    // Also when the draw fails for want of an effect.
    renderer->_EffectContainer() = CEffectContainer();
    ClearRecords();
    const SEngineCaught noEffect = CatchEngineException([&] { renderer->RenderParticles(lights, {1, 0, 0}); });
    EXPECT_TRUE(noEffect.thrown);
    // This error has the id 0, which is why thrown is checked on its own: the id would not tell it
    // from success.
    EXPECT_EQ(0, noEffect.id);
    EXPECT_NE(std::string::npos, noEffect.info.find("No effect specified !")) << noEffect.info;
    // The same four switches as in the successful draw, so the lights are put out on the way of
    // the exception too.
    EXPECT_EQ((std::vector<CCountingDevice::SLightSwitch>{{sun, true}, {moon, true}, {sun, false}, {moon, false}}),
              Device().lightSwitches);
    EXPECT_TRUE(Device().indexedDraws.empty());
    for (CDirectionalLight* light : made)
        Drop(light);
    Drop(renderer);
}

// An empty mesh list still gives a compiled mesh, with no ranges. Spawning has to cope with zero
// fragments to choose from, and drawing has to stop before it touches the lights.
TEST_F(MeshRendererTest, ARendererWithoutMeshesDrawsNothingAndItsParticlesStillLive)
{
    CMeshParticleRendererFfp* renderer = Renderer({}, 8);
    ASSERT_NE(nullptr, renderer->CompiledMesh());
    EXPECT_EQ(0u, renderer->CompiledMesh()->_AttributeRangeNumber());
    for (int i = 0; i < 3; ++i)
    {
        SParticleSpawn spawn;
        spawn.position = CVector(0, 0, 5, 1);
        ASSERT_NE(nullptr, renderer->AddParticle(spawn));
    }
    EXPECT_EQ(3u, renderer->LiveCount());
    // With no ranges there is nothing to advance to, so the next fragment stays 0 after three
    // spawns.
    EXPECT_EQ(0u, renderer->NextFragment());
    ClearRecords();
    const SEngineCaught drawn = CatchEngineException([&] { EXPECT_EQ(0u, renderer->RenderParticles(m_noLights, {1, 0, 0})); });
    EXPECT_FALSE(drawn.thrown) << drawn.id << " " << drawn.info;
    EXPECT_TRUE(Device().draws.empty());
    EXPECT_TRUE(Device().lightSwitches.empty());
    EXPECT_EQ(3u, renderer->LiveCount());
    Drop(renderer);
}

TEST_F(MeshRendererTest, WithoutItsDeclarationTheRendererDrawsNothing)
{
    CMeshParticleRendererFfp* renderer = Renderer({"cube.3do"});
    // No record is written here. The 12 triangles at the end show that an untouched record counts
    // as live and uses fragment 0.
    renderer->_SetRing(0, 2);
    // Read before Kill, which resets the handle to 0, so that it can be compared with the handle
    // the device was told to delete.
    const DWORD declaration = NMeshParticleDeclaration::Handle();
    ASSERT_NE(0u, declaration);
    NMeshParticleDeclaration::Kill();
    EXPECT_EQ(0u, NMeshParticleDeclaration::Handle());
    EXPECT_EQ(declaration, Device().shaderDeletions.back());
    ClearRecords();
    // A missing declaration is no error: the renderer returns 0 and draws nothing, and it draws
    // again once Init has run, without being rebuilt.
    EXPECT_EQ(0u, renderer->RenderParticles(m_noLights, {1, 0, 0}));
    EXPECT_TRUE(Device().draws.empty());
    NMeshParticleDeclaration::Init();
    ASSERT_NE(0u, NMeshParticleDeclaration::Handle());
    EXPECT_FALSE(Device().shaderCreations.back().function) << "a declaration without a program";
    EXPECT_EQ(12u, renderer->RenderParticles(m_noLights, {1, 0, 0}));
    // The first vertex shader the device recorded is the new declaration, so the skipped draw had
    // set none.
    EXPECT_EQ(NMeshParticleDeclaration::Handle(), Device().vertexShaders.front());
    Drop(renderer);
}

TEST_F(MeshRendererTest, OnlyTheFirstEffectContainerIsThere)
{
    CMeshParticleRendererFfp* renderer = Renderer({"cube.3do"});
    EXPECT_TRUE(renderer->WhoAreYou(NGantrova::RTTI_MESHPARTICLERENDERERFFP));
    // The renderer also answers to the type of the rotating animator, so code that looks for
    // animators finds it.
    EXPECT_TRUE(renderer->WhoAreYou(NGantrova::RTTI_ROTATINGPARTICLEANIMATOR));
    EXPECT_FALSE(renderer->WhoAreYou(NGantrova::RTTI_BILLBOARDPARTICLERENDERER));
    EXPECT_EQ(&renderer->_EffectContainer(), renderer->EffectContainer(0));
    EXPECT_EQ(1u, renderer->EffectContainerNumber());
    // There is one container, so index 1 is the first one out of range; it throws instead of
    // returning null.
    const SEngineCaught index = CatchEngineException([&] { renderer->EffectContainer(1); });
    EXPECT_EQ(1, index.id);
    EXPECT_NE(std::string::npos, index.thrower.find("World\\Objects\\Particles\\MeshParticleRendererFfp"))
        << index.thrower;
    EXPECT_NE(std::string::npos, index.thrower.find("29")) << index.thrower;
    Drop(renderer);
}

// A cube of half size 1 at (2, 0, 5), lit along the view: unturned its front face is a white square of 8 x 8
// pixels about (40, 32); turned by 45° two faces show, each at cos 45° of the light, over 2 sqrt 2 units.
TEST_F(MeshRendererTest, ATurnedCubeShowsTwoFacesLitByHalfTheirAngle)
{
    CMeshParticleRendererFfp* renderer = Renderer({"cube.3do"});
    // The end state is a full quarter turn, and the weight in each case picks the angle: 0 leaves
    // the cube unturned, 0.5 turns it by 45°. One record serves both cases.
    Put(*renderer, 0, CVector(2, 0, 5, 1), CVector(2, 0, 5, 1), kIdentity, AboutY(3.14159265f / 2));
    renderer->_SetRing(0, 2);
    CTransformationNode* node = new CTransformationNode("Sun", Root(), CMatrix4x3(), CMatrix4x3());
    // No frame runs in this test, so Transform is called by hand, first on the node and then on
    // the light, after its direction has been set.
    node->Transform();
    auto* sun = new CDirectionalLight("Sun", node, CVector(0, 0, 0, 1), CVector(1, 1, 1, 0));
    sun->Direction(CVector(0, 0, 1, 0));
    sun->Diffuse(CVector(1, 1, 1, 1));
    sun->Transform();
    scratchvector<CBaseLight*> lights;
    lights.push_back(sun);
    struct SCase
    {
        const char* name;
        float w;
        float halfWidth;
        std::uint32_t grey;
    };
    // 8 pixels for 2 units make 4 pixels a unit, so half of 2 sqrt 2 units is about 5.66 pixels.
    // White times cos 45° is 255 x 0.7071, about 180, within the tolerance of 3 from 0xB5 = 181.
    const SCase cases[] = {{"unturned", 0.0f, 4.0f, 0xFF}, {"turned by 45°", 0.5f, 4 * std::sqrt(2.0f), 0xB5}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Without this the wider or brighter picture of the case before would show around the new
        // one.
        Clear();
        EXPECT_EQ(12u, renderer->RenderParticles(lights, {c.w, 1 - c.w, 0}));
        const std::vector<std::uint32_t> drawn = Viewport();
        const std::uint32_t colour = c.grey << 16 | c.grey << 8 | c.grey;
        bool same = true;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
            {
                // Distances are taken from the pixel's centre, hence the 0.5, to the middle of the
                // cube's picture at (40, 32).
                const float dx = std::abs(x + 0.5f - 40), dy = std::abs(y + 0.5f - 32);
                // The edges are left to the rasteriser.
                if (std::abs(dx - c.halfWidth) < 1 || std::abs(dy - 4) < 1 || (c.w > 0 && dx < 1))
                    continue;
                const bool inside = dx < c.halfWidth && dy < 4;
                if (!NearColour(inside ? colour : 0, drawn[y * kSize + x], 3))
                {
                    ADD_FAILURE() << "(" << x << ", " << y
                                  << "): " << NearColour(inside ? colour : 0, drawn[y * kSize + x], 3).message();
                    same = false;
                    // Ends the outer loop as well as the inner one, so a wrong picture reports its
                    // first bad pixel and not thousands.
                    y = kSize;
                    break;
                }
            }
        // The picture is kept when a pixel was wrong, or for a passing run when KEEP_FRAMES is set
        // in the environment.
        if (!same || std::getenv("KEEP_FRAMES"))
            KeepViewport(drawn, c.w > 0 ? ".turned" : ".unturned");
    }
    Drop(sun);
    Drop(renderer);
}
} // namespace

namespace
{
// Shares the rendering fixture but makes no particles. Id is meaningful between Init and Kill,
// when the table of fragment ids is filled.
class IndexedPaletteTest : public ParticleRenderTest
{
protected:
    DWORD Id(NIndexedPaletteShader::EFragment fragment) { return NIndexedPaletteShader::State().ids[fragment]; }
};

// Follows the shader state through one life: Init finds all fragments and makes one declaration,
// chosen fragments link into programs, and Kill gives everything back.
TEST_F(IndexedPaletteTest, EveryFragmentIsFoundAndTheDeclarationMadeWithTheDevice)
{
    namespace P = NIndexedPaletteShader;
    // The log may hold shaders made earlier, and the test counts those that Init makes.
    Device().shaderCreations.clear();
    P::Init();
    const P::SState& state = P::State();
    ASSERT_NE(nullptr, state.linker);
    // A set drops duplicates, so its size equals the number of fragments only if all ids differ;
    // the check for 0 then rules out a fragment that was not found.
    std::set<DWORD> ids;
    for (DWORD id : state.ids)
        ids.insert(id);
    EXPECT_EQ(std::size_t(P::kFragmentCount), ids.size());
    EXPECT_EQ(0u, ids.count(0)) << "every fragment has an id";
    ASSERT_NE(0u, state.declaration);
    ASSERT_EQ(1u, Device().shaderCreations.size());
    EXPECT_FALSE(Device().shaderCreations[0].function) << "a declaration without a program";
    EXPECT_EQ(state.declaration, Device().shaderCreations[0].handle);
    // No key and no linked program yet: Init prepares the parts, and no program is linked at this
    // point.
    EXPECT_EQ(P::kNoKey, state.key);
    EXPECT_EQ(0u, state.linked);

    // What a drawing form would link assembles: the fragment's float as v3.
    const DWORD declaration[] = {D3DVSD_STREAM(0),
                                 D3DVSD_REG(0, D3DVSDT_FLOAT3),
                                 D3DVSD_REG(1, D3DVSDT_FLOAT3),
                                 D3DVSD_REG(2, D3DVSDT_FLOAT2),
                                 D3DVSD_REG(3, D3DVSDT_FLOAT1),
                                 D3DVSD_END()};
    // Each list starts with the transform and a copy of the texture coordinates. It then ends with
    // kNoLights, or has light fragments numbered upwards from 1 and ends with the clamp. The
    // second list mixes kinds of light, the third and fourth fill all four places with one kind.
    const std::vector<std::vector<P::EFragment>> lists = {
        {P::kTransformVertex, P::kCopyUvToOd0, P::kNoLights},
        {P::kTransformVertex, P::kCopyUvToOd0, P::kCopyUvToOd1, P::kLightDistance1, P::kLightPoint2, P::kLightPointAtt3, P::kLightDistance4,
         P::kClampDiffuse},
        {P::kTransformVertex, P::kCopyUvToOd0, P::kLightPoint1, P::kLightPoint2, P::kLightPoint3, P::kLightPoint4, P::kClampDiffuse},
        {P::kTransformVertex, P::kCopyUvToOd1, P::kLightPointAtt1, P::kLightPointAtt2, P::kLightPointAtt3, P::kLightPointAtt4,
         P::kClampDiffuse},
        {P::kTransformVertex, P::kCopyUvToOd0, P::kLightDistance1, P::kLightDistance2, P::kLightDistance3, P::kClampDiffuse},
    };
    for (const std::vector<P::EFragment>& list : lists)
    {
        std::vector<DWORD> chosen;
        for (P::EFragment fragment : list)
            chosen.push_back(Id(fragment));
        // LinkShader gets no count, so a 0 marks the end of the list. This is also why no fragment
        // may have the id 0.
        chosen.push_back(0);
        DWORD handle = 0;
        EXPECT_EQ(S_OK, state.linker->LinkShader(RenderDevice(), declaration, chosen.data(), &handle, 0, 0))
            << m_debug.lines;
        // A program made by the linker goes back through the linker, not straight to the device.
        // After a failed link the handle is still 0 and there is nothing to release.
        if (handle)
            state.linker->ReleaseShader(RenderDevice(), handle);
    }

    // The device's loss gives the declaration back through the linker and tears the linker down.
    const DWORD made = state.declaration;
    Device().shaderDeletions.clear();
    P::Kill();
    EXPECT_EQ(std::vector<DWORD>({made}), Device().shaderDeletions);
    EXPECT_EQ(nullptr, P::State().linker);
    EXPECT_EQ(0u, P::State().declaration);
    EXPECT_EQ(P::kNoKey, P::State().key);
}

// The version's low word holds major and minor number: 0x0100 is 1.0 and 0x0101 is 1.1. The first
// asks for software processing in both the state and the usage passed to the device, the second
// for neither.
TEST_F(IndexedPaletteTest, VertexProgramsBelowOnePointOneAskForSoftwareProcessing)
{
    struct SCase
    {
        DWORD version;
        bool software;
    };
    for (const SCase c : {SCase{0xFFFE0100, true}, SCase{0xFFFE0101, false}})
    {
        SCOPED_TRACE(c.version);
        Device().capsVertexShaderVersion = c.version;
        // The graphics object reads the caps again with the device's reset.
        RenderDevice()->EndScene();
        m_graphics->Reset(Windowed());
        // Reset is called outside a scene. The scene that was open before is then opened again.
        RenderDevice()->BeginScene();
        Device().shaderCreations.clear();
        NIndexedPaletteShader::Init();
        EXPECT_EQ(c.software, NIndexedPaletteShader::State().software);
        ASSERT_EQ(1u, Device().shaderCreations.size());
        EXPECT_EQ(c.software ? DWORD(D3DUSAGE_SOFTWAREPROCESSING) : 0u, Device().shaderCreations[0].usage);
        // Gives the declaration back before the next turn resets the device and calls Init again.
        NIndexedPaletteShader::Kill();
    }
}

TEST_F(IndexedPaletteTest, ABlockWithoutEveryFragmentFailsTheDevicesCreation)
{
    // A copy of the real block with one fragment cut out, from its heading to the end of its "end"
    // line; the 4 is the length of "end" and its line feed.
    std::string missing = NIndexedPaletteShader::Block();
    const std::size_t from = missing.find("fragment spf_light_pointatt_4");
    ASSERT_NE(std::string::npos, from);
    missing.erase(from, missing.find("end\n", from) + 4 - from);
    struct SCase
    {
        const char* name;
        std::string block;
    };
    // Two ways to fail, one in the linker itself and one in looking up the fragments afterwards.
    // Both have to end in the same error and leave nothing behind.
    const SCase cases[] = {{"a fragment missing", missing}, {"a block the linker refuses", "fragment\n"}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Device().shaderCreations.clear();
        const SEngineCaught caught = CatchEngineException([&] { NIndexedPaletteShader::Init(c.block.data(), c.block.size()); });
        EXPECT_EQ(long(NGantrova::UNKNOWN), caught.id);
        EXPECT_EQ("Error while initializing INVLink\n", caught.info);
        EXPECT_NE(std::string::npos, caught.thrower.find("World\\Objects\\Particles\\MeshParticleRendererVs"))
            << caught.thrower;
        EXPECT_NE(std::string::npos, caught.thrower.find("325")) << caught.thrower;
        EXPECT_EQ(nullptr, NIndexedPaletteShader::State().linker) << "no half-made linker is kept";
        EXPECT_TRUE(Device().shaderCreations.empty()) << "no declaration without its fragments";
    }
}
} // namespace
