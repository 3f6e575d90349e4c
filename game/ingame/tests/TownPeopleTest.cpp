// The town's people: the market place's persons and their conversation, the governor and the wife, the pirate
// list's paging, the tavern's guests and the town view's entries to the centres.

#include "TownPeopleFixture.h"

#include "CenterButton.h"

#include "CommandType.h"
#include "GouverneurVendrallisteScreen.h"
#include "KneipeHosenRunterScreen.h"
#include "KneipeZentraleScreen.h"
#include "Kontor.h"
#include "MarktplatzZentraleScreen.h"
#include "NotBuiltYet.h"
#include "SidemenuMinimapScreen.h"
#include "TemplateZentraleScreen.h"
#include "UPReport.h"

using TownPeople = TownPeopleTest;

// The market's centre has three buttons for persons beside the festival's. With the festival's
// person and four others present, the values read back are the festival, persons[0], persons[1]
// and persons[2], and persons[3] gets no button. Opening the centre also chooses a button, so a
// conversation is there without a click.
TEST_F(TownPeople, FourMarketPersonsBesidesTheFestivalsGiveThreeButtonsAndTheFestivalButton)
{
    const std::uint16_t festival = Person(NPC_LOCAT_MARKET, NPC_TYPE_CELEB);
    std::vector<std::uint16_t> persons;
    for (int i = 0; i < 4; ++i)
        persons.push_back(Person(NPC_LOCAT_MARKET));
    Person(NPC_LOCAT_TAVERN);
    controller->OpenMarktplatzZentrale(w.player);
    const CMarktplatzZentraleScreen& market = *controller->GetMarketCentre();
    EXPECT_TRUE(FestivalShown(market));
    EXPECT_EQ(MarketValues(market), (std::vector<std::int32_t>{festival, persons[0], persons[1], persons[2]}))
        << "the festival's and three persons' buttons";
    // Index 0 is the festival's button and persons start at index 1, so the choice at opening
    // falls on persons[0] and not on the festival.
    EXPECT_EQ(market.GetSelectedIndex(), 1);
    ASSERT_NE(controller->GetMarketHandle(), nullptr) << "button 1's conversation opens";
    EXPECT_EQ(controller->GetMarketHandle()->GetPerson(), persons[0]);
    // The partner is one value shared by the market's, the governor's and the wife's
    // conversations, so each test compares it with the handle of its own conversation.
    EXPECT_EQ(controller->GetNPCPartner(), controller->GetMarketHandle());
    EXPECT_EQ(Parchment().GetScreen()->GetPosition().x, 50);
    EXPECT_EQ(Parchment().GetScreen()->GetPosition().y, 0);

    // The person button's signal talks with that person.
    const_cast<CMarktplatzZentraleScreen&>(market).SelectIndex(3);
    // Index 3 is the third person's button, because the festival takes index 0: 3 - 1 = 2, hence
    // persons[2].
    EXPECT_EQ(controller->GetMarketHandle()->GetPerson(), persons[2]);
    // The talk with persons[0] was registered under the same name, so the conversation that
    // replaces it has to leave a single entry.
    EXPECT_EQ(Registrations("OpenNPCGespraech"), 1u);
}

TEST_F(TownPeople, AMarketWithoutPersonsShowsNoButtonAndNoConversation)
{
    Person(NPC_LOCAT_TAVERN);
    controller->OpenMarktplatzZentrale(w.player);
    const CMarktplatzZentraleScreen& market = *controller->GetMarketCentre();
    EXPECT_FALSE(FestivalShown(market));
    // The count includes the festival's button even while it is hidden. It is therefore the
    // persons shown plus one: 1 here, and 3 with the two persons of the next test.
    EXPECT_EQ(market.GetButtonCount(), 1) << "the festival's button alone";
    EXPECT_EQ(controller->GetMarketHandle(), nullptr);
    EXPECT_EQ(controller->GetNPCPartner(), nullptr);
}

