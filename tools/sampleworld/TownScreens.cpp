// The town's layouts: each nation's town view over its picture with its ten buildings and their animations, the
// town gate with the wares' icons and their placement points, the town-info menu and the town entrance.
#include "SampleScreens.h"

#include "ControlRecords.h"

#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>

namespace NSampleWorld
{
namespace TownView
{
// Right of the side minimap's corner, which the layouts' own positions put over the town's top left, and left of
// the side strip of the wide displays.
const std::vector<SBuilding>& Buildings()
{
    // The number after the name picks the building's animations and must be unique from 0 to 9.
    // The ten image paths of each nation below stand in the same order: Handel has 4, and the path
    // at index 4 is the market's. The rectangles don't overlap, so a point belongs to one building
    // at most. The list is built on the first call and lives until the program ends, so references
    // into it stay valid.
    static const std::vector<SBuilding> buildings = {
        {"Gemahlin", 7, {640, 250, 90, 90}, EBuildingShape::House},
        {"Handel", 4, {290, 230, 140, 90}, EBuildingShape::House},
        {"Werft", 0, {540, 390, 170, 90}, EBuildingShape::House},
        {"Schatzkiste", 2, {470, 150, 60, 60}, EBuildingShape::House},
        {"Gouverneur", 6, {560, 100, 130, 110}, EBuildingShape::House},
        {"Kneipe", 5, {470, 240, 120, 100}, EBuildingShape::House},
        {"MissionsHaendler", 9, {480, 360, 30, 50}, EBuildingShape::Person},
        {"Steckbrief", 3, {420, 350, 40, 50}, EBuildingShape::Board},
        {"StadtVerlassen", 1, {290, 430, 220, 150}, EBuildingShape::Jetty},
        {"Flagge", 8, {720, 70, 40, 80}, EBuildingShape::Flag},
    };
    return buildings;
}

// Tells whether a pixel belongs to the building's silhouette inside its rectangle. The coordinates
// count from the rectangle's own top left, not from the town picture's, so a caller must subtract
// the position first.
bool BuildingCovers(EBuildingShape shape, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    // The right and bottom edges lie outside: a width of 90 allows x from 0 to 89. The shapes
    // below rely on this check and don't test the outer bounds again.
    if (x < 0 || y < 0 || x >= width || y >= height)
        return false;
    switch (shape)
    {
    case EBuildingShape::House:
    {
        // A roof over the upper two fifths, narrowing to its ridge.
        const std::int32_t roof = height * 2 / 5;
        // This also keeps the division below from dividing by zero: a height under 3 makes the
        // roof 0, and then every y returns here.
        if (y >= roof)
            return true;
        const std::int32_t half = width / 2;
        // The y + 1 gives the ridge some width and lets the last roof row reach the walls. At 90
        // by 90 the roof is 36 high: row 0 reaches 45 * 1 / 36 = 1 and covers x 44 to 46, row 35
        // reaches 45 and covers the full width.
        const std::int32_t reach = half * (y + 1) / roof;
        return x >= half - reach && x <= half + reach;
    }
    case EBuildingShape::Flag:
        // A pole along the left and the cloth at its top.
        return x < 4 || y < height / 3;
    // Posts are 8 wide and repeat every 40 pixels from the left edge: at a width of 220 they start
    // at 0, 40, 80, 120, 160 and 200.
    case EBuildingShape::Jetty:
        // Planks across the top third and posts under them.
        return y < height / 3 || (x % 40) < 8;
    case EBuildingShape::Person:
    {
        // A head over a body.
        const std::int32_t dx = 2 * x + 1 - width;
        // The head is a circle as wide as the rectangle, in the square at its top, hence width and
        // not height here. Both distances are doubled so that pixel centres stay whole numbers.
        const std::int32_t dy = 2 * y + 1 - width;
        // At 30 by 50 the corner pixel gives 841 + 841, more than 900, and is left out, while x 0,
        // y 15 gives 841 + 1 and is covered. From y 30 on the body spans x 3 to 26.
        return y >= width ? x >= 3 && x < width - 3 : dx * dx + dy * dy <= width * width;
    }
    case EBuildingShape::Board:
        // A board on two legs.
        return y < height * 3 / 5 || x < 5 || x >= width - 5;
    }
    // Reached only by a value outside the enumeration, since each case above returns.
    return false;
}

const std::vector<SNation>& Nations()
{
    // The order of the ten paths is fixed by the numbers in the building table, so a path must not
    // change its place. The number of extra animations is free: the first two nations have four,
    // the last two five. Each animation's name goes into both its drawable's name and its file's
    // path, so it must be unique within the nation.
    static const std::vector<SNation> nations = {
        {"ENG",
         "england",
         "townview_eng_800x600.screen",
         0xFFC8B8A0u,
         0xFFA03020u,
         {"imagesSD\\england\\TV_Engl_Werft.vyr", "imagesSD\\england\\TV_Engl_Steg_HL.vyr",
          "imagesSD\\england\\TV_Engl_Schatzkiste.vyr", "imagesSD\\england\\TV_Engl_Vendralliste.vyr",
          "imagesSD\\england\\TV_Engl_Markt.vyr", "imagesSD\\england\\TV_Engl_Kneipe.vyr",
          "imagesSD\\england\\TV_Engl_Gouverneur.vyr", "imagesSD\\england\\TV_Engl_Gemahlin.vyr",
          "imagesSD\\england\\Engl_Flagge_HL.vyr", "imagesSD\\england\\TV_Engl_Missionsperson.vyr"},
         {{"AddAni6", {380, 301, 16, 16}},
          {"AddAni7", {406, 299, 16, 16}},
          {"AddAni2", {233, 307, 16, 16}},
          {"FlaggeAni", {30, 70, 16, 16}}}},
        {"FRA",
         "frankreich",
         "townview_Fra_800x600.screen",
         0xFFE8E0C8u,
         0xFF3050A0u,
         {"imagesSD\\frankreich\\Frankreich_Werft.vyr", "imagesSD\\frankreich\\Frankreich_Steg_HL.vyr",
          "imagesSD\\frankreich\\Frankreich_Schatzkiste.vyr", "imagesSD\\frankreich\\Frankreich_Vendralliste.vyr",
          "imagesSD\\frankreich\\Frankreich_Markt.vyr", "imagesSD\\frankreich\\Frankreich_Kneipe.vyr",
          "imagesSD\\frankreich\\Frankreich_Gouverneur.vyr", "imagesSD\\frankreich\\Frankreich_Gemahlin.vyr",
          "imagesSD\\frankreich\\Frankreich_Flagge_HL.vyr", "imagesSD\\frankreich\\Frankreich_Missionsperson.vyr"},
         {{"AddAni6", {372, 300, 16, 16}},
          {"AddAni7", {406, 297, 16, 16}},
          {"AddAni2", {235, 306, 16, 16}},
          {"FlaggeAni", {34, 71, 16, 16}}}},
        {"HOL",
         "holland",
         "townview_hol_800x600.screen",
         0xFFB06040u,
         0xFFE07020u,
         {"imagesSD\\holland\\TV_Werft_NR.vyr", "imagesSD\\holland\\TV_Holland_Steg_HL.vyr",
          "imagesSD\\holland\\TV_Schatzkiste_NR.vyr", "imagesSD\\holland\\TV_Vendralliste_NR.vyr",
          "imagesSD\\holland\\TV_Markt_NR.vyr", "imagesSD\\holland\\TV_Kneipe_NR.vyr",
          "imagesSD\\holland\\TV_Holland_Gouverneur.vyr", "imagesSD\\holland\\TV_Gemahlin_NR.vyr",
          "imagesSD\\holland\\TV_Flagge_Holland_HL.vyr", "imagesSD\\holland\\TV_Missionsperson_NR.vyr"},
         {{"AddAni4", {32, 561, 16, 16}},
          {"AddAni6", {403, 297, 16, 16}},
          {"AddAni7", {373, 301, 16, 16}},
          {"AddAni5", {240, 307, 16, 16}},
          {"FlaggeAni", {30, 69, 16, 16}}}},
        {"SPAN",
         "spanien",
         "townview_span_800x600.screen",
         0xFFF0E8D0u,
         0xFFC08030u,
         {"imagesSD\\spanien\\TV_Werft_NR.vyr", "imagesSD\\spanien\\TV_Steg_HL.vyr",
          "imagesSD\\spanien\\TV_Schatzkiste_NR.vyr", "imagesSD\\spanien\\TV_Vendralliste_NR.vyr",
          "imagesSD\\spanien\\TV_Markt_NR.vyr", "imagesSD\\spanien\\TV_Kneipe_NR.vyr",
          "imagesSD\\spanien\\TV_Gouverneur.vyr", "imagesSD\\spanien\\TV_Gemahlin_NR.vyr",
          "imagesSD\\spanien\\TV_Flagge_England_HL.vyr", "imagesSD\\spanien\\TV_Missionsperson_NR.vyr"},
         {{"AddAni4", {28, 549, 16, 16}},
          {"AddAni5", {403, 297, 16, 16}},
          {"AddAni6", {373, 301, 16, 16}},
          {"AddAni2", {240, 307, 16, 16}},
          {"FlaggeAni", {30, 69, 16, 16}}}},
    };
    return nations;
}

// Finds a building by its bare element name, such as Werft, without the TV_ENG_ prefix that the
// layouts put before it. The reference points into the static table and stays valid. An unknown
// name throws instead of returning a default, so callers need no check for a missing result.
const SBuilding& FindBuilding(const std::string& element)
{
    for (const SBuilding& building : Buildings())
        if (element == building.element)
            return building;
    throw std::logic_error("no building " + element);
}

std::string PartMapName(const SNation& nation)
{
    return std::string("scripts\\") + nation.folder + "\\partmap.007";
}

std::string TownAnimation(const SNation& nation)
{
    return std::string("scripts\\") + nation.folder + "\\TV_Stadt.anim";
}

// The index is a building's highlight number, not its position in the table, and is written
// without a leading zero: Gemahlin, first in the table, gives TV_Highlight_7.anim.
std::string HighlightAnimation(const SNation& nation, std::int32_t index)
{
    return std::string("scripts\\") + nation.folder + "\\TV_Highlight_" + std::to_string(index) + ".anim";
}

// Takes the same number as HighlightAnimation, so a building's neutral and highlighted pictures
// are paired by it.
std::string BuildingAnimation(const SNation& nation, std::int32_t index)
{
    return std::string("scripts\\") + nation.folder + "\\TV_Gebaeude_" + std::to_string(index) + ".anim";
}

// Shares the TV_ stem with the town's own picture, so an extra animation must not be called Stadt:
// it would get the path that TownAnimation returns.
std::string ExtraAnimation(const SNation& nation, const char* name)
{
    return std::string("scripts\\") + nation.folder + "\\TV_" + name + ".anim";
}

// Moves each colour channel half the way to 255 and leaves the top byte as it is: 0xFFA03020
// becomes 0xFFCF978F.
std::uint32_t Lighter(std::uint32_t colour)
{
    std::uint32_t out = colour & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
    {
        const std::uint32_t channel = (colour >> shift) & 0xFFu;
        // The result can't pass 255, so no channel spills into the next one. For 0xA0 it is 160 +
        // 95 / 2 = 207; the division rounds down, so 254 stays 254.
        out |= (channel + (255 - channel) / 2) << shift;
    }
    return out;
}
} // namespace TownView

namespace
{
using namespace NLayout;

// The format must hold exactly one conversion for an int. Names are cut at 95 characters.
std::string TownName(const char* format, int number)
{
    char name[96];
    std::snprintf(name, sizeof name, format, number);
    return name;
}

// A building: its own picture while neutral or disabled, its highlight under the pointer and while pressed.
SScreenDrawable TownBuilding(const std::string& name, const SRect& rect, const std::string& picture,
                             const std::string& highlight)
{
    SButtonRecord record;
    record.images[0] = picture;
    record.images[1] = picture;
    record.images[2] = highlight;
    record.images[3] = highlight;
    SScreenDrawable building = Plain("CTownBuilding", name, rect);
    // Plain sets no images; they reach the drawable only through this record, written in the
    // button's format although the class is CTownBuilding.
    building.ownData = WriteButtonRecord(record, ScreenFormatNewest);
    return building;
}

// Makes one nation's town view: the picture of the town first, then the buildings, then the small
// extra animations. Places and numbers of the buildings are the same for all nations; only the
// name prefix and the files' folder differ, so Handel becomes TV_ENG_Handel in one and
// TV_FRA_Handel in another.
SScreenLayout TownViewLayout(const TownView::SNation& nation)
{
    const std::string prefix = std::string("TV_") + nation.shortName + "_";
    std::vector<SScreenDrawable> children = {
        Picture(prefix + "Stadtbild", {0, 0, TownView::kWidth, TownView::kHeight}, TownView::TownAnimation(nation))};
    for (const TownView::SBuilding& building : TownView::Buildings())
        children.push_back(TownBuilding(prefix + building.element, building.rect,
                                        TownView::BuildingAnimation(nation, building.highlight),
                                        TownView::HighlightAnimation(nation, building.highlight)));
    for (const TownView::SAnimation& animation : nation.animations)
        children.push_back(
            Picture(prefix + animation.name, animation.rect, TownView::ExtraAnimation(nation, animation.name)));
    return {nation.layout, Screen(std::string("TownView") + nation.shortName, TownView::kWidth, TownView::kHeight,
                                  std::move(children))};
}

// The text number of the first nation's name; the other three follow it directly, up to 6225, in
// the order of the flags.
constexpr std::int32_t kNationNames = 6222;

// The flags of the four nations: a box of the nation's colour and its name beside it, both hidden.
void NationFlags(std::vector<SScreenDrawable>& children, const char* prefix, std::int32_t x, std::int32_t y)
{
    // All four flags share one place, and so do their names, so only one nation can sensibly be
    // shown at a time. Drawables count from 1, the flag animations from 0.
    for (int n = 1; n <= 4; ++n)
    {
        SScreenDrawable flag = Picture(TownName((std::string(prefix) + "%i").c_str(), n),
                                       {x, y, kFlagSize.width, kFlagSize.height}, FlagAnimation(n - 1));
        // Clears only the bit that shows the drawable and keeps the other flags that Picture has
        // set.
        flag.flags &= ~2u;
        children.push_back(flag);
        char label[40];
        // The name carries the number twice: with the prefix ST_NAT_ the second nation has the
        // flag ST_NAT_2 and the text ST_NAT_2_2. The buffer holds 39 characters, which bounds the
        // prefix's length.
        std::snprintf(label, sizeof label, "%s%i_%i", prefix, n, n);
        SScreenDrawable name = Text(label, {x + kFlagSize.width + 8, y + 6, 100, 16}, kNationNames + n - 1, 13);
        name.flags &= ~2u;
        children.push_back(name);
    }
}

// The town gate: the texts on the left, the produced wares' points below, the consumption in two columns on the
// right; the models and both pages' points share their places.
SScreenLayout TownGate()
{
    // The headings for the town's and the hideout's production lie on the same rectangle, as they
    // are alternatives for the one row of wares below them.
    std::vector<SScreenDrawable> children = {
        Picture("S0000_Stadttor_BG", {0, 0, 560, 440}, ELook::Panel),
        Text("S0000_Stadttor_Ueberschrift", {20, 12, 420, 24}, -1, 16),
        RichText("S0000_Stadttor_Allgemeine_Infos_TxtEx", {20, 44, 300, 96}, -1, 12),
        Text("S0000_Stadttor_Stellung_Ueberschrift", {20, 150, 300, 18}, -1, 13),
        Text("S0000_Stadttor_Stellung_Txt", {20, 172, 300, 18}, -1, 12),
        Text("S0000_Stadttor_Efektive_Ueberschrift", {20, 210, 300, 18}, TownTexts::kTownProduction, 13),
        Text("S0000_Stadttor_Versteck_Efektive_Ueberschrift", {20, 210, 300, 18}, TownTexts::kHideoutProduction, 13),
        Text("S0000_ST_Tagesverbrauch_Ueberschrift", {340, 44, 200, 18}, TownTexts::kConsumption, 13),
        Button("S0000_Stadttor_Verlassen", {440, 396, 100, 28}, TradeTexts::kLeave, 13)};
    // The fifteen models are stacked on the first point of the row; the points that follow mark
    // where wares can stand.
    for (int ware = 1; ware <= 15; ++ware)
    {
        SScreenDrawable model =
            Picture(TownName("S0000_ST_Produktrion_%02d", ware), {20, 236, 20, 20}, WareAnimation(ware - 1));
        children.push_back(model);
    }
    for (int k = 1; k <= 10; ++k)
    {
        // Ten points in steps of 28 leave gaps of 8 pixels between icons of 20: the first starts
        // at x 20, the last at 272. The town's and the hideout's effective points are equal, the
        // normal ones lie 30 lower.
        const SRect point{20 + 28 * (k - 1), 236, 20, 20};
        children.push_back(Plain("CDrawable", TownName("S0000_ST_Produktrion_Effektiv_%02d_PH", k), point));
        children.push_back(Plain("CDrawable", TownName("S0000_ST_Produktrion_Versteck_Effektiv_%02d_PH", k), point));
        children.push_back(
            Plain("CDrawable", TownName("S0000_ST_Produktrion_Normal_%02d_PH", k), {point.x, point.y + 30, 20, 20}));
    }
    for (int ware = 1; ware <= 19; ++ware)
    {
        // Ten wares fill the left column and nine the right one: ware 10 stands at x 340, y 304,
        // and ware 11 starts again at the top at x 450, y 70. The amount beside an icon ends 96
        // pixels from the column's left, so the left column stops at 436, clear of the right one.
        const std::int32_t x = ware <= 10 ? 340 : 450;
        const std::int32_t y = 70 + 26 * ((ware - 1) % 10);
        children.push_back(
            Picture(TownName("S0000_ST_Tagesverbrauch_Icn_%02d", ware), {x, y, 20, 20}, WareAnimation(ware - 1)));
        children.push_back(Text(TownName("S0000_ST_Tagesverbrauch_Txt_%02d", ware), {x + 26, y + 2, 70, 16}, -1, 12));
    }
    NationFlags(children, "ST_NAT_", 20, 300);
    return {"STADTTOR_800x600.screen", Screen("Stadttor", 560, 440, std::move(children))};
}

// The town-info menu: the workers, the four reputation icons on one place, the gate button with the town's name,
// below the bar of the top menus that shares the display's top left with it (the screen itself takes no click).
SScreenLayout TownInfoMenu()
{
    // The ground begins 8 pixels above the lower edge of the top bar, so no gap shows between
    // them. The text and icons, 12 further down, start 4 pixels below that edge.
    constexpr std::int32_t top = TopMenuLayout::kHeight - 8;
    constexpr std::int32_t width = 360;
    std::vector<SScreenDrawable> children = {
        Picture("TM_StadtInfos_BG", {0, top, width, 40}, ELook::Frame),
        Text("S0000_TM_StadtInfos_Arbeiter_Txt", {8, top + 12, 124, 16}, -1, 12, 0xFFFFFFFFu)};
    const EIcon levels[] = {EIcon::StandingEnemy, EIcon::StandingWary, EIcon::StandingFriendly, EIcon::StandingAlly};
    // The level is both the number in the name, from 00 to 03, and the index into the icons, so
    // the icons' order must match the levels that the names stand for.
    for (int level = 0; level < 4; ++level)
        children.push_back(Picture(TownName("TM_StadtInfos_Ansehen_Icn_%02i", level), {136, top + 12, 16, 16},
                                   IconAnimation(levels[level])));
    children.push_back(Button("TM_BtnStadttor", {158, top + 6, 194, 28}, -1, 13));
    return {"Topmenu_StadtInfos_800x600.screen", Screen("TopmenuStadtInfos", width, top + 40, std::move(children))};
}

// The town entrance: 600 wide, the name over the flags, the descriptions, and the row of answers at the foot,
// whose places the screen computes.
SScreenLayout TownEntrance()
{
    std::vector<SScreenDrawable> children = {
        Picture("TE_BG", {0, 0, 600, 400}, ELook::Panel), Text("TE_Stadt", {20, 14, 560, 24}, -1, 16, 0xFF000000u, 2),
        Text("TE_Desc", {180, 56, 400, 18}, -1, 13), Text("TE_Verhaeltnis", {180, 80, 400, 18}, -1, 12),
        RichText("TE_TownDesc", {20, 120, 560, 200}, -1, 12)};
    NationFlags(children, "TE_NAT_", 20, 56);
    for (int button = 1; button <= 3; ++button)
    {
        // All three answers start at x 0 and overlap until the screen has placed them; only their
        // height, size and y come from here.
        SScreenDrawable answer = Button(TownName("TE_Btn_%02i", button), {0, 346, 150, 30}, -1, 13);
        answer.flags &= ~2u;
        children.push_back(answer);
    }
    return {"STADTEINGANG_800x600.screen", Screen("Stadteingang", 600, 400, std::move(children))};
}
} // namespace

// Takes a ware counted from 0 and writes it from 1 with two digits: ware 0 gives
// scripts\menu\Ware_01.anim. TownGate's loops count from 1 and so subtract 1 before the call.
std::string WareAnimation(std::int32_t ware)
{
    char name[48];
    std::snprintf(name, sizeof name, "scripts\\menu\\Ware_%02d.anim", static_cast<int>(ware + 1));
    return name;
}

// Stands outside the unnamed namespace because the side strip's goods list calls it too. Ware 0
// gives Warenliste_01_An.anim when carried and Warenliste_01_Aus.anim when not.
std::string WareListAnimation(std::int32_t ware, bool carried)
{
    char name[48];
    std::snprintf(name, sizeof name, "scripts\\menu\\Warenliste_%02d_%s.anim", static_cast<int>(ware + 1),
                  carried ? "An" : "Aus");
    return name;
}

// The town views come first, one for each entry of the nation table and in its order, so a new
// nation there gets its layout without a change here. The three screens shared by all nations
// follow.
std::vector<SScreenLayout> TownScreens()
{
    std::vector<SScreenLayout> layouts;
    for (const TownView::SNation& nation : TownView::Nations())
        layouts.push_back(TownViewLayout(nation));
    layouts.push_back(TownGate());
    layouts.push_back(TownInfoMenu());
    layouts.push_back(TownEntrance());
    return layouts;
}
} // namespace NSampleWorld
