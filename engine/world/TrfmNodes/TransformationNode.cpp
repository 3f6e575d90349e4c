/*
 * Places a node in its parent and builds, loads, clones, saves and deletes the branch below it.
 * Transform computes world = local × pivot × parent's world and hands the pass on to the attached
 * objects. Two identity bits in the flag word let it leave out multiplications, so a matrix and
 * its bit must change together. The dynamic bit opens the matrix setters; a node made dynamic
 * under a static parent is reported to the world manager, whose passes start there. Loading
 * recurses through the world manager's loaders back into the element constructor.
 */
#include "TransformationNode.h"

#include "GanSceneParser.h"
#include "GenericException.h"
#include "WorldManager.h"

namespace
{
constexpr const char* kTransformationNodeSource = "World\\TrfmNodes\\TransformationNode";
// Loading goes one call deeper for every level of a file's nesting; a file nested deeper than any scene is refused
// before the stack runs out.
constexpr unsigned kMostNestedLevels = 1000;
// The number of CLoadLevel objects alive, which is the nesting depth of the load in progress; 0
// between loads.
unsigned s_loadLevel = 0;

// Whether the matrix is written as one that reads back as an identity: the elements that the identity test looks
// at each written as the identity's.
bool NodeWrittenAsIdentity(const CMatrix4x3& matrix)
{
    if (matrix.IsIdentity())
        return true;
    const auto& m = matrix.m;
    // Seven elements decide: the four of the diagonal and, below, the three of the translation in
    // row 3.
    for (int i = 0; i < 4; ++i)
        if (!CXMLONode::WrittenAlike(m[i][i], 1.0f))
            return false;
    for (int column = 0; column < 3; ++column)
        if (!CXMLONode::WrittenAlike(m[3][column], 0.0f))
            return false;
    return true;
}

// Holds one level of nesting for as long as it lives, so the count falls again whether a load ends
// by return or by exception.
class CLoadLevel
{
public:
    CLoadLevel()
    {
        // Tested before the count goes up, because the destructor does not run for an object whose
        // constructor throws. With 1000 levels held, the next one is refused and the count stays
        // at 1000.
        if (s_loadLevel == kMostNestedLevels)
        {
            auto* e = new CGenericException(NGantrova::INVALID_FILE, kTransformationNodeSource, __LINE__);
            e->InfoStream() << "Objects nested deeper than " << kMostNestedLevels << " levels\n";
            throw e;
        }
        ++s_loadLevel;
    }
    ~CLoadLevel() { --s_loadLevel; }
    CLoadLevel(const CLoadLevel&) = delete;
    CLoadLevel& operator=(const CLoadLevel&) = delete;
};

// No parent counts as a static one.
bool NodeIsDynamic(const CTransformationNode* node)
{
    return node && (node->_Flags() & CBaseObject::FLAG_DYNAMIC);
}
} // namespace

CTransformationNode::CTransformationNode() : CBaseObject()
{
    m_flags |= FLAG_PIVOT_IDENTITY | FLAG_LOCAL_IDENTITY;
}

CTransformationNode::CTransformationNode(const char* name, CTransformationNode* parent, const CMatrix4x3& local,
                                         const CMatrix4x3& pivot)
    : CBaseObject(name, parent, 0), m_pivot(pivot), m_local(local)
{
    // Not reported as a dynamic root: the pass of the dynamic parent reaches this node anyway.
    if (NodeIsDynamic(parent))
        m_flags |= FLAG_DYNAMIC;
    RecomputeIdentityBits();
}

CTransformationNode::CTransformationNode(const CTransformationNode& source, CTransformationNode* parent,
                                         const char* name, std::uint32_t flags)
    : CBaseObject(source, parent, name), m_pivot(source.m_pivot), m_local(source.m_local)
{
    if (flags & 1)
        try
        {
            // The same flags go down with each call, so bit 0 copies the nodes below with their
            // own attached objects too.
            for (const CBaseObject* object = source.m_firstObject; object; object = object->m_next)
                object->Clone(this, nullptr, flags);
        }
        catch (...)
        {
            // The destructor does not run for a node whose constructor fails.
            DeleteAttached();
            throw;
        }
    // A copy that keeps the dynamic bit under a static parent has nothing above it that moves it,
    // so it must become the start of a dynamic pass itself.
    if ((m_flags & FLAG_DYNAMIC) && !NodeIsDynamic(parent))
        if (CWorldManager* world = CWorldManager::Current())
            world->_AddDynamicRoot(this);
    RecomputeIdentityBits();
}

