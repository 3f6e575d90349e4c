#include "ByteReader.h"
#include "ByteWriter.h"
#include "HarbourListHead.h"
#include "NavTestWorld.h"
#include "RoutePoints.h"
#include "SeaListHead.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace NavTest;

namespace
{
// A sea object that records what the list walks and the route following ask of it.
class CTestObject : public SeaObject
{
public:
    explicit CTestObject(bool konvoi = false) : m_konvoi(konvoi) {}

    void TickInHarbour() override
    {
        ++harbourTicks;
        if (leaveInHarbour)
        {
            Unlink();
        }
    }
    std::int32_t GetSpeed() override
    {
        ++speedAsked;
        return nextSpeed;
    }
    void HitByStorm(std::uint16_t, std::uint32_t) override {}
    bool IsKonvoi() const override { return m_konvoi; }
    void TickAtSea() override
    {
        ++seaTicks;
        if (visits)
        {
            visits->push_back(this);
        }
        if (leaveAtSea)
        {
            Unlink();
        }
    }
    void OnRouteEnd() override { ++routeEnds; }

    void Place(std::int16_t px, std::int16_t py) { PlaceAt(px, py); }
    void GiveRoute(std::initializer_list<SeaPoint> points, std::uint16_t index)
    {
        DeleteRoute();
        route = new CRoutePoints(0);
        for (SeaPoint p : points)
        {
            route->Append(p);
        }
        routeOwned = true;
        routeIndex = index;
    }
    std::vector<SeaPoint> RoutePoints() const
    {
        std::vector<SeaPoint> out;
        for (std::int32_t i = 0; route && i < route->Count(); ++i)
        {
            out.push_back((*route)[i]);
        }
        return out;
    }

    std::uint16_t nextSpeed = 512;
    bool leaveInHarbour = false;
    bool leaveAtSea = false;
    std::vector<const SeaObject*>* visits = nullptr;
    int harbourTicks = 0;
    int speedAsked = 0;
    int seaTicks = 0;
    int routeEnds = 0;

private:
    bool m_konvoi;
};

FixedPoint16 Fx(std::int32_t whole, std::uint16_t fraction = 0x7FFF)
{
    return FixedPoint16::FromRaw(static_cast<std::int32_t>(static_cast<std::uint32_t>(whole) << 16 | fraction));
}

std::vector<const SeaObject*> ListOf(const SeaObject& head)
{
    std::vector<const SeaObject*> out;
    for (const SeaObject* o = head.nextInList; o; o = o->nextInList)
    {
        out.push_back(o);
        EXPECT_EQ(o->prevInList->nextInList, o);
    }
    return out;
}

class SeaObjectTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(world.nav.LoadFrom(SourceOf(IslandFiles()))); }

    CTestObject& Konvoi(CTestObject& k, std::uint8_t state, std::uint8_t kind, std::uint8_t owner, std::uint16_t index)
    {
        CTestWorld::KonvoiData d;
        d.state = state;
        d.kind = kind;
        d.owner = owner;
        d.index = index;
        world.konvoiData[&k] = d;
        return k;
    }

    CTestWorld world;
};
} // namespace

// ---- save record ----

TEST_F(SeaObjectTest, SaveRecordLayout)
{
    CTestObject o;
    o.x = FixedPoint16::FromRaw(0x01020304);
    o.y = FixedPoint16::FromRaw(0x05060708);
    o.prevX = 0x090A;
    o.prevY = -2;
    o.dx = FixedPoint16::FromRaw(-1);
    o.dy = FixedPoint16::FromRaw(0x10);
    o.speed = 0x1234;
    o.heading = 17;
    o.routeWord = 0xBEEF;
    o.routeIndex = 3;
    o.fromTown = 7;
    o.toTown = 255;
    o.visible = true;
    o.closeLoop = true;
    const std::vector<std::uint8_t> expected = {0x04, 0x03, 0x02, 0x01, 0x08, 0x07, 0x06, 0x05, 0x0A, 0x09, 0xFE, 0xFF,
                                                0xFF, 0xFF, 0xFF, 0xFF, 0x10, 0x00, 0x00, 0x00, 0x34, 0x12, 17,   0,
                                                0,    0xEF, 0xBE, 3,    0,    7,    255,  1,    0,    1,    0};
    CByteWriter w;
    o.Save(w);
    EXPECT_EQ(w.Data(), expected);
    EXPECT_EQ(o.GetSaveSize(), expected.size());
}

TEST_F(SeaObjectTest, SaveRecordRoundTripsByteForByte)
{
    world.missionInstances = 10;
    CTestObject o;
    o.Place(300, 400);
    o.dx = FixedPoint16::FromRaw(12345);
    o.dy = FixedPoint16::FromRaw(-54321);
    o.speed = 900;
    o.heading = 5;
    o.AddEventWatch(0x1000, 3);
    o.AddEventWatch(0x1, 8);
    o.AddEventWatch(0x20, 5);
    o.GiveRoute({{300, 400}, {350, 420}, {500, 420}}, 1);
    o.repeatRoute = true;
    CByteWriter first;
    o.Save(first);
    ASSERT_EQ(o.GetSaveSize(), first.Size());
    // 35 + 3 watches of 6, plus the count and three points.
    EXPECT_EQ(first.Size(), 35u + 18 + 4 + 12);
    EXPECT_EQ(first.Data()[24 + 18], 127);

    CTestObject loaded;
    CByteReader r(first.Data());
    loaded.Load(r, 30);
    EXPECT_TRUE(r.AtEnd());
    EXPECT_TRUE(loaded.routeOwned);
    EXPECT_EQ(loaded.RoutePoints(), o.RoutePoints());
    EXPECT_EQ(loaded.eventWatchCount, 3);
    // The watches keep their order, so saving what was loaded gives the same bytes.
    CByteWriter second;
    loaded.Save(second);
    EXPECT_EQ(second.Data(), first.Data());

    // With one watch the record is identical.
    CTestObject single;
    single.AddEventWatch(0x40, 2);
    single.GiveRoute({{1, 2}}, 0);
    CByteWriter s1;
    single.Save(s1);
    CTestObject back;
    CByteReader rs(s1.Data());
    back.Load(rs, 23);
    CByteWriter s2;
    back.Save(s2);
    EXPECT_EQ(s1.Data(), s2.Data());
}

