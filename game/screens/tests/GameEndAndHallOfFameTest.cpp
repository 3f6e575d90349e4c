// The game end and the hall of fame over the sample world's layouts.

#include "FrontEndFixture.h"

#include "Button.h"
#include "FixedPoint16.h"
#include "GameSetup.h"
#include "Haendler.h"
#include "HaendlerStatistik.h"
#include "HallOfFame.h"
#include "RuhmeshalleScreen.h"
#include "SpielendeScreen.h"
#include "TextBox.h"
#include "TextBoxEx.h"
#include "UPReport.h"
#include "World.h"

#include <string>
#include <vector>

using namespace NK2dLib;

namespace
{
// Sets up one trader, its statistics and a list of entries by hand, opens the game end (12) or the
// hall (13) and reads the results back from the controls. Continuing from the game end adds an
// entry and leads to the hall if the goal was reached, and otherwise leads to the title menu (1).
// The hall draws its rows from the list, and its back button leads to the title menu as well.
// World and list are global, so they are reset around each test. Screens and rows belong to the
// navigator and are read only until it is closed.
class GameEndAndHallOfFameTest : public FrontEndFixture
{
protected:
    void SetUp() override
    {
        FrontEndFixture::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so without this check
        // the lines below would run on a half-built fixture.
        if (HasFatalFailure())
            return;
        // In place of the fixture's table: these screens' texts, the layouts' captions and the rank titles.
        std::vector<STestText> texts;
        // A text given only by its id reads back as that number, so u"5040" in a control shows
        // that text 5040 was chosen.
        for (std::uint32_t id : {4622u, 5040u, 5041u, 5112u, 6619u, 9923u, 9924u})
            texts.push_back({id});
        // The ten rank titles follow the rank: rank 0 reads 6674, rank 4 reads 6678 and rank 9
        // reads 6683.
        for (std::uint32_t id = 6674; id <= 6683; ++id)
            texts.push_back({id});
        LoadTexts(texts);
        // 7242 gets real wording, a comma, in a table of its own. The wealth is expected with it
        // between the thousands: 1234567 reads 1,234,567.
        const std::vector<std::uint8_t> worded = WordedTextTable({{7242, u","}});
        ASSERT_TRUE(m_application.LoadStringTableFromMemory("GameEnd", worded.data(),
                                                            static_cast<std::uint32_t>(worded.size())));
        World::Reset();
        // The list is global, so it is copied before it is emptied, and TearDown puts the copy
        // back.
        m_savedHall = HallOfFame::Get();
        HallOfFame::Get() = HallOfFame();
    }
    void TearDown() override
    {
        // The controller goes first, and its navigator and screens with it, while the list and the
        // world they read are still in place.
        controller.reset();
        HallOfFame::Get() = m_savedHall;
        World::Reset();
        m_application.UnloadStringTableFromMemory("GameEnd");
        FrontEndFixture::TearDown();
    }

    // The local trader (index 0) with a statistics block, unless asked otherwise.
    CHaendler& LocalHouse(bool withStatistics = true)
    {
        CHaendler& house = *World::GetHaendler(World::AddHaendler());
        house.kind = HAENDLER_KIND_PLAYER;
        if (withStatistics)
        {
            house.CreateStatistics();
            house.GetStatistics()->Reset(0);
        }
        GetNetGame().SetLocalTraderIndex(0);
        return house;
    }
    // Sets the points to exactly the threshold of the rank, the lowest value that must still give
    // it. The rank is used as an index into RankThresholds without a check.
    static void SetRank(CHaendler& house, std::uint8_t rank)
    {
        house.rankPoints = FixedPoint16::FromInt(static_cast<std::int32_t>(CHaendler::RankThresholds[rank]));
    }
    // Gives a marker text instead of failing, so the caller's comparison shows what was wrong. All
    // five text slots of the button must agree, otherwise a caption set in only some of them would
    // pass.
    static std::u16string Caption(const ScreenController& screen, const std::string& name)
    {
        auto* button = screen.FindControl<CButton>(name);
        if (!button)
            return u"(missing)";
        for (int slot = 1; slot < 5; ++slot)
            if (button->GetText(slot) != button->GetText(0))
                return u"(slots differ)";
        return button->GetText(0);
    }
    void Press(const ScreenController& screen, const std::string& name)
    {
        auto* button = screen.FindControl<CButton>(name);
        ASSERT_NE(button, nullptr) << name;
        Frame(0);
        ClickOn(*button);
    }
    // Scores fall by 10 from 1000, so "Name A" has 1000, "Name B" 990 and "Name J" 910. No two are
    // equal, and the entries stand in the order they were added.
    static void AddEntries(int count)
    {
        for (int i = 0; i < count; ++i)
            HallOfFame::Get().AddEntry({u"Name " + std::u16string(1, static_cast<char16_t>(u'A' + i)),
                                        1000 - 10 * i, static_cast<std::uint16_t>(i % 3),
                                        static_cast<std::uint16_t>(i % 4)});
        // -1 marks no row. It clears the mark that adding leaves, so a test that wants one sets it
        // itself.
        HallOfFame::Get().SetHighlight(-1);
    }

