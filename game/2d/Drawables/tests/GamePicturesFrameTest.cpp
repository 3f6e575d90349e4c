// The minimap, the line diagram and the treasure map on the real device of the offscreen driver and llvmpipe, read
// back from the back buffer; a failed frame is kept as a PNG beside the test folder.
#include "k2d/Src/Messages.h"

#include "Minimap.h"
#include "MinimapParts.h"
#include "StormhelmDiagramm.h"
#include "TreasureMapFixture.h"

#include <cstdlib>
#include <memory>

using namespace NK2dLib;

namespace
{
constexpr std::uint32_t kSea = 0xFF204080u;
// The four chart tiles under a window from (968, 1992): each a colour of its own.
constexpr std::uint32_t kTileColours[4] = {0xFFC00000u, 0xFF00C000u, 0xFF0000C0u, 0xFF808080u};

class GamePicturesFrameTest : public TreasureMapFixture
{
protected:
    void SetUp() override
    {
        m_entries["images/sarnothMinimap.vyr"] = SolidImageFile(194, 153, kSea);
        m_tiles[TileName(3, 7)] = kTileColours[0];
        m_tiles[TileName(4, 7)] = kTileColours[1];
        m_tiles[TileName(3, 8)] = kTileColours[2];
        m_tiles[TileName(4, 8)] = kTileColours[3];
        TreasureMapFixture::SetUp();
        if (HasFatalFailure())
            return;
        WriteGameFonts();
        WriteSolidPage("minimap", std::vector<SSolidPart>(std::begin(kTownParts), std::end(kTownParts)));
    }
    void Shoot(const char* name)
    {
        Frame();
        m_frame = BackBuffer();
        m_shot = name;
    }
    // Keeps the frame when a check failed.
    void Keep() const { KeepFrame(m_shot, m_frame, kBackBufferWidth, kBackBufferWidth, kBackBufferHeight); }
    std::uint32_t At(int x, int y) const
    {
        return m_frame[static_cast<std::size_t>(y * kBackBufferWidth + x)] & 0xFFFFFFu;
    }
    // Lines may fall a pixel either side of their points: any pixel within one that is near the colour.
    bool LineAt(int x, int y, std::uint32_t colour, int tolerance = 8) const
    {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (Near(At(x + dx, y + dy), colour & 0xFFFFFFu, tolerance))
                    return true;
        return false;
    }
    // The frame is blended over the sea: any pixel within one that is not the sea.
    bool OffSeaAt(int x, int y) const
    {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (!Near(At(x + dx, y + dy), kSea & 0xFFFFFFu, 4))
                    return true;
        return false;
    }
    static bool Near(std::uint32_t a, std::uint32_t b, int tolerance = 1)
    {
        for (int shift : {0, 8, 16})
            if (std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)) > tolerance)
                return false;
        return true;
    }
    static std::uint32_t Toned(std::uint32_t colour)
    {
        std::uint8_t pixel[4] = {static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 8),
                                 static_cast<std::uint8_t>(colour >> 16), 0xFF};
        CTreasureMap::Tone(pixel);
        return std::uint32_t{pixel[0]} | std::uint32_t{pixel[1]} << 8 | std::uint32_t{pixel[2]} << 16;
    }

    std::string m_shot;
};