CTransformationNode::CTransformationNode(CXMLINode& element, CTransformationNode* parent)
    : CBaseObject(element, parent, 0)
{
    element.ExactAttribute(m_spcExt, "SpcExt");
    // A matrix without its element stays the identity it was constructed as, which is what Save
    // relies on when it leaves one out.
    if (CXMLINode* pivot = element.ExactNode("PivotTransform"))
        *pivot >> m_pivot;
    if (CXMLINode* local = element.ExactNode("LocalTransform"))
        *local >> m_local;
    // The flags read may claim identities the matrices do not have; the objects loaded below see the truth.
    RecomputeIdentityBits();
    // Only the topmost dynamic node of a branch is reported; one below a dynamic parent is moved
    // by that parent's pass.
    if ((m_flags & FLAG_DYNAMIC) && !NodeIsDynamic(parent))
        if (CWorldManager* world = CWorldManager::Current())
            world->_AddDynamicRoot(this);
    try
    {
        _LoadAttachedObjects(element);
    }
    catch (...)
    {
        // The destructor does not run for a constructor that throws, so the objects loaded so far
        // and the entry among the dynamic roots are taken back here.
        DeleteAttached();
        throw;
    }
    RecomputeIdentityBits();
}

CTransformationNode::~CTransformationNode()
{
    DeleteAttached();
}

void CTransformationNode::DeleteAttached()
{
    // Each object takes itself out of the list as it goes.
    while (m_firstObject)
        delete m_firstObject;
    // A dynamic node below another one is usually not in the list itself; removing it then changes
    // nothing.
    if (m_flags & FLAG_DYNAMIC)
        if (CWorldManager* world = CWorldManager::Current())
            world->_RemoveDynamicRoot(this);
}

unsigned CTransformationNode::_LoadAttachedObjects(CXMLINode& element)
{
    CXMLINode* attached = element.ExactNode("AttachedObjects");
    if (!attached)
        return 0;
    // The loaders are the world manager's; without one nothing can be read, and nothing is passed over unread.
    CWorldManager* world = CWorldManager::Current();
    if (!world)
    {
        auto* e = new CGenericException(NGantrova::NULL_POINTER_USAGE, kTransformationNodeSource, __LINE__);
        e->InfoStream() << "No world manager to load the objects of " << m_name << '\n';
        throw e;
    }
    // One level for each call that has attached objects to read. A node among them calls this
    // method again from its constructor while this level is still held.
    const CLoadLevel level;
    unsigned loaded = 0;
    for (unsigned i = 0; i < attached->NodeNumber(); ++i)
    {
        CXMLINode& object = *attached->Node(i);
        // Children with another name are passed over and do not count in the result.
        if (!object.IsNamed("Object"))
            continue;
        world->_FindLoader(object)(object, this);
        ++loaded;
    }
    return loaded;
}

// Derives both bits from the matrices alone, whatever the flag word said before. Needed wherever
// matrices or flags arrive by another way than the setters, as in construction, cloning and
// loading.
void CTransformationNode::RecomputeIdentityBits()
{
    m_flags = m_pivot.IsIdentity() ? m_flags | FLAG_PIVOT_IDENTITY : m_flags & ~FLAG_PIVOT_IDENTITY;
    m_flags = m_local.IsIdentity() ? m_flags | FLAG_LOCAL_IDENTITY : m_flags & ~FLAG_LOCAL_IDENTITY;
}

// The line is the calling setter's own, so the exception points there. Setters call this before
// they change anything.
void CTransformationNode::RequireDynamic(unsigned line) const
{
    if (m_flags & FLAG_DYNAMIC)
        return;
    auto* e = new CGenericException(NGantrova::IS_STATIC, kTransformationNodeSource, line);
    e->InfoStream() << "Object: " << m_name << '\n';
    throw e;
}

