// User meshes: their block, their derived planes, edges and face tree, and the counts they refuse.
#include "EngineState.h"
#include "ErrorDataBase.h"
#include "ErrorId.h"
#include "GenericException.h"
#include "ResrcManager.h"
#include "ResrcUserMesh.h"
#include "ScratchPad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace
{
// Opens the rebuild counts and the face tree to the tests.
class CTestUserMesh : public CResrcUserMesh
{
public:
    using CResrcUserMesh::CResrcUserMesh;
    // The two counters tell a rebuild from a read of data that was still current, which the
    // returned pointers alone cannot show.
    unsigned PlaneBuilds() const { return m_planeBuilds; }
    unsigned EdgeBuilds() const { return m_edgeBuilds; }
    // Null until a rebuild has succeeded.
    const CAABBTree* Tree() const { return m_tree; }
    const CBaseAABB* FaceBoxes() const { return m_faceBoxes; }

    // Going through WriteVertices and WriteIndices marks the derived data as out of date. The
    // lists must not be longer than the counts given to the constructor, since the copies check no
    // bounds.
    void Set(const std::vector<CVector>& vertices, const std::vector<std::uint16_t>& indices)
    {
        std::copy(vertices.begin(), vertices.end(), WriteVertices());
        std::copy(indices.begin(), indices.end(), WriteIndices());
    }
};

// An id of -1 means that nothing was thrown.
struct SMeshError
{
    long id = -1;
    std::string info;
};

// Code and text are copied before Delete() gives the exception back, as the pointer is of no use
// afterwards. Exceptions of other types are not caught.
SMeshError MeshErrorOf(const std::function<void()>& action)
{
    SMeshError caught;
    try
    {
        action();
    }
    catch (CGenericException* e)
    {
        caught.id = static_cast<long>(e->ErrorCode());
        caught.info = e->InfoText();
        e->Delete();
    }
    return caught;
}

// Exact comparison works because the planes expected in these tests are whole numbers that floats
// hold exactly. It also treats -0 and 0 as equal, which matters for normals turned to the negative
// side.
bool SameMeshPlane(const CVector& a, const CVector& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// The cube from 0 to 2 on every axis; vertex i has the coordinates 2 × its bits (x = bit 0, y = bit 1, z = 2).
std::vector<CVector> UserMeshCubeVertices()
{
    // Vertex 5, binary 101, becomes (2, 0, 2).
    std::vector<CVector> v;
    for (int i = 0; i < 8; ++i)
        v.emplace_back(2.0f * (i & 1), 2.0f * ((i >> 1) & 1), 2.0f * ((i >> 2) & 1), 1.0f);
    return v;
}

// Each side as a quad counter-clockwise seen from outside, in the order -z, +z, -x, +x, -y, +y.
const std::uint16_t kUserMeshCubeQuads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 4, 6, 2},
                                                {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}};

// A quad is cut along the diagonal from its first to its third corner: {0, 2, 3, 1} gives (0, 2,
// 3) and (0, 3, 1), both with the quad's winding. Faces 2k and 2k + 1 therefore lie on side k.
std::vector<std::uint16_t> UserMeshCubeIndices()
{
    std::vector<std::uint16_t> indices;
    for (const auto& q : kUserMeshCubeQuads)
        indices.insert(indices.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
    return indices;
}

// Rebuilding a mesh's derived data borrows memory from the engine's scratch pad, so the fixture
// puts its own pad in place for the test and can check afterwards that nothing is still taken from
// it.
class UserMeshTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedPad = EngineState().scratchPad;
        EngineState().scratchPad = &m_pad;
        // Constructing m_manager is enough to make it the engine's manager; the fixture does not
        // install it by hand.
        ASSERT_EQ(&m_manager, CResrcManager::EngineManager());
    }
    void TearDown() override
    {
        // The test body's local meshes and lists are already destroyed here, so what is still in
        // use was not given back.
        EXPECT_EQ(0u, m_pad.Used()) << "every rebuild gives its scratch list back";
        EngineState().scratchPad = m_savedPad;
    }

    CErrorDataBase m_table;
    CScratchPad m_pad{64};
    CResrcManager m_manager{2, 1000};
    CScratchPad* m_savedPad = nullptr;
};

