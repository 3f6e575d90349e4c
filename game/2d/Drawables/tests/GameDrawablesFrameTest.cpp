// The plain game drawables of a written screen on the real device of the offscreen driver and llvmpipe, read back
// from the back buffer; a failed frame is kept as a PNG beside the test folder.
#include "k2d/Src/Messages.h"

#include "AnimWrapper.h"
#include "ColorStatic.h"
#include "ControlRecords.h"
#include "ExTooltipTextBoxEx.h"
#include "GameFonts.h"
#include "GameRecords.h"
#include "GameScreenRig.h"
#include "NachrichtContainer.h"
#include "Resource.h"
#include "StretchBg.h"
#include "TextBoxEx.h"
#include "WindowManager.h"

#include <array>
#include <memory>

namespace
{
// The nine slices' colours, row by row, and their parts: corners 20 x 16, top and bottom edges 8 x 16, side
// edges 20 x 8, the centre 8 x 8.
constexpr std::uint32_t kSliceColours[9] = {0xFFC00000u, 0xFF00C000u, 0xFF0000C0u, 0xFFC0C000u, 0xFF404040u,
                                            0xFF00C0C0u, 0xFFC000C0u, 0xFF806020u, 0xFF2080F0u};
constexpr std::int32_t kSliceWidths[9] = {20, 8, 20, 20, 8, 20, 20, 8, 20};
constexpr std::int32_t kSliceHeights[9] = {16, 16, 16, 8, 8, 8, 16, 16, 16};
// White, so that a tint modulated into it gives the tint's own colour, which the blend check after
// the tinting relies on.
constexpr std::uint32_t kSymbol = 0xFFFFFFFFu;
// Differs from each slice colour and from the symbol, so a count of it over the panel finds the
// mark's pixels and no others.
constexpr std::uint32_t kMark = 0xFF10A0E0u;
constexpr std::uint32_t kParchment = 0xFFF0E0C0u;

// Fixture whose page carries the parts that both kinds of check draw from. A test calls Frame,
// copies BackBuffer into m_frame, and only then uses Count, At or KeepWhole, since these read the
// last copy and not the device.
class GameDrawablesFrameTest : public GameScreenRig
{
protected:
    void SetUp() override
    {
        GameScreenRig::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this test the
        // page would be written on a rig that is half set up.
        if (HasFatalFailure())
            return;
        std::vector<SSolidPart> parts;
        // The order of the parts is their index: slices 0 to 8, then the symbol as 9 and the mark
        // as 10. The tests use these numbers for the panel's record and for m_page.animations, so
        // a new part belongs at the end.
        for (int s = 0; s < 9; ++s)
            parts.push_back({"slice" + std::to_string(s), kSliceWidths[s], kSliceHeights[s], kSliceColours[s]});
        parts.push_back({"symbol", 40, 24, kSymbol});
        parts.push_back({"mark", 16, 16, kMark});
        m_page = WriteSolidPage("harbour", parts, {.animations = true});
    }

    // Pixels of one colour inside the rectangle of the grabbed frame.
    int Count(const NK2dLib::CScreenRect& rect, std::uint32_t colour) const
    {
        // Right and bottom are exclusive, so a rectangle 40 x 24 gives at most 960. Only the
        // expected colour loses its alpha; the frame's pixels are compared as they are and match
        // only with a zero top byte.
        int found = 0;
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x)
                found += At(x, y) == (colour & 0xFFFFFFu) ? 1 : 0;
        return found;
    }
    // The frame is stored row by row at the back buffer's full width, not the screen's 320. There
    // is no range check, so x and y must lie inside the back buffer.
    std::uint32_t At(int x, int y) const { return m_frame[static_cast<std::size_t>(y * kBackBufferWidth + x)]; }
    void KeepWhole(const char* name) const { KeepFrame(name, m_frame, kBackBufferWidth, 320, 200); }

    SSolidPage m_page;
};

// Slice s's place inside the panel, from the layout's rules: corners at their own size, edges and centre between.
NK2dLib::CScreenRect SliceRect(int s, std::int32_t width, std::int32_t height)
{
    // Slices count row by row, so s % 3 is the column and s / 3 the row. Slice 5 in a panel of 200
    // x 120 is column 2, row 1: left 180, top 16, 20 wide and 120 - 32 = 88 high. The panel must
    // be larger than 40 x 32, or the middle slices have no area.
    const std::int32_t left[3] = {0, 20, width - 20};
    const std::int32_t top[3] = {0, 16, height - 16};
    const std::int32_t widths[3] = {20, width - 40, 20};
    const std::int32_t heights[3] = {16, height - 32, 16};
    return NK2dLib::CScreenRect(left[s % 3], top[s / 3], widths[s % 3], heights[s / 3]);
}

