/*
 * Checks a trading post through exact integers: its save record, the recount of its buildings and
 * workers, its trade with town and convoys, and its merging, sale and valuation. The fixture sets
 * up one town, one player and that player's post; a test hangs buildings and workers on it, calls
 * an operation and compares the result. World and event list are shared by the whole process, so
 * both are emptied before and after each test. Save tests pass through raw bytes that Saved writes
 * and Load reads under a chosen version. Goods are counted in thousandths of a unit, and average
 * prices are 16.16 gold per thousandth.
 */
#include "Kontor.h"
#include "ByteReader.h"
#include "ByteWriter.h"
#include "EreignisListe.h"
#include "ExeptInfo.h"
#include "RecordBytes.h"
#include "RecordingNetGame.h"
#include "TradeWorld.h"
#include "Ware.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace TradeWorld;

using NWare::FISCH;
using NWare::GETREIDE;
using NWare::SIEDLER;

// Offsets in a post's save record.
constexpr std::size_t AtOwnIndex = 269;
constexpr std::size_t AtStorage = 275;
// Steps over 13 two-byte slots from AtStorage: 275 + 26 = 301.
constexpr std::size_t AtHousingCapacity = 275 + 2 * 13;
constexpr std::size_t AtTown = 307;
constexpr std::size_t AtFlagsByte = 312;
constexpr std::size_t AtFlags = 314;
constexpr std::size_t AtAvgPrice = 322;
constexpr std::size_t AtWeekCounters = 426;
// The prices take 26 x 4 = 104 bytes (20 wares, 6 weapons), from 322 to 426, and the counters 6 x
// 2 x 4 = 48, up to 474. The marker is one byte. Without business nodes the marker of the trade
// table follows directly at 475.
constexpr std::size_t AtChainMarker = 474;

class KontorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order matters: town and player are the first ones added after the reset, because the
        // tests address both as index 0, and the post can be created only once they exist.
        World::Reset();
        CEreignisListe::Get().Clear();
        town = &AddTown();
        town->population = 100;
        trader = &AddPlayer(100000);
        post = World::GetKontorByIndex(World::AddKontor(0, 0));
        // Owning a post is not enough to trade through it. Convoys move goods and weapons only
        // while this right is set, which the convoy test shows by clearing it.
        trader->SetKontorRight(0);
    }
    void TearDown() override
    {
        CEreignisListe::Get().Clear();
        World::Reset();
    }

    // A building of the town put at the head of one of a post's lists; byte 6 is the days left or, for a house,
    // its residents.
    std::uint16_t Build(std::uint16_t& head, std::uint8_t type, std::uint8_t byte6, std::uint8_t owner = 0,
                        std::uint8_t row = 1, std::uint8_t col = 1)
    {
        // Each call puts its building in front, so a list reads in the reverse of the order in
        // which it was built: A, then B gives B, A. Tests that check list order rely on this.
        BuildingEntry e;
        e.row = row;
        e.col = col;
        e.owner = owner;
        e.type = type;
        e.daysLeft = byte6;
        e.next = head;
        town->buildings.push_back(e);
        // Kept in step with the vector, since otherwise the index handed out here would lie beyond
        // the town's stated capacity.
        town->entryCapacity = static_cast<std::uint16_t>(town->buildings.size());
        head = static_cast<std::uint16_t>(town->buildings.size() - 1);
        return head;
    }

    std::vector<std::uint16_t> List(std::uint16_t head) const
    {
        std::vector<std::uint16_t> out;
        // A list ends at an index outside the building table, such as 65535. The size check stops
        // a chain that runs in a circle: it yields one entry more than there are buildings, so the
        // comparison fails instead of the test hanging.
        for (std::uint16_t i = head; i < town->buildings.size() && out.size() <= town->buildings.size();
             i = town->buildings[i].next)
            out.push_back(i);
        return out;
    }

    static std::vector<std::uint8_t> Saved(const CKontor& p)
    {
        CByteWriter out;
        p.Save(out);
        return out.Data();
    }

    // Appends at the tail, so nodes stand in the order of the calls, unlike the buildings from
    // Build. Only the node gets the workers; the post's own total is left alone, and a test that
    // needs it sets it separately. The reference lasts only as long as the chain keeps the node.
    static CGewerbe& AddNode(CKontor& p, std::uint8_t kind, std::uint16_t workers)
    {
        auto node = std::make_unique<CGewerbe>(p.town);
        node->kind = kind;
        node->workers = workers;
        std::unique_ptr<CGewerbe>* tail = &p.businesses;
        while (*tail)
            tail = &(*tail)->next;
        *tail = std::move(node);
        return **tail;
    }

    // A post with something in every field, so that a field that is not saved or read shows.
    void Fill(CKontor& p)
    {
        for (int w = 0; w < 20; ++w)
        {
            p.stock.amount[w] = 1000 * w + 7;
            p.avgPrice[w] = FixedPoint16::FromRaw(3000 + w);
        }
        p.stock.weaponAmount[2] = 40;
        p.avgWeaponPrice[2] = FixedPoint16::FromInt(3);
        p.extraValue = 0x12345678;
        p.createdAt = 4321;
        p.storageCapacity = 800;
        p.storageInBuilding = 400;
        p.storageUsed = 190;
        // These links are mere numbers with no posts or buildings behind them. A filled post is
        // therefore fit for saving and loading, but not for Recalculate or anything else that
        // walks its lists.
        p.nextOfTrader = 7;
        p.nextInTown = 8;
        p.firstBusiness = 9;
        p.firstHouse = 10;
        p.firstOffice = 11;
        p.businessBuildings = 3;
        p.houseCount = 2;
        p.workersWanted = 17;
        p.workers = 45;
        p.residents = 90;
        p.housingPlaces = 200;
        p.housingCapacity = 210;
        p.freeHousing = 110;
        p.constructionRate = 3;
        p.settingA = 1;
        p.settingB = 2;
        p.mode = 3;
        // The two flags differ so that reading them in the wrong order would show.
        p.materialShortage = true;
        p.flagB = false;
        p.flags = 0x80000001;
        p.weekCounters[0] = {5, 6};
        p.weekCounters[5] = {50, 60};
        AddNode(p, 8, 30).finishedPlaces = 30;
        AddNode(p, 0, 15).placesInConstruction = 30;
    }

    CStadt* town = nullptr;
    CHaendler* trader = nullptr;
    CKontor* post = nullptr;
};
} // namespace

