#pragma once

#include "3DObject.h"

class CResrcBaseMeshLOD;
class CResrcMesh;

// The plain drawn mesh: the level its detail factor picks, range by range with each range's effect, lit by the
// lights the renderer hands it; the whole level without effects in modifier passes; and a collision mesh made
// on demand, shared by the objects of one resource.
class CMesh : public C3DObject
{
public:
    static constexpr const char* kTypeText = ".?AVCMesh@@";

    CMesh(CTransformationNode* parent, const CResrcHandle& resource, const char* name);
    // A copy does not take over the current level.
    CMesh(const CMesh& source, CTransformationNode* parent, const char* name);
    CMesh(CXMLINode& element, CTransformationNode* parent);
    // A copied current level would be given back twice.
    CMesh(const CMesh&) = delete;
    CMesh& operator=(const CMesh&) = delete;
    // Gives the current level back.
    ~CMesh() override;

    IBaseObject* Clone(ITransformationNode* parent, const char* name, std::uint32_t flags) const override;
    bool WhoAreYou(NGantrova::RTTI kind) const override;
    using C3DObject::CollisionObject;
    // Builds it first when the object has none: the open "…col" user mesh of the resource, or one made from
    // the last level, welded and cut down to 100 faces.
    CResrcUserMesh* CollisionObject() const override;

    unsigned _Render(const SRenderModifier& modifier) const override;
    unsigned _Render(const scratchvector<CBaseLight*>& lights, CFloat detail) const override;

    virtual CResrcMesh* ResrcMesh() const;
    virtual CResrcBaseMeshLOD* CurrentLOD() const { return m_currentLOD; }

    // The level a factor picks of n: the nearest, ties to even; a factor outside 0 to 1 is clamped and one that
    // is not a number counts as 0.
    static unsigned _LODIndex(unsigned levels, float factor);

protected:
    const char* _TypeText() const override { return kTypeText; }
    // Acquires the level the detail factor picks before the previous one is given back, so an unchanged level
    // keeps its buffers.
    CResrcBaseMeshLOD* _ChooseLOD() const { return _ChooseLOD(m_detailFactor); }
    CResrcBaseMeshLOD* _ChooseLOD(float factor) const;
    // The whole level as one triangle list without effects, with the modifier's texture projection.
    static unsigned _RenderWhole(const SRenderModifier& modifier, const CResrcBaseMeshLOD* level);
    // Index buffer, stream 0 and the vertex format of the level.
    static void _BindLevel(const CResrcBaseMeshLOD& level);
    void _BuildCollisionMesh() const;

    mutable CResrcBaseMeshLOD* m_currentLOD = nullptr;
};
