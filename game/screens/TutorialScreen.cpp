/*
 * Shows the tutorial program's dialog in a window the player can drag, and passes button presses
 * back to that program. Init binds the controls, looks up the running tutorial instance and fills
 * in its texts. A press travels from the button through a public signal to a handler, then through
 * SendButton as a mission event, after which Refresh reads the texts again. Dragging runs
 * separately, through a message filter on the caption bar that leads to MoveWindow. Both the
 * instance index and the drag state are reset by Close.
 */
#include "TutorialScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Button.h"
#include "Drawable.h"
#include "LibraryGlobals.h"
#include "MissionEvent.h"
#include "MissionHandler.h"
#include "MissionInstance.h"
#include "NetGame.h"
#include "TextBox.h"
#include "TextBoxEx.h"
#include "WindowManager.h"

#include <cstdlib>

using namespace NK2dLib;

namespace
{
// The window's event to the tutorial program and the codes of its three buttons.
constexpr std::uint32_t kTutorialButtonEvent = 8;
constexpr std::uint32_t kTutorialPrevious = 0;
constexpr std::uint32_t kTutorialNext = 1;
constexpr std::uint32_t kTutorialMute = 2;
// The dialog's text selectors: its body and its caption.
constexpr std::int16_t kTutorialBodySelector = static_cast<std::int16_t>(65534);
// As a signed 16-bit value 65533 becomes -3, and the body's 65534 becomes -2.
constexpr std::int16_t kTutorialCaptionSelector = static_cast<std::int16_t>(65533);
} // namespace

CTutorialScreen::CTutorialScreen(int)
{
    // MoveWindow uses only the width and height of this square, as the part of the window that has
    // to stay on the display.
    m_keepArea.left = 0;
    m_keepArea.top = 0;
    m_keepArea.right = kKeep;
    m_keepArea.bottom = kKeep;
}

CTutorialScreen::~CTutorialScreen()
{
    // Close sets m_dragBar to null after removing the filter, so a closed window has nothing left
    // to undo here.
    if (m_dragBar)
        m_dragBar->RemoveMessageFilter(this);
}

void CTutorialScreen::Init(CDrawable* parent)
{
    if (!LoadScreen(parent, "TUTORIAL_800x600.screen"))
        return;
    m_bodyText = FindControl<CTextBox>("S0000_Tutorial_Text");
    m_captionText = FindControl<CTextBoxEx>("S0000_Tutorial_Caption_Text");
    m_stepText = FindControl("S0000_Tutorial_Step");
    m_prevButton = FindControl<CButton>("S0000_Tutorial_Prev_Btn");
    m_nextButton = FindControl<CButton>("S0000_Tutorial_Next_Btn");
    m_muteButton = FindControl<CButton>("S0000_Tutorial_Mute_Btn");
    m_dragBar = FindControl("S0000_Tutorial_Caption_Drag");

    // The buttons feed the public signals instead of calling the handlers directly, so whoever
    // else connects to a signal hears the same press as this class.
    if (m_prevButton)
        m_prevButton->ConnectClicked(prevSignal.make_slot(), false);
    if (m_nextButton)
        m_nextButton->ConnectClicked(nextSignal.make_slot(), false);
    if (m_muteButton)
        m_muteButton->ConnectToggled(muteSignal.make_slot());
    prevSignal.connect(SigC::slot(*this, &CTutorialScreen::OnPrevious));
    nextSignal.connect(SigC::slot(*this, &CTutorialScreen::OnNext));
    muteSignal.connect(SigC::slot(*this, &CTutorialScreen::OnMute));
    if (m_dragBar)
        m_dragBar->AddMessageFilter(this);

    // The lookup has to come first, because Refresh does nothing while the instance is
    // kNoInstance.
    FindTutorialInstance();
    Refresh();
}

void CTutorialScreen::FindTutorialInstance()
{
    // Starts from kNoInstance, so that a chain that ends, breaks off at an empty slot or holds no
    // tutorial leaves no stale index behind. The first instance with the tutorial's program id
    // wins.
    m_tutorialInstance = kNoInstance;
    MissionHandler& handler = MissionHandler::Get();
    const std::uint16_t count = handler.GetInstanceCount();
    std::uint16_t index = handler.GetActiveHead();
    // A chain that loops back on itself ends after as many steps as there are slots.
    for (std::uint32_t steps = 0; index < count && steps < count; ++steps)
    {
        MissionInstance* instance = handler.GetInstance(index);
        if (!instance)
            return;
        if (instance->programId == kTutorialProgram)
        {
            m_tutorialInstance = index;
            return;
        }
        index = instance->listLink;
    }
}

void CTutorialScreen::Close()
{
    if (m_dragBar)
        m_dragBar->RemoveMessageFilter(this);
    // Closing in the middle of a drag would otherwise leave the mouse captured; this must run
    // before m_dragging is reset below.
    if (m_dragging)
        CDrawable::ReleaseCapture();
    m_bodyText = nullptr;
    m_captionText = nullptr;
    m_stepText = nullptr;
    m_prevButton = nullptr;
    m_nextButton = nullptr;
    m_muteButton = nullptr;
    m_dragBar = nullptr;
    m_dragging = false;
    m_tutorialInstance = kNoInstance;
    ScreenController::Close();
}

