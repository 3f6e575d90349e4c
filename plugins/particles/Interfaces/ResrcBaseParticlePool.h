#pragma once

#include "BaseResrc.h"

#include <cstdint>
#include <memory>

struct SParticle;

// A fixed number of particle records of one size (the stride) in one stored layout, kept as a resource so that
// animators, emitters and renderers share it by name. Every accessor loads a pool that is not loaded yet. An
// index or range beyond the particle count raises INDEX_OUT_OF_RANGE and touches nothing.
class CResrcBaseParticlePool : public CBaseResrc
{
public:
    static constexpr unsigned kTypeId = 18;

    ~CResrcBaseParticlePool() override;
    CResrcBaseParticlePool(const CResrcBaseParticlePool&) = delete;
    CResrcBaseParticlePool& operator=(const CResrcBaseParticlePool&) = delete;

    void Ping() override;
    virtual std::uint8_t* Record(unsigned index);
    virtual unsigned ParticleCount();
    virtual unsigned Stride();
    // Moves the layout's fields of the records [first, first + count) into the particles; the particles'
    // other fields keep their values. No wrap at the pool's end.
    virtual void Read(SParticle* particles, unsigned first, unsigned count);
    // The base and read-only pools keep their records.
    virtual void Write(const SParticle* particles, unsigned first, unsigned count);
    virtual void Load();

    unsigned Layout() const { return m_layout; }
    // The count, stride and data as they are, without loading.
    unsigned _ParticleCount() const { return m_count; }
    const std::uint8_t* _Data() const { return m_data.get(); }

protected:
    CResrcBaseParticlePool(const char* name, unsigned flags, unsigned count, unsigned stride, unsigned layout);

    void LoadIfNeeded();
    // INDEX_OUT_OF_RANGE unless [first, first + count) lies within the records.
    void CheckRange(unsigned first, unsigned count, unsigned line) const;

    unsigned m_count;
    unsigned m_stride;
    std::unique_ptr<std::uint8_t[]> m_data;
    unsigned m_layout;
};
