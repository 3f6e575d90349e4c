/*
 * Reads a blend-shape mesh chunk; the target count is taken right after the base mesh's header and
 * before the levels, because the constructor of every level checks its blend data against that
 * count.
 */
#include "ResrcBlendShape.h"

#include "ResrcChunk.h"

namespace
{
const char* const kResrcBlendShapeSource = "Resource\\ResrcBlendShape";
} // namespace

CResrcBlendShape::CResrcBlendShape(CByteReader& cursor)
    : CResrcBaseMesh(cursor, NResrcChunk::Tag("BMES"), NResrcChunk::Tag("1.00"))
{
    m_targetCount = NResrcChunk::Take(cursor, 4, kResrcBlendShapeSource, __LINE__);
    const std::uint32_t levels = LODNumber();
    for (std::uint32_t i = 0; i < levels; ++i)
        m_lods.push_back(std::make_unique<CResrcBlendShapeLOD>(cursor, BlendShapeNumber()));
}

std::uint32_t CResrcBlendShape::BlendShapeNumber() const
{
    return NResrcChunk::WordAt(m_targetCount);
}
