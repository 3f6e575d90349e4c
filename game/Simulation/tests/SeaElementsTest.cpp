/*
 * Drives the things found on the sea chart (markers, storms and pirate islands) through single
 * ticks and checks what they leave behind in the world. The tests set the game time by hand, put
 * elements in World's pools and convoys in g_SeaList, call TickAtSea directly, and then read the
 * pool chains, the trader's account and log book, and the recorded network traffic. Save records
 * are compared byte for byte, which also shows that a storm command run twice from the same state
 * gives the same storm. The log book, name register and event queue are singletons, so tests that
 * fill them clear them again.
 */
#include "ByteReader.h"
#include "ByteWriter.h"
#include "Captain.h"
#include "CommandRecord.h"
#include "CommandTable.h"
#include "Ereignis.h"
#include "EreignisListe.h"
#include "ExeptInfo.h"
#include "GameCommands.h"
#include "Haendler.h"
#include "HaendlerStatistik.h"
#include "NachrichtenListe.h"
#include "Namensregister.h"
#include "NavTestWorld.h"
#include "PirateIsland.h"
#include "Rand.h"
#include "RecordingNetGame.h"
#include "RoutePoints.h"
#include "SeaListHead.h"
#include "Seamarker.h"
#include "Stadt.h"
#include "Stadtplatz.h"
#include "TradeWorld.h"
#include "Unwetter.h"
#include "WorldTestSupport.h"

namespace
{
class SeaElementsTest : public WorldTestBase
{
protected:
    // The default expiry is the largest 32-bit value, so a marker placed without one outlasts the
    // game times used here. The slot is dereferenced unchecked, so a test must not call this once
    // all 255 slots are taken.
    CSeamarker& Marker(std::uint8_t kind, std::int16_t x, std::int16_t y, std::uint32_t expiry = 4294967295u)
    {
        CSeamarker& m = *World::GetSeamarker(World::AddSeamarker());
        m.Init(kind, x, y, expiry);
        return m;
    }

    // Town 255 means the convoy lies in no town. It is put into the global sea list because that
    // is where markers and storms look for whom they reach.
    CKonvoi& ConvoyAt(std::uint8_t owner, std::int16_t x, std::int16_t y, std::uint8_t kind = CONVOY_PLAYER)
    {
        CKonvoi& c = TradeWorld::AddConvoy(255, owner, {3}, kind);
        c.PlaceAt(x, y);
        // The list is ordered by x, so the position has to be set before the insert.
        c.InsertSorted(&g_SeaList);
        return c;
    }

    // Packs a storm the way the command does: start, target 100 units to the east, duration with
    // strength, speed 5 with kind. Each pair shares one word, low half first, so endIn must stay
    // below 65536 or it would run into the strength, and the target's coordinates must not be
    // negative.
    static std::uint16_t StormAt(std::uint8_t kind, std::uint32_t endIn, std::int16_t x, std::int16_t y,
                                 std::uint16_t strength = 1000)
    {
        const std::uint32_t args[4] = {static_cast<std::uint16_t>(x) | std::uint32_t(static_cast<std::uint16_t>(y)) << 16,
                                       std::uint32_t(x + 100) | std::uint32_t(y) << 16, endIn | std::uint32_t(strength) << 16,
                                       5u | std::uint32_t(kind) << 16};
        return World::AddUnwetter(args);
    }
};

// A sea object that notes the storms that hit it.
class CHitRecorder : public SeaObject
{
public:
    void TickInHarbour() override {}
    std::int32_t GetSpeed() override { return 0; }
    // Keeps the storm's index and the force it passed, in call order, so a test can check both the
    // number of hits and their strength.
    void HitByStorm(std::uint16_t storm, std::uint32_t value) override { hits.push_back({storm, value}); }
    bool IsKonvoi() const override { return false; }
    void TickAtSea() override {}
    void OnRouteEnd() override {}
    std::vector<std::pair<std::uint16_t, std::uint32_t>> hits;
};

// Gives the save record as bytes. Comparing two of them compares just what is saved; a field such
// as a marker's triggered flag does not show up.
template <class T> std::vector<std::uint8_t> Saved(const T& element)
{
    CByteWriter w;
    element.Save(w);
    return w.Data();
}
} // namespace

// The expiry time itself still belongs to the marker: with expiry 1000 it survives the tick at
// 1000 and goes at 1001. Going means leaving the used chain, heading the free chain, leaving the
// sea list and announcing it once.
TEST_F(SeaElementsTest, AMarkerExpiresOneTickAfterItsTime)
{
    World::SetGameTime(1000);
    CSeamarker& m = Marker(3, 50, 50, 1000);
    // Copied beforehand, because the marker is emptied when it expires.
    const std::uint16_t id = m.id;
    m.TickAtSea();
    EXPECT_EQ(World::GetSeamarkerUsedChain(), id);
    World::SetGameTime(1001);
    std::vector<std::uint16_t> hidden;
    // The slot refers to hidden, which is declared first and therefore outlives the connection.
    SigC::ScopedConnection watch = SeamarkerHidden.connect([&](std::uint16_t i) { hidden.push_back(i); });
    m.TickAtSea();
    EXPECT_EQ(World::GetSeamarkerUsedChain(), World::None16);
    EXPECT_EQ(World::GetSeamarkerFreeHead(), id);
    EXPECT_EQ(hidden, std::vector<std::uint16_t>{id});
    EXPECT_EQ(m.kind, 0);
    EXPECT_EQ(m.prevInList, nullptr);
}

