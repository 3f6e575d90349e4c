/*
 * Checks a sea battle from the start of its fight to its removal: which ships enter and in what
 * order, how the end tallies sunk, gone and beaten ships, who is paid for them, and when the
 * session runs in battle steps. Tests bring two parties together and then either start the fight
 * properly or build a running one by hand with chosen flags and a winner. What the battle did is
 * read from the world's records and from recorders for notifications, missions, view and scene.
 */
#include "BattleTestSupport.h"
#include "ByteWriter.h"
#include "CommandTestSupport.h"
#include "MissionEvent.h"
#include "MissionHandler.h"
#include "Rand.h"
#include "Stadt.h"

#include <functional>
#include <string>

namespace
{
// Replaces the delivery of events with a list, so a test sees which mission instance was told and
// with what words. The tests subscribe instances 3, 6 and 9, all below the count of 16.
class RecordingMissions : public MissionHandler
{
public:
    std::vector<std::pair<std::uint16_t, MissionEvent>> sent;
    std::uint32_t SendEvent(std::uint16_t instance, const MissionEvent& event) override
    {
        sent.emplace_back(instance, event);
        return 0;
    }
    std::uint16_t GetInstanceCount() const override { return 16; }
};

// Keeps the slots the battle asked to be shown; an empty list means this machine never switched to
// the fight.
class CViewController : public CBattleController
{
public:
    void EnterSeaBattle(std::uint16_t b) override { entered.push_back(b); }
    std::vector<std::uint16_t> entered;
};

class SeaBattleFightTest : public BattleTestBase
{
protected:
    // Tests that loop over cases call this again after World::Reset, which is why it hosts the
    // game and adds both traders anew. The net object itself lives through all cases of a test, so
    // its recorded lists carry over unless cleared.
    void SetUp() override
    {
        BattleTestBase::SetUp();
        ASSERT_EQ(net.HostGame(1, u"SinglePlayerGame"), 1u);
        player = AddTrader(0);
        computer = AddTrader(1);
        net.SetLocalTraderIndex(player);
    }
    // The player meets a computer convoy at sea and chooses to fight: the battle waits for his ship.
    SeaBattle& Encounter(std::vector<std::uint8_t> mine, std::vector<std::uint8_t> theirs,
                         std::uint8_t theirKind = CONVOY_AI_TRADER)
    {
        own = AddConvoy(player, std::move(mine));
        enemy = AddConvoy(computer, std::move(theirs), 520, 510, theirKind);
        // The third argument names a town; 65535 means a meeting at sea. Town battles pass 65535
        // as the second party instead.
        const std::uint16_t slot = World::CreateSeaBattle(own, enemy, 65535);
        EXPECT_NE(slot, World::None16);
        SeaBattle& b = *Battle(slot);
        b.HandleOpeningChoice(player, 1);
        EXPECT_EQ(b.GetState(), SEABATTLE_STATE_SELECT);
        // Notices of the opening are dropped so that a test counts only what the fight itself
        // posts.
        net.notifications.clear();
        return b;
    }

    // The start ends with the fight's first step.
    static void Start(SeaBattle& b)
    {
        b.StartFight();
    }

    // Whether the call concluded the battle: the conclusion sets state 12.
    static bool Concludes(SeaBattle& b, const std::function<void()>& call)
    {
        call();
        return b.GetState() == SEABATTLE_STATE_ENDED;
    }

    static std::vector<std::uint16_t> Ships(std::uint16_t konvoi)
    {
        std::vector<std::uint16_t> out;
        for (const CSchiff* s : World::GetKonvoi(konvoi)->GetShips())
            out.push_back(ShipIndex(s));
        return out;
    }

    // A battle ship of the fight, placed by hand.
    static BattleShip& Put(SeaBattle& b, std::uint8_t slot, std::uint32_t ship, std::uint16_t konvoi, std::uint8_t side,
                           std::uint8_t flags)
    {
        auto* s = new BattleShip(slot, ship, b.battleIndex, konvoi);
        s->side = side;
        s->flags = flags;
        // The array holds plain pointers, so the former ship is deleted before its place is taken;
        // for an empty slot the delete does nothing.
        delete b.ships[slot];
        b.ships[slot] = s;
        return *s;
    }

    // A fight under way, as the start leaves it, with no battle ship yet.
    static void Running(SeaBattle& b, std::uint8_t winner)
    {
        // The state has to be running or EndFight does nothing. A real start also leaves one copy
        // of each party, so the hand-made fight gets both.
        b.state = SEABATTLE_STATE_RUNNING;
        b.winner = winner;
        for (int k = 0; k < 2; ++k)
            b.partyCopies[k] = World::CopyKonvoi(b.parties[k]);
    }

    static std::int32_t Strength(const SeaBattle& b, int slot) { return b.ships[slot]->GetStrength(); }

    // A step of the session's clock with battle steps and no world tick, as the battle mode issues it.
    static void BattleStep(std::uint32_t steps)
    {
        const GameTime now = World::GetGameTime();
        // The same time is given twice, so the world's clock does not advance and only the battle
        // steps count. Pumping at once carries the command out before the helper returns.
        IssueCommand(Make(SysCmdSimulationStep, now, now, steps, GetNetGame().GetTimeMode()));
        GetNetGame().PumpCommands();
    }

