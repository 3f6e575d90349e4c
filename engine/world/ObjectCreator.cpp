#include "ObjectCreator.h"

#include "CreationRecords.h"
#include "TransformationNode.h"
#include "WorldManager.h"

namespace
{
CBaseObject* CreateTransformationNode(const char* name, const void* record)
{
    static const NGantrova::SCreateTransformationNode none;
    const auto& words = record ? *static_cast<const NGantrova::SCreateTransformationNode*>(record) : none;
    const CMatrix4x3 identity;
    return new CTransformationNode(name, static_cast<CTransformationNode*>(words.parent),
                                   words.local ? *words.local : identity, words.pivot ? *words.pivot : identity);
}
} // namespace

void RegisterEngineCreators(CWorldManager& world)
{
    world._RegisterCreator(NGantrova::RTTI_TRANSFORMATIONNODE, CreateTransformationNode);
}
