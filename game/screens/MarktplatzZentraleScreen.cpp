#include "MarktplatzZentraleScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Button.h"
#include "Drawable.h"

using namespace NK2dLib;

namespace
{
constexpr const char* kMarketLeave = "S0000_Marktplatz_Verlassen";
}

CMarktplatzZentraleScreen::CMarktplatzZentraleScreen(int) {}

void CMarktplatzZentraleScreen::Init(CDrawable* parent)
{
    if (!LoadScreen(parent, "Marktplatz_Zentrale_800x600.screen"))
        return;
    if (auto* leave = FindControl<CButton>(kMarketLeave))
        leave->ConnectClicked(leaveSignal.make_slot(), false);
}

void CMarktplatzZentraleScreen::ShowFestButton(bool shown)
{
    m_festShown = shown;
    if (!shown && m_selected == 0)
        m_selected = -1;
}

std::int32_t CMarktplatzZentraleScreen::AddMissionButton(const std::u16string& caption, std::uint16_t person)
{
    if (m_persons.size() >= MaxPersons)
        return -1;
    m_persons.push_back({caption, person});
    return static_cast<std::int32_t>(m_persons.size());
}

void CMarktplatzZentraleScreen::RemoveButton(std::int32_t index)
{
    if (index < 1 || index > static_cast<std::int32_t>(m_persons.size()))
        return;
    m_persons.erase(m_persons.begin() + (index - 1));
    if (m_selected == index)
        m_selected = -1;
    else if (m_selected > index)
        --m_selected;
}

std::int32_t CMarktplatzZentraleScreen::GetButtonValue(std::int32_t index) const
{
    if (index == 0)
        return m_festShown ? m_festPerson : NoValue;
    if (index < 1 || index > static_cast<std::int32_t>(m_persons.size()))
        return NoValue;
    return m_persons[static_cast<std::size_t>(index - 1)].person;
}

void CMarktplatzZentraleScreen::SelectButton(std::int32_t index)
{
    m_selected = GetButtonValue(index) == NoValue ? -1 : index;
}

void CMarktplatzZentraleScreen::ClickButton(std::int32_t index)
{
    const std::int32_t person = GetButtonValue(index);
    if (person == NoValue)
        return;
    m_selected = index;
    personButton.emit(static_cast<std::uint16_t>(person));
}

void CMarktplatzZentraleScreen::BringOwnToFront()
{
    ++m_fronts;
    if (GetScreen() == nullptr)
        return;
    if (CDrawable* leave = FindControl(kMarketLeave))
        leave->BringToFront();
}
