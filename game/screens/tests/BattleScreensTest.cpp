// The encounter's screens over the sample data's layouts: the preparation dialog's modes, columns and flags, the
// result screen's outcome, ship line, goods slots and final layout, the ship choice list's rows, backgrounds and
// mouse, and the town battle's cannon bars; each with the faults of a full hull of 0, a zoom of 0, a layout
// without a template and a ship type without a picture.

#include "ScreenTestKit.h"

#include "BattleScreensWorld.h"

#include "BattleShip.h"
#include "Button.h"
#include "ColorStatic.h"
#include "Konvoi.h"
#include "KonvoiZustand.h"
#include "PrepareSeabattleScreen.h"
#include "Schiff.h"
#include "SchiffsListeScreen.h"
#include "SeaBattle.h"
#include "SeabattleEndScreen.h"
#include "TextBox.h"
#include "TextBoxEx.h"
#include "TownBattleCanonInfoScreen.h"
#include "World.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace NK2dLib;

namespace
{
// Widens byte by byte, one char16_t for each char, so it is right only for ASCII, which the ids,
// digits and brackets compared here are.
std::u16string U(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// Reads the text of either kind of text control. Any other drawable, and a null pointer too since
// dynamic_cast passes null through, gives a marker text, so a control that was not found fails the
// comparison with a readable message instead of crashing.
std::u16string TextOf(const CDrawable* drawable)
{
    if (const auto* box = dynamic_cast<const CTextBox*>(drawable))
        return box->GetText();
    if (const auto* rich = dynamic_cast<const CTextBoxEx*>(drawable))
        return rich->GetText();
    return u"(no text drawable)";
}

// Dereferences without a check, so a control that FindControl may not return has to be asserted
// first.
std::int32_t Width(const CDrawable* drawable)
{
    return drawable->GetRect().right - drawable->GetRect().left;
}

// The plain difference of bottom and top, with no absolute value taken. The final layout test
// compares two such heights, so a shortened frame shows as a smaller number.
std::int32_t Height(const CDrawable* drawable)
{
    return drawable->GetRect().bottom - drawable->GetRect().top;
}

// The window names of the drawable's children.
std::set<std::string> ChildNames(const CDrawable* parent)
{
    // A set keeps a name once however many children carry it, so count() answers 0 or 1: present
    // or gone. A null parent and a parent without a child list both give an empty set, and
    // children that are not drawables are passed over.
    std::set<std::string> names;
    if (const std::list<CObject*>* children = parent ? parent->GetChildren() : nullptr)
        for (const CObject* child : *children)
            if (const auto* drawable = dynamic_cast<const CDrawable*>(child))
                names.insert(drawable->GetWindowName());
    return names;
}

// Holds one open screen at a time over a freshly reset world and the sample layouts. The test
// groups below are aliases of this class, apart from the cannon bars, which derive from it. A test
// that opens several screens in a loop closes, resets and runs a frame itself before it opens the
// next one.
class BattleScreensTest : public ScreenTestKit
{
protected:
    void SetUp() override
    {
        ScreenTestKit::SetUp();
        // A failed ASSERT in the kit's SetUp returns only from that function, so without this
        // check the lines below would run on a half-built kit. Google Test then skips the test
        // body but still calls TearDown, with m_screen null.
        if (HasFatalFailure())
            return;
        // An entry without a second number is written as its bare id, one with a 1 as the id with
        // its argument in brackets: 4471 reads "4471", while 6666 given 12 reads "6666(12)". The
        // expected texts below are built on this.
        std::vector<STestText> texts = {{4469, 1}, {4470, 1}, {4471},    {4476},   {4478},
                                        {5112},    {5368, 1}, {6664, 1}, {6666, 1}};
        // The ids 6549 to 6558 and 4225 to 4229 are the ship type names. The tests expect type 0
        // to read 6549, type 9 to read 6558 and type 12 to read 4227.
        for (std::uint32_t id = 6549; id <= 6558; ++id)
            texts.push_back({id});
        for (std::uint32_t id = 4225; id <= 4229; ++id)
            texts.push_back({id});
        LoadTexts(texts);
        // The world is global state, so ships, convoys and battles of an earlier test would still
        // be there without the reset.
        World::Reset();
        MountScreens(NSampleWorld::BattleScreens());
    }
    // Takes things down in the reverse order of their dependence: the screen first, then a frame,
    // since the tests find destroyed drawables gone only after one, then the world records the
    // screen pointed at, and the library last.
    void TearDown() override
    {
        // Null when SetUp failed or the test closed its own screen in a loop. Some tests have
        // already called Close on the screen that is still held here, so Close has to bear a
        // second call.
        if (m_screen)
            m_screen->Close();
        m_screen.reset();
        Frame(0);
        World::Reset();
        ScreenTestKit::TearDown();
    }

    // Builds the screen and runs Init over whatever layouts are mounted at that moment, so a test
    // with a changed layout mounts it before this call. The returned reference is valid until
    // m_screen is reset or Open is called again. A second Open destroys the earlier screen without
    // calling Close on it.
    template <class T> T& Open()
    {
        auto screen = std::make_unique<T>(1);
        // Taken before the pointer is moved; the object itself stays where it is, so the reference
        // remains good.
        T& made = *screen;
        // The fixture owns the screen before Init runs, so TearDown closes it even when Init goes
        // wrong.
        m_screen = std::move(screen);
        made.Init(nullptr);
        // EXPECT and not ASSERT, because ASSERT needs a function returning void. A failed load is
        // reported and the test goes on with a screen that has no drawable.
        EXPECT_NE(made.GetScreen(), nullptr) << "the sample layout loads";
        return made;
    }

    // Forwards to the helpers the frame tests use as well, so both suites describe their ships in
    // the same way. Without a percentage the hull is full, and tests that need another state
    // change the returned record.
    static CSchiff& Ship(std::uint8_t type, std::int32_t hullPercent = 100)
    {
        return NBattleScreensWorld::Ship(type, hullPercent);
    }
    static std::uint16_t IndexOf(const CSchiff& ship) { return NBattleScreensWorld::IndexOf(ship); }
    static std::uint16_t Convoy(const std::vector<std::uint8_t>& types, std::uint16_t crew = 0,
                                std::int32_t cannons = 0)
    {
        return NBattleScreensWorld::Convoy(types, crew, cannons);
    }

    // Held by its base class, so the screen's own methods are reached through the reference Open
    // returned. Resetting it ends that reference.
    std::unique_ptr<ScreenController> m_screen;
};

// ---------------------------------------------------------------------------------------------------------------
// The preparation dialog

using PrepareSeabattleTest = BattleScreensTest;

TEST_F(PrepareSeabattleTest, TheSampleLayoutHoldsEveryControl)
{
    ExpectCompleteLayout([] { return new CPrepareSeabattleScreen(1); });
}

// Walks the modes in turn on one screen, so each step also proves that the buttons of the mode
// before are hidden again. Mode 5 stands for a value without buttons: after mode 2 has shown
// PR_Ok, it must leave nothing visible.
TEST_F(PrepareSeabattleTest, EachModeShowsItsButtonsAndEachButtonEmitsItsChoice)
{
    struct SCase
    {
        std::int32_t mode;
        std::vector<std::string> shown;
    };
    const SCase cases[] = {{0, {"PR_Angreifen", "PR_Gruessen", "PR_Weitersegeln"}},
                           {1, {"PR_Angreifen2", "PR_Fluechten"}},
                           {2, {"PR_Ok"}},
                           {5, {}}};
    // The full list of buttons with the code each one emits. Both attack buttons emit 0, so a
    // listener cannot tell from the choice which mode was shown. Every name in a case's list must
    // stand here too, as the entry found below is read without a check.
    const std::vector<std::pair<std::string, std::int32_t>> codes = {
        {"PR_Angreifen", 0}, {"PR_Gruessen", 2}, {"PR_Weitersegeln", 3},
        {"PR_Angreifen2", 0}, {"PR_Fluechten", 1}, {"PR_Ok", 4}};
    CPrepareSeabattleScreen& screen = Open<CPrepareSeabattleScreen>();
    // Checked before the first SetMode: a screen that is opened and given no mode offers no
    // choice.
    for (const auto& [name, code] : codes)
        EXPECT_FALSE(screen.FindControl(name)->IsVisible()) << name << " starts hidden";
    screen.ConnectChoice(m_slots.Slot1<std::int32_t>("choice"));
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.mode);
        screen.SetMode(c.mode);
        EXPECT_EQ(screen.GetMode(), c.mode);
        for (const auto& [name, code] : codes)
        {
            const bool shown = std::find(c.shown.begin(), c.shown.end(), name) != c.shown.end();
            EXPECT_EQ(screen.FindControl(name)->IsVisible(), shown) << name;
        }
        for (const std::string& name : c.shown)
        {
            ClickOn(*screen.FindControl(name));
            const auto code = std::find_if(codes.begin(), codes.end(), [&](const auto& e) { return e.first == name; });
            // Comparing the whole log demands exactly one emission for a click. Take has to empty
            // the log as well, or the second button would find the first one's line in front of
            // its own.
            EXPECT_EQ(m_slots.Take(), std::vector<std::string>{"choice " + std::to_string(code->second)}) << name;
        }
    }
}

