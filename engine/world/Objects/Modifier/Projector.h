#pragma once

#include "BaseModifier.h"
#include "Frustum.h"
#include "TextureOp.h"

class CMatrix4x4;
class CResrcStaticTexture;

// Throws a texture onto the objects in its view volume like a slide projector: they are drawn once more with
// texture coordinates made from their camera-space positions, carried into the projector's image plane. It
// looks along its parent node's z axis.
class CProjector : public CBaseModifier
{
public:
    static constexpr const char* kTypeText = ".?AVCProjector@@";

    // Aspect ratio 1.0; the box reaches from the projector to the far plane.
    CProjector(const char* name, CTransformationNode* parent, const CFloat& viewDepth, const CFloat& fov);
    // The 3D object of the element with its "AABB" box, the "Frustum" child, the texture operation and the
    // texture named by "Texture"; a texture that cannot be had throws with the projector's name added, and
    // nothing of the projector stays.
    CProjector(CXMLINode& element, CTransformationNode* parent);
    // Gives its texture back.
    ~CProjector() override;
    // A plain copy would share the counted handle without its own reference.
    CProjector(const CProjector&) = delete;
    CProjector& operator=(const CProjector&) = delete;

    // The flags argument is not used: the clone has the source's flags, box, frustum and texture operation, and
    // no texture.
    IBaseObject* Clone(ITransformationNode* parent, const char* name, std::uint32_t flags) const override;
    // The world box, then the frustum's world planes.
    void Transform() override;
    bool WhoAreYou(NGantrova::RTTI kind) const override;
    // The 3D object, "Frustum", "TextureOp" and, with a texture, "Texture" relative to the textures' folder.
    void Save(CXMLONode& element) const override;
    // Draws each object whose box meets the frustum once more with the texture; nothing without one.
    unsigned Apply(unsigned count, CVisible3DObject* const* objects) override;

    // Field of view 1.0 and the given depth and aspect ratio; the box follows.
    virtual void SetFrustum(const CFloat& viewDepth, const CFloat& aspectRatio);
    virtual CFrustum* Frustum() { return &m_frustum; }
    // The texture resource of that name in place of the old one; one that cannot be had leaves the old one.
    virtual void SetTexture(const char* name);
    virtual CResrcStaticTexture* Texture() const { return m_texture; }
    virtual CTextureOp* TextureOp() { return &m_textureOp; }
    virtual const CTextureOp* TextureOp() const { return &m_textureOp; }

    // Camera space to the texture's image plane: the inverse view, the projector's view, its projection with
    // the half angle 0.5, the flip into texture rows and the move to the texture's centre.
    void _TextureMatrix(const CMatrix4x4& inverseView, CMatrix4x4& out) const;

protected:
    CProjector(const CProjector& source, CTransformationNode* parent, const char* name);
    const char* _TypeText() const override { return kTypeText; }

private:
    void FitBox();

    CFrustum m_frustum;
    CTextureOp m_textureOp;
    CResrcStaticTexture* m_texture = nullptr;
};
