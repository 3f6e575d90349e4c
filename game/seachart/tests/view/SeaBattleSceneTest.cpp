// The battle view over the real sea scene on a 1024 × 768 offscreen device, with the library started over it, the
// sample world's three overlay screens and the game's drawables: an open-sea battle of the fixture writer's ships,
// drawn by the window manager's frame, view and overlays together, and a broadside fought between two of the sample
// world's brigs. A failed comparison (or VENDRAL_KEEP_FRAMES) keeps the frames as PNGs in "seabattle_scene_<pid>" of
// the temp folder.

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "SeaBattleSceneStage.h"

#include "Archiver.h"
#include "BattleCommands.h"
#include "BattleShip.h"
#include "BattleViewWorld.h"
#include "ByteAngle.h"
#include "CommandRecord.h"
#include "CommandTable.h"
#include "Drawable.h"
#include "DrawableFactory.h"
#include "EngineState.h"
#include "GameDrawables.h"
#include "GameSetup.h"
#include "K2dLibrary.h"
#include "Options.h"
#include "PartMap.h"
#include "PngWriter.h"
#include "Renderer2D.h"
#include "ResourceFileNames.h"
#include "ResrcManager.h"
#include "SampleWorld.h"
#include "Schiff.h"
#include "SeaBattle.h"
#include "SeaBattleView.h"
#include "SeaSceneWriter.h"
#include "SeeschlachtEffekt.h"
#include "Ships.h"
#include "SimRandom.h"
#include "Stadt.h"
#include "WindowManager.h"
#include "World.h"
#include "game/Simulation/tests/NullController.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// The display of the stage with no sound and no cursor of its own; its frames are the engine's scenes.
class CSceneApplication : public NBattleViewRig::CBattleViewApplication
{
public:
    bool BeginFrame() override
    {
        EngineState().graphics->BeginScene();
        return true;
    }
    bool EndFrame() override
    {
        EngineState().graphics->EndScene();
        return true;
    }
    void StartSound() override {}
    void StopSound() override {}
    void ShowSystemCursor() override {}
    void HideSystemCursor() override {}
};

class SeaBattleSceneTest : public CSeaBattleSceneStage
{
protected:
    SeaBattleSceneTest() : CSeaBattleSceneStage(kWidth, kHeight) {}

    void SetUp() override
    {
        CSeaBattleSceneStage::SetUp();
        if (HasFatalFailure())
            return;
        // The scenes are the application's frames from here on, as in the program.
        RenderDevice()->EndScene();
        m_options = Options::Get();
        Options::Get().detailLevel = 1;
        // One resource manager and one archive for the engine, the library and the game, as in the program: the
        // fixture's, with the sample world after the fixture's files.
        for (const char* archive : {"smain.cpr", "sloca.cpr"})
            ASSERT_EQ(1, arc_AppendArchive(Files().Archive(),
                                           (std::filesystem::path(VENDRAL_SAMPLE_WORLD) / archive).c_str()));
        // The fixture's ships over the sample world's of the same names and other sizes: appended after it, as a
        // patch is.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(Folder() / "ships"))
            if (entry.is_regular_file())
                ASSERT_NO_FATAL_FAILURE(
                    AddFileFrom(Folder(), entry.path().lexically_relative(Folder()).generic_string()));
        ASSERT_NO_FATAL_FAILURE(Mount());
        // The application's archive first: the manager would refuse it with the fixture's resources open, and
        // the start of the library reads the sample world's texts from it.
        m_savedResources = std::exchange(NK2dLib::g_pResrcManager, nullptr);
        m_application.SetArchive(Files().Archive());
        NK2dLib::g_pResrcManager = &Manager();
        m_savedApplication = NK2dLib::g_pApplication;
        ASSERT_TRUE(NK2dLib::InitK2dLibrary(m_window, &m_application));
        m_started = true;
        RegisterGameDrawables(*NK2dLib::g_pDrawableFactory);
        ASSERT_TRUE(NK2dLib::g_pPartMap->LoadPartMap("scripts\\menu\\partmap.007"));
        // The sample world's fonts, compiled into the test's folder under the names the layouts give.
        std::filesystem::create_directories(Folder() / "scripts");
        const std::string fonts = NK2dLib::g_pResourceFileNames->GetFontBaseName();
        NK2dLib::g_pResourceFileNames->SetFontBaseName("scripts/fonts.ini");
        for (std::int32_t pixels : {12, 13, 16})
            EXPECT_TRUE(NK2dLib::g_pResourceFileNames->GetFontFileName(pixels, nullptr)) << "font " << pixels;
        NK2dLib::g_pResourceFileNames->SetFontBaseName(fonts.c_str());
        m_renderer2D = std::make_unique<CRenderer2D>();
        NK2dLib::g_pRenderer2D = m_renderer2D.get();
    }
    void TearDown() override
    {
        ShipSelectionOverlays::Get().Activate(ShipSelectionOverlays::Off, 0, 0, 0, 0);
        if (m_view)
            m_view->Destroy();
        m_view = nullptr;
        g_pSeaBattleView = nullptr;
        if (m_started)
            NK2dLib::ExitK2dLibrary();
        m_started = false;
        NK2dLib::g_pRenderer2D = nullptr;
        m_renderer2D.reset();
        NK2dLib::g_pApplication = m_savedApplication;
        NK2dLib::g_pResrcManager = m_savedResources;
        Options::Get() = m_options;
        // The fixture ends the scene it began.
        RenderDevice()->BeginScene();
        CSeaBattleSceneStage::TearDown();
    }

