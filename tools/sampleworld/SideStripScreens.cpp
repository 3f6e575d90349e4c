// The side strip's panels: the convoy panel in its four modes, the minimap with its clip and experience bar, the
// ship and goods lists below them and the game goal, 256 pixels wide as the strip is; the strip itself with its
// tabs, the date and money bar above it, and the treasure chest that steps through the convoy's ships.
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

constexpr std::int32_t kStrip = 256;
// Light on the bar's dark red.
constexpr std::uint32_t kStripInk = 0xFFF4F0E0u;

std::string Numbered(const char* pattern, int number)
{
    char name[96];
    std::snprintf(name, sizeof name, pattern, number);
    return name;
}

// A figure: its icon, then its value, both with the tooltip that says what the value counts.
void Figure(std::vector<SScreenDrawable>& children, const std::string& name, EIcon icon, std::int32_t tooltip,
            std::int32_t x, std::int32_t y)
{
    SScreenDrawable picture = Picture(name + "_Bild", {x, y, kIconSize.width, kIconSize.height}, IconAnimation(icon));
    picture.tooltipId = static_cast<std::uint32_t>(tooltip);
    children.push_back(std::move(picture));
    SScreenDrawable value = Text(name, {x + 18, y, 64, 16}, -1, 12);
    value.tooltipId = static_cast<std::uint32_t>(tooltip);
    children.push_back(std::move(value));
}

// The figures every mode shows: the name beside the nation's flag, then crew, cannons and speed in a row.
void Figures(std::vector<SScreenDrawable>& children, const char* name, const char* nation, const char* crew,
             const char* cannons, const char* speed)
{
    children.push_back(Text(name, {40, 8, 200, 16}, -1, 13));
    children.push_back(Picture(nation, {10, 8, 24, 16}, kFlagsAnimation));
    Figure(children, crew, EIcon::Crew, SideStripTexts::kCrewTip, 6, 32);
    Figure(children, cannons, EIcon::Cannon, SideStripTexts::kCannonsTip, 90, 32);
    Figure(children, speed, EIcon::Speed, SideStripTexts::kSpeedTip, 174, 32);
}

void Stocks(std::vector<SScreenDrawable>& children, const char* prefix)
{
    const char* kinds[] = {"Kettenkugeln", "Normalkugeln", "Streukugeln"};
    const EIcon icons[] = {EIcon::ChainShot, EIcon::Ball, EIcon::GrapeShot};
    const std::int32_t tips[] = {SideStripTexts::kChainShotTip, SideStripTexts::kBallTip,
                                 SideStripTexts::kGrapeShotTip};
    for (int i = 0; i < 3; ++i)
        Figure(children, std::string(prefix) + "SM_ESchiff_Seeschlacht_" + kinds[i] + "_Txt", icons[i], tips[i],
               6 + 84 * i, 56);
}

void ShipTypeIcons(std::vector<SScreenDrawable>& children, const char* pattern)
{
    // One picture a type, all at one place: the panel shows the ship's own.
    for (int type = 1; type <= 14; ++type)
        children.push_back(
            Picture(Numbered(pattern, type), {200, 80, 40, 24}, ShipTypeAnimation(type - 1, kShipPictureSizes[2])));
}

SScreenDrawable StateBar(const char* name)
{
    return Plain("CKonvoiZustand", name, {10, 80, 8, 40});
}

SScreenLayout ConvoyPanel()
{
    std::vector<SScreenDrawable> children = {Picture("SMK_Back", {0, 0, kStrip, 130}, ELook::Panel)};
    Figures(children, "S0000_Name", "SMEK_Nation", "SM_Konvoi_Besatzung", "SM_Konvoi_Kanonen", "SM_Konvoi_Speed");
    Stocks(children, "");
    Figure(children, "S0000_SM_Konvoi_Ladung_Txt", EIcon::Cargo, SideStripTexts::kLoadTip, 56, 104);
    const EIcon morale[] = {EIcon::MoraleLow, EIcon::MoraleFair, EIcon::MoraleHigh};
    for (int i = 1; i <= 3; ++i)
        children.push_back(Picture(Numbered("SM_Moral_%i", i), {130, 80, 16, 16}, IconAnimation(morale[i - 1])));
    children.push_back(Plain("CKonvoiZustand", "SM_MoralBalken", {150, 84, 100, 8}));
    children.push_back(Picture("S0000_SM_Konvoi_Fuellstand_Dummy", {30, 80, 20, 40}, ELook::ButtonPressed));
    children.push_back(StateBar("S0000_SM_Konvoi_Zustand"));
    children.push_back(Picture("SM_Konvoi_Happa", {130, 104, 16, 16}, IconAnimation(EIcon::Fed)));
    children.push_back(Picture("SM_Konvoi_NoHappa", {130, 104, 16, 16}, IconAnimation(EIcon::Hungry)));
    return {"Sidemenu_Konvoi_800x600.screen", Screen("SidemenuKonvoi", kStrip, 130, std::move(children))};
}

