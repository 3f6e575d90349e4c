#pragma once

#include "ScreenController.h"

#include <array>
#include <cstdint>
#include <string>

// The dialog of a convoy's arrival at a town: the town's name and flag, a description, the strength ratio, a
// longer description of the town and up to three answer buttons in one row. The in-game controller fills it and
// adds the buttons; whoever asked the question connects them.
class CStadteingangScreen : public ScreenController
{
public:
    static constexpr std::int32_t kMaxButtons = 3;

    explicit CStadteingangScreen(int argument = 1);

    // "STADTEINGANG_800x600.screen" under the parent, its eight flags and three buttons hidden.
    void Init(NK2dLib::CDrawable* parent) override;
    void Close() override;

    // The next button with the caption in all its states, the row laid out anew across the screen; its index,
    // or -1 when three exist or the layout lacks the next one.
    std::int32_t AddButton(const std::u16string& caption);
    // Nothing for an index outside 0 to 2 or of a button never added.
    void ConnectButton(std::int32_t index, const SigC::Slot0<void>& slot);
    // The two flags of the nation 0 to 3; any other value hides all eight.
    void SetNation(std::int32_t nation);
    void SetTownName(const std::u16string& name);
    void SetDescription(const std::u16string& description, const std::u16string& ratio);
    void SetTownDescription(const std::u16string& text);

    std::int32_t GetButtonCount() const { return m_buttonCount; }
    NK2dLib::CDrawable* GetButton(std::int32_t index) const
    {
        return index >= 0 && index < kMaxButtons ? m_buttons[static_cast<std::size_t>(index)] : nullptr;
    }

private:
    std::array<NK2dLib::CDrawable*, kMaxButtons> m_buttons{};
    std::array<SigC::Signal_, kMaxButtons> m_buttonSignals;
    std::int32_t m_buttonCount = 0;
};
