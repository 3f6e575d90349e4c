/*
 * Reads one SLOD level of a skinned mesh. After the base record come the fragments, each a 28-byte
 * FRAG record followed by its list of bone indices. Tags, ranges and indices are checked while
 * loading, and each fragment then keeps pointers into the chunk's bytes, which must outlive the
 * level.
 */
#include "ResrcSkinnedMeshLOD.h"

#include "ErrorId.h"
#include "ResrcChunk.h"

#include <stdexcept>
#include <string>

namespace
{
const char* const kSkinnedMeshLODSource = "Resource\\ResrcSkinnedMeshLOD";
} // namespace

CResrcSkinnedMeshLOD::CResrcSkinnedMeshLOD(CByteReader& cursor, std::uint32_t boneCount)
    : CResrcBaseMeshLOD(cursor, NResrcChunk::Tag("SLOD"), EPlacement::ByVertexProcessing)
{
    const std::uint32_t count = AttributeRangeNumber();
    for (std::uint32_t i = 0; i < count; ++i)
    {
        // The tag is at byte 0, the attribute range starts at byte 4 and the bone count is at byte
        // 24; the bone list follows the record directly.
        const std::uint8_t* record = NResrcChunk::Take(cursor, 28, kSkinnedMeshLODSource, __LINE__);
        if (NResrcChunk::WordAt(record) != NResrcChunk::Tag("FRAG"))
            NResrcChunk::Refuse(NGantrova::INVALID_FILE, kSkinnedMeshLODSource, __LINE__,
                                "Offset " + std::to_string(cursor.Offset() - 28) + ": not a fragment record");
        CheckRange(record, kSkinnedMeshLODSource, __LINE__);
        const std::uint32_t bones = NResrcChunk::WordAt(record + 24);
        const std::uint8_t* list = NResrcChunk::Take(cursor, 4 * std::uint64_t{bones}, kSkinnedMeshLODSource, __LINE__);
        // Entries index the mesh's bones: with 20 bones, 19 passes and 20 is refused.
        for (std::uint32_t j = 0; j < bones; ++j)
            if (NResrcChunk::WordAt(list + 4 * j) >= boneCount)
                NResrcChunk::Refuse(NGantrova::INVALID_FILE, kSkinnedMeshLODSource, __LINE__,
                                    "Fragment " + std::to_string(i) + " names a bone past the mesh's " +
                                        std::to_string(boneCount));
        m_fragments.push_back({bones, reinterpret_cast<const SAttributeRange*>(record + 4), list});
    }
}

const CResrcSkinnedMeshLOD::SFragment& CResrcSkinnedMeshLOD::Fragment(unsigned i) const
{
    if (i >= m_fragments.size())
        throw std::out_of_range("vector");
    return m_fragments[i];
}

const SAttributeRange* CResrcSkinnedMeshLOD::FragmentRange(unsigned i) const
{
    return Fragment(i).range;
}

std::uint32_t CResrcSkinnedMeshLOD::FragmentBone(unsigned i, unsigned j) const
{
    // Entries are 4 bytes apart, so j = 3 reads the word at byte 12 of the list.
    return NResrcChunk::WordAt(m_fragments[i].bones + 4 * std::size_t{j});
}

std::uint32_t CResrcSkinnedMeshLOD::FragmentBoneNumber(unsigned i) const
{
    return Fragment(i).boneCount;
}
