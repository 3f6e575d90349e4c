/*
 * Covers two ways a convoy meets a town: a landing, which occupies a battle slot with a single
 * party, and a battle fought off the town's coast. The landing tests change the convoy's state,
 * owner or existence, run a world tick and look at whether the entry and its trader are released;
 * others cover its place on the object lists and its saved record. The replay tests write a
 * collision map into a temporary folder, drive ships into the coast and compare a viewed run with
 * an unviewed one.
 */
#include "TownLanding.h"
#include "BattleTestSupport.h"
#include "ByteReader.h"
#include "ByteWriter.h"
#include "HarbourListHead.h"
#include "SeaListHead.h"
#include "Stadt.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace
{
// Each test starts with a frigate convoy beside a town and a landing already made from them. The
// convoy's state is set before the landing is created, because the landing lives only as long as
// the convoy is in one of the landing states.
class TownLandingTest : public BattleTestBase
{
protected:
    void SetUp() override
    {
        BattleTestBase::SetUp();
        player = AddTrader(0);
        net.SetLocalTraderIndex(player);
        town = AddTownAt(300, 300);
        World::GetStadt(town)->InsertSorted(&g_SeaList);
        konvoi = AddConvoy(player, {SCHIFF_FREGATTE}, 302, 300);
        World::SetKonvoiState(konvoi, LANDE_AN);
        slot = World::CreateTownLanding(konvoi, town);
        landing = static_cast<TownLanding*>(World::GetBattleEntry(slot));
    }

    static bool OnList(const SeaObject& head, const SeaObject* object)
    {
        // The walk starts behind the head, so the head itself is never reported as a member.
        for (const SeaObject* o = head.nextInList; o != nullptr; o = o->nextInList)
            if (o == object)
                return true;
        return false;
    }

    void NextTick() { World::Tick(World::GetGameTime() + 1, 0, 0); }

    CBattleNetGame net;
    std::uint8_t player = 0, town = 0;
    std::uint16_t konvoi = 0, slot = 0;
    TownLanding* landing = nullptr;
};
} // namespace

TEST_F(TownLandingTest, ALandingHasOneParty)
{
    ASSERT_NE(landing, nullptr);
    EXPECT_EQ(landing->battleKind, BATTLE_KIND_TOWN_LANDING);
    EXPECT_EQ(landing->GetPartyConvoy(0), konvoi);
    // With no second party, its convoy reads 65535 and its trader 255, the values for none in two
    // bytes and in one.
    EXPECT_EQ(landing->GetPartyConvoy(1), 65535);
    EXPECT_EQ(landing->GetSecondPartyTrader(), 255);
    EXPECT_EQ(landing->GetFirstPartyTrader(), player);
    EXPECT_EQ(World::GetKonvoi(konvoi)->prevInList, nullptr) << "the convoy left the sea list";
    EXPECT_EQ(BattleStartState, 2);
    // The slot is taken, but the narrower lookups must not hand out a landing as a battle with
    // ships.
    EXPECT_EQ(World::GetBattle(slot), nullptr);
    EXPECT_EQ(World::GetSeaBattle(slot), nullptr);
    EXPECT_TRUE(OnList(g_SeaList, landing)) << "beside the town";
}

TEST_F(TownLandingTest, ALandingLastsWhileItsConvoyLands)
{
    for (const std::uint8_t state : {LANDE_AN, LANDUNG, LANDE_AB})
    {
        World::SetKonvoiState(konvoi, state);
        NextTick();
        ASSERT_EQ(World::GetBattleEntry(slot), landing) << int(state);
    }
    landing->Step(3);
    EXPECT_EQ(World::GetBattleEntry(slot), landing) << "a battle step does nothing";
}

// The convoy sails (state 8 to 9) in normal time: no battle step runs, yet the landing ends in that tick, and
// the trader can save and fight again.
TEST_F(TownLandingTest, ALandingEndsInTheTickItsConvoyDeparts)
{
    World::SetKonvoiState(konvoi, LANDE_AB);
    NextTick();
    // The trader is still bound to the landing after a tick in LANDE_AB, so the release below is
    // caused by the change to AUF_SEE.
    ASSERT_EQ(World::FindBattleFor(player), slot);
    World::SetKonvoiState(konvoi, AUF_SEE);
    NextTick();
    EXPECT_EQ(World::GetBattleEntry(slot), nullptr);
    EXPECT_EQ(World::FindBattleFor(player), World::None16);
    EXPECT_TRUE(OnList(g_SeaList, World::GetStadt(town))) << "the sea list is whole";

    // Creating the landing took the convoy off the sea list. The test puts it back before another
    // convoy hunts it.
    World::GetKonvoi(konvoi)->InsertSorted(&g_SeaList);
    const std::uint16_t hunter = AddConvoy(World::AddHaendler(), {SCHIFF_BRIGG}, 310, 300, CONVOY_AI_TRADER);
    World::GetKonvoi(hunter)->followTarget = konvoi;
    EXPECT_NE(World::CreateSeaBattle(hunter, konvoi, 65535), World::None16) << "he fights again";
}

