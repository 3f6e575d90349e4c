// The sample world's three bitmap fonts in text boxes of several colours on the device of the offscreen driver:
// every glyph pixel lies between the panel and the box's text colour, and the glyphs' solid pixels are the text
// colour itself. A failed frame is kept as a PNG beside the test folder.

#include "ScreenController.h"
#include "ScreenFrameKit.h"

#include "TextBox.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
using namespace NSampleWorld::NLayout;

constexpr const char* kFontsLayout = "SCREENKIT_FONTS_800x600.screen";

struct SColourCase
{
    std::int32_t font;
    std::uint32_t colour;
};
// Black, the short crew's red, white, the captains' yellow and a blue, over the 12, 13 and 16 pixel fonts.
constexpr SColourCase kColourCases[] = {
    {12, 0xFF000000u}, {12, 0xFFDC0000u}, {13, 0xFFFFFFFFu}, {16, 0xFFFFFF5Au}, {16, 0xFF1A4AC8u}, {13, 0xFFDC0000u},
};

SRect RowOf(std::size_t row)
{
    return {20, 10 + 30 * static_cast<std::int32_t>(row), 280, 24};
}

class SampleFontsFrameTest : public ScreenFrameKit
{
};

TEST_F(SampleFontsFrameTest, GlyphsAreDrawnInTheTextBoxsColour)
{
    std::vector<SScreenDrawable> children = {Picture("SF_Back", {0, 0, 320, 200}, ELook::Panel)};
    for (std::size_t row = 0; row < std::size(kColourCases); ++row)
        children.push_back(
            Text("SF_Text_" + std::to_string(row), RowOf(row), -1, kColourCases[row].font, kColourCases[row].colour));
    MountScreens({{kFontsLayout, Screen("KitFonts", 320, 200, std::move(children))}});
    ScreenController screen;
    ASSERT_NE(screen.LoadScreen(nullptr, kFontsLayout), nullptr);
    for (std::size_t row = 0; row < std::size(kColourCases); ++row)
    {
        auto* box = screen.FindControl<NK2dLib::CTextBox>("SF_Text_" + std::to_string(row));
        ASSERT_NE(box, nullptr) << row;
        ASSERT_NE(box->GetFont(), nullptr) << "font " << kColourCases[row].font;
        EXPECT_EQ(box->GetTextColor(), kColourCases[row].colour) << row;
        box->SetText(u"5 sailors, 20 cannons");
    }
    MoveMouse(400, 300);
    Frame();
    Grab();
    const std::uint32_t panel = LookColour(ELook::Panel);
    for (std::size_t row = 0; row < std::size(kColourCases); ++row)
    {
        const SColourCase& c = kColourCases[row];
        char trace[48];
        std::snprintf(trace, sizeof trace, "font %d, colour 0x%08X", static_cast<int>(c.font),
                      static_cast<unsigned>(c.colour));
        SCOPED_TRACE(trace);
        const SRect rect = RowOf(row);
        int glyph = 0;
        int solid = 0;
        int astray = 0;
        for (int y = rect.y; y < rect.y + rect.height; ++y)
            for (int x = rect.x; x < rect.x + rect.width; ++x)
            {
                const std::uint32_t got = At(x, y) & 0xFFFFFFu;
                if (got == panel)
                    continue;
                ++glyph;
                bool between = true;
                bool same = true;
                for (int shift = 0; shift < 24; shift += 8)
                {
                    const int g = static_cast<int>((got >> shift) & 0xFF);
                    const int p = static_cast<int>((panel >> shift) & 0xFF);
                    const int t = static_cast<int>((c.colour >> shift) & 0xFF);
                    between = between && g >= std::min(p, t) - 2 && g <= std::max(p, t) + 2;
                    same = same && std::abs(g - t) <= 2;
                }
                astray += between ? 0 : 1;
                solid += same ? 1 : 0;
            }
        EXPECT_GT(glyph, 100) << "the text is drawn";
        EXPECT_GT(solid, 10) << "the glyphs' solid pixels take the text colour";
        EXPECT_EQ(astray, 0) << "glyph pixels of another colour than the panel's and the text's";
    }
    KeepWhole("sample_fonts_colours");
    screen.Close();
    Frame();
}
} // namespace
