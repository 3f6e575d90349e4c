/*
 * Moves, turns or scales a transformation node over time. On a pass, Transform asks _Advance where
 * the run stands at _Now, blends the start and end data by that fraction, or takes the end data
 * when no run is active, and applies the result to the parent node's local matrix. The user
 * animator differs: it works out its own time fraction and leaves the matrix to a client's
 * callback. Setup only stores the run and its data, so the node itself moves at the next
 * Transform. Save and the element constructors have to agree on attribute names.
 */
#include "BasicAnimator.h"

#include "GanSceneParser.h"
#include "GenericException.h"
#include "Matrix4x3.h"
#include "TransformationNode.h"
#include "UserAnimatorFunction.h"

#include <cmath>

namespace
{
constexpr const char* kBasicAnimatorSource = "world\\Keyframer\\BasicAnimator";

// Row 3 holds the offset because the matrices act on row vectors; v.w takes no part.
CMatrix4x3 BasicTranslation(const CVector& v)
{
    CMatrix4x3 m;
    m.m[3][0] = v.x, m.m[3][1] = v.y, m.m[3][2] = v.z;
    return m;
}

// Interpolated in double precision, stored as floats.
float BasicLerp(float from, float to, double t)
{
    // Widening before the subtraction keeps the difference in double, so two huge floats of
    // opposite sign cannot overflow. From 2 to 6 at t 0.25 the result is 2 + 4 * 0.25 = 3.
    return static_cast<float>(from + (static_cast<double>(to) - from) * t);
}

// Blends w along with the rest, though the matrices built from the result read x, y and z alone.
CVector BasicLerp(const CVector& from, const CVector& to, double t)
{
    return CVector(BasicLerp(from.x, to.x, t), BasicLerp(from.y, to.y, t), BasicLerp(from.z, to.z, t),
                   BasicLerp(from.w, to.w, t));
}

// A downcast without a runtime check: whoever calls Clone must pass a parent that really is a
// CTransformationNode, as any other implementation of the interface leads to undefined behaviour.
CTransformationNode* BasicParent(ITransformationNode* parent)
{
    return static_cast<CTransformationNode*>(parent);
}
} // namespace

// Rotation

CRotationAnimator::CRotationAnimator(const char* name, CTransformationNode* parent, unsigned rotationType)
    : CBaseAnimator(name, parent), m_rotationType(rotationType)
{
}

// The current angle is copied too, so Angle() on the copy agrees with the source before the copy's
// first Transform.
CRotationAnimator::CRotationAnimator(const CRotationAnimator& source, CTransformationNode* parent, const char* name)
    : CBaseAnimator(source, parent, name), m_rotationType(source.m_rotationType), m_angle(source.m_angle),
      m_endAngle(source.m_endAngle), m_startAngle(source.m_startAngle)
{
}

// The current angle is not read from the element; the first Transform works it out from the two
// ends.
CRotationAnimator::CRotationAnimator(CXMLINode& element, CTransformationNode* parent) : CBaseAnimator(element, parent)
{
    element.ExactAttribute(m_rotationType, "RotationType");
    element.ExactAttribute(m_startAngle, "StartAngle");
    element.ExactAttribute(m_endAngle, "EndAngle");
}

// The flags go unused. The copy keeps the source's start time and duration, so it joins the run at
// the same point; a clone that is to begin at another time needs its own Setup.
IBaseObject* CRotationAnimator::Clone(ITransformationNode* parent, const char* name, std::uint32_t) const
{
    return static_cast<CBaseObject*>(new CRotationAnimator(*this, BasicParent(parent), name));
}

void CRotationAnimator::Transform()
{
    // _Advance can move m_startTime to restart a loop, so it is called once per pass and its
    // result kept for the fraction and the active test alike.
    const SRun run = _Advance(_Now());
    // Without an active run the end angle holds, so a finished turn does not spring back. From 0
    // to 3 at t 0.5 the angle is 1.5. The cast gives both arms of the conditional the type float.
    m_angle = run.active ? BasicLerp(m_startAngle, m_endAngle, run.t) : static_cast<float>(m_endAngle);
    // Multiplied in rather than assigned, so the turn combines with what the local matrix already
    // holds. m_angle records the last result and is no input to the next pass.
    _Node().MultiplyLocalTrfm(_AxisRotation(m_rotationType, m_angle));
}

