// The sea-battle commands against a battle of the world's table whose slots the tests fill by hand.
#include "BattleCommands.h"
#include "BattleTestSupport.h"
#include "ByteWriter.h"
#include "CommandTable.h"
#include "CommandTestSupport.h"
#include "EreignisListe.h"
#include "SeaListHead.h"
#include "SessionFakes.h"

#include <functional>
#include <vector>

namespace
{
// Runs sea-battle command records through the registered handlers and checks what they change in a
// battle, its ships, the convoys around it and the event queue. The fixture registers the
// commands, stores a battle in the world's table and fills slots 0 and 1 from the player's convoy
// and 2 and 3 from the computer's. A test then packs a record with Make, executes it and reads
// fields back, or compares two Snapshot results where nothing may change. RaidCommandsTest adds a
// prize convoy for the time after the fight. Tests that speak for a client set the command sender
// and put it back to 0, the host, before going on.
class BattleCommandsTest : public BattleTestBase
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, because the traders and convoys below go into the world it
        // prepares. The event list and command table are singletons, so they are emptied before
        // the handlers are registered.
        BattleTestBase::SetUp();
        CEreignisListe::Get().Clear();
        CCommandTable::Instance().Clear();
        RegisterBattleCommands(CCommandTable::Instance());
        player = AddTrader(0);
        computer = AddTrader(1);
        mine = AddConvoy(player, {SCHIFF_FREGATTE, SCHIFF_BRIGG});
        theirs = AddConvoy(computer, {SCHIFF_BRIGG, SCHIFF_PINASSE}, 520, 510, CONVOY_AI_TRADER);
        slot = World::StoreBattle(new SeaBattle(), BATTLE_KIND_SEA);
        // The table holds the battle and the test keeps only a pointer to it. Every command names
        // the battle by this slot, so the battle's own index has to agree with it.
        battle = Battle(slot);
        battle->battleIndex = slot;
        battle->parties = {mine, theirs};
        battle->firstParty = 0;
        battle->state = SEABATTLE_STATE_RUNNING;
        // The counter runs on across both convoys, so the battle slots are 0 and 1 for the
        // player's ships and 2 and 3 for the computer's. Many tests rely on these numbers.
        std::uint8_t s = 0;
        for (std::uint16_t konvoi : {mine, theirs})
            for (CSchiff* ship : World::GetKonvoi(konvoi)->GetShips())
            {
                auto* b = new BattleShip(s, ShipIndex(ship), slot, konvoi);
                b->side = konvoi == mine ? 0 : 1;
                // The ships lie in a row 300 apart: slot 0 at x 1000, slot 1 at 1300, slot 2 at
                // 1600, slot 3 at 1900, all with y 1000 and course 0. The steering and tower tests
                // expect these places.
                b->SetPosition(1000 + 300 * s, 1000, 0);
                // The slot number is raised only in this line, after the constructor and the
                // position have used it.
                battle->ships[s++] = b;
            }
    }
    void TearDown() override
    {
        // The singletons outlive the fixture, so handlers and events are dropped before the base
        // class takes its world down.
        CCommandTable::Instance().Clear();
        CEreignisListe::Get().Clear();
        BattleTestBase::TearDown();
    }

    // The record is taken by value, so a row of a case table stays as it was written whatever
    // execution does with its copy.
    static void Run(CommandRecord r) { ExecuteCommand(r); }
    // Dereferences without a check: the slot must hold a ship. Empty slots give a null pointer
    // from GetShip, which is why Snapshot asks for it directly.
    BattleShip& Ship(std::uint32_t s) const { return *battle->GetShip(s); }

    // What the commands may change of the battle ships and the battle, as bytes.
    std::vector<std::uint8_t> Snapshot() const
    {
        // State, takeShips, boarded, aimTarget and the convoys are not part of these bytes. A test
        // about them has to compare them itself.
        CByteWriter out;
        // Walks the full slot range and skips gaps instead of stopping at them, so a ship behind
        // an empty slot is still covered.
        for (std::uint32_t s = 0; s < SeaBattleBase::SlotCount; ++s)
        {
            const BattleShip* b = battle->GetShip(s);
            if (b == nullptr)
                continue;
            out.U8(b->sailTarget);
            out.U8(b->boardOrder);
            out.U8(b->selected);
            out.U8(b->autonomous);
            out.U8(b->flags);
            // The signed fields are written by their low sixteen bits, which is enough to show a
            // change between two snapshots of small values.
            out.U16(static_cast<std::uint16_t>(b->steerX));
            out.U16(static_cast<std::uint16_t>(b->steerY));
            out.U16(static_cast<std::uint16_t>(b->course));
            out.U16(b->target);
            out.U32(b->orderTime);
            out.U16(b->pendingHullDamage);
            out.U16(b->pendingSailDamage);
            out.I32(b->pendingCrewLoss);
            out.I32(b->x);
            out.I32(b->y);
            out.U8(b->towerPlaced);
            out.U8(b->ammunition);
            out.U16(b->reload[0]);
            out.U16(b->reload[1]);
        }
        out.U8(battle->sideFlags[0]);
        out.U8(battle->sideFlags[1]);
        return out.Data();
    }

    CBattleNetGame net;
    std::uint8_t player = 0, computer = 0;
    std::uint16_t mine = 0, theirs = 0, slot = 0;
    SeaBattle* battle = nullptr;
};
} // namespace

// One step is worth 50 and the result is held between 0 and 200: 150 with -10 steps would be -350
// and becomes 0, 100 with 3 steps would be 250 and becomes 200. The last row guards the
// multiplication: 0x7FFFFFFF * 50 wraps to -50 in 32 bits, which would give 150 instead of 200.
TEST_F(BattleCommandsTest, SailStepsAreClampedToNoneAndFull)
{
    const struct
    {
        std::uint8_t before;
        std::int32_t steps;
        std::uint8_t after;
    } cases[] = {{150, -10, 0}, {100, 3, 200}, {100, 1, 150}, {100, -1, 50}, {200, 0x7FFFFFFF, 200}};
    for (const auto& c : cases)
    {
        Ship(1).sailTarget = c.before;
        // The record's arguments are unsigned words, so a negative step count travels as its two's
        // complement and must be read back as signed.
        Run(Make(CmdBattleShipSetValue, slot, 1, static_cast<std::uint32_t>(c.steps)));
        EXPECT_EQ(Ship(1).sailTarget, c.after) << int(c.before) << " by " << c.steps;
    }
}

// Flag commands store 0 or 1 whatever non-zero value arrives: 7 becomes 1 for the ship flag and 9
// becomes 1 for the side flag.
TEST_F(BattleCommandsTest, FlagsAndModesOfAShip)
{
    Run(Make(CmdBattleShipSetFlagA, slot, 2, 7));
    EXPECT_EQ(Ship(2).boardOrder, 1);
    Run(Make(CmdBattleShipSetFlagB, slot, 2, 1));
    EXPECT_EQ(Ship(2).selected, 1);
    Run(Make(CmdBattleShipSetFlagA, slot, 2, 0));
    EXPECT_EQ(Ship(2).boardOrder, 0);
    EXPECT_EQ(Ship(1).selected, 0) << "only the slot named";

    // Modes 1 and 0 switch autonomous on and off, 3 sets the withdrawing bit and 2 takes only that
    // bit away, leaving the struck bit and autonomous alone. Mode 4 is unknown and must leave both
    // fields as they were.
    const struct
    {
        std::uint32_t mode;
        std::uint8_t flagsBefore, autonomousBefore;
        std::uint8_t flagsAfter, autonomousAfter;
    } modes[] = {
        {1, 0, 0, 0, 1},
        {0, 0, 1, 0, 0},
        {3, 0, 0, BATTLESHIP_WITHDRAWING, 0},
        {2, BATTLESHIP_WITHDRAWING | BATTLESHIP_STRUCK, 1, BATTLESHIP_STRUCK, 1},
        {4, BATTLESHIP_WITHDRAWING, 1, BATTLESHIP_WITHDRAWING, 1},
    };
    for (const auto& m : modes)
    {
        // Both fields are set afresh for each row, so no row depends on the one before it.
        Ship(0).flags = m.flagsBefore;
        Ship(0).autonomous = m.autonomousBefore;
        Run(Make(CmdBattleShipSetMode, slot, 0, m.mode));
        EXPECT_EQ(Ship(0).flags, m.flagsAfter) << "mode " << m.mode;
        EXPECT_EQ(Ship(0).autonomous, m.autonomousAfter) << "mode " << m.mode;
    }

    Run(Make(CmdBattleSetSideFlag, slot, 1, 9));
    EXPECT_EQ(battle->sideFlags[0], 0);
    EXPECT_EQ(battle->sideFlags[1], 1);
    const auto before = Snapshot();
    // Side 2 would index past the two side flags, so the command has to be refused before it
    // writes.
    Run(Make(CmdBattleSetSideFlag, slot, 2, 1));
    EXPECT_EQ(Snapshot(), before) << "there are two sides";
}

