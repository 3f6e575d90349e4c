/*
 * Tests a progress bar whose value is a width in pixels, and the control that sets the bar between
 * a decrease and an increase button. Bytes are built from a record struct and passed through a
 * class's loader, and the object that results is read back, drawn or clicked; drawing is compared
 * as text lines of renderer calls. A button turns the bar's pixels into a step, moves by one and
 * turns the step back into pixels, so width, lowest step and step count decide the result
 * together. The failure tests cut or alter the bytes, or swap the global factory, and then check
 * that the parent has no children left.
 */
#include "CompositeFixture.h"

#include "ProgressBar.h"
#include "ProgressControl.h"

#include <limits>

using namespace NK2dLib;

namespace
{
// The load helpers return an owning pointer that is null when loading fails, so a test asserts it
// before the first use.
class ProgressTest : public CompositeFixture
{
protected:
    // A bar over the fixture's animations 1 (background) and 2 (fill).
    SProgressBarRecord BarRecord(std::int32_t lowest, std::int32_t steps)
    {
        SProgressBarRecord record;
        record.lowest = lowest;
        record.steps = steps;
        record.background = AnimationFile(1);
        record.fill = AnimationFile(2);
        return record;
    }
    std::unique_ptr<CProgressBar> LoadBar(const SProgressBarRecord& record, std::int32_t width,
                                          std::int32_t height = 20)
    {
        return LoadControl<CProgressBar>(&CProgressBar::LoadInstance, WriteProgressBarRecord(record), "pb", 13, width,
                                         height);
    }
    // A created control over a bar of that width and range.
    std::unique_ptr<CProgressControl> LoadStepper(std::int32_t width, std::int32_t lowest, std::int32_t steps,
                                                  const char* name = "pc")
    {
        SProgressControlRecord record;
        record.bar.width = width;
        record.barRecord = BarRecord(lowest, steps);
        // The control is 40 wider than its bar, which leaves room for a button at each end: a bar
        // of 200 sits in a control of 240.
        std::unique_ptr<CProgressControl> control = LoadControl<CProgressControl>(
            &CProgressControl::LoadInstance, WriteProgressControlRecord(record, 13, name), name, 13, width + 40, 20);
        // A failed load is handed on as null for the caller to assert, so Create must not be
        // reached through it.
        if (control)
            control->Create();
        return control;
    }
    // The calls of the bar's drawing that blit a picture or clip.
    std::vector<std::string> Drawn(CProgressBar& bar, std::int32_t x = 0, std::int32_t y = 0)
    {
        // Clip calls are kept along with the blits because the two pictures can give identical
        // blits; the clip lines around the second one are what tell the fill from the background.
        return Only(Draw(bar, x, y), {"BlitRect", "ClipMode", "ClipRect"});
    }
};

TEST_F(ProgressTest, TheBarReadsItsRecordAndWritesItBack)
{
    SProgressBarRecord record = BarRecord(3, 40);
    std::unique_ptr<CProgressBar> bar = LoadBar(record, 200, 16);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetClassName(), "CProgressBar");
    EXPECT_TRUE(bar->IsFactoryCreated());
    EXPECT_EQ(bar->GetLowest(), 3);
    EXPECT_EQ(bar->GetStepCount(), 40);
    EXPECT_EQ(bar->GetBackgroundName(), record.background);
    EXPECT_EQ(bar->GetFillName(), record.fill);
    EXPECT_TRUE(bar->IsLoaded());
    // A value of -1 marks a bar that has not been given one yet, which is different from a value
    // of 0 set by a caller.
    EXPECT_EQ(bar->GetValue(), -1);
    // The fill area is the whole control, 200 x 16, and does not depend on the value; the value
    // comes in as a clip when the bar is drawn.
    EXPECT_EQ(bar->GetFillRect(), CScreenRect(0, 0, 200, 16));

    CMemoryChunkStream out;
    ASSERT_TRUE(bar->Save(out));
    // Saving has to give the same bytes as the loader took, the common record included, so a field
    // added to the reader must be added to the writer as well.
    EXPECT_EQ(out.Bytes(), Record(WriteProgressBarRecord(record), 13, 200, 16));

