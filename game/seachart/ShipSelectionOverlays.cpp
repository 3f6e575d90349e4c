// The library's headers whose names the Win32 and signal layers share, by their paths.
#include "k2d/Src/Messages.h"
#include "k2d/Src/Object.h"

#include "ShipSelectionOverlays.h"

#include "Animation.h"
#include "Application.h"
#include "BattleShip.h"
#include "Drawable.h"
#include "DrawableFactory.h"
#include "EngineRenderers.h"
#include "Font.h"
#include "GantrovaExtension.h"
#include "InGameFunctions.h"
#include "Konvoi.h"
#include "LibraryGlobals.h"
#include "NetGame.h"
#include "SceneFacade.h"
#include "Schiff.h"
#include "SeaBattle.h"
#include "SeaBattleView.h"
#include "ShipLoadProgress.h"
#include "Ships.h"
#include "Static.h"
#include "TextBox.h"
#include "TextFormatting.h"
#include "TextIds.h"
#include "World.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace NK2dLib;

namespace
{
// Names the screen file of one overlay kind, the format for the overlay's own name, and the
// template names of the elements inside it. A null element name means the kind lacks that element:
// Element then returns null, and the code that fills the overlay skips it.
struct SKindLayout
{
    const char* screen;
    const char* templateName;
    const char* name;
    const char* arrow;
    const char* repair;
    const char* cannons;
    const char* sailors;
    const char* textBackground;
};

// By kind; the foreign battle ship has no overlay.
constexpr SKindLayout kLayouts[4] = {
    {"scripts/KONVOISELEKTION_STADT_800x600.screen", "KonvoiSelektion_Stadt_%d", "S0000_Konvoiselektion_Stadt_Name_Txt",
     "S0000_Konvoiselektion_Stadt_Pfeil", "S0000_KonvoiSelektion_Stadt_Reparatur_Icn", nullptr, nullptr, nullptr},
    {"scripts/SCHIFFSSELEKTION_STADT_800x600.screen", "SchiffSelektion_Stadt_%d",
     "S0000_SchiffSelektion_Stadt_Name_Txt", "S0000_Schiffselektion_Stadt_Pfeil",
     "S0000_Schiffselektion_Stadt_Reparatur_Icn", nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"scripts/SCHIFFSELEKTION_SEESCHLACHT_800x600.screen", "SchiffSelektion_Seeschlacht_%d", nullptr,
     "S0000_Schiffselektion_Eigen_Seeschlacht_Pfeil", nullptr, "S0000_Schiffselektion_Eigen_Seeschlacht_Kanonen",
     "S0000_Schiffselektion_Eigen_Seeschlacht_Matrosen", "S0000_Schiffselektion_Seeschlacht_Text_BG"},
};

constexpr std::uint32_t kOwnBackground = 0xA0BEBEFFu;
constexpr std::uint32_t kOtherBackground = 0x78FFFFFFu;
constexpr std::uint32_t kShortCrew = 0xFFDC0000u;
constexpr std::uint32_t kCrew = 0xFF000000u;

// Puts the number into a name pattern, so "SchiffSelektion_Stadt_%d" with 5 gives
// "SchiffSelektion_Stadt_5". Text beyond 127 characters is cut off rather than overrunning the
// buffer.
std::string Numbered(const char* format, std::uint32_t a)
{
    char text[128];
    std::snprintf(text, sizeof text, format, static_cast<int>(a));
    return text;
}

// Searches depth first, starting with the root itself, and returns the first drawable with exactly
// this name. Children that are not drawables are skipped together with whatever lies below them.
CDrawable* FindByName(CDrawable* root, const std::string& name)
{
    if (!root)
        return nullptr;
    if (root->GetWindowName() == name)
        return root;
    if (const std::list<CObject*>* children = root->GetChildren())
        for (CObject* child : *children)
            if (child->IsDrawable())
                if (CDrawable* found = FindByName(static_cast<CDrawable*>(child), name))
                    return found;
    return nullptr;
}

// The overlay's element: its clone carries the overlay's name in front of the template's.
CDrawable* Element(CDrawable* overlay, const char* name)
{
    // The two names are joined without a separator: overlay "SchiffSelektion_Stadt_5" and element
    // "S0000_Schiffselektion_Stadt_Pfeil" give
    // "SchiffSelektion_Stadt_5S0000_Schiffselektion_Stadt_Pfeil". The number in front keeps the
    // elements of several overlays apart.
    return name && overlay ? FindByName(overlay, overlay->GetWindowName() + name) : nullptr;
}

// Show and hide reach the drawable and its children that are shown.
void SetShown(CDrawable* drawable, bool shown)
{
    if (!drawable)
        return;
    drawable->SetVisible(shown);
    // Only direct children that report themselves visible at this moment get the new state. A
    // child hidden on its own account, such as the arrow of an unselected ship, therefore does not
    // come up with its overlay.
    if (const std::list<CObject*>* children = drawable->GetChildren())
        for (CObject* child : *children)
            if (child->IsDrawable() && static_cast<CDrawable*>(child)->IsVisible())
                static_cast<CDrawable*>(child)->SetVisible(shown);
}

// The battle index 0xFFFF means that the view shows no battle. The result is also null when the
// world's entry is not a SeaBattle, so callers have one null check for all these cases.
const SeaBattle* ShownBattle()
{
    if (!g_pSeaBattleView || g_pSeaBattleView->GetBattleIndex() == 0xFFFF)
        return nullptr;
    return dynamic_cast<const SeaBattle*>(World::GetSeaBattle(g_pSeaBattleView->GetBattleIndex()));
}

// The world ship an entry stands for: a harbour ship by its id, a battle ship by its slot.
const CSchiff* WorldShipOf(const ShipSelectionOverlays::OverlayEntry& entry)
{
    // The low 16 bits mean different things by kind: a world ship id in the harbour, a slot number
    // in the battle. The slot is checked against SlotCount before it is used, and the battle
    // ship's shipIndex then leads to the world ship. Convoys and foreign battle ships give null.
    const std::uint32_t id = entry.key & 0xFFFFu;
    if (entry.kind == ShipSelectionOverlays::HarbourShip)
        return World::GetLiveSchiff(id);
    if (entry.kind != ShipSelectionOverlays::OwnBattleShip)
        return nullptr;
    const SeaBattle* battle = ShownBattle();
    const BattleShip* ship = battle && id < SeaBattleBase::SlotCount ? battle->GetShip(id) : nullptr;
    return ship ? World::GetLiveSchiff(ship->shipIndex & 0xFFFF) : nullptr;
}

bool IsLocal(std::uint8_t owner)
{
    return owner == GetNetGame().GetLocalTraderIndex();
}

void SetText(CDrawable* drawable, const std::u16string& text)
{
    if (auto* box = dynamic_cast<CTextBox*>(drawable))
        box->SetText(text);
}

std::int32_t TextWidth(CTextBox& box)
{
    CFont* font = box.GetFont();
    return font ? font->GetTextWidth(g_pRenderer2D, box.GetText().c_str()) : 0;
}

// Places the drawable by its current width, so any resizing has to come first. A width of 50
// around a middle of 100 gives x = 75.
void CentreOn(CDrawable& drawable, std::int32_t middle, std::int32_t y)
{
    drawable.SetPosition(middle - drawable.GetRect().Width() / 2, y);
}
} // namespace

