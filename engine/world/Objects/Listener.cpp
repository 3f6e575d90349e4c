/*
 * Finds the sound sources within hearing range and passes the listener's placement to DirectSound.
 * CollectSources descends the box tree from the listener's world box, while Update reads position,
 * axes and velocity from the parent node's world matrix. The motion record carries the previous
 * placement from one Update to the next, which is what the velocity is worked out from.
 */
#include "Listener.h"

#include "3DSoundSource.h"
#include "AABBTree.h"
#include "DirectX.h"
#include "GanSceneParser.h"
#include "TransformationNode.h"

static_assert(sizeof(DS3DLISTENER) == 64, "DirectSound takes the listener record at its own size");

namespace
{
void CollectListenedSources(scratchvector<C3DSoundSource*>& list, const CAABBTree& node, const CBaseAABB& range)
{
    // Inner nodes can hold objects of their own, so the chain is walked at each visited node
    // before its children. A child whose box misses the range is skipped with everything below it.
    for (const CBaseAABB* leaf = node.Next(); leaf; leaf = leaf->Next())
    {
        auto* object = static_cast<CBase3DObject*>(leaf->UserData());
        // The kind test has to come before the cast in the next step, which is unchecked.
        if (object && object->_IsActive() && object->WhoAreYou(NGantrova::RTTI_3DSOUNDSOURCE) && leaf->Collide(range))
            list.push_back(static_cast<C3DSoundSource*>(object));
    }
    for (const CAABBTree* child : {node.Left(), node.Right()})
        if (child && child->Collide(range))
            CollectListenedSources(list, *child, range);
}
} // namespace

CListener::CListener(const char* name, CTransformationNode* parent, const CVector& center, const CVector& extent)
    : CBase3DObject(name, parent, 0, center, extent, nullptr)
{
}

CListener::CListener(CXMLINode& element, CTransformationNode* parent) : CBase3DObject(element, parent, 0, nullptr)
{
    float doppler = 0.0f;
    float rolloff = 0.0f;
    element.ExactAttribute(doppler, "DopplerFactor").ExactAttribute(rolloff, "RolloffFactor");
    m_dopplerFactor = doppler;
    m_rolloffFactor = rolloff;
}

CListener::CListener(const CListener& source, CTransformationNode* parent, const char* name)
    : CBase3DObject(source, parent, name), m_motion(source.m_motion), m_dopplerFactor(source.m_dopplerFactor),
      m_rolloffFactor(source.m_rolloffFactor)
{
}

bool CListener::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_LISTENER || CBase3DObject::WhoAreYou(kind);
}

void CListener::Save(CXMLONode& element) const
{
    CBase3DObject::Save(element);
    element.AddAttribute("DopplerFactor", m_dopplerFactor, CFloat(0.0f));
    element.AddAttribute("RolloffFactor", m_rolloffFactor, CFloat(0.0f));
}

CListener* CListener::Duplicate(ITransformationNode* parent, const char* name, std::uint32_t) const
{
    return new CListener(*this, static_cast<CTransformationNode*>(parent), name);
}

void CListener::CollectSources(scratchvector<C3DSoundSource*>& list, const CAABBTree& tree) const
{
    CollectListenedSources(list, tree, m_worldBox);
}

void CListener::Update()
{
    const unsigned now = SSoundMotion::Now();
    const D3DMATRIX& world = SSoundMotion::ParentWorld(m_parent);
    DS3DLISTENER parameters = {};
    parameters.dwSize = sizeof(parameters);
    // Row 3 of the world matrix is the position, row 2 the z axis (front) and row 1 the y axis
    // (top).
    parameters.vPosition = SoundRow(world, 3);
    parameters.vVelocity = m_motion.Velocity(world, now);
    parameters.vOrientFront = SoundRow(world, 2);
    parameters.vOrientTop = SoundRow(world, 1);
    parameters.flDistanceFactor = 1.0f;
    parameters.flRolloffFactor = m_rolloffFactor;
    parameters.flDopplerFactor = m_dopplerFactor;
    // The immediate flag applies the settings at once instead of waiting for a commit. Without a
    // DirectSound listener only this call is skipped.
    if (!NDirectX::dxapDS3DListener.IsEmpty())
        NDirectX::dxapDS3DListener->SetAllParameters(&parameters, DS3D_IMMEDIATE);
    // Has to follow the velocity calculation, which needs the previous placement, and runs even
    // without a listener so that the record stays current.
    m_motion.Remember(world, now);
}
