/*
 * Spawns particles at the positions stored in a particle pool's records. Emit lets the birth-rate
 * base run first, then for each particle due gets a record number from NextPoolIndex, reads that
 * record, moves it by the parent's transform and hands it to the animator. The walk through the
 * pool lives in m_poolIndex, m_step and m_stopped, which persist between calls and are written by
 * Save and read back by the XML constructor. The emitter holds a reference on m_pool, which Pool
 * swaps and the destructor gives back.
 */
#include "PoolEmitter.h"

#include "BaseParticleAnimator.h"
#include "GanSceneParser.h"
#include "ParticleObjects.h"
#include "ParticlePlugIn.h"
#include "ResrcBaseParticlePool.h"
#include "ResrcDynamicParticlePool.h"
#include "TransformationNode.h"

#include <cstdlib>
#include <cstring>

namespace
{
constexpr const char* kPoolEmitterSource = "PoolEmitter.cpp";

// The value of the second attribute named exactly "StepAdd": where older scenes kept the pool index.
bool SecondStepAdd(const CXMLINode& node, int& value)
{
    int seen = 0;
    for (unsigned i = 0; i < node.AttributeNumber(); ++i)
    {
        const char* text = node.Attribute(i);
        if (std::strncmp(text, "StepAdd", 7) != 0)
            continue;
        const char* at = text + 7;
        while (*at == ' ' || *at == '\t')
            ++at;
        // A longer name such as StepAddX fails the '=' test before seen is raised, so just exact
        // names count: StepAdd="65536" StepAdd="3" gives 3.
        if (*at != '=' || ++seen != 2)
            continue;
        const char* quote = std::strchr(at, '"');
        if (!quote)
            return false;
        value = static_cast<int>(std::strtol(quote + 1, nullptr, 10));
        return true;
    }
    return false;
}

} // namespace

CPoolEmitter::CPoolEmitter(const char* name, const NGantrova::SCreatePoolEmitter& record)
    : CDirectionalEmitter(name, NGantrova::SCreateEmitter{record.parent, record.animator})
{
    if (record.pool)
        m_pool = static_cast<CResrcBaseParticlePool*>(NParticleSystem::ResrcManager().GetResource(
            record.pool, CResrcDynamicParticlePool::kTypeId, nullptr, false));
}

CPoolEmitter::CPoolEmitter(const CPoolEmitter& source, CTransformationNode* parent, const char* name)
    : CDirectionalEmitter(source, parent, name)
{
    if (source.m_pool)
        m_pool = static_cast<CResrcBaseParticlePool*>(NParticleSystem::ResrcManager().AddRef(source.m_pool));
}

CPoolEmitter::CPoolEmitter(CXMLINode& element, CTransformationNode* parent) : CDirectionalEmitter(element, parent)
{
    CXMLINode* state = element.ExactNode("PoolState");
    if (!state)
        return;
    char poolName[256] = "";
    state->ExactAttribute(poolName, "PoolResrc");
    state->ExactAttribute(m_procFlags, "ProcFlags");
    state->ExactAttribute(m_step, "Step");
    state->ExactAttribute(m_stepAdd, "StepAdd");
    // The index has a key of its own; scenes that wrote it as a second "StepAdd" still read.
    if (state->HasExactAttribute("PoolIndex"))
        state->ExactAttribute(m_poolIndex, "PoolIndex");
    else
        SecondStepAdd(*state, m_poolIndex);
    state->ExactAttribute(m_stopped, "Stopped");
    if (poolName[0] == '\0')
        return;
    try
    {
        m_pool = static_cast<CResrcBaseParticlePool*>(
            NParticleSystem::ResrcManager().GetResource(poolName, CResrcDynamicParticlePool::kTypeId, nullptr, false));
    }
    catch (...)
    {
        NParticleSystem::RethrowWithObject(*this, kPoolEmitterSource, __LINE__);
    }
}

CPoolEmitter::~CPoolEmitter()
{
    // The link is tested here because the manager may be null by now; the release is then skipped.
    if (m_pool)
        if (CResrcManager* manager = NParticleSystem::EngineLinks().resrcManager)
            manager->Release(m_pool);
}

IBaseObject* CPoolEmitter::Clone(ITransformationNode* parent, const char* name, std::uint32_t) const
{
    return new CPoolEmitter(*this, static_cast<CTransformationNode*>(parent), name);
}