TEST_F(KontorTest, AFreeRecordIsThreeBytes)
{
    CKontor free;
    free.nextOfTrader = 0x1234;
    // A free record is the owner byte 255 and one two-byte link, low byte first: 0x1234 becomes 34
    // 12.
    EXPECT_EQ(free.GetSaveSize(), 3u);
    EXPECT_EQ(Saved(free), (std::vector<std::uint8_t>{0xFF, 0x34, 0x12}));

    CKontor loaded;
    // The target starts out full, so the checks below show that loading a free record clears goods
    // and businesses instead of leaving the old ones behind.
    Fill(loaded);
    loaded.owner = 3;
    const std::vector<std::uint8_t> bytes = Saved(free);
    CByteReader in(bytes);
    loaded.Load(in, 502);
    EXPECT_EQ(loaded.owner, 255);
    EXPECT_EQ(loaded.nextOfTrader, 0x1234);
    // The record holds a single link, and Load puts it into both chain fields.
    EXPECT_EQ(loaded.nextInTown, 0x1234);
    EXPECT_EQ(loaded.businesses, nullptr);
    EXPECT_EQ(loaded.stock.amount[5], 0);
}

TEST_F(KontorTest, SaveSizesAndTheRecordsFields)
{
    Fill(*post);
    post->town = 0;
    // 268 + 208 bytes for the record with its two one-byte markers, and 12 for each of the two
    // nodes, 500 in all. A present trade table adds 80 x 4 = 320.
    EXPECT_EQ(post->GetSaveSize(), 268u + 208u + 24u);
    std::vector<std::uint8_t> bytes = Saved(*post);
    ASSERT_EQ(bytes.size(), 268u + 208u + 24u);
    auto field = [&bytes](std::size_t at, std::size_t width)
    {
        std::uint64_t v = 0;
        // Reads low byte first by starting at the highest byte and shifting downwards: the bytes
        // E1 10 give 0x10E1 = 4321.
        for (std::size_t i = width; i-- > 0;)
            v = v << 8 | bytes[at + i];
        return v;
    };
    const struct
    {
        std::size_t at, width;
        std::uint64_t value;
    } fields[] = {
        {0, 1, 0},
        {AtOwnIndex, 2, post->ownIndex},
        {AtOwnIndex + 2, 4, 4321},
        {AtStorage, 2, 800},
        {AtStorage + 10, 2, 11}, // the office list before the others
        {AtStorage + 12, 2, 9},
        {AtStorage + 14, 2, 10},
        {AtHousingCapacity, 2, 210},
        {AtHousingCapacity + 4, 2, 90}, // residents last
        {AtTown, 1, 0},
        {AtTown + 1, 1, 3},
        {AtFlagsByte, 1, 127},
        {AtFlagsByte + 1, 1, 0},
        {AtFlags, 4, 0x80000001},
        {AtFlags + 4, 4, 0x12345678},
        {AtAvgPrice + 4 * 19, 4, 3019},
        {AtAvgPrice + 80 + 8, 4, 3 << 16},
        {AtWeekCounters + 4, 4, 6},
        {AtWeekCounters + 40, 4, 50},
        {AtChainMarker, 1, 127},
    };
    for (const auto& f : fields)
        EXPECT_EQ(field(f.at, f.width), f.value) << "at " << f.at;
    // The first node takes 12 bytes after the chain marker, and its last byte says whether another
    // follows: 475 + 11 = 486.
    EXPECT_EQ(bytes[AtChainMarker + 1 + 11], 127) << "the first node has a successor";
    EXPECT_EQ(bytes.back(), 0) << "no table";

    post->tradeTable = std::make_unique<std::array<std::int32_t, 80>>();
    (*post->tradeTable)[79] = -9;
    EXPECT_EQ(post->GetSaveSize(), 268u + 208u + 24u + 320u);
    bytes = Saved(*post);
    ASSERT_EQ(bytes.size(), post->GetSaveSize());
    // The table is the last 320 bytes, so its marker stands 321 from the end. The final byte is
    // the high byte of -9, which is 0xFF in two's complement.
    EXPECT_EQ(bytes[bytes.size() - 321], 127);
    EXPECT_EQ(bytes.back(), 0xFF);
}

