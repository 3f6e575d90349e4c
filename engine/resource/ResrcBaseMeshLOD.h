#pragma once

#include "ByteReader.h"
#include "DXAPDirect3D.h"

#include <cstdint>

// One level of detail of a plain, bump-mapped, skinned or blend-shape mesh: its record head, its 16-bit
// indices and its vertices in the image, and the device buffers its users draw from. The buffers exist while
// someone uses the level.
class CResrcBaseMeshLOD
{
public:
    CResrcBaseMeshLOD(const CResrcBaseMeshLOD&) = delete;
    CResrcBaseMeshLOD& operator=(const CResrcBaseMeshLOD&) = delete;

    virtual std::uint32_t AttributeRangeNumber() const;
    virtual std::uint32_t LODParam() const;
    virtual std::uint32_t FVF() const;
    virtual std::uint32_t IndexNumber() const;
    virtual const std::uint16_t* IndexData() const;
    virtual const void* VertexData() const;
    virtual std::uint32_t VertexNumber() const;
    virtual std::uint32_t VertexSize() const;
    virtual ~CResrcBaseMeshLOD();

    // The first user makes both buffers from the level's data; a failure leaves the level as if unused.
    void AcquireBuffers();
    // The last user frees them.
    void ReleaseBuffers();

    std::uint32_t UseCount() const { return m_useCount; }
    const CDXAutoPtrDirect3DIndexBuffer8& IndexBuffer() const { return m_indexBuffer; }
    const CDXAutoPtrDirect3DVertexBuffer8& VertexBuffer() const { return m_vertexBuffer; }
    // The triangles the level holds: whole index triples.
    std::uint64_t FaceNumber() const { return IndexNumber() / 3; }

protected:
    enum class EPlacement
    {
        // Write-only buffers in the managed pool, which a device reset keeps.
        Managed,
        // As the device processes vertices: managed buffers in hardware, system memory in software.
        ByVertexProcessing,
    };

    // Reads the record head with the tag, the indices and the vertices; the caller reads what follows.
    CResrcBaseMeshLOD(CByteReader& cursor, std::uint32_t tag, EPlacement placement);

    // Refuses a record whose range (from its byte 4 on) reaches past the level's faces or vertices, or whose
    // faces name vertices outside its own.
    void CheckRange(const std::uint8_t* range, const char* source, unsigned line) const;

    const std::uint8_t* m_head;
    const std::uint8_t* m_indices;
    const std::uint8_t* m_vertices;
    std::uint32_t m_useCount = 0;
    CDXAutoPtrDirect3DIndexBuffer8 m_indexBuffer;
    CDXAutoPtrDirect3DVertexBuffer8 m_vertexBuffer;

private:
    void CreateBuffers();

    EPlacement m_placement;
};
