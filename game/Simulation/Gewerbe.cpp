/*
 * Runs one business kind of a trading post for a day and keeps the chain of its sister businesses
 * in the save. Workers first split into builders and producers; the producers' output passes the
 * rate, then the town's mood and permissions, and is cut to what the post's materials allow.
 * Produce moves goods and daily figures in the post and its town, while GetOutput and BookInputUse
 * work from the same tables without touching stored goods. Amounts are whole numbers, so the order
 * of multiplying and dividing decides the result.
 */
#include "Gewerbe.h"

#include "ByteReader.h"
#include "ByteWriter.h"
#include "Kontor.h"
#include "RecordGuard.h"
#include "Stadt.h"
#include "World.h"

#include <vector>

namespace
{
const char* const GewerbeSourceFile = "Simulation\\Gewerbe";
const char* const GewerbeSection = "Gewerbeliste";
constexpr std::uint8_t More = 127;
constexpr std::uint32_t SaltFishingBit = 0x80000;

enum : std::uint8_t
{
    SALZ = 6,
    HOLZ = 8,
    HANF = 9,
    FARBEN = 11,
    ZUCKER = 13,
    BAUMWOLLE = 14
};

// Units of output per worker and day before the rate factor.
constexpr std::int32_t OutputFactor[CGewerbe::KindCount] = {50, 40, 20, 20, 20, 40, 20, 40, 100, 10, 5, 20, 10, 30, 40};

// The raw materials of an output v: up to two wares with their amounts.
struct Materials
{
    std::uint8_t first = CGewerbe::NoMaterial;
    std::int32_t firstAmount = 0;
    std::uint8_t second = CGewerbe::NoMaterial;
    std::int32_t secondAmount = 0;
};

// Divisions round down, so a small output can need none of a ware: for kind 1 an output of 100
// takes 10 HANF and 25 SALZ, an output of 3 takes neither.
Materials MaterialsFor(std::uint8_t kind, std::int32_t v)
{
    switch (kind)
    {
    case 1:
        return {HANF, v / 10, SALZ, v / 4};
    case 2:
        return {SALZ, v / 4};
    case 4:
        return {ZUCKER, v, HOLZ, v};
    case 5:
        return {BAUMWOLLE, v, FARBEN, v / 2};
    case 6:
    case 7:
        return {HOLZ, v};
    default:
        return {};
    }
}

// Books a day's use of the materials into the post's and the town's records.
void BookUse(CKontor& post, CStadt* town, const Materials& m)
{
    for (const auto& [ware, amount] : {std::pair{m.first, m.firstAmount}, std::pair{m.second, m.secondAmount}})
    {
        // NoMaterial is 255 and fails this test, so kinds with one material or none need no case
        // of their own.
        if (ware >= CLagerbestand::WareCount)
            continue;
        post.stock.dailyUse[ware] += amount;
        if (town != nullptr)
            town->stock.dailyUse[ware] += amount;
    }
}
} // namespace

CGewerbe::CGewerbe(std::uint8_t town) : town(town) {}

CGewerbe::~CGewerbe()
{
    DeleteChain();
}

void CGewerbe::DeleteChain()
{
    // One node at a time, so that a long chain is not freed by a recursion as deep as it is long.
    std::vector<std::unique_ptr<CGewerbe>> nodes;
    for (std::unique_ptr<CGewerbe> node = std::move(next); node;)
    {
        std::unique_ptr<CGewerbe> after = std::move(node->next);
        nodes.push_back(std::move(node));
        node = std::move(after);
    }
    // By now each node's own next is empty, so the destructor's call of DeleteChain finds nothing
    // and does not recurse.
    while (!nodes.empty())
        nodes.pop_back();
}

std::uint32_t CGewerbe::GetSaveSize() const
{
    std::uint32_t size = 0;
    for (const CGewerbe* node = this; node != nullptr; node = node->next.get())
        size += SaveSize;
    return size;
}

void CGewerbe::Save(CByteWriter& out) const
{
    for (const CGewerbe* node = this; node != nullptr; node = node->next.get())
    {
        out.U16(node->workers);
        out.U16(node->finishedPlaces);
        out.U16(node->placesInConstruction);
        out.U8(node->kind);
        out.U8(node->town);
        out.U8(node->outputPercent);
        out.U8(node->specialProduction ? 1 : 0);
        out.U8(node->idle ? 1 : 0);
        // The last byte says whether another record follows; Load reads on only while it equals
        // More.
        out.U8(node->next ? More : 0);
    }
}

