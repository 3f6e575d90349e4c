/*
 * Does the work of the world's events, one function per entry type, called by the queue's Dispatch
 * when an entry comes due. A handler reads the entry's parameter bytes, acts on convoys, towns,
 * houses and nations through World, and answers Finish to have the entry freed or Requeue after
 * moving its due time. The parameter bytes are also its memory between runs: steps left, a town
 * mask, the next pair of nations. Two handlers turn their entry into another type to pass a convoy
 * on. Shared results draw from the world generator, while NWin32::Rand is used only on machine 0,
 * whose choice goes out as a command.
 */
#include "EventHandlers.h"

#include "Autoorder.h"
#include "Captain.h"
#include "CommandRecord.h"
#include "EreignisListe.h"
#include "GameSetup.h"
#include "Haendler.h"
#include "HaendlerStatistik.h"
#include "HarbourListHead.h"
#include "Kontor.h"
#include "Konvoi.h"
#include "MissionEvent.h"
#include "MissionHandler.h"
#include "NPC.h"
#include "Nachricht.h"
#include "NachrichtenListe.h"
#include "Namensregister.h"
#include "Nation.h"
#include "NetGame.h"
#include "Rand.h"
#include "RoutePoints.h"
#include "Schiff.h"
#include "SeaListHead.h"
#include "SimRandom.h"
#include "Stadt.h"
#include "UPReport.h"
#include "Unwetter.h"
#include "Verstecke.h"
#include "Ware.h"
#include "WareBaseValue.h"
#include "World.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace
{
using Outcome = CEreignisListe::Outcome;

constexpr std::uint32_t Day = 512;
constexpr std::uint8_t NationCount = 4;

// Counts from the entry's old due time and not from the clock, so a late run does not shift the
// rhythm. If the sum still lies in the past, Dispatch moves it to the next tick.
Outcome Requeue(CEreignis& e, std::uint32_t ticks)
{
    e.due += ticks;
    return Outcome::Requeue;
}

// Each call advances the world generator, so the number and order of draws belong to the shared
// state. One draw more on a single machine would change what follows there.
std::uint32_t Draw()
{
    return SimRandom::GetWorld().Next();
}

// The pool takes only messages of a sender kind it knows: a town (kind 0), a nation (3) or the world (4).
CNachricht ChronicleMessage(std::uint16_t type, std::uint8_t senderKind = 0, std::uint8_t senderA = 255)
{
    CNachricht message;
    message.type = type;
    message.senderKind = senderKind;
    message.senderA = senderA;
    return message;
}

// ---- Type 0
Outcome ActivateKonvoi(CEreignis& e, std::uint16_t /*index*/)
{
    // Bytes 0-1 hold the convoy, and a nonzero byte 2 asks for its repair to be finished first.
    // RepairKonvoi makes such entries out of its own.
    CKonvoi* konvoi = World::GetLiveKonvoi(e.GetU16(0));
    if (konvoi == nullptr)
        return Outcome::Finish;
    // pendingEvent holds the index of a queue entry, 0xFFFF for none. It is let go here, before
    // the entry is freed and its index can be given out again.
    if (konvoi->kind == CONVOY_BUCCANEER || konvoi->kind == CONVOY_TRANSPORT || konvoi->kind == CONVOY_MISSION)
        konvoi->pendingEvent = 0xFFFF;
    if (e.GetU8(2) != 0)
        konvoi->FinishRepair(true);
    const CHaendler* owner = konvoi->GetHaendler();
    if (owner != nullptr && !owner->IsPlayerHouse())
    {
        // Hiring is tried only when the crew cannot be balanced. If both fail, the convoy tries
        // again after a day plus the low five bits of its index, so that waiting convoys spread
        // out: convoy 37 waits 512 + 5 ticks.
        if (!konvoi->BalanceCrew() && !konvoi->HireCrewForAI())
            return Requeue(e, Day + (e.GetU8(0) & 31u));
        konvoi->PlanTradeVoyage();
        return Outcome::Finish;
    }
    if (owner != nullptr)
    {
        // The convoy step and the order agree on the convoy's index as the order's argument.
        if (CAutoorder* order = konvoi->GetAutoorder())
            order->Execute(konvoi->index);
        return Outcome::Finish;
    }
    // With flag 0x100 set, buccaneers and treasure convoys skip their own branches and come down
    // to the HarbourStay test at the end.
    const bool scripted = (konvoi->flags & 0x100) != 0;
    if (konvoi->kind == CONVOY_BUCCANEER && !scripted)
    {
        konvoi->HireCrew(1000);
        konvoi->BuccaneerPatrol();
    }
    else if (konvoi->kind == CONVOY_TREASURE && !scripted)
    {
        // Without a valid destination the fleet heads for the map's edge: the north one at x 5160
        // to 9719, or the east one at y 0 to 3299.
        if (World::GetStadt(konvoi->destinationTown) == nullptr)
        {
            // The edge and the place on it are two draws, as for every fleet that sails off the map.
            const std::uint32_t r = Draw();
            const std::uint32_t place = Draw();
            if ((r & 1) == 0)
                konvoi->SetCourse(static_cast<std::int16_t>(5160 + place % 4560), 0);
            else
                konvoi->SetCourse(9720, static_cast<std::int16_t>(place % 3300));
        }
        else if (konvoi->SetCourseToTown(konvoi->destinationTown))
        {
            konvoi->CalcArrivalTime();
        }
    }
    else if (konvoi->GetKindArgument() != 255)
    {
        konvoi->HarbourStay();
    }
    return Outcome::Finish;
}

// ---- Types 1 to 3: a nation byte of 4 or more is a control event without a nation, which only waits.
Outcome NationShipControl(CEreignis& e, std::uint16_t)
{
    CNation* nation = World::GetNation(e.GetU8(0));
    if (e.GetU8(0) >= NationCount || nation == nullptr)
        return Requeue(e, 100 * Day);
    nation->ControlShips();
    return Requeue(e, 12 * Day);
}

Outcome NationManufactureControl(CEreignis& e, std::uint16_t)
{
    CNation* nation = World::GetNation(e.GetU8(0));
    if (e.GetU8(0) >= NationCount || nation == nullptr)
        return Requeue(e, 100 * Day);
    // The nation itself answers how many ticks to wait until its next run.
    return Requeue(e, nation->ControlManufacture());
}

Outcome NationTransportControl(CEreignis& e, std::uint16_t)
{
    CNation* nation = World::GetNation(e.GetU8(0));
    if (e.GetU8(0) >= NationCount || nation == nullptr)
        return Requeue(e, 100 * Day);
    nation->CreateFleet(false, 255);
    // The interval is read after CreateFleet, so a change made by that call already counts.
    return Requeue(e, nation->transportInterval);
}

// ---- Type 4
Outcome SystemControl(CEreignis& e, std::uint16_t)
{
    CNamensregister::Get().RecountUses();
    NetGame& session = GetNetGame();
    if (session.IsNetworkSession())
    {
        // The test comes before the step down, so three towns give 2, 1, 0 and the unsigned
        // counter does not wrap inside the loop.
        for (std::uint8_t town = World::GetTownCount(); town-- > 0;)
            World::MovePlayerKontorLast(town);
        // Only machine 0 sends the command; otherwise each machine in the session would send its
        // own.
        if (session.GetOwnNumber() == 0 && !World::IsNewWorld())
            session.IssueSyncCommand();
    }
    // On every machine: the check changes convoys and draws from the world generator, which must stay alike.
    World::CheckActivationEvents();
    e.due += 10 * Day;
    World::CheckUPReports(10);
    return Outcome::Requeue;
}

Outcome GovernorMissionCreate(CEreignis& e, std::uint16_t)
{
    if (e.GetU8(0) >= World::GetTownCount())
        return Outcome::Finish;
    return Requeue(e, 5 * Day);
}

// ---- Type 7
// The handler delivers the event and moves a repeating entry on by its interval. An instance that ends takes
// this entry out with its other events; the queue then leaves it alone.
Outcome MissionEventDue(CEreignis& e, std::uint16_t index)
{
    return MissionHandler::Get().DeliverScheduledEvent(e, index) ? Outcome::Requeue : Outcome::Finish;
}

Outcome BuccaneerCheck(CEreignis& e, std::uint16_t)
{
    World::BuccaneerCheck();
    return Requeue(e, 14 * Day);
}

Outcome LicenceTransferCheck(CEreignis& e, std::uint16_t)
{
    if (CHaendler* trader = World::GetHaendler(e.GetU8(0)))
        trader->AdjustBusinesses();
    return Outcome::Finish;
}

// ---- Type 10
void LoanMessage(std::uint16_t type, std::uint8_t trader, const CEreignis& e)
{
    // The message carries the entry's due time, not the clock. For a payment that was put off this
    // is the day it was finally made.
    CNachricht message = ChronicleMessage(type);
    message.SetU32(0, e.due);
    message.SetU32(4, e.GetU32(4));
    message.parameters[8] = e.GetU8(10);
    CNachrichtenListe::Get().Add(trader, message);
}

// Settles one side of a loan. Bytes 0-3 hold the principal, 4-7 the amount to pay, 11 the debtor
// and 12 the creditor. Debtor 255 means that a house gets the amount; otherwise the debtor's house
// pays it.
Outcome LoanPayoff(CEreignis& e, std::uint16_t)
{
    const auto principal = static_cast<std::int32_t>(e.GetU32(0));
    const auto amount = static_cast<std::int32_t>(e.GetU32(4));
    const std::uint8_t debtor = e.GetU8(11);
    if (debtor == 255)
    {
        CHaendler* creditor = World::GetHaendler(e.GetU8(12));
        if (creditor == nullptr)
            return Outcome::Finish;
        // Adds as unsigned numbers, so a sum past the 32-bit range wraps and is not undefined.
        creditor->money =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(creditor->money) + static_cast<std::uint32_t>(amount));
        creditor->BookMisc(amount);
        LoanMessage(2, e.GetU8(12), e);
        return Outcome::Finish;
    }
    CHaendler* payer = World::GetHaendler(debtor);
    if (payer == nullptr)
        return Outcome::Finish;
    // A house that cannot pay the full amount pays nothing. Byte 13 marks the delay and the entry
    // comes back a day later, as often as needed.
    if (payer->money < amount)
    {
        e.SetU8(13, 1);
        return Requeue(e, Day);
    }
    payer->money -= amount;
    // The money falls by the whole amount, but only the cost of the loan is booked: a principal of
    // 1000 repaid with 1100 books -100.
    payer->BookMisc(
        static_cast<std::int32_t>(static_cast<std::uint32_t>(principal) - static_cast<std::uint32_t>(amount)));
    LoanMessage(3, debtor, e);
    return Outcome::Finish;
}

