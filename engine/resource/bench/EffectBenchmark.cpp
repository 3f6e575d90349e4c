// Effects of a busy battle scene: a thousand animators whose programs mix matrix, vector and user
// instructions, updated once a frame; and the early return of effects pinged many times in one millisecond.
// Runs on the Direct3D layer over SDL's offscreen driver.
#include "EffectWriter.h"
#include "EngineState.h"
#include "Graphics.h"
#include "ManualClock.h"
#include "REAInterpreter.h"
#include "ResrcEffect.h"
#include "ResrcManager.h"
#include "Win32Window.h"

#include "Clock.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using namespace NEffectWriter;

LRESULT CALLBACK BenchWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// The device, the manager and its clock, and the interpreter, for as long as the benchmarks run.
class CEffectScene
{
public:
    // The order matters: the device needs the window, and the manual clock is installed before the
    // manager is created, so the manager starts on the time that Advance controls.
    CEffectScene()
    {
        WNDCLASSEXA cls{};
        cls.cbSize = sizeof cls;
        cls.lpfnWndProc = BenchWindowProc;
        cls.lpszClassName = "EffectBenchmark";
        RegisterClassExA(&cls);
        m_window =
            CreateWindowExA(0, "EffectBenchmark", "", WS_POPUP, 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
        m_graphics = std::make_unique<CGraphics>();
        D3DPRESENT_PARAMETERS params{};
        params.BackBufferWidth = 320;
        params.BackBufferHeight = 240;
        params.BackBufferFormat = D3DFMT_A8R8G8B8;
        params.BackBufferCount = 1;
        params.SwapEffect = D3DSWAPEFFECT_DISCARD;
        params.Windowed = TRUE;
        m_graphics->Initialize(D3DDEVTYPE_HAL, m_window, params, D3DCREATE_HARDWARE_VERTEXPROCESSING, 0, 0);
        EngineState().graphics = m_graphics.get();
        NWin32::SetClock(&m_clock);
        m_manager = std::make_unique<CResrcManager>(2, 0x01000000);
        EngineState().effectInterpreter = &m_interpreter;
    }

    // Moving the clock alone is not enough: UpdateTime makes the manager take over the new time,
    // so it has to follow.
    void Advance(unsigned ms)
    {
        m_clock.Advance(ms);
        m_manager->UpdateTime();
    }

    // Builds the effect straight from the bytes, without a lookup in the manager. The cursor lives
    // only for this call.
    std::unique_ptr<CResrcEffect> Make(const Bytes& file, const std::string& name)
    {
        CByteReader cursor(file.data(), file.size());
        return std::make_unique<CResrcEffect>(name.c_str(), cursor);
    }

private:
    HWND m_window = nullptr;
    // Members are destroyed from the bottom up, so the manager goes while the clock and the
    // graphics object still exist.
    std::unique_ptr<CGraphics> m_graphics;
    NWin32::CManualClock m_clock;
    std::unique_ptr<CResrcManager> m_manager;
    CREAInterpreter m_interpreter;
};

// Built on the first call, which comes after main has set the environment; a global object would
// be built before that. Both benchmarks share the scene, so the clock runs on from one to the
// next.
CEffectScene& Scene()
{
    static CEffectScene scene;
    return scene;
}

// Serves as the program's length and as the factor of the reported rate. As a multiple of eight,
// it runs each line of the instruction table equally often, here four times.
constexpr int kInstructions = 32;

// One animator of a long duration whose MAIN holds 32 instructions.
Bytes BusyEffect()
{
    SEffect effect;
    effect.restartGap = 0xFFFFFFFF;
    effect.body = "vendral-effect 1\n"
                  "parameter WRLD matrix\n"
                  "parameter COLR vector\n"
                  "technique SOL0\n"
                  "pass P0\n"
                  "render TEXTUREFACTOR COLR\n"
                  "transform WORLD WRLD\n";
    // WRLD and COLR carry the names of the body's two parameters, and the body's transform and
    // render lines use them.
    const char* const variables[] = {"variable WRLD matrix shader",
                                     "variable ROT matrix",
                                     "variable AXIS vector = 0 1 0 0.01",
                                     "variable COLR vector shader",
                                     "variable RED vector const = 1 0 0 1",
                                     "variable BLUE vector const = 0 0 1 1",
                                     "variable fTIM float engine",
                                     "variable TMP vector = 1 2 3 1",
                                     "variable F1 float = 0.5",
                                     "variable Q1 quaternion = 0 0 0 1",
                                     "variable Q2 quaternion = 0 0.01 0 1"};
    std::string description = "gap 4294967295\n";
    for (const char* variable : variables)
        description += std::string(variable) + "\n";
    description += "animator 1 100000000\ntechnique SOL0\nmain\n";
    // The operand types vary on purpose: MUL appears with two matrices, a matrix and a vector, two
    // quaternions, and two vectors giving a float.
    const char* const eight[] = {"CALL 10 ROT",     "CALL 7 ROT AXIS", "MUL WRLD WRLD ROT", "CALL 2 COLR RED BLUE fTIM",
                                 "MUL TMP ROT TMP", "ADD TMP TMP F1",  "MUL Q1 Q1 Q2",      "MUL F1 TMP AXIS"};
    for (int i = 0; i < kInstructions; ++i)
        description += std::string(eight[i % 8]) + "\n";
    std::string error;
    SEffect parsed;
    // A description the parser refuses ends the run with the parser's own text, as nothing here
    // catches the exception.
    if (!ParseDescription(description, ".", parsed, error))
        throw std::runtime_error(error);
    // The description holds only the variables and the animator, so the body is put in before the
    // file is written.
    parsed.body = effect.body;
    return Write(parsed);
}

void BM_BattleSceneAnimators(benchmark::State& state)
{
    CEffectScene& scene = Scene();
    const Bytes file = BusyEffect();
    std::vector<std::unique_ptr<CResrcEffect>> effects;
    for (int i = 0; i < 1000; ++i)
        effects.push_back(scene.Make(file, "busy" + std::to_string(i) + ".fx"));
    // The first ping of each effect happens here, outside the measured loop, so that its starting
    // work is not counted.
    scene.Advance(1);
    for (auto& effect : effects)
        effect->Ping();
    for (auto _ : state)
    {
        // Sixteen milliseconds is about one frame at 60 per second. As the time changes in each
        // iteration, no ping here takes the early return.
        scene.Advance(16);
        for (auto& effect : effects)
            effect->Ping();
    }
    // 1000 effects of 32 instructions make 32,000 per iteration.
    const double instructions = double(state.iterations()) * 1000.0 * kInstructions;
    state.counters["instructions"] = benchmark::Counter(instructions, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BattleSceneAnimators)->Unit(benchmark::kMillisecond);

// 500 effects pinged state.range(0) times each in one millisecond.
void BM_PingsInOneMillisecond(benchmark::State& state)
{
    CEffectScene& scene = Scene();
    // An animator that outlasts the run, so that every ping at a new millisecond runs its lerp.
    SEffect sample = SampleEffect();
    sample.animators[0].duration = 100000000;
    const Bytes file = Write(sample);
    std::vector<std::unique_ptr<CResrcEffect>> effects;
    for (int i = 0; i < 500; ++i)
        effects.push_back(scene.Make(file, "sample" + std::to_string(i) + ".fx"));
    scene.Advance(1);
    for (auto& effect : effects)
        effect->Ping();
    const int pings = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        // After this step the first ping of an effect does the full work and the others find the
        // time unchanged. With an argument of 10, that is 500 full pings and 4500 early returns
        // per iteration.
        scene.Advance(1);
        for (auto& effect : effects)
            for (int i = 0; i < pings; ++i)
                effect->Ping();
    }
    // Both kinds of ping are counted, 5000 per iteration for the argument 10. The cost of an early
    // return shows only in comparison with the run for the argument 1.
    state.counters["pings"] =
        benchmark::Counter(double(state.iterations()) * 500.0 * pings, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PingsInOneMillisecond)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    // Both variables must be set before the first call of Scene, which creates the window and the
    // device. The final 0 lets values from the environment win.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    benchmark::Initialize(&argc, argv);
    // A mistyped option ends the program here, before a device is created.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