// Tests its own kind first and then asks the base, so the animator also answers to the kinds of
// CBaseAnimator.
bool CRotationAnimator::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_ROTATIONANIMATOR || CBaseAnimator::WhoAreYou(kind);
}

// The current angle is not written, since Transform derives it from the two ends and the time.
void CRotationAnimator::Save(CXMLONode& element) const
{
    CBaseAnimator::Save(element);
    element.AddAttribute("RotationType", m_rotationType, 0u);
    element.AddAttribute("StartAngle", m_startAngle, CFloat(0));
    element.AddAttribute("EndAngle", m_endAngle, CFloat(0));
}

// Replaces the run and both ends but not the axis, which has its own setter.
void CRotationAnimator::Setup(unsigned startTime, unsigned duration, CFloat startAngle, CFloat endAngle)
{
    m_startTime = startTime;
    m_duration = duration;
    m_startAngle = startAngle;
    m_endAngle = endAngle;
    if (duration != 0)
        m_angle = endAngle;
}

// Translation and scale

CTransScaleAnimator::CTransScaleAnimator(const char* name, CTransformationNode* parent, unsigned transformType)
    : CBaseAnimator(name, parent), m_transformType(transformType)
{
}

CTransScaleAnimator::CTransScaleAnimator(const CTransScaleAnimator& source, CTransformationNode* parent,
                                         const char* name)
    : CBaseAnimator(source, parent, name), m_transformType(source.m_transformType), m_value(source.m_value),
      m_endPos(source.m_endPos), m_startPos(source.m_startPos)
{
}

CTransScaleAnimator::CTransScaleAnimator(CXMLINode& element, CTransformationNode* parent)
    : CBaseAnimator(element, parent)
{
    element.ExactAttribute(m_transformType, "TransformType");
    element.ExactAttribute(m_startPos, "StartPos");
    element.ExactAttribute(m_endPos, "EndPos");
}

IBaseObject* CTransScaleAnimator::Clone(ITransformationNode* parent, const char* name, std::uint32_t) const
{
    return static_cast<CBaseObject*>(new CTransScaleAnimator(*this, BasicParent(parent), name));
}

void CTransScaleAnimator::Transform()
{
    const SRun run = _Advance(_Now());
    // Assigned anew on each pass, so a change made through Value() lasts only until the next
    // Transform.
    m_value = run.active ? BasicLerp(m_startPos, m_endPos, run.t) : m_endPos;
    CMatrix4x3 m;
    // Type 0 fills the translation row, type 1 the diagonal; for any other type m stays the
    // identity and the multiplication below has no effect. A scale from (1, 1, 1) to (3, 3, 3) at
    // t 0.5 puts 2 on the diagonal.
    if (m_transformType == 0)
        m = BasicTranslation(m_value);
    else if (m_transformType == 1)
        m.m[0][0] = m_value.x, m.m[1][1] = m_value.y, m.m[2][2] = m_value.z;
    _Node().MultiplyLocalTrfm(m);
}

bool CTransScaleAnimator::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_TRANSSCALEANIMATOR || CBaseAnimator::WhoAreYou(kind);
}

void CTransScaleAnimator::Save(CXMLONode& element) const
{
    CBaseAnimator::Save(element);
    element.AddAttribute("TransformType", m_transformType, 0u);
    element.AddAttribute("StartPos", m_startPos, CVector(0, 0, 0, 0));
    element.AddAttribute("EndPos", m_endPos, CVector(0, 0, 0, 0));
}

// With a duration m_value keeps its old content until the next Transform, so Value() read in
// between still shows the previous result.
void CTransScaleAnimator::Setup(unsigned startTime, unsigned duration, const CVector& startPos, const CVector& endPos)
{
    m_startTime = startTime;
    m_duration = duration;
    m_startPos = startPos;
    m_endPos = endPos;
    if (duration == 0)
        m_value = endPos;
}

// Spherical

CSphericalAnimator::CSphericalAnimator(const char* name, CTransformationNode* parent) : CBaseAnimator(name, parent) {}

