#include "TopMenusScreen.h"

#include <algorithm>

CTopMenusScreen::CTopMenusScreen(int)
{
    m_enabled.fill(true);
    for (int index = 0; index < ButtonCount; ++index)
        if (IsCheckButton(index))
            m_selector[static_cast<std::size_t>(index)] = m_enabledSelector[static_cast<std::size_t>(index)] = 1;
}

void CTopMenusScreen::Init(NK2dLib::CDrawable* parent)
{
    LoadScreen(parent, "TOPMENUS_800x600.screen");
}

void CTopMenusScreen::CloseAll()
{
    m_shown.clear();
    // The view that shows the bar next connects the buttons afresh.
    for (std::size_t i = 0; i < ButtonCount; ++i)
    {
        clicked[i].clear();
        toggled[i].clear();
        m_update[i].clear();
    }
}

void CTopMenusScreen::ShowButton(int index, bool shown)
{
    if (!InRange(index))
        return;
    const auto at = std::find(m_shown.begin(), m_shown.end(), index);
    if (shown && at == m_shown.end())
        m_shown.push_back(index);
    else if (!shown && at != m_shown.end())
        m_shown.erase(at);
}

bool CTopMenusScreen::IsButtonShown(int index) const
{
    return std::find(m_shown.begin(), m_shown.end(), index) != m_shown.end();
}

void CTopMenusScreen::SetButtonEnabled(int index, bool enabled)
{
    if (!IsButtonShown(index))
        return;
    const auto i = static_cast<std::size_t>(index);
    // A check button enabled again shows the image kept for its enabled state.
    if (enabled && !m_enabled[i] && IsCheckButton(index))
        m_selector[i] = m_enabledSelector[i];
    m_enabled[i] = enabled;
}

bool CTopMenusScreen::IsButtonEnabled(int index) const
{
    return InRange(index) && m_enabled[static_cast<std::size_t>(index)];
}

bool CTopMenusScreen::SetChecked(int index, bool checked)
{
    if (!IsButtonShown(index))
        return false;
    m_checked[static_cast<std::size_t>(index)] = checked;
    return true;
}

bool CTopMenusScreen::IsChecked(int index) const
{
    return InRange(index) && m_checked[static_cast<std::size_t>(index)];
}

std::uint32_t CTopMenusScreen::GetImageSelector(int index) const
{
    return InRange(index) ? m_selector[static_cast<std::size_t>(index)] : 0;
}

void CTopMenusScreen::SetImageSelector(int index, std::uint32_t selector)
{
    if (InRange(index) && IsCheckButton(index))
        m_selector[static_cast<std::size_t>(index)] = selector;
}

std::uint32_t CTopMenusScreen::GetEnabledImageSelector(int index) const
{
    return InRange(index) ? m_enabledSelector[static_cast<std::size_t>(index)] : 0;
}

void CTopMenusScreen::SetEnabledImageSelector(int index, std::uint32_t selector)
{
    if (InRange(index) && IsCheckButton(index))
        m_enabledSelector[static_cast<std::size_t>(index)] = selector;
}

void CTopMenusScreen::SlideMenu(int menu, std::uint32_t duration)
{
    m_slideMenu = menu;
    m_slideDuration = duration;
}

SigC::Connection CTopMenusScreen::ConnectButtonClicked(int index, const SigC::Slot0<void>& slot)
{
    return InRange(index) ? clicked[static_cast<std::size_t>(index)].connect(slot) : SigC::Connection();
}

SigC::Connection CTopMenusScreen::ConnectButtonToggled(int index, const SigC::Slot1<void, bool>& slot)
{
    return InRange(index) ? toggled[static_cast<std::size_t>(index)].connect(slot) : SigC::Connection();
}

SigC::Connection CTopMenusScreen::ConnectButtonUpdate(int index, const SigC::Slot0<void>& slot)
{
    return InRange(index) ? m_update[static_cast<std::size_t>(index)].connect(slot) : SigC::Connection();
}

void CTopMenusScreen::Update()
{
    const std::vector<int> shown = m_shown;
    for (int index : shown)
        m_update[static_cast<std::size_t>(index)].emit();
}
