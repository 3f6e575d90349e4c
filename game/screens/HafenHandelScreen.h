#pragma once

#include "ScreenController.h"

#include <array>
#include <cstdint>
#include <string>

// The cargo page: row 0 the crew, rows 1 to 6 the weapon kinds, row 7 the settlers, each with the stock of both
// columns, two prices, its two arrows and an enabled state; the headings, the crew row's note, two info texts and
// the amount step. The rows are records of the screen that the in-game controller fills.
class CHafenHandelScreen : public ScreenController
{
public:
    static constexpr std::size_t RowCount = 8;
    // The crew row's controls and the sailor fields, which the page hides after a battle.
    static const std::array<const char*, 8> CrewRowControls;

    // The extras are each column's second number: the minimum crew in the crew row of two convoys; the sale and
    // the purchase price per unit in the weapon rows with a town, and the settlers' price in the settlers row.
    struct SRow
    {
        std::int32_t left = 0, right = 0;
        std::int32_t leftExtra = 0, rightExtra = 0;
        bool amountsShown = false;
        bool toRight = false, toLeft = false;
        bool enabled = true;
        std::uint32_t fills = 0;
    };

    explicit CHafenHandelScreen(int argument = 1);

    // "Hafenhandel_800x600.screen" under the parent.
    void Init(NK2dLib::CDrawable* parent) override;

    // 0 two convoys, 1 convoy in town.
    void SetMode(std::int32_t mode) { m_mode = mode; }
    std::int32_t GetMode() const { return m_mode; }
    void SetHeadings(const std::u16string& left, const std::u16string& right);
    const std::u16string& GetLeftHeading() const { return m_leftHeading; }
    const std::u16string& GetRightHeading() const { return m_rightHeading; }
    // A row outside 0 to 7 changes nothing.
    void SetWareRow(std::int32_t row, std::int32_t left, std::int32_t right, std::int32_t leftExtra,
                    std::int32_t rightExtra);
    void ShowRowAmounts(std::int32_t row, bool shown);
    void SetRowTradeButtons(std::int32_t row, bool right, bool left);
    void EnableWareRow(std::int32_t row, bool on);
    const SRow& GetRow(std::size_t row) const { return m_rows.at(row); }
    void SetNoteText(const std::u16string& text) { m_note = text; }
    const std::u16string& GetNoteText() const { return m_note; }
    void SetInfoText(const std::u16string& text) { m_info = text; }
    void SetSecondInfoText(const std::u16string& text) { m_secondInfo = text; }
    const std::u16string& GetInfoText() const { return m_info; }
    const std::u16string& GetSecondInfoText() const { return m_secondInfo; }
    // The crew row's controls and the sailor fields go out of sight.
    void HideCrewRow();
    bool IsCrewRowHidden() const { return m_crewHidden; }
    // 1, 10 or 100; another value changes nothing.
    void SetAmountStep(std::int32_t step);
    std::int32_t GetAmountStep() const { return m_step; }
    void ChooseAmountStep(std::int32_t step);

    // The button index: 0 crew, 1 to 6 the weapon buttons, 7 settlers.
    SigC::Connection ConnectLeftButtons(const SigC::Slot1<void, std::int32_t>& slot);
    SigC::Connection ConnectRightButtons(const SigC::Slot1<void, std::int32_t>& slot);
    SigC::Connection ConnectStepChanged(const SigC::Slot1<void, std::int32_t>& slot);
    void PressLeft(std::int32_t button) { m_left.emit(button); }
    void PressRight(std::int32_t button) { m_right.emit(button); }

private:
    SRow* Row(std::int32_t row);

    std::int32_t m_mode = 0;
    std::u16string m_leftHeading, m_rightHeading;
    std::array<SRow, RowCount> m_rows{};
    std::u16string m_note, m_info, m_secondInfo;
    bool m_crewHidden = false;
    std::int32_t m_step = 1;
    SigC::Signal1<void, std::int32_t> m_left;
    SigC::Signal1<void, std::int32_t> m_right;
    SigC::Signal1<void, std::int32_t> m_stepChanged;
};
