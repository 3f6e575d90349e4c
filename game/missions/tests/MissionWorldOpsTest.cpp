#include "ByteReader.h"
#include "ByteWriter.h"
#include "Captain.h"
#include "EventHandlers.h"
#include "GameSetup.h"
#include "Gewerbe.h"
#include "Haendler.h"
#include "HaendlerStatistik.h"
#include "InGameController.h"
#include "Kontor.h"
#include "Konvoi.h"
#include "MissionTestSupport.h"
#include "NPC.h"
#include "Nachricht.h"
#include "NachrichtenListe.h"
#include "NamedObjectRegistry.h"
#include "Namensregister.h"
#include "Nation.h"
#include "NetGame.h"
#include "PromotionThresholds.h"
#include "SaveGameInfo.h"
#include "Schiff.h"
#include "Seamarker.h"
#include "SimRandom.h"
#include "Stadt.h"
#include "Verstecke.h"

#include "../../Simulation/tests/NullController.h"

#include <fstream>
#include <optional>
#include <set>
#include <vector>

namespace
{
// Keeps the status hints in call order as pairs of kind and flag, so a test can check both how
// often the interface was told and what it was told.
class CHintController : public CNullController
{
public:
    void SetStatusHint(std::uint32_t kind, std::uint8_t flag) override { hints.push_back({kind, flag}); }
    std::vector<std::pair<std::uint32_t, std::uint8_t>> hints;
};

// Is the session's net game for as long as it lives. The destructor clears the global pointer
// rather than restoring an earlier one, so two such objects must not overlap.
class CPostingNetGame : public NetGame
{
public:
    CPostingNetGame() { SetNetGame(this); }
    ~CPostingNetGame() override { SetNetGame(nullptr); }
    // Only kind and trader are kept; the three further values do not take part in the checks.
    void PostMessage(std::uint8_t kind, std::uint8_t trader, std::uint32_t, std::uint32_t, std::uint32_t) override
    {
        posted.push_back({kind, trader});
    }
    std::vector<std::pair<std::uint8_t, std::uint8_t>> posted;
};

// Walks the whole table because free slots may lie between used ones; the lookup gives null for
// those. Comparing the count before and after an operation shows whether a failed one left a ship
// behind.
std::uint16_t LiveShips()
{
    std::uint16_t n = 0;
    for (std::uint16_t s = 0; s < World::GetSchiffTableSize(); ++s)
        n += World::GetLiveSchiff(s) != nullptr ? 1 : 0;
    return n;
}

// Counterpart of LiveShips for convoys, used to show that a refused fleet leaves no empty convoy.
std::uint16_t LiveConvoys()
{
    std::uint16_t n = 0;
    for (std::uint16_t k = 0; k < World::GetKonvoiTableSize(); ++k)
        n += World::GetLiveKonvoi(k) != nullptr ? 1 : 0;
    return n;
}

// Counts captains the same way, since a fleet takes one and a refused fleet must not.
std::uint16_t LiveCaptains()
{
    std::uint16_t n = 0;
    for (std::uint16_t c = 0; c < World::GetCaptainTableSize(); ++c)
        n += World::GetLiveCaptain(c) != nullptr ? 1 : 0;
    return n;
}
} // namespace

// A player trader 0, a computer house 1 and three towns of nations 0, 0 and 1, in a scratch folder for the
// hideouts.
class MissionWorldOpsTest : public MissionFolderTest
{
protected:
    // Traders come before towns, so the player is trader 0 and the computer house trader 1, the
    // indexes the tests use as plain numbers. The message pool is emptied last, after the world
    // has been set up.
    void SetUp() override
    {
        MissionFolderTest::SetUp();
        AddTraders({HAENDLER_KIND_PLAYER, HAENDLER_KIND_TOWN_HOUSE});
        World::GetHaendler(0)->CreateStatistics();
        AddThreeTowns();
        CNachrichtenListe::Get().Reset();
    }
    void TearDown() override
    {
        // No hideouts for the next test.
        g_Verstecke.count = 0;
        // The hideout list is global and outlives the fixture, so its count is cleared here.
        if (m_registry)
        {
            // Only Hideouts creates the registry. The global pointers are cleared before it is
            // destroyed, so they never point at a dead object.
            NK2dLib::g_pNamedObjectRegistry = nullptr;
            NK2dLib::g_pApplication = nullptr;
            m_registry.reset();
        }
        CNachrichtenListe::Get().Reset();
        MissionFolderTest::TearDown();
    }

    // Writes the places to an ini file under the current folder and loads them through the regular
    // loader. A place is given in coarser units than a marker: 6 and 25 here appear as marker x 48
    // and 200, eight times as much.
    void Hideouts(const std::vector<std::pair<int, int>>& places)
    {
        m_registry = std::make_unique<NK2dLib::NamedObjectRegistry>();
        NK2dLib::g_pNamedObjectRegistry = m_registry.get();
        NK2dLib::g_pApplication = &m_texts;
        std::filesystem::create_directories("Data");
        std::ofstream ini("Data/verstecke.ini");
        ini << "[Positionen]\nAnzahl=" << places.size() << "\n";
        for (std::size_t i = 0; i < places.size(); ++i)
            ini << "Pos" << i << "=" << places[i].first << "," << places[i].second << ",0\n";
        // Closing flushes the stream; without it the loader could read a file that is still
        // incomplete.
        ini.close();
        // A failed assertion leaves only this helper, not the calling test, so the test then goes
        // on without hideouts.
        ASSERT_TRUE(g_Verstecke.Load()) << g_Verstecke.LastError();
    }

    // A running instance for the operations that want a slot.
    std::uint16_t Slot()
    {
        // The jump behind the wait leads back to it, so the instance waits again after each resume
        // and its slot stays in use.
        CMissionAssembler p = Program(++m_id);
        p.Op(9).Op(1, {To("main")});
        Add(p);
        return handler.StartMission(0, 0, static_cast<std::uint16_t>(m_id));
    }

    // Runs the operations as main code followed by a wait. Variables 0 to 39 exist, and tests
    // collect results from 20 upward. Null means that no slot was given or the code ended before
    // the wait.
    MissionInstance* Run(const std::vector<std::pair<std::uint32_t, std::vector<MissionOperand>>>& code)
    {
        CMissionAssembler p = Program(++m_id);
        p.Variables(40);
        for (const auto& [op, operands] : code)
            p.Op(op, operands);
        p.Op(9);
        Add(p);
        const std::uint16_t slot = handler.StartMission(0, 0, static_cast<std::uint16_t>(m_id));
        return slot == 65535 ? nullptr : At(slot);
    }

    // Dereferences without a check, so the index has to belong to an existing marker. A result of
    // -1 from a map operation must be ruled out first.
    static CSeamarker& Marker(std::int32_t index) { return *World::GetSeamarker(static_cast<std::uint16_t>(index)); }

    // Counts up before use, so the first program is 501, clear of the tavern mission's id 77.
    std::uint32_t m_id = 500;
    std::unique_ptr<NK2dLib::NamedObjectRegistry> m_registry;
    CTextTable m_texts;
};

// A founded town is never the town a hideout lies near: the nearest other town within reach, else the nearest
// other town at all.
TEST_F(MissionWorldOpsTest, TheTownNearAHideoutIsNeverAFoundedOne)
{
    // Towns at (100, 50), (200, 100) and (300, 150); within 150 of the hideout lie the second and the third.
    Hideouts({{300, 150}});
    struct SCase
    {
        std::vector<std::uint8_t> founded;
        std::int32_t town;
    };
    // With town 2 founded, town 1 is the nearest one left within reach. With 1 and 2 founded,
    // nothing within reach is left and the search falls back to the nearest town at all, town 0.
    // With all founded there is no answer.
    const SCase cases[] = {
        {{2}, 1},
        {{1, 2}, 0},
        {{0, 1, 2}, -1},
    };
    for (const SCase& c : cases)
    {
        // The rows share one world, so the flags of the previous row are cleared before this row
        // sets its own.
        for (std::uint8_t t = 0; t < 3; ++t)
            World::GetStadt(t)->situation &= ~STADT_SITUATION_FOUNDED;
        for (std::uint8_t t : c.founded)
            World::GetStadt(t)->situation |= STADT_SITUATION_FOUNDED;
        MissionInstance* instance = Run({{214, {Imm(0), Imm(20)}}});
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(instance->variables[20], c.town) << c.founded.size();
    }
}

