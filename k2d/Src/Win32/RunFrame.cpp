// The frame of the application, kept with the Win32 form whose handlers and window manager it drives.

#include "Application.h"
#include "FrameCounter.h"
#include "IBaseException.h"
#include "LibraryGlobals.h"
#include "TimerManager.h"
#include "W32Keyboard.h"
#include "W32Mouse.h"
#include "WindowManager.h"

namespace NK2dLib
{
namespace
{
const char kRunFrameSource[] = "K2d\\RunFrame.cpp";
} // namespace

// Runs one frame in a fixed order: time, timers, input, drawing, presenting. Timer and input
// handlers thus act before the windows are drawn. Once stopped, it does nothing and returns false.
bool CApplication::RunFrame()
{
    if (m_stopped)
        return false;
    std::uint32_t frameTime = 0;
    if (g_pFrameCounter)
    {
        g_pFrameCounter->Update();
        frameTime = g_pFrameCounter->GetFrameTime();
    }
    if (g_pTimerManager)
        g_pTimerManager->Update(frameTime);
    PollInputHandlers();

    bool result = true;
    BeginDrawingSection();
    // Without an open section the windows are skipped, yet PresentFrame still runs and result
    // stays true.
    if (m_frameDepth > 0)
    {
        if (g_pWindowManager)
        {
            try
            {
                result = g_pWindowManager->Frame();
            }
            catch (NGantrova::IBaseException* exception)
            {
                exception->AddCaller(kRunFrameSource, __LINE__);
                throw;
            }
        }
        EndDrawingSection();
    }
    PresentFrame();
    return result;
}

// Merges the mouse and keyboard queues by event time until both report -1, so events are handled
// in the order they happened.
void CApplication::PollInputHandlers()
{
    for (;;)
    {
        const std::int32_t mouse = g_pW32Mouse ? g_pW32Mouse->GetNextEventTime() : -1;
        const std::int32_t keyboard = g_pW32Keyboard ? g_pW32Keyboard->GetNextEventTime() : -1;
        if (mouse == -1 && keyboard == -1)
            return;
        // With mouse at 120 and keyboard at 115 the keyboard goes first; equal times go to the
        // mouse. A missing handler counts as -1 and is not chosen.
        if (keyboard != -1 && (mouse == -1 || keyboard < mouse))
            g_pW32Keyboard->ProcessNextEvent();
        else
            g_pW32Mouse->ProcessNextEvent();
    }
}
} // namespace NK2dLib
