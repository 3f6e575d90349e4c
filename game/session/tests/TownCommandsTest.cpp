// The town, trader and naming commands against a small world made here.
#include "TownCommands.h"
#include "Captain.h"
#include "CommandTable.h"
#include "CommandTestSupport.h"
#include "Ereignis.h"
#include "EreignisListe.h"
#include "HaendlerStatistik.h"
#include "Nachricht.h"
#include "NachrichtenListe.h"
#include "Namensregister.h"
#include "Nation.h"
#include "NotBuiltYet.h"
#include "SessionFakes.h"
#include "Ware.h"

#include "../../Simulation/tests/TradeWorld.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace TradeWorld;

void Exec(CommandRecord r)
{
    ExecuteCommand(r);
}

class TownCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        World::Reset();
        CEreignisListe::Get().Clear();
        CNachrichtenListe::Get().Reset();
        CCommandTable::Instance().Clear();
        RegisterTownCommands(CCommandTable::Instance());
        ASSERT_EQ(session.HostGame(1, u"SinglePlayerGame"), 1u);
        town = &AddTown(2);
        AddTown(1);
        player = &AddPlayer(1000);
        World::SetGameTime(10 * 512);
    }
    void TearDown() override
    {
        CCommandTable::Instance().Clear();
        CEreignisListe::Get().Clear();
        CNachrichtenListe::Get().Reset();
        World::Reset();
    }

    // The due times and types of the queue, in order.
    static std::vector<std::pair<GameTime, std::uint16_t>> Queue()
    {
        std::vector<std::pair<GameTime, std::uint16_t>> q;
        CEreignisListe& list = CEreignisListe::Get();
        for (std::uint16_t i = list.GetHead(); list.GetEntry(i) != nullptr && q.size() < 100;
             i = list.GetEntry(i)->next)
            q.emplace_back(list.GetEntry(i)->due, list.GetEntry(i)->type);
        return q;
    }
    static const CNachricht* LastChronicle()
    {
        return CNachrichtenListe::Get().GetRecord(CNachrichtenListe::Get().GetChronicleHead());
    }

    CTestNetGame session;
    CFakeController controller;
    CStadt* town = nullptr;
    CHaendler* player = nullptr;
};

std::vector<std::pair<std::uint8_t, std::uint8_t>> BuildingTypes(const CStadt& t)
{
    std::vector<std::pair<std::uint8_t, std::uint8_t>> types;
    t.ForEachBuilding(t.firstBuilding, [&types](const BuildingEntry& e) { types.emplace_back(e.type, e.variant); });
    return types;
}

TEST_F(TownCommandsTest, BuildingCodesNameTheKind)
{
    for (std::uint32_t w = 0; w < NWare::Count; ++w)
        town->stock.amount[w] = 1000000;
    town->stock.amount[NWare::GETREIDE] = 0x1234;
    town->population = 0x0102;
    const auto before = BuildingTypes(*town);
    CommandRecord r = Make(CmdTownConstructBuilding);
    r.SetU8(4, 0);
    r.SetU8(5, 255); // the town builds for itself
    r.SetU8(6, 70);  // no code
    r.SetU8(7, 10);
    r.SetU8(8, 12);
    r.SetU8(9, 3);
    r.SetU8(10, 1);
    Exec(r);
    EXPECT_EQ(BuildingTypes(*town), before);

    r.SetU8(6, 71);
    Exec(r);
    auto after = BuildingTypes(*town);
    ASSERT_EQ(after.size(), before.size() + 1);
    // Kind 0; the variant is the byte sum of population, grain, y and the clock.
    const std::uint8_t variant = static_cast<std::uint8_t>(0x02 + 0x34 + 12 + (10 * 512));
    EXPECT_NE(std::find(after.begin(), after.end(), std::make_pair(std::uint8_t{0}, variant)), after.end());

    r.SetU8(4, 7); // no town
    Exec(r);
    EXPECT_EQ(BuildingTypes(*town).size(), after.size());
}

TEST_F(TownCommandsTest, ClearingAStandSlotFreesIt)
{
    const std::uint16_t slot = town->AllocBuilding();
    ASSERT_NE(slot, CStadt::NoEntry);
    BuildingEntry& e = town->buildings[slot];
    e.type = CStadt::StandType;
    e.row = 4;
    e.col = 6;
    e.owner = 0;
    e.next = town->firstBuilding;
    town->firstBuilding = slot;
    CommandRecord r = Make(CmdTownClearBuildingSlot, 0, slot);
    e.type = 3;
    Exec(r);
    EXPECT_EQ(town->firstBuilding, slot) << "only stands";
    e.type = CStadt::StandType;
    Exec(r);
    EXPECT_NE(town->firstBuilding, slot);
    EXPECT_EQ(town->firstFreeEntry, slot);
    EXPECT_EQ(e.type, 255);
    EXPECT_EQ(e.row, 255);
    EXPECT_EQ(e.variant, 0);
}

