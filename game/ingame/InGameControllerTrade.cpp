// The in-game controller's trade: the goods-trade and cargo dialogs, the town centres that host them and the
// other centres of the town view, the after-battle transfer with its ship transfer, and the town treasure box.

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "CInGameController.h"

#include "CaptainHandle.h"
#include "CommandRecord.h"
#include "CommandType.h"
#include "Drawable.h"
#include "GameApplication.h"
#include "GouverneurVendrallisteScreen.h"
#include "Haendler.h"
#include "HafenHandelScreen.h"
#include "InGameFunctions.h"
#include "Konvoi.h"
#include "LayoutTable.h"
#include "LibraryGlobals.h"
#include "Namensregister.h"
#include "NetGame.h"
#include "SchatzkisteScreen.h"
#include "Schiff.h"
#include "SchiffsTransferScreen.h"
#include "SideMenuScreen.h"
#include "Stadt.h"
#include "TemplateZentraleScreen.h"
#include "TextFormatting.h"
#include "TextIds.h"
#include "WarenHandelScreen.h"
#include "World.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace
{
// The same string registers a dialog when it opens and unregisters it when it closes, so the two
// calls must use the same constant.
constexpr const char* kGoodsTradeDialog = "OpenSchiffHandel";
constexpr const char* kCargoTradeDialog = "OpenLadungsHandel";
constexpr const char* kShipTransferDialog = "OpenKonvoiTransfer";
constexpr const char* kTransferDialog = "OpenTransfer";
constexpr const char* kTradeCentreDialog = "OpenHandelZentrale";
constexpr const char* kTransferCentreDialog = "OpenTransferZentrale";
constexpr const char* kPosterCentreDialog = "OpenSteckbriefZentrale";
constexpr const char* kWifeCentreDialog = "OpenWifeZentrale";
constexpr const char* kShipyardCentreDialog = "OpenWerftZentrale";
constexpr const char* kTownTreasureDialog = "OpenTownTreasureBox";
constexpr const char* kTreasureChestDialog = "OpenTreasureBox";

// The colours of a goods row's amounts. The short colour replaces the normal one when the town's
// stock class for that ware is 0.
constexpr std::uint32_t kRowColour = 0xFFFDF1C8;
constexpr std::uint32_t kShortColour = 0xFFFF7878;
// The goods page shows wares 0 to 18. The settlers are ware 19, just past its last row, so they
// are traded on the cargo page instead.
constexpr std::int32_t kGoodsRows = 19;
constexpr std::int32_t kGoodsTab = 1;
constexpr std::uint32_t kSettlers = 19;
// On the cargo page a row number is also its button number: 0 is the crew, 7 the settlers, and 1
// to 6 between them are the weapons.
constexpr std::int32_t kCrewRow = 0;
constexpr std::int32_t kSettlersRow = 7;
// Ship and convoy indices have 16 bits, so the ship-transfer command packs two values into one
// argument, the second shifted up by this much.
constexpr std::uint32_t kShipShift = 16;
// Third argument of the ship-transfer command when no ship goes back in exchange.
constexpr std::uint32_t kNoShip = 0x0000FFFF;
// The goods step that moves everything a side holds.
constexpr std::int32_t Everything = -1;

// The transfer centre's buttons.
constexpr std::uint32_t kShipsButton = 2748;
constexpr std::uint32_t kGoodsButton = 2749;
constexpr std::uint32_t kCargoButton = 2750;

// Null when there is no application or it is of another type, since dynamic_cast passes a null
// pointer through. Callers must test the result.
const CGameApplication* TradeApplication()
{
    return dynamic_cast<const CGameApplication*>(NK2dLib::g_pApplication);
}

std::u16string TradeText(std::uint32_t id)
{
    return NK2dLib::g_pApplication ? NK2dLib::g_pApplication->GetString(id) : std::u16string();
}

CStadt* TradeTown(std::uint32_t town)
{
    // The range is checked on the full 32-bit value before narrowing. Narrowed first, town 256
    // would turn into town 0 and pass.
    return town < World::GetTownCount() ? World::GetStadt(static_cast<std::uint8_t>(town)) : nullptr;
}

// A cargo row's numbers as the page shows them: both amounts, and a price per unit on the button that earns or
// costs it (none where nothing is paid).
void CargoRow(CHafenHandelScreen& screen, std::int32_t row, std::int32_t left, std::int32_t right,
              std::int32_t leftPrice, std::int32_t rightPrice)
{
    const auto number = [](std::int32_t value) {
        std::u16string text;
        FormatInteger(text, value);
        return text;
    };
    // A price of 0 or less becomes an empty text, so callers pass 0 where the button should carry
    // no price.
    screen.SetWareRow(row, number(left), leftPrice > 0 ? number(leftPrice) : std::u16string(), number(right),
                      rightPrice > 0 ? number(rightPrice) : std::u16string());
}

// The page's right button moves to the right column, its left button to the left one.
void CargoButtons(CHafenHandelScreen& screen, std::int32_t row, bool toRight, bool toLeft)
{
    screen.SetRowTradeButtons(row, toLeft, toRight);
}

// The whole units of a ware aboard; 0 beyond the settlers.
std::int32_t Units(const CKonvoi& convoy, std::uint32_t ware)
{
    // Cargo is held in thousandths of a unit and the division drops the rest: 2999 shows as 2, and
    // 999 as 0, which leaves that side's button disabled.
    return ware < static_cast<std::uint32_t>(CKonvoi::WareCount) ? convoy.cargo[ware] / 1000 : 0;
}

// Weapon kinds 2 to 4 are counted in tens.
std::int32_t WeaponScale(std::uint32_t kind)
{
    // Amounts are divided by this for display and multiplied by it for commands. With kind 3, 25
    // pieces show as 2, and a step of 5 moves 50.
    return kind >= 2 && kind <= 4 ? 10 : 1;
}

// True while at least one slot is free. With 10 slots and 10 cannons it is false, which disables
// the button that would bring in more.
bool HasCannonRoom(const CKonvoi& convoy)
{
    return convoy.cannonSlots > convoy.GetWeaponCount(CKonvoi::CannonKind);
}

std::u16string LoadText(const CKonvoi& convoy)
{
    std::u16string text;
    FormatText7171(text, convoy.GetLoad() / 1000, static_cast<std::int32_t>(convoy.capacity / 1000));
    return text;
}

// The ship's convoy, NoConvoy when the index names no ship.
constexpr std::uint16_t kNoConvoy = 0xFFFF;
// The drop handlers must test for kNoConvoy before they compare the result with their two sides. A
// side can itself hold 0xFFFF, and a ship that no longer exists would then seem to belong to it.
std::uint16_t ConvoyOfShip(std::uint16_t ship)
{
    const CSchiff* s = World::GetLiveSchiff(ship);
    return s != nullptr ? s->convoy : kNoConvoy;
}

// A convoy that is gone counts as having no ships, so the minimum that a drop to the left demands
// of the giver also refuses a dead one.
std::uint8_t ShipCount(std::uint16_t convoy)
{
    const CKonvoi* c = World::GetLiveKonvoi(convoy);
    return c != nullptr ? c->shipCount : std::uint8_t{0};
}

void IssueTradeCommand(std::uint32_t type, std::uint32_t a1, std::uint32_t a2, std::uint32_t a3 = 0)
{
    CommandRecord command;
    command.type = type;
    command.a1 = a1;
    command.a2 = a2;
    command.a3 = a3;
    IssueCommand(command);
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Shared by the pages

std::int32_t CInGameController::RoundedUnitPrice(std::int32_t total, std::int32_t n)
{
    if (n <= 0)
        return 0;
    // Rounds to the nearest whole price, with halves going up, by working in half units. A total
    // of 1005 for 10 units gives q = 201, so 100 + 1 = 101; 1004 gives q = 200 and 100. The
    // doubling is done in 64 bits because twice a large total would not fit into 32.
    const std::int64_t q = 2 * static_cast<std::int64_t>(total) / n;
    return static_cast<std::int32_t>(q / 2 + q % 2);
}

// Makes the page a child of the open centre, the trade centre first and the transfer centre
// second, or of nothing when neither exists. It sets the parent and no more: the caller picks the
// host in the same order again to attach the page as a sub-screen.
template <class T> void CInGameController::InitTradePage(T& screen)
{
    CTemplateZentraleScreen* host = m_tradeCentre ? m_tradeCentre.get() : m_transferCentre.get();
    screen.Init(host ? host->GetScreen() : nullptr);
}

void CInGameController::ShowCentre(ScreenController& centre)
{
    ShowScreenTree(centre.GetScreen());
    if (NK2dLib::CDrawable* drawable = centre.GetScreen())
        drawable->BringToFront();
}

// Returns true only when a new centre was built. On false the existing one has been brought back
// to the front, and the caller must stop there, or it would add the buttons and connect the
// handlers a second time.
bool CInGameController::MakeCentre(std::unique_ptr<CTemplateZentraleScreen>& centre, const char* name, bool centred,
                                   TCentrePosition position)
{
    if (centre)
    {
        ShowCentre(*centre);
        return false;
    }
    RegisterDialog(name);
    centre = std::make_unique<CTemplateZentraleScreen>(1);
    centre->Init(nullptr);
    centre->SetModal(true);
    if (centred)
        centre->CenterOnDisplay();
    // The layout position needs the application. Without one the centre stays where the steps
    // above left it.
    if (const CGameApplication* application = TradeApplication())
        centre->MoveTo(position(*application));
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// The goods-trade dialog

void CInGameController::OpenSchiffHandel(std::int32_t mode, std::uint16_t left, std::uint16_t right,
                                         std::uint32_t town, std::uint8_t trader)
{
    // The sides, the town and the trader are taken over on each call, also when a hidden page is
    // shown again, and the refill at the end makes the rows match them. In mode 0 the left side is
    // the town and the right one a convoy; in mode 1 both are convoys.
    m_goodsLeft = left;
    m_goodsRight = right;
    m_goodsTown = town;
    m_goodsTrader = trader;
    // Must be noted before the page is built, because the side-menu step further down still needs
    // to know whether it existed on entry.
    const bool shownAgain = m_goodsScreen != nullptr;
    if (shownAgain)
        ShowScreenTree(m_goodsScreen->GetScreen());
    else
    {
        RegisterDialog(kGoodsTradeDialog);
        m_goodsScreen = std::make_unique<CWarenHandelScreen>(1);
        InitTradePage(*m_goodsScreen);
        if (CTemplateZentraleScreen* host = m_tradeCentre ? m_tradeCentre.get() : m_transferCentre.get())
            host->AttachSubScreen(*m_goodsScreen);
        else
            CenterDialogScreen(*m_goodsScreen);
        m_goodsScreen->SetMode(mode);
        m_goodsScreen->SetTitle(u"Warenhandel");
        m_goodsMode = mode;
        m_goodsScreen->ConnectClosed(SigC::slot(*this, &CInGameController::OnSchiffHandelClosed));
        m_goodsScreen->ConnectRightArrow(SigC::slot(*this, &CInGameController::OnGoodsLeftToRight));
        m_goodsScreen->ConnectLeftArrow(SigC::slot(*this, &CInGameController::OnGoodsRightToLeft));
        // The step lives in the controller and is shared with the cargo page, so a page built
        // later starts with the step last chosen on either one.
        m_goodsScreen->SetAmountStep(m_amountStep);
        m_goodsScreen->ConnectStepChanged(SigC::slot(*this, &CInGameController::OnTradeStepChanged));
    }
    // A page shown again over the goods tab it chose keeps the tab it found first.
    const std::int32_t tab = m_sideMenu ? m_sideMenu->GetSelectedTab() : -1;
    // Example: the menu is on tab 3 when the page first opens, so 3 is remembered and tab 1
    // selected. Shown again while tab 1 is still selected, the page keeps 3. Overwriting it with 1
    // would leave the player on the goods tab after closing.
    if (!shownAgain || tab != kGoodsTab)
        m_rememberedSideMenuTab = tab;
    if (m_sideMenu)
        m_sideMenu->SelectTab(kGoodsTab);
    // A row of -1 refills all rows.
    RefreshSchiffHandel(-1);
}

// Does nothing without an open page. That matters to callers that close every page in turn,
// because otherwise the side menu would jump back to a remembered tab although no goods page had
// changed it.
void CInGameController::CloseSchiffHandel()
{
    if (!m_goodsScreen)
        return;
    UnregisterDialog(kGoodsTradeDialog);
    // This can run inside the page's own closed signal, so the page is handed to RetireScreen and
    // not reset on the spot.
    RetireScreen(m_goodsScreen);
    if (m_sideMenu)
        m_sideMenu->SelectTab(m_rememberedSideMenuTab);
}

void CInGameController::OnSchiffHandelClosed()
{
    CloseSchiffHandel();
}

// Refills one row when it is between 0 and 18, and all of them for any other value. The load texts
// below the rows are renewed in both cases, since a change in one ware changes the convoy's load.
void CInGameController::RefreshSchiffHandel(std::int32_t row)
{
    if (!m_goodsScreen || (m_goodsMode != 0 && m_goodsMode != 1))
        return;
    const bool one = row >= 0 && row < kGoodsRows;
    for (std::int32_t ware = one ? row : 0; ware < (one ? row + 1 : kGoodsRows); ++ware)
        if (m_goodsMode == 0)
            FillTownRow(ware);
        else
            FillConvoyRow(ware);
    const CKonvoi* right = World::GetLiveKonvoi(m_goodsRight);
    m_goodsScreen->SetCapacityText(right ? LoadText(*right) : std::u16string());
    // In mode 0 the left side is a town and has no load to show, so this text is written for two
    // convoys alone.
    if (m_goodsMode == 1)
    {
        const CKonvoi* left = World::GetLiveKonvoi(m_goodsLeft);
        m_goodsScreen->SetAmountText(left ? LoadText(*left) : std::u16string());
    }
}

// The convoy is the right side and the town the left one. Each side gets the price of what one
// click would really move, along with the price per unit.
void CInGameController::FillTownRow(std::int32_t ware)
{
    CWarenHandelScreen& screen = *m_goodsScreen;
    const CKonvoi* convoy = World::GetLiveKonvoi(m_goodsRight);
    const CStadt* town = TradeTown(m_goodsTown);
    if (!convoy || !town)
    {
        // The convoy or the town can vanish while the page is open. The row is then blanked and
        // its buttons disabled, so nothing stale stays clickable.
        screen.SetWareRow(ware, 0, 0, 0, 0, 0, 0, 0, kRowColour, kRowColour);
        screen.ShowRowAmounts(ware, false, false);
        screen.SetRowButtonsEnabled(ware, false, false);
        screen.SetRowIconEnabled(ware, false);
        screen.ShowRowAverage(ware, false);
        return;
    }
    const auto w = static_cast<std::uint32_t>(ware);
    const std::int32_t step = screen.GetAmountStep();
    const std::int32_t ship = Units(*convoy, w);
    const std::int32_t stock = town->stock.amount[w] / 1000;
    const std::uint16_t average = convoy->GetUnitPrice(w);
    // The price of what one click moves, and per unit; one unit's price when there is nothing to move.
    const auto side = [&](std::int32_t have, auto price, std::int32_t& total, std::int32_t& unit) {
        if (have > 0)
        {
            // The amount is cut to what the side holds, so the total fits the click. With a step
            // of 10 and 4 units aboard, n is 4; a total of 102 then gives 26 per unit, rounded
            // from 25.5.
            const std::int32_t n = step == Everything || have < step ? have : step;
            total = price(w, m_goodsTown, n * 1000, m_goodsTrader, 0);
            unit = RoundedUnitPrice(total, n);
        }
        else
        {
            total = 0;
            unit = price(w, m_goodsTown, 1000, m_goodsTrader, 0);
        }
    };
    std::int32_t saleTotal = 0, saleUnit = 0, purchaseTotal = 0, purchaseUnit = 0;
    // Selling is priced from what the ship holds and buying from what the town stocks, so the two
    // sides can be priced for different amounts even at the same step.
    side(ship, &CStadt::GetGoodsSellPrice, saleTotal, saleUnit);
    side(stock, &CStadt::GetGoodsBuyPrice, purchaseTotal, purchaseUnit);
    const std::uint32_t colour = town->GetStockClass(w) == 0 ? kShortColour : kRowColour;
    screen.SetWareRow(ware, stock, ship, saleUnit, purchaseUnit, saleTotal, purchaseTotal, average, colour,
                      kRowColour);
    screen.ShowRowAmounts(ware, true, true);
    // The first flag is for the arrow towards the left side and needs goods on the right; the
    // second is the reverse. FillConvoyRow passes them in the same order.
    screen.SetRowButtonsEnabled(ware, ship > 0, stock > 0);
    screen.SetRowIconEnabled(ware, ship > 0 || stock > 0);
    screen.ShowRowAverage(ware, true);
}

// Moving goods between two convoys costs nothing, so the prices and totals are 0 and the average
// is hidden. If either convoy is gone, both amounts count as 0, which also disables both buttons.
void CInGameController::FillConvoyRow(std::int32_t ware)
{
    CWarenHandelScreen& screen = *m_goodsScreen;
    const CKonvoi* left = World::GetLiveKonvoi(m_goodsLeft);
    const CKonvoi* right = World::GetLiveKonvoi(m_goodsRight);
    const std::int32_t l = left && right ? Units(*left, static_cast<std::uint32_t>(ware)) : 0;
    const std::int32_t r = left && right ? Units(*right, static_cast<std::uint32_t>(ware)) : 0;
    screen.SetWareRow(ware, l, r, 0, 0, 0, 0, 0, kRowColour, kRowColour);
    screen.ShowRowAmounts(ware, left && right, left && right);
    screen.SetRowButtonsEnabled(ware, r > 0, l > 0);
    screen.SetRowIconEnabled(ware, l > 0 || r > 0);
    screen.ShowRowAverage(ware, false);
}

// The left side gives: the town in mode 0, the left convoy in mode 1. The handler issues the
// command and leaves the rows as they are; RefreshSchiffHandel is what redraws them.
void CInGameController::OnGoodsLeftToRight(std::int32_t ware, std::int32_t amount)
{
    if (ware < 0 || ware >= kGoodsRows)
        return;
    const auto w = static_cast<std::uint32_t>(ware);
    const CKonvoi* right = World::GetLiveKonvoi(m_goodsRight);
    if (!right)
        return;
    if (m_goodsMode == 0)
    {
        // An amount of -1 means everything and takes the raw stock, including the part of a unit
        // that the page doesn't show. Any other amount is in whole units, so 5 becomes 5000.
        if (const CStadt* town = TradeTown(m_goodsTown))
            right->IssueCargoIn(w, amount == -1 ? town->stock.amount[w] : amount * 1000);
    }
    else if (m_goodsMode == 1)
    {
        if (const CKonvoi* left = World::GetLiveKonvoi(m_goodsLeft))
            left->IssueGoodsTransfer(m_goodsRight, w, amount == -1 ? left->cargo[w] : amount * 1000);
    }
}

void CInGameController::OnGoodsRightToLeft(std::int32_t ware, std::int32_t amount)
{
    if (ware < 0 || ware >= kGoodsRows)
        return;
    const auto w = static_cast<std::uint32_t>(ware);
    const CKonvoi* right = World::GetLiveKonvoi(m_goodsRight);
    if (!right)
        return;
    // The right convoy is the giver in both modes, so the amount can be worked out before the mode
    // is looked at. As in the other direction, -1 takes the raw cargo with its partial unit.
    const std::int32_t units = amount == -1 ? right->cargo[w] : amount * 1000;
    if (m_goodsMode == 0)
    {
        // The town is looked up just to make sure it exists. The command itself names the ware and
        // the amount but not the town.
        if (TradeTown(m_goodsTown))
            right->IssueCargoOut(w, units);
    }
    else if (m_goodsMode == 1 && World::GetLiveKonvoi(m_goodsLeft))
        right->IssueGoodsTransfer(m_goodsLeft, w, units);
}

void CInGameController::OnTradeStepChanged(std::int32_t step)
{
    m_amountStep = step;
}

// ---------------------------------------------------------------------------------------------------------------
// The cargo dialog

void CInGameController::OpenLadungsHandel(std::int32_t mode, std::uint16_t left, std::uint16_t right,
                                          std::int32_t town, std::uint8_t trader)
{
    // A page that is already open keeps the sides, town, trader and mode it was built with. To
    // show others, close it first.
    if (m_cargoScreen)
    {
        ShowScreenTree(m_cargoScreen->GetScreen());
        RefreshLadungsHandel();
        return;
    }
    RegisterDialog(kCargoTradeDialog);
    m_cargoScreen = std::make_unique<CHafenHandelScreen>(1);
    InitTradePage(*m_cargoScreen);
    m_cargoScreen->SetMode(mode);
    m_cargoScreen->CenterOnDisplay();
    if (CTemplateZentraleScreen* host = m_tradeCentre ? m_tradeCentre.get() : m_transferCentre.get())
        host->AttachSubScreen(*m_cargoScreen);
    m_cargoTown = town;
    m_cargoLeft = left;
    m_cargoRight = right;
    m_cargoTrader = trader;
    // The modes run the other way round from the goods dialog: here 0 is convoy with convoy and 1
    // is town with convoy. Mixing them up would make the refresh look for a partner on the wrong
    // side.
    m_cargoMode = mode;
    const std::u16string rightName = GetConvoyNameEntry(right, 0).name;
    if (mode == 0)
        m_cargoScreen->SetColumnTitles(GetConvoyNameEntry(left, 0).name, rightName);
    else
    {
        std::u16string townName;
        // With no valid town the column title stays empty.
        if (TradeTown(static_cast<std::uint32_t>(town)))
            CNamensregister::Get().GetName(5, static_cast<std::uint32_t>(town), townName);
        m_cargoScreen->SetColumnTitles(townName, rightName);
    }
    m_cargoScreen->SetAmountStep(m_amountStep);
    m_cargoScreen->ConnectLeftClicked(SigC::slot(*this, &CInGameController::OnCargoLeftButton));
    m_cargoScreen->ConnectRightClicked(SigC::slot(*this, &CInGameController::OnCargoRightButton));
    m_cargoScreen->ConnectStepChanged(SigC::slot(*this, &CInGameController::OnCargoStepChanged));
    // The rows read the sides, the mode and the page's step, so the first refresh has to come
    // after all of them are set.
    RefreshLadungsHandel();
}

void CInGameController::CloseLadungsHandel()
{
    if (!m_cargoScreen)
        return;
    UnregisterDialog(kCargoTradeDialog);
    RetireScreen(m_cargoScreen);
}

// The order of the rows doesn't matter. The crew row writes the least-crew text between two
// convoys and the settlers row writes it in a town, so the two never overwrite each other.
void CInGameController::RefreshLadungsHandel()
{
    if (!m_cargoScreen)
        return;
    RefreshSettlersRow();
    RefreshCrewRow();
    for (std::uint32_t kind = 0; kind < CKonvoi::WeaponCount; ++kind)
        RefreshWeaponRow(kind);
}

// The partner is looked up by mode, so at most one of left and town is set. The later branches
// rely on this and test left alone.
void CInGameController::RefreshCrewRow()
{
    CHafenHandelScreen& screen = *m_cargoScreen;
    const CKonvoi* right = World::GetLiveKonvoi(m_cargoRight);
    const CKonvoi* left = m_cargoMode == 0 ? World::GetLiveKonvoi(m_cargoLeft) : nullptr;
    const CStadt* town = m_cargoMode == 1 ? TradeTown(static_cast<std::uint32_t>(m_cargoTown)) : nullptr;
    if (!right || (!left && !town))
    {
        CargoRow(screen, kCrewRow, 0, 0, 0, 0);
        screen.ShowRowAmounts(kCrewRow, false, false);
        CargoButtons(screen, kCrewRow, false, false);
        return;
    }
    const std::int32_t crew = right->crew;
    const std::int32_t minimum = right->GetMinCrew();
    if (left)
    {
        // Between convoys no money is paid, and the price fields carry each side's least crew
        // instead.
        CargoRow(screen, kCrewRow, left->crew, crew, left->GetMinCrew(), minimum);
        // A sailor can move if the giver stays at or above its least crew and the taker is below
        // its maximum. A convoy of 18 that needs 18 can't give any.
        CargoButtons(screen, kCrewRow, left->crew > left->GetMinCrew() && crew < right->GetMaxCrew(),
                                  crew > minimum && left->crew < left->GetMaxCrew());
        std::u16string note;
        FormatNumberInParens(note, left->GetMinCrew());
        screen.SetSailorsAvailableText(note);
        std::u16string info;
        FormatTextWithNumber(NTextIds::TradeLeastCrew, info, minimum);
        screen.SetInfoText(info);
    }
    else
    {
        CargoRow(screen, kCrewRow, town->GetSailorsForHire(), crew, 0, 0);
        // With a town, hiring needs sailors for hire and room aboard. Dismissing needs no more
        // than some crew, as the least crew isn't asked for here.
        CargoButtons(screen, kCrewRow, town->GetSailorsForHire() > 0 && crew < right->GetMaxCrew(), crew != 0);
        screen.SetSailorsAvailableText(std::u16string());
    }
    screen.ShowRowAmounts(kCrewRow, true, true);
}

void CInGameController::RefreshWeaponRow(std::uint32_t kind)
{
    CHafenHandelScreen& screen = *m_cargoScreen;
    // WeaponRows leads from kind to row, and ButtonKinds in MoveCargo from button to kind. The two
    // tables must stay inverse to each other, or a click on one row would move the weapon of
    // another.
    const std::int32_t row = WeaponRows[kind];
    const std::int32_t scale = WeaponScale(kind);
    const CKonvoi* right = World::GetLiveKonvoi(m_cargoRight);
    const CKonvoi* left = m_cargoMode == 0 ? World::GetLiveKonvoi(m_cargoLeft) : nullptr;
    const CStadt* town = m_cargoMode == 1 ? TradeTown(static_cast<std::uint32_t>(m_cargoTown)) : nullptr;
    if (!right || (!left && !town))
    {
        CargoRow(screen, row, 0, 0, 0, 0);
        screen.ShowRowAmounts(row, false, false);
        CargoButtons(screen, row, false, false);
        return;
    }
    const bool cannons = kind == CKonvoi::CannonKind;
    const std::int32_t r = right->GetWeaponCount(kind) / scale;
    if (left)
    {
        const std::int32_t l = left->GetWeaponCount(kind) / scale;
        CargoRow(screen, row, l, r, 0, 0);
        // Cannons need a free slot on the convoy that receives them, so each button tests the
        // opposite side. The other kinds need just something to give.
        CargoButtons(screen, row, l > 0 && (!cannons || HasCannonRoom(*right)),
                                  r > 0 && (!cannons || HasCannonRoom(*left)));
    }
    else
    {
        // The step is also a divisor below, so it is raised to at least 1.
        const std::int32_t step = std::max(screen.GetAmountStep(), 1);
        const auto t = static_cast<std::uint8_t>(m_cargoTown);
        const std::int32_t l = town->weapons[kind] / scale;
        const auto k = static_cast<std::uint8_t>(kind);
        // The price is asked for the whole step in pieces and divided by the step in shown units.
        // For kind 2 at step 5 that is the price of 50 pieces divided by 5, so the row shows what
        // ten pieces cost. The division drops any remainder.
        CargoRow(screen, row, l, r, CStadt::GetWeaponSellPrice(t, k, step * scale) / step,
                          CStadt::GetWeaponBuyPrice(t, k, step * scale) / step);
        // Towards the town there is no slot test, because only convoys have a limit on cannons.
        CargoButtons(screen, row, l > 0 && (!cannons || HasCannonRoom(*right)), r > 0);
    }
    screen.ShowRowAmounts(row, true, true);
}

// Settlers travel as ware 19 in the convoy's cargo, while a town offers its population surplus. In
// a town this row also fills the page's texts for the least crew and the cannon slots.
void CInGameController::RefreshSettlersRow()
{
    CHafenHandelScreen& screen = *m_cargoScreen;
    const CKonvoi* right = World::GetLiveKonvoi(m_cargoRight);
    const CKonvoi* left = m_cargoMode == 0 ? World::GetLiveKonvoi(m_cargoLeft) : nullptr;
    const CStadt* town = m_cargoMode == 1 ? TradeTown(static_cast<std::uint32_t>(m_cargoTown)) : nullptr;
    if (!right || (!left && !town))
    {
        CargoRow(screen, kSettlersRow, 0, 0, 0, 0);
        screen.ShowRowAmounts(kSettlersRow, false, false);
        CargoButtons(screen, kSettlersRow, false, false);
        return;
    }
    const std::int32_t r = Units(*right, kSettlers);
    if (left)
    {
        const std::int32_t l = Units(*left, kSettlers);
        CargoRow(screen, kSettlersRow, l, r, 0, 0);
        CargoButtons(screen, kSettlersRow, l > 0, r > 0);
    }
    else
    {
        const CHaendler* trader = m_cargoTrader < World::GetHaendlerCount() ? World::GetHaendler(m_cargoTrader)
                                                                             : nullptr;
        const std::int32_t step = std::max(screen.GetAmountStep(), 1);
        // An index beyond the trader table gives no trader and a price of 0, which CargoRow shows
        // as no price at all.
        const std::int32_t price =
            trader ? trader->GetSettlerBonus(static_cast<std::uint32_t>(m_cargoTown), static_cast<std::uint32_t>(step))
                   : 0;
        const std::int32_t surplus = town->GetPopulationSurplus();
        CargoRow(screen, kSettlersRow, surplus, r, price, 0);
        // The town can give settlers from a surplus of 1 upwards, and takes them while it has room
        // for them.
        CargoButtons(screen, kSettlersRow, surplus >= 1, r > 0 && town->GetSettlerRoom() != 0);
        std::u16string info;
        FormatTextWithNumber(NTextIds::TradeLeastCrew, info, right->GetMinCrew());
        screen.SetInfoText(info);
        std::u16string cannons;
        FormatInteger(cannons, right->cannonSlots);
        screen.SetMaxCannonsText(TradeText(NTextIds::TradeCannonRoom) + u"<n>" + cannons);
    }
    screen.ShowRowAmounts(kSettlersRow, true, true);
}

void CInGameController::IssueCrewCommand(std::uint32_t type, std::uint32_t a1, std::uint32_t a2, std::uint32_t a3)
{
    IssueTradeCommand(type, a1, a2, a3);
}

// Serves both arrow columns of the cargo page. The button picks crew, settlers or a weapon kind,
// and the mode decides between a transfer to the other convoy and a trade with the town.
// Afterwards only the row concerned is refreshed.
void CInGameController::MoveCargo(std::int32_t button, bool toRight)
{
    if (!m_cargoScreen || button < 0 || button > kSettlersRow)
        return;
    const CKonvoi* right = World::GetLiveKonvoi(m_cargoRight);
    const CKonvoi* left = m_cargoMode == 0 ? World::GetLiveKonvoi(m_cargoLeft) : nullptr;
    const bool withTown = m_cargoMode == 1 && TradeTown(static_cast<std::uint32_t>(m_cargoTown)) != nullptr;
    if (!right || (!left && !withTown))
        return;
    const std::int32_t a = m_cargoScreen->GetAmountStep();
    // In a town there is no left convoy, so one of these two pointers is null. They may be used
    // only in the branches that have tested left; the town branches go through right.
    const CKonvoi* giver = toRight ? left : right;
    const CKonvoi* taker = toRight ? right : left;
    if (button == kCrewRow)
    {
        if (left)
        {
            // The giver keeps its least crew. With a step of 10, a crew of 23 and a minimum of 18,
            // 5 sailors move. At or below the minimum the count isn't positive and no command goes
            // out.
            const std::int32_t count = std::min<std::int32_t>(a, giver->crew - giver->GetMinCrew());
            if (count > 0)
                IssueCrewCommand(CmdConvoyTransferCrew, giver->index, taker->index,
                                 static_cast<std::uint32_t>(count));
        }
        else
            IssueCrewCommand(toRight ? CmdConvoyHireCrew : CmdConvoyDismissCrew, m_cargoRight,
                             static_cast<std::uint32_t>(a), 0);
        RefreshCrewRow();
    }
    else if (button == kSettlersRow)
    {
        if (left)
            giver->IssueGoodsTransfer(taker->index, kSettlers, a * 1000);
        else if (toRight)
            right->IssueCargoIn(kSettlers, a * 1000);
        else
            right->IssueCargoOut(kSettlers, a * 1000);
        RefreshSettlersRow();
    }
    else
    {
        // Weapon buttons start at 1 and the table at 0, so button 1 reads entry 0 and button 6
        // entry 5.
        const auto kind = static_cast<std::uint32_t>(ButtonKinds[static_cast<std::size_t>(button - 1)]);
        // The step counts shown units and the command counts pieces, so kinds 2 to 4 are
        // multiplied by ten.
        const std::int32_t amount = a * WeaponScale(kind);
        if (left)
            giver->IssueWeaponTransfer(taker->index, kind, amount);
        else if (toRight)
            right->IssueWeaponsIn(kind, amount);
        else
            right->IssueWeaponsOut(kind, amount);
        RefreshWeaponRow(kind);
    }
}

void CInGameController::OnCargoRightButton(std::int32_t button)
{
    MoveCargo(button, true);
}

void CInGameController::OnCargoLeftButton(std::int32_t button)
{
    MoveCargo(button, false);
}

void CInGameController::OnCargoStepChanged(std::int32_t step)
{
    m_amountStep = step;
}

// ---------------------------------------------------------------------------------------------------------------
// The trading centre

void CInGameController::OpenHandelZentrale(std::uint16_t convoy, std::uint32_t town, std::uint32_t trader)
{
    // A centre that is already open comes back to the front and keeps the convoy, town and trader
    // it was opened with.
    if (!MakeCentre(m_tradeCentre, kTradeCentreDialog, false, &LayoutTable::GetTradeCentrePanelPos))
        return;
    m_tradeConvoy = convoy;
    m_tradeTown = town;
    m_tradeTrader = static_cast<std::uint8_t>(trader);
    // Passed on as the left side of both pages. They run in their town modes here and read the
    // town in its place.
    m_tradeSecondConvoy = 0xFFFF;
    m_tradeCentre->AddButton(1, TradeText(NTextIds::CentreCargoTrade), 2, -1);
    m_tradeCentre->AddButton(0, TradeText(NTextIds::CentreGoodsTrade), 5, -1);
    m_tradeCentre->ConnectButton(1, SigC::slot(*this, &CInGameController::OpenCargoTradePage));
    m_tradeCentre->ConnectButton(0, SigC::slot(*this, &CInGameController::OpenGoodsTradePage));
    m_tradeCentre->ConnectLeave(SigC::slot(*this, &CInGameController::CloseHandelZentrale));
    // Selected last, when the fields the pages read and the handlers of both buttons are in place.
    m_tradeCentre->SelectButton(1);
    PlayBuildingVideo(9, 1);
}

void CInGameController::CloseHandelZentrale()
{
    if (!m_tradeCentre)
        return;
    UnregisterDialog(kTradeCentreDialog);
    StopBuildingVideo();
    // The pages are children of the centre's screen, so they are closed before the centre itself
    // is retired.
    CloseTradeDialogs();
    RetireScreen(m_tradeCentre);
}

// Hiding the panels first also puts the side menu back on its remembered tab. OpenSchiffHandel
// therefore finds that tab and not its own goods tab, and remembers the right one again.
void CInGameController::OpenGoodsTradePage()
{
    HideTradeCentrePanels();
    OpenSchiffHandel(0, m_tradeSecondConvoy, m_tradeConvoy, m_tradeTown, m_tradeTrader);
}

void CInGameController::OpenCargoTradePage()
{
    HideTradeCentrePanels();
    // Mode 1 is the town mode of the cargo page, whereas the goods page above uses mode 0 for a
    // town.
    OpenLadungsHandel(1, m_tradeSecondConvoy, m_tradeConvoy, static_cast<std::int32_t>(m_tradeTown), m_tradeTrader);
}

void CInGameController::CloseTradeDialogs()
{
    CloseSchiffHandel();
    CloseLadungsHandel();
}

// The pages are hidden and not closed, so switching between them keeps the screens and their
// connected handlers. The side menu goes back to its earlier tab because the cargo page doesn't
// use the goods tab.
void CInGameController::HideTradeCentrePanels()
{
    if (m_goodsScreen)
        m_goodsScreen->Hide();
    if (m_cargoScreen)
        m_cargoScreen->Hide();
    if (m_sideMenu && m_rememberedSideMenuTab != -1)
        m_sideMenu->SelectTab(m_rememberedSideMenuTab);
}

// ---------------------------------------------------------------------------------------------------------------
// The centres of the town view

void CInGameController::OpenSteckbriefZentrale()
{
    if (!MakeCentre(m_posterCentre, kPosterCentreDialog, true, &LayoutTable::GetDialogPos))
        return;
    m_posterCentre->AddButton(0, TradeText(NTextIds::CentrePirateList), 17, -1);
    m_posterCentre->ConnectButton(0, SigC::slot(*this, &CInGameController::StartPosterList));
    m_posterCentre->ConnectLeave(SigC::slot(*this, &CInGameController::CloseSteckbriefZentrale));
    m_posterCentre->SelectButton(0);
}

void CInGameController::StartPosterList()
{
    OpenVendralListe(m_posterCentre ? m_posterCentre->GetScreen() : nullptr);
    // The list is attached only if the call above really left one open.
    if (m_posterCentre && GetVendralListe())
        m_posterCentre->AttachSubScreen(*GetVendralListe());
}

void CInGameController::CloseSteckbriefZentrale()
{
    if (!m_posterCentre)
        return;
    // The list was opened on the centre's screen and has to go before it.
    CloseVendralListe();
    UnregisterDialog(kPosterCentreDialog);
    RetireScreen(m_posterCentre);
}

void CInGameController::OpenWifeZentrale()
{
    if (!MakeCentre(m_wifeCentre, kWifeCentreDialog, false, &LayoutTable::GetDialogPos))
        return;
    m_wifeCentre->AddButton(0, TradeText(NTextIds::CentreWife), 21, -1);
    m_wifeCentre->ConnectButton(0, SigC::slot(*this, &CInGameController::OpenWifeConversation));
    m_wifeCentre->ConnectLeave(SigC::slot(*this, &CInGameController::CloseWifeZentrale));
    m_wifeCentre->SelectButton(0);
}

// Without a handle there is nothing to release, and the conversation isn't touched. Otherwise an
// active partner is reset for the local trader first, then the conversation is closed, and the
// handle is dropped last so that it outlives both steps.
void CInGameController::ReleaseConversationPartner()
{
    if (!m_wifeHandle)
        return;
    if (m_wifeHandle->IsActive() != 0)
        m_wifeHandle->Reset(GetNetGame().GetLocalTraderIndex());
    CloseNPCGespraech();
    m_wifeHandle.reset();
}

void CInGameController::CloseWifeZentrale()
{
    if (!m_wifeCentre)
        return;
    ReleaseConversationPartner();
    UnregisterDialog(kWifeCentreDialog);
    RetireScreen(m_wifeCentre);
}

void CInGameController::OpenWerftZentrale()
{
    if (!MakeCentre(m_shipyardCentre, kShipyardCentreDialog, true, &LayoutTable::GetDialogPos))
        return;
    m_shipyardCentre->AddButton(1, TradeText(NTextIds::CentreShipRepair), 9, -1);
    m_shipyardCentre->AddButton(0, TradeText(NTextIds::CentreShipSale), 0, -1);
    m_shipyardCentre->ConnectButton(0, SigC::slot(*this, &CInGameController::ShowShipSalePage));
    m_shipyardCentre->ConnectButton(1, SigC::slot(*this, &CInGameController::ShowShipRepairPage));
    m_shipyardCentre->ConnectLeave(SigC::slot(*this, &CInGameController::CloseWerftZentrale));
    // As in the trading centre, selection waits until both handlers are connected. The building
    // video started next is stopped again in CloseWerftZentrale.
    m_shipyardCentre->SelectButton(1);
    PlayBuildingVideo(5, 1);
}

void CInGameController::CloseWerftZentrale()
{
    if (!m_shipyardCentre)
        return;
    CloseShipyardPages();
    StopBuildingVideo();
    UnregisterDialog(kShipyardCentreDialog);
    RetireScreen(m_shipyardCentre);
}

// Unlike the trade pages, the shipyard pages are closed on each switch and opened afresh, so at
// most one of the two is open through these buttons.
void CInGameController::ShowShipSalePage()
{
    CloseShipyardPages();
    OpenWerftSchiffVerkaufen();
}

void CInGameController::ShowShipRepairPage()
{
    CloseShipyardPages();
    OpenWerftSchiffReparatur();
}

// It isn't known here which page is open, so both are closed each time.
void CInGameController::CloseShipyardPages()
{
    CloseWerftSchiffReparatur();
    CloseWerftSchiffVerkaufen();
}

// ---------------------------------------------------------------------------------------------------------------
// The after-battle transfer

void CInGameController::OpenTransferZentrale(std::int32_t mode)
{
    RegisterDialog(kTransferCentreDialog);
    CloseTransferZentrale();
    m_transferCentre = std::make_unique<CTemplateZentraleScreen>(1);
    m_transferCentre->Init(nullptr);
    m_transferCentre->SetModal(true);
    CenterDialogScreen(*m_transferCentre);
    m_transferCentre->AddButton(kGoodsButton, TradeText(NTextIds::CentreTransferGoods), 5, -1);
    m_transferCentre->ConnectButton(kGoodsButton, SigC::slot(*this, &CInGameController::OnTransferGoodsTab));
    m_transferCentre->AddButton(kCargoButton, TradeText(NTextIds::CentreTransferCargo), 2, -1);
    m_transferCentre->ConnectButton(kCargoButton, SigC::slot(*this, &CInGameController::OnTransferCargoTab));
    m_transferCentre->ConnectLeave(SigC::slot(*this, &CInGameController::CloseTransfer));
    // The ship exchange is offered in mode 2 alone. OpenTransfer selects this button for the same
    // mode, so the two conditions must change together.
    if (mode == 2)
    {
        m_transferCentre->AddButton(kShipsButton, TradeText(NTextIds::CentreTransferShips), 16, -1);
        m_transferCentre->ConnectButton(kShipsButton, SigC::slot(*this, &CInGameController::OnTransferShipsTab));
    }
}

void CInGameController::CloseTransferZentrale()
{
    if (!m_transferCentre)
        return;
    // The pages hang on the centre's screen and are closed while it still exists.
    CloseTransferPages();
    UnregisterDialog(kTransferCentreDialog);
    RetireScreen(m_transferCentre);
}

void CInGameController::OpenTransfer(std::int32_t mode, std::uint16_t convoyA, std::uint16_t convoyB,
                                     std::uint16_t, std::uint8_t trader, std::uint16_t battle)
{
    // A transfer still open is left as its leave button leaves it: every hold it put is released.
    if (m_transferMode != 0)
        CloseTransfer();
    RegisterDialog(kTransferDialog);
    // Issues the keep-empty command with 0 for the convoy and returns the index to remember for
    // the release. An index beyond the convoy table gets no command and is noted as 0xFFFF, which
    // CloseTransfer skips.
    const auto hold = [](std::uint16_t convoy) -> std::uint16_t {
        if (convoy >= World::GetKonvoiTableSize())
            return 0xFFFF;
        IssueTradeCommand(CmdConvoySetKeepEmpty, convoy, 0);
        return convoy;
    };
    m_heldA = hold(convoyA);
    m_heldB = hold(convoyB);
    OpenTransferZentrale(mode);
    m_transferBattle = battle;
    m_transferA = convoyA;
    m_transferB = convoyB;
    m_transferMode = mode;
    m_transferTrader = trader;
    // The centre selects no button itself, because the pages read the sides, battle and trader set
    // just above. Selecting earlier would open a page on the values of the previous transfer.
    m_transferCentre->SelectButton(mode == 2 ? kShipsButton : kGoodsButton);
}

// The holds are released before the mode is looked at, so they don't outlast the dialog even if no
// transfer counts as open. Each one is set to 0xFFFF after its release, and a second call sends
// nothing twice.
void CInGameController::CloseTransfer()
{
    for (std::uint16_t* held : {&m_heldA, &m_heldB})
    {
        if (*held == 0xFFFF)
            continue;
        IssueTradeCommand(CmdConvoySetKeepEmpty, *held, 1);
        *held = 0xFFFF;
    }
    if (m_transferMode == 0)
        return;
    UnregisterDialog(kTransferDialog);
    // In modes 2 and 3 the battle is told that the local trader has finished with the dialog.
    if (m_transferMode == 2 || m_transferMode == 3)
        IssueTradeCommand(CmdBattleDialogChoice, m_transferBattle, GetNetGame().GetLocalTraderIndex());
    CloseTransferZentrale();
    // CloseTransferZentrale returns early when the centre is already gone. This second call closes
    // any page still open in that case.
    CloseTransferPages();
    m_transferMode = 0;
}

void CInGameController::OnTransferShipsTab()
{
    HideTransferPages();
    OpenKonvoiTransfer(1, m_transferA, m_transferB, m_transferBattle);
}

void CInGameController::OnTransferGoodsTab()
{
    HideTransferPages();
    // Mode 1 of the goods page is convoy with convoy, so there is no town. The cargo page in the
    // next handler uses mode 0 for the same thing.
    OpenSchiffHandel(1, m_transferA, m_transferB, NoTown, m_transferTrader);
}

void CInGameController::OnTransferCargoTab()
{
    HideTransferPages();
    OpenLadungsHandel(0, m_transferA, m_transferB, static_cast<std::int32_t>(NoTown), m_transferTrader);
    // Crew isn't exchanged in this transfer, so its row is hidden. This can be done only after the
    // page has been opened.
    if (m_cargoScreen)
        m_cargoScreen->HideCrewRow();
}

// Run before each page is shown, so that one page is visible at a time. The hidden ones keep their
// state for the next switch.
void CInGameController::HideTransferPages()
{
    if (m_shipTransfer)
        m_shipTransfer->Hide();
    if (m_goodsScreen)
        m_goodsScreen->Hide();
    if (m_cargoScreen)
        m_cargoScreen->Hide();
}

void CInGameController::CloseTransferPages()
{
    CloseKonvoiTransfer();
    CloseSchiffHandel();
    CloseLadungsHandel();
}

// ---------------------------------------------------------------------------------------------------------------
// The ship transfer

void CInGameController::OpenKonvoiTransfer(std::int32_t mode, std::uint16_t convoyA, std::uint16_t convoyB,
                                           std::uint16_t battle)
{
    m_shipTransferMode = mode;
    m_shipTransferA = convoyA;
    m_shipTransferB = convoyB;
    m_shipTransferBattle = battle;
    // A page that exists is just shown again and its columns aren't refilled. The drop handlers
    // keep them up to date while it lives.
    if (m_shipTransfer)
    {
        ShowScreenTree(m_shipTransfer->GetScreen());
        return;
    }
    RegisterDialog(kShipTransferDialog);
    m_shipTransfer = std::make_unique<CSchiffsTransferScreen>(1);
    if (m_transferCentre)
    {
        m_shipTransfer->Init(m_transferCentre->GetScreen());
        m_transferCentre->AttachSubScreen(*m_shipTransfer);
    }
    else
    {
        m_shipTransfer->Init(nullptr);
        m_shipTransfer->CenterOnDisplay();
    }
    for (std::uint32_t side = 0; side < 2; ++side)
    {
        const std::uint16_t convoy = side == 0 ? convoyA : convoyB;
        // A convoy's ships form a chain from firstShip through next. The walk ends at the first
        // index that names no live ship, and a convoy that is gone leaves its column empty.
        if (const CKonvoi* c = World::GetLiveKonvoi(convoy))
            for (std::uint16_t ship = c->firstShip; const CSchiff* s = World::GetLiveSchiff(ship); ship = s->next)
                m_shipTransfer->AddShip(static_cast<std::int32_t>(side), ship, s);
    }
    for (std::uint32_t side = 0; side < 2; ++side)
    {
        std::u16string name;
        CNamensregister::Get().FormatName(true, side == 0 ? convoyA : convoyB, name);
        m_shipTransfer->SetConvoyName(static_cast<std::int32_t>(side), name);
    }
    m_shipTransfer->ShowCaptain(false, false);
    m_shipTransfer->ShowCaptain(true, false);
    m_shipTransfer->SetMode(0);
    m_shipTransfer->ConnectShipDropped(SigC::slot(*this, &CInGameController::OnTransferShipDropped));
    m_shipTransfer->ConnectDropped(SigC::slot(*this, &CInGameController::OnTransferShipDroppedOnShip));
    m_shipTransfer->ConnectClosed(SigC::slot(*this, &CInGameController::OnKonvoiTransferClosed));
}

void CInGameController::CloseKonvoiTransfer()
{
    if (!m_shipTransfer)
        return;
    UnregisterDialog(kShipTransferDialog);
    RetireScreen(m_shipTransfer);
}

void CInGameController::OnKonvoiTransferClosed()
{
    CloseKonvoiTransfer();
}

// Moves one ship to the other convoy after checking the limits, then updates the two columns at
// once without waiting for the world to change.
void CInGameController::OnTransferShipDropped(std::uint16_t ship, bool droppedOnLeft)
{
    // Towards the left column is direction 1, towards the right 0.
    const std::uint8_t direction = droppedOnLeft ? 1 : 0;
    const std::uint16_t a = m_shipTransferA;
    const std::uint16_t b = m_shipTransferB;
    const std::uint16_t in = ConvoyOfShip(ship);
    // A ship the drag named that is in neither convoy moves nowhere.
    if (!m_shipTransfer || in == kNoConvoy || (in != a && in != b))
        return;
    const std::uint16_t giver = direction != 0 ? b : a;
    const std::uint16_t taker = direction != 0 ? a : b;
    // Dropped on the column it already belongs to, the ship stays where it is.
    if (in == taker)
        return;
    // The left convoy can take a ship while it has fewer than 4, and the right one must keep at
    // least one of its own. The right convoy can grow to 10 ships and may take the left one's
    // last. With 4 on the left, or 1 on the right, a drop to the left is refused.
    if (direction != 0 ? ShipCount(a) >= 4 || ShipCount(b) < 2 : ShipCount(b) >= 10)
        return;
    // The first argument holds the battle in its low half and the giver in its high half; the
    // second holds the taker and the ship. Battle 3 with giver 5 becomes 0x00050003. The cast
    // comes before the shift, since a 16-bit value would otherwise be shifted as a signed int and
    // could overflow.
    IssueTradeCommand(CmdBattleRaidShip, m_shipTransferBattle | static_cast<std::uint32_t>(giver) << kShipShift,
                      taker | static_cast<std::uint32_t>(ship) << kShipShift, kNoShip);
    m_shipTransfer->RemoveShip(ship);
    m_shipTransfer->AddShip(direction != 0 ? 0 : 1, ship, World::GetLiveSchiff(ship));
}

// Swaps two ships between the convoys, so neither count changes and no ship limit is checked. Both
// ships must belong to the two sides, and two ships of the same convoy are left alone.
void CInGameController::OnTransferShipDroppedOnShip(std::uint16_t p, std::uint16_t q, std::uint8_t flag)
{
    const std::uint16_t a = m_shipTransferA;
    const std::uint16_t b = m_shipTransferB;
    const std::uint16_t inP = ConvoyOfShip(p);
    const std::uint16_t inQ = ConvoyOfShip(q);
    if (!m_shipTransfer || inP == kNoConvoy || inQ == kNoConvoy || (inP != a && inP != b) ||
        (inQ != a && inQ != b))
        return;
    std::uint16_t giver = 0, taker = 0;
    std::int32_t qSide = 0;
    // Each ship is in a or b, so this means q on the left and p on the right, and it applies only
    // with flag 0. The other branch handles q on the right and p on the left whatever the flag is.
    // With p = 7 in b and q = 12 in a, ship 12 goes right and ship 7 left.
    if (flag == 0 && inQ != b && inP != a)
    {
        giver = a;
        taker = b;
        qSide = 1;
    }
    else
    {
        if (inQ == a || inP == b)
            return;
        giver = b;
        taker = a;
        qSide = 0;
    }
    // Packed like the single move, with q as the ship that goes to the taker. The last argument
    // names p, the ship that comes back, where a single move passes kNoShip.
    IssueTradeCommand(CmdBattleRaidShip, m_shipTransferBattle | static_cast<std::uint32_t>(giver) << kShipShift,
                      taker | static_cast<std::uint32_t>(q) << kShipShift, p);
    // Both ships leave their old columns before either is added again. Removing one after adding
    // it would take out the new entry.
    m_shipTransfer->RemoveShip(p);
    m_shipTransfer->RemoveShip(q);
    m_shipTransfer->AddShip(qSide, q, World::GetLiveSchiff(q));
    m_shipTransfer->AddShip(1 - qSide, p, World::GetLiveSchiff(p));
}

// ---------------------------------------------------------------------------------------------------------------
// The town treasure box

void CInGameController::OpenTownTreasureBox()
{
    if (!MakeCentre(m_treasureCentre, kTownTreasureDialog, true, &LayoutTable::GetDialogPos))
        return;
    m_treasureCentre->ConnectLeave(SigC::slot(*this, &CInGameController::CloseTownTreasureBox));
    m_treasureCentre->AddButton(0, TradeText(NTextIds::CentreTreasureBox), 6, -1);
    m_treasureCentre->ConnectButton(0, SigC::slot(*this, &CInGameController::ReopenTreasureBox));
    m_treasureCentre->SelectButton(0);
}

void CInGameController::CloseTownTreasureBox()
{
    // The chest is closed before the centre is tested, because OpenTreasureBox can also show it on
    // its own without a town centre.
    CloseTreasureBox();
    if (!m_treasureCentre)
        return;
    UnregisterDialog(kTownTreasureDialog);
    RetireScreen(m_treasureCentre);
}

void CInGameController::OpenTreasureBox()
{
    if (m_treasureChest)
    {
        ShowCentre(*m_treasureChest);
        return;
    }
    RegisterDialog(kTreasureChestDialog);
    m_treasureChest = std::make_unique<CSchatzkisteScreen>(1);
    // Inside the town centre the chest becomes its child and is attached below; otherwise it
    // stands alone with no parent.
    m_treasureChest->Init(m_treasureCentre ? m_treasureCentre->GetScreen() : nullptr);
    m_treasureChest->SetConvoy(World::GetLiveKonvoi(GetPlayerConvoy()));
    m_treasureChest->ConnectDivide(SigC::slot(*this, &CInGameController::OnTreasureTaken));
    if (m_treasureCentre)
        m_treasureCentre->AttachSubScreen(*m_treasureChest);
}

void CInGameController::CloseTreasureBox()
{
    if (!m_treasureChest)
        return;
    UnregisterDialog(kTreasureChestDialog);
    RetireScreen(m_treasureChest);
}

// An open chest would just be shown again with the convoy it was given earlier. Closing it first
// builds a new one for the player's present convoy.
void CInGameController::ReopenTreasureBox()
{
    CloseTreasureBox();
    OpenTreasureBox();
}

// Closes the chest and its centre, then issues the command that divides the loot. The convoy index
// is read beforehand and the ship is passed by value, so neither depends on the closed screens.
void CInGameController::OnTreasureTaken(std::uint32_t ship)
{
    const std::uint16_t convoy = GetPlayerConvoy();
    CloseTownTreasureBox();
    CommandRecord command;
    command.type = CmdConvoyDivideLoot;
    command.a1 = convoy;
    // This argument is written as a 16-bit field, which is why the record is filled here and not
    // through IssueTradeCommand.
    command.SetU16(8, static_cast<std::uint16_t>(ship));
    IssueCommand(command);
}
