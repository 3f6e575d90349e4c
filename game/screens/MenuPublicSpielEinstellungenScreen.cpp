/*
 * Lets the player pair a scenario with a nation and stores the pair's record number for the new
 * game. Init reads the unlock progress, fills both lists and preselects a pair; clicks later take
 * the same path through SelectScenario and SelectNation, which repaint the rows and refresh the
 * texts. m_scenario and m_nation hold the choice, -1 meaning none, and decide whether the continue
 * button shows. nationUnlockLevels must be filled before Init, as it decides which nations are
 * locked. Both ways out set the navigator's next menu and then emit closed.
 */
#include "MenuPublicSpielEinstellungenScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Button.h"
#include "CInGameController.h"
#include "GameSetup.h"
#include "LibraryGlobals.h"
#include "ListBox.h"
#include "MenuNavigator.h"
#include "MusicPlayer.h"
#include "SaveGameInfo.h"
#include "ScenarioFile.h"
#include "ScreenText.h"
#include "TextBox.h"
#include "TextBoxEx.h"
#include "TextIds.h"

#include <string>

namespace
{
constexpr std::uint32_t kScenarioTextId = NTextIds::ScenarioNames;
constexpr std::uint32_t kNationTextId = NTextIds::NationNames;
constexpr std::uint32_t kDescriptionTextId = NTextIds::ScenarioDescriptions;
constexpr std::uint32_t kGoalTextId = NTextIds::ScenarioGoals;
// Each nation has four consecutive texts, one per scenario: nation 2 in scenario 3 reads
// NationParagraphs + 8 + 3.
constexpr std::uint32_t kNationParagraphIds[4] = {NTextIds::NationParagraphs, NTextIds::NationParagraphs + 4,
                                                  NTextIds::NationParagraphs + 8, NTextIds::NationParagraphs + 12};
// Indices into the list's template rows, so the layout has to keep its templates in this order.
constexpr std::int32_t kTemplateNormal = 0;
constexpr std::int32_t kTemplateSelected = 1;
constexpr std::int32_t kTemplateLocked = 2;

std::u16string SettingsText(std::uint32_t id)
{
    return NK2dLib::g_pApplication ? NK2dLib::g_pApplication->GetString(id) : std::u16string();
}

// Widening char by char works because the digits and a minus sign are plain ASCII.
std::u16string DecimalText(std::int32_t value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

MenuNavigator* SettingsNavigator()
{
    CInGameController* controller = CInGameController::Get();
    return controller ? controller->GetMenuNavigator() : nullptr;
}
} // namespace

// Until it is filled, each level is 0 and locks no nation for an unlock level of 0 or more.
std::array<std::array<std::int8_t, 4>, 4> CMenuPublicSpielEinstellungenScreen::nationUnlockLevels = {};

void CMenuPublicSpielEinstellungenScreen::FillNationUnlockLevels()
{
    for (std::int32_t s = 0; s < 4; ++s)
        for (std::int32_t n = 0; n < 4; ++n)
            nationUnlockLevels[static_cast<std::size_t>(s)][static_cast<std::size_t>(n)] =
                static_cast<std::int8_t>(GameSetupTable::Get(RecordIndex(s, n)).difficulty);
}

std::uint8_t CMenuPublicSpielEinstellungenScreen::RecordIndex(std::int32_t scenario, std::int32_t nation)
{
    // Nation 3 comes first in each block of four: scenario 2 with nation 3 gives 8 + 0 = 8, with
    // nation 0 gives 8 + 1 = 9. The mask keeps the table index in range, but the scenario is not
    // checked and must be 0 to 3.
    constexpr std::int32_t kPlaceOfNation[4] = {1, 2, 3, 0};
    return static_cast<std::uint8_t>(4 * scenario + kPlaceOfNation[nation & 3]);
}

bool CMenuPublicSpielEinstellungenScreen::IsNationAvailable(std::int32_t nation) const
{
    // Keeps the -1 of "none chosen" away from the array index. Below, an unlock level equal to the
    // needed one is enough.
    if (m_scenario < 0 || m_scenario > 3 || nation < 0 || nation > 3)
        return false;
    return m_unlockLevel >= nationUnlockLevels[static_cast<std::size_t>(m_scenario)][static_cast<std::size_t>(nation)];
}

void CMenuPublicSpielEinstellungenScreen::Init(NK2dLib::CDrawable* parent)
{
    if (!LoadScreen(parent, "MenuPublicSpielEinstellungen_800x600.screen"))
        return;
    // Both values are read before the lists are filled, since they decide which rows are locked.
    m_unlockedScenarios = ReadScenarioGroup();
    m_unlockLevel = ReadScenarioDifficulty();

    if (auto* back = FindControl<NK2dLib::CButton>("EM_Zurueck"))
        back->ConnectClicked(SigC::slot(*this, &CMenuPublicSpielEinstellungenScreen::OnBack), false);
    if (auto* next = FindControl<NK2dLib::CButton>("EM_Weiter"))
        next->ConnectClicked(SigC::slot(*this, &CMenuPublicSpielEinstellungenScreen::OnContinue), false);
    if (auto* inactive = FindControl<NK2dLib::CDrawable>("EM_WeiterDisabled"); inactive && inactive->IsEnabled())
        inactive->SetEnabled(false);

    m_scenarioDescription = FindControl<NK2dLib::CTextBoxEx>("EM_SzenarioDesc");
    m_scenarioList = FindControl<NK2dLib::CListBox>("EM_AvailSzenarios");
    // The list has one column, so the cell's y alone names the row.
    if (m_scenarioList)
        m_scenarioList->CellPressed.connect([this](const NK2dLib::CScreenPoint& cell) { OnScenarioClicked(cell.y); });
    m_nationList = FindControl<NK2dLib::CListBox>("EM_Nation");
    if (m_nationList)
        m_nationList->CellPressed.connect([this](const NK2dLib::CScreenPoint& cell) { OnNationClicked(cell.y); });
    m_goalText = FindControl<NK2dLib::CTextBoxEx>("EM_Spielziel");
    ShowScreenText(FindControl<NK2dLib::CDrawable>("EM_Schwierigkeitsgrad"), u"");
    ShowScreenText(m_goalText, u"");

    // With no scenario chosen, FillNationList uses the levels of scenario 0; SelectScenario fills
    // the list again for the real one.
    m_nation = -1;
    m_scenario = -1;
    FillScenarioList();
    FillNationList();
    // The nation of the stored record is a wish: SelectScenario keeps it if it is available there
    // and otherwise takes the first one that is.
    m_nation = GameSetupTable::Get(g_SaveGameInfo.setupRecord).nation;
    // Preselects the highest open scenario; a value of 5 is cut to 3, the last row.
    m_scenario = m_unlockedScenarios > 3 ? 3 : m_unlockedScenarios;
    SelectScenario(m_scenario);
    UpdateContinueButton();
}

void CMenuPublicSpielEinstellungenScreen::SetRow(NK2dLib::CListBox* list, std::int32_t row, std::int32_t templateRow,
                                                 std::uint32_t textId)
{
    // A missing list, row or template leaves the list as it is. The text is set after the entry
    // has been created from the template, as it belongs to the new entry.
    if (!list || row < 0 || row >= list->GetRowCount() ||
        templateRow >= static_cast<std::int32_t>(list->GetTemplates().size()))
        return;
    list->CreateEntryFromTemplate(templateRow, row, row, true);
    ShowScreenText(list->GetEntry(0, row), SettingsText(textId));
}

void CMenuPublicSpielEinstellungenScreen::FillScenarioList()
{
    if (!m_scenarioList)
        return;
    m_scenarioList->SetDimensions(1, 0, false);
    for (std::int32_t i = 0; i < 4; ++i)
    {
        m_scenarioList->AddRow(0);
        // m_unlockedScenarios is the highest open index, not a count: 0 opens scenario 0, and 2
        // opens scenarios 0 to 2.
        SetRow(m_scenarioList, i, i > m_unlockedScenarios ? kTemplateLocked : kTemplateNormal,
               kScenarioTextId + static_cast<std::uint32_t>(i));
    }
}

void CMenuPublicSpielEinstellungenScreen::FillNationList()
{
    if (!m_nationList)
        return;
    const std::size_t s = m_scenario >= 0 && m_scenario <= 3 ? static_cast<std::size_t>(m_scenario) : 0;
    m_nationList->SetDimensions(1, 0, false);
    for (std::int32_t n = 0; n < 4; ++n)
    {
        m_nationList->AddRow(0);
        SetRow(m_nationList, n,
               m_unlockLevel < nationUnlockLevels[s][static_cast<std::size_t>(n)] ? kTemplateLocked : kTemplateNormal,
               kNationTextId + static_cast<std::uint32_t>(n));
    }
}

void CMenuPublicSpielEinstellungenScreen::PlayClick()
{
    PlayMenuClick();
}

void CMenuPublicSpielEinstellungenScreen::OnScenarioClicked(std::int32_t row)
{
    // A click on the chosen row makes no sound and repaints nothing. A locked row does click, but
    // SelectScenario turns it down.
    if (row == m_scenario)
        return;
    PlayClick();
    SelectScenario(row);
}

void CMenuPublicSpielEinstellungenScreen::OnNationClicked(std::int32_t row)
{
    if (row == m_nation)
        return;
    PlayClick();
    SelectNation(row);
}

void CMenuPublicSpielEinstellungenScreen::SelectScenario(std::int32_t scenario)
{
    if (scenario < 0 || scenario > 3 || scenario > m_unlockedScenarios)
        return;
    // The old row is repainted while m_scenario still names it. The new value must then be in
    // place before FillNationList and IsNationAvailable, which both read it.
    if (m_scenario >= 0 && m_scenario <= 3)
        SetRow(m_scenarioList, m_scenario, kTemplateNormal, kScenarioTextId + static_cast<std::uint32_t>(m_scenario));
    m_scenario = scenario;
    SetRow(m_scenarioList, scenario, kTemplateSelected, kScenarioTextId + static_cast<std::uint32_t>(scenario));
    FillNationList();
    UpdateTexts();
    // SelectNation is called even when the nation stays the same, because the refilled list has
    // lost its selected row.
    if (m_nation >= 0 && m_nation <= 3 && IsNationAvailable(m_nation))
        SelectNation(m_nation);
    else
        SelectFirstAvailableNation();
    UpdateContinueButton();
}

void CMenuPublicSpielEinstellungenScreen::SelectFirstAvailableNation()
{
    for (std::int32_t n = 0; n < 4; ++n)
        if (IsNationAvailable(n))
        {
            SelectNation(n);
            return;
        }
    // No nation of the scenario is open: none stays chosen, so that no locked record can be stored.
    m_nation = -1;
    ShowScreenText(FindControl<NK2dLib::CDrawable>("EM_Schwierigkeitsgrad"), u"");
    ShowScreenText(m_scenarioDescription, u"");
    ShowScreenText(m_goalText, u"");
}

void CMenuPublicSpielEinstellungenScreen::SelectNation(std::int32_t nation)
{
    if (m_scenario < 0 || !IsNationAvailable(nation))
        return;
    // After a change of scenario the previous nation may be locked in the new one, so its row is
    // checked again instead of simply going back to normal.
    if (m_nation >= 0 && m_nation <= 3)
        SetRow(m_nationList, m_nation, IsNationAvailable(m_nation) ? kTemplateNormal : kTemplateLocked,
               kNationTextId + static_cast<std::uint32_t>(m_nation));
    m_nation = nation;
    SetRow(m_nationList, nation, kTemplateSelected, kNationTextId + static_cast<std::uint32_t>(nation));
    UpdateTexts();
    const std::int32_t level =
        nationUnlockLevels[static_cast<std::size_t>(m_scenario)][static_cast<std::size_t>(nation)];
    // The number shown is one above the level: level 2 gives its word and "(3)". A level outside 0
    // to 5 shows the number without a word.
    const std::u16string difficulty =
        level >= 0 && level <= 5 ? SettingsText(NTextIds::DifficultyLevels[level]) : std::u16string();
    ShowScreenText(FindControl<NK2dLib::CDrawable>("EM_Schwierigkeitsgrad"),
                   difficulty + u" (" + DecimalText(level + 1) + u")");
}

void CMenuPublicSpielEinstellungenScreen::UpdateTexts()
{
    if (m_nation < 0 || m_nation > 3 || m_scenario < 0 || m_scenario > 3 || !NK2dLib::g_pApplication)
        return;
    // The scenario picks the description and the nation picks the goal text. The strings are kept
    // in locals so that their c_str pointers stay valid during FormatString.
    const std::u16string paragraph =
        SettingsText(kNationParagraphIds[m_nation] + static_cast<std::uint32_t>(m_scenario));
    const std::u16string argument = u"<n><n>" + paragraph + u"<n><n>";
    ShowScreenText(m_scenarioDescription,
                   NK2dLib::g_pApplication->FormatString(kDescriptionTextId + static_cast<std::uint32_t>(m_scenario),
                                                         argument.c_str(), nullptr));
    const GameSetup& record = GameSetupTable::Get(RecordIndex(m_scenario, m_nation));
    const std::u16string first = DecimalText(record.targetTowns);
    const std::u16string second = DecimalText(record.years);
    ShowScreenText(m_goalText, NK2dLib::g_pApplication->FormatString(kGoalTextId + static_cast<std::uint32_t>(m_nation),
                                                                     first.c_str(), second.c_str(), nullptr));
}

// Nation clicks need no update here: m_nation is -1 only while the scenario has no available
// nation, and SelectNation then refuses the click.
void CMenuPublicSpielEinstellungenScreen::UpdateContinueButton()
{
    auto* next = FindControl<NK2dLib::CDrawable>("EM_Weiter");
    if (!next)
        return;
    const bool shown = m_scenario >= 0 && m_nation >= 0;
    if (next->IsVisible() != shown)
        next->SetVisible(shown);
}

void CMenuPublicSpielEinstellungenScreen::OnContinue()
{
    if (m_scenario < 0 || m_nation < 0)
        return;
    // The next menu and the record are set before EmitClosed, because the navigator's close
    // handler reads the next menu and deletes this screen; nothing may follow the signal.
    if (MenuNavigator* navigator = SettingsNavigator())
        navigator->SetNextMenu(5);
    g_SaveGameInfo.setupRecord = RecordIndex(m_scenario, m_nation);
    EmitClosed();
}

// The stored record is left alone, so the pair chosen here is dropped.
void CMenuPublicSpielEinstellungenScreen::OnBack()
{
    if (MenuNavigator* navigator = SettingsNavigator())
        navigator->SetNextMenu(1);
    EmitClosed();
}