    // A wrong size word is only traced; the values are taken.
    record.size = 12;
    bar = LoadBar(record, 200, 16);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetLowest(), 3);
    EXPECT_EQ(bar->GetStepCount(), 40);
    EXPECT_TRUE(bar->IsLoaded());

    // Only a bar with both animations draws.
    record.size = 536;
    record.fill = "missing.anim";
    bar = LoadBar(record, 200, 16);
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->IsLoaded());
    // With a value of 50 a loaded bar would draw its fill too, so the empty list shows that the
    // missing fill also holds back the background that could be found.
    bar->SetValue(50);
    EXPECT_EQ(Drawn(*bar), std::vector<std::string>{});

    // A short record is refused.
    std::vector<std::uint8_t> bytes = Record(WriteProgressBarRecord(BarRecord(0, 10)), 13, 200, 16);
    // One byte less is enough: the loader needs the full record and returns null instead of a bar
    // with part of its fields.
    bytes.resize(bytes.size() - 1);
    CMemoryChunkStream in(bytes);
    EXPECT_EQ(CProgressBar::LoadInstance("pb", nullptr, &in), nullptr);
}

TEST_F(ProgressTest, TheFillIsClippedAtTheValue)
{
    std::unique_ptr<CProgressBar> bar = LoadBar(BarRecord(0, 100), 200, 16);
    ASSERT_NE(bar, nullptr);
    // A new bar shows only its background (the fixture's one fixed cell of 10 x 10).
    const std::vector<std::string> background = {"BlitRect 30 40 10 10 0 0 10 10"};
    EXPECT_EQ(Drawn(*bar, 30, 40), background);
    // A value of 0 gives a fill of no width, so the drawing is the same as for the unset -1,
    // without any clip calls.
    bar->SetValue(0);
    EXPECT_EQ(Drawn(*bar, 30, 40), background);
    bar->SetValue(64);
    // The clip is in display coordinates: left 30, top 40, right 30 + 64 = 94 and bottom 40 + 16 =
    // 56. After the fill, the mode goes back to 0 and the rectangle to zeros, or later drawing
    // would still be cut to the bar.
    const std::vector<std::string> filled = {"BlitRect 30 40 10 10 0 0 10 10", "ClipMode 1", "ClipRect 30 40 94 56",
                                             "BlitRect 30 40 10 10 0 0 10 10", "ClipMode 0", "ClipRect 0 0 0 0"};
    EXPECT_EQ(Drawn(*bar, 30, 40), filled);
    EXPECT_EQ(Only(Draw(*bar), {"Mode"}).front(), "Mode 7");
    EXPECT_TRUE(bar->GetBackground().IsPlaying());
    EXPECT_TRUE(bar->GetFill().IsPlaying());
}

TEST_F(ProgressTest, ShowingStartsTheFillOnlyForAValueOfOneOrMore)
{
    struct SCase
    {
        std::int32_t value;
        bool fillPlays;
    };
    // The limit lies between 0 and 1. The last value, 150, is above the step count of 100 and
    // still valid, because values are pixels of the 200 wide bar and not steps.
    for (const SCase& c : {SCase{-1, false}, SCase{0, false}, SCase{1, true}, SCase{150, true}})
    {
        std::unique_ptr<CProgressBar> bar = LoadBar(BarRecord(0, 100), 200);
        ASSERT_NE(bar, nullptr);
        // The value is set while the bar is hidden, so that the checks below see what showing the
        // bar starts. The background plays for each of the values.
        bar->SetVisible(false);
        bar->SetValue(c.value);
        bar->SetVisible(true);
        EXPECT_TRUE(bar->GetBackground().IsPlaying()) << c.value;
        EXPECT_EQ(bar->GetFill().IsPlaying(), c.fillPlays) << c.value;
        // Hiding stops both animations, including a fill that was never started.
        bar->SetVisible(false);
        EXPECT_FALSE(bar->GetBackground().IsPlaying()) << c.value;
        EXPECT_FALSE(bar->GetFill().IsPlaying()) << c.value;
    }
}

