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

namespace NGantrova
{
// Type id 208: a renderer under the node drawing the records of the named pool, as quads (shape 0) or
// triangles (shape 1).
struct SCreateStaticParticleRenderer
{
    ITransformationNode* parent = nullptr;
    const char* pool = nullptr;
    std::uint32_t shape = 0;
};
} // namespace NGantrova

namespace NGantrova
{
// Type id 205: a renderer under the node with a pool of that many particles, drawn as the meshes of the named
// 3D object resources (at most 17 are used).
struct SCreateMeshParticleRenderer
{
    ITransformationNode* parent = nullptr;
    std::uint32_t particleCount = 0;
    std::uint32_t meshCount = 0;
    const char* const* meshNames = nullptr;
};
} // namespace NGantrova