void CGewerbe::Load(CByteReader& in, std::uint32_t version)
{
    // The nodes are read into this list first, so that a record refused halfway leaves the present
    // chain alone.
    std::vector<std::unique_ptr<CGewerbe>> read;
    ReadRecordOrThrow(GewerbeSourceFile, GewerbeSection,
                      [&]
                      {
                          for (bool more = true; more;)
                          {
                              auto node = std::make_unique<CGewerbe>(town);
                              node->workers = in.U16();
                              node->finishedPlaces = in.U16();
                              node->placesInConstruction = in.U16();
                              node->kind = in.U8();
                              node->town = in.U8();
                              node->outputPercent = in.U8();
                              node->specialProduction = in.U8() != 0;
                              node->idle = version >= VersionIdleByte ? in.U8() != 0 : false;
                              more = in.U8() == More;
                              // The kind indexes the output and material tables and the post's counters.
                              if (node->kind >= KindCount)
                                  throw CExeptInfo(GewerbeSourceFile, GewerbeSection);
                              read.push_back(std::move(node));
                          }
                      });
    // Linking runs from the back, since moving a node into its predecessor must take the finished
    // rest of the chain along. The list holds at least one node, so size() - 1 cannot wrap.
    for (std::size_t i = read.size() - 1; i > 0; --i)
        read[i - 1]->next = std::move(read[i]);
    CGewerbe& first = *read.front();
    // The new first node lives in the list, not in the old chain, so it survives this and can
    // still be copied from.
    DeleteChain();
    workers = first.workers;
    finishedPlaces = first.finishedPlaces;
    placesInConstruction = first.placesInConstruction;
    kind = first.kind;
    town = first.town;
    outputPercent = first.outputPercent;
    specialProduction = first.specialProduction;
    idle = first.idle;
    next = std::move(first.next);
}

std::int32_t CGewerbe::ProductiveWorkers() const
{
    if (placesInConstruction == 0)
        return workers;
    // Builders are the share of places under construction: 30 workers on 20 finished places and 10
    // in construction give 30 x 10 / 30 = 10 builders and 20 producers.
    const std::int32_t builders = workers * placesInConstruction / (finishedPlaces + placesInConstruction);
    return workers - builders;
}

std::int32_t CGewerbe::ApplyRate(std::int32_t v) const
{
    // Multiplying comes first to keep the fraction: 300 becomes 1000 with special production and
    // 750 without.
    return specialProduction ? v * 10 / 3 : v * 75 / 30;
}

// The town's mood and its allowed businesses; for fishing, the town's salt trouble first when asked.
std::int32_t CGewerbe::ApplyTown(std::int32_t v, bool saltFishing) const
{
    const CStadt* stadt = World::GetStadt(town);
    if (stadt == nullptr)
        return v;
    // Each mood level above 4 adds a twentieth: level 5 turns 100 into 21 x 100 / 20 = 105.
    if (stadt->moodLevel > 4)
        v = (stadt->moodLevel + 16) * v / 20;
    if (saltFishing && kind == 1 && (stadt->situation & SaltFishingBit) != 0)
        v = v * 20 / 100;
    // The kind is tested before the shift, which would be undefined for a kind such as the initial
    // 255.
    if (kind >= KindCount || (stadt->businessMask & (1u << kind)) == 0)
        v = 0;
    return v;
}

