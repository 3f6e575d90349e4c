// A whole voyage: a computer house's convoy is given a course through the command pump and sails, tick by tick
// through the world's own steps, round an island on navigation data made by the writer, into the other town's
// harbour. The town day, the nations' totals and the statistics' day are not part of this world yet.
#include "BattleTableEntry.h"
#include "ByteWriter.h"
#include "CommandTable.h"
#include "ConvoyCommands.h"
#include "EreignisListe.h"
#include "HarbourListHead.h"
#include "Kontor.h"
#include "SeaListHead.h"
#include "SessionFakes.h"
#include "SimRandom.h"

#include "../../Simulation/tests/NavTestWorld.h"
#include "../../Simulation/tests/TradeWorld.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace TradeWorld;

// The world's own work, but for the steps whose Parts are still to come.
class CVoyageTickWork : public IWorldTickWork
{
public:
    void StepBattle(BattleTableEntry& entry, std::uint32_t battleSteps) override { entry.Step(battleSteps); }
    void TraderDailyUpdate(CHaendler& trader, std::uint8_t weekday) override { trader.DailyUpdate(weekday); }
    void StatisticsDailyStep() override {}
    void NationRecalcTotals(CNation&) override {}
    void TownStep(CStadt&) override {}
    void HarbourListTick() override { g_HarbourList.TickAll(); }
    void SeaListMove() override { g_SeaList.MoveAll(); }
    void DispatchEvents(GameTime now) override { CEreignisListe::Get().Dispatch(now); }
    void UpdateVisibility() override { g_SeaList.UpdateVisibility(); }
};

struct Voyage
{
    GameTime courseSet = 0;
    GameTime departed = 0;
    GameTime arrived = 0;
    GameTime entered = 0;
    GameTime activation = 0;
    bool aground = false;
    std::int32_t assetsLessMoney = 0;
    std::int32_t moneyLeft = 0;
    // In the harbour the merchant sells its hold.
    std::int32_t moneyInHarbour = 0;
    std::int32_t cargoInHarbour = 0;
    std::vector<std::uint8_t> records;
};

class ConvoyVoyageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Clean();
        ASSERT_TRUE(NSeaWorld::Nav().LoadFrom(NavTest::SourceOf(NavTest::IslandFiles())))
            << NSeaWorld::Nav().LastError();
        CCommandTable::Instance().Clear();
        RegisterConvoyCommands(CCommandTable::Instance());
        ASSERT_EQ(session.HostGame(1, u"SinglePlayerGame"), 1u);
        World::SetTickWork(&work);
    }
    void TearDown() override
    {
        Clean();
        NSeaWorld::Nav().Clear();
        CCommandTable::Instance().Clear();
        World::SetTickWork(nullptr);
    }

    static void Clean()
    {
        World::Reset();
        CEreignisListe::Get().Clear();
        CEreignisListe::Get().SetHandler(EREIGNIS_AKTIVIERE_KONVOI, nullptr);
        g_SeaList.Reset();
        g_HarbourList.Reset();
        SimRandom::ResetWorld();
    }

    static CStadt& TownAt(std::int16_t x, std::int16_t y)
    {
        CStadt& town = AddTown(0);
        town.PlaceAt(x, y);
        town.InsertSorted(&g_SeaList);
        return town;
    }

    // West of the island to east of it: the island covers x 64 to 95 and y 24 to 71.
    Voyage Sail(std::uint32_t seed)
    {
        Clean();
        SimRandom::GetWorld().Seed(seed);
        // The voyage takes in the start of a day.
        World::SetGameTime(6 * 512 - 20);
        TownAt(20, 48);
        CStadt& east = TownAt(140, 48);
        CHaendler& house = AddComputerHouse(50000);
        CKontor* post = World::GetKontorByIndex(World::AddKontor(house.ownIndex, 0));
        post->AddGoods(0, 4000, 300);
        CKonvoi& k = AddConvoy(0, static_cast<std::uint8_t>(house.ownIndex), {SCHIFF_FLEUTE}, CONVOY_AI_TRADER);
        k.spareCrew = 40;
        k.UpdateShipStats();
        k.AddCargoWithValue(0, 3000, 240);

        Voyage v;
        CEreignisListe::Get().SetHandler(EREIGNIS_AKTIVIERE_KONVOI,
                                         [&v](CEreignis&, std::uint16_t)
                                         {
                                             v.activation = World::GetGameTime();
                                             return CEreignisListe::Outcome::Finish;
                                         });
        k.ScheduleActivation(100, 0);

        CommandRecord course;
        course.Reset();
        course.type = CmdConvoySetCourse;
        course.a1 = k.index;
        course.a2 = 1;
        IssueCommand(course);
        EXPECT_EQ(k.state, WARTEND) << "nothing runs before the pump";
        session.PumpCommands();
        v.courseSet = World::GetGameTime();
        EXPECT_EQ(k.state, AUSLAUF);

        for (GameTime t = v.courseSet + 1; t < v.courseSet + 3000 && v.entered == 0; ++t)
        {
            World::Tick(t, 0, 0);
            if (!NSeaWorld::Nav().IsWaterXY(k.WholeX(), k.WholeY(), 0))
                v.aground = true;
            if (v.departed == 0 && k.state == AUF_SEE)
                v.departed = t;
            if (v.arrived == 0 && k.state == ZUHAFEN)
            {
                v.arrived = t;
                v.assetsLessMoney = house.assets - house.money;
                v.moneyLeft = house.money;
            }
            if (v.arrived != 0 && k.state == WARTEND)
                v.entered = t;
        }
        EXPECT_EQ(k.town, 1);
        EXPECT_EQ(east.firstKonvoi, k.index);
        EXPECT_EQ(k.WholePosition(), east.WholePosition());

        v.moneyInHarbour = house.money;
        v.cargoInHarbour = k.cargo[0];
        CByteWriter out;
        k.Save(out);
        post->Save(out);
        CEreignisListe::Get().Save(out);
        v.records = out.Data();
        return v;
    }

    CTestNetGame session;
    CVoyageTickWork work;
};
} // namespace

TEST_F(ConvoyVoyageTest, AConvoySailsRoundTheIslandIntoTheOtherHarbour)
{
    const Voyage v = Sail(4711);
    EXPECT_EQ(v.departed, v.courseSet + 1) << "it leaves one tick after the course is set";
    ASSERT_NE(v.arrived, 0u) << "it reached the other town";
    EXPECT_EQ(v.entered, v.arrived + 2) << "a tick to come in, then the harbour";
    EXPECT_FALSE(v.aground) << "round the island, not through it";
    EXPECT_EQ(v.activation, v.courseSet + 100) << "the wake ran at its tick";
    // The house's day on the way paid the crew and counted its worth: the Fleute's 40,000, the post's 4000 grain
    // bought for 300 (an average of 4915 / 65536 a thousandth) and the convoy's 3000 for 240 (5242 / 65536):
    // (4000 x 4915 + 3000 x 5242) / 65536 = 539.9.
    EXPECT_LT(v.moneyLeft, 50000);
    EXPECT_EQ(v.assetsLessMoney, 40000 + 539);
    EXPECT_EQ(v.cargoInHarbour, 0);
    EXPECT_GT(v.moneyInHarbour, v.moneyLeft);
}

TEST_F(ConvoyVoyageTest, TheSameCommandsFromOneSeedGiveTheSameWorld)
{
    const Voyage first = Sail(99);
    const Voyage second = Sail(99);
    EXPECT_EQ(first.arrived, second.arrived);
    EXPECT_EQ(first.records, second.records);
}
