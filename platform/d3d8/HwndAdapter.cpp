/*
 * Turns window handles into SDL windows through a replaceable function pointer, which is never
 * null.
 */
#include "HwndAdapter.h"

#include <SDL.h>

namespace
{
SDL_Window* DefaultResolver(HWND window)
{
    return reinterpret_cast<SDL_Window*>(window);
}

NHwndAdapter::Resolver g_resolver = DefaultResolver;
} // namespace

NHwndAdapter::Resolver NHwndAdapter::SetResolver(Resolver resolver)
{
    Resolver previous = g_resolver;
    // Storing the default instead of nullptr lets WindowFromHwnd call it unchecked.
    g_resolver = resolver ? resolver : DefaultResolver;
    return previous;
}

SDL_Window* NHwndAdapter::WindowFromHwnd(HWND window)
{
    // A null handle never reaches the resolver.
    return window ? g_resolver(window) : nullptr;
}

HWND NHwndAdapter::HwndFromWindow(SDL_Window* window)
{
    return reinterpret_cast<HWND>(window);
}

void NHwndAdapter::ClientOrigin(SDL_Window* window, int& x, int& y)
{
    // Without a window the origin stays 0, 0.
    x = 0;
    y = 0;
    if (window)
        SDL_GetWindowPosition(window, &x, &y);
}
