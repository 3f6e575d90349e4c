/*
 * Sets a nation up for a new game and runs its computer control: ships for its houses, new
 * businesses in its towns, and fleets. SetupNewGame founds the houses, sets the relations and
 * queues the first three control events; ControlShips, ControlManufacture and CreateFleet do the
 * recurring work. ControlShips only picks a house and perhaps a convoy, and leaves the rest to
 * GiveTraderShip. The steps read the town and trader chains and totals such as population and
 * consumption as they stand, so those must be up to date before a call.
 */
#include "Nation.h"

#include "Ereignis.h"
#include "EreignisListe.h"
#include "FixedPoint32.h"
#include "Gewerbe.h"
#include "Haendler.h"
#include "Kontor.h"
#include "Konvoi.h"
#include "Nachricht.h"
#include "NachrichtenListe.h"
#include "Schiff.h"
#include "SimRandom.h"
#include "Stadt.h"
#include "Ware.h"
#include "World.h"

#include <algorithm>
#include <vector>

namespace
{
constexpr int BusinessKinds = CGewerbe::KindCount;
constexpr std::uint16_t MessageRelation = 304;
constexpr std::uint8_t SenderNation = 3;

// Each call moves the shared world generator on, so adding, dropping or reordering a draw changes
// the random choices that follow.
std::uint32_t NationControlDraw()
{
    return SimRandom::GetWorld().Next();
}

// The traders of a nation's chain, as indexes; a damaged chain is cut where it comes round again.
std::vector<std::uint16_t> TraderChain(const CNation& nation)
{
    std::vector<std::uint16_t> chain;
    const std::uint16_t count = World::GetHaendlerCount();
    for (std::uint16_t h = nation.firstHaendler; h < count && chain.size() < count;
         h = World::GetHaendler(h)->nextOfNation)
        chain.push_back(h);
    return chain;
}

std::vector<std::uint8_t> TownChain(const CNation& nation)
{
    std::vector<std::uint8_t> chain;
    const std::uint8_t count = World::GetTownCount();
    for (std::uint8_t t = nation.firstTown; t < count && chain.size() < count; t = World::GetStadt(t)->nextOfNation)
        chain.push_back(t);
    return chain;
}

// ---- The start years

struct StartWar
{
    // A war needs a row for each side, because a nation reads only the rows that name it here and
    // writes only its own relations.
    std::uint8_t nation;
    std::uint8_t enemy;
    // The side that announces the war in the chronicle.
    bool announces;
};

struct StartMark
{
    std::uint8_t town;
    std::uint8_t bits;
};

struct StartYear
{
    std::uint16_t year;
    // Raw values with 16 fraction bits, indexed by nation: 65536 is 1, 45875 about 0.7.
    std::array<std::int32_t, 4> fleetFactor;
    std::vector<StartWar> wars;
    std::vector<StartMark> marks;
};

const std::vector<StartYear>& StartYears()
{
    constexpr std::int32_t One = 65536;
    // Of the two rows of a war just one announces it, so the chronicle gets one message per war.
    static const std::vector<StartYear> years = {
        {1570,
         {2 * One, One + One / 2, 2 * One, 45875},
         {{0, 3, false}, {3, 0, true}},
         {{28, 9}, {37, 10}, {39, 10}, {13, 4}, {31, 12}}},
        {1590,
         {2 * One, 2 * One, One + One / 2, 52428},
         {{1, 3, false}, {3, 1, true}},
         {{17, 9}, {18, 9}, {41, 9}, {44, 9}, {30, 12}}},
        {1610,
         {One + One / 2, One + One / 2, One + One / 2, 58982},
         {{0, 3, false}, {2, 3, false}, {3, 0, true}, {3, 2, true}},
         {{30, 2}, {31, 2}, {32, 2}, {33, 2}, {40, 2}, {19, 9}, {20, 9}, {25, 9}, {6, 4}, {7, 4}, {30, 4}, {31, 4}}},
        {1630,
         {One, One, One, One},
         {{0, 1, true}, {0, 3, true}, {1, 0, false}, {3, 0, false}},
         {{30, 14}, {31, 14}, {32, 10}, {33, 10}, {40, 10}, {17, 9}, {18, 9}, {25, 9}}},
    };
    return years;
}

void AnnounceWar(std::uint8_t nation, std::uint8_t enemy)
{
    CNachricht message;
    message.type = MessageRelation;
    message.senderKind = SenderNation;
    message.senderA = nation;
    message.parameters[0] = enemy;
    message.parameters[1] = nation;
    message.parameters[2] = 1; // war
    CNachrichtenListe::Get().Add(CNachrichtenListe::Chronicle, message);
}

void AddControlEvent(std::uint16_t type, GameTime due, std::uint8_t nation)
{
    if (CEreignis* e = CEreignisListe::Get().Add(due))
    {
        e->type = type;
        e->SetU8(0, nation);
    }
}
} // namespace

