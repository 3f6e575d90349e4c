// Drawing cost of the game's panels on the engine's device (offscreen, llvmpipe): an 800 x 600 area tiled with a
// 16 x 16 part against one stretched blit of the same area, and a frame of 30 nine-slice panels against the same
// screen with them hidden; the main menu's six glowing text entries (shadows three deep, one glowing) against six
// plain buttons with the same captions; a frame of 100 convoy state bars with a red part (two clip changes each)
// against 100 full ones; a dynamic image's load of a 512 x 512 JPEG from an archive against decoding that entry
// alone; the window manager's frame of a list of 20 ship drag entries while a ship is dragged over them against the
// same frame without a drag; and a scroll object of 200 children stepping every frame against the same scroller at
// rest.
#include "k2d/Src/Messages.h"

#include "Application.h"
#include "Archiver.h"
#include "Bgra32Image.h"
#include "ColorGradient.h"
#include "CountedRef.h"
#include "DXAPDirect3D.h"
#include "DirectX.h"
#include "DynamicImg.h"
#include "EngineRenderers.h"
#include "EngineState.h"
#include "FileResource.h"
#include "Font.h"
#include "GameTestPictures.h"
#include "Graphics.h"
#include "IVyrClient.h"
#include "IVyrException.h"
#include "JpgResource.h"
#include "K2dFileWriter.h"
#include "KonvoiZustand.h"
#include "LibraryGlobals.h"
#include "ManualClock.h"
#include "Minimap.h"
#include "Nachricht.h"
#include "NachrichtenListe.h"
#include "NamedObjectRegistry.h"
#include "PartMap.h"
#include "PolyTextButton.h"
#include "RenderData.h"
#include "Renderer2D.h"
#include "ResourceFileNames.h"
#include "ResrcManager.h"
#include "ResrcStaticImage.h"
#include "SchiffListeSchiffDrag.h"
#include "ScratchPad.h"
#include "ScrollObject.h"
#include "Seamarker.h"
#include "StretchBg.h"
#include "TexturePage.h"
#include "TimerManager.h"
#include "TreasureMap.h"
#include "Win32Window.h"
#include "WindowManager.h"
#include "World.h"
#include "game/2d/tests/support/BenchDevice.h"

#include <benchmark/benchmark.h>
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace NK2dLib;