TEST_F(KontorTest, SaveLoadAndSaveAgainGiveTheSameBytes)
{
    Fill(*post);
    post->tradeTable = std::make_unique<std::array<std::int32_t, 80>>();
    for (int i = 0; i < 80; ++i)
        (*post->tradeTable)[i] = i * 1000 - 40000;
    // Comparing the bytes of two saves covers the whole record without naming its fields: whatever
    // Load drops or misplaces comes out differently the second time. AtEnd also proves that it
    // read neither too little nor stopped early.
    const std::vector<std::uint8_t> first = Saved(*post);
    CKontor loaded;
    CByteReader in(first);
    loaded.Load(in, 502);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(Saved(loaded), first);
    EXPECT_EQ(loaded.CountBusinessNodes(), 2u);
    EXPECT_EQ((*loaded.tradeTable)[0], -40000);
    EXPECT_EQ(loaded.scratch, 0u);
}

TEST_F(KontorTest, OlderSavesAreReadWithTheirOwnFields)
{
    struct Case
    {
        std::uint32_t version;
        std::uint16_t capacity, inBuilding;
        std::uint16_t capacityAfter, inBuildingAfter;
    };
    // Below version 30 storage was counted by 200: 600 / 200 x 400, and 650 alike.
    const Case cases[] = {{29, 600, 800, 1200, 1600}, {29, 650, 199, 1200, 0}, {30, 600, 800, 600, 800}};
    for (const Case& c : cases)
    {
        post->storageCapacity = c.capacity;
        post->storageInBuilding = c.inBuilding;
        CKontor loaded;
        const std::vector<std::uint8_t> bytes = Saved(*post);
        CByteReader in(bytes);
        loaded.Load(in, c.version);
        EXPECT_EQ(loaded.storageCapacity, c.capacityAfter) << c.version << " " << c.capacity;
        EXPECT_EQ(loaded.storageInBuilding, c.inBuildingAfter) << c.version << " " << c.inBuilding;
    }

    // Version 1: no housing capacity (it takes the housing places) and no flag bytes.
    Fill(*post);
    post->businesses.reset();
    std::vector<std::uint8_t> bytes = Saved(*post);
    // The later bytes go first. Removing the housing capacity at 301 before them would shift the
    // flag bytes and make their offset wrong.
    bytes.erase(bytes.begin() + AtFlagsByte, bytes.begin() + AtFlagsByte + 2);
    bytes.erase(bytes.begin() + AtHousingCapacity, bytes.begin() + AtHousingCapacity + 2);
    CKontor loaded;
    CByteReader in(bytes);
    loaded.Load(in, 1);
    EXPECT_TRUE(in.AtEnd());
    // Fill sets the capacity to 210 and the places to 200, so 200 proves that the value came from
    // the places.
    EXPECT_EQ(loaded.housingCapacity, 200);
    EXPECT_EQ(loaded.freeHousing, 110);
    EXPECT_EQ(loaded.residents, 90);
    EXPECT_FALSE(loaded.materialShortage);
    // This field lies behind both removed pieces, so a correct value shows that the reader skipped
    // exactly those four bytes.
    EXPECT_EQ(loaded.flags, 0x80000001u);
    EXPECT_EQ(loaded.storageCapacity, 1600) << "800 in offices of 200: 4 of 400";
}

TEST_F(KontorTest, DamagedRecordsAreRefusedAndThePostStaysAsItWas)
{
    Fill(*post);
    const std::vector<std::uint8_t> kept = Saved(*post);
    // An owner other than 255 makes this a full record. It has neither nodes nor a table, so its
    // two markers are its last two bytes, at 474 and 475.
    CKontor plain;
    plain.owner = 0;
    plain.town = 0;
    const std::vector<std::uint8_t> good = Saved(plain);
    struct Case
    {
        std::size_t at;
        std::uint8_t value;
        const char* message;
    };
    // Only 0 and 127 are accepted as markers. 126 and 128 are the direct neighbours of 127, so a
    // test for "not zero" or for a range would be caught. The message tells which of the two
    // markers was wrong.
    const Case markers[] = {{AtChainMarker, 1, "Gewerbeliste"},          {AtChainMarker, 126, "Gewerbeliste"},
                            {AtChainMarker, 128, "Gewerbeliste"},        {AtChainMarker, 255, "Gewerbeliste"},
                            {AtChainMarker + 1, 1, "nach Gewerbeliste"}, {AtChainMarker + 1, 200, "nach Gewerbeliste"}};
    for (const Case& c : markers)
    {
        std::vector<std::uint8_t> bytes = good;
        bytes[c.at] = c.value;
        CByteReader in(bytes);
        try
        {
            post->Load(in, 502);
            ADD_FAILURE() << "marker " << int(c.value) << " accepted";
        }
        catch (const CExeptInfo& e)
        {
            EXPECT_STREQ(e.GetMessage(), c.message);
            EXPECT_STREQ(e.GetSourceFile(), "Simulation\\Kontor");
        }
        // Load must not touch the post until the whole record has been read and accepted; a
        // refused save would otherwise leave it half overwritten.
        EXPECT_EQ(Saved(*post), kept);
    }
    // Cuts the 500-byte record at every length from 0 to 499, which reaches the middle of each
    // field, node and marker. The ASSERT ends the test at the first change, as later rounds would
    // compare against a post already altered.
    for (std::size_t cut = 0; cut < kept.size(); ++cut)
    {
        CByteReader in(kept.data(), cut);
        EXPECT_THROW(post->Load(in, 502), CExeptInfo) << cut;
        ASSERT_EQ(Saved(*post), kept) << cut;
    }
    // A marker 0 leaves the post's own chain where it is.
    CByteReader in(good);
    // The two nodes come from Fill. A free record differs here: loading one drops the chain.
    post->Load(in, 502);
    EXPECT_EQ(post->CountBusinessNodes(), 2u);
}

