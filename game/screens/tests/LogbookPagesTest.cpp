// The log book's pages that read the world, over the sample data's layouts and a small world of the test: the
// personal page with its names, counters, nations and largest towns.

#include "ScreenTestKit.h"

#include "GameSetup.h"
#include "Haendler.h"
#include "HaendlerStatistik.h"
#include "LogbuchPersoenlichesScreen.h"
#include "NPC.h"
#include "Namensregister.h"
#include "Nation.h"
#include "Stadt.h"
#include "TextBox.h"
#include "TextBoxEx.h"
#include "TextFormatting.h"
#include "TextIds.h"
#include "UPReport.h"
#include "World.h"

#include <memory>
#include <string>
#include <vector>

using namespace NK2dLib;

namespace
{
std::u16string Wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

class LogbookPagesTest : public ScreenTestKit
{
protected:
    void SetUp() override
    {
        ScreenTestKit::SetUp();
        if (HasFatalFailure())
            return;
        // Every text of the game's catalogue reads its number, with its placeholders.
        std::vector<STestText> texts;
        for (const NTextIds::STextRun& run : NTextIds::Catalogue)
            for (std::uint32_t k = 0; k < run.count; ++k)
                texts.push_back({run.first + k, run.arguments});
        for (std::uint32_t id : {4255u, 4256u})
            texts.push_back({id, id == 4255u ? 2 : 0});
        for (std::uint32_t id = 5014; id <= 5023; ++id)
            texts.push_back({id});
        for (std::uint32_t id = 6232; id <= 6235; ++id)
            texts.push_back({id});
        LoadTexts(texts);
        World::Reset();
        CNamensregister::Get().Clear();
        m_renderer.measureAdvance = 7;
        MountLayouts(200);
        player = World::AddHaendler();
        trader = World::GetHaendler(player);
        trader->firstName = 3;
        trader->familyName = 4;
    }
    void TearDown() override
    {
        if (page)
        {
            page->Close();
            page.reset();
        }
        World::Reset();
        CNamensregister::Get().Clear();
        ScreenTestKit::TearDown();
    }
    // The sample layouts with the name field of that width.
    void MountLayouts(std::int32_t nameWidth)
    {
        std::vector<NSampleWorld::SScreenLayout> screens = NSampleWorld::LogbookScreens();
        for (NSampleWorld::SScreenLayout& layout : screens)
            for (SScreenDrawable& child : layout.root.children)
                if (child.windowName == "LP_Name")
                    child.width = nameWidth;
        MountScreens(screens);
    }
    void Town(std::uint16_t population, std::uint8_t nation = 0)
    {
        auto* town = new CStadt;
        town->population = population;
        town->nation = nation;
        World::AddStadt(town);
    }
    CLogbuchPersoenlichesScreen& Open()
    {
        page = std::make_unique<CLogbuchPersoenlichesScreen>(1);
        page->Init(nullptr);
        EXPECT_NE(page->GetScreen(), nullptr);
        page->SetTrader(player);
        return *page;
    }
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
    static std::u16string Name(std::uint32_t kind, std::uint32_t number)
    {
        std::u16string name;
        CNamensregister::Get().GetName(kind, number, name);
        return name;
    }

    std::uint16_t player = 0;
    CHaendler* trader = nullptr;
    std::unique_ptr<CLogbuchPersoenlichesScreen> page;
};

TEST_F(LogbookPagesTest, ThePersonalLayoutHoldsEveryControl)
{
    ExpectCompleteLayout([] { return new CLogbuchPersoenlichesScreen(1); });
}

TEST_F(LogbookPagesTest, TheWifeIsADashHerFamilyNameOrTheUnnamedText)
{
    Open();
    EXPECT_EQ(Shown("LP_Ehefrau"), u"-");
    const std::uint16_t wife = World::AddNPC();
    CNPC& person = *World::GetNPC(wife);
    person.firstName = 7;
    person.familyName = 9;
    trader->spouse = wife;
    page->Refresh();
    std::u16string first;
    GetNameText(first, 7);
    EXPECT_EQ(Shown("LP_Ehefrau"), u"4255(" + Name(8, 9) + u"," + first + u")");
    person.flags |= 4;
    page->Refresh();
    EXPECT_EQ(Shown("LP_Ehefrau"), u"4255(" + Name(8, 9) + u",4256)");
}

TEST_F(LogbookPagesTest, ANameWiderThanItsFieldBreaksAtItsFirstBlank)
{
    const std::u16string first = Name(0, 3);
    const std::u16string family = Name(1, 4);
    ASSERT_FALSE(first.empty());
    const auto width = static_cast<std::int32_t>((first.size() + 1 + family.size()) * 7);
    for (const auto& [field, shown] : {std::pair{width + 10, first + u" " + family},
                                       std::pair{width, first + u" " + family},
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

TEST_F(LogbookPagesTest, TheCountersStandInTheirOrder)
{
    trader->cappedCounter = 3;
    trader->cappedCounterLimit = 8;
    trader->attacksOnOthers = 5;
    trader->attacksOnKind2 = 6;
    trader->attacksOnKind0 = 7;
    trader->attacksOnBuccaneers = 2;
    trader->CreateStatistics();
    trader->GetStatistics()->townsTaken = 4;
    World::GetUPReportRecord(19)->trader = static_cast<std::uint8_t>(player);
    World::GetUPReportRecord(0)->trader = static_cast<std::uint8_t>(player);
    Open();
    EXPECT_EQ(Shown("LP_Missionen"), u"3 / 8");
    EXPECT_EQ(Shown("LP_Versenkt"), u"5 / 6 / 7") << "outcome 1, outcome 2, outcome 0";
    EXPECT_EQ(Shown("LP_VendralWesch"), u"2 / 1") << "a report without its convoy is no report";
    EXPECT_EQ(Shown("LP_Annektionen"), u"4 / " + Wide(std::to_string(GameSetupTable::Chosen().targetTowns)));
    EXPECT_EQ(Shown("LP_Rang"), Name(12, trader->GetRank()));
    EXPECT_EQ(Shown("LP_Ruf"), Wide(std::to_string(5014 + trader->GetRank())));

    trader->statistics.reset();
    page->Refresh();
    EXPECT_EQ(Shown("LP_Annektionen"), u"0 / " + Wide(std::to_string(GameSetupTable::Chosen().targetTowns)))
        << "a house without statistics has annexed nothing";
}

TEST_F(LogbookPagesTest, EachNationShowsItsRelationWarsAndLettersOfMarque)
{
    World::GetNation(1)->relations[2] = 1;
    World::GetNation(1)->relations[3] = 1;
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
    for (std::uint16_t population : {300, 5000, 40000})
        Town(population);
    Open();
    EXPECT_EQ(rows(), (std::vector<std::u16string>{town(2, "40000"), town(1, "5000"), town(0, "300"), u":", u":"}))
        << "two empty rows past the towns";
    page->Close();
    page.reset();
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
    for (std::int32_t index : {-1, 5, 70000})
    {
        page->SetTrader(index);
        EXPECT_EQ(page->GetTrader(), player) << index;
    }
    page->Close();
    EXPECT_EQ(page->GetTrader(), CLogbuchPersoenlichesScreen::NoTrader);
}
} // namespace
