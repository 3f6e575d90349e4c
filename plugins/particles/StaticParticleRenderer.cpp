/*
 * Draws the records of a particle pool as quads or triangles, with vertices that hold only a
 * position and a corner number. A renderer is built from an XML element, a creation record or
 * another renderer; the first two look the pool up by name and size the bounding box from it.
 * RenderParticles and RenderSortedParticles both end in Draw, which makes the buffers when needed,
 * picks lights and program, works out the constants on the CPU and sends the records in batches.
 * Buffers and program are shared between renderers, so Draw selects and fills them at each call.
 */
#include "StaticParticleRenderer.h"

#include "BillBoardVertexShader.h"
#include "DirectionalLight.h"
#include "ErrorId.h"
#include "GanSceneParser.h"
#include "Graphics.h"
#include "Matrix4x3.h"
#include "Matrix4x4.h"
#include "ParticleDrawSetUp.h"
#include "ParticleObjects.h"
#include "ParticlePlugIn.h"
#include "PointLight.h"
#include "RenderDevice.h"
#include "Renderer3D.h"
#include "ResrcBaseParticlePool.h"
#include "ResrcDynIndexBuffer.h"
#include "ResrcDynVertexBuffer.h"
#include "ResrcDynamicParticlePool.h"
#include "ResrcEffect.h"
#include "ResrcPdaParticlePool.h"
#include "StaticParticleShader.h"
#include "TransformationNode.h"
#include "WorldManager.h"
#include "platform/win32/Messages.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

namespace
{
constexpr const char* kStaticSource = "World\\Objects\\Particles\\StaticParticleRenderer";
constexpr const char* kTriangleText = "Triangle";

// One corner of one particle. All corners of a particle repeat its position and differ only in the
// number k, for which CStaticParticleShader keeps the offset in register k and the texture
// coordinate in register 4 + k.
struct SStaticVertex
{
    float position[3];
    float corner;
};
// The shader's vertex declaration reads three floats and then one, 16 bytes in all. Padding or a
// new field here would put each later vertex of the buffer out of step with it.
static_assert(sizeof(SStaticVertex) == 16);

// Scenes written before the shape had an attribute of its own keep it in a second "Type" after the class text.
bool SecondTypeIsTriangle(const CXMLINode& node)
{
    // Both attributes have the same name, so they are told apart by position in the raw attribute
    // text.
    int seen = 0;
    for (unsigned i = 0; i < node.AttributeNumber(); ++i)
    {
        const char* text = node.Attribute(i);
        if (std::strncmp(text, "Type", 4) != 0)
            continue;
        const char* at = text + 4;
        while (*at == ' ' || *at == '\t')
            ++at;
        // A name such as TypeX fails at the equals sign and, by the short circuit, does not raise
        // the count. With Type="A" Type="Triangle" the first leaves seen at 1; the second brings
        // it to 2 and alone decides the answer.
        if (*at != '=' || ++seen != 2)
            continue;
        const char* quote = std::strchr(at, '"');
        // The closing quote is among the nine characters compared, so a longer value such as
        // Triangles does not match.
        return quote && std::strncmp(quote + 1, "Triangle\"", 9) == 0;
    }
    return false;
}

float StaticLength4(const CVector& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w);
}

const D3DMATRIX& NodeWorldOf(const CTransformationNode* node)
{
    // Static because the function returns a reference: a local matrix would be gone when the
    // caller reads it. A null node counts as standing at the world's origin.
    static const CMatrix4x3 identity;
    return node ? static_cast<const D3DMATRIX&>(node->FinalTrfm()) : identity;
}

CVector ComponentProduct(const CVector& a, const D3DCOLORVALUE& b)
{
    return CVector(a.x * b.r, a.y * b.g, a.z * b.b, a.w * b.a);
}
} // namespace

CStaticParticleRenderer::CStaticParticleRenderer(CXMLINode& element, CTransformationNode* parent)
    : CBaseParticleAnimator(element, parent)
{
    try
    {
        // Has to come before TakePool, which works out the bounds from the extend and centre read
        // here.
        ReadElement(element);
        char pool[1024] = "";
        element.ExactAttribute(pool, "PoolResrc");
        TakePool(pool);
    }
    catch (...)
    {
        NParticleSystem::RethrowWithObject(*this, kStaticSource, 154);
    }
}