Outcome MissionCreateGlobal(CEreignis& e, std::uint16_t)
{
    MissionHandler::Get().StartMission(e.GetU8(2), e.GetU8(3), e.GetU16(0), 0);
    return Outcome::Finish;
}

Outcome NationShipCreate(CEreignis& e, std::uint16_t)
{
    CStadt* town = World::GetStadt(e.GetU8(0));
    // The entry lives as long as bit 0 of the town's situation stays set; the first run after it
    // is cleared ends the series.
    if (town == nullptr || (town->situation & 1u) == 0)
        return Outcome::Finish;
    town->StockShipyard();
    // Byte 1 is the interval in days. With 0 the due time stays put and the queue runs the entry
    // again on the next tick.
    return Requeue(e, e.GetU8(1) * Day);
}

// ---- Type 13
std::uint32_t CountWorkers(const CKontor& post)
{
    std::uint32_t workers = 0;
    for (const CGewerbe* business = post.businesses.get(); business != nullptr; business = business->next.get())
        workers += business->workers;
    return workers;
}

Outcome SettlersHome(CEreignis& e, std::uint16_t)
{
    // The wait is one day plus half a day for each town that fails the test below. Four such towns
    // give 512 + 4 * 256 = 1536 ticks, three days.
    e.due += Day;
    std::uint64_t eligible = 0;
    for (std::uint8_t t = 0; t < World::GetTownCount(); ++t)
    {
        const CStadt* town = World::GetStadt(t);
        // The mask has 64 bits, so town numbers must stay below 64 for this shift. A town without
        // a record gets no bit, and the later loop relies on that when it uses the town unchecked.
        if (town != nullptr && town->freeHousing < 9 && town->moodLevel > 3)
            eligible |= std::uint64_t{1} << t;
        else
            e.due += Day / 2;
    }
    // Bytes 0-7 hold the mask of towns. It is stored narrowed, so a town that fails the test once
    // is left out in later runs too.
    const std::uint64_t mask = (std::uint64_t{e.GetU32(4)} << 32 | e.GetU32(0)) & eligible;
    e.SetU32(0, static_cast<std::uint32_t>(mask));
    e.SetU32(4, static_cast<std::uint32_t>(mask >> 32));
    for (std::uint8_t t = 0; t < World::GetTownCount(); ++t)
    {
        // Steps once for each town visited, the chosen one included. The starting value 255
        // becomes 262 % 67 = 61, and then 1.
        e.SetU8(10, static_cast<std::uint8_t>((e.GetU8(10) + 7) % 67));
        if ((mask >> t & 1) == 0)
            continue;
        CStadt* town = World::GetStadt(t);
        std::uint8_t chosen = 255;
        std::int64_t best = 0;
        std::uint32_t steps = 0;
        for (std::uint16_t p = town->firstKontor; const CKontor* post = World::GetKontorByIndex(p);
             p = post->nextInTown)
        {
            // Ends the walk if the chain holds more posts than the table, which only a loop could
            // cause.
            if (++steps > World::GetKontorTableSize())
                break;
            const CHaendler* house = World::GetHaendler(post->owner);
            if (house == nullptr || house->kind == HAENDLER_KIND_PLAYER)
                continue;
            // Favours rich houses with few workers in the town: money of 10000 scores 2000 with
            // four workers and 10000 with none. The added one also avoids a division by zero.
            const std::int64_t score = std::int64_t{house->money} / (std::int64_t{CountWorkers(*post)} + 1);
            // A house needs a score of at least 1, and of equal scores the later post wins.
            if (score >= 1 && score >= best)
            {
                best = score;
                chosen = post->owner;
            }
        }
        if (chosen != 255)
            town->AddBusiness(chosen, 15);
        // At most one town is served in a run, the lowest-numbered one in the mask.
        break;
    }
    return Outcome::Requeue;
}

Outcome DeactivateSearch(CEreignis& e, std::uint16_t)
{
    if (CKonvoi* konvoi = World::GetLiveKonvoi(e.GetU32(0)))
        konvoi->ClearHostilityBits();
    return Outcome::Finish;
}

Outcome PirateCheck(CEreignis& e, std::uint16_t)
{
    World::CreateKonvoi(CONVOY_PIRATE, 255, 0xFFFFFFFFu, 0, 0);
    return Requeue(e, 7 * Day);
}

Outcome UniquePirateCheck(CEreignis& e, std::uint16_t)
{
    World::CreateKonvoi(CONVOY_UNIQUE_PIRATE, 255, 0xFFFFFFFFu, 0, 0);
    return Requeue(e, 27 * Day);
}

// ---- Type 17
Outcome UpgradeUniquePirate(CEreignis& e, std::uint16_t)
{
    const std::uint8_t report = e.GetU8(0);
    const CUPReport* record = World::GetUPReport(report);
    // Only a report with trader 255 is upgraded. When the record is gone or names a trader, the
    // series ends.
    if (record == nullptr || record->trader != 255)
        return Outcome::Finish;
    const CKonvoi* konvoi = World::GetLiveKonvoi(record->konvoi);
    // A convoy that no longer exists does not stop the upgrade; a living one delays it by two days
    // while CheckNearby holds.
    if (konvoi != nullptr && konvoi->CheckNearby())
        return Requeue(e, 2 * Day);
    // The record's time is its last upgrade.
    if ((World::GetGameTime() - record->secondValue) / Day < 10)
        return Requeue(e, 10 * Day);
    World::UpgradeUniquePirate(report);
    // The next upgrade comes after 30 to 49 days.
    return Requeue(e, (30 + Draw() % 20) * Day);
}

// Lets an entry pass without any work. Its types would end the same way with no handler set.
Outcome NoEffect(CEreignis&, std::uint16_t)
{
    return Outcome::Finish;
}

Outcome TownCelebration(CEreignis& e, std::uint16_t)
{
    World::FinishCelebration(e.GetU16(0));
    return Outcome::Finish;
}

