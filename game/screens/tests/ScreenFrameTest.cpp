// The screens' helpers on the device of the offscreen driver, over a layout of the sample world's looks: a group
// of check buttons pressed by the mouse and moved on by its key, and the amount entry's buttons and edit box,
// read back from the back buffer; a failed frame is kept as a PNG beside the test folder.

#include "ScreenFrameKit.h"

#include "Button.h"
#include "ButtonGroup.h"
#include "EditBox.h"
#include "SubBetragScreen.h"

#include <memory>

namespace
{
using namespace NSampleWorld::NLayout;

constexpr const char* kFrameLayout = "SCREENKIT_FRAMES_800x600.screen";
const SRect kFrameOptions[3] = {{20, 20, 80, 24}, {120, 20, 80, 24}, {220, 20, 80, 24}};
const SRect kFrameDec{20, 100, 40, 24};
const SRect kFrameField{70, 100, 100, 24};
const SRect kFrameInc{180, 100, 40, 24};
// Where the pointer rests when no control is to show its hover look.
constexpr int kFrameAwayX = 300;
constexpr int kFrameAwayY = 180;

class ScreenFrameTest : public ScreenFrameKit
{
protected:
    void SetUp() override
    {
        ScreenFrameKit::SetUp();
        if (HasFatalFailure())
            return;
        MountScreens(
            {{kFrameLayout,
              Screen("KitFrames", 320, 200,
                     {Picture("KF_Back", {0, 0, 320, 200}, ELook::Panel), CheckButton("KF_Option_0", kFrameOptions[0]),
                      CheckButton("KF_Option_1", kFrameOptions[1]), CheckButton("KF_Option_2", kFrameOptions[2]),
                      Button(CSubBetragScreen::DecButtonName, kFrameDec),
                      Picture("KF_Field", kFrameField, ELook::Field), Edit(CSubBetragScreen::EditName, kFrameField),
                      Button(CSubBetragScreen::IncButtonName, kFrameInc)})}});
        m_screen = std::make_unique<ScreenController>();
        ASSERT_NE(m_screen->LoadScreen(nullptr, kFrameLayout), nullptr);
    }
    void TearDown() override
    {
        if (m_screen)
            m_screen->Close();
        m_screen.reset();
        Frame();
        ScreenFrameKit::TearDown();
    }

    void Shot()
    {
        Frame();
        Grab();
    }
    static int Area(const SRect& rect) { return rect.width * rect.height; }
    static int Middle(const SRect& rect, bool vertical)
    {
        return vertical ? rect.y + rect.height / 2 : rect.x + rect.width / 2;
    }
    void ClickMiddle(const SRect& rect) { Click(Middle(rect, false), Middle(rect, true)); }

