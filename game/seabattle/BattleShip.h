#pragma once

#include <array>
#include <cstdint>

class CKonvoi;
class SeaBattle;

// The values of a ship type that the battle reads, by ship type 0 to 13.
struct BattleShipType
{
    std::uint8_t gunPorts;
    std::uint8_t minCrew;
    std::uint8_t riggingFactor;
    std::uint8_t topSpeed;
    std::uint8_t sailingQuality;
    std::int16_t length;
    // How hard the ship is to slow down when its bow runs onto the coast.
    std::int16_t contactInertia;

    // An unknown type yields the Pinasse's values, so no lookup reads past the table.
    static const BattleShipType& Of(std::uint8_t type);
};

// Bits of BattleShip::flags.
enum : std::uint8_t
{
    BATTLESHIP_WITHDRAWING = 1,
    BATTLESHIP_GONE = 2,
    BATTLESHIP_SINKING = 4,
    BATTLESHIP_GRAPPLED = 8,
    BATTLESHIP_BROADSIDE = 16,
    BATTLESHIP_STRUCK = 32,
    BATTLESHIP_CAPTURED = 64
};

// One ship taking part in a sea battle: its place, heading and sails in the arena and everything else that only
// lasts as long as the battle. Hull, crew and cannons stay in the ship record, where the battle changes them.
class BattleShip
{
public:
    BattleShip(std::uint8_t slot, std::uint32_t shipIndex, std::uint16_t battleIndex, std::uint16_t konvoi);
    BattleShip(const BattleShip&) = delete;
    BattleShip& operator=(const BattleShip&) = delete;

    // Another ship takes over the slot in a running battle; it keeps the slot's place until placed anew.
    void ResetForShip(std::uint32_t shipIndex);
    // Side, position and heading at the start of the fight.
    void PlaceInFormation(std::uint16_t konvoi);
    void SetPosition(std::int32_t px, std::int32_t py, std::uint8_t headingByte);
    void LayOutGuns();
    std::int32_t GetStrength() const;

    // Per battle step: the housekeeping, then the tactics that move, fire and board.
    void Update();
    void Think();

    // Sailing and turning.
    void Move(std::uint8_t windDirection, std::uint8_t windStrength, std::uint8_t tackMode);
    void TurnToward(std::uint8_t course);
    std::int32_t GetSailingSpeed(std::uint32_t slot) const;
    std::int32_t GetTurnRate() const;
    std::int32_t GetSpeedGauge() const;

    // Gunnery.
    void SelectAmmunition(std::uint8_t kind);
    void FireAtWill(std::uint8_t force);
    void AimBroadside(std::uint8_t broadside, std::int32_t aimAtX, std::int32_t aimAtY, std::uint16_t targetSlot);
    void OrderBroadside(std::int32_t aimAtX, std::int32_t aimAtY, std::uint8_t broadside, std::uint16_t targetSlot);
    void FireProjectile(std::uint32_t gun, std::uint8_t broadside);
    void OperateTower();

    // Damage, boarding and sinking.
    void TakeSceneHits();
    void ApplyDamage();
    bool WantsToBoard(const BattleShip& other, std::uint8_t strict) const;
    bool CanOvercome(const BattleShip& other, std::uint8_t fightOn) const;
    void ResolveBoarding();

    // Tactics.
    void ChooseTarget();
    std::int32_t RateTarget(std::uint32_t raterSlot) const;

    // What the 3D scene shows of the ship.
    void AddToScene();
    // A battle sound at the ship's place, heard from the battle's view centre.
    void PlaySoundHere(std::uint32_t sound) const;

    std::uint8_t GetType() const;
    std::uint8_t GetHeadingByte() const { return static_cast<std::uint8_t>(heading >> 8); }
    SeaBattle* GetBattle() const;

    std::uint32_t shipIndex = 0;
    std::uint8_t slot = 0;
    std::int32_t x = 0; // 16.16, the signed arena coordinate in the high half
    std::int32_t y = 0;
    std::int16_t prevX = 0;
    std::int16_t prevY = 0;
    std::uint16_t heading = 0; // byte angle in the high byte
    std::uint8_t prevHeading = 0;
    std::int32_t velocityX = 0; // 16.16 per step
    std::int32_t velocityY = 0;
    std::int32_t speed = 0;
    std::int16_t steerX = -1;
    std::int16_t steerY = -1;
    std::int16_t course = -1;
    std::uint8_t turnLock = 0;
    std::uint32_t orderTime = 0;
    std::uint8_t sail = 0;
    std::uint8_t sailTarget = 0;
    std::array<std::uint8_t, 256> dangerMap{};
    std::uint16_t battleIndex = 0;
    std::uint16_t target = 65535;
    std::uint8_t flags = 0;
    std::array<std::uint32_t, 2> gunMask{};
    std::array<std::uint16_t, 2> reload{};
    std::array<std::uint16_t, 2> reloadStart{};
    std::array<std::int16_t, 2> aimX{};
    std::array<std::int16_t, 2> aimY{};
    std::array<std::int16_t, 2> aimTarget{-1, -1};
    std::uint8_t owner = 255;
    std::uint8_t side = 255;
    std::uint16_t startCrew = 0;
    std::uint8_t startOwner = 255;
    std::uint32_t startHull = 0;
    std::int32_t sailPoints = 0;
    std::uint8_t tickParity = 0;
    std::uint8_t ammunition = 0;
    std::int32_t pendingCrewLoss = 0;
    std::uint16_t pendingHullDamage = 0;
    std::uint16_t pendingSailDamage = 0;
    std::int32_t gunLossStep = 0;
    std::int32_t gunLossThreshold = 0;
    std::uint8_t selectedLocal = 0;
    std::uint8_t selected = 0;
    std::uint8_t boardOrder = 0;
    std::uint8_t autonomous = 0;
    std::int16_t heel = 0;
    std::uint8_t wreckTimer = 255;
    std::uint8_t sinkProgress = 0;
    std::uint8_t sailsGoneShown = 0;

    // A cannon tower's place: it stands still until the viewing machine's command has given every machine the
    // place its scene shows; only the viewing machine sends that command, once.
    std::uint8_t towerPlaced = 0;
    std::uint8_t towerPositionSent = 0;

private:
    // Construction steps 2 to 6, shared with ResetForShip.
    void ResetBattleValues();
    void MarkUnusable();

    // What the gunnery and the damage share: the reload time, the party's convoy and the scene key.
    std::int32_t ReloadTime() const;
    CKonvoi* GetPartyKonvoi() const;
    std::uint32_t GetSceneKey() const;

    // The steps of Think.
    void DecideWithdrawal(const SeaBattle& battle, const CKonvoi* party, bool computerLed);
    // False when the step ends with it.
    bool Pursue(SeaBattle& battle, bool free);
    void MarkEdgeZone(const BattleShip& t, std::int32_t view, std::int32_t dx, std::int32_t dy);
    void TurnBroadside(std::int32_t dx, std::int32_t dy);
    void Flee(SeaBattle& battle);
    void ChooseShot(const SeaBattle& battle, const CKonvoi* party, bool free);
};
