// A 1024x768 frame of 2,000 textured, alpha-blended quads in 20 texture changes, once through the
// Direct3D layer and once by the same OpenGL calls made directly. Run by hand; prints both frame rates
// and the layer's cost as a ratio, over every repetition. On a busy machine llvmpipe's wall-clock figures swing with
// the load;
// --benchmark_repetitions=4 --benchmark_enable_random_interleaving=true compares the two fairly, and the
// CPU column shows the calling thread's own cost.

#include "D3D8Testing.h"
#include "FixedFunction.h"
#include "GLFunctions.h"
#include "d3d8.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr int kWidth = 1024;
constexpr int kHeight = 768;
// Has to be a multiple of kTextures. Both loops pick the texture as q / (kQuads / kTextures), here
// q / 100, which ends at 1999 / 100 = 19; with 30 textures the step would be 66 and 1999 / 66 = 30
// would run past the last one.
constexpr int kQuads = 2000;
constexpr int kTextures = 20;
constexpr int kTextureSize = 64;

// The field order is the one kFvf describes: position with rhw, then diffuse, then one texture
// coordinate pair. Seven 4-byte fields make a stride of 28 bytes, with diffuse at byte 16 and u at
// byte 20, and BM_Direct takes those offsets from here.
struct SVertex
{
    float x, y, z, rhw;
    D3DCOLOR diffuse;
    float u, v;
};
constexpr DWORD kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Frames and seconds of every repetition of each benchmark, in the order they ran; the runs that find the
// number of iterations are not among them.
struct SRuns
{
    // Entry i of frames and entry i of seconds belong to the same repetition, so the two are
    // appended together.
    std::vector<double> frames;
    std::vector<double> seconds;

    // All repetitions together: their frames over their time.
    double Fps() const
    {
        // Weights each repetition by its time: 300 frames in 3 s and 100 frames in 2 s give 400 /
        // 5 = 80, not the mean of 100 and 50. With no repetitions it returns 0, which main takes
        // as nothing to report.
        double f = 0.0;
        double s = 0.0;
        for (std::size_t i = 0; i < frames.size(); ++i)
            f += frames[i], s += seconds[i];
        return s > 0.0 ? f / s : 0.0;
    }
    // One rate per repetition in the order they ran, separated by commas, such as "61.2, 60.8";
    // empty when there were none.
    std::string Each() const
    {
        std::string text;
        for (std::size_t i = 0; i < frames.size(); ++i)
        {
            char run[32];
            std::snprintf(run, sizeof run, "%s%.1f", i ? ", " : "", seconds[i] > 0.0 ? frames[i] / seconds[i] : 0.0);
            text += run;
        }
        return text;
    }
};

// The console's report, and beside it each repetition of the two benchmarks.
class CSummaryReporter : public benchmark::ConsoleReporter
{
public:
    // The library calls this with finished runs. Aggregate rows such as mean and median, which it
    // adds when repetitions are on, would count the same frames twice, and a run ended by
    // SkipWithError has no usable time, so both are passed over.
    void ReportRuns(const std::vector<Run>& reports) override
    {
        for (const Run& run : reports)
        {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            // Whatever is not BM_Layer counts as direct, so a third benchmark would need its own
            // branch here.
            SRuns& runs = run.run_name.function_name == "BM_Layer" ? layer : direct;
            runs.frames.push_back(static_cast<double>(run.iterations));
            // The total seconds over all iterations of the run, not the time of one, so dividing
            // the iterations by it gives frames per second.
            runs.seconds.push_back(run.real_accumulated_time);
        }
        ConsoleReporter::ReportRuns(reports);
    }

    SRuns layer;
    SRuns direct;
};

// Four vertices per quad in strip order: top left, top right, bottom left, bottom right. Quad q
// therefore starts at vertex q * 4, which both draw loops rely on.
std::vector<SVertex> Quads()
{
    std::vector<SVertex> vertices;
    vertices.reserve(kQuads * 4);
    for (int i = 0; i < kQuads; ++i)
    {
        // The remainders keep each 96-pixel quad inside the frame: x is at most 927 and y at most
        // 671, so the far edges reach 1023 and 767. Quad 30 lands at x = 1110 % 928 = 182 and y =
        // 1590 % 672 = 246.
        const float x = static_cast<float>((i * 37) % (kWidth - 96));
        const float y = static_cast<float>((i * 53) % (kHeight - 96));
        // Alpha runs from 0x80 to 0xFE and never reaches 0xFF, so no quad's vertex colour is fully
        // opaque and blending has real work to do.
        const D3DCOLOR colour = D3DCOLOR_ARGB(0x80 + (i % 0x7F), 0xFF, 0xFF - (i % 0xFF), 0x80);
        vertices.push_back({x, y, 0.5f, 1.0f, colour, 0.0f, 0.0f});
        vertices.push_back({x + 96, y, 0.5f, 1.0f, colour, 1.0f, 0.0f});
        vertices.push_back({x, y + 96, 0.5f, 1.0f, colour, 0.0f, 1.0f});
        vertices.push_back({x + 96, y + 96, 0.5f, 1.0f, colour, 1.0f, 1.0f});
    }
    return vertices;
}

