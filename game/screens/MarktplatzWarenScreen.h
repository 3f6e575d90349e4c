#pragma once

#include "ScreenController.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The market's goods screen as a person's goods offer shows it: at most four rows ("MissionWare_0" to
// "MissionWare_3", one below the other from y = 200), each a ware of the screen (0 to 19, 26 to 29) with three
// texts and arrows that report the row, the amount step and the offer's end date.
class CMarktplatzWarenScreen : public ScreenController
{
public:
    static constexpr std::size_t MaxRows = 4;
    static constexpr std::int32_t FirstRowY = 200;
    static constexpr std::int32_t RowHeight = 40;

    struct SRow
    {
        std::uint32_t ware = 0;
        bool flag = false;
        bool active = false;
        std::array<std::u16string, 3> texts;
        std::uint32_t updates = 0;
    };

    explicit CMarktplatzWarenScreen(int argument = 1);

    // "Marktplatz_Waren_800x600.screen" under the parent.
    void Init(NK2dLib::CDrawable* parent) override;

    void ClearMissionRows();
    // The row's index, -1 past four rows.
    std::int32_t AddMissionRow(std::uint32_t ware, bool flag, bool active, const std::array<std::u16string, 3>& texts);
    // Nothing for a row that is not there.
    void UpdateMissionRow(std::size_t row, bool active, const std::array<std::u16string, 3>& texts);
    const std::vector<SRow>& GetRows() const { return m_rows; }
    // The screen's ware of a row, -1 for none.
    std::int32_t GetRowWare(std::size_t row) const;

    void SetDateText(const std::u16string& text) { m_date = text; }
    const std::u16string& GetDateText() const { return m_date; }
    void SetCaption(const std::u16string& text) { m_caption = text; }
    const std::u16string& GetCaption() const { return m_caption; }
    // 1, 10 or 100.
    void SetAmountStep(std::int32_t step);
    std::int32_t GetAmountStep() const { return m_step; }

    // (row, direction): an arrow of the row.
    SigC::Signal2<void, std::int32_t, std::int32_t> rowSignal;

private:
    std::vector<SRow> m_rows;
    std::u16string m_date;
    std::u16string m_caption;
    std::int32_t m_step = 1;
};
