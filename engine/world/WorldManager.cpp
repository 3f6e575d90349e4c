/*
 * Runs the world: it owns the root of the scene graph and the tree of boxes, indexes objects by
 * name, keeps time, answers picks and loads and saves scenes. BeginFrame moves the dynamic
 * subtrees to the frame time and advances the clock; Step moves them to the next fixed step time
 * and files their boxes anew; Update computes the whole graph and rebuilds the tree from the
 * static boxes. These passes share m_currentTime, set before each one, and the queue m_movedBoxes,
 * emptied around them. Nodes and objects reach the manager through Current.
 */
#include "WorldManager.h"

#include "AABBTree.h"
#include "Base3DObject.h"
#include "GanSceneParser.h"
#include "GenericException.h"
#include "Mesh.h"
#include "ObjectCreator.h"
#include "PickTriangles.h"
#include "Resrc3DObject.h"
#include "ResrcManager.h"
#include "ResrcUser.h"
#include "ScratchBlock.h"
#include "ScratchVector.h"
#include "Timer.h"
#include "WorldRoot.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

namespace
{
constexpr const char* kWorldManagerSource = "World\\WorldManager";

// The first manager constructed takes this place and holds it until it is destroyed; one made
// meanwhile does not replace it.
std::atomic<CWorldManager*> s_currentWorldManager{nullptr};

[[noreturn]] void ThrowWorldError(unsigned id, unsigned line, const std::string& info)
{
    auto* e = new CGenericException(id, kWorldManagerSource, line);
    e->InfoStream() << info;
    throw e;
}

// The objects below the node that are not nodes, depth first in list order.
void PostLoadBelow(CTransformationNode& node)
{
    // A node is only walked through and gets no PostLoad call itself.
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
    // Takes over one reference on the file, which the destructor gives back.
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
    // Room for 20 characters and the terminator, which the text from DumpName must fit.
    char text[21];
    object.DumpName(text);
    return text;
}

// One mesh met by the ray, kept with its distance so that the hits can be sorted.
struct SPickHit
{
    float distance;
    CBase3DObject* object;
};

// The triangles a mesh is picked by belong to its 3D-object resource; none for a resource without them.
SCollisionTriangles PickMeshTriangles(const CBase3DObject& object)
{
    // An object that is no C3DObject, or has no resource, yields an empty list and so is never
    // hit.
    const auto* mesh = dynamic_cast<const C3DObject*>(&object);
    const CResrc3DObject* resource = mesh ? mesh->_Resrc3DObject() : nullptr;
    const std::optional<SCollisionTriangles> triangles = resource ? resource->CollisionTriangles() : std::nullopt;
    return triangles ? *triangles : SCollisionTriangles{0, 0, nullptr, nullptr};
}

// The inverse of a 4 × 4 matrix by its cofactors; false for a singular one.
bool PickInverse(const D3DMATRIX& matrix, float out[4][4])
{
    // The matrix is read as 16 numbers row by row: element (row, column) is m[4 * row + column].
    const float* m = &matrix.m[0][0];
    float inv[16];
    // Each value is a cofactor put straight into its transposed place: inv[4], row 1 column 0,
    // belongs to m[1], row 0 column 1. Only the division by the determinant is left for the end.
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] -
              m[8] * m[2] * m[5];
    // Expanded along the first row of the matrix, whose four cofactors are already there as
    // inv[0], inv[4], inv[8] and inv[12].
    const float determinant = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    // Only a determinant of exactly zero, an infinite one or one that is no number is refused; a
    // very small one still gives an inverse.
    if (determinant == 0.0f || !std::isfinite(determinant))
        return false;
    // The flat index splits into row and column: i = 6 goes to out[1][2].
    for (int i = 0; i < 16; ++i)
        out[i / 4][i % 4] = inv[i] / determinant;
    return true;
}

