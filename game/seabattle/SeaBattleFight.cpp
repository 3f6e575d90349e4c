/*
 * Runs a fight from its start to the point where the winner is asked or the battle concludes.
 * StartFight copies both convoys, fills the slots with battle ships and runs the first step;
 * OnShipCaptured and OnShipSunk write losses into the ship records and credit the victor. EndFight
 * turns the flags of the battle ships into record states, books cargo and reputation, and then
 * plunders, posts a question or calls Conclude. ResolveWithoutPlayer instead hands the encounter
 * to a command. World changes happen on every machine alike, so they must not depend on the local
 * trader.
 */
#include "SeaBattle.h"

#include "BattleShip.h"
#include "CommandRecord.h"
#include "FixedPoint16.h"
#include "Haendler.h"
#include "InGameController.h"
#include "Konvoi.h"
#include "MissionEvent.h"
#include "MissionHandler.h"
#include "NetGame.h"
#include "Rand.h"
#include "Schiff.h"
#include "SimRandom.h"
#include "Stadt.h"
#include "World.h"

namespace
{
constexpr std::uint32_t MissionEventBattleStart = 0x8000000;
constexpr std::uint8_t NotificationPrizeShips = 9;
constexpr std::uint8_t NotificationTownWon = 42;
constexpr std::uint8_t FightWind = 40;

CHaendler* ValidTrader(std::uint8_t trader)
{
    return trader < World::GetHaendlerCount() ? World::GetHaendler(trader) : nullptr;
}

CSchiff* ValidShip(std::uint32_t ship)
{
    // The range is checked before the cast to 16 bits, which could otherwise turn a large number
    // into another ship's.
    return ship < World::GetSchiffTableSize() ? World::GetLiveSchiff(static_cast<std::uint16_t>(ship)) : nullptr;
}

// A ship taken or sunk keeps only the least crew its type sails with; the victor earns rank by the men.
void CreditVictor(CSchiff& record, std::uint8_t trader)
{
    const std::uint8_t minCrew = CSchiff::TypeValues(record.type).minCrew;
    record.crew = minCrew;
    // With a least crew of 10 the victor gets 20 points; without a valid trader the crew is still
    // set.
    if (CHaendler* victor = ValidTrader(trader))
        victor->AddRankPoints(FixedPoint16::FromInt(2 * minCrew));
}
} // namespace

void SeaBattle::SendWorldEvent(std::uint32_t bit, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d)
{
    for (const WorldFlagEntry* entry = World::GetFlagListHead(); entry != nullptr;)
    {
        // A mission that ends on the event leaves the list; its successor is taken first.
        const WorldFlagEntry* next = entry->next;
        if ((entry->flags & bit) != 0)
        {
            MissionEvent event{};
            event.words[0] = MissionEvent::KindWorldEvent;
            event.words[1] = bit;
            event.words[2] = a;
            event.words[3] = b;
            event.words[4] = c;
            event.words[5] = d;
            MissionHandler::Get().SendEvent(entry->entity, event);
        }
        entry = next;
    }
}

void SeaBattle::ResolveWithoutPlayer()
{
    // The host draws and every machine receives the same numbers; the command's handler makes the copies of
    // the convoys on every machine, so none are named here.
    if (GetNetGame().IsHost())
    {
        CommandRecord command;
        command.Reset();
        command.type = CmdScheduleDummyBattle;
        // Party 0 takes the low half, party 1 the high half: convoys 5 and 7 give 0x00070005.
        command.a1 = static_cast<std::uint32_t>(parties[0]) | static_cast<std::uint32_t>(parties[1]) << 16;
        command.a2 = 0xFFFFFFFF;
        command.a3 = static_cast<std::uint32_t>(NWin32::Rand());
        command.a4 = 512 + static_cast<std::uint32_t>(NWin32::Rand() % 64);
        IssueCommand(command);
    }
    // Cleared on every machine, not just the host, and only after the command has taken the
    // numbers: from here on this battle holds no convoys.
    parties = {65535, 65535};
    partyCopies = {65535, 65535};
}

