// The battle's ships in the sea scene, the mouse's orders and the arrows, on the recording stand-ins: what the view
// tells the scene's ships at set-up and in every frame, the commands a left click issues, the signal of a right
// drag, and the line lists of the order arrows and the markers of ships out of sight.

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Application.h"
#include "BattleShip.h"
#include "BattleViewRig.h"
#include "BattleViewWorld.h"
#include "CommandRecord.h"
#include "CommandType.h"
#include "Konvoi.h"
#include "NetGame.h"
#include "Options.h"
#include "Rand.h"
#include "RenderData.h"
#include "Schiff.h"
#include "SeaBattle.h"
#include "SituationSoundPlayer.h"
#include "Stadt.h"
#include "World.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace NBattleViewRig;

// One of 256 heading steps in radians: 256 × 0.02454375 is 6.2832, a full turn. Ship headings hold
// such a step in their high byte, so 0x4000 is step 64, a quarter turn.
constexpr float kStep = 0.02454375f;
// Battle y times this factor is depth in the scene. A ship at y 1500 stands at depth 2083.33,
// while x goes over unscaled.
constexpr float kDepth = 1.3888888f;

// Keeps the battle sounds for the tests to read back and answers the other calls with nothing. The
// fixture installs it as the global player, so a sound started inside a drawn frame lands here.
class CHeardSounds : public SituationSoundPlayer
{
public:
    bool PlayScriptMusic(const std::string&) override { return false; }
    void BeginScriptMusic() override {}
    void EndScriptMusic() override {}
    std::int32_t PlayBattleSound(std::uint32_t kind, std::uint32_t volume, std::uint32_t pan) override
    {
        played.push_back({kind, volume, pan});
        return 0;
    }
    void PlayBoardingSound(std::uint32_t) override {}
    // One row a sound in the order kind, volume, pan. Rows gather across frames, so a test that
    // loops over cases clears them itself.
    std::vector<std::array<std::uint32_t, 3>> played;
};

class SeaBattleShipsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        World::Reset();
        // A copy by value, because tests overwrite detailSetting2 in the shared options; TearDown
        // writes the copy back.
        m_options = Options::Get();
        SetNetGame(&m_net);
        m_net.SetLocalTraderIndex(0);
        m_savedApplication = std::exchange(NK2dLib::g_pApplication, &m_application);
        m_savedSounds = std::exchange(g_pSituationSoundPlayer, &m_sounds);
        m_rig = std::make_unique<CBattleViewRig>();
        ShipSelectionOverlays::Get().Activate(-1, 0, 0, 0, 0);
    }
    void TearDown() override
    {
        // The view goes first, while the rig, the application, the sounds and the net game it was
        // working with still exist. Moving this below the resets would run its destructor against
        // objects already gone or swapped out.
        m_view.reset();
        m_rig.reset();
        g_pSituationSoundPlayer = m_savedSounds;
        NK2dLib::g_pApplication = m_savedApplication;
        SetNetGame(nullptr);
        Options::Get() = m_options;
        World::Reset();
        ShipSelectionOverlays::Get().Activate(-1, 0, 0, 0, 0);
    }

    // At the town when town is not 255; the towns up to it have the strength level.
    SeaBattle& MakeBattle(int ships, std::uint8_t town = 255, std::int8_t level = 3)
    {
        // Towns are added until the index exists: town 12 in an empty world makes 13 towns, 0 to
        // 12. Towns already present keep their level, so a test that varies the level resets the
        // world first.
        while (town != 255 && World::GetTownCount() <= town)
        {
            auto* made = new CStadt();
            made->SetStrengthLevel(level);
            World::AddStadt(made);
        }
        SeaBattle& battle = MakeSeaBattle(ships, town);
        for (int s = 0; s < ships; ++s)
        {
            // The battle ship only holds an index; the hull lives in the world's ship record. With
            // a maximum of 100 in 16.16, a test can set a hull of p percent as p << 16.
            CSchiff* record = World::GetLiveSchiff(battle.GetShip(static_cast<std::uint32_t>(s))->shipIndex);
            record->maxHull = 100 << 16;
            record->hull = 100 << 16;
        }
        return battle;
    }
    // Creates the view on first use, so that a test can set options, display size and world
    // beforehand. After m_view.reset() the next call makes a new view without the drag, zoom or
    // battle of the former one.
    CSeaBattleView& View()
    {
        if (!m_view)
        {
            m_view = std::make_unique<CSeaBattleView>("SeaBattleView", nullptr, -1);
            m_view->SetVisible(true);
        }
        return *m_view;
    }
    void Show(const SeaBattle& battle)
    {
        // Taking the battle registers its ships and so records calls of its own. These are dropped
        // below, which leaves a later check with the calls of the drawn frames. The assertion
        // returns from this helper only, not from the test that called it.
        ASSERT_TRUE(View().SetBattle(battle.battleIndex));
        m_rig->facade.ships.calls.clear();
        m_rig->log.clear();
    }
    void Draw()
    {
        // A new context for each frame on the rig's two renderers; what is drawn adds to their
        // lists, which are not emptied here.
        NK2dLib::CRenderData context(&m_rig->renderer2D, m_rig->renderer3D.get(), nullptr, 0, 0);
        View().DrawScene(&context);
    }
    std::vector<SSceneCall> Calls(std::uint32_t key) const { return m_rig->facade.ships.CallsOf(key); }

    CViewNetGame m_net;
    CBattleViewApplication m_application;
    CHeardSounds m_sounds;
    Options m_options;
    NK2dLib::CApplication* m_savedApplication = nullptr;
    SituationSoundPlayer* m_savedSounds = nullptr;
    std::unique_ptr<CBattleViewRig> m_rig;
    std::unique_ptr<CSeaBattleView> m_view;
};

// Writes one line a call with operation, key and values, used as the message of a failed count so
// that the surplus or absent call can be seen.
std::string Describe(const std::vector<SSceneCall>& calls)
{
    std::string text;
    for (const SSceneCall& call : calls)
    {
        text += call.op + " " + std::to_string(call.key);
        for (double value : call.values)
            text += " " + std::to_string(value);
        text += "\n";
    }
    return text;
}

// The values of the calls of one operation, one row a call.
std::vector<std::vector<double>> ValuesOf(const std::vector<SSceneCall>& calls, const std::string& op)
{
    // The key is dropped and the order of the calls kept. An operation that was not called gives
    // an empty list, which is how the tests check that something did not happen.
    std::vector<std::vector<double>> values;
    for (const SSceneCall& call : calls)
        if (call.op == op)
            values.push_back(call.values);
    return values;
}

