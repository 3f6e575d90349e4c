// What the host takes from a client: the types a client may send, and the commands that name another player's
// house or what it owns, which the host drops before they reach the merged stream.
#include "ClientCommandRules.h"

#include "Autoorder.h"
#include "CommandTable.h"
#include "CommandTestSupport.h"
#include "SessionFakes.h"

#include "../../Simulation/tests/TradeWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
constexpr std::uint32_t NoClient = ISessionWorld::NoClient;

// Shared by the tests that run commands, because the command table takes a bare function that can
// carry no state of its own. Each of them clears it before pumping, or records from an earlier
// test would be compared as well.
std::vector<CommandRecord> g_executed;

void RecordExecuted(CommandRecord& record)
{
    // Keeps a copy, so the comparison after the pump does not depend on the queue's own record.
    g_executed.push_back(record);
}

// Traders: 0 the host's player, 1 client 1's, 2 a computer house, 3 client 2's.
CFakeWorld MakeWorld()
{
    CFakeWorld w;
    w.traders = 4;
    w.towns = 5;
    // Indexed by trader number. Trader 3 belongs to client 2, so the two numberings part there: a
    // check that took a client number for a trader number would give client 2 the computer house.
    w.traderClients = {0, 1, NoClient, 2};
    // Maps a kind and a number to the owning trader. The cases also use numbers that are absent
    // here: convoy 99 and captain 31 count as not owned and are refused, while the absent person
    // 72 counts as free and may be taken.
    w.owners = {{{EOwned::Convoy, 10}, 1},   {{EOwned::Convoy, 11}, 0},
                {{EOwned::Convoy, 12}, 2},   {{EOwned::Ship, 20}, 1},
                {{EOwned::Ship, 21}, 0},     {{EOwned::Captain, 30}, 0},
                {{EOwned::Kontor, 40}, 0},   {{EOwned::AutoStop, 50}, 0},
                {{EOwned::AutoStop, 51}, 1}, {{EOwned::Captain, 32}, ISessionWorld::ForHire},
                {{EOwned::Mission, 60}, 0},  {{EOwned::Mission, 61}, 1},
                {{EOwned::Person, 70}, 0},   {{EOwned::Person, 71}, 1}};
    // Keyed by battle and ship slot: in battle 3, slot 4 is the host's and slot 5 is client 1's.
    w.battleShipOwners = {{{3, 4}, 0}, {{3, 5}, 1}};
    // Keyed by battle and side. In battle 3 trader 1 holds side 0 and trader 0 holds side 1, so
    // the value 0 is accepted in a retreat, which names a side, but would be the host in a command
    // that names a trader. Battle 6 is between traders 0 and 2, which is why the rows for it end
    // in NotInBattle.
    w.battleParties = {{{3, 0}, 1}, {{3, 1}, 0}, {{6, 0}, 0}, {{6, 1}, 2}};
    return w;
}

struct Case
{
    const char* what;
    // Make fills the fields in order, and WithU8 or WithU16 then write one value at a byte offset.
    // A zero passed first often only holds the place that offset 4 overwrites.
    CommandRecord record;
    // The exact reason counts, not just the refusal: -1000 for trader 0 is NotOwner, while 1000
    // for trader 1 is BadValue.
    EClientVerdict expected;
};

using V = EClientVerdict;