// Any shape value other than SHAPE_TRIANGLE becomes a quad, and a null pool name is looked up as
// an empty one. Extend and centre keep their initial values until the setters are called.
CStaticParticleRenderer::CStaticParticleRenderer(const char* name,
                                                 const NGantrova::SCreateStaticParticleRenderer& record)
    : CBaseParticleAnimator(name, static_cast<CTransformationNode*>(record.parent), 0),
      m_shape(record.shape == SHAPE_TRIANGLE ? SHAPE_TRIANGLE : SHAPE_QUAD)
{
    NStaticParticleShader::ClearKey();
    try
    {
        TakePool(record.pool ? record.pool : "");
    }
    catch (...)
    {
        NParticleSystem::RethrowWithObject(*this, kStaticSource, 239);
    }
}

// The buffers are left out of the copied members on purpose of ownership: the destructor releases
// m_vertices and m_indices, so two renderers holding them on one reference would release them
// twice. CreateBuffers gets the copy its own references at its first draw.
CStaticParticleRenderer::CStaticParticleRenderer(const CStaticParticleRenderer& source, CTransformationNode* parent,
                                                 const char* name)
    : CBaseParticleAnimator(source, parent, name), m_extend(source.m_extend), m_centre(source.m_centre),
      m_container(source.m_container), m_shape(source.m_shape), m_lookAt(source.m_lookAt),
      m_lookAtKey(source.m_lookAtKey), m_lookAtName(source.m_lookAtName), m_lookAtMode(source.m_lookAtMode)
{
    NStaticParticleShader::ClearKey();
    // The copy takes a reference of its own to the source's pool, so either renderer can go first.
    // A source without a pool gives a copy without one, and Draw then returns 0.
    if (source.m_pool)
    {
        SetPool(static_cast<CResrcBaseParticlePool*>(NParticleSystem::ResrcManager().AddRef(source.m_pool)));
        _SetRing(0, m_pool->ParticleCount());
    }
}

CStaticParticleRenderer::~CStaticParticleRenderer()
{
    // Without a linked resource manager there is nobody to hand the buffers back to, so both are
    // left alone. m_indices is tested by itself because a triangle renderer has none.
    if (CResrcManager* manager = NParticleSystem::EngineLinks().resrcManager)
    {
        if (m_vertices)
            manager->Release(m_vertices);
        if (m_indices)
            manager->Release(m_indices);
    }
}

void CStaticParticleRenderer::ReadElement(CXMLINode& element)
{
    if (CXMLINode* container = element.ExactNode("EffectContainer"))
        m_container = CEffectContainer(*container);
    char shape[16] = "";
    element.ExactAttribute(shape, "ShapeType");
    // Either spelling selects the triangle: the ShapeType attribute that Save writes, or the
    // second Type of older scenes. With neither, the shape stays as it was initialised.
    if (std::strcmp(shape, kTriangleText) == 0 || SecondTypeIsTriangle(element))
        m_shape = SHAPE_TRIANGLE;
    char lookAt[1024] = "";
    element.ExactAttribute(lookAt, "LookAt");
    // The word viewer is matched in any case and needs no object. Other text that is not empty is
    // taken as an object's name and looked up at once, so the object must exist already to be
    // found.
    if (strcasecmp(lookAt, "viewer") == 0)
        m_lookAtMode = LOOKAT_VIEWER;
    else if (lookAt[0] != '\0')
        LookAt(LOOKAT_OBJECT, lookAt);
    if (CXMLINode* dim = element.ExactNode("Dim"))
    {
        dim->ExactAttribute(m_extend, "Extend");
        dim->ExactAttribute(m_centre, "Center");
        // The box is worked out from these: from places the file cannot keep, a saved box would read back as
        // another.
        m_extend = CXMLONode::AsWritten(m_extend);
        m_centre = CXMLONode::AsWritten(m_centre);
    }
}

CResrcBaseParticlePool* CStaticParticleRenderer::FindPool(const char* name)
{
    CResrcManager& manager = NParticleSystem::ResrcManager();
    // A pool is shared only under the name and type it was opened with, and the base type makes none.
    for (unsigned type : {CResrcDynamicParticlePool::kTypeId, CResrcPdaParticlePool::kTypeId})
        if (CBaseResrc* open = manager.FindOpen(name, type))
            return static_cast<CResrcBaseParticlePool*>(open);
    // With nothing open under the name, the pool is requested as the Pda type and no creation
    // record is passed. A dynamic pool is therefore found only if it was opened before the
    // renderer is built.
    return static_cast<CResrcBaseParticlePool*>(
        manager.GetResource(name, CResrcPdaParticlePool::kTypeId, nullptr, false));
}

