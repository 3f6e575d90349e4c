// The chart on the real device of the offscreen driver and llvmpipe: the sea scene's own map view drawing a generated
// map of one island tile and sea, a town marker and a selected convoy marker over it, read back from the back buffer;
// a failed frame is kept as a PNG beside the test folder.
#include "k2d/Src/Messages.h"

#include "GameScreenRig.h"

#include "ChartPictures.h"
#include "ChartSceneStage.h"
#include "ChartSession.h"
#include "EngineLinks.h"
#include "EngineRenderers.h"
#include "FixedPoint16.h"
#include "GantrovaExtension.h"
#include "GrosseSeekarteScreen.h"
#include "Haendler.h"
#include "KView.h"
#include "Konvoi.h"
#include "Options.h"
#include "Renderer2D.h"
#include "SampleScreens.h"
#include "SceneFacade.h"
#include "Schiff.h"
#include "ScreenWriter.h"
#include "SeamapClouds.h"
#include "Seekarte.h"
#include "SeekarteKreuz.h"
#include "SeekarteMiniSelection.h"
#include "SeekarteRoute.h"
#include "SeekarteSchiff.h"
#include "SeekarteStadt.h"
#include "Stadt.h"
#include "World.h"

#include <SDL.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

namespace
{
using namespace NChartPictures;
namespace M = NSeaSceneWriter::NFixtureMap;

constexpr std::uint32_t kTown = 0xFFC04020u;
constexpr std::uint32_t kButton = 0xFF808080u;
constexpr std::uint32_t kShip = 0xFF20C060u;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kFlag = 0xFFE06020u;
constexpr std::uint32_t kIcon = 0xFF40A0E0u;
constexpr std::uint32_t kCross = 0xFFE02020u;
// The map's tile at column 0, row 0 is an island; all others are sea. The view's 320 pixels reach into column 1.
const std::uint32_t kIsland = M::IslandColour(0, 0) & 0xFFFFFFu;
constexpr std::uint32_t kSea = M::kSea & 0xFFFFFFu;

class ChartFrameTest : public GameScreenRig
{
protected:
    void SetUp() override
    {
        GameScreenRig::SetUp();
        if (HasFatalFailure())
            return;
        // The font's glyphs in white, tinted by the colours the marker draws with.
        WriteMarkerFont(kWhite);
        WriteMarkerPage({{"Stadt_03_Normal1.vyr", kTown},
                         {"Button_Quadrat_Normal.vyr", kButton},
                         {"Seekarte_Schiff_Flagge_Holland.vyr", kFlag},
                         {"Seekarte_Schiff_03_Icn.vyr", kIcon}});
        WriteShipPage(58, 0, 33, kShip);
        WriteArrow();
        WriteChartMap(std::filesystem::current_path(),
                      [](int column, int row) { return std::uint8_t(column == 0 && row == 0 ? 1 : 0); });
        m_stage = std::make_unique<CChartSceneStage>();
    }
    void TearDown() override
    {
        m_drawables.clear();
        m_stage.reset();
        GameScreenRig::TearDown();
    }
    // Made through the factory by the class name, as the chart screen makes them.
    template <class T>
    T* Show(const char* className, const std::string& name, std::int32_t x, std::int32_t y, std::int32_t width,
            std::int32_t height)
    {
        NK2dLib::CDrawable* made = NK2dLib::g_pDrawableFactory->CreateDrawable(className, name, nullptr);
        m_drawables.emplace_back(made);
        auto* drawable = dynamic_cast<T*>(made);
        EXPECT_NE(drawable, nullptr) << className;
        drawable->SetSize(width, height);
        drawable->SetPosition(x, y);
        return drawable;
    }
    std::uint32_t At(int x, int y) const { return Px(x, y); }
    CSeekarte* ShowChart()
    {
        auto* chart = Show<CSeekarte>("CSeekarte", "Seekarte", 0, 0, 320, 200);
        chart->SetMapDir("maps\\");
        chart->CreateAndShow(true);
        return chart;
    }

