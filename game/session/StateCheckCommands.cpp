#include "StateCheckCommands.h"

#include "BattleShip.h"
#include "Captain.h"
#include "CommandRecord.h"
#include "CommandTable.h"
#include "Haendler.h"
#include "Kontor.h"
#include "Konvoi.h"
#include "NetGame.h"
#include "Schiff.h"
#include "SeaBattleBase.h"
#include "SeaListHead.h"
#include "SimRandom.h"
#include "Stadt.h"
#include "World.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

// Which field of the world each report figure reads. The reports only need to be computed alike on every
// machine; these are the fields that carry what the figure stands for.
//
// | figure                          | field                                                                |
// |---------------------------------|----------------------------------------------------------------------|
// | town population                 | CStadtMarkt::population                                              |
// | town stocks                     | CStadtMarkt::stock.amount[0..19]                                     |
// | allowed Lq                      | CStadt::mood (8.8)                                                   |
// | current Lq                      | CStadt::moodTarget (8.8)                                             |
// | situation flags                 | CStadtMarkt::situation                                               |
// | demand byte                     | CStadt::shortageDays                                                 |
// | ship hull                       | CSchiff::hull (16.16, summed as its 32 bits)                         |
// | ship busy state                 | CSchiff::state                                                       |
// | warship flag, crew flag         | CSchiff::fullCannons, CSchiff::fullCrew                              |
// | ship type, cannons, sailors     | CSchiff::type, CSchiff::cannons, CSchiff::crew                       |
// | convoy cargo, weapon stocks     | CKonvoi::cargo[0..19], CKonvoi::weapons[0..5]                        |
// | convoy crew, state              | CKonvoi::crew, CKonvoi::state                                        |
// | convoy order mode               | CKonvoi::order.kind                                                  |
// | convoy captains                 | the chain from CKonvoi::captain through CCaptain::next               |
// | morale integer byte             | bits 16 to 23 of CKonvoi::morale (16.16)                             |
// | trader reputation (4 × i16)     | CHaendler::reputation[n].IntPart()                                   |
// | trader money                    | CHaendler::money                                                     |
// | rank points (integer part)      | CHaendler::rankPoints.IntPart()                                      |
// | trading-post count              | the chain from CHaendler::firstKontor through CKontor::nextOfTrader  |
// | sea-object list                 | g_SeaList, through SeaObject::nextInList                             |
// | sea object x, y                 | SeaObject::x, SeaObject::y (16.16)                                   |
// | sea object working value        | SeaObject::effectiveSpeed                                            |
// | six u16 of a battle ship        | heading, target, startCrew, pendingHullDamage, pendingSailDamage,    |
// |                                 | battleIndex                                                          |
// | battle ship heading, state flags| BattleShip::GetHeadingByte(), BattleShip::flags                      |
// | two u16 ship values (1001A)     | startCrew (high), pendingHullDamage (low)                            |
// | two u32 ship values (1001A)     | BattleShip::x, BattleShip::y (16.16)                                 |
// | two ship bytes (1001B)          | BattleShip::sail (high), BattleShip::ammunition (low)                |
// | target (1001B)                  | BattleShip::steerX, BattleShip::steerY                               |
// | target ship (1001B)             | BattleShip::target                                                   |
// | table sizes (10018)             | ships, convoys, captains, pirate islands (byte), trading posts,      |
// |                                 | people, automatic-route stops, battles                               |

