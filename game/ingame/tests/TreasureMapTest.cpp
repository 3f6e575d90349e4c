// The log book's treasure-map page over the local trader's map messages: stepping, the empty state, the page
// following removals, and the town named for each map's place.

#include "ControllerFixture.h"

#include "Button.h"
#include "GameDrawables.h"
#include "NachrichtenListe.h"
#include "Seamarker.h"
#include "SimRandom.h"
#include "TextFormatting.h"
#include "TreasureMap.h"
#include "TreasureMapScreen.h"

#include <algorithm>
#include <vector>

namespace
{
// A text box of the library's own record at the place.
SScreenDrawable MapBox(const std::string& name, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    SScreenDrawable box = TextBoxDrawable(name, width, height, STextBoxRecord{}, 13);
    box.x = x;
    box.y = y;
    return box;
}

// Fixture that gives each test a fresh world, an empty message pool and a page initialised on a
// small screen. Tests add messages for w.player first and then call page.Show(), which makes the
// page pick up its maps.
class TreasureMapPage : public ControllerTest
{
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        // The table named controller is dropped before LoadTexts supplies the ids needed here. Of
        // these, 4133 is checked as the headline and 7234 is the pattern that Place() fills with a
        // town name.
        m_application.UnloadStringTableFromMemory("controller");
        LoadTexts({77, 4133, 7234});
        LoadFormattingTexts();
        RegisterGameDrawables(*NK2dLib::g_pDrawableFactory);
        // Must be written before page.Init, or GetScreen() has nothing to return. The no-maps text
        // at y 40 lies inside the map element's area (y 20 to 350), so the tests expect just one
        // of the two to be visible.
        WriteScreen("scripts/TREASURE_MAP_800x600.screen", "TreasureMap", 500, 400,
                    {MapBox("S0000_TreasureMap_Headline", 10, 10, 300, 20),
                     MapBox("S0000_TreasureMap_NoMaps_Text", 10, 40, 300, 20),
                     MapBox("KSK_SchatzLokalisation", 10, 360, 300, 20),
                     Control("S0000_TreasureMap_Next_Btn", "CButton", 400, 360, 40, 24),
                     Control("S0000_TreasureMap_Map", "CTreasureMap", 10, 20, 330, 330)});
        // The pool is a singleton shared by all tests in the process, so it is emptied here and
        // again in TearDown to keep one test's messages out of the next.
        CNachrichtenListe::Get().Reset();
        w = BuildWorld(false);
        page.Init(nullptr);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use the
        // page without checking again.
        ASSERT_NE(page.GetScreen(), nullptr);
    }
    void TearDown() override
    {
        // The page reacts to removals from the pool, so it is closed before the pool is reset.
        page.Close();
        CNachrichtenListe::Get().Reset();
        ControllerTest::TearDown();
    }