// Covers the naming and placing of the clones. A picture's name is the type plus one in two digits
// and then the column, so type 9 in column 1 is PR_SchiffsTyp_10_1; the other parts take their
// template's name and the column.
TEST_F(PrepareSeabattleTest, ThreeShipsStandInColumnsWithTheirNamesPicturesAndCounts)
{
    struct SShip
    {
        std::uint8_t type;
        std::uint8_t cannons;
        std::uint8_t crew;
        const char* name;
        const char* picture;
    };
    const SShip ships[] = {{0, 8, 20, "6549", "PR_SchiffsTyp_01_0"},
                           {9, 50, 120, "6558", "PR_SchiffsTyp_10_1"},
                           {12, 0, 3, "4227", "PR_SchiffsTyp_13_2"}};
    std::vector<CSchiff*> list;
    for (const SShip& s : ships)
    {
        CSchiff& ship = Ship(s.type);
        ship.cannons = s.cannons;
        ship.crew = s.crew;
        list.push_back(&ship);
    }
    CPrepareSeabattleScreen& screen = Open<CPrepareSeabattleScreen>();
    // The centres below hold for this width only: three columns of 600 / 3 = 200, so the centre of
    // column i is 200 * i + 100, which gives 100, 300 and 500.
    ASSERT_EQ(Width(screen.GetScreen()), 600);
    screen.SetShips(list);
    ASSERT_EQ(screen.GetRows().size(), 3u);
    const std::int32_t centres[] = {100, 300, 500};
    for (std::size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const CPrepareSeabattleScreen::PrepareShipRow& row = *screen.GetRows()[i];
        const std::int32_t x = centres[i];
        const std::string n = std::to_string(i);
        // A part whose template or picture is absent is a null pointer in its row, so the six are
        // asserted before they are dereferenced.
        ASSERT_TRUE(row.picture && row.cannonIcon && row.crewIcon && row.cannonCount && row.sailorCount &&
                    row.typeName);
        EXPECT_EQ(row.cannonIcon->GetWindowName(), "PR_Kanonen_" + n);
        EXPECT_EQ(row.crewIcon->GetWindowName(), "PR_Besatzung_Icn_" + n);
        EXPECT_EQ(row.cannonCount->GetWindowName(), "PR_KanonenCnt_" + n);
        EXPECT_EQ(row.sailorCount->GetWindowName(), "PR_MatrosenCnt_" + n);
        EXPECT_EQ(row.typeName->GetWindowName(), "PR_ShipType_Tmpl_" + n);
        EXPECT_EQ(row.picture->GetWindowName(), ships[i].picture);
        // The icon ends where its count begins: both icons have their right edge on the column's
        // centre, and both counts their left edge, so a longer number grows to the right and never
        // moves the icon.
        EXPECT_EQ(row.cannonIcon->GetPosition().x + Width(row.cannonIcon), x) << "right edge on the centre";
        EXPECT_EQ(row.crewIcon->GetPosition().x + Width(row.crewIcon), x);
        EXPECT_EQ(row.cannonCount->GetPosition().x, x) << "left edge on the centre";
        EXPECT_EQ(row.sailorCount->GetPosition().x, x);
        // The halves are integer divisions, as the expected values have to match the screen's to
        // the pixel; an odd width leaves its spare pixel on the right.
        EXPECT_EQ(row.typeName->GetPosition().x, x - Width(row.typeName) / 2) << "centred";
        EXPECT_EQ(row.picture->GetPosition().x, x - Width(row.picture) / 2);
        EXPECT_EQ(row.picture->GetPosition().y, screen.FindControl("PR_SchiffsTyp_01")->GetPosition().y)
            << "at the template's y";
        EXPECT_EQ(row.cannonIcon->GetPosition().y, screen.FindControl("PR_Kanonen")->GetPosition().y);
        for (const CDrawable* d : {row.picture, row.cannonIcon, row.crewIcon, row.cannonCount, row.sailorCount,
                                   row.typeName})
            EXPECT_TRUE(d->IsVisible()) << d->GetWindowName();
        EXPECT_EQ(TextOf(row.typeName), U(ships[i].name));
        EXPECT_EQ(TextOf(row.cannonCount), U("6666(" + std::to_string(ships[i].cannons) + ")"));
        EXPECT_EQ(TextOf(row.sailorCount), U("6664(" + std::to_string(ships[i].crew) + ")"));
    }
    EXPECT_FALSE(screen.FindControl("PR_Kanonen")->IsVisible()) << "the templates stay hidden";
}

