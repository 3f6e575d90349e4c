#pragma once

#include "Win32Types.h"

// The save-file dialog. The layer asks a replaceable chooser, as it sends message boxes to the message sink;
// the layer's own answers "cancelled", so a program without a window toolkit never writes on its own.

struct OPENFILENAMEA
{
    DWORD lStructSize;
    HWND hwndOwner;
    // The filter as the caller gives it ("*.txt").
    LPCSTR lpstrFilter;
    // In: the proposed name; out: the chosen path, terminated, at most nMaxFile bytes with the terminator.
    LPSTR lpstrFile;
    DWORD nMaxFile;
    LPCSTR lpstrTitle;
    DWORD Flags;
    // Added to a chosen name that has no extension.
    LPCSTR lpstrDefExt;
};
using LPOPENFILENAMEA = OPENFILENAMEA*;

// Non-zero when the player chose a file; its path is then in lpstrFile.
BOOL GetSaveFileNameA(LPOPENFILENAMEA openFileName);

namespace NWin32
{
class ISaveFileChooser
{
public:
    virtual ~ISaveFileChooser() = default;
    // Fills in the chosen path and returns true, or returns false when the player cancels.
    virtual bool ChooseSaveFile(OPENFILENAMEA& openFileName) = 0;
};

// Null restores the layer's own chooser, which cancels. The chooser is not owned and must outlive its use.
void SetSaveFileChooser(ISaveFileChooser* chooser);
ISaveFileChooser& CurrentSaveFileChooser();
} // namespace NWin32
