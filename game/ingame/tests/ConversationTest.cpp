// A conversation with a person through a scripted partner: what each line code shows, what each answer does,
// the partner's changes, portraits and the busy text, and its convoy choice and goods offer.

#include "TownPeopleFixture.h"

#include "Button.h"
#include "KneipePersonKonvoiauswahlScreen.h"
#include "MarktplatzWarenScreen.h"
#include "PanelPairController.h"
#include "TextBox.h"

namespace
{
// Runs a conversation between the controller and a scripted partner whose line code, portraits,
// candidates and deals the tests set directly. SetUp binds the partner to the player, the town and
// a person in the tavern, Open hands it to the controller, and Show sets a line code and reports
// it, after which the tests read the controller's screens. Answers travel the other way: a button
// signal or a controller call ends in the partner's records of answers, departures, trades and
// notes. The fixture owns the partner and the controller gets a plain pointer, so the conversation
// has to end before the partner is destroyed.
class ConversationTest : public TownPeopleTest
{
protected:
    void SetUp() override
    {
        // The base comes first: the person and the binding below use the player and the town it
        // provides.
        TownPeopleTest::SetUp();
        person = Person(NPC_LOCAT_TAVERN);
        partner = std::make_unique<CScriptedPartner>();
        partner->Bind(w.player, Town, person);
    }
    void TearDown() override
    {
        // Closing while the partner still exists lets the controller stop listening to it; the
        // base goes last because the controller used here comes from it.
        controller->CloseNPCGespraech();
        partner.reset();
        TownPeopleTest::TearDown();
    }

    void Open()
    {
        controller->OpenNPCGespraech(nullptr, partner.get());
        // Opening alone is not relied on to fill the screens; the report makes the controller read
        // the partner's present state.
        partner->Report();
    }
    // Fields set on the partner reach the screens with the next report, so a test changes them
    // first and then calls this. The last hex digit of the line is the phase (1 speech, 3 convoy
    // choice, 4 goods offer) and the 0x1000 digit the number of answers: 0x2001 is speech with two
    // answers.
    void Show(std::uint32_t line)
    {
        partner->line = line;
        partner->Report();
    }

    // A row of the goods offer as its controls show it.
    struct SGoodsRow
    {
        std::int32_t ware = -1;
        // True when the left arrow is the visible one, which the tests below find for direction 2.
        bool flag = false;
        // Enabled state of the arrow in use: the left one if it is visible, otherwise the right
        // one.
        bool active = false;
        // In order: the left count, the right count and the third figure, which the offer test
        // finds to be the target.
        std::array<std::u16string, 3> texts;
    };
    static std::vector<SGoodsRow> Rows(const CMarktplatzWarenScreen& goods)
    {
        std::vector<SGoodsRow> rows;
        for (std::int32_t n = 0; n < goods.GetRowCount(); ++n)
        {
            // A row's controls carry the row prefix directly before the layout name, with no
            // separator: row 0 has "MissionWare_0S0000_...".
            const std::string prefix = "MissionWare_" + std::to_string(n);
            SGoodsRow row;
            row.ware = goods.GetRowWare(n);
            const auto* left = goods.FindControl<NK2dLib::CButton>(prefix + "S0000_Marktplatz_Waren_Zeile_Pfeil_Links");
            const auto* right =
                goods.FindControl<NK2dLib::CButton>(prefix + "S0000_Marktplatz_Waren_Zeile_Pfeil_Rechts");
            // A row without arrows is reported and skipped, so the result gets shorter than
            // GetRowCount and later indices shift; the callers check the size before they index.
            if (!left || !right)
            {
                ADD_FAILURE() << prefix << " has no arrows";
                continue;
            }
            row.flag = left->IsVisible();
            row.active = (row.flag ? left : right)->IsEnabled();
            const char* const texts[] = {"Anz_Links", "Anz_Rechts", "Anz_Uebrig"};
            for (std::size_t i = 0; i < 3; ++i)
            {
                const auto* box =
                    goods.FindControl<NK2dLib::CTextBox>(prefix + "S0000_Marktplatz_Waren_Zeile_" + texts[i]);
                // The question mark stands for a missing text box, so it cannot be mistaken for a
                // box that is empty.
                row.texts[i] = box ? box->GetText() : u"?";
            }
            rows.push_back(row);
        }
        return rows;
    }

