/*
 * Loads the two-column transfer layout, fills it with ship and captain entries and turns
 * drag-and-drop into signals. A drop reaches it by two routes: one on a column's drop target comes
 * through the application's message filter, one on an entry comes through the slot connected when
 * that entry was made. The side index, 0 left and 1 right, ties together the columns, anchors,
 * captains and names. Init has to come before SetMode and AddShip, since it loads the screen and
 * measures the anchors. StopWatching ends the filtering from either Close or the destructor.
 */
#include "SchiffsTransferScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "DragDropObject.h"
#include "Drawable.h"
#include "DrawableFactory.h"
#include "GameFonts.h"
#include "InGameFunctions.h"
#include "LibraryGlobals.h"
#include "Schiff.h"
#include "SchiffListeSchiffDrag.h"
#include "SchiffsListeKapitaen.h"
#include "TextBox.h"

#include <algorithm>
#include <cstdio>

using namespace NK2dLib;

namespace
{
// In each of these pairs the element at 0 is the left control and the one at 1 the right; Init and
// FilterMessage rely on that order.
constexpr const char* kTransferDropTargets[] = {"DropTarget_Left", "DropTarget_Rechts"};
constexpr const char* kTransferPanels[] = {"Schif_Konvoi_Links", "Schif_Konvoi_Rechts"};
constexpr const char* kTransferTownPanel = "S0000_Schif_Stadt";
constexpr const char* kTransferCaptains[] = {"SchiffsListe_Kapitaen_Links", "SchiffsListe_Kapitaen_Rechts"};
constexpr const char* kTransferNames[] = {"Schif_SchTrans_Konvoi_Name_Links", "Schif_SchTrans_Konvoi_Name_Rechts"};
constexpr const char* kTransferHelp = "Schiff_Transfer_Help";
constexpr const char16_t* kTransferNoCaptain = u"Kapitaen";

// Shown with its bottom centre on the point.
void TransferPlace(CDrawable* panel, const CScreenPoint& anchor)
{
    // Both sizes are taken before the move, as the rectangle is a reference into the panel. A
    // panel 200 wide and 100 high on the anchor (300, 400) goes to (200, 300).
    if (!panel)
        return;
    panel->SetVisible(true);
    const CScreenRect& r = panel->GetRect();
    const std::int32_t width = std::abs(r.right - r.left);
    const std::int32_t height = std::abs(r.bottom - r.top);
    panel->SetPosition(anchor.x - width / 2, anchor.y - height);
}

} // namespace

const CScreenPoint CSchiffsTransferScreen::LeftColumn{41, 131};
const CScreenPoint CSchiffsTransferScreen::RightColumn{246, 131};
const CScreenPoint CSchiffsTransferScreen::LeftCaptain{33, 548};
const CScreenPoint CSchiffsTransferScreen::RightCaptain{246, 548};

CSchiffsTransferScreen::CSchiffsTransferScreen(int)
{
    // Filtering starts before Init has found any drop target; until then the targets are null and
    // FilterMessage lets everything pass.
    if (g_pApplication)
    {
        g_pApplication->AddMessageFilter(this);
        m_watching = true;
    }
}

CSchiffsTransferScreen::~CSchiffsTransferScreen()
{
    StopWatching();
}

void CSchiffsTransferScreen::StopWatching()
{
    // The flag lets Close and then the destructor both call this, while the filter is removed only
    // once.
    if (m_watching && g_pApplication)
        g_pApplication->RemoveMessageFilter(this);
    m_watching = false;
}