// The same texels feed both benchmarks. Every channel stays within a byte for the sizes above:
// alpha peaks at 126 * 2 = 252, red at 19 * 12 = 228, green and blue at 63 * 4 = 252.
std::vector<DWORD> TexturePixels(int index)
{
    std::vector<DWORD> pixels(kTextureSize * kTextureSize);
    for (int y = 0; y < kTextureSize; ++y)
        for (int x = 0; x < kTextureSize; ++x)
            pixels[y * kTextureSize + x] = D3DCOLOR_ARGB((x + y) * 2, index * 12, x * 4, y * 4);
    return pixels;
}

// Everything before the state loop is setup and stays out of the measured time, as does the
// release after it.
void BM_Layer(benchmark::State& state)
{
    SDL_Window* window = ND3D8Test::CreateWindow(kWidth, kHeight);
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS pp = {};
    pp.BackBufferWidth = kWidth;
    pp.BackBufferHeight = kHeight;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    pp.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    IDirect3DDevice8* device = nullptr;
    // The tests run left to right, so CreateDevice is not reached without a window and an
    // IDirect3D8. The branch then gives back whichever of the two exists.
    if (!window || !d3d ||
        d3d->CreateDevice(0, D3DDEVTYPE_HAL, ND3D8Test::HandleOf(window), D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                          &device) != D3D_OK)
    {
        if (d3d)
            d3d->Release();
        if (window)
            ND3D8Test::DestroyWindow(window);
        // Marks the run as failed, which makes CSummaryReporter leave it out of the totals.
        state.SkipWithError("no device");
        return;
    }
    std::vector<IDirect3DTexture8*> textures(kTextures);
    for (int t = 0; t < kTextures; ++t)
    {
        device->CreateTexture(kTextureSize, kTextureSize, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &textures[t]);
        D3DLOCKED_RECT locked;
        textures[t]->LockRect(0, &locked, nullptr, 0);
        const std::vector<DWORD> pixels = TexturePixels(t);
        std::memcpy(locked.pBits, pixels.data(), pixels.size() * 4);
        textures[t]->UnlockRect(0);
    }
    const std::vector<SVertex> vertices = Quads();
    IDirect3DVertexBuffer8* buffer = nullptr;
    device->CreateVertexBuffer(static_cast<UINT>(vertices.size() * sizeof(SVertex)), D3DUSAGE_WRITEONLY, kFvf,
                               D3DPOOL_MANAGED, &buffer);
    BYTE* data = nullptr;
    buffer->Lock(0, 0, &data, 0);
    std::memcpy(data, vertices.data(), vertices.size() * sizeof(SVertex));
    buffer->Unlock();
    // The render and stage states from here on must stay in step with the keys and blend calls in
    // BM_Direct, or the two benchmarks would draw different frames and the ratio would mean
    // nothing.
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    // An FVF code in place of a shader handle selects the fixed-function path with the layout of
    // SVertex.
    device->SetVertexShader(kFvf);
    device->SetStreamSource(0, buffer, sizeof(SVertex));
    long frames = 0;
    for (auto _ : state)
    {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0);
        device->BeginScene();
        for (int q = 0; q < kQuads; ++q)
        {
            // True at q = 0, 100, up to 1900, which makes the 20 texture changes of a frame.
            if (q % (kQuads / kTextures) == 0)
                device->SetTexture(0, textures[q / (kQuads / kTextures)]);
            device->DrawPrimitive(D3DPT_TRIANGLESTRIP, static_cast<UINT>(q * 4), 2);
        }
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
        // Waits until the drawing is done, so an iteration's time holds the rendering and not just
        // the queueing of commands.
        glFinish();
        ++frames;
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    // The texture and the stream are unset first, so nothing released below is still bound to the
    // device; the device goes before the IDirect3D8 and the window last.
    device->SetTexture(0, nullptr);
    device->SetStreamSource(0, nullptr, 0);
    buffer->Release();
    for (IDirect3DTexture8* texture : textures)
        texture->Release();
    device->Release();
    d3d->Release();
    ND3D8Test::DestroyWindow(window);
}

