#pragma once

#include "SigC.h"

#include <array>
#include <cstdint>
#include <deque>
#include <string>

class NetGame;

// The player notifications waiting for their dialog, owned by the session. The head entry is the one shown;
// the game stays paused from the first one shown to the last one answered.
class NotificationQueue : public SigC::Object
{
public:
    struct Entry
    {
        std::uint8_t kind = 0;
        std::uint32_t a = 0;
        std::uint32_t b = 0;
        std::uint32_t c = 0;
    };

    static constexpr std::uint8_t UrgentKind = 23;
    // The text mode in which a mission question builds its dialog text and in which its answer goes back.
    static constexpr std::uint16_t QuestionTextMode = 65534;
    // The mission question's body: 1 for a question with one answer, 3 for one with two; 0, and the text left
    // as it was, when its mission instance is gone.
    static std::uint8_t BuildQuestion(const Entry& e, std::u16string& text);
    // Every kind the game posts; each has its dialog and its answer.
    static constexpr std::array<std::uint8_t, 31> Kinds = {0,  4,  5,  9,  10, 11, 12, 23, 24, 25, 31,
                                                           32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42,
                                                           43, 44, 45, 46, 47, 48, 50, 52, 53};
    // Whether the entry has a dialog to show: a known kind, and a question whose mission instance is there.
    static bool HasDialog(const Entry& e);

    explicit NotificationQueue(NetGame& session) : m_session(session) {}

    // The first and second answer buttons of the shown dialog emit these; the first dispatch connects them to
    // OnAccept and OnDecline, once for the whole run.
    SigC::Signal_ acceptSignal;
    SigC::Signal_ declineSignal;
    bool AreSlotsConnected() const { return m_slotsConnected != 0; }

    // Dropped while no in-game controller exists. Kind 23 goes directly behind a shown head, else it becomes
    // the head; every other kind is appended. A new head is dispatched at once.
    void Push(std::uint8_t kind, std::uint32_t a, std::uint32_t b, std::uint32_t c);
    // Shows the head and pauses the game; nothing when empty, when the head is already shown, while
    // fast-forward runs or without a controller. Entries without a dialog are dropped on the way. The controller calls
    // it every frame, so that a head held back by fast-forward is shown once it ends.
    void Dispatch();
    // Closes the head's dialog, drops the head and shows the next entry, or lets the game run again.
    void Finish();
    // The answers of the shown notification's dialog.
    void OnAccept();
    void OnDecline();
    void OnThirdAnswer();
    // The sea-battle preparation dialog's own choice ends the notification that opened it (kinds 36 to 40).
    void CloseIfAutomatic();
    // What Escape does while a notification is shown.
    void OnEscape();
    // What Enter does: it closes the lost battle's screen as its OK does.
    void OnEnter();
    // The rebuilt application's teardown closed the shown head's dialog: it is opened again.
    void Reshow();

    bool IsEmpty() const { return m_entries.empty(); }
    bool IsShowing() const { return m_showing != 0; }
    std::size_t Size() const { return m_entries.size(); }
    const Entry& Front() const { return m_entries.front(); }
    const Entry& At(std::size_t index) const { return m_entries[index]; }
    void Clear()
    {
        m_entries.clear();
        m_showing = 0;
    }

private:
    enum class Answer
    {
        Accept,
        Decline,
        Third
    };
    void Answered(Answer answer);
    void DropWithoutDialog();

    // The commands of kind 24's answers.
    void EndGame();
    void ContinueAfterGameEnd(const Entry& e);

    NetGame& m_session;
    std::deque<Entry> m_entries;
    std::uint8_t m_slotsConnected = 0;
    std::uint8_t m_showing = 0;
};
