/*
 * Checks the tag and version that open a mesh chunk, reads the head's other two words in place on
 * request, and hands out the levels by checked index.
 */
#include "ResrcBaseMesh.h"

#include "ErrorId.h"
#include "ResrcChunk.h"

#include <stdexcept>

namespace
{
const char* const kBaseMeshSource = "Resource\\ResrcBaseMesh";
} // namespace

CResrcBaseMesh::CResrcBaseMesh(CByteReader& cursor, std::uint32_t tag, std::uint32_t version)
    : CResrcDataType(cursor.Current())
{
    NResrcChunk::Expect(cursor, tag, NGantrova::INVALID_FILE, kBaseMeshSource, __LINE__, "the mesh chunk");
    NResrcChunk::Expect(cursor, version, NGantrova::INVALID_VERSION, kBaseMeshSource, __LINE__,
                        "the mesh chunk's version");
    NResrcChunk::Take(cursor, 8, kBaseMeshSource, __LINE__);
}

CResrcBaseMesh::~CResrcBaseMesh()
{
    // A level frees its buffers only when its count reaches zero, so one with three users left is
    // released three times here.
    for (auto& lod : m_lods)
        while (lod->UseCount() > 0)
            lod->ReleaseBuffers();
}

std::uint32_t CResrcBaseMesh::HeaderParam() const
{
    return NResrcChunk::WordAt(m_head + 8);
}

CResrcBaseMeshLOD* CResrcBaseMesh::LOD(unsigned i) const
{
    if (i >= m_lods.size())
        throw std::out_of_range("vector");
    return m_lods[i].get();
}

std::uint32_t CResrcBaseMesh::LODNumber() const
{
    // This is the count the file states; LOD checks its index against the size of m_lods instead.
    return NResrcChunk::WordAt(m_head + 12);
}
