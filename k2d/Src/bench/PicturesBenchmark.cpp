// Drawing cost of the library's pictures and text on the engine's device (offscreen, llvmpipe): nine-cell
// animations against plain blits of the same area, and measuring a text against drawing it.
#include "Animation.h"
#include "Application.h"
#include "Archiver.h"
#include "Bgra32Image.h"
#include "CountedRef.h"
#include "DXAPDirect3D.h"
#include "DirectX.h"
#include "EngineRenderers.h"
#include "EngineState.h"
#include "Font.h"
#include "FontFactory.h"
#include "FontWriter.h"
#include "Gantrova.h"
#include "Graphics.h"
#include "IVyrClient.h"
#include "LibraryGlobals.h"
#include "NamedObjectRegistry.h"
#include "PartMap.h"
#include "RenderData.h"
#include "Renderer2D.h"
#include "ResourceFileNames.h"
#include "ResrcManager.h"
#include "ResrcStaticImage.h"
#include "ScratchPad.h"
#include "TexturePage.h"
#include "TimerManager.h"
#include "VyrResource.h"
#include "Win32Window.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

extern "C" int Initialize(FontFactory** factory, std::uint32_t tag);

using namespace NK2dLib;

namespace
{
// Both fonts are made from this face, so the bitmap and TrueType timings concern the same letter
// shapes.
const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// The measuring and drawing benchmarks share this text of 42 characters, so their times can be set
// side by side.
const char16_t kForty[] = u"Vierzig Zeichen fuer den Hafen von Tortuga";

// What the benchmarks share, filled once by StartWorld. The raw pointers are not released one by
// one; they last until main ends the process.
struct SWorld
{
    HWND window = nullptr;
    CGraphics* graphics = nullptr;
    CRenderer2D* renderer = nullptr;
    CResrcManager* manager = nullptr;
    std::vector<std::unique_ptr<CAnimation>> animations;
    CResrcStaticImage* image = nullptr;
    CFont* bitmapFont = nullptr;
    CFont* trueTypeFont = nullptr;
};

SWorld& World()
{
    static SWorld world;
    return world;
}

LRESULT CALLBACK BenchWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// Binary mode keeps the bytes unchanged, which the font description passed through here needs. The
// temporary stream closes at the end of the statement, so the file is complete when the next step
// reads it.
void Write(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Builds the device and library globals first, then writes the input files into the folder and
// loads them back through the library. Returns false when the window, the resource client, an
// animation or a font file name cannot be had, or when a font loads as the wrong kind.
bool StartWorld(const std::filesystem::path& folder)
{
    SWorld& world = World();
    WNDCLASSEXA cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = BenchWindowProc;
    cls.lpszClassName = "PicturesBenchmark";
    RegisterClassExA(&cls);
    world.window =
        CreateWindowExA(0, "PicturesBenchmark", "", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
    IVyrClient* vyr = nullptr;
    // The tag packs its four characters with the first in the lowest byte, giving 0x30323032.
    if (!world.window || VyrInitialize(&vyr, '2' | '0' << 8 | '2' << 16 | '0' << 24) != 1)
        return false;
    EngineState().vyrClient = vyr;
    FontFactory* fonts = nullptr;
    if (Initialize(&fonts, NGantrova::kFontInterfaceTag) == 1)
        EngineState().fontFactory = fonts;
    // Static because the engine state keeps its address after this function returns.
    static CScratchPad pad(64);
    EngineState().scratchPad = &pad;
    world.manager = new CResrcManager(2, 0x0A000000);
    world.manager->SetArchive(arc_CreateContainerEx("PicturesBenchmark", 0));
    world.graphics = new CGraphics;
    EngineState().graphics = world.graphics;
    D3DPRESENT_PARAMETERS params{};
    params.BackBufferWidth = 640;
    params.BackBufferHeight = 480;
    params.BackBufferFormat = D3DFMT_A8R8G8B8;
    params.BackBufferCount = 1;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.hDeviceWindow = world.window;
    params.Windowed = TRUE;
    params.EnableAutoDepthStencil = TRUE;
    params.AutoDepthStencilFormat = D3DFMT_D16;
    world.graphics->Initialize(D3DDEVTYPE_HAL, world.window, params, D3DCREATE_HARDWARE_VERTEXPROCESSING, 0, 0);
    world.renderer = new CRenderer2D;
    EngineState().renderer2D = world.renderer;

    g_pResrcManager = world.manager;
    g_pTimerManager = new CTimerManager;
    g_pNamedObjectRegistry = new NamedObjectRegistry;
    g_pPartMap = new CPartMap;
    g_pResourceFileNames = new CResourceFileNames;

    // A 200 x 60 picture cut into a nine-patch of 20 x 20 corners and edges.
    auto picture = CRef<CBgra32Image>::Adopt(vyr->CreateBgra32Image(200, 60));
    // An opaque gradient: red repeats as x * 5 modulo 256, green grows by 4 a row and blue stays
    // 0. At x = 60 red is 300 & 0xFF = 44; green ends at 236.
    for (unsigned y = 0; y < 60; ++y)
        for (unsigned x = 0; x < 200; ++x)
        {
            const std::uint32_t c = 0xFF000000u | (x * 5 & 0xFF) << 16 | (y * 4 & 0xFF) << 8;
            // Rows are stepped by the pitch, which may be larger than the 800 bytes of 200 pixels.
            std::memcpy(picture->WritableData() + y * picture->Pitch() + x * 4, &c, 4);
        }
    const std::string bitmap = (folder / "bench.vyr").string();
    CRef<CVyrResource>::Adopt(vyr->ResourceFromImageTiled(picture.Get()))->Save(bitmap.c_str());
    std::string pages = "[TEX1]\nTextureFile=" + bitmap + "\nCount=9\n";
    std::string frame;
    // The columns are 20 + 160 + 20 = 200 pixels wide and the rows 20 high each, so the nine cells
    // fill the picture without gaps.
    const int xs[3] = {0, 20, 180};
    const int ys[3] = {0, 20, 40};
    const int ws[3] = {20, 160, 20};
    // Column is c % 3 and row c / 3. Cell 5 gives "OffsetNSize5=180 20 20 20" in the pages file
    // and ",1 5 180 20 0 20 20 0" in the frame line.
    for (int c = 0; c < 9; ++c)
    {
        pages += "OffsetNSize" + std::to_string(c) + "=" + std::to_string(xs[c % 3]) + " " + std::to_string(ys[c / 3]) +
                 " " + std::to_string(ws[c % 3]) + " 20\n";
        frame += (c ? "," : "") + std::string("1 ") + std::to_string(c) + " " + std::to_string(xs[c % 3]) + " " +
                 std::to_string(ys[c / 3]) + " 0 " + std::to_string(ws[c % 3]) + " 20 0";
    }
    Write(folder / "pages.ini", pages);
    Write(folder / "timers.ini", "[TIMER1]\nCount=1\nTimes=100\n");
    // The animation file names the timer file by its full path, so both must be in place before
    // the name is resolved and loaded below.
    Write(folder / "anim.ini",
          "[ANIM1]\nTimers=" + (folder / "timers.ini").string() + "\nTimerIDs=1\nCount=1\nFrame0=" + frame + "\n");
    g_pResourceFileNames->SetTextureBaseName((folder / "pages.ini").c_str());
    char file[260] = {};
    if (!CResourceFileNames::EnsureAnimationFile((folder / "anim.ini").c_str(), 1, file))
        return false;
    // One hundred animations, the same number as the blits in BlitRects, each at the picture's own
    // size.
    for (int i = 0; i < 100; ++i)
    {
        auto animation = std::make_unique<CAnimation>("bench", nullptr);
        if (!animation->Load(file) || !animation->SetSize(200, 60))
            return false;
        animation->SetCurrentFrame(0);
        world.animations.push_back(std::move(animation));
    }
    // The same saved picture as a plain image, so the blits and the nine cells read the same
    // pixels.
    world.image = static_cast<CResrcStaticImage*>(world.manager->GetResource(bitmap.c_str(), 5, nullptr, false));

    // The bitmap font from the face at 16 pixels, and the face itself.
    SBitmapFontCells cells = RasterizeBitmapFont(kDejaVuSans, 16, DefaultCharacters());
    const std::vector<std::uint8_t> description = WriteBitmapFontDescription(cells);
    Write(folder / "sans.fnt", std::string(description.begin(), description.end()));
    WriteGlyphSheet(cells, (folder / "sans.vyr").string());
    Write(folder / "fonts.ini",
          "[Font1]\nFont=" + (folder / "sans.vyr").string() + "\nFntFile=" + (folder / "sans.fnt").string() + "\n");
    g_pResourceFileNames->SetFontBaseName((folder / "fonts.ini").c_str());
    if (!g_pResourceFileNames->GetFontFileName(1, file))
        return false;
    world.bitmapFont = static_cast<CFont*>(g_pNamedObjectRegistry->Acquire(new CFont, file, 0));
    std::FILE* face = std::fopen((folder / "face.font").c_str(), "wb");
    const std::uint32_t header[7] = {0x4644324B, 0x454C49, 28, 13, 0, 0, 0};
    std::fwrite(header, 4, 7, face);
    const auto put = [&](std::uint32_t v) { std::fwrite(&v, 4, 1, face); };
    // A string is written as its 32-bit length and then its bytes without a terminator: "bench16"
    // takes 4 + 7 = 11 bytes.
    const auto text = [&](const char* s)
    {
        put(static_cast<std::uint32_t>(std::strlen(s)));
        std::fwrite(s, 1, std::strlen(s), face);
    };
    put(632);
    text(kDejaVuSans);
    text("bench16");
    for (std::uint32_t v : {1u, 16u, 16u})
        put(v);
    const std::uint16_t style = 0;
    // Only two bytes, so the values after it do not lie on a four-byte boundary; the fields are
    // written singly rather than as one struct.
    std::fwrite(&style, 2, 1, face);
    put(0);
    put(0);
    // Closing flushes the buffered bytes; the font is loaded from this file next.
    std::fclose(face);
    world.trueTypeFont =
        static_cast<CFont*>(g_pNamedObjectRegistry->Acquire(new CFont, (folder / "face.font").c_str(), 0));
    // Checks that each file was taken as its own kind of font; otherwise the two arguments of the
    // text benchmarks would not compare what they claim.
    return world.bitmapFont->GetType() == CFont::TYPE_BITMAP && world.trueTypeFont->GetType() == CFont::TYPE_TRUETYPE;
}

// One frame of the benchmark's drawing: scene and 2D block around what it draws.
template <typename Draw> void Frame(Draw draw)
{
    SWorld& world = World();
    world.graphics->BeginScene();
    world.renderer->Begin();
    // Called inside the timed loop, so a caller's time includes opening and closing the scene and
    // the 2D block.
    draw();
    world.renderer->End();
    world.graphics->EndScene();
}

// Draws 100 animations of nine cells, 900 cells a frame, against the 100 single blits of
// BlitRects.
void NineCellAnimations(benchmark::State& state)
{
    SWorld& world = World();
    CRenderData renderData(world.renderer, nullptr, nullptr, 0, 0);
    for (auto _ : state)
        Frame(
            [&]
            {
                int i = 0;
                for (const auto& animation : world.animations)
                {
                    // Three columns and eight rows, repeated after 24 animations: i = 25 gives
                    // (210, 0) again. The grid reaches 620 by 480 and so stays inside the 640 x
                    // 480 back buffer.
                    animation->Draw(renderData, CScreenPoint(i % 3 * 210, i / 3 % 8 * 60));
                    ++i;
                }
            });
}
BENCHMARK(NineCellAnimations)->Unit(benchmark::kMicrosecond);

// The baseline for NineCellAnimations: the same grid and area, with the source image set once a
// frame.
void BlitRects(benchmark::State& state)
{
    SWorld& world = World();
    for (auto _ : state)
        Frame(
            [&]
            {
                world.renderer->SetSourceImage(world.image);
                for (int i = 0; i < 100; ++i)
                    world.renderer->BlitRect(i % 3 * 210, i / 3 % 8 * 60, 200, 60, 0, 0, 200, 60);
            });
}
BENCHMARK(BlitRects)->Unit(benchmark::kMicrosecond);

void MeasureText(benchmark::State& state)
{
    SWorld& world = World();
    // Argument 0 picks the bitmap font, 1 the TrueType font.
    CFont* font = state.range(0) == 0 ? world.bitmapFont : world.trueTypeFont;
    CScreenRect rect;
    // Scene and block are opened once outside the loop, so only the measuring is timed, unlike in
    // DrawOnePrintW.
    world.graphics->BeginScene();
    world.renderer->Begin();
    for (auto _ : state)
    {
        font->MeasureText(world.renderer, kForty, rect);
        // Keeps the compiler from dropping a measurement whose result is not used.
        benchmark::DoNotOptimize(rect);
    }
    world.renderer->End();
    world.graphics->EndScene();
}
BENCHMARK(MeasureText)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void DrawOnePrintW(benchmark::State& state)
{
    SWorld& world = World();
    CFont* font = state.range(0) == 0 ? world.bitmapFont : world.trueTypeFont;
    CRenderData renderData(world.renderer, nullptr, nullptr, 0, 0);
    // Each iteration is a whole frame with one text, so the frame's own cost is part of the
    // result.
    for (auto _ : state)
        Frame([&] { font->DrawText(renderData, kForty, CScreenPoint(10, 10), 0xFFFFFFFFu, true); });
}
BENCHMARK(DrawOnePrintW)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
// An animation's timeline built frame by frame, as a compiled animation is: the time per step stays the same
// however many frames there are.
void BuildTimeline(benchmark::State& state)
{
    const auto steps = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state)
    {
        // A new timeline for each iteration, so every run starts from no steps; its destruction is
        // timed too.
        CAnimationController timeline;
        for (std::uint32_t i = 0; i < steps; ++i)
            timeline.AddStep(100, i, nullptr);
        benchmark::DoNotOptimize(timeline.GetFirstStep());
    }
    // Gives the step count to the complexity fit. With a constant cost per step, each fourfold
    // argument takes about four times as long.
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BuildTimeline)->Arg(1000)->Arg(4000)->Arg(16000)->Complexity()->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    // The process id keeps runs at the same time out of each other's files.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vendral_pictures_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // The world has to stand before the benchmarks run, as they use its pointers without checking
    // them.
    if (!StartWorld(folder))
    {
        std::fprintf(stderr, "PicturesBenchmark: the device, pictures or fonts could not be set up\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    // The error_code form does not throw for a file system error, so a failed clean-up does not
    // stop the exit.
    std::filesystem::remove_all(folder, ignored);
    // The process ends here; the device goes before its window, as at the engine's exit.
    NDirectX::dxapD3DD8.ForceRelease();
    NDirectX::dxapD3D8.ForceRelease();
    // Skips static destructors, so the animations held in World are not destroyed after the device
    // has gone.
    std::_Exit(0);
}