// The sizes are asserted first, because the loop indexes both lists by the expected size; on a
// mismatch the helper returns before the loop.
void ExpectNear(const std::vector<double>& expected, const std::vector<double>& actual, double tolerance = 1e-4)
{
    ASSERT_EQ(expected.size(), actual.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(expected[i], actual[i], tolerance) << "value " << i;
}

// ---------------------------------------------------------------------------------------------------------------
// Scene loading and registration

TEST_F(SeaBattleShipsTest, ATownsStrengthGivesItsTowersAndTheTownNumberItsCoastPatterns)
{
    // Indexed by strength level. Levels 0 and 1 share the mask 0x4, and each further level adds
    // one bit: level 2 adds 0x8, level 3 adds 0x80. From level 1 on the number of set bits equals
    // the level.
    const std::uint32_t masks[] = {0x4, 0x4, 0xC, 0x8C, 0x9C, 0x19C, 0x1BC, 0x3BC, 0x3FC, 0x7FC, 0x7FD};
    for (std::int8_t level = 0; level <= 10; ++level)
    {
        SCOPED_TRACE(int(level));
        m_view.reset();
        World::Reset();
        SeaBattle& battle = MakeBattle(1, 0, level);
        // 77 marks entries that SetBattle leaves alone. At level 3 the keys must read 0, 1, 2 and
        // then seven times 77.
        battle.towerKeys.fill(77);
        ASSERT_TRUE(View().SetBattle(battle.battleIndex));
        char expected[64];
        std::snprintf(expected, sizeof expected, "ships.LoadScene 01010101 %X", masks[level]);
        EXPECT_NE(m_rig->log.end(), std::find(m_rig->log.begin(), m_rig->log.end(), expected));
        // Level 0 still gets one tower, in line with its mask being that of level 1.
        const int towers = level == 0 ? 1 : level;
        for (int k = 0; k < 10; ++k)
            EXPECT_EQ(k < towers ? k : 77, battle.towerKeys[static_cast<std::size_t>(k)]) << k;
    }
    m_view.reset();
    World::Reset();
    // The level is the default 3, so the mask is 8C as in the table above; the pattern digits
    // alone change with the town number.
    SeaBattle& twelve = MakeBattle(1, 12);
    ASSERT_TRUE(View().SetBattle(twelve.battleIndex));
    EXPECT_NE(m_rig->log.end(), std::find(m_rig->log.begin(), m_rig->log.end(), "ships.LoadScene 02020403 8C"));
}

TEST_F(SeaBattleShipsTest, TheCoastStandsByTheTownsDirectionAndTheOpenSeasOutOfSight)
{
    for (std::uint8_t d = 0; d < 8; ++d)
    {
        SCOPED_TRACE(int(d));
        m_view.reset();
        World::Reset();
        m_rig->facade.ships.calls.clear();
        // The direction is the low three bits. The higher bits of 0xA8 are set on purpose: a view
        // that used the whole byte would miss the eight places below.
        m_net.side = static_cast<std::uint8_t>(0xA8 | d);
        SeaBattle& battle = MakeBattle(0, 0);
        ASSERT_TRUE(View().SetBattle(battle.battleIndex));
        const float x = 4000.0f;
        // With x = 4000, q is 1025.64 and m is -100. Direction 1 then stands at (1025.64,
        // 1424.51), direction 2 at (600, 2000) and direction 6 at (3400, 2000).
        const float q = x * 0.25641024f;
        const float m = (x - 4200.0f) * 0.5f;
        const float places[8][2] = {{2000.0f, 700.0f},      {q, q * kDepth},          {m + 700.0f, 2000.0f},
                                    {q, (x - q) * kDepth},  {2000.0f, x * kDepth - 700.0f}, {x - q, (x - q) * kDepth},
                                    {m + 3500.0f, 2000.0f}, {x - q, q * kDepth}};
        // A battle without ships places the coast and nothing else.
        const std::vector<SSceneCall>& calls = m_rig->facade.ships.calls;
        ASSERT_EQ(1u, calls.size()) << Describe(calls);
        EXPECT_EQ("SetShipPose", calls[0].op);
        EXPECT_EQ(99u, calls[0].key);
        // The coast turns an eighth for each direction, on top of a half turn: direction 2 gives
        // 1.5708 + 3.14159 = 4.7124.
        ExpectNear({places[d][0], 0.0, places[d][1], float(d) * 0.7853975f + 3.14159f, 0.0}, calls[0].values);
    }
    m_view.reset();
    World::Reset();
    m_rig->facade.ships.calls.clear();
    SeaBattle& sea = MakeBattle(0);
    ASSERT_TRUE(View().SetBattle(sea.battleIndex));
    ASSERT_EQ(1u, m_rig->facade.ships.calls.size());
    EXPECT_EQ(99u, m_rig->facade.ships.calls[0].key);
    // Without a town the coast object is still placed, far outside the battle area and unturned,
    // so a coast left from an earlier battle cannot stay in the picture.
    ExpectNear({-8000.0, 0.0, -8000.0, 0.0, 0.0}, m_rig->facade.ships.calls[0].values);
}

TEST_F(SeaBattleShipsTest, RegistrationAddsEachShipWithItsSideCannonsHeadingAndSailors)
{
    struct SCase
    {
        bool town;
        std::uint8_t detail;
        std::uint32_t key;
    };
    // On the open sea the key of an added ship is its slot with 0x8000 set, so slot 1 gives
    // 0x8001; at a town it is the plain slot. The detail setting leaves the key alone and decides
    // about the sailors.
    const SCase cases[] = {{false, 2, 0x8001}, {true, 2, 1}, {false, 1, 0x8001}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.town ? "town" : "open sea") + " detail " + std::to_string(c.detail));
        m_view.reset();
        World::Reset();
        m_rig->facade.ships.calls.clear();
        Options::Get().detailSetting2 = c.detail;
        SeaBattle& battle = MakeBattle(2, c.town ? 0 : 255);
        BattleShip& ship = *battle.GetShip(1);
        World::GetLiveSchiff(ship.shipIndex)->type = SCHIFF_PINASSE;
        ship.side = 1;
        // Six gun bits over the two sides. They reach AddShip inverted in one word: six low bits
        // cleared in 0xFFFFFFC0, the rest set.
        ship.gunMask = {0xF, 0x3};
        ship.heading = 0x4000;
        ship.speed = 0x18000;
        ship.SetPosition(2000, 1500, 64);
        ASSERT_TRUE(View().SetBattle(battle.battleIndex));
        const std::vector<SSceneCall> added = m_rig->facade.ships.CallsNamed("AddShip");
        ASSERT_EQ(2u, added.size());
        EXPECT_EQ(c.key, added[1].key);
        const CKonvoi* konvoi = World::GetLiveKonvoi(World::GetLiveSchiff(ship.shipIndex)->convoy);
        // AddShip gets the depth cut to a whole number, 2083, whereas the pose below keeps
        // 2083.33. Both are checked because the two calls treat the same position differently.
        ExpectNear({0.0, 2000.0, std::trunc(1500.0f * kDepth), double(konvoi->GetOwnerFlag()), 0xFFFFFFC0u,
                    0xFFFFFFFFu},
                   added[1].values);
        const auto poses = ValuesOf(Calls(1), "SetShipPose");
        ASSERT_EQ(1u, poses.size());
        // Heading 0x4000 is step 64, and the scene turns the other way round: 256 - 64 = 192
        // steps. The speed 0x18000 is 1.5 in 16.16.
        ExpectNear({2000.0, 0.0, 1500.0f * kDepth, 192.0f * kStep, 1.5}, poses[0], 1e-3);
        ExpectNear({double(konvoi->GetNation())}, ValuesOf(Calls(1), "SetShipAnimValueC").at(0));
        const auto sailors = ValuesOf(Calls(1), "SetupSailors");
        // Sailors are set up at detail 2 and left out altogether at detail 1.
        if (c.detail == 2)
        {
            ASSERT_EQ(1u, sailors.size());
            ExpectNear({4.0, 0.0}, sailors[0]);
        }
        else
            EXPECT_TRUE(sailors.empty());
    }
}

