// Mission opcodes for towns, nations, trading posts and prices.
//
// Fields the rows name by role, as the records hold them:
//
// | role                                   | field                                  |
// |----------------------------------------|----------------------------------------|
// | town: two further per-ware values      | `incoming`, `popConsumption`           |
// | town: size value (173)                 | `population`                           |
// | town: defence value (223)              | `strengthLevel` read as signed         |
// | town: value with floor 0 (318)         | `amenities`                            |
// | town: nation-bit byte (279)            | `roleBits`                             |
// | town: third bit word (389)             | the business mask (`SetBusinessAllowed`) |
// | town: two nation-bit words (355)       | `nationWords`, a field of their own    |
// | town: first and second 8.8 value       | `mood`, `moodTarget`; level `moodLevel` |
// | town: signed byte (390)                | `shortageWare`                         |
// | town: signed byte B (286)              | `levelHold`                            |
// | town: byte only missions set (230)     | `spareByte`                            |
// | nation: three statistic blocks         | `consumption`, `production`, `stock`   |
// | nation: flag word (353, 354)           | `transportExclusions` (bits 0-3 wares)  |
// | post: first 16-bit value (310)         | `ownIndex`                             |
// | post: second link (312)                | `nextInTown`                           |
// | post: byte (314)                       | `mode`                                 |
// | post: second 16-bit value (220, 346)   | `storageCapacity` (400 per office)     |
// | post: signed 16-bit value (345)        | `storageUsed`                          |
// | post: first building (149)             | `firstBusiness`                        |
// | business: two 16-bit values (153)      | `workers`, `finishedPlaces`            |

#include "Gewerbe.h"
#include "Haendler.h"
#include "Kontor.h"
#include "Konvoi.h"
#include "MissionInstance.h"
#include "MissionOpcodes.h"
#include "Nachricht.h"
#include "NachrichtenListe.h"
#include "Nation.h"
#include "Stadt.h"
#include "World.h"

#include <cstdint>

namespace NMissionOpcodes
{
namespace
{
// Ware operands are checked against one of two limits: 20 admits indices 0 to 19, while 19 stops
// at index 18. The stock and weekly total opcodes use the wider limit, the price stages and a
// post's stock query the narrower one.
constexpr int Wares = 20;
constexpr int Goods = 19;

// Operands are signed 32-bit values, so the range test has to come before the narrowing cast.
// Without it an operand of 256 would turn into town 0. Callers treat a null return as "no such
// town".
CStadt* TownAtOperand(std::int32_t index)
{
    return index >= 0 && index < World::GetTownCount() ? World::GetStadt(static_cast<std::uint8_t>(index)) : nullptr;
}

CNation* NationAt(std::int32_t index)
{
    return index >= 0 && index < World::NationCount ? World::GetNation(static_cast<std::uint8_t>(index)) : nullptr;
}

// Also used to test links between posts: a link that does not index the table comes back as null,
// which the opcodes then report as -1.
CKontor* PostAt(std::int32_t index)
{
    return index >= 0 && index < World::GetKontorTableSize() ? World::GetKontorByIndex(static_cast<std::uint16_t>(index))
                                                             : nullptr;
}

CHaendler* TraderOfTownOperand(std::int32_t index)
{
    return index >= 0 && index < World::GetHaendlerCount() ? World::GetHaendler(static_cast<std::uint16_t>(index))
                                                           : nullptr;
}

bool IsWare(std::int32_t ware, int below)
{
    return ware >= 0 && ware < below;
}

// A stock changed by a signed amount that never goes below 0.
std::int32_t AddWithFloor(std::int32_t value, std::int32_t d)
{
    // The sum is formed in 64 bits so that the sign test sees the true result. A stock of 5
    // changed by -8 gives -3 and is stored as 0, and two large negative values cannot wrap round
    // to a positive stock first.
    const std::int64_t sum = std::int64_t{value} + d;
    return sum < 0 ? 0 : static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(sum)));
}

