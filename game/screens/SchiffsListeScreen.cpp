/*
 * Shows a convoy's ships as rows cloned from hidden templates in the layout and reports the one
 * the player clicks. Init finds and hides the templates, measures the box around them for the row
 * spacing and registers a message filter. SetKonvoi then walks the ship chain, sorts it by rank
 * and lets AddRow clone and fill one row per ship, while Layout picks a background tall enough for
 * them. Mouse messages reach the rows through FilterMessage and RowAt. A choice, or -1 from the
 * close button, leaves through one signal whose receiver may delete the list.
 */
#include "SchiffsListeScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Button.h"
#include "Drawable.h"
#include "DrawableFactory.h"
#include "LibraryGlobals.h"
#include "HullPercent.h"
#include "Konvoi.h"
#include "KonvoiZustand.h"
#include "Schiff.h"
#include "ScreenText.h"
#include "TextFormatting.h"
#include "World.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace
{
std::string ShipListName(const char* format, int n)
{
    char name[64];
    std::snprintf(name, sizeof name, format, n);
    return name;
}

// The row templates after the type picture, in the order of the row's parts.
constexpr const char* kShipListTemplates[] = {
    "SL_Schiff_Zustand",
    "SL_Schiff_Name",
    "SL_Schiff_Knoten",
    "SL_Schiff_Wendigkeit",
    "SL_Schiff_Kanonen",
    "SL_Schiff_Matrosen",
    "SL_Stripe",
    "S0000_TZ",
    "S0000_KopieAuf_TZ",
    "S0000_Schif_KanonenIcon_Tmpl",
    "S0000_Schif_BesatzungIcon_Tmpl",
    "S0000_Konvoiliste_Konvoi_BG_Tmpl",
    "S0000_Konvoiliste_Konvoi_BG_Hover_Tmpl",
    "S0000_Konvoiliste_Konvoi_BG_Pressed_Tmpl",
};
constexpr std::uint32_t kShipListLeftButton = 1;

std::int32_t Width(const NK2dLib::CDrawable* d)
{
    return d->GetRect().right - d->GetRect().left;
}

std::int32_t Height(const NK2dLib::CDrawable* d)
{
    return d->GetRect().bottom - d->GetRect().top;
}

void ShowPart(NK2dLib::CDrawable* drawable, bool shown)
{
    if (drawable)
        drawable->SetVisible(shown);
}
} // namespace

CSchiffsListeScreen::CSchiffsListeScreen(int) {}

CSchiffsListeScreen::~CSchiffsListeScreen()
{
    // The application was given a pointer to this object, so it has to be taken back if Close did
    // not run before destruction.
    if (m_filtering && NK2dLib::g_pApplication)
        NK2dLib::g_pApplication->RemoveMessageFilter(this);
}

void CSchiffsListeScreen::Widen(const NK2dLib::CDrawable* drawable)
{
    if (!drawable)
        return;
    const NK2dLib::CScreenPoint at = drawable->GetPosition();
    // The box grows from an empty one: corner at the largest point, far edge at the origin.
    m_blockCorner.x = std::min(m_blockCorner.x, at.x);
    m_blockCorner.y = std::min(m_blockCorner.y, at.y);
    m_block.right = std::max(m_block.right, at.x + Width(drawable));
    m_block.bottom = std::max(m_block.bottom, at.y + Height(drawable));
}