ShipSelectionOverlays& ShipSelectionOverlays::Get()
{
    // Built at the first call and kept until the program ends. The class has no destructor that
    // removes overlays or templates; DestroyAll does that.
    static ShipSelectionOverlays overlays;
    return overlays;
}

bool ShipSelectionOverlays::KindOf(std::uint32_t key, std::int32_t mode, EKind& kind)
{
    // Refused keys leave the caller's kind unchanged. Low 16 bits of 0xFFFF stand for no ship or
    // convoy, and with the mode Off no key is taken at all.
    if (mode == Off || (key & 0x40000000u) != 0 || (key & 0xFFFFu) == 0xFFFFu)
        return false;
    // The mode decides how the high bits are read. In the battle a key with nothing set from bit
    // 20 upwards is an own ship. Elsewhere any bit from 16 upwards makes it a convoy: 0x00000007
    // is ship 7, 0x0FFF0007 is convoy 7.
    if (mode == BattleScene)
        kind = (key & 0xFFF00000u) == 0 ? OwnBattleShip : ForeignBattleShip;
    else
        kind = (key & 0xFFFF0000u) == 0 ? HarbourShip : HarbourConvoy;
    return true;
}

std::int32_t ShipSelectionOverlays::ShownFigure(std::int32_t value, bool local, std::int32_t mode)
{
    return local || mode == BattleScene ? value : RoundUpToTen(value);
}