TEST_F(SeaObjectTest, SharedTownRouteIsSavedAsAFlagAndSearchedOnLoad)
{
    world.towns = {CTestWorld::Town{{16, 48}}, CTestWorld::Town{{136, 48}}};
    world.nav.ResetTownRoutes();
    CTestObject o;
    o.Place(16, 48);
    CRoutePoints points;
    points.Append(16, 48);
    points.Append(136, 48);
    o.SetRoute(points);
    ASSERT_NE(o.route, nullptr);
    EXPECT_FALSE(o.routeOwned);
    EXPECT_EQ(o.fromTown, 0);
    EXPECT_EQ(o.toTown, 1);
    CByteWriter w;
    o.Save(w);
    EXPECT_EQ(w.Size(), 35u);
    EXPECT_EQ(w.Data()[24], 0);
    EXPECT_EQ(w.Data()[34], 1);

    CTestObject loaded;
    CByteReader r(w.Data());
    loaded.Load(r, 30);
    loaded.SearchLoadedRoute();
    EXPECT_EQ(loaded.route, world.nav.CachedTownRoute(0, 1));
    EXPECT_FALSE(loaded.routeOwned);
}

TEST_F(SeaObjectTest, TruncatedRecordIsRefused)
{
    world.missionInstances = 10;
    CTestObject o;
    o.AddEventWatch(1, 1);
    o.GiveRoute({{1, 2}, {3, 4}}, 0);
    CByteWriter w;
    o.Save(w);
    for (std::size_t cut : {std::size_t{3}, std::size_t{30}, w.Size() - 1})
    {
        CTestObject target;
        target.Place(7, 8);
        target.GiveRoute({{9, 9}}, 0);
        CByteReader r(w.Data().data(), cut);
        EXPECT_THROW(target.Load(r, 30), CByteReaderOverrun) << cut;
        // Nothing of the short record was taken.
        EXPECT_EQ(target.WholePosition(), (SeaPoint{7, 8})) << cut;
        EXPECT_EQ(target.RoutePoints(), (std::vector<SeaPoint>{{9, 9}})) << cut;
        EXPECT_EQ(target.eventWatches, nullptr) << cut;
    }
    // A point count larger than the record is refused before anything is allocated.
    std::vector<std::uint8_t> bad = w.Data();
    bad[41] = 0xFF;
    bad[42] = 0xFF;
    CTestObject target;
    CByteReader r(bad);
    EXPECT_THROW(target.Load(r, 30), CByteReaderOverrun);
}

// ---- heading and current ----

TEST_F(SeaObjectTest, SetHeadingOverAll32Headings)
{
    // (4864, 3840) has no sea current, so the step is the plain one.
    for (int k = 0; k < 32; ++k)
    {
        const double angle = k * 11.25 * 3.14159265358979 / 180.0;
        const auto tx = static_cast<std::int16_t>(4864 + std::lround(2000 * std::sin(angle)));
        const auto ty = static_cast<std::int16_t>(3840 - std::lround(2000 * std::cos(angle)));
        CTestObject o;
        o.Place(4864, 3840);
        o.speed = 256;
        o.effectiveSpeed = 77;
        o.heading = 99;
        o.SetHeading(tx, ty);
        EXPECT_EQ(o.heading, k) << "target " << tx << "," << ty;
        EXPECT_EQ(o.effectiveSpeed, 77);
    }
}

TEST_F(SeaObjectTest, SetHeadingStepGoldenValues)
{
    // From (110.5, 100.5) to (200, 100) at speed 512: d = 90, n = 90 * 65536 / (512 * 39) = 295,
    // dx = (200 * 65536 - 7241727 + 295) / 296 = 19816; dy stays 0; heading east.
    CTestObject o;
    o.Place(110, 100);
    o.speed = 512;
    o.SetHeading(200, 100);
    EXPECT_EQ(o.dx.Raw(), 19816);
    EXPECT_EQ(o.dy.Raw(), 0);
    EXPECT_EQ(o.heading, 8);
    // Southward: (100.5,100.5) to (100,300) at 256: n = 200 * 65536 / 9984 = 1312,
    // dy = (300 * 65536 - 6586367 + 1312) / 1313 = 9958.
    o.Place(100, 100);
    o.speed = 256;
    o.SetHeading(100, 300);
    EXPECT_EQ(o.dx.Raw(), 0);
    EXPECT_EQ(o.dy.Raw(), 9958);
    EXPECT_EQ(o.heading, 16);
}

// Mended: a heading at speed 0 divided by zero; now the object keeps still.
// A leg across most of the chart in a strong current: u . c is -33553 and |u| |c| about 35576, beyond what
// 16.16 holds, and the step is corrected with the cosine of the true angle. Reference values from the steps
// written out in exact integer arithmetic: at (3242, 1920) the current is (-56175, 40530) raw; the leg of
// (6458, -1900) at speed 512 gives the uncorrected step 19157, -5637 and the corrected 15543, -4574 (with the
// products wrapped to 32 bits the cosine would come out positive and give 15067, -4433).
TEST_F(SeaObjectTest, SetHeadingInACurrentOverALongLeg)
{
    CTestObject o;
    o.Place(3242, 1920);
    o.speed = 512;
    o.SetHeading(9700, 20);
    EXPECT_EQ(o.dx.Raw(), 15543);
    EXPECT_EQ(o.dy.Raw(), -4574);
    EXPECT_EQ(o.effectiveSpeed, 1);
}

TEST_F(SeaObjectTest, SetHeadingAtSpeedZeroKeepsStill)
{
    CTestObject o;
    o.Place(100, 100);
    o.dx = FixedPoint16::FromRaw(5000);
    o.heading = 3;
    o.speed = 0;
    o.SetHeading(300, 100);
    EXPECT_EQ(o.dx.Raw(), 0);
    EXPECT_EQ(o.dy.Raw(), 0);
    EXPECT_EQ(o.heading, 3);
}

TEST_F(SeaObjectTest, SeaCurrentGoldenValues)
{
    struct Case
    {
        std::int32_t x, y, cx, cy;
    };
    // (100,100): a1 = -4 -> 356 -> -sin 4 = -4572, a2 = 1 -> 1144: cx = floor(-4572 * 1144 / 65536) = -80;
    // a3 = 3 -> 3430, a4 = 2 -> 2287: cy = 119.
    // (2432,960): a1 = -45 -> -46341, a2 = 45 -> 46341: cx = floor(-2147488281 / 65536) = -32769;
    // a3 = 90 -> 65536, a4 = 22 -> 24550: cy = 24550.
    const Case cases[] = {{100, 100, -80, 119}, {2432, 960, -32769, 24550}, {4864, 3840, 0, 0},
                          {-1, 100, 0, 0},      {9728, 100, 0, 0},          {100, 7680, 0, 0}};
    for (const Case& c : cases)
    {
        FixedPoint16 cx, cy;
        CurrentAt(c.x, c.y, cx, cy);
        EXPECT_EQ(cx.Raw(), c.cx) << c.x << "," << c.y;
        EXPECT_EQ(cy.Raw(), c.cy) << c.x << "," << c.y;
    }
}

