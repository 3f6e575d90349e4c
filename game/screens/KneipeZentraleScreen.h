#pragma once

#include "TemplateZentraleScreen.h"
#include "TextIds.h"

#include <cstdint>
#include <string>
#include <vector>

// The tavern centre: a building centre with one button per person the player can talk to (at most three) and
// the dice-game button (id 99), which does not count among them.
class CKneipeZentraleScreen : public CTemplateZentraleScreen
{
public:
    static constexpr std::int32_t DiceButton = 99;
    static constexpr std::uint32_t DiceCaption = NTextIds::TavernDiceButton;
    static constexpr std::int32_t DiceSymbol = 4;
    static constexpr std::int32_t PersonSymbol = 15;
    static constexpr std::size_t MaxEntries = 3;

    explicit CKneipeZentraleScreen(int argument = 1);

    // Always a top-level screen, whatever parent is given.
    void Init(NK2dLib::CDrawable* parent) override;
    void Close() override;

    // Nothing while three entries exist; the id is listed even when the centre refuses its button.
    void AddEntry(std::int32_t id, const std::u16string& caption);
    void RemoveEntry(std::int32_t id);
    bool HasEntry(std::int32_t id) const { return FindButton(id) != -1; }
    std::int32_t GetEntryCount() const { return static_cast<std::int32_t>(m_entryIds.size()); }
    // -1 outside the list.
    std::int32_t GetEntryId(std::int32_t index) const;
    void ShowDiceButton(bool shown);

    SigC::Signal1<void, std::int32_t> EntrySelected;
    SigC::Signal_ Leave;
    SigC::Signal_ DiceSelected;

private:
    void OnSelection(std::int32_t id);

    std::vector<std::int32_t> m_entryIds;
};