const ShipSelectionOverlays::OverlayEntry* ShipSelectionOverlays::Find(std::uint32_t key) const
{
    const auto found = m_entries.find(key);
    return found == m_entries.end() ? nullptr : &found->second;
}

void ShipSelectionOverlays::DestroyEntry(OverlayEntry& entry)
{
    // The scene may report a removal while the window manager walks its drawables: the overlay is given up
    // and deleted at the next frame.
    if (entry.overlay)
        entry.overlay->Destroy();
    // The element and bar pointers are not reset here, so an entry must not be used after this;
    // both callers drop it from the map.
    entry.overlay = nullptr;
}

void ShipSelectionOverlays::ReleaseScreens()
{
    for (CDrawable*& screen : m_screens)
    {
        // The templates were loaded only, never created.
        delete screen;
        // The loop variable is a reference, so this clears the array's own slot and LoadScreens
        // will load the template again.
        screen = nullptr;
    }
}

void ShipSelectionOverlays::LoadScreens()
{
    // Loads whatever is not loaded yet, for all kinds and not just those of the current mode. The
    // foreign battle ship has no screen name and its slot stays null, which ShipAdded takes as
    // having nothing to clone.
    for (std::size_t kind = 0; kind < m_screens.size(); ++kind)
        if (!m_screens[kind] && kLayouts[kind].screen && g_pDrawableFactory)
            m_screens[kind] = g_pDrawableFactory->LoadScreenFile(kLayouts[kind].screen, nullptr);
}

void ShipSelectionOverlays::DestroyAll()
{
    for (auto& [key, entry] : m_entries)
        DestroyEntry(entry);
    m_entries.clear();
    // Selections are forgotten too. As Activate comes through here, a selection told before a
    // scene change has to be told again afterwards.
    m_selected.clear();
    ReleaseScreens();
}

void ShipSelectionOverlays::Activate(std::int32_t mode, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                                     std::int32_t y1)
{
    // Mode and view area are set before any ship is added: ShipAdded reads the key by the mode,
    // and ScreenPoint needs the area's last value to turn a reported y back into a depth.
    m_mode = mode;
    m_viewArea = {x0, y0, x1, y1};
    DestroyAll();
    if (mode == Off)
        return;
    LoadScreens();
    CShips* ships = g_pSceneFacade ? g_pSceneFacade->Ships() : nullptr;
    if (!ships)
        return;
    const auto v0 = static_cast<float>(x0);
    const auto v1 = static_cast<float>(y0);
    const auto v2 = static_cast<float>(x1);
    const auto v3 = static_cast<float>(y1);
    // The scene keeps the last value as the screen y of its z = 0, for every screen position it reports later.
    const std::int32_t count = ships->PickShips(v0, v1, v2, v3, nullptr, 0, 0.0f, v3);
    if (count <= 0)
        return;
    // The first call, without a buffer, only asked for the number of ships; this buffer is sized
    // by it and the second call fills it.
    std::vector<std::uint32_t> keys(static_cast<std::size_t>(count));
    const std::int32_t found = ships->PickShips(v0, v1, v2, v3, keys.data(), count, 0.0f, v3);
    // Bounded by both numbers, so that neither unfilled keys nor places beyond the buffer are read
    // if the two calls disagree.
    for (std::int32_t i = 0; i < found && i < count; ++i)
        ShipAdded(keys[static_cast<std::size_t>(i)]);
}