TEST_F(KontorTest, ABusinessWhoseBuildingsAreGoneGivesItsWorkersBack)
{
    Build(post->firstBusiness, 0, 0);
    AddNode(*post, 1, 4); // fishing: pulled down
    AddNode(*post, 0, 30);
    post->workers = 34;
    // No building of kind 1 exists, so its node is removed with its 4 workers. The one finished
    // building of kind 0 has 30 places and all are taken, so nobody can be moved there. Each
    // worker leaves with a family of four, 4 x 4 = 16 people, and returns to the town as one
    // settler, 4 x 1000.
    post->Recalculate();
    ASSERT_EQ(post->CountBusinessNodes(), 1u);
    EXPECT_EQ(post->businesses->kind, 0);
    EXPECT_EQ(post->businesses->finishedPlaces, 30);
    EXPECT_EQ(post->workers, 30);
    EXPECT_EQ(town->population, 100 - 16);
    EXPECT_EQ(town->stock.amount[SIEDLER], 4000);
}

TEST_F(KontorTest, RecalculateSortsTheListsAndCountsPlacesStorageAndHouses)
{
    // The business list holds a finished office; the office list a brickworks under construction.
    Build(post->firstBusiness, 0, 0);
    Build(post->firstBusiness, 0, 5);
    const std::uint16_t office = Build(post->firstBusiness, 21, 0);
    const std::uint16_t bricks = Build(post->firstOffice, 7, 4);
    Build(post->firstOffice, 21, 9);
    Build(post->firstOffice, 8, 0);
    // Houses at mood level 4 hold 100 each: 30 residents leave 70 free; 120 fill their own.
    Build(post->firstHouse, 20, 120);
    Build(post->firstHouse, 16, 30);
    AddNode(*post, 0, 70);
    // The lists are sorted by building type, not by the list a building was found in: type 21
    // belongs to the offices, the others here to the businesses. A finished office counts 400 as
    // capacity, one with days left 400 as storage in building.
    post->Recalculate();

    EXPECT_EQ(post->storageCapacity, 400);
    EXPECT_EQ(post->storageInBuilding, 400);
    EXPECT_EQ(post->businessBuildings, 4);
    EXPECT_EQ(List(post->firstOffice).size(), 2u);
    EXPECT_EQ(List(post->firstOffice).front(), office);
    // Moved to the head of the business list as they were met: the bricks after the wood.
    EXPECT_EQ(List(post->firstBusiness).size(), 4u);
    EXPECT_EQ(List(post->firstBusiness).front(), bricks);
    EXPECT_EQ(post->houseCount, 2);
    // An overfilled house counts with its residents instead of its capacity: 100 + 120 = 220. It
    // adds nothing to the free places, which therefore stay at 70 and do not fall to 50.
    EXPECT_EQ(post->housingPlaces, 220);
    EXPECT_EQ(post->freeHousing, 70);
    EXPECT_EQ(post->residents, 150);

    // Grain keeps 60 of its 70; wood (new, 30 finished places) takes the 10, bricks (none finished) nobody.
    std::vector<std::tuple<int, int, int, int>> nodes;
    for (const CGewerbe* n = post->businesses.get(); n; n = n->next.get())
        nodes.emplace_back(n->kind, n->finishedPlaces, n->placesInConstruction, n->workers);
    // The nodes come out by kind, although the bricks stood last in the office list. Workers
    // already in a business may fill unfinished places too, 30 + 30 = 60, while surplus ones are
    // moved only to finished places.
    EXPECT_EQ(nodes, (std::vector<std::tuple<int, int, int, int>>{{0, 30, 30, 60}, {7, 0, 30, 0}, {8, 30, 0, 10}}));
    EXPECT_EQ(post->workers, 70);
    EXPECT_EQ(town->population, 100);
    EXPECT_EQ(town->stock.amount[SIEDLER], 0);
}

