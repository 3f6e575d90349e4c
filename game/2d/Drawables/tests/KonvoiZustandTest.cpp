// The condition bar: its red length for orientations, maxima and values, the red end clipped to the screen with
// the renderer's clip given back, its copy, and the mended division by a maximum of 0.
#include "k2d/Src/Messages.h"

#include "KonvoiZustand.h"

#include "GameBarsFixture.h"
#include "PartMapperException.h"

#include <memory>

using namespace NK2dLib;

namespace
{
// Each orientation has its own green and red picture. The numbers pick the picture whose blit
// PartBlit spells out, so they must keep the order in which that fixture numbers the parts.
constexpr std::size_t kGreenVertical = 0;
constexpr std::size_t kRedVertical = 1;
constexpr std::size_t kGreenHorizontal = 2;
constexpr std::size_t kRedHorizontal = 3;

class KonvoiZustandTest : public GameBarsFixture
{
protected:
    // The order of the setters matters: SetMaximum alone leaves the red length as it was, so
    // SetValue comes last and works it out from the size, orientation and maximum already set.
    std::unique_ptr<CKonvoiZustand> Bar(bool vertical, std::int32_t width, std::int32_t height, std::int32_t maximum,
                                        std::int32_t value)
    {
        auto bar = std::make_unique<CKonvoiZustand>("Zustand", nullptr, -1);
        bar->SetSize(width, height);
        bar->SetVertical(vertical ? 1 : 0);
        bar->SetMaximum(maximum);
        bar->SetValue(value);
        return bar;
    }
    // The draw's blits and clip changes, from a renderer clipping nothing to (1, 2, 3, 4).
    std::vector<std::string> Drawn(CKonvoiZustand& bar, std::int32_t x, std::int32_t y)
    {
        m_renderer.SetClipMode(0);
        m_renderer.SetClipRect(1, 2, 3, 4);
        const std::vector<std::string> calls = Only(Draw(bar, x, y), {"BlitRect", "ClipMode", "ClipRect"});
        EXPECT_EQ(m_renderer.ClipMode(), 0) << "the clip mode goes back";
        const RECT clip = m_renderer.ClipRect();
        // The clip was set by its edges, while the expected rectangle is given by corner and size:
        // from (1, 2) to (3, 4) is 2 wide and 2 high.
        EXPECT_EQ(CScreenRect(clip), CScreenRect(1, 2, 2, 2)) << "the clip rectangle goes back";
        return calls;
    }
};

TEST_F(KonvoiZustandTest, TheRedLengthAndItsRectangle)
{
    // "truncated" is 99 x (7 - 4) / 7 = 42.4, cut to 42, so red starts at 99 - 42 = 57. A
    // horizontal bar has its red at the right end, a vertical one at the top: 40 x (8 - 2) / 8 =
    // 30 gives rows 0 to 30. A value above the maximum, or a maximum of 0 or less, gives no red.
    struct SCase
    {
        const char* what;
        bool vertical;
        std::int32_t extent;
        std::int32_t maximum;
        std::int32_t value;
        std::int32_t red;
        // The red rectangle as left, top, right, bottom, relative to the bar's corner; none without red.
        bool clipped;
        std::int32_t left, top, right, bottom;
    };
    // Horizontal bars are 100 x 10 at most, vertical ones 8 x 40; the red share is extent x (max - value) / max.
    const SCase cases[] = {
        {"three quarters", false, 100, 100, 75, 25, true, 75, 0, 100, 10},
        {"vertical", true, 40, 8, 2, 30, true, 0, 0, 8, 30},
        {"full", false, 100, 100, 100, 0, false, 0, 0, 0, 0},
        {"above full", false, 100, 100, 130, 0, false, 0, 0, 0, 0},
        {"no maximum", false, 100, 0, 50, 0, false, 0, 0, 0, 0},
        {"negative maximum", true, 40, -5, 2, 0, false, 0, 0, 0, 0},
        {"empty", false, 100, 100, 0, 100, true, 0, 0, 100, 10},
        {"empty vertical", true, 40, 8, 0, 40, true, 0, 0, 8, 40},
        {"truncated", false, 99, 7, 4, 42, true, 57, 0, 99, 10},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::int32_t width = c.vertical ? 8 : c.extent;
        const std::int32_t height = c.vertical ? c.extent : 10;
        std::unique_ptr<CKonvoiZustand> bar = Bar(c.vertical, width, height, c.maximum, c.value);
        EXPECT_EQ(bar->GetRedLength(), c.red);
        const std::size_t green = c.vertical ? kGreenVertical : kGreenHorizontal;
        const std::size_t red = c.vertical ? kRedVertical : kRedHorizontal;
        // The green picture is drawn whole in each case. Red is drawn whole on the same spot and
        // cut by the clip, so the pictures are never scaled to the value. Afterwards the clip
        // rectangle goes back before the mode, and without red the clip isn't touched at all.
        std::vector<std::string> expected = {PartBlit(green, 20, 30, width, height)};
        if (c.clipped)
            expected.insert(expected.end(),
                            {"ClipMode 1",
                             "ClipRect " + std::to_string(20 + c.left) + " " + std::to_string(30 + c.top) + " " +
                                 std::to_string(20 + c.right) + " " + std::to_string(30 + c.bottom),
                             PartBlit(red, 20, 30, width, height), "ClipRect 1 2 3 4", "ClipMode 0"});
        EXPECT_EQ(Drawn(*bar, 20, 30), expected);
    }
}

TEST_F(KonvoiZustandTest, TheBarIsDrawnOpaqueInModeSeven)
{
    std::unique_ptr<CKonvoiZustand> bar = Bar(false, 100, 10, 100, 75);
    // A see-through colour is left in the renderer beforehand. The bar has to set its own full
    // white, or its pictures would take on this tint and alpha.
    m_renderer.SetColor(0x40123456u);
    const std::vector<std::string> calls = Only(Draw(*bar), {"Color", "Mode"});
    const std::vector<std::string> expected = {"Mode 7", "Color FFFFFFFF", "Mode 7"};
    EXPECT_EQ(calls, expected);
}

// A new maximum waits for the next value, orientation, option or size.
TEST_F(KonvoiZustandTest, AMaximumAloneKeepsTheRedLength)
{
    // The value, orientation and size calls repeat what the bar already has. The new red length
    // therefore comes from the call itself, and a setter that returned early on an equal value
    // would leave the old length standing.
    const struct
    {
        const char* what;
        void (*apply)(CKonvoiZustand&);
    } triggers[] = {
        {"value", [](CKonvoiZustand& bar) { bar.SetValue(75); }},
        {"orientation", [](CKonvoiZustand& bar) { bar.SetVertical(0); }},
        {"option", [](CKonvoiZustand& bar) { bar.SetOption(1); }},
        {"size", [](CKonvoiZustand& bar) { bar.SetSize(100, 10); }},
    };
    for (const auto& trigger : triggers)
    {
        SCOPED_TRACE(trigger.what);
        std::unique_ptr<CKonvoiZustand> bar = Bar(false, 100, 10, 100, 75);
        bar->SetMaximum(200);
        EXPECT_EQ(bar->GetRedLength(), 25);
        bar->SetStyle(3);
        EXPECT_EQ(bar->GetRedLength(), 25) << "the style changes nothing";
        // Drawing uses the stored length too and doesn't work it out afresh: with 25 still red of
        // 100, the clip starts at 75.
        EXPECT_EQ(Only(Draw(*bar), {"ClipRect"}).front(), "ClipRect 75 0 100 10");
        // With the maximum of 200 taken up, the share is 62.5 and the fraction is dropped.
        trigger.apply(*bar);
        // 100 x (200 - 75) / 200.
        EXPECT_EQ(bar->GetRedLength(), 62);
    }
}

TEST_F(KonvoiZustandTest, AResizeMeasuresTheNewSize)
{
    std::unique_ptr<CKonvoiZustand> bar = Bar(true, 8, 40, 8, 2);
    // Here 80 x (8 - 2) / 8 = 60. The next size gives 16 x 6 / 8 = 12, where measuring the width
    // of 200 would give 150.
    bar->SetSize(8, 80);
    EXPECT_EQ(bar->GetRedLength(), 60);
    bar->SetSize(200, 16);
    EXPECT_EQ(bar->GetRedLength(), 12) << "a vertical bar measures its height";
}

TEST_F(KonvoiZustandTest, TheRedEndIsClippedToTheScreen)
{
    // Red from 785 to 860 on a screen 800 wide.
    std::unique_ptr<CKonvoiZustand> across = Bar(false, 100, 10, 100, 25);
    std::vector<std::string> calls = Drawn(*across, 760, 50);
    // The six calls are the green blit, clip mode on, the red clip, the red blit, and the old
    // rectangle and mode put back. Index 2 is thus the red clip, and the count is asserted first
    // because reading past a shorter list would be undefined.
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[2], "ClipRect 785 50 800 60");

