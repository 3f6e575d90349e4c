#pragma once

#include "ButtonGroup.h"
#include "MarktplatzZentraleBase.h"

#include <cstdint>
#include <string>
#include <vector>

class CCenterButton;

// The market-place centre: a rail of centre buttons, leave first, then the festival and up to three mission
// buttons. The festival is button 0 of the group and the mission buttons 1 to 3, each keeping a value that the
// selection reports.
class CMarktplatzZentraleScreen : public CMarktplatzZentraleBase
{
public:
    static constexpr std::int32_t MaxMissionButtons = 3;
    static constexpr std::int32_t NoValue = -1;
    static constexpr std::int32_t LeaveSymbol = 10;
    static constexpr std::int32_t FestivalSymbol = 1;
    static constexpr std::int32_t MissionSymbol = 15;

    explicit CMarktplatzZentraleScreen(int argument = 1);

    // "scripts/Marktplatz_Zentrale_800x600.screen" under the parent; nothing bound when it does not load.
    void Init(NK2dLib::CDrawable* parent) override;

    // The next mission button's index (1 to 3), or -1 before Init and while three exist.
    std::int32_t AddMissionButton(std::int32_t value, const std::u16string& tooltip);
    // The buttons after the one of the value take its place's contents one up; the last one is hidden.
    void RemoveMissionButton(std::int32_t value);
    void SetFirstButtonValue(std::int32_t value);
    bool HasValue(std::int32_t value) const;
    void AppendValues(std::vector<std::int32_t>& values) const;
    // 0 to 3 selects and reports the button's value; anything else changes nothing.
    void SelectIndex(std::int32_t index);
    std::int32_t GetSelectedValue() const;
    std::int32_t GetSelectedIndex() const { return m_group.GetSelected(); }
    std::int32_t GetButtonCount() const { return m_group.GetCount(); }
    void ShowFestButton(bool visible);
    ButtonGroup& GetGroup() { return m_group; }

    SigC::Signal_ Leave;
    SigC::Signal1<void, std::int32_t> SelectionChanged;

private:
    void BuildRail();
    void OnSelection(std::int32_t index);

    CCenterButton* m_festButton = nullptr;
    ButtonGroup m_group;
};
