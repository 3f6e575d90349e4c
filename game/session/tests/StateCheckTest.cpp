// The state-check reports of commands 84 and 86, the text pieces, and the host's comparison of the reports.
#include "StateCheckCommands.h"

#include "BattleShip.h"
#include "ClockOnlyTickWork.h"
#include "CommandTable.h"
#include "CommandTestSupport.h"
#include "EreignisListe.h"
#include "EventHandlers.h"
#include "GameSetup.h"
#include "GameTime.h"
#include "MissionHandler.h"
#include "SaveGameInfo.h"
#include "SeaBattle.h"
#include "SessionFakes.h"
#include "SimRandom.h"
#include "TextIds.h"

#include "../../Simulation/tests/TradeWorld.h"
#include "../../missions/tests/MissionAssembler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace TradeWorld;

// Copies the queued records out in sending order. A packet continues in the one behind Overflow,
// so the chain is walked to its null end. Since the result holds copies, a caller may clear the
// queue and still compare them.
std::vector<CommandRecord> Outgoing(NetGame& session)
{
    std::vector<CommandRecord> out;
    for (const CommandPacket* p = &session.GetOutgoing(); p; p = p->Overflow())
        for (std::size_t i = 0; i < p->Count(); ++i)
            out.push_back(p->Slot(i));
    return out;
}

// Byte 5 of a piece is its length in bytes, not characters: a length of 12 gives six UTF-16 units,
// read from TextPieceOffset onwards. Whatever lies behind that length is ignored.
std::u16string PieceText(const CommandRecord& r)
{
    std::u16string text;
    for (std::size_t at = 0; at < r.GetU8(5); at += 2)
        text.push_back(static_cast<char16_t>(r.GetU16(TextPieceOffset + at)));
    return text;
}

// Base of the fixtures here. The world, its random generator and the command table are shared by
// the whole process, so they are reset before and after a test; otherwise towns, draws or handlers
// left by one test would change the sums of the next.
class StateCheck : public ::testing::Test
{
protected:
    void SetUp() override
    {
        World::Reset();
        SimRandom::ResetWorld();
        CCommandTable::Instance().Clear();
        RegisterStateCheckCommands(CCommandTable::Instance());
        ASSERT_EQ(session.HostGame(1, u"SinglePlayerGame"), 1u);
    }
    void TearDown() override
    {
        CCommandTable::Instance().Clear();
        World::Reset();
        SimRandom::ResetWorld();
    }

    // Executes one command on this machine and hands back what it issued.
    std::vector<CommandRecord> Run(CommandRecord r)
    {
        // Cleared first so that only this command's records are returned, and again after copying
        // so that they are not delivered or counted by a later step of the same test.
        session.GetOutgoing().Clear();
        ExecuteCommand(r);
        std::vector<CommandRecord> out = Outgoing(session);
        session.GetOutgoing().Clear();
        return out;
    }

    // Two towns, a player with a trading convoy and a computer house with a ship of its own.
    void FillWorld()
    {
        // The sums expected in AreaReportsSumTheWorld come from these figures, so a change here
        // has to be carried over there. Population is 1200 + 800 = 2000, stock 500 + 7 + 40 = 547,
        // mood 0x0A80 + 0x0100 = 0x0B80.
        CStadt& a = AddTown();
        a.population = 1200;
        a.stock.amount[0] = 500;
        a.stock.amount[19] = 7;
        a.mood = 0x0A80;
        a.moodTarget = 0x0B00;
        a.situation = 0x1FF;
        a.shortageDays = 3;
        CStadt& b = AddTown();
        b.population = 800;
        b.stock.amount[5] = 40;
        b.mood = 0x0100;
        b.moodTarget = 0x0200;
        b.situation = 0x2;
        b.shortageDays = 250;
        CHaendler& player = AddPlayer(5000);
        CKonvoi& k = AddConvoy(0, static_cast<std::uint8_t>(player.ownIndex), {SCHIFF_FLEUTE, SCHIFF_BRIGG});
        // 2500 and 999 are chosen to tell two ways of summing apart: divided by 1000 one by one
        // they give 2 + 0 = 2, while their sum 3499 divided once would give 3. The detail report
        // carries the undivided 3499.
        k.cargo[0] = 2500;
        k.cargo[3] = 999;
        k.weapons[1] = 4;
        k.crew = 30;
        // The negative money checks that debts are subtracted from the total: 5000 - 300 = 4700.
        CHaendler& computer = AddComputerHouse(-300);
        AddShip(1, static_cast<std::uint8_t>(computer.ownIndex), SCHIFF_PINASSE);
    }

    CTestNetGame session;
};

// 26 bytes split into 12 + 12 + 2. Byte 4 carries the number passed in (3), byte 5 the length and
// byte 6 the last argument (1). Joining the pieces in sending order must give the text back.
TEST_F(StateCheck, TextGoesOutInPiecesOfTwelveBytes)
{
    const std::u16string text = u"Kapit\u00E4n Drake"; // 13 characters, 26 bytes
    CommandRecord r;
    r.Reset();
    IssueTextCommands(r, 3, CmdTextPiece, text, 1);
    const std::vector<CommandRecord> pieces = Outgoing(session);
    ASSERT_EQ(pieces.size(), 3u);
    const std::uint8_t lengths[3] = {12, 12, 2};
    std::u16string joined;
    for (std::size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(pieces[i].type, CmdTextPiece);
        EXPECT_EQ(pieces[i].GetU8(4), 3);
        EXPECT_EQ(pieces[i].GetU8(5), lengths[i]);
        EXPECT_EQ(pieces[i].GetU8(6), 1);
        joined += PieceText(pieces[i]);
    }
    EXPECT_EQ(joined, text);
    // The record is reused from piece to piece, so characters of the second piece would still
    // stand behind the final one if the tail were not cleared.
    EXPECT_EQ(pieces[2].GetU16(TextPieceOffset), u'e');
    EXPECT_EQ(pieces[2].GetU16(TextPieceOffset + 2), 0) << "a short piece's tail is cleared";
}

