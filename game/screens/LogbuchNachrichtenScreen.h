#pragma once

#include "ScreenController.h"

#include <cstdint>
#include <string>
#include <vector>

// A row of a log-book page: one message with its texts; the flag marks a new message.
struct CNachrichtEintrag
{
    std::int32_t id = -1;
    std::uint16_t kind = 0;
    std::u16string headline;
    std::u16string sender;
    std::u16string date;
    std::u16string body;
    bool flag = false;
};

// A log-book page of messages: its rows, the newest first, a caption, the unread and read tab buttons with the
// unread count, and a text for an empty page. A row's delete and mark-read buttons raise the page's signals; the
// page's opener changes the rows.
class CLogbuchNachrichtenScreen : public ScreenController
{
public:
    explicit CLogbuchNachrichtenScreen(int argument = 1);

    // "Logbuch_Nachrichten_800x600.screen" under the parent.
    void Init(NK2dLib::CDrawable* parent) override;

    // Puts the row first.
    void AddMessage(const CNachrichtEintrag& row);
    void RemoveMessage(std::int32_t id);
    void ClearMessages();
    std::size_t GetMessageCount() const { return m_rows.size(); }
    // -1 outside the rows.
    std::int32_t GetMessageId(std::size_t index) const;
    bool HasMessage(std::int32_t id) const;
    const std::vector<CNachrichtEintrag>& GetMessages() const { return m_rows; }

    void SetCaption(const std::u16string& text);
    void SetUnreadCaption(const std::u16string& text);
    void ShowEmptyText(bool shown);
    void ShowReadButton(bool shown);
    void ShowUnreadButton(bool shown);
    // 0 the unread tab, 1 the read one.
    void SetTabState(std::uint8_t state) { m_tabState = state; }

    const std::u16string& GetCaption() const { return m_caption; }
    const std::u16string& GetUnreadCaption() const { return m_unreadCaption; }
    bool IsEmptyTextShown() const { return m_emptyShown; }
    bool IsReadButtonShown() const { return m_readShown; }
    bool IsUnreadButtonShown() const { return m_unreadShown; }
    std::uint8_t GetTabState() const { return m_tabState; }

    // The player's presses: a row's delete button, its mark-read check on the unread (first) or read (second)
    // tab, and the unread and read tab buttons.
    void PressDelete(std::int32_t id) { deleteSignal.emit(id); }
    void PressMarkRead(std::int32_t id, bool flag) { markReadSignal.emit(id, flag); }
    void PressMarkReadSecond(std::int32_t id, bool flag) { markReadSecondSignal.emit(id, flag); }
    void PressUnreadTab() { unreadTabSignal.emit(); }
    void PressReadTab() { readTabSignal.emit(); }

    SigC::Signal1<void, std::int32_t> deleteSignal;
    SigC::Signal2<void, std::int32_t, bool> markReadSignal;
    SigC::Signal2<void, std::int32_t, bool> markReadSecondSignal;
    SigC::Signal_ unreadTabSignal;
    SigC::Signal_ readTabSignal;

private:
    void ShowControl(const char* name, bool shown);

    std::vector<CNachrichtEintrag> m_rows;
    std::u16string m_caption;
    std::u16string m_unreadCaption;
    bool m_emptyShown = false;
    bool m_readShown = true;
    bool m_unreadShown = true;
    std::uint8_t m_tabState = 0;
};