// Every case is sent by client 1, whose house is trader 1.
const std::vector<Case>& Cases()
{
    // In the money rows only a bet passes: zero or a negative multiple of 100, down to -10000. So
    // -1000 and -10000 pass, -1050 and -10100 do not, and neither does a win of 1000. With an
    // amount of 0 the next field is judged too: 0x11F is the five low bits plus 0x100 and passes,
    // 0x20 is the sixth bit and fails. The rows with 0x100 have a low byte of 0, the host's
    // trader, so the whole number has to be checked and not just that byte.
    static const std::vector<Case> cases = {
        {"simulation step", Make(SysCmdSimulationStep, 1, 2), V::TypeRefused},
        {"game start", Make(SysCmdStartGame), V::TypeRefused},
        {"running switch", Make(SysCmdSetRunning, 1), V::TypeRefused},
        {"per-object report", Make(SysCmdSyncStepB), V::TypeRefused},
        {"player-info request", Make(SysCmdPlayerInfoRequest), V::Accepted},
        {"player info", Make(SysCmdPlayerInfo), V::Accepted},
        {"generator report", Make(SysCmdSyncStepA + 5), V::Accepted},
        {"own convoy's course", Make(CmdConvoySetCourse, 10, 2), V::Accepted},
        {"host's convoy's course", Make(CmdConvoySetCourse, 11, 2), V::NotOwner},
        {"computer's convoy", Make(CmdConvoySetCourse, 12, 2), V::NotOwner},
        {"ownerless or no such convoy", Make(CmdConvoySetCourse, 99, 2), V::NotOwner},
        {"host's ship into own convoy", Make(CmdConvoyMoveShip, 10, 10, 21, 0xFFFF), V::NotOwner},
        {"own ship between own convoys", Make(CmdConvoyMoveShip, 10, 10, 20, 0xFFFF), V::Accepted},
        {"trade with the host's convoy", Make(CmdConvoyTradeGoods, 10, TownFlagPartner | 11, 0, 5), V::NotOwner},
        {"trade with an own partner", Make(CmdConvoyTradeGoods, 10, TownFlagPartner | 10, 0, 5), V::Accepted},
        {"trade with the own trading post", Make(CmdConvoyTradeGoods, 10, TownFlagKontor | 11, 0, 5), V::Accepted},
        {"a bet for the host", Make(CmdTraderAddMoney, 0, static_cast<std::uint32_t>(-1000)), V::NotOwner},
        {"money for itself", Make(CmdTraderAddMoney, 1, 1000000), V::BadValue},
        {"a win of its own dice", Make(CmdTraderAddMoney, 1, 1000), V::BadValue},
        {"the highest payout of its own dice", Make(CmdTraderAddMoney, 1, 60000), V::BadValue},
        {"a bet in odd coins", Make(CmdTraderAddMoney, 1, static_cast<std::uint32_t>(-1050)), V::BadValue},
        {"the highest bet", Make(CmdTraderAddMoney, 1, static_cast<std::uint32_t>(-10000)), V::Accepted},
        {"past the highest bet", Make(CmdTraderAddMoney, 1, static_cast<std::uint32_t>(-10100)), V::BadValue},
        {"a bet within the limits", Make(CmdTraderAddMoney, 1, static_cast<std::uint32_t>(-1000)), V::Accepted},
        {"a second roll, held and doubled", Make(CmdTraderAddMoney, 1, 0, 0x11F), V::Accepted},
        {"a second roll with a sixth die", Make(CmdTraderAddMoney, 1, 0, 0x20), V::BadValue},
        {"no such trader", Make(CmdTraderAddMoney, 77, static_cast<std::uint32_t>(-1000)), V::NotOwner},
        {"the victim by the low byte", Make(CmdTraderSelect, 0x100), V::NotOwner},
        // The handlers price repairs and ship sales from the world, whatever the client sends.
        {"repair below nothing", Make(CmdShipRepair, static_cast<std::uint32_t>(-1), 64, 20 | 1u << 24),
         V::Accepted},
        {"letter below nothing", Make(CmdBuyLetterOfMarque, 1, 0, 1, static_cast<std::uint32_t>(-1)), V::TypeRefused},
        {"letter at a price", Make(CmdBuyLetterOfMarque, 1, 0, 1, 5000), V::TypeRefused},
        {"ship bought below nothing", Make(CmdBuyShip, 1, 0, 0, static_cast<std::uint32_t>(-1)), V::TypeRefused},
        {"ship bought at a price", Make(CmdBuyShip, 1, 0, 0, 9000), V::TypeRefused},
        {"ship sold below nothing", Make(CmdSellShip, 1, 20, 0, static_cast<std::uint32_t>(-1)), V::Accepted},
        {"crew paid below nothing", WithU8(Make(CmdTraderPayConvoy, 0, static_cast<std::uint32_t>(-1)), 4, 1),
         V::TypeRefused},
        {"free trading-post right", WithU8(Make(CmdBuyKontorRight, 0, 0), 4, 1), V::TypeRefused},
        {"bought trading-post right", WithU8(Make(CmdBuyKontorRight, 0, 5000), 4, 1), V::TypeRefused},
        {"captain skill for nothing", Make(CmdConvoyCaptainAction, 10, 0, 1), V::TypeRefused},
        {"morale for nothing", Make(CmdConvoyAddMorale, 1, 100000), V::TypeRefused},
        {"loan", WithU8(Make(CmdTakeLoan), 15, 1), V::TypeRefused},
        {"war or peace", Make(CmdSetNationRelation, 0, 1, 1), V::TypeRefused},
        {"town founded", WithU8(Make(CmdFoundTown), 9, 1), V::TypeRefused},
        {"captain given to the victim by the low byte", Make(CmdCaptainSetOwner, 32, 0x100), V::NotOwner},
        {"tavern captain hired", Make(CmdCaptainSetOwner, 32, 1), V::Accepted},
        {"tavern captain released", Make(CmdCaptainSetOwner, 32, 255), V::Accepted},
        {"host's captain released", Make(CmdCaptainSetOwner, 30, 255), V::NotOwner},
        {"host's captain into own convoy", WithU16(Make(CmdConvoyAddCaptain, 0, 10), 4, 30), V::NotOwner},
        {"building for the town", WithU8(Make(CmdTownConstructBuilding), 5, 255), V::NotOwner},
        {"own building", WithU8(Make(CmdTownConstructBuilding), 5, 1), V::Accepted},
        {"public building pulled down", Make(CmdTownRemoveBuilding, 0, 2, 0xFFFFFFFF, 255), V::NotOwner},
        {"own building pulled down", Make(CmdTownRemoveBuilding, 0, 2, 0xFFFFFFFF, 1), V::Accepted},
        {"another battle's side choice", WithU16(Make(CmdBattleSideChoice, 0, 1), 4, 6), V::NotInBattle},
        {"side choice by the low byte", WithU16(Make(CmdBattleSideChoice, 0, 0x100), 4, 3), V::NotOwner},
        {"own side choice", WithU16(Make(CmdBattleSideChoice, 0, 1), 4, 3), V::Accepted},
        {"another battle's result", WithU16(Make(CmdBattleApplyResult), 4, 6), V::NotInBattle},
        {"another battle's dialog", WithU8(WithU16(Make(CmdBattleDialogChoice), 4, 6), 8, 1), V::NotInBattle},
        {"another battle's raid", WithU16(Make(CmdBattleRaidShip), 4, 6), V::NotInBattle},
        {"host's ship fires", WithU16(Make(CmdBattleShipFire, 0, 4), 4, 3), V::NotOwner},
        {"own ship fires", WithU16(Make(CmdBattleShipFire, 0, 5), 4, 3), V::Accepted},
        {"host's ship fires behind an own slot in the unread half", WithU16(WithU16(Make(CmdBattleShipFire, 0, 4), 4, 3), 6, 5),
         V::NotOwner},
        {"own dialog answered", WithU8(WithU16(Make(CmdBattleDialogChoice), 4, 3), 8, 1), V::Accepted},
        {"dialog answered for the host", WithU8(WithU16(Make(CmdBattleDialogChoice), 4, 3), 8, 0), V::NotOwner},
        {"first stop of an own convoy edited",
         WithU8(WithU16(WithU16(Make(CmdAutoRouteEdit), 4, 65534), 6, 10), 16, 1), V::Accepted},
        {"first stop of the host's convoy edited",
         WithU8(WithU16(WithU16(Make(CmdAutoRouteEdit), 4, 65534), 6, 11), 16, 1), V::NotOwner},
        {"the first-stop mark removes nothing", WithU16(Make(CmdAutoRouteRemove), 4, 65534), V::NotOwner},
        {"host's mission", WithU16(Make(CmdMissionEvent), 4, 60), V::NotOwner},
        {"own mission", WithU16(Make(CmdMissionEvent), 4, 61), V::Accepted},
        {"host's conversation taken", WithU8(WithU16(Make(CmdNpcAttach), 4, 70), 6, 1), V::NotOwner},
        {"free person taken", WithU8(WithU16(Make(CmdNpcAttach), 4, 72), 6, 1), V::Accepted},
        {"host's conversation released", WithU8(WithU16(Make(CmdNpcRelease), 4, 70), 6, 1), V::NotOwner},
        {"own conversation released", WithU8(WithU16(Make(CmdNpcRelease), 4, 71), 6, 1), V::Accepted},
        {"own conversation released for the host", WithU8(WithU16(Make(CmdNpcRelease), 4, 71), 6, 0), V::NotOwner},
        {"deal in the host's conversation", WithU8(WithU16(Make(CmdNpcSelectTopic), 4, 70), 7, 1), V::NotOwner},
        {"deal for the host", WithU8(WithU16(Make(CmdNpcSelectTopic), 4, 71), 7, 0), V::NotOwner},
        {"own deal", WithU8(WithU16(Make(CmdNpcSelectTopic), 4, 71), 7, 1), V::Accepted},
        {"answer in the host's conversation", WithU8(WithU16(Make(CmdNpcAnswer), 4, 70), 6, 1), V::NotOwner},
        {"answer for the host", WithU8(WithU16(Make(CmdNpcAnswer), 4, 71), 6, 0), V::NotOwner},
        {"own answer", WithU8(WithU16(Make(CmdNpcAnswer), 4, 71), 6, 1), V::Accepted},
        {"refusal for the host", WithU8(WithU16(Make(CmdNpcContinue), 4, 71), 6, 0), V::NotOwner},
        {"own refusal", WithU8(WithU16(Make(CmdNpcContinue), 4, 71), 6, 1), V::Accepted},
        {"another client's house", Make(CmdTraderSelect, 3), V::NotOwner},
        {"second house of a client", WithU8(Make(CmdCreatePlayerTrader), 4, 1), V::NotNow},
        {"player creation for client 2", WithU8(Make(CmdCreatePlayerTrader), 4, 2), V::WrongSender},
        {"own names", WithU8(Make(CmdPlayerNames), 4, 1), V::Accepted},
        {"names for client 2", WithU8(Make(CmdPlayerNames), 4, 2), V::WrongSender},
        {"own game loaded", Make(CmdGameLoaded, 1), V::Accepted},
        {"game loaded for the host", Make(CmdGameLoaded, 0), V::WrongSender},
        {"host's battle ship", WithU16(Make(CmdBattleShipOrder, 0, 4, 1), 4, 3), V::NotOwner},
        {"own battle ship", WithU16(Make(CmdBattleShipOrder, 0, 5, 1), 4, 3), V::Accepted},
        {"host's ship steered", WithU8(WithU16(Make(CmdBattleShipSteer), 4, 3), 6, 4), V::NotOwner},
        {"host's side retreats", WithU16(Make(CmdBattleSideRetreat, 0, 1), 4, 3), V::NotOwner},
        {"own side retreats", WithU16(Make(CmdBattleSideRetreat, 0, 0), 4, 3), V::Accepted},
        {"scene report of an own battle", WithU16(Make(CmdBattleShipDamage), 4, 3), V::Accepted},
        {"scene report of another battle", WithU16(Make(CmdBattleShipDamage), 4, 6), V::NotInBattle},
        {"tower position of another battle", WithU16(Make(CmdBattleTowerPosition), 4, 6), V::NotInBattle},
        {"host's route stop", WithU16(Make(CmdAutoRouteRemove), 4, 50), V::NotOwner},
        {"own route stop", WithU16(Make(CmdAutoRouteRemove), 4, 51), V::Accepted},
        {"host's trading post", WithU16(Make(CmdKontorTradeGoods), 4, 40), V::NotOwner},
        {"host's captain", WithU16(Make(CmdConvoyAddCaptain, 0, 10), 4, 30), V::NotOwner},
        {"captive or no such captain", WithU16(Make(CmdConvoyAddCaptain, 0, 10), 4, 31), V::NotOwner},
        {"tavern captain", WithU16(Make(CmdConvoyAddCaptain, 0, 10), 4, 32), V::Accepted},
        {"host's log book", WithU8(Make(CmdDeleteMessage), 4, 0), V::NotOwner},
        {"trading post sold to a computer house", WithU8(WithU8(Make(CmdSellKontor), 4, 1), 6, 2), V::TypeRefused},
        {"trading post sold to the host's house", WithU8(WithU8(Make(CmdSellKontor), 4, 1), 6, 0), V::TypeRefused},
        {"trading post sold to client 2's house", WithU8(WithU8(Make(CmdSellKontor), 4, 1), 6, 3), V::TypeRefused},
        {"trading post sold to its own house", WithU8(WithU8(Make(CmdSellKontor), 4, 1), 6, 1), V::TypeRefused},
        {"host's trading post sold", WithU8(WithU8(Make(CmdSellKontor), 4, 0), 6, 2), V::TypeRefused},
        {"console text", Make(CmdTextPiece), V::Accepted},
        {"mission event", Make(CmdMissionEvent), V::NotOwner},
    };
    // An auto-route edit with 65534 as its stop is judged by the convoy at offset 6, so convoy 10
    // passes and convoy 11 does not; the removal row names no convoy, and the mark itself has no
    // owner. In a trade the flag decides what the number means: 11 with the partner flag is the
    // host's convoy, but with the trading-post flag it is not judged as a convoy.
    return cases;
}