void CSchiffsListeScreen::Init(NK2dLib::CDrawable* parent)
{
    if (!LoadScreen(parent, "SchiffsListe_800x600.screen"))
        return;
    m_blockCorner = {INT_MAX, INT_MAX};
    m_block = NK2dLib::CScreenRect();
    for (std::uint32_t type = 0; type < TypeCount; ++type)
    {
        // Types count from 0 and the layout's pictures from 1, so type 0 uses
        // "S0000_Schif_SchiffsTyp_01".
        m_typePictures[type] = FindControl(ShipListName("S0000_Schif_SchiffsTyp_%02d", static_cast<int>(type + 1)));
        ShowPart(m_typePictures[type], false);
        Widen(m_typePictures[type]);
    }
    for (std::uint32_t part = PartCondition; part < PartCount; ++part)
    {
        // The name table starts at PartCondition, because the picture depends on the ship type and
        // has no single template. Its order has to match the part constants, or parts would
        // receive the wrong controls.
        NK2dLib::CDrawable* model = FindControl(kShipListTemplates[part - PartCondition]);
        m_templates[part] = model;
        ShowPart(model, false);
        Widen(model);
    }
    if (auto* bar = dynamic_cast<CKonvoiZustand*>(m_templates[PartCondition]))
    {
        bar->SetVertical(1);
        bar->SetMaximum(100);
    }
    if (auto* close = FindControl<NK2dLib::CButton>("SL_Close"))
    {
        m_close = close;
        close->ConnectClicked(SigC::slot(*this, &CSchiffsListeScreen::OnClose), false);
    }
    for (int k = 0; k < 7; ++k)
    {
        // Stored in reverse: slot 0 holds "S0000_Background_07" and slot 6 holds
        // "S0000_Background_01". Layout tries the slots in this order and falls back to the last
        // one.
        m_backgrounds[static_cast<std::size_t>(k)] = FindControl(ShipListName("S0000_Background_%02d", 7 - k));
        ShowPart(m_backgrounds[static_cast<std::size_t>(k)], false);
    }
    // Corner and size of the templates' box; its height is the row pitch.
    if (m_blockCorner.x == INT_MAX)
        m_blockCorner = {0, 0};
    m_block.right -= m_blockCorner.x;
    m_block.bottom -= m_blockCorner.y;
    if (m_block.right < 0 || m_block.bottom < 0)
        m_block = NK2dLib::CScreenRect();
    // The flag keeps the filter from being registered twice when Init runs again without a Close
    // between.
    if (NK2dLib::g_pApplication && !m_filtering)
    {
        NK2dLib::g_pApplication->AddMessageFilter(this);
        m_filtering = true;
    }
    m_selectedRow = m_hoveredRow = m_pressedRow = -1;
    SetCaption(u"<?}");
    ShowCloseButton(false);
}

void CSchiffsListeScreen::Close()
{
    if (m_filtering && NK2dLib::g_pApplication)
        NK2dLib::g_pApplication->RemoveMessageFilter(this);
    m_filtering = false;
    // The clones are destroyed before the base class closes the screen; the template pointers are
    // needed no longer and are cleared after it.
    ClearRows();
    ScreenController::Close();
    m_typePictures.fill(nullptr);
    m_templates.fill(nullptr);
    m_backgrounds.fill(nullptr);
    m_close = nullptr;
    m_background = nullptr;
}

void CSchiffsListeScreen::ClearRows()
{
    // A row owns its record but holds its controls as plain pointers, so each clone has to be
    // destroyed by hand before the rows are dropped.
    for (const std::unique_ptr<ShipListRow>& row : m_rows)
        for (NK2dLib::CDrawable* part : row->parts)
            if (part)
                part->Destroy();
    m_rows.clear();
    m_convoy = NoShip;
    m_record = nullptr;
    m_selectedRow = m_hoveredRow = m_pressedRow = -1;
}

// Starts from the type's minimum crew and adds what the convoy has beyond the sum of all its
// ships' minimums, capped at the type's maximum. With a minimum of 10, a maximum of 30 and a base
// sum of 35, a crew of 50 gives 10 + 50 - 35 = 25, and a crew of 70 gives 45, shown as 30.
std::int32_t CSchiffsListeScreen::SailorsShown(std::uint8_t type, std::int32_t convoyCrew, std::int32_t baseSum)
{
    const SchiffTypeValues& values = CSchiff::TypeValues(type);
    const auto sailors = static_cast<std::int16_t>(values.minCrew + convoyCrew - baseSum);
    return std::min<std::int32_t>(sailors, values.maxCrew);
}

