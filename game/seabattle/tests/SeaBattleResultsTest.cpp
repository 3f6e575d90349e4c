// What a fought sea battle leaves behind: the winner's decision, the conclusion, the booty, the restart and the
// dissolution. The fights are set up through the world and their outcome is set by hand.
#include "BattleTestSupport.h"
#include "ByteWriter.h"
#include "Captain.h"
#include "CommandRecord.h"
#include "CommandType.h"
#include "FakeTextApplication.h"
#include "GameSetup.h"
#include "HaendlerStatistik.h"
#include "MissionEvent.h"
#include "NachrichtenListe.h"
#include "Seamarker.h"
#include "SeaListHead.h"
#include "ScopedConnection.h"
#include "Stadt.h"

#include <algorithm>
#include <set>

namespace
{
// The tests share one setup: a human-side trader, an opposing trader and a recording net game. The
// helpers skip the fight itself by writing the battle's state, its winner and the ships' states
// directly, so each test must set up whatever the conclusion is going to read: beaten ships, the
// chosen ship, cargo and money.
class SeaBattleResultsTest : public BattleTestBase
{
protected:
    // The base fixture goes first because the traders are added to the world it prepares. The news
    // list is reached through one shared instance, so it is reset here and again in TearDown;
    // otherwise entries of one test would show up as the chronicle head of the next. The local
    // trader index decides whose notifications this machine records.
    void SetUp() override
    {
        BattleTestBase::SetUp();
        CNachrichtenListe::Get().Reset();
        player = AddTrader(0);
        computer = AddTrader(1);
        net.SetLocalTraderIndex(player);
    }
    void TearDown() override
    {
        CNachrichtenListe::Get().Reset();
        BattleTestBase::TearDown();
    }

    // The player's convoy met by another convoy; the battle's slot.
    std::uint16_t Meet(std::uint16_t mine, std::uint16_t theirs)
    {
        // The follow target makes the other convoy the pursuer before the battle is created.
        // Although it is passed first, the player's convoy ends up as party 0 and the other as
        // party 1, which is why winner 0 means the player in the tests built on this helper.
        World::GetKonvoi(theirs)->followTarget = mine;
        const std::uint16_t slot = World::CreateSeaBattle(theirs, mine, 65535);
        EXPECT_NE(slot, World::None16);
        return slot;
    }

    // The fight is over: the winner (a party index) waits for its decision.
    static void Fought(SeaBattle& b, std::uint8_t winner)
    {
        // The ships are left as they are. A test that needs a loser's ship to count as beaten has
        // to call Beaten for it as well.
        b.state = SEABATTLE_STATE_RESULTS;
        b.winner = winner;
    }

    // A beaten ship keeps its hull unless sunk is set; with sunk the hull is also 0. The decision
    // and the conclusion treat the two differently, so a test has to choose between them.
    static void Beaten(std::uint16_t ship, bool sunk = false)
    {
        World::GetSchiff(ship)->state = BESIEGT;
        if (sunk)
            World::GetSchiff(ship)->hull = 0;
    }

    // No cannons, so that a convoy's room is its ships' capacity alone.
    static void Disarm(std::uint16_t konvoi)
    {
        // Cannons take up room both when mounted on the ships and when carried as spares, so both
        // are cleared. The capacity is a stored value and stays at its old figure until
        // RecalcCapacity runs.
        CKonvoi* c = World::GetKonvoi(konvoi);
        for (CSchiff* s : c->GetShips())
            s->cannons = 0;
        c->spareCannons = 0;
        c->RecalcCapacity();
    }

    // The player, under no nation's flag, beats a trader of nation 2 in the open sea and concludes.
    std::uint16_t WinAgainstANation()
    {
        // The convoy is kept in a member because the method returns the battle's slot. No ship is
        // marked as beaten and no decision is applied: the conclusion is called straight from the
        // results state, which is enough for the marker tests.
        attackerConvoy = AddConvoy(player, {SCHIFF_FREGATTE});
        const std::uint16_t theirs = AddConvoy(computer, {SCHIFF_BRIGG}, 510, 500, CONVOY_AI_TRADER);
        World::GetKonvoi(attackerConvoy)->flagNation = 255;
        World::GetKonvoi(theirs)->flagNation = 2;
        const std::uint16_t slot = Meet(attackerConvoy, theirs);
        Fought(*Battle(slot), 0);
        Battle(slot)->Conclude();
        return slot;
    }

    // Serialises the world the way a save does, so that comparing two results reveals a change in
    // any saved value without naming the fields.
    static std::vector<std::uint8_t> WorldBytes()
    {
        CByteWriter out;
        World::Save(out);
        return out.Take();
    }

    // Searches everything recorded since the list was last cleared, and compares the kind alone.
    // Tests that care about the arguments or the order look at the entries themselves.
    bool Notified(std::uint8_t kind) const
    {
        return std::any_of(net.notifications.begin(), net.notifications.end(),
                           [kind](const CBattleNetGame::Sent& s) { return s.kind == kind; });
    }

