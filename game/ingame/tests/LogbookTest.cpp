// The log book: its centre with seven page buttons, the news and orders pages over the local trader's messages
// with their commands, the nations' population diagram over the monthly history, and the chronicle.

#include "ControllerFixture.h"

#include "ByteReader.h"
#include "CenterButton.h"
#include "GameDrawables.h"
#include "GameTime.h"
#include "LogbuchEinwohnerzahlScreen.h"
#include "LogbuchKaribikUebersichtScreen.h"
#include "LogbuchNachrichtenScreen.h"
#include "LogbuchPersoenlichesScreen.h"
#include "LogbuchVermoegenScreen.h"
#include "NachrichtenListe.h"
#include "Nation.h"
#include "NationStatistics.h"
#include "StormhelmDiagramm.h"
#include "TemplateZentraleScreen.h"
#include "TextFormatting.h"
#include "TreasureMapScreen.h"
#include "WindowManager.h"
#include "WindowTypes.h"

#include <algorithm>

namespace
{
// Day 0 of each month in the year.
constexpr std::array<std::uint32_t, 13> kMonthStart = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
// Year, month and day count from the calendar, so month and day start at 1 and the day is reduced
// by one. Date(3, 6, 10) is the first tick of year 3 plus 151 + 10 - 1 = 160 days. The month must
// lie in 1 to 12, because it indexes the table unchecked, and February has 28 days in each year.
GameTime Date(std::uint32_t year, std::uint32_t month, std::uint32_t day = 1)
{
    return FirstTickOfYear(year) + (kMonthStart[month - 1] + day - 1) * TicksPerDay;
}

// The message list and the nation statistics are singletons that outlive a test, so the fixture
// resets both before and after each one. The helpers put messages, a history and a game time into
// them, and the tests then open a page and read what it made of them.
class Logbook : public ControllerTest
{
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        m_application.UnloadStringTableFromMemory("controller");
        LoadTexts({77, 5042, 6633, 6634, 6635, 4133, 4135, 4136, 4138, 4646, 4670, 5028, 6632, 6861});
        LoadFormattingTexts();
        WriteLogbookLayouts();
        // The population page makes its diagram through the factory, as the program registers it.
        RegisterGameDrawables(*NK2dLib::g_pDrawableFactory);
        // Both resets come before the world is built and a page is opened, so no message or month
        // of an earlier test can turn up in a page.
        CNachrichtenListe::Get().Reset();
        NationStatistics::Get().Reset();
        w = BuildWorld(false);
        controller->SetMode(0);
        session.SetRunning(true);
        // Drops the commands queued during the set-up, so that a test finds only those its own
        // clicks have issued.
        session.TakeCommands();
    }
    void TearDown() override
    {
        // The dialogs are closed first, while the messages and statistics their pages show are
        // still there.
        controller->CloseAllDialogs();
        CNachrichtenListe::Get().Reset();
        NationStatistics::Get().Reset();
        ControllerTest::TearDown();
    }

    // A message of that type in the local trader's log book, read or not.
    std::uint16_t Message(std::uint16_t type, bool read)
    {
        // The returned index is also the row id the pages use, which is why the tests compare rows
        // and command arguments with it directly. An entry counts as unread until MarkRead is
        // called for it.
        CNachricht message;
        message.type = type;
        message.senderKind = 0;
        const std::uint16_t index = CNachrichtenListe::Get().Add(w.player, message);
        EXPECT_NE(index, CNachrichtenListe::NoRecord);
        if (read)
            CNachrichtenListe::Get().MarkRead(w.player, index);
        return index;
    }
    std::uint16_t ChronicleEntry(bool read)
    {
        // Goes into the chronicle's own chain, not into a trader's. An entry is made read by
        // clearing the mark in its month byte, where the unread flag is kept beside the month
        // number.
        CNachricht message;
        message.type = 1;
        message.senderKind = 0;
        const std::uint16_t index = CNachrichtenListe::Get().Add(CNachrichtenListe::Chronicle, message);
        EXPECT_NE(index, CNachrichtenListe::NoRecord);
        if (read)
            CNachrichtenListe::Get().GetRecord(index)->month &= ~CNachricht::UnreadMark;
        return index;
    }
    static std::vector<std::int32_t> Rows(const CLogbuchNachrichtenScreen& page)
    {
        // Keeps the page's order, since several tests check where a row stands and not merely that
        // it exists.
        std::vector<std::int32_t> ids;
        for (std::int32_t i = 0; i < page.GetMessageCount(); ++i)
            ids.push_back(page.GetMessageIdAt(i));
        return ids;
    }
    // The log-book commands issued since the last call, as (type, first argument).
    std::vector<std::pair<std::uint32_t, std::uint32_t>> LogCommands()
    {
        // Taking the commands empties the queue, and those of other types are dropped here, so a
        // test cannot look for them after this call.
        std::vector<std::pair<std::uint32_t, std::uint32_t>> of;
        for (const CommandRecord& r : session.TakeCommands())
            if (r.type == CmdMarkMessageRead || r.type == CmdDeleteMessage)
                of.emplace_back(r.type, r.a1);
        return of;
    }
    // Packs the trader into the low 16 bits and the message into the high 16, as the log book
    // commands carry them in their first argument: trader 0 and message 5 give 0x00050000.
    std::uint32_t Argument(std::uint16_t message) const { return w.player | std::uint32_t{message} << 16; }
    std::size_t Registrations(const std::string& name) const
    {
        // Counts instead of searching, so that a dialog registered twice shows up as 2.
        const auto& open = controller->GetOpenDialogs();
        return static_cast<std::size_t>(std::count(open.begin(), open.end(), name));
    }
    // An advance of 0 gives a frame in which the clock stands still, which some pages treat
    // differently from a running one.
    void NextFrame(GameTime advance = 512)
    {
        World::SetGameTime(World::GetGameTime() + advance);
        controller->Update();
    }