// ---- New game

void CNation::SetupNewGame(std::uint16_t startYear, std::uint32_t seed)
{
    // The house seeds come from this local generator, so drawing them uses up no numbers of the
    // world generator.
    SimRandom local;
    local.Seed(seed);

    // Computer houses: 0.02 n^2 + 3, rounded, spread over the nation's towns in chain order.
    const std::vector<std::uint8_t> towns = TownChain(*this);
    const std::int64_t n = static_cast<std::int64_t>(towns.size());
    // With 32 fraction bits 85899345 is 0.02 and 7 << 31 is 3.5, the 3 plus a half for rounding.
    // Twelve towns give 2.88 + 3.5 = 6.38, so 6 houses; a nation without towns still gets 3.
    const std::int64_t houses = (85899345 * n * n + (std::int64_t{7} << 31)) >> 32;
    for (std::int64_t i = 0; i < houses; ++i)
    {
        const std::uint16_t index = World::AddHaendler();
        CHaendler* house = World::GetHaendler(index);
        if (house == nullptr)
            break;
        const std::uint8_t town = towns.empty() ? NoTown : towns[static_cast<std::size_t>(i) % towns.size()];
        house->SetupComputerHouse(town, ownIndex, local.Next());
        // Each house is put in front, so the chain runs from the last house made to the first.
        house->nextOfNation = firstHaendler;
        firstHaendler = index;
    }

    // Up to three houses get a free post in each town, the chain walked on from where the last town left it.
    const std::vector<std::uint16_t> chain = TraderChain(*this);
    const CStadtBebauung::BuildingType& office = CStadtBebauung::GetBuildingType(CKontor::OfficeType);
    // Kept across the towns, so that the posts are shared out. With 5 houses and none passed over,
    // the first town takes entries 0, 1 and 2, the second 3, 4 and 0.
    std::size_t cursor = 0;
    for (std::uint8_t t : towns)
    {
        CStadt* town = World::GetStadt(t);
        for (int granted = 0; granted < 3; ++granted)
        {
            CHaendler* chosen = nullptr;
            // One round at most, so the search ends when no house is left that lacks a post here
            // and has the kind bit 2 clear. An empty chain skips the loop and with it the modulo
            // by zero.
            for (std::size_t tried = 0; tried < chain.size() && chosen == nullptr; ++tried)
            {
                CHaendler* house = World::GetHaendler(chain[cursor]);
                cursor = (cursor + 1) % chain.size();
                if (!house->HasKontorIn(t) && (house->kind & 2) == 0)
                    chosen = house;
            }
            if (chosen == nullptr)
                break;
            chosen->BuyKontorRight(t, 0);
            for (int m = 0; m < CStadtBebauung::MaterialCount; ++m)
                town->stock.amount[CStadtBebauung::MaterialWares[m]] += office.materials[m];
            town->AddBusiness(chosen->ownIndex, CKontor::OfficeType);
        }
    }

    // The nation's own entry is 2 as well. A start year that is not in the table leaves all
    // relations at 2 and the factor at 1.
    relations.fill(2);
    fleetFactor = FixedPoint16::FromInt(1);
    for (const StartYear& y : StartYears())
    {
        if (y.year != startYear)
            continue;
        if (ownIndex < 4)
            fleetFactor = FixedPoint16::FromRaw(y.fleetFactor[ownIndex]);
        for (const StartWar& war : y.wars)
        {
            if (war.nation != ownIndex)
                continue;
            relations[war.enemy] = 1;
            if (war.announces)
                AnnounceWar(war.nation, war.enemy);
        }
        // The marks are not tied to this nation: each nation's set-up applies the whole list.
        // Setting a bit twice changes nothing, so the repeats do no harm.
        for (const StartMark& mark : y.marks)
        {
            if (CStadt* town = World::GetStadt(mark.town))
                town->roleBits = static_cast<std::uint8_t>(town->roleBits | mark.bits);
        }
    }

    const GameTime now = World::GetGameTime();
    // Staggers the nations by a day each: nation 2 has its first ship control in two days and its
    // transport control 7 ticks later.
    const GameTime offset = static_cast<GameTime>(ownIndex) * TicksPerDay;
    AddControlEvent(EREIGNIS_NATION_AI_SHIP_CONTROL, now + offset, ownIndex);
    AddControlEvent(EREIGNIS_NATION_AI_TRANSPORT_CONTROL, now + offset + 7, ownIndex);
    // The population must be totalled by now: 40000 people give 2000 / 200 = 10 days, but a
    // population of 0 gives the upper limit of 20.
    AddControlEvent(EREIGNIS_NATION_AI_MANUFACTURE_CONTROL, now + ControlDelay(2000, population), ownIndex);
}

