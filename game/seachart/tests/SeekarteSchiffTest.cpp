// The convoy marker: its layout by ship type, colour, flag and icon, its hit test with strict edges and the
// opaque-only rule, its two clicks, what it draws in which order, the highlight of an open chart, and the values
// the chart passes that lie outside its tables.
#include "k2d/Src/Messages.h"

#include "SeekarteSchiff.h"

#include "CInGameController.h"
#include "ChartFixture.h"
#include "GrosseSeekarteScreen.h"
#include "SampleScreens.h"
#include "ScreenWriter.h"
#include "Seekarte.h"
#include "SeekarteShipIcons.h"

using namespace NK2dLib;
using namespace NChartPictures;

namespace
{
// A marker whose type the test may put outside the table, as no setter does.
class CAnyTypeSchiff : public CSeekarteSchiff
{
public:
    using CSeekarteSchiff::CSeekarteSchiff;
    // Writing the field directly passes by the check in SetShipType and any layout done there, so
    // rectangle and positions stay those of the type set before.
    void ForceType(std::int32_t type) { m_shipType = type; }
};

class SeekarteSchiffTest : public ChartFixture
{
protected:
    // The number of markers made so far goes into the name, which keeps the names distinct within
    // a test. Type and colour both affect the layout: the type picks the page and the height, the
    // colour picks the body frame.
    CAnyTypeSchiff* Convoy(std::int32_t type = 0, std::int32_t colour = 0)
    {
        auto* convoy = Make<CAnyTypeSchiff>("Seekarte_Schiff_" + std::to_string(m_owned.size()), 300, 200);
        convoy->SetShipType(type);
        convoy->SetColourIndex(colour);
        return convoy;
    }
    // The page and first type of a type's pictures.
    static std::int32_t PageOf(std::int32_t type)
    {
        // Types 0, 12 and 13 share page 58, and types 10 and 11 use pages 70 and 69 in that order,
        // so the page cannot be computed from the type. The index is not checked: callers must
        // pass 0 to 13.
        const std::int32_t ids[14] = {58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 70, 69, 58, 58};
        return ids[type];
    }
    std::string ShipBlit(std::int32_t type, std::int32_t part, std::int32_t x, std::int32_t y) const
    {
        return m_ships.at(PageOf(type)).Blit(ShipPart(PageOf(type), part), x, y);
    }
    static bool Hits(CSeekarteSchiff& convoy, const CScreenPoint& point)
    {
        // The point is relative to the marker. Each call also checks that the message and IsHit
        // agree, so every hit test in this file covers both ways of asking.
        CHitTestMessage message(point);
        convoy.HandleMessage(message);
        EXPECT_EQ(message.hit != 0, convoy.IsHit(point));
        return message.hit != 0;
    }
    static void Release(CSeekarteSchiff& convoy, std::uint32_t buttons)
    {
        // The release carries display coordinates. With the marker at (300, 200), the point (310,
        // 210) is (10, 10) inside it.
        CMouseMessage message(MSG_BUTTONUP, buttons, 310, 210, 0, 0, 0, 1);
        convoy.HandleMessage(message);
    }
    std::vector<std::string> Drawn(CSeekarteSchiff& convoy)
    {
        // Drawing at (200, 100) means that each expected blit is the local position plus these two
        // numbers.
        return Only(Draw(convoy, 200, 100), {"Mode", "Color", "BlitRect"});
    }
};

TEST_F(SeekarteSchiffTest, TheLayoutStacksArrowFlagAndPictureByTheTypesHeight)
{
    const struct
    {
        // The four cases mix odd and even widths and include a shared page. Type 9 with colour 5
        // gives 30 + 5 = 35 by 20 + 2 x 9 = 38, while type 13 uses page 58, whose first type is 0,
        // and so has a height of 20.
        std::int32_t type, colour;
        // The body frame of the fixture's page: 30 + colour wide, 20 + 2 x (the page's first type) high.
        std::int32_t bodyWidth, bodyHeight;
    } cases[] = {{0, 0, 30, 20}, {9, 5, 35, 38}, {13, 31, 61, 20}, {4, 2, 32, 28}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        CAnyTypeSchiff* convoy = Convoy(c.type, c.colour);
        convoy->SetFlag(3);
        convoy->SetShipIcon(2);
        // The flag row starts 15 above the arrow's bottom edge, at y 5. Below the flag come 2
        // pixels of space, and then half of what the body leaves free in the type's layout height,
        // so that bodies of different heights are centred in the same band.
        const std::int32_t pictureY =
            kFlagHeight + 2 + (kArrowHeight - 15) + (SeekarteShipIcons::LayoutHeight(c.type) - c.bodyHeight) / 2;
        EXPECT_EQ(convoy->GetPicturePosition(), CScreenPoint(0, pictureY));
        EXPECT_EQ(convoy->GetArrowPosition(), CScreenPoint((c.bodyWidth - kArrowWidth) / 2, 0));
        // The flag ends at the body's middle and the icon begins one pixel to the right of it. For
        // a width of 35 the middle is 17 after integer division, which puts the flag at x 7 and
        // the icon at x 18.
        EXPECT_EQ(convoy->GetFlagPosition(), CScreenPoint(c.bodyWidth / 2 - kFlagWidth, 5));
        EXPECT_EQ(convoy->GetIconPosition(), CScreenPoint(c.bodyWidth / 2 + 1, 5));
        // The rectangle reaches from the arrow's top to the picture's bottom. For type 0 its
        // height is 20 + 28 = 48.
        EXPECT_EQ(convoy->GetRect(), CScreenRect(0, 0, c.bodyWidth, c.bodyHeight + pictureY));
        CScreenPoint centre;
        convoy->GetShipCentre(centre);
        EXPECT_EQ(centre, CScreenPoint(c.bodyWidth / 2, pictureY + c.bodyHeight / 2));
    }
    // Type 0 in hand-worked numbers: 8 + 2 + 5 + (46 - 20) / 2.
    EXPECT_EQ(Convoy(0, 0)->GetPicturePosition(), CScreenPoint(0, 28));
}

TEST_F(SeekarteSchiffTest, TypesOutsideTheTableChangeNothingAndDrawNothing)
{
    CAnyTypeSchiff* convoy = Convoy(9, 1);
    const CScreenRect rect = convoy->GetRect();
    const CScreenPoint picture = convoy->GetPicturePosition();
    for (std::int32_t type : {14, -1})
    {
        convoy->SetShipType(type);
        EXPECT_EQ(convoy->GetShipType(), 9);
        EXPECT_EQ(convoy->GetRect(), rect);
        EXPECT_EQ(convoy->GetPicturePosition(), picture);
    }
    // Only the forced type can reach the drawing code with a value outside the table. The centre
    // must then be set to (0, 0) and not left at the (5, 5) passed in.
    convoy->ForceType(14);
    EXPECT_TRUE(Draw(*convoy).empty());
    CScreenPoint centre(5, 5);
    convoy->GetShipCentre(centre);
    EXPECT_EQ(centre, CScreenPoint(0, 0));
}

TEST_F(SeekarteSchiffTest, AFlagKindOutsideTheTableIsKeptButNeitherDrawnNorHit)
{
    CAnyTypeSchiff* convoy = Convoy();
    convoy->SetFlag(4);
    const CScreenPoint flag = convoy->GetFlagPosition();
    // One pixel in from the corner, because a point on the edge itself does not hit.
    const CScreenPoint inside(flag.x + 1, flag.y + 1);
    EXPECT_TRUE(Hits(*convoy, inside));
    const std::string pirate = Picture("Seekarte_Schiff_Flagge_Pirat.vyr", 200 + flag.x, 100 + flag.y);
    // Index 2 is the first blit, after one Mode and one Color call, and the flag comes before the
    // icon. Once the flag drops out, the icon moves up to this index.
    EXPECT_EQ(Drawn(*convoy).at(2), pirate);
    convoy->SetFlag(9);
    EXPECT_EQ(convoy->GetFlag(), 9);
    EXPECT_EQ(convoy->GetFlagPosition(), flag);
    ASSERT_TRUE(convoy->GetFlagPicture().IsSet()) << "the old picture is kept";
    EXPECT_EQ(Drawn(*convoy).at(2), Picture("Seekarte_Schiff_01_Icn.vyr", 200 + 16, 105)) << "the icon comes first";
    convoy->SetShipIcon(0);
    EXPECT_FALSE(Hits(*convoy, inside));
}

TEST_F(SeekarteSchiffTest, PartsHitStrictlyInsideTheirEdgesAndOnlyWhenOpaque)
{
    // Type 0, colour 0: the body is 30 wide, the arrow at (7, 0) 16 x 20, the flag at (5, 5) 10 x 8, the icon at
    // (16, 5) 12 x 10.
    CAnyTypeSchiff* convoy = Convoy();
    convoy->SetFlag(0);
    convoy->SetShipIcon(1);
    const struct
    {
        const char* name;
        bool arrow;
        CScreenPoint point;
        // The expected part is 2 for the flag, 3 for the arrow, 4 for the icon and 0 for none. The
        // edges themselves are outside: the flag spans x 5 to 15, so only 6 to 14 hit. The point
        // (15, 38) lies in the body picture, which starts at y 28, and still gives 0.
        std::int32_t part;
    } cases[] = {
        {"flag's left edge", false, {5, 9}, 0},
        {"inside it", false, {6, 9}, 2},
        {"flag's top edge", false, {10, 5}, 0},
        {"inside", false, {10, 6}, 2},
        {"flag's bottom edge", false, {10, 13}, 0},
        {"inside", false, {10, 12}, 2},
        {"icon's left edge", false, {16, 9}, 0},
        {"flag's right edge", false, {15, 9}, 0},
        {"inside the icon", false, {17, 9}, 4},
        {"icon's right edge", false, {28, 9}, 0},
        {"inside", false, {27, 9}, 4},
        {"icon's bottom edge", false, {20, 15}, 0},
        {"inside", false, {20, 14}, 4},
        {"the picture never hits", false, {15, 38}, 0},
        {"arrow's left edge", true, {7, 2}, 0},
        {"inside", true, {8, 2}, 3},
        {"arrow's top edge", true, {12, 0}, 0},
        {"inside", true, {12, 1}, 3},
        {"arrow's right edge", true, {23, 2}, 0},
        {"inside", true, {22, 2}, 3},
        {"arrow's bottom edge", true, {12, 20}, 0},
        {"the arrow before the flag", true, {10, 9}, 3},
        {"the arrow before the icon", true, {20, 9}, 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.point.x) + "," + std::to_string(c.point.y));
        // The arrow is switched for each case because, when shown, it is tested first and covers
        // much of the flag and the icon. With it on, (10, 9) answers 3 instead of 2.
        convoy->SetArrowShown(c.arrow);
        EXPECT_EQ(convoy->HitPart(c.point), c.part);
        EXPECT_EQ(Hits(*convoy, c.point), c.part != 0);
    }
    convoy->SetArrowShown(true);
    int clicks = 0;
    convoy->ConnectLeftClicked([&clicks] { ++clicks; });
    convoy->ConnectRightClicked([&clicks] { ++clicks; });
    // All values below 255 are tried, since a marker that is even slightly transparent must
    // neither hit nor click. The points (8, 2) and (6, 9) are inside the arrow and the flag and
    // would hit at full opacity.
    for (std::uint32_t alpha = 0; alpha < 255; ++alpha)
    {
        convoy->SetAlpha(alpha);
        ASSERT_EQ(convoy->GetColour(), alpha << 24);
        EXPECT_FALSE(Hits(*convoy, {8, 2})) << alpha;
        EXPECT_FALSE(Hits(*convoy, {6, 9})) << alpha;
        Release(*convoy, CWindowManager::kLeftButton);
        Release(*convoy, CWindowManager::kRightButton);
    }
    EXPECT_EQ(clicks, 0);
    // 0x1FF keeps 0xFF in its low byte, so the marker is opaque again and hits.
    convoy->SetAlpha(0x1FF);
    EXPECT_EQ(convoy->GetColour(), 0xFF000000u) << "only the low byte counts";
    EXPECT_TRUE(Hits(*convoy, {8, 2}));
}