    // A monthly history from the start tick: the four nations' populations of each month.
    static void History(GameTime start, const std::vector<NationStatistics::Record>& months)
    {
        // The statistics are filled through their own loader, so the fields must be written in
        // exactly the order and widths that Load reads: the day slots, the byte block, a single
        // byte, the start tick, a 16-bit month count and then one 32-bit value per nation for each
        // month.
        CByteWriter out;
        for (int i = 0; i < NationStatistics::NationCount * NationStatistics::DaySlots; ++i)
            out.U32(0);
        for (int i = 0; i < 2 * NationStatistics::NationCount; ++i)
            out.U8(255);
        out.U8(0);
        out.U32(start);
        // The count is narrowed to 16 bits, so a history here must stay below 65,536 months.
        out.U16(static_cast<std::uint16_t>(months.size()));
        for (const NationStatistics::Record& month : months)
            for (std::uint32_t value : month)
                out.U32(value);
        CByteReader in(out.Data());
        NationStatistics::Get().Load(in, 1000);
    }
    static std::vector<NationStatistics::Record> Months(std::size_t count, std::uint32_t first = 1000)
    {
        // Each month differs by one from the last, so a curve's value tells which month it came
        // from. With the default start, month 2 holds 1002, 501, 334 and 250.
        std::vector<NationStatistics::Record> months;
        for (std::size_t i = 0; i < count; ++i)
        {
            const auto v = static_cast<std::uint32_t>(first + i);
            months.push_back({v, v / 2, v / 3, v / 4});
        }
        return months;
    }
    CLogbuchEinwohnerzahlScreen& PopulationPage()
    {
        // The page reads the history and the game time when it is opened, so both must be set
        // before this call. The caller closes the log book before calling again, because the
        // centre does not open over another dialog, and the returned reference ends with that
        // close.
        controller->OpenLogbuchZentrale();
        controller->GetLogbuchCentre()->SelectButton(4);
        CLogbuchEinwohnerzahlScreen* page = controller->GetLogbuchNation();
        EXPECT_NE(page, nullptr);
        return *page;
    }
    static std::u16string MonthName(std::uint32_t month)
    {
        // The expected names come from the game's own formatter, so the tests check which month is
        // shown and not how it is spelled.
        std::u16string name;
        FormatMonthNameChecked(name, month);
        return name;
    }
    static std::u16string Integer(std::int32_t value)
    {
        std::u16string text;
        FormatInteger(text, value);
        return text;
    }

    SWorld w;
};

