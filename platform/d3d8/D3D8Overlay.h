#pragma once

// Pictures that lie over a window, as a DirectShow video window lies over its owner: Present asks every
// source registered on the window it presents to for its picture, after the back buffer is on the window
// and before the swap, in the order they were registered, and draws each one stretched to its rectangle, or
// letterboxed over the whole window for a source that covers it.

#include "WinTypes.h"

#include <cstdint>
#include <functional>

class IOverlaySource
{
public:
    // True, with the rectangle in the owner's client coordinates (mapped onto the window as the back
    // buffer is), the picture's size and its rows top first as BGRA words, for a picture to draw now. The
    // pixels stay valid until the next call or until the source is unregistered. Called on the presenting
    // thread.
    virtual bool Frame(RECT& where, int& width, int& height, const std::uint32_t*& bgra) = 0;
    // Asked after a frame: true when the picture covers the whole window in place of its rectangle, as large
    // as its aspect lets it and centred, on black.
    virtual bool CoversWindow() { return false; }

protected:
    ~IOverlaySource() = default;
};

namespace ND3D8Overlay
{
// A source registered again moves to the end, on the new window.
void Register(HWND owner, IOverlaySource* source);
// Returns once no Present is asking the source any more; a source not registered is ignored.
void Unregister(IOverlaySource* source);
// For the device: calls `draw` for every source of the window, in order, under the registry's lock.
void ForEach(HWND owner, const std::function<void(IOverlaySource&)>& draw);
} // namespace ND3D8Overlay
