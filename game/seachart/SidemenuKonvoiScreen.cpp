/*
 * Fills a side menu panel with the figures of a convoy or of a single ship. The mode given to
 * InitEx picks one of four layouts and the row of control names belonging to it; the controls
 * found are kept as pointers, null where the layout has none, and the update methods skip those.
 * InitEx therefore has to run before UpdateConvoy or UpdateShip, and Reset drops every pointer
 * before a panel is loaded or closed. UpdateConvoy also works out the filled part of the cargo
 * picture, which FilterMessage applies as a clip rectangle while that picture is drawn. Clicks on
 * the ammunition buttons leave through the ammunitionSelected signal.
 */
#include "SidemenuKonvoiScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "BattleShip.h"
#include "Button.h"
#include "CInGameController.h"
#include "DrawableFactory.h"
#include "DynamicImg.h"
#include "InGameFunctions.h"
#include "Konvoi.h"
#include "KonvoiZustand.h"
#include "LibraryGlobals.h"
#include "RenderData.h"
#include "Renderer2D.h"
#include "Schiff.h"
#include "Static.h"
#include "TextBox.h"
#include "TextFormatting.h"
#include "TextIds.h"
#include "TextTable.h"
#include "World.h"

#include <algorithm>
#include <cstdio>

using namespace NK2dLib;

namespace
{
// Indexed by the mode, as kKonvoiNames is; InitEx refuses modes outside 0 to 3 before using
// either.
constexpr const char* kKonvoiLayouts[4] = {
    "Sidemenu_Konvoi_800x600.screen",
    "SIDEMENU_EIGENES_SCHIFF_KONVOI_800x600.screen",
    "SIDEMENU_EIGENES_SCHIFF_SEESCHLACHT_800x600.screen",
    "SIDEMENU_GEGNER_SCHIFF_SEESCHLACHT_800x600.screen",
};

// The controls' names by mode; null where a mode has none.
struct SKonvoiNames
{
    const char* name;
    const char* nation;
    const char* crew;
    const char* cannons;
    const char* speed;
    const char* cargo;
    const char* chainShot;
    const char* normalShot;
    const char* scatterShot;
    // A pattern, not a finished name: InitEx puts in the ship type plus 1, so type 0 looks for a
    // name ending in "01".
    const char* shipTypes;
    const char* fillDummy;
    const char* status;
    const char* stateBar;
    const char* happa;
    const char* noHappa;
};
constexpr SKonvoiNames kKonvoiNames[4] = {
    {"S0000_Name", "SMEK_Nation", "SM_Konvoi_Besatzung", "SM_Konvoi_Kanonen", "SM_Konvoi_Speed",
     "S0000_SM_Konvoi_Ladung_Txt", "SM_ESchiff_Seeschlacht_Kettenkugeln_Txt", "SM_ESchiff_Seeschlacht_Normalkugeln_Txt",
     "SM_ESchiff_Seeschlacht_Streukugeln_Txt", nullptr, "S0000_SM_Konvoi_Fuellstand_Dummy", nullptr,
     "S0000_SM_Konvoi_Zustand", "SM_Konvoi_Happa", "SM_Konvoi_NoHappa"},
    {"SE_SchiffTyp", "S0000_SM_ESchiff_Konvoi_Nation", "SM_Besatzung", "SM_Canons", "SM_ESchiff_Konvoi_Speed", nullptr,
     nullptr, nullptr, nullptr, "S0000_SM_ESchiff_Konvoi_SchiffsTyp_%02i", nullptr, nullptr,
     "SM_ESchiff_Konvoi_Zustand", nullptr, nullptr},
    {"S0000_SM_ESchiff_Seeschlacht_Name", "S0000_SM_ESchiff_Seeschlacht_Nation",
     "S0000_SM_ESchiff_Seeschlacht_Besatzung", "S0000_SM_ESchiff_Seeschlacht_Kanonen",
     "S0000_SM_ESchiff_Seeschlacht_Speed", nullptr, "S0000_SM_ESchiff_Seeschlacht_Kettenkugeln_Txt",
     "S0000_SM_ESchiff_Seeschlacht_Normalkugeln_Txt", "S0000_SM_ESchiff_Seeschlacht_Streukugeln_Txt",
     "SMK_SchiffsTyp_%02i", nullptr, nullptr, "S0000_SM_ESchiff_Seeschlacht_Zustand", nullptr, nullptr},
    {"S0000_SM_GSchiff_Seeschlacht_Name", "S0000_SM_GSchiff_Seeschlacht_Nation",
     "S0000_SM_GSchiff_Seeschlacht_Besatzung", "S0000_SM_GSchiff_Seeschlacht__Kanonen",
     "S0000_SM_GSchiff_Seeschlacht_Speed", nullptr, nullptr, nullptr, nullptr, "S0000_SM_GSchiff_Hafen_SchiffsTyp_%02i",
     nullptr, "SM_StatusImg", "S0000_SM_GSchiff_Seeschlacht_Zustand", nullptr, nullptr},
};
// In the order of the group's indices: chain, scatter, normal.
constexpr const char* kAmmunitionButtons[3] = {"S0000_SM_ESchiff_Seeschlacht_KettenKugeln_Check",
                                               "S0000_SM_ESchiff_Seeschlacht_Streukugeln_Check",
                                               "S0000_SM_ESchiff_Seeschlacht_NormalKugeln_Check"};
// The morale icons' tooltips: the tooltip text with the level's name, icon 1 first.
constexpr std::uint32_t kMoraleTooltip = NTextIds::MoraleTooltip;
// Indexed by the icon's number less 1, the same order as m_moraleIcons.
constexpr std::uint32_t kMoraleNames[3] = {NTextIds::MoraleLow, NTextIds::MoraleFair, NTextIds::MoraleHigh};
constexpr std::uint32_t kCannonsText = NTextIds::Cannons;
constexpr std::uint32_t kCrewText = NTextIds::Sailors;
// The weapon kinds of the chain, normal and scatter shot stocks.
constexpr std::uint32_t kChainShot = 4;
constexpr std::uint32_t kNormalShot = 2;
constexpr std::uint32_t kScatterShot = 3;

std::u16string Number(std::int32_t value)
{
    std::u16string text;
    FormatInteger(text, value);
    return text;
}

// Takes a null box so that the update methods need not know which texts a layout has.
void Write(CTextBox* box, const std::u16string& text)
{
    if (box)
        box->SetText(text);
}

// Fills one number into a control name: "SM_Moral_%i" with 3 gives "SM_Moral_3". Longer results
// are cut at 95 characters.
std::string Formatted(const char* pattern, int value)
{
    char name[96];
    std::snprintf(name, sizeof name, pattern, value);
    return name;
}
} // namespace

