#include "ColorStatic.h"

#include "RenderData.h"
#include "Renderer2D.h"

using namespace NK2dLib;

CColorStatic::CColorStatic(const std::string& name, CObject* parent, std::int32_t definitionId)
    : CStatic(name, parent, definitionId)
{
}

CColorStatic::~CColorStatic() = default;

const std::string& CColorStatic::GetClassName() const
{
    static const std::string name = "CColorStatic";
    return name;
}

void CColorStatic::CopyTo(CDrawable* other)
{
    CStatic::CopyTo(other);
    if (auto* target = dynamic_cast<CColorStatic*>(other))
        target->m_colour = m_colour;
}

void CColorStatic::OnDraw(CDrawMessage& message)
{
    CRenderData* context = message.GetRenderData();
    if (!context)
        return;
    CRenderer2D* renderer = context->GetRenderer2D();
    if (!renderer)
        return;
    const int mode = renderer->SetRenderMode(m_renderMode);
    const std::uint32_t colour = renderer->SetColor(m_colour);
    GetAnimation().Draw(*context, CScreenPoint(0, 0));
    // The tint is this symbol's alone: the panels and animations drawn next take the renderer as they find it.
    renderer->SetColor(colour);
    renderer->SetRenderMode(mode);
}

// Whatever lies below takes the mouse.
void CColorStatic::OnHitTest(CHitTestMessage& message)
{
    message.hit = 0;
}