std::uint8_t SeaBattle::DrawWind() const
{
    // Seeded from the game time, so every machine fights in the same wind and the world generator is untouched.
    SimRandom random;
    // The | 1 keeps the seed from being 0; game times 1000 and 1001 therefore give the same wind.
    random.Seed(World::GetGameTime() | 1);
    const std::uint32_t r = random.Next();
    if (!IsTownBattle())
        return static_cast<std::uint8_t>(r % 256);
    const std::uint32_t d = GetNetGame().GetTownSeaDirection(town) & 7;
    // The wind stays within 8 of the direction -32 * d, taken modulo 256: d = 2 gives 184 to 200
    // around 192, and d = 0 gives 248 to 264, which the cast wraps to 248 to 255 and 0 to 8.
    return static_cast<std::uint8_t>(r % 17 + 248 - 32 * d);
}

std::uint32_t SeaBattle::FillPartySlots(std::uint8_t party, std::uint32_t first)
{
    const std::uint16_t konvoi = parties[party];
    std::uint32_t next = first;
    // A valid chosen ship fights alone for its party; otherwise the convoy's ships come in until
    // the slots are full. With neither, first is returned unchanged.
    if (ValidShip(chosenShip[party]) != nullptr)
    {
        ships[next] = new BattleShip(static_cast<std::uint8_t>(next), chosenShip[party], battleIndex, konvoi);
        ships[next]->selectedLocal = 1;
        ++next;
    }
    else if (const CKonvoi* c = World::GetLiveKonvoi(konvoi))
    {
        for (const CSchiff* record : c->GetShips())
        {
            if (next == SlotCount)
                break;
            // The convoy's ships are pointers into the world's ship table, so the distance from
            // its first entry is the index.
            const auto index = static_cast<std::uint32_t>(record - World::GetSchiff(0));
            ships[next] = new BattleShip(static_cast<std::uint8_t>(next), index, battleIndex, konvoi);
            ++next;
        }
    }
    // Strongest first by exchanges: equal strengths end in whatever order the swaps leave them.
    for (std::uint32_t i = first; i + 1 < next; ++i)
    {
        for (std::uint32_t j = i + 1; j < next; ++j)
        {
            if (ships[j]->GetStrength() > ships[i]->GetStrength())
            {
                // A ship carries its own slot number, so it has to be renumbered with each
                // exchange. Strengths 3, 5, 8 become 5, 3, 8, then 8, 3, 5 and finally 8, 5, 3.
                std::swap(ships[i], ships[j]);
                ships[i]->slot = static_cast<std::uint8_t>(i);
                ships[j]->slot = static_cast<std::uint8_t>(j);
            }
        }
    }
    // Placed only now, when the sort has settled the slots.
    for (std::uint32_t i = first; i < next; ++i)
        ships[i]->PlaceInFormation(konvoi);
    return next;
}

void SeaBattle::RestartFirstShip()
{
    for (BattleShip* ship : ships)
    {
        if (ship == nullptr)
            return;
        if (ship->side != 0)
            continue;
        // The battle ship is reused in its slot, so the extent lists stay valid and need no
        // rebuilding; RefreshExtents reads the new length. The other ships are left as they are.
        ship->ResetForShip(chosenShip[0]);
        ship->selectedLocal = 1;
        ship->PlaceInFormation(parties[firstParty]);
        ship->AddToScene();
        // A network game runs on for the others: only a game of one is held while the player looks.
        if (!GetNetGame().IsNetworkSession())
            GetNetGame().Pause();
        GetNetGame().UpdateRecordLevel();
        return;
    }
}

