/*
 * Scrolls its visible children by adding an offset to base positions captured earlier, and clips
 * drawing to its own rectangle. CaptureItemPositions has to run once the children are in place and
 * again after one is added or removed; Apply moves nothing while the counts differ. Timer ticks,
 * JumpTo and a start position in SetScrollParams lead to Apply, which works out the offset from
 * m_mode and m_position. When the position reaches either end of the range, Apply ends the scroll
 * through StopScroll, which raises Finished.
 */
#include "ScrollObject.h"

#include "LibraryGlobals.h"
#include "RenderData.h"
#include "Renderer2D.h"
#include "TimerManager.h"

#include <algorithm>
#include <limits>

using namespace NK2dLib;

namespace
{
std::int32_t ScrollSaturate(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}
} // namespace

CScrollObject::CScrollObject(const std::string& name, CObject* parent, std::int32_t definitionId)
    : CDrawable(name, parent, definitionId)
{
}

CScrollObject::~CScrollObject()
{
    if (m_timer && g_pTimerManager)
        g_pTimerManager->KillTimer(m_timer);
    m_timer = nullptr;
}

bool CScrollObject::Save(CChunkStream&)
{
    return false;
}

void CScrollObject::OnTimer(CTimerMessage& message)
{
    if (m_timer && message.GetTimer() == m_timer)
        Apply();
}

void CScrollObject::OnDrawBegin(CDrawMessage& message)
{
    CRenderData* context = message.GetRenderData();
    CRenderer2D* renderer = context ? context->GetRenderer2D() : nullptr;
    if (!renderer)
        return;
    // The drawing place is the position on the screen, also below a parent that is not at the origin.
    const CScreenRect clip = m_rect + context->GetOrigin();
    // The old mode and rectangle are kept for OnDrawEnd; the flag tells it that there is something
    // to restore, since a begin without a renderer saves nothing.
    m_savedClipMode = renderer->SetClipMode(1);
    m_savedClip = renderer->ClipRect();
    m_clipSaved = true;
    renderer->SetClipRect(clip.left, clip.top, clip.right, clip.bottom);
}

void CScrollObject::OnDraw(CDrawMessage&) {}

void CScrollObject::OnDrawEnd(CDrawMessage& message)
{
    CRenderData* context = message.GetRenderData();
    CRenderer2D* renderer = context ? context->GetRenderer2D() : nullptr;
    if (!renderer || !m_clipSaved)
        return;
    m_clipSaved = false;
    renderer->SetClipRect(m_savedClip);
    renderer->SetClipMode(m_savedClipMode);
}

void CScrollObject::SetScrollParams(std::int32_t orientation, std::int32_t range, std::int32_t start,
                                    std::uint32_t interval, std::int32_t step)
{
    m_range = range;
    m_orientation = orientation;
    // Range and orientation are stored first because Apply reads them. A start of -1 keeps the
    // present position and mode.
    if (start != -1)
    {
        m_position = start;
        m_mode = MODE_REST;
        Apply();
    }
    m_step = step;
    m_interval = interval;
}

// StartScroll hands the interval to the timer, so a new one takes effect at the next start, while
// the step counts from the next Apply.
void CScrollObject::SetSpeed(std::uint32_t interval, std::int32_t step)
{
    m_interval = interval;
    m_step = step;
}

void CScrollObject::SetRect(const CScreenRect& rect)
{
    SetSize(rect.Width(), rect.Height());
    SetPosition(rect.left, rect.top);
}

// Call this while the children are unscrolled: one based at 10 and scrolled by 20 would be
// recorded at 30, and the next Apply would add the 20 again.
void CScrollObject::CaptureItemPositions()
{
    m_basePositions.clear();
    const std::list<CObject*>* children = GetChildren();
    if (!children)
        return;
    CScreenPoint current(0, 0);
    for (const CObject* object : *children)
    {
        if (object->IsDrawable() && static_cast<const CDrawable*>(object)->IsVisible())
            current = static_cast<const CDrawable*>(object)->GetPosition();
        // Hidden and non-drawable children get an entry too, repeating the last visible point, so
        // that index i fits the child list in Apply.
        m_basePositions.push_back(current);
    }
}

