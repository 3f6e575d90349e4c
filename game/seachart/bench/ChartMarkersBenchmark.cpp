// Drawing cost of the sea chart's markers on the engine's device (offscreen, llvmpipe): a frame of 64 town markers
// (picture, outlined name, flag, numbered button and four icons) and 500 convoy markers (flag, icon, ship picture,
// every tenth selected) through their draw messages, against a frame of the same pictures and texts drawn with
// plain DrawTextureRect and font calls at the same places.
#include "k2d/Src/Messages.h"

#include "Application.h"
#include "ChartPictures.h"
#include "DXAPDirect3D.h"
#include "DirectX.h"
#include "EngineRenderers.h"
#include "EngineState.h"
#include "Font.h"
#include "Graphics.h"
#include "IVyrClient.h"
#include "LibraryGlobals.h"
#include "NamedObjectRegistry.h"
#include "PartMap.h"
#include "RenderData.h"
#include "Renderer2D.h"
#include "ResourceFileNames.h"
#include "ResrcManager.h"
#include "ScratchPad.h"
#include "SeekarteSchiff.h"
#include "SeekarteShipIcons.h"
#include "SeekarteStadt.h"
#include "SeekarteTownIcons.h"
#include "TexturePage.h"
#include "TimerManager.h"
#include "TownMarkerLayout.h"
#include "Win32Window.h"
#include "game/2d/tests/support/BenchDevice.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace NK2dLib;

namespace
{
// What the setup leaves for both benchmarks. They draw the same marker objects, so positions,
// texts and selection are equal in both frames. The markers are owned here and main clears them by
// hand before it deletes the icon tables.
struct SChartWorld
{
    HWND window = nullptr;
    CGraphics* graphics = nullptr;
    CRenderer2D* renderer = nullptr;
    NBenchDevice::CApplication application;
    std::vector<std::unique_ptr<CSeekarteStadt>> towns;
    std::vector<std::unique_ptr<CSeekarteSchiff>> convoys;
};

// The world is built at the first call and shared by the setup, both benchmarks and main.
SChartWorld& ChartWorld()
{
    static SChartWorld world;
    return world;
}

// Builds the device, the library, the pictures, the icon tables and then the markers, each step
// resting on the ones before it. False means that the window could not be opened; nothing after
// that is checked here.
bool StartChartWorld()
{
    SChartWorld& world = ChartWorld();
    NBenchDevice::SDevice device;
    if (!NBenchDevice::OpenWindow(device, "ChartMarkersBenchmark"))
        return false;
    NBenchDevice::StartGraphics(device);
    world.window = device.window;
    world.graphics = device.graphics;
    world.renderer = device.renderer;
    NBenchDevice::StartLibrary(world.application, new CResrcManager(2, 0x0A000000));

    // The font and the picture pages are written before the icon tables and the markers that use
    // them are created. main has already made the temporary folder the current one.
    NChartPictures::WriteMarkerFont(0xFFFFFFFFu);
    NChartPictures::WriteMarkerPage();
    NChartPictures::WriteShipPages();
    NChartPictures::WriteArrow();
    g_pSeekarteTownIcons = new SeekarteTownIcons;
    g_pSeekarteShipIcons = new SeekarteShipIcons;

    // The names are measured as they are set, inside a scene as the game's frames open one.
    world.graphics->BeginScene();
    // Eight rows of eight towns over the chart, every state and icon shown.
    for (int i = 0; i < 64; ++i)
    {
        auto town = std::make_unique<CSeekarteStadt>("Seekarte_Stadt_" + std::to_string(i), nullptr, -1);
        // Town 10 stands in the third column of the second row, at 200, 75.
        town->SetPosition(i % 8 * 100, i / 8 * 75);
        town->SetGroup(i % 5);
        // The remainders mix the states across the towns. Town 13, for example, gets group 3,
        // layout 1, the name "Stadt N", flag 1, number 5, ware 13, settlers 1 and event 1. The
        // letters start again at A with town 26.
        town->SetLayout(i % 4);
        town->SetName(u"Stadt " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)));
        town->SetNationFlag(static_cast<std::uint32_t>(i % 4));
        town->SetNumber(static_cast<std::uint8_t>(1 + i % 9));
        town->SetWare(static_cast<std::uint8_t>(i % 20));
        town->SetSettlers(i % 2);
        town->SetEvent(i % 6);
        town->SetMissionMarker(true);
        world.towns.push_back(std::move(town));
    }
    for (int i = 0; i < 500; ++i)
    {
        auto convoy = std::make_unique<CSeekarteSchiff>("Seekarte_Schiff_" + std::to_string(i), nullptr, -1);
        // Scatters the convoys without a random generator, so each run draws the same chart.
        // Convoy 100 lands at 660, 440. Neither 37 and 760 nor 53 and 540 share a factor, so no
        // two of the 500 convoys have the same x or the same y.
        convoy->SetPosition(i * 37 % 760, i * 53 % 540);
        convoy->SetShipType(i % 14);
        convoy->SetColourIndex(i % 32);
        convoy->SetFlag(i % 9);
        convoy->SetShipIcon(1 + i % 10);
        // Convoys 0, 10, 20 and so on: 50 of the 500 carry the highlight.
        convoy->SetSelected(i % 10 == 0);
        world.convoys.push_back(std::move(convoy));
    }
    world.graphics->EndScene();
    return true;
}

