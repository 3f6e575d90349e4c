// The log book's pages that read the world, over the sample data's layouts and a small world of the test: the
// population page's lines and period buttons, the personal page with its names, counters, nations and largest towns,
// and the overview of the Caribbean with its town markers, their tooltips and the page's own tooltip.

#include "ScreenTestKit.h"

#include "ExTooltipTextBoxEx.h"
#include "GameSetup.h"
#include "Haendler.h"
#include "HaendlerStatistik.h"
#include "LogbuchEinwohnerzahlScreen.h"
#include "LogbuchKaribikUebersichtScreen.h"
#include "LogbuchPersoenlichesScreen.h"
#include "LogbuchVermoegenScreen.h"
#include "NPC.h"
#include "Namensregister.h"
#include "Nation.h"
#include "NetGame.h"
#include "Options.h"
#include "Stadt.h"
#include "TextBox.h"
#include "TextBoxEx.h"
#include "TextFormatting.h"
#include "TextIds.h"
#include "TreasureMapScreen.h"
#include "UPReport.h"
#include "WindowManager.h"
#include "World.h"

#include <memory>
#include <string>
#include <vector>

using namespace NK2dLib;

namespace
{
// Widens byte by byte, which is right for plain ASCII such as the digits passed here; a UTF-8
// character of several bytes would come out as several wrong ones.
std::u16string Wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// Holds one world with one trader, who is also the local player, and at most one open page of each
// kind. Tests set the trader's fields, open a page and read its controls; a change made after
// opening needs Refresh or BuildTownMarkers to show.
class LogbookPagesTest : public ScreenTestKit
{
protected:
    void SetUp() override
    {
        ScreenTestKit::SetUp();
        // A fatal assertion in the base's SetUp leaves just that function, so the failure has to
        // be asked for here before the world is touched.
        if (HasFatalFailure())
            return;
        // Every text of the game's catalogue reads its number, with its placeholders.
        std::vector<STestText> texts;
        // A run is a span of consecutive numbers sharing one placeholder count: first 100 and
        // count 3 load 100, 101 and 102.
        for (const NTextIds::STextRun& run : NTextIds::Catalogue)
            for (std::uint32_t k = 0; k < run.count; ++k)
                texts.push_back({run.first + k, run.arguments});
        // 4255 takes two arguments and reads "4255(a,b)"; 4256 takes none, as it is itself put in
        // as the second argument.
        for (std::uint32_t id : {4255u, 4256u})
            texts.push_back({id, id == 4255u ? 2 : 0});
        // The personal page shows 5014 plus the trader's rank, so these ten texts serve ranks 0 to
        // 9.
        for (std::uint32_t id = 5014; id <= 5023; ++id)
            texts.push_back({id});
        // 4260 heads a town's wares and 6212 marks an unknown town. The nations' texts count from
        // 6232, so nation 2 reads 6234, and the visit levels from 7191, so level 2 reads 7193.
        for (std::uint32_t id : {4260u, 6212u, 6232u, 6233u, 6234u, 6235u, 7191u, 7192u, 7193u, 7194u, 7195u})
            texts.push_back({id});
        LoadTexts(texts);
        World::Reset();
        CNamensregister::Get().Clear();
        // Text measures 7 pixels a character, which lets the test of the name field work out the
        // exact width at which a name still fits.
        m_renderer.measureAdvance = 7;
        MountLayouts(200);
        player = World::AddHaendler();
        trader = World::GetHaendler(player);
        // Two different numbers, so that a first name looked up as a family name, or the reverse,
        // would show.
        trader->firstName = 3;
        trader->familyName = 4;
        // The local trader and the tooltip option outlive a test; both are remembered before being
        // changed and put back in TearDown.
        m_localBefore = GetNetGame().GetLocalTraderIndex();
        GetNetGame().SetLocalTraderIndex(player);
        m_tooltipsBefore = Options::Get().tooltips;
    }
    // The pages are closed first, while the world, the local trader and the names they read are
    // still there.
    void TearDown() override
    {
        // A test that has already closed its page and reset the pointer is passed over here. One
        // that closed it without the reset gets a second Close, which has to do no harm.
        if (page)
        {
            page->Close();
            page.reset();
        }
        if (overview)
        {
            overview->Close();
            overview.reset();
        }
        GetNetGame().SetLocalTraderIndex(m_localBefore);
        Options::Get().tooltips = m_tooltipsBefore;
        World::Reset();
        CNamensregister::Get().Clear();
        ScreenTestKit::TearDown();
    }
    // The sample layouts with the name field of that width.
    void MountLayouts(std::int32_t nameWidth)
    {
        // A fresh set of layouts for each call, so a width set earlier does not carry over.
        std::vector<NSampleWorld::SScreenLayout> screens = NSampleWorld::LogbookScreens();
        // Looks at the direct children of each layout's root; a name field nested deeper would
        // keep its own width.
        for (NSampleWorld::SScreenLayout& layout : screens)
            for (SScreenDrawable& child : layout.root.children)
                if (child.windowName == "LP_Name")
                    child.width = nameWidth;
        MountScreens(screens);
    }
    // Adds a town and returns its index. Towns are numbered from 0 in the order they are added,
    // and the tests count on that when they name a town by its index. The fixture keeps no pointer
    // to the town and never deletes it.
    std::uint8_t Town(std::uint16_t population, std::uint8_t nation = 0, std::int16_t x = 0, std::int16_t y = 0)
    {
        auto* town = new CStadt;
        town->population = population;
        town->nation = nation;
        town->x = FixedPoint16::FromInt(x);
        town->y = FixedPoint16::FromInt(y);
        return World::AddStadt(town);
    }
    // Init builds no markers, so tests call BuildTownMarkers themselves, after setting up the
    // towns and what the player knows. The check is not a fatal one because gtest allows those
    // only in functions returning void.
    CLogbuchKaribikUebersichtScreen& OpenOverview()
    {
        overview = std::make_unique<CLogbuchKaribikUebersichtScreen>(1);
        overview->Init(nullptr);
        EXPECT_NE(overview->GetScreen(), nullptr);
        return *overview;
    }
    // Sets the town's bit in a 64-bit mask, so the index must stay below 64. The one is widened
    // before the shift, since shifting a plain int fails from bit 31 on. Towns 1 and 2 give the
    // mask 6.
    void Learn(std::uint8_t town) { trader->knownTowns |= std::uint64_t{1} << town; }
    // A marker's look is its background colour. A null marker, or one that is no text box, gives
    // 0.
    static std::uint32_t Look(const CDrawable* marker)
    {
        const auto* box = dynamic_cast<const CTextBox*>(marker);
        return box ? box->GetBackgroundColor() : 0;
    }
    // Opens the page for the player's trader. The trader is set after Init, once the controls have
    // been loaded. An earlier page should be closed before this, as the assignment destroys it.
    CLogbuchPersoenlichesScreen& Open()
    {
        page = std::make_unique<CLogbuchPersoenlichesScreen>(1);
        page->Init(nullptr);
        EXPECT_NE(page->GetScreen(), nullptr);
        page->SetTrader(player);
        return *page;
    }
    // What a control of the open page shows. The bracketed answers keep a missing, a hidden and a
    // textless control apart from a visible one with empty text, which the tests of empty rows
    // depend on.
    std::u16string Shown(const std::string& name) const
    {
        CDrawable* control = page->FindControl(name);
        if (!control)
            return u"(none)";
        if (!control->IsVisible())
            return u"(hidden)";
        if (auto* box = dynamic_cast<CTextBox*>(control))
            return box->GetText();
        if (auto* rich = dynamic_cast<CTextBoxEx*>(control))
            return rich->GetText();
        return u"(no text)";
    }
    // The expected name, from the same register the page reads. The tests use kind 0 for the
    // trader's first name, 1 for his family name, 8 for the wife's family name and 12 for the
    // rank.
    static std::u16string Name(std::uint32_t kind, std::uint32_t number)
    {
        std::u16string name;
        CNamensregister::Get().GetName(kind, number, name);
        return name;
    }

