// Every save record class: a record that is refused leaves the object exactly as it was, compared as the bytes
// the object saves before and after the refused load.
#include "ByteReader.h"
#include "ByteWriter.h"
#include "Captain.h"
#include "Haendler.h"
#include "HaendlerStatistik.h"
#include "Konvoi.h"
#include "KonvoiAuftrag.h"
#include "Lagerbestand.h"
#include "Nation.h"
#include "RoutePoints.h"
#include "Schiff.h"
#include "Stadt.h"
#include "Stadtplatz.h"
#include "World.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

// A record cut at every length short of its end; a long record's uniform middle at every step-th length.
std::vector<Bytes> EveryCut(const Bytes& record, std::size_t step = 1)
{
    // The cuts run from the empty input up to one byte short of the record. The full length is
    // left out because that record is complete and would load.
    std::vector<Bytes> cuts;
    for (std::size_t n = 0; n < record.size(); ++n)
    {
        // Lengths near both ends are kept whatever the step. For 10000 bytes and step 509 that
        // means 0 to 255, then 509, 1018 and so on, then 9745 to 9999. With step 1 the last
        // condition holds for each length.
        if (n < 256 || n + 256 > record.size() || n % step == 0)
            cuts.emplace_back(record.begin(), record.begin() + n);
    }
    return cuts;
}

// The record is taken by value, so the caller's good copy can be patched again for the next case.
Bytes Patched(Bytes record, std::size_t offset, std::initializer_list<std::uint8_t> bytes)
{
    // at() throws when the offset lies past the end, so a wrong offset fails the test instead of
    // writing outside the record. The length never changes.
    for (std::uint8_t b : bytes)
        record.at(offset++) = b;
    return record;
}

// The saved bytes serve as the object's state, so a field that Save leaves out is not compared.
// Callers that pass a lambda must name T, since it cannot be deduced through std::function from a
// lambda.
template <class T> Bytes SaveOf(T& object, const std::function<void(T&, CByteWriter&)>& save)
{
    CByteWriter out;
    save(object, out);
    return out.Data();
}

// Loads each refused input into the target and expects a throw and the target's bytes unchanged.
template <class T>
void ExpectRefusalsKeepTheObject(const char* what, T& target, const std::vector<Bytes>& refused,
                                 const std::function<void(T&, CByteReader&)>& load,
                                 const std::function<void(T&, CByteWriter&)>& save)
{
    // Taken once, before the first load. The same target goes through all the inputs, so each
    // comparison is against the state before any of them.
    const Bytes before = SaveOf(target, save);
    for (std::size_t i = 0; i < refused.size(); ++i)
    {
        CByteReader in(refused[i]);
        // A missing throw is only recorded and the loop goes on, so the byte comparison still runs
        // for that input.
        EXPECT_ANY_THROW(load(target, in)) << what << ", refused input " << i << " (" << refused[i].size() << " bytes)";
        // Once the target has changed, later comparisons with the first bytes would mean little,
        // so this leaves the helper. ASSERT returns from the helper only; the calling test
        // continues with its next record.
        ASSERT_EQ(SaveOf(target, save), before) << what << ", refused input " << i;
    }
}

// The world is global state shared by the tests of this program, so it is reset on both sides of
// each test.
class RecordLoadTest : public ::testing::Test
{
protected:
    void SetUp() override { World::Reset(); }
    void TearDown() override { World::Reset(); }
};

// Passed to the loads that take a save version. The order and the town square are loaded without
// one.
constexpr std::uint32_t Version = 502;

TEST_F(RecordLoadTest, CaptainShipAndOrder)
{
    CCaptain captain;
    captain.index = 4;
    captain.skill0 = 3;
    captain.date = 77;
    captain.nation = 2;
    const auto captainSave = [](CCaptain& c, CByteWriter& out) { c.Save(out); };
    const Bytes captainRecord = SaveOf<CCaptain>(captain, captainSave);
    // The target differs from the saved captain in several fields. A load that stored some of them
    // before running out of data would therefore show up in the target's bytes.
    CCaptain captainTarget;
    captainTarget.skill1 = 5;
    captainTarget.flags = CAPTAIN_FLAG_FIXED;
    ExpectRefusalsKeepTheObject<CCaptain>(
        "captain", captainTarget, EveryCut(captainRecord), [](CCaptain& c, CByteReader& in) { c.Load(in, Version); },
        captainSave);

    CSchiff ship;
    ship.type = SCHIFF_FREGATTE;
    ship.crew = 40;
    ship.hull = 100 << 16;
    const auto shipSave = [](CSchiff& s, CByteWriter& out) { s.Save(out); };
    CSchiff shipTarget;
    shipTarget.type = SCHIFF_BRIGG;
    shipTarget.cannons = 7;
    ExpectRefusalsKeepTheObject<CSchiff>(
        "ship", shipTarget, EveryCut(SaveOf<CSchiff>(ship, shipSave)),
        [](CSchiff& s, CByteReader& in) { s.Load(in, Version); }, shipSave);

    CKonvoiAuftrag order;
    order.kind = 3;
    // The arguments are set in the source only, so values copied into the target by a broken-off
    // load can be told from its own.
    order.arguments = {1, 2, 3, 4};
    const auto orderSave = [](CKonvoiAuftrag& o, CByteWriter& out) { o.Save(out); };
    CKonvoiAuftrag orderTarget;
    orderTarget.kind = 1;
    ExpectRefusalsKeepTheObject<CKonvoiAuftrag>(
        "order", orderTarget, EveryCut(SaveOf<CKonvoiAuftrag>(order, orderSave)),
        [](CKonvoiAuftrag& o, CByteReader& in) { o.Load(in); }, orderSave);
}

