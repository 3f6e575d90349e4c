#pragma once

#include "SeaMap.h"
#include "SeaPoint.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class CRoutePoints;

// One record of the precomputed shortest paths between two navigation nodes.
struct NavNodePair
{
    std::uint32_t cost = 0; // 16.16 coarse units
    std::uint16_t next = 0; // the node after a on the path to b
};

// The sea map's navigation data: water tests, line of sight and route search over the node graph, with a
// cache of town-to-town routes shared by every object that sails them.
class CNavData
{
public:
    static constexpr std::int32_t FINE_GRID_WIDTH = 4864;
    static constexpr std::int32_t FINE_GRID_HEIGHT = 3840;

    CNavData();
    virtual ~CNavData();
    CNavData(const CNavData&) = delete;
    CNavData& operator=(const CNavData&) = delete;

    // Hands the whole content of a file of the game's archive, false when it cannot be read.
    using FileSource = std::function<bool(const std::string& name, std::vector<std::uint8_t>& content)>;

    // All or nothing: on any failure the data is cleared again and the error says which file failed.
    bool Load();
    bool LoadFrom(const FileSource& source);
    void Clear();
    const std::string& LastError() const { return m_lastError; }

    void FreeTownRoutes();
    void ResetTownRoutes();
    void ResizeTownRoutes();

    bool IsWater(SeaPoint p, std::int32_t mode) const { return IsWaterXY(p.x, p.y, mode); }
    inline bool IsWaterXY(std::int32_t x, std::int32_t y, std::int32_t mode) const;
    bool LineOfSight(SeaPoint a, SeaPoint b) const;
    bool SnapToWater(SeaPoint& p, std::int32_t radius) const;
    void FindBestNodePair(SeaPoint start, SeaPoint goal, std::uint16_t& outA, std::uint16_t& outB) const;
    bool FindRoute(const CRoutePoints& waypoints, CRoutePoints*& outRoute);
    // Whether the route search finds a way by water between the two points of the map, which a course needs.
    bool HasSeaWay(SeaPoint from, SeaPoint to) const;
    static void AddCorner(SeaPoint a, SeaPoint b, SeaPoint c, CRoutePoints& out, bool skipFirst);
    std::uint32_t TownAt(SeaPoint p) const;
    void BuildTownRoute(std::uint32_t i, std::uint32_t j);
    void RandomSeaPoint(SeaPoint& out, std::uint16_t r1, std::uint16_t r2) const;
    bool PointAlongRoute(SeaPoint from, SeaPoint to, std::uint32_t percent, SeaPoint& out);

    bool IsLoaded() const { return loaded; }
    std::int16_t NodeCount() const { return nodeCount; }
    SeaPoint Node(std::int32_t i) const { return nodes[i]; }
    const NavNodePair& Pair(std::int32_t a, std::int32_t b) const { return nodeMatrix[a][b]; }
    const CRoutePoints* CachedTownRoute(std::uint32_t i, std::uint32_t j) const;
    // How often the node-pair search was asked, and how often it answered from what it kept: both only count up.
    std::uint64_t NodePairSearches() const { return m_pairSearches; }
    std::uint64_t NodePairSearchesKept() const { return m_pairSearchesKept; }

    NavNodePair** nodeMatrix = nullptr;
    SeaPoint* nodes = nullptr;
    std::uint8_t* waterBits = nullptr;
    std::int16_t gridWidth = 0;
    std::int16_t gridHeight = 0;
    std::int16_t nodeCount = 0;
    std::uint8_t* junctionBits = nullptr;
    std::uint8_t junctionRows = 0;
    std::uint8_t junctionCols = 0;
    CRoutePoints** townRoutes = nullptr;
    std::uint16_t townRouteSide = 0;
    bool loaded = false;
    std::uint8_t* fineWaterBits = nullptr;

private:
    // The water bits are read inline: every step of every ship at sea and every cell of a line of sight asks them.
    static bool BitOf(const std::uint8_t* bits, std::size_t i) { return (bits[i / 8] >> (7 - (i % 8))) & 1; }
    bool CoarseLand(std::int32_t index) const { return BitOf(waterBits, static_cast<std::size_t>(index)); }
    bool FineLand(std::int32_t x, std::int32_t y) const
    {
        return BitOf(fineWaterBits, static_cast<std::size_t>(y / 2) * FINE_GRID_WIDTH + x / 2);
    }
    bool Fail(const std::string& message);
    void FreeGrids();
    // The land cells of the coarse grid above and left of each corner, (gridWidth + 1) a row: a line of sight
    // whose whole box of cells is water passes without its walk, which tests cells of that box alone.
    std::vector<std::uint32_t> m_landBefore;
    void CountLand();
    bool BoxIsWater(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) const
    {
        const std::size_t row = static_cast<std::size_t>(gridWidth) + 1;
        const std::uint32_t* c = m_landBefore.data();
        const std::size_t top = static_cast<std::size_t>(y0) * row;
        const std::size_t bottom = static_cast<std::size_t>(y1 + 1) * row;
        return c[bottom + x1 + 1] - c[bottom + x0] - c[top + x1 + 1] + c[top + x0] == 0;
    }

    struct SNodeCandidate
    {
        std::uint32_t distance;
        std::uint16_t node;
        // Whether the node is in sight of the cell, asked only when the search comes to the node: -1 not yet.
        std::int8_t sight;
    };
    // Every node by its distance from a coarse cell, nearest first.
    std::vector<SNodeCandidate>& NodesByDistance(SeaPoint p) const;
    bool InSight(SeaPoint p, SNodeCandidate& candidate) const;

    // The node search answers only from the loaded data, and ships that plan from the same cells ask it again and
    // again; so its answers, and the nodes of each cell with the lines of sight asked so far, are kept until the
    // data changes or a store passes its bound.
    static constexpr std::size_t MaxRememberedAnswers = 8192;
    // A store of 2048 cells was emptied every few weeks of play, and nearly every search made both its lists again.
    static constexpr std::size_t MaxRememberedCells = 8192;
    mutable std::unordered_map<std::uint32_t, std::vector<SNodeCandidate>> m_cellNodes;
    mutable std::unordered_map<std::uint64_t, std::uint32_t> m_bestPairs;
    // Whether no pair's path costs less than the straight line between its nodes, by more than a coarse cell:
    // then a start node whose leg and straight line to the goal alone cost more than the best pair so far cannot
    // win, and its line of sight need not be asked. Every pair is checked at the first search after a load.
    enum class EStraightPaths : std::uint8_t
    {
        NotChecked,
        Hold,
        Fail
    };
    mutable EStraightPaths m_straightPaths = EStraightPaths::NotChecked;
    bool PathsAtLeastStraight() const;
    mutable std::uint64_t m_pairSearches = 0;
    mutable std::uint64_t m_pairSearchesKept = 0;

    std::string m_lastError;
};

bool CNavData::IsWaterXY(std::int32_t x, std::int32_t y, std::int32_t mode) const
{
    // Without navigation data the sea is open everywhere on the map, as the straight routes assume.
    if (!loaded)
    {
        return x >= 0 && y >= 0 && x < SeaMapWidth && y < SeaMapHeight;
    }
    if (mode == 0 || !fineWaterBits)
    {
        if (x < 0 || y < 0 || x / 8 >= gridWidth || y / 8 >= gridHeight)
        {
            return false;
        }
        return !CoarseLand(x / 8 + gridWidth * (y / 8));
    }
    if (x < 0 || y < 0 || x >= SeaMapWidth || y >= SeaMapHeight)
    {
        return false;
    }
    return !FineLand(x, y);
}