    // A vertical bar reaching past the bottom, red above it; then one wholly red below the screen's edge.
    std::unique_ptr<CKonvoiZustand> below = Bar(true, 8, 40, 8, 0);
    // A value of 0 makes all 40 rows red, from 580 to 620, and the screen's height of 600 cuts the
    // clip there.
    calls = Drawn(*below, 10, 580);
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[2], "ClipRect 10 580 18 600");
    // At y 620 nothing of the red is left inside the screen, so the clip stays as it was. The
    // green blit is still issued.
    const std::vector<std::string> offScreen = {PartBlit(kGreenVertical, 10, 620, 8, 40)};
    EXPECT_EQ(Drawn(*below, 10, 620), offScreen) << "a red end off the screen draws no red";
}

TEST_F(KonvoiZustandTest, ACopyKeepsTheTargetsMaximum)
{
    std::unique_ptr<CKonvoiZustand> source = Bar(true, 8, 40, 8, 2);
    source->SetStyle(5);
    source->SetOption(1);
    CKonvoiZustand target("Target", nullptr, -1);
    // The differing maximum tells copying from recomputing: worked out again with 100, the red
    // length would be 40 x (100 - 2) / 100 = 39, not the source's 30.
    target.SetMaximum(100);
    source->CopyTo(&target);
    EXPECT_EQ(target.GetValue(), 2);
    EXPECT_EQ(target.GetStyle(), 5u);
    EXPECT_EQ(target.GetVertical(), 1u);
    EXPECT_EQ(target.GetRedLength(), 30) << "the red length is copied, not worked out again";
    EXPECT_EQ(target.GetOption(), 1u);
    EXPECT_EQ(target.GetMaximum(), 100);
    EXPECT_EQ(target.GetRect(), CScreenRect(0, 0, 8, 40));
}

