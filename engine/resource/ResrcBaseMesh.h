#pragma once

#include "ByteReader.h"
#include "ResrcBaseMeshLOD.h"
#include "ResrcDataType.h"

#include <cstdint>
#include <memory>
#include <vector>

// A mesh chunk with a list of levels of detail, which it owns.
class CResrcBaseMesh : public CResrcDataType
{
public:
    virtual std::uint32_t HeaderParam() const;
    // i is checked against the levels (std::out_of_range).
    virtual CResrcBaseMeshLOD* LOD(unsigned i) const;
    virtual std::uint32_t LODNumber() const;

    // Frees the buffers a level still holds, then the level.
    ~CResrcBaseMesh() override;

protected:
    // Reads the 16-byte chunk head with its tag and version.
    CResrcBaseMesh(CByteReader& cursor, std::uint32_t tag, std::uint32_t version);

    std::vector<std::unique_ptr<CResrcBaseMeshLOD>> m_lods;
};