TEST_F(UserMeshTest, TheRecordMakesAnEmptyMeshInOneBlock)
{
    char name[] = "ships\\hull.col";
    // The record holds the vertex count and then the index count: 5 vertices and 3 faces.
    SUserMeshParams params{5, 9};
    auto* mesh = dynamic_cast<CResrcUserMesh*>(m_manager.GetResource(name, CResrcUserMesh::kTypeId, &params, false));
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ(5u, mesh->VertexNumber());
    EXPECT_EQ(9u, mesh->IndexNumber());
    EXPECT_EQ(0u, mesh->EdgeNumber());
    EXPECT_STREQ("ships\\hull.col", mesh->ResrcName());
    EXPECT_NE(name, mesh->ResrcName()) << "the mesh keeps its own copy of the name";
    // Vertices, planes, indices, edges, face edges and the name follow each other: 16 × (5 + 3) + 10 × 9 bytes
    // before the name.
    const auto* base = reinterpret_cast<const char*>(mesh->Vertices());
    // The offsets add up as 5 vertices × 16 = 80, 3 planes × 16 = 48, 9 indices × 2 = 18, 9 edges
    // × 6 = 54 and 9 face edges × 2 = 18 bytes. There is room for as many edges as indices, the
    // case in which no two faces share one.
    EXPECT_EQ(base + 80, reinterpret_cast<const char*>(mesh->FacePlanes()));
    EXPECT_EQ(base + 128, reinterpret_cast<const char*>(mesh->Indices()));
    EXPECT_EQ(base + 146, reinterpret_cast<const char*>(mesh->EdgeData()));
    EXPECT_EQ(base + 200, reinterpret_cast<const char*>(mesh->FaceEdges()));
    EXPECT_EQ(base + 218, mesh->ResrcName());
    // Readers and writers get the same memory, so a write needs no copying back.
    EXPECT_EQ(mesh->Vertices(), mesh->WriteVertices());
    EXPECT_EQ(mesh->Indices(), mesh->WriteIndices());
    // The mesh answers no geometric query.
    const CVector o(0, 0, 0, 1), d(1, 0, 0, 0);
    float distance = 0;
    CVector hit;
    EXPECT_FALSE(mesh->IntersectRay(o, d));
    EXPECT_FALSE(mesh->IntersectRay(o, d, &distance));
    EXPECT_FALSE(mesh->IntersectSegment(o, d, &hit));
    EXPECT_FALSE(mesh->IntersectSphere(o, 1));
    EXPECT_FALSE(mesh->IntersectBox(o, d));
    m_manager.Release(mesh);

    // Without a record there are no counts to make a mesh from.
    EXPECT_EQ(NGantrova::RESRC_NOT_FOUND,
              MeshErrorOf([&] { m_manager.GetResource("no record", CResrcUserMesh::kTypeId, nullptr, false); }).id);
}

TEST_F(UserMeshTest, TwoTrianglesShareOneEdge)
{
    CTestUserMesh mesh("pair", 4, 6);
    mesh.Set({{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 0, 1}}, {0, 1, 2, 2, 1, 3});
    // EdgeData must come before EdgeNumber, which reports the last build and does not start one.
    const std::uint16_t* edges = mesh.EdgeData();
    ASSERT_EQ(5u, mesh.EdgeNumber());
    // An entry is start vertex, end vertex and the face that first used the edge. Face 0 brings
    // 0-1, 1-2 and 2-0; face 1 brings 1-3 and 3-2.
    const std::vector<std::uint16_t> expectedEdges = {0, 1, 0, 1, 2, 0, 2, 0, 0, 1, 3, 1, 3, 2, 1};
    EXPECT_EQ(expectedEdges, std::vector<std::uint16_t>(edges, edges + 15));
    // Face 1 starts with the edge from 2 to 1, which is entry 1 run backwards, so it takes number
    // 1 again instead of a new one.
    const std::vector<std::uint16_t> expectedFaceEdges = {0, 1, 2, 1, 3, 4};
    EXPECT_EQ(expectedFaceEdges, std::vector<std::uint16_t>(mesh.FaceEdges(), mesh.FaceEdges() + 6));
}