    // Also the reference that a change must carry for the controller to act on it.
    std::uint16_t person = 0;
    std::unique_ptr<CScriptedPartner> partner;
};
} // namespace

TEST_F(ConversationTest, TheLineCodeDecidesWhatIsShownWithWhichButtonsAndCaptions)
{
    Open();
    const struct
    {
        std::uint32_t line;
        bool parchment, choice, goods;
        // Expected button mode: -1 for no buttons, 4 for one answer, 5 for two. -2 means the mode
        // is not checked, as the parchment is hidden then.
        std::int32_t mode;
        // Compared only in the rows where the parchment shows.
        std::array<std::u16string, 3> captions;
    } cases[] = {
        {0x0000, false, false, false, 1, {}},
        {0x1000, false, false, false, 1, {}},
        {0x2000, false, false, false, 1, {}},
        {0x0001, true, false, false, -1, {}},
        {0x1001, true, false, false, 4, {u"answer0", u"", u""}},
        {0x2001, true, false, false, 5, {u"answer0", u"answer1", u""}},
        {0x0003, false, true, false, -2, {}},
        {0x1003, false, true, false, -2, {}},
        {0x2003, false, true, false, -2, {}},
        {0x0004, false, false, true, -2, {}},
        {0x1004, false, false, true, -2, {}},
        {0x2004, false, false, true, -2, {}},
    };
    for (const auto& c : cases)
    {
        // From a spoken line with mode 1 each time, so that a mode left alone shows as it was.
        Show(0x0001);
        // The spoken line above has just set mode -1, so the 1 expected for phase 0 can only come
        // from here and proves that phase 0 leaves the mode alone.
        controller->SetPergamentButtonMode(1);
        Show(c.line);
        const std::string what = "line " + std::to_string(c.line);
        // The state keeps the whole code with its answer count, not just the phase.
        EXPECT_EQ(controller->GetNPCState(), c.line) << what;
        EXPECT_EQ(Parchment().IsVisible(), c.parchment) << what;
        EXPECT_EQ(controller->GetNPCKonvoiAuswahl()->IsVisible(), c.choice) << what;
        EXPECT_EQ(controller->GetNPCWarenTransfer()->IsVisible(), c.goods) << what;
        if (c.mode != -2)
            EXPECT_EQ(Parchment().GetButtonMode(), c.mode) << what;
        if (c.parchment)
        {
            EXPECT_EQ(Parchment().GetButtonCaptions(), c.captions) << what;
            EXPECT_EQ(Parchment().GetText(), u"words") << what;
            EXPECT_EQ(Parchment().GetHeadline(), u"title") << what;
            EXPECT_TRUE(Parchment().IsHeadlineShown()) << what;
            EXPECT_EQ(Parchment().GetHeight(), 250) << what;
        }
    }
    partner->titleShown = false;
    Show(0x0001);
    EXPECT_FALSE(Parchment().IsHeadlineShown());
}

