#pragma once

#include "Anchorage.h"
#include "PatternCollider.h"
#include "ShipFiles.h"
#include "ShipMotionSettings.h"
#include "ShipsScene.h"
#include "Splash.h"

#include <array>
#include <cstdint>
#include <memory>

class CFlagger;
class CSeeschlachtEffekt;
class CTransformationNode;
class CWakeTrail;
class CWater;
class ITransformationNode;
struct SShipRecord;

// The ship side of the 3D sea battle and the game's interface to it: the scene's ship groups, sun and shadow, and
// two records per ship (the ship under "Normal" and its reflection under "Mirrow"), newest first.
class CShips : public IShipsScene
{
public:
    static constexpr int kShipTypes = NShipFiles::kShipTypes;
    static constexpr const char* const* kShipFiles = NShipFiles::kShipFiles;
    // Shots aimed by FireAt wait here for the next Update.
    static constexpr int kShotQueue = 256;
    // The wakes drawn in one frame.
    static constexpr int kMostWakes = 20;
    // Screen positions and picks count 0.7 of a depth or a mast's length as a unit of screen y below f.
    static constexpr float kScreenDepthScale = 0.7f;

    struct SQueuedShot
    {
        std::array<float, 3> start;
        std::array<float, 3> offset;
        std::uint32_t shot;
    };

    CShips();
    CShips(const CShips&) = delete;
    CShips& operator=(const CShips&) = delete;
    // Clears the battle when the ships built one; the records go in any case.
    ~CShips() override;

    void LoadScene(CWater* water, const std::int32_t* types, std::int32_t count, const D3DMATRIX* normal,
                   const D3DMATRIX* mirror, std::uint32_t coast, std::uint32_t towers) override;
    CAnchorage* Anchorage() override;
    CSplash* Splash() override;
    void SetShipPose(std::uint32_t key, const std::array<float, 3>& position, float heading, float speed) override;
    bool SetShipLag(std::uint32_t key, float lag) override;
    // Copies the matrices of the "Normal" and the "Mirrow" group, which end each ship copy's motion; a null
    // matrix leaves its copy.
    void SetMatrices(const D3DMATRIX* normal, const D3DMATRIX* mirror) override;
    void SetShipValue(std::uint32_t key, std::intptr_t value) override;
    void SetCannonValue(std::uint32_t key, std::int32_t cannon, float value) override;
    void SetShipParamB(std::uint32_t key, std::int32_t index, float value) override;
    void SetShipParamA(std::uint32_t key, std::int32_t index, float value) override;
    void SetShipParamC(std::uint32_t key, std::int32_t index, float value) override;
    void SetTimeSource(float windAngle) override;
    void SetShipAnimValueA(std::uint32_t key, float pitch) override;
    void SetShipAnimValueB(std::uint32_t key, float roll) override;
    void FireCannons(std::uint32_t key, std::int32_t side, std::int32_t shot) override;
    void SetCannonCount(std::uint32_t key, std::int32_t side, std::int32_t count) override;
    void SetFireCount(std::uint32_t key, std::int32_t fires) override;
    void SinkShip(std::uint32_t key) override;
    void RenderCoast() override;
    void RenderShips() override;
    void RenderMirror() override;
    // Each frame: the ships' smoke and fire settings, the step every record was last updated at, and the
    // countdown of their state words.
    void Update() override;
    void Clear() override;
    void AddShip(std::uint32_t key, std::int32_t type, std::int32_t x, std::int32_t z, std::int32_t player,
                 std::uint32_t cannonsA, std::uint32_t cannonsB) override;
    void RemoveShip(std::uint32_t key) override;
    void ReplaceShipType(std::uint32_t key, std::int32_t type) override;
    // How strongly the waves tilt the ships.
    void SetAnimatorFloat(float value) override;
    std::int32_t PickShips(float x1, float y1, float x2, float y2, std::uint32_t* keys, std::int32_t capacity, float e,
                           float f) override;
    std::int32_t PickShipsInRect(const std::array<float, 4>& rectangle, std::uint32_t* keys, std::int32_t capacity,
                                 float e, float f) override;
    void ShipScreenPositions(std::uint32_t* keys, std::int32_t count, float e, float f) override;
    void Reserved30(std::int32_t, std::int32_t, std::int32_t) override;
    void SetSailLevel(std::uint32_t key, std::int32_t level) override;
    void SetHullTexture(std::uint32_t key, std::int32_t level) override;
    void SetPlayerIndex(std::uint32_t key, std::int32_t player) override;
    void SetListener(IShipsListener* listener) override;
    void SetShipAnimValueC(std::uint32_t key, std::int32_t flagCell) override;
    void SetBarrelTilt(std::uint32_t key, float angle) override;
    void SetBarrelTurn(std::uint32_t key, float angle) override;
    void SetShotParams(std::int32_t shot, float gravity, float speedScale) override;
    void SetAutoRemove(std::uint8_t flag) override;
    void CollideBalls(std::uint32_t key, std::array<std::int32_t, 4>& ships,
                      std::array<std::int32_t, 4>& towers) override;
    std::array<float, 4> ShipPosition(std::uint32_t key) override;
    std::int32_t TestPoint(float x, float y, float z, float w, std::uint32_t key) override;
    void SetShipAnimValueD(std::uint32_t key, float wake) override;
    std::int32_t SetEffectDetail(std::int32_t level) override;
    void SetBallHitTester(IBallHitTester* tester) override;
    void FireAt(std::int32_t shot, const std::array<float, 3>& start, std::uint32_t target) override;
    std::uint8_t SetBallOption(std::uint8_t flag) override;
    const CCanon* CannonRecord(std::uint32_t key, std::int32_t cannon) override;
    void ExplodeAtSail(std::uint32_t key, std::int32_t kind) override;
    void ExplodeAtFireSpot(std::uint32_t key, std::int32_t kind) override;
    // While set, the cannon balls stand still.
    void SetPaused(std::uint8_t flag) override;
    void SetupSailors(std::uint32_t key, std::int32_t sailors, std::int32_t layout) override;
    void Reserved53(std::int32_t, std::int32_t) override;
    bool IsCoastAt(float x, float z) override;
    void SetViewDistances(float a, float b) override;
    CPatternCollider* PatternCollider() override;

