#pragma once

#include "3DObject.h"

#include <vector>

class CResrcBaseMeshLOD;
class CResrcSkinnedMesh;
class CTransformationNode;

// A mesh whose vertices follow bones, transformation nodes of the scene found by name from the parent of the
// object's parent node. The blending runs on the device in one shared vertex program, fragment by fragment with
// a palette of at most twelve bones each, lit by up to four directional lights; the box is the union of the
// bones' boxes.
class CSkinnedMesh : public C3DObject
{
public:
    static constexpr const char* kTypeText = ".?AVCSkinnedMesh@@";

    CSkinnedMesh(CTransformationNode* parent, const CResrcHandle& resource, const char* name);
    // Looks its bones up itself.
    CSkinnedMesh(const CSkinnedMesh& source, CTransformationNode* parent, const char* name);
    CSkinnedMesh(CXMLINode& element, CTransformationNode* parent);
    ~CSkinnedMesh() override;

    IBaseObject* Clone(ITransformationNode* parent, const char* name, std::uint32_t flags) const override;
    bool WhoAreYou(NGantrova::RTTI kind) const override;
    // The bones are looked up again below the new grandparent.
    void RelinkObject(ITransformationNode* newParent) override;
    // Looks the bones up while they are not all found (OBJECT_NOT_FOUND for one that is missing, the object then
    // left undrawn), then makes the world box from the bones' boxes.
    void Transform() override;

    // Both draw nothing until every bone was found; the modifier draw comes out white.
    unsigned _Render(const SRenderModifier& modifier) const override;
    unsigned _Render(const scratchvector<CBaseLight*>& lights, CFloat detail) const override;

    CResrcSkinnedMesh* ResrcSkinnedMesh() const;
    CTransformationNode* _Bone(unsigned index) const { return m_bones[index]; }
    bool _BonesResolved() const { return (m_flags & FLAG_BONES_RESOLVED) != 0; }

    // The shared skinning program, made and deleted with the device's shaders; 0 while there is none.
    static void InitVertexShader();
    static void KillVertexShader();
    static DWORD _VertexShader() { return s_vertexShader; }
    // The program's text, vertex shader 1.1.
    static const char* _ProgramText();

    static constexpr std::uint32_t FLAG_BONES_RESOLVED = NGantrova::OBJECT_BONES_RESOLVED;

protected:
    const char* _TypeText() const override { return kTypeText; }

private:
    class CSkinning;

    void ResolveBones();
    // Uploads slot by slot the first three rows of the transposed skin matrices of the fragment's bones.
    void UploadPalette(const float* skins, unsigned fragment) const;
    static void UploadLights(const scratchvector<CBaseLight*>& lights);

    mutable CResrcBaseMeshLOD* m_currentLOD = nullptr;
    std::vector<CTransformationNode*> m_bones;

    static DWORD s_vertexShader;
};
