#pragma once

// The navigation data of a small chart, written by the navigation writer, for the targets that fuzz one or
// all of its five files; and the use of what was loaded, so that a file that is taken is also walked.

#include "FuzzSupport.h"
#include "NavData.h"
#include "NavTestWorld.h"
#include "NavWriter.h"
#include "RoutePoints.h"

#include <map>
#include <memory>
#include <string>

namespace NFuzz
{
using NavFiles = std::map<std::string, Bytes>;

inline constexpr const char* kNavFileNames[] = {"NavData/nav_matrix.dat", "NavData/nav_vec.dat",
                                                "NavData/matrix_int.dat", "NavData/nac_junction.dat",
                                                "NavData/player_nav.dat"};

// One island on a 20 x 12 coarse grid with a node off each corner and a 2 x 2 region grid, built once: the
// fine grid alone is 2.3 MB.
inline const NavFiles& IslandNavFiles()
{
    static const NavFiles files = []
    {
        const CNavWriter::Files written = CNavWriter::FromText(NavTest::ISLAND_MASK).Build(2, 2);
        return NavFiles{{kNavFileNames[0], written.navMatrix},
                        {kNavFileNames[1], written.navVec},
                        {kNavFileNames[2], written.matrixInt},
                        {kNavFileNames[3], written.junction},
                        {kNavFileNames[4], written.playerNav}};
    }();
    return files;
}

// Loads the files (an absent name is a file that cannot be read) and checks all or nothing: refused data
// leaves nothing behind and says why; data that is taken answers water tests, sight lines and routes.
// The input, when given, stands in for the file of that name: the chart's own files are never copied whole
// but into the loader, as the fine grid makes a copy the most of a run's time.
inline void LoadAndWalk(const NavFiles& files, const char* inputName = nullptr, const std::uint8_t* input = nullptr,
                        std::size_t inputSize = 0)
{
    CNavData nav;
    const bool loaded = nav.LoadFrom(
        [&](const std::string& name, std::vector<std::uint8_t>& content)
        {
            if (inputName && name == inputName)
            {
                content.assign(input, input + inputSize);
                return true;
            }
            const auto it = files.find(name);
            if (it == files.end())
                return false;
            content = it->second;
            return true;
        });
    Check(loaded == nav.IsLoaded(), "the load's answer and the data's state differ");
    if (!loaded)
    {
        Check(!nav.LastError().empty(), "refused navigation data gives no reason");
        Check(nav.NodeCount() == 0 && nav.nodes == nullptr && nav.nodeMatrix == nullptr && nav.waterBits == nullptr &&
                  nav.junctionBits == nullptr && nav.fineWaterBits == nullptr,
              "refused navigation data leaves part of it behind");
        return;
    }
    NoteAccepted();
    const SeaPoint points[] = {{0, 0}, {40, 8}, {120, 8}, {40, 85}, {120, 85}, {80, 40}, {159, 95}, {4863, 3839}};
    for (const SeaPoint& a : points)
    {
        for (const SeaPoint& b : points)
        {
            nav.IsWater(a, 0);
            nav.IsWater(a, 1);
            nav.LineOfSight(a, b);
            CRoutePoints waypoints;
            waypoints.Append(a);
            waypoints.Append(b);
            CRoutePoints* route = nullptr;
            if (nav.FindRoute(waypoints, route))
                delete route;
        }
        SeaPoint snapped = a;
        nav.SnapToWater(snapped, 3);
    }
    for (std::uint16_t r = 0; r < 8; ++r)
    {
        SeaPoint out{};
        nav.RandomSeaPoint(out, r, static_cast<std::uint16_t>(r * 7));
    }
}

// The island's files with one of them replaced by the input.
inline void FuzzOneNavFile(const char* name, const std::uint8_t* data, std::size_t size)
{
    // The fine grid is copied whole into the loader on every run, the most of a run's time, and neither the
    // reading nor the use of another file depends on it: it is left out unless it is the file fuzzed.
    static const NavFiles withoutFineGrid = []
    {
        NavFiles files = IslandNavFiles();
        files.erase(kNavFileNames[4]);
        return files;
    }();
    const bool fineGrid = std::string(name) == kNavFileNames[4];
    LoadAndWalk(fineGrid ? IslandNavFiles() : withoutFineGrid, name, data, size);
}
} // namespace NFuzz