TEST_F(GamePicturesFrameTest, TheMinimapShowsItsMarkersTownsAndFrame)
{
    LoadScreen({Child("CMinimap", "Minimap", 10, 10, 194, 153)}, "Pictures");
    auto* map = Find<CMinimap>("Minimap");
    ASSERT_NE(map, nullptr);
    map->AddMarker(1, 2000, 2000, 1);
    map->AddMarker(2, 5000, 2000, 2);
    map->AddMarker(3, 8000, 2000, 3);
    map->SetMarkerState(3, CMinimap::kHighlight);
    map->AddTown(10, 2000, 6000, 1);
    map->AddTown(11, 6000, 6000, 3);
    map->SetViewPosition(4000, 3000);
    map->SetDrawMode(1);
    Shoot("game_minimap");

    // Markers of 2 x 2: at 10 + 194 x sea x / 9728 - 1.
    EXPECT_EQ(At(10 + 38, 10 + 38), map->GetMarkerColor(1) & 0xFFFFFFu);
    EXPECT_EQ(At(10 + 98, 10 + 38), map->GetMarkerColor(2) & 0xFFFFFFu);
    EXPECT_NE(At(10 + 158, 10 + 38), kSea & 0xFFFFFFu) << "the highlighted marker";
    EXPECT_EQ(At(10 + 5, 10 + 5), kSea & 0xFFFFFFu) << "the sea";
    // The towns' symbols at 194 x 2000 / 9728 - 2 = 37, 153 x 6000 / 7680 - 2 = 117.
    EXPECT_EQ(At(10 + 39, 10 + 119), 0x804000u);
    EXPECT_EQ(At(10 + 121, 10 + 119), 0x806000u);
    // The frame's top edge from (79, 59) to (79 + 10, 59).
    const std::array<POINT, 5>& frame = map->GetViewFrame();
    EXPECT_TRUE(OffSeaAt(10 + frame[0].x + 3, 10 + frame[0].y)) << "the frame's top line";
    EXPECT_TRUE(OffSeaAt(10 + frame[0].x, 10 + frame[0].y + 3)) << "the frame's left line";
    EXPECT_TRUE(OffSeaAt(10 + frame[2].x, 10 + frame[2].y - 3)) << "the frame's right line";
    EXPECT_FALSE(OffSeaAt(10 + frame[0].x + 30, 10 + frame[0].y)) << "no line beyond the frame";
    EXPECT_EQ(At(10 + frame[0].x + 3, 10 + frame[0].y + 3), kSea & 0xFFFFFFu) << "inside the frame";
    Keep();
}

TEST_F(GamePicturesFrameTest, TheDiagramShowsItsCurvesAndAxes)
{
    LoadScreen({Child("CStormhelmDiagramm", "Diagramm", 200, 100, 420, 280)}, "Pictures");
    auto* diagram = Find<CStormhelmDiagramm>("Diagramm");
    ASSERT_NE(diagram, nullptr);
    diagram->SetXAxis(0, 11, 1, 0);
    diagram->SetYAxis(0, 100, 50, 1);
    for (std::int32_t i = 0; i < 12; ++i)
        diagram->SetXLabel(i, u"M");
    diagram->SetPlotRect(CScreenRect(20, 10, 380, 200));
    diagram->GetXAxis().majorGrid = 0;
    diagram->GetYAxis().majorGrid = 0;
    diagram->SetAxisColour(0xFFFFFFFFu);
    diagram->AddCurve(0xFFFF0000u, {{0, 0}, {11, 100}});
    diagram->AddCurve(0xFF00FF00u, {{0, 75}, {11, 75}});
    Shoot("game_diagram");

    // The curves: the rising one through the plot's middle, the flat one at 75.
    EXPECT_TRUE(LineAt(200 + 210, 100 + 110, 0xFF0000u));
    EXPECT_TRUE(LineAt(200 + 20, 100 + 210, 0xFF0000u)) << "the rising curve's start";
    EXPECT_TRUE(LineAt(200 + 100, 100 + 60, 0x00FF00u));
    // The axis lines on the plot's left and bottom edges.
    EXPECT_TRUE(LineAt(200 + 20, 100 + 100, 0xFFFFFFu));
    EXPECT_TRUE(LineAt(200 + 300, 100 + 210, 0xFFFFFFu));
    EXPECT_EQ(At(200 + 200, 100 + 150), 0u) << "nothing inside the plot off the curves";
    Keep();
}