TEST_F(SeaObjectTest, CurrentSpeedsUpWithItAndSlowsAgainstIt)
{
    // At (2432,960) the current runs west and south.
    CTestObject with;
    with.Place(2432, 960);
    with.speed = 2560;
    with.SetHeading(2000, 1200);
    CTestObject against;
    against.Place(2432, 960);
    against.speed = 2560;
    against.SetHeading(2864, 720);
    EXPECT_GT(with.effectiveSpeed, 10);
    EXPECT_LT(against.effectiveSpeed, 10);
}

// ---- route following ----

TEST_F(SeaObjectTest, ExactLandingAdvancesInTheSameTick)
{
    CTestObject o;
    o.Place(100, 100);
    o.GiveRoute({{90, 100}, {110, 100}, {200, 100}}, 1);
    o.dx = FixedPoint16::FromInt(10);
    o.MoveAlongRoute();
    EXPECT_EQ(o.WholePosition(), (SeaPoint{110, 100}));
    EXPECT_EQ(o.prevX, 100);
    EXPECT_EQ(o.routeIndex, 2);
    EXPECT_EQ(o.speedAsked, 1);
    EXPECT_EQ(o.speed, 512);
    EXPECT_EQ(o.dx.Raw(), 19816);
    EXPECT_EQ(o.heading, 8);
    EXPECT_EQ(o.seaTicks, 1);
    EXPECT_EQ(o.routeEnds, 0);
}

TEST_F(SeaObjectTest, OvershootSnapsAndResortsTheList)
{
    SeaListHead head;
    CTestObject o, b, a;
    o.Place(100, 100);
    b.Place(103, 50);
    a.Place(105, 50);
    for (CTestObject* m : {&a, &b, &o})
    {
        m->InsertSorted(&head);
    }
    ASSERT_EQ(ListOf(head), (std::vector<const SeaObject*>{&o, &b, &a}));
    o.GiveRoute({{100, 100}, {108, 100}, {300, 100}}, 1);
    o.dx = FixedPoint16::FromInt(10);
    o.MoveAlongRoute();
    EXPECT_EQ(o.x, Fx(108));
    EXPECT_EQ(o.y, Fx(100));
    EXPECT_EQ(ListOf(head), (std::vector<const SeaObject*>{&b, &a, &o}));
    EXPECT_EQ(o.routeIndex, 2);

    // Overshoot in y snaps without touching the list.
    CTestObject v;
    v.Place(50, 100);
    v.InsertSorted(&head);
    v.GiveRoute({{50, 100}, {50, 95}}, 1);
    v.dy = FixedPoint16::FromInt(-8);
    v.MoveAlongRoute();
    EXPECT_EQ(v.y, Fx(95));
    EXPECT_EQ(v.routeEnds, 1);
}

// The list walks (neighbours, the x range of the sea chart, the sorted insert) rely on the x order, so a
// step of any kind leaves the list sorted: plain steps both ways, overshoots in x and in y, and a stop.
TEST_F(SeaObjectTest, ListStaysSortedAfterEveryKindOfStep)
{
    const struct Case
    {
        const char* what;
        std::int16_t x, y;
        std::int32_t dx, dy; // raw 16.16
        SeaPoint target;
        std::int16_t wholeXAfter;
    } cases[] = {
        {"plain step toward larger x", 100, 100, 10 << 16, 0, {300, 100}, 110},
        {"plain step toward smaller x", 112, 100, -(10 << 16), 0, {0, 100}, 102},
        {"x overshoot snaps back against the motion", 112, 100, -(10 << 16), 0, {108, 100}, 108},
        {"x overshoot toward larger x", 100, 100, 10 << 16, 0, {103, 100}, 103},
        {"y overshoot snaps x forward past a neighbour", 100, 100, 1 << 16, 10 << 16, {104, 105}, 104},
        {"stop at the end of the route", 100, 100, 0, 0, {100, 100}, 100},
    };
    for (const Case& c : cases)
    {
        SeaListHead head;
        CTestObject left, middle, right, mover;
        left.Place(95, 0);
        middle.Place(102, 0);
        right.Place(105, 0);
        mover.Place(c.x, c.y);
        for (CTestObject* m : {&left, &middle, &right, &mover})
            m->InsertSorted(&head);
        mover.GiveRoute({{c.x, c.y}, c.target}, 1);
        mover.dx = FixedPoint16::FromRaw(c.dx);
        mover.dy = FixedPoint16::FromRaw(c.dy);
        mover.MoveAlongRoute();
        EXPECT_EQ(mover.WholeX(), c.wholeXAfter) << c.what;
        const std::vector<const SeaObject*> list = ListOf(head);
        EXPECT_EQ(list.size(), 4u) << c.what;
        for (std::size_t i = 1; i < list.size(); ++i)
            EXPECT_LE(list[i - 1]->x, list[i]->x) << c.what << ", place " << i;
    }
}

TEST_F(SeaObjectTest, RepeatingRouteReversesAtTheEnd)
{
    CTestObject o(true);
    Konvoi(o, 9, 2, 255, 0);
    o.Place(100, 100);
    o.GiveRoute({{100, 100}, {110, 100}}, 1);
    o.repeatRoute = true;
    o.dx = FixedPoint16::FromInt(10);
    o.MoveAlongRoute();
    EXPECT_EQ(o.routeEnds, 0);
    EXPECT_EQ(o.RoutePoints(), (std::vector<SeaPoint>{{110, 100}, {100, 100}}));
    EXPECT_EQ(o.routeIndex, 0);
    EXPECT_EQ(o.dx.Raw(), 0);
    EXPECT_EQ(o.speed, 0);
    EXPECT_EQ(world.Data(o).arrivals, 1u);
    // The next tick finds itself at point 0 and heads back west.
    o.MoveAlongRoute();
    EXPECT_EQ(o.routeIndex, 1);
    EXPECT_EQ(o.heading, 24);
}

TEST_F(SeaObjectTest, ClosedLoopJoinsItsEndToItsStartOnce)
{
    CTestObject o;
    o.Place(200, 8);
    // A patrol that ends away from where it started: the end is joined by a search to point 1.
    o.GiveRoute({{20, 8}, {40, 8}, {100, 8}, {190, 8}}, 3);
    o.repeatRoute = true;
    o.closeLoop = true;
    o.dx = FixedPoint16::FromInt(-10);
    o.MoveAlongRoute();
    EXPECT_FALSE(o.closeLoop);
    // Straight along row 1: the search gives [here, old point 1], then old points 2 onward.
    EXPECT_EQ(o.RoutePoints(), (std::vector<SeaPoint>{{190, 8}, {40, 8}, {100, 8}, {190, 8}}));
    EXPECT_EQ(o.routeIndex, 0);
}

