/*
 * Checks the bookkeeping of the world's tables: how slots for ships, convoys, battles, markers,
 * traders, posts, orders and captains are handed out, chained, freed and reused. Each test fills
 * the process-wide World through its static calls, changes or deletes records, then reads chain
 * heads, links and table sizes back. The world is shared state, so tests that loop over cases
 * reset it or set the year before each case, and signal connections must end with the test that
 * made them. Many checks free a slot and then add again, because the index handed out next shows
 * whether the free chain holds the slot exactly once. The last fixture also saves the world
 * generator and empties the log book, since deleting a pirate can draw a number and write news.
 */
#include "Autoorder.h"
#include "ByteWriter.h"
#include "Captain.h"
#include "FakeTextApplication.h"
#include "Haendler.h"
#include "Kontor.h"
#include "Konvoi.h"
#include "Nachricht.h"
#include "NachrichtenListe.h"
#include "Nation.h"
#include "NotBuiltYet.h"
#include "Schiff.h"
#include "ScopedConnection.h"
#include "Seamarker.h"
#include "SimRandom.h"
#include "Stadt.h"
#include "UPReport.h"
#include "WorldTestSupport.h"

#include <algorithm>
#include <map>

namespace
{
// Free convoy slots are linked through nextInTown, so the walk starts at the free head and counts
// how often the index turns up. A sound chain gives 0 or 1; 2 would mean one slot could be handed
// out twice. An index at or past the table size ends the chain.
int CountOnKonvoiFreeChain(std::uint16_t index)
{
    int found = 0;
    int steps = 0;
    // The step limit ends the walk if a slot freed twice has closed the chain into a ring, so the
    // test fails instead of hanging.
    for (std::uint16_t at = World::GetKonvoiFreeHead(); at < World::GetKonvoiTableSize() && steps < 10000; ++steps)
    {
        found += at == index ? 1 : 0;
        at = World::GetKonvoi(at)->nextInTown;
    }
    return found;
}

// Follows nextOfOwner from the trader's firstShip until an index lies outside the ship table,
// which 65535 does. New ships join at the front, so the result runs from the newest to the oldest.
// The trader must exist, as its record is used unchecked.
std::vector<std::uint16_t> ShipChainOfTrader(std::uint16_t trader)
{
    std::vector<std::uint16_t> chain;
    for (std::uint16_t at = World::GetHaendler(trader)->firstShip; at < World::GetSchiffTableSize();
         at = World::GetSchiff(at)->nextOfOwner)
    {
        chain.push_back(at);
    }
    return chain;
}
} // namespace

using WorldTablesTest = WorldTestBase;

// The first 128 ships fill the initial table without growing it. The ship after them finds no free
// slot and adds 32 more, 128 + 32 = 160, and the one that takes index 160 brings the table to 192.
TEST_F(WorldTablesTest, The129thShipGrowsTheTableTo160AndKeepsEveryIndex)
{
    for (int i = 0; i < 128; ++i)
    {
        const std::uint16_t index = World::AddSchiff(255, 255, SCHIFF_BRIGG);
        ASSERT_EQ(index, i);
        // Marks each slot with its own value, 1 to 128, which fits the byte. Starting at 1 keeps
        // slot 0 apart from a record that was merely zeroed.
        World::GetSchiff(index)->crew = static_cast<std::uint8_t>(i + 1);
    }
    EXPECT_EQ(World::GetSchiffTableSize(), 128);

    EXPECT_EQ(World::AddSchiff(255, 255, SCHIFF_BARKE), 128);
    EXPECT_EQ(World::GetSchiffTableSize(), 160);
    for (int i = 0; i < 128; ++i)
    {
        // Looks each ship up again by its index instead of keeping a pointer from before the
        // growth, so the check does not depend on where the records lie.
        EXPECT_EQ(World::GetSchiff(static_cast<std::uint16_t>(i))->crew, i + 1) << "ship " << i;
        EXPECT_EQ(World::GetSchiff(static_cast<std::uint16_t>(i))->type, SCHIFF_BRIGG) << "ship " << i;
    }
    // The new slots are chained in order: the next ships take 129, 130, ... and the table grows again at 160.
    for (int i = 129; i < 160; ++i)
    {
        EXPECT_EQ(World::AddSchiff(255, 255, 0), i);
    }
    EXPECT_EQ(World::GetSchiffTableSize(), 160);
    EXPECT_EQ(World::AddSchiff(255, 255, 0), 160);
    EXPECT_EQ(World::GetSchiffTableSize(), 192);
    // Indexes 0 to 191 are inside the table now, so 192 is the first one past the end.
    EXPECT_EQ(World::GetSchiff(192), nullptr);
}

// One ship sits in two chains at once, the town's through next and the owner's through
// nextOfOwner. Ships a, b and c are added in that order and each goes to the front, so the town
// reads b, a and the owner reads c, b, a.
TEST_F(WorldTablesTest, ShipsJoinAndLeaveTheirTownAndOwnerChains)
{
    const std::uint8_t town = AddTownAt(100, 200);
    const std::uint16_t trader = World::AddHaendler();
    // Must be set before the ships are added, because a new ship takes its builtAt from the
    // current game time.
    World::SetGameTime(777);
    const std::uint16_t a = World::AddSchiff(town, static_cast<std::uint8_t>(trader), SCHIFF_FLEUTE);
    const std::uint16_t b = World::AddSchiff(town, static_cast<std::uint8_t>(trader), SCHIFF_PINASSE);
    const std::uint16_t c = World::AddSchiff(255, static_cast<std::uint8_t>(trader), SCHIFF_PINASSE);

    EXPECT_EQ(World::GetSchiff(a)->builtAt, 777u);
    EXPECT_EQ(World::GetSchiff(a)->convoy, 65535);
    EXPECT_EQ(World::GetStadt(town)->firstShip, b);
    EXPECT_EQ(World::GetSchiff(b)->next, a);
    EXPECT_EQ(World::GetSchiff(c)->next, 65535) << "no town: no town chain";
    EXPECT_EQ(ShipChainOfTrader(trader), (std::vector<std::uint16_t>{c, b, a}));

    // Ship b is the head of the town's chain but the middle of the owner's, so one call covers
    // both ways of unlinking: moving the head on to a, and joining c to a.
    World::DetachSchiff(b);
    EXPECT_EQ(World::GetStadt(town)->firstShip, a);
    EXPECT_EQ(ShipChainOfTrader(trader), (std::vector<std::uint16_t>{c, a}));
    // The record stays readable after the detach; only its fields now mark the slot as free. Its
    // convoy field becomes 255 here, while a new ship without a convoy has 65535.
    const CSchiff& freed = *World::GetSchiff(b);
    EXPECT_EQ(freed.type, 255);
    EXPECT_EQ(freed.owner, 255);
    EXPECT_EQ(freed.town, 255);
    EXPECT_EQ(freed.convoy, 255);
    EXPECT_EQ(freed.state, 16);
    EXPECT_EQ(freed.nextOfOwner, 65535);
    // The freed slot is reused first.
    EXPECT_EQ(World::AddSchiff(255, 255, 0), b);
}

