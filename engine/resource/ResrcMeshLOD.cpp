#include "ResrcMeshLOD.h"

#include "ErrorId.h"
#include "ResrcChunk.h"

#include <string>

namespace
{
const char* const kMeshLODSource = "Resource\\ResrcMeshLOD";
} // namespace

CResrcMeshLOD::CResrcMeshLOD(CByteReader& cursor)
    : CResrcBaseMeshLOD(cursor, NResrcChunk::Tag(" LOD"), EPlacement::Managed)
{
    const std::uint64_t count = AttributeRangeNumber();
    m_attributes = NResrcChunk::Take(cursor, 24 * count, kMeshLODSource, __LINE__);
    // Writers tag every record, but only the first tag was ever checked; the ranges are all checked, as the
    // meshes draw them without looking.
    if (count > 0 && NResrcChunk::WordAt(m_attributes) != NResrcChunk::Tag("ATTR"))
        NResrcChunk::Refuse(NGantrova::INVALID_FILE, kMeshLODSource, __LINE__,
                            "Offset " + std::to_string(cursor.Offset() - 24 * count) + ": not an attribute record");
    for (std::uint64_t i = 0; i < count; ++i)
        CheckRange(m_attributes + 24 * i, kMeshLODSource, __LINE__);
}

const SAttributeRange* CResrcMeshLOD::AttributeRange(unsigned i) const
{
    return reinterpret_cast<const SAttributeRange*>(m_attributes + 24 * std::size_t{i} + 4);
}