TEST_F(StateCheck, EmptyTextSendsNothing)
{
    CommandRecord r;
    r.Reset();
    IssueTextCommands(r, 0, CmdPlayerNames, u"", 0);
    EXPECT_TRUE(session.GetOutgoing().ChainEmpty());
}

TEST_F(StateCheck, AreaReportsAreSixInOrderEvenInAnEmptyWorld)
{
    const std::vector<CommandRecord> reports = Run(Make(CmdSyncStateA));
    ASSERT_EQ(reports.size(), 6u);
    for (std::uint32_t k = 0; k < 6; ++k)
        EXPECT_EQ(reports[k].type, SysCmdSyncStepA + k);
}

// Every figure worked out by hand from the world FillWorld makes.
TEST_F(StateCheck, AreaReportsSumTheWorld)
{
    // The world has to be filled before the seed is set, so that nothing done while filling can
    // move the generator away from the state that the reference below starts from.
    FillWorld();
    SimRandom::GetWorld().Seed(11);
    const std::vector<CommandRecord> r = Run(Make(CmdSyncStateA));
    ASSERT_EQ(r.size(), 6u);

    // The fields a1 to a4 occupy bytes 4, 8, 12 and 16 of a record, low byte first. GetU16(12) and
    // GetU16(14) are therefore the two halves of a3, and GetU8(19) is the top byte of a4.
    const CommandRecord& towns = r[0];
    EXPECT_EQ(towns.a1, 2000u);
    EXPECT_EQ(towns.a2, 547u);
    EXPECT_EQ(towns.GetU16(12), 0x0B80);
    EXPECT_EQ(towns.GetU16(14), 0x0D00);
    // The first town's 0x1FF counts as 0x1FE: bit 0 of the situation is left out of the sum. The
    // total is 0x200.
    EXPECT_EQ(towns.GetU16(16), 0x1FE + 0x2);
    // The days are summed in one byte; 253 still fits, and a larger total would wrap at 256.
    EXPECT_EQ(towns.GetU8(18), (3 + 250) & 0xFF);
    EXPECT_EQ(towns.GetU8(19), 0) << "the host's client number";

    const CommandRecord& ships = r[1];
    // Hit points are in 16.16 fixed point, 100 for a new ship, so three ships give 300 in the
    // upper half.
    EXPECT_EQ(ships.a1, 3u * (100u << 16));
    // The table size and the number of live ships are reported separately, because a table may
    // hold freed entries that do not count as ships.
    EXPECT_EQ(ships.GetU16(10), World::GetSchiffTableSize());
    EXPECT_EQ(ships.GetU16(12), 3);
    EXPECT_EQ(ships.GetU8(18), SCHIFF_FLEUTE + SCHIFF_BRIGG + SCHIFF_PINASSE);

    const CommandRecord& convoys = r[2];
    EXPECT_EQ(convoys.a1, 2u) << "2500 / 1000 + 999 / 1000";
    EXPECT_EQ(convoys.a2, 4u);
    // In the convoy report the client number takes the 16 bits at 12 instead of byte 19, which the
    // host's comparison has to allow for.
    EXPECT_EQ(convoys.GetU16(12), 0) << "client number";
    EXPECT_EQ(convoys.GetU16(14), 30);

    const CommandRecord& traders = r[3];
    EXPECT_EQ(traders.a1, 4u * 45u) << "the player's four reputations of 45, the computer's of 0";
    EXPECT_EQ(traders.a2, 0u);
    EXPECT_EQ(traders.a3, static_cast<std::uint32_t>(5000 - 300));

    const CommandRecord& random = r[5];
    // A second generator with the same seed predicts the draw. The report holds the value drawn,
    // and the counter next to it is one below StateWords after that single draw.
    SimRandom reference;
    reference.Seed(11);
    EXPECT_EQ(random.a2, reference.Next());
    EXPECT_EQ(random.GetU16(12), static_cast<std::uint16_t>(SimRandom::StateWords - 1));
}

// Four reputations of -2 make -8, which is 0xFFFFFFF8 in a1 and 0xFFFFFFFF in a2. A sum kept in 32
// bits would leave a2 at 0 and read back as a large positive number.
TEST_F(StateCheck, NegativeReputationsSumInSixtyFourBits)
{
    CHaendler& h = AddPlayer(0);
    for (auto& value : h.reputation)
        value = FixedPoint16::FromInt(-2);
    const CommandRecord traders = Run(Make(CmdSyncStateA))[3];
    const std::uint64_t sum = (std::uint64_t{traders.a2} << 32) | traders.a1;
    EXPECT_EQ(static_cast<std::int64_t>(sum), -8);
}