// The flags follow the first ship of the list. The flag's number is the nation plus one, so nation
// 4 shows PR_NAT_5 and its twin PR_NAT_5_5 and no other pair.
TEST_F(PrepareSeabattleTest, TheFirstShipsNationShowsItsTwoFlagsAndAnEmptyListLeavesThem)
{
    CSchiff& first = Ship(3);
    // The flag expected below rests on this value, so the test stops here if the helper's ships
    // ever get an owner.
    ASSERT_EQ(first.GetNation(), 4) << "a ship of nobody's, in no convoy or town";
    CPrepareSeabattleScreen& screen = Open<CPrepareSeabattleScreen>();
    screen.SetShips({&first, &Ship(5)});
    for (int k = 1; k <= 5; ++k)
    {
        const std::string one = "PR_NAT_" + std::to_string(k);
        const std::string two = one + "_" + std::to_string(k);
        EXPECT_EQ(screen.FindControl(one)->IsVisible(), k == 5) << one;
        EXPECT_EQ(screen.FindControl(two)->IsVisible(), k == 5) << two;
    }
    // Taken while the rows exist. Finding a name here and not afterwards proves that its drawable
    // was destroyed; its absence alone would also be met by a misspelt name.
    const std::set<std::string> before = ChildNames(screen.GetScreen());
    // An empty list removes the rows but has no first ship to take a nation from, so the flags
    // keep their last state.
    screen.SetShips({});
    Frame(0);
    EXPECT_TRUE(screen.GetRows().empty());
    EXPECT_TRUE(screen.GetShips().empty());
    EXPECT_TRUE(screen.FindControl("PR_NAT_5")->IsVisible()) << "the flags as they were";
    EXPECT_TRUE(screen.FindControl("PR_NAT_5_5")->IsVisible());
    const std::set<std::string> after = ChildNames(screen.GetScreen());
    for (const std::string& name : {"PR_Kanonen_0", "PR_Kanonen_1", "PR_SchiffsTyp_04_0", "PR_MatrosenCnt_1"})
    {
        EXPECT_EQ(before.count(name), 1u) << name;
        EXPECT_EQ(after.count(name), 0u) << name << " destroyed with its row";
    }
}

// Besides the texts themselves this checks the log of the filling calls, which names each setter
// in the order it was called. A caller that fills the dialog in another order gets another log.
TEST_F(PrepareSeabattleTest, TheTextsGoIntoTheirBoxesInTheOrderGiven)
{
    CPrepareSeabattleScreen& screen = Open<CPrepareSeabattleScreen>();
    screen.SetMode(0);
    screen.SetShips({&Ship(1)});
    screen.SetAttacker(u"Captain Blood");
    screen.SetText(u"He comes.");
    screen.SetRatio(u"the nation line");
    EXPECT_EQ(TextOf(screen.FindControl("PR_Angreifer")), u"Captain Blood");
    EXPECT_EQ(TextOf(screen.FindControl("PR_Text")), u"He comes.");
    EXPECT_EQ(TextOf(screen.FindControl("PR_Verhaeltnis")), u"the nation line");
    EXPECT_EQ(screen.GetFillOrder(), (std::vector<std::string>{"mode", "ships", "attacker", "text", "ratio"}));
}

TEST_F(PrepareSeabattleTest, CloseDestroysEveryRowDrawable)
{
    CPrepareSeabattleScreen& screen = Open<CPrepareSeabattleScreen>();
    // Three columns of six drawables each, whose names end in the column's digit. The refill
    // further down relies on that digit to tell old clones from new ones.
    screen.SetShips({&Ship(0), &Ship(1), &Ship(2)});
    std::vector<std::string> names;
    for (const auto& row : screen.GetRows())
        for (const CDrawable* d : {row->picture, row->cannonIcon, row->crewIcon, row->cannonCount, row->sailorCount,
                                   row->typeName})
            names.push_back(d->GetWindowName());
    ASSERT_EQ(names.size(), 18u);
    // Kept alive past the close: the rows must go without the screen drawable taking them.
    CDrawable* screenDrawable = screen.GetScreen();
    // Replacing three rows by one builds column 0 anew, so names ending in 0 may exist again and
    // are left out of the check. Those of columns 1 and 2 have to be gone.
    screen.SetShips({&Ship(4)});
    Frame(0);
    // Read while the screen is still open and the pointer is valid. After the Close further down
    // only the controller is asked, not this drawable.
    const std::set<std::string> left = ChildNames(screenDrawable);
    for (const std::string& name : names)
        if (name.back() != '0')
            EXPECT_EQ(left.count(name), 0u) << name;
    screen.Close();
    Frame(0);
    EXPECT_TRUE(screen.GetRows().empty());
    EXPECT_EQ(screen.GetScreen(), nullptr);
}

// One absent template or picture must cost just that one clone: the row is still built, its other
// parts keep their places, and the absent part is a null pointer.
TEST_F(PrepareSeabattleTest, ALayoutWithoutTheCannonIconAndAShipOfTypeFourteenBuildTheirOtherClones)
{
    // A copy, so that removing a control leaves the sample layout untouched for other tests. Entry
    // 0 is the preparation dialog, and only the direct children of its root are searched.
    NSampleWorld::SScreenLayout layout = NSampleWorld::BattleScreens()[0];
    auto& children = layout.root.children;
    children.erase(std::remove_if(children.begin(), children.end(),
                                  [](const SScreenDrawable& d) { return d.windowName == "PR_Kanonen"; }),
                   children.end());
    // Has to come before Open, because Init builds the dialog from the layout that is mounted
    // then.
    MountScreens({layout});
    CPrepareSeabattleScreen& screen = Open<CPrepareSeabattleScreen>();
    m_sink.Clear();
    screen.SetShips({&Ship(2), &Ship(14)});
    ASSERT_EQ(screen.GetRows().size(), 2u);
    for (const auto& row : screen.GetRows())
    {
        EXPECT_EQ(row->cannonIcon, nullptr) << "no template";
        ASSERT_NE(row->cannonCount, nullptr);
        EXPECT_EQ(TextOf(row->cannonCount).substr(0, 5), u"6666(");
        ASSERT_NE(row->crewIcon, nullptr);
    }
    EXPECT_NE(screen.GetRows()[0]->picture, nullptr);
    // Type 14 would need picture 15, the type plus one, which the layout does not hold.
    EXPECT_EQ(screen.GetRows()[1]->picture, nullptr) << "no PR_SchiffsTyp_15";
    // Two columns of 600 / 2 = 300: the second centre is 300 + 150 = 450, and the count's left
    // edge stands on it although the row has no picture.
    EXPECT_EQ(screen.GetRows()[1]->sailorCount->GetPosition().x, 450);
    screen.Close();
    Frame(0);
    EXPECT_TRUE(screen.GetRows().empty());
}

// ---------------------------------------------------------------------------------------------------------------
// The result screen

using SeabattleEndTest = BattleScreensTest;

TEST_F(SeabattleEndTest, TheSampleLayoutHoldsEveryControl)
{
    ExpectCompleteLayout([] { return new CSeabattleEndScreen(1); });
}

TEST_F(SeabattleEndTest, EachResultShowsItsMessageAndAnyOtherLeavesIt)
{
    struct SCase
    {
        std::int32_t result;
        std::u16string message;
    };
    // Sunk, plundered and released, taken; other values leave the message.
    const SCase cases[] = {{0, u"4471"}, {1, u"4478"}, {2, u"4476"}, {3, u"4476"}, {-1, u"4476"}};
    CSeabattleEndScreen& screen = Open<CSeabattleEndScreen>();
    EXPECT_EQ(TextOf(screen.FindControl("BE_Message")), u"");
    for (const SCase& c : cases)
    {
        screen.SetResult(c.result);
        EXPECT_EQ(screen.GetResult(), c.result) << "stored";
        EXPECT_EQ(TextOf(screen.FindControl("BE_Message")), c.message) << c.result;
    }
}

