/*
 * Draws the particles of a pool as textured quads through a vertex program linked from the
 * renderer's settings. RenderParticles and RenderSortedParticles both end in Draw, which readies
 * the buffers, links the program, sets its constants and then calls DrawRun for each pass of the
 * effect. DrawRun turns particle records into four vertices each, in batches that fit the vertex
 * buffer, while the index buffer holds a fixed quad pattern. Buffers and the choice of software
 * vertex processing are shared between renderers, so a draw has to check that the indices are
 * still its own. The remaining code loads, saves and copies the settings and widens the bounds by
 * the size of the quads.
 */
#include "BillBoardParticleRenderer.h"

#include "BillBoardShader.h"
#include "BillBoardVertexShader.h"
#include "ErrorId.h"
#include "GanSceneParser.h"
#include "Graphics.h"
#include "ParticleDrawSetUp.h"
#include "ParticleObjects.h"
#include "ParticlePlugIn.h"
#include "RenderDevice.h"
#include "Renderer3D.h"
#include "ResrcDynIndexBuffer.h"
#include "ResrcDynVertexBuffer.h"
#include "ResrcDynamicParticlePool.h"
#include "ResrcEffect.h"
#include "TransformationNode.h"
#include "platform/win32/Messages.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr const char* kFlyingRectsSource = "World\\Objects\\Particles\\FlyingRectsRenderer";

// One corner of a quad as the vertex program reads it. The four corners of a particle differ only
// in the corner number; the program spreads them apart. The size is also the stride of the vertex
// buffer, so a new field must go into the program's input as well.
struct SBillBoardVertex
{
    float position[3];
    float direction[3];
    float age;
    float corner;
};
static_assert(sizeof(SBillBoardVertex) == 32);

// Records are raw bytes, so values are copied out with memcpy, which needs no alignment and breaks
// no aliasing rule. The offset must leave room for the whole value within the record.
CVector ReadVector(const std::uint8_t* record, unsigned offset)
{
    CVector v;
    std::memcpy(&v, record + offset, sizeof v);
    return v;
}

float ReadFloat(const std::uint8_t* record, unsigned offset)
{
    float f;
    std::memcpy(&f, record + offset, sizeof f);
    return f;
}

std::uint32_t ReadWord(const std::uint8_t* record, unsigned offset)
{
    std::uint32_t w;
    std::memcpy(&w, record + offset, sizeof w);
    return w;
}

const CMatrix4x4& Identity()
{
    // Static, so that the returned reference stays valid after the call.
    static const CMatrix4x4 identity;
    return identity;
}
} // namespace

CBillBoardParticleRenderer::CBillBoardParticleRenderer(CXMLINode& element, CTransformationNode* parent)
    : CDynamicParticleAnimator(element, parent)
{
    unsigned capacity = 0;
    element.ExactAttribute(capacity, "ParticleCount");
    ReadElement(element);
    MakePool(capacity, 213);
}

CBillBoardParticleRenderer::CBillBoardParticleRenderer(const char* name,
                                                       const NGantrova::SCreateParticleRenderer& record)
    : CDynamicParticleAnimator(name, static_cast<CTransformationNode*>(record.parent))
{
    MakePool(record.particleCount, 297);
}

// The copy takes the settings and gets a new pool of the same capacity, but none of the source's
// live particles. The buffers are not taken over either; the copy asks for them at its first draw.
CBillBoardParticleRenderer::CBillBoardParticleRenderer(const CBillBoardParticleRenderer& source,
                                                       CTransformationNode* parent, const char* name)
    : CDynamicParticleAnimator(source, parent, name), m_blendOut(source.m_blendOut), m_direction(source.m_direction),
      m_up(source.m_up), m_renderFlags(source.m_renderFlags), m_frames(source.m_frames), m_tilesX(source.m_tilesX),
      m_tilesY(source.m_tilesY), m_extents(source.m_extents), m_centre(source.m_centre), m_scale(source.m_scale),
      m_pad(source.m_pad), m_container(source.m_container)
{
    MakePool(source.m_pool ? source.m_pool->_ParticleCount() : 0, 297);
}

