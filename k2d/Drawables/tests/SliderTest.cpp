/*
 * Tests a slider that ties a whole-number value to the place of a thumb on a track, horizontal or
 * vertical, with optional scroll buttons. Mouse and key messages are handed straight to the slider
 * or one of its elements, and the tests compare the value, the thumb's position and the recorded
 * signals. The pixel size of one value comes from track length less thumb length, divided by the
 * range, and most expected positions follow from it. Other tests build sliders from binary
 * records, text definitions, copies, a screen and the factory, which differ in names, defaults and
 * the elements they make.
 */
#include "Slider.h"
#include "Button.h"
#include "ControlFixture.h"
#include "LibraryGlobals.h"
#include "Screen.h"
#include "Static.h"

#include <memory>
#include <string>
#include <vector>

using namespace NK2dLib;

namespace
{
// The signal callbacks hold a pointer to the fixture, so a slider must not outlive the test that
// made it; the tests keep theirs in local owning pointers.
class SliderTest : public ControlFixture
{
protected:
    // A created slider at (10, 50) of 200 x 20 over the range 0..10, its thumb 20 x 20, without scroll
    // buttons: the track runs 0..200.
    std::unique_ptr<CSlider> Make(std::uint32_t flags = 0, std::int32_t width = 200, const char* name = "s")
    {
        // CreateInstance returns a plain pointer to the base class; the owning pointer takes it
        // over at once. On null the helper returns early and the test's own assertion ends the
        // test.
        std::unique_ptr<CSlider> slider(static_cast<CSlider*>(CSlider::CreateInstance(name, nullptr)));
        EXPECT_NE(slider, nullptr);
        if (!slider)
            return slider;
        // Flags must be in place before Create, because creation hides the scroll buttons when
        // their flag is missing.
        slider->SetFlags(flags);
        slider->GetDragButton()->SetSize(20, 20);
        slider->GetIncreaseButton()->SetSize(20, 20);
        slider->GetDecreaseButton()->SetSize(20, 20);
        slider->SetPosition(10, 50);
        // For a vertical slider the width argument becomes the height, so the track is as long as
        // in the horizontal case and the same step sizes hold.
        slider->SetSize(flags & CSlider::kFlagVertical ? 20 : width, flags & CSlider::kFlagVertical ? width : 20);
        slider->SetMinimum(0);
        slider->SetMaximum(10);
        slider->Create();
        // The frame puts the slider and its elements in the window manager's order, where captures are held.
        g_pWindowManager->UpdateFrame();
        // The layout runs once flags, sizes and range are set, since track ends and step size
        // depend on them.
        slider->LayoutElements();
        // Listening starts last, so nothing from the setup gets into the signal list and a test
        // begins with an empty one.
        Listen(*slider);
        return slider;
    }
    // Each signal is stored with its name and value in one list, so a test can check the order
    // between different signals as well.
    void Listen(CSlider& slider)
    {
        slider.ConnectDragStarted([this](int v) { signals.push_back("DragStarted " + std::to_string(v)); });
        slider.ConnectValueChanging([this](int v) { signals.push_back("ValueChanging " + std::to_string(v)); });
        slider.ConnectValueChanged([this](int v) { signals.push_back("ValueChanged " + std::to_string(v)); });
    }
    // The message goes directly to the target without a search for what lies under the point. The
    // coordinates are display coordinates, so a slider at x 10 sees display x 110 as 100. The last
    // argument tells the target whether the mouse is over it.
    static void Mouse(CDrawable& target, std::uint32_t type, std::int16_t x, std::int16_t y, std::int16_t wheel = 0,
                      std::uint8_t over = 1)
    {
        CMouseMessage message(type, 1, x, y, 0, 0, wheel, over);
        target.HandleMessage(message);
    }
    // Keys act on release, so a single key-up message is a full key press for the slider.
    static void Key(CDrawable& target, std::uint32_t key)
    {
        CKeyMessage message(MSG_KEYUP, key, 0, 0);
        target.HandleMessage(message);
    }
    // A slider "s" of 200 x 20 with its elements as the version reads them.
    static std::vector<std::uint8_t> SliderFile(const SSliderRecord& record, std::uint32_t version)
    {
        // The version is used twice, for the slider's own record and for the common record around
        // it; a reader given another version would expect other fields.
        std::vector<std::uint8_t> bytes = Record(WriteSliderRecord(record, version, "s"), version, 200, 20);
        return bytes;
    }

