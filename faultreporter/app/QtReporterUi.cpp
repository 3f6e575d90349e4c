/*
 * Gives the report's operations their visible side in Qt: busy notes kept by id, a wait cursor and
 * a modal confirmation. Each begin needs its matching end, since Qt stacks override cursors.
 */
#include "QtReporterUi.h"

#include "BusyNote.h"
#include "ReporterWidgets.h"
#include "SendReportDialog.h"

#include <QCoreApplication>
#include <QGuiApplication>

QtReporterUi::~QtReporterUi()
{
    for (auto& [id, note] : m_notes)
        delete note.data();
}

void QtReporterUi::ShowBusyNote(UINT noteId, HWND owner)
{
    // A note already shown under this id goes first; overwriting its map entry would lose track of
    // it.
    HideBusyNote(noteId);
    auto* note = new BusyNote(noteId, WidgetOfHandle(owner));
    m_notes[noteId] = note;
    note->ShowCentred();
}

void QtReporterUi::HideBusyNote(UINT noteId)
{
    const auto found = m_notes.find(noteId);
    if (found == m_notes.end())
        return;
    // The pointer is null when the owner has already destroyed the note, and deleting null does
    // nothing.
    delete found->second.data();
    m_notes.erase(found);
}

void QtReporterUi::BeginWaitCursor()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QCoreApplication::processEvents();
}

void QtReporterUi::EndWaitCursor()
{
    QGuiApplication::restoreOverrideCursor();
}

bool QtReporterUi::ConfirmSend(HWND owner)
{
    SendReportDialog confirmation(WidgetOfHandle(owner));
    return confirmation.exec() == QDialog::Accepted;
}