TEST_F(StateCheck, FreedShipsAndConvoysAreNotCounted)
{
    FillWorld();
    CKonvoi& gone = AddConvoy(1, 0, {SCHIFF_PINASSE});
    // Both indices are read before the deletion, since the convoy's record is not to be relied on
    // once it is freed. The ship is released by a step of its own.
    const std::uint16_t goneIndex = gone.index;
    const std::uint16_t goneShip = gone.firstShip;
    World::DeleteKonvoi(goneIndex);
    World::DetachSchiff(goneShip);
    ASSERT_TRUE(World::IsKonvoiFree(goneIndex));

    const std::vector<CommandRecord> r = Run(Make(CmdSyncStateA));
    EXPECT_EQ(r[1].GetU16(12), 3) << "live ships only";
    // Only the convoy from FillWorld may answer. Bytes 12 and 13 of this detail report hold the
    // convoy's index, which shows that it is not the deleted one.
    const std::vector<CommandRecord> convoys = Run(Make(CmdSyncStateB, SysCmdSyncStepB + 2));
    ASSERT_EQ(convoys.size(), 1u);
    EXPECT_NE(convoys[0].GetU16(12), goneIndex);
}

// Two machines that ran the same commands report the same; each draw advances its generator once.
TEST_F(StateCheck, TwoMachinesAlikeReportAlikeAndDrawOnce)
{
    FillWorld();
    SimRandom::GetWorld().Seed(77);
    const std::vector<CommandRecord> first = Run(Make(CmdSyncStateA));
    // The first check has moved the generator on by a draw, so the same seed is set again; without
    // it the random reports of the two runs would differ.
    SimRandom::GetWorld().Seed(77);
    const std::vector<CommandRecord> second = Run(Make(CmdSyncStateA));
    EXPECT_EQ(first, second);

    // After seeding and one check, the world's next value must be the second of the sequence. The
    // reference skips the first value to get there.
    SimRandom expected;
    expected.Seed(77);
    expected.Next();
    EXPECT_EQ(SimRandom::GetWorld().Next(), expected.Next()) << "exactly one draw per check";
}

// A detail code selects what is listed, and the records sent carry that code as their type. Codes
// without anything to list, and the unknown code 0, must send nothing. Code SysCmdSyncStepB + 8
// turns up as the type of the second record for a battle ship, in answer to + 7.
TEST_F(StateCheck, DetailCodesSendTheirReports)
{
    FillWorld();
    struct Case
    {
        std::uint32_t code;
        std::size_t reports;
    } cases[] = {
        {SysCmdSyncStepB, 2},     // one per town
        {SysCmdSyncStepB + 1, 3}, // one per live ship
        {SysCmdSyncStepB + 2, 1}, // one per live convoy
        {SysCmdSyncStepB + 3, 0}, {SysCmdSyncStepB + 4, 0},
        {SysCmdSyncStepB + 5, 1}, {SysCmdSyncStepB + 6, 1},
        {SysCmdSyncStepB + 7, 0}, // no battle
        {SysCmdSyncStepB + 8, 0}, {0, 0},
    };
    for (const Case& c : cases)
    {
        const std::vector<CommandRecord> out = Run(Make(CmdSyncStateB, c.code));
        EXPECT_EQ(out.size(), c.reports) << std::hex << c.code;
        for (const CommandRecord& report : out)
            EXPECT_EQ(report.type, c.code);
    }
}

TEST_F(StateCheck, TableSizesAndGeneratorState)
{
    FillWorld();
    const CommandRecord sizes = Run(Make(CmdSyncStateB, SysCmdSyncStepB + 5))[0];
    EXPECT_EQ(sizes.GetU16(4), World::GetSchiffTableSize());
    EXPECT_EQ(sizes.GetU16(6), World::GetKonvoiTableSize());
    EXPECT_EQ(sizes.GetU16(8), World::GetCaptainTableSize());
    EXPECT_EQ(sizes.GetU16(12), World::GetKontorTableSize());
    EXPECT_EQ(sizes.GetU16(18), World::GetBattleCount());

    SimRandom::GetWorld().Seed(5);
    SimRandom::GetWorld().Next();
    // The words are taken before the command runs. The report only reads the generator: had it
    // drawn, a1 would be StateWords - 2 after the single Next above.
    const auto words = SimRandom::GetWorld().GetStateWords();
    const CommandRecord state = Run(Make(CmdSyncStateB, SysCmdSyncStepB + 6))[0];
    EXPECT_EQ(state.a1, static_cast<std::uint32_t>(SimRandom::StateWords - 1));
    EXPECT_EQ(state.a2, words[0] + words[100] + words[200]);
    EXPECT_EQ(state.a3, words[250] + words[350] + words[450]);
    EXPECT_EQ(state.a4, words[554] + words[574] + words[614]);
}

// Unlike the area report, this one adds the cargo undivided, 2500 + 999 = 3499, and names the
// convoy by its index in bytes 12 and 13.
TEST_F(StateCheck, ConvoyDetailReport)
{
    FillWorld();
    const CKonvoi& k = *World::GetKonvoi(0);
    const CommandRecord r = Run(Make(CmdSyncStateB, SysCmdSyncStepB + 2))[0];
    EXPECT_EQ(r.a1, 3499u);
    EXPECT_EQ(r.a2, 4u);
    EXPECT_EQ(r.GetU16(12), 0);
    EXPECT_EQ(r.GetU16(14), 30);
    EXPECT_EQ(r.GetU8(16), k.state);
    EXPECT_EQ(r.GetU8(19), k.GetMoraleLevel());
}

