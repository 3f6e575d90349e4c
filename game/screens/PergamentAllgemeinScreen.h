#pragma once

#include "ScreenController.h"
#include "ScreenRect.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace NK2dLib
{
class CButton;
class CDrawable;
class CTextBoxEx;
} // namespace NK2dLib
class CVideoPlaylist;

// The parchment, the game's message box: an optional headline, a text, up to two animated portraits and one of
// seven button rows (-1 none, 0 Ok, 1 Ok and Cancel, 2 Yes, 3 Yes and No, 4 to 6 one to three buttons with
// captions), each row a layout of its own loaded into the parchment. The parchment grows to fit its content.
// Every operation does nothing while its layout is not loaded. What it was given is kept for its opener's tests.
class CPergamentAllgemeinScreen : public ScreenController
{
public:
    static constexpr int RowCount = 7;
    // The row layouts by button mode.
    static const std::array<const char*, RowCount> RowLayouts;
    static constexpr std::int32_t MinimumHeight = 200;
    static constexpr std::int32_t PortraitHeight = 302;
    static constexpr std::int32_t Portrait2Height = 450;

    explicit CPergamentAllgemeinScreen(int argument = 1);
    ~CPergamentAllgemeinScreen() override;

    // "Pergament_Allgemein_800x600.screen" with the seven rows in it; only the Ok row is shown, though no mode
    // is chosen yet.
    void Init(NK2dLib::CDrawable* parent) override;
    void Close() override;

    void SetText(const std::u16string& text);
    NK2dLib::CTextBoxEx* GetTextBox() const { return m_text; }
    void SetHeadline(const std::u16string& headline);
    // Another mode shows its row in front and hides the others (all for -1); outside -1 to 6 the mode is only
    // stored. The buttons are placed again in any case.
    void SetButtonMode(std::int32_t mode);
    // -2 until a mode is chosen.
    std::int32_t GetButtonMode() const { return m_buttonMode; }
    // The row of a mode 0 to 6, null without it.
    NK2dLib::CDrawable* GetButtonRow(std::int32_t mode) const;
    // The first caption for the first buttons of the captioned rows, the second for their second buttons, the
    // third for the third; every state of a button shows it.
    void SetButtonCaptions(const std::u16string& first, const std::u16string& second, const std::u16string& third);
    void ShowPortrait(bool shown);
    void ShowPortrait2(bool shown);
    void ShowHeadline(bool shown);
    bool IsHeadlineShown() const;
    // Pairs 0 to 49; another number plays nothing.
    void SetPortraitVideo(std::int32_t pair);
    void SetPortrait2Video(std::int32_t pair);
    // The height for the content, at least the wanted one and 200, on a grid of 10.
    void SetHeight(std::int32_t wanted);
    // The current row to the background's foot, the text box to its text's height.
    void PlaceButtons();

    const std::u16string& GetText() const { return m_textKept; }
    const std::u16string& GetHeadline() const { return m_headlineKept; }
    const std::array<std::u16string, 3>& GetButtonCaptions() const { return m_captions; }
    bool IsPortraitShown() const { return m_portraitShown; }
    bool IsSecondPortraitShown() const { return m_portrait2Shown; }
    // -1 until a pair is played.
    std::int32_t GetPortrait() const { return m_portraitPair; }
    std::int32_t GetSecondPortrait() const { return m_portrait2Pair; }
    // The parchment's height; 0 until SetHeight.
    std::int32_t GetHeight() const { return m_height; }
    NK2dLib::CDrawable* GetBackground() const { return m_background; }
    NK2dLib::CDrawable* GetPalm() const { return m_palm; }
    NK2dLib::CDrawable* GetPalmRight() const { return m_palmRight; }
    NK2dLib::CDrawable* GetHeadlineBox() const { return m_headline; }
    CVideoPlaylist* GetPortrait1() const { return m_portrait1.get(); }
    CVideoPlaylist* GetPortrait2() const { return m_portrait2.get(); }
    const NK2dLib::CScreenRect& GetTextRect() const { return m_textRect; }
    const NK2dLib::CScreenRect& GetTextBigRect() const { return m_textBigRect; }

    SigC::Signal_ yesSignal;
    SigC::Signal_ noSignal;
    SigC::Signal_ okSignal;
    SigC::Signal_ cancelSignal;
    SigC::Signal_ button1Signal;
    SigC::Signal_ button2Signal;
    SigC::Signal_ button3Signal;

private:
    NK2dLib::CScreenRect Placement(const char* name) const;
    static void Place(NK2dLib::CDrawable* drawable, const NK2dLib::CScreenRect& rect);
    void PlaceTextBig();
    void LayOutText();
    static bool IsShown(const CVideoPlaylist* portrait);
    static void PlayPair(CVideoPlaylist* portrait, std::int32_t pair);

    NK2dLib::CDrawable* m_background = nullptr;
    NK2dLib::CDrawable* m_palm = nullptr;
    NK2dLib::CDrawable* m_palmRight = nullptr;
    NK2dLib::CTextBoxEx* m_text = nullptr;
    NK2dLib::CDrawable* m_headline = nullptr;
    std::unique_ptr<CVideoPlaylist> m_portrait1;
    std::unique_ptr<CVideoPlaylist> m_portrait2;
    NK2dLib::CDrawable* m_portrait1Frame = nullptr;
    NK2dLib::CDrawable* m_portrait2Frame = nullptr;
    NK2dLib::CScreenRect m_textRect;
    NK2dLib::CScreenRect m_textBigRect;
    NK2dLib::CScreenRect m_headlineRect;
    NK2dLib::CScreenRect m_headlineBigRect;
    std::array<NK2dLib::CDrawable*, RowCount> m_rows{};
    std::int32_t m_buttonMode = -2;
    std::u16string m_textKept;
    std::u16string m_headlineKept;
    std::array<std::u16string, 3> m_captions;
    bool m_portraitShown = true;
    bool m_portrait2Shown = true;
    std::int32_t m_portraitPair = -1;
    std::int32_t m_portrait2Pair = -1;
    std::int32_t m_height = 0;
};
