#pragma once

#include "Win32Window.h"

#include <string>
#include <vector>

// The full-screen films, played by the outside player that game.ini's section "APP" key "VideoPlayer" names: a
// command template split at blanks into the player's argument vector, whose first word is the player. The word
// "%films" becomes one argument per film, "%display" the display switch ("/d408" with "/lowintro" on the command
// line, else "/d508"). A player named without a folder is looked for in the current folder, then beside the
// program (the game's own, tools/filmplayer, is built there). The films are looked for in the current folder:
// "trailer.bik", "intro.bik" and the restart film "sound.cp0", each handed over as the folder spells it.
constexpr const char* kDefaultVideoPlayer =
    "binkplay.exe %films /b2 /k /r /c /z /i101 /x0 /y0 /w-1 /h-1 /u1 /e10000000 %display";

// The template's words (game.ini of the current folder, else the default).
std::vector<std::string> VideoPlayerTemplate();

// Plays the chosen films that exist in one run of the player and waits for it. Nothing starts without the player
// or without a film (false). After the player, and after a start that failed, the main window is shown maximised,
// in front and focused. True when the player ran.
bool PlayVideos(const char* commandLine, bool trailer, bool intro, bool restartFilm, HWND mainWindow);
