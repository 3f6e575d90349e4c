#pragma once

#include "ReporterUi.h"

#include <QPointer>

#include <map>

class BusyNote;

// The report's operations over the dialogs: the busy notes, the wait cursor and the send confirmation.
class QtReporterUi : public IReporterUi
{
public:
    QtReporterUi() = default;
    ~QtReporterUi() override;
    QtReporterUi(const QtReporterUi&) = delete;
    QtReporterUi& operator=(const QtReporterUi&) = delete;

    void ShowBusyNote(UINT noteId, HWND owner) override;
    void HideBusyNote(UINT noteId) override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    // Runs the confirmation (129) modally on the owner.
    bool ConfirmSend(HWND owner) override;

private:
    // The owner of a note may go first and take the note with it.
    std::map<UINT, QPointer<BusyNote>> m_notes;
};
