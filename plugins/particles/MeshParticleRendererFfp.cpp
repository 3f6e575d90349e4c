/*
 * Draws every live particle as one fragment of a compiled mesh, through the fixed-function
 * pipeline. The constructors collect mesh names and end in Build, which makes the particle ring
 * and has LoadMeshes merge the meshes into one pair of buffers, where each attribute range is a
 * fragment. AddParticle deals the fragments out in turn and stores the choice in the record. Both
 * render methods lead to Draw and differ only in how they find the i-th record; DrawParticle then
 * blends the last two poses and issues one draw call.
 */
#include "MeshParticleRendererFfp.h"

#include "BaseException.h"
#include "BaseLight.h"
#include "ErrorId.h"
#include "GanSceneParser.h"
#include "Matrix4x4.h"
#include "MeshParticleShader.h"
#include "ParticleObjects.h"
#include "ParticlePlugIn.h"
#include "RenderDevice.h"
#include "Resrc3DObject.h"
#include "ResrcBaseParticlePool.h"
#include "ResrcButtler.h"
#include "ResrcCompiledMesh.h"
#include "ResrcDynamicParticlePool.h"
#include "ResrcEffect.h"
#include "TransformationNode.h"
#include "platform/win32/Messages.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
constexpr const char* kMeshFfpSource = "World\\Objects\\Particles\\MeshParticleRendererFfp";

template <class T> T ReadMeshField(const std::uint8_t* record, unsigned offset)
{
    // Copied out bytewise because a record is plain bytes, with no promise of a T's alignment at
    // that offset.
    T value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

// The device lights of the draw, switched off again on every way out.
class CMeshLightsOn
{
public:
    CMeshLightsOn(IDirect3DDevice8* device, const scratchvector<CBaseLight*>& lights)
        : m_device(device), m_lights(lights)
    {
        for (CBaseLight* light : m_lights)
            light->Enable();
    }
    ~CMeshLightsOn()
    {
        for (CBaseLight* light : m_lights)
            m_device->LightEnable(light->_LightIndex(), FALSE);
    }
    // A copy would switch the lights off when it ends, while the original's draw still needs them.
    CMeshLightsOn(const CMeshLightsOn&) = delete;
    CMeshLightsOn& operator=(const CMeshLightsOn&) = delete;

private:
    IDirect3DDevice8* m_device;
    // A reference, walked again in the destructor, so the list must outlive this object and keep
    // its lights until then.
    const scratchvector<CBaseLight*>& m_lights;
};
} // namespace

CMeshParticleRendererFfp::CMeshParticleRendererFfp(CXMLINode& element, CTransformationNode* parent)
    : CRotatingParticleAnimator(element, parent)
{
    unsigned capacity = 0;
    try
    {
        if (CXMLINode* container = element.ExactNode("EffectContainer"))
            m_container = CEffectContainer(*container);
        element.ExactAttribute(capacity, "ParticleCount");
        if (CXMLINode* fragments = element.ExactNode("MeshFragments"))
        {
            unsigned count = 0;
            *fragments >> count;
            // A count beyond the names given stops at the text's end instead of reading empty names.
            for (unsigned i = 0; i < count; ++i)
            {
                // Emptied on every pass, so that a read which yields nothing shows as an empty
                // name and not as the previous one repeated.
                char name[1024] = "";
                *fragments >> name;
                if (name[0] == '\0')
                    break;
                m_meshNames.emplace_back(name);
            }
        }
    }
    catch (...)
    {
        NParticleSystem::RethrowWithObject(*this, kMeshFfpSource, 153);
    }
    // Stands outside the try because Build adds the object to an exception itself; inside, that
    // would happen twice.
    Build(capacity, 153);
}

CMeshParticleRendererFfp::CMeshParticleRendererFfp(const char* name,
                                                   const NGantrova::SCreateMeshParticleRenderer& record)
    : CRotatingParticleAnimator(name, static_cast<CTransformationNode*>(record.parent))
{
    // A null list counts as empty whatever meshCount says, and a null entry becomes an empty name,
    // since a std::string must not be built from null.
    for (std::uint32_t i = 0; record.meshNames && i < record.meshCount; ++i)
        m_meshNames.emplace_back(record.meshNames[i] ? record.meshNames[i] : "");
    Build(record.particleCount, 87);
}