std::uint32_t CGewerbe::Produce(CKontor& post)
{
    idle = workers == 0;
    const std::uint32_t builders =
        placesInConstruction > 0 ? workers * placesInConstruction / (finishedPlaces + placesInConstruction) : 0;
    if (kind >= KindCount)
        return builders;
    CStadt* stadt = World::GetStadt(town);
    // The salt factor is left out here because the case for kind 1 below applies it; asking for it
    // in both places would cut the catch to a twenty-fifth.
    std::int32_t v = ApplyTown(ApplyRate(static_cast<std::int32_t>(workers - builders) * OutputFactor[kind]), false);

    std::int32_t* stock = post.stock.amount.data();
    auto shortOf = [&]()
    {
        post.materialShortage = true;
        idle = true;
    };
    // The cost of the materials taken, in 16.16 gold, at their prices before they leave the store: taking the
    // last of a ware clears its price.
    std::int64_t materialCost = 0;
    auto price = [&](std::uint8_t ware) { return static_cast<std::uint32_t>(post.avgPrice[ware].Raw()); };
    switch (kind)
    {
    case 1:
    {
        if (stadt != nullptr && (stadt->situation & SaltFishingBit) != 0)
            v = v * 20 / 100;
        // Use is booked before any shortage cuts the output, so the daily figures show what the
        // business wanted, not what it got.
        BookUse(post, stadt, MaterialsFor(kind, v));
        // Each shortage cuts the output for the tests after it: with an output of 100 and 6 HANF
        // in store it falls to 60, and SALZ is then tested for 15 instead of 25.
        if (stock[HANF] < v / 10)
        {
            v = stock[HANF] * 10;
            shortOf();
        }
        if (stock[SALZ] < v / 4)
        {
            v = stock[SALZ] * 4;
            shortOf();
        }
        materialCost = static_cast<std::int32_t>(price(HANF) * static_cast<std::uint32_t>(v / 10) +
                                                 price(SALZ) * static_cast<std::uint32_t>(v / 4));
        post.RemoveGoods(HANF, v / 10);
        post.RemoveGoods(SALZ, v / 4);
        break;
    }
    case 2:
    {
        std::int32_t a = v / 4;
        BookUse(post, stadt, MaterialsFor(kind, v));
        if (stock[SALZ] < a)
        {
            a = stock[SALZ];
            v = 4 * a;
            shortOf();
        }
        materialCost = static_cast<std::int32_t>(price(SALZ) * static_cast<std::uint32_t>(a));
        post.RemoveGoods(SALZ, a);
        break;
    }
    case 4:
    {
        BookUse(post, stadt, MaterialsFor(kind, v));
        if (stock[ZUCKER] < v)
        {
            v = stock[ZUCKER];
            shortOf();
        }
        if (stock[HOLZ] < v)
        {
            v = stock[HOLZ];
            shortOf();
        }
        materialCost = (static_cast<std::int64_t>(price(ZUCKER)) + price(HOLZ)) * v;
        post.RemoveGoods(ZUCKER, v);
        post.RemoveGoods(HOLZ, v);
        break;
    }
    case 5:
    {
        std::int32_t a = v / 2;
        BookUse(post, stadt, MaterialsFor(kind, v));
        if (stock[FARBEN] < a)
        {
            a = stock[FARBEN];
            v = 2 * a;
            shortOf();
        }
        if (stock[BAUMWOLLE] < v)
        {
            v = stock[BAUMWOLLE];
            // The FARBEN amount must follow the lower output, or more of it would be taken than
            // the cloth needs.
            a = v / 2;
            shortOf();
        }
        materialCost = static_cast<std::int32_t>(price(FARBEN) * static_cast<std::uint32_t>(a) +
                                                 price(BAUMWOLLE) * static_cast<std::uint32_t>(v));
        post.RemoveGoods(FARBEN, a);
        post.RemoveGoods(BAUMWOLLE, v);
        break;
    }
    case 6:
    case 7:
    {
        BookUse(post, stadt, MaterialsFor(kind, v));
        if (stock[HOLZ] < v)
        {
            v = stock[HOLZ];
            shortOf();
        }
        materialCost = static_cast<std::int32_t>(price(HOLZ) * static_cast<std::uint32_t>(v));
        post.RemoveGoods(HOLZ, v);
        break;
    }
    default:
        break;
    }

    // The day's cost with 32 fraction bits: materials, wages of every worker and the upkeep of the places.
    const std::int64_t cost = materialCost * 65536 + (static_cast<std::int64_t>(9) * workers << 32) +
                              (static_cast<std::int64_t>(finishedPlaces + placesInConstruction) * 100 << 32) / 30;
    post.AddGoods(kind, v, static_cast<std::int32_t>(cost >> 32));
    // The post has one node per kind and so takes the value itself, while the town adds up the
    // output of all its posts.
    post.stock.dailyOutput[kind] = v;
    if (stadt != nullptr)
        stadt->stock.dailyOutput[kind] += v;
    return builders;
}

// Uses the rate but neither the town's mood nor its permissions, and takes no goods out of the
// store.
void CGewerbe::BookInputUse(CKontor& post) const
{
    if (kind >= KindCount)
        return;
    const std::int32_t v = ApplyRate(ProductiveWorkers() * OutputFactor[kind]);
    BookUse(post, World::GetStadt(town), MaterialsFor(kind, v));
}

std::int32_t CGewerbe::GetOutput(bool potential) const
{
    if (kind >= KindCount)
        return 0;
    // Without potential, 80 percent staffing of 50 finished places counts 40 places; places under
    // construction count only with potential.
    const std::int32_t base = potential ? finishedPlaces + placesInConstruction : outputPercent * finishedPlaces / 100;
    return ApplyTown(ApplyRate(base * OutputFactor[kind]), true);
}

void CGewerbe::GetInputsForOutput(std::uint8_t& first, std::int32_t& firstAmount, std::uint8_t& second,
                                  std::int32_t& secondAmount, bool potential) const
{
    const Materials m = MaterialsFor(kind, GetOutput(potential));
    first = m.first;
    firstAmount = m.firstAmount;
    second = m.second;
    secondAmount = m.secondAmount;
}
