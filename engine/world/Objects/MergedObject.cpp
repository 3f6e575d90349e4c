/*
 * Bakes many meshes into one compiled mesh and draws it with one call per distinct effect
 * container. AddNode and the public AddMesh overloads lead to the private AddMesh, which maps each
 * mesh's containers to indices in a shared list and queues the geometry; Compile then builds the
 * buffers and the box. The index arrays must outlive the queued entries that point into them, so
 * they are released only after Compile or Clear. A non-empty list of these arrays also marks
 * additions still pending, which the destructor and assignment rely on.
 */
#include "MergedObject.h"

#include "BaseLight.h"
#include "CaseTable.h"
#include "GenericException.h"
#include "Mesh.h"
#include "RenderDevice.h"
#include "RenderModifier.h"
#include "ResrcEffect.h"
#include "TransformationNode.h"

#include <string>

namespace
{
constexpr const char* kMergedObjectSource = "World\\Objects\\MergedObject\\MergedObject";

const CMesh* MergedMeshOf(const IBaseObject* object)
{
    const auto* base = dynamic_cast<const CBaseObject*>(object);
    if (!base || !base->WhoAreYou(NGantrova::RTTI_VISIBLE3DOBJECT))
        return nullptr;
    return dynamic_cast<const CMesh*>(base);
}

std::string MergedObjectName(const CBaseObject& object)
{
    char text[32] = {};
    object.DumpName(text);
    return text;
}
} // namespace

bool MergedNameMatches(const char* filter, const char* name, const CCaseTable& table)
{
    const std::string text(filter);
    std::size_t start = 0;
    // For "wall*||door" the patterns are "wall*", an empty one that is skipped, and "door". After
    // the last pattern the start lies one past the text's length, which ends the loop; "a***b" is
    // compared as "a*b".
    while (start <= text.size())
    {
        std::size_t end = text.find('|', start);
        if (end == std::string::npos)
            end = text.size();
        // A pattern is compared whole, however long; a run of '*' matches what one does, and collapsed it keeps
        // the backtracking match from growing with the run's length.
        std::string pattern;
        for (std::size_t i = start; i < end; ++i)
            if (text[i] != '*' || pattern.empty() || pattern.back() != '*')
                pattern += text[i];
        if (!pattern.empty() && table.MatchWildcard(pattern.c_str(), name))
            return true;
        start = end + 1;
    }
    return false;
}

// A null description is accepted and gives an object without a parent and with vertex format 0.
CMergedObject::CMergedObject(const char* name, const NGantrova::SMergedObjectDesc* desc)
    : CVisible3DObject(name, desc ? static_cast<CTransformationNode*>(desc->parent) : nullptr, 0, CVector(0, 0, 0, 0),
                       CVector(0, 0, 0, 0), nullptr),
      m_fvf(desc ? desc->fvf : 0)
{
    CreateMergedMesh();
}

// The sort attributes stay with the source, so destroying the copy can't clear the source's
// pending meshes out of the shared compiled mesh.
CMergedObject::CMergedObject(const CMergedObject& source)
    : CVisible3DObject(source), m_fvf(source.m_fvf), m_containers(source.m_containers), m_compiled(source.m_compiled)
{
}

CMergedObject& CMergedObject::operator=(const CMergedObject& source)
{
    if (this == &source)
        return *this;
    // Meshes added to the compiled mesh it gives up are taken back there first: their entries point into the
    // sort attributes, which go with it. Into a compiled mesh both share they stay.
    if (m_compiled.Get() != source.m_compiled.Get())
    {
        if (!m_sortAttributes.empty() && m_compiled)
            m_compiled->Clear();
        m_sortAttributes.clear();
    }
    CVisible3DObject::operator=(source);
    m_fvf = source.m_fvf;
    m_containers = source.m_containers;
    m_compiled = source.m_compiled;
    return *this;
}

CMergedObject::CMergedObject(const CMergedObject& source, CTransformationNode* parent, const char* name)
    : CVisible3DObject(source, parent, name), m_fvf(source.m_fvf), m_compiled(source.m_compiled)
{
}

// The resources of one name are shared, so a second object of the name meets the same compiled mesh.
void CMergedObject::CreateMergedMesh()
{
    const std::string name = MergedObjectName(*this) + "_CMergedObject";
    m_compiled = CCompiledHandle(name.c_str());
}

