#include "AutoRouteCommands.h"

#include "Autoorder.h"
#include "CommandRecord.h"
#include "CommandTable.h"
#include "Gewerbe.h"
#include "Haendler.h"
#include "HaendlerStatistik.h"
#include "Kontor.h"
#include "Konvoi.h"
#include "NetGame.h"
#include "Stadt.h"
#include "WareBaseValue.h"
#include "World.h"
#include "WorldSignals.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace
{
constexpr std::uint32_t UnsetStart = 0xFFFFFFFF;
// The largest amount whose thousands still fit a 32-bit word.
constexpr std::int32_t MaxLoadUnits = std::numeric_limits<std::int32_t>::max() / 1000;

CAutoorder* UsedStop(std::uint32_t stop)
{
    CAutoorder* o = stop <= 0xFFFF ? World::GetAutoorder(static_cast<std::uint16_t>(stop)) : nullptr;
    return o != nullptr && o->town != CAutoorder::FreeTown ? o : nullptr;
}

// The stops of a convoy's chain in order; a chain that loops is cut after as many stops as the pool holds.
template <typename Visit> void ForEachStop(const CKonvoi& c, Visit visit)
{
    std::uint32_t steps = 0;
    for (CAutoorder* o = UsedStop(c.autoorder); o != nullptr && steps <= World::GetAutoorderTableSize();
         o = UsedStop(o->next), ++steps)
    {
        if (!visit(*o))
            return;
    }
}

constexpr std::uint32_t MaxStopsPerConvoy = 255;

// ---- Types 34 and 35: a new stop at the end or at the front of the convoy's chain.
void AddStop(CommandRecord& r, bool atEnd)
{
    CKonvoi* c = World::GetLiveKonvoi(r.a1);
    if (c == nullptr)
        return;
    CAutoorder* last = nullptr;
    std::uint32_t stops = 0;
    ForEachStop(*c, [&last, &stops](CAutoorder& o) {
        last = &o;
        ++stops;
        return true;
    });
    // A route longer than any the route screen makes would only fill the pool that every convoy shares.
    if (stops >= MaxStopsPerConvoy)
        return;
    if (!atEnd)
        last = nullptr;
    const std::uint16_t lastIndex = last != nullptr ? last->ownIndex : 0xFFFF;
    // The pool may grow: no record pointer survives the call.
    const std::uint16_t fresh = World::AddAutoorder();
    if (fresh == 0xFFFF)
        return;
    CAutoorder& stop = *World::GetAutoorder(fresh);
    if (lastIndex != 0xFFFF)
        World::GetAutoorder(lastIndex)->next = fresh;
    else
    {
        // A head that names a freed record is no chain to keep.
        stop.next = UsedStop(c->autoorder) != nullptr ? c->autoorder : 0xFFFF;
        c->autoorder = fresh;
    }
    stop.ownIndex = fresh;
    stop.town = r.GetU8(8);
    stop.stage = CAutoorder::ST_ANKUNFT;
    World::Signals().autoRouteCreated.emit(r.a1, fresh);
}

void AppendStop(CommandRecord& r)
{
    AddStop(r, true);
}

void InsertStop(CommandRecord& r)
{
    AddStop(r, false);
}

// ---- Type 36
void RemoveStop(CommandRecord& r)
{
    World::DeleteAutoorder(r.GetU16(4));
}

// ---- Type 37: the town, flags and one ware's amounts and place of a stop.
void EditStop(CommandRecord& r)
{
    std::uint16_t index = r.GetU16(4);
    if (UsedStop(index) == nullptr)
    {
        if (index != FirstStopOfConvoy)
            return;
        CKonvoi* c = World::GetLiveKonvoi(r.GetU16(6));
        if (c == nullptr)
            return;
        index = c->autoorder;
        r.SetU16(4, index);
    }
    CAutoorder* stop = UsedStop(index);
    if (stop == nullptr)
        return;
    stop->town = r.GetU8(12);
    stop->flags = r.GetU8(13);
    const std::uint8_t ware = r.GetU8(15);
    if (ware >= CAutoorder::WareCount)
        return;
    const std::int16_t amount = r.GetI16(8);
    const std::int16_t limit = r.GetI16(10);
    stop->priceLimit[ware] = limit != 0 ? amount : 0;
    stop->amountLimit[ware] = limit;
    const std::uint8_t position = r.GetU8(14);
    if (position < CAutoorder::WareCount && stop->wareOrder[position] != ware)
        stop->MoveWare(ware, position);
    if (r.GetU8(17) != 0 && amount != 0 && r.GetU8(16) < World::GetHaendlerCount())
    {
        CHaendlerStatistik* stats = World::GetHaendler(r.GetU8(16))->GetStatistics();
        if (stats != nullptr)
            stats->wareLimits[ware][amount > 0 ? 0 : 1] = amount;
    }
}

// ---- Type 38: the route switched on or off, and its repeat flag.
void StartRoute(CommandRecord& r)
{
    CKonvoi* c = World::GetLiveKonvoi(r.a1);
    if (c == nullptr)
        return;
    if (r.a2 == 0)
        c->autoRoute = false;
    else if (r.a2 == 1 && !c->autoRoute)
    {
        CAutoorder* first = UsedStop(c->autoorder);
        if (first != nullptr)
        {
            switch (c->state)
            {
            case WARTEND:
                c->autoRoute = true;
                first->Execute(static_cast<std::uint16_t>(r.a1));
                break;
            case 1:
            case LANDE_AB:
            case AUF_SEE:
            {
                const std::uint8_t town = first->FindNextTown(static_cast<std::uint16_t>(r.a1));
                if (town >= World::GetTownCount())
                    GetNetGame().PostMessage(0, c->GetOwner(), 0xFFFFFFFF, 0xFFFFFFFF, r.a1);
                else
                    c->autoRoute = c->SetCourseToTown(town);
                break;
            }
            case 2:
            case 3:
                c->autoRoute = true;
                break;
            default:
                return;
            }
        }
    }
    if (c->autoRoute && c->autoRouteStart == UnsetStart)
    {
        c->autoRouteSum1 = 0;
        c->autoRouteSum2 = 0;
        c->autoRouteStart = static_cast<std::uint32_t>(World::GetGameTime());
    }
    if (r.a3 < 2)
        c->autoRouteOption = r.a3 == 1;
}

// ---- Type 39
void NotifyRoutes(CommandRecord& r)
{
    if (r.a1 == GetNetGame().GetLocalTraderIndex())
        World::Signals().autoRouteNotify.emit();
}

// ---- Type 40: a stop moves one place later (a3 = 0) or earlier.
void ReorderStop(CommandRecord& r)
{
    CKonvoi* c = World::GetLiveKonvoi(r.a1);
    if (c == nullptr)
        return;
    const std::uint16_t named = r.GetU16(8);
    // S, the stop that changes places with its successor, and the link that leads to it.
    std::uint16_t* link = &c->autoorder;
    CAutoorder* s = nullptr;
    ForEachStop(*c, [&](CAutoorder& o) {
        const bool found = r.a3 != 0 ? o.next == named : o.ownIndex == named;
        if (found)
        {
            s = &o;
            return false;
        }
        link = &o.next;
        return true;
    });
    if (s == nullptr)
        return;
    CAutoorder* n = UsedStop(s->next);
    if (n == nullptr)
        return;
    *link = s->next;
    s->next = n->next;
    n->next = s->ownIndex;
    if (s->stage >= CAutoorder::ST_AUSGELADEN && s->stage <= CAutoorder::ST_EINGELADEN)
        n->stage = CAutoorder::ST_FERTIG;
    else if (n->stage < CAutoorder::ST_FERTIG)
        s->stage = CAutoorder::ST_ANKUNFT;
}

// ---- Type 99: positive amounts go into the trading post.
void KontorTradeGoods(CommandRecord& r)
{
    CKontor* post = World::GetKontorByIndex(r.GetU16(4));
    const std::int32_t amount = static_cast<std::int32_t>(r.a2);
    // The most negative amount has no opposite to sell.
    if (post == nullptr || post->owner >= World::GetHaendlerCount() ||
        amount == std::numeric_limits<std::int32_t>::min())
        return;
    const std::uint8_t item = r.GetU8(6);
    const bool weapons = (r.GetU8(7) & 1) != 0;
    if (amount > 0)
        weapons ? post->BuyWeaponsFromTown(item, amount) : post->BuyFromTown(item, amount, false);
    else
        weapons ? post->SellWeaponsToTown(item, -amount) : post->SellToTown(item, -amount, false);
}

std::array<std::int32_t, CKontor::TradeTableSize>& TradeTable(CKontor& post)
{
    if (!post.tradeTable)
    {
        post.tradeTable = std::make_unique<std::array<std::int32_t, CKontor::TradeTableSize>>();
        auto& t = *post.tradeTable;
        t.fill(0);
        for (int w = 0; w < CAutoorder::WareCount; ++w)
        {
            t[20 + w] = -11 * WareBaseValue[w];
            t[60 + w] = -9 * WareBaseValue[w];
        }
    }
    return *post.tradeTable;
}

// ---- Types 100 and 101: the amount table at `amounts`, the price limits 20 entries further on.
void SetKontorOrder(CommandRecord& r, int amounts, std::int32_t switchedOnFrom)
{
    CKontor* post = World::GetKontor(r.GetU8(13), r.GetU8(12), false);
    const std::uint8_t ware = r.GetU8(14);
    if (post == nullptr || ware >= CAutoorder::WareCount)
        return;
    auto& t = TradeTable(*post);
    const std::int32_t units = std::clamp(static_cast<std::int32_t>(r.a2), -MaxLoadUnits, MaxLoadUnits);
    const std::int32_t price = static_cast<std::int32_t>(r.a1);
    t[amounts + ware] = units * 1000;
    std::int32_t& limit = t[amounts + 20 + ware];
    if (price > 0)
        limit = units >= switchedOnFrom ? price : -price;
    else if (limit > 0)
        limit = -limit;
}

void KontorSetBuyOrder(CommandRecord& r)
{
    SetKontorOrder(r, 40, 1);
}

void KontorSetSellOrder(CommandRecord& r)
{
    SetKontorOrder(r, 0, 0);
}

// ---- Type 102: the bit number counts round the 32 bits of the flag word.
void KontorSetFlag(CommandRecord& r)
{
    CKontor* post = World::GetKontor(r.GetU8(5), r.GetU8(4), false);
    const std::uint8_t bit = r.GetU8(6) % 32;
    if (post == nullptr)
        return;
    if (r.GetU8(7) != 0)
        post->flags |= 1u << bit;
    else
        post->flags &= ~(1u << bit);
}

// ---- Type 103: the mode is read in the two bits of the modes 0 to 3 the post's day knows.
void KontorSetMode(CommandRecord& r)
{
    CKontor* post = World::GetKontor(r.GetU8(4), r.GetU8(8), false);
    if (post != nullptr)
        post->mode = r.GetU8(12) & 3;
}

// ---- Type 104: a business is named by its kind; its share is the output percentage.
void KontorSetPercent(CommandRecord& r)
{
    CKontor* post = World::GetKontor(r.GetU8(8), r.GetU8(4), false);
    if (post == nullptr)
        return;
    for (CGewerbe* g = post->businesses.get(); g != nullptr; g = g->next.get())
    {
        if (g->kind == r.a3)
        {
            g->outputPercent = static_cast<std::uint8_t>(r.a4 % 101);
            return;
        }
    }
}
} // namespace

void RegisterAutoRouteCommands(CCommandTable& table)
{
    table.Set(CmdAutoRouteAppendStop, &AppendStop);
    table.Set(CmdAutoRouteInsertStop, &InsertStop);
    table.Set(CmdAutoRouteRemove, &RemoveStop);
    table.Set(CmdAutoRouteEdit, &EditStop);
    table.Set(CmdAutoRouteStart, &StartRoute);
    table.Set(CmdAutoRouteNotify, &NotifyRoutes);
    table.Set(CmdAutoRouteReorder, &ReorderStop);
    table.Set(CmdKontorTradeGoods, &KontorTradeGoods);
    table.Set(CmdKontorSetBuyOrder, &KontorSetBuyOrder);
    table.Set(CmdKontorSetSellOrder, &KontorSetSellOrder);
    table.Set(CmdKontorSetFlag, &KontorSetFlag);
    table.Set(CmdKontorSetMode, &KontorSetMode);
    table.Set(CmdKontorSetPercent, &KontorSetPercent);
}
