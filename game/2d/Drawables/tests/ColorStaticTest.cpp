/*
 * Checks a static whose animation is drawn in a colour of its own. The fixture writes a page with
 * one white symbol, and Flag loads a static's record that shows it; the tests then compare the
 * recorded renderer calls, the state left in the renderer, and what copying and saving keep. The
 * last test sends mouse input through the window manager to see that the symbol does not catch it.
 */
#include "k2d/Src/Messages.h"

#include "ColorStatic.h"

#include "ControlRecords.h"
#include "GameWidgetFixture.h"
#include "WindowFixture.h"

#include <memory>

using namespace NK2dLib;

namespace
{
class ColorStaticTest : public GameWidgetFixture
{
protected:
    void SetUp() override
    {
        GameWidgetFixture::SetUp();
        m_page = WriteSolidPage("symbols", {{"flag", 16, 12, 0xFFFFFFFFu}}, {.animations = true});
    }
    // A static showing the flag, as a screen file gives it.
    std::unique_ptr<CColorStatic> Flag(const std::string& name = "Flag")
    {
        auto made = std::make_unique<CColorStatic>(name, nullptr, -1);
        CMemoryChunkStream in(Record(WriteStaticRecord(m_page.animations[0]), 16, 12));
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and so cannot
        // stand in a function that returns one.
        EXPECT_TRUE(made->Load(in));
        made->GetAnimation().SetCurrentFrame(0);
        return made;
    }

    SSolidPage m_page;
};

TEST_F(ColorStaticTest, TheFlagIsDrawnInItsColour)
{
    std::unique_ptr<CColorStatic> flag = Flag();
    EXPECT_EQ(flag->GetColor(), 0xFFFFFFFFu);
    // A mode other than the 7 used for drawing, so that the restoring call shows up as Mode 1 at
    // the end of the list.
    m_renderer.SetRenderMode(1);
    const std::vector<std::string> untinted = {
        "Mode 7",         "Color FFFFFFFF", "SourceImage symbols.vyr", "BlitRect 20 30 16 12 0 0 16 12",
        "Color FFFFFFFF", "Mode 1"};
    EXPECT_EQ(Draw(*flag, 20, 30), untinted);
    flag->SetColor(0x80FF0000u);
    const std::vector<std::string> tinted = {
        "Mode 7",         "Color 80FF0000", "SourceImage symbols.vyr", "BlitRect 20 30 16 12 0 0 16 12",
        "Color FFFFFFFF", "Mode 1"};
    EXPECT_EQ(Draw(*flag, 20, 30), tinted);
}

// The renderer's colour is shared by everything drawn in a frame: a panel or an animation after the symbol, which
// set no colour of their own, would come out tinted.
TEST_F(ColorStaticTest, TheTintStaysWithTheSymbol)
{
    std::unique_ptr<CColorStatic> flag = Flag();
    flag->SetColor(0x80FF0000u);
    // Neither this colour nor the mode 3 is one the draw sets, so both checks fail unless the
    // earlier state is put back.
    m_renderer.SetColor(0xFF336699u);
    m_renderer.SetRenderMode(3);
    Draw(*flag);
    EXPECT_EQ(m_renderer.Color(), 0xFF336699u);
    EXPECT_EQ(m_renderer.RenderMode(), 3);
}

TEST_F(ColorStaticTest, ACopyCarriesTheColourAndAScreenRecordDoesNot)
{
    std::unique_ptr<CColorStatic> flag = Flag();
    flag->SetColor(0x80FF0000u);
    CColorStatic copy("Copy", nullptr, -1);
    flag->CopyTo(&copy);
    EXPECT_EQ(copy.GetColor(), 0x80FF0000u);
    EXPECT_EQ(copy.GetRect(), flag->GetRect());

    CMemoryChunkStream saved;
    ASSERT_TRUE(flag->Save(saved));
    CColorStatic reloaded("Reloaded", nullptr, -1);
    CMemoryChunkStream in(saved.Bytes());
    ASSERT_TRUE(reloaded.Load(in));
    // White is the colour of a new static: the tint set before saving is not in the record.
    EXPECT_EQ(reloaded.GetColor(), 0xFFFFFFFFu);
    EXPECT_EQ(in.Remaining(), 0u) << "the record is a static's";
}

TEST_F(ColorStaticTest, TheMouseGoesThroughToTheDrawableBelow)
{
    std::vector<std::string> log;
    CLoggingDrawable below("Below", nullptr, &log);
    below.SetSize(100, 100);
    below.Create();
    std::unique_ptr<CColorStatic> flag = Flag();
    // Enlarged from 16 x 12 so that it covers the point (50, 50); otherwise the drawable below
    // would get the mouse without anything in the way.
    flag->SetSize(100, 100);
    flag->Create();
    g_pWindowManager->UpdateFrame();
    // Drops the entries logged during creation and the first frame, so the searches below find
    // only what the mouse causes.
    log.clear();

    g_pWindowManager->OnMouseMove(CScreenPoint(50, 50));
    g_pWindowManager->OnLeftButtonDown();
    g_pWindowManager->OnLeftButtonUp();
    const auto pressed =
        std::find_if(log.begin(), log.end(), [](const std::string& e) { return e.rfind("Below:4/", 0) == 0; });
    const auto released =
        std::find_if(log.begin(), log.end(), [](const std::string& e) { return e.rfind("Below:5/", 0) == 0; });
    EXPECT_NE(pressed, log.end()) << ::testing::PrintToString(log);
    EXPECT_NE(released, log.end()) << ::testing::PrintToString(log);
    // Both iterators point into the same log, so the smaller one is the earlier entry: the press
    // has to arrive before the release.
    EXPECT_LT(pressed, released);
    // Alone over the flag, the mouse finds nothing.
    below.SetVisible(false);
    g_pWindowManager->UpdateFrame();
    EXPECT_EQ(g_pWindowManager->HitTest(CScreenPoint(50, 50), false, 0), -1);
}
} // namespace
