/*
 * Exercises the world's save image: what World::Save writes, what World::Load takes or refuses,
 * and what is rebuilt after a load instead of being read. Most tests fill the global world, save
 * it to a byte vector, reset, load and compare a second save byte for byte; the refusal tests
 * damage an image at offsets worked out from the sizes of its sections. All of them share the one
 * global world, so offsets and indexes have to be taken before a reset, and a reset has to come
 * before a load that is meant for an empty world. The sea and harbour lists link the world's
 * objects and are reset and rebuilt apart from it.
 */
#include "Archiver.h"
#include "ByteReader.h"
#include "ByteWriter.h"
#include "Captain.h"
#include "ExeptInfo.h"
#include "Haendler.h"
#include "HaendlerStatistik.h"
#include "HarbourListHead.h"
#include "Island.h"
#include "Kontor.h"
#include "Konvoi.h"
#include "NPC.h"
#include "NotBuiltYet.h"
#include "PirateIsland.h"
#include "RoutePoints.h"
#include "Schiff.h"
#include "SeaBattle.h"
#include "SeaListHead.h"
#include "Seamarker.h"
#include "Stadt.h"
#include "TownLanding.h"
#include "TradeWorld.h"
#include "UPReport.h"
#include "Unwetter.h"
#include "WorldState.h"
#include "WorldTestSupport.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;
constexpr std::uint32_t Current = 502;
// Split in two because a hex escape takes every hex digit that follows it: in one piece, the d and
// the digits after it would be read as part of \xE4.
const std::string Towns = "St\xE4"
                          "dte";

Bytes SaveWorld()
{
    CByteWriter out;
    World::Save(out);
    return out.Take();
}

// Leftover bytes fail the test even when the load itself succeeds. An exception from the load is
// passed on to the caller.
void LoadWorld(const Bytes& image, std::uint32_t version = Current)
{
    CByteReader in(image);
    World::Load(in, version);
    EXPECT_TRUE(in.AtEnd());
}

// Gives back the message of the refusal, which names the section at fault. A load that goes
// through yields "(taken)", which matches no section name, so a comparison fails with a readable
// text.
std::string LoadFailure(const Bytes& image, std::uint32_t version = Current)
{
    CByteReader in(image);
    try
    {
        World::Load(in, version);
    }
    catch (const CExeptInfo& error)
    {
        EXPECT_STREQ(error.GetSourceFile(), "Simulation\\Welt");
        return error.GetMessage();
    }
    return "(taken)";
}

// The offsets of the 14 closing bytes of the world's image, from the sizes of its parts.
std::vector<std::size_t> ClosingOffsets()
{
    // Walks the parts in the order they are saved and works from the live world, not from an
    // image. It therefore has to run before the saved world is reset or changed.
    WorldState& w = TheWorldState();
    std::vector<std::size_t> closings;
    // The fixed header is 455 bytes, its last byte being the flag count, and each flag entry adds
    // six. With one flag the nations start at 461.
    std::size_t at = 455 + 6u * w.flagCount;
    // Notes the closing byte's own offset and steps past it, so the next section starts counting
    // at the right place.
    auto close = [&] { closings.push_back(at++); };
    for (const CNation& nation : w.nations)
        at += nation.GetSaveSize();
    close();
    for (std::uint8_t t = 0; t < w.townCount; ++t)
        at += w.towns[t]->GetSaveSize();
    close();
    // One kind byte per battle slot. A town landing would add a record that this sum leaves out,
    // so the offsets hold only for worlds without one.
    at += w.battles.size();
    close();
    // Convoys have no presence byte: free slots are records too and are counted like the others,
    // unlike the pirate islands and storms below.
    for (CKonvoi* k : w.konvois)
        at += k->GetSaveSize();
    close();
    at += w.schiffe.size() * CSchiff::SAVE_SIZE;
    close();
    // A trader's record grows with the number of towns, so the count has to be the one the image
    // was saved with.
    for (std::uint16_t h = 0; h < w.haendlerCount; ++h)
        at += w.haendler[h].GetSaveSize(w.townCount);
    close();
    for (const CKontor& post : w.kontore)
        at += post.GetSaveSize();
    close();
    at += w.captains.size() * CCaptain::SaveSize;
    close();
    at += w.npcs.size() * CNPC::SaveSize;
    close();
    // Each slot starts with a byte of its own and the record follows only if the slot is filled,
    // so an empty slot still takes one byte.
    for (CPirateIsland* island : w.pirateIslands)
        at += 1 + (island ? island->GetSaveSize() : 0);
    close();
    for (CSeamarker* marker : w.seamarkers)
        at += marker->GetSaveSize();
    close();
    for (CUnwetter* storm : w.unwetter)
        at += 1 + (storm ? storm->GetSaveSize() : 0);
    close();
    for (const CAutoorder& order : w.autoorders)
        at += order.GetSaveSize();
    close();
    // Two bytes for each pair of towns: two towns give four entries and eight bytes. Without a
    // matrix the section is its closing byte alone.
    if (!w.distances.empty())
        at += 2 * w.distances.size();
    close();
    return closings;
}

// Searches both ways from the head, since an object may be linked on either side of it. Both walks
// end at a null link, and the head itself is not compared.
bool InList(const SeaObject& head, const SeaObject* object)
{
    for (const SeaObject* at = head.nextInList; at != nullptr; at = at->nextInList)
        if (at == object)
            return true;
    for (const SeaObject* at = head.prevInList; at != nullptr; at = at->prevInList)
        if (at == object)
            return true;
    return false;
}

void PlaceTown(CStadt& town, std::int16_t x, std::int16_t y)
{
    town.PlaceAt(x, y);
}

class WorldSaveTest : public WorldTestBase
{
protected:
    void TearDown() override
    {
        g_SeaList.Reset();
        g_HarbourList.Reset();
        WorldTestBase::TearDown();
    }

    // The image loaded into an empty world with the lists rebuilt, as a game's load does.
    void LoadAsAGame(const Bytes& image)
    {
        World::Reset();
        g_SeaList.Reset();
        g_HarbourList.Reset();
        LoadWorld(image);
        // The lists hold pointers to the world's objects, so they can be filled only after the
        // load has made those objects.
        World::RebuildSeaObjectLists();
    }

