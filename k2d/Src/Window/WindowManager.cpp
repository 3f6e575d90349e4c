/*
 * Keeps the drawables in one list ordered from back to front and runs input, focus, capture,
 * dragging, tooltips and drawing on it. A drawable is registered for an id, then added to a
 * pending list, and enters the order at the next UpdateFrame, which also carries out queued
 * deletions and moves; DrawFrame then paints the list. Input handlers find their target by hit
 * test or through a remembered index and send it a message. Those indices point into the order, so
 * removals and moves have to go through RemoveAt and MoveEntry, which adjust them.
 */
#include "WindowManager.h"

#include "Application.h"
#include "DragObject.h"
#include "Drawable.h"
#include "EngineRenderers.h"
#include "ErrorLog.h"
#include "LibraryGlobals.h"
#include "RenderData.h"
#include "TTipDrawable.h"
#include "TimerManager.h"
#include "k2d/Src/Messages.h"

#include "Renderer2D.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>
#include <vector>

namespace NK2dLib
{
namespace
{
const char kWindowManagerSource[] = "K2d\\WindowManager.cpp";
constexpr std::uint32_t kTooltipUserId = 0xFFFFFFFFu;

// An index after an entry was inserted at one position and then the entry at another erased.
std::int32_t Shifted(std::int32_t index, std::int32_t inserted, std::int32_t erased)
{
    // A negative index means no entry and stays as it is. For an entry moved from 5 to 1, inserted
    // is 1 and erased is 6: index 3 becomes 4, while 7 becomes 8 and then 7 again. For a move from
    // 1 to 4, erased is 1 and index 3 becomes 2.
    if (index < 0)
        return index;
    if (index >= inserted)
        ++index;
    if (index > erased)
        --index;
    return index;
}

// The screen rectangles of the shown drawables in the tree of a top-level drawable, drawn with it, that cover
// their rectangles opaquely, each a pixel smaller on every side so that no edge pixel they may leave open is lost.
void CollectCoveredRects(const CDrawable* drawable, std::vector<RECT>& rects)
{
    if (drawable->CoversItsRect())
    {
        CScreenPoint origin(0, 0);
        drawable->LocalToScreen(origin);
        // The extents may be negative, hence the absolute values. At origin (10, 20) a drawable of
        // 100 by 50 gives left 11, top 21, right 109 and bottom 69. With a side of 2 or less
        // nothing would be left after shrinking, so no rectangle is added.
        const LONG width = std::abs(drawable->GetRect().Width());
        const LONG height = std::abs(drawable->GetRect().Height());
        if (width > 2 && height > 2)
            rects.push_back(RECT{origin.x + 1, origin.y + 1, origin.x + width - 1, origin.y + height - 1});
    }
    if (const std::list<CObject*>* children = drawable->GetChildren())
        for (const CObject* object : *children)
        {
            if (!object->IsDrawable())
                continue;
            const auto* child = static_cast<const CDrawable*>(object);
            // A hidden child is skipped with its whole subtree. A top-level child is left out
            // because DrawFrame collects it at its own place in the order.
            if (child->IsVisible() && !child->IsTopLevel())
                CollectCoveredRects(child, rects);
        }
}

bool LiesInTreeOf(const CObject* object, const CObject* ancestor)
{
    // The search starts at the parent, so an object does not lie in its own tree.
    for (const CObject* parent = object->GetParent(); parent; parent = parent->GetParent())
        if (parent == ancestor)
            return true;
    return false;
}
} // namespace

// Static, so ids stay distinct across managers until the counter wraps. It starts at 1 because
// RegisterDrawable returns 0 for failure.
std::uint32_t CWindowManager::s_nextId = 1;

CWindowManager::CWindowManager() : CObject("", nullptr)
{
    InitializeCriticalSection(&m_lock);
    if (g_pApplication)
        g_pApplication->AddMessageFilter(this);
}

CWindowManager::~CWindowManager()
{
    // The timer reports to this object, so it is stopped before anything else is taken apart.
    if (g_pTimerManager && m_tooltipTimer)
        g_pTimerManager->KillTimer(m_tooltipTimer);
    m_tooltipTimer = nullptr;
    // Drawables destroyed since the last frame are still this manager's to delete.
    std::list<std::uint32_t> deletions;
    deletions.swap(m_deletions);
    for (std::uint32_t id : deletions)
    {
        // In the order, or made since the last frame and not in it yet.
        CDrawable* drawable = nullptr;
        for (std::int32_t i = static_cast<std::int32_t>(m_zOrder.size()) - 1; i >= 0 && !drawable; --i)
            if (i < static_cast<std::int32_t>(m_zOrder.size()) && m_zOrder[i]->GetWindowManagerId() == id)
            {
                drawable = m_zOrder[i];
                RemoveAt(static_cast<std::size_t>(i));
            }
        for (auto it = m_pending.begin(); it != m_pending.end() && !drawable; ++it)
            if ((*it)->GetWindowManagerId() == id)
            {
                drawable = *it;
                m_pending.erase(it);
                // The erase has made the iterator invalid, so the loop must be left before it is
                // advanced.
                break;
            }
        if (!drawable)
            continue;
        // Its children are deleted with it, and the library's exit has cleared the global through which they
        // would leave the order and the pending list themselves.
        for (std::size_t j = m_zOrder.size(); j-- > 0;)
            if (j < m_zOrder.size() && LiesInTreeOf(m_zOrder[j], drawable))
                RemoveAt(j);
        m_pending.remove_if([drawable](const CDrawable* pending) { return LiesInTreeOf(pending, drawable); });
        delete drawable;
    }
    for (CDrawable* drawable : m_pending)
        DebugPrint(g_pErrorLog, kWindowManagerSource, __LINE__, "Drawable %s ist noch im Windowmanager.\n",
                   drawable->GetWindowName().c_str());
    for (CDrawable* drawable : m_zOrder)
        DebugPrint(g_pErrorLog, kWindowManagerSource, __LINE__, "Drawable %s ist noch im Windowmanager.\n",
                   drawable->GetWindowName().c_str());
    // The application outlives this manager: a filter left behind would point at freed memory.
    if (g_pApplication)
        g_pApplication->RemoveMessageFilter(this);
    delete m_dragObject;
    m_dragObject = nullptr;
    // The lock goes last, because RemoveDrawable enters it and must not be reached by a destructor
    // once it is gone.
    DeleteCriticalSection(&m_lock);
}

// Watches for messages that can change what lies under the pointer and leaves the new hit test to
// the next frame. Moving or resizing a hidden drawable is ignored, since HitTest passes over it.
// The second test relies on the message values from MSG_SHOW to MSG_DISABLE lying in one range.
// The result is false for every message.
bool CWindowManager::FilterMessage(CObject* target, CMessage& message)
{
    const std::uint32_t type = message.GetType();
    if ((type == MSG_SIZE || type == MSG_MOVE) && target && target->IsDrawable() &&
        static_cast<CDrawable*>(target)->IsVisible())
        m_hoverStale = true;
    if (type >= MSG_SHOW && type <= MSG_DISABLE)
        m_hoverStale = true;
    return false;
}

// A message from a timer other than the current one is ignored. The handle is dropped before the
// tooltip is shown, so the next HideTooltip adds a new timer instead of resetting the one that has
// run out.
void CWindowManager::OnTimer(CTimerMessage& message)
{
    if (!m_tooltipTimer || message.GetTimer() != m_tooltipTimer)
        return;
    m_tooltipTimer = nullptr;
    if (m_tooltipsEnabled)
        ShowTooltip();
}

// Lets the application's hide-all signal reach HideAll. It reports success even when there is no
// application to connect to.
bool CWindowManager::Init()
{
    if (g_pApplication)
        g_pApplication->ConnectHideAll(SigC::slot(*this, &CWindowManager::HideAll));
    return true;
}

// After 0xFFFFFFFF the increment wraps to 0, and the counter is set to 1 instead, so 0 is never
// given out as an id.
std::uint32_t CWindowManager::NextId()
{
    const std::uint32_t id = s_nextId++;
    if (id == 0xFFFFFFFFu)
        s_nextId = 1;
    return id;
}

// Returns 0 when the name is already taken. Registration alone does not put the drawable on screen
// or make it findable; AddDrawable has to follow with the id returned here.
std::uint32_t CWindowManager::RegisterDrawable(const std::string& windowName, CDrawable* drawable)
{
    const std::uint32_t id = NextId();
    if (!m_names.emplace(windowName, id).second)
        return 0;
    if (!m_ids.emplace(id, drawable).second)
        return 0;
    return id;
}

// The name table is keyed by name, so the entry belonging to the id has to be searched for. An
// unknown id leaves both tables as they are, which makes a second call harmless.
void CWindowManager::UnregisterId(std::uint32_t id)
{
    if (m_ids.erase(id) == 0)
        return;
    for (auto it = m_names.begin(); it != m_names.end(); ++it)
        if (it->second == id)
        {
            m_names.erase(it);
            break;
        }
}

void CWindowManager::UnregisterName(const std::string& windowName)
{
    if (auto it = m_names.find(windowName); it != m_names.end())
        UnregisterId(it->second);
}

bool CWindowManager::IsRegistered(std::uint32_t id) const
{
    return m_ids.count(id) != 0;
}

CDrawable* CWindowManager::FindDrawable(const std::string& windowName) const
{
    auto it = m_names.find(windowName);
    return it == m_names.end() ? nullptr : FindDrawableById(it->second);
}

CDrawable* CWindowManager::FindDrawable(const char* windowName) const
{
    return windowName ? FindDrawable(std::string(windowName)) : nullptr;
}

// Searches the order and the pending list, not the id table. A drawable that is registered but not
// yet added is therefore not found, while one added since the last frame is.
CDrawable* CWindowManager::FindDrawableById(std::uint32_t id) const
{
    for (CDrawable* drawable : m_zOrder)
        if (drawable->GetWindowManagerId() == id)
            return drawable;
    for (CDrawable* drawable : m_pending)
        if (drawable->GetWindowManagerId() == id)
            return drawable;
    return nullptr;
}

// The drawable waits in the pending list until UpdateFrame, so adding one from a message handler
// does not change the order while it is being walked. An unknown id is ignored.
void CWindowManager::AddDrawable(std::uint32_t id)
{
    auto it = m_ids.find(id);
    if (it == m_ids.end())
        return;
    m_pending.push_back(it->second);
    m_zOrderChanges.push_back({it->second, nullptr, ZORDER_ADDED});
}

// The deletion happens in the next UpdateFrame, so a drawable can ask for its own end from one of
// its handlers. An id queued twice is harmless: the second pass finds no entry with it.
void CWindowManager::QueueDelete(std::uint32_t id)
{
    if (IsRegistered(id))
        m_deletions.push_back(id);
}

// Takes the drawable out of the tables, queues and order without deleting it. The lock is the one
// DrawFrame holds, so another thread cannot remove a drawable in the middle of drawing; the
// drawing thread itself may enter again.
void CWindowManager::RemoveDrawable(CDrawable* drawable)
{
    EnterCriticalSection(&m_lock);
    UnregisterId(drawable->GetWindowManagerId());
    m_pending.remove(drawable);
    // Queued moves of it would otherwise reach a drawable that is gone.
    m_zOrderChanges.remove_if([drawable](const SZOrderChange& change)
                              { return change.drawable == drawable || change.reference == drawable; });
    // Walks down and checks the position again, because RemoveAt can end a drag or clear the
    // tooltip, and a destructor run there may shorten the order further.
    for (std::size_t i = m_zOrder.size(); i-- > 0;)
        if (i < m_zOrder.size() && m_zOrder[i] == drawable)
            RemoveAt(i);
    LeaveCriticalSection(&m_lock);
}

void CWindowManager::HideAll()
{
    // A copy, because a reaction to the hiding may change m_zOrder and invalidate the iterators of
    // a loop over it.
    const std::vector<CDrawable*> drawables = m_zOrder;
    for (CDrawable* drawable : drawables)
        drawable->SetVisible(false);
}

// Nothing moves until UpdateFrame applies the queue in the order of the calls. The result is the
// length of the queue including this change.
std::size_t CWindowManager::QueueZOrderChange(CDrawable* drawable, CDrawable* reference, std::uint32_t kind)
{
    m_zOrderChanges.push_back({drawable, reference, kind});
    return m_zOrderChanges.size();
}

// Turns the requested kind into an insertion position counted in the order as it is before the
// move, and hands it to MoveEntry. A drawable that is not in the order is ignored, and a reference
// that is not in it leaves the target at -1, so nothing moves.
void CWindowManager::ApplyZOrderChange(CDrawable* drawable, CDrawable* reference, std::uint32_t kind)
{
    const std::int32_t old = IndexOf(drawable);
    if (old < 0)
        return;
    // Without a reference, "below" falls back to the lowest place above the parent and "above" to
    // the top.
    if (kind == ZORDER_BELOW && !reference)
        kind = ZORDER_ABOVE_PARENT;
    if (kind == ZORDER_ABOVE && !reference)
        kind = ZORDER_TOP;
    std::int32_t target = -1;
    switch (kind)
    {
    case ZORDER_TOP:
        target = static_cast<std::int32_t>(m_zOrder.size());
        break;
    case ZORDER_ABOVE_PARENT:
    {
        // Directly behind the parent in the list means directly above it on screen. With no parent
        // in the order the drawable goes to the very bottom, position 0.
        const std::int32_t parent = drawable->GetParent() ? IndexOf(drawable->GetParent()) : -1;
        target = parent >= 0 ? parent + 1 : 0;
        break;
    }
    case ZORDER_BELOW:
        target = IndexOf(reference);
        break;
    case ZORDER_ABOVE:
    {
        const std::int32_t index = IndexOf(reference);
        target = index >= 0 ? index + 1 : -1;
        break;
    }
    default:
        break;
    }
    if (target >= 0)
    {
        MoveEntry(drawable, static_cast<std::size_t>(target));
        CZOrderMessage message(kind, At(target));
        SendLibraryMessage(drawable, message);
    }
    m_hoverStale = true;
}

// Inserts the drawable at the target first and erases its old entry afterwards, so the target
// counts positions of the unchanged list and may equal its size, meaning the top.
void CWindowManager::MoveEntry(CDrawable* drawable, std::size_t target)
{
    const std::int32_t old = IndexOf(drawable);
    if (old < 0 || target > m_zOrder.size())
        return;
    const std::int32_t inserted = static_cast<std::int32_t>(target);
    // An insertion at or before the old entry pushes that entry one further. Moving from 5 to 1
    // erases at 6; moving from 1 to 4 erases at 1.
    const std::int32_t erased = old >= inserted ? old + 1 : old;
    m_zOrder.insert(m_zOrder.begin() + inserted, drawable);
    m_zOrder.erase(m_zOrder.begin() + erased);
    // Erasing an entry below the insertion point pulls the new one down by one: a move from 1 to 4
    // ends at 3. Indices that named the moved drawable follow it there, the others are shifted.
    const std::int32_t moved = inserted <= old ? inserted : inserted - 1;
    for (std::int32_t* index : {&m_focusIndex, &m_imeTargetIndex, &m_hoveredIndex, &m_leftPressedIndex,
                                &m_rightPressedIndex, &m_captureIndex, &m_dropAcceptingIndex, &m_dragOverIndex})
        *index = *index == old ? moved : Shifted(*index, inserted, erased);
}

// Takes one entry out and keeps the remembered indices in step: those above it drop by one, those
// naming it become -1. It does not delete the drawable itself, but it ends a drag and clears the
// tooltip when they depend on the entry.
void CWindowManager::RemoveAt(std::size_t position)
{
    if (position >= m_zOrder.size())
        return;
    const std::int32_t p = static_cast<std::int32_t>(position);
    CDrawable* removed = m_zOrder[position];
    // Done while the hovered index still names the entry. The tooltip's own box is excepted, since
    // it is cleared further down.
    if (m_hoveredIndex == p && removed != static_cast<CDrawable*>(m_tooltip))
        HideTooltip();
    for (std::int32_t* index :
         {&m_focusIndex, &m_imeTargetIndex, &m_hoveredIndex, &m_leftPressedIndex, &m_rightPressedIndex})
        *index = *index > p ? *index - 1 : (*index == p ? -1 : *index);
    bool endDrag = m_dropAcceptingIndex == p;
    if (m_dropAcceptingIndex > p)
        --m_dropAcceptingIndex;
    // A drag whose picture is this drawable ends too, not just one whose accepting target is
    // leaving.
    if (m_dragObject && m_dragObject->GetDragDrawable() == removed)
        endDrag = true;
    for (std::int32_t* index : {&m_dragOverIndex, &m_captureIndex})
        *index = *index > p ? *index - 1 : (*index == p ? -1 : *index);
    // The entry goes before the drag ends or the tooltip is cleared, so that a destructor run by either
    // finds nothing of it left to remove.
    m_zOrder.erase(m_zOrder.begin() + p);
    if (endDrag)
        EndDrag();
    if (m_tooltip && static_cast<CDrawable*>(m_tooltip) == removed)
        SetTooltip(nullptr);
}

// The result tells whether the order still holds a drawable after the frame.
bool CWindowManager::Frame()
{
    UpdateFrame();
    DrawFrame();
    return !m_zOrder.empty();
}

// Brings the order up to date before drawing. The steps depend on each other: pending drawables
// come in first, so that deletions and moves queued in the same frame can find them, and deletions
// come before moves, so that a deleted drawable is not moved.
void CWindowManager::UpdateFrame()
{
    // While a drawable holds the capture, enter and leave messages are held back; ReleaseCapture
    // marks the hover stale again, so the test is made up for afterwards.
    if (m_hoverStale && m_captureIndex < 0)
    {
        const std::int32_t hit = HitTest(m_mousePosition, false, 0);
        if (hit != m_hoveredIndex)
        {
            // A control hidden, moved away or covered by a window above it takes its tooltip along.
            HideTooltip();
            if (CDrawable* old = At(m_hoveredIndex))
                SendPlain(MSG_MOUSELEAVE, old);
            if (CDrawable* now = At(hit))
                SendPlain(MSG_MOUSEENTER, now);
            m_hoveredIndex = hit;
        }
    }
    m_hoverStale = false;

    // Appending puts new drawables on top and leaves the existing positions, and with them the
    // remembered indices, unchanged.
    m_zOrder.insert(m_zOrder.end(), m_pending.begin(), m_pending.end());
    m_pending.clear();

    std::list<std::uint32_t> deletions;
    // Swapped out first, so that ids queued by a destructor go into the emptied member list and
    // wait for the next frame instead of growing the list being walked.
    deletions.swap(m_deletions);
    for (std::uint32_t id : deletions)
        for (std::size_t i = 0; i < m_zOrder.size();)
        {
            CDrawable* drawable = m_zOrder[i];
            if (drawable->GetWindowManagerId() != id)
            {
                ++i;
                continue;
            }
            // Has to be read before RemoveAt, which ends such a drag and clears m_dragObject. The
            // drawable is then not deleted a second time here.
            const bool ownedByDrag = m_dragObject && m_dragObject->GetDragDrawable() == drawable;
            RemoveAt(i);
            if (!ownedByDrag)
                delete drawable;
            // The destructor may have taken further entries out of the order, so the position
            // means nothing any more and the search starts over.
            i = 0;
        }

    std::list<SZOrderChange> changes;
    // Taken over only after the deletions, because RemoveDrawable can strike out moves of a dying
    // drawable only while they are still in the member list.
    changes.swap(m_zOrderChanges);
    // Entries of kind ZORDER_ADDED are passed over: their drawables came in from the pending list
    // above.
    for (const SZOrderChange& change : changes)
        if (change.kind != ZORDER_ADDED)
            ApplyZOrderChange(change.drawable, change.reference, change.kind);
    // A window that opened over the pointer covers the control whose tooltip shows.
    if (m_tooltip && m_tooltip->IsVisible() && m_captureIndex < 0 && HoverCovered())
    {
        HideTooltip();
        m_hoverStale = true;
    }
}

void CWindowManager::DrawFrame()
{
    CRenderData frame(g_pRenderer2D, g_pRenderer3D, g_pRenderDataAnchor, 0, 0);
    {
        // Releases the lock on leaving the block, also when a drawing step throws.
        struct SLock
        {
            CRITICAL_SECTION& lock;
            explicit SLock(CRITICAL_SECTION& l) : lock(l) { EnterCriticalSection(&lock); }
            ~SLock() { LeaveCriticalSection(&lock); }
        } held(m_lock);
        g_pApplication->Begin2DBlock();
        CRenderData context(frame);
        context.ResetZValue();
        // Drawables shown or created by a drawing step join the list at the next frame. What an opaque strip
        // above covers is not drawn: each drawable is clipped left of the nearest such strip above it.
        const std::size_t count = m_zOrder.size();
        // What opaque drawables above cover is left out of the quads below them.
        std::vector<std::int32_t> visibleRight(count, INT32_MAX);
        std::vector<std::vector<RECT>> covered(count);
        std::vector<RECT> coveredAbove;
        // Runs from the top down, handing each entry what the entries above it have gathered. With
        // three entries, i takes 2 and 1 and fills 1 and 0; the topmost keeps INT32_MAX and an
        // empty list, as nothing covers it.
        for (std::size_t i = count; i-- > 1;)
        {
            const CDrawable* above = m_zOrder[i];
            visibleRight[i - 1] = visibleRight[i];
            // The smallest left edge wins: strips at 600 and 400 above a drawable limit it to 400.
            if (above->IsVisible() && above->IsTopLevel() && above->HidesRightOfItself())
                visibleRight[i - 1] = std::min(visibleRight[i - 1], above->GetPosition().x);
            if (above->IsVisible() && above->IsTopLevel() && !above->IsRawDrawing())
                CollectCoveredRects(above, coveredAbove);
            covered[i - 1] = coveredAbove;
        }
        for (std::size_t i = 0; i < count; ++i)
        {
            CDrawable* drawable = m_zOrder[i];
            if (!drawable->IsVisible() || !drawable->IsTopLevel())
                continue;
            context.GetOrigin() = CScreenPoint(0, 0);
            if (drawable->IsRawDrawing() || !g_pRenderer2D)
            {
                DrawDrawable(context, drawable);
                continue;
            }
            // Sets the covered rectangles for one drawable and clears them again on each way out
            // of the loop body, so they do not cut into the next one. It uses g_pRenderer2D
            // unchecked, which the test above allows.
            struct SCovered
            {
                SCovered(const std::vector<RECT>& rects)
                {
                    if (!rects.empty())
                        g_pRenderer2D->SetCoveredRects(rects);
                }
                ~SCovered()
                {
                    if (!g_pRenderer2D->CoveredRects().empty())
                        g_pRenderer2D->SetCoveredRects({});
                }
            } coveredWhileDrawn(covered[i]);
            if (visibleRight[i] == INT32_MAX)
            {
                DrawDrawable(context, drawable);
                continue;
            }
            // A raw drawing before this one may have closed the block. It is opened before the
            // clip state is read, so that the state saved is the one in force while this drawable
            // is drawn.
            g_pApplication->Begin2DBlock();
            const int mode = g_pRenderer2D->ClipMode();
            const RECT clip = g_pRenderer2D->ClipRect();
            RECT left = clip;
            if (mode != 1)
                left = RECT{0, 0, clip.right, clip.bottom};
            // Narrows the clip in force and does not widen it: a right edge of 800 with a strip at
            // 600 gives 600, one of 500 stays at 500.
            left.right = std::min<LONG>(left.right, visibleRight[i]);
            // A strip from the display's left edge hides everything; drawn as before, for its messages' sake.
            if (left.right <= left.left)
            {
                DrawDrawable(context, drawable);
                continue;
            }
            g_pRenderer2D->SetClipMode(1);
            g_pRenderer2D->SetClipRect(left);
            DrawDrawable(context, drawable);
            // A drawing that closed the 2D block leaves it opened afresh, unclipped.
            if (g_pApplication->Is2DBlockOpen())
            {
                g_pRenderer2D->SetClipRect(clip);
                g_pRenderer2D->SetClipMode(mode);
            }
        }
        // The dragged picture is drawn over the whole order with the pointer as its origin. It
        // gets MSG_DRAW alone, without the begin and end messages, and its children are not
        // visited.
        if (m_dragObject)
            if (CDrawable* dragged = m_dragObject->GetDragDrawable())
            {
                context.GetOrigin() = m_mousePosition;
                context.NextZValue();
                CDrawMessage draw(MSG_DRAW, &context);
                g_pApplication->SendMessage(dragged, draw);
            }
        // Drawn last, so the tooltip lies above the windows and the dragged picture.
        if (m_tooltip && static_cast<CDrawable*>(m_tooltip)->IsVisible())
        {
            context.GetOrigin() = CScreenPoint(0, 0);
            DrawDrawable(context, m_tooltip);
        }
    }
    g_pApplication->End2DBlock();
}

// Draws a drawable and then its children above it. MSG_DRAWBEGIN and MSG_DRAWEND enclose the whole
// subtree, so what a drawable sets up in the first can be undone in the last. The caller's origin
// is moved by the drawable's position, which is why DrawFrame resets it before each top-level
// drawable.
void CWindowManager::DrawDrawable(CRenderData& context, CDrawable* drawable)
{
    // The 3D renderer draws outside the 2D block.
    if (drawable->IsRawDrawing())
        g_pApplication->End2DBlock();
    else
    {
        g_pApplication->Begin2DBlock();
        context.NextZValue();
    }
    context.GetOrigin().AddTo(drawable->GetPosition());
    CDrawMessage begin(MSG_DRAWBEGIN, &context);
    g_pApplication->SendMessage(drawable, begin);
    CDrawMessage draw(MSG_DRAW, &context);
    g_pApplication->SendMessage(drawable, draw);
    if (const std::list<CObject*>* children = drawable->GetChildren())
        for (CObject* object : *children)
        {
            if (!object->IsDrawable())
                continue;
            auto* child = static_cast<CDrawable*>(object);
            // A top-level child is drawn by DrawFrame at its own place in the order and would
            // otherwise appear twice.
            if (!child->IsVisible() || child->IsTopLevel())
                continue;
            // A copy for each child, so that its offset does not carry over to its siblings or to
            // this drawable's MSG_DRAWEND.
            CRenderData copy(context);
            DrawDrawable(copy, child);
        }
    CDrawMessage end(MSG_DRAWEND, &context);
    g_pApplication->SendMessage(drawable, end);
}

// Gives null for an index outside the order, so callers can pass -1 for "no drawable" without a
// test of their own.
CDrawable* CWindowManager::At(std::int32_t index) const
{
    return index >= 0 && index < static_cast<std::int32_t>(m_zOrder.size()) ? m_zOrder[index] : nullptr;
}

std::int32_t CWindowManager::IndexOf(const CObject* object) const
{
    if (!object)
        return -1;
    for (std::size_t i = 0; i < m_zOrder.size(); ++i)
        if (static_cast<const CObject*>(m_zOrder[i]) == object)
            return static_cast<std::int32_t>(i);
    return -1;
}

// Finds the topmost drawable at a screen point, or -1. Candidates are ranked by the position of
// their root in the order, then by their own. With roots at 2 and 3 and a child of the first at 5,
// all under the point, the root at 3 wins although the child's index is higher. With includeAll
// hidden and disabled drawables count too; start leaves out the entries below it.
std::int32_t CWindowManager::HitTest(const CScreenPoint& point, bool includeAll, std::int32_t start)
{
    std::int32_t bestDepth = -1;
    std::int32_t bestIndex = -1;
    // The last child's root is kept, and the roots after the first are looked up in an index made once, so
    // that a point covered by many drawables costs a few passes over the list, not one search per hit.
    std::unordered_map<const CObject*, std::int32_t> rootIndices;
    const CObject* lastRoot = nullptr;
    std::int32_t lastRootIndex = -1;
    for (std::int32_t i = std::max(start, 0); i < static_cast<std::int32_t>(m_zOrder.size()); ++i)
    {
        CDrawable* drawable = m_zOrder[i];
        CScreenPoint origin(0, 0);
        drawable->LocalToScreen(origin);
        const CScreenPoint local = CScreenPoint::Subtract(point, origin);
        if (!includeAll && !drawable->IsVisible())
            continue;
        if (local.x < 0 || local.y < 0 || local.x >= std::abs(drawable->GetRect().Width()) ||
            local.y >= std::abs(drawable->GetRect().Height()))
            continue;
        // The drawable has the last word on a point inside its rectangle, so one with empty parts
        // can let the point through.
        CHitTestMessage hit(local);
        SendLibraryMessage(drawable, hit);
        if (!hit.hit)
            continue;
        const CObject* root = drawable;
        bool hiddenAncestor = false;
        for (const CObject* up = drawable->GetParent(); up; up = up->GetParent())
        {
            root = up;
            if (up->IsDrawable() && !static_cast<const CDrawable*>(up)->IsVisible())
                hiddenAncestor = true;
        }
        // A drawable may be marked visible while a parent is hidden; it is not on screen then and
        // must not take the mouse.
        if (!includeAll && hiddenAncestor)
            continue;
        std::int32_t rootIndex = i;
        if (root != drawable)
        {
            if (!lastRoot)
                lastRootIndex = IndexOf(root);
            else if (root != lastRoot)
            {
                if (rootIndices.empty())
                    for (std::int32_t k = static_cast<std::int32_t>(m_zOrder.size()); k-- > 0;)
                        rootIndices[m_zOrder[k]] = k;
                const auto found = rootIndices.find(root);
                lastRootIndex = found != rootIndices.end() ? found->second : -1;
            }
            lastRoot = root;
            rootIndex = lastRootIndex;
        }
        // A root that is not in the order ranks above those that are, because its depth is the
        // size of the list.
        const std::int32_t depth = rootIndex >= 0 ? rootIndex : static_cast<std::int32_t>(m_zOrder.size());
        const bool ownRoot = root == drawable;
        // Among drawables of one root the later entry wins, so a child after its root beats it. A
        // root reached after one of its children has the same depth as that child and does not
        // displace it.
        if ((ownRoot && depth > bestDepth) ||
            (!ownRoot && (depth > bestDepth || (depth == bestDepth && i > bestIndex))))
        {
            bestDepth = depth;
            bestIndex = i;
        }
    }
    // A disabled drawable on top still covers those below it: the point hits nothing rather than
    // falling through.
    if (!includeAll && bestIndex >= 0 && !m_zOrder[bestIndex]->IsEnabled())
        return -1;
    return bestIndex;
}

// The offset is the way from the press to the pointer: pressed at (100, 80) and now at (130, 75)
// gives (30, -5). With OFFSET_NONE it stays at zero. Coordinates and offset are narrowed to 16
// bits for the message.
void CWindowManager::SendMouse(std::uint32_t type, CObject* target, std::uint32_t buttons, EOffset offset,
                               std::int16_t wheel, bool over)
{
    CScreenPoint delta(0, 0);
    if (offset != OFFSET_NONE)
        delta = CScreenPoint::Subtract(m_mousePosition,
                                       offset == OFFSET_RIGHT ? m_rightPressPosition : m_leftPressPosition);
    CMouseMessage message(type, buttons, static_cast<std::int16_t>(m_mousePosition.x),
                          static_cast<std::int16_t>(m_mousePosition.y), static_cast<std::int16_t>(delta.x),
                          static_cast<std::int16_t>(delta.y), wheel, over ? 1 : 0);
    SendLibraryMessage(target, message);
}

void CWindowManager::SendPlain(std::uint32_t type, CObject* target)
{
    CMessage message(type);
    SendLibraryMessage(target, message);
}

void CWindowManager::OnMouseMove(const CScreenPoint& point)
{
    const std::int32_t hit = HitTest(point, false, 0);
    // Stored before anything is sent, because SendMouse takes the position and the offset from
    // this member.
    m_mousePosition = point;
    // The holder of the capture gets the moves wherever the pointer is, and the last argument
    // tells it whether the pointer is still over it. The hovered index follows silently, without
    // enter and leave messages.
    if (CDrawable* holder = At(m_captureIndex))
    {
        SendMouse(MSG_MOUSEMOVE, holder, m_buttonState, OFFSET_LEFT, 0, hit == m_captureIndex);
        if (hit != m_hoveredIndex)
            HideTooltip();
        m_hoveredIndex = hit;
    }
    else
    {
        if (hit != m_hoveredIndex)
        {
            HideTooltip();
            if (CDrawable* old = At(m_hoveredIndex))
                SendMouse(MSG_MOUSELEAVE, old, m_buttonState, OFFSET_LEFT, 0, false);
            if (CDrawable* now = At(hit))
                SendMouse(MSG_MOUSEENTER, now, m_buttonState, OFFSET_LEFT, 0, true);
            m_hoveredIndex = hit;
        }
        if (CDrawable* hovered = At(m_hoveredIndex))
            SendMouse(MSG_MOUSEMOVE, hovered, m_buttonState, OFFSET_LEFT, 0, true);
    }
    // Drag messages go out when the hovered drawable changes, not at each move. The answer to
    // MSG_DRAGOVER decides whether the drawable becomes the accepting target, which the button
    // handlers look at later.
    if (m_dragObject && m_dragOverIndex != m_hoveredIndex)
    {
        if (CDrawable* hovered = At(m_hoveredIndex))
        {
            CDragMessage over(MSG_DRAGOVER, m_dragObject, hovered);
            SendLibraryMessage(hovered, over);
            m_dropAcceptingIndex = over.accepted ? m_hoveredIndex : -1;
        }
        else
        {
            if (CDrawable* last = At(m_dragOverIndex))
            {
                CDragMessage leave(MSG_DRAGLEAVE, m_dragObject, last);
                SendLibraryMessage(last, leave);
            }
            m_dropAcceptingIndex = -1;
        }
        m_dragOverIndex = m_hoveredIndex;
    }
}

void CWindowManager::OnLeftButtonDown()
{
    m_buttonState |= kLeftButton;
    m_leftPressPosition = m_mousePosition;
    // A press outside the holder ends the capture, so that the click can go to the drawable under
    // the pointer.
    if (m_captureIndex >= 0 && m_hoveredIndex != m_captureIndex)
        ReleaseCapture();
    if (CDrawable* hovered = At(m_hoveredIndex); hovered && hovered->IsEnabled())
        SendMouse(MSG_BUTTONDOWN, hovered, m_buttonState & 3, OFFSET_LEFT, 0, true);
    m_leftPressedIndex = m_hoveredIndex;
    // A press over nothing passes -1 and so asks the focused drawable to give the focus up.
    if (m_leftPressedIndex != m_focusIndex)
        SetFocusIndex(m_hoveredIndex);
}

// The release goes to the holder of the capture, else to the drawable that was pressed, even if
// the pointer has left it, else to the application. A holder or pressed drawable gets no
// MSG_BUTTONUP while a drop target accepts the drag.
void CWindowManager::OnLeftButtonUp()
{
    // Taken before the button's bit is cleared below, so the message still names the button being
    // released.
    const std::uint32_t mask = m_buttonState & 3;
    if (CDrawable* holder = At(m_captureIndex))
    {
        if (m_dropAcceptingIndex < 0)
            SendMouse(MSG_BUTTONUP, holder, mask, OFFSET_LEFT, 0, m_hoveredIndex == m_captureIndex);
    }
    else if (CDrawable* pressed = At(m_leftPressedIndex))
    {
        if (m_dropAcceptingIndex < 0)
            SendMouse(MSG_BUTTONUP, pressed, mask, OFFSET_LEFT, 0, m_hoveredIndex == m_leftPressedIndex);
    }
    else
        SendMouse(MSG_BUTTONUP, g_pApplication, mask, OFFSET_LEFT, 0, m_hoveredIndex == m_leftPressedIndex);
    if (m_dragObject)
    {
        if (CDrawable* target = At(m_dragOverIndex))
        {
            CDragMessage drop(MSG_DROP, m_dragObject, target);
            SendLibraryMessage(target, drop);
        }
        EndDrag();
    }
    m_buttonState &= ~kLeftButton;
}

// Works because the pressed index survives the release: the drawable of the first click is still
// known and has to be the one under the pointer as well.
void CWindowManager::OnLeftButtonDoubleClick()
{
    CDrawable* pressed = At(m_leftPressedIndex);
    if (pressed && m_leftPressedIndex == m_hoveredIndex && m_dropAcceptingIndex < 0)
        SendMouse(MSG_DOUBLECLICK, pressed, kLeftButton, OFFSET_LEFT, 0, true);
}

void CWindowManager::OnRightButtonDown()
{
    m_buttonState |= kRightButton;
    m_rightPressPosition = m_mousePosition;
    // As with the left button, a press outside the holder ends the capture before the message is
    // sent.
    if (m_captureIndex >= 0 && m_hoveredIndex != m_captureIndex)
        ReleaseCapture();
    if (CDrawable* hovered = At(m_hoveredIndex); hovered && hovered->IsEnabled())
        SendMouse(MSG_BUTTONDOWN, hovered, m_buttonState & 12, OFFSET_RIGHT, 0, true);
    m_rightPressedIndex = m_hoveredIndex;
    if (CDrawable* focused = At(m_focusIndex); focused && m_focusIndex != m_hoveredIndex)
    {
        CFocusMessage kill(MSG_KILLFOCUS);
        SendLibraryMessage(focused, kill);
    }
}

// Goes to the holder of the capture, else to the pressed drawable. With neither, no message is
// sent, but the button's bit is still cleared.
void CWindowManager::OnRightButtonUp()
{
    const std::uint32_t mask = m_buttonState & 12;
    if (CDrawable* holder = At(m_captureIndex))
        SendMouse(MSG_BUTTONUP, holder, mask, OFFSET_RIGHT, 0, m_hoveredIndex == m_captureIndex);
    else if (CDrawable* pressed = At(m_rightPressedIndex))
        SendMouse(MSG_BUTTONUP, pressed, mask, OFFSET_RIGHT, 0, m_hoveredIndex == m_rightPressedIndex);
    m_buttonState &= ~kRightButton;
}

void CWindowManager::OnRightButtonDoubleClick()
{
    CDrawable* pressed = At(m_rightPressedIndex);
    if (pressed && m_rightPressedIndex == m_hoveredIndex && m_dropAcceptingIndex < 0)
        SendMouse(MSG_DOUBLECLICK, pressed, kRightButton, OFFSET_RIGHT, 0, true);
}

// The wheel follows the capture and then the focus, not the pointer; the last argument lets the
// focused drawable see whether the pointer is over it. The step is narrowed to 16 bits.
void CWindowManager::OnMouseWheel(std::int32_t delta)
{
    const std::uint32_t mask = m_buttonState & 12;
    const auto wheel = static_cast<std::int16_t>(delta);
    if (CDrawable* holder = At(m_captureIndex))
        SendMouse(MSG_MOUSEWHEEL, holder, mask, OFFSET_NONE, wheel, false);
    else if (CDrawable* focused = At(m_focusIndex))
        SendMouse(MSG_MOUSEWHEEL, focused, mask, OFFSET_NONE, wheel, m_hoveredIndex == m_focusIndex);
    else
        SendMouse(MSG_MOUSEWHEEL, g_pApplication, mask, OFFSET_NONE, wheel, m_hoveredIndex == m_focusIndex);
}

// A key press hides the tooltip and restarts its delay, so it stays away while keys keep coming.
// Without a focused drawable the application gets the message.
void CWindowManager::OnKeyDown(std::uint32_t key, std::uint32_t repeat, std::int32_t keyData)
{
    HideTooltip();
    CKeyMessage message(MSG_KEYDOWN, key, repeat, keyData);
    CDrawable* focused = At(m_focusIndex);
    SendLibraryMessage(focused ? static_cast<CObject*>(focused) : g_pApplication, message);
}

void CWindowManager::OnKeyUp(std::uint32_t key, std::uint32_t repeat, std::int32_t keyData)
{
    HideTooltip();
    CKeyMessage message(MSG_KEYUP, key, repeat, keyData);
    CDrawable* focused = At(m_focusIndex);
    SendLibraryMessage(focused ? static_cast<CObject*>(focused) : g_pApplication, message);
}

// The focused drawable becomes the target of the whole composition if it processes the message.
// The later composition and candidate messages go to that target even when the focus moves on.
bool CWindowManager::OnImeStartComposition(const SCompositionRecord& record)
{
    HideTooltip();
    CImeMessage message(MSG_IME_STARTCOMPOSITION, record);
    if (CDrawable* focused = At(m_focusIndex))
    {
        // Remembered before sending, as the handler may change the focus.
        const std::int32_t index = m_focusIndex;
        SendLibraryMessage(focused, message);
        if (message.IsProcessed())
            m_imeTargetIndex = index;
    }
    else
        SendLibraryMessage(g_pApplication, message);
    return message.IsProcessed();
}

void CWindowManager::SendIme(std::uint32_t type, const SCompositionRecord& record)
{
    HideTooltip();
    CImeMessage message(type, record);
    // Without a target, because none accepted the start or because it has left the order, the
    // application gets the message.
    CDrawable* target = At(m_imeTargetIndex);
    SendLibraryMessage(target ? static_cast<CObject*>(target) : g_pApplication, message);
}

void CWindowManager::SendIme(std::uint32_t type, const SCandidateRecord& record)
{
    HideTooltip();
    CImeMessage message(type, record);
    CDrawable* target = At(m_imeTargetIndex);
    SendLibraryMessage(target ? static_cast<CObject*>(target) : g_pApplication, message);
}

void CWindowManager::OnImeComposition(const SCompositionRecord& record)
{
    SendIme(MSG_IME_COMPOSITION, record);
}

void CWindowManager::OnImeEndComposition(const SCompositionRecord& record)
{
    SendIme(MSG_IME_ENDCOMPOSITION, record);
    // Cleared after the message has gone out, since SendIme needs the target to deliver it.
    m_imeTargetIndex = -1;
}

void CWindowManager::OnImeOpenCandidate(const SCandidateRecord& record)
{
    SendIme(MSG_IME_OPENCANDIDATE, record);
}

void CWindowManager::OnImeChangeCandidate(const SCandidateRecord& record)
{
    SendIme(MSG_IME_CHANGECANDIDATE, record);
}

void CWindowManager::OnImeCloseCandidate(const SCandidateRecord& record)
{
    SendIme(MSG_IME_CLOSECANDIDATE, record);
}

// Moves the focus by agreement: the present holder must accept MSG_KILLFOCUS and the next one
// MSG_SETFOCUS before the index changes. A negative index only asks the holder to let go. A
// disabled drawable, the holder itself or an index outside the order changes nothing. The result
// is the index in force afterwards.
std::int32_t CWindowManager::SetFocusIndex(std::int32_t index)
{
    if (index < 0)
    {
        if (CDrawable* focused = At(m_focusIndex))
        {
            CFocusMessage kill(MSG_KILLFOCUS);
            SendLibraryMessage(focused, kill);
            if (kill.accepted)
                m_focusIndex = -1;
        }
        return m_focusIndex;
    }
    CDrawable* next = At(index);
    if (!next || !next->IsEnabled() || index == m_focusIndex)
        return m_focusIndex;
    if (CDrawable* focused = At(m_focusIndex))
    {
        CFocusMessage kill(MSG_KILLFOCUS);
        SendLibraryMessage(focused, kill);
        if (!kill.accepted)
            return m_focusIndex;
    }
    CFocusMessage set(MSG_SETFOCUS);
    SendLibraryMessage(next, set);
    if (set.accepted)
        m_focusIndex = index;
    return m_focusIndex;
}

// Null gives the focus up. A drawable still waiting in the pending list has no index yet, so the
// call does nothing for it.
void CWindowManager::SetFocus(CDrawable* drawable)
{
    if (!drawable)
    {
        SetFocusIndex(-1);
        return;
    }
    for (std::size_t i = 0; i < m_zOrder.size(); ++i)
        if (m_zOrder[i] == drawable)
            SetFocusIndex(static_cast<std::int32_t>(i));
}

// Refused during a drag. The new holder hears MSG_CAPTUREBEGIN before the former one hears
// MSG_CAPTUREEND. A drawable that is not in the order leaves no capture at all, because the noted
// index stays -1 and the former holder is released.
void CWindowManager::SetCapture(CDrawable* drawable)
{
    if (!drawable || m_dragObject)
        return;
    std::int32_t noted = -1;
    for (std::size_t i = 0; i < m_zOrder.size(); ++i)
        if (m_zOrder[i] == drawable)
        {
            SendPlain(MSG_CAPTUREBEGIN, drawable);
            noted = static_cast<std::int32_t>(i);
        }
    if (m_captureIndex >= 0 && m_captureIndex != noted)
        ReleaseCapture();
    m_captureIndex = noted;
}

void CWindowManager::ReleaseCapture()
{
    if (CDrawable* holder = At(m_captureIndex))
    {
        // Cleared before the messages, so that a handler calling ReleaseCapture or GetCapture
        // finds no holder and the calls do not nest without end.
        m_captureIndex = -1;
        SendPlain(MSG_CAPTUREEND, holder);
        SendPlain(MSG_MOUSELEAVE, holder);
        // The hovered index moved without messages during the capture, so the drawable now under
        // the pointer is told here. If that is the former holder, it gets a leave and then an
        // enter.
        if (CDrawable* hovered = At(m_hoveredIndex))
            SendPlain(MSG_MOUSEENTER, hovered);
    }
    m_captureIndex = -1;
    m_hoverStale = true;
}

CDrawable* CWindowManager::GetCapture() const
{
    return At(m_captureIndex);
}

// Takes ownership of the object, which EndDrag deletes. A drag still running is ended first.
void CWindowManager::StartDrag(CDragObject* dragObject)
{
    EndDrag();
    m_dragObject = dragObject;
    if (dragObject && dragObject->GetDragDrawable())
        RemoveDrawable(dragObject->GetDragDrawable());
}

void CWindowManager::EndDrag()
{
    if (CDragObject* dragObject = m_dragObject)
    {
        // Cleared before the delete, so that calls back from the destructor see no drag and do not
        // delete it again.
        m_dragObject = nullptr;
        delete dragObject;
    }
    m_dropAcceptingIndex = -1;
    m_dragOverIndex = -1;
}

// For a drag object that is already being destroyed: it is forgotten, not deleted, and the target
// indices are reset.
void CWindowManager::DragObjectDestroyed(CDragObject* dragObject)
{
    if (dragObject == m_dragObject)
        m_dragObject = nullptr;
    m_dropAcceptingIndex = -1;
    m_dragOverIndex = -1;
}

// The former tooltip is hidden, not deleted. The new one starts hidden with a fresh delay; null
// leaves the manager without a tooltip, and a timer that still fires then shows nothing.
bool CWindowManager::SetTooltip(CTTipDrawable* tooltip)
{
    if (m_tooltip && m_tooltip->IsVisible())
        m_tooltip->SetVisible(false);
    m_tooltip = tooltip;
    HideTooltip();
    return true;
}

// Hiding also restarts the delay, which is what brings the tooltip back once the pointer and the
// keys rest. When the timer cannot be reset, a new one is added.
void CWindowManager::HideTooltip()
{
    if (!m_tooltip)
        return;
    if (g_pTimerManager)
    {
        if (!m_tooltipTimer ||
            !g_pTimerManager->ResetTimer(m_tooltipTimer, m_tooltipDelay, false, false, kTooltipUserId))
            m_tooltipTimer = g_pTimerManager->AddTimer(this, m_tooltipDelay, false, false, kTooltipUserId);
    }
    m_tooltip->SetVisible(false);
}

// Whether another drawable than the hovered one now lies under the pointer; the tooltip's own box covers nothing.
bool CWindowManager::HoverCovered()
{
    const std::int32_t hit = HitTest(m_mousePosition, false, 0);
    return hit != m_hoveredIndex && !(m_tooltip && At(hit) == static_cast<CDrawable*>(m_tooltip));
}

void CWindowManager::ShowTooltip()
{
    CDrawable* hovered = At(m_hoveredIndex);
    if (!hovered || !m_tooltip)
        return;
    // A control covered by a window opened since the pointer came to it shows no tooltip over that window.
    if (m_captureIndex < 0 && HoverCovered())
    {
        HideTooltip();
        m_hoverStale = true;
        return;
    }
    // The hovered drawable is asked at showing time. If it declines, HideTooltip arms the timer
    // again, so it is asked anew after the next delay.
    CTooltipMessage query;
    SendLibraryMessage(hovered, query);
    if (!query.GetResult())
    {
        HideTooltip();
        return;
    }
    const std::u16string text =
        query.lookUp ? (g_pApplication ? g_pApplication->GetString(query.stringId) : std::u16string()) : query.text;
    // An empty text shows no box.
    if (text.empty())
    {
        HideTooltip();
        return;
    }
    m_tooltip->SetText(text);
    m_tooltip->UpdateLayout();
    CScreenPoint position(0, 0);
    // A position given by the control comes first, then one above the pointer. With neither, the
    // box goes to (0, 0).
    if (query.ownPosition)
        position = query.position;
    else if (m_tooltip->GetFollowMouse())
    {
        const std::int32_t width = std::abs(m_tooltip->GetRect().Width());
        const std::int32_t height = std::abs(m_tooltip->GetRect().Height());
        // Kept on screen: for a box of 100 by 40, the pointer at (790, 30) and a width of 800, y
        // would be -10 and becomes 0, and x moves from 790 to 700.
        position.y = std::max(0, m_mousePosition.y - height);
        position.x = m_mousePosition.x;
        const std::int32_t screenWidth = g_pApplication ? g_pApplication->GetScreenWidth() : 0;
        if (m_mousePosition.x + width > screenWidth)
            position.x = screenWidth - width;
    }
    m_tooltip->SetPosition(position.x, position.y);
    if (!m_tooltip->IsVisible())
        m_tooltip->SetVisible(true);
}

// Asks the hovered drawable again for text and position while the box is showing; a hidden tooltip
// is left to its timer.
void CWindowManager::RefreshTooltip()
{
    if (m_tooltip && m_tooltip->IsVisible())
        ShowTooltip();
}

void CWindowManager::SetTooltipDelay(std::uint32_t milliseconds)
{
    m_tooltipDelay = milliseconds;
    // Hiding arms the timer again, so the new delay counts at once instead of after the running
    // one.
    HideTooltip();
}

void CWindowManager::EnableTooltips()
{
    HideTooltip();
    if (g_pTimerManager)
        m_tooltipTimer = g_pTimerManager->AddTimer(this, m_tooltipDelay, false, false, kTooltipUserId);
    m_tooltipsEnabled = true;
}

void CWindowManager::DisableTooltips()
{
    // Must come before the kill, since hiding arms the timer; the other way round a timer would be
    // left running.
    HideTooltip();
    if (g_pTimerManager && m_tooltipTimer)
        g_pTimerManager->KillTimer(m_tooltipTimer);
    // A killed timer's handle is dead: the next re-arm starts a fresh one.
    m_tooltipTimer = nullptr;
    m_tooltipsEnabled = false;
}

// Counts nested requests, so a second show needs a second hide. Only the steps from 0 to 1 and
// from 1 to 0 reach the application's count, and the system cursor changes when that count in turn
// arrives at 1 or 0.
void CWindowManager::ShowCursor(bool show)
{
    if (show)
    {
        if (++m_cursorShowCount == 1 && g_pApplication && g_pApplication->AdjustSystemCursorCount(1) == 1)
            g_pApplication->ShowSystemCursor();
    }
    else if (--m_cursorShowCount == 0 && g_pApplication && g_pApplication->AdjustSystemCursorCount(-1) == 0)
        g_pApplication->HideSystemCursor();
}
} // namespace NK2dLib
