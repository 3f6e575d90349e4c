/*
 * Queues the player's notifications and shows them one at a time. Push files an entry, Dispatch
 * hands the head to the in-game controller and pauses the session, an answer becomes a game
 * command in Answered, and Finish closes the dialog and moves on to the next entry or resumes the
 * session. While m_showing is set, the head of m_entries is the entry on screen, so nothing may be
 * put before it or remove it without clearing the flag.
 */
#include "NotificationQueue.h"

#include "CommandRecord.h"
#include "CommandType.h"
#include "Haendler.h"
#include "HaendlerStatistik.h"
#include "InGameController.h"
#include "MissionHandler.h"
#include "MissionInstance.h"
#include "NetGame.h"
#include "GameSetup.h"
#include "ScenarioFile.h"
#include "World.h"

#include <algorithm>

namespace
{
// Answers reach the game as command records through this one helper; what a1 to a3 mean depends on
// the command type.
void IssueNotificationCommand(std::uint32_t type, std::uint32_t a1, std::uint32_t a2, std::uint32_t a3)
{
    CommandRecord r;
    r.Reset();
    r.type = type;
    r.a1 = a1;
    r.a2 = a2;
    r.a3 = a3;
    IssueCommand(r);
}

// The mission instance that a question (kind 23) names, null when it is gone.
MissionInstance* QuestionInstance(const NotificationQueue::Entry& e)
{
    return MissionHandler::Get().GetInstance(static_cast<std::uint16_t>(e.a));
}

} // namespace

std::uint8_t NotificationQueue::BuildQuestion(const Entry& e, std::u16string& text)
{
    MissionInstance* instance = QuestionInstance(e);
    if (!instance)
        return 0;
    return instance->BuildDialogText(static_cast<std::int16_t>(QuestionTextMode), static_cast<std::int8_t>(e.b & 0xFF),
                                     text);
}

void NotificationQueue::Push(std::uint8_t kind, std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    if (!g_pInGameController)
        return;
    const Entry entry{kind, a, b, c};
    bool head = false;
    // The answer handlers read the front entry, so an urgent one must not displace the head on
    // screen. The insertion behind begin() relies on the queue holding an entry whenever m_showing
    // is set.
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
        // Size 1 means that the queue was empty and this entry is the new head. Behind a head that
        // is still held back nothing is dispatched here; the controller's call each frame takes
        // care of it.
        head = m_entries.size() == 1;
    }
    if (head)
        Dispatch();
}

void NotificationQueue::DropWithoutDialog()
{
    // An entry that no dialog shows would stand as an empty dialog over a paused game.
    while (!m_entries.empty() && !HasDialog(m_entries.front()))
        m_entries.pop_front();
}

bool NotificationQueue::HasDialog(const Entry& e)
{
    if (std::find(Kinds.begin(), Kinds.end(), e.kind) == Kinds.end())
        return false;
    // A question whose mission has gone asks nothing, and nothing waits for its answer.
    std::u16string text;
    // The text is built only for its return value and then thrown away; 0 means that the mission
    // instance is gone.
    return e.kind != UrgentKind || BuildQuestion(e, text) != 0;
}

