// The houses the computer plays at the start of a game: a town's own house and the nations' houses, with their
// first fleets, drawn from the world generator in a fixed order.
#include "EreignisListe.h"
#include "Haendler.h"
#include "Konvoi.h"
#include "NachrichtenListe.h"
#include "Schiff.h"
#include "SimRandom.h"
#include "Stadt.h"
#include "TradeWorld.h"
#include "WorldTestSupport.h"

#include <algorithm>
#include <bit>
#include <vector>

namespace
{
// The three values a test works out for one ship before it looks at the real one. Plans list the
// ships in the order they are made, so entry i of a plan is compared with entry i of Fleet.
struct ShipPlan
{
    std::uint8_t type;
    std::uint8_t cannons;
    std::uint8_t crew;
};

class ComputerHouseTest : public WorldTestBase
{
protected:
    void SetUp() override
    {
        // Copied before the base set-up runs and written back after the base tear-down, so that
        // neither those two nor the seeds planted by the tests change the shared generator for
        // later tests.
        m_savedRandom = SimRandom::GetWorld();
        WorldTestBase::SetUp();
        CEreignisListe::Get().Clear();
        CNachrichtenListe::Get().Reset();
    }
    void TearDown() override
    {
        CEreignisListe::Get().Clear();
        CNachrichtenListe::Get().Reset();
        WorldTestBase::TearDown();
        SimRandom::GetWorld() = m_savedRandom;
    }

    // The fleet in the order its ships were made.
    static std::vector<const CSchiff*> Fleet(const CHaendler& house)
    {
        const CKonvoi* c = World::GetLiveKonvoi(house.firstKonvoi);
        if (c == nullptr)
            return {};
        std::vector<const CSchiff*> ships;
        for (const CSchiff* s : c->GetShips())
            ships.push_back(s);
        // The convoy hands out its ships with the newest first. The draws are made in the order of
        // building, so without this turn the first ship would be compared with the last draws.
        std::reverse(ships.begin(), ships.end());
        return ships;
    }

    // Half the gun ports plus a remainder below that half. With 10 ports and r = 13 this is 5 + 13
    // % 5 = 8; the range is 5 to 9, so the full 10 is not reached. With fewer than two ports half
    // is 0, and the condition avoids a division by zero.
    static std::uint8_t Half(std::uint8_t type, std::uint32_t r)
    {
        const std::uint32_t half = CSchiff::TypeValues(type).gunPorts / 2u;
        return static_cast<std::uint8_t>(half + (half > 0 ? r % half : 0));
    }
    // From 70 to 100 per cent of the gun ports, cut to a whole number. r = 33 gives 33 % 31 + 70 =
    // 72 per cent, which is 7 of 10 ports. Unlike Half, this can reach the full number.
    static std::uint8_t Share(std::uint8_t type, std::uint32_t r)
    {
        return static_cast<std::uint8_t>(CSchiff::TypeValues(type).gunPorts * (r % 31 + 70) / 100);
    }
    // From 50 to 100 per cent of the largest crew, cut down: r = 52 gives 51 per cent, which is 10
    // men of 20.
    static std::uint8_t Crew(std::uint8_t type, std::uint32_t r)
    {
        return static_cast<std::uint8_t>(CSchiff::TypeValues(type).maxCrew * (r % 51 + 50) / 100);
    }