// The frame around both benchmarks' drawing. The renderer begins inside the scene and ends before
// it, so the pairs nest. Since both sides pay for this frame, the difference between their times
// comes from the draw function alone.
template <typename Draw> void ChartFrame(Draw draw)
{
    SChartWorld& world = ChartWorld();
    world.graphics->BeginScene();
    world.renderer->Begin();
    draw();
    world.renderer->End();
    world.graphics->EndScene();
}

// Sends one marker its draw message. A single context serves the whole frame, so the origin has to
// be overwritten for each marker; otherwise it would be drawn relative to the one before.
void Drawn(CDrawable& drawable, CRenderData& context)
{
    context.GetOrigin() = drawable.GetPosition();
    CDrawMessage message(MSG_DRAW, &context);
    drawable.HandleMessage(message);
}

// The markers through their draw messages, as the window manager draws the chart's children.
void ChartMarkers(benchmark::State& state)
{
    SChartWorld& world = ChartWorld();
    CRenderData context(world.renderer, nullptr, nullptr, 0, 0);
    for (auto _ : state)
        ChartFrame(
            [&]
            {
                // The towns go first and the convoys after them, so a convoy covers a town where
                // they overlap. PlainPictures keeps the same order.
                for (const auto& town : world.towns)
                    Drawn(*town, context);
                for (const auto& convoy : world.convoys)
                    Drawn(*convoy, context);
            });
    state.counters["markers"] = static_cast<double>(world.towns.size() + world.convoys.size());
}
BENCHMARK(ChartMarkers)->Unit(benchmark::kMicrosecond);

void PlainPicture(const SSeekartePicture& picture, CRenderer2D* renderer, std::int32_t x, std::int32_t y)
{
    DrawTextureRect(picture.Page(), picture.part, renderer, x, y, -1, -1, 0);
}

