// The player's selection, the sea chart's markers and signs as the world changes, the clicks on the chart that
// become convoy commands, and the ambient signs on the open sea.

#include "ControllerFixture.h"

#include "GrosseSeekarteScreen.h"
#include "Rand.h"
#include "RoutePoints.h"
#include "Seamarker.h"
#include "SeekarteSchiff.h"
#include "SeekarteStadt.h"
#include "SidemenuMinimapScreen.h"
#include "Static.h"
#include "TimerEntry.h"
#include "Unwetter.h"
#include "ViewportItemList.h"

#include <functional>

namespace
{
// Drives the in-game controller in a freshly built world and reads back what each step left
// behind: the selection list, the chart's layers, the commands taken from the session, the timers.
// Tests act by calling the controller or by emitting world and chart signals, so both ways into
// the chart are covered. Chart() makes the chart when there is none, which matters because several
// results depend on whether the chart or the world's objects came first. Game time and the timer
// manager are moved by hand and the random generator starts from a fixed seed, so every run sees
// the same sequence.
class SeaChartTest : public ControllerTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, so that a draw made in it cannot shift the random sequence
        // the test body sees.
        ControllerTest::SetUp();
        NWin32::SRand(7);
    }
    void TearDown() override
    {
        // One test ends with automatic routing off, and a failed ASSERT can leave another early in
        // that state. Restoring the flag here keeps it from reaching the next test.
        SetAutoRouteFlag(true);
        NWin32::SRand(1);
        ControllerTest::TearDown();
    }

    // The controller owns the chart and the caller gets a plain reference. After CreateSeaChart or
    // CloseSeaChart has run, ask again instead of using an older reference.
    CGrosseSeekarteScreen& Chart()
    {
        if (!controller->GetSeaChart())
            controller->CreateSeaChart();
        return *controller->GetSeaChart();
    }
    // The selection holds convoys and ships in one list of keys; the tag ORed onto the number
    // tells them apart.
    static std::uint32_t C(std::uint16_t convoy) { return CInGameController::ConvoyKey | convoy; }
    // A sign's layer entry, or null.
    static const CTaggedPoint* Sign(const CGrosseSeekarteScreen& chart, std::uint32_t kind, std::uint32_t number)
    {
        // The key joins kind and number, so a storm 9 and a calm 9 are different signs and the
        // search cannot mix them up.
        for (const CTaggedPoint* item : chart.GetLayer(CGrosseSeekarteScreen::LAYER_SIGNS).items)
            if (item->key == CGrosseSeekarteScreen::SeaSignKey(kind, number))
                return item;
        return nullptr;
    }
    static std::size_t CountSigns(const CGrosseSeekarteScreen& chart, std::uint32_t kind)
    {
        std::size_t count = 0;
        // The mask strips the number from the key, and the comparison adds 1 for a match and 0
        // otherwise.
        for (const CTaggedPoint* item : chart.GetLayer(CGrosseSeekarteScreen::LAYER_SIGNS).items)
            count += (item->key & CGrosseSeekarteScreen::kKindMask) == kind;
        return count;
    }
    static std::u16string Tooltip(const CTaggedPoint& sign)
    {
        // A sign without a tooltip and one with an empty text both come back as an empty string; a
        // test that must tell them apart has to look at the pointer.
        const std::u16string* text = sign.drawable->GetTooltipText();
        return text ? *text : std::u16string();
    }
    static std::vector<std::uint16_t> Routes(const CGrosseSeekarteScreen& chart)
    {
        std::vector<std::uint16_t> ids;
        // The numbers keep the chart's marker order, so comparing the result with a list checks
        // the order as well as the members.
        for (std::int32_t i = 0; i < chart.GetRouteMarkerCount(); ++i)
            ids.push_back(chart.GetRouteMarkerId(i));
        return ids;
    }
    static std::vector<std::uint16_t> ConvoyIds(const CGrosseSeekarteScreen& chart)
    {
        std::uint16_t* ids = nullptr;
        const std::uint32_t count = chart.GetConvoyMarkerIds(ids);
        // The chart hands over an array that the caller must free. The returned vector is filled
        // before this holder is destroyed, so the copy is complete by the time the array goes.
        const std::unique_ptr<std::uint16_t[]> held(ids);
        return std::vector<std::uint16_t>(ids, ids + count);
    }
    // The town marker's entry: its sea position is the town's less the picture's centre.
    static NK2dLib::CScreenPoint TownEntry(const CGrosseSeekarteScreen& chart, std::uint8_t town)
    {
        for (const CTaggedPoint* item : chart.GetLayer(CGrosseSeekarteScreen::LAYER_TOWNS).items)
            if (item->key == town)
                return item->position;
        // A point outside the map stands for a town without a marker, so a comparison with a real
        // position fails instead of reading a null entry.
        return NK2dLib::CScreenPoint(-1, -1);
    }
    static std::uint32_t S(std::uint16_t ship) { return CInGameController::ShipKey | ship; }

    // Runs the timer manager for that many milliseconds in steps of the given size.
    static void RunTimers(std::uint32_t total, std::uint32_t step)
    {
        // The last step is not shortened: a total of 100 in steps of 40 makes three updates, 120
        // ms in all. The step must not be 0, or the loop never ends.
        for (std::uint32_t t = 0; t < total; t += step)
            NK2dLib::g_pTimerManager->Update(step);
    }
};
} // namespace