TEST_F(SeaObjectTest, RouteEndWithoutRepeatEndsTheRoute)
{
    CTestObject o;
    o.Place(100, 100);
    o.GiveRoute({{100, 100}, {110, 100}}, 1);
    o.dx = FixedPoint16::FromInt(10);
    o.speed = 300;
    o.effectiveSpeed = 5;
    o.MoveAlongRoute();
    EXPECT_EQ(o.route, nullptr);
    EXPECT_EQ(o.routeEnds, 1);
    EXPECT_EQ(o.speed, 0);
    EXPECT_EQ(o.effectiveSpeed, 0);

    // An index past the end ends the route without a step.
    CTestObject p;
    p.Place(100, 100);
    p.GiveRoute({{100, 100}}, 1);
    p.dx = FixedPoint16::FromInt(10);
    p.MoveAlongRoute();
    EXPECT_EQ(p.WholeX(), 100);
    EXPECT_EQ(p.routeEnds, 1);
}

TEST_F(SeaObjectTest, ConvoyNotAtSeaDoesNothingAndNoRouteOnlyTicks)
{
    CTestObject k(true);
    Konvoi(k, 0, 1, 255, 0);
    k.Place(100, 100);
    k.GiveRoute({{100, 100}, {110, 100}}, 1);
    k.dx = FixedPoint16::FromInt(10);
    k.MoveAlongRoute();
    EXPECT_EQ(k.WholeX(), 100);
    EXPECT_EQ(k.seaTicks, 0);

    CTestObject o;
    o.Place(100, 100);
    o.dx = FixedPoint16::FromInt(10);
    o.MoveAlongRoute();
    EXPECT_EQ(o.WholeX(), 100);
    EXPECT_EQ(o.seaTicks, 1);
}

TEST_F(SeaObjectTest, APlayersConvoySailsOnOverLand)
{
    // Inside the island (map 64..95 x 24..71) every point ahead is land: a route through it is still sailed.
    const struct
    {
        const char* what;
        std::uint8_t kind;
        bool autoRoute;
    } cases[] = {{"a player's convoy", 1, true}, {"a player's, no automatic route", 1, false}, {"another's", 2, true}};
    for (const auto& c : cases)
    {
        world.autoRoute = c.autoRoute;
        CTestObject k(true);
        Konvoi(k, 9, c.kind, 255, 0);
        k.Place(70, 40);
        k.GiveRoute({{70, 40}, {200, 40}}, 1);
        k.dx = FixedPoint16::FromInt(1);
        k.MoveAlongRoute();
        EXPECT_EQ(k.WholeX(), 71) << c.what;
        EXPECT_NE(k.route, nullptr) << c.what;
        EXPECT_EQ(k.routeEnds, 0) << c.what;
    }
}

TEST_F(SeaObjectTest, SetRouteCases)
{
    world.towns = {CTestWorld::Town{{16, 48}}, CTestWorld::Town{{136, 48}}};
    world.traders = {CTestWorld::Trader{}};
    world.traders[0].knownTowns = {0};
    world.nav.ResetTownRoutes();

    // One point at a town: an owned one-point route to it.
    CTestObject o;
    CRoutePoints one;
    one.Append(136, 48);
    one.Append(136, 48);
    o.SetRoute(one);
    EXPECT_EQ(o.fromTown, 255);
    EXPECT_EQ(o.toTown, 1);
    EXPECT_TRUE(o.routeOwned);
    EXPECT_EQ(o.RoutePoints(), (std::vector<SeaPoint>{{136, 48}}));
    CRoutePoints none;
    none.Append(500, 500);
    o.SetRoute(none);
    EXPECT_EQ(o.route, nullptr);
    EXPECT_EQ(o.toTown, 255);

    // A player's convoy gets the search too: round the island, not straight across it.
    CTestObject k(true);
    Konvoi(k, 9, 1, 0, 0);
    k.Place(16, 48);
    k.dx = FixedPoint16::FromInt(3);
    CRoutePoints two;
    two.Append(16, 48);
    two.Append(136, 48);
    k.SetRoute(two);
    EXPECT_EQ(k.route, world.nav.CachedTownRoute(0, 1));
    EXPECT_EQ(k.RoutePoints(), (std::vector<SeaPoint>{{16, 48}, {34, 72}, {50, 80}, {102, 80}, {118, 72}, {136, 48}}));
    EXPECT_EQ(k.speed, 0);
    EXPECT_EQ(k.fromTown, 0);
    EXPECT_EQ(k.toTown, 1);

    // Anyone else likewise: here the shared town route, and stands still until the next tick.
    CTestObject t(true);
    Konvoi(t, 9, 2, 0, 1);
    t.Place(16, 48);
    t.dx = FixedPoint16::FromInt(3);
    CRoutePoints towns;
    towns.Append(16, 48);
    towns.Append(136, 48);
    t.SetRoute(towns);
    EXPECT_FALSE(t.routeOwned);
    EXPECT_EQ(t.route, world.nav.CachedTownRoute(0, 1));
    EXPECT_EQ(t.speed, 0);
    EXPECT_EQ(t.dx.Raw(), 0);
    EXPECT_EQ(t.toTown, 1); // a shared route keeps its town
}

TEST_F(SeaObjectTest, RecomputeRouteWaitsWhereItIs)
{
    CTestObject k(true);
    Konvoi(k, 9, 2, 255, 0);
    k.Place(50, 8);
    k.GiveRoute({{16, 8}, {100, 8}, {136, 8}}, 1);
    k.dx = FixedPoint16::FromInt(2);
    k.repeatRoute = true;
    k.RecomputeRoute(false);
    EXPECT_EQ(k.RoutePoints(), (std::vector<SeaPoint>{{16, 8}, {50, 8}, {100, 8}, {136, 8}}));
    EXPECT_EQ(k.dx.Raw(), 0);
    EXPECT_FALSE(k.repeatRoute);
    k.RecomputeRoute(true);
    EXPECT_EQ(k.route, nullptr);
}

