/*
 * Checks how a game world comes into being and is then changed: its start tick, its towns and
 * houses, the events and news that follow, the treasure fleet, and the estimates for routes and
 * exits. The World functions work on global state, so a fixture empties the event list, the news
 * list and the random generator's sequence around each test. A test builds a small world with the
 * support helpers, calls one World operation and reads the result back from the tables, the event
 * list or a player's log book. Time is counted in ticks, 512 to a day, and moods are held in
 * 256ths. An index of 255 or 65535 stands for none.
 */
#include "Captain.h"
#include "Ereignis.h"
#include "EreignisListe.h"
#include "FakeTextApplication.h"
#include "GameSetup.h"
#include "GameTime.h"
#include "Haendler.h"
#include "Konvoi.h"
#include "NPC.h"
#include "Nachricht.h"
#include "NachrichtenListe.h"
#include "Nation.h"
#include "NotBuiltYet.h"
#include "RecordingNetGame.h"
#include "SaveGameInfo.h"
#include "Schiff.h"
#include "SimRandom.h"
#include "TradeWorld.h"
#include "WorldTestSupport.h"

#include <bit>
#include <vector>

namespace
{
using namespace TradeWorld;

// A session whose towns have the sea in the direction given.
class CDirectionsNetGame : public CRecordingNetGame
{
public:
    // Towns beyond the filled part of the vector answer 255, no sea direction, so a test that
    // leaves it empty has no town with a sea side.
    std::uint8_t GetTownSeaSide(std::uint32_t town) override { return town < sides.size() ? sides[town] : 255; }
    std::vector<std::uint8_t> sides;
};

// Keeps the tests independent of one another although the lists, the world and the generator are
// global: whatever SetUp clears or seeds is cleared or put back in TearDown.
class WorldSetupTest : public WorldTestBase
{
protected:
    void SetUp() override
    {
        // Saved before the base class runs, so that numbers drawn during its setup are undone as
        // well.
        m_savedRandom = SimRandom::GetWorld();
        WorldTestBase::SetUp();
        CEreignisListe::Get().Clear();
        CNachrichtenListe::Get().Reset();
        // Seeded last, so that every test body starts from the same point of the sequence whatever
        // the setup above has drawn.
        SimRandom::GetWorld().Seed(777);
    }
    void TearDown() override
    {
        CEreignisListe::Get().Clear();
        CNachrichtenListe::Get().Reset();
        g_SaveGameInfo.setupRecord = 0;
        WorldTestBase::TearDown();
        // The date of a new world goes with it, and the world generator goes on as it was.
        World::StartNewWorld(0);
        // Must stay the last step: anything drawn while the world is torn down and restarted is
        // then undone too.
        SimRandom::GetWorld() = m_savedRandom;
    }

    // Follows the list from its head through the next indices until an index has no entry, which
    // gives the events in list order. The pointers lead into the list itself and are not copies,
    // so use them before the list is cleared.
    static std::vector<const CEreignis*> Events()
    {
        std::vector<const CEreignis*> events;
        const CEreignisListe& q = CEreignisListe::Get();
        std::uint16_t e = q.GetHead();
        while (const CEreignis* entry = q.GetEntry(e))
        {
            events.push_back(entry);
            e = entry->next;
        }
        return events;
    }

