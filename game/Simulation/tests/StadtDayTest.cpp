#include "ClockOnlyTickWork.h"
#include "EreignisListe.h"
#include "Kontor.h"
#include "MissionHandler.h"
#include "MissionInstance.h"
#include "NPC.h"
#include "NachrichtenListe.h"
#include "Nation.h"
#include "SimRandom.h"
#include "TradeWorld.h"
#include "Ware.h"

#include <gtest/gtest.h>

#include <deque>

namespace
{
using namespace TradeWorld;

using NWare::GETREIDE;
using NWare::HOLZ;
using NWare::KARTOFFEL;
using NWare::TUCH;
using NWare::WEIN;
using NWare::ZIEGEL;

class StadtDayTest : public ::testing::Test
{
protected:
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }
    static void Clean()
    {
        World::Reset();
        // The date stays with a reset world: the first day of a year, an even day.
        CClockOnlyTickWork clockOnly;
        World::SetTickWork(&clockOnly);
        World::SetGameTime(DaysPerYear * TicksPerDay - 1);
        World::Tick(DaysPerYear * TicksPerDay, 0, 0);
        World::SetTickWork(nullptr);
        World::SetGameTime(0);
        CEreignisListe::Get().Clear();
        CNachrichtenListe::Get().Reset();
        SimRandom::ResetWorld();
    }

    // How many numbers the call draws from the world generator.
    static int DrawsOf(const std::function<void()>& call)
    {
        SimRandom::GetWorld().Seed(77);
        SimRandom reference;
        reference.Seed(77);
        call();
        const std::uint32_t next = SimRandom::GetWorld().Next();
        for (int n = 0; n < 50; ++n)
        {
            if (reference.Next() == next)
                return n;
        }
        return -1;
    }
};

// Nobody lives there: nothing is eaten, the mood aims at 32 and what the businesses' stores give, and the
// thresholds keep their gaps of 100.
TEST_F(StadtDayTest, ATownWithoutInhabitants)
{
    CStadt& town = AddTown();
    for (std::uint32_t w = 0; w < 20; ++w)
        town.stock.amount[w] = 5000;
    // Yesterday's use of the businesses: grain for five days, cloth for five.
    town.stock.dailyUse[GETREIDE] = 500;
    town.stock.dailyUse[TUCH] = 1000;
    town.DailyUpdate();
    for (std::uint32_t w = 0; w < 20; ++w)
    {
        EXPECT_EQ(town.popConsumption[w], 0) << w;
        EXPECT_EQ(town.stock.amount[w], 5000) << w;
        const auto& t = town.thresholds[w];
        EXPECT_GE(t[1] - t[0], 100) << w;
        EXPECT_GE(t[2] - t[1], 100) << w;
    }
    EXPECT_EQ(town.thresholds[19], (std::array<std::int32_t, 4>{0, 100, 200, 0}));
    // Grain: 5000 / (2 * 500) = 5, the full 4.0; F = 4 / 15. Cloth: 4 * 5000 / (10 * 1000) = 2, times F,
    // 0.5333..., within its 2.0. With the 32 of an empty town: 36.5333... * 256 = 9352.5 in 8.8.
    EXPECT_EQ(town.moodTarget, 9352);
    EXPECT_EQ(town.mood, 77) << "the mood moves toward its target";
    EXPECT_EQ(town.moodLevel, 0);
}

// B = (sqrt(p) / 60 + 0.5) * weight * 1000; the thresholds build on B and ten days of need.
TEST_F(StadtDayTest, Thresholds)
{
    CStadt& town = AddTown(0);
    town.population = 3600;
    town.popConsumption.fill(0);
    struct Case
    {
        std::uint32_t ware;
        std::int32_t use;
        std::uint32_t situation;
        std::array<std::int32_t, 4> expected;
    };
    const Case cases[] = {
        // 60 / 60 + 0.5 = 1.5, * 4 * 1000.
        {GETREIDE, 0, 0, {6000, 9000, 12000, 15000}},
        // Bricks: need 10 * 1000, raised by a fifth; B = 4500.
        {ZIEGEL, 1000, 0, {16500, 42750, 69000, 71250}},
        // Want doubles the need and B of the food.
        {GETREIDE, 100, STADT_SITUATION_WANT, {14000, 24000, 34000, 40000}},
        // Not doubled by want: wood.
        {HOLZ, 0, STADT_SITUATION_WANT, {12000, 18000, 24000, 30000}},
    };
    for (const Case& c : cases)
    {
        town.situation = c.situation;
        town.stock.dailyUse.fill(0);
        town.stock.dailyUse[c.ware] = c.use;
        town.UpdateThresholds();
        EXPECT_EQ(town.thresholds[c.ware], c.expected) << c.ware << " " << c.use;
    }

    // A colonial town adds twice its nation's use of the goods of the last group to the upper thresholds.
    town.situation = STADT_SITUATION_COLONIAL;
    World::MoveTownToNation(town.ownIndex, 0);
    World::GetNation(0)->consumption[WEIN] = 7000;
    town.stock.dailyUse.fill(0);
    town.UpdateThresholds();
    EXPECT_EQ(town.thresholds[WEIN], (std::array<std::int32_t, 4>{1500, 2250, 17000, 17750}));
}