Outcome MissionActivate(CEreignis& e, std::uint16_t)
{
    MissionHandler::Get().CancelActivation(e.GetU16(0));
    return Outcome::Finish;
}

// ---- Type 23
Outcome RepairKonvoi(CEreignis& e, std::uint16_t)
{
    // Bytes 0-3 hold the end of the repair, 4-5 the convoy and 6-7 the steps left. A convoy that
    // is no longer in the repair state ends the event with nothing changed.
    CKonvoi* konvoi = World::GetLiveKonvoi(e.GetU16(4));
    if (konvoi == nullptr || konvoi->state != REPAIRS)
        return Outcome::Finish;
    const std::uint16_t steps = e.GetU16(6);
    if (steps > 1)
    {
        std::int64_t hulls = 0, maxHulls = 0;
        for (CSchiff* s : konvoi->GetShips())
        {
            // Each run adds the missing hull divided by the steps left. With 90 missing and three
            // steps, two runs add 30 each; the last 30 are still open when the entry becomes an
            // activation, which calls FinishRepair.
            s->hull += std::max(s->maxHull - s->hull, 0) / steps;
            hulls += s->hull >> 16;
            maxHulls += s->maxHull >> 16;
        }
        // Hulls are 16.16 fixed point and are summed in whole points. 450 of 600 gives 450 / 6 =
        // 75 percent. Below 100 points in total the divisor would be zero, so the old condition
        // stays.
        if (maxHulls >= 100)
            konvoi->condition = static_cast<std::uint8_t>(hulls / (maxHulls / 100));
        e.SetU16(6, static_cast<std::uint16_t>(steps - 1));
        if (steps - 1 > 1)
            return Requeue(e, 128);
    }
    const GameTime now = World::GetGameTime();
    // The end time must be read before the parameters are filled, which overwrites its bytes.
    const std::uint32_t end = e.GetU32(0);
    const std::uint16_t convoy = konvoi->index;
    // The entry itself becomes the activation, so no new one is needed and a full pool cannot lose
    // the convoy. Byte 2 set to 1 has ActivateKonvoi finish the repair.
    e.type = EREIGNIS_AKTIVIERE_KONVOI;
    e.parameters.fill(CEreignis::FreeByte);
    e.SetU16(0, convoy);
    e.SetU8(2, 1);
    // Comes due at the planned end, but no earlier than the next tick.
    e.due = std::max<std::uint32_t>(end, now + 1);
    World::SetKonvoiState(convoy, WARTEND);
    konvoi->InsertSorted(&g_HarbourList);
    return Outcome::Requeue;
}

Outcome ResetTownSituation(CEreignis& e, std::uint16_t)
{
    if (CStadt* town = World::GetStadt(e.GetU8(4)))
        town->ClearSituationFlags(e.GetU32(0));
    return Outcome::Finish;
}

Outcome NpcEndDate(CEreignis& e, std::uint16_t)
{
    const std::uint16_t npc = e.GetU16(0);
    CNPC* person = npc < World::GetNPCTableSize() ? World::GetNPC(npc) : nullptr;
    // The record must also carry the number it was looked up by; otherwise the event ends without
    // effect.
    if (person != nullptr && person->index == npc)
        person->OnEndDate(e.GetU16(2));
    return Outcome::Finish;
}

// ---- Type 24
Outcome NewStorm(CEreignis& e, std::uint16_t)
{
    // The host only issues the storm: the storm command raises the area's count on every machine.
    if (GetNetGame().GetOwnNumber() == 0)
    {
        // Words 4 and 6 count the storms of the two areas, and the area with fewer gets the better
        // odds. Counts of 2 and 0 give base 2 + 1 + 1 = 4 and weights 2 and 4. The random number x
        // then lies in 0 to 5: 0 and 1 choose area 0, the rest area 1. The base is above both
        // counts, so neither weight falls to zero.
        const std::int32_t counts[2] = {e.GetU16(4), e.GetU16(6)};
        const std::int32_t m = std::max(counts[0], counts[1]);
        const std::int32_t base = m + 1 + m / 2;
        std::int32_t x = static_cast<std::int32_t>(
            (static_cast<std::int64_t>(NWin32::Rand() & 4095) * (2 * base - counts[0] - counts[1])) >> 12);
        std::uint8_t area = 0;
        for (; area < 2 && x >= 0; ++area)
        {
            x += counts[area] - base;
            if (x < 0)
                break;
        }
        if (area < 2)
            IssueNewStorm(area);
    }
    // A signed value that climbs by 512 every four days until it passes 1024: a start at -56 goes
    // through 456 and 968 to 1480.
    const auto v = static_cast<std::int32_t>(e.GetU32(0));
    if (v <= 1024)
    {
        e.SetU32(0, static_cast<std::uint32_t>(v + 512));
        return Requeue(e, 4 * Day);
    }
    const std::int64_t now = World::GetGameTime();
    // Here v is above 1024, so t is zero or negative, its size depending on the clock. From 1480
    // it lies between -455 and 0: the value falls back to 513 to 968, and the next run comes 569
    // to 1024 ticks later.
    const auto t = static_cast<std::int32_t>((now % 1987) * (1024 - std::int64_t{v}) / 1987);
    e.SetU32(0, static_cast<std::uint32_t>(v - 512 + t));
    // A step back past now is caught by the queue, which runs the entry on the next tick.
    e.due = static_cast<std::uint32_t>(std::max<std::int64_t>(std::int64_t{e.due} + 1024 + t, 0));
    return Outcome::Requeue;
}

// ---- Type 27
std::uint16_t Rand16()
{
    return static_cast<std::uint16_t>(NWin32::Rand() & 0xFFFF);
}

// Picks the place and time of the next event and sends them as a command, so every machine gets
// the same choice. It runs on machine 0 only and may therefore use the local random numbers. Byte
// 0 is the kind of event and byte 1 the town struck last.
void IssueTownEvent(const CEreignis& e)
{
    const std::uint8_t subKind = e.GetU8(0);
    const std::uint8_t last = e.GetU8(1);
    const CKonvoi* player = nullptr;
    NetGame& session = GetNetGame();
    if (!session.IsNetworkSession())
    {
        if (const CHaendler* local = World::GetHaendler(static_cast<std::uint16_t>(session.GetLocalTraderIndex())))
            player = World::GetLiveKonvoi(local->firstKonvoi);
    }
    // Compares squared distances and so needs no root: the factor 4 stands for twice d, 16 for
    // four times. At speed 2, d is 156, so a town must be more than 312 away, or 624 for kind 4.
    const std::int64_t d = player != nullptr ? std::int64_t{player->GetDisplaySpeed()} * 78 : 0;
    const std::int64_t limit = (subKind == 4 ? 16 : 4) * d * d;
    auto far = [&](const CStadt& town)
    {
        // A network session, or a player without a convoy, sets no distance limit.
        if (player == nullptr)
            return true;
        const std::int64_t dx = town.x.IntPart() - player->x.IntPart();
        const std::int64_t dy = town.y.IntPart() - player->y.IntPart();
        return dx * dx + dy * dy > limit;
    };
    const std::uint16_t r = Rand16();
    std::uint32_t next = 0, duration = 0, spread = 0, wait = 0;
    std::uint32_t flagBit = 0;
    // The bit is the situation flag that rules a town out while it is set; kinds 3 and 4 share bit
    // 0. Kind 1 lasts 14 to 28 days.
    switch (subKind)
    {
    case 0:
        wait = 17920, spread = 5120, flagBit = 1u << 3, duration = 12800;
        break;
    case 1:
        wait = 21504, spread = 7168, flagBit = 1u << 1, duration = (NWin32::Rand() % 15 + 14) * Day;
        break;
    case 2:
        wait = 2560, spread = 5120, duration = 0;
        break;
    case 3:
        wait = 15360, spread = 15360, flagBit = 1u << 0, duration = 1;
        break;
    default:
        wait = 30720, spread = 20480, flagBit = 1u << 0, duration = subKind == 4 ? 1 : 0;
        break;
    }
    // Counts from the entry's due time. For kind 0 a draw of 32768 gives 17920 + 2560 = 20480
    // ticks, 40 days.
    next = e.due + wait + std::uint32_t{r} * spread / 65536;
    std::vector<std::uint8_t> candidates;
    if (subKind == 2)
    {
        // For kind 2 the candidates are numbers of reports with trader 255, not towns, and the
        // chosen byte of the command is then such a number.
        for (std::uint8_t i = 0; i < World::GetUPReportCount(); ++i)
        {
            const CUPReport* report = World::GetUPReportRecord(i);
            if (report != nullptr && report->trader == 255)
                candidates.push_back(i);
        }
    }
    else
    {
        for (std::uint8_t t = 0; t < World::GetTownCount(); ++t)
        {
            const CStadt* town = World::GetStadt(t);
            if (town == nullptr || t == last || (town->situation & flagBit) != 0 || !far(*town))
                continue;
            candidates.push_back(t);
            // Entering a town twice doubles its odds: with three towns of which one has eventByte
            // 0, that one is drawn two times in four.
            if (subKind == 1 && town->eventByte == 0)
                candidates.push_back(t);
        }
    }
    // Scaling a 16-bit draw keeps the place below the number of candidates: 32768 with five of
    // them gives place 2.
    const std::uint32_t pick = Rand16();
    // Without a candidate the next event is still scheduled and no town is touched.
    const std::uint8_t chosen =
        candidates.empty() ? 255 : candidates[(pick * static_cast<std::uint32_t>(candidates.size())) >> 16];
    CommandRecord command;
    command.Reset();
    command.type = CmdScheduleTownEvent;
    command.a1 = next;
    command.a2 = duration;
    command.SetU8(12, subKind);
    command.SetU8(13, chosen);
    IssueCommand(command);
}

