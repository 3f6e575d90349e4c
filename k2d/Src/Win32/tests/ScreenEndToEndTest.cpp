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
#include "FontFactory.h"
#include "FontWriter.h"
#include "Gantrova.h"
#include "IVyrClient.h"
#include "K2dDirectX.h"
#include "K2dFileWriter.h"
#include "K2dLibrary.h"
#include "LibraryGlobals.h"
#include "ListBox.h"
#include "NamedObjectRegistry.h"
#include "PngWriter.h"
#include "RenderData.h"
#include "Renderer2D.h"
#include "ResourceFileNames.h"
#include "ResrcManager.h"
#include "ScratchPad.h"
#include "ScreenWriter.h"
#include "ScriptedInputMethod.h"
#include "Slider.h"
#include "TTipDrawable.h"
#include "TTipSimple.h"
#include "TempFolder.h"
#include "TextBox.h"
#include "TextBoxEx.h"
#include "WindowManager.h"

#include <SDL.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace NK2dLib;

extern "C" int Initialize(FontFactory** factory, std::uint32_t tag);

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
    ASSERT_TRUE(UseEngineImages());

    // Four 40 x 20 blocks, one per state; one animation of one frame each.
    std::vector<SSolidBlock> blocks;
    for (const std::uint32_t colour : kStateColours)
        blocks.push_back({colour, 40, 20});
    const std::vector<std::string> stateFiles = SolidAnimations(m_folder, blocks);
    ASSERT_EQ(stateFiles.size(), 4u);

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

    Frame();
    Grab();
    EXPECT_EQ(kStateColours[1] & 0xFFFFFF, Px(30, 30)) << "neutral";
    EXPECT_EQ(kStateColours[0] & 0xFFFFFF, Px(30, 110)) << "the static";
    // The strips: top 2, right 3, bottom 4, left 5 pixels, inside the box at (100, 20) of 120 x 60.
    EXPECT_EQ(kBorders[0] & 0xFFFFFF, Px(160, 21));
    EXPECT_EQ(kBackground & 0xFFFFFF, Px(160, 22));
    EXPECT_EQ(kBorders[1] & 0xFFFFFF, Px(217, 50));
    EXPECT_EQ(kBackground & 0xFFFFFF, Px(216, 50));
    EXPECT_EQ(kBorders[2] & 0xFFFFFF, Px(160, 76));
    EXPECT_EQ(kBackground & 0xFFFFFF, Px(160, 75));
    EXPECT_EQ(kBorders[3] & 0xFFFFFF, Px(104, 50));
    EXPECT_EQ(kBackground & 0xFFFFFF, Px(105, 30));
    EXPECT_EQ(0u, Px(99, 50));
    // The glyphs in white with the outline around them: the first and last white of a row have magenta
    // beside them, and so has the first white of a column above it.
    int firstX = -1;
    int firstY = -1;
    for (int y = 22; y < 76 && firstY < 0; ++y)
        for (int x = 105; x < 217; ++x)
            if (Px(x, y) == 0xFFFFFFu)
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
        if (Px(x, row) == 0xFFFFFFu)
        {
            if (left < 0)
                left = x;
            right = x;
        }
    EXPECT_EQ(kOutline & 0xFFFFFF, Px(left - 1, row));
    EXPECT_EQ(kOutline & 0xFFFFFF, Px(right + 1, row));
    EXPECT_EQ(kOutline & 0xFFFFFF, Px(firstX, firstY - 1));
    EXPECT_EQ(16, right - left + 1) << "two glyphs of 8";
    Keep("controls_neutral");

    // Onto the button: hover from the next frame; pressed after the press.
    Mouse(SDL_MOUSEMOTION, 30, 30);
    EXPECT_TRUE(m_app->PumpMessages());
    Frame();
    Grab();
    EXPECT_EQ(kStateColours[3] & 0xFFFFFF, Px(30, 30)) << "hover";
    Mouse(SDL_MOUSEBUTTONDOWN, 30, 30);
    EXPECT_TRUE(m_app->PumpMessages());
    Frame();
    Grab();
    EXPECT_EQ(kStateColours[2] & 0xFFFFFF, Px(30, 30)) << "pressed";
    Keep("controls_pressed");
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
    Grab();
    EXPECT_EQ(u"Box tip", tooltip->GetText());
    // Seven glyphs of 8 and the font's 16 rows: (56 + 4) x (16 + 2).
    EXPECT_EQ(CScreenRect(0, 0, 60, 18), tooltip->GetRect());
    EXPECT_EQ(CScreenPoint(160, 42), tooltip->GetPosition());
    // The text (black blocks with their shadow) lies over the middle of the strips.
    EXPECT_EQ(0x00FFFFu, Px(161, 42)) << "top border";
    EXPECT_EQ(0x00FFFFu, Px(160, 50)) << "left border";
    EXPECT_EQ(0x00FFFFu, Px(190, 59)) << "bottom border";
    EXPECT_EQ(0x00FFFFu, Px(219, 59)) << "right border";
    EXPECT_EQ(0u, Px(190, 50)) << "the text";
    EXPECT_EQ(0x808080u, Px(161, 50)) << "background";
    Keep("controls_tooltip");

    g_pWindowManager->SetTooltip(nullptr);
    made.reset();
    loaded.reset();
    m_app->UnloadStringTableFromMemory("boxtext");
    m_app->UnloadStringTableFromMemory("boxtip");
}
// A horizontal slider with its four elements cut from one generated page: the background along the whole
// slider, the scroll buttons at its ends and the thumb on the value; a click on the increase button steps it.
TEST_F(ScreenEndToEndTest, ASliderDrawsItsElementsAndStepsFromItsButtons)
{
    constexpr std::uint32_t kTrack = 0xFF203060u;
    constexpr std::uint32_t kDecrease = 0xFFCC2020u;
    constexpr std::uint32_t kIncrease = 0xFF20CC20u;
    constexpr std::uint32_t kThumb = 0xFFE0E0E0u;
    ASSERT_TRUE(UseEngineImages());
    const std::vector<std::string> files =
        SolidAnimations(m_folder, {{kTrack, 200, 20}, {kDecrease, 20, 20}, {kIncrease, 20, 20}, {kThumb, 20, 20}});
    ASSERT_EQ(files.size(), 4u);
    SSliderRecord record;
    record.maximum = 10;
    record.lineStepForward = 1;
    record.steps = 1;
    record.flags = CSlider::kFlagScrollButtons;
    record.background.width = 200;
    record.backgroundAnimation = files[0];
    const auto images = [](SButtonRecord& button, const std::string& file)
    {
        for (int state = 0; state < 4; ++state)
            button.images[static_cast<std::size_t>(state)] = file;
    };
    images(record.decreaseRecord, files[1]);
    images(record.increaseRecord, files[2]);
    images(record.dragRecord, files[3]);

    std::unique_ptr<CDrawable> loaded = ShowOneControl("Volume", "CSlider", "Music", CScreenRect(40, 150, 200, 20),
                                                       WriteSliderRecord(record, 13, "Music"));
    ASSERT_NE(nullptr, loaded);
    auto* music = dynamic_cast<CSlider*>(g_pWindowManager->FindDrawable("Music"));
    ASSERT_NE(music, nullptr);
    // The track runs between the buttons: 160 pixels less the thumb over 10 values.
    ASSERT_EQ(music->GetTrackStart(), 20);
    ASSERT_EQ(music->GetTrackEnd(), 180);
    music->SetValue(5, true);
    ASSERT_EQ(music->GetDragButton()->GetPosition().x, 90);

    Frame();
    Grab();
    EXPECT_EQ(kDecrease & 0xFFFFFF, Px(45, 155)) << "decrease button";
    EXPECT_EQ(kIncrease & 0xFFFFFF, Px(235, 165)) << "increase button";
    EXPECT_EQ(kThumb & 0xFFFFFF, Px(40 + 90, 150)) << "thumb, first pixel";
    EXPECT_EQ(kThumb & 0xFFFFFF, Px(40 + 109, 169)) << "thumb, last pixel";
    EXPECT_EQ(kTrack & 0xFFFFFF, Px(40 + 89, 160)) << "track before the thumb";
    EXPECT_EQ(kTrack & 0xFFFFFF, Px(40 + 110, 160)) << "track after the thumb";
    EXPECT_EQ(0u, Px(39, 160));
    EXPECT_EQ(0u, Px(100, 170));
    Keep("slider_value5");

    Mouse(SDL_MOUSEMOTION, 230, 160);
    Mouse(SDL_MOUSEBUTTONDOWN, 230, 160);
    Mouse(SDL_MOUSEBUTTONUP, 230, 160);
    EXPECT_TRUE(m_app->PumpMessages());
    EXPECT_EQ(music->GetValue(), 6);
    Frame();
    Grab();
    // 20 + 6 x 14.
    EXPECT_EQ(kThumb & 0xFFFFFF, Px(40 + 104, 160));
    EXPECT_EQ(kTrack & 0xFFFFFF, Px(40 + 103, 160));
    EXPECT_EQ(kTrack & 0xFFFFFF, Px(40 + 124, 160));
    Keep("slider_value6");
    loaded.reset();
}

