/*
 * Finds sea routes between map points. Loading fills a water grid, a table of nodes and, for each
 * pair of nodes, a path cost and next step; the route calls then work on grid cells eight map
 * units wide. A query snaps both ends to water, tries the straight line, and otherwise searches
 * for the cheapest pair of nodes in sight, follows the next steps between them and cuts the
 * corners. Node lists and best pairs found on the way are remembered until the grids are freed.
 * Routes between towns are kept in a separate table, which ResetTownRoutes or ResizeTownRoutes
 * must size before FindRoute can use it.
 */
#include "NavData.h"

#include "ArchiveFile.h"

#include "ByteReader.h"
#include "RoutePoints.h"
#include "SeaMap.h"
#include "SeaWorld.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace
{
constexpr const char* NAV_MATRIX = "NavData/nav_matrix.dat";
constexpr const char* NAV_VEC = "NavData/nav_vec.dat";
constexpr const char* MATRIX_INT = "NavData/matrix_int.dat";
constexpr const char* NAC_JUNCTION = "NavData/nac_junction.dat";
constexpr const char* PLAYER_NAV = "NavData/player_nav.dat";

// Counted in coarse cells, so a point may be moved by up to 800 map units along either axis.
constexpr std::int32_t SNAP_RADIUS = 100;
// Lies above any 16-bit table side, so it fails the bounds checks on the town route table and
// cannot be mistaken for a town index.
constexpr std::uint32_t NO_TOWN = 16777215;
constexpr std::size_t FINE_GRID_BYTES =
    static_cast<std::size_t>(CNavData::FINE_GRID_WIDTH) * CNavData::FINE_GRID_HEIGHT / 8;

// The highest bit of a byte comes first: i = 10 reads byte 1 shifted right by 5.
bool BitSet(const std::uint8_t* bits, std::size_t i)
{
    return (bits[i / 8] >> (7 - (i % 8))) & 1;
}

// False when the file cannot be opened or gives fewer bytes than its length. An empty file counts
// as read; refusing it is left to the parsing in LoadFrom.
bool ReadArchiveFile(const std::string& name, std::vector<std::uint8_t>& content)
{
    ArchiveFile file;
    if (!file.Open(name.c_str()))
    {
        return false;
    }
    const std::uint32_t length = file.GetLength();
    content.assign(length, 0);
    const std::uint32_t got = length ? file.Read(content.data(), length) : 0;
    file.Close();
    return got == length;
}

// The division drops the remainder, so 805 becomes cell 100 and MapPoint gives back 800, not 805.
SeaPoint Coarse(SeaPoint p)
{
    return SeaPoint{static_cast<std::int16_t>(p.x / 8), static_cast<std::int16_t>(p.y / 8)};
}

// The product must fit 16 bits, which holds for cells from -4096 to 4095.
SeaPoint MapPoint(SeaPoint coarse)
{
    return SeaPoint{static_cast<std::int16_t>(coarse.x * 8), static_cast<std::int16_t>(coarse.y * 8)};
}

// The root rounded down: 24 gives 4. The floating-point root is just a first guess that may be off
// for large values, and the two loops move it to the exact whole number.
std::uint64_t ISqrt(std::uint64_t v)
{
    std::uint64_t r = static_cast<std::uint64_t>(std::sqrt(static_cast<long double>(v)));
    while (r * r > v)
    {
        --r;
    }
    while ((r + 1) * (r + 1) <= v)
    {
        ++r;
    }
    return r;
}

// A 16.16 distance between two coarse points, rounded to nearest.
std::uint32_t NodeDistance(SeaPoint a, SeaPoint b)
{
    const std::int64_t dx = a.x - b.x;
    const std::int64_t dy = a.y - b.y;
    // Shifting by 32 bits before taking the root scales the result by 65536: dx 3 and dy 4 give 5
    // * 65536 = 327680. The sum of squares must stay below 2^32, or its top bits are lost.
    const std::uint64_t v = static_cast<std::uint64_t>(dx * dx + dy * dy) << 32;
    std::uint64_t r = ISqrt(v);
    // r is the root rounded down. (r + 0.5) squared is r * r + r + 0.25, so a remainder above r
    // means the true root is nearer to r + 1.
    if (v - r * r > r)
    {
        ++r;
    }
    return static_cast<std::uint32_t>(r);
}

// A coarse cell in 16.16: more than the rounding of any sum of rounded distances between the nodes.
constexpr std::uint64_t StraightSlack = 65536;

// Each coordinate passes through 16 unsigned bits first, so that a negative x does not spread its
// sign into the half that holds y. The cell (3, 2) gives 2 * 65536 + 3 = 131075.
std::uint32_t NavCellKey(SeaPoint p)
{
    return static_cast<std::uint32_t>(static_cast<std::uint16_t>(p.x)) |
           static_cast<std::uint32_t>(static_cast<std::uint16_t>(p.y)) << 16;
}
} // namespace

CNavData::CNavData()
{
    Clear();
}

CNavData::~CNavData()
{
    Clear();
}

// Drops what the files gave together with everything worked out from it: the node lists, the best
// pairs, the land counts and the result of the path check. None of these may outlive the grids
// they came from. The town routes are left alone.
void CNavData::FreeGrids()
{
    m_cellNodes.clear();
    m_bestPairs.clear();
    if (nodeMatrix)
    {
        for (std::int32_t i = 0; i < nodeCount; ++i)
        {
            // Needs the old nodeCount, which is therefore zeroed further down. After a load that
            // stopped halfway the rows not yet made are null, and deleting null does nothing.
            delete[] nodeMatrix[i];
        }
        delete[] nodeMatrix;
        nodeMatrix = nullptr;
    }
    delete[] nodes;
    nodes = nullptr;
    delete[] waterBits;
    waterBits = nullptr;
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    std::vector<std::uint32_t>().swap(m_landBefore);
    delete[] junctionBits;
    junctionBits = nullptr;
    delete[] fineWaterBits;
    fineWaterBits = nullptr;
    gridWidth = gridHeight = nodeCount = 0;
    m_straightPaths = EStraightPaths::NotChecked;
    junctionRows = junctionCols = 0;
}