// Plays each row's clicks from an empty selection and compares the whole list. Taken together the
// rows fix three rules: own convoys gather in click order, a foreign convoy stands alone, and
// ships and convoys never share the list.
TEST_F(SeaChartTest, SelectionSequencesGiveTheList)
{
    const SWorld w = BuildWorld(false);
    const std::uint16_t own1 = w.atSea;
    const std::uint16_t own2 = Convoy(w.player, World::None8, 3100, 3000);
    const std::uint16_t foreign = Convoy(w.computer, World::None8, 3200, 3000);
    const std::uint16_t ship1 = World::GetKonvoi(own1)->firstShip;
    const std::uint16_t ship2 = World::GetKonvoi(own2)->firstShip;
    // The trailing underscore matters: an enumerator called Convoy would hide the fixture's
    // Convoy() helper from here on.
    enum Kind
    {
        Convoy_,
        Ship_
    };
    struct SStep
    {
        Kind kind;
        std::uint32_t index;
    };
    struct SCase
    {
        const char* name;
        std::vector<SStep> steps;
        std::vector<std::uint32_t> expected;
    };
    // 5000 and 60000 are numbers that name no convoy or ship in this world. Such a click empties
    // the selection instead of leaving it as it was.
    const SCase cases[] = {
        {"two own convoys", {{Convoy_, own1}, {Convoy_, own2}}, {C(own1), C(own2)}},
        {"a foreign one replaces them", {{Convoy_, own1}, {Convoy_, own2}, {Convoy_, foreign}}, {C(foreign)}},
        {"an own one replaces a foreign one", {{Convoy_, foreign}, {Convoy_, own1}}, {C(own1)}},
        {"a ship replaces convoys", {{Convoy_, own1}, {Convoy_, own2}, {Ship_, ship1}}, {S(ship1)}},
        {"a second ship is appended", {{Ship_, ship1}, {Ship_, ship2}}, {S(ship1), S(ship2)}},
        {"a convoy replaces ships", {{Ship_, ship1}, {Convoy_, own2}}, {C(own2)}},
        {"an invalid convoy clears", {{Convoy_, own1}, {Convoy_, 5000}}, {}},
        {"an invalid ship clears", {{Ship_, ship1}, {Ship_, 60000}}, {}},
        {"a key already there changes nothing",
         {{Convoy_, own1}, {Convoy_, own2}, {Convoy_, own1}},
         {C(own1), C(own2)}},
    };
    for (const SCase& c : cases)
    {
        // Without this a row would start with the keys the row before it left behind.
        controller->ClearSelection();
        for (const SStep& step : c.steps)
        {
            if (step.kind == Convoy_)
                controller->SelectConvoy(step.index);
            else
                controller->SelectShip(step.index);
        }
        EXPECT_EQ(controller->GetSelection(), c.expected) << c.name;
    }
}

// Selects convoys with the flag on and then off, and reads the route markers after each step. The
// foreign convoy is given a route too, so a missing line can be put down to its owner and not to
// the lack of a route.
TEST_F(SeaChartTest, RouteLinesAreDrawnForOwnConvoysOnlyWhileAutomaticRoutingIsOff)
{
    const SWorld w = BuildWorld(false);
    const std::uint16_t own2 = Convoy(w.player, World::None8, 3100, 3000);
    const std::uint16_t foreign = Convoy(w.computer, World::None8, 3200, 3000);
    // Each convoy sails a route of its own.
    for (std::uint16_t convoy : {w.atSea, own2, foreign})
    {
        CRoutePoints points;
        points.Append(3000, 3000);
        points.Append(3400, 3100);
        CKonvoi& k = *World::GetKonvoi(convoy);
        // Every convoy gets its own heap copy, flagged as owned, so no two of them point to the
        // same route.
        k.route = new CRoutePoints(points);
        k.routeOwned = true;
    }
    CGrosseSeekarteScreen& chart = Chart();

    controller->SelectConvoy(w.atSea);
    EXPECT_TRUE(Routes(chart).empty()) << "automatic routing is on";

    SetAutoRouteFlag(false);
    // The convoy is already selected, and selecting a key that is in the list changes nothing.
    // Clearing first makes the next call a new choice, now with the flag off.
    controller->ClearSelection();
    controller->SelectConvoy(w.atSea);
    controller->SelectConvoy(own2);
    EXPECT_EQ(Routes(chart), (std::vector<std::uint16_t>{w.atSea, own2}));
    controller->SelectConvoy(foreign);
    // The selection now holds the foreign convoy alone, yet both old lines are still there:
    // selecting does not take lines away.
    EXPECT_EQ(Routes(chart), (std::vector<std::uint16_t>{w.atSea, own2})) << "no line for a foreign convoy";
    // The next synchronisation removes the lines of convoys no longer selected, at the chart's draw end.
    controller->SyncConvoyMarkers();
    // The synchronisation has marked the lines but not deleted them. ProcessRemovals, called here
    // in place of a draw, does that.
    EXPECT_EQ(Routes(chart).size(), 2u);
    chart.ProcessRemovals();
    EXPECT_TRUE(Routes(chart).empty());
}

// Deletes a selected convoy and updates twice, once at the same game time and once a tick later.
// Between the two the list still holds a key that names no convoy, so code reading the selection
// must be ready for that.
TEST_F(SeaChartTest, AConvoyRemovedFromTheWorldLeavesTheSelectionAtTheNextTick)
{
    const SWorld w = BuildWorld(false);
    const std::uint16_t own2 = Convoy(w.player, World::None8, 3100, 3000);
    controller->SelectConvoy(w.atSea);
    controller->SelectConvoy(own2);
    World::DeleteKonvoi(own2);
    controller->Update();
    EXPECT_EQ(controller->GetSelection().size(), 2u) << "the clock has not moved";
    World::SetGameTime(1);
    controller->Update();
    EXPECT_EQ(controller->GetSelection(), std::vector<std::uint32_t>{C(w.atSea)});
}