// Only meshes added since the last compile are taken back: the compiled geometry may be shared with a copy or
// an object of the same name, which go on drawing it.
CMergedObject::~CMergedObject()
{
    if (m_compiled && !m_sortAttributes.empty())
        m_compiled->Clear();
}

bool CMergedObject::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_MERGEDOBJECT || CVisible3DObject::WhoAreYou(kind);
}

void CMergedObject::AddMesh(const IBaseObject* object)
{
    AddMesh(object, CMatrix4x4());
}

void CMergedObject::AddMesh(const IBaseObject* object, const CMatrix4x4& transform)
{
    const CMesh* mesh = MergedMeshOf(object);
    if (!mesh)
    {
        // The exception is thrown as a pointer, so a handler has to catch a pointer type.
        auto* e = new CGenericException(NGantrova::INVALID_OPERATION, kMergedObjectSource, __LINE__);
        e->InfoStream() << "The specified object isn't compatible\n\n";
        throw e;
    }
    AddMesh(*mesh, transform, NGantrova::SRecDat{});
}

void CMergedObject::AddNode(const ITransformationNode* node, bool recursive, const char* filter)
{
    const auto* start = dynamic_cast<const CTransformationNode*>(node);
    if (!start)
        return;
    // The record only points to this table and to the caller's filter, so it must not be kept
    // beyond the call.
    const CCaseTable table(1);
    NGantrova::SRecDat record;
    record.recursive = recursive;
    record.filter = filter;
    record.table = filter ? &table : nullptr;
    AddNodeObjects(*start, CMatrix4x4(), record);
}

void CMergedObject::AddNodeObjects(const CTransformationNode& node, const CMatrix4x4& transform,
                                   const NGantrova::SRecDat& record)
{
    for (CBaseObject* object = node.FirstObj(); object; object = object->_NextObj())
    {
        if (object->WhoAreYou(NGantrova::RTTI_TRANSFORMATIONNODE))
        {
            if (!record.recursive)
                continue;
            const auto& nested = static_cast<const CTransformationNode&>(*object);
            CMatrix4x4 placed;
            // The nested node's local transform comes first, then the transforms gathered above
            // it, which places its meshes in the start node's frame.
            CMatrix4x4::Multiply(nested.LocalTrfm(), transform, placed);
            AddNodeObjects(nested, placed, record);
        }
        else if (const CMesh* mesh = MergedMeshOf(object))
            AddMesh(*mesh, transform, record);
    }
}

void CMergedObject::AddMesh(const CMesh& mesh, const CMatrix4x4& transform, const NGantrova::SRecDat& record)
{
    if (record.filter && record.table && !MergedNameMatches(record.filter, MergedObjectName(mesh).c_str(), *record.table))
        return;
    const C3DObject::CResrcHandle resource(mesh._Resrc3DObject());
    const unsigned n = mesh._EffectContainerNumber();
    // Slot 0 holds the number of containers and each later slot an index into the shared list. If
    // the list is {A, B} and the mesh uses B and C, then C is appended at index 2 and the array
    // becomes {2, 1, 2}.
    auto sort = std::make_unique<std::uint32_t[]>(std::size_t(n) + 1);
    sort[0] = n;
    const std::size_t before = m_containers.size();
    for (unsigned c = 0; c < n; ++c)
    {
        const CEffectContainer& container = *mesh._EffectContainer(c);
        std::size_t i = 0;
        // Equal containers get one index, which is what lets different meshes share a draw.
        while (i < m_containers.size() && !(m_containers[i] == container))
            ++i;
        if (i == m_containers.size())
            m_containers.push_back(container);
        sort[c + 1] = static_cast<std::uint32_t>(i);
    }
    try
    {
        m_compiled->AddMesh(resource, transform, reinterpret_cast<const SSortAttributes*>(sort.get()));
    }
    catch (...)
    {
        // A refused mesh leaves no container behind.
        m_containers.resize(before);
        throw;
    }
    // Kept only once the compiled mesh has accepted the entry. Moving the pointer leaves the array
    // at the same address, so the queued entry stays valid even when the vector grows.
    m_sortAttributes.push_back(std::move(sort));
}

void CMergedObject::Compile()
{
    m_compiled->Compile(m_fvf, 0, 0);
    float centre[4];
    float extent[4];
    m_compiled->CalcSpaceExtends(centre, extent);
    m_center = CVector(centre[0], centre[1], centre[2], centre[3]);
    m_extent = CVector(extent[0], extent[1], extent[2], extent[3]);
    // The arrays are no longer needed once compiled. Emptying the list also tells the destructor
    // that nothing is pending, so the finished geometry is left alone.
    m_sortAttributes.clear();
}