TEST_F(ConversationTest, AnswersGoToThePartnerByPhase)
{
    Open();
    Show(0x2001);
    Parchment().button1Signal.emit();
    EXPECT_EQ(partner->answered, std::vector<std::uint32_t>{0}) << "the first button answers";
    Parchment().button2Signal.emit();
    EXPECT_EQ(partner->left, 1u) << "the second leaves";
    // The controller's own signals lead to the same two records as the parchment's buttons, so
    // both counts go from one to two.
    controller->npcAnswerSignal.emit();
    controller->npcLeaveSignal.emit();
    EXPECT_EQ(partner->answered.size(), 2u);
    EXPECT_EQ(partner->left, 2u);
    controller->OnNPCLeave();
    EXPECT_EQ(partner->left, 3u);

    // Phase 3: no candidate chosen, nothing; then the chosen ship or convoy.
    partner->answered.clear();
    Show(0x0003);
    // In phase 3 an argument of 0 confirms the current candidate and -1 leaves; with an empty list
    // there is nothing to confirm.
    controller->OnNPCAnswer(0);
    EXPECT_TRUE(partner->answered.empty()) << "no candidate";
    const std::uint16_t second = Convoy(w.player, Town, 0, 0);
    const std::uint16_t ship = World::AddSchiff(Town, w.player, SCHIFF_BRIGG);
    partner->ships = {ship};
    partner->convoys = {second};
    // The candidates were set after the last report, so the same line is shown again to bring them
    // into the list.
    Show(0x0003);
    ASSERT_EQ(controller->GetPanelPair()->GetEntryCount(), 2);
    controller->PanelSelectIndex(0);
    controller->OnNPCAnswer(0);
    controller->PanelSelectIndex(1);
    controller->GetNPCKonvoiAuswahl()->OkClicked.emit();
    // The answer holds the kind above the 24 low bits and the index below: ship 5 would be
    // 0x1000005 and convoy 5 would be 0x2000005. Ships and convoys are numbered separately, so the
    // bare index would be ambiguous.
    EXPECT_EQ(partner->answered, (std::vector<std::uint32_t>{ship + 0x1000000u, second + 0x2000000u}));
    const std::uint32_t leftBefore = partner->left;
    controller->OnNPCAnswer(-1);
    EXPECT_EQ(partner->left, leftBefore + 1);

    Show(0x0004);
    // The goods offer ignores both accepting and leaving here; its trades go through
    // OnNPCGoodsRow.
    controller->OnNPCAnswer(0);
    controller->OnNPCAnswer(-1);
    EXPECT_EQ(partner->answered.size(), 2u) << "phase 4 answers nothing";
    EXPECT_EQ(partner->left, leftBefore + 1);
}

TEST_F(ConversationTest, AChangeWithAnotherReferenceChangesNothing)
{
    Open();
    Show(0x1001);
    partner->line = 0x2001;
    // Emitted by hand instead of through Report, because the reference has to be a wrong one. The
    // new line code is already set, so a controller that ignored the reference would show two
    // answers.
    partner->changed.emit(person + 1);
    EXPECT_EQ(controller->GetNPCState(), 0x1001);
    EXPECT_EQ(Parchment().GetButtonMode(), 4);
}

TEST_F(ConversationTest, PortraitsNumber255HideTheirFrames)
{
    Open();
    partner->portrait = 39;
    partner->bridePortrait = 255;
    Show(0x0001);
    EXPECT_TRUE(Parchment().IsPortraitShown());
    EXPECT_EQ(Parchment().GetPortrait(), 39);
    EXPECT_FALSE(Parchment().IsSecondPortraitShown());
    // The two portraits swap roles, which shows that either frame hides without the other and that
    // a hidden one comes back.
    partner->portrait = 255;
    partner->bridePortrait = 41;
    Show(0x0001);
    EXPECT_FALSE(Parchment().IsPortraitShown());
    EXPECT_TRUE(Parchment().IsSecondPortraitShown());
    EXPECT_EQ(Parchment().GetSecondPortrait(), 41);
}

TEST_F(ConversationTest, ClosingLeavesThePartnerToItsOpenerAndRegistersOnlyWithAPartner)
{
    bool deleted = false;
    // The partner reports its destruction through this pointer to a local variable.
    partner->deleted = &deleted;
    Open();
    EXPECT_EQ(Registrations("OpenNPCGespraech"), 1u);
    controller->CloseNPCGespraech();
    EXPECT_FALSE(deleted);
    EXPECT_EQ(controller->GetNPCPartner(), nullptr);
    EXPECT_TRUE(controller->NoDialogOpen());
    partner->line = 0x1001;
    partner->Report();
    // Closing has put the state back to 0; a partner still connected would have made it 0x1001.
    EXPECT_EQ(controller->GetNPCState(), 0) << "no longer listened to";

    // No partner: nothing is registered, so the map's input stays.
    controller->OpenNPCGespraech(nullptr, nullptr);
    EXPECT_TRUE(controller->NoDialogOpen());
    controller->CloseNPCGespraech();
    EXPECT_TRUE(controller->NoDialogOpen());
    // TearDown destroys the partner after this test's local flag is gone, so the pointer has to be
    // cleared first.
    partner->deleted = nullptr;
}

