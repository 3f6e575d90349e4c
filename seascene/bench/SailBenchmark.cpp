// A ship's cloth through its sail render function on the offscreen device: BuildSails of 13 square and 13
// triangle sails at detail 5 and BuildFlags of five flags, against a baseline in the same run that writes the same
// number of vertices and indices into the same buffers without shaping. Sails are rebuilt for every ship when the
// detail changes, flags every frame. Run by hand.
#include "EngineState.h"
#include "ErrorDataBase.h"
#include "GanAutoPtr.h"
#include "RenderDevice.h"
#include "ScratchPad.h"
#include "ShipRecord.h"
#include "TransformationNode.h"
#include "WorldManager.h"
#include "engine/tests/BenchDevice.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
struct SSailBench
{
    HWND window = nullptr;
    CGraphics* graphics = nullptr;
    CScratchPad pad{512};
    CErrorDataBase errors;
    CWorldManager* world = nullptr;
    SShipRecord ship;
};

CTransformationNode* Corner(const std::string& name, CTransformationNode* parent, float x, float y, float z)
{
    CMatrix4x3 local;
    local.m[3][0] = x;
    local.m[3][1] = y;
    local.m[3][2] = z;
    return new CTransformationNode(name.c_str(), parent, local, CMatrix4x3());
}

// A ship of 13 square sails one above another along the masts, 13 triangle sails along the stays and five flags,
// all sails set.
SSailBench& Bench()
{
    static SSailBench bench;
    if (bench.world)
        return bench;
    bench.window = NBenchDevice::OpenWindow("SailBench");
    bench.graphics = NBenchDevice::OpenGraphics(bench.window);
    EngineState().scratchPad = &bench.pad;
    bench.world = new CWorldManager();
    NGantrova::SetGanAutoPtrLinks(bench.world, &bench.errors);
    auto* shipNode = new CTransformationNode("Ship0", bench.world->WorldRoot(), CMatrix4x3(), CMatrix4x3());
    CTransformationNode* transform = Corner("transform1", shipNode, 0.0f, 1.5f, 0.0f);
    for (int i = 1; i <= 13; ++i)
    {
        const std::string n = std::to_string(i);
        const float z = static_cast<float>(i % 3) * 10.0f - 10.0f;
        const float y = static_cast<float>(i / 3) * 6.0f + 8.0f;
        Corner("SQ" + n + "_Shape1", transform, -6.0f, y + 5.0f, z);
        Corner("SQ" + n + "_Shape2", transform, 6.0f, y + 5.0f, z);
        Corner("SQ" + n + "_Shape3", transform, 5.5f, y, z + 0.5f);
        Corner("SQ" + n + "_Shape4", transform, -5.5f, y, z + 0.5f);
        Corner("SD" + n + "_Shape1", transform, 0.0f, y + 6.0f, z + 4.0f);
        Corner("SD" + n + "_Shape2", transform, 0.0f, y, z + 9.0f);
        Corner("SD" + n + "_Shape3", transform, 0.5f, y - 1.0f, z + 4.0f);
    }
    for (int i = 1; i <= 5; ++i)
    {
        const std::string n = std::to_string(i);
        const float z = static_cast<float>(i) * 4.0f - 12.0f;
        Corner("FQ" + n + "_Shape1", transform, 0.0f, 30.0f, z);
        Corner("FQ" + n + "_Shape2", Corner("FQ" + n + "_2", transform, 0.0f, 30.0f, z), 0.0f, -3.0f, -5.0f);
        Corner("FQ" + n + "_DownShape", Corner("FQ" + n + "_Down", transform, 0.0f, 12.0f, z), 0.0f, 0.0f, 0.0f);
    }
    shipNode->Transform();
    CShipSailRenderFunktion& sails = bench.ship.sails;
    sails.shipNode = shipNode;
    sails.SetDevice(RenderDevice(), &bench.ship);
    for (float& state : sails.sailStates)
        state = 1.0f;
    sails.windAngle = 0.7f;
    // Found once, as in the first frame.
    sails.BuildSails();
    sails.BuildFlags();
    return bench;
}

void BM_BuildSails(benchmark::State& state)
{
    CShipSailRenderFunktion& sails = Bench().ship.sails;
    for (auto _ : state)
        sails.BuildSails();
    if (sails.SailVertexCount() != 26 * 36 || sails.SailIndexCount() != 26 * 140)
        state.SkipWithError("the ship does not have its 26 sails");
}
BENCHMARK(BM_BuildSails);

// The same 26 x 36 vertices and 26 x 140 indices written flat into the same buffers.
void BM_WriteSailsBaseline(benchmark::State& state)
{
    CShipSailRenderFunktion& sails = Bench().ship.sails;
    for (auto _ : state)
    {
        BYTE* indexData = nullptr;
        BYTE* vertexData = nullptr;
        sails.IndexBuffer()->Lock(0, 0, &indexData, 0);
        sails.SailBuffer()->Lock(0, 0, &vertexData, 0);
        auto* vertex = reinterpret_cast<float*>(vertexData);
        auto* index = reinterpret_cast<WORD*>(indexData);
        for (int sail = 0; sail < 26; ++sail)
        {
            for (int v = 0; v < 36; ++v)
                for (int f = 0; f < 8; ++f)
                    *vertex++ = static_cast<float>(v + f);
            for (int i = 0; i < 140; ++i)
                *index++ = static_cast<WORD>(sail * 36 + i % 36);
        }
        sails.SailBuffer()->Unlock();
        sails.IndexBuffer()->Unlock();
    }
}
BENCHMARK(BM_WriteSailsBaseline);

void BM_BuildFlags(benchmark::State& state)
{
    CShipSailRenderFunktion& sails = Bench().ship.sails;
    for (auto _ : state)
        sails.BuildFlags();
    if (sails.FlagTriangleCount() != 5 * 26 - 2)
        state.SkipWithError("the ship does not have its five flags");
}
BENCHMARK(BM_BuildFlags);

// Five flags of 26 vertices written flat into the same buffer.
void BM_WriteFlagsBaseline(benchmark::State& state)
{
    CShipSailRenderFunktion& sails = Bench().ship.sails;
    for (auto _ : state)
    {
        BYTE* data = nullptr;
        sails.FlagBuffer()->Lock(0, 0, &data, 0);
        auto* vertex = reinterpret_cast<float*>(data);
        for (int v = 0; v < 5 * 26; ++v)
            for (int f = 0; f < 8; ++f)
                *vertex++ = static_cast<float>(v + f);
        sails.FlagBuffer()->Unlock();
    }
}
BENCHMARK(BM_WriteFlagsBaseline);
} // namespace

BENCHMARK_MAIN();
