#pragma once

#include "Matrix4x4.h"
#include "ResrcBaseMesh.h"
#include "ResrcSkinnedMeshLOD.h"

#include <vector>

// A "SKIN" chunk: the bones of a skinned mesh, their names and matrices, and its levels.
class CResrcSkinnedMesh : public CResrcBaseMesh
{
public:
    explicit CResrcSkinnedMesh(CByteReader& cursor);

    // No range check.
    virtual const CMatrix4x4* BoneMatrix(unsigned i) const;
    // i is checked against the bones (std::out_of_range).
    virtual const char* BoneName(unsigned i) const;
    virtual std::uint32_t BoneNumber() const;

private:
    const std::uint8_t* m_matrices = nullptr;
    std::vector<const char*> m_boneNames;
};
