#pragma once

#include <cstdint>

// One drawn piece of a mesh level: the faces and vertices that one effect slot renders. Mesh files hold it as
// five little-endian words, and the readers hand out pointers to it in place.
struct SAttributeRange
{
    std::uint32_t attributeId;
    std::uint32_t faceStart;
    std::uint32_t faceCount;
    std::uint32_t vertexStart;
    std::uint32_t vertexCount;
};

static_assert(sizeof(SAttributeRange) == 20, "an attribute range is read in place from mesh files");