TEST_F(ProgressTest, ACopyTakesNamesAndRangeAndDrawsNothingUntilLoaded)
{
    std::unique_ptr<CProgressBar> bar = LoadBar(BarRecord(2, 30), 200);
    ASSERT_NE(bar, nullptr);
    // The source gets a value of its own so that the copy's -1 below proves the value is left
    // behind.
    bar->SetValue(40);
    std::unique_ptr<CProgressBar> copy(static_cast<CProgressBar*>(CProgressBar::CreateInstance("copy", nullptr)));
    bar->CopyTo(copy.get());
    EXPECT_EQ(copy->GetLowest(), 2);
    EXPECT_EQ(copy->GetStepCount(), 30);
    EXPECT_EQ(copy->GetBackgroundName(), bar->GetBackgroundName());
    EXPECT_EQ(copy->GetFillName(), bar->GetFillName());
    EXPECT_EQ(copy->GetRect(), bar->GetRect());
    EXPECT_EQ(copy->GetValue(), -1);
    // The copy knows its file names but has not loaded the animations, so it draws nothing
    // although its source can.
    EXPECT_FALSE(copy->IsLoaded());
    EXPECT_EQ(Drawn(*copy), std::vector<std::string>{});
}

TEST_F(ProgressTest, TheButtonsStepTheBar)
{
    struct SCase
    {
        const char* name;
        std::int32_t width;
        std::int32_t lowest;
        std::int32_t steps;
        std::int32_t value;
        bool increase;
        std::int32_t expected;
    };
    // Expected values follow pixels to step, one step on, step to pixels. For width 200 and 100
    // steps, 3 pixels are 1.5 steps and count as 2, so up gives step 3 = 6 pixels and down gives
    // step 1 = 2. For width 100 and 3 steps, 33 pixels are 0.99 and count as 1, and step 2 is
    // 66.67, cut to 66. Dropping the fraction on the way in as well would make 33 step 0 and hold
    // the bar at 33 for good.
    const SCase cases[] = {
        {"a new bar wider than its steps goes to step 1", 200, 0, 100, -1, true, 2},
        {"a new bar three times wider", 300, 1, 100, -1, true, 3},
        {"two pixels a step up", 200, 0, 100, 10, true, 12},
        {"two pixels a step down", 200, 0, 100, 10, false, 8},
        {"three pixels are step 2, up", 200, 0, 100, 3, true, 6},
        {"three pixels are step 2, down", 200, 0, 100, 3, false, 2},
        {"at the step count up changes nothing", 200, 0, 100, 200, true, 200},
        {"below the step count up reaches it", 200, 0, 100, 198, true, 200},
        {"at the lowest step down changes nothing", 200, 5, 100, 10, false, 10},
        {"above the lowest step down reaches it", 200, 5, 100, 12, false, 10},
        {"steps wider than a pixel truncate", 100, 0, 3, 33, true, 66},
        {"the full width in three steps", 100, 0, 3, 66, true, 100},
        // With no width or no steps there is nothing to divide by.
        {"a bar of width 0, up", 0, 0, 100, -1, true, -1},
        {"a bar of width 0, down", 0, 0, 100, 5, false, 5},
        {"a step count of 0, up", 200, 0, 0, -1, true, -1},
        {"a step count of 0, down", 200, -5, 0, 40, false, 40},
    };
    int i = 0;
    for (const SCase& c : cases)
    {
        const std::string name = "pc" + std::to_string(i++);
        std::unique_ptr<CProgressControl> control = LoadStepper(c.width, c.lowest, c.steps, name.c_str());
        ASSERT_NE(control, nullptr) << c.name;
        CProgressBar& bar = *control->GetBar();
        // The value is taken as given, even 5 on a bar of width 0; the limits are applied when a
        // button steps. In the last case the lowest step is -5, so a computed step 0 would not be
        // stopped by that limit, and the check for a step count of 0 has to leave the value at 40.
        bar.SetValue(c.value);
        Click(c.increase ? *control->GetIncreaseButton() : *control->GetDecreaseButton());
        EXPECT_EQ(bar.GetValue(), c.expected) << c.name;
    }
}

TEST_F(ProgressTest, TheStepsOfAFullBarReachEveryStepAndStopAtTheEnds)
{
    std::unique_ptr<CProgressControl> control = LoadStepper(200, 0, 100);
    ASSERT_NE(control, nullptr);
    CProgressBar& bar = *control->GetBar();
    // The first increase starts from the unset -1, which counts as step 0 and so gives 2. Each
    // later value must turn back into exactly the step it came from, or the loop would stick or
    // skip.
    for (int step = 1; step <= 100; ++step)
    {
        control->OnIncrease();
        ASSERT_EQ(bar.GetValue(), 2 * step);
    }
    control->OnIncrease();
    EXPECT_EQ(bar.GetValue(), 200);
    // Counting from 99 down to 0 makes 100 calls, which brings 200 pixels back to 0 at two pixels
    // a call.
    for (int step = 99; step >= 0; --step)
        control->OnDecrease();
    EXPECT_EQ(bar.GetValue(), 0);
    control->OnDecrease();
    EXPECT_EQ(bar.GetValue(), 0);
}

