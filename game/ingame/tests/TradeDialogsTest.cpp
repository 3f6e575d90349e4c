// The goods-trade and cargo dialogs on town 2 with known price stages and two convoys of the player in it, the
// town centres that host them, the after-battle transfer with its ship transfer, and the town treasure box.

#include "TownPeopleFixture.h"

#include "Button.h"
#include "CommandTable.h"
#include "EntryParts.h"
#include "GameCommands.h"
#include "HafenHandelScreen.h"
#include "LibraryGlobals.h"
#include "PartMap.h"
#include "ResourceFileNames.h"
#include "SampleScreens.h"
#include "SchatzkisteScreen.h"
#include "SchiffsListeKapitaen.h"
#include "SchiffsTransferScreen.h"
#include "SideMenuScreen.h"
#include "TemplateZentraleScreen.h"
#include "TextBox.h"
#include "TextBoxEx.h"
#include "TextFormatting.h"
#include "WarenHandelScreen.h"

namespace
{
// The ware used by most tests. On the goods page the row number is the ware's number, so this is
// also the row that is read.
constexpr std::uint32_t Ware = 3;
constexpr std::uint32_t Red = 0xFFFF7878;
constexpr std::uint32_t Cream = 0xFFFDF1C8;

// Adds to the town people's fixture a second convoy of the player in the town, fixed price stages
// and the trading layouts. The row helpers read amounts, colours and enabled states from the
// controls, so the tests compare what the player would see and not the controller's own figures.
class TradeDialogsTest : public TownPeopleTest
{
protected:
    void SetUp() override
    {
        // Has to come first: the town, the player and the folder used below belong to the base
        // fixture.
        TownPeopleTest::SetUp();
        LoadTexts({5490, 5524, 5055, 5069, 7053, 5504, 7052, 4538, 7184, 7186, 5050, 4543});
        WriteLayout("schatzkiste_800x600.screen", "schatzkiste_800x600.screen");
        // The trading pages' and the ship transfer's own layouts, as the sample data writes them.
        for (const auto& [path, bytes] : NSampleWorld::ScreenFiles(NSampleWorld::TradeScreens()))
            m_folder.Write(path, bytes);
        for (const auto& [path, bytes] : NSampleWorld::ScreenFiles(NSampleWorld::SeaScreens()))
            m_folder.Write(path, bytes);
        CStadt& town = *World::GetStadt(Town);
        // Stages are in stored amounts, thousandths of a unit, so the first stage of 10000 is
        // reached with 10 units in stock.
        for (auto& stages : town.thresholds)
            stages = {10000, 30000, 60000, 90000};
        second = Convoy(w.player, Town, 0, 0);
        // The ship transfer's entries look their pictures up in the part map.
        m_outerPartMap = std::exchange(NK2dLib::g_pPartMap, &m_partMap);
        m_outerFileNames = std::exchange(NK2dLib::g_pResourceFileNames, &m_fileNames);
        WriteEntryPages();
    }
    void TearDown() override
    {
        // The base goes down before the pointers are restored, so whatever it still closes finds
        // the same tables it was opened with.
        TownPeopleTest::TearDown();
        NK2dLib::g_pResourceFileNames = m_outerFileNames;
        NK2dLib::g_pPartMap = m_outerPartMap;
    }
    NK2dLib::CPartMap m_partMap;
    NK2dLib::CResourceFileNames m_fileNames;
    NK2dLib::CPartMap* m_outerPartMap = nullptr;
    NK2dLib::CResourceFileNames* m_outerFileNames = nullptr;

