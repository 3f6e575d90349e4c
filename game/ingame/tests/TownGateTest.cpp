// The town gate: its four blocks by the kind of town, the standing by reputation, the production icons on their
// placeholders, the daily consumption, a refresh that rebuilds only what changed, and the pause it holds.

#include "ControllerFixture.h"

#include "NPC.h"
#include "StadttorScreen.h"
#include "TextBox.h"

#include <functional>

namespace
{
// The k-th placeholder of a row lies at x 10 + 30 * (k - 1), so the tenth is at 280. IconsShown
// turns an icon's x back into k with the same two numbers, so the layout and the check have to
// share them.
constexpr std::int32_t kGatePlaceLeft = 10;
constexpr std::int32_t kGatePlaceStep = 30;
// The rows differ in y alone, which is how a test tells whether an icon took a town's placeholder
// or a hideout's.
constexpr std::int32_t kGateTownRow = 200;
constexpr std::int32_t kGateHideoutRow = 250;

// Opens the gate through the controller over a layout written here, so the tests can compare what
// the screen reports with what its controls really show.
class TownGateTest : public ControllerTest
{
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        LoadFormattingTexts();
        // Controls are looked up by name in the helpers below, so a number format changed in this
        // list has to change there too: the seventh consumption text is
        // S0000_ST_Tagesverbrauch_Txt_07, the second flag plain ST_NAT_2.
        std::vector<SScreenDrawable> children{
            Control("S0000_Stadttor_Verlassen", "CButton", 440, 360, 50, 30),
            TextAt("S0000_Stadttor_Ueberschrift", 10, 10), TextAt("S0000_Stadttor_Allgemeine_Infos_TxtEx", 10, 40),
            TextAt("S0000_Stadttor_Stellung_Ueberschrift", 10, 70), TextAt("S0000_Stadttor_Stellung_Txt", 10, 100)};
        // These lie at 0, 0, off both rows. The icons the gate shows go by other names,
        // Stadttor_Effektiv_n, and one left at y 0 would fail the row check in IconsShown.
        for (int ware = 1; ware <= 15; ++ware)
            children.push_back(Control(NumberedName("S0000_ST_Produktrion_%02d", ware), "CDrawable", 0, 0, 24, 24));
        for (int k = 1; k <= 10; ++k)
        {
            children.push_back(Control(NumberedName("S0000_ST_Produktrion_Effektiv_%02d_PH", k), "CDrawable",
                                       kGatePlaceLeft + kGatePlaceStep * (k - 1), kGateTownRow, 4, 4));
            children.push_back(Control(NumberedName("S0000_ST_Produktrion_Versteck_Effektiv_%02d_PH", k), "CDrawable",
                                       kGatePlaceLeft + kGatePlaceStep * (k - 1), kGateHideoutRow, 4, 4));
        }
        for (int ware = 1; ware <= 19; ++ware)
            children.push_back(TextAt(NumberedName("S0000_ST_Tagesverbrauch_Txt_%02d", ware), 300, 10 * ware));
        for (int nation = 1; nation <= 4; ++nation)
            children.push_back(Control(NumberedName("ST_NAT_%i", nation), "CDrawable", 440, 10 * nation, 8, 8));
        WriteScreen("STADTTOR_800x600.screen", "Stadttor", 500, 400, children);
        w = BuildWorld(false);
        // The session runs from the start so that the pause taken by opening the gate shows as a
        // change.
        session.SetRunning(true);
    }
    void TearDown() override
    {
        // The gate goes before the base tears down the rest. After a test that closed it already,
        // this call does nothing.
        controller->CloseStadttor();
        ControllerTest::TearDown();
    }

    static SScreenDrawable TextAt(const std::string& name, std::int32_t x, std::int32_t y)
    {
        // The helper takes a name and a size, here 200 by 20, but no position, so the place is
        // filled in afterwards.
        SScreenDrawable text = TextBoxDrawable(name, 200, 20, STextBoxRecord(), 13);
        text.x = x;
        text.y = y;
        return text;
    }