TEST_F(ProgressTest, TheControlReadsAndMakesItsElementsInTheirOrders)
{
    SProgressControlRecord record;
    record.barRecord = BarRecord(0, 10);
    std::unique_ptr<CProgressControl> control = LoadControl<CProgressControl>(
        &CProgressControl::LoadInstance, WriteProgressControlRecord(record, 13, "pc"), "pc");
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->GetClassName(), "CProgressControl");
    EXPECT_TRUE(control->IsFactoryCreated());
    // Children are listed in the order the record holds them: decrease button, bar, increase
    // button. The control made by class name further down has the opposite order, so code must
    // find elements by role and not by their place in the list.
    EXPECT_EQ(ChildNames(*control), (std::vector<std::string>{"pc_bde", "pc_pb", "pc_bin"}));
    EXPECT_EQ(control->GetDecreaseButton()->GetWindowName(), "pc_bde");
    EXPECT_EQ(control->GetBar()->GetWindowName(), "pc_pb");
    EXPECT_EQ(control->GetIncreaseButton()->GetWindowName(), "pc_bin");
    EXPECT_EQ(control->GetBar()->GetPosition(), CScreenPoint(20, 0));
    EXPECT_TRUE(control->GetBar()->IsLoaded());
    // The temporary stream lives until the end of the full expression, which is long enough for
    // Save; just the result is checked here.
    EXPECT_TRUE(control->Save(*std::make_unique<CMemoryChunkStream>()));

    std::unique_ptr<CDrawable> made(g_pDrawableFactory->CreateDrawable("CProgressControl", "made", nullptr));
    auto* empty = dynamic_cast<CProgressControl*>(made.get());
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->IsFactoryCreated());
    EXPECT_EQ(ChildNames(*empty), (std::vector<std::string>{"made_bin", "made_pb", "made_bde"}));
    ASSERT_NE(empty->GetBar(), nullptr);
    // Without a record the bar gets the range 0 to 100.
    EXPECT_EQ(empty->GetBar()->GetLowest(), 0);
    EXPECT_EQ(empty->GetBar()->GetStepCount(), 100);

    // A copy takes each element into the same role.
    control->GetBar()->SetValue(4);
    // The increase button is last among the source's children and first among the target's. A copy
    // made by position in the list would swap the buttons, and the positions 20 and 120 below
    // would not match.
    control->CopyTo(empty);
    EXPECT_EQ(empty->GetBar()->GetStepCount(), 10);
    EXPECT_EQ(empty->GetBar()->GetPosition(), CScreenPoint(20, 0));
    EXPECT_EQ(empty->GetIncreaseButton()->GetPosition(), CScreenPoint(120, 0));
}