CSidemenuKonvoiScreen::CSidemenuKonvoiScreen()
{
    // Connected once for the object's life. Reset empties the group and InitEx fills it again, but
    // the connection to the group itself stays.
    m_ammunitionGroup.selectionChanged.connect([this](std::int32_t index) { ammunitionSelected.emit(index); });
}

CSidemenuKonvoiScreen::~CSidemenuKonvoiScreen()
{
    // The picture must not keep a filter that points to a destroyed object.
    if (m_fillDummy)
        m_fillDummy->RemoveMessageFilter(this);
}

void CSidemenuKonvoiScreen::Reset()
{
    // The filter is taken off while the pointer is still known; after the assignments below it
    // could not be reached any more.
    if (m_fillDummy)
        m_fillDummy->RemoveMessageFilter(this);
    m_ammunitionGroup.Clear();
    m_nameText = m_crewText = m_cannonsText = m_speedText = m_cargoText = nullptr;
    m_chainShotText = m_normalShotText = m_scatterShotText = nullptr;
    m_nationFlag = nullptr;
    m_moraleIcons.fill(nullptr);
    m_shipTypeIcons.fill(nullptr);
    m_happaIcon = m_noHappaIcon = m_fillDummy = nullptr;
    m_fillRect = m_savedClipRect = CScreenRect();
    m_savedClipState = 0;
    m_stateBar = m_moraleBar = nullptr;
    m_slotIndex = -1;
    m_statusImage = nullptr;
    // With no mode and no slot, FindControl adds no prefix to names until InitEx sets both again.
    m_mode = -1;
    m_battleState = 0;
}