    CDirectionsNetGame net;
    SimRandom m_savedRandom;
};

TEST_F(WorldSetupTest, ANewWorldStartsAtItsTickWithoutTowns)
{
    AddTownAt(1, 1);
    World::StartNewWorld(FirstTickOfYear(1590));
    // 1590 years of 365 days are 580350 days, and at 512 ticks a day that makes 297139200. There
    // are no leap days in this calendar.
    EXPECT_EQ(World::GetGameTime(), 297139200u);
    EXPECT_EQ(World::GetYear(), 1590);
    EXPECT_EQ(World::GetTownCount(), 0);
    EXPECT_EQ(World::GetStadt(0), nullptr);
}

TEST_F(WorldSetupTest, TownsAreCreatedOnlyInTheNextSlot)
{
    World::CreateTown(0, 0, 0, STADT_SITUATION_COLONIAL, 3, 7, 2, 1);
    ASSERT_EQ(World::GetTownCount(), 1);
    const CStadt& town = *World::GetStadt(0);
    EXPECT_EQ(town.ownIndex, 0);
    EXPECT_EQ(town.squareLayout, 7);
    EXPECT_EQ(town.situation & 0xFF, STADT_SITUATION_COLONIAL);
    EXPECT_EQ(town.nation, 2);
    EXPECT_EQ(World::GetNation(2)->firstTown, 0);
    // An occupied slot, a slot ahead of the count and one past the table change nothing.
    for (std::uint8_t index : {0, 5, 64, 200})
    {
        World::CreateTown(index, 0, 0, 0, 4, 0, 1, 1);
        EXPECT_EQ(World::GetTownCount(), 1) << int(index);
    }
    // The refused calls asked for nation 1, so nation 2 shows that the call for the occupied slot
    // 0 did not overwrite the town.
    EXPECT_EQ(World::GetStadt(0)->nation, 2);
}

TEST_F(WorldSetupTest, FoundingATownUpToTheLastSlot)
{
    CHaendler& founder = AddPlayer(0);
    // Nations 1 and 2 tie at 40. The tie is deliberate: it shows that the lower index wins when
    // the founder has no home town to take a nation from.
    founder.reputation = {FixedPoint16::FromInt(5), FixedPoint16::FromInt(40), FixedPoint16::FromInt(40),
                          FixedPoint16::FromInt(7)};
    // Fills slots 0 to 62, which leaves just one free in the table of 64. Each town makes one good
    // and uses one, with differing amounts, so the founding has uneven supply and demand to work
    // from. The step of 7 reaches all 15 goods, the step of 3 only goods 0, 3, 6, 9 and 12.
    for (int i = 0; i < 63; ++i)
    {
        CStadt& t = AddTown(static_cast<std::uint8_t>(i % 4));
        t.stock.dailyOutput[(i * 7) % 15] = 100 + i;
        t.stock.dailyUse[(i * 3) % 15] = 1000 + 10 * i;
    }
    const std::uint8_t founded = World::FoundTown(static_cast<std::uint8_t>(founder.ownIndex), 3);
    ASSERT_EQ(founded, 63);
    EXPECT_EQ(World::GetTownCount(), 64);
    const CStadt& town = *World::GetStadt(63);
    // The mask has one bit per good, in three groups of five. Two goods are chosen from each
    // group, hence six in all.
    EXPECT_EQ(std::popcount(static_cast<unsigned>(town.productionMask)), 6);
    for (unsigned group = 0; group < 3; ++group)
        EXPECT_EQ(std::popcount((town.productionMask >> (5 * group)) & 0x1Fu), 2) << group;
    EXPECT_EQ(town.situation, 0x114000u);
    EXPECT_EQ(town.sailors, 20);
    EXPECT_EQ(town.mood, 35 * 256);
    EXPECT_EQ(town.nation, 1) << "the first nation of the best reputation";
    EXPECT_EQ(town.ownerTrader, founder.ownIndex);
    EXPECT_EQ(town.thresholds[5][2], 3000);
    EXPECT_EQ(founder.homeTown, 63);
    EXPECT_NE(World::GetNation(1)->firstTown, 63) << "the town joins no nation's chain";

    // With the table full the result is 0, which is also the index of a real town, so the count is
    // checked as well.
    EXPECT_EQ(World::FoundTown(static_cast<std::uint8_t>(founder.ownIndex), 4), 0) << "no 65th town";
    EXPECT_EQ(World::GetTownCount(), 64);
}

TEST_F(WorldSetupTest, AFoundedTownTakesItsFoundersHomeNation)
{
    AddTownAt(100, 100);
    World::GetStadt(0)->nation = 3;
    // A one by one matrix for the single town. Founding the second town has to enlarge it and fill
    // in both directions, which the two distance checks below compare with the computed distance.
    const std::uint16_t matrix[1] = {0};
    World::SetTownDistances(matrix);
    CHaendler& founder = AddComputerHouse(0);
    founder.startTown = 0;
    ASSERT_EQ(World::FoundTown(static_cast<std::uint8_t>(founder.ownIndex), 1), 1);
    EXPECT_EQ(World::GetTownDistance(0, 1), World::ComputeTravelDistance(0, 1)) << "the matrix gains the town";
    EXPECT_EQ(World::GetTownDistance(1, 0), World::ComputeTravelDistance(0, 1));
    EXPECT_EQ(World::GetStadt(1)->nation, 3);
    EXPECT_EQ(World::GetStadt(1)->ownerTrader, 255) << "only a player owns the town";
}

TEST_F(WorldSetupTest, ColonialTownsGetTheirShipEventsADayApart)
{
    World::SetGameTime(10000);
    for (int i = 0; i < 6; ++i)
    {
        CStadt& t = AddTown(static_cast<std::uint8_t>(i % 4));
        t.population = 2000;
        // Towns 1 and 4 stay ordinary and must be passed over, which leaves towns 0, 2, 3 and 5.
        if (i != 1 && i != 4)
            t.situation = STADT_SITUATION_COLONIAL;
    }
    World::ScheduleColonialShipEvents();
    const std::vector<const CEreignis*> events = Events();
    ASSERT_EQ(events.size(), 4u);
    std::vector<std::uint8_t> towns;
    for (std::size_t k = 0; k < events.size(); ++k)
    {
        EXPECT_EQ(events[k]->type, EREIGNIS_NATION_AI_SHIP_CREATE);
        // The four events fall due at 10000, 10512, 11024 and 11536, so the first is due at once
        // and the others follow a day apart.
        EXPECT_EQ(events[k]->due, 10000u + 512u * k);
        EXPECT_EQ(events[k]->GetU8(1), 4);
        towns.push_back(events[k]->GetU8(0));
    }
    // Sorted because the test does not fix which town gets which day, only that each colonial town
    // appears once.
    std::sort(towns.begin(), towns.end());
    EXPECT_EQ(towns, (std::vector<std::uint8_t>{0, 2, 3, 5}));
    EXPECT_NE(World::GetStadt(0)->firstShipyardShip, 65535) << "a colonial shipyard is stocked";
    EXPECT_EQ(World::GetStadt(1)->firstShipyardShip, 65535);
}

TEST_F(WorldSetupTest, ATownCrisisLowersTheMoodAndIsResetLater)
{
    const struct
    {
        // Mood in 256ths. The cases show three outcomes: 25.5 drops to 20, 12 loses 10 and becomes
        // 2, and 5 is low enough to stay as it is. The level is capped at 2, so 4 and 3 become 2
        // while 0 remains.
        std::int16_t mood;
        std::uint8_t level;
        std::int16_t moodAfter;
        std::uint8_t levelAfter;
    } cases[] = {{25 * 256 + 128, 4, 20 * 256, 2}, {12 * 256, 3, 2 * 256, 2}, {5 * 256, 0, 5 * 256, 0}};
    for (const auto& c : cases)
    {
        // Each case needs a fresh world, since the crisis is started for town 0 and the player's
        // newest message is read from the head of his log book.
        World::Reset();
        CEreignisListe::Get().Clear();
        CNachrichtenListe::Get().Reset();
        CStadt& town = AddTown(1);
        CHaendler& player = AddPlayer(0);
        town.mood = c.mood;
        town.moodLevel = c.level;
        const std::uint16_t e = World::StartTownCrisis(0, 3);
        ASSERT_NE(e, 65535);
        EXPECT_EQ(town.mood, c.moodAfter) << c.mood;
        EXPECT_EQ(town.moodLevel, c.levelAfter) << c.mood;
        EXPECT_EQ(town.situation & 0x20002u, 0x20002u);
        const CEreignis& reset = *CEreignisListe::Get().GetEntry(e);
        EXPECT_EQ(reset.type, EREIGNIS_RESETSTADTSITUATION);
        // The event carries the mask of situation bits to clear in its first four bytes and the
        // town in the byte after them.
        EXPECT_EQ(reset.GetU32(0), 0x20002u) << "the reset clears both bits";
        EXPECT_EQ(reset.GetU8(4), 0);
        EXPECT_EQ(reset.due, World::GetGameTime() + 3 * 512);
        const CNachricht* news = CNachrichtenListe::Get().GetRecord(player.logBookHead);
        ASSERT_NE(news, nullptr);
        EXPECT_EQ(news->type, 300);
    }
    // Town 9 does not exist, so no event is made and the none index comes back.
    EXPECT_EQ(World::StartTownCrisis(9, 3), 65535);
}

// The crisis's news for every house names the town, in its nation's words, and its nation sends it.
TEST_F(WorldSetupTest, ATownCrisisIsNewsOfThatTownAndItsNation)
{
    CFakeTextApplication texts;
    AddTown(1);
    AddTown(2);
    CHaendler& player = AddPlayer(0);
    ASSERT_NE(World::StartTownCrisis(1, 3), 65535);
    const CNachricht* news = CNachrichtenListe::Get().GetRecord(player.logBookHead);
    ASSERT_NE(news, nullptr);
    std::u16string body, sender;
    news->FormatText(body);
    news->FormatSender(sender);
    // The town's name is text 6927 plus its index, so town 1 gives 6928. Town and nation have
    // different indices here, 1 and 2, which would reveal a mix-up of the two.
    EXPECT_EQ(body, u"T5212(T6928())");
    EXPECT_EQ(sender, u"T6224()");
    CNachrichtenListe::Get().Reset();
}

// The treasure fleet's news names the town the fleet gathers in.
TEST_F(WorldSetupTest, TheTreasureFleetsNewsNamesItsTown)
{
    CFakeTextApplication texts;
    for (int i = 0; i < 60; ++i)
        AddTown(3);
    // The fleet sails for a colonial town of Spain's.
    World::GetNation(3)->firstTown = 5;
    World::GetStadt(5)->nextOfNation = 255;
    World::GetStadt(5)->situation |= STADT_SITUATION_COLONIAL;
    CHaendler& player = AddPlayer(0);
    CNachrichtenListe::Get().Reset();
    const SimRandom kept = SimRandom::GetWorld();
    // A fixed seed makes the choice of town repeatable. The check below that the fleet is not in
    // town 0 depends on this draw, so another seed or number of towns may need a new choice. The
    // generator is put back right after the call.
    SimRandom::GetWorld().Seed(3);
    World::CreateTreasureFleet();
    SimRandom::GetWorld() = kept;
    const CKonvoi* fleet = World::GetLiveKonvoi(World::GetKind7Chain());
    ASSERT_NE(fleet, nullptr);
    ASSERT_LT(fleet->town, 60);
    ASSERT_NE(fleet->town, 0) << "a town other than town 0 tells a right name from a missing one";
    const CNachricht* news = CNachrichtenListe::Get().GetRecord(player.logBookHead);
    ASSERT_NE(news, nullptr);
    ASSERT_EQ(news->type, 302);
    std::u16string body, sender;
    news->FormatText(body);
    news->FormatSender(sender);
    const std::string town = "T" + std::to_string(6927 + fleet->town) + "()";
    EXPECT_EQ(body, CFakeTextApplication::Ascii("T5219(" + town + ")"));
    // Unlike the crisis, whose sender is the nation, this message is sent in the name of the town.
    EXPECT_EQ(sender, CFakeTextApplication::Ascii(town));
    CNachrichtenListe::Get().Reset();
}

TEST_F(WorldSetupTest, AScheduledResetCapsTheMoodAt15)
{
    CStadt& town = AddTown(1);
    town.mood = 18 * 256 + 5;
    const std::uint16_t e = World::ScheduleTownReset(0, 2);
    // 18 and 5/256 is cut to exactly 15, fraction included.
    EXPECT_EQ(town.mood, 15 * 256);
    // Only the one bit is to be cleared here, whereas a crisis asks for 0x20002.
    EXPECT_EQ(CEreignisListe::Get().GetEntry(e)->GetU32(0), 0x20000u);
    EXPECT_EQ(World::ScheduleTownReset(9, 3), 65535);
}

TEST_F(WorldSetupTest, TheExitPointLiesInTheTownsSeaDirection)
{
    AddTownAt(-3, 100); // three steps west of the map's open sea
    AddTownAt(50, 50);
    // Town 0 has the sea in direction 2, town 1 has none.
    net.sides = {2, 255};
    std::int16_t x = 0;
    std::int16_t y = 0;
    World::FindExitPoint(0, x, y);
    // Direction 2 leads towards greater x: from -3 the search moves three steps to 0 and keeps y
    // at 100.
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 100);
    World::FindExitPoint(1, x, y);
    EXPECT_EQ(x, 50) << "a town without a sea direction is its own exit";
    EXPECT_EQ(y, 50);
    // For a town that does not exist the function still writes both coordinates, a fixed point in
    // place of the 50 and 50 left by the call before.
    World::FindExitPoint(7, x, y);
    EXPECT_EQ(x, 9726);
    EXPECT_EQ(y, 2);
}