// The ware with the fewest days of stock below four is the day's shortage; an empty store counts below zero.
TEST_F(StadtDayTest, ShortageWare)
{
    CStadt& town = AddTown();
    town.stock.dailyUse[GETREIDE] = 1000;
    town.stock.amount[GETREIDE] = 3000; // 3 days
    town.stock.dailyUse[KARTOFFEL] = 1000;
    town.stock.amount[KARTOFFEL] = 3500;
    town.UpdateThresholds();
    EXPECT_EQ(town.shortageWare, GETREIDE);
    town.stock.dailyUse[TUCH] = 10;
    town.UpdateThresholds();
    EXPECT_EQ(town.shortageWare, TUCH);
    town.stock.dailyUse.fill(0);
    town.UpdateThresholds();
    EXPECT_EQ(town.shortageWare, 255);
}

// Days of empty food stores add up, two a day are forgiven; past 25 the town suffers want, once, and its people
// eat half as much again.
TEST_F(StadtDayTest, Want)
{
    CStadt& town = AddTown(2);
    town.population = 1000;
    CHaendler& player = AddPlayer(0);
    player.MarkTownKnown(town.ownIndex);
    std::vector<int> days;
    for (int day = 0; day < 11; ++day)
    {
        town.ConsumeGoods();
        town.UpdateMood();
        days.push_back(town.shortageDays);
    }
    // Five empty food wares a day, less two.
    EXPECT_EQ(days, (std::vector<int>{3, 6, 9, 12, 15, 18, 21, 24, 25, 25, 25}));
    EXPECT_NE(town.situation & STADT_SITUATION_WANT, 0u);
    int wantMessages = 0;
    for (std::uint16_t i = 0; i < CNachrichtenListe::Get().GetCapacity(); ++i)
        wantMessages += CNachrichtenListe::Get().GetRecord(i)->type == 308 ? 1 : 0;
    EXPECT_EQ(wantMessages, 1);
    const CNachricht* message = CNachrichtenListe::Get().GetRecord(player.logBookHead);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->parameters[0], town.ownIndex);
    EXPECT_EQ(message->parameters[1], 2);

    // Want raises the first ten wares by half; what the people are counted to eat stays.
    town.stock.amount.fill(10000);
    town.ConsumeGoods();
    EXPECT_EQ(town.popConsumption[GETREIDE], 2000);
    EXPECT_EQ(town.stock.amount[GETREIDE], 7000);
    EXPECT_EQ(town.stock.amount[TUCH], 10000 - 2400);
    EXPECT_EQ(town.stock.amount[WEIN], 10000 - 400);
    // With demand as well the raise still counts once; demand alone raises the last group.
    town.stock.amount.fill(10000);
    town.situation |= STADT_SITUATION_DEMAND;
    town.ConsumeGoods();
    EXPECT_EQ(town.stock.amount[TUCH], 10000 - 2400);
    EXPECT_EQ(town.stock.amount[WEIN], 10000 - 600);

    // A founded town never suffers want.
    town.situation |= STADT_SITUATION_FOUNDED;
    town.UpdateMood();
    EXPECT_EQ(town.shortageDays, 0);
    EXPECT_EQ(town.situation & STADT_SITUATION_WANT, 0u);
}

