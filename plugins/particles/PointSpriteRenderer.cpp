/*
 * Draws live particles as point sprites whose colour is looked up by age in a one-row shade
 * texture. Each renderer has a pool of its own, while shade textures and the vertex buffer are
 * shared resources. RenderParticles and RenderSortedParticles both lead to Draw, which sets the
 * device states, runs the effect's passes and hands DrawRun a function from index to record.
 * DrawRun interpolates positions, leaves out dead records and sends the vertices batch by batch.
 * Scoped objects hold the states and the scratch memory, so early returns and exceptions give them
 * back.
 */
#include "PointSpriteRenderer.h"

#include "ErrorId.h"
#include "GanSceneParser.h"
#include "Matrix4x4.h"
#include "ParticleObjects.h"
#include "ParticlePlugIn.h"
#include "RenderDevice.h"
#include "ResrcDynVertexBuffer.h"
#include "ResrcDynamicParticlePool.h"
#include "ResrcDynamicTexture.h"
#include "ResrcEffect.h"
#include "ScratchPad.h"
#include "TransformationNode.h"
#include "platform/win32/Messages.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
constexpr const char* kPointSpriteSource = "World\\Objects\\Particles\\PointSpriteRenderer";

// The layout must match the D3DFVF_XYZ | D3DFVF_DIFFUSE format that Draw selects: twelve bytes of
// position, then four of colour. The assertion below catches padding or an added field.
struct SPointVertex
{
    float position[3];
    D3DCOLOR colour;
};
static_assert(sizeof(SPointVertex) == 16);

// Direct3D 8 takes float render states as the bits of the float in a DWORD: 1.0f must arrive as
// 0x3F800000, where a cast would pass 1.
DWORD PointFloatBits(float value)
{
    DWORD bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The ten point states of a draw, set in order and put back in reverse order on every way out.
class CPointStates
{
public:
    // Each old value is read just before its state is changed. Together with the reverse order in
    // the destructor this stays right even if a state were listed twice.
    CPointStates(IDirect3DDevice8* device, const std::vector<std::pair<D3DRENDERSTATETYPE, DWORD>>& states)
        : m_device(device)
    {
        for (const auto& [state, value] : states)
        {
            DWORD saved = 0;
            m_device->GetRenderState(state, &saved);
            m_saved.push_back({state, saved});
            m_device->SetRenderState(state, value);
        }
    }
    ~CPointStates()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
            m_device->SetRenderState(it->first, it->second);
    }
    // A copy would put the states back a second time.
    CPointStates(const CPointStates&) = delete;
    CPointStates& operator=(const CPointStates&) = delete;

private:
    IDirect3DDevice8* m_device;
    std::vector<std::pair<D3DRENDERSTATETYPE, DWORD>> m_saved;
};

// Bytes of the engine's scratch pad for one draw, given back on every way out.
class CPadBytes
{
public:
    // Free is told a size and not an address, so m_size must stay exactly what was allocated.
    // Copying is ruled out because it would free the bytes twice.
    CPadBytes(CScratchPad& pad, unsigned size) : m_pad(pad), m_size(size), m_bytes(pad.Alloc(size)) {}
    ~CPadBytes() { m_pad.Free(m_size); }
    CPadBytes(const CPadBytes&) = delete;
    CPadBytes& operator=(const CPadBytes&) = delete;
    void* Bytes() const { return m_bytes; }

private:
    CScratchPad& m_pad;
    unsigned m_size;
    void* m_bytes;
};

// Records are raw bytes, so the vector is copied out; a cast pointer would make demands on
// alignment and type that a byte buffer need not meet.
CVector PointVector(const std::uint8_t* record, unsigned offset)
{
    CVector v;
    std::memcpy(&v, record + offset, sizeof v);
    return v;
}
} // namespace

