/*
 * Lets the application act on particles through a callback, which only the creation record
 * supplies. Each Apply hands it the particles, their count and the timing of the batch, together
 * with the force itself.
 */
#include "UserForce.h"

#include "ParticleBatch.h"
#include "TransformationNode.h"

CUserForce::CUserForce(const char* name, const NGantrova::SCreateUserForce& record)
    : CBaseForce(name, static_cast<CTransformationNode*>(record.parent), record.animator), m_callback(record.callback)
{
}

CUserForce::CUserForce(const CUserForce& source, CTransformationNode* parent, const char* name)
    : CBaseForce(source, parent, name)
{
}

CUserForce::CUserForce(CXMLINode& element, CTransformationNode* parent) : CBaseForce(element, parent) {}

IBaseObject* CUserForce::Clone(ITransformationNode* parent, const char* name, std::uint32_t) const
{
    return new CUserForce(*this, static_cast<CTransformationNode*>(parent), name);
}

bool CUserForce::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_USERFORCE || CBaseForce::WhoAreYou(kind);
}

void CUserForce::Apply(SParticleBatch& batch)
{
    // The callback sees just these three members of the batch. Without a callback the particles
    // stay unchanged.
    SParticleSpan span{batch.particles, batch.count, batch.timing};
    if (m_callback)
        m_callback->Apply(span, this);
}