    // Takes the place of the network session and keeps the notifications in the order they were
    // sent; tests clear the list just before the call they examine, so that back() belongs to that
    // call.
    CBattleNetGame net;
    std::uint8_t player = 0, computer = 0;
    // Stays 65535, no convoy, until WinAgainstANation has run.
    std::uint16_t attackerConvoy = 65535;
};

// Records every event a mission instance is sent.
class CRecordingMissions : public MissionHandler
{
public:
    // The event arrives by reference, so a copy is stored; the tests read it after the sender has
    // returned.
    std::uint32_t SendEvent(std::uint16_t instance, const MissionEvent& event) override
    {
        events.emplace_back(instance, event);
        return 0;
    }
    std::vector<std::pair<std::uint16_t, MissionEvent>> events;
};
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// The winner's decision

TEST_F(SeaBattleResultsTest, ABeatenBuccaneersCaptainIsAskedForOnlyWhenTheShipsAreTaken)
{
    // The question about the captain depends on two things together: the choice must be 6 (take
    // the ships) and no enemy ship may have hull left. The three cases are the one that meets both
    // and the two that each miss one.
    struct Case
    {
        const char* what;
        std::uint8_t resultChoice;
        bool shipAfloat;
        bool asked;
    };
    // The cases run in the same world. Each builds its own convoys and battle, and the Step at the
    // end of the body removes the battle before the next case starts.
    for (const Case& k : {Case{"the ships taken", 6, false, true}, Case{"the ships sunk", 5, false, false},
                          Case{"a ship still afloat", 6, true, false}})
    {
        SCOPED_TRACE(k.what);
        const std::uint16_t mine = AddConvoy(player, {SCHIFF_FREGATTE});
        const std::uint16_t pirate = AddConvoy(255, {SCHIFF_BRIGG}, 510, 500, CONVOY_BUCCANEER);
        // The captain has to be aboard before his index is read on the next line, since that index
        // is compared with the notification and later with the captive.
        World::GetKonvoi(pirate)->AddCaptain(0xFFFF);
        const std::uint16_t captain = World::GetKonvoi(pirate)->captain;
        const std::uint16_t slot = Meet(mine, pirate);
        SeaBattle& b = *Battle(slot);
        Fought(b, 0);
        // The flag is inverted: a ship "still afloat" is beaten but keeps its hull, while in the
        // other two cases the hull is set to 0.
        Beaten(World::GetKonvoi(pirate)->firstShip, !k.shipAfloat);
        // Drops whatever the creation of the battle sent, so that the checks below see the
        // decision's own notifications.
        net.notifications.clear();

        b.ApplyResultChoice(k.resultChoice);
        EXPECT_EQ(b.takeShips, k.resultChoice == 6 ? 1 : 0);
        EXPECT_EQ(b.GetState(), k.asked ? SEABATTLE_STATE_CAPTURE : SEABATTLE_STATE_RAIDING);
        EXPECT_EQ(Notified(10), k.asked);
        if (k.asked)
        {
            EXPECT_EQ(net.notifications.back(), (CBattleNetGame::Sent{10, slot, captain, 0, 0}));
            // While the battle waits in the capture state, the decision has already been made.
            // Only AnswerCapture can move it on, to the raiding state, and the answer 7 is what
            // sets boarded to 1.
            b.ApplyResultChoice(6);
            EXPECT_EQ(b.GetState(), SEABATTLE_STATE_CAPTURE) << "a second decision is ignored";
            b.AnswerCapture(7);
            EXPECT_EQ(b.GetState(), SEABATTLE_STATE_RAIDING);
            EXPECT_EQ(b.boarded, 1);
            b.AnswerCapture(8);
            EXPECT_EQ(b.boarded, 1) << "only in the captain's state";
            // Until this point the captain is still the buccaneer's. The conclusion hands him to
            // the victor's list of captives and then deletes the convoy that has no ships left.
            b.Conclude();
            EXPECT_EQ(World::GetKonvoi(mine)->firstCaptive, captain) << "taken captive at the conclusion";
            EXPECT_EQ(World::GetCaptain(captain)->GetConvoy(), mine);
            EXPECT_EQ(World::GetLiveKonvoi(pirate), nullptr) << "the emptied buccaneer is deleted";
        }
        else
        {
            b.Conclude();
            EXPECT_EQ(World::GetKonvoi(mine)->firstCaptive, 0xFFFF);
        }
        EXPECT_EQ(b.GetState(), SEABATTLE_STATE_DISSOLVED) << "a computer loser sees no results";
        // Dissolving leaves the battle in its slot, which keeps the reference b valid for the
        // check above. The next step frees the slot.
        b.Step(1);
        EXPECT_EQ(World::GetBattleEntry(slot), nullptr);
    }
}

TEST_F(SeaBattleResultsTest, RaidingTellsTheInterfaceAndTheMissionsAndCostsReputation)
{
    // The handler lives on this function's stack while the global instance points to it, so the
    // instance is set back to null at the end, before the object goes out of scope.
    CRecordingMissions missions;
    MissionHandler::SetInstance(&missions);
    const std::uint16_t mine = AddConvoy(player, {SCHIFF_FREGATTE});
    const std::uint16_t other = AddConvoy(computer, {SCHIFF_BRIGG, SCHIFF_BRIGG}, 510, 500, CONVOY_AI_TRADER);
    World::GetKonvoi(other)->flagNation = 1;
    // Mission instance 3 watches the trader.
    World::GetKonvoi(other)->eventWatches = new SeaEventWatch{EVENT_CONVOY_BOARDED, 3, nullptr};
    // The count has to agree with the list set above, which holds a single watch without a
    // successor.
    World::GetKonvoi(other)->eventWatchCount = 1;
    // Starts at a known 20 with nation 1, the flag the trader sails under, so that a loss can be
    // seen.
    World::GetHaendler(player)->reputation[1] = FixedPoint16::FromInt(20);
    const std::uint16_t slot = Meet(mine, other);
    SeaBattle& b = *Battle(slot);
    Fought(b, 0);
    for (CSchiff* s : World::GetKonvoi(other)->GetShips())
        s->state = BESIEGT;
    // The beaten ships are split off into a prize convoy before the decision, because the
    // decision's signal carries that convoy's index as its third value. The check below makes sure
    // the split really produced one.
    b.prizeConvoy = World::GetKonvoi(other)->SplitAfterBattle();
    ASSERT_NE(World::GetLiveKonvoi(b.prizeConvoy), nullptr);
    std::vector<std::array<std::uint16_t, 3>> signals;
    // The lambda writes to signals by reference. As the connection is declared after the vector,
    // it is destroyed first and cannot call into a vector that is already gone.
    SigC::ScopedConnection heard = World::Signals().seaBattleConcluded.connect(
        [&](std::uint16_t a, std::uint16_t w, std::uint16_t p) { signals.push_back({a, w, p}); });
    const std::int32_t before = World::GetHaendler(player)->GetReputation(1);

    // The signal, the mission event and the loss of reputation all come from the decision itself;
    // Conclude is not called in this test.
    b.ApplyResultChoice(6);

    ASSERT_EQ(signals.size(), 1u);
    EXPECT_EQ(signals[0], (std::array<std::uint16_t, 3>{slot, mine, b.prizeConvoy}));
    // Two ships were beaten, yet the watching instance gets one event, as the event is about the
    // convoy. Its words 1 to 3 hold the kind, the boarded convoy and the convoy that boarded it.
    ASSERT_EQ(missions.events.size(), 1u);
    EXPECT_EQ(missions.events[0].first, 3);
    EXPECT_EQ(missions.events[0].second.words[1], EVENT_CONVOY_BOARDED);
    EXPECT_EQ(missions.events[0].second.words[2], other);
    EXPECT_EQ(missions.events[0].second.words[3], mine);
    EXPECT_LT(World::GetHaendler(player)->GetReputation(1), before) << "two ships of a nation's trader taken";
    MissionHandler::SetInstance(nullptr);
}

// ---------------------------------------------------------------------------------------------------------------
// The conclusion

TEST_F(SeaBattleResultsTest, AComputerVictorWithFourShipsSinksThePrize)
{
    // The limit lies between the two cases: a victor with 3 ships adds the prize as its fourth,
    // while one with 4 has no place for it and sinks it.
    struct Case
    {
        std::size_t victorShips;
        bool taken;
    };
    for (const Case& k : {Case{4, false}, Case{3, true}})
    {
        SCOPED_TRACE(k.victorShips);
        const std::uint16_t mine = AddConvoy(player, {SCHIFF_BRIGG});
        const std::uint16_t ship = World::GetKonvoi(mine)->firstShip;
        const std::uint16_t theirs = AddConvoy(computer, std::vector<std::uint8_t>(k.victorShips, SCHIFF_BRIGG), 510,
                                               500, CONVOY_AI_TRADER);
        const std::uint16_t slot = Meet(mine, theirs);
        SeaBattle& b = *Battle(slot);
        // Index 0 is the player's party, the loser here. The conclusion looks at the loser's
        // chosen ship for the prize, so it must be set as well as marked beaten.
        b.chosenShip[0] = ship;
        Fought(b, 1);
        Beaten(ship);
        net.notifications.clear();

        b.Conclude();
        EXPECT_EQ(b.GetState(), SEABATTLE_STATE_ENDED) << "the beaten player closes his results first";
        ASSERT_FALSE(net.notifications.empty());
        // The fourth value tells the beaten player what became of his ship: 3 when the victor took
        // it, 0 when it was sunk.
        EXPECT_EQ(net.notifications.back(), (CBattleNetGame::Sent{45, slot, ship, k.taken ? 3u : 0u, 0}));
        EXPECT_EQ(World::GetKonvoi(theirs)->HasShip(ship), k.taken);
        // The battle remembers a prize that is to be sunk, here by the ship's index, and holds
        // 65535 when there is none because the ship has gone to the victor.
        EXPECT_EQ(b.prizeShips, k.taken ? 65535 : ship);

        // Closing the results is what lets the battle dissolve. The sunk prize is checked for
        // deletion only after this call, as the results may still be open on it before.
        b.Continue(player);
        EXPECT_EQ(b.GetState(), SEABATTLE_STATE_DISSOLVED);
        if (!k.taken)
        {
            // Its slot may already hold the lifeboat.
            const CSchiff* slotNow = World::GetLiveSchiff(ship);
            EXPECT_TRUE(slotNow == nullptr || slotNow->type == SCHIFF_RETTUNGSBOOT) << "a sunk prize is deleted";
        }
        const CKonvoi& left = *World::GetKonvoi(mine);
        ASSERT_EQ(left.GetShips().size(), 1u) << "an emptied player's convoy gets a lifeboat";
        EXPECT_EQ(left.GetShips()[0]->type, SCHIFF_RETTUNGSBOOT);
        EXPECT_EQ(left.state, AUF_SEE);
        // Removes the dissolved battle, so that the second case starts with none left over.
        b.Step(1);
    }
}

TEST_F(SeaBattleResultsTest, EveryMachineWaitsForTheBeatenPlayer)
{
    // Another player's machine: the battle must stay as it stays on the beaten player's own.
    const std::uint8_t bystander = AddTrader(0);
    // From here on the beaten player is not the local one. The state after Conclude must not
    // depend on that, or the machines of one session would run apart; only the notification may
    // differ.
    net.SetLocalTraderIndex(bystander);
    const std::uint16_t mine = AddConvoy(player, {SCHIFF_BRIGG, SCHIFF_BRIGG});
    const std::uint16_t theirs = AddConvoy(computer, {SCHIFF_BRIGG}, 510, 500, CONVOY_AI_TRADER);
    SeaBattle& b = *Battle(Meet(mine, theirs));
    b.chosenShip[0] = World::GetKonvoi(mine)->firstShip;
    Fought(b, 1);
    Beaten(b.chosenShip[0]);
    net.notifications.clear();
    b.Conclude();
    EXPECT_EQ(b.GetState(), SEABATTLE_STATE_ENDED);
    EXPECT_FALSE(Notified(45)) << "only the beaten player is told";
    // The convoy stays tied to the battle and does not go back to sea until the results are
    // closed.
    EXPECT_EQ(World::GetKonvoi(mine)->state, SEESCHLACHT);
}

TEST_F(SeaBattleResultsTest, ASecondConclusionChangesNothing)
{
    const std::uint16_t mine = AddConvoy(player, {SCHIFF_BRIGG, SCHIFF_FREGATTE});
    const std::uint16_t theirs = AddConvoy(computer, {SCHIFF_BRIGG}, 510, 500, CONVOY_AI_TRADER);
    SeaBattle& b = *Battle(Meet(mine, theirs));
    // Cargo and money give the first conclusion something to take. With an empty hold and purse, a
    // second round of booty would change nothing and the test could not notice it.
    World::GetKonvoi(mine)->cargo[3] = 20000;
    World::GetKonvoi(mine)->RecalcCapacity();
    World::GetHaendler(player)->money = 50000;
    b.chosenShip[0] = World::GetKonvoi(mine)->firstShip;
    Fought(b, 1);
    Beaten(b.chosenShip[0]);
    b.Conclude();
    ASSERT_EQ(b.GetState(), SEABATTLE_STATE_ENDED);
    // Taken after the first conclusion, while the results are still open. The notifications and
    // the loot are noted separately, so that a repeated message or a booty computed anew is also
    // caught.
    const std::vector<std::uint8_t> before = WorldBytes();
    const std::size_t told = net.notifications.size();
    const BattleLoot loot = b.loot;
    b.Conclude();
    EXPECT_EQ(WorldBytes(), before);
    EXPECT_EQ(net.notifications.size(), told);
    EXPECT_EQ(b.loot.money, loot.money);
    EXPECT_EQ(b.loot.count, loot.count);
}

TEST_F(SeaBattleResultsTest, AnAttackOnANationIsRememberedByAMarker)
{
    // The odd 1001 makes the rounding in the expiry visible; a time that is a multiple of 4 would
    // hide it.
    World::SetGameTime(293401600 + 1001);
    // The reference may still be used after the conclusion because the dissolved battle keeps its
    // slot until the next step, and none is run here.
    const SeaBattle& b = *Battle(WinAgainstANation());
    EXPECT_EQ(b.GetState(), SEABATTLE_STATE_DISSOLVED);
    CSeamarker* marker = World::GetSeamarker(World::GetSeamarkerUsedChain());
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->kind, 6);
    EXPECT_EQ(marker->radius, 800);
    EXPECT_EQ(marker->targetConvoy, 65535);
    EXPECT_EQ(marker->WholeX(), b.WholeX());
    EXPECT_EQ(marker->WholeY(), b.WholeY());
    // The end is rounded down to a multiple of 4 and then raised by 2. Here 293401600 + 1001 +
    // 7680 is 293410281, rounded down 293410280, so the marker expires at 293410282.
    EXPECT_EQ(marker->expiry, ((293401600u + 1001 + 7680) & ~3u) + 2);
    ASSERT_EQ(marker->discovererCount, 1);
    EXPECT_EQ(marker->discoverers[0], player);
}

