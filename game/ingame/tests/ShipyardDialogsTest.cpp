// The shipyard's sale of the current convoy's ships and its repair of convoys and single ships in the town, with
// the panel pair's merge that keeps the chosen entry.

#include "TownPeopleFixture.h"

#include "CommandTable.h"
#include "CommandType.h"
#include "EreignisListe.h"
#include "GameCommands.h"
#include "Button.h"
#include "PanelPairController.h"
#include "SideMenuScreen.h"
#include "TextBox.h"
#include "WerftSchiffReparaturScreen.h"
#include "WerftSchiffVerkaufenScreen.h"

namespace
{
// Runs the shipyard's sale and repair dialogs through the controller and checks the entries
// offered, the state of the controls and the commands issued. The helpers write ships and convoys
// straight into the world; opening a dialog gives the controller a panel pair filled from that
// world, and a test then emits the dialog's signals or calls the controller. When a test changes
// the world behind an open dialog, it calls Update before reading the entries again. Where issued
// commands matter, the queue is emptied with TakeCommands before the action.
class ShipyardDialogsTest : public TownPeopleTest
{
protected:
    // A ship of the player's alone in the town, with the hull points given of 100.
    std::uint16_t LoneShip(std::int32_t hull, std::uint16_t state = 0)
    {
        const std::uint16_t ship = World::AddSchiff(Town, w.player, SCHIFF_BRIGG);
        CSchiff& s = *World::GetSchiff(ship);
        // Hull values are scaled by 65536: 100 points are stored as 100 << 16. A ship made with
        // hull 40 therefore lacks 60 << 16, which is the damage the price checks below pass to
        // RepairPrice.
        s.maxHull = 100 << 16;
        s.hull = hull << 16;
        s.state = state;
        return ship;
    }
    // The current convoy gets a second ship.
    std::uint16_t SecondShip()
    {
        const std::uint16_t ship = World::AddSchiff(Town, w.player, SCHIFF_PINASSE);
        World::GetKonvoi(w.inTown)->AddSchiff(ship);
        return ship;
    }
    // A null control gives false instead of a crash, so a true result also proves that the control
    // exists.
    static bool Visible(const NK2dLib::CDrawable* control) { return control && control->IsVisible(); }
    static bool Enabled(const NK2dLib::CDrawable* control) { return control && control->IsEnabled(); }
    static std::u16string TextOf(const NK2dLib::CDrawable* control)
    {
        const auto* box = dynamic_cast<const NK2dLib::CTextBox*>(control);
        return box ? box->GetText() : u"(no text box)";
    }
    std::vector<std::uint32_t> Values() const
    {
        std::vector<std::uint32_t> values;
        const PanelPairController* pair = controller->GetPanelPair();
        for (std::int32_t i = 0; pair && i < pair->GetEntryCount(); ++i)
            values.push_back(pair->GetEntryValue(i));
        return values;
    }
};
} // namespace

TEST_F(ShipyardDialogsTest, AConvoyOfOneShipOffersNothingAndOneOfTwoShipsBoth)
{
    controller->OpenWerftSchiffVerkaufen();
    const CWerftSchiffVerkaufenScreen& sale = *controller->GetWerftSchiffVerkaufen();
    EXPECT_EQ(controller->PanelCount(), 0);
    EXPECT_FALSE(Visible(sale.GetPriceBox()));
    EXPECT_TRUE(Visible(sale.GetTextBox()));
    EXPECT_FALSE(Enabled(sale.GetSellButton()));
    EXPECT_FALSE(Enabled(sale.GetRightButton()));

    const std::uint16_t first = World::GetKonvoi(w.inTown)->firstShip;
    const std::uint16_t second = SecondShip();
    // The dialog stays open while the convoy grows. Update takes in the change, and the count goes
    // from 0 to 2, not to 1: with a second ship present the first one can be sold too.
    controller->Update();
    EXPECT_EQ(Values(), (std::vector<std::uint32_t>{first, second})) << "the frigate before the pinnace";
    EXPECT_TRUE(Visible(sale.GetPriceBox()));
    EXPECT_FALSE(Visible(sale.GetTextBox()));
    EXPECT_TRUE(Enabled(sale.GetSellButton()));
    EXPECT_EQ(controller->PanelIndex(), 0);
    EXPECT_FALSE(Enabled(sale.GetLeftButton()));
    EXPECT_TRUE(Enabled(sale.GetRightButton()));
    controller->CloseWerftSchiffVerkaufen();
    EXPECT_EQ(controller->GetPanelPair(), nullptr);
    EXPECT_TRUE(controller->NoDialogOpen());
}

