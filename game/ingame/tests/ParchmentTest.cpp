// The two parchments, the message dialog on the general one and where the controller places its dialogs.

#include "ControllerFixture.h"

#include "PergamentAllgemeinScreen.h"
#include "TopMenusScreen.h"
#include "TopmenuStadtInfosScreen.h"

namespace
{
using ParchmentTest = ControllerTest;

// The tests name a button by what follows this prefix, such as "Ja_Btn_Ja"; FindControl and Click
// are given the joined name.
constexpr const char* kSub = "S0000_Pergament_Allgemein_Sub_";

// The rows shown, by mode, as a string of 0 and 1.
std::string ShownRows(const CPergamentAllgemeinScreen& parchment)
{
    // The character at index m stands for mode m, so "0001000" means that row 3 alone is visible.
    // A row that does not exist gives '?', which matches no expected string, so a lost row fails
    // the comparison instead of passing as hidden.
    std::string shown;
    for (int mode = 0; mode < CPergamentAllgemeinScreen::RowCount; ++mode)
    {
        const NK2dLib::CDrawable* row = parchment.GetButtonRow(mode);
        shown += row == nullptr ? '?' : row->IsVisible() ? '1' : '0';
    }
    return shown;
}

// The "?" for a control that is absent or no CButton keeps that case apart from a button with an
// empty caption, which one of the tests expects as u"".
std::u16string Caption(const ScreenController& screen, const std::string& name)
{
    const auto* button = dynamic_cast<const NK2dLib::CButton*>(screen.FindControl(kSub + name));
    return button ? button->GetText(0) : u"?";
}

// Gives the top left corner of the screen. GetScreen() is dereferenced unchecked, so the dialog
// must have its screen built.
NK2dLib::CScreenPoint Position(const ScreenController& screen)
{
    return screen.GetScreen()->GetPosition();
}
} // namespace

TEST_F(ParchmentTest, EachButtonModeShowsItsRowAndNoOther)
{
    controller->OpenPergamentAllgemein(0, nullptr);
    CPergamentAllgemeinScreen* parchment = controller->GetPergamentDialog();
    ASSERT_NE(parchment, nullptr);
    ASSERT_NE(parchment->GetScreen(), nullptr);
    // The parchment was opened in mode 0, so the list starts with 3 to make the first call a real
    // change. Mode -1 hides every row, and the second 2 after it shows that a row comes back from
    // that state. The list must end with 2, because the checks after the loop start from that
    // mode.
    const struct
    {
        std::int32_t mode;
        const char* shown;
    } cases[] = {
        {3, "0001000"}, {0, "1000000"}, {1, "0100000"},  {2, "0010000"}, {4, "0000100"},
        {5, "0000010"}, {6, "0000001"}, {-1, "0000000"}, {2, "0010000"},
    };
    for (const auto& c : cases)
    {
        controller->SetPergamentButtonMode(c.mode);
        EXPECT_EQ(ShownRows(*parchment), c.shown) << "mode " << c.mode;
        EXPECT_EQ(parchment->GetButtonMode(), c.mode);
    }

    // The mode it has lays nothing out again.
    parchment->GetButtonRow(5)->SetVisible(true);
    // Mode 2 is already set, so the call returns without touching the rows, and row 5, made
    // visible by hand, stays next to row 2: "0010010".
    controller->SetPergamentButtonMode(2);
    EXPECT_EQ(ShownRows(*parchment), "0010010");
    // This is a change of mode, so the rows are laid out again and row 2 is hidden.
    controller->SetPergamentButtonMode(5);
    EXPECT_EQ(ShownRows(*parchment), "0000010");
}