// The steering order: record byte 6 is the slot, u16 at 8 must name no slot, a3 and a4 the point.
TEST_F(BattleCommandsTest, SteeringHoldsTheCourseTowardsThePoint)
{
    // An accepted steering order is stamped with the battle's step counter. The odd value 4321
    // makes a stamp from this command recognisable.
    battle->stepCounter = 4321;
    // Ship 0 lies at 1000, 1000 and a full turn is 256: towards smaller y is 0, larger x is 64,
    // larger y 128, smaller x 192, and the diagonal to 1400, 600 is 32. The ship's own place gives
    // no direction; that row expects 192, which is also the course the row before it leaves, so
    // keep the two together.
    const struct
    {
        std::int32_t x, y;
        std::int16_t course;
    } cases[] = {{1000, 600, 0},   {1400, 1000, 64},  {1000, 1400, 128},
                 {600, 1000, 192}, {1000, 1000, 192}, {1400, 600, 32}};
    for (const auto& c : cases)
    {
        BattleShip& s = Ship(0);
        // A target and autonomous sailing are set first, so the checks below prove that steering
        // by hand cancels both. 65535 stands for no target.
        s.target = 2;
        s.autonomous = 1;
        Run(Make(CmdBattleShipSteer, slot | 0u << 16, 20, static_cast<std::uint32_t>(c.x),
                 static_cast<std::uint32_t>(c.y)));
        EXPECT_EQ(s.course, c.course) << c.x << ", " << c.y;
        EXPECT_EQ(s.steerX, c.x);
        EXPECT_EQ(s.steerY, c.y);
        EXPECT_EQ(s.target, 65535);
        EXPECT_EQ(s.autonomous, 0);
        EXPECT_EQ(s.orderTime, 4321u);
    }

    // The slot travels in byte 6.
    Run(Make(CmdBattleShipSteer, slot | 3u << 16, 0xFFFF, 1900, 600));
    // Ship 3 lies at 1900, 1000, so a point at 1900, 600 is straight towards smaller y and the
    // course is 0. Here 0xFFFF serves as the value that names no slot, as 20 does above.
    EXPECT_EQ(Ship(3).course, 0);
    EXPECT_EQ(Ship(3).steerX, 1900);

    const auto before = Snapshot();
    // 19 is the highest slot number. That slot is empty in this battle, yet the number alone is
    // enough for the order to be ignored.
    Run(Make(CmdBattleShipSteer, slot | 1u << 16, 19, 1600, 1600));
    EXPECT_EQ(Snapshot(), before) << "u16 at 8 of 19 names a slot: nothing changes";
    Ship(2).flags = BATTLESHIP_WITHDRAWING;
    Ship(3).flags = BATTLESHIP_GRAPPLED;
    // Taken after the two flags are set, because the flags are part of the snapshot and would
    // otherwise show up as a change.
    const auto flagged = Snapshot();
    Run(Make(CmdBattleShipSteer, slot | 2u << 16, 20, 1600, 1600));
    Run(Make(CmdBattleShipSteer, slot | 3u << 16, 20, 1600, 1600));
    EXPECT_EQ(Snapshot(), flagged) << "a withdrawing or grappled ship takes no steering";
}

TEST_F(BattleCommandsTest, ASideStrikesUpToTheFirstEmptySlot)
{
    // Slots 0 and 1 side 0, 2 and 3 side 1; a fifth ship of side 0 after a gap.
    Ship(1).flags = BATTLESHIP_GONE;
    // Placed in slot 5 so that slot 4 stays empty between it and the other ships. It borrows ship
    // 0's index, since only its side and flags matter to this test.
    auto* late = new BattleShip(5, Ship(0).shipIndex, slot, mine);
    late->side = 0;
    battle->ships[5] = late;
    Run(Make(CmdBattleSideRetreat, slot, 0));
    EXPECT_EQ(Ship(0).flags, BATTLESHIP_STRUCK);
    EXPECT_EQ(Ship(1).flags, BATTLESHIP_GONE) << "a ship that has left does not strike";
    EXPECT_EQ(Ship(2).flags, 0) << "the other side fights on";
    EXPECT_EQ(late->flags, 0) << "the walk stops at the empty slot 4";

    // A ship already sinking, struck or captured keeps its flags exactly, while a withdrawing ship
    // still strikes and gets the struck bit added to its own. Ship 3 strikes in the first round
    // and stays struck in the later ones.
    for (std::uint8_t out : {BATTLESHIP_SINKING, BATTLESHIP_STRUCK, BATTLESHIP_CAPTURED, BATTLESHIP_WITHDRAWING})
    {
        Ship(2).flags = out;
        Run(Make(CmdBattleSideRetreat, slot, 1));
        const std::uint8_t expected = out == BATTLESHIP_WITHDRAWING ? out | BATTLESHIP_STRUCK : out;
        EXPECT_EQ(Ship(2).flags, expected) << int(out);
        EXPECT_EQ(Ship(3).flags, BATTLESHIP_STRUCK);
    }
}

// Only ships that carry the withdrawing bit and belong to the named side leave. Leaving adds the
// gone bit and keeps the withdrawing bit, so ship 2 ends with both, while ship 0 of the other side
// is untouched.
TEST_F(BattleCommandsTest, TheWithdrawingShipsOfASideLeave)
{
    Ship(0).flags = BATTLESHIP_WITHDRAWING;
    Ship(2).flags = BATTLESHIP_WITHDRAWING;
    Run(Make(CmdBattleSideSurrender, slot, 1));
    EXPECT_EQ(Ship(0).flags, BATTLESHIP_WITHDRAWING);
    EXPECT_EQ(Ship(2).flags, BATTLESHIP_WITHDRAWING | BATTLESHIP_GONE);
    EXPECT_EQ(Ship(3).flags, 0) << "a ship that does not withdraw stays";
}

// A report can neither wrap the sums, which would erase the hits counted so far, nor heal a crew.
TEST_F(BattleCommandsTest, ReportedHitsStopAtTheirTopAndNeverHeal)
{
    // The sums start just below the sixteen-bit top: 0xFFF0 + 0x100 would wrap to 0xF0 and 0xFFFE
    // + 0x100 to 0xFE. Added as it stands, the negative crew loss would lower 0x50000 to 0x10000.
    Ship(2).pendingHullDamage = 0xFFF0;
    Ship(2).pendingSailDamage = 0xFFFE;
    Ship(2).pendingCrewLoss = 0x50000;
    Run(Make(CmdBattleShipDamage, slot | 2u << 16, 0x100, 0x100, static_cast<std::uint32_t>(-0x40000)));
    EXPECT_EQ(Ship(2).pendingHullDamage, 0xFFFF);
    EXPECT_EQ(Ship(2).pendingSailDamage, 0xFFFF);
    EXPECT_EQ(Ship(2).pendingCrewLoss, 0x50000);
    // With both choices at 1 the report is halved. If -2 were halved as an unsigned word it would
    // become 0x7FFFFFFF, a huge loss, so the sign has to be dealt with as well as the halving.
    battle->choice = {1, 1};
    Run(Make(CmdBattleShipDamage, slot | 2u << 16, 0, 0, static_cast<std::uint32_t>(-2)));
    EXPECT_EQ(Ship(2).pendingCrewLoss, 0x50000) << "halved, a loss below nothing is still none";
}

