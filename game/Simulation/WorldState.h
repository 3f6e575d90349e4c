#pragma once

// The world's fields, shared by the world's own source files (its operations and its save and load); nothing
// outside the world reads them.
#include "Autoorder.h"
#include "Captain.h"
#include "GameTime.h"
#include "Haendler.h"
#include "Kontor.h"
#include "NPC.h"
#include "Nation.h"
#include "Schiff.h"
#include "UPReport.h"
#include "World.h"
#include "WorldSignals.h"

#include <array>
#include <cstdint>
#include <set>
#include <vector>

// The world's fields, in the world's order. It is a scoped object, so slots bound to it end with it.
struct WorldState : public SigC::ObjectScoped
{
    WorldState()
    {
        for (std::uint8_t n = 0; n < World::NationCount; ++n)
        {
            nations[n].ownIndex = n;
        }
        for (auto& report : upReports)
        {
            report.Empty();
        }
    }
    // The end of the process deletes the markers without telling anyone.
    ~WorldState() { Clear(false); }

    void Clear(bool announceMarkers);

    WorldSignals signals;
    std::uint16_t dayOfYear = 0;
    std::uint16_t year = 0;
    std::uint8_t day = 0;
    std::uint8_t month = 0;
    GameTime clock = 0;
    std::array<CNation, World::NationCount> nations;
    std::array<CStadt*, World::MaxTowns> towns{};
    std::vector<BattleTableEntry*> battles;
    std::vector<CKonvoi*> konvois;
    std::vector<CSchiff> schiffe;
    std::vector<CHaendler> haendler;
    std::vector<CKontor> kontore;
    std::vector<CCaptain> captains;
    std::vector<CPirateIsland*> pirateIslands;
    std::vector<CNPC> npcs;
    std::vector<CSeamarker*> seamarkers;
    std::vector<CUnwetter*> unwetter;
    std::vector<CAutoorder> autoorders;
    std::vector<std::uint16_t> distances;
    // Whether each convoy, ship and captain slot lies on its free chain, kept with the chains so that asking
    // whether a slot is live does not walk them; 1 for free.
    std::vector<std::uint8_t> konvoiFree;
    std::vector<std::uint8_t> schiffFree;
    std::vector<std::uint8_t> captainFree;
    std::uint16_t konvoiFreeHead = 0;
    std::uint16_t transportChain = World::None16;
    std::uint16_t kind38Chain = World::None16;
    std::uint16_t kind5Chain = World::None16;
    std::uint8_t upReportCount = 0;
    std::uint8_t reserveByte = 0;
    std::uint16_t schiffFreeHead = 0;
    std::uint16_t haendlerCount = 0;
    std::uint16_t kontorFreeHead = 0;
    std::uint16_t captainFreeHead = 0;
    std::uint8_t townCount = 0;
    std::uint16_t npcFreeHead = 0;
    std::uint16_t seamarkerFreeHead = 0;
    std::uint16_t seamarkerUsedChain = World::None16;
    std::uint16_t autoorderFreeHead = 0;
    std::uint8_t newWorld = 1;
    std::array<CUPReport, World::UPReportCount> upReports;
    std::uint16_t kind7Chain = World::None16;
    WorldFlagEntry* flagList = nullptr;
    std::uint8_t flagCount = 0;
    std::set<std::uint16_t> visited;
};

WorldState& TheWorldState();

// Sets the free marks of every convoy, ship and captain slot from the free chains as they stand, after a load or a
// rebuild.
void MarkFreeSlots(WorldState& w);

class CRoutePoints;
// The length of a route as the distance matrix counts it: the whole part of each leg, summed, cut to 16 bits.
std::uint16_t TravelLength(const CRoutePoints& route);
