// The world manager's lookups and scene files. FindObject of a path of two names among 5,000 objects under 100
// nodes, 50 of them sharing the last name, against a hand walk of the start's subtree that finds the same object;
// and SaveScene followed by LoadScene of a world of 2,000 nodes. Then the world of a sea battle: one Step of 5,000
// static objects and 1,000 under 100 dynamic nodes that move every step, against one Update of it; and a camera's
// walk of its box tree against Cull of every object in turn.

#include "Camera.h"
#include "EngineState.h"
#include "ResrcManager.h"
#include "ScratchPad.h"
#include "TransformationNode.h"
#include "WorldManager.h"
#include "WorldTestObject.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
struct SWorldBench
{
    CResrcManager* resources = nullptr;
    CWorldManager* world = nullptr;
};

// Never freed: the benchmarks share one engine world for the whole run.
SWorldBench& WorldBench()
{
    static SWorldBench bench = []
    {
        SWorldBench made;
        EngineState().scratchPad = new CScratchPad(4096);
        made.resources = new CResrcManager(2, 0x01000000);
        made.world = new CWorldManager();
        return made;
    }();
    return bench;
}

// Nodes N0 to N99 under the root, 50 objects under each; the last object of each of the first 50 nodes is named
// Leaf, so the registry holds 50 Leafs.
void BuildLookupWorld(CWorldManager& world)
{
    world.Reset();
    const CMatrix4x3 identity;
    for (int n = 0; n < 100; ++n)
    {
        auto* node = new CTransformationNode(("N" + std::to_string(n)).c_str(), world.WorldRoot(), identity, identity);
        for (int i = 0; i < 50; ++i)
        {
            const std::string name = i == 49 && n < 50 ? "Leaf" : "O" + std::to_string(n) + "_" + std::to_string(i);
            new CTransformationNode(name.c_str(), node, identity, identity);
        }
    }
}

// What a caller without the registry does: depth first through the subtree, comparing names.
CBaseObject* WalkFor(CTransformationNode& node, const CBase64& name)
{
    for (CBaseObject* object = node.FirstObj(); object; object = object->_NextObj())
    {
        if (object->_Name() == name)
            return object;
        if (object->WhoAreYou(NGantrova::RTTI_TRANSFORMATIONNODE))
            if (CBaseObject* found = WalkFor(*static_cast<CTransformationNode*>(object), name))
                return found;
    }
    return nullptr;
}

void BM_FindObjectOfTwoNames(benchmark::State& state)
{
    CWorldManager& world = *WorldBench().world;
    BuildLookupWorld(world);
    for (auto _ : state)
        benchmark::DoNotOptimize(world.FindObject("N42|Leaf", world.WorldRoot(), NGantrova::RTTI_BASEOBJECT));
}
BENCHMARK(BM_FindObjectOfTwoNames);

void BM_HandWalkOfTwoNames(benchmark::State& state)
{
    CWorldManager& world = *WorldBench().world;
    BuildLookupWorld(world);
    const CBase64 node("N42");
    const CBase64 leaf("Leaf");
    IBaseObject* expected = world.FindObject("N42|Leaf", world.WorldRoot(), NGantrova::RTTI_BASEOBJECT);
    for (auto _ : state)
    {
        CBaseObject* found = WalkFor(*world.WorldRoot(), node);
        found = found ? WalkFor(*static_cast<CTransformationNode*>(found), leaf) : nullptr;
        benchmark::DoNotOptimize(found);
        if (static_cast<IBaseObject*>(found) != expected)
            state.SkipWithError("the hand walk found another object");
    }
}
BENCHMARK(BM_HandWalkOfTwoNames);

void BM_SaveAndLoadScene(benchmark::State& state)
{
    CWorldManager& world = *WorldBench().world;
    const std::string file = (std::filesystem::temp_directory_path() / "gantrova_world_benchmark.xml").string();
    CMatrix4x3 pivot;
    pivot.m[3][0] = 2.5f;
    const CMatrix4x3 identity;
    for (auto _ : state)
    {
        state.PauseTiming();
        world.Reset();
        for (int n = 0; n < 40; ++n)
        {
            auto* node = new CTransformationNode(("N" + std::to_string(n)).c_str(), world.WorldRoot(), identity, pivot);
            for (int i = 0; i < 49; ++i)
                new CTransformationNode(("O" + std::to_string(i)).c_str(), node, identity, pivot);
        }
        state.ResumeTiming();
        world.SaveScene(file.c_str(), world.WorldRoot());
        state.PauseTiming();
        world.Reset();
        state.ResumeTiming();
        world.LoadScene(file.c_str(), world.WorldRoot());
    }
    std::filesystem::remove(file);
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_SaveAndLoadScene)->Unit(benchmark::kMillisecond);