// u16 at 8 hull, u16 at 12 rigging, a4 crew (16.16); halved when both parties decide by hand.
TEST_F(BattleCommandsTest, ReportedHitsBecomePendingDamage)
{
    // Earlier damage is still pending, so the report must be added and not stored over it: 10 +
    // 101 = 111 hull, and 0x8000 + 0x30000 = 0x38000, which is half a man plus three.
    Ship(2).pendingHullDamage = 10;
    Ship(2).pendingCrewLoss = 0x8000;
    Run(Make(CmdBattleShipDamage, slot | 2u << 16, 101, 40, 0x30000));
    EXPECT_EQ(Ship(2).pendingHullDamage, 111);
    EXPECT_EQ(Ship(2).pendingSailDamage, 40);
    EXPECT_EQ(Ship(2).pendingCrewLoss, 0x38000);

    // Halving rounds down: 101 becomes 50, 41 becomes 20 and 0x30001 becomes 0x18000.
    battle->choice = {1, 1};
    Run(Make(CmdBattleShipDamage, slot | 3u << 16, 101, 41, 0x30001));
    EXPECT_EQ(Ship(3).pendingHullDamage, 50);
    EXPECT_EQ(Ship(3).pendingSailDamage, 20);
    EXPECT_EQ(Ship(3).pendingCrewLoss, 0x18000);

    // Only the pair 1, 1 halves a report. With 1, 2 the four hull units are added whole to the 50
    // already pending.
    battle->choice = {1, 2};
    Run(Make(CmdBattleShipDamage, slot | 3u << 16, 4, 4, 4));
    EXPECT_EQ(Ship(3).pendingHullDamage, 54) << "one player: the hits count whole";
}

// A client's scene counts no more hits on a ship than every gun of the battle's other ships could land in one
// report: each gun's heaviest shot, twice (a report covers two steps; a tower's hits count twice). Here 6 + 1 + 1
// guns (a ship without guns still counts one): 16 hits of at most 150 hull units, 90 rigging units and
// 45 * 65536 / 50 + (100 * 65536 / 5000) * 60 = 58982 + 1310 * 60 = 137582 crew units a hit.
TEST_F(BattleCommandsTest, AClientsHitReportStaysWithinTheBattlesBroadsides)
{
    Ship(0).gunMask = {0b111, 0b111};
    Ship(1).gunMask = {0, 0};
    Ship(3).gunMask = {1, 0};
    // The crew limit depends on the crew aboard the ship that is hit, so the record is set to the
    // 100 men the calculation above uses.
    World::GetLiveSchiff(Ship(2).shipIndex & 0xFFFF)->crew = 100;
    // Each limit is tried at its value and one above: 16 * 150 = 2400 hull, 16 * 90 = 1440
    // rigging, 16 * 137582 = 2201312 crew. A report over a limit is dropped whole and not cut down
    // to it.
    struct Case
    {
        std::uint32_t sender, hull, rigging, crew;
        bool counted;
    } cases[] = {
        {1, 2400, 0, 0, true},    {1, 2401, 0, 0, false},    {1, 0, 1440, 0, true},     {1, 0, 1441, 0, false},
        {1, 0, 0, 2201312, true}, {1, 0, 0, 2201313, false}, {1, 0x12400, 0, 0, false}, // the whole word counts, not
                                                                                        // the sixteen bits the sum
                                                                                        // takes
        {0, 5000, 5000, 0, true}, // the host's own scene is trusted as it was
    };
    for (const Case& c : cases)
    {
        // The sums are emptied for each row, because a row tells a counted report from a dropped
        // one by whether any of them is non-zero.
        Ship(2).pendingHullDamage = 0;
        Ship(2).pendingSailDamage = 0;
        Ship(2).pendingCrewLoss = 0;
        SetCommandSender(c.sender);
        Run(Make(CmdBattleShipDamage, slot | 2u << 16, c.hull, c.rigging, c.crew));
        // The sender is global state. It goes back to 0 before the checks so that later commands
        // run as the host's.
        SetCommandSender(0);
        const bool counted =
            Ship(2).pendingHullDamage != 0 || Ship(2).pendingSailDamage != 0 || Ship(2).pendingCrewLoss != 0;
        EXPECT_EQ(counted, c.counted) << c.sender << ": " << c.hull << ", " << c.rigging << ", " << c.crew;
        if (c.counted)
        {
            EXPECT_EQ(Ship(2).pendingHullDamage, c.hull & 0xFFFF);
        }
    }
}

// Every ship command for a battle or a slot that is not there does nothing.
TEST_F(BattleCommandsTest, ACommandForAMissingBattleOrSlotDoesNothing)
{
    World::StoreBattle(new CFakeBattle(nullptr, 1), BATTLE_KIND_TOWN_LANDING);
    // Relies on the table handing out the next index: the landing battle just stored sits at slot
    // + 1 and nothing sits at slot + 2. The first is a battle of the wrong kind, the second no
    // battle at all.
    const std::uint32_t landing = slot + 1u;
    const std::uint32_t beyond = slot + 2u;
    // The commands carry the ship slot in different places, some as the second argument and some
    // in the upper half of the first. Each entry packs the same battle and slot pair its own way,
    // so the loops below can treat them alike.
    const std::vector<std::function<CommandRecord(std::uint32_t battle, std::uint32_t slot)>> commands = {
        [](auto b, auto s) { return Make(CmdBattleShipSetValue, b, s, 1); },
        [](auto b, auto s) { return Make(CmdBattleShipSetFlagA, b, s, 1); },
        [](auto b, auto s) { return Make(CmdBattleShipSetFlagB, b, s, 1); },
        [](auto b, auto s) { return Make(CmdBattleShipSetMode, b, s, 1); },
        [](auto b, auto s) { return Make(CmdBattleShipSteer, b | s << 16, 20, 5, 5); },
        [](auto b, auto s) { return Make(CmdBattleShipDamage, b | s << 16, 9, 9, 9); },
        [](auto b, auto s) { return Make(CmdBattleShipOrder, b, s, 1); },
        [](auto b, auto s) { return Make(CmdBattleShipFire, b, s); },
        [](auto b, auto s) { return Make(CmdBattleTowerPosition, b | s << 16, 5, 5); },
    };
    const CommandType sideCommands[] = {CmdBattleSideRetreat, CmdBattleSideSurrender, CmdBattleSetSideFlag};
    // Gives the surrender command something to do: if it reached this battle by mistake, ship 0
    // would get the gone bit and the snapshot would differ.
    Ship(0).flags = BATTLESHIP_WITHDRAWING;
    const auto before = Snapshot();
    for (std::size_t i = 0; i < commands.size(); ++i)
    {
        for (std::uint32_t b : {landing, beyond, 0xFFFFu})
            Run(commands[i](b, 0));
        // 4 and 19 are valid numbers of empty slots, 20 and 255 lie outside the range. The first
        // pair tests the null check, the second the range check.
        for (std::uint32_t s : {4u, 19u, 20u, 255u})
            Run(commands[i](slot, s));
        EXPECT_EQ(Snapshot(), before) << "command " << i;
    }
    for (CommandType type : sideCommands)
    {
        for (std::uint32_t b : {landing, beyond, 0xFFFFu})
            Run(Make(type, b, 0, 1));
        EXPECT_EQ(Snapshot(), before) << "command " << type;
    }
}