    // Filled by the callbacks and cleared by a test before each case that checks the full list.
    std::vector<std::string> signals;
};

TEST_F(SliderTest, TheThumbFollowsTheValueAlongTheTrack)
{
    auto slider = Make();
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetTrackStart(), 0);
    EXPECT_EQ(slider->GetTrackEnd(), 200);
    // (200 - 0 - 20) / 10.
    EXPECT_FLOAT_EQ(slider->GetStepSize(), 18.0f);
    // The flag true moves the thumb along with the value: 5 x 18 = 90. With false the thumb stays
    // where it is until UpdateThumbPosition is called.
    slider->SetValue(5, true);
    EXPECT_EQ(slider->GetDragButton()->GetPosition(), CScreenPoint(90, 0));
    // The range lowered under the value: the thumb at the track's end less its length.
    slider->SetValue(10, false);
    // Lowering the maximum does not change the value, which stays 10 in a range up to 8. The thumb
    // is held on the track instead, at 200 - 20 = 180.
    slider->SetMaximum(8);
    slider->UpdateThumbPosition();
    EXPECT_EQ(slider->GetDragButton()->GetPosition().x, 180);
    // The range raised over the value: the thumb at the track's start.
    slider->SetMaximum(10);
    slider->SetValue(2, false);
    slider->SetMinimum(3);
    slider->UpdateThumbPosition();
    EXPECT_EQ(slider->GetDragButton()->GetPosition().x, 0);
    // Setting values and limits from code sends no signals; they are left to user input.
    EXPECT_TRUE(signals.empty());
}

TEST_F(SliderTest, DraggingTheThumbSetsTheRoundedValue)
{
    // Both runs make the same movements and differ in what the release does.
    for (const bool snap : {false, true})
    {
        SCOPED_TRACE(snap);
        signals.clear();
        auto slider = Make(snap ? CSlider::kFlagSnapOnRelease : 0);
        ASSERT_NE(slider, nullptr);
        slider->SetValue(5, true);
        CButton& thumb = *slider->GetDragButton();
        // Grabbed 7 pixels behind its leading edge (display x 10 + 90), moved so the edge is at 100.
        Mouse(thumb, MSG_BUTTONDOWN, 107, 60);
        // The offset of 107 - 100 = 7 is kept for the whole drag, so the thumb does not jump to
        // bring its edge under the mouse.
        EXPECT_FLOAT_EQ(slider->GetGrabOffset(), 7.0f);
        EXPECT_TRUE(thumb.HasCapture());
        Mouse(thumb, MSG_MOUSEMOVE, 117, 60);
        // The edge is at 117 - 10 - 7 = 100 on the track, and 100 / 18 = 5.56 is rounded to 6. The
        // thumb itself stays at 100, following the mouse and not the rounded value.
        EXPECT_EQ(slider->GetValue(), 6);
        EXPECT_EQ(thumb.GetPosition(), CScreenPoint(100, 0));
        Mouse(thumb, MSG_BUTTONUP, 117, 60);
        EXPECT_FALSE(thumb.HasCapture());
        EXPECT_EQ(slider->GetFlags() & CSlider::kFlagDragging, 0u);
        // The order is start with the old value, change during the move, final value on release.
        // Snapping places the thumb on its value after that and sends one more ValueChanging, so a
        // listener must not take ValueChanged as the last signal.
        std::vector<std::string> expected{"DragStarted 5", "ValueChanging 6", "ValueChanged 6"};
        if (snap)
            expected.push_back("ValueChanging 6");
        EXPECT_EQ(signals, expected);
        // Put on the value: 6 x 18.
        EXPECT_EQ(thumb.GetPosition().x, snap ? 108 : 100);
    }
}