// A person joins and another leaves while the market is open. The buttons are compared after a
// frame with the clock at rest and again after a day has passed, when the choice has to follow the
// person and not the button's position.
TEST_F(TownPeople, TheMarketFollowsItsPersonsAtTheClocksChangeAndKeepsTheChosenOne)
{
    const std::uint16_t first = Person(NPC_LOCAT_MARKET);
    const std::uint16_t second = Person(NPC_LOCAT_MARKET);
    controller->OpenMarktplatzZentrale(w.player);
    CMarktplatzZentraleScreen& market = *controller->GetMarketCentre();
    // The argument is a button index: 0 is the festival, 1 is the first person and 2 the second.
    controller->SelectMarketPerson(2);
    EXPECT_EQ(controller->GetMarketHandle()->GetPerson(), second);

    const std::uint16_t newcomer = Person(NPC_LOCAT_MARKET);
    World::RemoveNPC(first);
    controller->Update();
    EXPECT_EQ(market.GetButtonCount(), 3) << "nothing before the clock moves";
    // No Update follows this call, so the centre already has its new buttons when NextDay returns.
    NextDay();
    const std::vector<std::int32_t> values = MarketValues(market);
    ASSERT_EQ(values.size(), 3u);
    // The first person's departure moves this one from index 2 to index 1. A choice kept by index
    // would now point at the newcomer, which is why the selected value is compared below.
    EXPECT_EQ(values[1], second);
    EXPECT_EQ(values[2], newcomer);
    EXPECT_EQ(market.GetSelectedValue(), second) << "the chosen person stays chosen";
}

// A second opening over an open market replaces the first, so closing once is enough to take the
// centre's and the conversation's entries away. An entry left over would keep NoDialogOpen false.
TEST_F(TownPeople, ReopeningTheMarketLeavesOneRegistration)
{
    Person(NPC_LOCAT_MARKET);
    controller->OpenMarktplatzZentrale(w.player);
    controller->OpenMarktplatzZentrale(w.player);
    EXPECT_EQ(Registrations("OpenMarktplatzZentrale"), 1u);
    controller->CloseMarketDialogs();
    EXPECT_EQ(Registrations("OpenMarktplatzZentrale"), 0u);
    EXPECT_EQ(Registrations("OpenNPCGespraech"), 0u);
    EXPECT_TRUE(controller->NoDialogOpen()) << "the map's input comes back";
}

// The centre is opened twice, first with a governor number that names no person and then with a
// real one. The centre and its video come up in both rounds; the conversation and the partner
// exist in the second alone.
TEST_F(TownPeople, TheGovernorsCentreTalksWithAValidGovernorOnlyAndPlaysItsNationsVideo)
{
    WriteMinimapWithClip();
    controller->SetMode(0);
    World::GetStadt(Town)->governor = 0xFFF0;
    controller->OpenGouverneurZentrale();
    ASSERT_NE(controller->GetGovernorCentre(), nullptr);
    // Button 99 is selected although there is nobody to talk to: the selection does not depend on
    // the conversation.
    EXPECT_EQ(controller->GetGovernorCentre()->GetGroup().GetSelected(),
              controller->GetGovernorCentre()->FindButton(99));
    EXPECT_EQ(controller->GetGovernorHandle(), nullptr) << "a governor that names no person";
    EXPECT_EQ(controller->GetNPCPartner(), nullptr);
    EXPECT_EQ(ClipFile(), "video/Gebaeude/Gouverneur_Hol.qvm");
    controller->CloseGouverneurZentrale();
    EXPECT_FALSE(controller->IsVideoPlaying());

    const std::uint16_t governor = Person(NPC_LOCAT_PALACE, NPC_TYPE_GOVERNOR);
    // The town holds its governor as a person number, which the centre reads at opening. The
    // centre was closed before this change, so the next opening meets the new number.
    World::GetStadt(Town)->governor = governor;
    controller->OpenGouverneurZentrale();
    ASSERT_NE(controller->GetGovernorHandle(), nullptr);
    EXPECT_EQ(controller->GetGovernorHandle()->GetPerson(), governor);
    EXPECT_EQ(controller->GetNPCPartner(), controller->GetGovernorHandle());
    ASSERT_NE(controller->GetPergamentDialog(), nullptr);
    ASSERT_NE(controller->GetPergamentDialog()->GetScreen(), nullptr);
    // The market puts the same parchment at x = 50 and the governor's centre at x = 58, so the
    // position tells which centre placed it.
    EXPECT_EQ(controller->GetPergamentDialog()->GetScreen()->GetPosition(), NK2dLib::CScreenPoint(58, 0))
        << "the parchment is the centre's page";
    EXPECT_TRUE(controller->IsVideoPlaying());
    controller->CloseGouverneurZentrale();
    EXPECT_EQ(controller->GetGovernorHandle(), nullptr);
    EXPECT_FALSE(controller->IsVideoPlaying());
    EXPECT_TRUE(controller->NoDialogOpen());
}