// A table of text-box cells under a header, each row its own colour, with a vertical slider on the right: the
// rows in the area are drawn and cut at the header line and the bottom edge, the slider and the arrow steps
// scroll it, a drag released between rows snaps to the nearer one, and a press reaches the cell's slot.
TEST_F(ScreenEndToEndTest, AListBoxShowsItsRowsInsideItsAreaScrollsAndReportsPressedCells)
{
    constexpr std::uint32_t kHeader = 0xFF808080u;
    constexpr std::uint32_t kTrack = 0xFF303030u;
    constexpr std::uint32_t kThumb = 0xFFF0F0F0u;
    constexpr std::uint32_t kRows[10] = {0xFFC00000u, 0xFF00C000u, 0xFF0000C0u, 0xFFC0C000u, 0xFFC000C0u,
                                         0xFF00C0C0u, 0xFF600000u, 0xFF006000u, 0xFF000060u, 0xFF606000u};
    ASSERT_TRUE(UseEngineImages());
    const std::vector<std::string> files = SolidAnimations(m_folder, {{kTrack, 20, 100}, {kThumb, 20, 20}});
    ASSERT_EQ(files.size(), 2u);

    // At (20, 30), 200 x 100: three columns of 60, a 20-pixel header, ten rows of 20, snapping to rows.
    SListBoxRecord list;
    list.columns = 3;
    list.rows = 10;
    list.flags = CListBox::kFlagHeaderShown | CListBox::kFlagSnapToRow;
    STextBoxRecord header;
    header.backgroundColour = kHeader;
    STextBoxRecord cell;
    cell.backgroundColour = 0xFFFFFFFFu;
    for (std::int32_t column = 0; column < 3; ++column)
    {
        list.templates.push_back({column, 0, TextBoxDrawable("head" + std::to_string(column), 60, 20, header, 13)});
        list.templates.push_back({column, 1, TextBoxDrawable("cell" + std::to_string(column), 60, 20, cell, 13)});
    }
    list.verticalSlider.x = 180;
    list.verticalSlider.width = 20;
    list.verticalSlider.height = 100;
    list.verticalSliderRecord.flags = CSlider::kFlagVertical;
    list.verticalSliderRecord.background.height = 100;
    list.verticalSliderRecord.backgroundAnimation = files[0];
    for (int state = 0; state < 4; ++state)
        list.verticalSliderRecord.dragRecord.images[static_cast<std::size_t>(state)] = files[1];

    std::unique_ptr<CDrawable> loaded = ShowOneControl("Saves", "CListBox", "Games", CScreenRect(20, 30, 200, 100),
                                                       WriteListBoxRecord(list, 13, "Games"));
    ASSERT_NE(nullptr, loaded);
    auto* games = dynamic_cast<CListBox*>(g_pWindowManager->FindDrawable("Games"));
    ASSERT_NE(games, nullptr);
    ASSERT_EQ(games->CreateHeaderFromTemplate(0, true), CListBox::kResultOk);
    ASSERT_EQ(games->CreateEntryFromTemplate(1, 0, 9, true), CListBox::kResultOk);
    for (std::int32_t row = 0; row < 10; ++row)
        for (std::int32_t column = 0; column < 3; ++column)
            static_cast<CTextBox*>(games->GetEntry(column, row))->SetBackgroundColor(kRows[row]);
    std::vector<std::string> pressed;
    games->CellPressed.connect([&pressed](const CScreenPoint& at)
                               { pressed.push_back(std::to_string(at.x) + " " + std::to_string(at.y)); });

    // Nothing of the list outside its area; the rows at a scroll offset inside it, the header above them.
    const auto rowsAt = [&](std::int32_t offset, const char* frame)
    {
        SCOPED_TRACE(frame);
        Grab();
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                if (x < 20 || x >= 220 || y < 30 || y >= 130)
                {
                    ASSERT_EQ(0u, Px(x, y)) << x << "," << y;
                }
        for (int y = 30; y < 130; ++y)
        {
            const std::uint32_t expected = y < 50 ? kHeader : kRows[(y - 50 + offset) / 20];
            for (const int x : {20, 79, 80, 199})
                ASSERT_EQ(expected & 0xFFFFFF, Px(x, y)) << x << "," << y;
        }
        Keep(frame);
    };
    Frame();
    Frame();
    rowsAt(0, "listbox_top");
    EXPECT_EQ(games->GetLastVisibleRow(), 3);
    EXPECT_EQ(kThumb & 0xFFFFFF, Px(210, 30));
    EXPECT_EQ(kThumb & 0xFFFFFF, Px(210, 49));
    EXPECT_EQ(kTrack & 0xFFFFFF, Px(210, 50));

    // One line down: row 1 begins at the header line, row 4's top reaches the bottom edge.
    EXPECT_TRUE(games->ScrollDown(false));
    Frame();
    rowsAt(20, "listbox_line");
    EXPECT_EQ(kRows[1] & 0xFFFFFF, Px(50, 50));
    EXPECT_EQ(kRows[4] & 0xFFFFFF, Px(50, 129));
    EXPECT_FALSE(games->ScrollUp(false));
    Frame();
    rowsAt(0, "listbox_back");

    // The thumb dragged 20 pixels down: 30 pixels of the list (80 pixels of track for 119 values), half of row 1
    // under the header.
    Mouse(SDL_MOUSEMOTION, 210, 35);
    Mouse(SDL_MOUSEBUTTONDOWN, 210, 35);
    Mouse(SDL_MOUSEMOTION, 210, 55);
    EXPECT_TRUE(m_app->PumpMessages());
    EXPECT_EQ(games->GetScrollOffset().y, 30);
    Frame();
    rowsAt(30, "listbox_dragged");
    // Released: the drag ends on the nearer row boundary, row 1 at the header line.
    Mouse(SDL_MOUSEBUTTONUP, 210, 55);
    EXPECT_TRUE(m_app->PumpMessages());
    EXPECT_EQ(games->GetScrollOffset().y, 20);
    EXPECT_EQ(games->GetVerticalSlider()->GetValue(), 20);
    Frame();
    rowsAt(20, "listbox_snapped");

    // A press on column 1 of row 2, now at y 70 to 90.
    Mouse(SDL_MOUSEMOTION, 110, 80);
    Mouse(SDL_MOUSEBUTTONDOWN, 110, 80);
    Mouse(SDL_MOUSEBUTTONUP, 110, 80);
    EXPECT_TRUE(m_app->PumpMessages());
    EXPECT_TRUE(pressed.empty()) << "cell events come with the frame";
    Frame();
    EXPECT_EQ(pressed, (std::vector<std::string>{"1 2"}));
    loaded.reset();
}
// The font library bound to the engine for TrueType faces, and a 2D renderer made after it (its text printer
// takes the library's cursor when it is made), until the end of the test.
struct SEngineFonts
{
    FontFactory* saved = EngineState().fontFactory;
    CRenderer2D* savedEngineRenderer = EngineState().renderer2D;
    CRenderer2D* savedRenderer = g_pRenderer2D;
    std::unique_ptr<CRenderer2D> renderer;
    SEngineFonts()
    {
        FontFactory* factory = nullptr;
        EXPECT_EQ(1, Initialize(&factory, NGantrova::kFontInterfaceTag));
        EngineState().fontFactory = factory;
        renderer = std::make_unique<CRenderer2D>();
        g_pRenderer2D = renderer.get();
        EngineState().renderer2D = renderer.get();
    }
    ~SEngineFonts()
    {
        g_pRenderer2D = savedRenderer;
        EngineState().renderer2D = savedEngineRenderer;
        renderer.reset();
        EngineState().fontFactory = saved;
    }
};