// Unlike a new load, this also throws away the stored town routes.
void CNavData::Clear()
{
    FreeGrids();
    FreeTownRoutes();
    loaded = false;
}

// Returns false so that a loading step can leave with its message in one statement. The grids read
// so far are freed, which keeps a half-loaded object from being used.
bool CNavData::Fail(const std::string& message)
{
    m_lastError = message;
    FreeGrids();
    loaded = false;
    return false;
}

bool CNavData::Load()
{
    return LoadFrom(ReadArchiveFile);
}

// A file shorter than its header asks for is refused; bytes beyond what it asks for are not read. Either every
// file is taken or the object is left empty.
bool CNavData::LoadFrom(const FileSource& source)
{
    FreeGrids();
    loaded = false;
    m_lastError.clear();
    std::vector<std::uint8_t> content;
    // Names the file being parsed so that the handler at the end can report which one ended early.
    // It has to move on before the next file is parsed.
    const char* current = NAV_MATRIX;

    try
    {
        if (!source(NAV_MATRIX, content))
        {
            return Fail(std::string("navigation data: cannot read ") + NAV_MATRIX);
        }
        {
            CByteReader r(content);
            const std::int16_t w = r.I16();
            const std::int16_t h = r.I16();
            if (w <= 0 || h <= 0)
            {
                return Fail(std::string(NAV_MATRIX) + ": grid size " + std::to_string(w) + " x " + std::to_string(h) +
                            " is not positive");
            }
            // One bit a cell, rounded up to whole bytes, with no padding between rows: 10 x 3
            // cells are 30 bits and take 4 bytes.
            const std::size_t bytes = (static_cast<std::size_t>(w) * h + 7) / 8;
            if (r.Remaining() < bytes)
            {
                return Fail(std::string(NAV_MATRIX) + ": " + std::to_string(r.Remaining()) +
                            " grid bytes where the size asks for " + std::to_string(bytes));
            }
            gridWidth = w;
            gridHeight = h;
            waterBits = new std::uint8_t[bytes];
            r.Bytes(waterBits, bytes);
            // Reads the grid cell by cell, so the size and the bits must both be in place by now.
            CountLand();
        }

        current = NAV_VEC;
        if (!source(NAV_VEC, content))
        {
            return Fail(std::string("navigation data: cannot read ") + NAV_VEC);
        }
        {
            CByteReader r(content);
            const std::int16_t n = r.I16();
            // The value is not used, but it has to be read past for the node positions to start at
            // the right byte.
            r.I16();
            if (n <= 0)
            {
                return Fail(std::string(NAV_VEC) + ": node count " + std::to_string(n) + " is not positive");
            }
            if (r.Remaining() < static_cast<std::size_t>(n) * 4)
            {
                return Fail(std::string(NAV_VEC) + ": " + std::to_string(r.Remaining()) + " node bytes for " +
                            std::to_string(n) + " nodes");
            }
            nodes = new SeaPoint[n];
            for (std::int16_t i = 0; i < n; ++i)
            {
                nodes[i] = SeaPoint::Unpack(r.U32());
            }
            nodeCount = n;
        }

        current = MATRIX_INT;
        if (!source(MATRIX_INT, content))
        {
            return Fail(std::string("navigation data: cannot read ") + MATRIX_INT);
        }
        {
            const std::size_t n = static_cast<std::size_t>(nodeCount);
            // Six bytes a pair, four for the cost and two for the next step: 100 nodes need 60000
            // bytes.
            if (content.size() < n * n * 6)
            {
                return Fail(std::string(MATRIX_INT) + ": " + std::to_string(content.size()) + " bytes for " +
                            std::to_string(n) + " x " + std::to_string(n) + " node pairs");
            }
            CByteReader r(content);
            // The trailing parentheses set the row pointers to null, which FreeGrids relies on if
            // a bad pair ends the load before all rows are made.
            nodeMatrix = new NavNodePair*[n]();
            for (std::size_t a = 0; a < n; ++a)
            {
                nodeMatrix[a] = new NavNodePair[n];
                for (std::size_t b = 0; b < n; ++b)
                {
                    nodeMatrix[a][b].cost = r.U32();
                    nodeMatrix[a][b].next = r.U16();
                    // A path step outside the node table would send every route walk astray.
                    if (nodeMatrix[a][b].next >= n)
                    {
                        return Fail(std::string(MATRIX_INT) + ": pair " + std::to_string(a) + ", " + std::to_string(b) +
                                    " names node " + std::to_string(nodeMatrix[a][b].next));
                    }
                }
            }
        }

        current = NAC_JUNCTION;
        // This file and the next may be absent: loading then goes on and the pointer stays null.
        // One that is present but too short still fails the whole load.
        if (source(NAC_JUNCTION, content))
        {
            CByteReader r(content);
            const std::uint8_t h = r.U8();
            const std::uint8_t g = r.U8();
            if (g == 0 || h == 0)
            {
                return Fail(std::string(NAC_JUNCTION) + ": empty region grid");
            }
            // One bit for each ordered pair of regions: a grid of 4 by 5 has 20 regions, so 400
            // bits or 50 bytes.
            const std::size_t bytes = (static_cast<std::size_t>(g) * g * h * h + 7) / 8;
            if (r.Remaining() < bytes)
            {
                return Fail(std::string(NAC_JUNCTION) + ": " + std::to_string(r.Remaining()) +
                            " region bytes where the size asks for " + std::to_string(bytes));
            }
            junctionCols = h;
            junctionRows = g;
            junctionBits = new std::uint8_t[bytes];
            r.Bytes(junctionBits, bytes);
        }

        current = PLAYER_NAV;
        if (source(PLAYER_NAV, content))
        {
            if (content.size() < FINE_GRID_BYTES)
            {
                return Fail(std::string(PLAYER_NAV) + ": " + std::to_string(content.size()) +
                            " bytes where the fine grid has " + std::to_string(FINE_GRID_BYTES));
            }
            fineWaterBits = new std::uint8_t[FINE_GRID_BYTES];
            CByteReader(content).Bytes(fineWaterBits, FINE_GRID_BYTES);
        }
    }
    catch (const CByteReaderOverrun& e)
    {
        return Fail(std::string(current) + ": file too short: " + e.what());
    }

    // Set last, after all files are taken. Until then LineOfSight and HasSeaWay answer yes and
    // FindRoute hands back a copy of its waypoints.
    loaded = true;
    return true;
}

