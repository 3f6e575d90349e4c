#pragma once

// The host's callbacks that particle emitters and forces call; the host owns them and keeps them alive while an
// emitter or force can call them. One operation each.

#include "Particle.h"

class CPoolEmitter;
class CUserEmitter;
class CUserForce;

namespace NGantrova
{
class CUserEmitterCallback
{
public:
    // Adds the step's particles through the emitter's animator; the active time is in 16.16 seconds.
    virtual void Emit(CUserEmitter* emitter, unsigned activeTime) = 0;

protected:
    ~CUserEmitterCallback() = default;
};

class CUserForceCallback
{
public:
    // May change every field of the span's records in place.
    virtual void Apply(SParticleSpan& span, CUserForce* force) = 0;

protected:
    ~CUserForceCallback() = default;
};

class CSpawnCallback
{
public:
    // The pool index to emit from; a value outside 0 to count - 1 emits nothing.
    virtual int NextIndex(CPoolEmitter* emitter, unsigned count) = 0;

protected:
    ~CSpawnCallback() = default;
};
} // namespace NGantrova