TEST_F(SeaBattleShipsTest, AShipWhoseWorldShipIsGoneOrOfNoKnownTypeIsParkedAndReadsNoTable)
{
    SeaBattle& battle = MakeBattle(3);
    // Slot 1 keeps its index but the world no longer has a ship for it, and slot 2 gets a type
    // outside the known ones. Both must be caught before the type is used to look anything up.
    World::DetachSchiff(static_cast<std::uint16_t>(battle.GetShip(1)->shipIndex));
    World::GetLiveSchiff(battle.GetShip(2)->shipIndex)->type = 14;
    ASSERT_TRUE(View().SetBattle(battle.battleIndex));
    for (std::uint32_t slot : {1u, 2u})
    {
        SCOPED_TRACE(slot);
        const auto calls = Calls(slot);
        ASSERT_EQ(1u, calls.size()) << Describe(calls);
        // The single call places the ship at 15000 in both directions, out of sight. No other
        // set-up call may be recorded under the slot.
        ExpectNear({15000.0, 0.0, 15000.0, 0.0, 0.0}, calls[0].values);
    }
    m_rig->facade.ships.calls.clear();
    Draw();
    for (std::uint32_t slot : {1u, 2u})
    {
        SCOPED_TRACE(slot);
        const auto calls = Calls(slot);
        // A parked ship is still placed and still reports its lag in each frame, but nothing that
        // depends on its record or type comes between the two calls.
        ASSERT_EQ(2u, calls.size()) << Describe(calls);
        EXPECT_EQ("SetShipPose", calls[0].op);
        EXPECT_EQ("SetShipLag", calls[1].op);
    }
    // The normal ship in slot 0 shows that the frame was drawn in full and that the short lists
    // above come from parking.
    EXPECT_GT(Calls(0).size(), 20u);
}

// ---------------------------------------------------------------------------------------------------------------
// Every frame

