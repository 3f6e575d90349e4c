#pragma once

#include "ButtonGroup.h"
#include "ScreenController.h"
#include "TextIds.h"

#include <array>
#include <cstdint>
#include <string>

namespace NK2dLib
{
class CButton;
class CTextBox;
} // namespace NK2dLib

// The harbour-trade page: row 0 the crew, rows 1 to 6 the weapon kinds, row 7 the settlers, each with the texts
// of both columns and two trade buttons; the column titles, four info boxes and the amount step. It never reads
// the world; its row signals carry only the row, and the controller asks for the step when it acts.
class CHafenHandelScreen : public ScreenController
{
public:
    static constexpr std::int32_t RowCount = 8;
    static constexpr std::uint16_t RepeatDelay = 70;
    static constexpr std::uint16_t RepeatStartDelay = 250;
    static constexpr std::uint32_t OfferText = NTextIds::TradeSailorsOffered;
    // The crew row's controls and the sailor fields, which the page hides when two convoys exchange cargo.
    static const std::array<const char*, 8> CrewRowControls;

    explicit CHafenHandelScreen(int argument = 1);

    // "HafenHandel_800x600.screen" under the parent, in mode 1.
    void Init(NK2dLib::CDrawable* parent) override;

    // 0 two convoys, 1 and 2 a town and a convoy, 3 a town alone: the headers and the buttons' tooltips.
    void SetMode(std::int32_t mode);
    std::int32_t GetMode() const { return m_mode; }
    void SetColumnTitles(const std::u16string& left, const std::u16string& right);
    // Nothing for a row outside 0 to 7; row 0 also writes the town's offer of sailors.
    void SetWareRow(std::int32_t row, const std::u16string& leftAmount, const std::u16string& leftCaption,
                    const std::u16string& rightAmount, const std::u16string& rightCaption);
    void SetRowTradeButtons(std::int32_t row, bool left, bool right);
    // Neither does anything for rows 1 and 6, outside 0 to 7, before Init, or for row 0 in mode 0.
    void ShowRowAmounts(std::int32_t row, bool left, bool right);
    void EnableWareRow(std::int32_t row, bool enabled);
    void SetSailorsAvailableText(const std::u16string& text);
    void SetInfoText(const std::u16string& text);
    void SetMaxCannonsText(const std::u16string& text);
    void HideCrewRow();
    // Any value is stored; 1, 10 and 100 also press their step button.
    void SetAmountStep(std::int32_t step);
    std::int32_t GetAmountStep() const { return m_step; }
    ButtonGroup& GetStepGroup() { return m_stepGroup; }

    SigC::Connection ConnectStepChanged(const SigC::Slot1<void, std::int32_t>& slot);
    // The row.
    SigC::Connection ConnectLeftClicked(const SigC::Slot1<void, std::int32_t>& slot);
    SigC::Connection ConnectRightClicked(const SigC::Slot1<void, std::int32_t>& slot);

    SigC::Signal1<void, std::int32_t> StepChanged;
    SigC::Signal1<void, std::int32_t> LeftClicked;
    SigC::Signal1<void, std::int32_t> RightClicked;

private:
    struct SRow
    {
        NK2dLib::CTextBox* leftAmount = nullptr;
        NK2dLib::CTextBox* rightAmount = nullptr;
        NK2dLib::CButton* leftButton = nullptr;
        NK2dLib::CButton* rightButton = nullptr;
    };

    // Whether ShowRowAmounts and EnableWareRow may touch the row.
    bool RowShowable(std::int32_t row) const;
    void OnTradeButton(bool right, std::int32_t row);
    void OnStepButton(std::int32_t index);

    std::array<SRow, RowCount> m_rows{};
    NK2dLib::CTextBox* m_sailorsAvailable = nullptr;
    // Plain or rich text boxes.
    NK2dLib::CDrawable* m_minimumCrew = nullptr;
    NK2dLib::CDrawable* m_maxCannons = nullptr;
    NK2dLib::CDrawable* m_offer = nullptr;
    std::array<NK2dLib::CButton*, 3> m_stepButtons{};
    ButtonGroup m_stepGroup;
    std::int32_t m_step = 1;
    std::int32_t m_mode = 1;
};