// A detached ship leaves its slot with state 16; the next ship in that slot must not inherit it (a ship of
// state 16 shows the wrong speed and is refused repairs).
TEST_F(WorldTablesTest, AReusedShipSlotStartsAsANewShip)
{
    const std::uint16_t trader = World::AddHaendler();
    World::SetGameTime(4096);
    const std::uint16_t old = World::AddSchiff(255, static_cast<std::uint8_t>(trader), SCHIFF_GALEONE);
    // Fills the record with values a new ship does not have, so that anything AddSchiff fails to
    // set again shows up in the comparison below.
    CSchiff& used = *World::GetSchiff(old);
    used.state = 3;
    used.crew = 40;
    used.cannons = 12;
    used.fullCannons = used.fullCrew = true;
    used.weaponUnits = 9;
    used.missionFlags = 1;
    used.reserved = 7;
    World::DetachSchiff(old);

    const std::uint16_t reused = World::AddSchiff(255, 255, SCHIFF_BRIGG);
    // Both index checks are asserted: the comparison means something only if one ship sits in the
    // old slot and the other in a slot not used before.
    ASSERT_EQ(reused, old);
    const std::uint16_t fresh = World::AddSchiff(255, 255, SCHIFF_BRIGG);
    ASSERT_NE(fresh, old);
    const CSchiff& a = *World::GetSchiff(reused);
    EXPECT_EQ(a.state, 0);
    EXPECT_EQ(a.convoy, 65535);
    EXPECT_EQ(a.hull, 8 * 10 * 65536) << "a Brigg's hull factor is 8";
    EXPECT_EQ(a.GetDisplaySpeed(), World::GetSchiff(fresh)->GetDisplaySpeed());
    // Comparing the saved bytes covers whatever Save writes, not just the fields named above. Both
    // ships have the same type, owner and game time, so no byte has a reason to differ.
    CByteWriter reusedBytes;
    a.Save(reusedBytes);
    CByteWriter freshBytes;
    World::GetSchiff(fresh)->Save(freshBytes);
    EXPECT_EQ(reusedBytes.Data(), freshBytes.Data());
}

// A convoy made with a first ship sails with it; the clone kind takes none.
TEST_F(WorldTablesTest, AConvoyStartsWithItsFirstShip)
{
    const std::uint16_t trader = World::AddHaendler();
    const auto owner = static_cast<std::uint8_t>(trader);
    const std::uint16_t ship = World::AddSchiff(255, owner, SCHIFF_FLEUTE);
    // The fifth argument is the first ship, with 65535 for none. Adding the convoy also writes to
    // the ship: it gets the convoy's index and the state AUF_SEE.
    const std::uint16_t k = World::AddKonvoi(500, 600, 255, owner, ship, CONVOY_PLAYER);
    const CKonvoi& c = *World::GetKonvoi(k);
    EXPECT_EQ(c.firstShip, ship);
    EXPECT_EQ(World::GetSchiff(ship)->convoy, k);
    EXPECT_EQ(World::GetSchiff(ship)->state, AUF_SEE);
    EXPECT_EQ(c.shipCount, 1);
    // With one ship the convoy's capacity is that ship's alone: 60 * 2000 = 120000.
    EXPECT_EQ(c.capacity, 60u * 2000) << "a Fleute's capacity factor is 60";
    EXPECT_EQ(c.destinationTown, 250);

    const std::uint16_t other = World::AddSchiff(255, owner, SCHIFF_PINASSE);
    const std::uint16_t clone = World::AddKonvoi(500, 600, 255, owner, other, CONVOY_CLONE);
    // The clone kind ignores the ship it is given, and the ship must stay free of any convoy, or
    // it would point to one that does not list it.
    EXPECT_EQ(World::GetKonvoi(clone)->firstShip, 65535);
    EXPECT_EQ(World::GetSchiff(other)->convoy, 65535);
}

// Protects the free chain: detaching the same ship twice used to chain the slot twice and hand it to two owners.
TEST_F(WorldTablesTest, DetachingAShipTwiceFreesItOnce)
{
    const std::uint16_t a = World::AddSchiff(255, 255, 0);
    const std::uint16_t b = World::AddSchiff(255, 255, 0);
    World::DetachSchiff(a);
    // The slot is already free, so this call must change nothing. If it chained the slot again, a
    // would come back from both of the next two calls of AddSchiff.
    World::DetachSchiff(a);
    EXPECT_EQ(World::AddSchiff(255, 255, 0), a);
    const std::uint16_t next = World::AddSchiff(255, 255, 0);
    EXPECT_NE(next, a);
    EXPECT_NE(next, b);
    World::DetachSchiff(60000); // outside the table: nothing
}