// The trader's post in the town; for an invalid town every post of the trader.
template <class Step> void ForEachPost(std::int32_t trader, std::int32_t town, Step step)
{
    // An invalid trader ends the walk before any step runs, so callers keep the start values of
    // their counters.
    CHaendler* house = TraderOfTownOperand(trader);
    if (house == nullptr)
        return;
    if (TownAtOperand(town) != nullptr)
    {
        if (CKontor* post = World::GetKontor(static_cast<std::uint16_t>(trader), static_cast<std::uint8_t>(town), false))
            step(*post);
        // A valid town settles the question even when the trader has no post there: the step then
        // runs zero times. Falling through would wrongly visit the posts in all other towns.
        return;
    }
    std::uint32_t steps = 0;
    // The link to the next post is read after the step has run, so a step must not remove the post
    // or change its nextOfTrader. The walk ends at the first index that yields no post.
    for (std::uint16_t p = house->firstKontor; CKontor* post = World::GetKontorByIndex(p); p = post->nextOfTrader)
    {
        // Caps the walk at the table size, so a chain that loops back on itself still ends. With a
        // table of 3, the fourth pass breaks out before its step.
        if (++steps > World::GetKontorTableSize())
            break;
        step(*post);
    }
}

// Counts by way of ForEachPost, so an invalid town means the trader's buildings in every town
// where he has a post. A kind of -1 matches every building; an invalid trader gives 0.
std::int32_t CountBuildings(std::int32_t trader, std::int32_t town, std::int32_t kind)
{
    std::int32_t count = 0;
    ForEachPost(trader, town,
                [&](const CKontor& post)
                {
                    // The post holds just the index of its first building. The records sit in the
                    // town's own list, so the post's town has to be resolved first.
                    const CStadt* stadt = World::GetStadt(post.town);
                    if (stadt == nullptr)
                        return;
                    std::size_t steps = 0;
                    // The chain is made of indices into the town's list, and an index at or past
                    // its size ends it. That test also keeps each access inside the list.
                    for (std::uint16_t e = post.firstBusiness; e < stadt->buildings.size(); e = stadt->buildings[e].next)
                    {
                        // No chain can hold more buildings than the list has, so a longer walk
                        // must be a loop and is cut off here.
                        if (++steps > stadt->buildings.size())
                            break;
                        if (kind == -1 || stadt->buildings[e].type == kind)
                            ++count;
                    }
                });
    return count;
}

std::int32_t BusinessRatio(std::int32_t trader, std::int32_t town, std::int32_t kind)
{
    std::uint16_t first = 0;
    std::uint16_t second = 0;
    ForEachPost(trader, town,
                [&](const CKontor& post)
                {
                    // The list is only borrowed here: each business stays owned by the link before
                    // it, and the walk ends at the null link.
                    for (const CGewerbe* b = post.businesses.get(); b != nullptr; b = b->next.get())
                        if (kind == -1 || b->kind == kind)
                        {
                            // Both sums are held at 16 bits and cast back after each addition, so
                            // they run modulo 65536 across all posts visited.
                            first = static_cast<std::uint16_t>(first + b->workers);
                            second = static_cast<std::uint16_t>(second + b->finishedPlaces);
                        }
                });
    // The fixed 100 answers every case with nothing to divide by: an invalid trader, no post, no
    // business of the kind, or none with finished places.
    return second == 0 ? 100 : first / second;
}

// How well a nation's towns hold a ware against their price stages, 0 to 400. A first stage that sums to 0 (a
// nation without towns) gives 0 rather than a division by zero.
std::int32_t SupplyLevel(const CNation& nation, std::uint32_t ware)
{
    std::int64_t total = 0;
    std::int64_t s[4] = {};
    std::uint32_t steps = 0;
    // Stock and all four stages are summed over the whole nation first and compared afterwards, so
    // a surplus in one town makes up for a shortage in another.
    for (std::uint8_t t = nation.firstTown; const CStadt* town = World::GetStadt(t); t = town->nextOfNation)
    {
        if (++steps > CStadt::MaxTowns)
            break;
        total += town->stock.amount[ware];
        for (int i = 0; i < 4; ++i)
            s[i] += town->thresholds[ware][static_cast<std::size_t>(i)];
    }
    // Gives the position inside a stage as a whole percentage, rounded towards 0. Two stages with
    // equal sums have a span of 0, which must not reach the division.
    const auto part = [](std::int64_t over, std::int64_t span) { return span == 0 ? 0 : over * 100 / span; };
    std::int64_t level = 0;
    // The stages are tested from the top down, so each branch may rely on the total not exceeding
    // the stage above. With sums 100, 200, 300 and 500, a total of 350 lies 50 into a span of 200
    // and gives 300 + 25 = 325. A total of exactly 300 falls to the branch below and gives 200 +
    // 100 = 300, so the scale has no jump there.
    if (total > s[3])
        level = 400;
    else if (total > s[2])
        level = 300 + part(total - s[2], s[3] - s[2]);
    else if (total > s[1])
        level = 200 + part(total - s[1], s[2] - s[1]);
    else if (total > s[0])
        level = 100 + part(total - s[0], s[1] - s[0]);
    else
        level = part(total, s[0]);
    return static_cast<std::int32_t>(level);
}