namespace
{
constexpr std::uint32_t ReportCount84 = 6;
constexpr std::uint32_t ReportTownsDetail = SysCmdSyncStepB;       // 0x10013
constexpr std::uint32_t ReportShipsDetail = SysCmdSyncStepB + 1;   // 0x10014
constexpr std::uint32_t ReportConvoysDetail = SysCmdSyncStepB + 2; // 0x10015
constexpr std::uint32_t ReportSizes = SysCmdSyncStepB + 5;         // 0x10018
constexpr std::uint32_t ReportRandomDetail = SysCmdSyncStepB + 6;  // 0x10019
constexpr std::uint32_t ReportBattleShipA = SysCmdSyncStepB + 7;   // 0x1001A
constexpr std::uint32_t ReportBattleShipB = SysCmdSyncStepB + 8;   // 0x1001B
constexpr std::size_t ChainGuard = 0x10000;

std::uint8_t OwnClientNumber()
{
    return static_cast<std::uint8_t>(GetNetGame().GetOwnNumber());
}

// A fresh report of the given code: every argument cleared, so fields a report does not fill read 0.
void Begin(CommandRecord& r, std::uint32_t code)
{
    r.Reset();
    r.type = code;
    r.a1 = r.a2 = r.a3 = r.a4 = 0;
}

void Send(const CommandRecord& r)
{
    IssueCommand(r);
}

void Add16(CommandRecord& r, std::size_t at, std::uint32_t value)
{
    r.SetU16(at, static_cast<std::uint16_t>(r.GetU16(at) + value));
}

void Add8(CommandRecord& r, std::size_t at, std::uint32_t value)
{
    r.SetU8(at, static_cast<std::uint8_t>(r.GetU8(at) + value));
}

// One byte per table slot: 1 for a live slot, 0 for a slot on the free chain. Empty when the buffer cannot be
// had; the report then goes out with its cleared fields.
template <typename Next> std::unique_ptr<std::uint8_t[]> MarkLive(std::size_t size, std::uint16_t freeHead, Next next)
{
    std::unique_ptr<std::uint8_t[]> marks(new (std::nothrow) std::uint8_t[size == 0 ? 1 : size]);
    if (!marks)
        return marks;
    std::fill(marks.get(), marks.get() + size, std::uint8_t{1});
    std::size_t steps = 0;
    for (std::uint16_t at = freeHead; at < size && steps++ < size; at = next(at))
        marks[at] = 0;
    return marks;
}

std::unique_ptr<std::uint8_t[]> LiveShips(std::size_t& size)
{
    size = World::GetSchiffTableSize();
    return MarkLive(size, World::GetSchiffFreeHead(), [](std::uint16_t i) { return World::GetSchiff(i)->next; });
}

std::unique_ptr<std::uint8_t[]> LiveConvoys(std::size_t& size)
{
    size = World::GetKonvoiTableSize();
    return MarkLive(size, World::GetKonvoiFreeHead(),
                    [](std::uint16_t i)
                    {
                        const CKonvoi* c = World::GetKonvoi(i);
                        return c != nullptr ? c->nextInTown : World::None16;
                    });
}

std::uint32_t StockSum(const CStadt& town)
{
    std::uint32_t sum = 0;
    for (std::int32_t amount : town.stock.amount)
        sum += static_cast<std::uint32_t>(amount);
    return sum;
}

std::uint32_t CargoSum(const CKonvoi& c, std::int32_t divisor)
{
    std::uint32_t sum = 0;
    for (std::int32_t amount : c.cargo)
        sum += static_cast<std::uint32_t>(amount / divisor);
    return sum;
}

std::uint32_t WeaponSum(const CKonvoi& c)
{
    std::uint32_t sum = 0;
    for (std::int32_t amount : c.weapons)
        sum += static_cast<std::uint32_t>(amount);
    return sum;
}

std::uint32_t CaptainCount(const CKonvoi& c)
{
    std::uint32_t count = 0;
    const std::uint16_t size = World::GetCaptainTableSize();
    for (std::uint16_t at = c.captain; at < size && count < size; at = World::GetCaptain(at)->next)
        ++count;
    return count;
}

std::uint32_t KontorCount(const CHaendler& trader)
{
    std::uint32_t count = 0;
    const std::uint16_t size = World::GetKontorTableSize();
    for (std::uint16_t at = trader.firstKontor; at < size && count < size;
         at = World::GetKontorByIndex(at)->nextOfTrader)
        ++count;
    return count;
}

// The town figures shared by the area report and the per-town report.
void AddTownFields(CommandRecord& r, const CStadt& town)
{
    Add16(r, 12, static_cast<std::uint16_t>(town.mood));
    Add16(r, 14, static_cast<std::uint16_t>(town.moodTarget));
    Add16(r, 16, town.situation & 0x1FE);
    Add8(r, 18, town.shortageDays);
}

template <typename Each> void ForEachBattleShip(Each each)
{
    for (std::uint16_t b = 0; b < World::GetBattleCount(); ++b)
    {
        const auto* battle = dynamic_cast<const SeaBattleBase*>(World::GetBattle(b));
        if (battle == nullptr)
            continue;
        for (std::uint32_t slot = 0; slot < SeaBattleBase::SlotCount; ++slot)
        {
            if (const BattleShip* ship = battle->GetShip(slot))
                each(b, slot, *ship);
        }
    }
}

// ---- Type 84: six area reports.
void ReportTowns(CommandRecord& r)
{
    Begin(r, SysCmdSyncStepA);
    for (std::uint8_t t = 0; t < World::GetTownCount(); ++t)
    {
        const CStadt* town = World::GetStadt(t);
        if (town == nullptr)
            continue;
        r.a1 += town->population;
        r.a2 += StockSum(*town);
        AddTownFields(r, *town);
    }
    r.SetU8(19, OwnClientNumber());
    Send(r);
}

void ReportShips(CommandRecord& r)
{
    Begin(r, SysCmdSyncStepA + 1);
    std::size_t size = 0;
    if (const auto live = LiveShips(size))
    {
        r.SetU16(10, static_cast<std::uint16_t>(size));
        for (std::size_t i = size; i-- > 0;)
        {
            if (!live[i])
                continue;
            const CSchiff& s = *World::GetSchiff(static_cast<std::uint16_t>(i));
            r.a1 += static_cast<std::uint32_t>(s.hull);
            Add16(r, 8, s.state);
            Add16(r, 12, 1);
            Add16(r, 14, s.cannons);
            Add8(r, 16, s.fullCannons ? 1 : 0);
            Add8(r, 17, s.fullCrew ? 1 : 0);
            Add8(r, 18, s.type);
        }
    }
    r.SetU8(19, OwnClientNumber());
    Send(r);
}

void ReportConvoys(CommandRecord& r)
{
    Begin(r, SysCmdSyncStepA + 2);
    std::size_t size = 0;
    if (const auto live = LiveConvoys(size))
    {
        for (std::size_t i = size; i-- > 0;)
        {
            const CKonvoi* c = live[i] ? World::GetKonvoi(static_cast<std::uint16_t>(i)) : nullptr;
            if (c == nullptr)
                continue;
            r.a1 += CargoSum(*c, 1000);
            r.a2 += WeaponSum(*c);
            Add16(r, 14, c->crew);
            Add8(r, 16, c->state);
            Add8(r, 17, c->order.kind);
            Add8(r, 18, CaptainCount(*c));
            Add8(r, 19, static_cast<std::uint32_t>(c->morale) >> 16);
        }
    }
    r.SetU16(12, OwnClientNumber());
    Send(r);
}

void ReportTraders(CommandRecord& r)
{
    Begin(r, SysCmdSyncStepA + 3);
    std::uint64_t reputation = 0;
    for (std::uint16_t t = 0; t < World::GetHaendlerCount(); ++t)
    {
        const CHaendler* trader = World::GetHaendler(t);
        if (trader == nullptr)
            continue;
        for (const FixedPoint16& value : trader->reputation)
            reputation += static_cast<std::uint64_t>(static_cast<std::int64_t>(value.IntPart()));
        r.a3 += static_cast<std::uint32_t>(trader->money);
        Add16(r, 16, static_cast<std::uint16_t>(trader->rankPoints.IntPart()));
        Add8(r, 18, KontorCount(*trader));
    }
    r.a1 = static_cast<std::uint32_t>(reputation);
    r.a2 = static_cast<std::uint32_t>(reputation >> 32);
    r.SetU8(19, OwnClientNumber());
    Send(r);
}

void ReportSeaObjects(CommandRecord& r)
{
    Begin(r, SysCmdSyncStepA + 4);
    std::uint32_t count = 0;
    std::size_t steps = 0;
    for (const SeaObject* o = g_SeaList.nextInList; o != nullptr && steps++ < ChainGuard; o = o->nextInList)
    {
        ++count;
        r.a1 += static_cast<std::uint32_t>(o->x.Raw());
        r.a2 += static_cast<std::uint32_t>(o->y.Raw());
        r.a3 += o->effectiveSpeed;
    }
    r.SetU16(16, static_cast<std::uint16_t>(count));
    r.SetU8(19, OwnClientNumber());
    Send(r);
}

void ReportRandomAndBattles(CommandRecord& r)
{
    Begin(r, SysCmdSyncStepA + 5);
    SimRandom& random = GetNetGame().GetRandom();
    r.a2 = random.Next();
    r.SetU16(12, static_cast<std::uint16_t>(random.GetUnusedCount()));
    r.SetU8(14, OwnClientNumber());
    ForEachBattleShip(
        [&r](std::uint16_t, std::uint32_t, const BattleShip& s)
        {
            r.a1 += std::uint32_t{s.heading} + s.target + s.startCrew + s.pendingHullDamage + s.pendingSailDamage +
                    s.battleIndex;
        });
    Send(r);
}

void SyncStateA(CommandRecord& r)
{
    static constexpr void (*Reports[ReportCount84])(CommandRecord&) = {
        &ReportTowns, &ReportShips, &ReportConvoys, &ReportTraders, &ReportSeaObjects, &ReportRandomAndBattles};
    for (auto report : Reports)
        report(r);
}

// ---- Type 86: reports per object, of the code in a1.
void ReportEachTown(CommandRecord& r)
{
    for (std::uint8_t t = 0; t < World::GetTownCount(); ++t)
    {
        const CStadt* town = World::GetStadt(t);
        if (town == nullptr)
            continue;
        Begin(r, ReportTownsDetail);
        r.a1 = town->population;
        r.a2 = StockSum(*town);
        AddTownFields(r, *town);
        r.SetU8(19, t);
        Send(r);
    }
}

void ReportEachShip(CommandRecord& r)
{
    std::size_t size = 0;
    const auto live = LiveShips(size);
    if (!live)
        return;
    for (std::size_t i = size; i-- > 0;)
    {
        if (!live[i])
            continue;
        const CSchiff& s = *World::GetSchiff(static_cast<std::uint16_t>(i));
        Begin(r, ReportShipsDetail);
        r.a1 = static_cast<std::uint32_t>(s.hull);
        r.SetU16(8, s.state);
        r.SetU16(12, static_cast<std::uint16_t>(i));
        r.SetU16(14, s.cannons);
        r.SetU8(16, s.fullCannons ? 1 : 0);
        r.SetU8(17, s.fullCrew ? 1 : 0);
        r.SetU8(18, s.type);
        r.SetU8(19, s.crew);
        Send(r);
    }
}

void ReportEachConvoy(CommandRecord& r)
{
    std::size_t size = 0;
    const auto live = LiveConvoys(size);
    if (!live)
        return;
    for (std::size_t i = size; i-- > 0;)
    {
        const CKonvoi* c = live[i] ? World::GetKonvoi(static_cast<std::uint16_t>(i)) : nullptr;
        if (c == nullptr)
            continue;
        Begin(r, ReportConvoysDetail);
        r.a1 = CargoSum(*c, 1);
        r.a2 = WeaponSum(*c);
        r.SetU16(12, static_cast<std::uint16_t>(i));
        r.SetU16(14, c->crew);
        r.SetU8(16, c->state);
        r.SetU8(17, c->order.kind);
        r.SetU8(18, static_cast<std::uint8_t>(CaptainCount(*c)));
        r.SetU8(19, c->GetMoraleLevel());
        Send(r);
    }
}

void ReportTableSizes(CommandRecord& r)
{
    Begin(r, ReportSizes);
    r.SetU16(4, World::GetSchiffTableSize());
    r.SetU16(6, World::GetKonvoiTableSize());
    r.SetU16(8, World::GetCaptainTableSize());
    r.SetU16(10, World::GetPirateIslandCount());
    r.SetU16(12, World::GetKontorTableSize());
    r.SetU16(14, World::GetNPCTableSize());
    r.SetU16(16, World::GetAutoorderTableSize());
    r.SetU16(18, World::GetBattleCount());
    Send(r);
}

void ReportRandomState(CommandRecord& r)
{
    const SimRandom& random = GetNetGame().GetRandom();
    const auto state = random.GetStateWords();
    Begin(r, ReportRandomDetail);
    r.a1 = static_cast<std::uint32_t>(random.GetUnusedCount());
    r.a2 = state[0] + state[100] + state[200];
    r.a3 = state[250] + state[350] + state[450];
    r.a4 = state[554] + state[574] + state[614];
    Send(r);
}

void ReportEachBattleShip(CommandRecord& r)
{
    ForEachBattleShip(
        [&r](std::uint16_t battle, std::uint32_t slot, const BattleShip& s)
        {
            const std::uint32_t place = (std::uint32_t{battle} * 256 + slot) * 256;
            Begin(r, ReportBattleShipA);
            r.a1 = (place + s.GetHeadingByte()) * 256 + s.flags;
            r.a2 = (std::uint32_t{s.startCrew} << 16) + s.pendingHullDamage;
            r.a3 = static_cast<std::uint32_t>(s.x);
            r.a4 = static_cast<std::uint32_t>(s.y);
            Send(r);
            Begin(r, ReportBattleShipB);
            r.a1 = place + ((std::uint32_t{s.sail} << 8) | s.ammunition);
            r.a2 = static_cast<std::uint32_t>(s.steerX) * 65536 + static_cast<std::uint16_t>(s.steerY);
            r.a3 = std::uint32_t{s.GetHeadingByte()} * 65536 + s.target;
            r.a4 = 0;
            Send(r);
        });
}

void SyncStateB(CommandRecord& r)
{
    switch (r.a1)
    {
    case ReportTownsDetail:
        ReportEachTown(r);
        break;
    case ReportShipsDetail:
        ReportEachShip(r);
        break;
    case ReportConvoysDetail:
        ReportEachConvoy(r);
        break;
    case ReportSizes:
        ReportTableSizes(r);
        break;
    case ReportRandomDetail:
        ReportRandomState(r);
        break;
    case ReportBattleShipA:
        ReportEachBattleShip(r);
        break;
    default: // 0x10016 and 0x10017 send nothing, and so does every code outside the reports
        break;
    }
}

// ---- Type 116: one piece of a player's first name (flag 0) or house name (flag 1).
void PlayerNames(CommandRecord& r)
{
    const std::size_t bytes = std::min<std::size_t>(r.GetU8(5), TextPieceBytes) & ~std::size_t{1};
    std::u16string piece;
    for (std::size_t at = 0; at < bytes; at += 2)
        piece.push_back(static_cast<char16_t>(r.GetU16(TextPieceOffset + at)));
    GetNetGame().KeepPlayerName(r.GetU8(4), r.GetU8(6), piece);
}
} // namespace

void IssueTextCommands(CommandRecord& record, std::uint8_t sender, CommandType type, const std::u16string& text,
                       std::uint8_t flag)
{
    const std::size_t length = 2 * text.size();
    for (std::size_t start = 0; start < length; start += TextPieceBytes)
    {
        const std::size_t bytes = std::min(TextPieceBytes, length - start);
        record.type = type;
        record.SetU8(4, sender);
        record.SetU8(5, static_cast<std::uint8_t>(bytes));
        record.SetU8(6, flag);
        // The unused tail of a short piece is cleared, so every machine carries the same record.
        for (std::size_t at = 0; at < TextPieceBytes; ++at)
            record.SetU8(TextPieceOffset + at, 0);
        for (std::size_t at = 0; at < bytes; at += 2)
            record.SetU16(TextPieceOffset + at, static_cast<std::uint16_t>(text[(start + at) / 2]));
        IssueCommand(record);
    }
}

void RegisterStateCheckCommands(CCommandTable& table)
{
    table.Set(CmdSyncStateA, &SyncStateA);
    table.Set(CmdSyncStateB, &SyncStateB);
    table.Set(CmdPlayerNames, &PlayerNames);
}