Outcome TownEvent(CEreignis& e, std::uint16_t)
{
    if (GetNetGame().GetOwnNumber() == 0)
        IssueTownEvent(e);
    // Counts the expected wares anew on every machine: first the 19 figures of each town go to
    // zero, then the cargo under way is added. Differences left by the running updates elsewhere,
    // as in LootCargo, end here.
    for (std::uint8_t t = 0; t < World::GetTownCount(); ++t)
    {
        if (CStadt* town = World::GetStadt(t))
            std::fill(town->incoming.begin(), town->incoming.begin() + 19, 0);
    }
    for (std::uint16_t k = 0; k < World::GetKonvoiTableSize(); ++k)
    {
        const CKonvoi* konvoi = World::GetLiveKonvoi(k);
        if (konvoi == nullptr)
            continue;
        const CHaendler* owner = konvoi->GetHaendler();
        const bool computer = owner != nullptr && !owner->IsPlayerHouse();
        // Only houses run by the computer and ownerless convoys with a kind argument of 0 or 1
        // count as supply; players' cargo does not.
        const bool treasure = owner == nullptr && konvoi->GetKindArgument() <= 1;
        CStadt* town = World::GetStadt(konvoi->toTown);
        if (town == nullptr || !(computer || treasure))
            continue;
        for (std::size_t w = 0; w < 19; ++w)
            town->incoming[w] += konvoi->cargo[w];
    }
    // The entry ends here. The time of the next event travels in the command sent by machine 0.
    return Outcome::Finish;
}

// ---- Type 25: a mission pirate, its victims and its end.
constexpr std::int32_t RawHullOne = 1;
// The largest 16.16 value whose whole part is still 100.
constexpr std::int32_t MoraleCeiling = (101 << 16) - 1;
// The hull figure's weight of each ship type, by type.
constexpr std::array<std::int32_t, SCHIFF_TYPE_COUNT> WeakShipWeight = {6, 6, 5, 5, 4, 5, 4, 5, 4, 3, 5, 5, 4, 0};

bool IsMissionPirate(const CKonvoi& konvoi)
{
    return konvoi.kind == CONVOY_PLAYER_PIRATE && (konvoi.flags & KONVOI_FLAG_OWNER_CLASS_8) == 0;
}

// The ship of the smallest figure, the first of equal ones, is left a wreck.
void WreckWeakestShip(CKonvoi& pirate)
{
    const std::vector<CSchiff*> ships = pirate.GetShips();
    // A pirate with three ships or fewer keeps them all.
    if (ships.size() <= 3)
        return;
    CSchiff* weakest = nullptr;
    std::int32_t smallest = 0;
    for (CSchiff* s : ships)
    {
        const SchiffTypeValues& values = CSchiff::TypeValues(s->type);
        const std::int32_t weight = s->type < SCHIFF_TYPE_COUNT ? WeakShipWeight[s->type] : 0;
        // Speed above 6, gun ports and type weight are multiplied: a base speed of 9 with 20 ports
        // and weight 5 gives 3 * 20 * 5 = 300.
        const std::int32_t figure = (std::int32_t{values.speedBase} - 6) * values.gunPorts * weight;
        if (weakest == nullptr || figure < smallest)
        {
            weakest = s;
            smallest = figure;
        }
    }
    // A raw 1 is 1/65536 of a hull point, so the hull is all but gone and yet not zero.
    weakest->hull = RawHullOne;
}

// A small trader's ship for the pirate to chase, bound for a town of its house.
void MakeVictim(CKonvoi& pirate)
{
    // Takes the first house whose home nation is marked in the pirate's hostility. ControlPirate
    // calls UpdateHostility just before, so the mask is current.
    std::uint16_t trader = 0;
    for (; trader < World::GetHaendlerCount(); ++trader)
    {
        const CHaendler* house = World::GetHaendler(trader);
        if (house != nullptr && house->homeNation < 8 && (pirate.hostility >> house->homeNation & 1) != 0)
            break;
    }
    if (trader >= World::GetHaendlerCount())
        return;
    const auto owner = static_cast<std::uint8_t>(trader);
    const std::uint16_t shipIndex = World::AddSchiff(255, owner, SCHIFF_PINASSE);
    CSchiff* ship = World::GetLiveSchiff(shipIndex);
    if (ship == nullptr)
        return;
    ship->hull = ship->maxHull / 2;
    ship->crew = 5;
    CKonvoi* victim = World::GetLiveKonvoi(
        World::AddKonvoi(pirate.x.IntPart(), pirate.y.IntPart(), 255, owner, shipIndex, CONVOY_AI_TRADER));
    if (victim == nullptr)
        return;
    victim->AddCaptain(0xFFFF);
    // The sum is made in 64 bits and then capped, so a high morale cannot overflow.
    victim->morale = static_cast<std::int32_t>(
        std::min<std::int64_t>(std::int64_t{victim->morale} + (std::int64_t{100} << 16), MoraleCeiling));
    // The amounts come from indexes and the clock and cost no draw from the world generator.
    // Victim 13 carries (13 & 7) * 1000 = 5000 of the first ware; the first two may be zero, the
    // third is at least 1000.
    const std::pair<std::uint8_t, std::int32_t> cargo[] = {
        {NWare::TABAK, (victim->index & 7) * 1000},
        {NWare::KAKAO, static_cast<std::int32_t>(World::GetGameTime() & 15) * 1000},
        {NWare::GETREIDE, ((shipIndex & 15) + 1) * 1000},
    };
    for (const auto& [ware, amount] : cargo)
        victim->AddCargo(ware, amount);
    victim->InsertSorted(&pirate);
    // In a world of fewer towns than houses the house's town may not exist: the victim then drifts.
    const auto townIndex = static_cast<std::uint8_t>(trader % 31);
    if (CStadt* town = World::GetStadt(townIndex))
    {
        victim->SetCourseToTown(townIndex);
        // The cargo is added to the town's expected wares at once, as TownEvent would count it
        // later.
        for (const auto& [ware, amount] : cargo)
            town->incoming[ware] += amount;
    }
    pirate.SetFollowTarget(victim->index);
}

void RemovePrizeMessages(const CEreignis& e)
{
    const std::uint8_t trader = e.GetU8(8);
    const std::uint16_t convoy = e.GetU16(4);
    // A message matches by the fields TellPrize writes: the convoy at bytes 8-9 and the captain's
    // two name bytes as sender.
    auto matches = [&](const CNachricht& m)
    { return m.GetU16(8) == convoy && m.senderA == e.GetU8(6) && m.senderB == e.GetU8(7); };
    CNachrichtenListe& book = CNachrichtenListe::Get();
    // Searches from the start again after each removal, so no position in a changed list is used.
    // The limit ends the loop even if a message could not be removed.
    for (std::uint32_t steps = 0; steps < 65535; ++steps)
    {
        const std::uint16_t found = book.FindFirst(trader, 600, matches);
        if (found == CNachrichtenListe::NoRecord)
            break;
        book.Remove(trader, found);
    }
}