// SetPool must leave m_pool filled in, since the next two steps read it without a test. The ring
// is set over the whole record count, because nothing here emits or retires particles.
void CStaticParticleRenderer::TakePool(const char* name)
{
    SetPool(FindPool(name));
    _SetRing(0, m_pool->ParticleCount());
    Bound();
}

// The box around the record positions is widened by the furthest a corner can lie from its record.
// A corner is the extend, with signs, minus the centre, so its length is at most the sum of the
// two lengths. With extend (1, 1, 0, 0) and centre 0 the pad is about 1.414. The same pad goes on
// x, y and z because the shapes do not keep a fixed direction in the node's space.
void CStaticParticleRenderer::Bound()
{
    CVector boxMin, boxMax;
    PoolBounds(boxMin, boxMax);
    const float pad = StaticLength4(m_centre) + StaticLength4(m_extend);
    LocalBoundsFromBox(CVector(boxMin.x - pad, boxMin.y - pad, boxMin.z - pad, boxMin.w),
                       CVector(boxMax.x + pad, boxMax.y + pad, boxMax.z + pad, boxMax.w));
}

IBaseObject* CStaticParticleRenderer::Clone(ITransformationNode* parent, const char* name, std::uint32_t) const
{
    return new CStaticParticleRenderer(*this, static_cast<CTransformationNode*>(parent), name);
}

bool CStaticParticleRenderer::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_STATICPARTICLERENDERER || CBaseParticleAnimator::WhoAreYou(kind);
}

// Attribute names and texts have to stay in step with ReadElement, or a saved renderer would read
// back differently. A mode of neither viewer nor object writes no LookAt at all, which ReadElement
// takes as no change of mode.
void CStaticParticleRenderer::Save(CXMLONode& element) const
{
    CBaseParticleAnimator::Save(element);
    m_container.SaveUnlessDefault(element);
    element.AddAttribute("PoolResrc", m_pool ? m_pool->ResrcName() : "", "");
    // Not "Type": that attribute of the element holds the class text.
    element.AddAttribute("ShapeType", m_shape == SHAPE_TRIANGLE ? kTriangleText : "", "");
    if (m_lookAtMode == LOOKAT_VIEWER)
        element.AddAttribute("LookAt", "viewer", "");
    else if (m_lookAtMode == LOOKAT_OBJECT)
        element.AddAttribute("LookAt", m_lookAtName.c_str(), "");
    CXMLONode& dim = element.AddNode("Dim");
    dim.AddAttribute("Extend", m_extend, CVector(1, 1, 0, 0));
    dim.AddAttribute("Center", m_centre, CVector(0, 0, 0, 0));
}

// The bounds depend on the extend, so they are worked out anew; otherwise larger shapes could
// reach outside the old box. QuadCenter does the same for the centre.
void CStaticParticleRenderer::Extend(const CVector& extend)
{
    m_extend = extend;
    Bound();
}

void CStaticParticleRenderer::QuadCenter(const CVector& centre)
{
    m_centre = centre;
    Bound();
}

// Sets the mode and, if a name is given, looks the object up once. A null name changes the mode
// alone and keeps the earlier target, which suits the viewer mode.
void CStaticParticleRenderer::LookAt(std::uint32_t mode, const char* name)
{
    m_lookAtMode = mode;
    if (!name)
        return;
    // The name is kept even if no object is found, so that Save can still write it. In that case
    // the key is reset to an empty one and LookAtObject returns null.
    m_lookAtName = name;
    m_lookAt = NParticleSystem::FindAttachable(name, NGantrova::RTTI_BASEOBJECT);
    m_lookAtKey = m_lookAt ? m_lookAt->_Name() : CBase64();
}

CBaseObject* CStaticParticleRenderer::LookAtObject() const
{
    CWorldManager* world = CWorldManager::Current();
    if (!m_lookAt || !world)
        return nullptr;
    // An object deleted since it was found has left the registry; its pointer must not be followed.
    const auto range = world->_Names().equal_range(m_lookAtKey);
    // Several objects may be registered under one key, so the stored pointer decides. It is only
    // compared here, which is allowed even when the object is gone.
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == m_lookAt)
            return m_lookAt;
    return nullptr;
}