// Covers three things in turn: the values a new convoy starts with, a reused slot losing its old
// contents, and a second deletion that neither signals nor frees again.
TEST_F(WorldTablesTest, DeletingAConvoyTwiceIsHarmless)
{
    std::vector<std::uint16_t> deleted;
    // The world keeps its connections across Reset: this one must end with the test.
    SigC::ScopedConnection c =
        World::Signals().konvoiDeleted.connect([&deleted](std::uint16_t k) { deleted.push_back(k); });

    const std::uint16_t first = World::AddKonvoi(100, 200, 255, 255, 65535, CONVOY_CLONE);
    const std::uint16_t second = World::AddKonvoi(300, 400, 255, 255, 65535, CONVOY_CLONE);
    EXPECT_EQ(World::GetKonvoiTableSize(), 32);
    EXPECT_EQ(World::GetKonvoi(first)->state, AUF_SEE);
    EXPECT_EQ(World::GetKonvoi(first)->WholeX(), 100);
    EXPECT_EQ(World::GetKonvoi(first)->x.Fraction(), 0x7FFF);
    EXPECT_EQ(World::GetKonvoi(first)->destinationTown, 250);

    // A slot comes back with the fields of a new voyage, whatever the last one left in it.
    CKonvoi& reused = *World::GetKonvoi(second);
    reused.morale = 0x640000;
    reused.cargo[3] = 7000;
    reused.weapons[1] = 9;
    reused.stateCounter = 40;
    reused.treasure = 123;
    World::DeleteKonvoi(second);
    ASSERT_EQ(World::AddKonvoi(300, 400, 255, 255, 65535, CONVOY_CLONE), second);
    // The value left behind was 100 * 65536; a new voyage starts at 4 * 65536.
    EXPECT_EQ(reused.morale, 0x40000);
    EXPECT_EQ(reused.cargo[3], 0);
    EXPECT_EQ(reused.weapons[1], 0);
    EXPECT_EQ(reused.stateCounter, 0);
    EXPECT_EQ(reused.treasure, 0);
    EXPECT_EQ(reused.autoRouteStart, 0xFFFFFFFFu);
    EXPECT_EQ(reused.captain, 65535);
    // Deleting the second convoy above has already been recorded, so the list is emptied to leave
    // only what the next two calls emit.
    deleted.clear();

    World::DeleteKonvoi(first);
    World::DeleteKonvoi(first);
    EXPECT_EQ(deleted, (std::vector<std::uint16_t>{first})) << "signal 6 once, for the real deletion";
    // The signal and the free chain are checked separately, as a repeated deletion could stay
    // silent and still chain the slot a second time.
    EXPECT_EQ(CountOnKonvoiFreeChain(first), 1);
    EXPECT_EQ(World::GetKonvoi(first)->kind, 255);
    EXPECT_EQ(World::GetKonvoi(first)->state, 255);

    // The slot comes back once, not twice.
    EXPECT_EQ(World::AddKonvoi(0, 0, 255, 255, 65535, CONVOY_CLONE), first);
    // Had the slot been chained twice, this convoy would get the same index as the one before it.
    const std::uint16_t third = World::AddKonvoi(0, 0, 255, 255, 65535, CONVOY_CLONE);
    EXPECT_NE(third, first);
    EXPECT_NE(third, second);
    World::DeleteKonvoi(65535); // outside the table: nothing
    // Still the one entry from the real deletion: neither the repeated call nor the index outside
    // the table has emitted anything.
    EXPECT_EQ(deleted.size(), 1u);
}

// Only a slot in use holds a live convoy: a deleted slot, a slot never handed out and an index past the table
// hold none, however large the index.
TEST_F(WorldTablesTest, LiveConvoyOnlyInAUsedSlot)
{
    const std::uint16_t used = World::AddKonvoi(100, 200, 255, 255, 65535, CONVOY_CLONE);
    const std::uint16_t deleted = World::AddKonvoi(300, 400, 255, 255, 65535, CONVOY_CLONE);
    World::DeleteKonvoi(deleted);
    ASSERT_EQ(World::GetKonvoiTableSize(), 32);
    EXPECT_EQ(World::GetLiveKonvoi(used), World::GetKonvoi(used));
    EXPECT_EQ(World::GetLiveKonvoi(deleted), nullptr);
    // Slot 31 is the last one inside the table of 32, so it passes the range check and only its
    // unused state can make the result null.
    EXPECT_EQ(World::GetLiveKonvoi(31), nullptr) << "never handed out";
    EXPECT_EQ(World::GetLiveKonvoi(32), nullptr);
    // Cut to 16 bits, 0x10000 + used would be the used slot again. The index therefore has to be
    // compared with the table size before it is narrowed.
    EXPECT_EQ(World::GetLiveKonvoi(0x10000u + used), nullptr) << "no wrap onto a used slot";
}

// Only a slot that holds a ship gives a live one: an empty slot and an index past the table give none.
TEST_F(WorldTablesTest, LiveShipOnlyInAFilledSlot)
{
    const std::uint16_t ship = World::AddSchiff(255, 255, SCHIFF_BRIGG);
    ASSERT_LT(ship, World::GetSchiffTableSize());
    EXPECT_EQ(World::GetLiveSchiff(ship), World::GetSchiff(ship));
    // Takes a neighbour of the one filled slot, whichever index the ship was given.
    const std::uint16_t empty = ship == 0 ? 1 : 0;
    ASSERT_LT(empty, World::GetSchiffTableSize());
    EXPECT_EQ(World::GetLiveSchiff(empty), nullptr);
    EXPECT_EQ(World::GetLiveSchiff(World::GetSchiffTableSize()), nullptr);
    EXPECT_EQ(World::GetLiveSchiff(0x10000u + ship), nullptr) << "no wrap onto a filled slot";
}

// The 33rd convoy no longer fits the first 32 slots and doubles the table to 64. Each convoy
// carries its own number as x position, so a record that moved to another index would be noticed.
TEST_F(WorldTablesTest, ConvoyTableGrowsBy32AndKeepsIndexes)
{
    for (int i = 0; i < 33; ++i)
    {
        ASSERT_EQ(World::AddKonvoi(static_cast<std::int16_t>(i), 0, 255, 255, 65535, CONVOY_CLONE), i);
    }
    EXPECT_EQ(World::GetKonvoiTableSize(), 64);
    for (int i = 0; i < 33; ++i)
    {
        EXPECT_EQ(World::GetKonvoi(static_cast<std::uint16_t>(i))->index, i);
        EXPECT_EQ(World::GetKonvoi(static_cast<std::uint16_t>(i))->WholeX(), i);
    }
}

// Convoys with owner 255 take their flag, hostility and flags from their kind alone. Some kinds
// also join a chain of the world, which deletion has to undo.
TEST_F(WorldTablesTest, OwnerlessKindsGoToTheirChains)
{
    struct Case
    {
        std::uint8_t kind;
        // Returns the head of the chain that the kind joins; null for kinds where no chain is
        // checked. Those convoys are not deleted and keep their slots while the loop goes on.
        std::uint16_t (*chain)();
        std::uint8_t flagNation;
        std::uint8_t hostility;
        std::uint32_t flags;
    };
    const Case cases[] = {
        {CONVOY_TRANSPORT, &World::GetTransportChain, 255, 0, 0},
        {CONVOY_PLAYER_PIRATE, &World::GetKind38Chain, 4, 0, 0},
        {CONVOY_PIRATE, nullptr, 4, 0xF0, 0},
        {CONVOY_TREASURE, nullptr, 255, 0, KONVOI_FLAG_MISSION_MADE},
        {CONVOY_MISSION, nullptr, 255, 0, KONVOI_FLAG_MISSION_MADE},
    };
    for (const auto& c : cases)
    {
        const std::uint16_t k = World::AddKonvoi(10, 10, 255, 255, 65535, c.kind);
        const CKonvoi& konvoi = *World::GetKonvoi(k);
        EXPECT_EQ(konvoi.kind, c.kind);
        EXPECT_EQ(konvoi.flagNation, c.flagNation) << int(c.kind);
        EXPECT_EQ(konvoi.hostility, c.hostility) << int(c.kind);
        EXPECT_EQ(konvoi.flags, c.flags) << int(c.kind);
        EXPECT_EQ(konvoi.homePoint[0], 9728);
        if (c.chain != nullptr)
        {
            // The convoy just added is the chain's head. It is also the only member, so after its
            // deletion the head must be 65535 again.
            EXPECT_EQ(c.chain(), k) << int(c.kind);
            World::DeleteKonvoi(k);
            EXPECT_EQ(c.chain(), 65535) << "deletion unlinks kind " << int(c.kind);
        }
    }
    // Protects the player pirate fleet's equipment: emptying the voyage's stocks after arming it left it unarmed.
    const std::uint16_t pirate = World::AddKonvoi(10, 10, 255, 255, 65535, CONVOY_PLAYER_PIRATE);
    EXPECT_EQ(World::GetKonvoi(pirate)->weapons[2], 500);
}