TEST_F(UserMeshTest, DerivedDataIsRebuiltOnlyWhenAReaderNeedsItAfterAWrite)
{
    CTestUserMesh mesh("lazy", 4, 6);
    mesh.Set({{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 0, 1}}, {0, 1, 2, 2, 1, 3});
    // One call for the planes builds the edges as well, hence both counters at 1.
    mesh.FacePlanes();
    EXPECT_EQ(1u, mesh.PlaneBuilds());
    EXPECT_EQ(1u, mesh.EdgeBuilds());
    mesh.FacePlanes();
    EXPECT_EQ(1u, mesh.PlaneBuilds()) << "a second read without a write rebuilds nothing";
    EXPECT_EQ(1u, mesh.EdgeBuilds());

    // Vertices only: the edges stay, the planes, edges and tree are rebuilt for the planes.
    mesh.WriteVertices()[3] = CVector(2, 2, 0, 1);
    // Edges depend on the indices alone, so these readers find theirs current. The vertex write
    // stays pending until FacePlanes.
    mesh.EdgeData();
    mesh.FaceEdges();
    EXPECT_EQ(1u, mesh.EdgeBuilds());
    EXPECT_EQ(1u, mesh.PlaneBuilds());
    mesh.FacePlanes();
    EXPECT_EQ(2u, mesh.PlaneBuilds());
    EXPECT_EQ(2u, mesh.EdgeBuilds());

    // Indices: the edge readers rebuild the edges and tree once; EdgeNumber never rebuilds.
    mesh.WriteIndices()[5] = 0;
    // The old count is still reported although the indices are now (0, 1, 2) and (2, 1, 0).
    EXPECT_EQ(5u, mesh.EdgeNumber());
    // The first reader rebuilds and the second finds the result current, so the count rises by
    // one. The planes wait for their own reader.
    mesh.FaceEdges();
    mesh.EdgeData();
    EXPECT_EQ(3u, mesh.EdgeBuilds());
    EXPECT_EQ(2u, mesh.PlaneBuilds());
    EXPECT_EQ(3u, mesh.EdgeNumber()) << "(2, 1, 0) has the edges of (0, 1, 2)";
}

// Planes depend on the indices as well: edges rebuilt after an index write must not leave the old faces' planes
// behind for the next FacePlanes.
TEST_F(UserMeshTest, PlanesFollowAnIndexWriteThatTheEdgesSawFirst)
{
    CTestUserMesh mesh("turned", 3, 3);
    mesh.Set({{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}}, {0, 1, 2});
    EXPECT_TRUE(SameMeshPlane(CVector(0, 0, 1, 0), mesh.FacePlanes()[0]));
    // The write is noted when WriteIndices is called, not when the memory changes. Changes through
    // the pointer must be finished before the next reader, and later ones need a new call.
    std::uint16_t* indices = mesh.WriteIndices();
    indices[1] = 2;
    indices[2] = 1;
    // This brings the edges up to date but has to leave the planes marked as old. Swapping the
    // last two corners reverses the winding, so the normal turns from +z to -z.
    mesh.EdgeData();
    EXPECT_TRUE(SameMeshPlane(CVector(0, 0, -1, 0), mesh.FacePlanes()[0]));
}

TEST_F(UserMeshTest, FacePlanesAreUnitNormalsWithTheFirstCornersDistance)
{
    struct SCase
    {
        const char* name;
        CVector a, b, c;
        CVector plane;
    };
    // The normal is (b - a) × (c - a) scaled to length 1, and w is its dot product with a. For the
    // raised triangle (4, 0, 0) × (0, 5, 0) = (0, 0, 20), which gives (0, 0, 1) and w = 3. Corners
    // without an area have a zero cross product and must yield a zero plane, not a division by
    // zero.
    const SCase cases[] = {
        {"the unit triangle", {0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}},
        {"turned the other way", {0, 0, 0, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, -1, 0}},
        {"raised to z = 3, w weighs nothing", {0, 0, 3, 7}, {4, 0, 3, 7}, {0, 5, 3, 7}, {0, 0, 1, 3}},
        {"on the plane x = -2", {-2, 0, 0, 1}, {-2, 3, 0, 1}, {-2, 0, 3, 1}, {1, 0, 0, -2}},
        {"all corners in one point", {1, 2, 3, 1}, {1, 2, 3, 1}, {1, 2, 3, 1}, {0, 0, 0, 0}},
        {"two corners in one point", {1, 2, 3, 1}, {1, 2, 3, 1}, {4, 5, 6, 1}, {0, 0, 0, 0}},
        {"corners on one line", {0, 0, 0, 1}, {1, 1, 1, 1}, {2, 2, 2, 1}, {0, 0, 0, 0}},
    };
    for (const SCase& c : cases)
    {
        CTestUserMesh mesh("plane", 3, 3);
        mesh.Set({c.a, c.b, c.c}, {0, 1, 2});
        const CVector plane = mesh.FacePlanes()[0];
        EXPECT_TRUE(SameMeshPlane(c.plane, plane))
            << c.name << ": " << plane.x << " " << plane.y << " " << plane.z << " " << plane.w;
    }
}