void CSidemenuKonvoiScreen::Init(CDrawable* parent)
{
    InitEx(0, -1, parent);
}

void CSidemenuKonvoiScreen::Close()
{
    // Comes before the base class closes the screen, because it still calls into the fill picture.
    Reset();
    ScreenController::Close();
}

CDrawable* CSidemenuKonvoiScreen::FindControl(const char* name) const
{
    if (!name)
        return nullptr;
    // The enemy panels are clones whose names begin with their slot: for slot 2 the name becomes
    // "2_S0000_SM_GSchiff_Seeschlacht_Name". Callers pass the plain layout name in every mode.
    if (m_mode == 3 && m_slotIndex >= 0)
        return ScreenController::FindControl(std::to_string(m_slotIndex) + "_" + name);
    return ScreenController::FindControl(name);
}

void CSidemenuKonvoiScreen::InitEx(std::int32_t mode, std::int32_t slot, CDrawable* parent)
{
    // Makes a repeated call start clean, without pointers or a filter from the previous layout.
    // Mode and slot are set after it, as it clears both, and before the first lookup, as
    // FindControl depends on them.
    Reset();
    m_mode = mode;
    m_slotIndex = slot;
    if (mode < 0 || mode > 3)
        return;
    CDrawable* loaded = LoadScreen(parent, kKonvoiLayouts[mode]);
    // Without a screen every control pointer stays null, and the update methods return at once.
    if (!loaded)
        return;
    if (mode == 3 && slot >= 0 && g_pDrawableFactory)
    {
        // Up to four enemy panels of one layout live side by side under names of their own.
        CDrawable* copy =
            g_pDrawableFactory->CloneDrawable(loaded->GetClassName(), std::to_string(slot) + "_", nullptr, loaded);
        if (copy)
        {
            // The copy is created and made the controller's screen before the loaded one goes, so
            // the lookups below search the copy under its prefixed names.
            copy->Create();
            SetScreen(copy);
            loaded->Destroy();
        }
    }
    const SKonvoiNames& names = kKonvoiNames[mode];
    if (mode == 0)
        for (int i = 3; i >= 1; --i)
        {
            // Icon 1 goes to index 0 and icon 3 to index 2, the index UpdateConvoy works out as
            // the morale level. All start hidden until the first update shows one.
            CDrawable* icon = FindControl(Formatted("SM_Moral_%i", i).c_str());
            m_moraleIcons[static_cast<std::size_t>(i - 1)] = icon;
            if (!icon)
                continue;
            SetShown(icon, false);
            icon->SetTooltipText(
                NTextTable::Format(kMoraleTooltip, NTextTable::Get(kMoraleNames[static_cast<std::size_t>(i - 1)])));
        }
    m_nameText = Find<CTextBox>(names.name);
    m_crewText = Find<CTextBox>(names.crew);
    m_cannonsText = Find<CTextBox>(names.cannons);
    m_cargoText = Find<CTextBox>(names.cargo);
    m_speedText = Find<CTextBox>(names.speed);
    m_nationFlag = Find<CStatic>(names.nation);
    m_chainShotText = Find<CTextBox>(names.chainShot);
    m_normalShotText = Find<CTextBox>(names.normalShot);
    m_scatterShotText = Find<CTextBox>(names.scatterShot);
    m_statusImage = Find<CDynamicImg>(names.status);
    m_happaIcon = FindControl(names.happa);
    m_noHappaIcon = FindControl(names.noHappa);
    if (names.shipTypes)
        for (int type = 0; type < kShipTypeCount; ++type)
        {
            // The layouts number the type icons from 1 while ship types start at 0. Each is hidden
            // here; UpdateShip shows the one that fits.
            CDrawable* icon = FindControl(Formatted(names.shipTypes, type + 1).c_str());
            m_shipTypeIcons[static_cast<std::size_t>(type)] = icon;
            SetShown(icon, false);
        }
    ShowNationFrame(m_nationFlag, 0);
    m_fillDummy = FindControl(names.fillDummy);
    // From here on the picture's draw messages pass through FilterMessage. Reset and the
    // destructor take the filter off again.
    if (m_fillDummy)
        m_fillDummy->AddMessageFilter(this);
    m_stateBar = Find<CKonvoiZustand>(names.stateBar);
    if (m_stateBar)
    {
        m_stateBar->SetVertical(1);
        m_stateBar->SetStyle(3);
        // The same range as the morale bar below, so both take percentages directly.
        m_stateBar->SetMaximum(100);
    }
    if (mode == 0)
        m_moraleBar = Find<CKonvoiZustand>("SM_MoralBalken");
    if (m_moraleBar)
    {
        m_moraleBar->SetVertical(0);
        m_moraleBar->SetStyle(3);
        m_moraleBar->SetMaximum(100);
    }
    if (mode == 2)
    {
        // The buttons' order gives the index that ammunitionSelected reports and SelectAmmunition
        // takes: 0 chain, 1 scatter, 2 normal.
        for (const char* button : kAmmunitionButtons)
            m_ammunitionGroup.AddButton(Find<CButton>(button));
    }
}

