/*
 * Provides a particle pool in memory that can be written as well as read. Its count, stride and
 * layout are fixed at construction, while the block is allocated on first access. Write stores
 * SParticle fields by layout, and WriteRecord copies a record already in stored form.
 */
#include "ResrcDynamicParticlePool.h"

#include "ErrorId.h"
#include "Particle.h"

#include <cstring>

namespace
{
// Must keep the same offsets and layout steps as ReadStored in the base pool, or records would not
// read back as written.
void WriteStored(std::uint8_t* to, const SParticle& from, unsigned layout)
{
    using namespace NParticleLayout;
    std::memcpy(to + kPosition, &from.position, 16);
    if (layout < 1)
        return;
    std::memcpy(to + kVelocity, &from.velocity, 16);
    if (layout < 2)
        return;
    std::memcpy(to + kPreviousPosition, &from.previousPosition, 16);
    std::memcpy(to + kAge, &from.age, 4);
    std::memcpy(to + kFlags, &from.flags, 4);
    if (layout < 3)
        return;
    std::memcpy(to + kPreviousOrientation, &from.previousOrientation, 16);
    std::memcpy(to + kOrientation, &from.orientation, 16);
    std::memcpy(to + kAxisSpin, from.axis, 12);
    std::memcpy(to + kAxisSpin + 12, &from.spin, 4);
}
} // namespace

// The name is copied with strdup, a null one as an empty string, and FLAG_OWNS_NAME marks the copy
// as the resource's own.
CResrcDynamicParticlePool::CResrcDynamicParticlePool(const char* name, unsigned count, unsigned stride, unsigned layout)
    : CResrcBaseParticlePool(strdup(name ? name : ""), FLAG_SUSPENDED | FLAG_OWNS_NAME, count, stride, layout)
{
}

void CResrcDynamicParticlePool::Write(const SParticle* particles, unsigned first, unsigned count)
{
    LoadIfNeeded();
    CheckRange(first, count, __LINE__);
    std::uint8_t* record = m_data.get() + std::size_t(first) * m_stride;
    for (unsigned i = 0; i < count; ++i, record += m_stride)
        WriteStored(record, particles[i], m_layout);
}

void CResrcDynamicParticlePool::Load()
{
    // The trailing parentheses zero the block, so records not yet written read as zeros.
    m_data.reset(new std::uint8_t[std::size_t(m_count) * m_stride]());
}

void CResrcDynamicParticlePool::WriteRecord(unsigned index, const void* source)
{
    LoadIfNeeded();
    CheckRange(index, 1, __LINE__);
    // The source must supply m_stride bytes laid out as the pool's records are.
    std::memcpy(m_data.get() + std::size_t(index) * m_stride, source, m_stride);
}
