// The list that shows only the drawables overlapping its viewport: the overlap with its edges, items entering and
// leaving, moves, equal x, the removal of an item, items that may not be shown and the placement.

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"
// The library's object base, through a header of its own folder: the sigc layer has an Object.h too.
#include "Application.h"

#include "Drawable.h"
#include "ViewportItemList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace NK2dLib;

namespace
{
class ViewportItemListTest : public ::testing::Test
{
protected:
    // An item of the key at the content point, its drawable of that size and hidden, appended as an owner does.
    CTaggedPoint& Add(CViewportItemList& list, std::uint32_t key, std::int32_t x, std::int32_t y,
                      std::int32_t width = 20, std::int32_t height = 20)
    {
        auto drawable = std::make_unique<CDrawable>("", nullptr, -1);
        drawable->SetSize(width, height);
        drawable->SetVisible(false);
        auto* item = new CTaggedPoint;
        item->drawable = drawable.get();
        item->key = key;
        item->position = CScreenPoint(x, y);
        list.byX.emplace(x, static_cast<std::int32_t>(list.items.size()));
        list.items.push_back(item);
        list.dirty = true;
        m_drawables.push_back(std::move(drawable));
        return *item;
    }
    void Listen(CViewportItemList& list)
    {
        list.visibilityChanged = std::make_unique<CViewportItemList::VisibilitySignal>();
        list.visibilityChanged->connect([this](std::uint32_t key, bool shown)
                                        { reports.push_back(std::to_string(key) + (shown ? " in" : " out")); });
    }
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(reports);
        return taken;
    }
    static std::vector<std::int32_t> Shown(const CViewportItemList& list)
    {
        return std::vector<std::int32_t>(list.shown.begin(), list.shown.end());
    }

    std::vector<std::unique_ptr<CDrawable>> m_drawables;
    std::vector<std::string> reports;
};
} // namespace

TEST_F(ViewportItemListTest, ANewListHasItsViewAtTheOrigin)
{
    CViewportItemList list(768, 512);
    EXPECT_EQ(list.view.x, 0);
    EXPECT_EQ(list.view.y, 0);
    EXPECT_EQ(list.view.width, 768);
    EXPECT_EQ(list.view.height, 512);
    EXPECT_TRUE(list.items.empty());
    EXPECT_TRUE(list.byX.empty());
    EXPECT_TRUE(list.shown.empty());
    EXPECT_FALSE(list.dirty);
    EXPECT_EQ(list.offset, CScreenPoint(0, 0));
    EXPECT_EQ(list.visibilityChanged, nullptr);
    // Updating without a signal reports to nobody.
    Add(list, 1, 10, 10);
    list.UpdateVisibility();
    EXPECT_TRUE(m_drawables[0]->IsVisible());
}

// The view is (100, 200) to (150, 250); items of 20 x 20. Every edge that touches counts as overlap.
TEST_F(ViewportItemListTest, TheEdgesOfTheViewCountAsOverlap)
{
    const struct
    {
        std::int32_t x, y;
        bool shown;
    } cases[] = {
        {80, 210, true},   // its right edge touches the view's left
        {79, 210, false},  // one short
        {150, 210, true},  // its left edge on the view's right
        {151, 210, false}, //
        {120, 180, true},  // its bottom edge on the view's top
        {120, 179, false}, //
        {120, 250, true},  // its top on the view's bottom
        {120, 251, false}, //
        {80, 180, true},   // corner to corner
    };
    for (const auto& c : cases)
    {
        CViewportItemList list(50, 50);
        list.view.x = 100;
        list.view.y = 200;
        Listen(list);
        CTaggedPoint& item = Add(list, 9, c.x, c.y);
        EXPECT_EQ(list.Overlaps(item), c.shown) << c.x << " " << c.y;
        list.UpdateVisibility();
        EXPECT_EQ(m_drawables.back()->IsVisible(), c.shown) << c.x << " " << c.y;
        EXPECT_EQ(Take(), c.shown ? std::vector<std::string>{"9 in"} : std::vector<std::string>{});
        EXPECT_EQ((item.flags & CTaggedPoint::kShown) != 0, c.shown);
    }
}

TEST_F(ViewportItemListTest, AnItemLeavingAndEnteringIsReportedOnceEachWay)
{
    CViewportItemList list(100, 100);
    Listen(list);
    Add(list, 4, 50, 50);
    list.UpdateVisibility();
    EXPECT_EQ(Take(), std::vector<std::string>{"4 in"});
    list.UpdateVisibility();
    EXPECT_TRUE(Take().empty()) << "already shown";

    list.SetItemPosition(4, CScreenPoint(130, 50));
    EXPECT_TRUE(m_drawables[0]->IsVisible()) << "until the next update";
    list.UpdateVisibility();
    EXPECT_FALSE(m_drawables[0]->IsVisible());
    EXPECT_EQ(Take(), std::vector<std::string>{"4 out"});
    EXPECT_TRUE(list.shown.empty());
    list.UpdateVisibility();
    EXPECT_TRUE(Take().empty());

    list.SetItemPosition(4, CScreenPoint(90, 60));
    list.UpdateVisibility();
    EXPECT_TRUE(m_drawables[0]->IsVisible());
    EXPECT_EQ(Take(), std::vector<std::string>{"4 in"});
    EXPECT_EQ(m_drawables[0]->GetPosition(), CScreenPoint(90, 60));
}

