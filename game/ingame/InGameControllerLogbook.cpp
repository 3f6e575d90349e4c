// The in-game controller's log book: its centre with seven pages (the orders, the personal page, the treasure
// maps, the news, the nations' population, the overview of the Caribbean and the wealth overview) and the
// chronicle. Both pause the game while they are open; messages are marked read and deleted through commands.

#include "CInGameController.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Drawable.h"
#include "GameApplication.h"
#include "GameTime.h"
#include "Haendler.h"
#include "LayoutTable.h"
#include "LibraryGlobals.h"
#include "LogBookCommands.h"
#include "LogbuchEinwohnerzahlScreen.h"
#include "LogbuchKaribikUebersichtScreen.h"
#include "LogbuchNachrichtenScreen.h"
#include "LogbuchPersoenlichesScreen.h"
#include "LogbuchVermoegenScreen.h"
#include "NachrichtenListe.h"
#include "Nation.h"
#include "NationStatistics.h"
#include "NetGame.h"
#include "TemplateZentraleScreen.h"
#include "TextFormatting.h"
#include "TextIds.h"
#include "TreasureMapScreen.h"
#include "WindowTypes.h"
#include "World.h"

#include <algorithm>
#include <array>
#include <set>
#include <vector>

namespace
{
constexpr const char* kLogbookDialog = "OpenLogbuchZentrale";
constexpr const char* kNewsDialog = "OpenLogbuchNachrichten";
constexpr const char* kMapsDialog = "OpenLogbuchKarten";
constexpr const char* kPopulationDialog = "OpenLogbuchNation";
constexpr const char* kOverviewDialog = "OpenLogbuchKaribikKarte";
constexpr const char* kPersonalDialog = "OpenLogbuchPersoenliches";
constexpr const char* kWealthDialog = "OpenLogbuchTreasureInfo";
constexpr const char* kChronicleDialog = "OpenChronik";
// This number ties three places together: the button id in kLogbookButtons, the case in
// SelectLogbuchPage and the secondary click that rebuilds the markers.
constexpr std::uint32_t kOverviewPage = 5;
// Pages are numbered 0 to 6. A new page needs a higher limit here as well as its button and its
// case in SelectLogbuchPage, or OpenLogbuchZentrale resets it to page 0.
constexpr std::int32_t kLastLogbookPage = 6;

struct SLogbookButton
{
    std::uint32_t id;
    std::uint32_t caption;
    std::int32_t picture;
    // The virtual key codes of the function keys are consecutive, so VK_F1 + 1 is F2 and the
    // column runs from F2 down to F8.
    std::int32_t key;
};
// In the order of the centre's column; a button's id is the page it opens.
constexpr std::array<SLogbookButton, 7> kLogbookButtons = {{
    {0, NTextIds::LogbookOrders, 17, VK_F1 + 1},
    {3, NTextIds::LogbookNews, 11, VK_F1 + 2},
    {2, NTextIds::LogbookNoMaps, 20, VK_F1 + 3},
    {1, NTextIds::LogbookPersonal, 15, VK_F1 + 4},
    {6, NTextIds::LogbookWealth, 0, VK_F1 + 5},
    {5, NTextIds::LogbookOverview, 19, VK_F1 + 6},
    {4, NTextIds::LogbookPopulation, 27, VK_F1 + 7},
}};

enum : std::uint32_t
{
    LogbookTextNews = NTextIds::LogbookNews,
    LogbookTextOrders = NTextIds::LogbookOrders,
    LogbookTextUnreadOrders = NTextIds::LogbookUnreadOrders,
    LogbookTextYears = NTextIds::PopulationYears,
    LogbookTextMonths = NTextIds::PopulationMonths,
    LogbookTextChronicle = NTextIds::LogbookChronicle,
};
constexpr std::int32_t kChronicleSymbol = 7;
// Indexed by nation when the curves are added, so it must hold at least
// NationStatistics::NationCount entries.
constexpr std::array<std::uint32_t, 4> kPopulationColours = {0xFFFAFAFA, 0xFF0D33FD, 0xFFF0230A, 0xFFFFFF58};
constexpr GameTime kTicksPerYear = DaysPerYear * TicksPerDay;

// Without an application the result is an empty string, so callers need no check of their own.
std::u16string LogbookText(std::uint32_t id)
{
    return NK2dLib::g_pApplication ? NK2dLib::g_pApplication->GetString(id) : std::u16string();
}

// Null both when there is no application and when it is of another class; callers then leave the
// dialog where Init put it.
const CGameApplication* LogbookApplication()
{
    return dynamic_cast<const CGameApplication*>(NK2dLib::g_pApplication);
}

std::uint32_t LogbookTrader()
{
    return GetNetGame().GetLocalTraderIndex();
}

// The chain's records from its head, the most recent first; a damaged chain ends after the pool's size.
std::vector<std::uint16_t> MessageChain(std::uint16_t head)
{
    const CNachrichtenListe& pool = CNachrichtenListe::Get();
    std::vector<std::uint16_t> chain;
    // Any index at or past the capacity ends the walk, so such a head gives an empty chain. The
    // size test stops records that point back at each other: with a capacity of 100 the loop ends
    // after 100 entries at the latest.
    for (std::uint16_t i = head; i < pool.GetCapacity() && chain.size() < pool.GetCapacity();)
    {
        const CNachricht* record = pool.GetRecord(i);
        if (!record)
            break;
        chain.push_back(i);
        i = record->next;
    }
    return chain;
}

// The local trader's own chain. A trader index outside the world's table gives an empty list,
// which the pages show as having no messages.
std::vector<std::uint16_t> TraderMessageChain()
{
    const std::uint32_t trader = LogbookTrader();
    if (trader >= World::GetHaendlerCount())
        return {};
    return MessageChain(World::GetHaendler(static_cast<std::uint16_t>(trader))->logBookHead);
}

// The row flag shows the card's trash can; the symbol is the message itself.
CNachrichtEintrag MessageRow(std::uint16_t index, bool flag)
{
    CNachrichtEintrag row;
    // The pool index serves as the row's id, so the id that a click hands back can go straight
    // into the mark and delete commands.
    row.id = index;
    row.trashShown = flag ? 1 : 0;
    row.symbol = index;
    row.headlineShown = row.townShown = row.dateShown = 1;
    const CNachricht* message = CNachrichtenListe::Get().GetRecord(index);
    // A missing record still gives a row with its id and flags, only with empty texts.
    if (!message)
        return row;
    message->FormatHeadline(row.headline);
    message->FormatSender(row.town);
    message->FormatText(row.body);
    // The unread mark is kept in the month field and has to be masked off, or an unread message
    // would be dated with a wrong month. The year passes through 16 bits so that it is not widened
    // with a sign.
    FormatDateWithMonthName(row.date, message->day, message->month & ~CNachricht::UnreadMark,
                            static_cast<std::uint32_t>(static_cast<std::uint16_t>(message->year)));
    return row;
}

// The ids of the roll's cards and records, in roll order.
std::vector<std::int32_t> RollIds(const CLogbuchNachrichtenScreen& page)
{
    // The ids are copied out first because callers remove rows while going through them, which
    // would shift the positions in the roll.
    std::vector<std::int32_t> ids;
    for (std::int32_t i = 0; i < page.GetMessageCount(); ++i)
        ids.push_back(page.GetMessageIdAt(i));
    return ids;
}

// Rows of the category whose read state is the one listed stay or are added in chain order (the most recent
// first); the rest slide out. The unread messages of the category, counted.
std::uint32_t RefreshMessageRows(CLogbuchNachrichtenScreen& page, std::uint8_t category, bool listRead, bool flag)
{
    const std::vector<std::int32_t> ids = RollIds(page);
    // Starts as everything on the page and loses each id that is still wanted; what remains at the
    // end has to go. With 4 and 7 on the page and 9 and 7 wanted, 9 is added, 7 stays and 4 slides
    // out.
    std::set<std::int32_t> held(ids.begin(), ids.end());
    const CNachrichtenListe& pool = CNachrichtenListe::Get();
    const std::vector<std::uint16_t> chain = TraderMessageChain();
    std::uint32_t unread = 0;
    for (const std::uint16_t index : chain)
    {
        if (pool.GetCategory(index) != category)
            continue;
        // Unread messages are counted before the read state filters the row, so the number is
        // right even when the page lists the read ones.
        const bool read = pool.IsRead(index);
        if (!read)
            ++unread;
        if (read != listRead)
            continue;
        // erase returns 0 for an id that is not on the page, and only then is a row added. The
        // same call keeps a row that is present from being removed below.
        if (!held.erase(index))
            page.AddMessage(MessageRow(index, flag));
    }
    for (std::int32_t gone : held)
        page.RemoveMessage(gone, true);
    std::u16string count;
    FormatInteger(count, static_cast<std::int32_t>(unread));
    page.SetUnreadButtonText(count);
    page.ShowNothingText(page.GetMessageCount() == 0);
    return unread;
}

// Does nothing if either side is missing, so a page that failed to open or a selection without a
// centre needs no extra test in SelectLogbuchPage.
template <class T> void AttachLogbookPage(CTemplateZentraleScreen* centre, const std::unique_ptr<T>& page)
{
    if (centre && page)
        centre->AttachSubScreen(*page);
}

// Gives the parent for a page's Init; null without a centre, which is also what the centres
// themselves pass.
NK2dLib::CDrawable* CentreDrawable(const std::unique_ptr<CTemplateZentraleScreen>& centre)
{
    return centre ? centre->GetScreen() : nullptr;
}

std::u16string NumberText(std::int32_t value)
{
    std::u16string text;
    FormatInteger(text, value);
    return text;
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// The centre

void CInGameController::OpenLogbuchZentrale()
{
    // The test comes before anything is built or paused, so a refused call leaves neither a
    // registered dialog nor a paused game behind.
    if ((m_mode != 0 && m_mode != 1) || !NoDialogOpen())
        return;
    if (!m_logbookCentre)
    {
        RegisterDialog(kLogbookDialog);
        m_logbookCentre = std::make_unique<CTemplateZentraleScreen>(1);
        m_logbookCentre->Init(nullptr);
        if (const CGameApplication* application = LogbookApplication())
            m_logbookCentre->MoveTo(LayoutTable::GetDialogPos(*application));
        m_logbookCentre->SetModal(true);
        m_logbookCentre->ConnectLeave(
            [this]
            {
                CloseLogbuchPages();
                CloseLogbuchZentrale();
            });
        // The centre's code reaches SelectLogbuchPage only through this connection, so it must be
        // made before SelectButton is called below.
        m_logbookCentre->ConnectSelectionChanged(SigC::slot(*this, &CInGameController::SelectLogbuchPage));
        for (const SLogbookButton& button : kLogbookButtons)
            m_logbookCentre->AddButton(button.id, LogbookText(button.caption), button.picture, button.key);
        // A secondary click on the overview's button refreshes the town markers of the page
        // already open instead of building the page again.
        m_logbookCentre->ConnectButtonSecondary(kOverviewPage,
                                                SigC::slot(*this, &CInGameController::RebuildOverviewMarkers));
    }
    else if (!m_logbookCentre->IsVisible())
        m_logbookCentre->Show();
    // The page survives the closing of the centre, so the book reopens where it was left. A value
    // without a page, such as -1 or 7, falls back to the orders.
    if (m_logbookPage < 0 || m_logbookPage > kLastLogbookPage)
        m_logbookPage = 0;
    m_logbookCentre->SelectButton(static_cast<std::uint32_t>(m_logbookPage));
    SetPaused(true, false);
}

void CInGameController::CloseLogbuchZentrale()
{
    // Without a centre the pause is left alone, since it may belong to another dialog.
    if (!m_logbookCentre)
        return;
    // The pages go first because each was initialised with the centre's drawable as its parent and
    // attached to the centre.
    CloseLogbuchPages();
    UnregisterDialog(kLogbookDialog);
    // Its own leave button may be closing it.
    RetireScreen(m_logbookCentre);
    SetPaused(false, false);
}

void CInGameController::SelectLogbuchPage(std::int32_t page)
{
    // Every page is closed before one is opened, so the centre holds one page at a time and
    // choosing the current page again builds it afresh.
    CloseLogbuchPages();
    CTemplateZentraleScreen* centre = m_logbookCentre.get();
    switch (page)
    {
    case 0:
        OpenLogbuchAuftraege(m_rememberedOrdersTab);
        AttachLogbookPage(centre, m_ordersPage);
        break;
    case 1:
        OpenLogbuchPersoenliches();
        AttachLogbookPage(centre, m_personalPage);
        break;
    case 2:
        OpenLogbuchKarten();
        AttachLogbookPage(centre, m_mapsPage);
        break;
    case 3:
        OpenLogbuchNachrichten();
        AttachLogbookPage(centre, m_newsPage);
        break;
    case 4:
        OpenLogbuchNation();
        AttachLogbookPage(centre, m_populationPage);
        break;
    case kOverviewPage:
        OpenLogbuchKaribikKarte();
        AttachLogbookPage(centre, m_overviewPage);
        // Opening the page does not build its markers; that is done here, once the page is
        // attached to the centre.
        if (m_overviewPage)
            m_overviewPage->BuildTownMarkers();
        break;
    case 6:
        OpenLogbuchTreasureInfo();
        AttachLogbookPage(centre, m_wealthPage);
        break;
    default:
        break;
    }
    // Whatever number came in is stored, even one that opened nothing; OpenLogbuchZentrale
    // corrects it the next time.
    m_logbookPage = static_cast<std::int32_t>(page);
}

// Can be called with any mix of pages open, since each of these functions returns at once when its
// page does not exist.
void CInGameController::CloseLogbuchPages()
{
    CloseLogbuchNachrichten();
    CloseLogbuchAuftraege();
    CloseLogbuchPersoenliches();
    CloseLogbuchNation();
    CloseLogbuchKarten();
    CloseLogbuchKaribikKarte();
    CloseLogbuchTreasureInfo();
}

// ---------------------------------------------------------------------------------------------------------------
// The three pages that fill themselves

template <class T> bool CInGameController::OpenLogbookPage(std::unique_ptr<T>& page, const char* name)
{
    // The result tells the caller whether the page is new. An existing page is only shown again
    // and gives false, so its trader is not set a second time.
    if (page)
    {
        if (!page->IsVisible())
            page->Show();
        return false;
    }
    RegisterDialog(name);
    page = std::make_unique<T>(1);
    page->Init(CentreDrawable(m_logbookCentre));
    return true;
}

// The name is unregistered only if there was a page, which keeps the registration tied to the
// page's life.
template <class T> void CInGameController::CloseLogbookPage(std::unique_ptr<T>& page, const char* name)
{
    if (!page)
        return;
    UnregisterDialog(name);
    RetireScreen(page);
}

// Unlike OpenLogbookPage this never reuses a page. Callers connect their signals after each call,
// and on a kept page those connections would pile up and answer one click several times.
template <class T> void CInGameController::RenewLogbookPage(std::unique_ptr<T>& page, const char* name)
{
    RegisterDialog(name);
    CloseLogbookPage(page, name);
    page = std::make_unique<T>(1);
    page->Init(CentreDrawable(m_logbookCentre));
}

void CInGameController::OpenLogbuchKaribikKarte()
{
    OpenLogbookPage(m_overviewPage, kOverviewDialog);
}

void CInGameController::CloseLogbuchKaribikKarte()
{
    CloseLogbookPage(m_overviewPage, kOverviewDialog);
}

void CInGameController::OpenLogbuchPersoenliches()
{
    if (OpenLogbookPage(m_personalPage, kPersonalDialog))
        m_personalPage->SetTrader(static_cast<std::int32_t>(LogbookTrader()));
}

void CInGameController::CloseLogbuchPersoenliches()
{
    CloseLogbookPage(m_personalPage, kPersonalDialog);
}

void CInGameController::OpenLogbuchTreasureInfo()
{
    if (!OpenLogbookPage(m_wealthPage, kWealthDialog))
        return;
    const std::uint32_t trader = LogbookTrader();
    // A trader index out of range reaches the page as null rather than as a wild lookup.
    m_wealthPage->SetTrader(trader < World::GetHaendlerCount() ? World::GetHaendler(static_cast<std::uint16_t>(trader))
                                                               : nullptr);
}

void CInGameController::CloseLogbuchTreasureInfo()
{
    CloseLogbookPage(m_wealthPage, kWealthDialog);
}

void CInGameController::RebuildOverviewMarkers()
{
    if (m_overviewPage)
        m_overviewPage->BuildTownMarkers();
}

// ---------------------------------------------------------------------------------------------------------------
// The treasure maps

void CInGameController::OpenLogbuchKarten()
{
    RenewLogbookPage(m_mapsPage, kMapsDialog);
    m_mapsPage->Show();
}

void CInGameController::CloseLogbuchKarten()
{
    CloseLogbookPage(m_mapsPage, kMapsDialog);
}

// ---------------------------------------------------------------------------------------------------------------
// The news

void CInGameController::OpenLogbuchNachrichten()
{
    RenewLogbookPage(m_newsPage, kNewsDialog);
    // The rolls a centre embeds show each message's symbol.
    m_newsPage->SetSymbolMode(true);
    // The page is new at this point, so the handler is connected exactly once for its lifetime.
    m_newsPage->trashClicked.connect(SigC::slot(*this, &CInGameController::OnNewsDeleted));
    m_newsPage->SetCaption(true, LogbookText(LogbookTextNews));
    SetNewsFilter(0);
    m_newsPage->ShowReadButton(false);
    m_newsPage->ShowUnreadButton(false);
    // SetNewsFilter has already filled the roll. This pass finds the same ids held and adds none
    // of them twice.
    RefreshNewsPage();
}

void CInGameController::CloseLogbuchNachrichten()
{
    CloseLogbookPage(m_newsPage, kNewsDialog);
}

// The filter is stored even with no page open. The roll is emptied so that no row chosen under the
// previous filter remains.
void CInGameController::SetNewsFilter(std::uint8_t filter)
{
    m_newsFilter = filter;
    if (!m_newsPage)
        return;
    m_newsPage->ClearMessages();
    RefreshNewsPage();
}

void CInGameController::RefreshNewsPage()
{
    if (!m_newsPage)
        return;
    // Category 0 is the news and category 1 the orders. The news list holds unread messages only,
    // each with a trash can.
    if (m_newsFilter == 0)
        RefreshMessageRows(*m_newsPage, 0, false, true);
    else
    {
        // Only the unread news are a filter of the page.
        m_newsPage->ClearMessages();
        m_newsPage->ShowNothingText(true);
    }
}

void CInGameController::OnNewsDeleted(std::int32_t id)
{
    if (!m_newsPage)
        return;
    // The row goes from the page at once, while the message itself is deleted through the command.
    // The id is the pool index that MessageRow put into the row.
    m_newsPage->RemoveMessage(id, true);
    IssueDeleteMessageCommand(static_cast<std::uint8_t>(LogbookTrader()), static_cast<std::uint16_t>(id));
}

// ---------------------------------------------------------------------------------------------------------------
// The orders

void CInGameController::OpenLogbuchAuftraege(std::uint8_t tab)
{
    // The page is always rebuilt, so its four handlers are connected once. It is not registered as
    // a dialog of its own, which is why closing it only retires the screen.
    CloseLogbuchAuftraege();
    m_ordersPage = std::make_unique<CLogbuchNachrichtenScreen>(1);
    m_ordersPage->Init(CentreDrawable(m_logbookCentre));
    m_ordersPage->unreadTabSelected.connect([this] { SetAuftraegeTab(0); });
    m_ordersPage->readTabSelected.connect([this] { SetAuftraegeTab(1); });
    // Answer button 0 marks read; button 1 is the other mark, which marks nothing.
    m_ordersPage->buttonClicked.connect([this](std::int32_t id, std::int32_t button)
                                        { OnAuftragMarkedRead(id, button == 0); });
    m_ordersPage->trashClicked.connect(SigC::slot(*this, &CInGameController::OnAuftragDeleted));
    // Comes last because it sets the mode and caption and fills the roll, for which the page must
    // exist.
    SetAuftraegeTab(tab);
}

void CInGameController::CloseLogbuchAuftraege()
{
    if (!m_ordersPage)
        return;
    RetireScreen(m_ordersPage);
}

void CInGameController::SetAuftraegeTab(std::uint8_t tab)
{
    // Stored before the test for a page, so the choice is kept even when nothing can be shown yet.
    m_ordersTab = tab;
    if (!m_ordersPage)
        return;
    // Emptying the roll makes the refresh add every row anew, with the trash can flag that belongs
    // to the new tab.
    m_ordersPage->ClearMessages();
    if (tab == 0)
    {
        m_ordersPage->SetMode(0, 0);
        m_ordersPage->SetCaption(true, LogbookText(LogbookTextUnreadOrders));
        // The remembered tab outlives the page: SelectLogbuchPage passes it in when the orders are
        // opened again.
        m_rememberedOrdersTab = 0;
    }
    else if (tab == 1)
    {
        m_ordersPage->SetMode(0, 1);
        m_ordersPage->SetCaption(true, LogbookText(LogbookTextOrders));
        m_rememberedOrdersTab = 1;
    }
    RefreshAuftraegePage();
}

void CInGameController::RefreshAuftraegePage()
{
    // Tab 1 decides both arguments: it lists the read orders and gives them a trash can. Unread
    // orders have none, which matches the test in OnAuftragDeleted.
    if (m_ordersPage)
        RefreshMessageRows(*m_ordersPage, 1, m_ordersTab == 1, m_ordersTab == 1);
}

void CInGameController::OnAuftragMarkedRead(std::int32_t id, bool flag)
{
    // Only answer button 0 on the unread tab passes. The row then leaves the roll, as a read order
    // belongs on the other tab.
    if (!m_ordersPage || !flag || m_ordersTab != 0)
        return;
    m_ordersPage->RemoveMessage(id, true);
    IssueMarkMessageReadCommand(static_cast<std::uint8_t>(LogbookTrader()), static_cast<std::uint16_t>(id));
}

void CInGameController::OnAuftragDeleted(std::int32_t id)
{
    // Orders can be deleted only from the read tab, so an order has to be marked read first.
    if (!m_ordersPage || m_ordersTab != 1)
        return;
    m_ordersPage->RemoveMessage(id, true);
    IssueDeleteMessageCommand(static_cast<std::uint8_t>(LogbookTrader()), static_cast<std::uint16_t>(id));
}

// ---------------------------------------------------------------------------------------------------------------
// The nations' population

void CInGameController::OpenLogbuchNation()
{
    RenewLogbookPage(m_populationPage, kPopulationDialog);
    m_populationPage->CenterOnDisplay();
    m_populationPage->ConnectPeriodChosen(SigC::slot(*this, &CInGameController::FillPopulationDiagram));
    m_populationPage->SelectPeriod(0);
    // The diagram is filled directly instead of relying on SelectPeriod to report back. Filling
    // clears it first, so a second run gives the same picture.
    FillPopulationDiagram(0);
}

void CInGameController::CloseLogbuchNation()
{
    CloseLogbookPage(m_populationPage, kPopulationDialog);
}

// View 0 plots up to twelve months with one point for each record; any other view plots yearly
// averages over the whole history. Both only fill the point lists, from which the shared end of
// the method works out the Y axis and draws the curves.
void CInGameController::FillPopulationDiagram(std::int32_t view)
{
    if (!m_populationPage)
        return;
    CLogbuchEinwohnerzahlScreen& page = *m_populationPage;
    // A page whose layout did not load has nothing to fill.
    if (!page.GetDiagram())
        return;
    CStormhelmDiagramm& diagram = *page.GetDiagram();
    const NationStatistics& history = NationStatistics::Get();
    using Points = std::vector<std::pair<std::int32_t, std::int32_t>>;
    std::array<Points, NationStatistics::NationCount> series;

    diagram.Clear();
    // The names and figures beside the diagram show the present population from the nation
    // records, not from the history; a nation without a record shows 0.
    for (std::uint8_t nation = 0; nation < NationStatistics::NationCount; ++nation)
    {
        std::u16string name;
        FormatNationName(name, nation);
        const CNation* record = World::GetNation(nation);
        page.SetNationName(nation, name);
        page.SetPopulationText(nation, NumberText(record ? static_cast<std::int32_t>(record->population) : 0));
    }

    const GameTime now = World::GetGameTime();
    std::uint8_t day = 0, month = 0, firstMonth = 0;
    std::uint16_t year = 0, firstYear = 0;
    GameTimeToDate(now, day, month, year);
    // Only the month and year of the start matter. The day variable is merely a place for the
    // value and is overwritten freely.
    GameTimeToDate(history.GetStartTick(), day, firstMonth, firstYear);
    const std::uint32_t recorded = history.GetRecordCount();

    if (view == 0)
    {
        page.SetHeadline(LogbookText(LogbookTextMonths));
        std::uint32_t shown = 0;
        std::uint32_t firstLabel = firstMonth;
        // With a full year on record the labels start at the month one year ago, and a game
        // younger than a year uses tick 0 so that the subtraction cannot fall below zero.
        // Otherwise they start at the first recorded month: from October to February gives (2 + 12
        // - 10) % 12 = 4 months, October to January.
        if (recorded >= 12)
        {
            shown = 12;
            std::uint16_t labelYear = 0;
            GameTimeToDate(now >= kTicksPerYear ? now - kTicksPerYear : 0, day, month, labelYear);
            firstLabel = month;
        }
        else
            // A history that begins later than the game, as after loading an older save, holds fewer months.
            shown = std::min<std::uint32_t>((month + 12 - firstMonth) % 12, recorded);
        // Takes the last records, oldest first. Neither branch lets shown exceed recorded, so the
        // index cannot underflow: with 30 records and 12 shown it runs from 18 to 29.
        for (std::uint32_t k = 0; k < shown; ++k)
        {
            const NationStatistics::Record& values =
                history.GetRecord(static_cast<std::uint16_t>(recorded - shown + k));
            for (std::size_t nation = 0; nation < series.size(); ++nation)
                series[nation].emplace_back(static_cast<std::int32_t>(k), static_cast<std::int32_t>(values[nation]));
        }
        // The axis spans twelve months even if fewer are recorded; the curves then end early.
        diagram.SetXAxis(0, 11, 1, 0);
        for (std::uint32_t j = 0; j < 12; ++j)
        {
            std::u16string name;
            // Months count from 1, so the sum is shifted to 0 to 11 for the remainder and back:
            // with a first label of 10, j = 3 gives (9 + 3) % 12 + 1 = 1, January.
            FormatMonthNameChecked(name, (firstLabel - 1 + j) % 12 + 1);
            diagram.SetXLabel(static_cast<std::int32_t>(j), name);
        }
    }
    else
    {
        // Counts calendar years touched, both ends included: 1300 to 1304 makes 5.
        const std::int32_t years = std::max<std::int32_t>(1, static_cast<std::int32_t>(year) - firstYear + 1);
        std::u16string caption;
        FormatTextWithNumber(LogbookTextYears, caption, years);
        page.SetHeadline(caption);
        // Each year is the average of the months it holds: a year begun or cut short is not counted as twelve.
        std::array<std::uint64_t, NationStatistics::NationCount> sums{};
        std::uint32_t months = 0;
        std::int32_t index = 0;
        // Turns the running sums into one point for each nation. It must not be called with months
        // at 0, as it divides by it, and months is cleared only after the loop because every
        // nation's sum needs it.
        const auto closeYear = [&]
        {
            for (std::size_t nation = 0; nation < series.size(); ++nation)
            {
                series[nation].emplace_back(index, static_cast<std::int32_t>(sums[nation] / months));
                sums[nation] = 0;
            }
            months = 0;
            ++index;
        };
        for (std::uint32_t i = 0; i < recorded; ++i)
        {
            const NationStatistics::Record& values = history.GetRecord(static_cast<std::uint16_t>(i));
            for (std::size_t nation = 0; nation < series.size(); ++nation)
                sums[nation] += values[nation];
            ++months;
            // Record i belongs to this calendar month, and December closes the year. With a start
            // in October, i = 2 gives (9 + 2) % 12 + 1 = 12, so the first average is taken over
            // three months.
            if ((firstMonth - 1 + i) % 12 + 1 == 12)
                closeYear();
        }
        // The current year usually has no December yet and is closed here with the months it has.
        if (months > 0)
            closeYear();
        // Finds the smallest step that leaves at most ten labels. For 25 years the quotients are
        // 25, 12 and 8, so the step is 3, the axis ends at (8 + 1) * 3 - 1 = 26 and the labels
        // stand at years 0, 3 and so on up to 24.
        std::int32_t step = 1;
        while (years / step >= 10)
            ++step;
        const std::int32_t last = (years / step + 1) * step - 1;
        diagram.SetXAxis(0, last, step, 0);
        for (std::int32_t j = 0; j * step <= last; ++j)
            diagram.SetXLabel(j, NumberText(firstYear + j * step));
    }

    std::int32_t highest = 0;
    for (const Points& points : series)
        for (const auto& point : points)
            highest = std::max(highest, point.second);
    // The scale grows by tens until fewer than ten steps reach the highest value, or it hits a
    // million. For 23456 it goes from 100 through 1000 to 10000.
    std::int32_t scale = 100;
    while (highest / scale >= 10 && scale < 1000000)
        scale *= 10;
    // Rounds up to the next multiple of the scale, always above the highest value: 23456 gives
    // 33456 - 3456 = 30000, and an exact 20000 also gives 30000. Without any points the axis ends
    // at 100.
    const std::int32_t top = highest + scale - (highest + scale) % scale;
    diagram.SetYAxis(0, top, scale, 1);
    for (std::int32_t i = 0; i * scale <= top; ++i)
        diagram.SetYLabel(i, NumberText(i * scale));

    const NK2dLib::CScreenRect& area = page.GetDiagramRect();
    diagram.SetPlotRect(NK2dLib::CScreenRect(20, 10, area.Width() - 20, area.Height() - 20));

    // A curve needs two points. All nations gain their points together, so the first list speaks
    // for the rest. The axes are already set and stay visible behind the message.
    if (series[0].size() < 2)
    {
        page.ShowNoDataText(true);
        return;
    }
    page.ShowNoDataText(false);
    for (std::size_t nation = 0; nation < series.size(); ++nation)
        diagram.AddCurve(kPopulationColours[nation], series[nation]);
}

// ---------------------------------------------------------------------------------------------------------------
// The chronicle

void CInGameController::OpenChronik()
{
    // An open chronicle is brought forward and shown again rather than rebuilt, which keeps its
    // page and connections.
    if (m_chronicleCentre)
    {
        if (NK2dLib::CDrawable* drawable = m_chronicleCentre->GetScreen())
            drawable->BringToFront();
        if (!m_chronicleCentre->IsVisible())
            m_chronicleCentre->Show();
    }
    else
    {
        RegisterDialog(kChronicleDialog);
        m_chronicleCentre = std::make_unique<CTemplateZentraleScreen>(1);
        m_chronicleCentre->Init(nullptr);
        if (const CGameApplication* application = LogbookApplication())
            m_chronicleCentre->MoveTo(LayoutTable::GetDialogPos(*application));
        m_chronicleCentre->SetModal(true);
        m_chronicleCentre->ConnectLeave(SigC::slot(*this, &CInGameController::CloseChronik));
        m_chronicleCentre->AddButton(0, LogbookText(LogbookTextChronicle), kChronicleSymbol, -1);
        // Connected before SelectButton, since OpenChronikPage is reached only through this
        // button.
        m_chronicleCentre->ConnectButton(0, SigC::slot(*this, &CInGameController::OpenChronikPage));
        m_chronicleCentre->SelectButton(0);
    }
    SetPaused(true, false);
    // Runs on both paths, so a chronicle that was already open also picks up what has changed in
    // the meantime.
    RefreshChronicle();
}

// Only builds the empty page and attaches it. The rows come from RefreshChronicle, which
// OpenChronik calls after selecting the button.
void CInGameController::OpenChronikPage()
{
    if (m_chroniclePage)
        RetireScreen(m_chroniclePage);
    m_chroniclePage = std::make_unique<CLogbuchNachrichtenScreen>(1);
    m_chroniclePage->Init(CentreDrawable(m_chronicleCentre));
    m_chroniclePage->SetSymbolMode(true);
    if (m_chronicleCentre)
        m_chronicleCentre->AttachSubScreen(*m_chroniclePage);
    m_chroniclePage->ShowReadButton(false);
    m_chroniclePage->ShowUnreadButton(false);
}

void CInGameController::RefreshChronicle()
{
    if (!m_chroniclePage)
        return;
    const CNachrichtenListe& pool = CNachrichtenListe::Get();
    const std::vector<std::uint16_t> chain = MessageChain(pool.GetChronicleHead());
    // The chronicle lists only messages marked read. One that is missing from the page forces a
    // rebuild, because that puts the rows back in chain order.
    const bool missing = std::any_of(
        chain.begin(), chain.end(), [&](std::uint16_t i) { return pool.IsRead(i) && !m_chroniclePage->HasMessage(i); });
    if (missing)
    {
        // With 5 and 3 on the page and a chain of 8, 5, 3, all three are added again in that
        // order. If only 3 had left the chain, the other branch would slide out that single row.
        m_chroniclePage->ClearMessages();
        for (const std::uint16_t index : chain)
            if (pool.IsRead(index))
                m_chroniclePage->AddMessage(MessageRow(index, false));
    }
    else
        for (std::int32_t id : RollIds(*m_chroniclePage))
            if (std::find(chain.begin(), chain.end(), id) == chain.end())
                m_chroniclePage->RemoveMessage(id, true);
    m_chroniclePage->ShowNothingText(m_chroniclePage->GetMessageCount() == 0);
}

void CInGameController::CloseChronik()
{
    if (!m_chronicleCentre)
        return;
    // The page goes before the centre whose drawable is its parent, and the pause is lifted last.
    RetireScreen(m_chroniclePage);
    UnregisterDialog(kChronicleDialog);
    RetireScreen(m_chronicleCentre);
    SetPaused(false, false);
}
