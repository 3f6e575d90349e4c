/*
 * Exercises one business at a trading post: what it makes in a day, which materials it takes, what
 * the output costs and how a chain of businesses is saved and loaded. The fixture builds a world
 * of one town, one computer house and one post. A test sets up a node by hand, calls Produce with
 * the post and then reads stock, daily figures and average prices from the post and the town. The
 * node isn't linked to the post, so the post has to be filled before the call. Save tests compare
 * raw bytes, as the layout is fixed by version.
 */
#include "Gewerbe.h"
#include "ByteReader.h"
#include "ByteWriter.h"
#include "ExeptInfo.h"
#include "Kontor.h"
#include "RecordBytes.h"
#include "TradeWorld.h"
#include "Ware.h"

#include <gtest/gtest.h>

namespace
{
using namespace TradeWorld;

using NWare::BAUMWOLLE;
using NWare::FARBEN;
using NWare::FISCH;
using NWare::GETREIDE;
using NWare::HANF;
using NWare::HOLZ;
using NWare::RUM;
using NWare::SALZ;
using NWare::TUCH;
using NWare::ZUCKER;

class GewerbeTest : public ::testing::Test
{
protected:
    // AddKontor(0, 0) counts on the reset before it: in an empty world the town and the house just
    // added are the first of their kind, so index 0 names them.
    void SetUp() override
    {
        World::Reset();
        town = &AddTown();
        AddComputerHouse(0);
        post = World::GetKontorByIndex(World::AddKontor(0, 0));
    }
    void TearDown() override { World::Reset(); }

    // The finished places and those under construction are separate counts, so 30 and 30 make a
    // business of 60 places. The caller owns the node, which vanishes with the test.
    static std::unique_ptr<CGewerbe> Node(std::uint8_t kind, std::uint16_t workers, std::uint16_t finished,
                                          std::uint16_t building = 0)
    {
        auto node = std::make_unique<CGewerbe>(0);
        node->kind = kind;
        node->workers = workers;
        node->finishedPlaces = finished;
        node->placesInConstruction = building;
        return node;
    }

    CStadt* town = nullptr;
    CKontor* post = nullptr;
};
} // namespace

TEST_F(GewerbeTest, OutputOfAGrainBusiness)
{
    struct Case
    {
        const char* what;
        bool special;
        std::uint8_t mood;
        bool allowed;
        std::int32_t output;
    };
    // In the mood row 3750 x 23 / 20 is 4312.5, and the half is dropped.
    const Case cases[] = {
        {"plain: 30 x 50 x 75 / 30", false, 4, true, 3750},
        {"special production: 30 x 50 x 10 / 3", true, 4, true, 5000},
        {"mood level 7: 23 / 20 more", false, 7, true, 4312},
        {"mood level 4 adds nothing", false, 4, true, 3750},
        {"the kind is not allowed", false, 4, false, 0},
    };
    for (const Case& c : cases)
    {
        // Produce adds to the stock and the daily figures, so without a new world the second case
        // would find the first one's 3750 on top of its own 5000. SetUp also has to run again
        // because town and post point into the world that was cleared.
        World::Reset();
        SetUp();
        town->moodLevel = c.mood;
        town->SetBusinessAllowed(GETREIDE, c.allowed);
        auto node = Node(GETREIDE, 30, 30);
        node->specialProduction = c.special;
        EXPECT_EQ(node->GetOutput(false), c.output) << c.what;
        // The return value is the number of workers who built, which is 0 with no place under
        // construction.
        EXPECT_EQ(node->Produce(*post), 0u) << c.what;
        EXPECT_EQ(post->stock.amount[GETREIDE], c.output) << c.what << ": nothing is added for no output";
        EXPECT_EQ(post->stock.dailyOutput[GETREIDE], c.output) << c.what;
        EXPECT_EQ(town->stock.dailyOutput[GETREIDE], c.output) << c.what;
    }
}

TEST_F(GewerbeTest, WorkersOnPlacesUnderConstructionBuildInsteadOfProducing)
{
    // The 30 workers spread over 60 places, half of them unfinished, so 15 build and 15 produce.
    auto node = Node(GETREIDE, 30, 30, 30);
    EXPECT_EQ(node->Produce(*post), 15u);
    // 15 produce: 15 x 50 x 75 / 30.
    EXPECT_EQ(post->stock.amount[GETREIDE], 1875);
    // The potential counts every place, the staffed share only the finished ones.
    EXPECT_EQ(node->GetOutput(true), 7500);
    // GetOutput(false) goes by the 30 finished places, not by the workers present: 30 x 125 =
    // 3750, halved by the 50 percent. That it equals the stock made above is chance.
    node->outputPercent = 50;
    EXPECT_EQ(node->GetOutput(false), 1875);
}

