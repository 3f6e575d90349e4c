#pragma once

#include "BaseResrc.h"
#include "ByteReader.h"
#include "IResrc3DObject.h"
#include "ResrcDataType.h"
#include "ResrcManager.h"

#include <cstdint>
#include <memory>
#include <optional>

// The triangles that picking tests a mesh against: 16-bit indices, three a triangle, into vertices whose first
// three floats are the position.
struct SCollisionTriangles
{
    std::uint32_t indexCount;
    std::uint32_t stride;
    const std::uint16_t* indices;
    const void* vertices;
};

// One 3D object file mapped from the archive: its header, its effect table and the mesh data built from its
// chunk, all read in place. Shared by name like every resource.
class CResrc3DObject : public CBaseResrc, public NGantrova::IResrc3DObject
{
public:
    static constexpr unsigned kTypeId = 1;

    // Reads the file from the cursor at the start of its image, which stays mapped as long as the object.
    CResrc3DObject(const char* name, CByteReader& cursor);
    static CBaseResrc* Create(ArchiveHandle archive, const char* name, void* parameters);

    // The object header's flag word, not the resource's.
    unsigned Flags() const override;
    ~CResrc3DObject() override;

    unsigned EffectIndex(std::uint32_t attributeId) const override;
    unsigned EffectNumber() const override;
    const float* Center() const override;
    CResrcDataType* MeshData() const override;
    unsigned MeshType() const override;
    const char* ObjectName() const override;
    const float* SpcExt() const override;

    // The last level of a plain or bump-mapped mesh; none for other meshes, for a mesh without levels and for
    // vertices too small to hold a position.
    std::optional<SCollisionTriangles> CollisionTriangles() const;

    const std::uint8_t* Header() const { return m_header; }
    const std::uint8_t* EffectTable() const { return m_effects; }

private:
    const std::uint8_t* m_header = nullptr;
    const std::uint8_t* m_effects = nullptr;
    std::unique_ptr<CResrcDataType> m_mesh;
};
