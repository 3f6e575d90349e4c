#include "Stadt.h"
#include "Application.h"
#include "ByteReader.h"
#include "ByteWriter.h"
#include "ExeptInfo.h"
#include "Haendler.h"
#include "LibraryGlobals.h"
#include "LooseDataFiles.h"
#include "NamedObjectRegistry.h"
#include "NetGame.h"
#include "RecordBytes.h"
#include "Resource.h"
#include "ScopedConnection.h"
#include "SeaListHead.h"
#include "Verstecke.h"
#include "World.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sigc++/connection.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace
{
std::vector<std::uint8_t> PlainSeaObjectRecord()
{
    RecordBytes r(35);
    r.U32(0, 0x0FA07FFFu).U32(4, 0x07D07FFFu).U16(8, 4000).U16(10, 2000);
    r.U8(29, 255).U8(30, 255);
    return r.Bytes();
}

std::vector<std::uint8_t> StockRecord()
{
    RecordBytes r(268);
    r.U32(0, 0x00010002u);
    for (int w = 0; w < 20; ++w)
        r.U32(4 + 4 * w, 500u * w);
    return r.Bytes();
}

// The market part, 559 bytes in the current layout.
RecordBytes MarketRecord(std::uint16_t strength)
{
    RecordBytes r(559);
    r.U32(0, 0x10001).U16(4, 3).U16(6, 4500).U16(8, 120).U32(10, 7).U32(14, 8).U32(18, 300).U32(22, 4000);
    const std::uint16_t words[10] = {strength, 2, 0x401, 9, 0x7FFF, 30, 10, 700, 650, 50};
    for (int i = 0; i < 10; ++i)
        r.U16(26 + 2 * i, words[i]);
    for (int i = 0; i < 80; ++i)
        r.U32(46 + 4 * i, 1000u * (i % 4 + 1) + i);
    for (int w = 0; w < 20; ++w)
    {
        r.U32(366 + 4 * w, 10u * w);
        r.U32(446 + 4 * w, 3u * w);
    }
    for (int k = 0; k < 6; ++k)
        r.U32(526 + 4 * k, 40u + k);
    r.U8(550, 7).U8(551, 12).U8(552, 3).U8(553, 2).U8(554, 255).U8(555, 0x4).U8(556, 1).U16(557, 17);
    return r;
}

// The buildings part: 14 bytes, two entries, and a square without path or grid.
std::vector<std::uint8_t> BuildingsRecord()
{
    RecordBytes r(14 + 16 + 94, 255);
    r.U32(0, 0).U16(4, 2).U16(6, 0).U16(8, 2).U8(10, 1).U8(11, 0).U8(12, 1).U8(13, 5);
    r.U8(14, 10).U8(15, 20).U8(16, 255).U8(17, 24).U16(18, 1).U8(20, 0).U8(21, 3);
    r.U8(22, 11).U8(23, 21).U8(24, 1).U8(25, 0).U16(26, 65535).U8(28, 40).U8(29, 0);
    std::size_t o = 30;
    r.U8(o++, 2);          // square record version
    r.U32(o, 0x00037140u); // centre: row 64, column 113, layout 3
    o += 4 * (4 + 4 + 8 + 5);
    o += 4;
    r.U8(o, 255);
    r.U8(o + 1, 255);
    r.U8(o + 2, 0);
    r.U8(o + 3, 4);
    r.U8(o + 4, 0);
    return r.Bytes();
}

std::vector<std::uint8_t> OwnRecord()
{
    RecordBytes r(27);
    const std::uint16_t words[11] = {5, 6, 7, 8, 9, 40, 65535, 65535, 3, 0x0500, 0x0600};
    for (int i = 0; i < 11; ++i)
        r.U16(2 * i, words[i]);
    r.U8(22, 2).U8(23, 255).U8(24, 1).U8(25, 255).U8(26, 5);
    return r.Bytes();
}

std::vector<std::uint8_t> TownRecord(std::uint16_t strength)
{
    RecordBytes r(0);
    r.Append(PlainSeaObjectRecord());
    r.Append(StockRecord());
    r.Append(MarketRecord(strength).Bytes());
    r.Append(BuildingsRecord());
    r.Append(OwnRecord());
    return r.Bytes();
}

class StadtTest : public ::testing::Test
{
protected:
    void SetUp() override { World::Reset(); }
    void TearDown() override
    {
        World::Reset();
        g_Verstecke.Clear();
    }
};

TEST_F(StadtTest, SaveRoundTripIsByteExact)
{
    const std::vector<std::uint8_t> record = TownRecord(7);
    CStadt town;
    CByteReader in(record);
    town.Load(in, 502);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(town.situation, 0x10001u);
    EXPECT_EQ(town.population, 4500);
    EXPECT_EQ(town.strengthLevel, 7);
    EXPECT_EQ(town.housingCapacity, 650);
    EXPECT_EQ(town.ownerTrader, 1);
    EXPECT_EQ(town.nameIndex, 17);
    EXPECT_EQ(town.entryCapacity, 2);
    EXPECT_EQ(town.buildings[1].daysLeft, 40);
    EXPECT_EQ(town.square.GetSeaDirection(), 4);
    EXPECT_EQ(town.stock.amount[3], 1500);
    EXPECT_EQ(town.thresholds[1][2], 3006);
    EXPECT_EQ(town.mood, 0x0500);
    EXPECT_EQ(town.moodLevel, 5);
    EXPECT_EQ(town.GetSaveSize(), record.size());
    CByteWriter out;
    town.Save(out);
    EXPECT_EQ(out.Data(), record);
}

// Version 99: a 16-bit situation, a skipped byte where the owner trader now stands, no name index.
TEST_F(StadtTest, Version99Record)
{
    std::vector<std::uint8_t> market = MarketRecord(4).Bytes();
    market.erase(market.begin() + 557, market.end());     // no name index
    market.erase(market.begin() + 2, market.begin() + 4); // situation's upper half
    RecordBytes r(0);
    r.Append(PlainSeaObjectRecord()).Append(StockRecord()).Append(market).Append(BuildingsRecord()).Append(OwnRecord());
    CStadt town;
    CByteReader in(r.Bytes());
    town.Load(in, 99);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(town.situation, 0x1u);
    EXPECT_EQ(town.ownerTrader, 255);
    EXPECT_EQ(town.nameIndex, 65535);
    EXPECT_EQ(town.roleBits, 0x4);
}

TEST_F(StadtTest, SavedStrengthAboveTenLoadsAsTen)
{
    const std::vector<std::uint8_t> record = TownRecord(12);
    CStadt town;
    CByteReader in(record);
    town.Load(in, 502);
    EXPECT_EQ(town.strengthLevel, 10);
}

TEST_F(StadtTest, SetStrengthLevel)
{
    const std::pair<std::int8_t, std::uint16_t> cases[] = {{0, 1},   {-3, 1},  {1, 1},   {5, 5},
                                                           {10, 10}, {11, 10}, {127, 10}};
    CStadt town;
    for (auto [given, level] : cases)
    {
        town.SetStrengthLevel(given);
        EXPECT_EQ(town.strengthLevel, level) << int(given);
    }
}

// A record that ends early, or claims more building entries than follow, is refused with the loader's exception.
TEST_F(StadtTest, TruncatedAndOversizedRecordsAreRefused)
{
    const std::vector<std::uint8_t> record = TownRecord(7);
    std::vector<std::uint8_t> shortBytes(record.begin(), record.end() - 1);
    CStadt a;
    a.population = 321;
    CByteReader inShort(shortBytes);
    EXPECT_THROW(a.Load(inShort, 502), CExeptInfo);
    EXPECT_EQ(a.population, 321) << "the town is left as it was";

    std::vector<std::uint8_t> huge = record;
    const std::size_t capacityAt = 35 + 268 + 559 + 8;
    huge[capacityAt] = 0xFF;
    huge[capacityAt + 1] = 0xFF;
    CStadt b;
    CByteReader inHuge(huge);
    EXPECT_THROW(b.Load(inHuge, 502), CExeptInfo);
    EXPECT_EQ(b.entryCapacity, 0);

    // The refusal names the section in the system's 8-bit encoding, Windows-1252, as the world's own loader
    // does, so that both read "Städte" once the sinks turn them into UTF-8.
    CByteReader inShortAgain(shortBytes);
    try
    {
        a.Load(inShortAgain, 502);
        ADD_FAILURE() << "a short record is taken";
    }
    catch (const CExeptInfo& error)
    {
        EXPECT_STREQ(error.GetMessage(), "St\xE4"
                                         "dte");
    }
    EXPECT_TRUE(b.buildings.empty());
}

// Changes are announced only while the town is known (bit 15), and only when something changes.
TEST_F(StadtTest, SituationFlagSignalRules)
{
    CStadt* town = new CStadt;
    World::AddStadt(town);
    std::vector<std::uint8_t> heard;
    SigC::ScopedConnection connection =
        World::Signals().townSituationChanged.connect([&](std::uint8_t t) { heard.push_back(t); });

    town->SetSituationFlags(0x4);
    EXPECT_TRUE(heard.empty()) << "not known: no signal";
    town->SetSituationFlags(0x8000);
    EXPECT_EQ(heard.size(), 1u) << "setting bit 15 itself";
    town->SetSituationFlags(0x8004);
    EXPECT_EQ(heard.size(), 1u) << "all set already";
    town->ClearSituationFlags(0x2);
    EXPECT_EQ(heard.size(), 1u) << "none of them set";
    town->ClearSituationFlags(0x6);
    EXPECT_EQ(heard.size(), 2u);
    town->ClearSituationFlags(0x8000);
    EXPECT_EQ(heard.size(), 2u) << "no longer known afterwards";
    EXPECT_EQ(town->situation, 0u);
    EXPECT_EQ(heard[0], town->ownIndex);
    connection.disconnect();
}

class RecordingNetGame : public NetGame
{
public:
    std::vector<CommandRecord> commands;
    void EnqueueCommand(const CommandRecord& record) override { commands.push_back(record); }
};

class ApproachNetGame : public NetGame
{
public:
    bool GetTownApproach(std::uint32_t town, std::uint16_t& x, std::uint16_t& y) override
    {
        x = y = 0;
        if (town != 5)
            return false;
        x = 300;
        y = 400;
        return true;
    }
};

TEST_F(StadtTest, AssignMapSlotFixedAndHideout)
{
    ApproachNetGame net;
    SetNetGame(&net);
    g_SeaList.Reset();

    CStadt fixed;
    fixed.AssignMapSlot(5);
    EXPECT_EQ(fixed.mapSlot, 5);
    EXPECT_EQ(fixed.WholeX(), 300);
    EXPECT_EQ(fixed.WholeY(), 400);
    EXPECT_EQ(fixed.x.Fraction(), 0x7FFF);
    EXPECT_EQ(g_SeaList.nextInList, &fixed);

    // Slot 70 and a slot without a town record both fall to a hideout: (slot - 64) or slot modulo their count.
    LooseDataFiles files("vendral_hideouts");
    files.Write("Data/verstecke.ini", "[Positionen]\nAnzahl=3\nPos0=10,20,6\nPos1=30,40,4\nPos2=50,60,2\n");
    ASSERT_TRUE(g_Verstecke.Load());
    CStadt hidden;
    hidden.AssignMapSlot(70); // 6 mod 3: hideout 0
    EXPECT_EQ(hidden.mapSlot, 64);
    EXPECT_EQ(hidden.WholeX(), 80);
    EXPECT_EQ(hidden.WholeY(), 160);
    std::uint16_t tx = 0;
    std::uint16_t ty = 0;
    EXPECT_FALSE(g_Verstecke.TakePosition(0, tx, ty)) << "the hideout is claimed";
    CStadt unrecorded;
    unrecorded.AssignMapSlot(7); // no record 7: 7 mod 3, hideout 1
    EXPECT_EQ(unrecorded.mapSlot, 65);
    EXPECT_EQ(unrecorded.WholeX(), 240);
    unrecorded.Unlink();

    hidden.Unlink();
    fixed.Unlink();
    // The hideouts are the process's: the tests after this one start without any.
    files.Write("Data/verstecke.ini", "[Positionen]\nAnzahl=0\n");
    g_Verstecke.Load();
    EXPECT_EQ(g_Verstecke.count, 0u);
    SetNetGame(nullptr);
}

// A town the local player does not know asks, through a command, to become known; one founded by another
// player does not.
TEST_F(StadtTest, MarkVisibleAsksToLearnAnUnknownTown)
{
    RecordingNetGame net;
    SetNetGame(&net);
    auto* town = new CStadt;
    World::AddStadt(town);
    const std::uint16_t local = World::AddHaendler();
    const std::uint16_t other = World::AddHaendler();
    net.SetLocalTraderIndex(local);

    town->MarkVisible();
    EXPECT_TRUE(town->visible);
    ASSERT_EQ(net.commands.size(), 1u);
    EXPECT_EQ(net.commands[0].type, static_cast<std::uint32_t>(CmdTraderDiscoverTown));
    EXPECT_EQ(net.commands[0].a1, 0u);
    EXPECT_EQ(net.commands[0].a2, local);

    town->ownerTrader = static_cast<std::uint8_t>(other);
    town->MarkVisible();
    EXPECT_EQ(net.commands.size(), 1u);

    town->ownerTrader = 255;
    World::GetHaendler(local)->MarkTownKnown(0);
    town->MarkVisible();
    EXPECT_EQ(net.commands.size(), 1u);
    SetNetGame(nullptr);
}

TEST_F(StadtTest, OwnerTraderMustBeAPlayersHouse)
{
    auto* town = new CStadt;
    World::AddStadt(town);
    const std::uint16_t player = World::AddHaendler();
    const std::uint16_t house = World::AddHaendler();
    World::GetHaendler(house)->kind = 5;
    town->SetOwnerTrader(player);
    EXPECT_EQ(town->ownerTrader, player);
    town->SetOwnerTrader(house);
    EXPECT_EQ(town->ownerTrader, 255);
    town->SetOwnerTrader(0x100 + player); // taken as a byte
    EXPECT_EQ(town->ownerTrader, player);
    town->SetOwnerTrader(40);
    EXPECT_EQ(town->ownerTrader, 255);
}

TEST_F(StadtTest, ReputationIsLowBelowThirtyOne)
{
    RecordingNetGame net;
    SetNetGame(&net);
    auto* town = new CStadt;
    town->nation = 2;
    World::AddStadt(town);
    EXPECT_FALSE(town->IsReputationLow()) << "no local player";
    const std::uint16_t local = World::AddHaendler();
    net.SetLocalTraderIndex(local);
    World::GetHaendler(local)->reputation[2] = FixedPoint16::FromRaw(31 * 65536 - 1);
    EXPECT_TRUE(town->IsReputationLow());
    World::GetHaendler(local)->reputation[2] = FixedPoint16::FromInt(31);
    EXPECT_FALSE(town->IsReputationLow());
    SetNetGame(nullptr);
}

class PositionNetGame : public NetGame
{
public:
    void GetTownPosition(std::uint32_t town, std::uint16_t& x, std::uint16_t& y) override
    {
        x = static_cast<std::uint16_t>(1000 + town);
        y = 2000;
    }
};

// Towns of the town file stand where it puts them; founded towns beside their sea point, on the side away
// from their harbour.
TEST_F(StadtTest, PositionOfFixedAndFoundedTowns)
{
    PositionNetGame net;
    SetNetGame(&net);
    CStadt fixed;
    fixed.ownIndex = 7;
    EXPECT_EQ(fixed.GetPositionX(), 1007);
    EXPECT_EQ(fixed.GetPositionY(), 2000);

    const int offsetX[8] = {0, -15, -15, -15, 0, 15, 15, 15};
    const int offsetY[8] = {15, 15, 0, -15, -15, -15, 0, 15};
    CStadt founded;
    founded.ownIndex = 60;
    founded.PlaceAt(500, 600);
    for (std::uint8_t d = 0; d < 8; ++d)
    {
        founded.square.seaDirection = d;
        EXPECT_EQ(founded.GetPositionX(), 500 + offsetX[d]) << int(d);
        EXPECT_EQ(founded.GetPositionY(), 600 + offsetY[d]) << int(d);
    }
    SetNetGame(nullptr);
}

TEST_F(StadtTest, SupplyLevel)
{
    CStadt town;
    const std::pair<std::int32_t, std::int32_t> cases[] = {{2500, 163840}, {4000, 4 * 65536}, {4001, 4 * 65536},
                                                           {0, 0},         {1000, 65536},     {500, 32768}};
    for (auto [amount, raw] : cases)
    {
        town.stock.amount[3] = amount;
        EXPECT_EQ(town.GetSupplyLevel(3).Raw(), raw) << amount;
    }
    town.thresholds[4] = {50000, 60000, 70000, 80000};
    town.stock.amount[4] = 40000;
    EXPECT_EQ(town.GetSupplyLevel(4).Raw(), 52428);
    town.stock.amount[19] = 9000;
    EXPECT_EQ(town.GetSupplyLevel(19).Raw(), 0);
}

TEST_F(StadtTest, HiringMoreSailorsThanOfferedLeavesNone)
{
    CStadt town;
    town.SetSailors(12);
    town.HireSailors(255, 5);
    EXPECT_EQ(town.GetSailorsForHire(), 7);
    town.HireSailors(255, 50);
    EXPECT_EQ(town.GetSailorsForHire(), 0);
}
// The town file through the 2D library's reader: records until the first town without a position.
TEST_F(StadtTest, ReadTownDataFromTheTownFile)
{
    LooseDataFiles files("vendral_towns");
    files.Write("Data/StadtDaten.ini", "[Stadt0]\nName=Havanna\nStadtposition=100,50\n"
                                       "MeerAusrichtung=3\n[Stadt1]\nName=Kein Ort\n");

    StadtDatenRecord r;
    EXPECT_TRUE(CStadt::ReadTownData(r, 0));
    EXPECT_STREQ(r.name, "Havanna");
    EXPECT_EQ(r.positionX, 200);
    EXPECT_EQ(r.approachY, 100);
    EXPECT_EQ(r.seaAlignment, 3);
    EXPECT_FALSE(CStadt::ReadTownData(r, 1));
}

// A missing or empty town file holds no town: the answer is false, not the reader's exception.
TEST_F(StadtTest, ReadTownDataWithoutATownFileIsFalse)
{
    LooseDataFiles files("vendral_no_towns");
    StadtDatenRecord r;
    EXPECT_FALSE(CStadt::ReadTownData(r, 0));
    files.Write("Data/StadtDaten.ini", "");
    // What a caller held before is not left as if it were the town's: the record is cleared, name and all.
    std::memset(r.name, 'x', sizeof r.name);
    r.positionX = 7;
    EXPECT_FALSE(CStadt::ReadTownData(r, 0));
    EXPECT_STREQ(r.name, "");
    EXPECT_EQ(r.positionX, 0);
    // Nothing of the failed reads stays behind: a file written now is read.
    files.Write("Data/StadtDaten.ini", "[Stadt0]\nName=Havanna\nStadtposition=100,50\n");
    EXPECT_TRUE(CStadt::ReadTownData(r, 0));
    EXPECT_STREQ(r.name, "Havanna");
}

// A resource of another kind shared under the town file's name is not read as the town file.
TEST_F(StadtTest, ReadTownDataRefusesAnotherKindUnderTheTownFilesName)
{
    struct COther : NK2dLib::CResource
    {
        bool Load(const char*, std::uint32_t) override { return true; }
        void Unload() override {}
    };
    LooseDataFiles files("vendral_towns_other");
    files.Write("Data/StadtDaten.ini", "[Stadt0]\nName=Havanna\nStadtposition=100,50\n");
    NK2dLib::NamedObjectRegistry* registry = NK2dLib::g_pNamedObjectRegistry;
    ASSERT_NE(registry, nullptr);
    auto* other = new COther;
    ASSERT_EQ(registry->Acquire(other, NStadtDaten::FileName, 0), other);
    StadtDatenRecord r;
    r.positionX = 7;
    EXPECT_FALSE(CStadt::ReadTownData(r, 0));
    EXPECT_EQ(r.positionX, 0);
    EXPECT_EQ(other->GetRefCount(), 1u);
    ASSERT_EQ(registry->Release(other), 0u);
    delete other;
    EXPECT_TRUE(CStadt::ReadTownData(r, 0));
    EXPECT_STREQ(r.name, "Havanna");
}
} // namespace

namespace
{
// Whatever the point at which a town record ends, the load refuses it with the loader's exception.
TEST(StadtRecordTest, EveryShortenedRecordIsRefused)
{
    World::Reset();
    const std::vector<std::uint8_t> record = TownRecord(7);
    for (std::size_t cut = 0; cut < record.size(); ++cut)
    {
        const std::vector<std::uint8_t> bytes(record.begin(), record.begin() + cut);
        CStadt town;
        CByteReader in(bytes);
        EXPECT_THROW(town.Load(in, 502), CExeptInfo) << cut;
    }
}
} // namespace