TEST_F(SeaBattleResultsTest, AFullMarkerTableSkipsTheMarker)
{
    // Adds markers until the table refuses one, which it reports with None16. The battle must then
    // still dissolve and send the convoy back to sea, just without leaving a marker.
    while (World::AddSeamarker() != World::None16)
    {
    }
    const SeaBattle& b = *Battle(WinAgainstANation());
    EXPECT_EQ(b.GetState(), SEABATTLE_STATE_DISSOLVED);
    EXPECT_EQ(World::GetKonvoi(attackerConvoy)->state, AUF_SEE);
}

// ---------------------------------------------------------------------------------------------------------------
// Booty

TEST_F(SeaBattleResultsTest, ABeatenPlayerWithSixWaresLosesFourDrawnWithoutRepeats)
{
    const std::uint16_t mine = AddConvoy(player, {SCHIFF_BRIGG, SCHIFF_FREGATTE});
    const std::uint16_t theirs = AddConvoy(computer, {SCHIFF_BRIGG}, 510, 500, CONVOY_AI_TRADER);
    SeaBattle& b = *Battle(Meet(mine, theirs));
    CKonvoi& c = *World::GetKonvoi(mine);
    // Six wares at 10,000 each, in every third slot, so that a ware number cannot be mistaken for
    // its position in the list of candidates.
    const std::array<std::int32_t, 6> cargo = {10000, 10000, 10000, 10000, 10000, 10000};
    for (std::size_t w = 0; w < cargo.size(); ++w)
        c.cargo[w * 3] = cargo[w];
    // Besides removing the cannons, this recalculates the capacity, on which the chosen ship's
    // share of the room depends.
    Disarm(mine);
    World::GetHaendler(player)->money = 100000;
    std::uint16_t fregatte = 65535;
    for (const CSchiff* s : c.GetShips())
        if (s->type == SCHIFF_FREGATTE)
            fregatte = ShipIndex(s);
    b.chosenShip[0] = fregatte;
    Fought(b, 1);
    Beaten(fregatte);

    // The draw by hand: four of the six wares 0, 3, 6, 9, 12, 15, the drawn one replaced by the last.
    SimRandom draw = SimRandom::GetWorld();
    std::vector<std::uint8_t> candidates = {0, 3, 6, 9, 12, 15};
    std::vector<std::uint8_t> expected;
    for (std::uint32_t i = 0; i < 4; ++i)
    {
        // The divisors are 6, 5, 4 and 3. If the first draw gives place 2, ware 6 is taken and
        // ware 15 moves into its place, so the second draw chooses among 0, 3, 15, 9 and 12.
        // Changing the order of the candidates would change the booty for the same random numbers.
        const std::uint32_t j = draw.Next() % (6 - i);
        expected.push_back(candidates[j]);
        candidates[j] = candidates[5 - i];
    }

    // Two results come back: amounts has an entry for each of the 20 wares and is what gets
    // booked, while loot is the short list for the results screen, with the money and the unlisted
    // remainder.
    SeaBattle::BootyAmounts amounts{};
    BattleLoot loot;
    b.ComputeBooty(amounts, loot);

    // The frigate's share of the room: 180,000 of 260,000; of 60,000 in the holds that is 41,538, so 41,000.
    ASSERT_EQ(loot.count, 4);
    EXPECT_EQ(std::vector<std::uint8_t>(loot.wares.begin(), loot.wares.end()), expected);
    EXPECT_EQ(std::set<std::uint8_t>(loot.wares.begin(), loot.wares.end()).size(), 4u);
    for (std::int32_t amount : loot.amounts)
        EXPECT_EQ(amount, 10000);
    EXPECT_EQ(loot.extra, 1) << "41,000 less the 40,000 listed, in whole units";
    // 100,000 × 180,000 / 260,000 is 69,230.7, cut down to whole money.
    EXPECT_EQ(loot.money, 69230) << "the share of 100,000";
    // ComputeBooty takes the money from the loser itself, whereas the goods change hands in
    // BookBooty. Calling it twice would therefore charge the player twice.
    EXPECT_EQ(World::GetHaendler(player)->money, 100000 - 69230);
    EXPECT_EQ(amounts[0], 1000) << "the extra is spread over the wares from the first";
}