// A row vector times the matrix, all four components.
CVector PickTimes(const CVector& v, const float m[4][4])
{
    float r[4];
    // The w component decides whether row 3, the translation, takes part: it does for a point with
    // w = 1 and does not for a direction with w = 0.
    for (int column = 0; column < 4; ++column)
        r[column] = v.x * m[0][column] + v.y * m[1][column] + v.z * m[2][column] + v.w * m[3][column];
    return CVector(r[0], r[1], r[2], r[3]);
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
    // Takes the place only if it is free. This comes before the root is made, so code run by the
    // root's constructor already finds a current manager.
    s_currentWorldManager.compare_exchange_strong(none, this);
    try
    {
        m_root = new CWorldRoot();
    }
    catch (...)
    {
        // The destructor does not run after a failed constructor, so the tree and the place as
        // current manager are given up here. The exchange frees the place only if this manager
        // holds it.
        delete m_tree;
        CWorldManager* self = this;
        s_currentWorldManager.compare_exchange_strong(self, nullptr);
        throw;
    }
    // The first measured frame then counts from now and not from the clock's zero.
    if (CResrcManager* resources = CResrcManager::EngineManager())
        m_lastClock = resources->TimeMs();
    RegisterEngineCreators(*this);
}

CWorldManager::~CWorldManager()
{
    // Done while this manager can still be the current one, because dynamic nodes take themselves
    // off its list through Current as they are deleted.
    Destroy();
    CWorldManager* self = this;
    s_currentWorldManager.compare_exchange_strong(self, nullptr);
}

CWorldManager* CWorldManager::Current()
{
    return s_currentWorldManager.load();
}

// Leaves the root and the tree null. Methods that use them must not be called until Reset has made
// new ones.
void CWorldManager::Destroy()
{
    // The objects leave the tree's lists as they go, so the order does not matter; the tree goes first all
    // the same, so no object is ever unlinked from a list that is half taken down.
    delete m_tree;
    m_tree = nullptr;
    delete m_root;
    m_root = nullptr;
    // The queue may still point to boxes of objects that are gone now.
    m_movedBoxes.clear();
}

// The whole world computes for the step time, so every 3D object reached queues its box; those below static
// nodes make the new tree, those below dynamic ones enter it at the next step.
void CWorldManager::Update()
{
    // Room for every object of the world, of which the static ones are a part.
    scratchvector<CBaseAABB*> boxes(m_objectCount);
    m_currentTime = m_stepTime;
    m_movedBoxes.clear();
    m_root->Transform();
    for (CBaseAABB* box : m_movedBoxes)
    {
        // A box carries its 3D object as untyped user data, so whatever is stored there must be a
        // CBase3DObject pointer.
        const CTransformationNode* parent = static_cast<CBase3DObject*>(box->UserData())->_ParentNode();
        if (!parent || !(parent->_Flags() & CBaseObject::FLAG_DYNAMIC))
            boxes.push_back(box);
    }
    delete m_tree;
    m_tree = new CAABBTree();
    m_tree->BuildTree(boxes);
    // The boxes of dynamic objects are dropped from the queue as well; they come back into it when
    // a step moves them.
    m_movedBoxes.clear();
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
        // The same exception object travels on, with this place and the object's name added to it.
        e->AddCaller(kWorldManagerSource, __LINE__);
        e->AddInfo("WorldName: ");
        e->AddInfo(name ? name : "Unknown");
        e->AddInfo("\n");
        throw;
    }
}

void CWorldManager::_RegisterCreator(int typeId, Creator creator)
{
    // A second registration for the same type id replaces the first.
    m_creators[typeId] = creator;
}

void CWorldManager::_RegisterLoader(const char* typeText, Loader loader)
{
    // A null text is filed under the empty one, as _FindLoader looks it up; a repeated text
    // replaces its loader.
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
    // Deleting a node takes everything attached to it along. Null is allowed and does nothing.
    delete object;
}

// Replaces only the objects and the tree: registered creators and loaders, the clock and the
// timing stay as they are.
void CWorldManager::Reset()
{
    Destroy();
    m_root = new CWorldRoot();
    m_tree = new CAABBTree();
}

IBaseObject* CWorldManager::FindObject(const char* path, ITransformationNode* start, NGantrova::RTTI kind)
{
    // The start must really be a CTransformationNode; the cast does not check it.
    return _FindObject(path, static_cast<CTransformationNode*>(start), kind);
}