void ShipSelectionOverlays::ShipAdded(std::uint32_t key)
{
    EKind kind = HarbourShip;
    // A key that already has an entry is ignored, so a ship reported both by Activate's query and
    // by the listener call gets one overlay.
    if (!KindOf(key, m_mode, kind) || m_entries.count(key) != 0)
        return;
    // The entry is made before the overlay and stays even if there is no template or the clone
    // fails. Everything that uses an entry must therefore expect a null overlay. References into
    // the map stay valid while other ships are added.
    OverlayEntry& entry = m_entries[key];
    entry.key = key;
    entry.kind = kind;
    const SKindLayout& layout = kLayouts[kind];
    CDrawable* model = m_screens[kind];
    if (!model || !g_pDrawableFactory)
        return;
    CDrawable* overlay =
        g_pDrawableFactory->CloneDrawable("CScreen", Numbered(layout.templateName, key & 0xFFFFu), nullptr, model);
    if (!overlay)
        return;
    entry.overlay = overlay;
    overlay->SetPosition(0, 0);
    // Hidden until Place has a reported position for it; otherwise it would appear at the top-left
    // corner first.
    overlay->SetVisible(false);
    overlay->Create();
    // Over the battle view, which covers the screen with the sea, and under everything shown after it.
    if (m_mode == BattleScene && g_pSeaBattleView)
        overlay->PlaceOver(g_pSeaBattleView);
    else
        overlay->SendToBack();
    entry.name = Element(overlay, layout.name);
    entry.arrow = Element(overlay, layout.arrow);
    entry.cannons = Element(overlay, layout.cannons);
    entry.sailors = Element(overlay, layout.sailors);
    entry.repair = Element(overlay, layout.repair);
    entry.textBackground = Element(overlay, layout.textBackground);
    // The lookup reads the entry's key and kind, which are set by now. It may find no ship.
    const CSchiff* ship = WorldShipOf(entry);
    if (kind == OwnBattleShip)
    {
        for (std::uint32_t bar = 0; bar < 2; ++bar)
        {
            auto* progress = new CShipLoadProgress(
                Numbered("ShipLoadProgress_%d", key & 0xFFFFu) + "_" + std::to_string(bar), overlay, -1);
            if (entry.textBackground)
            {
                const CScreenRect& under = entry.textBackground->GetRect();
                // The two bars share the area of the text background, one above the other. With a
                // height of 20 each is 10 high, the second starting 10 below the first; an odd
                // height leaves one row uncovered.
                const std::int32_t half = under.Height() / 2;
                progress->SetSize(under.Width(), half);
                progress->SetPosition(entry.textBackground->GetPosition().x,
                                      entry.textBackground->GetPosition().y + half * static_cast<std::int32_t>(bar));
            }
            progress->Create();
            progress->SetVisible(true);
            // The bar goes below the text background, so that the figures are drawn over it.
            if (entry.textBackground)
                progress->PlaceUnder(entry.textBackground);
            entry.bars[bar] = progress;
        }
        // Chosen once, when the overlay is built; Refresh does not colour the background again. A
        // ship that cannot be found counts as foreign.
        if (auto* background = dynamic_cast<CTextBox*>(entry.textBackground))
            background->SetBackgroundColor(ship && IsLocal(ship->owner) ? kOwnBackground : kOtherBackground);
    }
    // Fills the texts at once instead of leaving the template's until the next Update.
    Refresh(entry);
    // Sets the arrow explicitly, whatever the template's state, and so catches up on a selection
    // told before this overlay existed.
    if (entry.arrow)
        entry.arrow->SetVisible(m_selected.count(key) != 0);
}

// Applies the same key test as ShipAdded before the lookup. With the mode Off it returns null for
// every key, so late reports from the scene have no effect.
ShipSelectionOverlays::OverlayEntry* ShipSelectionOverlays::Reported(std::uint32_t key)
{
    EKind kind = HarbourShip;
    if (!KindOf(key, m_mode, kind))
        return nullptr;
    const auto found = m_entries.find(key);
    return found == m_entries.end() ? nullptr : &found->second;
}