// The length counts slots, not battles. It is 8 from the first battle on, grows one by one past
// that, and gets shorter only when slots at the end are empty. As long as one battle is left it
// does not fall below 8; with none left it is 0.
TEST_F(WorldTablesTest, BattleTableShortensAsSlotsEmpty)
{
    struct Op
    {
        char what;       // 'S' store count battles, 'D' delete slot
        int value;       // count or slot
        int lengthAfter; // hand-worked table length after the op, -1 when not checked
    };
    struct Case
    {
        const char* name;
        std::vector<Op> ops;
    };
    // Turns a list of slots into delete operations, of which only the last one checks the length.
    // The list must not be empty, because the length is written into the last element.
    auto deletes = [](std::initializer_list<int> slots, int lastLength)
    {
        std::vector<Op> ops;
        for (int slot : slots)
        {
            ops.push_back({'D', slot, -1});
        }
        ops.back().lengthAfter = lastLength;
        return ops;
    };
    std::vector<Case> cases;
    cases.push_back({"deleting the only battle frees the table", {{'S', 1, 8}, {'D', 0, 0}}});
    {
        // A table of 20 used slots: 23 made, the three last emptied past the seven empties, the gaps refilled.
        Case c{"battle 3 of 20 used slots keeps the length 20", {{'S', 23, 23}}};
        // Slot 22 is still in use behind these gaps, so the length stays 23.
        for (const Op& op : deletes({1, 2, 3, 4, 5, 6, 7}, 23))
            c.ops.push_back(op);
        // Emptied from the back, so the end of the table becomes free and the length drops from 23
        // to 20, although slots 1 to 7 are empty too.
        for (const Op& op : deletes({22, 21, 20}, 20))
            c.ops.push_back(op);
        // Seven battles fit exactly into the gaps 1 to 7. If they were appended instead, the
        // length would be 27.
        c.ops.push_back({'S', 7, 20});
        c.ops.push_back({'D', 3, 20});
        cases.push_back(c);
    }
    {
        Case c{"only slot 0 left of length 12 gives 8", {{'S', 18, 18}}};
        for (const Op& op : deletes({1, 2, 3, 4, 5, 6, 7}, 18))
            c.ops.push_back(op);
        for (const Op& op : deletes({17, 16, 15, 14, 13, 12}, 12))
            c.ops.push_back(op);
        // These slots lie in front of slot 11, which is still in use, so emptying them does not
        // shorten the table.
        for (const Op& op : deletes({8, 9, 10}, 12))
            c.ops.push_back(op);
        // Now only slot 0 is in use. Cutting the empty end alone would give 1, but the length
        // stops at 8.
        c.ops.push_back({'D', 11, 8});
        cases.push_back(c);
    }

    for (const auto& c : cases)
    {
        // Each case counts on an empty table, so the battles of the case before it must go first.
        World::Reset();
        int made = 0;
        for (const Op& op : c.ops)
        {
            if (op.what == 'S')
            {
                for (int n = 0; n < op.value; ++n)
                {
                    // The world owns a stored battle and destroys it when its slot is deleted, so
                    // the test does not delete it. The running number tells the fake battles
                    // apart.
                    World::StoreBattle(new CFakeBattle(&battleLog, made++), BATTLE_KIND_SEA);
                }
            }
            else
            {
                World::DeleteBattle(static_cast<std::uint16_t>(op.value));
            }
            if (op.lengthAfter >= 0)
            {
                EXPECT_EQ(World::GetBattleCount(), op.lengthAfter) << c.name << ", after " << op.what << op.value;
            }
        }
    }
}

// GetSeaBattle answers only for kind 1 and GetBattle for kinds 1 and 2; a battle of kind 4 is
// stored but neither of them returns it. Each fake battle carries a number that it logs when it is
// destroyed.
TEST_F(WorldTablesTest, BattleSlotsAndKinds)
{
    std::vector<std::string>& log = battleLog;
    EXPECT_EQ(World::FindFreeBattleSlot(), 0);
    // Asking for a free slot has already created the table of 8 slots, although no battle is
    // stored yet.
    EXPECT_EQ(World::GetBattleCount(), 8);
    const std::uint16_t sea = World::StoreBattle(new CFakeBattle(&log, 1), 1);
    const std::uint16_t two = World::StoreBattle(new CFakeBattle(&log, 2), 2);
    const std::uint16_t landing = World::StoreBattle(new CFakeBattle(&log, 4), 4);
    EXPECT_NE(World::GetSeaBattle(sea), nullptr);
    EXPECT_NE(World::GetBattle(sea), nullptr);
    EXPECT_EQ(World::GetSeaBattle(two), nullptr);
    EXPECT_NE(World::GetBattle(two), nullptr);
    EXPECT_EQ(World::GetBattle(landing), nullptr);
    EXPECT_EQ(World::GetSeaBattle(landing), nullptr);
    // Slot 7 is inside the table but empty and 8 is just past its end; both give null.
    EXPECT_EQ(World::GetBattle(7), nullptr);
    EXPECT_EQ(World::GetBattle(8), nullptr);
    World::DeleteBattle(two);
    EXPECT_EQ(log, (std::vector<std::string>{"deleted 2"}));
    // Slots 3 to 7 are empty as well, but the search starts at the front and finds the gap at slot
    // 1.
    EXPECT_EQ(World::StoreBattle(new CFakeBattle(&log, 5), 1), two) << "the first empty slot is reused";
}

TEST_F(WorldTablesTest, ResetEmitsTheMarkerRemovalSignalOncePerMarker)
{
    for (int i = 0; i < 30; ++i)
    {
        ASSERT_EQ(World::AddSeamarker(), i);
    }
    EXPECT_EQ(World::GetSeamarkerTableSize(), 30);
    // New markers go to the front of the used chain, so its head is the last of the 30.
    EXPECT_EQ(World::GetSeamarkerUsedChain(), 29);

    std::map<std::uint16_t, int> removed;
    SigC::ScopedConnection c = SeamarkerHidden.connect([&removed](std::uint16_t id) { ++removed[id]; });
    World::Reset();
    // Ends the connection right after the reset, so that only signals sent by Reset are counted.
    c.disconnect();

    // Checked before the loop because reading a missing id through the map's brackets inserts it
    // with 0, and the size would no longer tell how many ids were signalled.
    ASSERT_EQ(removed.size(), 30u);
    for (int i = 0; i < 30; ++i)
    {
        EXPECT_EQ(removed[static_cast<std::uint16_t>(i)], 1) << "marker " << i;
    }
    EXPECT_EQ(World::GetSeamarkerTableSize(), 0);
    EXPECT_EQ(World::GetSeamarkerUsedChain(), 65535);
}