TEST_F(SliderTest, ADragIsClampedToTheTrackAndWithoutAStepSizeHoldsTheMinimum)
{
    auto slider = Make();
    ASSERT_NE(slider, nullptr);
    CButton& thumb = *slider->GetDragButton();
    Mouse(thumb, MSG_BUTTONDOWN, 10, 60);
    Mouse(thumb, MSG_MOUSEMOVE, 900, 60);
    // The mouse is far beyond the end, but the edge stops at 200 - 20 = 180, which is 180 / 18 =
    // 10, the maximum.
    EXPECT_EQ(thumb.GetPosition().x, 180);
    EXPECT_EQ(slider->GetValue(), 10);
    Mouse(thumb, MSG_BUTTONUP, 900, 60);

    // A track as long as the thumb has no step size.
    auto narrow = Make(0, 20, "narrow");
    ASSERT_NE(narrow, nullptr);
    narrow->SetValue(5, false);
    // The step size is (20 - 0 - 20) / 10 = 0. Turning a position into a value would divide by it,
    // so a drag takes the minimum instead and the 5 set above becomes 0.
    EXPECT_EQ(narrow->GetStepSize(), 0.0f);
    Mouse(*narrow->GetDragButton(), MSG_BUTTONDOWN, 12, 60);
    Mouse(*narrow->GetDragButton(), MSG_MOUSEMOVE, 40, 60);
    EXPECT_EQ(narrow->GetValue(), 0);
    Mouse(*narrow->GetDragButton(), MSG_BUTTONUP, 40, 60);
}

TEST_F(SliderTest, ATrackClickPagesTowardTheMouse)
{
    auto slider = Make();
    ASSERT_NE(slider, nullptr);
    slider->SetPageSteps(3);
    // The thumb's centre is at display x 10 + 90 + 10.
    const struct
    {
        std::int16_t x;
        // A page is 3, so 5 becomes 2 or 8. Display x 110 is exactly the thumb's centre and counts
        // as before it; one pixel more pages forward.
        std::int32_t value;
    } cases[] = {{110, 2}, {111, 8}, {11, 2}, {209, 8}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.x);
        signals.clear();
        slider->SetValue(5, true);
        Mouse(*slider->GetBackground(), MSG_BUTTONUP, c.x, 60);
        EXPECT_EQ(slider->GetValue(), c.value);
        // A page is a finished change, so ValueChanging is followed directly by ValueChanged with
        // the same value.
        EXPECT_EQ(signals, (std::vector<std::string>{"ValueChanging " + std::to_string(c.value),
                                                     "ValueChanged " + std::to_string(c.value)}));
        EXPECT_EQ(slider->GetDragButton()->GetPosition().x, c.value * 18);
    }
    // A release on the slider itself pages only when the mouse is over it.
    slider->SetValue(5, true);
    // The same point is used twice and just the over flag differs, so the flag alone decides
    // whether the release counts.
    Mouse(*slider, MSG_BUTTONUP, 200, 60, 0, 0);
    EXPECT_EQ(slider->GetValue(), 5);
    Mouse(*slider, MSG_BUTTONUP, 200, 60, 0, 1);
    EXPECT_EQ(slider->GetValue(), 8);
}