// SetShip takes the type, the crew and the cannons in that order: 4, 30 and 12 show picture 05,
// "6664(30)" and "6666(12)". With result 2 the call shows nothing, so SetResult has to come before
// SetShip.
TEST_F(SeabattleEndTest, TheShipLineShowsTheShipUnlessTheBattleIsLost)
{
    for (const std::int32_t result : {0, 2})
    {
        SCOPED_TRACE(result);
        CSeabattleEndScreen& screen = Open<CSeabattleEndScreen>();
        screen.SetResult(result);
        screen.SetShip(4, 30, 12);
        const bool line = result != 2;
        EXPECT_EQ(screen.GetShipDrawables().size(), line ? 6u : 0u);
        for (const char* name : {"BE_KanonenIcn", "BE_Besatzung_Icn", "BE_LineShip", "BE_SchiffsTyp_05"})
            EXPECT_EQ(screen.FindControl(name)->IsVisible(), line) << name;
        // The neighbouring picture, which would show if the type were used as the picture's number
        // without adding one.
        EXPECT_FALSE(screen.FindControl("BE_SchiffsTyp_04")->IsVisible());
        EXPECT_EQ(TextOf(screen.FindControl("BE_KanonenTxt")), line ? u"6666(12)" : u"");
        EXPECT_EQ(TextOf(screen.FindControl("BE_BesatzungTxt")), line ? u"6664(30)" : u"");
        // Open would otherwise destroy this screen without closing it. The frame lets its
        // drawables go before the next one is built.
        m_screen->Close();
        m_screen.reset();
        Frame(0);
    }
}

// The dialog has four slots. Wares fill them from the left, the slots left over get an empty
// frame, and wares beyond the fourth are dropped: the five of the second case give four rows and
// no empty frame.
TEST_F(SeabattleEndTest, TheGoodsFillTheirSlotsAndTheRestShowEmptyFrames)
{
    struct SCase
    {
        std::vector<std::pair<std::int32_t, std::int32_t>> goods;
        std::size_t rows;
    };
    const SCase cases[] = {{{{0, 12}, {5, 300}}, 2},
                           {{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {6, 5}}, 4},
                           {{}, 0}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.goods.size());
        CSeabattleEndScreen& screen = Open<CSeabattleEndScreen>();
        const CDrawable& frameTemplate = *screen.FindControl("BE_GoodFrame");
        // The distance from slot to slot is the frame template's width and a gap of 5. Each ware's
        // icon has a template of its own and is moved by the same step from that template's place.
        const std::int32_t step = Width(&frameTemplate) + 5;
        screen.SetGoods(c.goods, 0);
        ASSERT_EQ(screen.GetGoodsRows().size(), c.rows);
        for (std::size_t s = 0; s < c.rows; ++s)
        {
            const CSeabattleEndScreen::EndGoodsRow& row = *screen.GetGoodsRows()[s];
            const std::int32_t ware = c.goods[s].first;
            const std::string slot = std::to_string(s);
            ASSERT_TRUE(row.icon && row.amount && row.frame);
            char icon[40];
            // Wares count from 0 and icon names from 1: ware 5 in slot 1 is cloned from
            // BE_Ware_06_Icon and named BE_Ware_06_Icon_1.
            std::snprintf(icon, sizeof icon, "BE_Ware_%02d_Icon", ware + 1);
            EXPECT_EQ(row.icon->GetWindowName(), std::string(icon) + "_" + slot);
            EXPECT_EQ(row.frame->GetWindowName(), "BE_GoodFrame_" + slot);
            EXPECT_EQ(row.icon->GetPosition().x,
                      screen.FindControl(icon)->GetPosition().x + step * static_cast<std::int32_t>(s));
            EXPECT_EQ(row.frame->GetPosition().x, frameTemplate.GetPosition().x + step * static_cast<std::int32_t>(s));
            EXPECT_TRUE(row.icon->IsVisible() && row.amount->IsVisible() && row.frame->IsVisible());
            EXPECT_EQ(TextOf(row.amount), U(std::to_string(c.goods[s].second)));
            EXPECT_NE(dynamic_cast<const CColorStatic*>(row.frame)->GetColor(), CSeabattleEndScreen::EmptyFrameColour);
        }
        // Filled and empty slots add up to four. The rows never exceed four in the cases, so the
        // unsigned subtraction cannot wrap.
        ASSERT_EQ(screen.GetEmptyFrames().size(), 4 - c.rows);
        for (std::size_t e = 0; e < screen.GetEmptyFrames().size(); ++e)
        {
            const CDrawable* frame = screen.GetEmptyFrames()[e];
            const auto slot = static_cast<std::int32_t>(c.rows + e);
            EXPECT_EQ(frame->GetWindowName(), "BE_GoodFrame_" + std::to_string(slot));
            EXPECT_EQ(frame->GetPosition().x, frameTemplate.GetPosition().x + step * slot);
            EXPECT_EQ(dynamic_cast<const CColorStatic*>(frame)->GetColor(), 0x28000000u);
        }
        EXPECT_TRUE(screen.FindControl("BE_LineGoods")->IsVisible());
        m_screen->Close();
        m_screen.reset();
        Frame(0);
    }
}

// The second argument of SetGoods is the number of captured barrels: 0 hides the line, 3 shows it
// with the number and the barrel's picture tag as a single argument. The second call also shows
// that the rows are rebuilt, not added to, as one row is left and not two.
TEST_F(SeabattleEndTest, TheBarrelLineShowsOnlyForCapturedBarrels)
{
    CSeabattleEndScreen& screen = Open<CSeabattleEndScreen>();
    screen.SetGoods({{0, 1}}, 0);
    EXPECT_FALSE(screen.FindControl("BE_AddWaren")->IsVisible());
    screen.SetGoods({{0, 1}}, 3);
    EXPECT_TRUE(screen.FindControl("BE_AddWaren")->IsVisible());
    EXPECT_EQ(TextOf(screen.FindControl("BE_AddWaren")), u"4469(3 <g:INTEXT_BARREL_800x600.screen>)");
    EXPECT_EQ(screen.GetGoodsRows().size(), 1u) << "the old rows replaced";
}

TEST_F(SeabattleEndTest, TheMoneyLineShowsOnlyMoneyTaken)
{
    CSeabattleEndScreen& screen = Open<CSeabattleEndScreen>();
    EXPECT_FALSE(screen.FindControl("BE_GeldTxt")->IsVisible()) << "hidden until money is given";
    screen.SetMoney(6950);
    EXPECT_TRUE(screen.FindControl("BE_GeldTxt")->IsVisible());
    // The amount is worded in two steps: first by text 5368, and the result then goes into text
    // 4470 as its argument.
    EXPECT_EQ(TextOf(screen.FindControl("BE_GeldTxt")), u"4470(5368(6950))");
    screen.SetMoney(0);
    EXPECT_FALSE(screen.FindControl("BE_GeldTxt")->IsVisible()) << "nothing taken, no line";
}

