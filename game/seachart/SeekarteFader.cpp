/*
 * Steps an alpha value on a repeating timer and puts it into the renderer's colour whenever a draw
 * begins on the filtered drawable. Start runs the timer, OnTimer moves the alpha towards 0 or 255,
 * and the end of a run stops the timer and emits a signal.
 */
#include "SeekarteFader.h"

#include "LibraryGlobals.h"
#include "RenderData.h"
#include "Renderer2D.h"
#include "TimerManager.h"

using namespace NK2dLib;

CSeekarteFader::CSeekarteFader(CObject* drawable) : CObject("", nullptr), m_drawable(drawable)
{
    if (m_drawable)
        m_drawable->AddMessageFilter(this);
}

CSeekarteFader::~CSeekarteFader()
{
    StopTimer();
    if (m_drawable)
        m_drawable->RemoveMessageFilter(this);
}

bool CSeekarteFader::FilterMessage(CObject* target, CMessage& message)
{
    if (message.GetType() == MSG_DESTROY && target == m_drawable && m_drawable)
    {
        // The chart deletes a destroyed marker before its fader: the pointer must not outlive it.
        m_drawable->RemoveMessageFilter(this);
        m_drawable = nullptr;
    }
    else if (message.GetType() == MSG_DRAWBEGIN)
    {
        CRenderData* context = static_cast<CDrawMessage&>(message).GetRenderData();
        CRenderer2D* renderer = context ? context->GetRenderer2D() : nullptr;
        // Only the top byte is replaced, so the colour already set keeps its red, green and blue.
        if (renderer)
            renderer->SetColor((renderer->Color() & 0x00ffffffu) |
                               (static_cast<std::uint32_t>(m_alpha & 0xff) << 24));
    }
    return false;
}

void CSeekarteFader::StopTimer()
{
    if (m_timer && g_pTimerManager)
        g_pTimerManager->KillTimer(m_timer);
    m_timer = nullptr;
}

void CSeekarteFader::FadeOut()
{
    m_direction = 0;
    // A running fade turns round from the alpha it has reached; only an idle one begins at full.
    if (!m_running)
        m_alpha = 255;
}

void CSeekarteFader::Start()
{
    StopTimer();
    if (g_pTimerManager)
        m_timer = g_pTimerManager->AddTimer(this, m_interval, true, false, 0);
    m_running = 1;
}

void CSeekarteFader::OnTimer(CTimerMessage& message)
{
    if (!m_timer || message.GetTimer() != m_timer)
        return;
    // Five steps give 51. Fading out from 255 reaches 0 on the fifth tick, and the sixth goes
    // below it and ends the run.
    const std::int32_t step = 255 / m_steps;
    if (m_direction == 0)
    {
        m_alpha -= step;
        if (m_alpha < 0)
        {
            m_alpha = 0;
            m_running = 0;
            // The timer goes before the signal, so a listener that calls Start keeps its new one.
            StopTimer();
            fadedOut.emit();
        }
        else
            alphaChanged.emit(static_cast<std::uint32_t>(m_alpha) << 24);
    }
    else
    {
        m_alpha += step;
        if (m_alpha < 256)
            alphaChanged.emit(static_cast<std::uint32_t>(m_alpha) << 24);
        else
        {
            m_alpha = 255;
            m_running = 0;
            StopTimer();
            fadedIn.emit();
        }
    }
}