TEST_F(SeaBattleResultsTest, BootyIsScaledToTheShareAndBelowOneUnitIsNotListed)
{
    // The expected figures are half of each ware, cut down to whole thousands. 10,000 and 30,000
    // give 5,000 and 15,000. 5,000 gives 2,500 and so 2,000, while 800 gives 400, less than one
    // unit, and is left off the list.
    struct Case
    {
        const char* what;
        std::int32_t cargo0, cargo1;
        std::uint8_t count;
        std::array<std::int32_t, 2> listed;
        std::array<std::int32_t, 2> amounts;
    };
    // Two brigs: the chosen one holds half the room.
    for (const Case& k :
         {Case{"both listed", 10000, 30000, 2, {5000, 15000}, {5000, 15000}},
          Case{"800 is below one unit", 800, 5000, 1, {2000, 0}, {0, 2000}},
          Case{"listed amounts that come to nothing", 400, 400, 0, {0, 0}, {0, 0}}})
    {
        SCOPED_TRACE(k.what);
        const std::uint16_t mine = AddConvoy(player, {SCHIFF_BRIGG, SCHIFF_BRIGG});
        const std::uint16_t theirs = AddConvoy(computer, {SCHIFF_BRIGG}, 510, 500, CONVOY_AI_TRADER);
        SeaBattle& b = *Battle(Meet(mine, theirs));
        CKonvoi& c = *World::GetKonvoi(mine);
        c.cargo[0] = k.cargo0;
        c.cargo[1] = k.cargo1;
        // With the cannons gone, two ships of the same type have the same room, which is what
        // makes the chosen one's share exactly half.
        Disarm(mine);
        b.chosenShip[0] = c.firstShip;
        Fought(b, 1);
        Beaten(c.firstShip);
        SeaBattle::BootyAmounts amounts{};
        // The outputs start with rubbish, 7 in each amount and 99 as the extra, to show that
        // ComputeBooty overwrites them. Leftovers would otherwise be booked as goods.
        amounts.fill(7);
        BattleLoot loot;
        loot.extra = 99;
        b.ComputeBooty(amounts, loot);
        EXPECT_EQ(loot.count, k.count);
        for (std::uint8_t i = 0; i < loot.count; ++i)
            EXPECT_EQ(loot.amounts[i], k.listed[i]);
        EXPECT_EQ(amounts[0], k.amounts[0]);
        EXPECT_EQ(amounts[1], k.amounts[1]);
        EXPECT_EQ(loot.extra, 0);
        // The first two entries were checked above; the other 18 of the 20 must have been cleared
        // from 7 to 0.
        EXPECT_EQ(std::count(amounts.begin() + 2, amounts.end(), 0), 18);
        // The battle was never concluded, so no step would remove it. It is deleted directly to
        // free its slot for the next case.
        World::DeleteBattle(b.battleIndex);
    }
}

TEST_F(SeaBattleResultsTest, NoBootyWithoutABeatenChosenShipOrRoomToShare)
{
    const std::uint16_t mine = AddConvoy(player, {SCHIFF_BRIGG, SCHIFF_BRIGG});
    const std::uint16_t theirs = AddConvoy(computer, {SCHIFF_BRIGG}, 510, 500, CONVOY_AI_TRADER);
    SeaBattle& b = *Battle(Meet(mine, theirs));
    CKonvoi& c = *World::GetKonvoi(mine);
    // Goods and money are at hand in both cases, so an empty booty can only come from the
    // condition under test.
    c.cargo[4] = 30000;
    World::GetHaendler(player)->money = 1000;
    Fought(b, 1);
    const auto none = [&](const char* what)
    {
        SeaBattle::BootyAmounts amounts{};
        BattleLoot loot;
        // A copy taken before the call. Afterwards the world's generator and this copy must give
        // the same next number, which shows that nothing was drawn. A needless draw would shift
        // the random numbers of everything that follows in the world.
        const SimRandom before = SimRandom::GetWorld();
        b.ComputeBooty(amounts, loot);
        EXPECT_EQ(loot.count, 0) << what;
        EXPECT_EQ(loot.money, 0) << what;
        EXPECT_EQ(std::count(amounts.begin(), amounts.end(), 0), 20) << what;
        EXPECT_EQ(World::GetHaendler(player)->money, 1000) << what;
        SimRandom after = SimRandom::GetWorld();
        SimRandom expected = before;
        EXPECT_EQ(after.Next(), expected.Next()) << what;
    };
    // The order of the two cases matters: the first needs the chosen ship unbeaten, and Beaten is
    // not undone afterwards.
    b.chosenShip[0] = c.firstShip;
    none("the chosen ship is not beaten");
    Beaten(c.firstShip);
    // Cannons that take all the room: the share's divisor is 0 or less.
    c.spareCannons = 200;
    c.RecalcCapacity();
    // Guards the setup: the share is divided by the capacity less 1000 for each cannon, and the
    // second case is meaningful only if that divisor is not positive.
    ASSERT_LE(static_cast<std::int64_t>(c.capacity) - 1000 * c.GetWeaponCount(CKonvoi::CannonKind), 0);
    none("no room but the cannons'");
}