// The convoy belongs to a discoverer and stands one unit away, so the clear map bit is the one
// thing that keeps the treasure in place.
TEST_F(SeaElementsTest, ATreasureWithoutItsMapBitStays)
{
    TradeWorld::AddPlayer(0);
    CSeamarker& m = Marker(2, 100, 100);
    m.AddDiscoverer(0);
    m.SetDataU16(0, 0x0001);
    m.data[8] = 3; // bit 3 of mask 1 is clear
    ConvoyAt(0, 101, 100);
    m.TickAtSea();
    EXPECT_EQ(m.kind, 2);
    EXPECT_EQ(World::GetSeamarkerUsedChain(), m.id);
}

// The flag is a passing state of the running game: reaching the marker sets it, while loading a
// record or a reset clears it.
TEST_F(SeaElementsTest, AMarkerReachedIsTriggeredUntilItIsLoadedOrReset)
{
    TradeWorld::AddPlayer(0);
    CSeamarker& m = Marker(2, 100, 100);
    m.AddDiscoverer(0);
    ConvoyAt(0, 200, 100);
    m.TickAtSea();
    EXPECT_FALSE(m.triggered) << "a convoy outside the radius";
    // Taken before the marker is reached, so the comparison further down shows that setting the
    // flag leaves the record unchanged.
    const std::vector<std::uint8_t> untouched = Saved(m);
    ConvoyAt(0, 101, 100);
    m.TickAtSea();
    ASSERT_EQ(m.kind, 2) << "a treasure without its map bit stays";
    EXPECT_TRUE(m.triggered);
    EXPECT_EQ(Saved(m), untouched) << "the record has no byte for it";

    CSeamarker back;
    // Set beforehand, so that the check after Load proves it was cleared and not merely left at
    // its default.
    back.triggered = true;
    CByteReader r(untouched);
    back.Load(r, 502);
    EXPECT_FALSE(back.triggered);
    m.Reset();
    EXPECT_FALSE(m.triggered);
}

// Discoverer 255 stands for everybody and replaces the entries before it, hence the count of 1
// after two additions. Trader 0 is not listed by number, yet his ordinary convoy sets the marker
// off.
TEST_F(SeaElementsTest, AMarkerKnownToAllIgnoresPiratesAndFlaggedTraders)
{
    TradeWorld::AddPlayer(0);
    CSeamarker& m = Marker(3, 100, 100);
    // Wide enough for all three convoys, which stand about 5, 5 and 10 units away; those that fail
    // to trigger it do so for their kind or flag, not their distance.
    m.radius = 20;
    m.AddDiscoverer(4);
    m.AddDiscoverer(255);
    ASSERT_EQ(m.discovererCount, 1);
    ConvoyAt(0, 105, 100, CONVOY_PIRATE);
    CKonvoi& flagged = ConvoyAt(0, 95, 102);
    flagged.flags |= KONVOI_FLAG_OWNER_CLASS_8;
    m.TickAtSea();
    EXPECT_EQ(m.kind, 3);
    ConvoyAt(0, 110, 100);
    m.TickAtSea();
    EXPECT_EQ(m.kind, 0);
}

// Two neighbours are one too few: the same layout with a third one, in the patrol test further
// down, does trigger.
TEST_F(SeaElementsTest, AGuardedZoneWithTwoNeighboursNeverTriggers)
{
    CHaendler& trader = TradeWorld::AddPlayer(0);
    trader.reputation[2] = FixedPoint16::FromInt(0);
    // The pointers are kept while more markers are added, so the pool must not move its elements.
    std::vector<CSeamarker*> zone;
    for (std::int16_t x : {1000, 1200, 1400})
    {
        CSeamarker& m = *World::GetSeamarker(World::AddSeamarker());
        m.AddDiscoverer(0);
        // For kind 6 the last argument, stored as expiry, is 2 here: the same number as the
        // reputation slot set above and as the flagNation the patrol gets in the other zone test.
        m.Init(6, x, 1000, 2);
        zone.push_back(&m);
    }
    // Init counts the kind 6 markers already placed within 400 units, so the last one placed knows
    // the whole zone: 1000 lies exactly 400 away and still counts, as does 1200.
    EXPECT_EQ(zone[2]->DataU32(0), 2u);
    ConvoyAt(0, 1401, 1000);
    zone[2]->TickAtSea();
    EXPECT_EQ(zone[2]->kind, 6);
    // This word receives the index of the convoy that set the zone off. An index may be 0 as well,
    // so triggered is checked besides it.
    EXPECT_EQ(zone[2]->DataU32(12), 0u);
    EXPECT_FALSE(zone[2]->triggered);
}

// A map marker of the trader's: the bit its mask asks for is set, and the trader's log book holds the map's
// message.
class TreasureMapTest : public SeaElementsTest
{
protected:
    void SetUp() override
    {
        SeaElementsTest::SetUp();
        CNachrichtenListe::Get().Reset();
    }
    void TearDown() override
    {
        // The message list is shared by the whole process, so it is emptied before the base class
        // takes the world down.
        CNachrichtenListe::Get().Reset();
        SeaElementsTest::TearDown();
    }

    // Fills the marker's data by offset: the mask at 0, the owner at 2, the reward at 4, the
    // number of the mask's bit at 8 and the map's log book message at 10. Mask 0x0010 has bit 4
    // set, so here the map condition is met.
    CSeamarker& MapMarker(std::uint8_t kind, CHaendler& owner)
    {
        CSeamarker& m = Marker(kind, 100, 100);
        m.AddDiscoverer(static_cast<std::uint8_t>(owner.ownIndex));
        m.SetDataU16(0, 0x0010);
        m.data[2] = static_cast<std::uint8_t>(owner.ownIndex);
        m.SetDataU32(4, 25000);
        m.data[8] = 4;
        CNachricht map;
        map.type = 7;
        map.senderKind = 0;
        // The marker remembers which message announced the map, so that finding the place can
        // remove that message again.
        m.SetDataU16(10, CNachrichtenListe::Get().Add(static_cast<std::int32_t>(owner.ownIndex), map));
        return m;
    }