TEST_F(Logbook, TheCentreHasItsSevenButtonsPausesAndKeepsItsPage)
{
    controller->OpenLogbuchZentrale();
    CTemplateZentraleScreen* centre = controller->GetLogbuchCentre();
    ASSERT_NE(centre, nullptr);
    // Listed in the order of the buttons, which differs from the page ids. The position decides
    // the function key: page 6 stands at index 4 and so answers to VK_F1 + 5, which is F6.
    const struct
    {
        std::uint32_t id, caption;
        std::int32_t picture;
    } expected[] = {{0, 4135, 17}, {3, 4136, 11}, {2, 4133, 20}, {1, 4138, 15},
                    {6, 6632, 0},  {5, 4646, 19}, {4, 5028, 27}};
    ASSERT_EQ(centre->GetButtonCount(), 8) << "seven pages and the leave button";
    for (std::size_t i = 0; i < 7; ++i)
    {
        const ZentraleButtonEntry& button = *centre->GetEntries()[i];
        EXPECT_EQ(button.id, static_cast<std::int32_t>(expected[i].id)) << i;
        ASSERT_NE(button.button->GetTooltipText(), nullptr) << i;
        EXPECT_EQ(*button.button->GetTooltipText(), Text(expected[i].caption)) << i;
        EXPECT_EQ(button.value, VK_F1 + 1 + static_cast<std::int32_t>(i)) << "F" << i + 2;
    }
    EXPECT_FALSE(session.IsRunning());
    // With no page chosen before, the centre starts on page 0 and marks its button in the group.
    EXPECT_EQ(centre->GetGroup().GetSelected(), centre->FindButton(0));
    ASSERT_NE(controller->GetLogbuchAuftraege(), nullptr) << "page 0, the orders";
    EXPECT_EQ(Registrations("OpenLogbuchZentrale"), 1u);

    // F6 the wealth overview of the local trader, F7 the overview map, whose right click rebuilds its markers.
    EXPECT_TRUE(centre->SelectByValue(VK_F1 + 5));
    EXPECT_EQ(controller->GetLogbuchAuftraege(), nullptr) << "one page at a time";
    ASSERT_NE(controller->GetLogbuchTreasureInfo(), nullptr);
    EXPECT_EQ(controller->GetLogbuchTreasureInfo()->GetTrader(), World::GetHaendler(w.player));
    EXPECT_EQ(Registrations("OpenLogbuchTreasureInfo"), 1u);
    centre->SelectByValue(VK_F1 + 6);
    ASSERT_NE(controller->GetLogbuchKaribikKarte(), nullptr);
    EXPECT_EQ(controller->GetLogbuchKaribikKarte()->GetBuildCalls(), 1u);
    centre->Update();
    EXPECT_EQ(controller->GetLogbuchKaribikKarte()->GetBuildCalls(), 2u);
    centre->SelectByValue(VK_F1 + 4);
    ASSERT_NE(controller->GetLogbuchPersoenliches(), nullptr);
    EXPECT_EQ(controller->GetLogbuchPersoenliches()->GetTrader(), w.player);
    centre->SelectByValue(VK_F1 + 3);
    ASSERT_NE(controller->GetLogbuchKarten(), nullptr);
    EXPECT_EQ(controller->GetLogbuchKarten()->GetCurrent(), CTreasureMapScreen::NoMessage) << "no maps held";
    EXPECT_EQ(controller->GetLogbuchPage(), 2);

    Click(*centre, "ZC_Verlassen");
    EXPECT_EQ(controller->GetLogbuchCentre(), nullptr);
    EXPECT_TRUE(controller->NoDialogOpen());
    EXPECT_TRUE(session.IsRunning()) << "resumed";
    // The chosen page is kept by the controller and not by the centre, so it survives the close:
    // page 2 comes back.
    controller->OpenLogbuchZentrale();
    EXPECT_NE(controller->GetLogbuchKarten(), nullptr) << "the page chosen last";
    controller->CloseLogbuchZentrale();

    // The page ids run from 0 to 6, so 7 is the first invalid one. Opening replaces it with page 0
    // instead of showing an empty centre.
    controller->SetLogbuchPage(7);
    controller->OpenLogbuchZentrale();
    EXPECT_EQ(controller->GetLogbuchPage(), 0);
    EXPECT_NE(controller->GetLogbuchAuftraege(), nullptr);
    controller->CloseLogbuchZentrale();
    EXPECT_TRUE(controller->NoDialogOpen());
}

// The overview map serves as the probe, since its build counter rises by one with each update of
// the centre.
TEST_F(Logbook, EveryFrameUpdatesTheOpenCentreWhetherTheGameTimeMovedOrNot)
{
    controller->OpenLogbuchZentrale();
    ASSERT_NE(controller->GetLogbuchCentre(), nullptr);
    controller->GetLogbuchCentre()->SelectByValue(VK_F1 + 6);
    const CLogbuchKaribikUebersichtScreen* overview = controller->GetLogbuchKaribikKarte();
    ASSERT_NE(overview, nullptr);
    // Choosing the page has already built the markers, so the count is taken as a base and not
    // assumed to be zero.
    const std::uint32_t built = overview->GetBuildCalls();
    for (std::uint32_t frame = 1; frame <= 3; ++frame)
    {
        // The second frame leaves the clock where it is. The count must rise there too, unlike the
        // chronicle's rows, which wait for the clock.
        NextFrame(frame == 2 ? 0 : 512);
        EXPECT_EQ(overview->GetBuildCalls(), built + frame) << "frame " << frame;
    }
    controller->CloseLogbuchZentrale();
    // A frame after the close must neither need the centre nor bring it back.
    controller->Update();
    EXPECT_EQ(controller->GetLogbuchCentre(), nullptr);
}

