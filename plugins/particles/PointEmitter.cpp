/*
 * Emits particles from a single point, along a single direction and at random speeds. The base
 * class's Emit runs first, then m_toEmit says how many spawns to build here from the parent's
 * world matrix, the emitter's own matrix and the shared random generator.
 */
#include "PointEmitter.h"

#include "BaseParticleAnimator.h"
#include "GanSceneParser.h"
#include "ParticlePlugIn.h"
#include "TransformationNode.h"

CPointEmitter::CPointEmitter(const char* name, const NGantrova::SCreateEmitter& record)
    : CBirthRateBasedEmitter(name, static_cast<CTransformationNode*>(record.parent), record.animator)
{
}

CPointEmitter::CPointEmitter(const CPointEmitter& source, CTransformationNode* parent, const char* name)
    : CBirthRateBasedEmitter(source, parent, name), m_speedMin(source.m_speedMin), m_speedMax(source.m_speedMax)
{
}

CPointEmitter::CPointEmitter(CXMLINode& element, CTransformationNode* parent) : CBirthRateBasedEmitter(element, parent)
{
    element.ExactAttribute(m_speedMin, "SpeedMin");
    element.ExactAttribute(m_speedMax, "SpeedMax");
}

IBaseObject* CPointEmitter::Clone(ITransformationNode* parent, const char* name, std::uint32_t) const
{
    return new CPointEmitter(*this, static_cast<CTransformationNode*>(parent), name);
}

bool CPointEmitter::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_POINTEMITTER || CBirthRateBasedEmitter::WhoAreYou(kind);
}

void CPointEmitter::Save(CXMLONode& element) const
{
    CBirthRateBasedEmitter::Save(element);
    element.AddAttribute("SpeedMin", m_speedMin, 0.0f);
    element.AddAttribute("SpeedMax", m_speedMax, 1.0f);
}

// The bounds are stored unchecked; Uniform interpolates between them, so swapped bounds cover the
// same range.
void CPointEmitter::Speed(float minimum, float maximum)
{
    m_speedMin = minimum;
    m_speedMax = maximum;
}

// Both pointers are written without a test and must not be null.
void CPointEmitter::Speed(float* minimum, float* maximum) const
{
    *minimum = m_speedMin;
    *maximum = m_speedMax;
}

CMatrix4x4 CPointEmitter::EmissionMatrix() const
{
    CMatrix4x4 emission;
    if (m_parent)
        CMatrix4x4::Multiply(m_parent->FinalTrfm(), m_emitterMatrix, emission);
    else
        emission = m_emitterMatrix;
    return emission;
}

// Only the parent's translation counts: a translation in the emitter's own matrix turns up in
// EmissionMatrix but does not move the birth point.
CVector CPointEmitter::EmissionOrigin() const
{
    if (!m_parent)
        return CVector(0, 0, 0, 1);
    const D3DMATRIX& world = m_parent->FinalTrfm();
    return CVector(world.m[3][0], world.m[3][1], world.m[3][2], world.m[3][3]);
}

void CPointEmitter::Emit(CBaseParticleAnimator* animator)
{
    // The base call comes before the animator test, so it runs even when there is no animator to
    // fill.
    CBirthRateBasedEmitter::Emit(animator);
    if (m_toEmit <= 0 || !animator)
        return;
    // Worked out once per call, so the particles of one call share origin and direction and differ
    // in speed alone.
    const CMatrix4x4 emission = EmissionMatrix();
    const CVector origin = EmissionOrigin();
    CParticleRandom& random = NParticleSystem::Random();
    for (int i = 0; i < m_toEmit; ++i)
    {
        SParticleSpawn spawn;
        spawn.position = origin;
        const float speed = random.Uniform(m_speedMin, m_speedMax);
        // Row 2 is where the matrix sends the local z axis. It is not normalised, so scale carries
        // over: a speed of 3 under a scale of 2 gives 6. The w of 0 marks a direction, which
        // translation leaves alone.
        spawn.velocity = CVector(speed * emission.m[2][0], speed * emission.m[2][1], speed * emission.m[2][2], 0.0f);
        animator->AddParticle(spawn);
    }
}