void SeaBattle::StartFight()
{
    sideHits = {0, 0};
    // 255 names no party: until a winner is set, EndFight's tests for winner < 2 and for party ==
    // 1 - winner both fail.
    winner = 255;
    state = SEABATTLE_STATE_RUNNING;
    // Only a player's party decides; every machine keeps the same mode, and the host's drives the steps.
    if (choice[0] == 1 || choice[1] == 1)
        GetNetGame().SetTimeMode(NetGame::TimeBattle);
    // A restarted fight keeps its wind.
    if (restarted == 0)
    {
        windStrength = FightWind;
        windDirection = DrawWind();
    }
    goneCount = {0, 0};
    sunkCount = {0, 0};
    beatenCount = {0, 0};
    if (restarted != 0)
    {
        // The copies of the earlier start go before new ones overwrite their numbers, or they
        // would stay in the world.
        World::DeleteKonvoi(partyCopies[0]);
        World::DeleteKonvoi(partyCopies[1]);
    }
    // Taken before the first step, because EndFight passes them to LoseCargoInBattle as the state
    // before the fight.
    for (int k = 0; k < 2; ++k)
        partyCopies[k] = World::CopyKonvoi(parties[k]);

    if (restarted != 0)
    {
        RestartFirstShip();
        return;
    }

    for (BattleShip*& ship : ships)
    {
        delete ship;
        ship = nullptr;
    }
    // firstParty must be 0 or 1 by now; its initial 2 names no party. The other party comes first:
    // if it has 3 ships, they take slots 0 to 2 and firstParty's begin at 3.
    const std::uint32_t secondEnd = FillPartySlots(static_cast<std::uint8_t>(1 - firstParty), 0);
    FillPartySlots(firstParty, secondEnd);

    const std::uint32_t local = GetNetGame().GetLocalTraderIndex();
    bool playerDecides = false;
    bool localDecides = false;
    for (int k = 0; k < 2; ++k)
    {
        const CKonvoi* c = World::GetLiveKonvoi(parties[k]);
        if (c == nullptr || choice[k] != 1)
            continue;
        playerDecides = true;
        localDecides = localDecides || c->owner == local;
    }
    if (localDecides && g_pInGameController != nullptr)
        g_pInGameController->EnterSeaBattle(battleIndex);
    // Missions are the world's: they hear of the fight on every machine, not only where it is shown.
    if (playerDecides)
        SendWorldEvent(MissionEventBattleStart, parties[0], parties[1], IsTownBattle() ? 1 : 0, 0);
    // The scene takes every hit from the ships it knows.
    for (BattleShip* ship : ships)
    {
        if (ship == nullptr)
            break;
        ship->AddToScene();
    }

    // Needs the ships in their final slots and places, since UpdateContacts later moves only the
    // entries listed here.
    BuildExtents();
    RunStep();
}

