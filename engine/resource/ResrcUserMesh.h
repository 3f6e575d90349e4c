#pragma once

#include "AABBTree.h"
#include "BaseResrc.h"
#include "ResrcManager.h"
#include "Vector.h"

#include <cstdint>

// Creation record of a user mesh (resource type 9).
struct SUserMeshParams
{
    std::uint32_t vertexCount;
    std::uint32_t indexCount;
};

// A triangle mesh in system memory that its client writes itself, such as the collision geometry of a scene
// object. The face planes, the edge table and the tree of face boxes are derived from it when a reader needs
// them after a write, and only then.
class CResrcUserMesh : public CBaseResrc
{
public:
    static constexpr unsigned kTypeId = 9;

    enum : std::uint32_t
    {
        // Indices written since the last rebuild: edges, tree and planes are out of date.
        DIRTY_INDICES = 1,
        // Vertices written, or the planes otherwise out of date.
        DIRTY_VERTICES = 2,
    };

    // An empty mesh of that size: vertices and indices are the client's to fill. Counts that 16-bit indices
    // cannot address, that are not whole triangles or whose block does not fit in 32 bits are refused (29).
    CResrcUserMesh(const char* name, std::uint32_t vertexCount, std::uint32_t indexCount);
    ~CResrcUserMesh() override;
    CResrcUserMesh(const CResrcUserMesh&) = delete;
    CResrcUserMesh& operator=(const CResrcUserMesh&) = delete;

    // parameters: an SUserMeshParams; without one there is no mesh.
    static CBaseResrc* Create(ArchiveHandle archive, const char* name, void* parameters);

    // Three 16-bit values per edge: its two vertices and the face that first produced it; an edge is entered
    // once for either direction. Rebuilt with the tree after an index write.
    virtual const std::uint16_t* EdgeData();
    // Three edge numbers per face, for its edges (a, b), (b, c) and (c, a); the same rebuild rule.
    virtual const std::uint16_t* FaceEdges();
    // The entries of the edge table as last built; never rebuilds.
    virtual std::uint32_t EdgeNumber() const;
    // One plane per face (unit normal, and the normal's product with the first corner); after any write the
    // planes, edges and tree are all rebuilt.
    virtual const CVector* FacePlanes();
    virtual const std::uint16_t* Indices() const;
    virtual std::uint32_t IndexNumber() const;
    virtual std::uint16_t* WriteIndices();
    virtual CVector* WriteVertices();
    virtual const CVector* Vertices() const;
    virtual std::uint32_t VertexNumber() const;
    // The mesh answers no geometric query itself: hits are decided by the world's triangle tests.
    virtual bool IntersectRay(const CVector& origin, const CVector& direction) const;
    virtual bool IntersectRay(const CVector& origin, const CVector& direction, float* distance) const;
    virtual bool IntersectSegment(const CVector& start, const CVector& end, CVector* hit) const;
    virtual bool IntersectSphere(const CVector& centre, float radius) const;
    virtual bool IntersectBox(const CVector& centre, const CVector& extent) const;

    // Recomputes the planes, then the edges and the tree, and marks everything as current.
    void ComputeFacePlanes();

protected:
    unsigned FaceNumber() const { return m_indexNumber / 3; }

    std::uint32_t m_edgeNumber = 0;
    std::uint32_t m_indexNumber;
    std::uint32_t m_vertexNumber;
    CVector* m_vertices;
    CVector* m_facePlanes;
    std::uint16_t* m_indices;
    std::uint16_t* m_edges;
    std::uint16_t* m_faceEdges;
    std::uint32_t m_dirty = 0;
    CBaseAABB* m_faceBoxes = nullptr;
    CAABBTree* m_tree = nullptr;

    // How often each part of the derived data was computed.
    unsigned m_planeBuilds = 0;
    unsigned m_edgeBuilds = 0;

private:
    CResrcUserMesh(std::uint8_t* block, std::uint32_t vertexCount, std::uint32_t indexCount);
    // Checks the counts and makes the one block of vertices, planes, indices, edges, face edges and name.
    static std::uint8_t* MakeBlock(const char* name, std::uint32_t vertexCount, std::uint32_t indexCount);

    void RefreshEdges();
    // Refuses indices outside the vertices before anything derived changes.
    void CheckIndices() const;
    void ComputePlanes();
    // The edge table, the face boxes and a new tree over them.
    void ComputeEdges();
};
