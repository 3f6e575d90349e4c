#pragma once

#include "ScreenController.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A building centre: a column of buttons, each with an id, a caption and a picture, one of them selected, and a
// leave button; another dialog's screen shows as the centre's page beside the column. The buttons are records
// of the screen that its opener adds and connects; the layout gives the centre's frame and leave button.
class CTemplateZentraleScreen : public ScreenController
{
public:
    static constexpr std::int32_t NoKey = -1;
    static constexpr std::uint32_t NoButton = 0xFFFFFFFF;
    // Where an attached page stands inside the centre.
    static constexpr std::int32_t PageX = 58;
    static constexpr std::int32_t PageY = 0;

    struct SButton
    {
        std::uint32_t id = 0;
        std::u16string caption;
        std::int32_t picture = 0;
        std::int32_t key = NoKey;
    };

    explicit CTemplateZentraleScreen(int argument = 1);

    // "Template_Zentrale_800x600.screen" under the parent; its leave button "S0000_Zentrale_Verlassen" raises the
    // leave signal.
    void Init(NK2dLib::CDrawable* parent) override;

    // A second button of an id replaces the first in its place.
    void AddButton(std::uint32_t id, const std::u16string& caption, std::int32_t picture, std::int32_t key = NoKey);
    // The caption from the text table.
    void AddButtonText(std::uint32_t id, std::uint32_t textId, std::int32_t picture, std::int32_t key = NoKey);
    // The selection moves to nothing when the selected button goes.
    void RemoveButton(std::uint32_t id);
    bool HasButton(std::uint32_t id) const;
    const std::vector<SButton>& GetButtons() const { return m_buttons; }
    std::size_t GetButtonCount() const { return m_buttons.size(); }

    SigC::Connection ConnectButton(std::uint32_t id, const SigC::Slot0<void>& slot);
    SigC::Connection ConnectButtonSecondary(std::uint32_t id, const SigC::Slot0<void>& slot);
    SigC::Connection ConnectSelectionChanged(const SigC::Slot1<void, std::uint32_t>& slot);
    SigC::Connection ConnectLeave(const SigC::Slot0<void>& slot);

    // Selects the button and raises its signal and the selection signal; an id without a button does nothing.
    void SelectButton(std::uint32_t id);
    // The button at that place in the column; nothing beyond the last.
    void SelectIndex(std::size_t index);
    std::uint32_t GetSelectedId() const { return m_selected; }
    // The key's button is selected; false when no button has the key.
    bool PressKey(std::int32_t key);
    // The right mouse button on a button.
    void PressSecondary(std::uint32_t id);
    void Leave();

    // The page goes to its place inside the centre, and the centre's buttons come to the front.
    void AttachSubScreen(ScreenController& page);
    std::uint32_t GetAttachCount() const { return m_attached; }

protected:
    // What a selection raises besides the button's own signal.
    virtual void OnSelected(std::uint32_t id);
    void BringButtonsToFront();

private:
    std::vector<SButton> m_buttons;
    std::map<std::uint32_t, SigC::Signal_> m_signals;
    std::map<std::uint32_t, SigC::Signal_> m_secondary;
    SigC::Signal1<void, std::uint32_t> m_selectionChanged;
    SigC::Signal_ m_leave;
    std::uint32_t m_selected = NoButton;
    std::uint32_t m_attached = 0;
};
