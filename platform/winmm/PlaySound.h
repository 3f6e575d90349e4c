#pragma once

#include "Win32Types.h"

// The one form of the multimedia library's sound call that the crash reporter makes: a WAV file played once in
// the background. Flag values are the SDK's.
constexpr DWORD SND_ASYNC = 0x00000001;
constexpr DWORD SND_FILENAME = 0x00020000;

// Starts the file (through the path layer) on the sound system's sample output, opened on first use, and returns
// at once; a sound still playing is replaced. FALSE, with nothing played, when the file cannot be read or is no
// sound, and, with a debugger line, for any other flags.
BOOL PlaySoundA(LPCSTR sound, HMODULE module, DWORD flags);

namespace NWinMM
{
// Stops the sound and closes the output that PlaySoundA opened, at the program's end.
void ShutdownSound();
} // namespace NWinMM
