#pragma once

#include <cstdint>

class CResrcEffect;

// One animator of an effect: its chunks are read in place from the effect's file image.
class CResrcEffectAnimator
{
public:
    enum : std::uint32_t
    {
        FLAG_RUNNING = 1,
    };

    // The payloads of the animator's ANI, TRIG, INIT and MAIN chunks, which the effect has checked.
    CResrcEffectAnimator(const std::uint8_t* ani, const std::uint8_t* triggers, const std::uint8_t* init,
                         const std::uint8_t* main, CResrcEffect* owner);

    std::uint32_t Id() const;
    std::uint32_t Duration() const;
    bool IsRunning() const { return (m_flags & FLAG_RUNNING) != 0; }
    // The name of the technique chosen, 0 while none was tried.
    std::uint32_t Technique() const { return m_technique; }
    unsigned StartTime() const { return m_startTime; }
    const std::uint8_t* TechniqueList() const { return m_techniques; }
    const std::uint8_t* Triggers() const { return m_triggers; }
    const std::uint8_t* InitProgram() const { return m_init; }
    const std::uint8_t* MainProgram() const { return m_main; }
    CResrcEffect* Owner() const { return m_owner; }

    void ChooseTechnique();
    // Pushes the effect's shader variables and runs from t.
    void Start(unsigned startTime);
    void Stop() { m_flags &= ~FLAG_RUNNING; }
    // Advances to now; false once the animator has stopped.
    bool Update(unsigned now);
    void FireTriggers(unsigned elapsed);
    void Run(const std::uint8_t* program, float seconds);

private:
    const std::uint8_t* m_ani;
    const std::uint8_t* m_techniques;
    const std::uint8_t* m_triggers;
    const std::uint8_t* m_init;
    const std::uint8_t* m_main;
    std::uint32_t m_flags = 0;
    std::uint32_t m_technique = 0;
    unsigned m_startTime = 0;
    CResrcEffect* m_owner;
    // The effect's ping count at the last start by a trigger: a trigger that would start an animator again at
    // the same moment within one ping repeats itself for ever (a chain of stopped animators at time 0).
    unsigned m_triggeredInPing = 0;
};
