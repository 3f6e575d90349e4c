/*
 * Hands the chart's folder and size to the sea scene's map view when the drawable is created, then
 * passes it the view offset and has it render on each draw.
 */
#include "Seekarte.h"

#include "GantrovaExtension.h"
#include "Options.h"
#include "SceneFacade.h"
#include "platform/win32/Messages.h"

#include <cstdlib>

using namespace NK2dLib;

CSeekarte::CSeekarte(const std::string& name, CObject* parent, std::int32_t definitionId)
    : CDrawable(name, parent, definitionId), m_view(g_pSceneFacade ? g_pSceneFacade->KView() : nullptr)
{
    if (!m_view)
        OutputDebugStringA("The sea chart has no map view: the sea scene is not there\n");
}

CSeekarte::~CSeekarte() = default;

const std::string& CSeekarte::GetClassName() const
{
    static const std::string name = "CSeekarte";
    return name;
}

void CSeekarte::OnCreate(CCreateMessage& message)
{
    CDrawable::OnCreate(message);
    if (!m_view)
        return;
    const std::int32_t width = std::abs(m_rect.right - m_rect.left);
    const std::int32_t height = std::abs(m_rect.bottom - m_rect.top);
    // The folder is read only here, so SetMapDir has to come before creation.
    m_view->Load(m_mapDir.c_str(), width, height, 100);
    m_view->SetMode(Options::Get().detailLevel > 0 ? 1 : 0);
}

void CSeekarte::OnDraw(CDrawMessage& message)
{
    CDrawable::OnDraw(message);
    if (!m_view)
        return;
    const std::int32_t width = std::abs(m_rect.right - m_rect.left);
    const std::int32_t height = std::abs(m_rect.bottom - m_rect.top);
    // The position is the middle of the view while Render takes its corner: offset 100 and width
    // 800 give 500 here.
    m_view->SetPosition(m_viewOffset.x + width / 2, m_viewOffset.y + height / 2);
    m_view->Render(m_viewOffset.x, m_viewOffset.y);
}
