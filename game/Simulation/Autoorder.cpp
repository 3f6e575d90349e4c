// The automatic trade routes: a stop's record, its stages in the harbour and the choice of the next stop.
#include "Autoorder.h"

#include "ByteReader.h"
#include "ByteWriter.h"
#include "Captain.h"
#include "Haendler.h"
#include "HarbourListHead.h"
#include "Kontor.h"
#include "Konvoi.h"
#include "Nachricht.h"
#include "NachrichtenListe.h"
#include "Namensregister.h"
#include "RecordGuard.h"
#include "Schiff.h"
#include "Stadt.h"
#include "World.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace
{
// The type of the message that ReportCircuit sends.
constexpr std::uint16_t MessageCircuit = 601;
constexpr std::uint8_t SettlerWare = 19;
// A stop's amount limits count in these units, while cargo and stock are held in thousandths of
// them: a limit of 5 means 5000.
constexpr std::int32_t Unit = 1000;

// The walks over a route stop after as many steps as the table has records, so that a chain damaged in memory
// cannot hold the world tick; the load refuses such chains outright.
std::uint32_t StepLimit()
{
    // One more than the table size, so a sound route that uses all the records is still walked to
    // its end.
    return std::uint32_t{World::GetAutoorderTableSize()} + 1;
}

CAutoorder* FirstOrder(const CKonvoi& k)
{
    return World::GetAutoorder(k.autoorder);
}

// Every stop of the convoy's route starts its circuit again.
void RestartRoute(CAutoorder* first)
{
    // The stages are what mark a stop as done, so after this the stops from the given one onwards
    // count as not yet visited.
    std::uint32_t steps = 0;
    for (CAutoorder* o = first; o != nullptr && steps++ < StepLimit(); o = o->GetNext())
        o->stage = CAutoorder::ST_ANKUNFT;
}

// Without a trader both readings around a deal are 0, so the route's sums do not change.
std::int32_t Money(const CHaendler* trader)
{
    return trader != nullptr ? trader->money : 0;
}

// Widened before abs because -32768 has no positive counterpart in 16 bits; it comes out as 32767.
std::int16_t Magnitude(std::int16_t limit)
{
    return static_cast<std::int16_t>(std::min(std::abs(std::int32_t{limit}), 32767));
}
} // namespace

void CAutoorder::Reset()
{
    // 65535 ends the chain, and FreeTown marks the record as unused, which Save and Load rely on.
    next = 65535;
    town = FreeTown;
    flags = AUTOORDER_ACTIVE;
    stage = 255;
    for (std::uint8_t w = 0; w < WareCount; ++w)
        wareOrder[w] = w;
    priceLimit.fill(0);
    amountLimit.fill(0);
}

void CAutoorder::Save(CByteWriter& out) const
{
    out.U8(town);
    out.U16(next);
    // An unused record is just its town and next index. Load stops at the same point, so the two
    // must keep the same order and the same early exit.
    if (town == FreeTown)
        return;
    out.U8(flags);
    out.U8(stage);
    for (std::uint8_t w : wareOrder)
        out.U8(w);
    for (std::int16_t p : priceLimit)
        out.I16(p);
    for (std::int16_t a : amountLimit)
        out.I16(a);
}

void CAutoorder::Load(CByteReader& in)
{
    // Read into a local record first, so a read that throws leaves this one as it was.
    CAutoorder read;
    ReadRecordOrThrow("Simulation\\Welt", "Autoordern",
                      [&]
                      {
                          read.town = in.U8();
                          read.next = in.U16();
                          if (read.town == FreeTown)
                              return;
                          in.Require(UsedSaveSize - FreeSaveSize);
                          read.flags = in.U8();
                          read.stage = in.U8();
                          for (std::uint8_t& w : read.wareOrder)
                              w = in.U8();
                          for (std::int16_t& p : read.priceLimit)
                              p = in.I16();
                          for (std::int16_t& a : read.amountLimit)
                              a = in.I16();
                      });
    // The own index is not part of the saved bytes; without this line the assignment would
    // overwrite it.
    read.ownIndex = ownIndex;
    *this = read;
}

