// The panel pair and its two building panels over the sample world's layouts, headless: the panels' pictures,
// bar and texts, the list's entries by kind, the current entry through adds, removals and steps, the order of
// its sort, the one visible panel, and the index queries' exception.

#include "ScreenTestKit.h"

#include "GKSExceptionIdxOOB.h"
#include "GebaeudeKonvoiAuswahlScreen.h"
#include "GebaeudeSchiffsauswahlScreen.h"
#include "KonvoiZustand.h"
#include "PanelPairController.h"
#include "SampleScreens.h"
#include "SideMenuScreen.h"
#include "TextBox.h"
#include "game/Simulation/tests/NullController.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace NK2dLib;

namespace
{
using NSampleWorld::NLayout::Screen;

// Drives a PanelPairController and, on their own, the two panel types it shows, against layouts
// mounted for each test. The fixture loads one owner screen. Pair() or OpenPanel() then hangs
// panels under it, and the tests compare what the static helpers read back as plain strings and
// numbers. Kind 0 entries are ships and kind 1 entries convoys, each with its own panel. Pair and
// panels hang on the owner's screen, so they have to end before it does. Tests about needless
// refreshes empty m_messages first and then look at what one call adds.
class PanelPairTest : public ScreenTestKit
{
protected:
    void SetUp() override
    {
        // The kit comes first, then the sample world, then the owner's layout: LoadScreen below
        // reads the file that WriteLayout has just written.
        ScreenTestKit::SetUp();
        MountSampleWorld();
        WriteLayout("Owner.screen", Screen("Owner", 560, 480));
        m_owner = std::make_unique<ScreenController>();
        // A fatal failure here keeps the test body from running, so the tests may use the owner's
        // screen without checking it again.
        ASSERT_NE(m_owner->LoadScreen(nullptr, "Owner.screen"), nullptr);
    }
    void TearDown() override
    {
        // The pair and the panels go before the owner, because their screens are children of the
        // owner's screen.
        m_pair.reset();
        m_konvoi.reset();
        m_schiff.reset();
        // TearDown also runs after a SetUp that stopped early, when there may be no owner to
        // close.
        if (m_owner)
            m_owner->Close();
        m_owner.reset();
        // This frame runs after the screens are gone but while the kit still stands, so it has to
        // stay ahead of the kit's own TearDown.
        Frame(0);
        ScreenTestKit::TearDown();
    }
    // One pair at a time under the owner, as the controller keeps them: the panels' names are the layouts'.
    PanelPairController& Pair()
    {
        // The explicit reset matters: a plain assignment would build the new pair first and
        // destroy the old one afterwards, so two pairs would stand under the owner for a moment. A
        // reference from an earlier call is dead from here on.
        m_pair.reset();
        m_pair = std::make_unique<PanelPairController>(m_owner.get());
        return *m_pair;
    }
    // A ship entry of the type; its name tells the id.
    static void AddShip(PanelPairController& pair, std::int32_t id, std::uint32_t type = 0)
    {
        // The two bracketed texts end up in the cannons box and the sailors box, in that order,
        // and 80 is the condition. Only id and type vary, so a test can tell from the name which
        // entry a panel shows.
        pair.AddKind0Entry(id, u"ship " + U(id), u"(8)", u"(4)", type, 80);
    }
    // The fixed values are 2 ships, 30 sailors, 12 cannons, condition 60 and a seventh value of 7.
    // OnePanelShowsTheCurrentEntryWhereThePairStands expects these numbers, so a change here has
    // to be made there too.
    static void AddConvoy(PanelPairController& pair, std::int32_t id, std::uint32_t type = 0)
    {
        pair.AddKind1Entry(id, u"convoy " + U(id), u"2", u"30", u"12", type, 60, 7);
    }
    // Widens the decimal text character by character. That holds because to_string of an integer
    // yields only digits and a minus sign, which have the same codes in UTF-16.
    static std::u16string U(std::int32_t n)
    {
        const std::string s = std::to_string(n);
        return std::u16string(s.begin(), s.end());
    }
    // The entries as "kind:id".
    static std::vector<std::string> Entries(const PanelPairController& pair)
    {
        std::vector<std::string> entries;
        // The bound comes from GetEntryCount, so neither query is asked for an index that would
        // throw. A comparison of the result checks order, kind and id at once.
        for (std::int32_t i = 0; i < pair.GetEntryCount(); ++i)
            entries.push_back((pair.IsShipEntry(i) ? "ship:" : "convoy:") + std::to_string(pair.GetEntryValue(i)));
        return entries;
    }
    // Which panel shows: "ship", "convoy", "none" or "both".
    static std::string Shown(const PanelPairController& pair)
    {
        const bool ship = pair.GetKind0Panel()->IsVisible();
        const bool convoy = pair.GetKind1Panel()->IsVisible();
        // "both" is a result of its own so that two panels showing together fail a comparison
        // instead of passing as one of them.
        return ship && convoy ? "both" : ship ? "ship" : convoy ? "convoy" : "none";
    }
    static std::u16string TextOf(const CDrawable* control)
    {
        // The cast gives null for a missing control as well as for one of another type, so either
        // case fails a comparison with a readable text instead of crashing.
        const auto* box = dynamic_cast<const CTextBox*>(control);
        return box ? box->GetText() : u"(no text box)";
    }
    // The visible type pictures of a panel.
    template <class Panel> static std::vector<int> ShownTypes(const Panel& panel)
    {
        std::vector<int> shown;
        // Types run from 0 to 13. A picture the panel does not have is skipped like a hidden one,
        // so an empty result means that nothing is seen, not that the pictures exist.
        for (int type = 0; type < 14; ++type)
            if (const CDrawable* picture = panel.GetShipTypePicture(type); picture && picture->IsVisible())
                shown.push_back(type);
        return shown;
    }
    // Puts the panel into the fixture's member, so that TearDown ends it before the owner. The
    // screen is checked with EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    template <class Panel> Panel& OpenPanel(std::unique_ptr<Panel>& panel)
    {
        panel = std::make_unique<Panel>();
        panel->Init(m_owner->GetScreen());
        EXPECT_NE(panel->GetScreen(), nullptr);
        return *panel;
    }