const char kDejaVuSansFile[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A TrueType font 16 pixels high (ascent 12 and descent -4 by default).
void WriteSansFont(CCurrentTempFolder& folder)
{
    CK2dFileWriter font;
    font.U32(632).String(kDejaVuSansFile).String("sans16").I32(1).I32(16).I32(16).U16(0).I32(0).I32(0);
    folder.Write("sans.font", font.Bytes());
}

bool IsReddish(D3DCOLOR pixel)
{
    return ((pixel >> 16) & 0xFF) >= 0x80 && ((pixel >> 8) & 0xFF) < 0x60 && (pixel & 0xFF) < 0x80;
}

bool IsLight(D3DCOLOR pixel)
{
    return ((pixel >> 16) & 0xFF) >= 0x80 && ((pixel >> 8) & 0xFF) >= 0x80 && (pixel & 0xFF) >= 0x80;
}

// A rich-text box from a screen file, in DejaVu on the device: the red word's glyphs inside the middle piece's
// rectangle only, the border box's strips and the background inside them.
TEST_F(ScreenEndToEndTest, ARichTextBoxDrawsItsPiecesItsBorderAndItsBackground)
{
    ASSERT_TRUE(UseEngineImages());
    const SEngineFonts fonts;
    WriteSansFont(m_folder);
    constexpr std::uint32_t kText = 7004;
    constexpr std::uint32_t kBorder = 0xFF00C000u;
    constexpr std::uint32_t kBackground = 0xFF202040u;
    const std::vector<std::uint8_t> table = OneTextTable(kText, u"A <o:0xFFFF0000>red<o> word");
    ASSERT_TRUE(m_app->LoadStringTableFromMemory("rich", table.data(), static_cast<std::uint32_t>(table.size())));

    STextBoxExRecord record;
    record.font = "sans.font";
    record.stringId = kText;
    record.textColour = 0xFFFFFFFFu;
    record.backgroundColour = kBackground;
    record.horizontalAlignment = 0;
    record.verticalAlignment = 1;
    record.originX = 6;
    record.originY = 6;
    record.borderColours = {kBorder, kBorder, kBorder, kBorder};
    record.borderWidths = {2, 2, 2, 2};
    std::unique_ptr<CDrawable> loaded =
        ShowOneControl("Rich", "CTextBoxEx", "RichText", CScreenRect(20, 20, 200, 60), WriteTextBoxExRecord(record));
    ASSERT_NE(loaded, nullptr);
    auto* box = dynamic_cast<CTextBoxEx*>(g_pWindowManager->FindDrawable("RichText"));
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->GetFont(), nullptr);
    ASSERT_EQ(box->GetFont()->GetType(), CFont::TYPE_TRUETYPE);
    // The first draw lays the text out (and takes down the border box it made just before); the second
    // makes the border box again.
    Frame();
    Frame();
    Grab();

    const std::vector<CTextPiece>& pieces = box->GetPieces();
    ASSERT_EQ(pieces.size(), 3u);
    // The red word starts a space after "A", which starts the origin's 6 pixels in.
    CFont* font = box->GetFont();
    const std::int32_t wordA = font->GetTextWidth(g_pRenderer2D, u"A");
    const std::int32_t space = font->GetTextWidth(g_pRenderer2D, u"x x") - font->GetTextWidth(g_pRenderer2D, u"xx");
    EXPECT_GT(wordA, 0);
    EXPECT_GT(space, 0);
    const CScreenRect& middle = pieces[1].rect;
    EXPECT_EQ(middle.left, 6 + wordA + space);
    EXPECT_EQ(middle.top, 6);
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            if (IsReddish(Px(x, y)))
            {
                if (x >= 20 + middle.left && x < 20 + middle.right && y >= 20 + middle.top && y < 20 + middle.bottom)
                    ++inside;
                else if (++outside <= 3)
                    ADD_FAILURE() << "red outside the middle piece at " << x << "," << y;
            }
    EXPECT_GT(inside, 15) << "the red word is drawn";
    EXPECT_EQ(outside, 0);
    EXPECT_TRUE(std::any_of(m_frame.begin(), m_frame.end(), IsLight)) << "the white words are drawn";

    // The strips two pixels wide at the box's edges, the background inside them, nothing outside.
    const struct
    {
        int x, y;
        std::uint32_t colour;
    } strips[] = {
        {150, 20, kBorder}, {150, 21, kBorder}, {150, 22, kBackground},
        {20, 70, kBorder},  {21, 70, kBorder},  {22, 70, kBackground},
        {219, 70, kBorder}, {218, 70, kBorder}, {217, 70, kBackground},
        {150, 79, kBorder}, {150, 78, kBorder}, {150, 77, kBackground},
        {19, 50, 0},        {220, 50, 0},       {150, 19, 0},
        {150, 80, 0},
    };
    for (const auto& strip : strips)
        EXPECT_EQ(strip.colour & 0xFFFFFF, Px(strip.x, strip.y)) << strip.x << "," << strip.y;
    Keep("richtext_pieces");
    loaded.reset();
    m_app->UnloadStringTableFromMemory("rich");
}