TEST_F(SeaBattleShipsTest, EachFrameCopiesAShipsStateIntoTheScene)
{
    // A case changes the ship in slot 1, its world record or the battle before the view takes it,
    // and then checks the calls recorded under key 1 in one frame.
    struct SCase
    {
        const char* name;
        std::function<void(BattleShip&, CSchiff&, SeaBattle&)> set;
        std::function<void(const std::vector<SSceneCall>&)> check;
    };
    // Asks for exactly as many calls of the operation as rows given, so a repeated call fails as
    // well as a wrong value. Other operations are ignored.
    const auto only = [](const char* op, std::vector<std::vector<double>> expected)
    {
        return [op, expected](const std::vector<SSceneCall>& calls)
        {
            const auto values = ValuesOf(calls, op);
            ASSERT_EQ(expected.size(), values.size()) << op << "\n" << Describe(calls);
            for (std::size_t i = 0; i < expected.size(); ++i)
                ExpectNear(expected[i], values[i], 1e-3);
        };
    };
    const auto parked = [](const std::vector<SSceneCall>& calls)
    {
        ASSERT_EQ(2u, calls.size()) << Describe(calls);
        ExpectNear({15000.0, 0.0, 15000.0, 0.0, 0.0}, calls[0].values);
        EXPECT_EQ("SetShipLag", calls[1].op);
    };
    // The 13 parts numbered 0 to 12 all get the same value. Sail 201 must give 2.0; 2.01 would
    // fail the tolerance of 1e-4, so the fraction is dropped.
    const auto sails = [](double v)
    {
        return [v](const std::vector<SSceneCall>& calls)
        {
            const auto values = ValuesOf(calls, "SetShipParamA");
            ASSERT_EQ(13u, values.size());
            for (std::size_t k = 0; k < 13; ++k)
                ExpectNear({double(k), v}, values[k]);
        };
    };
    // A frigate: 14 cannons a side.
    const auto cannons = [](std::vector<std::pair<int, double>> expected)
    {
        return [expected](const std::vector<SSceneCall>& calls)
        {
            const auto values = ValuesOf(calls, "SetCannonValue");
            ASSERT_EQ(28u, values.size());
            for (const auto& [index, value] : expected)
            {
                const auto found = std::find_if(values.begin(), values.end(),
                                                [key = index](const std::vector<double>& v) { return v[0] == key; });
                ASSERT_NE(values.end(), found) << index;
                EXPECT_NEAR(value, (*found)[1], 1e-3) << "cannon " << index;
            }
        };
    };
    // MakeBattle sets the maximum to 100 in 16.16, so this value is the percentage itself.
    const auto hull = [](std::int32_t percent) { return [percent](BattleShip&, CSchiff& w, SeaBattle&) {
        w.hull = percent << 16; }; };
    // An empty fire list means that SetFireCount is not called at all, which differs from a call
    // with 0.
    const auto look = [](std::int32_t texture, std::vector<std::vector<double>> fire)
    {
        return [texture, fire](const std::vector<SSceneCall>& calls)
        {
            ASSERT_EQ(1u, ValuesOf(calls, "SetHullTexture").size());
            EXPECT_EQ(texture, ValuesOf(calls, "SetHullTexture")[0][0]);
            EXPECT_EQ(fire, ValuesOf(calls, "SetFireCount"));
        };
    };
    const auto level = [](std::int32_t value, std::int32_t expected)
    {
        // The sail level falls with the points: 76 × 18 = 1368 still gives level 0, 75 × 18 = 1350
        // gives level 1, and no points give level 4. Level 4 is also the state in which SinkShip
        // is called.
        return SCase{"level", [value](BattleShip& s, CSchiff&, SeaBattle&) { s.sailPoints = value * 18; },
                     [expected](const std::vector<SSceneCall>& calls)
                     {
                         ASSERT_EQ(1u, ValuesOf(calls, "SetSailLevel").size());
                         EXPECT_EQ(expected, ValuesOf(calls, "SetSailLevel")[0][0]);
                         EXPECT_EQ(expected == 4 ? 1u : 0u, ValuesOf(calls, "SinkShip").size());
                     }};
    };
    // Some traced values: heading 0x4080 is step 64.5, so the pose turns 191.5 steps, but heading
    // 0 must give 0 and not a full turn of 256. Speed is taken against 0x20000 and capped at 1, so
    // 0x8000 gives 0.25. While guns run out, the value is the step counter over 35, up to 4.8 at
    // step 168; a cannon without its mask bit stays at 0.
    const SCase cases[] = {
        {"gone", [](BattleShip& s, CSchiff&, SeaBattle&) { s.flags = BATTLESHIP_GONE; }, parked},
        {"left", [](BattleShip& s, CSchiff&, SeaBattle&) { s.sinkProgress = 0xFA; }, parked},
        {"gone but captured", [](BattleShip& s, CSchiff&, SeaBattle&) { s.flags = BATTLESHIP_GONE | BATTLESHIP_CAPTURED; },
         [](const std::vector<SSceneCall>& calls) { EXPECT_GT(calls.size(), 40u); }},
        {"placement", [](BattleShip& s, CSchiff&, SeaBattle&) { s.SetPosition(1234, 2345, 0); s.heading = 0x4080; },
         only("SetShipPose", {{1234.0, 0.0, 2345.0f * kDepth, (256.0f - 64.5f) * kStep, 0.0}})},
        {"heading 0", [](BattleShip& s, CSchiff&, SeaBattle&) { s.heading = 0; },
         [](const std::vector<SSceneCall>& calls) { EXPECT_EQ(0.0, ValuesOf(calls, "SetShipPose")[0][3]); }},
        {"sails 100", [](BattleShip& s, CSchiff&, SeaBattle&) { s.sail = 100; }, sails(1.0)},
        {"sails 201", [](BattleShip& s, CSchiff&, SeaBattle&) { s.sail = 201; }, sails(2.0)},
        {"heel", [](BattleShip& s, CSchiff&, SeaBattle&) { s.heel = 4096; }, only("SetShipAnimValueA", {{1.0}})},
        {"heel back", [](BattleShip& s, CSchiff&, SeaBattle&) { s.heel = -2048; }, only("SetShipAnimValueA", {{-0.5}})},
        {"full speed", [](BattleShip& s, CSchiff&, SeaBattle&) { s.speed = 0x20000; }, only("SetShipAnimValueD", {{1.0}})},
        {"above full speed", [](BattleShip& s, CSchiff&, SeaBattle&) { s.speed = 0x50000; },
         only("SetShipAnimValueD", {{1.0}})},
        {"quarter speed", [](BattleShip& s, CSchiff&, SeaBattle&) { s.speed = 0x8000; }, only("SetShipAnimValueD", {{0.25}})},
        {"run out at 35", [](BattleShip& s, CSchiff&, SeaBattle& b) { s.gunMask = {0x1, 0x2}; b.stepCounter = 35; },
         cannons({{15, 1.0}, {16, 0.0}, {1, 0.0}, {2, 1.0}})},
        {"run out at 167", [](BattleShip& s, CSchiff&, SeaBattle& b) { s.gunMask = {0x1, 0}; b.stepCounter = 167; },
         cannons({{15, 167.0 / 35.0}})},
        {"loaded", [](BattleShip& s, CSchiff&, SeaBattle& b) { s.gunMask = {0x1, 0x1}; s.reload = {0, 0}; b.stepCounter = 168; },
         cannons({{15, 4.8}, {1, 4.8}})},
        // R = 50, B = 40: cannon 1 has c = 10 and R − c = 40; cannon 12 has c = −1.
        {"recoil", [](BattleShip& s, CSchiff&, SeaBattle& b) { s.gunMask = {0x801, 0x801}; s.reload = {50, 50};
             // The number c is reload minus reloadStart minus the cannon's bit: 50 - 40 - 0 = 10
             // for bit 0 and 50 - 40 - 11 = -1 for bit 11. A negative c leaves the cannon run out
             // at 4.8; otherwise it is drawn in by 0.05 × (R - c), here to 2.8.
             s.reloadStart = {40, 40}; b.stepCounter = 300; },
         cannons({{15, 4.8 - 0.05 * 40}, {26, 4.8}, {1, 4.8 - 0.05 * 40}, {12, 4.8}, {2, 0.0}})},
        {"long recoil", [](BattleShip& s, CSchiff&, SeaBattle& b) { s.gunMask = {0x1, 0}; s.reload = {200, 0};
             // Here c equals the whole reload of 200, so R - c is 0 and the cannon has not moved
             // back yet.
             s.reloadStart = {0, 0}; b.stepCounter = 300; },
         cannons({{15, 4.8}})},
        {"long recoil held", [](BattleShip& s, CSchiff&, SeaBattle& b) { s.gunMask = {0x1, 0}; s.reload = {200, 0};
             // R - c would be 100, but the way back is capped at 96. 0.05 × 96 is 4.8, so the
             // cannon ends at 0 and does not go below it.
             s.reloadStart = {100, 0}; b.stepCounter = 300; },
         cannons({{15, 4.8 - 0.05 * 96}})},
        {"whole", hull(100), look(0, {})},
        {"76 %", hull(76), look(1, {})},
        {"56 %", hull(56), look(2, {{1.0}})},
        {"11 %", hull(11), look(4, {{7.0}})},
        {"10 %", hull(10), look(4, {{8.0}})},
        {"0 %", hull(0), look(4, {{9.0}})},
        {"below nothing", hull(-5), look(4, {{9.0}})},
        level(76, 0), level(75, 1), level(1, 3), level(0, 4),
        {"no maximum", [](BattleShip& s, CSchiff& w, SeaBattle&) { w.maxHull = 0; s.sailPoints = 0; },
         [](const std::vector<SSceneCall>& calls)
         {
             // With a maximum of 0 there is no percentage to form. The four operations are then
             // skipped, even though sailPoints of 0 would otherwise give level 4 and sink the
             // ship.
             for (const char* op : {"SetHullTexture", "SetFireCount", "SetSailLevel", "SinkShip"})
                 EXPECT_TRUE(ValuesOf(calls, op).empty()) << op;
         }},
        {"parameter B", [](BattleShip& s, CSchiff&, SeaBattle&) { s.wreckTimer = 64; },
         only("SetShipParamB", {{0.0, 0.25}, {1.0, 0.25}, {2.0, 0.25}})},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_view.reset();
        World::Reset();
        SeaBattle& battle = MakeBattle(2);
        // Set before the case runs, so that the gun cases can put their own step in its place.
        battle.stepCounter = 60;
        BattleShip& ship = *battle.GetShip(1);
        // The change comes before Show, so registration sees it as well as the frame.
        c.set(ship, *World::GetLiveSchiff(ship.shipIndex), battle);
        Show(battle);
        Draw();
        c.check(Calls(1));
    }
}

