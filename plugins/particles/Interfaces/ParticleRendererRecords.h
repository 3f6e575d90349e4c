#pragma once

// The creation record of the particle renderers, filled by name. Nothing of it is ever stored or sent.

#include <cstdint>

class ITransformationNode;

namespace NGantrova
{
// Type ids 204 and 207: a renderer under the node with a pool of that many particles.
struct SCreateParticleRenderer
{
    ITransformationNode* parent = nullptr;
    std::uint32_t particleCount = 0;
};
} // namespace NGantrova