// The battle view's fire order: with no ship abeam the nearest one of either half takes the broadside.
TEST_F(BattleCommandsTest, FireOrdersABroadsideEvenWithNothingAbeam)
{
    // The cannon count is set on the ship record first and LayOutGuns called after it, so the
    // battle ship has guns to fire. The other way round, the layout would not know about the 20
    // cannons.
    World::GetSchiff(static_cast<std::uint16_t>(Ship(0).shipIndex))->cannons = 20;
    Ship(0).LayOutGuns();
    Ship(1).SetPosition(3000, 3000, 0);
    Ship(3).SetPosition(3500, 3000, 0);
    Ship(2).SetPosition(1000, 800, 0); // dead ahead of ship 0, which heads 0

    Run(Make(CmdBattleShipFire, slot, 0));
    // Ship 2 is 200 away and the other enemy about 3200, so ship 2 is aimed at. Only the side that
    // fired, index 1, has to reload.
    EXPECT_EQ(Ship(0).aimTarget[1], 2);
    EXPECT_NE(Ship(0).reload[1], 0);
    EXPECT_EQ(Ship(0).reload[0], 0) << "one broadside";
}

TEST_F(BattleCommandsTest, TheShotOrderChoosesTheShot)
{
    // Leaves kind 1 loaded, a value other than 0, so that 256 cut to its low byte would show below
    // as a change to 0.
    Run(Make(CmdBattleShipOrder, slot, 2, 1));
    EXPECT_EQ(Ship(2).ammunition, 1);
    EXPECT_EQ(Ship(3).ammunition, 0);
    // The whole argument is the kind: the towers' shot, 255 and 256 (round shot in its low byte) are no order.
    for (const std::uint32_t kind : {3u, 255u, 256u, 0xFFFFFFFFu})
    {
        Run(Make(CmdBattleShipOrder, slot, 2, kind));
        EXPECT_EQ(Ship(2).ammunition, 1) << kind;
    }
}

TEST_F(BattleCommandsTest, OnlyATowerTakesATowerPosition)
{
    // The battle ship finds out whether it is a tower through its ship record, so changing the
    // type on the record below is enough to make ship 3 accept a position.
    CSchiff* record = World::GetSchiff(static_cast<std::uint16_t>(Ship(3).shipIndex));
    Run(Make(CmdBattleTowerPosition, slot | 3u << 16, 700, 2100));
    EXPECT_EQ(Ship(3).towerPlaced, 0) << "a Pinasse is no tower";
    // Positions are kept with sixteen fraction bits, so the shift gives whole units. 1900 is where
    // SetUp put slot 3.
    EXPECT_EQ(Ship(3).x >> 16, 1900);

    record->type = SCHIFF_KANONENTURM;
    // Coordinates are signed: -20 crosses the unsigned argument and must come out as -20 again,
    // not as a large number.
    Run(Make(CmdBattleTowerPosition, slot | 3u << 16, 700, static_cast<std::uint32_t>(-20)));
    EXPECT_EQ(Ship(3).towerPlaced, 1);
    EXPECT_EQ(Ship(3).x >> 16, 700);
    EXPECT_EQ(Ship(3).y >> 16, -20);
}

// ---- The end of a fight: the players' answers and the plunder of a beaten convoy.

TEST_F(BattleCommandsTest, AnswersReachTheBattleByTheirBytes)
{
    // One answer is enough to move an escaping battle on to ship selection when only one player
    // takes part.
    battle->onePlayer = 1;
    battle->state = SEABATTLE_STATE_ESCAPING;
    Run(Make(CmdBattleDialogChoice, slot + 1u, player));
    EXPECT_EQ(battle->state, SEABATTLE_STATE_ESCAPING) << "another battle's answer";
    Run(Make(CmdBattleDialogChoice, slot, player));
    EXPECT_EQ(battle->state, SEABATTLE_STATE_SELECT);

    battle->state = SEABATTLE_STATE_WAITING;
    battle->firstParty = 1;
    // The low bytes alone would be a valid answer, trader 0 with decision 1. The bits above them
    // must make the command fail instead of being cut off.
    Run(Make(CmdBattleSideChoice, slot, player | 0x100u, 1 | 0x200u));
    EXPECT_EQ(battle->state, SEABATTLE_STATE_WAITING) << "a trader or a decision wider than a byte is refused";
    EXPECT_EQ(battle->firstParty, 1);
    // The same answer without the extra bits is accepted: the battle goes on to ship selection and
    // the deciding trader's party, 0, becomes the first party.
    Run(Make(CmdBattleSideChoice, slot, player, 1));
    EXPECT_EQ(battle->state, SEABATTLE_STATE_SELECT);
    EXPECT_EQ(battle->firstParty, 0);

    // A ship of another convoy is no choice: the battle waits on.
    Run(Make(CmdBattleSelectShip, slot, player, World::GetKonvoi(theirs)->firstShip));
    EXPECT_EQ(battle->state, SEABATTLE_STATE_SELECT);
    // 65535 means that no ship has been chosen yet.
    EXPECT_EQ(battle->chosenShip[0], 65535);
}

// In the open sea result 6 takes the beaten ships and 5 sinks them; capture answer 7 is the boarding one.
TEST_F(BattleCommandsTest, ResultAndCaptureChoicesByTheirArguments)
{
    battle->winner = 0;
    // For the result choice and the capture choice any non-zero argument counts as 1: 3 takes the
    // ships, 5 boards. The two apply rows show that the third argument decides, by its low byte: 6
    // | 0x100 takes them, while 6 as the second argument with 5 as the third does not.
    const struct
    {
        CommandRecord record;
        std::uint8_t state;
        std::uint8_t takeShips, boarded;
    } cases[] = {
        {Make(CmdBattleResultChoice, slot, 0), SEABATTLE_STATE_RESULTS, 0, 0},
        {Make(CmdBattleResultChoice, slot, 3), SEABATTLE_STATE_RESULTS, 1, 0},
        {Make(CmdBattleApplyResult, slot, 7, 6 | 0x100), SEABATTLE_STATE_RESULTS, 1, 0},
        {Make(CmdBattleApplyResult, slot, 6, 5), SEABATTLE_STATE_RESULTS, 0, 0},
        {Make(CmdBattleCaptureChoice, slot, 0), SEABATTLE_STATE_CAPTURE, 9, 0},
        {Make(CmdBattleCaptureChoice, slot, 5), SEABATTLE_STATE_CAPTURE, 9, 1},
    };
    for (const auto& c : cases)
    {
        battle->state = c.state;
        // 9 is a marker neither command writes, so a field still at 9 was left alone. The capture
        // choice does that to takeShips, while the result choices clear boarded.
        battle->takeShips = 9;
        battle->boarded = 9;
        Run(c.record);
        EXPECT_EQ(battle->takeShips, c.takeShips) << c.record.type << " " << c.record.a2;
        EXPECT_EQ(battle->boarded, c.boarded) << c.record.type << " " << c.record.a2;
        EXPECT_EQ(battle->state, SEABATTLE_STATE_RAIDING);
    }
}

namespace
{
// A battle in the raiding state: the player (party 0) won against the computer's convoy, whose ships are in the
// prize convoy P; the player's convoy is Q.
class RaidCommandsTest : public BattleCommandsTest
{
protected:
    void SetUp() override
    {
        // Needs the battle and the computer's trader from the parent fixture, so that runs first.
        BattleCommandsTest::SetUp();
        // The prize is a third convoy, separate from the beaten party's own one in theirs. The
        // raid commands are expected to work on it and to refuse theirs.
        prize = AddConvoy(computer, {SCHIFF_FLEUTE, SCHIFF_PINASSE}, 520, 510, CONVOY_AI_TRADER);
        battle->prizeConvoy = prize;
        battle->winner = 0;
        battle->takeShips = 1;
        battle->state = SEABATTLE_STATE_RAIDING;
        P().AddCargo(GETREIDE, 30000);
        // Weapons follow the goods in a raid command's item number from 20 on, so this stock of
        // kind 2 is item 22.
        P().weapons[2] = 40;
    }

