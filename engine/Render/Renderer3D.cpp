/*
 * Turns the world's box tree into draw calls on a Direct3D 8 device, for a camera's whole view or
 * for a single box, node or object. The camera path sets the view matrix first, because depth keys
 * and occlusion tests are computed from it, then collects and orders boxes, draws solid objects
 * before the rest and runs the modifiers last. Modifiers found near an object are not applied on
 * the spot but filed in batches. The batch lists belong to the renderer, one set per nesting
 * depth, so a modifier can start another draw while its own batch is still being read.
 */
#include "Renderer3D.h"

#include "AABBTree.h"
#include "BaseLight.h"
#include "BaseModifier.h"
#include "Camera.h"
#include "DirectX.h"
#include "EngineState.h"
#include "ErrorId.h"
#include "GenericException.h"
#include "HRException.h"
#include "LODSelector.h"
#include "Matrix4x3.h"
#include "REAInterpreter.h"
#include "RenderModifier.h"
#include "RenderStateSaver.h"
#include "ResrcDynIndexBuffer.h"
#include "ResrcDynVertexBuffer.h"
#include "ResrcManager.h"
#include "ResrcUserMesh.h"
#include "ScratchPad.h"
#include "TextureStageStateSaver.h"
#include "TransformationNode.h"
#include "Visible3DObject.h"
#include "WorldManager.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>

namespace
{
const char* const kRenderer3DSource = "Render\\Renderer3D";

std::atomic<CRenderer3D*> s_currentRenderer3D{nullptr};

const CMatrix4x4& Renderer3DIdentity()
{
    static const CMatrix4x4 identity;
    return identity;
}

// An object is placed by its parent node's final transform. One without a parent gets the
// identity, so callers need no null test.
const D3DMATRIX& Renderer3DParentWorld(const CBase3DObject& object)
{
    const CTransformationNode* parent = object._ParentNode();
    return parent ? parent->FinalTrfm() : Renderer3DIdentity();
}

// Without a world manager there is no tree to query.
CAABBTree* Renderer3DTree()
{
    CWorldManager* world = CWorldManager::Current();
    return world ? world->_Tree() : nullptr;
}

unsigned Renderer3DObjectCount()
{
    CWorldManager* world = CWorldManager::Current();
    return world ? world->_ObjectCount() : 0;
}

// Stable sort without a heap: the collections it sorts are one node's objects.
void Renderer3DSortByPriority(scratchvector<CVisible3DObject*>& objects)
{
    for (unsigned i = 1; i < objects.size(); ++i)
    {
        CVisible3DObject* object = objects[i];
        unsigned j = i;
        // Higher priorities move forward. The strict comparison leaves equal ones in their
        // collected order: priorities 0, 2, 1, 2 become 2, 2, 1, 0 with the two 2s still in
        // sequence.
        for (; j > 0 && objects[j - 1]->_Priority() < object->_Priority(); --j)
            objects[j] = objects[j - 1];
        objects[j] = object;
    }
}

// Walks the node's object list depth first and appends to one shared list. An object that fails
// the drawable test is still tried as a node, so the recursion does not depend on the node's own
// active or hidden flag.
void Renderer3DCollect(const CTransformationNode& node, scratchvector<CVisible3DObject*>& out)
{
    for (CBaseObject* object = node.FirstObj(); object; object = object->_NextObj())
    {
        const bool drawable = object->_IsActive() && !(object->_Flags() & CBaseObject::FLAG_HIDDEN) &&
                              object->WhoAreYou(NGantrova::RTTI_VISIBLE3DOBJECT);
        if (drawable)
            out.push_back(static_cast<CVisible3DObject*>(object));
        else if (object->WhoAreYou(NGantrova::RTTI_TRANSFORMATIONNODE))
            Renderer3DCollect(*static_cast<CTransformationNode*>(object), out);
    }
}

// The 12 triangles of a box's eight corners.
const std::uint16_t kRenderer3DBoxIndices[36] = {0, 1, 2, 2, 1, 3, 1, 5, 3, 3, 5, 7, 5, 4, 7, 7, 4, 6,
                                                 4, 0, 6, 6, 0, 2, 0, 4, 1, 1, 4, 5, 6, 2, 3, 6, 3, 7};
} // namespace

