#include "WindowFixture.h"

#include "DragObject.h"
#include "EngineRenderers.h"
#include "FakeRenderer2D.h"
#include "RenderData.h"

#include <algorithm>
#include <functional>

using namespace NK2dLib;

namespace
{
class WindowManagerTest : public WindowFixture
{
protected:
    // A drawable that writes its name down when it is deleted.
    struct CCounted : CLoggingDrawable
    {
        CCounted(const std::string& name, CObject* parent, std::vector<std::string>* deleted)
            : CLoggingDrawable(name, parent, nullptr), m_name(name), m_deleted(deleted)
        {
        }
        ~CCounted() override { m_deleted->push_back(m_name); }
        std::string m_name;
        std::vector<std::string>* m_deleted;
    };
    // As the library's exit does it: the global cleared, then the manager deleted; a new one for the fixture.
    static void DeleteManagerAsTheExitDoes()
    {
        CWindowManager* manager = g_pWindowManager;
        g_pWindowManager = nullptr;
        delete manager;
        g_pWindowManager = new CWindowManager;
        g_pWindowManager->Init();
    }
};
} // namespace

TEST_F(WindowManagerTest, DuplicateNamesAndIdsThatNeverAreZero)
{
    CLoggingDrawable* first = Make("A", 0, 0, 10, 10);
    CLoggingDrawable second("A", nullptr, nullptr);
    EXPECT_EQ(Wm().RegisterDrawable("A", &second), 0u);
    EXPECT_EQ(Wm().FindDrawable("A"), first);
    CWindowManager::SetNextId(0xFFFFFFFEu);
    EXPECT_EQ(CWindowManager::NextId(), 0xFFFFFFFEu);
    EXPECT_EQ(CWindowManager::NextId(), 0xFFFFFFFFu);
    EXPECT_EQ(CWindowManager::NextId(), 1u);
}

TEST_F(WindowManagerTest, CreatedDrawablesJoinAtTheNextFrameAndDestroyedOnesLeaveThere)
{
    CLoggingDrawable* a = Make("A", 0, 0, 10, 10);
    EXPECT_EQ(Wm().FindDrawable("A"), a);
    EXPECT_TRUE(Wm().GetZOrder().empty());
    EXPECT_EQ(Wm().HitTest(CScreenPoint(5, 5), false, 0), -1);
    NextFrame();
    EXPECT_EQ(Wm().HitTest(CScreenPoint(5, 5), false, 0), 0);
    m_owned.back().release();
    a->Destroy();
    EXPECT_EQ(Wm().FindDrawable("A"), nullptr);
    EXPECT_EQ(Wm().HitTest(CScreenPoint(5, 5), false, 0), 0);
    NextFrame();
    EXPECT_TRUE(Wm().GetZOrder().empty());
}

// The library's exit clears the global before it deletes the manager, so a destroyed tree that no frame deleted
// cannot take its children out of the order through it: the manager deletes each drawable once.
TEST_F(WindowManagerTest, ADestroyedTreeIsDeletedOnceWhenTheManagerGoesBeforeTheNextFrame)
{
    std::vector<std::string> deleted;
    auto* screen = new CCounted("Screen", nullptr, &deleted);
    auto* text = new CCounted("Text", screen, &deleted);
    new CCounted("Icon", text, &deleted);
    screen->Create();
    Make("Other", 0, 0, 10, 10);
    NextFrame();
    ASSERT_GE(Wm().GetZOrder().size(), 2u);
    screen->Destroy();

    DeleteManagerAsTheExitDoes();
    std::sort(deleted.begin(), deleted.end());
    EXPECT_EQ(deleted, (std::vector<std::string>{"Icon", "Screen", "Text"}));
    m_owned.clear();
}

