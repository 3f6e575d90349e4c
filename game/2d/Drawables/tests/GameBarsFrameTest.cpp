// The bars and pictures of a written screen on the real device of the offscreen driver and llvmpipe, read back
// from the back buffer; a failed frame is kept as a PNG beside the test folder.
#include "k2d/Src/Messages.h"

#include "ColorGradient.h"
#include "DynamicImg.h"
#include "GameBarsRig.h"
#include "KonvoiZustand.h"
#include "ShipLoadProgress.h"
#include "StadtSchlachtAnim.h"
#include "WerftSchiff.h"
#include "XPBar.h"

#include <cstdlib>
#include <memory>

using namespace NK2dLib;

namespace
{
constexpr std::uint32_t kLogoColour = 0xFFC08040u;
constexpr std::uint32_t kGrey = 0xFF808080u;

class GameBarsFrameTest : public GameBarsRig
{
protected:
    void SetUp() override
    {
        m_entries["images/credits/logo.vyr"] = SolidImageFile(64, 64, kLogoColour);
        GameBarsRig::SetUp();
    }

    void Shoot(const char* name)
    {
        Frame();
        m_frame = BackBuffer();
        KeepFrame(name, m_frame, kBackBufferWidth, kBackBufferWidth, kBackBufferHeight);
    }
    std::uint32_t At(int x, int y) const { return m_frame[static_cast<std::size_t>(y * kBackBufferWidth + x)]; }
    // The pixels of the colour (alpha aside) in the rectangle.
    int Count(const CScreenRect& rect, std::uint32_t colour) const
    {
        int found = 0;
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x)
                found += At(x, y) == (colour & 0xFFFFFFu) ? 1 : 0;
        return found;
    }
    static int Channel(std::uint32_t colour, int shift) { return static_cast<int>(colour >> shift & 0xFF); }

};

TEST_F(GameBarsFrameTest, BarsShowTheirShares)
{
    LoadScreen({Child("CKonvoiZustand", "S0000_GS_Zustand", 10, 10, 100, 10),
                Child("CKonvoiZustand", "Zustand_Unten", 700, 570, 8, 40),
                Child("CColorGradient", "HM_Balken_left", 10, 40, 120, 20),
                Child("CShipLoadProgress", "ShipLoadProgress_1_1", 20, 46, 100, 8),
                Child("CXPBar", "S0000_SM_Minimap_XP_Bar", 10, 80, 104, 8),
                Child("CStadtSchlachtAnim", "Soldat", 10, 120, 120, 90)});
    auto* across = Find<CKonvoiZustand>("S0000_GS_Zustand");
    auto* down = Find<CKonvoiZustand>("Zustand_Unten");
    auto* grey = Find<CColorGradient>("HM_Balken_left");
    auto* load = Find<CShipLoadProgress>("ShipLoadProgress_1_1");
    auto* xp = Find<CXPBar>("S0000_SM_Minimap_XP_Bar");
    ASSERT_TRUE(across && down && grey && load && xp);
    across->SetMaximum(100);
    across->SetValue(75);
    down->SetVertical(1);
    down->SetValue(2);
    grey->SetColors(kGrey, 0);
    // Half the range, reached without a flash.
    xp->SetRange(100, 200);
    xp->SetRange(0, 200);
    load->SetVisible(false);
    Shoot("game_bars");

    // The horizontal bar: green in its columns 0 to 74, red in 75 to 99.
    EXPECT_EQ(Count(CScreenRect(10, 10, 75, 10), kBarParts[2].colour), 75 * 10);
    EXPECT_EQ(Count(CScreenRect(85, 10, 25, 10), kBarParts[3].colour), 25 * 10);
    EXPECT_EQ(Count(CScreenRect(0, 0, 120, 30), 0), 120 * 30 - 100 * 10) << "nothing around it";
    // The vertical bar's red top 30 rows, of which the screen shows 30 down to its bottom edge.
    EXPECT_EQ(Count(CScreenRect(700, 570, 8, 30), kBarParts[1].colour), 8 * 30);
    EXPECT_EQ(Count(CScreenRect(690, 560, 30, 40), 0), 30 * 40 - 8 * 30);
    // The experience bar's colour in the left half of its filling, none in the right.
    const CScreenRect bar(10, 80, 100, 6);
    EXPECT_EQ(Count(CScreenRect(10, 80, 45, 6), kBarParts[6].colour), 45 * 6) << "left of the bubble";
    EXPECT_EQ(Count(CScreenRect(60, 78, 50, 12), kBarParts[6].colour), 0) << "nothing in the right half";
    EXPECT_EQ(Count(CScreenRect(55, 78, 10, 10), kBarParts[4].colour), 10 * 10) << "the bubble on the end";
    EXPECT_EQ(Count(CScreenRect(65, 80, 49, 8), kBarParts[5].colour), 49 * 8) << "the background on the right";
    EXPECT_EQ(Count(CScreenRect(10, 120, 120, 90), kRigImages[2].colour), 120 * 90) << "the soldier's background";

    // The load bar: the background over the grey, then 3 of 10 changes exactly 30 columns more.
    const std::vector<D3DCOLOR> bare = m_frame;
    load->SetVisible(true);
    load->SetMaximum(10);
    Shoot("game_load_background");
    const std::vector<D3DCOLOR> background = m_frame;
    load->SetValue(3);
    Shoot("game_load_bar");
    int shaded = 0;
    int barred = 0;
    int barredInside = 0;
    for (int y = 0; y < kBackBufferHeight; ++y)
        for (int x = 0; x < kBackBufferWidth; ++x)
        {
            const std::size_t i = static_cast<std::size_t>(y * kBackBufferWidth + x);
            shaded += background[i] != bare[i] ? 1 : 0;
            if (m_frame[i] != background[i])
            {
                ++barred;
                barredInside += x >= 20 && x < 50 && y >= 46 && y < 54 ? 1 : 0;
            }
        }
    EXPECT_EQ(shaded, 100 * 8);
    EXPECT_EQ(barred, 30 * 8);
    EXPECT_EQ(barredInside, 30 * 8);
    // The background darkens the grey by its alpha, the bar then adds red.
    const std::uint32_t dark = background[static_cast<std::size_t>(50 * kBackBufferWidth + 60)];
    EXPECT_NEAR(Channel(dark, 8), 0x80 * (255 - 0xA0) / 255, 2);
    EXPECT_GT(Channel(At(30, 50), 16), Channel(At(30, 50), 8) + 60);
}