void CScrollObject::StartScroll(std::int32_t mode)
{
    if (mode < MODE_UP || mode > MODE_RIGHT)
        return;
    m_mode = mode;
    if (!g_pTimerManager)
        return;
    if (!m_timer)
        m_timer = g_pTimerManager->AddTimer(this, m_interval, true, false, kTimerUserId);
    else
        g_pTimerManager->ResetTimer(m_timer, m_interval, true, false, kTimerUserId);
}

// There is no upper test because Apply limits the position: with a range of 100, JumpTo(250) shows
// offset 99, then stores 99 and raises Finished.
void CScrollObject::JumpTo(std::int32_t position)
{
    if (position < 0)
        return;
    m_position = position;
    m_mode = MODE_REST;
    Apply();
}

void CScrollObject::StopScroll()
{
    if (m_timer && g_pTimerManager)
        g_pTimerManager->KillTimer(m_timer);
    // Timer and mode are cleared before the signal, so a slot may start a new scroll.
    m_timer = nullptr;
    m_mode = MODE_REST;
    Finished.emit();
}

std::int32_t CScrollObject::ClampToRange(std::int64_t value) const
{
    // A range of n allows offsets 0 to n - 1; below 1 the upper bound would fall under the lower
    // one, which std::clamp does not permit.
    if (m_range < 1)
        return 0;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, std::int64_t{m_range} - 1));
}

void CScrollObject::Apply()
{
    const std::list<CObject*>* children = GetChildren();
    const std::size_t count = children ? children->size() : 0;
    // A child added since the capture has no base point: nothing moves until the next capture.
    if (count != 0 && count != m_basePositions.size())
        return;
    if (count != 0)
    {
        // A slot of the moved signal may change the child list.
        const std::vector<CObject*> snapshot(children->begin(), children->end());
        std::int32_t x = 0;
        std::int32_t y = 0;
        for (std::size_t i = 0; i < snapshot.size(); ++i)
        {
            if (!snapshot[i]->IsDrawable())
                continue;
            auto* child = static_cast<CDrawable*>(snapshot[i]);
            if (!child->IsVisible())
                continue;
            switch (m_mode)
            {
            // At rest the mode names no axis, so the orientation picks it.
            case MODE_REST:
                if (m_orientation == ORIENTATION_VERTICAL)
                    y = m_position, x = 0;
                else if (m_orientation == ORIENTATION_HORIZONTAL)
                    x = m_position, y = 0;
                break;
            case MODE_UP:
            case MODE_DOWN:
                // The step is widened before it is negated, as the smallest int32 has no positive
                // counterpart.
                m_position =
                    ScrollSaturate(std::int64_t{m_position} + (m_mode == MODE_UP ? -std::int64_t{m_step} : m_step));
                y = m_position, x = 0;
                break;
            case MODE_LEFT:
            case MODE_RIGHT:
                m_position =
                    ScrollSaturate(std::int64_t{m_position} + (m_mode == MODE_LEFT ? -std::int64_t{m_step} : m_step));
                x = m_position, y = 0;
                break;
            default:
                break;
            }
            x = ClampToRange(x);
            y = ClampToRange(y);
            const CScreenPoint& base = m_basePositions[i];
            child->SetPosition(ScrollSaturate(std::int64_t{base.x} + x), ScrollSaturate(std::int64_t{base.y} + y));
            Moved.emit();
        }
    }
    // Strictly inside the range the scroll goes on; at either end or beyond it stops, and with
    // range 100 a position of 103 becomes 99. This holds at rest too, so JumpTo(0) also raises
    // Finished.
    if (m_position > 0 && m_position < std::int64_t{m_range} - 1)
        return;
    m_position = ClampToRange(m_position);
    StopScroll();
}
