#pragma once

#include "EffectContainer.h"
#include "MergedObjectDesc.h"
#include "ResrcButtler.h"
#include "ResrcCompiledMesh.h"
#include "Visible3DObject.h"

#include <cstdint>
#include <memory>
#include <vector>

class CMatrix4x4;
class CMesh;
class ITransformationNode;

// Many static meshes baked into one compiled mesh: one stream set-up and one draw per distinct effect container
// instead of one object per mesh. Meshes are added one by one or from a node, then compiled; until then the
// object draws nothing.
class CMergedObject : public CVisible3DObject
{
public:
    static constexpr const char* kTypeText = ".?AVCMergedObject@@";
    using CCompiledHandle = CResrcButtler<CResrcCompiledMesh, CResrcCompiledMesh::kTypeId, 0>;

    // The compiled mesh is the one named after the object with "_CMergedObject": merged objects of one name
    // share it.
    CMergedObject(const char* name, const NGantrova::SMergedObjectDesc* desc);
    // Shares the compiled mesh and the containers' resources; no sort attributes of the source.
    CMergedObject(const CMergedObject& source);
    CMergedObject& operator=(const CMergedObject& source);
    // Shares the compiled mesh and the collision mesh; starts without containers, so it draws nothing with
    // lights until meshes are added and compiled again.
    CMergedObject(const CMergedObject& source, CTransformationNode* parent, const char* name);
    ~CMergedObject() override;

    bool WhoAreYou(NGantrova::RTTI kind) const override;

    unsigned _Render(const SRenderModifier& modifier) const override;
    unsigned _Render(const scratchvector<CBaseLight*>& lights, CFloat detail) const override;

    // The meshes under the node (not placed by the node itself), those of nested nodes too when recursive, each
    // only when its name matches one of the filter's patterns (every mesh without a filter).
    virtual void AddNode(const ITransformationNode* node, bool recursive, const char* filter);
    // Anything but a mesh is refused with INVALID_OPERATION.
    virtual void AddMesh(const IBaseObject* object, const CMatrix4x4& transform);
    virtual void AddMesh(const IBaseObject* object);
    // Builds the geometry and takes its box.
    virtual void Compile();
    virtual void Clear();
    virtual unsigned MeshCount() const;
    virtual CResrcCompiledMesh* ResrcCompiledMesh() const { return m_compiled.Get(); }

    unsigned _EffectContainerNumber() const { return static_cast<unsigned>(m_containers.size()); }
    const CEffectContainer& _EffectContainer(unsigned i) const { return m_containers[i]; }

protected:
    const char* _TypeText() const override { return kTypeText; }
    void _UpdateEffect() const;

private:
    void CreateMergedMesh();
    void AddNodeObjects(const CTransformationNode& node, const CMatrix4x4& transform,
                        const NGantrova::SRecDat& record);
    void AddMesh(const CMesh& mesh, const CMatrix4x4& transform, const NGantrova::SRecDat& record);
    void BindCompiled() const;

    std::vector<std::unique_ptr<std::uint32_t[]>> m_sortAttributes;
    std::uint32_t m_fvf = 0;
    std::vector<CEffectContainer> m_containers;
    CCompiledHandle m_compiled;
};

// True when one of the '|'-separated patterns matches the name through the table; empty patterns match nothing.
bool MergedNameMatches(const char* filter, const char* name, const CCaseTable& table);
