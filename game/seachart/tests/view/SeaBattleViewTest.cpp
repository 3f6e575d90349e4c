// The sea-battle view on the real Direct3D layer, headless: recording stand-ins of the sea scene's ships, water
// and coast behind the facade, of the 3D and 2D renderers and of the resources, and battles made in the world.

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Application.h"
#include "BattleServices.h"
#include "BattleShip.h"
#include "BattleViewRig.h"
#include "BattleViewWorld.h"
#include "CommandRecord.h"
#include "CommandType.h"
#include "EngineRenderers.h"
#include "GantrovaExtension.h"
#include "InGameController.h"
#include "Konvoi.h"
#include "LibraryGlobals.h"
#include "NetGame.h"
#include "NullController.h"
#include "Options.h"
#include "RenderData.h"
#include "RenderFixture.h"
#include "Renderer2D.h"
#include "Renderer3D.h"
#include "ResrcManager.h"
#include "SceneFacade.h"
#include "Schiff.h"
#include "SeaBattle.h"
#include "SeaBattleView.h"
#include "ShipSelectionOverlays.h"
#include "Stadt.h"
#include "TownBattleCanonInfoScreen.h"
#include "World.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace NBattleViewRig;

using CViewApplication = CBattleViewApplication;

class CPauseController : public CNullController
{
public:
    explicit CPauseController(Log& log) : m_log(log) {}
    void ShowPauseScreen() override { m_log.emplace_back("controller.ShowPauseScreen"); }

private:
    Log& m_log;
};

using CCoastNetGame = CViewNetGame;

class SeaBattleViewTest : public RenderTest
{
protected:
    // The device comes first, then the world, then the globals. The scene facade in particular has
    // to be set before a view is made, since the view's constructor throws without it.
    void SetUp() override
    {
        RenderTest::SetUp();
        InitializeDevice(DepthFormat());
        World::Reset();
        // A copy of the settings as they were. The tests change detail levels and the display mode
        // in the shared Options object, and TearDown writes this copy back so that nothing leaks
        // into the next test.
        m_options = Options::Get();
        SetNetGame(&m_net);
        m_net.SetLocalTraderIndex(0);
        m_savedApplication = NK2dLib::g_pApplication;
        NK2dLib::g_pApplication = &m_application;
        m_renderer3D = std::make_unique<CRecRenderer3D>(m_log);
        m_renderer2D = std::make_unique<CRecRenderer2D>(m_log);
        NK2dLib::g_pRenderer3D = m_renderer3D.get();
        NK2dLib::g_pResrcManager = &m_resources;
        g_pSceneFacade = &m_facade;
        g_pInGameController = &m_controller;
        // The overlays are one shared object that outlives the test, so they are switched off on
        // the way in as well as on the way out.
        ShipSelectionOverlays::Get().Activate(ShipSelectionOverlays::Off, 0, 0, 0, 0);
    }
    void TearDown() override
    {
        // The view goes before the globals are cleared and the renderers freed, so whatever its
        // destruction reaches through them is still there.
        m_view.reset();
        g_pInGameController = nullptr;
        // The construction test asserts that this pointer is null, so it has to be cleared here
        // for that test to hold after others have run.
        g_pSceneFacade = nullptr;
        NK2dLib::g_pResrcManager = nullptr;
        NK2dLib::g_pRenderer3D = nullptr;
        m_renderer3D.reset();
        m_renderer2D.reset();
        NK2dLib::g_pApplication = m_savedApplication;
        SetNetGame(nullptr);
        Options::Get() = m_options;
        World::Reset();
        ShipSelectionOverlays::Get().Activate(ShipSelectionOverlays::Off, 0, 0, 0, 0);
        RenderTest::TearDown();
    }

    // Virtual so that a derived fixture can run the same set-up on another depth buffer. SetUp
    // calls it after construction is complete, so the override is the one used.
    virtual D3DFORMAT DepthFormat() const { return D3DFMT_D24S8; }