// The trader's spouse field names the wife, and her town decides whether she can be talked with.
// The first round has her in town 1, the second in the town the controller is in.
TEST_F(TownPeople, TheWifeIsTalkedWithOnlyWhenSheLivesInTheTown)
{
    CHaendler& player = *World::GetHaendler(w.player);
    const std::uint16_t elsewhere = Person(NPC_LOCAT_PALACE, NPC_TYPE_DAUGHTER, 1);
    player.spouse = elsewhere;
    controller->OpenWifeConversation();
    EXPECT_EQ(controller->GetWifeHandle(), nullptr);
    EXPECT_EQ(controller->GetNPCPartner(), nullptr);

    // Somebody else in the town, so that comparing the handle's person with the wife shows that
    // the conversation follows the spouse field.
    Person(NPC_LOCAT_MARKET);
    const std::uint16_t wife = Person(NPC_LOCAT_PALACE, NPC_TYPE_DAUGHTER);
    player.spouse = wife;
    controller->OpenWifeConversation();
    ASSERT_NE(controller->GetWifeHandle(), nullptr);
    EXPECT_EQ(controller->GetWifeHandle()->GetPerson(), wife);
    EXPECT_EQ(controller->GetNPCPartner(), controller->GetWifeHandle());
    // The wife's conversation has no close call of its own in this test: the one for the
    // governor's conversations ends it too.
    controller->CloseGovernorConversations();
    EXPECT_EQ(controller->GetWifeHandle(), nullptr);
    EXPECT_TRUE(controller->NoDialogOpen());
}

namespace
{
// A set of report records and what the list has to show for it. An index of 255 means that no
// report is shown.
struct SPirateCase
{
    const char* what;
    // The number given to SetUPReportCount. Records below it get a convoy but count as taken,
    // unless their index also stands in open.
    std::uint8_t used;
    std::vector<std::uint8_t> open;
    std::uint8_t start;
    bool previous, next;
    // The index after one step forward. Where it equals start there is no further report, and the
    // test leaves out the step back.
    std::uint8_t afterNext;
};
} // namespace

// With six records in use and 2 and 5 open, the list starts at 2, passes over the taken records 3
// and 4 to reach 5, and goes back to 2. The paging thus moves between open records and not by one
// index at a time.
TEST_F(TownPeople, ThePirateListPagesThroughTheOpenReports)
{
    // The two cases with record 19 have three records in use and still reach it, so the search
    // runs over the whole table and does not stop at the number in use.
    const SPirateCase cases[] = {
        {"no record in use", 0, {}, 255, false, false, 255},
        {"one open record", 1, {0}, 0, false, false, 0},
        {"records 2 and 5 open among six", 6, {2, 5}, 2, false, true, 5},
        {"record 19 open beyond the number in use", 3, {19}, 19, false, false, 19},
        {"record 19 reached by next", 3, {1, 19}, 1, false, true, 19},
    };
    const std::uint16_t convoy = w.atSea;
    for (const SPirateCase& c : cases)
    {
        // The 20 records are written anew for each case, otherwise open reports of the case before
        // would still be found.
        for (std::uint8_t i = 0; i < 20; ++i)
        {
            CUPReport& record = *World::GetUPReportRecord(i);
            record.Empty();
            // In use but taken: a record that is not open.
            record.state = i;
            record.konvoi = i < c.used ? convoy : 0xFFFF;
        }
        for (std::uint8_t i : c.open)
        {
            // An open report has the empty state and a convoy. This has to come after the loop
            // above, which marks the same records as taken, and it also gives a convoy to a record
            // beyond the number in use.
            World::GetUPReportRecord(i)->state = CUPReport::EmptyState;
            World::GetUPReportRecord(i)->konvoi = convoy;
        }
        World::SetUPReportCount(c.used);
        controller->OpenVendralListe();
        const CGouverneurVendrallisteScreen& list = *controller->GetVendralListe();
        EXPECT_EQ(controller->GetVendralIndex(), c.start) << c.what;
        EXPECT_EQ(list.IsPreviousEnabled(), c.previous) << c.what;
        EXPECT_EQ(list.IsNextEnabled(), c.next) << c.what;
        // The step is also tried where next is disabled. The index then has to stay: 0 with a
        // single open report, 255 with none.
        controller->NextVendralReport();
        EXPECT_EQ(controller->GetVendralIndex(), c.afterNext) << c.what;
        if (c.afterNext != c.start)
        {
            EXPECT_TRUE(list.IsPreviousEnabled()) << c.what;
            controller->PreviousVendralReport();
            EXPECT_EQ(controller->GetVendralIndex(), c.start) << c.what;
        }
        controller->CloseVendralListe();
    }
    EXPECT_EQ(Registrations("OpenVendralListe"), 0u);
}