TEST_F(MissionWorldOpsTest, TheKeyPieceOfAMapKeepsClearOfTheChartsEdge)
{
    // The first place lies close to the corner of the chart, the second well inside, so they allow
    // different key pieces.
    Hideouts({{6, 6}, {25, 37}});
    std::set<std::int32_t> keys;
    for (std::uint32_t seed = 1; seed <= 60; ++seed)
    {
        // Seed and game time both change in each round, so the draws vary whichever of the two
        // feeds them.
        SimRandom::GetWorld().Seed(seed);
        World::SetGameTime(seed * 977);
        const std::int32_t corner = handler.CreateTreasureMap(0, 500);
        const std::int32_t inner = handler.CreateTreasureMap(0, 700);
        ASSERT_GE(corner, 0);
        ASSERT_GE(inner, 0);
        // The two calls choose their hideouts themselves, so the names corner and inner follow
        // only the order of the calls. The markers are told apart by x: 48 is the place near the
        // corner, 200 the other.
        const CSeamarker& a = Marker(corner).WholeX() == 48 ? Marker(corner) : Marker(inner);
        const CSeamarker& b = Marker(corner).WholeX() == 48 ? Marker(inner) : Marker(corner);
        ASSERT_EQ(b.WholeX(), 200);
        EXPECT_EQ(a.MapBit(), 0);
        // The piece near the corner has to be 0. The other map may have any piece from 0 to 7
        // except 2 and 5, and never 8, so numbers that leave 2 when divided by 3 are ruled out.
        EXPECT_TRUE(std::set<int>({0, 1, 3, 4, 6, 7}).count(b.MapBit())) << int{b.MapBit()};
        keys.insert(b.MapBit());
        EXPECT_EQ(a.kind, 2);
        EXPECT_EQ(a.MapOwner(), 0);
        EXPECT_EQ(a.MapMask(), 0);
        EXPECT_EQ(a.discoverers[0], 0);
        // The value belongs to the call, not to the place, so it is read through the index of the
        // first call.
        EXPECT_EQ(Marker(corner).MapValue(), 500u);
        World::RemoveSeamarker(static_cast<std::uint16_t>(corner));
        World::RemoveSeamarker(static_cast<std::uint16_t>(inner));
        // Two maps use up both hideouts. Removing the markers does not replace this reset, without
        // which the next round could find no free place.
        g_Verstecke.ResetUsed();
    }
    EXPECT_GT(keys.size(), 1u) << "the key is drawn";
}

TEST_F(MissionWorldOpsTest, AMapWithoutAFreeHideoutLeavesNoMarker)
{
    Hideouts({{100, 150}});
    // The refused call must not use up the only hideout, as the next one still has to succeed with
    // it.
    EXPECT_EQ(handler.CreateTreasureMap(7, 1), -1) << "no such trader";
    const std::int32_t first = handler.CreatePlainTreasureMap(0);
    ASSERT_GE(first, 0);
    EXPECT_EQ(Marker(first).kind, 5);
    // A marker made before the search for a hideout and then forgotten would become the new head
    // of this chain. The same head afterwards shows that neither failed opcode left one.
    const std::uint16_t active = World::GetSeamarkerUsedChain();
    MissionInstance* instance = Run({{137, {Imm(0), Imm(100), Imm(20)}}, {191, {Imm(0), Imm(21)}}});
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->variables[20], -1);
    EXPECT_EQ(instance->variables[21], -1);
    EXPECT_EQ(World::GetSeamarkerUsedChain(), active);
}

TEST_F(MissionWorldOpsTest, PiecesAndOpenMaps)
{
    Hideouts({{100, 150}, {200, 200}, {150, 150}});
    const std::int32_t done = handler.CreateTreasureMap(0, 1);
    const std::int32_t open = handler.CreateTreasureMap(0, 1);
    const std::int32_t other = handler.CreateTreasureMap(1, 1);
    // 511 is nine set bits, one for each piece from 0 to 8, so this map is complete and must no
    // longer be offered as open.
    Marker(done).SetDataU16(0, 511);
    // Time and seed change while the answers stay bound: trader 0 has one open map left, and the
    // missing piece named is never the map's key piece.
    for (std::uint32_t t = 1; t < 40; ++t)
    {
        World::SetGameTime(t * 101);
        EXPECT_EQ(handler.PickOpenTreasureMap(0), open);
        SimRandom::GetWorld().Seed(t);
        EXPECT_NE(handler.PickMissingPiece(static_cast<std::uint16_t>(open)), Marker(open).MapBit());
    }
    EXPECT_EQ(handler.PickOpenTreasureMap(9), MissionHandler::None);
    EXPECT_EQ(handler.PickMissingPiece(static_cast<std::uint16_t>(done)), -1);
    // Clearing bit 4 of the full mask leaves 495, a map that lacks just one piece, so there is
    // only one possible answer.
    Marker(other).SetDataU16(0, 511 & ~(1 << 4));
    EXPECT_EQ(handler.PickMissingPiece(static_cast<std::uint16_t>(other)), 4);

    CHintController controller;
    const std::uint16_t mask = Marker(open).MapMask();
    // Opcode 140 adds a piece to a map. Piece 9 is outside 0 to 8 and leaves the mask alone, while
    // piece 3 sets bit 3, the value 8. Opcode 138 finds trader 1's map, which still lacks piece 4,
    // and 139 gives -1 for a marker that does not exist.
    MissionInstance* instance = Run(
        {{140, {Imm(open), Imm(9)}}, {140, {Imm(open), Imm(3)}}, {138, {Imm(1), Imm(20)}}, {139, {Imm(999), Imm(21)}}});
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(Marker(open).MapMask(), mask | 8);
    EXPECT_EQ(controller.hints.size(), 2u) << "piece 9 changes nothing but still refreshes the hint";
    EXPECT_EQ(controller.hints[0], std::make_pair(2u, std::uint8_t{0}));
    EXPECT_EQ(instance->variables[20], other);
    EXPECT_EQ(instance->variables[21], -1);
}

// The used chain holds plain markers too: one in front of an open map does not hide it.
TEST_F(MissionWorldOpsTest, AnOpenMapBehindAPlainMarkerIsFound)
{
    Hideouts({{100, 150}, {200, 200}});
    const std::int32_t open = handler.CreateTreasureMap(0, 1);
    ASSERT_GE(open, 0);
    // New markers go to the front of the used chain, so this one has to be made after the map to
    // stand before it.
    const std::uint16_t plain = World::AddSeamarker();
    ASSERT_EQ(World::GetSeamarkerUsedChain(), plain) << "the plain marker heads the chain";
    EXPECT_EQ(handler.PickOpenTreasureMap(0), open);
}

