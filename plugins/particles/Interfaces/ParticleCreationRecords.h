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

class CBaseParticleAnimator;
class CDynamicParticleAnimator;
class ITransformationNode;

namespace NGantrova
{
class CSpawnCallback;
class CUserEmitterCallback;
class CUserForceCallback;

// Type ids 213 and 211: a point or directional emitter under the node, attached to the animator when one is given.
struct SCreateEmitter
{
    ITransformationNode* parent = nullptr;
    CBaseParticleAnimator* animator = nullptr;
};

// Type id 36: also the name of an existing pool of type 201 to emit from (none when null).
struct SCreatePoolEmitter
{
    ITransformationNode* parent = nullptr;
    CBaseParticleAnimator* animator = nullptr;
    const char* pool = nullptr;
};

// Type id 37: also the host's callback (none when null).
struct SCreateUserEmitter
{
    ITransformationNode* parent = nullptr;
    CBaseParticleAnimator* animator = nullptr;
    CUserEmitterCallback* callback = nullptr;
};

// Type ids 203 and 209: a gravity force or a plane collider for the animator.
struct SCreateForce
{
    ITransformationNode* parent = nullptr;
    CDynamicParticleAnimator* animator = nullptr;
};

// Type id 38: also the host's callback (none when null).
struct SCreateUserForce
{
    ITransformationNode* parent = nullptr;
    CDynamicParticleAnimator* animator = nullptr;
    CUserForceCallback* callback = nullptr;
};
} // namespace NGantrova