TEST_F(SeekarteSchiffTest, ReleasesEmitTheirClicksAndMovesNothing)
{
    CAnyTypeSchiff* convoy = Convoy();
    std::string clicks;
    convoy->ConnectLeftClicked([&clicks] { clicks += "L"; });
    convoy->ConnectRightClicked([&clicks] { clicks += "R"; });
    Release(*convoy, CWindowManager::kLeftButton);
    Release(*convoy, CWindowManager::kRightButton);
    // With both buttons in one release the left one wins and gives a single click; with none there
    // is no click. The five messages therefore produce L, R and L.
    Release(*convoy, CWindowManager::kLeftButton | CWindowManager::kRightButton);
    Release(*convoy, 0);
    CMouseMessage move(MSG_MOUSEMOVE, 1, 310, 210, 0, 0, 0, 1);
    convoy->HandleMessage(move);
    EXPECT_EQ(clicks, "LRL");
}

TEST_F(SeekarteSchiffTest, ItDrawsFlagIconHighlightPictureAndArrowInOrder)
{
    CAnyTypeSchiff* convoy = Convoy(0, 3);
    convoy->SetFlag(1);
    convoy->SetShipIcon(2);
    convoy->SetSelected(true);
    convoy->SetArrowShown(true);
    m_timers.Update(150);
    // Body 33 x 20: flag at (6, 5), icon at (17, 5), picture at (0, 28), arrow at (8, 0).
    const CScreenPoint picture = convoy->GetPicturePosition();
    ASSERT_EQ(picture, CScreenPoint(0, 28));
    // The first parameter is the frame used for the highlight, 32 for the plain one or the
    // convoy's colour index. The second chooses between the two tints the test needs. The
    // highlight's own colour stays 46FFFFFF whatever the marker's alpha is, and the tint is set
    // again after it so that the picture does not inherit it.
    const auto expected = [&](std::int32_t highlight, std::uint32_t alpha)
    {
        const std::string tint = "Color " + std::string(alpha == 255 ? "FF" : "80") + "FFFFFF";
        return std::vector<std::string>{"Mode 7", tint, Picture("Seekarte_Schiff_Flagge_Frankreich.vyr", 206, 105),
                                        Picture("Seekarte_Schiff_02_Icn.vyr", 217, 105), "Color 46FFFFFF",
                                        ShipBlit(0, highlight, 201, 129), tint,
                                        // The hotspot (-1, 2) of type 0.
                                        ShipBlit(0, 3, 201, 126), tint, m_arrow.Blit("arrow", 208, 100)};
    };
    EXPECT_EQ(Drawn(*convoy), expected(32, 255)) << "no chart: the plain highlight";

    // A controller alone must not change the highlight; the marker has to cope with a controller
    // that has no chart yet.
    CInGameController controller;
    EXPECT_EQ(Drawn(*convoy), expected(32, 255)) << "no chart open";
    // The screen files must be on disk before CreateSeaChart is called, as the chart is built from
    // them.
    for (const NSampleWorld::SScreenLayout& layout : NSampleWorld::SeaChartScreens())
    {
        const std::vector<std::uint8_t> bytes = WriteScreenFile(layout.root);
        WriteFile(layout.file, std::string(bytes.begin(), bytes.end()));
    }
    WriteLooks();
    controller.CreateSeaChart();
    ASSERT_NE(controller.GetSeaChart(), nullptr);
    ASSERT_NE(controller.GetSeaChart()->GetChart(), nullptr);
    EXPECT_EQ(Drawn(*convoy), expected(32, 255)) << "the right button is up";
    CMouseMessage press(MSG_BUTTONDOWN, CWindowManager::kRightButton, 10, 10, 0, 0, 0, 1);
    // The press goes straight to the screen's filter with the chart as its target, without the
    // window manager. While the right button counts as held there, the highlight uses the frame of
    // the convoy's colour, here 3.
    controller.GetSeaChart()->FilterMessage(controller.GetSeaChart()->GetChart(), press);
    EXPECT_EQ(Drawn(*convoy), expected(3, 255)) << "the convoy's own colour";
    convoy->SetAlpha(0x80);
    // The two tints around the highlight and the arrow's follow the new alpha, while the highlight
    // keeps its 46.
    EXPECT_EQ(Drawn(*convoy), expected(3, 0x80));
    controller.CloseSeaChart();
    // The chart's drawables are deleted at the next frame.
    g_pWindowManager->UpdateFrame();
    // With the chart gone the plain highlight returns, even though no release of the right button
    // was sent.
    EXPECT_EQ(Drawn(*convoy), expected(32, 0x80));

    convoy->SetSelected(false);
    convoy->SetArrowShown(false);
    convoy->SetAlpha(255);
    const std::vector<std::string> plain = {"Mode 7",
                                            "Color FFFFFFFF",
                                            Picture("Seekarte_Schiff_Flagge_Frankreich.vyr", 206, 105),
                                            Picture("Seekarte_Schiff_02_Icn.vyr", 217, 105),
                                            "Color FFFFFFFF",
                                            ShipBlit(0, 3, 201, 126)};
    EXPECT_EQ(Drawn(*convoy), plain);
}