    CKonvoi& P() const { return *World::GetKonvoi(prize); }
    CKonvoi& Q() const { return *World::GetKonvoi(mine); }

    // Packs the battle and the item into the first word, the amount into the second and the two
    // convoys into the third, the giver in the lower half. A negative amount keeps its bits, so
    // refusing it is left to the command.
    static CommandRecord Cargo(std::uint16_t b, std::uint32_t item, std::int32_t amount, std::uint16_t from,
                               std::uint16_t to)
    {
        return Make(CmdBattleRaidCargo, b | item << 16, static_cast<std::uint32_t>(amount), from | to << 16u);
    }
    // The packing differs from Cargo: the giver shares the first word with the battle, the taker
    // shares the second with the ship. The third word names the ship given in return, with 65535
    // for none.
    static CommandRecord TakeShip(std::uint16_t b, std::uint16_t from, std::uint16_t to, std::uint16_t ship,
                                  std::uint16_t back = 65535)
    {
        return Make(CmdBattleRaidShip, b | from << 16u, to | ship << 16u, back);
    }
    // Free hold space, in the same units as the cargo amounts.
    std::uint32_t Free() const { return Q().capacity - static_cast<std::uint32_t>(Q().load); }
    // Gives the first ship of the type in chain order, or 65535 if there is none, which TakeShip
    // would read as no ship in return.
    static std::uint16_t OfType(const CKonvoi& k, std::uint8_t type)
    {
        for (const CSchiff* s : k.GetShips())
            if (s->type == type)
                return ShipIndex(s);
        return 65535;
    }

    static constexpr std::uint32_t GETREIDE = 0;
    std::uint16_t prize = 0;
};
} // namespace

TEST_F(RaidCommandsTest, WaresAndShotMoveBetweenThePrizeAndTheWinner)
{
    Run(Cargo(slot, GETREIDE, 12000, prize, mine));
    EXPECT_EQ(P().cargo[GETREIDE], 18000);
    EXPECT_EQ(Q().cargo[GETREIDE], 12000);
    Run(Cargo(slot, GETREIDE, 5000, mine, prize));
    EXPECT_EQ(Q().cargo[GETREIDE], 7000) << "and back again";

    // Asks for 100 of a stock of 40: the amount is cut to what the giver has, and the command
    // still runs.
    Run(Cargo(slot, 22, 100, prize, mine));
    EXPECT_EQ(P().weapons[2], 0) << "the stock is all there is";
    EXPECT_EQ(Q().weapons[2], 40);

    // The winner's hold with 999 units free takes nothing from the prize.
    Q().AddCargo(1, static_cast<std::int32_t>(Free()) - 999);
    // The hold was filled with another ware, so the grain counts stay easy to follow. At 999 free
    // even 500 units are refused: the limit concerns the room left, not the amount asked for.
    ASSERT_EQ(Free(), 999u);
    Run(Cargo(slot, GETREIDE, 500, prize, mine));
    EXPECT_EQ(P().cargo[GETREIDE], 23000);
    EXPECT_EQ(Q().cargo[GETREIDE], 7000);
    // With 1000 free it takes up to that.
    Q().TakeCargo(1, 1);
    Run(Cargo(slot, GETREIDE, 5000, prize, mine));
    // One unit less of the other ware leaves exactly 1000 free. Of the 5000 asked for, 1000 fit,
    // so 7000 becomes 8000 and the hold is full.
    EXPECT_EQ(Q().cargo[GETREIDE], 8000);
    EXPECT_EQ(Free(), 0u);
}

TEST_F(RaidCommandsTest, CargoMovesOnlyBetweenThePrizeAndTheWinnerWhileRaiding)
{
    const std::uint16_t stranger = AddConvoy(computer, {SCHIFF_BRIGG});
    World::GetKonvoi(stranger)->AddCargo(GETREIDE, 5000);
    // Each row breaks one condition of an otherwise valid transfer. 26 is the first number after
    // the cannons' 25, and winner 2 is neither party. The negative amount runs from the winner to
    // the prize, so a command that just subtracted it would pull grain out of the prize.
    const struct
    {
        const char* what;
        std::function<void()> arrange;
        CommandRecord record;
    } cases[] = {
        {"the loser's own convoy", [] {}, Cargo(slot, GETREIDE, 1000, theirs, mine)},
        {"a stranger", [] {}, Cargo(slot, GETREIDE, 1000, stranger, mine)},
        {"a convoy with itself", [] {}, Cargo(slot, GETREIDE, 1000, prize, prize)},
        {"another battle", [] {}, Cargo(static_cast<std::uint16_t>(slot + 1), GETREIDE, 1000, prize, mine)},
        {"a negative amount", [] {}, Cargo(slot, GETREIDE, -1000, mine, prize)},
        {"item 26", [] {}, Cargo(slot, 26, 1000, prize, mine)},
        {"the results state", [&] { battle->state = SEABATTLE_STATE_RESULTS; },
         Cargo(slot, GETREIDE, 1000, prize, mine)},
        {"no winner", [&] { battle->winner = 2; }, Cargo(slot, GETREIDE, 1000, prize, mine)},
    };
    for (const auto& c : cases)
    {
        // State and winner are put back before arrange runs, because the last two rows change them
        // and would otherwise spoil whatever follows.
        battle->state = SEABATTLE_STATE_RAIDING;
        battle->winner = 0;
        c.arrange();
        Run(c.record);
        EXPECT_EQ(P().cargo[GETREIDE], 30000) << c.what;
        EXPECT_EQ(Q().cargo[GETREIDE], 0) << c.what;
        EXPECT_EQ(World::GetKonvoi(stranger)->cargo[GETREIDE], 5000) << c.what;
    }
}

TEST_F(RaidCommandsTest, CannonsFillTheWinnersGunPortsAndTheRestStays)
{
    // Leaves two gun ports empty on each of the winner's two ships, so exactly four more cannons
    // can be mounted.
    for (CSchiff* s : Q().GetShips())
        s->cannons = static_cast<std::uint8_t>(CSchiff::TypeValues(s->type).gunPorts - 2);
    P().spareCannons = 10;
    // Both convoys are recalculated after the cannon numbers change and before the totals are
    // read, so the comparisons start from current values.
    P().RecalcCapacity();
    Q().RecalcCapacity();
    const std::int32_t prizeCannons = P().weapons[CKonvoi::CannonKind];
    const std::int32_t winnerCannons = Q().weapons[CKonvoi::CannonKind];
    // Six are asked for and four fit. The other two stay with the prize and are not lost.
    Run(Cargo(slot, 25, 6, prize, mine));
    EXPECT_EQ(Q().weapons[CKonvoi::CannonKind], winnerCannons + 4) << "two free ports on each of two ships";
    EXPECT_EQ(P().weapons[CKonvoi::CannonKind], prizeCannons - 4);

    // Going back, the winner gives up mounted cannons too. It holds winnerCannons + 4 and the
    // prize prizeCannons - 4, so after moving them all the prize has the sum of both starting
    // numbers.
    Run(Cargo(slot, 25, 1000, mine, prize));
    EXPECT_EQ(Q().weapons[CKonvoi::CannonKind], 0) << "into the prize's spare cannons, as many as there are";
    EXPECT_EQ(P().weapons[CKonvoi::CannonKind], prizeCannons + winnerCannons);
}

