/*
 * Sets up named particle renderers under a root node and feeds them muzzle flashes, water rings
 * and splashes. The Create methods look for an existing renderer by name and root first, so
 * repeated calls do not add a second one. Flashes and rings are added directly by Emit, which does
 * nothing if Create has not made the renderer. Splashes take two steps: Splash queues a position,
 * and the emitter's later call to Emit turns the queued entries into particles.
 */
#include "BattleEffects.h"

#include "BillBoardParticleRenderer.h"
#include "GanAutoPtr.h"
#include "IEffectContainer.h"
#include "MersenneTwister.h"
#include "ParticleCreationRecords.h"
#include "UserEmitter.h"

#include <cmath>
#include <cstdio>

namespace
{
using NGantrova::SCreateParticleRenderer;

// One look of the splash effect: the object names, the effect and texture files, and the renderer
// settings. The two scales are passed together as x and y of the renderer's Scale.
struct SSplashVariant
{
    const char* renderer;
    const char* emitter;
    const char* third;
    const char* effect;
    const char* texture0;
    const char* texture1;
    SParticleAnimation animation;
    float scaleStart;
    float scaleEnd;
};

// CWaterSplash::Create picks a row with variant & 3, so the table must keep exactly four rows
// unless that mask changes too.
const SSplashVariant kSplashVariants[4] = {
    {"SplashRenderer", "SplashEmitter", "SplashGrav", "Splash.bsd", "splashpage3.vyr", "splashshade2.vyr",
     {32, 8, 4}, 3.0f, 27.5f},
    {"ExplosionRenderer1", "ExplosionEmitter1", "ExplosionGrav", "Splash.bsd", "Explosion1.vyr",
     "explosionshade1.vyr", {16, 4, 4}, 5.0f, 25.5f},
    {"ExplosionRenderer2", "ExplosionEmitter2", "ExplosionGrav2", "Splash.bsd", "Explosion2.vyr",
     "explosionshade2.vyr", {16, 4, 4}, 20.0f, 40.0f},
    {"ExplosionRenderer3", "ExplosionEmitter3", "ExplosionGrav3", "Wreckage.bsd", "wreckage.vyr",
     "wreckageshade.vyr", {16, 4, 4}, 25.0f, 35.5f},
};

// The splash bursts' particles start at these ages in turn, so the frames of one burst never all line up.
const float kStartAges[CWaterSplash::kQueue] = {0.0f, 0.02f, 0.04f, 0.08f, 0.10f, 0.12f, 0.14f, 0.16f};

constexpr float kTwoPi = 6.2831853f;
// Scales a 32-bit random word to the range 0 to 1: 0x80000000 becomes 0.5. The largest words round
// up to 1 when converted to float.
constexpr float kWordScale = 1.0f / 4294967296.0f;
} // namespace

void CParticleParams::Reset()
{
    smokeSpeedMin = 10.0f;
    smokeSpeedMax = 60.0f;
    smokeScaleStart = 2.0f;
    smokeScaleEnd = 24.0f;
    smokeLifeTime = 1.5f;
    smokeDamping = 2.0f;
    smokeRate = 100.0f;
    puffParticles = 10;
    fireSpeedMin = 5.0f;
    fireSpeedMax = 20.0f;
    fireScaleStart = 2.0f;
    fireScaleEnd = 25.0f;
    fireLifeTime = 5.0f;
    fireMaxAngle = 0.2f;
    fireBirthRatePerFire = 4.0f;
}

// Returns 1 only when it made the renderer, and 0 both when one already exists and when creation
// fails.
int CMuzzleFlash::Create(ITransformationNode* root)
{
    if (GanAutoPtr<CBillBoardParticleRenderer>::Find(kRenderer, root))
        return 0;
    GanAutoPtr<CBillBoardParticleRenderer> flash(kRenderer, SCreateParticleRenderer{root, 20});
    if (!flash)
        return 0;
    NGantrova::IEffectContainer* container = flash->EffectContainer(0);
    container->Effect("Splash.bsd");
    container->Texture("fitz2.vyr", 0);
    flash->Extends(CVector(2.0f, 4.0f, 0, 0));
    flash->Scale(CVector(4.0f, 0.4f, 0, 0));
    flash->QuadCenter(CVector(0, -3.5f, 0, 0));
    flash->Orientation(4);
    flash->MoveParticles(false);
    flash->LifeTime(0.3f);
    flash->Priority(-10);
    return 1;
}

void CMuzzleFlash::Emit(ITransformationNode* root, const float position[4], const float direction[4])
{
    CBillBoardParticleRenderer* flash = GanAutoPtr<CBillBoardParticleRenderer>::Find(kRenderer, root);
    if (!flash)
        return;
    // All four components count towards the length, so a plain direction needs 0 in the last one.
    // The direction must not be zero, because it is divided by this length: (0, 0, 5, 0) becomes
    // (0, 0, 1, 0).
    const float length = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] +
                                   direction[2] * direction[2] + direction[3] * direction[3]);
    SParticleSpawn spawn;
    spawn.position = CVector(position[0], position[1], position[2], position[3]);
    spawn.velocity =
        CVector(direction[0] / length, direction[1] / length, direction[2] / length, direction[3] / length);
    flash->AddParticle(spawn);
}

