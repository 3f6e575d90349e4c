// The town's screens over the sample world's layouts and a small world of the test's own: the town view of each
// nation with its buildings, the town gate, the town-info menu of the top menus and the town entrance.

#include "ScreenTestKit.h"

#include "Button.h"
#include "Haendler.h"
#include "NPC.h"
#include "NetGame.h"
#include "PartMap.h"
#include "Stadt.h"
#include "StadtMarkt.h"
#include "StadteingangScreen.h"
#include "StadttorScreen.h"
#include "Static.h"
#include "TextBox.h"
#include "TopmenuStadtInfosScreen.h"
#include "TownBuilding.h"
#include "TownViewScreen.h"
#include "WindowManager.h"
#include "World.h"

#include <memory>
#include <string>
#include <vector>

using namespace NK2dLib;

namespace
{
using NScreenKit::Numbered;

// Used for decimal ids and plain ASCII texts, since each byte simply becomes one UTF-16 unit.
std::u16string TownWide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// Indexed by the nation 0 to 3, as the part of the control names between "TV_" and the element.
constexpr const char* kShortNames[] = {"ENG", "FRA", "HOL", "SPAN"};

// Builds a world with one local trader and five towns for each test, where m_towns[n] is the town
// of nation n and nation 4 is outside the four known ones. m_screen holds the current town view,
// made by View. The view reads the town, its persons and the trader from the world, so the world
// must outlive it.
class TownScreensTest : public ScreenTestKit
{
protected:
    void SetUp() override
    {
        ScreenTestKit::SetUp();
        if (HasFatalFailure())
            return;
        MountSampleWorld();
        for (const NSampleWorld::TownView::SNation& nation : NSampleWorld::TownView::Nations())
            ASSERT_TRUE(g_pPartMap->LoadPartMap(NSampleWorld::TownView::PartMapName(nation).c_str()));
        // The 2 belongs to a text with two arguments; the town-info menu fills it with a nation's
        // and a level's name.
        std::vector<STestText> texts = {{5053, 2}, {9967}, {9968}, {9969}, {9975}};
        for (std::uint32_t id : {4691u, 5066u, 5067u, 5470u, 5472u, 6726u, 6728u, 6729u, 7049u, 7050u})
            texts.push_back({id});
        // The four reputation levels' names, in level order.
        for (std::uint32_t id = 5387; id <= 5390; ++id)
            texts.push_back({id});
        // One name for each of the nineteen wares, so that ware w has 5449 + w.
        for (std::uint32_t id = 5449; id <= 5467; ++id)
            texts.push_back({id});
        // The nations' names, where nation n has 6222 + n.
        for (std::uint32_t id = 6222; id <= 6225; ++id)
            texts.push_back({id});
        // Town names by town index, starting at 6927 for town 0.
        for (std::uint32_t id = 6927; id <= 6940; ++id)
            texts.push_back({id});
        LoadTexts(texts);
        World::Reset();
        // The local trader's index belongs to the net game and not to the world, so World::Reset
        // does not stand in for restoring it; TearDown puts this value back.
        m_savedTrader = GetNetGame().GetLocalTraderIndex();
        m_trader = World::AddHaendler();
        GetNetGame().SetLocalTraderIndex(m_trader);
        // A town of each nation, and one of no nation of the four.
        for (std::uint8_t nation = 0; nation <= 4; ++nation)
        {
            auto* town = new CStadt;
            town->nation = nation;
            m_towns.push_back(World::AddStadt(town));
        }
    }
    void TearDown() override
    {
        // The view goes before the world that it reads, with a frame in between.
        m_screen.reset();
        Frame();
        World::Reset();
        GetNetGame().SetLocalTraderIndex(m_savedTrader);
        // Undoes the widths that the wide display test sets.
        m_application.screenWidth = 800;
        ScreenTestKit::TearDown();
    }

    // Looked up on each call because a test may reset the world and add a new trader; a reference
    // kept across such a reset would dangle.
    CHaendler& Trader() { return *World::GetHaendler(m_trader); }
    // Sets each entry alike, so the result does not depend on which nation's standing a screen
    // looks at.
    void Reputation(std::int32_t points)
    {
        for (FixedPoint16& r : Trader().reputation)
            r = FixedPoint16::FromInt(points);
    }
    // A person of the town at the chain's head.
    static std::uint16_t Person(std::uint8_t town, std::uint8_t type)
    {
        // Since a new person goes to the head, the last one added is the first a walk meets: after
        // adding a and then b, the chain reads b, a.
        const std::uint16_t person = World::AddNPC();
        World::GetNPC(person)->type = type;
        World::MoveNPCToTown(person, town);
        return person;
    }
    // The reference is good only until the next call of View or a reset of m_screen. The 7 is the
    // convoy, which CloseForgetsTownAndConvoy reads back.
    CTownViewScreen& View(std::uint8_t town)
    {
        m_screen = std::make_unique<CTownViewScreen>(town, 7);
        m_screen->Init(nullptr);
        return *m_screen;
    }
    static CDrawable* Element(const CTownViewScreen& view, const char* element)
    {
        // The joined string is a format whose %s the view fills with the nation's short name:
        // "Kneipe" in a view of nation 2 becomes "TV_HOL_Kneipe". The view's nation is used and
        // not the town's, so it also works for the town of nation 4.
        return view.FindElement((std::string("TV_%s_") + element).c_str(), view.GetNation());
    }