TEST_F(ShipyardDialogsTest, SellingIssuesTheShipyardsPriceAndTheLastEntryHandsTheChoiceBack)
{
    const std::uint16_t second = SecondShip();
    const std::uint16_t third = SecondShip();
    controller->OpenWerftSchiffVerkaufen();
    const CWerftSchiffVerkaufenScreen& sale = *controller->GetWerftSchiffVerkaufen();
    ASSERT_EQ(controller->PanelCount(), 3);
    controller->GetWerftSchiffVerkaufen()->NextClicked.emit();
    controller->GetWerftSchiffVerkaufen()->NextClicked.emit();
    ASSERT_EQ(controller->PanelIndex(), 2);
    EXPECT_FALSE(Enabled(sale.GetRightButton()));
    const auto chosen = static_cast<std::uint16_t>(controller->PanelValue(2));
    const std::uint32_t price = World::GetStadt(Town)->GetShipSalePrice(chosen, w.player);
    EXPECT_EQ(TextOf(sale.GetPriceBox()), W(std::to_string(price)));
    session.TakeCommands();
    controller->GetWerftSchiffVerkaufen()->SellClicked.emit();
    const std::vector<CommandRecord> sold = Issued(CmdSellShip);
    ASSERT_EQ(sold.size(), 1u);
    EXPECT_EQ(sold[0].a1, w.player);
    EXPECT_EQ(sold[0].a2, chosen);
    EXPECT_EQ(sold[0].a3, Town);
    EXPECT_EQ(sold[0].a4, price);
    // The choice steps from 2 to 1 on the signal itself: this test neither calls Update nor pumps
    // the sell command before looking.
    EXPECT_EQ(controller->PanelIndex(), 1) << "the one before";
    (void)second;
    (void)third;
}

TEST_F(ShipyardDialogsTest, TheRepairListsIdleOwnConvoysAndLoneShipsInTheTown)
{
    const std::uint16_t lone = LoneShip(40);
    // Differs from the ship above in its state alone, and state 3 keeps it out of the list. The
    // ship in town 1, the convoy in state 1 and the other trader's convoy are left out as well, so
    // two entries remain.
    const std::uint16_t inRepair = LoneShip(40, 3);
    const std::uint16_t elsewhere = World::AddSchiff(1, w.player, SCHIFF_BRIGG);
    const std::uint16_t busy = Convoy(w.player, Town, 0, 0);
    World::GetKonvoi(busy)->state = 1;
    // Behind the current convoy in the player's chain.
    CHaendler& player = *World::GetHaendler(w.player);
    ASSERT_EQ(player.firstKonvoi, busy);
    player.firstKonvoi = w.inTown;
    // The head of the chain is busy, so the swap turns busy, inTown, rest into inTown, busy, rest.
    // This line has to read the old successor of inTown before the next one overwrites it; the
    // other way round busy would point to itself and a walk along the chain would not end.
    World::GetKonvoi(busy)->nextOfOwner = World::GetKonvoi(w.inTown)->nextOfOwner;
    World::GetKonvoi(w.inTown)->nextOfOwner = busy;
    const std::uint16_t foreign = Convoy(w.other, Town, 0, 0);
    controller->OpenWerftSchiffReparatur();
    const PanelPairController& pair = *controller->GetPanelPair();
    ASSERT_EQ(pair.GetEntryCount(), 2);
    EXPECT_TRUE(pair.IsShipEntry(0));
    EXPECT_EQ(pair.GetEntryValue(0), lone);
    EXPECT_FALSE(pair.IsShipEntry(1));
    EXPECT_EQ(pair.GetEntryValue(1), w.inTown);
    EXPECT_EQ(pair.GetCurrentIndex(), 1) << "the current convoy is chosen";
    (void)inRepair;
    (void)elsewhere;
    (void)foreign;

    // A whole convoy: nothing to repair.
    const CWerftSchiffReparaturScreen& repair = *controller->GetWerftSchiffReparatur();
    EXPECT_TRUE(Visible(repair.GetPriceBox()));
    EXPECT_EQ(TextOf(repair.GetPriceBox()), Text(4627));
    EXPECT_FALSE(Enabled(repair.GetRepairButton()));
    // The damaged ship shows the town's price.
    controller->PanelSelectIndex(0);
    controller->Update();
    // The expected price is worked out from the missing 100 - 40 = 60 points and the player's
    // reputation level in this town.
    const std::int32_t price =
        CStadt::RepairPrice(60 << 16, World::GetHaendler(w.player)->GetReputationLevelInTown(Town));
    EXPECT_EQ(TextOf(repair.GetPriceBox()), T(4427, {W(std::to_string(price))}));
    EXPECT_TRUE(Enabled(repair.GetRepairButton()));
}