TEST_F(MissionWorldOpsTest, MissionConvoysAndTheirShips)
{
    std::uint16_t ship = World::AddSchiff(255, 255, SCHIFF_BRIGG);
    handler.EquipShip(ship, 2, 1);
    EXPECT_EQ(World::GetSchiff(ship)->cannons, 8);
    EXPECT_EQ(World::GetSchiff(ship)->crew, 6);
    // Equipping again replaces the earlier outfit instead of adding to it: the brig goes from 8 to
    // 16 cannons and from 6 to 50 men.
    handler.EquipShip(ship, 3, 3);
    EXPECT_EQ(World::GetSchiff(ship)->cannons, 16);
    EXPECT_EQ(World::GetSchiff(ship)->crew, 50);

    // Ship type 20 does not exist, and the convoy gets a pinnace instead of failing. Town 255
    // stands for the open sea, so the coordinates are used.
    const std::uint16_t pinasse = handler.CreateMissionConvoy(255, 300, 400, 20, 0, 0, 1, 0xFFFF);
    const CKonvoi* p = World::GetLiveKonvoi(pinasse);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(World::GetSchiff(p->firstShip)->type, SCHIFF_PINASSE);
    EXPECT_EQ(p->kind, CONVOY_MISSION);
    EXPECT_EQ(p->WholeX(), 300);
    EXPECT_EQ(p->flagNation, 1);

    // Several seeds are tried because weapons 2 to 4 are drawn. With 46 cannons the bounds 46 and
    // 322 are one and seven per cannon, while weapon 0 is always 160.
    for (std::uint32_t seed = 1; seed < 20; ++seed)
    {
        SimRandom::GetWorld().Seed(seed);
        // The last argument packs the captain's name, first name in the high byte and family name
        // in the low one: 0x0203 gives 2 and 3.
        const std::uint16_t g = handler.CreateMissionConvoy(255, 10, 10, SCHIFF_GALEONE, 3, 3, 0, 0x0203);
        const CKonvoi& galeone = *World::GetLiveKonvoi(g);
        for (std::size_t kind : {2u, 3u, 4u})
        {
            EXPECT_GE(galeone.weapons[kind], 46);
            EXPECT_LE(galeone.weapons[kind], 322);
        }
        EXPECT_EQ(galeone.weapons[0], 160);
        const CSchiff& s = *World::GetSchiff(galeone.firstShip);
        EXPECT_TRUE(s.fullCannons && s.fullCrew);
        EXPECT_EQ(s.cannons, 46);
        const CCaptain* captain = World::GetLiveCaptain(galeone.captain);
        ASSERT_NE(captain, nullptr);
        EXPECT_EQ(captain->firstName, 2);
        EXPECT_EQ(captain->familyName, 3);
        // Each round removes its convoy, so convoys do not pile up over the seeds.
        World::DeleteKonvoi(g);
    }
}

TEST_F(MissionWorldOpsTest, FleetsByStrength)
{
    // A strength of 12 is more than the fleet can turn into ships: it gets nine, all galleons.
    const std::uint16_t fleet = handler.CreateMissionFleet(255, 50, 60, 2, 0xFFFF, 12);
    const CKonvoi* f = World::GetLiveKonvoi(fleet);
    ASSERT_NE(f, nullptr);
    const std::vector<CSchiff*> ships = f->GetShips();
    ASSERT_EQ(ships.size(), 9u);
    for (const CSchiff* s : ships)
        EXPECT_EQ(s->type, SCHIFF_GALEONE);
    EXPECT_EQ(f->flagNation, 2);
    EXPECT_NE(World::GetLiveCaptain(f->captain), nullptr);

    // Strength 0: no ship, no convoy, no captain, no draw.
    const std::uint16_t ships0 = LiveShips(), convoys0 = LiveConvoys(), captains0 = LiveCaptains();
    SimRandom::GetWorld().Seed(8);
    // The copy starts from the same seed as the world's generator. If the refused fleet had drawn
    // even one number, the two would differ in the comparison at the end.
    SimRandom copy;
    copy.Seed(8);
    MissionInstance* instance = Run({{278, {Imm(1), Imm(0), Imm(0), Imm(0), Imm(0xFFFF), Imm(0), Imm(20)}}});
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->variables[20], -1);
    EXPECT_EQ(LiveShips(), ships0);
    EXPECT_EQ(LiveConvoys(), convoys0);
    EXPECT_EQ(LiveCaptains(), captains0);
    EXPECT_EQ(SimRandom::GetWorld().Next(), copy.Next());
}

TEST_F(MissionWorldOpsTest, AFullConvoyTakesNoFurtherShipAndNothingIsMade)
{
    // Strength 9 leaves room for one more ship, so the first brig still fits and brings the convoy
    // to its limit.
    const std::uint16_t fleet = handler.CreateMissionFleet(255, 50, 60, 0, 0xFFFF, 9);
    ASSERT_NE(World::GetLiveKonvoi(fleet), nullptr);
    MissionInstance* instance = Run({{164, {Imm(fleet), Imm(SCHIFF_BRIGG), Imm(3), Imm(3), Imm(20)}}});
    ASSERT_NE(instance, nullptr);
    const std::uint16_t added = static_cast<std::uint16_t>(instance->variables[20]);
    ASSERT_EQ(World::GetLiveKonvoi(fleet)->GetShips().size(), CKonvoi::MaxShips);
    EXPECT_EQ(World::GetSchiff(added)->convoy, fleet);
    EXPECT_EQ(World::GetSchiff(added)->cannons, 16);

    const std::uint16_t ships = LiveShips();
    // This is a copy, not a reference, so a weapon added by a refused call would show in the
    // comparison.
    const auto weapons = World::GetLiveKonvoi(fleet)->weapons;
    // Three refusals in one program: a full convoy, the full convoy again with type 14, and a
    // convoy that does not exist. Each writes -1 and lets the program go on to the next.
    instance = Run({{164, {Imm(fleet), Imm(SCHIFF_BRIGG), Imm(3), Imm(3), Imm(20)}},
                    {164, {Imm(fleet), Imm(14), Imm(3), Imm(3), Imm(21)}},
                    {164, {Imm(999), Imm(1), Imm(3), Imm(3), Imm(22)}}});
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->variables[20], -1);
    EXPECT_EQ(instance->variables[21], -1);
    EXPECT_EQ(instance->variables[22], -1);
    EXPECT_EQ(LiveShips(), ships);
    EXPECT_EQ(World::GetLiveKonvoi(fleet)->weapons, weapons);
}

TEST_F(MissionWorldOpsTest, ConvoysMadeInATownRaidFromItsHarbourAndLoad)
{
    // Both are given a town, so the coordinates stay 0. The checks expect them as trader convoys
    // with the raider flag, unlike those made at sea, which have the mission kind.
    const std::uint16_t single = handler.CreateMissionConvoy(1, 0, 0, SCHIFF_FLEUTE, 2, 2, 0, 0xFFFF);
    const std::uint16_t fleet = handler.CreateMissionFleet(2, 0, 0, 1, 0xFFFF, 3);
    for (std::uint16_t k : {single, fleet})
    {
        const CKonvoi* c = World::GetLiveKonvoi(k);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->kind, CONVOY_AI_TRADER);
        EXPECT_NE(c->flags & KONVOI_FLAG_MISSION_RAIDER, 0u);
        EXPECT_EQ(c->owner, 255);
        EXPECT_EQ(c->state, WARTEND);
    }
    EXPECT_EQ(World::GetLiveKonvoi(single)->town, 1);
    EXPECT_EQ(World::GetStadt(1)->firstKonvoi, single);
    // Walks the world's convoy lists, which have to stay consistent for each kind and town after
    // convoys were made directly in a harbour.
    EXPECT_TRUE(World::ValidateConvoyChains());
}