TEST_F(ViewportItemListTest, MovingAnItemWhereItIsOnlyMarksTheListDirty)
{
    CViewportItemList list(100, 100);
    Add(list, 1, 30, 40);
    Add(list, 2, 60, 40);
    list.dirty = false;
    list.SetItemPosition(1, CScreenPoint(30, 40));
    EXPECT_TRUE(list.dirty);
    EXPECT_EQ(list.items[0]->position, CScreenPoint(30, 40));
    EXPECT_EQ(list.byX, (std::multimap<std::int32_t, std::int32_t>{{30, 0}, {60, 1}}));

    list.dirty = false;
    list.SetItemPosition(2, CScreenPoint(10, 5));
    EXPECT_TRUE(list.dirty);
    EXPECT_EQ(list.items[1]->position, CScreenPoint(10, 5));
    EXPECT_EQ(list.byX, (std::multimap<std::int32_t, std::int32_t>{{10, 1}, {30, 0}}));
    list.SetItemPosition(99, CScreenPoint(1, 1));
    EXPECT_EQ(list.byX.size(), 2u) << "an unknown key moves nothing";
}

TEST_F(ViewportItemListTest, ItemsOfEqualXAreAllVisitedAndTheWalkEndsBeyondTheView)
{
    CViewportItemList list(100, 100);
    Listen(list);
    Add(list, 1, 40, 500); // below the view: visited, not shown
    Add(list, 2, 40, 10);
    Add(list, 3, 40, 70);
    Add(list, 4, 100, 0); // on the right edge
    Add(list, 5, 101, 0); // beyond it
    Add(list, 6, -20, 0); // its right edge on the left one
    list.UpdateVisibility();
    EXPECT_EQ(Take(), (std::vector<std::string>{"6 in", "2 in", "3 in", "4 in"}));
    EXPECT_EQ(Shown(list), (std::vector<std::int32_t>{5, 1, 2, 3}));

    // Moved to the same x as others, an item keeps its own node.
    list.SetItemPosition(1, CScreenPoint(40, 20));
    list.UpdateVisibility();
    EXPECT_EQ(Take(), std::vector<std::string>{"1 in"});
    EXPECT_EQ(list.byX.count(40), 3u);
}

TEST_F(ViewportItemListTest, RemovingAnItemRenumbersTheShownList)
{
    CViewportItemList list(100, 100);
    list.shown = {1, 2, 4};
    list.RemoveShownIndex(2);
    EXPECT_EQ(Shown(list), (std::vector<std::int32_t>{1, 3}));
    list.RemoveShownIndex(7);
    EXPECT_EQ(Shown(list), (std::vector<std::int32_t>{1, 3})) << "an index not shown moves only those above it";
    list.RemoveShownIndex(0);
    EXPECT_EQ(Shown(list), (std::vector<std::int32_t>{0, 2}));
}

// An item that may not be shown is listed while it overlaps, but its drawable stays hidden until it may.
TEST_F(ViewportItemListTest, AnItemThatMayNotBeShownStaysListedAndHidden)
{
    CViewportItemList list(100, 100);
    Listen(list);
    CTaggedPoint& item = Add(list, 8, 10, 10);
    item.flags = 0;
    list.UpdateVisibility();
    EXPECT_EQ(Shown(list), std::vector<std::int32_t>{0});
    EXPECT_FALSE(m_drawables[0]->IsVisible());
    list.UpdateVisibility();
    EXPECT_EQ(Shown(list), std::vector<std::int32_t>{0});
    EXPECT_FALSE(m_drawables[0]->IsVisible());

    item.flags |= CTaggedPoint::kMayShow;
    list.UpdateVisibility();
    EXPECT_TRUE(m_drawables[0]->IsVisible());
    item.flags &= ~CTaggedPoint::kMayShow;
    list.UpdateVisibility();
    EXPECT_FALSE(m_drawables[0]->IsVisible());
    EXPECT_EQ(Shown(list), std::vector<std::int32_t>{0});
    EXPECT_EQ(Take(), std::vector<std::string>{"8 in"});
}

TEST_F(ViewportItemListTest, ItemsArePlacedRelativeToTheViewWithTheOffset)
{
    CViewportItemList list(200, 200);
    list.view.x = 100;
    list.view.y = 200;
    list.offset = CScreenPoint(5, 7);
    Add(list, 1, 130, 260);
    list.UpdateVisibility();
    EXPECT_EQ(m_drawables[0]->GetPosition(), CScreenPoint(35, 67));
    // Scrolling moves what stays shown.
    list.view.x += 8;
    list.view.y -= 8;
    list.UpdateVisibility();
    EXPECT_EQ(m_drawables[0]->GetPosition(), CScreenPoint(27, 75));
}