// Steers a pirate sailing for a house. Bytes 0-3 hold the start time, 4-5 the convoy, 6-7 the
// captain's names and 8 the house. A nonzero byte 9 keeps the pirate active; byte 11 marks that
// the closing wait has begun.
Outcome ControlPirate(CEreignis& e, std::uint16_t index)
{
    CKonvoi* konvoi = World::GetLiveKonvoi(e.GetU16(4));
    if (konvoi == nullptr)
        return Outcome::Finish;
    const bool qualifies = IsMissionPirate(*konvoi);
    if (qualifies && e.GetU8(9) != 0)
    {
        if (konvoi->pendingEvent == 0xFFFF)
            konvoi->pendingEvent = index;
        // The hold is emptied on each run, so loot does not pile up and the pirate has room for
        // the next prize.
        for (std::uint32_t w = 0; w < CKonvoi::WareCount; ++w)
            konvoi->TakeCargo(w, konvoi->cargo[w]);
        e.SetU8(11, 0);
        WreckWeakestShip(*konvoi);
        const GameTime now = World::GetGameTime();
        const std::uint32_t start = e.GetU32(0);
        // With no start time set, a pirate at sea with nothing nearby gets a victim. With one set,
        // nothing more happens until over 15 days have passed; then the control event is attached,
        // and a refusal ends the entry.
        if (start == 0)
        {
            konvoi->UpdateHostility();
            if (!konvoi->CheckNearby() && konvoi->state == AUF_SEE)
                MakeVictim(*konvoi);
        }
        else if (now - start > 15 * Day)
        {
            konvoi->UpdateHostility();
            if (!konvoi->AttachControlEvent(index, static_cast<std::uint8_t>((e.GetU8(10) & 15) | 32)))
                return Outcome::Finish;
        }
        // Four days plus up to 255 ticks by the day of the year, 2048 to 2303 in all.
        return Requeue(e, 4 * Day + (World::GetDayOfYear() & 0xFF));
    }
    // The pirate's service is over: its ships lose their hulls, and its link to this entry goes
    // before the entry can be freed.
    if (qualifies)
    {
        for (CSchiff* s : konvoi->GetShips())
            s->hull = RawHullOne;
        if (konvoi->pendingEvent == index)
            konvoi->pendingEvent = 0xFFFF;
    }
    const bool traderValid = World::GetHaendler(e.GetU8(8)) != nullptr && e.GetU8(8) < World::GetHaendlerCount();
    // The first closing run only sets the mark and waits 31 days. The prize messages are removed
    // by the next one, if the convoy still exists then.
    if (e.GetU8(11) == 0 && traderValid)
    {
        e.SetU8(11, 1);
        return Requeue(e, 31 * Day);
    }
    if (traderValid)
        RemovePrizeMessages(e);
    return Outcome::Finish;
}

// ---- Type 29: a battle without the player, decided by the crews.
bool JoinsDummyBattle(CKonvoi* konvoi)
{
    if (konvoi == nullptr)
        return false;
    // A convoy that has left the battle does not fight, but its pursuit is ended all the same.
    if (konvoi->state != SEESCHLACHT)
    {
        konvoi->SetFollowTarget(0xFFFF);
        return false;
    }
    // Puts the convoy back to sea: first the state, then its place in the sea list.
    World::SetKonvoiState(konvoi->index, AUF_SEE);
    konvoi->InsertSorted(&g_SeaList);
    konvoi->SetFollowTarget(0xFFFF);
    konvoi->ResetDepartureTime();
    return true;
}

void DamageShips(const CKonvoi& konvoi, std::int32_t ratio)
{
    constexpr std::int32_t LeastHull = 20;
    for (CSchiff* s : konvoi.GetShips())
    {
        // The loss is a percentage of the full hull, up to four points below the ratio: 10 with a
        // draw of 3 costs 7 percent. The draw is made for each ship, even when no damage follows.
        const std::int32_t x = ratio - static_cast<std::int32_t>(Draw() % 5);
        if (x <= 0)
            continue;
        s->hull = static_cast<std::int32_t>(s->hull - std::int64_t{s->maxHull} * x / 100);
        // The floor is a raw 20, far less than one hull point, so a ship does not reach zero here.
        if (s->hull < LeastHull)
            s->hull = LeastHull;
    }
}

bool IsLootable(const CKonvoi& konvoi)
{
    return konvoi.kind == CONVOY_AI_TRADER && (konvoi.flags & KONVOI_FLAG_OWNER_CLASS_8) == 0;
}

// A takes B's most valuable wares in whole units while its hold has room; the loot is their base value.
std::int32_t LootCargo(CKonvoi& a, CKonvoi& b)
{
    std::int32_t loot = 0;
    std::int64_t free = std::int64_t{a.capacity} - a.load;
    while (free > 0)
    {
        std::uint32_t best = NWare::Count;
        for (std::uint32_t w = 0; w < 19; ++w)
        {
            // A ware counts only with more than 1000, that is more than one whole unit. Of equal
            // values the first one wins.
            if (b.cargo[w] > 1000 && (best == NWare::Count || WareBaseValue[w] > WareBaseValue[best]))
                best = w;
        }
        if (best == NWare::Count)
            break;
        const std::int32_t taken = b.TakeCargo(best, static_cast<std::int32_t>(std::min<std::int64_t>(free, 0x7FFFFFFF)));
        // What leaves B no longer reaches its town, so the town's expected amount falls by it, but
        // not below zero.
        if (CStadt* town = World::GetStadt(b.toTown))
            town->incoming[best] = std::max(town->incoming[best] - taken, 0);
        // Only whole units change hands. Of 3700 taken, 3000 reach A and count as 30 times the
        // base value; the other 700 leave B all the same.
        const std::int32_t moved = taken / 1000 * 1000;
        if (moved < 1000)
            break;
        a.AddCargoWithValue(best, moved, 0);
        if (a.kind == CONVOY_AI_TRADER)
        {
            if (CStadt* town = World::GetStadt(a.toTown))
                town->incoming[best] += moved;
        }
        // Each round that gets here fills at least 1000 of the hold, so the loop comes to an end.
        free -= moved;
        loot += WareBaseValue[best] * (moved / 100);
    }
    return loot;
}

void TellPrize(const CKonvoi& a, std::int32_t loot)
{
    // For this purpose destinationTown is read as the number of the house the convoy sails for,
    // not as a town.
    CHaendler* trader = World::GetHaendler(a.destinationTown);
    if (trader == nullptr || a.destinationTown >= World::GetHaendlerCount())
        return;
    const CCaptain* captain = World::GetCaptain(a.captain);
    CNachricht message;
    message.type = 600;
    message.senderKind = 2;
    message.senderA = captain != nullptr ? captain->firstName : 255;
    message.senderB = captain != nullptr ? captain->familyName : 255;
    message.SetU32(4, static_cast<std::uint32_t>(loot));
    message.SetU16(8, a.index);
    CNachrichtenListe::Get().AddMerged(a.destinationTown, message);
    // The message names the whole loot, but the house is credited only with the captain's share:
    // 25 percent of 2400 is 600. Without a captain it is nothing.
    const std::int64_t share = captain != nullptr ? std::int64_t{captain->GetSharePercent()} : 0;
    trader->AddPlunder(static_cast<std::int32_t>(share * loot / 100));
}

void TellMissionsOfDummyBattle(const CEreignis& e, std::uint16_t a, std::uint16_t b)
{
    // A mission gets at most one event per battle. One that listens for both kinds is told of the
    // battle's end, which also carries the two convoys from bytes 4-7 of the entry.
    for (const WorldFlagEntry* entry = World::GetFlagListHead(); entry != nullptr; entry = entry->next)
    {
        MissionEvent event;
        event.words[0] = MissionEvent::KindWorldEvent;
        event.words[2] = b;
        event.words[3] = a;
        if ((entry->flags & EVENT_SEABATTLE_END) != 0)
        {
            event.words[1] = EVENT_SEABATTLE_END;
            event.words[4] = e.GetU16(6);
            event.words[5] = e.GetU16(4);
        }
        else if ((entry->flags & EVENT_CONVOY_BOARDED) != 0)
            event.words[1] = EVENT_CONVOY_BOARDED;
        else
            continue;
        MissionHandler::Get().SendEvent(entry->entity, event);
    }
}

