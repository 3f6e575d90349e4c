/*
 * Ties a visible object to a shared 3D resource and gives it one effect container per effect slot
 * of that resource. Containers are matched to slots by position, both in memory and in files. To
 * draw a range, _SetEffect selects the container's technique and applies its values, then
 * _RenderRange runs the passes. Load errors travel as CBaseException pointers that gain the
 * object's name on the way out.
 */
#include "3DObject.h"

#include "BaseException.h"
#include "GanSceneParser.h"
#include "GenericException.h"
#include "RenderDevice.h"
#include "ResrcEffect.h"

#include <stdexcept>

namespace
{
constexpr const char* k3DObjectSource = "world\\objects\\Resrcbased\\3DObject";

C3DObject::CResrcHandle ObjectResourceOf(CXMLINode& element)
{
    char name[260] = "";
    element.ExactAttribute(name, "Resrc3DO");
    return C3DObject::CResrcHandle(name);
}

// The last name part of a resource name, for the error lines.
void ObjectAddName(CBaseException* e, const CBase64& name)
{
    e->AddCaller(k3DObjectSource, __LINE__);
    e->InfoStream() << "Object: " << name << '\n';
}
} // namespace

// The resource must be valid: name, box and container count are all read from it. The base is
// built before m_resource, so its arguments use the parameter, not the member.
C3DObject::C3DObject(CTransformationNode* parent, const CResrcHandle& resource, const char* name)
    : CVisible3DObject(
          name ? name : resource->ObjectName(), parent, 0,
          CVector(resource->Center()[0], resource->Center()[1], resource->Center()[2], resource->Center()[3]),
          CVector(resource->SpcExt()[0], resource->SpcExt()[1], resource->SpcExt()[2], resource->SpcExt()[3]), nullptr),
      m_resource(resource), m_containers(resource->EffectNumber())
{
}

// The copy shares the resource but gets its own vector of containers.
C3DObject::C3DObject(const C3DObject& source, CTransformationNode* parent, const char* name)
    : CVisible3DObject(source, parent, name), m_resource(source.m_resource), m_containers(source.m_containers)
{
}

C3DObject::C3DObject(const C3DObject& source)
    : CVisible3DObject(source), m_resource(source.m_resource), m_containers(source.m_containers),
      m_detailFactor(source.m_detailFactor)
{
}

C3DObject& C3DObject::operator=(const C3DObject& source)
{
    CVisible3DObject::operator=(source);
    m_containers = source.m_containers;
    m_resource = source.m_resource;
    m_detailFactor = source.m_detailFactor;
    return *this;
}

C3DObject::C3DObject(CXMLINode& element, CTransformationNode* parent) : CVisible3DObject(element, parent)
{
    try
    {
        m_resource = ObjectResourceOf(element);
        if (!m_resource)
        {
            auto* e = new CGenericException(NGantrova::RESRC_NOT_FOUND, k3DObjectSource, __LINE__);
            throw e;
        }
        // The resource, not the file, decides how many containers there are.
        const unsigned slots = m_resource->EffectNumber();
        m_containers.resize(slots);
        // The containers are the element's "EffectContainer" children in order, wherever the "AABB" child is.
        unsigned read = 0;
        // Other children are skipped and reading stops once the slots are full. With 2 slots, the
        // children AABB, EffectContainer, EffectContainer, EffectContainer fill both and the last
        // is ignored; with 4 slots, read ends at 3 and the load fails.
        for (unsigned i = 0; i < element.NodeNumber() && read < slots; ++i)
        {
            CXMLINode* child = element.Node(i);
            if (child && child->IsNamed("EffectContainer"))
                m_containers[read++] = CEffectContainer(*child);
        }
        if (read < slots)
        {
            auto* e = new CGenericException(NGantrova::INVALID_FILE, k3DObjectSource, __LINE__);
            e->InfoStream() << "The resource has " << slots << " effect slots, the element " << read
                            << " effect containers\n";
            throw e;
        }
    }
    catch (CBaseException* e)
    {
        // The same exception object goes on after the name is added, so it must not be deleted
        // here. Errors from the base constructor do not pass through this handler.
        ObjectAddName(e, m_name);
        throw;
    }
}

