#include "BattleTableEntry.h"
#include "ByteWriter.h"
#include "Captain.h"
#include "EreignisListe.h"
#include "EventHandlers.h"
#include "GameTime.h"
#include "Haendler.h"
#include "HarbourListHead.h"
#include "Konvoi.h"
#include "NachrichtenListe.h"
#include "Namensregister.h"
#include "Nation.h"
#include "NationStatistics.h"
#include "Rand.h"
#include "RecordingNetGame.h"
#include "Schiff.h"
#include "SeaListHead.h"
#include "SimRandom.h"
#include "Stadt.h"
#include "WorldTestSupport.h"

#include <algorithm>
#include <functional>
#include <set>
#include <vector>

namespace
{
struct RunOptions
{
    std::uint8_t towns = 8;
    // The new game's own timetable and two computer houses beside the town houses.
    bool newGame = false;
    // Called after each day with the queue's entries that were due in it.
    std::function<void(const std::vector<std::uint16_t>&)> afterDay;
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
        for (std::uint16_t t = 0; t < EREIGNIS_TYPE_COUNT; ++t)
            CEreignisListe::Get().SetHandler(t, nullptr);
        CEreignisListe::Get().Clear();
        CNachrichtenListe::Get().Reset();
        WorldTestBase::TearDown();
        // The date of a new world goes with it, and the world generator goes on as it was.
        World::StartNewWorld(0);
        SimRandom::GetWorld() = m_savedRandom;
    }


    // A new world in the new-game order: the clock and the towns, their stock, the nations, the colonial ships'
    // events, the pirates and one player's house; then thirty days. The world's save.
    static std::vector<std::uint8_t> Run(std::uint32_t seed, std::uint32_t days = 30, bool handlers = false,
                                         const RunOptions& options = {})
    {
        World::Reset();
        CEreignisListe::Get().Clear();
        CNachrichtenListe::Get().Reset();
        if (handlers)
            RegisterWorldEventHandlers(CEreignisListe::Get());
        // The names' use counts belong to the game: a new one starts without them.
        CNamensregister::Get().Clear();
        SimRandom::GetWorld().Seed(seed);
        World::StartNewWorld(FirstTickOfYear(1570));
        const struct
        {
            std::uint8_t situation;
            std::uint8_t nation;
        } towns[] = {{1, 3}, {0, 3}, {1, 0}, {0, 1}, {1, 2}, {0, 2}, {1, 1}, {0, 0}};
        for (std::uint8_t i = 0; i < std::min<std::size_t>(options.towns, std::size(towns)); ++i)
        {
            World::CreateTown(i, 0, 0, towns[i].situation, i, 0, towns[i].nation, SimRandom::GetWorld().Next());
            World::GetStadt(i)->PlaceAt(static_cast<std::int16_t>(800 + 900 * i), static_cast<std::int16_t>(600 + 300 * i));
            World::GetStadt(i)->population = static_cast<std::uint16_t>(1200 + 400 * i);
        }
        for (std::uint8_t i = 0; i < World::GetTownCount(); ++i)
            World::GetStadt(i)->InitStock();
        NationStatistics::Get().StartNewGame();
        World::LoadTownDistances();
        for (std::uint8_t n = 0; n < World::NationCount; ++n)
            World::GetNation(n)->SetupNewGame(1570, SimRandom::GetWorld().Next());
        World::ScheduleColonialShipEvents();
        World::StartPirates();
        const std::uint8_t player = World::GetHaendlerCount();
        EXPECT_EQ(World::AddPlayerHaendler(0, 2, 1, 1, 0, static_cast<std::uint16_t>(SimRandom::GetWorld().Next())), 1);
        const std::int32_t startMorale = World::GetKonvoi(World::GetHaendler(player)->firstKonvoi)->morale;
        if (options.newGame)
        {
            // The host's own C generator: the host's steps draw from it.
            NWin32::SRand(seed);
            for (std::uint8_t k = 0; k < 2; ++k)
                World::GetHaendler(World::AddHaendler())
                    ->SetupComputerHouse(k, World::GetStadt(k)->nation, SimRandom::GetWorld().Next());
            CEreignisListe::Get().AddStartEvents(World::GetGameTime(), SimRandom::GetWorld().Next());
        }

        s_moneyAtStart.clear();
        for (std::uint16_t h = 0; h < World::GetHaendlerCount(); ++h)
            s_moneyAtStart.push_back(World::GetHaendler(h)->money);
        World::SetTickWork(nullptr);
        if (!options.afterDay)
            World::Tick(World::GetGameTime() + days * TicksPerDay, 0, 0);
        for (std::uint32_t day = 0; options.afterDay && day < days; ++day)
        {
            const GameTime end = World::GetGameTime() + TicksPerDay;
            std::vector<std::uint16_t> due;
            const CEreignisListe& queue = CEreignisListe::Get();
            for (const CEreignis* e = queue.GetEntry(queue.GetHead()); e != nullptr && e->due <= end;
                 e = queue.GetEntry(e->next))
                due.push_back(e->type);
            World::Tick(end, 0, 0);
            options.afterDay(due);
        }
        // The player's house lived through its days, and its convoy through the daily crew step.
        const CHaendler* house = World::GetHaendler(player);
        EXPECT_NE(house, nullptr);
        if (house != nullptr)
        {
            const CKonvoi* convoy = World::GetLiveKonvoi(house->firstKonvoi);
            EXPECT_NE(convoy, nullptr);
            if (convoy != nullptr)
                EXPECT_NE(convoy->morale, startMorale) << "the daily crew step ran";
        }

        CByteWriter out;
        World::Save(out);
        out.U32(SimRandom::GetWorld().Next());
        return out.Data();
    }