TEST_F(GewerbeTest, AnIdleBusinessProducesNothing)
{
    // Both figures start at the same stale 700 to show the difference: the post's is replaced by
    // the day's 0, while the town's is left standing by a business that makes nothing.
    town->stock.dailyOutput[GETREIDE] = 700;
    post->stock.dailyOutput[GETREIDE] = 700;
    auto node = Node(GETREIDE, 0, 30);
    node->Produce(*post);
    EXPECT_TRUE(node->idle);
    EXPECT_EQ(post->stock.amount[GETREIDE], 0);
    EXPECT_EQ(post->stock.dailyOutput[GETREIDE], 0);
    EXPECT_EQ(town->stock.dailyOutput[GETREIDE], 700);
}

// 15 workers fish 15 x 40 x 75 / 30 = 1500 and need 375 salt and 150 hemp; with 100 hemp they fish 1000.
TEST_F(GewerbeTest, FishingShortOfHemp)
{
    post->stock.amount[HANF] = 100;
    post->stock.amount[SALZ] = 1000;
    // One gold per thousandth of hemp; the salt came free.
    post->avgPrice[HANF] = FixedPoint16::FromInt(1);
    auto node = Node(FISCH, 15, 30);
    // The scarcest material sets the catch: 100 of 150 hemp is two thirds, so 1500 fish become
    // 1000 and the salt taken falls from 375 to 250, leaving 750.
    node->Produce(*post);
    EXPECT_EQ(post->stock.amount[FISCH], 1000);
    EXPECT_EQ(post->stock.amount[HANF], 0);
    EXPECT_EQ(post->stock.amount[SALZ], 750);
    // The daily use books the full need of 375 and 150, not the 250 and 100 really taken, so the
    // demand stays visible during a shortage.
    EXPECT_EQ(post->stock.dailyUse[SALZ], 375);
    EXPECT_EQ(post->stock.dailyUse[HANF], 150);
    EXPECT_EQ(town->stock.dailyUse[SALZ], 375);
    EXPECT_EQ(town->stock.dailyUse[HANF], 150);
    EXPECT_TRUE(post->materialShortage);
    // Idle doesn't mean that nothing was made: a business cut back by missing material is marked
    // too, here after 1000 fish.
    EXPECT_TRUE(node->idle);
    // The last hemp keeps its price for the day's cost: 100 gold of hemp, 9 x 15 wages, 30 x 100 / 30 upkeep,
    // 335 gold for 1000 fish: (335 << 32) / 1000 >> 16.
    EXPECT_EQ(post->avgPrice[FISCH].Raw(), 21954);
}

TEST_F(GewerbeTest, ATownShortOfSaltFishesAFifth)
{
    town->situation |= 0x80000;
    // Both materials are plentiful, so the cut can only come from the town's situation. That is
    // also why no material shortage is reported at the end.
    post->stock.amount[HANF] = 5000;
    post->stock.amount[SALZ] = 5000;
    auto node = Node(FISCH, 15, 30);
    // 30 places x 40 x 75 / 30 = 3000, a fifth of it.
    EXPECT_EQ(node->GetOutput(false), 600);
    node->Produce(*post);
    // Only 15 of the 30 places are staffed: 1500 fish, a fifth of which is 300. The salt follows
    // the reduced catch, a quarter of 300 being 75.
    EXPECT_EQ(post->stock.amount[FISCH], 300);
    EXPECT_EQ(post->stock.dailyUse[SALZ], 75);
    EXPECT_FALSE(post->materialShortage);
}