// A ship's panel: the back, the figures, the ship-type icons and the state bar.
std::vector<SScreenDrawable> ShipPanel(const char* back, const char* name, const char* nation, const char* crew,
                                       const char* cannons, const char* speed, const char* icons, const char* bar)
{
    std::vector<SScreenDrawable> children = {Picture(back, {0, 0, kStrip, 130}, ELook::Panel)};
    Figures(children, name, nation, crew, cannons, speed);
    ShipTypeIcons(children, icons);
    children.push_back(StateBar(bar));
    return children;
}

SScreenLayout OwnShipPanel()
{
    std::vector<SScreenDrawable> children =
        ShipPanel("SMES_Back", "SE_SchiffTyp", "S0000_SM_ESchiff_Konvoi_Nation", "SM_Besatzung", "SM_Canons",
                  "SM_ESchiff_Konvoi_Speed", "S0000_SM_ESchiff_Konvoi_SchiffsTyp_%02i", "SM_ESchiff_Konvoi_Zustand");
    // Its crew figure is the type's, not the sailors aboard.
    children.push_back(Text("SMES_Besatzung_Label", {6, 50, 180, 14}, SideStripTexts::kCrewNeeded, 12));
    return {"SIDEMENU_EIGENES_SCHIFF_KONVOI_800x600.screen",
            Screen("SidemenuEigenesSchiff", kStrip, 130, std::move(children))};
}

SScreenLayout OwnBattleShipPanel()
{
    std::vector<SScreenDrawable> children =
        ShipPanel("SMEB_Back", "S0000_SM_ESchiff_Seeschlacht_Name", "S0000_SM_ESchiff_Seeschlacht_Nation",
                  "S0000_SM_ESchiff_Seeschlacht_Besatzung", "S0000_SM_ESchiff_Seeschlacht_Kanonen",
                  "S0000_SM_ESchiff_Seeschlacht_Speed", "SMK_SchiffsTyp_%02i", "S0000_SM_ESchiff_Seeschlacht_Zustand");
    Stocks(children, "S0000_");
    // Each shot's choice under its stock: chain, then scatter at the right, normal in the middle.
    children.push_back(CheckButton("S0000_SM_ESchiff_Seeschlacht_KettenKugeln_Check", {24, 104, 60, 20},
                                   SideStripTexts::kChainShot, 12));
    children.push_back(CheckButton("S0000_SM_ESchiff_Seeschlacht_Streukugeln_Check", {170, 104, 60, 20},
                                   SideStripTexts::kScatterShot, 12));
    children.push_back(CheckButton("S0000_SM_ESchiff_Seeschlacht_NormalKugeln_Check", {90, 104, 60, 20},
                                   SideStripTexts::kNormalShot, 12));
    return {"SIDEMENU_EIGENES_SCHIFF_SEESCHLACHT_800x600.screen",
            Screen("SidemenuEigenesSchiffSeeschlacht", kStrip, 130, std::move(children))};
}

SScreenLayout EnemyShipPanel()
{
    std::vector<SScreenDrawable> children =
        ShipPanel("SMGS_Back", "S0000_SM_GSchiff_Seeschlacht_Name", "S0000_SM_GSchiff_Seeschlacht_Nation",
                  "S0000_SM_GSchiff_Seeschlacht_Besatzung", "S0000_SM_GSchiff_Seeschlacht__Kanonen",
                  "S0000_SM_GSchiff_Seeschlacht_Speed", "S0000_SM_GSchiff_Hafen_SchiffsTyp_%02i",
                  "S0000_SM_GSchiff_Seeschlacht_Zustand");
    // The boarded or sunk mark waits hidden until the battle tells.
    SScreenDrawable status = Plain("CDynamicImg", "SM_StatusImg", {60, 60, 120, 60});
    status.flags = 1;
    children.push_back(std::move(status));
    return {"SIDEMENU_GEGNER_SCHIFF_SEESCHLACHT_800x600.screen",
            Screen("SidemenuGegnerSchiff", kStrip, 130, std::move(children))};
}

// Down to the date and money bar below it.
SScreenLayout MinimapPanel()
{
    return {"Sidemenu_Minimap_800x600.screen",
            Screen("SidemenuMinimap", kStrip, 221,
                   {Picture("S0000_SM_Minimap_BG", {0, 0, kStrip, 221}, ELook::Frame),
                    Plain("CMinimap", "S0000_SM_Minimap_Seamap", {31, 8, 194, 153}),
                    Plain("CMinimap", "S0000_SM_Minimap_Seabattlemap", {51, 8, 153, 153}),
                    Video("S0000_Minimap_Video", {31, 8, 194, 153}),
                    Text("S0000_Minimap_Text", {31, 164, 194, 14}, -1, 12, 0xFFFFFFFFu, 2),
                    Plain("CXPBar", "S0000_SM_Minimap_XP_Bar", {76, 184, 104, 8})})};
}

