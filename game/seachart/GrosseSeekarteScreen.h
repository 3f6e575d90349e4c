#pragma once

#include "ScreenController.h"

// The large sea chart: the map with the towns, convoys, routes and sea signs the in-game controller keeps in step
// with the world. The controller switches its input and its scrolling off while one of its dialogs is open. The
// chart's drawables, markers and signs come with the chart itself; until then the screen holds its layout and
// its two flags.
class CGrosseSeekarteScreen : public ScreenController
{
public:
    explicit CGrosseSeekarteScreen(int argument = 1);

    // "Grosse_Seekarte_800x600.screen", created hidden.
    void Init(NK2dLib::CDrawable* parent) override;

    void SetInputEnabled(bool enabled) { m_input = enabled; }
    void SetScrollEnabled(bool enabled) { m_scroll = enabled; }
    bool IsInputEnabled() const { return m_input; }
    bool IsScrollEnabled() const { return m_scroll; }
    // Set while the right button is down on the chart; the selected convoy then shows its own colour.
    bool IsRightButtonDown() const { return m_rightButtonDown; }
    void SetRightButtonDown(bool down) { m_rightButtonDown = down; }

private:
    bool m_input = false;
    bool m_scroll = true;
    bool m_rightButtonDown = false;
};