TEST_F(ParchmentTest, TheCaptionedRowsShowTheLastCaptions)
{
    // Mode 6 shows the row with three buttons. The rows with one and two buttons are hidden here,
    // yet the captions must reach them too, because a later change of mode only switches
    // visibility.
    controller->OpenPergamentAllgemein(6, nullptr);
    const CPergamentAllgemeinScreen& parchment = *controller->GetPergamentDialog();
    // Set twice so that the checks see the second set replace the first in full.
    controller->SetPergamentButtonCaptions({u"first", u"second", u"third"});
    controller->SetPergamentButtonCaptions({u"Sell", u"Keep", u"Sink"});
    EXPECT_EQ(Caption(parchment, "3Buttons_Btn_1"), u"Sell");
    EXPECT_EQ(Caption(parchment, "3Buttons_Btn_2"), u"Keep");
    EXPECT_EQ(Caption(parchment, "3Buttons_Btn_3"), u"Sink");
    // Caption k goes to button k of each captioned row, and a shorter row takes as many as it has
    // buttons: "Sell" and "Keep" here, "Sell" alone in the row with one button.
    EXPECT_EQ(Caption(parchment, "2Buttons_Btn_2"), u"Keep");
    EXPECT_EQ(Caption(parchment, "1Buttons_Btn"), u"Sell");
    EXPECT_EQ(Caption(parchment, "Ok_Btn_Ok"), u"") << "the fixed rows keep their own";
}

TEST_F(ParchmentTest, EachButtonNumberHearsItsButtonsInEveryRow)
{
    // A button number stands for a role and not for one control. Number 4, for example, is the
    // first button of each captioned row, so a caller connects once and hears it whichever of
    // those rows is shown.
    const struct
    {
        std::uint32_t number;
        std::vector<const char*> buttons;
    } cases[] = {
        {0, {"Ja_Btn_Ja", "JaNein_Btn_Ja"}},
        {1, {"JaNein_Btn_Nein"}},
        {2, {"Ok_Btn_Ok", "OkCancel_Btn_Ok"}},
        {3, {"OkCancel_Btn_Cancel"}},
        {4, {"1Buttons_Btn", "2Buttons_Btn_1", "3Buttons_Btn_1"}},
        {5, {"2Buttons_Btn_2", "3Buttons_Btn_2"}},
        {6, {"3Buttons_Btn_3"}},
    };
    // Every pass clicks all twelve buttons, so a number connected to one button too many fails
    // just as one connected to too few.
    const std::vector<const char*> all = {
        "Ja_Btn_Ja",    "JaNein_Btn_Ja",  "JaNein_Btn_Nein", "Ok_Btn_Ok",      "OkCancel_Btn_Ok", "OkCancel_Btn_Cancel",
        "1Buttons_Btn", "2Buttons_Btn_1", "3Buttons_Btn_1",  "2Buttons_Btn_2", "3Buttons_Btn_2",  "3Buttons_Btn_3"};
    for (const auto& c : cases)
    {
        controller->OpenPergamentAllgemein(0, nullptr);
        int calls = 0;
        // The slot refers to calls, which lives for one pass. Each pass therefore connects to a
        // parchment of its own and closes it at the end, so that no later click reaches a slot
        // whose counter is gone.
        controller->ConnectPergamentButton(c.number, SigC::Slot0<void>([&calls] { ++calls; }));
        for (const char* button : all)
        {
            const int before = calls;
            // The parchment stands in mode 0, so most of these buttons lie in hidden rows. The
            // click is still expected to be heard: the connection does not depend on the row being
            // visible.
            Click(*controller->GetPergamentDialog(), kSub + std::string(button));
            // The string_view makes std::find compare the texts. With plain pointers it would
            // compare addresses, and equal literals need not share one.
            const bool heard =
                std::find(c.buttons.begin(), c.buttons.end(), std::string_view(button)) != c.buttons.end();
            EXPECT_EQ(calls - before, heard ? 1 : 0) << "number " << c.number << ", " << button;
        }
        controller->ClosePergamentAllgemein();
    }

    controller->OpenPergamentAllgemein(0, nullptr);
    int closed = 0;
    controller->ConnectPergamentButton(7, SigC::Slot0<void>([&closed] { ++closed; }));
    int beyond = 0;
    // 8 is the first number past the valid ones. The call hands back an unconnected connection and
    // drops the slot, so the caller can tell from connected() that nothing will be heard.
    const SigC::Connection none = controller->ConnectPergamentButton(8, SigC::Slot0<void>([&beyond] { ++beyond; }));
    EXPECT_FALSE(none.connected());
    for (const char* button : all)
        Click(*controller->GetPergamentDialog(), kSub + std::string(button));
    // All the clicks before this left closed at 0, so the count of 1 comes from this signal and
    // from no button.
    controller->GetPergamentDialog()->EmitClosed();
    EXPECT_EQ(closed, 1) << "7 is the parchment's closed signal";
    EXPECT_EQ(beyond, 0);
}

