// A harbour's static props merged at scene load: 200 placed copies of a 300-vertex mesh compiled into one
// buffer pair, in vertices per second; and the vertex converter's groups of 32 against a plain loop over one
// vertex at a time, over 10,000 vertices. Run by hand; prints the converter's ratio at the end.

#include "Archiver.h"
#include "CprPack.h"
#include "D3D8Types.h"
#include "FvfConverter.h"
#include "MeshWriter.h"
#include "RenderDevice.h"
#include "Resrc3DObject.h"
#include "ResrcCompiledMesh.h"
#include "ResrcManager.h"
#include "Win32Window.h"
#include "platform/win32/Messages.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>
#include <vector>

namespace
{
// Position and normal take 12 bytes each, the diffuse colour 4 and the texture pair 8, which makes
// 36. That stride is written out as a literal 36 in the code below, so a change of format must
// reach those places and SBenchVertex too.
constexpr std::uint32_t kBenchFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1; // 36 bytes
constexpr unsigned kMeshVertices = 300;
constexpr unsigned kCopies = 200;
constexpr unsigned kConverted = 10000;

// The fields follow the component order of kBenchFvf. Nine four-byte members leave no padding, so
// the struct can be copied to and from the raw vertex bytes whole.
struct SBenchVertex
{
    float x, y, z, nx, ny, nz;
    std::uint32_t diffuse;
    float u, v;
};

// The data depends on the index alone, so each run and both converter benchmarks work on the same
// input.
std::vector<std::uint8_t> BenchVertices(unsigned count)
{
    std::vector<std::uint8_t> bytes(36 * std::size_t(count));
    for (unsigned i = 0; i < count; ++i)
    {
        const float a = float(i) * 0.1f;
        // The normal is already of unit length, as 0.36 + 0.64 = 1. Adding i to the colour reaches
        // 0xFF80A78F at the last of 10,000 vertices, so the alpha byte stays 0xFF, and both
        // texture coordinates stay below 1.
        const SBenchVertex v{std::cos(a),     std::sin(a),      float(i % 17),   0.0f, 0.6f, 0.8f,
                             0xFF808080u + i, float(i % 9) / 9, float(i % 7) / 7};
        std::memcpy(bytes.data() + 36 * std::size_t(i), &v, 36);
    }
    return bytes;
}

// One level with two attribute ranges, so that the merge has more than one range per copy to deal
// with.
NMeshWriter::SObject PropMesh()
{
    NMeshWriter::SObject object;
    object.dataType = 1;
    object.effects = {0, 1};
    NMeshWriter::SLevel level;
    level.fvf = kBenchFvf;
    level.vertexSize = 36;
    level.vertexCount = kMeshVertices;
    level.vertices = BenchVertices(kMeshVertices);
    // Two halves of 150 vertices, each a strip of triangles of its own range.
    constexpr unsigned half = kMeshVertices / 2;
    // Each half gives 148 triangles, from (0, 1, 2) to (147, 148, 149) and from (150, 151, 152) to
    // (297, 298, 299). No triangle crosses the halves, which the vertex ranges of the attribute
    // records rely on.
    for (unsigned h = 0; h < 2; ++h)
        for (unsigned i = h * half; i + 2 < (h + 1) * half; ++i)
            level.indices.insert(level.indices.end(), {std::uint16_t(i), std::uint16_t(i + 1), std::uint16_t(i + 2)});
    // 888 indices make 296 faces, 148 for each half.
    const std::uint32_t faces = std::uint32_t(level.indices.size() / 3);
    // The numbers are the attribute, first face, face count, first vertex and vertex count: 0, 0,
    // 148, 0, 150 and then 1, 148, 148, 150, 150. The indices of the second half count from the
    // start of the buffer, not from vertex 150.
    level.attributes = {{NMeshWriter::Tag("ATTR"), {0, 0, faces / 2, 0, half}},
                        {NMeshWriter::Tag("ATTR"), {1, faces / 2, faces / 2, half, half}}};
    object.levels.push_back(level);
    return object;
}

// The device, the manager and one archive holding the prop, for the whole run.
struct SBenchWorld
{
    HWND window = nullptr;
    ArcContainer* archive = nullptr;
    std::unique_ptr<CResrcManager> manager;
    std::filesystem::path folder;