TEST_F(Logbook, TheCentreOpensOnlyInTheChartAndTownViewsWithNoDialogOpen)
{
    // The registered name alone blocks the log book; no such dialog has to be open.
    controller->RegisterDialog("OpenStadttor");
    controller->OpenLogbuchZentrale();
    EXPECT_EQ(controller->GetLogbuchCentre(), nullptr);
    // The name is taken out again so that mode 3 is the only reason left for the second refusal.
    controller->UnregisterDialog("OpenStadttor");
    controller->SetMode(3);
    controller->OpenLogbuchZentrale();
    EXPECT_EQ(controller->GetLogbuchCentre(), nullptr);
    // A refused opening must not pause the game, because no close would follow to resume it.
    EXPECT_TRUE(session.IsRunning());
}

TEST_F(Logbook, TheNewsListTheUnreadNewsNewestFirstAndDeleteByCommand)
{
    const std::uint16_t older = Message(1, false);
    // This message is left out because it is read, and types 150, 400 and 10 because they are not
    // news for this page. Of the six messages two remain, which is also the number on the unread
    // button.
    Message(1, true);
    Message(150, false);
    Message(400, false);
    Message(10, false);
    const std::uint16_t newer = Message(2, false);
    controller->OpenLogbuchZentrale();
    controller->GetLogbuchCentre()->SelectButton(3);
    CLogbuchNachrichtenScreen* news = controller->GetLogbuchNachrichten();
    ASSERT_NE(news, nullptr);
    EXPECT_EQ(news->GetCaption(), Text(4136));
    EXPECT_FALSE(news->IsReadButtonShown());
    EXPECT_FALSE(news->IsUnreadButtonShown());
    EXPECT_EQ(Rows(*news), (std::vector<std::int32_t>{newer, older}));
    EXPECT_EQ(news->GetUnreadButtonText(), Integer(2));
    EXPECT_FALSE(news->IsNothingTextShown());
    ASSERT_FALSE(news->GetPending().empty()) << "nothing drawn yet";
    // Rows wait in the pending list until the roll draws them. No frame has run yet, so the front
    // entry is still the newest message's row.
    const CNachrichtEintrag& row = news->GetPending().front();
    const CNachricht& record = *CNachrichtenListe::Get().GetRecord(newer);
    std::u16string date, headline;
    // The record is unread, so its month byte carries the mark as well; only the low seven bits
    // are the month number.
    FormatDateWithMonthName(date, record.day, record.month & 0x7F, static_cast<std::uint16_t>(record.year));
    record.FormatHeadline(headline);
    EXPECT_EQ(row.date, date);
    EXPECT_EQ(row.headline, headline);
    EXPECT_TRUE(row.headlineShown && row.townShown && row.dateShown);
    EXPECT_EQ(row.symbol, newer) << "the message's own type picks the symbol";
    EXPECT_EQ(row.trashShown, 1);

    // One message is added and another is read behind the page's back. The update has to drop the
    // one and append the other, so the count stays at 2. The newcomer goes to the end although a
    // fresh opening would list it first.
    const std::uint16_t newest = Message(3, false);
    CNachrichtenListe::Get().MarkRead(w.player, older);
    // The clock has not moved, so this also shows that the news page follows the list without
    // waiting for it.
    controller->Update();
    EXPECT_EQ(Rows(*news), (std::vector<std::int32_t>{newer, newest})) << "a new card comes last";
    EXPECT_EQ(news->GetUnreadButtonText(), Integer(2));

    // The signal stands for the click on the card's trash can. The row goes at once, while the
    // message itself stays in the list until the command is carried out.
    news->trashClicked.emit(newer);
    EXPECT_EQ(Rows(*news), std::vector<std::int32_t>{newest});
    EXPECT_EQ(LogCommands(),
              (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{CmdDeleteMessage, Argument(newer)}}));
    // The delete command was only collected here and not run, so the deleted message is still in
    // the list. Marking both as read leaves the next update no unread news to show.
    CNachrichtenListe::Get().MarkRead(w.player, newest);
    CNachrichtenListe::Get().MarkRead(w.player, newer);
    controller->Update();
    EXPECT_EQ(news->GetMessageCount(), 0);
    EXPECT_TRUE(news->IsNothingTextShown());
    EXPECT_EQ(news->GetUnreadButtonText(), Integer(0));
}