CAutoorder* CAutoorder::GetNext() const
{
    return World::GetAutoorder(next);
}

// The position counts in the list after the ware has been taken out: with the order 0, 1, 2, 3,
// moving ware 3 to position 1 gives 0, 3, 1, 2, and moving ware 0 to position 2 gives 1, 2, 0, 3.
// The tidying below runs even when the arguments are out of range and nothing moves.
void CAutoorder::MoveWare(std::uint32_t ware, std::uint32_t position)
{
    if (position < WareCount && ware < WareCount && wareOrder[position] != ware)
    {
        std::vector<std::uint8_t> list(wareOrder.begin(), wareOrder.end());
        const auto at = std::find(list.begin(), list.end(), static_cast<std::uint8_t>(ware));
        if (at != list.end())
            list.erase(at);
        list.insert(list.begin() + position, static_cast<std::uint8_t>(ware));
        std::copy_n(list.begin(), WareCount, wareOrder.begin());
    }
    // Each ware once, settlers last.
    std::array<bool, WareCount> listed{};
    std::array<std::uint8_t, WareCount> normal{};
    std::size_t n = 0;
    for (std::uint8_t w : wareOrder)
    {
        // The range test comes first, so a damaged entry is dropped and never used as an index.
        if (w < SettlerWare && !listed[w])
        {
            listed[w] = true;
            normal[n++] = w;
        }
    }
    // Wares not seen so far follow in ascending order, the settlers among them, which fills the
    // list to exactly WareCount entries.
    for (std::uint8_t w = 0; w < WareCount; ++w)
    {
        if (!listed[w])
            normal[n++] = w;
    }
    wareOrder = normal;
}

// Not a pure query: a stop without work is set to ST_FERTIG here, which is how the searches below
// skip it later. The sign of the price limit picks the trade: above 0 buys from the town, below 0
// sells to it, and 0 moves goods between convoy and trading post, loading for a positive amount
// and unloading for a negative one.
bool CAutoorder::HasWork(std::uint16_t konvoi)
{
    const CKonvoi* k = World::GetKonvoi(konvoi);
    if (k != nullptr && stage < ST_FERTIG && (flags & AUTOORDER_ACTIVE) != 0)
    {
        const std::int32_t free = k->GetFreeCapacity();
        const CKontor* post = World::GetKontor(k->owner, town, false);
        if (post != nullptr && (flags & AUTOORDER_UNLOAD_ALL) != 0)
            return true;
        for (std::uint32_t w = 0; w < WareCount; ++w)
        {
            const std::int16_t a = priceLimit[w];
            const std::int16_t b = amountLimit[w];
            // Buying or loading counts as work only with room for at least one whole unit; the
            // town's present price and stock are not looked at.
            if (a > 0 && free >= Unit)
                return true;
            if (a == 0 && post != nullptr && ((b > 0 && free >= Unit) || (b < 0 && k->cargo[w] > 0)))
                return true;
            if (a < 0 && k->cargo[w] > 0)
                return true;
        }
        const CAutoorder* after = GetNext();
        // A repair alone is a reason to call here only if a next stop exists and does not repair
        // itself; otherwise it is left to that stop.
        if (k->condition < 80 && (flags & AUTOORDER_REPAIR) != 0 && after != nullptr &&
            (after->flags & AUTOORDER_REPAIR) == 0)
            return true;
    }
    stage = ST_FERTIG;
    return false;
}

// Carries on with this stop while it is unfinished, otherwise with the first later one that has
// not loaded yet. If none is left, this stop and those after it start a new circuit.
void CAutoorder::Execute(std::uint16_t konvoi)
{
    if (stage < ST_FERTIG)
    {
        Work(konvoi);
        return;
    }
    std::uint32_t steps = 0;
    for (CAutoorder* o = GetNext(); o != nullptr && o != this && steps++ < StepLimit(); o = o->GetNext())
    {
        if (o->stage < ST_EINGELADEN)
        {
            o->Work(konvoi);
            return;
        }
    }
    RestartRoute(this);
    Work(konvoi);
}