    // The facade hands over its flagger once, before anything else is called.
    void SetFlagger(CFlagger* flagger) { m_flagger = flagger; }
    CFlagger* Flagger() const { return m_flagger; }
    // The sea the ships are seated on; none leaves them level.
    void _SetWater(CWater* water) { m_motion.water = water; }
    // What every ship's motion function reads.
    const SShipMotionSettings& MotionSettings() const { return m_motion; }
    bool Paused() const { return m_paused != 0; }

    // The newest record; each record's next is the one added before it.
    SShipRecord* Records() const { return m_records; }
    CSeeschlachtEffekt& Effekt() const { return *m_effekt; }
    CWakeTrail& WakeTrail() const { return *m_wake; }
    IShipsListener* Listener() const { return m_listener; }
    bool AutoRemove() const { return m_autoRemove != 0; }
    float FirstDistance() const { return m_firstDistance; }
    float TimeSource() const { return m_timeSource; }
    int StepCounter() const { return m_stepCounter; }
    int QueuedShots() const { return m_shotCount; }
    const SQueuedShot& QueuedShot(int index) const { return m_shots[index]; }
    // What the last pick or screen position was asked with: e is kept only, f is the screen y of z = 0.
    float PickE() const { return m_pickE; }
    float PickF() const { return m_pickF; }

private:
    // A new record at the front of the list, pointing its parts at itself.
    SShipRecord& NewRecord(std::uint32_t key, std::int32_t type, bool mirror);
    // Builds the record's ship from its file under its group.
    void SetUpRecord(SShipRecord& record);
    // Unlinks and destroys every record, after the engine objects that call them are gone.
    void DestroyRecords();
    // Every type path the resource manager keeps, from 0 to the last id given, set to the folder.
    static void SetResourceFolders(const char* folder, unsigned lastId);
    CTransformationNode* NormalGroup();
    // Registers the ship's node with the battle-scene container: the container index.
    int RegisterShip(std::uint32_t key);
    // A value of parameter block A (0), B (1) or C (2) of every record of the key.
    void SetParam(std::uint32_t key, std::int32_t index, float value, int block);
    // The coast's pattern slots and its cannon towers, under "Kuestenode" and the "Normal" group.
    void BuildCoast(std::uint32_t patterns, std::uint32_t towers);
    // Both halves of the coast at the pose, through their four animators.
    void PlaceCoast(const std::array<float, 3>& position, float heading);
    // The record's walk areas for the layout, its fifteen sailors placed on them and switched off.
    void SetUpSailors(SShipRecord& record, int layout);
    // One spot of the ship for an explosion; false when 64 draws named none.
    bool ExplosionSpot(SShipRecord& record, bool sail, unsigned calls, float position[4]);
    // The record's wake into the vertices; the number of floats written.
    int FillWake(SShipRecord& record, float* out);
    // Ships the game did not touch since the last render go, and every record waits to be touched again.
    void RemoveUntouched();
    void PointSun();
    // Looked up when needed; null when missing.
    CTransformationNode* CoastGroup();
    CTransformationNode* MirrorGroup();

    // Looked up when first needed and kept until Clear.
    CTransformationNode* m_coastGroup = nullptr;
    CTransformationNode* m_normalGroup = nullptr;
    CTransformationNode* m_mirrorGroup = nullptr;
    SShipRecord* m_records = nullptr;
    CAnchorage m_anchorage;
    std::unique_ptr<CSeeschlachtEffekt> m_effekt;
    std::unique_ptr<CWakeTrail> m_wake;
    // The group matrices, the wave tilt (the animator float) and the water.
    SShipMotionSettings m_motion;
    float m_timeSource = 0.0f;
    CFlagger* m_flagger = nullptr;
    float m_firstDistance = -1.0f;
    IShipsListener* m_listener = nullptr;
    std::uint8_t m_autoRemove = 1;
    CSplash m_splash;
    std::uint8_t m_paused = 0;
    int m_stepCounter = 0;
    SQueuedShot m_shots[kShotQueue] = {};
    int m_shotCount = 0;
    float m_pickE = 0.0f;
    float m_pickF = 0.0f;
    CPatternCollider m_collider;
    // The record CannonRecord answered from last; forgotten whenever records go.
    SShipRecord* m_cannonCache = nullptr;
    // Each explosion operation's calls, which vary its generator's seed within one millisecond.
    unsigned m_sailExplosions = 0;
    unsigned m_fireExplosions = 0;
    // Set once the ships put something into the engine's world, cleared by Clear.
    bool m_built = false;
};
