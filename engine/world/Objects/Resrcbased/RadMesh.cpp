/*
 * Adds to the plain mesh a managed vertex buffer of texture coordinates for each level and draws
 * lit passes from two streams. Each constructor calls MakeStreams first, so that stream n belongs
 * to level n of the resource; the contents then come from a source object, from XML or from a
 * caller through the lock methods. Lit drawing also needs the shared declaration from
 * InitVertexShader, and draws nothing while that is missing. Save writes the coordinates in the
 * form that the XML constructor reads.
 */
#include "RadMesh.h"

#include "BaseLight.h"
#include "GanSceneParser.h"
#include "GenericException.h"
#include "HRException.h"
#include "MeshShaders.h"
#include "RenderDevice.h"
#include "RenderModifier.h"
#include "ResrcMesh.h"
#include "ResrcMeshLOD.h"
#include "TransformationNode.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

namespace
{
constexpr const char* kRadMeshSource = "world\\objects\\Resrcbased\\RadMesh";
constexpr UINT kCoordBytes = 8;

// Switches the lights off again however the draw ends.
class CLightsOff
{
public:
    // Only a reference is kept, so the list has to outlive this object.
    explicit CLightsOff(const scratchvector<CBaseLight*>& lights) : m_lights(lights) {}
    ~CLightsOff()
    {
        if (IDirect3DDevice8* device = RenderDevice())
            for (CBaseLight* light : m_lights)
                device->LightEnable(light->_LightIndex(), FALSE);
    }
    CLightsOff(const CLightsOff&) = delete;
    CLightsOff& operator=(const CLightsOff&) = delete;

private:
    const scratchvector<CBaseLight*>& m_lights;
};

// The next number of the text; false when the text has run out or the item is not a number.
bool ReadCoord(CXMLINode& element, float& value)
{
    // An item has to fit in this buffer together with its terminator.
    char item[64] = {};
    element.ReadText(item, sizeof item);
    if (!item[0])
        return false;
    char* end = nullptr;
    value = std::strtof(item, &end);
    // The whole item must be used up: "0.5" passes, while "0.5x" stops at the x and is refused.
    // The value is written even then, so callers go by the result.
    return end && *end == '\0';
}
} // namespace

DWORD CRadMesh::s_vertexShader = 0;

CRadMesh::CRadMesh(CTransformationNode* parent, const CResrcHandle& resource, const char* name)
    : CMesh(parent, resource, name)
{
    MakeStreams();
}

CRadMesh::CRadMesh(const CRadMesh& source, CTransformationNode* parent, const char* name)
    : CMesh(source, parent, name)
{
    MakeStreams();
    CopyStreams(source);
}

// Walks this object's levels and indexes the source's streams with the same number, so the source
// needs at least as many, as it has when both use one resource. A level of 500 vertices copies
// 4000 bytes.
void CRadMesh::CopyStreams(const CRadMesh& source)
{
    for (unsigned level = 0; level < m_streams.size(); ++level)
    {
        const UINT bytes = TextureCoordNumber(level) * kCoordBytes;
        BYTE* from = nullptr;
        BYTE* to = nullptr;
        CheckHResult(source.m_streams[level]->Lock(0, 0, &from, D3DLOCK_READONLY), kRadMeshSource, __LINE__);
        const HRESULT locked = m_streams[level]->Lock(0, 0, &to, 0);
        // A failed lock on the target is not raised at once: the source is unlocked first, as it
        // would otherwise stay locked after the exception.
        if (locked == D3D_OK)
            std::memcpy(to, from, bytes);
        source.m_streams[level]->Unlock();
        CheckHResult(locked, kRadMeshSource, __LINE__);
        CheckHResult(m_streams[level]->Unlock(), kRadMeshSource, __LINE__);
    }
}