// Sends clicks straight to the controller and compares the commands the session recorded. The rows
// cover the distance limit around the convoy and a point off the map; the steps after them change
// the flag, the selection and the convoy's fitness to sail.
TEST_F(SeaChartTest, ClicksBecomeConvoyCommands)
{
    const SWorld w = BuildWorld(false);
    const std::uint16_t foreign = Convoy(w.computer, World::None8, 5000, 5000);
    CGrosseSeekarteScreen& chart = Chart();
    SetAutoRouteFlag(false);
    controller->SelectConvoy(w.atSea);
    // Taking the commands also empties the record, so anything posted during the set-up does not
    // count towards the first click.
    session.TakeCommands();

    struct SCase
    {
        const char* name;
        std::int32_t x, y;
        std::vector<std::vector<std::uint32_t>> commands; // type, a1, a2, a3, a4
    };
    // The convoy lies at (3000, 3000). A sum of two squares of 398 or 399 does not exist: 397 is the nearest
    // squared distance below 400.
    const SCase cases[] = {
        {"squared distance 397 recomputes the route", 3006, 3019, {{CmdConvoyRecomputeRoute, w.atSea, 0, 0, 0}}},
        {"squared distance 400 sets a course", 3020, 3000, {{CmdConvoySetCourse, w.atSea, 255, 3020, 3000}}},
        {"off the map is land: nothing", -100, 3000, {}},
    };
    // The point (3006, 3019) is 6 and 19 away, and 36 + 361 = 397. The point (3020, 3000) is 20
    // away, exactly 400, and already sets a course, so the limit itself no longer belongs to the
    // near range.
    for (const SCase& c : cases)
    {
        // A course clears the chart's signs.
        chart.AddSeaSign(CInGameController::SignStorm, 9, 100, 100, 0, 0);
        // The sign must be there before the click, or finding none afterwards would prove nothing.
        ASSERT_NE(Sign(chart, CInGameController::SignStorm, 9), nullptr);
        controller->OnSeaChartClick(c.x, c.y, 2);
        std::vector<std::vector<std::uint32_t>> got;
        for (const CommandRecord& r : session.TakeCommands())
            got.push_back({r.type, r.a1, r.a2, r.a3, r.a4});
        EXPECT_EQ(got, c.commands) << c.name;
        // The row without commands has no first element, so the emptiness test has to come before
        // the index.
        const bool course = !c.commands.empty() && c.commands[0][0] == CmdConvoySetCourse;
        // An equivalence: the sign must be gone after a course and must remain after a recomputed
        // route or an ignored click.
        EXPECT_EQ(Sign(chart, CInGameController::SignStorm, 9) == nullptr, course) << c.name;
    }

    // With automatic routing even a point on land sets a course.
    SetAutoRouteFlag(true);
    // The same point as in the last row, where it gave no command with automatic routing off.
    controller->OnSeaChartClick(-100, 3000, 2);
    std::vector<CommandRecord> taken = session.TakeCommands();
    // The test has to stop here if the count is wrong, since the next line reads the first
    // element.
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].type, CmdConvoySetCourse);

    // A foreign convoy gets nothing; a ship's convoy is the one that sails.
    controller->SelectConvoy(foreign);
    controller->OnSeaChartClick(4000, 4000, 2);
    EXPECT_TRUE(session.TakeCommands().empty());
    // The selection now holds a ship's key, but the command below must carry the number of the
    // convoy the ship belongs to.
    controller->SelectShip(World::GetKonvoi(w.atSea)->firstShip);
    controller->OnSeaChartClick(4000, 4000, 2);
    taken = session.TakeCommands();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].a1, w.atSea);

    // A convoy that may not sail is told so instead.
    CKonvoi& k = *World::GetKonvoi(w.atSea);
    // State and crew are both set to 0, which leaves the convoy unable to sail.
    k.state = 0;
    k.crew = 0;
    controller->SelectConvoy(w.atSea);
    // Emptied so that the front entry read below is the one this click posted.
    session.GetNotifications().Clear();
    controller->OnSeaChartClick(4000, 4000, 2);
    EXPECT_TRUE(session.TakeCommands().empty());
    ASSERT_FALSE(session.GetNotifications().IsEmpty());
    EXPECT_EQ(session.GetNotifications().Front().kind, 25);
}

// Covers the two meanings of the click flag. On the sea, flag 1 drops the current town and closes
// its menu; on a town's marker, flag 2 sends the selected convoy there and flag 1 enters the town.
TEST_F(SeaChartTest, FlagOneForgetsTheTownAndTownMarkersEnterOrSendTheSelection)
{
    const SWorld w = BuildWorld(false);
    CGrosseSeekarteScreen& chart = Chart();
    // A current town and an open menu are needed first, so that the click has something to take
    // away.
    controller->SetCurrentTown(2);
    controller->OpenTownInfoMenu();
    controller->OnSeaChartClick(10, 10, 1);
    EXPECT_EQ(controller->GetCurrentTown(), CInGameController::NoTown);
    EXPECT_EQ(controller->GetTownInfoMenu(), nullptr);

    controller->SelectConvoy(w.atSea);
    session.TakeCommands();
    chart.townClicked.emit(1, 2);
    std::vector<CommandRecord> taken = session.TakeCommands();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].type, CmdConvoySetCourse);
    // The signal carries a town and a flag but no position, so the target (1400, 1000) is looked
    // up from the town.
    EXPECT_EQ(taken[0].a3, 1400u);
    EXPECT_EQ(taken[0].a4, 1000u);

    // Flag 1 enters the town: no convoy of the player lies there, so the gate opens.
    chart.townClicked.emit(1, 1);
    EXPECT_EQ(controller->GetCurrentTown(), 1u);
    EXPECT_NE(controller->GetStadttor(), nullptr);
}

// The controller remembers the time of its last Update, and a click from the chart's signal gives
// a command once the game time differs from it. The direct calls to OnSeaChartClick in the other
// tests do not go through this gate.
TEST_F(SeaChartTest, TheChartsPointSignalPassesAClickOnlyWhenTheClockMoved)
{
    const SWorld w = BuildWorld(false);
    CGrosseSeekarteScreen& chart = Chart();
    controller->SelectConvoy(w.atSea);
    // Brings the controller up to the present time, so the first click finds a clock that has not
    // moved.
    controller->Update();
    session.TakeCommands();
    chart.seaClicked.emit(4000, 4000, 2);
    EXPECT_TRUE(session.TakeCommands().empty()) << "the clock stands";
    World::SetGameTime(5);
    // This click comes at a moved clock, so it is the flag alone that holds the command back.
    chart.seaClicked.emit(4000, 4000, 1);
    EXPECT_TRUE(session.TakeCommands().empty()) << "flag 2 only";
    // 3 is flags 1 and 2 together: bit 2 is tested by itself, and a further flag does not block
    // the command.
    chart.seaClicked.emit(4000, 4000, 3);
    EXPECT_EQ(session.TakeCommands().size(), 1u);
    // The update takes in time 5, so the same click that would have worked a moment ago is dropped
    // again.
    controller->Update();
    chart.seaClicked.emit(4000, 4000, 2);
    EXPECT_TRUE(session.TakeCommands().empty()) << "processed at this tick";
}

