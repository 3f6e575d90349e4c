/*
 * Keeps an ordered list of drawables it does not own and places the visible ones in a row or
 * column. Being on the rail and having this object as message filter go together: AddToRail sets
 * up both and RemoveFromRail ends both. Through the filter, a drawable that is shown, hidden or
 * destroyed leads back to LayoutRail.
 */
#include "MarktplatzZentraleBase.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Drawable.h"

#include <algorithm>
#include <cstdlib>

using namespace NK2dLib;

CMarktplatzZentraleBase::~CMarktplatzZentraleBase()
{
    // Drawables that outlive this object must not go on sending messages to it. Those destroyed
    // earlier have already left through MSG_DESTROY.
    for (CDrawable* drawable : m_rail)
        drawable->RemoveMessageFilter(this);
}

bool CMarktplatzZentraleBase::OnRail(const CObject* target) const
{
    return std::find(m_rail.begin(), m_rail.end(), target) != m_rail.end();
}

bool CMarktplatzZentraleBase::FilterMessage(CObject* target, CMessage& message)
{
    if (!OnRail(target))
        return false;
    const std::uint32_t type = message.GetType();
    if (type == MSG_DESTROY)
        RemoveFromRail(static_cast<CDrawable*>(target));
    else if (type == MSG_SHOW || type == MSG_HIDE)
        LayoutRail();
    return false;
}

void CMarktplatzZentraleBase::AddToRail(CDrawable* drawable)
{
    if (!drawable)
        return;
    if (!OnRail(drawable))
    {
        drawable->AddMessageFilter(this);
        m_rail.push_back(drawable);
    }
    LayoutRail();
}

void CMarktplatzZentraleBase::RemoveFromRail(CDrawable* drawable)
{
    const auto found = std::find(m_rail.begin(), m_rail.end(), drawable);
    if (found != m_rail.end())
    {
        m_rail.erase(found);
        drawable->RemoveMessageFilter(this);
    }
    LayoutRail();
}

void CMarktplatzZentraleBase::BringRailToFront()
{
    for (CDrawable* drawable : m_rail)
        drawable->BringToFront();
}

void CMarktplatzZentraleBase::LayoutRail()
{
    if ((m_flags & (StackDown | StackRight)) == 0)
        return;
    // With the origin at 0, the default spacing of 5 and heights of 40, the drawables stand at y =
    // 15, 60 and 105. A hidden one takes neither room nor spacing.
    std::int32_t x = m_origin.x;
    std::int32_t y = m_origin.y + RailTop;
    for (CDrawable* drawable : m_rail)
    {
        if (!drawable->IsVisible())
            continue;
        drawable->SetPosition(x, y);
        const CScreenRect& rect = drawable->GetRect();
        if (m_flags & StackDown)
            y += std::abs(rect.bottom - rect.top);
        if (m_flags & StackRight)
            x += std::abs(rect.right - rect.left);
        x += m_spacing.x;
        y += m_spacing.y;
    }
}