void CMergedObject::Clear()
{
    m_containers.clear();
    // Runs before the index arrays are freed, because the queued entries still point into them.
    m_compiled->Clear();
    m_sortAttributes.clear();
}

unsigned CMergedObject::MeshCount() const
{
    return m_compiled->_MeshCount();
}

void CMergedObject::_UpdateEffect() const
{
    // Starts out solid and loses the flag as soon as one container's technique has '_' in its top
    // byte: 0x5F000000 >> 24 is 0x5F, the code of '_'. An object without containers stays solid.
    std::uint32_t flags = m_flags | FLAG_SOLID;
    for (const CEffectContainer& container : m_containers)
    {
        container._PingResrc();
        if ((container._ResrcEffect()->Technique() >> 24) == '_')
            flags &= ~FLAG_SOLID;
    }
    const_cast<CMergedObject*>(this)->m_flags = flags;
}

void CMergedObject::BindCompiled() const
{
    // Makes no checks itself; both render methods first make sure that there is a device, a
    // compiled mesh and a vertex buffer.
    IDirect3DDevice8* device = RenderDevice();
    device->SetIndices(m_compiled->_IndexBuffer().Get(), 0);
    device->SetStreamSource(0, m_compiled->_VertexBuffer().Get(), m_compiled->VertexSize());
    // Direct3D 8 takes a vertex format code here in place of a shader handle, which selects
    // fixed-function vertex processing.
    device->SetVertexShader(m_compiled->FVF());
}

unsigned CMergedObject::_Render(const scratchvector<CBaseLight*>& lights, CFloat) const
{
    IDirect3DDevice8* device = RenderDevice();
    // Before the first compile there is no vertex buffer, and the object reports 0 faces.
    if (!m_compiled || m_compiled->_VertexBuffer().IsEmpty() || !device)
        return 0;
    for (CBaseLight* light : lights)
        light->Enable();
    static const CMatrix4x3 identity;
    // The baked vertices are in the parent node's frame, so the parent's final matrix places them;
    // without a parent they are drawn where they were baked.
    device->SetTransform(D3DTS_WORLD, m_parent ? &m_parent->FinalTrfm() : &identity);
    BindCompiled();
    unsigned faces = 0;
    try
    {
        _UpdateEffect();
        // Attribute range i belongs to container i through the indices recorded by AddMesh, so the
        // list must not be reordered between adding and drawing.
        for (unsigned i = 0; i < m_containers.size(); ++i)
            faces += C3DObject::_RenderEffect(m_compiled->_AttributeRange(i), m_containers[i]);
    }
    catch (...)
    {
        // The lights are turned off on this path as well as the normal one, so that they don't
        // light whatever is drawn next.
        for (CBaseLight* light : lights)
            device->LightEnable(light->_LightIndex(), FALSE);
        throw;
    }
    for (CBaseLight* light : lights)
        device->LightEnable(light->_LightIndex(), FALSE);
    return faces;
}

unsigned CMergedObject::_Render(const SRenderModifier& modifier) const
{
    IDirect3DDevice8* device = RenderDevice();
    if (!m_compiled || m_compiled->_VertexBuffer().IsEmpty() || !device)
        return 0;
    if (modifier.useTextureStage)
    {
        device->SetTransform(D3DTS_TEXTURE0, &modifier.textureMatrix);
        // The low bits choose a texture coordinate set and the high bits how coordinates are
        // generated, so the two parts can be combined with an or.
        device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, modifier.texCoordIndexFlags | 7);
        device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, modifier.textureTransformFlags);
    }
    device->SetTransform(D3DTS_WORLD, &modifier.worldMatrix);
    BindCompiled();
    // Draws the whole mesh at once without any effect container, so a copy that has none still
    // appears here. A triangle list uses three indices per face: 36 indices are 12 faces.
    const unsigned faces = m_compiled->_IndexNumber() / 3;
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, m_compiled->_VertexNumber(), 0, faces);
    // Returns stage 0 to coordinate set 0 without a transform for later draws; the texture matrix
    // itself stays set.
    if (modifier.useTextureStage)
    {
        device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
        device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, 0);
    }
    return faces;
}