TEST_F(StadtDayTest, MoodLevel)
{
    const struct
    {
        std::int16_t mood;
        std::uint16_t population;
        std::uint8_t holdBefore;
        std::uint8_t level;
        std::uint8_t holdAfter;
    } cases[] = {
        {5, 1000, 1, 0, 0},  {19, 1000, 1, 1, 0}, {25, 1000, 0, 2, 0},   {25, 1000, 1, 3, 1},
        {30, 1000, 1, 4, 0}, {39, 9000, 0, 4, 0}, {45, 2000, 0, 4, 0},   {45, 2001, 1, 5, 0},
        {50, 1999, 0, 4, 0}, {50, 2000, 0, 5, 0}, {59, 2999, 0, 5, 0},   {60, 3000, 0, 6, 0},
        {70, 3999, 0, 6, 0}, {50, 4000, 0, 7, 0}, {127, 65000, 0, 7, 0}, {-30, 5000, 1, 0, 0},
    };
    CStadt town;
    for (const auto& c : cases)
    {
        town.mood = static_cast<std::int16_t>(c.mood * 256);
        town.population = c.population;
        town.levelHold = c.holdBefore;
        town.UpdateMoodLevel();
        EXPECT_EQ(town.moodLevel, c.level) << c.mood << " " << c.population;
        EXPECT_EQ(town.levelHold, c.holdAfter) << c.mood << " " << c.population;
    }
}

// Weapon stocks drift within their caps and never below nothing; hand weapons and muskets stay as they are.
TEST_F(StadtDayTest, WeaponsDrift)
{
    SimRandom::GetWorld().Seed(3);
    for (bool colonial : {false, true})
    {
        CStadt& town = AddTown();
        town.population = 1000;
        town.situation = colonial ? std::uint32_t{STADT_SITUATION_COLONIAL} : 0u;
        town.weapons = {7, 3, 0, 0, 0, 0};
        const std::int32_t caps[2][4] = {
            {50 + town.ownIndex % 9, 50 + (town.ownIndex + 7) % 9, 50 + (town.ownIndex + 4) % 9, 0},
            {100 + town.ownIndex % 9, 100 + (town.ownIndex + 5) % 9, 100 + (town.ownIndex + 2) % 9,
             9 + town.ownIndex % 9}};
        bool rose = false;
        for (int day = 0; day < 300; ++day)
        {
            town.UpdateWeapons();
            EXPECT_EQ(town.weapons[0], 7);
            EXPECT_EQ(town.weapons[1], 3);
            for (int k = 2; k <= 5; ++k)
            {
                ASSERT_GE(town.weapons[k], 0) << k;
                ASSERT_LE(town.weapons[k], caps[colonial][k - 2]) << k;
                rose = rose || town.weapons[k] > 0;
            }
        }
        EXPECT_TRUE(rose);
    }
}

// A day draws once for the sailors and three times for the weapons, four in a colonial town.
TEST_F(StadtDayTest, DrawsOfADay)
{
    CStadt& town = AddTown();
    town.population = 1500;
    EXPECT_EQ(DrawsOf([&] { town.DailyUpdate(); }), 4);
    town.situation |= STADT_SITUATION_COLONIAL;
    EXPECT_EQ(DrawsOf([&] { town.DailyUpdate(); }), 5);
    EXPECT_EQ(DrawsOf([&] { town.UpdateSailors(); }), 1);
}

// w = p / 50 raised by the mood; k = w / 20 + a draw below 2 * level + 1.
TEST_F(StadtDayTest, Sailors)
{
    CStadt& town = AddTown();
    town.population = 5000;
    town.moodLevel = 5;
    town.sailors = 10;
    SimRandom::GetWorld().Seed(4);
    SimRandom reference;
    reference.Seed(4);
    town.UpdateSailors();
    // w = 100 + 50 = 150; k = 7 + r mod 11.
    EXPECT_EQ(town.sailors, 10 + 7 + reference.Next() % 11);
    // At or above w they fall by k: w = 20 + 2 = 22, k = 1 + r mod 3.
    town.sailors = 30;
    town.moodLevel = 1;
    town.population = 1000;
    town.UpdateSailors();
    EXPECT_EQ(town.sailors, 30 - 1 - reference.Next() % 3);
}