// The step remembers the point it sails for; a route changed in place under it must be followed, not the point
// it had before.
TEST_F(SeaObjectTest, RouteChangedInPlaceWhileSailingIsFollowed)
{
    // The wait inserted at the convoy's own place is reached at once, and the leg after it begins.
    CTestObject k(true);
    Konvoi(k, 9, 2, 255, 0);
    k.Place(50, 8);
    k.GiveRoute({{16, 8}, {100, 8}, {136, 8}}, 1);
    k.dx = FixedPoint16::FromInt(2);
    k.MoveAlongRoute();
    ASSERT_EQ(k.WholePosition(), (SeaPoint{52, 8}));
    k.RecomputeRoute(false);
    k.MoveAlongRoute();
    EXPECT_EQ(k.WholePosition(), (SeaPoint{52, 8}));
    EXPECT_EQ(k.routeIndex, 2);
    EXPECT_GT(k.dx.Raw(), 0);

    // An owner that moves the target point itself says so; the object then snaps to the new point.
    CTestObject o;
    o.Place(100, 100);
    o.GiveRoute({{90, 100}, {110, 100}, {200, 100}}, 1);
    o.dx = FixedPoint16::FromInt(1);
    o.MoveAlongRoute();
    ASSERT_EQ(o.WholePosition(), (SeaPoint{101, 100}));
    (*o.route)[1] = SeaPoint{101, 100};
    o.ForgetRouteStep();
    o.MoveAlongRoute();
    EXPECT_EQ(o.WholePosition(), (SeaPoint{101, 100}));
    EXPECT_EQ(o.routeIndex, 2);

    // A route ended and replaced by a new one at the same index sails for the new one's point.
    o.GiveRoute({{101, 100}, {101, 140}}, 1);
    o.dx = FixedPoint16();
    o.dy = FixedPoint16::FromInt(1);
    o.MoveAlongRoute();
    EXPECT_EQ(o.WholePosition(), (SeaPoint{101, 101}));
    EXPECT_EQ(o.routeIndex, 1);
}

TEST_F(SeaObjectTest, TrimRouteEndShortensFromTheEnd)
{
    CTestObject o;
    o.GiveRoute({{0, 0}, {100, 0}, {100, 30}}, 0);
    // 30 units of the last leg go, then 10 of the one before.
    o.TrimRouteEnd(40);
    EXPECT_EQ(o.RoutePoints(), (std::vector<SeaPoint>{{0, 0}, {90, 0}}));
    // Never past the point being sailed to.
    CTestObject p;
    p.GiveRoute({{0, 0}, {10, 0}, {20, 0}}, 2);
    p.TrimRouteEnd(200);
    EXPECT_EQ(p.RoutePoints(), (std::vector<SeaPoint>{{0, 0}, {10, 0}, {20, 0}}));
}

TEST_F(SeaObjectTest, DampStepMovesAnEighth)
{
    SeaListHead head;
    CTestObject o, other;
    o.Place(100, 100);
    other.Place(105, 0);
    o.InsertSorted(&head);
    other.InsertSorted(&head);
    o.GiveRoute({{0, 0}, {1, 1}}, 0);
    // The step of this tick is already made: seven eighths of it are taken back.
    o.dx = FixedPoint16::FromInt(-16);
    o.dy = FixedPoint16::FromInt(8);
    o.DampStep();
    EXPECT_EQ(o.x.Raw(), Fx(100).Raw() + 14 * 65536);
    EXPECT_EQ(o.y.Raw(), Fx(100).Raw() - 7 * 65536);
    EXPECT_EQ(ListOf(head), (std::vector<const SeaObject*>{&other, &o}));
    // Without a step in both axes nothing happens.
    o.dy = FixedPoint16();
    o.DampStep();
    EXPECT_EQ(o.x.Raw(), Fx(100).Raw() + 14 * 65536);
}

// ---- lists ----

TEST_F(SeaObjectTest, InsertSortedKeepsOrderAndEqualsNearTheAnchor)
{
    SeaListHead head;
    CTestObject a, b, c, d;
    a.x = FixedPoint16::FromInt(10);
    b.x = FixedPoint16::FromInt(20);
    c.x = FixedPoint16::FromInt(20);
    d.x = FixedPoint16::FromInt(5);
    a.InsertSorted(&head);
    b.InsertSorted(&head);
    c.InsertSorted(&head); // equal to b, walking up from the head: stops before b
    d.InsertSorted(&head);
    EXPECT_EQ(ListOf(head), (std::vector<const SeaObject*>{&d, &a, &c, &b}));
    // Anchored at the larger end, an equal key stays next to the anchor's side.
    CTestObject e;
    e.x = FixedPoint16::FromInt(20);
    e.InsertSorted(&b);
    EXPECT_EQ(ListOf(head), (std::vector<const SeaObject*>{&d, &a, &c, &e, &b}));
    e.Unlink();
    EXPECT_EQ(e.nextInList, nullptr);
    EXPECT_EQ(ListOf(head), (std::vector<const SeaObject*>{&d, &a, &c, &b}));
}

TEST_F(SeaObjectTest, HarbourWalkSurvivesMembersLeaving)
{
    HarbourListHead head;
    CTestObject a, b, c;
    a.x = FixedPoint16::FromInt(1);
    b.x = FixedPoint16::FromInt(2);
    c.x = FixedPoint16::FromInt(3);
    for (CTestObject* m : {&a, &b, &c})
    {
        m->InsertSorted(&head);
    }
    b.leaveInHarbour = true;
    head.TickAll();
    EXPECT_EQ(a.harbourTicks, 1);
    EXPECT_EQ(b.harbourTicks, 1);
    EXPECT_EQ(c.harbourTicks, 1);
    EXPECT_EQ(ListOf(head), (std::vector<const SeaObject*>{&a, &c}));
    head.Reset();
    EXPECT_EQ(head.nextInList, nullptr);
}

TEST_F(SeaObjectTest, CheckNearbySeesOnlyPlayerConvoysWithin300)
{
    world.traders = {CTestWorld::TraderWith(0), CTestWorld::TraderWith(1)};
    struct Case
    {
        const char* name;
        bool konvoi;
        std::uint8_t owner;
        std::int16_t x, y;
        bool near;
    };
    const Case cases[] = {
        {"player at 300", true, 0, 1300, 1000, true},   {"player at 301", true, 0, 1301, 1000, false},
        {"player at -300", true, 0, 700, 1000, true},   {"player at -301", true, 0, 699, 1000, false},
        {"player diagonal", true, 0, 1212, 1212, true}, {"player just off diagonal", true, 0, 1213, 1213, false},
        {"y beyond 300", true, 0, 1000, 1301, false},   {"computer trader", true, 1, 1000, 1000, false},
        {"no owner", true, 255, 1000, 1000, false},     {"not a convoy", false, 0, 1000, 1000, false},
    };
    for (const Case& c : cases)
    {
        SeaListHead head;
        CTestObject self;
        self.Place(1000, 1000);
        self.InsertSorted(&head);
        CTestObject other(c.konvoi);
        Konvoi(other, 9, 1, c.owner, 1);
        other.Place(c.x, c.y);
        other.InsertSorted(&head);
        EXPECT_EQ(self.CheckNearby(), c.near) << c.name;
    }
}