void ShipSelectionOverlays::ShipRemoved(std::uint32_t key)
{
    if (OverlayEntry* entry = Reported(key))
    {
        // The overlay goes first, because erasing the entry ends the life of what this pointer
        // refers to. The key stays in m_selected, so a ship that is added again gets its arrow
        // back.
        DestroyEntry(*entry);
        m_entries.erase(key);
    }
}

void ShipSelectionOverlays::ShipScreenPosition(std::uint32_t key, std::int32_t x, std::int32_t y)
{
    OverlayEntry* found = Reported(key);
    if (!found)
        return;
    // Only the low 16 bits are kept: -5 is stored as 65531, and the battle branch of ScreenPoint
    // casts it back to -5. The point is remembered so that Place can run again when the view moves
    // without a new report.
    found->x = static_cast<std::uint16_t>(x);
    found->y = static_cast<std::uint16_t>(y);
    Place(*found);
}

void ShipSelectionOverlays::ScreenPoint(const OverlayEntry& entry, float& x, float& y) const
{
    if (m_mode == BattleScene && ShownBattle())
    {
        // The scene reports the y it was given less 0.7 of the ship's depth and mast length together, both halves
        // signed; the battle view looks down at an eighth turn, which draws a height as far up as the same depth.
        const auto reportedX = static_cast<float>(static_cast<std::int16_t>(entry.x));
        const auto reportedY = static_cast<float>(static_cast<std::int16_t>(entry.y));
        // Undoes the scene's formula with the bottom value Activate passed to PickShips. With a
        // scale of 0.7, a bottom of 600 and a reported y of 530, the depth is 70 / 0.7 = 100.
        const float depth = (static_cast<float>(m_viewArea[3]) - reportedY) / CShips::kScreenDepthScale;
        g_pSeaBattleView->SceneToScreen(reportedX, 0.0f, depth, x, y);
        return;
    }
    // The offset loses its fraction before it is subtracted: x = 500, an offset of 100.9 and a
    // zoom of 2 give (500 - 100) / 2 = 200. The division is sound because m_zoom starts at 1 and
    // SetZoom accepts only values above 0.
    x = static_cast<float>(entry.x - static_cast<std::int32_t>(m_offsetX)) / m_zoom;
    y = static_cast<float>(entry.y - static_cast<std::int32_t>(m_offsetY)) / m_zoom;
}

void ShipSelectionOverlays::Place(OverlayEntry& entry)
{
    CDrawable* overlay = entry.overlay;
    if (!overlay)
        return;
    const std::int32_t w = overlay->GetRect().Width();
    const std::int32_t h = overlay->GetRect().Height();
    float sx = 0.0f;
    float sy = 0.0f;
    ScreenPoint(entry, sx, sy);
    // The overlay is centred over the point and its lower edge rests on it: a 60 by 40 overlay for
    // the point (200, 150) goes to (170, 110).
    const auto px = static_cast<std::int32_t>(sx - static_cast<float>(w) / 2.0f);
    const auto py = static_cast<std::int32_t>(sy - static_cast<float>(h));
    const std::int32_t width = g_pApplication ? g_pApplication->GetScreenWidth() : 0;
    const std::int32_t height = g_pApplication ? g_pApplication->GetScreenHeight() : 0;
    // Hidden only when it lies wholly outside the display; one that still touches an edge stays.
    // It keeps its old position while hidden.
    if (px + w < 0 || py + h < 0 || px > width || py > height)
    {
        SetShown(overlay, false);
        return;
    }
    const CScreenPoint at = overlay->GetPosition();
    if (px != at.x || py != at.y)
    {
        const std::int32_t dx = px - at.x;
        const std::int32_t dy = py - at.y;
        const CSchiff* ship = WorldShipOf(entry);
        const bool own = entry.kind == HarbourConvoy ? false : ship && IsLocal(ship->owner);
        // Overlays of the local trader's ships glide over short distances, which evens out jitter:
        // each call goes half the way, and a rest below 4 pixels on both axes is left. From x =
        // 100 towards 110 it goes to 105, then 107, and stays. Distances above 100 in sum, and all
        // other overlays, jump straight to the target.
        if (own && std::abs(dx) + std::abs(dy) < 101)
        {
            if (std::abs(dx) >= 4 || std::abs(dy) >= 4)
                overlay->SetPosition((at.x + px) / 2, (at.y + py) / 2);
        }
        else
            overlay->SetPosition(px, py);
    }
    if (!entry.held)
        SetShown(overlay, true);
}

