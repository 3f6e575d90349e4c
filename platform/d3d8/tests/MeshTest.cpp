/*
 * Tests the D3DX mesh functions: creating, reading, welding, simplifying and reordering meshes,
 * and the neighbour tables that go with them. A test builds a mesh, often a flat grid, has a D3DX
 * call change or copy it, and compares plain copies of its vertices and indices with what geometry
 * demands. Copies taken before an in-place call matter, because the mesh itself no longer holds
 * the old data afterwards. Triangles are compared by corner position, as a call may renumber
 * vertices. Refused arguments are checked by their return code.
 */
#include "DeviceFixture.h"
#include "d3dx8.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <vector>

namespace
{
// Three packed floats, laid out like the position at the start of a vertex, so the bytes can be
// copied straight in. The order is by x, then y, then z, which sorting whole triangles relies on.
// Equality is exact, which suits grid positions: they are small whole numbers that a float holds
// without rounding.
struct SPoint
{
    float x, y, z;
    bool operator<(const SPoint& o) const { return std::tie(x, y, z) < std::tie(o.x, o.y, o.z); }
    bool operator==(const SPoint& o) const { return x == o.x && y == o.y && z == o.z; }
};

SPoint Sub(const SPoint& a, const SPoint& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

SPoint Cross(const SPoint& a, const SPoint& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Dot(const SPoint& a, const SPoint& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// What a mesh holds, read through its buffer locks.
struct SMeshData
{
    // Raw bytes, since the vertex layout differs between tests; only the stride and the position
    // at offset 0 are assumed.
    std::vector<BYTE> vertices;
    std::vector<DWORD> indices;
    UINT stride = 0;
    // The position must come first in the vertex, as it does in the formats used here. Neither the
    // vertex number nor the stride is checked, so a wrong stride yields coordinates from the
    // middle of a vertex.
    SPoint Position(DWORD v) const
    {
        SPoint p;
        std::memcpy(&p, vertices.data() + v * stride, sizeof(p));
        return p;
    }
    std::array<SPoint, 3> Triangle(size_t face) const
    {
        return {Position(indices[face * 3]), Position(indices[face * 3 + 1]), Position(indices[face * 3 + 2])};
    }
};

// Copies both buffers out, so the result stays valid after the mesh is changed in place. The
// caller gives the stride, which must equal the mesh's vertex size.
SMeshData Read(ID3DXMesh* mesh, UINT stride)
{
    SMeshData data;
    data.stride = stride;
    BYTE* bytes = nullptr;
    EXPECT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, &bytes), D3D_OK);
    data.vertices.assign(bytes, bytes + mesh->GetNumVertices() * stride);
    mesh->UnlockVertexBuffer();
    EXPECT_EQ(mesh->LockIndexBuffer(D3DLOCK_READONLY, &bytes), D3D_OK);
    for (DWORD i = 0; i < mesh->GetNumFaces() * 3; ++i)
    {
        // Indices are read as two bytes each and widened, so this works only for a mesh made
        // without D3DXMESH_32BIT.
        WORD index;
        std::memcpy(&index, bytes + i * 2, 2);
        data.indices.push_back(index);
    }
    mesh->UnlockIndexBuffer();
    return data;
}

// 16 bytes, matching D3DFVF_XYZ | D3DFVF_DIFFUSE: the fourth word sits where the format has its
// diffuse colour.
struct SGridVertex
{
    float x, y, z;
    DWORD one; // the collision mesh writes 1.0f into the fourth word
};

// A system-memory mesh of `columns` x `rows` quads in the plane z = 0, two triangles each, clockwise seen
// from -z, in the order `faceOrder` gives (identity when empty).
ID3DXMesh* Grid(IDirect3DDevice8* device, int columns, int rows, const std::vector<DWORD>& faceOrder = {})
{
    // A grid of 2 x 1 quads has 4 faces and 3 * 2 = 6 vertices; neighbouring quads share the
    // vertices between them.
    const DWORD faces = static_cast<DWORD>(columns * rows * 2);
    const DWORD vertices = static_cast<DWORD>((columns + 1) * (rows + 1));
    ID3DXMesh* mesh = nullptr;
    EXPECT_EQ(D3DXCreateMeshFVF(faces, vertices, D3DXMESH_SYSTEMMEM, D3DFVF_XYZ | D3DFVF_DIFFUSE, device, &mesh),
              D3D_OK);
    BYTE* bytes = nullptr;
    mesh->LockVertexBuffer(0, &bytes);
    auto* out = reinterpret_cast<SGridVertex*>(bytes);
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= columns; ++c)
            out[r * (columns + 1) + c] = {static_cast<float>(c), static_cast<float>(r), 0, FloatBits(1.0f)};
    mesh->UnlockVertexBuffer();
    std::vector<WORD> indices;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
        {
            // The quad's corners are a and b in row r, with d and e above them in row r + 1. In a
            // 2 x 1 grid the first quad has a = 0, b = 1, d = 3, e = 4 and gives the faces 0, 3, 1
            // and 1, 3, 4, which share the diagonal b-d.
            const WORD a = static_cast<WORD>(r * (columns + 1) + c);
            const WORD b = static_cast<WORD>(a + 1);
            const WORD d = static_cast<WORD>(a + columns + 1);
            const WORD e = static_cast<WORD>(d + 1);
            indices.insert(indices.end(), {a, d, b, b, d, e});
        }
    mesh->LockIndexBuffer(0, &bytes);
    for (DWORD f = 0; f < faces; ++f)
    {
        // Entry f names the face of the regular order that goes to place f, so a non-empty order
        // needs one entry for each face. A face is three 16-bit indices, hence the 6 bytes.
        const DWORD from = faceOrder.empty() ? f : faceOrder[f];
        std::memcpy(bytes + f * 6, &indices[from * 3], 6);
    }
    mesh->UnlockIndexBuffer();
    return mesh;
}

// A triangle's corners from its lowest-sorted one on, so that the same triangle compares equal whichever
// corner starts it, but its winding counts.
std::array<SPoint, 3> Canonical(std::array<SPoint, 3> t)
{
    // Rotating keeps the cyclic order, whereas sorting the corners would hide a flipped triangle.
    // The comparisons are strict, so equal corners cannot keep the loop going, and two turns at
    // most bring the lowest corner to the front.
    while (t[1] < t[0] || t[2] < t[0])
        std::rotate(t.begin(), t.begin() + 1, t.end());
    return t;
}

// Vertices fetched per triangle through a first-in first-out cache of 16.
float MissesPerTriangle(const std::vector<DWORD>& indices)
{
    std::deque<DWORD> cache;
    int misses = 0;
    for (DWORD index : indices)
    {
        // A hit leaves the entry where it is, which makes this first-in first-out and not
        // least-recently-used. The faces 0, 3, 1 and 1, 3, 4 miss on 0, 3, 1 and 4: 4 misses over
        // 2 triangles give 2.0. The worst case is 3.
        if (std::find(cache.begin(), cache.end(), index) != cache.end())
            continue;
        ++misses;
        cache.push_back(index);
        if (cache.size() > 16)
            cache.pop_front();
    }
    return static_cast<float>(misses) / static_cast<float>(indices.size() / 3);
}
} // namespace

