#pragma once

#include "ScreenController.h"

#include <array>
#include <cstdint>
#include <string>

namespace NK2dLib
{
class CButton;
}

// The parchment, the game's message box: a text, a headline, two portrait frames and one of seven button rows
// (-1 none, 0 Ok, 1 Ok and Cancel, 2 Yes, 3 Yes and No, 4 to 6 one to three buttons with captions). Each row is a
// layout of its own loaded into the parchment; a left click on a button emits the signal of its kind, in
// whichever row it lies. The in-game controller keeps two of them, the event parchment and the general one. The
// parchment's own layout of text, headline and portraits comes with its controls; until then it keeps what it
// was given and shows the text and the headline in the layout's text drawables when there are some.
class CPergamentAllgemeinScreen : public ScreenController
{
public:
    static constexpr int RowCount = 7;
    // The row layouts by button mode.
    static const std::array<const char*, RowCount> RowLayouts;
    static constexpr int PortraitCount = 50;

    explicit CPergamentAllgemeinScreen(int argument = 1);

    // "Pergament_Allgemein_800x600.screen" under the parent, with the seven rows in it; the Ok row is the one
    // shown, though no mode is chosen yet.
    void Init(NK2dLib::CDrawable* parent) override;
    void Close() override;

    // Another mode shows its row in front and hides the others (all for -1); the mode it has changes nothing.
    void SetButtonMode(std::int32_t mode);
    // -2 until a mode is chosen.
    std::int32_t GetButtonMode() const { return m_buttonMode; }
    // The row of a mode 0 to 6, null without it.
    NK2dLib::CDrawable* GetButtonRow(std::int32_t mode) const;

    void SetText(const std::u16string& text);
    const std::u16string& GetText() const { return m_text; }
    void SetHeadline(const std::u16string& headline);
    const std::u16string& GetHeadline() const { return m_headline; }
    void ShowHeadline(bool shown);
    bool IsHeadlineShown() const { return m_headlineShown; }
    // The first caption for the first button of the captioned rows, the second for their second buttons, the
    // third for the third; every state of a button shows it.
    void SetButtonCaption(const std::array<std::u16string, 3>& captions);
    const std::array<std::u16string, 3>& GetButtonCaptions() const { return m_captions; }
    void ShowPortrait(bool shown);
    bool IsPortraitShown() const { return m_portraitShown; }
    void ShowSecondPortrait(bool shown);
    bool IsSecondPortraitShown() const { return m_secondPortraitShown; }
    // Portraits 0 to 49; another number changes nothing. -1 while none was chosen.
    void SetPortraitVideo(std::int32_t portrait);
    void SetPortrait2Video(std::int32_t portrait);
    std::int32_t GetPortrait() const { return m_portrait; }
    std::int32_t GetSecondPortrait() const { return m_secondPortrait; }
    // The height the parchment is laid out for; 0 until asked.
    void SetHeight(std::int32_t height);
    std::int32_t GetHeight() const { return m_height; }

    // What the buttons of each kind emit.
    SigC::Signal_ yesSignal;
    SigC::Signal_ noSignal;
    SigC::Signal_ okSignal;
    SigC::Signal_ cancelSignal;
    SigC::Signal_ button1Signal;
    SigC::Signal_ button2Signal;
    SigC::Signal_ button3Signal;

private:
    NK2dLib::CButton* FindButton(const char* name) const;

    std::array<NK2dLib::CDrawable*, RowCount> m_rows{};
    std::int32_t m_buttonMode = -2;
    std::u16string m_text;
    std::u16string m_headline;
    bool m_headlineShown = true;
    std::array<std::u16string, 3> m_captions;
    bool m_portraitShown = true;
    bool m_secondPortraitShown = true;
    std::int32_t m_portrait = -1;
    std::int32_t m_secondPortrait = -1;
    std::int32_t m_height = 0;
};
