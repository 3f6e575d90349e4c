/*
 * Builds a mesh from a MESH chunk by reading its levels one after another from the same cursor.
 */
#include "ResrcMesh.h"

#include "ResrcChunk.h"

CResrcMesh::CResrcMesh(CByteReader& cursor) : CResrcBaseMesh(cursor, NResrcChunk::Tag("MESH"), NResrcChunk::Tag("1.00"))
{
    const std::uint32_t levels = LODNumber();
    for (std::uint32_t i = 0; i < levels; ++i)
        m_lods.push_back(std::make_unique<CResrcMeshLOD>(cursor));
}