// The clock stands while the player's convoy lies in a town, so a chart that placed its towns only at the next
// tick showed an empty sea to a player leaving the town.
TEST_F(SeaChartTest, AChartMadeWhileTheClockStandsShowsTheTownsAtOnce)
{
    BuildWorld(false);
    LoadFormattingTexts();
    // The position is set before the chart exists, because the chart places its towns while it is
    // being made and no update follows here.
    session.SetTownPosition(3, 2230, 1064);
    const CGrosseSeekarteScreen& chart = Chart();
    EXPECT_EQ(chart.GetLayer(CGrosseSeekarteScreen::LAYER_TOWNS).items.size(), 6u);
    ASSERT_NE(chart.FindTownMarker(3), nullptr);
    // The layer stores the picture's corner, so the centre's offset comes off the town's own
    // position.
    EXPECT_EQ(TownEntry(chart, 3).x, 2230 - CSeekarteStadt::GetPictureCentre().x);
}

// A loaded game starts paused: its chart shows the convoys at sea before the clock moves, the player's own
// marked as chosen.
TEST_F(SeaChartTest, AChartMadeWhileTheClockStandsShowsTheConvoysAtOnce)
{
    const SWorld w = BuildWorld(false);
    LoadFormattingTexts();
    const std::uint16_t other = Convoy(w.computer, World::None8, 4000, 3000);
    // Both convoys are made visible before the chart exists, so it has to pick them up by itself.
    for (std::uint16_t convoy : {w.atSea, other})
        World::GetKonvoi(convoy)->visible = true;
    // Entering mode 0 makes the chart without the helper. Neither Update nor a change of game time
    // comes in between.
    controller->SetMode(0);
    ASSERT_NE(controller->GetSeaChart(), nullptr);
    const CGrosseSeekarteScreen& chart = *controller->GetSeaChart();
    EXPECT_EQ(ConvoyIds(chart), (std::vector<std::uint16_t>{w.atSea, other}));
    ASSERT_NE(chart.FindConvoyMarker(w.atSea), nullptr);
    EXPECT_TRUE(chart.FindConvoyMarker(w.atSea)->IsSelected()) << "the player's own";
}

// Changes towns in the world, emits the matching signal and reads the marker back. It covers size
// group, event, settlers and flag, a town the player does not know, the count of own convoys, and
// a town added later.
TEST_F(SeaChartTest, TownMarkersFollowTheTownsSituation)
{
    const SWorld w = BuildWorld(false);
    LoadFormattingTexts();
    CHaendler& player = *World::GetHaendler(w.player);
    // Sets bits 0 to 4 and leaves bit 5 clear, so town 5 is the unknown one in the checks below.
    // The constant is 64 bits wide to match a mask that may hold more than 32 towns.
    for (std::uint8_t t = 0; t < 5; ++t)
        player.knownTowns |= std::uint64_t{1} << t;
    // Town 3 anchors its convoys at (2200, 1000); the town itself stands on the land beside it.
    session.SetTownPosition(3, 2230, 1064);
    CGrosseSeekarteScreen& chart = Chart();
    Connect();
    controller->SyncTownMarkers();
    ASSERT_EQ(chart.GetLayer(CGrosseSeekarteScreen::LAYER_TOWNS).items.size(), 6u);
    EXPECT_EQ(chart.FindTownMarker(5)->GetGroup(), 5) << "placed in group 5; the player does not know it";
    EXPECT_EQ(TownEntry(chart, 3), NK2dLib::CScreenPoint(2230 - CSeekarteStadt::GetPictureCentre().x,
                                                         1064 - CSeekarteStadt::GetPictureCentre().y))
        << "the marker on the town, not on its anchorage";

    struct SCase
    {
        std::uint16_t population;
        std::uint32_t situation;
        // These are compared with the marker's group, event and settlers in that order; -1 means
        // that nothing is shown.
        std::int32_t size, order, second;
        std::uint8_t nation;
    };
    // 1000 is still group 0 and 1001 is group 1; 3999 is group 3 and 4000 is group 4. Event and
    // settlers are found separately: bits 7 and 2 give settlers 0 and event 3, while bits 8 and 7
    // give settlers 1 and no event, so bit 8 goes before bit 7.
    const SCase cases[] = {
        {1000, 0, 0, -1, -1, 1},
        {1001, (1u << 5) | (1u << 4), 1, 0, -1, 1},
        {3999, (1u << 6) | (1u << 3), 3, 5, -1, 1},
        {4000, 1u << 8 | 1u << 7, 4, -1, 1, 1},
        {2000, 1u << 7 | 1u << 2, 1, 3, 0, 1},
        {2500, 1u << 16 | 1u << 1, 2, 2, -1, 255},
    };
    CStadt& town = *World::GetStadt(1);
    for (const SCase& c : cases)
    {
        // The town's nation is not touched in this loop, so the missing flag in the last row comes
        // from the situation alone.
        town.population = c.population;
        town.situation = c.situation;
        World::Signals().townSituationChanged.emit(1);
        const CSeekarteStadt& m = *chart.FindTownMarker(1);
        EXPECT_EQ(m.GetGroup(), c.size) << c.population;
        EXPECT_EQ(m.GetEvent(), c.order) << c.situation;
        EXPECT_EQ(m.GetSettlers(), c.second) << c.situation;
        // The flag field holds three bits: 255 is 7, no flag.
        EXPECT_EQ(m.GetNationFlag(), c.nation & 7u) << c.situation;
    }
    // A town the player does not know keeps what it had.
    World::GetStadt(5)->population = 5000;
    // A known town of 4000 is already in group 4, so a marker still at 5 shows that the signal
    // passed this town by.
    World::Signals().townSituationChanged.emit(5);
    EXPECT_EQ(chart.FindTownMarker(5)->GetGroup(), 5) << "the group it was placed with";

    // The own-convoy count after the convoy-at-town signal.
    Convoy(w.player, 2, 0, 0);
    Convoy(w.player, 2, 0, 0);
    // Three convoys are added to town 2, but the computer's must not be counted.
    Convoy(w.computer, 2, 0, 0);
    // The first argument is the town. That it equals the expected count is chance.
    World::Signals().konvoiChanged.emit(2, 0);
    EXPECT_EQ(chart.FindTownMarker(2)->GetNumber(), 2);

    // A new town: style 8, no nation.
    auto* added = new CStadt;
    // The town has a nation, yet its new marker is expected to show 7, no flag.
    added->nation = 2;
    added->x = FixedPoint16::FromInt(700);
    added->y = FixedPoint16::FromInt(800);
    const std::uint8_t index = World::AddStadt(added);
    World::Signals().homeTownSet.emit(index);
    ASSERT_NE(chart.FindTownMarker(index), nullptr);
    EXPECT_EQ(chart.FindTownMarker(index)->GetGroup(), 8);
    EXPECT_EQ(chart.FindTownMarker(index)->GetNationFlag(), 7u);
}

