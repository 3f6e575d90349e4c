/*
 * Shows a town's picture and wires its buildings to the in-game controller, driven by tables that
 * share one nation index. Init settles the nation first, since it picks the layout, the control
 * names, the highlight images and the animations. It then binds each building found in the layout
 * and hands the layout's animations to the buildings that carry them. After that Update only
 * rechecks the two persons who may come and go, by walking the town's chain of persons. Close
 * resets town and convoy to -1, after which the lookups find no town.
 */
#include "TownViewScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "CInGameController.h"
#include "Drawable.h"
#include "Haendler.h"
#include "IBaseException.h"
#include "LibraryGlobals.h"
#include "NPC.h"
#include "NetGame.h"
#include "Options.h"
#include "PartMapperException.h"
#include "SideMenuScreen.h"
#include "Stadt.h"
#include "TextIds.h"
#include "Static.h"
#include "TownBuilding.h"
#include "WindowManager.h"
#include "World.h"
#include "platform/win32/Messages.h"

#include <cstdio>
#include <string>

using namespace NK2dLib;

namespace
{
// The position is the nation number, in the same order as the layouts, highlights and animations.
// Nation 1 turns "TV_%s_Werft" into "TV_FRA_Werft".
constexpr const char* kTownViewShortNames[CTownViewScreen::kNationCount] = {"ENG", "FRA", "HOL", "SPAN"};
constexpr const char* kTownViewLayouts[CTownViewScreen::kNationCount] = {
    "townview_eng_800x600.screen", "townview_Fra_800x600.screen", "townview_hol_800x600.screen",
    "townview_span_800x600.screen"};

// Index 9, the mission trader's, is listed but the mission trader takes the mouse over its whole rectangle.
constexpr const char* kTownViewHighlights[CTownViewScreen::kHighlightCount][CTownViewScreen::kNationCount] = {
    {"imagesSD\\england\\TV_Engl_Werft.vyr", "imagesSD\\frankreich\\Frankreich_Werft.vyr",
     "imagesSD\\holland\\TV_Werft_NR.vyr", "imagesSD\\spanien\\TV_Werft_NR.vyr"},
    {"imagesSD\\england\\TV_Engl_Steg_HL.vyr", "imagesSD\\frankreich\\Frankreich_Steg_HL.vyr",
     "imagesSD\\holland\\TV_Holland_Steg_HL.vyr", "imagesSD\\spanien\\TV_Steg_HL.vyr"},
    {"imagesSD\\england\\TV_Engl_Schatzkiste.vyr", "imagesSD\\frankreich\\Frankreich_Schatzkiste.vyr",
     "imagesSD\\holland\\TV_Schatzkiste_NR.vyr", "imagesSD\\spanien\\TV_Schatzkiste_NR.vyr"},
    {"imagesSD\\england\\TV_Engl_Vendralliste.vyr", "imagesSD\\frankreich\\Frankreich_Vendralliste.vyr",
     "imagesSD\\holland\\TV_Vendralliste_NR.vyr", "imagesSD\\spanien\\TV_Vendralliste_NR.vyr"},
    {"imagesSD\\england\\TV_Engl_Markt.vyr", "imagesSD\\frankreich\\Frankreich_Markt.vyr",
     "imagesSD\\holland\\TV_Markt_NR.vyr", "imagesSD\\spanien\\TV_Markt_NR.vyr"},
    {"imagesSD\\england\\TV_Engl_Kneipe.vyr", "imagesSD\\frankreich\\Frankreich_Kneipe.vyr",
     "imagesSD\\holland\\TV_Kneipe_NR.vyr", "imagesSD\\spanien\\TV_Kneipe_NR.vyr"},
    {"imagesSD\\england\\TV_Engl_Gouverneur.vyr", "imagesSD\\frankreich\\Frankreich_Gouverneur.vyr",
     "imagesSD\\holland\\TV_Holland_Gouverneur.vyr", "imagesSD\\spanien\\TV_Gouverneur.vyr"},
    {"imagesSD\\england\\TV_Engl_Gemahlin.vyr", "imagesSD\\frankreich\\Frankreich_Gemahlin.vyr",
     "imagesSD\\holland\\TV_Gemahlin_NR.vyr", "imagesSD\\spanien\\TV_Gemahlin_NR.vyr"},
    {"imagesSD\\england\\Engl_Flagge_HL.vyr", "imagesSD\\frankreich\\Frankreich_Flagge_HL.vyr",
     "imagesSD\\holland\\TV_Flagge_Holland_HL.vyr", "imagesSD\\spanien\\TV_Flagge_England_HL.vyr"},
    {"imagesSD\\england\\TV_Engl_Missionsperson.vyr", "imagesSD\\frankreich\\Frankreich_Missionsperson.vyr",
     "imagesSD\\holland\\TV_Missionsperson_NR.vyr", "imagesSD\\spanien\\TV_Missionsperson_NR.vyr"},
};

// Which test decides whether a building is visible. Always and Governor are settled once in
// BindBuildings; Wife and MissionTrader are tested again by each Update.
enum class ETownShown
{
    Always,
    Wife,
    Governor,
    MissionTrader,
};

// Names the click's target in the constant table; the real slot needs a live controller, so
// TownViewHandler makes it while binding.
enum class ETownHandler
{
    Wife,
    Market,
    Shipyard,
    TreasureBox,
    Governor,
    Tavern,
    MissionTrader,
    WantedPosters,
    LeaveTown,
    TownGate,
};

// Everything BindBuildings needs for one building. A row whose control the layout lacks is skipped
// as a whole.
struct STownBuildingRow
{
    // Holds exactly one %s, which FindElement fills with the nation's short name.
    const char* pattern;
    ETownShown shown;
    ETownHandler handler;
    // -1: none.
    std::int32_t image;
    std::uint32_t tooltip;
    // Disables the building for a low standing but does not hide it.
    bool closedToLowStanding;
};

// The number in each row is an index into kTownViewHighlights and not the row's own position: the
// shipyard is the third row but uses image 0. The mission trader's -1 leaves its hit mask unset.
constexpr STownBuildingRow kTownBuildings[] = {
    {"TV_%s_Gemahlin", ETownShown::Wife, ETownHandler::Wife, 7, NTextIds::TownViewWife, false},
    {"TV_%s_Handel", ETownShown::Always, ETownHandler::Market, 4, NTextIds::TownViewMarket, true},
    {"TV_%s_Werft", ETownShown::Always, ETownHandler::Shipyard, 0, NTextIds::TownViewShipyard, true},
    {"TV_%s_Schatzkiste", ETownShown::Governor, ETownHandler::TreasureBox, 2, NTextIds::TownViewTreasureBox, true},
    {"TV_%s_Gouverneur", ETownShown::Governor, ETownHandler::Governor, 6, NTextIds::TownViewGovernor, false},
    {"TV_%s_Kneipe", ETownShown::Always, ETownHandler::Tavern, 5, NTextIds::TownViewTavern, false},
    {"TV_%s_MissionsHaendler", ETownShown::MissionTrader, ETownHandler::MissionTrader, -1, NTextIds::TownViewMissionTrader, false},
    {"TV_%s_Steckbrief", ETownShown::Always, ETownHandler::WantedPosters, 3, NTextIds::TownViewWantedPosters, false},
    {"TV_%s_StadtVerlassen", ETownShown::Always, ETownHandler::LeaveTown, 1, NTextIds::TownViewLeave, false},
    {"TV_%s_Flagge", ETownShown::Always, ETownHandler::TownGate, 8, NTextIds::TownViewTownGate, false},
};

// An animation of the layout carried by a building: its pattern (null: none for that nation) and its offset.
struct STownAnimation
{
    const char* pattern;
    std::int32_t x;
    std::int32_t y;
};

// One animation place on a building, with the animation to put there for each nation. A building
// with several places has a row for each, told apart by the slot number, as the tavern has with 0
// and 1.
struct STownAnimationSlot
{
    const char* building;
    std::int32_t slot;
    bool always;
    STownAnimation byNation[CTownViewScreen::kNationCount];
};

// The same control name can serve different places by nation: "TV_%s_AddAni6" goes to the tavern's
// slot 0 for nations 0 to 2 but to its slot 1 for nation 3. Changing one column therefore says
// nothing about the others.
constexpr STownAnimationSlot kTownAnimations[] = {
    {"TV_%s_StadtVerlassen",
     0,
     false,
     {{nullptr, 0, 0}, {nullptr, 0, 0}, {"TV_%s_AddAni4", -8, 131}, {"TV_%s_AddAni4", -12, 119}}},
    {"TV_%s_Kneipe",
     0,
     true,
     {{"TV_%s_AddAni6", 70, 71}, {"TV_%s_AddAni6", 62, 70}, {"TV_%s_AddAni6", 93, 67}, {"TV_%s_AddAni5", 93, 67}}},
    {"TV_%s_Kneipe",
     1,
     true,
     {{"TV_%s_AddAni7", 96, 69}, {"TV_%s_AddAni7", 96, 67}, {"TV_%s_AddAni7", 63, 71}, {"TV_%s_AddAni6", 63, 71}}},
    {"TV_%s_MissionsHaendler",
     0,
     false,
     {{"TV_%s_AddAni2", -7, -13}, {"TV_%s_AddAni2", -5, -14}, {"TV_%s_AddAni5", 0, -13}, {"TV_%s_AddAni2", 0, -13}}},
    {"TV_%s_Flagge",
     0,
     false,
     {{"TV_%s_FlaggeAni", 0, 0}, {"TV_%s_FlaggeAni", 4, 1}, {"TV_%s_FlaggeAni", 0, -1}, {"TV_%s_FlaggeAni", 0, -1}}},
};

// Gives null for a number outside the world, including the -1 left by Close. The range is tested
// before the cut to eight bits, which would make town 256 into town 0.
const CStadt* TownViewTown(std::int32_t town)
{
    return town >= 0 && town < World::GetTownCount() ? World::GetStadt(static_cast<std::uint8_t>(town)) : nullptr;
}

// Null when the local index lies outside the trader table; callers treat that as a player without
// standing or wife.
const CHaendler* TownViewLocalTrader()
{
    const std::uint32_t trader = GetNetGame().GetLocalTraderIndex();
    return trader < World::GetHaendlerCount() ? World::GetHaendler(static_cast<std::uint16_t>(trader)) : nullptr;
}

// The town's persons in their chain's order, as many as there are person records at most: a damaged chain that
// loops ends there instead of holding the game.
template <class Visit> void WalkTownPersons(const CStadt& town, Visit visit)
{
    std::uint32_t person = town.firstNPC;
    const std::uint32_t records = World::GetNPCTableSize();
    // A person number beyond the table ends the chain, and the step count ends a loop. With 3
    // records and a chain 0, 1, 0 the visitor sees 0, 1, 0 and the walk stops.
    for (std::uint32_t steps = 0; steps < records && person < records; ++steps)
    {
        const CNPC* npc = World::GetNPC(static_cast<std::uint16_t>(person));
        // A visitor returns true to end the walk early.
        if (!npc || visit(static_cast<std::uint16_t>(person), *npc))
            return;
        person = npc->next;
    }
}

// Turns a table entry into the slot for the building's click. Most targets are plain controller
// methods; the market needs arguments a click does not bring, so it gets a lambda.
SigC::Slot0<void> TownViewHandler(ETownHandler handler, const CTownViewScreen& view, CInGameController& controller)
{
    switch (handler)
    {
    case ETownHandler::Wife:
        return SigC::slot(controller, &CInGameController::TryOpenWifeZentrale);
    case ETownHandler::Market:
    {
        // Convoy and town are copied when the button is bound, so the click does not depend on the
        // view's later values. A convoy of -1 is passed on as 65535.
        const auto convoy = static_cast<std::uint16_t>(view.GetConvoy());
        const auto town = static_cast<std::uint32_t>(view.GetTown());
        CInGameController* owner = &controller;
        return [owner, convoy, town]
        {
            // The local trader is looked up at the click, unlike the two copied numbers.
            owner->TryOpenHandelZentrale(convoy, town, GetNetGame().GetLocalTraderIndex());
            if (CSideMenuScreen* side = owner->GetSideMenu())
                side->Rebuild(0);
        };
    }
    case ETownHandler::Shipyard:
        return SigC::slot(controller, &CInGameController::TryOpenWerftZentrale);
    case ETownHandler::TreasureBox:
        return SigC::slot(controller, &CInGameController::OpenTownTreasureBox);
    case ETownHandler::Governor:
        return SigC::slot(controller, &CInGameController::TryOpenGouverneurZentrale);
    case ETownHandler::Tavern:
        return SigC::slot(controller, &CInGameController::TryOpenKneipeZentrale);
    case ETownHandler::MissionTrader:
        return SigC::slot(controller, &CInGameController::TryOpenMarktplatzZentrale);
    case ETownHandler::WantedPosters:
        return SigC::slot(controller, &CInGameController::TryOpenSteckbriefZentrale);
    case ETownHandler::LeaveTown:
        return SigC::slot(controller, &CInGameController::IssueTownTraderOrder);
    case ETownHandler::TownGate:
        // Leaves the switch for the return below it, which also gives a value outside the
        // enumeration a valid slot.
        break;
    }
    return SigC::slot(controller, &CInGameController::TryOpenStadttor);
}
} // namespace