TEST_F(GameBarsFrameTest, PicturesStandWhereTheyShould)
{
    LoadScreen({Child("CDynamicImg", "CRS_Image1", 200, 10, 64, 64),
                Child("CDynamicImg", "CRS_Image2", 300, 10, 64, 64), Child("CDynamicImg", "Edge", 200, 100, 40, 40),
                Child("CWerftSchiff", "SK_Ship", 400, 300, 200, 100)});
    auto* half = Find<CDynamicImg>("CRS_Image1");
    auto* none = Find<CDynamicImg>("CRS_Image2");
    auto* edge = Find<CDynamicImg>("Edge");
    auto* ship = Find<CWerftSchiff>("SK_Ship");
    ASSERT_TRUE(half && none && edge && ship);
    for (CDynamicImg* image : {half, none, edge})
        ASSERT_TRUE(image->LoadImage("images\\credits\\logo.vyr"));
    half->SetAlpha(128);
    none->SetAlpha(0);
    // A box from the picture's right edge on has no source left to draw.
    edge->SetDisplayBox(CScreenRect(64, 0, 40, 40));
    Shoot("game_pictures");

    int near = 0;
    for (int y = 10; y < 74; ++y)
        for (int x = 200; x < 264; ++x)
        {
            const std::uint32_t pixel = At(x, y);
            near += std::abs(Channel(pixel, 16) - 0xC0 / 2) <= 2 && std::abs(Channel(pixel, 8) - 0x80 / 2) <= 2 &&
                            std::abs(Channel(pixel, 0) - 0x40 / 2) <= 2
                        ? 1
                        : 0;
        }
    EXPECT_EQ(near, 64 * 64) << "half the picture's colour over black";
    EXPECT_EQ(Count(CScreenRect(190, 0, 90, 90), 0), 90 * 90 - 64 * 64);
    EXPECT_EQ(Count(CScreenRect(290, 0, 90, 90), 0), 90 * 90) << "nothing at alpha 0";
    EXPECT_EQ(Count(CScreenRect(190, 90, 60, 60), 0), 60 * 60) << "nothing from beyond the picture";

    // Made from a record, the ship keeps the first type and stands, 160 x 80, centred on the bottom edge of its
    // 200 x 100.
    EXPECT_EQ(ship->GetShipType(), 0);
    EXPECT_EQ(ship->GetPictureOffset(), CScreenPoint(20, 20));
    EXPECT_EQ(Count(CScreenRect(420, 320, 160, 80), RigShipColour(0)), 160 * 80);
    EXPECT_EQ(Count(CScreenRect(390, 290, 220, 120), 0), 220 * 120 - 160 * 80);
    // The last type's picture of 116 x 36, still on the bottom edge; resized, the ship stands on the new edge.
    ship->SetShipType(11);
    ship->SetSize(300, 150);
    Shoot("game_ship_resized");
    EXPECT_EQ(ship->GetPictureOffset(), CScreenPoint(92, 114));
    EXPECT_EQ(Count(CScreenRect(492, 414, 116, 36), RigShipColour(11)), 116 * 36);
    EXPECT_EQ(Count(CScreenRect(390, 290, 320, 170), 0), 320 * 170 - 116 * 36);
}
} // namespace
