// The sea's two dialogs over the sample world's layouts: the sea-battle start with its button pairs and the two
// parties' texts, and the ship transfer with its columns, panels, captains and every drop it reports, driven
// through the window manager.

#include "ScreenTestKit.h"

#include "Button.h"
#include "DragObject.h"
#include "GameFonts.h"
#include "Resource.h"
#include "Schiff.h"
#include "SchiffListeSchiffDrag.h"
#include "SchiffsListeKapitaen.h"
#include "SchiffsTransferScreen.h"
#include "SeeschlachtBeginnScreen.h"
#include "TextBox.h"
#include "WindowManager.h"

#include <memory>
#include <string>
#include <vector>

using namespace NK2dLib;

namespace
{
// Puts both dialogs up as real windows over the sample world, feeds them through their setters or
// pushed mouse events, and reads back their controls, columns and reports. The second fixture
// builds on the first: Open connects recorders that turn a screen's reports into lines of text in
// m_slots, Fill sets up ships and captains, and Drag plays the mouse. The window manager, m_slots
// and m_messages outlive a single screen, so tests that go through several screens close each one
// before building the next. Taking a record empties it, which lets a later comparison see only
// what came after.
constexpr const char* kBattleButtons[] = {"S0000_Seeschlacht_Abbrechen_Btn", "S0000_Seeschlacht_Manuell_1_Btn",
                                          "S0000_Seeschlacht_Automatisch_1_Btn", "S0000_Seeschlacht_Manuell_2_Btn",
                                          "S0000_Seeschlacht_Automatisch_2_Btn"};

// The helpers take a ScreenController and find controls by name, so they serve both dialogs and
// the derived fixture below.
class SeaDialogsTest : public ScreenTestKit
{
protected:
    void SetUp() override
    {
        ScreenTestKit::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the world would be mounted on a kit that failed to start.
        if (HasFatalFailure())
            return;
        MountSampleWorld();
    }