// Hand-worked costs: the materials at their average prices, nine gold a worker and the upkeep of the places.
TEST_F(GewerbeTest, TheCostOfTheDaysOutput)
{
    // Rum: 30 workers make 30 x 20 x 75 / 30 = 1500 from 1500 sugar at 0.25 and 1500 wood at 0.0625:
    // 468.75 + 270 + 100 = 838 gold; (838 << 32) / 1500 >> 16 = 36612.
    post->stock.amount[ZUCKER] = 2000;
    post->stock.amount[HOLZ] = 2000;
    post->avgPrice[ZUCKER] = FixedPoint16::FromRaw(16384);
    post->avgPrice[HOLZ] = FixedPoint16::FromRaw(4096);
    auto rum = Node(RUM, 30, 30);
    rum->Produce(*post);
    EXPECT_EQ(post->stock.amount[RUM], 1500);
    EXPECT_EQ(post->stock.amount[ZUCKER], 500);
    EXPECT_EQ(post->stock.amount[HOLZ], 500);
    // The sum is really 838.75 gold; the fraction is dropped before the division. Keeping it would
    // give a raw price of 36645.
    EXPECT_EQ(post->avgPrice[RUM].Raw(), 36612);

    // Cloth: 15 workers make 1500 from 1500 cotton at 0.125 and 750 dye at 0.5: 562.5 + 135 + 100 = 797 gold;
    // (797 << 32) / 1500 >> 16 = 34821.
    post->stock.amount[BAUMWOLLE] = 1500;
    post->stock.amount[FARBEN] = 3000;
    post->avgPrice[BAUMWOLLE] = FixedPoint16::FromRaw(8192);
    post->avgPrice[FARBEN] = FixedPoint16::FromRaw(32768);
    auto tuch = Node(TUCH, 15, 30);
    tuch->Produce(*post);
    EXPECT_EQ(post->stock.amount[TUCH], 1500);
    EXPECT_EQ(post->stock.amount[BAUMWOLLE], 0);
    EXPECT_EQ(post->stock.amount[FARBEN], 2250);
    EXPECT_EQ(post->avgPrice[TUCH].Raw(), 34821);
    // The cotton went down to exactly 0 but covered the whole need of 1500. An emptied stock alone
    // is no shortage.
    EXPECT_FALSE(post->materialShortage);
}

TEST_F(GewerbeTest, MaterialsOfAnOutput)
{
    struct Case
    {
        std::uint8_t kind;
        std::uint16_t workers;
        std::uint8_t first;
        std::int32_t firstAmount;
        std::uint8_t second;
        std::int32_t secondAmount;
    };
    // Output per worker at the plain rate: the factor x 2.5.
    const Case cases[] = {
        {FISCH, 4, HANF, 40, SALZ, 100},       {2, 8, SALZ, 100, 255, 0},   {RUM, 10, ZUCKER, 500, HOLZ, 500},
        {TUCH, 1, BAUMWOLLE, 100, FARBEN, 50}, {7, 10, HOLZ, 1000, 255, 0}, {GETREIDE, 10, 255, 0, 255, 0},
    };
    for (const Case& c : cases)
    {
        // The case's count goes in as finished places with no workers at all, since the materials
        // are worked out from the places. Four fishing places make 4 x 40 x 2.5 = 400 fish,
        // needing a tenth in hemp and a quarter in salt.
        auto node = Node(c.kind, 0, c.workers);
        std::uint8_t first = 0, second = 0;
        // Starting at -1 shows that both amounts are written even where there is no material: the
        // kind then comes back as 255 and the amount as 0.
        std::int32_t a = -1, b = -1;
        node->GetInputsForOutput(first, a, second, b, false);
        EXPECT_EQ(first, c.first) << int(c.kind);
        EXPECT_EQ(a, c.firstAmount) << int(c.kind);
        EXPECT_EQ(second, c.second) << int(c.kind);
        EXPECT_EQ(b, c.secondAmount) << int(c.kind);
    }
    // A besieged town's day books the use only.
    auto rum = Node(RUM, 10, 10);
    post->stock.amount[ZUCKER] = 100;
    // Only 100 of the 500 sugar needed is in stock. Produce would report a shortage here, but
    // booking the use doesn't compare it with the stock.
    rum->BookInputUse(*post);
    EXPECT_EQ(post->stock.dailyUse[ZUCKER], 500);
    EXPECT_EQ(town->stock.dailyUse[HOLZ], 500);
    EXPECT_EQ(post->stock.amount[ZUCKER], 100);
    EXPECT_EQ(post->stock.amount[RUM], 0);
    EXPECT_FALSE(post->materialShortage);
}