Outcome DummyBattle(CEreignis& e, std::uint16_t)
{
    CKonvoi* a = World::GetLiveKonvoi(e.GetU16(0));
    CKonvoi* b = World::GetLiveKonvoi(e.GetU16(2));
    // Both calls are made before their results are combined, so each convoy is released from the
    // battle even if the other one is gone.
    const bool aJoins = JoinsDummyBattle(a);
    const bool bJoins = JoinsDummyBattle(b);
    if (aJoins && bJoins)
    {
        // The ratio of the crews, at most 25. Crews of 60 and 11 give 60 / 12 = 5 against B and 11
        // / 61 = 0 against A, which then goes unharmed. The added one avoids a division by zero.
        const std::int32_t rA = std::min<std::int32_t>(a->crew / (b->crew + 1), 25);
        const std::int32_t rB = std::min<std::int32_t>(b->crew / (a->crew + 1), 25);
        // The seed comes from the entry, so the battle ends alike wherever it is run. The set low
        // bit keeps it from being zero.
        SimRandom::GetWorld().Seed(e.GetU32(8) | 1);
        DamageShips(*b, rA);
        if (rB > 0)
            DamageShips(*a, rB);
        std::int32_t loot = 0;
        if (IsLootable(*b))
            loot = LootCargo(*a, *b);
        else
        {
            // A convoy that cannot be looted loses hull instead, per ship up to 255/1024 of the
            // full value, about a quarter.
            for (CSchiff* s : b->GetShips())
            {
                // A hull is never knocked below what the crews' fight leaves.
                const std::int64_t hull = std::int64_t{s->hull} - std::int64_t{s->maxHull >> 10} * (Draw() & 255);
                s->hull = static_cast<std::int32_t>(std::max<std::int64_t>(hull, 20));
            }
        }
        if (a->kind == CONVOY_UNIQUE_PIRATE && (a->flags & KONVOI_FLAG_OWNER_CLASS_8) == 0)
        {
            const CCaptain* captain = World::GetCaptain(a->captain);
            // The pirate's report name, and the words for the nation of the convoy it beat.
            std::uint8_t nation = 0;
            if (b->flagNation < NationCount)
                nation = b->flagNation;
            else if (const CHaendler* owner = World::GetHaendler(b->owner))
                nation = owner->homeNation & 3;
            CNachricht message = ChronicleMessage(307, 3, nation);
            message.parameters[0] = captain != nullptr ? captain->familyName : 255;
            message.parameters[1] = nation;
            CNachrichtenListe::Get().Add(CNachrichtenListe::Chronicle, message);
        }
        TellPrize(*a, loot);
        TellMissionsOfDummyBattle(e, a->index, b->index);
    }
    // The two convoys in bytes 4-7 are deleted whether or not the battle took place.
    for (std::uint16_t copy : {e.GetU16(4), e.GetU16(6)})
    {
        if (World::GetLiveKonvoi(copy) != nullptr)
            World::DeleteKonvoi(copy);
    }
    return Outcome::Finish;
}

// ---- Type 30: a transport of a grade-3 nation in port carries the treasure when no treasure fleet sails.
Outcome ChooseTreasureFleet(CEreignis& e, std::uint16_t)
{
    if (World::GetLiveKonvoi(World::GetKind7Chain()) != nullptr)
        return Requeue(e, 100 * Day);
    std::vector<CKonvoi*> candidates;
    const std::uint16_t size = World::GetKonvoiTableSize();
    std::uint32_t steps = 0;
    for (std::uint16_t k = World::GetTransportChain(); k < size && steps++ <= size; k = World::GetKonvoi(k)->nextOfOwner)
    {
        CKonvoi* konvoi = World::GetKonvoi(k);
        if (konvoi->flagNation == 3 && World::GetStadt(konvoi->town) != nullptr && konvoi->GetKindArgument() != 3)
            candidates.push_back(konvoi);
    }
    // No suitable transport in port: look again in three days, without a draw.
    if (candidates.empty())
        return Requeue(e, 3 * Day);
    candidates[Draw() % candidates.size()]->flags |= 2;
    return Requeue(e, 100 * Day);
}

// ---- Type 31
Outcome GameEnd(CEreignis& e, std::uint16_t)
{
    // While a player's house is still in a battle, the end of the game is put off by half a day at
    // a time.
    for (std::uint16_t t = 0; t < World::GetHaendlerCount(); ++t)
    {
        const CHaendler* house = World::GetHaendler(t);
        if (house != nullptr && house->IsPlayerHouse() && World::FindBattleFor(static_cast<std::uint8_t>(t)) != 65535)
            return Requeue(e, 256);
    }
    NetGame& session = GetNetGame();
    const auto local = static_cast<std::uint8_t>(session.GetLocalTraderIndex());
    CHaendler* house = World::GetHaendler(local);
    // In a network session the event ends here, with no goal set and no message.
    if (session.IsNetworkSession() || house == nullptr)
        return Outcome::Finish;
    if (CHaendlerStatistik* statistics = house->GetStatistics())
        statistics->goalFlag = statistics->townsTaken >= GameSetupTable::Chosen().targetTowns;
    session.PostMessage(20, local, 0xFFFFFFFFu, 0xFFFFFFFFu, 65535);
    session.Pause();
    session.PostNotification(24, local, 0, 0);
    return Outcome::Finish;
}

// ---- Type 34
Outcome PirateDelete(CEreignis& e, std::uint16_t)
{
    std::uint16_t weakest = 65535;
    std::int32_t fewest = 65535;
    const std::uint16_t size = World::GetKonvoiTableSize();
    std::uint32_t steps = 0;
    for (std::uint16_t k = World::GetKind38Chain(); k < size && steps++ <= size; k = World::GetKonvoi(k)->nextOfOwner)
    {
        const CKonvoi* konvoi = World::GetKonvoi(k);
        // Left alone are convoys in battle, player pirates and those for which CheckNearby holds.
        if (konvoi->CheckNearby() || konvoi->state == SEESCHLACHT || konvoi->kind == CONVOY_PLAYER_PIRATE)
            continue;
        const std::int32_t cannons = konvoi->GetWeaponCount(CKonvoi::CannonKind);
        if (cannons < fewest)
        {
            fewest = cannons;
            weakest = k;
        }
    }
    // Deletion waits until the walk is over, as the walk reads its next link from the convoys
    // themselves.
    if (weakest != 65535)
        World::DeleteKonvoi(weakest);
    return Requeue(e, 28 * Day);
}

// ---- Type 32: the map's exit in the north-east corner.
constexpr std::int16_t ExitX = 9726, ExitY = 2;

// PrivateerPatrol stores this value and ToEurope compares with it, so both must work it out the
// same way.
std::uint8_t LeavingKind(const CKonvoi& konvoi)
{
    return (konvoi.flags & 0x100) != 0 ? std::uint8_t{CONVOY_PIRATE} : konvoi.kind;
}

// Lets callers keep a course that already leads to the goal and not plot it anew on each run.
bool RouteEndsAt(const CKonvoi& konvoi, std::int16_t x, std::int16_t y)
{
    if (konvoi.route == nullptr || konvoi.route->Count() == 0)
        return false;
    const SeaPoint& end = (*konvoi.route)[konvoi.route->Count() - 1];
    return end.x == x && end.y == y;
}