TEST_F(KonvoiZustandTest, AScreenRecordMakesABarByNameAndById)
{
    CDrawable parent("Parent", nullptr, -1);
    for (std::uint32_t version : {13u, 10u})
    {
        SCOPED_TRACE(version);
        // From version 11 on the record names its class. The older one leaves the name empty, and
        // the id 112 has to find the class.
        CMemoryChunkStream in(ClassRecord(version >= 11 ? "CKonvoiZustand" : "", 112, {}, version, 100, 10), version);
        std::unique_ptr<CDrawable> loaded(g_pDrawableFactory->CreateFromFile(&parent, in));
        auto* bar = dynamic_cast<CKonvoiZustand*>(loaded.get());
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->GetClassName(), "CKonvoiZustand");
        EXPECT_EQ(bar->GetMaximum(), 8);
        EXPECT_EQ(bar->GetStyle(), 3u);
        EXPECT_EQ(in.Remaining(), 0u) << "the bar has no record of its own";
        bar->SetValue(6);
        // With the default maximum of 8 this is 100 x (8 - 6) / 8 = 25. It also shows that a new
        // bar is horizontal, since a vertical one would measure the height of 10 and give 2.
        EXPECT_EQ(bar->GetRedLength(), 25) << "the loaded size counts";
    }
}

class KonvoiZustandPartsTest : public GameWidgetFixture
{
};

// A part the map lacks stops the bar, which gives back the pages it had found.
TEST_F(KonvoiZustandPartsTest, AMissingPartThrowsAndLeavesNothing)
{
    // Three of the four pictures are there. Only the red horizontal one is left out, and the
    // exception must name it.
    const SSolidPage page = WriteSolidPage("three", {{"imagesSD\\menu\\Konvoi_Zustand_Gruen.vyr", 8, 40},
                                                     {"imagesSD\\menu\\Konvoi_Zustand_Rot.vyr", 8, 40},
                                                     {"imagesSD\\menu\\SchTrans_Zustand_Gruen.vyr", 100, 10}});
    CDrawable parent("Parent", nullptr, -1);
    try
    {
        CKonvoiZustand bar("Zustand", &parent, -1);
        ADD_FAILURE() << "made a bar without its red ship picture";
    }
    catch (const CPartMapperException& e)
    {
        EXPECT_EQ(e.partName, "imagesSD\\menu\\SchTrans_Zustand_Rot.vyr");
    }
    // When a constructor throws, the class's own destructor doesn't run, only those of its
    // finished bases and members. The half-made bar must still have left its parent's child list,
    // or the parent would keep a dangling pointer.
    EXPECT_EQ(parent.GetChildren(), nullptr);
    EXPECT_EQ(g_pNamedObjectRegistry->Acquire(nullptr, page.file.c_str(), 0), nullptr) << "no page is still held";
    // The factory lets the exception through to its caller. The delete is reached only if a bar is
    // made after all, which then fails the test without leaking.
    EXPECT_THROW(delete g_pDrawableFactory->CreateDrawable("CKonvoiZustand", "Zustand", nullptr), CPartMapperException);
}
} // namespace