int CWaterRings::Create(ITransformationNode* root)
{
    if (GanAutoPtr<CBillBoardParticleRenderer>::Find(kRenderer, root))
        return 0;
    GanAutoPtr<CBillBoardParticleRenderer> rings(kRenderer, SCreateParticleRenderer{root, 20});
    if (!rings)
        return 0;
    NGantrova::IEffectContainer* container = rings->EffectContainer(0);
    container->Effect("RingeAdd.bsd");
    container->Texture("gischt2.vyr", 0);
    container->Texture("gischtaddshade.vyr", 1);
    rings->Scale(CVector(5.0f, 18.0f, 0, 0));
    rings->Orientation(8);
    rings->Direction(CVector(0, 0, 1, 0));
    rings->UpVector(CVector(0, 1, 0, 0));
    rings->UpVectorSpace(128);
    rings->LifeTime(4.0f);
    rings->Priority(-1);
    return 1;
}

void CWaterRings::Emit(ITransformationNode* root, const float position[4])
{
    CBillBoardParticleRenderer* rings = GanAutoPtr<CBillBoardParticleRenderer>::Find(kRenderer, root);
    if (!rings)
        return;
    SParticleSpawn spawn;
    spawn.position = CVector(position[0], position[1], position[2], position[3]);
    // Rings all start with the same velocity, along the z axis that Create also passes to
    // Direction.
    spawn.velocity = CVector(0, 0, 20.0f, 0);
    rings->AddParticle(spawn);
}

// Returns how many objects it made, from 0 to 2, as renderer and emitter are looked up and created
// separately. The mask maps any variant to a row, 5 to row 1 and -1 to row 3, while m_variant
// keeps the number as given.
int CWaterSplash::Create(ITransformationNode* root, int variant)
{
    const SSplashVariant& v = kSplashVariants[variant & 3];
    m_variant = variant;
    std::snprintf(m_rendererName, sizeof m_rendererName, "%s", v.renderer);
    std::snprintf(m_emitterName, sizeof m_emitterName, "%s", v.emitter);
    std::snprintf(m_thirdName, sizeof m_thirdName, "%s", v.third);
    int made = 0;
    CBillBoardParticleRenderer* renderer = GanAutoPtr<CBillBoardParticleRenderer>::Find(m_rendererName, root);
    if (!renderer)
    {
        renderer = GanAutoPtr<CBillBoardParticleRenderer>(m_rendererName, SCreateParticleRenderer{root, 100});
        if (renderer)
        {
            ++made;
            NGantrova::IEffectContainer* container = renderer->EffectContainer(0);
            container->Effect(v.effect);
            container->Texture(v.texture0, 0);
            container->Texture(v.texture1, 1);
            renderer->Animation(v.animation);
            renderer->Scale(CVector(v.scaleStart, v.scaleEnd, 0, 0));
            renderer->Priority(-50);
            renderer->Extends(CVector(1.0f, 1.0f, 0, 0));
            renderer->QuadCenter(CVector(0, -1.0f, 0, 0));
            renderer->ZSort(CBaseParticleAnimator::ZSORT_BACK_TO_FRONT);
            renderer->LifeTime(2.0f);
        }
    }
    // The emitter gets the renderer, found or new, and this object, whose Emit supplies the
    // particles. It is created even if the renderer is null, which is why Emit checks its
    // animator.
    if (!GanAutoPtr<CUserEmitter>::Find(m_emitterName, root) &&
        GanAutoPtr<CUserEmitter>(m_emitterName, NGantrova::SCreateUserEmitter{root, renderer, this}))
        ++made;
    return made;
}

void CWaterSplash::Splash(const float position[4])
{
    // The queue is a ring. If the entry at the write index is still pending, the queue is full and
    // the new splash is dropped, so after kQueue splashes without an Emit the next one is lost.
    SSplashEntry& entry = m_queue[m_writeIndex];
    if (entry.pending)
        return;
    entry.position[0] = position[0];
    entry.position[1] = position[1];
    entry.position[2] = position[2];
    entry.position[3] = 1.0f;
    entry.pending = 1;
    m_writeIndex = (m_writeIndex + 1) % kQueue;
}

// Moves the position by 0 to 2 units in a random direction in the x-z plane and leaves the height
// alone. At angle 0 the sine is 0 and the cosine 1, so the whole shift goes to z. Distances are
// spread evenly, which makes points denser near the centre.
void CWaterSplash::Jitter(float position[4])
{
    const float angle = RandomFloat(kTwoPi);
    const float r = 2.0f * float(MersenneTwister::Instance().Next()) * kWordScale;
    position[0] += std::sin(angle) * r;
    position[2] += std::cos(angle) * r;
}

void CWaterSplash::Emit(CUserEmitter* emitter, unsigned)
{
    CBaseParticleAnimator* animator = emitter->Animator();
    for (SSplashEntry& entry : m_queue)
    {
        if (!entry.pending)
            continue;
        // The jitter works on a copy, so the queued position stays as it was given.
        float p[4] = {entry.position[0], entry.position[1], entry.position[2], entry.position[3]};
        Jitter(p);
        SParticleSpawn spawn;
        spawn.position = CVector(p[0], p[1], p[2], p[3]);
        spawn.velocity = CVector(0, 0, 0, 0);
        spawn.age = kStartAges[m_ageIndex];
        // The index carries over between calls: if three splashes use ages 0, 0.02 and 0.04, the
        // next call goes on with 0.08.
        m_ageIndex = (m_ageIndex + 1) % kQueue;
        if (animator)
            animator->AddParticle(spawn);
        // Counted down even without an animator, so entries can't stay pending and block the
        // queue.
        --entry.pending;
    }
}
