/*
 * Builds a frameless note from one of two fixed templates and gets it onto the screen before the
 * caller starts work that blocks the event loop.
 */
#include "BusyNote.h"

#include "DialogTemplate.h"
#include "ReporterUi.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace
{
const SControlTemplate kAnalysingNoteControls[] = {
    {IDC_STATIC, EControlKind::CentredStatic,
     "Please be patient as Information about your Computer is analysed and saved.", 10, 10, 166, 74},
};
const SControlTemplate kSendingNoteControls[] = {
    {IDC_STATIC, EControlKind::CentredStatic, "The Email is being prepared and sent.", 10, 10, 166, 30},
};
const SDialogTemplate kAnalysingNote = {
    130, nullptr, 186, 94, kAnalysingNoteControls, std::size(kAnalysingNoteControls)};
const SDialogTemplate kSendingNote = {131, nullptr, 186, 50, kSendingNoteControls, std::size(kSendingNoteControls)};
} // namespace

BusyNote::BusyNote(UINT noteId, QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    // Any id other than the sending one gives the analysing note.
    BuildDialog(*this, noteId == kBusyNoteSending ? kSendingNote : kAnalysingNote);
    setModal(false);
}

void BusyNote::ShowCentred()
{
    QPoint centre;
    if (const QWidget* owner = parentWidget(); owner != nullptr && owner->isVisible())
        centre = owner->frameGeometry().center();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        centre = screen->availableGeometry().center();
    // The move sets the top left corner: a note of 279 by 152 pixels centred on (500, 400) goes to
    // (361, 324).
    move(centre - QPoint(width() / 2, height() / 2));
    show();
    // show() alone would leave the painting to the event loop.
    repaint();
    QCoreApplication::processEvents();
}

void BusyNote::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    // A pen one pixel wide draws one pixel beyond the rectangle's size, hence the -1 on the right
    // and bottom.
    painter.setPen(palette().color(QPalette::Shadow));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setPen(palette().color(QPalette::Light));
    painter.drawRect(rect().adjusted(1, 1, -2, -2));
}
