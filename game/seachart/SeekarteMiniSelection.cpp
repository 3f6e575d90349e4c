/*
 * Draws a list of convoy rows, each with an optional flag, an optional ship picture and a caption,
 * and reports clicks on them. The mouse handlers turn a screen point into a row index through
 * RowAt and keep the hovered and the pressed row. OnDraw reads the hovered row for the highlight,
 * while OnMouseUp compares the pressed one before it emits the row's convoy. The drawable's height
 * follows the number of rows, so Resize has to run whenever that changes.
 */
#include "SeekarteMiniSelection.h"

#include "Font.h"
#include "GameFonts.h"
#include "RenderData.h"
#include "Renderer2D.h"
#include "WindowManager.h"

using namespace NK2dLib;

namespace
{
// A row's flag value is the index into this table, so the order matters.
constexpr const char* kMiniFlags[CSeekarteMiniSelection::kFlags] = {
    "Seekarte_Schiff_Flagge_England.vyr", "Seekarte_Schiff_Flagge_Frankreich.vyr",
    "Seekarte_Schiff_Flagge_Holland.vyr", "Seekarte_Schiff_Flagge_Spanien.vyr",
    "Seekarte_Schiff_Flagge_Blau.vyr",    "Seekarte_Schiff_Flagge_Rot.vyr",
    "Seekarte_Schiff_Flagge_Pirat.vyr"};

constexpr std::uint32_t kHeldButtons = CWindowManager::kLeftButton | CWindowManager::kRightButton;
} // namespace

CSeekarteMiniSelection::CSeekarteMiniSelection(const std::string& name, CObject* parent, std::int32_t definitionId)
    : CDrawable(name, parent, definitionId), m_font(AcquireGameFont(kGameFont13))
{
    for (std::int32_t flag = 0; flag < kFlags; ++flag)
        m_flags[static_cast<std::size_t>(flag)] = FindSeekartePicture(kMiniFlags[flag]);
    // Ship types count from 1 and are stored from 0; type 3 loads Seekarte_Schiff_03_Icn.vyr into
    // slot 2.
    for (std::int32_t type = 1; type <= kShipTypes; ++type)
        m_shipTypes[static_cast<std::size_t>(type - 1)] = FindSeekartePicture(
            std::string("Seekarte_Schiff_") + (type < 10 ? "0" : "") + std::to_string(type) + "_Icn.vyr");
}

CSeekarteMiniSelection::~CSeekarteMiniSelection() = default;

const std::string& CSeekarteMiniSelection::GetClassName() const
{
    static const std::string name = "CSeekarteMiniSelection";
    return name;
}

CFont* CSeekarteMiniSelection::GetFont() const
{
    return dynamic_cast<CFont*>(m_font.Get());
}

void CSeekarteMiniSelection::Clear()
{
    m_rows.clear();
    // Both indices point into the rows just removed, so they go back to -1, meaning no row.
    m_pressedRow = -1;
    m_hoverRow = -1;
    Resize();
}

void CSeekarteMiniSelection::Resize()
{
    SetSize(kRowWidth, kRowHeight * static_cast<std::int32_t>(m_rows.size()));
}

std::int32_t CSeekarteMiniSelection::RowAt(std::int32_t x, std::int32_t y) const
{
    // Both rounded towards zero, as the list has always measured.
    const CScreenPoint local = ScreenToLocal(CScreenPoint(x, y));
    const std::int32_t column = local.x / kRowWidth;
    const std::int32_t row = local.y / kRowHeight;
    // Because of the rounding, a point less than one row above the list still counts as row 0. The
    // result is -1 outside the list and must not be used as an index.
    return column == 0 && row >= 0 && row < static_cast<std::int32_t>(m_rows.size()) ? row : -1;
}

void CSeekarteMiniSelection::OnMouseMove(CMouseMessage& message)
{
    // While a button is held the highlight stays on the row where it was.
    if (message.GetFlag() && (message.GetButtons() & kHeldButtons) == 0)
        m_hoverRow = RowAt(message.GetX(), message.GetY());
}