CPointSpriteRenderer::CPointSpriteRenderer(CXMLINode& element, CTransformationNode* parent)
    : CDynamicParticleAnimator(element, parent)
{
    unsigned capacity = 0;
    element.ExactAttribute(capacity, "ParticleCount");
    char shade[256] = "";
    element.ExactAttribute(shade, "ShadeTexture");
    // The node is optional; without it the size and scale members keep their initial values.
    if (CXMLINode* sprite = element.ExactNode("PointSpr"))
    {
        sprite->ExactAttribute(m_size, "Size");
        sprite->ExactAttribute(m_scaleA, "ScaleA");
        sprite->ExactAttribute(m_scaleB, "ScaleB");
        sprite->ExactAttribute(m_scaleC, "ScaleC");
        sprite->ExactAttribute(m_scaleMin, "ScaleMin");
        sprite->ExactAttribute(m_scaleMax, "ScaleMax");
    }
    if (CXMLINode* container = element.ExactNode("EffectContainer"))
        m_container = CEffectContainer(*container);
    // ShadeTexture does not name the renderer in its errors, so this is added here; MakePool below
    // does the same for its own.
    try
    {
        if (shade[0] != '\0')
            ShadeTexture(shade);
    }
    catch (...)
    {
        NParticleSystem::RethrowWithObject(*this, kPointSpriteSource, 204);
    }
    MakePool(capacity, 204);
}

CPointSpriteRenderer::CPointSpriteRenderer(const char* name, const NGantrova::SCreateParticleRenderer& record)
    : CDynamicParticleAnimator(name, static_cast<CTransformationNode*>(record.parent))
{
    MakePool(record.particleCount, 300);
}

// The copy shares the shade texture but gets a pool of its own with the same capacity, so the
// source's particles are not carried into it by this constructor. The vertex buffer is not copied
// either; Draw fetches it.
CPointSpriteRenderer::CPointSpriteRenderer(const CPointSpriteRenderer& source, CTransformationNode* parent,
                                           const char* name)
    : CDynamicParticleAnimator(source, parent, name), m_size(source.m_size), m_scaleA(source.m_scaleA),
      m_scaleB(source.m_scaleB), m_scaleC(source.m_scaleC), m_scaleMin(source.m_scaleMin),
      m_scaleMax(source.m_scaleMax), m_container(source.m_container), m_shade(source.m_shade)
{
    // The destructor of each renderer releases the shade once, so the copied pointer needs a
    // reference of its own.
    if (m_shade)
        NParticleSystem::ResrcManager().AddRef(m_shade);
    MakePool(source.m_pool ? source.m_pool->_ParticleCount() : 0, 300);
}

CPointSpriteRenderer::~CPointSpriteRenderer()
{
    // Reads the link directly because ResrcManager() throws when there is no manager, and a
    // destructor must not throw.
    if (CResrcManager* manager = NParticleSystem::EngineLinks().resrcManager)
    {
        if (m_vertices)
            manager->Release(m_vertices);
        if (m_shade)
            manager->Release(m_shade);
    }
}

// The line serves the error report alone: 204 stands for loading from a scene, 300 for the other
// two constructors.
void CPointSpriteRenderer::MakePool(unsigned capacity, unsigned line)
{
    try
    {
        SetPool(NParticleSystem::CreateUniquePool(capacity, kStride, kLayout));
    }
    catch (...)
    {
        NParticleSystem::RethrowWithObject(*this, kPointSpriteSource, line);
    }
}

IBaseObject* CPointSpriteRenderer::Clone(ITransformationNode* parent, const char* name, std::uint32_t) const
{
    return new CPointSpriteRenderer(*this, static_cast<CTransformationNode*>(parent), name);
}

bool CPointSpriteRenderer::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_POINTSPRITERENDERER || CDynamicParticleAnimator::WhoAreYou(kind);
}