CSphericalAnimator::CSphericalAnimator(const CSphericalAnimator& source, CTransformationNode* parent, const char* name)
    : CBaseAnimator(source, parent, name), m_value(source.m_value), m_endAxis(source.m_endAxis),
      m_startAxis(source.m_startAxis)
{
}

CSphericalAnimator::CSphericalAnimator(CXMLINode& element, CTransformationNode* parent) : CBaseAnimator(element, parent)
{
    element.ExactAttribute(m_startAxis, "StartAxis");
    element.ExactAttribute(m_endAxis, "EndAxis");
}

IBaseObject* CSphericalAnimator::Clone(ITransformationNode* parent, const char* name, std::uint32_t) const
{
    return static_cast<CBaseObject*>(new CSphericalAnimator(*this, BasicParent(parent), name));
}

void CSphericalAnimator::Transform()
{
    const SRun run = _Advance(_Now());
    // The signs of the quaternions matter: q and -q are the same turn, but the blend follows the
    // arc as given, so negating one end sends the node the other way round.
    m_value = run.active ? _SphericalBlend(m_startAxis, m_endAxis, run.t) : m_endAxis;
    _Node().LocalTrfmRotate(m_value);
}

bool CSphericalAnimator::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_SPHERICALANIMATOR || CBaseAnimator::WhoAreYou(kind);
}

void CSphericalAnimator::Save(CXMLONode& element) const
{
    CBaseAnimator::Save(element);
    element.AddAttribute("StartAxis", m_startAxis, CQuaternion());
    element.AddAttribute("EndAxis", m_endAxis, CQuaternion());
}

void CSphericalAnimator::Setup(unsigned startTime, unsigned duration, const CQuaternion& startAxis,
                               const CQuaternion& endAxis)
{
    m_startTime = startTime;
    m_duration = duration;
    m_startAxis = startAxis;
    m_endAxis = endAxis;
    if (duration == 0)
        m_value = endAxis;
}

// Bezier and Hermite

CBezierHermiteAnimator::CBezierHermiteAnimator(const char* name, CTransformationNode* parent, unsigned type)
    : CBaseAnimator(name, parent), m_type(type)
{
}

CBezierHermiteAnimator::CBezierHermiteAnimator(const CBezierHermiteAnimator& source, CTransformationNode* parent,
                                               const char* name)
    : CBaseAnimator(source, parent, name), m_type(source.m_type), m_value(source.m_value)
{
    for (int i = 0; i < 4; ++i)
        m_points[i] = source.m_points[i];
}

CBezierHermiteAnimator::CBezierHermiteAnimator(CXMLINode& element, CTransformationNode* parent)
    : CBaseAnimator(element, parent)
{
    element.ExactAttribute(m_type, "CurveType");
    // Without a ControlPoints node the four points stay zero. The chain reads them by position, in
    // the order in which Save writes them.
    if (CXMLINode* points = element.ExactNode("ControlPoints"))
        *points >> m_points[0] >> m_points[1] >> m_points[2] >> m_points[3];
}

IBaseObject* CBezierHermiteAnimator::Clone(ITransformationNode* parent, const char* name, std::uint32_t) const
{
    return static_cast<CBaseObject*>(new CBezierHermiteAnimator(*this, BasicParent(parent), name));
}

void CBezierHermiteAnimator::Transform()
{
    const SRun run = _Advance(_Now());
    const CVector* p = m_points;
    // The resting point depends on the curve: a Bezier ends at point 3, a Hermite at point 2,
    // because its point 3 is the end tangent and no position.
    if (!run.active)
        m_value = m_type == 0 ? p[3] : p[2];
    else if (m_type <= 1)
    {
        const double t = run.t;
        double k[4];
        if (m_type == 0)
        {
            // The weights sum to 1 and lead from p[0] at t 0 to p[3] at t 1. At t 0.5 they are
            // 0.125, 0.375, 0.375 and 0.125.
            const double u = 1.0 - t;
            k[0] = u * u * u, k[1] = 3 * t * u * u, k[2] = 3 * t * t * u, k[3] = t * t * t;
        }
        else
        {
            // k[0] and k[2] weigh the positions and sum to 1; k[1] and k[3] weigh the tangents and
            // vanish at both ends. At t 0.5 the four are 0.5, 0.125, 0.5 and -0.125. The tangents
            // are rates over the whole run, not per millisecond.
            const double t2 = t * t, t3 = t2 * t;
            k[0] = 2 * t3 - 3 * t2 + 1, k[1] = t3 - 2 * t2 + t, k[2] = -2 * t3 + 3 * t2, k[3] = t3 - t2;
        }
        // The member pointer lets one formula serve all four parts of the vector; the sum is
        // formed in double and narrowed once.
        const auto blend = [&](float CVector::*axis) {
            return static_cast<float>(k[0] * (p[0].*axis) + k[1] * (p[1].*axis) + k[2] * (p[2].*axis) +
                                      k[3] * (p[3].*axis));
        };
        m_value = CVector(blend(&CVector::x), blend(&CVector::y), blend(&CVector::z), blend(&CVector::w));
    }
    // Stands outside the branches, so a type above 1 still applies the value it kept.
    _Node().MultiplyLocalTrfm(BasicTranslation(m_value));
}