namespace
{
// A local session that neither pauses nor writes files when a player's trader enters a town.
class CQuietNetGame : public NetGame
{
public:
    // Registers itself for its lifetime, so town entry, saving and loading in the test go through
    // this session.
    CQuietNetGame() { SetNetGame(this); }
    ~CQuietNetGame() override { SetNetGame(nullptr); }
    void Pause() override {}
    void AutoSave() override {}
    void PostMessage(std::uint8_t kind, std::uint8_t trader, std::uint32_t, std::uint32_t, std::uint32_t) override
    {
        posted.push_back({kind, trader});
    }
    void PostNotification(std::uint8_t, std::uint32_t, std::uint32_t, std::uint32_t) override {}
    std::vector<std::pair<std::uint8_t, std::uint8_t>> posted;
};

constexpr std::uint32_t TavernId = 77;
// Used both by the program that pays and by the check of the player's money, so the two cannot
// drift apart.
constexpr std::int32_t Reward = 5000;

// A tavern mission: offered by a tavern person, it makes a person of its own in town 1 and a convoy at sea once
// accepted, waits for an event 100 ticks on, then reports, pays and takes its person and convoy away.
void WriteTavernProgram()
{
    CMissionAssembler p;
    p.Id(TavernId).Variables(32).OfferType(1).Lifetime(30).ReofferDelay(5).Word(MissionProgram::WordInstanceLimit, 1);
    p.Event("event").Main("main");
    p.Label("event").Op(9);
    // The first wait lasts while the offer is open. Everything behind it runs only once the offer
    // has been accepted.
    p.Label("main").Op(9);
    // Variable 2 is the trader the mission deals with, the one paid and written to below. The end
    // date is the largest positive value, so the person does not leave before the mission removes
    // it.
    p.Op(143, {Var(2), Imm(1), Imm(0), Imm(0x7FFFFFFF), Imm(20)});
    p.Op(162, {Imm(255), Imm(300), Imm(300), Imm(SCHIFF_BRIGG), Imm(2), Imm(2), Imm(0), Imm(0xFFFF), Imm(21)});
    // Reads the game time into variable 24 and adds 100. The next operation queues an event for
    // that time and keeps its entry in variable 22.
    p.Op(100, {Imm(24)}).Op(3, {Var(24), Imm(100), Imm(24)});
    p.Op(102, {Var(24), Imm(1), Imm(0), Imm(22)});
    p.Label("wait").Op(9);
    // Other events may wake the instance too. Variable 4 tells which one came, and anything but
    // the scheduled event goes back to the wait.
    p.Op(0, {Var(4), Imm(2), Imm(EVENT_SCHEDULED_EVENT), Imm(25)});
    p.Op(10, {Var(25), To("wait")});
    // Posts the log message and keeps its index in variable 23, which the next operation needs to
    // mark it as a success.
    p.Op(115, {Var(2), Imm(0), Imm(301), Imm(302), Imm(23)});
    p.Op(133, {Var(23), Imm(1)});
    p.Op(116, {Var(2), Imm(Reward)});
    p.Op(188, {Var(20)});
    p.Op(163, {Var(21)});
    // The state is written to variable 0 before the end, because nothing runs after opcode 11.
    p.Op(2, {Imm(MSTATE_ACHIEVED), Imm(0)});
    p.Op(11);
    // The handler's Init loads programs from files, so this one is written to the folder of the
    // tavern missions instead of being added directly.
    p.WriteTo("cms/tavern/errand.cms");
}

// The world, the missions, the event queue and the log books, each as its save section.
std::vector<std::vector<std::uint8_t>> WorldBytes()
{
    std::vector<std::vector<std::uint8_t>> sections;
    // Each section gets its own writer, so a difference can be traced to one part: index 0 is the
    // world, 1 the missions, 2 the event queue and 3 the log books.
    const auto take = [&](auto save)
    {
        CByteWriter out;
        save(out);
        sections.push_back(out.Take());
    };
    take([](CByteWriter& out) { World::Save(out); });
    take([](CByteWriter& out) { MissionHandler::Get().SaveState(out); });
    take([](CByteWriter& out) { CEreignisListe::Get().Save(out); });
    take([](CByteWriter& out) { CNachrichtenListe::Get().Save(out); });
    return sections;
}
} // namespace

// Plays the mission to its end twice from the half-way point, once straight on and once from the
// save, and compares the resulting worlds byte by byte. State that a save loses shows up as a
// difference.
TEST_F(MissionWorldOpsTest, ATavernMissionRunsToItsEndThroughASaveGame)
{
    CQuietNetGame net;
    CTextTable texts;
    texts.texts = {{301, u"Errand"}, {302, u"Deliver the letter."}, {6111, u" Done."}};
    NK2dLib::g_pApplication = &texts;
    RegisterWorldEventHandlers(CEreignisListe::Get());
    // The file has to exist before Init reads the folder; the count of 1 shows that it was the
    // only program found.
    WriteTavernProgram();
    ASSERT_EQ(handler.Init(), 1u);
    World::SetGameTime(1000);
    World::GetHaendler(0)->money = 100;
    World::GetHaendler(0)->cappedCounterLimit = 5;
    // The world as a loaded game holds it: a load fills in what the test's hand-made towns leave out, and marks
    // the free slots of the ship table it finds.
    World::DetachSchiff(World::AddSchiff(255, 255, SCHIFF_BRIGG));
    {
        // Saves and loads at once, so that the first run also starts from a loaded world and both
        // runs begin alike.
        CByteWriter start;
        net.SerializeGame(start);
        const std::vector<std::uint8_t> bytes = start.Take();
        CByteReader in(bytes);
        net.ParseGame(in, 0);
    }
    // Taken only after the load, which may replace the trader objects. For the same reason it is
    // not used again after the second load below.
    CHaendler& player = *World::GetHaendler(0);

    // The player's trader enters town 0 for the first time: a tavern person offers the mission.
    World::GetStadt(0)->EnterTown(0);
    const std::uint16_t slot = handler.GetActiveHead();
    MissionInstance* instance = handler.GetInstance(slot);
    ASSERT_NE(instance, nullptr);
    ASSERT_EQ(instance->programId, TavernId);
    EXPECT_EQ(instance->GetState(), MSTATE_OFFERING);
    // Variable 1 of an offering mission holds the person who makes the offer.
    const CNPC* tavern = World::GetNPC(static_cast<std::uint16_t>(instance->GetVariable(1)));
    ASSERT_NE(tavern, nullptr);
    EXPECT_EQ(tavern->location, NPC_LOCAT_TAVERN);
    EXPECT_EQ(tavern->missionHead, slot);
    EXPECT_TRUE(tavern->HasOpenMission(0));

    // Accepted: the person and the convoy are made and the event is queued.
    ASSERT_TRUE(handler.AnswerOffer(slot, 0, 1, 1));
    // Variables 20 to 22 are the result operands of the program: its own person, its convoy and
    // its queue entry. They are kept as numbers, which stay valid when the world is loaded again.
    const auto person = static_cast<std::uint16_t>(instance->GetVariable(20));
    const auto convoy = static_cast<std::uint16_t>(instance->GetVariable(21));
    const CNPC* made = World::GetNPC(person);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->type, NPC_TYPE_MISSION);
    EXPECT_EQ(made->town, 1);
    EXPECT_EQ(made->location, NPC_LOCAT_MARKET);
    EXPECT_EQ(World::GetStadt(1)->firstNPC, person);
    ASSERT_NE(World::GetLiveKonvoi(convoy), nullptr);
    EXPECT_EQ(World::GetLiveKonvoi(convoy)->kind, CONVOY_MISSION);
    const CEreignis* due = CEreignisListe::Get().GetEntry(static_cast<std::uint16_t>(instance->GetVariable(22)));
    ASSERT_NE(due, nullptr);
    EXPECT_EQ(due->type, EREIGNIS_MISSION_EVENT);

    // Half-way to the event the game is saved.
    World::Tick(1050, 0, 0);
    // The event was queued at 1000 and is due at 1100, so at 1050 the mission still waits and the
    // save holds it unfinished.
    ASSERT_NE(handler.GetInstance(slot), nullptr);
    CByteWriter save;
    net.SerializeGame(save);
    const std::vector<std::uint8_t> image = save.Take();

    const auto finish = [&]
    {
        // Both runs seed the generator here, so they draw the same numbers from this point on
        // whatever was drawn before.
        SimRandom::GetWorld().Seed(4711);
        World::Tick(1200, 0, 0);
        return WorldBytes();
    };
    const std::vector<std::vector<std::uint8_t>> straight = finish();

    // The event came: the mission reported, paid and ended, its person and convoy gone.
    EXPECT_EQ(handler.GetInstance(slot), nullptr);
    EXPECT_EQ(handler.GetRunningCount(TavernId), 0);
    // The player started with 100, so exactly one payment gives 5100.
    EXPECT_EQ(player.money, 100 + Reward);
    EXPECT_EQ(World::GetLiveKonvoi(convoy), nullptr);
    EXPECT_NE(World::GetNPC(person)->type, NPC_TYPE_MISSION) << "the person left the world";
    EXPECT_EQ(World::GetStadt(1)->firstNPC, 0xFFFF);
    const CNachricht* message = CNachrichtenListe::Get().GetRecord(player.logBookHead);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->type, 100);
    // The second text of the message is text 302 with the success text 6111 appended.
    EXPECT_EQ(message->text2, u"Deliver the letter. Done.");
    EXPECT_EQ(message->month & 0x40, 0) << "a success is not marked failed";
    EXPECT_EQ(player.cappedCounter, 1);
    ASSERT_FALSE(net.posted.empty());
    EXPECT_EQ(net.posted.back(), std::make_pair(std::uint8_t{2}, std::uint8_t{0}));

    // The run from the loaded save ends in the same world.
    CByteReader in(image);
    // The load replaces the finished world by the half-way one, so the mission is running again in
    // the same slot.
    net.ParseGame(in, 0);
    ASSERT_NE(handler.GetInstance(slot), nullptr);
    const std::vector<std::vector<std::uint8_t>> loaded = finish();
    ASSERT_EQ(loaded.size(), straight.size());
    for (std::size_t i = 0; i < loaded.size(); ++i)
    {
        EXPECT_EQ(loaded[i].size(), straight[i].size()) << "section " << i;
        // Only the common length is compared, because the sections may differ in size; that
        // difference is reported above.
        for (std::size_t b = 0; b < std::min(loaded[i].size(), straight[i].size()); ++b)
            if (loaded[i][b] != straight[i][b])
            {
                {
                    std::string dump;
                    // The dump begins 30 bytes before the difference. Subtracting without the
                    // check would wrap below zero for an early one, as the index is unsigned.
                    for (std::size_t k = b > 30 ? b - 30 : 0; k < b + 30 && k < loaded[i].size(); ++k)
                        dump += std::to_string(loaded[i][k]) + "/" + std::to_string(straight[i][k]) + " ";
                    ADD_FAILURE() << "section " << i << " differs from byte " << b << ": " << dump;
                }
                // One missing byte shifts all that follow, so only the first difference of a
                // section is reported.
                break;
            }
    }
    NK2dLib::g_pApplication = nullptr;
}

