// The large sea chart's frame update and culling over 64 towns, 500 convoys and 200 sea signs: frames in which the
// followed convoy, and with it the view, moves 8 pixels, against frames in which the view stands still and nothing
// changed. The chart draws nothing here; the markers stand on the engine's device (offscreen, llvmpipe) because
// the layouts' templates load their pictures there.
#include "k2d/Src/Messages.h"

#include "Application.h"
#include "ChartPictures.h"
#include "DXAPDirect3D.h"
#include "DirectX.h"
#include "DrawableFactory.h"
#include "EngineRenderers.h"
#include "EngineState.h"
#include "FixedPoint16.h"
#include "GameDrawables.h"
#include "Graphics.h"
#include "GrosseSeekarteScreen.h"
#include "Haendler.h"
#include "IVyrClient.h"
#include "Konvoi.h"
#include "LibraryGlobals.h"
#include "NamedObjectRegistry.h"
#include "NetGame.h"
#include "PartMap.h"
#include "Renderer2D.h"
#include "ResourceFileNames.h"
#include "ResrcManager.h"
#include "SampleScreens.h"
#include "Schiff.h"
#include "ScratchPad.h"
#include "ScreenWriter.h"
#include "SeaListHead.h"
#include "SeaObject.h"
#include "SeekarteShipIcons.h"
#include "SeekarteTownIcons.h"
#include "Stadt.h"
#include "TimerManager.h"
#include "ViewportItemList.h"
#include "Win32Window.h"
#include "WindowManager.h"
#include "World.h"
#include "game/2d/tests/support/BenchDevice.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace NK2dLib;