void CSchiffsTransferScreen::Init(CDrawable* parent)
{
    CDrawable* screen = LoadScreen(parent, Layout);
    if (!screen || !g_pDrawableFactory)
        return;
    for (std::int32_t side = 0; side < 2; ++side)
    {
        CDrawable* made = g_pDrawableFactory->CreateDrawable("CSchiffsListeKapitaen", kTransferCaptains[side], screen);
        auto* captain = dynamic_cast<CSchiffsListeKapitaen*>(made);
        // An entry of another class is deleted here, and its side keeps a null captain, which the
        // setters below skip. The delete also covers a factory that returned null.
        if (!captain)
        {
            delete made;
            continue;
        }
        const CScreenPoint& at = side == 0 ? LeftCaptain : RightCaptain;
        captain->SetPosition(at.x, at.y);
        {
            // The entry holds the font; the screen's own reference goes at the end of this block.
            const CResourceRef font = AcquireGameFont(kGameFont12);
            captain->SetFont(font);
        }
        captain->SetText(kTransferNoCaptain);
        captain->SetSize(CaptainWidth, CaptainHeight);
        captain->SetUserValue(0);
        captain->SetTextColor(0xFFFFFF5Au);
        captain->SetEffectColor(0xFF000000u);
        captain->SetBackgroundColor(0);
        captain->SetEffectKind(2);
        captain->Create();
        captain->SetDraggable(true);
        captain->ConnectDropped(SigC::slot(*this, &CSchiffsTransferScreen::OnCaptainDroppedOnEntry));
        m_captains[static_cast<std::size_t>(side)] = captain;
    }
    for (std::size_t side = 0; side < 2; ++side)
    {
        if (const CDrawable* panel = FindControl(kTransferPanels[side]))
        {
            const CScreenRect& r = panel->GetRect();
            // Bottom centre of the convoy panel as the layout places it, measured before SetMode
            // moves anything. The town panel has no anchor of its own: it takes the right one, so
            // panels of different heights stand on the same base line.
            m_anchors[side] = {panel->GetPosition().x + std::abs(r.right - r.left) / 2,
                               panel->GetPosition().y + std::abs(r.bottom - r.top)};
        }
        m_dropTargets[side] = FindControl(kTransferDropTargets[side]);
        if (m_dropTargets[side])
            m_dropTargets[side]->SetVisible(true);
        m_names[side] = FindControl<CTextBox>(kTransferNames[side]);
    }
}

void CSchiffsTransferScreen::Close()
{
    StopWatching();
    // Only the pointers are dropped here; the drawables belong to the screen's tree, which the
    // base Close destroys afterwards.
    m_columns = {};
    m_dropTargets = {};
    m_captains = {};
    m_names = {};
    ScreenController::Close();
}

bool CSchiffsTransferScreen::FilterMessage(CObject* target, CMessage& message)
{
    // The null test matters: a drop target the layout lacks is stored as null, and a message
    // without a target would otherwise match it in the search below. The type test is what permits
    // the cast to CDragMessage further down.
    if (message.GetType() != MSG_DROP || !target)
        return false;
    const auto found = std::find(m_dropTargets.begin(), m_dropTargets.end(), target);
    if (found == m_dropTargets.end())
        return false;
    const bool left = found == m_dropTargets.begin();
    const CDragObject* drag = static_cast<CDragMessage&>(message).GetDragObject();
    if (!drag)
        return false;
    // The drag's type name decides which signal goes out; a drag of any other type is ignored.
    if (drag->GetTypeName() == CDragDropObject::kTypeName)
    {
        // A ship drag carries its ship's number itself.
        if (const auto* ship = dynamic_cast<const CDragDropObject*>(drag))
            shipDropped.emit(ship->GetShipId(), left);
    }
    else if (drag->GetTypeName() == CSchiffsListeKapitaen::kDragTypeName)
        captainDropped.emit(drag->GetUserValue(), left);
    return false;
}

void CSchiffsTransferScreen::SetMode(std::int32_t mode)
{
    // The left convoy panel is placed in both modes; only the right half changes between the
    // second convoy and the town.
    if (!GetScreen() || (mode != 0 && mode != 1))
        return;
    TransferPlace(FindControl(kTransferPanels[0]), m_anchors[0]);
    if (mode == 0)
    {
        TransferPlace(FindControl(kTransferPanels[1]), m_anchors[1]);
        ShowControl(FindControl(kTransferTownPanel), false);
    }
    else
    {
        ShowControl(FindControl(kTransferPanels[1]), false);
        TransferPlace(FindControl(kTransferTownPanel), m_anchors[1]);
    }
}

void CSchiffsTransferScreen::SetConvoyName(std::int32_t side, const std::u16string& name)
{
    if (CTextBox* box = m_names[side != 0 ? 1 : 0])
        box->SetText(name);
}

void CSchiffsTransferScreen::SetCaptain(std::int32_t side, const std::u16string& name, std::int32_t userValue,
                                        std::uint16_t key)
{
    if (CSchiffsListeKapitaen* captain = m_captains[side != 0 ? 1 : 0])
    {
        captain->SetText(name);
        captain->SetUserValue(userValue);
        captain->SetCaptainId(key);
    }
}

void CSchiffsTransferScreen::ShowCaptain(bool right, bool visible)
{
    if (CSchiffsListeKapitaen* captain = m_captains[right ? 1 : 0])
        captain->SetVisible(visible);
}