// Walks the components between the bars from the start node, or from the root for null. From a
// start node, "..|hull|mast" goes up to its parent, then to a node hull under it, then to an
// object mast of the wanted kind under that.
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
        // A component that begins with two dots climbs one level. Climbing past the top finds
        // nothing, and neither does a path that ends with such a component.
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
            // Several objects can share a name, so the first entry of the right kind under the
            // current node wins. Components before the last must be nodes, as the search goes on
            // below them.
            CBaseObject* found = nullptr;
            for (auto entry = first; entry != end && !found; ++entry)
                if (entry->second->WhoAreYou(last ? kind : NGantrova::RTTI_TRANSFORMATIONNODE) &&
                    entry->second->_IsChildOf(current))
                    found = entry->second;
            if (last)
                return found;
            // A middle component without a match is passed over and the search stays where it was:
            // "x|mast" with no node x looks for mast under the same node.
            if (found)
                current = static_cast<CTransformationNode*>(found);
        }
        // The last component has returned by now, so there is a bar here.
        at = bar + 1;
    }
}

// Keeps listed nodes from lying below one another. Otherwise a pass would reach the lower one
// twice, and its local matrix, used up the first time, would be missing the second.
void CWorldManager::_AddDynamicRoot(CTransformationNode* node)
{
    for (CTransformationNode* listed : m_dynamicRoots)
        if (node->_IsChildOf(listed))
            return;
    // Nodes below the new one are now reached by its pass and leave the list.
    std::erase_if(m_dynamicRoots, [node](CTransformationNode* listed) { return listed->_IsChildOf(node); });
    m_dynamicRoots.push_back(node);
}

void CWorldManager::_RemoveDynamicRoot(CTransformationNode* node)
{
    std::erase(m_dynamicRoots, node);
}

void CWorldManager::_RegisterObject(CBaseObject* object)
{
    // An object whose name is not valid is left out of the index, so no path finds it.
    if (object->_Name().CheckOk())
        m_names.emplace(object->_Name(), object);
}

// Looks under the object's present name, so an object has to be unregistered before its name
// changes. False means that it was not in the index, as for a name that is not valid.
bool CWorldManager::_UnregisterObject(CBaseObject* object)
{
    const auto [first, end] = m_names.equal_range(object->_Name());
    // Other objects may bear the same name, so the entry is picked by its pointer.
    for (auto entry = first; entry != end; ++entry)
        if (entry->second == object)
        {
            m_names.erase(entry);
            return true;
        }
    return false;
}

CTransformationNode* CWorldManager::WorldRoot()
{
    return m_root;
}

// The dynamic subtrees move to the frame time; then the clock advances by the frame, fixed or measured.
void CWorldManager::BeginFrame()
{
    // Kept for WorldTime, which reports the time the frame is computed for: when the clock goes
    // from 100 to 116 below, it still answers 100.
    m_frameStartTime = m_worldTime;
    m_currentTime = m_worldTime;
    // The loop walks the list itself, so nothing that runs in a transform may add or remove a
    // dynamic root.
    for (CTransformationNode* node : m_dynamicRoots)
        node->Transform();
    // The frame pass never files boxes anew: that is the step's work.
    m_movedBoxes.clear();
    CResrcManager* resources = CResrcManager::EngineManager();
    if (resources)
        resources->UpdateTime();
    // With fixed timing each frame adds the same time whatever the real clock says, and
    // m_lastClock stands still.
    if (m_fixedTiming)
    {
        m_worldTime += m_fixedFrameTime;
        return;
    }
    // Without a resource manager no time is seen to pass, and the clock moves by the minimum frame
    // time.
    const unsigned now = resources ? resources->TimeMs() : m_lastClock;
    // Unsigned subtraction stays right when the millisecond counter wraps: from 4294967290 to 5 it
    // gives 11.
    unsigned elapsed = now - m_lastClock;
    if (m_minFrameTime != 0 && elapsed < m_minFrameTime)
    {
        Sleep(m_minFrameTime - elapsed);
        elapsed = m_minFrameTime;
    }
    m_lastClock = now;
    // After a long stall the world falls behind real time instead of jumping: with a maximum of
    // 100, a gap of 2500 ms advances it by 100.
    if (elapsed > m_maxFrameTime)
        elapsed = m_maxFrameTime;
    m_worldTime += elapsed;
}