// A solid static at the top left that the text flows around: its first lines start right of it, the later
// ones below it at the box's left edge.
TEST_F(ScreenEndToEndTest, RichTextFlowsAroundAGraphicAtTheTopLeft)
{
    ASSERT_TRUE(UseEngineImages());
    const SEngineFonts fonts;
    WriteSansFont(m_folder);
    constexpr std::uint32_t kBlock = 0xFF0000C0u;
    const std::vector<std::string> animations = SolidAnimations(m_folder, {{kBlock, 30, 30}});
    const std::vector<std::uint8_t> graphicBytes = WriteStaticScreen(30, 30, animations[0]);
    m_folder.Write("block.screen", std::string(graphicBytes.begin(), graphicBytes.end()));

    // The game gives the box its text and lays it out.
    STextBoxExRecord record;
    record.font = "sans.font";
    record.textColour = 0xFFFFFFFFu;
    record.horizontalAlignment = 0;
    record.verticalAlignment = 1;
    std::unique_ptr<CDrawable> made =
        ShowOneControl("Flow", "CTextBoxEx", "FlowText", CScreenRect(40, 30, 200, 140), WriteTextBoxExRecord(record));
    ASSERT_NE(made, nullptr);
    auto* box = dynamic_cast<CTextBoxEx*>(g_pWindowManager->FindDrawable("FlowText"));
    ASSERT_NE(box, nullptr);
    box->SetText(u"<gs:TEXTFLUSS_MITTEXT><g:block.screen>The sea lay calm under a grey sky while the convoy "
                 u"left the harbour of Port Royal for the long passage east");
    box->UpdateLayout();
    Frame();
    Frame();
    Grab();

    const std::vector<CTextPiece>& pieces = box->GetPieces();
    ASSERT_GT(pieces.size(), 4u);
    EXPECT_TRUE(pieces[0].IsGraphic());
    bool laterLineAtTheEdge = false;
    for (const CTextPiece& piece : pieces)
    {
        if (piece.IsGraphic())
            continue;
        if (piece.line <= 1)
            EXPECT_GE(piece.rect.left, 30) << "a piece of line " << piece.line << " beside the graphic";
        else if (piece.rect.left == 0)
            laterLineAtTheEdge = true;
    }
    EXPECT_TRUE(laterLineAtTheEdge) << "the lines below the graphic start at the left edge";

    // On screen: the block whole, text right of it in its rows, and text below it at the left.
    // The block's last column is left out: the first glyph of line 0 starts right at the block's edge, and a
    // smoothed glyph reaches a pixel to the left of its pen.
    int notBlock = 0;
    for (int y = 30; y < 60; ++y)
        for (int x = 40; x < 69; ++x)
            if (Px(x, y) != (kBlock & 0xFFFFFF) && ++notBlock <= 3)
                ADD_FAILURE() << x << "," << y << ": " << std::hex << Px(x, y) << " in the graphic";
    bool besideIt = false;
    for (int y = 30; y < 60 && !besideIt; ++y)
        for (int x = 71; x < 240 && !besideIt; ++x)
            besideIt = IsLight(Px(x, y));
    EXPECT_TRUE(besideIt);
    bool belowIt = false;
    for (int y = 66; y < 170 && !belowIt; ++y)
        for (int x = 40; x < 70 && !belowIt; ++x)
            belowIt = IsLight(Px(x, y));
    EXPECT_TRUE(belowIt);
    Keep("richtext_flow");
    made.reset();
}
} // namespace
