/*
 * Exercises sea battles from their creation to their dissolution, checking battle state, the two
 * parties, the convoys on the chart and what the local trader is told. The fixture creates a human
 * and a computer trader and makes the human one local; CBattleNetGame records the notifications,
 * messages and pauses that follow. Many tests begin with the same hunted encounter, then send
 * player decisions to the SeaBattle or force its state to reach a later phase directly. Tests that
 * run several scenarios call World::Reset and then SetUp before each new one, because traders,
 * convoys and battles live in the shared World.
 */
#include "BattleTestSupport.h"
#include "HarbourListHead.h"
#include "MissionEvent.h"
#include "SeaListHead.h"
#include "Stadt.h"

#include <string>

namespace
{
class SeaBattleTest : public BattleTestBase
{
protected:
    // Tests also call this directly after World::Reset, so it has to reassign both trader indices
    // and the local trader each time. It does not clear what net has recorded; a test that counts
    // notifications after a rebuild empties that list itself.
    void SetUp() override
    {
        BattleTestBase::SetUp();
        player = AddTrader(0);
        computer = AddTrader(1);
        net.SetLocalTraderIndex(player);
    }

    // The player's convoy hunted by a computer house's: an encounter that needs no order of the hunter.
    std::uint16_t Hunted(std::uint16_t* mine = nullptr, std::uint16_t* theirs = nullptr)
    {
        const std::uint16_t m = AddConvoy(player, {SCHIFF_FREGATTE, SCHIFF_BRIGG});
        const std::uint16_t t = AddConvoy(computer, {SCHIFF_BRIGG}, 520, 510, CONVOY_AI_TRADER);
        // Makes the computer convoy the hunter of the player's convoy, which is what lets the
        // encounter start without an order.
        World::GetKonvoi(t)->followTarget = m;
        if (mine != nullptr)
            *mine = m;
        if (theirs != nullptr)
            *theirs = t;
        // The first argument is the attacker, the second the defender, and 65535 as the third
        // means no town is involved. The out parameters are already filled here, so they hold
        // usable convoy indices even when no battle comes about.
        return World::CreateSeaBattle(t, m, 65535);
    }

    // Being at sea takes both the state and a place in the sea list, since entering a battle
    // changes the one and unlinks the other. Checking both catches a refused battle that put back
    // only half. The index must belong to an existing convoy, as the result of the lookup is
    // dereferenced unchecked.
    static bool AtSea(std::uint16_t konvoi)
    {
        const CKonvoi* c = World::GetKonvoi(konvoi);
        return c->state == AUF_SEE && c->prevInList != nullptr;
    }

    CBattleNetGame net;
    std::uint8_t player = 0, computer = 0;
};
} // namespace

TEST_F(SeaBattleTest, TwoComputerConvoysLeaveNoBattleBehind)
{
    const std::uint16_t a = AddConvoy(computer, {SCHIFF_BRIGG}, 500, 500, CONVOY_PIRATE);
    const std::uint16_t b = AddConvoy(computer, {SCHIFF_FLEUTE}, 510, 500, CONVOY_AI_TRADER);
    EXPECT_EQ(World::CreateSeaBattle(a, b, 65535), World::None16);
    EXPECT_EQ(World::GetBattleCount(), 0);
    // The start state is global and reads 2 after a successful creation, so 0 shows that the
    // refused encounter did not leave a start pending.
    EXPECT_EQ(BattleStartState, 0);
}