// The numbers are stored unchecked; TownViewTown tests the town at each use.
CTownViewScreen::CTownViewScreen(std::int32_t town, std::int32_t convoy) : m_town(town), m_convoy(convoy) {}

const char* CTownViewScreen::LayoutFor(std::uint8_t nation)
{
    return nation < kNationCount ? kTownViewLayouts[nation] : nullptr;
}

const char* CTownViewScreen::ShortNameFor(std::uint8_t nation)
{
    return nation < kNationCount ? kTownViewShortNames[nation] : nullptr;
}

// The table is stored by building first and nation second, the reverse of the arguments here.
const char* CTownViewScreen::HighlightImage(std::uint8_t nation, std::uint32_t index)
{
    return nation < kNationCount && index < kHighlightCount ? kTownViewHighlights[index][nation] : nullptr;
}

CDrawable* CTownViewScreen::FindElement(const char* pattern, std::uint8_t nation) const
{
    const char* shortName = ShortNameFor(nation);
    if (!pattern || !shortName)
        return nullptr;
    char name[96];
    // The pattern is used as the format itself, so it may contain no conversion but the one %s. A
    // name longer than 95 characters would be cut and then not be found.
    std::snprintf(name, sizeof name, pattern, shortName);
    return FindControl(name);
}

void CTownViewScreen::Init(CDrawable* parent)
{
    const CStadt* town = TownViewTown(m_town);
    if (!town)
    {
        OutputDebugStringA(("CTownViewScreen::Init: town " + std::to_string(m_town) + " is not in the world\n").c_str());
        return;
    }
    // A town of no nation of the four (the fifth kind of the overview) would read past every table.
    m_nation = town->nation;
    if (m_nation >= kNationCount)
    {
        OutputDebugStringA(("CTownViewScreen::Init: town " + std::to_string(m_town) + " has nation " +
                            std::to_string(town->nation) + "; it is shown as a town of nation 0\n")
                               .c_str());
        m_nation = 0;
    }
    if (!LoadScreen(parent, LayoutFor(m_nation)))
        return;
    // Without an application the width counts as 0 and the picture stays at the origin. Only a
    // width of exactly 1024 moves it up by 126.
    const std::int32_t width = g_pApplication ? g_pApplication->GetScreenWidth() : 0;
    MoveTo(width == 1024 ? CScreenPoint(0, -126) : CScreenPoint(0, 0));
    // Has to be set before BindBuildings, which reads it for the governor and the treasure chest.
    m_governorFlag = (town->situation & STADT_SITUATION_COLONIAL) != 0;
    BindBuildings();
    AttachAnimations();
}