// The table owns its routes; pairs without one hold null. With the side at 0 the bounds checks
// elsewhere turn down any index.
void CNavData::FreeTownRoutes()
{
    if (townRoutes)
    {
        const std::size_t n = static_cast<std::size_t>(townRouteSide) * townRouteSide;
        for (std::size_t i = 0; i < n; ++i)
        {
            delete townRoutes[i];
        }
        delete[] townRoutes;
        townRoutes = nullptr;
    }
    townRouteSide = 0;
}

// Starts an empty table for the present number of towns. FindRoute fills the entries as pairs are
// asked for.
void CNavData::ResetTownRoutes()
{
    FreeTownRoutes();
    const std::uint16_t side = NSeaWorld::TownCount();
    townRoutes = new CRoutePoints*[static_cast<std::size_t>(side) * side]();
    townRouteSide = side;
}

// Keeps the routes between towns that exist both before and after, and deletes the rest. The
// pointers must move because the row length changes: going from 3 to 4 towns, route (2, 1) moves
// from slot 7 to slot 9. Without an earlier table the side is 0 and the loops do nothing.
void CNavData::ResizeTownRoutes()
{
    const std::uint16_t side = NSeaWorld::TownCount();
    CRoutePoints** table = new CRoutePoints*[static_cast<std::size_t>(side) * side]();
    for (std::uint16_t i = 0; i < townRouteSide; ++i)
    {
        for (std::uint16_t j = 0; j < townRouteSide; ++j)
        {
            CRoutePoints*& old = townRoutes[i * townRouteSide + j];
            if (i < side && j < side)
            {
                table[i * side + j] = old;
            }
            else
            {
                delete old;
            }
            old = nullptr;
        }
    }
    delete[] townRoutes;
    townRoutes = table;
    townRouteSide = side;
}

// Null means that no route is stored for the pair. The route stays the table's property, and the
// pointer ends when that entry is rebuilt or the table is freed.
const CRoutePoints* CNavData::CachedTownRoute(std::uint32_t i, std::uint32_t j) const
{
    if (!townRoutes || i >= townRouteSide || j >= townRouteSide)
    {
        return nullptr;
    }
    return townRoutes[i * townRouteSide + j];
}

// Builds a table of running sums with an extra row and column of zeros in front, so that the land
// cells in a box can be counted from four entries without special cases at the edges. In a 2 x 2
// grid with land just at (1, 0), entries 5 and 8 of the nine become 1.
void CNavData::CountLand()
{
    const std::size_t w = static_cast<std::size_t>(gridWidth);
    const std::size_t h = static_cast<std::size_t>(gridHeight);
    m_landBefore.assign((w + 1) * (h + 1), 0);
    for (std::size_t y = 0; y < h; ++y)
    {
        std::uint32_t inRow = 0;
        for (std::size_t x = 0; x < w; ++x)
        {
            inRow += CoarseLand(static_cast<std::int32_t>(x + w * y)) ? 1 : 0;
            // The entry above already holds the rows before this one, so adding the land of this
            // row up to x gives the whole rectangle from the origin.
            m_landBefore[(y + 1) * (w + 1) + x + 1] = m_landBefore[y * (w + 1) + x + 1] + inRow;
        }
    }
}