    CRecordingNetGame net;
    SimRandom m_savedRandom;
    static inline std::vector<std::int32_t> s_moneyAtStart;
};

TEST_F(NewWorldRunTest, TwoRunsFromOneSeedAreTheSame)
{
    const std::vector<std::uint8_t> first = Run(4711);
    EXPECT_EQ(World::GetKind38Chain() != 65535, true) << "the pirates are at sea";
    // Every town has its own house with a fleet, and the colonies their governors.
    for (std::uint8_t t = 0; t < World::GetTownCount(); ++t)
    {
        const CHaendler& house = *World::GetHaendler(t);
        EXPECT_EQ(house.kind, HAENDLER_KIND_TOWN_HOUSE) << int(t);
        EXPECT_NE(World::GetLiveKonvoi(house.firstKonvoi), nullptr) << int(t);
        EXPECT_EQ(World::GetNPC(World::GetStadt(t)->governor) != nullptr, t % 2 == 0) << int(t);
    }

    const std::vector<std::uint8_t> second = Run(4711);
    EXPECT_EQ(first, second);
    EXPECT_NE(Run(4712), first) << "another seed, another world";
}

// With the world's event handlers the town houses wake their convoys, which plan voyages, trade and sail.
TEST_F(NewWorldRunTest, TheHousesTradeForSixtyDays)
{
    const std::vector<std::uint8_t> first = Run(4711, 60, true);
    int traded = 0;
    for (std::uint8_t t = 0; t < World::GetTownCount(); ++t)
    {
        const CStadt& town = *World::GetStadt(t);
        for (int w = 0; w < CLagerbestand::WareCount; ++w)
            EXPECT_GE(town.stock.amount[w], 0) << int(t) << " " << int(w);
    }
    for (std::uint8_t t = 0; t < World::GetTownCount(); ++t)
        traded += World::GetHaendler(t)->money != s_moneyAtStart[t];
    EXPECT_GT(traded, 0) << "the town houses bought and sold";
    int away = 0;
    for (std::uint16_t k = 0; k < World::GetKonvoiTableSize(); ++k)
    {
        const CKonvoi* convoy = World::GetLiveKonvoi(k);
        if (convoy != nullptr && convoy->owner < World::GetTownCount() &&
            (convoy->state == AUF_SEE || convoy->town != convoy->owner))
            ++away;
    }
    EXPECT_GT(away, 0) << "their convoys sailed from their home towns";
    EXPECT_EQ(Run(4711, 60, true), first);
}

// A new game of four towns and two computer houses runs its whole timetable: every event it starts with comes
// due and is handled, nothing is left due behind the clock, and one seed gives one world.
TEST_F(NewWorldRunTest, ANewGameRunsItsTimetableForAHundredAndTwentyDays)
{
    std::set<std::uint16_t> ran;
    bool lateEntry = false;
    RunOptions options;
    options.towns = 4;
    options.newGame = true;
    options.afterDay = [&](const std::vector<std::uint16_t>& due)
    {
        ran.insert(due.begin(), due.end());
        const CEreignis* head = CEreignisListe::Get().GetEntry(CEreignisListe::Get().GetHead());
        lateEntry = lateEntry || (head != nullptr && head->due <= World::GetGameTime());
    };
    // A seed whose computer convoys meet no foe at sea: this run pumps no commands, so a battle of two computer
    // sides would never get the command 53 that decides it.
    const std::vector<std::uint8_t> first = Run(2, 120, true, options);
    EXPECT_FALSE(lateEntry) << "an entry was left due in the past";
    for (std::uint16_t type :
         {EREIGNIS_SYSTEM_CONTROL, EREIGNIS_SETTLERSHOME, EREIGNIS_NEUERSTURM, EREIGNIS_CONTROLEREIGNIS,
          EREIGNIS_CREATEPEACE, EREIGNIS_WORLD_CREATE_TREASURE_FLEET, EREIGNIS_WORLD_NEWS,
          EREIGNIS_NATION_AI_SHIP_CONTROL, EREIGNIS_NATION_AI_MANUFACTURE_CONTROL,
          EREIGNIS_NATION_AI_TRANSPORT_CONTROL, EREIGNIS_WORLD_PIRATE_CHECK, EREIGNIS_WORLD_PIRATE_DELETE,
          EREIGNIS_WORLD_UNIQUE_PIRATE_CHECK, EREIGNIS_WORLD_BUCCANEER_CHECK})
        EXPECT_EQ(ran.count(type), 1u) << "event type " << type << " never ran";
    options.afterDay = [](const std::vector<std::uint16_t>&) {};
    EXPECT_EQ(Run(2, 120, true, options), first);
}
} // namespace
