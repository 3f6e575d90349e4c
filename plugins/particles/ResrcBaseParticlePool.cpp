/*
 * Holds a pool of particle records as one byte block of m_count records, m_stride bytes apart, and
 * copies them out as SParticle. The block is filled on first use: each accessor calls
 * LoadIfNeeded, which runs the subclass's Load while the suspended flag is set. Load may also set
 * the count and stride, so both must be read after it.
 */
#include "ResrcBaseParticlePool.h"

#include "ErrorId.h"
#include "Particle.h"
#include "ParticlePlugIn.h"

#include <cstring>

namespace
{
constexpr const char* kBasePoolSource = "ResrcBaseParticlePool.cpp";

// Layouts build on each other: 0 has the position alone, 1 adds velocity, 2 previous position, age
// and flags, 3 orientations and spin. Fields above the layout keep whatever the caller's particle
// held.
void ReadStored(SParticle& to, const std::uint8_t* from, unsigned layout)
{
    using namespace NParticleLayout;
    std::memcpy(&to.position, from + kPosition, 16);
    if (layout < 1)
        return;
    std::memcpy(&to.velocity, from + kVelocity, 16);
    if (layout < 2)
        return;
    std::memcpy(&to.previousPosition, from + kPreviousPosition, 16);
    std::memcpy(&to.age, from + kAge, 4);
    std::memcpy(&to.flags, from + kFlags, 4);
    if (layout < 3)
        return;
    std::memcpy(&to.previousOrientation, from + kPreviousOrientation, 16);
    std::memcpy(&to.orientation, from + kOrientation, 16);
    std::memcpy(to.axis, from + kAxisSpin, 12);
    std::memcpy(&to.spin, from + kAxisSpin + 12, 4);
}
} // namespace

CResrcBaseParticlePool::CResrcBaseParticlePool(const char* name, unsigned flags, unsigned count, unsigned stride,
                                               unsigned layout)
    : CBaseResrc(name, flags), m_count(count), m_stride(stride), m_layout(layout)
{
}

CResrcBaseParticlePool::~CResrcBaseParticlePool() = default;

void CResrcBaseParticlePool::LoadIfNeeded()
{
    if (!_IsSuspended())
        return;
    // The flag is cleared after Load, so a Load that throws leaves the pool suspended and the next
    // access tries again.
    Load();
    ClearFlag(FLAG_SUSPENDED);
}

void CResrcBaseParticlePool::Ping()
{
    LoadIfNeeded();
}

void CResrcBaseParticlePool::CheckRange(unsigned first, unsigned count, unsigned line) const
{
    // Summed in 64 bits: first 0xFFFFFFFF with count 2 would wrap to 1 in 32 bits and pass.
    if (std::uint64_t(first) + count > m_count)
        NParticleSystem::Throw(NGantrova::INDEX_OUT_OF_RANGE, kBasePoolSource, line);
}

std::uint8_t* CResrcBaseParticlePool::Record(unsigned index)
{
    LoadIfNeeded();
    CheckRange(index, 1, __LINE__);
    return m_data.get() + std::size_t(index) * m_stride;
}

unsigned CResrcBaseParticlePool::ParticleCount()
{
    LoadIfNeeded();
    return m_count;
}

unsigned CResrcBaseParticlePool::Stride()
{
    LoadIfNeeded();
    return m_stride;
}

void CResrcBaseParticlePool::Read(SParticle* particles, unsigned first, unsigned count)
{
    LoadIfNeeded();
    CheckRange(first, count, __LINE__);
    const std::uint8_t* record = m_data.get() + std::size_t(first) * m_stride;
    for (unsigned i = 0; i < count; ++i, record += m_stride)
        ReadStored(particles[i], record, m_layout);
}

// Pools that do not override this ignore writes without an error.
void CResrcBaseParticlePool::Write(const SParticle*, unsigned, unsigned) {}

void CResrcBaseParticlePool::Load() {}