// Claims the list set at the current depth and gives it back on destruction. Instances must end in
// reverse order of creation, which holds while they are plain locals. The sets sit behind
// unique_ptr, so when a nested call makes m_callLists grow, the pointers held by outer calls stay
// valid.
class CRenderer3D::CCall
{
public:
    explicit CCall(CRenderer3D& renderer) : m_renderer(renderer)
    {
        if (renderer.m_callDepth == renderer.m_callLists.size())
            renderer.m_callLists.push_back(std::make_unique<SCallLists>());
        lists = renderer.m_callLists[renderer.m_callDepth++].get();
        // Only the count is reset. The batches and their object vectors stay allocated for reuse,
        // and JoinBatch empties each one when it takes it again.
        lists->batchCount = 0;
    }
    ~CCall() { --m_renderer.m_callDepth; }
    CCall(const CCall&) = delete;
    CCall& operator=(const CCall&) = delete;

    SCallLists* lists;

private:
    CRenderer3D& m_renderer;
};

CRenderer3D::CRenderer3D() : m_culler(256, 256, 4, 1)
{
    CMatrix4x4::Multiply(m_projection, *m_culler.ViewportMatrix(), m_projectionViewport);
    // The interpreter keeps the variable's storage, which effects bind by address and may read after this
    // renderer is gone; the renderer copies its inverse view into it.
    if (CREAInterpreter* interpreter = EngineState().effectInterpreter)
    {
        // A variable that is already a matrix with storage of its own is kept. If it is absent,
        // borrows its storage or has another type, it is registered anew before the first value is
        // written.
        const EffectVariable* held = interpreter->FindVariable(kInverseViewVariable);
        if (!held || !held->ownsStorage || (held->flags & CREAInterpreter::TYPE_MASK) != CREAInterpreter::TYPE_MATRIX)
            interpreter->RegisterVariable(kInverseViewVariable, CREAInterpreter::TYPE_MATRIX, nullptr);
        interpreter->SetVariable(kInverseViewVariable, &m_inverseView.m[0][0]);
    }
    CRenderer3D* none = nullptr;
    // The exchange succeeds only while no renderer is current, so a second instance leaves the
    // first one in place.
    s_currentRenderer3D.compare_exchange_strong(none, this);
}

CRenderer3D::~CRenderer3D()
{
    if (CResrcManager* manager = CResrcManager::EngineManager())
    {
        if (m_shadowIndexBuffer)
            manager->Release(m_shadowIndexBuffer);
        if (m_shadowVertexBuffer)
            manager->Release(m_shadowVertexBuffer);
    }
    m_shadowIndexBuffer = nullptr;
    m_shadowVertexBuffer = nullptr;
    // Clears the current renderer only if it is this one; destroying another instance changes
    // nothing.
    CRenderer3D* self = this;
    s_currentRenderer3D.compare_exchange_strong(self, nullptr);
}

CRenderer3D* CRenderer3D::Current()
{
    return s_currentRenderer3D.load();
}

void CRenderer3D::AddLight(CBaseLight* light)
{
    m_lights.push_back(light);
}

void CRenderer3D::AddModifier(CBaseModifier* modifier)
{
    m_modifiers.push_back(modifier);
}

IDirect3DDevice8* CRenderer3D::Device() const
{
    return NDirectX::dxapD3DD8;
}

void CRenderer3D::SetRenderFlags(std::uint32_t flags)
{
    m_renderFlags = flags;
}

std::uint32_t CRenderer3D::RenderFlags() const
{
    return m_renderFlags;
}

// The index is not checked and must be below LightCount(). Removing a light moves the later ones
// down by one, so an index does not survive a removal.
CBaseLight* CRenderer3D::Light(unsigned index) const
{
    return m_lights[index];
}

CBaseModifier* CRenderer3D::Modifier(unsigned index) const
{
    return m_modifiers[index];
}

unsigned CRenderer3D::LightCount() const
{
    return static_cast<unsigned>(m_lights.size());
}

unsigned CRenderer3D::ModifierCount() const
{
    return static_cast<unsigned>(m_modifiers.size());
}

const CMatrix4x4* CRenderer3D::InverseViewMatrix() const
{
    return &m_inverseView;
}