void SetRelation(std::int32_t a, std::int32_t b, std::int32_t relation, std::int32_t lock)
{
    // Both nations must exist before anything is changed; otherwise neither the relation nor the
    // alliance is touched and no message goes out.
    CNation* first = NationAt(a);
    if (first == nullptr || NationAt(b) == nullptr)
        return;
    const auto na = static_cast<std::uint8_t>(a);
    const auto nb = static_cast<std::uint8_t>(b);
    // News goes to all traders only when the requested relation differs from the present one, so a
    // mission that repeats the opcode does not repeat the message.
    if (first->GetRelation(nb) != relation)
    {
        // Reduces the operand to 0, 1 or 2. The unsigned cast keeps negative operands in that
        // range too: 4 becomes 1, and -1 is read as 4294967295, which leaves 0.
        const auto value = static_cast<std::uint8_t>(static_cast<std::uint32_t>(relation) % 3);
        World::SetNationRelation(na, nb, value);
        CNachricht message = CNachricht::RelationNews(na, nb, value);
        CNachrichtenListe::Get().Add(CNachrichtenListe::AllTraders, message);
    }
    // Runs even when the relation stayed the same, so the opcode can change the alliance alone.
    // Only a lock operand of exactly 1 sets it; any other value clears it.
    World::SetAlliance(na, nb, lock == 1);
}
} // namespace

