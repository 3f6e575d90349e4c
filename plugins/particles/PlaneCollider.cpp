/*
 * Bounces particles off one side of a plane. The plane is kept as given for the side tests and as
 * a unit normal for reflecting velocities; PlaneEquation sets both together. Apply looks for paths
 * that went from the positive to the negative side during the step, then moves the particle to the
 * hit point, turns and damps its velocity and spends the rest of the step on the new course.
 */
#include "PlaneCollider.h"

#include "GanSceneParser.h"
#include "ParticleBatch.h"
#include "TransformationNode.h"

#include <cmath>

namespace
{
float PlaneDot(const CVector& a, const CVector& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
} // namespace

CPlaneCollider::CPlaneCollider(const char* name, const NGantrova::SCreateForce& record)
    : CBaseCollider(name, static_cast<CTransformationNode*>(record.parent), record.animator)
{
}

CPlaneCollider::CPlaneCollider(const CPlaneCollider& source, CTransformationNode* parent, const char* name)
    : CBaseCollider(source, parent, name)
{
}

CPlaneCollider::CPlaneCollider(CXMLINode& element, CTransformationNode* parent) : CBaseCollider(element, parent)
{
    // Read into a copy and passed through PlaneEquation, because writing m_plane directly would
    // leave m_normal behind.
    CVector plane = m_plane;
    element.ExactAttribute(plane, "PlaneEquation");
    PlaneEquation(plane);
}

IBaseObject* CPlaneCollider::Clone(ITransformationNode* parent, const char* name, std::uint32_t) const
{
    return new CPlaneCollider(*this, static_cast<CTransformationNode*>(parent), name);
}

bool CPlaneCollider::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_PLANECOLLIDER || CBaseCollider::WhoAreYou(kind);
}

void CPlaneCollider::Save(CXMLONode& element) const
{
    CBaseCollider::Save(element);
    element.AddAttribute("PlaneEquation", m_plane, CVector(0, 1, 0, 0));
}

void CPlaneCollider::PlaneEquation(const CVector& plane)
{
    // The equation is not normalised: scaling it changes neither the signs nor the ratio that
    // Apply uses. The x, y and z must not all be zero, as the normal is divided by their length.
    m_plane = plane;
    const float length = std::sqrt(plane.x * plane.x + plane.y * plane.y + plane.z * plane.z);
    m_normal = CVector(plane.x / length, plane.y / length, plane.z / length, 0.0f);
}

void CPlaneCollider::PlaneFromPointNormal(const CVector& normal, const CVector& point)
{
    // The length includes w, so a normal should come with w 0. For normal (0, 2, 0, 0) and point
    // (0, 3, 0, 1) the result is (0, 1, 0, -3), the plane y = 3.
    const float k = 1.0f / std::sqrt(PlaneDot(normal, normal));
    const CVector n(normal.x * k, normal.y * k, normal.z * k, normal.w * k);
    PlaneEquation(CVector(n.x, n.y, n.z, -PlaneDot(n, point)));
}

void CPlaneCollider::Apply(SParticleBatch& batch)
{
    const float d = batch.timing.stepSeconds;
    const CVector& n = m_normal;
    for (unsigned i = 0; i < batch.count; ++i)
    {
        SParticle& p = batch.particles[i];
        const float f = PlaneDot(m_plane, p.previousPosition);
        const float g = PlaneDot(m_plane, p.position);
        // The sign bits decide: a path that ends at -0 crossed the plane, one that ends at +0 did not.
        if (!std::signbit(g) || std::signbit(f))
            continue;
        // Here f is not negative and g is not positive, so s is the share of the path before the
        // hit and rest the share after it. For f = 3 and g = -1 the span is 4, s is 0.75 and rest
        // is 0.25.
        const float span = f - g;
        // A path from +0 to -0 lies in the plane; it stays where it is instead of dividing by zero.
        const float s = span != 0.0f ? f / span : 1.0f;
        const float rest = span != 0.0f ? -g / span : 0.0f;
        const CVector& from = p.previousPosition;
        p.position = CVector(from.x + s * (p.position.x - from.x), from.y + s * (p.position.y - from.y),
                             from.z + s * (p.position.z - from.z), from.w + s * (p.position.w - from.w));
        CVector& v = p.velocity;
        // Mirrors the velocity: (1, -2, 0) against the normal (0, 1, 0) gives along = -4 and
        // becomes (1, 2, 0).
        const float along = 2.0f * (v.x * n.x + v.y * n.y + v.z * n.z + v.w * n.w);
        v = CVector(v.x - along * n.x, v.y - along * n.y, v.z - along * n.z, v.w - along * n.w);
        v = CVector(v.x - m_damping * v.x, v.y - m_damping * v.y, v.z - m_damping * v.z, v.w - m_damping * v.w);
        // Tested after damping; a particle this slow stops at the hit point and gives up the rest
        // of its step.
        if (m_speedClampActive && std::sqrt(PlaneDot(v, v)) < m_speedClamp)
        {
            v = CVector(0, 0, 0, 0);
            continue;
        }
        const float travel = rest * d;
        p.position = CVector(p.position.x + travel * v.x, p.position.y + travel * v.y, p.position.z + travel * v.z,
                             p.position.w + travel * v.w);
    }
}
