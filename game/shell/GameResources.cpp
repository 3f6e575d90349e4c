/*
 * Fills one resource set with the window strings, the icon and cursor numbers and the version
 * texts, then registers it in a single call. Both version texts come from build macros, and
 * compilation stops if either is undefined.
 */
#include "GameResources.h"

#include "ProgramResources.h"

#ifndef VENDRAL_FILE_DESCRIPTION
#error "the build gives the program's file description"
#endif
#ifndef VENDRAL_FILE_VERSION
#error "the build gives the program's file version"
#endif

void RegisterGameResources()
{
    NWin32::CProgramResources resources;
    resources.strings[kWindowTitleString] = "Sarnoth";
    resources.strings[kWindowClassString] = "Sarnoth";
    resources.icons.insert(kProgramIcon);
    resources.cursors.insert(kProgramCursor);
    // German, Windows-1252: the game's own language.
    resources.translation = 0x040704E4;
    resources.versionValues["FileDescription"] = VENDRAL_FILE_DESCRIPTION;
    resources.versionValues["FileVersion"] = VENDRAL_FILE_VERSION;
    NWin32::SetProgramResources(resources);
}
