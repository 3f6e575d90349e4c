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

// The goods-trade page: nineteen ware rows with the amounts of both columns, the average price, the ware icon
// and two arrows each, the amount step and two capacity texts. It never reads the world: the in-game controller
// fills the rows and turns each arrow's (row, step) into a trade.
class CWarenHandelScreen : public ScreenController
{
public:
    static constexpr std::int32_t RowCount = 19;
    static constexpr std::uint16_t RepeatDelay = 70;
    static constexpr std::uint16_t RepeatStartDelay = 250;
    static constexpr std::uint32_t IconTooltipBase = NTextIds::WareNames;

    // What a row keeps for display: the money shown while the pointer rests on an arrow, and the numbers on the
    // arrows.
    struct SRowValues
    {
        std::int32_t leftHover = 0, rightHover = 0;
        std::int32_t leftCaption = 0, rightCaption = 0;
    };

    explicit CWarenHandelScreen(int argument = 1);
    ~CWarenHandelScreen() override;

    // "scripts/WarenHandel_800x600.screen" under the parent; the stored mode applies once it is bound.
    void Init(NK2dLib::CDrawable* parent) override;
    void Close() override;
    // Never consumes: the pointer entering or leaving an arrow moves the money box's hover.
    bool FilterMessage(NK2dLib::CObject* target, NK2dLib::CMessage& message) override;

    // 0 town and convoy, 1 two convoys; before Init only stored.
    void SetMode(std::int32_t mode);
    std::int32_t GetMode() const { return m_mode; }
    void SetTitle(const std::u16string& title);
    // False, and nothing changed, for a row outside 0 to 18. Amounts and the average below 1 show no text.
    bool SetWareRow(std::int32_t row, std::int32_t leftAmount, std::int32_t rightAmount, std::int32_t leftCaption,
                    std::int32_t rightCaption, std::int32_t leftHover, std::int32_t rightHover, std::int32_t average,
                    std::uint32_t leftColour, std::uint32_t rightColour);
    // The row setters ignore a row outside 0 to 18.
    void SetRowButtonsEnabled(std::int32_t row, bool left, bool right);
    void ShowRowAverage(std::int32_t row, bool visible);
    void SetRowIconEnabled(std::int32_t row, bool enabled);
    void ShowRowAmounts(std::int32_t row, bool left, bool right);
    // Written and laid out only when the text differs.
    void SetCapacityText(const std::u16string& text);
    void SetAmountText(const std::u16string& text);
    // Any value is stored; 1, 10 and 100 also press their step button.
    void SetAmountStep(std::int32_t step);
    std::int32_t GetAmountStep() const { return m_step; }
    // Row -1: every row.
    void UpdateArrowCaptions(std::int32_t row);
    void UpdateHoverAmount();

    const SRowValues& GetRowValues(std::int32_t row) const { return m_rows.at(static_cast<std::size_t>(row)).values; }
    std::int32_t GetHoverColumn() const { return m_hoverColumn; }
    std::int32_t GetHoverRow() const { return m_hoverRow; }
    ButtonGroup& GetStepGroup() { return m_stepGroup; }

    // (row, step).
    SigC::Connection ConnectRightArrow(const SigC::Slot2<void, std::int32_t, std::int32_t>& slot);
    SigC::Connection ConnectLeftArrow(const SigC::Slot2<void, std::int32_t, std::int32_t>& slot);
    SigC::Connection ConnectStepChanged(const SigC::Slot1<void, std::int32_t>& slot);

    SigC::Signal2<void, std::int32_t, std::int32_t> RightArrowClicked;
    SigC::Signal2<void, std::int32_t, std::int32_t> LeftArrowClicked;
    SigC::Signal1<void, std::int32_t> StepChanged;

private:
    struct SRow
    {
        NK2dLib::CTextBox* leftAmount = nullptr;
        NK2dLib::CTextBox* rightAmount = nullptr;
        NK2dLib::CTextBox* average = nullptr;
        NK2dLib::CDrawable* disabledIcon = nullptr;
        NK2dLib::CDrawable* icon = nullptr;
        NK2dLib::CButton* leftArrow = nullptr;
        NK2dLib::CButton* rightArrow = nullptr;
        SRowValues values;
    };

    SRow* Row(std::int32_t row);
    void ApplyMode();
    void OnLeftArrow(std::int32_t row);
    void OnRightArrow(std::int32_t row);
    void OnStepButton(std::int32_t index);
    // The arrow of this row and column that the target is, or false.
    bool FindArrow(NK2dLib::CObject* target, std::int32_t& column, std::int32_t& row) const;
    void StopWatching();

    std::int32_t m_step = 1;
    std::int32_t m_mode = 0;
    std::array<NK2dLib::CButton*, 3> m_stepButtons{};
    ButtonGroup m_stepGroup;
    std::array<SRow, RowCount> m_rows{};
    NK2dLib::CTextBox* m_capacity = nullptr;
    NK2dLib::CTextBox* m_amount = nullptr;
    std::int32_t m_hoverColumn = -1;
    std::int32_t m_hoverRow = -1;
    bool m_watching = false;
};