TEST_F(MissionWorldOpsTest, PirateFleetsOfTheMissionsKeepTheChainsLoadable)
{
    // Seeds and makes one pirate fleet through opcode 348, at the given town or at sea for 255.
    // The result is the convoy's index, or -1 if the program ended.
    const auto run = [&](std::uint32_t seed, std::int32_t town)
    {
        SimRandom::GetWorld().Seed(seed);
        MissionInstance* instance = Run({{348, {Imm(9), Imm(town), Imm(400), Imm(500), Imm(0), Imm(1), Imm(20)}}});
        EXPECT_NE(instance, nullptr);
        return instance ? instance->variables[20] : -1;
    };
    const std::int32_t atSea = run(3, 255);
    const CKonvoi* sea = World::GetLiveKonvoi(static_cast<std::uint32_t>(atSea));
    ASSERT_NE(sea, nullptr);
    const std::vector<CSchiff*> ships = sea->GetShips();
    ASSERT_EQ(ships.size(), 10u) << "five warships and five escorts";
    int warships = 0;
    for (const CSchiff* s : ships)
    {
        // The two halves of the fleet are told apart by this mark: warships carry all the guns
        // their type has ports for, escorts none.
        if (s->fullCannons)
        {
            ++warships;
            EXPECT_TRUE(s->type >= 5 && s->type <= 8) << int{s->type} << ": types 5 to 8 below rank 6";
            EXPECT_EQ(s->cannons, CSchiff::TypeValues(s->type).gunPorts);
        }
        else
        {
            EXPECT_TRUE(s->type >= 2 && s->type <= 4) << int{s->type};
            EXPECT_EQ(s->cannons, 0);
        }
    }
    EXPECT_EQ(warships, 5);
    EXPECT_EQ(sea->kind, CONVOY_MISSION);
    EXPECT_EQ(sea->flagNation, 1);
    EXPECT_EQ(sea->WholeX(), 400);
    // The next number serves as a fingerprint: it matches in a second run only if the same count
    // of draws was made.
    const std::uint32_t after = SimRandom::GetWorld().Next();

    // The same seed draws the same numbers in the same order.
    TearDown();
    // Rebuilds the whole fixture by hand, so the same seed meets the same world. Pointers taken
    // before, such as the fleet and its ships, must not be used from here on.
    SetUp();
    EXPECT_EQ(run(3, 255), atSea);
    EXPECT_EQ(SimRandom::GetWorld().Next(), after);

    // Made in a town it raids from there; a raid leaves every hull at 200 at least and puts it back to sea.
    const std::int32_t raider = run(4, 1);
    CKonvoi* r = World::GetLiveKonvoi(static_cast<std::uint32_t>(raider));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->kind, CONVOY_AI_TRADER);
    EXPECT_NE(r->flags & KONVOI_FLAG_MISSION_RAIDER, 0u);
    EXPECT_TRUE(World::ValidateConvoyChains());
    World::GetStadt(1)->strengthLevel = 100;
    // The last operand of opcode 231 decides what becomes of the convoy: 1 keeps it a raider, 0
    // makes it a plain mission convoy, as the end of the test shows.
    MissionInstance* instance = Run({{231, {Imm(1), Imm(raider), Imm(1)}}});
    ASSERT_NE(instance, nullptr);
    for (const CSchiff* s : r->GetShips())
        EXPECT_EQ(s->hull, s->maxHull) << "a convoy in the harbour is not raiding";
    // Raids only count for a convoy at sea, so it is sent out before the raids that may cost hull.
    World::SetKonvoiState(r->index, AUF_SEE);
    for (std::uint32_t i = 0; i < 3; ++i)
        ASSERT_NE(Run({{231, {Imm(1), Imm(raider), Imm(1)}}}), nullptr);
    // Three raids in a row may wear the ships down, but no hull falls below the floor of 200.
    for (const CSchiff* s : r->GetShips())
        EXPECT_GE(s->hull, 200);
    EXPECT_EQ(r->kind, CONVOY_AI_TRADER) << "kept";
    ASSERT_NE(Run({{231, {Imm(1), Imm(raider), Imm(0)}}}), nullptr);
    EXPECT_EQ(r->kind, CONVOY_MISSION);
    EXPECT_TRUE(World::ValidateConvoyChains());
}

