// The minimap: its settings from "game.ini", the placing of markers and towns, the view frame, the blink and the
// drawing in its six steps, and the town boxes, which go with their entries.
#include "k2d/Src/Messages.h"

#include "Minimap.h"
#include "MinimapParts.h"

#include "GameBarsRig.h"
#include "NamedObjectRegistry.h"
#include "Renderer2D.h"
#include "WindowManager.h"

#include <memory>

using namespace NK2dLib;

namespace
{
// Spells out the blit expected for one symbol. The symbols lie side by side on the page, so the
// source's left edge is the sum of the widths before it: Symbol(2, 27, 33) skips 5 + 5 and gives
// "BlitRect 27 33 7 7 10 0 7 7".
std::string Symbol(std::size_t index, std::int32_t x, std::int32_t y)
{
    std::int32_t left = 0;
    for (std::size_t i = 0; i < index; ++i)
        left += kTownParts[i].width;
    const SSolidPart& part = kTownParts[index];
    return "BlitRect " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(part.width) + " " +
           std::to_string(part.height) + " " + std::to_string(left) + " 0 " + std::to_string(part.width) + " " +
           std::to_string(part.height);
}

// On the real device: the image's size comes from its pixels.
class MinimapTest : public GameBarsRig
{
protected:
    void SetUp() override
    {
        m_entries["images/sarnothMinimap.vyr"] = SolidImageFile(194, 153, 0xFF204080u);
        GameBarsRig::SetUp();
        // A failed ASSERT in the base leaves only the base's own SetUp, so the failure has to be
        // asked for here before going on.
        if (HasFatalFailure())
            return;
        WriteSolidPage("minimap", std::vector<SSolidPart>(std::begin(kTownParts), std::end(kTownParts)));
    }
    // "game.ini" with the section's lines.
    void Settings(const std::string& lines) { m_folder.Write("game.ini", "[MINIMAP]\n" + lines); }
    std::vector<std::string> Draw(CDrawable& drawable, std::int32_t x = 0, std::int32_t y = 0)
    {
        return Recorded(drawable, x, y);
    }
    void NextFrame(DWORD milliseconds) { Frame(milliseconds); }
    std::unique_ptr<CMinimap> Map() { return std::make_unique<CMinimap>("Minimap", &m_parent, -1); }

