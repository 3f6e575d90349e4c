#pragma once

#include "ScreenController.h"

#include <cstdint>
#include <string>
#include <vector>

// The console over the game: chat lines that go after their time or stay until the sticky ones are removed,
// and an input line. The in-game controller creates it with the views and keeps it hidden until it is shown;
// the line drawables, their timers and the edit box come with the layout's controls, and until then the console
// keeps the lines it was given.
class CKonsoleScreen : public ScreenController
{
public:
    struct SLine
    {
        std::u16string text;
        // Milliseconds, 0 for none.
        std::uint16_t lifetime;
        bool sticky;
    };

    explicit CKonsoleScreen(int argument = 1);

    // "scripts/KONSOLE_800x600.screen" under the parent.
    void Init(NK2dLib::CDrawable* parent) override;

    // The lifetime counts in its low 16 bits.
    void AddLine(const std::u16string& text, std::uint32_t lifetime, bool sticky);
    void RemoveStickyLines();
    void RemoveTimedLines();
    const std::vector<SLine>& GetLines() const { return m_lines; }

    // Shows or hides the screen.
    void SetVisible(bool visible);
    // Once a frame; the flag says whether the view is other than the town.
    void Update(bool outsideTown);
    bool IsOutsideTown() const { return m_outsideTown; }

    // Enter in the input line, and the console's own close.
    SigC::Signal_ enterPressed;
    SigC::Signal_ closed;

private:
    std::vector<SLine> m_lines;
    bool m_outsideTown = false;
};