// Puts at least one record into each table it checks, resets the world and expects the sizes and
// chain heads of an empty one. The game time goes back to 0, while the year and the signal
// connections remain.
TEST_F(WorldTablesTest, ResetEmptiesEveryTableAndKeepsDateAndConnections)
{
    int deletedSignals = 0;
    SigC::ScopedConnection c = World::Signals().konvoiDeleted.connect([&](std::uint16_t) { ++deletedSignals; });
    World::SetGameTime(5000);
    World::SetYear(1600);
    AddTownAt(1, 2);
    World::AddHaendler();
    World::AddSchiff(0, 0, 0);
    World::AddKonvoi(1, 1, 255, 255, 65535, CONVOY_TRANSPORT);
    World::AddAutoorder();
    World::AddCaptain();
    World::AddNPC();
    World::StoreBattle(new CFakeBattle(nullptr, 0), 1);
    World::SetAlliance(0, 1, true);

    World::Reset();
    EXPECT_EQ(World::GetGameTime(), 0u);
    EXPECT_EQ(World::GetYear(), 1600) << "the date stays";
    EXPECT_TRUE(World::IsNewWorld());
    EXPECT_EQ(World::GetTownCount(), 0);
    EXPECT_EQ(World::GetHaendlerCount(), 0);
    EXPECT_EQ(World::GetHaendlerCapacity(), 0);
    EXPECT_EQ(World::GetSchiffTableSize(), 0);
    EXPECT_EQ(World::GetKonvoiTableSize(), 0);
    // A head of 0 with a table size of 0 still means an empty chain, since walks stop at an index
    // that is not below the table size.
    EXPECT_EQ(World::GetKonvoiFreeHead(), 0);
    EXPECT_EQ(World::GetTransportChain(), 65535);
    EXPECT_EQ(World::GetAutoorderTableSize(), 0);
    EXPECT_EQ(World::GetCaptainTableSize(), 0);
    EXPECT_EQ(World::GetNPCTableSize(), 0);
    EXPECT_EQ(World::GetBattleCount(), 0);
    EXPECT_FALSE(World::IsAllied(0, 1));

    // The counter was connected before the reset, which removed a transport convoy. A total of 1
    // therefore shows two things: Reset sends no deletion signal for that convoy, and the
    // connection still works afterwards.
    World::DeleteKonvoi(World::AddKonvoi(1, 1, 255, 255, 65535, CONVOY_CLONE));
    EXPECT_EQ(deletedSignals, 1) << "connections survive the reset";
    c.disconnect();
}

TEST_F(WorldTablesTest, ShipTypeAvailabilityByYear)
{
    struct Case
    {
        std::uint8_t type;
        std::uint16_t year;
        bool available;
    };
    // The limited types come in pairs, the last year without the type and the first year with it,
    // so a limit that is off by one fails. The last two rows are types that can be had in an early
    // year, one of them even in year 0.
    const Case cases[] = {
        {SCHIFF_KRIEGSFREGATTE, 1589, false},
        {SCHIFF_KRIEGSFREGATTE, 1590, true},
        {SCHIFF_LINIENSCHIFF, 1609, false},
        {SCHIFF_LINIENSCHIFF, 1610, true},
        {SCHIFF_HANDELSFLEUTE, 1629, false},
        {SCHIFF_HANDELSFLEUTE, 1630, true},
        {SCHIFF_PINASSE, 0, true},
        {SCHIFF_KANONENTURM, 1570, true},
    };
    for (const auto& c : cases)
    {
        World::SetYear(c.year);
        EXPECT_EQ(World::IsShipTypeAvailable(c.type), c.available) << int(c.type) << " in " << c.year;
    }
    // Three types are shown as another type, and the last line checks that a type without a
    // substitute maps to itself.
    EXPECT_EQ(World::MapShipTypeForDisplay(SCHIFF_KRIEGSFREGATTE), SCHIFF_KARACKE);
    EXPECT_EQ(World::MapShipTypeForDisplay(SCHIFF_HANDELSFLEUTE), SCHIFF_BARKE);
    EXPECT_EQ(World::MapShipTypeForDisplay(SCHIFF_RETTUNGSBOOT), SCHIFF_PINASSE);
    EXPECT_EQ(World::MapShipTypeForDisplay(SCHIFF_GALEONE), SCHIFF_GALEONE);
}

// Capacity and count are different things: the 129th trader extends the capacity by 16, from 128
// to 144, while the count is only 129.
TEST_F(WorldTablesTest, TradersGrowBy16AndKeepTheirOwnIndex)
{
    for (int i = 0; i < 129; ++i)
    {
        ASSERT_EQ(World::AddHaendler(), i);
    }
    EXPECT_EQ(World::GetHaendlerCapacity(), 144);
    for (int i = 0; i < 129; ++i)
    {
        EXPECT_EQ(World::GetHaendler(static_cast<std::uint16_t>(i))->ownIndex, i);
    }
    EXPECT_EQ(World::GetHaendler(129), nullptr) << "beyond the count is none even inside the capacity";
}

TEST_F(WorldTablesTest, TradingPostsPerTraderAndTown)
{
    const std::uint8_t town = AddTownAt(5, 5);
    const std::uint16_t player = World::AddHaendler(); // kind 0: a player's house
    const std::uint16_t house = World::AddHaendler();
    World::GetHaendler(house)->kind = 5;

    // With true as its last argument the call makes the post if the trader has none in this town.
    // The second call below must find that post and not make another.
    CKontor* playerPost = World::GetKontor(player, town, true);
    ASSERT_NE(playerPost, nullptr);
    const std::uint16_t playerIndex = playerPost->ownIndex;
    EXPECT_EQ(World::GetKontor(player, town, true)->ownIndex, playerIndex) << "an existing post is returned";
    EXPECT_EQ(World::GetKontorTableSize(), 192);

    // Made after the player's post and yet placed before it in the town's chain.
    const std::uint16_t housePost = World::AddKontor(house, town);
    // The player's post stays at the end of the town's chain.
    EXPECT_EQ(World::GetStadt(town)->firstKontor, housePost);
    EXPECT_EQ(World::GetKontorByIndex(housePost)->nextInTown, playerIndex);
    EXPECT_EQ(World::GetKontorByIndex(playerIndex)->nextInTown, 65535);
    EXPECT_EQ(World::GetKontor(house, town, false)->ownIndex, housePost);
    // Town 7 does not exist, so even a call that may create a post gives null. AddKontor reports a
    // trader that does not exist with 65535.
    EXPECT_EQ(World::GetKontor(house, 7, true), nullptr);
    EXPECT_EQ(World::AddKontor(99, town), 65535);
}