TEST_F(SeaBattleShipsTest, ALargeShipNearFullHullKeepsItsWholeLook)
{
    // 2000 hull points in 16.16: a hundred times it passes 2^31.
    SeaBattle& battle = MakeBattle(1);
    CSchiff& record = *World::GetLiveSchiff(battle.GetShip(0)->shipIndex);
    record.maxHull = 2000 << 16;
    // 1990 << 16 is 130,416,640, which fits 32 bits, but times 100 it is 13,041,664,000. The
    // percentage needs wider arithmetic; a wrapped product would make a ship at 99.5 % look
    // damaged.
    record.hull = 1990 << 16;
    Show(battle);
    Draw();
    const auto calls = Calls(0);
    EXPECT_EQ((std::vector<std::vector<double>>{{0.0}}), ValuesOf(calls, "SetHullTexture"));
    EXPECT_TRUE(ValuesOf(calls, "SetFireCount").empty());
}

TEST_F(SeaBattleShipsTest, TowersBurnAtTheirFireSpotsByTheirOwnBands)
{
    // The pairs sit on both sides of the steps: 86 gives no fire and 85 gives 1, 79 gives 1 and 78
    // gives 2. Towers burn harder than ships at the same percentage: at 30 % a tower already has
    // 9, which a ship reaches at 0 %.
    const std::pair<std::int32_t, double> bands[] = {{86, 0}, {85, 1}, {79, 1}, {78, 2}, {51, 5}, {50, 6},
                                                     {44, 6}, {43, 8}, {31, 8}, {30, 9}, {0, 9}};
    for (const auto& [percent, fire] : bands)
    {
        SCOPED_TRACE(percent);
        m_view.reset();
        World::Reset();
        SeaBattle& battle = MakeBattle(3, 0);
        battle.stepCounter = 60;
        CSchiff& tower = *World::GetLiveSchiff(battle.GetShip(2)->shipIndex);
        // The type has to be set before Show, because registration decides from it whether a ship
        // is added to the scene.
        tower.type = SCHIFF_KANONENTURM;
        // The maximum is 100 << 16, so the division leaves no remainder and the percentage is
        // exact at the band limits. The product stays within 32 bits: 86 × 6,553,600 is
        // 563,609,600.
        tower.hull = percent * tower.maxHull / 100;
        // The rig outlives the loop's views, so without this the count of added ships would grow
        // from band to band.
        m_rig->facade.ships.added.clear();
        Show(battle);
        // A tower is no ship of the scene.
        EXPECT_EQ(2u, m_rig->facade.ships.added.size());
        m_rig->facade.ships.calls.clear();
        Draw();
        EXPECT_TRUE(ValuesOf(Calls(2), "SetFireCount").empty());
        // The fire of a tower goes to key 100 + slot, so slot 2 burns under 102, and nothing may
        // be recorded for it under key 2.
        const auto fires = ValuesOf(Calls(102), "SetFireCount");
        if (fire == 0)
            EXPECT_TRUE(fires.empty());
        else
            EXPECT_EQ((std::vector<std::vector<double>>{{fire}}), fires);
    }
}

TEST_F(SeaBattleShipsTest, ASinkingShipStartsOnceWithItsSoundAndLeavesOneWreck)
{
    struct SCase
    {
        const char* name;
        bool town;
        std::uint8_t detail;
        std::uint8_t type;
        bool wreck;
    };
    // A wreck needs the open sea, detail 2 and a ship that is not a boat. Each later case breaks
    // one of these conditions, while the sinking and its sound must take place in all four.
    const SCase cases[] = {{"open sea", false, 2, SCHIFF_FREGATTE, true},
                           {"town", true, 2, SCHIFF_FREGATTE, false},
                           {"detail 1", false, 1, SCHIFF_FREGATTE, false},
                           {"a boat", false, 2, SCHIFF_RETTUNGSBOOT, false}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_view.reset();
        World::Reset();
        m_sounds.played.clear();
        Options::Get().detailSetting2 = c.detail;
        SeaBattle& battle = MakeBattle(3, c.town ? 0 : 255);
        battle.stepCounter = 60;
        BattleShip& ship = *battle.GetShip(1);
        World::GetLiveSchiff(ship.shipIndex)->type = c.type;
        ship.sailPoints = 0;
        ship.sinkProgress = 10;
        ship.SetPosition(3000, 2000, 0);
        Show(battle);
        // The wreck's heading is the first random number drawn in the frame. The test seeds, takes
        // that number for itself and seeds again, so the view draws the same one. Another Rand
        // call placed before it in the frame would break the comparison.
        NWin32::SRand(7);
        const int heading = NWin32::Rand() & 0xFF;
        NWin32::SRand(7);
        // The sound is measured from the view centre of the frame before.
        const auto volume = static_cast<std::uint32_t>(battle.GetVolume(3000, 2000));
        const auto pan = static_cast<std::uint32_t>(battle.GetPan(3000));
        Draw();
        const auto calls = Calls(1);
        EXPECT_EQ(1u, ValuesOf(calls, "SinkShip").size());
        // The frame sets this mark in the ship itself. It is what a later frame can go by to leave
        // out the call, the sound and the wreck.
        EXPECT_EQ(1u, ship.sailsGoneShown);
        ASSERT_EQ(1u, m_sounds.played.size());
        EXPECT_EQ(39u, m_sounds.played[0][0]);
        EXPECT_EQ(volume, m_sounds.played[0][1]);
        EXPECT_EQ(pan, m_sounds.played[0][2]);
        // The tilt is the sinking progress times 0.02, so 10 gives 0.2; slot 1 is odd and leans to
        // the positive side.
        ExpectNear({10 * 0.02}, ValuesOf(calls, "SetShipAnimValueB").at(0));
        // The wreck is a scene object of its own, kept apart from the ship's key 1, so the two
        // lists of calls do not mix.
        const std::uint32_t wreckKey = 0x40000000u + 3 + 1;
        const auto wreck = Calls(wreckKey);
        if (c.wreck)
        {
            // First the object is added, with the depth cut to 2777, then it is placed at the
            // uncut 2777.78 with the random heading.
            ASSERT_EQ(2u, wreck.size()) << Describe(wreck);
            ExpectNear({12.0, 3000.0, std::trunc(2000.0f * kDepth), 0.0, 0.0, 0.0}, wreck[0].values);
            ExpectNear({3000.0, 0.0, 2000.0f * kDepth, float(heading) * kStep, 0.1}, wreck[1].values, 1e-3);
        }
        else
            EXPECT_TRUE(wreck.empty()) << Describe(wreck);

        // The second frame must find the sinking already started. The ship is moved in between to
        // show that a new position does not bring a second wreck or sound.
        m_rig->facade.ships.calls.clear();
        ship.SetPosition(3100, 2000, 0);
        Draw();
        EXPECT_TRUE(ValuesOf(Calls(1), "SinkShip").empty());
        EXPECT_EQ(1u, m_sounds.played.size());
        EXPECT_TRUE(m_rig->facade.ships.CallsNamed("AddShip").empty());
    }
}