    // A battle of the given number of ships, at a town when town is not 255.
    SeaBattle& MakeBattle(std::uint8_t town = 255, int ships = 2)
    {
        // Towns are added until the index exists: in an empty world town 0 adds one, and a second
        // battle at town 0 adds none. The world is given the raw pointer and the fixture does not
        // delete it. Strength level 3 decides the towers that the set-up test expects in the
        // ships' scene.
        if (town != 255)
            while (World::GetTownCount() <= town)
            {
                auto* made = new CStadt();
                made->SetStrengthLevel(3);
                World::AddStadt(made);
            }
        SeaBattle& battle = NBattleViewRig::MakeSeaBattle(ships, town);
        // Step 0 lies inside the opening fly-in, during which zoom steps are held, so tests of the
        // ordinary camera set the counter to 60 themselves. Wind direction 16 gives the angle
        // 1.1781 in the set-up test.
        battle.stepCounter = 0;
        battle.windDirection = 16;
        return battle;
    }
    // Made on first use, so a test can change options and the world beforehand. After
    // m_view.reset() the next call makes a fresh view without a battle, and references from
    // earlier calls are dead.
    CSeaBattleView& View()
    {
        if (!m_view)
        {
            m_view = std::make_unique<CSeaBattleView>("SeaBattleView", nullptr, -1);
            m_view->SetVisible(true);
        }
        return *m_view;
    }
    void Draw()
    {
        NK2dLib::CRenderData context(m_renderer2D.get(), m_renderer3D.get(), nullptr, 0, 0);
        View().DrawScene(&context);
    }

    Log m_log;
    CRecFacade m_facade{m_log};
    CRecResources m_resources{m_log};
    CViewApplication m_application;
    CPauseController m_controller{m_log};
    CCoastNetGame m_net;
    Options m_options;
    NK2dLib::CApplication* m_savedApplication = nullptr;
    std::unique_ptr<CRecRenderer3D> m_renderer3D;
    std::unique_ptr<CRecRenderer2D> m_renderer2D;
    std::unique_ptr<CSeaBattleView> m_view;
};

TEST(SeaBattleViewConstructionTest, TheViewCannotExistWithoutTheSeaScene)
{
    ASSERT_EQ(nullptr, g_pSceneFacade);
    EXPECT_THROW(CSeaBattleView("SeaBattleView", nullptr, -1), std::runtime_error);
}