void CSchiffsListeScreen::SetKonvoi(std::uint16_t convoy, const CKonvoi* record)
{
    ClearRows();
    m_convoy = record ? convoy : NoShip;
    // Has to be set before the rows are added, since AddRow reads the crew, the cannons and the
    // ship chain from it. The record is not owned and must outlive the rows' creation.
    m_record = record;
    if (!record)
    {
        Layout();
        return;
    }
    std::vector<std::uint16_t> ships;
    // A chain that loops never ends the walk: no convoy holds more ships than the table.
    std::uint16_t ship = record->firstShip;
    for (std::uint32_t steps = 0; ship < World::GetSchiffTableSize() && steps < World::GetSchiffTableSize(); ++steps)
    {
        // A ship that is no longer live ends the walk, because its next index cannot be followed.
        const CSchiff* s = World::GetLiveSchiff(ship);
        if (!s)
            break;
        ships.push_back(ship);
        ship = s->next;
    }
    const auto rank = [](std::uint16_t s)
    {
        const std::uint8_t type = World::GetSchiff(s)->type;
        return type < TypeCount ? ListRank[type] : 0;
    };
    // Sorting comes before the rows are made, as AddRow places each row by the number already
    // present. Ships of equal rank keep their chain order.
    std::stable_sort(ships.begin(), ships.end(), [&](std::uint16_t a, std::uint16_t b) { return rank(a) > rank(b); });
    for (const std::uint16_t s : ships)
        AddRow(s);
    Layout();
}

void CSchiffsListeScreen::AddRow(std::uint16_t shipIndex)
{
    auto row = std::make_unique<ShipListRow>();
    const CSchiff* ship = World::GetSchiff(shipIndex);
    row->ship = ship;
    row->shipIndex = shipIndex;
    row->cloneId = static_cast<std::uint16_t>(FirstCloneId + m_rows.size());
    // Taken before the row joins the list, so the first row gets 0 and lies exactly on the
    // templates.
    const std::int32_t position = static_cast<std::int32_t>(m_rows.size());
    const std::uint8_t type = ship->type;
    // A copy of the template table, in which only the picture is replaced by the one for this
    // ship's type. An unknown type gets no picture, and the loop below skips that part.
    std::array<NK2dLib::CDrawable*, PartCount> models = m_templates;
    models[PartPicture] = type < TypeCount ? m_typePictures[type] : nullptr;
    // The backgrounds are made first, so that the row's other clones are drawn over them.
    constexpr std::uint32_t order[PartCount] = {PartBackground,      PartHover,   PartPressed,     PartPicture,
                                                PartCondition,       PartName,    PartSpeed,       PartManoeuvrability,
                                                PartCannons,         PartSailors, PartStripe,      PartDecoration1,
                                                PartDecoration2,     PartDecoration3, PartDecoration4};
    for (const std::uint32_t part : order)
    {
        NK2dLib::CDrawable* model = models[part];
        if (!model || !NK2dLib::g_pDrawableFactory)
            continue;
        char name[96];
        // The clone id differs from row to row, so clones of the same template get different
        // names.
        std::snprintf(name, sizeof name, "Schiff_%d_%s", static_cast<int>(row->cloneId), model->GetWindowName().c_str());
        NK2dLib::CDrawable* clone =
            NK2dLib::g_pDrawableFactory->CloneDrawable(model->GetClassName(), name, model->GetParent(), model);
        if (!clone)
            continue;
        clone->Create();
        // The templates were hidden in Init, so each clone is shown explicitly.
        clone->SetVisible(true);
        // Rows are stacked downwards by the row pitch: with a template at y = 40 and a pitch of
        // 30, the row at position 2 lies at y = 100.
        clone->SetPosition(model->GetPosition().x, model->GetPosition().y + position * GetRowPitch());
        row->parts[part] = clone;
    }

    const SchiffTypeValues& values = CSchiff::TypeValues(type);
    // Sums the minimum crews over the whole chain, not just the rows added so far, so every row is
    // worked out from the same total. The step limit ends a looping chain.
    std::int32_t baseSum = 0;
    for (std::uint16_t s = m_record->firstShip, steps = 0; s < World::GetSchiffTableSize() &&
                                                           steps < World::GetSchiffTableSize() && World::GetLiveSchiff(s);
         s = World::GetSchiff(s)->next, ++steps)
        baseSum += CSchiff::TypeValues(World::GetSchiff(s)->type).minCrew;
    std::u16string text;
    FormatShipTypeName(text, type);
    ShowScreenText(row->parts[PartName], text);
    FormatText6664(text, SailorsShown(type, m_record->crew, baseSum));
    ShowScreenText(row->parts[PartSailors], text);
    // The cannons are counted for the convoy as a whole and capped by this type's gun ports: 20
    // cannons on a type with 12 ports show 12.
    FormatText6666(text, std::min<std::int32_t>(m_record->GetWeaponCount(CKonvoi::CannonKind), values.gunPorts));
    ShowScreenText(row->parts[PartCannons], text);
    FormatInteger(text, type < TypeCount ? Manoeuvrability[type] : 0);
    ShowScreenText(row->parts[PartManoeuvrability], text);
    FormatByteNumber(text, values.speedBase);
    ShowScreenText(row->parts[PartSpeed], text);
    if (auto* bar = dynamic_cast<CKonvoiZustand*>(row->parts[PartCondition]))
    {
        bar->SetMaximum(100);
        bar->SetValue(HullPercent(ship->hull, ship->maxHull));
    }

    // The reference is taken before the move, which leaves the local pointer empty. The row itself
    // stays where it is on the heap, even when the vector grows.
    ShipListRow& added = *row;
    m_rows.push_back(std::move(row));
    added.pressed = 0;
    Layout();
    if (added.parts[PartBackground])
    {
        const NK2dLib::CScreenPoint at = added.parts[PartBackground]->GetPosition();
        added.hitRect = NK2dLib::CScreenRect(at.x, at.y, Width(added.parts[PartBackground]),
                                             Height(added.parts[PartBackground]));
    }
    SetRowLook(added);
}

