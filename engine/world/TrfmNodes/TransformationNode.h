#pragma once

#include "BaseObject.h"
#include "Matrix4x4.h"

// A branch of the scene graph: places itself in its parent with a local and a pivot matrix and owns the objects
// attached to it. Nodes are static: the world matrix is computed once, when the node is made.
class CTransformationNode : public CBaseObject
{
public:
    // world = local × pivot × the parent's world matrix.
    CTransformationNode(const char* name, CTransformationNode* parent, const CMatrix4x4& local,
                        const CMatrix4x4& pivot);
    // Deletes every attached object.
    ~CTransformationNode() override;

    bool WhoAreYou(NGantrova::RTTI kind) const override;

    const CMatrix4x4& FinalTrfm() const { return m_world; }
    CBaseObject* FirstObj() const { return m_firstObject; }

protected:
    CMatrix4x4 m_world;
    CBaseObject* m_firstObject = nullptr;

    friend class CBaseObject;
};
