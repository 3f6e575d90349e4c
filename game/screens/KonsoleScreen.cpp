#include "KonsoleScreen.h"

#include <algorithm>

CKonsoleScreen::CKonsoleScreen(int) {}

void CKonsoleScreen::Init(NK2dLib::CDrawable* parent)
{
    LoadScreen(parent, "scripts/KONSOLE_800x600.screen");
}

void CKonsoleScreen::AddLine(const std::u16string& text, std::uint32_t lifetime, bool sticky)
{
    m_lines.push_back({text, static_cast<std::uint16_t>(lifetime), sticky});
}

void CKonsoleScreen::RemoveStickyLines()
{
    std::erase_if(m_lines, [](const SLine& line) { return line.sticky; });
}

void CKonsoleScreen::RemoveTimedLines()
{
    std::erase_if(m_lines, [](const SLine& line) { return line.lifetime != 0; });
}

void CKonsoleScreen::SetVisible(bool visible)
{
    if (visible)
        Show();
    else
        Hide();
}

void CKonsoleScreen::Update(bool outsideTown)
{
    m_outsideTown = outsideTown;
}
