// A lying client against the real world: each forged command goes through the host's check into the merged
// stream with its sender's stamp and runs as every machine runs it. What it names of another house is refused
// or changes nothing; the same command sent honestly still does what it did.
#include "Autoorder.h"
#include "Captain.h"
#include "ClientCommandRules.h"
#include "CommandTable.h"
#include "CommandTestSupport.h"
#include "EreignisListe.h"
#include "GameCommands.h"
#include "Kontor.h"
#include "NPC.h"
#include "Namensregister.h"
#include "SessionFakes.h"
#include "SessionWorld.h"
#include "SimRandom.h"
#include "Stadt.h"
#include "TavernDice.h"

#include "../../Simulation/tests/TradeWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace
{
// The host's session on the program's world.
class CWorldNetGame : public CTestNetGame
{
public:
    CWorldNetGame() { SetWorld(&real); }
    CSessionWorld real;
};

using OwnedState = std::vector<std::tuple<int, std::uint32_t, std::int64_t, std::int64_t, std::int64_t>>;

class LyingClient : public ::testing::Test
{
protected:
    void SetUp() override
    {
        World::Reset();
        CEreignisListe::Get().Clear();
        CCommandTable::Instance().Clear();
        RegisterGameCommands(CCommandTable::Instance());
        using namespace TradeWorld;
        AddTown();
        AddTown();
        host = &AddPlayer(50000);
        liar = &AddPlayer(50000);
        liar->clientNumber = 1;
        computer = &AddComputerHouse(50000);
        hostConvoy = AddConvoy(0, Byte(host->ownIndex), {SCHIFF_BRIGG, SCHIFF_PINASSE}).index;
        liarConvoy = AddConvoy(0, Byte(liar->ownIndex), {SCHIFF_BRIGG}).index;
        liarSecond = AddConvoy(0, Byte(liar->ownIndex), {SCHIFF_PINASSE}).index;
        computerConvoy = AddConvoy(0, Byte(computer->ownIndex), {SCHIFF_BRIGG}, CONVOY_AI_TRADER).index;
        // A treasure fleet or a buccaneer: a live convoy that no house owns.
        ownerless = AddConvoy(1, 255, {SCHIFF_BRIGG}, CONVOY_AI_TRADER).index;
        session.SetSessionMode(NetGame::SessionNetwork);
    }
    void TearDown() override
    {
        SimRandom::GetWorld() = savedRandom;
        SetCommandSender(0);
        CCommandTable::Instance().Clear();
        CEreignisListe::Get().Clear();
        World::Reset();
    }

    static std::uint8_t Byte(std::uint32_t v) { return static_cast<std::uint8_t>(v); }

    // The host's check, then the stream as every machine runs it; whether the host passed the command on.
    bool Send(const CommandRecord& record, std::uint32_t client = 1)
    {
        CommandPacket received;
        EXPECT_TRUE(received.Append(record));
        CommandPacket merged;
        EXPECT_TRUE(session.MergeClientCommands(received, client, merged));
        const bool relayed = merged.ChainCount() != 0;
        EXPECT_TRUE(merged.Append(NetGame::SenderStamp(0)));
        EXPECT_TRUE(merged.MoveTo(session.GetIncoming()));
        session.PumpCommands();
        return relayed;
    }

    // Everything of the houses other than the liar's that a command could take or give.
    OwnedState Others() const
    {
        OwnedState state;
        const std::uint32_t me = liar->ownIndex;
        for (std::uint16_t t = 0; t < World::GetHaendlerCount(); ++t)
        {
            const CHaendler* h = World::GetHaendler(t);
            if (t != me)
                state.emplace_back(0, t, h->money, static_cast<std::int64_t>(h->kontorRights), h->firstShip);
        }
        for (std::uint16_t k = 0; k < World::GetKonvoiTableSize(); ++k)
        {
            const CKonvoi* c = World::GetLiveKonvoi(k);
            if (c != nullptr && c->owner != me)
                state.emplace_back(1, k, c->owner, c->firstShip, std::int64_t{c->spareCrew} << 32 | c->morale);
        }
        for (std::uint16_t s = 0; s < World::GetSchiffTableSize(); ++s)
        {
            const CSchiff* ship = World::GetLiveSchiff(s);
            if (ship != nullptr && ship->owner != me)
                state.emplace_back(2, s, ship->owner, ship->convoy, std::int64_t{ship->crew} << 32 | ship->hull);
        }
        for (std::uint16_t c = 0; c < World::GetCaptainTableSize(); ++c)
        {
            const CCaptain* captain = World::GetLiveCaptain(c);
            if (captain != nullptr)
                state.emplace_back(3, c, captain->place, captain->owner, captain->skill0 + captain->skill1);
        }
        for (std::uint8_t t = 0; t < World::GetTownCount(); ++t)
        {
            const CStadt* town = World::GetStadt(t);
            for (std::size_t b = 0; b < town->buildings.size(); ++b)
                if (town->buildings[b].owner != me)
                    state.emplace_back(4, t * 1000 + b, town->buildings[b].owner, town->buildings[b].type, 0);
        }
        return state;
    }

    // The forged command is refused by the host or harmless where it runs; the other houses are unchanged.
    void ExpectNothingOfOthers(const CommandRecord& forged, const std::string& what)
    {
        const OwnedState before = Others();
        Send(forged);
        EXPECT_EQ(Others(), before) << what;
    }

    SimRandom savedRandom = SimRandom::GetWorld();
    CWorldNetGame session;
    CRecordingSink sink;
    CHaendler* host = nullptr;
    CHaendler* liar = nullptr;
    CHaendler* computer = nullptr;
    std::uint16_t hostConvoy = 0, liarConvoy = 0, liarSecond = 0, computerConvoy = 0, ownerless = 0;
};

// Money through prices and amounts: nothing below nothing, no free trading-post right, no unbounded winnings.
TEST_F(LyingClient, PricesAndAmountsThatMintMoneyAreRefused)
{
    const std::int32_t money = liar->money;
    const std::uint32_t me = liar->ownIndex;
    const struct
    {
        const char* what;
        CommandRecord record;
    } forged[] = {
        {"letter of marque for less than nothing",
         Make(CmdBuyLetterOfMarque, me, 0, 1, static_cast<std::uint32_t>(-5000))},
        {"crew paid less than nothing",
         WithU16(WithU8(Make(CmdTraderPayConvoy, 0, static_cast<std::uint32_t>(-70000)), 4, Byte(me)), 12, liarConvoy)},
        {"free trading-post right", WithU8(WithU8(Make(CmdBuyKontorRight, 0, 0), 4, Byte(me)), 5, 1)},
        {"a fortune at the tables", Make(CmdTraderAddMoney, me, 1000000)},
        {"a loan with no repayment",
         WithU8(WithU16(Make(CmdTakeLoan, 1000000, 1000000, 0xFFFF0000u), 12, 0xFFFF), 15, Byte(me))},
    };
    for (const auto& f : forged)
    {
        EXPECT_FALSE(Send(f.record)) << f.what;
        EXPECT_EQ(liar->money, money) << f.what;
        EXPECT_FALSE(liar->HasKontorIn(1)) << f.what;
    }

    // A bet within the table's bound but beyond the bets of the house's rank.
    const std::int32_t limit = (liar->GetRank() + 1) * 1000;
    EXPECT_TRUE(Send(Make(CmdTraderAddMoney, me, static_cast<std::uint32_t>(-limit - 100))));
    EXPECT_EQ(liar->money, money);
    EXPECT_EQ(liar->dice.bet, 0);
}

// A client's dice fall where the command runs, from the world's generator that every machine draws alike: the
// client's claims of a win are refused, and its bet and second roll pay what the hand that falls pays.
TEST_F(LyingClient, TavernDiceFallFromTheWorldsGenerator)
{
    const std::uint32_t me = liar->ownIndex;
    const std::int32_t bet = (liar->GetRank() + 1) * 1000;
    const auto dice = [&](std::int32_t amount, std::uint32_t roll = 0)
    { return Send(Make(CmdTraderAddMoney, me, static_cast<std::uint32_t>(amount), roll)); };
    SimRandom::GetWorld().Seed(50);
    const std::int32_t start = liar->money;

    EXPECT_FALSE(dice(bet)) << "winnings claimed";
    EXPECT_TRUE(dice(0, 0x1F)) << "a second roll with no first";
    EXPECT_EQ(liar->money, start);

    // The first roll: the stake is paid, and the five dice are the generator's next five.
    SimRandom expected = SimRandom::GetWorld();
    EXPECT_TRUE(dice(-bet));
    EXPECT_EQ(liar->money, start - bet);
    for (const std::uint8_t face : liar->dice.faces)
        EXPECT_EQ(face, expected.Next() % 6 + 1);
    // Holding two dice rolls the other three from the generator again.
    const DiceFaces first = liar->dice.faces;
    EXPECT_TRUE(dice(0, 0b01010));
    const DiceFaces second = liar->dice.faces;
    EXPECT_EQ(second[1], first[1]);
    EXPECT_EQ(second[3], first[3]);
    for (const std::size_t die : {0u, 2u, 4u})
        EXPECT_EQ(second[die], expected.Next() % 6 + 1) << die;
    EXPECT_EQ(SimRandom::GetWorld().Next(), expected.Next());
    const std::int32_t paid = DicePayout(EvaluateDiceHand(second), bet, bet);
    EXPECT_EQ(liar->money, start - bet + paid);
    EXPECT_EQ(liar->dice.bet, 0);
    const std::int32_t afterGame = liar->money;
    EXPECT_TRUE(dice(0, 0x1F));
    EXPECT_EQ(liar->money, afterGame) << "a second roll of a game that has ended";

    // Doubling only after a first roll of nothing; a doubling after a better roll is refused and the game goes on.
    bool refusedDoubling = false, doubledGame = false;
    for (int game = 0; game < 40 && !(refusedDoubling && doubledGame); ++game)
    {
        ASSERT_TRUE(dice(-bet));
        const DiceFaces faces = liar->dice.faces;
        const std::int32_t before = liar->money;
        if (EvaluateDiceHand(faces) != 0)
        {
            EXPECT_TRUE(dice(0, 0x11F));
            EXPECT_EQ(liar->money, before) << "a doubled game after a winning first roll";
            EXPECT_EQ(liar->dice.bet, bet);
            EXPECT_TRUE(dice(0, 0x1F));
            EXPECT_EQ(liar->money, before + DicePayout(EvaluateDiceHand(faces), bet, bet));
            refusedDoubling = true;
        }
        else
        {
            EXPECT_TRUE(dice(0, 0x100));
            EXPECT_EQ(liar->money, before + DicePayout(EvaluateDiceHand(liar->dice.faces), bet, 2 * bet));
            doubledGame = true;
        }
    }
    EXPECT_TRUE(refusedDoubling && doubledGame);
}

// The bet is the tavern's: hundreds, from 100 up to the rank's thousands, and no more than the money covers; a
// house whose winnings reach its rank's limit is turned away for ten days.
TEST_F(LyingClient, TavernBetsKeepToTheGamesLimits)
{
    const std::uint32_t me = liar->ownIndex;
    const std::int32_t bet = (liar->GetRank() + 1) * 1000;
    const auto dice = [&](std::int32_t amount, std::uint32_t roll = 0)
    { Send(Make(CmdTraderAddMoney, me, static_cast<std::uint32_t>(amount), roll)); };
    SimRandom::GetWorld().Seed(51);
    const struct
    {
        std::int32_t money, bet;
        bool plays;
    } bets[] = {
        {50000, 100, true},       {50000, bet, true},   {50000, bet + 100, false}, {50000, 50, false},
        {100, 100, true},         {99, 100, false},     {bet, bet, false},         {bet + 1, bet, true},
        {-5000, 100, false},
    };
    for (const auto& b : bets)
    {
        liar->money = b.money;
        liar->dice.bet = 0;
        dice(-b.bet);
        EXPECT_EQ(liar->money, b.plays ? b.money - b.bet : b.money) << b.money << " " << b.bet;
        EXPECT_EQ(liar->dice.bet, b.plays ? b.bet : 0) << b.money << " " << b.bet;
    }

    // Each game begins one doubled win short of the limit, until one is won.
    liar->money = 50000;
    liar->dice = {};
    const std::int32_t limit = (liar->GetRank() + 1) * 5000;
    for (int game = 0; game < 200 && !liar->dice.banned; ++game)
    {
        liar->dice.winnings = limit - 100;
        dice(-100);
        dice(0, 0);
    }
    ASSERT_TRUE(liar->dice.banned);
    EXPECT_GE(liar->dice.winnings, limit);
    const std::int32_t banned = liar->money;
    dice(-100);
    EXPECT_EQ(liar->money, banned) << "while turned away";
    World::SetGameTime(World::GetGameTime() + 10 * 512 - 1);
    dice(-100);
    EXPECT_EQ(liar->money, banned) << "a tick short of ten days";
    World::SetGameTime(World::GetGameTime() + 1);
    dice(-100);
    EXPECT_EQ(liar->money, banned - 100) << "ten days later";
    EXPECT_FALSE(liar->dice.banned);
    EXPECT_EQ(liar->dice.winnings, -100);
}

// A repair and a ship sale pay what the world asks: a price the client made up is refused, the world's passes.
TEST_F(LyingClient, RepairsAndShipSalesAtTheWorldsPriceOnly)
{
    const std::uint16_t ship = TradeWorld::AddShip(0, Byte(liar->ownIndex), SCHIFF_BRIGG);
    CSchiff& s = *World::GetSchiff(ship);
    const std::int32_t repair = CStadt::RepairPrice(50 << 16, liar->GetReputationLevelInTown(0));
    ASSERT_GT(repair, 1);
    const auto repairAt = [&](std::int32_t price, std::uint32_t ticks)
    {
        return WithU8(WithU8(WithU16(Make(CmdShipRepair, static_cast<std::uint32_t>(price), ticks), 12, ship), 14, 0),
                      15, Byte(liar->ownIndex));
    };
    const struct
    {
        const char* what;
        std::int32_t price;
        std::uint32_t ticks;
        bool mendedAtOnce;
    } repairs[] = {
        {"a token price", 1, 64, false},
        {"a price below nothing", -1000000, 0, true},
        {"ten times the price", repair * 10, 0, true},
        {"honestly, over days", repair, 512, false},
    };
    for (const auto& r : repairs)
    {
        s.hull = s.maxHull - (50 << 16);
        s.state = 0;
        const std::int32_t money = liar->money;
        EXPECT_TRUE(Send(repairAt(r.price, r.ticks))) << r.what;
        EXPECT_EQ(liar->money, money - repair) << r.what << ": the town's price";
        EXPECT_EQ(s.state, r.mendedAtOnce ? 0 : 3) << r.what;
        EXPECT_EQ(s.hull == s.maxHull, r.mendedAtOnce) << r.what;
        CEreignisListe::Get().Clear();
    }
    s.hull = s.maxHull - (50 << 16);
    s.state = 0;
    liar->money = repair - 1;
    Send(repairAt(repair, 0));
    EXPECT_EQ(liar->money, repair - 1) << "a house that cannot pay";
    EXPECT_NE(s.hull, s.maxHull) << "a house that cannot pay";
    liar->money = 50000;

    // The shipyard pays the lower of the two prices, never less than nothing.
    const struct
    {
        const char* what;
        std::int64_t price; // in worths, or a sum when negative
        std::int32_t paidPerCent;
    } sales[] = {
        {"ten times its worth", 1000, 100},
        {"half its worth, honestly", 50, 50},
        {"less than nothing", -90000, 0},
    };
    for (const auto& sale : sales)
    {
        const std::uint16_t sold = TradeWorld::AddShip(0, Byte(liar->ownIndex), SCHIFF_BRIGG);
        const std::uint32_t worth = World::GetStadt(0)->GetShipSalePrice(sold, Byte(liar->ownIndex));
        ASSERT_NE(worth, 0xFFFFFFFFu);
        ASSERT_GT(worth, 0u);
        const std::int64_t sent = sale.price < 0 ? sale.price : worth * sale.price / 100;
        const std::int32_t money = liar->money;
        EXPECT_TRUE(Send(Make(CmdSellShip, liar->ownIndex, sold, 0, static_cast<std::uint32_t>(sent)))) << sale.what;
        EXPECT_EQ(World::GetSchiff(sold)->owner, 255) << sale.what;
        EXPECT_EQ(liar->money, money + static_cast<std::int32_t>(worth * sale.paidPerCent / 100)) << sale.what;
    }
    const std::int32_t money = liar->money;
    Send(Make(CmdSellShip, liar->ownIndex, 0xFFFF, 0, 1000));
    EXPECT_EQ(liar->money, money) << "a ship that is none";
}

// The loan is no command of a player's screen: from a client it never pays out, for itself or for a victim.
TEST_F(LyingClient, ALoanForTheVictimsHouseIsRefused)
{
    CommandRecord loan =
        WithU8(WithU8(WithU16(Make(CmdTakeLoan, 100000, 100000), 12, 3), 15, 255), 16, Byte(host->ownIndex));
    const std::int32_t money = liar->money;
    ExpectNothingOfOthers(loan, "the victim's house pays the loan");
    EXPECT_EQ(liar->money, money);
}

// A trading post is sold only where the seller holds one, and only to its own house from a client.
TEST_F(LyingClient, APostThatTheSellerDoesNotHoldIsNotSold)
{
    const std::int32_t money = liar->money;
    ExpectNothingOfOthers(WithU8(WithU8(WithU8(Make(CmdSellKontor, 0, 20000), 4, Byte(liar->ownIndex)), 5, 1), 6,
                                 Byte(computer->ownIndex)),
                          "a post sold to a computer house");
    EXPECT_EQ(liar->money, money);
}

// The player creation once per client: a second one makes no second house.
TEST_F(LyingClient, APlayerCreationForAClientThatHasAHouseIsRefused)
{
    const std::uint16_t houses = World::GetHaendlerCount();
    EXPECT_FALSE(Send(WithU8(Make(CmdCreatePlayerTrader), 4, 1)));
    EXPECT_EQ(World::GetHaendlerCount(), houses);
}

// A trader word wider than a byte is never cut down to the victim's index.
TEST_F(LyingClient, TraderWordsAreReadWhole)
{
    World::GetKonvoi(hostConvoy)->AddCaptain(0xFFFF);
    CCaptain* captain = World::GetLiveCaptain(World::GetKonvoi(hostConvoy)->captain);
    ASSERT_NE(captain, nullptr);
    ExpectNothingOfOthers(Make(CmdCaptainSetOwner, captain->index, 0x100u | host->ownIndex),
                          "the host's captain given to the host by the low byte");
    ExpectNothingOfOthers(Make(CmdCaptainSetOwner, captain->index, liar->ownIndex),
                          "the host's captain taken by the liar");
}

// Another house's captain is not swapped into the liar's convoy.
TEST_F(LyingClient, AnotherHousesCaptainIsNotTaken)
{
    World::GetKonvoi(hostConvoy)->AddCaptain(0xFFFF);
    const std::uint16_t captain = World::GetKonvoi(hostConvoy)->captain;
    ASSERT_NE(World::GetLiveCaptain(captain), nullptr);
    ExpectNothingOfOthers(WithU16(Make(CmdConvoyAddCaptain, 0, liarConvoy), 4, captain), "the host's captain hired");
    EXPECT_EQ(World::GetLiveCaptain(captain)->GetConvoy(), hostConvoy);
}

// A captain waiting in a tavern is hired where he waits: a convoy or a ship in another town does not get him.
TEST_F(LyingClient, ATavernCaptainIsHiredOnlyInHisTown)
{
    CStadt& tavernTown = *World::GetStadt(1);
    const std::uint16_t captain = World::AddCaptain();
    CCaptain& waiting = *World::GetCaptain(captain);
    waiting.SetTown(1);
    waiting.next = tavernTown.firstCaptain;
    tavernTown.firstCaptain = captain;
    const std::uint16_t freeShip = TradeWorld::AddShip(0, Byte(liar->ownIndex), SCHIFF_PINASSE);
    const std::uint16_t convoys = World::GetKonvoiTableSize();

    Send(WithU16(Make(CmdConvoyAddCaptain, 0, liarConvoy), 4, captain));
    EXPECT_EQ(waiting.GetTown(), 1) << "hired from a convoy in town 0";
    Send(WithU16(WithU16(Make(CmdShipFormConvoy), 4, freeShip), 8, captain));
    EXPECT_EQ(waiting.GetTown(), 1) << "hired for a ship in town 0";
    EXPECT_EQ(World::GetKonvoiTableSize(), convoys);

    World::GetKonvoi(liarConvoy)->town = 1;
    EXPECT_TRUE(Send(WithU16(Make(CmdConvoyAddCaptain, 0, liarConvoy), 4, captain)));
    EXPECT_EQ(waiting.GetConvoy(), liarConvoy) << "honestly, in his town";
}

// Convoys that no house owns, and other houses' convoys, are no client's to steer, strip or man from.
TEST_F(LyingClient, OwnerlessAndForeignConvoysAreNotTheClients)
{
    for (std::uint16_t victim : {ownerless, computerConvoy, hostConvoy})
    {
        const std::uint16_t theirShip = World::GetKonvoi(victim)->firstShip;
        ExpectNothingOfOthers(Make(CmdConvoySetCourse, victim, 1), "steered");
        ExpectNothingOfOthers(Make(CmdConvoyFollow, victim, liarConvoy), "made to follow");
        ExpectNothingOfOthers(Make(CmdAutoRouteAppendStop, victim, 1), "given a route");
        ExpectNothingOfOthers(Make(CmdConvoyMoveShip, victim, liarConvoy, theirShip, 0xFFFF), "a ship taken");
        ExpectNothingOfOthers(Make(CmdConvoyTransferCrew, victim, liarConvoy, 10), "a crew taken");
    }
}

// Ships and sailors move only between convoys that lie in one town.
TEST_F(LyingClient, ShipsAndSailorsMoveOnlyWithinOneTown)
{
    const std::uint16_t ship = World::GetKonvoi(liarConvoy)->firstShip;
    CKonvoi& second = *World::GetKonvoi(liarSecond);
    second.town = 1;
    EXPECT_TRUE(Send(Make(CmdConvoyMoveShip, liarConvoy, liarSecond, ship, 0xFFFF)));
    EXPECT_FALSE(second.HasShip(ship)) << "the other convoy lies in another town";
    second.town = 0;
    EXPECT_TRUE(Send(Make(CmdConvoyMoveShip, liarConvoy, liarSecond, ship, 0xFFFF)));
    EXPECT_TRUE(second.HasShip(ship)) << "honestly, within one town";
}

// Another house's buildings and the town's own are not the client's to build for or to pull down.
TEST_F(LyingClient, BuildingsOnlyTheSendersOwn)
{
    CStadt& town = *World::GetStadt(0);
    town.buildings.resize(4);
    town.buildings[2].owner = Byte(host->ownIndex);
    town.buildings[2].type = 3;
    town.buildings[3].owner = 255;
    town.buildings[3].type = CStadt::StandType;
    ExpectNothingOfOthers(Make(CmdTownRemoveBuilding, 0, 2, 0xFFFFFFFF, host->ownIndex), "the host's building");
    ExpectNothingOfOthers(Make(CmdTownRemoveBuilding, 0, 2, 0xFFFFFFFF, 255), "a public building");
    ExpectNothingOfOthers(Make(CmdTownClearBuildingSlot, 0, 3), "the town's stand");
    EXPECT_FALSE(Send(WithU8(WithU8(Make(CmdTownConstructBuilding), 4, 0), 5, 255))) << "a building for the town";
}

// War and peace, and towns founded, come from no player's screen; names only of the sender's own convoys.
TEST_F(LyingClient, NationsTownsAndNamesAreNotTheClients)
{
    EXPECT_FALSE(Send(Make(CmdSetNationRelation, 0, 1, 1)));
    EXPECT_FALSE(Send(WithU8(WithU8(Make(CmdFoundTown), 8, 0), 9, Byte(liar->ownIndex))));

    CommandRecord rename = Make(CmdSetName);
    rename.SetU16(4, u'X');
    rename.SetU16(16, hostConvoy);
    rename.SetU8(18, 1);
    const std::uint16_t name = World::GetKonvoi(hostConvoy)->name;
    Send(rename);
    EXPECT_EQ(World::GetKonvoi(hostConvoy)->name, name) << "the host's convoy renamed";
    rename.SetU16(16, 1);
    rename.SetU8(18, 2);
    const std::uint16_t townName = World::GetStadt(1)->nameIndex;
    Send(rename);
    EXPECT_EQ(World::GetStadt(1)->nameIndex, townName) << "a town renamed";
}

// A client renaming its own convoy again and again writes over its own entry: the list that names every house's
// convoys does not run out. An entry another convoy shares is left to it.
TEST_F(LyingClient, RenamingTheOwnConvoyUsesNoNewEntries)
{
    CNamensregister& names = CNamensregister::Get();
    const auto rename = [&](std::uint16_t convoy, char16_t letter, std::uint8_t position = 0)
    {
        CommandRecord r = Make(CmdSetName);
        r.SetU16(4, letter);
        r.SetU16(16, convoy);
        r.SetU8(18, 1);
        r.SetU8(19, position);
        EXPECT_TRUE(Send(r));
    };
    const auto nameOf = [&](std::uint16_t convoy)
    {
        std::u16string text;
        names.GetName(2, World::GetKonvoi(convoy)->name, text);
        return text;
    };
    rename(liarConvoy, u'A');
    const std::uint32_t entries = names.GetNameCount(2);
    for (char16_t letter = u'B'; letter <= u'Z'; ++letter)
        rename(liarConvoy, letter);
    EXPECT_EQ(names.GetNameCount(2), entries);
    EXPECT_EQ(nameOf(liarConvoy), u"Z");
    rename(liarConvoy, u'q', 1);
    EXPECT_EQ(nameOf(liarConvoy), u"Zq") << "a later piece continues the name";

    World::GetKonvoi(hostConvoy)->name = World::GetKonvoi(liarConvoy)->name;
    rename(liarConvoy, u'Y');
    EXPECT_EQ(nameOf(hostConvoy), u"Zq") << "the host's convoy renamed through a shared entry";
    EXPECT_EQ(nameOf(liarConvoy), u"Y");
}

// A town founded by the client's house is named by it in pieces, once; no other house names it.
TEST_F(LyingClient, AFoundedTownIsNamedOnceByItsFounder)
{
    CStadt& town = *World::GetStadt(1);
    town.SetSituationFlags(STADT_SITUATION_FOUNDED | STADT_SITUATION_EVENT_20);
    town.ownerTrader = Byte(host->ownIndex);
    const auto piece = [&](const char16_t* text, std::uint8_t position)
    {
        CommandRecord r = Make(CmdSetName);
        for (std::size_t i = 0; text[i] != 0; ++i)
            r.SetU16(4 + 2 * i, text[i]);
        r.SetU16(16, 1);
        r.SetU8(18, 2);
        r.SetU8(19, position);
        Send(r);
    };
    const auto nameOfTown = [&]
    {
        std::u16string text;
        CNamensregister::Get().GetName(2, town.nameIndex, text);
        return text;
    };
    const std::uint16_t before = town.nameIndex;
    piece(u"Lugenh", 0);
    EXPECT_EQ(town.nameIndex, before) << "the host's founded town";

    town.ownerTrader = Byte(liar->ownIndex);
    piece(u"Neuhaf", 0);
    piece(u"en", 6);
    EXPECT_EQ(nameOfTown(), u"Neuhafen") << "honestly, in two pieces";
    const std::uint16_t named = town.nameIndex;
    piece(u"Andere", 0);
    EXPECT_EQ(town.nameIndex, named) << "named a second time";
    EXPECT_EQ(nameOfTown(), u"Neuhafen");
}

// Route stops are bounded per convoy, so that one convoy cannot fill the pool that every convoy shares.
TEST_F(LyingClient, StopsPerConvoyAreBounded)
{
    for (int i = 0; i < 300; ++i)
        Send(Make(CmdAutoRouteAppendStop, liarConvoy, 1));
    std::uint32_t stops = 0;
    for (std::uint16_t at = World::GetKonvoi(liarConvoy)->autoorder; at < World::GetAutoorderTableSize();
         at = World::GetAutoorder(at)->next)
        ++stops;
    EXPECT_EQ(stops, 255u);
}

// The pool never grows to the end mark: a full pool makes no stop, and nothing dereferences a missing one.
TEST_F(LyingClient, AFullStopPoolRefusesANewStop)
{
    std::uint16_t last = 0;
    for (std::uint32_t i = 0; i < 0xFFFF; ++i)
    {
        const std::uint16_t at = World::AddAutoorder();
        if (at == 0xFFFF)
            break;
        last = at;
    }
    EXPECT_LT(World::GetAutoorderTableSize(), 0xFFFFu);
    EXPECT_EQ(World::AddAutoorder(), 0xFFFF);
    EXPECT_GT(last, 60000);
    Send(Make(CmdAutoRouteAppendStop, liarConvoy, 1));
    EXPECT_EQ(World::GetKonvoi(liarConvoy)->autoorder, 0xFFFF);
}

// A conversation is its trader's: another house's is neither taken over nor released nor spoken in.
TEST_F(LyingClient, AnotherHousesConversationIsLeftAlone)
{
    const std::uint16_t person = World::AddNPC();
    ASSERT_NE(World::GetNPC(person), nullptr);
    World::GetNPC(person)->currentTrader = Byte(host->ownIndex);
    EXPECT_FALSE(Send(WithU8(WithU16(Make(CmdNpcAttach), 4, person), 6, Byte(liar->ownIndex))));
    EXPECT_FALSE(Send(WithU16(Make(CmdNpcRelease), 4, person)));
    EXPECT_FALSE(Send(WithU16(Make(CmdNpcSelectTopic), 4, person)));
    const std::int32_t hostMoney = host->money;
    const std::int32_t liarMoney = liar->money;
    for (CommandType answer : {CmdNpcAnswer, CmdNpcContinue})
    {
        for (std::uint16_t trader : {host->ownIndex, liar->ownIndex})
            EXPECT_FALSE(Send(WithU8(WithU16(Make(answer, 0, 0), 4, person), 6, Byte(trader))));
    }
    for (std::uint16_t trader : {host->ownIndex, liar->ownIndex})
        EXPECT_FALSE(
            Send(WithU8(WithU8(WithU16(Make(CmdNpcSelectTopic, 0, 5000), 4, person), 6, 20), 7, Byte(trader))));
    EXPECT_EQ(host->money, hostMoney);
    EXPECT_EQ(liar->money, liarMoney);
    EXPECT_EQ(World::GetNPC(person)->currentTrader, host->ownIndex);

    World::GetNPC(person)->currentTrader = 255;
    EXPECT_TRUE(Send(WithU8(WithU16(Make(CmdNpcAttach), 4, person), 6, Byte(liar->ownIndex)))) << "honestly";
    EXPECT_EQ(World::GetNPC(person)->currentTrader, liar->ownIndex);
    EXPECT_FALSE(Send(WithU8(WithU16(Make(CmdNpcRelease), 4, person), 6, Byte(host->ownIndex))));
    EXPECT_TRUE(Send(WithU8(WithU16(Make(CmdNpcRelease), 4, person), 6, Byte(liar->ownIndex))));
    EXPECT_EQ(World::GetNPC(person)->currentTrader, 255);
}

// What the host relays runs checked again where it runs: a command that passed the host's check a frame ago
// and names what changed hands since is refused by every machine alike.
TEST_F(LyingClient, EveryMachineChecksAgainAsTheCommandRuns)
{
    CommandPacket received;
    ASSERT_TRUE(received.Append(Make(CmdConvoySetCourse, liarSecond, 1)));
    CommandPacket merged;
    ASSERT_TRUE(session.MergeClientCommands(received, 1, merged));
    ASSERT_EQ(merged.ChainCount(), 2u) << "the stamp and the command";
    EXPECT_EQ(merged.Slot(0), NetGame::SenderStamp(1));
    // The convoy changes hands before the stream runs.
    World::GetKonvoi(liarSecond)->owner = Byte(host->ownIndex);
    const OwnedState before = Others();
    ASSERT_TRUE(merged.MoveTo(session.GetIncoming()));
    session.PumpCommands();
    EXPECT_EQ(Others(), before);
    EXPECT_EQ(sink.Count("refused command 0 of client 1"), 1u);
    EXPECT_EQ(CommandSender(), 0u) << "the stamp holds within the pump only";
}

// Purchases and gifts whose price no machine can take from its world, which no screen of a player sends: a
// client's never run, at any price; the host's own still do.
TEST_F(LyingClient, PurchasesNoMachineCanPriceAreTheHostsAlone)
{
    CStadt& yard = *World::GetStadt(0);
    const std::uint16_t offered = World::AddSchiff(255, 255, SCHIFF_FLEUTE);
    World::GetSchiff(offered)->town = 0;
    yard.firstShipyardShip = offered;
    CKonvoi& mine = *World::GetKonvoi(liarConvoy);
    mine.AddCaptain(0xFFFF);
    CCaptain* captain = World::GetLiveCaptain(mine.captain);
    ASSERT_NE(captain, nullptr);
    captain->skill0 = 1;
    liar->firstKonvoi = liarConvoy;
    mine.morale = 0x10000;
    const std::uint32_t me = liar->ownIndex;
    const std::int32_t money = liar->money;
    const struct
    {
        const char* what;
        CommandRecord record;
    } forged[] = {
        {"a trading-post right at a price", WithU8(WithU8(Make(CmdBuyKontorRight, 0, 5000), 4, Byte(me)), 5, 1)},
        {"a yard's ship for one coin", WithU8(Make(CmdBuyShip, me, offered, 0, 1), 12, 0)},
        {"a letter of marque for one coin", Make(CmdBuyLetterOfMarque, me, 0, 1, 1)},
        {"a crew paid one coin", WithU16(WithU8(Make(CmdTraderPayConvoy, 0, 1), 4, Byte(me)), 12, liarConvoy)},
        {"a captain's skill for nothing", WithU8(Make(CmdConvoyCaptainAction, liarConvoy), 8, 0)},
        {"morale for nothing", Make(CmdConvoyAddMorale, me, 1000)},
    };
    for (const auto& f : forged)
    {
        EXPECT_FALSE(Send(f.record)) << f.what;
        EXPECT_EQ(liar->money, money) << f.what;
    }
    EXPECT_FALSE(liar->HasKontorIn(1));
    EXPECT_EQ(World::GetSchiff(offered)->owner, 255);
    EXPECT_EQ(liar->lettersOfMarque[0], 0);
    EXPECT_EQ(captain->skill0, 1);
    EXPECT_EQ(mine.morale, 0x10000);

    // The host's own command runs as it did.
    ASSERT_TRUE(session.GetIncoming().Append(WithU8(Make(CmdConvoyCaptainAction, liarConvoy), 8, 0)));
    session.PumpCommands();
    EXPECT_EQ(captain->skill0, 2);
}

// A client reports the towns its own convoys come in sight of: a town far from every convoy of its house gives
// it no rank and tells no mission; one its convoy has come near does.
TEST_F(LyingClient, ATownIsDiscoveredOnlyNearTheSendersConvoys)
{
    CStadt& far = *World::GetStadt(1);
    far.PlaceAt(3000, 3000);
    const FixedPoint16 rank = liar->rankPoints;
    liar->knownTowns = 0;
    Send(Make(CmdTraderDiscoverTown, 1, liar->ownIndex));
    EXPECT_FALSE(liar->KnowsTown(1));
    EXPECT_EQ(liar->rankPoints, rank);

    // The liar's own convoy at sea, in sight of the town.
    CKonvoi& scout = *World::GetKonvoi(liarSecond);
    scout.town = 255;
    scout.PlaceAt(2800, 2900);
    Send(Make(CmdTraderDiscoverTown, 1, liar->ownIndex));
    EXPECT_TRUE(liar->KnowsTown(1));
    EXPECT_NE(liar->rankPoints, rank);
}

// Booty is divided by a raider, once a raid: a trading convoy divides nothing, and a repeat mends nothing.
TEST_F(LyingClient, BootyIsDividedOnceARaid)
{
    CKonvoi& trader = *World::GetKonvoi(liarSecond);
    CSchiff& traderShip = *World::GetSchiff(trader.firstShip);
    traderShip.hull = 10 << 16;
    Send(WithU16(Make(CmdConvoyDivideLoot, liarSecond), 8, trader.firstShip));
    EXPECT_EQ(traderShip.hull, 10 << 16) << "no raider";

    CKonvoi& raider = *World::GetKonvoi(liarConvoy);
    raider.hostility = 0x0F;
    CSchiff& kept = *World::GetSchiff(raider.firstShip);
    kept.hull = 10 << 16;
    const OwnedState before = Others();
    const CommandRecord divide = WithU16(Make(CmdConvoyDivideLoot, liarConvoy), 8, raider.firstShip);
    EXPECT_TRUE(Send(divide));
    EXPECT_EQ(kept.hull, kept.maxHull) << "honestly";
    EXPECT_EQ(raider.hostility, 0);
    kept.hull = 10 << 16;
    Send(divide);
    EXPECT_EQ(kept.hull, 10 << 16) << "a repeat";
    EXPECT_EQ(Others(), before);
}

// The stamp comes only from the host: a client's own stamp never reaches the stream.
TEST_F(LyingClient, AClientCannotStampItsCommandsAsTheHosts)
{
    EXPECT_FALSE(ClientMaySendType(SysCmdCommandSender));
    CommandPacket received;
    ASSERT_TRUE(received.Append(NetGame::SenderStamp(0)));
    ASSERT_TRUE(received.Append(Make(CmdConvoySetCourse, hostConvoy, 1)));
    CommandPacket merged;
    ASSERT_TRUE(session.MergeClientCommands(received, 1, merged));
    EXPECT_TRUE(merged.ChainEmpty());
}
} // namespace