// A sea battle of the player's convoy: one ship in slot 2, with values set here.
TEST_F(StateCheck, BattleShipReports)
{
    FillWorld();
    CKonvoi& k = *World::GetKonvoi(0);
    // The battle is stored first because the slot that the world assigns goes into the battle,
    // into the ship and into the expected figures below.
    const std::uint16_t slot = World::StoreBattle(new SeaBattle(), BATTLE_KIND_SEA);
    auto* battle = static_cast<SeaBattle*>(World::GetSeaBattle(slot));
    ASSERT_NE(battle, nullptr);
    battle->battleIndex = slot;
    auto* ship = new BattleShip(2, k.firstShip, slot, k.index);
    battle->ships[2] = ship;
    // The values differ from one another so that a swapped field shows up in the packed words. The
    // heading is a 16-bit angle, of which the detail reports keep only the upper byte.
    ship->heading = 0x4100; // byte angle 0x41
    ship->flags = BATTLESHIP_BROADSIDE;
    ship->target = 7;
    ship->startCrew = 20;
    ship->pendingHullDamage = 3;
    ship->pendingSailDamage = 4;
    ship->x = 0x00120000;
    ship->y = 0x00340000;
    ship->sail = 2;
    ship->ammunition = 1;
    ship->steerX = 300;
    ship->steerY = 400;

    const std::vector<CommandRecord> out = Run(Make(CmdSyncStateB, SysCmdSyncStepB + 7));
    ASSERT_EQ(out.size(), 2u);
    // The battle slot and the ship's place are packed bytewise. For out[0].a1 the four bytes are,
    // from the top, the slot, 2, 0x41 and the flags.
    const std::uint32_t place = (std::uint32_t{slot} * 256 + 2) * 256;
    EXPECT_EQ(out[0].type, SysCmdSyncStepB + 7);
    EXPECT_EQ(out[0].a1, (place + 0x41) * 256 + BATTLESHIP_BROADSIDE);
    EXPECT_EQ(out[0].a2, (20u << 16) + 3u);
    EXPECT_EQ(out[0].a3, 0x00120000u);
    EXPECT_EQ(out[0].a4, 0x00340000u);
    EXPECT_EQ(out[1].type, SysCmdSyncStepB + 8);
    EXPECT_EQ(out[1].a1, place + 0x0201);
    EXPECT_EQ(out[1].a2, 300u * 65536 + 400u);
    EXPECT_EQ(out[1].a3, 0x41u * 65536 + 7u);
    EXPECT_EQ(out[1].a4, 0u);

    SimRandom::GetWorld().Seed(3);
    const CommandRecord random = Run(Make(CmdSyncStateA))[5];
    // The area report adds up the full heading, not the byte angle, with target, starting crew,
    // both pending damages and the slot: 0x4100 + 34 + slot.
    EXPECT_EQ(random.a1, 0x4100u + 7 + 20 + 3 + 4 + slot);

    // The owner queries of the program's world see the battle too.
    CSessionWorld world;
    EXPECT_EQ(world.GetBattleShipOwner(slot, 2), k.owner);
    EXPECT_EQ(world.GetBattleShipOwner(slot, 3), ISessionWorld::NoOwner);
    // 0xFFFF stands for no convoy, so party 1 has no trader, just as the empty ship place 3 has no
    // owner.
    battle->parties = {k.index, 0xFFFF};
    EXPECT_EQ(world.GetBattlePartyTrader(slot, 0), k.owner);
    EXPECT_EQ(world.GetBattlePartyTrader(slot, 1), ISessionWorld::NoOwner);
}

// ---- The host's comparison

class HostCheck : public StateCheck
{
protected:
    // The mode is set after the base has hosted the game, since the checks start only in a network
    // session.
    void SetUp() override
    {
        StateCheck::SetUp();
        session.SetSessionMode(NetGame::SessionNetwork);
    }

    // Builds a report with the same four values for any kind. The client number then overwrites
    // part of them, at a place that depends on the kind: the low half of a3 for kind 2, byte 2 of
    // a3 for kind 5, the top byte of a4 otherwise. The 400 in a4 survives, as it needs only the
    // lower two bytes.
    static CommandRecord Report(std::uint32_t kind, std::uint8_t client)
    {
        CommandRecord r = Make(SysCmdSyncStepA + kind, 100, 200, 300, 400);
        if (kind == 2)
            r.SetU16(12, client);
        else if (kind == 5)
            r.SetU8(14, client);
        else
            r.SetU8(19, client);
        return r;
    }

    // As the stream runs it: under the stamp of the client that the report names.
    void Check(const CommandRecord& r, std::uint32_t sender)
    {
        SetCommandSender(sender);
        session.CheckClientState(r);
        SetCommandSender(0);
    }
    // Reads the client number from the place where Report put it, which makes stamp and content
    // agree.
    void Check(const CommandRecord& r)
    {
        const std::uint32_t kind = r.type - SysCmdSyncStepA;
        Check(r, kind == 2 ? r.GetU16(12) : kind == 5 ? r.GetU8(14) : r.GetU8(19));
    }

    CRecordingSink sink;
};