void CSidemenuKonvoiScreen::SetShown(CDrawable* drawable, bool shown)
{
    // Passes on changes only, so an update in every frame does not show or hide a control that is
    // already in the right state.
    if (drawable && drawable->IsVisible() != shown)
        drawable->SetVisible(shown);
}

void CSidemenuKonvoiScreen::ShowNationFrame(CStatic* flag, std::int32_t frame)
{
    if (!flag)
        return;
    // The flag's animation serves as a set of still pictures, one per nation: it is started, put
    // on the wanted frame and paused there, so it does not run on to other nations' flags.
    CAnimation& animation = flag->GetAnimation();
    animation.Play(true);
    animation.SetCurrentFrame(frame);
    animation.SetPaused(true);
}

void CSidemenuKonvoiScreen::WriteStocks(const CKonvoi& convoy)
{
    const auto stock = [&convoy](std::uint32_t kind)
    {
        std::u16string text;
        // A negative count becomes 0 before the cast; otherwise -1 would turn into 4294967295 and
        // show as a huge stock.
        FormatNumberMax9999(text, static_cast<std::uint32_t>(std::max(0, convoy.GetWeaponCount(kind))));
        return text;
    };
    Write(m_chainShotText, stock(kChainShot));
    Write(m_normalShotText, stock(kNormalShot));
    Write(m_scatterShotText, stock(kScatterShot));
}

