#pragma once

#include "ByteReader.h"
#include "ResrcBspMeshLOD.h"
#include "ResrcDataType.h"

#include <vector>

// A " BSP" chunk: the levels of a BSP mesh, held by value.
class CResrcBspMesh : public CResrcDataType
{
public:
    // effectCount: the object's effect slots, which every group's slot stays below.
    CResrcBspMesh(CByteReader& cursor, std::uint32_t effectCount);
    // Frees the vertex buffers the levels still hold.
    ~CResrcBspMesh() override;

    virtual std::uint32_t HeaderParam() const;
    // i is checked against the levels (std::out_of_range).
    virtual CResrcBspMeshLOD* LOD(unsigned i);
    virtual std::uint32_t LODNumber() const;

private:
    std::vector<CResrcBspMeshLOD> m_lods;
};
