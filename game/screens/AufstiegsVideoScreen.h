#pragma once

#include "ScreenController.h"

#include <string>

namespace NK2dLib
{
class CVideoQVM;
class CDrawable;
} // namespace NK2dLib

// The dialog of a video with a text: a promotion, a wedding or another event of the game. Its leave button
// emits Leave, the end of the video VideoFinished; the in-game controller closes it on either. Every operation
// does nothing while the layout lacks the video control or the text box; what it was given is kept for its
// opener's tests.
class CAufstiegsVideoScreen : public ScreenController
{
public:
    explicit CAufstiegsVideoScreen(int argument = 1);

    // "scripts/AUFSTIEGSVIDEO_800x600.screen" under the parent; nothing is bound when it does not load.
    void Init(NK2dLib::CDrawable* parent) override;
    // Forgets the controls, then closes.
    void Close() override;

    // Once from the first frame, without looping; an empty name plays nothing.
    void PlayVideo(const std::u16string& file);
    const std::u16string& GetVideoFile() const { return m_videoFile; }
    void SetText(const std::u16string& text);
    const std::u16string& GetText() const { return m_text; }
    // Both of the video control's automatic-size options at once.
    void SetVideoFlags(bool on);
    bool GetVideoFlags() const { return m_videoFlags; }

    SigC::Signal_ VideoFinished;
    SigC::Signal_ Leave;
    NK2dLib::CVideoQVM* GetVideo() const { return m_video; }

private:
    void OnVideoFinished(int timesPlayed);

    NK2dLib::CVideoQVM* m_video = nullptr;
    bool IsBound() const { return m_video && m_textBox; }

    NK2dLib::CDrawable* m_textBox = nullptr;
    std::u16string m_videoFile;
    std::u16string m_text;
    bool m_videoFlags = false;
};