TEST_F(ProgressTest, AControlWhoseElementsCannotAllBeHadIsDeletedWithThem)
{
    SProgressControlRecord record;
    record.barRecord = BarRecord(0, 10);
    const std::vector<std::uint8_t> whole = Record(WriteProgressControlRecord(record, 13, "pc"), 13, 120, 20);
    CDrawable parent("parent", nullptr, -1);
    // Cut inside the block, inside the bar's record and inside the last button.
    for (std::size_t cut : {std::size_t{304 + 6}, whole.size() - 3168 - 304 - 416 - 20, whole.size() - 10})
    {
        CMemoryChunkStream in(
            std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
        EXPECT_EQ(CProgressControl::LoadInstance("pc", &parent, &in), nullptr) << cut;
        // A null list shows that the half-loaded control has left its parent, along with the
        // elements it had already read.
        EXPECT_EQ(parent.GetChildren(), nullptr) << cut;
    }
    // A bar where the increase button belongs is not kept in that role.
    const std::vector<std::uint8_t> own = WriteProgressControlRecord(record, 13, "pc");
    // The block and the first two elements, then the bar a second time.
    const std::ptrdiff_t button = 416 + 304 + 3168;
    const std::ptrdiff_t bar = 416 + 304 + 536;
    // The copied part is the 12-byte block, the 3888 bytes of the decrease button and the 1256
    // bytes of the bar. Adding the bar once more gives three elements that are complete, so it is
    // the type of the third that makes the load fail.
    std::vector<std::uint8_t> changed(own.begin(), own.begin() + 12 + button + bar);
    changed.insert(changed.end(), own.begin() + 12 + button, own.begin() + 12 + button + bar);
    CMemoryChunkStream in(Record(changed, 13, 120, 20));
    EXPECT_EQ(CProgressControl::LoadInstance("pc", &parent, &in), nullptr);
    EXPECT_EQ(parent.GetChildren(), nullptr);

    // Created by class name without its bar, the control and its increase button go.
    CDrawableFactory* const library = g_pDrawableFactory;
    CRefusingFactory refusing("pc_pb", "pc");
    // The global factory points at a local object from here on and must be put back before that
    // object goes out of scope. The check in between is an EXPECT, which carries on after a
    // failure and so still reaches the restoring line.
    g_pDrawableFactory = &refusing;
    EXPECT_EQ(CProgressControl::CreateInstance("pc", &parent), nullptr);
    g_pDrawableFactory = library;
    // The order is increase button, bar, decrease button. Refusing the bar does not end the
    // sequence, so two buttons are made, and both must be deleted again.
    EXPECT_EQ(refusing.made, 2) << "the decrease button is still asked for";
    EXPECT_EQ(refusing.deleted, 2);
    EXPECT_EQ(parent.GetChildren(), nullptr);
}

// Bar names that fill their 256-byte fields without a terminator end at the end of their field.
TEST_F(ProgressTest, ACraftedBarRecordWithoutZeroBytesEndsItsNamesAtTheirFields)
{
    std::vector<std::uint8_t> own = WriteProgressBarRecord(BarRecord(0, 10));
    // The names take bytes 16 to 527. A reader looking for a zero byte would run from the first
    // name into the second and then into the x bytes, so a length of exactly 256 shows that it
    // stops at the field's end.
    std::fill(own.begin() + 16, own.begin() + 16 + 512, static_cast<std::uint8_t>('n'));
    std::fill(own.begin() + 528, own.end(), static_cast<std::uint8_t>('x'));
    std::unique_ptr<CProgressBar> bar = LoadControl<CProgressBar>(&CProgressBar::LoadInstance, own, "pb", 13, 100, 10);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetBackgroundName(), std::string(256, 'n'));
    EXPECT_EQ(bar->GetFillName(), std::string(256, 'n'));
    EXPECT_FALSE(bar->IsLoaded());

    // The writer cuts a longer name to 255 characters, so its field keeps its terminator.
    SProgressBarRecord record = BarRecord(0, 10);
    record.background = std::string(300, 'b');
    const std::vector<std::uint8_t> written = WriteProgressBarRecord(record);
    ASSERT_EQ(written.size(), 536u);
    EXPECT_EQ(std::string(written.begin() + 16, written.begin() + 16 + 255), std::string(255, 'b'));
    // 300 characters become 255 and a zero in byte 16 + 255 = 271, the last of the field.
    EXPECT_EQ(written[16 + 255], 0);
    std::unique_ptr<CProgressBar> cut =
        LoadControl<CProgressBar>(&CProgressBar::LoadInstance, written, "pb2", 13, 100, 10);
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->GetBackgroundName(), std::string(255, 'b'));
}

TEST_F(ProgressTest, TheFactoryMakesBothClasses)
{
    for (const char* className : {"CProgressBar", "CProgressControl"})
    {
        std::unique_ptr<CDrawable> made(g_pDrawableFactory->CreateDrawable(className, "made", nullptr));
        ASSERT_NE(made, nullptr) << className;
        EXPECT_EQ(made->GetClassName(), className);
        // Neither class needs a definition: the call succeeds although this test writes no such
        // file.
        EXPECT_TRUE(made->LoadProperties("any.ini"));
    }
    // The numbers are checked as fixed values, so a change in how classes are registered must
    // leave them as they are.
    EXPECT_EQ(g_pDrawableFactory->GetClassIdByName("CProgressBar"), 9);
    EXPECT_EQ(g_pDrawableFactory->GetClassIdByName("CProgressControl"), 10);
}
} // namespace