TEST_F(UserMeshTest, AClosedCubeHasEighteenEdgesEachOfTwoFaces)
{
    CTestUserMesh mesh("cube", 8, 36);
    mesh.Set(UserMeshCubeVertices(), UserMeshCubeIndices());
    // FacePlanes rebuilds the edges too, so EdgeNumber is current on the next line. The 18 are the
    // cube's 12 edges and one diagonal on each of its 6 sides.
    const CVector* planes = mesh.FacePlanes();
    ASSERT_EQ(18u, mesh.EdgeNumber());

    // w is 0 for the three sides through the origin and 2 for the sides opposite them.
    const CVector expected[6] = {{0, 0, -1, 0}, {0, 0, 1, 2}, {-1, 0, 0, 0}, {1, 0, 0, 2}, {0, -1, 0, 0}, {0, 1, 0, 2}};
    for (int f = 0; f < 12; ++f)
        EXPECT_TRUE(SameMeshPlane(expected[f / 2], planes[f])) << "face " << f;

    // Every edge of the table is used by exactly two faces, and no two entries join the same vertices.
    const std::uint16_t* edges = mesh.EdgeData();
    const std::uint16_t* faceEdges = mesh.FaceEdges();
    std::map<unsigned, int> uses;
    for (int i = 0; i < 36; ++i)
        ++uses[faceEdges[i]];
    EXPECT_EQ(18u, uses.size());
    for (auto [edge, count] : uses)
        EXPECT_EQ(2, count) << "edge " << edge;
    // Ordering the two ends makes 0-3 and 3-0 the same pair, so an edge entered once in each
    // direction would leave the set short of 18.
    std::set<std::pair<int, int>> joined;
    for (int e = 0; e < 18; ++e)
        joined.insert({std::min(edges[3 * e], edges[3 * e + 1]), std::max(edges[3 * e], edges[3 * e + 1])});
    EXPECT_EQ(18u, joined.size());
    // Each face's edges run through its own corners, and each entry records a face that has it.
    const std::uint16_t* indices = mesh.Indices();
    for (int f = 0; f < 12; ++f)
        for (int k = 0; k < 3; ++k)
        {
            // Slot k of a face names the edge from its corner k to the next one, wrapping from 2
            // to 0. The ends are compared as sets because the entry keeps the direction of the
            // face that came first.
            const std::uint16_t* e = edges + 3 * faceEdges[3 * f + k];
            const std::set<int> ends = {e[0], e[1]};
            EXPECT_EQ((std::set<int>{indices[3 * f + k], indices[3 * f + (k + 1) % 3]}), ends) << f << " " << k;
            const std::uint16_t* first = indices + 3 * e[2];
            EXPECT_TRUE(std::count(first, first + 3, e[0]) && std::count(first, first + 3, e[1]));
        }
}