// A part that stands alone is moved towards the middle. Goods without a ship go up by 25, a ship
// without goods goes down by 35, and in both cases the first frame moves down by 15 and the second
// becomes 30 shorter. With both parts shown nothing moves.
TEST_F(SeabattleEndTest, TheFinalLayoutMovesWhatStandsAloneOnce)
{
    struct SCase
    {
        const char* what;
        bool ship;
        bool goods;
        std::int32_t goodsDy;
        std::int32_t shipDy;
        bool frames;
    };
    const SCase cases[] = {{"goods only", false, true, -25, 0, true},
                           {"ship line only", true, false, 0, 35, true},
                           {"both", true, true, 0, 0, false}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        CSeabattleEndScreen& screen = Open<CSeabattleEndScreen>();
        // Result 2 makes the SetShip below show nothing, which is how the case without a ship line
        // comes about. Set after SetShip, it would come too late.
        screen.SetResult(c.ship ? 0 : 2);
        screen.SetShip(1, 10, 4);
        if (c.goods)
            screen.SetGoods({{2, 7}}, 5);
        screen.SetMoney(40);
        // Looks the control up and reads its place at each call, so the same lambda gives the
        // values before and after the layout.
        const auto y = [&](const char* name) { return screen.FindControl(name)->GetPosition().y; };
        const std::int32_t lineGoods = y("BE_LineGoods");
        const std::int32_t barrels = y("BE_AddWaren");
        const std::int32_t money = y("BE_GeldTxt");
        const std::int32_t cannons = y("BE_KanonenTxt");
        const std::int32_t frame1 = y("BE_Frame1");
        const std::int32_t frame2Height = Height(screen.FindControl("BE_Frame2"));
        // The clones are placed before the layout is made, so they have to be moved along with
        // their templates. The 0 stands for a case without goods and is not compared.
        const std::int32_t icon = c.goods ? screen.GetGoodsRows()[0]->icon->GetPosition().y : 0;
        // The moves are relative, so a second run would add them again, for example -50 in place
        // of -25. The same expectations after both calls show that only the first one moves
        // anything.
        for (int call = 0; call < 2; ++call)
        {
            SCOPED_TRACE(call);
            screen.FinalLayout();
            EXPECT_TRUE(screen.IsLaidOut());
            if (c.goods)
            {
                EXPECT_EQ(y("BE_LineGoods"), lineGoods + c.goodsDy);
                EXPECT_EQ(y("BE_AddWaren"), barrels + c.goodsDy);
                EXPECT_EQ(y("BE_GeldTxt"), money + c.goodsDy) << "the money line stays under the goods";
                EXPECT_EQ(screen.GetGoodsRows()[0]->icon->GetPosition().y, icon + c.goodsDy);
            }
            EXPECT_EQ(y("BE_KanonenTxt"), cannons + c.shipDy);
            EXPECT_EQ(y("BE_Frame1"), frame1 + (c.frames ? 15 : 0));
            EXPECT_EQ(Height(screen.FindControl("BE_Frame2")), frame2Height - (c.frames ? 30 : 0));
        }
        m_screen->Close();
        m_screen.reset();
        Frame(0);
    }
}

TEST_F(SeabattleEndTest, TheOkButtonEmitsClosed)
{
    CSeabattleEndScreen& screen = Open<CSeabattleEndScreen>();
    screen.ConnectClosed(m_slots.Slot("closed"));
    ClickOn(*screen.FindControl("BE_Ok"));
    EXPECT_EQ(m_slots.Take(), std::vector<std::string>{"closed"});
}

// ---------------------------------------------------------------------------------------------------------------
// The ship choice list

using ShipListTest = BattleScreensTest;

TEST_F(ShipListTest, TheSampleLayoutHoldsEveryControl)
{
    ExpectCompleteLayout([] { return new CSchiffsListeScreen(1); });
}

// The convoy's order 0, 12, 13 becomes 13, 0, 12 in the list, so a row's index is not the ship's
// place in the convoy. Code that needs the ship has to ask the row or GetShips.
TEST_F(ShipListTest, TheRowsStandByListRankHighestFirstWithTheirClones)
{
    const std::uint16_t convoy = Convoy({0, 12, 13});
    CSchiffsListeScreen& list = Open<CSchiffsListeScreen>();
    list.SetKonvoi(convoy, World::GetKonvoi(convoy));
    ASSERT_EQ(list.GetRows().size(), 3u);
    std::vector<std::uint8_t> types;
    for (const auto& row : list.GetRows())
        types.push_back(row->ship->type);
    EXPECT_EQ(types, (std::vector<std::uint8_t>{13, 0, 12}));
    for (std::size_t r = 0; r < 3; ++r)
    {
        const CSchiffsListeScreen::ShipListRow& row = *list.GetRows()[r];
        // The clone number follows the row and not the ship: it starts at 43707 and is part of the
        // name of each clone. The first row, of type 13, has the picture
        // Schiff_43707_S0000_Schif_SchiffsTyp_14.
        const auto id = static_cast<int>(43707 + r);
        EXPECT_EQ(row.cloneId, id);
        ASSERT_NE(row.parts[CSchiffsListeScreen::PartName], nullptr);
        EXPECT_EQ(row.parts[CSchiffsListeScreen::PartName]->GetWindowName(),
                  "Schiff_" + std::to_string(id) + "_SL_Schiff_Name");
        char picture[64];
        std::snprintf(picture, sizeof picture, "Schiff_%d_S0000_Schif_SchiffsTyp_%02d", id, row.ship->type + 1);
        EXPECT_EQ(row.parts[CSchiffsListeScreen::PartPicture]->GetWindowName(), picture);
        const std::int32_t y = list.FindControl("SL_Schiff_Name")->GetPosition().y +
                               static_cast<std::int32_t>(r) * list.GetRowPitch();
        EXPECT_EQ(row.parts[CSchiffsListeScreen::PartName]->GetPosition().y, y);
        // A row carries three backgrounds in one place, of which the normal one alone is visible
        // until the mouse meets the row.
        EXPECT_TRUE(row.parts[CSchiffsListeScreen::PartBackground]->IsVisible());
        EXPECT_FALSE(row.parts[CSchiffsListeScreen::PartHover]->IsVisible());
        EXPECT_FALSE(row.parts[CSchiffsListeScreen::PartPressed]->IsVisible());
    }
    EXPECT_EQ(list.GetRowPitch(), 50);
}

