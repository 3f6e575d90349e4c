#pragma once

#include "ScreenController.h"

#include <array>
#include <cstdint>
#include <string>

namespace NK2dLib
{
class CButton;
class CTextBox;
} // namespace NK2dLib

// The dialog before a sea battle: both parties with nation, name, ships and cannons, a headline, and the choice
// of fighting by hand, letting the battle be fought without the player or, where allowed, cancelling. It only
// reports which button was pressed; the two buttons of a pair are one choice in two places.
class CSeeschlachtBeginnScreen : public ScreenController
{
public:
    static constexpr const char* Layout = "scripts/SEESCHLACHT_BEGINN_800x600.screen";

    explicit CSeeschlachtBeginnScreen(int argument = 1);
    const std::string& GetClassName() const override;

    // Binds the layout's controls and offers cancel, manual 1 and automatic 1; nothing without the layout.
    void Init(NK2dLib::CDrawable* parent) override;
    void Close() override;

    // Side 0 the left party, 1 the right; nothing without the box.
    void SetNationText(std::int32_t side, const std::u16string& text);
    void SetNameText(std::int32_t side, const std::u16string& text);
    void SetShipsText(std::int32_t side, const std::u16string& text);
    void SetCannonsText(std::int32_t side, const std::u16string& text);
    void SetHeadline(const std::u16string& text);
    // 0 cancel, manual 1 and automatic 1; 1 manual 2 and automatic 2 only; another value changes nothing.
    void SetButtonMode(std::int32_t mode);

    SigC::Signal_ cancelClicked;
    SigC::Signal_ automaticClicked;
    SigC::Signal_ manualClicked;

private:
    enum ESideText : std::size_t
    {
        Nation,
        Name,
        Ships,
        Cannons,
    };
    void SetSideText(std::int32_t side, ESideText which, const std::u16string& text);

    std::array<std::array<NK2dLib::CTextBox*, 4>, 2> m_sides{};
    NK2dLib::CTextBox* m_headline = nullptr;
    NK2dLib::CButton* m_cancel = nullptr;
    std::array<NK2dLib::CButton*, 2> m_manual{};
    std::array<NK2dLib::CButton*, 2> m_automatic{};
};
