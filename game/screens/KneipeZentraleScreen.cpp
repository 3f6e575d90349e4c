#include "KneipeZentraleScreen.h"

CKneipeZentraleScreen::CKneipeZentraleScreen(int argument) : CTemplateZentraleScreen(argument) {}

void CKneipeZentraleScreen::AddDiceButton()
{
    if (HasDiceButton())
        return;
    // In front of the guests, who keep their order.
    std::vector<SButton> guests(GetButtons().begin(), GetButtons().end());
    for (const SButton& guest : guests)
        RemoveButton(guest.id);
    AddButtonText(DiceButton, DiceCaption, 0);
    for (const SButton& guest : guests)
        AddButton(guest.id, guest.caption, guest.picture, guest.key);
}

void CKneipeZentraleScreen::RemoveDiceButton()
{
    RemoveButton(DiceButton);
}

bool CKneipeZentraleScreen::AddPersonButton(std::uint16_t person, const std::u16string& caption)
{
    if (person == DiceButton || HasButton(person) || GetPersonButtons().size() >= MaxPersons)
        return false;
    AddButton(person, caption, 0);
    return true;
}

void CKneipeZentraleScreen::RemovePersonButton(std::uint16_t person)
{
    if (person != DiceButton)
        RemoveButton(person);
}

std::vector<std::uint16_t> CKneipeZentraleScreen::GetPersonButtons() const
{
    std::vector<std::uint16_t> persons;
    for (const SButton& button : GetButtons())
        if (button.id != DiceButton)
            persons.push_back(static_cast<std::uint16_t>(button.id));
    return persons;
}

void CKneipeZentraleScreen::OnSelected(std::uint32_t id)
{
    CTemplateZentraleScreen::OnSelected(id);
    if (id == DiceButton)
        diceSignal.emit();
    else
        personChosen.emit(static_cast<std::uint16_t>(id));
}