// ---- Ships for the houses

void CNation::ControlShips()
{
    // Houses without a ship come first. Only when there are none does the number of people per
    // ship decide whether some house gets another.
    const std::vector<std::uint16_t> chain = TraderChain(*this);
    const std::uint16_t shipTable = World::GetSchiffTableSize();
    std::vector<std::uint16_t> shipless;
    std::uint32_t ships = 0;
    for (std::uint16_t h : chain)
    {
        const CHaendler& house = *World::GetHaendler(h);
        std::uint32_t own = 0;
        for (std::uint16_t s = house.firstShip; s < shipTable && own < shipTable; s = World::GetSchiff(s)->nextOfOwner)
            ++own;
        if (own == 0)
            shipless.push_back(h);
        ships += own;
    }

    // 65535 means no house and ends the run below. The division is whole: 46200 people on 200
    // ships are 231 each and bring a ship, 46000 are 230 and do not. A single shipless house is
    // taken without a draw.
    std::uint16_t chosen = 65535;
    if (!shipless.empty())
        chosen = shipless.size() == 1 ? shipless[0] : shipless[NationControlDraw() % shipless.size()];
    // Without a house there are no ships to share the people among: nothing to do.
    else if (ships > 0 && population / ships > 230)
        chosen = chain[NationControlDraw() % chain.size()];
    const CHaendler* house = World::GetHaendler(chosen);
    if (house == nullptr)
        return;

    // Picks the convoy with the highest treasure among those in a town with fewer than three ships
    // and a treasure above 153; the first of equals stays. If none qualifies, 65535 makes
    // GiveTraderShip found a new convoy.
    std::uint16_t best = 65535;
    std::int32_t bestTreasure = 153;
    const std::uint16_t konvoiTable = World::GetKonvoiTableSize();
    std::uint32_t steps = 0;
    for (std::uint16_t k = house->firstKonvoi; k < konvoiTable && steps++ < konvoiTable;
         k = World::GetKonvoi(k)->nextOfOwner)
    {
        const CKonvoi& c = *World::GetKonvoi(k);
        if (c.GetStadt() != nullptr && c.shipCount < 3 && c.treasure > bestTreasure)
        {
            best = k;
            bestTreasure = c.treasure;
        }
    }
    GiveTraderShip(best, chosen);
}