void CTransformationNode::Active(bool on)
{
    // A node already in the wanted state stops the spread here, and its objects keep their own
    // states. When the state does change it overrides theirs: an object switched off by itself
    // comes back on when its node goes off and on again.
    if ((_IsActive() != 0) == on)
        return;
    CBaseObject::Active(on);
    for (CBaseObject* object = m_firstObject; object; object = object->m_next)
        object->Active(on);
}

IBaseObject* CTransformationNode::Clone(ITransformationNode* parent, const char* name, std::uint32_t flags) const
{
    // The parent handed in must really be a CTransformationNode, as the cast does not check it.
    return static_cast<CBaseObject*>(
        new CTransformationNode(*this, static_cast<CTransformationNode*>(parent), name, flags));
}

void CTransformationNode::Transform()
{
    // Active objects with the pre-transform bit run before the world matrix is computed: they
    // still find the matrix of the last pass, and changes they make to this node's local or pivot
    // matrix count in this one.
    for (CBaseObject* object = m_firstObject; object; object = object->m_next)
        if ((object->m_flags & (FLAG_PRE_TRANSFORM | FLAG_INACTIVE)) == FLAG_PRE_TRANSFORM)
            object->Transform();
    static const CMatrix4x3 identity;
    const CMatrix4x3& parentWorld = m_parent ? m_parent->m_world : identity;
    // Read after the pre-pass, which may have changed the matrices and with them the bits.
    const bool pivotIdentity = m_flags & FLAG_PIVOT_IDENTITY;
    const bool localIdentity = m_flags & FLAG_LOCAL_IDENTITY;
    if (pivotIdentity && localIdentity)
        m_world = parentWorld;
    else if (pivotIdentity)
        CMatrix4x3::MultiplyAffine(m_local, parentWorld, m_world);
    else if (localIdentity)
        CMatrix4x3::MultiplyAffine(m_pivot, parentWorld, m_world);
    else
    {
        // The local matrix works first, in the node's own space, then the pivot. With a local
        // scale of 2 and a pivot shift of 10, a point at x = 1 goes to 2 and then to 12, not to
        // 22.
        CMatrix4x3::MultiplyAffine(m_local, m_pivot, m_world);
        // The result is also an operand here, so MultiplyAffine has to cope with both being the
        // same matrix.
        CMatrix4x3::MultiplyAffine(m_world, parentWorld, m_world);
    }
    // These objects run only now because nodes among them read this node's finished world matrix.
    for (CBaseObject* object = m_firstObject; object; object = object->m_next)
        if (!(object->m_flags & (FLAG_PRE_TRANSFORM | FLAG_INACTIVE)))
            object->Transform();
    // The local matrix of a dynamic node is a movement for one pass. The bit as read before the
    // loop decides, so when it was set, a local matrix that an attached object gives this node
    // during the loop is kept for the next pass.
    if ((m_flags & FLAG_DYNAMIC) && !localIdentity)
    {
        m_local.SetIdentity();
        m_flags |= FLAG_LOCAL_IDENTITY;
    }
}

bool CTransformationNode::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_TRANSFORMATIONNODE || CBaseObject::WhoAreYou(kind);
}

void CTransformationNode::Save(CXMLONode& element) const
{
    // A matrix a hair off the identity would read back as it, and so would the flags that say so.
    const bool pivotShown = !NodeWrittenAsIdentity(m_pivot);
    const bool localShown = !NodeWrittenAsIdentity(m_local);
    // Both bits are set first and then cleared for each matrix that gets written, so flags and
    // elements in the file agree.
    std::uint32_t flags = m_flags | FLAG_PIVOT_IDENTITY | FLAG_LOCAL_IDENTITY;
    if (pivotShown)
        flags &= ~FLAG_PIVOT_IDENTITY;
    if (localShown)
        flags &= ~FLAG_LOCAL_IDENTITY;
    _SaveWithFlags(element, flags);
    element.AddAttribute("SpcExt", m_spcExt, CVector(0, 0, 0, 0));
    if (pivotShown)
        element.AddNode("PivotTransform") << m_pivot;
    if (localShown)
        element.AddNode("LocalTransform") << m_local;
    // A node without objects writes no "AttachedObjects" element, which _LoadAttachedObjects reads
    // as none.
    if (!m_firstObject)
        return;
    CXMLONode& attached = element.AddNode("AttachedObjects");
    for (const CBaseObject* object = m_firstObject; object; object = object->m_next)
        object->Save(attached.AddNode("Object"));
}

