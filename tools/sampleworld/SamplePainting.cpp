/*
 * Paints small pictures in memory from simple shapes: symbols, ships, portraits, wheel frames,
 * flags, icons and logos. The shape methods of CPainting go through PaintShape, which counts how
 * many samples of a pixel lie inside the shape and hands that share to CPainting::Mix, where the
 * blending is done; Lay blends there too. The public Paint functions start a fresh CPainting, add
 * shapes from back to front and return it by value, so a later shape hides an earlier one and the
 * order of the calls is part of the drawing. Symbols and faces use a unit square through
 * CPaintUnit; the rest work in the picture's own pixels.
 */
#include "SamplePainting.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace NSampleWorld
{
namespace
{
constexpr double kPaintPi = 3.14159265358979323846;
// Samples a pixel side: a shape's edge blends over sixteen steps.
constexpr std::int32_t kPaintSamples = 4;

// Colours are ARGB with the alpha in the top byte, so 0xFF at the front means opaque. A colour
// without it would be blended away by Mix, as an alpha of 0 leaves the pixel below as it was.
constexpr std::uint32_t kPaintWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kPaintInk = 0xFF2A2420u;
constexpr std::uint32_t kPaintGold = 0xFFF0C040u;
// The wood and the iron take their values from constants declared outside this file, so a change
// there recolours the hulls, wheels, barrels and guns painted here.
constexpr std::uint32_t kPaintWood = kPaintedHull;
constexpr std::uint32_t kPaintDarkWood = 0xFF4A2E16u;
constexpr std::uint32_t kPaintSail = 0xFFF4ECD8u;
constexpr std::uint32_t kPaintIron = kPaintedIron;

// Even-odd test: counts the edges that a ray from the point to the right crosses, and an odd count
// means inside. In the square (0,0) to (4,4) the point (1,2) has the right edge at x = 4 ahead of
// it and the left edge at x = 0 behind, one crossing, so it is inside. The corners may run either
// way round, and where an outline overlaps itself twice the area counts as outside.
bool PaintInPolygon(const std::vector<SSpot>& corners, double x, double y)
{
    bool inside = false;
    // j trails i by one and starts at the last corner, so the closing edge from the last corner to
    // the first is tested as well. With no corners the start value wraps round, but the loop ends
    // before it is used.
    for (std::size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++)
    {
        const SSpot& a = corners[i];
        const SSpot& b = corners[j];
        // The first comparison holds only for edges with one end above the point's height and one
        // at or below it. That skips level edges, so the division by b.y - a.y never meets zero,
        // and it counts a corner shared by two edges passing through that height once, not twice.
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

// Distance from a point to a segment, not to the endless line through it. The point is projected
// on the segment and the position held between the two ends: for (5,3) and the segment (0,0) to
// (4,0), t is 20 / 16 = 1.25, held at 1, so the distance is taken to (4,0) and is about 3.16.
double PaintSegmentDistance(double px, double py, double x0, double y0, double x1, double y1)
{
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    // This is the squared length, which is what the projection divides by. A segment whose ends
    // coincide gives 0 here, and t then stays 0, so the result is the distance to that single
    // point.
    const double length = dx * dx + dy * dy;
    const double t = length > 0.0 ? std::clamp(((px - x0) * dx + (py - y0) * dy) / length, 0.0, 1.0) : 0.0;
    const double ex = x0 + t * dx - px;
    const double ey = y0 + t * dy - py;
    return std::sqrt(ex * ex + ey * ey);
}

// Lays the colour over every pixel of the box by how many of its samples the shape holds.
template <typename Inside>
void PaintShape(CPainting& picture, double left, double top, double right, double bottom, std::uint32_t colour,
                const Inside& inside)
{
    // The box is widened to whole pixels and cut to the picture, so shapes may hang over the
    // edges. A box wholly outside ends with its start beyond its end and the loops do nothing. The
    // box must enclose the shape, because whatever lies outside it is not sampled.
    const auto x0 = std::max<std::int32_t>(0, static_cast<std::int32_t>(std::floor(left)));
    const auto y0 = std::max<std::int32_t>(0, static_cast<std::int32_t>(std::floor(top)));
    const auto x1 = std::min<std::int32_t>(picture.Width() - 1, static_cast<std::int32_t>(std::ceil(right)));
    const auto y1 = std::min<std::int32_t>(picture.Height() - 1, static_cast<std::int32_t>(std::ceil(bottom)));
    for (std::int32_t y = y0; y <= y1; ++y)
        for (std::int32_t x = x0; x <= x1; ++x)
        {
            // The samples sit at the centres of a 4 x 4 grid in the pixel, at 0.125, 0.375, 0.625
            // and 0.875 along each side, and the shape's test receives them in picture
            // coordinates.
            std::uint32_t covered = 0;
            for (std::int32_t sy = 0; sy < kPaintSamples; ++sy)
                for (std::int32_t sx = 0; sx < kPaintSamples; ++sx)
                    covered += inside(x + (sx + 0.5) / kPaintSamples, y + (sy + 0.5) / kPaintSamples) ? 1u : 0u;
            // The count of 0 to 16 becomes a coverage of 0 to 255 in whole numbers: 1 sample gives
            // 15, 8 give 127 and 16 give the full 255. The widened box can take in pixels that the
            // shape misses altogether, and those are left alone.
            if (covered != 0)
                picture.Mix(x, y, colour, covered * 255u / (kPaintSamples * kPaintSamples));
        }
}

// Takes one byte out of an ARGB colour: shift 24 is the alpha, 16 the red, 8 the green and 0 the
// blue.
std::uint32_t PaintChannel(std::uint32_t colour, int shift)
{
    return (colour >> shift) & 0xFFu;
}

// A point of a circle: the angle in turns from the top, clockwise.
SSpot PaintOnCircle(double cx, double cy, double radius, double turn)
{
    // The y axis points down, hence the minus before the cosine: turn 0 is the point straight
    // above the centre, turn 0.25 the one to its right.
    return {cx + radius * std::sin(2.0 * kPaintPi * turn), cy - radius * std::cos(2.0 * kPaintPi * turn)};
}

// The same corners turned about a point.
std::vector<SSpot> PaintTurned(std::vector<SSpot> corners, double cx, double cy, double turn)
{
    // Because y points down, a positive turn goes clockwise on the picture: a corner straight
    // above the centre moves to its right at a turn of 0.25.
    const double c = std::cos(2.0 * kPaintPi * turn);
    const double s = std::sin(2.0 * kPaintPi * turn);
    for (SSpot& p : corners)
    {
        // Both offsets are taken before the corner is overwritten, since the new x and the new y
        // each need the old x and y.
        const double dx = p.x - cx;
        const double dy = p.y - cy;
        p = {cx + dx * c - dy * s, cy + dx * s + dy * c};
    }
    return corners;
}

// A symbol's pictograms are drawn on a unit square; this scales it to the picture.
class CPaintUnit
{
public:
    // Keeps a reference to the painting, which therefore has to outlive this object. The methods
    // are const because they change the painting and not the unit itself.
    CPaintUnit(CPainting& picture, double size) : m_picture(picture), m_size(size) {}
    void Box(double x, double y, double w, double h, std::uint32_t colour) const
    {
        m_picture.Box(x * m_size, y * m_size, w * m_size, h * m_size, colour);
    }
    void Ellipse(double cx, double cy, double rx, double ry, std::uint32_t colour) const
    {
        m_picture.Ellipse(cx * m_size, cy * m_size, rx * m_size, ry * m_size, colour);
    }
    void Ring(double cx, double cy, double r, double w, std::uint32_t colour) const
    {
        m_picture.Ring(cx * m_size, cy * m_size, r * m_size, w * m_size, colour);
    }
    void Stroke(double x0, double y0, double x1, double y1, double w, std::uint32_t colour) const
    {
        m_picture.Stroke(x0 * m_size, y0 * m_size, x1 * m_size, y1 * m_size, w * m_size, colour);
    }
    // Takes the corners by value so that scaling them in place leaves the caller's list untouched.
    void Polygon(std::vector<SSpot> corners, std::uint32_t colour) const
    {
        for (SSpot& p : corners)
            p = {p.x * m_size, p.y * m_size};
        m_picture.Polygon(corners, colour);
    }

private:
    CPainting& m_picture;
    double m_size;
};

// A level arrow from x0 to its tip at x1, pointing whichever way x1 lies. From 0.8 to 0.18 the
// direction is -1, so the shaft ends at 0.30 and the head spans 0.36 to 0.18.
void PaintArrow(const CPaintUnit& u, double x0, double x1, double y, std::uint32_t colour)
{
    const double dir = x1 > x0 ? 1.0 : -1.0;
    // The shaft stops 0.12 short of the tip. Its end is round, and drawn up to x1 it would stick
    // out on both sides of the head's point.
    u.Stroke(x0, y, x1 - dir * 0.12, y, 0.09, colour);
    u.Polygon({{x1, y}, {x1 - dir * 0.18, y - 0.12}, {x1 - dir * 0.18, y + 0.12}}, colour);
}

void PaintCrossedSwords(const CPaintUnit& u, std::uint32_t colour)
{
    // One sword and its mirror image about x = 0.5: for side 1 the blade runs from 0.24 at the top
    // to 0.72 at the bottom, for side -1 from 0.76 to 0.28. The two shorter strokes at the lower
    // end are the guard and the grip.
    for (double side : {-1.0, 1.0})
    {
        const double x0 = 0.5 - side * 0.26;
        const double x1 = 0.5 + side * 0.22;
        u.Stroke(x0, 0.24, x1, 0.7, 0.07, colour);
        u.Stroke(x1 - side * 0.1, 0.62, x1 + side * 0.04, 0.74, 0.06, colour);
        u.Stroke(x1 + side * 0.02, 0.72, x1 + side * 0.08, 0.8, 0.08, colour);
    }
}

// The pole with a waving flag, shared by the plain flag and the struck-out one, so a change here
// shows in both symbols.
void PaintFlagPole(const CPaintUnit& u, std::uint32_t colour)
{
    u.Stroke(0.3, 0.2, 0.3, 0.82, 0.06, colour);
    u.Polygon({{0.32, 0.22}, {0.5, 0.18}, {0.76, 0.26}, {0.76, 0.5}, {0.5, 0.44}, {0.32, 0.48}}, colour);
}

// Draws the white figure of one symbol on a disc that is already painted. Details are cut out in a
// darkened shade of the disc's colour, so they suit any disc. The case numbers are the symbol
// numbers that callers pass, which means that reordering the cases would change the pictures
// behind those numbers.
void PaintPictogram(std::size_t symbol, const CPaintUnit& u, std::uint32_t disc)
{
    const std::uint32_t dark = Tinted(disc, 45);
    switch (symbol)
    {
    case 0: // coins
        // The pile grows from the bottom, with the coins' tops at 0.68, 0.54 and 0.40, so that
        // each higher coin covers the back of the one under it. A coin is a lower ellipse, a box
        // for the edge, an upper ellipse and a dark inlay.
        for (int i = 0; i < 3; ++i)
        {
            const double y = 0.68 - 0.14 * i;
            u.Ellipse(0.5, y + 0.06, 0.26, 0.08, kPaintWhite);
            u.Box(0.24, y, 0.52, 0.06, kPaintWhite);
            u.Ellipse(0.5, y, 0.26, 0.08, kPaintWhite);
            u.Ellipse(0.5, y, 0.18, 0.05, dark);
        }
        break;
    case 1: // a present
        u.Box(0.26, 0.44, 0.48, 0.34, kPaintWhite);
        u.Box(0.22, 0.34, 0.56, 0.1, kPaintWhite);
        u.Box(0.46, 0.34, 0.08, 0.44, dark);
        u.Ellipse(0.4, 0.28, 0.09, 0.06, kPaintWhite);
        u.Ellipse(0.6, 0.28, 0.09, 0.06, kPaintWhite);
        break;
    case 2: // a barrel of cargo
        u.Ellipse(0.5, 0.5, 0.24, 0.3, kPaintWhite);
        u.Box(0.26, 0.36, 0.48, 0.05, dark);
        u.Box(0.26, 0.6, 0.48, 0.05, dark);
        break;
    case 3: // a money bag
        u.Ellipse(0.5, 0.6, 0.25, 0.22, kPaintWhite);
        u.Polygon({{0.4, 0.3}, {0.6, 0.3}, {0.55, 0.42}, {0.45, 0.42}}, kPaintWhite);
        u.Stroke(0.42, 0.42, 0.58, 0.42, 0.05, dark);
        u.Ring(0.5, 0.6, 0.1, 0.05, dark);
        break;
    case 4: // two dice
        u.Box(0.16, 0.42, 0.32, 0.32, kPaintWhite);
        u.Box(0.52, 0.26, 0.32, 0.32, kPaintWhite);
        u.Ellipse(0.32, 0.58, 0.05, 0.05, dark);
        for (auto [x, y] : {std::pair{0.6, 0.34}, std::pair{0.68, 0.42}, std::pair{0.76, 0.5}})
            u.Ellipse(x, y, 0.04, 0.04, dark);
        break;
    case 5: // a balance
        u.Stroke(0.5, 0.24, 0.5, 0.76, 0.07, kPaintWhite);
        u.Stroke(0.2, 0.32, 0.8, 0.32, 0.06, kPaintWhite);
        for (double x : {0.26, 0.74})
        {
            u.Stroke(x, 0.32, x - 0.1, 0.58, 0.03, kPaintWhite);
            u.Stroke(x, 0.32, x + 0.1, 0.58, 0.03, kPaintWhite);
            u.Polygon({{x - 0.15, 0.58}, {x + 0.15, 0.58}, {x + 0.08, 0.66}, {x - 0.08, 0.66}}, kPaintWhite);
        }
        u.Box(0.34, 0.74, 0.32, 0.06, kPaintWhite);
        break;
    case 6: // an open chest of loot
        u.Box(0.22, 0.5, 0.56, 0.28, kPaintWhite);
        u.Polygon({{0.22, 0.48}, {0.3, 0.26}, {0.86, 0.3}, {0.78, 0.48}}, kPaintWhite);
        u.Box(0.22, 0.58, 0.56, 0.04, dark);
        u.Box(0.46, 0.56, 0.08, 0.1, dark);
        u.Ellipse(0.4, 0.47, 0.07, 0.04, kPaintGold);
        u.Ellipse(0.56, 0.46, 0.07, 0.04, kPaintGold);
        break;
    case 7: // two arrows, there and back
        PaintArrow(u, 0.2, 0.82, 0.38, kPaintWhite);
        PaintArrow(u, 0.8, 0.18, 0.64, kPaintWhite);
        break;
    case 8: // a house
        u.Polygon({{0.5, 0.18}, {0.84, 0.48}, {0.16, 0.48}}, kPaintWhite);
        u.Box(0.24, 0.46, 0.52, 0.34, kPaintWhite);
        u.Box(0.44, 0.6, 0.12, 0.2, dark);
        break;
    case 9: // a hammer over a hull
        u.Polygon({{0.14, 0.62}, {0.86, 0.62}, {0.74, 0.8}, {0.26, 0.8}}, kPaintWhite);
        u.Stroke(0.36, 0.56, 0.62, 0.28, 0.08, kPaintWhite);
        // The head is written as an upright rectangle and turned by an eighth, 45 degrees, about
        // its own centre (0.65, 0.22), which keeps it in place at the end of the handle.
        u.Polygon(PaintTurned({{0.5, 0.14}, {0.8, 0.14}, {0.8, 0.3}, {0.5, 0.3}}, 0.65, 0.22, 0.125), kPaintWhite);
        break;
    case 10: // out of the door
        u.Stroke(0.26, 0.2, 0.26, 0.8, 0.06, kPaintWhite);
        u.Stroke(0.26, 0.2, 0.56, 0.2, 0.06, kPaintWhite);
        u.Stroke(0.26, 0.8, 0.56, 0.8, 0.06, kPaintWhite);
        u.Stroke(0.56, 0.2, 0.56, 0.34, 0.06, kPaintWhite);
        u.Stroke(0.56, 0.66, 0.56, 0.8, 0.06, kPaintWhite);
        PaintArrow(u, 0.4, 0.86, 0.5, kPaintWhite);
        break;
    case 11: // a scroll
        u.Box(0.28, 0.26, 0.44, 0.48, kPaintWhite);
        u.Ellipse(0.5, 0.25, 0.26, 0.06, kPaintWhite);
        u.Ellipse(0.5, 0.75, 0.26, 0.06, kPaintWhite);
        for (int i = 0; i < 4; ++i)
            u.Box(0.34, 0.36 + 0.08 * i, i == 3 ? 0.2 : 0.32, 0.03, dark);
        break;
    case 12: // an open book
        u.Polygon({{0.5, 0.32}, {0.5, 0.78}, {0.14, 0.7}, {0.14, 0.24}}, kPaintWhite);
        u.Polygon({{0.52, 0.32}, {0.52, 0.78}, {0.86, 0.7}, {0.86, 0.24}}, kPaintWhite);
        for (int i = 0; i < 3; ++i)
        {
            u.Stroke(0.2, 0.38 + 0.1 * i, 0.44, 0.42 + 0.1 * i, 0.025, dark);
            u.Stroke(0.58, 0.42 + 0.1 * i, 0.8, 0.38 + 0.1 * i, 0.025, dark);
        }
        break;
    case 13: // a compass rose
        u.Polygon({{0.5, 0.14}, {0.58, 0.42}, {0.5, 0.5}, {0.42, 0.42}}, kPaintWhite);
        u.Polygon({{0.5, 0.86}, {0.58, 0.58}, {0.5, 0.5}, {0.42, 0.58}}, kPaintWhite);
        u.Polygon({{0.14, 0.5}, {0.42, 0.42}, {0.5, 0.5}, {0.42, 0.58}}, kPaintWhite);
        u.Polygon({{0.86, 0.5}, {0.58, 0.42}, {0.5, 0.5}, {0.58, 0.58}}, kPaintWhite);
        u.Ellipse(0.5, 0.5, 0.06, 0.06, dark);
        break;
    case 14: // a gear
        // One upright tooth is turned about the middle in eighths. The teeth reach in to 0.3 from
        // the top while the wheel's body starts at 0.26, so they overlap it without a gap.
        for (int tooth = 0; tooth < 8; ++tooth)
            u.Polygon(PaintTurned({{0.44, 0.14}, {0.56, 0.14}, {0.56, 0.3}, {0.44, 0.3}}, 0.5, 0.5, tooth / 8.0),
                      kPaintWhite);
        u.Ellipse(0.5, 0.5, 0.24, 0.24, kPaintWhite);
        // The hole uses the disc's own colour rather than the dark shade, so that the gear looks
        // pierced.
        u.Ellipse(0.5, 0.5, 0.09, 0.09, disc);
        break;
    case 15: // a person
        u.Ellipse(0.5, 0.36, 0.14, 0.16, kPaintWhite);
        u.Polygon({{0.22, 0.82}, {0.26, 0.6}, {0.4, 0.54}, {0.6, 0.54}, {0.74, 0.6}, {0.78, 0.82}}, kPaintWhite);
        break;
    case 16: // a grappling hook
        u.Stroke(0.5, 0.16, 0.5, 0.66, 0.07, kPaintWhite);
        u.Ring(0.5, 0.14, 0.06, 0.04, kPaintWhite);
        for (double side : {-1.0, 1.0})
        {
            u.Stroke(0.5, 0.66, 0.5 + side * 0.2, 0.6, 0.07, kPaintWhite);
            u.Stroke(0.5 + side * 0.2, 0.6, 0.5 + side * 0.24, 0.44, 0.07, kPaintWhite);
        }
        u.Stroke(0.5, 0.66, 0.5, 0.82, 0.07, kPaintWhite);
        break;
    case 17: // a wanted poster
        u.Box(0.24, 0.16, 0.52, 0.68, kPaintWhite);
        u.Ellipse(0.5, 0.38, 0.1, 0.11, dark);
        u.Polygon({{0.34, 0.6}, {0.38, 0.5}, {0.62, 0.5}, {0.66, 0.6}}, dark);
        u.Box(0.32, 0.66, 0.36, 0.04, dark);
        u.Box(0.32, 0.73, 0.26, 0.04, dark);
        break;
    case 18: // a white flag
        PaintFlagPole(u, kPaintWhite);
        break;
    case 19: // a chart with islands
        u.Box(0.16, 0.24, 0.68, 0.52, kPaintWhite);
        u.Ellipse(0.36, 0.42, 0.1, 0.06, dark);
        u.Ellipse(0.62, 0.58, 0.12, 0.07, dark);
        u.Ellipse(0.68, 0.36, 0.05, 0.04, dark);
        break;
    case 20: // pieces of a map
        u.Polygon({{0.14, 0.3}, {0.46, 0.24}, {0.5, 0.56}, {0.18, 0.62}}, kPaintWhite);
        u.Polygon({{0.54, 0.36}, {0.86, 0.42}, {0.8, 0.76}, {0.5, 0.7}}, kPaintWhite);
        u.Stroke(0.62, 0.5, 0.74, 0.62, 0.05, dark);
        u.Stroke(0.74, 0.5, 0.62, 0.62, 0.05, dark);
        break;
    case 21: // a heart
        u.Ellipse(0.38, 0.4, 0.15, 0.15, kPaintWhite);
        u.Ellipse(0.62, 0.4, 0.15, 0.15, kPaintWhite);
        u.Polygon({{0.24, 0.46}, {0.76, 0.46}, {0.5, 0.8}}, kPaintWhite);
        break;
    case 22: // a crown
        u.Polygon({{0.18, 0.7}, {0.18, 0.32}, {0.34, 0.5}, {0.5, 0.24}, {0.66, 0.5}, {0.82, 0.32}, {0.82, 0.7}},
                  kPaintWhite);
        u.Box(0.18, 0.7, 0.64, 0.08, kPaintWhite);
        u.Ellipse(0.5, 0.6, 0.05, 0.05, dark);
        break;
    case 23: // a sealed letter
        u.Box(0.2, 0.26, 0.6, 0.48, kPaintWhite);
        u.Stroke(0.2, 0.26, 0.5, 0.52, 0.04, dark);
        u.Stroke(0.8, 0.26, 0.5, 0.52, 0.04, dark);
        u.Ellipse(0.5, 0.54, 0.08, 0.08, 0xFFC02020u);
        break;
    case 24:
    case 25: // crossed swords
        PaintCrossedSwords(u, kPaintWhite);
        break;
    case 26: // no flag
        // The flag comes first and the slanting bar after it, since the bar has to cross out the
        // finished flag.
        PaintFlagPole(u, kPaintWhite);
        u.Stroke(0.18, 0.82, 0.84, 0.16, 0.08, dark);
        break;
    case 27: // a bar chart
        u.Box(0.18, 0.78, 0.66, 0.05, kPaintWhite);
        u.Box(0.24, 0.52, 0.14, 0.26, kPaintWhite);
        u.Box(0.43, 0.3, 0.14, 0.48, kPaintWhite);
        u.Box(0.62, 0.42, 0.14, 0.36, kPaintWhite);
        break;
    default:
        // A number without a picture stops the work with an exception, so a newly added symbol
        // cannot end up as an empty disc unnoticed.
        throw std::logic_error("no pictogram for symbol " + std::to_string(symbol));
    }
}

// The masts of each ship type, the gun decks it shows and whether it rows.
struct SPaintRig
{
    std::int32_t masts;
    std::int32_t gunDecks;
    // When set, the masts after the first carry one triangular sail instead of a stack of square
    // ones.
    bool lateen;
};

// The table is indexed by the ship type and out-of-range types are clamped: a negative type gets
// the rig of type 0, one above 13 gets an empty rig, which PaintShip turns into a hull without
// masts or gun ports. The two empty rows at the end stand for types 12 and 13, which PaintShip
// draws by other means before it asks for a rig.
SPaintRig PaintRigOf(std::int32_t type)
{
    static const SPaintRig rigs[] = {{1, 0, false}, {1, 1, false}, {2, 1, false}, {3, 1, false}, {3, 0, false},
                                     {3, 1, false}, {3, 0, true},  {3, 1, false}, {4, 2, false}, {3, 3, false},
                                     {3, 0, false}, {3, 2, false}, {0, 0, false}, {0, 0, false}};
    return rigs[std::clamp(type, 0, 13)];
}

void PaintGunTower(CPainting& p)
{
    const double w = p.Width();
    const double h = p.Height();
    p.Box(w * 0.3, h * 0.2, w * 0.4, h * 0.72, 0xFF9A9080u);
    // Four battlements at 0.28, 0.40, 0.52 and 0.64 of the width, each 0.08 wide, leave gaps of
    // 0.04. They reach down to 0.22 of the height, a little into the tower that starts at 0.20, so
    // no seam shows.
    for (int i = 0; i < 4; ++i)
        p.Box(w * (0.28 + 0.12 * i), h * 0.1, w * 0.08, h * 0.12, 0xFF9A9080u);
    p.Box(w * 0.44, h * 0.4, w * 0.12, h * 0.14, kPaintIron);
    p.Stroke(w * 0.56, h * 0.47, w * 0.78, h * 0.47, h * 0.06, kPaintIron);
    // The water is painted last because it has to cover the tower's foot, which reaches down to
    // 0.92 while the water begins at 0.9.
    p.Box(0, h * 0.9, w, h * 0.1, 0xFF5A7A9Au);
}

void PaintLifeboat(CPainting& p)
{
    const double w = p.Width();
    const double h = p.Height();
    p.Polygon({{w * 0.1, h * 0.55}, {w * 0.9, h * 0.55}, {w * 0.78, h * 0.8}, {w * 0.22, h * 0.8}}, kPaintWood);
    p.Box(w * 0.1, h * 0.53, w * 0.8, h * 0.05, kPaintDarkWood);
    // The oars start above the rim and end below the hull, and are painted over both. The lower
    // limit of 1.5 pixels keeps them visible in small pictures.
    for (double x : {0.35, 0.65})
        p.Stroke(w * x, h * 0.45, w * (x - 0.12), h * 0.92, std::max(1.5, h * 0.04), kPaintDarkWood);
}
} // namespace

// Fills the whole picture with the ground colour. A negative width or height is counted as 0 for
// the pixels, which gives an empty store, and the bounds tests in At and Mix then turn away every
// point.
CPainting::CPainting(std::int32_t width, std::int32_t height, std::uint32_t ground)
    : m_width(width), m_height(height),
      m_pixels(static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0)), ground)
{
}

// Pixels lie row by row, y * width + x. Outside the picture the answer is 0, which reads as fully
// transparent, so callers need no bounds check.
std::uint32_t CPainting::At(std::int32_t x, std::int32_t y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    return m_pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x)];
}