    std::unique_ptr<ScreenController> m_owner;
    std::unique_ptr<PanelPairController> m_pair;
    std::unique_ptr<CGebaeudeKonvoiAuswahlScreen> m_konvoi;
    std::unique_ptr<CGebaeudeSchiffsauswahlScreen> m_schiff;
};
} // namespace

TEST_F(PanelPairTest, TheSampleLayoutsHoldEveryControl)
{
    // The kit gets a factory rather than a panel, so it makes the instance it examines itself.
    ExpectCompleteLayout([] { return new CGebaeudeKonvoiAuswahlScreen; });
    ExpectCompleteLayout([] { return new CGebaeudeSchiffsauswahlScreen; });
}

TEST_F(PanelPairTest, APanelShowsTheTypesPictureAloneAndNoneForATypeOutsideTheTable)
{
    CGebaeudeKonvoiAuswahlScreen& convoy = OpenPanel(m_konvoi);
    CGebaeudeSchiffsauswahlScreen& ship = OpenPanel(m_schiff);
    EXPECT_TRUE(ShownTypes(convoy).empty()) << "hidden after the layout";
    EXPECT_TRUE(ShownTypes(ship).empty());
    const struct
    {
        std::uint32_t type;
        std::vector<int> shown;
    } cases[] = {{0, {0}}, {5, {5}}, {13, {13}}, {14, {}}, {255, {}}};
    // The same two panels go through all cases in turn, so each case also checks that the picture
    // of the one before is hidden again: type 14 follows 13 and must leave nothing visible.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        convoy.SetConvoy(u"Blue", u"3", u"40", u"20", c.type, 50, 0);
        ship.SetShip(u"Brig", u"(16)", u"(6)", c.type, 50);
        EXPECT_EQ(ShownTypes(convoy), c.shown);
        EXPECT_EQ(ShownTypes(ship), c.shown);
    }
}