TEST_F(SeaBattleShipsTest, TheSinkingTiltLeansBySlotParityAndEveryShipReportsAfterTheTransform)
{
    SeaBattle& battle = MakeBattle(4);
    battle.stepCounter = 60;
    // 50 × 0.02 is exactly 1, so the expected tilt is plain: -1 for slots 0 and 2, 1 for slots 1
    // and 3.
    for (std::uint32_t slot = 0; slot < 4; ++slot)
        battle.GetShip(slot)->sinkProgress = 50;
    Show(battle);
    Draw();
    for (std::uint32_t slot = 0; slot < 4; ++slot)
        ExpectNear({(slot & 1) != 0 ? 1.0 : -1.0}, ValuesOf(Calls(slot), "SetShipAnimValueB").at(0));
    const std::vector<SSceneCall>& calls = m_rig->facade.ships.calls;
    std::vector<std::uint32_t> lags;
    for (const SSceneCall& call : calls)
        if (call.op == "SetShipLag")
        {
            lags.push_back(call.key);
            EXPECT_EQ(0.0, call.values[0]);
        }
    // Comparing the whole list checks that each slot reports once and in slot order.
    EXPECT_EQ((std::vector<std::uint32_t>{0, 1, 2, 3}), lags);
    // The lags come last, after every ship's own calls.
    EXPECT_EQ("SetShipLag", calls[calls.size() - 4].op);
}

// ---------------------------------------------------------------------------------------------------------------
// Mouse input

TEST_F(SeaBattleShipsTest, MouseCodesIssueFireOrdersAndEmitTheDragPoints)
{
    // The codes are 0 and 1 for the left button's press and release, 2 and 3 for the right one's;
    // 255 is a move, and an unknown code such as 77 is treated as one. The last two fields are the
    // button states after the final code.
    struct SCase
    {
        const char* name;
        bool running;
        std::vector<std::uint32_t> selected;
        std::vector<std::uint32_t> codes;
        std::vector<std::uint32_t> fired;
        int signals;
        bool left;
        bool drag;
    };
    // The left press gives the fire order, not the release, and it does so during a right drag
    // too. A drag signals once at the right press and once for each following event while it
    // lasts, but not at the release. While the left button is held, a right press starts no drag.
    const SCase cases[] = {
        {"left press while running", true, {0, 2}, {0}, {0, 2}, 0, true, false},
        {"left press without a selection", true, {}, {0}, {}, 0, true, false},
        {"left press while paused", false, {0}, {0}, {}, 0, true, false},
        {"left click", true, {1}, {0, 1}, {1}, 0, false, false},
        {"right click", true, {}, {2, 3}, {}, 1, false, false},
        {"right drag", true, {}, {2, 255, 255}, {}, 3, false, true},
        {"an unknown code moves", true, {}, {2, 77}, {}, 2, false, true},
        {"a left press while dragging", true, {1}, {2, 0}, {1}, 2, true, true},
        {"a right press while the left is held", true, {}, {0, 2, 255, 3}, {}, 0, true, false},
        {"a release without a drag", true, {}, {3}, {}, 0, false, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_view.reset();
        World::Reset();
        m_net.Run(c.running);
        // Empties the command list, since the net game is shared by the cases and commands of an
        // earlier one would be counted here.
        m_net.TakeCommands();
        SeaBattle& battle = MakeBattle(3);
        for (std::uint32_t slot : c.selected)
            battle.GetShip(slot)->selectedLocal = 1;
        Show(battle);
        int signals = 0;
        std::vector<NK2dLib::CScreenPoint> points;
        View().pointSignal.connect(
            [&](NK2dLib::CScreenPoint point, std::uint32_t code)
            {
                ++signals;
                points.push_back(point);
                // The code is 2 at each signal, whichever event caused it, so a receiver cannot
                // tell the press from a move by it.
                EXPECT_EQ(2u, code);
                return 0;
            });
        // Each event has its own x, which lets the last check show that the mouse position follows
        // the final event, even one that gave no order or signal.
        for (std::size_t i = 0; i < c.codes.size(); ++i)
            View().OnMouse(NK2dLib::CScreenPoint(100 + static_cast<int>(i), 200), c.codes[i]);
        std::vector<std::uint32_t> fired;
        for (const CommandRecord& command : m_net.TakeCommands())
        {
            EXPECT_EQ(static_cast<std::uint32_t>(CmdBattleShipFire), command.type);
            EXPECT_EQ(battle.battleIndex, command.a1);
            EXPECT_EQ(0u, command.a3);
            EXPECT_EQ(0u, command.a4);
            // a2 carries the ship's slot, one command for each selected ship. The comparison below
            // also fixes their order, rising by slot.
            fired.push_back(command.a2);
        }
        EXPECT_EQ(c.fired, fired);
        EXPECT_EQ(c.signals, signals);
        EXPECT_EQ(c.left, View().IsLeftButtonDown());
        EXPECT_EQ(c.drag, View().IsRightDragging());
        EXPECT_EQ(100 + static_cast<int>(c.codes.size()) - 1, View().GetMousePosition().x);
    }
}
// ---------------------------------------------------------------------------------------------------------------
// Order arrows and off-screen markers

// The arrow of the formulas: origin O, pointing at T, with the four lengths.
std::vector<POINT> Arrow(float ox, float oy, float tx, float ty, float a, float b, float h, float l)
{
    // The angle points from T back to O, hence the minus signs below. From (0, 0) to (10, 0) phi
    // is pi, so forward becomes (1, 0), towards T.
    const float phi = std::atan2(oy - ty, ox - tx);
    const auto at = [&](float side, float forward)
    {
        // The cast cuts towards zero and does not round. The comparison is exact, so the order of
        // the float operations matters here.
        return POINT{static_cast<LONG>(ox + forward * -std::cos(phi) + side * -std::sin(phi)),
                     static_cast<LONG>(oy + forward * -std::sin(phi) + side * std::cos(phi))};
    };
    const float neck = l - h;
    return {at(a, 0.0f),      at(-a, 0.0f),    at(-a, neck), at(-a, 0.0f), at(a, neck), at(a, 0.0f), at(-b, neck),
            at(-a, neck),     at(b, neck),     at(a, neck),  at(-b, neck), at(0.0f, l), at(b, neck), at(0.0f, l)};
}

// Turns the points into text, so that two lists compare in one step and a failure prints both in
// full.
std::string Points(const std::vector<POINT>& points)
{
    std::string text;
    for (const POINT& p : points)
        text += "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ") ";
    return text;
}