// A kind's counter is also its switch: below 255 it counts the reports accepted in the round, from
// 255 up the comparison is off. Issuing the check sets all six to 0; a reset sets them to
// 0x0FFFFFFF.
TEST_F(HostCheck, StartIssuesTheCheckAndSwitchesAllSixOn)
{
    for (std::size_t k = 0; k < 6; ++k)
        EXPECT_GE(session.GetCheckAnswerCount(k), 255u) << "off after construction";
    session.IssueSyncCommand();
    ASSERT_EQ(session.GetOutgoing().Count(), 1u);
    EXPECT_EQ(session.GetOutgoing().Slot(0).type, CmdSyncStateA);
    for (std::size_t k = 0; k < 6; ++k)
        EXPECT_EQ(session.GetCheckAnswerCount(k), 0u);

    session.ResetGame();
    for (std::size_t k = 0; k < 6; ++k)
        EXPECT_EQ(session.GetCheckAnswerCount(k), 0x0FFFFFFFu) << "the game reset switches them off";
}

// In a local session the command neither goes out nor clears the counters, so the reports that
// follow meet a check that is still off.
TEST_F(HostCheck, ALocalSessionStartsNoCheck)
{
    session.SetSessionMode(NetGame::SessionLocal);
    session.IssueSyncCommand();
    EXPECT_TRUE(session.GetOutgoing().ChainEmpty());
    EXPECT_EQ(session.GetCheckAnswerCount(0), 0x0FFFFFFFu);
    Check(Report(0, 0));
    Check(Report(0, 1));
    EXPECT_EQ(session.GetCheckAnswerCount(0), 0x0FFFFFFFu) << "reports are ignored while the checks are off";
}

TEST_F(HostCheck, FirstReportIsTheReferenceAndAlikeReportsTraceNothing)
{
    session.IssueSyncCommand();
    for (std::uint32_t k = 0; k < 6; ++k)
    {
        // Client 1 comes before the host on purpose. The reference is the host's report and not
        // the first to arrive, so client 1's is held until then and both are counted, giving 2.
        Check(Report(k, 1));
        Check(Report(k, 0));
        EXPECT_EQ(session.GetCheckAnswerCount(k), 2u);
    }
    EXPECT_TRUE(sink.Lines().empty());
}

// A client answers once a kind and a round, only for itself, and never as the reference: the host's own report
// is it, whenever it comes.
TEST_F(HostCheck, AForgedEarlyOrRepeatedReportChangesNothing)
{
    session.IssueSyncCommand();
    session.GetOutgoing().Clear();
    CommandRecord forged = Report(0, 2);
    forged.a1 += 7;
    // Taken at face value, this report would have used up client 2's answer and differed from the
    // reference by 7.
    Check(forged, 1); // client 1 answering for client 2
    Check(Report(0, 1));
    forged = Report(0, 1);
    forged.a1 += 7;
    // The first report of client 1 stays the one held. If this one replaced it, the host's arrival
    // would trace 100 against 107.
    Check(forged); // the second of the round
    EXPECT_EQ(session.GetCheckAnswerCount(0), 0u) << "no reference before the host's";
    Check(Report(0, 0));
    EXPECT_EQ(session.GetCheckAnswerCount(0), 2u) << "the host's and client 1's first";
    EXPECT_TRUE(sink.Lines().empty());

    // The host's reference holds: a second host report of the round is not taken.
    session.IssueSyncCommand();
    Check(Report(1, 0));
    CommandRecord other = Report(1, 0);
    other.a1 += 1;
    Check(other);
    // Client 2 matches the host's first report. Had the changed second one become the reference,
    // this would trace a difference of 1; had it been counted, the counter would be 3.
    Check(Report(1, 2));
    EXPECT_EQ(session.GetCheckAnswerCount(1), 2u);
    EXPECT_TRUE(sink.Lines().empty());
}

// One row of the table below: a single changed byte in one kind of report, the exact line it must
// trace, and whether that difference stops the whole check.
struct Difference
{
    std::uint32_t kind;
    std::size_t offset; // byte changed in the report
    std::string line;   // with reference 100, 200, 300, 400 and the changed byte + 1
    bool endsCheck;
};

class HostCheckDifference : public HostCheck, public ::testing::WithParamInterface<Difference>
{
};

