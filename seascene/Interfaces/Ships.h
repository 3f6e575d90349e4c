#pragma once

#include "ShipMotionSettings.h"

class CFlagger;
class CWater;

// The ship side of the 3D sea battle and the game's interface to it.
class CShips
{
public:
    CShips() = default;
    CShips(const CShips&) = delete;
    CShips& operator=(const CShips&) = delete;
    virtual ~CShips() = default;

    // Copies the matrices of the "Normal" and the "Mirrow" group, which end each ship copy's motion.
    virtual void SetMatrices(const D3DXMATRIX* normal, const D3DXMATRIX* mirror);
    // How strongly the waves tilt the ships.
    virtual void SetAnimatorFloat(float value);

    // The facade hands over its flagger once, before anything else is called.
    void SetFlagger(CFlagger* flagger) { m_flagger = flagger; }
    CFlagger* Flagger() const { return m_flagger; }
    // The sea the ships are seated on; none leaves them level.
    void _SetWater(CWater* water) { m_motion.water = water; }
    // What every ship's motion function reads.
    const SShipMotionSettings& MotionSettings() const { return m_motion; }

private:
    CFlagger* m_flagger = nullptr;
    SShipMotionSettings m_motion;
};
