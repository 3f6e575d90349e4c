// Whole battle steps of two squadrons sailing into each other: the housekeeping, the contacts and the tactics
// together.
#include "BattleTestSupport.h"

#include <algorithm>

namespace
{
class SailingSteps : public BattleTestBase
{
protected:
    // What one run leaves for comparison. The track gets ten values per ship and step, so a
    // difference in any of them makes two runs unequal.
    struct SRun
    {
        std::vector<std::int64_t> track;
        std::uint32_t nextDraw = 0;
        int steps = 0;
        int collisionSounds = 0;
        // Counts ship steps with a turn lock, not contacts: one ship locked for five steps adds 5.
        int contactShakes = 0;
        std::int64_t travelled = 0;
    };

    static SRun Run(bool viewed)
    {
        // Both runs must start from the same world and the same seed, or their tracks could differ
        // for reasons other than the view.
        World::Reset();
        SimRandom::GetWorld().Seed(99);
        CBattleNetGame net;
        const std::uint8_t player = AddTrader(0);
        const std::uint8_t computer = AddTrader(1);
        net.SetLocalTraderIndex(player);
        const std::uint16_t mine = AddConvoy(player, {SCHIFF_FREGATTE, SCHIFF_BRIGG, SCHIFF_BARKE});
        const std::uint16_t theirs =
            AddConvoy(computer, {SCHIFF_FREGATTE, SCHIFF_BRIGG, SCHIFF_KARAVELLE}, 520, 510, CONVOY_AI_TRADER);
        CBattleController controller;
        controller.mode = viewed ? 2 : 0;
        CRecordingShipsScene scene;
        CRecordingSounds sounds;
        const std::uint16_t slot = World::CreateSeaBattle(mine, theirs, 65535);
        SeaBattle& battle = *Battle(slot);
        controller.battle = slot;
        // The ships are placed without StartFight, so the wind it would set is given here.
        battle.windDirection = 32;
        battle.windStrength = 40;

        // The squadrons in two lines 400 apart, bows towards each other's line at an angle.
        std::uint8_t s = 0;
        for (const std::uint16_t konvoi : {mine, theirs})
        {
            const std::uint8_t side = konvoi == mine ? 0 : 1;
            std::int32_t i = 0;
            for (CSchiff* ship : World::GetKonvoi(konvoi)->GetShips())
            {
                ship->crew = 30;
                ship->cannons = 10;
                auto* b = new BattleShip(s, ShipIndex(ship), slot, konvoi);
                b->side = side;
                // The three ships of each side stand at x 3600, 3860 and 4120.
                b->SetPosition(3600 + 260 * i, side == 0 ? 3800 : 4200, side == 0 ? 100 : 228);
                battle.ships[s++] = b;
                ++i;
            }
        }
        battle.state = SEABATTLE_STATE_RUNNING;
        battle.BuildExtents();

        SRun run;
        std::vector<std::pair<std::int32_t, std::int32_t>> start;
        // Positions carry 16 fraction bits, so the shift leaves whole units. The six ships fill
        // slots 0 to 5 without a gap, which is why start[k] later belongs to ships[k].
        for (const BattleShip* b : battle.ships)
            if (b != nullptr)
                start.emplace_back(b->x >> 16, b->y >> 16);
        for (; run.steps < 400 && battle.state == SEABATTLE_STATE_RUNNING; ++run.steps)
        {
            battle.RunStep();
            for (const BattleShip* b : battle.ships)
            {
                if (b == nullptr)
                    continue;
                const CSchiff* record = World::GetSchiff(b->shipIndex & 0xFFFF);
                run.track.insert(run.track.end(), {b->x, b->y, b->heading, b->speed, b->heel, b->sail, b->sailTarget,
                                                   b->flags, b->turnLock, record->hull});
                if (b->turnLock > 0)
                    ++run.contactShakes;
            }
        }
        for (std::size_t k = 0; k < start.size(); ++k)
        {
            const BattleShip* b = battle.ships[k];
            // Distance from start to end along both axes, not the path sailed: 3600, 3800 to 3700,
            // 3850 adds 150.
            run.travelled += std::abs((b->x >> 16) - start[k].first) + std::abs((b->y >> 16) - start[k].second);
        }
        run.collisionSounds =
            static_cast<int>(std::count_if(sounds.played.begin(), sounds.played.end(),
                                           [](const CRecordingSounds::Sound& p) { return p.sound == 27; }));
        // Drawn before the reset, this shows whether both runs left the generator in the same
        // place.
        run.nextDraw = SimRandom::GetWorld().Next();
        World::Reset();
        return run;
    }
};
} // namespace

TEST_F(SailingSteps, ShownAndUnshownBattlesSailAlike)
{
    const SRun shown = Run(true);
    const SRun unshown = Run(false);
    // A fight that ended at once would make the comparisons below pass on almost nothing.
    EXPECT_GT(shown.steps, 50);
    EXPECT_EQ(shown.steps, unshown.steps);
    EXPECT_EQ(shown.track, unshown.track);
    EXPECT_EQ(shown.nextDraw, unshown.nextDraw);
    // Six ships at 200 units each on average.
    EXPECT_GT(shown.travelled, 6 * 200) << "the ships sailed";
    EXPECT_GT(shown.contactShakes, 0) << "and some touched";
    // Touching is part of the simulation, but its sound is played only for the battle in view.
    EXPECT_GT(shown.collisionSounds, 0);
    EXPECT_EQ(unshown.collisionSounds, 0);
}