    // Two towns, a player and a computer house with posts, convoys with ships, a captain, flags, a report.
    void BuildWorld()
    {
        // 40 days after 1 January is 10 February: 31 days lead to 1 February and nine more to the
        // 10th. The tests read this date back after a load.
        World::SetGameTime(FirstTickOfYear(1600) + 40 * TicksPerDay + 17);
        CStadt& a = TradeWorld::AddTown(0);
        CStadt& b = TradeWorld::AddTown(2);
        PlaceTown(a, 100, 200);
        PlaceTown(b, 400, 600);
        // Squares with a layout, as every town of a game has.
        a.square.centre[2] = 3;
        a.square.centre[3] = b.square.centre[3] = 0;
        b.square.centre[2] = 5;
        a.population = 1200;
        b.stock.amount[3] = 5000;
        // The order of creation matters: tests below reach the player as trader 0, its convoy as
        // convoy 0 and the house's convoy as convoy 1.
        CHaendler& player = TradeWorld::AddPlayer(5000);
        CHaendler& house = TradeWorld::AddComputerHouse(90000);
        World::AddKontor(player.ownIndex, 0);
        World::AddKontor(house.ownIndex, 1);
        CKonvoi& first = TradeWorld::AddConvoy(0, static_cast<std::uint8_t>(player.ownIndex), {2, 4});
        first.cargo[5] = 3000;
        TradeWorld::AddConvoy(1, static_cast<std::uint8_t>(house.ownIndex), {1}, CONVOY_AI_TRADER);
        const std::uint16_t captain = World::AddCaptain();
        World::GetCaptain(captain)->skill0 = 3;
        WorldState& w = TheWorldState();
        // The entry is linked in by hand, so flagCount has to be set to match; the image holds six
        // bytes for each entry counted.
        w.flagList = new WorldFlagEntry{0x30, 4, nullptr};
        w.flagCount = 1;
        CUPReport& report = *World::GetUPReportRecord(0);
        report.state = 1;
        report.konvoi = first.index;
        report.town = 0;
        report.reward = 40000;
        w.upReportCount = 1;
        // Row by row, one entry for each pair of towns: 0 to 1 and 1 to 0 are both 500, and the
        // diagonal is 0.
        const std::uint16_t matrix[] = {0, 500, 500, 0};
        World::SetTownDistances(matrix);
        // A route of two stops and a record freed again.
        const std::uint16_t stop = World::AddAutoorder();
        // The three additions take records 0, 1 and 2, and only then is 2 freed. The route tests
        // below use these numbers, with 2 as their free record.
        const std::uint16_t second = World::AddAutoorder();
        World::DeleteAutoorder(World::AddAutoorder());
        CAutoorder& o = *World::GetAutoorder(stop);
        o.town = 0;
        o.stage = 2;
        o.flags = AUTOORDER_ACTIVE | AUTOORDER_REPAIR;
        o.priceLimit[3] = -40;
        o.amountLimit[3] = 7;
        // Puts ware 5 at the front of the order, which a later test reads back as wareOrder[0].
        o.MoveWare(5, 0);
        o.next = second;
        World::GetAutoorder(second)->town = 1;
        World::GetAutoorder(second)->priceLimit[0] = 12;
        // A convoy knows its route by the index of the first stop; the other stops hang on it
        // through next.
        first.autoorder = stop;
    }
};
} // namespace

TEST_F(WorldSaveTest, FilledWorldSavesLoadsAndSavesAgainByteIdentically)
{
    BuildWorld();
    const Bytes image = SaveWorld();
    // GetSaveSize is computed apart from Save, so the two have to be kept in step whenever a
    // record changes.
    EXPECT_EQ(image.size(), World::GetSaveSize());
    const std::vector<std::size_t> closings = ClosingOffsets();
    ASSERT_EQ(closings.size(), 14u);
    // The last closing byte is also the last byte of the image, so this one check proves that the
    // sizes of all the parts add up.
    EXPECT_EQ(closings.back(), image.size() - 1);
    for (std::size_t at : closings)
        EXPECT_EQ(image[at], '{') << at;

    World::Reset();
    LoadWorld(image);
    const Bytes again = SaveWorld();
    // Has to stop the test on a mismatch, because the loop below indexes both images by the length
    // of one.
    ASSERT_EQ(again.size(), image.size());
    for (std::size_t at = 0; at < image.size(); ++at)
        ASSERT_EQ(again[at], image[at]) << "first difference at " << at;
    EXPECT_EQ(World::GetTownCount(), 2);
    EXPECT_EQ(World::GetStadt(1)->ownIndex, 1);
    EXPECT_EQ(World::GetTownDistance(0, 1), 500);
    EXPECT_EQ(World::GetDay(), 10);
    EXPECT_EQ(World::GetMonth(), 2);
    EXPECT_EQ(World::GetYear(), 1600);
    EXPECT_FALSE(World::IsNewWorld());
    EXPECT_EQ(World::PeekUPReport(0)->reward, 40000u);
}

// Which captain slots are free comes back with the free chain of a load, and a released slot is handed out
// again first.
TEST_F(WorldSaveTest, CaptainSlotsAreLiveOrFreeAsTheLoadedChainSays)
{
    BuildWorld();
    const std::uint16_t a = World::AddCaptain();
    const std::uint16_t b = World::AddCaptain();
    const std::uint16_t c = World::AddCaptain();
    World::ReleaseCaptain(b);
    World::ReleaseCaptain(b);
    EXPECT_EQ(World::GetLiveCaptain(b), nullptr);
    const Bytes image = SaveWorld();

    World::Reset();
    EXPECT_EQ(World::GetLiveCaptain(a), nullptr) << "an empty table has no captains";
    LoadWorld(image);
    EXPECT_EQ(World::GetLiveCaptain(a), World::GetCaptain(a));
    EXPECT_EQ(World::GetLiveCaptain(c), World::GetCaptain(c));
    EXPECT_EQ(World::GetLiveCaptain(b), nullptr);
    EXPECT_EQ(World::GetLiveCaptain(World::GetCaptainTableSize() - 1u), nullptr) << "never handed out";
    // The last slot is in the table but free, and the index one past it is outside the table. Both
    // have to give null, so callers need no range check of their own.
    EXPECT_EQ(World::GetLiveCaptain(World::GetCaptainTableSize()), nullptr);
    // Released twice, it is on the chain once: the next two captains take two slots.
    const std::uint16_t again = World::AddCaptain();
    EXPECT_EQ(again, b);
    EXPECT_EQ(World::GetLiveCaptain(b), World::GetCaptain(b));
    EXPECT_NE(World::AddCaptain(), b);
}

