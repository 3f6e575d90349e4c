/*
 * Gives animators their shared timing and rotation maths. A run is a start time and a duration in
 * the world's time units; _Advance turns the current time into a fraction of that run and restarts
 * looping animators. _AxisRotation and _SphericalBlend are helpers that use no animator state.
 */
#include "BaseAnimator.h"

#include "GanSceneParser.h"
#include "Matrix4x3.h"
#include "TransformationNode.h"
#include "WorldManager.h"

#include <cmath>

namespace
{
unsigned AnimatorStepTime()
{
    CWorldManager* world = CWorldManager::Current();
    return world ? world->StepTime() : 0;
}
} // namespace

CBaseAnimator::CBaseAnimator(const char* name, CTransformationNode* parent) : CBaseObject(name, parent, FLAG_ANIMATOR)
{
    // m_parent cannot be null here, because the base constructor throws without a parent.
    m_parent->Dynamic(true);
}

// The start time is copied too, so the copy runs in step with its source.
CBaseAnimator::CBaseAnimator(const CBaseAnimator& source, CTransformationNode* parent, const char* name)
    : CBaseObject(source, parent, name), m_duration(source.m_duration), m_startTime(source.m_startTime)
{
    m_flags |= FLAG_ANIMATOR;
    m_parent->Dynamic(true);
}

CBaseAnimator::CBaseAnimator(CXMLINode& element, CTransformationNode* parent)
    : CBaseObject(element, parent, FLAG_ANIMATOR), m_startTime(AnimatorStepTime())
{
    element.ExactAttribute(m_duration, "Duration");
}

unsigned CBaseAnimator::_Now()
{
    CWorldManager* world = CWorldManager::Current();
    return world ? world->_CurrentTime() : 0;
}

bool CBaseAnimator::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_BASEANIMATOR || CBaseObject::WhoAreYou(kind);
}

// The start time is not written; a loaded animator begins at the world's step time.
void CBaseAnimator::Save(CXMLONode& element) const
{
    CBaseObject::Save(element);
    element.AddAttribute("Duration", m_duration, 0u);
}

bool CBaseAnimator::IsFinished() const
{
    // The end itself still counts as running, as in _Advance. The loop flag plays no part.
    return m_duration == 0 || _Now() > m_startTime + m_duration;
}

void CBaseAnimator::Loop(bool on)
{
    m_flags = on ? m_flags | FLAG_LOOP : m_flags & ~FLAG_LOOP;
}

// Within a run the difference never exceeds Duration, even when the end wraps past 2^32; a larger one means the
// start lies ahead, which counts as the run's beginning rather than as a time far past its end.
unsigned CBaseAnimator::_Elapsed(unsigned now) const
{
    const unsigned elapsed = now - m_startTime;
    // With start 100 and duration 50, time 90 gives 0. If the sum wrapped, the unsigned difference
    // is already right: start 0xFFFFFFF0, duration 32 and time 5 give 21.
    if (now < m_startTime && m_startTime + m_duration >= m_startTime)
        return 0;
    return elapsed;
}

// With start 1000 and duration 200, time 1050 gives 0.25 and 1200 gives 1.0, both running; 1201
// reports the end.
CBaseAnimator::SRun CBaseAnimator::_Advance(unsigned now)
{
    const unsigned end = m_startTime + m_duration;
    if (m_duration != 0 && now <= end)
        return {true, static_cast<double>(_Elapsed(now)) / static_cast<double>(m_duration)};
    // The next run counts from now, not from the old end, so a late step is not carried over. This
    // call still returns the final position.
    if (m_flags & FLAG_LOOP)
        m_startTime = now;
    return {false, 1.0};
}

// Angles are in radians. An axis above 2 returns the matrix as constructed.
CMatrix4x3 CBaseAnimator::_AxisRotation(unsigned axis, float angle)
{
    CMatrix4x3 m;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    switch (axis)
    {
    case 0:
        m.m[1][1] = c, m.m[1][2] = s, m.m[2][1] = -s, m.m[2][2] = c;
        break;
    case 1:
        m.m[0][0] = c, m.m[0][2] = -s, m.m[2][0] = s, m.m[2][2] = c;
        break;
    case 2:
        m.m[0][0] = c, m.m[0][1] = s, m.m[1][0] = -s, m.m[1][1] = c;
        break;
    default:
        break;
    }
    return m;
}

CQuaternion CBaseAnimator::_SphericalBlend(const CQuaternion& a, const CQuaternion& b, double t)
{
    double d = static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y + static_cast<double>(a.z) * b.z +
               static_cast<double>(a.w) * b.w;
    // Rounding can push the product of unit quaternions just past 1, where acos yields NaN.
    d = d < -1.0 ? -1.0 : (d > 1.0 ? 1.0 : d);
    const double omega = std::acos(d);
    const double s = std::sin(omega);
    // Nearly equal or opposite inputs would divide by almost zero.
    if (s < 0.001)
        return a;
    // For a product of 0 and t of 0.5, both weights are about 0.707.
    const double ka = std::sin((1.0 - t) * omega) / s;
    const double kb = std::sin(t * omega) / s;
    return CQuaternion(static_cast<float>(a.x * ka + b.x * kb), static_cast<float>(a.y * ka + b.y * kb),
                       static_cast<float>(a.z * ka + b.z * kb), static_cast<float>(a.w * ka + b.w * kb));
}
