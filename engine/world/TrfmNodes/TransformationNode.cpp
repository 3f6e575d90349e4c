#include "TransformationNode.h"

CTransformationNode::CTransformationNode(const char* name, CTransformationNode* parent, const CMatrix4x4& local,
                                         const CMatrix4x4& pivot)
    : CBaseObject(name, parent, 0)
{
    CMatrix4x4::Multiply(local, pivot, m_world);
    if (parent)
        CMatrix4x4::Multiply(m_world, parent->m_world, m_world);
}

CTransformationNode::~CTransformationNode()
{
    // Each object takes itself out of the list as it goes.
    while (m_firstObject)
        delete m_firstObject;
}

bool CTransformationNode::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_TRANSFORMATIONNODE || CBaseObject::WhoAreYou(kind);
}
