/*
 * Lays out, hit-tests and draws a convoy's marker from an arrow animation, a flag, an icon and a
 * ship picture out of the shared icon set. The type, colour and flag setters run Relayout, which
 * works out the part positions and the drawable's size from the picture sizes; OnDraw and HitPart
 * both read those positions. Mouse releases on an opaque marker leave as the left or right signal.
 * The selection's look also depends on the open chart's right button, asked for at each draw.
 */
#include "SeekarteSchiff.h"

#include "CInGameController.h"
#include "GrosseSeekarteScreen.h"
#include "RenderData.h"
#include "Renderer2D.h"
#include "SeekarteShipIcons.h"
#include "TexturePage.h"
#include "WindowManager.h"
#include "platform/win32/Messages.h"

#include <string>

using namespace NK2dLib;

namespace
{
// Indexed by flag kind. Entry 0 is also loaded by the constructor as the size that the layout uses
// for each kind.
constexpr const char* kSchiffFlags[CSeekarteSchiff::kFlagCount] = {
    "Seekarte_Schiff_Flagge_England.vyr", "Seekarte_Schiff_Flagge_Frankreich.vyr", "Seekarte_Schiff_Flagge_Holland.vyr",
    "Seekarte_Schiff_Flagge_Spanien.vyr", "Seekarte_Schiff_Flagge_Pirat.vyr",      "Seekarte_Schiff_Flagge_Rot.vyr",
    "Seekarte_Schiff_Flagge_Blau.vyr",    "Seekarte_Schiff_Flagge_Autohandel.vyr", "NationUnkonwn.vyr"};

std::string SchiffIconName(std::int32_t icon)
{
    // Numbers below 10 get a leading zero: 3 gives Seekarte_Schiff_03_Icn.vyr and 10 gives
    // Seekarte_Schiff_10_Icn.vyr.
    return std::string("Seekarte_Schiff_") + (icon < 10 ? "0" : "") + std::to_string(icon) + "_Icn.vyr";
}

// Strictly inside: a point on an edge is outside.
bool SchiffInside(const CScreenPoint& point, const CScreenPoint& at, std::int32_t width, std::int32_t height)
{
    // With at.x 10 and width 20, x from 11 to 29 is inside while 10 and 30 are not. An empty
    // picture, with size 0, can never be hit.
    return point.x > at.x && point.x < at.x + width && point.y > at.y && point.y < at.y + height;
}

} // namespace

CSeekarteSchiff::CSeekarteSchiff(const std::string& name, CObject* parent, std::int32_t definitionId)
    : CDrawable(name, parent, definitionId), m_arrow("", nullptr)
{
    // Relayout below reads the arrow's frame and the England flag's size, so both are loaded
    // first. The result can be ignored because a failed load leaves an empty frame, which lays out
    // as an arrow of size 0.
    LoadSeekarteAnimation(m_arrow, kArrowFile, "The convoy marker's arrow", m_arrowFrame);
    m_arrow.SetLoop(true);
    m_englandFlag = FindSeekartePicture(kSchiffFlags[0]);
    m_icon = FindSeekartePicture(SchiffIconName(1));
    Relayout();
}

CSeekarteSchiff::~CSeekarteSchiff() = default;

const std::string& CSeekarteSchiff::GetClassName() const
{
    static const std::string name = "CSeekarteSchiff";
    return name;
}

void CSeekarteSchiff::SetShipType(std::int32_t type)
{
    if (type < 0 || type >= SeekarteShipIcons::kTypeCount || type == m_shipType)
        return;
    m_shipType = type;
    Relayout();
}

void CSeekarteSchiff::SetColourIndex(std::int32_t colour)
{
    if (colour == m_colourIndex)
        return;
    m_colourIndex = colour;
    Relayout();
}

void CSeekarteSchiff::SetArrowShown(bool shown)
{
    m_arrowShown = shown ? 1 : 0;
    if (shown)
        m_arrow.Play(true);
    else
        m_arrow.Stop();
}

void CSeekarteSchiff::SetFlag(std::int32_t kind)
{
    // Stored before the test because IsFlagShown looks at the member; only a kind from 0 to 8 gets
    // as far as the table below.
    m_flagKind = kind;
    if (!IsFlagShown())
        return;
    m_flag = FindSeekartePicture(kSchiffFlags[kind]);
    Relayout();
}

