/*
 * Turns a description of coasts, towns, hideouts, start years and texts into the files of a sample
 * game world. Check and Generate both draw the land into a chart of coarse cells and pass it to
 * CheckAll, which places the towns, collects errors as text lines and, if there are none so far,
 * builds the navigation data and tests what the open sea can reach. Generate then writes into a
 * staging folder, swaps it in for the old folders, packs the archives and adds the films.
 * Coordinates come in map units, half units and coarse cells of 8 map units, so each step must
 * convert correctly.
 */
#include "SampleWorld.h"

#include "ByteWriter.h"
#include "CprPack.h"
#include "LzBlockPacker.h"
#include "NavData.h"
#include "NavWriter.h"
#include "SeaWorld.h"
#include "Stadt.h"
#include "Stadtplatz.h"
#include "Text.h"
#include "TextIds.h"
#include "World.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <ostream>
#include <unistd.h>

namespace NSampleWorld
{
namespace
{
namespace fs = std::filesystem;

// These names label the error messages; DistanceFile is also turned into a real path by
// ArchivePath.
constexpr const char* TownFile = "./Data/StadtDaten.ini";
constexpr const char* HideoutFile = "./Data/verstecke.ini";
constexpr const char* NavFolder = "NavData/";
constexpr const char* TextFile = "Scripts\\Global.res";
constexpr const char* MenuFile = "scripts\\menu.ini";
constexpr const char* DistanceFile = "data\\TownDistances.ini";
// Indexed by nation number, so a number has to be checked against 3 before it is looked up here.
constexpr const char* kNationLabels[4] = {"England", "Frankreich", "Holland", "Spanien"};

// Steps of the sea sides 0 north to 7 north-west, as the game walks them.
constexpr std::int32_t SideX[8] = {0, 1, 1, 1, 0, -1, -1, -1};
// y grows southward, so north is -1; side 2 is (1, 0), due east.
constexpr std::int32_t SideY[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

// Nodes lie on a lattice over the open water and off every town, each with water all round.
constexpr std::int32_t NodeSpacing = 48;
// Counted in coarse cells: a node needs a 7 by 7 square without land around it. The lattice step
// of 48 cells is 384 map units.
constexpr std::int32_t NodeClearance = 3;
constexpr std::uint8_t RegionRows = 6;
constexpr std::uint8_t RegionCols = 8;

// A town stands at most this far from its approach point.
constexpr std::int32_t CoastReach = 200;
// Hideouts keep clear of towns by more than the distance at which the game looks for a town near one.
constexpr std::int32_t HideoutTownDistance = 150;

// The exit toward Europe and the points on the north and east edges that ships are sent to.
constexpr SPoint ExitPoint = {9726, 2};
// CheckReach probes the north edge from this x to the map's width, and the east edge from the top
// down to OpenEastToY, in steps of one coarse cell.
constexpr std::int32_t OpenNorthFromX = 5160;
constexpr std::int32_t OpenEastToY = 3300;

// The land as one byte per coarse cell, row by row, non-zero for land. Everything outside the
// chart counts as land, so walks and clearance tests need no edge checks of their own.
struct SChart
{
    std::vector<std::uint8_t> land; // coarse cells
    bool IsLand(std::int32_t cx, std::int32_t cy) const
    {
        return cx < 0 || cy < 0 || cx >= CoarseWidth || cy >= CoarseHeight || land[cy * CoarseWidth + cx];
    }
    // Negative values are caught before the division, because -1 / 8 is 0 in C++ and would pass
    // for the first cell.
    bool IsLandAt(SPoint p) const { return p.x < 0 || p.y < 0 || IsLand(p.x / 8, p.y / 8); }
};

// Both points are in map units; PlaceTown doubles the half units of the description. Entry i
// belongs to town i of the description.
struct SPlacedTown
{
    SPoint position; // map units
    SPoint approach; // map units
};

std::string TownLabel(const SDescription& d, std::size_t i)
{
    // CheckYears may ask for a town the description lacks, so an index past the end gives an empty
    // name.
    return "town " + std::to_string(i) + " \"" + (i < d.towns.size() ? d.towns[i].name : "") + "\"";
}

std::string PointText(SPoint p)
{
    return std::to_string(p.x) + "," + std::to_string(p.y);
}

// Even-odd test: counts how many edges a ray to the right of the point crosses, and an odd number
// means inside.
bool InsidePolygon(const std::vector<SPoint>& poly, double px, double py)
{
    bool inside = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
    {
        const double xi = poly[i].x, yi = poly[i].y, xj = poly[j].x, yj = poly[j].y;
        // Comparing with > on both ends counts a corner shared by two edges once. It also skips
        // level edges, so yj - yi is not zero in the division.
        if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi)
            inside = !inside;
    }
    return inside;
}

// The cells a shape may cover, clipped to the chart.
void Bounds(const SShape& s, std::int32_t& x0, std::int32_t& y0, std::int32_t& x1, std::int32_t& y1)
{
    std::int32_t minX = 0, minY = 0, maxX = -1, maxY = -1;
    if (s.kind == SShape::EKind::Ellipse && s.points.size() == 2)
    {
        // For an ellipse, points[0] is the centre and points[1] holds the two radii.
        minX = s.points[0].x - s.points[1].x;
        maxX = s.points[0].x + s.points[1].x;
        minY = s.points[0].y - s.points[1].y;
        maxY = s.points[0].y + s.points[1].y;
    }
    else if (s.kind == SShape::EKind::Polygon && s.points.size() >= 3)
    {
        minX = maxX = s.points[0].x;
        minY = maxY = s.points[0].y;
        for (const SPoint& p : s.points)
        {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    }
    // Both ends of the range are inclusive cells. An ellipse centred at x 400 with radius 100
    // spans 300 to 500, which is cells 37 to 62.
    x0 = std::max(0, minX / 8);
    y0 = std::max(0, minY / 8);
    x1 = std::min(CoarseWidth - 1, maxX / 8);
    y1 = std::min(CoarseHeight - 1, maxY / 8);
}

bool Covers(const SShape& s, std::int32_t cx, std::int32_t cy)
{
    // A cell is judged by its centre alone: cell 37 stands for x 300. 64 bits are needed below,
    // since radii of 1000 already make the products reach 10^12.
    const std::int64_t px = cx * 8 + 4;
    const std::int64_t py = cy * 8 + 4;
    if (s.kind == SShape::EKind::Ellipse)
    {
        const std::int64_t rx = s.points[1].x, ry = s.points[1].y;
        const std::int64_t dx = px - s.points[0].x, dy = py - s.points[0].y;
        // The ellipse equation multiplied through by both squared radii, which keeps it in whole
        // numbers. A centre exactly on the rim counts as covered.
        return dx * dx * ry * ry + dy * dy * rx * rx <= rx * rx * ry * ry;
    }
    return InsidePolygon(s.points, static_cast<double>(px), static_cast<double>(py));
}

SChart MakeChart(const SDescription& d)
{
    return SChart{DrawLand(d)};
}

// The town stands on the first land met walking from its approach point against its sea side.
bool PlaceTown(const SChart& chart, const STown& town, SPlacedTown& out)
{
    // The description gives the approach point in half units. Doubling makes it even, and the
    // steps below are even too, so the town file can store halves without loss.
    out.approach = {town.approach.x * 2, town.approach.y * 2};
    out.position = out.approach;
    // The side indexes SideX and SideY, which have eight entries.
    if (town.seaSide > 7)
        return false;
    // 100 steps of 2 units make up the 200 of CoastReach. On a diagonal side each axis moves that
    // far. Without land on the way, position stays at the approach point and the result is false.
    for (std::int32_t step = 1; step <= CoastReach / 2; ++step)
    {
        const SPoint p = {out.approach.x - 2 * step * SideX[town.seaSide],
                          out.approach.y - 2 * step * SideY[town.seaSide]};
        if (chart.IsLandAt(p))
        {
            out.position = p;
            return true;
        }
    }
    return false;
}

// Cells beyond the chart count as land, so a node also keeps three cells away from the map's edge.
bool Clearance(const SChart& chart, std::int32_t cx, std::int32_t cy)
{
    for (std::int32_t y = cy - NodeClearance; y <= cy + NodeClearance; ++y)
        for (std::int32_t x = cx - NodeClearance; x <= cx + NodeClearance; ++x)
            if (chart.IsLand(x, y))
                return false;
    return true;
}

std::vector<std::uint8_t> NodeCells(const SChart& chart, const std::vector<SPlacedTown>& towns)
{
    std::vector<std::uint8_t> node(chart.land.size(), 0);
    // The lattice starts half a step in: columns and rows 24, 72, 120 and so on.
    for (std::int32_t cy = NodeSpacing / 2; cy < CoarseHeight; cy += NodeSpacing)
        for (std::int32_t cx = NodeSpacing / 2; cx < CoarseWidth; cx += NodeSpacing)
            if (Clearance(chart, cx, cy))
                node[cy * CoarseWidth + cx] = 1;
    // One node off every town, on its sea side, so its harbour is always in sight of the network.
    for (std::size_t i = 0; i < towns.size(); ++i)
    {
        const std::int32_t ax = towns[i].approach.x / 8, ay = towns[i].approach.y / 8;
        // The direction from the town to its approach point, in cells and reduced to its sign,
        // points out to sea.
        const std::int32_t dx = towns[i].approach.x / 8 - towns[i].position.x / 8;
        const std::int32_t dy = towns[i].approach.y / 8 - towns[i].position.y / 8;
        const std::int32_t sx = dx > 0 ? 1 : dx < 0 ? -1 : 0;
        const std::int32_t sy = dy > 0 ? 1 : dy < 0 ? -1 : 0;
        // Tries the approach cell and up to 24 cells further out, and marks the first with
        // clearance. If none has it, no node is added for this town, and CheckReach finds out
        // whether its harbour can still be reached.
        for (std::int32_t k = 0; k <= 24; ++k)
        {
            const std::int32_t cx = ax + k * sx, cy = ay + k * sy;
            if (cx >= 0 && cy >= 0 && cx < CoarseWidth && cy < CoarseHeight && Clearance(chart, cx, cy))
            {
                node[cy * CoarseWidth + cx] = 1;
                break;
            }
        }
    }
    return node;
}

// Draws the chart as the text CNavWriter::FromText reads: one line per row, # for land, N for a
// node and a dot for water. Land is tested first, but hides no node, because nodes only stand on
// cells with clearance.
std::string MaskText(const SChart& chart, const std::vector<std::uint8_t>& nodes)
{
    std::string text;
    text.reserve(static_cast<std::size_t>(CoarseWidth + 1) * CoarseHeight);
    for (std::int32_t cy = 0; cy < CoarseHeight; ++cy)
    {
        for (std::int32_t cx = 0; cx < CoarseWidth; ++cx)
        {
            const std::size_t i = static_cast<std::size_t>(cy) * CoarseWidth + cx;
            text += chart.land[i] ? '#' : nodes[i] ? 'N' : '.';
        }
        text += '\n';
    }
    return text;
}

// Lets CNavData load from memory under the file names it asks for. The function holds files by
// reference, so files must outlive it. An unknown name or empty content counts as a missing file
// and leaves content untouched.
CNavData::FileSource SourceOf(const CNavWriter::Files& files)
{
    return [&files](const std::string& name, std::vector<std::uint8_t>& content)
    {
        const std::map<std::string, const std::vector<std::uint8_t>*> byName = {
            {"NavData/nav_matrix.dat", &files.navMatrix},
            {"NavData/nav_vec.dat", &files.navVec},
            {"NavData/matrix_int.dat", &files.matrixInt},
            {"NavData/nac_junction.dat", &files.junction},
            {"NavData/player_nav.dat", &files.playerNav}};
        const auto it = byName.find(name);
        if (it == byName.end() || it->second->empty())
            return false;
        content = *it->second;
        return true;
    };
}

// Which nodes the route search can take from the exit toward Europe: those linked to a node in sight of it.
class CReach
{
public:
    // Keeps a reference to nav, which must be loaded already and must outlive this object.
    explicit CReach(const CNavData& nav) : m_nav(nav)
    {
        // The exit in coarse cells: (9726, 2) becomes (1215, 0).
        const SeaPoint exit{static_cast<std::int16_t>(ExitPoint.x / 8), static_cast<std::int16_t>(ExitPoint.y / 8)};
        m_open.assign(nav.NodeCount(), false);
        for (std::int32_t a = 0; a < nav.NodeCount(); ++a)
        {
            if (!nav.LineOfSight(exit, nav.Node(a)))
                continue;
            // A cost of 0xFFFFFFFF marks a pair without a route. Any other cost from a node the
            // exit can see makes node b open.
            for (std::int32_t b = 0; b < nav.NodeCount(); ++b)
                if (nav.Pair(a, b).cost != 0xFFFFFFFFu)
                    m_open[b] = true;
        }
    }
    // A point in map units whose water the route search takes into the open sea.
    bool Reaches(SPoint p) const
    {
        if (!m_nav.IsWaterXY(p.x, p.y, 0) || !m_nav.IsWaterXY(p.x, p.y, 1))
            return false;
        const SeaPoint c{static_cast<std::int16_t>(p.x / 8), static_cast<std::int16_t>(p.y / 8)};
        // One open node in plain sight is enough, because the constructor has already followed the
        // links from there to the exit.
        for (std::int32_t k = 0; k < m_nav.NodeCount(); ++k)
            if (m_open[k] && m_nav.LineOfSight(c, m_nav.Node(k)))
                return true;
        return false;
    }
    // False when the exit sees no node with a route; CheckReach then reports that once instead of
    // blaming every town and hideout.
    bool Any() const { return std::find(m_open.begin(), m_open.end(), true) != m_open.end(); }

private:
    const CNavData& m_nav;
    std::vector<bool> m_open;
};

// A character that Windows-1252 cannot hold does not survive the trip there and back, so the
// strings differ.
bool IsCp1252(const std::string& utf8)
{
    return NText::Cp1252ToUtf8(NText::Utf8ToCp1252(utf8)) == utf8;
}

// The placeholder numbers of a text ("%1", "%2", ...), one bit each below 32, and the highest of them.
struct SPlaceholders
{
    // Bit k stands for %k: "%2 of %1" sets bits 1 and 2, so used is 6 and highest is 2.
    std::uint32_t used = 0;
    unsigned highest = 0;
};

SPlaceholders TextPlaceholders(const std::u16string& text)
{
    SPlaceholders found;
    // The condition i + 1 < size keeps an empty text from wrapping below zero, and a % at the very
    // end is ignored.
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
    {
        if (text[i] != u'%' || text[i + 1] < u'0' || text[i + 1] > u'9')
            continue;
        unsigned k = 0;
        std::size_t j = i + 1;
        // Reading stops once k reaches 1000, so a long run of digits cannot overflow: "%12345" is
        // taken as 1234.
        while (j < text.size() && text[j] >= u'0' && text[j] <= u'9' && k < 1000)
            k = k * 10 + (text[j++] - u'0');
        found.highest = std::max(found.highest, k);
        // Shifting a 32-bit value by 32 or more is undefined, so larger numbers show up in highest
        // alone.
        if (k < 32)
            found.used |= 1u << k;
    }
    return found;
}

// Fills placed with one entry per described town, even for towns with errors, so that indexes
// match in the later checks and writers.
void CheckTowns(const SDescription& d, const SChart& chart, std::vector<SPlacedTown>& placed,
                std::vector<std::string>& errors)
{
    const std::string file = TownFile;
    if (d.towns.size() != TownCount)
        errors.push_back(file + ": " + std::to_string(d.towns.size()) + " towns where the game has " +
                         std::to_string(TownCount));
    placed.assign(d.towns.size(), SPlacedTown{});
    for (std::size_t i = 0; i < d.towns.size(); ++i)
    {
        const STown& t = d.towns[i];
        // The length limit counts bytes as stored in the game file: an umlaut is two bytes in
        // UTF-8 but one in Windows-1252.
        const std::string cp = NText::Utf8ToCp1252(t.name);
        if (t.name.empty() || cp.size() > 31)
            errors.push_back(file + ": " + TownLabel(d, i) + ": a name has 1 to 31 bytes, this one " +
                             std::to_string(cp.size()));
        if (!IsCp1252(t.name))
            errors.push_back(file + ": " + TownLabel(d, i) + ": the name has characters outside Windows-1252");
        if (t.seaSide > 7)
        {
            errors.push_back(file + ": " + TownLabel(d, i) + ": the sea side " + std::to_string(t.seaSide) +
                             " is not 0 to 7");
            continue;
        }
        const SPoint approach = {t.approach.x * 2, t.approach.y * 2};
        // The approach point must be water before PlaceTown walks from it, since the walk only
        // tests the points after the start.
        if (chart.IsLandAt(approach))
        {
            errors.push_back(file + ": " + TownLabel(d, i) + ": its approach point " + PointText(approach) +
                             " is land");
            continue;
        }
        if (!PlaceTown(chart, t, placed[i]))
            errors.push_back(file + ": " + TownLabel(d, i) + ": no coast within " + std::to_string(CoastReach) +
                             " units of its approach point against its sea side");
    }
}

// Hideouts are described in coarse cells, unlike towns, hence the factor 8. Needs the placed
// towns, so CheckTowns has to run first.
void CheckHideouts(const SDescription& d, const std::vector<SPlacedTown>& towns, std::vector<std::string>& errors)
{
    const std::string file = HideoutFile;
    if (d.hideouts.size() < 40)
        errors.push_back(file + ": " + std::to_string(d.hideouts.size()) + " hideouts, fewer than 40");
    for (std::size_t i = 0; i < d.hideouts.size(); ++i)
    {
        const SHideout& h = d.hideouts[i];
        const std::string label = "hideout " + std::to_string(i);
        if (h.keypad != 2 && h.keypad != 4 && h.keypad != 6 && h.keypad != 8)
            errors.push_back(file + ": " + label + ": the direction " + std::to_string(h.keypad) +
                             " is not 2, 4, 6 or 8");
        const SPoint p = {h.x * 8, h.y * 8};
        // The forbidden area is a square, not a circle: 150 units off on both axes is refused, 151
        // on either axis is accepted.
        for (std::size_t t = 0; t < towns.size(); ++t)
            if (std::abs(p.x - towns[t].position.x) <= HideoutTownDistance &&
                std::abs(p.y - towns[t].position.y) <= HideoutTownDistance)
                errors.push_back(file + ": " + label + " lies within " + std::to_string(HideoutTownDistance) +
                                 " units of " + TownLabel(d, t));
    }
}

// Works on the loaded navigation data, so BuildNav has to succeed first. The other checks look at
// the description and the chart; this one looks at what the route search would see.
void CheckReach(const SDescription& d, const std::vector<SPlacedTown>& towns, CNavData& nav,
                std::vector<std::string>& errors)
{
    const CReach reach(nav);
    if (!reach.Any())
    {
        errors.push_back(std::string(NavFolder) + ": no navigation node in sight of the exit " + PointText(ExitPoint));
        return;
    }
    // The points ships are sent to beyond every harbour: the exit and the north and east edges.
    std::vector<SPoint> edge = {ExitPoint, {9718, 10}};
    for (std::int32_t x = OpenNorthFromX; x < MapWidth; x += 8)
        edge.push_back({x, 0});
    // Steps of 8 units touch each coarse cell once; 3300 units give 413 points on this edge.
    for (std::int32_t y = 0; y < OpenEastToY; y += 8)
        edge.push_back({9720, y});
    for (SPoint p : edge)
    {
        if (!nav.IsWaterXY(p.x, p.y, 0) || !nav.IsWaterXY(p.x, p.y, 1))
        {
            errors.push_back(std::string(NavFolder) + ": the edge point " + PointText(p) +
                             " of the open north-east is land");
            // One bad edge point is enough to report, since a land mass there would otherwise fill
            // the list with near-identical lines.
            break;
        }
    }
    for (std::size_t i = 0; i < towns.size() && i < d.towns.size(); ++i)
        if (!reach.Reaches(towns[i].approach))
            errors.push_back(std::string(TownFile) + ": " + TownLabel(d, i) + ": its approach point " +
                             PointText(towns[i].approach) + " cannot be reached from the open sea");
    for (std::size_t i = 0; i < d.hideouts.size(); ++i)
    {
        const SPoint p = {d.hideouts[i].x * 8, d.hideouts[i].y * 8};
        // Reaches would refuse land as well; testing it first tells the reader which of the two
        // problems it is.
        if (!nav.IsWaterXY(p.x, p.y, 0) || !nav.IsWaterXY(p.x, p.y, 1))
            errors.push_back(std::string(HideoutFile) + ": hideout " + std::to_string(i) + " at " + PointText(p) +
                             " is land");
        else if (!reach.Reaches(p))
            errors.push_back(std::string(HideoutFile) + ": hideout " + std::to_string(i) + " at " + PointText(p) +
                             " cannot be reached from the open sea");
    }
}

// Checks each start year on its own: nation numbers, production bits, fixed towns, a minimum of
// towns per nation and a maximum per production kind.
void CheckYears(const SDescription& d, std::vector<std::string>& errors)
{
    for (const SStartYear& y : d.years)
    {
        const std::string file = y.file;
        std::array<std::size_t, 4> held{};
        std::array<std::size_t, 15> perKind{};
        for (std::size_t t = 0; t < TownCount; ++t)
        {
            if (y.nations[t] > 3)
            {
                errors.push_back(file + ": " + TownLabel(d, t) + ": nation " + std::to_string(y.nations[t]) +
                                 " is not 0 to 3");
                // Leaving the town out here keeps a bad number from indexing past the four
                // counters in held.
                continue;
            }
            ++held[y.nations[t]];
            // Each production kind is one bit, 0 to 14, so a bit at 15 or above is an error. Only
            // the native bits count toward the budget per kind.
            if (y.native[t] >> 15 || y.side[t] >> 15)
                errors.push_back(file + ": " + TownLabel(d, t) + ": production kinds are 0 to 14");
            for (std::size_t k = 0; k < 15; ++k)
                if (y.native[t] >> k & 1)
                    ++perKind[k];
        }
        // Some towns have a nation that no start year may change; FixedNations lists them.
        for (const SNationRule& rule : FixedNations)
            if (y.nations[rule.town] != rule.nation)
                errors.push_back(file + ": " + TownLabel(d, rule.town) + " belongs to " + kNationLabels[rule.nation] +
                                 " in every start year");
        for (std::size_t n = 0; n < 4; ++n)
            if (held[n] < MinTownsPerNation)
                errors.push_back(file + ": " + kNationLabels[n] + " holds " + std::to_string(held[n]) +
                                 " towns, fewer than " + std::to_string(MinTownsPerNation));
        for (std::size_t k = 0; k < 15; ++k)
            if (perKind[k] > MaxTownsPerKind)
                errors.push_back(file + ": production kind " + std::to_string(k) + " is native in " +
                                 std::to_string(perKind[k]) + " towns, over its budget of " +
                                 std::to_string(MaxTownsPerKind));
    }
}

void CheckMenu(const SDescription& d, std::vector<std::string>& errors)
{
    // MenuIni writes the count and one numbered pair of keys per captain, so this number decides
    // what the hall of fame contains.
    if (d.captains.size() != 10)
        errors.push_back(std::string(MenuFile) + ": the hall of fame has 10 captains, not " +
                         std::to_string(d.captains.size()));
    for (const SCaptain& c : d.captains)
        if (c.name.empty() || c.name.size() > 63 || !IsCp1252(c.name))
            errors.push_back(std::string(MenuFile) + ": the captain \"" + c.name +
                             "\" needs 1 to 63 characters of Windows-1252");
}

void CheckTexts(const SDescription& d, std::vector<std::string>& errors)
{
    const std::string file = TextFile;
    // The arguments of an id that two runs share: the run that fills more of them.
    std::map<std::uint32_t, std::pair<unsigned, const char*>> wanted;
    for (const NTextIds::STextRun& run : NTextIds::Catalogue)
        for (std::uint32_t k = 0; k < run.count; ++k)
        {
            // try_emplace leaves an existing entry alone and returns it. If an id is in a run with
            // 1 argument and in another with 3, the entry ends up with 3, whichever comes first.
            auto& w = wanted.try_emplace(run.first + k, run.arguments, run.name).first->second;
            if (run.arguments > w.first)
                w = {run.arguments, run.name};
        }
    std::map<std::uint32_t, const SText*> given;
    for (const SText& t : d.texts)
    {
        // emplace keeps the first text of an id, so the comparison with the town names below uses
        // that one. The pointers go into d.texts, which does not change here.
        if (!given.emplace(t.id, &t).second)
            errors.push_back(file + ": text " + std::to_string(t.id) + " is given twice");
        const auto w = wanted.find(t.id);
        if (w == wanted.end())
        {
            errors.push_back(file + ": text " + std::to_string(t.id) + " is no id of the game");
            continue;
        }
        const std::string label = file + ": text " + std::to_string(t.id) + " (" + w->second.second + ")";
        if (t.text.empty())
        {
            errors.push_back(label + " is empty");
            continue;
        }
        // A placeholder the game does not fill stands on the screen; one the text leaves out drops what the
        // game tells there.
        const SPlaceholders found = TextPlaceholders(NText::Utf8ToUtf16(t.text));
        const unsigned filled = w->second.first;
        if (found.highest > filled)
            errors.push_back(label + " has %" + std::to_string(found.highest) + ", but is filled with " +
                             std::to_string(filled) + " arguments");
        // Looks for each of %1 to the last argument in the bit mask, which holds numbers below 32;
        // %0 is not asked for.
        for (unsigned k = 1; k <= filled && k < 32; ++k)
            if ((found.used & (1u << k)) == 0)
                errors.push_back(label + " leaves out %" + std::to_string(k) + " of its " + std::to_string(filled) +
                                 " arguments");
    }
    // The reverse check: every id in the catalogue must have a text.
    for (const auto& [id, w] : wanted)
        if (!given.count(id))
            errors.push_back(file + ": text " + std::to_string(id) + " (" + w.second + ") is missing");
    // Town names exist twice, in the town file and in the text table, and the two must agree.
    for (std::size_t i = 0; i < d.towns.size() && i < TownCount; ++i)
    {
        const auto it = given.find(NTextIds::TownNames + static_cast<std::uint32_t>(i));
        if (it != given.end() && it->second->text != d.towns[i].name)
            errors.push_back(file + ": text " + std::to_string(it->first) + " is \"" + it->second->text +
                             "\", but the town file names " + TownLabel(d, i));
    }
}

// Writing ----------------------------------------------------------------------------------------------------

// A game file name ("maps\\1570.gmf") as a path below a folder to pack.
fs::path ArchivePath(const std::string& name)
{
    fs::path path;
    std::size_t start = 0;
    while (start <= name.size())
    {
        // Without a further backslash, find returns npos and min turns it into the end of the
        // name. start then passes the size and the loop ends after the last part.
        const std::size_t end = std::min(name.find('\\', start), name.size());
        path /= name.substr(start, end - start);
        start = end + 1;
    }
    return path;
}

// Creates missing parent folders first. A failure throws, and Generate turns that into an error
// line.
void WriteBytes(const fs::path& file, const std::string& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

// The town file stores half map units, so 1200,800 is written as 600,400.
std::string HalfPoint(SPoint p)
{
    return std::to_string(p.x / 2) + "," + std::to_string(p.y / 2);
}

// A point as the game reads it back from the town file: the half units written, doubled.
SPoint ReadBack(SPoint p)
{
    // Whole-number division drops an odd unit: 601 comes back as 600.
    return {p.x / 2 * 2, p.y / 2 * 2};
}

// Writes one section per town with Windows line ends and names in Windows-1252. Entry i of towns
// and of d.towns must be the same town.
std::string TownIni(const SDescription& d, const std::vector<SPlacedTown>& towns)
{
    std::string s;
    for (std::size_t i = 0; i < towns.size(); ++i)
    {
        const STown& t = d.towns[i];
        const SPoint p = towns[i].position;
        // The name goes on the land side of the town, so it does not cover the harbour.
        const bool seaToWest = t.seaSide >= 5;
        const SPoint name = {p.x + (seaToWest ? 24 : -24), p.y - 16};
        const SPoint icons = {p.x, p.y + 24};
        const SPoint banner = {p.x, p.y - 40};
        s += "[Stadt" + std::to_string(i) + "]\r\n";
        s += "Name=" + NText::Utf8ToCp1252(t.name) + "\r\n";
        s += "Stadtposition=" + HalfPoint(p) + "\r\n";
        s += "PosName=" + HalfPoint(name) + "\r\n";
        s += "PosIcons=" + HalfPoint(icons) + "\r\n";
        s += "PosBanner=" + HalfPoint(banner) + "\r\n";
        s += "Anfahrt=" + HalfPoint(towns[i].approach) + "\r\n";
        s += std::string("NameAusrichtung=") + (seaToWest ? "r" : "l") + "\r\n";
        s += "MeerAusrichtung=" + std::to_string(t.seaSide) + "\r\n\r\n";
    }
    return s;
}

// Positions stay in coarse cells here, as described, followed by the keypad direction; they are
// not halved like those of the towns.
std::string HideoutIni(const SDescription& d)
{
    std::string s = "[Positionen]\r\nAnzahl=" + std::to_string(d.hideouts.size()) + "\r\n";
    for (std::size_t i = 0; i < d.hideouts.size(); ++i)
    {
        const SHideout& h = d.hideouts[i];
        s += "Pos" + std::to_string(i) + "=" + std::to_string(h.x) + "," + std::to_string(h.y) + "," +
             std::to_string(h.keypad) + "\r\n";
    }
    return s;
}

std::string MenuIni(const SDescription& d)
{
    std::string s = "[Ruhmeshalle]\r\nCount=" + std::to_string(d.captains.size()) + "\r\n";
    for (std::size_t i = 0; i < d.captains.size(); ++i)
    {
        char key[16];
        // Keys count from 1 with two digits, Name_01 to Name_10 for ten captains.
        std::snprintf(key, sizeof key, "%02u", static_cast<unsigned>(i + 1));
        const SCaptain& c = d.captains[i];
        s += std::string("Name_") + key + "=" + NText::Utf8ToCp1252(c.name) + "\r\n";
        s += std::string("Werte_") + key + "=" + std::to_string(c.score) + "," + std::to_string(c.valueA) + "," +
             std::to_string(c.valueB) + "\r\n";
    }
    // One section per detail level, in which all three settings carry the name of that level.
    for (const char* level : {"low", "middle", "high"})
    {
        s += std::string("\r\n[GrafikDetailsStufe_") + level + "]\r\n";
        for (const char* key : {"Wasserdetails", "Schiffdetails", "Partikel"})
            s += std::string(key) + "=" + level + "\r\n";
    }
    return s;
}

} // namespace

// Draws a town's 64 by 64 map, row by row, with 1 for land and 0 for water. Land fills the side
// away from the sea, and its edge steps in and out by the values in Bays. seaSide must be 0 to 7,
// which CheckTowns has ensured when Generate gets here.
std::string CollisionMap(std::size_t town, std::uint8_t seaSide)
{
    constexpr std::int32_t Bays[8] = {0, 2, 4, 3, 1, -1, -2, 0};
    std::string map(64 * 64, '\0');
    const std::int32_t ux = SideX[seaSide], uy = SideY[seaSide];
    for (std::int32_t row = 0; row < 64; ++row)
        for (std::int32_t col = 0; col < 64; ++col)
        {
            // Twice the distance from the centre toward the sea, and the position along the coast.
            const std::int32_t toSea = (2 * col - 63) * ux + (2 * row - 63) * uy;
            // Working in doubled units avoids fractions, because the centre lies between cells 31
            // and 32. This axis is the sea direction turned by a right angle.
            const std::int32_t along = (2 * col - 63) * -uy + (2 * row - 63) * ux;
            // along is never below -126, so adding 128 keeps the division and the remainder out of
            // negative numbers. The town number shifts the pattern, which repeats after eight
            // towns.
            const std::int32_t bay = Bays[static_cast<std::size_t>((along + 128) / 16 + town) % 8];
            // For town 0 facing east, row 0 has along -63, so the index is 65 / 16 = 4 and bay is
            // 1. The limit is -20, and columns 0 to 21 are land.
            if (toSea < -24 + 4 * bay)
                map[static_cast<std::size_t>(row) * 64 + col] = 1;
        }
    return map;
}

// The start world of one year as one packed block: a word the reader skips, a header of 50 words that the
// game does not use, the town count and the town records, town i at site i.
std::string StartWorldFile(const SStartYear& year)
{
    // 4 bytes for the skipped word, 200 for the 50 header words and 1 for the town count put the
    // first record at byte 205. Bytes not set below stay zero.
    std::string image(4 + 200 + 1 + TownCount * StartWorldRecordSize, '\0');
    image[204] = static_cast<char>(TownCount);
    for (std::size_t t = 0; t < TownCount; ++t)
    {
        // CheckYears has limited the nations to 0 to 3, so each fits the single byte it gets here.
        char* record = image.data() + 205 + t * StartWorldRecordSize;
        record[0] = static_cast<char>(t);
        // The plantation towns get the double production share.
        record[1] = (year.native[t] & PlantationKinds) != 0 ? 1 : 0;
        record[2] = static_cast<char>(year.nations[t]);
        for (std::size_t k = 0; k < 15; ++k)
        {
            // The 15 kinds take one byte each, 0 or 1: native in bytes 24 to 38 of the record,
            // side in bytes 43 to 57.
            record[24 + k] = year.native[t] >> k & 1;
            record[43 + k] = year.side[t] >> k & 1;
        }
    }
    std::string block(image.size() + 4, '\0');
    const std::uint32_t length =
        LzBlockPacker().LzPack(image.data(), block.data(), static_cast<std::uint32_t>(image.size()));
    // The packer returns how many bytes it used; the rest of the buffer must not reach the file.
    block.resize(length);
    return block;
}

namespace
{
// Builds the text table: an index of 12 bytes per text, holding id, offset and a zero word,
// followed by all texts in UTF-16.
std::string TextTable(const SDescription& d)
{
    std::vector<const SText*> texts;
    for (const SText& t : d.texts)
        texts.push_back(&t);
    // Ids are ordered as signed numbers, so one with the top bit set comes before 0. CheckTexts
    // has refused duplicates, which makes the order unambiguous.
    std::sort(texts.begin(), texts.end(),
              [](const SText* a, const SText* b)
              { return static_cast<std::int32_t>(a->id) < static_cast<std::int32_t>(b->id); });
    CByteWriter index;
    CByteWriter body;
    const std::uint32_t start = static_cast<std::uint32_t>(texts.size() * 12);
    for (const SText* t : texts)
    {
        index.I32(static_cast<std::int32_t>(t->id));
        // Offsets count from the start of the table, index included, and no terminator is written.
        // With two texts, the first of 3 characters, the offsets are 24 and 30.
        index.U32(start + static_cast<std::uint32_t>(body.Size()));
        index.U32(0);
        for (char16_t c : NText::Utf8ToUtf16(t->text))
            body.U16(c);
    }
    std::string image(index.Data().begin(), index.Data().end());
    image.append(body.Data().begin(), body.Data().end());
    return image;
}

// The navigation files as bytes together with the data loaded from them: WriteWorld needs the
// first, CheckReach the second.
struct SNav
{
    CNavWriter::Files files;
    CNavData data;
};

// The game's world and sea chart hold the generated towns and navigation data while the distances are
// computed, and are left empty again whatever happens.
class CDistanceWorld
{
public:
    CDistanceWorld(const std::vector<SPlacedTown>& towns, const CNavWriter::Files& files)
    {
        // Starts from an empty world and adds the towns in order, so that town i of the list is
        // also town i of the world when distances are asked for by number.
        World::Reset();
        for (const SPlacedTown& t : towns)
        {
            auto* town = new CStadt;
            // Distances must come from the positions the game will read, not from those before the
            // rounding of the town file.
            const SPoint p = ReadBack(t.position);
            town->PlaceAt(static_cast<std::int16_t>(p.x), static_cast<std::int16_t>(p.y));
            World::AddStadt(town);
        }
        CNavData& nav = NSeaWorld::Nav();
        if (!nav.LoadFrom(SourceOf(files)))
            throw std::runtime_error(std::string(DistanceFile) + ": " + nav.LastError());
        // As a loaded game has them before it fills its matrix.
        nav.ResetTownRoutes();
    }
    ~CDistanceWorld()
    {
        NSeaWorld::Nav().Clear();
        World::Reset();
    }
    // The world and the sea chart are global, so a copy's destructor would empty them while the
    // other object still relied on them.
    CDistanceWorld(const CDistanceWorld&) = delete;
    CDistanceWorld& operator=(const CDistanceWorld&) = delete;
};

// Every pair by the world's own travel distance, both ways the same and 0 on the diagonal, as the game fills
// the matrix when it finds no file; row by row, 16 bits little-endian.
std::string DistanceMatrix(const std::vector<SPlacedTown>& towns, const CNavWriter::Files& files)
{
    // Has to stay alive until the loop is done, because ComputeTravelDistance works on the global
    // world it fills.
    const CDistanceWorld world(towns, files);
    const std::size_t n = towns.size();
    std::vector<std::uint16_t> matrix(n * n, 0);
    // Computes each pair once and stores it in both halves: 3 towns need 3 calls and give 9
    // values, or 18 bytes.
    for (std::size_t a = 0; a < n; ++a)
        for (std::size_t b = a + 1; b < n; ++b)
            matrix[a * n + b] = matrix[b * n + a] =
                World::ComputeTravelDistance(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b));
    CByteWriter out;
    for (std::uint16_t d : matrix)
        out.U16(d);
    return std::string(out.Data().begin(), out.Data().end());
}

// Turns chart and towns into navigation files and loads them again at once, so that the checks run
// on the data as a reader gets it. A failed load becomes an error, and CheckAll then skips
// CheckReach.
void BuildNav(const SChart& chart, const std::vector<SPlacedTown>& towns, SNav& nav, std::vector<std::string>& errors)
{
    const CNavWriter writer = CNavWriter::FromText(MaskText(chart, NodeCells(chart, towns)));
    nav.files = writer.Build(RegionRows, RegionCols);
    if (!nav.data.LoadFrom(SourceOf(nav.files)))
        errors.push_back(std::string(NavFolder) + ": " + nav.data.LastError());
}
} // namespace

// Pairs of town and nation number: 22 towns are always Spanish, 28 and 56 English, 4 French and 11
// Dutch. CheckYears holds every start year to them.
const std::vector<SNationRule> FixedNations = []
{
    std::vector<SNationRule> rules;
    for (std::uint8_t t : {0, 1, 2, 21, 22, 23, 24, 26, 27, 29, 43, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55})
        rules.push_back({t, 3});
    rules.push_back({28, 0});
    rules.push_back({56, 0});
    rules.push_back({4, 1});
    rules.push_back({11, 2});
    return rules;
}();

// Starts with open water and draws the shapes in order, each overwriting the ones before. A water
// shape therefore cuts a bay or lake only into land listed earlier.
std::vector<std::uint8_t> DrawLand(const SDescription& d)
{
    std::vector<std::uint8_t> land(static_cast<std::size_t>(CoarseWidth) * CoarseHeight, 0);
    for (const SShape& s : d.shapes)
    {
        std::int32_t x0, y0, x1, y1;
        Bounds(s, x0, y0, x1, y1);
        for (std::int32_t cy = y0; cy <= y1; ++cy)
            for (std::int32_t cx = x0; cx <= x1; ++cx)
                if (Covers(s, cx, cy))
                    land[static_cast<std::size_t>(cy) * CoarseWidth + cx] = s.water ? 0 : 1;
    }
    return land;
}

namespace
{
// Runs all checks and hands back the placed towns. If nav is given, the navigation data built on
// the way is left in it, so Generate need not build it twice; with null it goes into a local and
// is dropped.
std::vector<std::string> CheckAll(const SDescription& d, const SChart& chart, std::vector<SPlacedTown>& towns,
                                  SNav* nav)
{
    std::vector<std::string> errors;
    for (const SShape& s : d.shapes)
        if ((s.kind == SShape::EKind::Ellipse && (s.points.size() != 2 || s.points[1].x <= 0 || s.points[1].y <= 0)) ||
            (s.kind == SShape::EKind::Polygon && s.points.size() < 3))
            errors.push_back(std::string(NavFolder) + ": a shape of the chart is malformed");
    CheckTowns(d, chart, towns, errors);
    CheckHideouts(d, towns, errors);
    CheckYears(d, errors);
    CheckMenu(d, errors);
    CheckTexts(d, errors);
    CheckScreens(d.screens, errors);
    // Building the navigation data relies on towns with a valid place, so earlier errors end the
    // work here.
    if (!errors.empty())
        return errors;
    SNav local;
    SNav& n = nav ? *nav : local;
    BuildNav(chart, towns, n, errors);
    if (errors.empty())
        CheckReach(d, towns, n.data, errors);
    return errors;
}
} // namespace

std::vector<std::string> Check(const SDescription& description)
{
    const SChart chart = MakeChart(description);
    std::vector<SPlacedTown> towns;
    return CheckAll(description, chart, towns, nullptr);
}

namespace
{
// The list of what the last run wrote, beside the two folders, so that a later run knows its own files from
// a user's.
constexpr const char* ManifestFile = "sampleworld.files";

// Lists the files below root, not the folders, as sorted relative names with forward slashes.
// Sorting matters because the directory iterator gives no fixed order. A missing root gives an
// empty list.
std::vector<std::string> ListFiles(const fs::path& root)
{
    std::vector<std::string> names;
    std::error_code ec;
    if (!fs::exists(root, ec))
        return names;
    for (fs::recursive_directory_iterator it(root), end; it != end; ++it)
        if (!it->is_directory())
            names.push_back(it->path().lexically_relative(root).generic_string());
    std::sort(names.begin(), names.end());
    return names;
}

// One name per line, such as smain/towns/stadtplatz00.tow. Without a manifest, as on a first run,
// the list is empty.
std::vector<std::string> ReadManifest(const fs::path& folder)
{
    std::vector<std::string> names;
    std::ifstream in(folder / ManifestFile);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            names.push_back(line);
    return names;
}

// Writes the world into the staging folders main and loca.
void WriteWorld(const SDescription& d, const std::vector<SPlacedTown>& towns, const SNav& nav, const fs::path& main,
                const fs::path& loca, const fs::path& logos)
{
    CNavWriter::Write(nav.files, main.string());
    WriteBytes(main / "Data" / "StadtDaten.ini", TownIni(d, towns));
    WriteBytes(main / "Data" / "verstecke.ini", HideoutIni(d));
    WriteBytes(main / "scripts" / "menu.ini", MenuIni(d));
    // The file number is the town's index, and the same index shifts the coast pattern in
    // CollisionMap.
    for (std::size_t i = 0; i < d.towns.size(); ++i)
        WriteBytes(main / "Collisionmaps" / ("Town" + std::to_string(i) + ".raw"), CollisionMap(i, d.towns[i].seaSide));
    for (const SStartYear& year : d.years)
        WriteBytes(main / ArchivePath(year.file), StartWorldFile(year));
    // Every town's square as the game would build it without a layout file: the 20 layouts of the towns and the
    // hideouts' eight directions above 64.
    for (std::uint8_t layout = 0; layout < 72; ++layout)
    {
        CStadtplatz square;
        square.BuildDefault(layout);
        CByteWriter out;
        square.Save(out);
        char name[32];
        std::snprintf(name, sizeof name, "stadtplatz%.2d.tow", layout);
        WriteBytes(main / "towns" / name, std::string(out.Data().begin(), out.Data().end()));
    }
    // Fills the global world and sea chart for the length of this call, and empties them when it
    // is done.
    WriteBytes(main / ArchivePath(DistanceFile), DistanceMatrix(towns, nav.files));
    // WriteVideo opens its file through FFmpeg, which does not create folders as WriteBytes does.
    fs::create_directories(main / "video");
    WriteVideo(main / "video" / "Sample.wmv", 3, 160, 120, true);
    // The following calls return maps from relative name to bytes, with folders made as needed.
    for (const auto& [name, bytes] : SoundFiles())
        WriteBytes(main / name, bytes);
    for (const auto& [name, bytes] : InterfaceFiles())
        WriteBytes(main / name, bytes);
    for (const auto& [name, bytes] : MapFiles(d))
        WriteBytes(main / name, bytes);
    for (const auto& [name, bytes] : BattleSeaFiles())
        WriteBytes(main / name, bytes);
    WriteSeaSceneFiles(main);
    for (const auto& [name, bytes] : ScreenFiles(d.screens))
        WriteBytes(main / name, bytes);
    for (const auto& [name, bytes] : QvmVideoFiles())
        WriteBytes(main / name, bytes);
    WriteBytes(loca / "Scripts" / "Global.res", TextTable(d));
    for (const auto& [name, bytes] : LogoFiles())
        WriteBytes(logos / name, bytes);
}
} // namespace

bool Generate(const SDescription& d, const fs::path& folder, std::vector<std::string>& errors)
{
    // CheckAll places the towns on this same chart, and both results are then used for writing, so
    // files and checks agree.
    const SChart chart = MakeChart(d);
    std::vector<SPlacedTown> towns;
    SNav nav;
    errors = CheckAll(d, chart, towns, &nav);
    if (!errors.empty())
        return false;
    // The world is written beside its place first; it replaces the folders only when they hold nothing but
    // what this program wrote, so that a user's own file there is never lost.
    const fs::path stage = folder / (".sampleworld-" + std::to_string(::getpid()));
    std::error_code ignored;
    try
    {
        // Clears what an earlier run with the same process id may have left; a missing folder is
        // no error here.
        fs::remove_all(stage, ignored);
        // The two archives' folders, and the logos, which the program finds on the disk beside them.
        const char* const parts[] = {"smain", "sloca", "logos"};
        for (const char* part : parts)
            fs::create_directories(stage / part);
        WriteWorld(d, towns, nav, stage / "smain", stage / "sloca", stage / "logos");
        std::vector<std::string> own = ReadManifest(folder);
        std::vector<std::string> written;
        for (const char* part : parts)
            for (const std::string& name : ListFiles(stage / part))
                written.push_back(std::string(part) + "/" + name);
        // A file found in the target passes if the old manifest or this run names it. The list is
        // sorted because binary_search below needs it so.
        own.insert(own.end(), written.begin(), written.end());
        std::sort(own.begin(), own.end());
        // All three folders are examined before the next loop replaces the first, so a refusal
        // leaves every one of them as it was.
        for (const char* part : parts)
        {
            const fs::path place = folder / part;
            if (fs::exists(place) && !fs::is_directory(place))
                throw std::runtime_error("\"" + place.string() + "\" is a file, not the sample world's folder");
            for (const std::string& name : ListFiles(place))
                if (!std::binary_search(own.begin(), own.end(), std::string(part) + "/" + name))
                    throw std::runtime_error("\"" + (place / name).string() +
                                             "\" is not the sample world's, so nothing was written: give a folder "
                                             "whose smain/, sloca/ and logos/ hold only what sampleworld wrote");
        }
        for (const char* part : parts)
        {
            // The old folder goes first because rename cannot replace a directory that still holds
            // files.
            fs::remove_all(folder / part);
            fs::rename(stage / part, folder / part);
        }
        fs::remove_all(stage, ignored);
        std::ofstream manifest(folder / ManifestFile, std::ios::trunc);
        // Only this run's names are stored, so files that an older run wrote and this one did not
        // drop out of the list.
        for (const std::string& name : written)
            manifest << name << "\n";
        // Flushing here brings out write errors that would otherwise only appear when the stream
        // closes, too late to report.
        if (!manifest.flush())
            throw std::runtime_error("cannot write " + (folder / ManifestFile).string());
        // The archives are packed from the folders in their final place. logos is not packed and
        // stays as plain files.
        for (const auto& [source, archive] :
             {std::pair{folder / "smain", folder / "smain.cpr"}, {folder / "sloca", folder / "sloca.cpr"}})
        {
            std::string error;
            if (!NCprPack::PackFolder(source, archive, error))
            {
                errors.push_back(error);
                return false;
            }
        }
        // The films lie beside the archives, where the game looks for them.
        WriteFilms(folder);
    }
    catch (const std::exception& e)
    {
        // Whatever threw, the staging folder is removed, and a failure to remove it is ignored so
        // that the first error is the one reported.
        fs::remove_all(stage, ignored);
        errors.push_back(std::string("sampleworld: ") + e.what());
        return false;
    }
    return true;
}

// Returns an exit code: 0 on success, or 1 after writing each error on a line of its own.
int Run(const SDescription& description, const fs::path& folder, std::ostream& err)
{
    std::vector<std::string> errors;
    if (Generate(description, folder, errors))
        return 0;
    for (const std::string& e : errors)
        err << e << "\n";
    return 1;
}
} // namespace NSampleWorld