// Growth: the store fills by the town's size and its share of extra people, and pays for new people on odd days.
TEST_F(StadtDayTest, Growth)
{
    CStadt& town = AddTown();
    // 65000 people and 10 extra: g is cut to 65536, and (65000 + 5000) * 65536 passes 32 bits.
    town.population = 65000;
    town.extraPopulation = 10;
    town.Grow();
    EXPECT_EQ(town.growthStore, 70000ull * 65536 / 5000);
    EXPECT_EQ(town.population, 65010);

    // A town of 20 with 3 extra grows at the full rate: 20 * 90 / 10 - 300 wraps below zero.
    CStadt& small = AddTown();
    small.population = 20;
    small.extraPopulation = 3;
    small.Grow();
    EXPECT_EQ(small.growthStore, 5020u * 65536 / 5000);

    // On an odd day a full store pays 1000 a person, as far as the houses have room.
    CClockOnlyTickWork clockOnly;
    World::SetTickWork(&clockOnly);
    World::Tick(TicksPerDay, 0, 0); // day 1
    World::SetTickWork(nullptr);
    CStadt& odd = AddTown();
    odd.population = 100;
    odd.extraPopulation = 30;
    odd.housingPlaces = 200;
    odd.growthStore = 1000000;
    odd.Grow();
    // 30 < 100 / 5? No: nothing comes in. k = max(30 / 100, (town 2 + day 1) mod 6 + 1) = 4.
    EXPECT_EQ(odd.extraPopulation, 34);
    EXPECT_EQ(odd.growthStore, 1000000u - 4000);
    EXPECT_EQ(odd.population, 134);
}

// The day's cash: a limit by the town's size, lowered by what is held back.
TEST_F(StadtDayTest, Cash)
{
    CStadt& town = AddTown();
    // 200 people beyond the posts' workers; the limit is (0 + 200) * 50 less the reserve after its fall to 50.
    town.extraPopulation = 200;
    town.cash = 1000;
    town.cashReserve = 150;
    town.DailyUpdate();
    EXPECT_EQ(town.population, 200);
    EXPECT_EQ(town.cashReserve, 50u);
    EXPECT_EQ(town.cash, 1100u) << "below the limit of 9950 the cash grows by half the people";
    // Above the limit it is cut to it.
    town.cash = 20000;
    town.cashReserve = 0;
    town.DailyUpdate();
    EXPECT_EQ(town.cash, 10000u);
}

// Room for settlers sets one flag, settlers to spare the other.
TEST_F(StadtDayTest, PopulationFlags)
{
    CStadt& town = AddTown();
    town.moodLevel = 4;
    const struct
    {
        std::uint16_t wanted;
        std::int32_t settlers;
        std::uint32_t flags;
    } cases[] = {{10, 5000, STADT_SITUATION_ROOM}, {9, 5000, 0}, {0, 5000, STADT_SITUATION_SURPLUS}, {0, 4000, 0}};
    for (const auto& c : cases)
    {
        town.workersWanted = c.wanted;
        town.stock.amount[19] = c.settlers;
        town.UpdatePopulationFlags();
        EXPECT_EQ(town.situation & (STADT_SITUATION_ROOM | STADT_SITUATION_SURPLUS), c.flags) << c.wanted;
    }
    town.moodLevel = 3;
    town.workersWanted = 100;
    EXPECT_EQ(town.GetPopulationRoom(), 0);

    // A player's settlers earn by the room the town has for them: 10 wanted, 3 in store, mood level 5.
    town.moodLevel = 5;
    town.workersWanted = 10;
    town.stock.amount[19] = 3000;
    CHaendler& player = AddPlayer(0);
    EXPECT_EQ(player.GetSettlerBonus(town.ownIndex, 20), 5 * 7 * 10);
    EXPECT_EQ(player.GetSettlerBonus(town.ownIndex, 4), 5 * 4 * 10);
}

