#pragma once

#include "Particle.h"

#include <algorithm>
#include <cstdint>

class CResrcBaseParticlePool;

// The particles an animator works on at once, on the stack, with where they came from in the ring and the
// bounds seen so far in the step.
struct SParticleBatch
{
    static constexpr unsigned kSize = 32;

    SParticle particles[kSize];
    CResrcBaseParticlePool* pool = nullptr;
    std::uint32_t ringIndex = 0;
    std::uint32_t count = 0;
    std::uint32_t capacity = 0;
    std::uint32_t remaining = 0;
    CVector boxMin;
    CVector boxMax;
    SParticleTiming timing;
};

// Widens the box to the point, all four components.
inline void ExtendParticleBox(CVector& boxMin, CVector& boxMax, const CVector& p)
{
    boxMin =
        CVector(std::min(boxMin.x, p.x), std::min(boxMin.y, p.y), std::min(boxMin.z, p.z), std::min(boxMin.w, p.w));
    boxMax =
        CVector(std::max(boxMax.x, p.x), std::max(boxMax.y, p.y), std::max(boxMax.z, p.z), std::max(boxMax.w, p.w));
}