namespace
{
struct SPanelWorld
{
    HWND window = nullptr;
    CGraphics* graphics = nullptr;
    CRenderer2D* renderer = nullptr;
    CTexturePage* page = nullptr;
    std::unique_ptr<CDrawable> screen;
    std::vector<CStretchBg*> panels;
    NBenchDevice::CApplication application;
};

SPanelWorld& PanelWorld()
{
    static SPanelWorld world;
    return world;
}

constexpr const char* kPictureArchive = "pictures.cpr";
constexpr const char* kPictureEntry = "images\\newgame\\picture.jpg";

// A 512 x 512 JPEG of colour ramps, as a screen's picture, in an archive of its own.
bool WritePictureArchive(IVyrClient& vyr)
{
    std::string bytes;
    try
    {
        auto picture = CRef<CImageBase>::Adopt(vyr.CreateBgra32Image(512, 512));
        auto& pixels = static_cast<CPixelImage&>(*picture);
        for (std::uint32_t y = 0; y < 512; ++y)
            for (std::uint32_t x = 0; x < 512; ++x)
            {
                std::uint8_t* pixel = pixels.WritableData() + std::size_t{y} * pixels.Pitch() + 4 * x;
                pixel[0] = static_cast<std::uint8_t>(x / 2);
                pixel[1] = static_cast<std::uint8_t>(y / 2);
                pixel[2] = static_cast<std::uint8_t>((x ^ y) & 0xFF);
                pixel[3] = 0xFF;
            }
        auto jpeg = CRef<CFileResource>::Adopt(vyr.CreateJpgResourceQuality(picture.Get(), 85));
        jpeg->SaveFile("picture.jpg");
    }
    catch (IVyrException* error)
    {
        error->Release();
        return false;
    }
    std::ifstream in("picture.jpg", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    int error = 0;
    zip_t* zip = zip_open(kPictureArchive, ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip || bytes.empty())
        return false;
    zip_source_t* source = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
    bool added = zip_file_add(zip, "images/newgame/picture.jpg", source, ZIP_FL_OVERWRITE) >= 0;
    // The minimap's image and the nine chart tiles under a treasure map's window from (968, 1992).
    static std::vector<std::pair<std::string, std::string>> pictures;
    pictures.emplace_back("images/sarnothMinimap.vyr", SolidImageFile(194, 153, 0xFF204080u));
    for (int column = 3; column <= 5; ++column)
        for (int row = 7; row <= 9; ++row)
            pictures.emplace_back(
                "images/karte/images/map" + std::to_string(column) + "_" + std::to_string(row) + ".vyr",
                SolidImageFile(256, 256, 0xFF000000u | 0x102030u * static_cast<std::uint32_t>(column + row)));
    for (const auto& [name, picture] : pictures)
    {
        zip_source_t* entry = zip_source_buffer(zip, picture.data(), picture.size(), 0);
        added = added && zip_file_add(zip, name.c_str(), entry, ZIP_FL_OVERWRITE) >= 0;
    }
    return zip_close(zip) == 0 && added;
}

bool StartPanelWorld()
{
    SPanelWorld& world = PanelWorld();
    NBenchDevice::SDevice device;
    if (!NBenchDevice::OpenWindow(device, "GameDrawablesBenchmark"))
        return false;
    IVyrClient* vyr = device.vyr;
    auto* manager = new CResrcManager(2, 0x0A000000);
    ArcContainer* archive = arc_CreateContainerEx("GameDrawablesBenchmark", 0);
    if (!WritePictureArchive(*vyr) || arc_AppendArchive(archive, kPictureArchive) != 1)
        return false;
    manager->SetArchive(archive);
    NBenchDevice::StartGraphics(device);
    world.window = device.window;
    world.graphics = device.graphics;
    world.renderer = device.renderer;
    NBenchDevice::StartLibrary(world.application, manager);

    // Corners 24 x 24, edges 8 wide or high, an 8 x 8 centre, and the 16 x 16 tile.
    std::vector<SSolidPart> parts;
    const std::int32_t sizes[3] = {24, 8, 24};
    for (int s = 0; s < 9; ++s)
        parts.push_back({"slice" + std::to_string(s), sizes[s % 3], sizes[s / 3], 0xFF000000u | (0x1D3B59u * (s + 1))});
    parts.push_back({"tile", 16, 16, 0xFF8080C0u});
    const SSolidPage written = WriteSolidPage("panels", parts);
    const char* const towns[6] = {"Minimap_Stadt",           "Minimap_Stadt_Mit_Lager",
                                  "Minimap_GStadt",          "Minimap_GStadt_Mit_Lager",
                                  "Minimap_Stadt_Highlight", "Minimap_Stadt_Blink"};
    std::vector<SSolidPart> townParts;
    for (const char* town : towns)
        townParts.push_back({std::string("imagesSD\\menu\\") + town + ".vyr", 5, 5, 0xFF806040u});
    WriteSolidPage("minimap", townParts);
    g_pPartMap->FindPart(world.page, "tile", nullptr);
    if (!world.page)
        return false;

    // Six columns of five panels of 120 x 100 over the whole screen.
    world.screen = std::make_unique<CDrawable>("screen", nullptr, -1);
    for (int i = 0; i < 30; ++i)
    {
        auto* panel = new CStretchBg("panel" + std::to_string(i), world.screen.get(), -1);
        panel->SetSize(120, 100);
        panel->SetPosition(i % 6 * 132, i / 6 * 118);
        for (int s = 0; s < 9; ++s)
            panel->SetSliceByName(s, written.file, s);
        world.panels.push_back(panel);
    }
    return true;
}

template <typename Draw> void PanelFrame(Draw draw)
{
    SPanelWorld& world = PanelWorld();
    world.graphics->BeginScene();
    world.renderer->Begin();
    draw();
    world.renderer->End();
    world.graphics->EndScene();
}

// 0: the tile repeated over 800 x 600 (50 x 38 blits); 1: the part stretched over the area in one blit.
void TileAgainstOneBlit(benchmark::State& state)
{
    SPanelWorld& world = PanelWorld();
    const bool stretched = state.range(0) != 0;
    for (auto _ : state)
        PanelFrame([&] { DrawTextureRect(world.page, 9, world.renderer, 0, 0, 800, 600, stretched ? 2u : 1u); });
}
BENCHMARK(TileAgainstOneBlit)->ArgName("stretched")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The screen's visible panels drawn through their draw messages at their places, as the window manager does.
void PanelsScreen(benchmark::State& state)
{
    SPanelWorld& world = PanelWorld();
    const bool visible = state.range(0) != 0;
    for (CStretchBg* panel : world.panels)
        panel->SetVisible(visible);
    CRenderData context(world.renderer, nullptr, nullptr, 0, 0);
    for (auto _ : state)
        PanelFrame(
            [&]
            {
                for (CStretchBg* panel : world.panels)
                {
                    if (!panel->IsVisible())
                        continue;
                    context.GetOrigin() = panel->GetPosition();
                    CDrawMessage message(MSG_DRAW, &context);
                    panel->HandleMessage(message);
                }
            });
    for (CStretchBg* panel : world.panels)
        panel->SetVisible(true);
}
BENCHMARK(PanelsScreen)->ArgName("shown")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The main menu's entries, 200 x 40 one below the other, in a bitmap font of 10 x 20 blocks; the clock stands
// still, so the glowing entry stays in its halo.
struct SMenuEntries
{
    NWin32::CManualClock clock{1000};
    std::vector<std::unique_ptr<CButton>> plain;
    std::vector<std::unique_ptr<CPolyTextButton>> glowing;
};

SMenuEntries& MenuEntries()
{
    static SMenuEntries* entries = nullptr;
    if (entries)
        return *entries;
    entries = new SMenuEntries;
    WriteBlockFontFiles("menu", 10, 20, 0xFFFFFFFFu);
    CK2dFileWriter font;
    font.U32(632).String("menu.vyr").String("menu.fnt").I32(0).I32(10).I32(20).U16(0).I32(15).I32(-5);
    std::ofstream("menu.font", std::ios::binary) << font.Bytes();
    const CResourceRef held(g_pNamedObjectRegistry->Acquire(new CFont, "menu.font", 0));
    NWin32::SetClock(&entries->clock);
    const char16_t* captions[] = {u"Einzelspieler", u"Laden", u"Optionen", u"Credits", u"Ruhmeshalle", u"Beenden"};
    for (int i = 0; i < 6; ++i)
    {
        const auto setUp = [&](CButton& button)
        {
            button.SetSize(200, 40);
            button.SetPosition(300, 150 + 50 * i);
            button.SetFont(held);
            button.SetText(captions[i]);
            button.SetTextColor(CButton::STATE_NEUTRAL, 0xFFE0D0A0u);
            button.SetTextColor(CButton::STATE_HOVER, 0xFFFFFFFFu);
            button.SetEffectColor(0xFF201000u);
            button.SetShadowDistance(3);
        };
        entries->plain.push_back(std::make_unique<CButton>("plain" + std::to_string(i), nullptr, -1));
        setUp(*entries->plain.back());
        entries->glowing.push_back(std::make_unique<CPolyTextButton>("glowing" + std::to_string(i), nullptr, -1));
        setUp(*entries->glowing.back());
        entries->glowing.back()->SetGlowEnabled(true);
    }
    CMessage enter(MSG_MOUSEENTER);
    entries->glowing[1]->HandleMessage(enter);
    return *entries;
}

// 0: six plain buttons' captions; 1: the six glowing text entries.
void MainMenuEntries(benchmark::State& state)
{
    SPanelWorld& world = PanelWorld();
    SMenuEntries& entries = MenuEntries();
    std::vector<CButton*> drawn;
    for (std::size_t i = 0; i < 6; ++i)
        drawn.push_back(state.range(0) ? entries.glowing[i].get() : entries.plain[i].get());
    CRenderData context(world.renderer, nullptr, nullptr, 0, 0);
    for (auto _ : state)
    {
        // Inside a drawing section, as the window manager's frame draws: measuring a caption opens no block.
        world.graphics->BeginScene();
        world.application.BeginDrawingSection();
        world.application.Begin2DBlock();
        for (CButton* button : drawn)
        {
            context.GetOrigin() = button->GetPosition();
            CDrawMessage message(MSG_DRAW, &context);
            button->HandleMessage(message);
        }
        world.application.End2DBlock();
        world.application.EndDrawingSection();
        world.graphics->EndScene();
    }
}
BENCHMARK(MainMenuEntries)->ArgName("glowing")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// 100 horizontal convoy state bars of 100 x 10 in five columns, over solid parts; the frame draws them through
// their draw messages.
std::vector<std::unique_ptr<CKonvoiZustand>>& StateBars()
{
    static std::vector<std::unique_ptr<CKonvoiZustand>>* bars = nullptr;
    if (bars)
        return *bars;
    WriteSolidPage("bars", {{"imagesSD\\menu\\Konvoi_Zustand_Gruen.vyr", 8, 40, 0xFF00C000u},
                            {"imagesSD\\menu\\Konvoi_Zustand_Rot.vyr", 8, 40, 0xFFC00000u},
                            {"imagesSD\\menu\\SchTrans_Zustand_Gruen.vyr", 100, 10, 0xFF00A000u},
                            {"imagesSD\\menu\\SchTrans_Zustand_Rot.vyr", 100, 10, 0xFFA00000u}});
    bars = new std::vector<std::unique_ptr<CKonvoiZustand>>;
    for (int i = 0; i < 100; ++i)
    {
        auto bar = std::make_unique<CKonvoiZustand>("bar" + std::to_string(i), nullptr, -1);
        bar->SetSize(100, 10);
        bar->SetPosition(20 + i % 5 * 150, 10 + i / 5 * 28);
        bar->SetMaximum(100);
        bars->push_back(std::move(bar));
    }
    return *bars;
}

// 0: every bar full, green only; 1: every bar at 60 of 100, its red part drawn between two clip changes.
void ConvoyStateBars(benchmark::State& state)
{
    SPanelWorld& world = PanelWorld();
    std::vector<std::unique_ptr<CKonvoiZustand>>& bars = StateBars();
    for (const auto& bar : bars)
        bar->SetValue(state.range(0) ? 60 : 100);
    CRenderData context(world.renderer, nullptr, nullptr, 0, 0);
    for (auto _ : state)
        PanelFrame(
            [&]
            {
                for (const auto& bar : bars)
                {
                    context.GetOrigin() = bar->GetPosition();
                    CDrawMessage message(MSG_DRAW, &context);
                    bar->HandleMessage(message);
                }
            });
}
BENCHMARK(ConvoyStateBars)->ArgName("red")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// 0: the entry mapped from the archive, decoded and converted to 32-bit BGRA, and unmapped; 1: the dynamic
// image's whole load, which also fills the engine's image with it.
void DynamicImageLoad(benchmark::State& state)
{
    SPanelWorld& world = PanelWorld();
    g_pGraphics = world.graphics;
    IVyrClient* vyr = world.graphics->VyrInterface();
    ArcContainer* archive = g_pResrcManager->Archive();
    CDynamicImg image("picture", nullptr, -1);
    for (auto _ : state)
    {
        if (state.range(0))
        {
            if (!image.LoadImage(kPictureEntry))
                state.SkipWithError("the picture did not load");
            continue;
        }
        const void* data = nullptr;
        std::uint32_t size = 0;
        const char* mapped = arc_CreateMemMapped(archive, kPictureEntry, &data, &size);
        if (!mapped)
        {
            state.SkipWithError("the picture is not in the archive");
            break;
        }
        auto decoded = CRef<CImageBase>::Adopt(vyr->LoadImage(data, size, kPictureEntry));
        auto converted = CRef<CImageBase>::Adopt(vyr->ConvertBgra32Image(decoded.Get()));
        benchmark::DoNotOptimize(converted.Get());
        arc_ReleaseMemMapped(archive, mapped);
    }
    g_pGraphics = nullptr;
}
BENCHMARK(DynamicImageLoad)->ArgName("widget")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void EnsureWindowManager()
{
    if (g_pWindowManager)
        return;
    g_pWindowManager = new CWindowManager;
    g_pWindowManager->Init();
}

// Twenty ship drag entries in two columns of ten over solid parts, in the window manager.
std::vector<std::unique_ptr<CSchiffListeSchiffDrag>>& ShipList()
{
    static std::vector<std::unique_ptr<CSchiffListeSchiffDrag>>* entries = nullptr;
    if (entries)
        return *entries;
    std::vector<SSolidPart> parts = {{"imagesSD\\menu\\SchTrans_Button_Normal.vyr", 116, 42, 0xFF604020u},
                                     {"imagesSD\\menu\\SchTrans_Button_Hover.vyr", 116, 42, 0xFF806040u},
                                     {"imagesSD\\menu\\SchTrans_Button_Pressed.vyr", 116, 42, 0xFFA08060u},
                                     {"imagesSD\\menu\\SchTrans_Kanonenkugel.vyr", 10, 10, 0xFF303030u}};
    for (int type = 1; type <= 12; ++type)
        parts.push_back(
            {"imagesSD\\menu\\SchTrans_Schiffstyp_" + std::string(type < 10 ? "0" : "") + std::to_string(type) + ".vyr",
             30 + 2 * type, 12 + type, 0xFF2060A0u});
    WriteSolidPage("entries", parts);
    // The state bars' page holds the entries' bar.
    StateBars();
    EnsureWindowManager();
    entries = new std::vector<std::unique_ptr<CSchiffListeSchiffDrag>>;
    for (int i = 0; i < 20; ++i)
    {
        auto entry = std::make_unique<CSchiffListeSchiffDrag>(
            "SchiffsListe_Seite_" + std::to_string(i / 10) + "_Schiff_" + std::to_string(i), nullptr, -1);
        entry->Create();
        entry->SetPosition(100 + 300 * (i / 10), 20 + 50 * (i % 10));
        entry->SetShipId(static_cast<std::uint16_t>(i));
        entry->SetShip(i % 12);
        entry->SetBarValue(5 * i);
        entry->SetInfoValue(i % 5);
        entries->push_back(std::move(entry));
    }
    g_pWindowManager->UpdateFrame();
    return *entries;
}

// The window manager's whole frame, as the application's frame runs it.
void WindowManagerFrame()
{
    SPanelWorld& world = PanelWorld();
    world.graphics->BeginScene();
    world.application.BeginDrawingSection();
    g_pWindowManager->Frame();
    world.application.EndDrawingSection();
    world.graphics->EndScene();
}

// 0: the pointer goes from entry to entry, one a frame; 1: the same with a ship picked up from the first entry, so
// that every frame sends the drag messages and draws the copy at the pointer.
void ShipListDrag(benchmark::State& state)
{
    std::vector<std::unique_ptr<CSchiffListeSchiffDrag>>& entries = ShipList();
    const auto over = [&](std::size_t i) { return CScreenPoint::Add(entries[i]->GetPosition(), CScreenPoint(60, 20)); };
    g_pWindowManager->OnMouseMove(over(0));
    if (state.range(0))
    {
        g_pWindowManager->OnLeftButtonDown();
        if (!g_pWindowManager->GetDragObject())
            state.SkipWithError("no drag started");
    }
    std::size_t next = 1;
    for (auto _ : state)
    {
        g_pWindowManager->OnMouseMove(over(next));
        next = (next + 1) % entries.size();
        WindowManagerFrame();
    }
    if (state.range(0))
        g_pWindowManager->OnLeftButtonUp();
}
BENCHMARK(ShipListDrag)->ArgName("dragging")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A scroller over the screen with 200 colour gradients of 80 x 20 in ten columns; each frame runs the timers by
// 16 ms and draws it.
struct SScroller
{
    std::unique_ptr<CScrollObject> scroller;
};

SScroller& Scroller()
{
    static SScroller* made = nullptr;
    if (made)
        return *made;
    EnsureWindowManager();
    made = new SScroller;
    made->scroller = std::make_unique<CScrollObject>("CreditsScroller", nullptr, -1);
    made->scroller->SetRect(CScreenRect(0, 0, 800, 600));
    for (int i = 0; i < 200; ++i)
    {
        auto* child = new CColorGradient("Credit" + std::to_string(i), made->scroller.get(), -1);
        child->SetColors(0xFF000000u | static_cast<std::uint32_t>(0x010203 * i), 0);
        child->SetSize(80, 20);
        child->SetPosition(i % 10 * 80, i / 10 * 30);
    }
    made->scroller->CaptureItemPositions();
    return *made;
}

// 0: at rest 400 pixels down; 1: stepping one pixel for every child in every frame, down and up by turns between
// 300 and 500, so that both draw their children about as far down.
void ScrollerFrame(benchmark::State& state)
{
    SPanelWorld& world = PanelWorld();
    CScrollObject& scroller = *Scroller().scroller;
    const bool stepping = state.range(0) != 0;
    scroller.SetScrollParams(CScrollObject::ORIENTATION_VERTICAL, 100000, stepping ? 300 : 400, 16, 1);
    bool down = true;
    CRenderData context(world.renderer, nullptr, nullptr, 0, 0);
    for (auto _ : state)
    {
        if (stepping)
        {
            scroller.StartScroll(down ? CScrollObject::MODE_DOWN : CScrollObject::MODE_UP);
            down = !down;
        }
        g_pTimerManager->Update(16);
        // Inside the application's 2D block, as the window manager's frame draws.
        world.graphics->BeginScene();
        world.application.BeginDrawingSection();
        world.application.Begin2DBlock();
        CRenderData frame(context);
        g_pWindowManager->DrawDrawable(frame, &scroller);
        world.application.End2DBlock();
        world.application.EndDrawingSection();
        world.graphics->EndScene();
    }
    if (stepping)
        scroller.StopScroll();
}
BENCHMARK(ScrollerFrame)->ArgName("stepping")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
// 0: the nine tiles under a treasure map's window mapped, decoded and converted alone; 1: the map's whole build
// (decode, tone, copy into the canvas and fill the shared picture). The log book's next-map button repeats every
// 70 ms.
void TreasureMapBuild(benchmark::State& state)
{
    SPanelWorld& world = PanelWorld();
    g_pGraphics = world.graphics;
    IVyrClient* vyr = world.graphics->VyrInterface();
    ArcContainer* archive = g_pResrcManager->Archive();
    World::Reset();
    CNachrichtenListe::Get().Reset();
    const std::uint16_t markerIndex = World::AddSeamarker();
    CSeamarker& marker = *World::GetSeamarker(markerIndex);
    marker.kind = 2;
    marker.x = FixedPoint16::FromInt(968 + 165);
    marker.y = FixedPoint16::FromInt(1992 + 165);
    marker.SetDataU16(0, 0x1FF);
    marker.data[8] = 4;
    CNachricht message;
    message.type = 9;
    message.senderKind = 0;
    message.SetU32(0, markerIndex);
    const std::uint16_t index = CNachrichtenListe::Get().Add(CNachrichtenListe::Chronicle, message);
    {
        CTreasureMap map("map", nullptr, -1);
        for (auto _ : state)
        {
            if (state.range(0))
            {
                map.SetMessage(index);
                continue;
            }
            for (int column = 3; column <= 5; ++column)
                for (int row = 7; row <= 9; ++row)
                {
                    const std::string name =
                        "images\\karte\\images\\map" + std::to_string(column) + "_" + std::to_string(row) + ".vyr";
                    const void* data = nullptr;
                    std::uint32_t size = 0;
                    const char* mapped = arc_CreateMemMapped(archive, name.c_str(), &data, &size);
                    if (!mapped)
                    {
                        state.SkipWithError("a tile is not in the archive");
                        break;
                    }
                    auto decoded = CRef<CImageBase>::Adopt(vyr->LoadImage(data, size, nullptr));
                    auto converted = CRef<CImageBase>::Adopt(vyr->ConvertBgra32Image(decoded.Get()));
                    benchmark::DoNotOptimize(converted.Get());
                    arc_ReleaseMemMapped(archive, mapped);
                }
        }
        if (state.range(0) && !map.GetMapPicture())
            state.SkipWithError("the map was not built");
    }
    CNachrichtenListe::Get().Reset();
    World::Reset();
    g_pGraphics = nullptr;
}
BENCHMARK(TreasureMapBuild)->ArgName("build")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 0: the minimap's image blitted alone; 1: the minimap's draw with 500 convoy markers (a tenth blinking, a tenth
// highlighted) and 64 towns with their frame.
void MinimapDraw(benchmark::State& state)
{
    SPanelWorld& world = PanelWorld();
    g_pGraphics = world.graphics;
    {
        CMinimap map("minimap", nullptr, -1);
        for (std::uint32_t id = 0; id < 500; ++id)
        {
            map.AddMarker(id, static_cast<std::int16_t>(id * 37 % 9728), static_cast<std::int16_t>(id * 53 % 7680),
                          static_cast<std::uint16_t>(id % 5 + 1));
            map.SetMarkerState(id, id % 10 == 0 ? CMinimap::kBlink : id % 10 == 1 ? CMinimap::kHighlight : 0);
        }
        for (std::uint32_t id = 0; id < 64; ++id)
        {
            map.SetTownKind(id, static_cast<std::uint16_t>(id % 4 + 1));
            map.SetTownState(id, id % 8 == 0 ? CMinimap::kBlink : 0);
        }
        map.SetDrawMode(1);
        CRenderData context(world.renderer, nullptr, nullptr, 10, 10);
        CDrawMessage message(MSG_DRAW, &context);
        CBaseResrc* image = g_pResrcManager->GetResource("images\\sarnothMinimap.vyr", 5, nullptr, false);
        for (auto _ : state)
            PanelFrame(
                [&]
                {
                    if (state.range(0))
                        map.HandleMessage(message);
                    else
                    {
                        world.renderer->SetRenderMode(7);
                        world.renderer->SetColor(0xFFFFFFFFu);
                        world.renderer->SetSourceImage(static_cast<CResrcStaticImage*>(image));
                        world.renderer->BlitAll(10, 10);
                    }
                });
        g_pResrcManager->Release(image);
    }
    g_pGraphics = nullptr;
}
BENCHMARK(MinimapDraw)->ArgName("markers")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vendral_game_drawables_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    if (!StartPanelWorld())
    {
        std::fprintf(stderr, "GameDrawablesBenchmark: the device or the pages could not be set up\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    // The process ends here; the device goes before its window, as at the engine's exit.
    NDirectX::dxapD3DD8.ForceRelease();
    NDirectX::dxapD3D8.ForceRelease();
    std::_Exit(0);
}
