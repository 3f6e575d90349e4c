#pragma once

#include "ScreenController.h"

#include <cstdint>
#include <list>
#include <string>

namespace NK2dLib
{
class CEditBox;
class CTimerEntry;
} // namespace NK2dLib

// The input line of the console and the chat with the stack of lines above it. Each line is a copy of the line
// template "scripts/CHAT_ZEILE_800x600.screen" as wide as its text; it goes after its time, or stays until the
// sticky lines are removed. The in-game controller creates the console with the views, keeps it hidden until
// it is shown and adds the lines.
class CKonsoleScreen : public ScreenController
{
public:
    struct SLine
    {
        // None for a sticky line and for a line of duration 0.
        NK2dLib::CTimerEntry* timer = nullptr;
        // Null without a line template.
        NK2dLib::CDrawable* drawable = nullptr;
        std::uint8_t sticky = 0;
        std::u16string text;
        std::uint16_t duration = 0;
    };
    static constexpr const char* kLineTemplate = "scripts/CHAT_ZEILE_800x600.screen";
    static constexpr std::int32_t kSpacing = 2;
    // Pixels beside the measured text.
    static constexpr std::int32_t kLinePadding = 5;

    explicit CKonsoleScreen(int argument = 1);
    ~CKonsoleScreen() override;

    // "scripts/KONSOLE_800x600.screen" under the parent, its edit box "S0000_Chat_Edit" and the line template.
    void Init(NK2dLib::CDrawable* parent) override;
    void Close() override;
    // The line whose time has run out goes.
    void OnTimer(NK2dLib::CTimerMessage& message) override;
    // Another drawable than the input line taking the focus emits FocusLeft; nothing is consumed.
    bool FilterMessage(NK2dLib::CObject* target, NK2dLib::CMessage& message) override;

    // The duration counts in its low 16 bits; a sticky line and a line of duration 0 have no timer. A full stack
    // gives its oldest line that is not sticky away first.
    void AddLine(const std::u16string& text, std::uint32_t duration, bool sticky);
    void RemoveStickyLines();
    // The lines that wait for their time, as when the game stops or goes on.
    void RemoveTimedLines();
    void BringLinesToFront();
    void ShowLines(bool visible);
    // Most recent first.
    const std::list<SLine>& GetLines() const { return m_lines; }
    std::size_t GetLineCount() const { return m_lineCount; }
    std::size_t GetMaxLines() const { return m_maxLines; }

    std::u16string GetEditText() const;
    void SetEditText(const std::u16string& text);
    void FocusEdit();
    NK2dLib::CEditBox* GetEditBox() const { return m_edit; }

    // Shows or hides the screen and lays the lines out again; hidden, nothing has the focus.
    void SetVisible(bool visible);
    // Once a frame; the flag says whether the view is other than the town.
    void Update(bool outsideTown);
    bool IsOutsideTown() const { return m_outsideTown; }

    SigC::Signal_ EnterPressed;
    SigC::Signal_ FocusLeft;

private:
    void RemoveOldestLine();
    void LayoutLines();
    void DestroyLine(SLine& line);
    void DestroyLines();
    void StopFiltering();

    std::list<SLine> m_lines;
    std::size_t m_lineCount = 0;
    NK2dLib::CDrawable* m_template = nullptr;
    NK2dLib::CEditBox* m_edit = nullptr;
    NK2dLib::CApplication* m_filtered = nullptr;
    std::size_t m_maxLines = 6;
    std::int32_t m_spacing = kSpacing;
    bool m_newLinesVisible = true;
    bool m_filtering = false;
    bool m_outsideTown = false;
};
