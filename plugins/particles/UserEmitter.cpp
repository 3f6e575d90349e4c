/*
 * Lets the application emit particles through a callback, which only the creation record supplies.
 * Each Emit advances the emitter's time and then calls the callback, if there is one, with the
 * emitter and its active time.
 */
#include "UserEmitter.h"

#include "TransformationNode.h"

CUserEmitter::CUserEmitter(const char* name, const NGantrova::SCreateUserEmitter& record)
    : CBaseEmitter(name, static_cast<CTransformationNode*>(record.parent), record.animator), m_callback(record.callback)
{
}

CUserEmitter::CUserEmitter(const CUserEmitter& source, CTransformationNode* parent, const char* name)
    : CBaseEmitter(source, parent, name)
{
}

CUserEmitter::CUserEmitter(CXMLINode& element, CTransformationNode* parent) : CBaseEmitter(element, parent) {}

IBaseObject* CUserEmitter::Clone(ITransformationNode* parent, const char* name, std::uint32_t) const
{
    return new CUserEmitter(*this, static_cast<CTransformationNode*>(parent), name);
}

bool CUserEmitter::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_USEREMITTER || CBaseEmitter::WhoAreYou(kind);
}

void CUserEmitter::Emit(CBaseParticleAnimator*)
{
    // Comes before the test, so time also advances for an emitter without a callback.
    AdvanceTime();
    if (m_callback)
        m_callback->Emit(this, m_activeTime);
}
