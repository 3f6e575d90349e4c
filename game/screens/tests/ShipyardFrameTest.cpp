// The shipyard's sale page with the panel pair on the device of the offscreen driver, over the sample world's
// layouts: the ship panel at the list anchor, the ship's picture, the price on its ground and the arrows; the
// empty page's text alone; the picture fading in again after ClearShip.

#include "ScreenFrameKit.h"

#include "GebaeudeSchiffsauswahlScreen.h"
#include "PanelPairController.h"
#include "WerftSchiff.h"
#include "WerftSchiffVerkaufenScreen.h"

#include <memory>

namespace
{
using namespace NSampleWorld::NLayout;
using namespace NSampleWorld::ShipyardLayout;

// The sample ship pictures' mast colour, which nothing else of the page shows.
constexpr std::uint32_t kMast = 0x503820u;

class ShipyardFrameTest : public ScreenFrameKit
{
protected:
    void SetUp() override
    {
        ScreenFrameKit::SetUp();
        if (HasFatalFailure())
            return;
        MoveMouse(790, 590);
        // The captions are read when the layout loads.
        ASSERT_TRUE(LoadSampleTexts());
        m_sale.Init(nullptr);
        ASSERT_NE(m_sale.GetScreen(), nullptr);
        m_pair = std::make_unique<PanelPairController>(&m_sale);
        m_pair->SetPosition(m_sale.GetListAnchor());
    }
    void TearDown() override
    {
        m_pair.reset();
        m_sale.Close();
        ScreenFrameKit::TearDown();
    }
    static int Area(const SRect& r) { return r.width * r.height; }
    // The panel's area inside the page.
    static SRect PanelArea() { return {kListAnchor.x, kListAnchor.y, kPanelWidth, kPanelHeight}; }

    CWerftSchiffVerkaufenScreen m_sale{1};
    std::unique_ptr<PanelPairController> m_pair;
};
} // namespace

TEST_F(ShipyardFrameTest, TheSalePageShowsTheShipPanelAtTheListAnchorWithThePictureAndThePrice)
{
    m_pair->AddKind0Entry(3, u"Frigate", u"(28)", u"(10)", 5, 70);
    m_pair->AddKind0Entry(4, u"Galleon", u"(46)", u"(12)", 8, 100);
    m_pair->SelectIndex(0);
    m_sale.SetShipType(5);
    m_sale.SetPriceText(u"7667");
    m_sale.ShowShip(true);
    m_sale.SetLeftEnabled(false);
    m_sale.SetRightEnabled(true);
    m_sale.SetSellEnabled(true);
    Frame();
    Grab();
    KeepWhole("shipyard_sale_ship");

    const SRect panel = PanelArea();
    EXPECT_GT(Count(panel, LookColour(ELook::Field)), Area(panel) / 2) << "the ship panel at the anchor";
    const SRect picture{kPanelTypePicture.x + panel.x, kPanelTypePicture.y + panel.y, kPanelTypePicture.width,
                        kPanelTypePicture.height};
    EXPECT_GT(CountNear(picture, NSampleWorld::kPaintedHull), Area(picture) / 8) << "its type picture";
    EXPECT_GT(Count(kShipPicture, kMast), 50) << "the ship";
    EXPECT_GT(Area(kPrice) - Count(kPrice, LookColour(ELook::Field)), 30) << "the price";
    // The buttons' looks under their captions.
    EXPECT_GT(Count(kLeftArrow, LookColour(ELook::ButtonDisabled)), Area(kLeftArrow) / 2);
    EXPECT_LT(Count(kLeftArrow, LookColour(ELook::ButtonDisabled)), Area(kLeftArrow));
    EXPECT_GT(Count(kRightArrow, LookColour(ELook::ButtonNeutral)), Area(kRightArrow) / 2);
    EXPECT_GT(Count(kActionButton, LookColour(ELook::ButtonNeutral)), Area(kActionButton) / 2);
    EXPECT_EQ(Count(kEmptyText, LookColour(ELook::Panel)), Area(kEmptyText)) << "no text over the ship";
}

TEST_F(ShipyardFrameTest, WithoutAShipOnlyThePagesTextStands)
{
    m_sale.ShowShip(false);
    m_sale.SetSellEnabled(false);
    Frame();
    Grab();
    KeepWhole("shipyard_sale_empty");
    EXPECT_LT(Count(kEmptyText, LookColour(ELook::Panel)), Area(kEmptyText) - 100) << "the text";
    // The sample ship pictures are 80 pixels high, on the picture's bottom edge.
    const SRect ship{kShipPicture.x, kShipPicture.y + kShipPicture.height - 80, kShipPicture.width, 80};
    for (const SRect& gone : {ship, kLeftArrow, kRightArrow, kPriceGround, PanelArea()})
        EXPECT_EQ(Count(gone, LookColour(ELook::Panel)), Area(gone));
    EXPECT_GT(Count(kActionButton, LookColour(ELook::ButtonDisabled)), Area(kActionButton) / 2);
}

TEST_F(ShipyardFrameTest, ClearShipFadesThePictureInAgain)
{
    m_sale.SetShipType(5);
    m_sale.ShowShip(true);
    Frame();
    Grab();
    const int whole = Count(kShipPicture, kMast);
    ASSERT_GT(whole, 50);
    m_sale.ClearShip();
    Frame(16);
    Grab();
    KeepWhole("shipyard_sale_fading");
    EXPECT_EQ(Count(kShipPicture, kMast), 0) << "faint at first";
    EXPECT_LT(m_sale.GetShipPicture()->GetOpacity(), 20);
    for (int frame = 0; frame < 40; ++frame)
        Frame(16);
    Grab();
    EXPECT_EQ(Count(kShipPicture, kMast), whole) << "whole again";
}
