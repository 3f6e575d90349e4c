// The in-game controller's message filter: the game's keys and the few mouse events that reach the interface
// before their targets, and the screenshot.

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "CInGameController.h"
#include "Drawable.h"
#include "EngineState.h"
#include "Graphics.h"
#include "GrosseSeekarteScreen.h"
#include "NetGame.h"
#include "NotificationQueue.h"
#include "Paths.h"
#include "ScreenGrabber.h"
#include "SeaBattleScreen.h"
#include "TemplateZentraleScreen.h"
#include "Timer.h"
#include "TutorialScreen.h"
#include "platform/win32/window/Win32Window.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace
{
// The Windows virtual-key codes the window layer delivers.
constexpr std::uint32_t kKeyBackspace = 0x08;
constexpr std::uint32_t kKeyReturn = 0x0D;
constexpr std::uint32_t kKeyAlt = 0x12;
constexpr std::uint32_t kKeyPause = 0x13;
constexpr std::uint32_t kKeyEscape = 0x1B;
constexpr std::uint32_t kKeySpace = 0x20;
constexpr std::uint32_t kKeyPrintScreen = 0x2C;
constexpr std::uint32_t kKeyOne = 0x31;
constexpr std::uint32_t kKeyThree = 0x33;
constexpr std::uint32_t kKeyC = 0x43;
constexpr std::uint32_t kKeyL = 0x4C;
constexpr std::uint32_t kKeyM = 0x4D;
constexpr std::uint32_t kKeyNumpadPlus = 0x6B;
constexpr std::uint32_t kKeyNumpadMinus = 0x6D;
constexpr std::uint32_t kKeyF1 = 0x70;
constexpr std::uint32_t kKeyF2 = 0x71;
constexpr std::uint32_t kKeyF8 = 0x77;
// The mouse message's flag of the right button.
constexpr std::uint32_t kRightButton = 4;
constexpr unsigned kScreenshotQuality = 80;

bool KeyboardAltHeld()
{
    // The high bit of GetAsyncKeyState says the key is down at this moment. The low bit only hints
    // at an earlier press, so it is masked out.
    return (static_cast<std::uint16_t>(GetAsyncKeyState(static_cast<int>(kKeyAlt))) & 0x8000) != 0;
}

// Days from 1 January 1970 to the date of the proleptic Gregorian calendar.
std::int64_t DaysSince1970(std::int64_t year, std::int64_t month, std::int64_t day)
{
    // The year is counted from March, so January and February belong to the year before and a leap
    // day falls at the year's very end, where it shifts no later month.
    year -= month <= 2 ? 1 : 0;
    // Integer division rounds toward zero, so negative years are moved down by 399 first: year -1
    // becomes -400 / 400 = -1 and not 0, which keeps yearOfEra within 0 to 399.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    // March counts as month 0 and February as 11; (153 * m + 2) / 5 gives the days before month m.
    // January is m = 10: 1532 / 5 = 306 days after 1 March.
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era of 400 years has 146097 days, and 719468 moves the zero to 1970. For 1 January 1970
    // the year is 1969, era 4, yearOfEra 369, dayOfEra 135080: 584388 + 135080 - 719468 = 0.
    return era * 146097 + dayOfEra - 719468;
}
} // namespace

// Counts the seconds from 1970 on the local wall clock, with no time zone correction, so the
// result differs from UTC-based time by the local offset. It can repeat when the clock is set
// back, which ScreenshotName's numbering absorbs.
std::uint32_t CInGameController::CalendarSeconds()
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    const std::int64_t days = DaysSince1970(now.wYear, now.wMonth, now.wDay);
    const std::int64_t seconds = days * 86400 + now.wHour * 3600 + now.wMinute * 60 + now.wSecond;
    return static_cast<std::uint32_t>(seconds);
}

