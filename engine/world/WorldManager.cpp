#include "WorldManager.h"

#include "AABBTree.h"
#include "Base3DObject.h"
#include "GenericException.h"
#include "ObjectCreator.h"
#include "ScratchVector.h"
#include "WorldRoot.h"

#include <atomic>
#include <cstring>
#include <string>

namespace
{
constexpr const char* kWorldManagerSource = "World\\WorldManager";

std::atomic<CWorldManager*> s_currentWorldManager{nullptr};

// Transforms the active objects below node and takes the world boxes of the 3D objects among them.
void GatherWorldBoxes(CTransformationNode& node, scratchvector<CBaseAABB*>& boxes)
{
    for (CBaseObject* object = node.FirstObj(); object; object = object->_NextObj())
    {
        if (!object->_IsActive())
            continue;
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
    RegisterEngineCreators(*this);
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
    m_root->Transform();
    scratchvector<CBaseAABB*> boxes(m_objectCount);
    delete m_tree;
    m_tree = new CAABBTree();
    GatherWorldBoxes(*m_root, boxes);
    m_tree->BuildTree(boxes);
}

IBaseObject* CWorldManager::CreateObject(const char* name, int typeId, const void* record)
{
    const auto creator = m_creators.find(typeId);
    if (creator == m_creators.end())
    {
        auto* e = new CGenericException(NGantrova::UNKNOWN_OBJECTTYPE, kWorldManagerSource, __LINE__);
        e->InfoStream() << "WorldName: " << (name ? name : "Unknown") << '\n';
        throw e;
    }
    try
    {
        return creator->second(name, record);
    }
    catch (CGenericException* e)
    {
        e->AddCaller(kWorldManagerSource, __LINE__);
        e->InfoStream() << "WorldName: " << (name ? name : "Unknown") << '\n';
        throw;
    }
}

void CWorldManager::_RegisterCreator(int typeId, Creator creator)
{
    m_creators[typeId] = creator;
}

void CWorldManager::DeleteObject(IBaseObject* object)
{
    delete object;
}

void CWorldManager::Reset()
{
    Destroy();
    m_root = new CWorldRoot();
    m_tree = new CAABBTree();
}

IBaseObject* CWorldManager::FindObject(const char* path, ITransformationNode* start, NGantrova::RTTI kind)
{
    return _FindObject(path, static_cast<CTransformationNode*>(start), kind);
}

CBaseObject* CWorldManager::_FindObject(const char* path, CTransformationNode* start, NGantrova::RTTI kind) const
{
    if (path == nullptr || *path == '\0')
        return nullptr;
    CTransformationNode* current = start ? start : m_root;
    for (const char* at = path;;)
    {
        const char* bar = std::strchr(at, '|');
        const bool last = bar == nullptr;
        const std::string component(at, last ? std::strlen(at) : static_cast<std::size_t>(bar - at));
        if (component.compare(0, 2, "..") == 0)
        {
            current = current->_ParentNode();
            if (!current || last)
                return nullptr;
        }
        else
        {
            // A text that is no valid name matches nothing: no registered object bears it.
            const auto [first, end] = m_names.equal_range(CBase64(component.c_str()));
            CBaseObject* found = nullptr;
            for (auto entry = first; entry != end && !found; ++entry)
                if (entry->second->WhoAreYou(last ? kind : NGantrova::RTTI_TRANSFORMATIONNODE) &&
                    entry->second->_IsChildOf(current))
                    found = entry->second;
            if (last)
                return found;
            if (found)
                current = static_cast<CTransformationNode*>(found);
        }
        at = bar + 1;
    }
}

void CWorldManager::_AddDynamicRoot(CTransformationNode* node)
{
    for (CTransformationNode* listed : m_dynamicRoots)
        if (node->_IsChildOf(listed))
            return;
    std::erase_if(m_dynamicRoots, [node](CTransformationNode* listed) { return listed->_IsChildOf(node); });
    m_dynamicRoots.push_back(node);
}

void CWorldManager::_RemoveDynamicRoot(CTransformationNode* node)
{
    std::erase(m_dynamicRoots, node);
}

void CWorldManager::_RegisterObject(CBaseObject* object)
{
    if (object->_Name().CheckOk())
        m_names.emplace(object->_Name(), object);
}

void CWorldManager::_UnregisterObject(CBaseObject* object)
{
    const auto [first, end] = m_names.equal_range(object->_Name());
    for (auto entry = first; entry != end; ++entry)
        if (entry->second == object)
        {
            m_names.erase(entry);
            return;
        }
}

CTransformationNode* CWorldManager::WorldRoot()
{
    return m_root;
}