// The host's report sets the reference and client 2 then differs in one byte. Some differences
// switch all six kinds off and send a message to the players; others are only traced, and the
// check goes on.
TEST_P(HostCheckDifference, TracesTheLineAndSwitchesOffOnlyWhereTheKindSaysSo)
{
    const Difference& d = GetParam();
    session.IssueSyncCommand();
    // The check command itself is removed here, so anything found in the queue afterwards was
    // caused by the difference.
    session.GetOutgoing().Clear();
    Check(Report(d.kind, 0));
    CommandRecord changed = Report(d.kind, 2);
    changed.SetU8(d.offset, static_cast<std::uint8_t>(changed.GetU8(d.offset) + 1));
    Check(changed);

    ASSERT_EQ(sink.Lines().size(), 1u);
    EXPECT_EQ(sink.Lines()[0], d.line);
    const std::vector<CommandRecord> text = Outgoing(session);
    if (d.endsCheck)
    {
        // A difference that ends the check sets the counters to 255, not to the 0x0FFFFFFF of a
        // reset. Both count as off, for all kinds and not just the one that differed.
        for (std::size_t k = 0; k < 6; ++k)
            EXPECT_EQ(session.GetCheckAnswerCount(k), 255u);
        ASSERT_FALSE(text.empty());
        std::u16string joined;
        for (const CommandRecord& piece : text)
        {
            EXPECT_EQ(piece.type, CmdTextPiece);
            // 255 stands where a client's number would be. The text is a # followed by the number
            // of the message, not the message itself.
            EXPECT_EQ(piece.GetU8(4), 255);
            joined += PieceText(piece);
        }
        EXPECT_EQ(joined, u"#" + U16(std::to_string(NTextIds::StateMismatch)));

        // Switched off: a later report of any kind is not compared.
        sink.Clear();
        Check(changed);
        // Another kind, wrapping from 5 to 0, and another client: this shows that the stop is not
        // limited to the pair that differed.
        Check(Report((d.kind + 1) % 6, 3));
        EXPECT_TRUE(sink.Lines().empty());
        EXPECT_EQ(session.GetCheckAnswerCount(d.kind), 255u);
    }
    else
    {
        EXPECT_EQ(session.GetCheckAnswerCount(d.kind), 2u);
        EXPECT_TRUE(text.empty());
        for (std::size_t k = 0; k < 6; ++k)
            EXPECT_EQ(session.GetCheckAnswerCount(k), k == d.kind ? 2u : 0u);
    }
}

// An offset picks the byte that is raised by one. At 17, for example, it is the upper byte of 400
// = 0x0190, so the line reads 1 != 2. For kind 5 the client's value is printed first, for the
// other kinds the reference. \xE4 is a single byte; a hex escape takes in any hex digits that
// follow, so mind the next letter when editing these texts.
INSTANTIATE_TEST_SUITE_P(
    Lines, HostCheckDifference,
    ::testing::Values(Difference{0, 4, "&&& Client 2: Einwohner ungleich 100 != 101\n", true},
                      Difference{0, 8, "&&& Client 2: Waren ungleich: 200 != 201\n", true},
                      Difference{0, 12, "&&& Client 2: erlaubte Lq ungleich: 300 != 301\n", true},
                      Difference{0, 16, "&&& Client 2:Situation ungleich: 400 != 401\n", true},
                      Difference{1, 17, "&&& Client 2: Besatzungsflag ungleich: 1 != 2\n", true},
                      Difference{2, 18, "&&& Client 2: Kapit\xE4ne ungleich: 0 != 1\n", true},
                      Difference{3, 12, "&&& Client 2: Geld ungleich: 300 != 301\n", false},
                      Difference{3, 4, "&&& Client 2: Ansehen ungleich: 100 != 200\n", false},
                      Difference{4, 16, "&&& Client 2: tempor\xE4re Werte ungleich: 400 != 401\n", false},
                      Difference{5, 8, "&&& Client 2: aktuelle Zufallszahl ungleich: 201 != 200\n", true},
                      Difference{5, 12, "&&& Client 2: Zufallszahlenrest ungleich: 301 != 300\n", true}));

// Three fields differ at once and each must give its own line, in field order. 14 is the upper
// half of 300 and 18 the third byte of 400, both 0 beforehand, hence 0 != 2 and 0 != 3. The client
// number in byte 19 stays untouched.
TEST_F(HostCheck, EveryFieldIsComparedWhateverTheEarlierResults)
{
    session.IssueSyncCommand();
    Check(Report(1, 0));
    CommandRecord r = Report(1, 1);
    r.a1 += 1;
    r.SetU16(14, static_cast<std::uint16_t>(r.GetU16(14) + 2));
    r.SetU8(18, static_cast<std::uint8_t>(r.GetU8(18) + 3));
    Check(r);
    ASSERT_EQ(sink.Lines().size(), 3u);
    EXPECT_EQ(sink.Lines()[0], "&&& Client 1: Hitpoints ungleich: 100 != 101\n");
    EXPECT_EQ(sink.Lines()[1], "&&& Client 1: Kanonenzahl ungleich: 0 != 2\n");
    EXPECT_EQ(sink.Lines()[2], "&&& Client 1: Typen ungleich: 0 != 3\n");
}

// Closing the session takes away the machine's own number; the mode is then restored so that only
// this differs from a host. The counter stays at 0 and not at an off value, so the reports are
// refused because of the missing number.
TEST_F(HostCheck, AClientComparesNothing)
{
    session.IssueSyncCommand();
    session.CloseSession();
    session.SetSessionMode(NetGame::SessionNetwork); // own number none: not the host
    Check(Report(0, 0));
    Check(Report(0, 1));
    EXPECT_EQ(session.GetCheckAnswerCount(0), 0u);
}

// Through the pump: the check starts, the reports of this machine arrive and become the references.
TEST_F(HostCheck, ThePumpHandsTheReportsToTheCheck)
{
    FillWorld();
    session.IssueSyncCommand();
    // Two deliveries are needed: a command issued while the first is executed waits in the
    // outgoing queue until the next. Only this machine answers, so the counters end at 1.
    session.Deliver(); // runs 84, which issues the six reports
    ASSERT_EQ(session.GetOutgoing().Count(), 6u);
    session.Deliver(); // the reports arrive
    for (std::size_t k = 0; k < 6; ++k)
        EXPECT_EQ(session.GetCheckAnswerCount(k), 1u);
    EXPECT_TRUE(sink.Lines().empty());
}
// ---- The start of a network game: the host's set-up and every player's names

