#pragma once

// The library's object base, through a header of its own folder: the sigc layer has an Object.h too.
#include "Application.h"
#include "ExRadioButtonGroupOOR.h"
#include "SigC.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace NK2dLib
{
class CButton;
}

// One member of a button group: the button (not owned), its toggled connection and the value the screen keeps
// with it.
struct ButtonGroupEntry
{
    NK2dLib::CButton* button = nullptr;
    SigC::Connection connection;
    std::int32_t value = 0;
};

// A radio group of buttons: at most one member is pressed, and a new selection by the player is reported with
// the member's index. It watches every message of the application, so that it forgets members that are
// destroyed and can cycle the selection with one key. Only check buttons change their look through the group;
// other members are counted, selected and reported alike.
class ButtonGroup : public NK2dLib::CObject
{
public:
    ButtonGroup();
    ~ButtonGroup() override;
    ButtonGroup(const ButtonGroup&) = delete;
    ButtonGroup& operator=(const ButtonGroup&) = delete;

    // Never consumes: members destroyed (17) are removed, a key up (8) of keyCode moves the selection on to the
    // next enabled member.
    bool FilterMessage(NK2dLib::CObject* target, NK2dLib::CMessage& message) override;

    // The new member's index, or -1 (and nothing added) for null; the selection stays as it is.
    std::int32_t AddButton(NK2dLib::CButton* button);
    // Every entry of the button; no look changes and nothing is emitted.
    void RemoveButton(NK2dLib::CButton* button);
    // Every member goes, nothing is selected, the key is forgotten and the group stops watching messages until
    // a button is added again.
    void Clear();
    std::int32_t GetCount() const { return static_cast<std::int32_t>(m_entries.size()); }
    // Without a signal. At or above the count throws CExRadioButtonGroupOOR; below 0 clears the selection.
    void Select(std::int32_t index);
    std::int32_t GetSelected() const { return m_selected; }
    // Null outside the members.
    NK2dLib::CButton* GetButton(std::int32_t index) const;
    // Outside the members both throw CExRadioButtonGroupOOR.
    void SetValue(std::int32_t index, std::int32_t value);
    std::int32_t GetValue(std::int32_t index) const;
    // The first member of that value or button, -1 without one.
    std::int32_t FindValue(std::int32_t value) const;
    std::int32_t IndexOf(const NK2dLib::CButton* button) const;

    // A newly selected member's index, or -1 when the player released the pressed one.
    SigC::Signal1<void, std::int32_t> selectionChanged;
    // The key that moves the selection on; -1 for none.
    std::int32_t keyCode = -1;
    // A click on the pressed member releases it.
    bool allowDeselect = false;

private:
    void OnToggled(bool checked, NK2dLib::CButton* button);
    void Attach();
    void Detach();
    void CheckIndex(std::int32_t index) const;
    void SelectNextEnabled();

    std::vector<std::unique_ptr<ButtonGroupEntry>> m_entries;
    std::int32_t m_selected = -1;
    // The application whose messages the group watches.
    NK2dLib::CObject* m_watched = nullptr;
    // Cleared by the destructor: a slot of the selection signal may delete the group while it walks its members.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
