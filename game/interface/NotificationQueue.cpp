#include "NotificationQueue.h"

#include "CommandRecord.h"
#include "CommandType.h"
#include "InGameController.h"
#include "NetGame.h"
#include "NotBuiltYet.h"

#include <string>

namespace
{
// Kinds whose answers issue game commands.
bool AnswerIssuesCommands(std::uint8_t kind)
{
    switch (kind)
    {
    case 0: case 9: case 10: case 23: case 24: case 37: case 38: case 39: case 40: case 41: case 42: case 43:
    case 44: case 46:
        return true;
    default:
        return false;
    }
}
} // namespace

void NotificationQueue::Push(std::uint8_t kind, std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    if (!g_pInGameController)
        return;
    const Entry entry{kind, a, b, c};
    bool head = false;
    if (kind == UrgentKind && m_showing)
        m_entries.insert(m_entries.begin() + 1, entry);
    else if (kind == UrgentKind)
    {
        m_entries.push_front(entry);
        head = true;
    }
    else
    {
        m_entries.push_back(entry);
        head = m_entries.size() == 1;
    }
    if (head)
        Dispatch();
}

void NotificationQueue::Dispatch()
{
    if (m_entries.empty() || m_showing || m_session.GetTimeMode() == 1 || !g_pInGameController)
        return;
    const Entry e = m_entries.front();
    m_showing = 1;
    g_pInGameController->DispatchNotification(e.kind, e.a, e.b, e.c);
    m_session.Pause();
}

void NotificationQueue::Finish()
{
    if (m_entries.empty())
    {
        m_showing = 0;
        return;
    }
    const std::uint8_t kind = m_entries.front().kind;
    if (g_pInGameController)
    {
        if (kind >= 37 && kind <= 40)
            g_pInGameController->ClosePrepareSeabattleControl();
        else
            g_pInGameController->CloseEreignisPergament();
    }
    m_showing = 0;
    m_entries.pop_front();
    if (m_entries.empty())
        m_session.Resume();
    else
        Dispatch();
}

void NotificationQueue::Answered(Answer answer)
{
    if (m_entries.empty())
    {
        m_showing = 0;
        return;
    }
    const std::uint8_t kind = m_entries.front().kind;
    if (AnswerIssuesCommands(kind))
    {
        static constexpr const char* kNames[] = {"OnAccept", "OnDecline", "OnThirdAnswer"};
        throw CNotBuiltYet(std::string("NotificationQueue::") + kNames[static_cast<int>(answer)] + " of kind " +
                           std::to_string(kind));
    }
    Finish();
}

void NotificationQueue::OnAccept()
{
    Answered(Answer::Accept);
}

void NotificationQueue::OnDecline()
{
    Answered(Answer::Decline);
}

void NotificationQueue::OnThirdAnswer()
{
    Answered(Answer::Third);
}

void NotificationQueue::CloseIfAutomatic()
{
    if (m_showing && !m_entries.empty() && m_entries.front().kind >= 36 && m_entries.front().kind <= 40)
        Finish();
}

void NotificationQueue::OnEscape()
{
    if (!m_showing || m_entries.empty())
        return;
    const Entry& e = m_entries.front();
    switch (e.kind)
    {
    case 4: case 5: case 31: case 32: case 33: case 34: case 35: case 39: case 40: case 43: case 44: case 46:
    case 48: case 50:
        OnAccept();
        return;
    case 37:
        OnDecline();
        return;
    case 38:
        OnThirdAnswer();
        return;
    case 23:
        throw CNotBuiltYet("NotificationQueue::OnEscape of a mission question");
    case 41:
        // Only a list that may be left without a choice: the battle goes on with no ship chosen.
        if (e.c == 1)
        {
            if (g_pInGameController)
                g_pInGameController->CloseKonvoiListe();
            CommandRecord r;
            r.type = CmdBattleSelectShip;
            r.a1 = e.a;
            r.SetU8(8, static_cast<std::uint8_t>(m_session.GetLocalTraderIndex()));
            r.SetU16(12, 0xFFFF);
            IssueCommand(r);
            Finish();
        }
        return;
    default:
        // Answered with the dialog's buttons only.
        return;
    }
}

void NotificationQueue::Reshow()
{
    if (!m_showing || !g_pInGameController)
        return;
    m_showing = 0;
    Dispatch();
}