// Takes coarse cells, not map points. The cheap tests come first: the region table can rule a line
// out, a box without land can accept it, and the cell walk decides what is left. A point always
// sees itself, even on land or outside the grid.
bool CNavData::LineOfSight(SeaPoint a, SeaPoint b) const
{
    if (a == b)
    {
        return true;
    }
    if (!loaded)
    {
        return true;
    }
    const std::int32_t w = gridWidth;
    const std::int32_t h = gridHeight;
    // Ends outside the grid have no cells to walk.
    if (a.x < 0 || a.y < 0 || b.x < 0 || b.y < 0 || a.x >= w || b.x >= w || a.y >= h || b.y >= h)
    {
        return false;
    }
    if (junctionBits)
    {
        const std::int32_t g = junctionRows;
        const std::int32_t hc = junctionCols;
        // Scales a cell to its region: with a grid 800 wide and 16 columns, x = 430 falls in
        // column 6880 / 800 = 8. A clear bit for the two regions rules out sight between any of
        // their cells.
        auto region = [&](SeaPoint p) { return ((g * p.y) / h) * hc + (hc * p.x) / w; };
        if (!BitSet(junctionBits, static_cast<std::size_t>(region(b) * (g * hc) + region(a))))
        {
            return false;
        }
    }

    // The walk below never leaves the rectangle spanned by the two ends, so it has nothing to find
    // when that rectangle holds no land.
    if (BoxIsWater(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)))
    {
        return true;
    }

    const std::int32_t dx = a.x - b.x;
    const std::int32_t dy = a.y - b.y;
    const std::int32_t adx = std::abs(dx);
    const std::int32_t ady = std::abs(dy);
    const std::int32_t sx = dx > 0 ? 1 : (dx < 0 ? -1 : 0);
    // A step in y is a whole row of the grid, so the walk can move a single index, starting at b
    // and heading for a.
    const std::int32_t sy = w * (dy > 0 ? 1 : (dy < 0 ? -1 : 0));
    std::int32_t index = b.x + w * b.y;

    // Walks the major axis one cell a step; at an exact corner crossing the line passes when either cell is
    // water.
    auto walk = [&](std::int32_t major, std::int32_t minor, std::int32_t majorStep, std::int32_t minorStep)
    {
        // The error is kept in units of half a cell over the major length, and starting at major
        // puts the switch to the next row halfway between two cells.
        std::int32_t e = major;
        // One step fewer than the distance: neither end cell is tested, so a caller that needs
        // water there must see to it first.
        for (std::int32_t i = 0; i < major - 1; ++i)
        {
            e += 2 * minor;
            index += majorStep;
            if (e < 2 * major)
            {
                if (CoarseLand(index))
                {
                    return false;
                }
            }
            else
            {
                e -= 2 * major;
                // Zero means that the line runs exactly between the two cells. From (0, 0) to (4,
                // 2) e goes from 4 to 8 and then to 0 on the first step, at height 0.5. If the
                // first cell is water the second is not asked; otherwise the second must be water.
                if (e != 0 || CoarseLand(index))
                {
                    index += minorStep;
                    if (CoarseLand(index))
                    {
                        return false;
                    }
                }
                else
                {
                    index += minorStep;
                }
            }
        }
        return true;
    };
    if (adx < ady)
    {
        return walk(ady, adx, sy, sx);
    }
    return walk(adx, ady, sx, sy);
}

// Moves p to the nearest water cell, searching square rings outwards. p changes on success alone;
// false means that it lies outside the grid or has no water within the radius.
bool CNavData::SnapToWater(SeaPoint& p, std::int32_t radius) const
{
    const std::int32_t w = gridWidth;
    const std::int32_t h = gridHeight;
    if (p.x < 0 || p.y < 0 || p.x >= w || p.y >= h)
    {
        return false;
    }
    if (!CoarseLand(p.x + w * p.y))
    {
        return true;
    }
    bool found = false;
    std::int32_t bestI = 0;
    std::int32_t bestJ = 0;
    std::int32_t bestD = 0;
    for (std::int32_t r = 1; r <= radius; ++r)
    {
        for (std::int32_t i = -r; i <= r; ++i)
        {
            for (std::int32_t j = -r; j <= r; ++j)
            {
                // Cells inside the ring were looked at with a smaller r.
                if (std::abs(i) != r && std::abs(j) != r)
                {
                    continue;
                }
                const std::int32_t cx = p.x + i;
                const std::int32_t cy = p.y + j;
                if (cx < 0 || cy < 0 || cx >= w || cy >= h || CoarseLand(cx + w * cy))
                {
                    continue;
                }
                const std::int32_t d = i * i + j * j;
                // Among cells equally near the first one met stays, which is the one with the
                // smaller x and then the smaller y. This keeps the result repeatable.
                if (!found || d < bestD)
                {
                    found = true;
                    bestI = i;
                    bestJ = j;
                    bestD = d;
                }
            }
        }
        // A ring's corners are farther away than the sides of the next ring. A hit at the corner
        // of ring 3 has a squared distance of 18, but ring 4 may offer 16, so one more ring is
        // searched. A hit of 9 on the side of ring 3 ends the search at once.
        if (found && bestD <= (r + 1) * (r + 1))
        {
            break;
        }
    }
    if (!found)
    {
        return false;
    }
    p.x = static_cast<std::int16_t>(p.x + bestI);
    p.y = static_cast<std::int16_t>(p.y + bestJ);
    return true;
}

namespace
{
// Affects speed alone; the search gives the same answer with any value.
constexpr std::size_t PairReadAhead = 8;
} // namespace

// Lists the nodes from nearest to farthest, at equal distance the higher index first;
// FindBestNodePair depends on this order to stop early. The list is made once for a cell and
// handed out by reference, so that sight answers found in one search serve the next.
std::vector<CNavData::SNodeCandidate>& CNavData::NodesByDistance(SeaPoint p) const
{
    auto [entry, added] = m_cellNodes.try_emplace(NavCellKey(p));
    std::vector<SNodeCandidate>& list = entry->second;
    if (!added)
    {
        return list;
    }
    list.reserve(static_cast<std::size_t>(std::max<std::int32_t>(nodeCount, 0)));
    for (std::int32_t k = 0; k < nodeCount; ++k)
    {
        list.push_back(SNodeCandidate{NodeDistance(p, nodes[k]), static_cast<std::uint16_t>(k), -1});
    }
    std::sort(list.begin(), list.end(),
              [](const SNodeCandidate& l, const SNodeCandidate& r)
              { return l.distance < r.distance || (l.distance == r.distance && l.node > r.node); });
    return list;
}

// A sight value of -1 means not asked yet. p must be the cell the candidate's list was made for,
// as the answer is stored without it.
bool CNavData::InSight(SeaPoint p, SNodeCandidate& candidate) const
{
    if (candidate.sight < 0)
    {
        candidate.sight = LineOfSight(p, nodes[candidate.node]) ? 1 : 0;
    }
    return candidate.sight != 0;
}