void CTownViewScreen::BindBuildings()
{
    CInGameController* controller = CInGameController::Get();
    const CHaendler* trader = TownViewLocalTrader();
    // A missing trader counts as low standing. With the limit at 31, a reputation of 30 closes the
    // buildings and 31 opens them.
    const bool lowStanding = !trader || trader->GetReputationInTown(static_cast<std::uint32_t>(m_town)) <
                                            kLowestOpenReputation;
    for (const STownBuildingRow& row : kTownBuildings)
    {
        CDrawable* element = FindElement(row.pattern, m_nation);
        if (!element)
            continue;
        auto* button = dynamic_cast<CButton*>(element);
        // Without a controller the click stays unconnected, but the tooltip, visibility and hit
        // mask are still set.
        if (button && controller)
            button->ConnectClicked(TownViewHandler(row.handler, *this, *controller), false);
        if (auto* building = dynamic_cast<CTownBuilding*>(element); building && row.image >= 0)
        {
            const char* image = HighlightImage(m_nation, static_cast<std::uint32_t>(row.image));
            try
            {
                building->SetHitMask(image);
            }
            // A highlight that cannot be had leaves the building taking the mouse over its whole rectangle.
            catch (const CPartMapperException&)
            {
                OutputDebugStringA((std::string("CTownViewScreen::Init: the part maps lack ") + image + "\n").c_str());
            }
            catch (NGantrova::IBaseException* exception)
            {
                // This exception is thrown as a pointer, so the handler has to release it through
                // its own Delete.
                exception->Delete();
                OutputDebugStringA(
                    (std::string("CTownViewScreen::Init: the highlight ") + image + " cannot be read\n").c_str());
            }
        }
        element->SetTooltipId(row.tooltip);
        switch (row.shown)
        {
        case ETownShown::Always:
            element->SetVisible(true);
            break;
        case ETownShown::Wife:
            // Kept so that Update can switch the control each frame without building its name and
            // searching again.
            m_wifeElement = element;
            element->SetVisible(IsWifeInTown());
            break;
        case ETownShown::Governor:
            element->SetVisible(m_governorFlag);
            break;
        case ETownShown::MissionTrader:
            m_missionElement = element;
            element->SetVisible(HasMissionTrader());
            break;
        }
        // Comes after the visibility, which it leaves alone. The standing is read here during
        // Init, and Update does not test it again.
        if (row.closedToLowStanding && lowStanding)
        {
            element->SetEnabled(false);
            if (button)
                button->SetState(0);
        }
    }
}