    // The town house's fleet by its rules: a budget from the first ship's hold, then up to three ships whose
    // types follow the seed through single-precision products.
    static std::vector<ShipPlan> TownFleet(std::uint8_t first, std::uint32_t seed, SimRandom random)
    {
        std::vector<ShipPlan> plan;
        // The generator came in by value, so these draws leave the caller's copy where it was. The
        // first draw is for the cannons and the second for the crew; swapped, the number of draws
        // would still agree but the values would not.
        const std::uint32_t a = random.Next();
        const std::uint32_t b = random.Next();
        plan.push_back({first, Half(first, a), Crew(first, b)});
        // A roomier first ship leaves less for the others: a Pinasse with factor 25 gives (100 -
        // 25) * 2000 = 150,000, a Brigg with 40 gives 120,000.
        std::int32_t budget = (100 - CSchiff::TypeValues(first).capacityFactor) * 2000;
        std::uint32_t v = seed;
        // The budget is tested before a ship is added and charged afterwards, so the last ship may
        // overdraw it. After a Barke for 80,000, a budget of 150,000 still holds 70,000, and that
        // admits one more ship whatever it costs.
        for (int i = 0; i < 3 && budget > 0; ++i)
        {
            const float product = static_cast<float>(v) * 0.000503195275f;
            // The bits of the float, not its value, become the next number. Seed 1 gives
            // 0x3A03E8DD, whose low three bits are 5, so the type is types[5] = 3, the Barke. Seed
            // 0 stays 0 and yields only type 0. In double precision the low bits, and with them
            // the types, would differ.
            v = std::bit_cast<std::uint32_t>(product);
            const std::uint8_t types[8] = {0, 1, 2, 3, 4, 3, 6, 4};
            const std::uint8_t type = types[v & 7];
            const std::uint32_t c = random.Next();
            const std::uint32_t d = random.Next();
            plan.push_back({type, Share(type, c), Crew(type, d)});
            budget -= CSchiff::TypeValues(type).capacityFactor * 2000;
        }
        return plan;
    }

    // A town of the nation with its own house, made at the time that gives the first ship's type.
    CHaendler& TownHouse(std::uint8_t firstType, std::uint32_t seed)
    {
        // The set-up reads the first ship's type from the clock's bits from 16 upwards: type 2
        // needs a clock of 131,072, and a Pinasse, type 0, a clock of 0.
        World::SetGameTime(static_cast<GameTime>(firstType) << 16);
        CStadt& town = TradeWorld::AddTown(1);
        town.PlaceAt(500, 700);
        CHaendler& house = *World::GetHaendler(World::AddHaendler());
        // A town's own house carries the index of its town. The check is an EXPECT because an
        // ASSERT returns without a value, which a function returning a reference cannot do.
        EXPECT_EQ(house.ownIndex, town.ownIndex);
        house.SetupTownHouse(town.ownIndex, seed);
        return house;
    }

    static std::vector<std::uint8_t> Types(const std::vector<const CSchiff*>& ships)
    {
        std::vector<std::uint8_t> types;
        for (const CSchiff* s : ships)
            types.push_back(s->type);
        return types;
    }

    SimRandom m_savedRandom;
};
} // namespace

TEST_F(ComputerHouseTest, TheTownHousesFleetsOfTheGivenCases)
{
    const struct
    {
        const char* what;
        std::uint8_t first;
        std::uint32_t seed;
        std::vector<std::uint8_t> types;
    } cases[] = {
        {"a Pinasse and seed 0: three more, the budget ends at 0", SCHIFF_PINASSE, 0, {0, 0, 0, 0}},
        {"a Pinasse and seed 1: a Barke, then a Karavelle past the budget", SCHIFF_PINASSE, 1, {0, 3, 6}},
        {"a Brigg and seed 1", SCHIFF_BRIGG, 1, {2, 3, 6}},
    };
    for (const auto& c : cases)
    {
        World::Reset();
        CHaendler& house = TownHouse(c.first, c.seed);
        EXPECT_EQ(Types(Fleet(house)), c.types) << c.what;
    }
    // The table above rests on these factors. Three Pinassen at 50,000 use up 150,000 exactly,
    // while a Barke at 80,000 leaves 70,000 or 40,000, enough for another ship to follow in both
    // seed 1 cases.
    EXPECT_EQ(CSchiff::TypeValues(SCHIFF_PINASSE).capacityFactor, 25) << "a budget of 150,000";
    EXPECT_EQ(CSchiff::TypeValues(SCHIFF_BRIGG).capacityFactor, 40) << "a budget of 120,000";
    EXPECT_EQ(CSchiff::TypeValues(SCHIFF_BARKE).capacityFactor, 40);
}