void ShipSelectionOverlays::Refresh(OverlayEntry& entry)
{
    if (!entry.overlay)
        return;
    const std::uint32_t id = entry.key & 0xFFFFu;
    const CSchiff* ship = WorldShipOf(entry);
    const CKonvoi* konvoi = entry.kind == HarbourConvoy ? World::GetLiveKonvoi(id) : nullptr;
    auto* name = dynamic_cast<CTextBox*>(entry.name);
    if (name)
    {
        bool changed = false;
        // The type name is written only when the type differs from the one shown; the starting
        // value 255 makes the first call write it.
        if (ship && ship->type != entry.shownType)
        {
            std::u16string text;
            FormatShipTypeName(text, ship->type);
            name->SetText(text);
            entry.shownType = ship->type;
            changed = true;
        }
        else if (konvoi && IsLocal(konvoi->owner))
        {
            // Nothing is remembered for a convoy's name, so it is read and laid out again at every
            // call and a new name shows at the next frame. A foreign convoy's text is left alone.
            name->SetText(GetConvoyNameEntry(static_cast<std::uint16_t>(id), 0).name);
            changed = true;
        }
        if (changed)
        {
            // The order matters: the new width is needed to centre the name, and the name's new
            // place to centre the repair icon. A text 76 wide gives a box of 80; in an overlay 120
            // wide it starts at 60 - 40 = 20, and the icon is centred on 60.
            name->SetSize(TextWidth(*name) + 4, name->GetRect().Height());
            const std::int32_t middle = entry.overlay->GetRect().Width() / 2;
            CentreOn(*name, middle, name->GetPosition().y);
            if (entry.repair)
                CentreOn(*entry.repair, name->GetPosition().x + name->GetRect().Width() / 2,
                         entry.repair->GetPosition().y);
        }
    }
    // Both harbour layouts end here, as they name neither element.
    if (!entry.cannons && !entry.sailors)
        return;
    std::int32_t cannons = 0;
    std::int32_t crew = 0;
    bool local = false;
    bool shortOfCrew = false;
    if (ship)
    {
        cannons = ship->cannons;
        crew = ship->crew;
        local = IsLocal(ship->owner);
        shortOfCrew = local && crew <= CSchiff::TypeValues(ship->type).minCrew;
    }
    else if (konvoi)
    {
        // Follows the convoy's chain of ships through their next indices and stops at the first
        // index without a live ship.
        for (std::uint16_t s = konvoi->firstShip; const CSchiff* member = World::GetLiveSchiff(s); s = member->next)
            cannons += member->cannons;
        crew = konvoi->crew;
        local = IsLocal(konvoi->owner);
        shortOfCrew = local && crew < konvoi->GetMinCrew();
    }
    else
        return;
    // The comparison below uses the figures as shown, so a change that rounding swallows does not
    // write the text again. The starting value -1 lets a first figure of 0 through.
    cannons = ShownFigure(cannons, local, m_mode);
    crew = ShownFigure(crew, local, m_mode);
    if (entry.cannons && cannons != entry.cannonsShown)
    {
        std::u16string text;
        FormatTextWithNumber(NTextIds::Cannons, text, cannons);
        SetText(entry.cannons, text);
        entry.cannonsShown = cannons;
    }
    if (entry.sailors && crew != entry.crewShown)
    {
        std::u16string text;
        FormatTextWithNumber(NTextIds::Sailors, text, crew);
        SetText(entry.sailors, text);
        entry.crewShown = crew;
    }
    // Set at every call and not tied to a changed figure, as the shortage also depends on the
    // minimum crew.
    if (auto* sailors = dynamic_cast<CTextBox*>(entry.sailors))
        sailors->SetTextColor(shortOfCrew ? kShortCrew : kCrew);
}