bool CPoolEmitter::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_POOLEMITTER || CDirectionalEmitter::WhoAreYou(kind);
}

void CPoolEmitter::Save(CXMLONode& element) const
{
    CDirectionalEmitter::Save(element);
    CXMLONode& state = element.AddNode("PoolState");
    state.AddAttribute("PoolResrc", m_pool ? m_pool->ResrcName() : "", "");
    state.AddAttribute("ProcFlags", m_procFlags, std::uint32_t(PROC_DEFAULT));
    state.AddAttribute("Step", m_step, 0u);
    state.AddAttribute("StepAdd", m_stepAdd, 0x10000u);
    state.AddAttribute("PoolIndex", m_poolIndex, 0);
    state.AddAttribute("Stopped", m_stopped, 0u);
}

void CPoolEmitter::Pool(CResrcBaseParticlePool* pool)
{
    CResrcManager& manager = NParticleSystem::ResrcManager();
    // The new reference is taken before the old one is released, so passing the pool already held
    // cannot drop its last reference in between.
    manager.AddRef(pool);
    CResrcBaseParticlePool* old = m_pool;
    m_pool = pool;
    manager.Release(old);
}

void CPoolEmitter::Restart()
{
    // Other modes keep their index and step; an in-order walk goes back to record 0 and may run
    // again after having stopped.
    if (!(m_procFlags & PROC_IN_ORDER))
        return;
    m_poolIndex = 0;
    m_step = 0;
    m_stopped = 0;
}

// m_step counts in parts of 0x10000, and the index moves on once a whole one has built up. The
// step is added after the test, so a fresh in-order walk yields index 0 first. With m_stepAdd at
// 0x8000 the calls return 0, 0, 1, 1, 2, each record serving twice.
int CPoolEmitter::NextPoolIndex(unsigned count)
{
    // The callback is asked on each call, whatever m_step holds. Without one the index becomes -1,
    // which Emit skips.
    if (m_procFlags & PROC_CALLBACK)
        m_poolIndex = m_spawnCallback ? m_spawnCallback->NextIndex(this, count) : -1;
    if (m_step >= 0x10000u)
    {
        m_step -= 0x10000u;
        if (m_procFlags & PROC_IN_ORDER)
        {
            ++m_poolIndex;
            if (m_poolIndex >= int(count))
            {
                if (m_procFlags & PROC_STOP_AT_END)
                {
                    // The index stays on the last record, so this call still returns a valid one.
                    // The flag then ends the loop in Emit and blocks later calls until it is
                    // cleared, as Restart does.
                    m_stopped = 1;
                    m_poolIndex = int(count) - 1;
                }
                else
                    m_poolIndex = 0;
            }
        }
        else if (m_procFlags & PROC_RANDOM)
            m_poolIndex = int(((NParticleSystem::Random().Next() >> 24) * (count - 1)) >> 8);
    }
    m_step += m_stepAdd;
    return m_poolIndex;
}

void CPoolEmitter::Emit(CBaseParticleAnimator* animator)
{
    // Tested before the base Emit, so the birth-rate code does not run while the emitter is
    // inactive, stopped or without a pool.
    if (!_IsActive() || !m_pool || m_stopped)
        return;
    CBirthRateBasedEmitter::Emit(animator);
    if (m_toEmit <= 0 || !animator)
        return;
    const CMatrix4x4 emission = EmissionMatrix();
    static const CMatrix4x4 identity;
    // Stored positions are relative to the parent; with no parent they pass through the identity
    // matrix.
    const D3DMATRIX& world = m_parent ? static_cast<const D3DMATRIX&>(m_parent->FinalTrfm()) : identity;
    // ParticleCount loads a suspended pool first, which matters for pools that learn their count
    // from a file.
    const unsigned count = m_pool->ParticleCount();
    for (int i = 0; i < m_toEmit && !m_stopped; ++i)
    {
        const int index = NextPoolIndex(count);
        // An index out of range spawns nothing but still uses up one of m_toEmit. An empty pool
        // has count 0, so each index is turned away here.
        if (index < 0 || unsigned(index) >= count)
            continue;
        SParticle source;
        m_pool->Read(&source, unsigned(index), 1);
        SParticleSpawn spawn;
        spawn.position = NParticleSystem::TimesMatrix(source.position, world);
        spawn.velocity = Direction(emission);
        animator->AddParticle(spawn);
    }
}
