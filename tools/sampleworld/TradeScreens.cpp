/*
 * Builds the layouts of the five trading screens as trees of drawables, each paired with the file
 * name it is written under. Each builder fills one flat list of children in drawing order, so a
 * back picture stands first and whatever shares a place with an earlier child is drawn over it.
 * The list then goes into a screen, and TradeScreens collects the results. Nothing is kept between
 * calls. Window names must differ within a screen, because the description's check refuses a name
 * given twice.
 */
#include "SampleScreens.h"

#include <cstdio>
#include <string>
#include <utility>

namespace NSampleWorld
{
namespace
{
using namespace NLayout;

// The format must take exactly one int: "Warenhandel_Links_%02d" with 7 gives
// "Warenhandel_Links_07".
std::string TradeName(const char* format, int number)
{
    // snprintf cuts a longer name silently, which would drop the row number and make names equal.
    // The longest one built here has 40 characters.
    char name[96];
    std::snprintf(name, sizeof name, format, number);
    return name;
}

// The centre's choices are check buttons, so that the one chosen stays pressed.
SScreenDrawable TradeCentreButton(const std::string& name, const SRect& rect, std::int32_t textId, bool check = true)
{
    SScreenDrawable button = check ? CheckButton(name, rect, textId, 13) : Button(name, rect, textId, 13);
    // Both helpers set the class "CButton", so it is replaced only after the button is built; the
    // rest of the record stays as they made it.
    button.className = "CCenterButton";
    return button;
}

// Three buttons of 60 x 24, 70 apart across or 30 apart down: from (20, 120) across they start at
// x 20, 90 and 160. The captions are consecutive text ids, so the names must come in the order 1,
// 10, 100.
std::vector<SScreenDrawable> StepButtons(const char* const (&names)[3], std::int32_t x, std::int32_t y, bool across)
{
    std::vector<SScreenDrawable> buttons;
    for (int i = 0; i < 3; ++i)
        buttons.push_back(CheckButton(names[i], {across ? x + 70 * i : x, across ? y : y + 30 * i, 60, 24},
                                      TradeTexts::kStepCaptions + i));
    return buttons;
}

// Takes its list by value so that the drawables can be moved out of it; their order is kept, and
// with it the drawing order.
void Append(std::vector<SScreenDrawable>& to, std::vector<SScreenDrawable> more)
{
    for (SScreenDrawable& drawable : more)
        to.push_back(std::move(drawable));
}

// Colours are 0xAARRGGBB, with FF on top for opaque. White on the heading ground below has a
// contrast of about 7.5 to 1; the legibility test asks for 4.5.
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
// The column headings' ground.
constexpr std::uint32_t kHeading = 0xFF6A5030u;

SScreenLayout GoodsTrade()
{
    // The town's and the convoy's left headings share one rectangle, so if both are shown the
    // later one covers the earlier. Text id -1 has no entry in the text table, so such a label
    // starts empty.
    std::vector<SScreenDrawable> children = {
        Picture("WH_Back", {0, 0, 540, 560}, ELook::Panel),
        // The screen's own heading stays hidden: the game names the page in German, the layout in English.
        Hidden(Text("S0000_TB000_Ueberschrift", {20, 6, 500, 20}, -1, 16, 0xFF000000u, 2)),
        Text("WH_Ueberschrift", {20, 6, 500, 20}, LabelTexts::kGoodsTrade, 16, 0xFF000000u, 2),
        FilledText("WarenhandelStadtLinks", {50, 30, 130, 22}, kHeading, TradeTexts::kTown, 13, kWhite, 2),
        FilledText("WarenhandelSchiffLinks", {50, 30, 130, 22}, kHeading, TradeTexts::kConvoy, 13, kWhite, 2),
        FilledText("WarenhandelSchiffRechts", {252, 30, 130, 22}, kHeading, TradeTexts::kConvoy, 13, kWhite, 2)};
    // Window names count the rows from 1, the ware animations from 0, hence row - 1 below.
    for (int row = 1; row <= 19; ++row)
    {
        const std::int32_t y = TradeLayout::kGoodsFirstRow + TradeLayout::kGoodsRowHeight * (row - 1);
        // The disabled icon comes first, so the other covers it when shown. Each heading spans a
        // number and its button: on the left 50 to 180, on the right 252 to 382.
        Append(
            children,
            {Picture(TradeName("S0000_Warenhandel_WarenIcon_Disabled_%02d", row), {20, y, 20, 20},
                     WareListAnimation(row - 1, false)),
             Picture(TradeName("Warenhandel_WarenIcon_%02d", row), {20, y, 20, 20}, WareListAnimation(row - 1, true)),
             Text(TradeName("Warenhandel_Anzahl_Links_%02d", row), {50, y + 2, 60, 16}, -1, 12, 0xFF000000u, 1),
             Button(TradeName("Warenhandel_Links_%02d", row), {116, y, 64, 20}),
             Text(TradeName("Warenhandel_Durchschnitt_%02d", row), {186, y + 2, 60, 16}, -1, 12, 0xFF000000u, 2),
             Button(TradeName("Warenhandel_Rechts_%02d", row), {252, y, 64, 20}),
             Text(TradeName("Warenhandel_Anzahl_Rechts_%02d", row), {322, y + 2, 60, 16})});
    }
    const char* const steps[] = {"S0000_Warenhandel_Anzahl_1_Btn", "S0000_Warenhandel_Anzahl_10_Btn",
                                 "S0000_Warenhandel_Anzahl_100_Btn"};
    Append(children, StepButtons(steps, 420, TradeLayout::kGoodsFirstRow, false));
    const SRect& money = TradeLayout::kGoodsMoneyBox;
    children.push_back(Text("S0000_Warenhandel_Kapazitaet", {20, 530, 280, 18}, -1, 13));
    children.push_back(FilledText("S0000_Warenhandel_Betrag", money, TradeColours::kMoneyBox, -1, 13, kWhite, 2));
    // The width is nearly used up: at 1024 x 768 the page starts at 160 + 58, so it ends at 758,
    // and the side menu's column begins at 768.
    return {"WarenHandel_800x600.screen", Screen("WarenHandel", 540, 560, std::move(children))};
}

SScreenLayout HarbourTrade()
{
    std::vector<SScreenDrawable> children = {
        Picture("HH_Back", {0, 0, 520, 360}, ELook::Panel),
        FilledText("Hafen_Ware_Stadt", {60, 28, 130, 4}, kHeading, -1, 13, kWhite),
        FilledText("Hafen_Ware_Schiff_Links", {60, 28, 130, 4}, kHeading, -1, 13, kWhite),
        FilledText("Hafen_Ware_Schiff_Rechts", {220, 28, 130, 4}, kHeading, -1, 13, kWhite),
        Text("S0000_Hafen_Links_Text", {60, 8, 130, 18}, -1, 13, 0xFF000000u, 2),
        Text("S0000_Hafen_Rechts_Text", {220, 8, 130, 18}, -1, 13, 0xFF000000u, 2)};
    for (int row = 1; row <= 8; ++row)
    {
        // Row 8 starts at 256 and its icon ends at 280, just above the crew lines at 290; a ninth
        // row would run into them.
        const std::int32_t y = 60 + 28 * (row - 1);
        Append(children,
               {Picture(TradeName("S0000_Hafen_Ware_Disabled_%02d", row), {20, y, 24, 24}, ELook::ButtonDisabled),
                Picture(TradeName("Hafen_Ware_%02d", row), {20, y, 24, 24}, ELook::Field),
                Text(TradeName("Hafen_Anzahl_Links_%02d", row), {60, y + 4, 60, 16}, -1, 12, 0xFF000000u, 1),
                Button(TradeName("Hafen_Handel_Links_%02d", row), {130, y, 70, 22}, TradeTexts::kLeftArrow),
                Button(TradeName("Hafen_Handel_Rechts_%02d", row), {220, y, 70, 22}, TradeTexts::kRightArrow),
                Text(TradeName("Hafen_Anzahl_Rechts_%02d", row), {300, y + 4, 60, 16})});
    }
    const char* const steps[] = {"S0000_Hafenhandel_Anzahl_1_Btn", "S0000_Hafenhandel_Anzahl_10_Btn",
                                 "S0000_Hafenhandel_Anzahl_100_Btn"};
    Append(children, StepButtons(steps, 420, 60, false));
    Append(children,
           {Text("S0000_Hafenhandel_Matrosen_Vorhanden", {20, 290, 240, 16}),
            Text("S0000_Hafenhandel_MinBesatzung", {20, 310, 240, 16}),
            RichText("Hafen_MaxKanonen", {270, 290, 230, 40}), RichText("Hafen_OfferingMatroses", {20, 332, 480, 20})});
    return {"HafenHandel_800x600.screen", Screen("HafenHandel", 520, 360, std::move(children))};
}

SScreenLayout MarketCentre()
{
    // All the buttons get the same rectangle, so the layout fixes their size but no separate
    // places. Leaving is a plain button, as it is no choice that should stay pressed.
    std::vector<SScreenDrawable> children = {
        Picture("MZ_Back", {0, 0, 180, 250}, ELook::Panel),
        TradeCentreButton("S0000_Marktplatz_Zentrale_Verlassen", {10, 0, 160, 40}, TradeTexts::kLeave, false),
        TradeCentreButton("S0000_Marktplatz_Zentrale_Fest_Btn", {10, 0, 160, 40}, TradeTexts::kFestival)};
    // The missions share one caption; only the window names tell them apart.
    for (int n = 1; n <= 3; ++n)
        children.push_back(TradeCentreButton(TradeName("S0000_Marktplatz_Zentrale_Mission_Btn_%02d", n),
                                             {10, 0, 160, 40}, TradeTexts::kMission));
    return {"Marktplatz_Zentrale_800x600.screen", Screen("Marktplatz_Zentrale", 180, 250, std::move(children))};
}

SScreenLayout MissionGoods()
{
    std::vector<SScreenDrawable> children = {
        Picture("MW_Back", {0, 0, 460, 400}, ELook::Panel),
        Text("S0000_Marktplatz_Waren_Ueberschrift", {20, 8, 420, 20}, -1, 16, 0xFF000000u, 2),
        Text("S0000_Marktplatz_Waren_Konvoi", {20, 40, 140, 16}, TradeTexts::kConvoyLabel),
        Text("S0000_Marktplatz_Waren_Marktplatz", {300, 40, 140, 16}, TradeTexts::kMarketLabel),
        Text("S0000_Marktplatz_Waren_Deadline", {20, 170, 420, 16}),
        RichText("MW_Message", {20, 200, 420, 100}),
        Button("MW_Ok", {180, 330, 100, 26}, TradeTexts::kOk)};
    const char* const steps[] = {"S0000_Marktplatz_Waren_Amnt_1", "S0000_Marktplatz_Waren_Amnt_10",
                                 "S0000_Marktplatz_Waren_Amnt_100"};
    Append(children, StepButtons(steps, 20, 120, true));
    return {"Marktplatz_Waren_800x600.screen", Screen("Marktplatz_Waren", 460, 400, std::move(children))};
}

// A screen of its own rather than children of the goods page, with no row number in its names. Its
// width of 460 matches that page and should change with it.
SScreenLayout MissionGoodsRow()
{
    return {"Marktplatz_Waren_Zeile_800x600.screen",
            Screen("Marktplatz_Waren_Zeile", 460, TradeLayout::kMissionRowHeight,
                   {Picture("S0000_Marktplatz_Waren_Zeile_Ware_Icon", {24, 8, 20, 20}, kWareIconAnimation),
                    Text("S0000_Marktplatz_Waren_Zeile_Anz_Links", {60, 10, 80, 16}, -1, 12, 0xFF000000u, 1),
                    Button("S0000_Marktplatz_Waren_Zeile_Pfeil_Links", {150, 6, 60, 24}, TradeTexts::kLeftArrow),
                    Button("S0000_Marktplatz_Waren_Zeile_Pfeil_Rechts", {220, 6, 60, 24}, TradeTexts::kRightArrow),
                    Text("S0000_Marktplatz_Waren_Zeile_Anz_Rechts", {290, 10, 70, 16}),
                    Text("S0000_Marktplatz_Waren_Zeile_Anz_Uebrig", {370, 10, 70, 16})})};
}
} // namespace

// File names must be unique and end in ".screen", or the description is refused. A layout added
// here also raises the file count that the two-runs test expects.
std::vector<SScreenLayout> TradeScreens()
{
    return {GoodsTrade(), HarbourTrade(), MarketCentre(), MissionGoods(), MissionGoodsRow()};
}
} // namespace NSampleWorld
