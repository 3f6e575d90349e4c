#pragma once

#include "Win32Types.h"

// What the system handed the process at its start. Only the fields that the system reads.
struct STARTUPINFOA
{
    DWORD cb;
    // The path the program was started with (its first argument); empty, never null, when it was given none.
    LPSTR lpTitle;
};
using LPSTARTUPINFOA = STARTUPINFOA*;

// The title stays valid for the life of the process.
void GetStartupInfoA(LPSTARTUPINFOA startupInfo);
