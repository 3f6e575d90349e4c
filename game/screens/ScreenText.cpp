#include "ScreenText.h"

// The library's object base, through a header of its own folder: the sigc layer has an Object.h too.
#include "Application.h"
// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Drawable.h"
#include "MusicPlayer.h"
#include "TextBox.h"
#include "TextBoxEx.h"

void ShowScreenText(NK2dLib::CDrawable* drawable, const std::u16string& text)
{
    if (auto* box = dynamic_cast<NK2dLib::CTextBoxEx*>(drawable))
    {
        box->SetText(text);
        box->UpdateLayout();
    }
    else if (auto* plain = dynamic_cast<NK2dLib::CTextBox*>(drawable))
        plain->SetText(text);
}

void PlayMenuClick()
{
    if (!g_pMusicPlayer)
        return;
    try
    {
        g_pMusicPlayer->PlaySample(-1, "sfx\\clicks\\Soundbutton5.wav", 100, 64, false);
    }
    catch (...)
    {
    }
}
