#pragma once

// The particle records shared by the particle classes, their renderers and the host's callbacks.

#include "Quaternion.h"
#include "Vector.h"

#include <cstddef>
#include <cstdint>

class CBaseParticleAnimator;

// The record every simulation step works on. A value-initialised one is the fresh record of a batch: all zero
// but the w of both orientations.
struct SParticle
{
    enum : std::uint32_t
    {
        FLAG_DEAD = 1, // dropped with the expired ones
    };

    CVector position;          // w is carried along (1.0 for particles from emitters)
    CVector velocity;          // units per second
    float axis[3] = {0, 0, 0}; // spin axis, not normalised
    float spin = 0.0f;         // radians per second
    CQuaternion orientation;
    CVector previousPosition;
    CQuaternion previousOrientation;
    float age = 0.0f; // fraction of the life time, expired at 1
    std::uint32_t flags = 0;
    std::uint32_t spare[2] = {0, 0};
};
static_assert(sizeof(SParticle) == 112);
static_assert(offsetof(SParticle, velocity) == 16 && offsetof(SParticle, axis) == 32 &&
              offsetof(SParticle, spin) == 44 && offsetof(SParticle, orientation) == 48 &&
              offsetof(SParticle, previousPosition) == 64 && offsetof(SParticle, previousOrientation) == 80 &&
              offsetof(SParticle, age) == 96 && offsetof(SParticle, flags) == 100);

// The byte offsets of the fields a pool keeps per stored record, by the pool's layout number (0 to 3). Every
// layout from 2 on holds what expiry, insertion and sorting read straight from the records.
namespace NParticleLayout
{
constexpr unsigned kPosition = 0;
constexpr unsigned kVelocity = 16;         // layouts 1 to 3
constexpr unsigned kPreviousPosition = 32; // layouts 2 and 3
constexpr unsigned kAge = 48;
constexpr unsigned kFlags = 52;
constexpr unsigned kPreviousOrientation = 56; // layout 3
constexpr unsigned kOrientation = 72;
constexpr unsigned kAxisSpin = 88;
constexpr unsigned kHighest = 3;
// The bytes a stored record of the layout uses; a pool's stride may be larger.
constexpr unsigned Bytes(unsigned layout)
{
    return layout == 0 ? 16 : layout == 1 ? 32 : layout == 2 ? 56 : 104;
}
} // namespace NParticleLayout

// What an emitter hands to AddParticle: only the position, the velocity and the age are read.
struct SParticleSpawn
{
    CVector position;
    CVector velocity;
    std::uint32_t unused0[4] = {0, 0, 0, 0};
    float age = 0.0f;
    std::uint32_t unused1[3] = {0, 0, 0};
};
static_assert(sizeof(SParticleSpawn) == 64 && offsetof(SParticleSpawn, age) == 48);

// The weights of the previous and the current position and the step length: (0, 1, step) inside a step and
// (1 - t, t, step) for a frame at fraction t of the way to the next step.
struct SParticleTiming
{
    float oldWeight = 0.0f;
    float newWeight = 1.0f;
    float stepSeconds = 0.0f;
};

// What a user force's callback gets: the batch's first record (the others follow at sizeof (SParticle)), their
// number and the batch's timing.
struct SParticleSpan
{
    SParticle* particles = nullptr;
    std::uint32_t count = 0;
    SParticleTiming timing;
};

// One live particle of a sorted draw: its stored record, its animator and its depth in view space.
struct SParticleSortEntry
{
    const std::uint8_t* record = nullptr;
    const CBaseParticleAnimator* animator = nullptr;
    float depth = 0.0f;
};
