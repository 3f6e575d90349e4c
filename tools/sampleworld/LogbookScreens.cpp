/*
 * Builds the logbook's pages and the small graphics that the mark-up places in running text, and
 * returns them together from LogbookScreens. A page builder lists its children at fixed places,
 * often in loops whose index gives the row, the control's number and the text id, and wraps them
 * in Screen. LogbookName makes the numbered names, and kMarkerColours is read by both the
 * population page and the map, so a nation keeps its colour across them. Templates are hidden by
 * setting flags to 1. Nothing is kept between calls, but the order of children matters: a later
 * one covers an earlier one.
 */
#include "SampleScreens.h"

#include "ControlRecords.h"

#include <cstdio>
#include <map>
#include <string>
#include <utility>

namespace NSampleWorld
{
namespace
{
using namespace NLayout;
using namespace LogbookLayout;
using namespace LogbookTexts;

constexpr std::uint32_t kLogbookInk = 0xFF000000u;
constexpr std::uint32_t kLogbookWhite = 0xFFFFFFFFu;
// The game's own names of the nations, England to Spain.
constexpr std::int32_t kLogbookNationNames = 6232;
// "not visited yet", the town the player has not seen.
constexpr std::int32_t kLogbookUnvisited = 6212;

// The panel look's colour, which the pages stand on.
std::uint32_t LogbookPageColour()
{
    // The first part with the panel look decides. Without such a part the result is 0, a colour
    // with no opacity, and the note on the population page would no longer hide the grid behind
    // it.
    for (const SLookPart& part : LookParts())
        if (part.look == ELook::Panel)
            return part.colour;
    return 0;
}

std::string LogbookName(const char* format, int n)
{
    // The format must take exactly one int. "LP_Nation_%02i" with 3 gives "LP_Nation_03". A name
    // longer than 95 characters would be cut off without notice, as snprintf keeps the last place
    // for the closing zero. The return makes a std::string, so the local buffer does not outlive
    // the call.
    char name[96];
    std::snprintf(name, sizeof name, format, n);
    return name;
}

// The unread tab, whose caption the game sets to the count alone: its tooltip says what the count counts.
SScreenDrawable UnreadTab()
{
    SScreenDrawable tab = CheckButton("S0000_Nachrichten_Btn_Ungelesen", {20, 34, 120, 26}, -1, 13);
    tab.tooltipId = static_cast<std::uint32_t>(LabelTexts::kUnread);
    return tab;
}

SScreenLayout LogbookRoll()
{
    // The card's templates take their places from this header rectangle: the title runs from 4 to
    // 24 below its top, town and date share the line from 28 to 44, and the text starts at the
    // header's lower edge. The four tabs stand in two places: unread and trade routes at x 20,
    // read and pirates at x 150, so one pair at a time is meant to show.
    const SRect& size = kRollHeader;
    std::vector<SScreenDrawable> children = {
        Picture("NR_Back", {0, 0, kRollWidth, kRollHeight}, ELook::Panel),
        Text("Nachrichten_Caption", {30, 6, 400, 22}, -1, 16), UnreadTab(),
        CheckButton("S0000_Nachrichten_Btn_Gelesen", {150, 34, 120, 26}, kRollReadTab, 13),
        CheckButton("S0000_Nachrichten_Btn_Handelsrouten", {20, 34, 120, 26}, kRollRoutesTab, 13),
        CheckButton("S0000_Nachrichten_Btn_Vendral", {150, 34, 120, 26}, kRollPiratesTab, 13),
        Picture("NR_Fenster", kRollWindow, ELook::Field),
        Plain("CDrawable", "S0000_Nachrichten_Window_Size_Helper", kRollWindow),
        VerticalSlider("S0000_Nachrichten_Slider", kRollSlider, 10),
        Text("S0000_Nachrichten_Nothing_Text", {kRollWindow.x + 20, kRollWindow.y + 20, 400, 20}, -1, 13),
        // The card's templates, hidden below the window.
        Plain("CDrawable", "S0000_Nachrichten_Ueberschrift_Size_Tmpl", size),
        Text("S0000_Nachrichten_Ueberschrift_Tmpl", {size.x, size.y + 4, size.width, 20}, -1, 16),
        Text("S0000_Nachrichten_Stadt_Tmpl", {size.x + 10, size.y + 28, 200, 16}, -1, 12),
        Text("S0000_Nachrichten_Datum_Tmpl", {size.x + 220, size.y + 28, 180, 16}, -1, 12, kLogbookInk, 1),
        RichText("S0000_Nachrichten_Text_Tmpl", {size.x, size.y + size.height, size.width, 40}, -1, 12),
        Button("S0000_Nachrichten_Muelleimer_Tmpl", {size.x, size.y + 70, 24, 24}, kRollTrash, 12),
        Picture("Nachrichten_Symbol_Tmpl", {size.x + 30, size.y + 70, 64, 64}, "scripts\\menu\\Log_Default.anim"),
        Picture("Nachrichten_Trennbalken_Tmpl", {size.x + 100, size.y + 70, 300, 4}, ELook::Frame)};
    // The button templates are 100 pixels apart, starting 100 right of the header's left edge, and
    // their names end in 01 to 03.
    for (int i = 1; i <= 3; ++i)
        children.push_back(Button(LogbookName("S0000_Nachrichten_Button_Tmpl_%02d", i),
                                  {size.x + 100 * i, size.y + 80, kRollButtonWidth, 24}, -1, 12));
    // Hiding goes by name, so this loop must run after the buttons above are added. A new template
    // whose name holds neither "Tmpl" nor "Helper" would stay visible, and a control meant to be
    // seen must not have either in its name.
    for (SScreenDrawable& child : children)
        if (child.windowName.find("Tmpl") != std::string::npos || child.windowName.find("Helper") != std::string::npos)
            child.flags = 1;
    return {"Nachrichten_Rolle_800x600.screen",
            Screen("Nachrichten_Rolle", kRollWidth, kRollHeight, std::move(children))};
}

SScreenLayout LogbookPopulation()
{
    // The note follows the diagram in the list because it has to cover it. The key's four rows
    // below run from 310 to 396 and so just clear the buttons at 400.
    std::vector<SScreenDrawable> children = {
        Picture("LE_Back", {0, 0, 540, 440}, ELook::Panel),
        Text("S0000_LB_Einwohnerzahl_Ueberschrift", {20, 10, 500, 24}, -1, 16, kLogbookInk, 2),
        // The diagram writes its scale's numbers left of itself: room for five digits there.
        Plain("CStormhelmDiagramm", "S0000_LB_Einwohnerzahl_Diagramm", {56, 40, 400, 260}),
        // While it shows, the note covers the diagram's empty grid with the page's colour.
        FilledText("S0000_LB_Einwohnerzahl_Keine_Daten_Txt", {76, 48, 380, 240}, LogbookPageColour(), kPopulationNoData,
                   13, kLogbookInk, 2),
        CheckButton("S0000_LB_Einwohnerzahl_12Monate_Btn", {40, 400, 200, 26}, kPopulationMonths, 13),
        CheckButton("S0000_LB_Einwohnerzahl_Spielbeginn_Btn", {300, 400, 200, 26}, kPopulationYears, 13)};
    for (int i = 0; i < 4; ++i)
    {
        // The key: a swatch of the nation's curve, framed, before its name.
        const int y = 310 + 22 * i;
        // Boxes without a text, each with an ink that would stand out on it.
        const std::uint32_t swatch = kMarkerColours[static_cast<std::size_t>(i)];
        // The frame is a black box of 20 by 14, and the colour box of 18 by 12 goes on it one
        // pixel further in, which leaves a rim of one pixel. Added the other way round, the frame
        // would hide the colour.
        children.push_back(FilledText(LogbookName("S0000_LB_Einwohnerzahl_Farbrahmen_%02d", i + 1), {20, y + 3, 20, 14},
                                      kLogbookInk, -1, 12, kLogbookWhite));
        children.push_back(FilledText(LogbookName("S0000_LB_Einwohnerzahl_Farbe_%02d", i + 1), {21, y + 4, 18, 12},
                                      swatch, -1, 12, i == 1 ? kLogbookWhite : kLogbookInk));
        children.push_back(
            Text(LogbookName("S0000_LB_Einwohnerzahl_Nation_%02d_Name", i + 1), {48, y, 222, 20}, -1, 13));
        // These names count from 00, while the frame, colour and name of the same row count from
        // 01: the first row pairs Nation_01_Name with Einwohner_Txt_00.
        children.push_back(Text(LogbookName("S0000_LB_Einwohnerzahl_Einwohner_Txt_%02d", i),
                                {280, 310 + 22 * i, 140, 20}, -1, 13, kLogbookInk, 1));
    }
    return {"LOGBUCH_EINWOHNERZAHL_800x600.screen", Screen("Logbuch_Einwohnerzahl", 540, 440, std::move(children))};
}

SScreenLayout LogbookOverview()
{
    // The map shows the whole Caribbean: the picture of the chart's land, all of it over the map's rectangle.
    SStaticImgRecord picture;
    // The rectangle's right and bottom are the map's own width and height, so the record and the
    // drawable must keep using the same constant.
    picture.image = kOverviewPicture;
    picture.right = kOverviewMap.width;
    picture.bottom = kOverviewMap.height;
    SScreenDrawable map = Plain("CStaticImg", "KK_Karte", kOverviewMap);
    map.ownData = WriteStaticImgRecord(picture);
    std::vector<SScreenDrawable> children = {map,
                                             RichText("KK_ToolTipLayout", {20, 20, 220, 40}, -1, 12, kLogbookWhite)};
    // Five hidden marker templates, all at 0, 0: numbers 01 to 04 have the nations' colours and 05
    // the colour for towns not visited yet, in the order that the key below uses.
    for (int n = 0; n < 5; ++n)
    {
        SScreenDrawable marker =
            FilledText(LogbookName("KK_TmplBtn_%02i", n + 1), {0, 0, kMarkerSize, kMarkerSize},
                       kMarkerColours[static_cast<std::size_t>(n)], -1, 12, n == 1 ? kLogbookWhite : kLogbookInk);
        marker.flags = 1;
        children.push_back(marker);
    }
    // The markers' key in the map's foot, over the land below the southern towns: each nation's colour, then the
    // towns not visited yet, in two columns.
    const std::int32_t keyTop = kOverviewMap.height - 8 - 3 * 14 - 6;
    // The key is 3 rows of 14 plus 6, so 48 high, and starts 56 above the map's foot, which leaves
    // 8 pixels below it.
    children.push_back(Picture("KK_Legende", {8, keyTop, 232, 3 * 14 + 6}, ELook::Panel));
    for (int n = 0; n < 5; ++n)
    {
        // Three entries fill the first column and two the second. For n = 4, n / 3 = 1 gives x 112
        // and n % 3 = 1 gives the second row, 17 below the key's top.
        const std::int32_t x = 112 * (n / 3);
        const std::int32_t y = keyTop + 3 + 14 * (n % 3);
        const std::uint32_t colour = kMarkerColours[static_cast<std::size_t>(n)];
        children.push_back(FilledText(LogbookName("KK_Legende_Rahmen_%02i", n + 1), {x + 13, y + 1, 12, 12},
                                      kLogbookInk, -1, 12, kLogbookWhite));
        children.push_back(FilledText(LogbookName("KK_Legende_Farbe_%02i", n + 1), {x + 14, y + 2, 10, 10}, colour, -1,
                                      12, n == 1 ? kLogbookWhite : kLogbookInk));
        // Entries 0 to 3 take the nations' names, which follow one another from
        // kLogbookNationNames, and entry 4 the text for towns not visited.
        children.push_back(Text(LogbookName("KK_Legende_Text_%02i", n + 1), {x + 30, y, n < 3 ? 80 : 124, 14},
                                n < 4 ? kLogbookNationNames + n : kLogbookUnvisited, 12));
    }
    return {"LOGBUCH_KARIBIKUEBERSICHT_800x600.screen",
            Screen("Logbuch_KaribikUebersicht", kOverviewMap.width, kOverviewMap.height, std::move(children))};
}

SScreenLayout LogbookPersonal()
{
    std::vector<SScreenDrawable> children = {Picture("LP_Back", {0, 0, 540, 460}, ELook::Panel)};
    const char* const rows[] = {"LP_Name",      "LP_Rang",     "LP_Ruf",          "LP_Ehefrau",
                                "LP_Missionen", "LP_Versenkt", "LP_VendralWesch", "LP_Annektionen"};
    // Each field beside the label that says what it counts; the labels leave the page's corner to its colour. A row
    // of several numbers says in its tooltip what each of them counts.
    std::map<int, std::int32_t> tips = {{5, LogbookTexts::kPersonalShipsTip},
                                        {6, LogbookTexts::kPersonalPiratesTip},
                                        {7, LogbookTexts::kPersonalTownsTip}};
    // The index ties three things together: rows[i], the label text kPersonalLabels + i and the
    // keys in tips. A row put in between shifts the tips as well. The last row ends at 188, above
    // the headings at 194.
    for (int i = 0; i < 8; ++i)
    {
        SScreenDrawable label = Text(LogbookName("LP_Label_%02i", i + 1), {24, 14 + 22 * i, 126, 20},
                                     LogbookTexts::kPersonalLabels + i, 13);
        SScreenDrawable field = Text(rows[i], {160, 14 + 22 * i, i == 0 ? kPersonalNameWidth : 260, 20}, -1, 13);
        // The check comes first because tips[i] would add an entry of 0 for a row without a tip.
        // Label and field get the same tip, so it shows over either, and it has to be set before
        // both are moved away below.
        if (tips.count(i))
            label.tooltipId = field.tooltipId = static_cast<std::uint32_t>(tips[i]);
        children.push_back(std::move(label));
        children.push_back(std::move(field));
    }
    children.push_back(Text("LP_Label_Kriege", {160, 194, 190, 16}, LogbookTexts::kPersonalWars, 12));
    children.push_back(Text("LP_Label_Kaper", {360, 194, 170, 16}, LogbookTexts::kPersonalLetters, 12));
    // Under each nation's name the player's standing with it.
    for (int n = 1; n <= 4; ++n)
    {
        // The nations count from 1, for their names, so both the place and the text id subtract 1:
        // n = 4 gives y 334 and the text kLogbookNationNames + 3. That row ends at 372, two pixels
        // above the towns.
        const int y = 214 + 40 * (n - 1);
        children.push_back(Text(LogbookName("LP_Nation_%02i", n), {20, y, 130, 18}, kLogbookNationNames + n - 1, 12));
        children.push_back(Text(LogbookName("LP_Verhaeltnis_%02i", n), {20, y + 18, 130, 20}, -1, 12));
        children.push_back(RichText(LogbookName("LP_Nation_Kriege_%02i", n), {160, y, 190, 36}, -1, 12));
        children.push_back(RichText(LogbookName("LP_Nation_Kaper_%02i", n), {360, y, 170, 36}, -1, 12));
    }
    children.push_back(Text("LP_Label_Staedte", {20, 374, 130, 16}, LogbookTexts::kPersonalTowns, 12));
    for (int i = 1; i <= 5; ++i)
    {
        // Five lines of 16 from 374 end at 454, inside the page's 460. Each line pairs a town with
        // its number of inhabitants at the same height.
        const int y = 374 + 16 * (i - 1);
        children.push_back(Text(LogbookName("LP_GroessteStadt_%02i", i), {160, y, 190, 16}, -1, 12));
        children.push_back(
            Text(LogbookName("LP_GroessteStadt_Einwohner_%02i", i), {360, y, 100, 16}, -1, 12, kLogbookInk, 1));
    }
    return {"logbuch_persoenliches_800x600.screen", Screen("Logbuch_Persoenliches", 540, 460, std::move(children))};
}

SScreenLayout LogbookWealth()
{
    std::vector<SScreenDrawable> children = {Picture("LV_Back", {0, 0, 540, 400}, ELook::Panel)};
    // Amount i stands under label i, so this order has to match the order of the texts from
    // kWealthLabels on.
    const char* const amounts[] = {"LV_AktuelleBeute", "LV_MatrosenAnteil", "LV_EigenerAnteil", "LV_Privatvermoegen"};
    // Each amount under the label that names it.
    for (int i = 0; i < 4; ++i)
    {
        // The pairs are packed without a gap: label 0 runs from 22 to 38, its amount from 40 to
        // 62, and label 1 starts at 62.
        children.push_back(
            Text(LogbookName("LV_Label_%02i", i + 1), {24, 22 + 40 * i, 176, 16}, LogbookTexts::kWealthLabels + i, 12));
        children.push_back(Text(amounts[i], {20, 40 + 40 * i, 180, 22}, -1, 13, kLogbookInk, 1));
    }
    // Unlike the map's record, this one leaves image at its default and sets just the size, again
    // from the constant that places the drawable.
    SStaticImgRecord picture;
    picture.right = kWealthPicture.width;
    picture.bottom = kWealthPicture.height;
    SScreenDrawable image = Plain("CStaticImg", "LV_Image", kWealthPicture);
    image.ownData = WriteStaticImgRecord(picture);
    children.push_back(image);
    return {"logbuch_vermoegen_800x600.screen", Screen("Logbuch_Vermoegen", 540, 400, std::move(children))};
}

SScreenLayout LogbookTreasureMap()
{
    // From the top down, the headline ends at 34, the map takes 40 to 360, the line about the
    // place 370 to 390 and the button 400 to 428.
    std::vector<SScreenDrawable> children = {
        Picture("TM_Back", {0, 0, 540, 440}, ELook::Panel),
        Text("S0000_TreasureMap_Headline", {20, 10, 500, 24}, -1, 16, kLogbookInk, 2),
        Text("S0000_TreasureMap_NoMaps_Text", {30, 200, 480, 20}, kTreasureNoMaps, 13, kLogbookInk, 2),
        Plain("CTreasureMap", "S0000_TreasureMap_Map", {70, 40, 400, 320}),
        Text("KSK_SchatzLokalisation", {20, 370, 500, 20}, -1, 13, kLogbookInk, 2),
        Button("S0000_TreasureMap_Next_Btn", {380, 400, 140, 28}, kTreasureNext, 13)};
    return {"TREASURE_MAP_800x600.screen", Screen("Treasure_Map", 540, 440, std::move(children))};
}

// A small graphic of the mark-up: one picture over the whole screen.
SScreenLayout LogbookGraphic(const std::string& name, const std::string& animation, const SPictureSize& size)
{
    // One name serves three times: "INTEXT_KANONE" gives the file INTEXT_KANONE_800x600.screen,
    // the root INTEXT_KANONE and the picture INTEXT_KANONE_Bild. The mark-up refers to a graphic
    // by its file name, so renaming one breaks the texts that use it.
    return {name + "_800x600.screen", Screen(name, size.width, size.height,
                                             {Picture(name + "_Bild", {0, 0, size.width, size.height}, animation)})};
}
} // namespace

std::vector<SScreenLayout> LogbookScreens()
{
    // Six pages and two icons come first, and the loop below adds 15 wares, 23 layouts together.
    // The ware's number goes into both the name and WareAnimation, so INTEXT_SCREEN_WARE_00 to
    // INTEXT_SCREEN_WARE_14 stay tied to their pictures.
    std::vector<SScreenLayout> screens = {LogbookRoll(),
                                          LogbookPopulation(),
                                          LogbookOverview(),
                                          LogbookPersonal(),
                                          LogbookWealth(),
                                          LogbookTreasureMap(),
                                          LogbookGraphic("INTEXT_EINWOHNER", IconAnimation(EIcon::People), kIconSize),
                                          LogbookGraphic("INTEXT_KANONE", IconAnimation(EIcon::Cannon), kIconSize)};
    // The wares a town makes, by the bits of its production.
    for (int ware = 0; ware < 15; ++ware)
        screens.push_back(LogbookGraphic(LogbookName("INTEXT_SCREEN_WARE_%02i", ware), WareAnimation(ware), {20, 20}));
    return screens;
}
} // namespace NSampleWorld
