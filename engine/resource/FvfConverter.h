#pragma once

#include "Matrix4x4.h"

#include <cstdint>

// One array of vertices in a flexible vertex format, and the copy of vertices from another such array into
// it, converting between formats and optionally moving positions and normals by a matrix. Callers fill the
// bases, the format, the stride and the count, set every component offset to -1 and call ComputeLayout.
class CFvfConverter
{
public:
    enum : unsigned
    {
        MASK_POSITION = 1,
        MASK_NORMAL = 2,
        MASK_DIFFUSE = 4,
        MASK_SPECULAR = 8,
        MASK_TEXTURE0 = 0x10,
        MASK_ALL = 0xFF,
    };

    struct STextureSet
    {
        int offset;
        unsigned floats;
    };

    const std::uint8_t* readBase = nullptr;
    std::uint8_t* writeBase = nullptr;
    std::uint32_t fvf = 0;
    std::uint32_t stride = 0;
    std::uint32_t count = 0;
    int normalOffset = -1;
    int diffuseOffset = -1;
    int specularOffset = -1;
    STextureSet textureSets[4] = {{-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}};
    unsigned positionFloats = 0;

    // The bytes of one vertex of the format.
    static std::uint32_t VertexSize(std::uint32_t fvf);

    // Derives the stride when it is 0 and the offsets of the format's components. Refuses formats with a point
    // size or more than four texture sets (error 5) and a stride too small for the format (error 29), which
    // would make the copies run into the next vertex.
    void ComputeLayout();

    // Copies n vertices of the source from its vertex first into this array at vertex target, one component
    // at a time for groups of 32 vertices. The mask picks the components; the transform, when given, moves
    // positions as points and normals as directions, which are then made unit length again.
    void Convert(const CFvfConverter& source, std::uint32_t first, std::uint32_t target, std::uint32_t n,
                 const CMatrix4x4* transform, unsigned mask) const;

    // The centre (w = 1) and half extents (w = 0) of the positions at the write base; the outputs stay as they
    // were when the format has no position. The array holds at least one vertex.
    void BoundingBox(float* centre, float* halfExtents) const;
};