void CPointSpriteRenderer::Save(CXMLONode& element) const
{
    CDynamicParticleAnimator::Save(element);
    m_container.SaveUnlessDefault(element);
    element.AddAttribute("ParticleCount", m_pool ? m_pool->_ParticleCount() : 0u, 0u);
    const std::string prefix = kShadePrefix;
    const std::string name = m_shade ? m_shade->ResrcName() : "";
    // The resource's name is the prefix followed by the image name. The prefix is cut off because
    // ShadeTexture puts it on again at loading; a name no longer than the prefix is saved as
    // empty.
    element.AddAttribute("ShadeTexture", name.size() > prefix.size() ? name.c_str() + prefix.size() : "", "");
    CXMLONode& sprite = element.AddNode("PointSpr");
    sprite.AddAttribute("Size", m_size, 0.1f);
    sprite.AddAttribute("ScaleA", m_scaleA, 0.0f);
    sprite.AddAttribute("ScaleB", m_scaleB, 0.1f);
    sprite.AddAttribute("ScaleC", m_scaleC, 0.0f);
    sprite.AddAttribute("ScaleMin", m_scaleMin, 1.0f);
    sprite.AddAttribute("ScaleMax", m_scaleMax, 64.0f);
}

// There is a single container, so 0 is the one valid index. The pointer leads into this renderer
// and is good only as long as the renderer lives; the cast lets callers change the container
// through a const method.
NGantrova::IEffectContainer* CPointSpriteRenderer::EffectContainer(unsigned index) const
{
    if (index != 0)
        NParticleSystem::Throw(NGantrova::INDEX_OUT_OF_RANGE, kPointSpriteSource, 139);
    return const_cast<CEffectContainer*>(&m_container);
}

// The shade is a resource named after its image, so renderers with the same image share it and the
// image is read only while that shade is not loaded. The new shade is complete before the old one
// is released: a failed load leaves the old one in place, and setting the same image again cannot
// drop its last reference.
void CPointSpriteRenderer::ShadeTexture(const char* name)
{
    CResrcManager& manager = NParticleSystem::ResrcManager();
    const std::string shadeName = std::string(kShadePrefix) + (name ? name : "");
    CResrcDynamicTexture* shade = nullptr;
    if (manager.IsLoaded(shadeName.c_str()))
    {
        shade = static_cast<CResrcDynamicTexture*>(
            manager.GetResource(shadeName.c_str(), CResrcDynamicTexture::kTypeId, nullptr, false));
    }
    else
    {
        // The whole image is read into memory of its own: only its first row is kept, and a large image would
        // not fit the scratch pad.
        int systemPool = D3DPOOL_SYSTEMMEM;
        auto* image = static_cast<CResrcStaticTexture*>(
            manager.GetResource(name, CResrcStaticTexture::kTypeId, &systemPool, false));
        const unsigned width = image->Width();
        const unsigned height = image->Height();
        std::vector<std::uint32_t> pixels;
        try
        {
            // Multiplied in 64 bits, since 65536 by 65536 would wrap to 0 in 32 bits. A size that
            // cannot be allocated throws, and the handler below gives the image back.
            pixels.resize(std::size_t(std::uint64_t(width) * height));
            image->ReadLevel(0, pixels.data(), width * 4);
        }
        catch (...)
        {
            manager.Release(image);
            throw;
        }
        manager.Release(image);
        // One row and one level: from a 64 by 16 image the write below takes just the first 64
        // pixels, the top row.
        SDynamicTextureParams params{width, 1, D3DFMT_A8R8G8B8, 1};
        shade = static_cast<CResrcDynamicTexture*>(
            manager.GetResource(shadeName.c_str(), CResrcDynamicTexture::kTypeId, &params, false));
        shade->WriteLevelFromMemory(0, pixels.data(), width * 4);
    }
    if (m_shade)
        manager.Release(m_shade);
    m_shade = shade;
}

// Rounds to the nearest entry and clamps at both ends. With 64 entries an age of 0.5 gives 31.5,
// which becomes 32 in the default rounding mode, and an age of 1.2 gives 76, which is held at 63.
// The negated test also sends a NaN to 0, and both tests come before the cast, which is undefined
// for values out of range.
unsigned CPointSpriteRenderer::ShadeIndex(unsigned entries, float age)
{
    if (entries == 0)
        return 0;
    const float at = std::nearbyint(float(entries - 1) * age);
    if (!(at > 0.0f))
        return 0;
    return at >= float(entries - 1) ? entries - 1 : unsigned(at);
}

