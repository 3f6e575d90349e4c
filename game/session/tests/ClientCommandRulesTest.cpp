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

std::vector<CommandRecord> g_executed;

void RecordExecuted(CommandRecord& record)
{
    g_executed.push_back(record);
}

// Traders: 0 the host's player, 1 client 1's, 2 a computer house, 3 client 2's.
CFakeWorld MakeWorld()
{
    CFakeWorld w;
    w.traders = 4;
    w.towns = 5;
    w.traderClients = {0, 1, NoClient, 2};
    w.owners = {{{EOwned::Convoy, 10}, 1}, {{EOwned::Convoy, 11}, 0},   {{EOwned::Convoy, 12}, 2},
                {{EOwned::Ship, 20}, 1},   {{EOwned::Ship, 21}, 0},     {{EOwned::Captain, 30}, 0},
                {{EOwned::Kontor, 40}, 0}, {{EOwned::AutoStop, 50}, 0}, {{EOwned::AutoStop, 51}, 1}};
    w.battleShipOwners = {{{3, 4}, 0}, {{3, 5}, 1}};
    w.battleParties = {{{3, 0}, 1}, {{3, 1}, 0}, {{6, 0}, 0}, {{6, 1}, 2}};
    return w;
}

CommandRecord WithU8(CommandRecord r, std::size_t at, std::uint8_t value)
{
    r.SetU8(at, value);
    return r;
}

CommandRecord WithU16(CommandRecord r, std::size_t at, std::uint16_t value)
{
    r.SetU16(at, value);
    return r;
}

struct Case
{
    const char* what;
    CommandRecord record;
    EClientVerdict expected;
};

using V = EClientVerdict;

// Every case is sent by client 1, whose house is trader 1.
const std::vector<Case>& Cases()
{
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
        {"no such convoy", Make(CmdConvoySetCourse, 99, 2), V::Accepted},
        {"host's ship into own convoy", Make(CmdConvoyMoveShip, 10, 10, 21, 0xFFFF), V::NotOwner},
        {"own ship between own convoys", Make(CmdConvoyMoveShip, 10, 10, 20, 0xFFFF), V::Accepted},
        {"trade with the host's convoy", Make(CmdConvoyTradeGoods, 10, TownFlagPartner | 11, 0, 5), V::NotOwner},
        {"trade with an own partner", Make(CmdConvoyTradeGoods, 10, TownFlagPartner | 10, 0, 5), V::Accepted},
        {"trade with the own trading post", Make(CmdConvoyTradeGoods, 10, TownFlagKontor | 11, 0, 5), V::Accepted},
        {"money for the host", Make(CmdTraderAddMoney, 0, 1000), V::NotOwner},
        {"money for itself", Make(CmdTraderAddMoney, 1, 1000), V::Accepted},
        {"no such trader", Make(CmdTraderAddMoney, 77, 1000), V::Accepted},
        {"another client's house", Make(CmdTraderSelect, 3), V::NotOwner},
        {"own player creation", WithU8(Make(CmdCreatePlayerTrader), 4, 1), V::Accepted},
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
        {"scene report of an own battle", WithU16(Make(CmdBattleShipFire, 0, 4), 4, 3), V::Accepted},
        {"scene report of another battle", WithU16(Make(CmdBattleShipDamage), 4, 6), V::NotInBattle},
        {"tower position of another battle", WithU16(Make(CmdBattleTowerPosition), 4, 6), V::NotInBattle},
        {"host's route stop", WithU16(Make(CmdAutoRouteRemove), 4, 50), V::NotOwner},
        {"own route stop", WithU16(Make(CmdAutoRouteRemove), 4, 51), V::Accepted},
        {"host's trading post", WithU16(Make(CmdKontorTradeGoods), 4, 40), V::NotOwner},
        {"host's captain", WithU16(Make(CmdConvoyAddCaptain, 0, 10), 4, 30), V::NotOwner},
        {"unowned captain", WithU16(Make(CmdConvoyAddCaptain, 0, 10), 4, 31), V::Accepted},
        {"host's log book", WithU8(Make(CmdDeleteMessage), 4, 0), V::NotOwner},
        {"trading post sold to a computer house", WithU8(WithU8(Make(CmdSellKontor), 4, 1), 6, 2), V::Accepted},
        {"trading post sold to the host's house", WithU8(WithU8(Make(CmdSellKontor), 4, 1), 6, 0), V::NotOwner},
        {"trading post sold to client 2's house", WithU8(WithU8(Make(CmdSellKontor), 4, 1), 6, 3), V::NotOwner},
        {"host's trading post sold", WithU8(WithU8(Make(CmdSellKontor), 4, 0), 6, 2), V::NotOwner},
        {"console text", Make(CmdTextPiece), V::Accepted},
        {"mission event", Make(CmdMissionEvent), V::Accepted},
    };
    return cases;
}

TEST(ClientCommandRules, EachCase)
{
    CFakeWorld world = MakeWorld();
    for (const Case& c : Cases())
        EXPECT_EQ(CheckClientCommand(c.record, 1, world), c.expected) << c.what;
}