void CSchiffsTransferScreen::AddShip(std::int32_t side, std::uint16_t ship, const CSchiff* record)
{
    CDrawable* screen = GetScreen();
    if (!screen || !g_pDrawableFactory)
        return;
    const std::size_t s = side != 0 ? 1 : 0;
    char name[64];
    // The name is built from side and ship number: ship 42 on the right becomes
    // SchiffsListe_Seite_1_Schiff_00000042. That is 36 characters, well within the buffer.
    std::snprintf(name, sizeof name, "SchiffsListe_Seite_%d_Schiff_%08d", static_cast<int>(s), ship);
    CDrawable* made = g_pDrawableFactory->CreateDrawable("CSchiffListeSchiffDrag", name, screen);
    auto* entry = dynamic_cast<CSchiffListeSchiffDrag*>(made);
    if (!entry)
    {
        delete made;
        return;
    }
    entry->SetShipId(ship);
    if (record)
        entry->SetShip(record->type);
    entry->SetBarValue(GetPercentOfMaximum(record));
    entry->SetInfoValue(GetShipFillLevel(record));
    entry->Create();
    // The entry joins the column before it is placed, so size minus one below is its own row. The
    // third ship on the left gets y = 131 + 47 * 2 = 225.
    m_columns[s].push_back({ship, entry});
    // The entry itself supplies only the dropped number; its own ship and the side flag, 1 for
    // left, are bound here and follow it as the slot's later arguments.
    entry->ConnectDropped(sigc::bind(SigC::slot(*this, &CSchiffsTransferScreen::OnShipDroppedOnEntry), ship,
                                     static_cast<std::uint8_t>(s == 0 ? 1 : 0)));
    const CScreenPoint& start = s == 0 ? LeftColumn : RightColumn;
    entry->SetPosition(start.x, start.y + RowStep * static_cast<std::int32_t>(m_columns[s].size() - 1));
    // Counts both columns together, so the sixth ship hides the help. RemoveShip does not bring it
    // back when the count falls again.
    if (m_columns[0].size() + m_columns[1].size() > HelpShips)
        ShowControl(FindControl(kTransferHelp), false);
}

void CSchiffsTransferScreen::RemoveShip(std::uint16_t ship)
{
    for (std::int32_t side = 0; side < 2; ++side)
    {
        std::vector<SShipEntry>& column = m_columns[static_cast<std::size_t>(side)];
        // A partition rather than a remove: the entries to go must stay intact at the tail,
        // because their pointers are still needed for Destroy. Removing 7 from 7, 9, 7, 4 gives 9,
        // 4 and then the two 7s, with the order of the rest kept.
        const auto gone =
            std::stable_partition(column.begin(), column.end(), [ship](const SShipEntry& e) { return e.ship != ship; });
        if (gone == column.end())
            continue;
        // A drop may be on its way through one of these entries: they go with the window manager's next frame.
        for (auto it = gone; it != column.end(); ++it)
            it->entry->Destroy();
        column.erase(gone, column.end());
        // Closes the gap by moving the remaining entries up.
        LayoutColumn(side);
    }
}

// Uses the same start and step as AddShip; the two must agree, or entries would jump after the
// first removal.
void CSchiffsTransferScreen::LayoutColumn(std::int32_t side)
{
    const CScreenPoint& start = side == 0 ? LeftColumn : RightColumn;
    std::int32_t y = start.y;
    for (const SShipEntry& e : m_columns[side != 0 ? 1 : 0])
    {
        e.entry->SetPosition(start.x, y);
        y += RowStep;
    }
}

// The order turns round here: the slot receives the dropped ship first, the signal reports the
// entry's ship first. The dropped number is cut to 16 bits, the width of a ship number.
void CSchiffsTransferScreen::OnShipDroppedOnEntry(std::uint32_t dropped, std::uint16_t ship, std::uint8_t left)
{
    // Nothing of the screen is touched after the emission: its slot may take this entry away.
    shipDroppedOnShip.emit(ship, static_cast<std::uint16_t>(dropped), left);
}

// Here too the receiving entry comes first in the signal. Its key is narrowed to 16 bits, while
// the dropped captain's value keeps all 32.
void CSchiffsTransferScreen::OnCaptainDroppedOnEntry(std::uint32_t dropped, std::uint32_t key)
{
    captainDroppedOnCaptain.emit(static_cast<std::uint16_t>(key), dropped);
}

SigC::Connection
CSchiffsTransferScreen::ConnectDropped(const SigC::Slot3<void, std::uint16_t, std::uint16_t, std::uint8_t>& slot)
{
    return shipDroppedOnShip.connect(slot);
}

SigC::Connection CSchiffsTransferScreen::ConnectShipDropped(const SigC::Slot2<void, std::uint16_t, bool>& slot)
{
    return shipDropped.connect(slot);
}
