// Particles stepped per second: one animator of 10,000 live particles with gravity and a plane collider, against
// the same motion, ageing and gravity applied to a plain array of 10,000 SParticle. Run by hand.
#include "DynamicParticleAnimator.h"
#include "EngineState.h"
#include "GravityForce.h"
#include "ParticlePlugIn.h"
#include "PlaneCollider.h"
#include "ResrcDynamicParticlePool.h"
#include "ResrcManager.h"
#include "ScratchPad.h"
#include "TransformationNode.h"
#include "WorldManager.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr unsigned kParticles = 10000;
// Matches the 20 ms step that CBenchEngine sets on the world. Both benchmarks have to advance by
// the same time, so change the two together.
constexpr float kStepSeconds = 0.02f;
constexpr float kLifeTime = 60.0f;

class CBenchAnimator : public CDynamicParticleAnimator
{
public:
    CBenchAnimator(const char* name, CTransformationNode* parent) : CDynamicParticleAnimator(name, parent)
    {
        // The ring never fills its last record, so one more than kParticles is asked for. With
        // 10,000 records the last AddParticle would be refused and the item count would be too
        // high.
        SetPool(NParticleSystem::CreateUniquePool(kParticles + 1, 56, 2));
    }
};

// A started engine of the plug-in's own: resource and world managers, the pad and the links.
class CBenchEngine
{
public:
    CBenchEngine()
    {
        EngineState().scratchPad = &m_pad;
        m_manager.RegisterType(CResrcDynamicParticlePool::kTypeId, NParticleSystem::CreateDynamicPool);
        m_world = new CWorldManager();
        m_world->SetFixedTiming(20, 20);
        NParticleSystem::EngineLinks().resrcManager = &m_manager;
        NParticleSystem::EngineLinks().worldManager = m_world;
        NParticleSystem::EngineLinks().scratchPad = &m_pad;
    }
    ~CBenchEngine()
    {
        // The world goes first, while the links and the pad still point at live objects. m_manager
        // and m_pad are members and are destroyed only after this body.
        delete m_world;
        NParticleSystem::EngineLinks() = {};
        EngineState().scratchPad = nullptr;
    }
    CWorldManager& World() { return *m_world; }

private:
    CScratchPad m_pad{512};
    CResrcManager m_manager{2, 0x0A000000};
    CWorldManager* m_world = nullptr;
};

SParticleSpawn BenchSpawn(unsigned i)
{
    SParticleSpawn spawn;
    // Lays the particles on a 100 by 100 grid with seven heights. For i = 257 this gives x = 57, y
    // = 50 + 5 = 55 and z = 2, the last from integer division.
    spawn.position = CVector(float(i % 100), 50.0f + float(i % 7), float(i / 100), 1.0f);
    spawn.velocity = CVector(0.5f, 3.0f, -0.25f, 0.0f);
    return spawn;
}

void AnimatorStep(benchmark::State& state)
{
    CBenchEngine engine;
    auto* node = new CTransformationNode("bench", engine.World().WorldRoot(), CMatrix4x3(), CMatrix4x3());
    auto* animator = new CBenchAnimator("system", node);
    // Simulate alone expires nothing, so the ring keeps its 10,000 particles however long the run.
    animator->LifeTime(kLifeTime);
    auto* gravity = new CGravityForce("gravity", NGantrova::SCreateForce{node, animator});
    gravity->Gravity(CVector(0, -9.81f, 0, 0));
    auto* plane = new CPlaneCollider("plane", NGantrova::SCreateForce{node, animator});
    plane->Damping(0.2f);
    for (unsigned i = 0; i < kParticles; ++i)
        animator->AddParticle(BenchSpawn(i));
    for (auto _ : state)
        animator->Simulate();
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kParticles);
}
BENCHMARK(AnimatorStep);

// Does the bare arithmetic with no ring, batches, bounds, expiry or collider, so the gap to
// AnimatorStep is the cost of those.
void PlainArrayStep(benchmark::State& state)
{
    std::vector<SParticle> particles(kParticles);
    for (unsigned i = 0; i < kParticles; ++i)
    {
        const SParticleSpawn spawn = BenchSpawn(i);
        particles[i].position = spawn.position;
        particles[i].velocity = spawn.velocity;
    }
    // The velocity change of one whole step, -9.81 × 0.02 = -0.1962, worked out once outside the
    // timed loop.
    const CVector g(0, -9.81f * kStepSeconds, 0, 0);
    const float ageing = kStepSeconds * (1.0f / kLifeTime);
    for (auto _ : state)
    {
        for (SParticle& p : particles)
        {
            p.age += ageing;
            p.previousPosition = p.position;
            // Moves with the velocity from before this step's gravity. Swapping this with the
            // velocity update would change the path.
            p.position =
                CVector(p.position.x + p.velocity.x * kStepSeconds, p.position.y + p.velocity.y * kStepSeconds,
                        p.position.z + p.velocity.z * kStepSeconds, p.position.w + p.velocity.w * kStepSeconds);
            p.velocity = CVector(p.velocity.x + g.x, p.velocity.y + g.y, p.velocity.z + g.z, p.velocity.w + g.w);
        }
        // Makes the array count as read and written in each iteration, so the compiler cannot drop
        // or merge the steps.
        benchmark::DoNotOptimize(particles.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kParticles);
}
BENCHMARK(PlainArrayStep);
} // namespace

BENCHMARK_MAIN();