TEST_F(Logbook, OrdersAreMarkedReadInTheUnreadTabAndDeletedInTheReadTab)
{
    // Types 120 and 130 belong to the orders page. Types 102 and 1 do not, so they must stay out
    // although they are unread.
    const std::uint16_t unread = Message(120, false);
    const std::uint16_t read = Message(130, true);
    Message(102, false);
    Message(1, false);
    controller->OpenLogbuchZentrale();
    CLogbuchNachrichtenScreen* orders = controller->GetLogbuchAuftraege();
    ASSERT_NE(orders, nullptr);
    EXPECT_EQ(orders->GetMode(), 0);
    EXPECT_EQ(orders->GetCaption(), Text(4670));
    EXPECT_EQ(Rows(*orders), std::vector<std::int32_t>{unread});
    EXPECT_EQ(orders->GetPending().front().trashShown, 0);
    EXPECT_EQ(orders->GetUnreadButtonText(), Integer(1));

    orders->trashClicked.emit(unread);
    orders->buttonClicked.emit(unread, 1);
    EXPECT_TRUE(LogCommands().empty()) << "no delete in the unread tab, and the second button marks nothing";
    // The row leaves the unread tab with the click and does not wait for the command to change the
    // record.
    orders->buttonClicked.emit(unread, 0);
    EXPECT_EQ(orders->GetMessageCount(), 0);
    EXPECT_EQ(LogCommands(),
              (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{CmdMarkMessageRead, Argument(unread)}}));
    // The command has run.
    CNachrichtenListe::Get().MarkRead(w.player, unread);

    // Changing the tab fills the same page anew. The message read from the start was added second
    // and so stands first: the order follows the chain, not the moment of reading.
    orders->readTabSelected.emit();
    EXPECT_EQ(controller->GetAuftraegeTab(), 1);
    EXPECT_EQ(Rows(*orders), (std::vector<std::int32_t>{read, unread})) << "in chain order";
    EXPECT_EQ(orders->GetPending().front().trashShown, 1);
    EXPECT_EQ(orders->GetUnreadButtonText(), Integer(0));
    orders->buttonClicked.emit(read, 0);
    EXPECT_TRUE(LogCommands().empty()) << "marking works only in the unread tab";
    // In this tab the trash can works and the mark button does not, the reverse of the unread tab.
    orders->trashClicked.emit(read);
    EXPECT_EQ(Rows(*orders), std::vector<std::int32_t>{unread});
    EXPECT_EQ(LogCommands(),
              (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{CmdDeleteMessage, Argument(read)}}));

    controller->CloseLogbuchZentrale();
    // The page is made anew, so its tab can only come from the controller, which keeps it over the
    // close.
    controller->OpenLogbuchZentrale();
    ASSERT_NE(controller->GetLogbuchAuftraege(), nullptr);
    EXPECT_EQ(controller->GetLogbuchAuftraege()->GetCaption(), Text(4135)) << "the tab chosen last";
    EXPECT_EQ(controller->GetAuftraegeTab(), 1);
}

TEST_F(Logbook, ThePopulationAxisScalesToTheHighestValue)
{
    // The axis runs from 0 to the highest value rounded up to a whole step. For 1,234 the step is
    // 1,000 and the top 2,000, with labels at 0, 1,000 and 2,000; 12,345,678 gets 13 steps of a
    // million and 14 labels. Values of 0 and 99 both end on the smallest scale, 0 to 100.
    const struct
    {
        std::uint32_t highest;
        std::int32_t top, step;
    } scales[] = {{1234, 2000, 1000}, {99, 100, 100}, {0, 100, 100}, {12345678, 13000000, 1000000}};
    World::SetGameTime(Date(3, 6, 10));
    for (const auto& s : scales)
    {
        // The highest value stands in the first month, so an axis scaled to the latest month alone
        // would fail.
        History(Date(3, 3), {{s.highest, 0, 0, 0}, {s.highest / 2, 0, 0, 0}, {0, 0, 0, 0}});
        const CStormhelmDiagramm& diagram = *PopulationPage().GetDiagram();
        EXPECT_EQ(diagram.GetYAxis().minimum, 0) << s.highest;
        EXPECT_EQ(diagram.GetYAxis().maximum, s.top) << s.highest;
        EXPECT_EQ(diagram.GetYAxis().step, s.step) << s.highest;
        ASSERT_EQ(diagram.GetYAxis().labels.size(), static_cast<std::size_t>(s.top / s.step + 1));
        EXPECT_EQ(diagram.GetYAxis().labels.back().text, Integer(s.top));
        controller->CloseLogbuchZentrale();
    }
}