int CRenderer3D::PrimitiveCount() const
{
    return m_primitiveCount;
}

// m_viewProjection is not rebuilt here but in UpdateViewDerived, so a new projection reaches it
// with the next SetViewMatrix, which Render calls before it collects anything.
void CRenderer3D::SetProjectionMatrix(const CMatrix4x4& matrix)
{
    m_projection = matrix;
    CMatrix4x4::Multiply(m_projection, *m_culler.ViewportMatrix(), m_projectionViewport);
    CheckHResult(Device()->SetTransform(D3DTS_PROJECTION, &m_projection), kRenderer3DSource, __LINE__);
}

const CMatrix4x4* CRenderer3D::ProjectionMatrix() const
{
    return &m_projection;
}

// Everything computed from m_view is refreshed here, so code that changes m_view has to call this
// before sorting, occlusion tests or effects use the results. The inverse is an affine one, so the
// view matrix must not carry a perspective part.
void CRenderer3D::UpdateViewDerived()
{
    CMatrix4x3::AffineInverse(m_view, m_inverseView);
    CMatrix4x4::Multiply(m_view, m_projection, m_viewProjection);
    if (CREAInterpreter* interpreter = EngineState().effectInterpreter)
        interpreter->SetVariable(kInverseViewVariable, &m_inverseView.m[0][0]);
}

void CRenderer3D::SetViewMatrix(const CMatrix4x4& matrix)
{
    m_view = matrix;
    UpdateViewDerived();
    CheckHResult(Device()->SetTransform(D3DTS_VIEW, &m_view), kRenderer3DSource, __LINE__);
}

const CMatrix4x4* CRenderer3D::ViewMatrix() const
{
    return &m_view;
}

// Erases the first match and ignores an unknown pointer, so a light added twice needs two
// removals. The renderer does not own its lights: one has to be taken out before it is destroyed,
// or the next draw would use a dangling pointer.
void CRenderer3D::RemoveLight(CBaseLight* light)
{
    auto found = std::find(m_lights.begin(), m_lights.end(), light);
    if (found != m_lights.end())
        m_lights.erase(found);
}

void CRenderer3D::RemoveModifier(CBaseModifier* modifier)
{
    auto found = std::find(m_modifiers.begin(), m_modifiers.end(), modifier);
    if (found != m_modifiers.end())
        m_modifiers.erase(found);
}

void CRenderer3D::ResetPrimitiveCount()
{
    m_primitiveCount = 0;
}

float CRenderer3D::SortKey(const CBaseAABB& box) const
{
    const CVector& c = box.Center();
    const CVector& e = box.SpcExt();
    const D3DMATRIX& v = m_view;
    const float z = c.x * v.m[0][2] + c.y * v.m[1][2] + c.z * v.m[2][2] + v.m[3][2];
    // The absolute products give how far the box reaches along the view direction, whatever its
    // orientation to the camera. A centre at depth 10 with a reach of 3 gives 7; a centre at depth
    // 2 with the same reach gives -1, which is raised to 1.
    const float key = z - (std::fabs(e.x * v.m[0][2]) + std::fabs(e.y * v.m[1][2]) + std::fabs(e.z * v.m[2][2]));
    return key > 1.0f ? key : 1.0f;
}