// A crowded town has the computer house with the most money for each house it has build the next one, on the
// first ten crowded days in a row only; a player's house is not asked.
TEST_F(StadtDayTest, CrowdedTown)
{
    CStadt& town = AddTown();
    town.stock.amount.fill(500000);
    CHaendler& player = AddPlayer(0);
    CHaendler& poor = AddComputerHouse(0);
    CHaendler& rich = AddComputerHouse(0);
    for (CHaendler* h : {&player, &poor, &rich})
        h->BuyKontorRight(town.ownIndex, 0);
    const auto richIndex = static_cast<std::uint8_t>(rich.ownIndex);
    for (int k = 0; k < 3; ++k)
        ASSERT_TRUE(town.AddBusiness(richIndex, CKontor::FirstHouseType));
    ASSERT_TRUE(town.AddBusiness(static_cast<std::uint8_t>(poor.ownIndex), CKontor::OfficeType));
    ASSERT_TRUE(town.AddBusiness(static_cast<std::uint8_t>(player.ownIndex), CKontor::OfficeType));
    const CKontor& richPost = *World::GetKontor(rich.ownIndex, town.ownIndex, false);
    const CKontor& poorPost = *World::GetKontor(poor.ownIndex, town.ownIndex, false);
    ASSERT_EQ(richPost.houseCount, 3);
    // 5000 over 3 + 1 houses beats 1000 over 0 + 1; the player's fortune does not count.
    player.money = 1000000;
    poor.money = 1000;
    rich.money = 5000;

    // Within 63/64 of the places the town is not crowded.
    town.housingPlaces = 1000;
    town.population = 985;
    town.crowdedDays = 5;
    town.CheckHousingShortage();
    EXPECT_EQ(town.crowdedDays, 0);
    EXPECT_EQ(richPost.houseCount, 3);

    town.population = 986;
    town.CheckHousingShortage();
    EXPECT_EQ(richPost.houseCount, 4);
    EXPECT_EQ(poorPost.houseCount, 0);
    EXPECT_EQ(town.crowdedDays, 0);

    // After ten crowded days nobody builds any more.
    town.crowdedDays = 10;
    town.CheckHousingShortage();
    EXPECT_EQ(town.crowdedDays, 11);
    EXPECT_EQ(richPost.houseCount, 4);
}

TEST_F(StadtDayTest, NewOwnerAndCapture)
{
    CStadt& town = AddTown(1);
    town.situation = STADT_SITUATION_COLONIAL | STADT_SITUATION_WANT | STADT_SITUATION_LANDING;
    town.ResetForNewOwner(0x21, 7, 5);
    // The new house knows its own town.
    EXPECT_EQ(town.situation, STADT_SITUATION_COLONIAL | STADT_SITUATION_KNOWN);
    EXPECT_EQ(town.strengthStore, 40000u);
    EXPECT_EQ(town.mood, 0x2300);
    EXPECT_EQ(town.moodLevel, 4);
    EXPECT_EQ(town.productionMask, 0x21);
    EXPECT_EQ(town.strengthLevel, 1);
    const CHaendler& house = *World::GetHaendler(0);
    EXPECT_EQ(house.kind, HAENDLER_KIND_TOWN_HOUSE);
    EXPECT_EQ(house.homeNation, 1);
    EXPECT_TRUE(house.HasKontorIn(town.ownIndex));
    EXPECT_EQ(World::GetLiveKonvoi(house.firstKonvoi)->town, town.ownIndex) << "its first fleet";

    town.situation |= STADT_SITUATION_LANDING;
    town.mood = 0x1A80;
    town.SetCaptured();
    EXPECT_EQ(town.mood, 20 * 256);
    EXPECT_EQ(town.moodLevel, 3);
    EXPECT_EQ(town.levelHold, 1);
    EXPECT_EQ(town.situation & STADT_SITUATION_LANDING, 0u);
}
// A handler with a few instances of its own that notes which ones are taken off their person.
class CDetachLog : public MissionHandler
{
public:
    CDetachLog() { SetInstance(this); }
    ~CDetachLog() override { SetInstance(nullptr); }
    MissionInstance* GetInstance(std::uint16_t i) override { return i < instances.size() ? &instances[i] : nullptr; }
    std::uint16_t GetInstanceCount() const override { return static_cast<std::uint16_t>(instances.size()); }
    void DetachFromNpc(std::uint16_t i, std::uint16_t /*person*/) override { detached.push_back(i); }
    std::deque<MissionInstance> instances;
    std::vector<std::uint16_t> detached;
};

