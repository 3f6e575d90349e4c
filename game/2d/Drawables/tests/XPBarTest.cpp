// The experience bar: its range and value, the layout of fill and bubble, the drawing in its five steps with the
// fill cut to the screen, and the flash stepped by 100 ms frames.
#include "k2d/Src/Messages.h"

#include "XPBar.h"

#include "GameBarsFixture.h"
#include "IBaseException.h"

#include <memory>

using namespace NK2dLib;

namespace
{
// Part numbers on the fixture's page, as PartBlit takes them.
constexpr std::size_t kBubble = 4;
constexpr std::size_t kBackground = 5;
constexpr std::size_t kBar = 6;

// Makes bars at a known value with no flash running, and steps them by whole frames.
class XPBarTest : public GameBarsFixture
{
protected:
    // A bar over 0 to 200 at the value, reached without a flash.
    std::unique_ptr<CXPBar> Bar(std::int32_t value)
    {
        auto bar = std::make_unique<CXPBar>("S0000_SM_Minimap_XP_Bar", nullptr, -1);
        // The first range lifts the new bar's value to its minimum, for example 50, and the second
        // widens the range around it. SetValue would reach the same value but start a flash.
        bar->SetRange(value, 200);
        bar->SetRange(0, 200);
        EXPECT_EQ(bar->GetValue(), value);
        EXPECT_EQ(bar->GetFlashFlags(), 0);
        return bar;
    }
    // Frames of 100 ms, each ending with the bar's draw end.
    void Frames(CXPBar& bar, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            NextFrame(100);
            // The flash moves at the draw end, so a frame without it would leave the alpha as it
            // was.
            DrawEnd(bar);
        }
    }
};

TEST_F(XPBarTest, TheRangeTakesTheSmallerAsItsMinimum)
{
    CXPBar bar("Bar", nullptr, -1);
    EXPECT_EQ(bar.GetClassName(), "CDrawable");
    bar.SetRange(200, 100);
    EXPECT_EQ(bar.GetMinimum(), 100);
    EXPECT_EQ(bar.GetMaximum(), 200);
    EXPECT_EQ(bar.GetValue(), 100) << "the value is clamped into the range";
    EXPECT_EQ(bar.GetFlashFlags(), 0) << "without a flash";
    // This time the clamping goes downwards, from 100 to the new maximum 50.
    bar.SetRange(20, 50);
    EXPECT_EQ(bar.GetValue(), 50);
}

TEST_F(XPBarTest, TheFillAndTheBubbleFollowTheValue)
{
    // The bar part is 100 wide and 6 high, the bubble 10 wide: 50 of 200 fills 25, the bubble's middle on its end.
    std::unique_ptr<CXPBar> bar = Bar(50);
    EXPECT_EQ(bar->GetFillRect(), CScreenRect(0, 0, 25, 6));
    EXPECT_EQ(bar->GetBubblePosition(), CScreenPoint(20, -2));
    bar->SetValue(133);
    EXPECT_EQ(bar->GetFillRect(), CScreenRect(0, 0, 66, 6)) << "133 x 100 / 200, truncated";
    // The fill ends at 66 and half the bubble's width is 5, so the bubble starts at 61.
    EXPECT_EQ(bar->GetBubblePosition(), CScreenPoint(61, -2));
    bar->SetRange(100, 300);
    EXPECT_EQ(bar->GetFillRect(), CScreenRect(0, 0, 16, 6)) << "(133 - 100) x 100 / 200";

    // An empty range divides by nothing: the bar keeps what it showed.
    bar->SetRange(70, 70);
    EXPECT_EQ(bar->GetValue(), 70);
    EXPECT_EQ(bar->GetFillRect(), CScreenRect(0, 0, 16, 6));
    // The bubble keeps its place with the fill: 16 - 5 = 11.
    EXPECT_EQ(bar->GetBubblePosition(), CScreenPoint(11, -2));
}

