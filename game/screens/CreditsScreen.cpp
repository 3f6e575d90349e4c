/*
 * Plays the credits as a cycle that repeats until the screen closes. Init loads the layout and the
 * page of lines and starts a timer that fades the box in; the end of that fade starts the
 * scroller. While it moves, FadeLines sets the lines' transparency from their place; when it
 * finishes, StartLogos fades the logos and their text in, holds them and fades them out, and the
 * scroll starts again. Both fades count in m_alpha, which needs the box timer to be gone before
 * the scroll starts.
 */
#include "CreditsScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "LibraryGlobals.h"
#include "Button.h"
#include "CInGameController.h"
#include "DrawableFactory.h"
#include "DynamicImg.h"
#include "MenuNavigator.h"
#include "ScrollObject.h"
#include "TextBox.h"
#include "TimerManager.h"

#include <cstdlib>
#include <list>

namespace
{
constexpr std::uint32_t kFadeInterval = 7;
constexpr std::uint32_t kHoldInterval = 3000;

// Replaces the top byte and keeps the colour: 0xFF102030 with alpha 0x80 gives 0x80102030.
std::uint32_t WithAlpha(std::uint32_t colour, std::uint8_t alpha)
{
    return (colour & 0x00FFFFFFu) | static_cast<std::uint32_t>(alpha) << 24;
}

// Null without a timer manager. The screen then stays still, because the box timer's ticks are
// what start the scroll.
NK2dLib::CTimerEntry* AddCreditsTimer(NK2dLib::CObject* target, std::uint32_t interval)
{
    return NK2dLib::g_pTimerManager ? NK2dLib::g_pTimerManager->AddTimer(target, interval, true, false, 0xFFFFFFFFu)
                                    : nullptr;
}

// Takes the pointer by reference and clears it, so a second call does nothing and OnTimer no
// longer matches the dead entry.
void KillCreditsTimer(NK2dLib::CTimerEntry*& timer)
{
    if (timer && NK2dLib::g_pTimerManager)
        NK2dLib::g_pTimerManager->KillTimer(timer);
    timer = nullptr;
}
} // namespace

CCreditsScreen::~CCreditsScreen()
{
    KillTimers();
}

void CCreditsScreen::KillTimers()
{
    KillCreditsTimer(m_boxFadeTimer);
    KillCreditsTimer(m_logoTimer);
}

void CCreditsScreen::Close()
{
    // The timers go before the controls are forgotten. The destructor kills them again for a
    // screen destroyed without Close.
    KillTimers();
    m_scroller = nullptr;
    m_page = nullptr;
    m_box = nullptr;
    m_logoText = nullptr;
    m_logo1 = m_logo2 = nullptr;
    ScreenController::Close();
}

void CCreditsScreen::OnBack()
{
    CInGameController* controller = CInGameController::Get();
    // The next menu is set before the closed signal, so that its listeners find the choice already
    // made.
    if (MenuNavigator* navigator = controller ? controller->GetMenuNavigator() : nullptr)
        navigator->SetNextMenu(1);
    EmitClosed();
}