TEST_F(WorldTablesTest, AutomaticOrdersLeaveTheirChainOnce)
{
    const std::uint16_t k = World::AddKonvoi(1, 1, 255, 255, 65535, CONVOY_CLONE);
    CKonvoi& konvoi = *World::GetKonvoi(k);
    const std::uint16_t a = World::AddAutoorder();
    const std::uint16_t b = World::AddAutoorder();
    // AddAutoorder only hands out a record, so the test links the chain by hand: convoy to a, a to
    // b.
    konvoi.autoorder = a;
    World::GetAutoorder(a)->next = b;
    konvoi.autoRouteStart = 1234;

    World::DeleteAutoorder(b);
    EXPECT_EQ(World::GetAutoorder(a)->next, 65535);
    // Order b is already free and this must do nothing. The free chain then reads a, b, 2, which
    // is the order in which the last three calls get their indexes; a second link to b would break
    // it.
    World::DeleteAutoorder(b);
    // Order a is the first of the convoy's chain, so here the convoy's own link has to be cleared
    // and not the next field of another order.
    World::DeleteAutoorder(a);
    EXPECT_EQ(konvoi.autoorder, 65535);
    EXPECT_EQ(konvoi.autoRouteStart, 0xFFFFFFFFu) << "a convoy without orders resets its route fields";
    EXPECT_EQ(World::AddAutoorder(), a);
    EXPECT_EQ(World::AddAutoorder(), b);
    EXPECT_EQ(World::AddAutoorder(), 2);
}

TEST_F(WorldTablesTest, AlliancesDistancesAndTowns)
{
    World::SetAlliance(0, 3, true);
    EXPECT_TRUE(World::IsAllied(0, 3));
    EXPECT_TRUE(World::IsAllied(3, 0));
    // Overwrites the byte of one side only. The other side still carries the alliance, but a
    // one-sided entry does not count.
    World::GetNation(3)->relations[0] = 2;
    EXPECT_FALSE(World::IsAllied(0, 3)) << "both bytes must carry the bit";
    EXPECT_FALSE(World::IsAllied(0, 4));
    // Nothing is checked afterwards; the call just has to cope with a number that has no nation
    // behind it.
    World::SetAlliance(0, 4, true);

    AddTownAt(100, 100);
    AddTownAt(200, 300);
    // One row per town: 0 to 0, 0 to 1, 1 to 0, 1 to 1. Both towns have to exist before the matrix
    // is set, and a pair with the missing town 2 gives distance 0.
    const std::uint16_t matrix[] = {0, 17, 17, 0};
    World::SetTownDistances(matrix);
    EXPECT_EQ(World::GetTownDistance(0, 1), 17);
    EXPECT_EQ(World::GetTownDistance(1, 1), 0);
    EXPECT_EQ(World::GetTownDistance(1, 2), 0);
    EXPECT_EQ(World::FindTownAt(200, 300), 1);
    EXPECT_EQ(World::FindTownAt(200, 301), 255);

    std::uint16_t word = 0x1234;
    PackIndexWord(word, 0xAB);
    // The new byte replaces the high half of the word and the low half 0x34 stays.
    EXPECT_EQ(word, 0xAB34);
    EXPECT_TRUE(GetAutoRouteFlag());
}

// A trader's nation determines its place in the nation's chain and the flag of its convoys.
// Buccaneer convoys are chained at the nation directly, through its firstKonvoi.
TEST_F(WorldTablesTest, TradersAndBuccaneersChangeNation)
{
    const std::uint16_t a = World::AddHaendler();
    const std::uint16_t b = World::AddHaendler();
    World::GetHaendler(a)->kind = 5;
    const std::uint16_t k = World::AddKonvoi(1, 1, 255, static_cast<std::uint8_t>(a), 65535, CONVOY_PLAYER);
    EXPECT_EQ(World::GetKonvoi(k)->owner, a);
    EXPECT_EQ(World::GetKonvoi(k)->flagNation, 255) << "a computer house without nation yet";
    EXPECT_EQ(World::GetHaendler(a)->firstKonvoi, k);

    // Trader a joins first and b goes in front of it, so nation 2 reads b, a. The same call passes
    // the new nation on to the convoy a already owns.
    World::SetHaendlerNation(a, 2, false);
    World::SetHaendlerNation(b, 2, false);
    EXPECT_EQ(World::GetNation(2)->firstHaendler, b);
    EXPECT_EQ(World::GetHaendler(b)->nextOfNation, a);
    EXPECT_EQ(World::GetKonvoi(k)->flagNation, 2);
    EXPECT_EQ(World::GetKonvoi(k)->kind, CONVOY_AI_TRADER) << "kind 1 becomes kind 2";

    World::SetHaendlerNation(a, 1, false);
    EXPECT_EQ(World::GetNation(2)->firstHaendler, b);
    EXPECT_EQ(World::GetHaendler(b)->nextOfNation, 65535) << "a left nation 2's chain";
    EXPECT_EQ(World::GetNation(1)->firstHaendler, a);
    // There are chains for nations 0 to 3 only, so the call is refused and a stays with nation 1.
    World::SetHaendlerNation(a, 4, false);
    EXPECT_EQ(World::GetHaendler(a)->homeNation, 1) << "no nation 4";

    const std::uint16_t buccaneer = World::AddKonvoi(1, 1, 255, 255, 65535, CONVOY_BUCCANEER);
    World::SetConvoyNation(buccaneer, 3);
    EXPECT_EQ(World::GetNation(3)->firstKonvoi, buccaneer);
    World::SetConvoyNation(buccaneer, 0);
    EXPECT_EQ(World::GetNation(3)->firstKonvoi, 65535);
    EXPECT_EQ(World::GetNation(0)->firstKonvoi, buccaneer);
    EXPECT_EQ(World::GetKonvoi(buccaneer)->flagNation, 0);
    World::DeleteKonvoi(buccaneer);
    EXPECT_EQ(World::GetNation(0)->firstKonvoi, 65535) << "deletion leaves the nation's chain";
    // Convoy k became kind 2 above. Its nation may change, but it must not be linked into nation
    // 3's chain.
    World::SetConvoyNation(k, 3);
    EXPECT_EQ(World::GetNation(3)->firstKonvoi, 65535) << "only kind-4 convoys have a nation chain";
}