void CSeekarteMiniSelection::OnMouseDown(CMouseMessage& message)
{
    if (message.GetFlag())
        m_pressedRow = RowAt(message.GetX(), message.GetY());
}

void CSeekarteMiniSelection::OnMouseUp(CMouseMessage& message)
{
    if (!message.GetFlag())
        return;
    const std::int32_t row = RowAt(message.GetX(), message.GetY());
    // A click needs press and release on the same row. The test for -1 comes first because a press
    // and a release both outside the list would match too.
    if (row == -1 || row != m_pressedRow)
        return;
    // A release without the left button's bit counts as a right click.
    const bool left = (message.GetButtons() & CWindowManager::kLeftButton) != 0;
    rowClicked.emit(left ? kLeft : kRight, m_rows[static_cast<std::size_t>(row)]->convoy);
}

void CSeekarteMiniSelection::OnMouseEnter(CMessage&)
{
    m_mouseInside = 1;
}

void CSeekarteMiniSelection::OnMouseLeave(CMessage&)
{
    // The hovered row is kept; OnDraw needs this flag as well, so the highlight still goes out.
    m_mouseInside = 0;
}

// Draws a one-pixel frame around a row. The second colour is drawn last and so takes the top right
// and bottom left corners.
void CSeekarteMiniSelection::DrawEdges(CRenderer2D* renderer, std::int32_t x, std::int32_t y, std::uint32_t top,
                                       std::uint32_t bottom)
{
    renderer->SetColor(top);
    renderer->DrawRect(x, y, kRowWidth, 1);
    renderer->DrawRect(x, y, 1, kRowHeight);
    renderer->SetColor(bottom);
    renderer->DrawRect(x + kRowWidth - 1, y, 1, kRowHeight);
    renderer->DrawRect(x, y + kRowHeight - 1, kRowWidth, 1);
}

void CSeekarteMiniSelection::OnDraw(CDrawMessage& message)
{
    CRenderData* context = message.GetRenderData();
    CRenderer2D* renderer = context ? context->GetRenderer2D() : nullptr;
    if (!renderer)
        return;
    const std::int32_t originX = context->GetOrigin().x;
    const std::int32_t originY = context->GetOrigin().y;
    renderer->SetRenderMode(6);
    renderer->SetColor(kBackgroundColour);
    renderer->DrawRect(originX, originY, m_rect.Width(), m_rect.Height());
    CFont* font = GetFont();
    for (std::size_t i = 0; i < m_rows.size(); ++i)
    {
        const SRow& row = *m_rows[i];
        const std::int32_t top = kRowHeight * static_cast<std::int32_t>(i);
        DrawEdges(renderer, originX, originY + top, kEdgeColour, kShadeColour);
        if (static_cast<std::int32_t>(i) == m_hoverRow && m_mouseInside)
            DrawEdges(renderer, originX, originY + top, kHoverColour, kHoverColour);
        std::int32_t flagWidth = 0;
        // A flag value outside the table draws nothing and leaves the width 0, so what follows
        // moves to the left.
        if (row.flag < kFlags)
        {
            const SSeekartePicture& flag = m_flags[row.flag];
            renderer->SetColor(0xffffffffu);
            flag.Draw(renderer, originX + 1, originY + top + 1);
            flagWidth = flag.Width();
        }
        std::int32_t captionX = flagWidth;
        if (row.shipType >= 1 && row.shipType <= kShipTypes)
        {
            const SSeekartePicture& icon = GetShipType(row.shipType);
            renderer->SetColor(0xffffffffu);
            icon.Draw(renderer, originX + flagWidth + 1, originY + top + 1);
            // With a flag 20 wide and an icon 16 wide, the icon starts at 21 and the caption at
            // 37.
            captionX += icon.Width() + 1;
        }
        if (font)
        {
            const std::int32_t height = font->GetTextHeight(renderer, row.caption.c_str());
            // Unlike the rectangles and pictures, the caption's point is given without the origin,
            // and the context is passed along. Its y lies one text height below the row's top.
            font->DrawText(*context, row.caption.c_str(), CScreenPoint(captionX, top + height), kTextColour, false);
        }
    }
}