// Tells whether no stored path is shorter than the straight line between its nodes, allowing for
// rounding. It goes through all pairs, so it runs once and the result stands until the grids are
// freed. On failure the search just gives up one shortcut and remains correct.
bool CNavData::PathsAtLeastStraight() const
{
    if (m_straightPaths == EStraightPaths::NotChecked)
    {
        m_straightPaths = nodeMatrix != nullptr && nodes != nullptr ? EStraightPaths::Hold : EStraightPaths::Fail;
        for (std::int32_t a = 0; a < nodeCount && m_straightPaths == EStraightPaths::Hold; ++a)
        {
            for (std::int32_t b = 0; b < nodeCount; ++b)
            {
                // Added in 64 bits, so that a cost near the 32-bit limit does not wrap round to a
                // small number.
                if (std::uint64_t{nodeMatrix[a][b].cost} + StraightSlack < NodeDistance(nodes[a], nodes[b]))
                {
                    m_straightPaths = EStraightPaths::Fail;
                    break;
                }
            }
        }
    }
    return m_straightPaths == EStraightPaths::Hold;
}

// Both results stay 0 when no pair is in sight, which looks the same as an answer of node 0 twice.
// A caller that must know the difference has to test the sight again, as HasSeaWay does.
void CNavData::FindBestNodePair(SeaPoint s, SeaPoint g, std::uint16_t& outA, std::uint16_t& outB) const
{
    outA = 0;
    outB = 0;
    // The order of the ends matters: the way back has its own key, since the cost matrix need not
    // be symmetric.
    const std::uint64_t pairKey = std::uint64_t{NavCellKey(s)} | std::uint64_t{NavCellKey(g)} << 32;
    ++m_pairSearches;
    if (const auto known = m_bestPairs.find(pairKey); known != m_bestPairs.end())
    {
        ++m_pairSearchesKept;
        outA = static_cast<std::uint16_t>(known->second);
        outB = static_cast<std::uint16_t>(known->second >> 16);
        return;
    }
    // Emptied before the two lookups, so that the first list still stands while the second is made.
    if (m_cellNodes.size() + 2 > MaxRememberedCells)
    {
        m_cellNodes.clear();
    }
    // A full store is emptied outright. This bounds the memory and costs no more than finding some
    // answers again.
    if (m_bestPairs.size() + 1 > MaxRememberedAnswers)
    {
        m_bestPairs.clear();
    }
    std::vector<SNodeCandidate>& listA = NodesByDistance(s);
    std::vector<SNodeCandidate>& listB = NodesByDistance(g);
    const bool straightPaths = PathsAtLeastStraight();
    // The answer is the pair of nodes in sight of least cost, of least path cost among those, and of those the
    // one whose start node is nearest (of two as near, the higher index), then likewise its goal node. The pairs
    // are tried nearest first, which finds a low cost early: a pair whose two legs alone cost more than the best
    // so far can neither win nor tie, and neither can any pair with a farther node, so each walk stops there. A
    // node's line of sight, the dearest part, is asked only when a walk comes to it.
    const SNodeCandidate* nearestB = nullptr;
    // The nearest goal node in sight gives the shortest goal leg possible. If there is none, no
    // pair can be formed and the outer walk ends at once.
    for (SNodeCandidate& b : listB)
    {
        if (InSight(g, b))
        {
            nearestB = &b;
            break;
        }
    }
    auto nearer = [](const SNodeCandidate& c, const SNodeCandidate& than)
    { return c.distance < than.distance || (c.distance == than.distance && c.node > than.node); };
    bool any = false;
    std::uint64_t best = 0;
    std::uint32_t bestPairCost = 0;
    const SNodeCandidate* bestA = nullptr;
    const SNodeCandidate* bestB = nullptr;
    for (SNodeCandidate& a : listA)
    {
        // With a best cost of 50 and a nearest goal leg of 12, the walk ends at the first start
        // node farther than 38. One at exactly 38 is still tried, as it could tie.
        if (nearestB == nullptr || (any && std::uint64_t{a.distance} + nearestB->distance > best))
        {
            break;
        }
        // Any goal node's leg and the path from a are together no shorter than the straight line from a to the
        // goal, less the rounding of the distances.
        if (any && straightPaths &&
            std::uint64_t{a.distance} + NodeDistance(g, nodes[a.node]) > best + 2 * StraightSlack)
        {
            // Just this node is passed over. The bound also depends on its distance to the goal,
            // so a later node in the list may still meet it.
            continue;
        }
        if (!InSight(s, a))
        {
            continue;
        }
        const NavNodePair* row = nodeMatrix[a.node];
        for (std::size_t ib = 0; ib < listB.size(); ++ib)
        {
            SNodeCandidate& b = listB[ib];
            // The row is read out of order, a cache miss each time: the reads a few nodes on are asked for now.
            if (ib + PairReadAhead < listB.size())
            {
                __builtin_prefetch(&row[listB[ib + PairReadAhead].node]);
            }
            const std::uint64_t legs = std::uint64_t{a.distance} + b.distance;
            if (any && legs > best)
            {
                // The goal nodes after this one are at least as far away, so their legs are over
                // the best cost too.
                break;
            }
            if (!InSight(g, b))
            {
                continue;
            }
            const std::uint32_t pairCost = row[b.node].cost;
            const std::uint64_t cost = legs + pairCost;
            const bool wins =
                !any || cost < best ||
                (cost == best &&
                 (pairCost < bestPairCost ||
                  (pairCost == bestPairCost && (nearer(a, *bestA) || (a.node == bestA->node && nearer(b, *bestB))))));
            if (wins)
            {
                any = true;
                best = cost;
                bestPairCost = pairCost;
                bestA = &a;
                bestB = &b;
            }
        }
    }
    if (any)
    {
        outA = bestA->node;
        outB = bestB->node;
    }
    // The start node goes in the low 16 bits and the goal node in the high ones: nodes 5 and 9 are
    // kept as 9 * 65536 + 5 = 589829. A search without a result is remembered as 0.
    m_bestPairs.emplace(pairKey, std::uint32_t{outA} | std::uint32_t{outB} << 16);
}