TEST_F(SliderTest, LineStepsAreZeroUntilSet)
{
    auto slider = Make();
    ASSERT_NE(slider, nullptr);
    slider->SetValue(5, true);
    // Method, key and wheel share the line steps, which start at 0, so the three calls run through
    // and leave the value at 5.
    slider->StepForward();
    Key(*slider, 39);
    Mouse(*slider, MSG_MOUSEWHEEL, 0, 0, 120);
    EXPECT_EQ(slider->GetValue(), 5);
    slider->SetLineSteps(2);
    slider->StepForward();
    EXPECT_EQ(slider->GetValue(), 7);
    // The wheel steps back for a delta above 0 and forward for any other.
    Mouse(*slider, MSG_MOUSEWHEEL, 0, 0, 120);
    EXPECT_EQ(slider->GetValue(), 5);
    // A delta of 0 counts as forward, so 5 becomes 7; the sign is tested for above 0 and nothing
    // else.
    Mouse(*slider, MSG_MOUSEWHEEL, 0, 0, 0);
    EXPECT_EQ(slider->GetValue(), 7);
    Mouse(*slider, MSG_MOUSEWHEEL, 0, 0, -120);
    EXPECT_EQ(slider->GetValue(), 9);
    // Clamped at the end of the range.
    slider->StepForward();
    // 9 + 2 = 11 goes past the maximum and is cut to 10. The last signal is ValueChanging: a line
    // step does not end with ValueChanged as a page click does.
    EXPECT_EQ(slider->GetValue(), 10);
    EXPECT_EQ(signals.back(), "ValueChanging 10");
}

TEST_F(SliderTest, ArrowKeysStepTheSliderInAnyOrientationAndItsElementsAlongItsAxis)
{
    enum ETarget
    {
        SLIDER,
        THUMB,
        BACKGROUND
    };
    const struct
    {
        ETarget target;
        bool vertical;
        std::uint32_t key;
        std::int32_t value;
    } cases[] = {
        {SLIDER, false, 37, 4},     {SLIDER, false, 38, 4},    {SLIDER, false, 39, 6},    {SLIDER, false, 40, 6},
        {SLIDER, true, 37, 4},      {SLIDER, true, 38, 4},     {SLIDER, true, 39, 6},     {SLIDER, true, 40, 6},
        {THUMB, false, 37, 4},      {THUMB, false, 38, 5},     {THUMB, false, 39, 6},     {THUMB, false, 40, 5},
        {THUMB, true, 37, 5},       {THUMB, true, 38, 4},      {THUMB, true, 39, 5},      {THUMB, true, 40, 6},
        {BACKGROUND, false, 37, 4}, {BACKGROUND, true, 39, 5}, {BACKGROUND, true, 40, 6}, {SLIDER, false, 13, 5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.target << " " << c.vertical << " " << c.key);
        auto slider = Make(c.vertical ? CSlider::kFlagVertical : 0);
        ASSERT_NE(slider, nullptr);
        slider->SetLineSteps(1);
        slider->SetValue(5, true);
        CDrawable* target = c.target == SLIDER  ? static_cast<CDrawable*>(slider.get())
                            : c.target == THUMB ? static_cast<CDrawable*>(slider->GetDragButton())
                                                : static_cast<CDrawable*>(slider->GetBackground());
        Key(*target, c.key);
        EXPECT_EQ(slider->GetValue(), c.value);
        const CScreenPoint thumb = slider->GetDragButton()->GetPosition();
        // The vertical slider has the same track length, so 18 pixels a value applies to y just as
        // it does to x.
        EXPECT_EQ(c.vertical ? thumb.y : thumb.x, c.value * 18);
    }
}