// The wanted height defaults to 150; the parchment is never lower than 200.
TEST_F(ParchmentTest, TheHeightDefaultsTo150AndTheEventParchmentStandsLeftOfTheMiddle)
{
    UseDisplay(800, 600, 2);
    controller->OpenEreignisPergament(2);
    CPergamentAllgemeinScreen& event = *controller->GetEreignisPergament();
    // Centred in both directions, then moved 128 to the left. The height is the default of the
    // layout here, since no height has been set yet.
    EXPECT_EQ(Position(event), NK2dLib::CScreenPoint((800 - ParchmentWidth) / 2 - 128, (600 - ParchmentHeight) / 2));
    // 0 and -5 count as no wish and become 150, which the lower limit lifts to 200. 220 is above
    // the limit and stays, so on a display 600 high the top goes from (600 - 200) / 2 = 200 to
    // (600 - 220) / 2 = 190.
    for (std::int32_t height : {0, -5, 220})
    {
        // Moved to the corner first, so that the position checked below can come only from the
        // setter placing the parchment again.
        event.GetScreen()->SetPosition(0, 0);
        controller->SetEreignisPergamentHeight(height);
        const std::int32_t expected = height > 200 ? height : 200;
        EXPECT_EQ(event.GetHeight(), expected) << height;
        EXPECT_EQ(Position(event), NK2dLib::CScreenPoint((800 - ParchmentWidth) / 2 - 128, (600 - expected) / 2))
            << "placed again after " << height;
    }
    controller->OpenPergamentAllgemein(0, nullptr);
    // The general parchment keeps the same lower limit: 90 is a valid wish of its own, not
    // replaced by the default, and still ends at 200.
    for (std::int32_t height : {0, -5, 90})
    {
        controller->SetPergamentHeight(height);
        EXPECT_EQ(controller->GetPergamentDialog()->GetHeight(), 200) << height;
    }
}

TEST_F(ParchmentTest, PortraitsAreZeroTo49)
{
    controller->OpenPergamentAllgemein(0, nullptr);
    const CPergamentAllgemeinScreen& parchment = *controller->GetPergamentDialog();
    // 49 is the last portrait. The 50 after it is ignored, not cut down to the limit, and the
    // portrait set before stays.
    controller->SetPergamentPortrait(49);
    controller->SetPergamentPortrait(50);
    EXPECT_EQ(parchment.GetPortrait(), 49);
    // 0x107 is reduced to its low byte, 7, before the range is checked; otherwise it would be
    // refused as 263.
    controller->SetPergamentSecondPortrait(0x100 + 7);
    EXPECT_EQ(parchment.GetSecondPortrait(), 7) << "the low byte counts";
    // 0x132 has the low byte 50, one past the last portrait, so the cut value is refused and the 7
    // stays.
    controller->SetPergamentSecondPortrait(0x100 + 50);
    EXPECT_EQ(parchment.GetSecondPortrait(), 7);
}