    CRecordingNetGame net;
};

// One tick does everything: 1000 + 25000 = 26000 in money, the booking in the statistics, rank
// points, the counter, a network message with the convoy's place, a notification with the sum, and
// news in the log book in place of the map's message.
TEST_F(TreasureMapTest, ATreasureFoundPaysTellsAndGoes)
{
    CHaendler& owner = TradeWorld::AddPlayer(1000);
    // Has to exist before the tick, since the reward booking is read from it afterwards.
    owner.CreateStatistics();
    owner.cappedCounterLimit = 5;
    CSeamarker& m = MapMarker(2, owner);
    const std::uint16_t id = m.id;
    // Read now, because the tick releases the marker together with its data.
    const std::uint16_t mapMessage = m.DataU16(10);
    CKonvoi& convoy = ConvoyAt(static_cast<std::uint8_t>(owner.ownIndex), 103, 98);
    // Name 0 is a real entry, the first one registered below, and not a sign for a missing name.
    convoy.name = 0;
    ASSERT_EQ(CNamensregister::Get().AddName(2, u"Ruhm"), 0);

    m.TickAtSea();
    EXPECT_EQ(owner.money, 26000);
    EXPECT_EQ(owner.statistics->CounterAt(CHaendlerStatistik::RewardBooking), 25000);
    EXPECT_EQ(owner.rankPoints.Raw(), FixedPoint16::FromInt(3).Raw());
    EXPECT_EQ(owner.cappedCounter, 1);
    ASSERT_EQ(net.messages.size(), 1u);
    EXPECT_EQ(net.messages[0], (std::array<std::uint32_t, 5>{4, owner.ownIndex, 103, 98, convoy.index}));
    ASSERT_EQ(net.notifications.size(), 1u);
    EXPECT_EQ(net.notifications[0], (std::array<std::uint32_t, 4>{53, owner.ownIndex, 25000, 0}));
    const CNachricht* news = CNachrichtenListe::Get().GetRecord(owner.logBookHead);
    ASSERT_NE(news, nullptr);
    EXPECT_EQ(news->type, 14);
    EXPECT_EQ(news->GetU32(0), 25000u);
    EXPECT_EQ(news->senderKind, 1) << "named by its registered name";
    // The two sender bytes hold the name's number, low byte first.
    EXPECT_EQ(news->senderA + 256 * news->senderB, 0);
    // 65535 ends the chain, so the news is the only message left to this trader.
    EXPECT_EQ(news->next, 65535) << "the map's message is gone";
    EXPECT_NE(CNachrichtenListe::Get().GetRecord(mapMessage)->type, 7);
    EXPECT_EQ(World::GetSeamarkerFreeHead(), id);
    // The register is a singleton that this fixture's own TearDown leaves alone; a leftover name
    // would shift the number the next test expects.
    CNamensregister::Get().Clear();
}

// Without a registered name the news changes to sender kind 2, and the two sender bytes carry the
// captain's first and family name instead of one 16-bit number.
TEST_F(TreasureMapTest, ATreasureFoundByAConvoyWithoutANameNamesItsCaptain)
{
    CHaendler& owner = TradeWorld::AddPlayer(0);
    CSeamarker& m = MapMarker(2, owner);
    CKonvoi& convoy = ConvoyAt(static_cast<std::uint8_t>(owner.ownIndex), 100, 100);
    const std::uint16_t captain = World::AddCaptain();
    World::GetCaptain(captain)->firstName = 12;
    World::GetCaptain(captain)->familyName = 34;
    convoy.captain = captain;
    m.TickAtSea();
    const CNachricht* news = CNachrichtenListe::Get().GetRecord(owner.logBookHead);
    ASSERT_NE(news, nullptr);
    EXPECT_EQ(news->type, 14);
    EXPECT_EQ(news->senderKind, 2);
    EXPECT_EQ(news->senderA, 12);
    EXPECT_EQ(news->senderB, 34);
}

// The site goes through the same steps as a treasure but founds a town instead of paying: the
// 25000 in its data is ignored, no notification is sent, and the news has type 4. The town placed
// first takes index 0, so the new one is 1 and becomes the trader's home.
TEST_F(TreasureMapTest, ASettlementSiteFoundsATownAtItsHideout)
{
    CHaendler& owner = TradeWorld::AddPlayer(0);
    owner.cappedCounterLimit = 5;
    TradeWorld::AddTown(1);
    CSeamarker& m = MapMarker(5, owner);
    m.hideout = 3;
    CKonvoi& convoy = ConvoyAt(static_cast<std::uint8_t>(owner.ownIndex), 100, 101);
    convoy.captain = World::AddCaptain();
    m.TickAtSea();
    ASSERT_EQ(World::GetTownCount(), 2);
    EXPECT_EQ(owner.homeTown, 1);
    EXPECT_EQ(owner.money, 0) << "a site pays nothing";
    EXPECT_EQ(owner.cappedCounter, 1);
    ASSERT_EQ(net.messages.size(), 1u);
    EXPECT_EQ(net.messages[0], (std::array<std::uint32_t, 5>{24, owner.ownIndex, 100, 101, convoy.index}));
    EXPECT_TRUE(net.notifications.empty());
    const CNachricht* news = CNachrichtenListe::Get().GetRecord(owner.logBookHead);
    ASSERT_NE(news, nullptr);
    EXPECT_EQ(news->type, 4);
    EXPECT_EQ(news->next, 65535);
    EXPECT_EQ(m.kind, 0);
}