TEST_F(ComputerHouseTest, TheTownHouseDrawsInItsOrderAndItsBudgetStopsTheFleet)
{
    // Seeds whose fleets come out differently with a budget of 120,000 and one of 150,000 show the budget.
    std::uint32_t budgetShown = 0;
    for (std::uint32_t seed : {0u, 1u, 2u, 7u, 100u, 4711u, 65535u, 0xDEADBEEFu})
    {
        for (std::uint8_t first : {SCHIFF_PINASSE, SCHIFF_SCHALUPPE, SCHIFF_BRIGG, SCHIFF_BARKE})
        {
            World::Reset();
            CEreignisListe::Get().Clear();
            SimRandom::GetWorld().Seed(seed ^ 0x5A5A);
            // Taken after seeding and before the house is made, so that the plan and the count of
            // draws below both replay from the point where the set-up began.
            const SimRandom before = SimRandom::GetWorld();
            CHaendler& house = TownHouse(first, seed);
            const std::vector<ShipPlan> plan = TownFleet(first, seed, before);
            const std::vector<const CSchiff*> ships = Fleet(house);
            ASSERT_EQ(ships.size(), plan.size()) << seed << " " << int(first);
            for (std::size_t i = 0; i < plan.size(); ++i)
            {
                EXPECT_EQ(ships[i]->type, plan[i].type) << seed << " " << i;
                EXPECT_EQ(ships[i]->cannons, plan[i].cannons) << seed << " " << i;
                EXPECT_EQ(ships[i]->crew, plan[i].crew) << seed << " " << i;
                EXPECT_EQ(ships[i]->owner, house.ownIndex);
            }
            // One seed gives the same further types for both first ships, so only the budget can
            // make the sizes differ. Seed 0 does not tell them apart: 120,000 still has 20,000
            // left before the third Pinasse.
            if (TownFleet(SCHIFF_PINASSE, seed, before).size() != TownFleet(SCHIFF_BRIGG, seed, before).size())
                ++budgetShown;
            // Two draws a ship and one for the captain; the rest of the set-up draws nothing.
            SimRandom after = before;
            // A fleet of four means nine draws. If the next values of both generators then agree,
            // the set-up used up exactly that many.
            for (std::size_t i = 0; i < 2 * plan.size() + 1; ++i)
                after.Next();
            EXPECT_EQ(SimRandom::GetWorld().Next(), after.Next()) << seed << " " << int(first);

            const CKonvoi& convoy = *World::GetLiveKonvoi(house.firstKonvoi);
            EXPECT_EQ(convoy.kind, CONVOY_AI_TRADER);
            std::int32_t crews = 0;
            for (const CSchiff* s : ships)
                crews += s->crew;
            EXPECT_EQ(convoy.weapons[0], crews) << "the crews' hand weapons";
            EXPECT_NE(World::GetLiveCaptain(convoy.captain), nullptr);
        }
    }
    EXPECT_GT(budgetShown, 0u) << "no seed of the table tells the two budgets apart";
}

TEST_F(ComputerHouseTest, TheTownHouseIsTheTownsWithItsPostAndItsConvoysWakeUp)
{
    CHaendler& house = TownHouse(SCHIFF_PINASSE, 3);
    EXPECT_EQ(house.kind, HAENDLER_KIND_TOWN_HOUSE);
    EXPECT_EQ(house.homeNation, 255);
    EXPECT_EQ(house.startTown, 0);
    EXPECT_LT(house.money, 10000000) << "the office is paid from the ten millions";
    EXPECT_TRUE(house.HasKontorIn(0));
    EXPECT_NE(World::GetKontor(house.ownIndex, 0, false), nullptr);
    EXPECT_LT(house.firstName, 230) << "named from the registry";
    const CKonvoi& convoy = *World::GetLiveKonvoi(house.firstKonvoi);
    EXPECT_EQ(convoy.WholeX(), 500);
    EXPECT_EQ(convoy.WholeY(), 700);
    const CEreignisListe& queue = CEreignisListe::Get();
    std::vector<std::pair<GameTime, std::uint16_t>> wakes;
    for (std::uint16_t e = queue.GetHead(); const CEreignis* entry = queue.GetEntry(e); e = entry->next)
    {
        if (entry->type == EREIGNIS_AKTIVIERE_KONVOI)
        {
            wakes.emplace_back(entry->due, entry->GetU16(0));
            EXPECT_EQ(entry->GetU8(2), 0);
        }
    }
    // Exactly one wake-up is queued: the clock is 0 because the first ship is a Pinasse, the
    // town's index is 0, and 10 ticks are added.
    EXPECT_EQ(wakes, (std::vector<std::pair<GameTime, std::uint16_t>>{{0 + 0 + 10, convoy.index}}));
}

