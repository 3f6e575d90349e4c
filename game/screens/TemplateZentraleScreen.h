#pragma once

#include "ButtonGroup.h"
#include "ScreenController.h"
#include "TextIds.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace NK2dLib
{
class CStatic;
}
class CCenterButton;

// One rail button of a building centre: the clone of the template with its id, its two signals and the
// opener's lookup value.
struct ZentraleButtonEntry
{
    CCenterButton* button = nullptr;
    std::int32_t id = -1;
    SigC::Signal_ clicked;
    SigC::Signal_ update;
    std::int32_t value = -1;
};

// A building centre: a rail of symbol buttons cloned from the layout's template, one radio group, a leave
// button at the top of the rail, and the building's content as a sub-screen attached beside the rail.
class CTemplateZentraleScreen : public ScreenController
{
public:
    static constexpr std::int32_t SubScreenX = 58;
    static constexpr std::int32_t SubScreenY = 0;
    static constexpr std::int32_t LeaveSymbol = 10;
    static constexpr std::uint32_t LeaveTooltip = NTextIds::CentreLeaveTooltip;
    // The rail's height is 170 plus a whole number of steps of 7, plus 14.
    static constexpr std::int32_t RailBase = 170;
    static constexpr std::int32_t RailStep = 7;
    static constexpr std::int32_t RailFoot = 14;
    // From this many entries on the buttons overlap.
    static constexpr std::size_t OverlapFrom = 7;
    static constexpr std::int32_t OverlapGap = -4;

    explicit CTemplateZentraleScreen(int argument = 1);
    ~CTemplateZentraleScreen() override;

    // "templatezentrale_800x600.screen" under the parent; nothing is bound when it does not load.
    void Init(NK2dLib::CDrawable* parent) override;
    void Close() override;

    // False, and nothing changed, for a negative id, an id the centre holds, or a layout without its template.
    // A negative symbol leaves the button without one.
    bool AddButton(std::int32_t id, const std::u16string& tooltip, std::int32_t symbol, std::int32_t value);
    // The entry's former index, -1 without one.
    std::int32_t RemoveButton(std::int32_t id);
    std::int32_t FindButton(std::int32_t id) const;

    void ConnectButton(std::int32_t id, const SigC::Slot0<void>& slot);
    void ConnectButtonSecondary(std::int32_t id, const SigC::Slot0<void>& slot);
    void ConnectSelectionChanged(const SigC::Slot1<void, std::int32_t>& slot);
    void ConnectLeave(const SigC::Slot0<void>& slot);

    // -1 for an absent id or button, else SelectIndex's answer.
    std::int32_t SelectButton(std::int32_t id);
    bool SelectIndex(std::int32_t index);
    // The first entry of the value is selected and its clicked signal emitted once more.
    bool SelectByValue(std::int32_t value);
    // Every entry's update signal, in entry order.
    void Update();
    // The entries and the leave button.
    std::int32_t GetButtonCount() const { return static_cast<std::int32_t>(m_entries.size()) + 1; }

    // The sub-screen's drawable to (58, 0); the rail's buttons and last the leave button come to the front.
    void AttachSubScreen(ScreenController& subScreen);

    const std::vector<ZentraleButtonEntry*>& GetEntries() const { return m_entries; }
    const ButtonGroup& GetGroup() const { return m_group; }
    CCenterButton* GetTemplateButton() const { return m_templateButton; }
    CCenterButton* GetLeaveButton() const { return m_leaveButton; }
    NK2dLib::CStatic* GetRail() const { return m_rail; }

protected:
    // What a selection of the group raises; also run by SelectIndex.
    void OnGroupSelected(std::int32_t index);

private:
    void LayoutButtons();
    void RouteGroup();
    void DeleteEntry(std::size_t index);

    std::vector<ZentraleButtonEntry*> m_entries;
    ButtonGroup m_group;
    CCenterButton* m_templateButton = nullptr;
    CCenterButton* m_leaveButton = nullptr;
    SigC::Signal_ m_leaveSignal;
    SigC::Signal1<void, std::int32_t> m_selectionSignal;
    NK2dLib::CStatic* m_rail = nullptr;
    bool m_groupRouted = false;
    bool m_leaveRouted = false;
};
