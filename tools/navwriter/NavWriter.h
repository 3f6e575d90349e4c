#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// Makes the five navigation files from a land mask given as text, one character per coarse cell (8 x 8 map
// units), one line per row:
//   '#' land, '.' water, 'N' water with a navigation node on it.
// Nodes are numbered in reading order. Two nodes are neighbours when the straight line between their cells
// keeps almost half a cell clear of land; the node-pair table holds the shortest paths over these links.
class CNavWriter
{
public:
    struct Node
    {
        std::int16_t x;
        std::int16_t y;
    };

    struct Files
    {
        std::vector<std::uint8_t> navMatrix;
        std::vector<std::uint8_t> navVec;
        std::vector<std::uint8_t> matrixInt;
        std::vector<std::uint8_t> junction; // empty without region grid
        std::vector<std::uint8_t> playerNav;
    };

    // Throws std::invalid_argument for ragged rows, unknown characters, an empty mask or one larger than the
    // sea map. With a scale, each character stands for scale x scale coarse cells and a node sits on the middle
    // cell of its block, so a small mask can cover the whole chart.
    static CNavWriter FromText(const std::string& text, std::int32_t scale = 1);

    std::int16_t Width() const { return m_width; }
    std::int16_t Height() const { return m_height; }
    bool IsLand(std::int32_t x, std::int32_t y) const { return m_land[y * m_width + x]; }
    const std::vector<Node>& Nodes() const { return m_nodes; }

    // A region grid of g rows and h columns makes nac_junction.dat; 0 leaves it out.
    Files Build(std::uint8_t regionRows = 0, std::uint8_t regionCols = 0) const;

    // Writes the files present into folder/NavData/.
    static void Write(const Files& files, const std::string& folder);

    bool Clear(Node a, Node b) const;
    // Rounded 16.16 length between two coarse points.
    static std::uint32_t Distance(Node a, Node b);

private:
    std::int16_t m_width = 0;
    std::int16_t m_height = 0;
    std::vector<bool> m_land;
    std::vector<Node> m_nodes;
};
