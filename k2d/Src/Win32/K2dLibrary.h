#pragma once

#include "Win32Window.h"

namespace NK2dLib
{
class CApplication;

// Creates the library's singletons in their fixed order, initialises them and starts the application; false
// when an initialisation step failed (the singletons stay, for ExitK2dLibrary). The program ends on false.
bool InitK2dLibrary(HWND mainWindow, CApplication* application);
// Deletes the singletons again and stops the application (which the program deletes itself). A second call
// does nothing.
void ExitK2dLibrary();
} // namespace NK2dLib
