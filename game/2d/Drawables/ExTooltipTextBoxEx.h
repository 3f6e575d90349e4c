#pragma once

// The library's headers whose names the Win32 and signal layers share, by their paths.
#include "k2d/Src/Messages.h"
#include "k2d/Src/Object.h"

#include "ScreenRect.h"
#include "TTipDrawable.h"

#include <cstdint>
#include <string>

namespace NK2dLib
{
class CTextBoxEx;
}

// A tooltip whose text is laid out by a rich-text box, styled after a template box of its screen, so that it can
// carry mark-up and several lines. The box is its child, 32 pixels below the tooltip's place and kept inside the
// bounding rectangle once that is set. Registered as "CExTooltip".
class CExTooltipTextBoxEx : public NK2dLib::CTTipDrawable
{
public:
    static constexpr const char* kTextBoxName = "CExTooltipTextBoxEx";

    CExTooltipTextBoxEx(const std::string& name, NK2dLib::CObject* parent, std::int32_t definitionId);
    ~CExTooltipTextBoxEx() override;

    // The factory's creator by class name: the tooltip with its box made and created at once.
    static NK2dLib::CDrawable* CreateBlank(const std::string& windowName, NK2dLib::CObject* parent);

    // The tooltip is made by its screen, never kept in one.
    bool Save(NK2dLib::CChunkStream& stream) override;
    // Only the box is drawn, as a child.
    void OnDraw(NK2dLib::CDrawMessage& message) override;
    void OnMove(NK2dLib::CPositionMessage& message) override;
    void OnChildChanged(NK2dLib::CChildMessage& message) override;
    // The box takes the text at its width and grows to the text's height and 5 pixels.
    void UpdateLayout() override;

    // The template's font, colours, text flow and size; the box stays as visible as it was.
    void CopyTextBoxFrom(NK2dLib::CTextBoxEx* source);
    // Only the right and bottom edges count, once right and left lie more than 1 apart.
    void SetBoundingRect(const NK2dLib::CScreenRect& rect) { m_boundingRect = rect; }
    const NK2dLib::CScreenRect& GetBoundingRect() const { return m_boundingRect; }
    // Null until the tooltip has made it.
    NK2dLib::CTextBoxEx* GetTextBox() const { return m_textBox; }

private:
    // Made at the first layout or copy for a tooltip that came from a screen record; null without a factory.
    NK2dLib::CTextBoxEx* EnsureTextBox();

    NK2dLib::CTextBoxEx* m_textBox = nullptr;
    NK2dLib::CScreenRect m_boundingRect;
};
