#pragma once

#include <array>
#include <cstdint>

// What a shown sea battle asks of the program around it: the sea scene's ships here, and the battle sounds of the
// situation sound player (SituationSoundPlayer.h). A headless run has none of them, and the battle then skips every
// such call; tests install recording ones.

// The ships scene of the sea-scene extension, reached through its facade.
class IShipsScene
{
public:
    virtual ~IShipsScene() = default;

    // The registration of a battle ship with its scene ship; a scene that draws no ships ignores them.
    virtual void AddShip(std::uint32_t, std::uint8_t /*type*/, std::int32_t /*x*/, std::int32_t /*y*/,
                         std::uint8_t /*flag*/, std::uint32_t /*emptyGunsLow*/, std::uint32_t /*emptyGunsHigh*/)
    {
    }
    virtual void SetShipValueE(std::uint32_t, std::uint8_t /*nation*/) {}
    virtual void SetupSailors(std::uint32_t, std::int32_t /*sailors*/, std::int32_t) {}
    virtual void SetShipParamA(std::uint32_t, std::uint32_t /*sail*/, float) {}
    virtual void SetShipValueF(std::uint32_t, float /*speed*/) {}
    virtual void SetHullTexture(std::uint32_t, std::int32_t /*look*/) {}
    virtual void SetFireCount(std::uint32_t, std::int32_t /*fires*/) {}
    virtual void SetShipLevel(std::uint32_t, std::int32_t /*rigging look*/) {}
    virtual void SinkShip(std::uint32_t) {}
    virtual void SetShipParamB(std::uint32_t, std::uint32_t /*index*/, float) {}
    virtual void SetShotParams(std::uint8_t /*kind*/, float, float) {}

    // Advances the battle's 3D scene one frame.
    virtual void Update() = 0;
    // Whether the scene's current event object has an event pending, and its x.
    virtual bool GetPendingEvent(std::int32_t& x) = 0;
    virtual void RemoveShip(std::uint32_t key) = 0;

    // The gunnery's and the damage's calls. A scene that lacks one of these parts ignores the call.
    // The cannon balls of each shot kind that hit the object since the last call, added into both arrays.
    virtual void HitTest(std::uint32_t, std::array<std::int32_t, 4>&, std::array<std::int32_t, 4>&) {}
    virtual void BreakSails(std::uint32_t, std::int32_t) {}
    virtual void StartFires(std::uint32_t, std::int32_t) {}
    virtual void SetCannonCount(std::uint32_t, std::int32_t, std::int32_t) {}
    // The part record of cannon n of the ship's model.
    virtual std::array<float, 3> ShipPart(std::uint32_t, std::uint32_t) { return {}; }
    virtual void SetSmokeParamA(std::uint32_t, float) {}
    virtual void SetSmokeParamB(std::uint32_t, float) {}
    virtual void FireCannons(std::uint32_t, std::int32_t, std::int32_t) {}
    // x, muzzle height, y and a fourth value; all four 0 until the scene has placed the object.
    virtual std::array<float, 4> ShipPosition(std::uint32_t) { return {}; }
    // Places the object at (x, height, y) facing the angle in radians.
    virtual void SetupCoastAnimators(std::uint32_t, const std::array<float, 3>&, float, float) {}
};

IShipsScene* GetShipsScene();
void SetShipsScene(IShipsScene* scene);