// The owner is read through the convoy on each query, so the buyer shows up at once, before any
// tick. The next tick notices the change of hands and ends the landing, which frees the buyer as
// well.
TEST_F(TownLandingTest, ALandingWhoseConvoyChangedHandsReportsTheNewOwnerUntilItEnds)
{
    const std::uint8_t buyer = AddTrader(0);
    World::GetKonvoi(konvoi)->owner = buyer;
    EXPECT_EQ(landing->GetFirstPartyTrader(), buyer);
    EXPECT_EQ(World::FindBattleFor(buyer), slot);
    NextTick();
    EXPECT_EQ(World::GetBattleEntry(slot), nullptr);
    EXPECT_EQ(World::FindBattleFor(buyer), World::None16);
}

TEST_F(TownLandingTest, ALandingWhoseConvoyIsGoneEnds)
{
    World::DeleteKonvoi(konvoi);
    NextTick();
    EXPECT_EQ(World::GetBattleEntry(slot), nullptr);
}

TEST_F(TownLandingTest, AnEntryOnTheHarbourListMovesToTheSeaList)
{
    landing->InsertSorted(&g_HarbourList);
    ASSERT_TRUE(OnList(g_HarbourList, landing));
    g_HarbourList.TickAll();
    EXPECT_FALSE(OnList(g_HarbourList, landing));
    EXPECT_TRUE(OnList(g_SeaList, landing));
}

TEST_F(TownLandingTest, TheRecordIsTheSeaObjectsAndTenBytes)
{
    landing->stepCounter = 0x01020304;
    landing->landingFlag = 5;
    landing->AddEventWatch(8, 3);
    // The size is taken after the watch is added, so n includes whatever that may add to the sea
    // object's part. Seven bytes stand before that part and three behind it: 7 + n + 3 = n + 10.
    const std::size_t n = landing->SeaObject::GetSaveSize();
    EXPECT_EQ(landing->GetSaveSize(), n + 10);
    CByteWriter out;
    landing->Save(out);
    const std::vector<std::uint8_t> bytes = out.Take();
    ASSERT_EQ(bytes.size(), n + 10);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 7),
              (std::vector<std::uint8_t>{4, 3, 2, 1, 1, static_cast<std::uint8_t>(slot), 0}));
    EXPECT_EQ(bytes[7 + n], konvoi & 0xFF);
    EXPECT_EQ(bytes[8 + n], konvoi >> 8);
    EXPECT_EQ(bytes[9 + n], town);

    TownLanding loaded;
    CByteReader in(bytes);
    loaded.Load(in, 502);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(loaded.loaded, 1);
    EXPECT_EQ(loaded.convoy, konvoi);
    EXPECT_EQ(loaded.town, town);
    EXPECT_EQ(loaded.stepCounter, 0x01020304u);
    CByteWriter again;
    loaded.Save(again);
    // Saving the loaded object again compares the whole record, including the sea object's part
    // that is not checked byte by byte.
    EXPECT_EQ(again.Take(), bytes);

    TownLanding cut;
    // Just the last byte, the town, is missing, so the convoy number could still be read in full.
    // That it stays 65535 shows that Load takes over values only once the whole record has been
    // read.
    CByteReader shortIn(bytes.data(), bytes.size() - 1);
    EXPECT_THROW(cut.Load(shortIn, 502), CByteReaderOverrun);
    EXPECT_EQ(cut.convoy, 65535) << "a record cut short changes nothing";
    EXPECT_EQ(cut.eventWatchCount, 0);
}

// ---------------------------------------------------------------------------------------------------------------
// A town battle runs alike on the machine that shows it and on one that does not.