std::vector<std::uint16_t> CSchiffsListeScreen::GetShips() const
{
    std::vector<std::uint16_t> ships;
    for (const std::unique_ptr<ShipListRow>& row : m_rows)
        ships.push_back(static_cast<std::uint16_t>(row->shipIndex));
    return ships;
}

// Just one of the three backgrounds is visible at a time: hovering wins over pressed, and the
// plain one appears when neither applies.
void CSchiffsListeScreen::SetRowLook(ShipListRow& row)
{
    ShowPart(row.parts[PartHover], row.hovered != 0);
    ShowPart(row.parts[PartPressed], row.hovered == 0 && row.pressed != 0);
    ShowPart(row.parts[PartBackground], row.hovered == 0 && row.pressed == 0);
}

// Takes the first background that is higher than the rows, the space above them and the close
// button together. Four rows at a pitch of 30, a corner at y = 38 and a shown button 20 high need
// 120 + 38 + 45 = 203, so a background of exactly 203 is passed over.
void CSchiffsListeScreen::Layout()
{
    const bool closeShown = m_close && m_close->IsVisible();
    const std::int32_t extra = closeShown ? Height(m_close) + 25 : 0;
    const std::int32_t needed =
        static_cast<std::int32_t>(m_rows.size()) * GetRowPitch() + m_blockCorner.y + extra;
    NK2dLib::CDrawable* chosen = nullptr;
    for (NK2dLib::CDrawable* background : m_backgrounds)
        if (background && !chosen && Height(background) > needed)
            chosen = background;
    // When none is high enough the last slot is used, even if the rows do not fit. If that slot is
    // empty too, the screen keeps its size.
    if (!chosen)
        chosen = m_backgrounds.back();
    for (NK2dLib::CDrawable* background : m_backgrounds)
        ShowPart(background, background == chosen);
    m_background = chosen;
    if (!chosen)
        return;
    if (NK2dLib::CDrawable* screen = GetScreen())
        screen->SetSize(Width(chosen), Height(chosen));
    // Leaves 25 below the button, the same margin that was counted into the needed height: on a
    // background 400 high, a button of 20 goes to y = 355.
    if (m_close)
        m_close->SetPosition(m_close->GetPosition().x, Height(chosen) - Height(m_close) - 25);
}

