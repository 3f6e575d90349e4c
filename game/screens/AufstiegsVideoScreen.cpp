/*
 * Shows one video with a text in a dialog. Init binds the controls from the layout, and the
 * setters work only while both the video and the text box are bound, so calls before Init or after
 * Close are dropped. The leave click and the video's end go out as separate signals.
 */
#include "AufstiegsVideoScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Button.h"
#include "Drawable.h"
#include "LibraryGlobals.h"
#include "ScreenText.h"
#include "Text.h"
#include "VideoQVM.h"

using namespace NK2dLib;

CAufstiegsVideoScreen::CAufstiegsVideoScreen(int) {}

void CAufstiegsVideoScreen::Init(CDrawable* parent)
{
    if (!LoadScreen(parent, "scripts/AUFSTIEGSVIDEO_800x600.screen"))
        return;
    m_video = FindControl<CVideoQVM>("S0000_Aufstiegsvideo_Video");
    if (m_video)
        m_video->ConnectFinished(SigC::slot(*this, &CAufstiegsVideoScreen::OnVideoFinished));
    m_textBox = FindControl("S0000_Aufstiegsvideo_Text");
    // Wired straight to the signal, so leaving works even when the video or the text box is
    // missing.
    if (auto* leave = FindControl<CButton>("S0000_Aufstiegsvideo_Verlassen"))
        leave->ConnectClicked(Leave.make_slot(), false);
}

void CAufstiegsVideoScreen::Close()
{
    // With the pointers gone IsBound is false, so a late end of the video emits nothing.
    m_video = nullptr;
    m_textBox = nullptr;
    ScreenController::Close();
}

void CAufstiegsVideoScreen::PlayVideo(const std::u16string& file)
{
    if (!IsBound())
        return;
    // An empty name is kept too, but does not stop a video already playing.
    m_videoFile = file;
    if (file.empty())
        return;
    // Opening starts from the first frame.
    m_video->OpenVideo(NText::Utf16ToCp1252(file).c_str());
    m_video->Play(false);
}

void CAufstiegsVideoScreen::SetText(const std::u16string& text)
{
    if (!IsBound())
        return;
    m_text = text;
    ShowScreenText(m_textBox, text);
}

void CAufstiegsVideoScreen::SetVideoFlags(bool on)
{
    if (!IsBound())
        return;
    m_videoFlags = on;
    m_video->SetStretchHorizontal(on);
    m_video->SetStretchVertical(on);
}

void CAufstiegsVideoScreen::OnVideoFinished(int)
{
    if (IsBound())
        VideoFinished.emit();
}