unsigned CPointSpriteRenderer::RenderParticles(const scratchvector<CBaseLight*>&, const SParticleTiming& timing) const
{
    if (m_liveCount < 1)
        return 0;
    // Null entries tell Draw to walk the pool's ring itself.
    return Draw(timing, nullptr, m_liveCount);
}

// Here the count is the caller's and not m_liveCount, so entries must hold at least that many
// elements, each with a valid record pointer.
unsigned CPointSpriteRenderer::RenderSortedParticles(const scratchvector<CBaseLight*>&, const SParticleTiming& timing,
                                                     const SParticleSortEntry* entries, unsigned count) const
{
    if (m_liveCount < 1 || !entries || count == 0)
        return 0;
    return Draw(timing, entries, count);
}

unsigned CPointSpriteRenderer::Draw(const SParticleTiming& timing, const SParticleSortEntry* entries,
                                    unsigned count) const
{
    IDirect3DDevice8* device = RenderDevice();
    CScratchPad* pad = NParticleSystem::EngineLinks().scratchPad;
    if (!device || !pad || !m_pool)
        return 0;
    // The shade row is read once per draw into scratch memory, so looking up a colour is a plain
    // array access. Without a shade the table is a single opaque white entry, and ShadeIndex
    // returns 0 for every age.
    const unsigned shadeEntries = m_shade ? m_shade->Width() : 1;
    CPadBytes table(*pad, shadeEntries * 4);
    auto* shade = static_cast<std::uint32_t*>(table.Bytes());
    if (m_shade)
        m_shade->ReadLevel(0, shade, shadeEntries * 4);
    else
        shade[0] = 0xFFFFFFFFu;

    // The object must keep its name and its place: it has to live until the last pass has ended.
    // With point scaling on, the size is in world units and shrinks with distance by the A, B and
    // C factors, before the minimum and maximum limit it in pixels.
    const CPointStates states(device, {{D3DRS_LIGHTING, FALSE},
                                       {D3DRS_SOFTWAREVERTEXPROCESSING, FALSE},
                                       {D3DRS_POINTSPRITEENABLE, TRUE},
                                       {D3DRS_POINTSCALEENABLE, TRUE},
                                       {D3DRS_POINTSCALE_A, PointFloatBits(m_scaleA)},
                                       {D3DRS_POINTSCALE_B, PointFloatBits(m_scaleB)},
                                       {D3DRS_POINTSCALE_C, PointFloatBits(m_scaleC)},
                                       {D3DRS_POINTSIZE, PointFloatBits(m_size)},
                                       {D3DRS_POINTSIZE_MIN, PointFloatBits(m_scaleMin)},
                                       {D3DRS_POINTSIZE_MAX, PointFloatBits(m_scaleMax)}});
    // Left until the first draw that gets this far. The flag is set after the buffer has been
    // obtained, so a creation that throws is tried again in the next draw.
    if (!m_buffersCreated)
    {
        OutputDebugStringA("CPointSpriteRenderer::CreateVertexBuffers()\n");
        m_vertices = CResrcDynVertexBuffer::Shared({kBatch, sizeof(SPointVertex),
                                                    D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY | D3DUSAGE_POINTS, 0,
                                                    D3DPOOL_DEFAULT});
        m_buffersCreated = true;
    }
    const float weight = timing.oldWeight;
    // Positions are drawn part of the way through the step, so the age for the colour moves by the
    // same part. With a reciprocal life time of 0.5, a step of 0.04 and a weight of 0.5 the offset
    // is 0.01.
    const float ageOffset = ReciprocalLifeTime() * timing.stepSeconds * weight;

    m_container._PingResrc();
    CResrcEffect* effect = m_container._ResrcEffect();
    CDXAutoPtrD3DXTechnique technique(effect->EffectHolder(), effect->Technique());
    const CMatrix4x4 identity;
    // The emitters already place particles in world space, as CPointEmitter does with its parent's
    // world matrix, so a world transform here would move them twice.
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    m_container._ApplyToEffect();
    ID3DXTechnique* t = technique.Get();
    // Leaves before Begin, so no End is owed; the states and scratch bytes go back through their
    // destructors.
    if (!t)
        return 0;
    UINT passes = 0;
    t->Begin(&passes);
    unsigned primitives = 0;
    // The vertices are built anew for each pass, and the returned total counts a particle once per
    // pass.
    for (UINT pass = 0; pass < passes; ++pass)
    {
        t->Pass(pass);
        // Sorted entries carry their record pointers, so the ring order below does not matter to
        // them.
        if (entries)
        {
            primitives += DrawRun([entries](unsigned i) { return entries[i].record; }, count, ageOffset, weight, shade,
                                  shadeEntries);
            continue;
        }
        // The live records start at m_ringHead and may wrap past the pool's end. With capacity
        // 100, head 90 and count 30 the first run takes records 90 to 99 and the second records 0
        // to 19; without a wrap the second run is skipped.
        const unsigned capacity = m_pool->ParticleCount();
        const unsigned first = std::min(count, capacity - m_ringHead);
        const unsigned head = m_ringHead;
        primitives += DrawRun([this, head](unsigned i) { return m_pool->Record(head + i); }, first, ageOffset, weight,
                              shade, shadeEntries);
        if (count > first)
            primitives += DrawRun([this](unsigned i) { return m_pool->Record(i); }, count - first, ageOffset, weight,
                                  shade, shadeEntries);
    }
    t->End();
    return primitives;
}