// The conversation rows depend on two things, the person and the trader the command speaks for.
// Person 71 is client 1's, yet an answer there for trader 0 is NotOwner, and so is an answer for
// trader 1 in the host's conversation with person 70.
TEST(ClientCommandRules, EachCase)
{
    CFakeWorld world = MakeWorld();
    // A failed row does not stop the loop, and its text in the message tells which one it was.
    for (const Case& c : Cases())
        EXPECT_EQ(CheckClientCommand(c.record, 1, world), c.expected) << c.what;
}

// The clients in the fake world are 0, 1 and 2, so client 4 has no house yet and its request can
// pass.
TEST(ClientCommandRules, AClientWithoutAHouseMayCreateOneOnce)
{
    CFakeWorld world = MakeWorld();
    // Offset 4 holds the client the house is for, and it has to equal the sender: in the table
    // above, client 1 asking for client 2 gets WrongSender.
    const CommandRecord create = WithU8(Make(CmdCreatePlayerTrader), 4, 4);
    EXPECT_EQ(CheckClientCommand(create, 4, world), V::Accepted);
    // The check itself creates nothing, so the new house is put in place by hand. The count and
    // the list have to grow together, because entry 4 of the list is the client of trader 4.
    world.traders = 5;
    world.traderClients.push_back(4);
    EXPECT_EQ(CheckClientCommand(create, 4, world), V::NotNow) << "the second time";
}