// Tests the box against the culler's buffer and, if it shows, draws the object's own occluder for
// the boxes that follow. The result therefore depends on call order: BuildRenderList clears the
// buffer first and passes boxes from near to far.
bool CRenderer3D::PassesOcclusion(CBaseAABB& box)
{
    // User data is a void pointer, so it is first cast back to CBase3DObject, the type it is read
    // as throughout, and only then down to the derived class. A direct cast could give a wrong
    // address if the base does not lie at the start of the object.
    auto* object = static_cast<CVisible3DObject*>(static_cast<CBase3DObject*>(box.UserData()));
    CMatrix4x4 matrix;
    CVector center = box.Center();
    CVector extent = box.SpcExt();
    unsigned inside = 0;
    if (object)
    {
        // An object is tested with its own centre and extent, carried through its parent's
        // transform, which can fit tighter than the world-aligned box. A tree node has no such
        // frame, so its box goes through the view and projection alone.
        CMatrix4x4::Multiply(Renderer3DParentWorld(*object), m_viewProjection, matrix);
        center = object->_Center();
        extent = object->_SpcExt();
        if (!(object->_Flags() & 0x80000000u))
            inside = COcclusionCuller::RENDER_INSIDE;
    }
    else
        matrix = m_viewProjection;
    CVector corners[8];
    // Bit 0 of the index selects +x, bit 1 selects -y and bit 2 selects +z, so corner 5 is (+x,
    // +y, +z). kRenderer3DBoxIndices relies on this numbering; changing either alone would
    // scramble the faces.
    for (int i = 0; i < 8; ++i)
        corners[i] = CVector((i & 1) ? center.x + extent.x : center.x - extent.x,
                             (i & 2) ? center.y - extent.y : center.y + extent.y,
                             (i & 4) ? center.z + extent.z : center.z - extent.z, 1.0f);
    m_culler.SetMatrix(&matrix.m[0][0]);
    // The counters are reset before each draw because PassedPixels() is read as the result of that
    // draw alone.
    m_culler.ResetCounters();
    m_culler.Render(corners, sizeof(CVector), 8, kRenderer3DBoxIndices, 12, nullptr,
                    COcclusionCuller::RENDER_TEST | inside);
    if (m_culler.PassedPixels() == 0)
    {
        box.Occluded();
        return false;
    }
    // A visible tree node is also refused, since it has nothing to draw. What sets it apart from a
    // hidden one is that Occluded() was not called on its box.
    if (!object)
        return false;
    // Without a mesh of at least one triangle, the box test alone decides. Otherwise the mesh is
    // drawn without RENDER_TEST, and the object is kept only if some of its pixels pass.
    CResrcUserMesh* occluder = object->CollisionObject();
    if (!occluder || occluder->IndexNumber() < 3)
        return true;
    m_culler.ResetCounters();
    m_culler.Render(occluder->Vertices(), sizeof(CVector), static_cast<int>(occluder->VertexNumber()),
                    occluder->Indices(), static_cast<int>(occluder->IndexNumber() / 3), nullptr, inside);
    return m_culler.PassedPixels() != 0;
}

// The caller provides room for visible.size() entries. Rejected boxes are squeezed out in place,
// which works because the write position never overtakes the read position.
unsigned CRenderer3D::BuildRenderList(const scratchvector<CBaseAABB*>& visible, SSortEntry* entries)
{
    unsigned count = 0;
    for (unsigned i = 0; i < visible.size(); ++i)
        entries[count++] = {visible[i], SortKey(*visible[i]), i};
    if (m_renderFlags & RENDER_OCCLUSION)
    {
        // Near boxes must come first so that their occluders are in the buffer before farther
        // boxes are tested against it.
        std::sort(entries, entries + count,
                  [](const SSortEntry& a, const SSortEntry& b)
                  { return a.key < b.key || (a.key == b.key && a.order < b.order); });
        m_culler.Clear();
        unsigned kept = 0;
        for (unsigned i = 0; i < count; ++i)
        {
            CBaseAABB& box = *entries[i].box;
            // Read inside the loop and not filtered beforehand, because PassesOcclusion calls
            // Occluded() on boxes while the loop is running.
            if (box.occluded)
                continue;
            if (PassesOcclusion(box))
                entries[kept++] = entries[i];
        }
        count = kept;
    }
    else
    {
        // Tree nodes only come with occlusion culling; a box without an object has nothing to draw.
        unsigned kept = 0;
        for (unsigned i = 0; i < count; ++i)
            if (entries[i].box->UserData())
                entries[kept++] = entries[i];
        count = kept;
    }
    // Dereferences the user data unchecked. Both branches above must have dropped the boxes
    // without an object before this sort runs.
    auto priorityOf = [](const SSortEntry& entry)
    { return static_cast<const CVisible3DObject*>(static_cast<CBase3DObject*>(entry.box->UserData()))->_Priority(); };
    // Higher priority first; inside a run of one priority near to far, equal keys in the order collected.
    std::sort(entries, entries + count,
              [&](const SSortEntry& a, const SSortEntry& b)
              {
                  // The order field settles full ties, so the result is fixed although std::sort
                  // is not stable. Entries with priority and key (1, 5), (0, 2), (1, 3) end up as
                  // (1, 3), (1, 5), (0, 2).
                  const int pa = priorityOf(a), pb = priorityOf(b);
                  if (pa != pb)
                      return pa > pb;
                  if (a.key != b.key)
                      return a.key < b.key;
                  return a.order < b.order;
              });
    return count;
}