    // A person of the town's governor office: first name 3, family name 5.
    static std::uint16_t Governor()
    {
        // A second call adds another person with a new index but the same name, which is enough
        // for the gate to see a changed governor.
        const std::uint16_t person = World::AddNPC();
        World::GetNPC(person)->firstName = 3;
        World::GetNPC(person)->familyName = 5;
        return person;
    }
    void Reputation(std::uint8_t nation, std::int16_t points)
    {
        // The standing with the other nations is cleared first, so points meant for a second
        // nation have to be written after this call.
        CHaendler& trader = *World::GetHaendler(w.player);
        trader.reputation = {};
        trader.reputation[nation] = FixedPoint16::FromInt(points);
    }
    CStadttorScreen& Gate()
    {
        // The reference is to the controller's own screen: ask for it while the gate is open and
        // do not keep it past a close. Tests that expect no gate ask the controller directly.
        CStadttorScreen* gate = controller->GetStadttor();
        EXPECT_NE(gate, nullptr);
        return *gate;
    }
    std::u16string ControlText(const std::string& name)
    {
        // The text is read from the control itself, not from the screen's getter. A missing
        // control, or one that is no text box, fails the check and gives an empty text, so the
        // caller's comparison still runs.
        auto* box = dynamic_cast<NK2dLib::CTextBox*>(Gate().FindControl(name));
        EXPECT_NE(box, nullptr) << name;
        return box ? box->GetText() : std::u16string();
    }
    std::vector<bool> FlagsShown()
    {
        // Entry 0 belongs to ST_NAT_1, so the position in the result is the nation's number, 0 to
        // 3.
        std::vector<bool> shown;
        for (int nation = 1; nation <= 4; ++nation)
            shown.push_back(Gate().FindControl(NumberedName("ST_NAT_%i", nation))->IsVisible());
        return shown;
    }
    // The icons the gate shows, by their names' numbers, with the placeholder number each stands on.
    std::vector<std::pair<int, int>> IconsShown(std::int32_t row)
    {
        std::vector<std::pair<int, int>> icons;
        // The numbers run to 16, one past the layout's fifteen icons, so an icon made for mask bit
        // 15 would be noticed too. Numbers without a control are skipped, and the list comes out
        // in rising order.
        for (int n = 1; n <= 16; ++n)
            if (NK2dLib::CDrawable* icon = Gate().FindControl(NumberedName("Stadttor_Effektiv_%d", n)))
            {
                // An icon at x 70 stands on placeholder (70 - 10) / 30 + 1 = 3.
                const NK2dLib::CScreenPoint at = icon->GetPosition();
                EXPECT_TRUE(icon->IsVisible());
                EXPECT_EQ(at.y, row) << n;
                icons.emplace_back(n, (at.x - kGatePlaceLeft) / kGatePlaceStep + 1);
            }
        return icons;
    }

    SWorld w;
};
} // namespace

TEST_F(TownGateTest, TheGeneralBlockAndTheHeadingByTheKindOfTown)
{
    struct SCase
    {
        const char* name;
        std::uint8_t town;
        bool governor;
        // Stored as the governor when `governor` is false; the other rows ignore it.
        std::uint16_t strangeGovernor;
        std::uint8_t level;
        std::uint16_t population;
        std::uint16_t strength;
        std::u16string general;
        std::u16string heading;
        std::int32_t pirateMode;
    };
    // The name is two texts, each a base number plus the person's index: first name 3 gives text
    // 7063, family name 5 gives 6246.
    const std::u16string governorName = T(7060 + 3) + u" " + T(6241 + 5);
    // The general text is 4241 with a governor and 4242 without one. The pirate town's 4426 takes
    // the level and the population alone, although a governor and a strength are set there as
    // well. The level picks its word from 7191 upwards, so level 2 reads text 7193.
    const SCase cases[] = {
        {"a French town with its governor", 1, true, 0, 2, 1234, 7, T(4241, {T(7191 + 2), u"1234", u"7", governorName}),
         T(6721, {T(6927 + 1)}), 0},
        {"a Dutch town without governor", 2, false, 65535, 0, 800, 3, T(4242, {T(7191), u"800", u"3"}),
         T(6722, {T(6927 + 2)}), 0},
        {"a governor index beyond the people is none", 3, false, 500, 4, 15, 10, T(4242, {T(7191 + 4), u"15", u"10"}),
         T(6723, {T(6927 + 3)}), 0},
        {"an English town", 0, true, 0, 1, 2, 1, T(4241, {T(7192), u"2", u"1", governorName}), T(6720, {T(6927)}), 0},
        {"a pirate town", 4, true, 0, 1, 300, 5, T(4426, {T(7192), u"300"}), T(4425, {T(6927 + 4)}), 1},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CStadt& town = *World::GetStadt(c.town);
        town.governor = c.governor ? Governor() : c.strangeGovernor;
        town.moodLevel = c.level;
        town.population = c.population;
        town.strengthLevel = c.strength;
        controller->SetCurrentTown(c.town);
        controller->OpenStadttor();
        CStadttorScreen& gate = Gate();
        EXPECT_EQ(gate.GetGeneralInfo(), c.general);
        EXPECT_EQ(ControlText("S0000_Stadttor_Allgemeine_Infos_TxtEx"), c.general);
        EXPECT_EQ(gate.GetTitle(), c.heading);
        EXPECT_EQ(ControlText("S0000_Stadttor_Ueberschrift"), c.heading);
        EXPECT_EQ(gate.GetPage(), c.pirateMode);
        EXPECT_EQ(gate.GetStandingTitle(), T(6719, {T(6222 + town.nation)}));
        EXPECT_EQ(ControlText("S0000_Stadttor_Stellung_Ueberschrift"), gate.GetStandingTitle());
        EXPECT_EQ(gate.GetNation(), town.nation);
        // Exactly one flag may show. The index needs a nation from 0 to 3, for the pirate town as
        // well.
        std::vector<bool> flags(4, false);
        flags[town.nation] = true;
        EXPECT_EQ(FlagsShown(), flags);
        // Closing here makes the next case open a gate filled from its own town.
        controller->CloseStadttor();
    }
}