    // The convoy is looked up on each call, so no reference is held in the fixture while the world
    // changes.
    CKonvoi& Mine() { return *World::GetKonvoi(w.inTown); }
    CKonvoi& Second() { return *World::GetKonvoi(second); }
    static CStadt& TheTown() { return *World::GetStadt(Town); }
    // Dereferences without a check, so the goods dialog has to be open. The same goes for the
    // cargo page below.
    const CWarenHandelScreen& Goods() { return *controller->GetSchiffHandel(); }
    const CHafenHandelScreen& Cargo() { return *controller->GetLadungsHandel(); }
    static void SetCargo(CKonvoi& convoy, std::uint32_t ware, std::int32_t amount)
    {
        // Takes out whatever is aboard first, so the convoy ends with exactly the amount given and
        // not with a sum. Amounts are in thousandths of a unit.
        convoy.RemoveCargo(ware, convoy.cargo[ware]);
        convoy.AddCargo(ware, amount);
    }
    // Mode 0 is trade with the town on the goods page, and mode 1 is trade between two convoys.
    // The cargo page below has it the other way round: 1 for the town and 0 for the convoys.
    void OpenGoodsInTown() { controller->OpenSchiffHandel(0, 0xFFFF, w.inTown, Town, w.player); }
    void OpenCargoInTown() { controller->OpenLadungsHandel(1, 0xFFFF, w.inTown, Town, w.player); }
    // A ship of the player's added to the convoy.
    std::uint16_t AddShip(std::uint16_t convoy)
    {
        const std::uint16_t ship = World::AddSchiff(Town, w.player, SCHIFF_FREGATTE);
        World::GetSchiff(ship)->type = SCHIFF_FREGATTE;
        // Creating the ship does not put it into the convoy; this separate step does.
        World::GetKonvoi(convoy)->AddSchiff(ship);
        return ship;
    }
    // A row of the goods page as its controls show it.
    struct SGoodsRow
    {
        // The right side is the player's own convoy, the left the town or the other convoy.
        std::int32_t left = 0, right = 0;
        // Sale is the way from right to left and purchase the way from left to right. The totals
        // are for what one click moves, and the unit prices are for one unit of it.
        std::int32_t saleUnit = 0, purchaseUnit = 0, saleTotal = 0, purchaseTotal = 0, average = 0;
        std::uint32_t colour = 0, secondColour = 0;
        // The from flags name the side the goods leave, not the arrow's direction: fromRight is
        // true when the arrow to the left can be pressed.
        bool amountsShown = false, fromRight = false, fromLeft = false, iconEnabled = false, averageShown = false;
    };
    // A number shown, 0 for an empty text; digits only, the average without its brackets.
    static std::int32_t Shown(const std::u16string& text)
    {
        // Each digit shifts the value by ten, so a bracketed (1.500) is read as 1, 15, 150 and
        // 1500. A minus sign is dropped as well, so this does not suit negative numbers.
        std::int32_t value = 0;
        for (char16_t c : text)
            if (c >= u'0' && c <= u'9')
                value = value * 10 + (c - u'0');
        return value;
    }
    static std::string RowName(const char* format, std::int32_t row)
    {
        char name[96];
        // Rows count from 0 and the control names from 1, so row 3 with the format ending in %02d
        // gives a name ending in 04.
        std::snprintf(name, sizeof name, format, row + 1);
        return name;
    }
    static std::u16string TextOf(const ScreenController& screen, const std::string& name)
    {
        // A text may stand in either of two box classes, so both are tried by name. If neither
        // fits, the test is marked as failed but goes on with a text that Shown reads as 0.
        if (auto* box = screen.FindControl<NK2dLib::CTextBox>(name))
            return box->GetText();
        if (auto* rich = screen.FindControl<NK2dLib::CTextBoxEx>(name))
            return rich->GetText();
        ADD_FAILURE() << "no text box " << name;
        return u"?";
    }
    static bool Visible(const ScreenController& screen, const std::string& name)
    {
        const NK2dLib::CDrawable* drawable = screen.FindControl(name);
        // A missing control is reported without ending the test, so the null has to be caught once
        // more in the return, which then counts it as hidden.
        EXPECT_NE(drawable, nullptr) << name;
        return drawable && drawable->IsVisible();
    }
    static bool Enabled(const ScreenController& screen, const std::string& name)
    {
        const NK2dLib::CDrawable* drawable = screen.FindControl(name);
        EXPECT_NE(drawable, nullptr) << name;
        return drawable && drawable->IsEnabled();
    }
    SGoodsRow GoodsRow(std::uint32_t ware)
    {
        const CWarenHandelScreen& screen = Goods();
        const auto row = static_cast<std::int32_t>(ware);
        SGoodsRow r;
        const auto* left = screen.FindControl<NK2dLib::CTextBox>(RowName("Warenhandel_Anzahl_Links_%02d", row));
        const auto* right = screen.FindControl<NK2dLib::CTextBox>(RowName("Warenhandel_Anzahl_Rechts_%02d", row));
        // An unbound row returns its default values after the failure is recorded, so one missing
        // control gives a clear message and no crash.
        if (!left || !right)
        {
            ADD_FAILURE() << "row " << row << " is not bound";
            return r;
        }
        r.left = Shown(left->GetText());
        r.right = Shown(right->GetText());
        r.colour = left->GetTextColor();
        r.secondColour = right->GetTextColor();
        r.amountsShown = left->IsVisible() && right->IsVisible();
        r.average = Shown(TextOf(screen, RowName("Warenhandel_Durchschnitt_%02d", row)));
        r.averageShown = Visible(screen, RowName("Warenhandel_Durchschnitt_%02d", row));
        // Prices are taken from the values the page keeps for the row, not from a control's text.
        // The caption holds the price of a unit and the hover value that of the whole click.
        const CWarenHandelScreen::SRowValues& values = screen.GetRowValues(row);
        r.saleUnit = values.leftCaption;
        r.purchaseUnit = values.rightCaption;
        r.saleTotal = values.leftHover;
        r.purchaseTotal = values.rightHover;
        // The button named Links moves goods to the left, that is out of the right side, hence
        // fromRight. The next line is its counterpart.
        r.fromRight = Enabled(screen, RowName("Warenhandel_Links_%02d", row));
        r.fromLeft = Enabled(screen, RowName("Warenhandel_Rechts_%02d", row));
        // The icon's state is read from its visibility, although the field is called enabled.
        r.iconEnabled = Visible(screen, RowName("Warenhandel_WarenIcon_%02d", row));
        return r;
    }
    // A row of the cargo page as its controls show it: both amounts, the prices on its buttons and which of its
    // buttons move to the right and to the left.
    struct SCargoRow
    {
        // The two extras are the prices on the left and the right button, and stay 0 where a
        // button has no text.
        std::int32_t left = 0, right = 0, leftExtra = 0, rightExtra = 0;
        bool toRight = false, toLeft = false;
    };
    SCargoRow CargoRow(std::int32_t row)
    {
        const CHafenHandelScreen& screen = Cargo();
        SCargoRow r;
        r.left = Shown(TextOf(screen, RowName("Hafen_Anzahl_Links_%02d", row)));
        r.right = Shown(TextOf(screen, RowName("Hafen_Anzahl_Rechts_%02d", row)));
        const auto* leftButton = screen.FindControl<NK2dLib::CButton>(RowName("Hafen_Handel_Links_%02d", row));
        const auto* rightButton = screen.FindControl<NK2dLib::CButton>(RowName("Hafen_Handel_Rechts_%02d", row));
        if (!leftButton || !rightButton)
        {
            ADD_FAILURE() << "row " << row << " is not bound";
            return r;
        }
        r.leftExtra = Shown(leftButton->GetText(0));
        r.rightExtra = Shown(rightButton->GetText(0));
        // Here a button's name gives the direction of the move: the right button takes something
        // from the left side to the right.
        r.toRight = rightButton->IsEnabled();
        r.toLeft = leftButton->IsEnabled();
        return r;
    }
    // The player's choice of a step on a page.
    template <class TScreen> static void ChooseStep(TScreen& screen, std::int32_t step)
    {
        // Two steps stand for the player's choice: the page takes the new step, and the signal
        // tells the controller. A step of -1 means everything.
        screen.SetAmountStep(step);
        screen.StepChanged.emit(step);
    }
    // The player's click on a goods arrow.
    void PressGoodsArrow(const char* format, std::uint32_t ware)
    {
        // The button is looked up just to make sure that it exists. What follows is the page's
        // signal with the step the page has now, so the button's enabled state plays no part.
        auto* arrow = Goods().FindControl<NK2dLib::CButton>(RowName(format, static_cast<std::int32_t>(ware)));
        ASSERT_NE(arrow, nullptr);
        const CWarenHandelScreen& screen = Goods();
        // The direction comes from the control's name in the format: with Rechts in it the right
        // arrow's signal is sent, otherwise the left one's.
        if (std::string(format).find("Rechts") != std::string::npos)
            controller->GetSchiffHandel()->RightArrowClicked.emit(static_cast<std::int32_t>(ware),
                                                                  screen.GetAmountStep());
        else
            controller->GetSchiffHandel()->LeftArrowClicked.emit(static_cast<std::int32_t>(ware),
                                                                 screen.GetAmountStep());
    }

    std::vector<std::uint32_t> Types()
    {
        std::vector<std::uint32_t> types;
        // Reading takes the commands out of the queue, so a second call returns just what was
        // issued in between.
        for (const CommandRecord& r : session.TakeCommands())
            types.push_back(r.type);
        return types;
    }
    static std::vector<std::uint32_t> ButtonIds(const CTemplateZentraleScreen& centre)
    {
        std::vector<std::uint32_t> ids;
        // The ids are in the order of the centre's entries, so the comparisons check the order of
        // the buttons as well as their presence.
        for (const ZentraleButtonEntry* button : centre.GetEntries())
            ids.push_back(static_cast<std::uint32_t>(button->id));
        return ids;
    }

    std::uint16_t second = 0xFFFF;
};
} // namespace

