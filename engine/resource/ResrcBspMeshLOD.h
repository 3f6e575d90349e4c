#pragma once

#include "ByteReader.h"
#include "DXAPDirect3D.h"

#include <cstdint>

// One level of a BSP mesh: its vertices and its tree of nodes and leaves, whose faces the BSP mesh sorts
// itself each frame. A value: copies share the vertex buffer, one reference each.
class CResrcBspMeshLOD
{
public:
    // effectCount: the object's effect slots, which every group's slot stays below.
    CResrcBspMeshLOD(CByteReader& cursor, std::uint32_t effectCount);

    virtual std::uint32_t VertexNumber() const;
    virtual std::uint32_t IndexNumber() const;
    virtual std::uint32_t BspParam1() const;
    virtual std::uint32_t FVF() const;
    virtual std::uint32_t VertexDataSize() const;
    virtual std::uint32_t BspDataSize() const;
    virtual std::uint32_t BspParam2() const;
    virtual std::uint32_t VertexSize() const;
    virtual const void* VertexData() const;
    virtual const void* BspData() const;
    virtual ~CResrcBspMeshLOD();

    CResrcBspMeshLOD(const CResrcBspMeshLOD&) = default;
    CResrcBspMeshLOD& operator=(const CResrcBspMeshLOD&) = default;

    // The first user makes the vertex buffer; a failure leaves the level as if unused.
    void CreateVertexBuffer();
    // The last user frees it.
    void ReleaseVertexBuffer();

    std::uint32_t UseCount() const { return m_useCount; }
    const CDXAutoPtrDirect3DVertexBuffer8& VertexBuffer() const { return m_vertexBuffer; }

private:
    void CheckTree(std::uint32_t effectCount) const;
    static std::uint64_t CheckLeaf(const std::uint8_t* block, std::uint64_t size, std::uint64_t at,
                                   std::uint64_t leafFaces, std::uint64_t vertices, std::uint32_t effectCount);

    const std::uint8_t* m_head;
    std::uint32_t m_useCount = 0;
    CDXAutoPtrDirect3DVertexBuffer8 m_vertexBuffer;
};