// Blends a colour over a pixel whose channels are not multiplied by their alpha. covered is the
// share of the pixel from 0 to 255 and must not be larger, or the unsigned 255 - a below could
// wrap. Points outside the picture are ignored.
void CPainting::Mix(std::int32_t x, std::int32_t y, std::uint32_t colour, std::uint32_t covered)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    std::uint32_t& below =
        m_pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x)];
    // a is the weight of the new colour and b what it leaves of the old one. An opaque colour with
    // coverage 127 over an opaque pixel gives a = 127 and b = 128, together 255, so the pixel
    // stays opaque. Their sum cannot pass 255 and therefore fits the alpha byte.
    const std::uint32_t a = PaintChannel(colour, 24) * covered / 255u;
    const std::uint32_t b = PaintChannel(below, 24) * (255u - a) / 255u;
    const std::uint32_t out = a + b;
    // With no alpha on either side there is nothing to weigh, and the divisions by out further
    // down would be divisions by zero.
    if (out == 0)
    {
        below = 0;
        return;
    }
    // Each channel is the average by weight, with out / 2 added for rounding: 200 over 100 with
    // the weights 127 and 128 gives 38327 / 255 = 150. Over an empty pixel b is 0, so the colour
    // stays at its full 200 and only the alpha is low; soft edges on a transparent ground thus do
    // not darken.
    std::uint32_t mixed = out << 24;
    for (int shift : {0, 8, 16})
        mixed |= ((PaintChannel(colour, shift) * a + PaintChannel(below, shift) * b + out / 2) / out) << shift;
    below = mixed;
}