// With 1025 objects meeting one modifier, it gets a batch of 1024 and one of 1. Once MAX_BATCHES
// are in use, an object that would need a new batch is left out of that modifier's pass, while
// batches with room go on filling.
void CRenderer3D::JoinBatch(SCallLists& lists, CBaseModifier* modifier, CVisible3DObject* object)
{
    // The last batch of the modifier takes the object while it has room; a full one opens another.
    for (unsigned i = lists.batchCount; i-- > 0;)
    {
        SModifierBatch& batch = lists.batches[i];
        if (batch.modifier != modifier)
            continue;
        if (batch.objects.size() < BATCH_OBJECTS)
        {
            batch.objects.push_back(object);
            return;
        }
        break;
    }
    if (lists.batchCount >= MAX_BATCHES)
        return;
    if (lists.batchCount == lists.batches.size())
        lists.batches.emplace_back();
    SModifierBatch& batch = lists.batches[lists.batchCount++];
    batch.modifier = modifier;
    batch.objects.clear();
    batch.objects.push_back(object);
}

void CRenderer3D::DrawWithLights(SCallLists& lists, CVisible3DObject& object)
{
    // Sized for its largest possible content at once, because the list of found objects is placed
    // behind it in the pad and this one must not grow after that.
    scratchvector<CBaseLight*> lights(static_cast<unsigned>(m_lights.size()) + MAX_LOCAL_LIGHTS);
    for (CBaseLight* light : m_lights)
        lights.push_back(light);
    CAABBTree* tree = Renderer3DTree();
    if (!(m_renderFlags & RENDER_GLOBAL_ONLY) && tree)
    {
        // An object meets few others: the list grows in the pad, where it is the last block, as they are found.
        scratchvector<void*> found(std::min(Renderer3DObjectCount(), 64u));
        tree->Traverse(found, object._AABB());
        for (void* data : found)
        {
            auto* thing = static_cast<CBase3DObject*>(data);
            // Something found counts as a light only if the object's _IsLight() holds and the
            // thing is active and a light. Everything else is checked for being a modifier.
            if (!object._IsLight() || !thing->_IsActive() || !thing->WhoAreYou(NGantrova::RTTI_BASELIGHT))
            {
                if (thing->WhoAreYou(NGantrova::RTTI_BASEMODIFIER))
                    JoinBatch(lists, static_cast<CBaseModifier*>(thing), &object);
            }
            else if (lights.size() < MAX_LOCAL_LIGHTS)
                lights.push_back(static_cast<CBaseLight*>(thing));
        }
    }
    m_primitiveCount += static_cast<int>(object._Render(lights, CFloat(m_lodScale)));
}

void CRenderer3D::RunBatches(const SCallLists& lists)
{
    // Apply may draw again, but a nested call works on the next depth's lists, so this batch and
    // the count stay unchanged during the loop.
    for (unsigned i = 0; i < lists.batchCount; ++i)
    {
        const SModifierBatch& batch = lists.batches[i];
        m_primitiveCount +=
            static_cast<int>(batch.modifier->Apply(static_cast<unsigned>(batch.objects.size()), batch.objects.data()));
    }
}

// Takes a list set of its own, so the batches that run here hold this one object and do not mix
// with those of a Render in progress.
void CRenderer3D::DrawAlone(CVisible3DObject& object)
{
    const CCall call(*this);
    DrawWithLights(*call.lists, object);
    RunBatches(*call.lists);
}