// Opening the list sets each text once. A day without a change must add no call except for the
// town, and after that a change of two fields must reach their two texts and leave the rating
// alone.
TEST_F(TownPeople, ThePirateReportsTextsAreSetOnlyWhenTheyChange)
{
    CUPReport& record = *World::GetUPReportRecord(0);
    record.Empty();
    record.konvoi = w.atSea;
    record.firstLevel = 2;
    // This level is the number in the ships' text: 3 gives text 6663 with a 3 in it, while the 0
    // set further down gives text 6669, which takes no number.
    record.secondLevel = 3;
    record.town = Town;
    record.reward = 12500;
    World::SetUPReportCount(1);
    controller->OpenVendralListe();
    const CGouverneurVendrallisteScreen& list = *controller->GetVendralListe();
    EXPECT_EQ(list.GetRating(), T(6461));
    EXPECT_EQ(list.GetShips(), T(6663, {u"3"}));
    EXPECT_EQ(list.GetReward(), T(5385, {u"12500"}));
    EXPECT_EQ(list.GetRewardHeading(), Text(5013));
    EXPECT_EQ(list.GetHeadlineText(), u"1");
    // A copy, so its counts stay as they were at opening while the list goes on counting. The
    // comparison of place below depends on that.
    const CGouverneurVendrallisteScreen::SSetterCalls first = list.GetSetterCalls();
    EXPECT_EQ(first.name, 1u);

    NextDay();
    const CGouverneurVendrallisteScreen::SSetterCalls same = list.GetSetterCalls();
    EXPECT_EQ(same.name, 1u);
    EXPECT_EQ(same.rating, 1u);
    EXPECT_EQ(same.ships, 1u);
    EXPECT_EQ(same.reward, 1u);
    EXPECT_EQ(same.headline, 1u);
    EXPECT_EQ(same.place, first.place + 1) << "the town every time";

    record.secondLevel = 0;
    record.reward = 500;
    NextDay();
    EXPECT_EQ(list.GetSetterCalls().ships, 2u);
    EXPECT_EQ(list.GetShips(), T(6669));
    EXPECT_EQ(list.GetSetterCalls().reward, 2u);
    EXPECT_EQ(list.GetSetterCalls().rating, 1u);
}

// Four guests compete for three places. When the chosen one leaves, the first frame takes the
// button away and hands the choice to the first guest, and the second frame gives the free place
// to the fourth.
TEST_F(TownPeople, TheTavernShowsThreeOfItsVisibleGuestsAndHandsTheChoiceOnWhenOneLeaves)
{
    // Net winnings of -1 take the dice button away. With it present the dice would be chosen at
    // opening and there would be no conversation to compare.
    controller->SetDiceNetWinnings(-1);
    std::vector<std::uint16_t> guests;
    guests.push_back(Person(NPC_LOCAT_TAVERN));
    Person(NPC_LOCAT_MARKET); // hidden from the tavern
    guests.push_back(Person(NPC_LOCAT_TAVERN));
    guests.push_back(Person(NPC_LOCAT_TAVERN));
    guests.push_back(Person(NPC_LOCAT_TAVERN));
    controller->OpenKneipeZentrale(Town);
    CKneipeZentraleScreen& tavern = *controller->GetTavernCentre();
    EXPECT_FALSE(tavern.HasEntry(CKneipeZentraleScreen::DiceButton)) << "banned";
    EXPECT_EQ(TavernEntries(tavern), std::vector<std::uint16_t>(guests.begin(), guests.begin() + 3));
    ASSERT_NE(controller->GetTavernHandle(), nullptr) << "the first button is chosen";
    EXPECT_EQ(controller->GetTavernHandle()->GetPerson(), guests[0]);

    tavern.SelectButton(guests[1]);
    EXPECT_EQ(controller->GetTavernPerson(), guests[1]);
    EXPECT_EQ(controller->GetTavernHandle()->GetPerson(), guests[1]);
    // The chosen guest and the conversation are registered under two names, and changing the guest
    // must leave one entry of each.
    EXPECT_EQ(Registrations("OpenKneipePerson"), 1u);
    EXPECT_EQ(Registrations("OpenNPCGespraech"), 1u);

    World::RemoveNPC(guests[1]);
    controller->Update();
    // The choice goes to guests[0] and not to guests[2], which has moved up into the place of the
    // guest who left.
    EXPECT_EQ(TavernEntries(tavern), (std::vector<std::uint16_t>{guests[0], guests[2]}));
    EXPECT_EQ(controller->GetTavernHandle()->GetPerson(), guests[0]) << "the first button is chosen";
    controller->Update();
    EXPECT_EQ(TavernEntries(tavern), (std::vector<std::uint16_t>{guests[0], guests[2], guests[3]}))
        << "the fourth guest takes the free place in the next frame";
    // Filling the free place must not start another conversation: the choice stays where the frame
    // before put it.
    EXPECT_EQ(controller->GetTavernHandle()->GetPerson(), guests[0]);
}