TEST_F(Logbook, TheMonthsViewShowsTheMonthsSinceTheFirstRecord)
{
    // The population texts come from the nations as they are now, 100 to 400, while the curves
    // come from the history around 1,000. The different sizes show if the two are mixed up.
    for (std::uint8_t nation = 0; nation < 4; ++nation)
        World::GetNation(nation)->population = 100u * (nation + 1);
    // A game started in November shows three months in February, labelled from November.
    World::SetGameTime(Date(5, 2, 10));
    // The three records are November, December and January; February is still running and has
    // none.
    History(Date(4, 11), Months(3));
    CLogbuchEinwohnerzahlScreen& page = PopulationPage();
    const CStormhelmDiagramm& diagram = *page.GetDiagram();
    EXPECT_EQ(page.GetHeadline(), T(5598));
    EXPECT_FALSE(page.IsNoDataTextShown());
    ASSERT_EQ(diagram.GetCurves().size(), 4u);
    const std::array<std::uint32_t, 4> colours = {0xFFFAFAFA, 0xFF0D33FD, 0xFFF0230A, 0xFFFFFF58};
    for (std::size_t nation = 0; nation < 4; ++nation)
    {
        EXPECT_EQ(diagram.GetCurves()[nation]->colour, colours[nation]);
        std::u16string name;
        FormatNationName(name, static_cast<std::uint32_t>(nation));
        EXPECT_EQ(page.GetNationName(nation), name);
        EXPECT_EQ(page.GetPopulationText(nation), Integer(100 * static_cast<std::int32_t>(nation + 1)));
    }
    using Points = std::vector<std::pair<std::int32_t, std::int32_t>>;
    EXPECT_EQ(diagram.GetCurves()[0]->points, (Points{{0, 1000}, {1, 1001}, {2, 1002}}));
    // The fourth nation holds a quarter in whole numbers: 1000, 1001 and 1002 divided by 4 all
    // give 250, hence a flat curve.
    EXPECT_EQ(diagram.GetCurves()[3]->points, (Points{{0, 250}, {1, 250}, {2, 250}}));
    // The axis spans twelve months even when only three are recorded. Its labels wrap at the
    // year's end: position 2 is November + 2, which is January, and position 11 is October.
    EXPECT_EQ(diagram.GetXAxis().minimum, 0);
    EXPECT_EQ(diagram.GetXAxis().maximum, 11);
    EXPECT_EQ(diagram.GetXAxis().step, 1);
    ASSERT_EQ(diagram.GetXAxis().labels.size(), 12u);
    EXPECT_EQ(diagram.GetXAxis().labels[0].text, MonthName(11));
    EXPECT_EQ(diagram.GetXAxis().labels[2].text, MonthName(1));
    EXPECT_EQ(diagram.GetXAxis().labels[11].text, MonthName(10));
    const NK2dLib::CScreenRect& area = page.GetDiagramRect();
    // The plot keeps margins of 20 on the left, right and bottom and 10 at the top, counted within
    // the diagram.
    EXPECT_EQ(diagram.GetPlotRect(), NK2dLib::CScreenRect(20, 10, area.Width() - 20, area.Height() - 20));
    controller->CloseLogbuchZentrale();

    // A history that begins later than the months since its first record holds only what was recorded.
    History(Date(4, 11), Months(2));
    EXPECT_EQ(PopulationPage().GetDiagram()->GetCurves()[0]->points, (Points{{0, 1000}, {1, 1001}}));
    controller->CloseLogbuchZentrale();

    // A full year: the last twelve months, labelled from the month a year before.
    World::SetGameTime(Date(6, 5, 10));
    // Eighteen months from November of year 4 reach April of year 6. The last twelve are indexes 6
    // to 17, so the curve starts with May of year 5 at 1006 and ends at 1017.
    History(Date(4, 11), Months(18));
    const CStormhelmDiagramm& year = *PopulationPage().GetDiagram();
    ASSERT_EQ(year.GetCurves()[0]->points.size(), 12u);
    EXPECT_EQ(year.GetCurves()[0]->points.front(), (std::pair<std::int32_t, std::int32_t>{0, 1006}));
    EXPECT_EQ(year.GetCurves()[0]->points.back(), (std::pair<std::int32_t, std::int32_t>{11, 1017}));
    EXPECT_EQ(year.GetXAxis().labels[0].text, MonthName(5));
    controller->CloseLogbuchZentrale();

    // Fewer than two months: the note and no curve.
    for (std::size_t count : {0u, 1u})
    {
        World::SetGameTime(Date(4, 12, 10));
        History(Date(4, 11), Months(count));
        CLogbuchEinwohnerzahlScreen& empty = PopulationPage();
        EXPECT_TRUE(empty.IsNoDataTextShown()) << count;
        EXPECT_TRUE(empty.GetDiagram()->GetCurves().empty()) << count;
        controller->CloseLogbuchZentrale();
    }
}

