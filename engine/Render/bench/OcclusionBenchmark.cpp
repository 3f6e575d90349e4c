// One frame's occlusion culling as the 3D renderer does it: a 200 × 150 culler with 32-bit entries and the
// coarse level, 50 occluder meshes of 100 triangles written, then 1,000 bounding boxes tested; and the
// clears of both entry formats.

#include "EngineState.h"
#include "OcclusionCuller.h"
#include "ScratchPad.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace
{
// Three packed floats with no padding; Draw passes sizeof(SBenchVertex) as the stride, so fields
// can be added behind z without touching the calls.
struct SBenchVertex
{
    float x, y, z;
};

struct SBenchObject
{
    std::array<float, 16> matrix; // object to clip space
    std::vector<SBenchVertex> vertices;
    std::vector<std::uint16_t> indices;
};

// A perspective camera looking down +z: object space is placed at (px, py, pz) and projected with a 60°
// field of view, near plane 1 and far plane 200.
std::array<float, 16> PlacedProjection(float px, float py, float pz)
{
    // sy is 1 / tan 30° and sx is sy × 3/4, which matches the 200 × 150 culler; another buffer
    // shape needs another sx.
    const float sx = 1.299f, sy = 1.732f, zf = 200.0f, zn = 1.0f;
    const float q = zf / (zf - zn);
    // For row vectors: the last row is the translation already multiplied by the projection, and w
    // becomes z + pz. A point at view depth 1 gets clip z = q - q = 0; at depth 200 it gets 199q =
    // 200 = w, so the depth after division runs from 0 to 1.
    return {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, q, 1, px * sx, py * sy, pz * q - zn * q, pz};
}

// A bent 11 × 6 vertex sheet: 10 × 5 cells, 100 triangles, facing the camera.
SBenchObject Occluder(std::mt19937& random)
{
    std::uniform_real_distribution<float> across(-25.0f, 25.0f), depth(20.0f, 120.0f), size(2.0f, 8.0f);
    SBenchObject o;
    const float z = depth(random);
    // Scaling the offset by depth keeps the spread on screen equal at all distances: 25/60 × 1.299
    // and 25/80 × 1.732 both give 0.54 of the half screen. Even the widest sheet at the nearest
    // depth ends at (8.33 + 4) × 1.299 / 20 = 0.80, so no sheet is cut by the screen edge.
    o.matrix = PlacedProjection(across(random) * z / 60.0f, across(random) * z / 80.0f, z);
    const float w = size(random), h = size(random) * 0.6f;
    for (int gy = 0; gy < 6; ++gy)
        for (int gx = 0; gx < 11; ++gx)
            o.vertices.push_back(
                {(gx / 10.0f - 0.5f) * w, (0.5f - gy / 5.0f) * h, 0.3f * float((gx - 5) * (gx - 5)) / 25.0f});
    for (int gy = 0; gy < 5; ++gy)
        for (int gx = 0; gx < 10; ++gx)
        {
            // Rows are 11 vertices apart, so cell (2, 1) has i = 13 and gives 13, 14, 24 and 14,
            // 25, 24, both clockwise as the camera sees them. The largest index is 53 + 12 = 65,
            // the last of the 66 vertices.
            const auto i = static_cast<std::uint16_t>(gy * 11 + gx);
            o.indices.insert(o.indices.end(), {i, std::uint16_t(i + 1), std::uint16_t(i + 11)});
            o.indices.insert(o.indices.end(), {std::uint16_t(i + 1), std::uint16_t(i + 12), std::uint16_t(i + 11)});
        }
    return o;
}

// A bounding box: 8 corners, 12 triangles.
SBenchObject Box(std::mt19937& random)
{
    std::uniform_real_distribution<float> across(-30.0f, 30.0f), depth(10.0f, 180.0f), size(0.5f, 3.0f);
    SBenchObject o;
    const float z = depth(random);
    // Centres stay within 0.65 of the half screen, but a near box can reach over its edge. The
    // nearest face lies at 10 - 3 = 7 and the farthest at 183, so no box crosses the near or far
    // plane.
    o.matrix = PlacedProjection(across(random) * z / 60.0f, across(random) * z / 80.0f, z);
    const float hx = size(random), hy = size(random), hz = size(random);
    // Bits 0, 1 and 2 of the corner number choose the sign of x, y and z: corner 5 is (+hx, -hy,
    // +hz). The index list relies on this numbering and winds all twelve triangles clockwise seen
    // from outside, like the sheets.
    for (int i = 0; i < 8; ++i)
        o.vertices.push_back({i & 1 ? hx : -hx, i & 2 ? hy : -hy, i & 4 ? hz : -hz});
    o.indices = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                 2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    return o;
}

struct SBenchScene
{
    std::vector<SBenchObject> occluders, boxes;
    SBenchScene()
    {
        // One fixed seed feeds both lists in turn, so a change to the number of occluders, or to
        // the draws in Occluder, also changes the boxes and makes timings incomparable with
        // earlier ones.
        std::mt19937 random(61u);
        for (int i = 0; i < 50; ++i)
            occluders.push_back(Occluder(random));
        for (int i = 0; i < 1000; ++i)
            boxes.push_back(Box(random));
    }
};

const SBenchScene& Scene()
{
    static const SBenchScene scene;
    return scene;
}

// Flags of 0 write the object as an occluder, RENDER_TEST tests it. The matrix must be set first,
// since Render projects with the one last set.
void Draw(COcclusionCuller& c, const SBenchObject& o, unsigned flags)
{
    c.SetMatrix(o.matrix.data());
    c.Render(o.vertices.data(), sizeof(SBenchVertex), static_cast<int>(o.vertices.size()), o.indices.data(),
             static_cast<int>(o.indices.size() / 3), nullptr, flags);
}

class CBenchPad
{
public:
    CBenchPad() : m_pad(512), m_saved(EngineState().scratchPad) { EngineState().scratchPad = &m_pad; }
    // The old pad is put back before m_pad is destroyed. The benchmarks declare this object ahead
    // of their culler, so the pad also outlives the culler.
    ~CBenchPad() { EngineState().scratchPad = m_saved; }

private:
    CScratchPad m_pad;
    CScratchPad* m_saved;
};

void BM_OccluderTriangles(benchmark::State& state)
{
    CBenchPad pad;
    COcclusionCuller c(200, 150, 4, 1);
    std::int64_t triangles = 0;
    for (auto _ : state)
    {
        // Without the clear, later iterations would draw against depths already written by the
        // first and measure rejected pixels instead.
        c.Clear();
        for (const SBenchObject& o : Scene().occluders)
            Draw(c, o, 0);
        triangles += 50 * 100;
        benchmark::DoNotOptimize(c.CoveredPixels());
    }
    state.counters["triangles"] = benchmark::Counter(double(triangles), benchmark::Counter::kIsRate);
    state.counters["covered"] = double(c.CoveredPixels());
}
BENCHMARK(BM_OccluderTriangles)->Unit(benchmark::kMicrosecond);

void BM_BoxTests(benchmark::State& state)
{
    CBenchPad pad;
    COcclusionCuller c(200, 150, 4, 1);
    // The occluders are written once, outside the timed loop; the tests then run against the same
    // depths in all iterations.
    for (const SBenchObject& o : Scene().occluders)
        Draw(c, o, 0);
    std::int64_t boxes = 0, hidden = 0;
    for (auto _ : state)
    {
        // Restarted on each pass, so the counter reports hidden boxes out of 1,000 and not a sum
        // over iterations.
        hidden = 0;
        for (const SBenchObject& o : Scene().boxes)
        {
            Draw(c, o, COcclusionCuller::RENDER_TEST);
            // PassedPixels has to be read before the next Draw, as it answers for the box just
            // tested.
            hidden += c.PassedPixels() == 0 ? 1 : 0;
        }
        boxes += 1000;
    }
    state.counters["boxes"] = benchmark::Counter(double(boxes), benchmark::Counter::kIsRate);
    state.counters["hidden"] = double(hidden);
}
BENCHMARK(BM_BoxTests)->Unit(benchmark::kMicrosecond);

void BM_Frame(benchmark::State& state)
{
    CBenchPad pad;
    COcclusionCuller c(200, 150, 4, 1);
    for (auto _ : state)
    {
        // The order matters: boxes are tested after all occluders are in, or a box could pass that
        // a later sheet hides.
        c.Clear();
        for (const SBenchObject& o : Scene().occluders)
            Draw(c, o, 0);
        for (const SBenchObject& o : Scene().boxes)
            Draw(c, o, COcclusionCuller::RENDER_TEST);
        benchmark::DoNotOptimize(c.PassedPixels());
    }
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMicrosecond);

// 1,000 clears per iteration; the 32-bit format refills only on one clear in 128.
void BM_Clears(benchmark::State& state)
{
    // The argument is the bytes per entry, 2 or 4. With 4, the 1,000 clears hold about 1000 / 128
    // ≈ 8 refills, so an iteration averages cheap and full clears.
    COcclusionCuller c(200, 150, static_cast<int>(state.range(0)), 1);
    for (auto _ : state)
    {
        for (int i = 0; i < 1000; ++i)
            c.Clear();
        benchmark::DoNotOptimize(c.Data());
    }
    state.counters["clears"] = benchmark::Counter(1000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Clears)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