void CCreditsScreen::Init(NK2dLib::CDrawable* parent)
{
    NK2dLib::CDrawable* screen = LoadScreen(parent, "Credits_800x600.screen");
    if (!screen)
        return;
    if (auto* back = FindControl<NK2dLib::CButton>("CR_Zurueck"))
        back->ConnectClicked(SigC::slot(*this, &CCreditsScreen::OnBack), false);
    m_scroller = NK2dLib::g_pDrawableFactory
                     ? dynamic_cast<CScrollObject*>(
                           NK2dLib::g_pDrawableFactory->CreateDrawable("CScrollObject", "CreditsScroller", screen))
                     : nullptr;
    // The back button is already connected here, so the player can leave even without a scroller.
    if (!m_scroller)
        return;
    m_scroller->Create();
    // The page runs on below the box, where the back button must still take the player's click.
    if (auto* back = FindControl<NK2dLib::CButton>("CR_Zurueck"))
        back->BringToFront();
    m_page = NK2dLib::g_pDrawableFactory->LoadScreenFile("CREDITSCROLLER_800x600.screen", m_scroller);
    if (!m_page)
        m_page = NK2dLib::g_pDrawableFactory->LoadScreenFile("scripts/CREDITSCROLLER_800x600.screen", m_scroller);
    if (m_page)
        m_page->Create();

    m_logo1 = FindControl<CDynamicImg>("CRS_Image1");
    m_logo2 = FindControl<CDynamicImg>("CRS_Image2");
    m_logoText = FindControl<NK2dLib::CTextBox>("CRS_Text");
    const struct
    {
        CDynamicImg* image;
        const char* file;
    } logos[] = {{m_logo1, "images\\credits\\bink.vyr"}, {m_logo2, "images\\credits\\miles.vyr"}};
    for (const auto& logo : logos)
        if (logo.image)
        {
            logo.image->LoadImage(logo.file);
            logo.image->SetDisplayBox(NK2dLib::CScreenRect(0, 0, 100, 100));
        }
    ShowLogos(false);

    m_box = FindControl<NK2dLib::CTextBox>("CR_ScrollBox_New");
    // The alpha the layout gave the box is the goal of its fade, so it is read before the first
    // tick overwrites it.
    m_boxAlpha = m_box ? static_cast<std::uint8_t>(m_box->GetBackgroundColor() >> 24) : 0;
    m_alpha = 0;

    if (m_box && m_page)
    {
        // The rect is shifted by the box's position: left 0 and right 400 at x 50 become 50 and
        // 450.
        NK2dLib::CScreenRect box = m_box->GetRect();
        const NK2dLib::CScreenPoint at = m_box->GetPosition();
        box.left += at.x;
        box.right += at.x;
        box.top += at.y;
        box.bottom += at.y;
        m_scroller->SetRect(box);
        const NK2dLib::CScreenRect& page = m_page->GetRect();
        m_pageHeight = std::abs(page.bottom - page.top);
        // The travel takes the page from just outside one edge of the box to just past the other:
        // a box 400 high and a page of 1000 give 1400. The absolute values keep both heights
        // positive whichever way a rect runs.
        m_range = std::abs(box.bottom - box.top) + m_pageHeight;
        // The box in display coordinates, the page's parent subtracted.
        NK2dLib::CScreenPoint boxOnDisplay(0, 0);
        m_box->LocalToScreen(boxOnDisplay);
        NK2dLib::CScreenPoint parentOnDisplay(0, 0);
        if (auto* pageParent = dynamic_cast<NK2dLib::CDrawable*>(m_page->GetParent()))
            pageParent->LocalToScreen(parentOnDisplay);
        // The page starts one whole page height away from the box, so no line is inside it yet.
        // With the box and the page's parent both at (40, 100) on the display and a page of 1000,
        // the position is (10, -1000).
        m_page->SetPosition(boxOnDisplay.x + 10 - parentOnDisplay.x, boxOnDisplay.y - m_pageHeight - parentOnDisplay.y);
        m_scroller->CaptureItemPositions();
        m_scroller->SetScrollParams(CScrollObject::ORIENTATION_VERTICAL, m_range, m_range, 15, 1);
    }
    m_scroller->ConnectMoved(SigC::slot(*this, &CCreditsScreen::FadeLines));
    m_scroller->ConnectFinished(SigC::slot(*this, &CCreditsScreen::StartLogos));
    // The check keeps a repeated Init from running two fades at once.
    if (!m_boxFadeTimer)
        m_boxFadeTimer = AddCreditsTimer(this, kFadeInterval);
}

void CCreditsScreen::OnTimer(NK2dLib::CTimerMessage& message)
{
    NK2dLib::CTimerEntry* timer = message.GetTimer();
    if (!timer)
        return;
    if (timer == m_boxFadeTimer)
    {
        // The value is written before it is raised, so the first tick makes the box fully
        // transparent. A goal of 128 writes 0 to 127 and starts the scroll on the 128th tick;
        // without a box the first tick starts it.
        if (m_box)
            m_box->SetBackgroundColor(WithAlpha(m_box->GetBackgroundColor(), m_alpha));
        ++m_alpha;
        if (m_alpha >= m_boxAlpha)
        {
            KillCreditsTimer(m_boxFadeTimer);
            if (m_scroller)
                m_scroller->StartScroll(CScrollObject::MODE_UP);
        }
    }
    else if (timer == m_logoTimer)
    {
        if (m_logoFadingIn)
        {
            ++m_alpha;
            ApplyLogoAlpha();
            if (m_alpha > 254)
            {
                m_logoFadingIn = false;
                // The same timer now waits out the hold, and its next tick takes the fade-out path
                // below.
                NK2dLib::g_pTimerManager->ResetTimer(m_logoTimer, kHoldInterval, true, false, 0xFFFFFFFFu);
            }
            // Without this return each tick would raise the alpha and lower it again at once.
            return;
        }
        // Full alpha here means that the hold has just ended, so the timer goes back to the short
        // interval. This tick already lowers 255 to 254.
        if (m_alpha > 254)
            NK2dLib::g_pTimerManager->ResetTimer(m_logoTimer, kFadeInterval, true, false, 0xFFFFFFFFu);
        --m_alpha;
        ApplyLogoAlpha();
        if (m_alpha == 0)
        {
            KillCreditsTimer(m_logoTimer);
            ShowLogos(false);
            if (m_scroller)
            {
                // The scroll runs again from near the end of its range; its finish calls
                // StartLogos once more.
                m_scroller->JumpTo(m_range - 2);
                m_scroller->StartScroll(CScrollObject::MODE_UP);
            }
        }
    }
}