TEST_F(ShipListTest, TheSailorsCannonsSpeedAndConditionOfEachRow)
{
    struct SCase
    {
        const char* what;
        std::vector<std::uint8_t> types;
        std::uint16_t crew;
        std::int32_t cannons;
        // Of the rows in list order.
        std::vector<std::u16string> sailors;
        std::vector<std::u16string> guns;
        std::vector<std::u16string> speeds;
        std::vector<std::u16string> turning;
    };
    // The ship of type 9 stands above type 0, so its values come first. For the crew given, type 9
    // shows 4 fewer and type 0 shows 14 fewer: 30 gives 26 and 16, 10 gives 6 and -4, with no
    // floor at zero. Upwards there is a limit: type 0 stops at 30 sailors and 8 cannons, and type
    // 12 shows 0 of both.
    const SCase cases[] = {
        {"30 sailors over types 0 and 9", {0, 9}, 30, 20, {u"6664(26)", u"6664(16)"}, {u"6666(20)", u"6666(8)"},
         {u"14", u"10"}, {u"70", u"100"}},
        {"below the base shown as it is", {0, 9}, 10, 0, {u"6664(6)", u"6664(-4)"}, {u"6666(0)", u"6666(0)"},
         {u"14", u"10"}, {u"70", u"100"}},
        {"capped at the maximum", {0}, 500, 100, {u"6664(30)"}, {u"6666(8)"}, {u"10"}, {u"100"}},
        {"type 12", {12}, 50, 20, {u"6664(0)"}, {u"6666(0)"}, {u"4"}, {u"0"}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The rows point at ship records, so the world may be reset only after the list of the
        // previous case was closed, as the end of the loop does.
        World::Reset();
        const std::uint16_t convoy = Convoy(c.types, c.crew, c.cannons);
        CSchiffsListeScreen& list = Open<CSchiffsListeScreen>();
        list.SetKonvoi(convoy, World::GetKonvoi(convoy));
        ASSERT_EQ(list.GetRows().size(), c.types.size());
        for (std::size_t r = 0; r < c.types.size(); ++r)
        {
            const auto& parts = list.GetRows()[r]->parts;
            EXPECT_EQ(TextOf(parts[CSchiffsListeScreen::PartSailors]), c.sailors[r]) << r;
            EXPECT_EQ(TextOf(parts[CSchiffsListeScreen::PartCannons]), c.guns[r]) << r;
            EXPECT_EQ(TextOf(parts[CSchiffsListeScreen::PartSpeed]), c.speeds[r]) << r;
            EXPECT_EQ(TextOf(parts[CSchiffsListeScreen::PartManoeuvrability]), c.turning[r]) << r;
        }
        m_screen->Close();
        m_screen.reset();
        Frame(0);
    }
}

// The bar shows hull * 100 / full hull, so 100 of 200 gives 50. A full hull of 0 gives 0 in place
// of a division by zero.
TEST_F(ShipListTest, TheConditionBarShowsTheHullsShareAndZeroForARecordWithoutAFullHull)
{
    struct SCase
    {
        std::int32_t hull;
        std::int32_t full;
        std::int32_t shown;
    };
    // The records keep whole hull points above the lower 16 bits, hence the shifts. In the last
    // case 0x7FFF0000 times 100 is about 215 billion, far beyond 32 bits, and still has to come
    // out as 100.
    const SCase cases[] = {{200 << 16, 200 << 16, 100},
                           {100 << 16, 200 << 16, 50},
                           {100 << 16, 0, 0},
                           // A hull above the table's values: the product in 64 bits.
                           {0x7FFF0000, 0x7FFF0000, 100}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.full);
        World::Reset();
        const std::uint16_t convoy = Convoy({3});
        // The convoy has a single ship, so its first ship is the one the row shows. The values are
        // changed before SetKonvoi reads them.
        CSchiff& ship = *World::GetSchiff(World::GetKonvoi(convoy)->firstShip);
        ship.hull = c.hull;
        ship.maxHull = c.full;
        CSchiffsListeScreen& list = Open<CSchiffsListeScreen>();
        list.SetKonvoi(convoy, World::GetKonvoi(convoy));
        ASSERT_EQ(list.GetRows().size(), 1u) << "a one-ship convoy gives its row";
        const auto* bar = dynamic_cast<const CKonvoiZustand*>(list.GetRows()[0]->parts[CSchiffsListeScreen::PartCondition]);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->GetValue(), c.shown);
        EXPECT_EQ(bar->GetMaximum(), 100);
        m_screen->Close();
        m_screen.reset();
        Frame(0);
    }
}

TEST_F(ShipListTest, TheBackgroundFitsTheRowsWithAndWithoutTheCloseButton)
{
    // The sample backgrounds: 07 is 140 high, each next one 70 more; rows of 50 from y 40; the close button 30.
    struct SCase
    {
        std::size_t ships;
        bool close;
        const char* background;
    };
    // One row ends at 40 + 50 = 90 and fits 140. With the button's 30 and the 25 kept under it 145
    // is needed, so 06 with 210 is taken. Two rows end at 140 exactly, which is already too much
    // for 07. Six rows end at 340 and need 395 with the button: 04 with 350 is too low, 03 with
    // 420 fits.
    const SCase cases[] = {{1, false, "S0000_Background_07"}, {1, true, "S0000_Background_06"},
                           {2, false, "S0000_Background_06"}, {3, false, "S0000_Background_06"},
                           {3, true, "S0000_Background_05"},  {6, true, "S0000_Background_03"},
                           {30, false, "S0000_Background_01"}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.ships) + (c.close ? " with the close button" : ""));
        World::Reset();
        // Count and value in parentheses: as many ships of type 2 as the case asks for.
        const std::uint16_t convoy = Convoy(std::vector<std::uint8_t>(c.ships, 2));
        CSchiffsListeScreen& list = Open<CSchiffsListeScreen>();
        list.SetKonvoi(convoy, World::GetKonvoi(convoy));
        list.ShowCloseButton(c.close);
        ASSERT_EQ(list.GetRows().size(), c.ships);
        ASSERT_NE(list.GetBackground(), nullptr);
        EXPECT_EQ(list.GetBackground()->GetWindowName(), c.background);
        EXPECT_TRUE(list.GetBackground()->IsVisible());
        // The choice is made again when the close button is switched on, so the background picked
        // by SetKonvoi has to be hidden once a larger one replaces it.
        for (int k = 1; k <= 7; ++k)
        {
            const std::string name = "S0000_Background_0" + std::to_string(k);
            EXPECT_EQ(list.FindControl(name)->IsVisible(), name == c.background) << name;
        }
        const std::int32_t height = Height(list.GetBackground());
        // The screen takes over the size of the chosen background, and the button's place is
        // counted from that height.
        EXPECT_EQ(Height(list.GetScreen()), height);
        EXPECT_EQ(Width(list.GetScreen()), Width(list.GetBackground()));
        const CDrawable* close = list.FindControl("SL_Close");
        EXPECT_EQ(close->IsVisible(), c.close);
        // Holds for a hidden button too: it is placed 25 above the lower edge whether or not it is
        // shown.
        EXPECT_EQ(close->GetPosition().y, height - Height(close) - 25);
        if (c.ships == 30)
        {
            // When even the largest background, 560 high, is too low, the list is neither cut nor
            // scrolled: the thirtieth row starts near 40 + 29 * 50 = 1490.
            const CDrawable* last = list.GetRows().back()->parts[CSchiffsListeScreen::PartBackground];
            EXPECT_GT(last->GetPosition().y, height) << "the rows run past the largest background";
        }
        m_screen->Close();
        m_screen.reset();
        Frame(0);
    }
}