    // The maps are locals of the tests, so they are destroyed before this parent, which lives as
    // long as the fixture.
    CDrawable m_parent{"Parent", nullptr, -1};
};

TEST_F(MinimapTest, ConstructionTakesTheImageTheSettingsAndTheFirstFrame)
{
    std::unique_ptr<CMinimap> map = Map();
    EXPECT_EQ(map->GetClassName(), "CDrawable");
    EXPECT_EQ(map->GetWorldWidth(), 9728);
    EXPECT_EQ(map->GetWorldHeight(), 7680);
    EXPECT_EQ(map->GetImageRect(), CScreenRect(0, 0, 194, 153));
    EXPECT_EQ(map->GetTownRect().Width(), 5);
    // 800 x 194 / 9728 = 15, 600 x 153 / 7680 = 11.
    const std::array<POINT, 5>& frame = map->GetViewFrame();
    // The frame is a closed line of five points: 2 is the lower right corner, and 4 repeats the
    // first point.
    EXPECT_EQ(frame[2].x, 15);
    EXPECT_EQ(frame[2].y, 11);
    EXPECT_EQ(frame[4].x, 0);
    // Without a "game.ini": the defaults.
    const std::uint32_t defaults[] = {0xFF0F66DDu, 0xFFFF0041u, 0xFFE3E3E3u, 0xFF000000u, 0xFFA1A1A1u};
    // Marker kinds count from 1, the array from 0.
    for (std::uint16_t kind = 1; kind <= 5; ++kind)
        EXPECT_EQ(map->GetMarkerColor(kind), defaults[kind - 1]) << kind;
    EXPECT_EQ(map->GetMarkerRect(), CScreenRect(0, 0, 2, 2));
}

TEST_F(MinimapTest, TheColourKeysReadTheirThirtyTwoBitPatterns)
{
    // The values are taken as bit patterns, whatever their notation. The negative decimal is 2^32
    // - 15714465 = 0xFF10375F, and the hexadecimal and octal ones lie above the largest signed
    // 32-bit number, so reading must not stop at that limit.
    Settings("Spieler=0xFF112233\nGegner=-15714465\nNPC=037700000000\nPirat=0x80FFFFFF\n");
    std::unique_ptr<CMinimap> map = Map();
    EXPECT_EQ(map->GetMarkerColor(1), 0xFF112233u);
    EXPECT_EQ(map->GetMarkerColor(2), 0xFF10375Fu) << "decimal";
    EXPECT_EQ(map->GetMarkerColor(3), 0xFF000000u) << "octal";
    EXPECT_EQ(map->GetMarkerColor(4), 0x80FFFFFFu);
    EXPECT_EQ(map->GetMarkerColor(5), 0xFFA1A1A1u) << "a missing key keeps its default";
    // A kind outside 1 to 5 has no colour and reads as 0.
    EXPECT_EQ(map->GetMarkerColor(7), 0u);
}

TEST_F(MinimapTest, TheConvoySizeNeedsTwoNumbers)
{
    // The size is taken only as a pair: a lone 5 leaves both sides at their default of 2 and
    // doesn't set the width alone. A third number is ignored.
    const struct
    {
        const char* value;
        std::int32_t width, height;
    } cases[] = {{"6 4", 6, 4}, {"5", 2, 2}, {"", 2, 2}, {"6 4 9", 6, 4}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        Settings(std::string("KonvoiSize=") + c.value + "\n");
        std::unique_ptr<CMinimap> map = Map();
        EXPECT_EQ(map->GetMarkerRect(), CScreenRect(0, 0, c.width, c.height));
    }
}

TEST_F(MinimapTest, MarkersArePlacedByTheirShareOfTheWorldLessHalfTheirSize)
{
    std::unique_ptr<CMinimap> map = Map();
    // The map point is truncated before half the 2 x 2 marker comes off: 153 x 3840 / 7680 is
    // 76.5, cut to 76, less 1 gives 75.
    map->AddMarker(3, 4864, 3840, 1);
    EXPECT_EQ(map->GetMarkers().at(3).x, 96) << "194 x 4864 / 9728 - 1";
    EXPECT_EQ(map->GetMarkers().at(3).y, 75) << "153 x 3840 / 7680 - 1";
    map->SetMarkerState(3, CMinimap::kBlink);
    map->SetMarkerKind(3, 4);
    // Kind and state share one word, the kind in the low bits and the state in the high ones.
    // Setting the kind after the state must therefore keep the blink bit.
    EXPECT_EQ(map->GetMarkers().at(3).word, 0x20000004u);
    map->AddMarker(3, 0, 0, 2);
    EXPECT_EQ(map->GetMarkers().at(3).word, 2u) << "a marker added again starts without state";
    // At the world's corner the marker hangs over the edge, 0 - 1 = -1; the place isn't held
    // inside the map.
    EXPECT_EQ(map->GetMarkers().at(3).x, -1);
    map->SetMarkerPosition(9, 100, 100);
    map->SetMarkerState(9, 1);
    EXPECT_FALSE(map->HasMarker(9)) << "unknown ids are ignored";
    EXPECT_TRUE(map->HasMarker(3));
    map->RemoveMarker(3);
    EXPECT_FALSE(map->HasMarker(3));

    map->SetMarkerColor(1, 0xFF123456u);
    // Kinds 0 and 6 lie just outside the valid range, so these two calls must change no colour.
    map->SetMarkerColor(0, 0xFFABCDEFu);
    map->SetMarkerColor(6, 0xFFABCDEFu);
    EXPECT_EQ(map->GetMarkerColor(1), 0xFF123456u);
    for (std::uint16_t kind = 2; kind <= 5; ++kind)
        EXPECT_NE(map->GetMarkerColor(kind), 0xFFABCDEFu) << kind;
}

TEST_F(MinimapTest, TheViewFrameFollowsThePositionAndTheScale)
{
    std::unique_ptr<CMinimap> map = Map();
    // The frame made by the constructor was 15 wide; placing the view narrows it to 10 until a
    // scale is set. Corner and size are truncated separately and then added: 39.9 and 10.9 give 39
    // + 10 = 49, not 50.
    map->SetViewPosition(2000, 3000);
    // 194 x 2000 / 9728 = 39, 153 x 3000 / 7680 = 59; (800 - 256) x 194 / 9728 = 10, 600 x 153 / 7680 = 11.
    std::array<POINT, 5> frame = map->GetViewFrame();
    const std::array<std::pair<int, int>, 5> placed = {{{39, 59}, {49, 59}, {49, 70}, {39, 70}, {39, 59}}};
    for (std::size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(frame[i].x, placed[i].first) << i;
        EXPECT_EQ(frame[i].y, placed[i].second) << i;
    }
    // The whole screen's width: 800 x 194 / 9728 = 15.
    map->SetScale(1.0f);
    frame = map->GetViewFrame();
    EXPECT_EQ(frame[1].x, 39 + 15);
    // The scale of 1 widens the frame but leaves its height at 11, so the lower edge stays at 59 +
    // 11.
    EXPECT_EQ(frame[2].y, 70);
    map->SetScale(2.0f);
    EXPECT_EQ(map->GetViewFrame()[2].x, 39 + 31) << "1600 x 194 / 9728";
}

TEST_F(MinimapTest, TheBlinkSweepsByTheFrameTime)
{
    // The alpha moves by one for each millisecond of frame time, and drawing is what moves it. It
    // starts at 10 and rises; 1000 ms overshoots, so it stops at 255 and turns. Then 100 ms gives
    // 155, and 200 ms would go below 0, so it stops at 0 and turns again.
    std::unique_ptr<CMinimap> map = Map();
    map->SetBlink(10, true);
    NextFrame(1000);
    Draw(*map);
    EXPECT_EQ(map->GetBlinkAlpha(), 255);
    EXPECT_FALSE(map->IsBlinkRising());
    NextFrame(100);
    Draw(*map);
    EXPECT_EQ(map->GetBlinkAlpha(), 155);
    NextFrame(200);
    Draw(*map);
    EXPECT_EQ(map->GetBlinkAlpha(), 0);
    EXPECT_TRUE(map->IsBlinkRising());
}

TEST_F(MinimapTest, TheDrawingGoesImageMarkersTownsFrame)
{
    std::unique_ptr<CMinimap> map = Map();
    // Markers and towns are added out of order on purpose: the expected calls show them drawn by
    // rising id, 1, 2, 5 and then 10, 20.
    map->AddMarker(2, 0, 0, 7);
    map->AddMarker(1, 972, 768, 1);
    map->SetMarkerState(1, CMinimap::kHighlight);
    map->AddMarker(5, 0, 0, 3);
    map->SetMarkerState(5, CMinimap::kBlink | CMinimap::kHighlight);
    map->AddTown(20, 972, 768, 3);
    map->SetTownState(20, CMinimap::kHighlight);
    map->AddTown(10, 0, 0, 5);
    map->SetTownState(10, CMinimap::kBlink);
    map->SetDrawMode(1);
    map->SetBlink(100, true);
    // The 10 ms raise the blink from 100 to 110, which is the alpha 6E in the expected colours.
    // Marker 5 and town 10 share this one blink.
    NextFrame(10);
    const std::vector<std::string> expected = {
        // The base drawable's mode, then the image.
        "Mode 7", "Mode 7", "Color FFFFFFFF", "SourceImage images\\sarnothMinimap.vyr", "BlitAll 10 20",
        // Marker 1 at 19 - 1, 15 - 1, highlighted.
        "Mode 0", "Color FF0F66DD", "DrawRect 28 34 2 2", "Mode 3", "Color FF00FFFF", "DrawRect 28 34 2 2",
        // Marker 2 of kind 7 in colour 0.
        "Mode 0", "Color 00000000", "DrawRect 9 19 2 2",
        // Marker 5 with both bits blinks only.
        "Mode 0", "Color FFE3E3E3", "DrawRect 9 19 2 2", "Mode 7", "Color 6EFFFFFF", "DrawRect 9 19 2 2",
        // Town 10 of kind 5: no symbol, the blink; town 20 of kind 3 at 19 - 2, 15 - 2 (centred by the plain
        // town's symbol), highlighted.
        "Mode 7", "Color FFFFFFFF", "Mode 7", "Color 6EFFFFFF", "SourceImage minimap.vyr", Symbol(5, 8, 18),
        "Mode 7", "Color FFFFFFFF", "SourceImage minimap.vyr", Symbol(2, 27, 33), "Mode 7", "Color FFFFFFFF",
        "SourceImage minimap.vyr", Symbol(4, 27, 33),
        // The frame.
        "Mode 2", "Color FF6464C8", "LineStrip 10,20 25,20 25,31 10,31 10,20"};
    EXPECT_EQ(Draw(*map, 10, 20), expected);
}

TEST_F(MinimapTest, TownsHaveASymbolForKindsOneToFour)
{
    std::unique_ptr<CMinimap> map = Map();
    for (std::uint16_t kind = 1; kind <= 5; ++kind)
    {
        SCOPED_TRACE(kind);
        // Each round uses the id 1 again, so the town of the round before is removed first.
        map->ClearTowns();
        map->AddTown(1, 0, 0, kind);
        // All kinds are centred by half of the first symbol's 5 pixels, the 7 x 7 symbols too.
        // Integer division cuts toward zero, so -5 / 2 is -2 and the blit starts at (-2, -2).
        const std::vector<std::string> blits = Only(Draw(*map), "BlitRect");
        if (kind <= 4)
            EXPECT_EQ(blits, std::vector<std::string>{Symbol(kind - 1u, -kTownParts[0].width / 2, -kTownParts[0].height / 2)});
        else
            EXPECT_TRUE(blits.empty());
    }
}

TEST_F(MinimapTest, ATownsBoxCarriesItsNameAndShowsForKindOne)
{
    std::unique_ptr<CMinimap> map = Map();
    map->AddTown(7, 972, 768, 2);
    CDrawable* box = g_pWindowManager->FindDrawable("MinimapStadtDrawable_7");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetClassName(), "CTextBox");
    // The box is the plain town's 5 x 5 symbol with one pixel more on each side.
    EXPECT_EQ(box->GetRect(), CScreenRect(0, 0, 7, 7));
    EXPECT_EQ(box->GetPosition(), CScreenPoint(16, 12)) << "the town at (19 - 2, 15 - 2), less 1";
    EXPECT_FALSE(box->IsVisible());
    ASSERT_NE(box->GetTooltipText(), nullptr);
    map->SetTownKind(7, 3);
    EXPECT_FALSE(box->IsVisible()) << "other kinds leave it as it is";
    map->SetTownKind(7, 1);
    EXPECT_TRUE(box->IsVisible());
    EXPECT_EQ(map->GetTowns().at(7).Kind(), 1);