void CTownViewScreen::AttachAnimations()
{
    for (const STownAnimationSlot& slot : kTownAnimations)
    {
        // Indexed without a test, which relies on Init having brought m_nation below 4.
        const STownAnimation& animation = slot.byNation[m_nation];
        if (!animation.pattern)
            continue;
        // Both casts give null for a missing control or one of another class, and then the pair is
        // left out and the carrier keeps its own visibility.
        auto* building = dynamic_cast<CTownBuilding*>(FindElement(slot.building, m_nation));
        auto* carrier = dynamic_cast<CStatic*>(FindElement(animation.pattern, m_nation));
        if (!building || !carrier)
            continue;
        // The building gets the address of the carrier's animation, not a new one. The carrier is
        // therefore only hidden and stays in the layout.
        building->SetExtraAnimation(slot.slot, &carrier->GetAnimation(), CScreenPoint(animation.x, animation.y),
                                    slot.always);
        carrier->SetVisible(false);
    }
}

void CTownViewScreen::Close()
{
    // With the town at -1, IsWifeInTown and HasMissionTrader both answer false.
    m_town = -1;
    m_convoy = -1;
    m_wifeElement = nullptr;
    m_missionElement = nullptr;
    // Asks for a tooltip only when the option is on, and hides it before the screen closes.
    if (Options::Get().tooltips && g_pWindowManager && g_pWindowManager->GetTooltip())
        g_pWindowManager->HideTooltip();
    ScreenController::Close();
}

