#pragma once

#include "ButtonGroup.h"
#include "ScreenController.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace NK2dLib
{
class CButton;
class CStatic;
class CTextBox;
} // namespace NK2dLib

// The market's mission goods: up to four rows, one a ware of the mission, each cloned from a row template below
// the last from y = 200 and holding one arrow, the ware's icon and three amounts; the deadline and the amount
// step. In its message mode the rows give way to a message and an OK button.
class CMarktplatzWarenScreen : public ScreenController
{
public:
    static constexpr std::int32_t MaxRows = 4;
    static constexpr std::int32_t FirstRowY = 200;
    static constexpr std::int32_t WareCount = 30;
    static constexpr std::uint16_t RepeatDelay = 70;
    static constexpr const char* RowTemplate = "scripts/Marktplatz_Waren_Zeile_800x600.screen";

    explicit CMarktplatzWarenScreen(int argument = 1);
    ~CMarktplatzWarenScreen() override;

    // "scripts/Marktplatz_Waren_800x600.screen" and the row template; nothing bound when the screen does not load.
    void Init(NK2dLib::CDrawable* parent) override;
    // The template goes, then the screen with its rows.
    void Close() override;

    // The mode again, no rows (those made so far are destroyed) and step 1.
    void Reset();
    // The new row's number, or -1 (nothing added) with four rows or a ware outside 0 to 29. The direction flag
    // keeps the left arrow, else the right one.
    std::int32_t AddMissionWare(std::int32_t ware, bool direction, bool enabled, const std::u16string& left,
                                const std::u16string& right, const std::u16string& remaining);
    // Nothing for a row not made yet.
    void SetRowState(std::int32_t row, bool enabled, const std::u16string& left, const std::u16string& right,
                     const std::u16string& remaining);
    void SetWareState(std::int32_t ware, bool enabled, const std::u16string& left, const std::u16string& right,
                      const std::u16string& remaining);
    void SetTitle(const std::u16string& text);
    void SetDeadline(const std::u16string& text);
    // 0 the rows, 1 the message.
    void SetMode(std::int32_t mode);
    std::int32_t GetMode() const { return m_mode; }
    // 1, 10 and 100 are stored and shown pressed; any other value stores nothing.
    void SetAmountStep(std::int32_t step);
    std::int32_t GetAmountStep() const { return m_step; }
    std::int32_t GetRowCount() const { return m_rowCount; }
    // The ware a row shows, -1 for a row not made.
    std::int32_t GetRowWare(std::int32_t row) const;
    const std::vector<NK2dLib::CDrawable*>& GetRowDrawables() const { return m_rowDrawables; }

    // A goods row 0 to 19 is its ware; -1 outside.
    static std::int32_t WareOfRow(std::int32_t row);
    // The extra rows 0 to 3 are the wares 26 to 29; -1 outside.
    static std::int32_t ExtraWareOfRow(std::int32_t row);
    // The icon animation's frame of a ware 0 to 29, -1 outside.
    static std::int32_t IconFrame(std::int32_t ware, bool enabled);

    // (direction flag, ware).
    SigC::Signal2<void, std::uint8_t, std::int32_t> ArrowClicked;
    SigC::Signal1<void, std::int32_t> StepChanged;
    SigC::Signal_ OkClicked;

private:
    struct SRow
    {
        NK2dLib::CTextBox* left = nullptr;
        NK2dLib::CTextBox* right = nullptr;
        NK2dLib::CTextBox* remaining = nullptr;
        NK2dLib::CStatic* icon = nullptr;
        NK2dLib::CButton* arrow = nullptr;
        std::int32_t ware = -1;
    };

    void OnArrow(std::uint8_t direction, std::int32_t row);
    void OnStepButton(std::int32_t index);
    void DestroyRows();

    NK2dLib::CDrawable* m_template = nullptr;
    NK2dLib::CTextBox* m_title = nullptr;
    NK2dLib::CTextBox* m_deadline = nullptr;
    std::array<NK2dLib::CButton*, 3> m_stepButtons{};
    ButtonGroup m_stepGroup;
    NK2dLib::CDrawable* m_convoyLabel = nullptr;
    NK2dLib::CDrawable* m_marketLabel = nullptr;
    std::int32_t m_step = -1;
    std::int32_t m_rowCount = 0;
    std::array<SRow, MaxRows> m_rows{};
    NK2dLib::CButton* m_ok = nullptr;
    NK2dLib::CDrawable* m_message = nullptr;
    std::int32_t m_mode = 0;
    std::vector<NK2dLib::CDrawable*> m_rowDrawables;
};
