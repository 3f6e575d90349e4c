#pragma once

#include "ResrcMeshLOD.h"

// A level of a blend-shape mesh: a " LOD" record followed by its blend data block, the targets' sparse
// differences to the level's vertices in batches of 128 vertices.
class CResrcBlendShapeLOD : public CResrcMeshLOD
{
public:
    // targetCount: the chunk's number of blend targets, which every block holds.
    CResrcBlendShapeLOD(CByteReader& cursor, std::uint32_t targetCount);

    virtual const void* BlendData() const;

private:
    const std::uint8_t* m_blend;
};