// People, markers, storms, a pirate island and a player's statistics go through their own sections and come
// back byte for byte.
TEST_F(WorldSaveTest, AWorldWithItsSeaElementsAndPeopleRoundTrips)
{
    BuildWorld();
    CHaendler& player = *World::GetHaendler(0);
    player.CreateStatistics();
    // The counters exist only once CreateStatistics has run, so it has to come first.
    player.GetStatistics()->CounterAt(CHaendlerStatistik::RewardBooking) = 1234;
    player.GetStatistics()->townsTaken = 2;

    const std::uint16_t person = World::AddNPC();
    ASSERT_TRUE(World::GetNPC(person)->Create(NPC_TYPE_MISSION, 3, 4, 0, 1, 2, CNPC::Never, 1, NPC_LOCAT_TAVERN));
    // Enters the person in town 1's chain, which the check of firstNPC reads back after the load.
    // The governor is tied to town 0 by the town's own field instead.
    World::MoveNPCToTown(person, 1);
    const std::uint16_t governor = World::AddNPC();
    ASSERT_TRUE(World::GetNPC(governor)->Create(NPC_TYPE_GOVERNOR, 7, 8, 0, 0, 0, CNPC::Never, 0, NPC_LOCAT_PALACE));
    World::GetStadt(0)->governor = governor;

    CSeamarker& marker = *World::GetSeamarker(World::AddSeamarker());
    marker.AddDiscoverer(0);
    ASSERT_TRUE(marker.Init(9, 700, 800, 900000));
    marker.text = u"Wrack";
    marker.radius = 30;
    // Kept as a number, since the reference to the marker must not be used after the reset.
    const std::uint16_t wreck = marker.id;
    CSeamarker& zone = *World::GetSeamarker(World::AddSeamarker());
    zone.AddDiscoverer(0);
    ASSERT_TRUE(zone.Init(6, 710, 800, 3));

    // Each of the first three words packs two 16-bit halves, the low one first. The third holds
    // 5000 and 800, and the 800 comes back as the storm's strength.
    const std::uint32_t storm[4] = {300u | 400u << 16, 900u | 400u << 16, 5000u | 800u << 16, 7u};
    World::AddUnwetter(storm);
    const std::uint32_t island[4] = {0, 2u << 8 | 5u, 0, 0};
    const std::uint8_t slot = World::AddPirateIsland(island);
    ASSERT_NE(slot, 255);
    World::GetPirateIsland(slot)->entries.push_back({1, 2, 3, 4, 5, 6, 7, 8});

    const Bytes image = SaveWorld();
    EXPECT_EQ(image.size(), World::GetSaveSize());
    World::Reset();
    g_SeaList.Reset();
    LoadWorld(image);
    const Bytes again = SaveWorld();
    ASSERT_EQ(again.size(), image.size());
    for (std::size_t at = 0; at < image.size(); ++at)
        ASSERT_EQ(again[at], image[at]) << "first difference at " << at;
    EXPECT_EQ(World::GetStadt(1)->firstNPC, person);
    EXPECT_EQ(World::GetNPC(World::GetStadt(0)->governor)->type, NPC_TYPE_GOVERNOR);
    ASSERT_NE(World::GetHaendler(0)->GetStatistics(), nullptr);
    EXPECT_EQ(World::GetHaendler(0)->GetStatistics()->CounterAt(CHaendlerStatistik::RewardBooking), 1234);
    EXPECT_EQ(World::GetSeamarker(wreck)->text, u"Wrack");
    EXPECT_EQ(World::GetUnwetter(0)->strength, 800);
    EXPECT_EQ(World::GetPirateIsland(slot)->entries.size(), 1u);
}

TEST_F(WorldSaveTest, EmptyWorldWritesAbsentTablesAsTheirClosingByteAlone)
{
    const Bytes image = SaveWorld();
    std::size_t nations = 0;
    for (std::uint8_t n = 0; n < World::NationCount; ++n)
        nations += World::GetNation(n)->GetSaveSize();
    // 455 bytes of header and 14 closing bytes make 469. The nations come on top because they have
    // their records even in an empty world.
    ASSERT_EQ(image.size(), 469 + nations);
    for (std::size_t at = 455 + nations; at < image.size(); ++at)
        EXPECT_EQ(image[at], '{');
}

TEST_F(WorldSaveTest, FlagListLoadsInTheReverseOrder)
{
    BuildWorld();
    WorldState& w = TheWorldState();
    // The flags are derived from the entity, so that entity 7 carries 112, and each pair can be
    // checked after the order has changed.
    for (std::uint16_t entity : {7, 8, 9}) // pushed at the head: the list runs 9, 8, 7
        w.flagList = new WorldFlagEntry{entity * 16u, entity, w.flagList};
    // The fourth entry is the one BuildWorld made, now at the tail. It is deleted, its
    // predecessor's link is cleared and the count goes down to 3, so that list and count agree
    // before the save.
    w.flagCount = 4;
    delete w.flagList->next->next->next;
    w.flagList->next->next->next = nullptr;
    w.flagCount = 3;
    const Bytes image = SaveWorld();
    std::vector<std::uint16_t> saved;
    for (const WorldFlagEntry* f = World::GetFlagListHead(); f; f = f->next)
        saved.push_back(f->entity);
    ASSERT_EQ(saved, (std::vector<std::uint16_t>{9, 8, 7}));
    World::Reset();
    LoadWorld(image);
    std::vector<std::uint16_t> loaded;
    for (const WorldFlagEntry* f = World::GetFlagListHead(); f; f = f->next)
    {
        loaded.push_back(f->entity);
        EXPECT_EQ(f->flags, f->entity * 16u);
    }
    // The file holds 9, 8, 7 in list order. Pushing each entry read at the head turns that into 7,
    // 8, 9.
    EXPECT_EQ(loaded, (std::vector<std::uint16_t>{7, 8, 9}));
    EXPECT_EQ(World::GetFlagCount(), 3);
}