// People whose time is over leave with the town's day; the mission people who stay are counted.
TEST_F(StadtDayTest, TheDaySendsOffPeopleWhoseTimeIsOver)
{
    CStadt& town = AddTown();
    AddPlayer(0);
    World::SetGameTime(1000);
    struct Person
    {
        const char* what;
        std::uint8_t type;
        std::uint32_t endDate;
        std::uint16_t missionHead;
        std::uint8_t talkingTrader;
        bool stays;
    };
    const Person people[] = {
        {"a mission person whose mission is gone", NPC_TYPE_MISSION, 5000, 65535, 255, false},
        {"a mission person with an offer", NPC_TYPE_MISSION, 5000, 0, 255, true},
        {"a celebrity", NPC_TYPE_CELEB, 5000, 65535, 255, true},
        {"a mission person past its end date", NPC_TYPE_MISSION, 999, 0, 255, false},
        {"a mission person past its end date in conversation", NPC_TYPE_MISSION, 999, 0, 0, true},
        {"a daughter", NPC_TYPE_DAUGHTER, 999, 65535, 255, true},
    };
    std::vector<std::uint16_t> made;
    for (const Person& p : people)
    {
        const std::uint16_t n = World::AddNPC();
        CNPC& person = *World::GetNPC(n);
        ASSERT_TRUE(person.Create(p.type, 5, 6, 0, town.ownIndex, 1, 5000, 0, NPC_LOCAT_TAVERN));
        person.index = n;
        person.endDate = p.endDate;
        person.missionHead = p.missionHead;
        person.currentTrader = p.talkingTrader;
        made.push_back(n);
    }
    for (std::size_t i = 0; i + 1 < made.size(); ++i)
        World::GetNPC(made[i])->next = made[i + 1];
    World::GetNPC(made.back())->next = 65535;
    town.firstNPC = made.front();

    EXPECT_EQ(town.CheckNPCs(), 2u) << "the two mission people who stay";
    std::vector<std::uint16_t> chain;
    for (std::uint16_t n = town.firstNPC; const CNPC* p = World::GetNPC(n); n = p->next)
        chain.push_back(n);
    std::vector<std::uint16_t> expected;
    for (std::size_t i = 0; i < made.size(); ++i)
    {
        SCOPED_TRACE(people[i].what);
        if (people[i].stays)
            expected.push_back(made[i]);
        else
            EXPECT_EQ(World::GetNPC(made[i])->type, 255) << "reset";
    }
    EXPECT_EQ(chain, expected);
    EXPECT_EQ(World::GetNPCFreeHead(), made[3]) << "the last one removed heads the free chain";
    EXPECT_EQ(World::GetNPC(made[3])->next, made[0]);
}

// A town with a governor runs its whole day; the governor gives up the offers whose time ran out.
TEST_F(StadtDayTest, TheGovernorDropsExpiredOffersWithTheDay)
{
    CStadt& town = AddTown();
    CDetachLog handler;
    MissionProgram offer;
    offer.header[MissionProgram::WordOfferLifetime] = 1;
    const std::uint16_t program = handler.AddProgram(offer);
    for (std::uint16_t i = 0; i < 3; ++i)
    {
        MissionInstance& instance = handler.instances.emplace_back();
        instance.slotId = i;
        instance.offerLink = static_cast<std::uint16_t>(i + 1);
        instance.programIndex = program;
        instance.variables.assign(20, 0);
    }
    handler.instances[1].startTime = 2 * TicksPerDay; // still open
    handler.instances[2].offerLink = 65535;
    handler.instances[2].variables[0] = MSTATE_RUNNING; // running offers never expire
    World::SetGameTime(2 * TicksPerDay + 10);
    const std::uint16_t g = World::AddNPC();
    CNPC& governor = *World::GetNPC(g);
    ASSERT_TRUE(governor.Create(NPC_TYPE_GOVERNOR, 5, 6, 0, town.ownIndex, 1, 0xFFFFFFFF, 0, NPC_LOCAT_PALACE));
    governor.index = g;
    governor.missionHead = 0;
    town.governor = g;
    town.DailyUpdate();
    EXPECT_EQ(handler.detached, std::vector<std::uint16_t>{0});
    EXPECT_EQ(World::GetNPC(g)->type, NPC_TYPE_GOVERNOR) << "a governor stays for the whole game";
}

// A new game's stock: ten to twenty days of need per ware, 31 days more of the wares the town is known for.
TEST_F(StadtDayTest, InitStock)
{
    CStadt& town = AddTown();
    town.population = 1000;
    town.productionMask = 0x1;
    SimRandom::GetWorld().Seed(6);
    SimRandom reference;
    reference.Seed(6);
    town.InitStock();
    // Grain: 2000 a day, n = 3; potatoes: 800 a day, n = 1.
    const std::uint32_t grain = reference.Next() % 11 + 10 + 31;
    reference.Next();
    reference.Next();
    const std::uint32_t potatoes = reference.Next() % 11 + 10;
    EXPECT_EQ(town.stock.amount[GETREIDE], static_cast<std::int32_t>(grain * 3 * 1000));
    EXPECT_EQ(town.stock.amount[KARTOFFEL], static_cast<std::int32_t>(potatoes * 1000));
    EXPECT_EQ(town.stock.amount[19], 0);
}