void CCreditsScreen::StartLogos()
{
    m_logoFadingIn = true;
    m_alpha = 0;
    // Applied before the logos are shown, or they would appear for a moment with their former
    // alpha.
    ApplyLogoAlpha();
    ShowLogos(true);
    // One logo timer at a time.
    KillCreditsTimer(m_logoTimer);
    m_logoTimer = AddCreditsTimer(this, kFadeInterval);
}

void CCreditsScreen::ShowLogos(bool shown)
{
    for (NK2dLib::CDrawable* drawable : {static_cast<NK2dLib::CDrawable*>(m_logoText),
                                         static_cast<NK2dLib::CDrawable*>(m_logo2),
                                         static_cast<NK2dLib::CDrawable*>(m_logo1)})
        if (drawable && drawable->IsVisible() != shown)
            drawable->SetVisible(shown);
}

void CCreditsScreen::ApplyLogoAlpha()
{
    if (m_logo1)
        m_logo1->SetAlpha(m_alpha);
    if (m_logo2)
        m_logo2->SetAlpha(m_alpha);
    if (m_logoText)
        m_logoText->SetTextColor(WithAlpha(m_logoText->GetTextColor(), m_alpha));
}

// Fades a line in over the first 100 units inside the box and out over the last 100; y + s -
// pageHeight is how far it has come in. With page height 1000, range 1400, y 200 and h 20,
// position 850 gives 50 and alpha 127, position 1000 gives 255, and position 1150 leaves 30 units
// and gives 76.
std::uint8_t CCreditsScreen::LineAlpha(std::int32_t y, std::int32_t h, std::int32_t s, std::int32_t pageHeight,
                                       std::int32_t range)
{
    if (y + s < pageHeight + 100)
    {
        std::int32_t d = y + s - pageHeight;
        // A line not yet in the box stays transparent. Unclamped, -1 would become -2 and wrap to
        // 254, almost opaque.
        if (d < 0)
            d = 0;
        return static_cast<std::uint8_t>(static_cast<std::int32_t>(static_cast<float>(d) * 2.55f));
    }
    if (s + y + h > range - 100)
    {
        std::int32_t o = s + y + h - (range - 100);
        // Past the end the factor stops at 0 instead of turning negative and wrapping in the same
        // way.
        if (o > 100)
            o = 100;
        return static_cast<std::uint8_t>(static_cast<std::int32_t>(static_cast<float>(100 - o) * 2.55f));
    }
    return 255;
}

// Runs on the scroller's moved signal and recomputes every line from the current position, so no
// fade state is kept per line and a jump needs no special care.
void CCreditsScreen::FadeLines()
{
    if (!m_page || !m_scroller)
        return;
    const std::int32_t s = m_scroller->GetPosition();
    const std::int32_t range = m_scroller->GetRange();
    const std::list<NK2dLib::CObject*>* children = m_page->GetChildren();
    if (!children)
        return;
    for (NK2dLib::CObject* child : *children)
    {
        auto* line = dynamic_cast<NK2dLib::CTextBox*>(child);
        // The exact name leaves out controls that derive from the text box but report a class of
        // their own.
        if (!line || line->IsDestroyed() || line->GetClassName() != "CTextBox")
            continue;
        const std::int32_t y = line->GetPosition().y;
        const std::int32_t h = line->GetRect().Height();
        line->SetTextColor(WithAlpha(line->GetTextColor(), LineAlpha(y, h, s, m_pageHeight, range)));
    }
}
