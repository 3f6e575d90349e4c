#include "ButtonGroup.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Button.h"
#include "LibraryGlobals.h"

#include <algorithm>

using namespace NK2dLib;

namespace
{
bool IsCheckButton(const CButton* button)
{
    return button && button->GetType() == CButton::TYPE_CHECK;
}

void SetPressed(CButton* button, bool pressed)
{
    if (IsCheckButton(button))
        button->SetChecked(pressed);
}
} // namespace

ButtonGroup::ButtonGroup() : CObject("", nullptr)
{
    Attach();
}

ButtonGroup::~ButtonGroup()
{
    *m_alive = false;
    Clear();
}

void ButtonGroup::Attach()
{
    if (m_watched || !g_pApplication)
        return;
    m_watched = g_pApplication;
    m_watched->AddMessageFilter(this);
}

void ButtonGroup::Detach()
{
    // An application that went first took its filter list with it.
    if (m_watched && m_watched == g_pApplication)
        m_watched->RemoveMessageFilter(this);
    m_watched = nullptr;
}

std::int32_t ButtonGroup::AddButton(CButton* button)
{
    if (!button)
        return -1;
    // A group cleared and filled again must still hear of its members' end, or it would keep dangling ones.
    Attach();
    auto entry = std::make_unique<ButtonGroupEntry>();
    entry->button = button;
    entry->connection = button->ConnectToggled(sigc::bind(sigc::mem_fun(*this, &ButtonGroup::OnToggled), button));
    m_entries.push_back(std::move(entry));
    return GetCount() - 1;
}

void ButtonGroup::RemoveButton(CButton* button)
{
    for (std::size_t i = 0; i < m_entries.size();)
    {
        if (m_entries[i]->button != button)
        {
            ++i;
            continue;
        }
        m_entries[i]->connection.disconnect();
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(i));
        const auto removed = static_cast<std::int32_t>(i);
        const std::int32_t count = GetCount();
        if (removed == m_selected)
        {
            if (count == 0)
                m_selected = -1;
            else
                m_selected = removed < count - 1 ? removed + 1 : removed - 1;
        }
        else if (removed < m_selected)
        {
            // The selected member moved down with the others; its index follows it.
            --m_selected;
        }
    }
}

void ButtonGroup::Clear()
{
    for (const std::unique_ptr<ButtonGroupEntry>& entry : m_entries)
        entry->connection.disconnect();
    m_entries.clear();
    m_selected = -1;
    Detach();
    keyCode = -1;
}

void ButtonGroup::CheckIndex(std::int32_t index) const
{
    if (index < 0 || index >= GetCount())
        throw CExRadioButtonGroupOOR(GetCount(), index);
}

void ButtonGroup::Select(std::int32_t index)
{
    if (index >= GetCount())
        throw CExRadioButtonGroupOOR(GetCount(), index);
    SetPressed(GetButton(m_selected), false);
    if (index < 0)
    {
        m_selected = -1;
        return;
    }
    SetPressed(GetButton(index), true);
    m_selected = index;
}

CButton* ButtonGroup::GetButton(std::int32_t index) const
{
    return index >= 0 && index < GetCount() ? m_entries[static_cast<std::size_t>(index)]->button : nullptr;
}

void ButtonGroup::SetValue(std::int32_t index, std::int32_t value)
{
    CheckIndex(index);
    m_entries[static_cast<std::size_t>(index)]->value = value;
}

std::int32_t ButtonGroup::GetValue(std::int32_t index) const
{
    CheckIndex(index);
    return m_entries[static_cast<std::size_t>(index)]->value;
}

std::int32_t ButtonGroup::FindValue(std::int32_t value) const
{
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i]->value == value)
            return static_cast<std::int32_t>(i);
    return -1;
}

std::int32_t ButtonGroup::IndexOf(const CButton* button) const
{
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i]->button == button)
            return static_cast<std::int32_t>(i);
    return -1;
}

void ButtonGroup::OnToggled(bool checked, CButton* button)
{
    if (checked)
    {
        // The others are released in member order, the emission coming when the walk reaches the new member. Its
        // slots may destroy members or the group itself, so the walk goes by index over what is left.
        const std::shared_ptr<bool> alive = m_alive;
        bool reported = false;
        for (std::size_t i = 0; i < m_entries.size(); ++i)
        {
            CButton* member = m_entries[i]->button;
            if (member != button)
            {
                SetPressed(member, false);
                continue;
            }
            if (reported)
                continue;
            reported = true;
            m_selected = static_cast<std::int32_t>(i);
            selectionChanged.emit(m_selected);
            if (!*alive)
                return;
        }
        return;
    }
    if (allowDeselect)
    {
        for (const std::unique_ptr<ButtonGroupEntry>& entry : m_entries)
            SetPressed(entry->button, false);
        m_selected = -1;
        selectionChanged.emit(-1);
        return;
    }
    // A radio member stays pressed when it is clicked again.
    SetPressed(button, true);
}

bool ButtonGroup::FilterMessage(CObject* target, CMessage& message)
{
    if (message.GetType() == MSG_DESTROY)
    {
        for (const std::unique_ptr<ButtonGroupEntry>& entry : m_entries)
            if (static_cast<CObject*>(entry->button) == target)
            {
                RemoveButton(entry->button);
                break;
            }
    }
    else if (message.GetType() == MSG_KEYUP && keyCode != -1 &&
             static_cast<std::int32_t>(static_cast<CKeyMessage&>(message).GetKey()) == keyCode)
        SelectNextEnabled();
    return false;
}

void ButtonGroup::SelectNextEnabled()
{
    const std::int32_t count = GetCount();
    if (count == 0)
        return;
    // From the member after the selected one round to the one before it; with nothing selected from member 0.
    const std::int32_t first = m_selected >= 0 ? m_selected + 1 : 0;
    const std::int32_t tries = m_selected >= 0 ? count - 1 : count;
    for (std::int32_t k = 0; k < tries; ++k)
    {
        const std::int32_t candidate = (first + k) % count;
        const CButton* button = GetButton(candidate);
        if (!button || !button->IsEnabled())
            continue;
        Select(candidate);
        selectionChanged.emit(candidate);
        return;
    }
}
