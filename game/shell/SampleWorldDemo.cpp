/*
 * Reads the sample world with the game's own readers and reports what they find. The two archives
 * go into one container, which the application object hands to the readers through the library's
 * globals. Towns come first because the route takes its end points from their records; the
 * hideouts and the navigation data follow. The globals point at locals of the function, so they
 * are cleared before it returns.
 */
#include "SampleWorldDemo.h"

#include "Application.h"
#include "Archiver.h"
#include "LibraryGlobals.h"
#include "NamedObjectRegistry.h"
#include "NavData.h"
#include "RoutePoints.h"
#include "Stadt.h"
#include "Text.h"
#include "Verstecke.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

int RunSampleWorldDemo()
{
    const std::string folder = VENDRAL_SAMPLE_WORLD;
    ArcContainer* archive = arc_CreateContainerEx("Sarnoth", 4);
    if (arc_AppendArchive(archive, (folder + "/smain.cpr").c_str()) != 1 ||
        arc_AppendArchive(archive, (folder + "/sloca.cpr").c_str()) != 1)
    {
        std::fprintf(stderr, "Vendral: the sample world's archives are missing from %s\n", folder.c_str());
        // The globals are not set yet on this path, so releasing the container is all the cleanup
        // it needs.
        arc_ReleaseContainer(archive);
        return 1;
    }
    NK2dLib::CApplication application;
    application.SetArchive(archive);
    auto registry = std::make_unique<NK2dLib::NamedObjectRegistry>();
    NK2dLib::g_pNamedObjectRegistry = registry.get();
    NK2dLib::g_pApplication = &application;

    std::printf("Sample world from %s:\n", folder.c_str());
    std::vector<StadtDatenRecord> records;
    // The size of the list doubles as the index of the next town. The limit is tested before the
    // read, and the first record that cannot be read ends the list.
    for (StadtDatenRecord r;
         records.size() < CStadt::MaxTowns && CStadt::ReadTownData(r, static_cast<std::uint8_t>(records.size()));)
        records.push_back(r);
    const std::uint32_t towns = static_cast<std::uint32_t>(records.size());
    CVerstecke hideouts;
    hideouts.Load();
    CNavData nav;
    const bool navigation = nav.Load();
    std::printf("  %u towns, %u hideouts, %d navigation nodes%s\n", towns, hideouts.count, nav.NodeCount(),
                navigation ? "" : (" (" + nav.LastError() + ")").c_str());
    // Two harbours on either side of the great islands, so the route goes round them.
    constexpr std::uint32_t From = 2, To = 45;
    // Index 45 exists only from 46 towns on; a smaller world skips the route and can still
    // succeed.
    if (navigation && towns > To)
    {
        const StadtDatenRecord& first = records[From];
        const StadtDatenRecord& last = records[To];
        CRoutePoints legs;
        legs.Append(static_cast<std::int16_t>(first.approachX), static_cast<std::int16_t>(first.approachY));
        legs.Append(static_cast<std::int16_t>(last.approachX), static_cast<std::int16_t>(last.approachY));
        CRoutePoints* route = nullptr;
        const bool owned = nav.FindRoute(legs, route);
        std::printf("  route from %s to %s: %d points\n", NText::Cp1252ToUtf8(first.name).c_str(),
                    NText::Cp1252ToUtf8(last.name).c_str(), route ? route->Count() : 0);
        // FindRoute tells whether the caller owns the route; one that is not owned must be left
        // alone.
        if (owned)
            delete route;
    }

    // The globals go first, then the registry they pointed to, and the container only after the
    // application has let go of it.
    NK2dLib::g_pApplication = nullptr;
    NK2dLib::g_pNamedObjectRegistry = nullptr;
    registry.reset();
    application.SetArchive(nullptr);
    arc_ReleaseContainer(archive);
    return towns > 0 && navigation ? 0 : 1;
}