TEST_F(WorldSetupTest, APlayersHouseGetsAConvoyWithANamedCaptain)
{
    AddTown(0);
    // The fifth argument is the player slot. Slots 0 to 2 exist, so 3 is refused before a house is
    // made, and the world still counts as new.
    EXPECT_EQ(World::AddPlayerHaendler(0, 0, 1, 1, 3, 5), 0) << "three player slots";
    EXPECT_EQ(World::GetHaendlerCount(), 0);
    EXPECT_TRUE(World::IsNewWorld());
    EXPECT_EQ(World::AddPlayerHaendler(0, 0, 1, 1, 0, 5), 1);
    ASSERT_EQ(World::GetHaendlerCount(), 1);
    EXPECT_FALSE(World::IsNewWorld());
    const CKonvoi* convoy = World::GetLiveKonvoi(World::GetHaendler(0)->firstKonvoi);
    ASSERT_NE(convoy, nullptr);
    EXPECT_EQ(convoy->kind, CONVOY_PLAYER);
    const CCaptain* captain = World::GetLiveCaptain(convoy->captain);
    ASSERT_NE(captain, nullptr) << "the convoy's captain is drawn with his names";
    EXPECT_NE(captain->firstName, 255);
    // It sails out as a refitted single ship does: content, full crew and guns, grain and rum, shot for the guns.
    EXPECT_EQ(convoy->morale, 0x640000);
    EXPECT_EQ(convoy->GetMoraleLevel(), 4);
    ASSERT_EQ(convoy->GetShips().size(), 1u);
    const SchiffTypeValues& type = CSchiff::TypeValues(SCHIFF_BRIGG);
    EXPECT_EQ(convoy->GetShips()[0]->crew, type.maxCrew);
    EXPECT_EQ(convoy->GetShips()[0]->cannons, type.gunPorts);
    EXPECT_EQ(convoy->cargo[0], 5000);
    EXPECT_EQ(convoy->cargo[4], 5000);
    EXPECT_TRUE(convoy->HasProvisions());
    // Twenty shots for each gun port.
    EXPECT_EQ(convoy->weapons[2], type.gunPorts * 20);
    EXPECT_EQ(convoy->weapons[CKonvoi::CannonKind], type.gunPorts);
    EXPECT_EQ(World::StartSettings[0].shipType, SCHIFF_BRIGG);
    EXPECT_EQ(World::StartSettings[2].money, 20000u);
}