TEST_F(RaidCommandsTest, AShipChangesHandsWithItsShareOfTheCargo)
{
    const std::uint16_t fleute = OfType(P(), SCHIFF_FLEUTE);
    CKonvoi::ShareRecord share{};
    // The share must be read while the ship still belongs to the prize, as it is that convoy's
    // cargo that gets divided. The assertion after it makes sure the test moves some grain at all.
    P().GetShipCargoShare(fleute, share);
    ASSERT_GT(share[GETREIDE], 0u);

    Run(TakeShip(slot, prize, mine, fleute));
    const CSchiff& s = *World::GetSchiff(fleute);
    EXPECT_EQ(s.convoy, mine);
    EXPECT_EQ(s.owner, player);
    EXPECT_EQ(Q().firstShip, fleute) << "at the head of the chain";
    EXPECT_EQ(World::GetHaendler(player)->firstShip, fleute) << "and of the owner's ships";
    EXPECT_FALSE(P().HasShip(fleute));
    EXPECT_EQ(Q().shipCount, 3);
    EXPECT_EQ(P().shipCount, 1);
    EXPECT_EQ(Q().cargo[GETREIDE], static_cast<std::int32_t>(share[GETREIDE]));
    // What the winner gained is what the prize lost, so the grain of both convoys still adds up to
    // 30000.
    EXPECT_EQ(P().cargo[GETREIDE], 30000 - static_cast<std::int32_t>(share[GETREIDE]));

    // A ship given back goes the other way, without cargo.
    const std::uint16_t pinasse = P().firstShip;
    // The prize has only its Pinasse left by now, so its first ship is that one. The Brigg from
    // the winner's convoy goes back in exchange, and its owner changes along with its convoy.
    const std::uint16_t brigg = OfType(Q(), SCHIFF_BRIGG);
    Run(TakeShip(slot, prize, mine, pinasse, brigg));
    EXPECT_TRUE(Q().HasShip(pinasse));
    EXPECT_TRUE(P().HasShip(brigg));
    EXPECT_EQ(World::GetSchiff(brigg)->owner, computer);
}

TEST_F(RaidCommandsTest, TheTenthShipComesOnlyInExchange)
{
    // Fills the winner's convoy up to the limit of ten, counting the two ships it already has.
    while (Q().GetShips().size() < 10)
        Q().AddSchiff(World::AddSchiff(World::None8, player, SCHIFF_PINASSE));
    const std::uint16_t ship = OfType(P(), SCHIFF_PINASSE);
    Run(TakeShip(slot, prize, mine, ship));
    EXPECT_TRUE(P().HasShip(ship)) << "ten ships are the most";
    // The ship offered in return already lies in the prize, so it would free no place among the
    // winner's ten. It must not get around the limit.
    Run(TakeShip(slot, prize, mine, ship, OfType(P(), SCHIFF_FLEUTE)));
    EXPECT_TRUE(P().HasShip(ship)) << "a ship given back that is not the taker's counts as none";

    const std::uint16_t back = Q().firstShip;
    // One ship leaves as the other arrives, so the count stays at ten and the exchange is allowed.
    Run(TakeShip(slot, prize, mine, ship, back));
    EXPECT_TRUE(Q().HasShip(ship));
    EXPECT_TRUE(P().HasShip(back));
    EXPECT_EQ(Q().GetShips().size(), 10u);
}

TEST_F(RaidCommandsTest, ShipsAreTakenOnlyWhenTheWinnerChoseToTakeThem)
{
    const std::uint16_t ship = P().firstShip;
    // The raiding state alone is not enough: with takeShips at 0 the beaten ships cannot be taken
    // over.
    battle->takeShips = 0;
    Run(TakeShip(slot, prize, mine, ship));
    EXPECT_TRUE(P().HasShip(ship));

    // A split-off convoy takes the ship as beaten, without its cargo.
    battle->takeShips = 1;
    Q().flags |= KONVOI_FLAG_SPLIT_OFF;
    Run(TakeShip(slot, prize, mine, ship));
    EXPECT_TRUE(Q().HasShip(ship));
    EXPECT_EQ(World::GetSchiff(ship)->state, 12);
    // The ordinary takeover moves the ship's share along with it. In this case the prize keeps all
    // of its 30000.
    EXPECT_EQ(P().cargo[GETREIDE], 30000);
}

// ---- The trade screen in a battle: a transfer becomes command 55 of the battle the partner belongs to.

TEST_F(RaidCommandsTest, ATransferInABattleBecomesTheBattlesCargoCommand)
{
    // A later battle of the same prize convoy: the first one carries the request.
    const std::uint16_t other = World::StoreBattle(new SeaBattle(), BATTLE_KIND_SEA);
    // Both battles now name the same prize, so the search has two matches, and the expected
    // records carry the index of the first.
    Battle(other)->prizeConvoy = prize;
    // Both convoys must be in the battle state, otherwise this would not be a transfer within a
    // battle.
    P().state = SEESCHLACHT;
    Q().state = SEESCHLACHT;

    // The convoy that issues the transfer is the giver and the argument is the taker. Goods keep
    // their number, 3 in this case, while weapon kind 5 becomes item 25. The requests are only
    // queued, so it does not matter that the convoys may not hold such amounts.
    Q().IssueGoodsTransfer(prize, GETREIDE + 3, 7000);
    P().IssueWeaponTransfer(mine, 5, 2);
    ASSERT_EQ(net.GetOutgoing().Count(), 2u);
    EXPECT_EQ(net.GetOutgoing().Slot(0), Make(CmdBattleRaidCargo, slot | 3u << 16, 7000, mine | prize << 16u));
    EXPECT_EQ(net.GetOutgoing().Slot(1), Make(CmdBattleRaidCargo, slot | 25u << 16, 2, prize | mine << 16u));

    // Without a battle of the partner nothing is asked for.
    World::GetKonvoi(theirs)->state = SEESCHLACHT;
    World::GetKonvoi(theirs)->IssueGoodsTransfer(AddConvoy(computer, {SCHIFF_BRIGG}), GETREIDE, 1000);
    // This convoy fought in the battle as a party but is not its prize, and the prize is what the
    // search goes by. No third request may appear.
    Q().IssueGoodsTransfer(theirs, GETREIDE, 1000);
    EXPECT_EQ(net.GetOutgoing().Count(), 2u);
}

// ---- An encounter without a player.

namespace
{
// One simulated machine's result as two byte strings: the saved convoy table and the saved event
// queue. Equality compares both, so any difference in saved state shows.
struct MachineState
{
    std::vector<std::uint8_t> convoys;
    std::vector<std::uint8_t> events;
    bool operator==(const MachineState&) const = default;
};

// Has no SetUp of its own, because the test resets the world and registers the commands anew for
// each machine it plays.
class BattleCommandsMachines : public BattleTestBase
{
protected:
    void TearDown() override
    {
        CCommandTable::Instance().Clear();
        CEreignisListe::Get().Clear();
        BattleTestBase::TearDown();
    }
};
} // namespace

