#pragma once

#include "BattleTestSupport.h"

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
        ASSERT_EQ(Battle(index)->parties[0], mine);
        battle = Battle(index);
        battle->windStrength = 40;
        battle->windDirection = 0;
        battle->stepCounter = 1000;
        // The ships of both parties act on their own, boarding included.
        battle->choice = {2, 2};
    }

    // A battle ship of a new ship record of that type, with a crew of 40, on that side of the fight: side 0 the
    // player's convoy (the first party), side 1 the computer house's.
    BattleShip& Put(std::uint8_t slot, std::uint8_t type, std::int32_t px, std::int32_t py, std::uint8_t heading = 0,
                    std::uint8_t side = 1)
    {
        const std::uint16_t konvoi = battle->parties[side == 0 ? 0 : 1];
        const std::uint16_t record = World::AddSchiff(World::None8, World::GetKonvoi(konvoi)->owner, type);
        World::GetSchiff(record)->convoy = konvoi;
        // Crews alike: nobody wants to board unless the test says so.
        World::GetSchiff(record)->crew = 40;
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
