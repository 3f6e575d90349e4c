/*
 * Checks a widget that shows an animation, by comparing the renderer calls recorded while it
 * draws. An empty wrapper makes no calls, a loaded one blits its current frame at the origin given
 * to Draw, and a copy leaves the target's animation in place.
 */
#include "k2d/Src/Messages.h"

#include "AnimWrapper.h"

#include "GameWidgetFixture.h"

using namespace NK2dLib;

namespace
{
class AnimWrapperTest : public GameWidgetFixture
{
};

TEST_F(AnimWrapperTest, ANewWrapperDrawsNothing)
{
    CAnimWrapper wrapper("Wrapper", nullptr, -1);
    wrapper.SetSize(40, 30);
    EXPECT_TRUE(Draw(wrapper, 10, 10).empty()) << "not even a render mode";
    EXPECT_FALSE(wrapper.GetAnimation().IsLoaded());
}

TEST_F(AnimWrapperTest, TheAnimationsFrameIsDrawnAtTheCornerWithItsOwnRenderMode)
{
    const SSolidPage page = WriteSolidPage("frames", {{"first", 20, 10, 0xFFFF0000u}, {"second", 12, 6, 0xFF00FF00u}},
                                           {.animations = true});
    CAnimWrapper wrapper("Wrapper", nullptr, -1);
    // The second animation shows the page's second part, so the source rectangle has to start at x
    // = 20 and not at 0.
    ASSERT_TRUE(wrapper.GetAnimation().Load(page.animations[1].c_str()));
    wrapper.GetAnimation().SetCurrentFrame(0);
    // The second part lies right of the first's 20 pixels; it is drawn at the wrapper's corner (30, 40).
    EXPECT_EQ(Draw(wrapper, 30, 40),
              (std::vector<std::string>{"SourceImage frames.vyr", "BlitRect 30 40 12 6 20 0 12 6"}));
}

TEST_F(AnimWrapperTest, ACopyTakesSizeAndPlaceButNotTheAnimation)
{
    const SSolidPage page = WriteSolidPage("frames", {{"only", 8, 8, 0xFF0000FFu}}, {.animations = true});
    CAnimWrapper source("Source", nullptr, -1);
    source.SetSize(64, 48);
    source.SetPosition(7, 9);
    CAnimWrapper target("Target", nullptr, -1);
    // Only the target has an animation, so a copy that carried the source's empty one over would
    // unload it.
    ASSERT_TRUE(target.GetAnimation().Load(page.animations[0].c_str()));
    target.GetAnimation().SetCurrentFrame(0);
    source.CopyTo(&target);
    EXPECT_EQ(target.GetRect(), CScreenRect(0, 0, 64, 48));
    EXPECT_EQ(target.GetPosition().x, 7);
    EXPECT_EQ(target.GetPosition().y, 9);
    EXPECT_TRUE(target.GetAnimation().IsLoaded()) << "the target keeps its own animation";
    // The blit keeps the frame's own 8 x 8 pixels, not the copied 64 x 48, and starts at Draw's
    // origin, not at the copied position (7, 9).
    EXPECT_EQ(Only(Draw(target), {"BlitRect"}), (std::vector<std::string>{"BlitRect 0 0 8 8 0 0 8 8"}));
    EXPECT_FALSE(source.GetAnimation().IsLoaded());
}
} // namespace