// The marker that is reached spends the whole zone: it notes the target, clears its own count,
// sets the expiry of the neighbours it had counted to 0 and sends a single patrol.
TEST_F(SeaElementsTest, AGuardedZoneSendsOnePatrolForAllOfIt)
{
    CHaendler& trader = TradeWorld::AddPlayer(0);
    trader.reputation[2] = FixedPoint16::FromInt(0);
    std::vector<CSeamarker*> zone;
    for (std::int16_t x : {1000, 1200, 1300, 1400, 2000})
    {
        CSeamarker& m = *World::GetSeamarker(World::AddSeamarker());
        m.AddDiscoverer(0);
        m.Init(6, x, 1000, 2);
        zone.push_back(&m);
    }
    // The markers at 1000, 1200 and 1300 lie within 400 units of 1400; the one at 2000 is placed
    // later and is 600 away.
    ASSERT_EQ(zone[3]->DataU32(0), 3u);
    // One unit from the marker at 1400 and 101 from the one at 1300; only zone[3] is ticked.
    CKonvoi& target = ConvoyAt(0, 1401, 1000);
    const std::uint16_t convoys = World::GetKonvoiTableSize();
    zone[3]->TickAtSea();
    EXPECT_TRUE(zone[3]->triggered);
    EXPECT_FALSE(zone[2]->triggered) << "only the marker that was reached";
    EXPECT_EQ(zone[3]->DataU32(12), target.index);
    EXPECT_EQ(zone[3]->DataU32(0), 0u);
    EXPECT_EQ(zone[3]->kind, 6) << "the marker that set it off stays";
    for (int i : {0, 1, 2})
        EXPECT_EQ(zone[i]->expiry, 0u) << i;
    EXPECT_EQ(zone[4]->expiry, 2u) << "beyond 400: as it was placed";
    std::uint16_t patrol = 65535;
    // The patrol's index is not returned anywhere, so the convoy table is searched for the one
    // buccaneer.
    for (std::uint16_t k = 0; k < World::GetKonvoiTableSize(); ++k)
    {
        const CKonvoi* c = World::GetLiveKonvoi(k);
        if (c != nullptr && c->kind == CONVOY_BUCCANEER)
            patrol = k;
    }
    ASSERT_NE(patrol, 65535) << convoys;
    EXPECT_EQ(World::GetKonvoi(patrol)->flagNation, 2);
    // The target still stands on the marker, but the count is now 0, so the zone has nothing left
    // to send.
    zone[3]->TickAtSea();
    EXPECT_EQ(zone[3]->DataU32(12), target.index) << "no second patrol: the zone is spent";
}

// Entry 255 wipes what was there, leaving one. Ten more additions then fill the eight places, and
// what exceeds them is dropped without an error.
TEST_F(SeaElementsTest, DiscoverersAreAtMostEight)
{
    CSeamarker m;
    m.AddDiscoverer(1);
    m.AddDiscoverer(2);
    m.AddDiscoverer(255);
    EXPECT_EQ(m.discovererCount, 1);
    EXPECT_EQ(m.discoverers[0], 255);
    for (int i = 0; i < 10; ++i)
        m.AddDiscoverer(static_cast<std::uint8_t>(i));
    EXPECT_EQ(m.discovererCount, 8);
}

// Load checks the whole record before it takes anything over, so a refused record leaves the
// target as it was.
TEST_F(SeaElementsTest, TheMarkerRecordRoundTripsAndRefusesHostileBytes)
{
    CSeamarker m;
    m.kind = 9;
    m.text = u"Hier";
    m.AddDiscoverer(3);
    m.SetDataU32(4, 0xDEADBEEF);
    const std::vector<std::uint8_t> bytes = Saved(m);
    EXPECT_EQ(bytes.size(), m.GetSaveSize());
    // The marker's own part is 43 bytes plus two for each character; "Hier" makes it 43 + 8 = 51.
    EXPECT_EQ(m.GetSaveSize(), m.SeaObject::GetSaveSize() + 43 + 2 * 4);
    const std::size_t base = m.SeaObject::GetSaveSize();
    CSeamarker back;
    CByteReader r(bytes);
    back.Load(r, 502);
    EXPECT_EQ(Saved(back), bytes);
    EXPECT_EQ(back.text, u"Hier");

    struct Case
    {
        const char* what;
        std::size_t offset;
        std::uint8_t value;
    };
    // Offsets count from the start of the marker's own part: the kind at 0, the number of
    // discoverers at 6 and the text length at 41. A length of 200 would need 400 bytes where only
    // 8 follow.
    const Case cases[] = {{"kind 11", 0, 11}, {"nine discoverers", 6, 9}, {"text past the data", 41, 200}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bad = bytes;
        bad[base + c.offset] = c.value;
        CSeamarker target;
        // A value unlike both the record's 9 and the default, so that a kind written before the
        // refusal would be noticed.
        target.kind = 4;
        CByteReader in(bad);
        try
        {
            target.Load(in, 502);
            ADD_FAILURE() << "accepted";
        }
        catch (const CExeptInfo& e)
        {
            EXPECT_STREQ(e.GetMessage(), "Seamarker");
        }
        EXPECT_EQ(target.kind, 4);
        EXPECT_EQ(target.text, u"NO TEXT");
    }
}

