/*
 * Scales a picture into a window at its own aspect and maps window points back through that same
 * rectangle, so drawing and pointer agree as long as both pass the same sizes.
 */
#include "PictureFit.h"

#include <algorithm>
#include <cmath>

namespace NWin32
{
RECT FitPicture(int pictureWidth, int pictureHeight, int windowWidth, int windowHeight)
{
    if (pictureWidth <= 0 || pictureHeight <= 0 || windowWidth <= 0 || windowHeight <= 0)
        return RECT{0, 0, std::max(windowWidth, 0), std::max(windowHeight, 0)};
    // The smaller ratio lets both sides fit: 800x600 in 1920x1080 gives min(2.4, 1.8) = 1.8, so
    // 1440x1080 with left at 240.
    const double scale =
        std::min(static_cast<double>(windowWidth) / pictureWidth, static_cast<double>(windowHeight) / pictureHeight);
    const LONG width = std::min<LONG>(windowWidth, std::lround(pictureWidth * scale));
    const LONG height = std::min<LONG>(windowHeight, std::lround(pictureHeight * scale));
    const LONG left = (windowWidth - width) / 2;
    const LONG top = (windowHeight - height) / 2;
    return RECT{left, top, left + width, top + height};
}

POINT PicturePoint(int pictureWidth, int pictureHeight, int windowWidth, int windowHeight, int x, int y)
{
    const RECT shown = FitPicture(pictureWidth, pictureHeight, windowWidth, windowHeight);
    const LONG width = shown.right - shown.left;
    const LONG height = shown.bottom - shown.top;
    // A very thin picture can round to a side of 0, which would be a divisor below.
    if (width <= 0 || height <= 0 || pictureWidth <= 0 || pictureHeight <= 0)
        return POINT{x, y};
    // The pixel whose square holds the point's centre.
    const auto map = [](LONG at, LONG origin, LONG shownSize, int pictureSize)
    {
        // With that example x = 960 gives floor(720.5 * 800 / 1440) = 400.
        const LONG pixel = static_cast<LONG>(std::floor((at - origin + 0.5) * pictureSize / shownSize));
        return std::clamp<LONG>(pixel, 0, pictureSize - 1);
    };
    return POINT{map(x, shown.left, width, pictureWidth), map(y, shown.top, height, pictureHeight)};
}
} // namespace NWin32
