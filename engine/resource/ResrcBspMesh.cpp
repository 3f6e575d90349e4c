/*
 * Reads a BSP mesh chunk: tag and version are checked first, then the levels are built one after
 * another from the same cursor. The header's values are read in place through m_head, so the
 * chunk's bytes have to outlive the object.
 */
#include "ResrcBspMesh.h"

#include "ErrorId.h"
#include "ResrcChunk.h"

#include <stdexcept>

namespace
{
const char* const kBspMeshSource = "Resource\\ResrcBspMesh";
} // namespace

CResrcBspMesh::CResrcBspMesh(CByteReader& cursor, std::uint32_t effectCount) : CResrcDataType(cursor.Current())
{
    NResrcChunk::Expect(cursor, NResrcChunk::Tag(" BSP"), NGantrova::INVALID_FILE, kBspMeshSource, __LINE__,
                        "a BSP chunk");
    NResrcChunk::Expect(cursor, NResrcChunk::Tag("1.01"), NGantrova::INVALID_VERSION, kBspMeshSource, __LINE__,
                        "the BSP chunk's version");
    // Takes the words at offsets 8 and 12 before LODNumber reads the second one.
    NResrcChunk::Take(cursor, 8, kBspMeshSource, __LINE__);
    const std::uint32_t levels = LODNumber();
    for (std::uint32_t i = 0; i < levels; ++i)
        m_lods.emplace_back(cursor, effectCount);
}

CResrcBspMesh::~CResrcBspMesh()
{
    // One release undoes one CreateVertexBuffer, so it repeats until the count is 0.
    for (auto& lod : m_lods)
        while (lod.UseCount() > 0)
            lod.ReleaseVertexBuffer();
}

std::uint32_t CResrcBspMesh::HeaderParam() const
{
    return NResrcChunk::WordAt(m_head + 8);
}

CResrcBspMeshLOD* CResrcBspMesh::LOD(unsigned i)
{
    if (i >= m_lods.size())
        throw std::out_of_range("vector");
    return &m_lods[i];
}

std::uint32_t CResrcBspMesh::LODNumber() const
{
    return NResrcChunk::WordAt(m_head + 12);
}
