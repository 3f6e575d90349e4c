// Drawing cost of the library's controls on the engine's device (offscreen, llvmpipe): a screen of 100
// buttons and 100 text boxes (half of them justified) against the same screen with its controls hidden; a
// justified text box laid out anew every frame against its cached layout; the layout of a rich-text box of 300
// words with colour, font and line tags, and with four graphics too, against the same words without tags; a long
// list box; and the frame of a screen with a playing 320 x 240 QVM video stretched to 640 x 480, and of one with
// a 64-segment labelled diagram, against the frame of the empty screen; an edit box of 200 characters drawn
// while editing against not editing, and a character typed into it; a screen of 40 controls opened and created
// from its ini definition (pages and fonts compiled as it asks for them) against the same screen as a ".screen"
// file.
#include "Application.h"
#include "Archiver.h"
#include "Bgra32Image.h"
#include "Button.h"
#include "ComboBox.h"
#include "ControlRecords.h"
#include "ControlResources.h"
#include "CountedRef.h"
#include "DXAPDirect3D.h"
#include "Diagram.h"
#include "DirectX.h"
#include "DrawableFactory.h"
#include "EditBox.h"
#include "EngineRenderers.h"
#include "EngineState.h"
#include "Font.h"
#include "FontFactory.h"
#include "FontWriter.h"
#include "Gantrova.h"
#include "Graphics.h"
#include "IVyrClient.h"
#include "LibraryGlobals.h"
#include "ListBox.h"
#include "ManualClock.h"
#include "NamedObjectRegistry.h"
#include "PartMap.h"
#include "QvmPlugIn.h"
#include "QvmWriter.h"
#include "RenderData.h"
#include "Renderer2D.h"
#include "ResourceFileNames.h"
#include "ResrcManager.h"
#include "ScratchPad.h"
#include "Screen.h"
#include "ScreenWriter.h"
#include "Static.h"
#include "TextBox.h"
#include "TextBoxEx.h"
#include "TimerManager.h"
#include "VideoQVM.h"
#include "VyrResource.h"
#include "Win32Window.h"
#include "WindowManager.h"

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
const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The frame is the benchmark's own: the application only opens and closes the 2D block.
class CBenchApplication : public CApplication
{
public:
    bool BeginFrame() override { return true; }
    bool EndFrame() override { return true; }
    // The edit box draws only when it lies wholly on the screen.
    std::int32_t GetScreenWidth() override { return 640; }
    std::int32_t GetScreenHeight() override { return 480; }
};

