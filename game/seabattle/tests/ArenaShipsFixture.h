#pragma once

#include "BattleTestSupport.h"

#include <vector>

// A battle between a player's convoy and a computer house's, made by the world, whose slots the test fills with
// battle ships where it wants them; the wind blows as the fight's would.
class ArenaShipsTest : public BattleTestBase
{
protected:
    void SetUp() override
    {
        BattleTestBase::SetUp();
        player = AddTrader(0);
        computer = AddTrader(1);
        net.SetLocalTraderIndex(player);
        mine = AddConvoy(player, {SCHIFF_FREGATTE});
        theirs = AddConvoy(computer, {SCHIFF_BRIGG}, 520, 510, CONVOY_AI_TRADER);
        index = World::CreateSeaBattle(mine, theirs, 65535);
        ASSERT_NE(index, World::None16);
        battle = Battle(index);
        battle->windStrength = 40;
        battle->windDirection = 0;
        battle->stepCounter = 1000;
    }

    // A battle ship of a new ship record of that type on that side of the fight: side 0 the computer house's
    // convoy, side 1 the player's.
    BattleShip& Put(std::uint8_t slot, std::uint8_t type, std::int32_t px, std::int32_t py, std::uint8_t heading = 0,
                    std::uint8_t side = 0)
    {
        const std::uint16_t konvoi = side == 1 ? mine : theirs;
        const std::uint16_t record = World::AddSchiff(World::None8, World::GetKonvoi(konvoi)->owner, type);
        World::GetSchiff(record)->convoy = konvoi;
        delete battle->ships[slot];
        auto* b = new BattleShip(slot, record, index, konvoi);
        b->SetPosition(px, py, heading);
        b->side = side;
        battle->ships[slot] = b;
        return *b;
    }

    static CSchiff& Record(const BattleShip& ship) { return *World::GetSchiff(ship.shipIndex & 0xFFFF); }

    CBattleNetGame net;
    std::uint8_t player = 0, computer = 0;
    std::uint16_t mine = 0, theirs = 0, index = 0;
    SeaBattle* battle = nullptr;
};

// A ships scene that keeps what the battle ships tell it of their guns.
class CRecordingShipsScene : public IShipsScene
{
public:
    CRecordingShipsScene() { SetShipsScene(this); }
    ~CRecordingShipsScene() override { SetShipsScene(nullptr); }
    void Update() override {}
    bool GetPendingEvent(std::int32_t&) override { return false; }
    void RemoveShip(std::uint32_t) override {}
    void SetCannonCount(std::uint32_t key, std::uint8_t broadside, std::int32_t count) override
    {
        cannonCounts.push_back({key, broadside, count});
    }
    struct CannonCount
    {
        std::uint32_t key;
        std::uint8_t broadside;
        std::int32_t count;
        bool operator==(const CannonCount&) const = default;
    };
    std::vector<CannonCount> cannonCounts;
};