TEST_F(ParchmentTest, TheSettersOfAClosedParchmentDoNothing)
{
    // Run in two states below, once before either parchment was opened and once after the general
    // one was closed. No call may crash, open a dialog or connect a slot, because callers set
    // texts and heights without first asking whether the parchment is open.
    const auto setAll = [this]
    {
        controller->ShowPergament(false);
        controller->SetPergamentButtonMode(4);
        controller->SetPergamentText(u"text");
        controller->SetPergamentButtonCaptions({u"a", u"b", u"c"});
        controller->SetPergamentTitle(u"title");
        controller->ShowPergamentHeadline(false);
        controller->ShowPergamentPortrait(false);
        controller->SetPergamentPortrait(3);
        controller->ShowPergamentSecondPortrait(false);
        controller->SetPergamentSecondPortrait(4);
        controller->SetPergamentHeight(80);
        controller->SetEreignisPergamentText(u"text");
        controller->SetEreignisPergamentButtonCaptions({u"a", u"b", u"c"});
        controller->ShowEreignisPergamentPortrait(false);
        controller->ShowEreignisPergamentHeadline(false);
        controller->SetEreignisPergamentHeadline(u"headline");
        controller->SetEreignisPergamentHeight(80);
        int calls = 0;
        for (std::uint32_t number = 0; number < 8; ++number)
        {
            // The counter is local to this lambda, so a slot that did get connected would outlive
            // what it refers to. An unconnected result rules that out.
            EXPECT_FALSE(
                controller->ConnectPergamentButton(number, SigC::Slot0<void>([&calls] { ++calls; })).connected());
            EXPECT_FALSE(controller->ConnectEreignisPergamentButton(number, SigC::Slot0<void>([&calls] { ++calls; }))
                             .connected());
        }
    };
    setAll();
    EXPECT_EQ(controller->GetPergamentDialog(), nullptr);
    EXPECT_EQ(controller->GetEreignisPergament(), nullptr);

    // Open, then closed: the retired screen hears nothing either.
    controller->OpenPergamentAllgemein(0, nullptr);
    // The pointer is kept past the close on purpose. A closed screen is held until the next
    // Update, so it may still be read below, provided that no Update comes in between.
    CPergamentAllgemeinScreen* general = controller->GetPergamentDialog();
    controller->ClosePergamentAllgemein();
    ASSERT_EQ(controller->GetClosedScreenCount(), 1u);
    setAll();
    // These are the values from before any setter: had one reached the retired screen, the text
    // would read "text", the mode 4 and the portrait 3.
    EXPECT_EQ(general->GetText(), u"");
    EXPECT_EQ(general->GetButtonMode(), 0) << "the mode it was opened with";
    EXPECT_EQ(general->GetHeight(), 0);
    EXPECT_EQ(general->GetPortrait(), -1);
    EXPECT_FALSE(controller->HasOpenDialogs());
}

TEST_F(ParchmentTest, OpeningEitherParchmentClosesTheOther)
{
    controller->OpenPergamentAllgemein(0, nullptr);
    controller->OpenEreignisPergament(3);
    EXPECT_EQ(controller->GetPergamentDialog(), nullptr);
    ASSERT_NE(controller->GetEreignisPergament(), nullptr);
    EXPECT_EQ(controller->GetOpenDialogCount(), 1);
    // The event parchment counts as a blocking dialog and the general one does not. Each opening
    // must therefore take back what the other had counted: the blocking count goes from 1 to 0
    // when the general one replaces it, while the open count stays 1.
    EXPECT_EQ(controller->GetBlockingDialogCount(), 1);

    controller->OpenPergamentAllgemein(1, nullptr);
    EXPECT_EQ(controller->GetEreignisPergament(), nullptr);
    ASSERT_NE(controller->GetPergamentDialog(), nullptr);
    EXPECT_EQ(controller->GetOpenDialogCount(), 1);
    EXPECT_EQ(controller->GetBlockingDialogCount(), 0);
    EXPECT_EQ(controller->GetOpenDialogs(), std::list<std::string>{"OpenPergamentAllgemein"});

    controller->OpenPergamentAllgemein(2, nullptr);
    EXPECT_EQ(controller->GetOpenDialogCount(), 1) << "a second opening replaces the first";
    controller->ClosePergamentAllgemein();
    // The second close finds nothing open and must leave the count at 0, not take it to -1.
    controller->ClosePergamentAllgemein();
    EXPECT_EQ(controller->GetOpenDialogCount(), 0);
}