// Indices run from 0 to 254, and a full pool answers None16 without growing. The used chain starts
// with the newest marker, and a freed slot is the first to be given out again.
TEST_F(SeaElementsTest, ThePoolStopsAt255Slots)
{
    for (int i = 0; i < 255; ++i)
        ASSERT_EQ(World::AddSeamarker(), i) << i;
    EXPECT_EQ(World::GetSeamarkerTableSize(), 255);
    EXPECT_EQ(World::AddSeamarker(), World::None16);
    EXPECT_EQ(World::GetSeamarkerTableSize(), 255);
    EXPECT_EQ(World::GetSeamarkerUsedChain(), 254);
    World::RemoveSeamarker(17);
    // A second removal must not enter the slot in the free chain twice, or two later markers would
    // share it.
    World::RemoveSeamarker(17); // already free: nothing
    EXPECT_EQ(World::GetSeamarkerFreeHead(), 17);
    EXPECT_EQ(World::AddSeamarker(), 17);
}

// When two storms meet, the one that ends earlier gives way by having its end set to 0. Equal ends
// spare both, whichever is asked first. A calm yields to a storm even if it would last longer:
// here it ends at 1000 against 600.
TEST_F(SeaElementsTest, StormsOfEqualEndBothGoOn)
{
    World::SetGameTime(100);
    CUnwetter& a = *World::GetUnwetter(StormAt(0, 500, 100, 100));
    CUnwetter& b = *World::GetUnwetter(StormAt(0, 500, 110, 100));
    a.HitByStorm(b.index, 10);
    b.HitByStorm(a.index, 10);
    EXPECT_EQ(a.endTime, 600u);
    EXPECT_EQ(b.endTime, 600u);
    CUnwetter& shorter = *World::GetUnwetter(StormAt(0, 400, 120, 100));
    shorter.HitByStorm(a.index, 10);
    EXPECT_EQ(shorter.endTime, 0u);
    CUnwetter& calm = *World::GetUnwetter(StormAt(1, 900, 130, 100));
    calm.HitByStorm(a.index, 10);
    EXPECT_EQ(calm.endTime, 0u);
}

// The limit is exclusive: an object exactly 32 units away is not hit, one at 31 is.
TEST_F(SeaElementsTest, AStormHitsOnlyWithinThirtyTwoUnits)
{
    World::SetGameTime(100);
    CUnwetter& storm = *World::GetUnwetter(StormAt(0, 500, 1000, 1000, 2000));
    CHitRecorder at32, at31;
    at32.PlaceAt(1032, 1000);
    at31.PlaceAt(1000, 969);
    at32.InsertSorted(&g_SeaList);
    at31.InsertSorted(&g_SeaList);
    storm.TickAtSea();
    EXPECT_TRUE(at32.hits.empty());
    ASSERT_EQ(at31.hits.size(), 1u);
    EXPECT_EQ(at31.hits[0].first, storm.index);
    // The force falls with the square of the distance: 32 * 32 - 31 * 31 = 63, so 2000 * 63 / 1024
    // gives 123.
    EXPECT_EQ(at31.hits[0].second, 2000u * 63 >> 10);
}

// A duration of 0 puts the end at the current time, and that tick already removes the storm. A
// marker, by contrast, still lives through the tick of its expiry.
TEST_F(SeaElementsTest, AStormAtItsEndDissolves)
{
    World::SetGameTime(100);
    const std::uint16_t calm = StormAt(1, 0, 500, 500);
    std::vector<std::uint16_t> hidden;
    SigC::ScopedConnection watch =
        World::Signals().stormHidden.connect([&](std::uint16_t i) { hidden.push_back(i); });
    CUnwetter& c = *World::GetUnwetter(calm);
    // The storm is made visible first, so that its going is announced through stormHidden.
    c.visible = true;
    c.TickAtSea(); // shown, then at its end: gone
    // The storm is looked up by index, since the reference c must not be used once it has
    // dissolved.
    EXPECT_EQ(World::GetUnwetter(calm), nullptr);
    EXPECT_EQ(hidden, std::vector<std::uint16_t>{calm});
}

// The command alone, with the game time, decides the storm: start (300, 400), target (900, 50),
// end 7000 + 2000 = 9000, strength 1234 and speed 88.
TEST_F(SeaElementsTest, ReplayingTheStormCommandMakesTheSameStorm)
{
    CCommandTable table;
    RegisterGameCommands(table);
    CommandRecord command;
    command.type = CmdAddStorm;
    command.a1 = 300 | 400u << 16;
    command.a2 = 900 | 50u << 16;
    command.a3 = 2000 | 1234u << 16;
    command.a4 = 88;
    World::SetGameTime(7000);
    table.Execute(command);
    const std::vector<std::uint8_t> first = Saved(*World::GetUnwetter(0));
    // Empties the pools, so that the second run gets slot 0 again and starts from the same state.
    World::Reset();
    World::SetGameTime(7000);
    table.Execute(command);
    const CUnwetter& s = *World::GetUnwetter(0);
    EXPECT_EQ(Saved(s), first);
    EXPECT_EQ(s.endTime, 9000u);
    EXPECT_EQ(s.strength, 1234);
    EXPECT_EQ(const_cast<CUnwetter&>(s).GetSpeed(), 88);
    EXPECT_EQ(s.WholeX(), 300);
    // Positions are set to the middle of a unit: the fraction 0x7FFF is just under one half.
    EXPECT_EQ(s.x.Raw() & 0xFFFF, 0x7FFF);
    ASSERT_NE(s.route, nullptr);
    EXPECT_EQ(s.route->Count(), 2);

    CUnwetter back;
    CByteReader r(first);
    back.Load(r, 502);
    EXPECT_EQ(Saved(back), first);
    // One byte short is enough for a refusal, and the target keeps its strength of 0.
    std::vector<std::uint8_t> cut(first.begin(), first.end() - 1);
    CUnwetter target;
    CByteReader in(cut);
    EXPECT_THROW(target.Load(in, 502), CExeptInfo);
    EXPECT_EQ(target.strength, 0);
}