namespace
{
// The node chain from a to b as the precomputed next steps give it; a chain that stops or does not reach b
// within the node count is cut there rather than looping.
std::vector<std::uint16_t> NodeChain(const CNavData& nav, std::uint16_t a, std::uint16_t b)
{
    // The chain always holds at least a, and just that when a equals b. Whether b was reached
    // shows in its last element.
    std::vector<std::uint16_t> chain{a};
    std::uint16_t c = a;
    for (std::int32_t guard = 0; c != b && guard < nav.NodeCount(); ++guard)
    {
        const std::uint16_t next = nav.Pair(c, b).next;
        // An unreachable pair names its own start as the next step.
        if (next == c)
        {
            break;
        }
        c = next;
        chain.push_back(c);
    }
    return chain;
}

CRoutePoints* CopyOf(const CRoutePoints& points)
{
    return new CRoutePoints(points);
}

// Cut points may round to the same position, and AddCorner can repeat a point. These are taken out
// first so that the memory is fitted to the final count.
void Finish(CRoutePoints& route)
{
    route.RemoveConsecutiveDuplicates();
    route.ShrinkToFit();
}

struct CornerOffset
{
    float x;
    float y;
};

// Offsets of the cut points along a half segment, by the sign rule of the corner cut.
CornerOffset CutOffset(float ex, float ey, float r)
{
    // Splits the length r into its x and y parts along the direction (ex, ey), without sign. For
    // (3, 4) and r = 10 the slope is 4/3, so x is the root of 100 / (25/9) = 36, which is 6, and y
    // is the root of the remaining 64, which is 8. A vertical direction has no slope and is
    // answered separately.
    if (ex == 0.0f)
    {
        return CornerOffset{0.0f, r};
    }
    const float s = ey / ex;
    const float ox = std::sqrt(r * r / (s * s + 1.0f));
    const float rest = r * r - ox * ox;
    // Rounding can push the remainder slightly below zero, where the root would not be a number.
    return CornerOffset{ox, rest < 0.0f ? 0.0f : std::sqrt(rest)};
}

// Adding a half and cutting off the fraction rounds to nearest for values from 0 up: 12.6 becomes
// 13.
std::int16_t RoundCoord(float v)
{
    return static_cast<std::int16_t>(static_cast<std::int32_t>(v + 0.5f));
}
} // namespace

// Replaces the corner b by up to two points, one on the way to the middle of a-b and one on the
// way to the middle of b-c. The end points of a route are not its concern: the callers add them
// before the first corner and after the last.
void CNavData::AddCorner(SeaPoint a, SeaPoint b, SeaPoint c, CRoutePoints& out, bool skipFirst)
{
    const float mabX = (static_cast<float>(a.x) + b.x) / 2.0f;
    const float mabY = (static_cast<float>(a.y) + b.y) / 2.0f;
    const float mbcX = (static_cast<float>(b.x) + c.x) / 2.0f;
    const float mbcY = (static_cast<float>(b.y) + c.y) / 2.0f;
    const float ux = b.x - mabX;
    const float uy = b.y - mabY;
    const float vx = mbcX - b.x;
    const float vy = mbcY - b.y;
    const float lu = std::sqrt(ux * ux + uy * uy);
    const float lv = std::sqrt(vx * vx + vy * vy);
    constexpr float DEGREES = 180.0f / 3.14159265358979f;

    // A repeated point has no direction: keep the corner as it is.
    float d = 0.0f;
    if (lu > 0.0f && lv > 0.0f)
    {
        const float alpha = std::acos(ux / lu) * DEGREES;
        const float beta = std::acos(vx / lv) * DEGREES;
        d = 180.0f - alpha - beta;
    }
    if (std::fabs(d) < 0.5f)
    {
        // The point before the corner is added here unless the caller has skipFirst set. It may
        // already be the last point of the route, as p0 is in SearchTwoPoints, and Finish then
        // removes the repeat.
        if (!skipFirst)
        {
            out.Append(a);
        }
        out.Append(b);
        return;
    }
    // Both angles lie between 0 and 180, so d is within 180 either way and k within 0 to 1. The
    // cut is therefore never longer than the shorter half segment, and cuts at neighbouring
    // corners do not cross.
    const float k = std::fabs(d) / 180.0f;
    float r = k * std::min(lu, lv);
    if (r > 10.0f)
    {
        r = 10.0f;
    }
    const CornerOffset o1 = CutOffset(ux, uy, r);
    const CornerOffset o2 = CutOffset(vx, vy, r);
    // The offsets have no sign, so the side of the midpoint decides it. For (0, 0), (80, 0), (80,
    // 80) d is 90 and r is 20, capped to 10; the corner becomes (70, 0) and (80, 10).
    const SeaPoint p1{RoundCoord(mabX <= b.x ? b.x - o1.x : b.x + o1.x),
                      RoundCoord(mabY <= b.y ? b.y - o1.y : b.y + o1.y)};
    const SeaPoint p2{RoundCoord(mbcX <= b.x ? b.x - o2.x : b.x + o2.x),
                      RoundCoord(mbcY <= b.y ? b.y - o2.y : b.y + o2.y)};
    out.Append(p1);
    if (!(p2 == p1))
    {
        out.Append(p2);
    }
}

