// Mission opcodes for traders, ranks and reputation.
//
// Trader fields the rows name by role, as the trader record holds them:
//
// | role                          | field                         |
// |-------------------------------|-------------------------------|
// | player mark                   | `kind` (0 a player's house)   |
// | signed 8-bit field (113)      | `settingC`                    |
// | byte of opcode 192            | `settingD`                    |
// | flag word (229)               | `eventFlags`                  |
// | ware mask (158, 246)          | `reportBits`                  |
// | mission counter               | `cappedCounterLimit`          |
// | courted person (363)          | `spouse`                      |
// | statistics flag words         | `reservedE`, `reservedF`      |
// | statistics signed byte (397)  | `townsTaken`                  |

#include "FixedPoint16.h"
#include "Haendler.h"
#include "HaendlerStatistik.h"
#include "MissionInstance.h"
#include "MissionOpcodes.h"
#include "MissionProgram.h"
#include "NPC.h"
#include "Schiff.h"
#include "SimRandom.h"
#include "World.h"

#include <bit>

namespace NMissionOpcodes
{
namespace
{
// The index is tested as a signed 32-bit value before it is cut to 16 bits, so an operand such as
// 65536 gives null and does not turn into trader 0.
CHaendler* TraderAtOperand(std::int32_t index)
{
    return index >= 0 && index < World::GetHaendlerCount() ? World::GetHaendler(static_cast<std::uint16_t>(index))
                                                           : nullptr;
}

// Keeps the low byte and reads it as signed, so 200 becomes -56 and 256 becomes 0.
std::int32_t TraderSigned8(std::uint32_t value)
{
    return static_cast<std::int8_t>(static_cast<std::uint8_t>(value));
}

// Adding as unsigned makes an overflow wrap round, where a signed addition would be undefined
// behaviour.
std::int32_t Add32(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

bool IsNation(std::int32_t nation)
{
    return nation >= 0 && nation < CHaendler::NationCount;
}

// The reputation change of opcodes 227 and 118: the low byte of the points as a signed byte, in whole points.
void ChangeReputationByByte(CHaendler& trader, std::uint32_t nation, std::int32_t points)
{
    trader.ChangeReputation(nation, TraderSigned8(static_cast<std::uint32_t>(points)) * 65536);
}

void RewardRankPoints(const Operands& x, CHaendler& trader)
{
    const FixedPoint16 points = FixedPoint16::FromInt(static_cast<std::int16_t>(x.a[1]));
    // The factor is half the rank plus 1 in fixed point, so higher ranks gain more from the same
    // reward. At rank 3 it is 2.5, and 10 points become 25.
    const std::int32_t factor = NMissionFixed::AddInt(NMissionFixed::Ratio(trader.GetRank(), 2), 1);
    trader.AddRankPoints(FixedPoint16::FromRaw(NMissionFixed::Multiply(points.Raw(), factor)));
    const std::uint8_t offer = x.instance.GetOfferType();
    // Rank points are granted for every offer type, but only types 2, 4 and 5 go on to change
    // reputation as well.
    if (offer != 2 && offer != 4 && offer != 5)
        return;
    // For those offers the mission's variable 1 must hold the index of a person. It is checked
    // against the table, since a mission can store any number there.
    const std::int32_t giver = x.instance.GetVariable(1);
    const CNPC* person =
        giver >= 0 && giver < World::GetNPCTableSize() ? World::GetNPC(static_cast<std::uint16_t>(giver)) : nullptr;
    // The person's nation receives the change, and one outside the table is skipped. The plain
    // operand is passed, not the amount raised by the rank factor.
    if (person != nullptr && person->nation < CHaendler::NationCount)
        ChangeReputationByByte(trader, person->nation, x.a[1]);
}

std::int32_t CountShips(const CHaendler& trader)
{
    std::int32_t count = 0;
    const std::uint16_t size = World::GetSchiffTableSize();
    // An index at or past the table size ends the chain, so a trader without ships gives 0. The
    // test on count stops a chain that loops back on itself.
    for (std::uint16_t s = trader.firstShip; s < size && count <= size; s = World::GetSchiff(s)->nextOfOwner)
        ++count;
    return count;
}

std::int32_t RandomPlayerTrader()
{
    std::int32_t found[8];
    std::uint32_t count = 0;
    // Gathers players in index order and stops at 8, the size of the array.
    for (std::uint16_t t = 0; t < World::GetHaendlerCount() && count < 8; ++t)
        if (World::GetHaendler(t)->kind == HAENDLER_KIND_PLAYER)
            found[count++] = t;
    if (count == 0)
        return -1;
    // A single player is returned without drawing a number, so the world's random sequence moves
    // on only when there is a real choice. A change here would shift later draws.
    if (count == 1)
        return found[0];
    return found[SimRandom::GetWorld().Next() % count];
}
} // namespace

// Carries out one opcode on the trader named by the first operand, or on his statistics. Queries
// mostly write a fallback first and overwrite it once the trader and the other operands prove
// valid. Opcodes that change something do nothing for an invalid trader and still count as
// handled.
Outcome Traders(std::uint32_t op, const Operands& x)
{
    const std::int32_t* a = x.a;
    Results put(x);
    CHaendler* trader = TraderAtOperand(a[0]);
    // Null when there is no trader, so the statistics opcodes below need to test this pointer
    // alone.
    CHaendlerStatistik* statistics = trader != nullptr ? trader->GetStatistics() : nullptr;
    // Opcodes 344 and 363 use just the low byte of the operand, so 259 means trader 3 there, while
    // the other cases take the full value.
    const auto byteTrader = [&]() { return TraderAtOperand(static_cast<std::uint8_t>(a[0])); };
    switch (op)
    {
    case 119:
        put(a[1], 0);
        return trader ? put(a[1], trader->money) : put;
    case 116:
        if (trader)
        {
            trader->money = Add32(trader->money, a[1]);
            // The same signed amount is booked as a reward after the money changes. Changing one
            // without the other would let the booked rewards drift from the money paid.
            trader->BookReward(a[1]);
        }
        return put;
    case 260: return put(a[2], trader && World::CanAfford(static_cast<std::uint8_t>(a[0]), a[1]) ? 1 : 0);
    case 114: return put(a[1], trader ? trader->GetRank() : -1);
    case 154:
        put(a[1], 0);
        // Drops the fraction of the fixed-point value: a raw 0x00038000, which is 3.5, is reported
        // as 3.
        return trader ? put(a[1], static_cast<std::uint16_t>(trader->rankPoints.Raw() >> 16)) : put;
    case 118:
        if (trader)
            RewardRankPoints(x, *trader);
        return put;
    case 252:
        put(a[1], 0);
        return trader ? put(a[1], static_cast<std::int32_t>(trader->RollRankAmount())) : put;
    case 152:
        put(a[2], 0);
        return trader && IsNation(a[1])
                   ? put(a[2], TraderSigned8(static_cast<std::uint32_t>(trader->GetReputation(static_cast<std::uint32_t>(a[1])))))
                   : put;
    case 151:
        put(a[2], 0);
        return trader && a[1] >= 0 && a[1] < World::GetTownCount()
                   ? put(a[2], trader->GetReputationInTown(static_cast<std::uint32_t>(a[1])))
                   : put;
    case 241:
        put(a[2], 0);
        return trader ? put(a[2], TraderSigned8(trader->GetReputationLevelInTown(static_cast<std::uint32_t>(a[1])))) : put;
    case 227:
        if (trader && IsNation(a[1]))
            ChangeReputationByByte(*trader, static_cast<std::uint32_t>(a[1]), a[2]);
        return put;
    case 233:
        put(a[3], 0);
        return trader && IsNation(a[1]) && IsNation(a[2])
                   ? put(a[3], trader->HasLetterOfMarque(static_cast<std::uint32_t>(a[1]),
                                                         static_cast<std::uint32_t>(a[2]))
                                   ? 1
                                   : 0)
                   : put;
    case 262:
        if (trader && IsNation(a[1]) && IsNation(a[2]))
            trader->BuyLetterOfMarque(static_cast<std::uint32_t>(a[1]), static_cast<std::uint32_t>(a[2]), a[3]);
        return put;
    case 209:
        put(a[2], 0);
        return trader && a[1] >= 0 ? put(a[2], trader->KnowsTown(static_cast<std::uint32_t>(a[1])) ? 1 : 0) : put;
    case 344:
    {
        put(a[2], 0);
        CHaendler* house = byteTrader();
        return house && a[1] >= 0 && a[1] < World::GetTownCount()
                   ? put(a[2], house->HasKontorIn(static_cast<std::uint32_t>(a[1])) ? 1 : 0)
                   : put;
    }
    case 251:
        put(a[2], 0);
        return trader && a[1] >= 0 ? put(a[2], trader->CanCourtDaughter(static_cast<std::uint32_t>(a[1])) ? 1 : 0)
                                   : put;
    case 363:
    {
        put(a[1], -1);
        CHaendler* house = byteTrader();
        return house ? put(a[1], static_cast<std::int16_t>(house->spouse)) : put;
    }
    case 150:
        put(a[1], 0);
        return trader ? put(a[1], trader->cappedCounterLimit) : put;
    case 336:
        if (trader)
            ++trader->cappedCounterLimit;
        return put;
    case 361:
        // The operand may be negative: a counter of 5 with -2 becomes 3. The sum is cut to the
        // counter's 16 bits.
        if (trader)
            trader->cappedCounterLimit = static_cast<std::uint16_t>(trader->cappedCounterLimit + a[1]);
        return put;
    // Packs both name numbers into one value: first name 2 and family name 7 give 2 * 256 + 7 =
    // 519.
    case 273: return put(a[1], trader ? trader->firstName * 256 + trader->familyName : 0);
    case 396:
        put(a[1], 4);
        return trader ? put(a[1], trader->homeNation) : put;
    case 113:
        put(a[1], 0);
        return trader ? put(a[1], TraderSigned8(trader->settingC)) : put;
    case 192:
        // The fallback is -1 here but 0 for opcode 113, so missions see a different answer for an
        // invalid trader.
        put(a[1], -1);
        return trader ? put(a[1], TraderSigned8(trader->settingD)) : put;
    case 229:
        put(a[2], 0);
        return trader ? put(a[2], (trader->eventFlags & static_cast<std::uint32_t>(a[1])) != 0 ? 1 : 0) : put;
    case 158:
        put(a[1], 0);
        // Counts the set bits among the lowest 20 only: 0x100003 gives 2, because bit 20 is masked
        // out. Opcode 246 returns the whole word without the mask.
        return trader ? put(a[1], std::popcount(trader->reportBits & 0xFFFFFu)) : put;
    case 246:
        put(a[1], 0);
        return trader ? put(a[1], static_cast<std::int32_t>(trader->reportBits)) : put;
    case 294:
        put(a[2], 0);
        return statistics ? put(a[2], (statistics->reservedE & static_cast<std::uint32_t>(a[1])) != 0 ? 1 : 0)
                          : put;
    case 295:
        // Bits are only added here, so a flag set by a mission stays set however often the opcode
        // runs. Opcode 294 tests the same word.
        if (statistics)
            statistics->reservedE |= static_cast<std::uint32_t>(a[1]);
        return put;
    case 300:
        put(a[2], 0);
        return statistics ? put(a[2], (statistics->reservedF & static_cast<std::uint32_t>(a[1])) != 0 ? 1 : 0)
                          : put;
    case 301:
        if (statistics)
            statistics->reservedF |= static_cast<std::uint32_t>(a[1]);
        return put;
    case 397:
        put(a[1], 0);
        return statistics ? put(a[1], TraderSigned8(statistics->townsTaken)) : put;
    case 148:
        put(a[1], 0);
        return trader ? put(a[1], CountShips(*trader)) : put;
    case 236:
        put(a[1], -1);
        return trader && World::GetLiveKonvoi(trader->firstKonvoi) ? put(a[1], trader->firstKonvoi) : put;
    // The first operand is the destination here, not a trader, so the pointer resolved from it
    // above has no meaning for this opcode.
    case 107: return put(a[0], RandomPlayerTrader());
    case 155:
    // Answers 0 whatever the operands are.
    case 156: return put(a[1], 0);
    case 247: return put(a[3], 0);
    case 226:
    case 253:
    // Accepted without writing a result, so the destinations keep their values and the caller does
    // not get Unknown.
    case 259: return put;
    default: return Outcome::Unknown;
    }
}
} // namespace NMissionOpcodes