std::string CInGameController::ScreenshotName(std::uint32_t seconds)
{
    char stem[40];
    // The precision pads with zeros to twelve digits, so 86400 gives screen_dump_000000086400. A
    // 32-bit value has at most ten digits, so the stem is always 24 characters and fits the
    // buffer, and names sort by time.
    std::snprintf(stem, sizeof stem, "screen_dump_%.12u", seconds);
    std::string name = std::string(stem) + ".jpg";
    // Two screenshots within one second keep both: the later one takes the next free number.
    for (std::uint32_t n = 1; std::filesystem::exists(NWin32::ResolveDeletePath(name, NWin32::EFileKind::Kept)); ++n)
        name = std::string(stem) + "_" + std::to_string(n) + ".jpg";
    return name;
}

void CInGameController::TakeScreenshot()
{
    CGraphics* graphics = EngineState().graphics;
    NGantrova::IScreenGrabber* grabber = graphics ? graphics->ScreenGrabber() : nullptr;
    if (!grabber)
        return;
    const std::string name = ScreenshotName(CalendarSeconds());
    // The path's temporary string lives until the end of this statement, so the pointer is valid
    // throughout the SaveJpg call.
    grabber->SaveJpg(0, kScreenshotQuality, NWin32::ResolveWritePath(name, NWin32::EFileKind::Kept).string().c_str());
}

// Acts on a message according to its type and the current mode, and returns false on every path,
// also when it has done something.
bool CInGameController::FilterMessage(NK2dLib::CObject* target, NK2dLib::CMessage& message)
{
    switch (message.GetType())
    {
    case NK2dLib::MSG_KEYDOWN:
        if (auto* key = dynamic_cast<NK2dLib::CKeyMessage*>(&message))
            OnKeyPressed(key->GetKey());
        break;
    case NK2dLib::MSG_KEYUP:
        if (auto* key = dynamic_cast<NK2dLib::CKeyMessage*>(&message))
            OnKeyReleased(key->GetKey());
        break;
    case NK2dLib::MSG_BUTTONDOWN:
        // Only a press on the sea chart's own screen counts here, while a release hides the mini
        // selection wherever it lands.
        if (m_seaChart && target == m_seaChart->GetScreen() && m_mode == 0 && NoDialogOpen())
            m_seaChart->ShowMiniSelection(false);
        break;
    case NK2dLib::MSG_BUTTONUP:
        if (m_seaChart)
            m_seaChart->ShowMiniSelection(false);
        if (auto* mouse = dynamic_cast<NK2dLib::CMouseMessage*>(&message))
            if (m_mode != 4 && (mouse->GetButtons() & kRightButton) != 0 && !HasBlockingDialog())
                CloseTransientDialogs();
        break;
    case NK2dLib::MSG_MOUSEMOVE:
        if (auto* mouse = dynamic_cast<NK2dLib::CMouseMessage*>(&message))
            if (NoDialogOpen() && m_mode == 0 && m_seaChart)
                m_seaChart->Hover(mouse->GetX(), mouse->GetY());
        break;
    case NK2dLib::MSG_MOUSEWHEEL:
        if (auto* mouse = dynamic_cast<NK2dLib::CMouseMessage*>(&message))
            if (NoDialogOpen() && m_mode == 2 && m_seaBattle)
                m_seaBattle->ZoomStep(mouse->GetWheel());
        break;
    case NK2dLib::MSG_CREATE:
    {
        // A new window of its own stays below the tutorial's overlay.
        auto* created = dynamic_cast<NK2dLib::CDrawable*>(target);
        // The tutorial's own screen is left out, as are windows with a parent, and nothing is
        // raised while another screen is active.
        if (created && !created->GetParent() && m_tutorial && m_tutorial->GetScreen() &&
            created != m_tutorial->GetScreen() && !GetActiveScreen())
            m_tutorial->GetScreen()->BringToFront();
        break;
    }
    default:
        break;
    }
    return false;
}