TEST_F(ParchmentTest, TheEventParchmentIsOneOpenAndOneBlockingDialogUntilItCloses)
{
    controller->OpenEreignisPergament(0);
    const CPergamentAllgemeinScreen& event = *controller->GetEreignisPergament();
    EXPECT_EQ(controller->GetOpenDialogs(), std::list<std::string>{"OpenEreignisPergament"});
    EXPECT_EQ(controller->GetBlockingDialogCount(), 1);
    EXPECT_FALSE(event.IsSecondPortraitShown());
    EXPECT_EQ(event.GetButtonMode(), 0);
    // Opened over itself without a close. The old parchment is taken off both counts before the
    // new one is added, otherwise one close would leave a blocking dialog behind for good.
    controller->OpenEreignisPergament(3);
    EXPECT_EQ(controller->GetOpenDialogCount(), 1) << "opened again, counted once";
    EXPECT_EQ(controller->GetBlockingDialogCount(), 1);
    controller->CloseEreignisPergament();
    EXPECT_EQ(controller->GetOpenDialogCount(), 0);
    EXPECT_EQ(controller->GetBlockingDialogCount(), 0);
    controller->CloseEreignisPergament();
    EXPECT_EQ(controller->GetBlockingDialogCount(), 0) << "closing twice ends nothing more";
}

TEST_F(ParchmentTest, AParchmentClosedByItsOwnButtonIsDeletedAtTheNextFrame)
{
    controller->OpenEreignisPergament(2);
    // The slot closes the parchment while its own button is still emitting. Deleting the screen
    // there would destroy the signal in the middle of its call, so the close only retires it and
    // Update deletes it.
    controller->ConnectEreignisPergamentButton(0, SigC::Slot0<void>([this] { controller->CloseEreignisPergament(); }));
    Click(*controller->GetEreignisPergament(), kSub + std::string("Ja_Btn_Ja"));
    EXPECT_EQ(controller->GetEreignisPergament(), nullptr);
    EXPECT_EQ(controller->GetClosedScreenCount(), 1u) << "kept while its signal was emitted";
    controller->Update();
    EXPECT_EQ(controller->GetClosedScreenCount(), 0u);
}

TEST_F(ParchmentTest, AMessageTellsWhichButtonClosedItOnce)
{
    // The blocking count is compared with this starting value, so the checks measure what the
    // message itself adds and takes back.
    const std::int32_t blocking = controller->GetBlockingDialogCount();
    std::vector<std::int32_t> told;
    controller->OpenMessage(5, u"All hands on deck", u"Captain", 0);
    controller->ConnectMessageClosed(SigC::Slot1<void, std::int32_t>([&told](std::int32_t b) { told.push_back(b); }));
    const CPergamentAllgemeinScreen& parchment = *controller->GetPergamentDialog();
    EXPECT_TRUE(controller->IsMessageOpen());
    EXPECT_EQ(parchment.GetText(), u"All hands on deck");
    EXPECT_EQ(parchment.GetHeadline(), u"Captain");
    EXPECT_TRUE(parchment.IsHeadlineShown());
    EXPECT_FALSE(parchment.IsPortraitShown());
    EXPECT_EQ(parchment.GetHeight(), 200) << "150 wanted, 200 at least";
    EXPECT_EQ(controller->GetBlockingDialogCount(), blocking + 1);
    // The message registers a dialog beside the parchment it is shown on, so two are open, but the
    // blocking count rises by one.
    EXPECT_EQ(controller->GetOpenDialogCount(), 2) << "the message and its parchment";

    Click(parchment, kSub + std::string("2Buttons_Btn_2"));
    // The 5 is the number of the clicked button, as in ConnectPergamentButton, and not the 5 given
    // to OpenMessage: a message opened with 3 tells 1 when its Nein button is clicked.
    EXPECT_EQ(told, std::vector<std::int32_t>{5});
    EXPECT_FALSE(controller->IsMessageOpen());
    EXPECT_EQ(controller->GetPergamentDialog(), nullptr);
    EXPECT_EQ(controller->GetBlockingDialogCount(), blocking);
    EXPECT_EQ(controller->GetOpenDialogCount(), 0);

    controller->OpenMessage(0, u"Land ho", u"", 0);
    EXPECT_FALSE(controller->GetPergamentDialog()->IsHeadlineShown()) << "no title, no headline";
    Click(*controller->GetPergamentDialog(), kSub + std::string("Ok_Btn_Ok"));
    // A slot belongs to the message that was open when it was connected. Closing drops it, so each
    // new message needs its own ConnectMessageClosed after OpenMessage.
    EXPECT_EQ(told, std::vector<std::int32_t>{5}) << "the second message reaches the slot no more";
    controller->Update();
    EXPECT_EQ(controller->GetClosedScreenCount(), 0u);
}