TEST_F(ConversationTest, APartnerBoundForAnotherTraderShowsTheBusyTextWithThePersonsNames)
{
    std::u16string first, family;
    CNamensregister::Get().GetName(8, 7, first);
    CNamensregister::Get().GetName(9, 9, family);
    // These checks guard the expected text: if the register returned nothing or bare indices, the
    // comparison further down would prove little.
    ASSERT_FALSE(first.empty());
    ASSERT_NE(first, u"7") << "names, not the decimal indices";
    Open();
    Show(0x1001);
    // The line code stays 0x1001, yet the mode falls from 4 to -1: the partner's trader is
    // compared with the local player before the line is shown.
    partner->SetTrader(w.other);
    partner->portrait = 39;
    partner->Report();
    EXPECT_TRUE(Parchment().IsVisible());
    EXPECT_EQ(Parchment().GetButtonMode(), -1);
    EXPECT_EQ(Parchment().GetText(), T(5413, {first, family}));
    EXPECT_EQ(Parchment().GetPortrait(), 39);
    EXPECT_FALSE(controller->GetNPCKonvoiAuswahl()->IsVisible());

    partner->SetTrader(200);
    // A marker text: if it survives the report, the controller wrote no text for a trader that
    // does not exist.
    Parchment().SetText(u"before");
    partner->Report();
    EXPECT_EQ(Parchment().GetButtonMode(), -1);
    EXPECT_EQ(Parchment().GetText(), u"before") << "no such trader: only the buttons go";
}

TEST_F(ConversationTest, TheConvoyChoiceListsShipsFirstAndAsksForANoteOnlyWhenTheChoiceChanged)
{
    const std::uint16_t second = Convoy(w.player, Town, 0, 0);
    const std::uint16_t shipA = World::AddSchiff(Town, w.player, SCHIFF_BRIGG);
    const std::uint16_t shipB = World::AddSchiff(Town, w.player, SCHIFF_PINASSE);
    partner->convoys = {second, w.inTown};
    // Given in descending order on purpose; the list is expected in ascending order, hence the
    // minimum and maximum below.
    partner->ships = {shipB, shipA};
    Open();
    Show(0x1003);
    const PanelPairController& pair = *controller->GetPanelPair();
    const CKneipePersonKonvoiauswahlScreen& choice = *controller->GetNPCKonvoiAuswahl();
    ASSERT_EQ(pair.GetEntryCount(), 4);
    const std::uint32_t low = std::min(shipA, shipB), high = std::max(shipA, shipB);
    EXPECT_TRUE(pair.IsShipEntry(0));
    EXPECT_EQ(pair.GetEntryValue(0), low);
    EXPECT_EQ(pair.GetEntryValue(1), high);
    EXPECT_FALSE(pair.IsShipEntry(2));
    // The first choice is the player's current convoy, not entry 0, although the ships stand
    // before the convoys.
    EXPECT_EQ(pair.GetEntryValue(pair.GetCurrentIndex()), controller->GetPlayerConvoy()) << "the player's convoy";
    EXPECT_EQ(choice.GetOkCaption(), u"answer0");
    EXPECT_EQ(choice.GetText(), u"words");
    EXPECT_EQ(choice.GetHeadlineText(), u"title");
    EXPECT_TRUE(choice.IsOkEnabled());

    // The arrows move the choice before the refresh: no new note.
    const std::uint32_t notes = partner->notes;
    controller->GetNPCKonvoiAuswahl()->PreviousClicked.emit();
    controller->Update();
    EXPECT_EQ(partner->notes, notes);
    // A candidate that goes while chosen hands the choice on: a note for the new one.
    controller->PanelSelectIndex(0);
    partner->ships = {static_cast<std::uint16_t>(high)};
    controller->Update();
    EXPECT_EQ(pair.GetEntryCount(), 3);
    EXPECT_EQ(pair.GetCurrentIndex(), 0);
    // The index is still 0 but the ship is another: the lower one left and the higher one moved up
    // from index 1. The note therefore depends on the chosen value, not on its position.
    EXPECT_EQ(pair.GetEntryValue(0), high);
    EXPECT_EQ(partner->notes, notes + 1);
    EXPECT_EQ(choice.GetBottomText(), u"note");

    // The buttons at the ends.
    controller->PanelSelectIndex(0);
    controller->RefreshNPCKonvoiAuswahl();
    EXPECT_FALSE(choice.IsPreviousEnabled());
    EXPECT_TRUE(choice.IsNextEnabled());
    // Index 2 is the last entry now: one ship and two convoys remain.
    controller->PanelSelectIndex(2);
    controller->RefreshNPCKonvoiAuswahl();
    EXPECT_TRUE(choice.IsPreviousEnabled());
    EXPECT_FALSE(choice.IsNextEnabled());

    // No candidate: the partner's text and nothing to choose.
    partner->ships.clear();
    partner->convoys.clear();
    controller->Update();
    EXPECT_EQ(pair.GetEntryCount(), 0);
    EXPECT_FALSE(choice.IsOkEnabled());
    EXPECT_FALSE(choice.IsPreviousEnabled());
    EXPECT_FALSE(choice.IsNextEnabled());
    EXPECT_EQ(choice.GetNoListText(), Text(7181));
}

