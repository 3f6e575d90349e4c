#include "WorldManager.h"

#include "AABBTree.h"
#include "Base3DObject.h"
#include "NotBuiltYet.h"
#include "ScratchVector.h"
#include "WorldRoot.h"

#include <atomic>

namespace
{
std::atomic<CWorldManager*> s_currentWorldManager{nullptr};

// Transforms the active objects below node and takes the world boxes of the 3D objects among them.
void GatherWorldBoxes(CTransformationNode& node, scratchvector<CBaseAABB*>& boxes)
{
    for (CBaseObject* object = node.FirstObj(); object; object = object->_NextObj())
    {
        if (!object->_IsActive())
            continue;
        object->Transform();
        if (object->WhoAreYou(NGantrova::RTTI_BASE3DOBJECT))
            boxes.push_back(&static_cast<CBase3DObject*>(object)->_AABB());
        if (object->WhoAreYou(NGantrova::RTTI_TRANSFORMATIONNODE))
            GatherWorldBoxes(*static_cast<CTransformationNode*>(object), boxes);
    }
}
} // namespace

CWorldManager::CWorldManager()
{
    CWorldManager* none = nullptr;
    s_currentWorldManager.compare_exchange_strong(none, this);
    m_root = new CWorldRoot();
    m_tree = new CAABBTree();
}

CWorldManager::~CWorldManager()
{
    Destroy();
    CWorldManager* self = this;
    s_currentWorldManager.compare_exchange_strong(self, nullptr);
}

CWorldManager* CWorldManager::Current()
{
    return s_currentWorldManager.load();
}

void CWorldManager::Destroy()
{
    // The objects leave the tree's lists as they go, so the order does not matter; the tree goes first all
    // the same, so no object is ever unlinked from a list that is half taken down.
    delete m_tree;
    m_tree = nullptr;
    delete m_root;
    m_root = nullptr;
}

void CWorldManager::Update()
{
    scratchvector<CBaseAABB*> boxes(m_objectCount);
    delete m_tree;
    m_tree = new CAABBTree();
    GatherWorldBoxes(*m_root, boxes);
    m_tree->BuildTree(boxes);
}

CBaseObject* CWorldManager::CreateObject(const char*, int, const void*)
{
    throw CNotBuiltYet("CWorldManager::CreateObject");
}

void CWorldManager::DeleteObject(CBaseObject*)
{
    throw CNotBuiltYet("CWorldManager::DeleteObject");
}

void CWorldManager::Reset()
{
    Destroy();
    m_root = new CWorldRoot();
    m_tree = new CAABBTree();
}

CBaseObject* CWorldManager::FindObject(const char*, CTransformationNode*, NGantrova::RTTI)
{
    throw CNotBuiltYet("CWorldManager::FindObject");
}

CTransformationNode* CWorldManager::WorldRoot()
{
    return m_root;
}