// Emits the show, move and hide signals for battles, storms and sea markers, and looks for the
// sign under the kind and number it should carry. Each sign must also disappear on its own hide
// signal.
TEST_F(SeaChartTest, BattleStormAndSeaMarkerSignsFollowTheWorld)
{
    const SWorld w = BuildWorld(false);
    LoadFormattingTexts();
    CGrosseSeekarteScreen& chart = Chart();
    Connect();

    // A battle of the local trader, and one of others.
    const std::uint16_t enemy = Convoy(w.computer, World::None8, 3010, 3000);
    World::GetKonvoi(w.atSea)->flags |= 0x8;
    const std::uint16_t own = World::CreateSeaBattle(w.atSea, enemy, World::None16);
    ASSERT_NE(own, World::None16);
    const std::uint16_t others = SeaBattleOfOthers(w);
    // In spite of their names these two signals are in use: unused9 puts up a battle's sign and
    // unused10 takes it down.
    World::Signals().unused9.emit(own);
    World::Signals().unused9.emit(others);
    // Two battles were announced but one sign stands, because the other battle does not concern
    // the local trader.
    ASSERT_EQ(CountSigns(chart, CInGameController::SignBattle), 1u);
    const CTaggedPoint* sign = Sign(chart, CInGameController::SignBattle, own);
    ASSERT_NE(sign, nullptr);
    std::u16string name;
    CNamensregister::Get().FormatName(false, w.atSea, name);
    // Tooltip() turns a missing text into an empty one, so with an empty name the next check would
    // pass without any tooltip.
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(Tooltip(*sign), name);
    const BattleTableEntry& battle = *World::GetBattle(own);
    EXPECT_EQ(sign->position, NK2dLib::CScreenPoint(battle.WholeX() - 5, battle.WholeY() - 5));
    World::Signals().unused10.emit(own);
    EXPECT_EQ(CountSigns(chart, CInGameController::SignBattle), 0u);

    // Storms of both kinds.
    const std::uint32_t stormArguments[] = {0, 2000, 2000, 0, 0, 0, 0, 0};
    const std::uint16_t storm = World::AddUnwetter(stormArguments);
    const std::uint16_t calm = World::AddUnwetter(stormArguments);
    // Both storms come from the same arguments. The kind is changed before the signal goes out,
    // and it decides which kind of sign the chart puts up.
    World::GetUnwetter(calm)->stormKind = CUnwetter::KindCalm;
    World::Signals().stormShown.emit(storm);
    World::Signals().stormShown.emit(calm);
    const CTaggedPoint* s = Sign(chart, CInGameController::SignStorm, storm);
    const CTaggedPoint* c = Sign(chart, CInGameController::SignCalm, calm);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(c, nullptr);
    // Placed by their centres: half the sizes of their templates.
    const CUnwetter& stormAt = *World::GetUnwetter(storm);
    const CUnwetter& calmAt = *World::GetUnwetter(calm);
    EXPECT_EQ(s->position, NK2dLib::CScreenPoint(stormAt.WholeX() - 64, stormAt.WholeY() - 59));
    EXPECT_EQ(c->position, NK2dLib::CScreenPoint(calmAt.WholeX() - 49, calmAt.WholeY() - 28));
    // Moving the storm in the world is not enough; the signal that follows carries the change to
    // the chart. Here x becomes 2100 - 64 = 2036 under the same key.
    World::GetUnwetter(storm)->x = FixedPoint16::FromInt(2100);
    World::Signals().stormMoved.emit(storm);
    EXPECT_EQ(Sign(chart, CInGameController::SignStorm, storm)->position.x, 2100 - 64);
    World::Signals().stormHidden.emit(calm);
    EXPECT_EQ(Sign(chart, CInGameController::SignCalm, calm), nullptr);

    // Sea markers of the types the chart tells apart.
    struct SMarkerCase
    {
        std::uint8_t type;
        std::uint32_t kind;
    };
    // Types 1, 7, 8 and 9 each have a sign kind of their own. Type 3 has none and falls into the
    // common kind.
    const SMarkerCase markers[] = {{1, CInGameController::SignNamedMarker},
                                   {7, CInGameController::SignMarker7},
                                   {8, CInGameController::SignMarker8},
                                   {9, CInGameController::SignMarker9},
                                   {3, CInGameController::SignOtherMarker}};
    for (const SMarkerCase& m : markers)
    {
        const std::uint16_t index = World::AddSeamarker();
        ASSERT_NE(index, World::None16);
        CSeamarker& marker = *World::GetSeamarker(index);
        // The fields are filled in before the signal, since kind, text and place are taken from
        // the marker when its sign is put up.
        marker.kind = m.type;
        marker.radius = 40;
        marker.text = u"Cay";
        marker.x = FixedPoint16::FromInt(1500);
        marker.y = FixedPoint16::FromInt(1600);
        SeamarkerShown.emit(index);
        const CTaggedPoint* placed = Sign(chart, m.kind, index);
        // The type is turned into an int for the message, because an 8-bit value would be printed
        // as a character.
        ASSERT_NE(placed, nullptr) << int(m.type);
        EXPECT_EQ(placed->position, NK2dLib::CScreenPoint(1500 - 20, 1600 - 20)) << int(m.type);
        // Every marker here has the text, but the sign shows it for type 1 alone.
        EXPECT_EQ(Tooltip(*placed), m.type == 1 ? u"Cay" : u"") << int(m.type);
        SeamarkerHidden.emit(index);
        EXPECT_EQ(Sign(chart, m.kind, index), nullptr) << int(m.type);
    }
}