    // The own ship at (1000, 1000) in side 0, which the player steers, and a foreign one at (1300, 1010) in side 1,
    // both with their overlays' selection arrows; the overlays are switched on for the battle before the view registers
    // the ships, as the controller does.
    void ShowBattle(std::uint8_t type = SCHIFF_FREGATTE)
    {
        m_battle = &NBattleViewRig::MakeSeaBattle(2, 255, type);
        m_battle->firstParty = 0;
        m_battle->choice = {1, 0};
        m_battle->GetShip(0)->selectedLocal = 1;
        for (std::uint32_t slot = 0; slot < 2; ++slot)
        {
            CSchiff& record = *World::GetSchiff(static_cast<std::uint16_t>(m_battle->GetShip(slot)->shipIndex));
            record.cannons = 20;
            record.crew = slot == 0 ? 5 : 30;
            m_battle->GetShip(slot)->side = static_cast<std::uint8_t>(slot);
        }
        ShipSelectionOverlays::Get().Activate(ShipSelectionOverlays::BattleScene, m_battle->GetViewRange(),
                                              m_battle->GetViewRange(), m_battle->GetViewRange(),
                                              m_battle->GetViewRange());
        m_view = new CSeaBattleView("SeaBattleView", nullptr, -1);
        m_view->Create();
        m_view->SetPosition(0, 0);
        m_view->SetSize(kWidth, kHeight);
        m_view->SetVisible(true);
        g_pSeaBattleView = m_view;
        ASSERT_TRUE(m_view->SetBattle(m_battle->battleIndex));
        // The clouds, which drift with the frame counter's time, far out of sight: every test sees the same sea.
        for (BattleCloud& cloud : m_view->GetClouds().Clouds())
            cloud = {-100000.0f, -100000.0f, 300.0f, 300.0f, 0};
        for (std::uint32_t slot = 0; slot < 2; ++slot)
            ShipSelectionOverlays::Get().ShowShipSelection(m_battle->GetShip(slot)->shipIndex & 0xFFFF);
    }

    // One step of the engine's world and one frame of the application: the overlays' update and the window
    // manager's drawing, read back before it is presented.
    std::vector<D3DCOLOR> DrawFrame()
    {
        Frame();
        return DrawWorld();
    }
    // The application's frame over the world as it stands.
    std::vector<D3DCOLOR> DrawWorld()
    {
        m_application.BeginDrawingSection();
        RenderDevice()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        ShipSelectionOverlays::Get().Update();
        NK2dLib::g_pWindowManager->Frame();
        m_application.EndDrawingSection();
        std::vector<D3DCOLOR> frame = BackBufferPixels();
        m_graphics->Present(nullptr, nullptr, nullptr);
        return frame;
    }