CRadMesh::CRadMesh(CXMLINode& element, CTransformationNode* parent) : CMesh(element, parent)
{
    try
    {
        // Tested before MakeStreams, which takes a missing mesh for one with no levels and would
        // let the element pass without any streams.
        if (!ResrcMesh())
        {
            auto* e = new CGenericException(NGantrova::INVALID_FILE, kRadMeshSource, __LINE__);
            e->InfoStream() << "CRadMesh can only be used with meshes !\n";
            throw e;
        }
        MakeStreams();
        // The streams are the "TextureCoordStream" children in order, after whatever else the element holds.
        unsigned level = 0;
        // The level advances only on a matching child, so other children may stand between the
        // streams. Once each level has its stream the loop ends, and further children are not
        // looked at.
        for (unsigned i = 0; i < element.NodeNumber() && level < m_streams.size(); ++i)
        {
            CXMLINode* child = element.Node(i);
            if (!child || !child->IsNamed("TextureCoordStream"))
                continue;
            // A level of 24 vertices needs 48 numbers. Reading stops at that count, so surplus
            // numbers are ignored, while a missing or malformed one leaves the count short.
            const unsigned numbers = 2 * TextureCoordNumber(level);
            float* coords = LockTextureCoordStream(level);
            unsigned read = 0;
            while (read < numbers && ReadCoord(*child, coords[read]))
                ++read;
            // Unlocked before the count is judged, so that a refused element does not leave its
            // buffer locked.
            UnlockTextureCoordStream(level);
            if (read < numbers)
            {
                auto* e = new CGenericException(NGantrova::INVALID_FILE, kRadMeshSource, __LINE__);
                e->InfoStream() << "TextureCoordStream " << level << " holds " << read << " of " << numbers
                                << " numbers\n";
                throw e;
            }
            ++level;
        }
        if (level < m_streams.size())
        {
            auto* e = new CGenericException(NGantrova::INVALID_FILE, kRadMeshSource, __LINE__);
            e->InfoStream() << "The resource has " << unsigned(m_streams.size()) << " levels, the element " << level
                            << " texture coordinate streams\n";
            throw e;
        }
    }
    catch (CBaseException* e)
    {
        // The exception is passed on by the same pointer, with the object's name added to its
        // text.
        e->AddCaller(kRadMeshSource, __LINE__);
        e->InfoStream() << "Object: " << m_name << '\n';
        throw;
    }
}

CRadMesh::~CRadMesh()
{
    m_streams.clear();
}

// Without a mesh there are no levels and the list stays empty, which Stream and TextureCoordNumber
// build on. Buffers in the managed pool keep their contents when the device is reset and can be
// locked for reading, as CopyStreams and Save do.
void CRadMesh::MakeStreams()
{
    CResrcMesh* mesh = ResrcMesh();
    const unsigned levels = mesh ? mesh->LODNumber() : 0;
    m_streams.reserve(levels);
    try
    {
        for (unsigned level = 0; level < levels; ++level)
        {
            const UINT bytes = mesh->LOD(level)->VertexNumber() * kCoordBytes;
            // A level without vertices still gets a stream, so that levels and streams pair by index.
            m_streams.emplace_back(bytes ? bytes : kCoordBytes, 0u, 0u, D3DPOOL_MANAGED);
        }
    }
    catch (CBaseException* e)
    {
        e->AddCaller(kRadMeshSource, __LINE__);
        throw;
    }
}

// The range check shared by the lock, unlock and count methods.
const CDXAutoPtrDirect3DVertexBuffer8& CRadMesh::Stream(unsigned level) const
{
    if (level >= m_streams.size())
        throw std::out_of_range("CRadMesh: texture coordinate stream " + std::to_string(level) + " of " +
                                std::to_string(m_streams.size()));
    return m_streams[level];
}

float* CRadMesh::LockTextureCoordStream(unsigned level)
{
    BYTE* data = nullptr;
    CheckHResult(Stream(level)->Lock(0, 0, &data, 0), kRadMeshSource, __LINE__);
    return reinterpret_cast<float*>(data);
}

void CRadMesh::UnlockTextureCoordStream(unsigned level)
{
    CheckHResult(Stream(level)->Unlock(), kRadMeshSource, __LINE__);
}

unsigned CRadMesh::TextureCoordNumber(unsigned level) const
{
    // Called only for its range check. It also covers the missing mesh: there are no streams then,
    // so this throws before the null pointer below is used.
    Stream(level);
    return ResrcMesh()->LOD(level)->VertexNumber();
}

IBaseObject* CRadMesh::Clone(ITransformationNode* parent, const char* name, std::uint32_t) const
{
    return new (std::nothrow) CRadMesh(*this, static_cast<CTransformationNode*>(parent), name);
}

bool CRadMesh::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_RADMESH || CMesh::WhoAreYou(kind);
}