TEST_F(SeaObjectTest, CollectIdsIgnoresInvisibleAndOutOfRange)
{
    world.convoys.resize(8, nullptr);
    CTestObject inRange(true), invisible(true), farSouth(true), left(true), right(true), town;
    struct Entry
    {
        CTestObject* o;
        std::int16_t x, y;
        bool visible;
        std::uint16_t index;
    };
    const Entry entries[] = {{&inRange, 500, 100, true, 1},   {&invisible, 510, 100, false, 2},
                             {&farSouth, 520, 7000, true, 3}, {&left, 399, 100, true, 4},
                             {&right, 601, 100, true, 5},     {&town, 550, 100, true, 6}};
    for (const Entry& e : entries)
    {
        Konvoi(*e.o, 9, 2, 255, e.index);
        e.o->Place(e.x, e.y);
        e.o->visible = e.visible;
        e.o->InsertSorted(&g_SeaList);
    }
    std::uint16_t* ids = nullptr;
    const std::uint32_t n = CollectSeaObjectIdsInRange(ids, 400, 600);
    EXPECT_EQ(std::vector<std::uint16_t>(ids, ids + n), (std::vector<std::uint16_t>{1, 3}));
    delete[] ids;
}

TEST_F(SeaObjectTest, UpdateVisibilityMarksWhatPlayerConvoysSee)
{
    CTestObject mine(true), seen(true), unseen(true), idle(true);
    world.convoys = {&mine, &idle};
    world.traders = {CTestWorld::TraderWith(0, 0), CTestWorld::TraderWith(0, 1), CTestWorld::TraderWith(1, 65535)};
    Konvoi(mine, 9, 1, 0, 0);
    Konvoi(idle, 0, 1, 1, 1);
    Konvoi(seen, 9, 2, 255, 2);
    Konvoi(unseen, 9, 2, 255, 3);
    world.sights[&mine] = {&seen};
    world.sights[&idle] = {&unseen};
    SeaListHead head;
    for (CTestObject* m : {&mine, &seen, &unseen, &idle})
    {
        m->visible = true;
        m->InsertSorted(&head);
    }
    head.UpdateVisibility();
    EXPECT_TRUE(mine.visible);
    EXPECT_TRUE(seen.visible);
    EXPECT_FALSE(unseen.visible);
    EXPECT_FALSE(idle.visible);
}

TEST_F(SeaObjectTest, EventWatches)
{
    world.missionInstances = 5;
    CTestObject o;
    o.AddEventWatch(0, 1);
    o.AddEventWatch(1, 5); // no such instance
    EXPECT_EQ(o.eventWatchCount, 0);
    o.AddEventWatch(0x1, 2);
    o.AddEventWatch(0x1000, 2);
    o.AddEventWatch(0x4, 3);
    EXPECT_EQ(o.eventWatchCount, 2);
    ASSERT_NE(o.eventWatches, nullptr);
    EXPECT_EQ(o.eventWatches->instance, 3);
    EXPECT_EQ(o.eventWatches->next->mask, 0x1001u);
    o.RemoveEventWatch(0x1, 2);
    EXPECT_EQ(o.eventWatches->next->mask, 0x1000u);
    o.RemoveEventWatch(0x1000, 2);
    EXPECT_EQ(o.eventWatchCount, 1);
    EXPECT_EQ(o.eventWatches->next, nullptr);
}

// The record counts its watches in a byte: the 256th instance to watch one object is refused, so that the object
// can still be saved, and 255 watches save and load back whole.
TEST_F(SeaObjectTest, TheTwoHundredAndFiftySixthWatchIsRefusedAndAFullListSavesAndLoads)
{
    world.missionInstances = 300;
    CTestObject o;
    for (std::uint16_t instance = 0; instance < 256; ++instance)
        o.AddEventWatch(0x10, instance);
    EXPECT_EQ(o.eventWatchCount, 255);
    std::size_t listed = 0;
    bool lastRefused = true;
    for (const SeaEventWatch* w = o.eventWatches; w != nullptr; w = w->next, ++listed)
        lastRefused = lastRefused && w->instance != 255;
    EXPECT_EQ(listed, 255u);
    EXPECT_TRUE(lastRefused) << "instance 255 came too late";
    o.AddEventWatch(0x20, 7);
    EXPECT_EQ(o.eventWatchCount, 255) << "a watcher already listed still adds its bits";

    CByteWriter saved;
    o.Save(saved);
    ASSERT_EQ(saved.Size(), o.GetSaveSize());
    EXPECT_EQ(saved.Size(), 35u + 6 * 255);
    CTestObject loaded;
    CByteReader in(saved.Data());
    loaded.Load(in, 30);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(loaded.eventWatchCount, 255);
    CByteWriter again;
    loaded.Save(again);
    EXPECT_EQ(again.Data(), saved.Data());
}

// ---- placement ----

TEST_F(SeaObjectTest, PickRandomTownTarget)
{
    world.towns = {CTestWorld::Town{{100, 100}, 0}, CTestWorld::Town{{150, 100}, 0}, CTestWorld::Town{{400, 100}, 1},
                   CTestWorld::Town{{2000, 100}, 0}};
    SeaPoint p{100, 100};
    // Nothing beyond 100 units of nation 0 but the far town 3; near list for nation 0 is empty (town 1 lies
    // 50 units away).
    PickRandomTownTarget(p, 5, 0, true);
    EXPECT_EQ(p, (SeaPoint{2000, 100}));
    p = SeaPoint{100, 100};
    PickRandomTownTarget(p, 0, 4, true);
    EXPECT_EQ(p, (SeaPoint{400, 100}));
    p = SeaPoint{100, 100};
    PickRandomTownTarget(p, 0, 4, false);
    EXPECT_EQ(p, (SeaPoint{2000, 100}));
    p = SeaPoint{100, 100};
    PickRandomTownTarget(p, 0, 1, false);
    EXPECT_EQ(p, (SeaPoint{400, 100}));
    // No town beyond 100 units: the way out toward Europe.
    world.towns.resize(2);
    p = SeaPoint{100, 100};
    PickRandomTownTarget(p, 3, 4, false);
    EXPECT_EQ(p, (SeaPoint{9726, 2}));
}

TEST_F(SeaObjectTest, PickWaterPointOnCircle)
{
    // Open sea: all 24 points are water, west first, then on toward the south.
    world.nav.Clear();
    SeaPoint p{1000, 1000};
    PickWaterPointOnCircle(p, 0, 0, 0);
    EXPECT_EQ(p, (SeaPoint{800, 1000}));
    p = SeaPoint{1000, 1000};
    PickWaterPointOnCircle(p, 800, 1000, 0);
    EXPECT_EQ(p, (SeaPoint{807, 1052}));
    p = SeaPoint{1000, 1000};
    PickWaterPointOnCircle(p, 0, 0, 30); // 30 mod 24 = 6: south
    EXPECT_EQ(p, (SeaPoint{1000, 1200}));
    p = SeaPoint{1000, 1000};
    PickWaterPointOnCircle(p, 1000, 1200, 30);
    EXPECT_EQ(p, (SeaPoint{1052, 1193}));
    // No water around at all: unchanged.
    p = SeaPoint{-1000, -1000};
    PickWaterPointOnCircle(p, 0, 0, 7);
    EXPECT_EQ(p, (SeaPoint{-1000, -1000}));
}