    // The frame as "<name>.png" in the process's folder; its path.
    static std::string Keep(const std::string& name, const std::vector<D3DCOLOR>& frame)
    {
        std::vector<std::uint8_t> bgra;
        bgra.reserve(frame.size() * 4);
        for (D3DCOLOR p : frame)
            bgra.insert(bgra.end(), {std::uint8_t(p), std::uint8_t(p >> 8), std::uint8_t(p >> 16), 255});
        const auto folder = std::filesystem::temp_directory_path() / ("seabattle_scene_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        const std::string path = (folder / (name + ".png")).string();
        NPngWriter::Write(path, kWidth, kHeight, bgra);
        return path;
    }
    static bool Keeping() { return std::getenv("VENDRAL_KEEP_FRAMES") != nullptr; }
    // The frame's square of 2 × half pixels about the point, each pixel as a block of `scale`, as "<name>.png".
    static void KeepNear(const std::string& name, const std::vector<D3DCOLOR>& frame, int cx, int cy, int half,
                         int scale)
    {
        const int side = 2 * half * scale;
        std::vector<std::uint8_t> bgra;
        bgra.reserve(static_cast<std::size_t>(side * side * 4));
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
            {
                const D3DCOLOR p = At(frame, cx - half + x / scale, cy - half + y / scale);
                bgra.insert(bgra.end(), {std::uint8_t(p), std::uint8_t(p >> 8), std::uint8_t(p >> 16), 255});
            }
        const auto folder = std::filesystem::temp_directory_path() / ("seabattle_scene_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        NPngWriter::Write((folder / (name + ".png")).string(), side, side, bgra);
    }
    // The largest difference of a colour channel between the two frames' pixels.
    static int Difference(const std::vector<D3DCOLOR>& a, const std::vector<D3DCOLOR>& b, int x, int y)
    {
        int most = 0;
        for (int shift : {0, 8, 16})
            most = std::max(most, std::abs(int((At(a, x, y) >> shift) & 255) - int((At(b, x, y) >> shift) & 255)));
        return most;
    }
    // Draws a frame, failing the test on an engine exception.
    void Draw(std::vector<D3DCOLOR>& frame)
    {
        const SCaught caught = Catch([&] { frame = DrawFrame(); });
        ASSERT_FALSE(caught.thrown) << caught.info << caught.thrower << caught.callers;
    }

    static D3DCOLOR At(const std::vector<D3DCOLOR>& frame, int x, int y)
    {
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight)
            return 0xFFFFFFFFu;
        return frame[static_cast<std::size_t>(y * kWidth + x)] & 0xFFFFFFu;
    }

    Options m_options;
    CSceneApplication m_application;
    NK2dLib::CApplication* m_savedApplication = nullptr;
    CResrcManager* m_savedResources = nullptr;
    std::unique_ptr<CRenderer2D> m_renderer2D;
    bool m_started = false;
    SeaBattle* m_battle = nullptr;
    CSeaBattleView* m_view = nullptr;
};

TEST_F(SeaBattleSceneTest, EachOverlayStandsOnTheShipTheSceneDraws)
{
    const SCaught caught = Catch([&] { ShowBattle(); });
    ASSERT_FALSE(caught.thrown) << caught.info << caught.thrower << caught.callers;
    if (HasFatalFailure())
        return;
    ShipSelectionOverlays& overlays = ShipSelectionOverlays::Get();
    // A few frames for the camera to settle on the own ship, the last with the overlays.
    std::vector<D3DCOLOR> shown;
    for (int f = 0; f < 4; ++f)
        ASSERT_NO_FATAL_FAILURE(Draw(shown));
    struct SPlace
    {
        float sx, sy;
        int footX, footY;
    };
    std::vector<SPlace> places;
    for (std::uint32_t slot = 0; slot < 2; ++slot)
    {
        const ShipSelectionOverlays::OverlayEntry* entry = overlays.Find(slot);
        ASSERT_TRUE(entry && entry->overlay) << slot;
        ASSERT_TRUE(entry->overlay->IsVisible()) << slot;
        SPlace place{};
        m_view->BattleToScreen(*m_battle->GetShip(slot), place.sx, place.sy);
        const NK2dLib::CScreenPoint at = entry->overlay->GetPosition();
        place.footX = at.x + entry->overlay->GetRect().Width() / 2;
        place.footY = at.y + entry->overlay->GetRect().Height();
        places.push_back(place);
    }
    // The scene's ships alone, then the sea alone with the ships parked out of sight.
    std::vector<D3DCOLOR> ships;
    std::vector<D3DCOLOR> sea;
    for (std::uint32_t slot = 0; slot < 2; ++slot)
        overlays.MarkShip(slot, false);
    ASSERT_NO_FATAL_FAILURE(Draw(ships));
    for (std::uint32_t slot = 0; slot < 2; ++slot)
        m_battle->GetShip(slot)->flags |= BATTLESHIP_GONE;
    ASSERT_NO_FATAL_FAILURE(Draw(sea));
    bool failed = false;
    for (std::uint32_t slot = 0; slot < 2; ++slot)
    {
        SCOPED_TRACE(slot);
        const SPlace& p = places[slot];
        // The ship as the scene drew it: what the frame of the parked ships lacks about its point.
        int top = kHeight, bottom = -1, left = kWidth, right = -1;
        const int px = static_cast<int>(p.sx);
        const int py = static_cast<int>(p.sy);
        for (int y = py - 60; y < py + 30; ++y)
            for (int x = px - 30; x < px + 30; ++x)
                if (Difference(ships, sea, x, y) >= 40)
                {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        ASSERT_GE(bottom, 0) << "no ship drawn about (" << p.sx << ", " << p.sy << ")";
        // The ship's point, where the arrows start and the mouse finds the ship, lies on the drawn ship.
        const bool onShip = p.sx >= static_cast<float>(left) && p.sx <= static_cast<float>(right + 1) &&
                            p.sy >= static_cast<float>(top) && p.sy <= static_cast<float>(bottom + 1);
        EXPECT_TRUE(onShip) << "the point (" << p.sx << ", " << p.sy << "), the ship " << left << ".." << right << " × "
                            << top << ".." << bottom;
        // The overlay stands centred on the scene's mast top, which is the drawn ship's top, straight above the
        // ship's point.
        const bool above = std::abs(static_cast<float>(p.footX) - p.sx) <= 3.0f && std::abs(p.footY - top) <= 3;
        EXPECT_TRUE(above) << "the overlay's foot (" << p.footX << ", " << p.footY << "), the ship's top " << top
                           << " above the point (" << p.sx << ", " << p.sy << ")";
        failed = failed || !onShip || !above;
        if (failed || Keeping())
            KeepNear("overlay_of_ship" + std::to_string(slot), shown, px, py - 20, 60, 6);
    }
    if (failed || Keeping())
    {
        std::printf("frames kept beside %s\n", Keep("overlays", shown).c_str());
        Keep("ships", ships);
        Keep("sea", sea);
    }
}
TEST_F(SeaBattleSceneTest, TheShortCrewIsDrawnRedAndAFullOneBlack)
{
    const SCaught caught = Catch([&] { ShowBattle(); });
    ASSERT_FALSE(caught.thrown) << caught.info << caught.thrower << caught.callers;
    if (HasFatalFailure())
        return;
    const ShipSelectionOverlays::OverlayEntry* entry = ShipSelectionOverlays::Get().Find(0);
    ASSERT_TRUE(entry && entry->overlay && entry->sailors && entry->cannons);
    CSchiff& record = *World::GetSchiff(static_cast<std::uint16_t>(m_battle->GetShip(0)->shipIndex));
    ASSERT_LE(record.crew, CSchiff::TypeValues(record.type).minCrew) << "the own ship's five sailors are short";
    // The pixels of the text box's rectangle on the display within 2 of the colour in every channel.
    const auto count = [](const std::vector<D3DCOLOR>& frame, const NK2dLib::CDrawable& box, D3DCOLOR colour)
    {
        NK2dLib::CScreenPoint at(0, 0);
        box.LocalToScreen(at);
        int found = 0;
        for (int y = at.y; y < at.y + box.GetRect().Height(); ++y)
            for (int x = at.x; x < at.x + box.GetRect().Width(); ++x)
            {
                bool near = true;
                for (int shift : {0, 8, 16})
                    near = near && std::abs(int((At(frame, x, y) >> shift) & 255) - int((colour >> shift) & 255)) <= 2;
                found += near ? 1 : 0;
            }
        return found;
    };
    constexpr D3DCOLOR kRed = 0xDC0000u;
    constexpr D3DCOLOR kBlack = 0x000000u;
    std::vector<D3DCOLOR> shortCrew;
    for (int f = 0; f < 4; ++f)
        ASSERT_NO_FATAL_FAILURE(Draw(shortCrew));
    ASSERT_TRUE(entry->overlay->IsVisible());
    EXPECT_GT(count(shortCrew, *entry->sailors, kRed), 10) << "the short crew's figure in red";
    EXPECT_EQ(count(shortCrew, *entry->cannons, kRed), 0) << "the cannons stay black";
    EXPECT_GT(count(shortCrew, *entry->cannons, kBlack), 10);
    // Above the type's minimum the figure is black again, from the next update on.
    record.crew = static_cast<std::uint8_t>(CSchiff::TypeValues(record.type).minCrew + 1);
    std::vector<D3DCOLOR> fullCrew;
    ASSERT_NO_FATAL_FAILURE(Draw(fullCrew));
    EXPECT_EQ(count(fullCrew, *entry->sailors, kRed), 0) << "a full crew's figure has no red";
    EXPECT_GT(count(fullCrew, *entry->sailors, kBlack), 10) << "a full crew's figure in black";
    if (HasFailure() || Keeping())
    {
        float sx = 0.0f;
        float sy = 0.0f;
        m_view->BattleToScreen(*m_battle->GetShip(0), sx, sy);
        KeepNear("crew_short", shortCrew, static_cast<int>(sx), static_cast<int>(sy) - 20, 60, 6);
        KeepNear("crew_full", fullCrew, static_cast<int>(sx), static_cast<int>(sy) - 20, 60, 6);
        std::printf("frames kept beside %s\n", Keep("crew_short_whole", shortCrew).c_str());
    }
}
TEST_F(SeaBattleSceneTest, TheOrderArrowRunsFromTheDrawnShipTowardsTheHeldRightButton)
{
    const SCaught caught = Catch([&] { ShowBattle(); });
    ASSERT_FALSE(caught.thrown) << caught.info << caught.thrower << caught.callers;
    if (HasFatalFailure())
        return;
    // The overlays held out of the way, the frame without the arrow and the one with the right button held at
    // the point; the lines add their grey to the sea.
    for (std::uint32_t slot = 0; slot < 2; ++slot)
        ShipSelectionOverlays::Get().MarkShip(slot, false);
    std::vector<D3DCOLOR> plain;
    for (int f = 0; f < 4; ++f)
        ASSERT_NO_FATAL_FAILURE(Draw(plain));
    const NK2dLib::CScreenPoint mouse(640, 250);
    m_view->OnMouse(mouse, 2);
    std::vector<D3DCOLOR> frame;
    ASSERT_NO_FATAL_FAILURE(Draw(frame));
    float ox = 0.0f;
    float oy = 0.0f;
    m_view->BattleToScreen(*m_battle->GetShip(0), ox, oy);
    const auto grey = [&](int x, int y)
    {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
            {
                bool added = true;
                for (int shift : {0, 8, 16})
                {
                    const int more = int((At(frame, x + dx, y + dy) >> shift) & 255) -
                                     int((At(plain, x + dx, y + dy) >> shift) & 255);
                    // Clamped at white.
                    added =
                        added && (std::abs(more - 0x64) <= 3 || ((At(frame, x + dx, y + dy) >> shift) & 255) == 255);
                }
                if (added)
                    return true;
            }
        return false;
    };
    // Both sides of the shaft, 15 pixels at zoom 1 either side of the line from the ship's point to the mouse,
    // and nothing of it behind the ship.
    const float half = 15.0f / m_view->GetZoom();
    const float length = std::hypot(static_cast<float>(mouse.x) - ox, static_cast<float>(mouse.y) - oy);
    const float ux = (static_cast<float>(mouse.x) - ox) / length;
    const float uy = (static_cast<float>(mouse.y) - oy) / length;
    bool failed = false;
    for (float t : {20.0f, 60.0f, 120.0f, 180.0f})
        for (float side : {-half, half})
        {
            const bool drawn =
                grey(static_cast<int>(ox + t * ux - side * uy), static_cast<int>(oy + t * uy + side * ux));
            EXPECT_TRUE(drawn) << "the shaft at " << t << ", " << side;
            failed = failed || !drawn;
        }
    const bool behind =
        grey(static_cast<int>(ox - 20.0f * ux - half * uy), static_cast<int>(oy - 20.0f * uy + half * ux));
    EXPECT_FALSE(behind) << "the shaft behind the ship";
    failed = failed || behind;
    m_view->OnMouse(mouse, 3);
    if (failed || Keeping())
        std::printf("frames kept beside %s\n", Keep("arrow", frame).c_str());
}

// The battle shown in the in-game controller's battle mode, so that the ships fire into the scene and take its hits.
class CShowingController : public CNullController
{
public:
    explicit CShowingController(std::uint16_t battle) : m_battle(battle) { mode = 2; }
    std::uint16_t GetBattleIndex() const override { return m_battle; }

private:
    std::uint16_t m_battle;
};

// The session of the test while it lives, with the battle's commands in the command table: what the ships issue
// is taken from the session and carried out as every machine carries it out.
class CSessionSwap
{
public:
    explicit CSessionSwap(NetGame& restore) : m_restore(restore)
    {
        for (std::uint32_t type = 0; type < GameCommandTypeCount; ++type)
            m_handlers[type] = CCommandTable::Instance().Get(static_cast<CommandType>(type));
        RegisterBattleCommands(CCommandTable::Instance());
        net.SetLocalTraderIndex(0);
        SetNetGame(&net);
    }
    ~CSessionSwap()
    {
        SetNetGame(&m_restore);
        for (std::uint32_t type = 0; type < GameCommandTypeCount; ++type)
            CCommandTable::Instance().Set(static_cast<CommandType>(type), m_handlers[type]);
    }
    NBattleViewRig::CViewNetGame net;

private:
    NetGame& m_restore;
    std::array<CCommandTable::Handler, GameCommandTypeCount> m_handlers{};
};

// The world's generator seeded while it lives, and put back as it was.
class CWorldDraws
{
public:
    explicit CWorldDraws(std::uint32_t seed) : m_saved(SimRandom::GetWorld()) { SimRandom::GetWorld().Seed(seed); }
    ~CWorldDraws() { SimRandom::GetWorld() = m_saved; }
    CWorldDraws(const CWorldDraws&) = delete;
    CWorldDraws& operator=(const CWorldDraws&) = delete;

private:
    SimRandom m_saved;
};

// Whether a pixel within `reach` of the point passes the test.
template <typename Test> bool DrawnNear(const std::vector<D3DCOLOR>& frame, float x, float y, int reach, Test test)
{
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx)
        {
            const int px = static_cast<int>(x) + dx;
            const int py = static_cast<int>(y) + dy;
            if (px < 0 || py < 0 || px >= kWidth || py >= kHeight)
                continue;
            const D3DCOLOR p = frame[static_cast<std::size_t>(py * kWidth + px)];
            if (test(int((p >> 16) & 255), int((p >> 8) & 255), int(p & 255)))
                return true;
        }
    return false;
}

// A ball's pale core; nothing of the sea is as light.
bool Pale(int r, int g, int b)
{
    return r >= 0xC0 && g >= 0xC0 && b >= 0xC0;
}
// The smoke's grey, which neither the sea's blue nor the sails' cream is.
bool SmokeGrey(int r, int g, int b)
{
    return std::max({r, g, b}) - std::min({r, g, b}) <= 16 && r >= 0x80 && r <= 0xC8;
}
// The orange of an explosion where a ball struck.
bool Fiery(int r, int g, int b)
{
    return r >= 0xC0 && g >= 0x20 && g <= 0xA0 && b <= 0x50;
}

TEST_F(SeaBattleSceneTest, ABroadsideWithTheEnemyAbeamHitsItAndOneWithTheEnemyAheadFallsIntoTheSea)
{
    const struct
    {
        const char* name;
        // The enemy's bearing from the own heading in byte angles: 64 is starboard, 0 along the keel.
        std::int32_t bearing;
        bool hits;
    } cases[] = {{"abeam", 64, true}, {"ahead", 0, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The shots' spread draws from the world's generator: each case from the same draws.
        const CWorldDraws draws(1571);
        const SCaught caught = Catch([&] { ShowBattle(SCHIFF_BRIGG); });
        ASSERT_FALSE(caught.thrown) << caught.info << caught.thrower << caught.callers;
        if (HasFatalFailure())
            return;
        CSessionSwap session(m_net);
        CShowingController controller(m_battle->battleIndex);
        BattleShip& own = *m_battle->GetShip(0);
        BattleShip& enemy = *m_battle->GetShip(1);
        m_battle->stepCounter = 100;
        CSchiff& ownRecord = *World::GetSchiff(static_cast<std::uint16_t>(own.shipIndex));
        CSchiff& enemyRecord = *World::GetSchiff(static_cast<std::uint16_t>(enemy.shipIndex));
        // A fully manned brig of eight guns a side; the enemy holds its fire, so that every hit is the broadside's.
        ownRecord.crew = CSchiff::TypeValues(SCHIFF_BRIGG).maxCrew;
        ownRecord.cannons = static_cast<std::uint8_t>(BattleShipType::Of(SCHIFF_BRIGG).gunPorts);
        own.LayOutGuns();
        enemyRecord.cannons = 0;
        enemy.LayOutGuns();
        const std::int32_t a = own.GetHeadingByte() + c.bearing - 64;
        enemy.SetPosition(1000 + ((ByteSin(a + 64) * 200) >> 16), 1000 + ((ByteSin(a) * 200) >> 16), 64);
        for (std::uint32_t slot = 0; slot < 2; ++slot)
            ShipSelectionOverlays::Get().MarkShip(slot, false);
        std::vector<D3DCOLOR> frame;
        for (int f = 0; f < 4; ++f)
            ASSERT_NO_FATAL_FAILURE(Draw(frame));
        float ox = 0.0f, oy = 0.0f;
        m_view->BattleToScreen(own, ox, oy);
        // The sea beside the ships before the broadside: nothing there passes for a ball.
        bool paleSea = false;
        for (int y = 0; y < kHeight; y += 2)
            paleSea = paleSea || DrawnNear(frame, ox - 200.0f, static_cast<float>(y), 1, Pale);
        EXPECT_FALSE(paleSea) << "the sea itself is as light as a ball";

        const std::int32_t hull = enemyRecord.hull;
        const std::int32_t sails = enemy.sailPoints;
        own.FireAtWill(1);
        ASSERT_TRUE(own.reload[0] != 0 || own.reload[1] != 0) << "the fire order starts a broadside";
        CShips& ships = *g_pSceneFacade->Ships();
        CBillBoardParticleRenderer* smoke =
            Renderer(CCannonSmoke::kRenderer,
                     GanAutoPtr<CTransformationNode>::Find(ships.Effekt().Ship(0)->Name().c_str(), nullptr));
        ASSERT_NE(smoke, nullptr);
        CBillBoardParticleRenderer* splash = Renderer("SplashRenderer");
        CBillBoardParticleRenderer* explosion = Renderer("ExplosionRenderer1");
        ASSERT_TRUE(splash && explosion);
        // The damage the scene's hits came to, and what the enemy's rigging then loses: the units of each
        // step's hits taken at the party's factor, five units a point.
        std::int32_t hullUnits = 0;
        std::int32_t riggingUnits = 0;
        std::int32_t riggingLost = 0;
        const std::int32_t q = 105 - (GameSetupTable::Chosen().difficulty + 1) * 5;
        int ballsSeen = 0, ballsShown = 0, puffsSeen = 0, puffsShown = 0, burstsSeen = 0, burstsShown = 0;
        // Where the balls were after the last step.
        std::vector<std::array<float, 3>> flown;
        const auto shown =
            [&](CBillBoardParticleRenderer* renderer, int reach, bool (*test)(int, int, int), int& seen, int& drawn)
        {
            for (const SParticle& p : Particles(renderer))
            {
                float sx = 0.0f, sy = 0.0f;
                m_view->SceneToScreen(p.previousPosition.x, p.previousPosition.y, p.previousPosition.z, sx, sy);
                ++seen;
                drawn += DrawnNear(frame, sx, sy, reach, test) ? 1 : 0;
            }
        };
        for (int step = 0; step < 90; ++step)
        {
            // The battle's step as the program runs it: the engine's world, the scene, then the ships.
            World().Step();
            World().BeginFrame();
            ships.Update();
            own.Update();
            enemy.Update();
            for (CommandRecord& command : session.net.TakeCommands())
            {
                if (command.type == CmdBattleShipDamage)
                {
                    hullUnits += static_cast<std::int32_t>(command.a2);
                    riggingUnits += static_cast<std::int32_t>(command.a3);
                    std::int32_t scaled = static_cast<std::int32_t>(command.a3) * q / 100;
                    if (GameSetupTable::GetSettingsFirstByte() == 1)
                        scaled = scaled * 110 / 100;
                    riggingLost += scaled / 5;
                }
                ExecuteCommand(command);
            }
            const SCaught drawn = Catch([&] { frame = DrawWorld(); });
            ASSERT_FALSE(drawn.thrown) << drawn.info << drawn.thrower << drawn.callers;
            // Each ball in flight where the frame draws it, between the last two steps' places, once it has left
            // its gun's flash and smoke: from its second step on.
            int balls = 0;
            const CCannonBalls::SBallSample* live = ships.Effekt().GetLiveBalls(0, balls);
            std::vector<std::array<float, 3>> places;
            for (int b = 0; b < balls; ++b)
            {
                const float* from = live[b].previous;
                const float* to = live[b].current;
                if (from[0] != to[0] || from[2] != to[2])
                    places.push_back({to[0], to[1], to[2]});
                const bool flying = std::any_of(flown.begin(), flown.end(),
                                                [from](const std::array<float, 3>& p)
                                                { return p[0] == from[0] && p[1] == from[1] && p[2] == from[2]; });
                if (!flying)
                    continue;
                bool seen = false;
                for (float t : {0.0f, 0.5f, 1.0f})
                {
                    float sx = 0.0f, sy = 0.0f;
                    m_view->SceneToScreen(from[0] + t * (to[0] - from[0]), from[1] + t * (to[1] - from[1]),
                                          from[2] + t * (to[2] - from[2]), sx, sy);
                    seen = seen || DrawnNear(frame, sx, sy, 2, Pale);
                }
                ++ballsSeen;
                ballsShown += seen ? 1 : 0;
            }
            flown = std::move(places);
            if (step == 20)
                shown(smoke, 3, SmokeGrey, puffsSeen, puffsShown);
            if (step == 60)
                shown(c.hits ? explosion : splash, 12, c.hits ? Fiery : Pale, burstsSeen, burstsShown);
            if (Keeping() && step % 3 == 0)
                Keep(std::string(c.name) + "_" + std::to_string(step), frame);
        }
        EXPECT_GT(ballsSeen, 0);
        EXPECT_EQ(ballsShown, ballsSeen) << "balls in flight drawn as pale dots";
        // The puffs under the sails are hidden: most of the smoke shows.
        EXPECT_GT(puffsSeen, 40) << "the smoke of the broadside's guns";
        EXPECT_GT(2 * puffsShown, puffsSeen) << "smoke drawn";
        EXPECT_GT(burstsSeen, 0) << (c.hits ? "explosions where the balls struck" : "splashes where they fell");
        EXPECT_EQ(burstsShown, burstsSeen) << (c.hits ? "explosions drawn" : "splashes drawn");
        if (c.hits)
        {
            EXPECT_LT(enemyRecord.hull, hull) << "the broadside hit";
            // Round shot: 75 hull and 10 rigging units a hit, the rigging lost as the party's factor takes it.
            EXPECT_GT(hullUnits, 0);
            EXPECT_EQ(riggingUnits * 75, hullUnits * 10);
            EXPECT_EQ(enemy.sailPoints, sails - riggingLost);
            EXPECT_GT(riggingLost, 0);
        }
        else
        {
            EXPECT_EQ(enemyRecord.hull, hull) << "the broadside missed";
            EXPECT_EQ(enemy.sailPoints, sails);
            EXPECT_EQ(hullUnits, 0);
        }
        if (HasFailure() || Keeping())
            std::printf("frames kept beside %s\n", Keep(std::string(c.name) + "_last", frame).c_str());
        m_view->Destroy();
        m_view = nullptr;
        g_pSeaBattleView = nullptr;
        World::Reset();
    }
}
} // namespace

// A town battle asks for coast patterns 1 to 5 in each of its four slots, by the town's number; a pattern the
// sample world lacked ended the game at most towns, and so did the scene of the cannon tower, the town's side of the
// battle. Every town of the sample world loads its battle's scene from the sample world's own patterns, with the
// most towers a town raises, each standing where its pattern puts it, and the battle's ships and towers join it.
TEST_F(SeaBattleSceneTest, TheBattleSceneOfEveryTownOfTheSampleWorldLoads)
{
    // The fixture's own coast goes, so that each pattern comes from the sample world.
    for (int pattern = 1; pattern <= NSeaSceneWriter::NFixtureCoast::kPatterns; ++pattern)
        for (int slot = 1; slot <= 4; ++slot)
            std::filesystem::remove(Folder() / "terrain" /
                                    ("Pattern" + std::to_string(pattern) + "_" + std::to_string(slot) + ".xml"));
    const std::size_t towns = NSampleWorld::TownCount;
    for (std::size_t t = 0; t < towns; ++t)
    {
        auto* town = new CStadt();
        town->strengthLevel = 10;
        ASSERT_EQ(World::AddStadt(town), t);
    }
    m_view = new CSeaBattleView("SeaBattleView", nullptr, -1);
    m_view->Create();
    m_view->SetSize(kWidth, kHeight);
    g_pSeaBattleView = m_view;
    for (std::size_t t = 0; t < towns; ++t)
    {
        SCOPED_TRACE(t);
        SeaBattle& battle = NBattleViewRig::MakeSeaBattle(2, static_cast<std::uint8_t>(t));
        ASSERT_TRUE(battle.IsTownBattle());
        // The town's side is its cannon towers, which join the scene as ships of their own type.
        World::GetSchiff(static_cast<std::uint16_t>(battle.GetShip(1)->shipIndex))->type = SCHIFF_KANONENTURM;
        bool shown = false;
        std::vector<bool> slots;
        int towers = 0;
        const SCaught caught = Catch(
            [&]
            {
                shown = m_view->SetBattle(battle.battleIndex);
                for (std::uint32_t slot = 0; slot < 2; ++slot)
                    battle.GetShip(slot)->AddToScene();
                for (int slot = 1; slot <= 4; ++slot)
                    slots.push_back(NodeAt(("Terrain" + std::to_string(slot) + "|Land").c_str()) != nullptr);
                for (SShipRecord* record = Ships().Records(); record; record = record->next)
                    towers += record->tower;
            });
        ASSERT_FALSE(caught.thrown) << caught.info << caught.thrower << caught.callers;
        EXPECT_TRUE(shown);
        EXPECT_EQ(slots, std::vector<bool>(4, true)) << "each slot's pattern";
        EXPECT_EQ(towers, 10) << "a tower of the coast for each the town raises";
    }
    m_view->Destroy();
    m_view = nullptr;
    g_pSeaBattleView = nullptr;
}