// The convoy's captain and its captives go back to the captain table with it.
TEST_F(WorldTablesTest, DeletingAConvoyReleasesItsCaptainAndCaptives)
{
    const std::uint16_t k = World::AddKonvoi(0, 0, 255, 255, 65535, CONVOY_MISSION);
    CKonvoi& c = *World::GetKonvoi(k);
    const std::uint16_t captain = World::AddCaptain();
    // The link goes both ways, the captain naming the convoy and the convoy naming the captain, as
    // it would for a captain on board.
    World::GetCaptain(captain)->SetConvoy(k);
    c.captain = captain;
    std::vector<std::uint16_t> captives;
    for (int i = 0; i < 2; ++i)
    {
        const std::uint16_t p = World::AddCaptain();
        CCaptain& prisoner = *World::GetCaptain(p);
        prisoner.nation = static_cast<std::uint8_t>(i);
        prisoner.SetConvoy(k);
        // Puts each captive in front of the one before, so the deletion has to follow next to
        // reach the first one made.
        prisoner.next = c.firstCaptive;
        c.firstCaptive = p;
        captives.push_back(p);
    }
    World::DeleteKonvoi(k);
    EXPECT_TRUE(World::IsKonvoiFree(k));
    EXPECT_EQ(World::GetLiveCaptain(captain), nullptr);
    for (std::uint16_t p : captives)
    {
        EXPECT_EQ(World::GetLiveCaptain(p), nullptr);
    }
    // The released records are handed out again before the table grows.
    const std::uint16_t size = World::GetCaptainTableSize();
    // One captain and two captives were released. Three new captains use up exactly those records,
    // so a single one that was not freed would make the table grow or take a spare slot.
    for (int i = 0; i < 3; ++i)
    {
        World::AddCaptain();
    }
    EXPECT_EQ(World::GetCaptainTableSize(), size);
}

TEST_F(WorldTablesTest, DeletingAnOwnedConvoyLeavesTheOwnersChain)
{
    const std::uint16_t trader = World::AddHaendler(); // a player's house
    const auto owner = static_cast<std::uint8_t>(trader);
    const std::uint16_t a = World::AddKonvoi(1, 1, 255, owner, 65535, CONVOY_PLAYER);
    const std::uint16_t b = World::AddKonvoi(2, 2, 255, owner, 65535, CONVOY_PLAYER);
    const std::uint16_t c = World::AddKonvoi(3, 3, 255, owner, 65535, CONVOY_PLAYER);
    EXPECT_EQ(World::GetKonvoi(a)->flagNation, 5) << "a player's convoy shows the player's flag";
    EXPECT_EQ(World::GetHaendler(trader)->firstKonvoi, c);

    // The owner's chain reads c, b, a, so b is taken from the middle and c must then point to a.
    World::DeleteKonvoi(b);
    std::vector<std::uint16_t> chain;
    for (std::uint16_t k = World::GetHaendler(trader)->firstKonvoi; k < World::GetKonvoiTableSize();
         k = World::GetKonvoi(k)->nextOfOwner)
    {
        chain.push_back(k);
    }
    EXPECT_EQ(chain, (std::vector<std::uint16_t>{c, a}));
    EXPECT_EQ(World::GetKonvoi(b)->owner, 255);
    EXPECT_TRUE(World::IsKonvoiFree(b));
}

TEST_F(WorldTablesTest, TownsMoveBetweenNationChains)
{
    const std::uint8_t a = AddTownAt(1, 1);
    const std::uint8_t b = AddTownAt(2, 2);
    const std::uint8_t c = AddTownAt(3, 3);
    World::MoveTownToNation(a, 1);
    World::MoveTownToNation(b, 1);
    World::MoveTownToNation(c, 1);
    // Walks one nation's towns from firstTown through nextOfNation, and stops at an index that is
    // not below the town count.
    auto chainOf = [](std::uint8_t nation)
    {
        std::vector<int> chain;
        for (std::uint8_t t = World::GetNation(nation)->firstTown; t < World::GetTownCount();
             t = World::GetStadt(t)->nextOfNation)
        {
            chain.push_back(t);
        }
        return chain;
    };
    EXPECT_EQ(chainOf(1), (std::vector<int>{c, b, a}));

    // Town b leaves the middle of nation 1's chain and must show up in nation 2's chain only.
    World::MoveTownToNation(b, 2);
    EXPECT_EQ(chainOf(1), (std::vector<int>{c, a}));
    EXPECT_EQ(chainOf(2), (std::vector<int>{b}));
    EXPECT_EQ(World::GetStadt(b)->nation, 2);
    World::MoveTownToNation(c, 4);
    EXPECT_EQ(chainOf(1), (std::vector<int>{a}));
    EXPECT_EQ(World::GetStadt(c)->nation, 4) << "nation 4 is stored but has no chain";

    World::GetStadt(a)->SetSituationFlags(STADT_SITUATION_COLONIAL);
    World::GetStadt(c)->SetSituationFlags(STADT_SITUATION_COLONIAL | STADT_SITUATION_KNOWN);
    EXPECT_EQ(World::CountTownsWithFlag0(), 2);
    // Changing the nation must not lose the situation flags the town already has.
    World::MoveTownToNation(c, 0);
    EXPECT_NE(World::GetStadt(c)->situation & STADT_SITUATION_KNOWN, 0u) << "bit 15 follows the flags";
}

// Protects the order table: a convoy link to an order already on the free chain must neither hang the deletion
// nor survive into the slot's next convoy, where deleting it would take someone else's order.
TEST_F(WorldTablesTest, AStaleOrderLinkIsDroppedNotFollowed)
{
    const std::uint16_t k = World::AddKonvoi(1, 1, 255, 255, 65535, CONVOY_CLONE);
    const std::uint16_t order = World::AddAutoorder();
    World::DeleteAutoorder(order);
    // Plants the stale link by hand: the order is on the free chain while the convoy still names
    // it. Following it would run on into the free orders.
    World::GetKonvoi(k)->autoorder = order;
    World::DeleteKonvoi(k);
    EXPECT_EQ(World::GetKonvoi(k)->autoorder, 65535);

    // Plants the link again, this time in a free slot, so that AddKonvoi and not the deletion has
    // to clear it.
    World::GetKonvoi(k)->autoorder = order;
    ASSERT_EQ(World::AddKonvoi(1, 1, 255, 255, 65535, CONVOY_CLONE), k);
    EXPECT_EQ(World::GetKonvoi(k)->autoorder, 65535);
    EXPECT_EQ(World::AddAutoorder(), order) << "the free order is still free, once";
    EXPECT_NE(World::AddAutoorder(), order);
}