void CSeekarteSchiff::SetShipIcon(std::int32_t icon)
{
    // The number is kept as passed, so 14 ships load the picture of icon 10 while GetShipIcon
    // still returns 14.
    m_iconNumber = icon;
    // The chart passes the convoy's ship count, which can pass the ten icons.
    if (icon > 0)
        m_icon = FindSeekartePicture(SchiffIconName(icon < kIconCount ? icon : kIconCount));
}

// Stacks the parts from top to bottom: the arrow, then flag and icon side by side, then the ship.
// The flag row overlaps the arrow's last 15 pixels, and the ship starts 2 pixels below the flag.
// An arrow 40 high and an England flag 12 high put the row at 25 and the ship at 39, before the
// centring below.
void CSeekarteSchiff::Relayout()
{
    const std::int32_t arrowWidth = m_arrowFrame.Width();
    const std::int32_t arrowHeight = m_arrowFrame.Height();
    const std::int32_t flagWidth = m_englandFlag.Width();
    const std::int32_t flagHeight = m_englandFlag.Height();
    const CScreenRect body =
        g_pSeekarteShipIcons ? g_pSeekarteShipIcons->Frame(m_shipType, ShownColour()) : CScreenRect();
    const std::int32_t bodyWidth = body.Width();
    const std::int32_t bodyHeight = body.Height();

    m_picturePosition.x = 0;
    m_flagPosition.y = arrowHeight - 15;
    m_picturePosition.y = flagHeight + 2 + m_flagPosition.y;
    // Centres the frame within its type's fixed height, so frames of different heights share one
    // middle line. Type 1 has height 64, so a frame 50 high moves down by 7.
    if (IsTypeValid())
        m_picturePosition.y += (SeekarteShipIcons::LayoutHeight(m_shipType) - bodyHeight) / 2;
    // Negative when the arrow is wider than the ship: a body of 30 and an arrow of 40 give -5, so
    // the arrow starts left of the marker's own edge.
    m_arrowPosition = CScreenPoint((bodyWidth - arrowWidth) / 2, 0);
    // The flag ends at the ship's middle and the icon starts one pixel to the right of it. A body
    // 60 wide and a flag 16 wide give 14 for the flag and 31 for the icon.
    if (IsFlagShown())
        m_flagPosition.x = bodyWidth / 2 - flagWidth;
    if (m_iconNumber > 0)
        m_iconPosition.x = bodyWidth / 2 + 1;
    m_iconPosition.y = arrowHeight - 15;
    // The height includes the rows above the ship, as the ship's y position is measured from the
    // marker's top.
    SetSize(bodyWidth, bodyHeight + m_picturePosition.y);
}

void CSeekarteSchiff::GetShipCentre(CScreenPoint& point) const
{
    if (!IsTypeValid())
    {
        point = CScreenPoint(0, 0);
        return;
    }
    const CScreenRect frame =
        g_pSeekarteShipIcons ? g_pSeekarteShipIcons->Frame(m_shipType, ShownColour()) : CScreenRect();
    point = CScreenPoint(m_picturePosition.x + frame.Width() / 2, m_picturePosition.y + frame.Height() / 2);
}

std::int32_t CSeekarteSchiff::HitPart(const CScreenPoint& point) const
{
    // m_colour holds nothing but the alpha byte, so this passes only at alpha 255; at 254 the
    // marker already lets the mouse through.
    if (m_colour != kOpaque)
        return kPartNone;
    // The arrow is drawn last and so tested first: where it overlaps the flag row, the point
    // belongs to the arrow.
    if (m_arrowShown && SchiffInside(point, m_arrowPosition, m_arrowFrame.Width(), m_arrowFrame.Height()))
        return kPartArrow;
    if (IsFlagShown() && SchiffInside(point, m_flagPosition, m_flag.Width(), m_flag.Height()))
        return kPartFlag;
    if (m_iconNumber > 0 && SchiffInside(point, m_iconPosition, m_icon.Width(), m_icon.Height()))
        return kPartIcon;
    const CScreenPoint inPicture(point.x - m_picturePosition.x, point.y - m_picturePosition.y);
    if (g_pSeekarteShipIcons && g_pSeekarteShipIcons->IsPictureHit(m_shipType, ShownColour(), inPicture))
        return kPartPicture;
    return kPartNone;
}

