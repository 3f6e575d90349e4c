/*
 * Draws one selectable ship entry by layering textures and raises a signal when it is clicked. The
 * setters store values or look up a picture; OnDraw later turns them into pixels, and the mouse
 * handlers feed it the hover flag. The ship picture's place is worked out late: SetShip marks the
 * layout pending and the next draw measures the part. The bar is a full green strip with a red one
 * on top, cut to the length SetBarValue works out. Pages and part numbers stay in pairs through
 * loading, copying and drawing.
 */
#include "SchiffListeSchiff.h"

#include "Application.h"
#include "ClipScope.h"
#include "LibraryGlobals.h"
#include "RenderData.h"
#include "Renderer2D.h"
#include "TexturePage.h"
#include "WidgetPictures.h"

#include <algorithm>
#include <limits>

using namespace NK2dLib;

namespace
{
// Types 12 and 13 have no picture of their own and show the first.
constexpr const char* kSchiffstypen[CSchiffListeSchiff::kShipTypeCount] = {
    "imagesSD\\menu\\SchTrans_Schiffstyp_01.vyr", "imagesSD\\menu\\SchTrans_Schiffstyp_02.vyr",
    "imagesSD\\menu\\SchTrans_Schiffstyp_03.vyr", "imagesSD\\menu\\SchTrans_Schiffstyp_04.vyr",
    "imagesSD\\menu\\SchTrans_Schiffstyp_05.vyr", "imagesSD\\menu\\SchTrans_Schiffstyp_06.vyr",
    "imagesSD\\menu\\SchTrans_Schiffstyp_07.vyr", "imagesSD\\menu\\SchTrans_Schiffstyp_08.vyr",
    "imagesSD\\menu\\SchTrans_Schiffstyp_09.vyr", "imagesSD\\menu\\SchTrans_Schiffstyp_10.vyr",
    "imagesSD\\menu\\SchTrans_Schiffstyp_11.vyr", "imagesSD\\menu\\SchTrans_Schiffstyp_12.vyr",
    "imagesSD\\menu\\SchTrans_Schiffstyp_01.vyr", "imagesSD\\menu\\SchTrans_Schiffstyp_01.vyr"};
// OnDraw picks from these by state, 0 normal, 1 hover and 2 selected, so the order must stay.
constexpr const char* kSchiffButtons[3] = {"imagesSD\\menu\\SchTrans_Button_Normal.vyr",
                                           "imagesSD\\menu\\SchTrans_Button_Hover.vyr",
                                           "imagesSD\\menu\\SchTrans_Button_Pressed.vyr"};
constexpr const char* kSchiffKugel = "imagesSD\\menu\\SchTrans_Kanonenkugel.vyr";
constexpr const char* kSchiffGruen = "imagesSD\\menu\\Konvoi_Zustand_Gruen.vyr";
constexpr const char* kSchiffRot = "imagesSD\\menu\\Konvoi_Zustand_Rot.vyr";

// The picture's left edge and the line its bottom edge stands on; the cannonballs' column and base line.
constexpr std::int32_t kPictureLeft = 10;
constexpr std::int32_t kPictureBase = 37;
constexpr std::int32_t kCannonballLeft = 90;
constexpr std::int32_t kCannonballBase = 37;
// Each cannonball overlaps the one below by this much.
constexpr std::int32_t kCannonballOverlap = 2;

// Pins a 64-bit result to the int32 range, where a plain cast would wrap: 2147483647 + 101 becomes
// 2147483647.
std::int32_t SchiffClamp(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

CTexturePage* SchiffPage(const CResourceRef& page)
{
    return static_cast<CTexturePage*>(page.Get());
}
} // namespace

CSchiffListeSchiff::CSchiffListeSchiff(const std::string& name, CObject* parent, std::int32_t definitionId)
    : CDrawable(name, parent, definitionId)
{
    m_shipPage = FindWidgetPart(kSchiffstypen[0], m_shipPart);
    for (std::size_t state = 0; state < m_statePages.size(); ++state)
        m_statePages[state] = FindWidgetPart(kSchiffButtons[state], m_stateParts[state]);
    m_cannonballPage = FindWidgetPart(kSchiffKugel, m_cannonballPart);
    m_greenPage = FindWidgetPart(kSchiffGruen, m_greenPart);
    m_redPage = FindWidgetPart(kSchiffRot, m_redPart);
}

CSchiffListeSchiff::~CSchiffListeSchiff() = default;

const std::string& CSchiffListeSchiff::GetClassName() const
{
    static const std::string name = "CSchiffListeSchiff";
    return name;
}

void CSchiffListeSchiff::CopyTo(CDrawable* other)
{
    CDrawable::CopyTo(other);
    auto* target = dynamic_cast<CSchiffListeSchiff*>(other);
    if (!target || target == this)
        return;
    target->m_shipPage = m_shipPage;
    target->m_shipPart = m_shipPart;
    target->m_picturePosition = m_picturePosition;
    // A copy taken before the first draw inherits the pending flag and measures the picture itself
    // when it is drawn.
    target->m_layoutPending = m_layoutPending;
    target->m_statePages = m_statePages;
    target->m_stateParts = m_stateParts;
    target->m_cannonballPage = m_cannonballPage;
    target->m_cannonballPart = m_cannonballPart;
    target->m_cannonballs = m_cannonballs;
    target->m_greenPage = m_greenPage;
    target->m_greenPart = m_greenPart;
    target->m_redPage = m_redPage;
    target->m_redPart = m_redPart;
    target->m_barValue = m_barValue;
    target->m_barMaximum = m_barMaximum;
    target->m_redLength = m_redLength;
}

void CSchiffListeSchiff::SetShip(std::int32_t type)
{
    // The owners pass the ship record's type; one past the table has no picture to show.
    if (type < 0 || type >= kShipTypeCount)
        return;
    // The lookup fills a local first: if it throws, the old page and part stay a matching pair.
    std::int32_t part = 0;
    m_shipPage = FindWidgetPart(kSchiffstypen[type], part);
    m_shipPart = part;
    // The new picture may differ in height, so its top edge has to be worked out again.
    m_layoutPending = 1;
    SetTooltipId(kTooltipText + static_cast<std::uint32_t>(type));
}

void CSchiffListeSchiff::SetBarValue(std::int32_t value)
{
    m_barValue = value;
    // Only a copy sets the maximum, from another entry, so it is never 0.
    if (m_barMaximum == 0)
        return;
    // Red takes the missing share of the 31 rows, rounded towards zero: value 75 of 100 gives 31 *
    // 25 / 100 = 7, value 0 gives all 31. A value above the maximum gives zero or a negative
    // length, which OnDraw treats as no red.
    m_redLength = SchiffClamp(std::int64_t{kBarHeight} * (std::int64_t{m_barMaximum} - value) / m_barMaximum);
}

void CSchiffListeSchiff::OnMouseUp(CMouseMessage& message)
{
    if (message.GetButtons() & 1)
        Clicked.emit();
}

void CSchiffListeSchiff::OnMouseEnter(CMessage&)
{
    m_hover = 1;
}

void CSchiffListeSchiff::OnMouseLeave(CMessage&)
{
    m_hover = 0;
}

void CSchiffListeSchiff::OnCreate(CCreateMessage& message)
{
    CDrawable::OnCreate(message);
    SetSize(kWidth, kHeight);
}

void CSchiffListeSchiff::OnDraw(CDrawMessage& message)
{
    CRenderData* context = message.GetRenderData();
    CRenderer2D* renderer = context ? context->GetRenderer2D() : nullptr;
    if (!renderer)
        return;
    if (m_layoutPending)
    {
        if (m_shipPage.Get() && m_statePages[0].Get())
        {
            CScreenRect picture;
            SchiffPage(m_shipPage)->CopyPartRect(m_shipPart, picture);
            m_picturePosition = CScreenPoint(kPictureLeft, kPictureBase - picture.Height());
        }
        m_layoutPending = 0;
    }
    renderer->SetColor(0xFFFFFFFFu);
    const std::int32_t x = context->GetOrigin().x;
    const std::int32_t y = context->GetOrigin().y;
    // Selection wins over hover, so a selected entry does not change under the pointer.
    const std::size_t state = m_selected ? 2 : m_hover ? 1 : 0;
    DrawTextureRect(SchiffPage(m_statePages[state]), m_stateParts[state], renderer, x, y, -1, -1, 0);
    DrawTextureRect(SchiffPage(m_shipPage), m_shipPart, renderer, x + m_picturePosition.x, y + m_picturePosition.y, -1,
                    -1, 0);
    DrawTextureRect(SchiffPage(m_greenPage), m_greenPart, renderer, x + kBarLeft, y + kBarTop, kBarWidth, kBarHeight,
                    2);
    if (m_redLength > 0)
    {
        // The red rectangle starts at the bar's top and is m_redLength high: with the entry at y
        // 100 and a length of 7 it spans 107 to 114.
        CScreenRect red;
        red.left = SchiffClamp(std::int64_t{x} + kBarLeft);
        red.top = SchiffClamp(std::int64_t{y} + kBarTop);
        red.right = SchiffClamp(std::int64_t{x} + kBarLeft + kBarWidth);
        red.bottom = SchiffClamp(std::int64_t{y} + kBarTop + m_redLength);
        if (g_pApplication)
            red.ClipTo(0, 0, g_pApplication->GetScreenWidth(), g_pApplication->GetScreenHeight());
        if (red.Width() > 0 && red.Height() > 0)
        {
            // The whole red strip is drawn at the green one's place and size and the clip hides
            // its lower part, so the picture is cut rather than squeezed. The clip object lives
            // just in this block, before the cannonballs are drawn.
            const CClipScope clip(*renderer, red);
            if (clip.IsOpen())
                DrawTextureRect(SchiffPage(m_redPage), m_redPart, renderer, x + kBarLeft, y + kBarTop, kBarWidth,
                                kBarHeight, 2);
        }
    }
    if (m_cannonballs <= 0)
        return;
    // Without a page the draw below throws the part's error.
    CScreenRect ball;
    if (CTexturePage* page = SchiffPage(m_cannonballPage))
        page->CopyPartRect(m_cannonballPart, ball);
    const std::int32_t pitch = ball.Height() - kCannonballOverlap;
    for (std::int32_t k = 0; k < m_cannonballs; ++k)
    {
        // The column grows upwards: with a ball 8 high the pitch is 6, so the tops lie at y + 31,
        // y + 25 and so on. The 64-bit sum keeps a large count from overflowing.
        const std::int64_t top = std::int64_t{y} + kCannonballBase - (std::int64_t{k} + 1) * pitch;
        DrawTextureRect(SchiffPage(m_cannonballPage), m_cannonballPart, renderer, x + kCannonballLeft, SchiffClamp(top),
                        -1, -1, 0);
    }
}
