/*
 * Shows a tooltip's text through a rich-text child box and draws nothing itself. EnsureTextBox
 * makes the box when it is first needed: at once in CreateBlank, otherwise in UpdateLayout or
 * CopyTextBoxFrom. m_textBox only refers to that child, and OnChildChanged clears it when the
 * child goes. UpdateLayout fits the box's height to the text and OnMove works out the box's offset
 * from that size, so the layout has to come before the move.
 */
#include "ExTooltipTextBoxEx.h"

#include "DrawableFactory.h"
#include "LibraryGlobals.h"
#include "TextBoxEx.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

using namespace NK2dLib;

namespace
{
constexpr std::int32_t kExTooltipBoxTop = 32;
constexpr std::int32_t kExTooltipBoxMargin = 5;

// The edges lie exactly 1 apart, and OnMove asks for more than 1 before it limits the box, so this
// rectangle means no limit.
CScreenRect UnsetBoundingRect()
{
    CScreenRect rect;
    rect.top = -1;
    rect.left = -1;
    rect.bottom = -2;
    rect.right = -2;
    return rect;
}

std::int64_t ExTooltipExtent(std::int32_t from, std::int32_t to)
{
    return std::llabs(std::int64_t{to} - from);
}

std::int32_t ExTooltipClamp(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}
} // namespace

CExTooltipTextBoxEx::CExTooltipTextBoxEx(const std::string& name, CObject* parent, std::int32_t definitionId)
    : CTTipDrawable(name, parent, definitionId), m_boundingRect(UnsetBoundingRect())
{
}

// The box goes with the tooltip's children.
CExTooltipTextBoxEx::~CExTooltipTextBoxEx() = default;

CDrawable* CExTooltipTextBoxEx::CreateBlank(const std::string& windowName, CObject* parent)
{
    auto* tooltip = new CExTooltipTextBoxEx(windowName, parent, -1);
    try
    {
        tooltip->EnsureTextBox();
    }
    catch (...)
    {
        // No caller holds the tooltip yet, so it is deleted here before the exception goes on.
        delete tooltip;
        throw;
    }
    tooltip->SetFactoryCreated(true);
    return tooltip;
}

bool CExTooltipTextBoxEx::Save(CChunkStream&)
{
    return false;
}

void CExTooltipTextBoxEx::OnDraw(CDrawMessage&) {}

// The common record's load moves the tooltip too, and a loaded tooltip makes its box only when it is first used:
// the window manager lays it out before it places it.
void CExTooltipTextBoxEx::OnMove(CPositionMessage& message)
{
    CTextBoxEx* box = m_textBox;
    if (!box)
        return;
    std::int64_t x = 0;
    std::int64_t y = kExTooltipBoxTop;
    if (ExTooltipExtent(m_boundingRect.left, m_boundingRect.right) > 1)
    {
        const std::int64_t width = ExTooltipExtent(box->GetRect().left, box->GetRect().right);
        const std::int64_t height = ExTooltipExtent(box->GetRect().top, box->GetRect().bottom);
        // A box that would pass the right edge is shifted left by the excess: at x 700 with width
        // 150 and an edge at 800, the offset is 800 - 700 - 150 = -50.
        if (message.GetX() + width > m_boundingRect.right)
            x = m_boundingRect.right - message.GetX() - width;
        if (message.GetY() + height > m_boundingRect.bottom)
            y = kExTooltipBoxTop + m_boundingRect.bottom - message.GetY() - height;
    }
    box->SetPosition(ExTooltipClamp(x), ExTooltipClamp(y));
}

void CExTooltipTextBoxEx::OnChildChanged(CChildMessage& message)
{
    // Forgetting the removed box keeps later calls off a dead pointer and lets EnsureTextBox make
    // a new one.
    if (message.GetType() == MSG_CHILD_REMOVED && message.GetChild() == static_cast<CObject*>(m_textBox))
        m_textBox = nullptr;
    CTTipDrawable::OnChildChanged(message);
}

void CExTooltipTextBoxEx::UpdateLayout()
{
    CTextBoxEx* box = EnsureTextBox();
    if (!box)
        return;
    const std::int32_t width = ExTooltipClamp(ExTooltipExtent(box->GetRect().left, box->GetRect().right));
    box->SetSize(width, kExTooltipBoxMargin);
    box->SetText(GetText());
    box->UpdateLayout();
    // The width is kept and the height follows the laid-out text: a layout bottom of 40 gives a
    // height of 45.
    box->SetSize(width, ExTooltipClamp(std::int64_t{box->GetLayoutBottom()} + kExTooltipBoxMargin));
}

void CExTooltipTextBoxEx::CopyTextBoxFrom(CTextBoxEx* source)
{
    CTextBoxEx* box = EnsureTextBox();
    if (!box || !source)
        return;
    const bool visible = box->IsVisible();
    source->CopyTo(box);
    // The template is a hidden box of its screen; its visibility is no part of the style, and a box copied hidden
    // would never show with the tooltip.
    if (visible && !box->IsVisible())
        box->SetVisible(true);
}

CTextBoxEx* CExTooltipTextBoxEx::EnsureTextBox()
{
    if (m_textBox || !g_pDrawableFactory)
        return m_textBox;
    CDrawable* made = g_pDrawableFactory->CreateDrawable("CTextBoxEx", kTextBoxName, this);
    auto* box = dynamic_cast<CTextBoxEx*>(made);
    if (!box)
    {
        delete made;
        return nullptr;
    }
    try
    {
        box->Create();
    }
    catch (...)
    {
        delete box;
        throw;
    }
    // Stored only after Create has succeeded; after a failure the member stays null and the next
    // call tries again.
    m_textBox = box;
    return m_textBox;
}