// Work on docked convoys is done only when the game time is a multiple of 64: at 641 nothing
// happens, at 704 the convoy gets full crews and weapons, leaves the repair chain and sails.
TEST_F(SeaElementsTest, ADockedConvoyAtFullHullSailsOnTheNext64thTick)
{
    TradeWorld::AddPlayer(0);
    CPirateIsland island;
    CKonvoi& pirate = TradeWorld::AddConvoy(255, 0, {3, 0}, CONVOY_PIRATE);
    pirate.weapons[5] = 10;
    island.Dock(pirate.index);
    EXPECT_EQ(pirate.state, INSELREP);
    EXPECT_EQ(island.repairChain, pirate.index);
    World::SetGameTime(64 * 10 + 1);
    island.TickAtSea();
    EXPECT_EQ(pirate.state, INSELREP);
    World::SetGameTime(64 * 11);
    island.TickAtSea();
    EXPECT_EQ(pirate.state, AUF_SEE);
    EXPECT_EQ(island.repairChain, World::None16);
    for (CSchiff* ship : pirate.GetShips())
        EXPECT_EQ(ship->crew, CSchiff::TypeValues(ship->type).maxCrew);
    EXPECT_EQ(pirate.weapons[0], pirate.crew);
    const std::int32_t cannons = pirate.weapons[5] & 0xFFFF;
    // 704 is a multiple of 16, so the first term is 0 and each cannon brings 12 / 4 = 3; ten
    // cannons make 30. The next weapon adds the convoy's index, so convoys differ in it.
    EXPECT_EQ(pirate.weapons[2], (std::int32_t(704 & 15) + 12) * cannons / 4);
    EXPECT_EQ(pirate.weapons[3], (std::int32_t((pirate.index + 704) & 15) + 12) * cannons / 4);
}

// A pirate lying in a town (a town placed on a hideout shares the island's position) docks at the island: it
// leaves the town, and the convoys behind it in the town's chain stay there.
TEST_F(SeaElementsTest, AConvoyDockingFromATownLeavesTheTownsChainWhole)
{
    TradeWorld::AddPlayer(0);
    CStadt& town = TradeWorld::AddTown();
    CKonvoi& behind = TradeWorld::AddConvoy(town.ownIndex, 0, {3}, CONVOY_PLAYER);
    // Added last, the pirate heads the town's chain with the other convoy behind it, so docking
    // has to hand the town a new first convoy.
    CKonvoi& pirate = TradeWorld::AddConvoy(town.ownIndex, 255, {3}, CONVOY_UNIQUE_PIRATE);
    World::SetKind5Chain(pirate.index);
    ASSERT_EQ(town.firstKonvoi, pirate.index);
    ASSERT_EQ(pirate.nextInTown, behind.index);
    // Checked before docking too, so that a broken chain afterwards can only come from Dock.
    ASSERT_TRUE(World::ValidateConvoyChains());
    CPirateIsland island;
    island.Dock(pirate.index);
    EXPECT_EQ(island.repairChain, pirate.index);
    EXPECT_EQ(town.firstKonvoi, behind.index);
    EXPECT_EQ(pirate.town, World::None8);
    EXPECT_EQ(pirate.nextInTown, World::None16);
    EXPECT_TRUE(World::ValidateConvoyChains());
}