TEST_F(SeaBattleResultsTest, BookedBootyFitsTheVictorsHoldAndATotalOfNothingMovesNothing)
{
    const std::uint16_t mine = AddConvoy(player, {SCHIFF_BRIGG});
    const std::uint16_t theirs = AddConvoy(computer, {SCHIFF_PINASSE}, 510, 500, CONVOY_AI_TRADER);
    SeaBattle& b = *Battle(Meet(mine, theirs));
    CKonvoi& c = *World::GetKonvoi(mine);
    CKonvoi& v = *World::GetKonvoi(theirs);
    // Leaves the pinnace with its plain hold, so that the free capacity read below is room for
    // goods alone.
    Disarm(theirs);
    c.AddCargo(2, 40000);
    c.AddCargo(5, 40000);
    Fought(b, 1);

    SeaBattle::BootyAmounts nothing{};
    // The two amounts cancel out to 0. The scaling further down divides by the total, so this case
    // has to be turned away before it, and neither hold may change.
    nothing[2] = 5000;
    nothing[5] = -5000;
    b.BookBooty(nothing, true);
    EXPECT_EQ(c.cargo[2], 40000) << "a total of 0";
    EXPECT_EQ(v.cargo[2], 0);

    // More than the victor can hold: each ware in proportion to the room left at its turn.
    const std::int32_t room = v.GetFreeCapacity();
    // The 80,000 on offer must exceed the room, or the scaling would not come into play.
    ASSERT_LT(room, 80000);
    SeaBattle::BootyAmounts amounts{};
    amounts[2] = 40000;
    amounts[5] = 40000;
    b.BookBooty(amounts, true);
    // Assume a room of 30,000: the first ware gets 30,000 × 40,000 / 80,000 = 15,000, and the
    // second gets half of the 15,000 then left, 7,500, cut down to 7,000. The hold is thus not
    // filled. The 64-bit product is needed because a room above 53,687 times 40,000 no longer fits
    // into 32 bits.
    const std::int32_t first = static_cast<std::int32_t>(std::int64_t{room} * 40000 / 80000 / 1000 * 1000);
    const std::int32_t second =
        static_cast<std::int32_t>(std::int64_t{room - first} * 40000 / 80000 / 1000 * 1000);
    // BookBooty writes the reduced amounts back into its argument, so the caller sees what was
    // really moved rather than what was asked for.
    EXPECT_EQ(amounts[2], first);
    EXPECT_EQ(amounts[5], second);
    EXPECT_EQ(v.cargo[2], first);
    EXPECT_EQ(v.cargo[5], second);
    EXPECT_EQ(c.cargo[2], 40000 - first);
    EXPECT_EQ(c.cargo[5], 40000 - second);

    // Lost with the ship: the player loses them and nobody gets them.
    SeaBattle::BootyAmounts lost{};
    lost[2] = 3000;
    // With false as the second argument the goods leave the loser's hold but are not added to the
    // victor's.
    b.BookBooty(lost, false);
    EXPECT_EQ(c.cargo[2], 40000 - first - 3000);
    EXPECT_EQ(v.cargo[2], first);
}

// ---------------------------------------------------------------------------------------------------------------
// Town battles

class SeaBattleTownResultsTest : public SeaBattleResultsTest
{
protected:
    // A town battle is created with 65535 in place of an enemy convoy. The town's defence then
    // appears as a convoy of its own in party 1, so winner 0 is the attacking player and winner 1
    // the town.
    void SetUp() override
    {
        SeaBattleResultsTest::SetUp();
        townIndex = AddTownAt(600, 600);
        stadt = World::GetStadt(townIndex);
        stadt->nation = 1;
        // The town's strength is the figure from which lost towers are taken when the battle
        // dissolves; 5 leaves room for the cases below.
        stadt->strengthLevel = 5;
        mine = AddConvoy(player, {SCHIFF_FREGATTE, SCHIFF_BRIGG}, 590, 600);
        slot = World::CreateSeaBattle(mine, 65535, townIndex);
        ASSERT_NE(slot, World::None16);
        defence = Battle(slot)->parties[1];
    }

    std::uint8_t townIndex = 0;
    CStadt* stadt = nullptr;
    std::uint16_t mine = 0, slot = 0, defence = 0;
};

TEST_F(SeaBattleTownResultsTest, ALostAttackWithShipsLeftStartsAgainAtTheShipChoice)
{
    SeaBattle& b = *Battle(slot);
    // The ship is chosen but not marked as beaten, so the player still has ships to fight with.
    // That is the condition for a new start.
    b.chosenShip[0] = World::GetKonvoi(mine)->firstShip;
    Fought(b, 1);
    net.notifications.clear();
    b.Conclude();
    EXPECT_EQ(b.GetState(), SEABATTLE_STATE_ENDED);
    EXPECT_EQ(net.notifications.back(), (CBattleNetGame::Sent{46, slot, b.chosenShip[0], 1, 0}));
    // Closing the results restarts the battle instead of dissolving it. Both convoys stay in the
    // battle state, and notification 41 asks the player for a ship once more.
    b.Continue(player);
    EXPECT_EQ(b.GetState(), SEABATTLE_STATE_SELECT);
    EXPECT_EQ(b.restarted, 1);
    EXPECT_EQ(net.notifications.back(), (CBattleNetGame::Sent{41, slot, mine, 1, 0}));
    EXPECT_EQ(World::GetKonvoi(mine)->state, SEESCHLACHT);
    EXPECT_EQ(World::GetKonvoi(defence)->state, SEESCHLACHT);
    // The battle is now in the ship choice, so a further call must do nothing; otherwise a
    // repeated command would count a second restart.
    b.Restart();
    EXPECT_EQ(b.restarted, 1);
    EXPECT_EQ(b.GetState(), SEABATTLE_STATE_SELECT) << "only a concluded battle restarts";
}

// The conclusion takes sunk ships out of the chain but leaves the convoy's count of them: a battle that asked the
// count started again with no ship to fight.
TEST_F(SeaBattleTownResultsTest, ALostAttackWhoseShipsAllSankEndsWhenItsResultsAreClosed)
{
    SeaBattle& b = *Battle(slot);
    // The chain's last ship fought; the conclusion takes the sunk ships off the chain up to it.
    std::uint16_t chosen = World::GetKonvoi(mine)->firstShip;
    // Follows the chain by its next links until an index has no live ship. With two ships, both
    // are sunk and chosen ends up as the second one.
    for (std::uint16_t ship = chosen; World::GetLiveSchiff(ship) != nullptr; ship = World::GetSchiff(ship)->next)
    {
        Beaten(ship, true);
        chosen = ship;
    }
    b.chosenShip[0] = chosen;
    Fought(b, 1);
    net.notifications.clear();
    b.Conclude();
    ASSERT_EQ(b.GetState(), SEABATTLE_STATE_ENDED) << "the loser's results are open";
    EXPECT_EQ(net.notifications.back(), (CBattleNetGame::Sent{45, slot, chosen, 1, 0}));
    // The chain is empty although the battle is still there, which is the state Continue has to
    // recognise in order to dissolve rather than restart.
    EXPECT_EQ(World::GetLiveSchiff(World::GetKonvoi(mine)->firstShip), nullptr);
    b.Continue(player);
    EXPECT_EQ(b.GetState(), SEABATTLE_STATE_DISSOLVED);
    EXPECT_EQ(b.restarted, 0);
    EXPECT_NE(net.notifications.back().kind, 41) << "no new ship choice";
}