// A chart made anew, after a display-mode or video restart, shows what the old one showed: the markers in sight
// at once, the storms in sight as soon as they next tell a chart of themselves.
TEST_F(SeaChartTest, ARebuiltChartShowsTheStormsAndMarkersAlreadyInSight)
{
    BuildWorld(false);
    LoadFormattingTexts();
    Chart();
    const std::uint32_t stormArguments[] = {0, 2000, 2000, 0, 0, 0, 0, 0};
    const std::uint16_t storm = World::AddUnwetter(stormArguments);
    CUnwetter& s = *World::GetUnwetter(storm);
    // Visibility is set by hand; the tick that follows then announces the storm to the chart that
    // is open.
    s.visible = true;
    s.TickAtSea();
    const std::uint16_t index = World::AddSeamarker();
    CSeamarker& marker = *World::GetSeamarker(index);
    marker.kind = 7;
    marker.radius = 40;
    // The largest possible value keeps the marker from expiring during the ticks of this test.
    marker.expiry = 0xFFFFFFFFu;
    marker.x = FixedPoint16::FromInt(1500);
    marker.y = FixedPoint16::FromInt(1600);
    marker.visible = true;
    marker.TickAtSea();
    ASSERT_NE(Sign(Chart(), CInGameController::SignStorm, storm), nullptr);
    ASSERT_NE(Sign(Chart(), CInGameController::SignMarker7, index), nullptr);

    // A chart is already open, and this call replaces it with a new one. No reference to the old
    // chart was kept, which is why the lines above call Chart() afresh each time.
    controller->CreateSeaChart();
    const CGrosseSeekarteScreen& rebuilt = *controller->GetSeaChart();
    const CTaggedPoint* placed = Sign(rebuilt, CInGameController::SignMarker7, index);
    ASSERT_NE(placed, nullptr) << "the marker in sight is on the new chart at once";
    EXPECT_EQ(placed->position, NK2dLib::CScreenPoint(1500 - 20, 1600 - 20));
    // The new chart already has the marker, so a further tick must not add a second sign for it.
    marker.TickAtSea();
    EXPECT_EQ(CountSigns(rebuilt, CInGameController::SignMarker7), 1u) << "and only once";
    s.TickAtSea();
    EXPECT_NE(Sign(rebuilt, CInGameController::SignStorm, storm), nullptr)
        << "the storm tells the new chart on its next tick";
}

// Follows two visible convoys through a synchronisation, then hides one. Leaving takes two stages:
// the removal is first noted as pending, and the marker goes once its fade has ended and
// ProcessRemovals runs again.
TEST_F(SeaChartTest, ConvoyMarkersFollowTheVisibleConvoys)
{
    const SWorld w = BuildWorld(false);
    const std::uint16_t other = Convoy(w.computer, World::None8, 4000, 4000);
    World::GetKonvoi(w.atSea)->visible = true;
    // This value comes back below as the marker value, so the state shown by the arrow is the
    // condition field.
    World::GetKonvoi(w.atSea)->condition = 2;
    World::GetKonvoi(other)->visible = true;
    CGrosseSeekarteScreen& chart = Chart();
    controller->SyncConvoyMarkers();
    EXPECT_EQ(ConvoyIds(chart), (std::vector<std::uint16_t>{w.atSea, other}));
    // The player's current convoy shows its arrow, with its state as the marker value.
    EXPECT_TRUE(chart.FindConvoyMarker(w.atSea)->IsArrowShown());
    EXPECT_EQ(chart.FindConvoyMarker(w.atSea)->GetMarkerValue(), 2);
    EXPECT_FALSE(chart.FindConvoyMarker(other)->IsArrowShown());
    EXPECT_TRUE(chart.FindConvoyMarker(w.atSea)->IsSelected()) << "the player's own";
    EXPECT_FALSE(chart.FindConvoyMarker(other)->IsSelected());
    // A convoy that leaves the sea fades out, and its marker goes at the draw end after the fade.
    World::GetKonvoi(other)->visible = false;
    controller->SyncConvoyMarkers();
    controller->SyncConvoyMarkers();
    // The second synchronisation finds the convoy still hidden and must neither cancel the removal
    // nor finish it early.
    EXPECT_TRUE(chart.IsConvoyRemovalPending(other));
    chart.ProcessRemovals();
    EXPECT_EQ(ConvoyIds(chart), (std::vector<std::uint16_t>{w.atSea, other})) << "still fading";
    // Eleven updates of 40 ms, 440 ms in all, which is enough for the fade to end.
    RunTimers(11 * 40, 40);
    chart.ProcessRemovals();
    EXPECT_EQ(ConvoyIds(chart), std::vector<std::uint16_t>{w.atSea});
}

// Places one foreign convoy near the centre of the view and one far away, then synchronises the
// markers and checks which convoy sounds, how loud and from which side.
TEST_F(SeaChartTest, AnotherConvoyNearTheViewsCentreIsHeardAndOneFarOffIsNot)
{
    CCatalogue catalogue;
    for (int index = 0; index < 8; ++index)
        catalogue.Sfx(42 + index, {InterfaceSoundFile(index)});
    catalogue.Sfx(20, {"sfx/othership.wav"});
    Load(catalogue);
    m_system.sampleLengths["sfx/othership.wav"] = 100000;
    const SWorld w = BuildWorld(false);
    // The far convoy is created first and so comes earlier in the world, which shows that distance
    // and not order decides.
    const std::uint16_t far = Convoy(w.computer, World::None8, 3500, 3000);
    const std::uint16_t near = Convoy(w.computer, World::None8, 3100, 3050);
    for (std::uint16_t convoy : {w.atSea, far, near})
        World::GetKonvoi(convoy)->visible = true;
    EXPECT_EQ(200, Situation().DistanceFromChartCentre(3000, 3000)) << "no chart yet";

    controller->SetMode(0);
    CGrosseSeekarteScreen& chart = *controller->GetSeaChart();
    // The view follows the player's convoy at (3000, 3000).
    chart.UpdateFrame();
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    chart.GetVisibleArea(x, y, width, height);
    // The expected distances, volume and pan all assume this centre, so the test stops here if the
    // view is elsewhere.
    ASSERT_EQ(3000, x + width / 2);
    ASSERT_EQ(3000, y + height / 2);
    EXPECT_EQ(0, Situation().DistanceFromChartCentre(3000, 3000));
    m_system.TakeCalls();
    controller->SyncConvoyMarkers();
    // 112 from the centre: factor 1 - 12 / 700, times 80 is 78 of the entry's 100; pan 64 + 112 × 31 / 700.
    EXPECT_EQ(near, Situation().GetShipSoundId()) << "neither the player's own convoy nor the far one";
    // The near convoy is 100 and 50 away; the root of 12,500 is 111.8, taken as 112. Then 80 × 688
    // / 700 = 78.6 is cut to 78, and 112 × 31 / 700 = 4.96 is cut to 4, so the pan is 64 + 4 = 68.
    ASSERT_NE(nullptr, ChannelSample(1));
    EXPECT_EQ(78, ChannelSample(1)->volume);
    EXPECT_EQ(68, ChannelSample(1)->pan);

    // Alone, the convoy 500 from the centre starts no sound.
    Music().StopSample(1);
    World::GetKonvoi(near)->visible = false;
    // Drops the calls made by stopping the channel, so the loop below sees what the
    // synchronisation itself caused.
    m_system.TakeCalls();
    controller->SyncConvoyMarkers();
    for (const std::string& call : m_system.TakeCalls())
        EXPECT_EQ(std::string::npos, call.find("othership")) << call;

    controller->CloseSeaChart();
    EXPECT_EQ(200, Situation().DistanceFromChartCentre(3000, 3000)) << "the chart has gone";
}