TEST_F(SliderTest, ScrollButtonsBoundTheTrackStepOnceAndDisableAtTheEnds)
{
    // The buttons take 20 pixels at each end, which shortens the track to 20..180 and so changes
    // the step size and the thumb's start.
    auto slider = Make(CSlider::kFlagScrollButtons | CSlider::kFlagAutoDisable);
    ASSERT_NE(slider, nullptr);
    CButton& decrease = *slider->GetDecreaseButton();
    CButton& increase = *slider->GetIncreaseButton();
    EXPECT_EQ(decrease.GetPosition(), CScreenPoint(0, 0));
    EXPECT_EQ(increase.GetPosition(), CScreenPoint(180, 0));
    EXPECT_EQ(slider->GetTrackStart(), 20);
    EXPECT_EQ(slider->GetTrackEnd(), 180);
    // (180 - 20 - 20) / 10.
    EXPECT_FLOAT_EQ(slider->GetStepSize(), 14.0f);
    slider->SetValue(0, true);
    // At the minimum the decrease button has nothing left to do and is disabled; at the maximum it
    // is the increase button. A value in between must enable both again.
    EXPECT_FALSE(decrease.IsEnabled());
    EXPECT_TRUE(increase.IsEnabled());
    slider->SetValue(10, true);
    EXPECT_TRUE(decrease.IsEnabled());
    EXPECT_FALSE(increase.IsEnabled());
    slider->SetValue(5, true);
    EXPECT_TRUE(decrease.IsEnabled());
    EXPECT_TRUE(increase.IsEnabled());
    // The thumb's place counts from the track's start, behind the decrease button: 20 + 5 x 14 =
    // 90.
    EXPECT_EQ(slider->GetDragButton()->GetPosition().x, 20 + 70);

    // Connected by the creation and again by a definition: one click is one step.
    WriteFile("scripts/slider.ini", "[SLIDER1]\nSize=200 20\nScrollButtons=true\n");
    // Loading a definition connects the button clicks again. If the earlier connection stayed
    // beside the new one, a click would step twice and give 7 below in place of 6.
    ASSERT_TRUE(slider->LoadProperties("scripts/slider.ini"));
    slider->SetLineSteps(1);
    slider->SetValue(5, true);
    // A click takes both messages, down and then up, on the button.
    Mouse(increase, MSG_BUTTONDOWN, 0, 0);
    Mouse(increase, MSG_BUTTONUP, 0, 0);
    EXPECT_EQ(slider->GetValue(), 6);
    Mouse(decrease, MSG_BUTTONDOWN, 0, 0);
    Mouse(decrease, MSG_BUTTONUP, 0, 0);
    EXPECT_EQ(slider->GetValue(), 5);
}

TEST_F(SliderTest, WithoutScrollButtonsTheyAreHiddenOnCreation)
{
    auto slider = Make();
    ASSERT_NE(slider, nullptr);
    EXPECT_FALSE(slider->GetIncreaseButton()->IsVisible());
    EXPECT_FALSE(slider->GetDecreaseButton()->IsVisible());
    // Background at the bottom, the thumb on top.
    ASSERT_NE(slider->GetChildren(), nullptr);
    // The front of the list is the bottom of the drawing order. If the background came later, it
    // would cover the thumb.
    EXPECT_EQ(slider->GetChildren()->front(), slider->GetBackground());
    EXPECT_EQ(slider->GetChildren()->back(), slider->GetDragButton());
}