// With neither a dice button nor a guest the centre would be empty, so the opening call itself
// closes it again and still sends the town the command that belongs to leaving.
TEST_F(TownPeople, TheTavernWithTheDiceBannedAndNoGuestClosesAtOnceAndTellsTheTown)
{
    controller->SetDiceNetWinnings(-1);
    Person(NPC_LOCAT_MARKET);
    // Empties the queue, so that the commands counted below come from the opening alone.
    session.TakeCommands();
    controller->OpenKneipeZentrale(Town);
    EXPECT_EQ(controller->GetTavernCentre(), nullptr);
    EXPECT_TRUE(controller->NoDialogOpen());
    const std::vector<CommandRecord> told = Issued(CmdTownRemoveExpiredPeople);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].a1, Town);
}

// Leaving by the button already closes the tavern. The direct close after it finds nothing open
// and must not send the town's command again.
TEST_F(TownPeople, LeavingTheTavernTellsTheTownOnce)
{
    Person(NPC_LOCAT_TAVERN);
    controller->OpenKneipeZentrale(Town);
    CKneipeZentraleScreen& tavern = *controller->GetTavernCentre();
    EXPECT_TRUE(tavern.HasEntry(CKneipeZentraleScreen::DiceButton));
    EXPECT_EQ(tavern.GetEntries().front()->id, CKneipeZentraleScreen::DiceButton) << "before the guests";
    ASSERT_NE(tavern.GetEntries().front()->button->GetTooltipText(), nullptr);
    EXPECT_EQ(*tavern.GetEntries().front()->button->GetTooltipText(), Text(5567));
    EXPECT_EQ(controller->GetTavernHandle(), nullptr) << "the dice button is chosen first";
    EXPECT_NE(controller->GetDiceScreen(), nullptr) << "and opens the dice game";
    session.TakeCommands();
    Click(tavern, "ZC_Verlassen");
    controller->CloseKneipeZentrale();
    const std::vector<CommandRecord> told = Issued(CmdTownRemoveExpiredPeople);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].a1, Town);
    EXPECT_TRUE(controller->NoDialogOpen());
}

// A negative reputation and no trading post bring up a message in place of the shipyard.
// Afterwards the reputation stays negative and a post is added, so the post alone lifts the
// refusal.
TEST_F(TownPeople, TheShipyardOfAHostileTownWithoutATradingPostShowsAMessage)
{
    CHaendler& player = *World::GetHaendler(w.player);
    player.reputation = {};
    player.reputation[World::GetStadt(Town)->nation] = FixedPoint16::FromInt(-20);
    // Stops the test if the values set above do not make the town hostile, since the message
    // expected below depends on it.
    ASSERT_LT(player.GetReputationInTown(Town), 0);
    controller->TryOpenWerftZentrale();
    EXPECT_TRUE(controller->IsMessageOpen());
    EXPECT_EQ(Parchment().GetText(), Text(7208));
    EXPECT_EQ(Parchment().GetButtonMode(), 0);
    EXPECT_FALSE(Parchment().IsHeadlineShown());
    controller->CloseMessage();

    // With a trading post the shipyard's own centre opens.
    ASSERT_NE(World::GetKontor(w.player, Town, true), nullptr);
    controller->TryOpenWerftZentrale();
    EXPECT_FALSE(controller->IsMessageOpen());
    EXPECT_NE(controller->GetShipyardCentre(), nullptr);
}

