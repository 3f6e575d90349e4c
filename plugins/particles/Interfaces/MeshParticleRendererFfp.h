#pragma once

#include "EffectContainer.h"
#include "ParticleRendererRecords.h"
#include "RotatingParticleAnimator.h"

#include <cstdint>
#include <string>
#include <vector>

class CResrcCompiledMesh;

// Draws every live particle of a spinning system as one of a set of small meshes (debris), through the
// fixed-function pipeline: one draw a particle, placed by its interpolated position and orientation. The meshes
// are merged into one compiled mesh of the renderer's own, one attribute range a fragment, and the particles
// take the fragments in turn as they are added.
class CMeshParticleRendererFfp : public CRotatingParticleAnimator
{
public:
    static constexpr const char* kTypeText = ".?AVCMeshParticleRendererFfp@@";
    static constexpr unsigned kStride = 108;
    static constexpr unsigned kLayout = 3;
    // Where a record keeps its fragment: the word after the layout's fields.
    static constexpr unsigned kFragmentOffset = 104;
    static constexpr unsigned kMaxFragments = 17;
    static constexpr std::uint32_t kVertexFormat = 0x112;
    static constexpr unsigned kVertexSize = 36;

    // The effect container, "ParticleCount" and the names of "MeshFragments".
    CMeshParticleRendererFfp(CXMLINode& element, CTransformationNode* parent);
    // An empty effect container.
    CMeshParticleRendererFfp(const char* name, const NGantrova::SCreateMeshParticleRenderer& record);
    ~CMeshParticleRendererFfp() override;

    bool WhoAreYou(NGantrova::RTTI kind) const override;
    void Save(CXMLONode& element) const override;
    // Also the next fragment, in turn over the compiled mesh's ranges.
    std::uint8_t* AddParticle(const SParticleSpawn& spawn) override;
    // The first (live count x fill limit) / 65536 particles of the ring.
    unsigned RenderParticles(const scratchvector<CBaseLight*>& lights, const SParticleTiming& timing) const override;
    unsigned RenderSortedParticles(const scratchvector<CBaseLight*>& lights, const SParticleTiming& timing,
                                   const SParticleSortEntry* entries, unsigned count) const override;

    // Index 0 only; INDEX_OUT_OF_RANGE for any other.
    virtual NGantrova::IEffectContainer* EffectContainer(unsigned index) const;
    virtual unsigned EffectContainerNumber() const { return 1; }

    CResrcCompiledMesh* CompiledMesh() const { return m_mesh; }
    const std::vector<std::string>& MeshNames() const { return m_meshNames; }
    std::uint32_t NextFragment() const { return m_nextFragment; }
    const CEffectContainer& _EffectContainer() const { return m_container; }
    CEffectContainer& _EffectContainer() { return m_container; }

protected:
    const char* _TypeText() const override { return kTypeText; }

private:
    void Build(unsigned capacity, unsigned line);
    void LoadMeshes();
    // The ranges the particles can take: none without a compiled mesh.
    unsigned FragmentCount() const;
    // Each pass draws the records the function gives; the triangles drawn.
    template <class Record>
    unsigned Draw(const scratchvector<CBaseLight*>& lights, const SParticleTiming& timing, Record record,
                  unsigned count) const;
    unsigned DrawParticle(IDirect3DDevice8* device, const std::uint8_t* record, float w) const;

    CEffectContainer m_container;
    CResrcCompiledMesh* m_mesh = nullptr;
    std::uint32_t m_nextFragment = 0;
    std::vector<std::string> m_meshNames;
};