// 1220 / 40 is 30.5 and gives 31, while 1219 / 40 is 30.475 and gives 30. A count of 0 must give 0
// and not divide.
TEST_F(TradeDialogsTest, UnitPricesRoundToTheNearestCoinWithHalvesUp)
{
    const struct
    {
        std::int32_t total, n, unit;
    } cases[] = {{1234, 40, 31}, {1220, 40, 31}, {1219, 40, 30}, {7, 1, 7}, {0, 0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(CInGameController::RoundedUnitPrice(c.total, c.n), c.unit) << c.total << "/" << c.n;
}

// A click moves the step or what is there, whichever is less: with 5 aboard, 50 in stock and a
// step of 10, the sale is priced for 5 units and the purchase for 10. A step of -1 takes each
// side's whole amount, 30 and 70.
TEST_F(TradeDialogsTest, TownRowsShowWhatOneClickMovesAtTheTownsStagedPrices)
{
    struct SCase
    {
        const char* name;
        std::int32_t cargo, stock, step;
        // The numbers of units a click sells and buys, written out by hand. A 0 means that nothing
        // can move in that direction.
        std::int32_t saleN, buyN;
    };
    const SCase cases[] = {
        {"a ware the convoy lacks", 0, 40, 100, 0, 40},
        {"a ware the town lacks", 25, 0, 10, 10, 0},
        {"less aboard than the step", 5, 50, 10, 5, 10},
        {"everything", 30, 70, -1, 30, 70},
        {"neither side has any", 0, 0, 1, 0, 0},
    };
    OpenGoodsInTown();
    for (const SCase& c : cases)
    {
        // The odd 400 and 999 thousandths must not count: 25400 is shown as 25, and a stock of 999
        // is shown as 0 with its arrow disabled.
        SetCargo(Mine(), Ware, c.cargo * 1000 + 400);
        TheTown().stock.amount[Ware] = c.stock * 1000 + 999;
        ChooseStep(*controller->GetSchiffHandel(), c.step);
        // Cargo and stock were changed directly in the world, so a frame has to pass before the
        // row shows them.
        controller->Update();
        const SGoodsRow row = GoodsRow(Ware);
        EXPECT_EQ(row.right, c.cargo) << c.name;
        EXPECT_EQ(row.left, c.stock) << c.name;
        // Asks the town for the price of n whole units. Amounts are passed in thousandths, hence
        // the factor.
        const auto price = [](auto function, std::int32_t n) {
            return function(Ware, Town, n * 1000, 0, 0);
        };
        const std::int32_t saleTotal = c.saleN > 0 ? price(&CStadt::GetGoodsSellPrice, c.saleN) : 0;
        const std::int32_t buyTotal = c.buyN > 0 ? price(&CStadt::GetGoodsBuyPrice, c.buyN) : 0;
        EXPECT_EQ(row.saleTotal, saleTotal) << c.name;
        EXPECT_EQ(row.purchaseTotal, buyTotal) << c.name;
        // When nothing can be sold the total is 0, but the unit price is still shown, taken for a
        // single unit. The purchase side follows the same rule.
        EXPECT_EQ(row.saleUnit, c.saleN > 0 ? CInGameController::RoundedUnitPrice(saleTotal, c.saleN)
                                            : price(&CStadt::GetGoodsSellPrice, 1))
            << c.name;
        EXPECT_EQ(row.purchaseUnit, c.buyN > 0 ? CInGameController::RoundedUnitPrice(buyTotal, c.buyN)
                                               : price(&CStadt::GetGoodsBuyPrice, 1))
            << c.name;
        EXPECT_GT(row.saleUnit, 0) << c.name;
        EXPECT_EQ(row.fromRight, c.cargo > 0) << c.name;
        EXPECT_EQ(row.fromLeft, c.stock > 0) << c.name;
        EXPECT_EQ(row.iconEnabled, c.cargo > 0 || c.stock > 0) << c.name;
        EXPECT_TRUE(row.averageShown);
        EXPECT_TRUE(row.amountsShown);
    }
    std::u16string load;
    FormatText7171(load, Mine().GetLoad() / 1000, static_cast<std::int32_t>(Mine().capacity / 1000));
    EXPECT_EQ(TextOf(Goods(), "S0000_Warenhandel_Kapazitaet"), load);
    // The recorded price is per thousandth of a unit: 10 units for 500 in all are 50 a unit, 20 for 30,000 are
    // 1,500 a unit.
    const struct
    {
        std::int32_t units, paid, shown;
    } averages[] = {{10, 500, 50}, {20, 30000, 1500}, {3, 10, 3}};
    for (const auto& c : averages)
    {
        // Emptied before each case, so the average comes from this one purchase. The third case
        // gives 10 / 3 = 3.33, shown as 3.
        SetCargo(Mine(), Ware, 0);
        Mine().AddCargoWithValue(Ware, c.units * 1000, c.paid);
        controller->Update();
        EXPECT_EQ(GoodsRow(Ware).average, c.shown) << c.units << " for " << c.paid;
    }
}

// Walks the stock across the stages. Up to 9999 the class is 0 and the left amount is red; from
// 10000, the stage itself, it is class 1 and cream. The second stage still belongs to class 1, as
// 30000 and 30001 show.
TEST_F(TradeDialogsTest, RowsBelowTheFirstPriceStageAreRed)
{
    const struct
    {
        std::int32_t stock;
        std::uint8_t supplyClass;
    } cases[] = {{0, 0}, {9999, 0}, {10000, 1}, {30000, 1}, {30001, 2}, {95000, 2}};
    OpenGoodsInTown();
    for (const auto& c : cases)
    {
        TheTown().stock.amount[Ware] = c.stock;
        EXPECT_EQ(TheTown().GetStockClass(Ware), c.supplyClass) << c.stock;
        // The stock was changed directly and no frame runs here, so the one row is refreshed by
        // hand before its colour is read.
        controller->RefreshSchiffHandel(static_cast<std::int32_t>(Ware));
        EXPECT_EQ(GoodsRow(Ware).colour, c.supplyClass == 0 ? Red : Cream) << c.stock;
        // The convoy's amount on the right keeps its colour however little the town has.
        EXPECT_EQ(GoodsRow(Ware).secondColour, Cream);
    }
    TheTown().stock.amount[19] = 0;
    EXPECT_EQ(TheTown().GetStockClass(19), 1) << "the settlers have no stages";
}

// Each arrow has to issue the same command as a direct call on the convoy. With a step of -1 the
// stored amount goes along with its remainder, 12345 and 40500, although the page shows whole
// units.
TEST_F(TradeDialogsTest, ArrowsIssueTradeCommandsAndEverythingCarriesTheCargoAsStored)
{
    SetCargo(Mine(), Ware, 12345);
    TheTown().stock.amount[Ware] = 40500;
    OpenGoodsInTown();
    session.TakeCommands();
    // The dialog's commands are taken first. Then the direct call fills the empty queue, and the
    // two lists are compared record by record. Taking them in the other order would mix both.
    const auto expect = [&](auto issue) {
        std::vector<CommandRecord> issued = session.TakeCommands();
        issue();
        EXPECT_EQ(issued, session.TakeCommands());
    };
    controller->OnGoodsRightToLeft(Ware, -1);
    expect([&] { Mine().IssueCargoOut(Ware, 12345); });
    controller->OnGoodsLeftToRight(Ware, -1);
    expect([&] { Mine().IssueCargoIn(Ware, 40500); });
    // A numbered step is in whole units, so 10 becomes 10000 in the command.
    controller->OnGoodsLeftToRight(Ware, 10);
    expect([&] { Mine().IssueCargoIn(Ware, 10000); });
    // Ware 19, the settlers, is traded on the cargo page, and -1 is below the first row. Neither
    // may lead to a command from the goods page.
    controller->OnGoodsRightToLeft(19, 1);
    controller->OnGoodsRightToLeft(-1, 1);
    EXPECT_TRUE(session.TakeCommands().empty()) << "no row of the dialog";
}

// Follows a purchase from the displayed price to the world. The arrow just queues a command; cargo
// and money change when the queue is pumped, and the page shows it in the frame after that.
TEST_F(TradeDialogsTest, APurchaseByArrowChangesCargoAndMoneyAsThePriceSaidAndTheNextFrameShowsIt)
{
    // The table is cleared and filled with the game's commands, because this test needs them to be
    // executed and not just recorded.
    CCommandTable::Instance().Clear();
    RegisterGameCommands(CCommandTable::Instance());
    session.SetRunning(true);
    World::GetHaendler(w.player)->money = 1000000;
    SetCargo(Mine(), Ware, 0);
    TheTown().stock.amount[Ware] = 50000;
    OpenGoodsInTown();
    ChooseStep(*controller->GetSchiffHandel(), 10);
    controller->Update();
    // Read before the purchase, since the price depends on the stock and would be another one once
    // 10 units have left the town.
    const std::int32_t price = GoodsRow(Ware).purchaseTotal;
    ASSERT_EQ(price, CStadt::GetGoodsBuyPrice(Ware, Town, 10000, w.player, 0));
    session.TakeCommands();
    PressGoodsArrow("Warenhandel_Rechts_%02d", Ware);
    EXPECT_EQ(GoodsRow(Ware).right, 0) << "the world changes when the command runs";
    session.PumpCommands();
    EXPECT_EQ(Mine().cargo[Ware], 10000);
    EXPECT_EQ(World::GetHaendler(w.player)->money, 1000000 - price);
    controller->Update();
    EXPECT_EQ(GoodsRow(Ware).right, 10);
    // 50 units in stock less the 10 bought.
    EXPECT_EQ(GoodsRow(Ware).left, 40);
    // The average paid a unit, to the nearest coin.
    EXPECT_NEAR(GoodsRow(Ware).average, price / 10.0, 0.5);
    EXPECT_GT(GoodsRow(Ware).average, 0);
    // Undoes the start above, so the session does not stay running beyond this test.
    session.SetRunning(false);
}

// Between two convoys there are no prices: the average is hidden and an empty side is not red.
// Each arrow depends on its source side alone, so ware 3 moves just to the right and ware 4 just
// to the left.
TEST_F(TradeDialogsTest, ConvoyRowsMoveGoodsBetweenTheTwoConvoys)
{
    SetCargo(Second(), Ware, 7000);
    SetCargo(Mine(), Ware, 0);
    SetCargo(Mine(), 4, 2000);
    controller->OpenSchiffHandel(1, second, w.inTown, CInGameController::NoTown, w.player);
    const SGoodsRow row = GoodsRow(Ware);
    EXPECT_EQ(row.left, 7);
    EXPECT_EQ(row.right, 0);
    EXPECT_FALSE(row.fromRight);
    EXPECT_TRUE(row.fromLeft);
    EXPECT_FALSE(row.averageShown);
    EXPECT_EQ(row.colour, Cream);
    EXPECT_TRUE(GoodsRow(4).fromRight);
    EXPECT_FALSE(GoodsRow(4).fromLeft);
    std::u16string left, right;
    FormatText7171(left, Second().GetLoad() / 1000, static_cast<std::int32_t>(Second().capacity / 1000));
    FormatText7171(right, Mine().GetLoad() / 1000, static_cast<std::int32_t>(Mine().capacity / 1000));
    // The right convoy's load stands in the Kapazitaet box and the left convoy's in the Betrag
    // box.
    EXPECT_EQ(TextOf(Goods(), "S0000_Warenhandel_Kapazitaet"), right);
    EXPECT_EQ(TextOf(Goods(), "S0000_Warenhandel_Betrag"), left);

    session.TakeCommands();
    controller->OnGoodsLeftToRight(Ware, -1);
    controller->OnGoodsRightToLeft(4, 2);
    std::vector<CommandRecord> issued = session.TakeCommands();
    // The expected commands are issued on the convoy that gives the goods and name the receiver
    // first. Taking everything means 7000 for ware 3; the step of 2 means 2000 for ware 4.
    Second().IssueGoodsTransfer(w.inTown, Ware, 7000);
    Mine().IssueGoodsTransfer(second, 4, 2000);
    EXPECT_EQ(issued, session.TakeCommands());
}

// The convoy is deleted while both pages are open on it. The town still has 5 units, yet the
// purchase arrow has to be off as well, since there is nobody to receive them.
TEST_F(TradeDialogsTest, ARowWhoseConvoyIsGoneIsEmptyAndIssuesNothing)
{
    SetCargo(Mine(), Ware, 5000);
    TheTown().stock.amount[Ware] = 5000;
    OpenGoodsInTown();
    OpenCargoInTown();
    World::DeleteKonvoi(w.inTown);
    controller->Update();
    EXPECT_EQ(GoodsRow(Ware).right, 0);
    EXPECT_FALSE(GoodsRow(Ware).fromRight);
    EXPECT_FALSE(GoodsRow(Ware).fromLeft);
    EXPECT_FALSE(GoodsRow(Ware).iconEnabled);
    EXPECT_FALSE(CargoRow(0).toRight);
    EXPECT_FALSE(CargoRow(7).toLeft);
    // Drops whatever the opening and the frame may have queued, so the final check sees the button
    // calls alone.
    session.TakeCommands();
    controller->OnGoodsLeftToRight(Ware, 1);
    controller->OnGoodsRightToLeft(Ware, -1);
    // Runs over the cargo page's eight buttons: crew at 0, weapons at 1 to 6 and settlers at 7.
    for (std::int32_t button = 0; button < 8; ++button)
    {
        controller->OnCargoLeftButton(button);
        controller->OnCargoRightButton(button);
    }
    EXPECT_TRUE(session.TakeCommands().empty());
}

// Weapon kinds do not stand in the order of their numbers. One table leads from kind to row and
// the other from button to kind, and each is the inverse of the other: kind 1 stands in row 6, and
// button 6 moves kind 1.
TEST_F(TradeDialogsTest, TheCargoRowsMapsWeaponKindsToRowsAndButtonsToKinds)
{
    for (std::uint32_t kind = 0; kind < 6; ++kind)
        Second().AddWeapons(kind, 10 * static_cast<std::int32_t>(kind + 1) * (kind >= 2 && kind <= 4 ? 10 : 1));
    // Kind 5 needs room on the receiving convoy, so there have to be slots for its cannons or its
    // move would depend on something else than the mapping.
    Mine().cannonSlots = 100;
    controller->OpenLadungsHandel(0, second, w.inTown, static_cast<std::int32_t>(CInGameController::NoTown),
                                  w.player);
    const std::array<std::int32_t, 6> rows = {1, 6, 3, 5, 4, 2};
    for (std::uint32_t kind = 0; kind < 6; ++kind)
        EXPECT_EQ(CargoRow(rows[kind]).left, 10 * static_cast<std::int32_t>(kind + 1))
            << "kind " << kind << ", kinds 2 to 4 in tens";
    const std::array<std::uint32_t, 6> kinds = {0, 5, 2, 4, 3, 1};
    ChooseStep(*controller->GetLadungsHandel(), 10);
    for (std::int32_t button = 1; button <= 6; ++button)
    {
        session.TakeCommands();
        controller->OnCargoRightButton(button);
        std::vector<CommandRecord> issued = session.TakeCommands();
        const std::uint32_t kind = kinds[static_cast<std::size_t>(button - 1)];
        // A step of 10 is ten shown units, which makes 100 pieces for the kinds counted in tens
        // and 10 for the others.
        Second().IssueWeaponTransfer(w.inTown, kind, kind >= 2 && kind <= 4 ? 100 : 10);
        EXPECT_EQ(issued, session.TakeCommands()) << "button " << button;
    }
}

// The left convoy has 4 cannons and the right 2. With 2 and 4 slots both are full; a third slot on
// the right opens the way to the right, and a fifth on the left opens the way to the left.
TEST_F(TradeDialogsTest, CannonsMoveOnlyToAConvoyWithRoomForThem)
{
    Second().AddWeapons(5, 4);
    Mine().AddWeapons(5, 2);
    const struct
    {
        std::uint16_t mineSlots, secondSlots;
        bool toRight, toLeft;
    } cases[] = {{2, 4, false, false}, {3, 4, true, false}, {2, 5, false, true}, {9, 9, true, true}};
    controller->OpenLadungsHandel(0, second, w.inTown, -1, w.player);
    for (const auto& c : cases)
    {
        Mine().cannonSlots = c.mineSlots;
        Second().cannonSlots = c.secondSlots;
        // The slots were changed behind the page's back, so the buttons have to be worked out
        // again before they are read.
        controller->RefreshLadungsHandel();
        // Kind 5 stands in row 2.
        EXPECT_EQ(CargoRow(2).toRight, c.toRight) << c.mineSlots << " " << c.secondSlots;
        EXPECT_EQ(CargoRow(2).toLeft, c.toLeft) << c.mineSlots << " " << c.secondSlots;
    }
}

// Between convoys a move is limited by the crew the giver can spare and the room of the receiver.
// In the second half the left side is the town's sailors, and the same buttons hire and dismiss.
TEST_F(TradeDialogsTest, CrewMovesBetweenConvoysNeverBelowTheMinimumAndIsHiredAndReleasedInTown)
{
    // Three hands above the minimum on the left and none on the right, so just the move to the
    // right is possible at first.
    Second().crew = Second().GetMinCrew() + 3;
    Mine().crew = Mine().GetMinCrew();
    ASSERT_GT(Mine().GetMaxCrew(), Mine().crew);
    controller->OpenLadungsHandel(0, second, w.inTown, -1, w.player);
    ChooseStep(*controller->GetLadungsHandel(), 10);
    EXPECT_TRUE(CargoRow(0).toRight);
    EXPECT_FALSE(CargoRow(0).toLeft) << "the right convoy is at its minimum";
    std::u16string note;
    // The two texts belong to different convoys: the number in brackets is the left one's minimum
    // crew, and the line with text 5490 gives the right one's.
    FormatNumberInParens(note, Second().GetMinCrew());
    EXPECT_EQ(TextOf(Cargo(), "S0000_Hafenhandel_Matrosen_Vorhanden"), note);
    std::u16string info;
    FormatTextWithNumber(5490, info, Mine().GetMinCrew());
    EXPECT_EQ(TextOf(Cargo(), "S0000_Hafenhandel_MinBesatzung"), info);
    session.TakeCommands();
    // The step is 10 but three can be spared, so the command carries 3.
    controller->OnCargoRightButton(0);
    std::vector<CommandRecord> moved = Issued(CmdConvoyTransferCrew);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].a1, second);
    EXPECT_EQ(moved[0].a2, w.inTown);
    EXPECT_EQ(moved[0].a3, 3u) << "min(10, crew above the minimum)";
    controller->OnCargoLeftButton(0);
    EXPECT_TRUE(session.TakeCommands().empty()) << "the right convoy has nobody to spare";
    Mine().crew = Mine().GetMaxCrew();
    controller->RefreshLadungsHandel();
    EXPECT_FALSE(CargoRow(0).toRight) << "the right convoy is full";
    // Has to be closed before the page is opened for the town, because opening a cargo page that
    // is already open keeps its former convoys and mode.
    controller->CloseLadungsHandel();

    TheTown().SetSailors(20);
    OpenCargoInTown();
    EXPECT_EQ(CargoRow(0).left, 20);
    EXPECT_FALSE(CargoRow(0).toRight) << "full";
    EXPECT_TRUE(CargoRow(0).toLeft);
    EXPECT_TRUE(TextOf(Cargo(), "S0000_Hafenhandel_Matrosen_Vorhanden").empty());
    session.TakeCommands();
    // In town the step goes into the commands as chosen, 10 in each direction.
    controller->OnCargoRightButton(0);
    controller->OnCargoLeftButton(0);
    const std::vector<CommandRecord> issued = session.TakeCommands();
    ASSERT_EQ(issued.size(), 2u);
    EXPECT_EQ(issued[0].type, CmdConvoyHireCrew);
    EXPECT_EQ(issued[1].type, CmdConvoyDismissCrew);
    for (const CommandRecord& r : issued)
    {
        EXPECT_EQ(r.a1, w.inTown);
        EXPECT_EQ(r.a2, 10u);
    }
}