TEST_F(SeaBattleTest, APlayerWhoDecidesElsewhereIsNotDrawnIn)
{
    // This battle still waits for the player's opening decision, which is why every later
    // encounter of the same player has to be refused.
    const std::uint16_t first = Hunted();
    ASSERT_NE(first, World::None16);
    const std::uint16_t second = AddConvoy(player, {SCHIFF_PINASSE}, 900, 900);
    const std::uint16_t other = AddConvoy(computer, {SCHIFF_BRIGG}, 905, 900, CONVOY_PIRATE);
    World::GetKonvoi(other)->followTarget = second;
    EXPECT_EQ(World::CreateSeaBattle(other, second, 65535), World::None16) << "as defender";
    // Checked after each refusal, because the next attempt with swapped roles only means something
    // if both convoys are back on the chart.
    EXPECT_TRUE(AtSea(second));
    EXPECT_TRUE(AtSea(other));
    EXPECT_EQ(World::CreateSeaBattle(second, other, 65535), World::None16) << "as attacker";
    EXPECT_TRUE(AtSea(second));
    EXPECT_TRUE(AtSea(other));
    EXPECT_EQ(World::GetBattleEntry(1), nullptr);
    EXPECT_NE(World::GetSeaBattle(first), nullptr);
}

// Pins the two ways of numbering the sides. parties and choice are indexed with the player at 0
// even when he is attacked, while the GetParty functions count by role, with the attacker first;
// firstParty links the two.
TEST_F(SeaBattleTest, AHuntedPlayersShipsAreTheSecondSide)
{
    std::uint16_t mine = 0, theirs = 0;
    const std::uint16_t slot = Hunted(&mine, &theirs);
    ASSERT_NE(slot, World::None16);
    SeaBattle& b = *Battle(slot);
    EXPECT_EQ(b.parties[0], mine) << "party 0 is the player's";
    EXPECT_EQ(b.parties[1], theirs);
    EXPECT_EQ(b.firstParty, 1);
    EXPECT_EQ(b.GetFirstPartyTrader(), computer);
    EXPECT_EQ(b.GetSecondPartyTrader(), player);
    // With firstParty 1, role 0 maps to parties[1], the hunter, and role 1 maps to index 0, so
    // GetPartyChoice(1) reads choice[0], which is 1.
    EXPECT_EQ(b.GetPartyConvoy(0), theirs);
    EXPECT_EQ(b.GetPartyChoice(1), 1);
    // 1 marks a decision still to be made and 2 one that is not awaited, so the battle waits for
    // the player alone.
    EXPECT_EQ(b.choice[0], 1);
    EXPECT_EQ(b.choice[1], 2);
    EXPECT_EQ(b.onePlayer, 1);
    EXPECT_EQ(b.GetState(), SEABATTLE_STATE_WAITING);
    EXPECT_EQ(b.battleIndex, slot);
    EXPECT_EQ(b.x, FixedPoint16::FromInt(520)) << "at the attacker's whole position";
    EXPECT_EQ(b.listenerX, 4000);
    ASSERT_EQ(net.notifications.size(), 1u);
    // The kind depends on the local trader's role: 37 when a computer convoy attacks him, 38 when
    // he attacks one, 36 when another player attacks him.
    EXPECT_EQ(net.notifications[0], (CBattleNetGame::Sent{37, slot, theirs, 0, 0}));
    ASSERT_EQ(net.messages.size(), 1u);
    EXPECT_EQ(net.messages[0].kind, 1);
    EXPECT_EQ(net.messages[0].a, player);
    EXPECT_EQ(net.messages[0].b, 500u);
    // A convoy in battle changes state and leaves the sea list, and the battle itself takes a
    // place on that list instead.
    EXPECT_EQ(World::GetKonvoi(mine)->state, SEESCHLACHT);
    EXPECT_EQ(World::GetKonvoi(mine)->prevInList, nullptr) << "off the chart";
    EXPECT_EQ(World::GetKonvoi(theirs)->state, SEESCHLACHT);
    EXPECT_EQ(BattleStartState, 2);
    EXPECT_EQ(net.pauses, 1);
    EXPECT_NE(b.prevInList, nullptr) << "the battle is on the sea list";
}