TEST_F(PanelPairTest, TheConditionBarStandsAcrossWithAMaximumOfAHundred)
{
    CGebaeudeKonvoiAuswahlScreen& convoy = OpenPanel(m_konvoi);
    CGebaeudeSchiffsauswahlScreen& ship = OpenPanel(m_schiff);
    const NSampleWorld::NLayout::SRect& bar = NSampleWorld::ShipyardLayout::kPanelBar;
    // The red part is the missing condition as a share of the bar's width, rounded down: at
    // condition 40 it is 60 hundredths of the width, at 100 nothing and at 0 the whole bar.
    const struct
    {
        std::int32_t condition;
        std::int32_t red;
    } cases[] = {{100, 0}, {40, bar.width * 60 / 100}, {0, bar.width}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.condition);
        convoy.SetConvoy(u"Blue", u"3", u"40", u"20", 2, c.condition, 0);
        ship.SetShip(u"Brig", u"(16)", u"(6)", 2, c.condition);
        for (const CKonvoiZustand* shown : {convoy.GetConditionBar(), ship.GetConditionBar()})
        {
            // Stops the test before a missing bar would be dereferenced below.
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->GetVertical(), 0u) << "horizontal";
            EXPECT_EQ(shown->GetMaximum(), 100);
            EXPECT_EQ(shown->GetValue(), c.condition);
            EXPECT_EQ(shown->GetRedLength(), c.red);
        }
    }
}

TEST_F(PanelPairTest, ThePanelsShowTheirTextsAndTheConvoysSeventhValueChangesNothing)
{
    CGebaeudeKonvoiAuswahlScreen& convoy = OpenPanel(m_konvoi);
    CGebaeudeSchiffsauswahlScreen& ship = OpenPanel(m_schiff);
    ship.SetShip(u"Brig", u"(16)", u"(6)", 2, 70);
    EXPECT_EQ(TextOf(ship.GetTypeNameBox()), u"Brig");
    EXPECT_EQ(TextOf(ship.GetCannonsBox()), u"(16)");
    EXPECT_EQ(TextOf(ship.GetSailorsBox()), u"(6)");

    // Gathers what the convoy panel shows into one comparable list. It takes the front of the
    // shown types, so it may be called only while a type picture is visible, here after SetConvoy
    // with type 4.
    const auto state = [&]
    {
        return std::vector<std::u16string>{TextOf(convoy.GetNameBox()),
                                           TextOf(convoy.GetShipCountBox()),
                                           TextOf(convoy.GetSailorsBox()),
                                           TextOf(convoy.GetCannonsBox()),
                                           U(convoy.GetConditionBar()->GetValue()),
                                           U(static_cast<std::int32_t>(ShownTypes(convoy).size())),
                                           U(ShownTypes(convoy).front())};
    };
    convoy.SetConvoy(u"Blue", u"3", u"40", u"20", 4, 55, 0);
    const std::vector<std::u16string> plain = state();
    EXPECT_EQ(plain, (std::vector<std::u16string>{u"Blue", u"3", u"40", u"20", u"55", u"1", u"4"}));
    // Drops the messages recorded so far, so that the checks below see only those of the second
    // SetConvoy.
    m_messages->Take();
    // Only the last argument differs from the call before, 98765 instead of 0. Equal texts alone
    // would not reveal a picture that was hidden and shown again, hence the look at the show and
    // hide messages as well.
    convoy.SetConvoy(u"Blue", u"3", u"40", u"20", 4, 55, 98765);
    EXPECT_EQ(state(), plain);
    EXPECT_TRUE(m_messages->Of(MSG_SHOW).empty());
    EXPECT_TRUE(m_messages->Of(MSG_HIDE).empty());

    // Before the layout nothing is touched.
    CGebaeudeKonvoiAuswahlScreen unloaded;
    // Init was never called on this panel, so it has no controls. The call has to return without
    // reaching for any, and the null bar below confirms that there were none.
    unloaded.SetConvoy(u"Blue", u"3", u"40", u"20", 4, 55, 0);
    CGebaeudeSchiffsauswahlScreen unloadedShip;
    unloadedShip.SetShip(u"Brig", u"(16)", u"(6)", 2, 70);
    EXPECT_EQ(unloaded.GetConditionBar(), nullptr);
    EXPECT_EQ(unloadedShip.GetShipTypePicture(0), nullptr);
}

