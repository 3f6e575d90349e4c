#pragma once

// The screens' layouts of the sample data: one description per ".screen" file, built from small functions over
// the screen writer's records, with the looks of a generated page of solid parts and the game's fonts.
//
//     using namespace NSampleWorld::NLayout;
//     description.screens.push_back({"OPTIONENSCREEN_800x600.screen",
//         Screen("Optionen", 640, 480, {Picture("OPT_Back", {0, 0, 640, 480}, ELook::Panel),
//                                       Button("OPT_Ok", {520, 430, 100, 30}, 4711),
//                                       Text("OPT_Titel", {20, 20, 600, 24}, 4712, 16)})});
//
// Generate writes each under "scripts/" of the main archive, where the screens load it by its name.

#include "SamplePainting.h"
#include "ScreenWriter.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace NSampleWorld
{
struct SScreenLayout
{
    // The name the screen loads, as "scripts/" + file of the main archive.
    std::string file;
    SScreenDrawable root;
};

// The looks the sample controls are drawn with: solid parts of the menu's generated page "scripts\menu\looks.page",
// each the one frame of the animation "scripts\menu\Look_<name>.anim", stretched over the drawable that shows it.
enum class ELook
{
    Panel,
    Frame,
    ButtonDisabled,
    ButtonNeutral,
    ButtonPressed,
    ButtonHover,
    Field,
    // A chosen row's light ground.
    Chosen,
};

struct SLookPart
{
    ELook look;
    const char* name;
    std::int32_t width;
    std::int32_t height;
    std::uint32_t colour;
};
// In the order of the page's parts.
const std::vector<SLookPart>& LookParts();
std::string LookAnimation(ELook look);

// The file the 2D library compiles the font of that pixel size (12, 13 or 16) of "scripts/fonts.ini" into.
std::string GameFont(std::int32_t pixels);

// The painted pictures' animations in the menu's folder: a ship type's side view (types 0 to 13) at each size the
// layouts give one, the figures' icons, a nation's flag (nations 0 to 3, then the pirates'), all the flags as one
// animation of a frame a nation (for the statics whose screens pick the frame), and the game start's wheel.
struct SPictureSize
{
    std::int32_t width;
    std::int32_t height;
};
constexpr SPictureSize kShipPictureSizes[] = {{120, 60}, {80, 42}, {40, 24}};
std::string ShipTypeAnimation(std::int32_t type, const SPictureSize& size);
constexpr SPictureSize kIconSize{16, 16};
constexpr EIcon kIcons[] = {EIcon::Crew,          EIcon::Cannon,       EIcon::Speed,
                            EIcon::ChainShot,     EIcon::Ball,         EIcon::GrapeShot,
                            EIcon::Cargo,         EIcon::Barrel,       EIcon::Coin,
                            EIcon::People,        EIcon::MoraleLow,    EIcon::MoraleFair,
                            EIcon::MoraleHigh,    EIcon::Fed,          EIcon::Hungry,
                            EIcon::StandingEnemy, EIcon::StandingWary, EIcon::StandingFriendly,
                            EIcon::StandingAlly};
std::string IconAnimation(EIcon icon);
constexpr SPictureSize kFlagSize{40, 28};
constexpr std::int32_t kFlags = 5;
std::string FlagAnimation(std::int32_t nation);
constexpr SPictureSize kFlagsSize{24, 16};
constexpr const char* kFlagsAnimation = "scripts\\menu\\Flaggen.anim";
constexpr std::int32_t kWheelSize = 128;
constexpr const char* kWheelAnimation = "scripts\\menu\\Steuerrad.anim";

namespace NLayout
{
// Relative to the parent.
struct SRect
{
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// The same drawable read as another class (a game class built on the library's).
SScreenDrawable WithClass(SScreenDrawable drawable, const char* className);
SScreenDrawable Screen(const std::string& name, std::int32_t width, std::int32_t height,
                       std::vector<SScreenDrawable> children = {});
// The same drawable, not shown until its screen shows it.
SScreenDrawable Hidden(SScreenDrawable drawable);
// A drawable of the class at the rectangle, without a record of its class's own.
SScreenDrawable Plain(const char* className, const std::string& name, const SRect& rect);
// A static showing the look over its rectangle.
SScreenDrawable Picture(const std::string& name, const SRect& rect, ELook look);
// A static showing frame 0 of the animation file until its screen picks another.
SScreenDrawable Picture(const std::string& name, const SRect& rect, const std::string& animation);
// A push button with the button looks and the text of the id (-1 none) in the font.
SScreenDrawable Button(const std::string& name, const SRect& rect, std::int32_t textId = -1,
                       std::int32_t fontPixels = 12);
// A button that draws its text alone, in black, over what lies below it (the title menu's glowing captions).
SScreenDrawable TextButton(const std::string& name, const SRect& rect, std::int32_t textId = -1,
                           std::int32_t fontPixels = 12);
// The same as a check button: pressed while checked.
SScreenDrawable CheckButton(const std::string& name, const SRect& rect, std::int32_t textId = -1,
                            std::int32_t fontPixels = 12);
// A text box; alignment 0 left, 1 right, 2 centred.
SScreenDrawable Text(const std::string& name, const SRect& rect, std::int32_t textId = -1, std::int32_t fontPixels = 12,
                     std::uint32_t colour = 0xFF000000u, std::int32_t alignment = 0);
// A text box on a background colour of its own.
SScreenDrawable FilledText(const std::string& name, const SRect& rect, std::uint32_t background,
                           std::int32_t textId = -1, std::int32_t fontPixels = 13, std::uint32_t colour = 0xFF000000u,
                           std::int32_t alignment = 0);
// A text box of the library's mark-up.
SScreenDrawable RichText(const std::string& name, const SRect& rect, std::int32_t textId = -1,
                         std::int32_t fontPixels = 12, std::uint32_t colour = 0xFF000000u);
// An edit box without a background of its own: a Picture of the field look goes behind it.
SScreenDrawable Edit(const std::string& name, const SRect& rect, std::int32_t fontPixels = 12,
                     std::uint32_t colour = 0xFF000000u);
SScreenDrawable Video(const std::string& name, const SRect& rect, const std::string& file = {});
// A horizontal slider from 0 to the maximum: the field look as its track, a thumb of the button looks.
SScreenDrawable Slider(const std::string& name, const SRect& rect, std::int32_t maximum);
// The same standing upright, its thumb at the top.
SScreenDrawable VerticalSlider(const std::string& name, const SRect& rect, std::int32_t maximum);
} // namespace NLayout

// The building centres' layouts: the template centre, the tavern's dice game and person panel, the governor's
// wanted list, the event video and the general parchment with its seven button rows.
std::vector<SScreenLayout> BuildingScreens();
std::vector<SScreenLayout> ParchmentScreens();
// The colours (0xRRGGBB) the sample world's QVM videos show: a portrait pair's start and loop videos, the rank-up
// video and the wedding.
std::uint32_t PortraitStartColour(std::int32_t pair);
std::uint32_t PortraitLoopColour(std::int32_t pair);
constexpr std::uint32_t kRankUpVideoColour = 0xC0A000u;
constexpr std::uint32_t kWeddingVideoColour = 0xE060A0u;

// The front end's layouts: the title menu, the credits with their page, the two new-game screens, the game start
// and the demo end.
std::vector<SScreenLayout> FrontEndScreens();
// The side strip's layouts: the convoy panel's four, the minimap's, the ship and goods lists', the game goal's,
// the strip's own ("side_Menu_800x600.screen"), the date and money bar's and the treasure chest's.
std::vector<SScreenLayout> SideStripScreens();
namespace SideStripTexts
{
// The strip's tab captions (the tab named for the goods opens the ships), the chest's divide button and the battle
// panel's three shot choices.
constexpr std::int32_t kShipsTab = 9870;
constexpr std::int32_t kGoodsTab = 9871;
constexpr std::int32_t kDivide = 9872;
constexpr std::int32_t kChainShot = 9873;
constexpr std::int32_t kScatterShot = 9874;
constexpr std::int32_t kNormalShot = 9875;
// The figures' tooltips: crew, cannons, speed, the three shot stocks and the load.
constexpr std::int32_t kCrewTip = 9876;
constexpr std::int32_t kCannonsTip = 9877;
constexpr std::int32_t kSpeedTip = 9878;
constexpr std::int32_t kChainShotTip = 9879;
constexpr std::int32_t kBallTip = 9880;
constexpr std::int32_t kGrapeShotTip = 9881;
constexpr std::int32_t kLoadTip = 9882;
// The own ship's panel shows its type's crew, fewest and most: the label says so.
constexpr std::int32_t kCrewNeeded = 9883;
} // namespace SideStripTexts
// The overlays of the 3D scenes' ships (one of the front end's screens too).
std::vector<SScreenLayout> OverlayScreens();
namespace FrontEndColours
{
// The backgrounds of the choice lists' template rows: normal, selected, locked.
constexpr std::uint32_t kRowNormal = 0xFFF4F0E0u;
constexpr std::uint32_t kRowSelected = 0xFF2E6E14u;
constexpr std::uint32_t kRowLocked = 0xFF808080u;
// The load menu's list header.
constexpr std::uint32_t kHeader = 0xFF6A5030u;
} // namespace FrontEndColours
// The labels the sample layouts add of their own: the new game's headings, the game start's note, the goods
// trade's heading and the unread tab's tooltip.
namespace LabelTexts
{
constexpr std::int32_t kWorldInTheMaking = 9700;
constexpr std::int32_t kScenario = 9701;
constexpr std::int32_t kNation = 9702;
constexpr std::int32_t kDifficulty = 9703;
constexpr std::int32_t kDescription = 9704;
constexpr std::int32_t kGoal = 9705;
constexpr std::int32_t kFirstName = 9706;
constexpr std::int32_t kFamilyName = 9707;
constexpr std::int32_t kAttribute = 9708;
constexpr std::int32_t kLogo = 9709;
constexpr std::int32_t kGoodsTrade = 9710;
constexpr std::int32_t kUnread = 9711;
} // namespace LabelTexts
namespace FrontEndTexts
{
// The title menu's six captions, from load to quit.
constexpr std::int32_t kTitleButtons = 9901;
constexpr std::int32_t kCreditsLogoText = 9910;
constexpr std::int32_t kCreditLines = 9911;
constexpr std::int32_t kCreditLineCount = 12;
// The game end's six row labels and the hall of fame's four column headings.
constexpr std::int32_t kGameEndLabels = 9923;
constexpr std::int32_t kHallOfFameHeadings = 9929;
// The options' caption, row labels, button captions and the details panel's labels and close caption.
constexpr std::int32_t kOptionTexts = 9933;
// The load menu's captions and labels, of the game's own texts, and the sample's further labels.
constexpr std::int32_t kLoadMenuTexts = 5715;
constexpr std::int32_t kLoadMenuLabels = 9951;
// The pause screen's text, and the help's caption and ten key lines.
constexpr std::int32_t kPauseText = 9811;
constexpr std::int32_t kHelpLines = 9800;
} // namespace FrontEndTexts

// The large sea chart's two layouts: "Grosse_Seekarte_800x600.screen" with the town marker's template (a
// "CSeekarteStadt" of 142 x 120), the target cross's ("CSeekarteKreuz") and the first six sea-sign templates, and
// "SEEKARTE_NEU_800x600.screen" with the other eight; each sign template a static of a look, of its sign's size.
std::vector<SScreenLayout> SeaChartScreens();
// The town's trading layouts: the goods and harbour trade, the market-place centre and its mission goods with
// their row template.
std::vector<SScreenLayout> TradeScreens();
// The wares' icons: 60 frames of 20 x 20 pixels, the enabled and disabled look of each ware at the frames of the
// mission goods' ware table.
constexpr const char* kWareIconAnimation = "scripts\\menu\\Waren_Icons.anim";
// One ware's enabled icon alone (wares 0 to 18), as the town gate copies it.
std::string WareAnimation(std::int32_t ware);
// One ware's icon in the side strip's goods list (wares 0 to 19): its enabled look while the convoy carries it,
// else its disabled look.
std::string WareListAnimation(std::int32_t ware, bool carried);
namespace TradeColours
{
// The goods trade's money box.
constexpr std::uint32_t kMoneyBox = 0xFF204878u;
} // namespace TradeColours
namespace TradeTexts
{
// The step buttons' "1", "10" and "100", the arrows' "<" and ">", the centre's captions and the goods' labels.
constexpr std::int32_t kStepCaptions = 9970;
constexpr std::int32_t kLeftArrow = 9973;
constexpr std::int32_t kRightArrow = 9974;
constexpr std::int32_t kLeave = 9975;
constexpr std::int32_t kFestival = 9976;
constexpr std::int32_t kMission = 9977;
constexpr std::int32_t kConvoyLabel = 9978;
constexpr std::int32_t kMarketLabel = 9979;
constexpr std::int32_t kOk = 9980;
constexpr std::int32_t kTown = 9981;
constexpr std::int32_t kConvoy = 9982;
} // namespace TradeTexts
namespace TradeLayout
{
// The goods trade's rows and its money box, and the mission goods' row template.
constexpr std::int32_t kGoodsFirstRow = 58;
constexpr std::int32_t kGoodsRowHeight = 24;
constexpr NLayout::SRect kGoodsMoneyBox{320, 530, 200, 20};
constexpr std::int32_t kMissionRowHeight = 36;
} // namespace TradeLayout

// The encounter's layouts: the preparation dialog, the result screen, the ship choice list and the barrel graphic
// of the result's mark-up.
std::vector<SScreenLayout> BattleScreens();

// The sea's dialogs: the sea-battle start and the ship transfer.
std::vector<SScreenLayout> SeaScreens();
namespace SeaTexts
{
// The battle start's button captions and the transfer's help.
constexpr std::int32_t kCancel = 9990;
constexpr std::int32_t kManual = 9991;
constexpr std::int32_t kAutomatic = 9992;
constexpr std::int32_t kHelp = 9993;
} // namespace SeaTexts
// The captions of the buttons whose screens leave them to the layout; a word the texts above hold is theirs.
namespace CaptionTexts
{
constexpr std::int32_t kPrevious = TradeTexts::kLeftArrow;
constexpr std::int32_t kNext = TradeTexts::kRightArrow;
constexpr std::int32_t kOk = TradeTexts::kOk;
constexpr std::int32_t kCancel = SeaTexts::kCancel;
constexpr std::int32_t kLeave = TradeTexts::kLeave;
// The graphics details panel's close caption.
constexpr std::int32_t kClose = FrontEndTexts::kOptionTexts + 17;
constexpr std::int32_t kYes = 9850;
constexpr std::int32_t kNo = 9851;
constexpr std::int32_t kDouble = 9852;
constexpr std::int32_t kHold = 9853;
constexpr std::int32_t kAttack = 9854;
constexpr std::int32_t kGreet = 9855;
constexpr std::int32_t kSailOn = 9856;
constexpr std::int32_t kFlee = 9857;
// The wanted list's headline and text while no pirate is wanted.
constexpr std::int32_t kWantedHeadline = 9858;
constexpr std::int32_t kNoPirates = 9859;
} // namespace CaptionTexts
namespace SeaColours
{
constexpr std::uint32_t kConvoyPanel = 0xFF4A6A8Au;
constexpr std::uint32_t kTownPanel = 0xFF6A8A4Au;
constexpr std::uint32_t kHelp = 0xFF303030u;
} // namespace SeaColours
namespace SeaLayout
{
// The transfer's two convoy panels: their bottom centres are the panels' anchors.
// The page stands 580 high, so that its foot stays inside the 1024 x 768 display when its 480-high centre is centred
// in a town's view below the town-info menu.
constexpr std::int32_t kPageHeight = 580;
constexpr NLayout::SRect kLeftPanel{25, 110, 150, 460};
constexpr NLayout::SRect kRightPanel{230, 110, 150, 460};
} // namespace SeaLayout

// The shipyard's pages (sale, repair and naming, each 540 x 480 beside the centre's rail) and the building
// panels of a convoy and of a ship that the pages show at their list anchors.
std::vector<SScreenLayout> ShipyardScreens();
namespace ShipyardTexts
{
// The pages' captions and the texts that stand in place of an empty list.
constexpr std::int32_t kSell = 9960;
constexpr std::int32_t kRepair = 9961;
constexpr std::int32_t kRename = 9962;
constexpr std::int32_t kNothingToSell = 9963;
constexpr std::int32_t kNothingToRepair = 9964;
constexpr std::int32_t kNothingToName = 9965;
constexpr std::int32_t kNameInfo = 9966;
} // namespace ShipyardTexts
namespace ShipyardLayout
{
// In each page: where the panel pair stands, the ship picture, the arrows, the price and the action button.
constexpr NLayout::SRect kListAnchor{20, 20, 240, 100};
constexpr NLayout::SRect kShipPicture{260, 140, 260, 160};
constexpr NLayout::SRect kLeftArrow{20, 130, 40, 28};
constexpr NLayout::SRect kRightArrow{220, 130, 40, 28};
constexpr NLayout::SRect kPriceGround{260, 330, 260, 44};
constexpr NLayout::SRect kGold{270, 340, 24, 24};
constexpr NLayout::SRect kPrice{304, 342, 206, 20};
constexpr NLayout::SRect kActionButton{360, 420, 160, 32};
constexpr NLayout::SRect kEmptyText{20, 170, 500, 40};
// The panels, both of this size: the type's name or the convoy's name, the type pictures, the figures, the bar.
constexpr std::int32_t kPanelWidth = 240;
constexpr std::int32_t kPanelHeight = 100;
constexpr NLayout::SRect kPanelTypePicture{8, 28, 40, 24};
constexpr NLayout::SRect kPanelBar{8, 82, 100, 10};
} // namespace ShipyardLayout

// The town's layouts: the town view of each nation with its buildings and their animations, the town gate, the
// town-info menu of the top menus and the town entrance.
std::vector<SScreenLayout> TownScreens();
namespace TownTexts
{
// The town gate's headings over the production, of a town and of a hideout, and over the consumption.
constexpr std::int32_t kTownProduction = 9967;
constexpr std::int32_t kHideoutProduction = 9968;
constexpr std::int32_t kConsumption = 9969;
} // namespace TownTexts
namespace TownView
{
// The view's picture and layout: the buildings in the top left 800 x 600 as in every layout, and as much more
// right and below as the larger displays show left of the side menu's column: 1280 x 1024 shows the view where it
// stands, 1024 wide and high; 1024 x 768 shows it 126 rows up, down to row 894, and its column starts at 768.
constexpr std::int32_t kWidth = 1024;
constexpr std::int32_t kHeight = 1024;
enum class EBuildingShape
{
    House,
    Flag,
    Jetty,
    Person,
    Board,
};
// A building of the town view: the element's name after "TV_<short name>_", the index of its highlight picture
// in the nation's list, its place in the 800 x 600 picture and its outline.
struct SBuilding
{
    const char* element;
    std::int32_t highlight;
    NLayout::SRect rect;
    EBuildingShape shape;
};
const std::vector<SBuilding>& Buildings();
// The building of that element's name; a name of no building is a std::logic_error.
const SBuilding& FindBuilding(const std::string& element);
// Whether the outline covers the point of the building's own rectangle.
bool BuildingCovers(EBuildingShape shape, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);

// An animation the town view hangs on a building: its static "TV_<short name>_<name>" beside the building.
struct SAnimation
{
    const char* name;
    NLayout::SRect rect;
};
constexpr std::int32_t kAnimationSize = 16;
struct SNation
{
    const char* shortName;
    // The part map's folder, as "scripts\<folder>\partmap.007" and "imagesSD\<folder>\".
    const char* folder;
    const char* layout;
    std::uint32_t wall;
    std::uint32_t roof;
    // The ten highlight pictures by their index, as part names of the folder's part map.
    const char* highlights[10];
    std::vector<SAnimation> animations;
};
// Nations 0 to 3.
const std::vector<SNation>& Nations();
// The nation's part map, "scripts\\<folder>\\partmap.007".
std::string PartMapName(const SNation& nation);
// The pictures' animations: the town, each building's own picture and its highlight by the highlight's index,
// each extra animation by its name.
std::string TownAnimation(const SNation& nation);
std::string BuildingAnimation(const SNation& nation, std::int32_t index);
std::string HighlightAnimation(const SNation& nation, std::int32_t index);
std::string ExtraAnimation(const SNation& nation, const char* name);
// A highlight is the building lighter, in a golden outline two pixels wide.
constexpr std::uint32_t kOutline = 0xFFFFD040u;
std::uint32_t Lighter(std::uint32_t colour);
} // namespace TownView
// The log book's pages: the message roll, the population page, the overview of the Caribbean, the personal and
// wealth pages and the treasure map, with the small graphics of the overview's mark-up.
std::vector<SScreenLayout> LogbookScreens();
namespace LogbookLayout
{
constexpr std::int32_t kRollWidth = 540;
constexpr std::int32_t kRollHeight = 480;
// The roll's window and its slider: the cards show between the window's top and the slider's height.
constexpr NLayout::SRect kRollWindow{20, 66, 480, 340};
constexpr NLayout::SRect kRollSlider{502, 66, 16, 340};
// A card's header block, W x H.
constexpr NLayout::SRect kRollHeader{20, 300, 400, 60};
constexpr std::int32_t kRollButtonWidth = 100;
// The overview's map at 7/128 of the sea map (a scale exact in binary) over the whole page, and its markers of the
// nations' colours (the fifth for the unknown).
constexpr std::int32_t kOverviewScaleNumerator = 7;
constexpr std::int32_t kOverviewScaleDenominator = 128;
constexpr NLayout::SRect kOverviewMap{0, 0, 9728 * kOverviewScaleNumerator / kOverviewScaleDenominator,
                                      7680 * kOverviewScaleNumerator / kOverviewScaleDenominator};
// The overview's picture of the Caribbean, drawn from the chart's land at the map's size.
constexpr const char* kOverviewPicture = "images/logbuch/Karibik_Uebersicht.vyr";
constexpr std::int32_t kMarkerSize = 12;
constexpr std::uint32_t kMarkerColours[5] = {0xFFFAFAFAu, 0xFF0D33FDu, 0xFFF0230Au, 0xFFFFFF58u, 0xFF808080u};
constexpr std::int32_t kPersonalNameWidth = 200;
constexpr NLayout::SRect kWealthPicture{220, 40, 300, 300};
} // namespace LogbookLayout
namespace LogbookTexts
{
constexpr std::int32_t kRollReadTab = 9740;
constexpr std::int32_t kRollRoutesTab = 9741;
constexpr std::int32_t kRollPiratesTab = 9742;
constexpr std::int32_t kRollTrash = 9743;
constexpr std::int32_t kPopulationNoData = 9744;
constexpr std::int32_t kPopulationMonths = 9745;
constexpr std::int32_t kPopulationYears = 9746;
constexpr std::int32_t kTreasureNoMaps = 9747;
constexpr std::int32_t kTreasureNext = 9748;
// The personal page's eight row labels, its column headings and the towns' label, and the wealth page's four.
constexpr std::int32_t kPersonalLabels = 9749;
constexpr std::int32_t kPersonalWars = 9757;
constexpr std::int32_t kPersonalLetters = 9758;
constexpr std::int32_t kPersonalTowns = 9759;
constexpr std::int32_t kWealthLabels = 9760;
// The personal page's counts, each a row of numbers: what each number of the row counts.
constexpr std::int32_t kPersonalShipsTip = 9764;
constexpr std::int32_t kPersonalPiratesTip = 9765;
constexpr std::int32_t kPersonalTownsTip = 9766;
} // namespace LogbookTexts

// The in-game frame's top menus ("TOPMENUS_800x600.screen"), the console ("scripts/KONSOLE_800x600.screen") with
// its chat line template ("scripts/CHAT_ZEILE_800x600.screen") and the tutorial window ("TUTORIAL_800x600.screen").
std::vector<SScreenLayout> TopMenuScreens();
namespace TopMenuLayout
{
constexpr std::int32_t kArrowWidth = 15;
constexpr std::int32_t kButtonWidth = 48;
constexpr std::int32_t kHeight = 40;
} // namespace TopMenuLayout
namespace ConsoleLayout
{
constexpr std::int32_t kWidth = 400;
constexpr std::int32_t kHeight = 24;
constexpr std::int32_t kLineHeight = 18;
constexpr std::int32_t kY = 600 - kHeight;
// A chat line's background.
constexpr std::uint32_t kLineColour = 0xFFE8D8A8u;
} // namespace ConsoleLayout
namespace TutorialLayout
{
constexpr std::int32_t kWidth = 300;
constexpr std::int32_t kHeight = 180;
constexpr std::int32_t kCaption = 24;
} // namespace TutorialLayout

// The layout files by their paths in the main archive.
std::map<std::string, std::string> ScreenFiles(const std::vector<SScreenLayout>& screens);

// One line per broken rule, each naming the file: a file given twice or not ending in ".screen", a root without a
// window name, a window name twice in one file (its screen could not be created).
void CheckScreens(const std::vector<SScreenLayout>& screens, std::vector<std::string>& errors);
} // namespace NSampleWorld
