// The world manager's lookups and scene files. FindObject of a path of two names among 5,000 objects under 100
// nodes, 50 of them sharing the last name, against a hand walk of the start's subtree that finds the same object;
// and SaveScene followed by LoadScene of a world of 2,000 nodes.

#include "ResrcManager.h"
#include "TransformationNode.h"
#include "WorldManager.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>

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
} // namespace

BENCHMARK_MAIN();
