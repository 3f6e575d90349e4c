// The credits on the simulated clock: the box fading in, the page scrolling through it with its lines fading at
// both edges, the logos fading in, held and fading out, and the page again.

#include "FrontEndFixture.h"

#include "ControlRecords.h"
#include "CreditsScreen.h"
#include "DynamicImg.h"
#include "ScrollObject.h"
#include "TextBox.h"
#include "TimerManager.h"

#include <list>
#include <string>

using namespace NK2dLib;

namespace
{
class CreditsScreenTest : public FrontEndFixture
{
protected:
    // The credits with a box of that colour over the sample world's page.
    void MountCreditsWithBox(std::uint32_t boxColour)
    {
        STextBoxRecord box;
        box.backgroundColour = boxColour;
        box.borderColours = {0, 0, 0, 0};
        SScreenDrawable boxDrawable = TextBoxDrawable("CR_ScrollBox_New", 400, 300, box, 13);
        boxDrawable.x = 100;
        boxDrawable.y = 50;
        MountScreens({{"Credits_800x600.screen",
                       NSampleWorld::NLayout::Screen(
                           "Credits", 600, 500,
                           {boxDrawable, NSampleWorld::NLayout::Button("CR_Zurueck", {240, 440, 120, 32}, 5112)})}});
    }
    // Frames of the interval until the condition holds: their count, or -1 after the limit.
    template <class F> int FramesUntil(std::uint32_t interval, int limit, F done)
    {
        for (int frames = 0; frames <= limit; ++frames)
        {
            if (done())
                return frames;
            Frame(interval);
        }
        return -1;
    }
};

TEST_F(CreditsScreenTest, TheSampleLayoutsHoldEveryControlTheCreditsBind)
{
    OpenFrontEnd(0);
    ExpectCompleteLayout([] { return new CCreditsScreen; });
}

TEST_F(CreditsScreenTest, ALinesAlphaFollowsItsPlaceInTheTwoBands)
{
    // Page 480 high, range 860: the fade-in band is y + s below 580, the fade-out band s + y + h above 760.
    struct SCase
    {
        const char* name;
        std::int32_t y, h, s;
        std::uint8_t alpha;
    };
    const SCase cases[] = {
        {"50 pixels into the fade-in band", 0, 24, 530, 127},
        {"at the fade-in band's start", 0, 24, 480, 0},
        {"above the band's start", 0, 24, 100, 0},
        {"between the bands", 120, 24, 500, 255},
        {"30 pixels into the fade-out band", 120, 24, 646, 178},
        {"past the fade-out band", 400, 24, 800, 0},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(CCreditsScreen::LineAlpha(c.y, c.h, c.s, 480, 860), c.alpha) << c.name;
}

TEST_F(CreditsScreenTest, ABoxOfAlphaZeroScrollsAfterTheFirstTickAndOneOf255EndsAt254)
{
    struct SCase
    {
        std::uint32_t colour;
        int ticks;
        std::uint32_t endColour;
    };
    const SCase cases[] = {{0x00FFF8E0u, 1, 0x00FFF8E0u}, {0xFFFFF8E0u, 255, 0xFEFFF8E0u}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.colour);
        MountCreditsWithBox(c.colour);
        CCreditsScreen credits;
        credits.Init(nullptr);
        ASSERT_NE(credits.GetBox(), nullptr);
        ASSERT_NE(credits.GetBoxFadeTimer(), nullptr);
        EXPECT_EQ(credits.GetBoxAlpha(), c.colour >> 24);
        EXPECT_EQ(FramesUntil(7, 400, [&] { return credits.GetBoxFadeTimer() == nullptr; }), c.ticks);
        EXPECT_EQ(credits.GetBox()->GetBackgroundColor(), c.endColour);
        EXPECT_EQ(credits.GetScroller()->GetMode(), CScrollObject::MODE_UP);
        credits.Close();
        Frame(0);
    }
}

TEST_F(CreditsScreenTest, TheBoxThePageTheLogosAndThePageAgainFollowEachOther)
{
    MenuNavigator* navigator = OpenFrontEnd(8);
    ASSERT_NE(navigator, nullptr);
    CCreditsScreen* credits = navigator->GetCredits();
    ASSERT_NE(credits, nullptr);
    CScrollObject* scroller = credits->GetScroller();
    ASSERT_NE(scroller, nullptr);
    ASSERT_NE(credits->GetPage(), nullptr);
    const std::int32_t range = credits->GetRange();
    EXPECT_EQ(range, 380 + credits->GetPageHeight());
    auto* logo1 = credits->FindControl<CDynamicImg>("CRS_Image1");
    auto* text = credits->FindControl<CTextBox>("CRS_Text");
    ASSERT_TRUE(logo1 && text);
    EXPECT_FALSE(logo1->IsVisible());
    EXPECT_EQ(logo1->GetDisplayBox(), CScreenRect(0, 0, 100, 100));

    // The box: one 7 ms tick per alpha step up to its layout's 192.
    EXPECT_EQ(FramesUntil(7, 400, [&] { return credits->GetBoxFadeTimer() == nullptr; }), 0xC0);
    // The page from the range's end to 0, a pixel every 15 ms; its lines fade as they go.
    const int scrollFrames = FramesUntil(15, 2 * range, [&] { return credits->GetLogoTimer() != nullptr; });
    EXPECT_GE(scrollFrames, range - 2);
    EXPECT_LE(scrollFrames, range);
    EXPECT_EQ(scroller->GetPosition(), 0);
    const std::list<CObject*>* lines = credits->GetPage()->GetChildren();
    ASSERT_NE(lines, nullptr);
    for (CObject* child : *lines)
        if (auto* line = dynamic_cast<CTextBox*>(child))
        {
            EXPECT_EQ(line->GetTextColor() >> 24,
                      CCreditsScreen::LineAlpha(line->GetPosition().y, line->GetRect().Height(), 0,
                                                credits->GetPageHeight(), range))
                << line->GetWindowName();
        }

    // The logos: shown at 0, up a step each 7 ms to 255, then one hold of 3,000 ms.
    EXPECT_TRUE(logo1->IsVisible());
    EXPECT_TRUE(text->IsVisible());
    EXPECT_TRUE(credits->IsLogoFadingIn());
    EXPECT_EQ(FramesUntil(7, 400, [&] { return !credits->IsLogoFadingIn(); }), 255);
    EXPECT_EQ(credits->GetAlpha(), 255);
    EXPECT_EQ(logo1->GetAlpha(), 255);
    EXPECT_EQ(text->GetTextColor() >> 24, 255u);
    // A frame counts at most 1,000 ms.
    for (std::uint32_t milliseconds : {1000u, 1000u, 999u})
        Frame(milliseconds);
    EXPECT_EQ(credits->GetAlpha(), 255) << "still held";
    Frame(1);
    EXPECT_EQ(credits->GetAlpha(), 254) << "the hold ended in one tick";
    // Down a step each 7 ms, then the page again from the range's end less 2.
    EXPECT_EQ(FramesUntil(7, 400, [&] { return credits->GetLogoTimer() == nullptr; }), 254);
    EXPECT_FALSE(logo1->IsVisible());
    EXPECT_FALSE(text->IsVisible());
    EXPECT_EQ(scroller->GetMode(), CScrollObject::MODE_UP);
    EXPECT_LE(scroller->GetPosition(), range - 2);
    EXPECT_GE(scroller->GetPosition(), range - 3);

    // The back button leads to the title menu.
    Frame(0);
    ClickOn(*credits->FindControl<CDrawable>("CR_Zurueck"));
    EXPECT_EQ(navigator->GetCredits(), nullptr);
    EXPECT_NE(navigator->GetMainMenu(), nullptr);
}

TEST_F(CreditsScreenTest, OneLogoTimerRunsAtATime)
{
    MenuNavigator* navigator = OpenFrontEnd(8);
    ASSERT_NE(navigator, nullptr);
    CCreditsScreen* credits = navigator->GetCredits();
    ASSERT_NE(credits, nullptr);
    // The box's fade first, so that only the logos' timer moves the alpha.
    ASSERT_GE(FramesUntil(7, 400, [&] { return credits->GetBoxFadeTimer() == nullptr; }), 0);
    credits->StartLogos();
    credits->StartLogos();
    ASSERT_NE(credits->GetLogoTimer(), nullptr);
    for (int tick = 1; tick <= 3; ++tick)
    {
        Frame(7);
        EXPECT_EQ(credits->GetAlpha(), tick) << "one step a tick";
    }
}
} // namespace
