#pragma once

// The creation records of the particle plug-in's classes, filled by name. Nothing of them is ever stored or sent.

#include <cstdint>

namespace NGantrova
{
// Resource type 201: the number of records, the bytes per record and the stored layout (0 to 3).
struct SCreateDynamicParticlePool
{
    std::uint32_t count = 0;
    std::uint32_t stride = 0;
    std::uint32_t layout = 0;
};
} // namespace NGantrova
