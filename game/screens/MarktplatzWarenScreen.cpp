#include "MarktplatzWarenScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Drawable.h"

#include <cstdio>

using namespace NK2dLib;

CMarktplatzWarenScreen::CMarktplatzWarenScreen(int) {}

void CMarktplatzWarenScreen::Init(CDrawable* parent)
{
    LoadScreen(parent, "Marktplatz_Waren_800x600.screen");
}

void CMarktplatzWarenScreen::ClearMissionRows()
{
    m_rows.clear();
}

std::int32_t CMarktplatzWarenScreen::AddMissionRow(std::uint32_t ware, bool flag, bool active,
                                                   const std::array<std::u16string, 3>& texts)
{
    if (m_rows.size() >= MaxRows)
        return -1;
    m_rows.push_back({ware, flag, active, texts, 0});
    const auto row = static_cast<std::int32_t>(m_rows.size() - 1);
    if (GetScreen() != nullptr)
    {
        char name[32];
        std::snprintf(name, sizeof name, "MissionWare_%d", row);
        if (CDrawable* control = FindControl(name))
            control->SetPosition(control->GetPosition().x, FirstRowY + RowHeight * row);
    }
    return row;
}

void CMarktplatzWarenScreen::UpdateMissionRow(std::size_t row, bool active, const std::array<std::u16string, 3>& texts)
{
    if (row >= m_rows.size())
        return;
    m_rows[row].active = active;
    m_rows[row].texts = texts;
    ++m_rows[row].updates;
}

std::int32_t CMarktplatzWarenScreen::GetRowWare(std::size_t row) const
{
    return row < m_rows.size() ? static_cast<std::int32_t>(m_rows[row].ware) : -1;
}

void CMarktplatzWarenScreen::SetAmountStep(std::int32_t step)
{
    if (step == 1 || step == 10 || step == 100)
        m_step = step;
}
