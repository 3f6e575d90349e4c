#pragma once

#include "DynamicParticleAnimator.h"
#include "EffectContainer.h"
#include "ParticleRendererRecords.h"

#include <cstdint>

class CResrcDynIndexBuffer;
class CResrcDynVertexBuffer;

// Frames of a tiled texture: the number of frames and the texture's columns and rows of tiles.
struct SParticleAnimation
{
    std::uint32_t frames = 1;
    std::uint32_t tilesX = 1;
    std::uint32_t tilesY = 1;
};

// Draws the live particles as textured quads that the vertex program expands from one record per corner:
// facing the screen, following the velocity or keeping a set direction, growing or shrinking over the life and
// running through the frames of a tiled texture. Every billboard renderer shares one vertex and one index buffer.
class CBillBoardParticleRenderer : public CDynamicParticleAnimator
{
public:
    static constexpr const char* kTypeText = ".?AVCBillBoardParticleRenderer@@";
    enum : std::uint32_t
    {
        kOrientationMask = 0x3F,
        kUpVectorSpaceMask = 0x1C0,
        kDefaultRenderFlags = 0x101,
    };
    // A quad of 256 per batch: the index pattern and the vertex buffer hold that many.
    static constexpr unsigned kBatch = 256;
    static constexpr unsigned kStride = 56;
    static constexpr unsigned kLayout = 2;

    // "ParticleCount", "RenderFlags", "UpVector", "Dim" and "Animation", the effect container and a pool of its own.
    CBillBoardParticleRenderer(CXMLINode& element, CTransformationNode* parent);
    CBillBoardParticleRenderer(const char* name, const NGantrova::SCreateParticleRenderer& record);
    ~CBillBoardParticleRenderer() override;

    IBaseObject* Clone(ITransformationNode* parent, const char* name, std::uint32_t flags) const override;
    bool WhoAreYou(NGantrova::RTTI kind) const override;
    void Save(CXMLONode& element) const override;
    unsigned RenderParticles(const scratchvector<CBaseLight*>& lights, const SParticleTiming& timing) const override;
    unsigned RenderSortedParticles(const scratchvector<CBaseLight*>& lights, const SParticleTiming& timing,
                                   const SParticleSortEntry* entries, unsigned count) const override;
    // Pads the box by the bounding pad on every side, then as the base.
    void UpdateBounds(const CVector& boxMin, const CVector& boxMax) override;

    virtual const CVector& Extends() const { return m_extents; }
    // Also sets the bounding pad to the extents' length.
    virtual void Extends(const CVector& extents);
    virtual const CVector& QuadCenter() const { return m_centre; }
    virtual void QuadCenter(const CVector& centre) { m_centre = centre; }
    virtual const CVector& Scale() const { return m_scale; }
    virtual void Scale(const CVector& scale) { m_scale = scale; }
    virtual SParticleAnimation Animation() const { return {m_frames, m_tilesX, m_tilesY}; }
    virtual void Animation(const SParticleAnimation& animation);
    virtual void BlendOut(char mode) { m_blendOut = mode; }
    virtual char BlendOut() const { return m_blendOut; }
    // Index 0 only; INDEX_OUT_OF_RANGE for any other.
    virtual NGantrova::IEffectContainer* EffectContainer(unsigned index) const;
    virtual unsigned EffectContainerNumber() const { return 1; }
    virtual void Orientation(std::uint32_t bits);
    virtual std::uint32_t Orientation() const { return m_renderFlags & kOrientationMask; }
    virtual void Direction(const CVector& direction)
    {
        m_direction = CVector(direction.x, direction.y, direction.z, 0);
    }
    virtual const CVector& Direction() const { return m_direction; }
    virtual void UpVectorSpace(std::uint32_t bits);
    virtual std::uint32_t UpVectorSpace() const { return m_renderFlags & kUpVectorSpaceMask; }
    virtual void UpVector(const CVector& up) { m_up = up; }
    virtual const CVector& UpVector() const { return m_up; }

    std::uint32_t RenderFlags() const { return m_renderFlags; }
    void RenderFlags(std::uint32_t flags) { m_renderFlags = flags; }
    const CVector& BoundingPad() const { return m_pad; }
    const CEffectContainer& _EffectContainer() const { return m_container; }
    CEffectContainer& _EffectContainer() { return m_container; }
    CResrcDynVertexBuffer* VertexBuffer() const { return m_vertices; }
    CResrcDynIndexBuffer* IndexBuffer() const { return m_indices; }

protected:
    const char* _TypeText() const override { return kTypeText; }

private:
    CBillBoardParticleRenderer(const CBillBoardParticleRenderer& source, CTransformationNode* parent, const char* name);
    void ReadElement(CXMLINode& element);
    void MakePool(unsigned capacity, unsigned line);
    void CreateBuffers() const;
    // Draws the ring (entries null) or the sorted list, each pass; the primitives drawn.
    unsigned Draw(const SParticleTiming& timing, const SParticleSortEntry* entries, unsigned count,
                  float ageOffset) const;
    // Batches of at most 256 records: four vertices each for the live ones, one draw per batch that has any.
    template <class Record> unsigned DrawRun(Record record, unsigned count, float ageOffset, float weight) const;

    mutable CResrcDynVertexBuffer* m_vertices = nullptr;
    mutable CResrcDynIndexBuffer* m_indices = nullptr;
    mutable bool m_buffersCreated = false;
    char m_blendOut = 0;
    CVector m_direction{0, 0, 0, 0};
    CVector m_up{0, 0, 1, 0};
    std::uint32_t m_renderFlags = kDefaultRenderFlags;
    std::uint32_t m_frames = 1;
    std::uint32_t m_tilesX = 1;
    std::uint32_t m_tilesY = 1;
    CVector m_extents{1, 1, 0, 0};
    CVector m_centre{0, 0, 0, 0};
    CVector m_scale{1, 1, 0, 0};
    CVector m_pad{0, 0, 0, 0};
    CEffectContainer m_container;
};