namespace
{
class TownBattleReplay : public BattleTestBase
{
protected:
    void SetUp() override
    {
        BattleTestBase::SetUp();
        m_old = std::filesystem::current_path();
        // The process id keeps test processes running side by side out of each other's folder. The
        // map is looked up relative to the working directory, hence the change of directory.
        m_dir = std::filesystem::temp_directory_path() / ("town_battle_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir / "Collisionmaps");
        std::filesystem::current_path(m_dir);
        // Land from map row 40 on: arena x from about 2520 on a 4000 arena.
        std::vector<char> map(4096, 0);
        // The map is 64 by 64 cells, and its rows run along the arena's x axis. Rows 40 to 63
        // therefore make a coast to the east, which ships heading east must reach.
        for (int row = 40; row < 64; ++row)
            for (int column = 0; column < 64; ++column)
                map[row * 64 + column] = 1;
        // The stream is a temporary, so the file is closed at the end of this statement and
        // complete before a battle reads it.
        std::ofstream(m_dir / "Collisionmaps" / "Town0.raw", std::ios::binary).write(map.data(), 4096);
    }
    void TearDown() override
    {
        // The working directory is restored first, so that the folder being removed is no longer
        // in use.
        std::filesystem::current_path(m_old);
        std::filesystem::remove_all(m_dir);
        BattleTestBase::TearDown();
    }

    struct SRun
    {
        std::vector<std::uint8_t> grid;
        std::vector<std::int64_t> track;
        std::uint32_t nextDraw = 0;
        std::size_t sounds = 0;
    };

    // Both runs start from a reset world and the same seed, and differ in nothing but the
    // controller's mode. Any difference in the results must then come from showing the battle.
    static SRun Run(bool viewed)
    {
        World::Reset();
        SimRandom::GetWorld().Seed(99);
        CBattleNetGame net;
        const std::uint8_t player = AddTrader(0);
        net.SetLocalTraderIndex(player);
        AddTownAt(300, 300);
        const std::uint16_t mine = AddConvoy(player, {SCHIFF_FREGATTE, SCHIFF_BRIGG}, 310, 300);
        CBattleController controller;
        controller.mode = viewed ? 2 : 0;
        CRecordingSounds sounds;
        // 65535 means no second convoy, and the last argument names town 0, whose map is
        // Town0.raw.
        const std::uint16_t slot = World::CreateSeaBattle(mine, 65535, 0);
        SeaBattle& battle = *Battle(slot);
        controller.battle = slot;
        std::uint8_t s = 0;
        for (CSchiff* ship : World::GetKonvoi(mine)->GetShips())
        {
            auto* b = new BattleShip(s, ShipIndex(ship), slot, mine);
            // From x = 2300 the coast at about 2520 is 220 away. The frigate's bow is 105 ahead of
            // its centre and it moves 8 units a step, so it arrives after about 15 of the 60
            // steps.
            b->SetPosition(2300, 1000 + 900 * s, 64);
            b->speed = 8 << 16;
            b->velocityX = 8 << 16;
            battle.ships[s++] = b;
        }
        battle.BuildExtents();
        SRun run;
        run.grid.assign(battle.obstacleGrid.begin(), battle.obstacleGrid.end());
        for (int step = 0; step < 60; ++step)
        {
            for (BattleShip* b : battle.ships)
                if (b != nullptr)
                    b->x += b->velocityX;
            battle.UpdateContacts();
            for (BattleShip* b : battle.ships)
                if (b != nullptr)
                    run.track.insert(run.track.end(), {b->x, b->y, b->heading, b->speed, b->pendingHullDamage});
        }
        // One further draw compares the state of the random generator. It differs if one run drew
        // more numbers than the other, even when the tracks agree.
        run.nextDraw = SimRandom::GetWorld().Next();
        run.sounds = sounds.played.size();
        World::Reset();
        return run;
    }

    std::filesystem::path m_old, m_dir;
};
} // namespace

TEST_F(TownBattleReplay, ShownAndUnshownRunsAgree)
{
    const SRun shown = Run(true);
    const SRun unshown = Run(false);
    EXPECT_GT(std::count(shown.grid.begin(), shown.grid.end(), 1), 10000) << "the town's coast is in the grid";
    EXPECT_EQ(shown.grid, unshown.grid);
    EXPECT_EQ(shown.track, unshown.track);
    EXPECT_EQ(shown.nextDraw, unshown.nextDraw);
    // Without this check the comparison could pass on two runs in which nothing was ever hit.
    EXPECT_GT(shown.sounds, 0u) << "the ships did reach the coast";
    EXPECT_EQ(unshown.sounds, 0u);
}

TEST_F(TownBattleReplay, AMissingMapGivesWater)
{
    std::filesystem::remove(m_dir / "Collisionmaps" / "Town0.raw");
    const SRun run = Run(true);
    EXPECT_EQ(std::count(run.grid.begin(), run.grid.end(), 0), 65536);
    // All four bytes are land, yet the grid of 256 · 256 = 65536 cells stays water. A short map is
    // dropped as a whole, not used as far as it goes.
    std::ofstream(m_dir / "Collisionmaps" / "Town0.raw", std::ios::binary).write("\1\1\1\1", 4);
    const SRun cut = Run(true);
    EXPECT_EQ(std::count(cut.grid.begin(), cut.grid.end(), 0), 65536) << "a short map too";
}