// Runs the stages in order, falling through from one to the next within a single call. Where the
// convoy has to travel, recover or be repaired it returns with the stage unchanged, so a later
// call resumes at the same point.
void CAutoorder::Work(std::uint16_t konvoi)
{
    // The index is checked here because the next line dereferences the convoy directly.
    if (konvoi >= World::GetKonvoiTableSize())
        return;
    CKonvoi& k = *World::GetKonvoi(konvoi);
    CKontor* post = World::GetKontor(k.owner, town, false);
    const CHaendler* trader = k.GetHaendler();
    if (k.town != town)
    {
        k.SetCourseToTown(town);
        k.CalcArrivalTime();
        return;
    }
    if (stage == ST_ANKUNFT)
    {
        // Settlers on board are sold on arrival whatever the stop's limits say.
        if (k.cargo[SettlerWare] > 0)
            k.SellGoods(SettlerWare, k.cargo[SettlerWare], false);
        for (std::uint8_t w : wareOrder)
        {
            if (w >= WareCount || k.cargo[w] <= 0)
                continue;
            const std::int16_t a = priceLimit[w];
            const std::int16_t b = amountLimit[w];
            if (a < 0)
            {
                // The limits' signs only choose the trade, so their magnitudes are used: a price
                // of -300 with an amount of -5 sells what the town takes at 300, but at most 5000.
                const std::int32_t n = std::min(CStadt::GetSellableAmount(Magnitude(a), w, town, 255, 0),
                                                std::int32_t{Magnitude(b)} * Unit);
                const std::int32_t before = Money(trader);
                k.SellGoods(w, n, false);
                // The income is measured from the trader's money, so it reflects what the sale
                // really brought, not the amount asked for.
                k.autoRouteSum2 += static_cast<std::uint32_t>(Money(trader) - before);
            }
            else if (a == 0 && b < 0)
            {
                k.UnloadToKontor(w, std::int32_t{Magnitude(b)} * Unit);
            }
        }
        // A circuit closes on arrival at the route's first stop. The sales just made there still
        // count in the closing circuit; purchases made further down go into the next one.
        if (ownIndex == k.autoorder)
            ReportCircuit(konvoi);
        // Comes after the sales, so the post receives only what they left over. The settler ware
        // is outside the loop.
        if (post != nullptr && (flags & AUTOORDER_UNLOAD_ALL) != 0)
        {
            for (std::uint32_t w = 0; w < SettlerWare; ++w)
            {
                if (k.cargo[w] > 0)
                    k.UnloadToKontor(w, k.cargo[w]);
            }
        }
        stage = ST_AUSGELADEN;
    }
    if (stage == ST_AUSGELADEN)
    {
        if ((flags & AUTOORDER_REPAIR) == 0)
        {
            // The convoy asks to be activated again and keeps its stage, so this check is repeated
            // then.
            if (k.GetMoraleLevel() < 1)
            {
                k.ScheduleActivation(512, 0);
                return;
            }
            const std::vector<CSchiff*> ships = k.GetShips();
            // One ship unable to sail ends the automatic route, since this stop has no order to
            // repair.
            if (std::any_of(ships.begin(), ships.end(), [](const CSchiff* s) { return !s->CanSail(); }))
            {
                k.autoRoute = false;
                k.InsertSorted(&g_HarbourList);
                return;
            }
        }
        else if (k.condition < 80)
        {
            // The stage stays put during the repair; a later call gets past this branch once the
            // condition has reached 80. A missing town or a refused repair ends the route.
            CStadt* stadt = World::GetStadt(town);
            if (stadt == nullptr || !stadt->RepairConvoy(konvoi))
                k.autoRoute = false;
            return;
        }
        else if (k.GetMoraleLevel() < 2)
        {
            k.ScheduleActivation(2048, 0);
            k.InsertSorted(&g_HarbourList);
            return;
        }
        stage = ST_REPARIERT;
    }
    if (stage == ST_REPARIERT)
    {
        const CCaptain* captain = World::GetCaptain(k.captain);
        const std::uint32_t skill = captain != nullptr ? captain->skill0 : 0;
        for (std::uint8_t w : wareOrder)
        {
            if (w >= WareCount)
                continue;
            const std::int16_t a = priceLimit[w];
            const std::int16_t b = amountLimit[w];
            if (a >= 1)
            {
                // A price of 250 with an amount of 3 buys what is on offer up to 250, but at most
                // 3000.
                const std::int32_t n =
                    std::min(CStadt::GetBuyableAmount(a, w, town, 255, skill), std::int32_t{Magnitude(b)} * Unit);
                if (n > 0)
                {
                    const std::int32_t before = Money(trader);
                    k.BuyGoods(w, n);
                    k.autoRouteSum1 += static_cast<std::uint32_t>(before - Money(trader));
                }
            }
            else if (a == 0 && post != nullptr && b > 0)
            {
                std::int32_t n = std::int32_t{b} * Unit;
                // The post's flag bit for the ware holds back a reserve. With an order of 5000 and
                // a reserve of 4000, a stock of 7000 gives 3000 and a stock of 3000 gives nothing.
                if ((post->flags >> w & 1u) != 0)
                {
                    // A post without its table keeps nothing back.
                    const std::int32_t reserve = post->tradeTable != nullptr ? (*post->tradeTable)[w] : 0;
                    const std::int32_t held = post->stock.amount[w];
                    n = held > reserve ? std::min(n, held - reserve) : 0;
                }
                if (n > 0)
                    k.LoadFromKontor(w, n);
            }
        }
        stage = ST_EINGELADEN;
    }
    if (stage == ST_EINGELADEN)
        SelectStop(konvoi);
}

