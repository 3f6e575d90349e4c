#pragma once

#include <cstdint>

class CResrcDataType;

namespace NGantrova
{
// What client code reads of a shared 3D object file: its header, its effect table and its mesh data. The
// resource manager owns the object; it is released through the manager, never deleted by its users.
class IResrc3DObject
{
public:
    // The object header's flag word.
    virtual unsigned Flags() const = 0;
    // The first effect slot that renders the attribute id; 0 when none does.
    virtual unsigned EffectIndex(std::uint32_t attributeId) const = 0;
    virtual unsigned EffectNumber() const = 0;
    // The bounding box's centre, four floats.
    virtual const float* Center() const = 0;
    // Null for a data type the engine does not know.
    virtual CResrcDataType* MeshData() const = 0;
    virtual unsigned MeshType() const = 0;
    // Twenty bytes, zero-terminated.
    virtual const char* ObjectName() const = 0;
    // The bounding box's half extents, four floats.
    virtual const float* SpcExt() const = 0;

protected:
    ~IResrc3DObject() = default;
};
} // namespace NGantrova
