#include "BattleCommands.h"

#include "BattleShip.h"
#include "BattleShot.h"
#include "ByteAngle.h"
#include "CommandRecord.h"
#include "CommandTable.h"
#include "Ereignis.h"
#include "EreignisListe.h"
#include "Haendler.h"
#include "Konvoi.h"
#include "Schiff.h"
#include "SeaBattle.h"
#include "World.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

namespace
{
constexpr std::uint16_t None16 = 0xFFFF;
constexpr std::uint8_t ShipStateBeaten = 12;
constexpr std::uint32_t CannonItem = 25;
constexpr std::int32_t MinimumFreeRoom = 1000;
constexpr std::uint32_t MaxShipsWithoutExchange = 10;

// A battle of the table that has battle ships (kinds 1 and 2); none otherwise.
SeaBattleBase* ArenaAt(std::uint16_t battle)
{
    return dynamic_cast<SeaBattleBase*>(World::GetBattle(battle));
}

SeaBattle* SeaBattleAt(std::uint16_t battle)
{
    return dynamic_cast<SeaBattle*>(World::GetSeaBattle(battle));
}

// The battle ship in the slot of a battle of either kind; none for a missing battle, a slot of 20 or more or an
// empty slot.
BattleShip* ShipAt(SeaBattleBase* arena, std::uint32_t slot)
{
    return arena != nullptr && slot < SeaBattleBase::SlotCount ? arena->GetShip(slot) : nullptr;
}

BattleShip* ShipAt(std::uint16_t battle, std::uint32_t slot)
{
    return ShipAt(ArenaAt(battle), slot);
}

// The ships of the slots in order up to the first empty one.
template <typename Visit> void ForEachShip(SeaBattleBase& arena, Visit visit)
{
    for (std::uint32_t slot = 0; slot < SeaBattleBase::SlotCount; ++slot)
    {
        BattleShip* ship = arena.GetShip(slot);
        if (ship == nullptr)
            return;
        visit(*ship);
    }
}

// ---- Type 21: the shot the player wishes for.
void ShipOrder(CommandRecord& r)
{
    // The whole argument is the kind: 256 is no round shot.
    BattleShip* ship = ShipAt(r.GetU16(4), r.a2);
    if (ship != nullptr && r.a3 <= BATTLESHOT_CHAIN)
        ship->SelectAmmunition(static_cast<std::uint8_t>(r.a3));
}

// ---- Type 22: the sail the crew works towards, in steps of 50.
void ShipSetSail(CommandRecord& r)
{
    BattleShip* ship = ShipAt(r.GetU16(4), r.a2);
    if (ship == nullptr)
        return;
    const std::int64_t value = ship->sailTarget + 50 * static_cast<std::int64_t>(static_cast<std::int32_t>(r.a3));
    ship->sailTarget = static_cast<std::uint8_t>(std::clamp<std::int64_t>(value, 0, 200));
}

// ---- Type 23: board and take the enemies rather than sink them.
void ShipSetBoardOrder(CommandRecord& r)
{
    SeaBattle* battle = SeaBattleAt(r.GetU16(4));
    if (BattleShip* ship = ShipAt(battle, r.a2))
        ship->boardOrder = r.a3 != 0 ? 1 : 0;
}

// ---- Type 24: the ship acts on its own or not, withdraws or stops withdrawing.
void ShipSetMode(CommandRecord& r)
{
    BattleShip* ship = ShipAt(r.GetU16(4), r.a2);
    if (ship == nullptr)
        return;
    switch (r.a3)
    {
    case 0:
    case 1:
        ship->autonomous = static_cast<std::uint8_t>(r.a3);
        break;
    case 2:
        ship->flags &= static_cast<std::uint8_t>(~BATTLESHIP_WITHDRAWING);
        break;
    case 3:
        ship->flags |= BATTLESHIP_WITHDRAWING;
        break;
    default:
        break;
    }
}

// ---- Type 25: the player steers a ship to a point; it gives up its target and acting on its own, and holds the
// course towards the point (the tactics turn a held course into a steering point ahead).
void ShipSteer(CommandRecord& r)
{
    SeaBattleBase* arena = ArenaAt(r.GetU16(4));
    BattleShip* ship = ShipAt(arena, r.GetU8(6));
    if (ship == nullptr || (ship->flags & (BATTLESHIP_WITHDRAWING | BATTLESHIP_GRAPPLED)) != 0 ||
        r.GetU16(8) < SeaBattleBase::SlotCount)
        return;
    ship->target = None16;
    ship->steerX = r.GetI16(12);
    ship->steerY = r.GetI16(16);
    ship->orderTime = arena->stepCounter;
    ship->autonomous = 0;
    // In 32 bits with wrap-around, as every machine computes it.
    const auto dx = static_cast<std::int32_t>(r.a3 - static_cast<std::uint32_t>(ship->x >> 16));
    const auto dy = static_cast<std::int32_t>(r.a4 - static_cast<std::uint32_t>(ship->y >> 16));
    ship->course = ByteAtan2(dx, dy);
}

// ---- Type 26: the player's selection, as every machine knows it.
void ShipSetSelected(CommandRecord& r)
{
    SeaBattle* battle = SeaBattleAt(r.GetU16(4));
    if (BattleShip* ship = ShipAt(battle, r.a2))
        ship->selected = r.a3 != 0 ? 1 : 0;
}

// ---- Type 27: a side flag of the players' interfaces.
void SetSideFlag(CommandRecord& r)
{
    SeaBattle* battle = SeaBattleAt(r.GetU16(4));
    if (battle != nullptr && r.a2 < battle->sideFlags.size())
        battle->sideFlags[r.a2] = r.a3 != 0 ? 1 : 0;
}

// ---- Type 28: a side strikes: every ship of it that still fights gives up.
void SideStrike(CommandRecord& r)
{
    SeaBattleBase* arena = ArenaAt(r.GetU16(4));
    if (arena == nullptr)
        return;
    constexpr std::uint8_t out = BATTLESHIP_GONE | BATTLESHIP_SINKING | BATTLESHIP_STRUCK | BATTLESHIP_CAPTURED;
    ForEachShip(*arena,
                [&](BattleShip& ship)
                {
                    if (ship.side == r.a2 && (ship.flags & out) == 0)
                        ship.flags |= BATTLESHIP_STRUCK;
                });
}

// ---- Type 29: the withdrawing ships of a side leave the battle.
void SideLeave(CommandRecord& r)
{
    SeaBattleBase* arena = ArenaAt(r.GetU16(4));
    if (arena == nullptr)
        return;
    ForEachShip(*arena,
                [&](BattleShip& ship)
                {
                    if (ship.side == r.a2 && (ship.flags & BATTLESHIP_WITHDRAWING) != 0)
                        ship.flags |= BATTLESHIP_GONE;
                });
}

// ---- Type 30: the player fires the ship's broadsides; in a battle of another kind the ship is a tower.
void ShipFire(CommandRecord& r)
{
    SeaBattleBase* arena = ArenaAt(r.GetU16(4));
    BattleShip* ship = ShipAt(arena, r.a2);
    if (ship == nullptr)
        return;
    if (arena->battleKind == BATTLE_KIND_SEA)
        ship->FireAtWill(1);
    else
        ship->OperateTower();
}

std::uint16_t SaturatedAdd16(std::uint16_t sum, std::uint16_t more)
{
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(std::uint32_t{sum} + more, 0xFFFF));
}

