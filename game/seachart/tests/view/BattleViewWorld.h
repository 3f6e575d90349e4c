#pragma once

// A sea battle in the world for the battle view's tests and benchmark: past its fly-in, at the town or in the open
// sea, its first ship the local trader's (0) and the others another house's, each side in one convoy, all of one
// type (frigates unless told otherwise).

#include "Application.h"
#include "BattleShip.h"
#include "CommandPacket.h"
#include "CommandRecord.h"
#include "Konvoi.h"
#include "NetGame.h"
#include "Schiff.h"
#include "SeaBattle.h"
#include "World.h"

#include <vector>

namespace NBattleViewRig
{
// The display of the view's tests, 1024 × 768 unless told otherwise.
class CBattleViewApplication : public NK2dLib::CApplication
{
public:
    std::int32_t GetScreenWidth() override { return width; }
    std::int32_t GetScreenHeight() override { return height; }
    std::int32_t width = 1024;
    std::int32_t height = 768;
};

// The session of the view's tests: the town's sea side to order, running set as the session's own command sets
// it, and the commands issued read back from the outgoing packet.
class CViewNetGame : public NetGame
{
public:
    std::uint8_t GetTownSeaSide(std::uint32_t) override { return side; }
    // Stopping is a pause.
    void Run(bool running)
    {
        if (!running)
        {
            Pause();
            return;
        }
        if (IsRunning())
            return;
        SetSessionMode(SessionLocal);
        CommandRecord record;
        record.Reset();
        record.type = SysCmdSetRunning;
        record.a1 = 1;
        EnqueueCommand(record);
        PumpCommands();
        GetOutgoing().Clear();
    }
    // The commands issued since the last call.
    std::vector<CommandRecord> TakeCommands()
    {
        std::vector<CommandRecord> taken;
        for (CommandPacket* packet = &GetOutgoing(); packet; packet = packet->Overflow())
            for (std::size_t i = 0; i < packet->Count(); ++i)
                taken.push_back(packet->Slot(i));
        GetOutgoing().Clear();
        return taken;
    }
    std::uint8_t side = 0;
};

inline SeaBattle& MakeSeaBattle(int ships, std::uint8_t town = 255, std::uint8_t type = SCHIFF_FREGATTE)
{
    auto* battle = new SeaBattle();
    const std::uint16_t slot = World::StoreBattle(battle, BATTLE_KIND_SEA);
    battle->battleIndex = slot;
    battle->stepCounter = 60;
    battle->town = town;
    std::uint16_t convoys[2] = {World::None16, World::None16};
    for (int s = 0; s < ships; ++s)
    {
        const std::uint8_t owner = s == 0 ? 0 : 1;
        const std::uint16_t ship = World::AddSchiff(World::None8, owner, type);
        if (convoys[owner] == World::None16)
            convoys[owner] = World::AddKonvoi(500, 500, World::None8, owner, ship, CONVOY_PLAYER);
        else
            World::GetKonvoi(convoys[owner])->AddSchiff(ship);
        auto* b = new BattleShip(static_cast<std::uint8_t>(s), ship, slot, convoys[owner]);
        b->SetPosition(1000 + 300 * s, 1000 + 10 * s, 0);
        battle->ships[static_cast<std::size_t>(s)] = b;
    }
    return *battle;
}
} // namespace NBattleViewRig