// A choice needs the press and the release over the same row. The pressed row is remembered
// between the two, and a press outside the rows does not clear it.
TEST_F(ShipListTest, AReleaseOverThePressedRowChoosesItsShip)
{
    const std::uint16_t convoy = Convoy({1, 2, 3});
    CSchiffsListeScreen& list = Open<CSchiffsListeScreen>();
    list.SetKonvoi(convoy, World::GetKonvoi(convoy));
    list.ConnectShipChosen(m_slots.Slot1<std::int32_t>("chosen"));
    list.Show();
    // The rows become reachable for the pointer with a frame, so mouse moves before it would meet
    // nothing.
    Frame();
    // Reads the row's place at each call from its normal background, whose rectangle is of use
    // even while the hover background is shown instead.
    const auto middle = [&](std::size_t r) { return Middle(*list.GetRows()[r]->parts[CSchiffsListeScreen::PartBackground]); };
    const std::vector<std::uint16_t> ships = list.GetShips();
    ASSERT_EQ(ships.size(), 3u);

    // Hover: the row's hover background, and back.
    MoveMouse(middle(1));
    EXPECT_EQ(list.GetHoveredRow(), 1);
    EXPECT_TRUE(list.GetRows()[1]->parts[CSchiffsListeScreen::PartHover]->IsVisible());
    EXPECT_FALSE(list.GetRows()[1]->parts[CSchiffsListeScreen::PartBackground]->IsVisible());
    MoveMouse(middle(2));
    EXPECT_EQ(list.GetHoveredRow(), 2);
    EXPECT_FALSE(list.GetRows()[1]->parts[CSchiffsListeScreen::PartHover]->IsVisible());
    EXPECT_TRUE(list.GetRows()[1]->parts[CSchiffsListeScreen::PartBackground]->IsVisible());

    // Pressed over row 0, released over row 1: nothing.
    Press(middle(0));
    EXPECT_EQ(list.GetPressedRow(), 0);
    MoveMouse(middle(1));
    Release(middle(1));
    EXPECT_TRUE(m_slots.Take().empty());

    // Pressed over row 2, pressed again outside the rows, released over row 2: row 2.
    Press(middle(2));
    // The point lies above the first row, which starts at y 40. This release chooses nothing, and
    // the log compared at the end proves it, as it holds the last release's line only.
    Release(CScreenPoint(5, 5));
    Press(CScreenPoint(5, 5));
    EXPECT_EQ(list.GetPressedRow(), 2) << "kept by a press outside the rows";
    MoveMouse(middle(2));
    Release(middle(2));
    EXPECT_EQ(m_slots.Take(), std::vector<std::string>{"chosen " + std::to_string(ships[2])});
}

TEST_F(ShipListTest, ADoubleClickChoosesNothingAndTheCloseButtonChoosesNoShip)
{
    const std::uint16_t convoy = Convoy({1, 2});
    CSchiffsListeScreen& list = Open<CSchiffsListeScreen>();
    list.SetKonvoi(convoy, World::GetKonvoi(convoy));
    list.ShowCloseButton(true);
    list.ConnectShipChosen(m_slots.Slot1<std::int32_t>("chosen"));
    const CScreenPoint row = Middle(*list.GetRows()[0]->parts[CSchiffsListeScreen::PartBackground]);
    // Handed straight to the filter with a point in the middle of row 0, so the missing choice
    // comes from the kind of message and not from its place. The filter's false leaves the message
    // to others.
    CMouseMessage twice(MSG_DOUBLECLICK, 1, static_cast<std::int16_t>(row.x), static_cast<std::int16_t>(row.y), 0, 0,
                        0, 1);
    EXPECT_FALSE(list.FilterMessage(g_pApplication, twice));
    EXPECT_TRUE(m_slots.Take().empty());
    ClickOn(*list.FindControl("SL_Close"));
    // The close button uses the same signal as a row, with -1 for no ship. A listener has to test
    // for it before it uses the value as an index.
    EXPECT_EQ(m_slots.Take(), std::vector<std::string>{"chosen -1"});
}

// The list sees the mouse through a message filter that can outlive its rows if Close forgets it.
// The controller object is still alive here, so a filter left behind would answer the click below
// from rows that no longer exist.
TEST_F(ShipListTest, CloseRemovesTheFilterBeforeTheRows)
{
    const std::uint16_t convoy = Convoy({1, 2});
    CSchiffsListeScreen& list = Open<CSchiffsListeScreen>();
    list.SetKonvoi(convoy, World::GetKonvoi(convoy));
    list.ConnectShipChosen(m_slots.Slot1<std::int32_t>("chosen"));
    // Taken before Close, as there is no row to ask for its place afterwards.
    const CScreenPoint row = Middle(*list.GetRows()[0]->parts[CSchiffsListeScreen::PartBackground]);
    list.Close();
    Frame(0);
    EXPECT_TRUE(list.GetRows().empty());
    Press(row);
    Release(row);
    EXPECT_TRUE(m_slots.Take().empty()) << "no filter left";
}

// ---------------------------------------------------------------------------------------------------------------
// The cannon bars

class CannonBarsTest : public BattleScreensTest
{
protected:
    // A town battle: the ships of the sides in slot order, then an empty slot and one more gun.
    SeaBattle& TownBattle(const std::vector<std::uint8_t>& sides, bool gunAfterGap = true)
    {
        // Passed to the world's table as a raw pointer. The returned reference is good until the
        // battle is deleted from that table or the world is reset.
        auto* battle = new SeaBattle();
        const std::uint16_t slot = World::StoreBattle(battle, BATTLE_KIND_SEA);
        // Set before the ships are placed, because Place hands this index to each battle ship it
        // makes.
        battle->battleIndex = slot;
        battle->town = 0;
        std::size_t s = 0;
        for (; s < sides.size(); ++s)
            Place(*battle, s, sides[s]);
        // s has stopped at the first free slot, so this gun stands one further on with an empty
        // slot before it. For five sides that is slot 6 behind the gap at 5.
        if (gunAfterGap)
            Place(*battle, s + 1, 1);
        return *battle;
    }
    // Makes the whole chain for one slot: a world record, of type 13 for side 1 and type 2 for the
    // others, a convoy around it, and the battle ship that refers to both by index.
    void Place(SeaBattle& battle, std::size_t slot, std::uint8_t side)
    {
        const std::uint16_t ship = IndexOf(Ship(side == 1 ? 13 : 2));
        // A battle ship needs its convoy.
        const std::uint16_t convoy = World::AddKonvoi(500, 500, World::None8, side, ship, CONVOY_PLAYER);
        auto* b = new BattleShip(static_cast<std::uint8_t>(slot), ship, battle.battleIndex, convoy);
        b->side = side;
        battle.ships[slot] = b;
    }
    // The bars take the hull from the world record and not from the battle ship, so the tests
    // change a gun's condition through this reference.
    CSchiff& RecordOf(const SeaBattle& battle, std::size_t slot)
    {
        return *World::GetSchiff(static_cast<std::uint16_t>(battle.ships[slot]->shipIndex));
    }
    // Where the test's view shows the battle ships: by slot.
    CTownBattleCanonInfoScreen::TBattleToScreen Places()
    {
        // Captures the fixture and not the values, so a new m_y takes effect at the next Update.
        // Slot 0 stands at x 400, slot 1 at 500.
        return [this](const BattleShip& ship, float& x, float& y)
        {
            x = m_x + 100.0f * ship.slot;
            y = m_y;
        };
    }
    float m_x = 400.0f;
    float m_y = 300.0f;
};

