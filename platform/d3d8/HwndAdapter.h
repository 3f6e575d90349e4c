#pragma once

// The one place where a window handle becomes the SDL window the device draws into. Until the window
// layer installs its own resolver, a handle is the SDL window itself.

#include "WinTypes.h"

struct SDL_Window;

namespace NHwndAdapter
{
using Resolver = SDL_Window* (*)(HWND window);

// Replaces the resolver (nullptr restores the default) and returns the previous one.
Resolver SetResolver(Resolver resolver);

SDL_Window* WindowFromHwnd(HWND window);

// The handle under which the default resolver finds this window.
HWND HwndFromWindow(SDL_Window* window);

// Where the window's client area starts on the desktop, as the window layer's ClientToScreen maps it: the
// SDL window's position.
void ClientOrigin(SDL_Window* window, int& x, int& y);
} // namespace NHwndAdapter