NGantrova::IEffectContainer* CStaticParticleRenderer::EffectContainer(unsigned index) const
{
    // A renderer has exactly one container, so 0 is the only valid index. The interface hands it
    // out for changing from a const method, hence the cast below.
    if (index != 0)
        NParticleSystem::Throw(NGantrova::INDEX_OUT_OF_RANGE, kStaticSource, 83);
    return const_cast<CEffectContainer*>(&m_container);
}

// Makes the buffers once per renderer and rewrites the index pattern when another user has had the
// index buffer. Draw calls it before each draw, because the second part can become necessary at
// any time.
void CStaticParticleRenderer::CreateBuffers() const
{
    NBillBoardVertexShader::SState& shared = NBillBoardVertexShader::State();
    const bool quads = m_shape != SHAPE_TRIANGLE;
    if (!m_buffersCreated)
    {
        OutputDebugStringA("CStaticParticleRenderer::CreateVertexBuffers()\n");
        if (!shared.softwareChosen)
        {
            const CGraphics* graphics = NParticleSystem::EngineLinks().graphics;
            const DWORD version = graphics ? graphics->_CurrentCaps().VertexShaderVersion : 0;
            // The low word of the caps value holds the shader version, major in the high byte:
            // 0x100 is version 1.0 and 0x101 is 1.1. Version 1.0 and below, or no graphics object,
            // means software processing. The choice is stored in the shared state and made once,
            // so all its users agree.
            shared.software = (version & 0xFFFF) <= 0x100;
            shared.softwareChosen = true;
        }
        // Software vertex processing reads the vertices with the CPU, so the buffers go into
        // system memory; the hardware path uses the default pool.
        const D3DPOOL pool = shared.software ? D3DPOOL_SYSTEMMEM : D3DPOOL_DEFAULT;
        m_vertices = CResrcDynVertexBuffer::Shared(
            {(quads ? 4 : 3) * kBatch, sizeof(SStaticVertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, pool});
        if (quads)
            m_indices =
                CResrcDynIndexBuffer::Shared({6 * kBatch, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, pool});
        m_buffersCreated = true;
    }
    const auto self = reinterpret_cast<std::uintptr_t>(this);
    // The index buffer's user value tells who filled it last. If it is this renderer, the pattern
    // is still in place and the lock is saved; triangles are drawn without indices and stop here
    // too.
    if (!quads || m_indices->UserValue() == self)
        return;
    auto* indices = reinterpret_cast<std::uint16_t*>(m_indices->Lock(self, 0, 6 * kBatch * 2, D3DLOCK_DISCARD));
    for (unsigned q = 0; q < kBatch; ++q)
    {
        // Two triangles for each quad, sharing the diagonal from corner 0 to corner 2: quad 1 gets
        // 4, 5, 6 and 4, 6, 7. The indices are 16 bits wide, so 4 * kBatch may not exceed 65,536.
        const auto first = static_cast<std::uint16_t>(4 * q);
        const std::uint16_t quad[6] = {first, std::uint16_t(first + 1), std::uint16_t(first + 2),
                                       first, std::uint16_t(first + 2), std::uint16_t(first + 3)};
        std::memcpy(indices + 6 * q, quad, sizeof quad);
    }
    m_indices->Unlock();
}

// FillLimit is a fraction in units of 1/65,536: with 10,000 live particles and a limit of 32,768,
// 5,000 are drawn. The division rounds down. Passing no entries makes Draw read the pool in order
// from record 0.
unsigned CStaticParticleRenderer::RenderParticles(const scratchvector<CBaseLight*>& lights,
                                                  const SParticleTiming&) const
{
    // In 64 bits: a pool of more than 65,536 records would overflow the product.
    const auto count = static_cast<unsigned>((std::uint64_t(m_liveCount) * FillLimit()) / 65536);
    return Draw(lights, nullptr, count);
}

// Draws in the order of the entries, whose record pointers Draw follows. It does not check count
// against the pool here, so entries must hold at least count valid elements.
unsigned CStaticParticleRenderer::RenderSortedParticles(const scratchvector<CBaseLight*>& lights,
                                                        const SParticleTiming&, const SParticleSortEntry* entries,
                                                        unsigned count) const
{
    return entries ? Draw(lights, entries, count) : 0;
}

// Shared by the sorted and the unsorted path; entries is null for the unsorted one. Returns 0
// whenever something needed is absent, and those exits all lie before the technique's Begin, so
// Begin and End stay paired.
unsigned CStaticParticleRenderer::Draw(const scratchvector<CBaseLight*>& lights, const SParticleSortEntry* entries,
                                       unsigned count) const
{
    IDirect3DDevice8* device = RenderDevice();
    CRenderer3D* renderer = NParticleSystem::EngineLinks().renderer3D;
    if (!device || !renderer || !m_pool || count == 0)
        return 0;
    const unsigned records = m_pool->ParticleCount();
    // Only the unsorted path walks the pool by index, so only there could a count beyond the pool
    // read past its last record.
    if (!entries)
        count = std::min(count, records);
    if (count == 0)
        return 0;
    // Must precede the next line: the first call decides the shared software flag that is read
    // there and passed on to the program's link.
    CreateBuffers();
    const bool software = NBillBoardVertexShader::State().software;
    NParticleDrawSetUp::CSoftwareProcessingState softwareState(device, software);

    // Directional lights first, then as many point lights as leave the four slots.
    scratchvector<CBaseLight*> directional(4);
    _IdentifyDirLights(directional, lights);
    scratchvector<CBaseLight*> point(4);
    _IdentifyPointLights(point, lights);
    // With three directional and two point lights, d is 3 and p is 1: the second point light is
    // dropped. The same d and p choose the program and fill the constants below, so the two cannot
    // disagree.
    const unsigned d = std::min(directional.size(), 4u);
    const unsigned p = std::min(point.size(), 4u - d);
    const DWORD shader = NStaticParticleShader::Select(device, d, p, m_lookAtMode != LOOKAT_NONE, software);
    if (!shader || FAILED(device->SetVertexShader(shader)))
        return 0;

    m_container._PingResrc();
    CResrcEffect* effect = m_container._ResrcEffect();
    CDXAutoPtrD3DXTechnique technique(effect->EffectHolder(), effect->Technique());
    if (m_indices && m_shape != SHAPE_TRIANGLE)
        m_indices->Select(0);
    m_container._ApplyToEffect();
    // The material is read from the device before the passes begin and multiplied into the light
    // colours on the CPU. What a pass does to the material later does not reach these constants.
    D3DMATERIAL8 material{};
    device->GetMaterial(&material);

    const D3DMATRIX& view = *renderer->ViewMatrix();
    D3DMATRIX worldView;
    // Vectors are rows here, so the node's world matrix stands left of the view matrix.
    CMatrix4x4::Multiply(NodeWorldOf(m_parent), view, worldView);
    SStaticParticleSettings settings;
    settings.triangles = m_shape == SHAPE_TRIANGLE;
    settings.extend = m_extend;
    settings.centre = m_centre;
    // In the viewer mode, and when the target no longer exists, lookAtPoint keeps its zeros. In
    // view space that is the camera's own place.
    if (m_lookAtMode == LOOKAT_OBJECT)
        if (const CBaseObject* target = LookAtObject())
        {
            // Only transformation nodes have a matrix, so another kind of object is represented by
            // its parent node. NodeWorldOf takes a null parent as the identity.
            const CTransformationNode* node = target->WhoAreYou(NGantrova::RTTI_TRANSFORMATIONNODE)
                                                  ? static_cast<const CTransformationNode*>(target)
                                                  : target->_ParentNode();
            const D3DMATRIX& world = NodeWorldOf(node);
            // With row vectors the fourth row of the world matrix is the node's position.
            settings.lookAtPoint =
                NParticleSystem::TimesMatrix(CVector(world.m[3][0], world.m[3][1], world.m[3][2], world.m[3][3]), view);
        }
    // m_center is not the m_centre of the quad's offset, in spite of the near-equal names; the two
    // go into different constants.
    settings.objectCentre = NParticleSystem::TimesMatrix(m_center, worldView);
    DWORD deviceAmbient = 0;
    device->GetRenderState(D3DRS_AMBIENT, &deviceAmbient);
    // The render state packs the colour as alpha, red, green, blue from the top byte down.
    // 0x00204060 becomes red 32/255, about 0.125, green 0.251, blue 0.376 and alpha 0.
    CVector ambient(float((deviceAmbient >> 16) & 0xFF) / 255.0f, float((deviceAmbient >> 8) & 0xFF) / 255.0f,
                    float(deviceAmbient & 0xFF) / 255.0f, float(deviceAmbient >> 24) / 255.0f);
    // Called only for lights that received a slot, so a dropped light adds no ambient either.
    const auto addAmbient = [&ambient](const CBaseLight& light)
    {
        const CVector& a = light.Ambient();
        ambient = CVector(ambient.x + a.x, ambient.y + a.y, ambient.z + a.z, ambient.w + a.w);
    };
    for (unsigned i = 0; i < d; ++i)
    {
        const auto* light = static_cast<const CDirectionalLight*>(directional[i]);
        // The slot wants the vector towards the light, hence the minus signs below. The w of 0
        // keeps the translation of both matrices out of the result.
        const CVector& towards = light->Direction();
        SStaticParticleLight slot;
        // Into view space, where the normals are: turning only the camera leaves the lighting as it is.
        slot.vector =
            NParticleSystem::TimesMatrix(NParticleSystem::TimesMatrix(CVector(-towards.x, -towards.y, -towards.z, 0),
                                                                      NodeWorldOf(light->_ParentNode())),
                                         view);
        slot.diffuse = ComponentProduct(light->Diffuse(), material.Diffuse);
        settings.lights.push_back(slot);
        addAmbient(*light);
    }
    for (unsigned i = 0; i < p; ++i)
    {
        const auto* light = static_cast<const CPointLight*>(point[i]);
        // The light's place is its position plus its displacement carried through the parent's
        // matrix. The sum is given a w of 1 so that the view matrix moves it as a point.
        const CVector centre = light->Position();
        const CVector moved = NParticleSystem::TimesMatrix(light->Displacement(), NodeWorldOf(light->_ParentNode()));
        SStaticParticleLight slot;
        slot.directional = false;
        slot.vector =
            NParticleSystem::TimesMatrix(CVector(centre.x + moved.x, centre.y + moved.y, centre.z + moved.z, 1), view);
        slot.diffuse = ComponentProduct(light->Diffuse(), material.Diffuse);
        slot.attenuation = CVector(float(light->Att0()), float(light->Att1()), float(light->Att2()), 0);
        settings.lights.push_back(slot);
        addAmbient(*light);
    }
    const D3DCOLORVALUE& e = material.Emissive;
    const D3DCOLORVALUE& a = material.Ambient;
    // With emissive 0.1, material ambient 0.5 and summed ambient 0.4, a channel comes to 0.3.
    // Nothing is clamped here.
    settings.ambient =
        CVector(e.r + a.r * ambient.x, e.g + a.g * ambient.y, e.b + a.b * ambient.z, e.a + a.a * ambient.w);
    const CStaticParticleShader constants(settings, worldView, *renderer->ProjectionMatrix());

    ID3DXTechnique* t = technique.Get();
    if (!t)
        return 0;
    const bool quads = m_shape != SHAPE_TRIANGLE;
    const unsigned corners = quads ? 4 : 3;
    const auto self = reinterpret_cast<std::uintptr_t>(this);
    const std::uint8_t* first = entries ? nullptr : m_pool->Record(0);
    const unsigned stride = m_pool->Stride();
    UINT passes = 0;
    t->Begin(&passes);
    unsigned primitives = 0;
    for (UINT pass = 0; pass < passes; ++pass)
    {
        t->Pass(pass);
        // Set after Pass, so that these values are in the registers for the draws whatever the
        // pass itself has written.
        constants.SetConstants(device);
        // Each pass streams all particles again, because every batch overwrites the vertex buffer.
        // If kBatch were 4,096, a count of 10,000 would go out as 4,096, 4,096 and 1,808.
        for (unsigned done = 0; done < count;)
        {
            const unsigned batch = std::min(kBatch, count - done);
            auto* vertices = reinterpret_cast<SStaticVertex*>(m_vertices->Lock(self));
            for (unsigned i = 0; i < batch; ++i)
            {
                // Sorted entries carry their record's address; otherwise the address is worked out
                // from the stride in bytes. The cast to size_t keeps the product from wrapping in
                // 32 bits.
                const std::uint8_t* record =
                    entries ? entries[done + i].record : first + std::size_t(done + i) * stride;
                // A record begins with its three position floats. They are copied bytewise because
                // the pool hands out plain bytes.
                float position[3];
                std::memcpy(position, record, sizeof position);
                for (unsigned k = 0; k < corners; ++k)
                    vertices[corners * i + k] = {{position[0], position[1], position[2]}, float(k)};
            }
            m_vertices->Unlock();
            m_vertices->Select();
            // The index pattern starts at quad 0 for each batch, matching vertices that are
            // written from the start of the buffer: 4 vertices and 2 triangles a quad.
            if (quads)
                device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4 * batch, 0, 2 * batch);
            else
                device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, batch);
            primitives += 2 * batch;
            done += batch;
        }
    }
    t->End();
    return primitives;
}
