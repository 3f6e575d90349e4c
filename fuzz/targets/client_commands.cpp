// Game commands from client 1's seat, 20 bytes each, through the host's check and, when it passes, run under
// client 1's stamp as every machine runs them, on a small world with two human houses and a computer's. After
// each, nothing that another house owns has changed and every chain of the tables holds.
#include "ByteReader.h"
#include "ByteWriter.h"
#include "ClientCommandRules.h"
#include "CommandWorld.h"
#include "Kontor.h"
#include "SessionWorld.h"

#include <tuple>
#include <vector>

namespace
{
constexpr std::uint32_t LiarClient = 1;

using OthersState = std::vector<std::tuple<int, std::uint32_t, std::int64_t, std::int64_t, std::int64_t>>;

bool OtherHouse(std::uint32_t owner, std::uint32_t liar)
{
    return owner != liar && owner < World::GetHaendlerCount();
}

// Money, rights, convoys, ships, captains, posts and buildings of every house but the liar's.
OthersState Others(std::uint32_t liar)
{
    OthersState state;
    for (std::uint16_t t = 0; t < World::GetHaendlerCount(); ++t)
    {
        const CHaendler* h = World::GetHaendler(t);
        if (t != liar)
            state.emplace_back(0, t, h->money, static_cast<std::int64_t>(h->kontorRights), h->firstShip);
    }
    for (std::uint16_t k = 0; k < World::GetKonvoiTableSize(); ++k)
    {
        const CKonvoi* c = World::GetLiveKonvoi(k);
        if (c != nullptr && c->owner != liar)
            state.emplace_back(1, k, c->owner, std::int64_t{c->firstShip} << 16 | c->captain,
                               std::int64_t{c->spareCrew});
    }
    for (std::uint16_t s = 0; s < World::GetSchiffTableSize(); ++s)
    {
        const CSchiff* ship = World::GetLiveSchiff(s);
        if (ship != nullptr && OtherHouse(ship->owner, liar))
            state.emplace_back(2, s, ship->owner, ship->convoy, std::int64_t{ship->crew} << 40 | ship->hull);
    }
    for (std::uint16_t c = 0; c < World::GetCaptainTableSize(); ++c)
    {
        const CCaptain* captain = World::GetLiveCaptain(c);
        const CKonvoi* convoy = captain != nullptr ? World::GetLiveKonvoi(captain->GetConvoy()) : nullptr;
        if (convoy != nullptr && convoy->owner != liar)
            state.emplace_back(3, c, captain->place, captain->owner, captain->GetLevel());
    }
    for (std::uint16_t p = 0; p < World::GetKontorTableSize(); ++p)
    {
        const CKontor* post = World::GetKontorByIndex(p);
        if (post != nullptr && OtherHouse(post->owner, liar))
            state.emplace_back(4, p, post->owner, post->town, 0);
    }
    for (std::uint8_t t = 0; t < World::GetTownCount(); ++t)
    {
        const CStadt& town = *World::GetStadt(t);
        for (std::size_t b = 0; b < town.buildings.size(); ++b)
            if (OtherHouse(town.buildings[b].owner, liar))
                state.emplace_back(5, t * 4096u + static_cast<std::uint32_t>(b), town.buildings[b].owner,
                                   town.buildings[b].type, 0);
    }
    return state;
}

// The small world of the command targets, with a second human house whose machine is client 1.
std::uint32_t StartLiarWorld()
{
    NFuzz::StartCommandWorld();
    using namespace TradeWorld;
    CHaendler& liar = AddPlayer(5000);
    liar.clientNumber = LiarClient;
    const auto owner = static_cast<std::uint8_t>(liar.ownIndex);
    AddConvoy(0, owner, {SCHIFF_BRIGG, SCHIFF_PINASSE});
    AddConvoy(0, owner, {SCHIFF_FLEUTE});
    // A treasure fleet: a live convoy of no house.
    AddConvoy(0, 255, {SCHIFF_FREGATTE}, CONVOY_AI_TRADER);
    return liar.ownIndex;
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    // Client 1's house is trader 2: money, rights, other houses' convoys and ships, loans, routes, a second house,
    // the tavern's dice and names.
    const CommandRecord forged[] = {
        {0, 0, 1, 0, 0},           {12, 0, 5, 0, 0xFFFF},     {15, 3, 5, 50, 0},           {96, 2, 1000000, 0, 0},
        {96, 2, 500, 0, 0},        {93, 0x0102, 0, 0, 0},     {94, 0x000102, 100, 0, 0},   {45, 0, 0x100, 0, 0},
        {34, 5, 1, 0, 0},          {8, 0, 5, 0, 0},           {12, 7, 5, 0, 0xFFFF},       {46, 100, 100, 3, 0xFF00},
        {92, 2, 0xFFFF0000, 0, 5}, {88, 2, 1, 2, 0xFFFFFF00}, {48, 0, 0, 0xFFFFFFFF, 255}, {75, 1, 0, 0, 0},
        // Winnings with no stake, then a bet, a doubled second roll and a second roll of an ended game; a convoy
        // renamed again and again.
        {96, 2, 6000, 0, 0},       {96, 2, 0xFFFFFC18, 0, 0}, {96, 2, 0, 0x100, 0},        {96, 2, 0, 0x1F, 0},
        {82, 0x41, 0, 0, 5 | 1u << 16}, {82, 0x42, 0, 0, 5 | 1u << 16}, {82, 0x43, 0, 0, 3 | 1u << 16},
    };
    CByteWriter out;
    for (const CommandRecord& c : forged)
        c.Write(out);
    seeds.Add("forged commands of client 1", out.Data());
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::uint32_t liar = StartLiarWorld();
    CSessionWorld world;
    CByteReader in(data, size);
    while (in.Remaining() >= CommandRecord::Size)
    {
        CommandRecord record = CommandRecord::Read(in);
        const OthersState before = Others(liar);
        if (CheckClientCommand(record, LiarClient, world) == EClientVerdict::Accepted)
        {
            SetCommandSender(LiarClient);
            // As every machine runs it: checked again on its own world, then executed.
            if (CheckClientCommand(record, LiarClient, world) == EClientVerdict::Accepted)
                ExecuteCommand(record);
            SetCommandSender(0);
        }
        NFuzz::Check(Others(liar) == before, "a client's command changed what another house owns");
        NFuzz::ValidateConvoyChains();
    }
    NFuzz::NoteAccepted();
    return 0;
}
