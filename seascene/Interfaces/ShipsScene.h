#pragma once

// The ship side of the 3D sea battle as the game sees it: the battle drives its scene ships through these
// operations, and the extension's ships implement them. The header stands on no engine or Direct3D header, so
// the game's core compiles against it without linking any of them.

#include "Canon.h"
#include "Splash.h"

#include <array>
#include <cstdint>

class CAnchorage;
class CPatternCollider;
class CWater;
class IBallHitTester;
class IShipsListener;
struct D3DMATRIX;

// Keys name the ships (0 to 98), the coast (99) and its cannon towers (100 and above); bit 15 of the key handed
// to AddShip is the ship's side. An operation that a scene does not draw does nothing and answers 0, false or
// null.
class IShipsScene
{
public:
    // The battle's scene: the ship groups, the sun and its shadow and one ship of each type in the array, keyed
    // 0, 1, 2 ...; null matrices are the identity. A tower word that is not 0 first takes down what was there.
    virtual void LoadScene(CWater* /*water*/, const std::int32_t* /*types*/, std::int32_t /*count*/,
                           const D3DMATRIX* /*normal*/, const D3DMATRIX* /*mirror*/, std::uint32_t /*coast*/,
                           std::uint32_t /*towers*/)
    {
    }
    virtual CAnchorage* Anchorage() { return nullptr; }
    // Where the last step's cannon balls fell into the sea.
    virtual CSplash* Splash() = 0;
    // Places the ship at (x, height, z) facing the heading in radians, moving by the speed each step.
    virtual void SetShipPose(std::uint32_t, const std::array<float, 3>& /*position*/, float /*heading*/,
                             float /*speed*/)
    {
    }
    // Whether a ship had the key.
    virtual bool SetShipLag(std::uint32_t, float /*lag*/) { return false; }
    virtual void SetMatrices(const D3DMATRIX* /*normal*/, const D3DMATRIX* /*mirror*/) {}
    virtual void SetShipValue(std::uint32_t, std::intptr_t) {}
    virtual void SetCannonValue(std::uint32_t, std::int32_t /*cannon*/, float) {}
    virtual void SetShipParamB(std::uint32_t, std::int32_t /*index*/, float) {}
    virtual void SetShipParamA(std::uint32_t, std::int32_t /*sail*/, float) {}
    virtual void SetShipParamC(std::uint32_t, std::int32_t /*index*/, float) {}
    // The wind the ships' flags blow toward.
    virtual void SetTimeSource(float /*windAngle*/) {}
    virtual void SetShipAnimValueA(std::uint32_t, float /*pitch*/) {}
    virtual void SetShipAnimValueB(std::uint32_t, float /*roll*/) {}
    virtual void FireCannons(std::uint32_t, std::int32_t /*side*/, std::int32_t /*shot*/) {}
    // A count of -1 shows every gun of the side.
    virtual void SetCannonCount(std::uint32_t, std::int32_t /*side*/, std::int32_t /*count*/) {}
    virtual void SetFireCount(std::uint32_t, std::int32_t /*fires*/) {}
    virtual void SinkShip(std::uint32_t) {}
    virtual void RenderCoast() {}
    virtual void RenderShips() {}
    virtual void RenderMirror() {}
    // Advances the battle's 3D scene one frame.
    virtual void Update() = 0;
    virtual void Clear() {}
    virtual void AddShip(std::uint32_t, std::int32_t /*type*/, std::int32_t /*x*/, std::int32_t /*z*/,
                         std::int32_t /*player*/, std::uint32_t /*cannonsA*/, std::uint32_t /*cannonsB*/)
    {
    }
    virtual void RemoveShip(std::uint32_t key) = 0;
    virtual void ReplaceShipType(std::uint32_t, std::int32_t /*type*/) {}
    virtual void SetAnimatorFloat(float) {}
    // The keys of the ships shown in the rectangle, at most the capacity of them; the number found.
    virtual std::int32_t PickShips(float /*x1*/, float /*y1*/, float /*x2*/, float /*y2*/, std::uint32_t* /*keys*/,
                                   std::int32_t /*capacity*/, float /*e*/, float /*f*/)
    {
        return 0;
    }
    virtual std::int32_t PickShipsInRect(const std::array<float, 4>& /*rectangle*/, std::uint32_t* /*keys*/,
                                         std::int32_t /*capacity*/, float /*e*/, float /*f*/)
    {
        return 0;
    }
    // Each key replaced by its ship's screen position, x in the high 16 bits.
    virtual void ShipScreenPositions(std::uint32_t* /*keys*/, std::int32_t /*count*/, float /*e*/, float /*f*/) {}
    virtual void Reserved30(std::int32_t, std::int32_t, std::int32_t) {}
    // 0 to 4.
    virtual void SetSailLevel(std::uint32_t, std::int32_t /*level*/) {}
    virtual void SetHullTexture(std::uint32_t, std::int32_t /*level*/) {}
    virtual void SetPlayerIndex(std::uint32_t, std::int32_t /*player*/) {}
    virtual void SetListener(IShipsListener*) {}
    // The flag cell, which the nation selects.
    virtual void SetShipAnimValueC(std::uint32_t, std::int32_t /*flagCell*/) {}
    virtual void SetBarrelTilt(std::uint32_t, float /*angle*/) {}
    virtual void SetBarrelTurn(std::uint32_t, float /*angle*/) {}
    virtual void SetShotParams(std::int32_t /*shot*/, float /*gravity*/, float /*speedScale*/) {}
    virtual void SetAutoRemove(std::uint8_t /*flag*/) {}
    // Adds into both arrays the cannon balls of each shot kind that hit the object since the last call.
    virtual void CollideBalls(std::uint32_t, std::array<std::int32_t, 4>& /*ships*/,
                              std::array<std::int32_t, 4>& /*towers*/)
    {
    }
    // x, muzzle height, z and a fourth value; all four 0 until the scene has placed the object.
    virtual std::array<float, 4> ShipPosition(std::uint32_t) { return {}; }
    virtual std::int32_t TestPoint(float, float, float, float, std::uint32_t) { return 0; }
    // The wake strength, 0 to 1.
    virtual void SetShipAnimValueD(std::uint32_t, float /*wake*/) {}
    virtual std::int32_t SetEffectDetail(std::int32_t /*level*/) { return 0; }
    virtual void SetBallHitTester(IBallHitTester*) {}
    virtual void FireAt(std::int32_t /*shot*/, const std::array<float, 3>& /*start*/, std::uint32_t /*target*/) {}
    virtual std::uint8_t SetBallOption(std::uint8_t /*flag*/) { return 0; }
    // Gun n of the ship's model; null when no ship has the key.
    virtual const CCanon* CannonRecord(std::uint32_t, std::int32_t /*cannon*/) { return nullptr; }
    virtual void ExplodeAtSail(std::uint32_t, std::int32_t /*kind*/) {}
    virtual void ExplodeAtFireSpot(std::uint32_t, std::int32_t /*kind*/) {}
    virtual void SetPaused(std::uint8_t /*flag*/) {}
    virtual void SetupSailors(std::uint32_t, std::int32_t /*sailors*/, std::int32_t /*layout*/) {}
    virtual void Reserved53(std::int32_t, std::int32_t) {}
    virtual bool IsCoastAt(float /*x*/, float /*z*/) { return false; }
    virtual void SetViewDistances(float /*a*/, float /*b*/) {}
    virtual CPatternCollider* PatternCollider() { return nullptr; }
    virtual ~IShipsScene() = default;
};