TEST_F(SliderTest, RecordsReadTheirStepsByVersion)
{
    SSliderRecord record;
    record.minimum = 2;
    record.maximum = 40;
    record.lineStepForward = 3;
    // This one field has two meanings by version. From 8 on it is the line step back, next to
    // separate page steps; up to 7 it is the page step for both directions, and line steps stay 0.
    // With 4 stored, version 13 gives line back 4 and version 7 gives page back 4 and page forward
    // 4.
    record.steps = 4;
    record.flags = CSlider::kFlagVertical;
    record.pageStepBack = 5;
    record.pageStepForward = 6;
    const struct
    {
        std::uint32_t version;
        std::int32_t lineForward, lineBack, pageBack, pageForward;
    } cases[] = {{13, 3, 4, 5, 6}, {8, 3, 4, 5, 6}, {7, 0, 0, 4, 4}, {6, 0, 0, 4, 4}, {5, 0, 0, 4, 4}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        CMemoryChunkStream in(SliderFile(record, c.version), c.version);
        std::unique_ptr<CSlider> slider(static_cast<CSlider*>(CSlider::LoadInstance("s", nullptr, &in)));
        ASSERT_NE(slider, nullptr);
        // Nothing may be left in the stream, or what follows the slider in a larger file would be
        // read from the wrong place.
        EXPECT_EQ(in.Remaining(), 0u);
        EXPECT_EQ(slider->GetMinimum(), 2);
        EXPECT_EQ(slider->GetMaximum(), 40);
        EXPECT_TRUE(slider->IsVertical());
        EXPECT_EQ(slider->GetLineStepForward(), c.lineForward);
        EXPECT_EQ(slider->GetLineStepBack(), c.lineBack);
        EXPECT_EQ(slider->GetPageStepBack(), c.pageBack);
        EXPECT_EQ(slider->GetPageStepForward(), c.pageForward);
        ASSERT_NE(slider->GetBackground(), nullptr);
        EXPECT_EQ(slider->GetBackground()->GetWindowName(), "s_back");
        // Older records have no background: it is made empty.
        EXPECT_EQ(slider->GetBackground()->GetAnimation().IsLoaded(), false);
        ASSERT_NE(slider->GetDragButton(), nullptr);
        EXPECT_EQ(slider->GetDragButton()->GetWindowName(), "s_bdr");
        EXPECT_EQ(slider->GetIncreaseButton()->GetWindowName(), "s_bin");
        EXPECT_TRUE(slider->IsFactoryCreated());
    }
    // A negative minimum is not taken; a maximum under the minimum becomes the minimum.
    record.minimum = -4;
    // The minimum of -4 is passed over and stays 0. The maximum of -9 is then below it and is
    // raised to 0, so the range is empty but never reversed.
    record.maximum = -9;
    CMemoryChunkStream in(SliderFile(record, 13), 13);
    std::unique_ptr<CSlider> slider(static_cast<CSlider*>(CSlider::LoadInstance("s", nullptr, &in)));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetMinimum(), 0);
    EXPECT_EQ(slider->GetMaximum(), 0);
}

TEST_F(SliderTest, ATruncatedRecordLoadsNothing)
{
    const std::vector<std::uint8_t> whole = SliderFile(SSliderRecord(), 13);
    // A record without content gives the length of the common part, so common + 100 is sure to lie
    // behind it.
    const std::size_t common = Record({}, 13, 200, 20).size();
    // Inside the block, and inside the last element.
    for (const std::size_t size : {common + 100, whole.size() - 10})
    {
        SCOPED_TRACE(size);
        CMemoryChunkStream in(std::vector<std::uint8_t>(whole.begin(), whole.begin() + size), 13);
        CDrawable parent("p", nullptr, -1);
        EXPECT_EQ(CSlider::LoadInstance("s", &parent, &in), nullptr);
        // No list and an empty list are both accepted; what counts is that the slider and the
        // elements read so far are gone from the parent.
        EXPECT_EQ(parent.GetChildren() ? parent.GetChildren()->size() : 0u, 0u);
    }
}