// The workers left without a place take their families out of the post's houses.
TEST_F(KontorTest, SurplusWorkersLeaveTheirHouses)
{
    const std::uint16_t home = Build(post->firstHouse, 15, 10);
    post->Recalculate();
    ASSERT_EQ(post->houseCount, 1);
    ASSERT_EQ(post->freeHousing, 90);
    town->population = 20;
    // The town's totals are set to match its single house: 100 places, 10 filled, 90 free. Moving
    // out is worked out from these totals, so they must agree with the post before the recount.
    town->housingPlaces = 100;
    town->housingCapacity = 100;
    town->freeHousing = 90;
    AddNode(*post, 1, 4);
    post->Recalculate();
    // 4 workers without a place: 16 people fewer, 4 settlers more. 90 free of 100 places for 4 people: 6 of the
    // 10 residents leave: 5 by their share in 16.16, and one more.
    EXPECT_EQ(town->population, 4);
    EXPECT_EQ(town->stock.amount[SIEDLER], 4000);
    EXPECT_EQ(town->buildings[home].daysLeft, 4);
    EXPECT_EQ(post->residents, 4);
    EXPECT_EQ(post->freeHousing, 96);
    EXPECT_EQ(town->freeHousing, 96);
    EXPECT_EQ(town->housingPlaces, 100);
}

TEST_F(KontorTest, AbsorbTakesOverBuildingsGoodsAndWorkers)
{
    CHaendler& seller = AddComputerHouse(0);
    CKontor* other = World::GetKontorByIndex(World::AddKontor(seller.ownIndex, 0));
    const auto theirs = static_cast<std::uint8_t>(seller.ownIndex);
    // Houses in order of size: this post 15, 17, 19; the other 16, 17, 20.
    const std::uint16_t m19 = Build(post->firstHouse, 19, 0);
    const std::uint16_t m17 = Build(post->firstHouse, 17, 0);
    const std::uint16_t m15 = Build(post->firstHouse, 15, 0);
    const std::uint16_t o20 = Build(other->firstHouse, 20, 0, theirs);
    const std::uint16_t o17 = Build(other->firstHouse, 17, 0, theirs);
    const std::uint16_t o16 = Build(other->firstHouse, 16, 0, theirs);
    const std::uint16_t ourMill = Build(post->firstBusiness, 0, 0);
    const std::uint16_t theirMill = Build(other->firstBusiness, 0, 0, theirs);
    const std::uint16_t theirOffice = Build(other->firstOffice, 21, 0, theirs);
    // Both posts need their nodes before workers can be put into them, and it is this recount that
    // creates the nodes.
    post->Recalculate();
    other->Recalculate();
    post->businesses->workers = 10;
    post->workers = 10;
    other->businesses->workers = 25;
    other->stock.amount[GETREIDE] = 3000;
    other->stock.dailyUse[FISCH] = 50;
    other->stock.weaponAmount[1] = 9;
    post->stock.amount[GETREIDE] = 1000;

    post->Absorb(*other);
    // Both house lists ascend by type and are merged in that order. At equal type the incoming
    // house goes first, so o17 stands before m17.
    EXPECT_EQ(List(post->firstHouse), (std::vector<std::uint16_t>{m15, o16, o17, m17, m19, o20}));
    EXPECT_EQ(List(post->firstBusiness), (std::vector<std::uint16_t>{theirMill, ourMill}));
    EXPECT_EQ(List(post->firstOffice), (std::vector<std::uint16_t>{theirOffice}));
    for (std::uint16_t i : {o16, o17, o20, theirMill, theirOffice})
        EXPECT_EQ(town->buildings[i].owner, 0) << i;
    EXPECT_EQ(other->firstHouse, 65535);
    EXPECT_EQ(other->firstBusiness, 65535);
    EXPECT_EQ(post->stock.amount[GETREIDE], 4000);
    EXPECT_EQ(post->stock.dailyUse[FISCH], 50);
    EXPECT_EQ(post->stock.weaponAmount[1], 0) << "weapons stay behind";
    ASSERT_EQ(post->CountBusinessNodes(), 1u);
    EXPECT_EQ(post->businesses->finishedPlaces, 60);
    EXPECT_EQ(post->businesses->workers, 35);
    EXPECT_EQ(other->businesses->workers, 0);
    // Only the node of the other post was given its 25 workers, not that post's total, so 35 has
    // to come from the nodes: 10 + 25.
    EXPECT_EQ(post->workers, 35);
    EXPECT_EQ(post->storageCapacity, 400);
}

TEST_F(KontorTest, GoodsKeepTheirAveragePrice)
{
    // 1000 for 140 and 1000 for 100: 240 gold for 2000, 0.12 a thousandth, (240 << 32) / 2000 >> 16.
    post->AddGoods(GETREIDE, 1000, 140);
    post->AddGoods(GETREIDE, 1000, 100);
    EXPECT_EQ(post->stock.amount[GETREIDE], 2000);
    // 240 x 65536 / 2000 = 7864.32, cut to 7864.
    EXPECT_EQ(post->avgPrice[GETREIDE].Raw(), 7864);
    EXPECT_EQ(post->GetAvgPrice(GETREIDE + 256).Raw(), 7864) << "the ware is taken modulo 256";
    EXPECT_EQ(post->GetAvgPrice(20).Raw(), 0);
    EXPECT_EQ(post->storageUsed, 2);
    // Neither an amount of 0 nor a ware beyond the last one, 19, may disturb the average.
    post->AddGoods(GETREIDE, 0, 500);
    post->AddGoods(20, 1000, 500);
    EXPECT_EQ(post->avgPrice[GETREIDE].Raw(), 7864);

    post->RemoveGoods(GETREIDE, 500);
    EXPECT_EQ(post->stock.amount[GETREIDE], 1500);
    EXPECT_EQ(post->avgPrice[GETREIDE].Raw(), 7864);
    // Taking more than is there empties the stock, and with the last goods the average goes back
    // to 0, so the next purchase starts afresh.
    post->RemoveGoods(GETREIDE, 4000);
    EXPECT_EQ(post->stock.amount[GETREIDE], 0);
    EXPECT_EQ(post->avgPrice[GETREIDE].Raw(), 0);
    EXPECT_EQ(post->storageUsed, 0) << "never below 0";
}

