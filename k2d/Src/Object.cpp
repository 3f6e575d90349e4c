/*
 * Objects form a tree in which a parent deletes its children, and a child unlinks itself from a
 * living parent when it dies. Messages go through SendLibraryMessage to the application, or
 * straight to HandleMessage, where the object's filters may consume them before the timer and
 * child hooks run. The child and filter lists are created on first use and freed when found empty,
 * so null stands for an empty list.
 */
#include "k2d/Src/Object.h"

#include "Application.h"
#include "LibraryGlobals.h"
#include "TimerManager.h"
#include "k2d/Src/Messages.h"

#include <algorithm>

namespace NK2dLib
{
bool SendLibraryMessage(CObject* target, CMessage& message)
{
    if (g_pApplication)
        return g_pApplication->SendMessage(target, message);
    return target ? target->HandleMessage(message) : false;
}

CObject::CObject(const std::string& name, CObject* parent) : m_parent(parent), m_name(name)
{
    // The parent hears of the child while only its CObject part is built: a virtual call on the
    // child from that handler reaches CObject's version, not the derived one.
    if (parent)
        parent->AddChild(this);
}

CObject::~CObject()
{
    if (m_parent)
        m_parent->RemoveChild(this);
    if (m_children)
    {
        // The list goes with this object; children must not reach back into it while they die.
        const std::unique_ptr<std::list<CObject*>> children = std::move(m_children);
        for (CObject* child : *children)
        {
            // With no parent set, the child's destructor skips RemoveChild, so message 30 is not
            // sent for children that die with their parent.
            child->m_parent = nullptr;
            delete child;
        }
    }
    m_filters.reset();
    if (g_pTimerManager)
        g_pTimerManager->KillTimersOf(this);
}

bool CObject::FilterMessage(CObject* /*target*/, CMessage& /*message*/)
{
    return false;
}

void CObject::OnTimer(CTimerMessage& /*message*/) {}

void CObject::OnChildChanged(CChildMessage& /*message*/) {}

bool CObject::HandleMessage(CMessage& message)
{
    if (RunMessageFilters(this, message))
        return true;
    switch (message.GetType())
    {
    case MSG_TIMER:
        OnTimer(static_cast<CTimerMessage&>(message));
        return true;
    case MSG_CHILD_ADDED:
    case MSG_CHILD_REMOVED:
        OnChildChanged(static_cast<CChildMessage&>(message));
        return true;
    default:
        return false;
    }
}

const std::string& CObject::GetClassName() const
{
    static const std::string name = "CObject";
    return name;
}

void CObject::AddChild(CObject* child)
{
    if (!m_children)
        m_children = std::make_unique<std::list<CObject*>>();
    m_children->push_back(child);
    CChildMessage message(MSG_CHILD_ADDED, child);
    SendLibraryMessage(this, message);
}

void CObject::RemoveChild(CObject* child)
{
    if (!m_children)
        return;
    // The message sent in the loop can lead to a nested RemoveChild that empties and frees the
    // list, so m_children is tested again before the iterator is used.
    for (auto it = m_children->begin(); m_children && it != m_children->end();)
    {
        if (*it != child)
        {
            ++it;
            continue;
        }
        it = m_children->erase(it);
        CChildMessage message(MSG_CHILD_REMOVED, child);
        SendLibraryMessage(this, message);
    }
    if (m_children && m_children->empty())
        m_children.reset();
}

void CObject::MoveChildBefore(CObject* child, CObject* before)
{
    if (!m_children || child == before)
        return;
    auto from = std::find(m_children->begin(), m_children->end(), child);
    if (from == m_children->end())
        return;
    auto to = before ? std::find(m_children->begin(), m_children->end(), before) : m_children->end();
    if (before && to == m_children->end())
        return;
    // Splicing relinks the node without copying it. From A, B, C, moving C before A gives C, A, B;
    // moving A before null gives B, C, A.
    m_children->splice(to, *m_children, from);
}

void CObject::AddMessageFilter(CObject* filter)
{
    if (!m_filters)
        m_filters = std::make_unique<std::list<CObject*>>();
    m_filters->push_back(filter);
}

void CObject::RemoveMessageFilter(CObject* filter)
{
    if (!m_filters)
        return;
    // Erasing here could free the node on which a running filter loop stands. A nulled entry keeps
    // that loop's iterator valid and is skipped if the loop has yet to reach it.
    std::replace(m_filters->begin(), m_filters->end(), filter, static_cast<CObject*>(nullptr));
}

bool CObject::RunMessageFilters(CObject* target, CMessage& message)
{
    if (!m_filters)
        return false;
    ++m_filterRunDepth;
    const bool outermost = m_filterRunDepth == 1;
    bool consumed = false;
    // The end is read anew at each step, so a filter appended during the run is still called in
    // it, unless an earlier one consumes the message.
    for (auto it = m_filters->begin(); it != m_filters->end();)
    {
        if (*it && (*it)->FilterMessage(target, message))
        {
            consumed = true;
            break;
        }
        if (!*it && outermost)
            it = m_filters->erase(it);
        else
            ++it;
    }
    --m_filterRunDepth;
    // An inner run must not free the list, since the outer run still walks it. After a consumed
    // message, null entries behind the consuming filter wait for a later run.
    if (!consumed && outermost && m_filters->empty())
        m_filters.reset();
    return consumed;
}
} // namespace NK2dLib