TEST_F(TownGateTest, TheStandingIsTheReputationLevelWithTheTownsNation)
{
    // The points sit on the edges of the levels: 20 still reads the lowest text and 21 the next,
    // while 31 and 41 start the two above. Negative points read the lowest text too.
    const std::pair<std::int16_t, std::uint32_t> cases[] = {{20, 5387}, {21, 5388}, {31, 5389}, {41, 5390}, {-3, 5387}};
    for (const auto& [points, text] : cases)
    {
        SCOPED_TRACE(points);
        Reputation(3, points);
        // The standing with another nation counts for nothing here.
        World::GetHaendler(w.player)->reputation[1] = FixedPoint16::FromInt(50);
        controller->SetCurrentTown(3);
        controller->OpenStadttor();
        EXPECT_EQ(Gate().GetStandingText(), T(text));
        EXPECT_EQ(ControlText("S0000_Stadttor_Stellung_Txt"), T(text));
        controller->CloseStadttor();
    }
}

TEST_F(TownGateTest, TheProductionIconsStandOnTheirPlaceholdersAndTheConsumptionInUnits)
{
    CStadt& town = *World::GetStadt(1);
    // Twelve goods and one beyond the icons: the ten lowest get an icon.
    town.productionMask = 0x8FFF;
    // The two amounts of a ware are added and shown in thousands with one decimal: 12000 + 345 =
    // 12345 reads 12.3, 999 rounds up to 1.0, and 1500 + 60 = 1560 reads 1.6.
    town.stock.dailyUse[0] = 12000;
    town.popConsumption[0] = 345;
    town.stock.dailyUse[5] = 999;
    town.popConsumption[18] = 60;
    town.stock.dailyUse[18] = 1500;
    controller->SetCurrentTown(1);
    controller->OpenStadttor();
    // The mask 0x8FFF has bits 0 to 11 and bit 15 set. Bits 0 to 9 fill the ten placeholders, and
    // bits 10, 11 and 15 are left without an icon.
    std::vector<std::pair<int, int>> expected;
    for (int bit = 0; bit < 10; ++bit)
        expected.emplace_back(bit + 1, bit + 1);
    EXPECT_EQ(IconsShown(kGateTownRow), expected);
    // The production list holds the mask's bits, counted from 0, while the icons' names count from
    // 1.
    EXPECT_EQ(Gate().GetEffectiveProduction(), (std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));

    // Ware 1 gets no amount in this test and still reads 0.0, not an empty text.
    const std::pair<std::uint32_t, std::u16string> consumption[] = {
        {0, u"12.3"}, {5, u"1.0"}, {18, u"1.6"}, {1, u"0.0"}};
    for (const auto& [ware, text] : consumption)
    {
        EXPECT_EQ(Gate().GetConsumptionText(ware), text) << ware;
        EXPECT_EQ(ControlText(NumberedName("S0000_ST_Tagesverbrauch_Txt_%02d", static_cast<int>(ware + 1))), text)
            << ware;
    }

    // A pirate town's icons stand on the hideout's placeholders.
    controller->CloseStadttor();
    // Bits 0, 2 and 14 give icons 1, 3 and 15 on placeholders 1, 2 and 3: the name follows the
    // bit, the place follows the order of the goods, without gaps.
    World::GetStadt(4)->productionMask = 0x4005;
    controller->SetCurrentTown(4);
    controller->OpenStadttor();
    EXPECT_EQ(IconsShown(kGateHideoutRow), (std::vector<std::pair<int, int>>{{1, 1}, {3, 2}, {15, 3}}));

    // A new mask takes the old icons away.
    World::GetStadt(4)->productionMask = 0x0002;
    controller->RefreshStadttor();
    // Icon 2 starts again at the first placeholder, and icons 1, 3 and 15 can no longer be found
    // by name.
    EXPECT_EQ(IconsShown(kGateHideoutRow), (std::vector<std::pair<int, int>>{{2, 1}}));
}

