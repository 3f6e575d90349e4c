/*
 * Puts a battle ship into the 3D scene and sets its look from the battle's state, with threshold
 * functions that turn percentages into display levels. AddToScene removes the slot's ship before
 * adding it, so a repeated call rebuilds it. It needs a battle and a live record; without a scene
 * it still notes that the sails are gone.
 */
#include "BattleShip.h"

#include "BattleServices.h"
#include "BattleShipLooks.h"
#include "Konvoi.h"
#include "Options.h"
#include "Schiff.h"
#include "SeaBattle.h"
#include "World.h"

namespace
{
// The scene stretches the arena's y by 25/18.
constexpr float SceneYScale = 1.3888888f;

// Converts 16.16 fixed point: 98304 becomes 1.5.
float ToFloat(std::int32_t fixed)
{
    return static_cast<float>(static_cast<double>(fixed) / 65536.0);
}
} // namespace

namespace NBattleShipLooks
{
std::int32_t HullLook(std::int32_t h)
{
    if (h > 80)
        return 0;
    if (h > 60)
        return 1;
    if (h > 40)
        return 2;
    if (h > 20)
        return 3;
    return 4;
}

std::int32_t FireLevel(std::int32_t h)
{
    // The thresholds descend, so counting stops at the first one the condition still reaches. 30
    // is below 76, 56, 41 and 31 and gives 4; 5 is below them all and gives 9.
    constexpr std::int32_t lowest[9] = {76, 56, 41, 31, 26, 21, 16, 11, 6};
    std::int32_t count = 0;
    while (count < 9 && h < lowest[count])
        ++count;
    return count;
}

std::int32_t ShipLevel(std::int32_t g)
{
    if (g > 75)
        return 0;
    if (g > 50)
        return 1;
    if (g > 25)
        return 2;
    if (g > 0)
        return 3;
    return 4;
}
} // namespace NBattleShipLooks

void BattleShip::AddToScene()
{
    SeaBattle* battle = GetBattle();
    const CSchiff* record = World::GetLiveSchiff(shipIndex & 0xFFFF);
    if (battle == nullptr || record == nullptr)
        return;
    const CKonvoi* konvoi = World::GetLiveKonvoi(record->convoy);
    IShipsScene* scene = GetShipsScene();
    const BattleShipType& type = BattleShipType::Of(record->type);

    if (scene != nullptr)
    {
        scene->RemoveShip(slot);

        // The starboard guns sit above the larboard ones in the model's mask.
        std::uint32_t m = gunMask[0];
        std::int32_t q = static_cast<std::int32_t>(gunMask[1]);
        // Starboard bit 0 lands at gunPorts / 2, and what does not fit into m stays in q for the
        // second word. With 48 ports it starts at bit 24, so eight bits go into m. AddShip gets
        // both words inverted: a set bit is a position without a gun.
        for (std::int32_t i = type.gunPorts / 2; i < 32; ++i)
        {
            if ((q & 1) != 0)
                m |= 1u << i;
            else
                m &= ~(1u << i);
            q >>= 1;
        }

        const std::uint32_t s = battle->IsTownBattle() ? 1u - side : side;
        // Bit 15 of the key carries the side, which is swapped in a town battle.
        const std::uint32_t key = slot + 32768u * (s & 1u);
        const float sceneX = ToFloat(x);
        const float sceneY = ToFloat(y) * SceneYScale;
        // The factor is 2π / 256, so the byte angle becomes radians, counted the other way round.
        // Heading 16384 is byte angle 64 and gives 192 * 0.02454375, about 4.71.
        const float angle = (256.0f - static_cast<float>(heading) / 256.0f) * 0.02454375f;
        const std::uint8_t flag = konvoi != nullptr ? konvoi->GetOwnerFlag() : std::uint8_t{255};
        scene->AddShip(key, record->type, static_cast<std::int32_t>(sceneX), static_cast<std::int32_t>(sceneY), flag,
                       ~m, ~static_cast<std::uint32_t>(q));
        scene->SetShipPose(slot, {sceneX, 0.0f, sceneY}, angle, ToFloat(speed));
        scene->SetShipAnimValueC(slot, konvoi != nullptr ? konvoi->GetNation() : std::uint8_t{4});
        if (Options::Get().detailLevel == 2)
            scene->SetupSailors(slot, type.minCrew, 0);
        const float sailValue = sail > 200 ? 2.0f : static_cast<float>(sail) * 0.01f;
        for (std::int32_t i = 0; i <= 12; ++i)
            scene->SetShipParamA(slot, i, sailValue);
        const float speedValue = static_cast<float>(speed) * (1.0f / 131072.0f);
        scene->SetShipAnimValueD(slot, speedValue > 1.0f ? 1.0f : speedValue);
    }

    if (record->maxHull != 0)
    {
        // The hull is 16.16: a hundred times it outgrows 32 bits for the larger ships.
        const auto h = static_cast<std::int8_t>(static_cast<std::int64_t>(record->hull) * 100 / record->maxHull);
        const std::int32_t full = type.riggingFactor * 100;
        const auto g = static_cast<std::int8_t>(full != 0 ? sailPoints * 100 / full : 0);
        if (scene != nullptr)
        {
            scene->SetHullTexture(slot, NBattleShipLooks::HullLook(h));
            scene->SetFireCount(slot, NBattleShipLooks::FireLevel(h));
            scene->SetSailLevel(slot, NBattleShipLooks::ShipLevel(g));
        }
        // g is already 0 below one percent: with riggingFactor 40, 39 points give 3900 / 4000. The
        // mark keeps a repeated call from sinking the sails and playing the sound again.
        if (g == 0 && sailsGoneShown == 0)
        {
            sailsGoneShown = 1;
            if (scene != nullptr)
            {
                scene->SinkShip(slot);
                PlaySoundHere(39);
            }
        }
    }

    if (scene == nullptr)
        return;
    scene->SetCannonCount(slot, 0, -1);
    scene->SetCannonCount(slot, 1, -1);
    const float wreck = static_cast<float>(wreckTimer) / 256.0f;
    for (std::int32_t i = 0; i < 3; ++i)
        scene->SetShipParamB(slot, i, wreck);
    for (std::int32_t k = 0; k < 4; ++k)
        scene->SetShotParams(k, NBattleShipLooks::kShotSettings[k][0], NBattleShipLooks::kShotSettings[k][1]);
}
