#include "KonsoleScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Drawable.h"
#include "EditBox.h"
#include "LibraryGlobals.h"
#include "TimerManager.h"

#include <algorithm>

using namespace NK2dLib;

CKonsoleScreen::CKonsoleScreen(int) {}

CKonsoleScreen::~CKonsoleScreen()
{
    // A timer left running would send its message to a console that is gone.
    KillLineTimers();
}

void CKonsoleScreen::Init(CDrawable* parent)
{
    if (!LoadScreen(parent, "scripts/KONSOLE_800x600.screen"))
        return;
    m_edit = dynamic_cast<CEditBox*>(FindControl("S0000_Chat_Edit"));
    if (m_edit)
        m_edit->ConnectEditFinished(enterPressed.make_slot());
}

void CKonsoleScreen::Close()
{
    KillLineTimers();
    m_lines.clear();
    m_edit = nullptr;
    ScreenController::Close();
}

void CKonsoleScreen::KillLineTimers()
{
    if (!g_pTimerManager)
        return;
    for (const SLine& line : m_lines)
        if (line.timer)
            g_pTimerManager->KillTimer(line.timer);
}

void CKonsoleScreen::OnTimer(CTimerMessage& message)
{
    // The timer manager deletes a one-shot timer itself once it has fired.
    std::erase_if(m_lines, [&message](const SLine& line) { return line.timer == message.GetTimer(); });
}

void CKonsoleScreen::AddLine(const std::u16string& text, std::uint32_t lifetime, bool sticky)
{
    const auto duration = static_cast<std::uint16_t>(lifetime);
    CTimerEntry* timer = nullptr;
    if (!sticky && duration != 0 && g_pTimerManager)
        timer = g_pTimerManager->AddTimer(this, duration, false, false, 0);
    m_lines.push_back({text, duration, sticky, timer});
}

void CKonsoleScreen::RemoveStickyLines()
{
    std::erase_if(m_lines, [](const SLine& line) { return line.sticky; });
}

void CKonsoleScreen::RemoveTimedLines()
{
    std::erase_if(m_lines,
                  [](const SLine& line)
                  {
                      if (line.lifetime == 0)
                          return false;
                      if (line.timer && g_pTimerManager)
                          g_pTimerManager->KillTimer(line.timer);
                      return true;
                  });
}

std::u16string CKonsoleScreen::GetEditText() const
{
    return m_edit ? m_edit->text : m_input;
}

void CKonsoleScreen::SetEditText(const std::u16string& text)
{
    if (!m_edit)
    {
        m_input = text;
        return;
    }
    m_edit->text = text;
    m_edit->caretIndex = std::min<std::uint32_t>(m_edit->caretIndex, static_cast<std::uint32_t>(text.size()));
}

void CKonsoleScreen::FocusEdit()
{
    if (m_edit)
        m_edit->SetFocus();
}

void CKonsoleScreen::SetVisible(bool visible)
{
    if (visible == IsVisible())
        return;
    if (visible)
        Show();
    else
    {
        Hide();
        CDrawable::ClearFocus();
    }
}

void CKonsoleScreen::Update(bool outsideTown)
{
    m_outsideTown = outsideTown;
}
