// The scroll object: its edge cases in one table (steps, clamping, jumps, hidden children and children added late,
// no range, the mended destruction of a running scroller), its parameters and the clip around its children.
#include "k2d/Src/Messages.h"

#include "ScrollObject.h"

#include "EntriesFixture.h"
#include "TimerManager.h"

#include <functional>
#include <memory>

using namespace NK2dLib;

namespace
{
// A scroller at (30, 40) of 200 x 100 with children made by the case, stepping on a 10 ms timer.
struct SScroll
{
    // Owns the scroller, and the children are made under it. Resetting this pointer in mid-case is
    // how the destruction case ends a running scroller.
    std::unique_ptr<CScrollObject> scroller;
    // Borrowed pointers in the order of creation, so the index matches At(). Nothing here deletes
    // them, and they must not be used once the scroller is gone.
    std::vector<CDrawable*> children;
    int finished = 0;
    int moved = 0;
    CTimerManager* timers = nullptr;

    // Makes a child under the scroller, named after the count so far: child0, child1 and so on.
    // The position given here becomes a base point only when the case calls CaptureItemPositions
    // afterwards.
    CDrawable* Child(std::int32_t x, std::int32_t y, bool visible = true)
    {
        auto* child = new CDrawable("child" + std::to_string(children.size()), scroller.get(), -1);
        child->SetPosition(x, y);
        child->SetVisible(visible);
        children.push_back(child);
        return child;
    }
    // Advances the timers by 10 ms at a time. One call is one scroll step only for a scroller
    // whose interval is 10, which is what the stepping cases pass.
    void Steps(int count)
    {
        for (int i = 0; i < count; ++i)
            timers->Update(10);
    }
    // The child's own place, to be told apart from the scroller's GetPosition(), which is the
    // scroll offset. A wrong index throws instead of reading past the vector.
    CScreenPoint At(std::size_t child) const { return children.at(child)->GetPosition(); }
};

// One row of the table: the text names the case in a failure's trace, and the function gets a
// newly made scroller with its signals already connected and both counters at 0.
struct SScrollCase
{
    const char* what;
    std::function<void(SScroll&)> run;
};

class ScrollObjectTest : public EntriesFixture
{
protected:
    // Leaves the signals unconnected, because the struct is returned by value and a slot holding a
    // reference to the local one could be left dangling. The timers belong to the fixture and so
    // outlive the scroller.
    SScroll MakeScroll()
    {
        SScroll s;
        s.scroller = std::make_unique<CScrollObject>("CreditsScroller", nullptr, -1);
        s.scroller->SetRect(CScreenRect(30, 40, 200, 100));
        s.timers = &m_timers;
        return s;
    }
    // The slots keep a reference to s, so call this on the struct at its final place and don't
    // move it afterwards.
    void Connect(SScroll& s)
    {
        s.scroller->ConnectFinished([&s] { ++s.finished; });
        s.scroller->ConnectMoved([&s] { ++s.moved; });
    }
};

const SScrollCase kScrollCases[] = {
    {"StartScroll with -1 or another mode changes nothing",
     [](SScroll& s)
     {
         s.Child(0, 0);
         s.scroller->CaptureItemPositions();
         // The arguments are orientation, range, start position, interval and step. A start of 50
         // places the child at once and raises Moved, which is why the counter is cleared next.
         s.scroller->SetScrollParams(1, 100, 50, 10, 5);
         s.moved = 0;
         // Modes 0 to 3 are the ones that scroll in this table. These lie on both sides of that
         // span and must leave neither a mode nor a timer behind.
         for (std::int32_t mode : {-1, 4, -2})
         {
             s.scroller->StartScroll(mode);
             EXPECT_EQ(s.scroller->GetMode(), -1);
             EXPECT_EQ(s.scroller->GetTimer(), nullptr);
         }
         s.Steps(3);
         EXPECT_EQ(s.scroller->GetPosition(), 50);
         EXPECT_EQ(s.moved, 0);
     }},
    {"one child in mode 1 reaches the end after ten steps, clamped",
     [](SScroll& s)
     {
         s.Child(4, 6);
         s.scroller->CaptureItemPositions();
         s.scroller->SetScrollParams(1, 100, 50, 10, 5);
         EXPECT_EQ(s.At(0), CScreenPoint(4, 56)) << "a start puts the child there at once";
         s.scroller->StartScroll(1);
         // 50 + 9 x 5 = 95, still inside the range of 100, so Finished has not come yet.
         s.Steps(9);
         EXPECT_EQ(s.scroller->GetPosition(), 95);
         EXPECT_EQ(s.finished, 0);
         s.Steps(1);
         // 100 is past the end: the child stands at 99 and the position is put back into the range.
         EXPECT_EQ(s.scroller->GetPosition(), 99);
         EXPECT_EQ(s.At(0), CScreenPoint(4, 105));
         EXPECT_EQ(s.finished, 1);
         EXPECT_EQ(s.scroller->GetMode(), -1);
         EXPECT_EQ(s.scroller->GetTimer(), nullptr);
         // The timer went with the end of the scroll, so further time neither moves the child nor
         // raises Finished a second time.
         s.Steps(5);
         EXPECT_EQ(s.finished, 1);
     }},
    {"three children step the position once each",
     [](SScroll& s)
     {
         s.Child(0, 0);
         s.Child(0, 10);
         s.Child(7, 20);
         s.scroller->CaptureItemPositions();
         // The large range and start keep both steps far from either end, so no clamping disturbs
         // the numbers.
         s.scroller->SetScrollParams(1, 1000, 600, 10, 5);
         s.scroller->StartScroll(0);
         s.Steps(1);
         // Mode 0 counts down, and the position drops by 5 before each child is placed: 595, 590,
         // 585. One tick therefore costs 15 with three children, and the gaps between them shrink
         // from 10 to 5.
         EXPECT_EQ(s.At(0), CScreenPoint(0, 595));
         EXPECT_EQ(s.At(1), CScreenPoint(0, 10 + 590));
         EXPECT_EQ(s.At(2), CScreenPoint(7, 20 + 585));
         EXPECT_EQ(s.scroller->GetPosition(), 585);
         s.Steps(1);
         // The second tick goes on from 585 with 580, 575 and 570. Each child now moves by the
         // same 15, so the gaps stay as the first tick left them.
         EXPECT_EQ(s.At(0), CScreenPoint(0, 595 - 15));
         EXPECT_EQ(s.At(1), CScreenPoint(0, 600 - 15));
         EXPECT_EQ(s.At(2), CScreenPoint(7, 605 - 15));
     }},
    {"horizontal modes move along x",
     [](SScroll& s)
     {
         s.Child(3, 4);
         s.scroller->CaptureItemPositions();
         s.scroller->SetScrollParams(2, 300, 100, 10, 8);
         // Orientation 2 adds the offset to x: 3 + 100 = 103, while y stays at its base of 4.
         EXPECT_EQ(s.At(0), CScreenPoint(103, 4));
         s.scroller->StartScroll(2);
         s.Steps(2);
         // Mode 2 counts down: 100 - 2 x 8 = 84, plus the base 3 gives 87.
         EXPECT_EQ(s.At(0), CScreenPoint(87, 4));
         // A start during a running scroll just changes the direction. Mode 3 counts up from where
         // mode 2 stood: 84 + 8 = 92, plus 3 gives 95.
         s.scroller->StartScroll(3);
         s.Steps(1);
         EXPECT_EQ(s.At(0), CScreenPoint(95, 4));
     }},
    {"JumpTo a negative position changes nothing, to 0 the base points and Finished",
     [](SScroll& s)
     {
         s.Child(5, 10);
         s.Child(0, 30);
         s.scroller->CaptureItemPositions();
         s.scroller->SetScrollParams(1, 100, 40, 10, 5);
         // The start at 40 has already moved both children, so the count begins again to show that
         // the refused jump moves none.
         s.moved = 0;
         s.scroller->JumpTo(-5);
         EXPECT_EQ(s.scroller->GetPosition(), 40);
         EXPECT_EQ(s.At(0), CScreenPoint(5, 50));
         EXPECT_EQ(s.moved, 0);
         EXPECT_EQ(s.finished, 0);
         // Position 0 is an end of the range, so arriving there raises Finished even though no
         // timer was ever started.
         s.scroller->JumpTo(0);
         EXPECT_EQ(s.At(0), CScreenPoint(5, 10));
         EXPECT_EQ(s.At(1), CScreenPoint(0, 30));
         EXPECT_EQ(s.finished, 1);
         // Inside the range a jump rests there without a signal.
         s.scroller->JumpTo(20);
         EXPECT_EQ(s.At(1), CScreenPoint(0, 50));
         EXPECT_EQ(s.finished, 1);
     }},
    {"a child added after the capture stops all movement until the next capture",
     [](SScroll& s)
     {
         s.Child(0, 0);
         s.scroller->CaptureItemPositions();
         s.scroller->SetScrollParams(1, 100, 50, 10, 5);
         s.scroller->StartScroll(1);
         // Now there are two children but one captured base point. While the counts differ, a tick
         // moves no child and leaves the position alone, so the old child stays at 50 as well.
         s.Child(0, 70);
         s.moved = 0;
         s.Steps(4);
         EXPECT_EQ(s.scroller->GetPosition(), 50);
         EXPECT_EQ(s.At(0), CScreenPoint(0, 50));
         EXPECT_EQ(s.At(1), CScreenPoint(0, 70));
         EXPECT_EQ(s.moved, 0);
         EXPECT_NE(s.scroller->GetTimer(), nullptr) << "the timer runs on";
         // The capture takes the places where the children stand now, not their first ones. Child
         // 0 is at y 50 and that becomes its base, so the offset comes on top of it: 50 + 55 =
         // 105, and 70 + 60 = 130 for the second.
         s.scroller->CaptureItemPositions();
         s.Steps(1);
         EXPECT_EQ(s.scroller->GetPosition(), 60);
         EXPECT_EQ(s.At(0), CScreenPoint(0, 50 + 55));
         EXPECT_EQ(s.At(1), CScreenPoint(0, 70 + 60));
     }},
    {"a hidden child keeps the base point of the visible one before it and is not moved",
     [](SScroll& s)
     {
         s.Child(9, 9, false);
         s.Child(5, 10);
         s.Child(40, 40, false);
         s.Child(0, 70);
         s.scroller->CaptureItemPositions();
         // There is one entry for each child, hidden ones included, so the entries stay in step
         // with the children. With no visible child before it, the first hidden one gets (0, 0);
         // the third repeats (5, 10) from the second.
         const std::vector<CScreenPoint> bases = {{0, 0}, {5, 10}, {5, 10}, {0, 70}};
         EXPECT_EQ(s.scroller->GetItemPositions(), bases);
         s.scroller->SetScrollParams(1, 100, 20, 10, 5);
         EXPECT_EQ(s.At(0), CScreenPoint(9, 9));
         EXPECT_EQ(s.At(1), CScreenPoint(5, 30));
         EXPECT_EQ(s.At(2), CScreenPoint(40, 40));
         EXPECT_EQ(s.At(3), CScreenPoint(0, 90));
         // Shown again, it goes with the others from its captured base point.
         s.children[2]->SetVisible(true);
         // The jump gives all children the same offset, unlike a tick, which steps between them.
         // Child 2 lands at 10 + 30 = 40, on top of child 1, because it took over that child's
         // base and not its own (40, 40).
         s.scroller->JumpTo(30);
         EXPECT_EQ(s.At(2), CScreenPoint(5, 40));
     }},
    {"Moved comes once for every child moved",
     [](SScroll& s)
     {
         s.Child(0, 0);
         s.Child(0, 10, false);
         s.Child(0, 20);
         s.scroller->CaptureItemPositions();
         s.scroller->SetScrollParams(1, 100, 50, 10, 1);
         // The start itself counts: two visible children are placed, the hidden one is passed
         // over.
         EXPECT_EQ(s.moved, 2);
         s.scroller->StartScroll(1);
         // With a step of 1 the position goes from 50 to 56 in three ticks of two children each,
         // so the scroll doesn't end before the count is taken.
         s.Steps(3);
         EXPECT_EQ(s.moved, 2 + 3 * 2);
     }},
    {"GetPosition and GetRange give the fields",
     [](SScroll& s)
     {
         s.scroller->SetScrollParams(1, 321, 12, 40, 3);
         EXPECT_EQ(s.scroller->GetRange(), 321);
         EXPECT_EQ(s.scroller->GetPosition(), 12);
         EXPECT_EQ(s.scroller->GetOrientation(), 1);
         EXPECT_EQ(s.scroller->GetInterval(), 40u);
         EXPECT_EQ(s.scroller->GetStep(), 3);
         s.scroller->SetSpeed(25, 7);
         EXPECT_EQ(s.scroller->GetInterval(), 25u);
         EXPECT_EQ(s.scroller->GetStep(), 7);
         // Without a start the position stays.
         s.scroller->SetScrollParams(2, 50, -1, 10, 1);
         EXPECT_EQ(s.scroller->GetPosition(), 12);
         EXPECT_EQ(s.scroller->GetRange(), 50);
         // The scroller's GetPosition hides the base's method of the same name. The qualified call
         // reaches the place of the scroller itself, which the scroll offset doesn't touch.
         EXPECT_EQ(s.scroller->CDrawable::GetPosition(), CScreenPoint(30, 40));
     }},
    {"with no range every offset and the position are 0 and the scroll stops",
     [](SScroll& s)
     {
         s.Child(5, 6);
         s.scroller->CaptureItemPositions();
         // The wanted start of 30 is dropped. Range less one, the usual upper limit, would be -1
         // here, so the position has to be set to 0 instead, and since that counts as an end
         // Finished comes at once.
         s.scroller->SetScrollParams(1, 0, 30, 10, 5);
         EXPECT_EQ(s.scroller->GetPosition(), 0);
         EXPECT_EQ(s.At(0), CScreenPoint(5, 6));
         EXPECT_EQ(s.finished, 1);
         // The start is accepted, but the first tick finds the scroll at its end and stops it,
         // which gives the second Finished.
         s.scroller->StartScroll(1);
         s.Steps(1);
         EXPECT_EQ(s.scroller->GetPosition(), 0);
         EXPECT_EQ(s.At(0), CScreenPoint(5, 6));
         EXPECT_EQ(s.finished, 2);
         EXPECT_EQ(s.scroller->GetTimer(), nullptr);
         // A range below zero is handled like one of zero, with one more Finished.
         s.scroller->SetScrollParams(1, -4, 3, 10, 5);
         EXPECT_EQ(s.scroller->GetPosition(), 0);
         EXPECT_EQ(s.finished, 3);
     }},
    {"a scroller without children stops at once at an end",
     [](SScroll& s)
     {
         // Starting at 0 means starting on an end, so the first Finished comes from here and not
         // from the timer.
         s.scroller->SetScrollParams(1, 100, 0, 10, 5);
         EXPECT_EQ(s.finished, 1);
         s.scroller->StartScroll(1);
         // Two ticks give just one more Finished, because the first of them already removes the
         // timer.
         s.Steps(2);
         // Nothing steps the position without a child: standing on an end, it stops at the first step.
         EXPECT_EQ(s.scroller->GetPosition(), 0);
         EXPECT_EQ(s.finished, 2);
     }},
    {"StopScroll ends the scroll and raises Finished",
     [](SScroll& s)
     {
         s.Child(0, 0);
         s.scroller->CaptureItemPositions();
         s.scroller->SetScrollParams(1, 100, 50, 10, 5);
         s.scroller->StartScroll(1);
         // Kept to compare by address: the second StartScroll has to reuse this entry, otherwise
         // the scroller would be stepped by two timers.
         CTimerEntry* timer = s.scroller->GetTimer();
         ASSERT_NE(timer, nullptr);
         s.scroller->StartScroll(0);
         EXPECT_EQ(s.scroller->GetTimer(), timer) << "a running timer is started again";
         s.scroller->StopScroll();
         EXPECT_EQ(s.finished, 1);
         EXPECT_EQ(s.scroller->GetTimer(), nullptr);
         EXPECT_EQ(s.scroller->GetMode(), -1);
         s.Steps(3);
         // No tick came before the stop, and StopScroll itself leaves the position where it was,
         // unlike a scroll that runs into an end.
         EXPECT_EQ(s.scroller->GetPosition(), 50);
     }},
    // The screens' slots would touch drawables that the window manager may already have deleted.
    {"destroying a running scroller raises nothing",
     [](SScroll& s)
     {
         s.Child(0, 0);
         s.scroller->CaptureItemPositions();
         s.scroller->SetScrollParams(1, 100, 50, 10, 5);
         s.scroller->StartScroll(1);
         s.Steps(1);
         // Destroyed with its timer still running, after one step. The counters live in s and are
         // still readable, so a Finished raised by the destructor would show.
         s.scroller.reset();
         // The pointers lead to children of the scroller just destroyed, so they are dropped
         // before anything can use them.
         s.children.clear();
         EXPECT_EQ(s.finished, 0);
         s.Steps(2);
         // Both counts are added, so the scroller's entry may be left neither among the running
         // timers nor among those waiting to be taken up.
         EXPECT_EQ(s.timers->GetActiveCount() + s.timers->GetPendingCount(), 0u);
     }},
};

TEST_F(ScrollObjectTest, EdgeCases)
{
    // Each case gets its own scroller, but all share the fixture's timers. An ASSERT inside a case
    // returns from that lambda only, so the loop goes on with the next row.
    for (const SScrollCase& c : kScrollCases)
    {
        SCOPED_TRACE(c.what);
        SScroll s = MakeScroll();
        Connect(s);
        c.run(s);
    }
}

// Sends timer messages straight to the scroller, past the timer manager, to show that it compares
// the timer entry and not the user id.
TEST_F(ScrollObjectTest, OnlyItsOwnTimerStepsIt)
{
    SScroll s = MakeScroll();
    s.Child(0, 0);
    s.scroller->CaptureItemPositions();
    s.scroller->SetScrollParams(1, 100, 50, 10, 5);
    CTimerEntry other;
    CTimerMessage none(nullptr, 0xFFFFFFFFu);
    // Sent before any start, when the scroller's own timer is null too. Two null pointers must not
    // count as a match, or this message would step it.
    SendLibraryMessage(s.scroller.get(), none);
    EXPECT_EQ(s.scroller->GetPosition(), 50);
    s.scroller->StartScroll(1);
    // Carries the same user id as the scroller's own timer, as checked below, so only the entry's
    // address tells the two apart.
    CTimerMessage foreign(&other, 0xFFFFFFFFu);
    SendLibraryMessage(s.scroller.get(), foreign);
    EXPECT_EQ(s.scroller->GetPosition(), 50);
    EXPECT_EQ(s.scroller->GetTimer()->interval, 10u);
    EXPECT_EQ(s.scroller->GetTimer()->userId, 0xFFFFFFFFu);
}

TEST_F(ScrollObjectTest, TheChildrenAreDrawnInsideTheScrollersRectangle)
{
    CDrawable screen("Screen", nullptr, -1);
    screen.SetPosition(100, 50);
    auto* scroller = new CScrollObject("TopMenuScroller", &screen, -1);
    scroller->SetRect(CScreenRect(30, 40, 200, 100));
    // The parent keeps it, so the pointer isn't stored here. It gives the scroller a child to draw
    // between setting and restoring the clip.
    new CDrawable("Panel", scroller, -1);
    // A clip state that can be recognised afterwards: the scroller must put back exactly these
    // values, the rectangle before the mode.
    m_renderer.SetClipMode(0);
    m_renderer.SetClipRect(1, 2, 3, 4);
    const std::vector<std::string> calls = Only(DrawTree(screen), {"Clip", "Mode"});
    // Clipped to its rectangle where it is drawn: the screen's place plus its own.
    const std::vector<std::string> expected = {"Mode 7", "ClipMode 1",       "ClipRect 130 90 330 190",
                                               "Mode 7", "ClipRect 1 2 3 4", "ClipMode 0"};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(m_renderer.ClipMode(), 0);
}
} // namespace
