// The target cross: its size from the animation's frame, played at creation, restarted by a show only after its run
// has ended, its finished signal once per run, and its drawing.
#include "k2d/Src/Messages.h"

#include "SeekarteKreuz.h"

#include "ChartFixture.h"

using namespace NK2dLib;
using namespace NChartPictures;

namespace
{
class SeekarteKreuzTest : public ChartFixture
{
protected:
    // The animation file is written before a test makes its cross, because the cross loads it at
    // creation.
    void SetUp() override
    {
        ChartFixture::SetUp();
        m_cross = WriteCross();
    }
    // The listener is connected after creation, so m_finished counts the ends of runs from then
    // on.
    CSeekarteKreuz* Cross()
    {
        auto* cross = Make<CSeekarteKreuz>("Gross_Kreuz_Tmpl", 40, 30);
        cross->ConnectFinished([this] { ++m_finished; });
        return cross;
    }
    // Hides the cross first, so that the second call is a real change from hidden to shown.
    void Show(CSeekarteKreuz& cross)
    {
        cross.SetVisible(false);
        cross.SetVisible(true);
    }

    SChartPage m_cross;
    int m_finished = 0;
};
} // namespace

TEST_F(SeekarteKreuzTest, CreationTakesTheFrameSizeAndPlays)
{
    CSeekarteKreuz* cross = Cross();
    EXPECT_EQ(cross->GetRect().Width(), kCrossWidth);
    EXPECT_EQ(cross->GetRect().Height(), kCrossHeight);
    EXPECT_TRUE(cross->IsPlaying());
    EXPECT_TRUE(cross->GetAnimation().IsForward());
    EXPECT_EQ(LinesWith("target cross"), 0u);
}

TEST_F(SeekarteKreuzTest, AShowRestartsOnlyARunThatHasEnded)
{
    CSeekarteKreuz* cross = Cross();
    // The one frame lasts 100 ms.
    m_timers.Update(60);
    Show(*cross);
    // 60 + 50 = 110 ms is past the frame's 100. Had the show restarted the run, it would stand at
    // 50 ms and the count would still be 0.
    m_timers.Update(50);
    EXPECT_EQ(m_finished, 1) << "the run went on through the show";
    EXPECT_FALSE(cross->IsPlaying());
    m_timers.Update(500);
    EXPECT_EQ(m_finished, 1) << "once per run";
    Show(*cross);
    EXPECT_TRUE(cross->IsPlaying());
    // Half way through the second run, so the count must not have moved yet; the next 100 ms carry
    // it past its end.
    m_timers.Update(50);
    EXPECT_EQ(m_finished, 1);
    m_timers.Update(100);
    EXPECT_EQ(m_finished, 2);
}

TEST_F(SeekarteKreuzTest, ItDrawsTheFrameInMode6ThenSetsTheTextAlignment)
{
    CSeekarteKreuz* cross = Cross();
    const std::vector<std::string> drawn = Only(Draw(*cross, 40, 30), {"Mode", "BlitRect", "TextAlign"});
    // The blit gives the place and size on the screen first, then the source rectangle, here the
    // whole frame at its own size.
    const std::vector<std::string> expected = {"Mode 6",
                                               "BlitRect 40 30 " + std::to_string(kCrossWidth) + " " +
                                                   std::to_string(kCrossHeight) + " 0 0 " +
                                                   std::to_string(kCrossWidth) + " " + std::to_string(kCrossHeight),
                                               "TextAlign 2"};
    EXPECT_EQ(drawn, expected);
}

TEST_F(SeekarteKreuzTest, WithoutItsFileTheCrossIsEmptyAndSaysSo)
{
    // SetUp has just written this file, so it is removed before Cross() asks for it. The failed
    // load leaves a zero size and one debugger line, and drawing then blits nothing.
    std::filesystem::remove("scripts/seekarte/Seekarte_Kreuz.anim");
    CSeekarteKreuz* cross = Cross();
    EXPECT_EQ(cross->GetRect().Width(), 0);
    EXPECT_EQ(LinesWith("The chart's target cross scripts/seekarte/Seekarte_Kreuz.anim cannot be loaded"), 1u);
    EXPECT_EQ(Only(Draw(*cross), {"BlitRect"}), std::vector<std::string>{});
}

TEST_F(SeekarteKreuzTest, TheFactoryMakesOneByItsClassName)
{
    std::unique_ptr<CDrawable> made(g_pDrawableFactory->CreateDrawable("CSeekarteKreuz", "Gross_Kreuz_Tmpl", nullptr));
    // The cast proves the real type, since the class name below cannot tell a cross from a plain
    // drawable.
    ASSERT_NE(dynamic_cast<CSeekarteKreuz*>(made.get()), nullptr);
    // The catalogue's class name is the drawable's own: the cross adds none.
    EXPECT_EQ(made->GetClassName(), "CDrawable");
}
