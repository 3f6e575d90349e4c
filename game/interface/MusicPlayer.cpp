/*
 * Defines the shared player pointer, null until other code sets it.
 */
#include "MusicPlayer.h"

MusicPlayer* g_pMusicPlayer = nullptr;
