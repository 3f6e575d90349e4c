#pragma once

#include "Win32Types.h"

// What the report's operations need of the dialogs: the busy notes (130 while the computer is examined, 131
// while the mail is prepared), the wait cursor and the player's confirmation of a send. The default shows
// nothing and confirms nothing, so a report without dialogs never sends on its own.
class IReporterUi
{
public:
    virtual ~IReporterUi() = default;
    virtual void ShowBusyNote(UINT /*noteId*/, HWND /*owner*/) {}
    virtual void HideBusyNote(UINT /*noteId*/) {}
    virtual void BeginWaitCursor() {}
    virtual void EndWaitCursor() {}
    // True when the player confirms the send.
    virtual bool ConfirmSend(HWND /*owner*/) { return false; }
};

constexpr UINT kBusyNoteAnalysing = 130;
constexpr UINT kBusyNoteSending = 131;