TEST_F(MissionWorldOpsTest, KindChangesMoveAConvoyBetweenTheChainsOfItsKinds)
{
    const std::uint16_t ship = World::AddSchiff(255, 255, SCHIFF_BRIGG);
    // Each change of kind has to take the convoy out of the chain of its old kind and put it into
    // the new one. The heads are checked on both sides of each step, as a stale head would lead to
    // a convoy of another kind.
    const std::uint16_t k = World::AddKonvoi(100, 100, 255, 255, ship, CONVOY_MISSION);
    World::SetKonvoiKind(k, CONVOY_UNIQUE_PIRATE);
    EXPECT_EQ(World::GetKind5Chain(), k);
    EXPECT_TRUE(World::ValidateConvoyChains());
    World::SetKonvoiKind(k, CONVOY_PIRATE);
    EXPECT_EQ(World::GetKind5Chain(), 0xFFFF);
    EXPECT_EQ(World::GetKind38Chain(), k);
    EXPECT_TRUE(World::ValidateConvoyChains());
    World::SetKonvoiKind(k, CONVOY_AI_TRADER);
    // A trader convoy belongs to neither of the two chains, so both are empty now.
    EXPECT_EQ(World::GetKind38Chain(), 0xFFFF);
    EXPECT_TRUE(World::ValidateConvoyChains());
    World::DeleteKonvoi(k);
    EXPECT_TRUE(World::ValidateConvoyChains());

    // A player pirate fleet under the pirates' flag leaves its chain when it goes.
    const std::uint16_t flying =
        World::AddKonvoi(100, 100, 255, 255, World::AddSchiff(255, 255, SCHIFF_BRIGG), CONVOY_PLAYER_PIRATE);
    ASSERT_EQ(World::GetKind38Chain(), flying);
    // The flag is set directly, without going through the chain code, so the convoy still sits in
    // the chain it was added to. Its removal has to take it out of there.
    World::GetLiveKonvoi(flying)->flags |= KONVOI_FLAG_OWNER_CLASS_8;
    World::DeleteKonvoi(flying);
    EXPECT_EQ(World::GetKind38Chain(), 0xFFFF);
    EXPECT_TRUE(World::ValidateConvoyChains());
}

TEST_F(MissionWorldOpsTest, PersonsTownsAndRoutes)
{
    // The first threshold of wares 0 to 4 becomes 1000 to 5000. They add up to 15000, the basic
    // stock expected below.
    for (std::uint8_t t = 0; t < 3; ++t)
        for (std::size_t w = 0; w < 5; ++w)
            World::GetStadt(t)->thresholds[w] = {static_cast<std::int32_t>(1000 * (w + 1)), 0, 0, 0};
    EXPECT_EQ(MissionHandler::GetWareMissionValue(10), 800u);
    EXPECT_EQ(MissionHandler::GetWareMissionValue(19), 0u);
    EXPECT_EQ(MissionHandler::GetWareMissionValue(20), 0u);
    EXPECT_EQ(handler.GetTownBasicStock(0), 15000u);
    EXPECT_EQ(handler.GetTownBasicStock(9), 0u);

    const std::uint16_t slot = Slot();
    ASSERT_NE(slot, MissionHandler::None);
    // Remembering the head of the free list shows whether a refused call took a person: kind 4 is
    // refused, and so is a slot equal to the instance count, the first one out of range.
    const std::uint16_t persons = World::GetNPCFreeHead();
    EXPECT_EQ(handler.CreateMissionPerson(slot, 0, 1, 4, 5000), -1);
    EXPECT_EQ(handler.CreateMissionPerson(handler.GetInstanceCount(), 0, 1, 0, 5000), -1);
    EXPECT_EQ(World::GetNPCFreeHead(), persons) << "nothing made";
    World::SetGameTime(100);
    const std::int32_t made = handler.CreateMissionPerson(slot, 0, 1, 2, 5000);
    ASSERT_GE(made, 0);
    const CNPC& person = *World::GetNPC(static_cast<std::uint16_t>(made));
    EXPECT_EQ(person.location, NPC_LOCAT_MARKET);
    EXPECT_EQ(person.missionHead, slot);
    EXPECT_EQ(person.boundTrader, 0);
    EXPECT_EQ(World::GetStadt(1)->firstNPC, made);
    const CEreignis* event = CEreignisListe::Get().GetEntry(person.pendingEvent);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->type, EREIGNIS_NPC_ENDDATE);
    // The event comes 10 ticks before the person's end date: 5000 gives 4990, and moving the date
    // to 8000 gives 7990.
    EXPECT_EQ(event->due, 4990u);
    // The event carries the person in its first two bytes and the instance slot in the next two.
    EXPECT_EQ(event->GetU16(0), made);
    EXPECT_EQ(event->GetU16(2), slot);
    // A new end date has to move the queued event instead of adding a second one, so the entry
    // number stays the same.
    const std::uint16_t queued = person.pendingEvent;
    handler.SetPersonEndDate(slot, static_cast<std::uint16_t>(made), 8000);
    EXPECT_EQ(person.endDate, 8000u);
    EXPECT_EQ(person.pendingEvent, queued);
    EXPECT_EQ(CEreignisListe::Get().GetEntry(queued)->due, 7990u);

    // Opcode 266 makes a tavern person without an event.
    MissionInstance* instance = Run({{266, {Imm(0), Imm(2), Imm(1), Imm(9000), Imm(20)}},
                                     {266, {Imm(0), Imm(7), Imm(1), Imm(9000), Imm(21)}},
                                     {147, {Imm(10), Imm(22)}},
                                     {145, {Imm(0), Imm(23)}}});
    // The row with 7 gives -1 without ending the program, so the two operations after it still
    // fill variables 22 and 23.
    ASSERT_NE(instance, nullptr);
    const CNPC& tavern = *World::GetNPC(static_cast<std::uint16_t>(instance->variables[20]));
    EXPECT_EQ(tavern.location, NPC_LOCAT_TAVERN);
    EXPECT_EQ(tavern.missionHead, instance->slotId);
    EXPECT_EQ(tavern.pendingEvent, 0xFFFF);
    EXPECT_EQ(instance->variables[21], -1);
    EXPECT_EQ(instance->variables[22], 800);
    EXPECT_EQ(instance->variables[23], 15000);

    // Routes: towns 1 and 2 lie alike near town 0, town 3 far off.
    auto* far = new CStadt();
    World::AddStadt(far);
    // Four rows of four, one for each starting town. Towns 1 and 2 are both 1000 away from town 0
    // and town 3 is 20000 away, and the reverse directions match.
    const std::uint16_t distances[16] = {0, 1000, 1000, 20000, 1000, 0, 0, 0, 1000, 0, 0, 0, 20000, 0, 0, 0};
    World::SetTownDistances(distances);
    std::vector<std::int32_t> list;
    // A route of length 1 is the start alone and is complete at once. The following call starts
    // from a town that does not exist and returns 0.
    EXPECT_EQ(handler.BuildTownRoute(list, 0, 1, 0, 99, false), 1);
    EXPECT_EQ(list, std::vector<std::int32_t>{0});
    EXPECT_EQ(handler.BuildTownRoute(list, 9, 3, 0, 99, false), 0);
    const std::int32_t days = World::EstimateTravelDays(0, 1, World::None16);
    ASSERT_EQ(World::EstimateTravelDays(0, 2, World::None16), days);
    ASSERT_GT(World::EstimateTravelDays(0, 3, World::None16), days);
    // Four towns are wanted, but lower and upper limit both equal the travel time to towns 1 and
    // 2. The route stops short with 255 and keeps what it found: the start and those two.
    EXPECT_EQ(handler.BuildTownRoute(list, 0, 4, days, days, false), 255) << "only two towns qualify";
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], 0);
    // Compared as a set, because two equally distant towns may come in either order.
    EXPECT_EQ(std::set<std::int32_t>(list.begin() + 1, list.end()), (std::set<std::int32_t>{1, 2}));
    // The lower limit lies one day beyond the farthest town, so nothing qualifies and only the
    // start remains.
    EXPECT_EQ(handler.BuildTownRoute(list, 0, 3, World::EstimateTravelDays(0, 3, World::None16) + 1, 255, false), 255);
    EXPECT_EQ(list.size(), 1u);
}

