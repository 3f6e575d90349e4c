#include "WorldManager.h"

#include "AABBTree.h"
#include "Base3DObject.h"
#include "GanSceneParser.h"
#include "GenericException.h"
#include "ObjectCreator.h"
#include "ResrcManager.h"
#include "ResrcUser.h"
#include "ScratchVector.h"
#include "Timer.h"
#include "WorldRoot.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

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

[[noreturn]] void ThrowWorldError(unsigned id, unsigned line, const std::string& info)
{
    auto* e = new CGenericException(id, kWorldManagerSource, line);
    e->InfoStream() << info;
    throw e;
}

// The objects below the node that are not nodes, depth first in list order.
void PostLoadBelow(CTransformationNode& node)
{
    for (CBaseObject* object = node.FirstObj(); object; object = object->_NextObj())
        if (object->WhoAreYou(NGantrova::RTTI_TRANSFORMATIONNODE))
            PostLoadBelow(*static_cast<CTransformationNode*>(object));
        else
            object->PostLoad();
}

// Gives the file back however the load ends.
class CHeldSceneFile
{
public:
    CHeldSceneFile(CResrcManager& manager, CResrcUser* file) : m_manager(manager), m_file(file) {}
    ~CHeldSceneFile() { m_manager.Release(m_file); }
    CHeldSceneFile(const CHeldSceneFile&) = delete;
    CHeldSceneFile& operator=(const CHeldSceneFile&) = delete;

private:
    CResrcManager& m_manager;
    CResrcUser* m_file;
};

std::string ObjectNameText(const CBaseObject& object)
{
    char text[21];
    object.DumpName(text);
    return text;
}

// One step of the search for a relative path: the node reached, the path that reaches it and the object the
// search came from, which it does not enter again.
struct SPathStep
{
    const CBaseObject* object;
    std::string path;
    const CBaseObject* cameFrom;
};
} // namespace

CWorldManager::CWorldManager() : m_tree(new CAABBTree())
{
    CWorldManager* none = nullptr;
    s_currentWorldManager.compare_exchange_strong(none, this);
    try
    {
        m_root = new CWorldRoot();
    }
    catch (...)
    {
        delete m_tree;
        CWorldManager* self = this;
        s_currentWorldManager.compare_exchange_strong(self, nullptr);
        throw;
    }
    if (CResrcManager* resources = CResrcManager::EngineManager())
        m_lastClock = resources->TimeMs();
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
    catch (NGantrova::IBaseException* e)
    {
        e->AddCaller(kWorldManagerSource, __LINE__);
        e->AddInfo("WorldName: ");
        e->AddInfo(name ? name : "Unknown");
        e->AddInfo("\n");
        throw;
    }
}

void CWorldManager::_RegisterCreator(int typeId, Creator creator)
{
    m_creators[typeId] = creator;
}

void CWorldManager::_RegisterLoader(const char* typeText, Loader loader)
{
    m_loaders[typeText ? typeText : ""] = loader;
}

CWorldManager::Loader CWorldManager::_FindLoader(const char* typeText) const
{
    const auto loader = m_loaders.find(typeText ? typeText : "");
    if (loader == m_loaders.end())
        throw new CGenericException(NGantrova::UNKNOWN, kWorldManagerSource, __LINE__);
    return loader->second;
}