// The same entries are tried with a foreign dialog registered and again without it. The second
// half shows that the tavern, the market and the governor do open under these conditions, so the
// silence before came from the open dialog.
TEST_F(TownPeople, TheTownViewsEntriesDoNothingWhileADialogIsOpen)
{
    Person(NPC_LOCAT_TAVERN);
    Person(NPC_LOCAT_MARKET);
    World::GetStadt(Town)->governor = Person(NPC_LOCAT_PALACE, NPC_TYPE_GOVERNOR);
    controller->RegisterDialog("Other");
    controller->TryOpenKneipeZentrale();
    controller->TryOpenMarktplatzZentrale();
    controller->TryOpenGouverneurZentrale();
    controller->TryOpenWerftZentrale();
    controller->TryOpenSteckbriefZentrale();
    controller->TryOpenWifeZentrale();
    controller->TryOpenStadttor();
    EXPECT_EQ(controller->GetTavernCentre(), nullptr);
    EXPECT_EQ(controller->GetMarketCentre(), nullptr);
    EXPECT_EQ(controller->GetGovernorCentre(), nullptr);
    EXPECT_FALSE(controller->IsMessageOpen());
    // Still just "Other". The count also covers the Steckbrief, wife and Stadttor entries, for
    // which nothing else is compared here.
    EXPECT_EQ(controller->GetOpenDialogCount(), 1);
    controller->UnregisterDialog("Other");

    controller->TryOpenKneipeZentrale();
    ASSERT_NE(controller->GetTavernCentre(), nullptr);
    // Each centre has to go before the next entry is tried, as an open centre blocks the entries
    // just as "Other" did.
    controller->CloseAllDialogs();
    controller->TryOpenMarktplatzZentrale();
    EXPECT_NE(controller->GetMarketCentre(), nullptr);
    controller->CloseAllDialogs();
    controller->TryOpenGouverneurZentrale();
    EXPECT_NE(controller->GetGovernorCentre(), nullptr);
    controller->CloseAllDialogs();
    EXPECT_TRUE(controller->NoDialogOpen());
}

// The world's own check of the reports repairs them where every machine runs it; the list only reads them, so
// that showing a report on one machine leaves its world as the others' are.
TEST_F(TownPeople, ShowingAPirateReportChangesNoRecord)
{
    CUPReport& record = *World::GetUPReportRecord(0);
    record.Empty();
    record.konvoi = w.atSea;
    record.town = Town;
    // Above the limit, which the world's check would draw anew.
    record.reward = CUPReport::MaxReward + 1000;
    World::SetUPReportCount(1);
    // Copied after the values are set and before the list opens, so a change by the opening or by
    // the next day's refresh would show.
    const CUPReport before = record;
    controller->OpenVendralListe();
    NextDay();
    EXPECT_EQ(record.reward, before.reward);
    EXPECT_EQ(record.town, before.town);
    // The text carries the reward as recorded, above the limit, so the list does not cap the
    // number for display either.
    EXPECT_EQ(controller->GetVendralListe()->GetReward(),
              T(5385, {W(std::to_string(CUPReport::MaxReward + 1000))}));
}

// A centre that goes takes its conversation with it: the parchment stands in the centre's drawable.
TEST_F(TownPeople, ReopeningACentreWithAConversationLeavesOneOfEach)
{
    // Without the dice button the guest is chosen at opening, so the first centre already has a
    // conversation when the second opening replaces it.
    controller->SetDiceNetWinnings(-1);
    Person(NPC_LOCAT_TAVERN);
    Person(NPC_LOCAT_MARKET);
    controller->OpenKneipeZentrale(Town);
    ASSERT_NE(controller->GetTavernHandle(), nullptr);
    controller->OpenKneipeZentrale(Town);
    ASSERT_NE(controller->GetTavernHandle(), nullptr);
    EXPECT_EQ(Registrations("OpenKneipeZentrale"), 1u);
    EXPECT_EQ(Registrations("OpenKneipePerson"), 1u);
    EXPECT_EQ(Registrations("OpenNPCGespraech"), 1u);
    controller->CloseKneipeZentrale();
    EXPECT_EQ(controller->GetTavernHandle(), nullptr);
    EXPECT_TRUE(controller->NoDialogOpen());

    controller->OpenMarktplatzZentrale(w.player);
    controller->OpenMarktplatzZentrale(w.player);
    EXPECT_EQ(Registrations("OpenNPCGespraech"), 1u);
    controller->CloseMarktplatzZentrale();
    EXPECT_EQ(controller->GetMarketHandle(), nullptr);
    EXPECT_TRUE(controller->NoDialogOpen());
}