    // Unlike the marker setters, SetTownKind makes an entry for an unknown id. That entry stands
    // at 0 and has no box, so users of the drawable pointer must allow for null. Asking for the
    // state of an unknown town just gives 0.
    map->SetTownKind(9, 1);
    EXPECT_EQ(map->GetTowns().at(9).x, 0);
    EXPECT_EQ(map->GetTowns().at(9).drawable, nullptr);
    EXPECT_EQ(map->GetTownState(12), 0);
    // State and kind can be set independently here as well: the blink bit must not disturb the
    // kind.
    map->SetTownState(7, CMinimap::kBlink);
    EXPECT_EQ(map->GetTownState(7), CMinimap::kBlink);
    EXPECT_EQ(map->GetTowns().at(7).Kind(), 1);
}

TEST_F(MinimapTest, ATownAddedAgainGetsANewBoxInPlaceOfTheOld)
{
    std::unique_ptr<CMinimap> map = Map();
    map->AddTown(7, 0, 0, 1);
    CDrawable* first = g_pWindowManager->FindDrawable("MinimapStadtDrawable_7");
    ASSERT_NE(first, nullptr);
    // Both boxes bear the same name, made from the town's id. Afterwards the lookup and the entry
    // must agree on the new box, and the map still holds one town.
    EXPECT_NO_THROW(map->AddTown(7, 972, 768, 2));
    CDrawable* second = g_pWindowManager->FindDrawable("MinimapStadtDrawable_7");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(map->GetTowns().at(7).drawable, second);
    EXPECT_EQ(map->GetTowns().size(), 1u);
}

TEST_F(MinimapTest, ClearingTheTownsDestroysTheirBoxes)
{
    std::unique_ptr<CMinimap> map = Map();
    for (std::uint32_t id = 1; id <= 3; ++id)
        map->AddTown(id, 100, 100, 1);
    map->ClearTowns();
    EXPECT_TRUE(map->GetTowns().empty());
    for (std::uint32_t id = 1; id <= 3; ++id)
        EXPECT_EQ(g_pWindowManager->FindDrawable("MinimapStadtDrawable_" + std::to_string(id)), nullptr) << id;
    // Adding the same id again shows that the old box gave up its name as well as vanishing from
    // the lookup.
    map->AddTown(1, 100, 100, 1);
    EXPECT_NE(g_pWindowManager->FindDrawable("MinimapStadtDrawable_1"), nullptr) << "the name is free again";
}

TEST_F(MinimapTest, TheCatalogueMakesMinimaps)
{
    std::unique_ptr<CDrawable> made(g_pDrawableFactory->CreateDrawable("CMinimap", "Side", &m_parent));
    // The cast is needed to tell the type, as GetClassName answers "CDrawable" for a minimap.
    ASSERT_NE(dynamic_cast<CMinimap*>(made.get()), nullptr);
}
} // namespace