// Finds the box round the corners and leaves the filling to PaintShape with the even-odd test.
// Fewer than three corners enclose no area and are ignored, which also keeps corners[0] from being
// read in an empty list.
void CPainting::Polygon(const std::vector<SSpot>& corners, std::uint32_t colour)
{
    if (corners.size() < 3)
        return;
    double left = corners[0].x, right = left, top = corners[0].y, bottom = top;
    for (const SSpot& p : corners)
    {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    PaintShape(*this, left, top, right, bottom, colour,
               [&corners](double x, double y) { return PaintInPolygon(corners, x, y); });
}

void CPainting::Ellipse(double cx, double cy, double rx, double ry, std::uint32_t colour)
{
    // Besides having nothing to paint, a radius of zero would make the test below divide by zero.
    if (rx <= 0.0 || ry <= 0.0)
        return;
    PaintShape(*this, cx - rx, cy - ry, cx + rx, cy + ry, colour,
               [=](double x, double y)
               {
                   const double dx = (x - cx) / rx;
                   const double dy = (y - cy) / ry;
                   return dx * dx + dy * dy <= 1.0;
               });
}

// Paints a band of the given width centred on the radius, so half of it lies outside: radius 10
// and width 4 cover the distances 8 to 12.
void CPainting::Ring(double cx, double cy, double radius, double width, std::uint32_t colour)
{
    const double outer = radius + width / 2;
    // When the band is wider than twice the radius, the inner limit is held at 0 and the ring
    // becomes a full disc. For radius 2 and width 6 it would otherwise be -1, whose square, 1,
    // would leave a hole in the middle.
    const double inner = std::max(0.0, radius - width / 2);
    PaintShape(*this, cx - outer, cy - outer, cx + outer, cy + outer, colour,
               [=](double x, double y)
               {
                   // This is the squared distance, compared with the squared limits, which saves a
                   // square root for each sample.
                   const double d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                   return d <= outer * outer && d >= inner * inner;
               });
}

// Covers all points within half the width of the segment, so the ends are round and reach half the
// width beyond the given points. Equal end points give a round dot. The box is widened by the same
// half so that the ends are not cut off.
void CPainting::Stroke(double x0, double y0, double x1, double y1, double width, std::uint32_t colour)
{
    const double half = width / 2;
    PaintShape(*this, std::min(x0, x1) - half, std::min(y0, y1) - half, std::max(x0, x1) + half,
               std::max(y0, y1) + half, colour,
               [=](double x, double y) { return PaintSegmentDistance(x, y, x0, y0, x1, y1) <= half; });
}

// The left and top edges belong to the box, the right and bottom ones do not, so a sample on an
// edge shared by two boxes falls to one of them. A box from 2 to 5 fills the pixels 2, 3 and 4 and
// leaves 5 alone.
void CPainting::Box(double x, double y, double width, double height, std::uint32_t colour)
{
    PaintShape(*this, x, y, x + width, y + height, colour,
               [=](double px, double py) { return px >= x && px < x + width && py >= y && py < y + height; });
}

// Blends another picture over this one with its top left corner at (x, y). The position may be
// negative or run past the edge, because Mix drops the points outside.
void CPainting::Lay(const CPainting& other, std::int32_t x, std::int32_t y)
{
    for (std::int32_t row = 0; row < other.Height(); ++row)
        for (std::int32_t column = 0; column < other.Width(); ++column)
        {
            const std::uint32_t colour = other.At(column, row);
            // The pixel's alpha goes in as the coverage and the colour is made opaque. Were the
            // alpha left in the colour too, it would count twice: 128 would come out as 128 * 128
            // / 255 = 64.
            Mix(x + column, y + row, colour | 0xFF000000u, PaintChannel(colour, 24));
        }
}

// Scales red, green and blue by a percentage and keeps the alpha: 0xFF204060 at 50 becomes
// 0xFF102030. Values above 100 lighten, with the channels held at 255, so 200 at 150 percent gives
// 255 and not 300. The percentage must not be negative, as the cast to unsigned would turn it into
// a huge factor.
std::uint32_t Tinted(std::uint32_t colour, std::int32_t percent)
{
    std::uint32_t out = colour & 0xFF000000u;
    for (int shift : {0, 8, 16})
        out |= std::min<std::uint32_t>(255u, PaintChannel(colour, shift) * static_cast<std::uint32_t>(percent) / 100u)
               << shift;
    return out;
}

// Paints a square button picture: a disc, a darker rim and the white pictogram on top. The fold
// arrow is the exception, drawn without a disc and returned early. A symbol number that
// PaintPictogram does not know ends in its exception.
CPainting PaintSymbol(std::size_t symbol, std::int32_t size, std::uint32_t disc)
{
    CPainting picture(size, size);
    if (symbol == kFoldArrowSymbol)
    {
        // The bar's next button covers all but the picture's left edge: a small arrow there, outlined.
        const double s = size / 24.0;
        picture.Polygon({{5.0 * s, 5.0 * s}, {0.0, 12.0 * s}, {5.0 * s, 19.0 * s}}, Tinted(disc, 50));
        picture.Polygon({{4.0 * s, 7.5 * s}, {1.2 * s, 12.0 * s}, {4.0 * s, 16.5 * s}}, kPaintWhite);
        return picture;
    }
    const double r = size / 2.0;
    // The disc stays a quarter pixel inside the picture so that its soft edge has room. At size 24
    // its radius is 11.75 and the rim covers the distances 10.4 to 11.6, just within it.
    picture.Ellipse(r, r, r - 0.25, r - 0.25, disc);
    picture.Ring(r, r, r - 1.0, 1.2, Tinted(disc, 60));
    PaintPictogram(symbol, CPaintUnit(picture, size), disc);
    return picture;
}

// Paints a ship from the side with its bow to the left, all measures being shares of the width and
// height. The lower limits of one pixel in the thin parts keep them from fading away in small
// pictures.
CPainting PaintShip(std::int32_t type, std::int32_t width, std::int32_t height)
{
    CPainting p(width, height);
    if (type == 13)
    {
        PaintGunTower(p);
        return p;
    }
    if (type == 12)
    {
        PaintLifeboat(p);
        return p;
    }
    const SPaintRig rig = PaintRigOf(type);
    const double w = width;
    const double h = height;
    // The hull along the lower third, its stern raised; the larger types stand higher out of the water.
    const double deck = h * (0.62 - 0.02 * rig.gunDecks);
    const double keel = h * 0.92;
    p.Polygon({{w * 0.03, deck - h * 0.04},
               {w * 0.18, deck},
               {w * 0.76, deck},
               {w * 0.8, deck - h * 0.1},
               {w * 0.97, deck - h * 0.12},
               {w * 0.9, keel},
               {w * 0.16, keel}},
              kPaintWood);
    p.Box(w * 0.12, deck + h * 0.03, w * 0.8, std::max(1.0, h * 0.03), kPaintDarkWood);
    for (std::int32_t d = 0; d < rig.gunDecks; ++d)
    {
        // The rows of ports go downwards from the deck line. With three gun decks they start at
        // 0.64, 0.72 and 0.80 of the height, and the last ends at 0.84, above the keel at 0.92.
        const double y = deck + h * (0.08 + 0.08 * d);
        for (std::int32_t port = 0; port < 6; ++port)
            p.Box(w * (0.22 + 0.1 * port), y, std::max(1.0, w * 0.04), std::max(1.0, h * 0.04), 0xFF1A1208u);
    }
    // The bowsprit, then the masts from the bow, the mainmast tallest, each with its sails.
    p.Stroke(w * 0.14, deck - h * 0.02, w * 0.0, deck - h * 0.16, std::max(1.0, h * 0.025), kPaintDarkWood);
    const double top = h * 0.06;
    for (std::int32_t m = 0; m < rig.masts; ++m)
    {
        // The masts are spread evenly from 0.28 to 0.72 of the width: three stand at 0.28, 0.50
        // and 0.72. A single mast is handled apart, since the division by masts - 1 would be a
        // division by zero.
        const double x = rig.masts == 1 ? w * 0.48 : w * (0.28 + 0.44 * m / (rig.masts - 1));
        // The mast numbered masts / 2 is the tallest: the middle one of three, the second of two,
        // the third of four. The others end 0.08 of the height lower.
        const double mastTop = top + (m == rig.masts / 2 ? 0.0 : h * 0.08);
        p.Stroke(x, deck, x, mastTop, std::max(1.0, w * 0.015), kPaintDarkWood);
        const double span = w * (rig.masts >= 3 ? 0.12 : 0.16);
        // The first mast keeps its square sails even in a rig with triangular ones.
        if (rig.lateen && m > 0)
            p.Polygon({{x, mastTop + h * 0.04}, {x + span, deck - h * 0.06}, {x - span, deck - h * 0.06}}, kPaintSail);
        else
        {
            const double sails = rig.masts == 1 ? 2 : 3;
            // The room between a little below the mast's top and a little above the deck is shared
            // out among the sails. For the mainmast of a three-master with one gun deck that is
            // (0.60 - 0.06 - 0.06 - 0.04) / 3, about 0.147 of the height for each.
            const double step = (deck - h * 0.06 - mastTop - h * 0.04) / sails;
            for (std::int32_t s = 0; s < static_cast<std::int32_t>(sails); ++s)
            {
                const double y0 = mastTop + h * 0.04 + step * s;
                // The sails widen downwards, with 0.7, 0.85 and 1.0 of the span, and each fills
                // nine tenths of its step so that a gap shows between them.
                const double narrow = span * (0.7 + 0.15 * s);
                p.Polygon({{x - narrow, y0},
                           {x + narrow, y0},
                           {x + narrow * 1.1, y0 + step * 0.9},
                           {x - narrow * 1.1, y0 + step * 0.9}},
                          kPaintSail);
            }
        }
    }
    // A ship with one mast gets a further triangular sail reaching aft from beside the mast.
    if (rig.masts == 1)
        p.Polygon({{w * 0.5, top + h * 0.1}, {w * 0.78, deck - h * 0.05}, {w * 0.5, deck - h * 0.05}}, kPaintSail);
    return p;
}

// Builds a portrait from its number alone, so the same number gives the same face again. The
// number selects a kind, which decides clothes and headgear, and a nation, which decides the
// coat's colour for several kinds. It must not be negative, because it is used to index the colour
// tables.
CPainting PaintFace(std::int32_t portrait, std::int32_t size, std::uint32_t ground)
{
    CPainting p(size, size, ground);
    const CPaintUnit u(p, size);
    // The portraits by their table: treasurers, governors, builders, priests, generals and viceroys of the four
    // nations, six captains, four pirates, four traders and the mission trader, ten women, the wanted list's man.
    const std::int32_t kind = portrait < 24   ? portrait / 4
                              : portrait < 30 ? 6
                              : portrait < 34 ? 7
                              : portrait < 39 ? 8
                              : portrait < 49 ? 9
                                              : 10;
    const std::int32_t nation = portrait < 24 ? portrait % 4 : portrait % 4;
    static const std::uint32_t coats[] = {0xFFB02020u, 0xFF2040A0u, 0xFFE07010u, 0xFFD0A020u};
    static const std::uint32_t skins[] = {0xFFF0C8A0u, 0xFFE0B088u, 0xFFC89068u, 0xFFA87050u};
    static const std::uint32_t hairs[] = {0xFF2A1A10u, 0xFF6A4020u, 0xFFB08040u, 0xFF1A1A1Au, 0xFF8A3A1Au};
    // The factors 7 and 3 share no divisor with the table sizes 4 and 5, so four portraits in a
    // row have four different skins and five in a row five different hair colours. Portraits 0 to
    // 3 take the skins 1, 0, 3 and 2.
    const std::uint32_t skin = skins[(portrait * 7 + 1) % 4];
    const std::uint32_t hair = hairs[(portrait * 3) % 5];
    std::uint32_t coat = coats[nation];
    // The kinds not named here, 0, 1, 4, 5 and 6, keep the coat of their nation.
    if (kind == 3)
        coat = 0xFF202020u;
    else if (kind == 2 || kind == 8)
        coat = kind == 2 ? 0xFF7A5A3Au : 0xFF3A6A3Au;
    else if (kind == 7 || kind == 10)
        coat = 0xFF5A3A2Au;
    else if (kind == 9)
        coat = coats[portrait % 4];
    // The shoulders and the coat, the neck and the head.
    u.Polygon({{0.08, 1.0}, {0.14, 0.78}, {0.34, 0.7}, {0.66, 0.7}, {0.86, 0.78}, {0.92, 1.0}}, coat);
    if (kind == 3)
        u.Box(0.44, 0.7, 0.12, 0.05, kPaintWhite);
    else if (kind == 9)
        u.Polygon({{0.36, 0.7}, {0.64, 0.7}, {0.5, 0.86}}, skin);
    else
        u.Polygon({{0.4, 0.7}, {0.6, 0.7}, {0.5, 0.82}}, kPaintWhite);
    u.Box(0.43, 0.6, 0.14, 0.12, skin);
    // The side parts of the wig, like the long hair of kind 9, go on before the head, so that the
    // face covers their inner part and they frame it.
    if (kind == 1 || kind == 5)
    {
        // The white wig falls over the shoulders.
        u.Ellipse(0.3, 0.5, 0.1, 0.2, 0xFFE8E8E0u);
        u.Ellipse(0.7, 0.5, 0.1, 0.2, 0xFFE8E8E0u);
    }
    if (kind == 9)
    {
        u.Ellipse(0.5, 0.46, 0.24, 0.3, hair);
        u.Box(0.26, 0.46, 0.48, 0.3, hair);
    }
    u.Ellipse(0.5, 0.44, 0.17, 0.21, skin);
    // The eyes, the nose, the mouth.
    u.Ellipse(0.43, 0.42, 0.025, 0.02, kPaintInk);
    u.Ellipse(0.57, 0.42, 0.025, 0.02, kPaintInk);
    // The nose is a darker shade of the same skin, so it stands out on the light and the dark
    // skins alike.
    u.Stroke(0.5, 0.44, 0.49, 0.5, 0.02, Tinted(skin, 75));
    u.Stroke(0.45, 0.56, 0.55, 0.56, 0.02, 0xFF8A3A2Au);
    // Hats, beards and glasses come last because they lie over the finished face: the builder's
    // beard covers the mouth, and the pirate's patch the eye at 0.57.
    switch (kind)
    {
    case 0: // the treasurer: bald, with spectacles
        u.Ring(0.43, 0.42, 0.04, 0.015, kPaintInk);
        u.Ring(0.57, 0.42, 0.04, 0.015, kPaintInk);
        u.Ellipse(0.34, 0.38, 0.03, 0.07, hair);
        u.Ellipse(0.66, 0.38, 0.03, 0.07, hair);
        break;
    case 1: // the governor: a wig and a hat with a plume
    case 5:
        u.Ellipse(0.5, 0.27, 0.18, 0.08, 0xFFE8E8E0u);
        u.Polygon({{0.28, 0.26}, {0.72, 0.26}, {0.64, 0.12}, {0.36, 0.12}}, kind == 5 ? kPaintGold : kPaintInk);
        u.Ellipse(0.66, 0.12, 0.08, 0.04, kPaintWhite);
        break;
    case 2: // the builder: a cap and a beard
        u.Ellipse(0.5, 0.27, 0.19, 0.09, 0xFF5A4A3Au);
        u.Ellipse(0.5, 0.58, 0.14, 0.08, hair);
        break;
    case 3: // the priest: a black cap
        u.Ellipse(0.5, 0.25, 0.12, 0.06, 0xFF202020u);
        break;
    case 4: // the general: a morion and a moustache
        u.Polygon({{0.26, 0.3}, {0.74, 0.3}, {0.66, 0.16}, {0.5, 0.08}, {0.34, 0.16}}, 0xFFA0A4A8u);
        u.Stroke(0.42, 0.53, 0.58, 0.53, 0.03, hair);
        break;
    case 6: // a captain: a cocked hat
        u.Polygon({{0.24, 0.3}, {0.76, 0.3}, {0.5, 0.14}}, 0xFF1A1A28u);
        u.Box(0.3, 0.27, 0.4, 0.04, kPaintGold);
        break;
    case 7: // a pirate: a scarf, a patch and a beard
    case 10:
        u.Polygon({{0.3, 0.32}, {0.7, 0.32}, {0.64, 0.18}, {0.36, 0.18}}, kind == 10 ? 0xFF202020u : 0xFFB02020u);
        u.Stroke(0.34, 0.36, 0.64, 0.46, 0.015, kPaintInk);
        u.Ellipse(0.57, 0.42, 0.05, 0.04, kPaintInk);
        u.Ellipse(0.5, 0.6, 0.13, 0.07, hair);
        break;
    case 8: // a trader: a broad hat
        u.Ellipse(0.5, 0.28, 0.28, 0.05, 0xFF3A2A1Au);
        u.Ellipse(0.5, 0.24, 0.14, 0.07, 0xFF3A2A1Au);
        break;
    case 9: // a woman: her hair over the forehead
        u.Ellipse(0.5, 0.27, 0.17, 0.08, hair);
        u.Ellipse(0.44, 0.56, 0.02, 0.01, 0xFFC04050u);
        break;
    default:
        break;
    }
    return p;
}

// Paints one frame of a turning ship's wheel with eight spokes. The frame number may run on
// without limit, since its remainder is used.
CPainting PaintWheel(std::int32_t frame, std::int32_t size)
{
    CPainting p(size, size);
    const double c = size / 2.0;
    const double rim = size * 0.32;
    // The whole cycle turns the wheel by just an eighth, the distance between two spokes. The
    // frame after the last would therefore look like the first, and the animation repeats without
    // a jump. The divisor is a double, as a whole-number division would leave the turn at 0.
    const double turn = (frame % kWheelFrames) / (8.0 * kWheelFrames);
    for (int spoke = 0; spoke < 8; ++spoke)
    {
        const SSpot inner = PaintOnCircle(c, c, size * 0.08, turn + spoke / 8.0);
        const SSpot outer = PaintOnCircle(c, c, size * 0.47, turn + spoke / 8.0);
        p.Stroke(inner.x, inner.y, outer.x, outer.y, size * 0.045, kPaintWood);
        p.Ellipse(outer.x, outer.y, size * 0.035, size * 0.035, kPaintWood);
    }
    // The rim and the hub follow the spokes and cover them where they cross. The spokes start at
    // 0.08 of the size and the hub reaches 0.1, so their inner ends are hidden.
    p.Ring(c, c, rim, size * 0.07, kPaintWood);
    p.Ring(c, c, rim, size * 0.02, kPaintDarkWood);
    p.Ellipse(c, c, size * 0.1, size * 0.1, kPaintDarkWood);
    p.Ellipse(c, c, size * 0.05, size * 0.05, kPaintGold);
    return p;
}

// Fills the picture with the flag of the nations 0 to 3; any other number gets the pirates' flag.
CPainting PaintFlag(std::int32_t nation, std::int32_t width, std::int32_t height)
{
    CPainting p(width, height);
    const double w = width;
    const double h = height;
    switch (nation)
    {
    case 0: // a red cross on white
        p.Box(0, 0, w, h, kPaintWhite);
        p.Box(w * 0.4, 0, w * 0.2, h, 0xFFC81E1Eu);
        p.Box(0, h * 0.38, w, h * 0.24, 0xFFC81E1Eu);
        break;
    case 1: // golden lilies on blue
        p.Box(0, 0, w, h, 0xFF1E3C9Au);
        for (auto [x, y] : {std::pair{0.3, 0.35}, std::pair{0.7, 0.35}, std::pair{0.5, 0.7}})
            p.Ellipse(w * x, h * y, w * 0.07, h * 0.12, kPaintGold);
        break;
    case 2: // orange, white and blue
        p.Box(0, 0, w, h / 3, 0xFFE06A10u);
        p.Box(0, h / 3, w, h / 3, kPaintWhite);
        // The last stripe takes what remains below the first two, so it reaches the bottom edge.
        p.Box(0, 2 * h / 3, w, h - 2 * h / 3, 0xFF1E3C9Au);
        break;
    case 3: // a red saltire on white
        p.Box(0, 0, w, h, kPaintWhite);
        // The strokes run from corner to corner and their round ends lie partly outside the
        // picture, where they are cut off, so the cross fills the corners.
        p.Stroke(0, 0, w, h, h * 0.18, 0xFFB01818u);
        p.Stroke(w, 0, 0, h, h * 0.18, 0xFFB01818u);
        break;
    default: // the pirates' black with a skull
        p.Box(0, 0, w, h, kPaintedPirateFlag);
        p.Ellipse(w * 0.5, h * 0.42, w * 0.14, h * 0.2, kPaintWhite);
        p.Stroke(w * 0.3, h * 0.8, w * 0.7, h * 0.62, h * 0.07, kPaintWhite);
        p.Stroke(w * 0.3, h * 0.62, w * 0.7, h * 0.8, h * 0.07, kPaintWhite);
        break;
    }
    return p;
}

CPainting PaintIcon(EIcon icon, std::int32_t width, std::int32_t height)
{
    CPainting p(width, height);
    const double w = width;
    const double h = height;
    // Places are shares of the width and the height, but round parts take their size from the
    // shorter side, so they stay circles in an oblong picture: at 32 x 16 the round shot has a
    // radius of 16 * 0.36 = 5.76 both ways.
    const double s = std::min(w, h);
    const double cx = w / 2;
    const double cy = h / 2;
    switch (icon)
    {
    case EIcon::Crew: // a sailor in a striped shirt
        p.Ellipse(cx, h * 0.3, s * 0.2, s * 0.2, 0xFFE8B890u);
        p.Polygon({{cx - s * 0.4, h}, {cx - s * 0.32, h * 0.58}, {cx + s * 0.32, h * 0.58}, {cx + s * 0.4, h}},
                  kPaintedShirt);
        p.Box(cx - s * 0.35, h * 0.72, s * 0.7, h * 0.08, kPaintWhite);
        p.Box(cx - s * 0.22, h * 0.1, s * 0.44, h * 0.1, 0xFF2A2A4Au);
        break;
    case EIcon::Cannon: // a barrel on a wheel
        p.Polygon({{w * 0.08, h * 0.34}, {w * 0.9, h * 0.22}, {w * 0.94, h * 0.42}, {w * 0.1, h * 0.6}}, kPaintIron);
        p.Ellipse(w * 0.36, h * 0.7, s * 0.24, s * 0.24, kPaintWood);
        p.Ellipse(w * 0.36, h * 0.7, s * 0.08, s * 0.08, kPaintDarkWood);
        break;
    case EIcon::Speed: // a sail filled by the wind, the wind's strokes behind it
        p.Polygon({{w * 0.3, h * 0.1}, {w * 0.86, h * 0.26}, {w * 0.82, h * 0.74}, {w * 0.3, h * 0.82}}, kPaintDarkWood);
        p.Polygon({{w * 0.38, h * 0.22}, {w * 0.76, h * 0.33}, {w * 0.72, h * 0.64}, {w * 0.38, h * 0.7}}, kPaintSail);
        p.Stroke(w * 0.26, h * 0.06, w * 0.26, h * 0.94, std::max(1.0, s * 0.1), kPaintDarkWood);
        p.Stroke(w * 0.0, h * 0.36, w * 0.16, h * 0.36, std::max(1.0, s * 0.07), 0xFF4A78B0u);
        p.Stroke(w * 0.0, h * 0.56, w * 0.16, h * 0.56, std::max(1.0, s * 0.07), 0xFF4A78B0u);
        break;
    case EIcon::ChainShot: // two balls on a chain
        p.Ellipse(w * 0.22, cy, s * 0.2, s * 0.2, kPaintIron);
        p.Ellipse(w * 0.78, cy, s * 0.2, s * 0.2, kPaintIron);
        p.Stroke(w * 0.3, cy, w * 0.7, cy, std::max(1.0, s * 0.08), 0xFF6A6E72u);
        break;
    case EIcon::Ball: // one round shot
        p.Ellipse(cx, cy, s * 0.36, s * 0.36, kPaintIron);
        p.Ellipse(cx - s * 0.1, cy - s * 0.1, s * 0.1, s * 0.1, 0xFF8A8E92u);
        break;
    case EIcon::GrapeShot: // a cluster of small shot
        for (auto [x, y] : {std::pair{0.3, 0.35}, std::pair{0.55, 0.28}, std::pair{0.72, 0.5}, std::pair{0.45, 0.6},
                            std::pair{0.25, 0.7}, std::pair{0.6, 0.78}})
            p.Ellipse(w * x, h * y, s * 0.14, s * 0.14, kPaintIron);
        break;
    case EIcon::Cargo: // a crate
        p.Box(w * 0.12, h * 0.2, w * 0.76, h * 0.7, 0xFFB08040u);
        p.Stroke(w * 0.12, h * 0.2, w * 0.88, h * 0.9, std::max(1.0, s * 0.08), kPaintWood);
        p.Stroke(w * 0.88, h * 0.2, w * 0.12, h * 0.9, std::max(1.0, s * 0.08), kPaintWood);
        break;
    case EIcon::Barrel:
        p.Ellipse(cx, cy, w * 0.36, h * 0.46, kPaintWood);
        p.Box(w * 0.16, h * 0.3, w * 0.68, h * 0.08, kPaintIron);
        p.Box(w * 0.16, h * 0.62, w * 0.68, h * 0.08, kPaintIron);
        break;
    case EIcon::Coin:
        p.Ellipse(cx, cy, s * 0.46, s * 0.46, 0xFFB08018u);
        p.Ellipse(cx, cy, s * 0.36, s * 0.36, kPaintGold);
        break;
    case EIcon::People: // two heads
        for (double x : {0.32, 0.68})
        {
            p.Ellipse(w * x, h * 0.34, s * 0.16, s * 0.16, 0xFFE8B890u);
            p.Polygon(
                {{w * (x - 0.22), h}, {w * (x - 0.16), h * 0.56}, {w * (x + 0.16), h * 0.56}, {w * (x + 0.22), h}},
                0xFF6A4A2Au);
        }
        break;
    case EIcon::MoraleLow:
    case EIcon::MoraleFair:
    case EIcon::MoraleHigh:
    {
        const std::uint32_t face = icon == EIcon::MoraleLow    ? 0xFFE05030u
                                   : icon == EIcon::MoraleFair ? 0xFFE8C030u
                                                               : 0xFF50B040u;
        p.Ellipse(cx, cy, s * 0.47, s * 0.47, face);
        p.Ellipse(cx - s * 0.16, cy - s * 0.12, s * 0.06, s * 0.08, kPaintInk);
        p.Ellipse(cx + s * 0.16, cy - s * 0.12, s * 0.06, s * 0.08, kPaintInk);
        // The mouth is two strokes meeting in the middle, and the bend moves that meeting point.
        // As y points down, -0.1 lifts the middle for a frown, 0 gives a straight line and 0.1
        // lowers it for a smile.
        const double bend = icon == EIcon::MoraleLow ? -0.1 : icon == EIcon::MoraleFair ? 0.0 : 0.1;
        p.Stroke(cx - s * 0.2, cy + s * 0.18, cx, cy + s * (0.18 + bend), std::max(1.0, s * 0.07), kPaintInk);
        p.Stroke(cx, cy + s * (0.18 + bend), cx + s * 0.2, cy + s * 0.18, std::max(1.0, s * 0.07), kPaintInk);
        break;
    }
    case EIcon::StandingEnemy:
    case EIcon::StandingWary:
    case EIcon::StandingFriendly:
    case EIcon::StandingAlly:
    {
        // A shield of the standing's colour with as many bars as the standing's rank.
        const int level = static_cast<int>(icon) - static_cast<int>(EIcon::StandingEnemy);
        const std::uint32_t colours[] = {0xFFC02020u, 0xFFD07020u, 0xFF90B830u, 0xFF30A040u};
        const std::vector<SSpot> shield = {
            {w * 0.1, h * 0.06}, {w * 0.9, h * 0.06}, {w * 0.9, h * 0.5}, {cx, h * 0.96}, {w * 0.1, h * 0.5}};
        // The larger shield in ink lies under a smaller coloured one, and what stays visible of it
        // is the outline.
        p.Polygon(shield, kPaintInk);
        p.Polygon(
            {{w * 0.18, h * 0.13}, {w * 0.82, h * 0.13}, {w * 0.82, h * 0.48}, {cx, h * 0.85}, {w * 0.18, h * 0.48}},
            colours[level]);
        for (int bar = 0; bar <= level; ++bar)
            p.Box(w * 0.3, h * (0.2 + 0.14 * bar), w * 0.4, std::max(1.0, h * 0.08), kPaintWhite);
        break;
    }
    case EIcon::Fed:    // a full bowl
    case EIcon::Hungry: // an empty one
        p.Polygon({{w * 0.1, h * 0.45}, {w * 0.9, h * 0.45}, {w * 0.7, h * 0.85}, {w * 0.3, h * 0.85}}, kPaintWood);
        // Both states share the bowl: food heaped in it means fed, a red stroke across it means
        // hungry.
        if (icon == EIcon::Fed)
            p.Ellipse(cx, h * 0.45, w * 0.36, h * 0.18, 0xFFE8C070u);
        else
            p.Stroke(w * 0.2, h * 0.15, w * 0.8, h * 0.95, std::max(1.0, s * 0.1), 0xFFC02020u);
        break;
    }
    return p;
}

// Paints one of the logos at a fixed 64 x 64, with coordinates in plain pixels. Numbers past the
// last logo start again from the first, but the number must not be negative, since the remainder
// indexes the grounds. That table needs a colour for each remainder that kPaintedLogos allows.
CPainting PaintLogo(std::int32_t logo)
{
    static const std::uint32_t grounds[] = {0xFF1A3A8Au, 0xFF8A1A1Au, 0xFF2A6A3Au, 0xFF1A6A8Au};
    // Cream, not white: the new game shows the logos with white as their clear colour.
    CPainting p(64, 64, grounds[logo % kPaintedLogos]);
    p.Ring(32, 32, 29, 3, kPaintGold);
    switch (logo % kPaintedLogos)
    {
    case 0: // an anchor
        p.Stroke(32, 14, 32, 50, 5, kPaintSail);
        p.Ring(32, 12, 4, 3, kPaintSail);
        p.Stroke(22, 22, 42, 22, 4, kPaintSail);
        p.Stroke(32, 50, 18, 40, 4, kPaintSail);
        p.Stroke(32, 50, 46, 40, 4, kPaintSail);
        break;
    case 1: // a compass rose
        p.Polygon({{32, 8}, {37, 27}, {32, 32}, {27, 27}}, kPaintSail);
        p.Polygon({{32, 56}, {37, 37}, {32, 32}, {27, 37}}, kPaintSail);
        p.Polygon({{8, 32}, {27, 27}, {32, 32}, {27, 37}}, kPaintSail);
        p.Polygon({{56, 32}, {37, 27}, {32, 32}, {37, 37}}, kPaintSail);
        p.Ellipse(32, 32, 4, 4, kPaintGold);
        break;
    case 2: // a crown
        p.Polygon({{14, 44}, {14, 22}, {23, 32}, {32, 16}, {41, 32}, {50, 22}, {50, 44}}, kPaintGold);
        p.Box(14, 44, 36, 6, kPaintGold);
        break;
    default: // a dolphin
        p.Polygon({{10, 38}, {20, 26}, {36, 22}, {50, 28}, {54, 36}, {44, 34}, {30, 40}, {18, 44}}, kPaintSail);
        p.Polygon({{36, 22}, {34, 14}, {42, 22}}, kPaintSail);
        p.Polygon({{10, 38}, {4, 32}, {6, 46}}, kPaintSail);
        break;
    }
    return p;
}
} // namespace NSampleWorld