TEST_F(SliderTest, TheDefinitionSetsSizePlaceAxisAndButtons)
{
    // The first slider names its parts by section number and file, and some values carry spaces or
    // a tab around them, which must not keep them from being read. The sections SLIDER2 to SLIDER4
    // hold unreadable or absent values.
    WriteFile("scripts/ui/slider.ini",
              "[BUTTON4]\nSize=16 16\n[BUTTON5]\nSize=16 16\n[BUTTON6]\nSize=12 12\n"
              "[SLIDER1]\nSize=30 120\nPos=7 8\nVertical= true\t\nScrollSteps=4\n"
              "ScrollButtons=true\nIncreaseBtnID=4\nIncreaseBtnFile=scripts/ui/slider.ini\n"
              "DecreaseBtnID=5\nDecreaseBtnFile= scripts/ui/slider.ini \nHotspot=6\n"
              "HotspotFile=scripts/ui/slider.ini\nBackground=1\nBackgroundFile=scripts/anim.ini\n"
              "[SLIDER2]\nSize=40 50\nPos=abc\nVertical=yes\nScrollButtons=TRUE\n"
              "[SLIDER3]\nSize=40 50\nPos=5 x\n[SLIDER4]\n");
    std::unique_ptr<CSlider> slider(
        static_cast<CSlider*>(CSlider::CreateWithProperties("sl", nullptr, 1, "scripts/ui/slider.ini")));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetRect(), CScreenRect(0, 0, 30, 120));
    EXPECT_EQ(slider->GetPosition(), CScreenPoint(7, 8));
    EXPECT_TRUE(slider->IsVertical());
    // ScrollSteps sets the page steps of both directions, in spite of its name.
    EXPECT_EQ(slider->GetPageStepBack(), 4);
    EXPECT_EQ(slider->GetPageStepForward(), 4);
    EXPECT_NE(slider->GetFlags() & CSlider::kFlagScrollButtons, 0u);
    ASSERT_NE(slider->GetIncreaseButton(), nullptr);
    ASSERT_NE(slider->GetDecreaseButton(), nullptr);
    ASSERT_NE(slider->GetDragButton(), nullptr);
    // This way of creating names the increase button with the ending _bi, while records and the
    // factory use _bin. Code that looks up elements by name has to know both.
    EXPECT_EQ(slider->GetIncreaseButton()->GetWindowName(), "sl_bi");
    EXPECT_EQ(slider->GetDecreaseButton()->GetWindowName(), "sl_bde");
    EXPECT_EQ(slider->GetDragButton()->GetWindowName(), "sl_bdr");
    // Vertical: the buttons at the top and bottom, centred across.
    EXPECT_EQ(slider->GetDecreaseButton()->GetPosition(), CScreenPoint(7, 0));
    EXPECT_EQ(slider->GetIncreaseButton()->GetPosition(), CScreenPoint(7, 120 - 16));
    EXPECT_EQ(slider->GetTrackStart(), 16);
    EXPECT_EQ(slider->GetTrackEnd(), 104);
    EXPECT_EQ(slider->GetBackground(), nullptr);
    // The base name takes the folder of the slider's own definition, scripts/ui, and not that of
    // the background file in scripts. It is set although the slider has no background element.
    EXPECT_EQ(g_pResourceFileNames->GetTextureBaseName(), "scripts/ui/textures.ini");
    EXPECT_TRUE(slider->IsFactoryCreated());

    const struct
    {
        std::int32_t id;
        CScreenPoint position;
        bool vertical;
        bool buttons;
    } cases[] = {{2, CScreenPoint(40, 50), false, false},
                 {3, CScreenPoint(5, 50), false, false},
                 {4, CScreenPoint(0, 0), false, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        std::unique_ptr<CSlider> other(
            static_cast<CSlider*>(CSlider::CreateWithProperties("sl", nullptr, c.id, "scripts/ui/slider.ini")));
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->GetPosition(), c.position);
        EXPECT_EQ(other->IsVertical(), c.vertical);
        EXPECT_EQ((other->GetFlags() & CSlider::kFlagScrollButtons) != 0, c.buttons);
    }
    std::unique_ptr<CSlider> defaults(
        static_cast<CSlider*>(CSlider::CreateWithProperties("sl", nullptr, 4, "scripts/ui/slider.ini")));
    ASSERT_NE(defaults, nullptr);
    // An empty section is still a valid slider, 100 x 25 at the origin; a missing file, on the
    // next line, gives null.
    EXPECT_EQ(defaults->GetRect(), CScreenRect(0, 0, 100, 25));
    EXPECT_EQ(CSlider::CreateWithProperties("sl", nullptr, 1, "scripts/missing.ini"), nullptr);
}

