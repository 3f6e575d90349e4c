#pragma once

// The particle effects of a sea battle that the cannon balls drive: the flash at the gun's mouth and the
// splash and explosion bursts on the water.

#include "ParticleCallbacks.h"

class CBillBoardParticleRenderer;
class ITransformationNode;

// The smoke and fire settings every ship's smoke and fire share; the battle owns one.
class CParticleParams
{
public:
    CParticleParams() { Reset(); }
    virtual ~CParticleParams() = default;

    virtual void Reset();

    float smokeSpeedMin = 0.0f;
    float smokeSpeedMax = 0.0f;
    float smokeScaleStart = 0.0f;
    float smokeScaleEnd = 0.0f;
    float smokeLifeTime = 0.0f;
    float smokeDamping = 0.0f;
    float smokeRate = 0.0f;
    int puffParticles = 0;
    float fireSpeedMin = 0.0f;
    float fireSpeedMax = 0.0f;
    float fireScaleStart = 0.0f;
    float fireScaleEnd = 0.0f;
    float fireLifeTime = 0.0f;
    float fireMaxAngle = 0.0f;
    float fireBirthRatePerFire = 0.0f;
};

class CMuzzleFlash
{
public:
    static constexpr const char* kRenderer = "MuendungsFeuer";

    // The number of objects made: 1 when the renderer was absent, else 0.
    int Create(ITransformationNode* root);
    // One flash at the position along the direction; nothing without the renderer.
    void Emit(ITransformationNode* root, const float position[4], const float direction[4]);
};

// Rings spreading on the water where something fell in.
class CWaterRings
{
public:
    static constexpr const char* kRenderer = "WasserRinge";

    // The number of objects made: 1 when the renderer was absent, else 0.
    int Create(ITransformationNode* root);
    // One ring at the position (its w kept); nothing without the renderer.
    void Emit(ITransformationNode* root, const float position[4]);
};

class CWaterSplash : public NGantrova::CUserEmitterCallback
{
public:
    static constexpr int kQueue = 8;
    static constexpr int kNameSize = 128;

    struct SSplashEntry
    {
        float position[4] = {0, 0, 0, 0};
        int pending = 0;
    };

    CWaterSplash() = default;
    CWaterSplash(const CWaterSplash&) = delete;
    CWaterSplash& operator=(const CWaterSplash&) = delete;
    virtual ~CWaterSplash() = default;

    // The renderer and its emitter of the variant (0 splash, 1 to 3 explosions and wreckage) under the root,
    // made when absent; the number made.
    int Create(ITransformationNode* root, int variant);
    // Queues a burst; dropped while the entry at the write index still waits.
    void Splash(const float position[4]);
    void Emit(CUserEmitter* emitter, unsigned activeTime) override;

    float WaterLevel() const { return m_waterLevel; }
    const SSplashEntry& Entry(int index) const { return m_queue[index]; }
    int Variant() const { return m_variant; }
    const char* RendererName() const { return m_rendererName; }
    const char* EmitterName() const { return m_emitterName; }

    // The position moved by up to 2 units in a random direction on the water.
    static void Jitter(float position[4]);

private:
    SSplashEntry m_queue[kQueue];
    int m_writeIndex = 0;
    float m_waterLevel = 0.0f;
    int m_ageIndex = 0;
    int m_variant = 0;
    char m_rendererName[kNameSize] = {};
    char m_emitterName[kNameSize] = {};
    char m_thirdName[kNameSize] = {};
};