// Carries out one opcode. The operands arrive in x.a, and put takes a destination operand and a
// value, so a case ends by returning put once its results are written. Queries with a bad index
// mostly write a fallback such as 0 or -1, while opcodes that change something skip the change
// without reporting it. The last group works on trading posts and reads the first operand as a
// trader or a post instead.
Outcome Towns(std::uint32_t op, const Operands& x)
{
    const std::int32_t* a = x.a;
    Results put(x);
    // The first operand is resolved both as a town and as a nation before the opcode is known.
    // Small numbers can be valid as both, so each case must use the pointer that fits its meaning,
    // and either may be null.
    CStadt* town = TownAtOperand(a[0]);
    CNation* nation = NationAt(a[0]);
    const std::uint16_t slot = x.instance.slotId;
    switch (op)
    {
    case 157: return put(a[0], World::GetTownCount());
    // An invalid town writes neither coordinate, so both destinations keep what they held before.
    case 327: return town ? put(a[1], town->WholeX())(a[2], town->WholeY()) : put;
    case 183:
        return put(a[2], town && IsWare(a[1], Wares) ? town->stock.amount[static_cast<std::size_t>(a[1])] : -1);
    case 182:
        if (town && IsWare(a[1], Wares))
        {
            std::int32_t& stock = town->stock.amount[static_cast<std::size_t>(a[1])];
            stock = AddWithFloor(stock, a[2]);
        }
        return put;
    case 298:
        if (!town)
            return put;
        // Two kinds of bad input differ here: an invalid town leaves the destination alone, while
        // a bad ware or a stage outside 0 to 3 writes -1.
        return put(a[3], IsWare(a[1], Goods) && a[2] >= 0 && a[2] <= 3
                             ? town->thresholds[static_cast<std::size_t>(a[1])][static_cast<std::size_t>(a[2])]
                             : -1);
    case 299:
    {
        if (!town)
            return put;
        // Converting the operand before its range test is harmless, because w is used as an index
        // only in the branch where the ware is valid.
        const auto w = static_cast<std::size_t>(a[1]);
        return put(a[2], IsWare(a[1], Goods) ? static_cast<std::int32_t>(static_cast<std::uint32_t>(
                                                   town->incoming[w] + static_cast<std::uint32_t>(town->popConsumption[w])))
                                             : -1);
    }
    case 317:
        if (town && a[1] >= 0 && a[1] < CStadt::WeaponCount)
        {
            std::int32_t& stock = town->weapons[static_cast<std::size_t>(a[1])];
            stock = AddWithFloor(stock, a[2]);
        }
        return put;
    case 173:
        // The fallback is written first and overwritten when the town exists. Many cases below use
        // this pattern, so the destination never keeps an old value after a failed query.
        put(a[1], 0);
        return town ? put(a[1], town->population) : put;
    case 223:
        put(a[1], 0);
        // The 16 bits are read as signed, so a stored 0xFFFF reaches the mission as -1 and not as
        // 65535.
        return town ? put(a[1], static_cast<std::int16_t>(town->strengthLevel)) : put;
    case 318:
        if (town)
            town->amenities = static_cast<std::uint16_t>(AddWithFloor(town->amenities, a[1]) & 0xFFFF);
        return put;
    case 175:
        put(a[1], 0);
        return town ? put(a[1], town->GetPopulationRoom()) : put;
    case 174:
        put(a[1], 0);
        return town ? put(a[1], town->moodLevel) : put;
    case 386: return put(a[1], town ? NMissionFixed::From88(town->mood) : 0);
    case 387: return put(a[1], town ? NMissionFixed::From88(town->moodTarget) : 0);
    case 388:
        if (town)
        {
            town->mood = NMissionFixed::To88(a[1]);
            // The level is a separate field that opcode 174 reads directly, so it has to be
            // brought up to date after the mood is overwritten.
            town->UpdateMoodLevel();
        }
        return put;
    // Read as a signed byte, so a stored 255 is reported as -1. An invalid town gives 0, which is
    // also a possible stored value.
    case 390: return put(a[1], town ? static_cast<std::int8_t>(town->shortageWare) : 0);
    case 286: return put(a[1], town ? static_cast<std::int8_t>(town->levelHold) : 0);
    case 230:
        if (town)
            town->spareByte = static_cast<std::uint8_t>(a[1]);
        return put;
    case 144: return town ? put(a[1], static_cast<std::int8_t>(town->nation)) : put;
    case 279:
        if (!town)
            return put;
        // Moves the nation's bit to the lowest place and masks the rest: with a byte of 6, nation
        // 1 gives 1 and nation 0 gives 0. A nation out of range gives -1, apart from both answers.
        return put(a[2], a[1] >= 0 && a[1] < World::NationCount ? (town->roleBits >> a[1]) & 1 : -1);
    case 355:
    {
        // No field of the town's record plays this part: the words are the town's own, 0 unless set.
        put(a[2], 0);
        if (!town || a[1] < 0 || a[1] >= 16)
            return put;
        const auto bit = static_cast<std::uint32_t>(a[1]);
        // The first word takes precedence: a nation whose bit is set in both words gives 2. A bit
        // in the second word alone gives 1, and neither leaves the 0 written above.
        if ((town->nationWords[0] >> bit & 1) != 0)
            return put(a[2], 2);
        return (town->nationWords[1] >> bit & 1) != 0 ? put(a[2], 1) : put;
    }
    case 389:
        // Accepts business numbers 0 to 14. An operand of exactly 1 allows the business, and every
        // other value forbids it.
        if (town && a[1] >= 0 && a[1] < 15)
            town->SetBusinessAllowed(static_cast<std::uint32_t>(a[1]), a[2] == 1);
        return put;
    case 171:
        put(a[2], 0);
        // One shared bit is enough. With a mask of 6 and a situation of 2 the answer is 1, so a
        // mission cannot use this to ask whether all bits are set.
        return town ? put(a[2], (town->situation & static_cast<std::uint32_t>(a[1])) != 0 ? 1 : 0) : put;
    case 351:
        if (town)
            town->SetSituationFlags(static_cast<std::uint32_t>(a[1]));
        return put;
    case 352:
        if (town)
            town->ClearSituationFlags(static_cast<std::uint32_t>(a[1]));
        return put;
    case 221:
        put(a[2], 0);
        return town && a[1] >= 0 ? put(a[2], static_cast<std::int32_t>(town->GetExportQuota(static_cast<std::uint32_t>(a[1]))))
                                 : put;
    case 222:
        return put(a[2], town && World::SetTownNation(static_cast<std::uint8_t>(a[0]), static_cast<std::uint8_t>(a[1]))
                             ? 1
                             : 0);
    case 129:
        return put(a[2], town && a[1] >= 0 && a[1] < World::GetHaendlerCount()
                             ? static_cast<std::int32_t>(town->CountIdleConvoys(static_cast<std::uint16_t>(a[1])))
                             : 0);
    case 234:
        put(a[1], -1);
        // The town's first convoy link is passed on only if it leads to a live convoy; otherwise
        // the -1 stays.
        return town && World::GetLiveKonvoi(town->firstKonvoi) ? put(a[1], town->firstKonvoi) : put;
    case 350:
        put(a[1], -1);
        return town ? put(a[1], static_cast<std::int16_t>(town->governor)) : put;
    case 224:
        if (town)
            town->AddEventWatch(static_cast<std::uint32_t>(a[1]), slot);
        return put;
    case 225:
        if (town)
            town->RemoveEventWatch(static_cast<std::uint32_t>(a[1]), slot);
        return put;
    case 210:
        return put(a[2], town && TownAtOperand(a[1]) ? World::GetTownDistance(static_cast<std::uint8_t>(a[0]),
                                                                        static_cast<std::uint8_t>(a[1]))
                                              : 0);
    case 356:
        // The 16-bit result is read as signed, so 0xFFFF becomes -1, the same answer an invalid
        // town gets.
        return put(a[2], town ? static_cast<std::int16_t>(World::ScheduleTownReset(static_cast<std::uint8_t>(a[0]),
                                                                                    static_cast<std::uint8_t>(a[1])))
                              : -1);
    case 357:
        return put(a[2], town ? static_cast<std::int16_t>(World::StartTownCrisis(static_cast<std::uint8_t>(a[0]),
                                                                                  static_cast<std::uint8_t>(a[1])))
                              : -1);

    // Nations
    case 184:
        put(a[1], 0);
        return nation ? put(a[1], static_cast<std::int32_t>(nation->CountTowns())) : put;
    case 288:
    case 287:
    {
        // A valid nation answers for itself. Any other index is not an error here but asks for the
        // sum over all nations.
        if (nation)
            return put(a[1], static_cast<std::int32_t>(op == 288 ? nation->CountFlaggedTowns() : nation->CountConvoys()));
        std::uint32_t sum = 0;
        for (std::uint8_t n = 0; n < World::NationCount; ++n)
            sum += op == 288 ? World::GetNation(n)->CountTowns() : World::GetNation(n)->CountConvoys();
        return put(a[1], static_cast<std::int32_t>(sum));
    }
    case 289: return put(a[1], nation ? static_cast<std::int16_t>(nation->firstKonvoi) : -1);
    case 172:
        put(a[2], -1);
        if (!nation)
            return put;
        return put(a[2], a[1] >= 0 && a[1] < World::NationCount
                             ? static_cast<std::int8_t>(nation->GetRelation(static_cast<std::uint8_t>(a[1])))
                             : -1);
    case 349: SetRelation(a[0], a[1], a[2], a[3]); return put;
    case 353:
        if (nation)
            nation->transportExclusions |= static_cast<std::uint32_t>(a[1]);
        return put;
    case 354:
        if (nation)
            nation->transportExclusions &= ~static_cast<std::uint32_t>(a[1]);
        return put;
    case 196:
    {
        put(a[4], -1);
        if (!nation)
            return put;
        const auto& block = a[1] == 0 ? nation->consumption : nation->production;
        const auto sum = [&](int from, int to)
        {
            std::uint32_t s = 0;
            for (int i = from; i <= to; ++i)
                s += block[static_cast<std::size_t>(i)];
            return static_cast<std::int32_t>(s);
        };
        // A valid single ware wins over the group operand. The group counts only when the ware is
        // out of range: 2 sums wares 10 to 14, 3 sums 15 to 18, and any other group leaves the -1.
        if (a[3] >= 0 && a[3] < Wares)
            return put(a[4], static_cast<std::int32_t>(block[static_cast<std::size_t>(a[3])]));
        if (a[2] == 2)
            return put(a[4], sum(10, 14));
        if (a[2] == 3)
            return put(a[4], sum(15, 18));
        return put;
    }
    case 366:
        put(a[2], -1);
        return nation && IsWare(a[1], Goods) ? put(a[2], static_cast<std::int32_t>(nation->stock[static_cast<std::size_t>(a[1])]))
                                             : put;
    case 197:
        return put(a[2], nation && IsWare(a[1], Wares) ? SupplyLevel(*nation, static_cast<std::uint32_t>(a[1])) : -1);

    // Trading posts, businesses and prices
    case 310:
    {
        if (!TraderOfTownOperand(a[0]))
            return put(a[2], -1);
        if (TownAtOperand(a[1]))
        {
            // A valid town without a post of this trader gives -1. Only an invalid town operand
            // asks for the trader's first post, the start of the chain that opcode 311 follows.
            const CKontor* post =
                World::GetKontor(static_cast<std::uint16_t>(a[0]), static_cast<std::uint8_t>(a[1]), false);
            return put(a[2], post ? post->ownIndex : -1);
        }
        const std::uint16_t first = TraderOfTownOperand(a[0])->firstKontor;
        // The link is checked against the table, so a trader without posts gives -1 and not the
        // raw end mark.
        return put(a[2], PostAt(first) ? first : -1);
    }
    case 311:
    {
        const CKontor* post = PostAt(a[0]);
        return put(a[1], post && PostAt(post->nextOfTrader) ? post->nextOfTrader : -1);
    }
    case 312:
    {
        const CKontor* post = PostAt(a[0]);
        return put(a[1], post && PostAt(post->nextInTown) ? post->nextInTown : -1);
    }
    case 313: return put(a[1], PostAt(a[0]) ? static_cast<std::int8_t>(PostAt(a[0])->town) : -1);
    case 314: return put(a[1], PostAt(a[0]) ? static_cast<std::int8_t>(PostAt(a[0])->mode) : -1);
    case 347:
        put(a[2], 0);
        return PostAt(a[0]) && IsWare(a[1], Goods) ? put(a[2], PostAt(a[0])->stock.amount[static_cast<std::size_t>(a[1])])
                                                   : put;
    case 315:
        if (CKontor* post = PostAt(a[0]); post && IsWare(a[1], Wares))
        {
            // Additions go through AddGoods, which also receives the fourth operand. Removals
            // lower the stock directly, stop at 0 and ignore that operand: taking 10 from a stock
            // of 4 leaves 0.
            if (a[2] > 0)
                post->AddGoods(static_cast<std::uint32_t>(a[1]), a[2], a[3]);
            else
            {
                std::int32_t& stock = post->stock.amount[static_cast<std::size_t>(a[1])];
                stock = AddWithFloor(stock, a[2]);
            }
        }
        return put;
    case 220:
    case 345:
    case 346:
    {
        put(a[2], 0);
        const CKontor* post = TraderOfTownOperand(a[0]) && TownAtOperand(a[1])
                                  ? World::GetKontor(static_cast<std::uint16_t>(a[0]), static_cast<std::uint8_t>(a[1]), false)
                                  : nullptr;
        if (!post)
            return put;
        if (op == 220)
            return put(a[2], post->storageCapacity);
        if (op == 345)
            return put(a[2], static_cast<std::int16_t>(post->storageUsed));
        // Turns capacity back into a number of offices: at 400 per office, a capacity of 1200
        // gives 3.
        return put(a[2], post->storageCapacity / CKontor::StoragePerOffice);
    }
    case 149: return put(a[3], 0)(a[3], CountBuildings(a[0], a[1], a[2]));
    case 153: return put(a[3], 100)(a[3], BusinessRatio(a[0], a[1], a[2]));
    case 401:
    case 402:
    {
        // The first operand is the town and the second the trader, the reverse of the post opcodes
        // above. An invalid town costs 0.
        if (!town)
            return put(a[4], 0);
        const auto ware = static_cast<std::uint32_t>(a[2]);
        const auto at = static_cast<std::uint32_t>(a[0]);
        const auto trader = static_cast<std::uint16_t>(a[1]);
        return put(a[4], op == 401 ? CStadt::GetGoodsBuyPrice(ware, at, a[3], trader, 0)
                                   : CStadt::GetGoodsSellPrice(ware, at, a[3], trader, 0));
    }
    // Tells the caller that no case here took the opcode, which differs from a known opcode that
    // changed nothing.
    default: return Outcome::Unknown;
    }
}
} // namespace NMissionOpcodes