CBillBoardParticleRenderer::~CBillBoardParticleRenderer()
{
    if (CResrcManager* manager = NParticleSystem::EngineLinks().resrcManager)
    {
        if (m_vertices)
            manager->Release(m_vertices);
        if (m_indices)
            manager->Release(m_indices);
    }
}

// The Dim, Animation and EffectContainer nodes may be missing; the members they would set then
// keep the values they had.
void CBillBoardParticleRenderer::ReadElement(CXMLINode& element)
{
    element.ExactAttribute(m_renderFlags, "RenderFlags");
    element.ExactAttribute(m_up, "UpVector");
    if (CXMLINode* dim = element.ExactNode("Dim"))
    {
        dim->ExactAttribute(m_extents, "Extends");
        dim->ExactAttribute(m_centre, "Center");
        dim->ExactAttribute(m_scale, "Scale");
    }
    if (CXMLINode* animation = element.ExactNode("Animation"))
    {
        animation->ExactAttribute(m_frames, "Frames");
        animation->ExactAttribute(m_tilesX, "TilesX");
        animation->ExactAttribute(m_tilesY, "TilesY");
    }
    if (CXMLINode* container = element.ExactNode("EffectContainer"))
        m_container = CEffectContainer(*container);
}

// Creates the pool and hands it to SetPool. A failure is passed on together with this object and
// the given source and line, so the error tells which renderer could not be built.
void CBillBoardParticleRenderer::MakePool(unsigned capacity, unsigned line)
{
    try
    {
        SetPool(NParticleSystem::CreateUniquePool(capacity, kStride, kLayout));
    }
    catch (...)
    {
        NParticleSystem::RethrowWithObject(*this, kFlyingRectsSource, line);
    }
}

IBaseObject* CBillBoardParticleRenderer::Clone(ITransformationNode* parent, const char* name, std::uint32_t) const
{
    return new CBillBoardParticleRenderer(*this, static_cast<CTransformationNode*>(parent), name);
}

bool CBillBoardParticleRenderer::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_BILLBOARDPARTICLERENDERER || CDynamicParticleAnimator::WhoAreYou(kind);
}

// Uses the same names and nodes as ReadElement and the constructor, so a change to a name has to
// be made on both sides.
void CBillBoardParticleRenderer::Save(CXMLONode& element) const
{
    CDynamicParticleAnimator::Save(element);
    m_container.SaveUnlessDefault(element);
    // Stores the pool's capacity, not the number of live particles, since this is what the
    // constructor reads to make the pool.
    element.AddAttribute("ParticleCount", m_pool ? m_pool->_ParticleCount() : 0u, 0u);
    element.AddAttribute("RenderFlags", unsigned(m_renderFlags), unsigned(kDefaultRenderFlags));
    element.AddAttribute("UpVector", m_up, CVector(0, 0, 1, 0));
    CXMLONode& dim = element.AddNode("Dim");
    dim.AddAttribute("Extends", m_extents, CVector(1, 1, 0, 0));
    dim.AddAttribute("Center", m_centre, CVector(0, 0, 0, 0));
    dim.AddAttribute("Scale", m_scale, CVector(1, 1, 0, 0));
    CXMLONode& animation = element.AddNode("Animation");
    animation.AddAttribute("Frames", unsigned(m_frames), 1u);
    animation.AddAttribute("TilesX", unsigned(m_tilesX), 1u);
    animation.AddAttribute("TilesY", unsigned(m_tilesY), 1u);
}

// The incoming box holds particle positions only. It grows by m_pad on both sides so that quads at
// its edge still lie inside: with a pad of 5, x from 0 to 10 becomes -5 to 15.
void CBillBoardParticleRenderer::UpdateBounds(const CVector& boxMin, const CVector& boxMax)
{
    const CVector& p = m_pad;
    CDynamicParticleAnimator::UpdateBounds(CVector(boxMin.x - p.x, boxMin.y - p.y, boxMin.z - p.z, boxMin.w - p.w),
                                           CVector(boxMax.x + p.x, boxMax.y + p.y, boxMax.z + p.z, boxMax.w + p.w));
}