class SeaBattleArrowsTest : public SeaBattleShipsTest
{
protected:
    // The local trader's ship at slot 0 in the middle of the open sea, steered by the player's side 0.
    SeaBattle& MakeSteeredBattle(int ships)
    {
        SeaBattle& battle = MakeBattle(ships);
        // Past the first two ticks, so the markers of ships out of sight are already drawn; a test
        // that needs the waiting time sets the counter itself.
        battle.stepCounter = 60;
        battle.firstParty = 0;
        battle.choice = {1, 0};
        for (int s = 0; s < ships; ++s)
        {
            battle.GetShip(static_cast<std::uint32_t>(s))->side = 0;
            // All ships share one spot in view of each other, so no marker is drawn until a test
            // moves one away.
            battle.GetShip(static_cast<std::uint32_t>(s))->SetPosition(4000, 4000, 0);
        }
        return battle;
    }
    const std::vector<std::vector<POINT>>& Lines() const { return m_rig->renderer2D.lines; }
    // Lines and colours are kept in two lists that match by index, so they must be emptied
    // together.
    void ClearLines()
    {
        m_rig->renderer2D.lines.clear();
        m_rig->renderer2D.lineColours.clear();
    }
};

TEST_F(SeaBattleArrowsTest, AnOrderArrowRunsFromTheShipTowardsTheDraggedPoint)
{
    for (const int level : {2, 4})
    {
        SCOPED_TRACE(level);
        m_view.reset();
        World::Reset();
        SeaBattle& battle = MakeSteeredBattle(2);
        Show(battle);
        // Goes one level at a time and lets each zoom animation run to its end, so the zoom read
        // further down is a settled value.
        while (View().GetTargetZoomLevel() != level)
        {
            level < View().GetTargetZoomLevel() ? View().ZoomIn() : View().ZoomOut();
            while (View().AnimateZoom())
            {
            }
        }
        // Draws a frame at the new zoom before the visible area is read, as the ship's place is
        // worked out from that area.
        Draw();
        // The selected ship at the screen point (100, 100).
        const auto& rect = View().GetVisibleRect();
        const float z = View().GetZoom();
        BattleShip& ship = *battle.GetShip(1);
        // The zoom is battle units a pixel, so 100 pixels from the left edge are 100 × z units,
        // stored in 16.16. For y the count runs back from rect[3], because screen y grows
        // downwards and battle y upwards.
        ship.x = static_cast<std::int32_t>((rect[0] + 100.0f * z) * 65536.0f);
        // The scene draws a unit of y 25/18 deep, seen at an eighth turn.
        ship.y = static_cast<std::int32_t>((rect[3] - 100.0f * z) / (0.70710678f * 1.3888888f) * 65536.0f);
        ship.selectedLocal = 1;
        View().OnMouse(NK2dLib::CScreenPoint(200, 100), 2);
        ClearLines();
        Draw();
        float ox = 0.0f;
        float oy = 0.0f;
        View().BattleToScreen(ship, ox, oy);
        EXPECT_NEAR(100.0f, ox, 0.01f);
        EXPECT_NEAR(100.0f, oy, 0.01f);
        const float iz = 1.0f / z;
        const float dx = ox - 200.0f;
        const float dy = oy - 100.0f;
        // The arrow's measures are divided by the zoom, so it shrinks with the ships: at a zoom of
        // 2 the shaft is 7.5 to each side and the tip stops 10 pixels short. The 0.0001 keeps the
        // root above zero when ship and mouse point coincide.
        const std::vector<POINT> expected =
            Arrow(ox, oy, 200.0f, 100.0f, 15.0f * iz, 20.0f * iz, 25.0f * iz,
                  std::sqrt(dx * dx + dy * dy + 0.0001f) - 20.0f * iz);
        ASSERT_EQ(1u, Lines().size());
        EXPECT_EQ(Points(expected), Points(Lines()[0]));
        EXPECT_EQ(0xFF646464u, m_rig->renderer2D.lineColours[0]);
        // The head's tip stops short of the point, 20 pixels at zoom 1.
        EXPECT_NEAR(200.0f - 20.0f * iz, static_cast<float>(Lines()[0][11].x), 1.0f);
        EXPECT_NEAR(100.0f, static_cast<float>(Lines()[0][11].y), 1.0f);
        EXPECT_NE(m_rig->log.end(), std::find(m_rig->log.begin(), m_rig->log.end(), "r2d.SetRenderMode 3.0000"));
    }
}

TEST_F(SeaBattleArrowsTest, OnlySelectedShipsOfASteeredSideGetAnArrowAndOnlyWhileDragging)
{
    SeaBattle& battle = MakeSteeredBattle(3);
    battle.GetShip(1)->selectedLocal = 1;
    battle.GetShip(2)->selectedLocal = 1;
    // Slot 2 is selected but on the other side, and slot 0 is steered but not selected. Slot 1
    // alone meets both conditions.
    battle.GetShip(2)->side = 1;
    Show(battle);
    Draw();
    EXPECT_TRUE(Lines().empty()) << "no drag";
    View().OnMouse(NK2dLib::CScreenPoint(600, 300), 2);
    Draw();
    EXPECT_EQ(1u, Lines().size()) << "the ship of the side the player does not steer gets none";
    ClearLines();
    // The release ends the drag, and the arrow is gone in the next frame although the ship stays
    // selected.
    View().OnMouse(NK2dLib::CScreenPoint(600, 300), 3);
    Draw();
    EXPECT_TRUE(Lines().empty());
}

