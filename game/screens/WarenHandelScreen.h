#pragma once

#include "ScreenController.h"

#include <array>
#include <cstdint>
#include <string>

// The goods-trade page: nineteen ware rows with the amounts and prices of both sides, their arrows, the amount
// step and two capacity texts. The rows are records of the screen that the in-game controller fills.
class CWarenHandelScreen : public ScreenController
{
public:
    static constexpr std::size_t RowCount = 19;
    static constexpr std::int32_t Everything = -1;

    struct SRow
    {
        std::int32_t left = 0, right = 0;
        std::int32_t saleUnit = 0, purchaseUnit = 0;
        std::int32_t saleTotal = 0, purchaseTotal = 0;
        std::int32_t average = 0;
        std::uint32_t colour = 0, secondColour = 0;
        bool amountsShown = false;
        bool fromRight = false, fromLeft = false;
        bool iconEnabled = false;
        bool averageShown = false;
        std::uint32_t fills = 0;
    };

    explicit CWarenHandelScreen(int argument = 1);

    // "Warenhandel_800x600.screen" under the parent.
    void Init(NK2dLib::CDrawable* parent) override;

    // 0 convoy with town, 1 convoy with convoy.
    void SetMode(std::int32_t mode) { m_mode = mode; }
    std::int32_t GetMode() const { return m_mode; }
    void SetCaption(const std::u16string& caption) { m_caption = caption; }
    const std::u16string& GetCaption() const { return m_caption; }
    // A row outside 0 to 18 changes nothing.
    void SetWareRow(std::int32_t row, std::int32_t left, std::int32_t right, std::int32_t saleUnit,
                    std::int32_t purchaseUnit, std::int32_t saleTotal, std::int32_t purchaseTotal,
                    std::int32_t average, std::uint32_t colour, std::uint32_t secondColour);
    void ShowRowAmounts(std::int32_t row, bool shown);
    // The arrows that take from the right column and from the left one (the sale and the purchase arrow with a
    // town).
    void SetRowButtonsEnabled(std::int32_t row, bool fromRight, bool fromLeft);
    void SetRowIconEnabled(std::int32_t row, bool on);
    void ShowRowAverage(std::int32_t row, bool shown);
    const SRow& GetRow(std::size_t row) const { return m_rows.at(row); }
    void SetCapacityText(const std::u16string& text) { m_capacity = text; }
    void SetSecondCapacityText(const std::u16string& text) { m_secondCapacity = text; }
    const std::u16string& GetCapacityText() const { return m_capacity; }
    const std::u16string& GetSecondCapacityText() const { return m_secondCapacity; }
    // 1, 10, 100 or Everything; another value changes nothing.
    void SetAmountStep(std::int32_t step);
    std::int32_t GetAmountStep() const { return m_step; }
    // The player's choice of step, told to the step signal.
    void ChooseAmountStep(std::int32_t step);

    SigC::Connection ConnectLeftToRight(const SigC::Slot2<void, std::int32_t, std::int32_t>& slot);
    SigC::Connection ConnectRightToLeft(const SigC::Slot2<void, std::int32_t, std::int32_t>& slot);
    SigC::Connection ConnectStepChanged(const SigC::Slot1<void, std::int32_t>& slot);
    // (ware, amount) of an arrow: the step held.
    void PressLeftToRight(std::int32_t ware) { m_leftToRight.emit(ware, m_step); }
    void PressRightToLeft(std::int32_t ware) { m_rightToLeft.emit(ware, m_step); }

private:
    SRow* Row(std::int32_t row);

    std::int32_t m_mode = 0;
    std::u16string m_caption;
    std::array<SRow, RowCount> m_rows{};
    std::u16string m_capacity, m_secondCapacity;
    std::int32_t m_step = 1;
    SigC::Signal2<void, std::int32_t, std::int32_t> m_leftToRight;
    SigC::Signal2<void, std::int32_t, std::int32_t> m_rightToLeft;
    SigC::Signal1<void, std::int32_t> m_stepChanged;
};