// Mended: a route point from a world of one town divided by zero; now it is that town's position.
TEST_F(SeaObjectTest, RandomPointOnTownRoute)
{
    world.towns = {CTestWorld::Town{{16, 8}}};
    world.nav.ResetTownRoutes();
    EXPECT_EQ(RandomPointOnTownRoute(12345), (SeaPoint{16, 8}));
    world.towns = {CTestWorld::Town{{16, 8}}, CTestWorld::Town{{136, 8}}};
    world.nav.ResetTownRoutes();
    // Two towns in sight of each other: the midpoint of the two-point route.
    EXPECT_EQ(RandomPointOnTownRoute(0), (SeaPoint{76, 8}));
    EXPECT_EQ(RandomPointOnTownRoute(1), (SeaPoint{76, 8}));
    // Round the island: the middle point of the six.
    world.towns = {CTestWorld::Town{{16, 48}}, CTestWorld::Town{{136, 48}}};
    world.nav.ResetTownRoutes();
    EXPECT_EQ(RandomPointOnTownRoute(0), (SeaPoint{102, 80}));
}

TEST_F(SeaObjectTest, FindFreeWaterSpotNearAvoidsPlayerConvoys)
{
    // A 300-unit ring is far beyond our grid; use the fine-grid-free open sea of an unloaded world.
    world.nav.Clear();
    world.traders = {CTestWorld::TraderWith(0)};
    CTestObject self;
    self.Place(5000, 5000);
    self.heading = 0;
    std::int16_t x = 0, y = 0;
    FindFreeWaterSpotNear(x, y, self);
    EXPECT_EQ(x, 5000);
    EXPECT_EQ(y, 4700);
    // A player convoy on that spot: the tries go to offsets 15, 1, 14, 2 (all within 300 of it) and then 13,
    // (-277,-114), which lies 333 units from it.
    CTestObject player(true);
    Konvoi(player, 9, 1, 0, 0);
    player.Place(5000, 4700);
    player.InsertSorted(&g_SeaList);
    FindFreeWaterSpotNear(x, y, self);
    EXPECT_EQ(x, 5000 - 277);
    EXPECT_EQ(y, 5000 - 114);
    // Crowded everywhere: the first water point tried stays the answer.
    CTestObject ring[16] = {CTestObject(true), CTestObject(true), CTestObject(true), CTestObject(true),
                            CTestObject(true), CTestObject(true), CTestObject(true), CTestObject(true),
                            CTestObject(true), CTestObject(true), CTestObject(true), CTestObject(true),
                            CTestObject(true), CTestObject(true), CTestObject(true), CTestObject(true)};
    for (int i = 0; i < 16; ++i)
    {
        Konvoi(ring[i], 9, 1, 0, 0);
        const double a = i * 22.5 * 3.14159265358979 / 180.0;
        ring[i].Place(static_cast<std::int16_t>(5000 + std::lround(300 * std::sin(a))),
                      static_cast<std::int16_t>(5000 - std::lround(300 * std::cos(a))));
        ring[i].InsertSorted(&g_SeaList);
    }
    FindFreeWaterSpotNear(x, y, self);
    EXPECT_EQ(x, 5000);
    EXPECT_EQ(y, 4700);
}

TEST_F(SeaObjectTest, PatrolCircleSearchesEachWaterPoint)
{
    world.nav.Clear();
    CTestObject o;
    o.Place(1000, 1000);
    o.SetPatrolCircle(1000, 1000, 100);
    // Open sea: 16 straight legs from the start round the circle.
    ASSERT_EQ(o.RoutePoints().size(), 17u);
    EXPECT_EQ(o.RoutePoints()[1], (SeaPoint{1000, 900}));
    EXPECT_EQ(o.RoutePoints()[2], (SeaPoint{1000 + 38, 1000 - 92}));
    EXPECT_EQ(o.RoutePoints()[5], (SeaPoint{1100, 1000}));
    EXPECT_TRUE(o.closeLoop);
    EXPECT_TRUE(o.routeOwned);
    // Off the map nothing is water: no route.
    CTestObject p;
    p.SetPatrolCircle(-5000, -5000, 100);
    EXPECT_EQ(p.route, nullptr);
    EXPECT_FALSE(p.closeLoop);
}

TEST_F(SeaObjectTest, AvoidStormSailsRoundTheCircle)
{
    // Open sea. The storm at (1100,1000) sits on the route; the exit is (1200,1000). From (1000,1000) the
    // nearest circle points are 9 (1060,1000) and 8 (1066,1020) (8 before 10 on the tie); from the exit 3 and 2.
    // diff = 6, and 3 + 1 is not 2, so the way round is clockwise: 9, 10, 11, 0, 1, 2 (2 is just before 3).
    world.nav.Clear();
    world.storms = {SeaPoint{5, 5}, SeaPoint{1100, 1000}};
    CTestObject o(true);
    Konvoi(o, 9, 2, 255, 0);
    o.Place(1000, 1000);
    o.GiveRoute({{1000, 1000}, {1100, 1000}, {1200, 1000}}, 1);
    o.dx = FixedPoint16::FromInt(3);
    o.AvoidStorm(1);
    EXPECT_EQ(o.RoutePoints(), (std::vector<SeaPoint>{
                                   {1000, 1000}, {1000, 1000}, {1060, 1000}, {1066, 980}, {1080, 966}, {1200, 1000}}));
    EXPECT_EQ(o.routeIndex, 1);
    EXPECT_EQ(o.dx.Raw(), 0);
    EXPECT_TRUE(o.routeOwned);

    // No such storm, or no route point clear of it: nothing changes.
    CTestObject p(true);
    Konvoi(p, 9, 2, 255, 1);
    p.Place(1000, 1000);
    p.GiveRoute({{1000, 1000}, {1100, 1000}}, 1);
    p.AvoidStorm(7);
    p.AvoidStorm(1);
    EXPECT_EQ(p.RoutePoints(), (std::vector<SeaPoint>{{1000, 1000}, {1100, 1000}}));
}