CMeshParticleRendererFfp::~CMeshParticleRendererFfp()
{
    // Without a manager there is nobody left to take the mesh back, so the release is skipped.
    if (m_mesh)
        if (CResrcManager* manager = NParticleSystem::EngineLinks().resrcManager)
            manager->Release(m_mesh);
}

// The common end of both constructors; line only tells the error report which of them was running.
// An exception from here leaves the constructor, so this class's destructor does not run and
// LoadMeshes has to give its mesh back itself.
void CMeshParticleRendererFfp::Build(unsigned capacity, unsigned line)
{
    try
    {
        SetPool(NParticleSystem::CreateUniquePool(capacity, kStride, kLayout));
        LoadMeshes();
    }
    catch (...)
    {
        NParticleSystem::RethrowWithObject(*this, kMeshFfpSource, line);
    }
}

void CMeshParticleRendererFfp::LoadMeshes()
{
    // The object's address ends the name, so two renderers with equal mesh lists still get a mesh
    // each. Meshes a and b at address 1f00 give "CMeshParticleRendererFfp|a|b1f00".
    std::string name = "CMeshParticleRendererFfp";
    for (const std::string& mesh : m_meshNames)
        name += "|" + mesh;
    // Every digit of the address: a 64-bit one does not fit "%x".
    char address[2 * sizeof(std::uintptr_t) + 1];
    std::snprintf(address, sizeof address, "%" PRIxPTR, reinterpret_cast<std::uintptr_t>(this));
    name += address;
    CResrcManager& manager = NParticleSystem::ResrcManager();
    try
    {
        // A mesh already open under this name is taken as it is, without merging or marking it
        // again.
        if (CBaseResrc* open = manager.FindOpen(name.c_str(), CResrcCompiledMesh::kTypeId))
        {
            m_mesh = static_cast<CResrcCompiledMesh*>(open);
            return;
        }
        m_mesh = static_cast<CResrcCompiledMesh*>(
            manager.GetResource(name.c_str(), CResrcCompiledMesh::kTypeId, nullptr, false));
        // Without names the mesh stays empty, and the renderer draws nothing.
        if (!m_meshNames.empty())
        {
            const CMatrix4x4 identity;
            // Names beyond kMaxFragments count towards the resource name but are not merged.
            const std::size_t used = std::min<std::size_t>(m_meshNames.size(), kMaxFragments);
            // The identity leaves each mesh in its own coordinates, so the mesh's origin is the
            // point that DrawParticle puts at the particle's position.
            for (std::size_t i = 0; i < used; ++i)
                m_mesh->AddMesh(CResrcButtler<CResrc3DObject, 1, 0>(m_meshNames[i].c_str()), identity, nullptr);
            m_mesh->Compile(kVertexFormat, kVertexSize, 0);
            auto* vertices = static_cast<std::uint8_t*>(m_mesh->LockVertexBuffer());
            // Marks every vertex with its fragment's first palette register, 4j + 23: 23 for
            // fragment 0, 27 for fragment 1. The float sits at byte 32, behind position (12),
            // normal (12) and texture coordinates (8). It has to wait for Compile, which settles
            // the ranges and the vertex format.
            for (unsigned j = 0; j < m_mesh->_AttributeRangeNumber(); ++j)
            {
                const SAttributeRange& range = m_mesh->_AttributeRange(j);
                const float fragment = float(4 * j + 23);
                for (std::uint32_t v = 0; v < range.vertexCount; ++v)
                    std::memcpy(vertices + std::size_t(range.vertexStart + v) * kVertexSize + 32, &fragment, 4);
            }
            m_mesh->UnlockVertexBuffer();
        }
        OutputDebugStringA("CMeshParticleRendererFfp::LoadMeshes()\n");
    }
    catch (CBaseException* e)
    {
        // A mesh that could not be made is not kept under the renderer's name.
        manager.Release(m_mesh);
        m_mesh = nullptr;
        e->AddCaller(kMeshFfpSource, 351);
        throw;
    }
}

// Gives 0 both for no mesh and for one not compiled, so callers need a single test before they use
// a range.
unsigned CMeshParticleRendererFfp::FragmentCount() const
{
    return m_mesh && m_mesh->IsCompiled() ? m_mesh->_AttributeRangeNumber() : 0;
}

bool CMeshParticleRendererFfp::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_MESHPARTICLERENDERERFFP || CRotatingParticleAnimator::WhoAreYou(kind);
}