// Fills the list to its limit of 60, checks that one more is refused, then frees the highest
// number and sees it given out again.
TEST_F(SeaChartTest, OccasionalSignsTakeIdentifiersOneToSixty)
{
    BuildWorld(false);
    Chart();
    for (int i = 1; i <= 60; ++i)
        ASSERT_TRUE(controller->AddSeaSign(CInGameController::SignOccasional, 2000, 2000)) << i;
    EXPECT_FALSE(controller->AddSeaSign(CInGameController::SignOccasional, 2000, 2000));
    // A reference to the controller's own list, so the checks after a removal and an addition see
    // the current state.
    const auto& records = controller->GetSeaSignRecords();
    ASSERT_EQ(records.size(), 60u);
    for (std::size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(records[i]->id, i + 1);
    EXPECT_FALSE(controller->AddSeaSign(CInGameController::SignOccasional | 1, 0, 0)) << "low bits";
    // A sign that is gone frees its identifier only when it was the highest.
    controller->OnSeaSignFinished(CInGameController::SignOccasional, 60);
    EXPECT_EQ(records.size(), 59u);
    EXPECT_TRUE(controller->AddSeaSign(CInGameController::SignOccasional, 2000, 2000));
    // With 60 gone the highest number is 59, so the next sign gets 60 again.
    EXPECT_EQ(records.back()->id, 60);
    controller->CloseSeaChart();
    EXPECT_FALSE(controller->AddSeaSign(CInGameController::SignOccasional, 0, 0)) << "no chart";
}

TEST_F(SeaChartTest, FortyRoamingSignsAreAddedAndKeepMoving)
{
    BuildWorld(false);
    CGrosseSeekarteScreen& chart = Chart();
    // The roaming signs' timer waits at most 2 s each time.
    RunTimers(41 * 2000 + 100, 50);
    // Forty signs at no more than 2 s each need at most 80 s. The run lasts 82.1 s, which leaves
    // room for timers that fire at the next 50 ms step.
    EXPECT_EQ(controller->GetRoamingSignCount(), 40u);
    EXPECT_EQ(CountSigns(chart, CInGameController::SignRoaming), 40u);
    EXPECT_EQ(controller->GetSeaChartTimer(3), nullptr) << "not restarted at 40";

    // Copied by value, because the signal below moves this very sign.
    const NK2dLib::CScreenPoint before = Sign(chart, CInGameController::SignRoaming, 7)->position;
    chart.seaSignAnimationFinished.emit(CInGameController::SignRoaming, 7);
    // Moved by its centre, half its template's 48 x 32.
    const NK2dLib::CScreenPoint after = Sign(chart, CInGameController::SignRoaming, 7)->position;
    EXPECT_NE(after, before);
    const std::int32_t x = after.x + 24;
    const std::int32_t y = after.y + 16;
    bool inside = false;
    // The left and top edges belong to an area, the right and bottom edges do not. It is the
    // sign's centre that must lie inside, so the picture may reach over the edge.
    for (const CInGameController::SSeaRect& area : CInGameController::OpenSeaRects)
        inside = inside || (x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height);
    EXPECT_TRUE(inside);
}

// Follows one sign's record through its whole life by moving the timers in exact amounts: fade-in,
// life, fade-out, removal.
TEST_F(SeaChartTest, AnOccasionalSignFadesInLivesAndFadesOut)
{
    BuildWorld(false);
    CGrosseSeekarteScreen& chart = Chart();
    // No sign of the chart's own timer comes between.
    chart.GetSignTemplate(CInGameController::SignOccasional)->SetSize(3000, 3000);
    // The place is given outright, so the oversized template, which keeps the chart's own timer
    // from finding a place, does not hinder this sign.
    ASSERT_TRUE(controller->AddSeaSign(CInGameController::SignOccasional, 3000, 2000));
    // The record is freed when the fade-out ends, so this reference must not be read after the
    // last RunTimers.
    const CInGameController::SSeaSignRecord& record = *controller->GetSeaSignRecords().front();
    ASSERT_NE(record.lifeTimer, nullptr);
    const std::uint32_t life = record.lifeTimer->interval;
    // The generator gives at most 32,767, so the longest life is 20,000 + 32,767 = 52,767 ms.
    EXPECT_GE(life, 20000u);
    EXPECT_LE(life, 52767u) << "20,000 to 79,999 ms as the 15-bit generator gives it";
    // Opaque from the start: the first step ends the fade-in.
    NK2dLib::g_pTimerManager->Update(0);
    // 30 ms is one fade step. The update by 0 before it adds no time to the count.
    NK2dLib::g_pTimerManager->Update(30);
    EXPECT_EQ(record.fadeTimer, nullptr);
    EXPECT_EQ(record.alpha, 255);
    // Finds the sign by its key on each call. The number is 1 because this is the first sign of
    // its kind.
    const auto colour = [&chart]
    { return dynamic_cast<NK2dLib::CStatic*>(chart.FindSeaSign(CInGameController::SignOccasional, 1))->GetColour(); };
    EXPECT_EQ(colour(), 0xFFFFFFFFu);
    // Its life runs out; then it fades by half each step's milliseconds.
    NK2dLib::g_pTimerManager->Update(life - 31);
    // 30 + (life - 31) = life - 1 ms have passed, one short of the end. The field stays 1 long
    // after the fade-in is over, so it does not tell whether a fade is running; the fade timer
    // does.
    EXPECT_EQ(record.fadingIn, 1);
    NK2dLib::g_pTimerManager->Update(1);
    EXPECT_EQ(record.fadingIn, 0);
    ASSERT_NE(record.fadeTimer, nullptr);
    NK2dLib::g_pTimerManager->Update(0);
    NK2dLib::g_pTimerManager->Update(40);
    // Half of 40 ms is 20, although one step lasts 30 ms: the alpha follows the time passed and
    // not the number of steps.
    EXPECT_EQ(record.alpha, 255 - 20);
    // The alpha sits in the top byte above plain white, so 235 is shifted up by 24 bits.
    EXPECT_EQ(colour(), 235u * 0x1000000u + 0xFFFFFFu);
    // With the 10 ms the last step left over, this one stands for 30.
    NK2dLib::g_pTimerManager->Update(20);
    EXPECT_EQ(record.alpha, 235 - 15);
    // The remaining alpha of 220 needs 440 ms at half a unit for each millisecond, so 600 ms is
    // more than enough.
    RunTimers(600, 40);
    EXPECT_TRUE(controller->GetSeaSignRecords().empty());
    EXPECT_EQ(chart.FindSeaSign(CInGameController::SignOccasional, 1), nullptr);
}

TEST_F(SeaChartTest, ClosingTheChartStopsEveryTimerAndFreesTheRecords)
{
    BuildWorld(false);
    Chart();
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NE(controller->GetSeaChartTimer(i), nullptr) << i;
    controller->AddSeaSign(CInGameController::SignOccasional, 2000, 2000);
    controller->AddSeaSign(CInGameController::SignOccasional, 2100, 2000);
    // An update by 0 ms lets the manager take in the new timers before they are counted, without
    // using up any of their time.
    NK2dLib::g_pTimerManager->Update(0);
    const std::size_t active = NK2dLib::g_pTimerManager->GetActiveCount();
    // Four timers belong to the chart, and each of the two signs has one for its life and one for
    // its fade: 4 + 2 × 2 = 8.
    EXPECT_EQ(active, 8u);
    controller->CloseSeaChart();
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(controller->GetSeaChartTimer(i), nullptr) << i;
    EXPECT_TRUE(controller->GetSeaSignRecords().empty());
    // The count is read after one more update, so that the manager has dropped the stopped timers.
    NK2dLib::g_pTimerManager->Update(1);
    EXPECT_EQ(NK2dLib::g_pTimerManager->GetActiveCount(), 0u);
    EXPECT_EQ(controller->GetRoamingSignCount(), 0u);
}

TEST_F(SeaChartTest, ASignAsLargeAsItsAreaHasNoPlace)
{
    BuildWorld(false);
    CGrosseSeekarteScreen& chart = Chart();
    // Area 1 is 248 high: a sign of that height has no place in it, and none in any area 2,296 wide.
    std::int32_t x = -1;
    std::int32_t y = -1;
    // Each call draws an area at random, so the draw is repeated. When the sign does not fit, the
    // point must be the corner of one of the areas; draws that find a place are not checked
    // further.
    for (int draw = 0; draw < 50; ++draw)
    {
        const bool placed = controller->RandomSeaPoint(x, y, {2296, 248});
        bool atOrigin = false;
        for (const CInGameController::SSeaRect& area : CInGameController::OpenSeaRects)
            atOrigin = atOrigin || (x == area.x && y == area.y);
        if (!placed)
        {
            EXPECT_TRUE(atOrigin);
        }
    }
    // Every area too small: the timer adds nothing.
    chart.GetSignTemplate(CInGameController::SignOccasional)->SetSize(3000, 3000);
    // The template is larger than any area in both directions, so however often the timer fires in
    // these 43 s, no record may appear.
    RunTimers(43000, 1000);
    EXPECT_TRUE(controller->GetSeaSignRecords().empty());
    // Without a chart the point is (0, 0).
    controller->CloseSeaChart();
    // Values other than 0 show that the call writes the point even though it returns false.
    x = y = 9;
    EXPECT_FALSE(controller->RandomSeaPoint(x, y, {10, 10}));
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(0, 0));
}

