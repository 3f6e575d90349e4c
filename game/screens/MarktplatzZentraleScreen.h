#pragma once

#include "ScreenController.h"

#include <cstdint>
#include <string>
#include <vector>

// The market-place centre: a group of buttons, the festival button first (index 0) and up to three person
// buttons after it (1 to 3), each carrying its person's index; choosing one raises the person signal with it.
class CMarktplatzZentraleScreen : public ScreenController
{
public:
    static constexpr std::size_t MaxPersons = 3;
    static constexpr std::int32_t NoValue = -1;

    struct SPersonButton
    {
        std::u16string caption;
        std::uint16_t person = 0xFFFF;
    };

    explicit CMarktplatzZentraleScreen(int argument = 1);

    // "Marktplatz_Zentrale_800x600.screen" under the parent; "S0000_Marktplatz_Verlassen" raises the leave
    // signal.
    void Init(NK2dLib::CDrawable* parent) override;

    void ShowFestButton(bool shown);
    bool IsFestButtonShown() const { return m_festShown; }
    void SetFirstButtonValue(std::uint16_t person) { m_festPerson = person; }
    std::uint16_t GetFirstButtonValue() const { return m_festPerson; }
    // The next person button's group index (1 to 3), -1 when all three are in use.
    std::int32_t AddMissionButton(const std::u16string& caption, std::uint16_t person);
    // Index 1 to 3; the buttons after it move up.
    void RemoveButton(std::int32_t index);
    std::size_t GetButtonCount() const { return m_persons.size(); }
    const std::vector<SPersonButton>& GetPersonButtons() const { return m_persons; }
    // The person of a button index (0 the festival's), -1 when it names none.
    std::int32_t GetButtonValue(std::int32_t index) const;
    // Selects without raising a signal.
    void SelectButton(std::int32_t index);
    std::int32_t GetSelectedIndex() const { return m_selected; }
    std::int32_t GetSelectedValue() const { return GetButtonValue(m_selected); }
    // A click: the button is selected and its person reported.
    void ClickButton(std::int32_t index);
    void BringOwnToFront();
    std::uint32_t GetFrontCount() const { return m_fronts; }

    SigC::Signal1<void, std::uint16_t> personButton;
    SigC::Signal_ leaveSignal;

private:
    bool m_festShown = false;
    std::uint16_t m_festPerson = 0xFFFF;
    std::vector<SPersonButton> m_persons;
    std::int32_t m_selected = -1;
    std::uint32_t m_fronts = 0;
};