TEST_F(ShipyardDialogsTest, RepairingADamagedShipMendsItAndPaysTheTownsPrice)
{
    // The command table is one shared instance. It is filled with the game's commands here so that
    // PumpCommands carries the repair out, and emptied at the end of the test so that later tests
    // don't find them.
    CCommandTable::Instance().Clear();
    RegisterGameCommands(CCommandTable::Instance());
    session.SetRunning(true);
    const std::uint16_t lone = LoneShip(40);
    World::GetHaendler(w.player)->money = 100000;
    const std::int32_t price =
        CStadt::RepairPrice(60 << 16, World::GetHaendler(w.player)->GetReputationLevelInTown(Town));
    controller->OpenWerftSchiffReparatur();
    controller->PanelSelectIndex(0);
    ASSERT_EQ(controller->PanelValue(0), lone);
    session.TakeCommands();
    controller->GetWerftSchiffReparatur()->RepairClicked.emit();
    session.PumpCommands();
    EXPECT_EQ(World::GetSchiff(lone)->hull, World::GetSchiff(lone)->maxHull);
    EXPECT_EQ(World::GetSchiff(lone)->state, 0);
    EXPECT_EQ(World::GetHaendler(w.player)->money, 100000 - price);

    // A convoy's repair is the town's service for it.
    World::GetSchiff(World::GetKonvoi(w.inTown)->firstShip)->hull = 50 << 16;
    controller->PanelSelectConvoy(w.inTown);
    session.TakeCommands();
    // The damage set above gives the convoy something to repair. Unlike the single ship's repair,
    // this command is not pumped; its arguments are compared instead.
    controller->OnRepair();
    const std::vector<CommandRecord> service = Issued(CmdConvoyTownAction);
    ASSERT_EQ(service.size(), 1u);
    EXPECT_EQ(service[0].a1, w.inTown);
    EXPECT_EQ(service[0].a2, 0u);
    controller->CloseWerftSchiffReparatur();
    CCommandTable::Instance().Clear();
    CEreignisListe::Get().Clear();
}

TEST_F(ShipyardDialogsTest, TheMergeKeepsTheChosenEntryAndHandsItToTheFirstWhenItGoes)
{
    const std::uint16_t a = LoneShip(40);
    const std::uint16_t b = LoneShip(40);
    controller->OpenWerftSchiffReparatur();
    controller->PanelSelectIndex(1);
    ASSERT_EQ(controller->PanelValue(1), b);
    // Others come and go: the chosen stays chosen.
    const std::uint16_t c = LoneShip(40);
    World::GetSchiff(a)->state = 3;
    controller->Update();
    EXPECT_EQ(Values(), (std::vector<std::uint32_t>{b, c, w.inTown}));
    // The choice follows the entry's value, not its position: b moved from index 1 to 0 when a
    // dropped out, and index 1 now belongs to c.
    EXPECT_EQ(controller->PanelValue(controller->PanelIndex()), b);
    // The chosen goes: index 0.
    controller->PanelSelectConvoy(w.inTown);
    World::DeleteKonvoi(w.inTown);
    controller->Update();
    EXPECT_EQ(Values(), (std::vector<std::uint32_t>{b, c}));
    // The convoy stood at index 2. Its removal sends the choice to 0 and not to the neighbour at
    // 1, unlike a sale, which steps back one entry.
    EXPECT_EQ(controller->PanelIndex(), 0);
}

TEST_F(ShipyardDialogsTest, TheSaleSelectsTheShownShipInTheSideMenuAndItsCloseSelectsNone)
{
    controller->ShowSideMenu();
    CSideMenuScreen& side = *controller->GetSideMenu();
    const std::uint16_t first = World::GetKonvoi(w.inTown)->firstShip;
    const std::uint16_t second = SecondShip();
    controller->OpenWerftSchiffVerkaufen();
    ASSERT_EQ(Values(), (std::vector<std::uint32_t>{first, second}));
    EXPECT_EQ(side.GetSelectedShip(), first);
    controller->GetWerftSchiffVerkaufen()->NextClicked.emit();
    EXPECT_EQ(side.GetSelectedShip(), second);
    // The frames that follow keep the choice without telling the side menu again.
    controller->Update();
    EXPECT_EQ(side.GetSelectedShip(), second);
    controller->CloseWerftSchiffVerkaufen();
    // -1 stands for no ship selected; the ship last shown must not stay selected once the dialog
    // is gone.
    EXPECT_EQ(side.GetSelectedShip(), -1);
}