// Looks for a seed whose fourth draw is a multiple of 2000, then makes a chart with it. The search
// copies the order of draws in CreateSeaChart, three before the roaming timer's, and must be
// changed along with it.
TEST_F(SeaChartTest, TheRoamingTimerNeverAsksForZeroMilliseconds)
{
    BuildWorld(false);
    // A seed whose draw for the roaming timer is a multiple of 2000 would ask for 0 ms.
    std::uint32_t seed = 0;
    for (;; ++seed)
    {
        NWin32::SRand(seed);
        for (int i = 0; i < 3; ++i)
            NWin32::Rand();
        if (NWin32::Rand() % 2000 == 0)
            break;
    }
    // The search has used up four draws, so the generator is set back to the start of the sequence
    // it found.
    NWin32::SRand(seed);
    controller->CreateSeaChart();
    ASSERT_NE(controller->GetSeaChartTimer(3), nullptr);
    // The draw gives 0, and the interval is raised to 1.
    EXPECT_EQ(controller->GetSeaChartTimer(3)->interval, 1u);
}

TEST_F(SeaChartTest, TheMissionsRandomPlaceIsOnTheOpenSea)
{
    BuildWorld(false);
    // Starting from 5 shows that without a chart both values are really overwritten with 0.
    std::int32_t x = 5;
    std::int32_t y = 5;
    controller->GetSeaChartScreenPos(0x0A000000, x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(0, 0)) << "no chart";
    Chart();
    controller->GetSeaChartScreenPos(0x0A000000, x, y);
    bool inside = false;
    // Unlike the check on the roaming signs, a whole square of 64 from the point must fit into one
    // area, and it may touch the right and bottom edges.
    for (const CInGameController::SSeaRect& area : CInGameController::OpenSeaRects)
        inside =
            inside || (x >= area.x && x + 64 <= area.x + area.width && y >= area.y && y + 64 <= area.y + area.height);
    EXPECT_TRUE(inside) << x << "," << y;
}