// House 255 would be the owner byte that means none, and every later one would wrap onto a house that exists.
TEST_F(WorldSetupTest, NoPlayersHouseBeyondTheOwnerByte)
{
    AddTown(0);
    // Stops at 254 houses, indices 0 to 253, so that the next house takes 254, the last index an
    // owner byte can hold beside 255 for none.
    while (World::GetHaendlerCount() < World::None8 - 1)
        World::AddHaendler();
    EXPECT_EQ(World::AddPlayerHaendler(0, 0, 1, 1, 0, 5), 1) << "house 254";
    EXPECT_EQ(World::GetHaendlerCount(), 255);
    EXPECT_EQ(World::AddPlayerHaendler(0, 0, 1, 1, 0, 5), 0) << "house 255";
    EXPECT_EQ(World::GetHaendlerCount(), 255);
}

TEST_F(WorldSetupTest, TheTreasureFleetStartsInASpanishTown)
{
    // No Spanish town in the table's slots that exist: nothing happens.
    for (int i = 0; i < 3; ++i)
        AddTown(1);
    World::CreateTreasureFleet();
    EXPECT_EQ(World::GetKind7Chain(), 65535);
    // The table size shows that not even an empty convoy slot was taken.
    EXPECT_EQ(World::GetKonvoiTableSize(), 0);
}