// Compares the whole log for each case, so an extra, missing or reordered call fails just as a
// wrong argument does. Each case differs from the open-sea one in a single setting.
TEST_F(SeaBattleViewTest, SetUpBuildsTheSceneInOrderForEachKindOfBattle)
{
    struct SCase
    {
        const char* name;
        bool town;
        bool paused;
        std::uint8_t shipDetail;
        // The expected level-of-detail call falls as ship detail rises: 0.9 at detail 0, 0.5 at
        // detail 1 and 0 at detail 2.
        const char* lod;
    };
    const SCase cases[] = {
        {"open sea", false, false, 2, "r3d.SetLODScale 0.0000"},
        {"town", true, false, 2, "r3d.SetLODScale 0.0000"},
        {"paused", false, true, 2, "r3d.SetLODScale 0.0000"},
        {"detail 0", false, false, 0, "r3d.SetLODScale 0.9000"},
        {"detail 1", false, false, 1, "r3d.SetLODScale 0.5000"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The old view goes before the world is reset, because it still refers to a battle of that
        // world. Clearing the log afterwards drops whatever its destruction recorded.
        m_view.reset();
        World::Reset();
        m_log.clear();
        // Options and the running state are set before the view exists and takes its battle, since
        // the scene is built from them at that moment.
        Options::Get().detailSetting2 = c.shipDetail;
        m_net.Run(!c.paused);
        SeaBattle& battle = MakeBattle(c.town ? 0 : 255);
        battle.windStrength = 5;
        // Copied before the view sees the battle, to be compared once the scene is built.
        const auto grid = battle.obstacleGrid;
        ASSERT_TRUE(View().SetBattle(battle.battleIndex));

        Log expected = {"r3d.SetRenderFlags 4.0000"};
        for (int cloud = 1; cloud <= 6; ++cloud)
            expected.push_back("res.Get images\\clouds\\Wolke0" + std::to_string(cloud) + ".vyr 5 -1");
        // Water detail 2 at display mode 0: 64 cells over 2550 units, the wind strength 5 a wave scale of 1.
        expected.insert(expected.end(),
                        {"res.Get Images\\Water\\water.vyr 6 1", "res.Get Images\\Water\\waterbump.vyr 6 1",
                         "res.Get ships\\segelmap.vyr 6 1", "res.Get Images\\Water\\env.raw 8 -1",
                         "water.ReleaseDeviceObjects", "water.SetDevice device", "water.SetAmplitude 1.0000",
                         "water.Build 64 64 2550 2550", "water.SetDetail 64", "res.SetTypePath Ships\\"});
        if (c.town)
        {
            // Town 0 at strength level 3: the patterns 1, 1, 1, 1 and the towers 0x8C.
            expected.insert(expected.end(), {"ships.LoadScene 01010101 8C", "ships.SetViewDistances 140.0000 150.0000",
                                             "ships.SetBallOption 0.0000"});
        }
        else
            expected.insert(expected.end(), {"ships.LoadScene 01010101 0", "ships.SetBallOption 1.0000"});
        // From here the list is common to both kinds of battle again, apart from the coast, which
        // only a town has.
        expected.emplace_back("ships.SetListener overlays");
        expected.emplace_back("res.SetTypePath towns\\kuesten\\");
        if (c.town)
            expected.insert(expected.end(), {"coast.SetDevice device", "coast.Build surf.vyr"});
        // (64 - 16) × 0.02454375
        expected.insert(expected.end(),
                        {"ships.SetAutoRemove 0.0000", "ships.SetTimeSource 1.1781", "water.SetScrollAngle 1.1781",
                         c.lod, "ships.SetShotParams 0 24.0000 7.0000", "ships.SetShotParams 1 24.0000 6.3333",
                         "ships.SetShotParams 2 24.0000 5.6667", "ships.SetShotParams 3 24.0000 7.5000"});
        // The pause screen comes last, after the scene is complete, and only when the game is not
        // running.
        if (c.paused)
            expected.emplace_back("controller.ShowPauseScreen");
        EXPECT_EQ(expected, m_log);
        EXPECT_EQ(24u, m_resources.lastType);
        EXPECT_EQ(&m_facade.ships, GetShipsScene());
        // The cannon information exists only for a town battle, and it must carry the number of
        // the battle just set.
        EXPECT_EQ(c.town, View().GetCanonInfoScreen() != nullptr);
        if (c.town)
        {
            EXPECT_EQ(battle.battleIndex, View().GetCanonInfoScreen()->GetBattleNumber());
        }
        // The clouds cover a square whose side is the battle's view range.
        EXPECT_EQ(static_cast<std::uint32_t>(battle.GetViewRange()), View().GetClouds().GetAreaWidth());
        EXPECT_EQ(static_cast<std::uint32_t>(battle.GetViewRange()), View().GetClouds().GetAreaHeight());
        // The grid is the battle's own.
        EXPECT_EQ(grid, battle.obstacleGrid);
        // The fixture's default depth format, D24S8, has eight stencil bits, so the stencil is
        // cleared along with the depth. The D16 fixture below covers the other case.
        EXPECT_TRUE(View().ClearsStencil());
    }
}

TEST_F(SeaBattleViewTest, RestoreKeepsTheCannonInfoAndShowsNoPauseScreenAndTheResetReleasesFirst)
{
    // The game is paused on purpose: setting the battle asks for the pause screen, so its absence
    // after the restore shows that restoring takes a different path.
    m_net.Run(false);
    SeaBattle& battle = MakeBattle(0);
    ASSERT_TRUE(View().SetBattle(battle.battleIndex));
    // Kept to compare addresses after the restore: the same object must survive, not an equal one
    // made anew.
    CTownBattleCanonInfoScreen* info = View().GetCanonInfoScreen();
    ASSERT_NE(nullptr, info);

    m_log.clear();
    View().ReleaseForDeviceReset();
    EXPECT_EQ((Log{"coast.Release", "ships.Clear", "water.ReleaseDeviceObjects"}), m_log);
    // After the release, callers asking for the ships' scene get null instead of a scene that has
    // been cleared; the restore publishes it again.
    EXPECT_EQ(nullptr, GetShipsScene());

    m_log.clear();
    ASSERT_TRUE(View().RestoreScene());
    EXPECT_EQ(info, View().GetCanonInfoScreen());
    // The restore rebuilds the coast like a first set-up, but must not ask for the pause screen a
    // second time.
    EXPECT_EQ(m_log.end(), std::find(m_log.begin(), m_log.end(), "controller.ShowPauseScreen"));
    EXPECT_NE(m_log.end(), std::find(m_log.begin(), m_log.end(), "coast.Build surf.vyr"));
    EXPECT_EQ(&m_facade.ships, GetShipsScene());
}

TEST_F(SeaBattleViewTest, DestroyRemovesTheShipsSceneBeforeClearingIt)
{
    SeaBattle& battle = MakeBattle(0);
    ASSERT_TRUE(View().SetBattle(battle.battleIndex));
    m_log.clear();
    NK2dLib::CDestroyMessage message;
    View().OnDestroy(message);
    EXPECT_EQ(nullptr, GetShipsScene());
    EXPECT_EQ(nullptr, View().GetCanonInfoScreen());
    // The last three entries are the sequence that a device reset also logs, so the ships are
    // cleared twice here: once by the destroy step itself and once by the common release.
    EXPECT_EQ((Log{"ships.SetAutoRemove 1.0000", "ships.Clear", "coast.Release", "ships.Clear",
                   "water.ReleaseDeviceObjects"}),
              m_log);
}

// The first battle is at a town and the second at open sea, so leftovers of the first, such as the
// cannon information, would show.
TEST_F(SeaBattleViewTest, ASecondBattleReleasesTheFirstScene)
{
    SeaBattle& first = MakeBattle(0);
    SeaBattle& second = MakeBattle(255);
    ASSERT_TRUE(View().SetBattle(first.battleIndex));
    m_log.clear();
    ASSERT_TRUE(View().SetBattle(second.battleIndex));
    // The tower argument 0 marks the open-sea load, so this finds the second battle's scene. The
    // search for the clear returns the end of the log if there is none, which lies behind the load
    // and fails the comparison too.
    const auto load = std::find(m_log.begin(), m_log.end(), "ships.LoadScene 01010101 0");
    const auto clear = std::find(m_log.begin(), m_log.end(), "ships.Clear");
    ASSERT_NE(m_log.end(), load);
    EXPECT_LT(clear, load);
    EXPECT_EQ(nullptr, View().GetCanonInfoScreen());
    EXPECT_EQ(second.battleIndex, View().GetBattleIndex());
}

TEST_F(SeaBattleViewTest, AFrameFollowsItsStepsInOrder)
{
    for (const bool town : {false, true})
    {
        SCOPED_TRACE(town ? "town" : "open sea");
        m_view.reset();
        World::Reset();
        // The middle water detail: no reflection pass.
        Options::Get().detailLevel = 1;
        SeaBattle& battle = MakeBattle(town ? 0 : 255);
        // Past the fly-in, so the zoom is the resting 1.5 that the expected projection and water
        // detail are worked out from.
        battle.stepCounter = 60;
        ASSERT_TRUE(View().SetBattle(battle.battleIndex));
        m_log.clear();
        // The keys are kept apart from the log, so they need their own clearing to count just this
        // one frame.
        m_facade.ships.keys.clear();
        Draw();
        // Read after the frame, because the expected water area is built from the rectangle that
        // this frame computed.
        const auto& visible = View().GetVisibleRect();
        // Zoom 1.5 at 32 cells: 384 / 32 + 24.
        Log expected = {"ships.SetAnimatorFloat 0.7000",
                        "r2d.SetRenderMode 8.0000",
                        "r2d.End",
                        "r3d.SetProjectionMatrix 0.0020 0.0026",
                        "water.SetDevice device",
                        "water.SetDetail 36",
                        "water.SetBumpMapping 0",
                        "water.SetDot3Pass 1",
                        Call("water.SetArea", visible[0], visible[1] * 1.4084507f),
                        "water.SetTextures none none none",
                        "water.SetTime 0.0000",
                        "coast.SetClock 0.0000",
                        "r3d.SetViewMatrix",
                        "water.Render"};
        // The coast is drawn after the water and before the ships, and only at a town.
        if (town)
            expected.insert(expected.end(), {"ships.RenderCoast", "coast.Render"});
        expected.insert(expected.end(),
                        {"r2d.Begin", "r2d.End", "r2d.Begin", "r2d.End", "ships.SetMatrices identity none",
                         "r3d.SetViewMatrix", "ships.RenderShips", "r2d.Begin", "r2d.SetRenderMode 7.0000",
                         "r2d.SetColor B4FFFFFF", "r2d.SetTextureFilter 1.0000", "r2d.SetTextureFilter 0.0000"});
        EXPECT_EQ(expected, m_log);
        // Twenty pairs: each index is followed by the same index with 0x0FFF0000 set, so index 3
        // gives 3 and 0x0FFF0003.
        ASSERT_EQ(40u, m_facade.ships.keys.size());
        for (std::uint32_t i = 0; i < 20; ++i)
        {
            EXPECT_EQ(i, m_facade.ships.keys[2 * i]);
            EXPECT_EQ(i | 0x0FFF0000u, m_facade.ships.keys[2 * i + 1]);
        }
        const auto& rect = View().GetVisibleRect();
        // The listener sits at the middle of the visible rectangle, cut to whole units, so it
        // follows the camera and not the ship directly.
        EXPECT_EQ(static_cast<std::int32_t>((rect[0] + rect[2]) / 2.0f), battle.listenerX);
        EXPECT_EQ(static_cast<std::int32_t>((rect[1] + rect[3]) / 2.0f), battle.listenerY);
    }
}

TEST_F(SeaBattleViewTest, TheViewLeavesTheBattlesGridAsTheBattleFilledIt)
{
    for (const bool town : {true, false})
    {
        SCOPED_TRACE(town ? "town" : "open sea");
        m_view.reset();
        World::Reset();
        SeaBattle& battle = MakeBattle(town ? 0 : 255);
        // A grid of the battle's own, unlike any the view could write: every cell its own value.
        for (std::size_t cell = 0; cell < battle.obstacleGrid.size(); ++cell)
            battle.obstacleGrid[cell] = static_cast<std::uint8_t>(cell * 7 + 1);
        // The stored values are single bytes, so the pattern wraps: cell 36 holds 253 and cell 37
        // holds 4. Neighbouring cells still differ, so a shifted or partly overwritten grid is
        // noticed.
        const auto filled = battle.obstacleGrid;
        ASSERT_TRUE(View().SetBattle(battle.battleIndex));
        // The ticks run from 0 to 199, covering both the fly-in and the ordinary camera after it.
        for (std::uint32_t tick = 0; tick < 200; ++tick)
        {
            battle.stepCounter = tick;
            Draw();
            ASSERT_EQ(filled, battle.obstacleGrid) << "tick " << tick;
        }
        // Restoring builds the scene again, so the grid is checked once more after it.
        ASSERT_TRUE(View().RestoreScene());
        EXPECT_EQ(filled, battle.obstacleGrid);
    }
}

TEST_F(SeaBattleViewTest, AHiddenViewOrAViewWithoutItsBattleDrawsNothing)
{
    SeaBattle& battle = MakeBattle();
    ASSERT_TRUE(View().SetBattle(battle.battleIndex));
    m_log.clear();
    View().SetVisible(false);
    Draw();
    EXPECT_TRUE(m_log.empty());
    View().SetVisible(true);
    // The view still holds the battle's index, which now leads to nothing, and the frame must end
    // before its first logged call. The battle reference must not be used after this.
    World::DeleteBattle(battle.battleIndex);
    Draw();
    EXPECT_TRUE(m_log.empty());
}

class SeaBattleViewD16Test : public SeaBattleViewTest
{
protected:
    // A 16-bit depth format without any stencil bits.
    D3DFORMAT DepthFormat() const override { return D3DFMT_D16; }
};

TEST_F(SeaBattleViewD16Test, ADepthBufferWithoutStencilIsClearedOfDepthOnly)
{
    SeaBattle& battle = MakeBattle();
    battle.stepCounter = 60;
    ASSERT_TRUE(View().SetBattle(battle.battleIndex));
    EXPECT_FALSE(View().ClearsStencil());
    // Direct3D refuses to clear a stencil that the depth buffer does not have, so the frame must
    // leave that flag out of its clear.
    EXPECT_NO_THROW(Draw());
}

// ---------------------------------------------------------------------------------------------------------------
// The camera

TEST_F(SeaBattleViewTest, ZoomStepsEaseAFifthOfTheStepAndSnap)
{
    SeaBattle& battle = MakeBattle();
    battle.stepCounter = 60;
    ASSERT_TRUE(View().SetBattle(battle.battleIndex));
    CSeaBattleView& view = View();
    // The view rests at level 3, zoom 1.5. The first step moves the target to 4 and the second is
    // ignored, as 4 is the last level.
    view.ZoomOut();
    view.ZoomOut();
    EXPECT_EQ(4, view.GetTargetZoomLevel());
    // The step from 1.5 to 2.0 is 0.5, and a fifth of it is 0.1 a call. The level stays at 3 until
    // the zoom arrives.
    const float steps[] = {1.6f, 1.7f, 1.8f, 1.9f};
    for (float step : steps)
    {
        EXPECT_TRUE(view.AnimateZoom());
        EXPECT_NEAR(step, view.GetZoom(), 1e-5f);
        EXPECT_EQ(3, view.GetZoomLevel());
    }
    EXPECT_TRUE(view.AnimateZoom());
    // Compared exactly, unlike the steps before: the fifth call sets the table's value and does
    // not keep the sum of rounded additions.
    EXPECT_EQ(2.0f, view.GetZoom());
    EXPECT_EQ(4, view.GetZoomLevel());
    // False means that there is nothing left to ease, which is what ends the loops that run
    // AnimateZoom to its end.
    EXPECT_FALSE(view.AnimateZoom());
    view.ZoomOut();
    EXPECT_EQ(4, view.GetTargetZoomLevel());
    for (int level = 3; level >= 0; --level)
    {
        view.ZoomIn();
        while (view.AnimateZoom())
        {
        }
        EXPECT_EQ(CSeaBattleView::kZoomLevels[static_cast<std::size_t>(level)], view.GetZoom());
    }
    // Below level 0 the request is ignored, just as it is above level 4.
    view.ZoomIn();
    EXPECT_EQ(0, view.GetTargetZoomLevel());
}

TEST_F(SeaBattleViewTest, ATownBattleInTheLargeDisplayModeStopsAtLevelThreeAndTheFlyInHoldsTheLevels)
{
    // Set before the view is made and takes the battle, so the level limit is in force from the
    // start.
    Options::Get().viewSwitch = 1;
    SeaBattle& battle = MakeBattle(0);
    battle.stepCounter = 60;
    ASSERT_TRUE(View().SetBattle(battle.battleIndex));
    View().ZoomOut();
    EXPECT_EQ(3, View().GetTargetZoomLevel());
    // Step 49 is still within the fly-in. ZoomIn lowers the target to 2, but AnimateZoom reports
    // no movement and the level stays at 3, so the request waits in the target.
    battle.stepCounter = 49;
    View().ZoomIn();
    EXPECT_FALSE(View().AnimateZoom());
    EXPECT_EQ(3, View().GetZoomLevel());
    EXPECT_EQ(2, View().GetTargetZoomLevel());
}

TEST_F(SeaBattleViewTest, TheFollowClampsTheCentreInsideTheBattleArea)
{
    struct SCase
    {
        std::int32_t x, y;
        std::int32_t cx, cy;
    };
    // At this zoom both axes stop at 414 and 7616: in the first case 100 and 400 are both raised
    // to 414, in the second 500 passes unchanged, and in the third 7900 is lowered to 7616.
    const SCase cases[] = {{100, 400, 414, 414}, {500, 400, 500, 414}, {7900, 7900, 7616, 7616}};
    SeaBattle& battle = MakeBattle();
    battle.stepCounter = 60;
    ASSERT_TRUE(View().SetBattle(battle.battleIndex));
    // Zoom level 2: 1.0 unit a pixel.
    View().ZoomIn();
    // The easing is run to its end so that every case is measured at one settled zoom.
    while (View().AnimateZoom())
    {
    }
    for (const SCase& c : cases)
    {
        battle.GetShip(0)->SetPosition(c.x, c.y, 0);
        View().UpdateCamera();
        NK2dLib::CScreenPoint centre;
        View().GetCameraCentre(centre);
        EXPECT_EQ(c.cx, centre.x) << c.x;
        EXPECT_EQ(c.cy, centre.y) << c.y;
    }
}

TEST_F(SeaBattleViewTest, TheFlyInSwingsFromTheCoastsTargetOntoTheShip)
{
    // Fractions of 4000 units, one pair for each of the eight sides. Side 0 starts the camera at
    // (2000, 1200) and side 2 at (1200, 2000).
    const float targets[8][2] = {{0.5f, 0.3f}, {0.45f, 0.45f}, {0.3f, 0.5f}, {0.45f, 0.55f},
                                 {0.5f, 0.7f}, {0.55f, 0.55f}, {0.7f, 0.5f}, {0.55f, 0.45f}};
    // No ships, so there is nothing to follow and the centre comes from the coast's target alone.
    SeaBattle& town = MakeBattle(0, 0);
    ASSERT_TRUE(View().SetBattle(town.battleIndex));
    for (std::uint8_t d = 0; d < 8; ++d)
    {
        // The upper four bits are set as ballast: the target must depend on the low bits that
        // carry the side.
        m_net.side = static_cast<std::uint8_t>(d | 0xF0);
        town.stepCounter = 0;
        View().UpdateCamera();
        NK2dLib::CScreenPoint centre;
        View().GetCameraCentre(centre);
        EXPECT_EQ(static_cast<std::int32_t>(targets[d][0] * 4000.0f), centre.x) << int(d);
        EXPECT_EQ(static_cast<std::int32_t>(targets[d][1] * 4000.0f), centre.y) << int(d);
        // The fly-in begins zoomed out at 2.0, whichever side it comes from.
        EXPECT_FLOAT_EQ(2.0f, View().GetZoom());
    }
    m_view.reset();
    SeaBattle& sea = MakeBattle(255, 0);
    ASSERT_TRUE(View().SetBattle(sea.battleIndex));
    // Every battle starts at the middle of its area, before any frame.
    NK2dLib::CScreenPoint centre;
    View().GetCameraCentre(centre);
    EXPECT_EQ(4000, centre.x);
    EXPECT_EQ(4000, centre.y);
    // At step 25 the zoom is midway between the opening 2.0 and the resting 1.5. With no ship to
    // swing onto, the centre stays at the middle of the area, give or take a unit of rounding.
    sea.stepCounter = 25;
    View().UpdateCamera();
    View().GetCameraCentre(centre);
    EXPECT_NEAR(4000, centre.x, 1);
    EXPECT_NEAR(1.75f, View().GetZoom(), 1e-4f);
}

TEST_F(SeaBattleViewTest, TheVisibleRectangleTheViewMatrixAndTheScreenPointAgree)
{
    SeaBattle& battle = MakeBattle(255, 1);
    battle.stepCounter = 60;
    ASSERT_TRUE(View().SetBattle(battle.battleIndex));
    // Moved after the view took the battle, so the frame itself has to pick up the new position.
    battle.GetShip(0)->SetPosition(3000, 2000, 0);
    Draw();
    // Zoom 1.5, centre (3000, 2000) on 1024 × 768.
    const auto& rect = View().GetVisibleRect();
    // The screen covers 1536 by 1152 units at this zoom. The rectangle runs from 2424 to 3960
    // across and from 1476 to 2628 down, so its middle is (3192, 2052), off the ship's own
    // position.
    EXPECT_FLOAT_EQ(128.0f * 1.5f + 3000.0f - 768.0f, rect[0]);
    EXPECT_FLOAT_EQ(0.99f * 2000.0f + 72.0f - 576.0f, rect[1]);
    EXPECT_FLOAT_EQ(rect[0] + 1536.0f, rect[2]);
    EXPECT_FLOAT_EQ(rect[1] + 1152.0f, rect[3]);
    EXPECT_EQ(static_cast<std::int32_t>(rect[0] + 768.0f), battle.listenerX);
    EXPECT_EQ(static_cast<std::int32_t>(rect[1] + 576.0f), battle.listenerY);

    D3DMATRIX view;
    View().BuildViewMatrix(view);
    const float ox = (rect[0] + rect[2]) / 2.0f;
    const float oy = (rect[1] + rect[3]) / 2.0f;
    const float x = 2500.0f;
    const float z = 1700.0f;
    // Direct3D multiplies row vectors, so x and z pick matrix rows 0 and 2 and row 3 holds the
    // shift. Row 1 is left out because the point has height 0.
    const float vx = x * view.m[0][0] + z * view.m[2][0] + view.m[3][0];
    const float vy = x * view.m[0][1] + z * view.m[2][1] + view.m[3][1];
    // For the point (2500, 1700) this is (2500 - 3192) / 1.5, about -461.3 pixels from the middle.
    // Depth is first shortened by the tilt: 1700 becomes about 1202, which gives about -566.6.
    EXPECT_NEAR((x - ox) / 1.5f, vx, 1e-2f);
    EXPECT_NEAR((0.7071f * z - oy) / 1.5f, vy, 0.05f);

    BattleShip& ship = *battle.GetShip(0);
    // Ship coordinates are fixed point with 16 fraction bits, hence the factor 65536. A ship at
    // the middle of the rectangle must land at half the screen's width, 512; only x is moved, so
    // only x is checked.
    ship.x = static_cast<std::int32_t>(ox * 65536.0f);
    float sx = 0.0f;
    float sy = 0.0f;
    View().BattleToScreen(ship, sx, sy);
    EXPECT_NEAR(512.0f, sx, 1e-2f);
}
} // namespace
