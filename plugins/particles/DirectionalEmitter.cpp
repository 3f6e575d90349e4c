/*
 * Emits particles from one point into a cone, or a band between two cones, around the Y axis of
 * the emission matrix. The birth rate code sets how many are due in a step, and Direction draws an
 * angle, a speed and a turn around the axis for each of them from the plug-in's shared random
 * generator.
 */
#include "DirectionalEmitter.h"

#include "BaseParticleAnimator.h"
#include "GanSceneParser.h"
#include "ParticlePlugIn.h"
#include "TransformationNode.h"

#include <cmath>

namespace
{
constexpr float kFullTurn = 6.2831855f;
} // namespace

CDirectionalEmitter::CDirectionalEmitter(const char* name, const NGantrova::SCreateEmitter& record)
    : CPointEmitter(name, record)
{
}

CDirectionalEmitter::CDirectionalEmitter(const CDirectionalEmitter& source, CTransformationNode* parent,
                                         const char* name)
    : CPointEmitter(source, parent, name), m_angleMin(source.m_angleMin), m_angleMax(source.m_angleMax)
{
}

CDirectionalEmitter::CDirectionalEmitter(CXMLINode& element, CTransformationNode* parent)
    : CPointEmitter(element, parent)
{
    element.ExactAttribute(m_angleMin, "MinAng");
    element.ExactAttribute(m_angleMax, "MaxAng");
}

IBaseObject* CDirectionalEmitter::Clone(ITransformationNode* parent, const char* name, std::uint32_t) const
{
    return new CDirectionalEmitter(*this, static_cast<CTransformationNode*>(parent), name);
}

bool CDirectionalEmitter::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_DIRECTIONALEMITTER || CPointEmitter::WhoAreYou(kind);
}

void CDirectionalEmitter::Save(CXMLONode& element) const
{
    CPointEmitter::Save(element);
    element.AddAttribute("MinAng", m_angleMin, 0.0f);
    element.AddAttribute("MaxAng", m_angleMax, 0.0f);
}

void CDirectionalEmitter::Angles(float minimum, float maximum)
{
    m_angleMin = minimum;
    m_angleMax = maximum;
}

void CDirectionalEmitter::Angles(float* minimum, float* maximum) const
{
    *minimum = m_angleMin;
    *maximum = m_angleMax;
}

// The angles are radians measured from the Y axis: theta 0 gives (0, speed, 0), and a quarter turn
// with phi 0 gives (speed, 0, 0). Because theta itself is drawn evenly, directions crowd towards
// the axis.
CVector CDirectionalEmitter::Direction(const CMatrix4x4& emission) const
{
    CParticleRandom& random = NParticleSystem::Random();
    const float theta = random.Uniform(m_angleMin, m_angleMax);
    const float speed = random.Uniform(m_speedMin, m_speedMax);
    const float phi = random.Uniform(0.0f, kFullTurn);
    const float dx = speed * (std::sin(theta) * std::cos(phi));
    const float dy = speed * std::cos(theta);
    const float dz = speed * -(std::sin(theta) * std::sin(phi));
    const auto& m = emission.m;
    // A row vector times the upper three rows; the translation row is left out because this is a
    // velocity, not a point.
    return CVector(dx * m[0][0] + dy * m[1][0] + dz * m[2][0], dx * m[0][1] + dy * m[1][1] + dz * m[2][1],
                   dx * m[0][2] + dy * m[1][2] + dz * m[2][2], 0.0f);
}

void CDirectionalEmitter::Emit(CBaseParticleAnimator* animator)
{
    CBirthRateBasedEmitter::Emit(animator);
    // The step's count is already used up here, so without an animator these particles are dropped
    // and not made up later.
    if (m_toEmit <= 0 || !animator)
        return;
    const CMatrix4x4 emission = EmissionMatrix();
    const CVector origin = EmissionOrigin();
    for (int i = 0; i < m_toEmit; ++i)
    {
        SParticleSpawn spawn;
        spawn.position = origin;
        spawn.velocity = Direction(emission);
        // The result is ignored: a particle refused by a full ring is lost, not tried again.
        animator->AddParticle(spawn);
    }
}