// The camera must not be null. Without a world manager the list stays empty and nothing is drawn,
// yet the renderer's own modifiers still run, with zero objects.
void CRenderer3D::Render(CCamera* camera)
{
    m_camera = camera;
    CMatrix4x4 view;
    camera->ViewMatrix(view);
    SetViewMatrix(view);

    CAABBTree* tree = Renderer3DTree();
    // The camera hands over the tree nodes too only for occlusion culling; the list is the pad's last block
    // while it is filled, so a larger collection still fits.
    const unsigned objects = Renderer3DObjectCount();
    scratchvector<CBaseAABB*> visible((m_renderFlags & RENDER_OCCLUSION) ? 2 * objects : objects);
    if (tree)
        camera->_CullTree(visible, *tree);

    const CCall call(*this);
    SCallLists& lists = *call.lists;
    lists.entries.resize(visible.size());
    const unsigned count = BuildRenderList(visible, lists.entries.data());

    std::vector<CVisible3DObject*>& drawn = lists.drawn;
    std::vector<CVisible3DObject*>& putAside = lists.putAside;
    drawn.clear();
    putAside.clear();
    for (unsigned i = 0; i < count; ++i)
    {
        auto* object = static_cast<CVisible3DObject*>(static_cast<CBase3DObject*>(lists.entries[i].box->UserData()));
        drawn.push_back(object);
        // Being solid outranks priority: a solid object of low priority is drawn before a
        // non-solid one of high priority, as the latter waits until this loop is over.
        if (object->_IsSolid())
            DrawWithLights(lists, *object);
        else
            putAside.push_back(object);
    }
    // Each run of one priority back to front.
    for (std::size_t start = 0; start < putAside.size();)
    {
        std::size_t end = start + 1;
        while (end < putAside.size() && putAside[end]->_Priority() == putAside[start]->_Priority())
            ++end;
        // The run is already sorted near to far, so walking it backwards gives far to near, the
        // order blending needs. With keys 3 and 5 at priority 1 and key 2 at priority 0, the order
        // drawn is 5, 3, 2.
        for (std::size_t i = end; i-- > start;)
            DrawWithLights(lists, *putAside[i]);
        start = end;
    }
    RunBatches(lists);
    // These modifiers get every object drawn in this call, solid or not, in sorted order. Apply
    // must not add or remove modifiers, as that would invalidate the iteration over m_modifiers.
    for (CBaseModifier* modifier : m_modifiers)
        m_primitiveCount += static_cast<int>(modifier->Apply(static_cast<unsigned>(drawn.size()), drawn.data()));

    const CVector& plane = camera->DistanceRecord();
    for (CLODSelector* selector : m_lodSelectors)
    {
        if (!(selector->_Flags() & CBaseObject::FLAG_AUTOMATIC_LOD))
            continue;
        const CTransformationNode* parent = selector->_ParentNode();
        const D3DMATRIX& world = parent ? parent->FinalTrfm() : Renderer3DIdentity();
        // Row 3 of the matrix is the parent's position. Its dot product with the camera's plane,
        // negated, is the distance handed to the selector.
        const float* p = world.m[3];
        selector->Select(CFloat(-(p[0] * plane.x + p[1] * plane.y + p[2] * plane.z + p[3] * plane.w)));
    }
}

void CRenderer3D::RenderObject(CVisible3DObject* object)
{
    if (object->_Flags() & CBaseObject::FLAG_HIDDEN)
        return;
    DrawAlone(*object);
}

// Draws each object with its own local batches and then runs the renderer's modifiers once over
// the whole collection. Order comes from priority alone; there is no depth sort, culling or solid
// pass here.
void CRenderer3D::RenderNode(CTransformationNode* node)
{
    scratchvector<CVisible3DObject*> objects(Renderer3DObjectCount());
    Renderer3DCollect(*node, objects);
    Renderer3DSortByPriority(objects);
    for (CVisible3DObject* object : objects)
        DrawAlone(*object);
    for (CBaseModifier* modifier : m_modifiers)
        m_primitiveCount += static_cast<int>(modifier->Apply(objects.size(), objects.data()));
}

// Draws in the order the tree returns the objects. Hidden ones are dropped by RenderObject, and
// the renderer's own modifiers are not run.
void CRenderer3D::RenderInBox(const CVector& center, const CVector& extent)
{
    CAABBTree* tree = Renderer3DTree();
    if (!tree)
        return;
    CBaseAABB box;
    box.Center(center);
    box.SpcExt(extent);
    scratchvector<void*> found(Renderer3DObjectCount());
    tree->Traverse(found, box);
    for (void* data : found)
    {
        auto* thing = static_cast<CBase3DObject*>(data);
        if (thing->WhoAreYou(NGantrova::RTTI_VISIBLE3DOBJECT))
            RenderObject(static_cast<CVisible3DObject*>(thing));
    }
}