TEST_F(BattleCommandsTest, TheDummyBattleIsScheduledWithCopiesMadeOnEveryMachine)
{
    const std::uint16_t a = AddConvoy(computer, {SCHIFF_BRIGG, SCHIFF_FLEUTE}, 900, 900, CONVOY_PIRATE);
    const std::uint16_t b = AddConvoy(computer, {SCHIFF_FLEUTE}, 905, 900, CONVOY_AI_TRADER);
    const GameTime now = World::GetGameTime();

    // Both convoys are put on the sea list first, so that the test can later show the command
    // taking them off it.
    World::GetKonvoi(a)->InsertSorted(&g_SeaList);
    World::GetKonvoi(b)->InsertSorted(&g_SeaList);
    ASSERT_NE(World::GetKonvoi(a)->prevInList, nullptr) << "the convoys start at sea";
    // The second argument has all bits set, so the record names no copies and the command makes
    // them itself. The third is the seed. The fourth is a delay, and of the 0x1FF asked for only
    // 0x13F may reach the due time.
    Run(Make(CmdScheduleDummyBattle, a | b << 16u, 0xFFFFFFFF, 0xCAFE, 0x1FF));
    const CEreignisListe& events = CEreignisListe::Get();
    // Several events of this type can be queued at once, so they are told apart by the seed at
    // byte 8 of their data.
    const auto bySeed = [&](std::uint32_t seed) {
        return events.GetEntry(
            events.Find(EREIGNIS_DUMMYBATTLE, [=](const CEreignis& x) { return x.GetU32(8) == seed; }));
    };
    const CEreignis* e = bySeed(0xCAFE);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->type, EREIGNIS_DUMMYBATTLE);
    EXPECT_EQ(e->due, now + 0x13F);
    EXPECT_EQ(e->GetU16(0), a);
    EXPECT_EQ(e->GetU16(2), b);
    EXPECT_EQ(e->GetU32(8), 0xCAFEu);
    // The event's data holds the original convoys at bytes 0 and 2, the copies at 4 and 6 and the
    // seed at 8.
    const std::uint16_t copyA = e->GetU16(4), copyB = e->GetU16(6);
    ASSERT_NE(World::GetLiveKonvoi(copyA), nullptr);
    ASSERT_NE(World::GetLiveKonvoi(copyB), nullptr);
    for (std::uint16_t copy : {copyA, copyB})
    {
        EXPECT_EQ(World::GetKonvoi(copy)->kind, CONVOY_CLONE) << "new convoys, not the ones the record named";
        EXPECT_EQ(World::GetKonvoi(copy)->prevInList, nullptr);
    }
    // The copies have as many ships as their originals, two and one.
    EXPECT_EQ(World::GetKonvoi(copyA)->GetShips().size(), 2u);
    EXPECT_EQ(World::GetKonvoi(copyB)->GetShips().size(), 1u);
    EXPECT_EQ(World::GetKonvoi(a)->prevInList, nullptr) << "off the sea chart";
    EXPECT_EQ(World::GetKonvoi(b)->prevInList, nullptr);

    // A party that is gone has no copy.
    Run(Make(CmdScheduleDummyBattle, a | 0xFFFFu << 16, 0xFFFFFFFF, 1, 0));
    // This second event has seed 1 and no delay, so it is due at once. The missing party is passed
    // on as 65535, while the convoy that exists gets a copy as before.
    const CEreignis* second = bySeed(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->due, now);
    EXPECT_EQ(second->GetU16(6), 65535);
    EXPECT_NE(second->GetU16(4), 65535);
}

// The host issues the command, every machine runs it: the convoy tables and the queued events agree.
TEST_F(BattleCommandsMachines, TwoMachinesRunningTheDummyBattleCommandAgree)
{
    // Carries the commands from the host's run to the client's, so the host has to run first. A
    // client run on its own would find nothing to execute.
    std::vector<CommandRecord> stream;
    // Plays one machine from start to finish: world, event queue, random numbers and command table
    // are all reset, so both runs start the same and differ only in who hosts.
    const auto machine = [&stream](bool host)
    {
        World::Reset();
        CEreignisListe::Get().Clear();
        // The same seed on both sides: without it, random draws could differ for reasons that have
        // nothing to do with the command.
        SimRandom::GetWorld().Seed(99);
        CCommandTable::Instance().Clear();
        RegisterBattleCommands(CCommandTable::Instance());
        CTestNetGame session;
        if (host)
            EXPECT_EQ(session.HostGame(1, u"Host"), 1u);
        EXPECT_EQ(session.IsHost(), host);
        const std::uint16_t trader = World::AddHaendler();
        World::GetHaendler(trader)->kind = 1;
        std::vector<std::uint16_t> convoys;
        for (std::uint8_t type : {SCHIFF_BRIGG, SCHIFF_FLEUTE})
        {
            const std::uint16_t first = World::AddSchiff(World::None8, static_cast<std::uint8_t>(trader), type);
            convoys.push_back(
                World::AddKonvoi(500, 500, World::None8, static_cast<std::uint8_t>(trader), first, CONVOY_PIRATE));
            World::GetKonvoi(convoys.back())->InsertSorted(&g_SeaList);
        }
        // No player takes part, so no battle is made and the result is None16. The host queues a
        // command for everyone instead, and a client only gets the same empty answer.
        EXPECT_EQ(World::CreateSeaBattle(convoys[0], convoys[1], 65535), World::None16);
        // Only the host speaks; the others run what it sent.
        const CommandPacket& out = session.GetOutgoing();
        EXPECT_EQ(out.Count(), host ? 1u : 0u);
        if (host)
            for (std::uint16_t i = 0; i < out.Count(); ++i)
                stream.push_back(out.Slot(i));
        // The host runs its own command from the stream as well, at the same point as the client
        // does, and not while creating the encounter.
        for (CommandRecord r : stream)
            ExecuteCommand(r);
        MachineState state;
        CByteWriter convoysOut;
        for (std::uint16_t k = 0; k < World::GetKonvoiTableSize(); ++k)
        {
            // Free entries are written too, each with a leading byte that tells free from used, so
            // the machines must also agree on which indices are taken.
            convoysOut.U8(World::IsKonvoiFree(k) ? 0 : 1);
            World::GetKonvoi(k)->Save(convoysOut);
        }
        state.convoys = convoysOut.Data();
        CByteWriter queue;
        CEreignisListe::Get().Save(queue);
        state.events = queue.Data();
        return state;
    };
    const MachineState host = machine(true);
    const MachineState client = machine(false);
    ASSERT_EQ(stream.size(), 1u);
    EXPECT_EQ(stream[0].type, CmdScheduleDummyBattle);
    EXPECT_EQ(stream[0].a2, 0xFFFFFFFFu) << "the host names no copies";
    // The event queue still holds what the client run left. Finding the event there shows that the
    // two states do not agree merely by both being empty.
    EXPECT_NE(CEreignisListe::Get().Find(EREIGNIS_DUMMYBATTLE, [](const CEreignis&) { return true; }),
              CEreignisListe::None);
    EXPECT_EQ(host, client);
}

// The answers after a battle are the winner's: the beaten house's client takes no ship and makes no choice, the
// winner's own client does.
TEST_F(RaidCommandsTest, OnlyTheWinnersClientRaidsAndChooses)
{
    // Makes the beaten house a player as well, with client 1, while the winner is client 2. The
    // command's sender is compared with these numbers.
    World::GetHaendler(computer)->kind = HAENDLER_KIND_PLAYER;
    World::GetHaendler(computer)->clientNumber = 1;
    World::GetHaendler(player)->clientNumber = 2;
    const std::uint16_t winners = Q().firstShip;
    const std::uint16_t fleute = OfType(P(), SCHIFF_FLEUTE);

    SetCommandSender(1);
    Run(TakeShip(slot, mine, prize, winners));
    SetCommandSender(0);
    EXPECT_TRUE(Q().HasShip(winners)) << "the loser took the winner's ship";

    battle->state = SEABATTLE_STATE_RESULTS;
    // The marker 9 shows whether the choice was written: accepted, it would have become 0.
    battle->takeShips = 9;
    SetCommandSender(1);
    Run(Make(CmdBattleResultChoice, slot, 0));
    SetCommandSender(0);
    EXPECT_EQ(battle->takeShips, 9) << "the loser made the winner's choice";

    // The results state of the previous step would block the raid, so the state is put back and
    // taking ships is allowed again.
    battle->state = SEABATTLE_STATE_RAIDING;
    battle->takeShips = 1;
    SetCommandSender(2);
    Run(TakeShip(slot, prize, mine, fleute));
    SetCommandSender(0);
    EXPECT_TRUE(Q().HasShip(fleute)) << "the winner's client takes its prize";
}

