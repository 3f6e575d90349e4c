/*
 * Gives the battle tests a world they can fill to order and recorders that take the place of the
 * network game, the sounds and the ships scene. The network game, sounds and scene recorders
 * install themselves in a global when built and set it to null when destroyed, so a test keeps one
 * of a kind alive for as long as the battle runs. Tests build convoys through the fixture, run the
 * battle and then read the recorded vectors.
 */
#pragma once

#include "BattleServices.h"
#include "BattleShip.h"
#include "Haendler.h"
#include "InGameController.h"
#include "Konvoi.h"
#include "NetGame.h"
#include "NullController.h"
#include "Schiff.h"
#include "SeaBattle.h"
#include "SessionWorld.h"
#include "SimRandom.h"
#include "SituationSoundPlayer.h"
#include "World.h"
#include "WorldTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A network game that keeps what the battle tells the players.
class CBattleNetGame : public NetGame
{
public:
    // One shape serves both kinds of call, and the defaulted comparison lets a test match a whole
    // record at once. A notification has only three values, so its d is 0.
    struct Sent
    {
        std::uint8_t kind;
        std::uint32_t a, b, c, d;
        bool operator==(const Sent&) const = default;
    };

    CBattleNetGame()
    {
        // The member is already built when this body runs, so its address may be handed on before
        // the game becomes the current one.
        SetWorld(&sessionWorld);
        SetNetGame(this);
    }
    ~CBattleNetGame() override { SetNetGame(nullptr); }

    void PostNotification(std::uint8_t kind, std::uint32_t a, std::uint32_t b, std::uint32_t c) override
    {
        notifications.push_back({kind, a, b, c, 0});
    }
    void PostMessage(std::uint8_t kind, std::uint8_t trader, std::uint32_t x, std::uint32_t y,
                     std::uint32_t flag) override
    {
        messages.push_back({kind, trader, x, y, flag});
    }
    void Pause() override
    {
        // Counted before the base class acts, so the real pause still takes place and a test sees
        // both.
        ++pauses;
        NetGame::Pause();
    }
    using NetGame::SetSessionMode;

    CSessionWorld sessionWorld;
    std::vector<Sent> notifications;
    std::vector<Sent> messages;
    int pauses = 0;
};

// An in-game controller that shows one battle in mode 2.
class CBattleController : public CNullController
{
public:
    CBattleController() { mode = 2; }
    void SetMode(std::uint32_t m) override { mode = m; }
    std::uint16_t GetBattleIndex() const override { return battle; }

    std::uint16_t battle = 0;
};

class CRecordingSounds : public SituationSoundPlayer
{
public:
    CRecordingSounds() { g_pSituationSoundPlayer = this; }
    ~CRecordingSounds() override { g_pSituationSoundPlayer = nullptr; }
    bool PlayScriptMusic(const std::string&) override { return false; }
    void BeginScriptMusic() override {}
    void EndScriptMusic() override {}
    std::int32_t PlayBattleSound(std::uint32_t sound, std::uint32_t volume, std::uint32_t pan) override
    {
        played.push_back({sound, volume, pan});
        return 0;
    }
    void PlayBoardingSound(std::uint32_t pan) override { boarding.push_back(pan); }
    struct Sound
    {
        std::uint32_t sound, volume, pan;
    };
    std::vector<Sound> played;
    std::vector<std::uint32_t> boarding;
};

// A world with traders, convoys and ships made to order.
class BattleTestBase : public WorldTestBase
{
protected:
    void SetUp() override
    {
        WorldTestBase::SetUp();
        SimRandom::GetWorld().Seed(1234);
    }

    // A house of the kind (0 a player, 1 a computer house).
    static std::uint8_t AddTrader(std::uint16_t kind)
    {
        const std::uint16_t t = World::AddHaendler();
        World::GetHaendler(t)->kind = kind;
        return static_cast<std::uint8_t>(t);
    }

    // A convoy at sea of that owner with ships of the given types.
    static std::uint16_t AddConvoy(std::uint8_t owner, std::vector<std::uint8_t> types, std::int16_t x = 500,
                                   std::int16_t y = 500, std::uint8_t kind = CONVOY_PLAYER)
    {
        // The convoy is created around its first ship, so that ship must exist before it. An empty
        // type list throws at at(0), and the capacity is worked out once, after the last ship has
        // joined.
        const std::uint16_t first = World::AddSchiff(World::None8, owner, types.at(0));
        const std::uint16_t c = World::AddKonvoi(x, y, World::None8, owner, first, kind);
        for (std::size_t i = 1; i < types.size(); ++i)
            World::GetKonvoi(c)->AddSchiff(World::AddSchiff(World::None8, owner, types[i]));
        World::GetKonvoi(c)->RecalcCapacity();
        return c;
    }