class NetworkStart : public StateCheck
{
protected:
    void SetUp() override
    {
        StateCheck::SetUp();
        saved = g_SaveGameInfo;
    }
    void TearDown() override
    {
        g_SaveGameInfo = saved;
        StateCheck::TearDown();
    }
    SaveGameInfo saved;
};

// Each machine of one process stands in for the next by setting its own set-up first.
TEST_F(NetworkStart, EveryMachineTakesTheHostsSetup)
{
    session.SetSessionMode(NetGame::SessionNetwork);
    g_SaveGameInfo.setupRecord = 9;
    session.IssueStartGame();
    ASSERT_EQ(session.GetOutgoing().Count(), 1u);
    // Copied, because the queue is cleared in the loop while the same command is fed in again for
    // the next machine.
    const CommandRecord start = session.GetOutgoing().Slot(0);
    EXPECT_EQ(start.type, SysCmdStartGame);
    EXPECT_EQ(start.a1, 9u);

    // One local choice below the host's, one equal to it and 0. All must end with the host's 9,
    // which travels in a1.
    for (std::uint8_t local : {std::uint8_t{3}, std::uint8_t{9}, std::uint8_t{0}})
    {
        g_SaveGameInfo.setupRecord = local;
        session.GetOutgoing().Clear();
        ASSERT_TRUE(session.GetIncoming().Append(start));
        session.PumpCommands();
        EXPECT_EQ(GameSetupTable::GetChosenIndex(), 9) << "local set-up " << int(local);
    }
}

// The command says 9, but a local game ignores that value and keeps the 3 of its own record.
TEST_F(NetworkStart, ALocalGameKeepsItsOwnSetup)
{
    g_SaveGameInfo.setupRecord = 3;
    IssueCommand(Make(SysCmdStartGame, 9));
    session.PumpCommands();
    EXPECT_EQ(GameSetupTable::GetChosenIndex(), 3);
    EXPECT_TRUE(session.GetOutgoing().ChainEmpty()) << "a local game sends no names";
}

TEST_F(NetworkStart, BothPlayersNamesAreKeptByClientNumberUntilTheReset)
{
    session.SetSessionMode(NetGame::SessionNetwork);
    g_SaveGameInfo.firstName = u"Isabella";
    g_SaveGameInfo.houseName = u"Vasconcelos de Almeida";
    ASSERT_TRUE(session.GetIncoming().Append(Make(SysCmdStartGame, 0)));
    session.PumpCommands();
    const std::vector<CommandRecord> hostPieces = Outgoing(session);
    // Isabella is 16 bytes, sent as 12 + 4; the house name is 44 bytes, sent as 12 + 12 + 12 + 8.
    // Byte 6 tells the two apart, 0 for the first name and 1 for the house.
    ASSERT_EQ(hostPieces.size(), 2u + 4u) << "8 characters in two pieces, 22 in four";
    for (const CommandRecord& piece : hostPieces)
    {
        EXPECT_EQ(piece.type, CmdPlayerNames);
        EXPECT_EQ(piece.GetU8(4), 0) << "the host's client number";
    }
    EXPECT_EQ(hostPieces[0].GetU8(6), 0);
    EXPECT_EQ(hostPieces.back().GetU8(6), 1);

    // Client 1's machine sends its names the same way; both arrive in one stream.
    CommandRecord piece;
    piece.Reset();
    // The host's own pieces are still queued, so Deliver hands over both players' names together.
    // They are sorted by the client number in byte 4 and the name number in byte 6, and the pieces
    // of a name are appended in order of arrival.
    IssueTextCommands(piece, 1, CmdPlayerNames, u"Jan", 0);
    IssueTextCommands(piece, 1, CmdPlayerNames, u"Huis van der Berg", 1);
    session.Deliver();

    EXPECT_EQ(session.GetPlayerName(0, 0), u"Isabella");
    EXPECT_EQ(session.GetPlayerName(0, 1), u"Vasconcelos de Almeida");
    EXPECT_EQ(session.GetPlayerName(1, 0), u"Jan");
    EXPECT_EQ(session.GetPlayerName(1, 1), u"Huis van der Berg");
    EXPECT_EQ(session.GetPlayerName(2, 0), u"") << "none arrived";
    // A client number beyond any player gives an empty name, as does a client that sent none.
    EXPECT_EQ(session.GetPlayerName(200, 1), u"");

    std::u16string first, house;
    session.GetNamesForClient(1, first, house);
    EXPECT_EQ(first, u"Jan");
    EXPECT_EQ(house, u"Huis van der Berg");
    session.SetSessionMode(NetGame::SessionLocal);
    // In a local game the kept names are passed over and the record of this machine is used,
    // whichever client is asked for.
    session.GetNamesForClient(1, first, house);
    EXPECT_EQ(house, u"Vasconcelos de Almeida") << "a local game names the house as this machine's player";
    session.SetSessionMode(NetGame::SessionNetwork);

    session.ResetGame();
    EXPECT_EQ(session.GetPlayerName(0, 0), u"");
    EXPECT_EQ(session.GetPlayerName(1, 1), u"");
}

