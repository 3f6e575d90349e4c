#pragma once

#include "3DObject.h"
#include "ResrcDynIndexBuffer.h"

class CResrcBspMesh;
class CResrcBspMeshLOD;

// A mesh whose triangles sit in a BSP tree and are drawn back to front as the camera sees them, so blended
// surfaces need no sorting: each frame the tree is walked from the camera's side of every plane, the leaves'
// triangles go into one index buffer that every BSP mesh shares, batched by effect container.
class CBspMesh : public C3DObject
{
public:
    static constexpr const char* kTypeText = ".?AVCBspMesh@@";
    using CIndexHandle = CResrcButtler<CResrcDynIndexBuffer, CResrcDynIndexBuffer::kTypeId, 0>;
    // The shared buffer's triangles.
    static constexpr unsigned kBufferTriangles = 1024;

    CBspMesh(CTransformationNode* parent, const CResrcHandle& resource, const char* name);
    CBspMesh(const CBspMesh& source, CTransformationNode* parent, const char* name);
    CBspMesh(CXMLINode& element, CTransformationNode* parent);
    // A copied level would be given back twice.
    CBspMesh(const CBspMesh&) = delete;
    CBspMesh& operator=(const CBspMesh&) = delete;
    // Gives its use of the level back.
    ~CBspMesh() override;

    bool WhoAreYou(NGantrova::RTTI kind) const override;

    // Shadows and projections do not draw BSP meshes.
    unsigned _Render(const SRenderModifier& modifier) const override;
    // The effects shade; the lights and the detail are not used. The triangles submitted.
    unsigned _Render(const scratchvector<CBaseLight*>& lights, CFloat detail) const override;

    virtual CResrcBspMesh* ResrcBspMesh() const;
    virtual CResrcBspMeshLOD* CurrentLOD() const { return m_currentLOD; }
    CResrcDynIndexBuffer* _IndexBuffer() const { return m_indexBuffer.Get(); }

protected:
    const char* _TypeText() const override { return kTypeText; }

private:
    void TakeIndexBuffer();
    CResrcBspMeshLOD* ChooseLOD() const;

    mutable CResrcBspMeshLOD* m_currentLOD = nullptr;
    CIndexHandle m_indexBuffer;
};