    // A control that isn't found fails the test under its name and then counts as hidden, so the
    // caller can go on without a null pointer.
    static bool Shown(const ScreenController& screen, const std::string& name)
    {
        CDrawable* drawable = screen.FindControl(name);
        EXPECT_NE(drawable, nullptr) << name;
        return drawable && drawable->IsVisible();
    }
    // A missing box, or a control of another type, fails the test and reads as "?", which differs
    // from every text expected here, the empty one included.
    static std::u16string TextOf(const ScreenController& screen, const std::string& name)
    {
        auto* box = screen.FindControl<CTextBox>(name);
        EXPECT_NE(box, nullptr) << name;
        return box ? box->GetText() : u"?";
    }
    // Which of cancel, manual 1, automatic 1, manual 2 and automatic 2 are shown, as "10100".
    static std::string ShownButtons(const ScreenController& screen)
    {
        std::string shown;
        // The digits follow the order of kBattleButtons, so reordering that array changes what
        // every expected string below means.
        for (const char* name : kBattleButtons)
            shown += Shown(screen, name) ? '1' : '0';
        return shown;
    }
};
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// The sea-battle start

TEST_F(SeaDialogsTest, TheSampleLayoutsHoldEveryControlTheSeaDialogsBind)
{
    // The kit is given a factory rather than a screen, so it can create the screen itself when it
    // needs one.
    ExpectCompleteLayout([] { return new CSeeschlachtBeginnScreen(1); });
    ExpectCompleteLayout([] { return new CSchiffsTransferScreen(1); });
}

TEST_F(SeaDialogsTest, TheButtonModesOfferTheirPairs)
{
    const struct
    {
        // Applied in order to a fresh screen. The empty list shows the state Init leaves, which
        // equals mode 0. Mode 2 is tried from both states, because after nothing it leaves "11100"
        // and after mode 1 it leaves "00011": it keeps whichever pair was there.
        std::vector<std::int32_t> modes;
        const char* shown;
    } cases[] = {
        {{}, "11100"}, {{0}, "11100"}, {{1}, "00011"}, {{2}, "11100"}, {{1, 2}, "00011"}, {{1, 0}, "11100"},
    };
    for (const auto& c : cases)
    {
        CSeeschlachtBeginnScreen start(1);
        start.Init(nullptr);
        ASSERT_NE(start.GetScreen(), nullptr);
        for (std::int32_t mode : c.modes)
            start.SetButtonMode(mode);
        EXPECT_EQ(ShownButtons(start), c.shown) << c.modes.size();
        start.Close();
    }
}

// The two manual buttons share one signal and so do the two automatic ones, so a listener needn't
// know which mode is on. Comparing with a one-element list also proves that no other signal fired
// and that the right one fired just once.
TEST_F(SeaDialogsTest, BothButtonsOfAPairAreOneChoice)
{
    const struct
    {
        // The mode that shows the button of the case: the buttons numbered 2 appear only in mode
        // 1, so they couldn't be clicked in mode 0.
        std::int32_t mode;
        const char* button;
        const char* emitted;
    } cases[] = {
        {0, "S0000_Seeschlacht_Abbrechen_Btn", "cancel"},
        {0, "S0000_Seeschlacht_Manuell_1_Btn", "manual"},
        {1, "S0000_Seeschlacht_Manuell_2_Btn", "manual"},
        {0, "S0000_Seeschlacht_Automatisch_1_Btn", "automatic"},
        {1, "S0000_Seeschlacht_Automatisch_2_Btn", "automatic"},
    };
    for (const auto& c : cases)
    {
        CSeeschlachtBeginnScreen start(1);
        start.Init(nullptr);
        start.cancelClicked.connect(m_slots.Slot("cancel"));
        start.manualClicked.connect(m_slots.Slot("manual"));
        start.automaticClicked.connect(m_slots.Slot("automatic"));
        start.SetButtonMode(c.mode);
        Frame(0);
        auto* button = start.FindControl<CButton>(c.button);
        ASSERT_NE(button, nullptr) << c.button;
        ClickOn(*button);
        EXPECT_EQ(m_slots.Take(), std::vector<std::string>{c.emitted}) << c.button;
        start.Close();
        Frame(0);
    }
}

TEST_F(SeaDialogsTest, TheSideTextsWriteTheBoxesOfTheirSideOnlyAndAreMeasuredAgain)
{
    // Indexed by side, then by field in the order of the texts array, so boxes[s][i] is the box
    // that texts[i] belongs in.
    const char* const boxes[2][4] = {{"S0000_Seeschlacht_Name_Links_Txt", "S0000_Seeschlacht_Nation_Links_Txt",
                                      "S0000_Seeschlacht_Schiffe_Links_Txt", "S0000_Seeschlacht_Kanonen_Links_Txt"},
                                     {"S0000_Seeschlacht_Name_Rechts_Txt", "S0000_Seeschlacht_Nation_Rechts_Txt",
                                      "S0000_Seeschlacht_Schiffe_Rechts_Txt", "S0000_Seeschlacht_Kanonen_Rechts_Txt"}};
    const std::u16string texts[] = {u"Jean Laffite", u"France", u"3 ships", u"46 cannons"};
    for (std::int32_t side = 0; side < 2; ++side)
    {
        CSeeschlachtBeginnScreen start(1);
        start.Init(nullptr);
        // All eight boxes start with a known text and a finished layout, so a box that changes
        // later can only have been changed by the setters. A missing box is passed over here
        // because the check loop below asserts on it.
        for (const auto& row : boxes)
            for (const char* name : row)
                if (auto* box = start.FindControl<CTextBox>(name))
                {
                    box->SetText(u"old");
                    // Makes the layout valid after SetText. Without it the validity check below
                    // couldn't tell a box that was written from one that was left alone.
                    box->LayoutJustified();
                }
        // In the controller's order: name, nation, ships, cannons.
        start.SetNameText(side, texts[0]);
        start.SetNationText(side, texts[1]);
        start.SetShipsText(side, texts[2]);
        start.SetCannonsText(side, texts[3]);
        for (std::int32_t s = 0; s < 2; ++s)
            for (std::size_t i = 0; i < 4; ++i)
            {
                auto* box = start.FindControl<CTextBox>(boxes[s][i]);
                ASSERT_NE(box, nullptr);
                // With side 0, the left boxes must read the new texts and have an invalid layout,
                // while the right boxes still read "old" and stay valid. With side 1 it is the
                // other way round.
                EXPECT_EQ(box->GetText(), s == side ? texts[i] : u"old") << boxes[s][i];
                EXPECT_EQ(box->IsLayoutValid(), s != side) << boxes[s][i] << ": a new text is measured again";
            }
        start.SetShipsText(side, u"");
        EXPECT_EQ(TextOf(start, boxes[side][2]), u"") << "the empty text clears the box";
        start.SetHeadline(u"A battle");
        EXPECT_EQ(TextOf(start, "S0000_Seeschlacht_Ueberschrift_Txt"), u"A battle");
        start.Close();
    }
}

TEST_F(SeaDialogsTest, WithoutItsLayoutTheStartDialogDoesNothing)
{
    // Mounts the world again with the dialog's layout replaced by text that is no layout, so Init
    // finds nothing to build and GetScreen stays null.
    MountSampleWorld({{"scripts/SEESCHLACHT_BEGINN_800x600.screen", "no layout"}});
    CSeeschlachtBeginnScreen start(1);
    start.Init(nullptr);
    EXPECT_EQ(start.GetScreen(), nullptr);
    // There is no control to write to from here on. These calls have no expectations of their own:
    // the test passes if each of them, Close included, returns without touching a missing control.
    start.SetNameText(0, u"x");
    start.SetNationText(1, u"x");
    start.SetShipsText(0, u"x");
    start.SetCannonsText(1, u"x");
    start.SetHeadline(u"x");
    start.SetButtonMode(1);
    start.Close();
}

TEST_F(SeaDialogsTest, TheStartDialogGoesByItsClassName)
{
    // Held through the base class so that the name must come from the override, and never
    // initialised, so the name can't depend on a layout.
    const std::unique_ptr<ScreenController> start = std::make_unique<CSeeschlachtBeginnScreen>(1);
    EXPECT_EQ(start->GetClassName(), "CSeeschlachtBeginnScreen");
}

// ---------------------------------------------------------------------------------------------------------------
// The ship transfer

namespace
{
// The captains' keys differ from the ship numbers 7 to 9 and from the values 2 and 3 that Fill
// passes beside the names, so a report carrying the wrong number can't match by chance.
constexpr std::uint16_t kCaptainLeft = 5;
constexpr std::uint16_t kCaptainRight = 6;

// Each report becomes one line, such as "ship 7 0" for ship 7 dropped on the right target. A
// single list comparison thus checks the kind of report, its numbers, the side and how many there
// were.
class ShipTransferTest : public SeaDialogsTest
{
protected:
    void Open(CSchiffsTransferScreen& transfer)
    {
        transfer.Init(nullptr);
        ASSERT_NE(transfer.GetScreen(), nullptr);
        // The slots capture this reference to the fixture's own list. The fixture outlives the
        // screens, which are locals of the test bodies, so the reference holds as long as a slot
        // can fire.
        std::vector<std::string>& calls = m_slots.calls;
        transfer.captainDroppedOnCaptain.connect(
            [&calls](std::uint16_t key, std::uint32_t value)
            { calls.push_back("captainOnCaptain " + std::to_string(key) + " " + std::to_string(value)); });
        transfer.captainDropped.connect(
            [&calls](std::uint32_t value, bool left)
            { calls.push_back("captain " + std::to_string(value) + " " + std::to_string(left)); });
        transfer.ConnectDropped(
            [&calls](std::uint16_t entry, std::uint16_t dropped, std::uint8_t leftColumn)
            {
                // The column flag is an 8-bit number, but to_string takes it as an int, so it is
                // written as "1" or "0" and not as a character.
                calls.push_back("shipOnShip " + std::to_string(entry) + " " + std::to_string(dropped) + " " +
                                std::to_string(leftColumn));
            });
        transfer.ConnectShipDropped([&calls](std::uint16_t ship, bool left)
                                    { calls.push_back("ship " + std::to_string(ship) + " " + std::to_string(left)); });
    }
    // Ships 7 and 8 on the left, 9 on the right, and both captains.
    void Fill(CSchiffsTransferScreen& transfer)
    {
        transfer.AddShip(0, 7, &m_record);
        transfer.AddShip(0, 8, &m_record);
        transfer.AddShip(1, 9, &m_record);
        transfer.SetCaptain(0, u"Anne Bonny", 2, kCaptainLeft);
        transfer.SetCaptain(1, u"Mary Read", 3, kCaptainRight);
        // Lets the new entries go through a frame and then throws away whatever the setup put into
        // both records, so that later comparisons hold only what the test's own drag caused.
        Frame(0);
        m_messages->Take();
        m_slots.Take();
    }
    // The ship numbers from the top row down, as a removal closes the gap and a new ship goes to
    // the end.
    static std::vector<std::uint16_t> Ships(const CSchiffsTransferScreen& transfer, std::int32_t side)
    {
        std::vector<std::uint16_t> ships;
        for (const auto& e : transfer.Column(side))
            ships.push_back(e.ship);
        return ships;
    }
    // A row that doesn't exist makes at() throw, which fails the test instead of reading past the
    // column's end.
    static CScreenPoint PositionOf(const CSchiffsTransferScreen& transfer, std::int32_t side, std::size_t row)
    {
        return transfer.Column(side).at(row).entry->GetPosition();
    }
    // Pressed at one display point, dragged to the other in two moves and released there.
    void Drag(const CScreenPoint& from, const CScreenPoint& to)
    {
        Press(from);
        // The first move goes only 4 pixels, so it still lies over the pressed entry, which sees
        // the mouse move with the button down before it jumps to the target. The cast is needed
        // because x + 4 is an int and braces refuse to narrow it.
        MoveMouse({static_cast<std::int16_t>(from.x + 4), from.y});
        MoveMouse(to);
        Release(to);
    }
    // Taken from the entry's present position, so it must be asked for again once a removal has
    // shifted the rows.
    static CScreenPoint EntryMiddle(const CSchiffsTransferScreen& transfer, std::int32_t side, std::size_t row)
    {
        return Middle(*transfer.Column(side).at(row).entry);
    }
    // The lower part of a drop target, below every entry of the tests.
    static CScreenPoint FreeTargetPoint(bool left) { return left ? CScreenPoint{100, 500} : CScreenPoint{300, 500}; }