namespace
{
// The log book and the world generator are the process's: a test of the pirate's credit puts both back.
class LostPirateCreditTest : public WorldTestBase
{
protected:
    // The generator is copied only after the base fixture is set up, and the log book starts empty
    // so that any news found later comes from the test itself.
    void SetUp() override
    {
        WorldTestBase::SetUp();
        m_random = SimRandom::GetWorld();
        CNachrichtenListe::Get().Reset();
    }
    void TearDown() override
    {
        // Undoes the changes before the base fixture is taken down, in the reverse order of SetUp.
        CNachrichtenListe::Get().Reset();
        SimRandom::GetWorld() = m_random;
        WorldTestBase::TearDown();
    }

    SimRandom m_random;
};

// Two generators count as equal when their state words and the number of unused values agree, so
// they would go on with the same numbers. One extra draw is enough to make them differ.
// GetStateWords is called once for the begin and once for the end, so it has to refer to the same
// container both times.
bool SameGenerator(const SimRandom& a, const SimRandom& b)
{
    return a.GetUnusedCount() == b.GetUnusedCount() &&
           std::equal(a.GetStateWords().begin(), a.GetStateWords().end(), b.GetStateWords().begin());
}
} // namespace

// A notorious pirate that leaves the sea with nobody credited goes on the account of house r mod the town count,
// r from the world generator, and every player reads of it; one already credited, a house's own or one without a
// report is deleted with nothing more.
TEST_F(LostPirateCreditTest, AnUncreditedNotoriousPirateIsCreditedToAHouseWhenItIsDeleted)
{
    const struct
    {
        const char* what;
        std::uint8_t towns;
        std::uint8_t houses;     // house 0 is the player's, the others computer houses
        std::uint8_t report;     // the captain's report number; 255 for no captain
        std::uint8_t creditedTo; // the record's trader before the deletion
        bool owned;
        // 254 is a marker of this table: it stands for the house that the draw names and is
        // replaced below. 255 means credited to nobody.
        std::uint8_t wantCredit; // the record's trader after it
        bool wantDraw;
    } cases[] = {
        {"one town: house 0", 1, 1, 2, 255, false, 0, true},
        {"five towns: house r mod 5", 5, 5, 7, 255, false, 254, true},
        {"the drawn house does not exist", 3, 1, 2, 255, false, 255, true},
        {"already credited", 1, 1, 2, 0, false, 0, false},
        {"a house's own", 1, 1, 2, 255, true, 255, false},
        {"no report of its own", 1, 1, 20, 255, false, 255, false},
        {"no captain", 1, 1, 255, 255, false, 255, false},
        {"no towns", 0, 1, 2, 255, false, 255, false},
    };
    CFakeTextApplication texts;
    for (const auto& c : cases)
    {
        World::Reset();
        CNachrichtenListe::Get().Reset();
        SimRandom::GetWorld().Seed(11);
        if (c.towns == 3)
        {
            // A seed whose first draw names house 2 of the three.
            for (std::uint32_t seed = 12;; ++seed)
            {
                SimRandom probe;
                probe.Seed(seed);
                if (probe.Next() % 3 == 2)
                {
                    SimRandom::GetWorld().Seed(seed);
                    break;
                }
            }
        }
        for (std::uint8_t t = 0; t < c.towns; ++t)
            World::AddStadt(new CStadt());
        for (std::uint8_t h = 0; h < c.houses; ++h)
        {
            CHaendler& house = *World::GetHaendler(World::AddHaendler());
            house.kind = h == 0 ? HAENDLER_KIND_PLAYER : HAENDLER_KIND_NATION_HOUSE;
            // Gives the houses the nations 2, 3, 0, 1, 2. With the names counted up as well, the
            // news text shows which house was credited.
            house.homeNation = static_cast<std::uint8_t>((h + 2) % 4);
            house.firstName = static_cast<std::uint8_t>(5 + h);
            house.familyName = static_cast<std::uint8_t>(7 + h);
        }
        const std::uint16_t k = World::AddKonvoi(10, 10, 255, c.owned ? 0 : 255, 65535, CONVOY_UNIQUE_PIRATE);
        if (c.report != 255)
        {
            const std::uint16_t captain = World::AddCaptain();
            // The captain's familyName carries the report number for this kind of convoy, which is
            // how the deletion finds the record to credit.
            World::GetCaptain(captain)->familyName = c.report;
            World::GetCaptain(captain)->SetConvoy(k);
            World::GetKonvoi(k)->captain = captain;
        }
        // Report numbers 20 and 255 have no record of their own. Record 2 is watched instead and
        // must stay as it was.
        const std::uint8_t report = c.report < 20 ? c.report : 2;
        World::GetUPReportRecord(report)->trader = c.creditedTo;
        // Copied before the deletion and moved on by one draw only where one is expected.
        // Comparing it with the world's generator afterwards proves the number of draws as well as
        // the house.
        SimRandom expected = SimRandom::GetWorld();
        const std::uint8_t drawn =
            c.wantDraw && c.towns != 0 ? static_cast<std::uint8_t>(expected.Next() % c.towns) : 0;
        const std::uint8_t want = c.wantCredit == 254 ? drawn : c.wantCredit;

        World::DeleteKonvoi(k);
        EXPECT_TRUE(World::IsKonvoiFree(k)) << c.what;
        EXPECT_TRUE(SameGenerator(SimRandom::GetWorld(), expected)) << c.what << ": one draw or none";
        EXPECT_EQ(World::GetUPReportRecord(report)->trader, want) << c.what;
        const CNachricht* news = CNachrichtenListe::Get().GetRecord(World::GetHaendler(0)->logBookHead);
        // News is due only when the record changes. For example 255 to 0 is a new credit, while 0
        // to 0 or 255 to 255 is none.
        const bool credited = want != c.creditedTo;
        // Asserted because the lines below use the news record, which is null when the player's
        // log book is empty.
        ASSERT_EQ(news != nullptr, credited) << c.what << ": the players read of a new credit only";
        if (!credited)
            continue;
        const CHaendler& house = *World::GetHaendler(want);
        std::u16string body, sender;
        news->FormatText(body);
        news->FormatSender(sender);
        EXPECT_EQ(news->type, 306) << c.what;
        // The sender is a text chosen by the house's nation: house 0 has nation 2, so 6222 + 2 =
        // 6224.
        EXPECT_EQ(sender, FakeText(6222 + house.homeNation)) << c.what;
        // For the one-town case, with report 2, first name 5 and family name 7, the expected text
        // is T4486(T6441(),T6674(),T7065(),T6248()).
        EXPECT_EQ(body, CFakeTextApplication::Ascii("T4486(T" + std::to_string(6439 + report) + "(),T6674(),T" +
                                                    std::to_string(7060 + house.firstName) + "(),T" +
                                                    std::to_string(6241 + house.familyName) + "())"))
            << c.what;
    }
}