// GETREIDE at stock 1500 costs 140 for one unit (the town's staged price).
TEST_F(KontorTest, BuyingFromTheTownTakesWholeUnits)
{
    town->stock.amount[GETREIDE] = 1500;
    // 1500 is cut to one whole unit, and the return value is what was bought. 999 is less than a
    // unit and buys nothing; settlers cannot be bought for a post at all.
    EXPECT_EQ(post->BuyFromTown(GETREIDE, 1500, false), 1000);
    EXPECT_EQ(post->stock.amount[GETREIDE], 1000);
    EXPECT_EQ(town->stock.amount[GETREIDE], 500);
    EXPECT_EQ(trader->money, 100000 - 140);
    EXPECT_EQ(post->avgPrice[GETREIDE].Raw(), static_cast<std::int32_t>((140ll << 32) / 1000 >> 16));
    EXPECT_EQ(post->BuyFromTown(GETREIDE, 999, false), 0);
    EXPECT_EQ(post->BuyFromTown(SIEDLER, 1000, false), 0);

    // Selling it back at stock 500 fetches 133, less the haggling of a house without style.
    trader->styleValue = 1;
    // Asking for 5000 sells the 1000 there are. The selling calls return what is left in the post,
    // not what was sold.
    EXPECT_EQ(post->SellToTown(GETREIDE, 5000, false), 0);
    EXPECT_EQ(town->stock.amount[GETREIDE], 1500);
    EXPECT_EQ(trader->money, 100000 - 140 + 133);
    EXPECT_EQ(post->avgPrice[GETREIDE].Raw(), 0);
}

TEST_F(KontorTest, WeaponsFromAndToTheTown)
{
    // Within the town's surplus of 10 steps a hand weapon costs 40.
    town->population = 600;
    town->weapons[0] = 20;
    post->stock.weaponAmount[0] = 3;
    post->avgWeaponPrice[0] = FixedPoint16::FromInt(50);
    EXPECT_EQ(post->BuyWeaponsFromTown(0, 5), 5);
    EXPECT_EQ(trader->money, 100000 - 200);
    EXPECT_EQ(post->stock.weaponAmount[0], 8);
    EXPECT_EQ(town->weapons[0], 15);
    EXPECT_EQ(post->avgWeaponPrice[0], FixedPoint16::FromInt(50)) << "buying leaves the average";
    // The value of a piece is its average plus a half: 50.5.
    EXPECT_EQ(post->GetWeaponValue(0).Raw(), (50 << 16) + 0x8000);

    EXPECT_EQ(post->SellWeaponsToTown(0, 3), 5);
    EXPECT_EQ(post->avgWeaponPrice[0], FixedPoint16::FromInt(50));
    // Only 5 are left, so 5 are sold and the town ends at 15 + 3 + 5 = 23.
    EXPECT_EQ(post->SellWeaponsToTown(0, 9), 0);
    EXPECT_EQ(post->avgWeaponPrice[0].Raw(), 0) << "the last piece takes the average with it";
    EXPECT_EQ(town->weapons[0], 23);
    EXPECT_EQ(post->SellWeaponsToTown(6, 1), -1);
    EXPECT_EQ(post->BuyWeaponsFromTown(6, 1), 0);

    // Weapons brought in fold into the average: 10 at 50 and 10 for 300 make 40 a piece.
    post->stock.weaponAmount[3] = 10;
    post->avgWeaponPrice[3] = FixedPoint16::FromInt(50);
    // (10 x 50 + 300) / 20 = 40; again the price is for the batch. Adding none just returns the
    // present average.
    EXPECT_EQ(post->AddWeapons(3, 10, 300), FixedPoint16::FromInt(40));
    EXPECT_EQ(post->AddWeapons(3, 0, 300), FixedPoint16::FromInt(40));
}

TEST_F(KontorTest, WeaponRequestsBecomeCommands)
{
    // The post is never handed this session, so it must exist before the requests are made to
    // catch them.
    CRecordingNetGame session;
    post->RequestWeaponPurchase(4, 30);
    post->RequestWeaponSale(5, 2);
    ASSERT_EQ(session.sent.size(), 2u);
    for (const CommandRecord& r : session.sent)
    {
        EXPECT_EQ(r.type, static_cast<std::uint32_t>(CmdKontorTradeGoods));
        EXPECT_EQ(r.GetU16(4), post->ownIndex);
        EXPECT_EQ(r.GetU8(7), 1) << "the weapon flag";
    }
    EXPECT_EQ(session.sent[0].GetU8(6), 4);
    EXPECT_EQ(session.sent[0].a2, 30u);
    EXPECT_EQ(session.sent[1].GetU8(6), 5);
    // A sale is the same command as a purchase with the count negative, here carried in an
    // unsigned field.
    EXPECT_EQ(static_cast<std::int32_t>(session.sent[1].a2), -2);
}