TEST_F(UserMeshTest, TheFaceTreeFindsExactlyTheFacesWhoseBoxesMeetAQuery)
{
    // Fixed seeds repeat the same mesh and queries where the same standard library is used.
    // Corners are drawn independently, so a face may name one vertex twice and have a flat or
    // empty box.
    std::mt19937 random(21);
    std::uniform_real_distribution<float> position(0.0f, 50.0f);
    std::uniform_int_distribution<int> corner(0, 199);
    std::vector<CVector> vertices;
    for (int i = 0; i < 200; ++i)
        vertices.emplace_back(position(random), position(random), position(random), 1.0f);
    std::vector<std::uint16_t> indices;
    for (int i = 0; i < 3 * 300; ++i)
        indices.push_back(static_cast<std::uint16_t>(corner(random)));
    CTestUserMesh mesh("random", 200, 900);
    mesh.Set(vertices, indices);
    // The planes are asked for because their rebuild also makes the tree.
    mesh.FacePlanes();
    ASSERT_NE(nullptr, mesh.Tree());

    // The face boxes worked out here from the corners; their user data is the face's indices.
    std::vector<CBaseAABB> boxes;
    for (int f = 0; f < 300; ++f)
    {
        CVector lo = vertices[indices[3 * f]], hi = lo;
        for (int k = 1; k < 3; ++k)
        {
            const CVector& p = vertices[indices[3 * f + k]];
            lo = CVector(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z), 1);
            hi = CVector(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z), 1);
        }
        // The address of a face's first index serves as its identity. Both sides use addresses in
        // the mesh's own block, so results can be compared as pointers; the cast is needed because
        // user data is not const.
        CBaseAABB box(const_cast<std::uint16_t*>(mesh.Indices() + 3 * f));
        // A box is stored as centre and half size: from 10 to 16 on an axis gives a half size of 3
        // and a centre of 13.
        box.SpcExt(CVector((hi.x - lo.x) / 2, (hi.y - lo.y) / 2, (hi.z - lo.z) / 2, 0));
        box.Center(CVector(lo.x + box.SpcExt().x, lo.y + box.SpcExt().y, lo.z + box.SpcExt().z, 1));
        boxes.push_back(box);
        EXPECT_EQ(box.UserData(), mesh.FaceBoxes()[f].UserData());
    }
    std::uniform_real_distribution<float> size(0.5f, 6.0f);
    unsigned found = 0;
    for (int q = 0; q < 60; ++q)
    {
        CBaseAABB query(nullptr);
        query.Center(CVector(position(random), position(random), position(random), 1));
        query.SpcExt(CVector(size(random), size(random), size(random), 0));
        // A multiset ignores the order in which the tree reports faces but still notices one that
        // is missing or reported twice.
        std::multiset<void*> expected;
        // Testing each box in turn gives the answer the tree must reach by its shortcuts.
        for (const CBaseAABB& box : boxes)
            if (box.Collide(query))
                expected.insert(box.UserData());
        scratchvector<void*> result;
        mesh.Tree()->Traverse(result, query);
        EXPECT_EQ(expected, std::multiset<void*>(result.begin(), result.end())) << q;
        found += result.size();
    }
    // Queries that met nothing would agree with the tree without testing it.
    EXPECT_GT(found, 30u) << "the queries must meet some faces";
}

TEST_F(UserMeshTest, CountsThatCannotBeHeldAreRefused)
{
    struct SCase
    {
        const char* name;
        std::uint32_t vertices;
        std::uint32_t indices;
    };
    // A 16-bit index reaches 65,536 vertices, and 7 indices leave one over. By the block's layout
    // the third case needs 4,601,048,576 bytes before the name, more than 4,294,967,296. The
    // fourth needs 6,585,618,096, which 32-bit arithmetic would turn into 2,290,650,800, a size
    // that seems to fit.
    const SCase refused[] = {
        {"more vertices than 16-bit indices reach", 65537, 3},
        {"indices that are no whole triangles", 4, 7},
        {"a block past 32 bits", 65536, 300000000},
        {"a block that wraps in 32 bits", 100, 429496728},
    };
    for (const SCase& c : refused)
    {
        SUserMeshParams params{c.vertices, c.indices};
        const SMeshError error =
            MeshErrorOf([&] { m_manager.GetResource("too big", CResrcUserMesh::kTypeId, &params, false); });
        EXPECT_EQ(NGantrova::INVALIDPARAM, error.id) << c.name;
        EXPECT_NE(std::string::npos, error.info.find(std::to_string(c.vertices) + " vertices")) << error.info;
        EXPECT_NE(std::string::npos, error.info.find(std::to_string(c.indices) + " indices")) << error.info;
        // A refused mesh must not stay in the manager under its name, where a later request would
        // find it.
        EXPECT_FALSE(m_manager.IsLoaded("too big")) << c.name;
    }
    // The largest mesh 16-bit indices can address is made.
    SUserMeshParams largest{65536, 3};
    CBaseResrc* mesh = m_manager.GetResource("largest", CResrcUserMesh::kTypeId, &largest, false);
    EXPECT_EQ(65536u, static_cast<CResrcUserMesh*>(mesh)->VertexNumber());
    m_manager.Release(mesh);
}