// The same for drawables made since the last frame, which wait outside the order: a child added to a shown tree,
// and a whole tree made and destroyed between two frames.
TEST_F(WindowManagerTest, ADestroyedTreeMadeSinceTheLastFrameIsDeletedOnceWhenTheManagerGoes)
{
    for (const bool framedScreen : {true, false})
    {
        SCOPED_TRACE(framedScreen ? "a late child" : "a late tree");
        std::vector<std::string> deleted;
        auto* screen = new CCounted("Screen", nullptr, &deleted);
        auto* text = new CCounted("Text", screen, &deleted);
        screen->Create();
        if (framedScreen)
            NextFrame();
        (new CCounted("Late", text, &deleted))->Create();
        ASSERT_FALSE(Wm().GetPending().empty());
        screen->Destroy();

        DeleteManagerAsTheExitDoes();
        std::sort(deleted.begin(), deleted.end());
        EXPECT_EQ(deleted, (std::vector<std::string>{"Late", "Screen", "Text"}));
    }
    m_owned.clear();
}

TEST_F(WindowManagerTest, IndicesFollowMovesAndRemovals)
{
    CLoggingDrawable* a = Make("A", 0, 0, 10, 10);
    CLoggingDrawable* b = Make("B", 20, 0, 10, 10);
    CLoggingDrawable* c = Make("C", 40, 0, 10, 10);
    NextFrame();
    Wm().SetFocus(b);
    Wm().OnMouseMove(CScreenPoint(45, 5));
    c->SetCapture();
    ASSERT_EQ(Wm().GetFocusIndex(), 1);
    ASSERT_EQ(Wm().GetCaptureIndex(), 2);
    a->BringToFront();
    NextFrame();
    EXPECT_EQ(Wm().GetZOrder(), (std::vector<CDrawable*>{b, c, a}));
    EXPECT_EQ(Wm().GetFocusIndex(), 0);
    EXPECT_EQ(Wm().GetCaptureIndex(), 1);
    EXPECT_EQ(Wm().GetHoveredIndex(), 1);
    // A kind-2 change whose reference has no entry moves nothing but marks the hover stale.
    CLoggingDrawable outside("X", nullptr, nullptr);
    Wm().ApplyZOrderChange(a, &outside, CWindowManager::ZORDER_BELOW);
    EXPECT_EQ(Wm().GetZOrder(), (std::vector<CDrawable*>{b, c, a}));
    EXPECT_TRUE(Wm().IsHoverStale());
    m_owned.erase(m_owned.begin() + 1);
    EXPECT_EQ(Wm().GetZOrder(), (std::vector<CDrawable*>{c, a}));
    EXPECT_EQ(Wm().GetFocusIndex(), -1);
    EXPECT_EQ(Wm().GetCaptureIndex(), 0);
    EXPECT_EQ(Wm().GetHoveredIndex(), 0);
}

TEST_F(WindowManagerTest, RemovingTheTooltipOrTheDropTargetEndsThem)
{
    CTestTooltip tooltip;
    tooltip.Create();
    NextFrame();
    Wm().SetTooltip(&tooltip);
    Wm().RemoveDrawable(&tooltip);
    EXPECT_EQ(Wm().GetTooltip(), nullptr);

    CLoggingDrawable* target = Make("T", 0, 0, 10, 10);
    target->acceptDrag = true;
    NextFrame();
    auto* drag = new CDragObject("Ship", "drag", nullptr, 0);
    drag->StartDrag();
    Wm().OnMouseMove(CScreenPoint(5, 5));
    ASSERT_EQ(Wm().GetDropAcceptingIndex(), 0);
    m_owned.clear();
    EXPECT_EQ(Wm().GetDragObject(), nullptr);
    EXPECT_EQ(Wm().GetDropAcceptingIndex(), -1);
}