TEST_F(KontorTest, ConvoyAndPostTradeGoodsAndWeaponsAtTheirValue)
{
    CKonvoi& k = AddConvoy(0, 0, {SCHIFF_FREGATTE});
    post->stock.amount[GETREIDE] = 2500;
    post->avgPrice[GETREIDE] = FixedPoint16::FromRaw(6554); // about 0.1 a thousandth
    // Loading takes whole units only: of 2500 held, 2000 go and 500 stay.
    EXPECT_EQ(k.LoadFromKontor(GETREIDE, 5000), 2000);
    EXPECT_EQ(k.cargo[GETREIDE], 2000);
    EXPECT_EQ(post->stock.amount[GETREIDE], 500);
    // 2000 at 6554 / 65536: 200.01 gold, 200 as the value: (200 << 32) / 2000 >> 16 = 6553.
    EXPECT_EQ(k.cargoPrice[GETREIDE], 6553u);

    // Unloading is not cut to whole units. The result is what remains aboard: 2000 - 1500 = 500.
    EXPECT_EQ(k.UnloadToKontor(GETREIDE, 1500), 500);
    EXPECT_EQ(post->stock.amount[GETREIDE], 2000);
    // 500 left at 6554 and 1500 brought in at 149 gold (1500 x 6553 / 65536 = 149.99).
    EXPECT_EQ(post->avgPrice[GETREIDE].Raw(),
              static_cast<std::int32_t>((((6554ll << 16) * 500 + (149ll << 32)) / 2000) >> 16));

    post->stock.weaponAmount[0] = 12;
    post->avgWeaponPrice[0] = FixedPoint16::FromInt(40);
    EXPECT_EQ(k.LoadWeaponsFromKontor(0, 10), 10);
    EXPECT_EQ(k.weapons[0], 10);
    EXPECT_EQ(post->stock.weaponAmount[0], 2);
    // 40.5 a piece: 405 for ten.
    EXPECT_EQ(k.weaponPrice[0], static_cast<std::uint32_t>((405ll << 32) / 10 >> 16));
    EXPECT_EQ(k.UnloadWeaponsToKontor(0, 4), 6);
    EXPECT_EQ(post->stock.weaponAmount[0], 6);
    EXPECT_EQ(k.UnloadWeaponsToKontor(0, 50), 0);
    EXPECT_EQ(k.weaponPrice[0], 0u);
    EXPECT_EQ(post->stock.weaponAmount[0], 12);

    // Without the right to the post nothing moves.
    trader->ClearKontorRight(0);
    k.weapons[1] = 3;
    EXPECT_EQ(k.LoadFromKontor(GETREIDE, 1000), 0);
    EXPECT_EQ(k.UnloadWeaponsToKontor(1, 1), 3);
    // The 500 still aboard are not reported here, whereas the weapon call returns the 3 it kept. A
    // 0 from this call does not by itself mean an empty hold.
    EXPECT_EQ(k.UnloadToKontor(GETREIDE, 100), 0);
    EXPECT_EQ(post->stock.amount[GETREIDE], 2000);
}

TEST_F(KontorTest, TransferAndSaleHandThePostToTheBuyer)
{
    CHaendler& buyer = AddComputerHouse(50000);
    Build(post->firstBusiness, 0, 0);
    post->Recalculate();
    post->businesses->workers = 20;
    post->workers = 20;
    post->stock.amount[FISCH] = 7000;
    const std::uint16_t sold = post->ownIndex;
    World::SetGameTime(1000);

    // The refusal must change nothing, as the sale below starts from the same post and the same
    // money.
    EXPECT_FALSE(trader->SellKontorRight(0, buyer.ownIndex, 60000)) << "the buyer cannot pay";
    EXPECT_TRUE(trader->SellKontorRight(0, buyer.ownIndex, 20000));
    EXPECT_EQ(buyer.money, 30000);
    EXPECT_EQ(trader->money, 120000);
    EXPECT_FALSE(trader->HasKontorIn(0));
    EXPECT_EQ(trader->firstKontor, 65535);
    CKontor* bought = World::GetKontor(buyer.ownIndex, 0, false);
    ASSERT_NE(bought, nullptr);
    // The buyer gets a record of its own, made while the old one is still in use. The old one is
    // freed afterwards.
    EXPECT_NE(bought->ownIndex, sold);
    EXPECT_EQ(bought->stock.amount[FISCH], 7000);
    ASSERT_EQ(bought->CountBusinessNodes(), 1u);
    EXPECT_EQ(bought->businesses->workers, 20);
    EXPECT_EQ(town->buildings[bought->firstBusiness].owner, buyer.ownIndex);
    EXPECT_EQ(World::GetKontor(0, 0, false), nullptr);
    // The old record is free and empty.
    const CKontor* old = World::GetKontorByIndex(sold);
    EXPECT_EQ(old->owner, 255);
    EXPECT_EQ(old->stock.amount[FISCH], 0);
    EXPECT_EQ(old->businesses, nullptr);
    // Two days later the new owner looks at its businesses.
    const CEreignisListe& queue = CEreignisListe::Get();
    // The head of an empty queue lies outside the pool, so this must hold before the entry is
    // read.
    ASSERT_LT(queue.GetHead(), queue.GetPoolSize());
    const CEreignis& check = *queue.GetEntry(queue.GetHead());
    EXPECT_EQ(check.type, EREIGNIS_TRADER_AI_LICENCE_TRANSFER_CHECK);
    EXPECT_EQ(check.due, 1000u + 1024u);
    EXPECT_EQ(check.GetU8(0), buyer.ownIndex);
    // The freed record is handed out again, empty.
    EXPECT_EQ(World::AddKontor(0, 0), sold);
}

