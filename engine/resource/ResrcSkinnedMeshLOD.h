#pragma once

#include "AttributeRange.h"
#include "ResrcBaseMeshLOD.h"

#include <vector>

// An "SLOD" record: a level of a skinned mesh, drawn in fragments that each use a few of the mesh's bones.
class CResrcSkinnedMeshLOD : public CResrcBaseMeshLOD
{
public:
    // boneCount: the bones of the skinned mesh, which every fragment's bone indices stay below.
    CResrcSkinnedMeshLOD(CByteReader& cursor, std::uint32_t boneCount);

    // i is checked against the fragments (std::out_of_range).
    virtual const SAttributeRange* FragmentRange(unsigned i) const;
    // No range check.
    virtual std::uint32_t FragmentBone(unsigned i, unsigned j) const;
    // i is checked against the fragments (std::out_of_range).
    virtual std::uint32_t FragmentBoneNumber(unsigned i) const;

private:
    struct SFragment
    {
        std::uint32_t boneCount;
        const SAttributeRange* range;
        const std::uint8_t* bones;
    };

    const SFragment& Fragment(unsigned i) const;

    std::vector<SFragment> m_fragments;
};
