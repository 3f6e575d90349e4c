#pragma once

#include "BaseShadow.h"
#include "Float.h"
#include "Matrix4x4.h"

#include <cstdint>
#include <string>
#include <vector>

class CResrcUserMesh;

// The stencil-volume shadow: the silhouette of each registered caster's shadow mesh, as seen along each light,
// is pulled out into quads; front faces count up and back faces down in the stencil buffer, and the receivers'
// boxes then darken every pixel left inside a volume.
class CShadowVolume : public CBaseShadow
{
public:
    static constexpr const char* kTypeText = ".?AVCShadowVolume@@";
    static constexpr float kDefaultLength = 50.0f;

    // One registered caster. The entry holds one reference to the mesh; the caster is not owned, and one that
    // ends leaves an entry that casts nothing.
    struct SCaster
    {
        CResrcUserMesh* mesh;
        CObjectLink<const CVisible3DObject> caster;
        std::uint32_t reserved;
    };

    // One light and caster of an Apply: the counts reached after it, the matrix it is drawn with and where the
    // next one writes into the locked buffers.
    struct SBatch
    {
        std::int32_t vertexCount;
        std::int32_t indexCount;
        CMatrix4x4 world;
        std::uint8_t* vertexWrite;
        std::uint16_t* indexWrite;
    };

    // No casters, extrusion length 50.
    CShadowVolume(const char* name, CTransformationNode* parent, const CVector& center, const CVector& extent);
    // Files keep no length: a volume read from a scene extrudes by 0 until the program gives it one.
    CShadowVolume(CXMLINode& element, CTransformationNode* parent);
    // Gives back the mesh of every entry.
    ~CShadowVolume() override;
    CShadowVolume(const CShadowVolume&) = delete;
    CShadowVolume& operator=(const CShadowVolume&) = delete;

    // A copy with the source's lights and length and no casters; the flags argument is not used.
    IBaseObject* Clone(ITransformationNode* parent, const char* name, std::uint32_t flags) const override;
    bool WhoAreYou(NGantrova::RTTI kind) const override;
    // Draws the volumes of every light and caster and darkens the objects given that receive shadows; returns
    // the triangles drawn, the volumes' counted twice.
    unsigned Apply(unsigned count, CVisible3DObject* const* objects) override;
    // Registers the caster with the shadow mesh named by its own and its ancestors' names up to the world root;
    // a caster registered twice is extruded twice. None is ever removed.
    void Update(const CVisible3DObject* caster) override;
    // Does nothing: a volume keeps its casters until it ends.
    virtual void Ignore(const CVisible3DObject* object);
    // In the caster's local units, along the light.
    virtual void ExtrusionLength(CFloat length) { m_length = length; }
    virtual CFloat ExtrusionLength() const { return m_length; }

    const std::vector<SCaster>& _Casters() const { return m_casters; }
    // The batch records of the last Apply that drew, for inspection.
    const std::vector<SBatch>& _LastBatches() const { return m_lastBatches; }
    // The name of the caster's shadow mesh: its name and its ancestors' up to the world root, without separators.
    static std::string _ShadowMeshKey(const CVisible3DObject& caster);

protected:
    CShadowVolume(const CShadowVolume& source, CTransformationNode* parent, const char* name);
    const char* _TypeText() const override { return kTypeText; }

private:
    // Adds the extruded silhouette of the mesh to the running record when it fits in the room left; false, and
    // nothing written, when it could overflow.
    static bool Extrude(CResrcUserMesh& mesh, const float* extrusion, SBatch& running, unsigned vertexRoom,
                        unsigned indexRoom);

    std::vector<SCaster> m_casters;
    CFloat m_length = kDefaultLength;
    std::vector<SBatch> m_lastBatches;
};