// The chart passes the convoy's ship count as the icon and its state value as the colour.
TEST_F(SeekarteSchiffTest, ValuesPastTheTablesShowTheLastIconAndTheFirstColour)
{
    CAnyTypeSchiff* convoy = Convoy(0, 0);
    // Colour 0 gives a width of 30. Colour 40 is stored as it is but must be laid out like colour
    // 0, so the rectangle has to stay equal to this one.
    const CScreenRect colourZero = convoy->GetRect();
    convoy->SetShipIcon(14);
    EXPECT_EQ(convoy->GetShipIcon(), 14);
    convoy->SetColourIndex(40);
    EXPECT_EQ(convoy->GetColourIndex(), 40);
    EXPECT_EQ(convoy->GetRect(), colourZero);
    const std::vector<std::string> drawn = Drawn(*convoy);
    // The stored count remains 14, but the picture is the one for 10. Its x is 200 + 30 / 2 + 1 =
    // 216.
    EXPECT_EQ(drawn.at(2), Picture("Seekarte_Schiff_10_Icn.vyr", 216, 105));
    EXPECT_EQ(drawn.back(), ShipBlit(0, 0, 201, 126));
    convoy->SetColourIndex(-3);
    EXPECT_EQ(Drawn(*convoy).back(), ShipBlit(0, 0, 201, 126));
}