TEST_F(SeaBattleArrowsTest, AShipOutOfSightGetsARedArrowAtTheDisplaysEdge)
{
    // Zoom 1.5 on 1024 × 768: hx = 768 − 192 = 576, hy = 576.
    struct SCase
    {
        const char* name;
        std::int32_t dx, dy;
        std::uint8_t flags;
        bool marked;
        float ex, ey;
    };
    // Half of the 768 pixel wide sea area, its centre. Far markers point at an edge 10 pixels
    // inside it, which gives 10 and 758, or 374 from the centre.
    const float c = 384.0f;
    // For a slanted direction the longer distance sets the scale: 2000 over 374 is 5.348, so 400
    // to the right becomes 74.8 pixels and the end is (458.8, 10). The last two cases lie on the
    // battle area's border, at x = 0 and y = 8000, and get no marker despite the distance.
    const SCase cases[] = {
        {"exactly hx away", 576, 100, 0, false, 0, 0},
        {"one unit further", 577, 0, 0, true, c + 577.0f, c},
        {"exactly hy away", 0, -576, 0, false, 0, 0},
        {"right", 2000, 0, 0, true, 758.0f, c},
        {"left", -2000, 0, 0, true, 10.0f, c},
        {"up", 0, 2000, 0, true, c, 10.0f},
        {"down", 0, -2000, 0, true, c, 758.0f},
        {"up and a little right", 400, 2000, 0, true, c + 400.0f / (2000.0f / 374.0f), 10.0f},
        {"gone", 2000, 0, BATTLESHIP_GONE, false, 0, 0},
        {"sinking", 2000, 0, BATTLESHIP_SINKING, false, 0, 0},
        {"captured", 2000, 0, BATTLESHIP_CAPTURED, false, 0, 0},
        {"on the left border", -4000, 0, 0, false, 0, 0},
        {"on the top border", 0, 4000, 0, false, 0, 0},
    };
    for (const SCase& sc : cases)
    {
        SCOPED_TRACE(sc.name);
        m_view.reset();
        World::Reset();
        SeaBattle& battle = MakeSteeredBattle(2);
        BattleShip& other = *battle.GetShip(1);
        // Offsets are taken from slot 0 at (4000, 4000), the local trader's ship from which the
        // distance is measured.
        other.SetPosition(4000 + sc.dx, 4000 + sc.dy, 0);
        other.flags = sc.flags;
        Show(battle);
        ClearLines();
        Draw();
        if (!sc.marked)
        {
            EXPECT_TRUE(Lines().empty()) << Points(Lines().empty() ? std::vector<POINT>{} : Lines()[0]);
            continue;
        }
        ASSERT_EQ(1u, Lines().size());
        EXPECT_EQ(0xFFC41010u, m_rig->renderer2D.lineColours[0]);
        float ox = 0.0f;
        float oy = 0.0f;
        View().BattleToScreen(*battle.GetShip(0), ox, oy);
        // The marker's tail lies five sixths of the way from the reference ship to the edge point.
        // From 384 to 758 that is 695.67, which leaves 62.33 pixels to the edge.
        const float px = (5.0f * sc.ex + ox) / 6.0f;
        const float py = (5.0f * sc.ey + oy) / 6.0f;
        const float ddx = px - sc.ex;
        const float ddy = py - sc.ey;
        // Three quarters of the order arrow's measures at zoom 1, 15, 20 and 25, and again of the
        // 20 pixel gap before the end. They are fixed and do not follow the zoom of 1.5.
        EXPECT_EQ(Points(Arrow(px, py, sc.ex, sc.ey, 11.25f, 15.0f, 18.75f,
                               std::sqrt(ddx * ddx + ddy * ddy + 0.0001f) - 15.0f)),
                  Points(Lines()[0]));
    }
}

TEST_F(SeaBattleArrowsTest, TheMarkersWaitForTheSecondTickAndMeasureFromTheReferenceShip)
{
    SeaBattle& battle = MakeSteeredBattle(3);
    // 3000 units away, well past the 576 that still count as in sight, while slot 2 stays beside
    // the reference ship.
    battle.GetShip(1)->SetPosition(7000, 4000, 0);
    battle.GetShip(2)->SetPosition(4000, 4000, 0);
    Show(battle);
    battle.stepCounter = 1;
    Draw();
    EXPECT_TRUE(Lines().empty()) << "tick 1";
    battle.stepCounter = 2;
    Draw();
    EXPECT_EQ(1u, Lines().size()) << "the local trader's ship at slot 0 is the reference";
    // Without a ship of the local trader the last occupied slot is the reference: slot 1 is far from it.
    for (std::uint32_t slot = 0; slot < 3; ++slot)
        World::GetLiveSchiff(battle.GetShip(slot)->shipIndex)->owner = 1;
    ClearLines();
    Draw();
    EXPECT_EQ(1u, Lines().size());
    // The frame before gives one marker whether slot 0 or slot 2 is the reference, as both stand
    // at the same spot. With slot 2 moved away the two differ: one marker from slot 0, two from
    // slot 2.
    battle.GetShip(1)->SetPosition(4000, 4000, 0);
    battle.GetShip(2)->SetPosition(7000, 4000, 0);
    ClearLines();
    Draw();
    EXPECT_EQ(2u, Lines().size()) << "the far ship is the reference, and the two others are out of its sight";
}

TEST_F(SeaBattleArrowsTest, TheMarkersFrameIsTheSeaAreaOfTheLargeDisplayModeToo)
{
    // Set before the first call of View(), so the view is created for the larger display. Its sea
    // area is then 1024 wide, with the centre at 512.
    m_application.width = 1280;
    m_application.height = 1024;
    SeaBattle& battle = MakeSteeredBattle(2);
    // 3500 units straight up, so the marker points at the upper edge and its x stays at the
    // centre.
    battle.GetShip(1)->SetPosition(4000, 7500, 0);
    Show(battle);
    Draw();
    ASSERT_EQ(1u, Lines().size());
    // The edge point is (512, 10); the head's tip is 15 pixels short of it, on the line from the ship.
    float ox = 0.0f;
    float oy = 0.0f;
    View().BattleToScreen(*battle.GetShip(0), ox, oy);
    EXPECT_NEAR(512.0f, ox, 1.0f);
    // Index 11 of the line list is the arrow's tip. Expected y is the edge at 10 plus the gap of
    // 15; the tolerance leaves room for the cut to whole pixels and the slight slant from the
    // ship.
    const POINT tip = Lines()[0][11];
    EXPECT_NEAR(512.0f, static_cast<float>(tip.x), 1.5f);
    EXPECT_NEAR(25.0f, static_cast<float>(tip.y), 1.5f);
}
} // namespace
