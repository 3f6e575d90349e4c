#include "NotificationQueue.h"

#include "InGameController.h"

void NotificationQueue::Push(std::uint8_t kind, std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    if (!g_pInGameController)
        return;
    const Entry entry{kind, a, b, c};
    if (m_entries.empty())
    {
        m_entries.push_back(entry);
        DispatchFront();
        return;
    }
    if (kind == UrgentKind)
        m_entries.insert(m_entries.begin() + 1, entry);
    else
        m_entries.push_back(entry);
}

void NotificationQueue::PopFront()
{
    if (m_entries.empty())
        return;
    m_entries.pop_front();
    if (!m_entries.empty())
        DispatchFront();
}

void NotificationQueue::Reshow()
{
    if (!m_entries.empty())
        DispatchFront();
}

void NotificationQueue::DispatchFront()
{
    if (!g_pInGameController)
        return;
    const Entry e = m_entries.front();
    g_pInGameController->DispatchNotification(e.kind, e.a, e.b, e.c);
}