// A page without the plain highlight would throw out of the frame and end the game.
TEST_F(SeekarteSchiffTest, AHighlightPageWithoutTheFrameSkipsTheHighlightWithOneLine)
{
    // The image sets are dropped before their page is replaced and are made again afterwards. The
    // old entry must be erased first, because emplace leaves an existing key unchanged. Page 63
    // belongs to type 5.
    DropImageSets();
    m_ships.erase(63);
    m_ships.emplace(63, WriteShipPage(63, 5, 32));
    MakeImageSets();
    CAnyTypeSchiff* convoy = Convoy(5, 4);
    convoy->SetSelected(true);
    // Clearing the log after the marker is made limits the count below to what the drawing
    // reports. Three frames must give one line, not three.
    m_lines.lines.clear();
    for (int frame = 0; frame < 3; ++frame)
    {
        const std::vector<std::string> drawn = Drawn(*convoy);
        EXPECT_EQ(std::find(drawn.begin(), drawn.end(), "Color 46FFFFFF"), drawn.end());
        // The picture still comes: 8 + 2 + 5 + (80 - 30) / 2 down, less the hotspot (-12, 6).
        EXPECT_EQ(drawn.back(), ShipBlit(5, 4, 212, 134));
    }
    EXPECT_EQ(LinesWith("has no highlight frame 32"), 1u);
    // Another type's page still has its highlight.
    CAnyTypeSchiff* other = Convoy(1, 0);
    other->SetSelected(true);
    const std::vector<std::string> drawn = Drawn(*other);
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), "Color 46FFFFFF"), drawn.end());
}