// A command relayed to a client's machine runs there checked against the same stamp: all machines refuse alike.
TEST(ClientCommandRules, AClientsMachineRefusesWhatTheStampForbids)
{
    CTestNetGame machine;
    machine.world = MakeWorld();
    g_executed.clear();
    // The table is one instance for the whole program. It is emptied before the test, so that no
    // other handler runs, and again afterwards, so that RecordExecuted does not stay behind for
    // later tests.
    CCommandTable::Instance().Clear();
    CCommandTable::Instance().Set(CmdConvoySetCourse, &RecordExecuted);
    machine.SetSessionMode(NetGame::SessionNetwork);
    const CommandRecord own = Make(CmdConvoySetCourse, 10, 1);
    const CommandRecord hosts = Make(CmdConvoySetCourse, 11, 1);
    // A stamp names the sender of the commands after it, up to the next stamp. Under stamp 1
    // convoy 10 passes and convoy 11 is dropped; under stamp 0 the same command for convoy 11
    // runs, because there it is the host's own.
    for (const CommandRecord& r : {NetGame::SenderStamp(1), own, hosts, NetGame::SenderStamp(0), hosts})
        ASSERT_TRUE(machine.GetIncoming().Append(r));
    machine.PumpCommands();
    CCommandTable::Instance().Clear();
    // Both host commands are equal records, so the count tells the outcomes apart: without the
    // check three records would be here, and if the second stamp had no effect only one.
    EXPECT_EQ(g_executed, (std::vector<CommandRecord>{own, hosts})) << "the host's own command runs, the forged not";
}