// Input sequences and the messages they give, in the log's form "window:type[/buttons/over]".
TEST_F(WindowManagerTest, InputRouting)
{
    struct SStep
    {
        const char* action;
        int x;
        int y;
    };
    const struct
    {
        const char* name;
        std::vector<SStep> steps;
        std::vector<std::string> expected;
    } cases[] = {
        {"overlapping screens: the later root wins",
         {{"move", 15, 15}, {"ldown", 0, 0}},
         {"R2:9/0/1", "R2:2/0/1", "R2:4/1/1", "R2:13"}},
        {"a child beats its root", {{"move", 2, 2}}, {"C1:9/0/1", "C1:2/0/1"}},
        {"release outside goes to the pressed one with over 0",
         {{"move", 2, 2}, {"ldown", 0, 0}, {"move", 50, 50}, {"lup", 0, 0}},
         {"C1:9/0/1", "C1:2/0/1", "C1:4/1/1", "C1:13", "C1:10/1/0", "C1:5/1/0"}},
        {"wheel to the focus, app without focus", {{"move", 2, 2}, {"wheel", 120, 0}}, {"C1:9/0/1", "C1:2/0/1"}},
        {"right press leaves the focus but asks it to go",
         {{"move", 2, 2}, {"ldown", 0, 0}, {"lup", 0, 0}, {"move", 15, 15}, {"rdown", 0, 0}},
         {"C1:9/0/1", "C1:2/0/1", "C1:4/1/1", "C1:13", "C1:5/1/1", "C1:10/0/0", "R2:9/0/1", "R2:2/0/1", "R2:4/4/1",
          "C1:14"}},
        {"capture hand-over",
         {{"capture", 0, 0}, {"move", 15, 15}, {"ldown", 0, 0}},
         {"C1:37", "C1:2/0/0", "C1:38", "C1:10", "R2:9", "R2:4/1/1", "R2:13"}},
        {"disabled drawable gives no hover", {{"disable", 0, 0}, {"move", 2, 2}, {"ldown", 0, 0}}, {"C1:24"}},
        {"hidden parent hides its child", {{"hide", 0, 0}, {"move", 2, 2}}, {"R1:22"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // R1 (0..10) with child C1 (0..5), R2 (10..30) overlapping nothing but later; R1 a screen-like root.
        CLoggingDrawable* r1 = Make("R1", 0, 0, 12, 12);
        CLoggingDrawable* c1 = Make("C1", 0, 0, 5, 5, r1);
        CLoggingDrawable* r2 = Make("R2", 10, 10, 20, 20);
        (void)r2;
        NextFrame();
        for (const SStep& step : c.steps)
        {
            const std::string action = step.action;
            if (action == "move")
                Wm().OnMouseMove(CScreenPoint(step.x, step.y));
            else if (action == "ldown")
                Wm().OnLeftButtonDown();
            else if (action == "lup")
                Wm().OnLeftButtonUp();
            else if (action == "rdown")
                Wm().OnRightButtonDown();
            else if (action == "wheel")
                Wm().OnMouseWheel(step.x);
            else if (action == "capture")
                c1->SetCapture();
            else if (action == "disable")
                c1->SetEnabled(false);
            else if (action == "hide")
                r1->SetVisible(false);
        }
        EXPECT_EQ(log, c.expected);
        m_owned.clear();
        log.clear();
        TearDown();
        SetUp();
    }
}

TEST_F(WindowManagerTest, WheelGoesToTheFocusedDrawable)
{
    CLoggingDrawable* a = Make("A", 0, 0, 10, 10);
    Make("B", 20, 0, 10, 10);
    NextFrame();
    Wm().SetFocus(a);
    Wm().OnMouseMove(CScreenPoint(25, 5));
    log.clear();
    Wm().OnMouseWheel(-120);
    EXPECT_EQ(log, std::vector<std::string>{"A:3/0/0"});
}

TEST_F(WindowManagerTest, AcceptedDropSuppressesTheReleaseAndDeletesTheDrag)
{
    CLoggingDrawable* source = Make("S", 0, 0, 10, 10);
    CLoggingDrawable* target = Make("T", 20, 0, 10, 10);
    target->acceptDrag = true;
    NextFrame();
    Wm().OnMouseMove(CScreenPoint(5, 5));
    Wm().OnLeftButtonDown();
    auto* drag = new CDragObject("Ship", "drag", nullptr, 0);
    auto* shown = new CLoggingDrawable("Shown", nullptr, &log);
    drag->SetDragDrawable(shown, CScreenPoint(0, 0));
    drag->StartDrag();
    EXPECT_EQ(Wm().FindDrawable("Shown"), nullptr);
    log.clear();
    Wm().OnMouseMove(CScreenPoint(25, 5));
    Wm().OnLeftButtonUp();
    EXPECT_EQ(log, (std::vector<std::string>{"S:10/1/0", "T:9/1/1", "T:2/1/1", "T:25", "T:28"}));
    EXPECT_EQ(Wm().GetDragObject(), nullptr);
    (void)source;

    // A second drag deletes the first; leaving all drawables sends 27 and a release then no 28.
    auto* first = new CDragObject("Ship", "first", nullptr, 0);
    first->StartDrag();
    auto* second = new CDragObject("Ship", "second", nullptr, 0);
    second->StartDrag();
    EXPECT_EQ(Wm().GetDragObject(), second);
    Wm().OnMouseMove(CScreenPoint(25, 5));
    log.clear();
    Wm().OnMouseMove(CScreenPoint(100, 100));
    Wm().OnLeftButtonUp();
    EXPECT_EQ(log, (std::vector<std::string>{"T:10/0/0", "T:27", "S:5/0/0"}));
}

TEST_F(WindowManagerTest, TooltipAfterTheDelayPlacedAtTheEdges)
{
    CTestTooltip tooltip;
    Wm().SetTooltip(&tooltip);
    CLoggingDrawable* right = Make("Right", 750, 0, 50, 50);
    right->SetTooltipText(u"Hello");
    NextFrame();
    Wm().OnMouseMove(CScreenPoint(760, 10));
    g_pTimerManager->Update(1999);
    EXPECT_FALSE(tooltip.IsVisible());
    g_pTimerManager->Update(1);
    EXPECT_TRUE(tooltip.IsVisible());
    EXPECT_EQ(tooltip.GetText(), u"Hello");
    // Right edge: shifted to touch it; top: clamped to 0.
    EXPECT_EQ(tooltip.GetPosition(), CScreenPoint(700, 0));
    Wm().OnKeyDown(0x41, 1, 30);
    EXPECT_FALSE(tooltip.IsVisible());
    g_pTimerManager->Update(2000);
    EXPECT_TRUE(tooltip.IsVisible());
    Wm().DisableTooltips();
    g_pTimerManager->Update(5000);
    EXPECT_FALSE(tooltip.IsVisible());
    Wm().SetTooltip(nullptr);
}

// Each way a control can stop being the one under the mouse while its tooltip shows; the box goes with it, and
// shows again for nothing until the mouse finds a control with a text.
TEST_F(WindowManagerTest, ATooltipGoesWithItsControlAndAnEmptyTextShowsNone)
{
    struct SCase
    {
        const char* what;
        std::function<void(CLoggingDrawable* panel, CLoggingDrawable* button)> act;
    };
    const SCase cases[] = {
        {"the control is removed", [](CLoggingDrawable*, CLoggingDrawable* button) { delete button; }},
        {"the control is destroyed", [](CLoggingDrawable*, CLoggingDrawable* button) { button->Destroy(); }},
        {"the control is hidden", [](CLoggingDrawable*, CLoggingDrawable* button) { button->SetVisible(false); }},
        {"its window is hidden", [](CLoggingDrawable* panel, CLoggingDrawable*) { panel->SetVisible(false); }},
        {"a window opens above it", [this](CLoggingDrawable*, CLoggingDrawable*) { Make("Dialog", 0, 0, 400, 300); }},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        CTestTooltip tooltip;
        Wm().SetTooltip(&tooltip);
        CLoggingDrawable* panel = Make("Panel", 100, 100, 200, 100);
        CLoggingDrawable* button = Make("Button", 10, 10, 50, 20, panel);
        button->SetTooltipText(u"Back to the ships");
        NextFrame();
        Wm().OnMouseMove(CScreenPoint(120, 120));
        g_pTimerManager->Update(2000);
        ASSERT_TRUE(tooltip.IsVisible());
        ASSERT_EQ(tooltip.GetText(), u"Back to the ships");
        c.act(panel, button);
        NextFrame();
        NextFrame();
        EXPECT_FALSE(tooltip.IsVisible());
        g_pTimerManager->Update(5000);
        EXPECT_FALSE(tooltip.IsVisible());
        Wm().SetTooltip(nullptr);
        m_owned.clear();
        NextFrame();
    }

    CTestTooltip tooltip;
    Wm().SetTooltip(&tooltip);
    CLoggingDrawable* silent = Make("Silent", 0, 0, 50, 50);
    silent->SetTooltipText(u"");
    NextFrame();
    Wm().OnMouseMove(CScreenPoint(10, 10));
    g_pTimerManager->Update(2000);
    EXPECT_FALSE(tooltip.IsVisible());
    EXPECT_EQ(tooltip.layouts, 0);
    Wm().SetTooltip(nullptr);
}

TEST_F(WindowManagerTest, CursorCountActsOnlyAtItsTransitions)
{
    // The application starts with a count of 1: the library's start-up hides it once.
    m_application->AdjustSystemCursorCount(-1);
    Wm().ShowCursor(true);
    Wm().ShowCursor(true);
    Wm().ShowCursor(false);
    EXPECT_EQ(m_application->calls, std::vector<std::string>{"ShowSystemCursor"});
    Wm().ShowCursor(false);
    EXPECT_EQ(m_application->calls, (std::vector<std::string>{"ShowSystemCursor", "HideSystemCursor"}));
}

namespace
{
// Where the draw context's origin is when the drawable draws.
class COriginDrawable : public CLoggingDrawable
{
public:
    COriginDrawable(const std::string& name, CObject* parent, std::vector<std::string>* log, bool raw = false)
        : CLoggingDrawable(name, parent, log)
    {
        m_rawDrawing = raw ? 1 : 0;
    }
    void OnDraw(CDrawMessage& message) override
    {
        origin = message.GetRenderData()->GetOrigin();
        if (g_pRenderer2D)
        {
            const RECT rect = g_pRenderer2D->ClipRect();
            clip = {g_pRenderer2D->ClipMode(), rect.left, rect.top, rect.right, rect.bottom};
            covered.clear();
            for (const RECT& r : g_pRenderer2D->CoveredRects())
                covered.push_back({r.left, r.top, r.right, r.bottom});
        }
    }
    CScreenPoint origin{-1, -1};
    // The clip mode and rectangle in force while it draws.
    std::vector<int> clip;
    // The covered rectangles in force while it draws.
    std::vector<std::vector<int>> covered;
};

class FrameDrawingTest : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        g_pRenderer2D = &m_renderer;
    }
    void TearDown() override
    {
        g_pRenderer2D = nullptr;
        WindowFixture::TearDown();
    }
    COriginDrawable* Add(const std::string& name, int x, int y, CDrawable* parent = nullptr, bool raw = false)
    {
        auto* drawable = new COriginDrawable(name, parent, &log, raw);
        drawable->SetPosition(x, y);
        drawable->SetSize(10, 10);
        if (!parent)
            m_owned.emplace_back(drawable);
        if (!parent || parent->IsCreated())
            drawable->Create();
        return drawable;
    }

    CRecordingRenderer2D m_renderer;
};
} // namespace