TEST_F(SeaElementsTest, IslandRecordsWithAndWithoutSquareAndOfVersion102)
{
    CPirateIsland island;
    // The fields get different values, so two of them swapped in the legacy layout below would be
    // noticed.
    island.hideoutIndex = 9;
    island.slotByte = 4;
    island.commandByte = 5;
    island.visitorChain = 6;
    island.repairChain = 7;
    island.entries.push_back({1, 2, 3, 4, 5, 6, 7, 8});
    island.entryCount2 = 3;
    island.islandWordA = 0xAABBCCDD;
    const std::vector<std::uint8_t> plain = Saved(island);
    EXPECT_EQ(plain.size(), island.GetSaveSize());
    CPirateIsland back;
    CByteReader r(plain);
    back.Load(r, 502);
    EXPECT_EQ(Saved(back), plain);

    island.square = std::make_unique<CStadtplatz>();
    island.square->BuildDefault(1);
    const std::vector<std::uint8_t> withSquare = Saved(island);
    EXPECT_EQ(withSquare.size(), island.GetSaveSize());
    CPirateIsland squared;
    CByteReader rs(withSquare);
    squared.Load(rs, 502);
    ASSERT_NE(squared.square, nullptr);
    EXPECT_EQ(Saved(squared), withSquare);

    // Version 102 keeps the island's own part as its plain islands had it, padded by a byte before it, three in
    // it and 208 after it, and has no hideout byte.
    const std::size_t islandAt = island.SeaObject::GetSaveSize();
    const auto from = [&](std::size_t at, std::size_t count)
    {
        return std::vector<std::uint8_t>(plain.begin() + static_cast<std::ptrdiff_t>(at),
                                         plain.begin() + static_cast<std::ptrdiff_t>(at + count));
    };
    // Rebuilds the old layout from the current record. The island's own part is cut into 2, 2 and
    // 16 bytes, the hideout byte after them is left out, and the rest follows. With 1 + 3 + 208
    // bytes of padding the old record is 211 bytes longer.
    std::vector<std::uint8_t> old = from(0, islandAt);
    for (const std::vector<std::uint8_t>& piece :
         {std::vector<std::uint8_t>(1, 0xEE), from(islandAt, 2), std::vector<std::uint8_t>(3, 0xEE),
          from(islandAt + 2, 2), std::vector<std::uint8_t>(208, 0xEE), from(islandAt + 4, 16),
          from(islandAt + 4 + 17, plain.size() - islandAt - 4 - 17)})
        old.insert(old.end(), piece.begin(), piece.end());
    CPirateIsland legacy;
    CByteReader ro(old);
    legacy.Load(ro, 102);
    // Nothing may be left over: a wrong padding size would shift the later fields or leave bytes
    // unread.
    EXPECT_EQ(ro.Remaining(), 0u);
    EXPECT_EQ(legacy.slotByte, 4);
    EXPECT_EQ(legacy.commandByte, 5);
    EXPECT_EQ(legacy.visitorChain, 6);
    EXPECT_EQ(legacy.repairChain, 7);
    EXPECT_EQ(legacy.islandWordA, 0xAABBCCDDu);
    // The old record has no such byte, so the loader has to supply 255.
    EXPECT_EQ(legacy.hideoutIndex, 255);
    EXPECT_EQ(legacy.entries.size(), 1u);

    std::vector<std::uint8_t> bad = plain;
    bad[island.SeaObject::GetSaveSize() + 4 + 2] = 0xFF; // entries past the data
    CPirateIsland target;
    CByteReader rb(bad);
    EXPECT_THROW(target.Load(rb, 502), CExeptInfo);
    EXPECT_TRUE(target.entries.empty());
    bad = plain;
    // The last byte of a record without a square tells whether a square follows.
    bad.back() = 5; // neither square nor none
    CByteReader rm(bad);
    EXPECT_THROW(target.Load(rm, 502), CExeptInfo);
}

// Seven eighths of the step are taken back, and only when it has both an x and a y part. A step of
// (-16, 8) returns 14 and -7, which leaves (-2, 1); the two straight steps stay whole.
TEST_F(SeaElementsTest, ACalmSlowsOnlyConvoysSteppingInBothAxes)
{
    TradeWorld::AddPlayer(0);
    World::SetGameTime(100);
    CUnwetter& calm = *World::GetUnwetter(StormAt(1, 500, 500, 500));
    struct Case
    {
        std::int16_t x, y; // where the convoy stands after its step
        std::int32_t dx, dy;
        std::int32_t backX, backY; // what the calm takes back
    };
    const Case cases[] = {{505, 500, 8, 0, 0, 0}, {500, 510, 0, 8, 0, 0}, {490, 490, -16, 8, 14, -7}};
    std::vector<CKonvoi*> convoys;
    for (const Case& c : cases)
    {
        CKonvoi& k = ConvoyAt(0, c.x, c.y);
        CRoutePoints points;
        points.Append(0, 0);
        points.Append(1, 1);
        k.SetRouteFromPoints(points);
        k.dx = FixedPoint16::FromInt(c.dx);
        k.dy = FixedPoint16::FromInt(c.dy);
        // The pointers are used after further convoys were added, so convoys have to keep their
        // address.
        convoys.push_back(&k);
    }
    calm.TickAtSea();
    for (std::size_t i = 0; i < convoys.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(convoys[i]->WholeX(), cases[i].x + cases[i].backX);
        EXPECT_EQ(convoys[i]->WholeY(), cases[i].y + cases[i].backY);
    }
}