TEST_F(SeaBattleTownResultsTest, TheTownKeepsTheTowersItDidNotLose)
{
    struct Case
    {
        std::uint8_t winner;
        std::uint8_t towersLost;
        std::uint16_t level;
        bool reputationLost;
    };
    // Starting from a strength of 5, three lost towers leave 2 and none lost leave 5. Five lost
    // would leave 0, but the strength does not fall below 1. The reputation with the town's nation
    // drops when towers were lost, whoever won.
    for (const Case& k : {Case{1, 3, 2, true}, Case{0, 5, 1, true}, Case{1, 0, 5, false}})
    {
        SCOPED_TRACE(testing::Message() << "winner " << int{k.winner} << ", towers lost " << int{k.towersLost});
        // The battle before holds the player: it goes first.
        if (World::GetBattleEntry(slot) != nullptr)
        {
            Battle(slot)->Dissolve(true);
            Battle(slot)->Step(1);
        }
        stadt->strengthLevel = 5;
        World::GetHaendler(player)->reputation[1] = FixedPoint16::FromInt(20);
        const std::uint16_t attacker = AddConvoy(player, {SCHIFF_FREGATTE}, 590, 600);
        slot = World::CreateSeaBattle(attacker, 65535, townIndex);
        ASSERT_NE(slot, World::None16);
        SeaBattle& b = *Battle(slot);
        const std::uint16_t towers = b.parties[1];
        Fought(b, k.winner);
        b.sunkCount[1] = k.towersLost;
        // Remembered so that a won attack can be shown to add no entry at this point. Its entry is
        // written by the decision about the town, not by the dissolution.
        const std::uint16_t chronicle = CNachrichtenListe::Get().GetChronicleHead();
        b.Dissolve(true);
        EXPECT_EQ(stadt->strengthLevel, k.level);
        // Both sides are truth values: the reputation must have fallen below the 20 set above
        // exactly when the case says so.
        EXPECT_EQ(World::GetHaendler(player)->GetReputation(1) < 20, k.reputationLost);
        EXPECT_EQ(World::GetLiveKonvoi(towers), nullptr) << "the town's defence goes";
        EXPECT_EQ(World::GetKonvoi(attacker)->state, AUF_SEE);
        const CNachricht* news = CNachrichtenListe::Get().GetRecord(CNachrichtenListe::Get().GetChronicleHead());
        if (k.winner == 1)
        {
            ASSERT_NE(news, nullptr);
            // Type 310 serves both outcomes. The first parameter is 0 for an attack the town beat
            // off and 1 for a plundered town, and the second one names the town.
            EXPECT_EQ(news->type, 310);
            EXPECT_EQ(news->parameters[0], 0);
            EXPECT_EQ(news->parameters[1], townIndex);
        }
        else
        {
            EXPECT_EQ(CNachrichtenListe::Get().GetChronicleHead(), chronicle);
        }
        b.Step(1);
    }
}

TEST_F(SeaBattleTownResultsTest, APlunderedTownGivesItsCash)
{
    SeaBattle& b = *Battle(slot);
    stadt->cash = 3000;
    stadt->cashReserve = 500;
    World::GetHaendler(player)->money = 100;
    Fought(b, 0);
    net.notifications.clear();
    // In a town battle choice 5 plunders and choice 6 takes the town over, and each leads to a
    // state of its own.
    b.ApplyResultChoice(5);
    EXPECT_EQ(b.GetState(), SEABATTLE_STATE_TOWN_RAIDING);
    // Cash and reserve are taken together: 3,000 + 500 = 3,500, added to the player's 100.
    EXPECT_EQ(World::GetHaendler(player)->money, 3600);
    EXPECT_EQ(stadt->cash, 0u);
    EXPECT_EQ(stadt->levelHold, 1) << "the town is marked as captured";
    ASSERT_EQ(net.notifications.size(), 1u);
    EXPECT_EQ(net.notifications[0], (CBattleNetGame::Sent{43, slot, 3500, 0, 0}));
    const CNachricht* news = CNachrichtenListe::Get().GetRecord(CNachrichtenListe::Get().GetChronicleHead());
    ASSERT_NE(news, nullptr);
    EXPECT_EQ(news->type, 310);
    EXPECT_EQ(news->parameters[0], 1);
    // The chronicle tells of the plundered town by its name.
    CFakeTextApplication texts;
    std::u16string body;
    news->FormatText(body);
    ASSERT_LT(townIndex, 60);
    EXPECT_EQ(body, u"T5226(" + FakeText(6927 + townIndex) + u")");
}

