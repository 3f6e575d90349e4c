// The whole road of a screen: a file from the screen writer, loaded through the factory, created, drawn by
// the engine's 2D renderer on the real device of the offscreen driver, and answering input from SDL events.

#include "ScreenFixture.h"
#include "Button.h"
#include "ControlRecords.h"
#include "DirectX.h"
#include "DrawableFactory.h"
#include "EngineRenderers.h"
#include "EngineState.h"
#include "Font.h"
#include "FontWriter.h"
#include "IVyrClient.h"
#include "K2dDirectX.h"
#include "K2dFileWriter.h"
#include "K2dLibrary.h"
#include "LibraryGlobals.h"
#include "NamedObjectRegistry.h"
#include "PngWriter.h"
#include "RenderData.h"
#include "Renderer2D.h"
#include "ResourceFileNames.h"
#include "ResrcManager.h"
#include "ScratchPad.h"
#include "ScreenWriter.h"
#include "ScriptedInputMethod.h"
#include "TTipDrawable.h"
#include "TTipSimple.h"
#include "TempFolder.h"
#include "WindowManager.h"

#include <SDL.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace NK2dLib;

namespace
{
// A tooltip that is a 60 x 20 box.
class CBoxTooltip : public CTTipDrawable
{
public:
    CBoxTooltip() : CTTipDrawable("tip", nullptr, -1) {}
    void UpdateLayout() override { SetSize(60, 20); }
    void OnDraw(CDrawMessage& message) override { Fill(*message.GetRenderData(), *this, 0xFFEEDD00u); }
};

// A text table image with one text.
std::vector<std::uint8_t> OneTextTable(std::uint32_t id, const std::u16string& text)
{
    std::vector<std::uint8_t> image(12);
    const std::uint32_t words[3] = {id, 12, 0};
    std::memcpy(image.data(), words, sizeof words);
    for (char16_t c : text)
    {
        image.push_back(static_cast<std::uint8_t>(c & 0xFF));
        image.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return image;
}

// The font shared under its file name.
CResourceRef AcquireSharedFontForTest(const char* name)
{
    return CResourceRef(g_pNamedObjectRegistry->Acquire(new CFont, name, 0));
}

constexpr std::uint32_t kRed = 0xFFCC0000u;
constexpr std::uint32_t kGreen = 0xFF00CC00u;
constexpr std::uint32_t kBlue = 0xFF0000CCu;
constexpr std::uint32_t kHarbourTip = 7001;

TEST_F(ScreenEndToEndTest, AWrittenScreenIsDrawnInFileOrderAndAnswersTheMouseAndShowsItsTooltip)
{
    RegisterPainted();
    const std::vector<std::uint8_t> table = OneTextTable(kHarbourTip, u"Harbour");
    ASSERT_TRUE(m_app->LoadStringTableFromMemory("e2e", table.data(), static_cast<std::uint32_t>(table.size())));

    SScreenDrawable screen;
    screen.className = "CScreen";
    screen.windowName = "Harbour";
    screen.isScreen = true;
    screen.width = 800;
    screen.height = 600;
    screen.children = {Painted("A", 100, 100, kRed), Painted("B", 200, 150, kGreen), Painted("C", 300, 200, kBlue)};
    screen.children[2].tooltipId = kHarbourTip;
    const std::vector<std::uint8_t> bytes = WriteScreenFile(screen);
    m_folder.Write("harbour.screen", std::string(bytes.begin(), bytes.end()));

    std::unique_ptr<CDrawable> loaded(g_pDrawableFactory->LoadScreenFile("harbour.screen", nullptr));
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ("CScreen", loaded->GetClassName());
    loaded->Create();
    ASSERT_EQ(loaded.get(), g_pWindowManager->FindDrawable("Harbour"));
    auto* a = dynamic_cast<CPainted*>(g_pWindowManager->FindDrawable("A"));
    auto* b = dynamic_cast<CPainted*>(g_pWindowManager->FindDrawable("B"));
    auto* c = dynamic_cast<CPainted*>(g_pWindowManager->FindDrawable("C"));
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(kGreen, b->colour) << "the class read its own record";

    CBoxTooltip tooltip;
    g_pWindowManager->SetTooltip(&tooltip);

    Frame();
    // Each later child lies over the one before it; the screen itself draws nothing.
    const struct
    {
        int x, y;
        std::uint32_t colour;
    } pixels[] = {
        {150, 120, kRed & 0xFFFFFF},
        {290, 190, kGreen & 0xFFFFFF},
        {250, 240, kGreen & 0xFFFFFF},
        {350, 220, kBlue & 0xFFFFFF},
        {450, 280, kBlue & 0xFFFFFF},
        {99, 100, 0},
        {100, 99, 0},
        {500, 250, 0},
        {50, 50, 0},
    };
    for (const auto& p : pixels)
        EXPECT_EQ(p.colour, Pixel(p.x, p.y)) << p.x << "," << p.y;

    // A press over B alone, a move and a release: B has all of them; the screen takes no hit.
    Mouse(SDL_MOUSEMOTION, 250, 240);
    Mouse(SDL_MOUSEBUTTONDOWN, 250, 240);
    Mouse(SDL_MOUSEMOTION, 260, 245);
    Mouse(SDL_MOUSEBUTTONUP, 260, 245);
    EXPECT_TRUE(m_app->PumpMessages());
    EXPECT_EQ((std::vector<std::string>{"9", "2 250 240", "4 250 240", "2 260 245", "5 260 245"}), b->mouse);
    EXPECT_TRUE(a->mouse.empty());
    EXPECT_TRUE(c->mouse.empty());

    // Into C: its tooltip comes after 2,000 ms of frame time, and not a millisecond sooner.
    Frame();
    Mouse(SDL_MOUSEMOTION, 450, 280);
    EXPECT_TRUE(m_app->PumpMessages());
    EXPECT_EQ("10", b->mouse.back());
    EXPECT_EQ((std::vector<std::string>{"9", "2 450 280"}), c->mouse);
    Frame(1000);
    Frame(999);
    EXPECT_FALSE(tooltip.IsVisible());
    EXPECT_EQ(kBlue & 0xFFFFFF, Pixel(455, 265));
    Frame(1);
    ASSERT_TRUE(tooltip.IsVisible());
    EXPECT_EQ(u"Harbour", tooltip.GetText());
    // Above the mouse, drawn over everything else.
    EXPECT_EQ(CScreenPoint(450, 260), tooltip.GetPosition());
    EXPECT_EQ(0xEEDD00u, Pixel(455, 265));
    EXPECT_EQ(0xEEDD00u, Pixel(509, 279));
    EXPECT_EQ(kBlue & 0xFFFFFF, Pixel(455, 281));
    g_pWindowManager->SetTooltip(nullptr);
    m_app->UnloadStringTableFromMemory("e2e");
}

// Four state images cut from one generated page, a text box with its borders, background and outlined text,
// and a static, all from a written screen, drawn on the device and answering the mouse; the library's own
// tooltip shows over the text box.
TEST_F(ScreenEndToEndTest, ButtonsTextBoxesStaticsAndTheSimpleTooltipOnTheDevice)
{
    constexpr std::uint32_t kStateColours[4] = {0xFF444444u, 0xFFCC0000u, 0xFF00CC00u, 0xFF0000CCu};
    constexpr std::uint32_t kBorders[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u};
    constexpr std::uint32_t kBackground = 0xFF202020u;
    constexpr std::uint32_t kOutline = 0xFFFF00FFu;
    constexpr std::uint32_t kBoxText = 7002;
    constexpr std::uint32_t kBoxTip = 7003;
    // The engine's images come through the image library and the resource manager; both go back on the way out.
    UseImageLibrary();
    struct SRestore
    {
        ~SRestore() { g_pResrcManager = nullptr; }
    } restore;
    g_pResrcManager = m_resources.get();

    // The page: four 40 x 20 blocks side by side, one per state; one animation of one frame each.
    SBitmapFontCells page;
    page.cellWidth = 40;
    page.cellHeight = 20;
    page.glyphCount = 4;
    page.sheet.resize(160 * 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 160; ++x)
            page.sheet[static_cast<std::size_t>(y * 160 + x)] = kStateColours[x / 40];
    WriteGlyphSheet(page, "states.vyr");
    std::string pages = "[TEX1]\nTextureFile=states.vyr\nCount=4\n";
    std::string animations;
    for (int i = 0; i < 4; ++i)
    {
        pages += "OffsetNSize" + std::to_string(i) + "=" + std::to_string(i * 40) + " 0 40 20\n";
        animations += "[ANIM" + std::to_string(i + 1) + "]\nTimers=timers.ini\nTimerIDs=1\nCount=1\nFrame0=1 " +
                      std::to_string(i) + " 0 0 0 40 20 0\n";
    }
    m_folder.Write("pages.ini", pages);
    m_folder.Write("anim.ini", animations);
    m_folder.Write("timers.ini", "[TIMER1]\nCount=1\nTimes=100\n");
    g_pResourceFileNames->SetTextureBaseName("pages.ini");
    std::string stateFiles[4];
    for (int i = 0; i < 4; ++i)
    {
        char path[260] = {};
        ASSERT_TRUE(CResourceFileNames::EnsureAnimationFile("anim.ini", i + 1, path));
        stateFiles[i] = path;
    }

    WriteBlockFont("block");

    std::vector<std::uint8_t> table = OneTextTable(kBoxText, u"AB");
    ASSERT_TRUE(m_app->LoadStringTableFromMemory("boxtext", table.data(), static_cast<std::uint32_t>(table.size())));
    table = OneTextTable(kBoxTip, u"Box tip");
    ASSERT_TRUE(m_app->LoadStringTableFromMemory("boxtip", table.data(), static_cast<std::uint32_t>(table.size())));

    SScreenDrawable screen;
    screen.className = "CScreen";
    screen.windowName = "Controls";
    screen.isScreen = true;
    screen.width = 320;
    screen.height = 200;
    SScreenDrawable button;
    button.className = "CButton";
    button.windowName = "Go";
    button.x = 20;
    button.y = 20;
    button.width = 40;
    button.height = 20;
    SButtonRecord buttonRecord;
    for (int i = 0; i < 4; ++i)
        buttonRecord.images[static_cast<std::size_t>(i)] = stateFiles[i];
    button.ownData = WriteButtonRecord(buttonRecord, 13);
    SScreenDrawable box;
    box.className = "CTextBox";
    box.windowName = "Box";
    box.x = 100;
    box.y = 20;
    box.width = 120;
    box.height = 60;
    box.tooltipId = kBoxTip;
    STextBoxRecord boxRecord;
    boxRecord.font = "block.font";
    boxRecord.stringId = kBoxText;
    boxRecord.textColour = 0xFFFFFFFFu;
    boxRecord.effectColour = kOutline;
    boxRecord.backgroundColour = kBackground;
    boxRecord.effectKind = 1;
    boxRecord.effectSize = 1;
    boxRecord.borderColours = {kBorders[0], kBorders[1], kBorders[2], kBorders[3]};
    boxRecord.borderWidths = {2, 3, 4, 5};
    box.ownData = WriteTextBoxRecord(boxRecord, 13);
    SScreenDrawable decoration;
    decoration.className = "CStatic";
    decoration.windowName = "Deco";
    decoration.x = 20;
    decoration.y = 100;
    decoration.width = 40;
    decoration.height = 20;
    decoration.ownData = WriteStaticRecord(stateFiles[0]);
    screen.children = {button, box, decoration};
    const std::vector<std::uint8_t> bytes = WriteScreenFile(screen);
    m_folder.Write("controls.screen", std::string(bytes.begin(), bytes.end()));

    std::unique_ptr<CDrawable> loaded(g_pDrawableFactory->LoadScreenFile("controls.screen", nullptr));
    ASSERT_NE(nullptr, loaded);
    loaded->Create();
    auto* go = dynamic_cast<CButton*>(g_pWindowManager->FindDrawable("Go"));
    ASSERT_NE(go, nullptr);

    std::unique_ptr<CDrawable> made(g_pDrawableFactory->CreateDrawable("CTTipSimple", "tip", nullptr));
    auto* tooltip = dynamic_cast<CTTipSimple*>(made.get());
    ASSERT_NE(tooltip, nullptr);
    tooltip->SetFont(AcquireSharedFontForTest("block.font"));
    for (int i = 0; i < 4; ++i)
        tooltip->SetBorderColor(i, 0xFF00FFFFu);
    g_pWindowManager->SetTooltip(tooltip);

    // The back buffer, read once per frame; the test looks at its top-left 320 x 200 pixels.
    std::vector<D3DCOLOR> frame;
    const auto grab = [&] { frame = BackBuffer(); };
    const auto px = [&](int x, int y) -> D3DCOLOR
    {
        if (x < 0 || y < 0 || x >= 320 || y >= 200 || frame.empty())
            return 0xFFFFFFFFu;
        return frame[static_cast<std::size_t>(y * kBackBufferWidth + x)];
    };
    const auto keep = [&](const char* name) { KeepFrame(name, frame, kBackBufferWidth, 320, 200); };

    Frame();
    grab();
    EXPECT_EQ(kStateColours[1] & 0xFFFFFF, px(30, 30)) << "neutral";
    EXPECT_EQ(kStateColours[0] & 0xFFFFFF, px(30, 110)) << "the static";
    // The strips: top 2, right 3, bottom 4, left 5 pixels, inside the box at (100, 20) of 120 x 60.
    EXPECT_EQ(kBorders[0] & 0xFFFFFF, px(160, 21));
    EXPECT_EQ(kBackground & 0xFFFFFF, px(160, 22));
    EXPECT_EQ(kBorders[1] & 0xFFFFFF, px(217, 50));
    EXPECT_EQ(kBackground & 0xFFFFFF, px(216, 50));
    EXPECT_EQ(kBorders[2] & 0xFFFFFF, px(160, 76));
    EXPECT_EQ(kBackground & 0xFFFFFF, px(160, 75));
    EXPECT_EQ(kBorders[3] & 0xFFFFFF, px(104, 50));
    EXPECT_EQ(kBackground & 0xFFFFFF, px(105, 30));
    EXPECT_EQ(0u, px(99, 50));
    // The glyphs in white with the outline around them: the first and last white of a row have magenta
    // beside them, and so has the first white of a column above it.
    int firstX = -1;
    int firstY = -1;
    for (int y = 22; y < 76 && firstY < 0; ++y)
        for (int x = 105; x < 217; ++x)
            if (px(x, y) == 0xFFFFFFu)
            {
                firstX = x;
                firstY = y;
                break;
            }
    ASSERT_GE(firstX, 0) << "no text drawn";
    const int row = firstY + 4;
    int left = -1;
    int right = -1;
    for (int x = 105; x < 217; ++x)
        if (px(x, row) == 0xFFFFFFu)
        {
            if (left < 0)
                left = x;
            right = x;
        }
    EXPECT_EQ(kOutline & 0xFFFFFF, px(left - 1, row));
    EXPECT_EQ(kOutline & 0xFFFFFF, px(right + 1, row));
    EXPECT_EQ(kOutline & 0xFFFFFF, px(firstX, firstY - 1));
    EXPECT_EQ(16, right - left + 1) << "two glyphs of 8";
    keep("controls_neutral");

    // Onto the button: hover from the next frame; pressed after the press.
    Mouse(SDL_MOUSEMOTION, 30, 30);
    EXPECT_TRUE(m_app->PumpMessages());
    Frame();
    grab();
    EXPECT_EQ(kStateColours[3] & 0xFFFFFF, px(30, 30)) << "hover";
    Mouse(SDL_MOUSEBUTTONDOWN, 30, 30);
    EXPECT_TRUE(m_app->PumpMessages());
    Frame();
    grab();
    EXPECT_EQ(kStateColours[2] & 0xFFFFFF, px(30, 30)) << "pressed";
    keep("controls_pressed");
    Mouse(SDL_MOUSEBUTTONUP, 30, 30);
    EXPECT_TRUE(m_app->PumpMessages());

    // Resting on the text box: the simple tooltip after 2,000 ms of frame time, above the mouse.
    Mouse(SDL_MOUSEMOTION, 160, 60);
    EXPECT_TRUE(m_app->PumpMessages());
    Frame(1000);
    Frame(999);
    EXPECT_FALSE(tooltip->IsVisible());
    Frame(1);
    ASSERT_TRUE(tooltip->IsVisible());
    grab();
    EXPECT_EQ(u"Box tip", tooltip->GetText());
    // Seven glyphs of 8 and the font's 16 rows: (56 + 4) x (16 + 2).
    EXPECT_EQ(CScreenRect(0, 0, 60, 18), tooltip->GetRect());
    EXPECT_EQ(CScreenPoint(160, 42), tooltip->GetPosition());
    // The text (black blocks with their shadow) lies over the middle of the strips.
    EXPECT_EQ(0x00FFFFu, px(161, 42)) << "top border";
    EXPECT_EQ(0x00FFFFu, px(160, 50)) << "left border";
    EXPECT_EQ(0x00FFFFu, px(190, 59)) << "bottom border";
    EXPECT_EQ(0x00FFFFu, px(219, 59)) << "right border";
    EXPECT_EQ(0u, px(190, 50)) << "the text";
    EXPECT_EQ(0x808080u, px(161, 50)) << "background";
    keep("controls_tooltip");

    g_pWindowManager->SetTooltip(nullptr);
    made.reset();
    loaded.reset();
    m_app->UnloadStringTableFromMemory("boxtext");
    m_app->UnloadStringTableFromMemory("boxtip");
}
} // namespace