// Takes four frames of one screen: the panel alone, the untinted symbol and the mark over it, the
// symbol tinted, and the panel resized. Each stage builds on the state the one before it left, so
// their order matters.
TEST_F(GameDrawablesFrameTest, APanelATintedSymbolAndAnAnimationOnTheDevice)
{
    using namespace NK2dLib;
    SScreenDrawable screen;
    screen.className = "CScreen";
    screen.windowName = "Harbour";
    screen.isScreen = true;
    screen.width = 320;
    screen.height = 200;
    SScreenDrawable panel;
    panel.className = "CStretchBg";
    panel.windowName = "Panel";
    panel.x = 10;
    panel.y = 10;
    panel.width = 200;
    panel.height = 120;
    std::array<std::string, 9> pages;
    std::array<std::int32_t, 9> parts{};
    for (int s = 0; s < 9; ++s)
    {
        // The record takes a page and a part for each slice; here all nine name the same page and
        // differ only in the part.
        pages[static_cast<std::size_t>(s)] = m_page.file;
        parts[static_cast<std::size_t>(s)] = s;
    }
    panel.ownData = WriteStretchBgRecord(pages, parts);
    SScreenDrawable symbol;
    symbol.className = "CColorStatic";
    symbol.windowName = "Symbol";
    symbol.x = 60;
    symbol.y = 50;
    symbol.width = 40;
    symbol.height = 24;
    symbol.ownData = WriteStaticRecord(m_page.animations[9]);
    SScreenDrawable wrapper;
    wrapper.className = "CAnimWrapper";
    wrapper.windowName = "Wrapper";
    wrapper.x = 150;
    wrapper.y = 60;
    wrapper.width = 16;
    wrapper.height = 16;
    // The records are copied here, so they must be complete by now. The panel comes first because
    // the symbol and the mark lie on its centre slice and are expected to show over it.
    screen.children = {panel, symbol, wrapper};
    const std::vector<std::uint8_t> bytes = WriteScreenFile(screen);
    m_folder.Write("harbour.screen", std::string(bytes.begin(), bytes.end()));
    std::unique_ptr<CDrawable> loaded(g_pDrawableFactory->LoadScreenFile("harbour.screen", nullptr));
    ASSERT_NE(loaded, nullptr);
    loaded->Create();
    // The cast gives null both for a name that is not found and for a widget of another class, so
    // the one assertion below covers both. The pointers do not own the widgets, which live as long
    // as the loaded screen.
    auto* bg = dynamic_cast<CStretchBg*>(g_pWindowManager->FindDrawable("Panel"));
    auto* tint = dynamic_cast<CColorStatic*>(g_pWindowManager->FindDrawable("Symbol"));
    auto* anim = dynamic_cast<CAnimWrapper*>(g_pWindowManager->FindDrawable("Wrapper"));
    ASSERT_TRUE(bg && tint && anim);
    tint->GetAnimation().SetCurrentFrame(0);
    // The wrapper was written without data of its own, so its animation is loaded by hand, from
    // part 10, the mark.
    ASSERT_TRUE(anim->GetAnimation().Load(m_page.animations[10].c_str()));
    anim->GetAnimation().SetCurrentFrame(0);

    // The panel alone: every slice's colour fills exactly its place.
    tint->SetVisible(false);
    // Left visible, the symbol and the mark would hide 960 and 256 of the centre slice's 160 x 88
    // pixels and its exact count would fail.
    anim->SetVisible(false);
    Frame();
    m_frame = BackBuffer();
    KeepWhole("game_panel");
    for (int s = 0; s < 9; ++s)
    {
        // SliceRect counts from the panel's corner, so the panel's position is added: slice 8 at
        // (180, 104) is looked for at (190, 114).
        const CScreenRect place = SliceRect(s, 200, 120) + CScreenPoint(10, 10);
        EXPECT_EQ(Count(place, kSliceColours[s]), place.Width() * place.Height()) << "slice " << s;
    }
    EXPECT_EQ(Count(CScreenRect(10, 10, 200, 120), 0), 0) << "the panel is covered";
    EXPECT_EQ(Count(CScreenRect(0, 0, 320, 10), 0), 320 * 10) << "nothing above it";
    EXPECT_EQ(Count(CScreenRect(210, 0, 110, 200), 0), 110 * 200) << "nothing right of it";
    EXPECT_EQ(Count(CScreenRect(0, 130, 320, 70), 0), 320 * 70) << "nothing below it";

    // The symbol untinted, then tinted half-transparent red: the frames differ exactly inside the symbol.
    tint->SetVisible(true);
    anim->SetVisible(true);
    tint->GetAnimation().SetCurrentFrame(0);
    Frame();
    m_frame = BackBuffer();
    KeepWhole("game_symbol_untinted");
    // A copy, because the next grab overwrites m_frame and the comparison needs both frames.
    const std::vector<D3DCOLOR> untinted = m_frame;
    const CScreenRect symbolPlace(60, 50, 40, 24);
    EXPECT_EQ(Count(symbolPlace, kSymbol), 40 * 24);
    EXPECT_EQ(Count(CScreenRect(150, 60, 16, 16), kMark), 16 * 16) << "the animation at its corner";
    tint->SetColor(0x80FF0000u);
    Frame();
    m_frame = BackBuffer();
    KeepWhole("game_symbol_tinted");
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
        {
            const bool differs = At(x, y) != untinted[static_cast<std::size_t>(y * kBackBufferWidth + x)];
            const bool in = x >= 60 && x < 100 && y >= 50 && y < 74;
            (in ? inside : outside) += differs ? 1 : 0;
        }
    EXPECT_EQ(inside, 40 * 24) << "every pixel of the symbol is tinted";
    EXPECT_EQ(outside, 0) << "nothing else is";
    // White modulated by the half-transparent red, blended half over the centre slice.
    const std::uint32_t over = At(70, 60);
    // The centre's channels are 0x40 = 64, so red should be (255 + 64) / 2 = 159 and green and
    // blue 64 / 2 = 32. The tolerance of 2 takes up the rounding and that 0x80 is slightly more
    // than half of 255.
    const std::uint32_t centre = kSliceColours[4] & 0xFFFFFFu;
    const auto channel = [](std::uint32_t colour, int shift) { return static_cast<int>((colour >> shift) & 0xFF); };
    EXPECT_NEAR(channel(over, 16), (255 + channel(centre, 16)) / 2, 2);
    EXPECT_NEAR(channel(over, 8), channel(centre, 8) / 2, 2);
    EXPECT_NEAR(channel(over, 0), channel(centre, 0) / 2, 2);
    // The mark is drawn after the symbol, so a tint that stayed in force beyond its own widget
    // would change this count.
    EXPECT_EQ(Count(CScreenRect(150, 60, 16, 16), kMark), 16 * 16) << "the animation after it keeps its colour";

    // Resized to 300 x 150: the right and bottom slices move, the corners keep their size.
    bg->SetSize(300, 150);
    Frame();
    m_frame = BackBuffer();
    KeepWhole("game_panel_resized");
    for (int s : {0, 2, 6, 8})
    {
        const CScreenRect place = SliceRect(s, 300, 150) + CScreenPoint(10, 10);
        EXPECT_EQ(place.Width() * place.Height(), 20 * 16);
        EXPECT_EQ(Count(place, kSliceColours[s]), 20 * 16) << "corner " << s;
    }
    // The centre, slice 4, is left out because the symbol and the mark still cover part of it.
    for (int s : {1, 3, 5, 7})
    {
        const CScreenRect place = SliceRect(s, 300, 150) + CScreenPoint(10, 10);
        EXPECT_EQ(Count(place, kSliceColours[s]), place.Width() * place.Height()) << "edge " << s;
    }
    EXPECT_EQ(At(290, 20), kSliceColours[2] & 0xFFFFFFu) << "the top-right corner moved to x 290";
    EXPECT_EQ(At(200, 150), kSliceColours[7] & 0xFFFFFFu) << "the bottom edge moved down to y 144";
    EXPECT_EQ(Count(CScreenRect(310, 0, 10, 200), 0), 10 * 200);
}