// At most one step per call; the boxes moved by it are filed anew in the tree one by one, so a box queued twice is
// still filed once.
bool CWorldManager::Step()
{
    // A step is due once the clock has reached its time. With a step length of 40, the next step
    // at 80 and the clock at 100, this call steps to 80 and the following one, waiting for 120,
    // returns false.
    if (m_worldTime < m_nextStepTime)
        return false;
    scratchvector<void*> scratch(2 * m_objectCount);
    m_stepTime = m_nextStepTime;
    m_nextStepTime += m_stepLength;
    m_movedBoxes.clear();
    // The objects are computed for the exact step time, which can lie behind the frame time.
    m_currentTime = m_stepTime;
    // As in BeginFrame, the list of roots must not change while the nodes transform.
    for (CTransformationNode* node : m_dynamicRoots)
        node->Transform();
    for (CBaseAABB* box : m_movedBoxes)
    {
        box->Remove();
        m_tree->TraverseRegister(scratch, *box);
    }
    return true;
}

unsigned CWorldManager::StepTime()
{
    return m_stepTime;
}

// The array must have room for every mesh the ray may meet, up to the number of objects in the
// world. The result is the number of entries filled; the rest are not touched.
int CWorldManager::PickRay(IBaseObject** hits, const CVector& origin, const CVector& direction)
{
    if (!hits)
        return 0;
    scratchvector<void*> candidates(m_objectCount);
    // The tree narrows the search to objects by their boxes; the triangles of each candidate are
    // tested afterwards.
    m_tree->Traverse(candidates, origin, direction);
    if (candidates.empty())
        return 0;
    // Each candidate adds at most one hit, so this size is enough.
    const CScratchBlock<SPickHit> block(candidates.size());
    SPickHit* found = block.Data();
    unsigned count = 0;
    for (void* data : candidates)
    {
        auto* object = static_cast<CBase3DObject*>(data);
        // Other kinds of 3D object can be in the tree but have no triangles to pick by.
        if (!object->WhoAreYou(NGantrova::RTTI_MESH))
            continue;
        const SCollisionTriangles triangles = PickMeshTriangles(*object);
        const std::optional<float> distance = _PickObject(*object, triangles, origin, direction);
        if (distance)
            found[count++] = {*distance, object};
    }
    // Ascending by distance; objects at equal distances come in no fixed order.
    std::sort(found, found + count, [](const SPickHit& a, const SPickHit& b) { return a.distance < b.distance; });
    for (unsigned i = 0; i < count; ++i)
        hits[i] = found[i].object;
    return static_cast<int>(count);
}

std::optional<float> CWorldManager::_PickObject(const CBase3DObject& object, const SCollisionTriangles& triangles,
                                                const CVector& origin, const CVector& direction)
{
    const CTransformationNode* parent = object._ParentNode();
    float inverse[4][4];
    // The ray is brought into the parent's space, which takes one inverse instead of a
    // transformation of every triangle. An object without a parent, or below a matrix that has no
    // inverse, cannot be hit.
    if (!parent || !PickInverse(parent->FinalTrfm(), inverse))
        return std::nullopt;
    return PickTriangles(PickTimes(origin, inverse), PickTimes(direction, inverse), triangles);
}

unsigned CWorldManager::WorldTime()
{
    return m_frameStartTime;
}

void CWorldManager::SetTiming(unsigned stepLength, unsigned minFrame, unsigned maxFrame)
{
    // Since Step takes one step a call, a step shorter than the shortest frame would fall due more
    // than once in every frame. A step of 40 with frames of 10 to 100 is accepted, a step of 5 is
    // not. A refusal leaves the earlier timing in force.
    if (stepLength == 0 || maxFrame < minFrame || stepLength < minFrame)
        throw new CGenericException(NGantrova::INVALIDPARAM, kWorldManagerSource, __LINE__);
    m_stepLength = stepLength;
    m_minFrameTime = minFrame;
    m_maxFrameTime = maxFrame;
    // Measured timing takes over from the next BeginFrame on, with a minimum of 0 meaning that it
    // never sleeps.
    m_fixedTiming = false;
}

void CWorldManager::SetFixedTiming(unsigned stepLength, unsigned frameTime)
{
    // The frame may be longer than the step: with a step of 10 and a frame of 40, four steps fall
    // due in each frame.
    if (stepLength == 0 || frameTime == 0)
        throw new CGenericException(NGantrova::INVALIDPARAM, kWorldManagerSource, __LINE__);
    m_stepLength = stepLength;
    m_fixedFrameTime = frameTime;
    m_fixedTiming = true;
}

unsigned CWorldManager::StepLength()
{
    return m_stepLength;
}