TEST_F(MissionWorldOpsTest, TheRankQuotasByLevelAndDifficulty)
{
    // One row for each level from 0 to 9 and one column for each difficulty from 0 to 5.
    const std::uint8_t quotaA[10][6] = {{1, 1, 1, 1, 1, 1}, {1, 1, 1, 2, 2, 2}, {1, 1, 1, 2, 2, 2}, {1, 1, 1, 2, 2, 2},
                                        {1, 1, 1, 2, 2, 2}, {1, 1, 1, 2, 2, 2}, {1, 1, 1, 2, 2, 2}, {0, 0, 1, 2, 2, 2},
                                        {0, 0, 1, 2, 2, 2}, {0, 0, 0, 0, 0, 0}};
    const std::uint8_t quotaB[10][6] = {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 1, 1, 1}, {0, 0, 0, 1, 1, 1}, {0, 0, 1, 1, 1, 1},
                                        {1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}, {0, 0, 1, 1, 1, 1},
                                        {0, 0, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0}};
    // The set-up record is global, so it is kept here and put back at the end.
    const std::uint8_t saved = g_SaveGameInfo.setupRecord;
    for (std::uint8_t d = 0; d < 6; ++d)
    {
        std::uint8_t setup = 0;
        // Difficulty cannot be set directly; it follows from the chosen set-up. The search takes
        // the first set-up with the wanted one and stops at Count if there is none.
        while (setup < GameSetupTable::Count && GameSetupTable::Get(setup).difficulty != d)
            ++setup;
        ASSERT_LT(setup, GameSetupTable::Count) << "a set-up of difficulty " << int{d};
        g_SaveGameInfo.setupRecord = setup;
        for (std::uint32_t level = 0; level < 10; ++level)
        {
            EXPECT_EQ(GetPromotionThresholdA(level), quotaA[level][d]) << "A " << level << "," << int{d};
            EXPECT_EQ(GetPromotionThresholdB(level), quotaB[level][d]) << "B " << level << "," << int{d};
        }
        // Levels beyond the table give 0 instead of reading past its end.
        EXPECT_EQ(GetPromotionThresholdA(10), 0);
        EXPECT_EQ(GetPromotionThresholdB(200), 0);
    }
    g_SaveGameInfo.setupRecord = saved;
}

TEST_F(MissionWorldOpsTest, MissionMessages)
{
    CHintController controller;
    CPostingNetGame net;
    // Hints go out only for the local player's messages, so trader 0 has to be the local one.
    net.SetLocalTraderIndex(0);
    CTextTable texts;
    texts.texts = {{6111, u"+"}, {6112, u"-"}, {400, u"four"}};
    NK2dLib::g_pApplication = &texts;
    const std::uint16_t slot = Slot();
    CNachrichtenListe& pool = CNachrichtenListe::Get();
    // Adds a message of the given type to the trader's log book and returns its index. The text
    // "x" lets the checks see what an operation appends.
    const auto add = [&](std::uint16_t type, std::int32_t trader)
    {
        CNachricht m;
        m.type = type;
        m.senderKind = 0;
        m.text2 = u"x";
        return pool.Add(trader, m);
    };
    const std::uint16_t other = add(101, 0);
    const std::uint16_t failed = add(100, 0);
    const std::uint16_t third = add(102, 0);
    // A second trader with a log book of its own, needed for the hint that must not appear at the
    // end.
    const std::uint16_t second = World::AddHaendler();
    World::GetHaendler(second)->ownIndex = second;
    const std::uint16_t foreign = add(100, second);
    ASSERT_NE(pool.GetRecord(failed), nullptr);
    ASSERT_NE(pool.GetRecord(foreign), nullptr);
    // The pool tells the player of new messages itself.
    controller.hints.clear();

    handler.FinishMissionMessage(slot, 0, other, false, true);
    EXPECT_EQ(pool.GetRecord(other)->text2, u"x") << "kind 101 is no mission result";
    EXPECT_TRUE(controller.hints.empty());

    // A failure appends text 6112, sets bit 0x40 in the month field, moves the message to the
    // front of the log book and posts a message of kind 3.
    handler.FinishMissionMessage(slot, 0, failed, false, true);
    EXPECT_EQ(pool.GetRecord(failed)->text2, u"x-");
    EXPECT_NE(pool.GetRecord(failed)->month & 0x40, 0);
    EXPECT_EQ(World::GetHaendler(0)->logBookHead, failed) << "moved to the front";
    ASSERT_EQ(net.posted.size(), 1u);
    EXPECT_EQ(net.posted[0], std::make_pair(std::uint8_t{3}, std::uint8_t{0}));
    ASSERT_EQ(controller.hints.size(), 1u);
    // The flag carries the message's index cut to one byte.
    EXPECT_EQ(controller.hints[0], std::make_pair(0u, static_cast<std::uint8_t>(failed)));

    // A success clears the failure mark and counts the finished mission.
    World::GetHaendler(0)->cappedCounterLimit = 3;
    // The same message is finished again, so the new ending follows the old one, giving "x-+",
    // while the failure mark goes and kind 2 is posted.
    handler.FinishMissionMessage(slot, 0, failed, true, true);
    EXPECT_EQ(pool.GetRecord(failed)->text2, u"x-+");
    EXPECT_EQ(pool.GetRecord(failed)->month & 0x40, 0);
    EXPECT_EQ(World::GetHaendler(0)->cappedCounter, 1);
    EXPECT_EQ(net.posted.back(), std::make_pair(std::uint8_t{2}, std::uint8_t{0}));

    handler.AppendAmountToMessage(third, 50);
    EXPECT_EQ(pool.GetRecord(third)->text2, u"x") << "only kind 100 takes an amount";
    handler.AppendAmountToMessage(failed, 50);
    EXPECT_EQ(pool.GetRecord(failed)->text2, u"x-+#6118:#5385:50");

    // Replaces the whole second text, unlike the appending call after it, which keeps the "x".
    handler.SetMissionText(slot, failed, 400);
    EXPECT_EQ(pool.GetRecord(failed)->text2, u"four");
    handler.AppendMissionText(slot, third, 400);
    EXPECT_EQ(pool.GetRecord(third)->text2, u"xfour");
    EXPECT_EQ(World::GetHaendler(0)->logBookHead, third);
    EXPECT_EQ(controller.hints.back(), std::make_pair(3u, static_cast<std::uint8_t>(third)));
    handler.AppendMissionText(MissionHandler::None, third, 400);
    EXPECT_EQ(pool.GetRecord(third)->text2, u"xfour") << "no instance, no text";

    // The hint is the local player's only.
    const std::size_t hints = controller.hints.size();
    handler.RefreshMessageHint(foreign);
    EXPECT_EQ(controller.hints.size(), hints);
    NK2dLib::g_pApplication = nullptr;
}