    std::uint16_t m_trader = 0;
    std::uint32_t m_savedTrader = 0;
    std::vector<std::uint8_t> m_towns;
    std::unique_ptr<CTownViewScreen> m_screen;
};
} // namespace

TEST_F(TownScreensTest, TheSampleLayoutsHoldEveryControl)
{
    // 40 lies above the limit of 30, so no building is closed for the player's standing.
    Reputation(40);
    for (std::uint8_t nation = 0; nation < 4; ++nation)
    {
        // The flag gives the town a governor, whose buildings are hidden without it.
        World::GetStadt(m_towns[nation])->situation |= STADT_SITUATION_COLONIAL;
        const std::uint8_t town = m_towns[nation];
        ExpectCompleteLayout([town] { return new CTownViewScreen(town, 0); });
    }
    ExpectCompleteLayout([] { return new CStadttorScreen(1); });
    ExpectCompleteLayout(
        [this]
        {
            auto* menu = new CTopmenuStadtInfosScreen(1);
            // The town has to be set before the layout is loaded, because the menu's texts name
            // the town and its owner.
            menu->SetTown(m_towns[1]);
            return menu;
        });
    ExpectCompleteLayout([] { return new CStadteingangScreen(1); });
}

// Each building's visibility, enabled flag, tooltip and highlight by the town's nation, its governor, the
// player's standing, the wife and the mission trader.
TEST_F(TownScreensTest, TheBuildingsFollowTheTownAndThePlayer)
{
    // One town and player setup; the expected look of each building is worked out from these
    // fields in the loop below.
    struct SCase
    {
        std::uint8_t nation;
        bool governor;
        std::int32_t reputation;
        // 0 no wife, 1 a wife in the town, 2 a wife in the town with flag bit 2 set.
        int wife;
        bool missionTrader;
    };
    // The reputations 30 and 31 lie on either side of the limit, and the four nations, both
    // governor states and the three states of the wife each occur.
    const SCase cases[] = {
        {1, true, 31, 1, true}, {1, false, 30, 0, false}, {0, true, 30, 2, true},
        {2, false, 31, 1, false}, {3, true, 31, 0, true}, {3, false, 30, 2, false},
    };
    struct SRow
    {
        const char* element;
        std::uint32_t tooltip;
        std::int32_t image;
        // Marks the buildings that are disabled up to a reputation of 30 and open from 31.
        bool closedBelow31;
    };
    const SRow rows[] = {
        {"Gemahlin", 5470, 7, false},   {"Handel", 6728, 4, true},     {"Werft", 6729, 0, true},
        {"Schatzkiste", 7049, 2, true}, {"Gouverneur", 5472, 6, false}, {"Kneipe", 6726, 5, false},
        {"MissionsHaendler", 4691, -1, false}, {"Steckbrief", 7050, 3, false}, {"StadtVerlassen", 5067, 1, false},
        {"Flagge", 5066, 8, false},
    };
    for (const SCase& c : cases)
    {
        const std::string name = "nation " + std::to_string(c.nation) + " governor " + std::to_string(c.governor) +
                                 " reputation " + std::to_string(c.reputation) + " wife " +
                                 std::to_string(c.wife) + " mission " + std::to_string(c.missionTrader);
        // Each case starts from an empty world, so no person of the case before is left in the
        // chain. The trader must be added again, and the indices in m_towns no longer name towns
        // of this world.
        World::Reset();
        m_trader = World::AddHaendler();
        GetNetGame().SetLocalTraderIndex(m_trader);
        auto* made = new CStadt;
        made->nation = c.nation;
        made->situation = c.governor ? STADT_SITUATION_COLONIAL : 0;
        const std::uint8_t town = World::AddStadt(made);
        Reputation(c.reputation);
        // A person of another kind first, so that the walks look past the chain's head.
        Person(town, NPC_TYPE_CELEB);
        if (c.missionTrader)
            Person(town, NPC_TYPE_MISSION);
        if (c.wife)
        {
            // The wife has the same type as the other celebrities around her, so she can be told
            // apart only by the trader's spouse index.
            const std::uint16_t wife = Person(town, NPC_TYPE_CELEB);
            Trader().spouse = wife;
            if (c.wife == 2)
                World::GetNPC(wife)->flags |= 4;
        }
        // One more person lands at the head. From there the chain reads: this one, the wife if
        // there is one, the mission trader if there is one, and the first person.
        Person(town, NPC_TYPE_CELEB);

        CTownViewScreen& view = View(town);
        ASSERT_NE(view.GetScreen(), nullptr) << name;
        EXPECT_EQ(view.GetNation(), c.nation) << name;
        EXPECT_EQ(view.GetGovernorFlag(), c.governor) << name;
        for (const SRow& row : rows)
        {
            const std::string what = name + ": " + row.element;
            auto* building = dynamic_cast<CTownBuilding*>(Element(view, row.element));
            ASSERT_NE(building, nullptr) << what;
            EXPECT_EQ(building->GetWindowName(), std::string("TV_") + kShortNames[c.nation] + "_" + row.element);
            const std::string element = row.element;
            // Buildings stand visible by default; the four below depend on the wife, the governor
            // or a mission trader.
            bool shown = true;
            if (element == "Gemahlin")
                shown = c.wife == 1;
            else if (element == "Schatzkiste" || element == "Gouverneur")
                shown = c.governor;
            else if (element == "MissionsHaendler")
                shown = c.missionTrader;
            EXPECT_EQ(building->IsVisible(), shown) << what;
            // Enabled and visible are independent: without a governor and at 30, Schatzkiste is
            // both hidden and disabled.
            EXPECT_EQ(building->IsEnabled(), !(row.closedBelow31 && c.reputation < 31)) << what;
            EXPECT_EQ(building->GetTooltipId(), row.tooltip) << what;
        }
        // Flag bit 2 makes a wife in the town's chain count as absent, so state 2 gives the same
        // answer as no wife.
        EXPECT_EQ(view.IsWifeInTown(), c.wife == 1) << name;
        EXPECT_EQ(view.HasMissionTrader(), c.missionTrader) << name;
        m_screen->Close();
        m_screen.reset();
        Frame();
    }
    EXPECT_STREQ(CTownViewScreen::HighlightImage(1, 4), "imagesSD\\frankreich\\Frankreich_Markt.vyr");
    EXPECT_STREQ(CTownViewScreen::HighlightImage(3, 8), "imagesSD\\spanien\\TV_Flagge_England_HL.vyr");
    // Null comes back for a nation past 3 and for an image past the last, instead of a read beyond
    // the table.
    EXPECT_EQ(CTownViewScreen::HighlightImage(4, 0), nullptr);
    EXPECT_EQ(CTownViewScreen::HighlightImage(0, 10), nullptr);
}

