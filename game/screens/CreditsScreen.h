#pragma once

#include "ScreenController.h"

#include <cstdint>

namespace NK2dLib
{
class CTextBox;
class CTimerEntry;
} // namespace NK2dLib
class CDynamicImg;
class CScrollObject;

// The credits (menu 8): a framed box fades in; the page of credit lines scrolls up through it, each line fading
// in at one edge and out at the other; when the page has passed, two logos and a text fade in, stay three
// seconds, fade out, and the page scrolls again, until the back button.
class CCreditsScreen : public ScreenController
{
public:
    ~CCreditsScreen() override;

    void OnTimer(NK2dLib::CTimerMessage& message) override;
    void Init(NK2dLib::CDrawable* parent) override;
    void Close() override;

    // The back button of the credits, shared with the new-game settings screens.
    void OnBack();
    // The scroller's moved signal: each line's alpha by its place in the box.
    void FadeLines();
    // The scroller's finished signal.
    void StartLogos();
    // The alpha of a line at y (height h) of the page of height P, at scroll position s of the range T.
    static std::uint8_t LineAlpha(std::int32_t y, std::int32_t h, std::int32_t s, std::int32_t pageHeight,
                                  std::int32_t range);

    CScrollObject* GetScroller() const { return m_scroller; }
    NK2dLib::CDrawable* GetPage() const { return m_page; }
    NK2dLib::CTextBox* GetBox() const { return m_box; }
    NK2dLib::CTimerEntry* GetBoxFadeTimer() const { return m_boxFadeTimer; }
    NK2dLib::CTimerEntry* GetLogoTimer() const { return m_logoTimer; }
    std::uint8_t GetBoxAlpha() const { return m_boxAlpha; }
    std::uint8_t GetAlpha() const { return m_alpha; }
    bool IsLogoFadingIn() const { return m_logoFadingIn; }
    std::int32_t GetPageHeight() const { return m_pageHeight; }
    std::int32_t GetRange() const { return m_range; }

private:
    void ApplyLogoAlpha();
    void ShowLogos(bool shown);
    void KillTimers();

    CScrollObject* m_scroller = nullptr;
    NK2dLib::CDrawable* m_page = nullptr;
    NK2dLib::CTimerEntry* m_boxFadeTimer = nullptr;
    NK2dLib::CTimerEntry* m_logoTimer = nullptr;
    std::uint8_t m_boxAlpha = 0;
    std::uint8_t m_alpha = 0;
    bool m_logoFadingIn = false;
    NK2dLib::CTextBox* m_box = nullptr;
    NK2dLib::CTextBox* m_logoText = nullptr;
    CDynamicImg* m_logo1 = nullptr;
    CDynamicImg* m_logo2 = nullptr;
    std::int32_t m_pageHeight = 0;
    std::int32_t m_range = 0;
};
