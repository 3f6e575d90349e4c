#pragma once

#include <cstdint>

namespace NGantrova
{
// The bits of a scene object's flag word, shared by the whole scene graph.
enum EObjectFlag : std::uint32_t
{
    OBJECT_INACTIVE = 0x1,
    OBJECT_DYNAMIC = 0x2,
    OBJECT_LIGHTING_OFF = 0x4,
    OBJECT_SOLID = 0x100,
    // A light's parameters changed since it last went to the device.
    OBJECT_MODIFIED = 0x400,
    OBJECT_DYNAMIC_BOUNDS = 0x800,
    OBJECT_LOOP = 0x1000,
    OBJECT_CASTS_SHADOWS = 0x2000,
    OBJECT_RECEIVES_SHADOWS = 0x4000,
    OBJECT_PIVOT_IDENTITY = 0x8000,
    OBJECT_LOCAL_IDENTITY = 0x10000,
    // Transformed before its parent node computes its world matrix.
    OBJECT_PRE_TRANSFORM = 0x20000,
    OBJECT_AUTOMATIC_LOD = 0x40000,
    OBJECT_HIDDEN = 0x80000,
    OBJECT_BONES_RESOLVED = 0x100000,
    // The camera's classification of the object in the last collection, bits 25 to 31.
    OBJECT_CLIP_MASK = 0xFE000000,
};
} // namespace NGantrova