// The world's 255 for no town is turned into a value that can never pass as a table index.
std::uint32_t CNavData::TownAt(SeaPoint p) const
{
    const std::uint8_t town = NSeaWorld::Get().TownAtPosition(p);
    return town != 255 ? town : NO_TOWN;
}

namespace
{
// The two-point search: straight with a free line, else over the best node pair with every corner cut.
CRoutePoints* SearchTwoPoints(const CNavData& nav, SeaPoint p0, SeaPoint p1, bool& snapped)
{
    // The search runs on the snapped cells, but the route begins and ends at the exact points
    // given. Without water near both ends the result is the plain straight line, and snapped tells
    // the caller so. The new route belongs to the caller.
    SeaPoint s = Coarse(p0);
    SeaPoint g = Coarse(p1);
    snapped = nav.SnapToWater(s, SNAP_RADIUS) && nav.SnapToWater(g, SNAP_RADIUS);
    CRoutePoints* route = new CRoutePoints(0);
    if (!snapped || nav.LineOfSight(s, g))
    {
        route->Append(p0);
        route->Append(p1);
        return route;
    }
    std::uint16_t a = 0;
    std::uint16_t b = 0;
    nav.FindBestNodePair(s, g, a, b);
    route->Append(p0);
    const std::vector<std::uint16_t> chain = NodeChain(nav, a, b);
    if (chain.size() == 1)
    {
        CNavData::AddCorner(p0, MapPoint(nav.Node(a)), p1, *route, false);
    }
    else
    {
        // Each node is a corner once, between its neighbours. For a chain of three the corners are
        // p0-n0-n1, n0-n1-n2 and n1-n2-p1, which is why the first and last are handled outside the
        // loop.
        CNavData::AddCorner(p0, MapPoint(nav.Node(chain[0])), MapPoint(nav.Node(chain[1])), *route, false);
        for (std::size_t k = 1; k + 1 < chain.size(); ++k)
        {
            CNavData::AddCorner(MapPoint(nav.Node(chain[k - 1])), MapPoint(nav.Node(chain[k])),
                                MapPoint(nav.Node(chain[k + 1])), *route, false);
        }
        CNavData::AddCorner(MapPoint(nav.Node(chain[chain.size() - 2])), MapPoint(nav.Node(chain.back())), p1, *route,
                            false);
    }
    route->Append(p1);
    return route;
}
} // namespace

// Checks against both the table and the present town count, as the two differ when towns were
// added or removed since the table was sized. The old route is deleted first, so pointers to it
// end here.
void CNavData::BuildTownRoute(std::uint32_t i, std::uint32_t j)
{
    if (!townRoutes || i >= townRouteSide || j >= townRouteSide || i >= NSeaWorld::TownCount() ||
        j >= NSeaWorld::TownCount())
    {
        return;
    }
    CRoutePoints*& entry = townRoutes[i * townRouteSide + j];
    delete entry;
    entry = nullptr;
    const SeaPoint ti = NSeaWorld::TownPosition(static_cast<std::uint8_t>(i));
    const SeaPoint tj = NSeaWorld::TownPosition(static_cast<std::uint8_t>(j));
    bool snapped = false;
    CRoutePoints* route = SearchTwoPoints(*this, ti, tj, snapped);
    if (!snapped)
    {
        // A straight line made for want of water is not stored. The entry stays null, which tells
        // FindRoute to search without the table.
        delete route;
        return;
    }
    // A straight route is left with its two points, even if they should coincide.
    if (route->Count() > 2)
    {
        Finish(*route);
    }
    entry = route;
}

// Follows the same steps as the two-point search but builds no route, and says no where that
// search would settle for a straight line.
bool CNavData::HasSeaWay(SeaPoint from, SeaPoint to) const
{
    if (!loaded)
    {
        return true;
    }
    SeaPoint s = Coarse(from);
    SeaPoint g = Coarse(to);
    if (!SnapToWater(s, SNAP_RADIUS) || !SnapToWater(g, SNAP_RADIUS))
    {
        return false;
    }
    if (LineOfSight(s, g))
    {
        return true;
    }
    std::uint16_t a = 0;
    std::uint16_t b = 0;
    FindBestNodePair(s, g, a, b);
    // The search answers 0 and 0 when nothing is in sight, so the sight is confirmed here. The
    // node count comes first, as without nodes there is no element 0 to look at.
    if (nodeCount == 0 || !LineOfSight(s, nodes[a]) || !LineOfSight(g, nodes[b]))
    {
        return false;
    }
    // The chain is cut short where the next steps lead nowhere, so just one that ends in b proves
    // a connection.
    return NodeChain(*this, a, b).back() == b;
}