// Draws the same random numbers as IssueNewStorm from the same seed and works out each field of
// the command from them. A changed order or number of draws fails here.
TEST_F(SeaElementsTest, ANewStormDrawsInItsOrderAndNeverStartsAtItsTarget)
{
    NavTest::CTestWorld sea;
    ASSERT_TRUE(sea.nav.LoadFrom(NavTest::SourceOf(NavTest::IslandFiles())));
    CRecordingNetGame session;
    // Packs a random sea point as the command does, x in the low half and y in the high half.
    auto point = [&](std::uint16_t r1, std::uint16_t r2)
    {
        SeaPoint p{};
        sea.nav.RandomSeaPoint(p, r1, r2);
        return static_cast<std::uint16_t>(p.x) | std::uint32_t{static_cast<std::uint16_t>(p.y)} << 16;
    };
    int fallbacks = 0;
    for (std::uint32_t seed = 1; seed <= 40; ++seed)
    {
        SCOPED_TRACE(seed);
        // Beyond 16 bits on purpose of the arithmetic: only the low half reaches the point search,
        // so seed 1 gives 196645 and now is 37.
        World::SetGameTime(0x10000 * 3 + seed * 37);
        const std::uint16_t now = static_cast<std::uint16_t>(World::GetGameTime());
        NWin32::SRand(seed);
        // Declarators are initialised from left to right, so these draws happen in exactly this
        // order.
        const std::uint32_t duration = NWin32::Rand(), speed = NWin32::Rand(), s1 = NWin32::Rand(),
                            s2 = NWin32::Rand();
        const auto r = static_cast<std::uint16_t>(NWin32::Rand());
        // Seeded again, so that the call starts from the same first number as the draws above.
        NWin32::SRand(seed);
        session.sent.clear();
        IssueNewStorm(0);
        ASSERT_EQ(session.sent.size(), 1u);
        const CommandRecord& c = session.sent[0];
        EXPECT_EQ(c.type, std::uint32_t{CmdAddStorm});
        // The duration runs from 1536 to 3583, and the strength below from 500 to 3570.
        EXPECT_EQ(c.a3 & 0xFFFF, (duration & 2047) + 1536);
        EXPECT_EQ(c.a3 >> 16, (s1 & 2047) + (s2 & 1023) + 500);
        // Integer division: a draw of 0 gives speed 65, the largest 16-bit value gives 164.
        EXPECT_EQ(c.a4, ((speed & 65535) * 30 + 1310720) / 19968);
        EXPECT_EQ(c.a1, point(r, now));
        EXPECT_NE(c.a1, c.a2);
        // Start and target use the same two numbers in swapped order. If both lead to one point,
        // the target becomes the fixed point (9718, 10), so the storm still has a way to go.
        if (point(now, r) == c.a1)
        {
            EXPECT_EQ(c.a2, 9718u | 10u << 16);
            ++fallbacks;
        }
        else
            EXPECT_EQ(c.a2, point(now, r));
    }
    EXPECT_GT(fallbacks, 0) << "the island's few sea points must give equal points for some seeds";

    NWin32::SRand(5);
    // A calm draws only twice, for its duration and its place. Strength and speed are fixed at
    // 100, and it has no target.
    const std::uint32_t duration = NWin32::Rand(), r = NWin32::Rand();
    NWin32::SRand(5);
    session.sent.clear();
    IssueNewStorm(1);
    ASSERT_EQ(session.sent.size(), 1u);
    EXPECT_EQ(session.sent[0].a3, ((duration & 2047) + 1536) | 100u << 16);
    EXPECT_EQ(session.sent[0].a4, 100u | 1u << 16);
    EXPECT_EQ(session.sent[0].a1, point(static_cast<std::uint16_t>(r), static_cast<std::uint16_t>(World::GetGameTime())));
    EXPECT_EQ(session.sent[0].a2, 0u);
    session.sent.clear();
    IssueNewStorm(2);
    EXPECT_TRUE(session.sent.empty());
}

// The generator is not seeded again between the two runs, so executing the command must not draw
// from it: what was random has to be in the command already.
TEST_F(SeaElementsTest, TheIssuedStormCommandMakesTheSameStormOnAResetWorld)
{
    NavTest::CTestWorld sea;
    ASSERT_TRUE(sea.nav.LoadFrom(NavTest::SourceOf(NavTest::IslandFiles())));
    CRecordingNetGame session;
    CCommandTable table;
    RegisterGameCommands(table);
    World::SetGameTime(4242);
    NWin32::SRand(99);
    IssueNewStorm(0);
    ASSERT_EQ(session.sent.size(), 1u);
    CommandRecord command = session.sent[0];
    table.Execute(command);
    ASSERT_NE(World::GetUnwetter(0), nullptr);
    const std::vector<std::uint8_t> first = Saved(*World::GetUnwetter(0));
    World::Reset();
    // The same time as before, because the storm's end is counted from the time of execution.
    World::SetGameTime(4242);
    table.Execute(command);
    ASSERT_NE(World::GetUnwetter(0), nullptr);
    EXPECT_EQ(Saved(*World::GetUnwetter(0)), first);
}

// The area count of the queued new-storm entry rises where the storm command runs, so every machine's queue
// holds the same entry.
TEST_F(SeaElementsTest, TheStormCommandCountsItsAreaInTheQueuedEntry)
{
    NavTest::CTestWorld sea;
    ASSERT_TRUE(sea.nav.LoadFrom(NavTest::SourceOf(NavTest::IslandFiles())));
    CRecordingNetGame session;
    CCommandTable table;
    RegisterGameCommands(table);
    World::SetGameTime(4242);
    NWin32::SRand(7);
    IssueNewStorm(0);
    IssueNewStorm(1);
    ASSERT_EQ(session.sent.size(), 2u);
    std::vector<CommandRecord> commands = session.sent;
    CommandRecord foreign = commands[0];
    // Byte 18 is the kind in the upper half of a4, counted from the command's type: 4 + 3 * 4 + 2.
    foreign.SetU8(18, 2); // no area of that number

    // Holds copies, because the queue is cleared for the second machine.
    std::vector<CEreignis> machines;
    for (int machine = 0; machine < 2; ++machine)
    {
        World::Reset();
        CEreignisListe::Get().Clear();
        World::SetGameTime(4242);
        CEreignis* entry = CEreignisListe::Get().Add(5000);
        ASSERT_NE(entry, nullptr);
        entry->type = EREIGNIS_NEUERSTURM;
        entry->SetU32(0, 100);
        entry->SetU16(4, 3);
        entry->SetU16(6, 0);
        // Two storms for area 0 raise its count from 3 to 5, one for area 1 raises it from 0 to 1,
        // and the foreign number changes neither.
        for (CommandRecord c : {commands[0], commands[0], commands[1], foreign})
            table.Execute(c);
        machines.push_back(*CEreignisListe::Get().GetEntry(CEreignisListe::Get().GetHead()));
    }
    EXPECT_EQ(machines[0].GetU16(4), 5);
    EXPECT_EQ(machines[0].GetU16(6), 1);
    EXPECT_EQ(machines[0].GetU32(0), 100u);
    EXPECT_EQ(machines[0], machines[1]);
    CEreignisListe::Get().Clear();
}
