// The contact pass of a battle step: twenty ships sailing in formation, with and without the coast samples.
#include "BattleShip.h"
#include "Konvoi.h"
#include "Schiff.h"
#include "SeaBattle.h"
#include "World.h"

#include <benchmark/benchmark.h>

namespace
{
// Two convoys of ten ships, in rows far enough apart that no two boxes overlap.
struct CFormation
{
    // The world's tables are global, so they are cleared before the ships are added and again at
    // the end.
    CFormation()
    {
        World::Reset();
        for (int party = 0; party < 2; ++party)
        {
            const std::uint16_t first = World::AddSchiff(World::None8, World::None8, SCHIFF_FREGATTE);
            const std::uint16_t konvoi = World::AddKonvoi(100, 100, World::None8, World::None8, first, CONVOY_PIRATE);
            for (int s = 1; s < 10; ++s)
                World::GetKonvoi(konvoi)->AddSchiff(World::AddSchiff(World::None8, World::None8, SCHIFF_FREGATTE));
            int slot = party * 10;
            for (CSchiff* ship : World::GetKonvoi(konvoi)->GetShips())
            {
                // Position in the ship table, taken as the distance from its first record.
                const std::uint16_t index = static_cast<std::uint16_t>(ship - World::GetSchiff(0));
                auto* b = new BattleShip(static_cast<std::uint8_t>(slot), index, 0, konvoi);
                const int i = slot - party * 10;
                // Rows of five, 700 apart: ship 7 of the first party lies at (2400, 1700), its
                // counterpart in the second at (2400, 4700).
                b->SetPosition(1000 + (i % 5) * 700, 1000 + party * 3000 + (i / 5) * 700, 64);
                b->side = static_cast<std::uint8_t>(party);
                battle.ships[slot++] = b;
            }
        }
        battle.BuildExtents();
    }
    ~CFormation()
    {
        for (BattleShip*& ship : battle.ships)
        {
            // The battle member is destroyed after this body, so no slot may keep a pointer to a
            // deleted ship.
            delete ship;
            ship = nullptr;
        }
        World::Reset();
    }
    // There is no null check; it relies on the constructor having filled the slots.
    void Sail(std::int32_t step)
    {
        for (BattleShip* ship : battle.ships)
            ship->x += step;
    }
    SeaBattle battle;
};

void UpdateContacts(benchmark::State& state)
{
    CFormation formation;
    std::int32_t step = 1 << 16;
    std::int64_t n = 0;
    for (auto _ : state)
    {
        formation.Sail(step);
        // One unit per pass, turned round every 2000 passes, keeps the ships within 2000 units of
        // their start however long the run lasts.
        if (++n % 2000 == 0)
            step = -step;
        formation.battle.UpdateContacts();
        benchmark::DoNotOptimize(formation.battle.nearMaskX);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(UpdateContacts);

// Nothing moves between passes, so this times the four sorts on unchanged extents.
void ExtentSorts(benchmark::State& state)
{
    CFormation formation;
    for (auto _ : state)
    {
        formation.battle.SortNearX();
        formation.battle.SortNearY();
        formation.battle.SortFarX();
        formation.battle.SortFarY();
        benchmark::DoNotOptimize(formation.battle.farMaskY);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ExtentSorts);
} // namespace

BENCHMARK_MAIN();