// White block fonts in white, so that the labels show on the black frame: each character a block of 6 x 12 pixels.
TEST_F(GamePicturesFrameTest, TheDiagramShowsItsLabelsWhereTheyAreLaidOut)
{
    WriteGameFonts({.colour = 0xFFFFFFFFu});
    LoadScreen({Child("CStormhelmDiagramm", "Diagramm", 200, 100, 420, 280)}, "Pictures");
    auto* diagram = Find<CStormhelmDiagramm>("Diagramm");
    ASSERT_NE(diagram, nullptr);
    diagram->SetXAxis(0, 11, 1, 0);
    diagram->SetYAxis(0, 100, 50, 0);
    diagram->SetXLabel(5, u"M");
    diagram->SetYLabel(1, u"50");
    diagram->SetPlotRect(CScreenRect(20, 10, 380, 200));
    diagram->GetXAxis().majorGrid = 0;
    diagram->GetYAxis().majorGrid = 0;
    diagram->GetXAxis().labelColour = 0xFFFFFFFFu;
    diagram->GetYAxis().labelColour = 0xFFFFFFFFu;
    Shoot("game_diagram_labels");

    // A label's position is its text's baseline: the block stands in the 12 rows above it, white inside and
    // black on each side.
    const auto label = [this](int left, int top, int width)
    {
        EXPECT_EQ(At(left, top), 0xFFFFFFu) << left << "," << top;
        EXPECT_EQ(At(left + width / 2, top + 6), 0xFFFFFFu) << left << "," << top;
        EXPECT_EQ(At(left + width - 1, top + 11), 0xFFFFFFu) << left << "," << top;
        EXPECT_EQ(At(left - 1, top + 6), 0u) << left << "," << top;
        EXPECT_EQ(At(left + width, top + 6), 0u) << left << "," << top;
        EXPECT_EQ(At(left + width / 2, top - 1), 0u) << left << "," << top;
        EXPECT_EQ(At(left + width / 2, top + 12), 0u) << left << "," << top;
    };
    // X label 5 ("M", 6 wide): left 20 + 380 x 5 / 11 - 6 / 2 = 189, baseline 210 + 12 + 4 = 226, so 4 pixels
    // below the plot.
    const int xt = 100 + 226 - 12;
    label(200 + 189, xt, 6);
    // Y label 1 ("50", 12 wide): left 20 - 12 - 4 = 4, baseline 10 + 200 - 100 + 12 / 2 = 116: centred on its
    // tick at 110.
    label(200 + 4, 100 + 116 - 12, 12);
    // The empty labels draw nothing: below the plot between two ticks.
    EXPECT_EQ(At(200 + 20 + 380 * 3 / 11, xt + 6), 0u);
    Keep();
}

TEST_F(GamePicturesFrameTest, TheTreasureMapShowsItsTonedTilesEdgesAndCross)
{
    LoadScreen({Child("CTreasureMap", "Schatzkarte", 100, 100, 330, 330)}, "Pictures");
    auto* map = Find<CTreasureMap>("Schatzkarte");
    ASSERT_NE(map, nullptr);
    // A window from (968, 1992): tile 3 covers its columns 0 to 55, tile 4 the rest; rows likewise.
    map->SetMessage(Message(9, Marker(968 + 165, 1992 + 165, 0x1FF, 4)));
    ASSERT_EQ(map->GetWindowOffsetX(), 200);
    Shoot("game_treasure_map");

    EXPECT_TRUE(Near(At(100 + 20, 100 + 20), Toned(kTileColours[0]))) << std::hex << At(120, 120);
    EXPECT_TRUE(Near(At(100 + 200, 100 + 20), Toned(kTileColours[1]))) << std::hex << At(300, 120);
    EXPECT_TRUE(Near(At(100 + 20, 100 + 200), Toned(kTileColours[2]))) << std::hex << At(120, 300);
    EXPECT_TRUE(Near(At(100 + 250, 100 + 250), Toned(kTileColours[3]))) << std::hex << At(350, 350);
    // Tile 5 is missing: its columns keep the empty canvas, and the sea texture under the pieces shows.
    EXPECT_EQ(At(100 + 315, 100 + 200), kWaveColour & 0xFFFFFFu);
    // The frame: top 8, bottom 6, left 8 and right 6 pixels.
    EXPECT_EQ(At(100 + 200, 100 + 3), kTopColour & 0xFFFFFFu);
    EXPECT_EQ(At(100 + 200, 100 + 327), kBottomColour & 0xFFFFFFu);
    EXPECT_EQ(At(100 + 3, 100 + 200), kLeftColour & 0xFFFFFFu);
    EXPECT_EQ(At(100 + 327, 100 + 200), kRightColour & 0xFFFFFFu);
    // The cross of 20 x 20 centred on piece 4.
    EXPECT_EQ(At(100 + 165, 100 + 165), kCrossColour & 0xFFFFFFu);
    EXPECT_EQ(At(100 + 156, 100 + 156), kCrossColour & 0xFFFFFFu);
    EXPECT_NE(At(100 + 154, 100 + 154), kCrossColour & 0xFFFFFFu);
    Keep();
}
} // namespace