    HallOfFame m_savedHall;
};

TEST_F(GameEndAndHallOfFameTest, TheSampleLayoutsHoldEveryControlTheScreensBind)
{
    OpenFrontEnd(0);
    ExpectCompleteLayout([] { return new CSpielendeScreen; });
    ExpectCompleteLayout([] { return new CRuhmeshalleScreen; });
}

TEST_F(GameEndAndHallOfFameTest, AReachedGoalShowsTheBalanceAndEntersTheHallOfFame)
{
    CHaendler& house = LocalHouse();
    SetRank(house, 9);
    house.GetStatistics()->CounterAt(CHaendlerStatistik::Assets) = 1234567;
    house.GetStatistics()->townsTaken = 3;
    house.GetStatistics()->goalFlag = true;
    house.attacksOnKind0 = 2;
    house.attacksOnKind2 = 5;
    house.attacksOnOthers = 1;
    house.cappedCounter = 4;
    // The one report a fresh world holds is the local trader's.
    World::GetUPReport(19)->trader = 0;
    g_SaveGameInfo.firstName = u"Jan";
    g_SaveGameInfo.houseName = u"van Dijk";
    std::uint8_t record = 0;
    // The scenario is searched for by its goal number, so the test does not depend on its position
    // in the table. The 8 found here is the second number of "3 / 8" below.
    while (record < GameSetupTable::Count && GameSetupTable::Get(record).targetTowns != 8)
        ++record;
    ASSERT_LT(record, GameSetupTable::Count) << "a scenario whose first goal number is 8";
    g_SaveGameInfo.setupRecord = record;

    MenuNavigator* navigator = OpenFrontEnd(12);
    ASSERT_NE(navigator, nullptr);
    CSpielendeScreen* end = navigator->GetGameEnd();
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(TextOf(*end, "SE_ZielErreicht"), u"5040");
    EXPECT_EQ(TextOf(*end, "SE_Out_01"), u"6683");
    EXPECT_EQ(TextOf(*end, "SE_Wealthy"), u"1,234,567");
    EXPECT_EQ(TextOf(*end, "SE_Out_02"), u"3 / 8");
    // The three attack counts and the capped counter have different values, so a box showing the
    // wrong one is noticed. The 2 attacks on kind 0 have no box among those checked here and count
    // only in the entry's sum.
    EXPECT_EQ(TextOf(*end, "SE_Out_03"), u"5");
    EXPECT_EQ(TextOf(*end, "SE_Out_04"), u"1");
    EXPECT_EQ(TextOf(*end, "SE_Out_05"), u"4");
    EXPECT_EQ(Caption(*end, "SE_Weiter"), u"4622");
    EXPECT_EQ(navigator->GetNextMenu(), 13);

    // The attacks are read at the press.
    house.attacksOnOthers = 3;
    Press(*end, "SE_Weiter");
    ASSERT_EQ(Navigator(), navigator);
    EXPECT_EQ(navigator->GetShownMenu(), 13);
    // The last number is the sum of all three attack counts, 2 + 5 + 3 = 10. With the earlier
    // value of 1 it would be 8, so 10 shows that the sum was not kept from opening. The capped
    // counter of 4 is not part of it. First name and house name are joined by one space.
    const std::vector<HallOfFameEntry> expected = {{u"Jan van Dijk", 1234567, 3, 10}};
    EXPECT_EQ(HallOfFame::Get().GetEntries(), expected);
    ASSERT_NE(navigator->GetHallOfFame(), nullptr);
    EXPECT_EQ(navigator->GetHallOfFame()->GetRows()[0].name->GetBackgroundColor(),
              CRuhmeshalleScreen::AddedLastFrame);
    EXPECT_EQ(HallOfFame::Get().GetHighlight(), -1) << "framed once";
}

TEST_F(GameEndAndHallOfFameTest, AnEntryThatMissesTheListLeavesNoPlace)
{
    AddEntries(10);
    CHaendler& house = LocalHouse();
    house.GetStatistics()->goalFlag = true;
    house.GetStatistics()->CounterAt(CHaendlerStatistik::Assets) = 1;
    // A mark left over from before. The list is full with 910 as its lowest score, so the score of
    // 1 finds no place, and the old mark must go too, or row 4 would be framed as if it were new.
    HallOfFame::Get().SetHighlight(4);
    MenuNavigator* navigator = OpenFrontEnd(12);
    ASSERT_NE(navigator->GetGameEnd(), nullptr);
    navigator->GetGameEnd()->OnContinue();
    EXPECT_EQ(HallOfFame::Get().GetEntries().size(), 10u);
    EXPECT_EQ(navigator->GetShownMenu(), 13);
    for (const HallOfFameRow& row : navigator->GetHallOfFame()->GetRows())
        EXPECT_NE(row.name->GetBackgroundColor(), CRuhmeshalleScreen::AddedLastFrame);
}

TEST_F(GameEndAndHallOfFameTest, AMissedGoalLeadsToTheTitleMenuWithoutAnEntry)
{
    struct SCase
    {
        const char* what;
        bool statistics;
        bool goal;
        std::uint32_t localTrader;
    };
    // Three ways to miss the goal: the flag is false, there is no block to hold the flag, or the
    // local index 1 names no trader where only index 0 exists. In the second case the goal value
    // is never stored.
    const SCase cases[] = {{"goal missed", true, false, 0},
                           {"no statistics block", false, true, 0},
                           {"a local trader beyond the count", true, true, 1}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        World::Reset();
        CHaendler& house = LocalHouse(c.statistics);
        SetRank(house, 4);
        house.attacksOnKind2 = 7;
        if (c.statistics)
            house.GetStatistics()->goalFlag = c.goal;
        // Replaces the index 0 that LocalHouse has set.
        GetNetGame().SetLocalTraderIndex(c.localTrader);
        MenuNavigator* navigator = OpenFrontEnd(12);
        ASSERT_NE(navigator->GetGameEnd(), nullptr);
        CSpielendeScreen& end = *navigator->GetGameEnd();
        EXPECT_FALSE(end.goalReached);
        EXPECT_EQ(TextOf(end, "SE_ZielErreicht"), u"5041");
        EXPECT_EQ(Caption(end, "SE_Weiter"), u"6619");
        // Rank and attacks are held by the trader and not by the statistics, so they still show 4
        // and 7 without a block. An index beyond the count gives 0 for both.
        EXPECT_EQ(end.rank, c.localTrader == 0 ? 4 : 0);
        EXPECT_EQ(TextOf(end, "SE_Out_03"), c.localTrader == 0 ? u"7" : u"0");
        Press(end, "SE_Weiter");
        EXPECT_TRUE(HallOfFame::Get().GetEntries().empty());
        EXPECT_EQ(navigator->GetShownMenu(), 1);
        controller->CloseMenuNavigator();
    }
}

TEST_F(GameEndAndHallOfFameTest, ALayoutWithoutTheWealthBoxStopsAfterTheRank)
{
    using namespace NSampleWorld::NLayout;
    // The layout has no "SE_Wealthy". The captions 9923 and 9924 are given so that a box left
    // alone can be told from one that was written.
    MountScreens({{"Spielende_800x600.screen",
                   Screen("Spielende", 800, 600,
                          {Text("SE_ZielErreicht", {0, 0, 200, 20}), Text("SE_Out_01", {0, 30, 200, 20}),
                           Text("SE_Out_02", {0, 60, 200, 20}, 9923), Text("SE_Out_03", {0, 90, 200, 20}, 9924),
                           Button("SE_Weiter", {0, 120, 100, 30})})}});
    CHaendler& house = LocalHouse();
    SetRank(house, 0);
    MenuNavigator* navigator = OpenFrontEnd(12);
    CSpielendeScreen* end = navigator->GetGameEnd();
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(TextOf(*end, "SE_Out_01"), u"6674");
    EXPECT_EQ(TextOf(*end, "SE_Out_02"), u"9923") << "kept as laid out";
    EXPECT_EQ(TextOf(*end, "SE_Out_03"), u"9924") << "kept as laid out";
    // The button still gets its caption although the balance stopped early, so the player can
    // always see where it leads.
    EXPECT_EQ(Caption(*end, "SE_Weiter"), u"6619");
    m_sink.Clear();
}

TEST_F(GameEndAndHallOfFameTest, TheHallShowsTheBestTenWithTheirMarks)
{
    struct SCase
    {
        int entries;
        std::size_t shown;
    };
    // An empty list, and one with two entries more than the hall shows.
    for (const SCase c : {SCase{0, 0}, SCase{12, 10}})
    {
        SCOPED_TRACE(c.entries);
        HallOfFame::Get() = HallOfFame();
        AddEntries(c.entries);
        MenuNavigator* navigator = OpenFrontEnd(13);
        ASSERT_NE(navigator->GetHallOfFame(), nullptr);
        const auto& rows = navigator->GetHallOfFame()->GetRows();
        const auto& entries = HallOfFame::Get().GetEntries();
        for (std::size_t k = 0; k < rows.size(); ++k)
        {
            SCOPED_TRACE(k);
            ASSERT_TRUE(rows[k].name && rows[k].points && rows[k].annexations && rows[k].ships);
            if (k >= c.shown)
            {
                // Rows beyond the list must be blank in all four boxes, so no caption from the
                // layout may remain.
                EXPECT_EQ(rows[k].name->GetText(), u"");
                EXPECT_EQ(rows[k].points->GetText(), u"");
                EXPECT_EQ(rows[k].annexations->GetText(), u"");
                EXPECT_EQ(rows[k].ships->GetText(), u"");
                continue;
            }
            EXPECT_EQ(rows[k].name->GetText(), entries[k].name);
            // Points are plain digits, without the comma used for the wealth: 1000 reads "1000".
            const std::string points = std::to_string(entries[k].score);
            EXPECT_EQ(rows[k].points->GetText(), std::u16string(points.begin(), points.end()));
            // The top byte of the colour falls by 20 with each row, from 240 in the first to 220
            // in the second and 240 - 9 * 20 = 60 in the tenth. The other three bytes are the same
            // in all rows, so only this byte fades.
            EXPECT_EQ(rows[k].points->GetEffectColor() >> 24, 0xF0u - 0x14u * k);
            EXPECT_EQ(rows[k].points->GetEffectColor() & 0xFFFFFFu, rows[0].points->GetEffectColor() & 0xFFFFFFu);
        }
        controller->CloseMenuNavigator();
    }
}

TEST_F(GameEndAndHallOfFameTest, OnlyTheFirstOfEqualBestValuesIsColoured)
{
    HallOfFame::Get().AddEntry({u"A", 300, 1, 7});
    HallOfFame::Get().AddEntry({u"B", 200, 9, 7});
    HallOfFame::Get().AddEntry({u"C", 100, 9, 2});
    HallOfFame::Get().SetHighlight(-1);
    MenuNavigator* navigator = OpenFrontEnd(13);
    const auto& rows = navigator->GetHallOfFame()->GetRows();
    // Row 3 has no entry and so no best value, which leaves its colour as laid out. It serves as
    // the reference for both columns.
    const std::uint32_t laidOut = rows[3].ships->GetTextColor();
    // The ships are 7, 7 and 2, so row 0 is coloured and the equal row 1 is not. The annexations
    // are 1, 9 and 9, so row 1 is coloured and row 2 is not.
    EXPECT_EQ(rows[0].ships->GetTextColor(), CRuhmeshalleScreen::BestShipColour);
    EXPECT_EQ(rows[1].ships->GetTextColor(), laidOut);
    EXPECT_EQ(rows[2].ships->GetTextColor(), laidOut);
    EXPECT_EQ(rows[0].annexations->GetTextColor(), laidOut);
    EXPECT_EQ(rows[1].annexations->GetTextColor(), CRuhmeshalleScreen::BestAnnexationColour);
    EXPECT_EQ(rows[2].annexations->GetTextColor(), laidOut);
}

TEST_F(GameEndAndHallOfFameTest, TheLastAddedRowIsFramedOnce)
{
    AddEntries(3);
    HallOfFame::Get().SetHighlight(1);
    MenuNavigator* navigator = OpenFrontEnd(13);
    // The first pass must find row 1 framed in all four boxes and no other row. The second pass
    // opens the same list again and must find no frame, because the first opening has used up the
    // mark.
    for (int open = 0; open < 2; ++open)
    {
        SCOPED_TRACE(open);
        ASSERT_NE(navigator->GetHallOfFame(), nullptr);
        const auto& rows = navigator->GetHallOfFame()->GetRows();
        for (std::size_t k = 0; k < 3; ++k)
            for (const CTextBox* box : {rows[k].name, rows[k].points, rows[k].annexations, rows[k].ships})
                EXPECT_EQ(box->GetBackgroundColor() == CRuhmeshalleScreen::AddedLastFrame, open == 0 && k == 1)
                    << k;
        EXPECT_EQ(HallOfFame::Get().GetHighlight(), -1);
        controller->CloseMenuNavigator();
        // Opens the hall for the next pass, which takes its rows anew because closing has ended
        // the old ones. The navigator opened by the last pass goes with the controller in
        // TearDown.
        navigator = OpenFrontEnd(13);
    }
}

TEST_F(GameEndAndHallOfFameTest, BackLeadsToTheTitleMenuAndOverAGameSaysSo)
{
    for (bool inGame : {false, true})
    {
        SCOPED_TRACE(inGame);
        MenuNavigator* navigator = OpenFrontEnd(0);
        navigator->SetInGame(inGame);
        navigator->ShowMenu(13);
        ASSERT_NE(navigator->GetHallOfFame(), nullptr);
        if (inGame)
            EXPECT_EQ(Caption(*navigator->GetHallOfFame(), "RH_Zurueck"), u"6619");
        else
            EXPECT_EQ(navigator->GetHallOfFame()->FindControl<CButton>("RH_Zurueck")->GetText(0), u"5112");
        // The flag only matters for the caption here; it is cleared so that the button is pressed
        // under the same conditions in both rounds.
        navigator->SetInGame(false);
        Press(*navigator->GetHallOfFame(), "RH_Zurueck");
        EXPECT_EQ(navigator->GetShownMenu(), 1);
        controller->CloseMenuNavigator();
    }
}

TEST_F(GameEndAndHallOfFameTest, ANameWiderThanItsBoxKeepsOnlyTheInitialOfItsFirstWord)
{
    // Eight pixels a character: 59 characters against a box of 300, the short name within it.
    m_renderer.measureAdvance = 8;
    const std::u16string wide = u"Maximilian Alexander von Hohenzollern-Sigmaringen und Thurn";
    HallOfFame::Get().AddEntry({wide, 300, 1, 1});
    HallOfFame::Get().AddEntry({u"Jan Dijk", 200, 1, 1});
    HallOfFame::Get().SetHighlight(-1);
    MenuNavigator* navigator = OpenFrontEnd(13);
    const auto& rows = navigator->GetHallOfFame()->GetRows();
    // 59 characters at 8 pixels are 472, more than 300, so "Maximilian" becomes "M.". The
    // remaining 51 characters are 408 pixels, which is still too wide, but no further word is
    // shortened. "Jan Dijk" needs 64 and stays whole.
    EXPECT_EQ(rows[0].name->GetText(), u"M. Alexander von Hohenzollern-Sigmaringen und Thurn");
    EXPECT_EQ(rows[1].name->GetText(), u"Jan Dijk");
}
} // namespace
