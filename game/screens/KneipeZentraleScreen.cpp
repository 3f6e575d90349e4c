/*
 * Keeps a capped list of entry ids beside the buttons of the building centre. The base class
 * reports a selected id to OnSelection, which emits DiceSelected or EntrySelected.
 */
#include "KneipeZentraleScreen.h"

#include "LibraryGlobals.h"

#include <algorithm>

using namespace NK2dLib;

CKneipeZentraleScreen::CKneipeZentraleScreen(int argument) : CTemplateZentraleScreen(argument) {}

void CKneipeZentraleScreen::Init(CDrawable*)
{
    CTemplateZentraleScreen::Init(nullptr);
    ConnectLeave(Leave.make_slot());
    ConnectSelectionChanged(SigC::slot(*this, &CKneipeZentraleScreen::OnSelection));
}

void CKneipeZentraleScreen::Close()
{
    CTemplateZentraleScreen::Close();
}

// A duplicate id is not filtered out and takes up another of the places.
void CKneipeZentraleScreen::AddEntry(std::int32_t id, const std::u16string& caption)
{
    if (m_entryIds.size() >= MaxEntries)
        return;
    AddButton(id, caption, PersonSymbol, -1);
    m_entryIds.push_back(id);
}

// Erases the first match in the list; an id that is not listed leaves the list as it is.
void CKneipeZentraleScreen::RemoveEntry(std::int32_t id)
{
    RemoveButton(id);
    if (const auto found = std::find(m_entryIds.begin(), m_entryIds.end(), id); found != m_entryIds.end())
        m_entryIds.erase(found);
}

std::int32_t CKneipeZentraleScreen::GetEntryId(std::int32_t index) const
{
    if (index < 0 || index >= GetEntryCount())
        return -1;
    return m_entryIds[static_cast<std::size_t>(index)];
}

void CKneipeZentraleScreen::ShowDiceButton(bool shown)
{
    if (shown)
        AddButton(DiceButton, g_pApplication ? g_pApplication->GetString(DiceCaption) : std::u16string(), DiceSymbol,
                  -1);
    else
        RemoveButton(DiceButton);
}

// The dice button's id is tested first, so an entry must not use 99.
void CKneipeZentraleScreen::OnSelection(std::int32_t id)
{
    if (id == DiceButton)
        DiceSelected.emit();
    else
        EntrySelected.emit(id);
}