TEST_F(UserMeshTest, AnIndexPastTheVerticesIsRefusedAndTheDataStaysOutOfDate)
{
    CTestUserMesh mesh("broken", 3, 6);
    // Index 3 in the second face is one past the last of the three vertices.
    mesh.Set({{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}}, {0, 1, 2, 2, 1, 3});
    // A failed rebuild must not mark the data as current: the second round has to throw again
    // rather than hand out half-built tables.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        const SMeshError planes = MeshErrorOf([&] { mesh.FacePlanes(); });
        EXPECT_EQ(NGantrova::INDEX_OUT_OF_RANGE, planes.id);
        EXPECT_NE(std::string::npos, planes.info.find("face 1 has index 3")) << planes.info;
        EXPECT_EQ(NGantrova::INDEX_OUT_OF_RANGE, MeshErrorOf([&] { mesh.EdgeData(); }).id);
    }
    // Failed rebuilds are not counted and leave no tree behind.
    EXPECT_EQ(0u, mesh.PlaneBuilds());
    EXPECT_EQ(0u, mesh.EdgeBuilds());
    EXPECT_EQ(nullptr, mesh.Tree());
    // Mending the index is enough to recover. Face 1 becomes (2, 1, 0), face 0 with its winding
    // reversed, so its normal is -z and the two faces share their three edges.
    mesh.WriteIndices()[5] = 0;
    EXPECT_TRUE(SameMeshPlane(CVector(0, 0, -1, 0), mesh.FacePlanes()[1]));
    EXPECT_EQ(3u, mesh.EdgeNumber());
    EXPECT_NE(nullptr, mesh.Tree());
}
} // namespace

namespace
{
// Faces and edges are numbered in 16 bits: a mesh with more of either is refused rather than numbered wrongly.
TEST_F(UserMeshTest, FacesAndEdgesBeyondSixteenBitsAreRefused)
{
    // Sixteen bits number 65,536 faces, from 0 to 65,535; this mesh has one more. Making it
    // succeeds, and the refusal comes with the first rebuild.
    CTestUserMesh manyFaces("faces", 3, 3 * 65537);
    std::uint16_t* indices = manyFaces.WriteIndices();
    // The faces all repeat the triangle (0, 1, 2), which has three edges, so the number of faces
    // is the sole reason for the refusal.
    for (unsigned i = 0; i < 3 * 65537; ++i)
        indices[i] = static_cast<std::uint16_t>(i % 3);
    const SMeshError faces = MeshErrorOf([&] { manyFaces.FacePlanes(); });
    EXPECT_EQ(NGantrova::INDEX_OUT_OF_RANGE, faces.id);
    EXPECT_NE(std::string::npos, faces.info.find("65537 faces")) << faces.info;

    // 30,000 triangles over random corners have about 90,000 different edges.
    CTestUserMesh manyEdges("edges", 65536, 90000);
    // Random pairs out of 65,536 vertices seldom coincide, so nearly every corner starts a new
    // edge. The vertices can stay unwritten, since edges are derived from indices alone.
    std::mt19937 random(4);
    std::uniform_int_distribution<int> corner(0, 65535);
    indices = manyEdges.WriteIndices();
    for (unsigned i = 0; i < 90000; ++i)
        indices[i] = static_cast<std::uint16_t>(corner(random));
    const SMeshError edges = MeshErrorOf([&] { manyEdges.EdgeData(); });
    EXPECT_EQ(NGantrova::INDEX_OUT_OF_RANGE, edges.id);
    // Edge 65536 is the first whose number no longer fits; the 30,000 faces themselves are within
    // the limit.
    EXPECT_NE(std::string::npos, edges.info.find("edge 65536 of face")) << edges.info;
    EXPECT_EQ(0u, manyEdges.EdgeBuilds());
    EXPECT_EQ(NGantrova::INDEX_OUT_OF_RANGE, MeshErrorOf([&] { manyEdges.FaceEdges(); }).id)
        << "the edges stay out of date";
}
} // namespace
