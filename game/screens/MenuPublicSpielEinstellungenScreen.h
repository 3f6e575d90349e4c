#pragma once

#include "ScreenController.h"
#include "ScreenPoint.h"

#include <array>
#include <cstdint>

namespace NK2dLib
{
class CListBox;
class CTextBoxEx;
} // namespace NK2dLib

// The first new-game screen (menu 4): one of four scenarios and one of four nations, each list with the rows the
// scenario file has not unlocked shown locked; for the pair the description, goal and difficulty. "EM_Weiter"
// stores the pair's scenario record in the game information block and leads to the player settings.
class CMenuPublicSpielEinstellungenScreen : public ScreenController
{
public:
    // The unlock level each nation needs in each scenario: the difficulty of the pair's scenario record.
    static std::array<std::array<std::int8_t, 4>, 4> nationUnlockLevels;
    // Once at program start, after the scenario records are set up.
    static void FillNationUnlockLevels();
    // The scenario record of the pair: four records a scenario, holding the nations 3, 0, 1, 2.
    static std::uint8_t RecordIndex(std::int32_t scenario, std::int32_t nation);

    void Init(NK2dLib::CDrawable* parent) override;

    void OnBack();
    void OnContinue();
    void OnScenarioClicked(std::int32_t row);
    void OnNationClicked(std::int32_t row);

    std::int32_t GetScenario() const { return m_scenario; }
    std::int32_t GetNation() const { return m_nation; }
    std::int32_t GetUnlockedScenarios() const { return m_unlockedScenarios; }
    std::int32_t GetUnlockLevel() const { return m_unlockLevel; }
    bool IsNationAvailable(std::int32_t nation) const;

private:
    void FillScenarioList();
    void FillNationList();
    void SelectScenario(std::int32_t scenario);
    void SelectNation(std::int32_t nation);
    void SelectFirstAvailableNation();
    void UpdateTexts();
    void UpdateContinueButton();
    // The row's one cell from the template row, with the text.
    static void SetRow(NK2dLib::CListBox* list, std::int32_t row, std::int32_t templateRow, std::uint32_t textId);
    static void PlayClick();

    std::int32_t m_scenario = -1;
    std::int32_t m_nation = -1;
    NK2dLib::CListBox* m_scenarioList = nullptr;
    NK2dLib::CListBox* m_nationList = nullptr;
    NK2dLib::CTextBoxEx* m_scenarioDescription = nullptr;
    NK2dLib::CTextBoxEx* m_goalText = nullptr;
    std::int32_t m_unlockedScenarios = 0;
    std::int32_t m_unlockLevel = 0;
};
