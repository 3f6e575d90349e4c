/*
 * Builds the layouts of two screens, the start of a sea battle and the transfer of ships between
 * two convoys, each as a file name paired with a tree of drawables. Both builders gather a list of
 * children at fixed positions, wrap it in a root made by Screen and return it with the file name.
 * SeaScreens calls the two and hands their results on. They share no state, so the order of the
 * calls decides only the order in the returned list.
 */
#include "SampleScreens.h"

#include <string>
#include <utility>

namespace NSampleWorld
{
namespace
{
using namespace NLayout;

constexpr std::uint32_t kSeaWhite = 0xFFFFFFFFu;
// What would stand on the convoy panels.
constexpr std::uint32_t kPanelInk = kSeaWhite;

SScreenLayout BattleStart()
{
    std::vector<SScreenDrawable> children = {
        Picture("SB_Back", {0, 0, 600, 400}, ELook::Panel),
        Text("S0000_Seeschlacht_Ueberschrift_Txt", {20, 12, 560, 24}, -1, 16, 0xFF000000u, 2)};
    const char* const sides[] = {"Links", "Rechts"};
    const char* const rows[] = {"Nation", "Name", "Schiffe", "Kanonen"};
    // Names and places both follow from the indices: row 3 on side 1 gives
    // S0000_Seeschlacht_Kanonen_Rechts_Txt at x 320, y 172, which ends at 560 of the 600 pixels.
    for (int side = 0; side < 2; ++side)
        for (int row = 0; row < 4; ++row)
            children.push_back(Text(std::string("S0000_Seeschlacht_") + rows[row] + "_" + sides[side] + "_Txt",
                                    {40 + 280 * side, 70 + 34 * row, 240, 20}, -1, 13));
    children.push_back(Button("S0000_Seeschlacht_Abbrechen_Btn", {40, 330, 150, 32}, SeaTexts::kCancel, 13));
    children.push_back(Button("S0000_Seeschlacht_Manuell_1_Btn", {225, 330, 150, 32}, SeaTexts::kManual, 13));
    children.push_back(Button("S0000_Seeschlacht_Automatisch_1_Btn", {410, 330, 150, 32}, SeaTexts::kAutomatic, 13));
    // This pair lies on the same row as the three buttons above and crosses them: 120 to 270 cuts
    // into both 40 to 190 and 225 to 375. The row is readable only with one of the two sets shown.
    children.push_back(Button("S0000_Seeschlacht_Manuell_2_Btn", {120, 330, 150, 32}, SeaTexts::kManual, 13));
    children.push_back(Button("S0000_Seeschlacht_Automatisch_2_Btn", {330, 330, 150, 32}, SeaTexts::kAutomatic, 13));
    return {"SEESCHLACHT_BEGINN_800x600.screen", Screen("Seeschlacht_Beginn", 600, 400, std::move(children))};
}

SScreenLayout ShipTransfer()
{
    using namespace SeaLayout;
    std::vector<SScreenDrawable> children = {
        Picture("ST_Back", {0, 0, 400, kPageHeight}, ELook::Panel),
        FilledText("Schiff_Transfer_Help", {20, 16, 360, 40}, SeaColours::kHelp, SeaTexts::kHelp, 13, kSeaWhite, 2),
        FilledText("Schif_Konvoi_Links", kLeftPanel, SeaColours::kConvoyPanel, -1, 13, kPanelInk),
        FilledText("Schif_Konvoi_Rechts", kRightPanel, SeaColours::kConvoyPanel, -1, 13, kPanelInk),
        FilledText("S0000_Schif_Stadt", {240, 100, 130, 200}, SeaColours::kTownPanel),
        Text("Schif_SchTrans_Konvoi_Name_Links", {25, 84, 150, 20}, -1, 13, 0xFF000000u, 2),
        Text("Schif_SchTrans_Konvoi_Name_Rechts", {230, 84, 150, 20}, -1, 13, 0xFF000000u, 2),
        Plain("CDrawable", "DropTarget_Left", {30, 120, 140, 420}),
        Plain("CDrawable", "DropTarget_Rechts", {235, 120, 140, 420})};
    return {"SchiffsTransfer_800x600.screen", Screen("SchiffsTransfer", 400, kPageHeight, std::move(children))};
}
} // namespace

std::vector<SScreenLayout> SeaScreens()
{
    return {BattleStart(), ShipTransfer()};
}
} // namespace NSampleWorld