void CBillBoardParticleRenderer::Extends(const CVector& extents)
{
    m_extents = extents;
    // A quad may turn in any direction, so the pad is the distance from its middle to a corner on
    // each axis. Extents of (3, 4, 0, 0) give a pad of 5.
    const float length =
        std::sqrt(extents.x * extents.x + extents.y * extents.y + extents.z * extents.z + extents.w * extents.w);
    m_pad = CVector(length, length, length, 0);
}

void CBillBoardParticleRenderer::Animation(const SParticleAnimation& animation)
{
    m_frames = animation.frames;
    m_tilesX = animation.tilesX;
    m_tilesY = animation.tilesY;
}

// There is a single container, so an index other than 0 throws. The const_cast lets callers change
// the container through a const renderer.
NGantrova::IEffectContainer* CBillBoardParticleRenderer::EffectContainer(unsigned index) const
{
    if (index != 0)
        NParticleSystem::Throw(NGantrova::INDEX_OUT_OF_RANGE, kFlyingRectsSource, 84);
    return const_cast<CEffectContainer*>(&m_container);
}

// Replaces the orientation bits and keeps the others. Bits outside the mask are dropped, so a
// caller cannot change the up vector space by accident.
void CBillBoardParticleRenderer::Orientation(std::uint32_t bits)
{
    m_renderFlags = (m_renderFlags & ~kOrientationMask) | (bits & kOrientationMask);
}

void CBillBoardParticleRenderer::UpVectorSpace(std::uint32_t bits)
{
    m_renderFlags = (m_renderFlags & ~kUpVectorSpaceMask) | (bits & kUpVectorSpaceMask);
}