    // A map message of kinds 11 or 12 at the point, or of kinds 9 and 10 on the marker.
    std::uint16_t PointMap(std::uint16_t type, std::int16_t x, std::int16_t y)
    {
        CNachricht message;
        message.type = type;
        message.senderKind = 0;
        // Packs x into the low half and y into the high half of one word: 1800, 1000 becomes
        // 0x03E80708. The casts to uint16_t keep a negative coordinate from spreading its sign
        // bits into the other half.
        message.SetU32(4, static_cast<std::uint16_t>(x) | std::uint32_t{static_cast<std::uint16_t>(y)} << 16);
        return CNachrichtenListe::Get().Add(w.player, message);
    }
    std::uint16_t MarkerMap(std::uint16_t type, std::uint16_t marker)
    {
        CNachricht message;
        message.type = type;
        message.senderKind = 0;
        // Marker maps carry a marker index at offset 0, while point maps carry their coordinates
        // at offset 4.
        message.SetU32(0, marker);
        return CNachrichtenListe::Get().Add(w.player, message);
    }
    std::uint16_t Other(std::uint16_t type)
    {
        CNachricht message;
        message.type = type;
        message.senderKind = 0;
        return CNachrichtenListe::Get().Add(w.player, message);
    }
    // The trader's map messages walked by their links, as the page must list them.
    std::vector<std::uint16_t> Chain() const
    {
        std::vector<std::uint16_t> maps;
        const CNachrichtenListe& pool = CNachrichtenListe::Get();
        // The list ends at the first link that is not a valid pool index, so an empty log book
        // ends the loop at once. The order of the links, not the order of the Add calls, is what
        // the page has to match.
        for (std::uint16_t at = World::GetHaendler(w.player)->logBookHead; at < pool.GetCapacity();
             at = pool.GetRecord(at)->next)
            if (pool.GetRecord(at)->type >= 9 && pool.GetRecord(at)->type <= 12)
                maps.push_back(at);
        return maps;
    }
    std::u16string Place(std::uint8_t town) const
    {
        std::u16string name;
        GetNameText(name, town);
        return NTextTable::Format(7234, name);
    }
    // A missing widget counts as not shown, so EXPECT_FALSE(Shown(...)) alone does not prove that
    // the widget exists.
    static bool Shown(const NK2dLib::CDrawable* drawable) { return drawable && drawable->IsVisible(); }

    void ExpectEmptyState() const
    {
        EXPECT_EQ(page.GetCurrent(), CTreasureMapScreen::NoMessage);
        EXPECT_EQ(page.GetHeadlineText(), Text(4133));
        EXPECT_TRUE(Shown(page.GetHeadline()));
        EXPECT_TRUE(Shown(page.GetNoMapsText()));
        EXPECT_FALSE(Shown(page.GetMapElement()));
        EXPECT_EQ(page.GetMapElement()->GetMessage(), CTreasureMap::kNoMessage);
        EXPECT_FALSE(Shown(page.GetNextButton()));
        EXPECT_EQ(page.GetPlaceText(), u"");
    }

    SWorld w;
    CTreasureMapScreen page;
};

TEST_F(TreasureMapPage, WithoutMapsTheEmptyStateShows)
{
    // Kind 18 is outside 9 to 12, so the log book holds a message but no map.
    Other(18);
    page.Show();
    ExpectEmptyState();
    EXPECT_TRUE(page.GetMaps().empty());
}

TEST_F(TreasureMapPage, OneMapHidesTheNextButtonAndShowsItsMessage)
{
    const std::uint16_t map = PointMap(11, 1800, 1000);
    page.Show();
    EXPECT_EQ(page.GetCurrent(), map);
    EXPECT_TRUE(Shown(page.GetMapElement()));
    EXPECT_EQ(page.GetMapElement()->GetMessage(), map);
    EXPECT_FALSE(Shown(page.GetNoMapsText()));
    EXPECT_FALSE(Shown(page.GetNextButton()));
    EXPECT_EQ(page.GetPlaceText(), Place(2));
    // Called directly because the button is hidden; stepping from the only map wraps back to it.
    page.NextMap();
    EXPECT_EQ(page.GetCurrent(), map) << "one map stays";
}

TEST_F(TreasureMapPage, TheNextButtonStepsInChainOrderAndWraps)
{
    PointMap(11, 1000, 1000);
    // A message of another kind among the maps, which the page must skip: four messages are added
    // but three are listed.
    Other(300);
    PointMap(12, 1400, 1000);
    PointMap(12, 1800, 1000);
    page.Show();
    const std::vector<std::uint16_t> chain = Chain();
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_EQ(std::vector<std::uint16_t>(page.GetMaps().begin(), page.GetMaps().end()), chain);
    EXPECT_TRUE(Shown(page.GetNextButton()));
    // Seven rounds over three maps wrap twice. The current map is checked before each click, so
    // round 0 sees the map chosen by Show() and rounds 3 and 6 see chain[0] again.
    for (std::size_t step = 0; step < 7; ++step)
    {
        EXPECT_EQ(page.GetCurrent(), chain[step % 3]) << step;
        Click(page, "S0000_TreasureMap_Next_Btn");
    }
    EXPECT_NE(page.GetNextButton()->GetFlags() & NK2dLib::CButton::kFlagAutoRepeat, 0u);
    EXPECT_EQ(page.GetNextButton()->GetRepeatDelay(), CTreasureMapScreen::NextRepeat);
}