TEST_F(SeaBattleTest, AnEncounterAtSeaAndANetworkGameThatRunsOn)
{
    // Must be set before the battle is created, because the decision to pause falls during
    // creation; in the fixture's default mode the same call pauses once.
    net.SetSessionMode(2);
    const std::uint16_t mine = AddConvoy(player, {SCHIFF_FREGATTE});
    const std::uint16_t theirs = AddConvoy(computer, {SCHIFF_BRIGG}, 520, 510, CONVOY_AI_TRADER);
    const std::uint16_t slot = World::CreateSeaBattle(mine, theirs, 65535);
    ASSERT_NE(slot, World::None16);
    EXPECT_EQ(Battle(slot)->firstParty, 0);
    ASSERT_EQ(net.notifications.size(), 1u);
    EXPECT_EQ(net.notifications[0], (CBattleNetGame::Sent{38, slot, theirs, 0, 0}));
    EXPECT_EQ(net.pauses, 0) << "a network game is not paused";
}

// A town has no convoy of its own, so creating the battle builds one: one tower ship per strength
// level, with the town's nation as its flag and no owning trader.
TEST_F(SeaBattleTest, ATownOfLevelFourDefendsWithFourTowers)
{
    const std::uint8_t town = AddTownAt(300, 300);
    World::GetStadt(town)->strengthLevel = 4;
    World::GetStadt(town)->nation = 2;
    const std::uint16_t mine = AddConvoy(player, {SCHIFF_FREGATTE}, 310, 300);
    // With 65535 as defender and a valid town index, the town itself becomes the opponent.
    const std::uint16_t slot = World::CreateSeaBattle(mine, 65535, town);
    ASSERT_NE(slot, World::None16);
    SeaBattle& b = *Battle(slot);
    EXPECT_TRUE(b.IsTownBattle());
    EXPECT_EQ(b.GetViewRange(), 4000);
    EXPECT_EQ(b.listenerY, 2000);
    const CKonvoi* towers = World::GetLiveKonvoi(b.parties[1]);
    ASSERT_NE(towers, nullptr);
    EXPECT_EQ(towers->kind, CONVOY_TOWN);
    EXPECT_EQ(towers->owner, World::None8);
    EXPECT_EQ(towers->flagNation, 2);
    EXPECT_EQ(towers->state, SEESCHLACHT);
    EXPECT_NE(towers->captain, World::None16);
    const std::vector<CSchiff*> ships = towers->GetShips();
    ASSERT_EQ(ships.size(), 4u);
    for (const CSchiff* s : ships)
    {
        EXPECT_EQ(s->type, SCHIFF_KANONENTURM);
        EXPECT_EQ(s->cannons, 1);
    }
    ASSERT_EQ(net.notifications.size(), 1u);
    EXPECT_EQ(net.notifications[0].kind, 47);
    EXPECT_EQ(net.notifications[0].b, town);
}

TEST_F(SeaBattleTest, AFailedTownSetUpLeavesNoDefenceBehind)
{
    // Leaves the player with an undecided battle, so the attack on the town below must be refused,
    // and any defence built for it must be removed again.
    ASSERT_NE(Hunted(), World::None16);
    const std::uint8_t town = AddTownAt(300, 300);
    World::GetStadt(town)->strengthLevel = 3;
    const std::uint16_t second = AddConvoy(player, {SCHIFF_PINASSE}, 310, 300);
    // Taken before the attempt, so that the last check can show the table did not grow.
    const std::uint16_t konvoiSlots = World::GetKonvoiTableSize();
    EXPECT_EQ(World::CreateSeaBattle(second, 65535, town), World::None16);
    EXPECT_TRUE(AtSea(second));
    // The size check alone would miss a defence convoy left in a reused slot, so every entry is
    // inspected; null stands for an entry with no live convoy.
    for (std::uint16_t k = 0; k < World::GetKonvoiTableSize(); ++k)
    {
        const CKonvoi* c = World::GetLiveKonvoi(k);
        EXPECT_TRUE(c == nullptr || c->kind != CONVOY_TOWN) << "defence convoy " << k << " stayed";
    }
    for (std::uint16_t s = 0; s < World::GetSchiffTableSize(); ++s)
    {
        const CSchiff* ship = World::GetLiveSchiff(s);
        EXPECT_TRUE(ship == nullptr || ship->type != SCHIFF_KANONENTURM) << "tower " << s << " stayed";
    }
    EXPECT_EQ(World::GetKonvoiTableSize(), konvoiSlots);
}

