/*
 * Fills the drawable's rectangle with up to two flat colours, the background first and the start
 * colour over it. It needs a 2D renderer from the draw message and otherwise does nothing.
 */
#include "ColorGradient.h"

#include "RenderData.h"
#include "Renderer2D.h"

using namespace NK2dLib;

CColorGradient::CColorGradient(const std::string& name, CObject* parent, std::int32_t definitionId)
    : CDrawable(name, parent, definitionId)
{
}

CColorGradient::~CColorGradient() = default;

const std::string& CColorGradient::GetClassName() const
{
    static const std::string name = "CColorGradient";
    return name;
}

void CColorGradient::OnDraw(CDrawMessage& message)
{
    CRenderData* context = message.GetRenderData();
    CRenderer2D* renderer = context ? context->GetRenderer2D() : nullptr;
    if (!renderer)
        return;
    const std::int32_t x = context->GetOrigin().x;
    const std::int32_t y = context->GetOrigin().y;
    renderer->SetRenderMode(7);
    // The top byte is the alpha: 0x00FFFFFF skips this fill, 0x01000000 does not.
    if (m_backgroundColour >> 24)
    {
        renderer->SetColor(m_backgroundColour);
        renderer->DrawRect(x, y, m_rect.Width(), m_rect.Height());
    }
    // Drawn whatever its alpha, and after the background, so a translucent start colour lets that
    // show through.
    renderer->SetColor(m_startColour);
    renderer->DrawRect(x, y, m_rect.Width(), m_rect.Height());
}