    std::unique_ptr<CChartSceneStage> m_stage;
    std::vector<std::unique_ptr<NK2dLib::CDrawable>> m_drawables;
};

TEST_F(ChartFrameTest, TheMapViewDrawsTheIslandTileAndTheSeaBeyondIt)
{
    CSeekarte* chart = ShowChart();
    EXPECT_EQ(chart->GetMapView(), m_stage->Facade()->KView());
    EXPECT_EQ(m_stage->Facade()->KView()->CacheSize(), 100);
    EXPECT_EQ(m_stage->Facade()->KView()->Flag(0, 0), 0xFF000001u);
    Frame();
    Grab();
    Keep("chart_map");
    EXPECT_EQ(At(5, 5), kIsland) << "the island tile at column 0";
    EXPECT_EQ(At(255, 199), kIsland);
    EXPECT_EQ(At(256, 0), kSea) << "the sea of column 1";
    EXPECT_EQ(At(319, 199), kSea);
}

TEST_F(ChartFrameTest, AViewOffsetMovesTheMapUnderTheChart)
{
    CSeekarte* chart = ShowChart();
    chart->SetViewOffset(100, 0);
    Frame();
    Grab();
    Keep("chart_map_offset");
    EXPECT_EQ(At(155, 100), kIsland) << "the island's right edge at 256 - 100";
    EXPECT_EQ(At(156, 100), kSea);
}

TEST_F(ChartFrameTest, ATownAndASelectedConvoyOverTheMap)
{
    ShowChart();
    auto* town = Show<CSeekarteStadt>("CSeekarteStadt", "Seekarte_Stadt_00000001", 20, 20, 130, 120);
    town->SetGroup(2);
    town->SetName(u"Stadt");
    town->SetNationFlag(0);
    town->SetNumber(4);
    town->SetWare(1);
    town->CreateAndShow(true);
    auto* convoy = Show<CSeekarteSchiff>("CSeekarteSchiff", "Seekarte_Schiff_00000001", 200, 40, 10, 10);
    convoy->SetColourIndex(3);
    convoy->SetFlag(2);
    convoy->SetSelected(true);
    convoy->CreateAndShow(true);
    Frame();
    Grab();
    Keep("chart_markers");
    EXPECT_EQ(At(5, 5), kIsland) << "the map";
    // The picture 60 x 40 centred on (71, 50) of the marker.
    EXPECT_EQ(At(91, 70), kTown & 0xFFFFFFu) << "the town picture";
    EXPECT_EQ(At(62, 51), kTown & 0xFFFFFFu);
    EXPECT_EQ(At(60, 70), kIsland) << "left of the picture";
    // The name "Stadt", 50 x 12, at (73, 102): its body yellow, the column left of it the black outline.
    EXPECT_EQ(At(80, 108), 0xE6E628u) << "the name";
    EXPECT_EQ(At(80, 101), 0x000000u) << "the name's outline above it";
    EXPECT_EQ(At(123, 101), 0x000000u) << "and at its top right";
    EXPECT_EQ(At(80, 100), kIsland);
    // The square button at (0, 85) of the marker, its number "4" at (7, 4) on it.
    EXPECT_EQ(At(22, 107), kButton & 0xFFFFFFu) << "the square button";
    EXPECT_EQ(At(30, 112), 0x502814u) << "the number";
    // Type 0 in colour 3: 33 x 20 at (0, 28) less the hotspot (-1, 2).
    EXPECT_EQ(At(217, 76), kShip & 0xFFFFFFu) << "the convoy's picture";
    // Its plain highlight, the page's part 32 (62 wide) at (1, 29) of the picture's place, lies over the island at
    // 0x46 / 255 where the picture leaves it, and ends over the sea of column 1.
    const auto channel = [](std::uint32_t colour, int shift) { return static_cast<int>((colour >> shift) & 0xFF); };
    const auto expectLit = [&](int x, std::uint32_t under)
    {
        const std::uint32_t lit = At(x, 76);
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(channel(lit, shift),
                        channel(under, shift) + (channel(kShip, shift) - channel(under, shift)) * 0x46 / 255, 2)
                << "the highlight at " << x << ": " << std::hex << lit;
    };
    expectLit(250, kIsland);
    expectLit(258, kSea);
    EXPECT_EQ(At(270, 76), kSea) << "right of it";
}

// The clouds in white at alpha 180 over a black screen: each one the stretched whole of its image.
TEST_F(ChartFrameTest, TheCloudsDrawTranslucentOverTheChart)
{
    std::filesystem::create_directories("images/clouds");
    for (int image = 1; image <= CSeamapClouds::kImages; ++image)
    {
        const std::string bytes = SolidImageFile(16, 16, 0xFFFFFFFFu);
        std::ofstream("images/clouds/Wolke0" + std::to_string(image) + ".vyr", std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    auto* clouds = Show<CSeamapClouds>("CSeamapClouds", "SeamapClouds", 0, 0, 320, 200);
    clouds->CreateAndShow(true);
    clouds->Init(320, 200);
    Frame();
    Grab();
    Keep("chart_clouds");
    int seen = 0;
    for (int i = 0; i < CSeamapClouds::kClouds; ++i)
    {
        // The middle of the part of the cloud on the screen.
        const CSeamapClouds::CloudRecord& cloud = clouds->GetCloud(i);
        const int left = std::max(0, static_cast<int>(cloud.x)), top = std::max(0, static_cast<int>(cloud.y));
        const int right = std::min(320, static_cast<int>(cloud.x + cloud.width));
        const int bottom = std::min(200, static_cast<int>(cloud.y + cloud.height));
        if (left >= right || top >= bottom)
            continue;
        ++seen;
        const int x = (left + right) / 2, y = (top + bottom) / 2;
        // Where two clouds overlap the second adds to the first.
        const std::uint32_t pixel = At(x, y) & 0xFFu;
        EXPECT_TRUE(pixel == 0xB4u || pixel >= 0xEFu)
            << "cloud " << i << " at " << x << ", " << y << ": " << std::hex << At(x, y);
    }
    EXPECT_GT(seen, 0);
    EXPECT_EQ(At(319, 199) & 0xFFFFFFu, 0u) << "no cloud reaches the bottom right";
}

// A course over a black screen, placed as the chart places it: the centre line in its blue, a unit beside it the
// side lines' lighter blue.
TEST_F(ChartFrameTest, ACourseDrawsItsCentreAndSideLines)
{
    std::filesystem::create_directories("Images/Menu");
    const std::string texture = SolidImageFile(16, 16, 0xFFFFFFFFu);
    std::ofstream("Images/Menu/Gradient_Route.vyr", std::ios::binary)
        .write(texture.data(), static_cast<std::streamsize>(texture.size()));
    CourseCurve curve;
    CRoutePoints points;
    points.Append(20, 40);
    points.Append(200, 40);
    points.Append(200, 150);
    curve.SetPoints(points);
    std::vector<POINT> lists[3];
    for (std::vector<POINT>& list : lists)
        list.resize(static_cast<std::size_t>(curve.GetLineCount()));
    POINT* const out[3] = {lists[0].data(), lists[1].data(), lists[2].data()};
    const std::int32_t n = curve.GetLines(out, curve.GetLineCount());
    auto* route = Show<CSeekarteRoute>("CSeekarteRoute", "Seekarte_Route_00000001", 0, 0, 1, 1);
    route->SetPolylines(out, n);
    route->SetSize(curve.GetBoundingRect().Width(), curve.GetBoundingRect().Height());
    route->SetPosition(curve.GetOrigin().x, curve.GetOrigin().y);
    route->CreateAndShow(true);
    Frame();
    Grab();
    Keep("chart_route");
    const std::uint32_t centre = CSeekarteRoute::kCentreColour & 0xFFFFFFu;
    const std::uint32_t side = CSeekarteRoute::kSideColour & 0xFFFFFFu;
    // Lines on whole coordinates run along pixel edges: the device takes the row or column before or after.
    const auto stacked = [&](int x, int y, int dx, int dy)
    {
        for (int shift : {-1, 0})
        {
            const int cx = x + shift * dx, cy = y + shift * dy;
            if ((At(cx, cy) & 0xFFFFFFu) == centre && (At(cx - dx, cy - dy) & 0xFFFFFFu) == side &&
                (At(cx + dx, cy + dy) & 0xFFFFFFu) == side && (At(cx + 2 * dx, cy + 2 * dy) & 0xFFFFFFu) == 0u)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(stacked(100, 40, 0, 1)) << "the flat leg: side, centre, side from top to bottom";
    EXPECT_TRUE(stacked(200, 100, 1, 0)) << "the steep leg: side, centre, side from left to right";
    EXPECT_EQ(At(10, 10) & 0xFFFFFFu, 0u);
}
// The target cross where the layout puts it, and the mini selection with two rows beside it: the rows' edges, the
// flag, the ship icon and the caption in the list's text colour.
TEST_F(ChartFrameTest, TheTargetCrossAndTheMiniSelection)
{
    WriteCross(kCross);
    auto* cross = Show<CSeekarteKreuz>("CSeekarteKreuz", "Gross_Kreuz_Tmpl", 30, 40, 1, 1);
    cross->CreateAndShow(true);
    auto* list = Show<CSeekarteMiniSelection>("CSeekarteMiniSelection", "Mini_Sel_Seekarte", 120, 60, 1, 1);
    list->CreateAndShow(true);
    list->Clear();
    list->GetRows().push_back(
        std::make_unique<CSeekarteMiniSelection::SRow>(CSeekarteMiniSelection::SRow{u"Kogge", 2, 11, 3}));
    list->GetRows().push_back(
        std::make_unique<CSeekarteMiniSelection::SRow>(CSeekarteMiniSelection::SRow{u"Leer", 7, 12, 0}));
    list->Resize();
    Frame();
    Grab();
    Keep("chart_cross_selection");
    EXPECT_EQ(cross->GetRect().Width(), kCrossWidth);
    EXPECT_EQ(At(30 + kCrossWidth / 2, 40 + kCrossHeight / 2), kCross & 0xFFFFFFu) << "the cross";
    EXPECT_EQ(At(29, 40), 0u) << "left of the cross";
    EXPECT_EQ(At(120 + 159, 60 + 8), 0x808080u) << "the first row's right edge";
    EXPECT_EQ(At(120 + 80, 60 + 15), 0x808080u) << "its bottom edge";
    EXPECT_EQ(At(120 + 80, 60 + 31), 0x808080u) << "the second row's bottom edge";
    EXPECT_EQ(At(120 + 1 + kFlagWidth / 2, 60 + 1 + kFlagHeight / 2), kFlag & 0xFFFFFFu) << "the flag";
    EXPECT_EQ(At(120 + kFlagWidth + 1 + kShipIconWidth / 2, 60 + 1 + kShipIconHeight / 2), kIcon & 0xFFFFFFu)
        << "the ship icon";
    // The caption's first block glyph from (f + icon + 1, glyph height) down, the font's baseline there.
    const int captionX = 120 + kFlagWidth + kShipIconWidth + 1;
    int text = 0;
    for (int y = 60; y < 60 + 32; ++y)
        for (int x = captionX; x < captionX + 50; ++x)
            text += At(x, y) == 0xDCDCDCu;
    EXPECT_GT(text, 20) << "the caption in the text colour";
    EXPECT_EQ(At(120 + 170, 60 + 8), 0u) << "right of the list";
}

// The chart screen on the 800 x 600 display, the window as large, over the generated map: three towns, the
// local trader's current convoy, two foreign convoys, a storm and a route, as the sample layouts clone them.
class ChartScreenFrameTest : public ChartFrameTest
{
protected:
    ChartScreenFrameTest()
    {
        m_windowWidth = 800;
        m_windowHeight = 600;
    }
    void SetUp() override
    {
        ChartFrameTest::SetUp();
        if (HasFatalFailure())
            return;
        World::Reset();
        for (const NSampleWorld::SScreenLayout& layout : NSampleWorld::SeaChartScreens())
        {
            const std::vector<std::uint8_t> bytes = WriteScreenFile(layout.root);
            m_folder.Write(layout.file, std::string(bytes.begin(), bytes.end()));
        }
        WriteChartAnimation("scripts/menu/Look_Frame.anim", "look_frame", 32, 32, kStormColour);
        WriteChartAnimation("scripts/menu/Look_Panel.anim", "look_panel", 32, 32, 0xFFE8D8A8u);
        WriteCross(kCross);
        // Every type's ship page, which the convoys' frigates need.
        const std::int32_t types[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 10};
        const std::int32_t ids[12] = {58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 69, 70};
        for (int i = 0; i < 12; ++i)
            WriteShipPage(ids[i], types[i], 33, kShip);
        delete g_pSeekarteShipIcons;
        g_pSeekarteShipIcons = new SeekarteShipIcons;
        m_folder.Write("game.ini", "[Seemap]\nMapDir=maps\\\n");
        m_player = static_cast<std::uint8_t>(World::AddHaendler());
        const auto other = static_cast<std::uint8_t>(World::AddHaendler());
        m_session.SetLocalTraderIndex(m_player);
        m_own = Convoy(m_player, 400, 350);
        m_foreign = {Convoy(other, 480, 260), Convoy(other, 7000, 7000)};
    }
    void TearDown() override
    {
        if (m_screen)
            m_screen->Close();
        m_screen.reset();
        World::Reset();
        ChartFrameTest::TearDown();
    }
    static std::uint16_t Convoy(std::uint8_t owner, std::int16_t x, std::int16_t y)
    {
        const std::uint16_t ship = World::AddSchiff(World::None8, owner, SCHIFF_FREGATTE);
        World::GetSchiff(ship)->type = SCHIFF_FREGATTE;
        return World::AddKonvoi(x, y, World::None8, owner, ship, CONVOY_PLAYER);
    }
    static std::uint8_t Town(std::int16_t x, std::int16_t y)
    {
        auto* town = new CStadt;
        town->x = FixedPoint16::FromInt(x);
        town->y = FixedPoint16::FromInt(y);
        return World::AddStadt(town);
    }
    CGrosseSeekarteScreen& Open()
    {
        m_screen = std::make_unique<CGrosseSeekarteScreen>(1);
        m_screen->Init(nullptr);
        EXPECT_NE(m_screen->GetChart(), nullptr);
        const std::pair<std::int16_t, std::int16_t> towns[] = {{300, 320}, {640, 520}, {5000, 5000}};
        const char16_t* names[] = {u"Nahe", u"Weiter", u"Fern"};
        for (std::size_t i = 0; i < std::size(towns); ++i)
        {
            const std::uint8_t town = Town(towns[i].first, towns[i].second);
            m_screen->AddTownMarker(names[i], town, towns[i].first, towns[i].second, 0, 2, false, 0);
            m_towns.push_back(town);
        }
        m_screen->CreateConvoyMarker(m_own, World::GetKonvoi(m_own), -1, 0);
        for (std::uint16_t convoy : m_foreign)
            m_screen->CreateConvoyMarker(convoy, World::GetKonvoi(convoy), -1, 1);
        CRoutePoints route;
        route.Append(400, 350);
        route.Append(560, 420);
        route.Append(700, 540);
        m_screen->AddRouteMarker(m_own, &route);
        m_screen->AddSeaSign(0x01000000u, 1, 520, 380, 0, 0);
        return *m_screen;
    }
    void Push(SDL_Event event)
    {
        event.key.windowID = SDL_GetWindowID(NWin32::SdlWindowFromHwnd(m_window));
        ASSERT_EQ(1, SDL_PushEvent(&event));
    }
    void HoldKey(SDL_Scancode scancode, bool down)
    {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = scancode;
        Push(event);
        EXPECT_TRUE(m_app->PumpMessages());
    }
    void Click(int x, int y)
    {
        Mouse(SDL_MOUSEMOTION, x, y);
        Mouse(SDL_MOUSEBUTTONDOWN, x, y);
        Mouse(SDL_MOUSEBUTTONUP, x, y);
        EXPECT_TRUE(m_app->PumpMessages());
    }
    // A pixel of the whole grabbed frame.
    std::uint32_t Full(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= kBackBufferWidth || y >= kBackBufferHeight || m_frame.empty())
            return 0xFFFFFFFFu;
        return m_frame[static_cast<std::size_t>(y * kBackBufferWidth + x)] & 0xFFFFFFu;
    }
    // The pixels of the colour in the rectangle of the grabbed frame.
    int Count(int left, int top, int width, int height, std::uint32_t colour) const
    {
        int found = 0;
        for (int y = top; y < top + height; ++y)
            for (int x = left; x < left + width; ++x)
                found += Full(x, y) == (colour & 0xFFFFFFu) ? 1 : 0;
        return found;
    }

    static constexpr std::uint32_t kStormColour = 0xFF6A5030u;
    static constexpr std::uint32_t kName = 0xE6E628u;
    CChartSession m_session;
    std::uint8_t m_player = 0;
    std::uint16_t m_own = 0;
    std::vector<std::uint16_t> m_foreign;
    std::vector<std::uint8_t> m_towns;
    std::unique_ptr<CGrosseSeekarteScreen> m_screen;
};

TEST_F(ChartScreenFrameTest, TheChartFollowsTheConvoyAndTakesClicksInSeaCoordinates)
{
    CGrosseSeekarteScreen& screen = Open();
    std::vector<std::string> heard;
    screen.ConnectSeaClicked(
        [&](std::int32_t x, std::int32_t y, std::uint32_t button)
        { heard.push_back(std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(button)); });
    std::vector<std::pair<std::uint32_t, std::uint32_t>> towns;
    screen.ConnectTownClicked([&](std::uint8_t town, std::uint32_t flags) { towns.emplace_back(town, flags); });
    Frame();
    Frame();
    Grab();
    KeepFrame("chart_screen", m_frame, kBackBufferWidth, kBackBufferWidth, kBackBufferHeight);
    // A 544 x 600 view: the convoy at (400, 350) puts the origin at (400 - 272, 350 - 300).
    const NK2dLib::CScreenPoint origin(128, 50);
    EXPECT_EQ(screen.GetViewOrigin(), origin);
    EXPECT_EQ(At(5, 5), kIsland) << "the island tile's right half";
    EXPECT_EQ(At(200, 5), kSea) << "the sea of column 1";
    // The nearest town's name, 4 glyphs of 10 x 12, at (53, 82) of the marker at the town less (71, 50).
    const int nameX = 300 - 71 - origin.x + 53;
    const int nameY = 320 - 50 - origin.y + 82;
    EXPECT_GT(Count(nameX, nameY, 40, 12, kName), 200) << "the name's yellow";
    EXPECT_EQ(Count(nameX - 60, nameY, 40, 12, kName), 0) << "left of it";
    EXPECT_EQ(Full(300 - origin.x, 320 - origin.y), kTown & 0xFFFFFFu) << "the town picture round its point";
    // The storm's look at its point, the far town and convoy culled.
    EXPECT_EQ(Full(520 - origin.x + 16, 380 - origin.y + 16), kStormColour & 0xFFFFFFu) << "the storm";
    EXPECT_FALSE(screen.FindTownMarker(m_towns[2])->IsVisible());
    EXPECT_FALSE(screen.FindConvoyMarker(m_foreign[1])->IsVisible());
    EXPECT_TRUE(screen.FindConvoyMarker(m_foreign[0])->IsVisible());

    // A left click on open sea, through the window layer.
    Click(100, 500);
    EXPECT_EQ(heard,
              std::vector<std::string>{std::to_string(100 + origin.x) + "," + std::to_string(500 + origin.y) + " 1"});
    // The town's picture clicked with the keys held: Ctrl adds 4, Shift 8.
    const int townX = 300 - origin.x;
    const int townY = 320 - origin.y;
    const struct
    {
        bool ctrl, shift;
        std::uint32_t flags;
    } keys[] = {{false, false, 1}, {true, false, 5}, {false, true, 9}, {true, true, 13}};
    for (const auto& k : keys)
    {
        HoldKey(SDL_SCANCODE_LCTRL, k.ctrl);
        HoldKey(SDL_SCANCODE_LSHIFT, k.shift);
        towns.clear();
        Click(townX, townY);
        EXPECT_EQ(towns, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{m_towns[0], k.flags}}))
            << k.ctrl << k.shift;
    }
    HoldKey(SDL_SCANCODE_LCTRL, false);
    HoldKey(SDL_SCANCODE_LSHIFT, false);
    if (HasFailure())
        KeepFrame("chart_screen", m_frame, kBackBufferWidth, kBackBufferWidth, kBackBufferHeight);
}
} // namespace
