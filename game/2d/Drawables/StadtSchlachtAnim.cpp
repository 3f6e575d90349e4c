/*
 * Shows one still background image at the drawable's origin and holds a second image without
 * drawing it. Both are taken in the constructor and released in the destructor, so OnDraw loads
 * nothing.
 */
#include "StadtSchlachtAnim.h"

#include "RenderData.h"
#include "Renderer2D.h"
#include "ResrcStaticImage.h"
#include "WidgetPictures.h"

using namespace NK2dLib;

CStadtSchlachtAnim::CStadtSchlachtAnim(const std::string& name, CObject* parent, std::int32_t definitionId)
    : CDrawable(name, parent, definitionId)
{
    HoldEngineResource(m_soldierPage, "images\\Texpage_Soldat_England.vyr", CResrcStaticImage::kTypeId, nullptr);
    HoldEngineResource(m_background, "images\\Hintergrund_Soldat_Links.vyr", CResrcStaticImage::kTypeId, nullptr);
}

CStadtSchlachtAnim::~CStadtSchlachtAnim()
{
    m_soldierPage.Reset();
    m_background.Reset();
}

const std::string& CStadtSchlachtAnim::GetClassName() const
{
    static const std::string name = "CStadtSchlachtAnim";
    return name;
}

void CStadtSchlachtAnim::OnDraw(CDrawMessage& message)
{
    // The base class draws first, so the background lies over whatever it paints.
    CDrawable::OnDraw(message);
    CRenderData* context = message.GetRenderData();
    CRenderer2D* renderer = context ? context->GetRenderer2D() : nullptr;
    if (!renderer)
        return;
    // White is set before the background check, so the renderer keeps that colour even when no
    // image is drawn.
    renderer->SetColor(0xFFFFFFFFu);
    if (!m_background.Get())
        return;
    renderer->SetSourceImage(static_cast<CResrcStaticImage*>(m_background.Get()));
    renderer->BlitAll(context->GetOrigin().x, context->GetOrigin().y);
}
