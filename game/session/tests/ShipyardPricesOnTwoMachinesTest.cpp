// The shipyard's sale and repair between a host and a client: a client that lies about the price travels in the
// one stream as every command does, and each machine, running it on its own world, pays or charges what the
// town prices now; the two worlds stay alike and honest commands keep their effect. A client's tavern dice fall
// on each machine from the world's generator alike, and what they win reaches the client's house on both.
#include "NetworkSessionSupport.h"

#include "ByteWriter.h"
#include "CommandTable.h"
#include "CommandTestSupport.h"
#include "EreignisListe.h"
#include "GameCommands.h"
#include "SessionWorld.h"
#include "SimRandom.h"
#include "Stadt.h"
#include "TavernDice.h"

#include "../../Simulation/tests/TradeWorld.h"

#include <gtest/gtest.h>

namespace
{
// The shipyard's commands that have arrived, left in the packet for the pump.
std::size_t IncomingGameCommands(NetGame& session)
{
    CPacketLock::CGuard guard(session.GetIncomingLock(), session.IsNetworkSession());
    std::size_t count = 0;
    for (const CommandPacket* p = &session.GetIncoming(); p; p = p->Overflow())
        for (std::size_t i = 0; i < p->Count(); ++i)
            count += p->Slot(i).type == CmdSellShip || p->Slot(i).type == CmdShipRepair ||
                             p->Slot(i).type == CmdTraderAddMoney
                         ? 1
                         : 0;
    return count;
}

class ShipyardOnTwoMachines : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CCommandTable::Instance().Clear();
        RegisterGameCommands(CCommandTable::Instance());
        m_random = SimRandom::GetWorld();
        Build();
    }
    void TearDown() override
    {
        SimRandom::GetWorld() = m_random;
        SetCommandSender(0);
        CCommandTable::Instance().Clear();
        CEreignisListe::Get().Clear();
        World::Reset();
    }

    // The same world on every machine: two houses in town 0, each with a damaged ship alone in the harbour and
    // a second, whole one to sell.
    void Build()
    {
        using namespace TradeWorld;
        World::Reset();
        CEreignisListe::Get().Clear();
        // Every machine's generator where the other's is.
        SimRandom::GetWorld().Seed(diceSeed);
        AddTown();
        AddTown();
        hostTrader = static_cast<std::uint8_t>(AddPlayer(50000).ownIndex);
        CHaendler& client = AddPlayer(clientStartMoney);
        client.clientNumber = 1;
        clientTrader = static_cast<std::uint8_t>(client.ownIndex);
        for (std::uint8_t owner : {hostTrader, clientTrader})
        {
            const std::uint16_t damaged = AddShip(0, owner, SCHIFF_BRIGG);
            World::GetSchiff(damaged)->hull -= 50 << 16;
            (owner == hostTrader ? hostDamaged : clientDamaged) = damaged;
            // Of two types: a type the shipyard holds already sells for less.
            (owner == hostTrader ? hostSold : clientSold) =
                AddShip(0, owner, owner == hostTrader ? SCHIFF_FLEUTE : SCHIFF_PINASSE);
        }
    }

    static std::vector<std::uint8_t> Image()
    {
        CByteWriter out;
        World::Save(out);
        CEreignisListe::Get().Save(out);
        return out.Take();
    }

    static CommandRecord Repair(std::uint16_t ship, std::uint8_t owner, std::int32_t price)
    {
        return WithU8(WithU8(WithU16(Make(CmdShipRepair, static_cast<std::uint32_t>(price), 0), 12, ship), 14, 0), 15,
                      owner);
    }
    static std::int32_t RepairPrice(std::uint16_t ship, std::uint8_t owner)
    {
        const CSchiff& s = *World::GetSchiff(ship);
        return CStadt::RepairPrice(static_cast<std::int64_t>(s.maxHull) - s.hull,
                                   World::GetHaendler(owner)->GetReputationLevelInTown(0));
    }
    static std::int32_t SalePrice(std::uint16_t ship, std::uint8_t owner)
    {
        return static_cast<std::int32_t>(World::GetStadt(0)->GetShipSalePrice(ship, owner));
    }

    // The client's and the host's commands through the pair; then each machine's stream on a fresh copy of the
    // world. Whether both streams carried every command but those the host drops before the stream.
    bool RunOnBoth(const std::vector<CommandRecord>& fromClient, const std::vector<CommandRecord>& fromHost,
                   std::size_t dropped = 0)
    {
        CSessionWorld hostWorld, clientWorld;
        CFakeWire wire;
        CWireNetGame host(wire, true);
        host.SetWorld(&hostWorld);
        EXPECT_EQ(host.HostGame(2, u"Game"), 1u);
        CWireNetGame client(wire, true);
        client.SetWorld(&clientWorld);
        EXPECT_EQ(client.JoinGame(0x0100007F, 18592), 1u);
        // The client learns its number from the host's first message.
        client.EnqueueCommand(Numbered(1000));
        if (!WaitFor(
                [&]
                {
                    host.HandOnCommands();
                    return client.GetOwnNumber() == 1;
                }))
            return false;
        DrainIncoming(client);
        DrainIncoming(host);
        for (const CommandRecord& r : fromClient)
            client.EnqueueCommand(r);
        for (const CommandRecord& r : fromHost)
            host.EnqueueCommand(r);
        const std::size_t count = fromClient.size() + fromHost.size() - dropped;
        const bool arrived = WaitFor(
            [&]
            {
                host.HandOnCommands();
                return IncomingGameCommands(host) >= count && IncomingGameCommands(client) >= count;
            });
        host.PumpCommands();
        onHost = Image();
        hostMoney = World::GetHaendler(clientTrader)->money;
        ownMoney = World::GetHaendler(hostTrader)->money;
        clientHull = World::GetSchiff(clientDamaged)->hull;
        clientSoldOwner = World::GetSchiff(clientSold)->owner;
        hostFaces = World::GetHaendler(clientTrader)->dice.faces;
        Build();
        client.PumpCommands();
        onClient = Image();
        return arrived;
    }

    std::int32_t clientStartMoney = 50000;
    std::uint32_t diceSeed = 5489;
    DiceFaces hostFaces{};
    SimRandom m_random;
    std::uint8_t hostTrader = 0, clientTrader = 0;
    std::uint16_t hostDamaged = 0, clientDamaged = 0, hostSold = 0, clientSold = 0;
    std::vector<std::uint8_t> onHost, onClient;
    std::int32_t hostMoney = 0, ownMoney = 0, clientHull = 0;
    std::uint8_t clientSoldOwner = 0;
};
} // namespace

