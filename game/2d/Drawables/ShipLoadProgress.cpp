/*
 * Draws a two-layer progress bar: a background over the drawable's full size, then a bar whose
 * width is the value's share of the maximum. The maximum has to be set before the value, because
 * it starts at 0 and SetValue compares against it. Nothing is cached between draws, so a change
 * shows at the next OnDraw.
 */
#include "ShipLoadProgress.h"

#include "RenderData.h"
#include "Renderer2D.h"

#include <algorithm>
#include <limits>

using namespace NK2dLib;

CShipLoadProgress::CShipLoadProgress(const std::string& name, CObject* parent, std::int32_t definitionId)
    : CDrawable(name, parent, definitionId)
{
}

CShipLoadProgress::~CShipLoadProgress() = default;

void CShipLoadProgress::CopyTo(CDrawable* other)
{
    CDrawable::CopyTo(other);
    auto* target = dynamic_cast<CShipLoadProgress*>(other);
    if (!target || target == this)
        return;
    // The fields are copied directly, so the target's old maximum cannot reject the new value.
    target->m_maximum = m_maximum;
    target->m_value = m_value;
    target->m_backgroundColour = m_backgroundColour;
    target->m_barColour = m_barColour;
}

void CShipLoadProgress::SetValue(std::int32_t value)
{
    if (value <= m_maximum)
        m_value = value;
}

void CShipLoadProgress::OnDraw(CDrawMessage& message)
{
    CRenderData* context = message.GetRenderData();
    CRenderer2D* renderer = context ? context->GetRenderer2D() : nullptr;
    // Lowering the maximum below a stored value hides the whole bar, background included.
    if (!renderer || m_maximum < 1 || m_value > m_maximum)
        return;
    const std::int32_t x = context->GetOrigin().x;
    const std::int32_t y = context->GetOrigin().y;
    const std::int32_t width = m_rect.Width();
    const std::int32_t height = m_rect.Height();
    renderer->SetColor(m_backgroundColour);
    renderer->SetRenderMode(6);
    renderer->DrawRect(x, y, width, height);
    renderer->SetColor(m_barColour);
    // Multiplying first in 64 bits keeps the fraction: width 200, value 30 and maximum 120 give
    // 6000 / 120 = 50 pixels.
    const std::int64_t filled = std::int64_t{width} * m_value / m_maximum;
    renderer->DrawRect(x, y,
                       static_cast<std::int32_t>(std::clamp<std::int64_t>(
                           filled, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max())),
                       height);
}