namespace
{
// A session that registers itself as the current net game for as long as it lives and clears the
// registration when it is destroyed. Only one should exist at a time, since the registration is a
// single global one.
class CBenchSession : public NetGame
{
public:
    CBenchSession() { SetNetGame(this); }
    ~CBenchSession() override { SetNetGame(nullptr); }
};

// Everything the two benchmarks share. They work on the same screen one after the other, so the
// second starts from the view the first one left.
struct SScreenWorld
{
    HWND window = nullptr;
    CGraphics* graphics = nullptr;
    CRenderer2D* renderer = nullptr;
    NBenchDevice::CApplication application;
    std::unique_ptr<CBenchSession> session;
    std::unique_ptr<CGrosseSeekarteScreen> screen;
    // The index of the local player's convoy, which the setup places at 4000, 3000 and MovingView
    // moves.
    std::uint16_t followed = 0;
};

SScreenWorld& ScreenWorld()
{
    static SScreenWorld world;
    return world;
}

// False when the window could not be opened; the world's pointers are then still null.
bool StartDevice(SScreenWorld& world)
{
    NBenchDevice::SDevice device;
    if (!NBenchDevice::OpenWindow(device, "ChartScreenBenchmark"))
        return false;
    NBenchDevice::StartGraphics(device);
    world.window = device.window;
    world.graphics = device.graphics;
    world.renderer = device.renderer;
    NBenchDevice::StartLibrary(world.application, new CResrcManager(2, 0x0A000000));
    return true;
}

// Creates a convoy of a single frigate and returns its index. The ship has to exist first because
// the convoy is created around it. The world and the sea list must have been reset before the
// first call, as the convoy is entered in both.
std::uint16_t Convoy(std::uint8_t owner, std::int16_t x, std::int16_t y)
{
    const std::uint16_t ship = World::AddSchiff(World::None8, owner, SCHIFF_FREGATTE);
    World::GetSchiff(ship)->type = SCHIFF_FREGATTE;
    const std::uint16_t convoy = World::AddKonvoi(x, y, World::None8, owner, ship, CONVOY_PLAYER);
    // At sea and seen, as the chart repositions it.
    CKonvoi& k = *World::GetKonvoi(convoy);
    k.InsertSorted(&g_SeaList);
    k.visible = true;
    return convoy;
}

// Builds the whole scene in order of dependence: the device, the window manager and drawable
// factory, the picture and layout files, the icon tables, the game world, and last the screen with
// its markers. False means that there is no device or no chart.
bool StartScreenWorld()
{
    SScreenWorld& world = ScreenWorld();
    if (!StartDevice(world))
        return false;
    // The window manager and the registered drawable types have to be ready before a screen is
    // loaded, since its controls are created through them.
    CWindowManager::SetNextId(1);
    g_pWindowManager = new CWindowManager;
    g_pWindowManager->Init();
    g_pDrawableFactory = new CDrawableFactory;
    RegisterGameDrawables(*g_pDrawableFactory);

    NChartPictures::WriteMarkerFont(0xFFFFFFFFu);
    NChartPictures::WriteMarkerPage();
    NChartPictures::WriteShipPages();
    NChartPictures::WriteArrow();
    NChartPictures::WriteCross();
    NChartPictures::WriteChartAnimation("scripts/menu/Look_Frame.anim", "look_frame", 32, 32, 0xFF6A5030u);
    NChartPictures::WriteChartAnimation("scripts/menu/Look_Panel.anim", "look_panel", 32, 32, 0xFFE8D8A8u);
    // Each layout is written out as a screen file under its own relative name, so the chart loads
    // it from the current folder as it would any other screen.
    for (const NSampleWorld::SScreenLayout& layout : NSampleWorld::SeaChartScreens())
    {
        const std::vector<std::uint8_t> bytes = WriteScreenFile(layout.root);
        std::ofstream(layout.file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    g_pSeekarteTownIcons = new SeekarteTownIcons;
    g_pSeekarteShipIcons = new SeekarteShipIcons;

    // Both are emptied before the first trader or convoy is added, so the indices and the list
    // hold only this scene's objects.
    World::Reset();
    g_SeaList.Reset();
    world.session = std::make_unique<CBenchSession>();
    const auto player = static_cast<std::uint8_t>(World::AddHaendler());
    const auto other = static_cast<std::uint8_t>(World::AddHaendler());
    // The local trader and his convoy are in place before the screen is created. The other 499
    // convoys belong to the second trader.
    world.session->SetLocalTraderIndex(player);
    world.followed = Convoy(player, 4000, 3000);

    world.graphics->BeginScene();
    world.screen = std::make_unique<CGrosseSeekarteScreen>(1);
    world.screen->Init(nullptr);
    // Without a chart there is nothing to put the markers on, so the setup stops and main reports
    // it.
    if (!world.screen->GetChart())
        return false;
    // Eight rows of eight towns, 500 convoys and 200 signs of the first six kinds over the 9728 x 7680 map.
    for (int i = 0; i < 64; ++i)
    {
        auto* town = new CStadt;
        // The towns stand 1200 apart across and 950 down. The last one, town 63, is at 8600, 6850,
        // still inside the map.
        const auto x = static_cast<std::int16_t>(200 + i % 8 * 1200);
        const auto y = static_cast<std::int16_t>(200 + i / 8 * 950);
        town->x = FixedPoint16::FromInt(x);
        town->y = FixedPoint16::FromInt(y);
        const std::uint8_t index = World::AddStadt(town);
        world.screen->AddTownMarker(u"Stadt " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)), index, x, y,
                                    i % 4, i % 5, false, static_cast<std::uint32_t>(i % 4));
    }
    // The followed convoy gets its marker first. The loop below starts at 1, which makes 500
    // convoys in all.
    world.screen->CreateConvoyMarker(world.followed, World::GetKonvoi(world.followed), -1, 0);
    for (int i = 1; i < 500; ++i)
    {
        // Fixed strides spread the convoys the same way in each run: convoy 100 is at 1300, 3500.
        // The remainders keep x below 9600 and y below 7600, well within 16 bits.
        const std::uint16_t convoy =
            Convoy(other, static_cast<std::int16_t>(i * 397 % 9600), static_cast<std::int16_t>(i * 263 % 7600));
        world.screen->CreateConvoyMarker(convoy, World::GetKonvoi(convoy), -1, i % 9);
    }
    // The signs take the kinds in turn: the first two are used 34 times and the other four 33
    // times.
    const std::uint32_t kinds[] = {0x01000000u, 0x02000000u, 0x04000000u, 0x05000000u, 0x06000000u, 0x07000000u};
    for (std::uint32_t i = 0; i < 200; ++i)
        world.screen->AddSeaSign(kinds[i % 6], i, static_cast<std::int32_t>(i * 491 % 9600),
                                 static_cast<std::int32_t>(i * 331 % 7600), 0, 0);
    world.graphics->EndScene();
    // The first culling pass.
    world.screen->UpdateFrame();
    return true;
}

// The followed convoy moves 8 pixels a frame, back and forth across the middle of the map.
void MovingView(benchmark::State& state)
{
    SScreenWorld& world = ScreenWorld();
    CKonvoi& followed = *World::GetKonvoi(world.followed);
    std::int16_t step = 8;
    std::int16_t x = 4000;
    for (auto _ : state)
    {
        // The convoy turns one step past the limit. From 4000 it reaches 6000 after 250 frames,
        // then 6008, where the step changes sign; the next frame is back at 6000. On the way back
        // it turns at 3992. Each frame therefore moves it by exactly 8, and the sign cannot flip
        // twice in a row.
        x = static_cast<std::int16_t>(x + step);
        if (x > 6000 || x < 4000)
            step = static_cast<std::int16_t>(-step);
        followed.PlaceAt(x, 3000);
        world.screen->UpdateFrame();
    }
    // Counted after the loop and so outside the measured time. The call hands back an array
    // through the pointer, and this function has to free it.
    std::uint16_t* collected = nullptr;
    state.counters["repositioned"] = static_cast<double>(CollectSeaObjectIdsInRange(collected, 0, 10000));
    delete[] collected;
    // The markers shown after the last frame, summed over the convoys, towns and signs. It tells
    // how much of the scene the final view held.
    state.counters["shown"] =
        static_cast<double>(world.screen->GetLayer(CGrosseSeekarteScreen::LAYER_CONVOYS).shown.size() +
                            world.screen->GetLayer(CGrosseSeekarteScreen::LAYER_TOWNS).shown.size() +
                            world.screen->GetLayer(CGrosseSeekarteScreen::LAYER_SIGNS).shown.size());
}
BENCHMARK(MovingView)->Unit(benchmark::kMicrosecond);

// The view stands and nothing changed: the frame update compares and culls nothing.
void StillView(benchmark::State& state)
{
    SScreenWorld& world = ScreenWorld();
    // One update outside the measured loop takes up any change still pending, such as the last
    // move of MovingView. Without it the first timed frame could include a culling pass.
    world.screen->UpdateFrame();
    for (auto _ : state)
        world.screen->UpdateFrame();
}
BENCHMARK(StillView)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vendral_chart_screen_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    // The result is kept rather than returned at once, so the folder and the device are cleaned up
    // after a failed setup too.
    const bool started = StartScreenWorld();
    if (!started)
        std::fprintf(stderr, "ChartScreenBenchmark: the device, the layouts or the chart could not be set up\n");
    else
    {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    // The process ends here, the chart and its markers with it; the device goes before its window, as at the
    // engine's exit.
    NDirectX::dxapD3DD8.ForceRelease();
    NDirectX::dxapD3D8.ForceRelease();
    // Skips the destructors of static objects. The static world still owns the screen and the
    // session, and destroying them now would come after the device's release.
    std::_Exit(started ? 0 : 1);
}