    CBattleNetGame net;
    std::uint8_t player = 0, computer = 0;
    std::uint16_t own = 0, enemy = 0;
};
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// No player

TEST_F(SeaBattleFightTest, TheHostHandsAnEncounterWithoutPlayerToTheWorldEvent)
{
    for (const bool host : {true, false})
    {
        SCOPED_TRACE(host ? "host" : "client");
        World::Reset();
        SetUp();
        if (!host)
            net.CloseSession();
        net.GetOutgoing().Clear();
        const std::uint16_t a = AddConvoy(computer, {SCHIFF_BRIGG}, 500, 500, CONVOY_PIRATE);
        const std::uint16_t d = AddConvoy(computer, {SCHIFF_FLEUTE}, 510, 500, CONVOY_AI_TRADER);
        // The two draws are taken in advance and the seed is set again, so the encounter draws the
        // same pair: the first becomes a3, the second gives a4 between 512 and 575.
        NWin32::SRand(77);
        const auto first = static_cast<std::uint32_t>(NWin32::Rand());
        const auto second = static_cast<std::uint32_t>(NWin32::Rand());
        NWin32::SRand(77);
        const std::uint16_t konvois = World::GetKonvoiTableSize();

        EXPECT_EQ(World::CreateSeaBattle(a, d, 65535), World::None16);
        for (std::uint16_t slot = 0; slot < World::GetBattleCount(); ++slot)
            EXPECT_EQ(World::GetBattleEntry(slot), nullptr) << "no battle object is left";
        EXPECT_EQ(World::GetKonvoiTableSize(), konvois) << "the copies are the command's to make";
        EXPECT_EQ(World::GetKonvoi(a)->state, SEESCHLACHT) << "the world event takes the convoys";
        EXPECT_EQ(World::GetKonvoi(d)->state, SEESCHLACHT);
        if (!host)
        {
            // The client marks its convoys like the host but sends nothing, so the event is
            // ordered only once.
            EXPECT_EQ(net.GetOutgoing().Count(), 0);
            continue;
        }
        ASSERT_EQ(net.GetOutgoing().Count(), 1);
        const CommandRecord& command = net.GetOutgoing().Slot(0);
        EXPECT_EQ(command.type, 53u);
        // The first convoy is in the low 16 bits and the second in the high ones: convoys 2 and 3
        // give 0x30002.
        EXPECT_EQ(command.a1, a | std::uint32_t{d} << 16);
        EXPECT_EQ(command.a2, 0xFFFFFFFFu);
        EXPECT_EQ(command.a3, first);
        EXPECT_EQ(command.a4, 512 + second % 64);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Fight start

TEST_F(SeaBattleFightTest, TwoConvoysOfTenFillTheTwentySlotsTheSecondPartyFirst)
{
    CViewController view;
    view.battle = 0;
    RecordingMissions missions;
    MissionHandler::SetInstance(&missions);
    // Instance 6 listens for the start and 9 for the end, so a start that also reported the end
    // would be noticed.
    World::SetEntityFlags(0x8000000, 6);
    World::SetEntityFlags(EVENT_SEABATTLE_END, 9);
    SeaBattle& b = Encounter(std::vector<std::uint8_t>(10, SCHIFF_BRIGG), std::vector<std::uint8_t>(10, SCHIFF_BRIGG));
    const std::vector<std::uint16_t> theirs = Ships(enemy);
    const std::uint8_t crews[10] = {31, 44, 20, 57, 20, 38, 61, 25, 44, 50};
    for (int i = 0; i < 10; ++i)
        World::GetSchiff(theirs[i])->crew = crews[i];
    World::GetKonvoi(own)->GetShips()[3]->crew = 77;
    b.sideHits = {4, 5};
    ASSERT_EQ(net.GetTimeMode(), NetGame::TimeNormal);

    Start(b);
    EXPECT_EQ(b.GetState(), SEABATTLE_STATE_RUNNING);
    EXPECT_EQ(b.winner, 255);
    EXPECT_EQ(b.sideHits, (std::array<std::uint16_t, 2>{0, 0}));
    EXPECT_EQ(b.windStrength, 40);
    EXPECT_EQ(net.GetTimeMode(), NetGame::TimeBattle) << "a player's fight runs in battle steps";
    for (int slot = 0; slot < 20; ++slot)
    {
        SCOPED_TRACE(slot);
        ASSERT_NE(b.ships[slot], nullptr);
        EXPECT_EQ(b.ships[slot]->slot, slot);
        EXPECT_EQ(b.ships[slot]->selectedLocal, 0);
        const CSchiff* record = World::GetSchiff(static_cast<std::uint16_t>(b.ships[slot]->shipIndex));
        // The second party takes slots 0 to 9 and the first 10 to 19, each ordered for itself;
        // slots 0 and 10 open a party and have no stronger neighbour to compare with.
        EXPECT_EQ(record->convoy, slot < 10 ? enemy : own);
        EXPECT_EQ(b.ships[slot]->side, slot < 10 ? 1 : 0);
        if (slot != 0 && slot != 10)
        {
            EXPECT_GE(Strength(b, slot - 1), Strength(b, slot)) << "strongest first";
        }
    }

    for (int k = 0; k < 2; ++k)
    {
        const CKonvoi* copy = World::GetLiveKonvoi(b.partyCopies[k]);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->kind, CONVOY_CLONE);
        EXPECT_EQ(copy->shipCount, 10);
    }
    EXPECT_EQ(view.entered, (std::vector<std::uint16_t>{b.battleIndex}));
    ASSERT_EQ(missions.sent.size(), 1u) << "only the subscription of the start";
    EXPECT_EQ(missions.sent[0].first, 6);
    const MissionEvent& event = missions.sent[0].second;
    // After the first word come the subscribed flag and the two parties; the last one checked is 0
    // at sea and 1 for a town battle.
    EXPECT_EQ(event.words[0], 8u);
    EXPECT_EQ(event.words[1], 0x8000000u);
    EXPECT_EQ(event.words[2], own);
    EXPECT_EQ(event.words[3], enemy);
    EXPECT_EQ(event.words[4], 0u);
}

TEST_F(SeaBattleFightTest, EqualStrengthsEndInTheOrderTheExchangesLeave)
{
    SeaBattle& b = Encounter({SCHIFF_BRIGG}, {SCHIFF_BRIGG, SCHIFF_BRIGG, SCHIFF_BRIGG, SCHIFF_BRIGG});
    const std::vector<std::uint16_t> chain = Ships(enemy);
    const std::uint8_t crews[4] = {30, 40, 40, 50}; // strengths 1, 2, 2, 3 in chain order
    for (int i = 0; i < 4; ++i)
        World::GetSchiff(chain[i])->crew = crews[i];
    Start(b);
    // An ordering that keeps ties in place would give chain 3, 1, 2, 0. Exchanging each slot in
    // turn with each later, stronger ship gives 1 0 2 3, then 3 0 2 1, 3 2 0 1 and 3 2 1 0, so the
    // two equal ships end reversed.
    const std::uint32_t expected[4] = {chain[3], chain[2], chain[1], chain[0]};
    for (int slot = 0; slot < 4; ++slot)
    {
        EXPECT_EQ(b.ships[slot]->shipIndex, expected[slot]) << slot;
        EXPECT_EQ(b.ships[slot]->slot, slot);
    }
    EXPECT_EQ(Strength(b, 1), Strength(b, 2));
    EXPECT_GT(Strength(b, 0), Strength(b, 1));
    EXPECT_GT(Strength(b, 2), Strength(b, 3));
    ASSERT_NE(b.ships[4], nullptr);
    EXPECT_EQ(b.ships[5], nullptr) << "the slots after the last ship are empty";
}

TEST_F(SeaBattleFightTest, AChosenShipFightsAloneAndIsMarked)
{
    RecordingMissions missions;
    MissionHandler::SetInstance(&missions);
    SeaBattle& b = Encounter({SCHIFF_PINASSE, SCHIFF_FREGATTE, SCHIFF_BRIGG}, {SCHIFF_BRIGG, SCHIFF_FLEUTE});
    const std::uint16_t chosen = Ships(own)[1];
    // Choosing the ship is enough to start the fight; no separate start follows.
    b.ChooseShip(player, chosen);
    // Slots 0 and 1 hold the two enemy ships, so the chosen one lands in slot 2 and the empty slot
    // 3 shows that the player's other two stay out.
    ASSERT_NE(b.ships[2], nullptr);
    EXPECT_EQ(b.ships[2]->shipIndex, chosen);
    EXPECT_EQ(b.ships[2]->selectedLocal, 1);
    EXPECT_EQ(b.ships[2]->side, 0);
    EXPECT_EQ(b.ships[3], nullptr);
    EXPECT_EQ(b.ships[0]->selectedLocal + b.ships[1]->selectedLocal, 0);
    EXPECT_TRUE(missions.sent.empty()) << "no mission listens for the start";
}

TEST_F(SeaBattleFightTest, ARestartedFightKeepsItsShipsAndItsWind)
{
    SeaBattle& b = Encounter({SCHIFF_PINASSE, SCHIFF_FREGATTE}, {SCHIFF_BRIGG});
    World::SetGameTime(12345);
    Start(b);
    // Pointers are kept, not contents, so the later comparison asks for the same objects and not
    // for equal new ones.
    const std::array<BattleShip*, 20> before = b.ships;
    const std::uint8_t wind = b.windDirection;
    ASSERT_EQ(b.ships[1]->side, 0);
    ASSERT_EQ(b.ships[2]->side, 0);
    const auto other = static_cast<std::uint16_t>(b.ships[2]->shipIndex);
    // The struck flag and the cleared selection are set so that the restart has something to undo.
    b.ships[1]->flags = BATTLESHIP_STRUCK;
    b.ships[1]->selectedLocal = 0;

    // Puts the fight back to the choice by hand; with the restarted mark set, the next start
    // reuses the ships and takes the choice of party 0 from chosenShip.
    b.state = SEABATTLE_STATE_SELECT;
    b.restarted = 1;
    b.chosenShip[0] = other;
    // The count comes after the second start. Each fight has two copies, so 4 would mean that the
    // first pair was left behind.
    const std::uint8_t copies = [&]
    {
        World::SetGameTime(999); // a new draw would differ
        Start(b);
        std::uint8_t n = 0;
        for (std::uint16_t k = 0; k < World::GetKonvoiTableSize(); ++k)
        {
            const CKonvoi* c = World::GetLiveKonvoi(k);
            n += c != nullptr && c->kind == CONVOY_CLONE ? 1 : 0;
        }
        return n;
    }();
    EXPECT_EQ(b.ships, before) << "the battle ships of the earlier fight";
    EXPECT_EQ(b.windDirection, wind);
    EXPECT_EQ(b.GetState(), SEABATTLE_STATE_RUNNING);
    EXPECT_EQ(b.ships[1]->shipIndex, other) << "the first ship of side 0 takes the chosen one";
    EXPECT_EQ(b.ships[1]->flags, 0);
    EXPECT_EQ(b.ships[1]->selectedLocal, 1);
    EXPECT_EQ(b.ships[1]->side, 0);
    EXPECT_EQ(copies, 2) << "the old copies are replaced";
}

TEST_F(SeaBattleFightTest, TheWindComesFromTheGameTimeOnEveryMachine)
{
    // Only the start runs under the changing C seed. The whole world is then saved to bytes, so a
    // single saved field that depended on that seed would make the two results differ.
    const auto run = [this](std::uint32_t cSeed, std::uint8_t& wind)
    {
        World::Reset();
        SetUp();
        World::SetGameTime(4242);
        SeaBattle& b = Encounter({SCHIFF_FREGATTE, SCHIFF_BRIGG}, {SCHIFF_BRIGG, SCHIFF_FLEUTE});
        NWin32::SRand(cSeed);
        Start(b);
        wind = b.windDirection;
        CByteWriter out;
        World::Save(out);
        return out.Data();
    };
    std::uint8_t first = 0, second = 0;
    const std::vector<std::uint8_t> a = run(1, first);
    const std::vector<std::uint8_t> b = run(31337, second);
    EXPECT_EQ(first, second);
    EXPECT_EQ(a, b);
    SimRandom expected;
    // Setting the lowest bit keeps the seed odd: 4242 becomes 4243. The wind is the first draw's
    // remainder, 0 to 255.
    expected.Seed(4242 | 1);
    EXPECT_EQ(first, expected.Next() % 256);
}

TEST_F(SeaBattleFightTest, ATownBattleBlowsFromTheTownsSeaSide)
{
    const std::uint8_t town = AddTownAt(300, 300);
    World::GetStadt(town)->strengthLevel = 2;
    const std::uint16_t mine = AddConvoy(player, {SCHIFF_FREGATTE}, 310, 300);
    SeaBattle& b = *Battle(World::CreateSeaBattle(mine, 65535, town));
    b.HandleOpeningChoice(player, 1);
    World::SetGameTime(777);
    Start(b);
    SimRandom expected;
    expected.Seed(777 | 1);
    const std::uint32_t d = net.GetTownSeaDirection(town) & 7;
    // The draw adds 0 to 16 to 248, which in a byte is a spread of 8 either side of 0, and each
    // direction turns it back by 32 of 256. Direction 2 has its middle at 192 and gives 184 to
    // 200.
    EXPECT_EQ(b.windDirection, static_cast<std::uint8_t>(expected.Next() % 17 + 248 - 32 * d));
    EXPECT_EQ(b.ships[0]->side, 1) << "the towers";
    EXPECT_EQ(b.ships[2]->side, 0);
}

// ---------------------------------------------------------------------------------------------------------------
// Fight end

TEST_F(SeaBattleFightTest, TheTallyCountsByFlagsAndSpareTheWinnersShips)
{
    SeaBattle& b =
        Encounter({SCHIFF_FREGATTE, SCHIFF_BRIGG, SCHIFF_PINASSE}, {SCHIFF_BRIGG, SCHIFF_FLEUTE, SCHIFF_BRIGG});
    const std::vector<std::uint16_t> mine = Ships(own), theirs = Ships(enemy);
    ASSERT_EQ(World::GetSchiff(theirs[0])->state, SEESCHLACHT);
    Running(b, 0);
    Put(b, 0, theirs[0], enemy, 1, BATTLESHIP_SINKING);
    Put(b, 1, theirs[1], enemy, 1, BATTLESHIP_GONE);
    Put(b, 2, theirs[2], enemy, 1, BATTLESHIP_STRUCK);
    Put(b, 3, mine[0], own, 0, BATTLESHIP_STRUCK);
    Put(b, 4, mine[1], own, 0, BATTLESHIP_CAPTURED);
    Put(b, 5, 0, World::None16, 0, 0); // names no ship record
    Put(b, 6, mine[2], own, 0, BATTLESHIP_SINKING | BATTLESHIP_GONE);
    b.EndFight();

    EXPECT_EQ(World::GetSchiff(theirs[0])->hull, 0);
    EXPECT_EQ(World::GetSchiff(theirs[1])->state, FLIEHEND);
    EXPECT_EQ(World::GetSchiff(mine[0])->state, SEESCHLACHT) << "a struck ship of the winner is not beaten";
    EXPECT_EQ(World::GetSchiff(mine[1])->state, SEESCHLACHT);
    EXPECT_EQ(World::GetSchiff(mine[2])->hull, 0) << "sinking counts before gone";
    // Side 0 has slot 6 as its one sunk ship, side 1 slot 0. Gone is slot 1 alone, since slot 6
    // was already counted as sunk, and beaten is slot 2 alone, since the struck ship in slot 3
    // belongs to the winner.
    EXPECT_EQ(b.sunkCount, (std::array<std::uint8_t, 2>{1, 1}));
    EXPECT_EQ(b.goneCount, (std::array<std::uint8_t, 2>{0, 1}));
    EXPECT_EQ(b.beatenCount, (std::array<std::uint8_t, 2>{0, 1}));

    // The player won and decides: the beaten ship is his prize, the sunk one is dropped.
    EXPECT_EQ(b.GetState(), SEABATTLE_STATE_RESULTS);
    const CKonvoi* prize = World::GetLiveKonvoi(b.prizeConvoy);
    ASSERT_NE(prize, nullptr);
    EXPECT_EQ(prize->shipCount, 1);
    EXPECT_EQ(prize->firstShip, theirs[2]);
    ASSERT_EQ(net.notifications.size(), 1u);
    EXPECT_EQ(net.notifications[0], (CBattleNetGame::Sent{9, b.battleIndex, 1, 0, 0}));

    // Only a running fight ends.
    const std::array<std::uint8_t, 2> sunk = b.sunkCount;
    b.EndFight();
    EXPECT_EQ(b.sunkCount, sunk);
    EXPECT_EQ(b.GetState(), SEABATTLE_STATE_RESULTS);
}

TEST_F(SeaBattleFightTest, AWinAtSeaWithNobodyEscapedBeatsTheWholeEnemy)
{
    for (const bool oneEscaped : {false, true})
    {
        SCOPED_TRACE(oneEscaped ? "one escaped" : "none escaped");
        World::Reset();
        SetUp();
        SeaBattle& b = Encounter({SCHIFF_FREGATTE}, {SCHIFF_BRIGG, SCHIFF_FLEUTE, SCHIFF_BRIGG});
        const std::vector<std::uint16_t> theirs = Ships(enemy);
        Running(b, 0);
        Put(b, 0, theirs[0], enemy, 1, BATTLESHIP_STRUCK);
        // The last enemy ship is never put into the fight. With nobody gone the win still takes it
        // and the ship with no flag; one escape leaves it in the battle state.
        Put(b, 1, theirs[1], enemy, 1, oneEscaped ? BATTLESHIP_GONE : 0);
        Put(b, 2, Ships(own)[0], own, 0, 0);
        b.EndFight();
        // The count covers only the ship that struck, even when the prize takes in all three.
        EXPECT_EQ(b.beatenCount[1], 1);
        EXPECT_EQ(World::GetSchiff(theirs[0])->state, BESIEGT);
        EXPECT_EQ(World::GetSchiff(theirs[1])->state, oneEscaped ? FLIEHEND : BESIEGT);
        EXPECT_EQ(World::GetSchiff(theirs[2])->state, oneEscaped ? SEESCHLACHT : BESIEGT) << "never in the fight";
        const CKonvoi* prize = World::GetLiveKonvoi(b.prizeConvoy);
        ASSERT_NE(prize, nullptr);
        EXPECT_EQ(prize->shipCount, oneEscaped ? 1 : 3);
    }
}

TEST_F(SeaBattleFightTest, AComputerWinnerGetsNoPrizeAndConcludesAtOnce)
{
    SeaBattle& b = Encounter({SCHIFF_FREGATTE}, {SCHIFF_BRIGG});
    // Side 1 wins, so the player's struck ship is the beaten one. No choice waits for a computer
    // owner: the ship changes convoy inside EndFight and prizeConvoy reads 65535.
    Running(b, 1);
    Put(b, 0, Ships(enemy)[0], enemy, 1, 0);
    const std::uint16_t struck = Ships(own)[0];
    Put(b, 1, struck, own, 0, BATTLESHIP_STRUCK);
    EXPECT_TRUE(Concludes(b, [&] { b.EndFight(); }));
    EXPECT_EQ(b.beatenCount[0], 1);
    EXPECT_TRUE(World::GetKonvoi(enemy)->HasShip(struck)) << "the beaten ship, taken by the computer victor";
    EXPECT_EQ(b.prizeConvoy, 65535);
}

TEST_F(SeaBattleFightTest, AWonTownBattleLeavesDefenceLevelOne)
{
    // The town's spareByte decides the outcome: with the player's index in it he is asked, with
    // the computer's the plunder begins at once. The defence falls from 5 to 1 in both.
    const struct
    {
        const char* what;
        bool spareByteNamesPlayer;
    } cases[] = {{"the town asks the player", true}, {"the town is plundered", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        World::Reset();
        SetUp();
        const std::uint8_t town = AddTownAt(300, 300);
        CStadt& stadt = *World::GetStadt(town);
        stadt.strengthLevel = 5;
        stadt.spareByte = c.spareByteNamesPlayer ? player : computer;
        const std::uint16_t mine = AddConvoy(player, {SCHIFF_FREGATTE}, 310, 300);
        SeaBattle& b = *Battle(World::CreateSeaBattle(mine, 65535, town));
        // Creating the battle may post notices, and those of the case before are still in the
        // list.
        net.notifications.clear();
        Running(b, 0);
        const std::uint16_t tower = Ships(b.parties[1])[0];
        Put(b, 0, tower, b.parties[1], 1, BATTLESHIP_SINKING);
        Put(b, 1, Ships(mine)[0], mine, 0, 0);
        b.EndFight();
        EXPECT_EQ(stadt.strengthLevel, 1);
        EXPECT_EQ(b.sunkCount[1], 1);
        if (c.spareByteNamesPlayer)
        {
            EXPECT_EQ(b.GetState(), SEABATTLE_STATE_RESULTS);
            ASSERT_EQ(net.notifications.size(), 1u);
            EXPECT_EQ(net.notifications[0], (CBattleNetGame::Sent{42, b.battleIndex, town, 0, 0}));
        }
        else
        {
            EXPECT_EQ(b.GetState(), SEABATTLE_STATE_TOWN_RAIDING);
            ASSERT_EQ(net.notifications.size(), 1u) << "only the plunder's";
            EXPECT_EQ(net.notifications[0].kind, 43);
        }
    }
}

// The hunted player is party 0 while the computer is the first party: each side's sunk ships count against the
// other side's owner.
TEST_F(SeaBattleFightTest, SunkShipsChangeTheOtherOwnersReputation)
{
    // The flags given to the enemy convoy decide only whether the sinkings count as attacks on
    // buccaneers: 2 without the flag, 0 with it. The count for kind 0 is 2 either way.
    const struct
    {
        const char* what;
        std::uint32_t enemyFlags;
        int buccaneerAttacks;
    } cases[] = {{"a buccaneer", 0, 2}, {"a buccaneer under the pirates' flag", KONVOI_FLAG_OWNER_CLASS_8, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        World::Reset();
        SetUp();
        own = AddConvoy(player, {SCHIFF_FREGATTE, SCHIFF_BRIGG});
        enemy = AddConvoy(computer, {SCHIFF_BRIGG, SCHIFF_FLEUTE, SCHIFF_BRIGG}, 520, 510, CONVOY_BUCCANEER);
        World::GetKonvoi(enemy)->followTarget = own;
        World::GetKonvoi(enemy)->kind = CONVOY_BUCCANEER;
        World::GetKonvoi(enemy)->flags |= c.enemyFlags;
        // The hunter is passed first, yet the hunted player becomes party 0; firstParty 1 records
        // that the other one came first.
        SeaBattle& b = *Battle(World::CreateSeaBattle(enemy, own, 65535));
        ASSERT_EQ(b.parties[0], own);
        ASSERT_EQ(b.firstParty, 1);
        const std::vector<std::uint16_t> mine = Ships(own), theirs = Ships(enemy);
        // The winner is a party, not a side: 0 is the player although his ships carry side 1 here.
        // That is why the enemy's struck ship on side 0 ends up beaten.
        Running(b, 0);
        Put(b, 0, theirs[0], enemy, 0, BATTLESHIP_SINKING);
        Put(b, 1, theirs[1], enemy, 0, BATTLESHIP_SINKING);
        Put(b, 2, theirs[2], enemy, 0, BATTLESHIP_STRUCK);
        Put(b, 3, mine[0], own, 1, BATTLESHIP_SINKING);
        Put(b, 4, mine[1], own, 1, 0);
        b.EndFight();
        const CHaendler& me = *World::GetHaendler(player);
        const CHaendler& them = *World::GetHaendler(computer);
        // Slots 0 and 1 sank; the struck ship in slot 2 does not count. The computer's 1 comes
        // from slot 3.
        EXPECT_EQ(me.attacksOnKind0, 2) << "two enemy ships sunk";
        EXPECT_EQ(me.attacksOnBuccaneers, c.buccaneerAttacks);
        EXPECT_EQ(them.attacksOnKind0, 1) << "one of the player's ships sunk";
        EXPECT_EQ(them.attacksOnBuccaneers, 0);
        EXPECT_EQ(World::GetSchiff(theirs[2])->state, BESIEGT);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Ships taken and sunk

TEST_F(SeaBattleFightTest, ATakenOrSunkShipKeepsItsLeastCrewAndRanksTheVictor)
{
    // A ship pays out only while it is still in the battle state and has a hull left, so it cannot
    // pay twice; the rows without points start from a ship already beaten or sunk. stateAfter
    // shows that taking a ship marks it beaten while sinking leaves its state alone.
    const struct
    {
        const char* what;
        bool sink;
        std::uint8_t side;
        std::uint16_t state;
        std::int32_t hull;
        bool points;
        std::uint16_t stateAfter;
    } cases[] = {
        {"taken from side 1", false, 1, SEESCHLACHT, 0x100000, true, BESIEGT},
        {"taken once beaten", false, 1, BESIEGT, 0x100000, false, BESIEGT},
        {"sunk in the fight", true, 1, SEESCHLACHT, 0x100000, true, SEESCHLACHT},
        {"sunk after it struck", true, 1, BESIEGT, 0x100000, false, BESIEGT},
        {"sunk twice", true, 1, SEESCHLACHT, 0, false, SEESCHLACHT},
        {"side 0 taken: the second party's owner", false, 0, SEESCHLACHT, 0x100000, true, BESIEGT},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        World::Reset();
        SetUp();
        SeaBattle& b = Encounter({SCHIFF_FREGATTE}, {SCHIFF_BRIGG});
        // Side 0 is the player's convoy, side 1 the computer's.
        const std::uint16_t ship = c.side == 1 ? Ships(enemy)[0] : Ships(own)[0];
        const std::uint8_t victor = c.side == 1 ? player : computer;
        CSchiff& record = *World::GetSchiff(ship);
        record.state = c.state;
        record.hull = c.hull;
        // Stays at 40 in the cases without points, and falls to the type's least crew in the
        // others.
        record.crew = 40;
        const std::uint8_t loser = c.side == 1 ? computer : player;
        const std::int32_t before = World::GetHaendler(victor)->rankPoints.Raw();
        const std::int32_t loserBefore = World::GetHaendler(loser)->rankPoints.Raw();
        if (c.sink)
            b.OnShipSunk(c.side, ship);
        else
            b.OnShipCaptured(c.side, ship);
        const std::uint8_t minCrew = CSchiff::TypeValues(record.type).minCrew;
        EXPECT_EQ(record.state, c.stateAfter);
        EXPECT_EQ(record.crew, c.points ? minCrew : 40);
        if (c.sink)
        {
            EXPECT_EQ(record.hull, 0);
        }
        // Points are kept with 16 fraction bits and amount to twice the least crew: a least crew
        // of 5 would give 10 points, 655360 raw. The loser's stay as they were.
        EXPECT_EQ(World::GetHaendler(victor)->rankPoints.Raw() - before, c.points ? 2 * minCrew * 65536 : 0);
        EXPECT_EQ(World::GetHaendler(loser)->rankPoints.Raw(), loserBefore);

        // A ship index outside the table is ignored.
        b.OnShipSunk(c.side, World::GetSchiffTableSize());
        b.OnShipCaptured(c.side, 0xFFFFFFFF);
        EXPECT_EQ(World::GetHaendler(victor)->rankPoints.Raw() - before, c.points ? 2 * minCrew * 65536 : 0);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// The time mode

TEST_F(SeaBattleFightTest, OnlyASeaBattleHoldsTheBattleMode)
{
    // A battle that still waits for the player's ship holds the mode.
    SeaBattle& b = Encounter({SCHIFF_FREGATTE}, {SCHIFF_BRIGG});
    const std::uint16_t slot = b.battleIndex;
    // Set by hand, since no fight has been started that would switch to it.
    net.SetTimeMode(NetGame::TimeBattle);
    BattleStep(2);
    EXPECT_EQ(net.GetTimeMode(), NetGame::TimeBattle);
    EXPECT_NE(World::GetSeaBattle(slot), nullptr);

    // Dissolved before its fight: the next step deletes it and leaves the battle mode.
    b.state = SEABATTLE_STATE_DISSOLVED;
    BattleStep(2);
    EXPECT_EQ(World::GetBattleEntry(slot), nullptr);
    EXPECT_EQ(net.GetTimeMode(), NetGame::TimeNormal);

    // A town landing is no sea battle.
    const std::uint16_t lander = AddConvoy(player, {SCHIFF_PINASSE}, 900, 900);
    // The landing's entry stays after the step, so the mode ends because of the kind of battle,
    // not because the slot is empty.
    const std::uint16_t landing = World::CreateTownLanding(lander, World::None8);
    ASSERT_NE(World::GetBattleEntry(landing), nullptr);
    // The step before left the mode, so it has to be set again for this case.
    net.SetTimeMode(NetGame::TimeBattle);
    BattleStep(2);
    EXPECT_NE(World::GetBattleEntry(landing), nullptr);
    EXPECT_EQ(net.GetTimeMode(), NetGame::TimeNormal);
}

// Another machine of a network game, whose own trader takes no part, runs the same start and end: the missions
// hear of the fight and a won town waits for the player's choice there too; only the view and the questions
// stay with the player's machine.
TEST_F(SeaBattleFightTest, AMachineThatDoesNotShowTheFightChangesTheWorldAlike)
{
    CViewController view;
    RecordingMissions missions;
    MissionHandler::SetInstance(&missions);
    World::SetEntityFlags(0x8000000, 3);
    const std::uint8_t town = AddTownAt(300, 300);
    World::GetStadt(town)->spareByte = player;
    const std::uint16_t mine = AddConvoy(player, {SCHIFF_FREGATTE}, 310, 300);
    SeaBattle& b = *Battle(World::CreateSeaBattle(mine, 65535, town));
    b.HandleOpeningChoice(player, 1);
    // Changed only after the player made his opening choice; from here on this machine belongs to
    // a third trader outside the battle.
    net.SetLocalTraderIndex(AddTrader(0));
    net.notifications.clear();
    Start(b);
    EXPECT_TRUE(view.entered.empty());
    ASSERT_EQ(missions.sent.size(), 1u);
    EXPECT_EQ(missions.sent[0].second.words[4], 1u) << "a town battle";
    EXPECT_EQ(net.GetTimeMode(), NetGame::TimeBattle);

    // Sinking every defender and naming party 0 the winner brings about the won town without
    // playing it out.
    b.state = SEABATTLE_STATE_RUNNING;
    b.winner = 0;
    for (BattleShip* ship : b.ships)
    {
        if (ship != nullptr && ship->side == 1)
            ship->flags = BATTLESHIP_SINKING;
    }
    b.EndFight();
    EXPECT_EQ(b.GetState(), SEABATTLE_STATE_RESULTS) << "waits for the player's command";
    EXPECT_EQ(World::GetStadt(town)->strengthLevel, 1);
    EXPECT_TRUE(net.notifications.empty());
}

// The battle mode lasts from the start of a player's fight until the step that finds the battle gone.
TEST_F(SeaBattleFightTest, TheBattleModeLastsFromTheFightToTheStepAfterTheBattle)
{
    SeaBattle& b = Encounter({SCHIFF_FREGATTE}, {SCHIFF_BRIGG});
    // Copied because the battle is deleted before the last checks, when b can no longer be read.
    const std::uint16_t slot = b.battleIndex;
    b.StartFight();
    ASSERT_EQ(net.GetTimeMode(), NetGame::TimeBattle);
    BattleStep(3);
    EXPECT_EQ(b.GetState(), SEABATTLE_STATE_RUNNING);
    EXPECT_EQ(b.stepCounter, 4u) << "the start's step and three through the command";

    // The enemy leaves the arena: the next step ends the fight, and with nobody beaten the battle is over.
    for (BattleShip* ship : b.ships)
    {
        if (ship != nullptr && ship->side == 1)
            ship->flags |= BATTLESHIP_GONE;
    }
    BattleStep(1);
    // This step ends the fight but keeps the object and the mode, so b may still be read; the
    // following step removes both.
    EXPECT_EQ(b.goneCount[1], 1);
    EXPECT_EQ(b.GetState(), SEABATTLE_STATE_DISSOLVED);
    EXPECT_EQ(net.GetTimeMode(), NetGame::TimeBattle);
    BattleStep(1);
    EXPECT_EQ(World::GetBattleEntry(slot), nullptr);
    EXPECT_EQ(net.GetTimeMode(), NetGame::TimeNormal);
}

TEST_F(SeaBattleFightTest, ABattleKeptOutOfIsDeletedByTheNextStep)
{
    SeaBattle& b = *Battle(World::CreateSeaBattle(AddConvoy(player, {SCHIFF_FREGATTE}),
                                                  AddConvoy(computer, {SCHIFF_BRIGG}, 520, 510), 65535));
    const std::uint16_t slot = b.battleIndex;
    // Choice 2 keeps out of the fight. The session is in battle steps all the same, and stays so
    // until the next step has removed the battle.
    b.HandleOpeningChoice(player, 2);
    EXPECT_EQ(net.GetTimeMode(), NetGame::TimeBattle);
    BattleStep(1);
    EXPECT_EQ(World::GetBattleEntry(slot), nullptr);
    EXPECT_EQ(net.GetTimeMode(), NetGame::TimeNormal);
}

// ---------------------------------------------------------------------------------------------------------------
// Mended faults of the fight's start

// A restarted fight holds a game of one while the player looks, but never a network game: the others play on.
TEST_F(SeaBattleFightTest, ARestartedFightPausesOnlyAGameOfOne)
{
    for (const bool network : {false, true})
    {
        SCOPED_TRACE(network ? "network game" : "game of one");
        World::Reset();
        SetUp();
        SeaBattle& b = Encounter({SCHIFF_PINASSE, SCHIFF_FREGATTE}, {SCHIFF_BRIGG});
        Start(b);
        // Puts the started fight back to the choice of a ship by hand; slot 2 holds the player's
        // second ship, after one enemy and his first.
        b.state = SEABATTLE_STATE_SELECT;
        b.restarted = 1;
        b.chosenShip[0] = static_cast<std::uint16_t>(b.ships[2]->shipIndex);
        net.SetSessionMode(network ? 2 : 0);
        net.pauses = 0;
        Start(b);
        EXPECT_EQ(b.GetState(), SEABATTLE_STATE_RUNNING);
        EXPECT_EQ(net.pauses, network ? 0 : 1);
        // The net object is used again by the next case, whose SetUp hosts a new game.
        net.SetSessionMode(0);
    }
}

// A new fight registers every battle ship with the scene, which takes every hit from the ships it knows.
TEST_F(SeaBattleFightTest, ANewFightRegistersEveryShipWithTheScene)
{
    // Must exist before the start, which is when the ships are registered.
    CRecordingShipsScene scene;
    SeaBattle& b = Encounter({SCHIFF_PINASSE, SCHIFF_FREGATTE}, {SCHIFF_BRIGG, SCHIFF_FLEUTE});
    Start(b);
    std::vector<std::uint32_t> removed;
    for (const auto& call : scene.Named("RemoveShip"))
        removed.push_back(call.key);
    // Each ship's registration first takes away what its slot held before.
    EXPECT_EQ(removed, (std::vector<std::uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(scene.Named("SetShipPose").size(), 4u);
}