TEST(ClientCommandRules, TheHostOnlyTypesAreRefused)
{
    CFakeWorld world = MakeWorld();
    // The records carry no arguments, so the refusal has to come from the type alone, and the
    // plain type test and the full check have to agree on it.
    for (CommandType type : {CmdScheduleDummyBattle, CmdAddStorm, CmdAddPirateIsland, CmdNewGame, CmdScheduleTownEvent,
                             CmdSyncStateA, CmdPrerunWorld, CmdSyncStateB, CmdSeedRandom, CmdTakeLoan,
                             CmdSetNationRelation, CmdFoundTown, CmdConvoyCaptainAction, CmdConvoyAddMorale,
                             CmdBuyLetterOfMarque, CmdBuyShip, CmdTraderPayConvoy, CmdBuyKontorRight, CmdSellKontor})
    {
        EXPECT_FALSE(ClientMaySendType(type)) << type;
        EXPECT_EQ(CheckClientCommand(Make(type), 1, world), V::TypeRefused) << type;
    }
}

TEST(ClientCommandRules, TypesTheThreadLetsThrough)
{
    // Goes through every game command number, so a type that becomes host-only, or stops being so,
    // fails here until the condition below is changed as well.
    for (CommandType type = 0; type < GameCommandTypeCount; ++type)
    {
        // Plain numbers, 19 in all, as many as the names in the test above. The range 77 to 80
        // includes 79, the number the merge test expects for CmdNewGame in its trace.
        const bool hostOnly = type == 53 || (type >= 77 && type <= 80) || (type >= 84 && type <= 89) || type == 46 ||
                              type == 81 || type == 112 || type == 11 || type == 98 || (type >= 92 && type <= 94);
        EXPECT_EQ(ClientMaySendType(type), !hostOnly) << type;
    }
    // Session commands follow the opposite rule: they are refused unless listed. The loop runs on
    // to SysCmdSyncStepB + 8 to cover refused types behind the allowed range. That range is half
    // open, so SysCmdSyncStepA + 5 passes and SysCmdSyncStepB itself does not.
    for (CommandType type = SessionCommandBase; type < SysCmdSyncStepB + 9; ++type)
    {
        const bool allowed = type == SysCmdPlayerInfoRequest || type == SysCmdPlayerInfo ||
                             (type >= SysCmdSyncStepA && type < SysCmdSyncStepB);
        EXPECT_EQ(ClientMaySendType(type), allowed) << std::hex << type;
    }
    EXPECT_TRUE(ClientMaySendType(0xFFFF)) << "carried, never run";
    EXPECT_FALSE(ClientMaySendType(CommandTypeNone));
}