// For an existing convoy its owner replaces the trader argument, which counts only for a new one.
// A house of another nation gets nothing.
void CNation::GiveTraderShip(std::uint16_t konvoi, std::uint16_t trader)
{
    CKonvoi* c = World::GetLiveKonvoi(konvoi);
    if (c != nullptr)
    {
        // At sea the ship waits until the convoy reaches a town.
        if (c->GetStadt() == nullptr)
        {
            c->flags |= KONVOI_FLAG_NATION_NOTICE;
            return;
        }
        trader = c->owner;
    }
    CHaendler* house = World::GetHaendler(trader);
    if (house == nullptr || house->homeNation != ownIndex)
        return;

    // Rank counts half, with 16 fraction bits. The type is the whole part of rank / 2 + 0.5 plus a
    // draw from 0 to just under 4.4: rank 0 gives 0.5 to 4.9, so types 0 to 4; rank 4 gives 2 to
    // 6.
    const std::int32_t half = World::GetHighestRank() * 65536 / 2;
    std::uint8_t type =
        static_cast<std::uint8_t>((half + 32768 + static_cast<std::int32_t>(NationControlDraw() % 288358)) >> 16);
    if (type == SCHIFF_LINIENSCHIFF)
        type = SCHIFF_GALEONE;
    // 222822 is 3.4, so at rank 4 the limit is 5.4, cut to 5, and only a type above 5 is
    // exchanged. The test sees the type after the replacement above.
    if (((half + 222822) >> 16) < type && World::IsShipTypeAvailable(SCHIFF_HANDELSFLEUTE))
        type = SCHIFF_HANDELSFLEUTE;
    FindShipyardShip(type);

    std::uint16_t ship = 65535;
    if (c != nullptr)
    {
        ship = World::AddSchiff(c->town, static_cast<std::uint8_t>(trader), type);
        c->AddSchiff(ship);
    }
    else
    {
        // A house with the kind bit 2 begins in its start town without a draw, the others in a
        // random town of the nation. The town is checked before the ship is made, so a failure
        // leaves no ship behind.
        const std::uint8_t town = (house->kind & 2) != 0 ? house->startTown : PickRandomTown();
        const CStadt* stadt = World::GetStadt(town);
        if (stadt == nullptr)
            return;
        ship = World::AddSchiff(town, static_cast<std::uint8_t>(trader), type);
        const std::uint16_t made =
            World::AddKonvoi(static_cast<std::int16_t>(stadt->WholeX()), static_cast<std::int16_t>(stadt->WholeY()),
                             town, static_cast<std::uint8_t>(trader), ship, CONVOY_AI_TRADER);
        c = World::GetLiveKonvoi(made);
        if (CEreignis* wake = CEreignisListe::Get().Add(World::GetGameTime() + 10))
        {
            wake->type = EREIGNIS_AKTIVIERE_KONVOI;
            wake->SetU16(0, made);
            wake->SetU8(2, 0);
        }
    }

    // The ship has one crew figure: half its largest crew and a draw up to the other half.
    CSchiff& s = *World::GetSchiff(ship);
    const std::uint32_t crewHalf = CSchiff::TypeValues(type).maxCrew / 2u;
    // A largest crew of 50 gives 25 plus 0 to 24, so never the full 50. The test for 0 keeps the
    // modulo from dividing by zero.
    s.crew = static_cast<std::uint8_t>(crewHalf + (crewHalf > 0 ? NationControlDraw() % crewHalf : 0));
    if (c != nullptr)
    {
        c->UpdateShipStats();
        c->RecalcCapacity();
    }
}

// ---- Businesses for the towns