// Whether the running command may speak for the winner of the battle: a client only for its own house's convoy.
bool SenderIsWinner(const SeaBattle& battle)
{
    if (CommandSender() == 0)
        return true;
    const CKonvoi* q =
        battle.winner < battle.parties.size() ? World::GetLiveKonvoi(battle.parties[battle.winner]) : nullptr;
    return q != nullptr && SenderActsFor(q->owner);
}

// Whether a client's scene report stays within what the battle's guns can do to the ship in one report: every gun
// of every other ship hitting it with the heaviest shot, twice over (a tower's hits count twice, and a report
// covers two steps). A report beyond it is made up.
bool WithinBroadsides(SeaBattleBase& arena, const BattleShip& hit, const CommandRecord& r)
{
    std::int64_t guns = 0;
    ForEachShip(arena,
                [&](BattleShip& other)
                {
                    if (&other != &hit)
                        guns += std::max(std::popcount(other.gunMask[0]) + std::popcount(other.gunMask[1]), 1);
                });
    std::int64_t hull = 0, rigging = 0, fixed = 0, share = 0;
    for (std::uint8_t k = 0; k < 4; ++k)
    {
        const BattleShot& shot = BattleShot::Of(k);
        hull = std::max<std::int64_t>(hull, shot.hullUnits);
        rigging = std::max<std::int64_t>(rigging, shot.riggingUnits);
        fixed = std::max<std::int64_t>(fixed, shot.crewFixed);
        share = std::max<std::int64_t>(share, shot.crewShare);
    }
    const CSchiff* record = World::GetLiveSchiff(hit.shipIndex & 0xFFFF);
    const std::int64_t crew = record != nullptr ? record->crew : 0;
    const std::int64_t hits = 2 * guns;
    const std::int64_t crewPerHit = fixed * 65536 / 50 + (crew * 65536 / 5000) * share;
    return r.a2 <= hits * hull && r.a3 <= hits * rigging && static_cast<std::int32_t>(r.a4) <= hits * crewPerHit;
}

