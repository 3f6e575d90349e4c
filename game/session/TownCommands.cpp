#include "TownCommands.h"

#include "Captain.h"
#include "CommandRecord.h"
#include "CommandTable.h"
#include "Ereignis.h"
#include "EreignisListe.h"
#include "Haendler.h"
#include "HaendlerStatistik.h"
#include "InGameController.h"
#include "Kontor.h"
#include "Konvoi.h"
#include "Nachricht.h"
#include "NachrichtenListe.h"
#include "Namensregister.h"
#include "NetGame.h"
#include "NotBuiltYet.h"
#include "Stadt.h"
#include "Ware.h"
#include "World.h"
#include "WorldSignals.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace
{
// Building codes, by building kind.
constexpr std::array<std::uint8_t, 28> BuildingCodes = {71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84,
                                                        85, 63, 64, 65, 66, 67, 68, 60, 62, 61, 41, 0,  39, 5};
constexpr std::uint8_t LastWareBusiness = 14;
constexpr std::uint32_t TicksPerMonth = 30 * 512;

CStadt* TownAt(std::uint32_t town)
{
    return town < World::GetTownCount() ? World::GetStadt(static_cast<std::uint8_t>(town)) : nullptr;
}

CHaendler* TraderAt(std::uint32_t trader)
{
    return trader < World::GetHaendlerCount() ? World::GetHaendler(static_cast<std::uint16_t>(trader)) : nullptr;
}

CHaendler* HumanTraderAt(std::uint32_t trader)
{
    CHaendler* h = TraderAt(trader);
    return h != nullptr && h->IsPlayerHouse() ? h : nullptr;
}

// A chronicle entry of a town and its nation.
CNachricht TownMessage(std::uint16_t type, std::uint8_t town)
{
    CNachricht message;
    message.type = type;
    message.senderKind = 0;
    message.senderA = town;
    message.senderB = World::GetStadt(town)->nation;
    return message;
}

// ---- Type 41: a building, by kind or by its code.
void ConstructBuilding(CommandRecord& r)
{
    const std::uint8_t townIndex = r.GetU8(4);
    CStadt* town = TownAt(townIndex);
    if (town == nullptr)
        return;
    std::uint8_t kind = r.GetU8(6);
    const std::uint8_t x = r.GetU8(7);
    const std::uint8_t y = r.GetU8(8);
    std::uint8_t variant = r.GetU8(9);
    if (r.GetU8(10) != 0)
    {
        const auto at = std::find(BuildingCodes.begin(), BuildingCodes.end(), kind);
        if (at == BuildingCodes.end())
            return;
        kind = static_cast<std::uint8_t>(at - BuildingCodes.begin());
        if (kind <= LastWareBusiness)
            variant = static_cast<std::uint8_t>(town->population + town->stock.amount[NWare::GETREIDE] + y +
                                                World::GetGameTime());
    }
    if (kind == CStadt::StandType)
        town->PlaceStand(r.GetU8(5), x, y, variant);
    else
        town->ConstructBuilding(r.GetU8(5), x, y, variant, kind);
}

// ---- Type 42: a stand comes down and its entry goes back to the free list.
void ClearBuildingSlot(CommandRecord& r)
{
    CStadt* town = TownAt(r.a1);
    if (town == nullptr || r.a2 >= town->buildings.size() || town->buildings[r.a2].type != CStadt::StandType)
        return;
    const auto slot = static_cast<std::uint16_t>(r.a2);
    std::uint16_t* link = &town->firstBuilding;
    std::size_t steps = 0;
    while (*link != slot && *link < town->buildings.size() && steps++ < town->buildings.size())
        link = &town->buildings[*link].next;
    if (*link != slot)
        return;
    BuildingEntry& e = town->buildings[slot];
    *link = e.next;
    town->square.ClearArea(e.row, e.col);
    e.row = e.col = e.owner = e.type = 255;
    e.daysLeft = 0;
    e.variant = 0;
    e.next = town->firstFreeEntry;
    town->firstFreeEntry = slot;
    r.SetU16(8, slot);
}

// ---- Type 43
void DiscoverTown(CommandRecord& r)
{
    CStadt* town = TownAt(r.a1);
    CHaendler* trader = TraderAt(r.a2);
    if (town == nullptr || trader == nullptr)
        return;
    // The town's mission offers, which hear of the discovery first, are not kept by the towns of this build.
    throw CNotBuiltYet("CmdTraderDiscoverTown (the town's mission offers, MissionHandler::SendEvent EVENT_TOWN_FOUND)");
}

// ---- Type 44
void EnterTown(CommandRecord& r)
{
    CStadt* town = TownAt(r.a1);
    if (town == nullptr || HumanTraderAt(r.a2) == nullptr)
        return;
    // A founded town that still wants a name asks its first visitor; which trader entered last is not kept yet.
    if ((town->situation & STADT_SITUATION_EVENT_20) != 0)
        throw CNotBuiltYet("CmdTraderEnterTown of a town that wants a name (the town's last entering trader)");
    town->EnterTown(static_cast<std::uint16_t>(r.a2));
}

// ---- Type 45: a captain joins a human trader, or is released by an invalid one.
void SetCaptainOwner(CommandRecord& r)
{
    CCaptain* captain = World::GetLiveCaptain(r.a1);
    if (captain == nullptr)
        return;
    if (TraderAt(r.a2) != nullptr && (HumanTraderAt(r.a2) == nullptr || TraderAt(captain->owner) != nullptr))
        return;
    captain->owner = static_cast<std::uint8_t>(r.a2);
}

// ---- Type 46: the loan is paid out now and its payoff queued.
void TakeLoan(CommandRecord& r)
{
    const GameTime due = World::GetGameTime() + static_cast<GameTime>(r.GetU16(12)) * TicksPerMonth;
    CEreignis* entry = CEreignisListe::Get().Add(due);
    if (entry == nullptr)
        return;
    entry->type = EREIGNIS_LOAN_PAYOFF;
    const std::uint32_t words[4] = {r.a1, r.a2, r.a3, r.a4};
    for (std::size_t i = 0; i < 4; ++i)
        entry->SetU32(4 * i, words[i]);
    entry->SetU8(13, 0);
    World::PayOutLoan(entry);
}

// ---- Type 48: a trader's building comes down, a trading post's through the post's chain of its kind.
void RemoveBuilding(CommandRecord& r)
{
    CStadt* town = TownAt(r.a1);
    if (town == nullptr || r.a2 >= town->buildings.size())
        return;
    const auto slot = static_cast<std::uint16_t>(r.a2);
    BuildingEntry& e = town->buildings[slot];
    CKontor* post = r.a3 <= 0xFFFF ? World::GetKontorByIndex(static_cast<std::uint16_t>(r.a3)) : nullptr;
    if (post == nullptr || post->owner >= World::GetHaendlerCount())
    {
        if (e.owner == r.a4)
            town->RemoveBuilding(slot);
        return;
    }
    if (post->owner != r.a4 || post->town != r.a1 || e.owner != r.a4)
        return;
    if (e.type >= CKontor::OfficeType)
        throw CNotBuiltYet("CmdTownRemoveBuilding of a trading post's office (the post's two counters)");
    std::uint16_t* link = e.type < CKontor::FirstHouseType ? &post->firstBusiness : &post->firstHouse;
    std::size_t steps = 0;
    while (*link != slot && *link < town->buildings.size() && steps++ < town->buildings.size())
        link = &town->buildings[*link].next;
    if (*link != slot)
        return;
    *link = e.next;
    e.next = town->firstBuilding;
    town->firstBuilding = slot;
    post->Recalculate();
    town->RemoveBuilding(slot);
}

// ---- Type 80: a town situation and the next town event.
void ScheduleTownEvent(CommandRecord& r)
{
    const GameTime now = World::GetGameTime();
    const GameTime at = std::max<GameTime>(r.a1, now + 1);
    const std::uint8_t kind = r.GetU8(12);
    const std::uint8_t townIndex = r.GetU8(13);
    CStadt* town = TownAt(townIndex);
    const bool acts = town != nullptr && static_cast<std::int32_t>(r.a2) > 0;
    if (acts && (kind == 0 || kind == 1))
        throw CNotBuiltYet("CmdScheduleTownEvent kinds 0 and 1 (the town's allowed Lq and situation level)");
    if (acts && kind == 4)
        throw CNotBuiltYet("CmdScheduleTownEvent kind 4 (the town's counter cleared by a raid)");
    if (CEreignis* entry = CEreignisListe::Get().Add(at))
    {
        entry->type = EREIGNIS_CONTROLEREIGNIS;
        entry->SetU8(0, kind);
        entry->SetU8(1, townIndex);
    }
    if (acts && kind == 3)
    {
        CNachricht message = TownMessage(311, townIndex);
        CNachrichtenListe::Get().Add(CNachrichtenListe::Chronicle, message);
        for (std::uint8_t w : {NWare::TABAK, NWare::WEIN, NWare::EISEN, NWare::KERAMIK, NWare::KLEIDUNG})
            town->stock.amount[w] = 0;
    }
    // Kind 2 prepares the unique pirate's entry 313 and shows it nowhere: it changes nothing.
}

// ---- Type 81
void SetNationRelation(CommandRecord& r)
{
    const std::uint8_t a = r.GetU8(6) & 3;
    const std::uint8_t b = r.GetU8(7) & 3;
    const auto relation = static_cast<std::uint8_t>(r.a2 % 3);
    World::SetNationRelation(a, b, relation);
    CNachricht message;
    message.type = 304;
    message.senderKind = 0;
    message.senderA = a;
    message.senderB = b;
    message.parameters[0] = a;
    message.parameters[1] = b;
    message.parameters[2] = relation;
    CNachrichtenListe::Get().Add(CNachrichtenListe::Chronicle, message);
}

// ---- Type 82: a name, six characters a command.
void SetName(CommandRecord& r)
{
    std::u16string text;
    for (std::size_t at = 4; at < 16 && r.GetU16(at) != 0; at += 2)
        text.push_back(static_cast<char16_t>(r.GetU16(at)));
    const std::uint16_t target = r.GetU16(16);
    r.SetU16(16, 0);
    const std::uint8_t kind = r.GetU8(18);
    const std::uint8_t position = r.GetU8(19);
    CNamensregister& names = CNamensregister::Get();
    if (kind == 1)
    {
        CKonvoi* c = World::GetLiveKonvoi(target);
        if (c == nullptr)
            return;
        if (position == 0)
            c->name = names.AddName(2, text);
        else
            names.AppendToListName(c->name, position, text);
    }
    else if (kind == 2)
    {
        if (!GetNetGame().IsNetworkSession())
            GetNetGame().Resume();
        CStadt* town = TownAt(target);
        if (town == nullptr)
            return;
        town->ClearSituationFlags(STADT_SITUATION_EVENT_20);
        if (position == 0)
            town->AssignFoundedName(text);
        else
            names.AppendToListName(town->nameIndex, position, text);
    }
}

// ---- Type 97: the active trader. A trader's slot is the byte the statistics block was reset with; the same
// byte then marks the selected house.
void SelectTrader(CommandRecord& r)
{
    CHaendler* chosen = HumanTraderAt(r.a1);
    if (chosen == nullptr || chosen->GetStatistics() == nullptr || chosen->GetStatistics()->slotByte >= 4)
        return;
    for (std::uint16_t t = 0; t < World::GetHaendlerCount(); ++t)
        if (CHaendlerStatistik* stats = World::GetHaendler(t)->GetStatistics())
            stats->slotByte = t == r.a1 ? 1 : 0;
    if (g_pInGameController != nullptr)
        g_pInGameController->RestartInterface(r.a1 == GetNetGame().GetLocalTraderIndex());
}

// ---- Type 112
void FoundTown(CommandRecord& r)
{
    const std::uint8_t trader = r.GetU8(9);
    if (HumanTraderAt(trader) != nullptr)
        World::FoundTown(trader, r.GetU8(8));
}
} // namespace

void RegisterTownCommands(CCommandTable& table)
{
    table.Set(CmdTownConstructBuilding, &ConstructBuilding);
    table.Set(CmdTownClearBuildingSlot, &ClearBuildingSlot);
    table.Set(CmdTraderDiscoverTown, &DiscoverTown);
    table.Set(CmdTraderEnterTown, &EnterTown);
    table.Set(CmdCaptainSetOwner, &SetCaptainOwner);
    table.Set(CmdTakeLoan, &TakeLoan);
    table.Set(CmdTownRemoveBuilding, &RemoveBuilding);
    table.Set(CmdScheduleTownEvent, &ScheduleTownEvent);
    table.Set(CmdSetNationRelation, &SetNationRelation);
    table.Set(CmdSetName, &SetName);
    table.Set(CmdTraderSelect, &SelectTrader);
    table.Set(CmdFoundTown, &FoundTown);
}