SScreenLayout ShipList()
{
    return {"Sidemenu_Schiffsliste_800x600.screen",
            Screen("SidemenuSchiffsliste", kStrip, 250, {Picture("SMSL_Back", {0, 0, kStrip, 250}, ELook::Panel)})};
}

// A ware's icon: state 0 while the convoy carries none of it, state 1 while it does.
SScreenDrawable WareIcon(int ware, const SRect& rect)
{
    SButtonRecord record;
    record.images[0] = WareListAnimation(ware, false);
    for (std::size_t state = 1; state < 4; ++state)
        record.images[state] = WareListAnimation(ware, true);
    SScreenDrawable icon = Plain("CButton", Numbered("S0000_SM_Waren_Ware_%02d", ware + 1), rect);
    icon.ownData = WriteButtonRecord(record, ScreenFormatNewest);
    return icon;
}

// Four rows of five wares: the icon over its amount.
SScreenLayout GoodsList()
{
    std::vector<SScreenDrawable> children = {Picture("SMWL_Back", {0, 0, kStrip, 250}, ELook::Panel)};
    for (int ware = 0; ware < 20; ++ware)
    {
        const int x = 8 + 49 * (ware % 5);
        const int y = 8 + 60 * (ware / 5);
        children.push_back(WareIcon(ware, {x + 10, y + 6, 20, 20}));
        children.push_back(
            Text(Numbered("S0000_SM_Warenliste_Anzahl_%02d", ware + 1), {x, y + 34, 40, 14}, -1, 12, 0xFF000000u, 2));
    }
    return {"Sidemenu_Warenliste_800x600.screen", Screen("SidemenuWarenliste", kStrip, 250, std::move(children))};
}
// The strip itself, as high as the 1280 x 1024 display (the 1024 x 768 one shows its top): below the minimap and
// the date bar its ground, where the convoy panel, the two tabs between it and the list, the list and the game goal
// stand.
SScreenLayout SideMenu()
{
    constexpr std::int32_t kHeight = 1024;
    return {"side_Menu_800x600.screen",
            Screen("SideMenu", kStrip, kHeight,
                   {Picture("SI_Back", {0, 245, kStrip, kHeight - 245}, ELook::Frame),
                    Picture("SI_Btn_Bg", {0, 375, kStrip, 30}, ELook::Field),
                    CheckButton("SI_Btn_Warenliste", {8, 378, 116, 24}, SideStripTexts::kShipsTab),
                    CheckButton("SI_Btn_Schiffsliste", {132, 378, 116, 24}, SideStripTexts::kGoodsTab)})};
}

SScreenLayout GameGoal()
{
    return {"Spielziel_800x600.screen",
            Screen("Spielziel", kStrip, 116,
                   {Picture("SZ_Back", {0, 0, kStrip, 116}, ELook::Field),
                    RichText("SZ_Naechstes_Ziel", {8, 6, 240, 62}), RichText("SZ_Ziel", {8, 72, 240, 40})})};
}

SScreenLayout DateGoldBar()
{
    return {"DateGoldBar_800x600.screen",
            Screen("DateGoldBar", kStrip, 24,
                   {Picture("DG_Back", {0, 0, kStrip, 24}, ELook::ButtonNeutral),
                    Text("S0000_TM_Chronik_Datum", {8, 4, 130, 16}, -1, 13, kStripInk),
                    Text("S0000_TM_Logbuch_Kapital", {140, 4, 108, 16}, -1, 13, kStripInk, 1)})};
}

// The chest: the ship's type over its picture, the loot's text, and the divide button between the two arrows.
SScreenLayout TreasureChest()
{
    return {"schatzkiste_800x600.screen",
            Screen("Schatzkiste", 400, 300,
                   {Picture("SK_Back", {0, 0, 400, 300}, ELook::Panel),
                    Text("SK_Typ", {20, 12, 360, 20}, -1, 16, 0xFF000000u, 2),
                    Plain("CWerftSchiff", "SK_Ship", {100, 36, 200, 120}), RichText("SK_Text", {20, 164, 360, 76}),
                    Button("SK_Prev", {20, 252, 60, 32}, TradeTexts::kLeftArrow),
                    Button("SK_BtnAufteilen", {110, 252, 180, 32}, SideStripTexts::kDivide, 13),
                    Button("SK_Next", {320, 252, 60, 32}, TradeTexts::kRightArrow)})};
}
} // namespace

std::vector<SScreenLayout> SideStripScreens()
{
    return {ConvoyPanel(), OwnShipPanel(), OwnBattleShipPanel(), EnemyShipPanel(), MinimapPanel(), ShipList(),
            GoodsList(),   SideMenu(),     GameGoal(),           DateGoldBar(),    TreasureChest()};
}
} // namespace NSampleWorld