TEST_F(FrameDrawingTest, TopLevelDrawablesDrawWithTheirChildrenInsideOneBlock)
{
    COriginDrawable* a = Add("A", 10, 20);
    COriginDrawable* b = Add("B", 5, 6, a);
    COriginDrawable* c = Add("C", 1, 2);
    COriginDrawable* hidden = Add("H", 0, 0, a);
    Add("I", 0, 0, hidden);
    hidden->SetVisible(false);
    NextFrame();
    EXPECT_TRUE(Wm().Frame());
    EXPECT_EQ(log, (std::vector<std::string>{"A:33", "A:12", "B:33", "B:12", "B:34", "A:34", "C:33", "C:12", "C:34"}));
    EXPECT_EQ(a->origin, CScreenPoint(10, 20));
    EXPECT_EQ(b->origin, CScreenPoint(15, 26));
    EXPECT_EQ(c->origin, CScreenPoint(1, 2));
    // Each drawable lies a step in front; a child's step is not carried back to its parent's siblings.
    EXPECT_EQ(m_renderer.calls, (std::vector<std::string>{"Begin", "Z 1", "Z 2", "Z 2", "End"}));
}

TEST_F(FrameDrawingTest, ARawDrawingDrawableDrawsOutsideTheBlock)
{
    Add("A", 0, 0);
    Add("R", 0, 0, nullptr, true);
    Add("C", 0, 0);
    NextFrame();
    Wm().Frame();
    EXPECT_EQ(m_renderer.calls, (std::vector<std::string>{"Begin", "Z 1", "End", "Begin", "Z 2", "End"}));
    // Ending on a raw drawable leaves the block closed once.
    m_renderer.calls.clear();
    COriginDrawable* last = Add("S", 0, 0, nullptr, true);
    NextFrame();
    Wm().Frame();
    EXPECT_EQ(m_renderer.calls, (std::vector<std::string>{"Begin", "Z 1", "End", "Begin", "Z 2", "End"}));
    EXPECT_EQ(last->origin, CScreenPoint(0, 0));
}

