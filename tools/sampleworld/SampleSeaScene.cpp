// The sea battle's 3D scene for the sample world, written by the sea scene's own writer: a ship of boxes for every
// ship type at the length the battle gives the type, with a gun a side for every two of its gun ports, the parts a
// ship's set-up loads, sails, flags, emblems and damage looks, the wakes, the battle's effects, and the coast's
// patterns with their surf and the towers' cannon where the battle looks for them, and the towers' own place.
#include "SampleWorld.h"

#include "BattleShip.h"
#include "Schiff.h"
#include "SeaSceneWriter.h"
#include "seascene/Interfaces/ShipFiles.h"

#include <algorithm>

namespace NSampleWorld
{
void WriteSeaSceneFiles(const std::filesystem::path& main)
{
    // The types the battle draws: the twelve ships; the crates of type 12 float where a ship went down.
    constexpr int kDrawnTypes = 12;
    for (int type = 0; type < kDrawnTypes; ++type)
    {
        const BattleShipType& battleType = BattleShipType::Of(static_cast<std::uint8_t>(type));
        NSeaSceneWriter::WriteSampleShip(main, NShipFiles::kShipFiles[type], float(battleType.length),
                                         std::max(1, battleType.gunPorts / 2));
    }
    NSeaSceneWriter::WriteShip(main, NShipFiles::kShipFiles[kDrawnTypes], NSeaSceneWriter::Crates());
    // A town's cannon towers join the battle as ships of type 13, of the length the battle gives them: a ship's
    // parts in a speck at the foot of the tower the coast's pattern draws.
    const BattleShipType& tower = BattleShipType::Of(SCHIFF_KANONENTURM);
    NSeaSceneWriter::WriteSampleShip(main, NShipFiles::kShipFiles[SCHIFF_KANONENTURM], float(tower.length), 1);
    NSeaSceneWriter::WriteShipParts(main);
    NSeaSceneWriter::WriteSailTextures(main);
    // Foam: both stages double what they take, so these greys draw a white trail about half seen through.
    NSeaSceneWriter::WriteWakeTextures(
        main, [](unsigned x, unsigned y) { return (x * 5 + y * 3) % 7 < 2 ? 0x50707070u : 0x60808080u; },
        [](unsigned, unsigned) { return 0x80FFFFFFu; });
    NSeaSceneWriter::WriteBattleEffects(main);
    // Found as the battle names them, before the engine tries them in its type folder.
    NSeaSceneWriter::WriteCoast(main, "", 4);
    // The surf about a town's coast, in the folder the town battle looks in: foam in tiles, bluer between them.
    NSeaSceneWriter::WriteTexture(main, "towns\\kuesten\\surf.vyr", 64, 64,
                                  [](unsigned x, unsigned y)
                                  { return (x / 4 + y / 4) % 3 == 0 ? 0xC0E8F0F0u : 0x90B0D0E0u; });
}
} // namespace NSampleWorld