TEST_F(SliderTest, TheBackgroundBaseNameWithoutAFolder)
{
    const struct
    {
        const char* written;
        const char* file;
        // Without a folder in the path the slash stays, giving /textures.ini. A backslash in the
        // path is turned into a slash before the folder is cut off.
        const char* base;
    } cases[] = {{"flat.ini", "flat.ini", "/textures.ini"},
                 {"scripts/back.ini", "scripts\\back.ini", "scripts/textures.ini"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        WriteFile(c.written, "[SLIDER1]\nBackground=1\nBackgroundFile=scripts/anim.ini\n");
        std::unique_ptr<CSlider> slider(static_cast<CSlider*>(CSlider::CreateWithProperties("sl", nullptr, 1, c.file)));
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(g_pResourceFileNames->GetTextureBaseName(), c.base);
    }
}

TEST_F(SliderTest, CopiesTakeRangeTrackAndValueButNotLineSteps)
{
    auto source = Make();
    // The second slider has its own name because both exist at the same time.
    auto target = Make(0, 200, "t");
    ASSERT_NE(source, nullptr);
    ASSERT_NE(target, nullptr);
    source->SetMaximum(20);
    source->SetPageSteps(3);
    source->SetLineSteps(2);
    source->SetValue(15, true);
    source->CopyTo(target.get());
    EXPECT_EQ(target->GetMaximum(), 20);
    EXPECT_EQ(target->GetValue(), 15);
    EXPECT_EQ(target->GetPageStepForward(), 3);
    // Page steps are copied but line steps are not, so a copy does not react to arrow keys or the
    // wheel until SetLineSteps is called on it.
    EXPECT_EQ(target->GetLineStepForward(), 0);
    // The new range gives (200 - 20) / 20 = 9 pixels a value, and 15 x 9 = 135; the copy moves the
    // target's thumb without a further call.
    EXPECT_EQ(target->GetDragButton()->GetPosition().x, 135);
}

TEST_F(SliderTest, AScreenDefinitionCreatesItsSliders)
{
    WriteFile("scripts/screen.ini", "[SCREEN4]\nSize=320 200\n[SLIDER2]\nPos=30 40\nSize=150 18\n");
    CScreen screen("Menu", nullptr, 4);
    ASSERT_TRUE(screen.LoadProperties("scripts/screen.ini"));
    ASSERT_NE(screen.GetChildren(), nullptr);
    ASSERT_EQ(screen.GetChildren()->size(), 1u);
    auto* slider = dynamic_cast<CSlider*>(screen.GetChildren()->front());
    ASSERT_NE(slider, nullptr);
    // A slider made by a screen has no name of its own in the file, so path and section name are
    // joined without a separator.
    EXPECT_EQ(slider->GetWindowName(), "scripts/screen.iniSLIDER2");
    EXPECT_EQ(slider->GetPosition(), CScreenPoint(30, 40));
    EXPECT_EQ(slider->GetRect(), CScreenRect(0, 0, 150, 18));
}

TEST_F(SliderTest, TheFactoryMakesSlidersWithTheirElements)
{
    std::unique_ptr<CDrawable> made(g_pDrawableFactory->CreateDrawable("CSlider", "f", nullptr));
    auto* slider = dynamic_cast<CSlider*>(made.get());
    ASSERT_NE(slider, nullptr);
    // Made by class name, the slider has its four elements at once, with no record or definition;
    // their names are the slider's name and a fixed ending.
    EXPECT_EQ(slider->GetBackground()->GetWindowName(), "f_back");
    EXPECT_EQ(slider->GetIncreaseButton()->GetWindowName(), "f_bin");
    EXPECT_EQ(slider->GetDecreaseButton()->GetWindowName(), "f_bde");
    EXPECT_EQ(slider->GetDragButton()->GetWindowName(), "f_bdr");
    EXPECT_EQ(slider->GetClassName(), "CSlider");
}
} // namespace