TEST_F(NetworkStart, NamesThatCameBeforeTheHostsNewGameAreKeptForThePlayersHouse)
{
    // A client's names travel as soon as its machine has executed the start, and may be merged before the new-game
    // command that the host issued while executing that same start.
    session.SetSessionMode(NetGame::SessionNetwork);
    // Starting a new game must not clear the kept names, in contrast to ResetGame, which does.
    session.KeepPlayerName(1, 0, u"Jan");
    session.KeepPlayerName(1, 1, u"Berg");
    session.StartNewGame(7);
    EXPECT_EQ(session.GetPlayerName(1, 0), u"Jan");
    EXPECT_EQ(session.GetPlayerName(1, 1), u"Berg");
}

// The stated length of 255 is cut to the piece's real 12 bytes, so a piece adds at most six
// characters. 42 pieces make 252; the 43rd fills the name up to 255 and the rest add nothing.
TEST_F(NetworkStart, HostilePiecesCannotOverrunTheKeptName)
{
    CommandRecord r = Make(CmdPlayerNames);
    r.SetU8(4, 1);
    r.SetU8(5, 255); // longer than a piece
    r.SetU8(6, 0);
    for (std::size_t at = 0; at < TextPieceBytes; at += 2)
        r.SetU16(TextPieceOffset + at, u'x');
    for (int i = 0; i < 100; ++i)
        ExecuteCommand(r);
    EXPECT_EQ(session.GetPlayerName(1, 0).size(), 255u) << "six characters a piece, at most 255 kept";
    r.SetU8(6, 2);
    ExecuteCommand(r);
    EXPECT_EQ(session.GetPlayerName(1, 2), u"") << "no third name";
}
} // namespace

namespace
{
// The world tick with its event queue and nothing else.
class CEventsOnlyWork : public CClockOnlyTickWork
{
public:
    // Dispatching the queue is what lets the programs' scheduled events run during the tick.
    void DispatchEvents(GameTime now) override { CEreignisListe::Get().Dispatch(now); }
};

// Hostile programs: one creates ships in a loop that never waits, one reschedules its event for now without
// end, one asks for arrays without end.
std::vector<CMissionAssembler> HostilePrograms()
{
    // The first and third program repeat inside main, by the jump back to its label. The second
    // does its repeating in the event part, so it strains the event queue and not a single run of
    // the program. The ids 600 to 602 are what the test starts them by.
    std::vector<CMissionAssembler> programs(3);
    programs[0].Id(600).Event("event").Main("main");
    programs[0].Label("event").Op(9);
    programs[0].Label("main").Op(316, {Imm(0), Imm(0), Imm(20)}).Op(1, {To("main")});
    programs[1].Id(601).Event("event").Main("main");
    programs[1].Label("event").Op(3, {Var(21), Imm(1), Imm(21)}).Op(102, {Imm(0), Imm(1), Imm(0), Imm(22)}).Op(9);
    programs[1].Label("main").Op(9);
    programs[2].Id(602).Event("event").Main("main");
    programs[2].Label("event").Op(9);
    programs[2].Label("main").Op(177, {Imm(65536), Imm(20)}).Op(1, {To("main")});
    return programs;
}
} // namespace

// Two machines that run the same hostile program from the same world return from every tick and report alike.
TEST_F(StateCheck, TwoMachinesRunningAHostileProgramReturnAndReportAlike)
{
    CEventsOnlyWork work;
    std::vector<std::vector<CommandRecord>> reports;
    // The two machines are two passes in one process. A pass begins from a reset world, the same
    // seed and an empty event list, in the same order, so that any difference in the reports comes
    // from running the programs.
    for (int machine = 0; machine < 2; ++machine)
    {
        World::Reset();
        SimRandom::ResetWorld();
        SimRandom::GetWorld().Seed(77);
        FillWorld();
        World::SetTickWork(&work);
        CEreignisListe::Get().Clear();
        RegisterWorldEventHandlers(CEreignisListe::Get());
        MissionHandler missions;
        MissionHandler::SetInstance(&missions);
        missions.Init();
        for (const CMissionAssembler& program : HostilePrograms())
        {
            missions.AddProgram(program.Program());
            missions.StartMission(0, 255, static_cast<std::uint16_t>(program.Program().Id()));
        }
        // That this call returns at all is half of the test: a program without a limit on its work
        // would hang here.
        World::Tick(World::GetGameTime() + 3 * TicksPerDay, 0, 0);
        std::vector<CommandRecord> out = Run(Make(CmdSyncStateA));
        // The detail codes are added to the area reports because sums can agree while single ships
        // or convoys differ.
        for (std::uint32_t k = 0; k <= 6; ++k)
            for (const CommandRecord& r : Run(Make(CmdSyncStateB, SysCmdSyncStepB + k)))
                out.push_back(r);
        reports.push_back(out);
        missions.Clear();
        // The handler, the event list and the tick work outlive the pass while the objects behind
        // them do not, so the pointers are withdrawn before missions and work go out of scope.
        MissionHandler::SetInstance(nullptr);
        for (std::uint16_t t = 0; t < EREIGNIS_TYPE_COUNT; ++t)
            CEreignisListe::Get().SetHandler(t, nullptr);
        CEreignisListe::Get().Clear();
        World::SetTickWork(nullptr);
    }
    // Guards the comparison below, which two empty lists would also pass.
    ASSERT_FALSE(reports[0].empty());
    EXPECT_EQ(reports[0], reports[1]);
}