// ---- Type 32: the hits the viewing machine's scene counted on a ship.
void ShipDamage(CommandRecord& r)
{
    SeaBattleBase* arena = ArenaAt(r.GetU16(4));
    BattleShip* ship = ShipAt(arena, r.GetU16(6));
    if (ship == nullptr)
        return;
    if (CommandSender() != 0 && !WithinBroadsides(*arena, *ship, r))
        return;
    // Two players who both decide by hand would each report the hits of the same shots.
    // A crew loss below nothing would heal the crew.
    if (static_cast<std::int32_t>(r.a4) < 0)
        r.a4 = 0;
    const auto* battle = dynamic_cast<const SeaBattle*>(arena);
    if (arena->battleKind == BATTLE_KIND_SEA && battle != nullptr && battle->choice[0] == 1 && battle->choice[1] == 1)
    {
        r.a2 >>= 1;
        r.a3 >>= 1;
        r.a4 >>= 1;
    }
    // The sums stop at their top: a wrap would erase the hits counted so far.
    ship->pendingHullDamage = SaturatedAdd16(ship->pendingHullDamage, r.GetU16(8));
    ship->pendingSailDamage = SaturatedAdd16(ship->pendingSailDamage, r.GetU16(12));
    const std::int64_t crew = std::int64_t{ship->pendingCrewLoss} + r.a4;
    ship->pendingCrewLoss = static_cast<std::int32_t>(std::min<std::int64_t>(crew, INT32_MAX));
}

// ---- Type 53: an encounter without a player, decided later by the dummy battle event. Every machine makes the
// copies of the two convoys itself, so that all convoy tables stay alike; the host sends none.
void ScheduleDummyBattle(CommandRecord& r)
{
    // Without room for the event the encounter stays undecided and both convoys stay at sea.
    CEreignis* entry = CEreignisListe::Get().Add(World::GetGameTime() + (r.a4 & 0x13F));
    if (entry == nullptr)
        return;
    const std::array<std::uint16_t, 2> parties{r.GetU16(4), r.GetU16(6)};
    entry->type = EREIGNIS_DUMMYBATTLE;
    entry->SetU16(0, parties[0]);
    entry->SetU16(2, parties[1]);
    entry->SetU16(4, World::CopyKonvoi(parties[0]));
    entry->SetU16(6, World::CopyKonvoi(parties[1]));
    entry->SetU32(8, r.a3);
    // The copies are made off the chart; the two parties leave it.
    for (std::uint16_t k : parties)
        if (CKonvoi* c = World::GetLiveKonvoi(k))
            c->Unlink();
}