TEST_F(TownGateTest, ARefreshRebuildsOnlyTheBlocksWhoseInputsChanged)
{
    CStadt& town = *World::GetStadt(2);
    town.population = 900;
    town.productionMask = 0x3;
    Reputation(2, 25);
    controller->SetCurrentTown(2);
    controller->OpenStadttor();
    using SCalls = CStadttorScreen::SSetterCalls;
    // The order of the counters is shared by `expected` and by each step's `more`, so a counter
    // added here needs its place in both.
    auto calls = [this]
    {
        const SCalls& c = Gate().GetSetterCalls();
        return std::vector<std::uint32_t>{c.heading,         c.generalInfo, c.standingHeading, c.standingText,
                                          c.productionIcons, c.consumption, c.nationFlag};
    };
    // The consumption is counted for each ware's text, hence 19 at opening where the other blocks
    // count 1.
    std::vector<std::uint32_t> expected{1, 1, 1, 1, 1, 19, 1};
    EXPECT_EQ(calls(), expected) << "everything at opening";
    controller->RefreshStadttor();
    EXPECT_EQ(calls(), expected) << "nothing changed";

    struct SStep
    {
        const char* name;
        std::function<void()> change;
        // What the step adds to each counter. The counters are not reset between refreshes, so the
        // loop adds this to the running totals.
        std::vector<std::uint32_t> more;
    };
    // The steps build on each other, so their order matters: the reputation moves from 25 to 29
    // inside one level before 35 crosses into the next, and the last step needs the amount set by
    // the one before. In this table the flag is counted together with the general block, and the
    // heading together with both standing texts.
    const SStep steps[] = {
        {"the population", [&] { town.population = 950; }, {0, 1, 0, 0, 0, 0, 1}},
        {"the population change", [&] { town.extraPopulation = 4; }, {0, 1, 0, 0, 0, 0, 1}},
        {"the strength", [&] { town.strengthLevel = 6; }, {0, 1, 0, 0, 0, 0, 1}},
        {"the governor", [&] { town.governor = Governor(); }, {0, 1, 0, 0, 0, 0, 1}},
        {"the reputation within its level", [&] { Reputation(2, 29); }, {0, 0, 0, 0, 0, 0, 0}},
        {"the reputation level", [&] { Reputation(2, 35); }, {1, 0, 1, 1, 0, 0, 0}},
        {"the nation", [&] { town.nation = 1; }, {1, 0, 1, 1, 0, 0, 0}},
        {"the production", [&] { town.productionMask = 0x7; }, {0, 0, 0, 0, 1, 0, 0}},
        {"two wares' consumption",
         [&]
         {
             town.stock.dailyUse[7] = 10;
             town.popConsumption[11] = 20;
         },
         {0, 0, 0, 0, 0, 2, 0}},
        {"a sum that stays",
         [&]
         {
             // Ware 7 goes from 10 + 0 to 0 + 10. Both inputs changed but the sum did not, so no
             // text is set again.
             town.stock.dailyUse[7] = 0;
             town.popConsumption[7] = 10;
         },
         {0, 0, 0, 0, 0, 0, 0}},
    };
    for (const SStep& step : steps)
    {
        SCOPED_TRACE(step.name);
        step.change();
        controller->RefreshStadttor();
        for (std::size_t i = 0; i < expected.size(); ++i)
            expected[i] += step.more[i];
        EXPECT_EQ(calls(), expected);
    }
    // The town now belongs to nation 1. Setting 35 points with nation 2 cleared all others, so the
    // standing drops to the lowest text.
    EXPECT_EQ(Gate().GetStandingTitle(), T(6719, {T(6223)}));
    EXPECT_EQ(Gate().GetStandingText(), T(5387)) << "no standing with the new nation";

    // The controller's frame refreshes once the world clock has moved.
    town.population = 1000;
    // Four of the steps touched the general block, so its count is 1 + 4 = 5. This update leaves
    // it there although the population changed, and the one after the clock moves makes it 6.
    controller->Update();
    EXPECT_EQ(Gate().GetSetterCalls().generalInfo, expected[1]) << "the clock stands";
    World::SetGameTime(World::GetGameTime() + 8);
    controller->Update();
    EXPECT_EQ(Gate().GetSetterCalls().generalInfo, expected[1] + 1);
    // Besides the new population the text carries what the steps left behind: strength 6 and the
    // governor added there.
    EXPECT_EQ(Gate().GetGeneralInfo(), T(4241, {T(7191 + 4), u"1000", u"6", T(7060 + 3) + u" " + T(6241 + 5)}));
}