void NotificationQueue::Dispatch()
{
    if (m_entries.empty() || m_showing || m_session.GetTimeMode() == 1 || !g_pInGameController)
        return;
    DropWithoutDialog();
    if (m_entries.empty())
        return;
    // Connecting again at every dispatch would make one button press answer several times, so the
    // flag is never reset, not even by Clear.
    if (!m_slotsConnected)
    {
        acceptSignal.connect(SigC::slot(*this, &NotificationQueue::OnAccept));
        declineSignal.connect(SigC::slot(*this, &NotificationQueue::OnDecline));
        m_slotsConnected = 1;
    }
    // The copy stays valid whatever happens to the queue during the call. The flag is set before
    // the controller is called, so a nested Dispatch returns at its first test instead of showing
    // the head twice.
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
    // The kind chooses which control to close, so it is read before the entry is popped.
    const std::uint8_t kind = m_entries.front().kind;
    if (g_pInGameController)
    {
        if (kind >= 36 && kind <= 40)
            g_pInGameController->ClosePrepareSeabattleControl();
        else if (kind == 45)
            g_pInGameController->CloseSeabattleLostControl();
        else if (kind == 47)
            g_pInGameController->CloseTownEntrance();
        else
            g_pInGameController->CloseEreignisPergament();
    }
    // This must be cleared before the Dispatch below, which does nothing while a head counts as
    // shown.
    m_showing = 0;
    m_entries.pop_front();
    // Entries without a dialog have to go before the test for empty. If only such entries were
    // left, Dispatch would drop them and return, and the session would stay paused.
    DropWithoutDialog();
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
    // A copy, because Finish removes the head from the queue while the answer is still being
    // handled.
    const Entry e = m_entries.front();
    const std::uint32_t trader = m_session.GetLocalTraderIndex();
    const bool accept = answer == Answer::Accept;
    switch (e.kind)
    {
    case 0:
        if (answer != Answer::Third)
            IssueNotificationCommand(CmdConvoyLandingChoice, e.a, accept ? 1 : 0, 0);
        break;
    case 9:
        if (answer != Answer::Third)
            IssueNotificationCommand(CmdBattleResultChoice, e.a & 0xFFFF, accept ? 1 : 0, 0);
        break;
    case 10:
        if (answer != Answer::Third)
            IssueNotificationCommand(CmdBattleCaptureChoice, e.a & 0xFFFF, accept ? 1 : 0, 0);
        break;
    // The instance is looked up again because the mission may have ended while the question stood
    // open; then no command goes out and the dialog just closes. Accepting for instance 5 as
    // trader 2 sends 0xFFFE0005 and 0x102.
    case UrgentKind:
        // The instance (16 bits), the question's text mode (16 bits), the trader and the answer (8 bits each).
        if (answer != Answer::Third && QuestionInstance(e))
            IssueNotificationCommand(CmdMissionEvent, (e.a & 0xFFFF) | (std::uint32_t{QuestionTextMode} << 16),
                                     (trader & 0xFF) | (accept ? 0x100u : 0u), 0);
        break;
    case 24:
        if (accept)
        {
            // The game ends here: the menu that follows replaces every dialog.
            EndGame();
            // EndGame has already called Finish; a second call would remove the entry behind this
            // one unanswered.
            return;
        }
        if (answer == Answer::Decline)
            ContinueAfterGameEnd(e);
        break;
    // Accept sends 1 and the third answer 2; declining sends 4 for kind 37 and 3 for kinds 36 and
    // 38.
    case 36:
    case 37:
    case 38:
    {
        // The opening orders: attack, the kind's second answer, and the third answer.
        const std::uint32_t order = accept ? 1 : answer == Answer::Third ? 2 : e.kind == 37 ? 4 : 3;
        IssueNotificationCommand(CmdBattleSideChoice, e.a & 0xFFFF, trader, order);
        break;
    }
    case 47:
    {
        // At a town: into its harbour, on out to sea, or the attack on it.
        const std::uint32_t order = accept ? 9 : answer == Answer::Third ? 1 : 2;
        IssueNotificationCommand(CmdBattleSideChoice, e.a & 0xFFFF, trader, order);
        break;
    }
    case 39:
    case 40:
    case 43:
    case 44:
    case 45:
    case 46:
        if (accept)
            IssueNotificationCommand(CmdBattleDialogChoice, e.a & 0xFFFF, trader, 0);
        break;
    case 41:
        if (accept)
        {
            // The choice is read after the list is closed, so the controller has to keep it beyond
            // that. Without a controller 0xFFFF goes out, the value for no ship.
            if (g_pInGameController)
                g_pInGameController->CloseKonvoiListe();
            const std::uint16_t ship = g_pInGameController ? g_pInGameController->GetChosenShip() : 0xFFFF;
            IssueNotificationCommand(CmdBattleSelectShip, e.a & 0xFFFF, trader, ship);
        }
        break;
    case 42:
        if (answer != Answer::Third)
            IssueNotificationCommand(CmdBattleApplyResult, e.a & 0xFFFF, 0, accept ? 5 : 6);
        break;
    // The remaining kinds only inform: no command is sent and the dialog closes.
    default:
        break;
    }
    Finish();
}

