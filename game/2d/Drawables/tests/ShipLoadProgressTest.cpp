// The battle overlays' loading bar: what it draws for maxima and values, the values it refuses, and its copy.
#include "k2d/Src/Messages.h"

#include "ShipLoadProgress.h"

#include "GameWidgetFixture.h"

#include <memory>

using namespace NK2dLib;

namespace
{
// Adds nothing to the fixture; it gives these tests their own suite name.
class ShipLoadProgressTest : public GameWidgetFixture
{
};

TEST_F(ShipLoadProgressTest, TheBarIsTheValuesShareOverTheBackground)
{
    struct SCase
    {
        const char* what;
        std::int32_t maximum;
        std::int32_t value;
        std::int32_t width;
        // The bar's width, or -1 when nothing is drawn.
        std::int32_t bar;
    };
    // The bar is width x value / maximum in whole numbers: 100 x 3 / 10 = 30 and 100 x 1 / 3 = 33.
    // In the last row -5 is not above -4 and so is accepted, yet nothing is drawn because the
    // maximum isn't positive.
    const SCase cases[] = {
        {"three of ten", 10, 3, 100, 30}, {"none", 10, 0, 100, 0},       {"full", 10, 10, 100, 100},
        {"truncated", 3, 1, 100, 33},     {"no maximum", 0, 0, 100, -1}, {"negative maximum", -4, -5, 100, -1},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        CShipLoadProgress bar("Load", nullptr, -1);
        bar.SetSize(c.width, 8);
        // The maximum has to come before the value. It starts at 0, so a value of 3 set first
        // would be refused.
        bar.SetMaximum(c.maximum);
        bar.SetValue(c.value);
        std::vector<std::string> expected;
        // A value of 0 still draws the background and then a bar of width 0. Without a positive
        // maximum not even the background is drawn.
        if (c.bar >= 0)
            expected = {"Color A0000000", "Mode 6", "DrawRect 40 50 " + std::to_string(c.width) + " 8",
                        "Color A0C80000", "DrawRect 40 50 " + std::to_string(c.bar) + " 8"};
        EXPECT_EQ(Draw(bar, 40, 50), expected);
    }
}

TEST_F(ShipLoadProgressTest, AValueAboveTheMaximumIsIgnored)
{
    CShipLoadProgress bar("Load", nullptr, -1);
    EXPECT_EQ(bar.GetMaximum(), 0);
    EXPECT_EQ(bar.GetValue(), 0);
    bar.SetValue(1);
    EXPECT_EQ(bar.GetValue(), 0) << "nothing is above a maximum of 0";
    bar.SetMaximum(10);
    bar.SetValue(3);
    // One above the maximum is refused and leaves the 3 standing instead of being cut down to 10;
    // the maximum itself is accepted below.
    bar.SetValue(11);
    EXPECT_EQ(bar.GetValue(), 3);
    bar.SetValue(10);
    EXPECT_EQ(bar.GetValue(), 10);
    // A maximum lowered below the value hides the bar until a value fits again.
    bar.SetSize(100, 8);
    // Lowering the maximum doesn't touch the stored 10. As that is now above 5, the whole drawing
    // is left out, background included.
    bar.SetMaximum(5);
    EXPECT_TRUE(Draw(bar).empty());
}

TEST_F(ShipLoadProgressTest, ACopyCarriesAllFour)
{
    CShipLoadProgress source("Load", nullptr, -1);
    source.SetSize(60, 6);
    source.SetMaximum(10);
    source.SetValue(7);
    CShipLoadProgress target("Copy", nullptr, -1);
    source.CopyTo(&target);
    EXPECT_EQ(target.GetMaximum(), 10);
    EXPECT_EQ(target.GetValue(), 7);
    EXPECT_EQ(target.GetBackgroundColor(), 0xA0000000u);
    EXPECT_EQ(target.GetBarColor(), 0xA0C80000u);
    EXPECT_EQ(target.GetRect(), CScreenRect(0, 0, 60, 6));
    // Drawn from the copied values: 60 x 7 / 10 = 42.
    const std::vector<std::string> expected = {"Color A0000000", "Mode 6", "DrawRect 0 0 60 6", "Color A0C80000",
                                               "DrawRect 0 0 42 6"};
    EXPECT_EQ(Draw(target), expected);
    // Made without a parent, so the pointer here is its owner.
    std::unique_ptr<CDrawable> made(g_pDrawableFactory->CreateDrawable("CShipLoadProgress", "Made", nullptr));
    ASSERT_NE(dynamic_cast<CShipLoadProgress*>(made.get()), nullptr);
    // The class reports its base's name, which is why the type is checked with a cast above.
    EXPECT_EQ(made->GetClassName(), "CDrawable");
}
} // namespace
