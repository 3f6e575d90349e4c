/*
 * Draws a bar as a full green picture with a red one over it, clipped to the share that is missing
 * from the maximum. The setters for value, orientation and option, and OnSize, pass the bar's size
 * to UpdateLength, which stores the red length; OnDraw only reads it. SetMaximum does not
 * recompute, so a new maximum belongs before the SetValue call that is measured against it.
 */
#include "KonvoiZustand.h"

#include "Application.h"
#include "ClipScope.h"
#include "LibraryGlobals.h"
#include "RenderData.h"
#include "Renderer2D.h"
#include "TexturePage.h"
#include "WidgetPictures.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

using namespace NK2dLib;

namespace
{
constexpr const char* kKonvoiGreen[2] = {"imagesSD\\menu\\Konvoi_Zustand_Gruen.vyr",
                                         "imagesSD\\menu\\SchTrans_Zustand_Gruen.vyr"};
constexpr const char* kKonvoiRed[2] = {"imagesSD\\menu\\Konvoi_Zustand_Rot.vyr",
                                       "imagesSD\\menu\\SchTrans_Zustand_Rot.vyr"};

std::int32_t KonvoiClamp(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}
} // namespace

CKonvoiZustand::CKonvoiZustand(const std::string& name, CObject* parent, std::int32_t definitionId)
    : CDrawable(name, parent, definitionId)
{
    for (std::size_t set = 0; set < 2; ++set)
    {
        m_greenPages[set] = FindWidgetPart(kKonvoiGreen[set], m_greenParts[set]);
        m_redPages[set] = FindWidgetPart(kKonvoiRed[set], m_redParts[set]);
    }
}

CKonvoiZustand::~CKonvoiZustand() = default;

const std::string& CKonvoiZustand::GetClassName() const
{
    static const std::string name = "CKonvoiZustand";
    return name;
}

void CKonvoiZustand::CopyTo(CDrawable* other)
{
    CDrawable::CopyTo(other);
    auto* target = dynamic_cast<CKonvoiZustand*>(other);
    if (!target || target == this)
        return;
    // The red length is taken over as it is, not worked out from the target's own maximum, and
    // holds until the target's next UpdateLength.
    target->m_value = m_value;
    target->m_style = m_style;
    target->m_vertical = m_vertical;
    target->m_redLength = m_redLength;
    target->m_option = m_option;
}

void CKonvoiZustand::SetValue(std::int32_t value)
{
    m_value = value;
    UpdateLength(m_rect.Width(), m_rect.Height());
}

void CKonvoiZustand::SetVertical(std::uint32_t vertical)
{
    m_vertical = vertical;
    UpdateLength(m_rect.Width(), m_rect.Height());
}

void CKonvoiZustand::SetOption(std::uint32_t option)
{
    m_option = option;
    UpdateLength(m_rect.Width(), m_rect.Height());
}

// The message comes while the drawable still holds its old size.
void CKonvoiZustand::OnSize(CSizeMessage& message)
{
    UpdateLength(message.GetWidth(), message.GetHeight());
}

void CKonvoiZustand::UpdateLength(std::int32_t width, std::int32_t height)
{
    // No maximum is no scale to measure a loss against: such a bar shows no red, as a full one.
    if (m_maximum <= 0 || m_value >= m_maximum)
    {
        m_redLength = 0;
        return;
    }
    const std::int64_t extent = m_vertical ? height : width;
    // The product is taken in 64 bits before the division, which drops the fraction: width 80,
    // maximum 8 and value 6 give 80 * 2 / 8 = 20 red pixels.
    m_redLength = KonvoiClamp(extent * (std::int64_t{m_maximum} - m_value) / m_maximum);
}

void CKonvoiZustand::OnDraw(CDrawMessage& message)
{
    CDrawable::OnDraw(message);
    CRenderData* context = message.GetRenderData();
    CRenderer2D* renderer = context ? context->GetRenderer2D() : nullptr;
    if (!renderer)
        return;
    renderer->SetColor(0xFFFFFFFFu);
    renderer->SetRenderMode(7);
    const std::size_t set = m_vertical ? 0 : 1;
    const std::int32_t x = context->GetOrigin().x;
    const std::int32_t y = context->GetOrigin().y;
    const std::int32_t width = m_rect.Width();
    const std::int32_t height = m_rect.Height();
    DrawTextureRect(static_cast<CTexturePage*>(m_greenPages[set].Get()), m_greenParts[set], renderer, x, y, width,
                    height, 2);
    if (m_redLength <= 0)
        return;
    const std::int64_t right = std::int64_t{x} + width;
    CScreenRect red;
    if (m_vertical)
    {
        red.left = x;
        red.top = y;
        red.right = KonvoiClamp(right);
        red.bottom = KonvoiClamp(std::int64_t{y} + m_redLength);
    }
    else
    {
        // The red part ends at the bar's right edge: x 100, width 80 and red length 20 give 160 to
        // 180.
        red.left = KonvoiClamp(right - m_redLength);
        red.top = y;
        red.right = KonvoiClamp(right);
        red.bottom = KonvoiClamp(std::int64_t{y} + height);
    }
    // The bar may lie partly off the screen; when nothing of the red part is left, the drawing
    // ends below.
    if (g_pApplication)
        red.ClipTo(0, 0, g_pApplication->GetScreenWidth(), g_pApplication->GetScreenHeight());
    if (red.Width() <= 0 || red.Height() <= 0)
        return;
    // The clip object has to live until the red picture is drawn, so it is a named local of the
    // function.
    const CClipScope clip(*renderer, red);
    if (!clip.IsOpen())
        return;
    // Red is drawn at the bar's full place and size, not squeezed into the red part, so it lines
    // up with the green picture and the clip alone decides how much shows.
    DrawTextureRect(static_cast<CTexturePage*>(m_redPages[set].Get()), m_redParts[set], renderer, x, y, width, height,
                    2);
}