// The return value tells who owns outRoute. On true the caller must delete it; on false it is a
// stored town route, which must not be deleted and lasts until its entry is rebuilt or the table
// is freed.
bool CNavData::FindRoute(const CRoutePoints& waypoints, CRoutePoints*& outRoute)
{
    const std::int32_t n = waypoints.Count();
    if (!loaded || n < 2)
    {
        outRoute = CopyOf(waypoints);
        return true;
    }
    if (n >= 3)
    {
        CRoutePoints working(0);
        working.Append(waypoints[0]);
        for (std::int32_t i = 1; i < n; ++i)
        {
            SeaPoint s = Coarse(waypoints[i - 1]);
            SeaPoint g = Coarse(waypoints[i]);
            if (!SnapToWater(s, SNAP_RADIUS) || !SnapToWater(g, SNAP_RADIUS))
            {
                // One leg without water near an end is enough to give up on the whole search and
                // return the waypoints unchanged.
                outRoute = CopyOf(waypoints);
                return true;
            }
            if (!LineOfSight(s, g))
            {
                std::uint16_t a = 0;
                std::uint16_t b = 0;
                FindBestNodePair(s, g, a, b);
                for (std::uint16_t node : NodeChain(*this, a, b))
                {
                    working.Append(MapPoint(nodes[node]));
                }
            }
            working.Append(waypoints[i]);
        }
        CRoutePoints* route = new CRoutePoints(0);
        route->Append(working[0]);
        for (std::int32_t j = 1; j + 1 < working.Count(); ++j)
        {
            // The inner waypoints are cut like the nodes, so the route may pass up to 10 map units
            // beside them. The point before each corner has already been dealt with, so it is not
            // added again.
            AddCorner(working[j - 1], working[j], working[j + 1], *route, true);
        }
        route->Append(working[working.Count() - 1]);
        Finish(*route);
        outRoute = route;
        return true;
    }

    const SeaPoint p0 = waypoints[0];
    const SeaPoint p1 = waypoints[1];
    const std::uint32_t ti = TownAt(p0);
    // The stored town routes are asked only from a town: from a point at sea the goal's town is not looked up.
    const std::uint32_t tj = ti != NO_TOWN && ti < townRouteSide ? TownAt(p1) : NO_TOWN;
    if (ti != NO_TOWN && tj != NO_TOWN && ti < townRouteSide && tj < townRouteSide)
    {
        CRoutePoints* cached = townRoutes[ti * townRouteSide + tj];
        // A stored route is used when it still starts and ends at the towns' positions. Its start
        // is overwritten with p0 below, so after a request from another spot in the town it is
        // built afresh.
        if (!cached || cached->Count() == 0 || !((*cached)[0] == NSeaWorld::TownPosition(ti)) ||
            !(cached->Last() == NSeaWorld::TownPosition(tj)))
        {
            BuildTownRoute(ti, tj);
            cached = townRoutes[ti * townRouteSide + tj];
        }
        if (cached && cached->Count() > 0)
        {
            (*cached)[0] = p0;
            outRoute = cached;
            return false;
        }
        // A town without water near it gets the plain search below, which sails straight.
    }
    bool snapped = false;
    CRoutePoints* route = SearchTwoPoints(*this, p0, p1, snapped);
    Finish(*route);
    outRoute = route;
    return true;
}

// Takes the middle between a node picked by r1 and one of its direct neighbours picked by r2.
// Without nodes out is left as it was.
void CNavData::RandomSeaPoint(SeaPoint& out, std::uint16_t r1, std::uint16_t r2) const
{
    if (nodeCount <= 0)
    {
        return;
    }
    const std::int32_t k = r1 % nodeCount;
    std::vector<std::int32_t> neighbours;
    for (std::int32_t m = 0; m < nodeCount; ++m)
    {
        // The record (k, k) names k itself, so a node counts among its own neighbours.
        if (nodeMatrix[k][m].next == m)
        {
            neighbours.push_back(m);
        }
    }
    // A node without neighbours is a sea point of its own.
    if (neighbours.empty())
    {
        out = MapPoint(nodes[k]);
        return;
    }
    const std::int32_t m = neighbours[r2 % neighbours.size()];
    // Half the sum of two coarse coordinates times 8 is the sum times 4, which keeps the half
    // cell: 10 and 13 give 92.
    out.x = static_cast<std::int16_t>((nodes[k].x + nodes[m].x) * 4);
    out.y = static_cast<std::int16_t>((nodes[k].y + nodes[m].y) * 4);
}

// Walks the route by length and gives the point at the percentage. False, with out untouched,
// happens when the route has no length and percent is below 100.
bool CNavData::PointAlongRoute(SeaPoint from, SeaPoint to, std::uint32_t percent, SeaPoint& out)
{
    CRoutePoints waypoints(2);
    waypoints.Append(from);
    waypoints.Append(to);
    CRoutePoints* route = nullptr;
    const bool owned = FindRoute(waypoints, route);
    // The route may belong to the town table, so the work is done on a copy, and the original is
    // deleted just when FindRoute handed it over.
    const CRoutePoints copy(*route);
    if (owned)
    {
        delete route;
    }

    std::vector<std::uint32_t> lengths;
    std::uint64_t total = 0;
    for (std::int32_t i = 1; i < copy.Count(); ++i)
    {
        const std::int64_t dx = copy[i].x - copy[i - 1].x;
        const std::int64_t dy = copy[i].y - copy[i - 1].y;
        lengths.push_back(static_cast<std::uint32_t>(ISqrt(static_cast<std::uint64_t>(dx * dx + dy * dy))));
        total += lengths.back();
    }
    if (percent >= 100)
    {
        out = to;
        return true;
    }
    const std::uint64_t t = percent * total / 100;
    std::uint64_t sum = 0;
    for (std::int32_t i = 1; i < copy.Count(); ++i)
    {
        const std::uint32_t len = lengths[i - 1];
        if (t < sum + len)
        {
            // The part of the segment covered, as a 16.16 fraction. t is at least sum and below
            // sum + len, so len is not zero here and segments without length are passed over. With
            // t = 50, sum = 40 and len = 20 it is 32768, and a step from x = 100 to 112 gives 106.
            const std::int64_t f = static_cast<std::int64_t>(((t - sum) * 65536) / len);
            const SeaPoint a = copy[i - 1];
            const SeaPoint b = copy[i];
            // Working with the absolute difference makes the shift round towards a in either
            // direction of travel.
            const std::int64_t ox = (f * std::abs(b.x - a.x)) >> 16;
            const std::int64_t oy = (f * std::abs(b.y - a.y)) >> 16;
            out.x = static_cast<std::int16_t>(b.x >= a.x ? a.x + ox : a.x - ox);
            out.y = static_cast<std::int16_t>(b.y >= a.y ? a.y + oy : a.y - oy);
            return true;
        }
        sum += len;
    }
    return false;
}