    // Returns false when the folder cannot be packed or the archive cannot be appended. The
    // members set up to that point are left for the destructor to clear away.
    bool Start()
    {
        WNDCLASSEXA cls{};
        cls.cbSize = sizeof cls;
        cls.lpfnWndProc = DefWindowProcA;
        cls.lpszClassName = "CompiledMeshBenchmark";
        RegisterClassExA(&cls);
        window = CreateWindowExA(0, cls.lpszClassName, "", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
        CreateRenderDirect3D();
        D3DPRESENT_PARAMETERS params{};
        params.BackBufferWidth = 64;
        params.BackBufferHeight = 64;
        params.BackBufferFormat = D3DFMT_A8R8G8B8;
        params.BackBufferCount = 1;
        params.SwapEffect = D3DSWAPEFFECT_DISCARD;
        params.Windowed = TRUE;
        CreateRenderDevice(D3DDEVTYPE_HAL, window, params, D3DCREATE_HARDWARE_VERTEXPROCESSING, 0);
        // The process id keeps the folders of two simultaneous runs apart.
        folder = std::filesystem::temp_directory_path() / ("vendral-compiled-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder / "pack");
        const NMeshWriter::Bytes bytes = NMeshWriter::WriteObject(PropMesh());
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before PackFolder reads the file.
        std::ofstream(folder / "pack" / "prop.3do", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        std::string error;
        // The archive is written beside the pack folder, not into it, so it cannot become part of
        // its own input.
        if (!NCprPack::PackFolder(folder / "pack", folder / "props.cpr", error))
            return false;
        archive = arc_CreateContainerEx("CompiledMeshBenchmark", 0);
        manager = std::make_unique<CResrcManager>(2, 0x01000000);
        manager->SetArchive(archive);
        return arc_AppendArchive(archive, (folder / "props.cpr").string().c_str()) == 1;
    }
    // The manager goes first because it was given the archive, and the render objects go after
    // both. The archive pointer is still null when packing failed, hence the test. The folder is
    // removed last, when the container reading from it has been released.
    ~SBenchWorld()
    {
        manager.reset();
        if (archive)
            arc_ReleaseContainer(archive);
        ReleaseRenderObjects();
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }
};

SBenchWorld* g_world = nullptr;
// Filled by CRateReporter and read at the end of main; zero means that the benchmark did not run.
double g_groupedRate = 0.0, g_plainRate = 0.0;

void BM_CompileHarbourProps(benchmark::State& state)
{
    std::vector<CMatrix4x4> placements(kCopies);
    for (unsigned i = 0; i < kCopies; ++i)
    {
        // Twenty copies to a row, ten units apart, in ten rows: copy 37 lands at x 170, z 10. Row
        // 3 of the matrix holds the translation.
        placements[i].m[3][0] = float(i % 20) * 10;
        placements[i].m[3][2] = float(i / 20) * 10;
    }
    // The three words are viewed as one SSortAttributes. Odd copies pass it and even ones pass
    // null, so one merge covers both cases.
    const std::uint32_t keys[3] = {2, 5, 1};
    const auto* sort = reinterpret_cast<const SSortAttributes*>(keys);
    const CResrcButtler<CResrc3DObject, 1, 0> prop("prop.3do");
    for (auto _ : state)
    {
        // A new mesh in each iteration, so its construction and destruction are part of the
        // measured time.
        CResrcCompiledMesh mesh("harbour");
        for (unsigned i = 0; i < kCopies; ++i)
            mesh.AddMesh(prop, placements[i], i % 2 ? sort : nullptr);
        mesh.Compile(kBenchFvf, 0, 0);
        benchmark::DoNotOptimize(mesh.IndexNumber());
    }
    // One iteration counts 200 × 300 = 60,000 vertices; kIsRate divides the total by the measured
    // time.
    state.counters["vertices/s"] =
        benchmark::Counter(double(state.iterations()) * kCopies * kMeshVertices, benchmark::Counter::kIsRate);
}

// Describes memory the caller owns, which must outlive the returned converter. The layout is
// computed last because it depends on the format set before it.
CFvfConverter BenchArray(std::uint32_t fvf, std::uint8_t* base, unsigned count)
{
    CFvfConverter array;
    array.readBase = base;
    array.writeBase = base;
    array.fvf = fvf;
    array.count = count;
    array.ComputeLayout();
    return array;
}

// A turn about z, with 0.64 + 0.36 = 1 so that lengths are kept, and a shift of 12 along x. The
// point (1, 0, 0) goes to (12.8, 0.6, 0).
CMatrix4x4 BenchTransform()
{
    CMatrix4x4 m;
    m.m[0][0] = 0.8f;
    m.m[0][1] = 0.6f;
    m.m[1][0] = -0.6f;
    m.m[1][1] = 0.8f;
    m.m[3][0] = 12.0f;
    return m;
}

void BM_ConvertInGroups(benchmark::State& state)
{
    // The target vertex has 44 bytes: the 36 of the source, 4 for a blend weight and 4 for a
    // specular colour, neither of which the source has.
    std::vector<std::uint8_t> from = BenchVertices(kConverted), to(44 * std::size_t(kConverted));
    const CFvfConverter source = BenchArray(kBenchFvf, from.data(), kConverted);
    const CFvfConverter target = BenchArray(
        D3DFVF_XYZB1 | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1, to.data(), kConverted);
    const CMatrix4x4 m = BenchTransform();
    for (auto _ : state)
    {
        target.Convert(source, 0, 0, kConverted, &m, CFvfConverter::MASK_ALL);
        // Makes the compiler treat the written vertices as read, so the conversion cannot be
        // dropped.
        benchmark::ClobberMemory();
    }
    state.counters["vertices/s"] =
        benchmark::Counter(double(state.iterations()) * kConverted, benchmark::Counter::kIsRate);
}

// The same conversion, one vertex with all its components at a time.
void BM_ConvertOneByOne(benchmark::State& state)
{
    std::vector<std::uint8_t> from = BenchVertices(kConverted), to(44 * std::size_t(kConverted));
    const CMatrix4x4 m = BenchTransform();
    for (auto _ : state)
    {
        for (unsigned i = 0; i < kConverted; ++i)
        {
            SBenchVertex v;
            std::memcpy(&v, from.data() + 36 * std::size_t(i), 36);
            // Eleven words make the 44 bytes: position 0 to 2, blend weight 3, normal 4 to 6,
            // diffuse 7, specular 8, texture 9 and 10.
            float out[11];
            // Row vector times matrix; row 3 is added to the position only, as a normal must not
            // be shifted.
            out[0] = v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + m.m[3][0];
            out[1] = v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + m.m[3][1];
            out[2] = v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + m.m[3][2];
            out[3] = 0.0f;
            float n[4];
            for (int c = 0; c < 4; ++c)
                n[c] = v.nx * m.m[0][c] + v.ny * m.m[1][c] + v.nz * m.m[2][c];
            // The fourth component counts towards the length though only three are stored. A
            // normal of length zero becomes zero instead of being divided.
            const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2] + n[3] * n[3]);
            for (int c = 0; c < 3; ++c)
                out[4 + c] = length > 0.0f ? n[c] / length : 0.0f;
            // Copied as bits; an assignment would turn the colour into a float of that numeric
            // value.
            std::memcpy(&out[7], &v.diffuse, 4);
            const std::uint32_t white = 0xFFFFFFFF;
            std::memcpy(&out[8], &white, 4);
            out[9] = v.u;
            out[10] = v.v;
            std::memcpy(to.data() + 44 * std::size_t(i), out, 44);
        }
        benchmark::ClobberMemory();
    }
    state.counters["vertices/s"] =
        benchmark::Counter(double(state.iterations()) * kConverted, benchmark::Counter::kIsRate);
}

// Picks the two converter rates out of the results while the usual console output goes on.
class CRateReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
        {
            const auto found = run.counters.find("vertices/s");
            // Aggregates such as the mean of repeated runs are skipped. With repetitions, the last
            // single run sets the rate.
            if (found == run.counters.end() || run.run_type != Run::RT_Iteration)
                continue;
            if (run.benchmark_name().find("ConvertInGroups") != std::string::npos)
                g_groupedRate = found->second.value;
            if (run.benchmark_name().find("ConvertOneByOne") != std::string::npos)
                g_plainRate = found->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};
} // namespace

BENCHMARK(BM_CompileHarbourProps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertInGroups)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConvertOneByOne)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // The final 0 keeps a value already set in the environment. This must come before Start, which
    // creates the window.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    SBenchWorld world;
    if (!world.Start())
    {
        std::fprintf(stderr, "the benchmark's archive could not be made\n");
        return 1;
    }
    g_world = &world;
    CRateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // A filter on the command line can leave one rate at zero; the ratio is then not printed, and
    // nothing is divided by zero.
    if (g_groupedRate > 0.0 && g_plainRate > 0.0)
        std::printf("converter: groups of 32 %.3g vertices/s, one by one %.3g vertices/s, ratio %.2f\n", g_groupedRate,
                    g_plainRate, g_groupedRate / g_plainRate);
    return 0;
}