// A sea marker names itself by its slot: a file that gives it another id loads it with its slot's, so that its
// removal takes it and no other marker off the sea.
TEST_F(WorldSaveTest, ALoadedSeaMarkerIsNamedByItsSlot)
{
    BuildWorld();
    const std::uint16_t first = World::AddSeamarker();
    ASSERT_TRUE(World::GetSeamarker(first)->Init(9, 700, 800, 900000));
    const std::uint16_t second = World::AddSeamarker();
    ASSERT_TRUE(World::GetSeamarker(second)->Init(3, 720, 800, 900000));
    // The image now holds two markers with the same id, and only their slots tell them apart.
    World::GetSeamarker(second)->id = first;
    LoadAsAGame(SaveWorld());
    ASSERT_NE(World::GetSeamarker(second), nullptr);
    EXPECT_EQ(World::GetSeamarker(first)->id, first);
    EXPECT_EQ(World::GetSeamarker(second)->id, second);
    World::GetSeamarker(second)->Remove();
    std::vector<std::uint16_t> used;
    // The chain ends at an index outside the table. The limit of ten entries stops the walk if the
    // chain should loop, so the test fails instead of hanging.
    for (std::uint16_t m = World::GetSeamarkerUsedChain(); m < World::GetSeamarkerTableSize() && used.size() < 10;
         m = World::GetSeamarker(m)->nextMarker)
        used.push_back(m);
    EXPECT_NE(std::find(used.begin(), used.end(), first), used.end()) << "the other marker stays";
    EXPECT_EQ(std::find(used.begin(), used.end(), second), used.end()) << "the removed one goes";
}

// Enough mission instances for a full flag list.
class CManyMissionInstances : public MissionHandler
{
public:
    // Above every entity number the test uses, 0 to 255, so the full list is the limit that is met
    // and not the number of instances.
    std::uint16_t GetInstanceCount() const override { return 300; }
};

// The save counts the flag list in a byte: the 256th instance to set flags is refused, so that the game can still
// be saved, and a full list of 255 saves and loads back whole.
TEST_F(WorldSaveTest, TheTwoHundredAndFiftySixthFlagEntryIsRefusedAndAFullListSavesAndLoads)
{
    CManyMissionInstances missions;
    MissionHandler::SetInstance(&missions);
    BuildWorld();
    // Clearing all 32 bits of an entity drops its entry, so clearing the head again and again
    // empties the list. Without this BuildWorld's own entry would take one of the 255 places.
    while (World::GetFlagListHead() != nullptr)
        World::ClearEntityFlags(0xFFFFFFFFu, World::GetFlagListHead()->entity);
    for (std::uint16_t entity = 0; entity < 256; ++entity)
        World::SetEntityFlags(0x10, entity);
    EXPECT_EQ(World::GetFlagCount(), 255);
    std::vector<std::uint16_t> listed;
    for (const WorldFlagEntry* f = World::GetFlagListHead(); f; f = f->next)
        listed.push_back(f->entity);
    ASSERT_EQ(listed.size(), 255u);
    EXPECT_EQ(std::find(listed.begin(), listed.end(), 255), listed.end()) << "instance 255 came too late";
    // Entity 3 already has 0x10 and gets 0x20 as well, which gives the 0x30 expected after the
    // load.
    World::SetEntityFlags(0x20, 3);
    EXPECT_EQ(World::GetFlagCount(), 255) << "an instance already listed still adds its bits";

    const Bytes image = SaveWorld();
    EXPECT_EQ(image.size(), World::GetSaveSize());
    World::Reset();
    LoadWorld(image);
    EXPECT_EQ(World::GetFlagCount(), 255);
    std::size_t loaded = 0;
    for (const WorldFlagEntry* f = World::GetFlagListHead(); f; f = f->next, ++loaded)
        EXPECT_EQ(f->flags, f->entity == 3 ? 0x30u : 0x10u) << f->entity;
    EXPECT_EQ(loaded, 255u);
    // The list loads turned round: a second save and load gives the first image again.
    const Bytes turned = SaveWorld();
    World::Reset();
    LoadWorld(turned);
    EXPECT_EQ(SaveWorld(), image);
    // The handler is a local object, so the global pointer to it has to be cleared before the test
    // returns.
    MissionHandler::SetInstance(nullptr);
}

TEST_F(WorldSaveTest, SavedBattlesAreReadAndNoneSurvivesTheLoad)
{
    TheWorldState().battles.assign(3, nullptr);
    Bytes image = SaveWorld();
    World::Reset();
    LoadWorld(image);
    EXPECT_EQ(World::GetBattleCount(), 0);

    // Measured while the table has no battles, as the base for the sizes compared below.
    const std::uint32_t empty = World::GetSaveSize();
    // The first battle stored brings a table of eight slots. With the landing two are filled, and
    // the six empty ones still cost a kind byte each.
    World::StoreBattle(new SeaBattle(), BATTLE_KIND_SEA);
    const std::uint16_t slot = World::CreateTownLanding(World::None16, World::None8);
    // The cast holds only because CreateTownLanding has just filled this very slot.
    auto* landing = static_cast<TownLanding*>(World::GetBattleEntry(slot));
    landing->stepCounter = 77;
    landing->AddEventWatch(4, 9);
    image = SaveWorld();
    EXPECT_EQ(image.size(), World::GetSaveSize());
    // Eight kind bytes, nothing for the sea battle, the landing's record.
    EXPECT_EQ(World::GetSaveSize(), empty + 8 + landing->SeaObject::GetSaveSize() + 10);

    World::Reset();
    LoadWorld(image);
    EXPECT_EQ(World::GetBattleCount(), 0);
    EXPECT_EQ(World::GetBattleEntry(0), nullptr);
}