void ShipSelectionOverlays::Update()
{
    ++m_updates;
    // Only contents are renewed here. Positions change when the scene reports a point or the
    // offset or zoom changes.
    for (auto& [key, entry] : m_entries)
        Refresh(entry);
}

void ShipSelectionOverlays::ShowSelection(std::uint32_t key, bool shown)
{
    // Recorded before the overlay is looked for, so that the selection also holds for a ship that
    // has none yet.
    if (shown)
        m_selected.insert(key);
    else
        m_selected.erase(key);
    const auto found = m_entries.find(key);
    if (found == m_entries.end() || !found->second.arrow)
        return;
    CDrawable* arrow = found->second.arrow;
    SetShown(arrow, shown);
    if (auto* picture = dynamic_cast<CStatic*>(arrow); picture && shown)
    {
        // Starts the arrow's animation from its first frame each time the selection is shown, even
        // if it was shown already.
        picture->GetAnimation().SetCurrentFrame(0);
        picture->GetAnimation().SetLoop(true);
        picture->GetAnimation().Play(true);
    }
}

void ShipSelectionOverlays::ShowShipSelection(std::uint32_t ship)
{
    std::uint32_t key = ship & 0xFFFFu;
    if (m_mode == BattleScene)
    {
        const SeaBattle* battle = ShownBattle();
        // The battle's keys are slots, so the world ship has to be found among them: world ship
        // 300 in slot 4 is selected under key 4. Without a shown battle the loop does not run.
        for (std::uint32_t slot = 0; battle && slot < SeaBattleBase::SlotCount; ++slot)
            if (const BattleShip* s = battle->GetShip(slot); s && (s->shipIndex & 0xFFFF) == key)
            {
                key = slot;
                break;
            }
    }
    ShowSelection(key, true);
}

void ShipSelectionOverlays::HideSelections(bool convoys)
{
    // The keys are collected first because ShowSelection erases from m_selected, which must not
    // happen while that set is being walked. A key found in both places is hidden twice, which
    // does no harm.
    std::vector<std::uint32_t> keys;
    const auto ofKind = [convoys](std::uint32_t key) { return ((key & 0xFFFF0000u) != 0) == convoys; };
    for (std::uint32_t key : m_selected)
        if (ofKind(key))
            keys.push_back(key);
    for (auto& [key, entry] : m_entries)
        if (ofKind(key))
            keys.push_back(key);
    for (std::uint32_t key : keys)
        ShowSelection(key, false);
}

void ShipSelectionOverlays::HideShipSelections()
{
    HideSelections(false);
}

void ShipSelectionOverlays::ShowConvoySelection(std::uint32_t convoy)
{
    ShowSelection((convoy & 0xFFFFu) | ConvoyKeyBits, true);
}

void ShipSelectionOverlays::HideConvoySelection(std::uint32_t convoy)
{
    ShowSelection((convoy & 0xFFFFu) | ConvoyKeyBits, false);
}

void ShipSelectionOverlays::HideConvoySelections()
{
    HideSelections(true);
}

// The id is used directly as the entry's key. The hold lives in the entry, so without one nothing
// is remembered, and it ends when the entry is removed.
void ShipSelectionOverlays::MarkShip(std::uint32_t id, bool shown)
{
    const auto found = m_entries.find(id);
    if (found == m_entries.end())
        return;
    found->second.held = shown ? 0 : 1;
    SetShown(found->second.overlay, shown);
}

void ShipSelectionOverlays::SetViewOffset(float x, float y)
{
    if (x == m_offsetX && y == m_offsetY)
        return;
    m_offsetX = x;
    m_offsetY = y;
    // The scene's points have not changed, only their place on the display, so the stored ones are
    // placed again without waiting for new reports.
    for (auto& [key, entry] : m_entries)
        Place(entry);
}

void ShipSelectionOverlays::SetZoom(float zoom)
{
    // Written as a negation so that a NaN is refused as well; ScreenPoint divides by this value.
    if (!(zoom > 0.0f) || zoom == m_zoom)
        return;
    m_zoom = zoom;
    for (auto& [key, entry] : m_entries)
        Place(entry);
}