void CRenderer3D::RenderBox(const CBase3DObject* object, D3DCOLOR colour)
{
    if (!m_boxMesh)
        m_boxMesh = CDXAutoPtrD3DXMesh(1.0f, 1.0f, 1.0f);
    IDirect3DDevice8* device = Device();
    const CBaseAABB& box = object->_AABB();
    CMatrix4x4 world;
    // The mesh has sides of 1 while the extent reaches from the centre to a face, hence the factor
    // 2: an extent of 3 gives a side of 6. The elements not set here rely on a new matrix being
    // the identity.
    world.m[0][0] = 2.0f * box.SpcExt().x;
    world.m[1][1] = 2.0f * box.SpcExt().y;
    world.m[2][2] = 2.0f * box.SpcExt().z;
    world.m[3][0] = box.Center().x;
    world.m[3][1] = box.Center().y;
    world.m[3][2] = box.Center().z;
    CMatrix4x4 savedWorld;
    CheckHResult(device->GetTransform(D3DTS_WORLD, &savedWorld), kRenderer3DSource, __LINE__);
    CheckHResult(device->SetTransform(D3DTS_WORLD, &world), kRenderer3DSource, __LINE__);
    {
        // The block ends the savers' lifetime right after the draw. With both blend factors at
        // one, the colour is added to the picture, so black leaves it unchanged.
        CTextureStageStateSaver colourOp(0, D3DTSS_COLOROP);
        CTextureStageStateSaver colourArg(0, D3DTSS_COLORARG1);
        CRenderStateSaver factor(D3DRS_TEXTUREFACTOR);
        CRenderStateSaver depthWrite(D3DRS_ZWRITEENABLE);
        CRenderStateSaver source(D3DRS_SRCBLEND);
        CRenderStateSaver destination(D3DRS_DESTBLEND);
        CRenderStateSaver blending(D3DRS_ALPHABLENDENABLE);
        colourOp.Set(D3DTOP_SELECTARG1);
        colourArg.Set(D3DTA_TFACTOR);
        factor.Set(colour);
        depthWrite.Set(FALSE);
        source.Set(D3DBLEND_ONE);
        destination.Set(D3DBLEND_ONE);
        blending.Set(TRUE);
        CheckHResult(m_boxMesh->DrawSubset(0), kRenderer3DSource, __LINE__);
    }
    CheckHResult(device->SetTransform(D3DTS_WORLD, &savedWorld), kRenderer3DSource, __LINE__);
}

// The savers live until the function returns and so span the _Render call. With the depth test
// off, the lines also show through nearer surfaces, and with culling off the back faces appear
// too.
void CRenderer3D::RenderWireframe(CVisible3DObject* object, D3DCOLOR colour)
{
    SRenderModifier modifier;
    modifier.worldMatrix =
        static_cast<const CMatrix4x4&>(static_cast<const CBaseMatrix&>(Renderer3DParentWorld(*object)));
    modifier.lodFactor = 1.0f;
    modifier.useTextureStage = false;
    CTextureStageStateSaver colourOp(0, D3DTSS_COLOROP);
    CTextureStageStateSaver colourArg(0, D3DTSS_COLORARG1);
    CRenderStateSaver factor(D3DRS_TEXTUREFACTOR);
    CRenderStateSaver depthWrite(D3DRS_ZWRITEENABLE);
    CRenderStateSaver fill(D3DRS_FILLMODE);
    CRenderStateSaver bias(D3DRS_ZBIAS);
    CRenderStateSaver depthTest(D3DRS_ZENABLE);
    CRenderStateSaver culling(D3DRS_CULLMODE);
    colourOp.Set(D3DTOP_SELECTARG1);
    colourArg.Set(D3DTA_TFACTOR);
    factor.Set(colour);
    depthWrite.Set(FALSE);
    fill.Set(D3DFILL_WIREFRAME);
    bias.Set(1);
    depthTest.Set(FALSE);
    culling.Set(D3DCULL_NONE);
    m_primitiveCount += static_cast<int>(object->_Render(modifier));
}

