#pragma once

#include "ResrcBaseMesh.h"
#include "ResrcBlendShapeLOD.h"

// A "BMES" chunk: a base mesh and its blend targets' differences, level by level.
class CResrcBlendShape : public CResrcBaseMesh
{
public:
    explicit CResrcBlendShape(CByteReader& cursor);

    virtual std::uint32_t BlendShapeNumber() const;

private:
    const std::uint8_t* m_targetCount;
};
