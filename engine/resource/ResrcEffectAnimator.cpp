/*
 * Plays one animator of an effect from chunk data that stays in the effect's image. Start records
 * the start time and sets the running flag; Update then turns the current time into an elapsed
 * time and, until the duration is over, runs the main program through the engine's interpreter.
 * Either way it fires the due triggers, which can start animators of the same owner. Times are
 * kept in milliseconds, while programs receive seconds.
 */
#include "ResrcEffectAnimator.h"

#include "BaseException.h"
#include "EngineState.h"
#include "ErrorId.h"
#include "GenericException.h"
#include "ResrcChunk.h"
#include "ResrcEffect.h"

CResrcEffectAnimator::CResrcEffectAnimator(const std::uint8_t* ani, const std::uint8_t* triggers,
                                           const std::uint8_t* init, const std::uint8_t* main, CResrcEffect* owner)
    : m_ani(ani), m_techniques(ani + 8), m_triggers(triggers), m_init(init), m_main(main), m_owner(owner)
{
}

std::uint32_t CResrcEffectAnimator::Id() const
{
    return NResrcChunk::WordAt(m_ani);
}

std::uint32_t CResrcEffectAnimator::Duration() const
{
    return NResrcChunk::WordAt(m_ani + 4);
}

// Walks the zero-terminated name list and stops at the first technique that validates. The name is
// stored before the check, so if all of them fail, the last one tried remains chosen.
void CResrcEffectAnimator::ChooseTechnique()
{
    for (const std::uint8_t* at = m_techniques;; at += 4)
    {
        const std::uint32_t name = NResrcChunk::WordAt(at);
        if (name == 0)
            return;
        auto find = [&]
        {
            try
            {
                return CDXAutoPtrD3DXTechnique(m_owner->EffectHolder(), name);
            }
            catch (CBaseException* e)
            {
                e->InfoStream() << "Technique not found: ";
                for (int i = 0; i < 4; ++i)
                    e->InfoStream() << static_cast<char>((name >> (8 * i)) & 0xFF);
                e->InfoStream() << '\n';
                throw;
            }
        };
        const CDXAutoPtrD3DXTechnique technique = find();
        m_technique = name;
        if (technique->Validate() == 0)
            return;
    }
}

void CResrcEffectAnimator::Start(unsigned startTime)
{
    const EffectVariable* variables = m_owner->Variables();
    for (unsigned i = 0; i < m_owner->VariableCount(); ++i)
        if (variables[i].flags & CREAInterpreter::FLAG_SHADER)
            CREAInterpreter::SetShaderVariable(m_owner->Effect(), variables[i], true);
    m_startTime = startTime;
    m_flags |= FLAG_RUNNING;
}

bool CResrcEffectAnimator::Update(unsigned now)
{
    const unsigned elapsed = now - m_startTime;
    if (elapsed > Duration())
    {
        // Stopping comes first, so that a trigger record naming this animator finds it not running
        // and can restart it.
        Stop();
        FireTriggers(elapsed);
        return false;
    }
    Run(m_main, static_cast<float>(elapsed) * 0.001f);
    FireTriggers(elapsed);
    return true;
}

void CResrcEffectAnimator::FireTriggers(unsigned elapsed)
{
    // A trigger of this animator may restart it; its records all count from the start it had when called.
    const unsigned start = m_startTime;
    bool replaced = false;
    for (const std::uint8_t* at = m_triggers;; at += 8)
    {
        const std::uint32_t id = NResrcChunk::WordAt(at);
        if (id == 0)
            return;
        const std::uint32_t time = NResrcChunk::WordAt(at + 4);
        CResrcEffectAnimator* target = m_owner->Animator(id);
        if (!target || target->IsRunning() || elapsed < time)
            continue;
        // The target starts at its scheduled moment, not at the current one: with start 1000 and
        // time 500, a call at elapsed 520 begins it at 1500, so chains do not drift with the ping
        // rate.
        const unsigned begin = start + time;
        if (target->m_triggeredInPing == m_owner->PingCount() && target->m_startTime == begin)
            continue;
        m_owner->AppendActive(target);
        CResrcEffectAnimator* current = m_owner->TechniqueAnimator();
        // One target per call at most takes over the technique, and only while the present
        // technique animator is not running.
        if (!replaced && !(current && current->IsRunning()) && target->Technique() != 0)
        {
            m_owner->SetTechniqueAnimator(target);
            replaced = true;
        }
        target->Start(begin);
        target->m_triggeredInPing = m_owner->PingCount();
    }
}

void CResrcEffectAnimator::Run(const std::uint8_t* program, float seconds)
{
    CREAInterpreter* interpreter = EngineState().effectInterpreter;
    if (!interpreter)
    {
        auto* error = new CGenericException(NGantrova::NOT_INITIALIZED, "Resource\\ResrcEffectAnimator", __LINE__);
        error->InfoStream() << "No effect interpreter\n";
        throw error;
    }
    interpreter->Run(program, seconds, Duration(), m_owner->Variables(), m_owner->Effect());
}
