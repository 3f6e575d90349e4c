// The mission goods on the device of the offscreen driver over the sample world's layouts: each row's icon shows
// the frame of its ware's look, of a hue of its own while the row is enabled and grey while it is not.

#include "ScreenFrameKit.h"

#include "MarktplatzWarenScreen.h"
#include "Static.h"

#include <set>
#include <string>

namespace
{
class TradeScreensFrameTest : public ScreenFrameKit
{
protected:
    void SetUp() override
    {
        ScreenFrameKit::SetUp();
        if (HasFatalFailure())
            return;
        MoveMouse(790, 590);
    }
    // The icon of a mission row on the display; its middle six pixels square are its lighter middle.
    static NSampleWorld::NLayout::SRect IconOf(const CMarktplatzWarenScreen& goods, std::int32_t row)
    {
        const auto* icon = goods.FindControl<NK2dLib::CStatic>("MissionWare_" + std::to_string(row) +
                                                               "S0000_Marktplatz_Waren_Zeile_Ware_Icon");
        if (!icon)
            return {0, 0, 0, 0};
        NK2dLib::CScreenPoint at{0, 0};
        icon->LocalToScreen(at);
        return {at.x, at.y, icon->GetRect().Width(), icon->GetRect().Height()};
    }
    // The colours of the icon's edge, two pixels inside it.
    std::set<std::uint32_t> EdgeColours(const NSampleWorld::NLayout::SRect& icon) const
    {
        std::set<std::uint32_t> colours;
        for (int x = icon.x + 2; x < icon.x + icon.width - 2; ++x)
            colours.insert(At(x, icon.y + 2));
        return colours;
    }
    static bool Grey(std::uint32_t colour)
    {
        return (colour >> 16 & 0xFFu) == (colour >> 8 & 0xFFu) && (colour >> 8 & 0xFFu) == (colour & 0xFFu);
    }
};
} // namespace

TEST_F(TradeScreensFrameTest, EachMissionRowShowsItsWaresIconEnabledInColourAndDisabledInGrey)
{
    CMarktplatzWarenScreen goods(1);
    goods.Init(nullptr);
    ASSERT_NE(goods.GetScreen(), nullptr);
    goods.Reset();
    ASSERT_EQ(goods.AddMissionWare(5, false, true, u"4", u"9", u"1"), 0);
    ASSERT_EQ(goods.AddMissionWare(26, true, true, u"2", u"3", u"0"), 1);
    ASSERT_EQ(goods.AddMissionWare(5, false, false, u"4", u"9", u"1"), 2);
    Frame();
    Grab();
    KeepWhole("trade_mission_goods_icons");

    const auto first = IconOf(goods, 0);
    const auto second = IconOf(goods, 1);
    const auto third = IconOf(goods, 2);
    ASSERT_EQ(first.width, 20);
    const std::set<std::uint32_t> enabled = EdgeColours(first);
    const std::set<std::uint32_t> other = EdgeColours(second);
    const std::set<std::uint32_t> disabled = EdgeColours(third);
    ASSERT_EQ(enabled.size(), 1u) << "one colour along the enabled icon's edge";
    ASSERT_EQ(other.size(), 1u);
    ASSERT_EQ(disabled.size(), 1u);
    EXPECT_FALSE(Grey(*enabled.begin()));
    EXPECT_NE(*enabled.begin(), *other.begin()) << "another ware, another hue";
    EXPECT_TRUE(Grey(*disabled.begin())) << std::hex << *disabled.begin();
    EXPECT_NE(*enabled.begin(), LookColour(ELook::Field));
    // The lighter middle of the icon.
    EXPECT_NE(At(first.x + 10, first.y + 10), *enabled.begin());
    goods.Close();
    Frame();
}