TEST_F(PanelPairTest, AnIdIsListedOncePerKindAndAShipAndAConvoyMayShareIt)
{
    PanelPairController& pair = Pair();
    AddShip(pair, 4, 2);
    // The second ship of id 4 asks for type 9, but the entry keeps type 2: adding a listed id
    // again is ignored, not taken as an update.
    AddShip(pair, 4, 9);
    AddConvoy(pair, 4);
    AddConvoy(pair, 4, 3);
    EXPECT_EQ(Entries(pair), (std::vector<std::string>{"ship:4", "convoy:4"}));
    EXPECT_EQ(pair.GetEntry(0).shipType, 2u) << "the first stays as it was";
    EXPECT_EQ(pair.GetCurrentIndex(), -1) << "adding chooses nothing";
    EXPECT_EQ(Shown(pair), "none");
    // The search by kind: the convoy of id 4, not the ship.
    EXPECT_TRUE(pair.SelectByKey(4));
    EXPECT_EQ(pair.GetCurrentIndex(), 1);
    EXPECT_TRUE(pair.SelectById(4));
    EXPECT_EQ(pair.GetCurrentIndex(), 0);
    EXPECT_FALSE(pair.SelectByKey(5));
    EXPECT_EQ(pair.GetCurrentIndex(), 0) << "an absent id changes nothing";
    EXPECT_TRUE(pair.IsKind1Entry(1));
    EXPECT_FALSE(pair.IsKind1Entry(0));
}

TEST_F(PanelPairTest, RemovingKeepsTheCurrentIndexWhileItIsValid)
{
    PanelPairController& pair = Pair();
    for (std::int32_t id : {1, 2, 3})
        AddShip(pair, id);
    AddConvoy(pair, 9);
    // Before the current one: the index stays and shows the entry that moved into its place.
    pair.SelectIndex(2);
    pair.RemoveKind0Entry(1);
    EXPECT_EQ(pair.GetCurrentIndex(), 2);
    EXPECT_EQ(pair.GetEntryValue(2), 9);
    EXPECT_EQ(Shown(pair), "convoy");
    // The current last entry: none, both panels hidden.
    pair.RemoveKind1Entry(9);
    EXPECT_EQ(pair.GetCurrentIndex(), -1);
    EXPECT_EQ(Shown(pair), "none");
    // An absent id, or one of the other kind, changes nothing.
    pair.SelectIndex(0);
    // Id 2 is listed, but as a ship, so the removal of a convoy must not find it.
    pair.RemoveKind1Entry(2);
    pair.RemoveKind0Entry(42);
    EXPECT_EQ(Entries(pair), (std::vector<std::string>{"ship:2", "ship:3"}));
    EXPECT_EQ(pair.GetCurrentIndex(), 0);
    EXPECT_EQ(Shown(pair), "ship");
}

