/*
 * Keeps a fire burning on a ship through a particle renderer and a pool emitter, both found by
 * name under the ship's node. Create makes whichever is missing, Update passes on the shared
 * settings and the number of fires, and the emitter calls NextIndex to learn which spot spawns
 * next. As the emitter is given this object as its callback, the object must outlive the emitter's
 * calls.
 */
#include "DeckFeuer.h"

#include "BattleEffects.h"
#include "BillBoardParticleRenderer.h"
#include "GanAutoPtr.h"
#include "IEffectContainer.h"
#include "ParticleCreationRecords.h"
#include "PoolEmitter.h"
#include "ResrcBaseParticlePool.h"
#include "ShipDataContainer.h"

// The parameters are read anew at each Update, so they must outlive this object.
CDeckFeuer::CDeckFeuer(const CParticleParams* params) : m_params(params) {}

int CDeckFeuer::SetDetail(int level)
{
    static const int kCounts[3] = {1000, 250, 10};
    if (level >= 0 && level <= 2)
        m_particles = kCounts[level];
    return m_particles;
}

int CDeckFeuer::Create(ITransformationNode* shipNode, CShipDataContainer& container)
{
    int made = 0;
    CBillBoardParticleRenderer* renderer = GanAutoPtr<CBillBoardParticleRenderer>::Find(kRenderer, shipNode);
    if (!renderer)
    {
        renderer = GanAutoPtr<CBillBoardParticleRenderer>(
            kRenderer, NGantrova::SCreateParticleRenderer{shipNode, std::uint32_t(m_particles)});
        if (renderer)
        {
            NGantrova::IEffectContainer* effects = renderer->EffectContainer(0);
            effects->Effect("CannonSmoke.bsd");
            effects->Texture("KanonenRauch05.vyr", 0);
            effects->Texture("fireshade.vyr", 1);
            renderer->ZSort(CBaseParticleAnimator::ZSORT_BACK_TO_FRONT);
            ++made;
        }
    }
    if (GanAutoPtr<CPoolEmitter>::Find(kEmitter, shipNode))
        return made;
    // Fills the container's fire pool, so it comes before FirePool is asked. Without a pool no
    // emitter is made, and a later Create can try again.
    container.CollectFireSpawns();
    const CBaseResrc* pool = container.FirePool();
    if (!pool)
        return made;
    GanAutoPtr<CPoolEmitter> emitter(kEmitter, NGantrova::SCreatePoolEmitter{shipNode, renderer, pool->ResrcName()});
    if (!emitter)
        return made;
    emitter->ProcFlags(CPoolEmitter::PROC_CALLBACK);
    emitter->SpawnCallback(this);
    return made + 1;
}

void CDeckFeuer::Update(ITransformationNode* shipNode, CShipDataContainer&)
{
    if (CBillBoardParticleRenderer* renderer = GanAutoPtr<CBillBoardParticleRenderer>::Find(kRenderer, shipNode))
    {
        renderer->LifeTime(m_params->fireLifeTime);
        renderer->Damping(0);
        renderer->Scale(CVector(m_params->fireScaleStart, m_params->fireScaleEnd, 0, 0));
    }
    CPoolEmitter* emitter = GanAutoPtr<CPoolEmitter>::Find(kEmitter, shipNode);
    if (!emitter)
        return;
    CResrcBaseParticlePool* pool = emitter->Pool();
    const int spots = pool ? int(pool->ParticleCount()) : 0;
    // Limits the fires to the pool's spots: 7 fires on 5 spots burn as 5, and the birth rate
    // follows that number.
    const int burning = m_fires < 0 ? 0 : m_fires < spots ? m_fires : spots;
    emitter->Active(burning != 0);
    emitter->Speed(m_params->fireSpeedMin, m_params->fireSpeedMax);
    emitter->Angles(0, m_params->fireMaxAngle);
    emitter->BirthRate(float(burning) * m_params->fireBirthRatePerFire);
}

// Goes round the burning spots, advancing before it answers: with 3 fires and 5 spots, starting
// from 0, it gives 1, 2, 0, 1. Without fires it returns -1.
int CDeckFeuer::NextIndex(CPoolEmitter*, unsigned count)
{
    if (m_fires <= 0)
        return -1;
    ++m_spawnIndex;
    if (m_spawnIndex >= int(count) || m_spawnIndex >= m_fires)
        m_spawnIndex = 0;
    return m_spawnIndex;
}
