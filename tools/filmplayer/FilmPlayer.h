#pragma once

// The game's film player: the films of its command line one after the other, full-screen, each through the
// stream layer (its pictures decoded by FFmpeg, its sound through OpenAL) and drawn by the Direct3D layer over a
// window of the window layer. The game starts it as "binkplay.exe" and waits for it.

#include "Win32Window.h"

#include <functional>
#include <string>
#include <vector>

class IDirect3DDevice8;

class CFilmPlayer
{
public:
    struct SOptions
    {
        std::vector<std::string> films;
        // "/d408": each film at no more than its own size; "/d508" (the default) as large as the display lets it.
        bool lowResolution = false;
        std::string traceFile;
        bool help = false;
    };

    // The game's command line: the films, the display switches, and its other switches ("/" and a word without a
    // folder or a dot), which change nothing here; "--trace FILE" keeps the player's development trace. False with
    // the reason for a line it cannot play.
    static bool ParseArguments(const std::vector<std::string>& arguments, SOptions& options, std::string& error);
    static const char* Usage();

    // Plays the films in order until the last has ended, or until Escape, a click, the window's close or a
    // terminate signal ends them all. A film that cannot be played is named on the error stream and skipped.
    // 0, or 1 when no window or device can be had (with one line on the error stream).
    int Run(const SOptions& options);

    // For a terminate signal's handler: the film playing stops and the player ends.
    static void RequestStop();

    // For tests: called after every frame shown, with the window, the device, the film and its position in seconds.
    std::function<void(HWND window, IDirect3DDevice8* device, const std::string& film, double position)> frameShown;

private:
    enum class EEnd
    {
        None,
        Played,
        Escape,
        Click,
        Closed,
        Signal,
    };
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static const char* EndText(EEnd end);
    EEnd Play(const std::string& film, HWND window, IDirect3DDevice8& device, bool lowResolution);
    EEnd Pump();

    static EEnd s_end;
};