TEST_F(TownGateTest, OpeningPausesTheGameAndClosingAlwaysResumesIt)
{
    controller->SetCurrentTown(1);
    controller->OpenStadttor();
    EXPECT_FALSE(session.IsRunning());
    EXPECT_EQ(controller->GetOpenDialogs(), std::list<std::string>{"OpenStadttor"});
    // A second opening must not register the dialog again, as the single close below has to be
    // enough to resume the game.
    controller->OpenStadttor();
    EXPECT_FALSE(session.IsRunning()) << "opened twice, still paused";
    EXPECT_EQ(controller->GetOpenDialogs(), std::list<std::string>{"OpenStadttor"});
    EXPECT_EQ(controller->GetOpenDialogCount(), 1);

    // The leave button closes it; the screen goes at the next frame.
    Click(Gate(), "S0000_Stadttor_Verlassen");
    EXPECT_EQ(controller->GetStadttor(), nullptr);
    EXPECT_TRUE(session.IsRunning());
    EXPECT_FALSE(controller->HasOpenDialogs());
    controller->Update();
    EXPECT_EQ(controller->GetClosedScreenCount(), 0u);

    // Paused before it opened, the game runs after it closed.
    session.SetRunning(false);
    controller->OpenStadttor();
    controller->CloseStadttor();
    EXPECT_TRUE(session.IsRunning());

    // Closing a closed gate does nothing.
    session.SetRunning(false);
    controller->CloseStadttor();
    // The pause set just before is what tells a close without effect from one that resumes the
    // game.
    EXPECT_FALSE(session.IsRunning());
    EXPECT_EQ(controller->GetOpenDialogCount(), 0);
}

// Regression: only the index for none was refused, so an index at or beyond the town count was read outside the
// town table.
TEST_F(TownGateTest, ATownThatDoesNotExistShowsNothing)
{
    // The gate still opens for such an index, so Gate() is usable here, but its blocks stay unset
    // and the page stays 0.
    for (std::uint32_t town : {6u, 200u, 0xFFFFFu})
    {
        SCOPED_TRACE(town);
        controller->SetCurrentTown(town);
        controller->OpenStadttor();
        const CStadttorScreen::SSetterCalls& calls = Gate().GetSetterCalls();
        EXPECT_EQ(calls.generalInfo + calls.heading + calls.productionIcons + calls.consumption, 0u);
        // A refresh has to refuse the index just as opening does, since it reads the town again.
        controller->RefreshStadttor();
        EXPECT_EQ(Gate().GetSetterCalls().consumption, 0u);
        EXPECT_EQ(Gate().GetPage(), 0);
        controller->CloseStadttor();
    }
}

TEST_F(TownGateTest, TheTownViewOpensItOnlyWithoutDialogsAndTransientClosingTakesIt)
{
    controller->SetCurrentTown(2);
    // The registered name alone stands for an open dialog, no screen is needed. The refused
    // attempt must not pause the game either.
    controller->RegisterDialog("OpenMessage");
    controller->TryOpenStadttor();
    EXPECT_EQ(controller->GetStadttor(), nullptr) << "another dialog is open";
    EXPECT_TRUE(session.IsRunning());
    controller->UnregisterDialog("OpenMessage");

    controller->TryOpenStadttor();
    ASSERT_NE(controller->GetStadttor(), nullptr);
    EXPECT_FALSE(session.IsRunning());

    // Taken away with the transient dialogs, the gate leaves the same state as after its own
    // close: nothing registered and the game running.
    controller->CloseTransientDialogs();
    EXPECT_EQ(controller->GetStadttor(), nullptr);
    EXPECT_FALSE(controller->HasOpenDialogs());
    EXPECT_TRUE(session.IsRunning());
}
