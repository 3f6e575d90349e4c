#pragma once

#include "ShipMotionSettings.h"
#include "Splash.h"

#include <cstdint>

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

    // Where the last step's cannon balls fell into the sea; the same record for the ships' whole life.
    virtual CSplash* Splash();
    // Copies the matrices of the "Normal" and the "Mirrow" group, which end each ship copy's motion.
    virtual void SetMatrices(const D3DXMATRIX* normal, const D3DXMATRIX* mirror);
    // How strongly the waves tilt the ships.
    virtual void SetAnimatorFloat(float value);
    // While set, the cannon balls stand still.
    virtual void SetPaused(std::uint8_t flag);

    // The facade hands over its flagger once, before anything else is called.
    void SetFlagger(CFlagger* flagger) { m_flagger = flagger; }
    CFlagger* Flagger() const { return m_flagger; }
    // The sea the ships are seated on; none leaves them level.
    void _SetWater(CWater* water) { m_motion.water = water; }
    // What every ship's motion function reads.
    const SShipMotionSettings& MotionSettings() const { return m_motion; }
    bool Paused() const { return m_paused != 0; }

private:
    CFlagger* m_flagger = nullptr;
    SShipMotionSettings m_motion;
    CSplash m_splash;
    std::uint8_t m_paused = 0;
};