// Weapons of kind 2 are counted in tens and settlers in thousandths, so the same step of 10
// becomes 100 pieces in one row and 10000 in the other.
TEST_F(TradeDialogsTest, WeaponsAndSettlersTradeWithTheTownAtItsPrices)
{
    TheTown().weapons[2] = 55;
    Mine().AddWeapons(2, 30);
    SetCargo(Mine(), 19, 4000);
    OpenCargoInTown();
    ChooseStep(*controller->GetLadungsHandel(), 10);
    controller->RefreshLadungsHandel();
    const SCargoRow row = CargoRow(3);
    // 55 pieces in the town are five full tens, and the odd 5 are not shown. The convoy's 30 are
    // three.
    EXPECT_EQ(row.left, 5);
    EXPECT_EQ(row.right, 3);
    // The button shows the price of ten pieces: the price of the whole step of 100, divided by its
    // ten shown units. It is asked for the full step even though fewer pieces are there.
    EXPECT_EQ(row.leftExtra, CStadt::GetWeaponSellPrice(Town, 2, 100) / 10);
    EXPECT_EQ(row.rightExtra, CStadt::GetWeaponBuyPrice(Town, 2, 100) / 10);
    EXPECT_TRUE(row.toRight);
    EXPECT_TRUE(row.toLeft);
    const SCargoRow settlers = CargoRow(7);
    EXPECT_EQ(settlers.left, TheTown().GetPopulationSurplus());
    EXPECT_EQ(settlers.right, 4);
    // The left button of the settlers' row shows the trader's bonus for bringing them, not a price
    // from the ware's stages.
    EXPECT_EQ(settlers.leftExtra, World::GetHaendler(w.player)->GetSettlerBonus(Town, 10));
    // Whether settlers can go ashore depends on the room the town has for them.
    EXPECT_EQ(settlers.toLeft, TheTown().GetSettlerRoom() != 0);
    std::u16string cannons;
    FormatInteger(cannons, Mine().cannonSlots);
    EXPECT_EQ(TextOf(Cargo(), "Hafen_MaxKanonen"), Text(5524) + u"<n>" + cannons);

    session.TakeCommands();
    controller->OnCargoRightButton(3);
    controller->OnCargoLeftButton(3);
    controller->OnCargoRightButton(7);
    controller->OnCargoLeftButton(7);
    std::vector<CommandRecord> issued = session.TakeCommands();
    // Issued in the order of the four button calls above, as the lists are compared in order.
    Mine().IssueWeaponsIn(2, 100);
    Mine().IssueWeaponsOut(2, 100);
    Mine().IssueCargoIn(19, 10000);
    Mine().IssueCargoOut(19, 10000);
    EXPECT_EQ(issued, session.TakeCommands());
}