TEST_F(ParchmentTest, CloseMessageClosesTheParchmentWithoutTellingTheMessagesSlots)
{
    const std::int32_t blocking = controller->GetBlockingDialogCount();
    controller->OpenMessage(3, u"Surrender?", u"", 0);
    int told = 0;
    controller->ConnectMessageClosed(SigC::Slot1<void, std::int32_t>([&told](std::int32_t) { ++told; }));
    int closed = 0;
    // Connected to the parchment itself, whose closed signal fires however it is closed. The
    // message's slots wait for a button, and here no button was clicked.
    controller->GetPergamentDialog()->ConnectClosed(SigC::Slot0<void>([&closed] { ++closed; }));
    controller->CloseMessage();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(told, 0);
    EXPECT_EQ(controller->GetBlockingDialogCount(), blocking);
    EXPECT_EQ(controller->GetOpenDialogCount(), 0);
    // No message is open any more, so the parchment's closed signal does not fire a second time.
    controller->CloseMessage();
    EXPECT_EQ(closed, 1);

    // A message opened over one still open takes its place.
    controller->OpenMessage(0, u"one", u"", 0);
    controller->OpenMessage(0, u"two", u"", 0);
    // The second message first takes the place of the first, so the counts are those of one
    // message: one blocking dialog, two open ones.
    EXPECT_EQ(controller->GetBlockingDialogCount(), blocking + 1);
    EXPECT_EQ(controller->GetOpenDialogCount(), 2);
    controller->CloseAllDialogs();
    EXPECT_EQ(controller->GetBlockingDialogCount(), blocking);
    EXPECT_EQ(controller->GetOpenDialogCount(), 0);
    EXPECT_EQ(told, 0);
}

TEST_F(ParchmentTest, ASlotAskingForTheNextMessageHearsTheNextOne)
{
    std::vector<std::int32_t> told;
    // Adding 10 tells the two slots apart in the one list: Nein on the first message gives 1, Ja
    // on the second gives 10 + 0.
    SigC::Slot1<void, std::int32_t> second([&told](std::int32_t b) { told.push_back(10 + b); });
    controller->OpenMessage(3, u"first", u"", 0);
    // The slot opens the next message from inside the telling of the first. The first must already
    // be closed and its slots detached by then; otherwise the rest of that click would close the
    // new message, or the new slot would hear the old button.
    controller->ConnectMessageClosed(SigC::Slot1<void, std::int32_t>(
        [&](std::int32_t b)
        {
            told.push_back(b);
            controller->OpenMessage(2, u"second", u"", 0);
            controller->ConnectMessageClosed(second);
        }));
    Click(*controller->GetPergamentDialog(), kSub + std::string("JaNein_Btn_Nein"));
    Click(*controller->GetPergamentDialog(), kSub + std::string("Ja_Btn_Ja"));
    EXPECT_EQ(told, (std::vector<std::int32_t>{1, 10}));
    // Both parchments are retired but not yet deleted, the first because its button was still
    // emitting when the second was opened.
    EXPECT_EQ(controller->GetClosedScreenCount(), 2u);
    controller->Update();
    EXPECT_EQ(controller->GetClosedScreenCount(), 0u);
}