CWorldManager::Loader CWorldManager::_FindLoader(CXMLINode& element) const
{
    // The reader cuts values longer than this, and no type text comes near it, so a cut text matches nothing.
    char type[1024] = {};
    element.ExactAttribute(type, "Type");
    return _FindLoader(type);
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

void CWorldManager::BeginFrame() {}

bool CWorldManager::Step()
{
    return false;
}

unsigned CWorldManager::StepTime()
{
    return m_stepTime;
}

int CWorldManager::PickRay(IBaseObject**, const CVector&, const CVector&)
{
    return 0;
}

unsigned CWorldManager::WorldTime()
{
    return m_frameStartTime;
}

void CWorldManager::SetTiming(unsigned stepLength, unsigned minFrame, unsigned maxFrame)
{
    m_stepLength = stepLength;
    m_minFrameTime = minFrame;
    m_maxFrameTime = maxFrame;
    m_fixedTiming = false;
}

void CWorldManager::SetFixedTiming(unsigned stepLength, unsigned frameTime)
{
    m_stepLength = stepLength;
    m_fixedFrameTime = frameTime;
    m_fixedTiming = true;
}

unsigned CWorldManager::StepLength()
{
    return m_stepLength;
}

void CWorldManager::CollectObjects(IBaseObject**, unsigned* count, const CBase3DObject&)
{
    if (count)
        *count = 0;
}

void CWorldManager::RelativePath(const IBaseObject* from, const IBaseObject* to, char* path)
{
    const std::string text =
        _RelativePath(dynamic_cast<const CBaseObject*>(from), dynamic_cast<const CBaseObject*>(to));
    if (path)
        std::memcpy(path, text.c_str(), text.size() + 1);
}

// Depth first from the parent of from: a node's attached objects in list order, each entered with "|" and its
// name, then the node's parent with ".." in front. The search never climbs after it has descended, so the ".."
// components come first.
std::string CWorldManager::_RelativePath(const CBaseObject* from, const CBaseObject* to) const
{
    if (!from || !to || from == to)
        return {};
    const CBaseObject* start = from->_ParentNode() ? static_cast<const CBaseObject*>(from->_ParentNode()) : from;
    std::vector<SPathStep> pending{{start, {}, nullptr}};
    while (!pending.empty())
    {
        SPathStep step = std::move(pending.back());
        pending.pop_back();
        if (step.object == to)
            return step.path;
        if (!step.object->WhoAreYou(NGantrova::RTTI_TRANSFORMATIONNODE))
            continue;
        const auto* node = static_cast<const CTransformationNode*>(step.object);
        // Pushed in reverse, so that they are taken in order: the attached objects first, the parent last.
        const CTransformationNode* parent = node->_ParentNode();
        if (parent && parent != step.cameFrom)
            pending.push_back({parent, step.path.empty() ? ".." : "..|" + step.path, node});
        std::vector<const CBaseObject*> attached;
        for (const CBaseObject* object = node->FirstObj(); object; object = object->_NextObj())
            if (object != step.cameFrom)
                attached.push_back(object);
        for (auto object = attached.rbegin(); object != attached.rend(); ++object)
            pending.push_back({*object, step.path + "|" + ObjectNameText(**object), node});
    }
    return {};
}

void CWorldManager::SaveScene(const char* file, const IBaseObject* object)
{
    const std::string name = file ? file : "";
    if (!object)
        ThrowWorldError(NGantrova::NULL_POINTER_USAGE, __LINE__, "File: " + name + "\n");
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char date[16];
    char time[16];
    std::snprintf(date, sizeof date, "%02u/%02u/%02u", unsigned(now.wMonth) % 100u, unsigned(now.wDay) % 100u,
                  unsigned(now.wYear) % 100u);
    std::snprintf(time, sizeof time, "%02u:%02u:%02u", unsigned(now.wHour) % 100u, unsigned(now.wMinute) % 100u,
                  unsigned(now.wSecond) % 100u);
    bool written = false;
    try
    {
        CXMLONode document("GantrovaScene");
        document.AddAttribute("Date", date, "");
        document.AddAttribute("Time", time, "");
        document.AddAttribute("Version", "2.00", "");
        object->Save(document.AddNode("Object"));
        written = document.Save(name.c_str());
    }
    catch (NGantrova::IBaseException* e)
    {
        e->AddCaller(kWorldManagerSource, __LINE__);
        throw;
    }
    if (!written)
        ThrowWorldError(NGantrova::INVALID_FILE, __LINE__, "File: " + name + "\n");
}

void CWorldManager::LoadScene(const char* file, ITransformationNode* parent)
{
    const std::string name = file ? file : "";
    auto* under = static_cast<CTransformationNode*>(parent);
    CResrcManager* resources = CResrcManager::EngineManager();
    if (!under)
        ThrowWorldError(NGantrova::NO_PARENT, __LINE__, "File: " + name + "\n");
    if (!resources || !file)
        ThrowWorldError(NGantrova::NULL_POINTER_USAGE, __LINE__, "File: " + name + "\n");
    try
    {
        auto* scene = static_cast<CResrcUser*>(resources->GetResource(file, CResrcUser::kTypeId, nullptr, false));
        const CHeldSceneFile held(*resources, scene);
        CXMLINode document(static_cast<const char*>(std::as_const(*scene).Data()), scene->Size());
        float version = 0.0f;
        document.ExactAttribute(version, "Version");
        // A version that reads as no number at all is not a version either.
        if (!(version >= 2.0f))
            ThrowWorldError(NGantrova::INVALID_VERSION, __LINE__, "File: " + name);
        CXMLINode* object = document.ExactNode("Object");
        if (!object || !object->HasExactAttribute("Type"))
            ThrowWorldError(NGantrova::INVALID_FILE, __LINE__, "File: " + name + "\n");
        const Loader loader = _FindLoader(*object);
        loader(*object, under);
        PostLoadBelow(*under);
    }
    catch (NGantrova::IBaseException* e)
    {
        e->AddCaller(kWorldManagerSource, __LINE__);
        throw;
    }
}
