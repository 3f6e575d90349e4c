#pragma once

#include "BaseShadow.h"
#include "Matrix4x4.h"

// Flattens every shadow-casting object inside its box onto one plane along each light and draws it there once
// more, darkening what it covers. The stencil buffer keeps a pixel from being darkened twice in a frame.
class CPlanarShadow : public CBaseShadow
{
public:
    static constexpr const char* kTypeText = ".?AVCPlanarShadow@@";

    // The plane and the casters start empty.
    CPlanarShadow(const char* name, CTransformationNode* parent, const CVector& center, const CVector& extent);
    // The plane is not kept in files: the program sets it.
    CPlanarShadow(CXMLINode& element, CTransformationNode* parent);
    ~CPlanarShadow() override;

    // A copy with the source's plane and no casters; the flags argument is not used.
    IBaseObject* Clone(ITransformationNode* parent, const char* name, std::uint32_t flags) const override;
    bool WhoAreYou(NGantrova::RTTI kind) const override;
    // Works on its own casters; the arguments are not used.
    unsigned Apply(unsigned count, CVisible3DObject* const* objects) override;
    // The casters anew: the objects whose boxes meet the shadow's box and that cast shadows, in the order found.
    void Update(const CVisible3DObject* object) override;

    // Points with a·x + b·y + c·z + d = 0 in world space; the normal (a, b, c) faces the lights, or the flattened
    // casters come out with a negative w and are clipped.
    void Plane(const CVector& plane) { m_plane = plane; }
    const CVector& Plane() const { return m_plane; }
    // A caster that ends stays as an empty entry until the next Update.
    const std::vector<CObjectLink<CVisible3DObject>>& _Casters() const { return m_casters; }

    // The projection along the light (w taken as 0, so every light is at infinity) onto the plane, for points
    // as rows.
    static void _ShadowMatrix(const CVector& plane, const CVector& light, CMatrix4x4& out);

protected:
    CPlanarShadow(const CPlanarShadow& source, CTransformationNode* parent, const char* name);
    const char* _TypeText() const override { return kTypeText; }

private:
    CVector m_plane = CVector(0, 0, 0, 0);
    std::vector<CObjectLink<CVisible3DObject>> m_casters;
};