TEST_F(SeekarteSchiffTest, WithoutTheArrowsAnimationTheMarkerStillLaysOut)
{
    // The file has to be gone before the marker is constructed, since that is when its animation
    // is loaded and the log line appears.
    std::filesystem::remove("scripts/seekarte/Seekarte_Pfeil.anim");
    m_lines.lines.clear();
    CAnyTypeSchiff* convoy = Convoy();
    EXPECT_EQ(LinesWith("Seekarte_Pfeil.anim cannot be loaded"), 1u);
    // No arrow: the flag stands 15 above the top.
    EXPECT_EQ(convoy->GetPicturePosition(), CScreenPoint(0, 8 + 2 - 15 + 13));
    // Asking for the arrow has no effect on the hit test here: (8, 2), which hits when the
    // animation is there, now misses.
    convoy->SetArrowShown(true);
    EXPECT_FALSE(Hits(*convoy, {8, 2}));
}

TEST_F(SeekarteSchiffTest, TheFactoryMakesTheMarker)
{
    std::unique_ptr<CDrawable> made(
        g_pDrawableFactory->CreateDrawable("CSeekarteSchiff", "Seekarte_Schiff_00000001", nullptr));
    auto* convoy = dynamic_cast<CSeekarteSchiff*>(made.get());
    ASSERT_NE(convoy, nullptr);
    EXPECT_TRUE(convoy->IsFactoryCreated());
    EXPECT_EQ(convoy->GetClassName(), "CSeekarteSchiff");
    // The colour's top byte is the alpha, so a new marker is opaque and can be hit at once.
    EXPECT_EQ(convoy->GetColour(), 0xFF000000u);
    EXPECT_EQ(convoy->GetShipIcon(), 1);
    EXPECT_FALSE(convoy->IsSelected());
    convoy->SetMarkerValue(77);
    EXPECT_EQ(convoy->GetMarkerValue(), 77);
    CDrawable parent("Parent", nullptr, -1);
    CMemoryChunkStream in(ClassRecord("CSeekarteSchiff", 104, {}), 13);
    // The loaded marker is declared after the parent, so it is destroyed first.
    std::unique_ptr<CDrawable> loaded(g_pDrawableFactory->CreateFromFile(&parent, in));
    EXPECT_NE(dynamic_cast<CSeekarteSchiff*>(loaded.get()), nullptr);
}
} // namespace
