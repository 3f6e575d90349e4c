#pragma once

#include "BaseModifier.h"
#include "ObjectLink.h"
#include "TextureOp.h"

class CResrcRenderTarget;
class CVisible3DObject;

// Gives one visible object, its target, a reflective look: each frame it renders the scene around the target
// into the faces of a cube map and draws the target once more with it, addressed by camera-space reflection
// vectors. Bits 3 to 8 of the flags choose the faces.
class CReflector : public CBaseModifier
{
public:
    static constexpr const char* kTypeText = ".?AVCReflector@@";
    enum : std::uint32_t
    {
        FACE_POSITIVE_X = 0x008,
        FACE_POSITIVE_Y = 0x010,
        FACE_POSITIVE_Z = 0x020,
        FACE_NEGATIVE_X = 0x040,
        FACE_NEGATIVE_Y = 0x080,
        FACE_NEGATIVE_Z = 0x100,
        FACE_MASK = 0x1F8,
    };

    // Under the target's parent at the target's centre; the cube map is the render texture named after the
    // reflector with ".cm", its edge the graphics device's dynamic texture size, so that the device's 16-bit
    // depth surface fits it.
    CReflector(const char* name, CVisible3DObject* target, const CVector& extent, std::uint32_t flags);
    // The 3D object of the element, the texture operation and the visible object under the parent that "Target"
    // names (OBJECT_NOT_FOUND without one); no cube map.
    CReflector(CXMLINode& element, CTransformationNode* parent);
    // Gives the cube map back.
    ~CReflector() override;
    // A plain copy would share the counted handle without its own reference.
    CReflector(const CReflector&) = delete;
    CReflector& operator=(const CReflector&) = delete;

    // The flags argument is not used. The clone shares the source's cube map and looks its target up by name
    // under the new parent.
    IBaseObject* Clone(ITransformationNode* parent, const char* name, std::uint32_t flags) const override;
    // The world box moves to the target's world centre.
    void Transform() override;
    bool WhoAreYou(NGantrova::RTTI kind) const override;
    // The 3D object and, with a target, "Target" and "TextureOp".
    void Save(CXMLONode& element) const override;
    // For the target among the objects: renders the cube map and draws the target once more with it.
    unsigned Apply(unsigned count, CVisible3DObject* const* objects) override;

    // The face bits of the flags become the mask's; the other bits stay.
    virtual void SetFaces(unsigned mask);
    virtual CTextureOp* TextureOp() { return &m_textureOp; }
    virtual const CTextureOp* TextureOp() const { return &m_textureOp; }

    CResrcRenderTarget* _CubeMap() const { return m_cubeMap; }
    CVisible3DObject* _Target() const { return m_target; }
    // The scene around the reflector into the cube map's faces whose bits are set and which the frame's camera
    // does not look into, through a camera of its own under the world root. What it changes of the device and
    // the renderer is put back, and the camera taken away, also when the scene throws.
    void _RenderCubeMap();

protected:
    CReflector(const CReflector& source, CTransformationNode* parent, const char* name);
    const char* _TypeText() const override { return kTypeText; }

private:
    CResrcRenderTarget* m_cubeMap = nullptr;
    CTextureOp m_textureOp;
    // Cleared when the target ends: the reflector then does nothing.
    CObjectLink<CVisible3DObject> m_target;
    // Set while the cube map is rendered: the scene drawn then reaches this reflector again.
    bool m_rendering = false;
};
