#pragma once

#include <array>
#include <cstdint>
#include <vector>

class CByteReader;
class CByteWriter;

// The ground of a town: a grid of 226 x 128 cells with a few named spots. The layout files and the save share
// one record format.
class CStadtplatz
{
public:
    static constexpr int Columns = 226;
    static constexpr int Rows = 128;
    static constexpr std::size_t GridSize = Columns * Rows;
    static constexpr int MaxPath = 32;
    static constexpr int LayoutCount = 20;
    static constexpr std::uint8_t RecordVersion = 2;

    using Spot = std::array<std::uint8_t, 4>;

    CStadtplatz();

    void Release();

    std::uint32_t GetSaveSize() const;
    void Save(CByteWriter& out) const;
    // Throws CExeptInfo on a short record, a path longer than the list or an unknown grid marker; the square is
    // then unchanged.
    void Load(CByteReader& in);

    std::uint8_t GetLayoutNumber() const { return centre[2]; }
    std::uint8_t GetSeaDirection() const { return seaDirection; }

    Spot centre;
    std::array<Spot, 3> points;
    std::array<Spot, 4> corners;
    std::array<Spot, 8> houseSpots;
    std::array<Spot, 5> extraSpots;
    std::uint32_t spareWord = 0xFFFFFFFF;
    std::vector<std::uint8_t> grid; // empty: no grid
    std::uint8_t byteA = 255;
    std::uint8_t byteB = 255;
    std::uint8_t pathCount = 0;
    std::uint8_t seaDirection = 255;
    std::array<std::array<std::uint8_t, 2>, MaxPath> path;
};