C3DObject::~C3DObject()
{
    // The containers go before the resource.
    m_containers.clear();
}

bool C3DObject::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_3DOBJECT || CVisible3DObject::WhoAreYou(kind);
}

void C3DObject::Save(CXMLONode& element) const
{
    CVisible3DObject::Save(element);
    if (m_resource)
    {
        // The base path is cut off, so the file does not depend on where the resources are
        // installed.
        const std::string path =
            CResrcManager::EngineManager()->StripBasePath(m_resource->ResrcName(), CResrc3DObject::kTypeId);
        element.AddAttribute("Resrc3DO", path.c_str(), "");
    }
    // The order is the slot assignment: the constructor reads the containers back by position.
    for (const CEffectContainer& container : m_containers)
        container.Save(element.AddNode("EffectContainer"));
}

NGantrova::IEffectContainer* C3DObject::EffectContainer(unsigned index) const
{
    // This is a standard exception thrown by value, so a handler for CBaseException pointers does
    // not catch it.
    if (index >= m_containers.size())
        throw std::out_of_range("vector");
    return _EffectContainer(index);
}

void C3DObject::_UpdateEffect() const
{
    // Solid is assumed first and one matching container is enough to clear it; with no containers
    // the object stays solid.
    std::uint32_t flags = m_flags | FLAG_SOLID;
    for (const CEffectContainer& container : m_containers)
    {
        // The ping comes before the technique is read from the container's effect.
        container._PingResrc();
        const std::uint32_t technique = container._ResrcEffect()->Technique();
        // The top byte of the technique number is compared with '_', which is 0x5F: 0x5F000001
        // clears the flag, 0x41000001 leaves it.
        if ((technique >> 24) == '_')
            flags &= ~FLAG_SOLID;
    }
    const_cast<C3DObject*>(this)->m_flags = flags;
}

CDXAutoPtrD3DXTechnique C3DObject::_SetEffect(const CEffectContainer& container)
{
    CResrcEffect* effect = container._ResrcEffect();
    if (!effect)
    {
        auto* e = new CGenericException(0, k3DObjectSource, __LINE__);
        e->InfoStream() << "No effect specified !\n";
        throw e;
    }
    // The technique is chosen before the container's values are applied, and the returned holder
    // is what _RenderRange draws with.
    CDXAutoPtrD3DXTechnique technique(effect->EffectHolder(), effect->Technique());
    container._ApplyToEffect();
    return technique;
}

// Returns the faces drawn over all passes, so 120 faces in 2 passes count as 240. Vertex and index
// buffers are not bound here; the caller must have set them.
unsigned C3DObject::_RenderRange(const SAttributeRange& range, const CDXAutoPtrD3DXTechnique& technique)
{
    ID3DXTechnique* t = technique.Get();
    IDirect3DDevice8* device = RenderDevice();
    if (!t || !device)
        return 0;
    UINT passes = 0;
    t->Begin(&passes);
    unsigned faces = 0;
    for (UINT pass = 0; pass < passes; ++pass)
    {
        t->Pass(pass);
        // The start is given in indices, three per triangle: faceStart 40 begins at index 120.
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, range.vertexStart, range.vertexCount, 3 * range.faceStart,
                                     range.faceCount);
        faces += range.faceCount;
    }
    t->End();
    return faces;
}

unsigned C3DObject::_RenderEffect(const SAttributeRange& range, const CEffectContainer& container)
{
    // The temporary technique holder lives until the full expression ends, so it outlasts the
    // drawing.
    return _RenderRange(range, _SetEffect(container));
}