TEST_F(CDeviceTest, BoxHasOutwardNormalsAndDraws)
{
    ID3DXMesh* box = nullptr;
    ID3DXBuffer* adjacency = nullptr;
    ASSERT_EQ(D3DXCreateBox(m_device, 2, 4, 6, &box, &adjacency), D3D_OK);
    ASSERT_EQ(box->GetNumFaces(), 12u);
    EXPECT_EQ(box->GetNumVertices(), 24u);
    EXPECT_EQ(box->GetFVF(), D3DFVF_XYZ | D3DFVF_NORMAL);
    // 24 bytes are a position and a normal of 12 bytes each.
    const SMeshData data = Read(box, 24);
    const float half[3] = {1, 2, 3};
    for (size_t f = 0; f < 12; ++f)
    {
        const std::array<SPoint, 3> t = data.Triangle(f);
        // Clockwise seen from outside: in Direct3D's left-handed space the edges' cross product points out.
        const SPoint winding = Cross(Sub(t[1], t[0]), Sub(t[2], t[0]));
        // The box is centred on the origin, so the vector to a triangle's centroid has a positive
        // part along the outward direction of its side. Both the winding and the stored normal can
        // be tested against it.
        const SPoint centre = {(t[0].x + t[1].x + t[2].x) / 3, (t[0].y + t[1].y + t[2].y) / 3,
                               (t[0].z + t[1].z + t[2].z) / 3};
        SPoint normal;
        std::memcpy(&normal, data.vertices.data() + data.indices[f * 3] * 24 + 12, sizeof(normal));
        EXPECT_GT(Dot(winding, centre), 0.0f) << "face " << f;
        EXPECT_GT(Dot(normal, centre), 0.0f) << "face " << f;
        EXPECT_FLOAT_EQ(Dot(normal, normal), 1.0f);
        for (const SPoint& p : t)
            EXPECT_TRUE(std::fabs(p.x) == half[0] || std::fabs(p.y) == half[1] || std::fabs(p.z) == half[2]);
    }
    ASSERT_NE(adjacency, nullptr);
    // Three entries per face, one per edge: 12 * 3 = 36. An edge without a neighbour holds
    // 0xFFFFFFFF and would fail the comparison.
    const DWORD* neighbours = static_cast<const DWORD*>(adjacency->GetBufferPointer());
    for (DWORD i = 0; i < 36; ++i)
        EXPECT_LT(neighbours[i], 12u) << "a closed box leaves no edge open";
    adjacency->Release();

    // Lit from the camera, outward normals face the light: the front shows the light's white.
    D3DMATERIAL8 material = {};
    material.Diffuse = {1, 1, 1, 1};
    m_device->SetMaterial(&material);
    D3DLIGHT8 light = {};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 1};
    // The light travels along +z, away from the viewer, and the front's normal is (0, 0, -1), so
    // the diffuse term is 1 and white times white stays white. An inward normal would leave the
    // front dark.
    light.Direction = {0, 0, 1};
    m_device->SetLight(0, &light);
    m_device->LightEnable(0, TRUE);
    // The box reaches 3 either way in z, so it lies between z = 7 and z = 13 in front of the
    // camera.
    const D3DMATRIX view = TranslationMatrix(0, 0, 10);
    const D3DMATRIX projection = PerspectiveMatrix(1.0f, 1.0f, 1.0f, 30.0f);
    m_device->SetTransform(D3DTS_VIEW, &view);
    m_device->SetTransform(D3DTS_PROJECTION, &projection);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040, 1.0f, 0);
    m_device->BeginScene();
    ASSERT_EQ(box->DrawSubset(0), D3D_OK);
    EXPECT_EQ(box->DrawSubset(1), D3D_OK) << "no face has attribute 1: nothing to draw";
    m_device->EndScene();
    EXPECT_TRUE(PixelNear(32, 32, 0xFFFFFF));
    EXPECT_TRUE(PixelNear(2, 2, 0x203040, 0));
    // Takes the mesh's buffers off the device before the mesh is let go.
    m_device->SetStreamSource(0, nullptr, 0);
    m_device->SetIndices(nullptr, 0);
    EXPECT_EQ(box->Release(), 0u);
}

