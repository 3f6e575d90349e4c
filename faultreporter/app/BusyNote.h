#pragma once

#include "Win32Types.h"

#include <QDialog>

// The note shown while the reporter works and does not react: 130 while the computer is examined, 131 while the
// mail is prepared. It has no caption and is not modal.
class BusyNote : public QDialog
{
public:
    BusyNote(UINT noteId, QWidget* owner);

    // Shows the note centred on its owner (on the screen without one) and paints it at once, since the work that
    // follows blocks the event loop.
    void ShowCentred();

protected:
    // Without a caption the note draws its own frame.
    void paintEvent(QPaintEvent* event) override;
};
