/*
 * Reads a SKIN chunk: the bone names, padding, one 64-byte matrix per bone, then the levels. Names
 * and matrices are not copied but point into the chunk's bytes, which must outlive the mesh. The
 * bone count is handed to each level, which checks its bone indices against it.
 */
#include "ResrcSkinnedMesh.h"

#include "ResrcChunk.h"

#include <cstring>
#include <stdexcept>

namespace
{
const char* const kResrcSkinnedMeshSource = "Resource\\ResrcSkinnedMesh";
} // namespace

static_assert(sizeof(CMatrix4x4) == 64, "bone matrices are read in place");

CResrcSkinnedMesh::CResrcSkinnedMesh(CByteReader& cursor)
    : CResrcBaseMesh(cursor, NResrcChunk::Tag("SKIN"), NResrcChunk::Tag("1.02"))
{
    const std::uint32_t bones = NResrcChunk::Word(cursor, kResrcSkinnedMeshSource, __LINE__);
    for (std::uint32_t i = 0; i < bones; ++i)
    {
        // A name runs to its zero, which must lie inside the image.
        const auto* name = reinterpret_cast<const char*>(cursor.Current());
        const void* zero = std::memchr(name, 0, cursor.Remaining());
        // "Hip" gives 4, its zero included. Without a zero the length is one more than what
        // remains, so that Take refuses it.
        const std::uint64_t length = zero ? static_cast<const char*>(zero) - name + 1 : cursor.Remaining() + 1;
        NResrcChunk::Take(cursor, length, kResrcSkinnedMeshSource, __LINE__);
        m_boneNames.push_back(name);
    }
    NResrcChunk::Pad(cursor, kResrcSkinnedMeshSource, __LINE__);
    // The product is formed in 64 bits, so a huge bone count cannot wrap to a small size.
    m_matrices = NResrcChunk::Take(cursor, 64 * std::uint64_t{bones}, kResrcSkinnedMeshSource, __LINE__);
    const std::uint32_t levels = LODNumber();
    for (std::uint32_t i = 0; i < levels; ++i)
        m_lods.push_back(std::make_unique<CResrcSkinnedMeshLOD>(cursor, bones));
}

const CMatrix4x4* CResrcSkinnedMesh::BoneMatrix(unsigned i) const
{
    return reinterpret_cast<const CMatrix4x4*>(m_matrices + 64 * std::size_t{i});
}

const char* CResrcSkinnedMesh::BoneName(unsigned i) const
{
    if (i >= m_boneNames.size())
        throw std::out_of_range("vector");
    return m_boneNames[i];
}

std::uint32_t CResrcSkinnedMesh::BoneNumber() const
{
    return static_cast<std::uint32_t>(m_boneNames.size());
}