TEST_F(ParchmentTest, DialogsStandInTheFreePartOfTheDisplay)
{
    controller->OpenPergamentAllgemein(0, nullptr);
    CPergamentAllgemeinScreen& dialog = *controller->GetPergamentDialog();
    // Gives the dialog a width of 400 and the wanted height, lets the controller place it and
    // returns the corner, so each check below is one call.
    const auto place = [&](std::int32_t height)
    {
        dialog.GetScreen()->SetSize(400, height);
        controller->CenterDialogScreen(dialog);
        return Position(dialog);
    };

    UseDisplay(800, 600, 2);
    EXPECT_EQ(place(300), (NK2dLib::CScreenPoint{200, 150})) << "no top menu";
    EXPECT_EQ(place(540), (NK2dLib::CScreenPoint{200, 30}));

    BuildWorld(false);
    controller->SetMode(0);
    // The height of the top menus is read from their screen, so the expected value follows
    // whatever layout the fixture wrote.
    const std::int32_t topMenus = controller->GetTopMenus()->GetScreen()->GetRect().Height();
    EXPECT_EQ(place(300), (NK2dLib::CScreenPoint{200, topMenus + (600 - topMenus - 300) / 2})) << "below the top menus";

    WriteScreen("Topmenu_StadtInfos_800x600.screen", "TownInfo", 200, 60, {});
    // Closed first, so that opening builds the menu anew from the layout just written, which is 60
    // high.
    controller->CloseTownInfoMenu();
    controller->OpenTownInfoMenu();
    ASSERT_NE(controller->GetTownInfoMenu(), nullptr);
    // 60 for the menu plus half of what is left: 60 + (600 - 60 - 300) / 2 = 180.
    EXPECT_EQ(place(300), (NK2dLib::CScreenPoint{200, 180})) << "below the town's menu";
    // Below the menu are exactly 540, and a dialog of that height already counts as too high. It
    // goes to the middle of the whole display, (600 - 540) / 2 = 30, and covers part of the menu.
    EXPECT_EQ(place(540), (NK2dLib::CScreenPoint{200, 30})) << "too high to leave the menu room";

    UseDisplay(1024, 768, 0);
    controller->CloseTownInfoMenu();
    controller->CloseTopMenus();
    // The view left of the side menu's column: a dialog reaching under the side menu would be cut by it.
    EXPECT_EQ(place(300), (NK2dLib::CScreenPoint{(768 - 400) / 2, (768 - 300) / 2})) << "in the view";
    // 800 is wider than the view of 768, so x comes from the full width: (1024 - 800) / 2 = 112.
    dialog.GetScreen()->SetSize(800, 300);
    controller->CenterDialogScreen(dialog);
    EXPECT_EQ(Position(dialog), (NK2dLib::CScreenPoint{(1024 - 800) / 2, (768 - 300) / 2}))
        << "wider than the view: on the whole display";
    UseDisplay(1280, 1024, 1);
    EXPECT_EQ(place(300), (NK2dLib::CScreenPoint{(1024 - 400) / 2, (1024 - 300) / 2})) << "in the larger view";
    UseDisplay(1024, 768, 0);

    controller->OpenTownInfoMenu();
    // With the navigator open the view no longer counts and neither does the town's menu opened
    // just before: x is 312 from the full 1024 and not 184 from the 768 of the view.
    controller->OpenMenuNavigator();
    ASSERT_NE(controller->GetMenuNavigator(), nullptr);
    EXPECT_EQ(place(300), (NK2dLib::CScreenPoint{(1024 - 400) / 2, (768 - 300) / 2})) << "the display's centre";
    controller->CloseMenuNavigator();
}