// A battle of two players: the loser's client neither answers the captain question, nor ends the winner's raid,
// nor dissolves a battle that is still being fought or decided; the winner's client goes on as before.
TEST_F(RaidCommandsTest, TheDialogsAfterAFightAreTheWinnersClients)
{
    World::GetHaendler(computer)->kind = HAENDLER_KIND_PLAYER;
    World::GetHaendler(computer)->clientNumber = 1;
    World::GetHaendler(player)->clientNumber = 2;
    battle->onePlayer = 0;
    // acts says whether the command may move the battle out of its state. The same answer counts
    // or not depending on sender and state: the winner may end the raid but not dissolve a running
    // fight, while sender 0, the host, may still close the results.
    const struct
    {
        const char* what;
        std::uint8_t state;
        std::uint32_t sender;
        CommandRecord record;
        bool acts;
    } cases[] = {
        {"the loser answers the captain question", SEABATTLE_STATE_CAPTURE, 1, Make(CmdBattleCaptureChoice, slot, 1),
         false},
        {"the winner answers it", SEABATTLE_STATE_CAPTURE, 2, Make(CmdBattleCaptureChoice, slot, 1), true},
        {"the loser ends the raid", SEABATTLE_STATE_RAIDING, 1, Make(CmdBattleDialogChoice, slot, computer), false},
        {"the winner ends it", SEABATTLE_STATE_RAIDING, 2, Make(CmdBattleDialogChoice, slot, player), true},
        {"a client dissolves the fight", SEABATTLE_STATE_RUNNING, 2, Make(CmdBattleDialogChoice, slot, player),
         false},
        {"a client dissolves the results", SEABATTLE_STATE_RESULTS, 1, Make(CmdBattleDialogChoice, slot, computer),
         false},
        {"the host's machine still may", SEABATTLE_STATE_RESULTS, 0, Make(CmdBattleDialogChoice, slot, player), true},
    };
    for (const auto& c : cases)
    {
        battle->state = c.state;
        SetCommandSender(c.sender);
        Run(c.record);
        SetCommandSender(0);
        // A command that is refused leaves the state as it was, so a change of state is enough to
        // tell whether it acted.
        EXPECT_EQ(battle->state != c.state, c.acts) << c.what;
    }
}

// A tower is placed by the first scene that sees it: a client's later report does not carry it off.
TEST_F(BattleCommandsTest, AClientPlacesATowerOnce)
{
    World::GetSchiff(static_cast<std::uint16_t>(Ship(3).shipIndex))->type = SCHIFF_KANONENTURM;
    SetCommandSender(1);
    Run(Make(CmdBattleTowerPosition, slot | 3u << 16, 700, 900));
    // The second report comes from the same client and differs widely from the first, so if it
    // were taken the position could not stay at 700, 900.
    Run(Make(CmdBattleTowerPosition, slot | 3u << 16, 60000, 60000));
    SetCommandSender(0);
    EXPECT_EQ(Ship(3).towerPlaced, 1);
    EXPECT_EQ(Ship(3).x >> 16, 700);
    EXPECT_EQ(Ship(3).y >> 16, 900);
    Run(Make(CmdBattleTowerPosition, slot | 3u << 16, 800, 1000));
    EXPECT_EQ(Ship(3).x >> 16, 800) << "the host's own report is taken as it was";
}

// The beaten house's client lies about the battle: each forged command goes through the host's check into the
// stream under its stamp and runs as every machine runs it. Nothing of the winner's ships, side, prize or choices
// changes; the winner's own client still takes its prize the same way.
TEST_F(RaidCommandsTest, ALosersForgedBattleCommandsThroughTheHostChangeNothing)
{
    World::GetHaendler(computer)->kind = HAENDLER_KIND_PLAYER;
    World::GetHaendler(computer)->clientNumber = 1;
    World::GetHaendler(player)->clientNumber = 2;
    net.SetSessionMode(NetGame::SessionNetwork);
    CRecordingSink sink;
    // Sends a record the way a client's commands travel: received by the host, merged under the
    // client's number, moved to the incoming packet and pumped. A failed assertion leaves only
    // this lambda, not the whole test.
    const auto send = [&](const CommandRecord& record, std::uint32_t client)
    {
        CommandPacket received;
        ASSERT_TRUE(received.Append(record));
        CommandPacket merged;
        ASSERT_TRUE(net.MergeClientCommands(received, client, merged));
        ASSERT_TRUE(merged.MoveTo(net.GetIncoming()));
        net.PumpCommands();
    };
    // Widens the ship snapshot to signed 64-bit values and adds what it lacks: the ships of both
    // raid convoys in chain order, their grain, the battle's state and takeShips.
    const auto state = [&]
    {
        const std::vector<std::uint8_t> ships = Snapshot();
        std::vector<std::int64_t> values(ships.begin(), ships.end());
        for (const CKonvoi* k : {&P(), &Q()})
        {
            for (const CSchiff* s : k->GetShips())
                values.push_back(ShipIndex(s));
            values.push_back(k->cargo[GETREIDE]);
        }
        values.push_back(battle->state);
        values.push_back(battle->takeShips);
        return values;
    };
    const std::uint16_t winners = Q().firstShip;
    const std::uint16_t fleute = OfType(P(), SCHIFF_FLEUTE);
    // The first row disagrees with itself: bytes 6 and 7 name slot 2, one of the loser's own,
    // while the argument the fire command uses names ship 0. A check that reads the wrong field
    // would let it through.
    const struct
    {
        const char* what;
        std::uint8_t state;
        CommandRecord record;
    } forged[] = {
        {"the winner's ship fires behind the loser's slot", SEABATTLE_STATE_RUNNING,
         WithU16(Make(CmdBattleShipFire, slot, 0), 6, 2)},
        {"the winner's ship given a shot", SEABATTLE_STATE_RUNNING, Make(CmdBattleShipOrder, slot, 0, 1)},
        {"the winner's ship steered", SEABATTLE_STATE_RUNNING, WithU16(WithU8(Make(CmdBattleShipSteer, slot, 0, 5, 5), 6, 0), 8, 20)},
        {"the winner's side struck", SEABATTLE_STATE_RUNNING, Make(CmdBattleSideRetreat, slot, 0)},
        {"hits beyond the battle's guns", SEABATTLE_STATE_RUNNING, Make(CmdBattleShipDamage, slot, 50000, 50000, 0)},
        {"the winner's ship taken into the prize", SEABATTLE_STATE_RAIDING, TakeShip(slot, mine, prize, winners)},
        {"the winner's cargo taken", SEABATTLE_STATE_RAIDING, Cargo(slot, GETREIDE, 5000, mine, prize)},
        {"the prize's cargo moved", SEABATTLE_STATE_RAIDING, Cargo(slot, GETREIDE, 5000, prize, mine)},
        {"the raid ended by the loser", SEABATTLE_STATE_RAIDING, Make(CmdBattleDialogChoice, slot, computer)},
        {"the raid ended in the winner's name", SEABATTLE_STATE_RAIDING, Make(CmdBattleDialogChoice, slot, player)},
    };
    // Gives the winner grain to lose. With an empty hold the row that takes its cargo could not
    // change anything and would pass without proving a thing.
    Q().AddCargo(GETREIDE, 3000);
    World::GetSchiff(static_cast<std::uint16_t>(Ship(0).shipIndex))->cannons = 20;
    // Guns and a target in range are needed for the same reason: an accepted fire order would now
    // change the reload times in the snapshot.
    Ship(0).LayOutGuns();
    Ship(1).SetPosition(3000, 3000, 0);
    Ship(3).SetPosition(3500, 3000, 0);
    Ship(2).SetPosition(1000, 800, 0); // dead ahead of the winner's ship 0
    for (const auto& f : forged)
    {
        battle->state = f.state;
        // Taken after the row's state is set, so the only thing that can make a difference is the
        // command itself.
        const auto before = state();
        send(f.record, 1);
        EXPECT_EQ(state(), before) << f.what;
    }
    battle->state = SEABATTLE_STATE_RAIDING;
    // The counterpart to the refusals: the same route with the winner's client number does take
    // the ship and end the raid, so the rows above did not fail merely because nothing gets
    // through.
    send(TakeShip(slot, prize, mine, fleute), 2);
    EXPECT_TRUE(Q().HasShip(fleute)) << "honestly, the winner's client";
    send(Make(CmdBattleDialogChoice, slot, player), 2);
    EXPECT_NE(battle->state, SEABATTLE_STATE_RAIDING) << "honestly, the winner ends the raid";
}