void CRenderer3D::SetTextureFilter(DWORD filter)
{
    IDirect3DDevice8* device = Device();
    // Filter 0 gives point sampling without mipmaps, 1 gives linear sampling from the nearest
    // mipmap, and 2 gives linear sampling that also blends between mipmaps.
    const DWORD magMin = filter == 0 ? D3DTEXF_POINT : filter == 1 ? D3DTEXF_LINEAR : filter;
    for (DWORD stage = 0; stage < 8; ++stage)
    {
        device->SetTextureStageState(stage, D3DTSS_MAGFILTER, magMin);
        device->SetTextureStageState(stage, D3DTSS_MINFILTER, magMin);
        device->SetTextureStageState(stage, D3DTSS_MIPFILTER, filter);
    }
}

void CRenderer3D::SetAmbient(D3DCOLOR colour)
{
    CheckHResult(Device()->SetRenderState(D3DRS_AMBIENT, colour), kRenderer3DSource, __LINE__);
}

void CRenderer3D::SetLODScale(float scale)
{
    m_lodScale = scale;
    for (CLODSelector* selector : m_lodSelectors)
    {
        const unsigned levels = selector->LODNumber();
        // Testing levels first keeps 0 - 1 from wrapping around. Five levels at scale 0.5 give 2;
        // two levels give 0.5, which the default rounding mode takes to the even value 0. Negative
        // results become 0 before the cast to unsigned.
        const float wanted = std::nearbyint(float(levels > 0 ? levels - 1 : 0) * scale);
        selector->LOD(wanted > 0.0f ? static_cast<unsigned>(wanted) : 0u);
    }
}

// Each buffer is checked separately, so a repeated call fetches only what is still null and takes
// no second reference to the other. The destructor releases both.
void CRenderer3D::SharedShadowBuffers()
{
    if (m_shadowVertexBuffer && m_shadowIndexBuffer)
        return;
    CResrcManager& manager = DynBufferManager();
    if (!m_shadowIndexBuffer)
    {
        SDynIndexBufferParams indices{65536, 0x208, D3DFMT_INDEX16, D3DPOOL_DEFAULT};
        m_shadowIndexBuffer = static_cast<CResrcDynIndexBuffer*>(
            manager.GetResource("ShadowVolume.ib", CResrcDynIndexBuffer::kTypeId, &indices, false));
    }
    if (!m_shadowVertexBuffer)
    {
        SDynVertexBufferParams vertices{32768, 16, 0x208, 0x42, D3DPOOL_DEFAULT};
        m_shadowVertexBuffer = static_cast<CResrcDynVertexBuffer*>(
            manager.GetResource("ShadowVoulume.vb", CResrcDynVertexBuffer::kTypeId, &vertices, false));
    }
}

// Does nothing while occlusion culling is off, so the flag has to be set before the call for the
// buffer to follow. A viewport of 800 by 600 gives 200 by 150; a side of 2 pixels divides to 0 and
// is raised to 1.
void CRenderer3D::ViewportChanged(const D3DVIEWPORT8& viewport)
{
    if (!(m_renderFlags & RENDER_OCCLUSION))
        return;
    // The culler takes 1 to 2047 pixels a side: a viewport smaller or much larger still gets one.
    const auto side = [](DWORD pixels)
    { return static_cast<int>(std::clamp<DWORD>(pixels / 4, 1, COcclusionCuller::RECIPROCALS - 1)); };
    m_culler.Create(side(viewport.Width), side(viewport.Height), 4, 1);
    // Create changes the culler's viewport matrix, so the product built from it has to be renewed.
    CMatrix4x4::Multiply(m_projection, *m_culler.ViewportMatrix(), m_projectionViewport);
}

void CRenderer3D::_AddLODSelector(CLODSelector* selector)
{
    m_lodSelectors.push_back(selector);
}

void CRenderer3D::_RemoveLODSelector(CLODSelector* selector)
{
    auto found = std::find(m_lodSelectors.begin(), m_lodSelectors.end(), selector);
    if (found != m_lodSelectors.end())
        m_lodSelectors.erase(found);
}