TEST_F(TownScreensTest, TheViewStandsHigherOnTheWideDisplay)
{
    // Only a width of exactly 1024 moves the view up; 1280 is wider still and stays at the top, so
    // this is no threshold.
    const std::pair<std::int32_t, CScreenPoint> cases[] = {{1024, {0, -126}}, {800, {0, 0}}, {1280, {0, 0}}};
    for (const auto& [width, position] : cases)
    {
        // The width must be set before the view is made, because its place is chosen during Init.
        m_application.screenWidth = width;
        CTownViewScreen& view = View(m_towns[2]);
        ASSERT_NE(view.GetScreen(), nullptr);
        EXPECT_EQ(view.GetScreen()->GetPosition(), position) << width;
        m_screen->Close();
        m_screen.reset();
        Frame();
    }
}

TEST_F(TownScreensTest, TheAnimationsHangOnTheirBuildings)
{
    // Holland's tavern carries two, always drawn; its mission trader and its jetty one each, under the pointer.
    CTownViewScreen& view = View(m_towns[2]);
    auto* tavern = dynamic_cast<CTownBuilding*>(Element(view, "Kneipe"));
    ASSERT_NE(tavern, nullptr);
    auto* first = dynamic_cast<CStatic*>(Element(view, "AddAni6"));
    auto* second = dynamic_cast<CStatic*>(Element(view, "AddAni7"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Addresses are compared: the building points at the animation inside the hidden static, so
    // that static has to stay alive as long as the building draws it.
    EXPECT_EQ(tavern->GetExtraAnimation(0), &first->GetAnimation());
    EXPECT_EQ(tavern->GetExtraAnimation(1), &second->GetAnimation());
    EXPECT_EQ(tavern->GetExtraOffset(0), CScreenPoint(93, 67));
    EXPECT_EQ(tavern->GetExtraOffset(1), CScreenPoint(63, 71));
    EXPECT_TRUE(tavern->IsExtraAlways(0));
    EXPECT_TRUE(tavern->IsExtraAlways(1));
    EXPECT_FALSE(first->IsVisible()) << "the animation's own static is hidden";
    EXPECT_FALSE(second->IsVisible());
    // Each entry gives the building, the static that carries its animation and the offset. They
    // use slot 0 only, and slot 1 stays empty.
    const std::pair<const char*, std::pair<const char*, CScreenPoint>> others[] = {
        {"MissionsHaendler", {"AddAni5", {0, -13}}},
        {"StadtVerlassen", {"AddAni4", {-8, 131}}},
        {"Flagge", {"FlaggeAni", {0, -1}}},
    };
    for (const auto& [element, animation] : others)
    {
        auto* building = dynamic_cast<CTownBuilding*>(Element(view, element));
        auto* carrier = dynamic_cast<CStatic*>(Element(view, animation.first));
        ASSERT_NE(building, nullptr) << element;
        ASSERT_NE(carrier, nullptr) << element;
        EXPECT_EQ(building->GetExtraAnimation(0), &carrier->GetAnimation()) << element;
        EXPECT_EQ(building->GetExtraOffset(0), animation.second) << element;
        EXPECT_FALSE(building->IsExtraAlways(0)) << element;
        EXPECT_EQ(building->GetExtraAnimation(1), nullptr) << element;
    }
    // The view is closed here, before View replaces the object behind the reference; view must not
    // be used after that.
    m_screen->Close();
    Frame();

    // England's jetty carries none.
    CTownViewScreen& england = View(m_towns[0]);
    auto* jetty = dynamic_cast<CTownBuilding*>(Element(england, "StadtVerlassen"));
    ASSERT_NE(jetty, nullptr);
    EXPECT_EQ(jetty->GetExtraAnimation(0), nullptr);
    auto* englishTavern = dynamic_cast<CTownBuilding*>(Element(england, "Kneipe"));
    ASSERT_NE(englishTavern, nullptr);
    // Both nations' taverns carry two animations, but at offsets of their own.
    EXPECT_EQ(englishTavern->GetExtraOffset(0), CScreenPoint(70, 71));
    EXPECT_EQ(englishTavern->GetExtraOffset(1), CScreenPoint(96, 69));
}

TEST_F(TownScreensTest, AnAnimationTheLayoutLacksIsSkipped)
{
    // Holland's layout without its second tavern animation.
    std::vector<NSampleWorld::SScreenLayout> layouts = NSampleWorld::TownScreens();
    // Taking out just this one child leaves the first animation and the tavern in place, so a
    // skipped animation can be told from a view that failed to load.
    for (NSampleWorld::SScreenLayout& layout : layouts)
        if (layout.file == "townview_hol_800x600.screen")
            std::erase_if(layout.root.children,
                          [](const SScreenDrawable& d) { return d.windowName == "TV_HOL_AddAni7"; });
    MountScreens(layouts);
    // SetUp loaded the part maps from the mount before this one; the view's pictures are loaded
    // again from the new mount.
    ASSERT_TRUE(g_pPartMap->LoadPartMap(NSampleWorld::TownView::PartMapName(NSampleWorld::TownView::Nations()[2]).c_str()));
    CTownViewScreen& view = View(m_towns[2]);
    auto* tavern = dynamic_cast<CTownBuilding*>(Element(view, "Kneipe"));
    ASSERT_NE(tavern, nullptr);
    EXPECT_NE(tavern->GetExtraAnimation(0), nullptr);
    EXPECT_EQ(tavern->GetExtraAnimation(1), nullptr);
    EXPECT_TRUE(tavern->IsVisible());
}

TEST_F(TownScreensTest, UpdateFollowsTheWifeAndTheMissionTrader)
{
    const std::uint8_t town = m_towns[1];
    CTownViewScreen& view = View(town);
    // The pointers are taken once: Update changes the visible flag of these same drawables and
    // creates no new ones.
    CDrawable* wife = view.GetWifeElement();
    CDrawable* mission = view.GetMissionElement();
    ASSERT_NE(wife, nullptr);
    ASSERT_NE(mission, nullptr);
    EXPECT_FALSE(wife->IsVisible());
    EXPECT_FALSE(mission->IsVisible());

    const std::uint16_t spouse = Person(town, NPC_TYPE_CELEB);
    // The persons arrive after Init, so the view learns of them only through Update.
    Trader().spouse = spouse;
    const std::uint16_t trader = Person(town, NPC_TYPE_MISSION);
    view.Update();
    EXPECT_TRUE(wife->IsVisible());
    EXPECT_TRUE(mission->IsVisible());

    // She leaves for another town, and the trader with her.
    World::MoveNPCToTown(spouse, m_towns[2]);
    World::MoveNPCToTown(trader, m_towns[2]);
    view.Update();
    EXPECT_FALSE(wife->IsVisible());
    EXPECT_FALSE(mission->IsVisible());

    // A wife in the chain whose town byte names another town is not at home.
    World::MoveNPCToTown(spouse, town);
    // Overwriting the town byte leaves her in the chain of this town, so the two disagree; being
    // at home needs both to match.
    World::GetNPC(spouse)->town = m_towns[3];
    view.Update();
    EXPECT_FALSE(wife->IsVisible());

    // The setter acts on the drawable directly: she is shown although the world does not have her
    // at home.
    view.SetWifeVisible(true);
    EXPECT_TRUE(wife->IsVisible());
    view.SetWifeVisible(false);
    EXPECT_FALSE(wife->IsVisible());
}

TEST_F(TownScreensTest, CloseForgetsTownAndConvoy)
{
    CTownViewScreen& view = View(m_towns[0]);
    EXPECT_EQ(view.GetTown(), m_towns[0]);
    // The value that View passed in, set apart from the -1 that Close leaves behind.
    EXPECT_EQ(view.GetConvoy(), 7);
    view.Close();
    EXPECT_EQ(view.GetTown(), -1);
    EXPECT_EQ(view.GetConvoy(), -1);
    EXPECT_EQ(view.GetScreen(), nullptr);
    // With no town the walks find nobody.
    EXPECT_FALSE(view.HasMissionTrader());
    EXPECT_FALSE(view.IsWifeInTown());
}

TEST_F(TownScreensTest, ATownBeyondTheWorldLoadsNothing)
{
    // The first index past the last town, one far beyond it, and a negative one.
    for (const std::int32_t town : {static_cast<std::int32_t>(m_towns.size()), 200, -1})
    {
        // Clearing the log in each pass lets the count below stand for this town alone.
        m_sink.Clear();
        CTownViewScreen view(town, 0);
        view.Init(nullptr);
        EXPECT_EQ(view.GetScreen(), nullptr) << town;
        EXPECT_EQ(m_sink.LinesWith("is not in the world").size(), 1u) << town;
        // With no screen loaded, Update must return without touching an element.
        view.Update();
        EXPECT_FALSE(view.HasMissionTrader());
    }
}

// A town of the fifth kind (nation 4) would read past every table of the four nations: it is shown as England's.
TEST_F(TownScreensTest, ATownOfNoNationOfTheFourIsShownAsEnglands)
{
    World::GetStadt(m_towns[4])->situation = STADT_SITUATION_COLONIAL;
    Reputation(50);
    CTownViewScreen& view = View(m_towns[4]);
    ASSERT_NE(view.GetScreen(), nullptr);
    EXPECT_EQ(view.GetScreen()->GetWindowName(), "TownViewENG");
    // The view keeps the replaced nation, 0, so later lookups by nation build England's names.
    EXPECT_EQ(view.GetNation(), 0);
    EXPECT_EQ(m_sink.LinesWith("has nation 4").size(), 1u);
    EXPECT_NE(Element(view, "Handel"), nullptr);
    EXPECT_TRUE(Element(view, "Gouverneur")->IsVisible());
    auto* tavern = dynamic_cast<CTownBuilding*>(Element(view, "Kneipe"));
    ASSERT_NE(tavern, nullptr);
    // The same offset as the first animation of England's own tavern, so the offset table is read
    // with the replaced nation too.
    EXPECT_EQ(tavern->GetExtraOffset(0), CScreenPoint(70, 71));
}

// A damaged save may leave a town's chain of persons in a loop: the walks of every frame end.
TEST_F(TownScreensTest, ALoopingChainOfPersonsEnds)
{
    const std::uint8_t town = m_towns[0];
    // After both calls the chain reads b, a; the next link set below closes it into a ring with no
    // end.
    const std::uint16_t a = Person(town, NPC_TYPE_CELEB);
    const std::uint16_t b = Person(town, NPC_TYPE_CELEB);
    // b -> a -> b ...
    World::GetNPC(a)->next = b;
    // The spouse is a person outside the ring, so the search can never succeed and has to stop by
    // itself.
    const std::uint16_t outside = World::AddNPC();
    Trader().spouse = outside;
    CTownViewScreen& view = View(town);
    EXPECT_FALSE(view.IsWifeInTown());
    EXPECT_FALSE(view.HasMissionTrader());
    view.Update();
    EXPECT_FALSE(view.GetWifeElement()->IsVisible());
    // A mission trader within the loop is still found.
    World::GetNPC(a)->type = NPC_TYPE_MISSION;
    // The chain starts at b, so a is reached on the first round, before the walk gives up.
    EXPECT_TRUE(view.HasMissionTrader());
}

// ---------------------------------------------------------------------------------------------------------------
// The town gate

namespace
{
// Adds a gate screen to the town world. The gate has to go before the base class takes down the
// world and the kit.
class TownGateScreenTest : public TownScreensTest
{
protected:
    // Init reads the layouts mounted at this moment, so a test with a mount of its own calls this
    // afterwards.
    CStadttorScreen& Gate()
    {
        m_gate = std::make_unique<CStadttorScreen>(1);
        m_gate->Init(nullptr);
        return *m_gate;
    }
    void TearDown() override
    {
        if (m_gate)
            m_gate->Close();
        m_gate.reset();
        TownScreensTest::TearDown();
    }
    // The copies' names and places.
    static std::vector<std::pair<std::string, CScreenPoint>> Copies(const CStadttorScreen& gate)
    {
        // Gives the copies in the order in which the gate placed them, so a comparison checks
        // names, places and order together.
        std::vector<std::pair<std::string, CScreenPoint>> copies;
        for (const CDrawable* copy : gate.GetProductionCopies())
            copies.emplace_back(copy->GetWindowName(), copy->GetPosition());
        return copies;
    }
    static CScreenPoint PointOf(const CStadttorScreen& gate, const char* format, int k)
    {
        // k counts from 1, as the control names do. A missing point gives (-1, -1), which then
        // fails the comparison instead of following a null pointer.
        const CDrawable* point = gate.FindControl(Numbered(format, k));
        return point ? point->GetPosition() : CScreenPoint(-1, -1);
    }

    std::unique_ptr<CStadttorScreen> m_gate;
};
} // namespace

TEST_F(TownGateScreenTest, TheModelsAreHiddenWithTheirWaresTooltips)
{
    CStadttorScreen& gate = Gate();
    ASSERT_NE(gate.GetScreen(), nullptr);
    // Models exist for the producing wares 0 to 14 only. The control names count from 1, so ware 0
    // is "_01" with tooltip 5449.
    for (int ware = 0; ware < 15; ++ware)
    {
        const CDrawable* model = gate.FindControl(Numbered("S0000_ST_Produktrion_%02d", ware + 1));
        ASSERT_NE(model, nullptr);
        EXPECT_FALSE(model->IsVisible()) << ware;
        EXPECT_EQ(model->GetTooltipId(), 5449u + static_cast<std::uint32_t>(ware));
    }
    // Consumption covers nineteen wares, four more than production, and ends at tooltip 5467.
    for (int ware = 0; ware < 19; ++ware)
        EXPECT_EQ(gate.FindControl(Numbered("S0000_ST_Tagesverbrauch_Icn_%02d", ware + 1))->GetTooltipId(),
                  5449u + static_cast<std::uint32_t>(ware));
    // Each nation has two flags, for example "ST_NAT_1" and "ST_NAT_1_1", and both stay hidden
    // until ShowNation.
    for (int n = 1; n <= 4; ++n)
    {
        EXPECT_FALSE(gate.FindControl(Numbered("ST_NAT_%i", n))->IsVisible());
        EXPECT_FALSE(gate.FindControl("ST_NAT_" + std::to_string(n) + "_" + std::to_string(n))->IsVisible());
    }
    EXPECT_EQ(gate.GetPage(), 0);
    EXPECT_TRUE(gate.FindControl("S0000_Stadttor_Efektive_Ueberschrift")->IsVisible());
    EXPECT_FALSE(gate.FindControl("S0000_Stadttor_Versteck_Efektive_Ueberschrift")->IsVisible());
}

TEST_F(TownGateScreenTest, TenIconsStandOnTheCurrentPagesPointsInListOrder)
{
    CStadttorScreen& gate = Gate();
    // Eleven producing wares, and one of 15 or more between them that uses no point.
    const std::vector<std::uint8_t> wares = {3, 0, 14, 7, 15, 1, 2, 4, 5, 6, 8, 9};
    // Ware 15 is passed over without using a point, so ware 1 behind it takes the fifth. That
    // leaves eleven wares for ten points, and the last, ware 9, gets none.
    gate.SetEffectiveProduction(wares);
    std::vector<std::pair<std::string, CScreenPoint>> expected;
    const std::uint8_t shown[] = {3, 0, 14, 7, 1, 2, 4, 5, 6, 8};
    // A copy is named after its ware plus one, so ware 3 at the first point is
    // "Stadttor_Effektiv_4".
    for (int k = 0; k < 10; ++k)
        expected.emplace_back("Stadttor_Effektiv_" + std::to_string(shown[k] + 1),
                              PointOf(gate, "S0000_ST_Produktrion_Effektiv_%02d_PH", k + 1));
    EXPECT_EQ(Copies(gate), expected);
    for (const CDrawable* copy : gate.GetProductionCopies())
    {
        EXPECT_TRUE(copy->IsVisible());
        EXPECT_EQ(copy->GetParent(), gate.GetScreen());
        EXPECT_EQ(copy->GetClassName(), "CStatic");
    }

    // A second list leaves only its own copies.
    gate.SetEffectiveProduction({2, 11});
    Frame();
    EXPECT_EQ(Copies(gate), (std::vector<std::pair<std::string, CScreenPoint>>{
                                {"Stadttor_Effektiv_3", PointOf(gate, "S0000_ST_Produktrion_Effektiv_%02d_PH", 1)},
                                {"Stadttor_Effektiv_12", PointOf(gate, "S0000_ST_Produktrion_Effektiv_%02d_PH", 2)}}));
    // Ware 14 was in the first list and is missing from the second, so its copy must have left the
    // window manager as well.
    EXPECT_EQ(g_pWindowManager->FindDrawable("Stadttor_Effektiv_15"), nullptr) << "the first list's copies are gone";
}

TEST_F(TownGateScreenTest, TheHideoutsPageUsesItsOwnPointsAndShowsNoStanding)
{
    // The sample layout lays both pages' points over each other: the hideout's move down here.
    std::vector<NSampleWorld::SScreenLayout> layouts = NSampleWorld::TownScreens();
    // With both pages' points at the same places, copies set on the wrong page's points would go
    // unnoticed; the y of 400 tells them apart.
    for (NSampleWorld::SScreenLayout& layout : layouts)
        if (layout.file == "STADTTOR_800x600.screen")
            for (SScreenDrawable& d : layout.root.children)
                if (d.windowName.starts_with("S0000_ST_Produktrion_Versteck_Effektiv_"))
                    d.y = 400;
    MountScreens(layouts);
    CStadttorScreen& hideout = Gate();
    // The page is chosen before the list is given, because the copies take the points of the page
    // current at that time.
    hideout.SelectPage(1);
    EXPECT_EQ(hideout.GetPage(), 1);
    EXPECT_FALSE(hideout.FindControl("S0000_Stadttor_Stellung_Ueberschrift")->IsVisible());
    EXPECT_FALSE(hideout.FindControl("S0000_Stadttor_Stellung_Txt")->IsVisible());
    EXPECT_FALSE(hideout.FindControl("S0000_Stadttor_Efektive_Ueberschrift")->IsVisible());
    EXPECT_TRUE(hideout.FindControl("S0000_Stadttor_Versteck_Efektive_Ueberschrift")->IsVisible());
    hideout.SetEffectiveProduction({5, 6});
    EXPECT_EQ(Copies(hideout),
              (std::vector<std::pair<std::string, CScreenPoint>>{
                  {"Stadttor_Effektiv_6", PointOf(hideout, "S0000_ST_Produktrion_Versteck_Effektiv_%02d_PH", 1)},
                  {"Stadttor_Effektiv_7", PointOf(hideout, "S0000_ST_Produktrion_Versteck_Effektiv_%02d_PH", 2)}}));
    EXPECT_EQ(hideout.GetProductionCopies().front()->GetPosition().y, 400);

    // Another page number changes nothing; page 0 shows the standing again.
    hideout.SelectPage(2);
    // The page stays at 1, since only 0 and 1 are pages.
    EXPECT_EQ(hideout.GetPage(), 1);
    hideout.SelectPage(0);
    EXPECT_TRUE(hideout.FindControl("S0000_Stadttor_Stellung_Txt")->IsVisible());
}

TEST_F(TownGateScreenTest, TheTextsReachTheirBoxesAndWare19ChangesNothing)
{
    // A screen without Init has no boxes; the setter must neither fail nor create one.
    CStadttorScreen before(1);
    before.SetTitle(u"early");
    EXPECT_EQ(g_pWindowManager->FindDrawable("S0000_Stadttor_Ueberschrift"), nullptr);

    CStadttorScreen& gate = Gate();
    gate.SetTitle(u"Port Royal");
    gate.SetStandingTitle(u"Standing");
    gate.SetStandingText(u"friendly");
    // 18 is the last ware and writes to the box numbered 19; 19 is the first value out of range.
    gate.SetConsumptionText(18, u"1.5");
    gate.SetConsumptionText(19, u"9.9");
    const std::pair<const char*, std::u16string> boxes[] = {
        {"S0000_Stadttor_Ueberschrift", u"Port Royal"},
        {"S0000_Stadttor_Stellung_Ueberschrift", u"Standing"},
        {"S0000_Stadttor_Stellung_Txt", u"friendly"},
        {"S0000_ST_Tagesverbrauch_Txt_19", u"1.5"},
    };
    for (const auto& [box, text] : boxes)
    {
        auto* drawable = gate.FindControl<CTextBox>(box);
        ASSERT_NE(drawable, nullptr) << box;
        EXPECT_EQ(drawable->GetText(), text) << box;
    }
    // The counter shows that the call for ware 19 was turned away before it counted, not merely
    // that no box was found.
    EXPECT_EQ(gate.GetSetterCalls().consumption, 1u) << "ware 19 is no ware of the gate";
    EXPECT_EQ(gate.GetConsumptionText(18), u"1.5");
}

TEST_F(TownGateScreenTest, ShowNationShowsItsTwoFlagsOnly)
{
    CStadttorScreen& gate = Gate();
    // Nations count from 0 and the flags from 1, so nation 2 shows "ST_NAT_3" and "ST_NAT_3_3".
    gate.ShowNation(2);
    std::vector<std::string> shown;
    for (int n = 1; n <= 4; ++n)
        for (const std::string& flag : {Numbered("ST_NAT_%i", n), "ST_NAT_" + std::to_string(n) + "_" +
                                                                           std::to_string(n)})
            if (gate.FindControl(flag)->IsVisible())
                shown.push_back(flag);
    EXPECT_EQ(shown, (std::vector<std::string>{"ST_NAT_3", "ST_NAT_3_3"}));
    // A nation outside the four hides the flags shown before and shows none.
    gate.ShowNation(4);
    for (int n = 1; n <= 4; ++n)
        EXPECT_FALSE(gate.FindControl(Numbered("ST_NAT_%i", n))->IsVisible()) << n;
}

TEST_F(TownGateScreenTest, TheLeaveButtonEmitsLeave)
{
    CStadttorScreen& gate = Gate();
    gate.Leave.connect(m_slots.Slot("leave"));
    ClickOn(*gate.FindControl("S0000_Stadttor_Verlassen"));
    EXPECT_EQ(m_slots.Take(), std::vector<std::string>{"leave"});
}

// ---------------------------------------------------------------------------------------------------------------
// The town-info menu

TEST_F(TownScreensTest, TheTownInfoMenuNamesTheOwnerAndTheTown)
{
    auto menu = std::make_unique<CTopmenuStadtInfosScreen>(1);
    // The town comes before Init, which builds the tooltips and the gate button's text from it.
    menu->SetTown(m_towns[2]);
    menu->Init(nullptr);
    ASSERT_NE(menu->GetScreen(), nullptr);
    for (std::size_t level = 0; level < 4; ++level)
    {
        CDrawable* icon = menu->GetLevelIcon(level);
        ASSERT_NE(icon, nullptr);
        EXPECT_FALSE(icon->IsVisible());
        // The text is followed through this pointer next. The sample texts print their id and
        // arguments, so for level 0 the tooltip reads "5053(6224,5387)": 6222 + 2 for the nation
        // and 5387 + 0 for the level.
        ASSERT_NE(icon->GetTooltipText(), nullptr);
        // Holland's name, and the level's.
        EXPECT_EQ(*icon->GetTooltipText(), u"5053(6224," + TownWide(std::to_string(5387 + level)) + u")") << level;
    }
    auto* gate = menu->FindControl<CButton>("TM_BtnStadttor");
    ASSERT_NE(gate, nullptr);
    // The town's name must be set for each of the button's five states, or it would change under
    // the pointer. Town index 2 gives 6927 + 2 = 6929.
    for (int state = 0; state < 5; ++state)
        EXPECT_EQ(gate->GetText(state), TownWide(std::to_string(6927 + m_towns[2]))) << state;

    // Choosing one level hides the other three, so a single icon is visible at a time.
    menu->SetReputationLevel(2);
    for (std::size_t level = 0; level < 4; ++level)
        EXPECT_EQ(menu->GetLevelIcon(level)->IsVisible(), level == 2) << level;
    // 4 is one past the last level and hides the icon shown before.
    menu->SetReputationLevel(4);
    for (std::size_t level = 0; level < 4; ++level)
        EXPECT_FALSE(menu->GetLevelIcon(level)->IsVisible()) << level;

    menu->SetWorkersText(u"1200");
    EXPECT_EQ(menu->FindControl<CTextBox>("S0000_TM_StadtInfos_Arbeiter_Txt")->GetText(), u"1200");

    menu->ConnectTownGate(m_slots.Slot("gate"));
    ClickOn(*gate);
    EXPECT_EQ(m_slots.Take(), std::vector<std::string>{"gate"});
    menu->Close();
    // Close drops the icon pointers, so none is left pointing at a closed layout.
    EXPECT_EQ(menu->GetLevelIcon(0), nullptr);
}

// ---------------------------------------------------------------------------------------------------------------
// The town entrance

TEST_F(TownScreensTest, TheEntrancesAnswersShareOneRow)
{
    auto entrance = std::make_unique<CStadteingangScreen>(1);
    entrance->Init(nullptr);
    ASSERT_NE(entrance->GetScreen(), nullptr);
    // The positions expected below hold only for a screen of 600 and buttons of 150, so both
    // widths are checked first.
    ASSERT_EQ(entrance->GetScreen()->GetRect().Width(), 600);
    for (int b = 1; b <= 3; ++b)
        EXPECT_FALSE(entrance->FindControl(Numbered("TE_Btn_%02i", b))->IsVisible());

    // Index 0 is not added yet: connecting it does nothing.
    entrance->ConnectButton(0, m_slots.Slot("early"));
    // The free width is split evenly before, between and after the buttons, and fractions are cut.
    // One button: (600 - 150) / 2 = 225. Two: 300 / 3 = 100, then 100 + 150 + 100 = 350. Three:
    // 150 / 4 = 37, then steps of 187 to 224 and 411.
    const std::vector<std::vector<std::int32_t>> rows = {{225}, {100, 350}, {37, 224, 411}};
    for (std::size_t n = 0; n < rows.size(); ++n)
    {
        // The result is the new button's index. Adding one moves the earlier ones too: button 0
        // goes from 225 to 100 and then to 37.
        EXPECT_EQ(entrance->AddButton(u"answer " + TownWide(std::to_string(n))), static_cast<std::int32_t>(n));
        for (std::size_t k = 0; k <= n; ++k)
        {
            const CDrawable* button = entrance->GetButton(static_cast<std::int32_t>(k));
            ASSERT_EQ(button->GetRect().Width(), 150);
            EXPECT_EQ(button->GetPosition().x, rows[n][k]) << n << " " << k;
            EXPECT_EQ(button->GetPosition().y, 346);
            EXPECT_TRUE(button->IsVisible());
        }
    }
    // There are only three buttons in the layout; a further answer gives -1 and leaves the row and
    // the count as they are.
    EXPECT_EQ(entrance->AddButton(u"fourth"), -1);
    EXPECT_EQ(entrance->GetButtonCount(), 3);
    EXPECT_EQ(entrance->GetButton(0)->GetPosition().x, 37) << "a fourth changes nothing";
    EXPECT_EQ(dynamic_cast<CButton*>(entrance->GetButton(1))->GetText(2), u"answer 1");

    // Indices 3 and -1 are ignored. Together with the early connection to button 0, that leaves
    // one working slot, so three clicks give a single entry.
    entrance->ConnectButton(3, m_slots.Slot("three"));
    entrance->ConnectButton(-1, m_slots.Slot("minus"));
    entrance->ConnectButton(1, m_slots.Slot("second"));
    for (std::int32_t k = 0; k < 3; ++k)
        ClickOn(*entrance->GetButton(k));
    EXPECT_EQ(m_slots.Take(), std::vector<std::string>{"second"});

    // As at the gate, the controls count from 1, so nation 1 shows the flags numbered 2.
    entrance->SetNation(1);
    std::vector<std::string> shown;
    for (int n = 1; n <= 4; ++n)
        for (const std::string& flag :
             {Numbered("TE_NAT_%i", n), "TE_NAT_" + std::to_string(n) + "_" + std::to_string(n)})
            if (entrance->FindControl(flag)->IsVisible())
                shown.push_back(flag);
    EXPECT_EQ(shown, (std::vector<std::string>{"TE_NAT_2", "TE_NAT_2_2"}));
    entrance->SetNation(4);
    for (int n = 1; n <= 4; ++n)
    {
        EXPECT_FALSE(entrance->FindControl(Numbered("TE_NAT_%i", n))->IsVisible());
        EXPECT_FALSE(entrance->FindControl("TE_NAT_" + std::to_string(n) + "_" + std::to_string(n))->IsVisible());
    }
    entrance->SetTownName(u"Tortuga");
    // The two arguments go to separate boxes, the second one to the ratio's box.
    entrance->SetDescription(u"A small town", u"3 : 1");
    EXPECT_EQ(entrance->FindControl<CTextBox>("TE_Stadt")->GetText(), u"Tortuga");
    EXPECT_EQ(entrance->FindControl<CTextBox>("TE_Desc")->GetText(), u"A small town");
    EXPECT_EQ(entrance->FindControl<CTextBox>("TE_Verhaeltnis")->GetText(), u"3 : 1");
    entrance->Close();
}

TEST_F(TownScreensTest, AnEntranceBeforeItsLayoutAddsNoButton)
{
    // Init is never called, so the setters find no controls; AddButton answers -1, just as it does
    // when the row is full.
    CStadteingangScreen entrance(1);
    entrance.SetTownName(u"nothing");
    entrance.SetNation(0);
    EXPECT_EQ(entrance.AddButton(u"answer"), -1);
    entrance.ConnectButton(0, m_slots.Slot("none"));
    EXPECT_EQ(entrance.GetButtonCount(), 0);
    EXPECT_EQ(g_pWindowManager->FindDrawable("TE_Stadt"), nullptr);
}
