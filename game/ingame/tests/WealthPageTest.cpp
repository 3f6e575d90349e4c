// The log book's wealth page: the four pirate amounts and the picture of the fortune's level, loaded only when the
// level changes.

#include "ControllerFixture.h"

#include "HaendlerStatistik.h"
#include "LogbuchVermoegenScreen.h"
#include "TextBox.h"
#include "TextFormatting.h"

namespace
{
// A text box of the library's own record at the place.
SScreenDrawable WealthBox(const std::string& name, std::int32_t x, std::int32_t y, std::int32_t width,
                          std::int32_t height)
{
    // The helper takes a size but no place, so the position is filled in afterwards.
    SScreenDrawable box = TextBoxDrawable(name, width, height, STextBoxRecord{}, 13);
    box.x = x;
    box.y = y;
    return box;
}

SScreenDrawable WealthPicture(const std::string& name, std::int32_t x, std::int32_t y, std::int32_t width,
                              std::int32_t height)
{
    SScreenDrawable picture;
    picture.className = "CStaticImg";
    picture.windowName = name;
    picture.x = x;
    picture.y = y;
    picture.width = width;
    picture.height = height;
    // The record holds defaults only and names no picture; the page chooses the file by the
    // fortune's level.
    picture.ownData = WriteStaticImgRecord(SStaticImgRecord{});
    return picture;
}

// Fixture with an open wealth page and a trader who has statistics. The tests change the score
// through Fortune and hand the trader to the page, then read back its texts, level and number of
// picture loads.
class WealthPage : public ControllerTest
{
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        m_application.UnloadStringTableFromMemory("controller");
        LoadFormattingTexts();
        std::vector<SScreenDrawable> controls;
        std::int32_t y = 10;
        for (const char* name : {"LV_AktuelleBeute", "LV_MatrosenAnteil", "LV_EigenerAnteil", "LV_Privatvermoegen"})
        {
            controls.push_back(WealthBox(name, 10, y, 200, 20));
            // Stacks the four boxes at y 10, 40, 70 and 100.
            y += 30;
        }
        controls.push_back(WealthPicture("LV_Image", 220, 10, 100, 100));
        // The layout has to be written before Init below opens the page from it.
        WriteScreen("logbuch_vermoegen_800x600.screen", "Vermoegen", 400, 300, controls);
        w = BuildWorld(false);
        trader = World::GetHaendler(w.player);
        // Fortune writes through the statistics pointer, so they must exist before a test calls
        // it.
        trader->CreateStatistics();
        ASSERT_NE(trader->GetStatistics(), nullptr);
        page.Init(nullptr);
        ASSERT_NE(page.GetScreen(), nullptr);
    }
    void TearDown() override
    {
        // The page is a member and would outlive TearDown; it is closed while the base fixture is
        // still up.
        page.Close();
        ControllerTest::TearDown();
    }
    std::u16string Shown(const char* name) const
    {
        const auto* box = dynamic_cast<const NK2dLib::CTextBox*>(page.FindControl(name));
        // "(none)" marks a missing control or one that isn't a text box, which keeps it apart from
        // a box that is there but empty.
        return box ? box->GetText() : u"(none)";
    }
    void Fortune(std::int32_t score) { trader->GetStatistics()->score = score; }

    SWorld w;
    CHaendler* trader = nullptr;
    CLogbuchVermoegenScreen page;
};

TEST_F(WealthPage, TheFortunesLevelPicksItsPicture)
{
    const struct
    {
        // The values sit on both sides of a limit: 9999 still gives picture 01 and 10000 gives 02,
        // 449999 gives 09 and 450000 gives 10. The picture's number is the level plus one.
        std::int32_t fortune;
        const char* picture;
    } cases[] = {
        {0, "images\\menu\\logbuch_vermoegen_01.vyr"},      {9999, "images\\menu\\logbuch_vermoegen_01.vyr"},
        {10000, "images\\menu\\logbuch_vermoegen_02.vyr"},  {60000, "images\\menu\\logbuch_vermoegen_04.vyr"},
        {449999, "images\\menu\\logbuch_vermoegen_09.vyr"}, {450000, "images\\menu\\logbuch_vermoegen_10.vyr"},
    };
    for (const auto& c : cases)
    {
        // Reopening makes the page forget its level. Without it 9999 would load nothing after 0,
        // as both belong to picture 01.
        page.Close();
        page.Init(nullptr);
        Fortune(c.fortune);
        // Read after the reopening, so the difference counts only the load that SetTrader causes.
        const std::uint32_t loads = page.GetPictureLoads();
        page.SetTrader(trader);
        EXPECT_EQ(page.GetLastPicture(), c.picture) << c.fortune;
        EXPECT_EQ(page.GetPictureLoads(), loads + 1) << "a closed page starts without a level: " << c.fortune;
    }
}

TEST_F(WealthPage, TheAmountsShowAsMoneyAndAChangeWithinALevelLoadsNothing)
{
    Fortune(12345);
    page.SetTrader(trader);
    std::u16string money;
    // The expected text comes from the same formatter, so the test doesn't depend on how money is
    // written.
    FormatMoney(money, 12345);
    EXPECT_EQ(Shown("LV_Privatvermoegen"), money);
    FormatMoney(money, 0);
    EXPECT_EQ(Shown("LV_AktuelleBeute"), money) << "no convoy, no loot";
    EXPECT_EQ(page.GetPictureLoads(), 1u);
    // 12345 and 29999 are both level 1, so the refresh finds no change and the count stays at 1.
    Fortune(29999);
    page.Refresh();
    EXPECT_EQ(page.GetPictureLoads(), 1u);
    EXPECT_EQ(page.GetLevel(), 1);
}

TEST_F(WealthPage, AFallBelowNothingFromLevelThreeAsksForPictureZero)
{
    // Starts from level 3 so that the drop to -1 is a change and triggers the second load. Level
    // plus one then gives picture 00.
    Fortune(60000);
    page.SetTrader(trader);
    EXPECT_EQ(page.GetLevel(), 3);
    Fortune(-1);
    page.Refresh();
    EXPECT_EQ(page.GetLevel(), -1);
    EXPECT_EQ(page.GetLastPicture(), "images\\menu\\logbuch_vermoegen_00.vyr");
    EXPECT_EQ(page.GetPictureLoads(), 2u);
}

TEST_F(WealthPage, WithoutATraderOrStatisticsTheLayoutStays)
{
    page.SetTrader(nullptr);
    EXPECT_EQ(Shown("LV_Privatvermoegen"), u"");
    EXPECT_EQ(page.GetPictureLoads(), 0u);
    // From here on Fortune may not be called, as it would dereference the missing statistics.
    trader->statistics.reset();
    page.SetTrader(trader);
    EXPECT_EQ(page.GetLevel(), -1) << "a house without statistics has no level";
    EXPECT_EQ(page.GetPictureLoads(), 0u);
}
} // namespace