TEST_F(MissionWorldOpsTest, TownChoicesFiguresAndBusinesses)
{
    CStadt& town = *World::GetStadt(0);
    // Gives a post one business and sets the same number of workers on both, because the post
    // keeps its own total beside that of its business.
    const auto staff = [](CKontor& post, std::uint16_t workers)
    {
        post.businesses = std::make_unique<CGewerbe>(0);
        post.businesses->workers = workers;
        post.workers = workers;
    };
    CKontor& player = *World::GetKontor(0, 0, true);
    staff(player, 100);
    town.population = 1000;
    town.stock.amount[19] = 0;
    // 150 % takes all there is.
    EXPECT_EQ(handler.ReduceTownBusinesses(0, 150, 0, 255), 100);
    EXPECT_EQ(player.workers, 0);
    EXPECT_EQ(town.population, 600);
    EXPECT_EQ(town.stock.amount[19], 100000) << "the workers go back to the settlers";
    // Without a trader the players' posts give three tenths, the computer's the rest.
    CKontor& house = *World::GetKontor(1, 0, true);
    staff(player, 100);
    staff(house, 100);
    // Here the fixed amount of 50 applies. Three tenths, 15, come from the player's post, leaving
    // 85, and the other 35 from the computer's, leaving 65.
    EXPECT_EQ(handler.ReduceTownBusinesses(0, 255, 50, 255), 50);
    EXPECT_EQ(player.workers, 85);
    EXPECT_EQ(house.workers, 65);
    // 10 % of 65 is 6.5, which is cut to 6.
    EXPECT_EQ(handler.ReduceTownBusinesses(0, 10, 0, 1), 6) << "the trader's own post";
    EXPECT_EQ(house.workers, 59);
    EXPECT_EQ(handler.ReduceTownBusinesses(1, 10, 0, 255), 0) << "no posts";

    // Towns by their business figure.
    World::GetStadt(1)->population = 10;
    World::GetStadt(2)->population = 5000;
    town.population = 300;
    // The choice may depend on the game time, so several times are tried. The limits leave one
    // town in each case, and the answer must not change.
    for (std::uint32_t t = 1; t < 30; ++t)
    {
        World::SetGameTime(t * 37);
        EXPECT_EQ(handler.FindRandomTown(4, -10, 0, 0, 0), 1);
        const std::int32_t big = handler.FindRandomTown(0, 200, 0, 0, 0);
        EXPECT_EQ(big, 0) << "town 2 is not of nation 0";
    }
    EXPECT_EQ(handler.FindRandomTown(1, 6000, 0, 0, 0), -1);

    // The two worst-supplied of wares 0 to 4.
    MissionInstance* instance =
        Run({{146, {Imm(0), Imm(20), Imm(21), Imm(22), Imm(23)}}, {146, {Imm(9), Imm(24), Imm(25), Imm(26), Imm(27)}}});
    ASSERT_NE(instance, nullptr);
    std::int32_t w1 = 0, f1 = 0, w2 = 0, f2 = 0;
    // The direct call gives the reference for the opcode, which must report the same worst ware;
    // the figure is that ware's first threshold divided by 1000.
    handler.GetTownWorstSupplied(0, w1, f1, w2, f2);
    EXPECT_EQ(instance->variables[20], w1);
    EXPECT_NE(w1, w2);
    EXPECT_EQ(instance->variables[21], town.thresholds[static_cast<std::size_t>(w1)][0] / 1000);
    EXPECT_EQ(instance->variables[24], 0) << "an invalid town writes nothing";
}

TEST_F(MissionWorldOpsTest, SignalsAndFieldsOfLaterRows)
{
    // 187 announces a person to whoever listens.
    const std::uint16_t person = World::AddNPC();
    World::GetNPC(person)->index = person;
    std::vector<std::uint16_t> heard;
    // The connection ends with its scope. It is declared after the list it fills, so it is gone
    // before the list is.
    SigC::ScopedConnection listen = NPCChanged.connect([&](std::uint16_t p) { heard.push_back(p); });
    // 305 changes the spare cannons; 353 and 354 the nation's flag word.
    const std::uint16_t ship = World::AddSchiff(255, 255, SCHIFF_BRIGG);
    const std::uint16_t k = World::AddKonvoi(100, 100, 255, 255, ship, CONVOY_MISSION);
    // 353 sets bits in the nation's flag word and 354 clears them: 0x30 without 0x10 leaves 0x20.
    // The rows with person 999 and nation 9 have no effect and do not end the program.
    MissionInstance* instance = Run({{187, {Imm(person)}},
                                     {187, {Imm(999)}},
                                     {305, {Imm(k), Imm(7)}},
                                     {353, {Imm(1), Imm(0x30)}},
                                     {354, {Imm(1), Imm(0x10)}},
                                     {353, {Imm(9), Imm(0x30)}},
                                     {205, {Imm(20)}}});
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(heard, std::vector<std::uint16_t>{person});
    // The cannons may move from the convoy's store onto its ship, so only the sum of both is
    // fixed.
    EXPECT_EQ(World::GetLiveKonvoi(k)->spareCannons + World::GetSchiff(ship)->cannons, 7) << "seated on the ship";
    EXPECT_EQ(World::GetNation(1)->transportExclusions, 0x20u);
    EXPECT_EQ(instance->variables[20], -1) << "no treasure fleet";

    // 205: the treasure fleet's argument in the landing states only.
    World::SetKind7Chain(k);
    CKonvoi& fleet = *World::GetLiveKonvoi(k);
    fleet.state = LANDUNG;
    fleet.stateCounter = 4;
    instance = Run({{205, {Imm(20)}}});
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->variables[20], 4);
    fleet.state = AUF_SEE;
    instance = Run({{205, {Imm(20)}}});
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->variables[20], -1);
    World::SetKind7Chain(0xFFFF);

    // 338 without a chart of the sea: the straight leg, 3-4-5, travelled as 284 travels a town distance.
    const std::uint16_t distances[9] = {0, 500, 0, 500, 0, 0, 0, 0, 0};
    World::SetTownDistances(distances);
    instance =
        Run({{338, {Imm(0), Imm(0), Imm(300), Imm(400), Imm(2), Imm(20)}}, {284, {Imm(0), Imm(1), Imm(2), Imm(21)}}});
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->variables[20], instance->variables[21]);
    EXPECT_GT(instance->variables[20], 0);
}

// The operations that draw numbers draw the same ones whether or not an interface watches.
TEST_F(MissionWorldOpsTest, DrawsDoNotDependOnTheInterface)
{
    // Builds a fresh world, runs the same drawing operations and collects everything they decided.
    // The two calls differ only in whether a controller exists.
    const auto run = [&](bool withController)
    {
        TearDown();
        SetUp();
        Hideouts({{6, 6}, {25, 37}, {30, 30}});
        // The names in use weigh the next pick.
        CNamensregister::Get().Clear();
        // Constructed only when wanted and destroyed when the run ends, so it cannot affect a
        // later one.
        std::optional<CHintController> controller;
        if (withController)
            controller.emplace();
        SimRandom::GetWorld().Seed(17);
        World::SetGameTime(5000);
        // Later rows take the map and convoy made by earlier ones through variables 20 and 23, so
        // a differing draw early on carries through to the rest.
        MissionInstance* instance =
            Run({{137, {Imm(0), Imm(10), Imm(20)}},
                 {139, {Var(20), Imm(21)}},
                 {140, {Var(20), Imm(1)}},
                 {138, {Imm(0), Imm(22)}},
                 {162, {Imm(1), Imm(0), Imm(0), Imm(SCHIFF_GALEONE), Imm(3), Imm(3), Imm(0), Imm(0xFFFF), Imm(23)}},
                 {164, {Var(23), Imm(SCHIFF_BRIGG), Imm(3), Imm(1), Imm(24)}},
                 {278, {Imm(255), Imm(40), Imm(40), Imm(1), Imm(0xFFFF), Imm(4), Imm(25)}},
                 {348, {Imm(2), Imm(2), Imm(0), Imm(0), Imm(0), Imm(2), Imm(26)}},
                 {161, {Imm(1), Imm(27)}},
                 {176, {Imm(4), Imm(0), Imm(0), Imm(0), Imm(0), Imm(28)}}});
        EXPECT_NE(instance, nullptr);
        std::vector<std::int64_t> seen;
        if (instance != nullptr)
            seen.assign(instance->variables.begin() + 20, instance->variables.begin() + 29);
        const CKonvoi* convoy =
            instance ? World::GetLiveKonvoi(static_cast<std::uint32_t>(instance->variables[23])) : nullptr;
        if (convoy != nullptr)
            seen.insert(seen.end(), convoy->weapons.begin(), convoy->weapons.end());
        // The generator's next number also reveals a surplus draw that changed none of the
        // collected results.
        seen.push_back(SimRandom::GetWorld().Next());
        return seen;
    };
    const std::vector<std::int64_t> quiet = run(false);
    EXPECT_EQ(run(true), quiet);
    // The first value is variable 20. Without this check two runs that both failed to make a map
    // would agree on -1 and pass.
    EXPECT_GE(quiet[0], 0) << "the map was made";
}