TEST_F(TownCommandsTest, DiscoveringATownWaitsForTheMissionOffers)
{
    EXPECT_THROW(Exec(Make(CmdTraderDiscoverTown, 0, player->ownIndex)), CNotBuiltYet);
    EXPECT_FALSE(player->KnowsTown(0));
    EXPECT_NO_THROW(Exec(Make(CmdTraderDiscoverTown, 9, player->ownIndex)));
}

TEST_F(TownCommandsTest, CaptainOwner)
{
    CHaendler& house = AddComputerHouse(0);
    const std::uint16_t c = World::AddCaptain();
    struct
    {
        const char* name;
        std::uint8_t owner;
        std::uint32_t a2;
        std::uint8_t want;
    } cases[] = {
        {"joins a player", 255, player->ownIndex, static_cast<std::uint8_t>(player->ownIndex)},
        {"not a computer house", 255, house.ownIndex, 255},
        {"already owned", static_cast<std::uint8_t>(house.ownIndex), player->ownIndex,
         static_cast<std::uint8_t>(house.ownIndex)},
        {"released", static_cast<std::uint8_t>(player->ownIndex), 200, 200},
    };
    for (auto k : cases)
    {
        World::GetCaptain(c)->owner = k.owner;
        Exec(Make(CmdCaptainSetOwner, c, k.a2));
        EXPECT_EQ(World::GetCaptain(c)->owner, k.want) << k.name;
    }
}

TEST_F(TownCommandsTest, ALoanIsPaidAndItsPayoffQueued)
{
    CommandRecord r = Make(CmdTakeLoan, 5000, 0x11223344, 0, 0xAABBCCDD);
    r.SetU16(12, 3);
    r.SetU8(15, static_cast<std::uint8_t>(player->ownIndex));
    Exec(r);
    EXPECT_EQ(player->money, 6000);
    const auto q = Queue();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0], std::make_pair(GameTime{10 * 512 + 3 * 15360}, std::uint16_t{EREIGNIS_LOAN_PAYOFF}));
    const CEreignis& e = *CEreignisListe::Get().GetEntry(CEreignisListe::Get().GetHead());
    EXPECT_EQ(e.GetU32(0), 5000u);
    EXPECT_EQ(e.GetU32(4), 0x11223344u);
    EXPECT_EQ(e.GetU8(11), player->ownIndex);
    EXPECT_EQ(e.GetU8(13), 0);
    EXPECT_EQ(e.GetU8(12), 0xDD);
}

TEST_F(TownCommandsTest, TownEventsQueueTheNextOne)
{
    struct
    {
        const char* name;
        std::uint32_t at, duration;
        std::uint8_t kind, town;
        GameTime wantDue;
        bool wantStockCleared;
    } cases[] = {
        {"in the past", 100, 0, 3, 0, 10 * 512 + 1, false},
        {"now", 10 * 512, 50, 3, 0, 10 * 512 + 1, true},
        {"later, no duration", 9000, 0, 3, 0, 9000, false},
        {"no town", 9000, 50, 3, 255, 9000, false},
        {"kind 2", 9000, 50, 2, 0, 9000, false},
    };
    for (auto c : cases)
    {
        CEreignisListe::Get().Clear();
        CNachrichtenListe::Get().Reset();
        for (std::uint32_t w = 0; w < NWare::Count; ++w)
            town->stock.amount[w] = 500;
        CommandRecord r = Make(CmdScheduleTownEvent, c.at, c.duration);
        r.SetU8(12, c.kind);
        r.SetU8(13, c.town);
        Exec(r);
        const auto q = Queue();
        ASSERT_EQ(q.size(), 1u) << c.name;
        EXPECT_EQ(q[0], std::make_pair(c.wantDue, std::uint16_t{EREIGNIS_CONTROLEREIGNIS})) << c.name;
        const CEreignis& e = *CEreignisListe::Get().GetEntry(CEreignisListe::Get().GetHead());
        EXPECT_EQ(e.GetU8(0), c.kind) << c.name;
        EXPECT_EQ(e.GetU8(1), c.town) << c.name;
        const std::int32_t want = c.wantStockCleared ? 0 : 500;
        for (std::uint8_t w : {NWare::TABAK, NWare::WEIN, NWare::EISEN, NWare::KERAMIK, NWare::KLEIDUNG})
            EXPECT_EQ(town->stock.amount[w], want) << c.name << " ware " << int(w);
        EXPECT_EQ(town->stock.amount[NWare::RUM], 500) << c.name;
        const CNachricht* m = LastChronicle();
        if (c.wantStockCleared)
        {
            ASSERT_NE(m, nullptr) << c.name;
            EXPECT_EQ(m->type, 311) << c.name;
            EXPECT_EQ(m->senderA, 0) << c.name;
            EXPECT_EQ(m->senderB, 2) << c.name;
        }
        else
            EXPECT_EQ(m, nullptr) << c.name;
    }
}