// ---- Type 54: the choice between fighting by hand or automatically counts only while a battle waits for the
// defender (state 4), which a sea battle never enters; so it changes nothing.
void ChooseMode(CommandRecord& /*record*/) {}

// The prize convoy P and the winner's convoy Q of a battle in the raiding state, when the record's two convoys
// are these two in either order; false otherwise.
bool RaidParties(const SeaBattle& battle, std::uint16_t giving, std::uint16_t taking, CKonvoi*& giver, CKonvoi*& taker)
{
    if (battle.GetState() != SEABATTLE_STATE_RAIDING || battle.winner >= battle.parties.size())
        return false;
    const std::uint16_t p = battle.prizeConvoy;
    const std::uint16_t q = battle.parties[battle.winner];
    if (World::GetLiveKonvoi(p) == nullptr || World::GetLiveKonvoi(q) == nullptr)
        return false;
    if (!((giving == p && taking == q) || (giving == q && taking == p)))
        return false;
    giver = World::GetLiveKonvoi(giving);
    taker = World::GetLiveKonvoi(taking);
    return true;
}

// Cannons for the taker's ships in chain order, each up to its gun ports; what finds no port is left over.
std::int32_t FitCannons(CKonvoi& taker, std::int32_t cannons)
{
    for (CSchiff* s : taker.GetShips())
    {
        const std::int32_t room = std::max(CSchiff::TypeValues(s->type).gunPorts - s->cannons, 0);
        const std::int32_t fitted = std::min(room, cannons);
        s->cannons = static_cast<std::uint8_t>(s->cannons + fitted);
        cannons -= fitted;
    }
    return cannons;
}

// ---- Type 55: the winner moves wares, shot or cannons between the prize convoy and its own.
void RaidCargo(CommandRecord& r)
{
    SeaBattle* battle = SeaBattleAt(r.GetU16(4));
    CKonvoi* giver = nullptr;
    CKonvoi* taker = nullptr;
    const std::uint32_t item = r.GetU8(6);
    if (battle == nullptr || item > CannonItem || !SenderIsWinner(*battle) ||
        !RaidParties(*battle, r.GetU16(12), r.GetU16(14), giver, taker))
        return;
    // A request for less than nothing moves nothing (it would take from the taker).
    std::int32_t amount = std::max(static_cast<std::int32_t>(r.a2), 0);
    if (giver->index == battle->prizeConvoy)
    {
        taker->RecalcCapacity();
        const std::int64_t free = static_cast<std::int64_t>(taker->capacity) - taker->load;
        if (free < MinimumFreeRoom)
            return;
        amount = static_cast<std::int32_t>(std::min<std::int64_t>(amount, free));
    }
    if (item < CKonvoi::WareCount)
        taker->AddCargo(item, giver->TakeCargo(item, amount));
    else if (item < CannonItem)
    {
        const std::uint32_t stock = item - CKonvoi::WareCount;
        amount = std::min(amount, std::max(giver->weapons[stock], 0));
        giver->weapons[stock] -= amount;
        taker->weapons[stock] += amount;
    }
    else
    {
        amount = std::min(amount, std::max(giver->weapons[CKonvoi::CannonKind], 0));
        giver->spareCannons = static_cast<std::int16_t>(giver->spareCannons - amount);
        if (taker->index == battle->prizeConvoy)
            taker->spareCannons = static_cast<std::int16_t>(taker->spareCannons + amount);
        else
            giver->spareCannons = static_cast<std::int16_t>(giver->spareCannons + FitCannons(*taker, amount));
        giver->UpdateShipStats();
        taker->UpdateShipStats();
    }
    giver->RecalcCapacity();
    taker->RecalcCapacity();
}