// Leads a convoy off the map. Bytes 0-3 hold the departure, 4-5 the convoy, 6-7 its escort, and 8
// to 10 the owner, nation and kind it had when the entry was made. If one of these differs, the
// index now names another convoy or one that changed hands, and the event ends.
Outcome ToEurope(CEreignis& e, std::uint16_t index)
{
    CKonvoi* konvoi = World::GetLiveKonvoi(e.GetU16(4));
    // The grade byte is the nation the leaving convoy sails for.
    if (konvoi == nullptr || konvoi->flagNation != e.GetU8(9) || konvoi->owner != e.GetU8(8) ||
        LeavingKind(*konvoi) != e.GetU8(10))
        return Outcome::Finish;
    const GameTime now = World::GetGameTime();
    const std::uint32_t departure = e.GetU32(0);
    // A departure of 0 always counts as reached and so means leaving at once.
    if (departure <= now)
    {
        konvoi->flags |= 0x10;
        if (konvoi->state < 3)
            konvoi->SetCourse(ExitX, ExitY);
        if (konvoi->state == AUF_SEE && konvoi->followTarget == 0xFFFF)
        {
            if (!RouteEndsAt(*konvoi, ExitX, ExitY))
                konvoi->SetCourse(ExitX, ExitY);
            const std::int16_t x = konvoi->x.IntPart(), y = konvoi->y.IntPart();
            // Within 48 of the exit on both axes the voyage is over: the ships are left with a raw
            // hull of 7, far below one point, and the link to this entry is cut.
            if (x > 9678 && y < 50)
            {
                for (CSchiff* s : konvoi->GetShips())
                    s->hull = 7;
                if (konvoi->pendingEvent == index)
                    konvoi->pendingEvent = 0xFFFF;
                return Outcome::Finish;
            }
            // Within 398 of the exit the convoy is checked every 64 ticks and not once a day, so
            // that its arrival is noticed soon.
            if (x > 9328 && y < 400)
                return Requeue(e, 64);
        }
        return Requeue(e, Day);
    }
    const CKonvoi* escort = World::GetLiveKonvoi(e.GetU16(6));
    auto dueSoon = [now](const CKonvoi& k) { return k.nextActionTime < now + Day; };
    // Sailing with the escort needs one at sea with an owner and without flag 0x800, and one of
    // the two convoys due to act within a day.
    if (escort != nullptr && escort->state == AUF_SEE && escort->GetHaendler() != nullptr &&
        (escort->flags & 0x800) == 0 && (dueSoon(*konvoi) || dueSoon(*escort)))
    {
        if (konvoi->followTarget == escort->index)
            return Requeue(e, 32);
        konvoi->SetFollowTarget(escort->index);
        // Heads for the escort's next route point. An escort without one is approached directly,
        // and the departure moves back by 64 ticks to leave time for the meeting.
        if (escort->route != nullptr && escort->routeIndex < escort->route->Count())
        {
            const SeaPoint& next = (*escort->route)[escort->routeIndex];
            konvoi->SetCourse(next.x, next.y);
        }
        else
        {
            konvoi->SetCourse(escort->x.IntPart(), escort->y.IntPart());
            e.SetU32(0, departure + 64);
        }
        return Requeue(e, 64);
    }
    // With no escort to join, the departure is set to 0, so the next run, one tick later, starts
    // for the exit.
    e.SetU32(0, 0);
    return Requeue(e, 1);
}

// ---- Type 33
Outcome CreatePeace(CEreignis& e, std::uint16_t)
{
    // The next run follows after 30 to just under 60 days. It carries out the pair chosen now, so
    // a choice always waits one round before it takes effect.
    e.due += 30 * Day + Draw() % (30 * Day);
    const std::uint8_t a = e.GetU8(0);
    const std::uint8_t b = e.GetU8(1);
    if (a < NationCount && b < NationCount && !World::IsAllied(a, b))
    {
        World::SetNationRelation(a, b, e.GetU8(2));
        CNachricht message = CNachricht::RelationNews(a, b, e.GetU8(2));
        CNachrichtenListe::Get().Add(CNachrichtenListe::Chronicle, message);
    }
    std::vector<std::pair<std::uint8_t, std::uint8_t>> pairs;
    for (std::uint8_t i = 0; i < NationCount; ++i)
    {
        for (std::uint8_t j = static_cast<std::uint8_t>(i + 1); j < NationCount; ++j)
        {
            // Allied nations are left out, as is the pair just handled, so the same two do not
            // come up twice running.
            if (World::IsAllied(i, j) || (i == a && j == b) || (i == b && j == a))
                continue;
            pairs.emplace_back(i, j);
        }
    }
    if (pairs.empty())
    {
        e.SetU8(0, 4);
        e.SetU8(1, 4);
        return Outcome::Requeue;
    }
    auto [first, second] = pairs[Draw() % pairs.size()];
    // Five of the twelve results, 7 to 11, swap the two nations.
    if (Draw() % 12 > 6)
        std::swap(first, second);
    e.SetU8(0, first);
    e.SetU8(1, second);
    const CNation* nation = World::GetNation(first);
    // Plans the opposite of the present state: 0 for a pair now at war, 1 for any other.
    e.SetU8(2, nation != nullptr && nation->IsAtWarWith(second) ? 0 : 1);
    return Outcome::Requeue;
}

Outcome EmptyKonvoi(CEreignis& e, std::uint16_t)
{
    CKonvoi* konvoi = World::GetLiveKonvoi(e.GetU16(0));
    // Acts only on a convoy at sea whose first ship no longer exists. The player's convoy gets a
    // new ship, any other is deleted.
    if (konvoi == nullptr || World::GetLiveSchiff(konvoi->firstShip) != nullptr || konvoi->state != AUF_SEE)
        return Outcome::Finish;
    if (konvoi->kind == CONVOY_PLAYER)
        konvoi->AddNewShip();
    else
        World::DeleteKonvoi(konvoi->index);
    return Outcome::Finish;
}

// ---- Type 37: the step of bytes 4-5 is in whole hull points.
Outcome ShipRepair(CEreignis& e, std::uint16_t)
{
    // Bytes 0-3 hold the end, 4-5 the step, 6-7 the ship and 8 the town. A ship that has left the
    // town, joined a convoy or lost its owner ends the repair as it stands.
    CSchiff* ship = World::GetLiveSchiff(e.GetU16(6));
    const std::uint8_t town = e.GetU8(8);
    if (ship == nullptr || World::GetStadt(town) == nullptr || ship->town != town || ship->state >= 9 ||
        ship->convoy != 0xFFFF || World::GetHaendler(ship->owner) == nullptr)
        return Outcome::Finish;
    const std::uint32_t end = e.GetU32(0);
    if (e.due < end)
    {
        const std::uint32_t next = e.due + 8;
        // A step may pass the end, but not the end's block of 256 ticks. With end 1000, a step to
        // 1004 stands; with end 1020, one to 1026 lies past 1023 and becomes 1020.
        e.due = next > (end | 255u) ? end : next;
        const std::int64_t hull = std::int64_t{ship->hull} + (std::int64_t{e.GetU16(4)} << 16);
        ship->hull = static_cast<std::int32_t>(std::min<std::int64_t>(hull, ship->maxHull));
        ship->state = 3;
        return Outcome::Requeue;
    }
    // The last run fills the hull completely, whatever the steps have added up to.
    ship->state = 0;
    ship->hull = ship->maxHull;
    return Outcome::Finish;
}

Outcome CreateTreasureFleet(CEreignis& e, std::uint16_t)
{
    World::CreateTreasureFleet();
    return Requeue(e, 50 * Day);
}

