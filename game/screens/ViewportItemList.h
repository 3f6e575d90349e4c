#pragma once

#include "ScreenPoint.h"
#include "SigC.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <vector>

namespace NK2dLib
{
class CDrawable;
}

// One item of a viewport list, made and filled by the list's owner: the drawable (not owned), the owner's key,
// the position in the content and the flags.
struct CTaggedPoint
{
    // The item stands in the shown list.
    static constexpr std::uint32_t kShown = 1;
    // The item may be shown.
    static constexpr std::uint32_t kMayShow = 2;

    NK2dLib::CDrawable* drawable = nullptr;
    std::uint32_t key = 0;
    NK2dLib::CScreenPoint position;
    std::uint32_t flags = kMayShow;
};

// Many positioned drawables in a large content of which only those that overlap the viewport are shown, placed
// relative to it. The owners (the large sea chart's marker layers, the log book's roll) add, remove and scroll
// through the fields themselves and update the list when it is dirty; the list shows, places and hides the
// drawables and reports each item that enters or leaves the view.
class CViewportItemList
{
public:
    using VisibilitySignal = SigC::Signal2<void, std::uint32_t, bool>;

    struct SView
    {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t width = 0;
        std::int32_t height = 0;
    };

    // The view (0, 0, width, height).
    CViewportItemList(std::int32_t width, std::int32_t height);
    // Frees the item records; the drawables are left alone.
    ~CViewportItemList();
    CViewportItemList(const CViewportItemList&) = delete;
    CViewportItemList& operator=(const CViewportItemList&) = delete;

    // After the owner took the item of that index out of items: its entry leaves the shown list and the entries
    // above it move down by one.
    void RemoveShownIndex(std::int32_t index);
    // Takes the item of that index out of the x-map, the shown list and the items (the indices above it move
    // down by one) and frees its record; its drawable is left alone. An index outside the items changes nothing.
    void RemoveItem(std::int32_t index);
    // Moves the first item of the key that stands elsewhere; marks the list dirty in any case.
    void SetItemPosition(std::uint32_t key, const NK2dLib::CScreenPoint& point);
    // Hides and reports the items that left the view, then shows, reports and places those that entered it.
    void UpdateVisibility();

    // Whether an item overlaps the view; edges count.
    bool Overlaps(const CTaggedPoint& item) const;

    // (key, shown) for every item that enters or leaves the view; may be null.
    std::unique_ptr<VisibilitySignal> visibilityChanged;
    SView view;
    std::vector<CTaggedPoint*> items;
    // Item x to item index.
    std::multimap<std::int32_t, std::int32_t> byX;
    // The indices of the items shown, in the order they appeared.
    std::list<std::int32_t> shown;
    bool dirty = false;
    // Added to every item's position when it is placed.
    NK2dLib::CScreenPoint offset;

private:
    void Place(const CTaggedPoint& item) const;
    void Report(const CTaggedPoint& item, bool isShown) const;
};
