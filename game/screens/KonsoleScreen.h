#pragma once

#include "ScreenController.h"

#include <cstdint>
#include <string>
#include <vector>

namespace NK2dLib
{
class CEditBox;
class CTimerEntry;
} // namespace NK2dLib

// The console over the game: chat lines that go after their time or stay until the sticky ones are removed,
// and an input line. The in-game controller creates it with the views and keeps it hidden until it is shown.
// The input line is the layout's edit box when it has one; the line drawables come with the layout's line
// template, and until then the console keeps the lines it was given, each timed one on a timer of its own.
class CKonsoleScreen : public ScreenController
{
public:
    struct SLine
    {
        std::u16string text;
        // Milliseconds, 0 for none.
        std::uint16_t lifetime;
        bool sticky;
        NK2dLib::CTimerEntry* timer;
    };

    explicit CKonsoleScreen(int argument = 1);
    ~CKonsoleScreen() override;

    // "scripts/KONSOLE_800x600.screen" under the parent, with its edit box "S0000_Chat_Edit".
    void Init(NK2dLib::CDrawable* parent) override;
    // The lines and their timers go, then the screen.
    void Close() override;
    // A timed line whose time has run out goes.
    void OnTimer(NK2dLib::CTimerMessage& message) override;

    // The lifetime counts in its low 16 bits; a sticky line and a line of lifetime 0 have no timer.
    void AddLine(const std::u16string& text, std::uint32_t lifetime, bool sticky);
    void RemoveStickyLines();
    void RemoveTimedLines();
    const std::vector<SLine>& GetLines() const { return m_lines; }

    std::u16string GetEditText() const;
    void SetEditText(const std::u16string& text);
    // Gives the input line the keyboard focus.
    void FocusEdit();
    NK2dLib::CEditBox* GetEditBox() const { return m_edit; }

    // Shows or hides the screen; hidden, the input line has no focus.
    void SetVisible(bool visible);
    // Once a frame; the flag says whether the view is other than the town.
    void Update(bool outsideTown);
    bool IsOutsideTown() const { return m_outsideTown; }

    // Enter in the input line, and the console's own close.
    SigC::Signal_ enterPressed;
    SigC::Signal_ closed;

private:
    void KillLineTimers();

    std::vector<SLine> m_lines;
    NK2dLib::CEditBox* m_edit = nullptr;
    // The input line of a layout without an edit box.
    std::u16string m_input;
    bool m_outsideTown = false;
};
