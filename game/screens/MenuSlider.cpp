#include "MenuSlider.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Button.h"
#include "LibraryGlobals.h"
#include "TimerManager.h"

using namespace NK2dLib;

CMenuSlider::CMenuSlider() : CObject("", nullptr) {}

CMenuSlider::~CMenuSlider()
{
    StopTimer();
    Watch(nullptr);
}

void CMenuSlider::Watch(CButton* button)
{
    if (m_button)
        m_button->RemoveMessageFilter(this);
    m_button = button;
    if (m_button)
        m_button->AddMessageFilter(this);
}

bool CMenuSlider::FilterMessage(CObject* target, CMessage& message)
{
    if (message.GetType() == MSG_DESTROY && m_button && target == m_button)
    {
        // A blinking under way ends with it: there is no look left to give back.
        m_button->RemoveMessageFilter(this);
        m_button = nullptr;
        StopTimer();
        m_remaining = 0;
        m_highlighted = 0;
    }
    return false;
}

void CMenuSlider::StopTimer()
{
    if (m_timer && g_pTimerManager)
        g_pTimerManager->KillTimer(m_timer);
    m_timer = nullptr;
}

void CMenuSlider::SetDrawable(CButton* button)
{
    if (button != m_button)
        Watch(button);
    StopTimer();
}

void CMenuSlider::Start(std::uint32_t duration, std::uint32_t interval)
{
    if (!m_button || !g_pTimerManager)
        return;
    // A handle whose timer has gone elsewhere cannot be reset: a new timer takes its place.
    if (!m_timer || !g_pTimerManager->ResetTimer(m_timer, interval, true, false, 0))
        m_timer = g_pTimerManager->AddTimer(this, interval, true, false, 0);
    m_remaining = static_cast<std::uint16_t>(duration);
    m_step = static_cast<std::uint16_t>(interval & 0x7FFFu);
    m_highlighted = 1;
    m_savedState = m_button->GetButtonState();
    m_button->SetState(CButton::STATE_HOVER);
}

void CMenuSlider::OnTimer(CTimerMessage& message)
{
    if (!m_timer || message.GetTimer() != m_timer)
        return;
    if (!m_button)
    {
        m_remaining = 0;
        StopTimer();
        return;
    }
    if (m_remaining <= m_step)
    {
        m_remaining = 0;
        StopTimer();
        m_highlighted = 0;
        if (m_button->GetButtonState() != m_savedState)
            m_button->SetState(m_savedState);
        return;
    }
    m_remaining = static_cast<std::uint16_t>(m_remaining - m_step);
    if (m_highlighted)
    {
        m_highlighted = 0;
        // A button that was highlighted already alternates with the neutral look.
        m_button->SetState(m_savedState == CButton::STATE_HOVER ? CButton::STATE_NEUTRAL : m_savedState);
    }
    else
    {
        m_highlighted = 1;
        m_button->SetState(CButton::STATE_HOVER);
    }
}