void CTransformationNode::SpreadDynamic(bool on)
{
    for (CBaseObject* object = m_firstObject; object; object = object->m_next)
        if (object->WhoAreYou(NGantrova::RTTI_TRANSFORMATIONNODE))
        {
            auto* node = static_cast<CTransformationNode*>(object);
            node->m_flags = on ? node->m_flags | FLAG_DYNAMIC : node->m_flags & ~FLAG_DYNAMIC;
            // Goes on below even where the node's bit already had the wanted value.
            node->SpreadDynamic(on);
        }
}

void CTransformationNode::Dynamic(bool on)
{
    if (IsDynamic() == (on ? 1 : 0))
        return;
    CWorldManager* world = CWorldManager::Current();
    if (on)
    {
        // The manager ignores a node below a listed one and drops listed nodes below this one.
        if (world)
            world->_AddDynamicRoot(this);
        m_flags |= FLAG_DYNAMIC;
    }
    else
    {
        // Checked before the list or the bit is touched, so a refusal leaves the node as it was.
        if (NodeIsDynamic(m_parent))
        {
            auto* e = new CGenericException(NGantrova::IS_STATIC, kTransformationNodeSource, __LINE__);
            e->InfoStream() << "Parent is dynamic\n";
            throw e;
        }
        if (world)
            world->_RemoveDynamicRoot(this);
        m_flags &= ~FLAG_DYNAMIC;
    }
    // The spread comes last, after any refusal, and gives the nodes below the state this node has
    // now.
    SpreadDynamic(on);
}

void CTransformationNode::LocalTrfm(const CMatrix4x3& local)
{
    RequireDynamic(__LINE__);
    m_local = local;
    // Cleared without testing the matrix: a cleared bit over an identity costs one multiplication,
    // while a set bit over another matrix would make Transform ignore it.
    m_flags &= ~FLAG_LOCAL_IDENTITY;
}

void CTransformationNode::LocalTrfmReset()
{
    RequireDynamic(__LINE__);
    if (m_flags & FLAG_LOCAL_IDENTITY)
        return;
    m_local.SetIdentity();
    m_flags |= FLAG_LOCAL_IDENTITY;
}

void CTransformationNode::LocalTrfmRotate(const CQuaternion& q)
{
    MultiplyLocalTrfm(CMatrix4x3::Rotation(q));
}

// Appends the matrix to what has gathered since the last pass, so calls add up in their order: a
// shift by 3 followed by a scale of 2 takes a point at 0 to 6.
void CTransformationNode::MultiplyLocalTrfm(const CMatrix4x3& m)
{
    RequireDynamic(__LINE__);
    if (m_flags & FLAG_LOCAL_IDENTITY)
        m_local = m;
    else
        CMatrix4x3::MultiplyAffine(m_local, m, m_local);
    m_flags &= ~FLAG_LOCAL_IDENTITY;
}

void CTransformationNode::PivotTrfm(const CMatrix4x3& pivot)
{
    RequireDynamic(__LINE__);
    // Unlike the local matrix, the pivot is not used up by a pass and stays until it is set again.
    m_pivot = pivot;
    m_flags &= ~FLAG_PIVOT_IDENTITY;
}

void CTransformationNode::PivotTrfmReset()
{
    RequireDynamic(__LINE__);
    if (m_flags & FLAG_PIVOT_IDENTITY)
        return;
    m_pivot.SetIdentity();
    m_flags |= FLAG_PIVOT_IDENTITY;
}