void CSchiffsListeScreen::SetCaption(const std::u16string& caption)
{
    m_caption = caption;
    ShowScreenText(FindControl("SL_Caption"), caption);
}

void CSchiffsListeScreen::ShowCloseButton(bool shown)
{
    m_closeShown = shown;
    // Visibility changes before Layout runs, because Layout asks the button itself whether its
    // space is needed.
    ShowPart(m_close, shown);
    Layout();
}

SigC::Connection CSchiffsListeScreen::ConnectShipChosen(const SigC::Slot1<void, std::int32_t>& slot)
{
    return m_shipChosen.connect(slot);
}

void CSchiffsListeScreen::ChooseShip(std::int32_t ship)
{
    // The opener may delete the list from inside the emission: nothing of it is touched afterwards.
    m_shipChosen.emit(ship);
}

void CSchiffsListeScreen::OnClose()
{
    // Ship indices are not negative, so -1 tells the receiver that the list was closed without a
    // choice.
    ChooseShip(-1);
}

// Gives the first row whose background contains the point, or -1. The far edges count as inside,
// so a point on a border shared by two rows belongs to the upper one. A row without a background
// cannot be hit.
std::int32_t CSchiffsListeScreen::RowAt(const NK2dLib::CScreenPoint& point) const
{
    for (std::size_t i = 0; i < m_rows.size(); ++i)
    {
        const NK2dLib::CDrawable* background = m_rows[i]->parts[PartBackground];
        if (!background)
            continue;
        NK2dLib::CScreenPoint at = background->GetPosition();
        // The background's position is relative to its parent and is converted before it is
        // compared with the mouse point.
        if (const auto* parent = dynamic_cast<const NK2dLib::CDrawable*>(background->GetParent()))
            parent->LocalToScreen(at);
        if (point.x >= at.x && point.x <= at.x + Width(background) && point.y >= at.y &&
            point.y <= at.y + Height(background))
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

// Follows the mouse over the rows and returns true only for the button release that chooses a
// ship; everything else returns false.
bool CSchiffsListeScreen::FilterMessage(NK2dLib::CObject*, NK2dLib::CMessage& message)
{
    const auto* mouse = dynamic_cast<const NK2dLib::CMouseMessage*>(&message);
    if (!mouse || m_rows.empty())
        return false;
    const NK2dLib::CScreenPoint point(mouse->GetX(), mouse->GetY());
    switch (message.GetType())
    {
    case NK2dLib::MSG_BUTTONDOWN:
        if (const std::int32_t row = RowAt(point); row >= 0)
            m_pressedRow = row;
        return false;
    case NK2dLib::MSG_MOUSEMOVE:
    {
        const std::int32_t row = RowAt(point);
        // As long as the mouse stays on the same row, or off all of them, no look has to change.
        if (row == m_hoveredRow)
            return false;
        if (m_hoveredRow >= 0 && m_hoveredRow < static_cast<std::int32_t>(m_rows.size()))
        {
            // The old row is reset before the new one is marked, so two rows are never shown as
            // hovered together.
            m_rows[static_cast<std::size_t>(m_hoveredRow)]->hovered = 0;
            SetRowLook(*m_rows[static_cast<std::size_t>(m_hoveredRow)]);
        }
        if (row >= 0)
        {
            m_rows[static_cast<std::size_t>(row)]->hovered = 1;
            SetRowLook(*m_rows[static_cast<std::size_t>(row)]);
        }
        m_hoveredRow = row;
        return false;
    }
    case NK2dLib::MSG_BUTTONUP:
    {
        if ((mouse->GetButtons() & kShipListLeftButton) == 0)
            return false;
        const std::int32_t row = RowAt(point);
        // Press and release have to hit the same row; dragging to another one before letting go
        // chooses nothing.
        if (row < 0 || row != m_pressedRow)
            return false;
        // The index is read before the signal goes out, and only a constant is returned
        // afterwards, because the receiver may have deleted this object by then.
        ChooseShip(static_cast<std::int32_t>(m_rows[static_cast<std::size_t>(row)]->shipIndex));
        return true;
    }
    default:
        return false;
    }
}