void CTutorialScreen::Refresh()
{
    if (m_tutorialInstance == kNoInstance)
        return;
    // The stored index is resolved anew at each refresh, since the instance may have ended after
    // it was found; the old texts then stay.
    MissionInstance* instance = MissionHandler::Get().GetInstance(m_tutorialInstance);
    if (!instance)
        return;
    // Both texts are built for the local trader, whose index is narrowed to the signed 8-bit type
    // held here.
    const auto trader = static_cast<std::int8_t>(GetNetGame().GetLocalTraderIndex());
    std::u16string body;
    instance->BuildDialogText(kTutorialBodySelector, trader, body);
    SetBody(body);
    std::u16string caption;
    instance->BuildDialogText(kTutorialCaptionSelector, trader, caption);
    SetCaption(caption);
}

void CTutorialScreen::SendButton(std::uint32_t code)
{
    // Without a running tutorial the press is dropped.
    if (m_tutorialInstance == kNoInstance)
        return;
    MissionEvent event;
    event.words[0] = kTutorialButtonEvent;
    event.words[1] = 0x40000;
    event.words[2] = static_cast<std::uint32_t>(-2);
    event.words[3] = 0;
    // Only this word tells the three buttons apart; the other four are the same for each press.
    event.words[4] = code;
    MissionHandler::Get().SendEvent(m_tutorialInstance, event);
    // The texts are read again after the event has gone out, because the program may have moved to
    // another step in answer to it.
    Refresh();
}

void CTutorialScreen::OnPrevious()
{
    SendButton(kTutorialPrevious);
}

void CTutorialScreen::OnNext()
{
    SendButton(kTutorialNext);
}

// The checked state is ignored: switching on and switching off send the same code, 2.
void CTutorialScreen::OnMute(bool)
{
    // The state itself reaches the controller through muteSignal.
    SendButton(kTutorialMute);
}

void CTutorialScreen::EnablePrevious(bool enabled)
{
    if (m_prevButton)
        m_prevButton->SetEnabled(enabled);
}

void CTutorialScreen::EnableNext(bool enabled)
{
    if (m_nextButton)
        m_nextButton->SetEnabled(enabled);
}

void CTutorialScreen::ShowMute(bool shown)
{
    if (m_muteButton)
        m_muteButton->SetVisible(shown);
}

void CTutorialScreen::SetCaption(const std::u16string& text)
{
    if (!m_captionText)
        return;
    m_captionText->SetText(text);
    // Unlike the body's box, this one gets an explicit call to lay out its new text.
    m_captionText->UpdateLayout();
}

void CTutorialScreen::SetBody(const std::u16string& text)
{
    if (!m_bodyText)
        return;
    // The setter lays the text out again.
    m_bodyText->SetText(text);
}

bool CTutorialScreen::FilterMessage(CObject* target, CMessage& message)
{
    // Messages for other targets, and those that are not mouse messages, pass by without touching
    // the drag state.
    if (!m_dragBar || target != m_dragBar)
        return false;
    auto* mouse = dynamic_cast<CMouseMessage*>(&message);
    if (!mouse)
        return false;
    const CScreenPoint at(mouse->GetX(), mouse->GetY());
    switch (message.GetType())
    {
    case MSG_BUTTONDOWN:
        if ((mouse->GetButtons() & CWindowManager::kLeftButton) == 0)
            break;
        m_dragging = true;
        // The grip point inside the bar is kept for the whole drag. Gripped at (50, 10), a pointer
        // at screen position (200, 100) asks for the window position (150, 90).
        m_grabOffset = m_dragBar->ScreenToLocal(at);
        // Capture keeps the moves and the release coming to the bar even when the pointer runs
        // ahead of it.
        m_dragBar->SetCapture();
        break;
    case MSG_BUTTONUP:
        // A release without a drag is ignored, so that a capture this window did not take is not
        // given up.
        if (!m_dragging)
            break;
        m_dragging = false;
        CDrawable::ReleaseCapture();
        break;
    case MSG_MOUSEMOVE:
        if (m_dragging)
            MoveWindow(std::int32_t{at.x} - m_grabOffset.x, std::int32_t{at.y} - m_grabOffset.y);
        break;
    default:
        break;
    }
    return false;
}

// Limits the wanted position so that a strip of the window stays reachable on the display, then
// moves the whole screen there.
void CTutorialScreen::MoveWindow(std::int32_t x, std::int32_t y)
{
    CDrawable* screen = GetScreen();
    if (!screen || !g_pApplication)
        return;
    const std::int32_t kw = m_keepArea.Width();
    const std::int32_t kh = m_keepArea.Height();
    const std::int32_t width = g_pApplication->GetScreenWidth();
    const std::int32_t height = g_pApplication->GetScreenHeight();
    const std::int32_t sw = std::abs(screen->GetRect().right - screen->GetRect().left);
    // On the left the window may leave the display except for kw pixels: with kw 30 and a window
    // 300 wide, the lowest x is -270. On the right, with a display 800 wide, 770 is still
    // accepted, while 780 becomes 769.
    if (x < kw - sw)
        x = kw - sw;
    else if (x > width - kw)
        x = width - kw - 1;
    // The top edge may not go above the display, since the caption bar could then slip out of
    // reach.
    if (y < 0)
        y = 0;
    else if (y + kh > height)
        y = height - kh - 1;
    screen->SetPosition(x, y);
}