TEST_F(SeaObjectTest, InterceptRouteLeadsTheTarget)
{
    world.nav.Clear();
    CTestObject hunter(true), prey(true);
    Konvoi(hunter, 9, 2, 255, 0);
    Konvoi(prey, 9, 2, 255, 1);
    hunter.Place(1000, 1000);
    prey.Place(1100, 1000);
    // A target that does not move is sailed to directly.
    hunter.SetInterceptRoute(prey);
    EXPECT_EQ(hunter.RoutePoints(), (std::vector<SeaPoint>{{1000, 1000}, {1100, 1000}}));
    EXPECT_EQ(hunter.routeIndex, 1);
    EXPECT_EQ(hunter.speed, 512);
    EXPECT_EQ(hunter.heading, 8);

    // Speed 2 against a prey 100 away going south at 1: the first t of 1, 4, ... 61 with
    // 100^2 + t^2 < 4 t^2 is 58, so the meeting point is (1100, 1058).
    hunter.dx = FixedPoint16::FromInt(2);
    prey.dy = FixedPoint16::FromInt(1);
    hunter.repeatRoute = true;
    hunter.SetInterceptRoute(prey);
    EXPECT_EQ(hunter.RoutePoints(), (std::vector<SeaPoint>{{1000, 1000}, {1100, 1058}}));
    EXPECT_FALSE(hunter.repeatRoute);
    // Aiming at the same point again changes nothing.
    hunter.dx = FixedPoint16::FromInt(2);
    CRoutePoints* before = hunter.route;
    hunter.SetInterceptRoute(prey);
    EXPECT_EQ(hunter.route, before);

    // 256 away the squared distance is 65536, more than a 16.16 product holds (it would wrap to 0 and meet
    // at t = 1): no t of 1 .. 61 has 256^2 + t^2 < 4 t^2, so the hunter aims 64 steps ahead, at (1256, 1064).
    CTestObject far(true);
    Konvoi(far, 9, 2, 255, 2);
    far.Place(1256, 1000);
    far.dy = FixedPoint16::FromInt(1);
    hunter.dx = FixedPoint16::FromInt(2);
    hunter.SetInterceptRoute(far);
    EXPECT_EQ(hunter.RoutePoints(), (std::vector<SeaPoint>{{1000, 1000}, {1256, 1064}}));
}

TEST_F(SeaObjectTest, RandomPointOnNationRoute)
{
    world.nav.Clear();
    world.towns = {CTestWorld::Town{{100, 100}, 0}, CTestWorld::Town{{300, 100}, 1}, CTestWorld::Town{{500, 100}, 0},
                   CTestWorld::Town{{900, 100}, 0}};
    // Nation 0's towns 0, 2, 3. r = 2: i = 2, j = 0: from town 0 to town 3.
    EXPECT_EQ(RandomPointOnNationRoute(2, 1), (SeaPoint{500, 100}));
    // r = 4: i = 1, j = 1 -> 2: from town 3 to town 2.
    EXPECT_EQ(RandomPointOnNationRoute(4, 1), (SeaPoint{700, 100}));
    // One town of the nation only, and no hideout: from the way out to itself.
    EXPECT_EQ(RandomPointOnNationRoute(4, 2), (SeaPoint{9727, 1}));
}

TEST_F(SeaObjectTest, SetRouteFromPointsGivesAnOwnedCopy)
{
    CTestObject o;
    o.routeIndex = 2;
    o.routeWord = 9;
    CRoutePoints points;
    points.Append(1, 1);
    points.Append(1, 1);
    points.Append(5, 5);
    o.SetRouteFromPoints(points);
    EXPECT_EQ(o.RoutePoints(), (std::vector<SeaPoint>{{1, 1}, {5, 5}}));
    EXPECT_TRUE(o.routeOwned);
    EXPECT_NE(o.route, &points);
    EXPECT_EQ(o.routeIndex, 2);
    EXPECT_EQ(o.routeWord, 0);
    EXPECT_EQ(o.fromTown, 255);
}

TEST_F(SeaObjectTest, TrimRouteEndCopiesASharedRoute)
{
    world.towns = {CTestWorld::Town{{16, 8}}, CTestWorld::Town{{136, 8}}};
    world.nav.ResetTownRoutes();
    CTestObject o;
    CRoutePoints points;
    points.Append(16, 8);
    points.Append(136, 8);
    o.SetRoute(points);
    ASSERT_FALSE(o.routeOwned);
    const CRoutePoints* shared = o.route;
    o.TrimRouteEnd(20);
    EXPECT_TRUE(o.routeOwned);
    EXPECT_EQ(o.RoutePoints(), (std::vector<SeaPoint>{{16, 8}, {116, 8}}));
    EXPECT_EQ((*shared)[1], (SeaPoint{136, 8}));
}

TEST_F(SeaObjectTest, MoveAllStepsEveryMemberOnce)
{
    SeaListHead head;
    CTestObject a, b, c;
    a.Place(10, 10);
    b.Place(20, 10);
    c.Place(30, 10);
    for (CTestObject* m : {&c, &b, &a})
    {
        m->InsertSorted(&head);
    }
    // b overtakes c during the walk; the snapshot still meets c once.
    b.GiveRoute({{20, 10}, {40, 10}}, 1);
    b.dx = FixedPoint16::FromInt(20);
    head.MoveAll();
    EXPECT_EQ(a.seaTicks, 1);
    EXPECT_EQ(b.seaTicks, 1);
    EXPECT_EQ(c.seaTicks, 1);
    EXPECT_EQ(b.WholeX(), 40);
    head.Reset();
    EXPECT_EQ(head.nextInList, nullptr);
}

// A walk meets the members in the order the list had when it began, and the next walk in the order the list has
// then: after b overtook c and d left during the first walk, the second sees a, c, b.
TEST_F(SeaObjectTest, EachWalkFollowsTheListAsItWasWhenItBegan)
{
    SeaListHead head;
    CTestObject a, b, c, d;
    std::vector<const SeaObject*> visits;
    a.Place(10, 10);
    b.Place(20, 10);
    c.Place(30, 10);
    d.Place(35, 10);
    for (CTestObject* m : {&d, &c, &b, &a})
    {
        m->InsertSorted(&head);
        m->visits = &visits;
    }
    b.GiveRoute({{20, 10}, {40, 10}, {90, 10}}, 1);
    b.dx = FixedPoint16::FromInt(20);
    d.leaveAtSea = true;
    head.MoveAll();
    EXPECT_EQ(visits, (std::vector<const SeaObject*>{&a, &b, &c, &d}));
    ASSERT_EQ(ListOf(head), (std::vector<const SeaObject*>{&a, &c, &b}));

    visits.clear();
    b.dx = FixedPoint16();
    head.MoveAll();
    EXPECT_EQ(visits, (std::vector<const SeaObject*>{&a, &c, &b}));
    head.Reset();
}