void CSeekarteSchiff::OnHitTest(CHitTestMessage& message)
{
    // Only a hit is written; on a miss the message keeps the value it came with.
    if (HitPart(message.GetPoint()) != kPartNone)
        message.hit = 1;
}

void CSeekarteSchiff::OnMouseMove(CMouseMessage&) {}

void CSeekarteSchiff::OnMouseUp(CMouseMessage& message)
{
    if (m_colour != kOpaque)
        return;
    // When both button bits are set, only the left signal is sent.
    if (message.GetButtons() & CWindowManager::kLeftButton)
        leftClicked.emit();
    else if (message.GetButtons() & CWindowManager::kRightButton)
        rightClicked.emit();
}

void CSeekarteSchiff::OnCreate(CCreateMessage& message)
{
    CDrawable::OnCreate(message);
    Relayout();
}

bool CSeekarteSchiff::IsColourHighlightShown()
{
    // Without a controller or a chart the answer is false, and the selection is drawn with the
    // plain highlight frame.
    const CInGameController* controller = CInGameController::Get();
    const CGrosseSeekarteScreen* chart = controller ? controller->GetSeaChart() : nullptr;
    return chart && chart->IsRightButtonDown();
}

// Paints from back to front: flag, icon, highlight, ship, arrow. A missing icon set drops the
// highlight and the ship, but the other parts are still drawn.
void CSeekarteSchiff::OnDraw(CDrawMessage& message)
{
    CRenderData* context = message.GetRenderData();
    CRenderer2D* renderer = context ? context->GetRenderer2D() : nullptr;
    if (!renderer || !IsTypeValid())
        return;
    const std::int32_t x = context->GetOrigin().x;
    const std::int32_t y = context->GetOrigin().y;
    renderer->SetRenderMode(7);
    renderer->SetColor(Tint());
    if (IsFlagShown())
        m_flag.Draw(renderer, x + m_flagPosition.x, y + m_flagPosition.y);
    if (m_iconNumber > 0)
        m_icon.Draw(renderer, x + m_iconPosition.x, y + m_iconPosition.y);
    SeekarteShipIcons* icons = g_pSeekarteShipIcons;
    if (icons && m_selected)
    {
        const std::int32_t frame = IsColourHighlightShown() ? ShownColour() : SeekarteShipIcons::kPlainHighlight;
        if (CTexturePage* page = icons->HighlightPage(m_shipType))
        {
            // A part past its page would make DrawTextureRect throw, so a missing frame is skipped
            // here and reported once per ship type instead of at each draw.
            if (frame < page->GetPartCount())
            {
                const CScreenPoint hotspot = SeekarteShipIcons::HighlightHotspot(m_shipType);
                renderer->SetColor(kHighlightColour);
                DrawTextureRect(page, frame, renderer, x + m_picturePosition.x - hotspot.x,
                                y + m_picturePosition.y - hotspot.y, -1, -1, 0);
            }
            else if (icons->FirstHighlightMiss(m_shipType))
                OutputDebugStringA((std::string("The ship page ") + page->GetName() + " has no highlight frame " +
                                    std::to_string(frame) + "\n")
                                       .c_str());
        }
    }
    // The highlight may have left its own translucent colour in the renderer, so the marker's tint
    // is set again before the ship.
    renderer->SetColor(Tint());
    if (icons)
        if (CTexturePage* page = icons->PicturePage(m_shipType))
        {
            const CScreenPoint hotspot = SeekarteShipIcons::PictureHotspot(m_shipType);
            DrawTextureRect(page, ShownColour(), renderer, x + m_picturePosition.x - hotspot.x,
                            y + m_picturePosition.y - hotspot.y, -1, -1, 0);
        }
    if (m_arrowShown)
    {
        renderer->SetColor(Tint());
        m_arrow.Draw(*context, m_arrowPosition);
    }
}