// A sea battle's world: 5,000 static objects on a grid of 50 static nodes, and 1,000 objects under 100 dynamic
// nodes that move at every step. The camera at the origin looks along z into the middle of it.
struct SSteppedWorld
{
    std::vector<CTransformationNode*> moving;
    std::vector<CBase3DObject*> objects;
    CCamera* camera = nullptr;
};

CMatrix4x3 BenchTranslation(float x, float y, float z)
{
    CMatrix4x3 m;
    m.m[3][0] = x, m.m[3][1] = y, m.m[3][2] = z;
    return m;
}

SSteppedWorld BuildSteppedWorld(CWorldManager& world)
{
    world.Reset();
    SSteppedWorld made;
    CTransformationNode* root = world.WorldRoot();
    made.camera = new CCamera("Camera", new CTransformationNode("Eye", root, {}, {}), 400.0f, 0.75f, 1.0f);
    for (int n = 0; n < 50; ++n)
    {
        auto* row = new CTransformationNode(("Row" + std::to_string(n)).c_str(), root, {},
                                            BenchTranslation(0, 0, float(n) * 20.0f));
        for (int i = 0; i < 100; ++i)
        {
            auto* place = new CTransformationNode(("P" + std::to_string(i)).c_str(), row, {},
                                                  BenchTranslation(float(i - 50) * 10.0f, 0, 0));
            made.objects.push_back(new CWorldTestObject("Static", place));
        }
    }
    for (int n = 0; n < 100; ++n)
    {
        auto* ship = new CTransformationNode(("Ship" + std::to_string(n)).c_str(), root, {},
                                             BenchTranslation(float(n % 10 - 5) * 40.0f, 2, float(n / 10) * 60.0f));
        ship->Dynamic(true);
        made.moving.push_back(ship);
        for (int i = 0; i < 10; ++i)
        {
            auto* part = new CTransformationNode(("Part" + std::to_string(i)).c_str(), ship, {},
                                                 BenchTranslation(0, float(i), float(i) * 2.0f));
            made.objects.push_back(new CWorldTestObject("Moving", part));
        }
    }
    world.SetFixedTiming(40, 40);
    world.Update();
    world.BeginFrame();
    world.Step();
    return made;
}

// Every dynamic node moves a little along x before the step.
void MoveShips(SSteppedWorld& stepped, int tick)
{
    const float offset = (tick % 2 == 0) ? 0.5f : -0.5f;
    for (CTransformationNode* ship : stepped.moving)
        ship->LocalTrfm(BenchTranslation(offset, 0, 0));
}

void BM_StepOfTheSeaBattleWorld(benchmark::State& state)
{
    CWorldManager& world = *WorldBench().world;
    SSteppedWorld stepped = BuildSteppedWorld(world);
    int tick = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        world.BeginFrame();
        MoveShips(stepped, ++tick);
        state.ResumeTiming();
        if (!world.Step())
            state.SkipWithError("no step was due");
    }
}
BENCHMARK(BM_StepOfTheSeaBattleWorld)->Unit(benchmark::kMicrosecond);

void BM_UpdateOfTheSeaBattleWorld(benchmark::State& state)
{
    CWorldManager& world = *WorldBench().world;
    BuildSteppedWorld(world);
    for (auto _ : state)
        world.Update();
}
BENCHMARK(BM_UpdateOfTheSeaBattleWorld)->Unit(benchmark::kMillisecond);

void BM_CullTreeOfTheSeaBattleWorld(benchmark::State& state)
{
    CWorldManager& world = *WorldBench().world;
    SSteppedWorld stepped = BuildSteppedWorld(world);
    unsigned visibleCount = 0;
    for (auto _ : state)
    {
        scratchvector<CBaseAABB*> visible(2 * world._ObjectCount());
        stepped.camera->_CullTree(visible, *world._Tree());
        visibleCount = visible.size();
        benchmark::DoNotOptimize(visible.data());
    }
    state.counters["visible"] = visibleCount;
}
BENCHMARK(BM_CullTreeOfTheSeaBattleWorld)->Unit(benchmark::kMicrosecond);

void BM_CullOfEveryObjectOfTheSeaBattleWorld(benchmark::State& state)
{
    CWorldManager& world = *WorldBench().world;
    SSteppedWorld stepped = BuildSteppedWorld(world);
    unsigned visibleCount = 0;
    for (auto _ : state)
    {
        visibleCount = 0;
        for (const CBase3DObject* object : stepped.objects)
            visibleCount += stepped.camera->Cull(*object) ? 1 : 0;
        benchmark::DoNotOptimize(visibleCount);
    }
    state.counters["visible"] = visibleCount;
}
BENCHMARK(BM_CullOfEveryObjectOfTheSeaBattleWorld)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