// The count goes in as the room in the array and comes out as the number of entries written.
void CWorldManager::CollectObjects(IBaseObject** found, unsigned* count, const CBase3DObject& object)
{
    if (!count)
        return;
    if (!found || *count == 0)
    {
        *count = 0;
        return;
    }
    scratchvector<void*> results(m_objectCount);
    m_tree->Traverse(results, object._AABB());
    // Results beyond the caller's room are dropped without notice: 5 results with room for 3 give
    // 3.
    const unsigned copied = std::min(results.size(), *count);
    for (unsigned i = 0; i < copied; ++i)
        found[i] = static_cast<CBase3DObject*>(results[i]);
    *count = copied;
}

// The buffer must hold the whole text with its terminator. An empty text comes back when either
// object is null, when both are the same and when no way leads from one to the other.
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
    // Paths count from the parent, so a sibling b of the first object is "|b" and a sibling u of
    // its parent is "..|u". The parent itself gives an empty path.
    const CBaseObject* start = from->_ParentNode() ? static_cast<const CBaseObject*>(from->_ParentNode()) : from;
    // A stack of its own instead of recursion, so the depth of the scene does not burden the call
    // stack.
    std::vector<SPathStep> pending{{start, {}, nullptr}};
    while (!pending.empty())
    {
        // Moved out before the pop, because the steps pushed below may move the vector's memory.
        SPathStep step = std::move(pending.back());
        pending.pop_back();
        if (step.object == to)
            return step.path;
        if (!step.object->WhoAreYou(NGantrova::RTTI_TRANSFORMATIONNODE))
            continue;
        const auto* node = static_cast<const CTransformationNode*>(step.object);
        // Pushed in reverse, so that they are taken in order: the attached objects first, the parent last.
        const CTransformationNode* parent = node->_ParentNode();
        // A node entered from above has its parent as cameFrom, so only nodes reached by climbing
        // climb further: the second climb makes "..|..".
        if (parent && parent != step.cameFrom)
            pending.push_back({parent, step.path.empty() ? ".." : "..|" + step.path, node});
        std::vector<const CBaseObject*> attached;
        // Leaves out the branch the search has just climbed out of, which has its own steps on the
        // stack already.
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
    // The remainders keep each field at two digits, so both texts are eight characters long and
    // fit their buffers.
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
        // LoadScene refuses anything below 2.0, so the two have to change together.
        document.AddAttribute("Version", "2.00", "");
        object->Save(document.AddNode("Object"));
        // The file name is first used here, after the whole document has been built, so an object
        // that fails to save leaves the file alone.
        written = document.Save(name.c_str());
    }
    catch (NGantrova::IBaseException* e)
    {
        e->AddCaller(kWorldManagerSource, __LINE__);
        throw;
    }
    // Thrown outside the try block, so this error does not pass through the handler above.
    if (!written)
        ThrowWorldError(NGantrova::INVALID_FILE, __LINE__, "File: " + name + "\n");
}

void CWorldManager::LoadScene(const char* file, ITransformationNode* parent)
{
    const std::string name = file ? file : "";
    // Any parent handed in must be a CTransformationNode; null is caught below.
    auto* under = static_cast<CTransformationNode*>(parent);
    CResrcManager* resources = CResrcManager::EngineManager();
    if (!under)
        ThrowWorldError(NGantrova::NO_PARENT, __LINE__, "File: " + name + "\n");
    if (!resources || !file)
        ThrowWorldError(NGantrova::NULL_POINTER_USAGE, __LINE__, "File: " + name + "\n");
    try
    {
        auto* scene = static_cast<CResrcUser*>(resources->GetResource(file, CResrcUser::kTypeId, nullptr, false));
        // Declared before the document, so the text is given back only after the reader that works
        // on it is gone.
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
        // An unknown type throws here, before anything has been attached to the parent.
        const Loader loader = _FindLoader(*object);
        // The loader makes the object under the parent; for a node, everything nested in its
        // element is loaded within this call.
        loader(*object, under);
        // Runs once the whole branch exists. It covers everything below the parent, so objects
        // that were there before this load get the call again.
        PostLoadBelow(*under);
    }
    catch (NGantrova::IBaseException* e)
    {
        e->AddCaller(kWorldManagerSource, __LINE__);
        throw;
    }
}