TEST_F(XPBarTest, OnlyANewValueInsideTheRangeFlashes)
{
    struct SCase
    {
        const char* what;
        std::int32_t value;
        std::int32_t taken;
        bool flashes;
    };
    // A value outside the range is clamped and taken, but it does not flash even where it changes
    // the bar, as 300 does by moving it from 50 to 200. The maximum itself counts as inside.
    const SCase cases[] = {
        {"the same value", 50, 50, false},      {"a new value", 120, 120, true},     {"the maximum", 200, 200, true},
        {"above the maximum", 300, 200, false}, {"below the minimum", -5, 0, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::unique_ptr<CXPBar> bar = Bar(50);
        EXPECT_EQ(bar->SetValue(c.value), c.taken);
        EXPECT_EQ(bar->GetValue(), c.taken);
        EXPECT_EQ(bar->GetFlashFlags(), c.flashes ? 1 : 0);
        // SetValue only marks the flash as running; the alpha waits for the first draw end.
        EXPECT_EQ(bar->GetFlashAlpha(), 0);
    }
}

TEST_F(XPBarTest, TheDrawingGoesBackgroundBarFlashBubble)
{
    std::unique_ptr<CXPBar> bar = Bar(50);
    bar->StartFlash();
    Frames(*bar, 2);
    EXPECT_EQ(bar->GetFlashAlpha(), 100);
    // Gives the renderer a known clip state, so that the entries after the bar show that exactly
    // this state is put back.
    m_renderer.SetClipMode(0);
    m_renderer.SetClipRect(0, 0, 0, 0);
    // Everything is offset by the draw position 40, 50: the fill of 25 by 6 clips to 65, 56, the
    // flash lies one pixel in, and the bubble at 20, -2 lands on 60, 48. The clip is undone before
    // the flash, which would otherwise be cut to the fill. The alpha 100 is hex 64.
    const std::vector<std::string> expected = {
        "Mode 7",
        "Color FFFFFFFF",
        "SourceImage bars.vyr",
        PartBlit(kBackground, 40, 50),
        "ClipMode 1",
        "ClipRect 40 50 65 56",
        "SourceImage bars.vyr",
        PartBlit(kBar, 40, 50),
        "ClipRect 0 0 0 0",
        "ClipMode 0",
        "Mode 7",
        "Color 64FFFFFF",
        "SourceImage images\\XPBar Flash.vyr",
        "BlitAll 41 51",
        "Mode 7",
        "Color FFFFFFFF",
        "SourceImage bars.vyr",
        PartBlit(kBubble, 60, 48),
    };
    EXPECT_EQ(Draw(*bar, 40, 50), expected);
}

TEST_F(XPBarTest, TheMinimumDrawsNoBar)
{
    std::unique_ptr<CXPBar> bar = Bar(0);
    EXPECT_EQ(bar->GetFillRect().Width(), 0);
    const std::vector<std::string> still = {PartBlit(kBackground, 0, 0), PartBlit(kBubble, -5, -2)};
    EXPECT_EQ(Only(Draw(*bar), {"BlitRect", "BlitAll", "Clip"}), still);
    // A running flash is drawn even before its first step, while its alpha is still 0, and it does
    // not depend on the fill.
    bar->StartFlash();
    const std::vector<std::string> flashing = {PartBlit(kBackground, 0, 0), "BlitAll 1 1", PartBlit(kBubble, -5, -2)};
    EXPECT_EQ(Only(Draw(*bar), {"BlitRect", "BlitAll", "Clip"}), flashing);
}

TEST_F(XPBarTest, TheFillIsCutToTheScreenBeforeItClips)
{
    std::unique_ptr<CXPBar> bar = Bar(50);
    // Unclipped the fill would reach 815, 602; the screen ends at 800, 600. The first entry is the
    // clip mode, the second the rectangle.
    std::vector<std::string> clips = Only(Draw(*bar, 790, 596), {"ClipRect", "ClipMode 1"});
    ASSERT_FALSE(clips.empty());
    EXPECT_EQ(clips[1], "ClipRect 790 596 800 600");
    EXPECT_TRUE(Only(Draw(*bar, 820, 50), {"ClipMode", "ClipRect"}).empty()) << "no fill on the screen, no clip";
}

TEST_F(XPBarTest, AFlashRisesFourTimesAndFallsThreeTimes)
{
    std::unique_ptr<CXPBar> bar = Bar(50);
    bar->SetValue(60);
    ASSERT_EQ(bar->GetFlashFlags(), 1);
    // 100 ms frames move the alpha by 50: up in 6 frames (50 ... 250, then 255 and turning), down in 6 (205 ... 5,
    // then 0 and turning); seven such halves end the flash after 42 frames.
    Frames(*bar, 5);
    EXPECT_EQ(bar->GetFlashAlpha(), 250);
    // Bit 0 says that a flash runs, bit 1 that it falls, and the bits from 2 up count the turns.
    EXPECT_EQ(bar->GetFlashFlags(), 1);
    Frames(*bar, 1);
    EXPECT_EQ(bar->GetFlashAlpha(), 255);
    EXPECT_EQ(bar->GetFlashFlags(), 1 | 2 | 1 << 2) << "falling after one turn";
    Frames(*bar, 5);
    EXPECT_EQ(bar->GetFlashAlpha(), 5);
    Frames(*bar, 1);
    EXPECT_EQ(bar->GetFlashAlpha(), 0);
    EXPECT_EQ(bar->GetFlashFlags(), 1 | 2 << 2) << "rising again after two turns";
    // 12 + 29 = 41 frames: six halves of 6 frames each, then five steps up to 250.
    Frames(*bar, 29);
    EXPECT_EQ(bar->GetFlashAlpha(), 250) << "the fourth rise, a frame before its top";
    EXPECT_EQ(bar->GetFlashFlags(), 1 | 6 << 2);
    // The seventh turn ends the flash, so the alpha goes to 0 instead of staying at 255, and all
    // flags are cleared.
    Frames(*bar, 1);
    EXPECT_EQ(bar->GetFlashAlpha(), 0);
    EXPECT_EQ(bar->GetFlashFlags(), 0);
    Frames(*bar, 3);
    EXPECT_EQ(bar->GetFlashAlpha(), 0) << "an ended flash stays still";

    // Nothing steps without its draw end, and the draw itself steps nothing.
    bar->StartFlash();
    // Time passes and the bar is drawn, but without a draw end the alpha must stay at 0.
    NextFrame(100);
    Draw(*bar);
    EXPECT_EQ(bar->GetFlashAlpha(), 0);
}

class XPBarWithoutFlashTest : public GameBarsFixture
{
protected:
    void SetUp() override
    {
        // Named before the base SetUp, so that the fixture already leaves the image out when it
        // prepares its files.
        m_leftOut = {"images/XPBar Flash.vyr"};
        GameBarsFixture::SetUp();
    }
};

TEST_F(XPBarWithoutFlashTest, AMissingFlashImageThrowsTheEnginesException)
{
    // The parent lives outside the try block, so its list of children can still be looked at after
    // the failure.
    CDrawable parent("Parent", nullptr, -1);
    try
    {
        // A constructor that throws does not get its own destructor run; what it has taken by then
        // must be given back by its bases and members or before the throw.
        CXPBar bar("Bar", &parent, -1);
        ADD_FAILURE() << "made a bar without its flash";
    }
    catch (NGantrova::IBaseException* e)
    {
        e->Delete();
    }
    // The half-made bar must have left its parent, which would otherwise keep a pointer to a
    // destroyed child.
    EXPECT_EQ(parent.GetChildren(), nullptr);
    EXPECT_EQ(g_pNamedObjectRegistry->Acquire(nullptr, m_page.file.c_str(), 0), nullptr) << "its parts went back";
}
} // namespace
