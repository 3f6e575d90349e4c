// The pirate list and the shipyard's sale page on the device of the offscreen driver, over layouts of the sample
// world's looks: the texts they are given stand in their text boxes and the buttons they disable show the
// disabled look.

#include "ScreenFrameKit.h"

#include "GouverneurVendrallisteScreen.h"
#include "WerftSchiffVerkaufenScreen.h"

namespace
{
using namespace NSampleWorld::NLayout;

const SRect kListPrevious{160, 200, 60, 24};
const SRect kListNext{230, 200, 60, 24};
const SRect kSaleButton{20, 150, 120, 24};
const SRect kSalePrice{20, 60, 200, 20};

class TownScreensFrameTest : public ScreenFrameKit
{
protected:
    void SetUp() override
    {
        ScreenFrameKit::SetUp();
        if (HasFatalFailure())
            return;
        MountScreens(
            {
{"Werft_Schiff_Verkaufen_800x600.screen",
              Screen("WerftVerkaufen", 320, 200,
                     {Picture("WV_Back", {0, 0, 320, 200}, ELook::Panel),
                      Text("S0000_Werft_Verkaufen_Preis_Txt", kSalePrice, -1, 16),
                      Button("S0000_Werft_Verkaufen_Verkauf_Btn", kSaleButton),
                      Button("S0000_Werft_Verkaufen_Links_Btn", {160, 150, 60, 24}),
                      Button("S0000_Werft_Verkaufen_Rechts_Btn", {240, 150, 60, 24})})}});
        MoveMouse(700, 500);
    }
    static int Area(const SRect& r) { return r.width * r.height; }
    // Pixels in the rectangle that are neither the panel's look nor the text box's empty ground: written text.
    int Written(const SRect& r) const
    {
        return Area(r) - Count(r, LookColour(ELook::Panel));
    }
};
} // namespace

TEST_F(TownScreensFrameTest, ThePirateListShowsItsReportAndItsDisabledButton)
{
    // The sample world's layout.
    CGouverneurVendrallisteScreen list(1);
    list.Init(nullptr);
    ASSERT_NE(list.GetScreen(), nullptr);
    list.ShowPirate(true);
    list.SetHeadline(u"1");
    list.SetName(u"Black Bart");
    list.SetRating(u"Frigate");
    list.SetShips(u"3 ships");
    list.SetPlace(u"Port Royal");
    list.SetRewardHeading(u"Reward");
    list.SetReward(u"12,500 gold");
    list.SetPreviousEnabled(false);
    list.SetNextEnabled(true);
    Frame();
    Grab();
    KeepWhole("town_screens_pirate_list");
    EXPECT_EQ(Count(kListPrevious, LookColour(ELook::ButtonDisabled)), Area(kListPrevious));
    EXPECT_EQ(Count(kListNext, LookColour(ELook::ButtonNeutral)), Area(kListNext));
    EXPECT_GT(Written({160, 44, 380, 20}), 50) << "the name";
    EXPECT_GT(Written({160, 112, 380, 16}), 50) << "the place";
    EXPECT_GT(Written({290, 140, 250, 16}), 50) << "the reward";

    // Without a pirate the texts go and the no-pirate text stands in their place.
    list.ShowPirate(false);
    Frame();
    Grab();
    KeepWhole("town_screens_pirate_list_empty");
    EXPECT_EQ(Written({160, 44, 380, 20}), 0);
    EXPECT_EQ(Count(kListNext, LookColour(ELook::Panel)), Area(kListNext)) << "the arrows go too";
    list.Close();
    Frame();
}

TEST_F(TownScreensFrameTest, TheSalePageShowsThePriceOnlyWithAShip)
{
    CWerftSchiffVerkaufenScreen sale(1);
    sale.Init(nullptr);
    ASSERT_NE(sale.GetScreen(), nullptr);
    sale.SetPriceText(u"7667");
    sale.ShowShip(true);
    sale.SetSellEnabled(true);
    Frame();
    Grab();
    KeepWhole("town_screens_sale_shown");
    EXPECT_GT(Written(kSalePrice), 30);
    EXPECT_EQ(Count(kSaleButton, LookColour(ELook::ButtonNeutral)), Area(kSaleButton));

    sale.ShowShip(false);
    sale.SetSellEnabled(false);
    Frame();
    Grab();
    KeepWhole("town_screens_sale_empty");
    EXPECT_EQ(Written(kSalePrice), 0) << "no price without a ship";
    EXPECT_EQ(Count(kSaleButton, LookColour(ELook::ButtonDisabled)), Area(kSaleButton));
    sale.Close();
    Frame();
}
