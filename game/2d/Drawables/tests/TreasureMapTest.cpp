// The treasure map: the sepia tone, the window of marker and point maps with their edge cases, the picture built
// from the chart's tiles, and the drawing of whole and partial maps with frame, piece edges and cross.
#include "k2d/Src/Messages.h"

#include "TreasureMapFixture.h"

#include "Renderer2D.h"

#include <algorithm>

using namespace NK2dLib;

namespace
{
// Follows a treasure map from message to screen: a message in the chronicle, naming a sea marker
// or carrying a position, gives a window of three by three pieces, 110 pixels each, and the draw
// of that window is compared as text. Place is called directly for the arithmetic, while
// SetMessage and a recorded draw show what the widget makes of it. Markers and messages live in
// global lists that the fixture resets around each test, so a marker is added before its message
// and the message before SetMessage. Expected numbers hold for the picture sizes that the fixture
// puts into the archive.
class TreasureMapTest : public TreasureMapFixture
{
protected:
    // The blits of the draw at (x, y), each after the source it takes: "<source> <blit>".
    std::vector<std::string> Blits(CTreasureMap& map, std::int32_t x = 0, std::int32_t y = 0)
    {
        // The source stays in force until the next SourceImage call, so several blits in a row
        // carry the same name. The folder prefix is cut off to keep the expected strings short; a
        // source without it, such as SMap, passes unchanged.
        std::vector<std::string> blits;
        std::string source;
        for (const std::string& call : Recorded(map, x, y))
            if (call.rfind("SourceImage ", 0) == 0)
            {
                source = call.substr(std::string("SourceImage ").size());
                if (source.rfind("images\\", 0) == 0)
                    source = source.substr(std::string("images\\").size());
            }
            else if (call.rfind("Blit", 0) == 0)
                blits.push_back(source + " " + call);
        return blits;
    }
    // Matches at the start of the string only, so a short prefix such as "Kreuz" counts that
    // picture at any position, and a longer one with coordinates pins the place as well.
    static std::size_t Count(const std::vector<std::string>& blits, const std::string& prefix)
    {
        return static_cast<std::size_t>(std::count_if(blits.begin(), blits.end(), [&](const std::string& blit) {
            return blit.rfind(prefix, 0) == 0;
        }));
    }
};

TEST_F(TreasureMapTest, TheSepiaToneWorkedOutByHand)
{
    // The rows fit a grey value with 23 added to red, 5 added to green and 24 taken from blue,
    // each held within 0 to 255. Grey 128 gives 151, 133, 104; white stops at 255 in red and
    // green, and black stops at 0 in blue. Pure red has grey 76, hence 99, 81, 52.
    const struct
    {
        std::uint8_t r, g, b;
        std::uint8_t tr, tg, tb;
    } cases[] = {{255, 255, 255, 255, 255, 231},
                 {0, 0, 0, 23, 5, 0},
                 {128, 128, 128, 151, 133, 104},
                 {255, 0, 0, 99, 81, 52}};
    for (const auto& c : cases)
    {
        // The bytes lie in memory as blue, green, red, alpha, so the checks below read red from
        // index 2 and blue from index 0.
        std::uint8_t pixel[4] = {c.b, c.g, c.r, 0x7F};
        CTreasureMap::Tone(pixel);
        EXPECT_EQ(pixel[2], c.tr) << int(c.r) << " " << int(c.g) << " " << int(c.b);
        EXPECT_EQ(pixel[1], c.tg);
        EXPECT_EQ(pixel[0], c.tb);
        EXPECT_EQ(pixel[3], 0x7F) << "alpha unchanged";
    }
}

TEST_F(TreasureMapTest, AMarkerMapHasTheMarkerAtTheCentreOfItsPiece)
{
    // Piece 4 is the middle one, its centre 110 + 55 = 165 from the window's corner on both axes:
    // 1000 - 165 = 835 and 2000 - 165 = 1835.
    const std::uint16_t message = Message(9, Marker(1000, 2000, 0x1FF, 4));
    const CTreasureMap::SPlacement placed = CTreasureMap::Place(message);
    ASSERT_TRUE(placed.valid);
    EXPECT_EQ(placed.x, 835);
    EXPECT_EQ(placed.y, 1835);
    CTreasureMap& map = Map();
    map.SetMessage(message);
    EXPECT_EQ(map.GetMessage(), message);
    // Tiles 3 and 4 across, 7 and 8 down: 835 - 768, 1835 - 1792.
    EXPECT_EQ(map.GetWindowOffsetX(), 67);
    EXPECT_EQ(map.GetWindowOffsetY(), 43);
    // No chart tiles are registered for this test, yet a picture is expected: absent tiles do not
    // stop the build.
    ASSERT_NE(map.GetMapPicture(), nullptr);

    // Pieces count row by row from the top left, so column is piece % 3 and row is piece / 3.
    // Piece 2 has its centre at (275, 55), which gives 1000 - 275 = 725 and 2000 - 55 = 1945.
    // These messages are of type 10, which is placed like type 9.
    const struct
    {
        std::uint8_t piece;
        std::int32_t x, y;
    } pieces[] = {{0, 945, 1945}, {2, 725, 1945}, {8, 725, 1725}, {7, 835, 1725}};
    for (const auto& p : pieces)
    {
        const CTreasureMap::SPlacement other = CTreasureMap::Place(Message(10, Marker(1000, 2000, 1, p.piece)));
        EXPECT_EQ(other.x, p.x) << int(p.piece);
        EXPECT_EQ(other.y, p.y) << int(p.piece);
    }
}

TEST_F(TreasureMapTest, APointMapShiftsByWholePiecesAndStaysOnTheChart)
{
    // wx and wy are the window's corner, dx and dy the cross's distance from the window's centre.
    // For x = 100 the centred corner would be -65, so the window moves one piece to 45 and dx
    // becomes -110. For x = 9700 one piece back from 9535 is 9425, still beyond the last corner
    // 9397, so the corner is set to 9397 and dx is 9700 - 9397 - 165 = 138.
    const struct
    {
        std::int16_t x, y;
        std::int32_t wx, wy, dx, dy;
    } cases[] = {
        {100, 100, 45, 45, -110, -110},  {9600, 3000, 9325, 2835, 110, 0}, {3000, 3000, 2835, 2835, 0, 0},
        // Within 55 of an edge two pieces would put the position outside the window: the corner goes onto the
        // chart's edge instead, the cross where the position lies.
        {10, 3000, 0, 2835, -155, 0},    {9700, 3000, 9397, 2835, 138, 0}, {3000, 7650, 2835, 7349, 0, 136},
        {3000, 20, 2835, 0, 0, -145},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        const CTreasureMap::SPlacement placed = CTreasureMap::Place(PointMessage(c.x, c.y));
        ASSERT_TRUE(placed.valid);
        EXPECT_EQ(placed.x, c.wx);
        EXPECT_EQ(placed.y, c.wy);
        EXPECT_EQ(placed.dx, c.dx);
        EXPECT_EQ(placed.dy, c.dy);
        // 165 is half the window's 330. Whatever the shift, the cross must stay inside the window,
        // and corner plus cross must give back the exact position; the two checks after the range
        // test hold that for each axis.
        const std::int32_t crossX = 165 + placed.dx;
        const std::int32_t crossY = 165 + placed.dy;
        EXPECT_TRUE(crossX >= 0 && crossX < 330 && crossY >= 0 && crossY < 330) << crossX << ", " << crossY;
        EXPECT_EQ(placed.x + crossX, c.x);
        EXPECT_EQ(placed.y + crossY, c.y);
    }
}

TEST_F(TreasureMapTest, AWholeMapDrawsNineBackgroundsTheWindowAndTheFrame)
{
    CTreasureMap& map = Map();
    map.SetMessage(Message(9, Marker(1000, 2000, 0x1FF, 4)));
    // Drawn away from the origin so that a missing offset shows up in the coordinates.
    const std::vector<std::string> blits = Blits(map, 100, 50);
    EXPECT_EQ(Count(blits, "Wellentextur"), 9u);
    EXPECT_EQ(Count(blits, "Schatzkarte_Rand_oben.vyr BlitAll"), 3u);
    EXPECT_EQ(Count(blits, "Schatzkarte_Rand_unten.vyr BlitAll"), 3u);
    EXPECT_EQ(Count(blits, "Schatzkarte_Rand_links.vyr BlitAll"), 3u);
    EXPECT_EQ(Count(blits, "Schatzkarte_Rand_rechts.vyr BlitAll"), 3u);
    // Nine backgrounds, one blit for the whole window, twelve frame parts and one cross. With all
    // nine pieces found the window goes out in a single blit, unlike the partial maps, which take
    // one per piece.
    EXPECT_EQ(blits.size(), 9u + 1u + 12u + 1u);
    // The lower and right frame parts are set back by their own thickness of 6: 50 + 330 - 6 = 374
    // and 100 + 330 - 6 = 424. The cross is 20 wide and centred on the marker, so 100 + 165 - 10 =
    // 255 and 50 + 165 - 10 = 205.
    const std::vector<std::string> expected = {
        "SMap BlitRect 100 50 330 330 67 43 330 330",
        "Schatzkarte_Rand_oben.vyr BlitAll 210 50",
        "Schatzkarte_Rand_unten.vyr BlitAll 210 374",
        "Schatzkarte_Rand_links.vyr BlitAll 100 160",
        "Schatzkarte_Rand_rechts.vyr BlitAll 424 160",
        "Kreuz0004.vyr BlitAll 255 205",
    };
    for (const std::string& blit : expected)
        EXPECT_NE(std::find(blits.begin(), blits.end(), blit), blits.end()) << blit;
}

TEST_F(TreasureMapTest, APartialMapDrawsThePiecesFoundWithTheirOpenEdges)
{
    // Each list is compared whole, so order counts: background, map, then edges for each piece,
    // and the cross last. Piece 4 reads the picture at 67 + 110 = 177 and 43 + 110 = 153. Pieces 0
    // and 1 touch, so neither gets an edge on the shared side, and no cross appears because the
    // marker's piece 4 is not in that mask.
    const struct
    {
        std::uint16_t mask;
        std::vector<std::string> blits;
    } cases[] = {
        {1u << 4,
         {"Wellentextur_Schatzkarte110x110.vyr BlitRect 110 110 110 110 0 0 110 110",
          "SMap BlitRect 110 110 110 110 177 153 110 110", "Schatzkarte_Rand_oben.vyr BlitAll 110 110",
          "Schatzkarte_Rand_unten.vyr BlitAll 110 214", "Schatzkarte_Rand_links.vyr BlitAll 110 110",
          "Schatzkarte_Rand_rechts.vyr BlitAll 214 110", "Kreuz0004.vyr BlitAll 155 155"}},
        {1u << 0 | 1u << 1,
         {"Wellentextur_Schatzkarte110x110.vyr BlitRect 0 0 110 110 0 0 110 110",
          "SMap BlitRect 0 0 110 110 67 43 110 110", "Schatzkarte_Rand_oben.vyr BlitAll 0 0",
          "Schatzkarte_Rand_unten.vyr BlitAll 0 104", "Schatzkarte_Rand_links.vyr BlitAll 0 0",
          "Wellentextur_Schatzkarte110x110.vyr BlitRect 110 0 110 110 0 0 110 110",
          "SMap BlitRect 110 0 110 110 177 43 110 110", "Schatzkarte_Rand_oben.vyr BlitAll 110 0",
          "Schatzkarte_Rand_unten.vyr BlitAll 110 104", "Schatzkarte_Rand_rechts.vyr BlitAll 214 0"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mask);
        CTreasureMap& map = Map();
        map.SetMessage(Message(9, Marker(1000, 2000, c.mask, 4)));
        EXPECT_EQ(Blits(map), c.blits);
    }
}

TEST_F(TreasureMapTest, TheCrossNeedsTheMarkersOwnPiece)
{
    CTreasureMap& map = Map();
    // Every piece but the marker's own is found here, which shows that the cross depends on that
    // one bit and not on how many pieces there are. The second message goes to the same widget and
    // must replace the first.
    map.SetMessage(Message(9, Marker(1000, 2000, 0x1FF & ~(1u << 2), 2)));
    EXPECT_EQ(Count(Blits(map), "Kreuz"), 0u);
    map.SetMessage(Message(9, Marker(1000, 2000, 1u << 2, 2)));
    EXPECT_EQ(Count(Blits(map), "Kreuz0004.vyr BlitAll 265 45"), 1u) << "the centre of piece 2, less half the cross";
}

TEST_F(TreasureMapTest, APointMapDrawsTheWholeWindowWithTheCrossWhereThePositionLies)
{
    CTreasureMap& map = Map();
    map.SetMessage(PointMessage(100, 100));
    const std::vector<std::string> blits = Blits(map);
    EXPECT_EQ(Count(blits, "Wellentextur"), 9u);
    EXPECT_EQ(Count(blits, "Schatzkarte_Rand"), 12u);
    // The window was moved one piece, so the cross lies at 165 - 110 = 55, in the top-left piece
    // instead of the middle one.
    EXPECT_EQ(Count(blits, "Kreuz0004.vyr BlitAll 45 45"), 1u) << "55 inside the window, less 10";
    // 45 lies in tile 0 of both directions.
    EXPECT_EQ(map.GetWindowOffsetX(), 45);
    EXPECT_EQ(map.GetWindowOffsetY(), 45);
}

TEST_F(TreasureMapTest, WhatIsNoMapBuildsAndDrawsNothing)
{
    // The slot is filled with valid map data first and only its kind is cleared, so the kind alone
    // must turn the message away.
    const std::uint16_t freed = Marker(1000, 2000, 0x1FF, 4);
    World::GetSeamarker(freed)->kind = 0;
    const struct
    {
        const char* what;
        std::uint16_t message;
    } cases[] = {
        {"no message", CTreasureMap::kNoMessage},
        {"a message of type 5", Message(5, Marker(1000, 2000, 0x1FF, 4))},
        {"an index beyond the pool", static_cast<std::uint16_t>(CNachrichtenListe::Get().GetCapacity() + 1)},
        {"a marker beyond the table", Message(9, 200)},
        {"a freed marker slot", Message(9, freed)},
        {"a marker without map data", Message(9, Marker(1000, 2000, 0x1FF, 4, 1))},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CTreasureMap& map = Map();
        map.SetMessage(c.message);
        // The widget keeps the index it was given even when no map comes of it.
        EXPECT_EQ(map.GetMessage(), c.message);
        EXPECT_EQ(map.GetMapPicture(), nullptr) << "nothing built";
        // The whole recording must be empty, so not even the render mode may be touched.
        EXPECT_TRUE(Recorded(map).empty()) << "nothing drawn";
    }
}

TEST_F(TreasureMapTest, TwoWidgetsShareThePicture)
{
    CTreasureMap& first = Map();
    CTreasureMap& second = Map();
    first.SetMessage(Message(9, Marker(1000, 2000, 0x1FF, 4)));
    // The two windows lie far apart on the chart, so the equal pointers cannot come from equal
    // placements.
    second.SetMessage(PointMessage(3000, 3000));
    ASSERT_NE(first.GetMapPicture(), nullptr);
    EXPECT_EQ(first.GetMapPicture(), second.GetMapPicture());
}

TEST_F(TreasureMapTest, TheRenderModeAndTheSourceArePutBack)
{
    CTreasureMap& map = Map();
    map.SetMessage(Message(9, Marker(1000, 2000, 0x1FF, 4)));
    // A mode other than the map's own 6 is set beforehand, so that putting it back can be told
    // from leaving it alone.
    m_recorder.SetRenderMode(3);
    const std::vector<std::string> calls = Recorded(map);
    // Guards the access to the last but one entry below.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front(), "Mode 6");
    EXPECT_EQ(calls[calls.size() - 2], "Mode 3");
    EXPECT_EQ(calls.back(), "Source null");
    EXPECT_EQ(m_recorder.RenderMode(), 3);
}

TEST_F(TreasureMapTest, AMarkerNearTheTopLeftKeepsItsOffsetsWithinATile)
{
    // x = 30 - 110 - 55 = -135: column -1 lies off the chart, the offset 121 inside it.
    CTreasureMap& map = Map();
    // A marker map is not pushed back onto the chart as a point map is. Down the chart 40 - 165 =
    // -125 gives offset 131 in row -1, and piece 4 then reads from 121 + 110 = 231 and 131 + 110 =
    // 241.
    map.SetMessage(Message(9, Marker(30, 40, 1u << 4, 4)));
    EXPECT_EQ(map.GetWindowOffsetX(), 121);
    EXPECT_EQ(map.GetWindowOffsetY(), 131);
    EXPECT_EQ(Count(Blits(map), "SMap BlitRect 110 110 110 110 231 241"), 1u) << "the pieces keep their geometry";
}

TEST_F(TreasureMapTest, AMarkerWithoutItsPieceSitsAtTheCentreWithoutACross)
{
    // Pieces run from 0 to 8, so 9 is the first value out of range and 255 the largest a byte
    // holds. The mask has all 16 bits set, bit 9 included, so the missing cross is due to the
    // piece and not to the mask.
    for (std::uint8_t piece : {std::uint8_t{9}, std::uint8_t{255}})
    {
        SCOPED_TRACE(int(piece));
        const std::uint16_t message = Message(9, Marker(1000, 2000, 0xFFFF, piece));
        const CTreasureMap::SPlacement placed = CTreasureMap::Place(message);
        EXPECT_EQ(placed.x, 835);
        EXPECT_EQ(placed.y, 1835);
        EXPECT_EQ(placed.piece, -1);
        CTreasureMap& map = Map();
        map.SetMessage(message);
        EXPECT_EQ(Count(Blits(map), "Kreuz"), 0u);
    }
}

class TreasureMapSmallTileTest : public TreasureMapTest
{
protected:
    // The archive entries must be in place before the base SetUp runs. The small tile goes
    // straight into m_entries because tiles listed in m_tiles are made 256 x 256. Both tiles lie
    // under the window of a marker at (1000, 2000), which spans columns 3 and 4 from row 7.
    void SetUp() override
    {
        m_entries[TileName(3, 7)] = SolidImageFile(128, 128, 0xFFFFFFFFu);
        m_tiles[TileName(4, 7)] = 0xFF808080u;
        TreasureMapTest::SetUp();
    }
};

TEST_F(TreasureMapSmallTileTest, ATileOfAnotherSizeIsSkippedLikeAMissingOne)
{
    // Read as 256 rows of 1,024 bytes it would run past its end, which the address sanitizer reports.
    CTreasureMap& map = Map();
    map.SetMessage(Message(9, Marker(1000, 2000, 0x1FF, 4)));
    EXPECT_NE(map.GetMapPicture(), nullptr) << "the rest is built";
    EXPECT_EQ(Count(Blits(map), "SMap"), 1u);
}

TEST_F(TreasureMapTest, TheCatalogueMakesTreasureMaps)
{
    // The factory hands back a plain pointer, which the test takes over and frees; the cast proves
    // the real type, since the class name alone is just text.
    std::unique_ptr<CDrawable> made(g_pDrawableFactory->CreateDrawable("CTreasureMap", "Made", nullptr));
    ASSERT_NE(dynamic_cast<CTreasureMap*>(made.get()), nullptr);
    EXPECT_EQ(made->GetClassName(), "CTreasureMap");
}
} // namespace