// A second opening is treated differently by the two dialogs. The goods page takes the new convoy
// and keeps its old mode; the cargo page keeps both. The chosen step is shared between them and
// lasts beyond closing.
TEST_F(TradeDialogsTest, ASecondOpenShowsTheHiddenDialogWithTheOldModeAndTheCargoDialogKeepsItsArguments)
{
    controller->SetMode(0);
    CSideMenuScreen& side = *controller->GetSideMenu();
    // Starts from tab 0, so that both the change to tab 1 and the return after closing can be
    // seen.
    side.SelectTab(0);
    OpenGoodsInTown();
    EXPECT_EQ(side.GetSelectedTab(), 1) << "the goods tab while open";
    ChooseStep(*controller->GetSchiffHandel(), 100);
    controller->HideTradeCentrePanels();
    EXPECT_FALSE(controller->GetSchiffHandel()->IsVisible());
    SetCargo(Second(), Ware, 9000);
    // Mode 1 is asked for, but the hidden page was opened with mode 0 and stays there. Its right
    // side moves on to the second convoy, whose 9000 shows as 9.
    controller->OpenSchiffHandel(1, 0xFFFF, second, Town, w.player);
    EXPECT_TRUE(controller->GetSchiffHandel()->IsVisible());
    EXPECT_EQ(Goods().GetMode(), 0);
    EXPECT_EQ(GoodsRow(Ware).right, 9) << "the new convoy in the old mode";
    controller->CloseSchiffHandel();
    EXPECT_EQ(side.GetSelectedTab(), 0) << "the tab given back";

    controller->OpenLadungsHandel(0, second, w.inTown, -1, w.player);
    // The 100 was chosen on the goods page, so the cargo page takes over a step it was never given
    // itself.
    EXPECT_EQ(Cargo().GetAmountStep(), 100) << "the step chosen last";
    controller->OpenLadungsHandel(1, 0xFFFF, second, Town, w.player);
    EXPECT_EQ(Cargo().GetMode(), 0);
    // The second convoy was the left side of the first opening and would be the right side of the
    // second. Its crew turning up on the left shows which arguments hold.
    Second().crew = 77;
    controller->RefreshLadungsHandel();
    EXPECT_EQ(CargoRow(0).left, 77) << "the old convoys";
    controller->CloseLadungsHandel();
    OpenGoodsInTown();
    EXPECT_EQ(Goods().GetAmountStep(), 100);
    controller->CloseAllDialogs();
    EXPECT_TRUE(controller->NoDialogOpen());
}