// A ship goes from one convoy's chain to the head of another's, and to the taker's owner.
void HandOverShip(CKonvoi& from, CKonvoi& to, std::uint16_t ship)
{
    from.UnlinkShip(ship);
    World::RemoveSchiffFromOwner(ship);
    CSchiff* s = World::GetSchiff(ship);
    s->fullCannons = false;
    s->fullCrew = false;
    s->next = to.firstShip;
    to.firstShip = ship;
    s->convoy = to.index;
    CHaendler* owner = World::GetHaendler(to.owner);
    s->owner = owner != nullptr ? to.owner : std::uint8_t{255};
    if (owner != nullptr)
    {
        s->nextOfOwner = owner->firstShip;
        owner->firstShip = ship;
    }
}

// ---- Type 56: the winner takes a ship of the prize convoy into its own, possibly giving one back.
void RaidShip(CommandRecord& r)
{
    SeaBattle* battle = SeaBattleAt(r.GetU16(4));
    CKonvoi* giver = nullptr;
    CKonvoi* taker = nullptr;
    if (battle == nullptr || battle->takeShips == 0 || !SenderIsWinner(*battle) ||
        !RaidParties(*battle, r.GetU16(6), r.GetU16(8), giver, taker))
        return;
    const std::uint16_t ship = r.GetU16(10);
    if (World::GetLiveSchiff(ship) == nullptr)
        return;
    std::uint16_t back = r.GetU16(12);
    if (World::GetLiveSchiff(back) == nullptr || !taker->HasShip(back))
        back = None16;
    if (back == None16 && taker->GetShips().size() >= MaxShipsWithoutExchange)
        return;
    if (!giver->HasShip(ship))
        return;

    if ((taker->flags & KONVOI_FLAG_SPLIT_OFF) == 0)
    {
        CKonvoi::ShareRecord share{};
        giver->GetShipCargoShare(ship, share);
        for (std::uint32_t ware = 0; ware < CKonvoi::WareCount; ++ware)
            taker->AddCargo(ware, giver->TakeCargo(ware, static_cast<std::int32_t>(share[ware])));
        for (std::uint32_t stock = 2; stock <= 4; ++stock)
        {
            const auto part = static_cast<std::int32_t>(share[18 + stock]);
            giver->weapons[stock] = std::max(giver->weapons[stock] - part, 0);
            taker->weapons[stock] += part;
        }
    }
    else
        World::GetSchiff(ship)->state = ShipStateBeaten;

    HandOverShip(*giver, *taker, ship);
    if (back != None16)
        HandOverShip(*taker, *giver, back);
    giver->RecalcCapacity();
    taker->RecalcCapacity();
}

// ---- Types 58, 59 and 71 to 74: the players' answers to the battle's dialogs.
// The choice after a battle is its winner's.
void ResultChoice(CommandRecord& r)
{
    SeaBattle* battle = SeaBattleAt(r.GetU16(4));
    if (battle != nullptr && SenderIsWinner(*battle))
        battle->ApplyResultChoice(r.a2 != 0 ? 6 : 5);
}

// The captain question goes to the winner alone.
void CaptureChoice(CommandRecord& r)
{
    SeaBattle* battle = SeaBattleAt(r.GetU16(4));
    if (battle != nullptr && SenderIsWinner(*battle))
        battle->AnswerCapture(r.a2 != 0 ? 7 : 8);
}

// Whether a client may go on from the battle's present dialog: the end of a raid or of a town's capture is the
// winner's, and in a battle of two players a dialog that only dissolves the battle belongs to neither alone.
bool SenderMayContinue(const SeaBattle& battle)
{
    if (CommandSender() == 0)
        return true;
    switch (battle.GetState())
    {
    case SEABATTLE_STATE_RAIDING:
    case SEABATTLE_STATE_TOWN_RAIDING:
    case SEABATTLE_STATE_TOWN_CAPTURE:
        return SenderIsWinner(battle);
    case SEABATTLE_STATE_ESCAPING:
    case SEABATTLE_STATE_NEWS:
    case SEABATTLE_STATE_ENDED:
    case SEABATTLE_STATE_DISSOLVED:
        return true;
    default:
        return battle.onePlayer != 0;
    }
}

