// Merged objects: which meshes a node gives them, how they are placed, how many containers and draws they make,
// and what they look like beside the meshes they were made from.
#include "BspMesh.h"
#include "CaseTable.h"
#include "CreationRecords.h"
#include "DirectionalLight.h"
#include "MergedObject.h"
#include "Mesh.h"
#include "RenderModifier.h"
#include "MeshSamples.h"
#include "ResrcObjectFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace
{
using NObjectsFiles::CubeLevel;
using NObjectsFiles::Effect;
using NObjectsFiles::GridLevel;
using NObjectsFiles::kLitPass;
using NObjectsFiles::MeshObject;

// This format takes 12 bytes a vertex, three floats and nothing else, which is why the tests may
// read vertex v at 3 * v in the result of Positions.
constexpr std::uint32_t kPositionFvf = 0x002; // D3DFVF_XYZ
constexpr std::uint32_t kLitFvf = 0x012;      // D3DFVF_XYZ | D3DFVF_NORMAL

// Vectors are multiplied from the left as rows, so the translation sits in the fourth row.
CMatrix4x3 MergedMove(float x, float y, float z)
{
    CMatrix4x3 m;
    m.m[3][0] = x, m.m[3][1] = y, m.m[3][2] = z;
    return m;
}

// A quarter turn about z: x to y, y to −x.
CMatrix4x3 MergedQuarterTurn()
{
    // Each row is where an axis ends up: the first sends x to (0, 1, 0), the second sends y to
    // (−1, 0, 0).
    CMatrix4x3 m;
    m.m[0][0] = 0, m.m[0][1] = 1, m.m[1][0] = -1, m.m[1][1] = 0;
    return m;
}

class MergedObjectTest : public ResrcObjectTest
{
protected:
    // Grids of 6, 12 and 24 vertices, so the vertices a compile holds tell which of them were added.
    void SetUp() override
    {
        ResrcObjectTest::SetUp();
        // GridLevel(n) gives 3n vertices and n triangles here. Every choice among the three grids
        // has its own sum: 18 can only be six and twelve, 30 six and many, 36 twelve and many, 42
        // all of them.
        AddMesh("six.3do", MeshObject("Six", {GridLevel(2)}));
        AddMesh("twelve.3do", MeshObject("Twelve", {GridLevel(4)}));
        AddMesh("many.3do", MeshObject("Many", {GridLevel(8)}));
        AddMesh("cube.3do", MeshObject("Cube", {CubeLevel()}));
        AddMesh("bsp.3do", NMeshWriter::SampleBspMesh());
        AddEffect("lit.fx", Effect("SOL0", {}, kLitPass));
        // The same content as lit.fx under another name, so containers that differ only in this
        // effect must still be kept apart.
        AddEffect("other.fx", Effect("SOL0", {}, kLitPass));
        Mount();
    }

    CMesh* Mesh(const char* resource, const char* name, CTransformationNode* parent)
    {
        // The id names 3D objects in general and the resource settles the kind: a later test gets
        // a CBspMesh from bsp.3do under the same id. The cast gives null if the object is no
        // CMesh.
        const NGantrova::SCreate3DObject record{parent, resource, name};
        return dynamic_cast<CMesh*>(World().CreateObject(name, NGantrova::RTTI_3DOBJECT, &record));
    }
    CMergedObject* Merged(const char* name, std::uint32_t fvf = kPositionFvf, CTransformationNode* parent = nullptr)
    {
        // A null parent stands for the root. The format is fixed at creation, so a test that needs
        // normals has to ask for them here.
        const NGantrova::SMergedObjectDesc desc{parent ? parent : Root(), fvf};
        return dynamic_cast<CMergedObject*>(World().CreateObject(name, NGantrova::RTTI_MERGEDOBJECT, &desc));
    }
    CTransformationNode* Node(const char* name, CTransformationNode* parent, const CMatrix4x3& local = CMatrix4x3())
    {
        return new CTransformationNode(name, parent, local, CMatrix4x3());
    }
    // The compiled positions, three floats a vertex.
    static std::vector<float> Positions(CMergedObject& merged)
    {
        CResrcCompiledMesh* compiled = merged.ResrcCompiledMesh();
        // Bytes divided by four give the number of floats: 12 vertices of 12 bytes make 36. With a
        // format that has more than positions, the other fields would be in the result too.
        const unsigned count = compiled->VertexNumber() * compiled->VertexSize() / 4;
        auto* data = static_cast<const float*>(compiled->LockVertexBuffer());
        // Copied out while the buffer is locked, because the pointer must not be used after the
        // unlock.
        std::vector<float> floats(data, data + count);
        compiled->UnlockVertexBuffer();
        return floats;
    }
};

TEST_F(MergedObjectTest, TheNameFilterPicksTheMeshesOfTheNode)
{
    CTransformationNode* ship = Node("Ship", Root());
    Mesh("six.3do", "Hull01", ship);
    Mesh("twelve.3do", "mast", ship);
    Mesh("many.3do", "deck", ship);
    // 200 characters in all. Each star may match nothing, so the whole pattern means the same as
    // *mast and picks one mesh.
    const std::string longPattern = std::string(196, '*') + "mast";
    struct SCase
    {
        // The bar separates patterns and one match is enough, so hull*|MAST takes six and twelve.
        // Empty patterns match no name, a null filter takes every mesh, and hull without a star
        // does not reach Hull01.
        const char* filter;
        unsigned meshes;
        unsigned vertices;
    } cases[] = {
        {"hull*|MAST", 2, 6 + 12}, {"?ast", 1, 12},    {"|", 0, 0},     {nullptr, 3, 6 + 12 + 24},
        {longPattern.c_str(), 1, 12}, {"DECK||x", 1, 24}, {"hull", 0, 0}, {"*", 3, 6 + 12 + 24},
    };
    int index = 0;
    for (const SCase& c : cases)
    {
        const std::string what = c.filter ? c.filter : "(none)";
        // Each case gets a name of its own, because merged objects of equal name share one
        // compiled mesh.
        CMergedObject* merged = Merged(("Merged" + std::to_string(index++)).c_str());
        ASSERT_NE(nullptr, merged);
        merged->AddNode(ship, false, c.filter);
        EXPECT_EQ(c.meshes, merged->MeshCount()) << what;
        // With no mesh taken there is nothing to compile, so those cases stop at the count.
        if (c.meshes > 0)
        {
            merged->Compile();
            EXPECT_EQ(c.vertices, merged->ResrcCompiledMesh()->VertexNumber()) << what;
        }
        World().DeleteObject(merged);
    }
}

TEST_F(MergedObjectTest, PatternsAreComparedWholeWithFoldedCase)
{
    const CCaseTable table(1);
    // The length is 150 + 1 + 46 + 3 = 200. The question mark needs exactly one character before
    // the ending, so mäst fits with its m while äst alone has none to give. The ending also needs
    // the table's folding of a letter outside ASCII.
    const std::string longMatch = std::string(150, '*') + "?" + std::string(46, '*') + "\xC4ST";
    EXPECT_EQ(200u, longMatch.size());
    struct SCase
    {
        // Held as a string because some patterns are built at run time; c_str() hands it over
        // while the case still lives.
        std::string filter;
        const char* name;
        bool matches;
    } cases[] = {
        {"hull*|MAST", "Hull01", true}, {"hull*|MAST", "mast", true}, {"hull*|MAST", "deck", false},
        {longMatch, "m\xE4st", true},   {longMatch, "\xE4st", false},  {std::string(200, 'a'), "aaaa", false},
        {"||", "x", false},             {"x|", "X", true},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(c.matches, MergedNameMatches(c.filter.c_str(), c.name, table)) << c.filter << " " << c.name;
}

TEST_F(MergedObjectTest, NestedNodesAreWalkedOnlyWhenAskedAndPlaceTheirMeshes)
{
    // The node's own place is not applied; the nested nodes' places are, the inner one first.
    CTransformationNode* top = Node("Top", Root(), MergedMove(100, 0, 0));
    Mesh("six.3do", "Direct", top);
    CTransformationNode* turned = Node("Turned", top, MergedQuarterTurn());
    CTransformationNode* raised = Node("Raised", turned, MergedMove(0, 5, 0));
    Mesh("six.3do", "Nested", raised);

    // Without the nested walk only Direct is found, as the other mesh hangs two nodes further
    // down.
    CMergedObject* flat = Merged("Flat");
    flat->AddNode(top, false, nullptr);
    EXPECT_EQ(1u, flat->MeshCount());

    CMergedObject* deep = Merged("Deep");
    deep->AddNode(top, true, nullptr);
    ASSERT_EQ(2u, deep->MeshCount());
    deep->Compile();
    const std::vector<float> positions = Positions(*deep);
    // Two meshes of six vertices with three floats each. The first six vertices belong to Direct
    // and the next six to Nested, the order in which the walk meets them.
    ASSERT_EQ(2u * 6 * 3, positions.size());
    const NMeshWriter::SLevel grid = GridLevel(2);
    for (unsigned v = 0; v < 6; ++v)
    {
        float p[3];
        // The sample keeps its vertices as raw bytes, 12 to a vertex, so the floats are copied out
        // instead of being read through a cast pointer.
        std::memcpy(p, grid.vertices.data() + 12 * v, 12);
        EXPECT_FLOAT_EQ(p[0], positions[3 * v]) << v;
        EXPECT_FLOAT_EQ(p[1], positions[3 * v + 1]) << v;
        // Raised by 5 along y, then turned: (x, y + 5) goes to (−(y + 5), x).
        const float* q = &positions[3 * (6 + v)];
        EXPECT_FLOAT_EQ(-(p[1] + 5), q[0]) << v;
        EXPECT_FLOAT_EQ(p[0], q[1]) << v;
        EXPECT_FLOAT_EQ(0.0f, q[2]) << v;
    }
    // The box is the compiled mesh's.
    // x runs from −6 (the turned grid) to 1 (the direct one).
    EXPECT_FLOAT_EQ(-2.5f, deep->_Center().x);
    // The centre is (−6 + 1) / 2 = −2.5 and the half extent (1 + 6) / 2 = 3.5. The −6 comes from
    // the grid's largest y of 1, raised to 6 and turned onto negative x.
    EXPECT_FLOAT_EQ(3.5f, deep->_SpcExt().x);
}

TEST_F(MergedObjectTest, EqualContainersShareOneRangeAndOneDraw)
{
    CTransformationNode* yard = Node("Yard", Root());
    CMesh* a = Mesh("six.3do", "A", yard);
    CMesh* b = Mesh("twelve.3do", "B", yard);
    CMesh* c = Mesh("six.3do", "C", yard);
    for (CMesh* mesh : {a, b, c})
        mesh->EffectContainer(0)->Effect("lit.fx");
    // Overrides what the loop has just set, leaving A and B with equal containers and C with a
    // different one.
    c->EffectContainer(0)->Effect("other.fx");

    CMergedObject* merged = Merged("Merged");
    scratchvector<CBaseLight*> lights;
    auto* sun = new CDirectionalLight("Sun", Root(), CVector(0, 0, 0, 1), CVector(1, 1, 1, 0));
    lights.push_back(sun);
    merged->AddMesh(a);
    merged->AddMesh(b, CMatrix4x4());
    // Two meshes but one container: B's equals A's and is not added again. Passing an identity
    // matrix for B makes no difference to that.
    EXPECT_EQ(1u, merged->_EffectContainerNumber());
    Device().lightSwitches.clear();
    // An uncompiled object returns before it touches the device, so not even a light is switched.
    EXPECT_EQ(0u, merged->_Render(lights, CFloat(0))) << "nothing before the compile";
    EXPECT_TRUE(Device().lightSwitches.empty());
    merged->Compile();
    Device().indexedDraws.clear();
    EXPECT_EQ(2u + 4u, merged->_Render(lights, CFloat(0)));
    // First vertex, vertex count, first index and triangle count: 6 + 12 vertices and 2 + 4
    // triangles from the start of both buffers.
    const std::vector<CCountingDevice::SIndexedDraw> one{{0, 18, 0, 6}};
    EXPECT_EQ(one, Device().indexedDraws);
    // The light is switched on for the draw and off again after it, so it cannot reach whatever is
    // drawn next.
    const std::vector<CCountingDevice::SLightSwitch> switched{{sun->_LightIndex(), true}, {sun->_LightIndex(), false}};
    EXPECT_EQ(switched, Device().lightSwitches);

    // A mesh of another container makes a second range.
    merged->Clear();
    EXPECT_EQ(0u, merged->MeshCount());
    EXPECT_EQ(0u, merged->_EffectContainerNumber());
    Device().indexedDraws.clear();
    EXPECT_EQ(0u, merged->_Render(lights, CFloat(0))) << "nothing after a clear";
    EXPECT_TRUE(Device().indexedDraws.empty());
    merged->AddNode(yard, false, nullptr);
    merged->Compile();
    EXPECT_EQ(2u, merged->_EffectContainerNumber());
    Device().indexedDraws.clear();
    EXPECT_EQ(2u + 4u + 2u, merged->_Render(lights, CFloat(0)));
    // C's range begins behind the first one, at vertex 18 and at index 6 × 3 = 18, and holds its 6
    // vertices and 2 triangles.
    const std::vector<CCountingDevice::SIndexedDraw> two{{0, 18, 0, 6}, {18, 6, 18, 2}};
    EXPECT_EQ(two, Device().indexedDraws);
}

TEST_F(MergedObjectTest, OnlyMeshesCanBeAdded)
{
    CMergedObject* merged = Merged("Picky");
    auto* light = new CDirectionalLight("Sun", Root(), CVector(0, 0, 0, 1), CVector(1, 1, 1, 0));
    CMergedObject* other = Merged("Other");
    const NGantrova::SCreate3DObject record{Root(), "bsp.3do", "Keel"};
    auto* bsp = dynamic_cast<CBspMesh*>(World().CreateObject("Keel", NGantrova::RTTI_3DOBJECT, &record));
    ASSERT_NE(nullptr, bsp);
    // Three real objects of other kinds and a null pointer. The BSP mesh is refused although it
    // comes from a mesh resource, and so is another merged object.
    for (const IBaseObject* object : {static_cast<const IBaseObject*>(light), static_cast<const IBaseObject*>(bsp),
                                      static_cast<const IBaseObject*>(other), static_cast<const IBaseObject*>(nullptr)})
    {
        const SResrcError error = CatchResrcError([&] { merged->AddMesh(object); });
        EXPECT_TRUE(error.thrown);
        EXPECT_EQ(32, error.id);
        EXPECT_EQ("The specified object isn't compatible\n\n", error.info);
    }
    // A refused object leaves no trace: neither the mesh count nor the containers have grown.
    EXPECT_EQ(0u, merged->MeshCount());
    EXPECT_EQ(0u, merged->_EffectContainerNumber());
}

TEST_F(MergedObjectTest, ObjectsOfOneNameShareTheCompiledMeshAndCopiesKeepDrawing)
{
    CTransformationNode* yard = Node("Yard", Root());
    CMesh* a = Mesh("six.3do", "A", yard);
    a->EffectContainer(0)->Effect("lit.fx");
    CMergedObject* first = Merged("Shared");
    // The name alone decides the sharing; the second object hangs under a different node and still
    // gets the first one's mesh.
    CMergedObject* second = Merged("Shared", kPositionFvf, Node("Elsewhere", Root()));
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(first->ResrcCompiledMesh(), second->ResrcCompiledMesh());
    EXPECT_NE(first->ResrcCompiledMesh(), Merged("Apart")->ResrcCompiledMesh());
    first->AddMesh(a);
    first->Compile();
    scratchvector<CBaseLight*> none;
    {
        // The block ends the copy's life before the first object draws again, which shows that
        // destroying a copy does not take the shared geometry along.
        const CMergedObject copy(*first);
        EXPECT_EQ(first->ResrcCompiledMesh(), copy.ResrcCompiledMesh());
        EXPECT_EQ(1u, copy._EffectContainerNumber());
        EXPECT_EQ(2u, copy._Render(none, CFloat(0)));
    }
    EXPECT_EQ(2u, first->_Render(none, CFloat(0))) << "a copy gone leaves the geometry";
    // Unlike the plain copy above, this one brings no containers, so it has no range to draw and
    // returns zero triangles.
    auto* moved = new CMergedObject(*first, Node("Dock", Root()), "Moved");
    EXPECT_EQ(0u, moved->_EffectContainerNumber()) << "a copy under a parent starts without containers";
    EXPECT_EQ(0u, moved->_Render(none, CFloat(0)));
    World().DeleteObject(moved);
    EXPECT_EQ(2u, first->_Render(none, CFloat(0)));
}

TEST_F(MergedObjectTest, TheModifierDrawDrawsTheWholeMeshAfterTheCompileOnly)
{
    CTransformationNode* yard = Node("Yard", Root());
    Mesh("six.3do", "A", yard);
    Mesh("twelve.3do", "B", yard);
    CMergedObject* merged = Merged("Shadowed");
    SRenderModifier modifier{};
    // The braces leave the modifier zeroed, so the matrix has to be set for the draw to place
    // anything.
    modifier.worldMatrix = CMatrix4x4();
    Device().indexedDraws.clear();
    EXPECT_EQ(0u, merged->_Render(modifier));
    merged->AddNode(yard, false, nullptr);
    merged->Compile();
    // All 2 + 4 triangles go out in one call, whatever containers the meshes have.
    EXPECT_EQ(6u, merged->_Render(modifier));
    const std::vector<CCountingDevice::SIndexedDraw> whole{{0, 18, 0, 6}};
    EXPECT_EQ(whole, Device().indexedDraws);
}

TEST_F(MergedObjectTest, TwoMeshesMergedDrawTheSamePixelsAsOnTheirOwn)
{
    // Two turned cubes either side of the view's axis, six units ahead, lit by one light.
    CMatrix4x3 left = MergedMove(-1.6f, 0, 6), right = MergedMove(1.6f, 0.3f, 7);
    // Each cube is turned about y, then tilted about x, then moved, so several faces with
    // different shades are in view. The product is written back into one of its own factors.
    for (CMatrix4x3* m : {&left, &right})
    {
        const float c = std::cos(0.6f), s = std::sin(0.6f);
        CMatrix4x3 turn;
        turn.m[0][0] = c, turn.m[0][2] = -s, turn.m[2][0] = s, turn.m[2][2] = c;
        CMatrix4x3 tilt;
        tilt.m[1][1] = c, tilt.m[1][2] = s, tilt.m[2][1] = -s, tilt.m[2][2] = c;
        CMatrix4x4::Multiply(turn, tilt, turn);
        CMatrix4x4::Multiply(turn, *m, *m);
    }
    // The scene node stays at the identity. AddNode leaves out the place of the node it is given,
    // so moving this one would shift the separate cubes but not the merged ones.
    CTransformationNode* scene = Node("Scene", Root());
    CMesh* a = Mesh("cube.3do", "A", Node("Left", scene, left));
    CMesh* b = Mesh("cube.3do", "B", Node("Right", scene, right));
    a->EffectContainer(0)->Effect("lit.fx");
    b->EffectContainer(0)->Effect("lit.fx");
    D3DMATERIAL8 warm = b->EffectContainer(0)->Material();
    // Only the material differs between the two cubes, and that is enough for the two containers
    // expected after the compile.
    warm.Diffuse = {1.0f, 0.5f, 0.25f, 1.0f};
    b->EffectContainer(0)->Material(warm);
    CMatrix4x3 sunTurn;
    // A turn of 60° about x takes the light's default (0, −1, 0) to (0, −0.5, 0.866), forward and
    // down, so it falls on the faces that look at the viewer.
    sunTurn.m[1][1] = 0.5f, sunTurn.m[1][2] = -0.866f, sunTurn.m[2][1] = 0.866f, sunTurn.m[2][2] = 0.5f;
    auto* sun = new CDirectionalLight("Sun", Node("SunNode", Root(), sunTurn), CVector(0, 0, 0, 1),
                                      CVector(1, 1, 1, 0));
    // Lighting needs normals, so this object cannot use the default format of positions only.
    CMergedObject* merged = Merged("Both", kLitFvf);
    merged->AddNode(scene, true, nullptr);
    merged->Compile();
    EXPECT_EQ(2u, merged->_EffectContainerNumber());
    World().Update();

    IDirect3DDevice8* device = RenderDevice();
    const CMatrix4x4 identity;
    CMatrix4x4 projection;
    // The view is 1 radian high, and 0.75 is the height over the width of the 320 × 240 target, so
    // the cubes are not stretched. Depth runs from 0 at z = 0.5 to 1 at z = 50.
    const float zn = 0.5f, zf = 50.0f, yScale = 1.0f / std::tan(0.5f), xScale = yScale * 0.75f;
    projection.m[0][0] = xScale, projection.m[1][1] = yScale, projection.m[2][2] = zf / (zf - zn);
    projection.m[2][3] = 1, projection.m[3][2] = -zn * zf / (zf - zn), projection.m[3][3] = 0;
    device->SetTransform(D3DTS_VIEW, &identity);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    device->SetRenderState(D3DRS_AMBIENT, 0x00202020);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    scratchvector<CBaseLight*> lights;
    lights.push_back(sun);
    const auto draw = [&](const std::vector<const CVisible3DObject*>& objects)
    {
        // A scene is already open when the lambda is called. It is closed, the target is cleared
        // and drawn in a scene of its own, and another is opened at the end to leave the device as
        // it was found.
        device->EndScene();
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00102030, 1.0f, 0);
        device->BeginScene();
        for (const CVisible3DObject* object : objects)
            object->_Render(lights, CFloat(0));
        device->EndScene();
        device->BeginScene();
        return NObjectsFiles::Frame();
    };
    const std::vector<std::uint8_t> apart = draw({a, b});
    const std::vector<std::uint8_t> together = draw({merged});
    unsigned lit = 0, different = 0;
    std::set<std::uint32_t> colours;
    for (std::size_t i = 0; i < apart.size(); i += 4)
    {
        std::uint32_t pixel;
        std::memcpy(&pixel, &apart[i], 4);
        colours.insert(pixel);
        lit += (pixel & 0xFFFFFF) != 0x102030 ? 1 : 0;
        // One level of difference per channel is allowed, because merging moves the vertices on
        // another path of float operations and may round differently. The break counts a pixel
        // once however many channels differ.
        for (std::size_t k = 0; k < 3; ++k)
            if (std::abs(int(apart[i + k]) - int(together[i + k])) > 1)
            {
                ++different;
                break;
            }
    }
    // Two empty frames would also be equal, so more than 7680 pixels must differ from the clear
    // colour.
    EXPECT_GT(lit, 320u * 240u / 10) << "the cubes cover a good part of the frame";
    // The clear colour is one of the five, which leaves at least four shades on the cubes.
    EXPECT_GE(colours.size(), 5u) << "faces of different shades";
    EXPECT_EQ(0u, different);
    // The pictures are kept when the comparison fails or nothing was drawn, and on demand through
    // the environment variable.
    if (different != 0 || lit == 0 || std::getenv("VENDRAL_KEEP_FRAMES"))
    {
        NObjectsFiles::KeepFrame("merged-apart.png", apart);
        NObjectsFiles::KeepFrame("merged-together.png", together);
    }
}
} // namespace