// The three centres are put through one routine: opened twice, compared, and left by their button.
// The shipyard is then opened once more to follow its change of page.
TEST_F(TradeDialogsTest, TheCentresHaveTheirButtonsAndSelections)
{
    controller->SetMode(0);
    const struct
    {
        const char* name;
        // Pointers to the controller's open and get operations, so one loop can drive each centre.
        void (CInGameController::*open)();
        CTemplateZentraleScreen* (CInGameController::*get)() const;
        std::vector<std::uint32_t> buttons;
        std::uint32_t selected;
    } cases[] = {
        {"OpenSteckbriefZentrale", &CInGameController::OpenSteckbriefZentrale,
         &CInGameController::GetSteckbriefCentre, {0}, 0},
        {"OpenWifeZentrale", &CInGameController::OpenWifeZentrale, &CInGameController::GetWifeCentre, {0}, 0},
        {"OpenWerftZentrale", &CInGameController::OpenWerftZentrale, &CInGameController::GetShipyardCentre, {1, 0},
         1},
    };
    for (const auto& c : cases)
    {
        (controller.get()->*c.open)();
        (controller.get()->*c.open)();
        CTemplateZentraleScreen* centre = (controller.get()->*c.get)();
        ASSERT_NE(centre, nullptr) << c.name;
        EXPECT_EQ(ButtonIds(*centre), c.buttons) << c.name;
        EXPECT_EQ(SelectedId(*centre), static_cast<std::int32_t>(c.selected)) << c.name;
        // Counts the dialog's name in the list of open dialogs. The second opening must replace
        // the entry, or leaving once would not clear the list.
        EXPECT_EQ(std::count(controller->GetOpenDialogs().begin(), controller->GetOpenDialogs().end(), c.name), 1)
            << c.name << ": opened twice, one centre";
        Click(*centre, "ZC_Verlassen");
        EXPECT_EQ((controller.get()->*c.get)(), nullptr) << c.name;
        EXPECT_TRUE(controller->NoDialogOpen()) << c.name;
        EXPECT_FALSE(controller->IsVideoPlaying()) << c.name;
    }
    controller->OpenWerftZentrale();
    // Button 1 is the repair page and comes first, and button 0 is the page for selling ships.
    // Switching closes the one before opening the other.
    EXPECT_NE(controller->GetWerftSchiffReparatur(), nullptr) << "the repair page first";
    EXPECT_TRUE(controller->IsVideoPlaying());
    controller->GetShipyardCentre()->SelectButton(0);
    EXPECT_EQ(controller->GetWerftSchiffReparatur(), nullptr);
    EXPECT_NE(controller->GetWerftSchiffVerkaufen(), nullptr);
    controller->CloseWerftZentrale();
    EXPECT_EQ(controller->GetWerftSchiffVerkaufen(), nullptr);
}