namespace
{
// Totals of one ware over the nation's towns. The index of a ware is also the kind of the business
// that makes it.
struct WareSupply
{
    std::uint8_t ware = 0;
    std::int64_t output = 0;
    std::int64_t consumption = 0;
    std::int64_t stock = 0;
    // Set when a computer house already has places for this ware under construction; the ware is
    // then left out of this run.
    bool marked = false;
    // Output per consumption with 32 fraction bits; a ware nobody uses is never short.
    std::int64_t Ratio() const
    {
        return consumption > 0 ? FixedPoint32::Quotient(output, consumption).Raw() : INT64_MAX;
    }
};

// The less a ware is supplied the earlier it comes; of equal ones the one with less in store.
bool CompareSupply(const WareSupply& a, const WareSupply& b)
{
    if (a.Ratio() != b.Ratio())
        return a.Ratio() < b.Ratio();
    return a.stock < b.stock;
}

struct TownLabour
{
    std::uint8_t town;
    std::uint32_t workers = 0;
    std::uint32_t finished = 0;
};

// The materials one building of kind c needs in a day, at 30 staffed places of the town.
struct BuildingNeed
{
    std::uint8_t ware;
    std::int32_t amount;
};

// Fills in a business that belongs to no post and asks it for its inputs. A ware number of
// NWare::Count or above means no such input, so the list has 0 to 2 entries.
std::vector<BuildingNeed> NeedsOfOneBuilding(const CStadt& town, std::uint8_t kind)
{
    CGewerbe node(town.ownIndex);
    node.kind = kind;
    node.finishedPlaces = CKontor::PlacesPerBuilding;
    node.specialProduction = kind == 0 && (town.productionMask & 1) != 0;
    std::uint8_t first = 0;
    std::uint8_t second = 0;
    std::int32_t firstAmount = 0;
    std::int32_t secondAmount = 0;
    node.GetInputsForOutput(first, firstAmount, second, secondAmount, true);
    std::vector<BuildingNeed> needs;
    if (first < NWare::Count)
        needs.push_back({first, firstAmount});
    if (second < NWare::Count)
        needs.push_back({second, secondAmount});
    return needs;
}

std::uint32_t CountBuildingsOfType(const CKontor& post, const CStadt& town, std::uint8_t type)
{
    std::uint32_t n = 0;
    town.ForEachBuilding(post.firstBusiness, [&](const BuildingEntry& e) { n += e.type == type ? 1 : 0; });
    return n;
}
} // namespace