TEST_F(RecordLoadTest, Nation)
{
    CNation nation;
    nation.Reset(1);
    nation.population = 4000;
    nation.transportInterval = 900;
    const auto nationSave = [](CNation& n, CByteWriter& out) { n.Save(out); };
    const Bytes record = SaveOf<CNation>(nation, nationSave);
    std::vector<Bytes> refused = EveryCut(record);
    // These two records have their full length, so the value itself must cause the refusal. The
    // four bytes at offset 302 are stored low byte first: 0x01, 0x06 is 6 * 256 + 1 = 1537.
    refused.push_back(Patched(record, 302, {0, 0, 0, 0}));       // no interval
    refused.push_back(Patched(record, 302, {0x01, 0x06, 0, 0})); // 1537 ticks
    CNation target;
    // A different nation number and a consumption entry set the target apart from the source
    // record.
    target.Reset(3);
    target.consumption[4] = 12;
    ExpectRefusalsKeepTheObject<CNation>(
        "nation", target, refused, [](CNation& n, CByteReader& in) { n.Load(in, Version); }, nationSave);
}

TEST_F(RecordLoadTest, StockRouteAndSquare)
{
    CLagerbestand stock;
    stock.amount[3] = 5000;
    stock.weaponAmount[1] = 9;
    const auto stockSave = [](CLagerbestand& s, CByteWriter& out) { s.Save(out); };
    CLagerbestand stockTarget;
    stockTarget.dailyUse[2] = 12;
    ExpectRefusalsKeepTheObject<CLagerbestand>(
        "stock", stockTarget, EveryCut(SaveOf<CLagerbestand>(stock, stockSave)),
        [](CLagerbestand& s, CByteReader& in) { s.Load(in, Version); }, stockSave);

    CRoutePoints route;
    route.Append(10, 20);
    route.Append(30, 40);
    const auto routeSave = [](CRoutePoints& r, CByteWriter& out) { r.Save(out); };
    const Bytes routeRecord = SaveOf<CRoutePoints>(route, routeSave);
    std::vector<Bytes> routeRefused = EveryCut(routeRecord);
    // The record is a 4-byte count followed by x and y of 2 bytes each, so offset 4 is the first
    // point's x. Offset 10 is the second point's y: 4 + 4 + 2. The bytes 0x00, 0x1E give 7680, the
    // first y below the map.
    routeRefused.push_back(Patched(routeRecord, 4, {0x00, 0x80}));  // x = -32768
    routeRefused.push_back(Patched(routeRecord, 10, {0x00, 0x1E})); // y = 7680
    CRoutePoints routeTarget;
    routeTarget.Append(1, 1);
    ExpectRefusalsKeepTheObject<CRoutePoints>(
        "route", routeTarget, routeRefused, [](CRoutePoints& r, CByteReader& in) { r.Load(in, Version); }, routeSave);

    CStadtplatz square;
    square.seaDirection = 2;
    square.pathCount = 2;
    // The grid gets its full size before the square is saved. Its equal cells are why the cuts
    // below can skip most middle lengths with step 509.
    square.grid.assign(CStadtplatz::GridSize, 1);
    const auto squareSave = [](CStadtplatz& s, CByteWriter& out) { s.Save(out); };
    CStadtplatz squareTarget;
    squareTarget.seaDirection = 6;
    ExpectRefusalsKeepTheObject<CStadtplatz>(
        "town square", squareTarget, EveryCut(SaveOf<CStadtplatz>(square, squareSave), 509),
        [](CStadtplatz& s, CByteReader& in) { s.Load(in); }, squareSave);
}