// The diagram stands on the layout's placeholder, in the page's tree, and goes with the page.
TEST_F(Logbook, ThePopulationDiagramIsPlacedOnThePage)
{
    World::SetGameTime(Date(5, 2, 10));
    History(Date(4, 11), Months(3));
    {
        // The block ends the references with the page they point to; the second half opens a new
        // one.
        CLogbuchEinwohnerzahlScreen& page = PopulationPage();
        CStormhelmDiagramm* diagram = page.GetDiagram();
        ASSERT_NE(diagram, nullptr);
        EXPECT_EQ(diagram->GetParent(), page.GetScreen()) << "no placeholder: on the page itself";
        EXPECT_TRUE(diagram->IsCreated());
        EXPECT_EQ(NK2dLib::g_pWindowManager->FindDrawable("S0000_LB_Einwohnerzahl_Diagramm"), diagram);
        EXPECT_EQ(diagram->GetRect().Width(), CLogbuchEinwohnerzahlScreen::DiagramWidth);
        EXPECT_EQ(diagram->GetRect().Height(), CLogbuchEinwohnerzahlScreen::DiagramHeight);
        EXPECT_EQ(diagram->GetCurves().size(), 4u);
        controller->CloseLogbuchZentrale();
    }
    // The name is looked up only after a frame of the window manager, so the test does not rely on
    // the diagram being gone straight after the close.
    NK2dLib::g_pWindowManager->UpdateFrame();
    EXPECT_EQ(NK2dLib::g_pWindowManager->FindDrawable("S0000_LB_Einwohnerzahl_Diagramm"), nullptr);

    // Writes the layout again, now with a placeholder. It takes effect at the next opening of the
    // page, and the diagram then takes the placeholder's size instead of the default one.
    WriteLayout("scripts/LOGBUCH_EINWOHNERZAHL_800x600.screen", "Logbuch_Einwohnerzahl",
                {"S0000_Logbuch_Einwohnerzahl_Diagramm_PH"});
    CLogbuchEinwohnerzahlScreen& page = PopulationPage();
    CStormhelmDiagramm* diagram = page.GetDiagram();
    ASSERT_NE(diagram, nullptr);
    // The layout's placeholder is 50 x 20.
    EXPECT_EQ(diagram->GetRect().Width(), 50);
    EXPECT_EQ(diagram->GetRect().Height(), 20);
    // The same margins as on the large diagram, not limited by the small size: right is 50 - 20 =
    // 30 and bottom 20 - 20 = 0.
    EXPECT_EQ(diagram->GetPlotRect(), NK2dLib::CScreenRect(20, 10, 30, 0));
    controller->CloseLogbuchZentrale();
    NK2dLib::g_pWindowManager->UpdateFrame();
}

