/*
 * Passes a draw message on to the wrapped animation, at offset 0, 0, and draws nothing when the
 * message brings no render data.
 */
#include "AnimWrapper.h"

#include "RenderData.h"

using namespace NK2dLib;

CAnimWrapper::CAnimWrapper(const std::string& name, CObject* parent, std::int32_t definitionId)
    : CDrawable(name, parent, definitionId), m_animation("", nullptr)
{
}

CAnimWrapper::~CAnimWrapper() = default;

const std::string& CAnimWrapper::GetClassName() const
{
    static const std::string name = "CAnimWrapper";
    return name;
}

void CAnimWrapper::OnDraw(CDrawMessage& message)
{
    if (CRenderData* context = message.GetRenderData())
        m_animation.Draw(*context, CScreenPoint(0, 0));
}