TEST_F(CDeviceTest, WeldingMergesEqualVertices)
{
    struct SVertex
    {
        float x, y, z;
        D3DCOLOR colour;
    };
    // Two triangles of a quad with six vertices: two pairs equal, one pair 5e-7 apart.
    const SVertex vertices[6] = {{0, 0, 0, 0xFF00FF00}, {0, 1, 0, 0xFF00FF00},          {1, 0, 0, 0xFF00FF00},
                                 {1, 0, 0, 0xFF00FF00}, {0, 1.0000005f, 0, 0xFF00FF00}, {1, 1, 0, 0xFF00FF00}};
    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(D3DXCreateMeshFVF(2, 6, D3DXMESH_SYSTEMMEM, D3DFVF_XYZ | D3DFVF_DIFFUSE, m_device, &mesh), D3D_OK);
    BYTE* bytes = nullptr;
    mesh->LockVertexBuffer(0, &bytes);
    std::memcpy(bytes, vertices, sizeof(vertices));
    mesh->UnlockVertexBuffer();
    const WORD indices[6] = {0, 1, 2, 3, 4, 5};
    mesh->LockIndexBuffer(0, &bytes);
    std::memcpy(bytes, indices, sizeof(indices));
    mesh->UnlockIndexBuffer();
    const SMeshData before = Read(mesh, sizeof(SVertex));
    // Entry face * 3 + e is the neighbour across the edge from corner e to the next corner, so
    // index 3 is edge 0 of face 1.
    DWORD adjacencyIn[6];
    DWORD adjacencyOut[6];
    ASSERT_EQ(mesh->GenerateAdjacency(0.000001f, adjacencyIn), D3D_OK);
    // The diagonal is edge 1-2 of face 0 and edge 0-1 of face 1, its ends 5e-7 apart at most.
    EXPECT_EQ(adjacencyIn[1], 1u);
    EXPECT_EQ(adjacencyIn[3], 0u);
    // Vertices 2 and 3 coincide, and 1 and 4 lie 5e-7 apart, within the epsilon of 1e-6. Each pair
    // becomes one vertex, so 6 shrink to 4.
    ASSERT_EQ(D3DXWeldVertices(mesh, 0.000001f, adjacencyIn, adjacencyOut, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(mesh->GetNumVertices(), 4u);
    ASSERT_EQ(mesh->GetNumFaces(), 2u);
    const SMeshData after = Read(mesh, sizeof(SVertex));
    // Face and corner order must survive the weld, but either of two merged vertices may be the
    // one kept, hence the tolerance.
    for (size_t f = 0; f < 2; ++f)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(after.Triangle(f)[c].y, before.Triangle(f)[c].y, 1e-6f);
    EXPECT_TRUE(std::equal(adjacencyIn, adjacencyIn + 6, adjacencyOut));

    // A colour that differs keeps its vertex whatever the epsilon.
    mesh->LockVertexBuffer(0, &bytes);
    reinterpret_cast<SVertex*>(bytes)[3].colour = 0xFFFF0000;
    mesh->UnlockVertexBuffer();
    // An epsilon of 10 spans the whole unit quad, so the three vertices of one colour merge and
    // the recoloured one stays apart: 2 remain.
    ASSERT_EQ(D3DXWeldVertices(mesh, 10.0f, nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(mesh->GetNumVertices(), 2u);
    CLogCapture log;
    ID3DXBuffer* remap = nullptr;
    EXPECT_EQ(D3DXWeldVertices(mesh, 0, nullptr, nullptr, nullptr, &remap), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXWeldVertices(mesh, -1, nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(mesh->Release(), 0u);
}

TEST_F(CDeviceTest, ClosedCubeGivesEveryFaceThreeNeighbours)
{
    ID3DXMesh* box = nullptr;
    ASSERT_EQ(D3DXCreateBox(m_device, 1, 1, 1, &box, nullptr), D3D_OK);
    DWORD adjacency[36];
    // Each side of the box has its own four vertices, so faces on different sides share no index.
    // With an epsilon of 0 they are still matched, by exactly equal positions.
    ASSERT_EQ(box->GenerateAdjacency(0.0f, adjacency), D3D_OK);
    for (DWORD f = 0; f < 12; ++f)
    {
        std::vector<DWORD> seen;
        for (int e = 0; e < 3; ++e)
        {
            const DWORD g = adjacency[f * 3 + e];
            // Must stop the test on failure, because g is used to index the table just below.
            ASSERT_LT(g, 12u);
            EXPECT_NE(g, f);
            seen.push_back(g);
            // The neighbour names this face back.
            EXPECT_TRUE(std::count(adjacency + g * 3, adjacency + g * 3 + 3, f) == 1) << f << " and " << g;
        }
        // std::unique only drops equal neighbours in sequence, so the list is sorted first. It
        // returns the end exactly when no value repeats.
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end()) << "three different neighbours of " << f;
    }
    // Split along its edges (epsilon 0 and separate vertices per face would not meet without positions).
    ID3DXMesh* grid = Grid(m_device, 2, 1);
    // Four faces have 12 edge entries. The two diagonals and the edge between the quads are each
    // named from both sides, which takes 6 and leaves 6 open.
    ASSERT_EQ(grid->GenerateAdjacency(0.0f, adjacency), D3D_OK);
    int open = 0;
    for (int i = 0; i < 12; ++i)
        open += adjacency[i] == 0xFFFFFFFFu ? 1 : 0;
    EXPECT_EQ(open, 6) << "a strip of two quads has six outline edges";
    grid->Release();
    box->Release();
}

TEST_F(CDeviceTest, SimplifiedGridKeepsItsOutline)
{
    ID3DXMesh* grid = Grid(m_device, 15, 5);
    ASSERT_EQ(grid->GetNumFaces(), 150u);
    std::vector<DWORD> adjacency(150 * 3);
    ASSERT_EQ(grid->GenerateAdjacency(0.0f, adjacency.data()), D3D_OK);
    const SMeshData source = Read(grid, sizeof(SGridVertex));
    ID3DXMesh* simple = nullptr;
    ASSERT_EQ(D3DXSimplifyMesh(grid, adjacency.data(), nullptr, nullptr, 100, D3DXMESHSIMP_FACE, &simple), D3D_OK);
    ASSERT_NE(simple, nullptr);
    // The target is an upper bound here: the simplifier may end below 100 faces, as long as some
    // remain.
    EXPECT_LE(simple->GetNumFaces(), 100u);
    EXPECT_GT(simple->GetNumFaces(), 0u);
    EXPECT_EQ(simple->GetFVF(), D3DFVF_XYZ | D3DFVF_DIFFUSE);
    const SMeshData data = Read(simple, sizeof(SGridVertex));
    // Every corner kept, every vertex one of the grid's, and the faces cover the rectangle once, all facing
    // the same way: their areas sum to 15 x 5 whether counted with or without their sign.
    const float tolerance = 1e-3f;
    float area = 0, unsignedArea = 0;
    for (size_t f = 0; f < data.indices.size() / 3; ++f)
    {
        const std::array<SPoint, 3> t = data.Triangle(f);
        // Half the cross product is the signed area, negative for the grid's winding, so it is
        // negated for the sum. A fold shows up in the difference: 75.5 facing the right way and
        // 0.5 flipped still sum to 75 with sign, but to 76 without.
        const float z = Cross(Sub(t[1], t[0]), Sub(t[2], t[0])).z / 2;
        area += -z;
        unsignedArea += std::fabs(z);
    }
    EXPECT_NEAR(area, 75.0f, tolerance);
    EXPECT_NEAR(unsignedArea, 75.0f, tolerance);
    for (const SPoint corner : {SPoint{0, 0, 0}, SPoint{15, 0, 0}, SPoint{0, 5, 0}, SPoint{15, 5, 0}})
    {
        bool found = false;
        for (DWORD v = 0; v < simple->GetNumVertices(); ++v)
            found = found || data.Position(v) == corner;
        EXPECT_TRUE(found) << corner.x << ", " << corner.y;
    }
    for (DWORD v = 0; v < simple->GetNumVertices(); ++v)
    {
        // Simplifying may only drop vertices, not move them or invent new ones, so exact equality
        // with a source position is required.
        bool original = false;
        for (DWORD w = 0; w < grid->GetNumVertices(); ++w)
            original = original || source.Position(w) == data.Position(v);
        EXPECT_TRUE(original) << "vertex " << v;
    }
    CLogCapture log;
    ID3DXMesh* refused = nullptr;
    EXPECT_EQ(D3DXSimplifyMesh(grid, adjacency.data(), nullptr, nullptr, 100, D3DXMESHSIMP_VERTEX, &refused),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXSimplifyMesh(grid, nullptr, nullptr, nullptr, 100, D3DXMESHSIMP_FACE, &refused), D3DERR_INVALIDCALL);
    EXPECT_EQ(refused, nullptr);
    simple->Release();
    grid->Release();
}

TEST_F(CDeviceTest, OptimizeInplaceKeepsTheTrianglesInCacheOrder)
{
    // The grid's faces scattered: every seventh one in turn.
    std::vector<DWORD> scattered;
    // Gives 0, 7, 14 up to 154, then 1, 8 and so on, so all 160 faces appear once each.
    // Consecutive faces then rarely share vertices, which leaves the optimiser something to
    // improve.
    for (DWORD start = 0; start < 7; ++start)
        for (DWORD f = start; f < 160; f += 7)
            scattered.push_back(f);
    ID3DXMesh* mesh = Grid(m_device, 16, 5, scattered);
    const SMeshData before = Read(mesh, sizeof(SGridVertex));
    std::vector<DWORD> adjacency(160 * 3);
    std::vector<DWORD> adjacencyOut(160 * 3);
    ASSERT_EQ(mesh->GenerateAdjacency(0.0f, adjacency.data()), D3D_OK);
    ASSERT_EQ(mesh->OptimizeInplace(D3DXMESHOPT_VERTEXCACHE, adjacency.data(), adjacencyOut.data(), nullptr, nullptr),
              D3D_OK);
    ASSERT_EQ(mesh->GetNumFaces(), 160u);
    const SMeshData after = Read(mesh, sizeof(SGridVertex));
    std::vector<std::array<SPoint, 3>> trianglesBefore;
    std::vector<std::array<SPoint, 3>> trianglesAfter;
    for (size_t f = 0; f < 160; ++f)
    {
        // Faces change places and vertices may be renumbered, so both lists are brought to a
        // common form: each triangle starts at its lowest corner, then the triangles are sorted.
        // Equality then means that no triangle was lost, doubled or flipped.
        trianglesBefore.push_back(Canonical(before.Triangle(f)));
        trianglesAfter.push_back(Canonical(after.Triangle(f)));
    }
    std::sort(trianglesBefore.begin(), trianglesBefore.end());
    std::sort(trianglesAfter.begin(), trianglesAfter.end());
    EXPECT_EQ(trianglesAfter, trianglesBefore);
    EXPECT_LT(MissesPerTriangle(after.indices), MissesPerTriangle(before.indices));
    std::vector<DWORD> regenerated(160 * 3);
    // Computed afresh from the reordered mesh, this is the reference for the table the call
    // returned.
    ASSERT_EQ(mesh->GenerateAdjacency(0.0f, regenerated.data()), D3D_OK);
    EXPECT_EQ(adjacencyOut, regenerated) << "the adjacency follows the faces to their new places";
    CLogCapture log;
    EXPECT_EQ(mesh->OptimizeInplace(1, nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
    DWORD remap[160];
    EXPECT_EQ(mesh->OptimizeInplace(D3DXMESHOPT_VERTEXCACHE, nullptr, nullptr, remap, nullptr), D3DERR_INVALIDCALL);
    mesh->Release();
}

TEST_F(CDeviceTest, MeshesRefuseWhatTheyCannotHold)
{
    CLogCapture log;
    // Starts as a non-null value that is never dereferenced, so the null check shows that a
    // refused call clears its output.
    ID3DXMesh* mesh = reinterpret_cast<ID3DXMesh*>(1);
    EXPECT_EQ(D3DXCreateMeshFVF(1, 3, D3DXMESH_SYSTEMMEM, D3DFVF_XYZRHW, m_device, &mesh), D3DERR_INVALIDCALL);
    EXPECT_EQ(mesh, nullptr);
    EXPECT_EQ(D3DXCreateMeshFVF(1, 3, 0x4000, D3DFVF_XYZ, m_device, &mesh), D3DERR_INVALIDCALL) << "n-patches";
    EXPECT_EQ(D3DXCreateMeshFVF(0, 3, D3DXMESH_SYSTEMMEM, D3DFVF_XYZ, m_device, &mesh), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateMeshFVF(1, 70000, D3DXMESH_SYSTEMMEM, D3DFVF_XYZ, m_device, &mesh), D3DERR_INVALIDCALL)
        << "16-bit indices reach 65536 vertices";
    // The same 70000 vertices are accepted once the mesh has 32-bit indices, so the refusal above
    // comes from the index size.
    ASSERT_EQ(D3DXCreateMeshFVF(1, 70000, D3DXMESH_SYSTEMMEM | D3DXMESH_32BIT, D3DFVF_XYZ, m_device, &mesh), D3D_OK);
    mesh->Release();
    EXPECT_EQ(D3DXCreateBox(m_device, 0, 1, 1, &mesh, nullptr), D3DERR_INVALIDCALL);
}
