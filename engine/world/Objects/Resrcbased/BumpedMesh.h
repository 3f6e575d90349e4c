#pragma once

#include "Mesh.h"

// A mesh lit per pixel by the dot-product-3 method: its effect's passes are named by kind and light ('D'
// diffuse, 'S' specular, 'T' ambient, 'F' fixed function; then a light number, 'N' for the next lights, 'O',
// '0' or 'A'), and the bump passes draw through shared vertex programs that carry the light vector into each
// vertex's tangent space. Shadows and projections do not draw it.
class CBumpedMesh : public CMesh
{
public:
    static constexpr const char* kTypeText = ".?AVCBumpedMesh@@";

    enum EShader
    {
        SHADER_DIRECTIONAL,
        SHADER_DIRECTIONAL_SPECULAR,
        SHADER_POINT,
        SHADER_POINT_SPECULAR,
        SHADER_DECAL,
        SHADER_FIXED_FUNCTION,
        SHADER_COUNT
    };

    CBumpedMesh(CTransformationNode* parent, const CResrcHandle& resource, const char* name);
    CBumpedMesh(const CBumpedMesh& source, CTransformationNode* parent, const char* name);
    CBumpedMesh(CXMLINode& element, CTransformationNode* parent);
    ~CBumpedMesh() override;

    IBaseObject* Clone(ITransformationNode* parent, const char* name, std::uint32_t flags) const override;
    bool WhoAreYou(NGantrova::RTTI kind) const override;

    unsigned _Render(const SRenderModifier& modifier) const override;
    unsigned _Render(const scratchvector<CBaseLight*>& lights, CFloat detail) const override;

    // The six shared shaders, for software processing below vertex shaders 1.1; one the device refuses stays 0.
    static void InitVertexShaders();
    static void KillVertexShaders();
    static DWORD _VertexShader(unsigned index) { return s_shaders[index]; }
    // The text of one of the five programs, vertex shader 1.0.
    static const char* _ProgramText(unsigned index);

protected:
    const char* _TypeText() const override { return kTypeText; }

private:
    class CPassRecord;

    static DWORD s_shaders[SHADER_COUNT];
};