// ---- Type 36
Outcome PrivateerPatrol(CEreignis& e, std::uint16_t)
{
    // Bytes 0-3 hold the end of the patrol, 4-6 three hideouts, 7 the one now sought, 8-9 the
    // convoy and 11 the nation it hunts.
    CKonvoi* konvoi = World::GetLiveKonvoi(e.GetU16(8));
    if (konvoi == nullptr)
        return Outcome::Finish;
    if (konvoi->state == SEESCHLACHT || konvoi->followTarget != 0xFFFF)
        return Requeue(e, 32);
    const GameTime now = World::GetGameTime();
    std::uint16_t x = 0, y = 0;
    // The patrol goes on until its time is up or the hold has no room for one more unit of 1000.
    bool patrol = now < e.GetU32(0) && konvoi->GetFreeCapacity() >= 1000;
    if (patrol)
    {
        // A slot out of range, such as the filler value 5, starts at 0. A hideout number past the
        // table is replaced by a free one, and both are written back only once a position is
        // found.
        std::uint8_t slot = e.GetU8(7);
        if (slot > 2)
            slot = 0;
        std::uint8_t hideout = e.GetU8(4 + slot);
        if (hideout >= g_Verstecke.count)
            hideout = g_Verstecke.PickFreeHideout(e.GetU16(8));
        // With every hideout taken there is no goal: the patrol ends as when its time is over.
        patrol = g_Verstecke.GetPosition(hideout, x, y);
        if (patrol)
        {
            e.SetU8(7, slot);
            e.SetU8(4 + slot, hideout);
        }
    }
    if (patrol)
    {
        const std::int32_t dx = konvoi->x.IntPart() - x;
        const std::int32_t dy = konvoi->y.IntPart() - y;
        // Closer than 50 counts as arrived. The next slot is one or two further on, by the day's
        // parity: from slot 1 an even day leads to 2, an odd one to 0, and never to the same slot.
        if (dx * dx + dy * dy < 2500)
        {
            const std::uint8_t next = static_cast<std::uint8_t>((e.GetU8(7) + 1 + (World::GetDayOfYear() & 1)) % 3);
            e.SetU8(7, next);
            konvoi->hostility = 0;
            std::uint16_t nx = 0, ny = 0;
            if (g_Verstecke.GetPosition(e.GetU8(4 + next), nx, ny))
                konvoi->SetCourse(static_cast<std::int16_t>(nx), static_cast<std::int16_t>(ny));
            return Requeue(e, 128);
        }
        // Only the hunted nation's bit is set, and none for a number of 8 or more. SeekPrey may
        // start a chase, which then goes before the course to the hideout.
        konvoi->hostility = static_cast<std::uint8_t>(e.GetU8(11) < 8 ? 1u << e.GetU8(11) : 0u);
        konvoi->SeekPrey(1);
        if (konvoi->followTarget != 0xFFFF)
            return Requeue(e, 32);
        if (!RouteEndsAt(*konvoi, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)))
            konvoi->SetCourse(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
        return Requeue(e, 64);
    }
    // The entry goes on as a voyage to Europe, with bytes 4-10 laid out as ToEurope checks them.
    // Bytes 0-3 keep the patrol's end as the departure; if that still lies ahead, the missing
    // escort makes ToEurope set it to 0.
    e.type = EREIGNIS_TO_EUROPE;
    const std::uint16_t convoy = konvoi->index;
    e.SetU16(4, convoy);
    e.SetU16(6, 0xFFFF);
    e.SetU8(8, konvoi->owner);
    e.SetU8(9, konvoi->flagNation);
    e.SetU8(10, LeavingKind(*konvoi));
    e.due = now + 1;
    return Outcome::Requeue;
}

// ---- Type 39
Outcome WorldNews(CEreignis& e, std::uint16_t)
{
    const CUPReport* report = World::GetUPReportRecord(19);
    // The news goes on only while record 19 exists with neither trader nor convoy; the first run
    // that finds otherwise ends the series.
    if (report == nullptr || report->trader != 255 || report->konvoi != 65535)
        return Outcome::Finish;
    // One draw serves both branches, choosing the town or the message's parameter. Which branch
    // runs depends on whether the clock is odd.
    const std::uint32_t r = Draw();
    if ((World::GetGameTime() & 1) != 0)
    {
        // A world without towns has none to strike. The town loses its money, the cash and the reserve.
        const std::uint8_t count = World::GetTownCount();
        CStadt* town = count != 0 ? World::GetStadt(static_cast<std::uint8_t>(r % count)) : nullptr;
        if (town != nullptr)
        {
            town->TakeCash();
            town->SetStrengthLevel(static_cast<std::int8_t>(town->strengthLevel / 2));
            const auto struck = static_cast<std::uint8_t>(r % count);
            CNachricht message = ChronicleMessage(315, 0, struck);
            message.parameters[0] = struck;
            CNachrichtenListe::Get().Add(CNachrichtenListe::Chronicle, message);
        }
    }
    else
    {
        CNachricht message = ChronicleMessage(316, 4);
        // The low two bits give a parameter of 0 to 3.
        message.parameters[0] = static_cast<std::uint8_t>(r & 3);
        CNachrichtenListe::Get().Add(CNachrichtenListe::Chronicle, message);
    }
    return Requeue(e, (20 + Draw() % 20) * Day);
}
} // namespace

// Gives each named type a handler. Clear leaves the handlers in place, so a queue that is emptied
// and loaded need not be set up again.
void RegisterWorldEventHandlers(CEreignisListe& queue)
{
    queue.SetHandler(EREIGNIS_AKTIVIERE_KONVOI, &ActivateKonvoi);
    queue.SetHandler(EREIGNIS_NATION_AI_SHIP_CONTROL, &NationShipControl);
    queue.SetHandler(EREIGNIS_NATION_AI_MANUFACTURE_CONTROL, &NationManufactureControl);
    queue.SetHandler(EREIGNIS_NATION_AI_TRANSPORT_CONTROL, &NationTransportControl);
    queue.SetHandler(EREIGNIS_SYSTEM_CONTROL, &SystemControl);
    queue.SetHandler(EREIGNIS_GOVERNOR_AI_MISSION_CREATE, &GovernorMissionCreate);
    queue.SetHandler(EREIGNIS_MISSION_EVENT, &MissionEventDue);
    queue.SetHandler(EREIGNIS_WORLD_BUCCANEER_CHECK, &BuccaneerCheck);
    queue.SetHandler(EREIGNIS_TRADER_AI_LICENCE_TRANSFER_CHECK, &LicenceTransferCheck);
    queue.SetHandler(EREIGNIS_LOAN_PAYOFF, &LoanPayoff);
    queue.SetHandler(EREIGNIS_MISSION_CREATE_GLOBAL, &MissionCreateGlobal);
    queue.SetHandler(EREIGNIS_NATION_AI_SHIP_CREATE, &NationShipCreate);
    queue.SetHandler(EREIGNIS_SETTLERSHOME, &SettlersHome);
    queue.SetHandler(EREIGNIS_DEAKTIVIERE_SUCHE, &DeactivateSearch);
    queue.SetHandler(EREIGNIS_WORLD_PIRATE_CHECK, &PirateCheck);
    queue.SetHandler(EREIGNIS_WORLD_UNIQUE_PIRATE_CHECK, &UniquePirateCheck);
    queue.SetHandler(EREIGNIS_WORLD_UPGRADE_UNIQUE_PIRATE, &UpgradeUniquePirate);
    queue.SetHandler(EREIGNIS_WORLD_CAPTAIN_LEVELUP, &NoEffect);
    queue.SetHandler(EREIGNIS_WORLD_DEL_TAVERN_CAPTAINS, &NoEffect);
    queue.SetHandler(EREIGNIS_TOWN_CELEBRATION, &TownCelebration);
    queue.SetHandler(EREIGNIS_MISSION_ACTIVATE, &MissionActivate);
    queue.SetHandler(EREIGNIS_WORLD_UPDATE_PLAYER_PIRATES, &NoEffect);
    queue.SetHandler(EREIGNIS_REPARIEREKONVOI, &RepairKonvoi);
    queue.SetHandler(EREIGNIS_NEUERSTURM, &NewStorm);
    queue.SetHandler(EREIGNIS_CONTROLPIRATE, &ControlPirate);
    queue.SetHandler(EREIGNIS_RESETSTADTSITUATION, &ResetTownSituation);
    queue.SetHandler(EREIGNIS_CONTROLEREIGNIS, &TownEvent);
    queue.SetHandler(EREIGNIS_NPC_ENDDATE, &NpcEndDate);
    queue.SetHandler(EREIGNIS_DUMMYBATTLE, &DummyBattle);
    queue.SetHandler(EREIGNIS_WORLD_CHOOSE_TREASURE_FLEET, &ChooseTreasureFleet);
    queue.SetHandler(EREIGNIS_SPIELENDE, &GameEnd);
    queue.SetHandler(EREIGNIS_WORLD_PIRATE_DELETE, &PirateDelete);
    queue.SetHandler(EREIGNIS_TO_EUROPE, &ToEurope);
    queue.SetHandler(EREIGNIS_CREATEPEACE, &CreatePeace);
    queue.SetHandler(EREIGNIS_EMPTY_CONVOY, &EmptyKonvoi);
    queue.SetHandler(EREIGNIS_FREIBEUTER_PATROILLE, &PrivateerPatrol);
    queue.SetHandler(EREIGNIS_SHIP_REPAIR, &ShipRepair);
    queue.SetHandler(EREIGNIS_WORLD_CREATE_TREASURE_FLEET, &CreateTreasureFleet);
    queue.SetHandler(EREIGNIS_WORLD_NEWS, &WorldNews);
}