TEST_F(PanelPairTest, TheStepsStopAtTheEndsAndSelectIndexClampsAboveAndChoosesNoneBelow)
{
    PanelPairController& pair = Pair();
    // With no entries there is no last one to clamp to, so even a large index gives -1.
    EXPECT_EQ(pair.SelectIndex(99), -1) << "an empty list";
    EXPECT_EQ(pair.Next(), -1);
    for (std::int32_t id : {1, 2, 3})
        AddShip(pair, id);
    EXPECT_EQ(pair.Next(), 0) << "from none to the first";
    EXPECT_EQ(pair.Previous(), 0);
    EXPECT_EQ(pair.Next(), 1);
    EXPECT_EQ(pair.Next(), 2);
    // Empties the record so that the step at the end of the list has to prove it sends nothing.
    m_messages->Take();
    EXPECT_EQ(pair.Next(), 2);
    EXPECT_TRUE(m_messages->Take().empty()) << "the last entry stays without a refresh";
    // With three entries, 3 is the first index past the end and clamps to 2 just as 99 does, while
    // a negative index hides both panels. The cases build on each other: the last one shows that
    // index 0 brings a panel back after none was chosen.
    const struct
    {
        std::int32_t asked;
        std::int32_t current;
        const char* shown;
    } cases[] = {{1, 1, "ship"}, {99, 2, "ship"}, {3, 2, "ship"}, {-7, -1, "none"}, {-1, -1, "none"}, {0, 0, "ship"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.asked);
        EXPECT_EQ(pair.SelectIndex(c.asked), c.current);
        EXPECT_EQ(pair.GetCurrentIndex(), c.current);
        EXPECT_EQ(Shown(pair), c.shown);
    }
}

