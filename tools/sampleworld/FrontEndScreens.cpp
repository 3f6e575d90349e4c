/*
 * Builds the sample world's menus, dialogs and ship overlays as plain data. A screen builder fills
 * a vector of drawables with fixed places, wraps it in Screen and returns it with a file name as
 * an SScreenLayout; FrontEndScreens gathers these and appends what OverlayScreens gives. Filled,
 * ChoiceList, Backdrop and SaveList make single controls for the builders, and the two list
 * helpers also pack a list record into the control's own data. The functions here keep no state
 * between calls, so the builders can run in any order. Within a screen the order of the children
 * matters, as a later child lies over an earlier one.
 */
#include "SampleScreens.h"

#include "ControlRecords.h"

#include <string>
#include <utility>

namespace NSampleWorld
{
namespace
{
using namespace NLayout;

// A text box with a background colour of its own, as the list rows and the credits' box have.
SScreenDrawable Filled(const std::string& name, const SRect& rect, std::uint32_t background, std::int32_t textId = -1,
                       std::uint32_t colour = 0xFF000000u, std::int32_t alignment = 0)
{
    // The 13 is fixed here, so a box that needs another value in that place has to call FilledText
    // itself. A textId of -1, the default, gives the box no text id in the layout, and the default
    // ink is opaque black.
    return FilledText(name, rect, background, textId, 13, colour, alignment);
}

// A list of one column whose template rows 0, 1 and 2 are the normal, the selected and the locked row.
SScreenDrawable ChoiceList(const std::string& name, const SRect& rect)
{
    SListBoxRecord list;
    list.columns = 1;
    list.rows = 3;
    // The template row is the index, so the order of these colours is what makes row 0 the normal,
    // row 1 the selected and row 2 the locked one. The array needs as many entries as list.rows.
    const std::uint32_t backgrounds[] = {FrontEndColours::kRowNormal, FrontEndColours::kRowSelected,
                                         FrontEndColours::kRowLocked};
    // For "EM_Nation", 220 wide, this makes EM_Nation_Row0, EM_Nation_Row1 and EM_Nation_Row2,
    // each 220 by 24. They stand at 0, 0 alike and are told apart by the row number stored beside
    // them.
    for (std::int32_t row = 0; row < 3; ++row)
        list.templates.push_back(
            {0, row, Filled(name + "_Row" + std::to_string(row), {0, 0, rect.width, 24}, backgrounds[row])});
    SScreenDrawable drawable = Plain("CListBox", name, rect);
    // The record is written once its templates are in place; a change to the list after this line
    // would not reach the drawable.
    drawable.ownData = WriteListBoxRecord(list, ScreenFormatNewest, name);
    return drawable;
}

SScreenDrawable Backdrop(const std::string& name)
{
    // This covers the whole 800 by 600 page, so it belongs first among a screen's children.
    // Further back in the list it would lie over the controls before it.
    return Picture(name, {0, 0, 800, 600}, ELook::Panel);
}

SScreenLayout MainMenu()
{
    std::vector<SScreenDrawable> children = {Backdrop("HM_Back"),
                                             Plain("CColorGradient", "HM_Balken_left", {0, 0, 160, 600}),
                                             Plain("CColorGradient", "HM_Balken_right", {640, 0, 160, 600})};
    // The place in this array decides both the button's position and its caption, since button i
    // takes the text kTitleButtons + i. A button added or moved here needs the same change in the
    // order of the texts, and the loop's count of 6 must follow.
    const char* const buttons[] = {"HM_BT_LADEN",   "HM_BT_SinglePlayer", "HM_BT_Optionen",
                                   "HM_BT_Credits", "HM_BT_Ruhm",         "HM_BT_Quit"};
    // The rows are 60 apart: button 0 starts at y 140 and button 5 at 440, so the last one ends at
    // 484, well above the version line at 570.
    for (std::int32_t i = 0; i < 6; ++i)
        children.push_back(TextButton(buttons[i], {280, 140 + 60 * i, 240, 44}, FrontEndTexts::kTitleButtons + i, 16));
    children.push_back(Text("HM_VERSION", {560, 570, 230, 20}, -1, 12, 0xFF000000u, 1));
    return {"hauptmenu_800x600.screen", Screen("Hauptmenu", 800, 600, std::move(children))};
}

SScreenLayout Credits()
{
    // The filled box spans 200 to 600 across and 100 to 480 down, and the two pictures and the
    // text lie inside it, so they must follow it in the list. Each picture keeps 40 pixels from
    // its side of the box: 240 - 200 on the left, 600 - 560 on the right.
    return {"Credits_800x600.screen",
            Screen("Credits", 800, 600,
                   {Backdrop("CR_Back"), Filled("CR_ScrollBox_New", {200, 100, 400, 380}, 0xC0FFF8E0u),
                    Plain("CDynamicImg", "CRS_Image1", {240, 200, 100, 100}),
                    Plain("CDynamicImg", "CRS_Image2", {460, 200, 100, 100}),
                    Text("CRS_Text", {220, 330, 360, 24}, FrontEndTexts::kCreditsLogoText, 16, 0xFF000000u, 2),
                    Button("CR_Zurueck", {340, 520, 120, 32}, 5112, 13)})};
}

SScreenLayout CreditsPage()
{
    // The page is as long as its text: line i starts at 40 * i and is 24 high, so ten lines would
    // give a page 400 high whose last line ends at 384. Its width of 380 stays within the 400 of
    // the box in Credits. A count of 0 would leave a page without children and with a height of 0.
    std::vector<SScreenDrawable> lines;
    for (std::int32_t i = 0; i < FrontEndTexts::kCreditLineCount; ++i)
        lines.push_back(Text("CRS_Line" + std::to_string(i), {0, 40 * i, 380, 24}, FrontEndTexts::kCreditLines + i, 16,
                             0xFF000000u, 2));
    return {"CREDITSCROLLER_800x600.screen",
            Screen("CreditsPage", 380, 40 * FrontEndTexts::kCreditLineCount, std::move(lines))};
}

SScreenLayout ScenarioAndNation()
{
    // Both fields are pushed before the mark-up texts on them, which are inset by 10 on each side:
    // 300, 60, 460, 300 becomes 310, 70, 440, 280. The goal's label fits tightly, from 362 to 380,
    // between the description field's end at 360 and the goal field's top. EM_WeiterDisabled and
    // EM_Weiter share one place and one caption, so the two are meant to take turns; move them
    // together.
    return {
        "MenuPublicSpielEinstellungen_800x600.screen",
        Screen("PublicSettings", 800, 600,
               {Backdrop("EM_Back"), Text("EM_Szenario_Label", {40, 36, 220, 20}, LabelTexts::kScenario, 13),
                ChoiceList("EM_AvailSzenarios", {40, 60, 220, 110}),
                Text("EM_Nation_Label", {40, 176, 220, 20}, LabelTexts::kNation, 13),
                ChoiceList("EM_Nation", {40, 200, 220, 110}),
                Text("EM_Schwierigkeit_Label", {40, 320, 220, 20}, LabelTexts::kDifficulty, 13),
                Text("EM_Beschreibung_Label", {300, 36, 460, 20}, LabelTexts::kDescription, 13),
                Text("EM_Spielziel_Label", {300, 362, 460, 18}, LabelTexts::kGoal, 13),
                Picture("EM_DescField", {300, 60, 460, 300}, ELook::Field),
                RichText("EM_SzenarioDesc", {310, 70, 440, 280}),
                Picture("EM_GoalField", {300, 380, 460, 80}, ELook::Field),
                RichText("EM_Spielziel", {310, 390, 440, 60}), RichText("EM_Schwierigkeitsgrad", {40, 340, 220, 40}),
                Button("EM_Zurueck", {40, 530, 140, 36}, 5112, 13),
                Button("EM_WeiterDisabled", {620, 530, 140, 36}, 5113, 13),
                Button("EM_Weiter", {620, 530, 140, 36}, 5113, 13)})};
}

SScreenLayout PlayerSettings()
{
    // An edit box here has no field of its own: a Picture with the same rectangle goes in just
    // before it, and the two must be moved together. PM_DynImg and PM_DynImg2 also share a place,
    // 10 pixels inside the 84 wide frame. That frame, from 530 to 614, keeps 30 pixels to the step
    // button on either side, and the label above spans 460 to 684, the outer edges of those
    // buttons.
    return {"PrivateSpielEinstellungen_800x600.screen",
            Screen("PrivateSettings", 800, 600,
                   {Backdrop("PM_Back"),
                    Text("PM_Vorname_Label", {60, 58, 300, 20}, LabelTexts::kFirstName, 13),
                    Text("PM_Nachname_Label", {60, 118, 300, 20}, LabelTexts::kFamilyName, 13),
                    Text("PM_Eigenschaft_Label", {60, 198, 300, 20}, LabelTexts::kAttribute, 13),
                    Text("PM_Logo_Label", {460, 76, 224, 20}, LabelTexts::kLogo, 13, 0xFF000000u, 2),
                    Picture("PM_VornameField", {60, 80, 300, 28}, ELook::Field),
                    Edit("PM_VornameEdit", {60, 80, 300, 28}, 16),
                    Picture("PM_NachnameField", {60, 140, 300, 28}, ELook::Field),
                    Edit("PM_NachnameEdit", {60, 140, 300, 28}, 16),
                    Button("PM_EigenschaftDec", {60, 220, 40, 28}, CaptionTexts::kPrevious, 13),
                    Text("PM_AkEigenschaft", {110, 222, 200, 24}, -1, 16, 0xFF000000u, 2),
                    Button("PM_EigenschaftInc", {320, 220, 40, 28}, CaptionTexts::kNext, 13),
                    RichText("PM_EigenschaftBeschreibung", {60, 270, 300, 120}),
                    Button("PM_FlaggeDec", {460, 130, 40, 28}, CaptionTexts::kPrevious, 13),
                    Picture("PM_LogoFrame", {530, 100, 84, 84}, ELook::Frame),
                    Plain("CDynamicImg", "PM_DynImg", {540, 110, 64, 64}),
                    Plain("CDynamicImg", "PM_DynImg2", {540, 110, 64, 64}),
                    Button("PM_FlaggeInc", {644, 130, 40, 28}, CaptionTexts::kNext, 13),
                    Button("PM_Zurueck", {40, 530, 140, 36}, 5112, 13),
                    Button("PM_Weiter", {620, 530, 140, 36}, 5113, 13)})};
}

SScreenLayout GameStart()
{
    // The corner is written out while the size comes from a constant: 336 and 236 centre the wheel
    // on the 800 by 600 page just when kWheelSize is 128, as 2 * 336 + 128 = 800 and 2 * 236 + 128
    // = 600. Another size needs another corner.
    return {"GAMESTART_800x600.screen",
            Screen("GameStart", 800, 600,
                   {Backdrop("GS_Back"), Picture("GS_Steruerad", {336, 236, kWheelSize, kWheelSize}, kWheelAnimation),
                    Text("GS_Text", {200, 380, 400, 24}, LabelTexts::kWorldInTheMaking, 16, 0xFF000000u, 2)})};
}

SScreenLayout DemoEnd()
{
    // The button carries caption 5112, the same text id as the back buttons of the other screens,
    // and stands where the credits have theirs.
    return {"DEMO_ABSCHLUSS_SCREEN_800x600.screen",
            Screen("DemoEnd", 800, 600, {Backdrop("DE_Back"), Button("ESC_Button", {340, 520, 120, 32}, 5112, 13)})};
}
// The game end: the verdict, the house's balance in five output texts and the money box, and the one button.
SScreenLayout GameEnd()
{
    // The verdict's text id is -1 because its wording depends on how the game ended, which the
    // layout cannot know.
    std::vector<SScreenDrawable> children = {Backdrop("SE_Back"),
                                             Text("SE_ZielErreicht", {100, 60, 600, 40}, -1, 16, 0xFF000000u, 2),
                                             Picture("SE_Field", {160, 130, 480, 320}, ELook::Field)};
    // One label per row, from the top down; the output in the same row is chosen by the outputs
    // table below, so a label moved here needs its output moved there.
    const std::int32_t labels[] = {FrontEndTexts::kGameEndLabels,     FrontEndTexts::kGameEndLabels + 1,
                                   FrontEndTexts::kGameEndLabels + 2, FrontEndTexts::kGameEndLabels + 3,
                                   FrontEndTexts::kGameEndLabels + 4, FrontEndTexts::kGameEndLabels + 5};
    for (std::int32_t i = 0; i < 6; ++i)
        children.push_back(Text("SE_Label_" + std::to_string(i), {180, 150 + 48 * i, 220, 24}, labels[i], 13));
    // Rank, wealth, goals, class-2 attacks, reports, found: the rows' order on the page.
    const std::int32_t outputs[] = {1, 0, 2, 3, 4, 5};
    // The index i gives the row and outputs[i] the control: row 0 holds SE_Out_01, row 1 at y 198
    // holds SE_Wealthy, and rows 2 to 5 hold SE_Out_02 to SE_Out_05. There is therefore no
    // SE_Out_00. The last row ends at 414, inside the field that reaches to 450.
    for (std::int32_t i = 0; i < 6; ++i)
    {
        // The mark-up box sets its line from the top: a few pixels down it stands on the labels' line.
        if (outputs[i] == 0)
            children.push_back(RichText("SE_Wealthy", {420, 155 + 48 * i, 200, 24}, -1, 13));
        else
            children.push_back(Text("SE_Out_0" + std::to_string(outputs[i]), {420, 150 + 48 * i, 200, 24}, -1, 13));
    }
    children.push_back(Button("SE_Weiter", {320, 500, 160, 36}, -1, 13));
    return {"Spielende_800x600.screen", Screen("Spielende", 800, 600, std::move(children))};
}

// The hall of fame: a heading per column and ten rows of four text boxes.
SScreenLayout HallOfFameScreen()
{
    std::vector<SScreenDrawable> children = {Backdrop("RH_Back"),
                                             Picture("RH_Field", {60, 70, 680, 430}, ELook::Field)};
    // Just x and width are read from these rectangles, for the headings and for the rows alike,
    // which keeps a heading over its column. The heights and the y values in use are written in
    // the loops.
    const SRect columns[] = {{80, 0, 300, 30}, {400, 0, 120, 30}, {530, 0, 90, 30}, {630, 0, 90, 30}};
    const char* const patterns[] = {"RH_Name_Tmpl_", "RH_Punkte_Tmpl_", "RH_Annek_Tmpl_", "RH_Schiffe_Tmpl_"};
    // Column 0, the names, gets alignment 0 and the other three columns get 1, for the heading
    // here as for the boxes below, so both must change together.
    for (std::int32_t c = 0; c < 4; ++c)
        children.push_back(Text("RH_Head_" + std::to_string(c), {columns[c].x, 80, columns[c].width, 24},
                                FrontEndTexts::kHallOfFameHeadings + c, 16, 0xFF000000u, c == 0 ? 0 : 1));
    // Rows count from 1 because the number becomes part of the control's name and because 80 + 38
    // * row then leaves the headings' line free: row 1 starts at 118, below the headings' end at
    // 104, and row 10 ends at 492, inside the field's 500.
    for (std::int32_t row = 1; row <= 10; ++row)
        for (std::int32_t c = 0; c < 4; ++c)
        {
            // Two digits in each name: row 3 gives "03" and row 10 gives "10", so the first column
            // runs from RH_Name_Tmpl_01 to RH_Name_Tmpl_10.
            const std::string number = (row < 10 ? "0" : "") + std::to_string(row);
            // A background of 0 has no opacity, so the field behind the rows shows through. The
            // second column has an ink of its own.
            SScreenDrawable box = Filled(patterns[c] + number, {columns[c].x, 80 + 38 * row, columns[c].width, 32}, 0,
                                         -1, c == 1 ? 0xFF6A3A10u : 0xFF000000u, c == 0 ? 0 : 1);
            children.push_back(std::move(box));
        }
    children.push_back(Button("RH_Zurueck", {320, 530, 160, 36}, 5112, 13));
    return {"RUHMESHALLE_800x600.screen", Screen("Ruhmeshalle", 800, 600, std::move(children))};
}

// The options: a title bar and a navigation bar over the background, a row per setting with its two step
// buttons or its slider, the details button, and at the foot save, load, leave and back.
SScreenLayout OptionsScreen()
{
    // The background picture comes first, then the bars, and the caption after the bar it stands
    // on. The text ids count up from kOptionTexts: 0 is this caption, 1 to 3 the step rows, 4 to 8
    // the sliders, 9 the details button and 10 to 13 the foot. GraphicDetails goes on at 14, so a
    // text put in between shifts both screens.
    std::vector<SScreenDrawable> children = {
        Plain("CDynamicImg", "OP_Bg", {0, 0, 640, 400}), Picture("OP_CaptionBg", {0, 0, 640, 40}, ELook::Frame),
        Text("OP_Caption", {20, 8, 600, 24}, FrontEndTexts::kOptionTexts, 16, 0xFFF4F0E0u, 2),
        Picture("OP_NavBar", {0, 340, 640, 60}, ELook::Frame)};
    // One entry is one row: its label and, from left to right, the button back, the value and the
    // button forward. The row's index also picks the label's text.
    const struct
    {
        const char* label;
        const char* dec;
        const char* value;
        const char* inc;
    } toggles[] = {{"OP_LabelRes", "OP_AuflDec", "OP_AkRes", "OP_AuflInc"},
                   {"OP_LabelTooltips", "OP_TooltipsDec", "OP_AkTooltips", "OP_TooltipsInc"},
                   {"OP_LabelAutoSave", "OP_AutosaveDec", "OP_AkAutoSave", "OP_AutosaveInc"}};
    for (std::int32_t i = 0; i < 3; ++i)
    {
        const std::int32_t y = 50 + 36 * i;
        children.push_back(Text(toggles[i].label, {40, y, 200, 28}, FrontEndTexts::kOptionTexts + 1 + i, 13));
        children.push_back(Button(toggles[i].dec, {300, y, 28, 28}, CaptionTexts::kPrevious, 13));
        // The field takes the value's name with "Field" added, such as OP_AkResField, and goes in
        // before the value so that the value lies on it. The std::string is needed, as two
        // character pointers cannot be added.
        children.push_back(Picture(std::string(toggles[i].value) + "Field", {336, y, 200, 28}, ELook::Field));
        children.push_back(Text(toggles[i].value, {336, y, 200, 28}, -1, 13, 0xFF000000u, 2));
        children.push_back(Button(toggles[i].inc, {544, y, 28, 28}, CaptionTexts::kNext, 13));
    }
    const std::pair<const char*, std::int32_t> sliders[] = {{"OP_SliderGrafik", 2},
                                                            {"OP_SliderMusik", 9},
                                                            {"OP_SliderSound", 9},
                                                            {"OP_SliderVideos", 9},
                                                            {"OP_SliderSpiel", 2}};
    // The sliders go on below the step rows, which end at 122 + 28 = 150: slider 0 starts its row
    // at 160 and slider 4 at 296, ending at 324 before the bar at 340.
    for (std::int32_t i = 0; i < 5; ++i)
    {
        const std::int32_t y = 160 + 34 * i;
        children.push_back(Text(std::string("OP_Label") + std::to_string(i), {40, y, 200, 28},
                                FrontEndTexts::kOptionTexts + 4 + i, 13));
        // Four pixels down centres the slider, 20 high, on its label's row of 28.
        children.push_back(Slider(sliders[i].first, {300, y + 4, 272, 20}, sliders[i].second));
    }
    children.push_back(Button("OP_Details", {580, 160, 50, 28}, FrontEndTexts::kOptionTexts + 9, 12));
    children.push_back(Button("OP_Speichern", {20, 354, 140, 32}, FrontEndTexts::kOptionTexts + 10, 13));
    children.push_back(Button("OP_Laden", {170, 354, 140, 32}, FrontEndTexts::kOptionTexts + 11, 13));
    children.push_back(Button("OP_Beenden", {330, 354, 140, 32}, FrontEndTexts::kOptionTexts + 12, 13));
    children.push_back(Button("OP_Back", {480, 354, 140, 32}, FrontEndTexts::kOptionTexts + 13, 13));
    return {"OPTIONENSCREEN_800x600.screen", Screen("Optionen", 640, 400, std::move(children))};
}

// The details panel, which slides out below the options.
SScreenLayout GraphicDetails()
{
    std::vector<SScreenDrawable> children = {Picture("GD_Back", {0, 0, 640, 100}, ELook::Panel)};
    const char* const sliders[] = {"GD_SliderWasserDetails", "GD_SliderPartikelDetails", "GD_SliderSchiffDetails"};
    for (std::int32_t i = 0; i < 3; ++i)
    {
        // Three rows fit the panel's 100 pixels: they start at 6, 36 and 66, and the last ends at
        // 90, where the close button ends too.
        const std::int32_t y = 6 + 30 * i;
        children.push_back(Text(std::string("GD_Label") + std::to_string(i), {40, y, 200, 24},
                                FrontEndTexts::kOptionTexts + 14 + i, 13));
        children.push_back(Slider(sliders[i], {300, y + 2, 240, 20}, 2));
    }
    children.push_back(Button("GD_Close", {560, 62, 60, 28}, FrontEndTexts::kOptionTexts + 17, 12));
    SScreenDrawable root = Screen("GraphicDetails", 640, 100, std::move(children));
    // 400 is the height of the options screen, so the panel starts right at its lower edge. If
    // that screen's height changes, this must follow.
    root.y = 400;
    return {"GRAPHICDETAILS_800x600.screen", std::move(root)};
}

// A list of the load menu: three columns (name, date, time) whose template rows 0, 1 and 2 are the header, the
// normal and the selected row, and a vertical scroll bar at its right edge.
SScreenDrawable SaveList(const std::string& name, const SRect& rect)
{
    constexpr std::int32_t kBar = 20;
    // The name column takes what the bar and the two fixed columns leave: for a list 370 wide that
    // is 370 - 20 - 150 = 200, and 200 + 90 + 60 = 350 ends where the bar begins. The 150 is the
    // sum of the other two widths, and a list of 170 or less would leave the names no room.
    const std::int32_t widths[] = {rect.width - kBar - 150, 90, 60};
    SListBoxRecord list;
    list.columns = 3;
    list.rows = 3;
    // Row 0 is the header here, unlike in ChoiceList, where row 0 is the normal row. Both this
    // table and the inks below are indexed by that row.
    const std::uint32_t backgrounds[] = {FrontEndColours::kHeader, FrontEndColours::kRowNormal,
                                         FrontEndColours::kRowSelected};
    const std::uint32_t colours[] = {0xFFF4F0E0u, 0xFF000000u, 0xFFF4F0E0u};
    // Nine templates, named by row and then column: LM_SpielstandListe_T02 is the header over the
    // times. Header cells alone carry a text id, kLoadMenuTexts + 5 to + 7; the cells of the other
    // rows get -1.
    for (std::int32_t row = 0; row < 3; ++row)
        for (std::int32_t column = 0; column < 3; ++column)
            list.templates.push_back(
                {column, row,
                 Filled(name + "_T" + std::to_string(row) + std::to_string(column), {0, 0, widths[column], 24},
                        backgrounds[row], row == 0 ? FrontEndTexts::kLoadMenuTexts + 5 + column : -1, colours[row],
                        column == 0 ? 0 : 2)});
    list.verticalSlider.x = rect.width - kBar;
    list.verticalSlider.width = kBar;
    list.verticalSlider.height = rect.height;
    // A reference, not a copy: the settings below have to land in the list itself before it is
    // written.
    SSliderRecord& bar = list.verticalSliderRecord;
    bar.maximum = 1;
    // One line step is 24, the height of a template row, so a press of a step button moves the
    // list by one row. Change it together with the 24 in the templates.
    bar.lineStepForward = 24;
    bar.steps = 24;
    bar.flags = 8 | 2; // vertical, with its step buttons
    // The parts' places count from the bar's own corner. For a height of 300 the step buttons take
    // 0 to 20 and 280 to 300, and the track between them is 300 - 40 = 260 long; the drag part
    // starts at the track's top.
    bar.background = {0, kBar, kBar, rect.height - 2 * kBar};
    bar.decrease = {0, 0, kBar, kBar};
    bar.increase = {0, rect.height - kBar, kBar, kBar};
    bar.drag = {0, kBar, kBar, 30};
    bar.backgroundAnimation = LookAnimation(ELook::Field);
    // The position is the state's number in images: 0 disabled, 1 neutral, 2 pressed, 3 hover.
    // Reordering the looks would show the wrong picture for a state.
    const ELook looks[] = {ELook::ButtonDisabled, ELook::ButtonNeutral, ELook::ButtonPressed, ELook::ButtonHover};
    for (std::size_t state = 0; state < std::size(looks); ++state)
        for (SButtonRecord* part : {&bar.decreaseRecord, &bar.increaseRecord, &bar.dragRecord})
            part->images[state] = LookAnimation(looks[state]);
    SScreenDrawable drawable = Plain("CListBox", name, rect);
    drawable.ownData = WriteListBoxRecord(list, ScreenFormatNewest, name);
    return drawable;
}

// The load and save menu: the two lists (one shown by the mode), the description of the selected save beside
// them, the name field below and the delete, back and ready buttons at the foot.
SScreenLayout LoadSaveMenu()
{
    // Both lists have the same rectangle, as one of them shows at a time; keep their places equal.
    // They end at 390, which leaves 14 pixels before the description's field.
    std::vector<SScreenDrawable> children = {
        Picture("LM_Back", {0, 0, 640, 480}, ELook::Panel),
        Plain("CDynamicImg", "LM_Bg", {0, 0, 640, 480}),
        Picture("LM_CaptionBg", {0, 0, 640, 40}, ELook::Frame),
        Text("LM_Caption", {20, 8, 600, 24}, FrontEndTexts::kLoadMenuTexts + 1, 16, 0xFFF4F0E0u, 2),
        SaveList("LM_SpielstandListe", {20, 56, 370, 300}),
        SaveList("LM_SpielstandListeSave", {20, 56, 370, 300}),
        Picture("LM_DescField", {404, 56, 222, 300}, ELook::Field)};
    // The ten labels come from two runs of text ids, four from kLoadMenuTexts and six from
    // kLoadMenuLabels, so the ids cannot be counted from i as on the other screens.
    const std::int32_t labels[] = {FrontEndTexts::kLoadMenuTexts + 11, FrontEndTexts::kLoadMenuTexts + 12,
                                   FrontEndTexts::kLoadMenuTexts + 13, FrontEndTexts::kLoadMenuTexts + 14,
                                   FrontEndTexts::kLoadMenuLabels,     FrontEndTexts::kLoadMenuLabels + 1,
                                   FrontEndTexts::kLoadMenuLabels + 2, FrontEndTexts::kLoadMenuLabels + 3,
                                   FrontEndTexts::kLoadMenuLabels + 4, FrontEndTexts::kLoadMenuLabels + 5};
    for (std::int32_t i = 0; i < 10; ++i)
    {
        const std::int32_t y = 62 + 29 * i;
        children.push_back(Text("LM_Label_" + std::to_string(i), {410, y, 70, 24}, labels[i], 12));
        // The value starts 2 pixels after its label's end at 480 and reaches to 626, the field's
        // right edge. The row's index picks the control: 0 to 6 give the texts LM_SpielDesc_1 to
        // LM_SpielDesc_7, 7 and 8 the mark-up boxes LM_SpielDesc_8 and LM_SpielDesc_9, and 9 gives
        // LM_Ort. The test for 9 must stay first, because 9 also passes i >= 7.
        const SRect value{482, y, 144, 24};
        if (i == 9)
            children.push_back(Text("LM_Ort", value, -1, 12));
        else if (i >= 7)
            // The mark-up box sets its line from the top: a few pixels down it stands on the labels' line.
            children.push_back(
                RichText("LM_SpielDesc_" + std::to_string(i + 1), {value.x, y + 5, value.width, 24}, -1, 12));
        else
            children.push_back(Text("LM_SpielDesc_" + std::to_string(i + 1), value, -1, 12));
    }
    children.push_back(Picture("LM_SpielnameBG", {20, 370, 370, 30}, ELook::Field));
    children.push_back(Edit("LM_SpielName", {26, 370, 358, 30}, 13));
    children.push_back(Picture("LM_NavBar", {0, 420, 640, 60}, ELook::Frame));
    children.push_back(Button("LM_SpielLoeschen", {20, 434, 140, 32}, FrontEndTexts::kLoadMenuTexts + 2, 13));
    children.push_back(Button("LM_Zurueck", {330, 434, 140, 32}, 5112, 13));
    children.push_back(Button("LM_Bereit", {480, 434, 140, 32}, FrontEndTexts::kLoadMenuTexts + 3, 13));
    return {"SPIELSTANDLADENMENU_800x600.screen", Screen("SpielstandLaden", 640, 480, std::move(children))};
}

// The gold coin that the mark-up's "<g:INTEXT_GOLD_800x600.screen>" places after an amount.
SScreenLayout GoldCoin()
{
    // The screen has exactly the icon's size, so the coin brings no margin into the line of text.
    return {"INTEXT_GOLD_800x600.screen",
            Screen("IntextGold", kIconSize.width, kIconSize.height,
                   {Picture("IG_Coin", {0, 0, kIconSize.width, kIconSize.height}, IconAnimation(EIcon::Coin))})};
}

} // namespace

// The input-method screen each pass loads: the candidate list's template, which the edit boxes clone.
SScreenLayout InputMethodScreen()
{
    // This function stands outside the unnamed namespace but still finds the NLayout names,
    // because the using directive in there reaches the enclosing namespace. A height of 120 holds
    // five rows of 24.
    return {"System_IMEScreen_800x600.screen",
            Screen("System_IMEScreen", 800, 600, {ChoiceList("System_IMECandidateTemplate", {0, 0, 200, 120})})};
}

// The overlays above the 3D scenes' ships: a harbour's convoy or ship with its name, repair sign and selection
// arrow, and a battle ship with its cannons and sailors over a translucent field.
namespace
{
SScreenLayout HarbourOverlay(const char* file, const char* root, const char* name, const char* arrow,
                             const char* repair)
{
    // The sign lies in the name's band, centred at x 60 like the name and the arrow, so it has to
    // come after the name in the list to be seen over it.
    SScreenDrawable mending = Picture(repair, {52, 0, 16, 16}, ELook::ButtonPressed);
    // Shown only while the ship is mended.
    mending.flags = 1;
    // The flag has to be set before this move; afterwards mending no longer holds the drawable.
    std::vector<SScreenDrawable> children = {Filled(name, {10, 0, 100, 16}, 0xA0FFFFFFu, -1, 0xFF000000u, 2),
                                             std::move(mending), Picture(arrow, {54, 20, 12, 20}, ELook::ButtonHover)};
    return {file, Screen(root, 120, 40, std::move(children))};
}
} // namespace

std::vector<SScreenLayout> OverlayScreens()
{
    // The names are passed whole, as their spelling differs within one overlay ("Konvoiselektion"
    // beside "KonvoiSelektion") and cannot be built from the root's name. The five arguments share
    // a type, so the compiler will not notice two of them swapped: file, root, name, arrow,
    // repair.
    return {HarbourOverlay("KONVOISELEKTION_STADT_800x600.screen", "KonvoiSelektion_Stadt",
                           "S0000_Konvoiselektion_Stadt_Name_Txt", "S0000_Konvoiselektion_Stadt_Pfeil",
                           "S0000_KonvoiSelektion_Stadt_Reparatur_Icn"),
            HarbourOverlay("SCHIFFSSELEKTION_STADT_800x600.screen", "SchiffSelektion_Stadt",
                           "S0000_SchiffSelektion_Stadt_Name_Txt", "S0000_Schiffselektion_Stadt_Pfeil",
                           "S0000_Schiffselektion_Stadt_Reparatur_Icn"),
            {"SCHIFFSELEKTION_SEESCHLACHT_800x600.screen",
             Screen("SchiffSelektion_Seeschlacht", 80, 50,
                    {Filled("S0000_Schiffselektion_Seeschlacht_Text_BG", {0, 0, 80, 30}, 0x78FFFFFFu),
                     Filled("S0000_Schiffselektion_Eigen_Seeschlacht_Kanonen", {2, 0, 76, 15}, 0, -1, 0xFF000000u, 2),
                     Filled("S0000_Schiffselektion_Eigen_Seeschlacht_Matrosen", {2, 15, 76, 15}, 0, -1, 0xFF000000u, 2),
                     Picture("S0000_Schiffselektion_Eigen_Seeschlacht_Pfeil", {34, 32, 12, 18}, ELook::ButtonHover)})}};
}

namespace
{
using namespace NLayout;

// The game's key help, shown while F1 is held, and the pause screen's text.
SScreenLayout HelpScreen()
{
    std::vector<SScreenDrawable> children = {
        Picture("HI_Back", {0, 0, 520, 330}, ELook::Panel), Picture("HI_Field", {16, 48, 488, 266}, ELook::Field),
        Text("HI_Caption", {20, 12, 480, 24}, FrontEndTexts::kHelpLines, 16, 0xFF000000u, 2)};
    for (std::int32_t i = 1; i < 11; ++i)
        children.push_back(
            Text("HI_Line" + std::to_string(i), {32, 32 + 26 * i, 460, 20}, FrontEndTexts::kHelpLines + i, 13));
    return {"HILFE_800x600.screen", Screen("Hilfe", 520, 330, std::move(children))};
}

SScreenLayout PauseScreen()
{
    // The text is 24 high on a panel of 60, with 18 pixels above and below it.
    return {"PAUSE_SCREEN_800x600.screen",
            Screen("Pause", 400, 60,
                   {Picture("PA_Back", {0, 0, 400, 60}, ELook::Panel),
                    Text("PA_Text", {10, 18, 380, 24}, FrontEndTexts::kPauseText, 16, 0xFF000000u, 2)})};
}
} // namespace

std::vector<SScreenLayout> FrontEndScreens()
{
    // A new screen reaches the caller by being named in this list or in OverlayScreens; a builder
    // alone adds nothing.
    std::vector<SScreenLayout> layouts = {MainMenu(),         Credits(),           CreditsPage(), ScenarioAndNation(),
                                          PlayerSettings(),   GameStart(),         DemoEnd(),     OptionsScreen(),
                                          GraphicDetails(),   LoadSaveMenu(),      GoldCoin(),    GameEnd(),
                                          HallOfFameScreen(), InputMethodScreen(), HelpScreen(),  PauseScreen()};
    // The returned vector lives until the loop ends, so its layouts can be moved out instead of
    // copied.
    for (SScreenLayout& layout : OverlayScreens())
        layouts.push_back(std::move(layout));
    return layouts;
}
} // namespace NSampleWorld