// The same pictures and texts at the same places, drawn with the plain calls: what the markers add is their own
// bookkeeping.
void PlainPictures(benchmark::State& state)
{
    SChartWorld& world = ChartWorld();
    CRenderer2D* renderer = world.renderer;
    const SeekarteTownIcons& towns = *g_pSeekarteTownIcons;
    const SeekarteShipIcons& ships = *g_pSeekarteShipIcons;
    // Looked up once before the timed loop, so that no search by name is measured. All 500 convoys
    // are drawn with this one flag and this one icon.
    const SSeekartePicture flag = FindSeekartePicture("Seekarte_Schiff_Flagge_Holland.vyr");
    const SSeekartePicture icon = FindSeekartePicture("Seekarte_Schiff_03_Icn.vyr");
    CRenderData context(renderer, nullptr, nullptr, 0, 0);
    for (auto _ : state)
        ChartFrame(
            [&]
            {
                for (const auto& town : world.towns)
                {
                    const CScreenPoint at = town->GetPosition();
                    // The layout index picks the offsets of the button and the icons, while the
                    // places of the picture, the name, the flag and the number are asked from the
                    // marker itself.
                    const TownMarkerLayout& layout =
                        TownMarkerLayout::kLayouts[static_cast<std::size_t>(town->GetLayout())];
                    renderer->SetRenderMode(7);
                    renderer->SetColor(0xFFFFFFFFu);
                    PlainPicture(towns.TownPicture(town->GetGroup(), 1), renderer, at.x + town->GetPicturePosition().x,
                                 at.y + town->GetPicturePosition().y);
                    // The text calls take the marker's position from the context's origin, while
                    // the picture calls have it added to their coordinates. The origin must
                    // therefore be set before the first text of each town.
                    context.GetOrigin() = at;
                    // Nine text calls for each name, all at one spot: this frame is compared by
                    // its cost, not by its look.
                    for (int outline = 0; outline < 9; ++outline)
                        town->GetFont()->DrawText(context, town->GetName().c_str(), town->GetNamePosition(),
                                                  0xFF000000u, false);
                    // Set again after the text, so that the pictures that follow are drawn in full
                    // white whatever colour the text calls left in the renderer.
                    renderer->SetColor(0xFFFFFFFFu);
                    PlainPicture(towns.Flag(0), renderer, at.x + town->GetFlagPosition().x,
                                 at.y + town->GetFlagPosition().y);
                    PlainPicture(towns.SquareButton(1), renderer, at.x + layout.squareButton.x,
                                 at.y + layout.squareButton.y);
                    // Two text calls for each number, again at one spot.
                    for (int number = 0; number < 2; ++number)
                        town->GetFont()->DrawText(context, town->GetNumberText().c_str(), town->GetNumberPosition(),
                                                  0xFF502814u, false);
                    renderer->SetColor(0xFFFFFFFFu);
                    PlainPicture(towns.Ware(town->GetWare()), renderer, at.x + layout.ware.x, at.y + layout.ware.y);
                    PlainPicture(towns.Settlers(town->GetSettlers()), renderer, at.x + layout.settlers.x,
                                 at.y + layout.settlers.y);
                    PlainPicture(towns.Event(town->GetEvent()), renderer, at.x + layout.event.x, at.y + layout.event.y);
                    PlainPicture(towns.MissionMarker(), renderer, at.x + layout.missionMarker.x,
                                 at.y + layout.missionMarker.y);
                }
                for (const auto& convoy : world.convoys)
                {
                    const CScreenPoint at = convoy->GetPosition();
                    const CScreenPoint picture = convoy->GetPicturePosition();
                    renderer->SetRenderMode(7);
                    renderer->SetColor(0xFFFFFFFFu);
                    PlainPicture(flag, renderer, at.x + convoy->GetFlagPosition().x,
                                 at.y + convoy->GetFlagPosition().y);
                    PlainPicture(icon, renderer, at.x + convoy->GetIconPosition().x,
                                 at.y + convoy->GetIconPosition().y);
                    if (convoy->IsSelected())
                    {
                        // An alpha of 0x46 is 70 of 255, about 27 percent. The highlight is drawn
                        // before the ship picture and one pixel right and down from it, so the
                        // picture covers its middle. Part 32 lies just past the colour indices 0
                        // to 31 that the convoys use.
                        renderer->SetColor(0x46FFFFFFu);
                        DrawTextureRect(ships.HighlightPage(convoy->GetShipType()), 32, renderer, at.x + picture.x + 1,
                                        at.y + picture.y + 1, -1, -1, 0);
                        // Back to opaque white, or the ship picture of a selected convoy would be
                        // drawn as faintly as its highlight.
                        renderer->SetColor(0xFFFFFFFFu);
                    }
                    DrawTextureRect(ships.PicturePage(convoy->GetShipType()), convoy->GetColourIndex(), renderer,
                                    at.x + picture.x, at.y + picture.y, -1, -1, 0);
                }
            });
    // 564 markers, the same count as in ChartMarkers, so the two times can be compared directly.
    state.counters["markers"] = static_cast<double>(world.towns.size() + world.convoys.size());
}
BENCHMARK(PlainPictures)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    // The process id in the name keeps two runs at the same time out of each other's files.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vendral_chart_markers_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // Must come before the setup, which works with file names relative to the current folder.
    std::filesystem::current_path(folder);
    if (!StartChartWorld())
    {
        std::fprintf(stderr, "ChartMarkersBenchmark: the device or the pictures could not be set up\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The markers go while the icon tables and the device still exist; the tables follow, and the
    // device is released last.
    ChartWorld().towns.clear();
    ChartWorld().convoys.clear();
    delete g_pSeekarteTownIcons;
    g_pSeekarteTownIcons = nullptr;
    delete g_pSeekarteShipIcons;
    g_pSeekarteShipIcons = nullptr;
    // Leaves the folder before removing it, as some systems refuse to delete a current directory.
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    // With an error code the removal does not throw, so a folder that cannot be deleted does not
    // spoil a finished run.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    // The process ends here; the device goes before its window, as at the engine's exit.
    NDirectX::dxapD3DD8.ForceRelease();
    // The Direct3D object goes after the device that was created from it.
    NDirectX::dxapD3D8.ForceRelease();
    // Ends the process without running the destructors of static objects, which would otherwise
    // run after the device is gone.
    std::_Exit(0);
}
