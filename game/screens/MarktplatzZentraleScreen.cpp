/*
 * Runs a column of buttons that each carry a value and reports the value of the chosen one. Init
 * puts the festival button into the group at index 0, and mission buttons follow from index 1, so
 * a mission button's index equals the number in its control name. AddMissionButton and
 * RemoveMissionButton keep that match without gaps. The rail of the base class closes up as
 * buttons appear and vanish. Clicks arrive in OnSelection and calls from code in SelectIndex; both
 * emit SelectionChanged.
 */
#include "MarktplatzZentraleScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Button.h"
#include "CenterButton.h"
#include "Drawable.h"

#include <cstdio>

using namespace NK2dLib;

namespace
{
// Two digits with a leading zero: 3 gives "..._Btn_03".
std::string MarketMissionButton(std::int32_t n)
{
    char name[64];
    std::snprintf(name, sizeof name, "S0000_Marktplatz_Zentrale_Mission_Btn_%02d", n);
    return name;
}
} // namespace

CMarktplatzZentraleScreen::CMarktplatzZentraleScreen(int) {}

void CMarktplatzZentraleScreen::Init(CDrawable* parent)
{
    if (!LoadScreen(parent, "scripts/Marktplatz_Zentrale_800x600.screen"))
        return;
    m_festButton = FindControl<CCenterButton>("S0000_Marktplatz_Zentrale_Fest_Btn");
    if (m_festButton)
    {
        m_festButton->SetSymbol(FestivalSymbol);
        const std::int32_t index = m_group.AddButton(m_festButton);
        m_group.SetValue(index, NoValue);
    }
    m_group.selectionChanged.connect(SigC::slot(*this, &CMarktplatzZentraleScreen::OnSelection));
    BuildRail();
}

void CMarktplatzZentraleScreen::BuildRail()
{
    if (auto* leave = FindControl<CCenterButton>("S0000_Marktplatz_Zentrale_Verlassen"))
    {
        leave->SetSymbol(LeaveSymbol);
        AddToRail(leave);
        leave->ConnectClicked(Leave.make_slot(), false);
    }
    AddToRail(m_festButton);
    for (std::int32_t n = 1; n <= MaxMissionButtons; ++n)
        if (CDrawable* button = FindControl(MarketMissionButton(n)))
        {
            // All mission buttons join the rail now, hidden, which fixes their order; showing one
            // later brings it in at its numbered place.
            AddToRail(button);
            button->SetVisible(false);
        }
}

std::int32_t CMarktplatzZentraleScreen::AddMissionButton(std::int32_t value, const std::u16string& tooltip)
{
    // The count doubles as the number of the next free button: with the festival button alone it
    // is 1 and names button 01. At 0 the festival button is missing and the numbers would not
    // match the indexes, so nothing is added.
    const std::int32_t count = m_group.GetCount();
    if (!GetScreen() || count < 1 || count > MaxMissionButtons)
        return -1;
    auto* button = FindControl<CCenterButton>(MarketMissionButton(count));
    if (!button)
        return -1;
    button->SetSymbol(MissionSymbol);
    button->SetVisible(true);
    button->SetTooltipText(tooltip);
    const std::int32_t index = m_group.AddButton(button);
    m_group.SetValue(index, value);
    return index;
}

void CMarktplatzZentraleScreen::RemoveMissionButton(std::int32_t value)
{
    const std::int32_t count = m_group.GetCount();
    std::int32_t found = -1;
    // Starts at 1, so the festival button is never removed, even if it has the same value. With
    // duplicates the first match goes.
    for (std::int32_t i = 1; i < count && found < 0; ++i)
        if (m_group.GetValue(i) == value)
            found = i;
    if (found < 0)
        return;
    // The contents move up instead of the buttons: with values 7, 8 and 9 at indexes 1 to 3,
    // removing 8 gives index 2 the value 9 and its tooltip, and button 3 is hidden and leaves the
    // group. The next AddMissionButton then finds button 3 free.
    for (std::int32_t i = found; i + 1 < count; ++i)
    {
        CButton* next = m_group.GetButton(i + 1);
        const std::u16string* tooltip = next->GetTooltipText();
        m_group.GetButton(i)->SetTooltipText(tooltip ? *tooltip : std::u16string());
        m_group.SetValue(i, m_group.GetValue(i + 1));
    }
    CButton* last = m_group.GetButton(count - 1);
    last->SetVisible(false);
    m_group.RemoveButton(last);
}

void CMarktplatzZentraleScreen::SetFirstButtonValue(std::int32_t value)
{
    if (m_group.GetCount() > 0)
        m_group.SetValue(0, value);
}

bool CMarktplatzZentraleScreen::HasValue(std::int32_t value) const
{
    return m_group.FindValue(value) >= 0;
}

// Appends in group order, the festival button's value first, and keeps what the vector already
// holds.
void CMarktplatzZentraleScreen::AppendValues(std::vector<std::int32_t>& values) const
{
    for (std::int32_t i = 0; i < m_group.GetCount(); ++i)
        values.push_back(m_group.GetValue(i));
}

void CMarktplatzZentraleScreen::SelectIndex(std::int32_t index)
{
    if (index < 0 || index > MaxMissionButtons || index >= m_group.GetCount())
        return;
    m_group.Select(index);
    SelectionChanged.emit(m_group.GetValue(index));
}

std::int32_t CMarktplatzZentraleScreen::GetSelectedValue() const
{
    const std::int32_t selected = m_group.GetSelected();
    // NoValue means no selection, but also a selected festival button that SetFirstButtonValue has
    // not yet given a value.
    return selected >= 0 && selected < m_group.GetCount() ? m_group.GetValue(selected) : NoValue;
}

void CMarktplatzZentraleScreen::ShowFestButton(bool visible)
{
    if (GetScreen() && m_festButton)
        m_festButton->SetVisible(visible);
}

void CMarktplatzZentraleScreen::OnSelection(std::int32_t index)
{
    if (index >= 0 && index < m_group.GetCount())
        SelectionChanged.emit(m_group.GetValue(index));
}