// The matrix when none is saved: from the archive file when it fits the towns, else along the routes.
class TownDistanceTest : public WorldSaveTest
{
protected:
    void SetUp() override
    {
        WorldSaveTest::SetUp();
        // The matrix file is looked up by a relative path, so the test moves into a directory of
        // its own. The process id in the name keeps test processes running side by side apart.
        m_old = std::filesystem::current_path();
        m_dir = std::filesystem::temp_directory_path() / ("world_distances_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir / "data");
        std::filesystem::current_path(m_dir);
        PlaceTown(TradeWorld::AddTown(), 0, 0);
        // The route between the towns is the long side of a 6 by 8 triangle, so the computed
        // distance is exactly 10.
        PlaceTown(TradeWorld::AddTown(), 6, 8);
    }
    void TearDown() override
    {
        // The old directory has to be restored before the temporary one is removed, and the tests
        // that follow depend on it too.
        std::filesystem::current_path(m_old);
        std::filesystem::remove_all(m_dir);
        WorldSaveTest::TearDown();
    }
    static void WriteFile(const std::vector<std::uint16_t>& values)
    {
        // Despite its name the file is raw 16-bit values, low byte first and without a header: 77
        // is stored as 0x4D, 0x00.
        std::ofstream out("data/TownDistances.ini", std::ios::binary);
        for (std::uint16_t v : values)
            out.put(static_cast<char>(v & 0xFF)).put(static_cast<char>(v >> 8));
    }
    // The image as an older save wrote it: no distance section at all.
    static Bytes WithoutDistanceSection(Bytes image)
    {
        // Right only for an image saved without a matrix, where the section is a single byte. With
        // a matrix this would cut off just the closing byte.
        image.resize(image.size() - 1);
        return image;
    }

    std::filesystem::path m_old;
    std::filesystem::path m_dir;
};

TEST_F(TownDistanceTest, MissingMatrixIsComputedFromFileOrRoutes)
{
    const Bytes image = SaveWorld(); // no matrix yet: the section is a lone '{'
    ASSERT_EQ(image.back(), '{');
    // This is the closing byte of the orders, so the image still ends cleanly once its last byte
    // is cut off for the older version.
    ASSERT_EQ(image[image.size() - 2], '{');
    struct SCase
    {
        const char* name;
        bool file;
        bool old;
        std::uint16_t expected;
    };
    // The expected value shows where the matrix came from: 10 can only be the route and 77 only
    // the file.
    for (const SCase& c :
         {SCase{"version 107, routes", false, true, 10}, SCase{"version 502, routes", false, false, 10},
          SCase{"version 107, file", true, true, 77}, SCase{"version 502, file", true, false, 77}})
    {
        // Removes the file of the case before, so that the result does not depend on the order of
        // the cases.
        std::filesystem::remove("data/TownDistances.ini");
        if (c.file)
            WriteFile({0, 77, 77, 0});
        World::Reset();
        if (c.old)
            LoadWorld(WithoutDistanceSection(image), 107);
        else
            LoadWorld(image);
        EXPECT_EQ(World::GetTownDistance(0, 1), c.expected) << c.name;
        EXPECT_EQ(World::GetTownDistance(1, 0), c.expected) << c.name;
        EXPECT_EQ(World::GetTownDistance(1, 1), 0) << c.name;
    }
}

TEST_F(TownDistanceTest, FileOfTheWrongSizeIsNotUsedAndItsMappingIsGivenBack)
{
    // Three values are six bytes where two towns need eight, so the file is passed over and the
    // route's 10 is used.
    WriteFile({0, 77, 77});
    World::LoadTownDistances();
    EXPECT_EQ(World::GetTownDistance(0, 1), 10);
    const void* data = nullptr;
    std::uint32_t size = 0;
    const char* mapped = arc_CreateMemMapped(nullptr, "data/TownDistances.ini", &data, &size);
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(size, 6u);
    // This gives back the mapping made just above, so the next release finds out whether another
    // one is still held.
    EXPECT_NE(arc_ReleaseMemMapped(nullptr, mapped), 0);
    // Only our own count was left: the world gave its back.
    EXPECT_EQ(arc_ReleaseMemMapped(nullptr, "data/TownDistances.ini"), 0);
}

TEST_F(TownDistanceTest, DistanceSectionFirstByte)
{
    const std::uint16_t matrix[] = {0, 3, 3, 0};
    World::SetTownDistances(matrix);
    Bytes image = SaveWorld();
    // Steps back over the closing byte and four entries of two bytes. The byte found is the low
    // half of the distance from town 0 to itself, which is 0; a '{' in its place means no matrix,
    // and other values are refused.
    const std::size_t first = image.size() - 1 - 8;
    ASSERT_EQ(image[first], 0);
    image[first] = 5;
    EXPECT_EQ(LoadFailure(image), "Entfernungen");
    image[first] = '{';
    // With '{' first the section is over, so the rest of the matrix has to go or the load would
    // leave bytes unread. The distance is then computed as 10 instead of the saved 3.
    image.resize(first + 1);
    World::Reset();
    LoadWorld(image);
    EXPECT_EQ(World::GetTownDistance(0, 1), 10);
}

TEST(TravelLengthTest, LegsAreSummedByTheirWholeLengths)
{
    CRoutePoints route(3);
    route.Append(0, 0);
    route.Append(3, 4);
    route.Append(6, 8);
    // Two legs of 3 by 4 are 5 each.
    EXPECT_EQ(TravelLength(route), 10);
    CRoutePoints bent(3);
    bent.Append(0, 0);
    bent.Append(1, 1);
    bent.Append(2, 2);
    EXPECT_EQ(TravelLength(bent), 2); // each leg's 1.41 counts 1
}

TEST_F(WorldSaveTest, ExtendingWithoutAnOldMatrixComputesEveryEntry)
{
    PlaceTown(TradeWorld::AddTown(), 0, 0);
    PlaceTown(TradeWorld::AddTown(), 6, 8);
    PlaceTown(TradeWorld::AddTown(), 0, 8);
    World::ExtendTownDistances();
    EXPECT_EQ(World::GetTownDistance(0, 1), 10);
    EXPECT_EQ(World::GetTownDistance(1, 2), 6);
    EXPECT_EQ(World::GetTownDistance(2, 0), 8);

    // Made-up distances that no route would give: between towns 1 and 2 it says 3 where the route
    // gives 6, so an entry that was kept can be told from one computed again. It has to be set
    // before the fourth town is added, as it covers three towns only.
    const std::uint16_t matrix[] = {0, 1, 2, 1, 0, 3, 2, 3, 0};
    World::SetTownDistances(matrix);
    PlaceTown(TradeWorld::AddTown(), 0, 20);
    World::ExtendTownDistances();
    EXPECT_EQ(World::GetTownDistance(1, 2), 3); // kept
    EXPECT_EQ(World::GetTownDistance(3, 0), 20);
    // From (0, 8) to (0, 20) is 12: the new town's row and column are filled from the routes.
    EXPECT_EQ(World::GetTownDistance(2, 3), 12);
    EXPECT_EQ(World::GetTownDistance(3, 3), 0);
}

TEST_F(WorldSaveTest, LegacyIslandsOfAVersion102ImageAreReadAfterThePeople)
{
    const Bytes current = SaveWorld();
    std::size_t nations = 0;
    for (std::uint8_t n = 0; n < World::NationCount; ++n)
        nations += World::GetNation(n)->GetSaveSize();
    Bytes old(current.begin(), current.begin() + 33);
    // The older header is three bytes longer at offset 33. The 4 matches the four island records
    // appended below.
    for (std::uint8_t b : {4, 0, 0})
        old.push_back(b);
    // Takes the rest of the header and the nation records but not their closing byte, which is the
    // first one the loop below adds.
    old.insert(old.end(), current.begin() + 33, current.begin() + 455 + nations);
    for (int section = 0; section < 9; ++section) // nations to people
        old.push_back('{');
    CIsland island;
    island.PlaceAt(50, 60);
    CByteWriter sea;
    // The qualified call writes the base part alone; the island's own 216 bytes are put together
    // by hand below.
    island.SeaObject::Save(sea);
    for (int i = 0; i < 4; ++i)
    {
        old.insert(old.end(), sea.Data().begin(), sea.Data().end());
        // The second and third bytes come back as slotByte 1 and commandByte 2, and the last two,
        // low byte first, as visitorChain 0x1234. The 208 zeros after them fill the record up to
        // 216 bytes.
        const Bytes own = {0, 1, 2, 0, 0, 0, 0x34, 0x12};
        old.insert(old.end(), own.begin(), own.end());
        old.insert(old.end(), 208, 0);
    }
    for (int section = 0; section < 5; ++section) // islands, pirate islands, markers, storms, orders
        old.push_back('{');
    try
    {
        LoadWorld(old, 102);
    }
    catch (const CExeptInfo& error)
    {
        FAIL() << error.GetMessage();
    }

    Bytes short1 = old;
    // Takes 100 bytes out of the last island's zeros and leaves the five closing bytes in place,
    // so only the length of that record is wrong.
    short1.erase(short1.end() - 5 - 100, short1.end() - 5);
    EXPECT_EQ(LoadFailure(short1, 102), "Islands");

    CIsland read;
    // Reads the last record once more on its own to check its fields: it starts one record length
    // before the five closing bytes.
    CByteReader in(old.data() + old.size() - 5 - (sea.Size() + 216), sea.Size() + 216);
    read.Load(in, 102);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(read.WholeX(), 50);
    EXPECT_EQ(read.slotByte, 1);
    EXPECT_EQ(read.commandByte, 2);
    EXPECT_EQ(read.visitorChain, 0x1234);
}

TEST_F(WorldSaveTest, EveryWrongClosingAndSlotByteNamesItsSection)
{
    BuildWorld();
    WorldState& w = TheWorldState();
    // One empty slot each for the battles, pirate islands and storms gives these sections a slot
    // byte that can be damaged below.
    w.battles.assign(1, nullptr);
    w.pirateIslands.push_back(nullptr);
    w.unwetter.push_back(nullptr);
    const Bytes image = SaveWorld();
    const std::vector<std::size_t> closings = ClosingOffsets();
    ASSERT_EQ(closings.size(), 14u);
    // In the order of ClosingOffsets, so names[s] belongs to closings[s].
    const char* names[] = {"Nations",
                           "St\xE4"
                           "dte",
                           "nach Schlachten",
                           "Konvois",
                           "Schiffe",
                           "Haendler",
                           "Kontore",
                           "Captains",
                           "NPCs",
                           "Vendralinseln",
                           "Seamarker",
                           "Unwetter",
                           "Autoordern",
                           "Distanzmatrix"};
    World::Reset();
    const Bytes empty = SaveWorld();
    for (std::size_t s = 0; s < closings.size(); ++s)
    {
        Bytes broken = image;
        broken[closings[s]] = 'x';
        EXPECT_EQ(LoadFailure(broken), names[s]) << s;
        EXPECT_EQ(SaveWorld(), empty) << "a refused image changed the world";
    }
    struct SSlot
    {
        std::size_t at;
        std::uint8_t value;
        const char* name;
    };
    // The byte after a section's closing byte is the first of the next section: after closings[1]
    // the battle's kind, after closings[8] the pirate island's slot byte, after closings[12] the
    // start of the distances. A wrong byte here gives another name than a wrong closing byte, such
    // as "Vendralinsel" instead of "Vendralinseln".
    const SSlot slots[] = {{closings[1] + 1, 2, "Schlachten"},
                           {closings[1] + 1, 3, "Schlachten"},
                           {closings[8] + 1, 5, "Vendralinsel"},
                           {closings[10] + 1, 5, "Unwetter"},
                           {closings[12] + 1, 5, "Entfernungen"}};
    for (const SSlot& slot : slots)
    {
        Bytes broken = image;
        broken[slot.at] = slot.value;
        EXPECT_EQ(LoadFailure(broken), slot.name) << slot.at;
    }
}

TEST_F(WorldSaveTest, HostileImagesAreRefusedWithoutChangingTheWorld)
{
    BuildWorld();
    const Bytes image = SaveWorld();
    std::vector<std::size_t> cuts = ClosingOffsets();
    for (std::size_t at = 0; at < image.size(); at += 29)
        cuts.push_back(at);
    // Cuts just before and just after each closing byte try both sides of every section border.
    // The cut after the last one is the whole image and is skipped below.
    for (std::size_t at : ClosingOffsets())
        cuts.push_back(at + 1);
    World::Reset();
    // A small world unlike the one in the image, so that anything a refused load left behind would
    // show in the comparison.
    PlaceTown(TradeWorld::AddTown(3), 7, 7);
    const Bytes before = SaveWorld();
    for (std::size_t cut : cuts)
    {
        if (cut >= image.size())
            continue;
        const Bytes truncated(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(cut));
        CByteReader in(truncated);
        EXPECT_THROW(World::Load(in, Current), CExeptInfo) << cut;
        EXPECT_EQ(SaveWorld(), before) << cut;
    }

    struct SCount
    {
        std::size_t at;
        std::uint16_t value;
        bool word;
        std::string name;
    };
    // Most of these counts promise far more records than the image holds. The last one is too
    // small instead: the table has eight orders, so with a count of 1 the closing byte is expected
    // where the second record begins.
    const SCount counts[] = {
        {4, 65, false, Towns},          {7, 65535, true, "Konvois"},    {11, 65535, true, "Schiffe"},
        {17, 65535, true, "Haendler"},  {21, 65535, true, "Kontore"},   {25, 65535, true, "Captains"},
        {29, 65535, true, "NPCs"},      {34, 65535, true, "Seamarker"}, {40, 65535, true, "Unwetter"},
        {5, 65535, true, "Schlachten"}, {42, 1, true, "Autoordern"}};
    for (const SCount& c : counts)
    {
        Bytes hostile = image;
        hostile[c.at] = static_cast<std::uint8_t>(c.value);
        if (c.word)
            hostile[c.at + 1] = static_cast<std::uint8_t>(c.value >> 8);
        EXPECT_EQ(LoadFailure(hostile), c.name) << c.at;
        EXPECT_EQ(SaveWorld(), before) << c.at;
    }
    Bytes flags = image;
    // The count asks for 255 entries, 1530 bytes, while the image ends after 40 entries, 240
    // bytes.
    flags[454] = 255;
    flags.resize(455 + 6 * 40);
    EXPECT_THROW(LoadWorld(flags), CExeptInfo);
    EXPECT_EQ(SaveWorld(), before);
}

// ---------------------------------------------------------------------------------------------------------------
// Chains and the lists after a load

TEST_F(WorldSaveTest, ConvoyTakenOutOfItsTownChainIsPutBack)
{
    BuildWorld();
    EXPECT_TRUE(World::ValidateConvoyChains());
    CStadt& town = *World::GetStadt(0);
    const std::uint16_t konvoi = town.firstKonvoi;
    ASSERT_LT(konvoi, World::GetKonvoiTableSize());
    // The head skips the convoy, which still belongs to the town by its own record but can no
    // longer be reached from it.
    town.firstKonvoi = World::GetKonvoi(konvoi)->nextInTown;
    EXPECT_FALSE(World::ValidateConvoyChains());
    World::RebuildConvoyChains();
    EXPECT_TRUE(World::ValidateConvoyChains());
    EXPECT_EQ(town.firstKonvoi, konvoi);
}

TEST_F(WorldSaveTest, ChainFaultsByKind)
{
    BuildWorld();
    WorldState& w = TheWorldState();
    // An index, as every reset below frees the convoy records.
    const std::uint16_t player = World::GetStadt(0)->firstKonvoi;
    struct SCase
    {
        const char* name;
        void (*spoil)(WorldState&, CKonvoi&);
    };
    const SCase cases[] = {
        {"in a second town's chain",
         [](WorldState& s, CKonvoi& c)
         {
             // The convoy is still the head of its own town's chain, so it now stands in two
             // chains, and the first runs on into the second.
             c.nextInTown = s.towns[1]->firstKonvoi;
             s.towns[1]->firstKonvoi = c.index;
         }},
        {"off its owner's chain", [](WorldState& s, CKonvoi& c) { s.haendler[c.owner].firstKonvoi = c.nextOfOwner; }},
        {"a free slot off the free chain",
         [](WorldState& s, CKonvoi&) { s.konvoiFreeHead = s.konvois[s.konvoiFreeHead]->nextInTown; }},
        {"head of the kind-7 chain", [](WorldState& s, CKonvoi& c) { s.kind7Chain = c.index; }},
        {"kind 0", [](WorldState&, CKonvoi& c) { c.kind = 0; }},
        {"a looping town chain",
         [](WorldState& s, CKonvoi& c)
         {
             s.towns[1]->firstKonvoi = c.index;
             // The convoy follows itself, so the validation has to notice the loop and not just
             // walk until the chain ends.
             c.nextInTown = c.index;
         }},
    };
    const Bytes before = SaveWorld();
    for (const SCase& c : cases)
    {
        World::Reset();
        // Every case starts from the saved world, because a spoiled record would otherwise be
        // carried into the next one.
        LoadWorld(before);
        CKonvoi& k = *w.konvois[player];
        EXPECT_TRUE(World::ValidateConvoyChains()) << c.name;
        c.spoil(w, k);
        EXPECT_FALSE(World::ValidateConvoyChains()) << c.name;
        // The other cases spoil links, which can be made anew from the records. Kind 0 spoils the
        // record itself, so no repair is asked for.
        if (k.kind != 0)
        {
            World::RebuildConvoyChains();
            EXPECT_TRUE(World::ValidateConvoyChains()) << c.name;
        }
    }
}

TEST_F(WorldSaveTest, LoadRebuildsTheSeaObjectLists)
{
    BuildWorld();
    CKonvoi& atSea = TradeWorld::AddConvoy(255, 255, {1}, CONVOY_MISSION);
    CKonvoi& waitingHouse = *World::GetKonvoi(World::GetStadt(1)->firstKonvoi);
    // Indexes are noted here because the load replaces the convoy objects that the references
    // name.
    const std::uint16_t seaIndex = atSea.index;
    const std::uint16_t houseIndex = waitingHouse.index;
    const std::uint16_t playerIndex = World::GetStadt(0)->firstKonvoi;
    const Bytes image = SaveWorld();
    LoadAsAGame(image);
    for (std::uint8_t t = 0; t < World::GetTownCount(); ++t)
        EXPECT_TRUE(InList(g_SeaList, World::GetStadt(t))) << int{t};
    EXPECT_TRUE(InList(g_SeaList, World::GetKonvoi(seaIndex)));
    EXPECT_TRUE(InList(g_HarbourList, World::GetKonvoi(playerIndex))); // a player's convoy waiting
    EXPECT_FALSE(InList(g_HarbourList, World::GetKonvoi(houseIndex))); // a computer house's convoy waiting
    EXPECT_FALSE(InList(g_SeaList, World::GetKonvoi(houseIndex)));
    std::size_t freeShips = 0;
    // Runs from the top of the table down to slot 1. Free slots have to come back with state 16,
    // and the count afterwards makes sure that at least one was checked.
    for (std::uint16_t s = World::GetSchiffTableSize() - 1; s > 0; --s)
    {
        if (World::GetSchiff(s)->type == SCHIFF_NONE)
        {
            EXPECT_EQ(World::GetSchiff(s)->state, 16) << s;
            ++freeShips;
        }
    }
    EXPECT_GT(freeShips, 0u);
}

// A game loads its save and rebuilds the lists: the ship slots the table made but never used read back as
// they were written, so a loaded game is the saved one to the last byte.
TEST_F(WorldSaveTest, ALoadedGameSavesAsTheGameItWasLoadedFrom)
{
    BuildWorld();
    // A slot used and given back stands beside those never handed out, so both sorts of free slot
    // have to come through the rebuild unchanged.
    const std::uint16_t freed = TradeWorld::AddShip(0, 0, 1);
    World::DetachSchiff(freed);
    ASSERT_GT(World::GetSchiffTableSize(), freed + 1) << "slots the table made and never handed out";
    const Bytes image = SaveWorld();
    LoadAsAGame(image);
    const Bytes again = SaveWorld();
    ASSERT_EQ(again.size(), image.size());
    for (std::size_t at = 0; at < image.size(); ++at)
        ASSERT_EQ(again[at], image[at]) << "first difference at " << at;
}

// ---------------------------------------------------------------------------------------------------------------
// Automatic orders

TEST_F(WorldSaveTest, AutomaticOrdersSaveAndLoadWithTheirRoutes)
{
    BuildWorld();
    const CKonvoi& first = *World::GetKonvoi(0);
    const std::uint16_t stop = first.autoorder;
    const Bytes image = SaveWorld();
    World::Reset();
    LoadWorld(image);
    // Only three records were ever taken, but the table is saved with its full size of eight.
    ASSERT_EQ(World::GetAutoorderTableSize(), 8);
    const CAutoorder& loaded = *World::GetAutoorder(stop);
    EXPECT_EQ(loaded.ownIndex, stop);
    EXPECT_EQ(loaded.town, 0);
    EXPECT_EQ(loaded.stage, 2);
    EXPECT_EQ(loaded.priceLimit[3], -40);
    EXPECT_EQ(loaded.amountLimit[3], 7);
    EXPECT_EQ(loaded.wareOrder[0], 5);
    EXPECT_EQ(World::GetAutoorder(loaded.next)->town, 1);
    EXPECT_EQ(World::GetKonvoi(0)->autoorder, stop);
    // A new order after the load takes a record freed before the save.
    const std::uint16_t reused = World::AddAutoorder();
    // A town of 255 marks a record as blank, so nothing of its earlier use is left.
    EXPECT_EQ(World::GetAutoorder(reused)->town, 255);
    EXPECT_NE(reused, stop);
    EXPECT_NE(reused, loaded.next);
}

TEST_F(WorldSaveTest, AutoorderSectionRefusesRoutesThatWouldNeverEnd)
{
    struct Case
    {
        const char* what;
        void (*damage)();
    };
    // The route of convoy 0 is stop 0 -> stop 1; convoy 1 is the house's.
    const Case cases[] = {
        {"a route back to its first stop", [] { World::GetAutoorder(1)->next = 0; }},
        {"a stop pointing at itself", [] { World::GetAutoorder(1)->next = 1; }},
        {"a link past the table", [] { World::GetAutoorder(1)->next = 8; }},
        {"two convoys sharing a stop", [] { World::GetKonvoi(1)->autoorder = 1; }},
        {"a route running into a free record", [] { World::GetAutoorder(1)->next = 2; }},
    };
    for (const Case& c : cases)
    {
        // The damage functions use fixed indexes, so each case needs a new world in which the
        // route takes records 0 and 1 again.
        World::Reset();
        BuildWorld();
        // The world is damaged before it is saved, so the image is well formed byte for byte and
        // only the route in it is wrong.
        c.damage();
        const Bytes image = SaveWorld();
        World::Reset();
        PlaceTown(TradeWorld::AddTown(3), 7, 7);
        const Bytes before = SaveWorld();
        EXPECT_EQ(LoadFailure(image), "Autoordern") << c.what;
        EXPECT_EQ(SaveWorld(), before) << c.what;
    }
    // A head outside the table is no route, as the game has always read it.
    World::Reset();
    BuildWorld();
    // The table has eight records, so 40 leads nowhere; the load keeps the number as it stands.
    World::GetKonvoi(1)->autoorder = 40;
    const Bytes image = SaveWorld();
    World::Reset();
    LoadWorld(image);
    EXPECT_EQ(World::GetKonvoi(1)->autoorder, 40);
}

TEST_F(WorldSaveTest, ShortAutoorderRecordIsRefused)
{
    BuildWorld();
    const Bytes image = SaveWorld();
    const std::vector<std::size_t> closings = ClosingOffsets();
    // The first record of the section is used; cut inside it and close the section right there.
    const std::size_t section = closings[11] + 1;
    ASSERT_NE(image[section], 255);
    Bytes cut(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(section + 50));
    // One byte closes the orders and the next stands for an empty distance section, so only the
    // length of the record gives the cut away.
    cut.push_back('{');
    cut.push_back('{');
    World::Reset();
    const Bytes before = SaveWorld();
    EXPECT_EQ(LoadFailure(cut), "Autoordern");
    EXPECT_EQ(SaveWorld(), before);
}
