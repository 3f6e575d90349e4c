#pragma once

#include "Base64.h"
#include "BaseParticleAnimator.h"
#include "EffectContainer.h"
#include "ParticleRendererRecords.h"

#include <cstdint>
#include <string>

class CResrcDynIndexBuffer;
class CResrcDynVertexBuffer;

// Draws the records of a named pool where they are, as quads or triangles about each position that face the
// screen, the viewer or another scene object, lit at their corners by up to four of the scene's lights.
// Nothing is emitted, aged or moved. Renderers of one shape share one vertex buffer; the quads share the
// billboards' index buffer.
class CStaticParticleRenderer : public CBaseParticleAnimator
{
public:
    static constexpr const char* kTypeText = ".?AVCStaticParticleRenderer@@";
    enum EShape : std::uint32_t
    {
        SHAPE_QUAD = 0,
        SHAPE_TRIANGLE = 1,
    };
    enum ELookAt : std::uint32_t
    {
        LOOKAT_NONE = 0,
        LOOKAT_VIEWER = 1,
        LOOKAT_OBJECT = 2,
    };
    static constexpr unsigned kBatch = 256;

    // The effect container, "PoolResrc", "ShapeType", "LookAt" and "Dim"; the pool is shared with its other users.
    CStaticParticleRenderer(CXMLINode& element, CTransformationNode* parent);
    CStaticParticleRenderer(const char* name, const NGantrova::SCreateStaticParticleRenderer& record);
    ~CStaticParticleRenderer() override;

    IBaseObject* Clone(ITransformationNode* parent, const char* name, std::uint32_t flags) const override;
    bool WhoAreYou(NGantrova::RTTI kind) const override;
    void Save(CXMLONode& element) const override;
    // The records are the pool's; none is ever added.
    std::uint8_t* AddParticle(const SParticleSpawn&) override { return nullptr; }
    // The first (live count x fill limit) / 65536 records.
    unsigned RenderParticles(const scratchvector<CBaseLight*>& lights, const SParticleTiming& timing) const override;
    // Every record of the list.
    unsigned RenderSortedParticles(const scratchvector<CBaseLight*>& lights, const SParticleTiming& timing,
                                   const SParticleSortEntry* entries, unsigned count) const override;
    void ProcessBatch(SParticleBatch&) override {}

    virtual const CVector& Extend() const { return m_extend; }
    // Also bounds the object anew.
    virtual void Extend(const CVector& extend);
    virtual const CVector& QuadCenter() const { return m_centre; }
    virtual void QuadCenter(const CVector& centre);
    virtual std::uint32_t LookAtMode() const { return m_lookAtMode; }
    // With a name, the object the world finds under that path from the root, or none.
    virtual void LookAt(std::uint32_t mode, const char* name);
    // Index 0 only; INDEX_OUT_OF_RANGE for any other.
    virtual NGantrova::IEffectContainer* EffectContainer(unsigned index) const;
    virtual unsigned EffectContainerNumber() const { return 1; }

    std::uint32_t Shape() const { return m_shape; }
    // The object looked at while the world still holds it under the name it was found by.
    CBaseObject* LookAtObject() const;
    const std::string& LookAtName() const { return m_lookAtName; }
    const CEffectContainer& _EffectContainer() const { return m_container; }
    CEffectContainer& _EffectContainer() { return m_container; }
    CResrcDynVertexBuffer* VertexBuffer() const { return m_vertices; }
    CResrcDynIndexBuffer* IndexBuffer() const { return m_indices; }

    // The open pool of the name, of type 201 before 202, else the archive's PDA file of that name, with one
    // reference for the caller; RESRC_NOT_FOUND when there is neither.
    static CResrcBaseParticlePool* FindPool(const char* name);

protected:
    const char* _TypeText() const override { return kTypeText; }

private:
    CStaticParticleRenderer(const CStaticParticleRenderer& source, CTransformationNode* parent, const char* name);
    void ReadElement(CXMLINode& element);
    void TakePool(const char* name);
    // The pool's box, widened on every side by the lengths of the centre and the extend.
    void Bound();
    void CreateBuffers() const;
    unsigned Draw(const scratchvector<CBaseLight*>& lights, const SParticleSortEntry* entries, unsigned count) const;

    CVector m_extend{1, 1, 0, 0};
    CVector m_centre{0, 0, 0, 0};
    CEffectContainer m_container;
    mutable CResrcDynVertexBuffer* m_vertices = nullptr;
    mutable CResrcDynIndexBuffer* m_indices = nullptr;
    std::uint32_t m_shape = SHAPE_QUAD;
    mutable bool m_buffersCreated = false;
    CBaseObject* m_lookAt = nullptr;
    // The found object's own name, by which the world's registry tells whether it is still there.
    CBase64 m_lookAtKey;
    std::string m_lookAtName;
    std::uint32_t m_lookAtMode = LOOKAT_NONE;
};