void NotificationQueue::EndGame()
{
    World::AddFinalScores();
    const std::uint32_t local = m_session.GetLocalTraderIndex();
    const CHaendler* trader =
        local < World::GetHaendlerCount() ? World::GetHaendler(static_cast<std::uint16_t>(local)) : nullptr;
    // A trader index out of range or missing statistics count as a goal not reached. The flag is
    // read before Finish, and the restart comes last, after the dialog has been closed through the
    // controller.
    const bool goalReached = trader && trader->GetStatistics() && trader->GetStatistics()->goalFlag;
    Finish();
    if (g_pInGameController)
        g_pInGameController->RestartInterface(goalReached);
}

// The command goes out in every kind of session, the progress file only outside a network session.
// Chosen index 6 is written as 6 / 4 + 1 = 2, so four neighbouring indices share a number, and
// difficulty 2 is written as 3.
void NotificationQueue::ContinueAfterGameEnd(const Entry& e)
{
    IssueNotificationCommand(CmdBattleDialogChoice, e.c & 0xFFFF, m_session.GetLocalTraderIndex(), 0);
    // A network game's end does not count for this machine's progress.
    if (!m_session.IsNetworkSession())
        WriteScenarioFile(static_cast<std::uint8_t>(GameSetupTable::GetChosenIndex() / 4 + 1),
                          static_cast<std::uint8_t>(GameSetupTable::Chosen().difficulty + 1));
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
    // Goes straight to Finish and past Answered, so that no order is sent here in addition to the
    // dialog's own choice.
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
    case 4:
    case 5:
    case 11:
    case 12:
    case 31:
    case 32:
    case 33:
    case 34:
    case 35:
    case 39:
    case 40:
    case 43:
    case 44:
    case 45:
    case 46:
    case 48:
    case 50:
        // For kinds 39, 40 and 43 to 46 this also sends the dialog command; the others in this
        // group just close.
        OnAccept();
        return;
    // The harmless-looking key still gives an order: Escape sends 4 for kind 37 and, by the third
    // answer, 2 for kinds 36 and 38.
    case 37:
        OnDecline();
        return;
    case 36:
    case 38:
        OnThirdAnswer();
        return;
    case UrgentKind:
    {
        // Only a question with one answer may be left with Escape.
        std::u16string text;
        if (BuildQuestion(e, text) == 1)
            OnAccept();
        return;
    }
    case 41:
        // Only a list that may be left without a choice: the battle goes on with no ship chosen.
        if (e.c == 1)
        {
            if (g_pInGameController)
                g_pInGameController->CloseKonvoiListe();
            // Sent from here because Answered would take the ship from the controller's list
            // instead of 0xFFFF. The entry is a reference into the queue, so it must not be used
            // after Finish.
            IssueNotificationCommand(CmdBattleSelectShip, e.a & 0xFFFF, m_session.GetLocalTraderIndex(), 0xFFFF);
            Finish();
        }
        return;
    default:
        // Answered with the dialog's buttons only.
        return;
    }
}

void NotificationQueue::OnEnter()
{
    // Only the lost battle's screen, whose one answer is its OK.
    if (m_showing && !m_entries.empty() && m_entries.front().kind == 45)
        OnAccept();
}

void NotificationQueue::Reshow()
{
    if (!m_showing || !g_pInGameController)
        return;
    // The head is still in the queue; only the flag keeps Dispatch from opening its dialog again.
    m_showing = 0;
    Dispatch();
}