TEST_F(Logbook, TheYearsViewAveragesEachYearAndStepsItsLabels)
{
    // Fourteen months from January: a year of 1,200 and a partial year of 600 and 900.
    std::vector<NationStatistics::Record> months(12, NationStatistics::Record{1200, 0, 0, 0});
    months.push_back({600, 0, 0, 0});
    months.push_back({900, 0, 0, 0});
    World::SetGameTime(Date(11, 3, 10));
    History(Date(10, 1), months);
    CLogbuchEinwohnerzahlScreen& page = PopulationPage();
    // The page opens in the months view, so this signal causes the second fill, which the clear
    // count of 2 below confirms.
    page.periodChosen.emit(1);
    const CStormhelmDiagramm& diagram = *page.GetDiagram();
    EXPECT_EQ(page.GetHeadline(), T(5597, {W("2")}));
    using Points = std::vector<std::pair<std::int32_t, std::int32_t>>;
    ASSERT_FALSE(diagram.GetCurves().empty());
    // A year's value is the mean over its recorded months, not over twelve: (600 + 900) / 2 = 750
    // for the partial year.
    EXPECT_EQ(diagram.GetCurves()[0]->points, (Points{{0, 1200}, {1, 750}}));
    EXPECT_EQ(diagram.GetXAxis().step, 1);
    // The axis goes one year past the last point, which stands at 1.
    EXPECT_EQ(diagram.GetXAxis().maximum, 2);
    EXPECT_EQ(diagram.GetXAxis().labels[0].text, Integer(10));
    EXPECT_EQ(diagram.GetXAxis().labels[1].text, Integer(11));
    EXPECT_EQ(diagram.GetClearCount(), 2u) << "cleared for each fill";
    controller->CloseLogbuchZentrale();

    // There are years / step + 1 labels, and the axis ends just before the next one would come.
    // For 25 years the step is 3: 25 / 3 + 1 = 9 labels at 0 to 24, and the end is 9 * 3 - 1 = 26.
    const struct
    {
        std::uint32_t years;
        std::int32_t step, last;
        std::size_t labels;
    } steps[] = {{1, 1, 1, 2}, {9, 1, 9, 10}, {15, 2, 15, 8}, {25, 3, 26, 9}};
    for (const auto& s : steps)
    {
        World::SetGameTime(Date(10 + s.years - 1, 6));
        // Whole years and then January to May of the current one, as the game stands in June. For
        // 15 years that is 14 * 12 + 5 = 173 months, which average to 15 points.
        History(Date(10, 1), Months((s.years - 1) * 12 + 5));
        CLogbuchEinwohnerzahlScreen& years = PopulationPage();
        years.periodChosen.emit(1);
        const CStormhelmDiagramm::SAxis& x = years.GetDiagram()->GetXAxis();
        EXPECT_EQ(x.step, s.step) << s.years;
        EXPECT_EQ(x.maximum, s.last) << s.years;
        ASSERT_EQ(x.labels.size(), s.labels) << s.years;
        // Neighbouring labels are one step apart in years, so with a step of 3 the label after
        // year 10 is 13.
        EXPECT_EQ(x.labels[1].text, Integer(10 + s.step)) << s.years;
        const auto& curves = years.GetDiagram()->GetCurves();
        if (s.years > 1)
            EXPECT_EQ(curves.at(0)->points.size(), s.years);
        else
            EXPECT_TRUE(curves.empty()) << "one point is no curve";
        controller->CloseLogbuchZentrale();
    }
}

TEST_F(Logbook, TheChronicleShowsItsReadEntriesAndPausesWhileOpen)
{
    const std::uint16_t first = ChronicleEntry(true);
    // In the chronicle the unread entries are the hidden ones, the opposite of the news page.
    const std::uint16_t hidden = ChronicleEntry(false);
    const std::uint16_t second = ChronicleEntry(true);
    controller->OpenChronik();
    // Opening it again while it is open must change nothing; a second registration would leave a
    // name behind after the close and block other dialogs.
    controller->OpenChronik();
    EXPECT_EQ(Registrations("OpenChronik"), 1u);
    EXPECT_FALSE(session.IsRunning());
    CLogbuchNachrichtenScreen* page = controller->GetChronikPage();
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->IsReadButtonShown());
    ASSERT_NE(controller->GetChronikCentre()->GetEntries().front()->button->GetTooltipText(), nullptr);
    EXPECT_EQ(*controller->GetChronikCentre()->GetEntries().front()->button->GetTooltipText(), Text(6861));
    EXPECT_EQ(Rows(*page), (std::vector<std::int32_t>{second, first}));

    // An entry read meanwhile gets its row at the next change of the clock.
    CNachrichtenListe::Get().GetRecord(hidden)->month &= ~CNachricht::UnreadMark;
    // This page is refilled only when the game time has changed, so the newly read entry does not
    // appear yet.
    controller->Update();
    EXPECT_EQ(page->GetMessageCount(), 2) << "the clock stood";
    NextFrame();
    // The new row takes its place in the chain, between the other two, and is not appended as on
    // the news page.
    EXPECT_EQ(Rows(*page), (std::vector<std::int32_t>{second, hidden, first}));
    // The removal is made in the list directly, without a command, and the page drops the row at
    // the next frame with a moved clock.
    CNachrichtenListe::Get().Remove(CNachrichtenListe::Chronicle, hidden);
    NextFrame();
    EXPECT_EQ(Rows(*page), (std::vector<std::int32_t>{second, first}));

    controller->CloseChronik();
    EXPECT_EQ(controller->GetChronikCentre(), nullptr);
    EXPECT_EQ(Registrations("OpenChronik"), 0u);
    EXPECT_TRUE(controller->NoDialogOpen());
    EXPECT_TRUE(session.IsRunning());
}
} // namespace