    static std::uint16_t ShipIndex(const CSchiff* ship)
    {
        // The distance from the table's first record is the index, so the pointer must come from
        // the world's ship table: a pointer three records on gives 3.
        return static_cast<std::uint16_t>(ship - World::GetSchiff(0));
    }

    // The cast checks nothing, so the slot has to hold a sea battle.
    static SeaBattle* Battle(std::uint16_t slot) { return static_cast<SeaBattle*>(World::GetSeaBattle(slot)); }
};

#include <array>
#include <map>

// A ships scene that answers hit tests and tower places from a script and records every call of the battle.
class CRecordingShipsScene : public IShipsScene
{
public:
    // Fields a call has no value for are 0; f carries a barrel value or a pose angle.
    struct Call
    {
        std::string what;
        std::uint32_t key;
        std::int32_t a, b;
        float f;
    };

    CRecordingShipsScene() { SetShipsScene(this); }
    ~CRecordingShipsScene() override { SetShipsScene(nullptr); }

    void Update() override { ++updates; }
    CSplash* Splash() override { return &splash; }
    void RemoveShip(std::uint32_t key) override { calls.push_back({"RemoveShip", key, 0, 0, 0}); }
    // The scripted hits are reported once, by the next hit test of their key.
    void CollideBalls(std::uint32_t key, std::array<std::int32_t, 4>& a, std::array<std::int32_t, 4>& b) override
    {
        calls.push_back({"CollideBalls", key, 0, 0, 0});
        // Hits are added to what the caller passed, and the maps create zeros for a key without a
        // script. With hitsA[3] = {2, 0, 0, 0} the first test of key 3 adds 2 to a[0]; after the
        // erase the next one adds nothing.
        for (int k = 0; k < 4; ++k)
        {
            a[k] += hitsA[key][k];
            b[k] += hitsB[key][k];
        }
        hitsA.erase(key);
        hitsB.erase(key);
    }
    void ExplodeAtSail(std::uint32_t key, std::int32_t n) override { calls.push_back({"ExplodeAtSail", key, n, 0, 0}); }
    void ExplodeAtFireSpot(std::uint32_t key, std::int32_t n) override
    {
        calls.push_back({"ExplodeAtFireSpot", key, n, 0, 0});
    }
    void SetCannonCount(std::uint32_t key, std::int32_t broadside, std::int32_t count) override
    {
        calls.push_back({"SetCannonCount", key, broadside, count, 0});
    }
    const CCanon* CannonRecord(std::uint32_t key, std::int32_t n) override
    {
        calls.push_back({"CannonRecord", key, n, 0, 0});
        // One cannon record answers for every ship and number, so partOffset is written afresh at
        // each call and a pointer kept from an earlier call sees the new value too.
        cannon.position[2] = partOffset;
        return &cannon;
    }
    void SetBarrelTilt(std::uint32_t key, float v) override { calls.push_back({"SetBarrelTilt", key, 0, 0, v}); }
    void SetBarrelTurn(std::uint32_t key, float v) override { calls.push_back({"SetBarrelTurn", key, 0, 0, v}); }
    void FireCannons(std::uint32_t key, std::int32_t broadside, std::int32_t kind) override
    {
        calls.push_back({"FireCannons", key, broadside, kind, 0});
    }
    std::array<float, 4> ShipPosition(std::uint32_t key) override
    {
        // A lookup with find leaves the map unchanged; a key without a scripted place answers four
        // zeros.
        const auto it = positions.find(key);
        return it != positions.end() ? it->second : std::array<float, 4>{};
    }
    void SetShipPose(std::uint32_t key, const std::array<float, 3>&, float angle, float) override
    {
        // Of the pose only the angle is kept, in f.
        calls.push_back({"SetShipPose", key, 0, 0, angle});
    }

    std::vector<Call> Named(const std::string& what) const
    {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.what == what)
                out.push_back(c);
        return out;
    }

    std::map<std::uint32_t, std::array<std::int32_t, 4>> hitsA, hitsB;
    std::map<std::uint32_t, std::array<float, 4>> positions;
    float partOffset = 0.0f;
    CCanon cannon;
    CSplash splash;
    std::vector<Call> calls;
    int updates = 0;
};

// A network game that keeps the commands the battle issues instead of sending them.
class CBattleCommandNetGame : public CBattleNetGame
{
public:
    // The base class is not called, so a command recorded here is not passed on to be carried out.
    void EnqueueCommand(const CommandRecord& record) override { issued.push_back(record); }
    std::vector<CommandRecord> issued;
};
