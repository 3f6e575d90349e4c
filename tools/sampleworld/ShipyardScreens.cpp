// The shipyard's three pages and the two building panels: each page keeps the panel pair's place at its top
// left, the ship's picture to the right of it and its price and action button below, with a text hidden in its
// middle that stands there while the list is empty.
#include "SampleScreens.h"

#include <cstdio>
#include <string>
#include <utility>

namespace NSampleWorld
{
namespace
{
using namespace NLayout;
using namespace ShipyardLayout;

// The root and the background picture of each page both take this size, so the ground fills its
// page exactly.
constexpr std::int32_t kPageWidth = 540;
constexpr std::int32_t kPageHeight = 480;

// Fills a running number into a drawable's name. The pattern must hold exactly one conversion for
// an int, which the compiler can't check because the pattern arrives at run time. A result longer
// than 95 characters is cut short, and then two numbers could end up with the same name.
std::string TypePictureName(const char* pattern, int number)
{
    char name[96];
    std::snprintf(name, sizeof name, pattern, number);
    return name;
}

// The price is a plain text beside the coin, set on a field picture that comes earlier in the list
// than both. The text in the middle is wrapped in Hidden, so the page starts as if there were a
// ship to sell.
SScreenLayout SalePage()
{
    return {"Werft_Schiff_Verkaufen_800x600.screen",
            Screen("WerftSchiffVerkaufen", kPageWidth, kPageHeight,
                   {Picture("S0000_Werft_Verkaufen_BG", {0, 0, kPageWidth, kPageHeight}, ELook::Panel),
                    Plain("CDrawable", "S0000_Werft_Verkaufen_Liste_PH", kListAnchor),
                    Button("S0000_Werft_Verkaufen_Links_Btn", kLeftArrow, TradeTexts::kLeftArrow, 13),
                    Button("S0000_Werft_Verkaufen_Rechts_Btn", kRightArrow, TradeTexts::kRightArrow, 13),
                    Plain("CWerftSchiff", "S0000_Werft_Verkaufen_Schiff_Icn", kShipPicture),
                    Picture("werft_verkaufspreis", kPriceGround, ELook::Field),
                    Picture("werft_gold", kGold, ELook::ButtonPressed),
                    Text("S0000_Werft_Verkaufen_Preis_Txt", kPrice, -1, 16, 0xFF000000u, 1),
                    Button("S0000_Werft_Verkaufen_Verkauf_Btn", kActionButton, ShipyardTexts::kSell, 13),
                    Hidden(RichText("S0000_Werft_Verkaufen_Text", kEmptyText, ShipyardTexts::kNothingToSell, 13))})};
}

// Unlike the other two pages this one has no arrows and no coin or field behind the price. The
// price is a rich text instead, which takes its left edge and width from the price ground but its
// top from the price's own place.
SScreenLayout RepairPage()
{
    return {"Werft_Schiff_Reparatur_800x600.screen",
            Screen("WerftSchiffReparatur", kPageWidth, kPageHeight,
                   {Picture("S0000_Werft_Reparatur_BG", {0, 0, kPageWidth, kPageHeight}, ELook::Panel),
                    Plain("CDrawable", "S0000_Werft_Reparatur_Liste_PH", kListAnchor),
                    Plain("CWerftSchiff", "S0000_Werft_Reparatur_Schiff_Icn", kShipPicture),
                    RichText("S0000_Werft_Reparatur_Preis", {kPriceGround.x, kPrice.y, kPriceGround.width, 24}, -1, 13),
                    Button("S0000_Wert_Reparatur_Reparieren_Btn", kActionButton, ShipyardTexts::kRepair, 13),
                    Hidden(RichText("S0000_Werft_Reparatur_Text", kEmptyText, ShipyardTexts::kNothingToRepair, 13))})};
}

// The price's place serves the name here: the edit box sits on the price ground, 8 pixels in from
// the left and 16 narrower, which leaves an equal margin on both sides. The info line stands at a
// fixed y of 310, so it doesn't follow if the ground is moved.
SScreenLayout NamePage()
{
    return {"Werft_Schiff_Name_800x600.screen",
            Screen("WerftSchiffName", kPageWidth, kPageHeight,
                   {Picture("S0000_Werft_Name_BG", {0, 0, kPageWidth, kPageHeight}, ELook::Panel),
                    Plain("CDrawable", "S0000_Werft_Name_Liste_PH", kListAnchor),
                    Button("S0000_Werft_Name_Links_Btn", kLeftArrow, TradeTexts::kLeftArrow, 13),
                    Button("S0000_Werft_Name_Rechts_Btn", kRightArrow, TradeTexts::kRightArrow, 13),
                    Plain("CWerftSchiff", "S0000_Werft_Name_Schiff_Icn", kShipPicture),
                    Text("S0000_Werft_Name_Info", {kPriceGround.x, 310, kPriceGround.width, 16},
                         ShipyardTexts::kNameInfo, 12),
                    Picture("S0000_Werft_Name_Edit_BG", kPriceGround, ELook::Field),
                    Edit("S0000_Werft_Name_Edit", {kPriceGround.x + 8, kPrice.y, kPriceGround.width - 16, 20}, 16),
                    Button("S0000_Wert_Name_Aendern_Btn", kActionButton, ShipyardTexts::kRename, 13),
                    Hidden(RichText("S0000_Werft_Name_Text", kEmptyText, ShipyardTexts::kNothingToName, 13))})};
}

// A panel: its ground, a headline, the fourteen type pictures at one place (the panel shows one), the figures
// beside them and the horizontal condition bar at the foot.
SScreenLayout BuildingPanel(const char* file, const char* name, const char* prefix, const char* headline,
                            std::vector<std::pair<const char*, SRect>> figures)
{
    // A std::string, so that the names below can be joined with + from the bare prefix.
    const std::string p = prefix;
    std::vector<SScreenDrawable> children = {Picture(p + "_BG", {0, 0, kPanelWidth, kPanelHeight}, ELook::Field),
                                             Text(headline, {8, 6, kPanelWidth - 16, 18}, -1, 13)};
    // Names count from 1 and animations from 0: type 1 of the prefix S0000_GK is
    // S0000_GK_Schiffstyp_01 with animation 0, type 14 ends the row with animation 13. The joined
    // pattern is a temporary, which lives until the whole push_back is done, so its c_str stays
    // valid during the call.
    for (int type = 1; type <= 14; ++type)
        children.push_back(Picture(TypePictureName((p + "_Schiffstyp_%02d").c_str(), type), kPanelTypePicture,
                                   ShipTypeAnimation(type - 1, kShipPictureSizes[2])));
    // The figures come with their full names; the prefix isn't put before them.
    for (const auto& [figure, rect] : figures)
        children.push_back(Text(figure, rect, -1, 12));
    children.push_back(Plain("CKonvoiZustand", p + "_Zustand", kPanelBar));
    return {file, Screen(name, kPanelWidth, kPanelHeight, std::move(children))};
}
} // namespace

std::vector<SScreenLayout> ShipyardScreens()
{
    // Both panels place crew and cannons at the same spots, so a change to one of them needs the
    // same change in the other. The convoy's panel alone has a third figure, the number of ships,
    // on the line above.
    return {SalePage(), RepairPage(), NamePage(),
            BuildingPanel("Gebaeude_KonvoiAuswahl_800x600.screen", "GebaeudeKonvoiAuswahl", "S0000_GK",
                          "S0000_GK_Konvoi_Name_Txt",
                          {{"S0000_GK_Schiffanzahl_Txt", {56, 30, 80, 16}},
                           {"S0000_GK_Matrosen_Txt", {56, 50, 80, 16}},
                           {"S0000_GK_Kanonen_Txt", {140, 50, 92, 16}}}),
            BuildingPanel("Gebaeude_Schiffsauswahl_800x600.screen", "GebaeudeSchiffsauswahl", "S0000_GS",
                          "S0000_GS_Schiffstyp",
                          {{"S0000_GS_Matrosen_Txt", {56, 50, 80, 16}}, {"S0000_GS_Kanonen_Txt", {140, 50, 92, 16}}})};
}
} // namespace NSampleWorld