void CMeshParticleRendererFfp::Save(CXMLONode& element) const
{
    CDynamicParticleAnimator::Save(element);
    m_container.SaveUnlessDefault(element);
    element.AddAttribute("ParticleCount", m_pool ? m_pool->_ParticleCount() : 0u, 0u);
    // The count a reader takes names by: one a compiled fragment.
    CXMLONode& fragments = element.AddNode("MeshFragments");
    fragments << unsigned(std::min<std::size_t>(m_meshNames.size(), kMaxFragments)) << CXMLONode::endl;
    // Every name is written, even past the count above; the reading constructor stops at the count
    // and ignores the rest.
    for (const std::string& name : m_meshNames)
        fragments << name.c_str() << CXMLONode::endl;
}

std::uint8_t* CMeshParticleRendererFfp::AddParticle(const SParticleSpawn& spawn)
{
    // The base returns null when it adds nothing; the turn of fragments then stays where it was.
    std::uint8_t* record = CRotatingParticleAnimator::AddParticle(spawn);
    if (!record)
        return record;
    // DrawParticle uses this number as an attribute range index, so it must stay below
    // FragmentCount. Three fragments are dealt as 0, 1, 2, 0.
    std::memcpy(record + kFragmentOffset, &m_nextFragment, 4);
    ++m_nextFragment;
    // With no fragments the test is 1 >= 0, which keeps the number at 0.
    if (m_nextFragment >= FragmentCount())
        m_nextFragment = 0;
    return record;
}

NGantrova::IEffectContainer* CMeshParticleRendererFfp::EffectContainer(unsigned index) const
{
    if (index != 0)
        NParticleSystem::Throw(NGantrova::INDEX_OUT_OF_RANGE, kMeshFfpSource, 29);
    return const_cast<CEffectContainer*>(&m_container);
}

unsigned CMeshParticleRendererFfp::RenderParticles(const scratchvector<CBaseLight*>& lights,
                                                   const SParticleTiming& timing) const
{
    // In 64 bits: a ring of more than 65,536 records would overflow the product.
    const auto n = static_cast<unsigned>((std::uint64_t(m_liveCount) * FillLimit()) / 65536);
    // The fill limit is a fraction of 65536, rounded down: 100 live particles at 32768 draw 50,
    // while a single one at 65535 draws none.
    if (n == 0 || !m_pool)
        return 0;
    const unsigned capacity = m_pool->ParticleCount();
    const unsigned head = m_ringHead;
    return Draw(
        lights, timing,
        [this, head, capacity](unsigned i)
        {
            const unsigned index = head + i;
            // Wraps at the ring's end: with capacity 8 and head 6, i = 3 gives 9 and so record 1.
            // One subtraction is enough as long as head and i are both below the capacity.
            return m_pool->Record(index < capacity ? index : index - capacity);
        },
        n);
}

unsigned CMeshParticleRendererFfp::RenderSortedParticles(const scratchvector<CBaseLight*>& lights,
                                                         const SParticleTiming& timing,
                                                         const SParticleSortEntry* entries, unsigned count) const
{
    // The list alone decides order and number here; the fill limit is not applied.
    if (!entries || count == 0)
        return 0;
    return Draw(
        lights, timing, [entries](unsigned i) { return entries[i].record; }, count);
}

// Record maps a position in the draw to a record's bytes. It is called again for every pass, so it
// must give the same answer each time. The result counts triangles over all passes: 10 particles
// of 12 triangles in 2 passes make 240.
template <class Record>
unsigned CMeshParticleRendererFfp::Draw(const scratchvector<CBaseLight*>& lights, const SParticleTiming& timing,
                                        Record record, unsigned count) const
{
    // A renderer without a fragment would ask the mesh for a range it does not have in every frame.
    if (FragmentCount() == 0)
        return 0;
    IDirect3DDevice8* device = RenderDevice();
    const DWORD declaration = NMeshParticleDeclaration::Handle();
    if (!device || !declaration || FAILED(device->SetVertexShader(declaration)))
        return 0;
    // Comes after the checks above, so a draw that cannot start never touches the lights; the
    // later return without a technique is covered by the destructor.
    const CMeshLightsOn lightsOn(device, lights);
    m_container._PingResrc();
    CResrcEffect* effect = m_container._ResrcEffect();
    CDXAutoPtrD3DXTechnique technique(effect->EffectHolder(), effect->Technique());
    device->SetIndices(m_mesh->_IndexBuffer().Get(), 0);
    device->SetStreamSource(0, m_mesh->_VertexBuffer().Get(), m_mesh->VertexSize());
    m_container._ApplyToEffect();
    ID3DXTechnique* t = technique.Get();
    if (!t)
        return 0;
    // Serves as the weight of the current state in DrawParticle: 0 shows the previous pose, 1 the
    // current one.
    const float w = timing.oldWeight;
    UINT passes = 0;
    t->Begin(&passes);
    unsigned triangles = 0;
    for (UINT pass = 0; pass < passes; ++pass)
    {
        t->Pass(pass);
        for (unsigned i = 0; i < count; ++i)
            triangles += DrawParticle(device, record(i), w);
    }
    t->End();
    return triangles;
}