// Both answers are worked out anew on each call, so a person who arrives or leaves shows at the
// next frame.
void CTownViewScreen::Update()
{
    ShowControl(m_wifeElement, IsWifeInTown());
    ShowControl(m_missionElement, HasMissionTrader());
}

void CTownViewScreen::SetWifeVisible(bool visible)
{
    // Searches by name and so does not need the pointer kept by BindBuildings. The next Update
    // replaces this setting with the result of IsWifeInTown.
    ShowControl(FindElement("TV_%s_Gemahlin", m_nation), visible);
}

bool CTownViewScreen::IsWifeInTown() const
{
    const CHaendler* trader = TownViewLocalTrader();
    const CStadt* town = TownViewTown(m_town);
    if (!trader || !town || !trader->HasWife())
        return false;
    // Stays false when the walk ends without meeting the spouse.
    bool inTown = false;
    WalkTownPersons(*town,
                    [&](std::uint16_t person, const CNPC& npc)
                    {
                        if (person != trader->spouse)
                            return false;
                        // Being in the chain is not enough: her own record must name this town and
                        // the flag must be clear. The walk ends at her whatever the answer, since
                        // no later person can change it.
                        inTown = npc.town == m_town && !npc.GetFlagBit2();
                        return true;
                    });
    return inTown;
}

bool CTownViewScreen::HasMissionTrader() const
{
    const CStadt* town = TownViewTown(m_town);
    bool found = false;
    if (town)
        WalkTownPersons(*town,
                        [&](std::uint16_t, const CNPC& npc)
                        {
                            // Overwritten for each person, so the walk has to stop at the first
                            // match; otherwise the next person would set it back to false.
                            found = npc.town == m_town && npc.type == NPC_TYPE_MISSION;
                            return found;
                        });
    return found;
}

void CTownViewScreen::Refresh(std::int32_t what)
{
    // The value is only recorded and selects nothing: every refresh rechecks both persons through
    // Update.
    ++m_refreshes;
    m_lastRefresh = what;
    Update();
}