    std::unique_ptr<ScreenController> m_screen;
};

TEST_F(ScreenFrameTest, TheGroupsPressedLookFollowsTheMouseAndItsKey)
{
    ButtonGroup group;
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(group.AddButton(m_screen->FindControl<NK2dLib::CButton>("KF_Option_" + std::to_string(i))), i);
    group.keyCode = 32;
    std::vector<std::int32_t> reported;
    group.selectionChanged.connect([&reported](std::int32_t index) { reported.push_back(index); });
    MoveMouse(kFrameAwayX, kFrameAwayY);
    Shot();
    KeepWhole("screens_kit_group_none");
    EXPECT_EQ(Count({0, 0, 320, 200}, LookColour(ELook::Panel)),
              320 * 200 - 3 * Area(kFrameOptions[0]) - Area(kFrameDec) - Area(kFrameField) - Area(kFrameInc))
        << "the panel everywhere but under the controls";
    for (const SRect& option : kFrameOptions)
        EXPECT_EQ(Count(option, LookColour(ELook::ButtonNeutral)), Area(option));

    // Pressed by the mouse: the middle member's pressed look stays when the pointer leaves it.
    ClickMiddle(kFrameOptions[1]);
    MoveMouse(kFrameAwayX, kFrameAwayY);
    Shot();
    KeepWhole("screens_kit_group_clicked");
    EXPECT_EQ(reported, std::vector<std::int32_t>{1});
    EXPECT_EQ(group.GetSelected(), 1);
    EXPECT_EQ(Count(kFrameOptions[0], LookColour(ELook::ButtonNeutral)), Area(kFrameOptions[0]));
    EXPECT_EQ(Count(kFrameOptions[1], LookColour(ELook::ButtonPressed)), Area(kFrameOptions[1]));
    EXPECT_EQ(Count(kFrameOptions[2], LookColour(ELook::ButtonNeutral)), Area(kFrameOptions[2]));

    // The space bar moves it on to the last member, then round to the first.
    Key(SDL_SCANCODE_SPACE, " ");
    Shot();
    KeepWhole("screens_kit_group_keyed");
    EXPECT_EQ(group.GetSelected(), 2);
    EXPECT_EQ(Count(kFrameOptions[1], LookColour(ELook::ButtonNeutral)), Area(kFrameOptions[1]));
    EXPECT_EQ(Count(kFrameOptions[2], LookColour(ELook::ButtonPressed)), Area(kFrameOptions[2]));
    Key(SDL_SCANCODE_SPACE, " ");
    Shot();
    EXPECT_EQ(group.GetSelected(), 0);
    EXPECT_EQ(Count(kFrameOptions[0], LookColour(ELook::ButtonPressed)), Area(kFrameOptions[0]));
    EXPECT_EQ(Count(kFrameOptions[2], LookColour(ELook::ButtonNeutral)), Area(kFrameOptions[2]));

    // A click on the pressed member keeps it pressed while the group allows no release.
    ClickMiddle(kFrameOptions[0]);
    MoveMouse(kFrameAwayX, kFrameAwayY);
    Shot();
    EXPECT_EQ(group.GetSelected(), 0);
    EXPECT_EQ(Count(kFrameOptions[0], LookColour(ELook::ButtonPressed)), Area(kFrameOptions[0]));
}

TEST_F(ScreenFrameTest, TheAmountEntryShowsItsAmountAndTheBoundsItReached)
{
    CSubBetragScreen amount;
    amount.Init(nullptr);
    amount.SetEmbedded(1);
    ASSERT_TRUE(amount.GetIncButton() && amount.GetDecButton() && amount.GetEditBox());
    amount.SetRange(0, 5);
    amount.SetValue(4);
    MoveMouse(kFrameAwayX, kFrameAwayY);
    Shot();
    EXPECT_EQ(amount.GetEditBox()->text, u"4");
    EXPECT_EQ(Count(kFrameDec, LookColour(ELook::ButtonNeutral)), Area(kFrameDec));
    EXPECT_EQ(Count(kFrameInc, LookColour(ELook::ButtonNeutral)), Area(kFrameInc));
    int dark = 0;
    for (int y = kFrameField.y; y < kFrameField.y + kFrameField.height; ++y)
        for (int x = kFrameField.x; x < kFrameField.x + kFrameField.width; ++x)
            dark += (At(x, y) >> 8 & 0xFF) < 0x80 ? 1 : 0;
    EXPECT_GT(dark, 10) << "the digit is drawn in the field";

    // Up to the maximum: the increment button greys out.
    ClickMiddle(kFrameInc);
    MoveMouse(kFrameAwayX, kFrameAwayY);
    Shot();
    KeepWhole("screens_kit_amount_at_maximum");
    EXPECT_EQ(amount.GetValue(), 5);
    EXPECT_EQ(amount.GetEditBox()->text, u"5");
    EXPECT_EQ(Count(kFrameInc, LookColour(ELook::ButtonDisabled)), Area(kFrameInc));
    EXPECT_EQ(Count(kFrameDec, LookColour(ELook::ButtonNeutral)), Area(kFrameDec));
    ClickMiddle(kFrameInc);
    EXPECT_EQ(amount.GetValue(), 5) << "a disabled button takes no click";

    // Typed past the range and confirmed: the entry goes to the bound it crossed.
    ClickMiddle(kFrameField);
    Key(SDL_SCANCODE_RIGHT);
    Key(SDL_SCANCODE_BACKSPACE);
    Key(SDL_SCANCODE_9, "9");
    Key(SDL_SCANCODE_9, "9");
    EXPECT_EQ(amount.GetEditBox()->text, u"99");
    Key(SDL_SCANCODE_RETURN);
    MoveMouse(kFrameAwayX, kFrameAwayY);
    Shot();
    KeepWhole("screens_kit_amount_clamped");
    EXPECT_EQ(amount.GetEditBox()->text, u"5");
    EXPECT_EQ(amount.GetValue(), 5);

    // Down to the minimum: the decrement button greys out and the increment one is back.
    for (int i = 0; i < 5; ++i)
        ClickMiddle(kFrameDec);
    MoveMouse(kFrameAwayX, kFrameAwayY);
    Shot();
    KeepWhole("screens_kit_amount_at_minimum");
    EXPECT_EQ(amount.GetValue(), 0);
    EXPECT_EQ(amount.GetEditBox()->text, u"0");
    EXPECT_EQ(Count(kFrameDec, LookColour(ELook::ButtonDisabled)), Area(kFrameDec));
    EXPECT_EQ(Count(kFrameInc, LookColour(ELook::ButtonNeutral)), Area(kFrameInc));
    amount.Close();
}
} // namespace