TEST(ClientCommandRules, TheHostOnlyTypesAreRefused)
{
    CFakeWorld world = MakeWorld();
    for (CommandType type : {CmdScheduleDummyBattle, CmdAddStorm, CmdAddPirateIsland, CmdNewGame, CmdScheduleTownEvent,
                             CmdSyncStateA, CmdPrerunWorld, CmdSyncStateB, CmdSeedRandom})
    {
        EXPECT_FALSE(ClientMaySendType(type)) << type;
        EXPECT_EQ(CheckClientCommand(Make(type), 1, world), V::TypeRefused) << type;
    }
}

TEST(ClientCommandRules, TypesTheThreadLetsThrough)
{
    for (CommandType type = 0; type < GameCommandTypeCount; ++type)
    {
        const bool hostOnly = type == 53 || (type >= 77 && type <= 80) || (type >= 84 && type <= 87);
        EXPECT_EQ(ClientMaySendType(type), !hostOnly) << type;
    }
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
    CRecordingSink sink;

    CommandPacket received;
    const CommandRecord own = Make(CmdConvoySetCourse, 10, 1);
    const CommandRecord ownLater = Make(CmdConvoyDismissCrew, 10, 3);
    for (const CommandRecord& r :
         {own, Make(SysCmdSimulationStep, 0, 5000), Make(CmdNewGame, 7), Make(CmdConvoySetCourse, 11, 1), ownLater})
        ASSERT_TRUE(received.Append(r));

    CommandPacket merged;
    ASSERT_TRUE(session.MergeClientCommands(received, 1, merged));
    ASSERT_EQ(merged.ChainCount(), 2u);
    EXPECT_EQ(merged.Slot(0), own);
    EXPECT_EQ(merged.Slot(1), ownLater);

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
    CCommandTable::Instance().Set(CmdNewGame, &RecordExecuted);
    session.SetSessionMode(NetGame::SessionNetwork);
    ASSERT_TRUE(merged.MoveTo(session.GetIncoming()));
    session.PumpCommands();
    CCommandTable::Instance().Clear();
    EXPECT_EQ(g_executed, (std::vector<CommandRecord>{own, ownLater}));
    EXPECT_TRUE(session.world.ticks.empty()) << "the client's step never ran";
}

TEST(ClientCommandRules, MergeReportsAMergedPacketThatCannotGrow)
{
    CTestNetGame session;
    session.world = MakeWorld();
    CommandPacket received;
    CommandPacket merged;
    for (std::size_t i = 0; i < CommandPacket::Capacity; ++i)
        ASSERT_TRUE(merged.Append(Make(CmdConvoySetCourse, 10, 1)));
    ASSERT_TRUE(received.Append(Make(CmdConvoySetCourse, 10, 2)));
    CommandPacket::SetAllocator([]() -> CommandPacket* { return nullptr; });
    const bool grown = session.MergeClientCommands(received, 1, merged);
    CommandPacket::SetAllocator(nullptr);
    EXPECT_FALSE(grown);
}

// The program's world answers the owner queries from its tables.
class SessionWorldOwners : public ::testing::Test
{
protected:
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
    client.clientNumber = 1;
    CHaendler& computer = AddComputerHouse(0);
    CKonvoi& own = AddConvoy(0, static_cast<std::uint8_t>(client.ownIndex), {SCHIFF_BRIGG});
    CKonvoi& hosts = AddConvoy(0, static_cast<std::uint8_t>(host.ownIndex), {SCHIFF_BRIGG});
    const std::uint16_t stop = World::AddAutoorder();
    World::GetAutoorder(stop)->town = 0;
    hosts.autoorder = stop;

    EXPECT_EQ(world.GetTraderClient(host.ownIndex), 0u);
    EXPECT_EQ(world.GetTraderClient(client.ownIndex), 1u);
    EXPECT_EQ(world.GetTraderClient(computer.ownIndex), ISessionWorld::NoClient);
    EXPECT_EQ(world.GetTraderClient(99), ISessionWorld::NoClient);
    EXPECT_EQ(world.GetOwner(EOwned::Convoy, own.index), client.ownIndex);
    EXPECT_EQ(world.GetOwner(EOwned::Ship, own.firstShip), client.ownIndex);
    EXPECT_EQ(world.GetOwner(EOwned::AutoStop, stop), host.ownIndex);
    EXPECT_EQ(world.GetOwner(EOwned::Convoy, 999), ISessionWorld::NoOwner);
    EXPECT_EQ(world.GetBattlePartyTrader(0, 0), ISessionWorld::NoOwner);
    EXPECT_EQ(world.GetBattleShipOwner(0, 25), ISessionWorld::NoOwner);

    const std::uint16_t ownIndex = own.index;
    World::DeleteKonvoi(ownIndex);
    EXPECT_EQ(world.GetOwner(EOwned::Convoy, ownIndex), ISessionWorld::NoOwner) << "a freed slot has no owner";
}
} // namespace
