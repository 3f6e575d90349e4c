#include "PanelPairController.h"

#include "GKSExceptionIdxOOB.h"

#include <algorithm>

PanelPairController::PanelPairController(ScreenController* screen) : m_screen(screen) {}

std::int32_t PanelPairController::Find(bool ship, std::uint32_t value) const
{
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].ship == ship && m_entries[i].value == value)
            return static_cast<std::int32_t>(i);
    return -1;
}

void PanelPairController::AddShipEntry(std::uint32_t value, const std::vector<std::u16string>& texts)
{
    if (Find(true, value) < 0)
        m_entries.push_back({true, value, texts});
}

void PanelPairController::AddConvoyEntry(std::uint32_t value, const std::vector<std::u16string>& texts)
{
    if (Find(false, value) < 0)
        m_entries.push_back({false, value, texts});
}

void PanelPairController::UpdateConvoyEntry(std::uint32_t value, const std::vector<std::u16string>& texts)
{
    if (const std::int32_t i = Find(false, value); i >= 0)
        m_entries[static_cast<std::size_t>(i)].texts = texts;
}

void PanelPairController::Remove(bool ship, std::uint32_t value)
{
    const std::int32_t i = Find(ship, value);
    if (i < 0)
        return;
    m_entries.erase(m_entries.begin() + i);
    if (m_current == i)
        m_current = -1;
    else if (m_current > i)
        --m_current;
}

void PanelPairController::RemoveShipEntry(std::uint32_t value)
{
    Remove(true, value);
}

void PanelPairController::RemoveConvoyEntry(std::uint32_t value)
{
    Remove(false, value);
}

const PanelPairController::SEntry& PanelPairController::At(std::int32_t index) const
{
    if (index < 0 || index >= GetEntryCount())
        throw CGKSExceptionIdxOOB(GetEntryCount(), index);
    return m_entries[static_cast<std::size_t>(index)];
}

void PanelPairController::SelectIndex(std::int32_t index)
{
    At(index);
    m_current = index;
}

bool PanelPairController::SelectById(std::uint32_t ship)
{
    const std::int32_t i = Find(true, ship);
    if (i < 0)
        return false;
    m_current = i;
    return true;
}

bool PanelPairController::SelectByKey(std::uint32_t convoy)
{
    const std::int32_t i = Find(false, convoy);
    if (i < 0)
        return false;
    m_current = i;
    return true;
}

void PanelPairController::Next()
{
    if (m_current >= 0 && m_current + 1 < GetEntryCount())
        ++m_current;
}

void PanelPairController::Previous()
{
    if (m_current > 0)
        --m_current;
}

std::uint32_t PanelPairController::GetEntryValue(std::int32_t index) const
{
    return At(index).value;
}

bool PanelPairController::IsShipEntry(std::int32_t index) const
{
    return At(index).ship;
}

const PanelPairController::SEntry& PanelPairController::GetEntry(std::int32_t index) const
{
    return At(index);
}

void PanelPairController::SortEntries()
{
    const bool chosen = m_current >= 0;
    const SEntry current = chosen ? m_entries[static_cast<std::size_t>(m_current)] : SEntry{};
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const SEntry& a, const SEntry& b)
                     { return a.ship != b.ship ? a.ship : a.value < b.value; });
    if (chosen)
        m_current = Find(current.ship, current.value);
}