TEST_F(KontorTest, TheWeekRotatesEveryPostsCounters)
{
    CKontor* second = World::GetKontorByIndex(World::AddKontor(0, static_cast<std::uint8_t>(AddTown().ownIndex)));
    post->weekCounters[0] = {7, 3};
    post->weekCounters[5] = {9, 1};
    second->weekCounters[2] = {4, 4};
    trader->WeeklyKontorStep();
    // Each pair holds the running week and the one before. 7 moves to the second place, the 3
    // there is lost, and counting starts again at 0.
    EXPECT_EQ(post->weekCounters[0], (std::array<std::uint32_t, 2>{0, 7}));
    EXPECT_EQ(post->weekCounters[5], (std::array<std::uint32_t, 2>{0, 9}));
    EXPECT_EQ(second->weekCounters[2], (std::array<std::uint32_t, 2>{0, 4}));
}

// The worth of a house: money, the posts' goods, weapons and buildings, the convoys' cargo, weapons and crew at
// their average prices, the ships, and its loans.
TEST_F(KontorTest, TheAssetsOfAHouseWithPostsConvoysAndLoans)
{
    trader->money = 1000;
    post->stock.amount[GETREIDE] = 2000;
    post->avgPrice[GETREIDE] = FixedPoint16::FromRaw(32768); // 0.5 a thousandth: 1000
    post->stock.weaponAmount[2] = 10;
    post->avgWeaponPrice[2] = FixedPoint16::FromInt(3); // 3.5 a piece: 35
    Build(post->firstBusiness, 5, 0);                   // 21600
    Build(post->firstHouse, 15, 0);                     // 8400
    CKonvoi& k = AddConvoy(0, 0, {SCHIFF_PINASSE});     // the ship: 10000
    k.cargo[FISCH] = 3000;
    k.cargoPrice[FISCH] = 16384; // 0.25: 750
    k.weapons[0] = 4;
    // Weapon prices aboard are rounded to whole gold before multiplying, 11 x 4 = 44, while the
    // post's 3.5 a piece is multiplied first: 35.
    k.weaponPrice[0] = (10 << 16) + 0x8000; // 10.5, rounded 11: 44
    k.crew = 20;
    k.weaponPrice[5] = 2 << 16; // 2 a sailor: 40
    CEreignis* lent = CEreignisListe::Get().Add(5000);
    lent->type = EREIGNIS_LOAN_PAYOFF;
    lent->SetU32(4, 3000);
    // Byte 11 names who owes and byte 12 who is owed. The house with index 0 therefore gains the
    // 3000 and loses the 500.
    lent->SetU8(11, 255);
    lent->SetU8(12, 0); // owed to this house
    CEreignis* owed = CEreignisListe::Get().Add(6000);
    owed->type = EREIGNIS_LOAN_PAYOFF;
    owed->SetU32(4, 500);
    owed->SetU8(11, 0);
    owed->SetU8(12, 255);
    trader->RecalculateAssets();
    EXPECT_EQ(trader->assets, 1000 + 1000 + 35 + 21600 + 8400 + 750 + 44 + 40 + 10000 + 3000 - 500);
}

TEST_F(KontorTest, HousesHoldByTheTownsMood)
{
    const std::uint16_t byMood[8] = {40, 40, 60, 60, 100, 120, 120, 120};
    for (std::uint8_t level = 0; level < 8; ++level)
    {
        town->moodLevel = level;
        EXPECT_EQ(town->GetHouseCapacity(), byMood[level]) << int(level);
    }
    // More places taken than inhabitants, and no post with residents: the overfill above the capacity is all
    // that changes.
    town->population = 50;
    town->housingPlaces = 60;
    town->housingCapacity = 80;
    town->freeHousing = 0;
    // 60 places are taken before and after: 60 - 0, then 80 - 20.
    town->BalanceHousing();
    EXPECT_EQ(town->housingPlaces, 80);
    EXPECT_EQ(town->freeHousing, 20);
    // Places filled beyond the capacity and nobody to move out: nothing changes.
    town->housingPlaces = 100;
    town->freeHousing = 0;
    town->BalanceHousing();
    EXPECT_EQ(town->housingPlaces, 100);
    EXPECT_EQ(town->freeHousing, 0);
}