// Looks for the next stop with work, wrapping round at the route's end, and sends the convoy
// there. The stops it passes over are marked finished by HasWork.
void CAutoorder::SelectStop(std::uint16_t konvoi)
{
    CKonvoi& k = *World::GetKonvoi(konvoi);
    std::uint8_t d = 255;
    bool restarted = false;
    // Two rounds at most: up to the route's end, and from its first stop back to this one.
    const std::uint32_t limit = 2 * StepLimit() + 1;
    std::uint32_t steps = 0;
    for (CAutoorder* o = GetNext(); steps++ < limit; o = o->GetNext())
    {
        if (o == nullptr)
        {
            RestartRoute(FirstOrder(k));
            // The restart also reset this stop if it belongs to the convoy's route. That is
            // remembered so that the end of the method does not mark it finished and drop it from
            // the new circuit.
            restarted = restarted || stage == ST_ANKUNFT;
            o = FirstOrder(k);
            if (o == nullptr)
                break;
        }
        // Back at the starting stop without finding work: d stays 255 and the route is switched
        // off below.
        if (o == this)
            break;
        if (o->HasWork(konvoi))
        {
            d = o->town;
            break;
        }
    }
    const CStadt* here = World::GetStadt(town);
    const CStadt* there = World::GetStadt(d);
    // The next stop lies in the same town, so there is no voyage; the convoy is just activated
    // again to work on it.
    if (d == k.town)
    {
        k.ScheduleActivation(128, 0);
    }
    else if (there != nullptr)
    {
        if ((flags & AUTOORDER_SETTLERS) != 0 && here != nullptr)
        {
            // Takes the settlers this town has no room for, up to the room left at the
            // destination, in whole units. With 12000 here and room for 5, 7000 are spare; room
            // for 4 there with 500 waiting leaves 3500, so 3000 are bought.
            const std::int32_t a = here->stock.amount[SettlerWare] - Unit * std::int32_t{here->GetPopulationRoom()};
            const std::int32_t b = Unit * std::int32_t{there->GetPopulationRoom()} - there->stock.amount[SettlerWare];
            const std::int32_t n = std::min(a, b);
            if (n > 999)
                k.BuyGoods(SettlerWare, n / Unit * Unit);
        }
        if (k.SetCourseToTown(d))
            k.TickInHarbour();
        else
            k.autoRoute = false;
    }
    else
    {
        k.autoRoute = false;
    }
    if (!restarted)
        stage = ST_FERTIG;
}

