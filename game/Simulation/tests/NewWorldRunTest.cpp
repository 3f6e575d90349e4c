#include "BattleTableEntry.h"
#include "ByteWriter.h"
#include "Captain.h"
#include "EreignisListe.h"
#include "GameTime.h"
#include "Haendler.h"
#include "HarbourListHead.h"
#include "Konvoi.h"
#include "NachrichtenListe.h"
#include "Nation.h"
#include "RecordingNetGame.h"
#include "Schiff.h"
#include "SeaListHead.h"
#include "SimRandom.h"
#include "Stadt.h"
#include "WorldTestSupport.h"

#include <vector>

namespace
{
// The world's own day, but for the nation statistics' step, which this build does not have.
class CWorkWithoutStatistics : public IWorldTickWork
{
public:
    void StepBattle(BattleTableEntry& entry, std::uint32_t battleSteps) override { entry.Step(battleSteps); }
    void TraderDailyUpdate(CHaendler& trader, std::uint8_t weekday) override { trader.DailyUpdate(weekday); }
    void StatisticsDailyStep() override {}
    void NationRecalcTotals(CNation& nation) override { nation.RecalcTotals(); }
    void TownStep(CStadt& town) override { town.DailyUpdate(); }
    void HarbourListTick() override { g_HarbourList.TickAll(); }
    void SeaListMove() override { g_SeaList.MoveAll(); }
    void DispatchEvents(GameTime now) override { CEreignisListe::Get().Dispatch(now); }
    void UpdateVisibility() override { g_SeaList.UpdateVisibility(); }
};

class NewWorldRunTest : public WorldTestBase
{
protected:
    void SetUp() override
    {
        m_savedRandom = SimRandom::GetWorld();
        WorldTestBase::SetUp();
    }
    void TearDown() override
    {
        CEreignisListe::Get().Clear();
        CNachrichtenListe::Get().Reset();
        WorldTestBase::TearDown();
        // The date of a new world goes with it, and the world generator goes on as it was.
        World::StartNewWorld(0);
        SimRandom::GetWorld() = m_savedRandom;
    }

    // A new world in the new-game order: the clock and the towns, their stock, the nations, the colonial ships'
    // events and the pirates; then thirty days. The world's tables as bytes.
    static std::vector<std::uint8_t> Run(std::uint32_t seed)
    {
        World::Reset();
        CEreignisListe::Get().Clear();
        CNachrichtenListe::Get().Reset();
        SimRandom::GetWorld().Seed(seed);
        World::StartNewWorld(FirstTickOfYear(1570));
        const struct
        {
            std::uint8_t situation;
            std::uint8_t nation;
        } towns[] = {{1, 3}, {0, 3}, {1, 0}, {0, 1}, {1, 2}, {0, 2}, {1, 1}, {0, 0}};
        for (std::uint8_t i = 0; i < std::size(towns); ++i)
        {
            World::CreateTown(i, 0, 0, towns[i].situation, i, 0, towns[i].nation, SimRandom::GetWorld().Next());
            World::GetStadt(i)->PlaceAt(static_cast<std::int16_t>(800 + 900 * i), static_cast<std::int16_t>(600 + 300 * i));
            World::GetStadt(i)->population = static_cast<std::uint16_t>(1200 + 400 * i);
        }
        for (std::uint8_t n = 0; n < World::NationCount; ++n)
            World::GetNation(n)->SetupNewGame(1570, SimRandom::GetWorld().Next());
        World::ScheduleColonialShipEvents();
        World::StartPirates();

        CWorkWithoutStatistics work;
        World::SetTickWork(&work);
        World::Tick(World::GetGameTime() + 30 * TicksPerDay, 0, 0);
        World::SetTickWork(nullptr);

        CByteWriter out;
        out.U32(World::GetGameTime());
        for (std::uint8_t t = 0; t < World::GetTownCount(); ++t)
            World::GetStadt(t)->Save(out);
        for (std::uint16_t k = 0; k < World::GetKonvoiTableSize(); ++k)
        {
            out.U8(World::IsKonvoiFree(k) ? 0 : 1);
            World::GetKonvoi(k)->Save(out);
        }
        for (std::uint16_t s = 0; s < World::GetSchiffTableSize(); ++s)
            World::GetSchiff(s)->Save(out);
        for (std::uint16_t c = 0; c < World::GetCaptainTableSize(); ++c)
            World::GetCaptain(c)->Save(out);
        for (std::uint16_t h = 0; h < World::GetHaendlerCount(); ++h)
            World::GetHaendler(h)->Save(out, World::GetTownCount());
        CEreignisListe::Get().Save(out);
        out.U32(SimRandom::GetWorld().Next());
        return out.Data();
    }

    CRecordingNetGame net;
    SimRandom m_savedRandom;
};

TEST_F(NewWorldRunTest, TwoRunsFromOneSeedAreTheSame)
{
    const std::vector<std::uint8_t> first = Run(4711);
    EXPECT_EQ(World::GetKind38Chain() != 65535, true) << "the pirates are at sea";
    const std::vector<std::uint8_t> second = Run(4711);
    EXPECT_EQ(first, second);
    EXPECT_NE(Run(4712), first) << "another seed, another world";
}
} // namespace
