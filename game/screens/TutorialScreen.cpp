#include "TutorialScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Button.h"
#include "Drawable.h"

CTutorialScreen::CTutorialScreen(int) {}

void CTutorialScreen::Init(NK2dLib::CDrawable* parent)
{
    if (!LoadScreen(parent, "TUTORIAL_800x600.screen"))
        return;
    if (auto* mute = dynamic_cast<NK2dLib::CButton*>(GetMuteButton()))
        mute->ConnectToggled(muteToggled.make_slot());
}