// The host's pump takes a client's message into the merged stream: what it drops is traced, the rest keeps
// its order.
TEST(ClientCommandRules, MergeDropsAndTracesAndKeepsTheOrder)
{
    CTestNetGame session;
    session.world = MakeWorld();
    // Has to exist before the merge, so that it is there to collect the trace lines counted below.
    CRecordingSink sink;

    CommandPacket received;
    const CommandRecord own = Make(CmdConvoySetCourse, 10, 1);
    // Differs from the first command in type and argument, so a swap of the two would show in the
    // merged packet.
    const CommandRecord ownLater = Make(CmdConvoyDismissCrew, 10, 3);
    // The first and the last record pass. Of the three between them, the step and CmdNewGame fail
    // by type and the course for convoy 11 by owner.
    for (const CommandRecord& r :
         {own, Make(SysCmdSimulationStep, 0, 5000), Make(CmdNewGame, 7), Make(CmdConvoySetCourse, 11, 1), ownLater})
        ASSERT_TRUE(received.Append(r));

    CommandPacket merged;
    ASSERT_TRUE(session.MergeClientCommands(received, 1, merged));
    // Five records came in and three were dropped, which leaves two commands and the stamp.
    ASSERT_EQ(merged.ChainCount(), 3u);
    EXPECT_EQ(merged.Slot(0), NetGame::SenderStamp(1)) << "the sender's stamp goes ahead";
    EXPECT_EQ(merged.Slot(1), own);
    EXPECT_EQ(merged.Slot(2), ownLater);

    // One line for each dropped command, in the order of arrival: the step as 65536, CmdNewGame as
    // 79, the course for convoy 11 as 0. The space after the number in the last two searches keeps
    // 79 from matching a longer number such as 790.
    ASSERT_EQ(sink.Lines().size(), 3u);
    EXPECT_NE(sink.Lines()[0].find("65536"), std::string::npos) << sink.Lines()[0];
    EXPECT_NE(sink.Lines()[1].find("command 79 "), std::string::npos) << sink.Lines()[1];
    EXPECT_NE(sink.Lines()[2].find("command 0 "), std::string::npos) << sink.Lines()[2];
    for (const std::string& line : sink.Lines())
        EXPECT_NE(line.find("client 1"), std::string::npos) << line;

    // What the host passes on is what every machine runs: the own convoy's commands and nothing else.
    g_executed.clear();
    CCommandTable::Instance().Clear();
    CCommandTable::Instance().Set(CmdConvoySetCourse, &RecordExecuted);
    CCommandTable::Instance().Set(CmdConvoyDismissCrew, &RecordExecuted);
    // Registered although it must not run: if a CmdNewGame slipped through, it would then show up
    // in g_executed.
    CCommandTable::Instance().Set(CmdNewGame, &RecordExecuted);
    session.SetSessionMode(NetGame::SessionNetwork);
    // The stamp moves along in front, so the pump judges both commands as client 1's once more
    // before they run.
    ASSERT_TRUE(merged.MoveTo(session.GetIncoming()));
    session.PumpCommands();
    CCommandTable::Instance().Clear();
    EXPECT_EQ(g_executed, (std::vector<CommandRecord>{own, ownLater}));
    // No handler was registered for the simulation step, so g_executed could not show it; it would
    // appear as a tick of the fake world.
    EXPECT_TRUE(session.world.ticks.empty()) << "the client's step never ran";
}

