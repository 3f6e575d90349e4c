#pragma once

#include "SaveFileChooser.h"

// The save-file dialog of the toolkit, in the toolkit's own form, so that every desktop shows the same one.
class QtSaveFileChooser : public NWin32::ISaveFileChooser
{
public:
    // Offers the caller's filter, extension and proposed name in the current folder, owned by the caller's window.
    // The chosen path is given in the file system's own bytes, as the path layer opens it; a path longer than
    // the caller's room is refused.
    bool ChooseSaveFile(OPENFILENAMEA& openFileName) override;
};