// Each case runs one action against a freshly hunted battle and compares the resulting state and
// the notification sent, if there is one.
TEST_F(SeaBattleTest, OpeningDecisionsAndCommands)
{
    // From the hunted set-up (state 0), one decision or command.
    const struct
    {
        const char* what;
        std::function<void(SeaBattle&)> act;
        int state;
        // 0 means that no notification at all may be sent, not that one of kind 0 is expected.
        std::uint8_t notification;
    } cases[] = {
        {"fight", [this](SeaBattle& b) { b.HandleOpeningChoice(player, 1); }, SEABATTLE_STATE_SELECT, 41},
        {"hail", [this](SeaBattle& b) { b.HandleOpeningChoice(player, 3); }, SEABATTLE_STATE_NEWS, 40},
        {"keep out", [this](SeaBattle& b) { b.HandleOpeningChoice(player, 2); }, SEABATTLE_STATE_DISSOLVED, 0},
        {"unknown", [this](SeaBattle& b) { b.HandleOpeningChoice(player, 7); }, SEABATTLE_STATE_WAITING, 0},
        {"give up at sea", [this](SeaBattle& b) { b.HandleOpeningChoice(player, 9); }, SEABATTLE_STATE_WAITING, 0},
        {"71 while waiting", [this](SeaBattle& b) { b.Continue(player); }, SEABATTLE_STATE_DISSOLVED, 0},
        {"71 after a failed escape",
         [this](SeaBattle& b)
         {
             // Forced, because whether an escape fails hangs on the game time. Continuing from
             // here leads into the selection with notification 41, just as choosing to fight does.
             b.state = 1;
             b.Continue(player);
         },
         SEABATTLE_STATE_SELECT, 41},
        {"71 with news",
         [this](SeaBattle& b)
         {
             b.state = 2;
             b.Continue(player);
         },
         SEABATTLE_STATE_DISSOLVED, 0},
        {"71 while selecting",
         [this](SeaBattle& b)
         {
             // Unlike after a failed escape, continuing here does not move the battle forward but
             // dissolves it.
             b.state = 3;
             b.Continue(player);
         },
         SEABATTLE_STATE_DISSOLVED, 0},
        {"71 raiding",
         [this](SeaBattle& b)
         {
             b.state = 8;
             b.Continue(player);
         },
         SEABATTLE_STATE_DISSOLVED, 0},
        {"71 ended",
         [this](SeaBattle& b)
         {
             b.state = 12;
             b.Continue(player);
         },
         SEABATTLE_STATE_DISSOLVED, 0},
        {"72 out of state 0",
         [this](SeaBattle& b)
         {
             // An accepted fight decision would send 41, so the missing notification shows that
             // the choice was ignored and not merely repeated.
             b.state = 3;
             b.HandleOpeningChoice(player, 1);
         },
         SEABATTLE_STATE_SELECT, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The actions capture the fixture and not the trader index, so they read the player value
        // that this SetUp assigns.
        World::Reset();
        SetUp();
        const std::uint16_t slot = Hunted();
        ASSERT_NE(slot, World::None16);
        SeaBattle& b = *Battle(slot);
        // Drops the notification sent when the battle was created, leaving only those caused by
        // the action.
        net.notifications.clear();
        c.act(b);
        EXPECT_EQ(b.GetState(), c.state);
        if (c.notification != 0)
        {
            ASSERT_EQ(net.notifications.size(), 1u);
            EXPECT_EQ(net.notifications[0].kind, c.notification);
            EXPECT_EQ(net.notifications[0].a, slot);
        }
        else
        {
            EXPECT_TRUE(net.notifications.empty());
        }
        // The hunted battle starts with firstParty 1, the computer; deciding to fight switches it
        // to 0, so the player now holds the attacker's role.
        if (std::string(c.what) == "fight")
        {
            EXPECT_EQ(b.firstParty, 0) << "the player who fights is the aggressor";
        }
    }
}

// With two human parties, both opening decisions are needed before the selection begins. From
// there a ship chosen by one player and a step do not start the fight, and a Continue from either
// party's trader, here the other one, dissolves the battle.
TEST_F(SeaBattleTest, TwoPlayersWaitInSelectionUntilCommand71)
{
    const std::uint8_t other = AddTrader(0);
    const std::uint16_t mine = AddConvoy(player, {SCHIFF_FREGATTE});
    const std::uint16_t theirs = AddConvoy(other, {SCHIFF_BRIGG}, 510, 500);
    const std::uint16_t slot = World::CreateSeaBattle(theirs, mine, 65535);
    ASSERT_NE(slot, World::None16);
    SeaBattle& b = *Battle(slot);
    EXPECT_EQ(b.onePlayer, 0);
    EXPECT_EQ(b.choice, (std::array<std::uint8_t, 2>{1, 1}));
    ASSERT_EQ(net.notifications.size(), 1u) << "only the local player is told";
    EXPECT_EQ(net.notifications[0], (CBattleNetGame::Sent{36, slot, theirs, 0, 0}));
    EXPECT_EQ(net.messages.size(), 1u) << "the attacking player's message";
    b.HandleOpeningChoice(player, 1);
    EXPECT_EQ(b.GetState(), SEABATTLE_STATE_WAITING) << "waits for the other player";
    b.HandleOpeningChoice(other, 1);
    EXPECT_EQ(b.GetState(), SEABATTLE_STATE_SELECT);
    b.ChooseShip(player, ShipIndex(World::GetKonvoi(mine)->GetShips()[0]));
    b.Step(5);
    EXPECT_EQ(b.GetState(), SEABATTLE_STATE_SELECT) << "the fight never starts";
    b.Continue(other);
    EXPECT_EQ(b.GetState(), SEABATTLE_STATE_DISSOLVED);
}

TEST_F(SeaBattleTest, ChoosingAShip)
{
    std::uint16_t mine = 0, theirs = 0;
    const std::uint16_t slot = Hunted(&mine, &theirs);
    SeaBattle& b = *Battle(slot);
    b.HandleOpeningChoice(player, 1);
    // A valid ship index, but from the opponent's convoy. It is ignored, unlike an index outside
    // the ship table, which dissolves the battle during the selection.
    const std::uint16_t enemy = ShipIndex(World::GetKonvoi(theirs)->GetShips()[0]);
    b.ChooseShip(player, enemy);
    EXPECT_EQ(b.GetState(), SEABATTLE_STATE_SELECT);
    EXPECT_EQ(b.chosenShip[0], 65535);
    b.ChooseShip(computer, enemy);
    EXPECT_EQ(b.chosenShip[0], 65535) << "a trader who does not own party 0 is ignored";
    const std::vector<CSchiff*> own = World::GetKonvoi(mine)->GetShips();
    // A flag left on a ship that will not be chosen, so that the test also proves the choice
    // clears it.
    own[1]->fullCrew = true;
    own[0]->crew = 33;
    own[0]->cannons = 7;
    b.ChooseShip(player, ShipIndex(own[0]));
    EXPECT_EQ(b.GetState(), SEABATTLE_STATE_RUNNING);
    EXPECT_EQ(b.chosenShip[0], ShipIndex(own[0]));
    EXPECT_TRUE(own[0]->fullCannons && own[0]->fullCrew);
    EXPECT_FALSE(own[1]->fullCannons || own[1]->fullCrew);
    EXPECT_EQ(b.chosenShipCannons[0], own[0]->cannons);
    EXPECT_EQ(b.chosenShipCrew[0], own[0]->crew);
    // The table size is the first index past the end, so no ship can have it.
    b.ChooseShip(player, World::GetSchiffTableSize());
    EXPECT_EQ(b.GetState(), SEABATTLE_STATE_RUNNING) << "no such ship, but the fight is on already";

    // The first battle is already running, where an unknown ship is ignored; seeing it dissolve a
    // battle needs a new one still in the selection.
    World::Reset();
    SetUp();
    SeaBattle& selecting = *Battle(Hunted());
    selecting.HandleOpeningChoice(player, 1);
    selecting.ChooseShip(player, World::GetSchiffTableSize());
    EXPECT_EQ(selecting.GetState(), SEABATTLE_STATE_DISSOLVED) << "no such ship while selecting";
}

// Command 73 belongs to the selection. Before it the opening decision is missing; during the fight a second
// start would place every ship again and copy both convoys once more; after it an unknown ship would dissolve a
// battle whose prize convoy waits.
TEST_F(SeaBattleTest, AShipChosenOutsideTheSelectionIsIgnored)
{
    // Starting the fight copies both convoys as clones, so a rising count reveals a second start
    // even when the state looks unchanged.
    const auto clones = []
    {
        int n = 0;
        for (std::uint16_t k = 0; k < World::GetKonvoiTableSize(); ++k)
        {
            const CKonvoi* c = World::GetLiveKonvoi(k);
            n += c != nullptr && c->kind == CONVOY_CLONE ? 1 : 0;
        }
        return n;
    };
    const struct
    {
        const char* what;
        int state; // -1: the fight started by a choice in the selection
        bool validShip;
    } cases[] = {
        {"waiting for the opening decision", SEABATTLE_STATE_WAITING, true},
        {"fighting", -1, true},
        {"fighting, no such ship", -1, false},
        {"results, no such ship", SEABATTLE_STATE_RESULTS, false},
        {"ended, no such ship", SEABATTLE_STATE_ENDED, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        World::Reset();
        SetUp();
        std::uint16_t mine = 0;
        SeaBattle& b = *Battle(Hunted(&mine));
        const std::uint16_t ship = ShipIndex(World::GetKonvoi(mine)->GetShips()[0]);
        // A real start is needed here, because only that creates the clones and the chosen ship
        // that must survive; the other cases get by with a forced state.
        if (c.state < 0)
        {
            b.HandleOpeningChoice(player, 1);
            b.ChooseShip(player, ship);
            ASSERT_EQ(b.GetState(), SEABATTLE_STATE_RUNNING);
        }
        else
        {
            b.state = static_cast<std::uint8_t>(c.state);
        }
        // The baselines are taken after the preparation, so the copies made by the legitimate
        // start are not mistaken for new ones.
        const std::uint8_t state = b.GetState();
        const int copies = clones();
        const std::array<std::uint16_t, 2> chosen = b.chosenShip;
        b.ChooseShip(player, c.validShip ? ship : World::GetSchiffTableSize());
        EXPECT_EQ(b.GetState(), state);
        EXPECT_EQ(clones(), copies) << "no further copies of the convoys";
        EXPECT_EQ(b.chosenShip, chosen);
    }
}

// A 71 that arrives after the battle was dissolved, before the step that deletes it, changes nothing: a second
// dissolution would take the lost towers off the town's defence again.
TEST_F(SeaBattleTest, AContinueAfterTheDissolutionChangesNothing)
{
    const std::uint8_t t = AddTownAt(300, 300);
    CStadt* town = World::GetStadt(t);
    town->strengthLevel = 5;
    const std::uint16_t mine = AddConvoy(player, {SCHIFF_FREGATTE}, 310, 300);
    const std::uint16_t slot = World::CreateSeaBattle(mine, 65535, t);
    ASSERT_NE(slot, World::None16);
    SeaBattle& b = *Battle(slot);
    // State and losses are set by hand in place of a fought battle. Index 1 is the town's side, so
    // dissolving takes 2 sunk towers from level 5 and leaves 3.
    b.state = SEABATTLE_STATE_ENDED_WAITING;
    b.sunkCount[1] = 2;
    b.Continue(player);
    ASSERT_EQ(b.GetState(), SEABATTLE_STATE_DISSOLVED);
    EXPECT_EQ(town->strengthLevel, 3);
    // If the losses were applied again, the level would fall from 3 to 1.
    b.Continue(player);
    EXPECT_EQ(b.GetState(), SEABATTLE_STATE_DISSOLVED);
    EXPECT_EQ(town->strengthLevel, 3) << "the towers come off once";
}

TEST_F(SeaBattleTest, EscapeDependsOnlyOnTheGameTime)
{
    // Mirrors the rule for an escape: a generator seeded with the game time, and success when the
    // two lowest bits of its first number are zero. Because of the | 1, an even time and the odd
    // one after it, such as 1000 and 1001, give the same result.
    const auto escapes = [](GameTime t)
    {
        SimRandom r;
        r.Seed(t | 1);
        return (r.Next() & 3) == 0;
    };
    GameTime lucky = 0, unlucky = 0;
    // Looks for one time of each outcome. 0 can stand for not found yet because the search starts
    // at 1000.
    for (GameTime t = 1000; lucky == 0 || unlucky == 0; ++t)
        (escapes(t) ? lucky : unlucky) = t;
    // The second run repeats both times after other battles have taken place, so an outcome that
    // depended on leftover random state could show up.
    for (int run = 0; run < 2; ++run)
    {
        World::Reset();
        SetUp();
        // Set before the decision is made, since the escape is drawn from the time at that moment.
        World::SetGameTime(unlucky);
        std::uint16_t mine = 0, theirs = 0;
        SeaBattle* b = Battle(Hunted(&mine, &theirs));
        net.notifications.clear();
        b->HandleOpeningChoice(player, 4);
        EXPECT_EQ(b->GetState(), SEABATTLE_STATE_ESCAPING);
        ASSERT_EQ(net.notifications.size(), 1u);
        EXPECT_EQ(net.notifications[0], (CBattleNetGame::Sent{39, b->battleIndex, theirs, 0, 0}));

        World::Reset();
        SetUp();
        World::SetGameTime(lucky);
        b = Battle(Hunted());
        b->HandleOpeningChoice(player, 4);
        EXPECT_EQ(b->GetState(), SEABATTLE_STATE_DISSOLVED) << "escaped";
    }
}

TEST_F(SeaBattleTest, ASinkingLastShipKeepsItsSideInTheFight)
{
    std::uint16_t mine = 0, theirs = 0;
    SeaBattle& b = *Battle(Hunted(&mine, &theirs));
    auto* own = new BattleShip(0, ShipIndex(World::GetKonvoi(mine)->GetShips()[0]), b.battleIndex, mine);
    auto* enemy = new BattleShip(1, ShipIndex(World::GetKonvoi(theirs)->GetShips()[0]), b.battleIndex, theirs);
    // side counts by role and not by party index: the hunter is side 0, so the player's ship is on
    // side 1 although his convoy is parties[0].
    own->side = 1;
    enemy->side = 0;
    b.ships[0] = own;
    b.ships[1] = enemy;
    own->flags = BATTLESHIP_SINKING;
    // 249 is the last progress at which a sinking ship still holds its side; at 250 it no longer
    // counts, the side is empty and CountSides reports the end.
    for (std::uint8_t progress : {0, 1, 249})
    {
        own->sinkProgress = progress;
        EXPECT_FALSE(b.CountSides()) << int(progress);
    }
    own->sinkProgress = 250;
    EXPECT_TRUE(b.CountSides());
    // winner holds a party index, not a side. Side 0 won, and in a hunted battle that is party 1.
    EXPECT_EQ(b.winner, b.firstParty) << "side 0, the first party, won";
}

TEST_F(SeaBattleTest, SideStatisticsCountOnlyShipsThatFight)
{
    std::uint16_t mine = 0, theirs = 0;
    SeaBattle& b = *Battle(Hunted(&mine, &theirs));
    const std::vector<CSchiff*> own = World::GetKonvoi(mine)->GetShips();
    own[0]->crew = 30;
    own[0]->weaponUnits = 12;
    own[1]->crew = 50;
    for (int i = 0; i < 2; ++i)
    {
        auto* s = new BattleShip(static_cast<std::uint8_t>(i), ShipIndex(own[i]), b.battleIndex, mine);
        s->side = 1;
        s->SetPosition(1000 + 1000 * i, 2000, 0);
        b.ships[i] = s;
    }
    // If the struck ship counted, the highest crew would be 50 instead of 30 and the centroid
    // would be pulled from 1000 towards 2000.
    b.ships[1]->flags = BATTLESHIP_STRUCK;
    b.UpdateSideStats();
    EXPECT_EQ(b.sideMaxCrew[1], 30);
    // Boarders are crew plus weapon units: 30 + 12 = 42.
    EXPECT_EQ(b.sideMaxBoarders[1], 42);
    EXPECT_EQ(b.sideCentroidX[1], 1000);
    EXPECT_EQ(b.sideStrength[1], b.ships[0]->GetStrength());
    EXPECT_EQ(b.sideCentroidX[0], 4000) << "a side without ships sits at the centre";
    EXPECT_EQ(b.sideStrength[0], 0);
}

// The lookup finds the battle in which a trader still has a decision to make, not every battle he
// takes part in.
TEST_F(SeaBattleTest, FindBattleForByPartyAndChoice)
{
    std::uint16_t mine = 0, theirs = 0;
    const std::uint16_t slot = Hunted(&mine, &theirs);
    EXPECT_EQ(World::FindBattleFor(player), slot) << "the second party, deciding";
    EXPECT_EQ(World::FindBattleFor(computer), World::None16) << "the first party does not decide";
    // Takes the player's pending decision away; the battle still exists but is no longer found for
    // him.
    Battle(slot)->choice[0] = 2;
    EXPECT_EQ(World::FindBattleFor(player), World::None16);
    const std::uint8_t lander = AddTrader(0);
    // Landings are found by the same lookup as sea battles, so a returned slot may be either.
    const std::uint16_t landing = World::CreateTownLanding(AddConvoy(lander, {SCHIFF_PINASSE}), World::None8);
    EXPECT_EQ(World::FindBattleFor(lander), landing);
    CSessionWorld session;
    EXPECT_EQ(session.FindBattleFor(lander), landing);
    // A landing has no sea battle state, so callers that pass on a found slot must expect -1.
    EXPECT_EQ(session.GetSeaBattleState(landing), -1);
    EXPECT_EQ(session.GetSeaBattleState(slot), SEABATTLE_STATE_WAITING);
}

TEST_F(SeaBattleTest, ResumeWaitsForTheLocalTradersFight)
{
    net.SetSessionMode(1);
    SeaBattle& b = *Battle(Hunted());
    net.Resume();
    EXPECT_FALSE(net.IsRunning()) << "the player still decides";
    // Only the state changes, while choice[0] stays at 1; so it is the waiting state that holds
    // Resume back, not the open choice alone.
    b.state = SEABATTLE_STATE_RUNNING;
    net.Resume();
    EXPECT_TRUE(net.IsRunning());
}