bool CBezierHermiteAnimator::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_BEZIERHERMITEANIMATOR || CBaseAnimator::WhoAreYou(kind);
}

void CBezierHermiteAnimator::Save(CXMLONode& element) const
{
    CBaseAnimator::Save(element);
    element.AddAttribute("CurveType", m_type, 0u);
    CXMLONode& points = element.AddNode("ControlPoints");
    for (const CVector& point : m_points)
        points << point << CXMLONode::endl;
}

// For a Hermite curve p1 and p3 are tangents, so the positions belong in p0 and p2.
void CBezierHermiteAnimator::Setup(unsigned startTime, unsigned duration, const CVector& p0, const CVector& p1,
                                   const CVector& p2, const CVector& p3)
{
    m_startTime = startTime;
    m_duration = duration;
    m_points[0] = p0, m_points[1] = p1, m_points[2] = p2, m_points[3] = p3;
    if (duration == 0)
        m_value = p3;
}

// User

CUserAnimator::CUserAnimator(const char* name, CTransformationNode* parent) : CBaseAnimator(name, parent) {}

// Both animators then point to the same callback object, which has to outlive them both.
CUserAnimator::CUserAnimator(const CUserAnimator& source, CTransformationNode* parent, const char* name)
    : CBaseAnimator(source, parent, name), m_function(source.m_function)
{
}

// An element carries no callback, so m_function stays null and the client has to set one before
// the first Transform.
CUserAnimator::CUserAnimator(CXMLINode& element, CTransformationNode* parent) : CBaseAnimator(element, parent) {}

IBaseObject* CUserAnimator::Clone(ITransformationNode* parent, const char* name, std::uint32_t) const
{
    return static_cast<CBaseObject*>(new CUserAnimator(*this, BasicParent(parent), name));
}

void CUserAnimator::Transform()
{
    if (!m_function)
    {
        char name[21];
        DumpName(name);
        // Thrown as a pointer to a heap object, so a handler has to catch the pointer type, not a
        // reference.
        auto* e = new CGenericException(NGantrova::NULL_POINTER_USAGE, kBasicAnimatorSource, __LINE__);
        e->InfoStream() << "UserAnimator: " << name << '\n';
        throw e;
    }
    const unsigned now = _Now();
    // The restart drops the overshoot. With start 1000 and duration 500, now 1500 still gives t 1,
    // while now 1510 moves the start to 1510 and gives t 0. With duration 0 a looping animator
    // restarts on each pass.
    if ((m_duration == 0 || now > m_startTime + m_duration) && (m_flags & FLAG_LOOP))
        m_startTime = now;
    // Duration 0 gives t 0 instead of a division by zero. Without the loop bit t is not capped:
    // start 1000, duration 500 and now 1750 give 1.5, so the callback must cope with values above
    // 1.
    const float t = m_duration == 0 ? 0.0f : static_cast<float>(static_cast<double>(_Elapsed(now)) / m_duration);
    m_function->Animate(m_parent, t);
}

bool CUserAnimator::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_USERANIMATOR || CBaseAnimator::WhoAreYou(kind);
}

// Leaves the callback in place, so the same function can serve one run after another.
void CUserAnimator::Setup(unsigned startTime, unsigned duration)
{
    m_startTime = startTime;
    m_duration = duration;
}