// Makes the buffers at the first draw and refills the indices when needed. It is const because
// drawing is const; the members it sets are a cache.
void CBillBoardParticleRenderer::CreateBuffers() const
{
    NBillBoardVertexShader::SState& shared = NBillBoardVertexShader::State();
    if (!m_buffersCreated)
    {
        OutputDebugStringA("CBillBoardParticleRenderer::CreateVertexBuffers()\n");
        if (!shared.softwareChosen)
        {
            const CGraphics* graphics = NParticleSystem::EngineLinks().graphics;
            const DWORD version = graphics ? graphics->_CurrentCaps().VertexShaderVersion : 0;
            // The low word holds the shader version, major in the high byte. 0x0101 for version
            // 1.1 runs in hardware, while 0x0100 or less, or 0 without a graphics object, chooses
            // software. The result is kept for all later renderers.
            shared.software = (version & 0xFFFF) <= 0x100;
            shared.softwareChosen = true;
        }
        // Software vertex processing reads the vertices with the CPU, so the buffers then stay in
        // system memory.
        const D3DPOOL pool = shared.software ? D3DPOOL_SYSTEMMEM : D3DPOOL_DEFAULT;
        m_vertices = CResrcDynVertexBuffer::Shared(
            {4 * kBatch, sizeof(SBillBoardVertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, pool});
        m_indices =
            CResrcDynIndexBuffer::Shared({6 * kBatch, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, pool});
        m_buffersCreated = true;
    }
    const auto self = reinterpret_cast<std::uintptr_t>(this);
    // The index buffer is shared, and its user value names the renderer that filled it last. If
    // that was another one, the pattern is written again before use.
    if (m_indices->UserValue() != self)
    {
        auto* indices = reinterpret_cast<std::uint16_t*>(m_indices->Lock(self, 0, 6 * kBatch * 2, 0));
        for (unsigned q = 0; q < kBatch; ++q)
        {
            // Quad q uses vertices 4q to 4q+3 as two triangles that share a diagonal. For q = 2
            // the indices are 8, 9, 10 and 8, 10, 11. They are 16 bits wide, so 4 * kBatch must
            // not go beyond 65536.
            const auto first = static_cast<std::uint16_t>(4 * q);
            const std::uint16_t quad[6] = {first, std::uint16_t(first + 1), std::uint16_t(first + 2),
                                           first, std::uint16_t(first + 2), std::uint16_t(first + 3)};
            std::memcpy(indices + 6 * q, quad, sizeof quad);
        }
        m_indices->Unlock();
    }
}

unsigned CBillBoardParticleRenderer::RenderParticles(const scratchvector<CBaseLight*>&,
                                                     const SParticleTiming& timing) const
{
    if (m_liveCount < 1)
        return 0;
    return Draw(timing, nullptr, m_liveCount, 0.0f);
}

unsigned CBillBoardParticleRenderer::RenderSortedParticles(const scratchvector<CBaseLight*>&,
                                                           const SParticleTiming& timing,
                                                           const SParticleSortEntry* entries, unsigned count) const
{
    if (m_liveCount < 1 || !entries || count == 0)
        return 0;
    // Shifts the stored ages by the part of a step given by the weight, in units of the lifetime:
    // a reciprocal of 0.5, a step of 0.04 s and a weight of 0.5 add 0.01.
    return Draw(timing, entries, count, ReciprocalLifeTime() * timing.stepSeconds * timing.oldWeight);
}

// Null entries mean ring order from m_ringHead; otherwise count entries are drawn in the order
// given. Returns the triangles drawn over all passes, or 0 when the device, renderer, pool,
// program or technique is missing.
unsigned CBillBoardParticleRenderer::Draw(const SParticleTiming& timing, const SParticleSortEntry* entries,
                                          unsigned count, float ageOffset) const
{
    IDirect3DDevice8* device = RenderDevice();
    CRenderer3D* renderer = NParticleSystem::EngineLinks().renderer3D;
    if (!device || !renderer || !m_pool)
        return 0;
    // Must come before shared.software is read below, because the first call makes that choice.
    CreateBuffers();
    NBillBoardVertexShader::SState& shared = NBillBoardVertexShader::State();
    SBillBoardSettings settings;
    settings.renderFlags = m_renderFlags;
    settings.frames = m_frames;
    settings.tilesX = m_tilesX;
    settings.tilesY = m_tilesY;
    settings.blendOut = m_blendOut;
    settings.extents = m_extents;
    settings.centre = m_centre;
    settings.scale = m_scale;
    settings.direction = m_direction;
    settings.up = m_up;
    // A program that cannot be linked draws nothing, before any state is touched.
    const DWORD shader = NBillBoardVertexShader::Link(device, CBillBoardShader::Fragments(settings), shared.software);
    if (!shader)
        return 0;
    NParticleDrawSetUp::CSoftwareProcessingState software(device, shared.software);
    m_container._PingResrc();
    CResrcEffect* effect = m_container._ResrcEffect();
    CDXAutoPtrD3DXTechnique technique(effect->EffectHolder(), effect->Technique());

    const CMatrix4x4& view = *renderer->ViewMatrix();
    const CMatrix4x4& projection = *renderer->ProjectionMatrix();
    // Without a parent the identity stands in, so local vectors are taken as world vectors.
    const CBillBoardShader constants(settings, view, projection,
                                     m_parent ? static_cast<const D3DMATRIX&>(m_parent->FinalTrfm()) : Identity());
    device->SetVertexShader(shader);
    constants.SetConstants(device);
    m_indices->Select(0);
    m_container._ApplyToEffect();

    ID3DXTechnique* t = technique.Get();
    if (!t)
        return 0;
    const float weight = timing.oldWeight;
    UINT passes = 0;
    t->Begin(&passes);
    unsigned triangles = 0;
    for (UINT pass = 0; pass < passes; ++pass)
    {
        // The geometry is sent again for each pass, so an effect with two passes counts its
        // triangles twice.
        t->Pass(pass);
        if (entries)
        {
            triangles += DrawRun([entries](unsigned i) { return entries[i].record; }, count, ageOffset, weight);
            continue;
        }
        const unsigned capacity = m_pool->ParticleCount();
        // The live span may wrap. With capacity 100, head 90 and count 25, the first run takes
        // slots 90 to 99 and the second slots 0 to 14.
        const unsigned first = std::min(count, capacity - m_ringHead);
        const unsigned head = m_ringHead;
        triangles += DrawRun([this, head](unsigned i) { return m_pool->Record(head + i); }, first, ageOffset, weight);
        if (count > first)
            triangles += DrawRun([this](unsigned i) { return m_pool->Record(i); }, count - first, ageOffset, weight);
    }
    t->End();
    return triangles;
}

// Draws count particles, where record(i) gives the bytes of the i-th one. This lets sorted entries
// and both parts of the ring share the loop. The renderer is used without a check, so Draw must
// have tested it first.
template <class Record>
unsigned CBillBoardParticleRenderer::DrawRun(Record record, unsigned count, float ageOffset, float weight) const
{
    IDirect3DDevice8* device = RenderDevice();
    const CMatrix4x4& view = *NParticleSystem::EngineLinks().renderer3D->ViewMatrix();
    const bool normalise = (m_renderFlags & 0x04) != 0;
    const auto self = reinterpret_cast<std::uintptr_t>(this);
    unsigned triangles = 0;
    for (unsigned done = 0; done < count;)
    {
        // A batch never exceeds the quads that the vertex and index buffers have room for; the
        // remainder is drawn in further rounds.
        const unsigned batch = std::min(kBatch, count - done);
        auto* vertices = reinterpret_cast<SBillBoardVertex*>(m_vertices->Lock(self));
        unsigned written = 0;
        for (unsigned i = 0; i < batch; ++i)
        {
            const std::uint8_t* r = record(done + i);
            // Dead particles take no room: written moves on only for live ones, so the vertices
            // stay packed and match the index pattern from 0.
            if (ReadWord(r, NParticleLayout::kFlags) & SParticle::FLAG_DEAD)
                continue;
            const CVector position = ReadVector(r, NParticleLayout::kPosition);
            const CVector previous = ReadVector(r, NParticleLayout::kPreviousPosition);
            CVector velocity = ReadVector(r, NParticleLayout::kVelocity);
            // Blends from the previous position to the current one, then goes to view space. With
            // x from 10 to 20 and a weight of 0.25 the particle is drawn at 12.5.
            const CVector p = NParticleSystem::TimesMatrix(CVector(previous.x + (position.x - previous.x) * weight,
                                                                   previous.y + (position.y - previous.y) * weight,
                                                                   previous.z + (position.z - previous.z) * weight,
                                                                   previous.w + (position.w - previous.w) * weight),
                                                           view);
            if (normalise)
            {
                const float length = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y +
                                               velocity.z * velocity.z + velocity.w * velocity.w);
                // A particle at rest keeps its zero vector, which avoids a division by zero.
                if (length > 0)
                    velocity =
                        CVector(velocity.x / length, velocity.y / length, velocity.z / length, velocity.w / length);
            }
            const CVector d = NParticleSystem::TimesMatrix(velocity, view);
            const float age = ReadFloat(r, NParticleLayout::kAge) + ageOffset;
            // The corner number 0 to 3 follows the order of the corner offsets and texture corners
            // in CBillBoardShader's constants.
            for (int k = 0; k < 4; ++k)
                vertices[4 * written + k] = {{p.x, p.y, p.z}, {d.x, d.y, d.z}, age, float(k)};
            ++written;
        }
        m_vertices->Unlock();
        // A batch of dead particles only is skipped, since there would be no triangles to draw.
        if (written)
        {
            m_vertices->Select();
            device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4 * written, 0, 2 * written);
            triangles += 2 * written;
        }
        done += batch;
    }
    return triangles;
}
