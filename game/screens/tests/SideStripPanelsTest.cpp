// The side strip's panels over the sample world's layouts, headless: the convoy panel's figures, morale, fill
// gauge and provisions, its ship modes and ammunition buttons, the enemy panels of the battle slots, the ship list's
// order and columns, the goods list's icons, the minimap panel's clip fade over the video plug-in's fake image, and
// every panel over a layout that lacks each of its controls in turn.

#include "ScreenTestKit.h"

#include "Button.h"
#include "ControlRecords.h"
#include "DynamicImg.h"
#include "Konvoi.h"
#include "KonvoiZustand.h"
#include "Minimap.h"
#include "NamedObjectRegistry.h"
#include "Resource.h"
#include "Schiff.h"
#include "SchiffListeSchiff.h"
#include "ScreenWriter.h"
#include "SidemenuKonvoiScreen.h"
#include "SidemenuMinimapScreen.h"
#include "SidemenuSchiffslisteScreen.h"
#include "SidemenuWarenlisteScreen.h"
#include "Static.h"
#include "TextBox.h"
#include "TextFormatting.h"
#include "VideoFakes.h"
#include "VideoQVM.h"
#include "World.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace NK2dLib;
using NScreenKit::Plain;

namespace
{
// Widens each byte to one UTF-16 unit without decoding, so it is right for plain ASCII alone. The
// decimal digits from std::to_string, its use here, are that.
std::u16string U(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// Base fixture of the tests below. It holds at most one convoy panel, and the list, clip and
// minimap fixtures derive from it: their SetUp runs this one first and their TearDown runs it
// last, so their own panels are closed while the world and the window manager still stand.
class SideStripPanelsTest : public ScreenTestKit
{
protected:
    void SetUp() override
    {
        ScreenTestKit::SetUp();
        World::Reset();
        // An entry with a second number is a text that takes an argument. The tests then see such
        // a text as its id with the argument in brackets, as in 6666(50), and a plain one as its
        // id alone.
        LoadTexts({{5043}, {5044}, {5045}, {5048, 1}, {6664, 1}, {6666, 1}});
        MountSampleWorld();
    }
    void TearDown() override
    {
        // The panel goes before the world is reset and before the kit's own teardown, the reverse
        // of the order in which SetUp and the test built them.
        m_panel.reset();
        Frame(0);
        World::Reset();
        ScreenTestKit::TearDown();
    }

    // The mode picks the layout: 0 the convoy, 1 an own ship in a convoy, 2 an own ship in a sea
    // battle, 3 an enemy ship in a sea battle. A slot of 0 or more is for the enemy panels, whose
    // controls then carry the slot as a prefix; -1 leaves the names as the layout has them.
    CSidemenuKonvoiScreen& Panel(std::int32_t mode, std::int32_t slot = -1)
    {
        if (m_panel)
            m_panel->Close();
        // Replacing the pointer destroys the panel before it, so a reference from an earlier call
        // must not be used after the next one.
        m_panel = std::make_unique<CSidemenuKonvoiScreen>();
        m_panel->InitEx(mode, slot, nullptr);
        EXPECT_NE(m_panel->GetScreen(), nullptr) << mode;
        Frame(0);
        return *m_panel;
    }
    // Gives null both for a name that no drawable has and for a drawable of another class, because
    // the cast is checked at run time. Callers that use the result directly rely on the sample
    // layout holding that name with that type.
    template <class T = CTextBox> T* Control(const std::string& name) const
    {
        return dynamic_cast<T*>(g_pWindowManager->FindDrawable(name));
    }
    std::u16string TextOf(const std::string& name) const
    {
        const CTextBox* box = Control(name);
        // A missing box is reported as a failure but does not end the test: the empty text
        // returned below lets the remaining comparisons run.
        EXPECT_NE(box, nullptr) << name;
        return box ? box->GetText() : u"";
    }
    // A convoy of the world with one ship of the type, carrying what the test gives it.
    CKonvoi& Convoy(std::uint8_t type = 3)
    {
        const std::uint16_t ship = World::AddSchiff(0, 255, type);
        const std::uint16_t index = World::AddKonvoi(100, 100, 255, 255, 0xFFFF, CONVOY_AI_TRADER);
        // This refers to the world's own record, not to a copy. A test writes the fields it needs
        // and the panel shows them at its next UpdateConvoy.
        CKonvoi& convoy = *World::GetLiveKonvoi(index);
        convoy.AddSchiff(ship);
        return convoy;
    }
    // Element 0 stands for the icon SM_Moral_1, element 2 for SM_Moral_3, so an icon's number is
    // its place plus one.
    std::vector<bool> MoraleShown() const
    {
        std::vector<bool> shown;
        for (int i = 1; i <= 3; ++i)
            shown.push_back(Control<CDrawable>("SM_Moral_" + std::to_string(i))->IsVisible());
        return shown;
    }

    // Empty until a test calls Panel; tests that work with another kind of panel leave it so.
    std::unique_ptr<CSidemenuKonvoiScreen> m_panel;
};

TEST_F(SideStripPanelsTest, TheConvoyPanelShowsTheConvoysFigures)
{
    CSidemenuKonvoiScreen& panel = Panel(0);
    CKonvoi& convoy = Convoy();
    convoy.crew = 37;
    convoy.weapons[CKonvoi::CannonKind] = 14;
    // The load is shown in whole thousands by integer division: 2999 / 1000 gives 2, where
    // rounding would give 3.
    convoy.load = 2999;
    convoy.capacity = 10000;
    // 12000 lies above the display's limit of 9999. The three ammunition kinds sit in weapons 2 to
    // 4, and a count of 0 must appear as a figure, not as an empty box.
    convoy.weapons[4] = 12000;
    convoy.weapons[2] = 5;
    convoy.weapons[3] = 0;
    convoy.flagNation = 2;
    // Guards the speed comparison below: the expected text is taken from the same getter, so a
    // convoy standing at 0 would make that check say little.
    ASSERT_GT(convoy.GetDisplaySpeed(), 0);
    panel.UpdateConvoy(convoy);

    EXPECT_EQ(TextOf("SM_Konvoi_Besatzung"), u"37");
    EXPECT_EQ(TextOf("SM_Konvoi_Kanonen"), u"14");
    EXPECT_EQ(TextOf("SM_Konvoi_Speed"), U(std::to_string(convoy.GetDisplaySpeed())));
    EXPECT_EQ(TextOf("S0000_SM_Konvoi_Ladung_Txt"), u"2") << "thousandths, cut";
    EXPECT_EQ(TextOf("SM_ESchiff_Seeschlacht_Kettenkugeln_Txt"), u"9999") << "capped";
    EXPECT_EQ(TextOf("SM_ESchiff_Seeschlacht_Normalkugeln_Txt"), u"5");
    EXPECT_EQ(TextOf("SM_ESchiff_Seeschlacht_Streukugeln_Txt"), u"0");
    CAnimation& flag = Control<CStatic>("SMEK_Nation")->GetAnimation();
    // The flag is an animation with one frame per nation. It must be paused, or the frame chosen
    // from flagNation would run on to another nation's flag.
    EXPECT_TRUE(flag.GetController().IsPaused());
    EXPECT_EQ(flag.GetCurrentFrame(), 2) << "the nation's frame";
    // The morale icons carry their level's name in text 5048.
    EXPECT_EQ(*Control<CDrawable>("SM_Moral_1")->GetTooltipText(), u"5048(5045)");
    // The text ids run against the icon numbers: the first icon names 5045 and the third 5043.
    EXPECT_EQ(*Control<CDrawable>("SM_Moral_3")->GetTooltipText(), u"5048(5043)");
    // The bars as the panel set them up.
    auto* state = Control<CKonvoiZustand>("S0000_SM_Konvoi_Zustand");
    auto* morale = Control<CKonvoiZustand>("SM_MoralBalken");
    ASSERT_TRUE(state && morale);
    EXPECT_EQ(state->GetStyle(), 3u);
    EXPECT_EQ(state->GetMaximum(), 100);
    EXPECT_EQ(morale->GetMaximum(), 100);
}

// Drives one convoy through the borders of the three morale levels and then through its
// provisions. Each part updates a second time with unchanged data and expects no further show or
// hide message, so the panel has to compare with what it shows already.
TEST_F(SideStripPanelsTest, MoraleShowsExactlyOneIconAndTellsOnlyChanges)
{
    CSidemenuKonvoiScreen& panel = Panel(0);
    CKonvoi& convoy = Convoy();
    const struct
    {
        // Whole points, while the convoy holds morale as fixed point with 16 fraction bits, hence
        // the shift by 16 below. The icon changes at 30 and at 70, so 29 and 30 fall on different
        // sides, as do 69 and 70. The bar is held to 0 to 100: -5 gives 0 and 120 gives 100, with
        // the outer icons still shown.
        std::int32_t points;
        int icon;
        std::int32_t bar;
    } cases[] = {{-5, 1, 0}, {29, 1, 29}, {30, 2, 30}, {69, 2, 69}, {70, 3, 70}, {120, 3, 100}};
    for (const auto& c : cases)
    {
        convoy.morale = c.points << 16;
        // Empties the record, so that the counts below hold this case's messages alone.
        m_messages->Take();
        panel.UpdateConvoy(convoy);
        std::vector<bool> expected(3, false);
        expected[static_cast<std::size_t>(c.icon - 1)] = true;
        EXPECT_EQ(MoraleShown(), expected) << c.points;
        EXPECT_EQ(Control<CKonvoiZustand>("SM_MoralBalken")->GetValue(), c.bar) << c.points;
        // Shown and hidden only where the icon changes.
        std::size_t moraleMessages = 0;
        for (std::uint32_t type : {21u, 22u})
            for (const std::string& entry : m_messages->Of(type))
                moraleMessages += entry.rfind("SM_Moral_", 0) == 0;
        panel.UpdateConvoy(convoy);
        std::size_t again = 0;
        for (std::uint32_t type : {21u, 22u})
            for (const std::string& entry : m_messages->Of(type))
                again += entry.rfind("SM_Moral_", 0) == 0;
        // Reading with Of leaves the messages in the record, so the second count covers both
        // updates. It equals the first only if the second update added nothing. The prefix ends in
        // an underscore, which keeps the bar SM_MoralBalken out of both counts.
        EXPECT_EQ(again, moraleMessages) << c.points << ": nothing more on the same morale";
    }

    // The provisions: wares 0 to 4 carried or not, toggled only on a change.
    auto* happa = Control<CDrawable>("SM_Konvoi_Happa");
    auto* none = Control<CDrawable>("SM_Konvoi_NoHappa");
    // Ware 5 is the first that does not count as provisions. Running to 5 shows both sides of that
    // border, and clearing the cargo in each round leaves one ware aboard at a time.
    for (std::uint32_t ware = 0; ware < 6; ++ware)
    {
        convoy.cargo.fill(0);
        convoy.cargo[ware] = 1000;
        panel.UpdateConvoy(convoy);
        EXPECT_EQ(happa->IsVisible(), ware < 5) << ware;
        EXPECT_EQ(none->IsVisible(), ware >= 5) << ware;
    }
    m_messages->Take();
    panel.UpdateConvoy(convoy);
    // The search text is part of both control names, SM_Konvoi_Happa and SM_Konvoi_NoHappa, so a
    // message to either one fails the check.
    for (const std::string& entry : m_messages->Take())
        EXPECT_EQ(entry.find("Happa"), std::string::npos) << entry;
}

// Checks the gauge in two steps: first the rectangle that UpdateConvoy works out from load and
// capacity, then the calls the renderer gets when the dummy's draw begin and draw end pass through
// the panel.
TEST_F(SideStripPanelsTest, TheFillGaugeClipsTheDummyToItsShare)
{
    CSidemenuKonvoiScreen& panel = Panel(0);
    CKonvoi& convoy = Convoy();
    auto* dummy = Control<CDrawable>("S0000_SM_Konvoi_Fuellstand_Dummy");
    ASSERT_NE(dummy, nullptr);
    // The sample's dummy is 20 x 40 at (30, 80) of the panel at (0, 0).
    const struct
    {
        std::int32_t load;
        std::uint32_t capacity;
        // The gauge fills from the bottom edge, 80 + 40 = 120, upwards. 3000 of 10000 is 30 %, so
        // the top is 80 + 28 = 108 and 12 rows remain. A capacity of 0 must not be divided by and
        // gives top 120, no rows. 50000 of 10000 is capped at full, top 80. The last case is 70 %,
        // top 92; its capacity exceeds a signed 32-bit number, and so does its load times 100.
        std::int32_t top;
    } cases[] = {{3000, 10000, 80 + 40 * 70 / 100},
                 {0, 0, 120},
                 {50000, 10000, 80},
                 {2100000000, 3000000000u, 80 + 40 * 30 / 100}};
    for (const auto& c : cases)
    {
        convoy.load = c.load;
        convoy.capacity = c.capacity;
        panel.UpdateConvoy(convoy);
        EXPECT_EQ(panel.GetFillRect(), CScreenRect(30, c.top, 20, 120 - c.top)) << c.load << " of " << c.capacity;
    }

    // Draw begin and end of the dummy clip and give back; others' messages are left alone.
    convoy.load = 3000;
    convoy.capacity = 10000;
    panel.UpdateConvoy(convoy);
    m_renderer.calls.clear();
    // Gives the renderer a clip of its own that is easy to tell apart, so the draw end can be seen
    // to bring back exactly this one. The record is cleared afterwards because only the panel's
    // calls are compared.
    m_renderer.SetClipRect(1, 2, 3, 4);
    m_renderer.calls.clear();
    CRenderData context(&m_renderer, nullptr, nullptr, 0, 0);
    CDrawMessage begin(MSG_DRAWBEGIN, &context);
    CDrawMessage end(MSG_DRAWEND, &context);
    // The same message sent to another control of the panel must not clip anything: only the dummy
    // is drawn under the gauge's rectangle.
    Control<CDrawable>("SM_Konvoi_Happa")->HandleMessage(begin);
    EXPECT_TRUE(m_renderer.calls.empty());
    dummy->HandleMessage(begin);
    // The renderer notes left, top, right and bottom: x from 30 to 30 + 20 = 50, y from 108 to 108
    // + 12 = 120.
    EXPECT_EQ(m_renderer.calls, (std::vector<std::string>{"ClipMode 1", "ClipRect 30 108 50 120"}));
    m_renderer.calls.clear();
    dummy->HandleMessage(end);
    // The clip from before the draw begin is put back. Without this, whatever is drawn after the
    // dummy would stay cut to the gauge.
    EXPECT_EQ(m_renderer.calls, (std::vector<std::string>{"ClipMode 0", "ClipRect 1 2 3 4"}));

    // An empty convoy's dummy is clipped away.
    convoy.capacity = 0;
    panel.UpdateConvoy(convoy);
    m_renderer.calls.clear();
    dummy->HandleMessage(begin);
    // Instead of an empty rectangle the panel sets a small one in the corner. The dummy lies at x
    // 30 to 50 and y 80 to 120, wholly outside it, so none of it is drawn.
    EXPECT_EQ(m_renderer.calls, (std::vector<std::string>{"ClipMode 1", "ClipRect 0 0 10 10"}));
    // Completes the pair of draw messages, so the renderer's clip is given back here too.
    dummy->HandleMessage(end);
}

// Mode 1 describes the ship's type, so the crew of 77 and the 33 cannons set here do not appear in
// it; modes 2 and 3 show them. The state bar is the share of hull in maxHull in either case: 30 of
// 60 gives 50.
TEST_F(SideStripPanelsTest, TheShipModesShowTheTypeOrTheShipAndItsBattleSpeed)
{
    const std::uint16_t index = World::AddSchiff(0, 255, 9);
    CSchiff& ship = *World::GetLiveSchiff(index);
    ship.crew = 77;
    ship.cannons = 33;
    ship.hull = 30 << 16;
    ship.maxHull = 60 << 16;

    CSidemenuKonvoiScreen& own = Panel(1);
    own.UpdateShip(ship, nullptr);
    EXPECT_EQ(TextOf("SM_Besatzung"), u"14 / 200");
    EXPECT_EQ(TextOf("SM_Canons"), u"6666(50)");
    EXPECT_EQ(TextOf("SM_ESchiff_Konvoi_Speed"), u"14");
    std::u16string name;
    FormatShipTypeName(name, 9);
    EXPECT_EQ(TextOf("SE_SchiffTyp"), name);
    EXPECT_EQ(Control<CKonvoiZustand>("SM_ESchiff_Konvoi_Zustand")->GetValue(), 50);
    // The pictures are numbered from 1 with two digits while types count from 0, so type 9 shows
    // picture 10 and the other thirteen stay hidden. Names below 10 need the extra zero.
    for (int type = 1; type <= 14; ++type)
        EXPECT_EQ(Control<CDrawable>(
                      (type < 10 ? "S0000_SM_ESchiff_Konvoi_SchiffsTyp_0" : "S0000_SM_ESchiff_Konvoi_SchiffsTyp_") +
                      std::to_string(type))
                      ->IsVisible(),
                  type == 10)
            << type;
    // A type of 14 writes nothing.
    ship.type = 14;
    ship.crew = 1;
    own.UpdateShip(ship, nullptr);
    EXPECT_EQ(TextOf("SM_Besatzung"), u"14 / 200");
    // Puts back the type and crew that the battle panel is checked against below.
    ship.type = 9;
    ship.crew = 77;

    // Modes 2 and 3 take the ship's own figures; without a battle ship of it the speed is empty.
    CSidemenuKonvoiScreen& battle = Panel(2);
    CKonvoi& convoy = Convoy();
    // The battle panel takes its ammunition from the convoy passed along with the ship, so the 7
    // appears although the ship itself was given no such figure.
    convoy.weapons[4] = 7;
    battle.UpdateShip(ship, &convoy);
    EXPECT_EQ(TextOf("S0000_SM_ESchiff_Seeschlacht_Besatzung"), u"6664(77)");
    EXPECT_EQ(TextOf("S0000_SM_ESchiff_Seeschlacht_Kanonen"), u"6666(33)");
    EXPECT_EQ(TextOf("S0000_SM_ESchiff_Seeschlacht_Speed"), u"");
    EXPECT_EQ(TextOf("S0000_SM_ESchiff_Seeschlacht_Kettenkugeln_Txt"), u"7");

    // A ship without a maximum shows an empty bar.
    ship.maxHull = 0;
    battle.UpdateShip(ship, nullptr);
    EXPECT_EQ(Control<CKonvoiZustand>("S0000_SM_ESchiff_Seeschlacht_Zustand")->GetValue(), 0);
}

// Two panels load the same layout and are open at the same time. Each puts its slot and an
// underscore before its controls' names, which keeps the window manager's lookup by name
// unambiguous.
TEST_F(SideStripPanelsTest, EnemyPanelsOfTheSlotsLiveSideBySide)
{
    const std::uint16_t index = World::AddSchiff(0, 255, 4);
    CSidemenuKonvoiScreen& panel = Panel(3, 2);
    CSidemenuKonvoiScreen other;
    other.InitEx(3, 1, nullptr);
    Frame(0);
    EXPECT_EQ(panel.GetScreen()->GetWindowName(), "2_");
    EXPECT_NE(g_pWindowManager->FindDrawable("2_S0000_SM_GSchiff_Seeschlacht_Name"), nullptr);
    EXPECT_NE(g_pWindowManager->FindDrawable("1_S0000_SM_GSchiff_Seeschlacht_Name"), nullptr);
    EXPECT_EQ(g_pWindowManager->FindDrawable("S0000_SM_GSchiff_Seeschlacht_Name"), nullptr) << "the model is gone";
    // FindControl takes the name as the layout has it and adds the slot's prefix itself, so the
    // panel's code need not know its slot. A null name gives null.
    EXPECT_EQ(panel.FindControl("S0000_SM_GSchiff_Seeschlacht_Name"),
              g_pWindowManager->FindDrawable("2_S0000_SM_GSchiff_Seeschlacht_Name"));
    EXPECT_EQ(panel.FindControl(nullptr), nullptr);
    panel.UpdateShip(*World::GetLiveSchiff(index), nullptr);
    // Type 4 shows picture 05. The panel of slot 1 was not updated, so its picture of the same
    // number must stay hidden.
    EXPECT_TRUE(Control<CDrawable>("2_S0000_SM_GSchiff_Hafen_SchiffsTyp_05")->IsVisible());
    EXPECT_FALSE(Control<CDrawable>("1_S0000_SM_GSchiff_Hafen_SchiffsTyp_05")->IsVisible());

    // The boarded and sunk marks.
    auto* status = Control<CDynamicImg>("2_SM_StatusImg");
    ASSERT_NE(status, nullptr);
    EXPECT_FALSE(status->IsVisible());
    m_messages->Take();
    panel.SetBattleState(1);
    panel.SetBattleState(1);
    EXPECT_TRUE(status->IsVisible());
    EXPECT_EQ(status->GetAlpha(), 75);
    // The whole list is compared, so the second call with the same state may show nothing again,
    // and no other control may be shown either.
    EXPECT_EQ(m_messages->Of(21), std::vector<std::string>{"2_SM_StatusImg:21"}) << "once";
    panel.SetBattleState(2);
    EXPECT_EQ(panel.GetBattleState(), 2);
    panel.SetBattleState(0);
    EXPECT_FALSE(status->IsVisible());
    // This panel is local to the test and not held by the fixture, so it is closed here, before
    // the fixture tears the world down.
    other.Close();
}

// The buttons count 0, 1, 2 for the ammunition whose amounts stand in weapons 4, 3 and 2, so a
// button's index is not an index into a convoy's weapons. A click selects and signals;
// SelectAmmunition selects silently.
TEST_F(SideStripPanelsTest, TheAmmunitionButtonsReportTheChoice)
{
    CSidemenuKonvoiScreen& panel = Panel(2);
    std::vector<std::int32_t> chosen;
    panel.ammunitionSelected.connect([&chosen](std::int32_t index) { chosen.push_back(index); });
    ASSERT_EQ(panel.GetAmmunitionGroup().GetCount(), 3);
    for (const char* name :
         {"S0000_SM_ESchiff_Seeschlacht_KettenKugeln_Check", "S0000_SM_ESchiff_Seeschlacht_Streukugeln_Check",
          "S0000_SM_ESchiff_Seeschlacht_NormalKugeln_Check"})
        ClickOn(*Control<CButton>(name));
    EXPECT_EQ(chosen, (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_EQ(panel.GetSelectedAmmunition(), 2);

    panel.SelectAmmunition(3);
    // An index past the last button leaves the choice as it was, whereas -1 below is a valid
    // request and clears it.
    EXPECT_EQ(panel.GetSelectedAmmunition(), 2) << "beyond the buttons";
    panel.SelectAmmunition(0);
    EXPECT_EQ(panel.GetSelectedAmmunition(), 0);
    panel.SelectAmmunition(-1);
    EXPECT_EQ(panel.GetSelectedAmmunition(), -1);
    // Three clicks gave three signals and the calls of SelectAmmunition added none. A controller
    // that answers the signal by selecting would otherwise be called again by its own choice.
    EXPECT_EQ(chosen.size(), 3u) << "no signal from the controller's own choice";
}

// The list's screen is 250 high in the sample; these tests take one 140 high.
class SideStripListTest : public SideStripPanelsTest
{
protected:
    void SetUp() override
    {
        SideStripPanelsTest::SetUp();
        // Mounts the world again with this one layout replaced. It has to come before Init, which
        // reads the layout, and after the base SetUp, which mounts the unpatched world.
        MountSampleWorld({{"scripts/Sidemenu_Schiffsliste_800x600.screen",
                           ScreenFileBytes(Plain("CScreen", "SidemenuSchiffsliste", {0, 0, 256, 140}))}});
        m_list.Init(nullptr);
        ASSERT_NE(m_list.GetScreen(), nullptr);
    }
    void TearDown() override
    {
        m_list.Close();
        SideStripPanelsTest::TearDown();
    }
    static std::string ScreenFileBytes(SScreenDrawable root)
    {
        // Set on the function's own copy, before writing, so that the file marks its root as a
        // screen.
        root.isScreen = true;
        const std::vector<std::uint8_t> bytes = WriteScreenFile(root);
        return std::string(bytes.begin(), bytes.end());
    }
    std::uint32_t Ship(std::uint8_t type) { return World::AddSchiff(0, 255, type); }
    std::vector<std::int32_t> Order() const
    {
        // Ship indices in the order the list shows them; Places gives the positions in the same
        // order, so the two can be read side by side.
        std::vector<std::int32_t> order;
        for (std::int32_t i = 0; i < m_list.GetCount(); ++i)
            order.push_back(m_list.GetShipIndexAt(i));
        return order;
    }
    std::vector<CScreenPoint> Places() const
    {
        std::vector<CScreenPoint> places;
        for (std::int32_t i = 0; i < m_list.GetCount(); ++i)
            places.push_back(m_list.GetEntry(i)->GetPosition());
        return places;
    }

    CSidemenuSchiffslisteScreen m_list;
};

// The entries are all given type 0 at first, yet they are sorted by the ships' real types, so the
// rank comes from the ship in the world and not from the argument. Nor is it the type's number: 13
// comes first, then 0, then 12.
TEST_F(SideStripListTest, EntriesGoByTypeRankAndKeepTheOrderOfAddingWithinARank)
{
    const std::uint32_t small = Ship(0), big = Ship(13), boat = Ship(12), first = Ship(9), second = Ship(9);
    for (std::uint32_t ship : {small, big, boat})
        m_list.AddEntry(ship, 0, 100, 2, u"");
    EXPECT_EQ(Order(), (std::vector<std::int32_t>{static_cast<std::int32_t>(big), static_cast<std::int32_t>(small),
                                                  static_cast<std::int32_t>(boat)}));
    m_list.AddEntry(first, 9, 100, 2, u"");
    m_list.AddEntry(second, 9, 100, 2, u"");
    // Adding a listed ship again makes no second entry. The two ships of type 9 go between types
    // 13 and 0 in the order they were added, which gives big, first, second, small, boat.
    m_list.AddEntry(first, 9, 100, 2, u"");
    EXPECT_EQ(m_list.GetCount(), 5) << "a ship is listed once";
    EXPECT_EQ(m_list.GetShipIndexAt(1), static_cast<std::int32_t>(first));
    EXPECT_EQ(m_list.GetShipIndexAt(2), static_cast<std::int32_t>(second));
    // A place outside the list, below 0 or from the count on, gives -1 instead of a ship.
    EXPECT_EQ(m_list.GetShipIndexAt(-1), -1);
    EXPECT_EQ(m_list.GetShipIndexAt(5), -1);
    // An entry's window name ends in the ship's index with at least two digits, so 7 is written
    // 07.
    EXPECT_NE(g_pWindowManager->FindDrawable("SM_SchiffsListe_Schiff_" + std::string(big < 10 ? "0" : "") +
                                             std::to_string(big)),
              nullptr);

    // A ship the world no longer holds goes last and keeps what it was given.
    World::DetachSchiff(static_cast<std::uint16_t>(big));
    // Taking out another ship makes the list sort again. The detached ship has no type to rank by
    // any more, so the order is now first, second, boat, big.
    m_list.RemoveEntry(small);
    EXPECT_EQ(m_list.GetShipIndexAt(m_list.GetCount() - 1), static_cast<std::int32_t>(big));
    EXPECT_EQ(m_list.GetShipIndexAt(0), static_cast<std::int32_t>(first));
}

TEST_F(SideStripListTest, EntriesFillAColumnThenStartTheSecond)
{
    std::vector<std::uint32_t> ships;
    for (int i = 0; i < 5; ++i)
        ships.push_back(Ship(5));
    for (std::uint32_t ship : ships)
        m_list.AddEntry(ship, 5, 100, 2, u"");
    CSchiffListeSchiff* entry = m_list.GetEntry(0);
    ASSERT_NE(entry, nullptr);
    // The width is read from the entry, since it only shifts the second column. The height is
    // asserted below, because the number of entries in a column hangs on it.
    const std::int32_t w = entry->GetRect().Width();
    // The test's panel is 140 high: three entries of 42 with a gap of 1 end above 139, the fourth starts column two.
    ASSERT_EQ(entry->GetRect().Height(), 42) << "the entry's own height";
    ASSERT_EQ(m_list.GetScreen()->GetRect().Height(), 140);
    // The rows start at 10 and go down by 42 + 1: 10, 53, 96. The third ends at 138; a fourth
    // would run from 139 to 181, past the panel's 140, so it starts at the top of the next column,
    // 3 to the right of the first.
    EXPECT_EQ(Places(), (std::vector<CScreenPoint>{{10, 10}, {10, 53}, {10, 96}, {10 + w + 3, 10}, {10 + w + 3, 53}}));

    // Removing an unlisted ship lays out nothing.
    m_messages->Take();
    m_list.RemoveEntry(9999);
    EXPECT_TRUE(m_messages->Of(19).empty());
    // Four entries remain and move up by one place each, so the last of them now stands alone in
    // the second column.
    m_list.RemoveEntry(ships[0]);
    EXPECT_EQ(Places().front(), (CScreenPoint{10, 10}));
    EXPECT_EQ(Places()[2], (CScreenPoint{10, 96})) << "the fourth moved up into column one";
    EXPECT_EQ(m_list.GetCount(), 4);
    EXPECT_FALSE(m_list.Contains(ships[0]));
}

TEST_F(SideStripListTest, SelectionContainsAndClicks)
{
    const std::uint32_t a = Ship(3), b = Ship(3);
    m_list.AddEntry(a, 3, 100, 2, u"");
    m_list.AddEntry(b, 3, 100, 2, u"");
    m_list.SelectShip(a);
    // Selecting a second ship does not release the first: a selection grows until DeselectAll.
    m_list.SelectShip(b);
    EXPECT_TRUE(m_list.GetEntry(0)->IsSelected());
    EXPECT_TRUE(m_list.GetEntry(1)->IsSelected());
    m_list.DeselectAll();
    EXPECT_FALSE(m_list.GetEntry(0)->IsSelected());
    // Adding 65536 leaves the low 16 bits as they are, so this counts as ship a; adding 100
    // changes them and finds nothing.
    EXPECT_TRUE(m_list.Contains(a + 65536)) << "compared in 16 bits";
    EXPECT_FALSE(m_list.Contains(a + 100));
    // New figures, even another type, change the entry in place. It keeps its position in the
    // list.
    m_list.UpdateEntry(b, 7, 40, 1, u"");
    EXPECT_EQ(m_list.GetShipIndexAt(1), static_cast<std::int32_t>(b)) << "no new order";

    std::vector<std::int32_t> clicked;
    m_list.shipClicked.connect([&clicked](std::int32_t ship) { clicked.push_back(ship); });
    Frame(0);
    ClickOn(*m_list.GetEntry(1));
    // The signal carries the ship's index in the world, so the receiver need not ask the list for
    // it.
    EXPECT_EQ(clicked, std::vector<std::int32_t>{static_cast<std::int32_t>(b)});

    // Closing takes the entries' drawables with the screen: the list forgets them and later calls touch none.
    m_list.Close();
    Frame(0);
    EXPECT_EQ(m_list.GetCount(), 0);
    EXPECT_FALSE(m_list.Contains(a));
    // Each of these calls must do nothing once the screen is gone; the entries' drawables went
    // with it, and using them would touch freed memory.
    m_list.UpdateEntry(a, 3, 10, 1, u"");
    m_list.SelectShip(a);
    m_list.DeselectAll();
    m_list.RemoveEntry(a);
    m_list.AddEntry(a, 3, 100, 2, u"");
    EXPECT_EQ(m_list.GetCount(), 0) << "no screen to add to";
}

TEST_F(SideStripPanelsTest, TheGoodsListShowsTheWaresAmountsAndLooks)
{
    // Replaces the fixture's texts. A ware's name has the id 5449 plus the ware, so the three last
    // ids name wares 0, 3 and 19 and leave the others without one.
    LoadTexts({{5043}, {5044}, {5045}, {5048, 1}, {5449}, {5452}, {5468}});
    CSidemenuWarenlisteScreen goods;
    goods.Init(nullptr);
    ASSERT_NE(goods.GetScreen(), nullptr);
    for (std::int32_t ware = 0; ware < 20; ++ware)
    {
        CButton* icon = goods.GetWareIcon(ware);
        ASSERT_NE(icon, nullptr) << ware;
        EXPECT_FALSE(icon->IsEnabled()) << ware;
        // The 2D library keeps a tooltip only where the text table has the ware's name.
        const bool named = ware == 0 || ware == 3 || ware == 19;
        // The icon and the amount beside it must carry the same tooltip. The casts are needed
        // because both pointers go into one list of the base type.
        for (CDrawable* control : {static_cast<CDrawable*>(icon), static_cast<CDrawable*>(goods.GetAmountText(ware))})
        {
            EXPECT_EQ(control->GetTooltipText() != nullptr, named) << ware;
            if (named)
                EXPECT_EQ(control->GetTooltipId(), 5449u + static_cast<std::uint32_t>(ware)) << ware;
        }
    }
    EXPECT_EQ(*goods.GetWareIcon(3)->GetTooltipText(), u"5452");

    CButton* icon = goods.GetWareIcon(3);
    // Sets the state behind the panel's back, so that SetWareActive finds the icon already as
    // wanted. It must compare with the button itself and send no message.
    icon->SetState(1);
    m_messages->Take();
    goods.SetWareActive(3, true);
    EXPECT_EQ(icon->GetButtonState(), 1);
    EXPECT_TRUE(m_messages->Take().empty()) << "nothing written";
    goods.SetWareActive(3, false);
    EXPECT_EQ(icon->GetButtonState(), 0);
    // The wares run from 0 to 19. The neighbours on both sides, -1 and 20, are to be ignored
    // rather than used as an index.
    goods.SetWareActive(-1, true);
    goods.SetWareActive(20, true);

    // A justified box keeps its word layout until the text changes.
    CTextBox* amount = goods.GetAmountText(5);
    amount->SetHorizontalAlignment(CTextBox::ALIGN_JUSTIFIED);
    amount->SetText(u"1 2");
    Draw(*amount);
    // The layout has to be valid first, after a draw, or finding it invalid after the new text
    // would prove nothing.
    EXPECT_TRUE(amount->IsLayoutValid());
    goods.SetAmountText(5, u"120");
    EXPECT_EQ(amount->GetText(), u"120");
    EXPECT_FALSE(amount->IsLayoutValid()) << "the cached width goes";
    goods.SetAmountText(20, u"1");
    goods.Close();
    // After Close the text boxes are gone with the screen, so the setter must not reach for them.
    goods.SetAmountText(5, u"7");
}

// The clip fades once it has ended: a panel of the clip alone, over the video plug-in's fake image.
class SideStripClipTest : public SideStripPanelsTest
{
protected:
    // The fake video plug-in is installed before Init, and the layout holds the clip's control
    // alone. Every other control the panel asks for is therefore missing, which it has to bear.
    void SetUp() override
    {
        SideStripPanelsTest::SetUp();
        m_fakes.Install();
        SScreenDrawable root = Plain("CScreen", "SidemenuMinimap", {0, 0, 256, 200});
        SVideoRecord record;
        SScreenDrawable video = Plain("CVideoQVM", "S0000_Minimap_Video", {31, 8, 194, 153});
        video.ownData = WriteVideoRecord(record);
        root.children.push_back(video);
        root.isScreen = true;
        const std::vector<std::uint8_t> bytes = WriteScreenFile(root);
        MountSampleWorld({{"scripts/Sidemenu_Minimap_800x600.screen", std::string(bytes.begin(), bytes.end())},
                          {"video/clip.qvm", "q"}});
        m_minimap.Init(nullptr);
        ASSERT_NE(m_minimap.GetVideo(), nullptr);
        m_minimap.videoFadedOut.connect([this] { ++m_fadedOut; });
    }
    void TearDown() override
    {
        m_minimap.Close();
        // A frame runs between closing the panel and counting the open videos. The fakes are
        // restored last, since the count is read from them.
        Frame(0);
        EXPECT_EQ(m_videos.Open(), 0) << "every video was given back";
        m_fakes.Restore();
        SideStripPanelsTest::TearDown();
    }
    // The clip runs to its last frame and is drawn there: its end.
    void Finish()
    {
        ASSERT_TRUE(m_fakes.ToLastFrame(*m_minimap.GetVideo()));
        // Reaching the last frame is not enough: the clip notices its end when it is drawn there,
        // and that is what starts the fade counter.
        Draw(*m_minimap.GetVideo());
    }
    // A frame of 20 ms on the frame counter and the clip's draw begin alone (a whole frame would draw the clip
    // as well): the colour it set, or "" for none.
    std::string DrawBegin()
    {
        m_clock.Advance(20);
        g_pFrameCounter->Update();
        EXPECT_EQ(g_pFrameCounter->GetFrameTime(), 20u);
        m_renderer.calls.clear();
        CRenderData context(&m_renderer, nullptr, nullptr, 0, 0);
        CDrawMessage begin(MSG_DRAWBEGIN, &context);
        m_minimap.GetVideo()->HandleMessage(begin);
        // Only the last renderer call is given, which is enough because the tests look for one
        // colour call or none.
        return m_renderer.calls.empty() ? "" : m_renderer.calls.back();
    }

    // The order of these members matters: the reference below is bound to a part of this object,
    // and the panel is declared after it so that it is destroyed first.
    CFakeQvmVideos m_fakes;
    CVideoResrcManager& m_videos = m_fakes.videos;
    CSidemenuMinimapScreen m_minimap;
    int m_fadedOut = 0;
};

// Follows the counter through both stages. From 355 down to 255 the clip holds and sets no colour;
// from there the counter itself is the alpha. After it reaches 0, one more frame draws that 0 and
// sends the signal, and then the panel is ready for the next clip.
TEST_F(SideStripClipTest, AnEndedClipHoldsThenFadesAndTellsOnce)
{
    m_minimap.PlayVideo(u"video/clip.qvm", false);
    EXPECT_TRUE(m_minimap.IsVideoPlaying());
    EXPECT_EQ(DrawBegin(), "Color FFFFFFFF") << "opaque while it plays";
    Finish();
    EXPECT_EQ(m_minimap.GetFadeCounter(), 355);
    // 20 ms a frame: 3 units a frame while it holds.
    std::vector<std::int16_t> held;
    // Going down by 3 the counter passes 256 and lands on 253, so the fade starts there and not at
    // exactly 255.
    while (m_minimap.GetFadeCounter() > 255)
    {
        EXPECT_EQ(DrawBegin(), "") << m_minimap.GetFadeCounter();
        held.push_back(m_minimap.GetFadeCounter());
    }
    ASSERT_GE(held.size(), 2u);
    EXPECT_EQ(held[0], 352);
    EXPECT_EQ(held[1], 349);
    // Then the alpha is the counter, which falls by 6 a frame down to 0.
    std::int16_t alpha = m_minimap.GetFadeCounter();
    while (alpha > 0)
    {
        char expected[32];
        // The alpha goes into the top byte over white. It is made unsigned before the shift,
        // because a value such as 253 shifted by 24 does not fit a signed int.
        std::snprintf(expected, sizeof expected, "Color %08X", static_cast<unsigned>(alpha) << 24 | 0xFFFFFFu);
        // The colour set is the counter from before this frame's step: the frame that draws 253
        // leaves 247 behind.
        EXPECT_EQ(DrawBegin(), expected);
        EXPECT_EQ(m_fadedOut, 0);
        const std::int16_t next = m_minimap.GetFadeCounter();
        // Steps of 6 from 253 end on 1, and the next would go below 0. The counter stops at 0,
        // since a negative value would turn into a wrong alpha.
        EXPECT_EQ(next, std::max(0, alpha - 6));
        alpha = next;
    }
    EXPECT_EQ(DrawBegin(), "Color 00FFFFFF") << "alpha 0 in the frame that tells";
    EXPECT_EQ(m_fadedOut, 1);
    EXPECT_EQ(DrawBegin(), "Color FFFFFFFF") << "opaque again afterwards";
    EXPECT_EQ(m_fadedOut, 1);
}

// The end is noticed although the panel is hidden, so the counter stands at 355, but it must not
// run down unseen. The first draw begin after Show takes the first step, to 352.
TEST_F(SideStripClipTest, AClipEndingWhileThePanelIsHiddenWaits)
{
    m_minimap.PlayVideo(u"video/clip.qvm", false);
    m_minimap.Hide();
    Finish();
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(DrawBegin(), "");
    EXPECT_EQ(m_minimap.GetFadeCounter(), 355);
    m_minimap.Show();
    DrawBegin();
    EXPECT_EQ(m_minimap.GetFadeCounter(), 352);
    // Stopping must also work in the middle of the hold, with the clip ended but its fade not yet
    // done.
    m_minimap.StopVideo();
    EXPECT_FALSE(m_minimap.IsVideoPlaying());
}

// Every panel over a layout without one of its controls: each operation runs, says so on the debugger output and
// does not crash.
TEST_F(SideStripPanelsTest, APanelLackingAControlSkipsIt)
{
    const std::uint16_t index = World::AddSchiff(0, 255, 2);
    CKonvoi& convoy = Convoy();
    convoy.capacity = 100;
    convoy.load = 50;
    const struct
    {
        const char* file;
        std::int32_t mode;
    } layouts[] = {{"Sidemenu_Konvoi_800x600.screen", 0},
                   {"SIDEMENU_EIGENES_SCHIFF_KONVOI_800x600.screen", 1},
                   {"SIDEMENU_EIGENES_SCHIFF_SEESCHLACHT_800x600.screen", 2},
                   {"SIDEMENU_GEGNER_SCHIFF_SEESCHLACHT_800x600.screen", 3}};
    for (const auto& layout : layouts)
    {
        NSampleWorld::SScreenLayout full;
        for (const NSampleWorld::SScreenLayout& l : NSampleWorld::SideStripScreens())
            if (l.file == layout.file)
                full = l;
        // A name that matches no layout would leave this one empty, and the loop below would then
        // pass without testing anything.
        ASSERT_FALSE(full.root.children.empty()) << layout.file;
        for (std::size_t without = 0; without < full.root.children.size(); ++without)
        {
            // Starts from the full layout each time, so exactly one control is absent in a round.
            NSampleWorld::SScreenLayout lacking = full;
            const std::string missing = lacking.root.children[without].windowName;
            lacking.root.children.erase(lacking.root.children.begin() + static_cast<std::ptrdiff_t>(without));
            SCOPED_TRACE(missing);
            MountScreens({lacking});
            // Empties the debugger output, so that a line found below comes from this round's
            // panel.
            m_sink.Clear();
            CSidemenuKonvoiScreen panel;
            panel.InitEx(layout.mode, -1, nullptr);
            ASSERT_NE(panel.GetScreen(), nullptr);
            panel.UpdateConvoy(convoy);
            // Every panel gets both updates, the ammunition choice and the battle state, whether
            // or not its mode has controls for them.
            panel.UpdateShip(*World::GetLiveSchiff(index), &convoy);
            panel.SelectAmmunition(1);
            panel.SetBattleState(1);
            CRenderData context(&m_renderer, nullptr, nullptr, 0, 0);
            CDrawMessage begin(MSG_DRAWBEGIN, &context);
            // The gauge clips its dummy while drawing, so the panel is drawn once too, to reach
            // that path with the dummy absent.
            g_pWindowManager->DrawDrawable(context, panel.GetScreen());
            panel.Close();
            Frame(0);
            // The backgrounds, the pictures beside the figures and the labels are the layout's own: no panel asks
            // for them.
            auto endsWith = [&missing](const std::string& end) {
                // Asks for more characters than the ending has, so a name that consists of the
                // ending alone does not count.
                return missing.size() > end.size() &&
                       missing.compare(missing.size() - end.size(), end.size(), end) == 0;
            };
            const bool ownPicture = endsWith("_Bild") || endsWith("_Label");
            // Any other control must be named in a line of its own, its window name followed by
            // the word missing.
            if (missing.find("Back") == std::string::npos && !ownPicture)
                EXPECT_FALSE(m_sink.LinesWith(missing + " missing").empty());
        }
    }
}

// The minimap panel over the sample layout with the real maps. The kit has no image library, so the backgrounds are
// absent (their requests are recorded) and the maps measure 0 x 0.
class SideStripMinimapTest : public SideStripPanelsTest
{
protected:
    void SetUp() override
    {
        SideStripPanelsTest::SetUp();
        m_minimap.Init(nullptr);
        ASSERT_NE(m_minimap.GetSeaMap(), nullptr);
        ASSERT_NE(m_minimap.GetBattleMap(), nullptr);
        Frame(0);
    }
    void TearDown() override
    {
        m_minimap.Close();
        SideStripPanelsTest::TearDown();
    }
    // Counts the recorded requests that match in full, including the leading 5 and the blank, so
    // the same image asked for in another way is not counted.
    std::size_t Requests(const std::string& image) const
    {
        return static_cast<std::size_t>(
            std::count(m_manager->requests.begin(), m_manager->requests.end(), "5 " + image));
    }

    CSidemenuMinimapScreen m_minimap;
};

// A change of mode picks the visible map, the size of the battle map's world and the background. A
// call with the mode already shown does nothing at all, even if its second argument differs.
TEST_F(SideStripMinimapTest, EachMapModeShowsItsMapAndFetchesItsBackgroundOnce)
{
    CMinimap& sea = *m_minimap.GetSeaMap();
    CMinimap& battle = *m_minimap.GetBattleMap();
    EXPECT_EQ(m_minimap.GetMapMode(), 0);
    // Forgets the requests made while the panel was set up.
    m_manager->requests.clear();
    m_minimap.SetMapMode(3, 5);
    m_minimap.SetMapMode(3, 5);
    EXPECT_EQ(Requests("images\\sarnothSeabattleMap_BG.vyr"), 1u) << "nothing for the mode shown";
    EXPECT_EQ(battle.GetWorldWidth(), 8000);
    EXPECT_EQ(battle.GetWorldHeight(), 8000);
    EXPECT_TRUE(battle.IsVisible());
    EXPECT_FALSE(sea.IsVisible());

    // In mode 4 the second argument is part of the image's name, so 7 asks for Town7. The battle
    // map now spans 4000 instead of the 8000 of mode 3.
    m_minimap.SetMapMode(4, 7);
    EXPECT_EQ(Requests("images\\Minimap\\Town7.vyr"), 1u);
    EXPECT_EQ(battle.GetWorldWidth(), 4000);
    m_minimap.SetMapMode(4, 8);
    EXPECT_EQ(Requests("images\\Minimap\\Town8.vyr"), 0u) << "the mode is unchanged";
    m_minimap.SetMapMode(2, 0);
    EXPECT_EQ(Requests("images\\sarnothMinimap.vyr"), 1u);
    EXPECT_TRUE(sea.IsVisible());
    EXPECT_FALSE(battle.IsVisible());
    // Another town can only be shown by leaving mode 4 first; the same call was ignored above and
    // now fetches Town8.
    m_minimap.SetMapMode(4, 8);
    EXPECT_EQ(Requests("images\\Minimap\\Town8.vyr"), 1u) << "through the sea map";
    EXPECT_EQ(m_minimap.GetMapMode(), 4);
    m_minimap.Close();
    // Close goes back to mode 0, so a panel opened again does not take its old mode for the one
    // shown.
    EXPECT_EQ(m_minimap.GetMapMode(), 0);
}

// A marker's colour has three sources in turn: the key in game.ini, the panel's default if the
// file lacks the key, and the map's own colour if there is no reader for the file.
TEST_F(SideStripMinimapTest, ThePlayersColourComesFromTheIniOrItsDefault)
{
    // The sample world's game.ini gives "SpielerSeamap" in its MINIMAP section.
    EXPECT_EQ(m_minimap.GetSeaMap()->GetMarkerColor(1), 0xFFF0C830u);
    m_minimap.Close();
    Frame(0);
    // A game.ini without the key: the panel's own default.
    MountSampleWorld({{"game.ini", "[MINIMAP]\nNPC=0xFF00FF00\n"}});
    m_minimap.Init(nullptr);
    ASSERT_NE(m_minimap.GetSeaMap(), nullptr);
    EXPECT_EQ(m_minimap.GetSeaMap()->GetMarkerColor(3), 0xFF00FF00u) << "the patched file was read";
    EXPECT_EQ(m_minimap.GetSeaMap()->GetMarkerColor(1), 0xFF10375Fu);
    m_minimap.Close();
    Frame(0);

    // A name the registry holds for another kind of resource gives no reader: the maps keep their own colours.
    struct SOtherResource : CResource
    {
        bool Load(const char*, std::uint32_t) override { return true; }
        void Unload() override {}
    };
    auto* other = new SOtherResource;
    // Acquire gives back this object only if nothing else holds the name, so this also shows that
    // the panels closed above have let go of their reader.
    ASSERT_EQ(g_pNamedObjectRegistry->Acquire(other, "game.ini", 0), other);
    m_minimap.Init(nullptr);
    ASSERT_NE(m_minimap.GetSeaMap(), nullptr);
    EXPECT_EQ(m_minimap.GetSeaMap()->GetMarkerColor(1), 0xFF0F66DDu) << "the sea map's own";
    m_minimap.Close();
    Frame(0);
    // A result of 0 means the panel kept no hold on the foreign resource, so the test, which made
    // it, can delete it.
    EXPECT_EQ(g_pNamedObjectRegistry->Release(other), 0u);
    delete other;
}

TEST_F(SideStripMinimapTest, TheForwardersReachTheMaps)
{
    CMinimap& sea = *m_minimap.GetSeaMap();
    CMinimap& battle = *m_minimap.GetBattleMap();
    m_minimap.AddMarker(3, 100, 200, 2);
    ASSERT_TRUE(sea.HasMarker(3));
    EXPECT_EQ(sea.GetMarkers().at(3).Kind(), 2);
    m_minimap.SetMarkerState(3, 0x2000);
    EXPECT_EQ(sea.GetMarkers().at(3).State(), 0x2000);
    m_minimap.RemoveMarker(3);
    EXPECT_FALSE(sea.HasMarker(3));

    // Battle markers go by the id's low 16 bits.
    EXPECT_FALSE(m_minimap.HasBattleMarker(65541));
    m_minimap.AddBattleMarker(5, 10, 10, 3);
    EXPECT_TRUE(m_minimap.HasBattleMarker(65541));
    EXPECT_TRUE(m_minimap.HasBattleMarker(5));
    EXPECT_FALSE(m_minimap.HasBattleMarker(6));
    EXPECT_FALSE(sea.HasMarker(5)) << "the battle map's alone";
    m_minimap.SetBattleMarkerState(5, 5);
    EXPECT_EQ(battle.GetMarkers().at(5).State(), 5);
    m_minimap.ClearBattleMarkers();
    EXPECT_FALSE(m_minimap.HasBattleMarker(5));

    // The town's blink bit, bit 13, set and cleared with the other bits kept.
    m_minimap.SetTownIconValue(4, 1);
    // Overwrites the whole state with known bits. Setting bit 13, 0x2000, turns 0x0105 into
    // 0x2105, and clearing it must give 0x0105 again.
    sea.SetTownState(4, 0x0105);
    m_minimap.SetTownIconFlag(4, true);
    EXPECT_EQ(sea.GetTownState(4), 0x2105);
    m_minimap.SetTownIconFlag(4, false);
    EXPECT_EQ(sea.GetTownState(4), 0x0105);

    m_minimap.SetBattleMapScale(0.5f);
    EXPECT_FLOAT_EQ(battle.GetScale(), 0.5f);
}

TEST_F(SideStripPanelsTest, TheSampleLayoutsHoldEveryControl)
{
    for (std::int32_t mode = 0; mode < 4; ++mode)
        ExpectCompleteLayout(
            [mode]
            {
                // The layout check opens a panel through Init, which carries no mode. This wrapper
                // keeps the mode and passes it on to InitEx, so each of the four layouts gets its
                // turn.
                struct CModePanel : CSidemenuKonvoiScreen
                {
                    explicit CModePanel(std::int32_t m) : mode(m) {}
                    void Init(CDrawable* parent) override { InitEx(mode, -1, parent); }
                    std::int32_t mode;
                };
                return new CModePanel(mode);
            });
    ExpectCompleteLayout([] { return new CSidemenuSchiffslisteScreen; });
    ExpectCompleteLayout([] { return new CSidemenuWarenlisteScreen; });
}
} // namespace
