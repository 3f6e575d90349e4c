/*
 * Describes the dialogs of the buildings, the event video and the general parchment as data: each
 * function pairs a screen's file name with a Screen that holds its child drawables, whose
 * rectangles are given as x, y, width and height. BuildingScreens gathers them all, calling
 * ParchmentScreens for the parchment and its button rows. Numbered or repeated controls are made
 * in loops, with their positions worked out from the index. Two small functions besides turn a
 * pair's number into a pair of portrait colours.
 */
#include "SampleScreens.h"

#include "ControlRecords.h"

#include <cstdio>
#include <string>
#include <utility>

namespace NSampleWorld
{
namespace
{
using namespace NLayout;

// The game's own text of the dice game's first roll.
constexpr std::int32_t kFirstRollCaption = 5570;
// The drawn palms of the dialogs' corners, by their sizes.
constexpr const char* kPalm = "scripts\\menu\\Palme_20x60.anim";
// PersonConvoyChoice gives it a rectangle of the same 60 x 120, so the two must change together.
constexpr const char* kTallPalm = "scripts\\menu\\Palme_60x120.anim";
// Fills 80 x 140 in WantedList, from 460, 260 to the dialog's lower right corner at 540, 400.
constexpr const char* kBigPalm = "scripts\\menu\\Palme_80x140.anim";

// The format must take exactly one int: "%02d" with 1 gives "01", so the numbers in the control
// names keep two digits.
std::string ControlNumber(const char* format, int n)
{
    char name[96];
    // snprintf cuts a name that outgrows the buffer and still ends it with a zero; the dice names
    // here take fewer than 40 characters.
    std::snprintf(name, sizeof name, format, n);
    return name;
}

// The rail of a building centre: the leave button over the hidden template of the rail buttons.
SScreenLayout TemplateCentre()
{
    // Both buttons share one rectangle, 50 wide in a rail of 58, which leaves 4 pixels on either
    // side.
    return {"templatezentrale_800x600.screen",
            Screen("TemplateZentrale", 598, 480,
                   {Picture("ZC_Schiene", {0, 0, 58, 184}, ELook::Frame),
                    WithClass(Button("ZC_Verlassen", {4, 10, 50, 40}), "CCenterButton"),
                    WithClass(CheckButton("ZC_TemplateBtn", {4, 10, 50, 40}), "CCenterButton")})};
}

// The dice game: five dice over their hold checks, the stake row, the roll button and the opponent's portrait.
SScreenLayout DiceGame()
{
    // The portrait lies 4 pixels inside its frame on every side. The stake row runs along y 140
    // from left arrow to double button, each control ending before the next begins.
    std::vector<SScreenDrawable> children = {
        Picture("S0000_Kneipe_Wuerfeln_BG", {0, 0, 540, 400}, ELook::Panel),
        Picture("S0000_Kneipe_Wuerfeln_Portrait_Rahmen", {16, 16, 128, 128}, ELook::Frame),
        Video("S0000_Kneipe_Wuerfeln_Portrait", {20, 20, 120, 120}),
        RichText("S0000_Kneipe_Wuerfeln_Txt", {160, 20, 360, 80}, -1, 13),
        Text("S0000_Kneipe_Wuerfeln_Geld_Txt", {160, 110, 180, 20}, -1, 13),
        Button("S0000_Kneipe_Wuerfeln_Einsatz_Links_Btn", {160, 140, 28, 24}, CaptionTexts::kPrevious, 13),
        Text("S0000_Kneipe_Wuerfeln_Einsatz_Txt", {196, 140, 100, 24}, -1, 13, 0xFF000000u, 2),
        Button("S0000_Kneipe_Wuerfeln_Einsatz_Rechts_Btn", {304, 140, 28, 24}, CaptionTexts::kNext, 13),
        Button("S0000_Kneipe_Wuerfeln_Einsatz_Verdoppeln_Btn", {344, 140, 100, 24}, CaptionTexts::kDouble, 12)};
    for (int die = 1; die <= 5; ++die)
    {
        // The dice stand 90 pixels apart: die 1 at x 60, die 5 at 420, ending at 448 within the
        // width of 540.
        const std::int32_t x = 60 + 90 * (die - 1);
        children.push_back(
            Plain("CWuerfel", ControlNumber("S0000_Kneipe_Wuerfeln_Wuerfel_%02d_Dwb", die), {x, 200, 28, 28}));
        // Six pixels further left, the 40 wide check has the same centre as its 28 wide die: for
        // die 1 both centre on x 74.
        children.push_back(CheckButton(ControlNumber("S0000_Kneipe_Wuerfeln_Check_%02d_Btn", die), {x - 6, 240, 40, 24},
                                       CaptionTexts::kHold));
    }
    // The first roll's caption, until the game gives the button the caption of its next roll.
    children.push_back(Button("S0000_Kneipe_Wuerfeln_Wuerfel_Btn", {200, 320, 160, 32}, kFirstRollCaption, 13));
    return {"KNEIPE_HOSEN_RUNTER_800x600.screen", Screen("KneipeHosenRunter", 540, 400, std::move(children))};
}

// The person's panel: its height follows the text, so the controls of its foot are laid out from its bottom.
SScreenLayout PersonConvoyChoice()
{
    // Changing the height moves the foot controls along but not the upper ones. Below 278 the foot
    // texts, at h - 110, would run into the portrait's frame, which ends at y 168.
    constexpr std::int32_t h = 302;
    // Two arrangements share the upper part: the portrait with a narrow text beside it, which
    // starts hidden, and the wide text that covers the portrait's place. Only one of them can be
    // shown at a time without overlap. The two foot texts share a rectangle in the same way.
    return {"Kneipe_Person_Konvoiauswahl_800x600.screen",
            Screen("KneipePersonKonvoiauswahl", 540, h,
                   {Picture("S0000_Kneipe_Person_Konvoi_BG", {0, 0, 540, h}, ELook::Panel),
                    Picture("S0000_KN_Person_Palme_Rechts", {480, h - 120, 60, 120}, kTallPalm),
                    Text("S0000_KN_Person_Ueberschrift", {20, 10, 440, 24}, -1, 16),
                    Hidden(Picture("S0000_KN_Person_Portrait_Rahmen", {16, 40, 128, 128}, ELook::Frame)),
                    Hidden(Video("S0000_KN_Person_Icon", {20, 44, 120, 120})),
                    Hidden(RichText("S0000_KN_Person_Konvoi_Text", {156, 44, 310, 100}, -1, 13)),
                    RichText("S0000_KN_Person_Konvoi_Text_Big", {20, 44, 450, 100}, -1, 13),
                    RichText("S0000_KN_Person_Konvoi_Text_Unten", {20, h - 110, 440, 20}, -1, 12),
                    RichText("S0000_KN_Person_Text_No_List", {20, h - 110, 440, 20}, -1, 12),
                    Picture("S0000_KN_Person_Konvoi_Liste_PH", {20, h - 84, 200, 40}, ELook::Field),
                    Button("S0000_KN_Person_Konvoi_Links_Btn", {230, h - 76, 24, 24}, CaptionTexts::kPrevious, 13),
                    Button("S0000_KN_Person_Konvoi_Rechts_Btn", {262, h - 76, 24, 24}, CaptionTexts::kNext, 13),
                    Button("S0000_KN_Person_Konvoi_Ok", {360, h - 40, 100, 28}, CaptionTexts::kOk, 13)})};
}

// The governor's wanted list: the pirate's portrait and his five texts, the arrows and the no-pirate text.
SScreenLayout WantedList()
{
    // The text for no pirate starts hidden because it lies across the portrait and the pirate's
    // name. It and the big headline carry fixed captions, while the pirate's own texts have -1 in
    // that place.
    return {"GOUVERNEUR_VENDRALLISTE_800x600.screen",
            Screen("GouverneurVendralliste", 540, 400,
                   {Picture("S0000_Gouverneur_Pirat_BG", {0, 0, 540, 400}, ELook::Panel),
                    Picture("S0000_Gouverneur_Pirat_Palme", {460, 260, 80, 140}, kBigPalm),
                    Text("S0000_Gouverneur_Pirat_Ueberschrift", {160, 12, 360, 20}, -1, 13),
                    Text("S0000_Gouverneur_Pirat_Ueberschrift_Big", {20, 12, 500, 24}, CaptionTexts::kWantedHeadline,
                         16, 0xFF000000u, 2),
                    Picture("S0000_Gouverneur_Pirat_Portrait_Rahmen", {16, 40, 128, 128}, ELook::Frame),
                    Video("S0000_Gouverneur_Pirat_Icon", {20, 44, 120, 120}),
                    Text("S0000_Gouverneur_Pirat_Name", {160, 44, 360, 20}, -1, 16),
                    Text("S0000_Gouverneur_Pirat_Rating", {160, 72, 360, 16}, -1, 12),
                    Text("S0000_Gouverneur_Pirat_Schiffe", {160, 92, 360, 16}, -1, 12),
                    Text("S0000_Gouverneur_Pirat_Ort", {160, 112, 360, 16}, -1, 12),
                    Text("S0000_Gouverneur_Pirat_Belohnung_Heading", {160, 140, 120, 16}, -1, 12),
                    Text("S0000_Gouverneur_Pirat_Belohnung", {290, 140, 230, 16}, -1, 12),
                    Hidden(RichText("S0000_Gouverneur_Pirat_No_Pirat_Text", {20, 60, 440, 60}, CaptionTexts::kNoPirates,
                                    13)),
                    Button("S0000_Gouverneur_Pirat_Prev", {160, 200, 60, 24}, CaptionTexts::kPrevious, 13),
                    Button("S0000_Gouverneur_Pirat_Next", {230, 200, 60, 24}, CaptionTexts::kNext, 13)})};
}

// The event video with its text and leave button.
SScreenLayout EventVideo()
{
    // The video keeps 20 pixels to the left, right and top. The text ends at x 300, clear of the
    // leave button at 310, and both end at y 340.
    return {"AUFSTIEGSVIDEO_800x600.screen",
            Screen("Aufstiegsvideo", 400, 360,
                   {Picture("S0000_Aufstiegsvideo_BG", {0, 0, 400, 360}, ELook::Panel),
                    Video("S0000_Aufstiegsvideo_Video", {20, 20, 360, 240}),
                    RichText("S0000_Aufstiegsvideo_Text", {20, 270, 280, 70}, -1, 13),
                    Button("S0000_Aufstiegsvideo_Verlassen", {310, 310, 70, 30}, CaptionTexts::kLeave, 12)})};
}
} // namespace

// The five dialogs come first, then the parchment and its seven rows: thirteen layouts in all.
std::vector<SScreenLayout> BuildingScreens()
{
    std::vector<SScreenLayout> layouts = {TemplateCentre(), DiceGame(), PersonConvoyChoice(), WantedList(),
                                          EventVideo()};
    // The range-for keeps the returned vector alive through the loop, so its elements can be moved
    // out instead of copying their trees of drawables.
    for (SScreenLayout& layout : ParchmentScreens())
        layouts.push_back(std::move(layout));
    return layouts;
}

// Each pair adds 4 to red, green and blue: pair 0 gives 0x200000, pair 3 gives 0x2C0C0C. Red stays
// within its byte up to pair 55.
std::uint32_t PortraitStartColour(std::int32_t pair)
{
    return 0x200000u + static_cast<std::uint32_t>(pair) * 0x040404u;
}

// Red rises by 3 and green by 1 for each pair while blue stays at 0x80, so pair 3 gives 0x092380.
// For pairs 0 to 55 the start colour has more red than this one, 32 + 4 * pair against 3 * pair,
// so the two never coincide.
std::uint32_t PortraitLoopColour(std::int32_t pair)
{
    return 0x002080u + static_cast<std::uint32_t>(pair) * 0x030100u;
}

// The general parchment and its seven button rows along its foot, their buttons in the rows' upper part, since
// a row stands 10 pixels lower than the parchment's foot. The "_Big" drawables only mark where the text and the
// headline stand without a portrait.
std::vector<SScreenLayout> ParchmentScreens()
{
    // The visible headline and text begin at x 140, right of the hidden portraits, which end at
    // 134. The plain drawables named "_Big" begin at x 20 and so span the portraits' column as
    // well.
    std::vector<SScreenLayout> layouts = {
        {"Pergament_Allgemein_800x600.screen",
         Screen("Pergament", 400, 300,
                {Picture("S0000_Pergament_Allgemein_BG", {0, 0, 400, 300}, ELook::Field),
                 Picture("S0000_Pergament_Allgemein_Palme", {0, 240, 20, 60}, kPalm),
                 Hidden(Picture("S0000_Pergament_Allgemein_Palme_Rechts", {380, 240, 20, 60}, kPalm)),
                 Hidden(Picture("S0000_PA_Portrait_Rahmen", {16, 46, 118, 118}, ELook::Frame)),
                 Hidden(Video("S0000_Pergament_Allgemein_Portrait", {20, 50, 110, 110})),
                 Hidden(Picture("S0000_PA_Portrait2_Rahmen", {16, 186, 118, 118}, ELook::Frame)),
                 Hidden(Video("S0000_Pergament_Allgemein_Portrait2", {20, 190, 110, 110})),
                 Text("S0000_Pergament_Allgemein_Ueberschrift", {140, 12, 240, 24}, -1, 16, 0xFF000000u, 2),
                 Plain("CDrawable", "S0000_Pergament_Allgemein_Ueberschrift_Big", {20, 12, 360, 24}),
                 RichText("S0000_Pergament_Allgemein_Text", {140, 50, 240, 180}),
                 Plain("CDrawable", "S0000_Pergament_Allgemein_Text_Big", {20, 50, 360, 180})})}};
    // The fixed rows say what they answer; the parchment captions the free rows' buttons itself.
    struct SRowButton
    {
        // Only the end of the control's name; the loop below puts the common prefix in front.
        const char* name;
        std::int32_t caption;
    };
    using namespace CaptionTexts;
    // The first string of each entry goes into both the window name and the file name of its row,
    // so renaming one changes both.
    const std::pair<const char*, std::vector<SRowButton>> rows[] = {
        {"Ok", {{"Ok_Btn_Ok", kOk}}},
        {"OkCancel", {{"OkCancel_Btn_Ok", kOk}, {"OkCancel_Btn_Cancel", kCancel}}},
        {"Ja", {{"Ja_Btn_Ja", kYes}}},
        {"JaNein", {{"JaNein_Btn_Ja", kYes}, {"JaNein_Btn_Nein", kNo}}},
        {"1Buttons", {{"1Buttons_Btn", -1}}},
        {"2Buttons", {{"2Buttons_Btn_1", -1}, {"2Buttons_Btn_2", -1}}},
        {"3Buttons", {{"3Buttons_Btn_1", -1}, {"3Buttons_Btn_2", -1}, {"3Buttons_Btn_3", -1}}},
    };
    for (const auto& [row, buttons] : rows)
    {
        std::vector<SScreenDrawable> children;
        // Centres the row on x 200 with 120 pixels for each button: one button starts at 150,
        // three at 30, 150 and 270. More than three would not fit the width of 400.
        const std::int32_t first = 200 - 60 * static_cast<std::int32_t>(buttons.size());
        for (std::size_t b = 0; b < buttons.size(); ++b)
            children.push_back(Button(std::string("S0000_Pergament_Allgemein_Sub_") + buttons[b].name,
                                      {first + 120 * static_cast<std::int32_t>(b) + 10, 0, 100, 26}, buttons[b].caption,
                                      13));
        SScreenDrawable screen = Screen(std::string("Pergament_Sub_") + row, 400, 40, std::move(children));
        // Places the row 20 pixels below the parchment's text, which ends at y 230; its buttons,
        // 26 high, end at 276.
        screen.y = 250;
        // The height offset has to be set before this, as the screen is moved into the list here.
        layouts.push_back({std::string("Pergament_Allgemein_Sub_") + row + "_800x600.screen", std::move(screen)});
    }
    return layouts;
}
} // namespace NSampleWorld