// Loads ARB assembly text into a new program object and leaves it bound to the target. The caller
// owns the name and needs a current context with g_gl loaded.
GLuint Program(GLenum target, const std::string& text)
{
    GLuint name = 0;
    g_gl.glGenProgramsARB(1, &name);
    g_gl.glBindProgramARB(target, name);
    g_gl.glProgramStringARB(target, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()), text.c_str());
    return name;
}

// The same frame with OpenGL alone: the programs the layer generates for this state, one framebuffer,
// one vertex buffer, and per quad one draw call.
void BM_Direct(benchmark::State& state)
{
    SDL_Window* window = ND3D8Test::CreateWindow(kWidth, kHeight);
    // Read by SDL_GL_CreateContext, so they have to be set before it. The compatibility profile
    // keeps the ARB assembly programs usable.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context || !g_gl.Load(nullptr))
    {
        if (context)
            SDL_GL_DeleteContext(context);
        if (window)
            ND3D8Test::DestroyWindow(window);
        state.SkipWithError("no context");
        return;
    }
    // The counterpart of D3DPRESENT_INTERVAL_IMMEDIATE in BM_Layer: neither side waits for the
    // display's refresh.
    SDL_GL_SetSwapInterval(0);
    // Filled by hand to describe what BM_Layer sets up through kFvf and its stage states: a
    // pretransformed position, a diffuse colour and one texture stage.
    SVertexKey vertexKey;
    vertexKey.rhw = 1;
    vertexKey.hasDiffuse = 1;
    vertexKey.texCount = 1;
    vertexKey.texSize[0] = 2;
    vertexKey.stageCount = 1;
    SFragmentKey fragmentKey;
    fragmentKey.stageCount = 1;
    fragmentKey.stage[0] = {D3DTOP_MODULATE,
                            {D3DTA_CURRENT, D3DTA_TEXTURE, D3DTA_DIFFUSE},
                            D3DTOP_MODULATE,
                            {D3DTA_CURRENT, D3DTA_TEXTURE, D3DTA_DIFFUSE},
                            0,
                            1,
                            0};
    glEnable(GL_VERTEX_PROGRAM_ARB);
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
    const GLuint vertexProgram = Program(GL_VERTEX_PROGRAM_ARB, CFixedFunction::VertexText(vertexKey));
    const GLuint fragmentProgram = Program(GL_FRAGMENT_PROGRAM_ARB, CFixedFunction::FragmentText(fragmentKey));
    // Scale and offset turn pixels into clip space: x * 2 / 1024 - 1 and y * -2 / 768 + 1 send (0,
    // 0) to (-1, 1) and (512, 384) to (0, 0). In fix, 1 / kWidth is half a pixel, since 1024
    // pixels span a clip width of 2.
    const float fix[4] = {1.0f / kWidth, 1.0f / kHeight, -1.0f, 0.0f};
    const float scale[4] = {2.0f / kWidth, -2.0f / kHeight, 1.0f, 0.0f};
    const float offset[4] = {-1.0f, 1.0f, 0.0f, 1.0f};
    g_gl.glProgramEnvParameter4fvARB(GL_VERTEX_PROGRAM_ARB, NVertexEnv::ClipFix, fix);
    g_gl.glProgramEnvParameter4fvARB(GL_VERTEX_PROGRAM_ARB, NVertexEnv::RhwScale, scale);
    g_gl.glProgramEnvParameter4fvARB(GL_VERTEX_PROGRAM_ARB, NVertexEnv::RhwOffset, offset);

    // Quads are drawn into colour through fbo[0], and the finished frame is copied to front
    // through fbo[1] before it goes to the window.
    GLuint colour = 0;
    GLuint front = 0;
    GLuint fbo[2] = {};
    glGenTextures(1, &colour);
    glBindTexture(GL_TEXTURE_2D, colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, kWidth, kHeight, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter expects mipmaps, and with level 0 alone the texture would count
    // as incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glGenTextures(1, &front);
    glBindTexture(GL_TEXTURE_2D, front);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    g_gl.glGenFramebuffers(2, fbo);
    g_gl.glBindFramebuffer(GL_FRAMEBUFFER, fbo[1]);
    g_gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, front, 0);
    g_gl.glBindFramebuffer(GL_FRAMEBUFFER, fbo[0]);
    g_gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    std::vector<GLuint> textures(kTextures);
    glGenTextures(kTextures, textures.data());
    for (int t = 0; t < kTextures; ++t)
    {
        glBindTexture(GL_TEXTURE_2D, textures[t]);
        const std::vector<DWORD> pixels = TexturePixels(t);
        // This format and type pair reads each DWORD as alpha, red, green, blue from the top byte
        // down, the layout D3DCOLOR_ARGB packs.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kTextureSize, kTextureSize, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                     pixels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    const std::vector<SVertex> vertices = Quads();
    GLuint buffer = 0;
    g_gl.glGenBuffers(1, &buffer);
    g_gl.glBindBuffer(GL_ARRAY_BUFFER, buffer);
    g_gl.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(SVertex)), vertices.data(),
                      GL_STATIC_DRAW);
    // While a buffer is bound to GL_ARRAY_BUFFER the pointer arguments are byte offsets into it,
    // so null means its start. The buffer has to be bound before these calls.
    const auto* base = static_cast<const BYTE*>(nullptr);
    g_gl.glVertexAttribPointerARB(0, 4, GL_FLOAT, GL_FALSE, sizeof(SVertex), base);
    g_gl.glEnableVertexAttribArrayARB(0);
    // GL_TRUE scales the bytes to 0..1, so an alpha of 0x80 arrives as 128 / 255, about 0.502.
    g_gl.glVertexAttribPointerARB(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(SVertex),
                                  reinterpret_cast<const void*>(offsetof(SVertex, diffuse)));
    g_gl.glEnableVertexAttribArrayARB(3);
    g_gl.glVertexAttribPointerARB(8, 2, GL_FLOAT, GL_FALSE, sizeof(SVertex),
                                  reinterpret_cast<const void*>(offsetof(SVertex, u)));
    g_gl.glEnableVertexAttribArrayARB(8);
    g_gl.glBindProgramARB(GL_VERTEX_PROGRAM_ARB, vertexProgram);
    g_gl.glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, fragmentProgram);
    glViewport(0, 0, kWidth, kHeight);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    long frames = 0;
    for (auto _ : state)
    {
        // The previous frame ended with the window as draw target, so the offscreen one has to be
        // bound again.
        g_gl.glBindFramebuffer(GL_FRAMEBUFFER, fbo[0]);
        glClearColor(0x10 / 255.0f, 0x20 / 255.0f, 0x30 / 255.0f, 1.0f);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, kWidth, kHeight);
        glClear(GL_COLOR_BUFFER_BIT);
        // Blits obey the scissor test as well, so it is on for the clear alone.
        glDisable(GL_SCISSOR_TEST);
        for (int q = 0; q < kQuads; ++q)
        {
            if (q % (kQuads / kTextures) == 0)
                glBindTexture(GL_TEXTURE_2D, textures[q / (kQuads / kTextures)]);
            glDrawArrays(GL_TRIANGLE_STRIP, q * 4, 4);
        }
        g_gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo[0]);
        g_gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo[1]);
        g_gl.glBlitFramebuffer(0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        g_gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo[1]);
        g_gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // The destination rows run from kHeight down to 0, which turns the picture over: row 0 of
        // front ends up as the window's top row.
        g_gl.glBlitFramebuffer(0, 0, kWidth, kHeight, 0, kHeight, kWidth, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        SDL_GL_SwapWindow(window);
        glFinish();
        ++frames;
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    // The objects belong to the context, so they are deleted while it is still current.
    g_gl.glDeleteBuffers(1, &buffer);
    glDeleteTextures(kTextures, textures.data());
    glDeleteTextures(1, &colour);
    glDeleteTextures(1, &front);
    g_gl.glDeleteFramebuffers(2, fbo);
    g_gl.glDeleteProgramsARB(1, &vertexProgram);
    g_gl.glDeleteProgramsARB(1, &fragmentProgram);
    SDL_GL_DeleteContext(context);
    ND3D8Test::DestroyWindow(window);
}
} // namespace

// Wall-clock time decides how long a run lasts and what the rates divide by; software rendering
// may work on other threads, whose time the calling thread's CPU figure would miss.
BENCHMARK(BM_Direct)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_Layer)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

int main(int argc, char** argv)
{
    // The final 0 keeps a driver already chosen in the environment. It must come before the
    // benchmarks open their windows.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    CSummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double layerFps = reporter.layer.Fps();
    const double directFps = reporter.direct.Fps();
    // If either benchmark was filtered out or failed, its rate is 0 and there is no ratio to
    // print.
    if (layerFps > 0.0 && directFps > 0.0)
    {
        std::printf("direct OpenGL, each repetition: %s frames/s\n", reporter.direct.Each().c_str());
        std::printf("through the layer, each repetition: %s frames/s\n", reporter.layer.Each().c_str());
        // The cost is the extra time per frame: 120 direct against 100 through the layer gives 120
        // / 100 - 1 = +20.0%, and a negative figure means the layer was faster.
        std::printf(
            "all repetitions: direct OpenGL %.1f frames/s, through the layer %.1f frames/s, layer cost: %+.1f%%\n",
            directFps, layerFps, (directFps / layerFps - 1.0) * 100.0);
    }
    return 0;
}