TEST_F(FrameDrawingTest, APlainDrawableSetsItsRenderMode)
{
    auto* plain = new CDrawable("P", nullptr, -1);
    m_owned.emplace_back(plain);
    plain->Create();
    NextFrame();
    Wm().Frame();
    EXPECT_EQ(m_renderer.calls, (std::vector<std::string>{"Begin", "Z 1", "Mode 7", "End"}));
}

// A shown top-level strip that hides what lies right of itself clips the top-level drawables below it, their
// children with them, to its left; not itself nor what lies above it; each clip is given back after its drawable.
// Hidden, it clips nothing.
TEST_F(FrameDrawingTest, AnOpaqueStripClipsTheDrawablesBelowItToItsLeft)
{
    m_renderer.SetClipRect(0, 0, 320, 240);
    COriginDrawable* below = Add("A", 0, 0);
    COriginDrawable* child = Add("B", 5, 5, below);
    COriginDrawable* strip = Add("S", 200, 0);
    COriginDrawable* above = Add("C", 250, 0);
    strip->SetHidesRightOfItself(true);
    NextFrame();
    Wm().Frame();
    EXPECT_EQ(below->clip, (std::vector<int>{1, 0, 0, 200, 240}));
    EXPECT_EQ(child->clip, (std::vector<int>{1, 0, 0, 200, 240}));
    EXPECT_EQ(strip->clip, (std::vector<int>{0, 0, 0, 320, 240}));
    EXPECT_EQ(above->clip, (std::vector<int>{0, 0, 0, 320, 240}));
    EXPECT_EQ(m_renderer.ClipMode(), 0);

    strip->SetVisible(false);
    NextFrame();
    Wm().Frame();
    EXPECT_EQ(below->clip, (std::vector<int>{0, 0, 0, 320, 240}));
}