TEST_F(WorldSetupTest, SailingDaysByTheConvoysSpeed)
{
    // Without navigation data the route is the straight line.
    EXPECT_EQ(World::EstimateSailingDays(0, 0, 780, 0, 65535), 10u * 65536u) << "780 / 78 days";
    AddTown();
    CKonvoi& c = AddConvoy(0, 255, {SCHIFF_BRIGG}, CONVOY_TRANSPORT);
    ASSERT_EQ(c.GetDisplaySpeed(), 0) << "a convoy in harbour shows no speed";
    // The sides 300 and 400 give a distance of 500. The expression equals 500 / 78 days, about
    // 6.41, in the same 16 bit fraction, so a shown speed of 0 is treated as 1. The shift by 32
    // needs 64 bits.
    EXPECT_EQ(World::EstimateSailingDays(0, 0, 300, 400, c.index), (std::uint64_t{500} << 32) / (39 * 256) / 512)
        << "a convoy that shows no speed counts as the slowest";
    // Crew and state are set before the speed is read, because the convoy has to show a speed
    // above 0 for the second estimate. The days then shrink in proportion: 78 units a day times
    // the speed.
    c.GetShips()[0]->crew = CSchiff::TypeValues(SCHIFF_BRIGG).maxCrew;
    World::SetKonvoiState(c.index, AUF_SEE);
    const std::uint32_t speed = c.GetDisplaySpeed();
    ASSERT_GT(speed, 0u);
    EXPECT_EQ(World::EstimateSailingDays(0, 0, 300, 400, c.index),
              (std::uint64_t{500} << 32) / (39 * 256 * speed) / 512);
}

TEST_F(WorldSetupTest, FinalScoresOfThePlayersOnly)
{
    // The only house in this world belongs to the computer, so the scoring finds no player and has
    // to return without an exception.
    AddComputerHouse(0);
    EXPECT_NO_THROW(World::AddFinalScores()) << "a computer house is not scored";
}
} // namespace