// Unlike the shipyard, the trade centre hides the page it leaves and keeps it. Leaving the centre
// therefore has to close both pages, the hidden one too.
TEST_F(TradeDialogsTest, TheTradeCentreSwitchesItsPagesAndLeavingStopsTheVideoAndClosesThem)
{
    controller->SetMode(0);
    ASSERT_TRUE(controller->TryOpenHandelZentrale(w.inTown, Town, w.player));
    CTemplateZentraleScreen& centre = *controller->GetTradeCentre();
    EXPECT_EQ(ButtonIds(centre), (std::vector<std::uint32_t>{1, 0}));
    EXPECT_EQ(SelectedId(centre), 1);
    ASSERT_NE(controller->GetLadungsHandel(), nullptr) << "the cargo page first";
    // The cargo page's mode for trade with the town. Button 1 leads to it and button 0 to the
    // goods page.
    EXPECT_EQ(Cargo().GetMode(), 1);
    EXPECT_TRUE(controller->IsVideoPlaying());
    centre.SelectButton(0);
    ASSERT_NE(controller->GetSchiffHandel(), nullptr);
    EXPECT_FALSE(controller->GetLadungsHandel()->IsVisible()) << "hidden, not closed";
    centre.SelectButton(1);
    EXPECT_TRUE(controller->GetLadungsHandel()->IsVisible());
    EXPECT_FALSE(controller->GetSchiffHandel()->IsVisible());

    // Opened again, the centre is not registered a second time.
    controller->OpenHandelZentrale(w.inTown, Town, w.player);
    // Clicked on the reference taken before the second opening: the centre is still the same one.
    Click(centre, "ZC_Verlassen");
    EXPECT_EQ(controller->GetTradeCentre(), nullptr);
    EXPECT_EQ(controller->GetSchiffHandel(), nullptr);
    EXPECT_EQ(controller->GetLadungsHandel(), nullptr);
    EXPECT_FALSE(controller->IsVideoPlaying());
    EXPECT_TRUE(controller->NoDialogOpen()) << "the map input returns";
}

// Drops that break a rule must issue nothing; after them an exchange and a single move are traced
// into the command's words. A convoy keeps at least one ship and takes no more than ten.
TEST_F(TradeDialogsTest, ShipTransferKeepsItsLimitsAndPacksCommand56)
{
    constexpr std::uint16_t Battle = 5;
    const std::uint16_t a = second;
    const std::uint16_t b = w.inTown;
    // The convoy's first ship and three more, so A starts with four ships against B's one.
    std::vector<std::uint16_t> shipsOfA{Second().firstShip};
    for (int i = 0; i < 3; ++i)
        shipsOfA.push_back(AddShip(a));
    const std::uint16_t onlyOfB = Mine().firstShip;
    controller->OpenKonvoiTransfer(1, a, b, Battle);
    const CSchiffsTransferScreen& screen = *controller->GetKonvoiTransfer();
    const auto ships = [&screen](std::int32_t side) {
        std::vector<std::uint16_t> numbers;
        for (const auto& entry : screen.Column(side))
            numbers.push_back(entry.ship);
        return numbers;
    };
    EXPECT_EQ(ships(0).size(), 4u);
    EXPECT_EQ(ships(1), std::vector<std::uint16_t>{onlyOfB});
    ASSERT_NE(screen.GetCaptainEntry(0), nullptr);
    EXPECT_FALSE(screen.GetCaptainEntry(0)->IsVisible());
    EXPECT_FALSE(screen.GetCaptainEntry(1)->IsVisible());
    session.TakeCommands();

    // The second argument is the side the ship is dropped on: true for A, false for B.
    controller->OnTransferShipDropped(onlyOfB, true);
    EXPECT_TRUE(session.TakeCommands().empty()) << "B keeps its last ship, and A takes no fifth";
    controller->OnTransferShipDropped(shipsOfA[0], true);
    EXPECT_TRUE(session.TakeCommands().empty()) << "towards the convoy that holds it";
    controller->OnTransferShipDropped(0xFFF0, false);
    // This ship exists, but its convoy is at sea and is neither A nor B, so it is refused like the
    // number that names no ship.
    controller->OnTransferShipDropped(World::GetKonvoi(w.atSea)->firstShip, false);
    controller->OnTransferShipDroppedOnShip(0xFFF0, onlyOfB, 0);
    EXPECT_TRUE(session.TakeCommands().empty()) << "no ship, or a ship of neither convoy";

    // B may not give its last ship away, but an exchange leaves the counts at 4 and 1 and is
    // therefore allowed.
    controller->OnTransferShipDroppedOnShip(onlyOfB, shipsOfA[1], 0);
    std::vector<CommandRecord> swapped = Issued(CmdBattleRaidShip);
    ASSERT_EQ(swapped.size(), 1u) << "4 and 1 ships exchange, the counts stay";
    // Two 16-bit numbers share each of the first two words: the battle in the low half with A's
    // number above it, then B's number with A's ship above it. If A were convoy 3, the first word
    // would be 0x00030005.
    EXPECT_EQ(swapped[0].a1, Battle | std::uint32_t{a} << 16);
    EXPECT_EQ(swapped[0].a2, b | std::uint32_t{shipsOfA[1]} << 16);
    EXPECT_EQ(swapped[0].a3, onlyOfB);
    // The columns show the exchange at once. No queued command is run in this test, so the page
    // does not wait for one.
    EXPECT_EQ(ships(1), std::vector<std::uint16_t>{shipsOfA[1]});
    const std::vector<std::uint16_t> left = ships(0);
    EXPECT_EQ(std::count(left.begin(), left.end(), onlyOfB), 1);

    controller->OnTransferShipDropped(shipsOfA[2], false);
    std::vector<CommandRecord> moved = Issued(CmdBattleRaidShip);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].a1, Battle | std::uint32_t{a} << 16);
    EXPECT_EQ(moved[0].a2, b | std::uint32_t{shipsOfA[2]} << 16);
    // In a single move no ship comes back, and 0xFFFF takes the place of B's ship.
    EXPECT_EQ(moved[0].a3, 0x0000FFFFu);
    EXPECT_EQ(ships(1).back(), shipsOfA[2]);

    // B at ten ships takes no eleventh.
    while (Mine().shipCount < 10)
        AddShip(b);
    controller->OnTransferShipDropped(shipsOfA[3], false);
    EXPECT_TRUE(session.TakeCommands().empty());
    controller->CloseKonvoiTransfer();
    EXPECT_TRUE(controller->NoDialogOpen());
}