// The scan takes guns of side 1 and ends at the first empty slot, so the gun in slot 6 has no bar.
// Setting the same battle again and adding a gun that has a bar already change nothing.
TEST_F(CannonBarsTest, OneBarForEachGunOfSideOneBeforeTheFirstEmptySlot)
{
    SeaBattle& battle = TownBattle({0, 1, 1, 0, 1});
    CTownBattleCanonInfoScreen& info = Open<CTownBattleCanonInfoScreen>();
    EXPECT_EQ(info.GetScreen()->GetWindowName(), "TownBattleCanonInfo");
    EXPECT_EQ(info.GetScreen()->GetClassName(), "CScreen");
    EXPECT_EQ(Width(info.GetScreen()), 1000);
    EXPECT_EQ(Height(info.GetScreen()), 1000);
    info.SetBattle(battle.battleIndex);
    info.SetBattle(battle.battleIndex);
    info.AddBar(*battle.ships[1]);
    ASSERT_EQ(info.GetBars().size(), 3u) << "slots 1, 2 and 4; not the gun after the gap";
    // Numbered by the slot in the battle and not by the place in the list, so there is no 03: slot
    // 3 belongs to side 0.
    const char* names[] = {"Kanonenprogressbar_01", "Kanonenprogressbar_02", "Kanonenprogressbar_04"};
    for (std::size_t k = 0; k < 3; ++k)
    {
        const CKonvoiZustand* bar = info.GetBars()[k]->bar;
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->GetWindowName(), names[k]);
        EXPECT_EQ(Width(bar), 40);
        EXPECT_EQ(Height(bar), 7);
        EXPECT_EQ(bar->GetVertical(), 0u);
        EXPECT_EQ(bar->GetMaximum(), 100);
        EXPECT_EQ(bar->GetStyle(), 3u);
        // Maps the list's places 0, 1 and 2 to the slots 1, 2 and 4.
        EXPECT_EQ(info.FindBar(battle.ships[k == 2 ? 4 : k + 1]), info.GetBars()[k].get());
    }
    EXPECT_EQ(info.FindBar(battle.ships[0]), nullptr);
    EXPECT_EQ(info.FindBar(battle.ships[6]), nullptr) << "after the empty slot";
}

TEST_F(CannonBarsTest, EachBarShowsItsGunsConditionAndGoesForGoodWithTheGun)
{
    SeaBattle& battle = TownBattle({1, 1}, false);
    RecordOf(battle, 1).hull = RecordOf(battle, 1).maxHull / 2;
    CTownBattleCanonInfoScreen& info = Open<CTownBattleCanonInfoScreen>();
    info.SetBattle(battle.battleIndex);
    info.Update(1.0f, Places());
    ASSERT_EQ(info.GetBars().size(), 2u);
    EXPECT_EQ(info.GetBars()[0]->bar->GetValue(), 100);
    EXPECT_EQ(info.GetBars()[1]->bar->GetValue(), 50);

    // Kept because the entry gives up its pointer during the Update. The drawable itself can be
    // read until the next Frame, which destroys it; the name is copied for the checks after that.
    CKonvoiZustand* bar = info.GetBars()[0]->bar;
    const std::string name = bar->GetWindowName();
    RecordOf(battle, 0).hull = 0;
    info.Update(1.0f, Places());
    EXPECT_EQ(bar->GetValue(), 0) << "set to 0 before it goes";
    // The entry stays in the list with both pointers null, so the second gun keeps its index 1.
    // Code that walks the bars has to expect such entries.
    EXPECT_EQ(info.GetBars()[0]->bar, nullptr);
    EXPECT_EQ(info.GetBars()[0]->ship, nullptr);
    Frame(0);
    EXPECT_EQ(ChildNames(info.GetScreen()).count(name), 0u) << "destroyed";
    // A full hull again must not revive the bar: an entry that was emptied is passed over from
    // then on.
    RecordOf(battle, 0).hull = RecordOf(battle, 0).maxHull;
    info.Update(1.0f, Places());
    EXPECT_EQ(info.GetBars()[0]->bar, nullptr) << "never comes back";
    EXPECT_EQ(ChildNames(info.GetScreen()).count(name), 0u);
    EXPECT_NE(info.GetBars()[1]->bar, nullptr);
}

TEST_F(CannonBarsTest, TheBarStandsAboveItsGunByTheZoom)
{
    struct SCase
    {
        float zoom;
        float gunY;
        std::int32_t left;
        std::int32_t top;
    };
    // 100 / z above the gun, centred on it: left 20 pixels left of it, top half the bar's 7 above the centre.
    const SCase cases[] = {{2.0f, 300.0f, 380, 246}, {1.5f, 400.0f, 380, 329}, {1.0f, 300.0f, 380, 196}};
    SeaBattle& battle = TownBattle({1}, false);
    CTownBattleCanonInfoScreen& info = Open<CTownBattleCanonInfoScreen>();
    info.SetBattle(battle.battleIndex);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.zoom);
        m_y = c.gunY;
        info.Update(c.zoom, Places());
        const CKonvoiZustand* bar = info.GetBars()[0]->bar;
        EXPECT_EQ(bar->GetPosition().x, c.left);
        EXPECT_EQ(bar->GetPosition().y, c.top);
    }
    // A view that has not set its zoom: the bar keeps its place and still shows the hull.
    RecordOf(battle, 0).hull = RecordOf(battle, 0).maxHull / 4;
    m_y = 100.0f;
    info.Update(0.0f, Places());
    EXPECT_EQ(info.GetBars()[0]->bar->GetPosition().y, 196);
    EXPECT_EQ(info.GetBars()[0]->bar->GetValue(), 25);
    info.Update(-1.0f, Places());
    EXPECT_EQ(info.GetBars()[0]->bar->GetPosition().y, 196);
}

// The bar goes when the hull is 0, not when the full hull is. Here the hull itself is still there,
// so the bar stays, and its share is given as 0 without a division.
TEST_F(CannonBarsTest, AGunRecordWithoutAFullHullShowsZero)
{
    SeaBattle& battle = TownBattle({1}, false);
    RecordOf(battle, 0).maxHull = 0;
    CTownBattleCanonInfoScreen& info = Open<CTownBattleCanonInfoScreen>();
    info.SetBattle(battle.battleIndex);
    info.Update(1.0f, Places());
    ASSERT_NE(info.GetBars()[0]->bar, nullptr) << "the gun still stands";
    EXPECT_EQ(info.GetBars()[0]->bar->GetValue(), 0);
}

TEST_F(CannonBarsTest, AfterTheBattleLeftTheTableTheUpdateDoesNothingAndCloseFreesEveryEntry)
{
    SeaBattle& battle = TownBattle({1, 1}, false);
    CTownBattleCanonInfoScreen& info = Open<CTownBattleCanonInfoScreen>();
    info.SetBattle(battle.battleIndex);
    info.Update(1.0f, Places());
    const CScreenPoint at = info.GetBars()[0]->bar->GetPosition();
    // The screen keeps the index and its entries but no longer finds a battle under it. From here
    // on the reference named battle must not be used.
    World::DeleteBattle(battle.battleIndex);
    // Moves the place the view would report, so an Update that still placed bars would be seen in
    // the comparison below.
    m_y = 10.0f;
    info.Update(1.0f, Places());
    EXPECT_EQ(info.GetBars()[0]->bar->GetPosition().y, at.y);
    // Close has to free the entries from its own list, as the battle whose guns they were made for
    // is no longer in the table.
    info.Close();
    EXPECT_TRUE(info.GetBars().empty());
    EXPECT_EQ(info.GetScreen(), nullptr);
}
} // namespace