TEST_F(ConversationTest, TheGoodsOfferShowsItsKindsOnTheirRowsAndTradesInSteps)
{
    CKonvoi& convoy = *World::GetKonvoi(w.inTown);
    // Cargo is counted in thousandths of a unit, so 5000 appears as 5 in the row.
    convoy.cargo[3] = 5000;
    World::GetHaendler(w.player)->money = 2000;
    // A deal is its kind, the amount delivered so far and the target. Kinds 3 and 19 are wares and
    // keep their number as the row's ware, while 20 and 21 appear as wares 26 and 27.
    partner->deals = {{3, 0, 10}, {20, 100, 500}, {21, 0, 4}, {24, 1, 2}, {19, 0, 1}};
    partner->dealMode = 1;
    Open();
    Show(0x0004);
    const CMarktplatzWarenScreen& goods = *controller->GetNPCWarenTransfer();
    ASSERT_TRUE(goods.IsVisible());
    const auto* title = goods.FindControl<NK2dLib::CTextBox>("S0000_Marktplatz_Waren_Ueberschrift");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetText(), u"words");
    std::vector<SGoodsRow> rows = Rows(goods);
    ASSERT_EQ(rows.size(), 4u) << "kind 24 has no row";
    EXPECT_EQ(rows[0].ware, 3);
    EXPECT_EQ(rows[1].ware, 26);
    EXPECT_EQ(rows[2].ware, 27);
    EXPECT_EQ(rows[3].ware, 19);
    EXPECT_EQ(rows[0].texts[0], T(6215, {u"5"}));
    EXPECT_EQ(rows[1].texts[0], T(6215, {u"2000"}));
    EXPECT_EQ(rows[1].texts[1], T(6216, {u"100"}));
    // The third text is the target itself, 500, and not the 400 still missing.
    EXPECT_EQ(rows[1].texts[2], T(6217, {u"500"}));
    EXPECT_TRUE(rows[0].active) << "a ware the convoy holds, not yet delivered";
    EXPECT_TRUE(rows[1].active) << "money while the trader has some";
    EXPECT_TRUE(rows[2].active) << "below its target";
    EXPECT_FALSE(rows[3].active) << "a ware the convoy lacks";

    // Step 10: ten units of a ware, a thousand coins; the arrows report their wares.
    const_cast<CMarktplatzWarenScreen&>(goods).SetAmountStep(10);
    controller->OnNPCGoodsRow(1, 3);
    controller->OnNPCGoodsRow(1, 26);
    controller->OnNPCGoodsRow(0, 27);
    // The row's ware is turned back into the deal's kind, 26 into 20 and 27 into 21. Money moves a
    // hundred coins per step unit, so step 10 makes 1000, while the other kinds move 10.
    EXPECT_EQ(partner->traded, (std::vector<std::pair<std::uint8_t, std::int32_t>>{{3, 10}, {20, 1000}, {21, 10}}));
    EXPECT_EQ(partner->tradedConvoy, w.inTown);
    controller->OnNPCGoodsRow(0, 24);
    controller->OnNPCGoodsRow(0, -1);
    EXPECT_EQ(partner->traded.size(), 3u) << "wares of no row";

    // The deadline passes: every row off, once.
    partner->endDate = 100;
    // One past the end date of 100, so the deadline is over without testing the boundary itself.
    World::SetGameTime(101);
    Show(0x0004);
    for (const SGoodsRow& row : Rows(goods))
    {
        EXPECT_FALSE(row.active);
        EXPECT_EQ(row.texts[0], u"");
    }
    EXPECT_EQ(controller->GetNPCGoodsActive(), 0);
    auto* first = goods.FindControl<NK2dLib::CTextBox>("MissionWare_0S0000_Marktplatz_Waren_Zeile_Anz_Links");
    ASSERT_NE(first, nullptr);
    // Another marker: switching the rows off empties this text, so it would be lost if the second
    // report did that again.
    first->SetText(u"left alone");
    Show(0x0004);
    EXPECT_EQ(first->GetText(), u"left alone") << "off once and it stays off";
}

