#pragma once

#include "TemplateZentraleScreen.h"

#include <cstdint>
#include <string>
#include <vector>

// The tavern centre: the dice button (id 99, before the persons) and one button per guest, at most three, whose
// id is the person's index. Selecting the dice button raises the dice signal, a person's the person signal.
class CKneipeZentraleScreen : public CTemplateZentraleScreen
{
public:
    static constexpr std::uint32_t DiceButton = 99;
    static constexpr std::uint32_t DiceCaption = 5567;
    static constexpr std::size_t MaxPersons = 3;

    explicit CKneipeZentraleScreen(int argument = 1);

    // The dice button stands first.
    void AddDiceButton();
    void RemoveDiceButton();
    bool HasDiceButton() const { return HasButton(DiceButton); }
    // False, and nothing added, past three guests or for a guest already shown.
    bool AddPersonButton(std::uint16_t person, const std::u16string& caption);
    void RemovePersonButton(std::uint16_t person);
    // The persons' ids in their order.
    std::vector<std::uint16_t> GetPersonButtons() const;

    SigC::Signal1<void, std::uint16_t> personChosen;
    SigC::Signal_ diceSignal;

protected:
    void OnSelected(std::uint32_t id) override;
};
