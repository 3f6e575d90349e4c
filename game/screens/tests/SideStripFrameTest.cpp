// The side strip's panels on the device of the offscreen driver, over the sample world's layouts: the minimap panel
// with the sea and the battle area under their markers, the convoy panel with its figures and fill gauge, and the
// ship and goods lists with the wares' icons.

#include "ScreenFrameKit.h"

#include "Konvoi.h"
#include "Minimap.h"
#include "SidemenuKonvoiScreen.h"
#include "SidemenuMinimapScreen.h"
#include "SidemenuSchiffslisteScreen.h"
#include "SidemenuWarenlisteScreen.h"
#include "World.h"

namespace
{
using NSampleWorld::NLayout::SRect;

// The sea map's place in the minimap layout, and the battle map's.
const SRect kSeaMap{31, 8, 194, 153};
const SRect kBattleMap{51, 8, 153, 153};

class SideStripFrameTest : public ScreenFrameKit
{
protected:
    void SetUp() override
    {
        ScreenFrameKit::SetUp();
        World::Reset();
    }
    void TearDown() override
    {
        World::Reset();
        ScreenFrameKit::TearDown();
    }
    // Pixels of the rectangle that are not black.
    int Lit(const SRect& r) const { return r.width * r.height - Count(r, 0xFF000000u); }
};
} // namespace

TEST_F(SideStripFrameTest, TheMinimapShowsTheSeaWithThePlayersMarkerThenTheBattleArea)
{
    CSidemenuMinimapScreen minimap;
    minimap.Init(nullptr);
    ASSERT_NE(minimap.GetSeaMap(), nullptr);
    minimap.ShowVideo(false);
    minimap.SetMapMode(2, 0);
    // The middle of the Caribbean in the player's colour from the sample "game.ini".
    minimap.AddMarker(1, 4864, 3840, 1);
    Frame();
    Grab();
    KeepWhole("side_strip_minimap_sea");
    EXPECT_GT(Lit(kSeaMap), kSeaMap.width * kSeaMap.height * 9 / 10) << "the sea's picture";
    EXPECT_GE(Count(kSeaMap, 0xFFF0C830u), 4) << "the player's marker";
    // No black band is left between the panel and the date and money bar, which stands at row 221 of the strip.
    EXPECT_EQ(Count({0, 200, 256, 21}, 0xFF000000u), 0) << "the panel down to the date bar";

    minimap.SetMapMode(3, 0);
    minimap.AddBattleMarker(7, 4000, 4000, 2);
    Frame();
    Grab();
    KeepWhole("side_strip_minimap_battle");
    EXPECT_GT(Lit(kBattleMap), kBattleMap.width * kBattleMap.height * 9 / 10) << "the battle area's swell";
    minimap.Close();
}

TEST_F(SideStripFrameTest, TheConvoyPanelShowsItsFiguresAndFillGauge)
{
    const std::uint16_t ship = World::AddSchiff(0, 255, 3);
    const std::uint16_t index = World::AddKonvoi(100, 100, 255, 255, 0xFFFF, CONVOY_AI_TRADER);
    CKonvoi& convoy = *World::GetLiveKonvoi(index);
    convoy.AddSchiff(ship);
    convoy.crew = 37;
    convoy.weapons[CKonvoi::CannonKind] = 14;
    convoy.load = 3000;
    convoy.capacity = 10000;
    convoy.morale = 50 << 16;
    CSidemenuKonvoiScreen panel;
    panel.InitEx(0, -1, nullptr);
    ASSERT_NE(panel.GetScreen(), nullptr);
    panel.UpdateConvoy(convoy);
    Frame();
    Grab();
    KeepWhole("side_strip_convoy");
    // The crew's figures stand in their box: pixels that are not the panel's look.
    const SRect crew{10, 32, 70, 16};
    EXPECT_GT(crew.width * crew.height - Count(crew, LookColour(ELook::Panel)), 0);
    // A fill of 30 shows the dummy's colour in the lowest 30 % of its 40 rows, 12, and nowhere above.
    const SRect dummy{30, 80, 20, 40};
    const std::uint32_t colour = LookColour(ELook::ButtonPressed);
    for (int row = 0; row < dummy.height; ++row)
        EXPECT_EQ(Count({dummy.x, dummy.y + row, dummy.width, 1}, colour), row >= 28 ? dummy.width : 0) << row;
    panel.Close();
}

TEST_F(SideStripFrameTest, TheListsShowTheShipsAndTheWares)
{
    CSidemenuSchiffslisteScreen ships;
    ships.Init(nullptr);
    for (std::uint8_t type : {13, 9, 5, 0})
        ships.AddEntry(World::AddSchiff(0, 255, type), type, 70, 2, u"");
    Frame();
    Grab();
    KeepWhole("side_strip_ship_list");
    ships.Close();

    CSidemenuWarenlisteScreen goods;
    goods.Init(nullptr);
    for (std::int32_t ware = 0; ware < 20; ++ware)
        goods.SetAmountText(ware, std::u16string(u"1") + static_cast<char16_t>(u'0' + ware % 10));
    goods.SetWareActive(3, true);
    Frame();
    Grab();
    KeepWhole("side_strip_goods_list");
    // Each ware's icon in its place: the carried ware's in its own colour, the others' in grey, and
    // none the bare panel.
    const auto middle = [this](std::int32_t ware) { return At(8 + 49 * (ware % 5) + 12, 8 + 60 * (ware / 5) + 8); };
    const auto grey = [](std::uint32_t c)
    { return (c & 0xFF) == ((c >> 8) & 0xFF) && (c & 0xFF) == ((c >> 16) & 0xFF); };
    for (std::int32_t ware = 0; ware < 20; ++ware)
    {
        EXPECT_NE(middle(ware), LookColour(ELook::Panel) & 0xFFFFFFu) << "ware " << ware;
        EXPECT_EQ(grey(middle(ware)), ware != 3) << "ware " << ware;
    }
    goods.Close();
}
