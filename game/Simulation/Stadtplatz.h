#pragma once

#include <array>
#include <cstddef>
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

    // A grid of GridSize cells. A cell that a step leads to outside the grid is none, so that the steps of a
    // building at the square's edge never reach memory beside it.
    struct Cells
    {
        std::uint8_t* data = nullptr;
        std::uint8_t* At(std::int64_t c) const
        {
            return data != nullptr && c >= 0 && c < static_cast<std::int64_t>(GridSize) ? data + c : nullptr;
        }
    };

    CStadtplatz();

    void Release();

    // The square of layout file n, or the default square when the file is missing, too short or damaged.
    void LoadLayout(std::uint8_t number);
    void BuildDefault(std::uint8_t number);
    // The cells of the outer rows and of the seam between two rows become border, except kind 14.
    void MarkBorder();

    // The three cells of a square stand get or lose their reservation bit.
    void ReserveStand(std::int32_t row, std::int32_t col);
    void ReleaseStand(std::int32_t row, std::int32_t col);
    // Open ground again where a building of 6 x 6 cells, or a town's house, stood.
    void ClearArea(std::int32_t row, std::int32_t col);
    void ClearHouse(std::int32_t row, std::int32_t col);
    static void ReserveStand(Cells cells, std::int32_t row, std::int32_t col);
    static void ReleaseStand(Cells cells, std::int32_t row, std::int32_t col);
    static void ClearArea(Cells cells, std::int32_t row, std::int32_t col);
    static void ClearHouse(Cells cells, std::int32_t row, std::int32_t col);
    // The ground a building takes is not kept in the grid.
    void ReserveArea(std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}
    // Buildings are not placed on the grid: every place is (0, 0). FindPlace refuses only when both flags are
    // set.
    bool FindPlace(std::uint8_t& row, std::uint8_t& col, bool flagA, bool flagB) const;
    bool FindPlaceSimple(std::uint8_t& row, std::uint8_t& col) const;

    Cells GetCells() { return {grid.size() == GridSize ? grid.data() : nullptr}; }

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