// A colony stocks twenty to forty days of its export goods and gets its governor with a name of its nation.
TEST_F(StadtDayTest, InitStockOfAColony)
{
    // A plain twin of the same size, stocked from the same draws, shows each ware's days of need n.
    CStadt& twin = AddTown();
    twin.population = 1000;
    SimRandom::GetWorld().Seed(8);
    twin.InitStock();
    CStadt& colonial = AddTown();
    colonial.situation = STADT_SITUATION_COLONIAL;
    colonial.nation = 3;
    colonial.population = 1000;
    SimRandom::GetWorld().Seed(8);
    colonial.InitStock();
    SimRandom reference;
    reference.Seed(8);
    for (std::uint32_t w = 0; w < 19; ++w)
    {
        const std::uint32_t r = reference.Next();
        const std::uint32_t n = static_cast<std::uint32_t>(twin.stock.amount[w]) / 1000 / (r % 11 + 10);
        ASSERT_GE(n, 1u) << w;
        const std::uint32_t units = w >= 10 ? 20 * n + 1 + r % (20 * n) : (r % 11 + 10) * n;
        EXPECT_EQ(colonial.stock.amount[w], static_cast<std::int32_t>(units * 1000)) << w;
    }
    const CNPC* governor = World::GetNPC(colonial.governor);
    ASSERT_NE(governor, nullptr);
    EXPECT_EQ(governor->type, NPC_TYPE_GOVERNOR);
    EXPECT_EQ(governor->town, colonial.ownIndex);
    EXPECT_EQ(governor->nation, 3);
    EXPECT_EQ(governor->location, NPC_LOCAT_PALACE);
    EXPECT_EQ(governor->endDate, CNPC::Never);
    EXPECT_EQ(governor->portrait, 4 + 3);
    EXPECT_LT(governor->firstName, 230) << "named from the registry";
    EXPECT_LT(governor->familyName, 230);

    EXPECT_EQ(twin.governor, 65535) << "only a colony has a governor";
}

// A founded town handed to its house: the businesses with their houses, workers from the free places, people
// beyond them, and the residents spread so that the first houses are the fullest below their level.
TEST_F(StadtDayTest, HandOverOfAFoundedTown)
{
    CStadt& town = AddTown();
    const std::uint16_t h = World::AddHaendler();
    CHaendler& house = *World::GetHaendler(h);
    house.SetupTownHouse(town.ownIndex, 0);
    house.BuyKontorRight(town.ownIndex, 0);
    CKontor& post = *World::GetKontor(h, town.ownIndex, true);
    std::array<std::uint8_t, 15> counts{};
    counts[0] = 2;
    counts[3] = 1;
    town.HandOver(counts);
    // Three businesses and two houses for each (the budget falls by 180 and rises by 100 a house).
    EXPECT_EQ(post.businessBuildings, 3);
    EXPECT_EQ(post.houseCount, 6);
    // 90 workers from 600 free places; 90 * 4 / 10 + 50 more people: 446.
    EXPECT_EQ(post.workers, 90);
    EXPECT_EQ(town.extraPopulation, 86);
    EXPECT_EQ(town.population, 446);
    EXPECT_EQ(town.sailors, 446 / 150 + 20);
    // 446 residents over 6 houses from 57 in steps of 7, the front house then passing its excess backwards
    // twice, down to 40 and then to 20.
    std::vector<int> residents;
    std::vector<int> types;
    town.ForEachBuilding(post.firstHouse,
                         [&](const BuildingEntry& e)
                         {
                             residents.push_back(e.daysLeft);
                             types.push_back(e.type);
                         });
    EXPECT_EQ(residents, (std::vector<int>{20, 80, 80, 80, 95, 91}));
    EXPECT_EQ(types, (std::vector<int>{15, 18, 18, 18, 19, 19}));
    EXPECT_EQ(post.residents, 446);
}
} // namespace
