// The sample data's layouts of the encounter at sea: the preparation dialog, the result screen, the ship choice
// list and the barrel graphic of the result's mark-up.

#include "SampleScreens.h"

#include <cstdio>
#include <string>
#include <utility>

namespace NSampleWorld
{
namespace
{
using namespace NLayout;

std::string BattleNumbered(const char* format, int a, int b = 0)
{
    char name[64];
    std::snprintf(name, sizeof name, format, a, b);
    return name;
}

// 600 x 400: the columns of three ships centre at 100, 300 and 500.
SScreenLayout PrepareSeabattle()
{
    std::vector<SScreenDrawable> children = {Picture("PR_Back", {0, 0, 600, 400}, ELook::Panel),
                                             Text("PR_Angreifer", {70, 12, 460, 20}, -1, 16, 0xFF000000u, 2)};
    for (int k = 1; k <= 5; ++k)
    {
        children.push_back(Picture(BattleNumbered("PR_NAT_%i", k), {20, 10, 40, 28}, FlagAnimation(k - 1)));
        children.push_back(Picture(BattleNumbered("PR_NAT_%i_%i", k, k), {540, 10, 40, 28}, FlagAnimation(k - 1)));
    }
    children.push_back(Text("PR_ShipType_Tmpl", {0, 50, 180, 16}, -1, 13, 0xFF000000u, 2));
    for (int type = 1; type <= 14; ++type)
        children.push_back(Picture(BattleNumbered("PR_SchiffsTyp_%02i", type), {0, 70, 120, 60},
                                   ShipTypeAnimation(type - 1, kShipPictureSizes[0])));
    children.push_back(Picture("PR_Kanonen", {0, 140, 16, 16}, IconAnimation(EIcon::Cannon)));
    children.push_back(Text("PR_KanonenCnt", {0, 140, 70, 16}, -1, 12));
    children.push_back(Picture("PR_Besatzung_Icn", {0, 162, 16, 16}, IconAnimation(EIcon::Crew)));
    children.push_back(Text("PR_MatrosenCnt", {0, 162, 70, 16}, -1, 12));
    children.push_back(RichText("PR_Text", {20, 200, 560, 90}, -1, 13));
    children.push_back(Text("PR_Verhaeltnis", {20, 300, 560, 20}, -1, 13, 0xFF000000u, 2));
    children.push_back(Button("PR_Angreifen", {40, 350, 140, 32}, CaptionTexts::kAttack, 13));
    children.push_back(Button("PR_Gruessen", {230, 350, 140, 32}, CaptionTexts::kGreet, 13));
    children.push_back(Button("PR_Weitersegeln", {420, 350, 140, 32}, CaptionTexts::kSailOn, 13));
    children.push_back(Button("PR_Angreifen2", {130, 350, 140, 32}, CaptionTexts::kAttack, 13));
    children.push_back(Button("PR_Fluechten", {330, 350, 140, 32}, CaptionTexts::kFlee, 13));
    children.push_back(Button("PR_Ok", {230, 350, 140, 32}, CaptionTexts::kOk, 13));
    return {"prepare_seabattle_800x600.screen", Screen("PrepareSeabattle", 600, 400, std::move(children))};
}

// 500 x 400: the ship line above, the four goods slots of 90 pixels below it and the money taken under them. The
// final layout moves the goods up 25 when no ship is shown and both frames down 15, 30 shorter, when only one of
// the two is: the goods stand low enough in the lower frame for that, and the money's line high enough.
SScreenLayout SeabattleEnd()
{
    std::vector<SScreenDrawable> children = {Picture("BE_Back", {0, 0, 500, 400}, ELook::Panel),
                                             Picture("BE_Frame1", {10, 10, 480, 150}, ELook::Frame),
                                             Picture("BE_Frame2", {10, 170, 480, 185}, ELook::Frame),
                                             Text("BE_Message", {20, 28, 460, 20}, -1, 16, 0xFFFFFFFFu, 2)};
    for (int type = 1; type <= 14; ++type)
        children.push_back(Picture(BattleNumbered("BE_SchiffsTyp_%02i", type), {30, 50, 120, 60},
                                   ShipTypeAnimation(type - 1, kShipPictureSizes[0])));
    children.push_back(Picture("BE_KanonenIcn", {180, 60, 16, 16}, IconAnimation(EIcon::Cannon)));
    children.push_back(Text("BE_KanonenTxt", {205, 60, 100, 16}, -1, 12, 0xFFFFFFFFu));
    children.push_back(Picture("BE_Besatzung_Icn", {180, 85, 16, 16}, IconAnimation(EIcon::Crew)));
    children.push_back(Text("BE_BesatzungTxt", {205, 85, 100, 16}, -1, 12, 0xFFFFFFFFu));
    children.push_back(Picture("BE_LineShip", {20, 125, 460, 3}, ELook::Field));
    // The goods' frame takes a tint: a colour static.
    children.push_back(Picture("BE_GoodFrame", {20, 212, 90, 70}, ELook::Field));
    children.back().className = "CColorStatic";
    for (int ware = 1; ware <= 20; ++ware)
        children.push_back(
            Picture(BattleNumbered("BE_Ware_%02i_Icon", ware), {55, 227, 20, 20}, WareListAnimation(ware - 1, true)));
    children.push_back(Text("BE_WareTxt", {35, 262, 60, 16}, -1, 12, 0xFF000000u, 2));
    children.push_back(RichText("BE_AddWaren", {20, 290, 460, 24}, -1, 13, 0xFFFFFFFFu));
    children.push_back(Picture("BE_LineGoods", {20, 318, 460, 3}, ELook::Field));
    children.push_back(Text("BE_GeldTxt", {20, 324, 460, 16}, -1, 13, 0xFFFFFFFFu, 2));
    children.push_back(Button("BE_Ok", {190, 358, 120, 32}, CaptionTexts::kOk, 13));
    return {"seabattleend_800x600.screen", Screen("SeabattleEnd", 500, 400, std::move(children))};
}

// The seven backgrounds of growing height behind the row templates, whose box starts at y 40 and is 50 high.
SScreenLayout ShipChoiceList()
{
    std::vector<SScreenDrawable> children;
    for (int k = 7; k >= 1; --k)
        children.push_back(
            Picture(BattleNumbered("S0000_Background_%02d", k), {0, 0, 520, 140 + 70 * (7 - k)}, ELook::Panel));
    children.push_back(Text("SL_Caption", {20, 10, 480, 20}, -1, 16));
    children.push_back(Picture("S0000_Konvoiliste_Konvoi_BG_Tmpl", {10, 40, 500, 50}, ELook::Field));
    // Light grounds, as the row's dark texts stand on them.
    children.push_back(Picture("S0000_Konvoiliste_Konvoi_BG_Hover_Tmpl", {10, 40, 500, 50}, ELook::Panel));
    children.push_back(Picture("S0000_Konvoiliste_Konvoi_BG_Pressed_Tmpl", {10, 40, 500, 50}, ELook::Chosen));
    for (int type = 1; type <= 14; ++type)
        children.push_back(Picture(BattleNumbered("S0000_Schif_SchiffsTyp_%02d", type), {16, 44, 80, 42},
                                   ShipTypeAnimation(type - 1, kShipPictureSizes[1])));
    children.push_back(SScreenDrawable{});
    SScreenDrawable& bar = children.back();
    bar.className = "CKonvoiZustand";
    bar.windowName = "SL_Schiff_Zustand";
    bar.x = 100;
    bar.y = 44;
    bar.width = 8;
    bar.height = 42;
    children.push_back(Text("SL_Schiff_Name", {114, 56, 130, 16}, -1, 13));
    children.push_back(Picture("S0000_TZ", {248, 44, 2, 42}, ELook::Frame));
    children.push_back(Text("SL_Schiff_Knoten", {256, 56, 40, 16}, -1, 12, 0xFF000000u, 1));
    children.push_back(Text("SL_Schiff_Wendigkeit", {300, 56, 40, 16}, -1, 12, 0xFF000000u, 1));
    children.push_back(Picture("S0000_KopieAuf_TZ", {346, 44, 2, 42}, ELook::Frame));
    children.push_back(Picture("S0000_Schif_KanonenIcon_Tmpl", {354, 56, 16, 16}, IconAnimation(EIcon::Cannon)));
    children.push_back(Text("SL_Schiff_Kanonen", {372, 56, 50, 16}, -1, 12));
    children.push_back(Picture("S0000_Schif_BesatzungIcon_Tmpl", {426, 56, 16, 16}, IconAnimation(EIcon::Crew)));
    children.push_back(Text("SL_Schiff_Matrosen", {444, 56, 60, 16}, -1, 12));
    children.push_back(Picture("SL_Stripe", {10, 88, 500, 2}, ELook::Frame));
    children.push_back(Button("SL_Close", {200, 0, 120, 30}, CaptionTexts::kClose, 13));
    return {"SchiffsListe_800x600.screen", Screen("SchiffsListe", 520, 140, std::move(children))};
}

// The barrel the result's mark-up shows after the number.
SScreenLayout BarrelGraphic()
{
    return {
        "INTEXT_BARREL_800x600.screen",
        Screen("IntextBarrel", kIconSize.width, kIconSize.height,
               {Picture("IntextBarrel_Pic", {0, 0, kIconSize.width, kIconSize.height}, IconAnimation(EIcon::Barrel))})};
}
} // namespace

std::vector<SScreenLayout> BattleScreens()
{
    return {PrepareSeabattle(), SeabattleEnd(), ShipChoiceList(), BarrelGraphic()};
}
} // namespace NSampleWorld
