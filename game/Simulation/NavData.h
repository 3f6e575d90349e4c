#pragma once

#include "SeaPoint.h"

#include <cstdint>
#include <functional>
#include <string>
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
    bool IsWaterXY(std::int32_t x, std::int32_t y, std::int32_t mode) const;
    bool LineOfSight(SeaPoint a, SeaPoint b) const;
    bool SnapToWater(SeaPoint& p, std::int32_t radius) const;
    void FindBestNodePair(SeaPoint start, SeaPoint goal, std::uint16_t& outA, std::uint16_t& outB) const;
    bool FindRoute(const CRoutePoints& waypoints, CRoutePoints*& outRoute);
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
    bool CoarseLand(std::int32_t index) const;
    bool Fail(const std::string& message);
    void FreeGrids();

    std::string m_lastError;
};
