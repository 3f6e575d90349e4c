#pragma once

// The sample world's drawn pictures: pictograms, ships, faces, flags, a ship's wheel and the players' logos,
// painted with a few smoothed shapes on pictures of ARGB pixels, row by row.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace NSampleWorld
{
struct SSpot
{
    double x = 0.0;
    double y = 0.0;
};

class CPainting
{
public:
    CPainting(std::int32_t width, std::int32_t height, std::uint32_t ground = 0);
    std::int32_t Width() const { return m_width; }
    std::int32_t Height() const { return m_height; }
    // Outside the picture: clear.
    std::uint32_t At(std::int32_t x, std::int32_t y) const;
    const std::vector<std::uint32_t>& Pixels() const { return m_pixels; }

    // Each shape lays its colour over what lies below, by how much of each pixel it covers; places are in pixels
    // from the picture's top left corner.
    void Polygon(const std::vector<SSpot>& corners, std::uint32_t colour);
    void Ellipse(double cx, double cy, double rx, double ry, std::uint32_t colour);
    void Ring(double cx, double cy, double radius, double width, std::uint32_t colour);
    // A stroke with round ends.
    void Stroke(double x0, double y0, double x1, double y1, double width, std::uint32_t colour);
    void Box(double x, double y, double width, double height, std::uint32_t colour);
    // Another picture laid over this one with its top left corner at the place.
    void Lay(const CPainting& other, std::int32_t x, std::int32_t y);
    // The colour over one pixel by its coverage, 0 to 255.
    void Mix(std::int32_t x, std::int32_t y, std::uint32_t colour, std::uint32_t covered);

private:
    std::int32_t m_width;
    std::int32_t m_height;
    std::vector<std::uint32_t> m_pixels;
};

// Colours the painted pictures are made of, which their screens' tests look for.
constexpr std::uint32_t kPaintedHull = 0xFF7A4E28u;
constexpr std::uint32_t kPaintedIron = 0xFF404448u;
constexpr std::uint32_t kPaintedShirt = 0xFF2A4A8Au;
constexpr std::uint32_t kPaintedPirateFlag = 0xFF141414u;

// The colour with its brightness scaled by a percentage.
std::uint32_t Tinted(std::uint32_t colour, std::int32_t percent);

// The centre buttons' symbols by their place in the symbol table: a pictogram of what the button does, white
// on a disc of the colour.
CPainting PaintSymbol(std::size_t symbol, std::int32_t size, std::uint32_t disc);
constexpr std::size_t kPaintedSymbols = 28;
// The top bar's fold arrow: no disc, only the arrow at the picture's left edge.
constexpr std::size_t kFoldArrowSymbol = 13;

// A ship of a type 0 to 13 seen from the side, filling the picture, on a clear ground.
CPainting PaintShip(std::int32_t type, std::int32_t width, std::int32_t height);

// A person's face and shoulders, by portrait number, over a ground of the colour.
CPainting PaintFace(std::int32_t portrait, std::int32_t size, std::uint32_t ground);

// The game start's ship's wheel, turned a fifth of the angle between two spokes a frame.
CPainting PaintWheel(std::int32_t frame, std::int32_t size);
constexpr std::int32_t kWheelFrames = 5;

// A nation's flag, England, France, Holland, Spain and then the pirates' black one.
CPainting PaintFlag(std::int32_t nation, std::int32_t width, std::int32_t height);

// The small pictures beside the figures of ships and convoys.
enum class EIcon
{
    Crew,
    Cannon,
    Speed,
    ChainShot,
    Ball,
    GrapeShot,
    Cargo,
    Barrel,
    Coin,
    People,
    MoraleLow,
    MoraleFair,
    MoraleHigh,
    Fed,
    Hungry,
    // A nation's four standings with the player: enemy, wary, friendly, ally.
    StandingEnemy,
    StandingWary,
    StandingFriendly,
    StandingAlly,
};
CPainting PaintIcon(EIcon icon, std::int32_t width, std::int32_t height);

// The players' logos: an anchor, a compass rose, a crown and a dolphin.
CPainting PaintLogo(std::int32_t logo);
constexpr std::int32_t kPaintedLogos = 4;
} // namespace NSampleWorld