TEST_F(ComputerHouseTest, ANationHouseHasOneToThreeShipsOfTypesOneToFour)
{
    std::vector<bool> sizes(4, false);
    for (std::uint32_t seed = 1; seed <= 40; ++seed)
    {
        World::Reset();
        CEreignisListe::Get().Clear();
        SimRandom::GetWorld().Seed(seed);
        const SimRandom before = SimRandom::GetWorld();
        World::SetGameTime(1000);
        // Another town goes first so that the house's town gets index 1. With index 0 the town's
        // part in the wake-up time checked below would not show.
        TradeWorld::AddTown(0);
        CStadt& town = TradeWorld::AddTown(2);
        CHaendler& house = *World::GetHaendler(World::AddHaendler());
        house.SetupComputerHouse(town.ownIndex, 2, seed);
        EXPECT_EQ(house.kind, HAENDLER_KIND_NATION_HOUSE);
        EXPECT_EQ(house.homeNation, 2);
        EXPECT_EQ(house.money, 10000000);

        // Type, cannons and crew of the first ship; the captain; the number of further ships; then three draws
        // for each of them.
        SimRandom r = before;
        const std::uint32_t typeDraw = r.Next();
        const std::uint32_t shareDraw = r.Next();
        const std::uint32_t crewDraw = r.Next();
        // The captain's draw. Its value is not compared, but it has to be used up or each later
        // prediction would be one draw off.
        r.Next();
        const std::uint32_t more = r.Next() % 3;
        const std::vector<const CSchiff*> ships = Fleet(house);
        ASSERT_EQ(ships.size(), more + 1) << seed;
        sizes[ships.size()] = true;
        const std::uint8_t first = static_cast<std::uint8_t>((typeDraw & 3) + 1);
        EXPECT_EQ(ships[0]->type, first);
        // The first ship is armed by Share and the further ones by Half, the reverse of the town
        // house's fleet.
        EXPECT_EQ(ships[0]->cannons, Share(first, shareDraw));
        EXPECT_EQ(ships[0]->crew, Crew(first, crewDraw));
        for (std::size_t i = 1; i < ships.size(); ++i)
        {
            const std::uint8_t type = static_cast<std::uint8_t>((r.Next() & 3) + 1);
            EXPECT_EQ(ships[i]->type, type) << seed;
            EXPECT_EQ(ships[i]->cannons, Half(type, r.Next())) << seed;
            EXPECT_EQ(ships[i]->crew, Crew(type, r.Next())) << seed;
            const std::uint32_t ports = CSchiff::TypeValues(type).gunPorts;
            EXPECT_GE(ships[i]->cannons, ports / 2);
            EXPECT_LT(ships[i]->cannons, ports);
        }
        const std::uint32_t ports = CSchiff::TypeValues(first).gunPorts;
        EXPECT_GE(ships[0]->cannons, ports * 70 / 100);
        EXPECT_LE(ships[0]->cannons, ports);
        EXPECT_EQ(SimRandom::GetWorld().Next(), r.Next()) << "nothing else draws";

        const CKonvoi& convoy = *World::GetLiveKonvoi(house.firstKonvoi);
        EXPECT_EQ(convoy.town, town.ownIndex);
        const CEreignisListe& queue = CEreignisListe::Get();
        const CEreignis* wake = queue.GetEntry(queue.GetHead());
        ASSERT_NE(wake, nullptr);
        EXPECT_EQ(wake->type, EREIGNIS_AKTIVIERE_KONVOI);
        EXPECT_EQ(wake->due, 1000 + 1 + 10) << "now + the town + 10";
        EXPECT_EQ(wake->GetU16(0), convoy.index);
    }
    EXPECT_TRUE(sizes[1] && sizes[2] && sizes[3]) << "every fleet size came up";
}