// Handles what starts with a press or lasts as long as a key is held; the toggles wait for
// OnKeyReleased, so holding a key down cannot flip them repeatedly.
void CInGameController::OnKeyPressed(std::uint32_t key)
{
    if (KeyboardAltHeld() || m_mode == 5)
        return;
    if (m_seaChart)
        m_seaChart->ShowMiniSelection(false);
    const bool battleView = m_mode == 2 || m_mode == 6;
    if (key >= kKeyF2 && key <= kKeyF8)
    {
        if (!m_logbookCentre)
            OpenLogbuchZentrale();
        // The key code itself selects the entry, 0x71 for F2 up to 0x77 for F8. The pointer is
        // tested again because it was null before the opening call.
        if (m_logbookCentre)
            m_logbookCentre->SelectByValue(static_cast<std::int32_t>(key));
    }
    else if (key == kKeySpace)
    {
        // The release of the space bar in OnKeyReleased ends what this begins.
        if (NoDialogOpen())
            HoldFastForward(true);
    }
    else if (key >= kKeyOne && key <= kKeyThree)
    {
        if (battleView)
        {
            // Keys 1, 2 and 3 are the convoy panel's ammunition buttons 0, 1 and 2.
            const auto button = static_cast<std::int32_t>(key - kKeyOne);
            ShowAmmunitionInConvoyPanel(button);
            SetAmmunitionButton(button);
        }
    }
    else if (key == kKeyNumpadPlus)
    {
        if (battleView)
            RaiseSail();
        else
            GetNetGame().SpeedUp();
    }
    else if (key == kKeyNumpadMinus)
    {
        if (battleView)
            LowerSail();
        else
            GetNetGame().SlowDown();
    }
    else if (key == kKeyF1)
        ShowHelp();
}

void CInGameController::OnKeyReleased(std::uint32_t key)
{
    if (m_mode == 5)
        return;
    if (m_seaChart)
        m_seaChart->ShowMiniSelection(false);
    NetGame& session = GetNetGame();
    switch (key)
    {
    case kKeyBackspace:
        if (m_mode == 1 && NoDialogOpen())
            IssueTownTraderOrder();
        break;
    case kKeyPause:
        // A running game is paused and a stopped one resumed: the current state is passed as the
        // wanted pause.
        if (NoDialogOpen())
            SetPaused(session.IsRunning(), true);
        break;
    case kKeyReturn:
        session.GetNotifications().OnEnter();
        break;
    case kKeyEscape:
        // Escape takes the first case that fits: leave the active screen, open the menu if no
        // dialog is open, close transient dialogs if no notification waits, else hand the key to
        // the notifications.
        if (GetActiveScreen())
        {
            CloseMenuNavigator();
            // A game that was already paused when the menu came up stays paused.
            if (!g_bPausedBeforeMenu)
                SetPaused(false, false);
        }
        else if (NoDialogOpen())
            OpenInGameMenu();
        else if (session.GetNotifications().IsEmpty())
            CloseTransientDialogs();
        else
            session.GetNotifications().OnEscape();
        break;
    case kKeySpace:
        if (NoDialogOpen())
        {
            HoldFastForward(false);
            // Space also resumes a stopped game, but only in sessions whose mode has its lowest
            // bit set.
            if ((session.GetSessionMode() & 1) != 0 && !session.IsRunning())
                SetPaused(false, false);
        }
        break;
    case kKeyPrintScreen:
        TakeScreenshot();
        break;
    case kKeyC:
        if (m_mode == 2 || m_mode == 6)
            break;
        // Closing works whatever else is open; only opening needs a screen free of dialogs.
        if (m_chronicleCentre)
            CloseChronik();
        else if (NoDialogOpen())
            OpenChronik();
        break;
    case kKeyL:
        // Unlike M, L opens the logbook even over an open dialog.
        if (m_logbookCentre)
            CloseLogbuchZentrale();
        else
            OpenLogbuchZentrale();
        break;
    case kKeyM:
        if (m_logbookCentre)
            CloseLogbuchZentrale();
        else if (NoDialogOpen())
        {
            // The unread orders, once: the page chosen before stays the one that L opens.
            const std::int32_t page = m_logbookPage;
            m_logbookPage = 0;
            // Unlike the page, this tab is not put back afterwards.
            m_rememberedOrdersTab = 0;
            OpenLogbuchZentrale();
            m_logbookPage = page;
        }
        break;
    case kKeyF1:
        // Alt blocks the press but not the release, so this can run with no help shown.
        HideHelp();
        break;
    default:
        break;
    }
}
