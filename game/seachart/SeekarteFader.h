#pragma once

// The library's headers whose names the Win32 and signal layers share, by their paths.
#include "k2d/Src/Messages.h"
#include "k2d/Src/Object.h"

#include "SigC.h"

#include <cstdint>

namespace NK2dLib
{
class CTimerEntry;
} // namespace NK2dLib

// Fades a drawable and everything beneath it in or out: as a message filter of the drawable it forces the alpha of
// the renderer's colour before the drawable draws, and a repeating timer steps the alpha. The drawable is not
// owned; the fader forgets it when it is destroyed, so either may go first.
class CSeekarteFader : public NK2dLib::CObject
{
public:
    explicit CSeekarteFader(NK2dLib::CObject* drawable);
    ~CSeekarteFader() override;

    // Never consumes.
    bool FilterMessage(NK2dLib::CObject* target, NK2dLib::CMessage& message) override;
    void OnTimer(NK2dLib::CTimerMessage& message) override;

    void FadeOut();
    void SetInterval(std::uint32_t milliseconds) { m_interval = milliseconds; }
    // A count of 0 is taken as 1: the step size divides by it.
    void SetSteps(std::uint8_t steps) { m_steps = steps == 0 ? 1 : steps; }
    void Start();

    std::int32_t GetAlpha() const { return m_alpha; }
    std::uint32_t GetInterval() const { return m_interval; }
    std::uint8_t GetSteps() const { return m_steps; }
    bool IsFadingIn() const { return m_direction != 0; }
    bool IsRunning() const { return m_running != 0; }
    NK2dLib::CObject* GetDrawable() const { return m_drawable; }
    NK2dLib::CTimerEntry* GetTimer() const { return m_timer; }

    SigC::Signal0<void> fadedIn;
    SigC::Signal0<void> fadedOut;
    // The new alpha shifted into the top byte.
    SigC::Signal1<void, std::uint32_t> alphaChanged;

private:
    void StopTimer();

    NK2dLib::CObject* m_drawable = nullptr;
    std::int32_t m_alpha = 0;
    std::uint32_t m_interval = 20;
    std::uint8_t m_steps = 5;
    NK2dLib::CTimerEntry* m_timer = nullptr;
    std::uint8_t m_direction = 1;
    std::uint8_t m_running = 0;
};