TEST_F(TownCommandsTest, TownEventsOfTheUnbuiltKindsChangeNothing)
{
    for (std::uint8_t kind : {0, 1, 4})
    {
        CommandRecord r = Make(CmdScheduleTownEvent, 9000, 50);
        r.SetU8(12, kind);
        r.SetU8(13, 0);
        EXPECT_THROW(Exec(r), CNotBuiltYet) << int(kind);
        EXPECT_TRUE(Queue().empty()) << int(kind);
    }
}

TEST_F(TownCommandsTest, NationRelationTakesTheRemainderAndTheLowBits)
{
    CommandRecord r = Make(CmdSetNationRelation, 0, 5);
    r.SetU8(6, 4 + 1); // nation 1
    r.SetU8(7, 2);
    Exec(r);
    EXPECT_EQ(World::GetNation(1)->relations[2], 2);
    EXPECT_EQ(World::GetNation(2)->relations[1], 2);
    const CNachricht* m = LastChronicle();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->type, 304);
    EXPECT_EQ(m->parameters[0], 1);
    EXPECT_EQ(m->parameters[1], 2);
    EXPECT_EQ(m->parameters[2], 2);
}

TEST_F(TownCommandsTest, AFiveCharacterNameEndsAtItsZero)
{
    CKonvoi& k = AddConvoy(0, static_cast<std::uint8_t>(player->ownIndex), {SCHIFF_FLEUTE});
    CommandRecord r = Make(CmdSetName);
    const std::u16string text = u"Adler";
    for (std::size_t i = 0; i < text.size(); ++i)
        r.SetU16(4 + 2 * i, text[i]);
    r.SetU16(14, 0);
    r.SetU16(16, k.index);
    r.SetU8(18, 1);
    r.SetU8(19, 0);
    ExecuteCommand(r);
    EXPECT_EQ(r.GetU16(16), 0);
    ASSERT_NE(k.name, 0xFFFF);
    std::u16string name;
    CNamensregister::Get().GetName(2, k.name, name);
    EXPECT_EQ(name, u"Adler");
}

TEST_F(TownCommandsTest, NamingAFoundedTownResumesAndClearsItsWish)
{
    town->situation |= STADT_SITUATION_FOUNDED | STADT_SITUATION_EVENT_20;
    CommandRecord r = Make(CmdSetName);
    r.SetU16(4, u'N');
    r.SetU16(6, u'o');
    r.SetU16(8, u'v');
    r.SetU16(10, u'a');
    r.SetU16(16, 0);
    r.SetU8(18, 2);
    ExecuteCommand(r);
    EXPECT_EQ(town->situation & STADT_SITUATION_EVENT_20, 0u);
    ASSERT_NE(town->nameIndex, 65535);
    std::u16string name;
    CNamensregister::Get().GetName(2, town->nameIndex, name);
    EXPECT_EQ(name, u"Nova");
}

TEST_F(TownCommandsTest, SelectingATraderMarksItAlone)
{
    player->CreateStatistics();
    player->GetStatistics()->Reset(1);
    CHaendler& second = AddPlayer(10);
    second.CreateStatistics();
    second.GetStatistics()->Reset(2);
    CHaendler& house = AddComputerHouse(0);
    session.SetLocalTraderIndex(second.ownIndex);

    Exec(Make(CmdTraderSelect, house.ownIndex));
    EXPECT_TRUE(controller.restarts.empty());
    Exec(Make(CmdTraderSelect, second.ownIndex));
    EXPECT_EQ(player->GetStatistics()->slotByte, 0);
    EXPECT_EQ(second.GetStatistics()->slotByte, 1);
    Exec(Make(CmdTraderSelect, player->ownIndex));
    EXPECT_EQ(player->GetStatistics()->slotByte, 1);
    EXPECT_EQ(second.GetStatistics()->slotByte, 0);
    EXPECT_EQ(controller.restarts, (std::vector<bool>{true, false}));

    second.GetStatistics()->slotByte = 4;
    Exec(Make(CmdTraderSelect, second.ownIndex));
    EXPECT_EQ(player->GetStatistics()->slotByte, 1) << "a slot of 4 or more is not selectable";
}

TEST_F(TownCommandsTest, NoTownIsFoundedBeyondSixtyFour)
{
    while (World::GetTownCount() < 64)
        AddTown();
    CommandRecord r = Make(CmdFoundTown, 0x00640064);
    r.SetU8(8, 0);
    r.SetU8(9, static_cast<std::uint8_t>(player->ownIndex));
    Exec(r);
    EXPECT_EQ(World::GetTownCount(), 64);
}
} // namespace