// A shown drawable, at any depth of a top-level drawable, that covers its rectangle opaquely has the drawables of
// the top-level drawables below it (children with them) drawn with its screen rectangle, a pixel smaller on each
// side, covered; not those of its own top-level drawable nor of those above; hidden, or under a hidden parent, it
// covers nothing; after the frame no rectangle is left in force.
TEST_F(FrameDrawingTest, WhatAnOpaqueDrawableCoversIsCoveredForTheDrawablesBelowIt)
{
    COriginDrawable* below = Add("A", 0, 0);
    COriginDrawable* child = Add("B", 5, 5, below);
    COriginDrawable* page = Add("P", 100, 50);
    COriginDrawable* ground = Add("G", 10, 20, page);
    COriginDrawable* inner = Add("I", 5, 5, ground);
    COriginDrawable* above = Add("C", 0, 0);
    COriginDrawable* panel = Add("S", 300, 10);
    ground->SetSize(60, 40);
    panel->SetSize(20, 30);
    ground->SetCoversItsRect(true);
    panel->SetCoversItsRect(true);
    NextFrame();
    Wm().Frame();
    const std::vector<int> groundRect{111, 71, 169, 109};
    const std::vector<int> panelRect{301, 11, 319, 39};
    EXPECT_EQ(below->covered, (std::vector<std::vector<int>>{panelRect, groundRect}));
    EXPECT_EQ(child->covered, below->covered);
    EXPECT_EQ(page->covered, (std::vector<std::vector<int>>{panelRect}));
    EXPECT_EQ(inner->covered, page->covered);
    EXPECT_EQ(above->covered, (std::vector<std::vector<int>>{panelRect}));
    EXPECT_TRUE(panel->covered.empty());
    EXPECT_TRUE(m_renderer.CoveredRects().empty());

    panel->SetVisible(false);
    page->SetVisible(false);
    page->SetVisible(true);
    ground->SetVisible(false);
    NextFrame();
    Wm().Frame();
    EXPECT_TRUE(below->covered.empty());
    ground->SetVisible(true);
    page->SetVisible(false);
    NextFrame();
    Wm().Frame();
    EXPECT_TRUE(below->covered.empty());
}
