#pragma once

#include "DynamicParticleAnimator.h"
#include "EffectContainer.h"
#include "ParticleRendererRecords.h"

#include <string>

class CResrcDynVertexBuffer;
class CResrcDynamicTexture;

// Draws the live particles as point sprites sized by the device's point states and coloured from a one-row shade
// texture by their age. Every point-sprite renderer shares one vertex buffer; renderers of the same shade image
// share its texture.
class CPointSpriteRenderer : public CDynamicParticleAnimator
{
public:
    static constexpr const char* kTypeText = ".?AVCPointSpriteRenderer@@";
    static constexpr unsigned kBatch = 256;
    static constexpr unsigned kStride = 56;
    static constexpr unsigned kLayout = 2;
    static constexpr const char* kShadePrefix = "PointSpriteRenderer|";

    // "ParticleCount", "ShadeTexture" and "PointSpr", the effect container and a pool of its own.
    CPointSpriteRenderer(CXMLINode& element, CTransformationNode* parent);
    CPointSpriteRenderer(const char* name, const NGantrova::SCreateParticleRenderer& record);
    ~CPointSpriteRenderer() override;

    IBaseObject* Clone(ITransformationNode* parent, const char* name, std::uint32_t flags) const override;
    bool WhoAreYou(NGantrova::RTTI kind) const override;
    void Save(CXMLONode& element) const override;
    unsigned RenderParticles(const scratchvector<CBaseLight*>& lights, const SParticleTiming& timing) const override;
    unsigned RenderSortedParticles(const scratchvector<CBaseLight*>& lights, const SParticleTiming& timing,
                                   const SParticleSortEntry* entries, unsigned count) const override;

    virtual void Size(float size) { m_size = size; }
    virtual float Size() const { return m_size; }
    virtual void ScaleA(float a) { m_scaleA = a; }
    virtual float ScaleA() const { return m_scaleA; }
    virtual void ScaleB(float b) { m_scaleB = b; }
    virtual float ScaleB() const { return m_scaleB; }
    virtual void ScaleC(float c) { m_scaleC = c; }
    virtual float ScaleC() const { return m_scaleC; }
    virtual void ScaleMin(float minimum) { m_scaleMin = minimum; }
    virtual float ScaleMin() const { return m_scaleMin; }
    virtual void ScaleMax(float maximum) { m_scaleMax = maximum; }
    virtual float ScaleMax() const { return m_scaleMax; }
    // The one-row texture "PointSpriteRenderer|" + name, made from the first row of the image or shared with the
    // renderers that made it before.
    virtual void ShadeTexture(const char* name);
    // Index 0 only; INDEX_OUT_OF_RANGE for any other.
    virtual NGantrova::IEffectContainer* EffectContainer(unsigned index) const;
    virtual unsigned EffectContainerNumber() const { return 1; }

    CResrcDynamicTexture* _ShadeTexture() const { return m_shade; }
    const CEffectContainer& _EffectContainer() const { return m_container; }
    CEffectContainer& _EffectContainer() { return m_container; }
    CResrcDynVertexBuffer* VertexBuffer() const { return m_vertices; }

    // The shade entry of an age for a table of that many entries: nearest, ties to even, within the table.
    static unsigned ShadeIndex(unsigned entries, float age);

protected:
    const char* _TypeText() const override { return kTypeText; }

private:
    CPointSpriteRenderer(const CPointSpriteRenderer& source, CTransformationNode* parent, const char* name);
    void MakePool(unsigned capacity, unsigned line);
    unsigned Draw(const SParticleTiming& timing, const SParticleSortEntry* entries, unsigned count) const;
    template <class Record>
    unsigned DrawRun(Record record, unsigned count, float ageOffset, float weight, const std::uint32_t* shade,
                     unsigned entries) const;

    mutable CResrcDynVertexBuffer* m_vertices = nullptr;
    mutable bool m_buffersCreated = false;
    float m_size = 0.1f;
    float m_scaleA = 0.0f;
    float m_scaleB = 0.1f;
    float m_scaleC = 0.0f;
    float m_scaleMin = 1.0f;
    float m_scaleMax = 64.0f;
    CEffectContainer m_container;
    CResrcDynamicTexture* m_shade = nullptr;
};
