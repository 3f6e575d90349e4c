/*
 * Delays the mouse events of a list box's entries until drawing is over and clips that drawing.
 * FilterMessage tracks the hovered entry and appends to m_queue; OnDrawBegin saves the renderer's
 * clip in members and narrows it; OnDrawEnd puts the clip back and has DispatchEvents turn the
 * queue into calls on the list box. The two draw handlers must therefore run as a pair. The lists
 * and m_hovered hold raw pointers, so ForgetEntry has to be called when an entry goes away.
 */
#include "ListboxFilter.h"

#include "Application.h"
#include "LibraryGlobals.h"
#include "ListBox.h"
#include "ListboxFilter2.h"
#include "RenderData.h"
#include "Renderer2D.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace NK2dLib
{
CListboxFilter::CListboxFilter(const std::string& name, CObject* parent, std::int32_t definitionId)
    : CDrawable(name, parent, definitionId)
{
}

CListboxFilter::~CListboxFilter()
{
    m_queue.clear();
    m_dispatching.clear();
}

CDrawable* CListboxFilter::CreateInstance(const std::string& windowName, CObject* parent)
{
    // The new filter has no list box until SetListBox is called; until then DispatchEvents
    // discards what was queued.
    return new CListboxFilter(windowName, parent, -1);
}

const std::string& CListboxFilter::GetClassName() const
{
    static const std::string name = "CListBox::filter";
    return name;
}

bool CListboxFilter::FilterMessage(CObject* target, CMessage& message)
{
    switch (message.GetType())
    {
    case MSG_MOUSEENTER:
        // A target that is null or not a drawable clears the hover, so moves and clicks queued
        // after it carry a null entry and reach no cell.
        m_hovered = target && target->IsDrawable() ? static_cast<CDrawable*>(target) : nullptr;
        m_queue.push_back({nullptr, MSG_MOUSEENTER});
        break;
    case MSG_MOUSELEAVE:
        m_hovered = nullptr;
        m_queue.push_back({nullptr, MSG_MOUSELEAVE});
        break;
    // The entry queued is the hovered one, not the target.
    case MSG_MOUSEMOVE:
    case MSG_BUTTONDOWN:
    case MSG_BUTTONUP:
    case MSG_DOUBLECLICK:
        m_queue.push_back({m_hovered, message.GetType()});
        break;
    default:
        break;
    }
    // This runs after every message type, so the wheel filter is added once both the hover and the
    // list box are known. The registered flag keeps it from being added twice.
    if (m_hovered && m_listBox && g_pApplication)
        if (CListboxFilter2* wheel = m_listBox->GetWheelFilter(); wheel && !wheel->IsRegistered())
        {
            g_pApplication->AddMessageFilter(wheel);
            wheel->SetRegistered(true);
        }
    return false;
}

void CListboxFilter::OnDrawBegin(CDrawMessage& message)
{
    CRenderData* context = message.GetRenderData();
    CRenderer2D* renderer = context ? context->GetRenderer2D() : nullptr;
    if (!renderer)
        return;
    const RECT saved = renderer->ClipRect();
    m_savedLeft = saved.left;
    m_savedTop = saved.top;
    m_savedRight = saved.right;
    m_savedBottom = saved.bottom;
    m_savedClipMode = renderer->SetClipMode(1);
    if (!m_listBox)
        return;

    CScreenPoint origin(0, 0);
    m_listBox->LocalToScreen(origin);
    // In 64 bits: places and sizes from a file may lie at the ends of the range.
    std::int64_t left = origin.x;
    // The header row is cut off the top while the bottom is still measured from the origin: with
    // origin.y 50, a header of 20 and a height of 200, the entry area runs from 70 to 250.
    std::int64_t top = std::int64_t{origin.y} + m_listBox->GetHeaderRow().height;
    std::int64_t right = origin.x + std::abs(std::int64_t{m_listBox->GetRect().Width()});
    std::int64_t bottom = origin.y + std::abs(std::int64_t{m_listBox->GetRect().Height()});
    // From here the area is intersected with the clip in force: an area from 70 to 250 under a
    // saved bottom of 100 leaves 70 to 100.
    left = std::max<std::int64_t>(left, m_savedLeft);
    top = std::max<std::int64_t>(top, m_savedTop);
    // A saved right or bottom of 0 or less sets no limit.
    if (m_savedRight < right && m_savedRight > 0)
        right = m_savedRight;
    if (m_savedBottom < bottom && m_savedBottom > 0)
        bottom = m_savedBottom;
    const auto fit = [](std::int64_t value)
    {
        return static_cast<int>(
            std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    };
    // Without any overlap the differences are zero or negative, and the clip becomes a single
    // pixel in the corner instead of an inverted rectangle.
    if (right - left >= 1 && bottom - top >= 1)
        renderer->SetClipRect(fit(left), fit(top), fit(right), fit(bottom));
    else
        renderer->SetClipRect(0, 0, 1, 1);
}

void CListboxFilter::OnDrawEnd(CDrawMessage& message)
{
    CRenderData* context = message.GetRenderData();
    if (CRenderer2D* renderer = context ? context->GetRenderer2D() : nullptr)
    {
        renderer->SetClipMode(m_savedClipMode);
        renderer->SetClipRect(m_savedLeft, m_savedTop, m_savedRight, m_savedBottom);
    }
    // Dispatching comes after the clip is restored and also happens without a renderer, so the
    // queue is drained either way.
    DispatchEvents();
}

void CListboxFilter::DispatchEvents()
{
    if (!m_listBox)
    {
        m_queue.clear();
        return;
    }
    // Leaving one entry for another within the frame keeps the wheel.
    const bool entered = std::any_of(m_queue.begin(), m_queue.end(),
                                     [](const SQueuedEvent& event) { return event.type == MSG_MOUSEENTER; });
    // Splicing empties m_queue, so events that arrive while the handlers run wait for the next
    // dispatch.
    m_dispatching.splice(m_dispatching.end(), m_queue);
    while (!m_dispatching.empty())
    {
        // The event is copied and removed before its handler is called, so the handler may change
        // the list through ForgetEntry without upsetting the loop.
        const SQueuedEvent event = m_dispatching.front();
        m_dispatching.pop_front();
        // The cell is looked up now, not when the event arrived; an entry without a cell gives a
        // negative coordinate and its event is dropped.
        const CScreenPoint cell = event.entry ? m_listBox->FindCell(event.entry) : CScreenPoint(-1, -1);
        const bool found = cell.x >= 0 && cell.y >= 0;
        switch (event.type)
        {
        case MSG_MOUSEMOVE:
            if (found)
                m_listBox->OnCellMouseMove(cell);
            break;
        case MSG_BUTTONDOWN:
            if (found)
                m_listBox->OnCellPressed(cell);
            break;
        case MSG_BUTTONUP:
            if (found)
                m_listBox->OnCellReleased(cell);
            break;
        case MSG_DOUBLECLICK:
            if (found)
                m_listBox->OnCellDoubleClicked(cell);
            break;
        case MSG_MOUSELEAVE:
            if (!entered)
                m_listBox->StopWheelTracking();
            break;
        default:
            break;
        }
    }
}

void CListboxFilter::ForgetEntry(const CDrawable* entry)
{
    // Enter and leave events are queued with a null entry, so a null argument would wipe them out.
    // The pointer is only compared, never followed.
    if (!entry)
        return;
    const auto ofEntry = [entry](const SQueuedEvent& event) { return event.entry == entry; };
    m_queue.remove_if(ofEntry);
    m_dispatching.remove_if(ofEntry);
    if (m_hovered == entry)
        m_hovered = nullptr;
}
} // namespace NK2dLib