TEST(ClientCommandRules, MergeReportsAMergedPacketThatCannotGrow)
{
    CTestNetGame session;
    session.world = MakeWorld();
    CommandPacket received;
    CommandPacket merged;
    // Fills merged up to the capacity of one packet, so whatever the merge appends next needs a
    // further packet in the chain.
    for (std::size_t i = 0; i < CommandPacket::Capacity; ++i)
        ASSERT_TRUE(merged.Append(Make(CmdConvoySetCourse, 10, 1)));
    ASSERT_TRUE(received.Append(Make(CmdConvoySetCourse, 10, 2)));
    // From here on a request for a new packet fails, so both packets have to be filled before. The
    // allocator is shared by all packets, which is why it is put back right after the merge, ahead
    // of the check.
    CommandPacket::SetAllocator([]() -> CommandPacket* { return nullptr; });
    const bool grown = session.MergeClientCommands(received, 1, merged);
    CommandPacket::SetAllocator(nullptr);
    // The caller has to learn of the failure, or the client's command would be missing from the
    // merged stream without notice.
    EXPECT_FALSE(grown);
}

// The program's world answers the owner queries from its tables.
class SessionWorldOwners : public ::testing::Test
{
protected:
    // The world's tables are global. They are reset before a test so that it starts from an empty
    // world, and after it so that nothing remains for other tests.
    void SetUp() override { World::Reset(); }
    void TearDown() override { World::Reset(); }
    CSessionWorld world;
};

