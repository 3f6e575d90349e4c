#pragma once

#include "ResrcBaseParticlePool.h"

// Particle records in memory only, zero-filled at the first access; the ring of a particle animator.
class CResrcDynamicParticlePool : public CResrcBaseParticlePool
{
public:
    static constexpr unsigned kTypeId = 201;

    // Keeps a copy of the name; starts not loaded.
    CResrcDynamicParticlePool(const char* name, unsigned count, unsigned stride, unsigned layout);

    void Write(const SParticle* particles, unsigned first, unsigned count) override;
    void Load() override;
    // Copies stride bytes into the record.
    virtual void WriteRecord(unsigned index, const void* source);
};