// Looks for a stop with work in a town other than t and sets course for it. Stops passed over are
// set to ST_EINGELADEN; the first of them is remembered, and reaching it again ends the search.
// The chain is restarted at most once, and if nothing turns up the route is switched off.
void CAutoorder::SelectNextStop(std::uint16_t konvoi, std::uint8_t t)
{
    CKonvoi* k = World::GetKonvoi(konvoi);
    if (k == nullptr)
        return;
    const CAutoorder* remembered = nullptr;
    bool restarted = false;
    const std::uint32_t limit = 2 * StepLimit() + 1;
    std::uint32_t steps = 0;
    for (CAutoorder* o = this; steps++ < limit; o = o->GetNext())
    {
        if (o == nullptr)
        {
            if (restarted)
                break;
            restarted = true;
            RestartRoute(this);
            o = this;
        }
        if (o == remembered)
            break;
        if (o->stage >= ST_EINGELADEN)
            continue;
        if (o->town != t && o->HasWork(konvoi))
        {
            k->SetCourseToTown(o->town);
            return;
        }
        o->stage = ST_EINGELADEN;
        if (remembered == nullptr)
            remembered = o;
    }
    k->autoRoute = false;
}

// Only names a town and sets no course, yet it changes stages through HasWork and RestartRoute. It
// tries this stop and those after it, then the whole route from its first stop. Failing both, it
// gives the convoy's current town, or 255 if it is in none.
std::uint8_t CAutoorder::FindNextTown(std::uint16_t konvoi)
{
    CKonvoi* k = World::GetKonvoi(konvoi);
    if (k == nullptr)
        return 255;
    std::uint32_t steps = 0;
    for (CAutoorder* o = this; o != nullptr && steps++ < StepLimit(); o = o->GetNext())
    {
        if (o->stage < ST_FERTIG && o->HasWork(konvoi))
            return o->town;
    }
    RestartRoute(FirstOrder(*k));
    steps = 0;
    for (CAutoorder* o = FirstOrder(*k); o != nullptr && steps++ < StepLimit(); o = o->GetNext())
    {
        if (o->HasWork(konvoi))
            return o->town;
    }
    return k->GetStadt() != nullptr ? k->town : 255;
}

void CAutoorder::ReportCircuit(std::uint16_t konvoi)
{
    CKonvoi* k = World::GetKonvoi(konvoi);
    if (k == nullptr)
        return;
    const std::uint16_t days = k->TakeAutoRouteDays();
    // With no days counted no message goes out, but the sums are still cleared below.
    if (days != 0)
    {
        // A convoy without a captain has no names to give.
        const CCaptain* captain = World::GetCaptain(k->captain);
        const std::uint8_t first = captain != nullptr ? captain->firstName : 255;
        const std::uint8_t family = captain != nullptr ? captain->familyName : 255;
        CNachricht message;
        message.type = MessageCircuit;
        // The parameters are packed by byte offset: two 32-bit sums, three 16-bit values, then two
        // single bytes, 16 bytes in all. A reader of this message depends on these offsets.
        message.SetU32(0, k->autoRouteSum1);
        message.SetU32(4, k->autoRouteSum2);
        message.SetU16(8, days);
        message.SetU16(10, konvoi);
        message.SetU16(12, k->name);
        message.parameters[14] = first;
        message.parameters[15] = family;
        // A convoy name found in the register is sent as its index, low byte first: 300 becomes 44
        // and 1. Otherwise the captain's two name bytes stand as the sender.
        if (k->name < CNamensregister::Get().GetNameCount(2))
        {
            message.senderKind = 1;
            message.senderA = static_cast<std::uint8_t>(k->name);
            message.senderB = static_cast<std::uint8_t>(k->name >> 8);
        }
        else
        {
            message.senderKind = 2;
            message.senderA = first;
            message.senderB = family;
        }
        CNachrichtenListe::Get().AddReplacing(k->owner, message);
    }
    k->autoRouteSum1 = 0;
    k->autoRouteSum2 = 0;
}