TEST_F(SessionWorldOwners, OwnersAndClientNumbersComeFromTheWorld)
{
    using namespace TradeWorld;
    AddTown();
    CHaendler& host = AddPlayer(0);
    CHaendler& client = AddPlayer(0);
    // Only this player is given a number here. The host's player is expected to answer 0 as it was
    // created, and the computer house has to answer NoClient.
    client.clientNumber = 1;
    CHaendler& computer = AddComputerHouse(0);
    CKonvoi& own = AddConvoy(0, static_cast<std::uint8_t>(client.ownIndex), {SCHIFF_BRIGG});
    CKonvoi& hosts = AddConvoy(0, static_cast<std::uint8_t>(host.ownIndex), {SCHIFF_BRIGG});
    // The stop is given no owner of its own. Its only link to the host is the convoy whose
    // autoorder holds its number, so the query has to find the owner through that convoy.
    const std::uint16_t stop = World::AddAutoorder();
    World::GetAutoorder(stop)->town = 0;
    hosts.autoorder = stop;

    EXPECT_EQ(world.GetTraderClient(host.ownIndex), 0u);
    EXPECT_EQ(world.GetTraderClient(client.ownIndex), 1u);
    EXPECT_EQ(world.GetTraderClient(computer.ownIndex), ISessionWorld::NoClient);
    // A number beyond the three houses is a valid question and gets NoClient, just as convoy 999
    // below gets NoOwner.
    EXPECT_EQ(world.GetTraderClient(99), ISessionWorld::NoClient);
    EXPECT_EQ(world.GetOwner(EOwned::Convoy, own.index), client.ownIndex);
    EXPECT_EQ(world.GetOwner(EOwned::Ship, own.firstShip), client.ownIndex);
    EXPECT_EQ(world.GetOwner(EOwned::AutoStop, stop), host.ownIndex);
    EXPECT_EQ(world.GetOwner(EOwned::Convoy, 999), ISessionWorld::NoOwner);
    // No battle was added, so neither a side nor ship slot 25 can have an owner, and both queries
    // have to answer so without a battle to look into.
    EXPECT_EQ(world.GetBattlePartyTrader(0, 0), ISessionWorld::NoOwner);
    EXPECT_EQ(world.GetBattleShipOwner(0, 25), ISessionWorld::NoOwner);

    // Copied first, because own refers to the convoy's place in the table, which DeleteKonvoi
    // frees; own.index should not be read after that.
    const std::uint16_t ownIndex = own.index;
    World::DeleteKonvoi(ownIndex);
    EXPECT_EQ(world.GetOwner(EOwned::Convoy, ownIndex), ISessionWorld::NoOwner) << "a freed slot has no owner";
}
} // namespace
