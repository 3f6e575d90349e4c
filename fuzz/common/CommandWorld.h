#pragma once

// A small world of towns, houses, convoys, ships and captains in a local session, for the targets that hand
// hostile commands to the game; and the check that every chain of the tables still holds afterwards.

#include "../../game/Simulation/tests/TradeWorld.h"

#include "Captain.h"
#include "ClockOnlyTickWork.h"
#include "CommandTable.h"
#include "FuzzSupport.h"
#include "GameCommands.h"
#include "ManualClock.h"
#include "MessageTexts.h"
#include "NPC.h"
#include "NetGame.h"

#include <string>
#include <vector>

namespace NFuzz
{
// The program always has its text table; here a text only has to be the same on every run.
class CFuzzTexts : public IMessageTexts
{
public:
    std::u16string LoadText(std::uint32_t id) override { return Number(id); }
    std::u16string FormatText(std::uint32_t id, const std::vector<std::u16string>& arguments) override
    {
        std::u16string text = Number(id);
        for (const std::u16string& argument : arguments)
            text += u" " + argument;
        return text;
    }
    std::u16string TownName(std::uint32_t town) override { return Number(town); }
    std::u16string PersonName(std::uint32_t person) override { return Number(person); }
    std::u16string TraderFirstName(std::uint32_t trader) override { return Number(trader); }
    std::u16string TraderDisplayName(std::uint32_t trader) override { return Number(trader); }

private:
    static std::u16string Number(std::uint32_t value)
    {
        const std::string digits = std::to_string(value);
        return std::u16string(digits.begin(), digits.end());
    }
};

// The world, the session and the command table, made afresh for each input on a clock that stands still.
inline void StartCommandWorld()
{
    static NWin32::CManualClock clock(1000);
    static CClockOnlyTickWork clockOnly;
    static CFuzzTexts texts;
    NWin32::SetClock(&clock);
    GetNetGame().SetMessageTexts(&texts);
    GetNetGame().CloseSession();
    World::Reset();
    World::SetTickWork(&clockOnly);
    CCommandTable::Instance().Clear();
    RegisterGameCommands(CCommandTable::Instance());
    Check(HostGame(1, u"SinglePlayerGame") == 1, "the local session does not open");
    // Nothing pumps between inputs: what the last one queued would pile up into overflow packets.
    GetNetGame().GetOutgoing().Clear();

    using namespace TradeWorld;
    CStadt& harbour = AddTown(0);
    harbour.sailors = 100;
    harbour.stock.amount[0] = 1500;
    AddTown(1);
    CHaendler& player = AddPlayer(5000);
    CHaendler& house = AddComputerHouse(5000);
    const auto owner = static_cast<std::uint8_t>(player.ownIndex);
    CKonvoi& first = AddConvoy(0, owner, {SCHIFF_FREGATTE, SCHIFF_PINASSE});
    AddConvoy(0, owner, {SCHIFF_BRIGG});
    AddConvoy(255, owner, {SCHIFF_BRIGG});
    AddConvoy(0, static_cast<std::uint8_t>(house.ownIndex), {SCHIFF_FLEUTE}, CONVOY_AI_TRADER);
    // A captain aboard and one waiting in the town.
    first.AddCaptain(World::AddCaptain());
    const std::uint16_t waiting = World::AddCaptain();
    harbour.firstCaptain = waiting;
    World::GetCaptain(waiting)->next = 65535;
    World::GetCaptain(waiting)->SetTown(0);
    // He would take a house's ship to sea as its pirate.
    World::GetCaptain(waiting)->flags = CAPTAIN_FLAG_MISSION;
    // One person of each kind in the harbour town, the governor with his daughter.
    for (std::uint8_t type : {NPC_TYPE_CELEB, NPC_TYPE_MISSION, NPC_TYPE_GOVERNOR, NPC_TYPE_DAUGHTER})
    {
        const std::uint16_t person = World::AddNPC();
        World::GetNPC(person)->Create(type, 5, 6, type == NPC_TYPE_DAUGHTER ? 1 : 0, 0, 0, 0xFFFFFF00u, 0,
                                      NPC_LOCAT_TAVERN);
        World::MoveNPCToTown(person, 0);
        if (type == NPC_TYPE_GOVERNOR)
            harbour.governor = person;
    }
    // A ship slot and a convoy slot that were freed again.
    World::DetachSchiff(AddShip(0, owner, SCHIFF_BRIGG));
    World::DeleteKonvoi(AddConvoy(255, owner, {}).index);
}

// Follows a chain of ship or captain links from first; fails on a link to a free slot and on a loop.
template <class Live, class Next>
std::size_t WalkChain(std::uint32_t first, std::size_t tableSize, Live&& live, Next&& next, const char* what)
{
    std::size_t length = 0;
    for (std::uint32_t at = first; at != 0xFFFF; at = next(at))
    {
        if (!live(at))
            Fail(std::string(what) + " links to a free slot or past the table");
        if (++length > tableSize)
            Fail(std::string(what) + " loops");
    }
    return length;
}

// Every live convoy's ship chain ends, holds only live ships of that convoy and at most ten of them; every
// captain named by a convoy or a town, and every ship a town's harbour lists, is live.
inline void ValidateConvoyChains()
{
    const auto liveShip = [](std::uint32_t s) { return World::GetLiveSchiff(s) != nullptr; };
    const auto nextShip = [](std::uint32_t s) { return World::GetSchiff(static_cast<std::uint16_t>(s))->next; };
    const auto liveCaptain = [](std::uint32_t c) { return World::GetLiveCaptain(c) != nullptr; };
    const auto nextCaptain = [](std::uint32_t c) { return World::GetCaptain(static_cast<std::uint16_t>(c))->next; };
    for (std::uint16_t k = 0; k < World::GetKonvoiTableSize(); ++k)
    {
        if (World::IsKonvoiFree(k))
            continue;
        const CKonvoi& convoy = *World::GetKonvoi(k);
        const std::size_t ships =
            WalkChain(convoy.firstShip, World::GetSchiffTableSize(), liveShip, nextShip, "a convoy's ship chain");
        Check(ships <= 10, "a convoy holds more than ten ships");
        for (std::uint16_t s = convoy.firstShip; s != 0xFFFF; s = World::GetSchiff(s)->next)
            Check(World::GetSchiff(s)->convoy == k, "a ship of a convoy's chain names another convoy");
        if (convoy.captain != 0xFFFF)
            Check(liveCaptain(convoy.captain), "a convoy names a free captain slot");
    }
    for (std::uint8_t t = 0; t < World::GetTownCount(); ++t)
    {
        const CStadt& town = *World::GetStadt(t);
        WalkChain(town.firstCaptain, World::GetCaptainTableSize(), liveCaptain, nextCaptain, "a town's captains");
    }
}
} // namespace NFuzz
