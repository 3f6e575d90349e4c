#pragma once

#include "ScreenController.h"

#include <array>
#include <cstdint>
#include <string>

// The small menu of the current town over the view: its text, the player's standing as one of four icons and
// the button to the town gate. The in-game controller gives it the town before Init, connects the button and
// fills the rest; the menu shows them in the layout's controls when it has them and keeps what it was given in
// any case.
class CTopmenuStadtInfosScreen : public ScreenController
{
public:
    explicit CTopmenuStadtInfosScreen(int argument = 1);

    // "Topmenu_StadtInfos_800x600.screen" under the parent; the standing icons start hidden.
    void Init(NK2dLib::CDrawable* parent) override;
    // Forgets the controls, then closes.
    void Close() override;

    void SetTown(std::uint32_t town) { m_town = town; }
    std::uint32_t GetTown() const { return m_town; }

    SigC::Connection ConnectTownGate(const SigC::Slot0<void>& slot);

    void SetText(const std::u16string& text);
    const std::u16string& GetText() const { return m_text; }
    // Shows the icon of the level and hides the others; a level above 3 hides all four.
    void SetReputationLevel(std::uint8_t level);
    // 255 until the first level is given.
    std::uint8_t GetReputationLevel() const { return m_level; }

    // What the town-gate button emits.
    SigC::Signal_ townGateClicked;

private:
    std::uint32_t m_town = 0xFFFFF;
    NK2dLib::CDrawable* m_textBox = nullptr;
    std::array<NK2dLib::CDrawable*, 4> m_levelIcons{};
    std::u16string m_text;
    std::uint8_t m_level = 255;
};