unsigned CMeshParticleRendererFfp::DrawParticle(IDirect3DDevice8* device, const std::uint8_t* record, float w) const
{
    // Dead records can still lie within the drawn stretch; they cost no draw call and count no
    // triangles.
    if (ReadMeshField<std::uint32_t>(record, NParticleLayout::kFlags) & SParticle::FLAG_DEAD)
        return 0;
    const SAttributeRange& range = m_mesh->_AttributeRange(ReadMeshField<std::uint32_t>(record, kFragmentOffset));
    float position[4], previous[4], a[4], b[4];
    std::memcpy(position, record + NParticleLayout::kPosition, sizeof position);
    std::memcpy(previous, record + NParticleLayout::kPreviousPosition, sizeof previous);
    std::memcpy(a, record + NParticleLayout::kPreviousOrientation, sizeof a);
    std::memcpy(b, record + NParticleLayout::kOrientation, sizeof b);
    float p[4];
    // From 2 to 6 with w = 0.25 gives 3. The fourth component ends up in the corner of the world
    // matrix, so it must be 1 for a plain translation.
    for (int k = 0; k < 4; ++k)
        p[k] = previous[k] + (position[k] - previous[k]) * w;
    // Without a sign flip: a turn whose quaternions lie apart takes the long way, as the rotations were given.
    const float d = std::clamp(a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3], -1.0f, 1.0f);
    // The clamp above matters because rounding can push the product of two unit quaternions past
    // 1, where acos gives NaN.
    const float theta = std::acos(d);
    const float s = std::sin(theta);
    float q[4] = {a[0], a[1], a[2], a[3]};
    // A sine near 0 means the quaternions are nearly equal or nearly opposite, which is almost the
    // same rotation either way. The previous orientation then stands in, and the division by s is
    // avoided.
    if (s >= 0.001f)
    {
        // Spherical interpolation, which keeps unit length: for theta = 60 degrees and w = 0.5
        // both factors are 0.5 / 0.866 = 0.577.
        const float fa = std::sin((1 - w) * theta) / s, fb = std::sin(w * theta) / s;
        for (int k = 0; k < 4; ++k)
            q[k] = a[k] * fa + b[k] * fb;
    }
    const float x = q[0], y = q[1], z = q[2], qw = q[3];
    D3DMATRIX world = {};
    // Laid out for row vectors, with the translation in the last row; the upper part is a pure
    // rotation only for a unit quaternion. A quarter turn about z (z = qw = 0.707) makes the first
    // row (0, 1, 0), so x turns towards y.
    const float rows[4][4] = {
        {1 - 2 * y * y - 2 * z * z, 2 * x * y + 2 * z * qw, 2 * x * z - 2 * y * qw, 0},
        {2 * x * y - 2 * z * qw, 1 - 2 * x * x - 2 * z * z, 2 * y * z + 2 * x * qw, 0},
        {2 * x * z + 2 * y * qw, 2 * y * z - 2 * x * qw, 1 - 2 * x * x - 2 * y * y, 0},
        {p[0], p[1], p[2], p[3]},
    };
    std::memcpy(world.m, rows, sizeof rows);
    D3DMATRIX age = {};
    // With this as the only entry, a stage 1 coordinate (u, v, 1) becomes (age, 0, 0), so an
    // effect that enables that transform can look a texture up by age.
    age.m[2][0] = ReadMeshField<float>(record, NParticleLayout::kAge);
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetTransform(D3DTS_TEXTURE1, &age);
    // In Direct3D 8 the second argument is the lowest vertex index used, not an offset added to
    // the indices. faceStart counts triangles, so triangle 12 starts at index 36.
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, range.vertexStart, range.vertexCount, 3 * range.faceStart,
                                 range.faceCount);
    return range.faceCount;
}