TEST_F(ShipyardOnTwoMachines, ALyingClientPaysAndIsPaidTheTownsPricesOnBothMachines)
{
    const std::int32_t repair = RepairPrice(clientDamaged, clientTrader);
    const std::int32_t worth = SalePrice(clientSold, clientTrader);
    const std::int32_t ownRepair = RepairPrice(hostDamaged, hostTrader);
    const std::int32_t ownWorth = SalePrice(hostSold, hostTrader);
    ASSERT_GT(repair, 1);
    ASSERT_GT(worth, 0);
    const struct
    {
        const char* what;
        std::int32_t repairPrice;
    } cases[] = {{"a repair below nothing", -1000000}, {"a repair for a token", 1}};
    for (const auto& c : cases)
    {
        Build();
        ASSERT_TRUE(RunOnBoth({Repair(clientDamaged, clientTrader, c.repairPrice),
                               Make(CmdSellShip, clientTrader, clientSold, 0, static_cast<std::uint32_t>(worth * 10))},
                              {Repair(hostDamaged, hostTrader, ownRepair),
                               Make(CmdSellShip, hostTrader, hostSold, 0, static_cast<std::uint32_t>(ownWorth))}))
            << c.what;
        EXPECT_EQ(onHost, onClient) << c.what << ": the two worlds stay alike";
        EXPECT_EQ(hostMoney, 50000 - repair + worth) << c.what;
        EXPECT_EQ(clientHull, World::GetSchiff(clientDamaged)->maxHull) << c.what;
        EXPECT_EQ(clientSoldOwner, 255) << c.what;
        EXPECT_EQ(ownMoney, 50000 - ownRepair + ownWorth) << c.what << ": the host's honest commands";
    }
}

TEST_F(ShipyardOnTwoMachines, AClientThatCannotPayTheTownsPriceRepairsNothing)
{
    const std::int32_t repair = RepairPrice(clientDamaged, clientTrader);
    clientStartMoney = repair - 1;
    Build();
    const std::int32_t damagedHull = World::GetSchiff(clientDamaged)->hull;
    ASSERT_TRUE(RunOnBoth({Repair(clientDamaged, clientTrader, 1)}, {}));
    EXPECT_EQ(onHost, onClient);
    EXPECT_EQ(hostMoney, repair - 1);
    EXPECT_EQ(clientHull, damagedHull);
}

// A whole game held after its first roll pays that roll's hand; the seed is chosen so that it wins.
TEST_F(ShipyardOnTwoMachines, AClientsTavernWinArrivesOnBothMachinesAlike)
{
    const auto firstHand = [](std::uint32_t seed)
    {
        SimRandom random;
        random.Seed(seed);
        DiceFaces faces{};
        for (std::uint8_t& face : faces)
            face = static_cast<std::uint8_t>(random.Next() % 6 + 1);
        return faces;
    };
    while (EvaluateDiceHand(firstHand(diceSeed)) == 0)
        ++diceSeed;
    const DiceFaces faces = firstHand(diceSeed);
    const std::int32_t payout = DicePayout(EvaluateDiceHand(faces), 500, 500);
    ASSERT_GE(payout, 500);
    Build();
    ASSERT_TRUE(
        RunOnBoth({Make(CmdTraderAddMoney, clientTrader, static_cast<std::uint32_t>(-500)),
                   Make(CmdTraderAddMoney, clientTrader, 0, 0x1F), Make(CmdTraderAddMoney, clientTrader, 1000000)},
                  {}, 1));
    EXPECT_EQ(onHost, onClient) << "the two worlds stay alike";
    EXPECT_EQ(hostFaces, faces);
    EXPECT_EQ(World::GetHaendler(clientTrader)->dice.faces, faces);
    EXPECT_EQ(hostMoney, 50000 - 500 + payout) << "the win arrives, the claimed fortune does not";
    EXPECT_EQ(World::GetHaendler(clientTrader)->money, hostMoney);
    EXPECT_EQ(World::GetHaendler(clientTrader)->dice.answered, 2u) << "the claim never reaches the handler";
}
