#pragma once

#include "AttributeRange.h"
#include "ResrcBaseMeshLOD.h"

// A " LOD" record: a level with its attribute ranges, one per drawn piece.
class CResrcMeshLOD : public CResrcBaseMeshLOD
{
public:
    explicit CResrcMeshLOD(CByteReader& cursor);

    // No range check: i is below AttributeRangeNumber.
    virtual const SAttributeRange* AttributeRange(unsigned i) const;

private:
    const std::uint8_t* m_attributes;
};