// The tooltip borrows its looks from a hidden text box of the screen and its text from the widget
// under the mouse. The test checks that nothing shows before the delay, then measures the box
// pixel by pixel.
TEST_F(GameDrawablesFrameTest, TheRichTooltipShowsItsTextBelowTheMouseAfterTheDelay)
{
    using namespace NK2dLib;
    WriteGameFonts();
    const CResourceRef font = AcquireGameFont(kGameFont12);
    ASSERT_NE(font.Get(), nullptr);
    STextBoxExRecord style;
    style.font = font.Get()->GetName();
    style.textColour = 0xFF000000u;
    style.backgroundColour = kParchment;
    style.horizontalAlignment = 0;
    style.verticalAlignment = 1;
    SScreenDrawable screen;
    screen.className = "CScreen";
    screen.windowName = "Map";
    screen.isScreen = true;
    screen.width = 320;
    screen.height = 200;
    SScreenDrawable layout;
    layout.className = "CTextBoxEx";
    layout.windowName = "KK_ToolTipLayout";
    layout.flags = 1;
    layout.width = 150;
    layout.height = 20;
    layout.ownData = WriteTextBoxExRecord(style);
    SScreenDrawable town;
    town.className = "CNachrichtContainer";
    town.windowName = "Havanna";
    town.x = 40;
    town.y = 40;
    town.width = 60;
    town.height = 40;
    screen.children = {layout, town};
    const std::vector<std::uint8_t> bytes = WriteScreenFile(screen);
    m_folder.Write("map.screen", std::string(bytes.begin(), bytes.end()));
    std::unique_ptr<CDrawable> loaded(g_pDrawableFactory->LoadScreenFile("map.screen", nullptr));
    ASSERT_NE(loaded, nullptr);
    loaded->Create();
    auto* layoutBox = dynamic_cast<CTextBoxEx*>(g_pWindowManager->FindDrawable("KK_ToolTipLayout"));
    CDrawable* havanna = g_pWindowManager->FindDrawable("Havanna");
    ASSERT_TRUE(layoutBox && havanna);
    // Were the layout box itself showing, its parchment would be counted in the check that nothing
    // appears before the delay.
    EXPECT_FALSE(layoutBox->IsVisible());
    havanna->SetTooltipText(u"Havanna<n>Spain");

    // The factory knows the class as CExTooltip, though the object is a CExTooltipTextBoxEx. The
    // test owns it through this pointer; the window manager is only handed the raw one.
    std::unique_ptr<CDrawable> made(g_pDrawableFactory->CreateDrawable("CExTooltip", "StormhelmExTooltip", nullptr));
    auto* tooltip = dynamic_cast<CExTooltipTextBoxEx*>(made.get());
    ASSERT_NE(tooltip, nullptr);
    tooltip->CopyTextBoxFrom(layoutBox);
    CScreenRect bounds;
    bounds.right = 800;
    bounds.bottom = 600;
    tooltip->SetBoundingRect(bounds);
    g_pWindowManager->SetTooltip(tooltip);
    g_pWindowManager->SetTooltipDelay(500);

    Frame();
    // The point lies inside the town, which spans 40 to 99 across and 40 to 79 down. It also fixes
    // where the box is expected: left at 60, top at 50 + 32 = 82.
    Mouse(SDL_MOUSEMOTION, 60, 50);
    EXPECT_TRUE(m_app->PumpMessages());
    Frame(16);
    // 16 + 400 = 416 since the mouse moved, still short of the delay of 500; the next two frames
    // bring it to 516 and 532.
    Frame(400);
    m_frame = BackBuffer();
    EXPECT_FALSE(tooltip->IsVisible());
    EXPECT_EQ(Count(CScreenRect(0, 0, 320, 200), kParchment), 0) << "not before the delay";
    Frame(100);
    Frame(16);
    m_frame = BackBuffer();
    KeepWhole("game_ex_tooltip");
    ASSERT_TRUE(tooltip->IsVisible());
    // Two lines of 12 and 13 pixels and 5 below: a box of 150 x 30 at the mouse, 32 pixels down.
    const CScreenRect box(60, 82, 150, 30);
    // The text box's rectangle is relative to the tooltip, hence the zero corner. The width equals
    // the layout's 150, while the height follows the text and not the layout's 20.
    EXPECT_EQ(tooltip->GetTextBox()->GetRect(), CScreenRect(0, 0, 150, 30));
    const int parchment = Count(box, kParchment);
    // The empty frame is black too, so ink alone would not prove a box; the parchment count of
    // more than 2250 of the 4500 pixels does.
    const int ink = Count(box, 0xFF000000u);
    EXPECT_GT(parchment, 150 * 30 / 2);
    EXPECT_GE(ink, 6 * 12 * 5) << "at least the five characters of the second line in black blocks";
    EXPECT_EQ(parchment + ink, 150 * 30) << "the box is all parchment and text";
    EXPECT_EQ(Count(CScreenRect(60, 81, 150, 1), kParchment), 0) << "nothing above the box";
    EXPECT_EQ(Count(CScreenRect(210, 82, 1, 30), kParchment), 0) << "nothing right of it";
    // The tooltip is destroyed at the end of this test, so the window manager, which outlives it,
    // must let go of the pointer first.
    g_pWindowManager->SetTooltip(nullptr);
}
} // namespace
