#pragma once

// The effects all ships of a sea battle share (four cannon-ball groups, the splash and explosion bursts, the
// rings on the water and the smoke and fire settings) and each ship's own, all hung under "Pat3PartNode",
// which is looked up anew by every operation that needs it.

#include "BattleEffects.h"
#include "CannonBalls.h"
#include "ShipDataContainer.h"

#include <cstdint>
#include <memory>
#include <vector>

class IBallHitTester;
class ITransformationNode;

class CSeeschlachtEffekt
{
public:
    static constexpr const char* kNode = "Pat3PartNode";
    static constexpr int kGroups = 4;

    CSeeschlachtEffekt();
    CSeeschlachtEffekt(const CSeeschlachtEffekt&) = delete;
    CSeeschlachtEffekt& operator=(const CSeeschlachtEffekt&) = delete;
    ~CSeeschlachtEffekt();

    // Takes "Pat3PartNode" with every effect below it out of the world and forgets every ship.
    void Clear();
    // "Pat3PartNode" under the parent and every effect object that is missing; the number of objects made.
    int Build(ITransformationNode* parent);
    // Every frame: each ship's smoke and fire settings.
    void AttachShipEffects();

    // The index of the first ship of exactly that name, or -1.
    int FindShip(const char* name) const;
    // The ship's index; a new ship is appended.
    int AddShip(const char* name);
    // Null for an index out of range.
    CShipDataContainer* Ship(int index);

    void SetCannonCount(int index, int side, int count);
    void SetBarrelTilt(int index, float angle);
    void SetBarrelTurn(int index, float angle);
    // The ship fires its side into the ball group of the key's two low bits.
    void FireCannons(int index, int side, std::uint32_t key);
    void SetKindParams(std::uint32_t key, float gravity, float speedScale);
    // The samples, which the caller marks as hits for RemoveMarkedBalls.
    CCannonBalls::SBallSample* GetLiveBalls(int group, int& count);
    void RemoveMarkedBalls(int group, int, int);
    void SetHitTester(IBallHitTester* tester);
    std::uint8_t SetOptionFlag(std::uint8_t flag);
    // Throws the engine's object-not-found exception when the group's renderer is missing.
    void FireAtTarget(std::uint32_t shot, const float start[3], const float offset[3]);
    // An explosion of the kind (0, 1, 2, then again) at the position.
    void Explode(const float position[4], int kind);
    // The last ship's answer, 0 without ships.
    int SetDetail(int level);

    CParticleParams& Params() { return m_params; }
    CCannonBalls& Balls(int group) { return m_balls->groups[group & 3]; }
    CWaterRings& Rings() { return m_rings; }
    CWaterSplash& Splash() { return m_splash; }
    CWaterSplash& Explosion(int index) { return m_explosions[index]; }
    int ShipCount() const { return int(m_ships.size()); }

private:
    struct SBallGroups
    {
        explicit SBallGroups(CWaterSplash* splash)
            : groups{CCannonBalls(splash), CCannonBalls(splash), CCannonBalls(splash), CCannonBalls(splash)}
        {
        }
        CCannonBalls groups[kGroups];
    };

    static ITransformationNode* Node();

    CParticleParams m_params;
    std::unique_ptr<SBallGroups> m_balls;
    CWaterRings m_rings;
    CWaterSplash m_splash;
    CWaterSplash m_explosions[3];
    std::vector<std::unique_ptr<CShipDataContainer>> m_ships;
    // Set by Build, cleared by Clear.
    bool m_built = false;
};