// Record is a callable that turns an index from 0 to count - 1 into the record's bytes, which lets
// the sorted list and both halves of the ring share this loop.
template <class Record>
unsigned CPointSpriteRenderer::DrawRun(Record record, unsigned count, float ageOffset, float weight,
                                       const std::uint32_t* shade, unsigned entries) const
{
    IDirect3DDevice8* device = RenderDevice();
    const auto self = reinterpret_cast<std::uintptr_t>(this);
    unsigned primitives = 0;
    for (unsigned done = 0; done < count;)
    {
        const unsigned batch = std::min(kBatch, count - done);
        // The buffer has room for kBatch vertices, and each batch is written from its start again,
        // which is why the draw below begins at vertex 0.
        auto* vertices = reinterpret_cast<SPointVertex*>(m_vertices->Lock(self));
        unsigned written = 0;
        for (unsigned i = 0; i < batch; ++i)
        {
            const std::uint8_t* r = record(done + i);
            std::uint32_t flags;
            std::memcpy(&flags, r + NParticleLayout::kFlags, 4);
            // Dead records use up a place in the batch but no vertex, so written never exceeds
            // batch and the vertices stay without gaps.
            if (flags & SParticle::FLAG_DEAD)
                continue;
            const CVector position = PointVector(r, NParticleLayout::kPosition);
            const CVector previous = PointVector(r, NParticleLayout::kPreviousPosition);
            float age;
            std::memcpy(&age, r + NParticleLayout::kAge, 4);
            // A weight of 0 gives the previous position and 1 the current one: from 2 to 6 with
            // weight 0.25 the result is 3.
            vertices[written++] = {{previous.x + (position.x - previous.x) * weight,
                                    previous.y + (position.y - previous.y) * weight,
                                    previous.z + (position.z - previous.z) * weight},
                                   shade[ShadeIndex(entries, age + ageOffset)]};
        }
        m_vertices->Unlock();
        // A batch of nothing but dead records makes no draw call.
        if (written)
        {
            m_vertices->Select();
            device->DrawPrimitive(D3DPT_POINTLIST, 0, written);
            // Each sprite counts as two primitives, though it is sent as one point.
            primitives += 2 * written;
        }
        // Advances by the records looked at, not by the vertices written; otherwise dead records
        // would be visited again, and a batch with no live ones would never end.
        done += batch;
    }
    return primitives;
}