TEST_F(GewerbeTest, SaveRecordsAndTheirVersions)
{
    auto chain = Node(HOLZ, 7, 60, 30);
    chain->specialProduction = true;
    chain->outputPercent = 80;
    chain->next = std::make_unique<CGewerbe>(0);
    chain->next->kind = FISCH;
    chain->next->idle = true;
    EXPECT_EQ(chain->GetSaveSize(), 24u);
    CByteWriter out;
    chain->Save(out);
    // A node takes 12 bytes. Offset 11 holds 127 when another node follows, which is how the
    // loader finds the chain's end; offset 9 is the special production and offset 10 the idle
    // flag. The second node never had its percentage set, so it saves the initial 100.
    const std::vector<std::uint8_t> expected = RecordBytes(24)
                                                   .U16(0, 7)
                                                   .U16(2, 60)
                                                   .U16(4, 30)
                                                   .U8(6, HOLZ)
                                                   .U8(7, 0)
                                                   .U8(8, 80)
                                                   .U8(9, 1)
                                                   .U8(10, 0)
                                                   .U8(11, 127)
                                                   .U8(12 + 6, FISCH)
                                                   .U8(12 + 8, 100)
                                                   .U8(12 + 10, 1)
                                                   .Bytes();
    EXPECT_EQ(out.Data(), expected);

    CGewerbe loaded(0);
    CByteReader in(out.Data());
    loaded.Load(in, 2);
    EXPECT_EQ(in.Offset(), 24u);
    ASSERT_NE(loaded.next, nullptr);
    EXPECT_EQ(loaded.next->kind, FISCH);
    EXPECT_TRUE(loaded.next->idle);
    CByteWriter again;
    loaded.Save(again);
    EXPECT_EQ(again.Data(), out.Data());

    // Version 1 records have no idle byte: 11 bytes a node->
    const std::vector<std::uint8_t> old = RecordBytes(22).U16(0, 3).U8(6, 2).U8(10, 127).U8(11 + 6, 9).Bytes();
    // The mark for a following node moves up to offset 10, where version 2 keeps the idle flag.
    // The bytes don't tell the two layouts apart, so Load depends on the version passed in.
    CGewerbe first(0);
    CByteReader oldIn(old);
    first.Load(oldIn, 1);
    EXPECT_EQ(oldIn.Offset(), 22u);
    EXPECT_EQ(first.workers, 3);
    EXPECT_EQ(first.kind, 2);
    EXPECT_FALSE(first.idle);
    ASSERT_NE(first.next, nullptr);
    EXPECT_EQ(first.next->kind, 9);
    EXPECT_EQ(first.next->next, nullptr);
}

TEST_F(GewerbeTest, DamagedChainsAreRefusedAndTheNodeStaysAsItWas)
{
    auto node = Node(GETREIDE, 12, 30);
    node->next = std::make_unique<CGewerbe>(0);
    node->next->kind = 3;
    // The whole chain is kept as bytes, so a refused load that changed even the second node would
    // show. Load therefore has to read and check the complete chain before it replaces anything.
    CByteWriter kept;
    node->Save(kept);

    // Two nodes: the second one's kind at 12 + 6.
    const std::vector<std::uint8_t> good = RecordBytes(24).U8(6, 2).U8(11, 127).U8(12 + 6, 14).Bytes();
    std::vector<std::vector<std::uint8_t>> bad;
    bad.push_back(RecordBytes(24).U8(6, 2).U8(11, 127).U8(12 + 6, 15).Bytes());  // kind 15
    bad.push_back(RecordBytes(24).U8(6, 255).U8(11, 127).U8(12 + 6, 1).Bytes()); // kind unset
    // Cuts from 0 to 23 bytes include the one at 12, where the first node is complete but its 127
    // promises a second that isn't there.
    for (std::size_t cut = 0; cut < good.size(); ++cut)
        bad.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
    for (const auto& bytes : bad)
    {
        CByteReader in(bytes);
        EXPECT_THROW(node->Load(in, 2), CExeptInfo) << bytes.size();
        CByteWriter now;
        node->Save(now);
        EXPECT_EQ(now.Data(), kept.Data()) << bytes.size();
    }
    // The same node still loads good data after all the refusals. Kind 14 passes here while 15 was
    // refused above, which pins the upper limit from both sides.
    CByteReader in(good);
    node->Load(in, 2);
    EXPECT_EQ(node->next->kind, 14);
}