    // A member rather than a local, so the pointer handed to AddShip stays valid for the whole
    // test, also inside slots. The hull values are shifted up by 16 bits; 30 of 40 stands for a
    // condition of 75 percent.
    CSchiff m_record = []
    {
        CSchiff s;
        s.type = 0;
        s.hull = 30 << 16;
        s.maxHull = 40 << 16;
        s.cannons = 4;
        return s;
    }();
};
} // namespace

TEST_F(ShipTransferTest, TheModesPlaceThePanelsOnTheirAnchors)
{
    CSchiffsTransferScreen transfer(1);
    Open(transfer);
    CDrawable* left = transfer.FindControl("Schif_Konvoi_Links");
    CDrawable* right = transfer.FindControl("Schif_Konvoi_Rechts");
    CDrawable* town = transfer.FindControl("S0000_Schif_Stadt");
    ASSERT_TRUE(left && right && town);
    // Panels are compared by the middle of their bottom edge, since that point stays the same when
    // panels of different sizes stand on the same anchor. The absolute values allow for a
    // rectangle whose edges run the other way.
    const auto bottomCentre = [](const CDrawable* panel)
    {
        const CScreenRect& r = panel->GetRect();
        return CScreenPoint(static_cast<std::int16_t>(panel->GetPosition().x + std::abs(r.right - r.left) / 2),
                            static_cast<std::int16_t>(panel->GetPosition().y + std::abs(r.bottom - r.top)));
    };
    // Both anchors are read before the first SetMode, from where Init left the panels. Read later,
    // they would only compare the modes with themselves.
    const CScreenPoint leftAnchor = bottomCentre(left);
    const CScreenPoint rightAnchor = bottomCentre(right);

    transfer.SetMode(0);
    EXPECT_TRUE(left->IsVisible());
    EXPECT_TRUE(right->IsVisible());
    EXPECT_FALSE(town->IsVisible());
    EXPECT_EQ(bottomCentre(left), leftAnchor);
    EXPECT_EQ(bottomCentre(right), rightAnchor);

    transfer.SetMode(1);
    EXPECT_TRUE(left->IsVisible());
    EXPECT_FALSE(right->IsVisible());
    EXPECT_TRUE(town->IsVisible());
    EXPECT_EQ(bottomCentre(town), rightAnchor) << "the town panel on the right anchor";
    EXPECT_EQ(bottomCentre(left), leftAnchor);

    transfer.SetMode(2);
    EXPECT_FALSE(right->IsVisible()) << "mode 2 changes nothing";
    EXPECT_TRUE(town->IsVisible());
    EXPECT_EQ(bottomCentre(town), rightAnchor);
    transfer.Close();
}

TEST_F(ShipTransferTest, EntriesStandInTheirColumnsAndMoveUpWhenOneGoes)
{
    CSchiffsTransferScreen transfer(1);
    Open(transfer);
    for (std::uint16_t ship : {1, 2, 3})
        transfer.AddShip(0, ship, &m_record);
    for (std::uint16_t ship : {11, 12, 13})
        transfer.AddShip(1, ship, &m_record);
    // Rows are 47 apart and start at 131, so the three entries stand at 131, 178 and 225.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(PositionOf(transfer, 0, i), CScreenPoint(41, static_cast<std::int16_t>(131 + 47 * i))) << i;
    EXPECT_EQ(PositionOf(transfer, 1, 2), CScreenPoint(246, 225));
    EXPECT_EQ(transfer.GetShipCount(0), 3u);
    // An entry is registered under its side and its ship number, padded with zeros to eight
    // digits, so ship 12 on the right ends in 00000012.
    EXPECT_NE(transfer.FindControl("SchiffsListe_Seite_1_Schiff_00000012"), nullptr);
    EXPECT_EQ(transfer.Column(1).at(1).entry->GetShipId(), 12);

    // Only the number is given, not the side: the ship is looked for in both columns. Ships 2 and
    // 3 then move from 178 and 225 to 131 and 178.
    transfer.RemoveShip(1);
    EXPECT_EQ(Ships(transfer, 0), (std::vector<std::uint16_t>{2, 3}));
    EXPECT_EQ(PositionOf(transfer, 0, 0), CScreenPoint(41, 131)) << "moved up 47";
    EXPECT_EQ(PositionOf(transfer, 0, 1), CScreenPoint(41, 178));
    EXPECT_EQ(transfer.FindControl("SchiffsListe_Seite_0_Schiff_00000001"), nullptr) << "unregistered at once";

    // A number that stands in neither column changes nothing, neither the order nor the positions.
    transfer.RemoveShip(40);
    EXPECT_EQ(Ships(transfer, 0), (std::vector<std::uint16_t>{2, 3}));
    EXPECT_EQ(Ships(transfer, 1), (std::vector<std::uint16_t>{11, 12, 13}));
    EXPECT_EQ(PositionOf(transfer, 1, 2), CScreenPoint(246, 225));
    transfer.Close();
}

TEST_F(ShipTransferTest, TheHelpGoesForGoodWithTheSixthShip)
{
    CSchiffsTransferScreen transfer(1);
    Open(transfer);
    // Ships 1, 3 and 5 go right and 2 and 4 left, so the sixth makes three on each side. The help
    // therefore goes by the total of both columns and not by the length of one.
    for (std::uint16_t ship = 1; ship <= 5; ++ship)
        transfer.AddShip(ship % 2, ship, &m_record);
    EXPECT_TRUE(Shown(transfer, "Schiff_Transfer_Help")) << "five ships in all";
    transfer.AddShip(0, 6, &m_record);
    EXPECT_FALSE(Shown(transfer, "Schiff_Transfer_Help"));
    // Empties both columns, so the next ship is the only one. If the help followed the present
    // count, it would come back here.
    for (std::uint16_t ship = 1; ship <= 6; ++ship)
        transfer.RemoveShip(ship);
    transfer.AddShip(0, 7, &m_record);
    EXPECT_FALSE(Shown(transfer, "Schiff_Transfer_Help")) << "not shown again";
    transfer.Close();
}

TEST_F(ShipTransferTest, TheBarShowsTheConditionAndTheInfoTheFillLevel)
{
    const struct
    {
        std::int32_t hull, maxHull, cannons;
        // The bar is the hull in percent of its maximum, 30 of 40 giving 75. The level is a coarse
        // step that rises with the cannons: 0, 1, 4 and 8 give 0, 1, 3 and 4 for ship type 0. The
        // last case has a maximum of zero, where the bar must read 0 and not divide by it.
        std::int32_t bar, level;
    } cases[] = {
        {30, 40, 4, 75, 3},
        {40, 40, 8, 100, 4},
        {0, 40, 0, 0, 0},
        {10, 0, 1, 0, 1},
    };
    CSchiffsTransferScreen transfer(1);
    Open(transfer);
    std::uint16_t ship = 1;
    for (const auto& c : cases)
    {
        CSchiff record;
        record.type = 0;
        record.hull = c.hull << 16;
        record.maxHull = c.maxHull << 16;
        record.cannons = static_cast<std::uint8_t>(c.cannons);
        transfer.AddShip(0, ship, &record);
        // AddShip appends, so the last entry of the column is the one this case has just added.
        const CSchiffListeSchiffDrag* entry = transfer.Column(0).back().entry;
        EXPECT_EQ(entry->GetBarValue(), c.bar) << c.hull << " of " << c.maxHull;
        EXPECT_EQ(entry->GetInfoValue(), c.level) << c.cannons << " cannons";
        ++ship;
    }
    transfer.AddShip(1, ship, nullptr);
    EXPECT_EQ(transfer.Column(1).back().entry->GetBarValue(), 0) << "no record";
    transfer.Close();
}

TEST_F(ShipTransferTest, EachDropIsReportedByItsTypeAndStillReachesItsTarget)
{
    const struct
    {
        const char* name;
        // The drag: "ship L0" the left column's first entry, "ship R0" the right's, "captain L" or "captain R" an
        // entry of a captain, "foreign" a drag of a third type.
        const char* drag;
        // "left" or "right" a free point of a drop target, "L0" an entry, "captain R" the right captain, "help"
        // the help text.
        const char* target;
        // The lines the recorders of Open must have written. For a ship on a ship that is the
        // entry dropped on, the dragged ship and 1 for the left column: "shipOnShip 7 9 1". For
        // captains it is the target's key and then the dragged one's, "captainOnCaptain 6 5". It
        // is empty where the screen must stay silent.
        std::vector<std::string> reported;
        // The control that receives message 28, as the kit records it. It is filled in for the
        // silent cases too, since a drop the screen doesn't report must still arrive.
        const char* reached;
    } cases[] = {
        {"a ship on the left target", "ship R0", "left", {"ship 9 1"}, "DropTarget_Left:28"},
        {"a ship on the right target", "ship L0", "right", {"ship 7 0"}, "DropTarget_Rechts:28"},
        {"a captain on the left target", "captain R", "left", {"captain 6 1"}, "DropTarget_Left:28"},
        {"a captain on the right target", "captain L", "right", {"captain 5 0"}, "DropTarget_Rechts:28"},
        {"another drag type", "foreign", "left", {}, "DropTarget_Left:28"},
        {"another target", "ship L0", "help", {}, "Schiff_Transfer_Help:28"},
        {"a ship on a ship of the left column",
         "ship R0",
         "L0",
         {"shipOnShip 7 9 1"},
         "SchiffsListe_Seite_0_Schiff_00000007:28"},
        {"a captain on a captain",
         "captain L",
         "captain R",
         {"captainOnCaptain 6 5"},
         "SchiffsListe_Kapitaen_Rechts:28"},
    };
    for (const auto& c : cases)
    {
        CSchiffsTransferScreen transfer(1);
        Open(transfer);
        Fill(transfer);
        const std::string target = c.target;
        // For targets other than "left" this yields the right column's free point, which the
        // branches below replace unless the target is "right".
        CScreenPoint to = FreeTargetPoint(target == "left");
        if (target == "L0")
            to = EntryMiddle(transfer, 0, 0);
        else if (target == "captain R")
            to = Middle(*transfer.GetCaptainEntry(1));
        else if (target == "help")
            to = Middle(*transfer.FindControl("Schiff_Transfer_Help"));
        const std::string drag = c.drag;
        if (drag == "foreign")
        {
            // No entry of the screen starts a drag of this type, so the object is made by hand
            // with the mouse already at the target. The 2-pixel move gives the running drag a
            // mouse message there before the release.
            MoveMouse(to);
            (new CDragObject("Fremd", "FremdDrag", nullptr, 3))->StartDrag();
            MoveMouse({static_cast<std::int16_t>(to.x + 2), to.y});
            Release(to);
        }
        else if (drag.starts_with("captain"))
            Drag(Middle(*transfer.GetCaptainEntry(drag == "captain R" ? 1 : 0)), to);
        else
            Drag(EntryMiddle(transfer, drag == "ship R0" ? 1 : 0, 0), to);
        EXPECT_EQ(m_slots.Take(), c.reported) << c.name;
        const std::vector<std::string> drops = m_messages->Of(28);
        // Exactly one drop message, also where a report was made: the screen watches the message
        // and passes it on, so it is neither swallowed nor delivered twice.
        EXPECT_EQ(drops, std::vector<std::string>{c.reached}) << c.name;
        EXPECT_EQ(g_pWindowManager->GetDragObject(), nullptr) << c.name;
        transfer.Close();
        Frame(0);
    }
}

TEST_F(ShipTransferTest, CaptainsAreAddressedBySideAndTheFontGoesBackAfterClose)
{
    const CResourceRef font = AcquireGameFont(kGameFont12);
    ASSERT_NE(font.Get(), nullptr);
    // Counted while the test holds its own reference, so the number covers whatever else uses the
    // font and only the difference matters: one more for each of the two captain entries.
    const std::uint32_t before = font.Get()->GetRefCount();
    {
        CSchiffsTransferScreen transfer(1);
        Open(transfer);
        CSchiffsListeKapitaen* left = transfer.GetCaptainEntry(0);
        CSchiffsListeKapitaen* right = transfer.GetCaptainEntry(1);
        ASSERT_TRUE(left && right);
        EXPECT_EQ(left->GetPosition(), CScreenPoint(33, 548));
        EXPECT_EQ(right->GetPosition(), CScreenPoint(246, 548));
        EXPECT_EQ(left->GetRect().Width(), 118);
        EXPECT_EQ(left->GetRect().Height(), 20);
        EXPECT_EQ(left->GetUserValue(), 0);
        EXPECT_TRUE(left->IsDraggable());
        EXPECT_EQ(left->GetTextColor(), 0xFFFFFF5Au);
        EXPECT_EQ(font.Get()->GetRefCount(), before + 2) << "each entry holds the font";
        // Only side 0 means the left captain; any other number, 2 and -1 here, goes to the right
        // one.
        const struct
        {
            std::int32_t side;
            CSchiffsListeKapitaen* entry;
        } sides[] = {{0, left}, {1, right}, {2, right}, {-1, right}};
        // Rises with each case, from 20 for side 0 to 23 for side -1. Name and value are the same
        // every time, so only a new key proves that sides 2 and -1 really wrote to the right
        // entry.
        std::uint16_t key = 20;
        for (const auto& s : sides)
        {
            transfer.SetCaptain(s.side, u"Calico Jack", 4, key);
            EXPECT_EQ(s.entry->GetText(), u"Calico Jack") << s.side;
            EXPECT_EQ(s.entry->GetUserValue(), 4) << s.side;
            EXPECT_EQ(s.entry->GetCaptainId(), key) << s.side;
            ++key;
        }
        // The first argument picks the right captain when true, the opposite of the drop reports,
        // where true means left. The second says whether to show the entry.
        transfer.ShowCaptain(false, false);
        EXPECT_FALSE(left->IsVisible());
        EXPECT_TRUE(right->IsVisible());
        transfer.ShowCaptain(true, false);
        EXPECT_FALSE(right->IsVisible());
        transfer.Close();
        Frame(0);
    }
    EXPECT_EQ(font.Get()->GetRefCount(), before) << "the font's count is back after Close";
}

TEST_F(ShipTransferTest, AScreenDeletedWithoutCloseLeavesNoFilterBehind)
{
    // Created with new so that the test can delete it while it is still open. Init is called
    // directly because no slots are needed here.
    auto* transfer = new CSchiffsTransferScreen(1);
    transfer->Init(nullptr);
    Fill(*transfer);
    delete transfer;
    Frame(0);
    m_messages->Take();
    // The next message goes through every filter of the application.
    MoveMouse({100, 100});
    // A filter still pointing at the deleted screen would be called with these messages and run on
    // freed memory. That messages are recorded afterwards shows they still get through.
    Press({100, 100});
    Release({100, 100});
    Frame(0);
    EXPECT_FALSE(m_messages->Take().empty());
}

// The dragged entry is removed while its own drop is still being handled, so the screen must not
// use that entry again once the slot has returned.
TEST_F(ShipTransferTest, ASlotMayRemoveAndAddTheDraggedShipInsideTheDrop)
{
    CSchiffsTransferScreen transfer(1);
    Open(transfer);
    Fill(transfer);
    // Joins the recorder that Open connected and doesn't replace it, which is why the line "ship 7
    // 0" is still expected below.
    transfer.ConnectShipDropped(
        [&transfer, this](std::uint16_t ship, bool left)
        {
            transfer.RemoveShip(ship);
            transfer.AddShip(left ? 0 : 1, ship, &m_record);
        });
    Drag(EntryMiddle(transfer, 0, 0), FreeTargetPoint(false));
    EXPECT_EQ(m_slots.Take(), std::vector<std::string>{"ship 7 0"});
    Frame();
    EXPECT_EQ(Ships(transfer, 0), std::vector<std::uint16_t>{8});
    EXPECT_EQ(Ships(transfer, 1), (std::vector<std::uint16_t>{9, 7}));
    // Ship 8 has moved up from 178 into the first row, and ship 7 stands below ship 9 at 131 + 47
    // = 178.
    EXPECT_EQ(PositionOf(transfer, 0, 0), CScreenPoint(41, 131));
    EXPECT_EQ(PositionOf(transfer, 1, 1), CScreenPoint(246, 178));
    // The side is part of the name, so the moved ship must be gone under its old name and found
    // under the new one, in the window manager as well as in the columns.
    EXPECT_EQ(g_pWindowManager->FindDrawable("SchiffsListe_Seite_0_Schiff_00000007"), nullptr);
    EXPECT_NE(g_pWindowManager->FindDrawable("SchiffsListe_Seite_1_Schiff_00000007"), nullptr);
    transfer.Close();
}

// Here the slot removes the very entry that is receiving the drop, along with the dragged one, so
// neither may be used after the report.
TEST_F(ShipTransferTest, ASlotMayRemoveTheEntryDroppedOn)
{
    CSchiffsTransferScreen transfer(1);
    Open(transfer);
    Fill(transfer);
    // As the controller swaps: both ships leave, the dropped one joins the entry's column and the other the
    // dropped one's.
    transfer.ConnectDropped(
        [&transfer, this](std::uint16_t entry, std::uint16_t dropped, std::uint8_t leftColumn)
        {
            transfer.RemoveShip(entry);
            transfer.RemoveShip(dropped);
            transfer.AddShip(leftColumn != 0 ? 0 : 1, dropped, &m_record);
            transfer.AddShip(leftColumn != 0 ? 1 : 0, entry, &m_record);
        });
    // Ship 9 is dropped on ship 7 with the left flag set. Once both are removed, the left holds
    // only 8 and the right nothing; 9 is then added below 8 at 178, and 7 becomes the right
    // column's first row at 131.
    Drag(EntryMiddle(transfer, 1, 0), EntryMiddle(transfer, 0, 0));
    EXPECT_EQ(m_slots.Take(), std::vector<std::string>{"shipOnShip 7 9 1"});
    Frame();
    EXPECT_EQ(Ships(transfer, 0), (std::vector<std::uint16_t>{8, 9}));
    EXPECT_EQ(Ships(transfer, 1), std::vector<std::uint16_t>{7});
    EXPECT_EQ(PositionOf(transfer, 0, 1), CScreenPoint(41, 178));
    EXPECT_EQ(PositionOf(transfer, 1, 0), CScreenPoint(246, 131));
    transfer.Close();
}
