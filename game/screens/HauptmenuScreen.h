#pragma once

#include "ScreenController.h"

// The title menu (menu 1): six text buttons that each set the navigator's next menu and close the title menu,
// the program's version line and two shaded side bars. Building it resets the session and starts the menu music.
class CHauptmenuScreen : public ScreenController
{
public:
    // The title face of the buttons: the TrueType face of the game's "fonts" folder.
    static constexpr const char* kTitleFace = "fonts\\DejaVuSans.ttf";

    void Init(NK2dLib::CDrawable* parent) override;

    // Shared with the options screen's load button.
    void OnLoad();
    void OnSinglePlayer();
    void OnOptions();
    void OnCredits();
    void OnHallOfFame();
    void OnQuit();

private:
    void Leave(std::int32_t menu);
};