void SeaBattle::EndFight()
{
    // The state changes at once, so a second call cannot book the losses twice.
    if (state != SEABATTLE_STATE_RUNNING)
        return;
    state = SEABATTLE_STATE_RESULTS;
    goneCount = {0, 0};
    sunkCount = {0, 0};
    beatenCount = {0, 0};

    const auto partyOfShip = [this](const CSchiff& record) { return record.convoy == parties[0] ? 0 : 1; };
    for (const BattleShip* ship : ships)
    {
        if (ship == nullptr)
            break;
        CSchiff* record = ValidShip(ship->shipIndex);
        if (record == nullptr)
            continue;
        const int party = partyOfShip(*record);
        // False for a ship that OnShipCaptured or OnShipSunk has already dealt with, so its record
        // is not changed again by the flags for gone or struck.
        const bool stillFighting = record->state == SEESCHLACHT && record->hull > 0;
        // The order of the tests decides: a sinking ship counts as sunk even if it also carries a
        // later flag.
        if ((ship->flags & BATTLESHIP_SINKING) != 0)
        {
            record->hull = 0;
            ++sunkCount[party];
        }
        else if ((ship->flags & BATTLESHIP_GONE) != 0)
        {
            if (stillFighting)
            {
                record->state = FLIEHEND;
                ++goneCount[party];
            }
        }
        else if ((ship->flags & (BATTLESHIP_STRUCK | BATTLESHIP_CAPTURED)) != 0)
        {
            // Only the loser's ships become prizes; a struck ship of the winner keeps its state
            // here.
            if (stillFighting && party == 1 - winner)
            {
                record->state = BESIEGT;
                ++beatenCount[party];
            }
        }
    }

    // Nobody escaped the player at sea: the whole enemy convoy is his, struck or not.
    if (onePlayer != 0 && !IsTownBattle() && winner == 0)
    {
        // One ship that got away is enough to leave the rest of the convoy out. Otherwise all its
        // ships are taken, including those that never had a slot because a single ship was chosen.
        bool escaped = false;
        for (const BattleShip* ship : ships)
        {
            if (ship == nullptr)
                break;
            const CSchiff* record = ValidShip(ship->shipIndex);
            escaped = escaped || (record != nullptr && record->convoy == parties[1] && record->state == FLIEHEND);
        }
        if (const CKonvoi* enemy = World::GetLiveKonvoi(parties[1]); enemy != nullptr && !escaped)
        {
            for (CSchiff* record : enemy->GetShips())
                record->state = BESIEGT;
        }
    }

    // In a town battle only party 0, the convoy, is tallied.
    const int tallied = IsTownBattle() ? 1 : 2;
    for (int k = 0; k < tallied; ++k)
    {
        CKonvoi* c = World::GetLiveKonvoi(parties[k]);
        if (c == nullptr)
            continue;
        if (c->capacity != 0)
            c->LoseCargoInBattle(partyCopies[k]);
        const CKonvoi* other = World::GetLiveKonvoi(parties[1 - k]);
        CHaendler* attacker = other != nullptr ? ValidTrader(other->owner) : nullptr;
        if (attacker == nullptr)
            continue;
        const std::uint8_t victimKind = c->GetBattleKind();
        for (const CSchiff* record : c->GetShips())
        {
            // Relies on the first loop, which has set the hull of sinking ships to 0. Each ship
            // lost costs the other party's owner separately, by its type.
            if (record->hull <= 0)
                attacker->UpdateReputationAfterAttack(victimKind, c->flagNation, record->type, 0);
        }
    }

    const CKonvoi* first = World::GetLiveKonvoi(parties[0]);
    if (IsTownBattle() && winner == 0)
    {
        CStadt* stadt = World::GetStadt(town);
        stadt->SetStrengthLevel(0);
        // Party 0 is the player's convoy: every machine waits for his choice or plunders alike, and only his
        // own machine asks him.
        const CHaendler* owner = first != nullptr ? ValidTrader(first->owner) : nullptr;
        // An owner who is no player house cannot be asked, so the battle concludes at once.
        if (owner == nullptr || !owner->IsPlayerHouse())
        {
            Conclude();
            return;
        }
        // The owner is asked only if the town's spareByte holds his number. That path returns
        // without Conclude, and the battle stays in the results state until it is carried on.
        if (stadt->spareByte == first->owner)
        {
            PostToPartyOwner(0, NotificationTownWon, town, 0);
            return;
        }
        PlunderTown();
        return;
    }
    if (winner < 2 && choice[winner] == 1)
    {
        // The cargo and reputation tally above comes first, while the loser's convoy is still
        // whole. If no prize convoy results, the battle falls through to Conclude.
        if (CKonvoi* loser = World::GetLiveKonvoi(parties[1 - winner]))
            prizeConvoy = loser->SplitAfterBattle();
        if (const CKonvoi* prize = World::GetLiveKonvoi(prizeConvoy))
        {
            PostToPartyOwner(winner, NotificationPrizeShips, prize->shipCount, 0);
            return;
        }
    }
    Conclude();
}

void SeaBattle::OnShipCaptured(std::uint8_t side, std::uint32_t shipIndex)
{
    // side is that of the lost ship, so the credit goes to the opposite party: a ship of side 1
    // earns points for the first party's trader.
    const std::uint8_t trader = side == 1 ? GetFirstPartyTrader() : GetSecondPartyTrader();
    CSchiff* record = ValidShip(shipIndex);
    if (record == nullptr || record->state != SEESCHLACHT)
        return;
    record->state = BESIEGT;
    CreditVictor(*record, trader);
}

void SeaBattle::OnShipSunk(std::uint8_t side, std::uint32_t shipIndex)
{
    const std::uint8_t trader = side == 1 ? GetFirstPartyTrader() : GetSecondPartyTrader();
    CSchiff* record = ValidShip(shipIndex);
    if (record == nullptr || record->hull <= 0)
        return;
    record->hull = 0;
    // A ship captured earlier is BESIEGT by now: if it sinks, its hull goes to 0 but the victor
    // gets no points a second time.
    if (record->state == SEESCHLACHT)
        CreditVictor(*record, trader);
}