std::uint32_t CNation::ControlManufacture()
{
    // Works in three stages: total supply and use, pick up to five short wares, then find a town
    // and a builder for each. A ware gets at most one building in a run.
    std::array<WareSupply, BusinessKinds> supply{};
    for (int w = 0; w < BusinessKinds; ++w)
        supply[w].ware = static_cast<std::uint8_t>(w);
    std::vector<TownLabour> eligible;
    for (std::uint8_t t : TownChain(*this))
    {
        const CStadt& town = *World::GetStadt(t);
        TownLabour labour{t};
        for (int w = 0; w < BusinessKinds; ++w)
        {
            // The use is that of the people plus, further down, the inputs of the computer houses'
            // businesses. The stock is the towns' own; goods in the posts are left out.
            supply[w].consumption += town.popConsumption[w];
            supply[w].stock += town.stock.amount[w];
        }
        for (CKontor* post : town.GetKontore())
        {
            if (!CHaendler::IsComputerHouse(post->owner))
                continue;
            for (const CGewerbe* node = post->businesses.get(); node != nullptr; node = node->next.get())
            {
                if (node->kind >= BusinessKinds)
                    continue;
                std::uint8_t first = 0;
                std::uint8_t second = 0;
                std::int32_t firstAmount = 0;
                std::int32_t secondAmount = 0;
                node->GetInputsForOutput(first, firstAmount, second, secondAmount, true);
                supply[node->kind].output += node->GetOutput(true);
                if (first < BusinessKinds)
                    supply[first].consumption += firstAmount;
                if (second < BusinessKinds)
                    supply[second].consumption += secondAmount;
                labour.workers += node->workers;
                labour.finished += node->finishedPlaces;
                if (node->placesInConstruction > 0)
                    supply[node->kind].marked = true;
            }
        }
        // Content towns whose businesses are staffed beyond 85 percent.
        constexpr std::int64_t Staffed = 3650722201; // 0.85
        // The test for finished places prevents a division by zero. 26 workers on 30 places are
        // 0.867 and pass, 25 are 0.833 and do not.
        if (town.moodLevel > 3 && labour.finished > 0 &&
            FixedPoint32::Quotient(labour.workers, labour.finished).Raw() > Staffed)
            eligible.push_back(labour);
    }
    // Mixes the towns, since the first suitable one gets the building. It takes one draw per town,
    // even when there is only one.
    for (std::size_t i = 0; i < eligible.size(); ++i)
        std::swap(eligible[i], eligible[NationControlDraw() % eligible.size()]);

    // Must follow the complete totals and precede the sort. With 150 made against 100 used, the
    // ratio becomes 0.75 instead of 1.5, so the ware counts as short.
    for (int w = NWare::TABAK; w <= NWare::BAUMWOLLE; ++w)
        supply[w].consumption *= 2;
    std::array<WareSupply, BusinessKinds> ordered = supply;
    std::stable_sort(ordered.begin(), ordered.end(), CompareSupply);
    constexpr std::int64_t Short = 4080218931; // 0.95
    std::vector<std::uint8_t> candidates;
    for (const WareSupply& s : ordered)
    {
        if (s.Ratio() > Short || candidates.size() >= 5)
            break;
        if (s.output < 15 * s.consumption && !s.marked)
            candidates.push_back(s.ware);
    }

    for (std::uint8_t c : candidates)
    {
        for (const TownLabour& labour : eligible)
        {
            CStadt& town = *World::GetStadt(labour.town);
            if ((town.productionMask & (1u << c)) == 0)
                continue;
            struct Listed
            {
                CKontor* post;
                std::uint32_t count;
            };
            std::vector<Listed> listed;
            // Ends up as the last listed post without a building of this kind. While there is one,
            // posts that already have such a building are not considered, even if the newcomer
            // fails the test below.
            const CKontor* withoutOne = nullptr;
            for (CKontor* post : town.GetKontore())
            {
                const CHaendler* owner = World::GetHaendler(post->owner);
                if (owner == nullptr || owner->IsPlayerHouse() || owner->homeNation != ownIndex)
                    continue;
                listed.push_back({post, CountBuildingsOfType(*post, town, c)});
                if (listed.back().count == 0)
                    withoutOne = post;
            }
            const std::vector<BuildingNeed> needs = NeedsOfOneBuilding(town, c);
            std::uint8_t builder = 255;
            if (withoutOne != nullptr)
            {
                // A newcomer is judged by the town's store: each input must lie above the town's
                // first threshold. A ware without inputs passes, as all_of is true for an empty
                // list.
                const bool stocked =
                    std::all_of(needs.begin(), needs.end(),
                                [&](const BuildingNeed& need)
                                { return town.stock.amount[need.ware] > town.thresholds[need.ware][0]; });
                if (stocked)
                    builder = withoutOne->owner;
            }
            else
            {
                for (const Listed& l : listed)
                {
                    // A post that expands needs more than ten days' input for the buildings it
                    // has: with 2 buildings using 500 a day, over 10000 in its own store.
                    const bool stocked = std::all_of(needs.begin(), needs.end(),
                                                     [&](const BuildingNeed& need) {
                                                         return l.post->stock.amount[need.ware] >
                                                                10 * static_cast<std::int64_t>(l.count) * need.amount;
                                                     });
                    if (stocked)
                    {
                        builder = l.post->owner;
                        break;
                    }
                }
            }
            if (builder == 255)
                continue;
            town.AddBusiness(builder, c);
            break;
        }
    }
    // Larger nations run more often: 160000 people give 4000 / 400 = 10 days, 1000000 give 4.
    return ControlDelay(4000, population);
}