void DialogChoice(CommandRecord& r)
{
    SeaBattle* battle = SeaBattleAt(r.GetU16(4));
    if (battle != nullptr && SenderMayContinue(*battle))
        battle->Continue(r.GetU8(8));
}

// The trader and the answer are read whole: a word beyond the trader table must not end up as a trader by its
// low byte.
void SideChoice(CommandRecord& r)
{
    if (r.a2 > 0xFF || r.a3 > 0xFF)
        return;
    if (SeaBattle* battle = SeaBattleAt(r.GetU16(4)))
        battle->HandleOpeningChoice(r.GetU8(8), r.GetU8(12));
}

void SelectShip(CommandRecord& r)
{
    if (r.a2 > 0xFF || r.a3 > 0xFFFF)
        return;
    if (SeaBattle* battle = SeaBattleAt(r.GetU16(4)))
        battle->ChooseShip(r.GetU8(8), r.GetU16(12));
}

void ApplyResult(CommandRecord& r)
{
    SeaBattle* battle = SeaBattleAt(r.GetU16(4));
    if (battle != nullptr && SenderIsWinner(*battle))
        battle->ApplyResultChoice(r.GetU8(12));
}

// ---- Type 115: the arena position of a cannon tower, which only the viewing machine's scene knows.
void TowerPosition(CommandRecord& r)
{
    SeaBattleBase* arena = ArenaAt(r.GetU16(4));
    if (arena == nullptr)
        return;
    // A scene places a tower once: a client's later report would only carry the tower out of reach.
    const BattleShip* tower = ShipAt(arena, r.GetU16(6));
    if (CommandSender() != 0 && (tower == nullptr || tower->towerPlaced != 0))
        return;
    arena->SetTowerPosition(r.GetU16(6), static_cast<std::int32_t>(r.a2), static_cast<std::int32_t>(r.a3));
}
} // namespace

void RegisterBattleCommands(CCommandTable& table)
{
    table.Set(CmdBattleShipOrder, &ShipOrder);
    table.Set(CmdBattleShipSetValue, &ShipSetSail);
    table.Set(CmdBattleShipSetFlagA, &ShipSetBoardOrder);
    table.Set(CmdBattleShipSetMode, &ShipSetMode);
    table.Set(CmdBattleShipSteer, &ShipSteer);
    table.Set(CmdBattleShipSetFlagB, &ShipSetSelected);
    table.Set(CmdBattleSetSideFlag, &SetSideFlag);
    table.Set(CmdBattleSideRetreat, &SideStrike);
    table.Set(CmdBattleSideSurrender, &SideLeave);
    table.Set(CmdBattleShipFire, &ShipFire);
    table.Set(CmdBattleShipDamage, &ShipDamage);
    table.Set(CmdScheduleDummyBattle, &ScheduleDummyBattle);
    table.Set(CmdBattleChooseMode, &ChooseMode);
    table.Set(CmdBattleRaidCargo, &RaidCargo);
    table.Set(CmdBattleRaidShip, &RaidShip);
    table.Set(CmdBattleResultChoice, &ResultChoice);
    table.Set(CmdBattleCaptureChoice, &CaptureChoice);
    table.Set(CmdBattleDialogChoice, &DialogChoice);
    table.Set(CmdBattleSideChoice, &SideChoice);
    table.Set(CmdBattleSelectShip, &SelectShip);
    table.Set(CmdBattleApplyResult, &ApplyResult);
    table.Set(CmdBattleTowerPosition, &TowerPosition);
}