    std::uint16_t player = 0;
    // The world's entry for the index in player, not owned by the fixture.
    CHaendler* trader = nullptr;
    std::unique_ptr<CLogbuchPersoenlichesScreen> page;
    std::unique_ptr<CLogbuchKaribikUebersichtScreen> overview;
    std::uint32_t m_localBefore = 0;
    std::uint8_t m_tooltipsBefore = 1;
};

TEST_F(LogbookPagesTest, ThePersonalLayoutHoldsEveryControl)
{
    ExpectCompleteLayout([] { return new CLogbuchPersoenlichesScreen(1); });
}

TEST_F(LogbookPagesTest, TheWifeIsADashHerFamilyNameOrTheUnnamedText)
{
    Open();
    // A new trader has no spouse.
    EXPECT_EQ(Shown("LP_Ehefrau"), u"-");
    const std::uint16_t wife = World::AddNPC();
    CNPC& person = *World::GetNPC(wife);
    // The two numbers have different sources: the first name is looked up with GetNameText, the
    // family name in the register under kind 8.
    person.firstName = 7;
    person.familyName = 9;
    trader->spouse = wife;
    page->Refresh();
    std::u16string first;
    GetNameText(first, 7);
    EXPECT_EQ(Shown("LP_Ehefrau"), u"4255(" + Name(8, 9) + u"," + first + u")");
    // With this bit set the first name gives way to text 4256, while the family name stays.
    person.flags |= 4;
    page->Refresh();
    EXPECT_EQ(Shown("LP_Ehefrau"), u"4255(" + Name(8, 9) + u",4256)");
}

// A name exactly as wide as its field still fits. With names of 5 and 6 letters the line has 12
// characters and measures 84 pixels: it stays whole in 84 and breaks in 83, where the blank
// becomes a line break.
TEST_F(LogbookPagesTest, ANameWiderThanItsFieldBreaksAtItsFirstBlank)
{
    const std::u16string first = Name(0, 3);
    const std::u16string family = Name(1, 4);
    ASSERT_FALSE(first.empty());
    // The 1 is the blank between the two names.
    const auto width = static_cast<std::int32_t>((first.size() + 1 + family.size()) * 7);
    for (const auto& [field, shown] :
         {std::pair{width + 10, first + u" " + family}, std::pair{width, first + u" " + family},
          std::pair{width - 1, first + u"\n" + family}})
    {
        MountLayouts(field);
        Open();
        EXPECT_EQ(Shown("LP_Name"), shown) << field;
        page->Close();
        page.reset();
        Frame(0);
    }
}

// The values within a line differ, so two counters in the wrong order would show.
TEST_F(LogbookPagesTest, TheCountersStandInTheirOrder)
{
    trader->cappedCounter = 3;
    trader->cappedCounterLimit = 8;
    trader->attacksOnOthers = 5;
    trader->attacksOnKind2 = 6;
    trader->attacksOnKind0 = 7;
    trader->attacksOnBuccaneers = 2;
    // The statistics are a separate object that a trader may lack, so they are created before
    // townsTaken is written.
    trader->CreateStatistics();
    trader->GetStatistics()->townsTaken = 4;
    // The record holds its trader in one byte, so the index is narrowed. Both records name the
    // player, yet the page counts one of them.
    World::GetUPReportRecord(19)->trader = static_cast<std::uint8_t>(player);
    World::GetUPReportRecord(0)->trader = static_cast<std::uint8_t>(player);
    Open();
    EXPECT_EQ(Shown("LP_Missionen"), u"3 / 8");
    EXPECT_EQ(Shown("LP_Versenkt"), u"5 / 6 / 7") << "outcome 1, outcome 2, outcome 0";
    EXPECT_EQ(Shown("LP_VendralWesch"), u"2 / 1") << "a report without its convoy is no report";
    EXPECT_EQ(Shown("LP_Annektionen"), u"4 / " + Wide(std::to_string(GameSetupTable::Chosen().targetTowns)));
    EXPECT_EQ(Shown("LP_Rang"), Name(12, trader->GetRank()));
    EXPECT_EQ(Shown("LP_Ruf"), Wide(std::to_string(5014 + trader->GetRank())));

    // Removes the statistics under the open page; Refresh then has to show 0 rather than read
    // them.
    trader->statistics.reset();
    page->Refresh();
    EXPECT_EQ(Shown("LP_Annektionen"), u"0 / " + Wide(std::to_string(GameSetupTable::Chosen().targetTowns)))
        << "a house without statistics has annexed nothing";
}

// Row n stands for nation n - 1, and a list is the texts of the nations in it, each followed by a
// blank. Nation 1 at war with 2 and 3 gives "6234 6235 " in row 2.
TEST_F(LogbookPagesTest, EachNationShowsItsRelationWarsAndLettersOfMarque)
{
    // Set on nation 1's side alone. Rows 3 and 4 stay empty, so a row reads its own nation's
    // relations and not those held towards it.
    World::GetNation(1)->relations[2] = 1;
    World::GetNation(1)->relations[3] = 1;
    // The index is the nation that granted the letter, the bit the nation it is aimed at: bits 1
    // and 2 under nation 3 read "6233 6234 " in row 4.
    trader->lettersOfMarque[1] = 1u << 0;
    trader->lettersOfMarque[3] = (1u << 1) | (1u << 2);
    Open();
    const struct
    {
        int row;
        std::u16string wars, letters;
    } cases[] = {{1, u"", u""}, {2, u"6234 6235 ", u"6232 "}, {3, u"", u""}, {4, u"", u"6233 6234 "}};
    for (const auto& c : cases)
    {
        char name[64];
        std::snprintf(name, sizeof name, "LP_Nation_Kriege_%02i", c.row);
        EXPECT_EQ(Shown(name), c.wars) << c.row << ": empty, but shown";
        std::snprintf(name, sizeof name, "LP_Nation_Kaper_%02i", c.row);
        EXPECT_EQ(Shown(name), c.letters) << c.row;
        std::snprintf(name, sizeof name, "LP_Verhaeltnis_%02i", c.row);
        EXPECT_EQ(Shown(name), Wide(std::to_string(5387 + trader->GetReputationLevel(c.row - 1)))) << c.row;
    }
}

TEST_F(LogbookPagesTest, TheFiveLargestTownsFromTheMostPopulousDownTheHigherIndexFirstOfEqualOnes)
{
    // Joins name and population of each of the five ranks, so a population standing beside the
    // wrong town is noticed. An empty row reads ":".
    const auto rows = [&]
    {
        std::vector<std::u16string> shown;
        for (int i = 1; i <= 5; ++i)
        {
            char name[64];
            std::snprintf(name, sizeof name, "LP_GroessteStadt_%02i", i);
            std::u16string row = Shown(name);
            std::snprintf(name, sizeof name, "LP_GroessteStadt_Einwohner_%02i", i);
            shown.push_back(row + u":" + Shown(name));
        }
        return shown;
    };
    const auto town = [](std::uint32_t index, const char* population)
    {
        std::u16string name;
        GetNameText(name, index);
        return name + u":" + Wide(population);
    };
    // These become towns 0, 1 and 2.
    for (std::uint16_t population : {300, 5000, 40000})
        Town(population);
    Open();
    EXPECT_EQ(rows(), (std::vector<std::u16string>{town(2, "40000"), town(1, "5000"), town(0, "300"), u":", u":"}))
        << "two empty rows past the towns";
    // Opened anew so that the page ranks the enlarged world.
    page->Close();
    page.reset();
    // Towns 3 to 6 join. Of the seven, 300 and 10 drop out, and the ties at 40000 and 5000 put
    // town 6 before 2 and 3 before 1. Read as signed 16-bit numbers, 65000 would be -536 and 40000
    // would be -25536, and both would sink to the bottom.
    for (std::uint16_t population : {5000, 65000, 10, 40000})
        Town(population);
    Open();
    EXPECT_EQ(rows(), (std::vector<std::u16string>{town(4, "65000"), town(6, "40000"), town(2, "40000"),
                                                   town(3, "5000"), town(1, "5000")}))
        << "each once, a tie the higher index first, compared unsigned";
}

TEST_F(LogbookPagesTest, AnIndexTheWorldDoesNotHoldChangesNothing)
{
    Open();
    // Below zero, past the single trader, and too large for a 16-bit index: cut to 16 bits, 70000
    // would turn into 4464.
    for (std::int32_t index : {-1, 5, 70000})
    {
        page->SetTrader(index);
        EXPECT_EQ(page->GetTrader(), player) << index;
    }
    page->Close();
    EXPECT_EQ(page->GetTrader(), CLogbuchPersoenlichesScreen::NoTrader);
}
TEST_F(LogbookPagesTest, TheOverviewLayoutHoldsEveryControl)
{
    ExpectCompleteLayout([] { return new CLogbuchKaribikUebersichtScreen(1); });
}

// A marker's corner is the town's position times 7/128, less 6 pixels. 4864 gives 266 and so 260.
// Fractions are dropped: 31 gives 1.7, which counts as 1 and ends at -5, where rounding would end
// at -4.
TEST_F(LogbookPagesTest, AMarkerSitsOnItsTownAtTheMapsScale)
{
    namespace L = NSampleWorld::LogbookLayout;
    const struct
    {
        std::int16_t x, y;
        CScreenPoint at;
    } cases[] = {
        {4864, 3840, {266 - 6, 210 - 6}}, {0, 0, {-6, -6}}, {9728, 7680, {532 - 6, 420 - 6}}, {100, 31, {-1, -5}}};
    for (const auto& c : cases)
        Town(100, 1, c.x, c.y);
    OpenOverview();
    EXPECT_FLOAT_EQ(overview->GetScaleX(), 7.0f / 128);
    EXPECT_FLOAT_EQ(overview->GetScaleY(), 7.0f / 128);
    overview->BuildTownMarkers();
    // Fatal, because the loop takes a marker for each case by index.
    ASSERT_EQ(overview->GetMarkers().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        const CDrawable& marker = *overview->GetMarkers()[i];
        EXPECT_EQ(marker.GetPosition(), cases[i].at) << i;
        EXPECT_EQ(marker.GetRect().Width(), L::kMarkerSize);
        EXPECT_EQ(marker.GetWindowName(), "StadtDrawable_" + std::to_string(i));
        // The markers are children of the map control, so their positions count from the map's
        // corner and not the screen's.
        EXPECT_EQ(marker.GetParent(), static_cast<CObject*>(overview->FindControl("KK_Karte")));
        EXPECT_TRUE(marker.IsVisible() && marker.IsEnabled());
    }
}

// Every call is counted, but the markers are rebuilt only if the unknown towns differ from those
// at the last build. Here three of four are unknown at first, the second call changes nothing, and
// learning two more brings the second build.
TEST_F(LogbookPagesTest, MarkersAreBuiltAgainOnlyWhenTheUnknownTownsChange)
{
    namespace L = NSampleWorld::LogbookLayout;
    for (std::uint8_t nation : {0, 2, 3, 7})
        Town(100, nation);
    Learn(1);
    OpenOverview();
    overview->BuildTownMarkers();
    overview->BuildTownMarkers();
    EXPECT_EQ(overview->GetBuilds(), 1u);
    EXPECT_EQ(overview->GetBuildCalls(), 2u);
    ASSERT_EQ(overview->GetMarkers().size(), 4u);
    EXPECT_EQ(overview->GetUnknownCount(), 3);
    // The colours are copied out before the next build replaces the markers.
    const std::uint32_t looks[] = {Look(overview->GetMarkers()[0]), Look(overview->GetMarkers()[1]),
                                   Look(overview->GetMarkers()[2]), Look(overview->GetMarkers()[3])};
    EXPECT_EQ(looks[0], L::kMarkerColours[4]) << "an unknown town looks neutral";
    EXPECT_EQ(looks[1], L::kMarkerColours[2]) << "a known town has its nation's look";
    EXPECT_EQ(looks[2], L::kMarkerColours[4]);

    // Leaves town 0 as the single unknown one. Town 2 now takes the colour of nation 3, while town
    // 3 stays neutral although known, since its nation 7 has no colour of its own.
    Learn(2);
    Learn(3);
    overview->BuildTownMarkers();
    EXPECT_EQ(overview->GetBuilds(), 2u);
    ASSERT_EQ(overview->GetMarkers().size(), 4u);
    EXPECT_EQ(Look(overview->GetMarkers()[2]), L::kMarkerColours[3]);
    EXPECT_EQ(Look(overview->GetMarkers()[3]), L::kMarkerColours[4]) << "a fifth nation has the neutral look";
    ASSERT_NE(overview->GetMarkers()[1]->GetTooltipText(), nullptr);
    EXPECT_EQ(*overview->GetMarkers()[1]->GetTooltipText(), CLogbuchKaribikUebersichtScreen::TownTooltip(*trader, 1));
}

TEST_F(LogbookPagesTest, ATownsTooltipTellsWhatThePlayerSawThere)
{
    const std::uint8_t town = Town(100, 2);
    // A set bit is a ware the town produces: bits 0, 3, 4, 9 and 14 call for the pictures 00, 03,
    // 04, 09 and 14.
    World::GetStadt(town)->productionMask = (1u << 0) | (1u << 3) | (1u << 4) | (1u << 9) | (1u << 14);
    std::u16string name;
    GetNameText(name, town);
    std::u16string relation;
    FormatReputationLevelTextB(relation, trader->GetReputationLevel(2));
    const std::u16string head = u"<c><O:0xFFFDF1C8>" + name;
    EXPECT_EQ(CLogbuchKaribikUebersichtScreen::TownTooltip(*trader, town),
              head + u"<n><O:0xFF64F8C8>(6212)<O:0xFFFFFFFF><n>")
        << "an unknown town tells nothing more";

    Learn(town);
    const std::u16string known = head + u"<n:20><c><O:0xFFFFFFFF>6234 " + relation;
    // Four wares fill a line, parted by two blanks; the fifth starts a new line and has no blanks
    // before it.
    const std::u16string wares = u"<c>4260<n:25><g:INTEXT_SCREEN_WARE_00_800x600.screen>  "
                                 u"<g:INTEXT_SCREEN_WARE_03_800x600.screen>  <g:INTEXT_SCREEN_WARE_04_800x600.screen>  "
                                 u"<g:INTEXT_SCREEN_WARE_09_800x600.screen><n:20>"
                                 u"<g:INTEXT_SCREEN_WARE_14_800x600.screen><n>";
    // The visit level, the population and the strength each become a question mark.
    const std::u16string unseen = u"<O:0xFF64F8C8>  ( ? )<O:0xFFFFFFFF><n:20><c>"
                                  u"<O:0xFF64F8C8>   ?   <O:0xFFFFFFFF><g:INTEXT_EINWOHNER_800x600.screen>  "
                                  u"<O:0xFF64F8C8>   ?   <O:0xFFFFFFFF><g:INTEXT_KANONE_800x600.screen><n:20>";
    EXPECT_EQ(CLogbuchKaribikUebersichtScreen::TownTooltip(*trader, town), known + unseen + wares)
        << "a house without statistics has seen nothing";

    trader->CreateStatistics();
    CHaendlerStatistik& seen = *trader->GetStatistics();
    // 255, 65535 and 255 stand for "not seen", so statistics holding them read the same as no
    // statistics at all.
    seen.visitLevel[town] = 255;
    seen.visitPopulation[town] = 65535;
    seen.visitStrength[town] = 255;
    EXPECT_EQ(CLogbuchKaribikUebersichtScreen::TownTooltip(*trader, town), known + unseen + wares);
    // Level 2 reads 7193; the population and the strength appear as plain numbers.
    seen.visitLevel[town] = 2;
    seen.visitPopulation[town] = 4321;
    seen.visitStrength[town] = 12;
    EXPECT_EQ(CLogbuchKaribikUebersichtScreen::TownTooltip(*trader, town),
              known +
                  u"<O:0xFF64F8C8>  (7193)<O:0xFFFFFFFF><n:20><c>"
                  u"<O:0xFF64F8C8>   4321   <O:0xFFFFFFFF><g:INTEXT_EINWOHNER_800x600.screen>  "
                  u"<O:0xFF64F8C8>   12   <O:0xFFFFFFFF><g:INTEXT_KANONE_800x600.screen><n:20>" +
                  wares);
}

// The page took the local trader's index as valid and read past the traders.
TEST_F(LogbookPagesTest, WithoutAValidLocalTraderTheOverviewBuildsNoMarkers)
{
    Town(100, 1);
    OpenOverview();
    // The world holds one trader, so 5 is past the end.
    GetNetGame().SetLocalTraderIndex(5);
    overview->BuildTownMarkers();
    EXPECT_TRUE(overview->GetMarkers().empty());
    EXPECT_EQ(overview->GetBuilds(), 0u);
    // The refused call left no trace of a build, so the same unknown towns still bring one now.
    GetNetGame().SetLocalTraderIndex(player);
    overview->BuildTownMarkers();
    EXPECT_EQ(overview->GetMarkers().size(), 1u);
}

TEST_F(LogbookPagesTest, ThePagesTooltipStandsInOverTheMapAndCloseGivesTheOldOneBack)
{
    namespace L = NSampleWorld::LogbookLayout;
    Town(100, 1, 4864, 3840);
    // With the player's option off, tooltips found enabled over the map can only have been
    // switched on by the page.
    Options::Get().tooltips = 0;
    NK2dLib::CTTipDrawable* before = g_pWindowManager->GetTooltip();
    OpenOverview();
    ASSERT_NE(overview->GetTooltip(), nullptr);
    EXPECT_EQ(overview->GetTooltip()->GetWindowName(), "StormhelmExTooltip");
    EXPECT_TRUE(overview->GetTooltip()->GetFollowMouse());
    EXPECT_FALSE(overview->FindControl("KK_ToolTipLayout")->IsVisible());
    EXPECT_EQ(overview->GetRememberedTooltip(), before);

    // The map's left edge does not count as inside but the next pixel does, and x plus width is
    // already outside.
    const struct
    {
        CScreenPoint mouse;
        bool page;
    } cases[] = {
        {{L::kOverviewMap.x + 300, L::kOverviewMap.y + 200}, true},
        {{L::kOverviewMap.x, L::kOverviewMap.y + 200}, false},
        {{L::kOverviewMap.x + 1, L::kOverviewMap.y + 1}, true},
        {{L::kOverviewMap.x + L::kOverviewMap.width, L::kOverviewMap.y + 5}, false},
        {{L::kOverviewMap.x + L::kOverviewMap.width + 50, 300}, false},
    };
    for (const auto& c : cases)
    {
        // The mouse moves first because BuildTownMarkers is what compares it with the map and
        // swaps the tooltip, even when no marker has to be rebuilt.
        MoveMouse(c.mouse);
        overview->BuildTownMarkers();
        EXPECT_EQ(g_pWindowManager->GetTooltip() == overview->GetTooltip(), c.page) << c.mouse.x << "," << c.mouse.y;
        EXPECT_EQ(g_pWindowManager->GetTooltipDelay(), c.page ? 100u : 1000u);
        EXPECT_EQ(g_pWindowManager->AreTooltipsEnabled(), c.page) << "outside, the player's option decides";
    }
    // Back over the map, so that the page's tooltip is the one in use when Close has to give the
    // old one back.
    MoveMouse({L::kOverviewMap.x + 300, L::kOverviewMap.y + 200});
    overview->BuildTownMarkers();
    overview->Close();
    EXPECT_EQ(g_pWindowManager->GetTooltip(), before);
    EXPECT_EQ(g_pWindowManager->GetTooltipDelay(), 1000u);
    EXPECT_EQ(overview->GetTooltip(), nullptr);
    overview.reset();
}
TEST_F(LogbookPagesTest, ThePopulationWealthAndTreasureMapLayoutsHoldEveryControl)
{
    ExpectCompleteLayout([] { return new CLogbuchEinwohnerzahlScreen(1); });
    ExpectCompleteLayout([] { return new CLogbuchVermoegenScreen(1); });
    ExpectCompleteLayout([] { return new CTreasureMapScreen(1); });
}

// A nation from 0 to 3 has its name in the control numbered one higher and its population in the
// control of its own number: nation 3 writes to Name 04 and Txt 03. Other numbers are ignored.
TEST_F(LogbookPagesTest, ThePopulationLinesTakeNationsZeroToThreeAndThePeriodButtonsTheirIndex)
{
    CLogbuchEinwohnerzahlScreen population(1);
    population.Init(nullptr);
    ASSERT_NE(population.GetScreen(), nullptr);
    ASSERT_NE(population.GetDiagram(), nullptr);
    EXPECT_EQ(population.GetDiagram(), population.FindControl("S0000_LB_Einwohnerzahl_Diagramm")) << "the layout's own";
    EXPECT_TRUE(population.IsNoDataTextShown()) << "Init hides nothing";
    const auto line = [&](const char* format, int n)
    {
        char name[96];
        std::snprintf(name, sizeof name, format, n);
        return population.FindControl<CTextBox>(name)->GetText();
    };
    population.SetNationName(0, u"England");
    population.SetNationName(3, u"Spain");
    population.SetPopulationText(3, u"1234");
    // Just outside either end; unchecked, -1 would aim at name 00 and 4 at name 05.
    for (std::int32_t outside : {4, -1})
    {
        population.SetNationName(outside, u"None");
        population.SetPopulationText(outside, u"0");
    }
    EXPECT_EQ(line("S0000_LB_Einwohnerzahl_Nation_%02d_Name", 1), u"England") << "names are numbered from 01";
    EXPECT_EQ(line("S0000_LB_Einwohnerzahl_Nation_%02d_Name", 4), u"Spain");
    EXPECT_EQ(line("S0000_LB_Einwohnerzahl_Einwohner_Txt_%02d", 3), u"1234") << "populations from 00";
    for (int n = 1; n <= 3; ++n)
        EXPECT_NE(line("S0000_LB_Einwohnerzahl_Nation_%02d_Name", n), u"None") << n;
    population.SetHeadline(u"Twelve months");
    EXPECT_EQ(population.FindControl<CTextBox>("S0000_LB_Einwohnerzahl_Ueberschrift")->GetText(), u"Twelve months");
    population.ShowNoDataText(false);
    EXPECT_FALSE(population.IsNoDataTextShown());

    // Connected before the clicks, so that both are recorded as "period" and the button's index: 1
    // for the game's beginning, 0 for the twelve months.
    population.ConnectPeriodChosen(m_slots.Slot1<std::int32_t>("period"));
    ClickOn(*population.FindControl("S0000_LB_Einwohnerzahl_Spielbeginn_Btn"));
    ClickOn(*population.FindControl("S0000_LB_Einwohnerzahl_12Monate_Btn"));
    // Moves the selection from 0 back to 1 by code. The record still holds just the two clicks.
    population.SelectPeriod(1);
    EXPECT_EQ(population.GetPeriods().GetSelected(), 1);
    EXPECT_EQ(m_slots.Take(), (std::vector<std::string>{"period 1", "period 0"})) << "selecting emits nothing";
    population.Close();
    EXPECT_EQ(population.GetDiagram(), nullptr);
}

// The text for missing data is optional in a layout: showing and hiding it do nothing when it is
// absent, it counts as not shown, and the rest of the page works on.
TEST_F(LogbookPagesTest, APopulationLayoutWithoutTheNoDataTextWorks)
{
    std::vector<NSampleWorld::SScreenLayout> screens = NSampleWorld::LogbookScreens();
    for (NSampleWorld::SScreenLayout& layout : screens)
        std::erase_if(layout.root.children, [](const SScreenDrawable& child)
                      { return child.windowName == "S0000_LB_Einwohnerzahl_Keine_Daten_Txt"; });
    MountScreens(screens);
    CLogbuchEinwohnerzahlScreen population(1);
    population.Init(nullptr);
    ASSERT_NE(population.GetScreen(), nullptr);
    population.ShowNoDataText(true);
    population.ShowNoDataText(false);
    EXPECT_FALSE(population.IsNoDataTextShown());
    population.SetHeadline(u"Still there");
    EXPECT_EQ(population.GetHeadline(), u"Still there");
    population.Close();
}
} // namespace
