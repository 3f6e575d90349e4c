// One world step over 1,000 keyframe animators of nine tracks of 20 smooth keys each, as the sea scene's masts
// animate in every step: with the time advancing steadily from step to step (each curve finds its segment where
// it was or next to it), against the same step with every animator's time jumping at random (a search of the
// keys for every track).

#include "KeyWriter.h"
#include "KeyframeAnimator.h"
#include "ResrcManager.h"
#include "TransformationNode.h"
#include "WorldManager.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace
{
struct SKeyframeBench
{
    CResrcManager* resources = nullptr;
    CWorldManager* world = nullptr;
    std::vector<CKeyframeAnimator*> animators;
};

// Never freed: one world for the whole run. The key file is read from the disk, the archive layer's fallback.
SKeyframeBench& KeyframeBench()
{
    static SKeyframeBench bench = []
    {
        SKeyframeBench made;
        made.resources = new CResrcManager(2, 0x01000000);
        made.world = new CWorldManager();
        made.world->SetFixedTiming(40, 40);
        NKeyWriter::SKeyFile file;
        const char* codes[] = {"RotX", "RotY", "RotZ", "TnlX", "TnlY", "TnlZ", "SclX", "SclY", "SclZ"};
        for (int t = 0; t < 9; ++t)
        {
            NKeyWriter::STrack track;
            track.code = NKeyWriter::Code(codes[t]);
            track.flags = 0x111;
            track.postInfinity = 3;
            for (int k = 0; k < 20; ++k)
                track.keys.push_back({0.5f * k, 1.0f + 0.25f * ((k * 7 + t) % 5), 0, 9, 0, 0, 9, 0, 0});
            file.tracks.push_back(track);
        }
        const NKeyWriter::Bytes bytes = NKeyWriter::Write(file);
        const std::filesystem::path path = std::filesystem::temp_directory_path() / "vendral-keyframe-bench.kfr";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        const CMatrix4x3 identity;
        for (int i = 0; i < 1000; ++i)
        {
            const std::string name = "Mast" + std::to_string(i);
            auto* node = new CTransformationNode(name.c_str(), made.world->WorldRoot(), identity, identity);
            auto* animator = new CKeyframeAnimator("Mast", node);
            animator->TrackName(path.string().c_str());
            made.animators.push_back(animator);
        }
        return made;
    }();
    return bench;
}

// The world's next step; its clock moves on by a frame.
void KeyframeStep(CWorldManager& world)
{
    while (!world.Step())
        world.BeginFrame();
}

void BM_KeyframeStepSteadyTime(benchmark::State& state)
{
    SKeyframeBench& bench = KeyframeBench();
    for (auto _ : state)
    {
        for (CKeyframeAnimator* animator : bench.animators)
            animator->StartTime(0);
        KeyframeStep(*bench.world);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_KeyframeStepSteadyTime);

void BM_KeyframeStepRandomTime(benchmark::State& state)
{
    SKeyframeBench& bench = KeyframeBench();
    std::mt19937 random(11);
    std::uniform_int_distribution<unsigned> back(0, 10000);
    for (auto _ : state)
    {
        const unsigned next = bench.world->StepTime() + bench.world->StepLength();
        for (CKeyframeAnimator* animator : bench.animators)
        {
            const unsigned ago = back(random);
            animator->StartTime(next > ago ? next - ago : 0);
        }
        KeyframeStep(*bench.world);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_KeyframeStepRandomTime);
} // namespace

BENCHMARK_MAIN();
