#pragma once

#include "k2d/Src/Object.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace NK2dLib
{
class CTimerEntry;

// One step of a timeline: a frame number shown for a number of milliseconds.
struct SAnimationStep
{
    static constexpr std::uint32_t kEndless = 0xFFFFFFFFu;

    std::uint32_t duration = 0;
    // Always 0; written to the timeline block and not read back.
    std::uint8_t spare = 0;
    std::uint8_t hidden = 0;
    std::uint32_t value = 0;
    SAnimationStep* next = nullptr;
    SAnimationStep* previous = nullptr;
    SAnimationStep* jump = nullptr;
};

// Plays a timeline of steps forwards or backwards, once or in a loop, with optional jumps, on one-shot timers
// of the library's timer manager: every finite step starts a timer of its duration, whose message moves on.
class CAnimationController : public CObject
{
public:
    static constexpr std::uint32_t kHeaderSize = 24;
    static constexpr std::uint32_t kStepRecordSize = 32;

    CAnimationController();
    ~CAnimationController() override;

    // Appends a step at the end of the finite steps (in front of an endless one).
    SAnimationStep* AddStep(std::uint32_t duration, std::uint32_t value, SAnimationStep* jump);
    // Inserts a step to start at time: a gap up to it becomes a hidden step. A time inside an existing step,
    // or a step that does not fit in front of the step where the time falls (a second endless one), throws
    // CExceptionTimeScale and changes nothing. A jump target not of this timeline is stored as null.
    SAnimationStep* InsertStep(std::uint32_t time, std::uint32_t duration, std::uint32_t value, SAnimationStep* jump);
    // The sum of the finite durations.
    std::uint32_t TotalDuration() const;
    void Clear();

    // A new block (the caller owns it, delete[]) of the 24-byte header and a 32-byte record per step.
    bool SaveTimeline(std::uint8_t*& block, std::uint32_t& size) const;
    // Replaces the timeline with the block's; returns the position behind it, or null (the timeline empty)
    // when the block does not fit in the size given or holds a jump to no step of it.
    const std::uint8_t* LoadTimeline(const std::uint8_t* block, std::size_t size);
    // Copies the steps, their jumps, loop and direction; stopped, and the step-changed slots are dropped.
    void Assign(const CAnimationController& other);

    void Start();
    void Stop();
    void SetPaused(bool paused);
    void SetLoop(bool loop) { m_loop = loop; }
    void SetForward(bool forward) { m_forward = forward; }
    bool IsRunning() const { return m_running; }
    bool IsForward() const { return m_forward; }
    bool IsLooping() const { return m_loop; }
    bool IsPaused() const { return m_paused; }
    void GoToValue(std::uint32_t value);
    SAnimationStep* SetCurrentStep(SAnimationStep* step);

    SigC::Connection ConnectStepChanged(const SigC::Slot2<void, std::int32_t, bool>& slot);
    SigC::Connection ConnectEnd(const SigC::Slot0<void>& slot);
    void DisconnectStepChanged() { m_stepChanged.clear(); }

    void OnTimer(CTimerMessage& message) override;

    SAnimationStep* GetFirstStep() const { return m_first; }
    const SAnimationStep* GetEndMarker() const { return &m_end; }
    SAnimationStep* GetCurrentStep() const { return m_current; }
    std::size_t GetStepCount() const;
    CTimerEntry* GetStepTimer() const { return m_timer; }

private:
    void LinkBefore(SAnimationStep* step, SAnimationStep* before);
    // InsertStep once the walk has found the step n where the time falls, its start and the steps before it.
    SAnimationStep* PlaceStep(SAnimationStep* n, std::uint32_t start, std::uint32_t passed, std::uint32_t time,
                              std::uint32_t duration, std::uint32_t value, SAnimationStep* jump);
    void FindAppendPoint();
    bool Owns(const SAnimationStep* step) const;
    void KillStepTimer();
    void StartStepTimer(std::uint32_t duration);

    SAnimationStep* m_first;
    SAnimationStep* m_last;
    SAnimationStep* m_current = nullptr;
    SAnimationStep m_end;
    bool m_loop = false;
    bool m_forward = true;
    bool m_paused = false;
    bool m_running = false;
    CTimerEntry* m_timer = nullptr;
    // Where AddStep places its step, so that a timeline built step by step takes linear time: the first endless
    // step (or the end marker), the finite time and the number of steps in front of it, and the sum of every
    // finite duration. Found again after any other change of the chain.
    bool m_appendKnown = false;
    SAnimationStep* m_appendAt = nullptr;
    std::uint64_t m_appendStart = 0;
    std::uint32_t m_appendPassed = 0;
    std::uint64_t m_finiteTotal = 0;
    SigC::Signal<void, std::int32_t, bool> m_stepChanged;
    SigC::Signal<void> m_endSignal;
};

// The step durations of a "TIMER<id>" section: "Times" holds absolute times, a duration is a time minus the
// time before it.
class CTimerDurations
{
public:
    // False for a negative id, a missing "Count" or an empty "Times".
    bool Load(const char* iniName, std::int32_t id);
    std::size_t GetCount() const { return m_durations.size(); }
    std::uint32_t operator[](std::size_t i) const { return m_durations[i]; }
    const std::vector<std::uint32_t>& GetDurations() const { return m_durations; }

private:
    std::vector<std::uint32_t> m_durations;
};
} // namespace NK2dLib
