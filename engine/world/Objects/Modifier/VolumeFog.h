#pragma once

#include "BaseModifier.h"

class CResrcStaticTexture;

// A box of the scene marked for fog. It takes part in the scene, in files and in the box gathering like every
// modifier; its pass draws nothing.
class CVolumeFog : public CBaseModifier
{
public:
    static constexpr const char* kTypeText = ".?AVCVolumeFog@@";

    // Flags 0, the centre (0, 0, 0, 1) and an empty box.
    CVolumeFog(const char* name, CTransformationNode* parent);
    // The 3D object of the element with flags 0 and its "AABB" child.
    CVolumeFog(CXMLINode& element, CTransformationNode* parent);
    // Gives its texture back.
    ~CVolumeFog() override;
    // A plain copy would share the counted handle without its own reference.
    CVolumeFog(const CVolumeFog&) = delete;
    CVolumeFog& operator=(const CVolumeFog&) = delete;

    // The flags argument is not used: the clone has the source's flags, and no texture.
    IBaseObject* Clone(ITransformationNode* parent, const char* name, std::uint32_t flags) const override;
    // Draws nothing and returns 0; with a texture it sets stage 0 up for it and at once takes it down again.
    unsigned Apply(unsigned count, CVisible3DObject* const* objects) override;

    CResrcStaticTexture* Texture() const { return m_texture; }

protected:
    CVolumeFog(const CVolumeFog& source, CTransformationNode* parent, const char* name);
    const char* _TypeText() const override { return kTypeText; }

private:
    CResrcStaticTexture* m_texture = nullptr;
};