// The base part goes first and the streams follow in level order, since the XML constructor pairs
// them with levels by order alone.
void CRadMesh::Save(CXMLONode& element) const
{
    C3DObject::Save(element);
    for (unsigned level = 0; level < m_streams.size(); ++level)
    {
        CXMLONode& child = element.AddNode("TextureCoordStream");
        BYTE* data = nullptr;
        CheckHResult(m_streams[level]->Lock(0, 0, &data, D3DLOCK_READONLY), kRadMeshSource, __LINE__);
        const auto* coords = reinterpret_cast<const float*>(data);
        const unsigned vertices = TextureCoordNumber(level);
        // The buffer is locked while the text is written, so a failing writer must still pass
        // through an unlock.
        try
        {
            // Items end at a blank or a carriage return, so each line ends with both.
            for (unsigned v = 0; v < vertices; ++v)
                child << coords[2 * v] << ' ' << coords[2 * v + 1] << CXMLONode::endl;
        }
        catch (...)
        {
            m_streams[level]->Unlock();
            throw;
        }
        m_streams[level]->Unlock();
    }
}

// Unlike CMesh, this picks the level by the detail argument and not by m_detailFactor.
unsigned CRadMesh::_Render(const scratchvector<CBaseLight*>& lights, CFloat detail) const
{
    CResrcBaseMeshLOD* level = _ChooseLOD(float(detail));
    IDirect3DDevice8* device = RenderDevice();
    // Without the shared declaration nothing is drawn, but the level has been chosen by then and
    // its buffers stay held.
    if (!level || !device || !s_vertexShader)
        return 0;
    // Same level count and factor as in _ChooseLOD, so the index names the level just chosen. With
    // 3 levels and a detail of 0.6, 2 * 0.6 is 1.2 and both use level 1.
    const unsigned index = _LODIndex(ResrcMesh()->LODNumber(), float(detail));
    for (CBaseLight* light : lights)
        light->Enable();
    // From here on the lights go off on return as well as when _UpdateEffect or _RenderEffect
    // throws.
    CLightsOff off(lights);
    static const CMatrix4x3 identity;
    device->SetTransform(D3DTS_WORLD, m_parent ? &m_parent->FinalTrfm() : &identity);
    device->SetIndices(level->IndexBuffer().Get(), 0);
    device->SetStreamSource(0, level->VertexBuffer().Get(), level->VertexSize());
    // The chosen level's own coordinates: each stream holds as many pairs as its level has vertices.
    device->SetStreamSource(1, m_streams[index].Get(), kCoordBytes);
    device->SetVertexShader(s_vertexShader);
    _UpdateEffect();
    // Ranges and containers pair by position: a lightmapped level has one range per effect slot, in order.
    const auto& ranged = static_cast<const CResrcMeshLOD&>(*level);
    unsigned faces = 0;
    // Stops at the shorter of the two: 3 containers and 2 ranges draw 2 ranges. The attribute id
    // is not mapped to a slot as in CMesh.
    for (unsigned i = 0; i < m_containers.size() && i < ranged.AttributeRangeNumber(); ++i)
        faces += _RenderEffect(*ranged.AttributeRange(i), m_containers[i]);
    // The device holds on to a bound buffer, so stream 1 is cleared before meshes with a single
    // stream are drawn.
    device->SetStreamSource(1, nullptr, 0);
    return faces;
}

// Takes the level from the modifier's factor. The level's own vertex format is bound, so this pass
// works without the second coordinates and the shared declaration.
unsigned CRadMesh::_Render(const SRenderModifier& modifier) const
{
    return _RenderWhole(modifier, _ChooseLOD(modifier.lodFactor));
}

// Does nothing without a device or when the declaration exists, so repeated calls do not create a
// second one.
void CRadMesh::InitVertexShader()
{
    IDirect3DDevice8* device = RenderDevice();
    if (!device || s_vertexShader)
        return;
    // Stream 0 has to start with position, normal and one coordinate pair, 12 + 12 + 8 = 32 bytes.
    // Stream 1 supplies the second pair, 8 bytes a vertex, which matches kCoordBytes.
    const DWORD declaration[] = {
        D3DVSD_STREAM(0),
        D3DVSD_REG(D3DVSDE_POSITION, D3DVSDT_FLOAT3),
        D3DVSD_REG(D3DVSDE_NORMAL, D3DVSDT_FLOAT3),
        D3DVSD_REG(D3DVSDE_TEXCOORD0, D3DVSDT_FLOAT2),
        D3DVSD_STREAM(1),
        D3DVSD_REG(D3DVSDE_TEXCOORD0 + 1, D3DVSDT_FLOAT2),
        D3DVSD_END(),
    };
    // A device that refuses the declaration keeps working; lightmapped meshes are then not drawn lit.
    CreateMeshVertexShader(declaration, nullptr, 0, &s_vertexShader);
}

// The handle is 0 afterwards, so InitVertexShader can make the declaration again.
void CRadMesh::KillVertexShader()
{
    DeleteMeshVertexShader(s_vertexShader);
}