// Walks through three rounds: a battle without boarding, one with boarding, and a transfer opened
// over an open one. The convoys are held while the dialog is open; leaving releases them first and
// then confirms the battle.
TEST_F(TradeDialogsTest, TheAfterBattleTransferHoldsBothConvoysAndLeavingConfirmsTheBattleOnce)
{
    controller->SetMode(0);
    controller->GetSideMenu()->SelectTab(0);
    // Of other traders: the transfer reads only the battle's boarding flag.
    const std::uint16_t battle = SeaBattleOfOthers(w);
    ASSERT_NE(battle, World::None16);
    auto* sea = static_cast<SeaBattle*>(World::GetSeaBattle(battle));
    // The controller has to listen to the world's signals before the battle's end is announced,
    // since that signal opens the transfer.
    Connect();
    session.TakeCommands();
    World::Signals().seaBattleConcluded.emit(battle, w.inTown, second);
    std::vector<CommandRecord> held = session.TakeCommands();
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[0].type, CmdConvoySetKeepEmpty);
    EXPECT_EQ(held[0].a1, second) << "A is the loser's";
    EXPECT_EQ(held[1].a1, w.inTown);
    // The command's second value is 0 when a convoy is held and 1 when it is released on leaving.
    EXPECT_EQ(held[1].a2, 0u);
    CTemplateZentraleScreen* centre = controller->GetTransferCentre();
    ASSERT_NE(centre, nullptr);
    // 2749 is the goods page and 2750 the cargo page. The ships page, 2748, is added and chosen
    // first once the battle's boarding flag is set.
    EXPECT_EQ(ButtonIds(*centre), (std::vector<std::uint32_t>{2749, 2750}));
    EXPECT_EQ(SelectedId(*centre), 2749);
    ASSERT_NE(controller->GetSchiffHandel(), nullptr);
    EXPECT_EQ(Goods().GetMode(), 1);
    ChooseStep(*controller->GetSchiffHandel(), 10);

    centre->SelectButton(2750);
    ASSERT_NE(controller->GetLadungsHandel(), nullptr);
    EXPECT_EQ(Cargo().GetMode(), 0);
    // Row 01 is the crew's. The transfer hides it together with its other controls, so no crew
    // changes hands here.
    EXPECT_FALSE(Visible(Cargo(), "Hafen_Anzahl_Links_01"));
    for (const char* name : CHafenHandelScreen::CrewRowControls)
        EXPECT_FALSE(Cargo().FindControl(name)->IsVisible()) << name;
    centre->SelectButton(2749);
    EXPECT_TRUE(controller->GetSchiffHandel()->IsVisible());
    EXPECT_EQ(Goods().GetAmountStep(), 10) << "the goods page kept";
    EXPECT_EQ(controller->GetSideMenu()->GetSelectedTab(), 1);

    Click(*centre, "ZC_Verlassen");
    std::vector<CommandRecord> left = session.TakeCommands();
    ASSERT_EQ(left.size(), 3u);
    EXPECT_EQ(left[0].type, CmdConvoySetKeepEmpty);
    EXPECT_EQ(left[0].a2, 1u);
    EXPECT_EQ(left[1].type, CmdConvoySetKeepEmpty);
    EXPECT_EQ(left[2].type, CmdBattleDialogChoice);
    EXPECT_EQ(left[2].a1, battle);
    EXPECT_EQ(controller->GetTransferCentre(), nullptr);
    EXPECT_EQ(controller->GetSchiffHandel(), nullptr);
    EXPECT_EQ(controller->GetLadungsHandel(), nullptr);
    EXPECT_TRUE(controller->NoDialogOpen());
    // The goods page was hidden and shown again in between. The tab to go back to must be the one
    // from before its first opening, not tab 1, which was set when it came back.
    EXPECT_EQ(controller->GetSideMenu()->GetSelectedTab(), 0) << "the tab before the goods page, after switching";

    sea->boarded = 1;
    World::Signals().seaBattleConcluded.emit(battle, w.inTown, second);
    // Fetched anew, because the centre of the first round was closed.
    centre = controller->GetTransferCentre();
    ASSERT_NE(centre, nullptr);
    EXPECT_EQ(ButtonIds(*centre), (std::vector<std::uint32_t>{2749, 2750, 2748}));
    EXPECT_EQ(SelectedId(*centre), 2748);
    EXPECT_NE(controller->GetKonvoiTransfer(), nullptr) << "the ships page first";
    // A transfer opened over an open one leaves it first.
    session.TakeCommands();
    // 0xFFF0 names no convoy of the world, so just one hold follows the two releases and the
    // confirmation of the transfer it replaces.
    controller->OpenTransfer(3, 0xFFF0, second, 0xFFFF, w.player, battle);
    EXPECT_EQ(Types(), (std::vector<std::uint32_t>{CmdConvoySetKeepEmpty, CmdConvoySetKeepEmpty,
                                                   CmdBattleDialogChoice, CmdConvoySetKeepEmpty}))
        << "both released, the battle confirmed, only the convoy of the table held";
    EXPECT_EQ(std::count(controller->GetOpenDialogs().begin(), controller->GetOpenDialogs().end(), "OpenTransfer"),
              1);
    controller->CloseTransfer();
    // One convoy was held, so one is released before the battle is confirmed.
    EXPECT_EQ(Types(), (std::vector<std::uint32_t>{CmdConvoySetKeepEmpty, CmdBattleDialogChoice}));
    EXPECT_TRUE(controller->NoDialogOpen());
    // Ends the link to the world's signals, which this test set up itself.
    Disconnect();
}

// The chest opens on the player's current convoy and shows its first ship. Dividing the loot
// closes centre and chest together and names the ship shown; without a ship nothing is sent and
// the chest stays open.
TEST_F(TradeDialogsTest, TheTreasureBoxGivesItsChestToTheCurrentConvoy)
{
    controller->OpenTownTreasureBox();
    controller->OpenTownTreasureBox();
    CTemplateZentraleScreen* centre = controller->GetTreasureCentre();
    ASSERT_NE(centre, nullptr);
    EXPECT_EQ(std::count(controller->GetOpenDialogs().begin(), controller->GetOpenDialogs().end(),
                         "OpenTownTreasureBox"),
              1);
    EXPECT_EQ(ButtonIds(*centre), std::vector<std::uint32_t>{0});
    ASSERT_NE(controller->GetTreasureChest(), nullptr);
    const std::uint16_t current = controller->GetPlayerConvoy();
    ASSERT_NE(current, 0xFFFF);
    EXPECT_EQ(controller->GetTreasureChest()->GetConvoy(), World::GetKonvoi(current));
    const CSchatzkisteScreen* first = controller->GetTreasureChest();
    // The centre's one button is already chosen at opening. Choosing it again closes the chest and
    // opens another.
    centre->SelectButton(0);
    EXPECT_NE(controller->GetTreasureChest(), first) << "closed and opened again";
    // The chest just closed is still counted by the controller, apart from the one now open.
    EXPECT_EQ(controller->GetClosedScreenCount(), 1u);

    session.TakeCommands();
    ASSERT_NE(controller->GetTreasureChest()->GetCurrent(), -1) << "the convoy's first ship shown";
    // Read before dividing, because the chest is gone after that and the command has to be
    // compared with the ship it showed.
    const std::uint32_t shown = controller->GetTreasureChest()->GetCurrentShip();
    EXPECT_EQ(World::GetSchiff(static_cast<std::uint16_t>(shown))->convoy, current);
    controller->GetTreasureChest()->EmitDivide();
    EXPECT_EQ(controller->GetTreasureCentre(), nullptr);
    EXPECT_EQ(controller->GetTreasureChest(), nullptr);
    EXPECT_TRUE(controller->NoDialogOpen());
    std::vector<CommandRecord> taken = Issued(CmdConvoyDivideLoot);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].a1, current);
    EXPECT_EQ(taken[0].GetU16(8), shown) << "the loot divided on the ship shown";

    // The local trader becomes one without a convoy. The centre still opens, but its chest has no
    // convoy and no ship.
    session.SetLocalTraderIndex(w.computer);
    controller->OpenTownTreasureBox();
    EXPECT_EQ(controller->GetTreasureChest()->GetConvoy(), nullptr) << "a trader without a convoy";
    controller->GetTreasureChest()->EmitDivide();
    EXPECT_TRUE(Issued(CmdConvoyDivideLoot).empty()) << "no ship shown, no ship named";
    EXPECT_NE(controller->GetTreasureChest(), nullptr);
    // Gives the session back the trader it had before the last round.
    session.SetLocalTraderIndex(w.player);
}