TEST_F(ConversationTest, TheGoodsOfferActiveRowsByKindAndDirection)
{
    CKonvoi& convoy = *World::GetKonvoi(w.inTown);
    convoy.cargo[3] = 5000;
    // With direction 1 a row is active while current is below target and the trader has what is
    // asked: cargo for a ware, money for kind 20. Ware 4 is off at 0 of 10 because the convoy
    // holds none. With direction 2 it is active while current is above 0, whatever the target.
    const struct
    {
        std::uint8_t kind;
        std::uint8_t direction;
        std::int32_t current, target, money;
        bool active;
    } cases[] = {
        {3, 1, 0, 10, 0, true},   {3, 1, 10, 10, 0, false}, {4, 1, 0, 10, 0, false}, {3, 2, 5, 0, 0, true},
        {3, 2, 0, 0, 0, false},   {20, 1, 0, 10, 1, true},  {20, 2, 0, 10, 0, false}, {21, 1, 3, 4, 0, true},
        {22, 1, 4, 4, 0, false},  {23, 2, 1, 0, 0, true},   {23, 2, 0, 0, 0, false},
    };
    Open();
    for (const auto& c : cases)
    {
        World::GetHaendler(w.player)->money = c.money;
        partner->deals = {{c.kind, c.current, c.target}};
        partner->dealMode = c.direction;
        // Hides the offer left by the previous case, so that the next report opens it anew for
        // this case's deal and direction.
        controller->ShowNPCWarenTransfer(false);
        Show(0x0004);
        const std::vector<SGoodsRow> rows = Rows(*controller->GetNPCWarenTransfer());
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].active, c.active) << int{c.kind} << " direction " << int{c.direction};
        EXPECT_EQ(rows[0].flag, c.direction == 2);
    }
}

TEST_F(ConversationTest, WithoutACurrentConvoyTheGoodsOfferShowsNothing)
{
    // 0xFFFF means no convoy, which leaves the offer without a cargo to trade with.
    World::GetHaendler(w.player)->firstKonvoi = 0xFFFF;
    partner->deals = {{3, 0, 10}};
    Open();
    Show(0x0004);
    EXPECT_FALSE(controller->GetNPCWarenTransfer()->IsVisible());
    EXPECT_EQ(controller->GetNPCWarenTransfer()->GetRowCount(), 0);
    // The row handler is called directly, as no row exists to click; it must also cope without a
    // convoy.
    controller->OnNPCGoodsRow(0, 3);
    EXPECT_TRUE(partner->traded.empty());
}

TEST_F(ConversationTest, AFifthOfferEntryGetsNoRow)
{
    // One whole unit of ware 1, so that its row can be inactive further down only because the deal
    // is fulfilled, not for lack of cargo.
    World::GetKonvoi(w.inTown)->cargo[1] = 1000;
    partner->deals = {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {20, 0, 1}, {21, 0, 1}};
    Open();
    Show(0x0004);
    ASSERT_EQ(Rows(*controller->GetNPCWarenTransfer()).size(), 4u);
    // Ware 26 is kind 20, the fourth entry; kind 21 in fifth place would have been ware 27.
    EXPECT_EQ(Rows(*controller->GetNPCWarenTransfer())[3].ware, 26);
    // The rows follow the entries they show, the fifth left out.
    partner->deals[1].current = 1;
    partner->deals[3].current = 1;
    Show(0x0004);
    const std::vector<SGoodsRow> rows = Rows(*controller->GetNPCWarenTransfer());
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_FALSE(rows[1].active) << "delivered";
    EXPECT_EQ(rows[1].texts[1], T(6216, {u"1"}));
    EXPECT_EQ(rows[3].texts[1], T(6216, {u"1"})) << "row 3 shows the fourth entry";
}