TEST_F(RecordLoadTest, TraderAndStatistics)
{
    // Save and load are given the same number of towns, so a record is read with the count it was
    // written for. Being constexpr, the value can be used in the lambdas without a capture.
    constexpr std::uint8_t Towns = 2;
    const auto traderSave = [](CHaendler& h, CByteWriter& out) { h.Save(out, Towns); };
    const auto traderLoad = [](CHaendler& h, CByteReader& in) { h.Load(in, Version, Towns); };

    // A default house saved with two towns; its last byte is the statistics marker, with nothing after it.
    CHaendler plain;
    const Bytes plainRecord = SaveOf<CHaendler>(plain, traderSave);
    std::vector<Bytes> refused = EveryCut(plainRecord);
    // The length is right here and only the marker has a value that the load must refuse.
    refused.push_back(Patched(plainRecord, plainRecord.size() - 1, {0x55}));
    CHaendler withStatistics;
    withStatistics.money = 1234;
    withStatistics.CreateStatistics();
    const Bytes fullRecord = SaveOf<CHaendler>(withStatistics, traderSave);
    // The longer cuts break off inside the statistics, after the house's own part has been read.
    // The temporary vector lives until the loop ends, so its elements can be moved out.
    for (Bytes& cut : EveryCut(fullRecord))
        refused.push_back(std::move(cut));

    CHaendler without;
    without.money = 55;
    ExpectRefusalsKeepTheObject<CHaendler>("house without statistics", without, refused, traderLoad, traderSave);
    // A refused load must not leave statistics behind in a house that had none, even when the
    // input carried some.
    EXPECT_EQ(without.GetStatistics(), nullptr);

    CHaendler with;
    with.money = 66;
    with.CreateStatistics();
    // The same inputs now meet a house that has statistics. The 17 would be lost from its saved
    // bytes if a refused load had deleted or replaced them.
    with.GetStatistics()->sailorPool[1] = 17;
    ExpectRefusalsKeepTheObject<CHaendler>("house with statistics", with, refused, traderLoad, traderSave);

    // More towns than a house can know.
    const Bytes withBefore = SaveOf<CHaendler>(with, traderSave);
    CByteReader tooMany(fullRecord);
    // The bytes are a complete record for two towns, so it is the count of 65 that must make this
    // load throw.
    EXPECT_ANY_THROW(with.Load(tooMany, Version, 65));
    EXPECT_EQ(SaveOf<CHaendler>(with, traderSave), withBefore);

    CHaendlerStatistik statistics;
    statistics.sailorPool[0] = 3;
    const auto statisticsSave = [](CHaendlerStatistik& s, CByteWriter& out) { s.Save(out, Towns); };
    CHaendlerStatistik statisticsTarget;
    statisticsTarget.sailorPool[1] = 99;
    ExpectRefusalsKeepTheObject<CHaendlerStatistik>(
        "statistics", statisticsTarget, EveryCut(SaveOf<CHaendlerStatistik>(statistics, statisticsSave)),
        [](CHaendlerStatistik& s, CByteReader& in) { s.Load(in, Version, Towns); }, statisticsSave);
}

TEST_F(RecordLoadTest, ConvoyAndTown)
{
    const auto convoySave = [](CKonvoi& k, CByteWriter& out) { k.Save(out); };
    CKonvoi convoy;
    convoy.capacity = 50000;
    convoy.state = AUF_SEE; // a convoy out of every state drops its route when saved
    convoy.AddMissionTag(MissionTag{1, 2, 3, 4, 5});
    convoy.PlaceAt(100, 200);
    convoy.route = new CRoutePoints(2);
    convoy.route->Append(100, 200);
    convoy.route->Append(300, 200);
    // The test allocates the route with new and does not delete it; the flag marks it as the
    // convoy's own.
    convoy.routeOwned = true;
    const Bytes convoyRecord = SaveOf<CKonvoi>(convoy, convoySave);
    // Counted back from the end: two points of 4 bytes, the 4-byte point count, then 11 bytes to
    // the marker. ASSERT stops the test if the route was not saved, because the patch below relies
    // on the last four bytes being a point. That patch sets its x to 0x2600 = 9728, one past the
    // largest x.
    ASSERT_EQ(convoyRecord[convoyRecord.size() - 4 - 4 * 2 - 11], 127) << "the route's points follow";
    std::vector<Bytes> convoyRefused = EveryCut(convoyRecord);
    // The last route point off the map.
    convoyRefused.push_back(Patched(convoyRecord, convoyRecord.size() - 4, {0x00, 0x26}));
    CKonvoi convoyTarget;
    // The target has no route, while most of the source's later bytes describe one.
    convoyTarget.crew = 12;
    convoyTarget.PlaceAt(5, 6);
    ExpectRefusalsKeepTheObject<CKonvoi>(
        "convoy", convoyTarget, convoyRefused, [](CKonvoi& k, CByteReader& in) { k.Load(in, Version); }, convoySave);

    const auto townSave = [](CStadt& t, CByteWriter& out) { t.Save(out); };
    CStadt town;
    town.population = 2500;
    town.sailors = 40;
    // The town holds a stock of its own, so this gives the source a value there as well as in its
    // direct fields.
    town.stock.amount[1] = 7000;
    town.PlaceAt(400, 500);
    CStadt townTarget;
    townTarget.population = 900;
    ExpectRefusalsKeepTheObject<CStadt>(
        "town", townTarget, EveryCut(SaveOf<CStadt>(town, townSave)),
        [](CStadt& t, CByteReader& in) { t.Load(in, Version); }, townSave);
}
} // namespace