void CSidemenuKonvoiScreen::UpdateConvoy(const CKonvoi& convoy)
{
    if (!GetScreen())
        return;
    if (m_nameText)
        m_nameText->SetText(GetConvoyNameEntry(convoy.index, 0).name);
    Write(m_crewText, Number(convoy.crew));
    Write(m_cannonsText, Number(convoy.GetWeaponCount(CKonvoi::CannonKind)));
    Write(m_speedText, Number(convoy.GetDisplaySpeed()));
    // The load is kept in thousandths and shown in whole units, rounded down: 12500 shows as 12.
    Write(m_cargoText, Number(convoy.load / 1000));
    WriteStocks(convoy);
    ShowNationFrame(m_nationFlag, convoy.GetNation());

    // The morale shown is the signed byte in bits 16 to 23 of the field. 0x00460000 gives 0x46 =
    // 70, which is level 2; a byte of 0xFF is -1 and is raised to 0. Level 1 starts at 30.
    const std::int32_t morale =
        std::clamp<std::int32_t>(static_cast<std::int8_t>(static_cast<std::uint32_t>(convoy.morale) >> 16), 0, 100);
    // Each icon told only when it changes, so the one already shown stays.
    const std::size_t level = morale >= 70 ? 2 : morale >= 30 ? 1 : 0;
    for (std::size_t i = 0; i < m_moraleIcons.size(); ++i)
        SetShown(m_moraleIcons[i], i == level);
    if (m_moraleBar)
        m_moraleBar->SetValue(morale);
    if (m_stateBar)
        m_stateBar->SetValue(GetConvoyStatusByte(&convoy));

    if (m_fillDummy)
    {
        // In 64 bits: a large convoy's load in thousandths times 100 passes 32.
        const std::uint64_t load = static_cast<std::uint32_t>(std::max(0, convoy.load));
        // The fill in percent: a load of 30000 with a capacity of 40000 gives 75. A capacity of 0
        // counts as empty instead of dividing by zero, and an overloaded convoy stops at 100.
        const std::uint64_t fill =
            convoy.capacity == 0 ? 0 : std::min<std::uint64_t>(load * 100 / convoy.capacity, 100);
        // The clip rectangle is in screen coordinates while the picture's position is relative to
        // its parent, so the parent's origin is converted first and the position added.
        CScreenPoint at(0, 0);
        if (auto* parent = dynamic_cast<CDrawable*>(m_fillDummy->GetParent()))
            parent->LocalToScreen(at);
        at.x += m_fillDummy->GetPosition().x;
        at.y += m_fillDummy->GetPosition().y;
        // The absolute value keeps the size positive even if the rectangle's edges are the wrong
        // way round.
        const std::int32_t w = std::abs(m_fillDummy->GetRect().Width());
        const std::int32_t h = std::abs(m_fillDummy->GetRect().Height());
        m_fillRect.left = at.x;
        m_fillRect.right = at.x + w;
        // The picture fills from the bottom, so the top edge moves down by the empty share: with a
        // height of 80 and a fill of 75 it drops by 80 * 25 / 100 = 20, leaving the lower 60 rows.
        m_fillRect.top = at.y + static_cast<std::int32_t>(static_cast<std::int64_t>(h) *
                                                          (100 - static_cast<std::int64_t>(fill)) / 100);
        m_fillRect.bottom = at.y + h;
        const std::int32_t width = g_pApplication ? g_pApplication->GetScreenWidth() : 0;
        const std::int32_t height = g_pApplication ? g_pApplication->GetScreenHeight() : 0;
        // Keeps the rectangle within the display. Without an application the display counts as 0
        // by 0.
        m_fillRect.ClipTo(0, 0, width, height);
    }

    // The two icons are alternatives, so they are switched only if the layout has both.
    if (m_happaIcon && m_noHappaIcon)
    {
        const bool provisions = convoy.HasProvisions();
        SetShown(m_happaIcon, provisions);
        SetShown(m_noHappaIcon, !provisions);
    }
}

void CSidemenuKonvoiScreen::UpdateShip(const CSchiff& ship, const CKonvoi* convoy)
{
    // The type indexes the type values and the icons, so one out of range leaves the whole panel
    // as it is.
    if (!GetScreen() || ship.type >= kShipTypeCount)
        return;
    if (m_nameText)
    {
        std::u16string name;
        FormatShipTypeName(name, ship.type);
        m_nameText->SetText(name);
    }
    if (m_mode == 1)
    {
        // This mode describes the ship's type and not its present state: gun ports, the smallest
        // and largest crew as in "10 / 40", and the base speed.
        const SchiffTypeValues& values = CSchiff::TypeValues(ship.type);
        std::u16string cannons;
        FormatTextWithNumber(kCannonsText, cannons, values.gunPorts);
        Write(m_cannonsText, cannons);
        char crew[32];
        std::snprintf(crew, sizeof crew, "%i / %i", static_cast<int>(values.minCrew), static_cast<int>(values.maxCrew));
        // Widens the characters one by one, which is enough for digits, spaces and the slash.
        Write(m_crewText, std::u16string(crew, crew + std::char_traits<char>::length(crew)));
        Write(m_speedText, Number(values.speedBase));
    }
    else if (m_mode == 2 || m_mode == 3)
    {
        std::u16string cannons;
        FormatTextWithNumber(kCannonsText, cannons, ship.cannons);
        Write(m_cannonsText, cannons);
        std::u16string crew;
        FormatTextWithNumber(kCrewText, crew, ship.crew);
        Write(m_crewText, crew);
        // The battle ship is found by its world index, which the caller's reference does not give,
        // so the ship table is searched for the entry with the same address. 0xFFFF stays if there
        // is none.
        std::uint16_t index = 0xFFFF;
        for (std::uint32_t i = 0; i < World::GetSchiffTableSize(); ++i)
            if (World::GetLiveSchiff(static_cast<std::uint16_t>(i)) == &ship)
            {
                index = static_cast<std::uint16_t>(i);
                break;
            }
        const CInGameController* controller = CInGameController::Get();
        const BattleShip* battleShip = controller ? controller->FindBattleShip(index) : nullptr;
        // The speed comes from the ship in the battle; if it has none there, the text is emptied
        // so that no old figure stays.
        Write(m_speedText, battleShip ? Number(battleShip->GetSpeedGauge()) : std::u16string());
    }
    ShowNationFrame(m_nationFlag, ship.GetNation());
    if (m_stateBar)
        m_stateBar->SetValue(GetPercentOfMaximum(&ship));
    for (std::size_t type = 0; type < m_shipTypeIcons.size(); ++type)
        SetShown(m_shipTypeIcons[type], type == ship.type);
    // Shot is stocked by the convoy and not by the single ship. Without a convoy the texts keep
    // what they showed last.
    if (convoy)
        WriteStocks(*convoy);
}

