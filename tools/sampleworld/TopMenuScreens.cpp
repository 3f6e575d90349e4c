// The in-game frame's top menus with their seven symbol buttons, the console's input line with the template of its
// chat lines, and the tutorial's floating window.
#include "SampleScreens.h"

#include <utility>

namespace NSampleWorld
{
namespace
{
using namespace NLayout;

SScreenDrawable CentreButton(const std::string& name, const SRect& rect, bool check)
{
    return WithClass(check ? CheckButton(name, rect) : Button(name, rect), "CCenterButton");
}

SScreenLayout TopMenus()
{
    // The buttons stand where the bar packs them from; the bar lays them out itself. The arrow fills the strip
    // left of the packed buttons.
    const std::pair<const char*, bool> buttons[] = {{"TM_Chronik", false},
                                                    {"TM_Logbuch", false},
                                                    {"TM_SeabattleWeisseFlagge", false},
                                                    {"TM_SeabattleEntern", true},
                                                    {"TM_SeabattleKampfAbbrechen", false},
                                                    {"TM_Begegnung", true},
                                                    {"TM_Options", false}};
    std::vector<SScreenDrawable> children = {
        CentreButton("TM_Pfeil", {0, 0, TopMenuLayout::kArrowWidth, TopMenuLayout::kHeight}, false)};
    for (const auto& [name, check] : buttons)
        children.push_back(CentreButton(
            name, {TopMenuLayout::kArrowWidth, 0, TopMenuLayout::kButtonWidth, TopMenuLayout::kHeight}, check));
    return {"TOPMENUS_800x600.screen", Screen("TopMenus", TopMenuLayout::kArrowWidth + 7 * TopMenuLayout::kButtonWidth,
                                              TopMenuLayout::kHeight, std::move(children))};
}

// At the foot of the 800 x 600 display, where the layouts' own positions put it; the lines stack above it.
SScreenLayout Console()
{
    SScreenDrawable root =
        Screen("Konsole", ConsoleLayout::kWidth, ConsoleLayout::kHeight,
               {Picture("S0000_Chat_BG", {0, 0, ConsoleLayout::kWidth, ConsoleLayout::kHeight}, ELook::Field),
                Edit("S0000_Chat_Edit", {4, 4, ConsoleLayout::kWidth - 8, ConsoleLayout::kHeight - 8}, 12)});
    root.y = ConsoleLayout::kY;
    return {"KONSOLE_800x600.screen", std::move(root)};
}

// A line's background and text grow to the text's width; the template is as wide as the console. The background
// is a filled box, which fills whatever size the line gives it.
SScreenLayout ChatLine()
{
    return {
        "CHAT_ZEILE_800x600.screen",
        Screen("ChatZeile", ConsoleLayout::kWidth, ConsoleLayout::kLineHeight,
               {FilledText("S0000_Chat_Zeile_BG", {0, 0, ConsoleLayout::kWidth, ConsoleLayout::kLineHeight},
                           ConsoleLayout::kLineColour),
                Text("S0000_Chat_Zeile_Txt", {0, 2, ConsoleLayout::kWidth, ConsoleLayout::kLineHeight - 4}, -1, 12)})};
}

// The caption strip, its text and over both the drag bar, a picture without an image that takes the mouse; the body,
// the step and the buttons.
SScreenLayout Tutorial()
{
    constexpr std::int32_t w = TutorialLayout::kWidth;
    constexpr std::int32_t h = TutorialLayout::kHeight;
    return {"TUTORIAL_800x600.screen",
            Screen("Tutorial", w, h,
                   {Picture("S0000_Tutorial_BG", {0, 0, w, h}, ELook::Panel),
                    Picture("S0000_Tutorial_Caption_BG", {0, 0, w, TutorialLayout::kCaption}, ELook::Frame),
                    RichText("S0000_Tutorial_Caption_Text", {8, 4, w - 16, 16}, -1, 13, 0xFFFFFFFFu),
                    Picture("S0000_Tutorial_Caption_Drag", {0, 0, w, TutorialLayout::kCaption}, std::string("-none-")),
                    Text("S0000_Tutorial_Text", {10, 32, w - 20, h - 80}, -1, 12),
                    Text("S0000_Tutorial_Step", {10, h - 36, 60, 16}, -1, 12),
                    Button("S0000_Tutorial_Prev_Btn", {w - 130, h - 40, 56, 30}),
                    Button("S0000_Tutorial_Next_Btn", {w - 66, h - 40, 56, 30}),
                    CheckButton("S0000_Tutorial_Mute_Btn", {80, h - 40, 30, 30})})};
}
} // namespace

std::vector<SScreenLayout> TopMenuScreens()
{
    return {TopMenus(), Console(), ChatLine(), Tutorial()};
}
} // namespace NSampleWorld