TEST_F(TreasureMapPage, RemovingTheShownMapShowsTheFirstLeftAndRemovingAnotherKeepsIt)
{
    PointMap(11, 1000, 1000);
    PointMap(11, 1400, 1000);
    PointMap(11, 1800, 1000);
    page.Show();
    const std::vector<std::uint16_t> chain = Chain();
    page.NextMap();
    ASSERT_EQ(page.GetCurrent(), chain[1]);
    // Show() is not called again in this test, so the page has to follow each removal by itself.
    CNachrichtenListe::Get().Remove(w.player, chain[2]);
    EXPECT_EQ(page.GetCurrent(), chain[1]) << "another map's removal keeps the shown one";
    EXPECT_EQ(page.GetMaps().size(), 2u);
    CNachrichtenListe::Get().Remove(w.player, chain[1]);
    EXPECT_EQ(page.GetCurrent(), chain[0]);
    CNachrichtenListe::Get().Remove(w.player, chain[0]);
    ExpectEmptyState();
}

TEST_F(TreasureMapPage, TheLocationComesFromTheMarkerOrTheMessagesOwnPoint)
{
    const std::uint16_t markerIndex = World::AddSeamarker();
    CSeamarker* marker = World::GetSeamarker(markerIndex);
    ASSERT_NE(marker, nullptr);
    // The marker lies slightly off round coordinates, so the town has to be found by distance and
    // not by an exact match.
    ASSERT_TRUE(marker->Init(2, 2620, 1010, 0xFFFFFFFFu));
    MarkerMap(9, markerIndex);
    page.Show();
    EXPECT_EQ(page.GetPlaceText(), Place(4)) << "the town nearest to the marker";
    marker->Remove();
    // Removing the marker leaves the message in the pool, so the map stays listed and visible
    // while its place text turns empty on the next Show().
    page.Show();
    EXPECT_EQ(page.GetPlaceText(), u"") << "a removed marker names no town";
    EXPECT_TRUE(Shown(page.GetMapElement()));
    CNachrichtenListe::Get().Reset();
    MarkerMap(10, 999);
    page.Show();
    EXPECT_EQ(page.GetPlaceText(), u"") << "a marker index past the table";
}

TEST_F(TreasureMapPage, AMapOnATownsOwnPositionNamesItWithoutADrawFromTheWorldsGenerator)
{
    PointMap(12, 1400, 1000);
    const auto before = SimRandom::GetWorld().GetStateWords();
    // Copied into a vector so the saved words stay as they were even if GetStateWords() returns a
    // view of the live state.
    const std::vector<std::uint32_t> state(before.begin(), before.end());
    page.Show();
    EXPECT_EQ(page.GetPlaceText(), Place(1));
    const auto after = SimRandom::GetWorld().GetStateWords();
    EXPECT_TRUE(std::equal(state.begin(), state.end(), after.begin()));
}

TEST_F(TreasureMapPage, WithoutALocalTraderNextMapOnlyClearsTheShownIndex)
{
    const std::uint16_t map = PointMap(11, 1000, 1000);
    page.Show();
    ASSERT_EQ(page.GetCurrent(), map);
    // Index 200 stands for having no local trader. NextMap() then resets the current index but
    // leaves the map element on its old message.
    session.SetLocalTraderIndex(200);
    page.NextMap();
    EXPECT_EQ(page.GetCurrent(), CTreasureMapScreen::NoMessage);
    EXPECT_EQ(page.GetMapElement()->GetMessage(), map) << "the widgets keep their state";
    // Restored so that TearDown closes the page with the valid trader index again.
    session.SetLocalTraderIndex(w.player);
}
} // namespace
