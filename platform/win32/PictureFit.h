#pragma once

// A back buffer shown in a window of another size: as large as the window holds at the picture's own aspect,
// centred between black bars. The device draws by it and the window layer maps the mouse back through it, so that
// a click lands on what the player sees under the pointer.

#include "Win32Types.h"

namespace NWin32
{
// Where the picture lies in the window, in window pixels.
RECT FitPicture(int pictureWidth, int pictureHeight, int windowWidth, int windowHeight);
// The picture's pixel under a window pixel; a point on a bar goes to the picture's nearest edge.
POINT PicturePoint(int pictureWidth, int pictureHeight, int windowWidth, int windowHeight, int x, int y);

// The size of the picture a device presents into an SDL window, left there under this name as the window's data.
struct SPictureSize
{
    int width = 0;
    int height = 0;
};
constexpr char kPictureSizeKey[] = "vendral.picture";
} // namespace NWin32