TEST_F(SeaBattleTownResultsTest, TakingTownsOverReachesTheGoal)
{
    const std::uint8_t target = GameSetupTable::Chosen().targetTowns;
    // The first case starts at the target less 2, which would wrap round in 8 bits if the target
    // were smaller.
    ASSERT_GE(target, 2);
    CHaendler& h = *World::GetHaendler(player);
    h.homeNation = 2;
    // The counters of taken towns live in the statistics, which have to be created before the loop
    // writes to them.
    h.CreateStatistics();
    struct Case
    {
        std::uint8_t takenBefore;
        std::uint8_t notification;
        bool goal;
    };
    // Taking one more town brings the first case to one short of the target and the second exactly
    // to it. With a target of 4 the counts go from 2 to 3 and from 3 to 4.
    for (const Case& k : {Case{static_cast<std::uint8_t>(target - 2), 44, false},
                          Case{static_cast<std::uint8_t>(target - 1), 24, true}})
    {
        SCOPED_TRACE(int{k.takenBefore});
        h.GetStatistics()->townsTaken = k.takenBefore;
        h.GetStatistics()->goalFlag = false;
        // Both cases use the same battle and the same town. The first one hands the town to nation
        // 2, the player's home nation, so the town is given back to nation 1 and the battle
        // returned to the results state.
        stadt->nation = 1;
        SeaBattle& b = *Battle(slot);
        Fought(b, 0);
        net.notifications.clear();
        b.ApplyResultChoice(6);
        EXPECT_EQ(b.GetState(), SEABATTLE_STATE_TOWN_CAPTURE);
        EXPECT_EQ(stadt->nation, 2);
        EXPECT_EQ(b.townTaken, 1);
        EXPECT_EQ(h.GetStatistics()->townsTaken, k.takenBefore + 1);
        EXPECT_EQ(h.GetStatistics()->goalFlag, k.goal);
        // Reaching the goal replaces the usual message 44 with message 24; the player is not sent
        // both.
        ASSERT_EQ(net.notifications.size(), 1u);
        EXPECT_EQ(net.notifications[0].kind, k.notification);
        if (k.goal)
            EXPECT_EQ(net.notifications[0], (CBattleNetGame::Sent{24, player, 1, slot, 0}));
        else
            EXPECT_EQ(net.notifications[0], (CBattleNetGame::Sent{44, slot, player, 0, 0}));
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Dissolution

TEST_F(SeaBattleResultsTest, ABattleKeptOutOfIsDeletedByTheNextBattleStep)
{
    const std::uint16_t mine = AddConvoy(player, {SCHIFF_FREGATTE});
    const std::uint16_t theirs = AddConvoy(computer, {SCHIFF_BRIGG}, 510, 500, CONVOY_AI_TRADER);
    const std::uint16_t slot = Meet(mine, theirs);
    SeaBattle& b = *Battle(slot);
    ASSERT_EQ(net.GetTimeMode(), NetGame::TimeNormal);
    // Choice 2 declines the fight. The battle is dissolved within the call but not deleted, so the
    // caller's reference stays usable until a battle step removes it.
    b.HandleOpeningChoice(player, 2);
    EXPECT_EQ(b.GetState(), SEABATTLE_STATE_DISSOLVED);
    EXPECT_EQ(net.GetTimeMode(), NetGame::TimeBattle) << "so that a battle step comes to delete it";
    // The battle lets go of its convoys, so that deleting it later cannot touch ships that are
    // already sailing again.
    EXPECT_EQ(b.parties[0], 65535);
    EXPECT_EQ(b.partyCopies[0], 65535);
    EXPECT_EQ(World::GetKonvoi(mine)->state, AUF_SEE);
    EXPECT_NE(World::GetKonvoi(mine)->prevInList, nullptr) << "back on the chart";
    EXPECT_EQ(World::GetKonvoi(theirs)->state, AUF_SEE);
    EXPECT_GT(World::GetKonvoi(theirs)->battleImmuneUntil, World::GetGameTime());
    b.Step(1);
    EXPECT_EQ(World::GetBattleEntry(slot), nullptr);
}

TEST_F(SeaBattleResultsTest, AnEmptiedConvoyIsDeletedUnlessItIsAPlayersWhoGetsALifeboat)
{
    const std::uint16_t mine = AddConvoy(player, {SCHIFF_FREGATTE});
    const std::uint16_t theirs = AddConvoy(computer, {SCHIFF_BRIGG}, 510, 500, CONVOY_AI_TRADER);
    const std::uint16_t slot = Meet(mine, theirs);
    SeaBattle& b = *Battle(slot);
    // The copies a fight would hold are made by hand. Their indices are kept in a local as well,
    // because dissolving clears the battle's own fields.
    b.partyCopies = {World::CopyKonvoi(mine), World::CopyKonvoi(theirs)};
    const auto copies = b.partyCopies;
    for (std::uint16_t konvoi : {mine, theirs})
    {
        // Detaching leaves both convoys alive but without ships, so that the dissolution alone
        // decides what becomes of them.
        for (CSchiff* s : World::GetKonvoi(konvoi)->GetShips())
            World::DetachSchiff(ShipIndex(s));
    }
    b.Dissolve(true);
    ASSERT_NE(World::GetLiveKonvoi(mine), nullptr);
    ASSERT_EQ(World::GetKonvoi(mine)->GetShips().size(), 1u);
    EXPECT_EQ(World::GetKonvoi(mine)->GetShips()[0]->type, SCHIFF_RETTUNGSBOOT);
    EXPECT_EQ(World::GetLiveKonvoi(theirs), nullptr);
    EXPECT_EQ(World::GetLiveKonvoi(copies[0]), nullptr) << "the copies of the fight go";
    EXPECT_EQ(World::GetLiveKonvoi(copies[1]), nullptr);
    b.Step(1);
}

TEST_F(SeaBattleResultsTest, AConvoyLetPassIsNotMetAgainUntilItHasBeenOutOfSight)
{
    struct SCase
    {
        const char* what;
        std::uint8_t decision;
        bool greetFirst;
    };
    const SCase cases[] = {{"sail on", 2, false}, {"greet, then sail on", 3, true}};
    World::SetGameTime(1000);
    std::int16_t y = 500;
    for (const SCase& c : cases)
    {
        // Each case is moved 2,000 further along, to y 2500 and then 4500, so that the convoys
        // left over from the previous case are far out of sight.
        y = static_cast<std::int16_t>(y + 2000);
        // The list of convoys at sea is sorted, so a convoy has to be taken out before it is moved
        // and put back in afterwards. Moving it while linked would leave the list out of order.
        auto place = [](std::uint16_t konvoi, std::int16_t px, std::int16_t py)
        {
            CKonvoi* k = World::GetKonvoi(konvoi);
            k->Unlink();
            k->PlaceAt(px, py);
            k->InsertSorted(&g_SeaList);
        };
        const std::uint16_t mine = AddConvoy(player, {SCHIFF_FREGATTE}, 500, y);
        const std::uint16_t theirs = AddConvoy(255, {SCHIFF_BRIGG}, 520, y, CONVOY_AI_TRADER);
        place(mine, 500, y);
        CKonvoi& k = *World::GetKonvoi(mine);
        // Seen at the edge of sight, then alongside: met.
        place(theirs, 790, y);
        k.UpdateEncounters();
        place(theirs, 520, y);
        k.UpdateEncounters();
        ASSERT_EQ(k.ChooseEncounter(), theirs) << c.what;

        World::SetGameTime(World::GetGameTime() + 100);
        const std::uint16_t slot = World::CreateSeaBattle(mine, theirs, 65535);
        ASSERT_NE(slot, World::None16) << c.what;
        SeaBattle& b = *Battle(slot);
        b.HandleOpeningChoice(player, c.decision);
        // Greeting goes through the news state first, and the battle dissolves when the player
        // closes it. Sailing on dissolves at once.
        if (c.greetFirst)
        {
            ASSERT_EQ(b.state, SEABATTLE_STATE_NEWS) << c.what;
            b.Continue(player);
        }
        ASSERT_EQ(b.state, SEABATTLE_STATE_DISSOLVED) << c.what;
        // The computer's side keeps its own short pause before it may start anything.
        EXPECT_EQ(World::GetKonvoi(theirs)->battleImmuneUntil, World::GetGameTime() + 256) << c.what;

        // Long past that pause and still beside the player: no second dialog.
        World::SetGameTime(World::GetGameTime() + 2000);
        // All four places lie within sight, the last just barely at a distance of 299. Moving
        // about there must not end the ignoring.
        for (std::int16_t x : {520, 560, 700, 799})
        {
            place(theirs, x, y);
            k.UpdateEncounters();
            EXPECT_EQ(k.ChooseEncounter(), 0xFFFF) << c.what << " at " << x;
        }
        // Out of sight, then back over the edge of sight and alongside: met again.
        place(theirs, 801, y);
        World::GetKonvoi(theirs)->visible = false; // nobody sees it there
        // This update notices that the convoy is out of sight and drops it from the ignored ones;
        // without it the approach below would still be passed over.
        k.UpdateEncounters();
        EXPECT_FALSE(k.IsIgnored(theirs)) << c.what;
        place(theirs, 790, y);
        k.UpdateEncounters();
        place(theirs, 530, y);
        k.UpdateEncounters();
        EXPECT_EQ(k.ChooseEncounter(), theirs) << c.what;
    }
}

TEST_F(SeaBattleResultsTest, AWinningBuccaneerTakesUpTheChaseAgain)
{
    const std::uint16_t mine = AddConvoy(player, {SCHIFF_PINASSE});
    const std::uint16_t pirate =
        AddConvoy(255, {SCHIFF_FREGATTE, SCHIFF_FREGATTE}, 510, 500, CONVOY_BUCCANEER);
    World::GetKonvoi(pirate)->AddCaptain(0xFFFF);
    World::SetGameTime(5000);
    SeaBattle& b = *Battle(Meet(mine, pirate));
    ASSERT_EQ(b.parties[1], pirate);
    // The party index of the side that began the encounter, here the pirate, because Meet gave it
    // the player's convoy as its follow target.
    ASSERT_EQ(b.firstParty, 1) << "the pirate hunted the player";
    b.Dissolve(true);
    // The order's values are read by byte offset: the pirate's position at 0 and 2, 75 at 4, the
    // convoy to chase at 6 and a time limit at 12. The limit is the time of the dissolution plus
    // 512, here 5512.
    const CKonvoiAuftrag& order = World::GetKonvoi(pirate)->order;
    EXPECT_EQ(order.kind, 2);
    EXPECT_EQ(order.GetU16(0), 510);
    EXPECT_EQ(order.GetU16(2), 500);
    EXPECT_EQ(order.GetU16(4), 75);
    EXPECT_EQ(order.GetU16(6), mine);
    EXPECT_EQ(order.GetU32(12), 5000u + 512);
}

// ---------------------------------------------------------------------------------------------------------------
// Queries of the results screen

TEST_F(SeaBattleResultsTest, TheResultsScreenReadsTheLoserAndTheEnemyShips)
{
    const std::uint16_t mine = AddConvoy(player, {SCHIFF_FREGATTE});
    const std::uint16_t theirs = AddConvoy(computer, {SCHIFF_BRIGG, SCHIFF_PINASSE}, 510, 500, CONVOY_AI_TRADER);
    SeaBattle& b = *Battle(Meet(mine, theirs));
    // Recognisable numbers instead of real ships. The queries just pick the entry of the party
    // that did not win: with winner 0 they give 22, 40 and 6, with winner 1 the ship is 11.
    b.chosenShip = {11, 22};
    b.chosenShipCrew = {30, 40};
    b.chosenShipCannons = {5, 6};
    EXPECT_EQ(b.GetLoserChosenShip(), 65535) << "no winner yet";
    EXPECT_EQ(b.GetLoserShipCrew(), 0);
    EXPECT_EQ(b.GetLoserShipCannons(), 0);
    b.winner = 0;
    EXPECT_EQ(b.GetLoserChosenShip(), 22);
    EXPECT_EQ(b.GetLoserShipCrew(), 40);
    EXPECT_EQ(b.GetLoserShipCannons(), 6);
    b.winner = 1;
    EXPECT_EQ(b.GetLoserChosenShip(), 11);

    // Starts with a null entry to show that the list is replaced and not appended to.
    std::vector<CSchiff*> ships = {nullptr};
    b.ListConvoyShips(ships);
    EXPECT_EQ(ships, World::GetKonvoi(theirs)->GetShips());
    // Without the one-player flag the query gives an empty list, and it must clear what the
    // previous call left in it.
    b.onePlayer = 0;
    b.ListConvoyShips(ships);
    EXPECT_TRUE(ships.empty());
}

// ---------------------------------------------------------------------------------------------------------------
// Through the session's steps

class SeaBattleResultsStepTest : public SeaBattleResultsTest
{
protected:
    void SetUp() override
    {
        SeaBattleResultsTest::SetUp();
        // Commands pass through a session, so one has to be hosted before BattleStep can issue
        // any.
        ASSERT_EQ(net.HostGame(1, u"SinglePlayerGame"), 1u);
    }

    // Sends one simulation step the way the session does, issuing the command and then pumping the
    // queue. The time mode is read at the moment of issue, so the step belongs to battle time only
    // if the battle has already switched the mode.
    void BattleStep()
    {
        CommandRecord command;
        command.Reset();
        command.type = SysCmdSimulationStep;
        command.a1 = World::GetGameTime();
        command.a2 = World::GetGameTime();
        command.a3 = 1;
        command.a4 = net.GetTimeMode();
        IssueCommand(command);
        net.PumpCommands();
    }
};

TEST_F(SeaBattleResultsStepTest, ABattleKeptOutOfEndsWithTheNextBattleStep)
{
    const std::uint16_t mine = AddConvoy(player, {SCHIFF_FREGATTE});
    const std::uint16_t theirs = AddConvoy(computer, {SCHIFF_BRIGG}, 510, 500, CONVOY_AI_TRADER);
    const std::uint16_t slot = Meet(mine, theirs);
    ASSERT_EQ(net.GetTimeMode(), NetGame::TimeNormal);
    Battle(slot)->HandleOpeningChoice(player, 2);
    ASSERT_EQ(net.GetTimeMode(), NetGame::TimeBattle);
    // The command reaches the dissolved battle, deletes it and, as no battle is left, puts the
    // time mode back to normal.
    BattleStep();
    EXPECT_EQ(World::GetBattleEntry(slot), nullptr) << "the step deleted the dissolved battle";
    EXPECT_EQ(net.GetTimeMode(), NetGame::TimeNormal);
}

TEST_F(SeaBattleResultsStepTest, AWonFightIsConcludedAndDissolvedByItsSteps)
{
    const std::uint16_t mine = AddConvoy(player, {SCHIFF_FREGATTE});
    const std::uint16_t theirs = AddConvoy(computer, {SCHIFF_BRIGG}, 510, 500, CONVOY_AI_TRADER);
    const std::uint16_t enemyShip = World::GetKonvoi(theirs)->firstShip;
    const std::uint16_t slot = World::CreateSeaBattle(mine, theirs, 65535);
    ASSERT_NE(slot, World::None16);
    SeaBattle& b = *Battle(slot);
    // Choice 1 accepts the fight. The battle then waits for the player's ship and runs once
    // ChooseShip has named it.
    b.HandleOpeningChoice(player, 1);
    b.ChooseShip(player, World::GetKonvoi(mine)->firstShip);
    ASSERT_EQ(b.GetState(), SEABATTLE_STATE_RUNNING);
    ASSERT_EQ(net.GetTimeMode(), NetGame::TimeBattle);
    // The enemy's only ship is a wreck that has gone down: the next step ends the fight.
    for (BattleShip* ship : b.ships)
    {
        // Entries may be empty, and the ship's index is in the lower 16 bits of shipIndex, so the
        // rest is masked off before comparing.
        if (ship != nullptr && (ship->shipIndex & 0xFFFF) == enemyShip)
        {
            ship->flags = BATTLESHIP_SINKING;
            ship->sinkProgress = 250;
        }
    }
    BattleStep();
    // The battle must still be in its slot here, since b refers to it in the checks that follow.
    ASSERT_NE(World::GetBattleEntry(slot), nullptr);
    EXPECT_EQ(b.GetState(), SEABATTLE_STATE_DISSOLVED) << "nothing to take: concluded at once";
    EXPECT_EQ(b.winner, 0);
    EXPECT_EQ(World::GetLiveKonvoi(theirs), nullptr) << "the emptied trader's convoy is gone";
    EXPECT_EQ(World::GetKonvoi(mine)->state, AUF_SEE);
    EXPECT_EQ(net.GetTimeMode(), NetGame::TimeBattle);
    // A second step is needed: the first ended, concluded and dissolved the fight, and this one
    // deletes the battle. From here on b must not be used.
    BattleStep();
    EXPECT_EQ(World::GetBattleEntry(slot), nullptr);
    EXPECT_EQ(net.GetTimeMode(), NetGame::TimeNormal);
}