// ---- Transport fleets

void CNation::CreateFleet(bool atTown, std::uint8_t town)
{
    std::uint32_t use = 0;
    for (int w = NWare::TABAK; w <= NWare::BAUMWOLLE; ++w)
        use += consumption[w];
    // Without a flagged town no fleet sails and the interval stays. This is tested before a ship
    // is made, so nothing is left over.
    const std::uint8_t target = PickRandomFlaggedTown();
    CStadt* destination = World::GetStadt(target);
    if (destination == nullptr || (atTown && World::GetStadt(town) == nullptr))
        return;

    // Settlers for the longest interval: fleetFactor * population / 1000 + 1, cut to a whole
    // number. 24500 people at factor 1 give 25.
    const std::int32_t settlersWhole =
        (FixedPoint32::AddInt(FixedPoint32::DivInt(FixedPoint32::MulInt(FixedPoint32::FromFixedPoint16(fleetFactor),
                                                                        static_cast<std::int32_t>(population)),
                                                   1000),
                              1))
            .High();
    // The share for the current interval, in thousandths: 25 settlers at interval 768 are 25000 *
    // 768 / 1536 = 12500. A town that already holds 100, four times the 25, gets none.
    std::uint32_t settlers = static_cast<std::uint32_t>(
        FixedPoint32::DivInt(FixedPoint32::MulInt(FixedPoint32::FromInt(1000 * settlersWhole),
                                                  static_cast<std::int32_t>(transportInterval)),
                             1536)
            .High());
    if (destination->stock.amount[NWare::SIEDLER] / 1000 >= 4 * settlersWhole)
        settlers = 0;
    // Whole-number steps from left to right: a use of 20000 at interval 768 gives 20 * 768 * 15 /
    // 5120 = 45, so 45000, and with 12500 settlers 57500. A use under 1000 counts as 0.
    const std::uint32_t budget = (use / 1000 * transportInterval) * 15 / 5120 * 1000 + settlers;

    const bool england = ownIndex == 0 && World::IsShipTypeAvailable(SCHIFF_LINIENSCHIFF);
    auto firstType = [&] { return static_cast<std::uint8_t>((england ? 5 : 4) + NationControlDraw() % 5); };
    const std::uint8_t shipTown = atTown ? town : NoTown;
    auto crewed = [&](std::uint8_t type)
    {
        const std::uint16_t ship = World::AddSchiff(shipTown, 255, type);
        // The ship's one crew figure: a transport sails with its type's full crew.
        World::GetSchiff(ship)->crew = CSchiff::TypeValues(type).maxCrew;
        return ship;
    };

    const std::uint16_t first = crewed(firstType());
    std::int16_t px = 0;
    std::int16_t py = 0;
    if (const CStadt* here = atTown ? World::GetStadt(town) : nullptr)
    {
        px = static_cast<std::int16_t>(here->WholeX());
        py = static_cast<std::int16_t>(here->WholeY());
    }
    else
    {
        // From the east or the north edge of the map.
        const std::uint32_t side = NationControlDraw();
        // Drawn for either edge, so both use two draws. An odd side gives x 9720 and y 0 to 3299,
        // an even one y 0 and x 5160 to 9719.
        const std::uint32_t along = NationControlDraw();
        px = static_cast<std::int16_t>((side & 1) != 0 ? 9720 : 5160 + along % 4560);
        py = static_cast<std::int16_t>((side & 1) != 0 ? along % 3300 : 0);
    }
    const std::uint16_t made =
        World::AddKonvoi(px, py, shipTown, 255, first, atTown ? CONVOY_TREASURE : CONVOY_TRANSPORT);
    CKonvoi* fleet = World::GetLiveKonvoi(made);
    if (fleet == nullptr)
        return;
    fleet->SetFlagNation(ownIndex);
    fleet->RecalcCapacity();

    // Adds one to three ships to the first. The first pass adds one even if the budget is already
    // exceeded; a later pass stops when d is negative.
    for (int counter = 3; counter > 0; --counter)
    {
        const std::int32_t d = static_cast<std::int32_t>(budget) - fleet->CalcAttackStrength(65535);
        if (d < 0 && counter < 3)
            break;
        std::uint8_t type = 0;
        // The second pass ignores the size of d; in the others d picks the group of types. The
        // last branches serve 160000 and more, and also a negative d on the first pass, which
        // fails both range tests.
        if (counter == 2)
            type = firstType();
        else if (d >= 100000 && d < 160000)
            type = static_cast<std::uint8_t>(5 + NationControlDraw() % 3);
        else if (d >= 0 && d < 100000)
        {
            if (!World::IsShipTypeAvailable(SCHIFF_KRIEGSFREGATTE))
                type = static_cast<std::uint8_t>(2 + NationControlDraw() % 3);
            else
            {
                const std::uint32_t k = (NationControlDraw() & 3) + 1;
                type = static_cast<std::uint8_t>(k == 1 ? std::uint32_t{SCHIFF_KRIEGSFREGATTE} : k);
            }
        }
        else if (england)
            type = static_cast<std::uint8_t>(World::IsShipTypeAvailable(SCHIFF_HANDELSFLEUTE)
                                                 ? 8 + NationControlDraw() % 3
                                                 : 8 + (NationControlDraw() & 1));
        else if (!World::IsShipTypeAvailable(SCHIFF_HANDELSFLEUTE))
            type = SCHIFF_GALEONE;
        else
            type = (NationControlDraw() & 1) != 0 ? SCHIFF_HANDELSFLEUTE : SCHIFF_GALEONE;
        fleet->AddSchiff(crewed(type));
        fleet->RecalcCapacity();
    }
    // A fleet raised in a town ends here: it gets no cargo and no course, and the interval is
    // unchanged.
    if (atTown)
        return;

    fleet->AddCargo(NWare::SIEDLER, static_cast<std::int32_t>(settlers));
    for (int w = NWare::WEIN; w <= NWare::KLEIDUNG; ++w)
    {
        if ((transportExclusions & (1u << (w - NWare::WEIN))) != 0)
            continue;
        // The use is divided by 512 before it is multiplied: 2048 at interval 768 gives 4 * 768 =
        // 3072, and a use under 512 sends nothing.
        std::int64_t amount = static_cast<std::int64_t>(consumption[w] >> 9) * transportInterval;
        if (w == NWare::EISEN)
            amount = amount * 12 / 10;
        const std::int32_t held = destination->stock.amount[w];
        const std::int32_t wanted = destination->thresholds[w][3];
        if (held >= wanted)
            continue;
        // Limited to what the town lacks and cut to whole thousands, so 3072 becomes 3000. The
        // free space is applied afterwards, so the last load may be a part of a thousand.
        amount = std::min<std::int64_t>(amount, wanted - held) / 1000 * 1000;
        amount = std::min<std::int64_t>(amount, std::max(fleet->GetFreeCapacity(), 0));
        if (amount <= 0)
            continue;
        fleet->AddCargo(static_cast<std::uint32_t>(w), static_cast<std::int32_t>(amount));
        destination->incoming[w] += static_cast<std::int32_t>(amount);
    }
    fleet->RecalcCapacity();
    // Its harbour stages start at the arrival: without one it would lie in the target town for ever, its cargo
    // never sold.
    fleet->kindArgument = 0;
    fleet->SetCourseToTown(target);
    // Changed last, because settlers, budget and cargo above are worked out with the old interval.
    transportInterval = TransportIntervalFor(use);
}
