#pragma once

#include "ScreenController.h"
#include "ScreenRect.h"

#include <cstdint>
#include <string>

namespace NK2dLib
{
class CButton;
class CDrawable;
class CTextBox;
class CTextBoxEx;
} // namespace NK2dLib

// The floating window through which the tutorial's mission program (program id 203) speaks to the player: its
// dialog text and caption, the previous, next and mute buttons, whose presses go to the program as mission
// events, and a caption bar by which the player drags it, never wholly off the display. The in-game controller
// makes, shows and deletes it and switches its buttons for the program.
class CTutorialScreen : public ScreenController
{
public:
    static constexpr std::uint16_t kTutorialProgram = 203;
    static constexpr std::uint16_t kNoInstance = 65535;
    // The window's part that stays on the display.
    static constexpr std::int32_t kKeep = 30;

    explicit CTutorialScreen(int argument = 1);
    ~CTutorialScreen() override;

    // "TUTORIAL_800x600.screen" under the parent, the tutorial's running instance and its texts.
    void Init(NK2dLib::CDrawable* parent) override;
    void Close() override;
    // The drag by the caption bar; never consumes.
    bool FilterMessage(NK2dLib::CObject* target, NK2dLib::CMessage& message) override;

    // The instance's body and caption once more; nothing without a running tutorial.
    void Refresh();
    void EnablePrevious(bool enabled);
    void EnableNext(bool enabled);
    void ShowMute(bool shown);
    void SetCaption(const std::u16string& text);
    void SetBody(const std::u16string& text);

    // Null without the control.
    NK2dLib::CButton* GetPrevButton() const { return m_prevButton; }
    NK2dLib::CButton* GetNextButton() const { return m_nextButton; }
    NK2dLib::CButton* GetMuteButton() const { return m_muteButton; }
    NK2dLib::CDrawable* GetDragBar() const { return m_dragBar; }
    std::uint16_t GetTutorialInstance() const { return m_tutorialInstance; }
    bool IsDragging() const { return m_dragging; }

    SigC::Signal_ prevSignal;
    SigC::Signal_ nextSignal;
    SigC::Signal1<void, bool> muteSignal;

private:
    void OnPrevious();
    void OnNext();
    void OnMute(bool checked);
    void SendButton(std::uint32_t code);
    void FindTutorialInstance();
    void MoveWindow(std::int32_t x, std::int32_t y);

    NK2dLib::CTextBox* m_bodyText = nullptr;
    NK2dLib::CTextBoxEx* m_captionText = nullptr;
    NK2dLib::CDrawable* m_stepText = nullptr;
    NK2dLib::CButton* m_prevButton = nullptr;
    NK2dLib::CButton* m_nextButton = nullptr;
    NK2dLib::CButton* m_muteButton = nullptr;
    NK2dLib::CDrawable* m_dragBar = nullptr;
    bool m_dragging = false;
    NK2dLib::CScreenPoint m_grabOffset;
    std::uint16_t m_tutorialInstance = kNoInstance;
    NK2dLib::CScreenRect m_keepArea;
};