struct SWorld
{
    HWND window = nullptr;
    CGraphics* graphics = nullptr;
    CRenderer2D* renderer = nullptr;
    CResrcManager* manager = nullptr;
    std::string animationFile;
    std::string fontFile;
    std::unique_ptr<CDrawable> screen;
    std::vector<CDrawable*> controls;
    std::filesystem::path folder;
    CBenchApplication application;
    std::unique_ptr<CDrawable> list;
    std::string richTextScreen;
    std::string graphicScreen;
    // The screens of the video and the diagram, and the empty one they are measured against.
    std::unique_ptr<CDrawable> emptyScreen;
    std::unique_ptr<CDrawable> videoScreen;
    std::unique_ptr<CDrawable> diagramScreen;
    CVideoQVM* video = nullptr;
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

void Write(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

bool StartWorld(const std::filesystem::path& folder)
{
    SWorld& world = World();
    WNDCLASSEXA cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = BenchWindowProc;
    cls.lpszClassName = "ControlsBenchmark";
    RegisterClassExA(&cls);
    world.window =
        CreateWindowExA(0, "ControlsBenchmark", "", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
    IVyrClient* vyr = nullptr;
    if (!world.window || VyrInitialize(&vyr, '2' | '0' << 8 | '2' << 16 | '0' << 24) != 1)
        return false;
    EngineState().vyrClient = vyr;
    FontFactory* fonts = nullptr;
    if (Initialize(&fonts, NGantrova::kFontInterfaceTag) == 1)
        EngineState().fontFactory = fonts;
    static CScratchPad pad(64);
    EngineState().scratchPad = &pad;
    world.manager = new CResrcManager(2, 0x0A000000);
    world.manager->SetArchive(arc_CreateContainerEx("ControlsBenchmark", 0));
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
    // The library measures text with the game's 2D renderer.
    g_pRenderer2D = world.renderer;

    g_pResrcManager = world.manager;
    g_pTimerManager = new CTimerManager;
    g_pNamedObjectRegistry = new NamedObjectRegistry;
    g_pPartMap = new CPartMap;
    g_pResourceFileNames = new CResourceFileNames;

    // A 200 x 60 picture cut into a nine-patch of 20 x 20 corners and edges.
    auto picture = CRef<CBgra32Image>::Adopt(vyr->CreateBgra32Image(200, 60));
    for (unsigned y = 0; y < 60; ++y)
        for (unsigned x = 0; x < 200; ++x)
        {
            const std::uint32_t c = 0xFF000000u | (x * 5 & 0xFF) << 16 | (y * 4 & 0xFF) << 8;
            std::memcpy(picture->WritableData() + y * picture->Pitch() + x * 4, &c, 4);
        }
    const std::string bitmap = (folder / "bench.vyr").string();
    CRef<CVyrResource>::Adopt(vyr->ResourceFromImageTiled(picture.Get()))->Save(bitmap.c_str());
    std::string pages = "[TEX1]\nTextureFile=" + bitmap + "\nCount=9\n";
    std::string frame;
    const int xs[3] = {0, 20, 180};
    const int ys[3] = {0, 20, 40};
    const int ws[3] = {20, 160, 20};
    for (int c = 0; c < 9; ++c)
    {
        pages += "OffsetNSize" + std::to_string(c) + "=" + std::to_string(xs[c % 3]) + " " + std::to_string(ys[c / 3]) +
                 " " + std::to_string(ws[c % 3]) + " 20\n";
        frame += (c ? "," : "") + std::string("1 ") + std::to_string(c) + " " + std::to_string(xs[c % 3]) + " " +
                 std::to_string(ys[c / 3]) + " 0 " + std::to_string(ws[c % 3]) + " 20 0";
    }
    Write(folder / "pages.ini", pages);
    Write(folder / "timers.ini", "[TIMER1]\nCount=1\nTimes=100\n");
    Write(folder / "anim.ini",
          "[ANIM1]\nTimers=" + (folder / "timers.ini").string() + "\nTimerIDs=1\nCount=1\nFrame0=" + frame + "\n");
    g_pResourceFileNames->SetTextureBaseName((folder / "pages.ini").c_str());
    char file[260] = {};
    if (!CResourceFileNames::EnsureAnimationFile((folder / "anim.ini").c_str(), 1, file))
        return false;
    world.animationFile = file;

    // The bitmap font from the face at 16 pixels.
    SBitmapFontCells cells = RasterizeBitmapFont(kDejaVuSans, 16, DefaultCharacters());
    const std::vector<std::uint8_t> description = WriteBitmapFontDescription(cells);
    Write(folder / "sans.fnt", std::string(description.begin(), description.end()));
    WriteGlyphSheet(cells, (folder / "sans.vyr").string());
    Write(folder / "fonts.ini",
          "[Font1]\nFont=" + (folder / "sans.vyr").string() + "\nFntFile=" + (folder / "sans.fnt").string() + "\n");
    g_pResourceFileNames->SetFontBaseName((folder / "fonts.ini").c_str());
    if (!g_pResourceFileNames->GetFontFileName(1, file))
        return false;
    world.fontFile = file;
    const CResourceRef font = AcquireSharedFont(world.fontFile);
    if (!font.Get())
        return false;

    // The rich-text box (400 x 600, left and top) and a graphic of 20 x 16 for its text, as screen files.
    world.graphicScreen = (folder / "gold.screen").string();
    const std::vector<std::uint8_t> graphicBytes = WriteStaticScreen(20, 16, world.animationFile);
    Write(world.graphicScreen, std::string(graphicBytes.begin(), graphicBytes.end()));
    SScreenDrawable rich;
    rich.className = "CTextBoxEx";
    rich.windowName = "Rich";
    rich.width = 400;
    rich.height = 600;
    STextBoxExRecord richRecord;
    richRecord.font = world.fontFile;
    richRecord.textColour = 0xFFFFFFFFu;
    richRecord.horizontalAlignment = 0;
    rich.ownData = WriteTextBoxExRecord(richRecord);
    world.richTextScreen = (folder / "rich.screen").string();
    const std::vector<std::uint8_t> richBytes = WriteScreenFile(rich);
    Write(world.richTextScreen, std::string(richBytes.begin(), richBytes.end()));

    // Ten rows of ten buttons and ten text boxes, every other text box justified.
    world.screen = std::make_unique<CDrawable>("screen", nullptr, -1);
    for (int i = 0; i < 100; ++i)
    {
        auto* button = new CButton("button" + std::to_string(i), world.screen.get(), -1);
        button->SetSize(60, 40);
        button->SetPosition(i % 10 * 64, i / 10 * 46);
        for (int state = 0; state < 4; ++state)
        {
            // The nine-cell picture keeps its 200 x 60 where a button is smaller.
            if (!button->GetImage(state).Load(world.animationFile.c_str()))
                return false;
            button->GetImage(state).SetSize(60, 40);
        }
        button->SetFont(font);
        button->SetText(u"Segeln");
        button->SetTextEffect(1);
        world.controls.push_back(button);

        auto* box = new CTextBox("box" + std::to_string(i), world.screen.get(), -1);
        box->SetSize(60, 24);
        box->SetPosition(i % 10 * 64, i / 10 * 46 + 20);
        box->SetFont(font);
        box->SetText(u"Rum und Zucker");
        box->SetBackgroundColor(0x80000000u);
        for (int side = 0; side < 4; ++side)
            box->SetBorderWidth(side, 1);
        box->SetHorizontalAlignment(i % 2 ? CTextBox::ALIGN_JUSTIFIED : CTextBox::ALIGN_CENTER);
        world.controls.push_back(box);
    }

    world.folder = folder;
    return true;
}

// One frame of the benchmark's drawing: scene and 2D block around what it draws.
template <typename Draw> void Frame(Draw draw)
{
    SWorld& world = World();
    world.graphics->BeginScene();
    world.renderer->Begin();
    draw();
    world.renderer->End();
    world.graphics->EndScene();
}

// The screen's visible controls drawn through their draw messages at their places, as the window manager's
// frame draws them; hidden ones are passed over.
void DrawScreen(CRenderData& context)
{
    for (CDrawable* control : World().controls)
    {
        if (!control->IsVisible())
            continue;
        context.GetOrigin() = control->GetPosition();
        CDrawMessage message(MSG_DRAW, &context);
        control->HandleMessage(message);
    }
}

void ControlsScreen(benchmark::State& state)
{
    SWorld& world = World();
    const bool visible = state.range(0) != 0;
    for (CDrawable* control : world.controls)
        control->SetVisible(visible);
    CRenderData context(world.renderer, nullptr, nullptr, 0, 0);
    for (auto _ : state)
        Frame([&] { DrawScreen(context); });
    for (CDrawable* control : world.controls)
        control->SetVisible(true);
}
BENCHMARK(ControlsScreen)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void JustifiedTextBox(benchmark::State& state)
{
    SWorld& world = World();
    const bool anew = state.range(0) != 0;
    CTextBox box("justified", nullptr, -1);
    box.SetSize(300, 24);
    box.SetFont(AcquireSharedFont(world.fontFile));
    box.SetText(u"Vierzig Zeichen fuer den Hafen von Tortuga");
    box.SetHorizontalAlignment(CTextBox::ALIGN_JUSTIFIED);
    CRenderData context(world.renderer, nullptr, nullptr, 10, 10);
    for (auto _ : state)
        Frame(
            [&]
            {
                if (anew)
                    box.SetTextOffset(CScreenPoint(0, 0));
                CDrawMessage message(MSG_DRAW, &context);
                box.HandleMessage(message);
            });
}
BENCHMARK(JustifiedTextBox)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The window manager and the factory, made once, when a benchmark first needs them: the rich-text box's
// children come from the factory, and its graphics and the list box's elements join the window manager.
void StartWindowWorld()
{
    static bool made = false;
    if (made)
        return;
    made = true;
    g_pWindowManager = new CWindowManager;
    g_pWindowManager->Init();
    g_pDrawableFactory = new CDrawableFactory;
}

// 300 words of a log-book entry; with tags, a colour every 10th word, a font every 25th, a line break every
// 40th; with graphics, four of them among the words as well.
std::u16string RichText(int kind)
{
    static const char16_t* const kWords[] = {u"convoy",  u"sugar", u"Port",    u"Royal",   u"the",     u"sails",
                                             u"of",      u"a",     u"hundred", u"barrels", u"harbour", u"rum",
                                             u"captain", u"wind",  u"east",    u"and",     u"tobacco", u"1642"};
    std::u16string text;
    for (int i = 0; i < 300; ++i)
    {
        if (kind > 0 && i % 10 == 0)
            text += i % 20 == 0 ? u"<o:0xFFFFCC00>" : u"<o>";
        if (kind > 0 && i % 25 == 0)
            text += u"<f:" + std::u16string(World().fontFile.begin(), World().fontFile.end()) + u">";
        if (kind > 1 && i % 75 == 30)
            text += u"<g:" + std::u16string(World().graphicScreen.begin(), World().graphicScreen.end()) + u"> ";
        text += kWords[i % (sizeof kWords / sizeof kWords[0])];
        text += kind > 0 && i % 40 == 39 ? u"<n>" : u" ";
    }
    return text;
}

void RichTextLayout(benchmark::State& state)
{
    StartWindowWorld();
    const std::unique_ptr<CDrawable> loaded(
        g_pDrawableFactory->LoadScreenFile(World().richTextScreen.c_str(), nullptr));
    auto* box = dynamic_cast<CTextBoxEx*>(loaded.get());
    if (!box || !box->GetFont())
    {
        state.SkipWithError("the rich-text box does not load");
        return;
    }
    box->SetText(RichText(static_cast<int>(state.range(0))));
    box->Create();
    for (auto _ : state)
    {
        Frame([&] { box->UpdateLayout(); });
        // The graphics of the layout before are deleted at the window manager's next frame.
        g_pWindowManager->UpdateFrame();
    }
    state.counters["pieces"] = static_cast<double>(box->GetPieces().size());
    state.counters["bottom"] = box->GetLayoutBottom();
}
BENCHMARK(RichTextLayout)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The list box's world, made when its benchmarks first run (after the others, which draw without an application):
// the application, the window manager and the factory, and the list.
CListBox* ListWorld()
{
    SWorld& world = World();
    static bool made = false;
    if (made)
        return dynamic_cast<CListBox*>(world.list.get());
    made = true;
    StartWindowWorld();
    const std::filesystem::path& folder = world.folder;
    // A save-game list of 1,000 rows of name, date and time under a header, 9 rows of it in view, loaded from
    // a file as a screen's list box is; its header and rows made from its templates and filled.
    SListBoxRecord list;
    list.columns = 3;
    list.rows = 1000;
    list.flags = CListBox::kFlagHeaderShown;
    STextBoxRecord cell;
    cell.font = world.fontFile;
    cell.backgroundColour = 0xFF203040u;
    cell.textColour = 0xFFFFFFFFu;
    for (std::int32_t column = 0; column < 3; ++column)
    {
        list.templates.push_back({column, 0, TextBoxDrawable("head" + std::to_string(column), 90, 20, cell, 13)});
        list.templates.push_back({column, 1, TextBoxDrawable("cell" + std::to_string(column), 90, 20, cell, 13)});
    }
    list.verticalSlider.x = 280;
    list.verticalSlider.width = 20;
    list.verticalSlider.height = 200;
    list.verticalSliderRecord.flags = 8;
    SScreenDrawable box;
    box.className = "CListBox";
    box.windowName = "saves";
    box.x = 10;
    box.y = 10;
    box.width = 300;
    box.height = 200;
    box.ownData = WriteListBoxRecord(list, 13, "saves");
    const std::vector<std::uint8_t> bytes = WriteScreenFile(box);
    Write(folder / "saves.screen", std::string(bytes.begin(), bytes.end()));
    world.list.reset(g_pDrawableFactory->LoadScreenFile((folder / "saves.screen").c_str(), nullptr));
    auto* saves = dynamic_cast<CListBox*>(world.list.get());
    if (!saves)
        return nullptr;
    saves->Create();
    saves->CreateHeaderFromTemplate(0, true);
    saves->CreateEntryFromTemplate(1, 0, 999, true);
    const std::u16string texts[3] = {u"Port Royal", u"12.03.1643", u"14:05"};
    for (std::int32_t row = 0; row < 1000; ++row)
        for (std::int32_t column = 0; column < 3; ++column)
            if (auto* entry = dynamic_cast<CTextBox*>(saves->GetEntry(column, row)))
                entry->SetText(texts[column]);
    g_pWindowManager->UpdateFrame();
    g_pApplication = &world.application;
    return saves;
}

// The drawable alone through its draw message, or with its children as the window manager's frame draws them.
void DrawInSection(CDrawable& drawable, bool whole)
{
    SWorld& world = World();
    world.graphics->BeginScene();
    // Inside a drawing section, as the window manager's frame draws: measuring text then opens no block of its own.
    world.application.BeginDrawingSection();
    world.application.Begin2DBlock();
    CRenderData context(world.renderer, nullptr, nullptr, 0, 0);
    if (whole)
        g_pWindowManager->DrawDrawable(context, &drawable);
    else
    {
        CDrawMessage message(MSG_DRAW, &context);
        drawable.HandleMessage(message);
    }
    world.application.End2DBlock();
    world.application.EndDrawingSection();
    world.graphics->EndScene();
}

// The list box alone (the scroll bar, and measuring and layout when a dirty flag is set), or with its children.
void DrawList(CListBox& list, bool whole)
{
    DrawInSection(list, whole);
}

void ListBoxDraw(benchmark::State& state)
{
    CListBox* made = ListWorld();
    if (!made)
    {
        state.SkipWithError("the list box could not be loaded");
        return;
    }
    CListBox& list = *made;
    const bool dirty = state.range(0) != 0;
    const bool whole = state.range(1) != 0;
    list.ScrollToRow(0);
    DrawList(list, true);
    for (auto _ : state)
    {
        if (dirty)
            list.SetFlags(list.GetFlags() | CListBox::kFlagSizesDirty | CListBox::kFlagLayoutDirty);
        DrawList(list, whole);
    }
}
BENCHMARK(ListBoxDraw)
    ->ArgNames({"dirty", "whole"})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Unit(benchmark::kMicrosecond);

// One line down each frame; at the end of the list back to the top.
void ListBoxScrollLine(benchmark::State& state)
{
    CListBox* made = ListWorld();
    if (!made)
    {
        state.SkipWithError("the list box could not be loaded");
        return;
    }
    CListBox& list = *made;
    const bool whole = state.range(0) != 0;
    list.ScrollToRow(0);
    DrawList(list, true);
    DrawList(list, true);
    for (auto _ : state)
    {
        if (!list.ScrollDown(false))
            list.ScrollToRow(0);
        DrawList(list, whole);
    }
}
BENCHMARK(ListBoxScrollLine)->ArgName("whole")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Made when their benchmark first runs: the video plug-in in the benchmark's engine, a looping QVM video of 30
// pictures of 320 x 240 at 15 a second, and three screens of 640 x 480 from screen files: empty, the video
// stretched over it, a diagram of 64 labelled segments over it.
bool StartVideoAndDiagram()
{
    SWorld& world = World();
    const std::filesystem::path& folder = world.folder;
    StartWindowWorld();
    g_pApplication = &world.application;
    // The manager has its container, and resources loaded from it already.
    g_pResrcManager = nullptr;
    world.application.SetArchive(world.manager->Archive());
    g_pResrcManager = world.manager;
    SExtensionInfo info{NGantrova::kEngineVersionTag,
                        nullptr,
                        nullptr,
                        world.graphics,
                        world.renderer,
                        nullptr,
                        world.manager,
                        nullptr,
                        "",
                        EngineState().scratchPad,
                        EngineState().vyrClient};
    if (!NQvm::EnterExtension(&info))
        return false;

    NQvmWriter::SVideo film;
    film.width = 320;
    film.height = 240;
    film.framesPerSecond = 15;
    for (unsigned picture = 0; picture < 30; ++picture)
        film.frames.push_back({NQvmWriter::Jpeg(320, 240,
                                                [picture](unsigned x, unsigned y) -> std::uint32_t {
                                                    return (x + picture * 8) % 256 << 16 | (y * 2 % 256) << 8 |
                                                           picture * 8;
                                                }),
                               {}});
    const NQvmWriter::CBytes bytes = NQvmWriter::Write(film);
    const std::string videoFile = (folder / "bench.qvm").string();
    std::ofstream(videoFile, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    const auto load = [&](const char* name, std::vector<SScreenDrawable> children)
    {
        SScreenDrawable screen;
        screen.className = "CScreen";
        screen.windowName = name;
        screen.isScreen = true;
        screen.width = 640;
        screen.height = 480;
        screen.children = std::move(children);
        const std::vector<std::uint8_t> file = WriteScreenFile(screen);
        const std::string path = (folder / (std::string(name) + ".screen")).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        return std::unique_ptr<CDrawable>(g_pDrawableFactory->LoadScreenFile(path.c_str(), nullptr));
    };
    const auto child = [](const char* className, std::vector<std::uint8_t> own)
    {
        SScreenDrawable drawable;
        drawable.className = className;
        drawable.windowName = className;
        drawable.width = 640;
        drawable.height = 480;
        drawable.ownData = std::move(own);
        return drawable;
    };
    SVideoRecord videoRecord;
    videoRecord.file = videoFile;
    videoRecord.stretchHorizontal = true;
    videoRecord.stretchVertical = true;
    SDiagramRecord diagramRecord;
    diagramRecord.font = world.fontFile;
    world.emptyScreen = load("empty", {});
    world.videoScreen = load("video", {child("CVideoQVM", WriteVideoRecord(videoRecord))});
    world.diagramScreen = load("diagram", {child("CDiagram", WriteDiagramRecord(diagramRecord))});
    if (!world.emptyScreen || !world.videoScreen || !world.diagramScreen)
        return false;
    world.video = static_cast<CVideoQVM*>(world.videoScreen->GetChildren()->front());
    auto* diagram = static_cast<CDiagram*>(world.diagramScreen->GetChildren()->front());
    if (world.video->GetKind() != CVideoQVM::KIND_IMAGE || !diagram->IsFontLoaded())
        return false;

    // Ten pixels a segment along the bottom, the tops rising and falling, a label on every one.
    std::vector<CScreenPoint> anchors;
    std::vector<STriangleVertex2D> vertices;
    std::vector<std::u16string> labels;
    std::vector<std::uint32_t> colours;
    for (int i = 0; i <= 64; ++i)
    {
        const float x = static_cast<float>(i * 10);
        const float top = static_cast<float>(120 + (i * 37) % 200);
        vertices.push_back({x, 470.0f, 0.0f, 0.0f, 0u});
        vertices.push_back({x, top, 0.0f, 0.0f, 0u});
        if (i == 64)
            break;
        anchors.push_back(CScreenPoint(i * 10, static_cast<std::int32_t>(top) - 4));
        const std::string number = std::to_string(i + 1);
        labels.push_back(std::u16string(number.begin(), number.end()));
        colours.push_back(0xFF000000u | static_cast<std::uint32_t>(i * 4) << 16 |
                          static_cast<std::uint32_t>(255 - i * 4));
    }
    return diagram->SetSegments(anchors, vertices, labels, colours);
}

// Arg 0: the empty screen; 1: the playing video; 2: the diagram. Every frame is 16 ms of video time, so the
// video's pictures change as they do in a game running at 60 frames a second.
void VideoAndDiagramScreens(benchmark::State& state)
{
    static const bool started = StartVideoAndDiagram();
    if (!started)
    {
        state.SkipWithError("the video or the diagram could not be loaded");
        return;
    }
    SWorld& world = World();
    CDrawable* screens[3] = {world.emptyScreen.get(), world.videoScreen.get(), world.diagramScreen.get()};
    CDrawable& screen = *screens[state.range(0)];
    NWin32::CManualClock clock;
    NWin32::SetClock(&clock);
    if (state.range(0) == 1)
        world.video->Play(true);
    for (auto _ : state)
    {
        clock.Advance(16);
        DrawInSection(screen, true);
    }
    world.video->Stop();
    NWin32::SetClock(nullptr);
}
BENCHMARK(VideoAndDiagramScreens)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
} // namespace

// An edit box of 600 x 24 holding 200 characters: drawn while editing (the caret's place measures the characters
// every frame) against the same box not editing; and one character typed into it and taken out again.
std::unique_ptr<CEditBox> LongEditBox(bool editing)
{
    SWorld& world = World();
    g_pApplication = &world.application;
    auto box = std::make_unique<CEditBox>("long", nullptr, -1);
    box->SetSize(600, 24);
    box->ResetProperties();
    box->SetFont(AcquireSharedFont(world.fontFile));
    box->SetHorizontalAlignment(CEditBox::ALIGN_LEFT);
    std::u16string text;
    for (int i = 0; i < 200; ++i)
        text.push_back(static_cast<char16_t>(u'a' + i % 26));
    box->text = text;
    box->caretIndex = 100;
    if (editing)
    {
        CFocusMessage focus(MSG_SETFOCUS);
        box->HandleMessage(focus);
    }
    return box;
}

void EditBoxDraw(benchmark::State& state)
{
    CApplication* const outer = g_pApplication;
    std::unique_ptr<CEditBox> box = LongEditBox(state.range(0) != 0);
    for (auto _ : state)
        DrawInSection(*box, false);
    box.reset();
    g_pApplication = outer;
}
BENCHMARK(EditBoxDraw)->ArgName("editing")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void EditBoxType(benchmark::State& state)
{
    CApplication* const outer = g_pApplication;
    std::unique_ptr<CEditBox> box = LongEditBox(true);
    box->maxLength = CEditBox::kNoLimit;
    for (auto _ : state)
    {
        CKeyMessage key(MSG_KEYDOWN, 'Q', 1, 0);
        box->HandleMessage(key);
        CKeyMessage back(MSG_KEYDOWN, 0x08, 1, 0);
        box->HandleMessage(back);
    }
    benchmark::DoNotOptimize(box->text.size());
    box.reset();
    g_pApplication = outer;
}
BENCHMARK(EditBoxType)->Unit(benchmark::kMicrosecond);

// The screen of 40 controls, once as an ini definition and once as a ".screen" file: 14 buttons with their
// four images, 10 text boxes in the font, 10 statics, 4 list boxes and 2 combo boxes with their three elements
// and a background. The screen file names the files that the definition's road compiled.
struct SIniScreens
{
    std::string definition;
    std::string screenFile;
};

const SIniScreens& IniScreens()
{
    static const SIniScreens screens = []
    {
        StartWindowWorld();
        SWorld& world = World();
        const std::filesystem::path& folder = world.folder;
        const std::string anim = (folder / "anim.ini").string();
        const std::string frame =
            "Timers=" + (folder / "timers.ini").string() + "\nTimerIDs=1\nCount=1\nFrame0=1 4 0 0 0 60 20 0\n";
        std::string ini = "[TEXLIST0]\nCount=1\nFiles=bench.vyr\nIDs=1\n[SCREEN0]\nSize=640 480\n";
        const auto place = [](int i, int w, int h)
        {
            return "Pos=" + std::to_string(i % 8 * 80) + " " + std::to_string(i / 8 * 90) +
                   "\nSize=" + std::to_string(w) + " " + std::to_string(h) + "\n";
        };
        int n = 0;
        for (int i = 0; i < 14; ++i, ++n)
            ini += "[BUTTON" + std::to_string(i) + "]\n" + place(n, 60, 40) + "Disable=1\nDFile=" + anim +
                   "\nNeutral=1\nNFile=" + anim + "\nPressed=1\nPFile=" + anim + "\nHover=1\nHFile=" + anim + "\n";
        for (int i = 0; i < 10; ++i, ++n)
            ini += "[TEXTBOX" + std::to_string(i) + "]\n" + place(n, 60, 24) + "Font=1\n";
        for (int i = 1; i <= 10; ++i, ++n)
            ini += "[ANIM" + std::to_string(i) + "]\n" + frame + "Pos=" + std::to_string(n % 8 * 80 + 1) + " " +
                   std::to_string(n / 8 * 90) + "\n";
        for (int i = 0; i < 4; ++i, ++n)
            ini += "[LISTBOX" + std::to_string(i) + "]\n" + place(n, 70, 80) + "Layout=1 4\n";
        const std::string elements = (folder / "elements.ini").string();
        for (int i = 0; i < 2; ++i, ++n)
            ini += "[COMBOBOX" + std::to_string(i) + "]\n" + place(n, 70, 20) + "Backfile=" + anim +
                   "\nBackground=1\nEditFile=" + elements + "\nBtnFile=" + elements + "\nListFile=" + elements +
                   "\nEditID=1\nButtonID=2\nListID=3\n";
        Write(elements, "[TextBox1]\nPos=0 0\nSize=50 20\nFont=1\n[Button2]\nPos=50 0\nSize=20 20\nNeutral=1\nNFile=" +
                            anim + "\n[LISTBOX3]\nPos=0 20\nSize=70 60\nLayout=1 3\n");
        SIniScreens made;
        made.definition = (folder / "menu.ini").string();
        Write(made.definition, ini);

        // The same controls as records, over the files the definition's road leaves.
        {
            CScreen screen("Compile", nullptr, 0);
            screen.LoadProperties(made.definition.c_str());
        }
        char file[260] = {};
        CResourceFileNames::EnsureAnimationFile(made.definition.c_str(), 1, file);
        const std::string staticFile = file;
        SScreenDrawable top;
        top.className = "CScreen";
        top.windowName = "Menu";
        top.isScreen = true;
        top.width = 640;
        top.height = 480;
        n = 0;
        const auto child =
            [&](const char* className, const std::string& name, int w, int h, std::vector<std::uint8_t> own)
        {
            SScreenDrawable drawable;
            drawable.className = className;
            drawable.windowName = name;
            drawable.x = n % 8 * 80;
            drawable.y = n / 8 * 90;
            drawable.width = w;
            drawable.height = h;
            drawable.ownData = std::move(own);
            top.children.push_back(std::move(drawable));
            ++n;
        };
        SButtonRecord button;
        for (int state = 0; state < 4; ++state)
            button.images[static_cast<std::size_t>(state)] = world.animationFile;
        for (int i = 0; i < 14; ++i)
            child("CButton", "button" + std::to_string(i), 60, 40, WriteButtonRecord(button, 13));
        STextBoxRecord box;
        box.font = world.fontFile;
        for (int i = 0; i < 10; ++i)
            child("CTextBox", "box" + std::to_string(i), 60, 24, WriteTextBoxRecord(box, 13));
        for (int i = 0; i < 10; ++i)
            child("CStatic", "static" + std::to_string(i), 60, 20, WriteStaticRecord(staticFile));
        SListBoxRecord list;
        list.columns = 1;
        list.rows = 4;
        for (int i = 0; i < 4; ++i)
            child("CListBox", "list" + std::to_string(i), 70, 80,
                  WriteListBoxRecord(list, 13, "list" + std::to_string(i)));
        SComboBoxRecord combo;
        combo.background = world.animationFile;
        combo.edit = {0, 0, 50, 20};
        combo.editRecord.font = world.fontFile;
        combo.button = {50, 0, 20, 20};
        combo.buttonRecord.images[1] = world.animationFile;
        combo.list = {0, 20, 70, 60};
        combo.listRecord.rows = 3;
        for (int i = 0; i < 2; ++i)
            child("CComboBox", "combo" + std::to_string(i), 70, 20,
                  WriteComboBoxRecord(combo, 13, "combo" + std::to_string(i)));
        made.screenFile = (folder / "menu.screen").string();
        const std::vector<std::uint8_t> bytes = WriteScreenFile(top);
        Write(made.screenFile, std::string(bytes.begin(), bytes.end()));
        return made;
    }();
    return screens;
}

// Opening and creating the screen, then its deletion; 0 from the ini definition, 1 from the screen file.
void IniScreenOpen(benchmark::State& state)
{
    const SIniScreens& screens = IniScreens();
    const bool fromFile = state.range(0) != 0;
    std::size_t controls = 0;
    for (auto _ : state)
    {
        std::unique_ptr<CDrawable> screen;
        if (fromFile)
            screen.reset(g_pDrawableFactory->LoadScreenFile(screens.screenFile.c_str(), nullptr));
        else
        {
            screen = std::make_unique<CScreen>("Menu", nullptr, 0);
            screen->LoadProperties(screens.definition.c_str());
        }
        if (!screen || !screen->GetChildren())
        {
            state.SkipWithError("the screen did not open");
            break;
        }
        screen->Create();
        controls = screen->GetChildren()->size();
        screen.reset();
        // The timers of the deleted animations go at the next frame's timer update, as in the game's frame.
        g_pTimerManager->Update(0);
    }
    state.counters["controls"] = static_cast<double>(controls);
}
BENCHMARK(IniScreenOpen)->ArgName("file")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vendral_controls_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    if (!StartWorld(folder))
    {
        std::fprintf(stderr, "ControlsBenchmark: the device, pictures or fonts could not be set up\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    // The process ends here; the device goes before its window, as at the engine's exit.
    NDirectX::dxapD3DD8.ForceRelease();
    NDirectX::dxapD3D8.ForceRelease();
    std::_Exit(0);
}
