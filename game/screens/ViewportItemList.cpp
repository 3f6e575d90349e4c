/*
 * Decides which items of a large content overlap the view, and shows, hides, places and reports
 * their drawables. Three containers have to agree: items owns the records, byX orders their
 * indices by x, and shown lists the indices now in view, matching the kShown flag. Since indices
 * are positions in items, removing a record shifts the higher ones in the other two.
 * UpdateVisibility first drops what has left the view and then adds what has entered it.
 */
#include "ViewportItemList.h"

// The library's object base, through a header of its own folder: the sigc layer has an Object.h too.
#include "Application.h"
// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Drawable.h"

#include <algorithm>
#include <cstdlib>

using namespace NK2dLib;

namespace
{
// An item without a drawable counts as a point of width 0; abs also covers a rectangle with
// swapped edges.
std::int32_t Width(const CTaggedPoint& item)
{
    return item.drawable ? std::abs(item.drawable->GetRect().right - item.drawable->GetRect().left) : 0;
}

std::int32_t Height(const CTaggedPoint& item)
{
    return item.drawable ? std::abs(item.drawable->GetRect().bottom - item.drawable->GetRect().top) : 0;
}

void SetShown(const CTaggedPoint& item, bool visible)
{
    if (item.drawable && item.drawable->IsVisible() != visible)
        item.drawable->SetVisible(visible);
}
} // namespace

CViewportItemList::CViewportItemList(std::int32_t width, std::int32_t height)
{
    view.width = width;
    view.height = height;
}

CViewportItemList::~CViewportItemList()
{
    for (CTaggedPoint* item : items)
        delete item;
    items.clear();
    shown.clear();
    byX.clear();
}

// With view.x 100 and width 200, an item 50 wide at x 50 just touches the left edge and counts, as
// does one at x 300.
bool CViewportItemList::Overlaps(const CTaggedPoint& item) const
{
    const std::int64_t x = item.position.x;
    const std::int64_t y = item.position.y;
    // In 64 bits: a view or an item at the far end of the content must not wrap round.
    return Width(item) + x >= view.x && x <= std::int64_t{view.x} + view.width && Height(item) + y >= view.y &&
           y <= std::int64_t{view.y} + view.height;
}

void CViewportItemList::RemoveShownIndex(std::int32_t index)
{
    if (const auto it = std::find(shown.begin(), shown.end(), index); it != shown.end())
        shown.erase(it);
    // Removing index 3 from the shown entries 4, 1, 3 leaves 3, 1.
    for (std::int32_t& entry : shown)
        if (entry > index)
            --entry;
}

void CViewportItemList::RemoveItem(std::int32_t index)
{
    if (index < 0 || index >= static_cast<std::int32_t>(items.size()))
        return;
    // The whole map is walked because higher indices can stand at any x. Only the mapped values
    // change, so the order by key stays intact.
    for (auto node = byX.begin(); node != byX.end();)
    {
        if (node->second == index)
        {
            node = byX.erase(node);
            continue;
        }
        if (node->second > index)
            --node->second;
        ++node;
    }
    RemoveShownIndex(index);
    delete items[static_cast<std::size_t>(index)];
    items.erase(items.begin() + index);
}

void CViewportItemList::SetItemPosition(std::uint32_t key, const CScreenPoint& point)
{
    dirty = true;
    // An item that already stands at the point is passed over, so with several items of one key a
    // call moves the next one that differs.
    const auto found =
        std::find_if(items.begin(), items.end(),
                     [&](const CTaggedPoint* item) { return item && item->key == key && item->position != point; });
    if (found == items.end())
        return;
    CTaggedPoint& item = **found;
    const auto index = static_cast<std::int32_t>(found - items.begin());
    // Several items can share an x, so the node is picked by its index. The lookup needs the old
    // x, which is why the position is overwritten last.
    const auto [first, last] = byX.equal_range(item.position.x);
    for (auto node = first; node != last; ++node)
        if (node->second == index)
        {
            byX.erase(node);
            break;
        }
    byX.emplace(point.x, index);
    item.position = point;
}

void CViewportItemList::Place(const CTaggedPoint& item) const
{
    // Content coordinates become view coordinates: x 500 with offset 10 and view.x 300 is placed
    // at 210. Items without kShown are not moved.
    if (item.drawable && (item.flags & CTaggedPoint::kShown))
        item.drawable->SetPosition(item.position.x + offset.x - view.x, item.position.y + offset.y - view.y);
}

void CViewportItemList::Report(const CTaggedPoint& item, bool isShown) const
{
    if (visibilityChanged)
        visibilityChanged->emit(item.key, isShown);
}

void CViewportItemList::UpdateVisibility()
{
    // Both passes hold iterators into the containers while they report, so a handler of
    // visibilityChanged must not add or remove items.
    for (auto entry = shown.begin(); entry != shown.end();)
    {
        CTaggedPoint& item = *items[static_cast<std::size_t>(*entry)];
        // An item that may not show is hidden but keeps its entry and its kShown flag, and no
        // report is sent. It appears again here once it is allowed to and overlaps.
        if (!(item.flags & CTaggedPoint::kMayShow))
        {
            SetShown(item, false);
            ++entry;
            continue;
        }
        if (Overlaps(item))
        {
            SetShown(item, true);
            Place(item);
            ++entry;
            continue;
        }
        item.flags &= ~CTaggedPoint::kShown;
        SetShown(item, false);
        entry = shown.erase(entry);
        Report(item, false);
    }

    const std::int64_t right = std::int64_t{view.x} + view.width;
    for (const auto& [x, index] : byX)
    {
        // The map is sorted by x, so the items from here on start beyond the right edge. There is
        // no such shortcut on the left, where a wide item may still reach into the view.
        if (x > right)
            break;
        CTaggedPoint& item = *items[static_cast<std::size_t>(index)];
        if ((item.flags & CTaggedPoint::kShown) || !Overlaps(item))
            continue;
        shown.push_back(index);
        // The flag has to be set before Place, which ignores items without it.
        item.flags |= CTaggedPoint::kShown;
        // An item that may not be shown is listed, and stays hidden until it may.
        SetShown(item, (item.flags & CTaggedPoint::kMayShow) != 0);
        Report(item, true);
        Place(item);
    }
}
