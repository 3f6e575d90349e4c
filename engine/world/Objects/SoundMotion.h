#pragma once

#include "D3D8Types.h"
#include "Matrix4x3.h"
#include "TransformationNode.h"
#include "Vector.h"
#include "WorldManager.h"

// Where a listener or a sound source was at its last update, for the velocity DirectSound takes for the Doppler
// shift. An object never updated has no motion yet, and neither has one updated twice in the same millisecond:
// both report standing still rather than dividing by a time since 0 or by nothing.
struct SSoundMotion
{
    CVector lastPosition;
    unsigned lastUpdateTime = 0;
    bool updated = false;

    // The animation time of the world: the step time during a step, the frame time during the frame.
    static unsigned Now()
    {
        const CWorldManager* world = CWorldManager::Current();
        return world ? world->_CurrentTime() : 0;
    }

    D3DVECTOR Velocity(const D3DMATRIX& world, unsigned now) const
    {
        const unsigned elapsed = now - lastUpdateTime;
        if (!updated || elapsed == 0)
            return D3DVECTOR{0.0f, 0.0f, 0.0f};
        const float k = 1.0f / (static_cast<float>(elapsed) * 0.001f);
        return D3DVECTOR{(world.m[3][0] - lastPosition.x) * k, (world.m[3][1] - lastPosition.y) * k,
                         (world.m[3][2] - lastPosition.z) * k};
    }

    void Remember(const D3DMATRIX& world, unsigned now)
    {
        lastPosition = CVector(world.m[3][0], world.m[3][1], world.m[3][2], world.m[3][3]);
        lastUpdateTime = now;
        updated = true;
    }

    // The world matrix of an object's parent node; the identity for an object without one.
    static const D3DMATRIX& ParentWorld(const CTransformationNode* parent)
    {
        static const CMatrix4x3 identity;
        return parent ? parent->FinalTrfm() : identity;
    }
};

inline D3DVECTOR SoundRow(const D3DMATRIX& world, int row)
{
    return D3DVECTOR{world.m[row][0], world.m[row][1], world.m[row][2]};
}