TEST_F(PanelPairTest, ShipsComeFirstByFallingRankOfTheirTypeThenTheConvoys)
{
    // In the first case the ranks are 0 for type 12, 1 for type 0 and 13 for type 13, so the ids
    // come out as 3, 2, 1. In the second, ship 3 ends in front and convoy 1 in the ship's old
    // place, as after a swap: convoys do not keep their order, while ships of equal rank do. In
    // the last case each id is its type plus one, so "ship:14" is type 13.
    const struct
    {
        const char* what;
        std::vector<std::pair<bool, std::uint32_t>> entries; // ship?, type; the ids count from 1
        std::vector<std::string> sorted;
    } cases[] = {
        {"types 12, 0 and 13",
         {{true, 12}, {true, 0}, {true, 13}},
         {"ship:3", "ship:2", "ship:1"}},
        {"convoy A, convoy B, ship C",
         {{false, 0}, {false, 0}, {true, 0}},
         {"ship:3", "convoy:2", "convoy:1"}},
        {"equal ranks keep their order",
         {{true, 5}, {true, 5}, {true, 5}},
         {"ship:1", "ship:2", "ship:3"}},
        // The rank of each type, 0 to 13: 1 2 3 4 5 7 8 9 11 12 6 10 0 13.
        {"every type",
         {{true, 0}, {true, 1}, {true, 2}, {true, 3}, {true, 4}, {true, 5}, {true, 6}, {true, 7}, {true, 8},
          {true, 9}, {true, 10}, {true, 11}, {true, 12}, {true, 13}},
         {"ship:14", "ship:10", "ship:9", "ship:12", "ship:8", "ship:7", "ship:6", "ship:11", "ship:5", "ship:4",
          "ship:3", "ship:2", "ship:1", "ship:13"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case starts with an empty list, as Pair() ends the pair of the case before.
        PanelPairController& pair = Pair();
        std::int32_t id = 0;
        for (const auto& [ship, type] : c.entries)
            ship ? AddShip(pair, ++id, type) : AddConvoy(pair, ++id, type);
        pair.Sort();
        EXPECT_EQ(Entries(pair), c.sorted);
    }
}

TEST_F(PanelPairTest, TheSortKeepsTheCurrentIndexAndShowsWhatStandsThereNow)
{
    PanelPairController& pair = Pair();
    AddConvoy(pair, 1);
    AddShip(pair, 2, 9);
    pair.SelectIndex(0);
    ASSERT_EQ(Shown(pair), "convoy");
    // The ship moves ahead of the convoy while the index stays 0, so the current entry changes
    // from convoy 1 to ship 2 and the other panel has to show.
    pair.Sort();
    EXPECT_EQ(Entries(pair), (std::vector<std::string>{"ship:2", "convoy:1"}));
    EXPECT_EQ(pair.GetCurrentIndex(), 0);
    EXPECT_EQ(Shown(pair), "ship");
    EXPECT_EQ(TextOf(pair.GetKind0Panel()->GetTypeNameBox()), u"ship 2");
    // Nothing moves: nothing is refreshed.
    m_messages->Take();
    // The list is already in order, so this second sort must send no message at all.
    pair.Sort();
    EXPECT_TRUE(m_messages->Take().empty());
}

TEST_F(PanelPairTest, OnePanelShowsTheCurrentEntryWhereThePairStands)
{
    PanelPairController& pair = Pair();
    EXPECT_EQ(Shown(pair), "none") << "none before an entry is chosen";
    pair.SetPosition({20, 30});
    // Both panels are still hidden here, yet both must have moved, so that the one shown later
    // stands in the right place. The casts bring the two panel types to their common base for one
    // loop.
    for (const ScreenController* panel :
         {static_cast<const ScreenController*>(pair.GetKind0Panel()), static_cast<const ScreenController*>(pair.GetKind1Panel())})
    {
        ASSERT_NE(panel->GetScreen(), nullptr);
        EXPECT_EQ(panel->GetScreen()->GetParent(), m_owner->GetScreen()) << "under the owner's screen";
        EXPECT_EQ(panel->GetScreen()->GetPosition().x, 20);
        EXPECT_EQ(panel->GetScreen()->GetPosition().y, 30);
    }
    EXPECT_EQ(pair.GetPosition().x, 20);
    AddShip(pair, 5, 3);
    AddConvoy(pair, 8, 6);
    pair.SelectIndex(1);
    EXPECT_EQ(Shown(pair), "convoy");
    const CGebaeudeKonvoiAuswahlScreen& convoy = *pair.GetKind1Panel();
    EXPECT_EQ(TextOf(convoy.GetNameBox()), u"convoy 8");
    EXPECT_EQ(TextOf(convoy.GetShipCountBox()), u"2");
    EXPECT_EQ(TextOf(convoy.GetSailorsBox()), u"30");
    EXPECT_EQ(TextOf(convoy.GetCannonsBox()), u"12");
    EXPECT_EQ(ShownTypes(convoy), std::vector<int>{6});
    EXPECT_EQ(convoy.GetConditionBar()->GetValue(), 60);
    // An update of the current convoy shows at once; of an absent one changes nothing.
    pair.UpdateKind1Entry(8, u"Red", u"4", u"50", u"24", 7, 90, 0);
    pair.UpdateKind1Entry(5, u"ship 5 as a convoy", u"1", u"1", u"1", 1, 1, 0);
    EXPECT_EQ(TextOf(convoy.GetNameBox()), u"Red");
    EXPECT_EQ(ShownTypes(convoy), std::vector<int>{7});
    EXPECT_EQ(pair.GetEntry(0).name, u"ship 5");
    pair.Previous();
    EXPECT_EQ(Shown(pair), "ship");
    const CGebaeudeSchiffsauswahlScreen& ship = *pair.GetKind0Panel();
    EXPECT_EQ(TextOf(ship.GetTypeNameBox()), u"ship 5");
    EXPECT_EQ(TextOf(ship.GetCannonsBox()), u"(8)");
    EXPECT_EQ(TextOf(ship.GetSailorsBox()), u"(4)");
    EXPECT_EQ(ShownTypes(ship), std::vector<int>{3});
    // Hidden, then shown again with the current entry.
    pair.SetVisible(false);
    EXPECT_EQ(Shown(pair), "none");
    // Hiding the pair does not lose the choice: index 0 is still current, so the ship's panel
    // returns and not the convoy's.
    pair.SetVisible(true);
    EXPECT_EQ(Shown(pair), "ship");
}

TEST_F(PanelPairTest, AShownShipIsTheSideMenusShipAndTheEndOfThePairSelectsNone)
{
    // Answers GetSideMenu with whatever the test has put into side, so one controller serves both
    // for no side menu and for a real one.
    class CSideMenuController : public CNullController
    {
    public:
        CSideMenuScreen* GetSideMenu() const override { return side; }
        CSideMenuScreen* side = nullptr;
    };
    CSideMenuController controller;
    CSideMenuScreen side(1);
    {
        // Without a side menu the pair only shows its panels.
        PanelPairController& pair = Pair();
        AddShip(pair, 5);
        pair.SelectIndex(0);
        EXPECT_EQ(Shown(pair), "ship");
        // Ends this pair while the controller still has no side menu, so its end runs without one
        // too.
        m_pair.reset();
    }
    // From here the pair finds a side menu. Ship 5, convoy 8 and ship 9 stand at indices 0, 1 and
    // 2, so the steps below pass over a convoy between two ships.
    controller.side = &side;
    PanelPairController& pair = Pair();
    AddShip(pair, 5);
    AddConvoy(pair, 8);
    AddShip(pair, 9);
    EXPECT_EQ(side.GetSelectedShip(), -1);
    pair.SelectIndex(0);
    EXPECT_EQ(side.GetSelectedShip(), 5);
    pair.Next();
    EXPECT_EQ(side.GetSelectedShip(), 5) << "a convoy leaves the side menu's ship";
    pair.Next();
    EXPECT_EQ(side.GetSelectedShip(), 9);
    pair.SelectById(5);
    EXPECT_EQ(side.GetSelectedShip(), 5);
    // The pair has to end here and not in TearDown, since controller and side are locals that are
    // gone by then.
    m_pair.reset();
    EXPECT_EQ(side.GetSelectedShip(), -1);
}

TEST_F(PanelPairTest, AnIndexOutsideTheListThrowsWithTheCountAndTheIndex)
{
    PanelPairController& pair = Pair();
    AddShip(pair, 1);
    AddConvoy(pair, 2);
    // The three queries have different return types. Wrapped to return nothing, they fit one array
    // and go through the same checks.
    const std::function<void(std::int32_t)> queries[] = {
        [&](std::int32_t i) { (void)pair.GetEntryValue(i); },
        [&](std::int32_t i) { (void)pair.IsShipEntry(i); },
        [&](std::int32_t i) { (void)pair.IsKind1Entry(i); },
    };
    for (const auto& query : queries)
        for (std::int32_t index : {-1, 2, 1000})
        {
            SCOPED_TRACE(index);
            try
            {
                query(index);
                ADD_FAILURE() << "no exception";
            }
            catch (const CGKSExceptionIdxOOB& e)
            {
                EXPECT_EQ(e.GetCount(), 2);
                EXPECT_EQ(e.GetIndex(), index);
            }
        }
    // The failed queries have left the list as it was: the last valid index still answers.
    EXPECT_EQ(pair.GetEntryValue(1), 2);
}

TEST_F(PanelPairTest, WithoutAnOwnersScreenThePanelsHaveNoParentAndTheListStillWorks)
{
    // A local pair instead of the fixture's, since Pair() would hand over the owner.
    PanelPairController pair(nullptr);
    EXPECT_EQ(pair.GetOwner(), nullptr);
    AddShip(pair, 1);
    EXPECT_EQ(pair.SelectIndex(0), 0);
    EXPECT_EQ(Entries(pair), std::vector<std::string>{"ship:1"});
}