void CSidemenuKonvoiScreen::SelectAmmunition(std::int32_t index)
{
    try
    {
        // The group throws for an index it does not have. The exception ends here, so the caller
        // need not check the index.
        m_ammunitionGroup.Select(index);
    }
    catch (const CExRadioButtonGroupOOR&)
    {
    }
}

void CSidemenuKonvoiScreen::SetBattleState(std::uint8_t state)
{
    // A repeated state returns early, so the image is not loaded again in every update. Without an
    // image the state is not remembered either.
    if (!m_statusImage || state == m_battleState)
        return;
    if (state == 0)
        SetShown(m_statusImage, false);
    else if (state == 1 || state == 2)
    {
        // Raised to the front because it is a stamp over the rest of the panel. States above 2
        // change nothing on the image but are still remembered below.
        m_statusImage->LoadImage(state == 1 ? "images\\menu\\SM_geentert.vyr" : "images\\menu\\SM_versenkt.vyr");
        m_statusImage->SetAlpha(75);
        m_statusImage->BringToFront();
        SetShown(m_statusImage, true);
    }
    m_battleState = state;
}

// Narrows the renderer's clip rectangle while the fill picture draws itself, so that only the part
// UpdateConvoy worked out appears. It returns false on every path, so the picture still gets the
// message and does its own drawing.
bool CSidemenuKonvoiScreen::FilterMessage(CObject* target, CMessage& message)
{
    if (!m_fillDummy || target != m_fillDummy)
        return false;
    const std::uint32_t type = message.GetType();
    if (type != MSG_DRAWBEGIN && type != MSG_DRAWEND)
        return false;
    // The cast holds only for the two draw messages, which is why the type is tested first.
    CRenderData* context = static_cast<CDrawMessage&>(message).GetRenderData();
    CRenderer2D* renderer = context ? context->GetRenderer2D() : nullptr;
    if (!renderer)
        return false;
    if (type == MSG_DRAWBEGIN)
    {
        // The old mode and rectangle are kept in members because the end of drawing arrives as a
        // separate call. The rectangle is copied before SetClipRect replaces it.
        m_savedClipState = renderer->SetClipMode(1);
        m_savedClipRect = CScreenRect(renderer->ClipRect());
        // An empty fill rectangle, as with no cargo, is replaced by a 10 by 10 square in the
        // display's corner, so a picture lying elsewhere shows nothing.
        if (m_fillRect.Width() != 0 && m_fillRect.Height() != 0)
            renderer->SetClipRect(m_fillRect.left, m_fillRect.top, m_fillRect.right, m_fillRect.bottom);
        else
            renderer->SetClipRect(0, 0, 10, 10);
    }
    else
    {
        // Puts back what was saved at the beginning; otherwise whatever is drawn afterwards would
        // be cut to the fill rectangle too.
        renderer->SetClipMode(m_savedClipState);
        renderer->SetClipRect(m_savedClipRect.left, m_savedClipRect.top, m_savedClipRect.right, m_savedClipRect.bottom);
    }
    return false;
}
