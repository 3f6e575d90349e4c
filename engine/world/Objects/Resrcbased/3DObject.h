#pragma once

#include "AttributeRange.h"
#include "DXAPDirect3DX.h"
#include "EffectContainer.h"
#include "IResrc3DObject.h"
#include "Resrc3DObject.h"
#include "ResrcButtler.h"
#include "Visible3DObject.h"

#include <vector>

// A drawn object whose geometry is a shared 3D object resource, with a container of its own per effect slot of
// the resource: two objects of one resource share the mesh but may look different.
class C3DObject : public CVisible3DObject
{
public:
    using CResrcHandle = CResrcButtler<CResrc3DObject, CResrc3DObject::kTypeId, 0>;

    // The visible object's copy (in no list, counted once); shares the resource and every container's effect
    // and textures, and keeps the detail factor.
    C3DObject(const C3DObject& source);
    // Gives back what it held only after taking the source's, so a self-assignment keeps everything.
    C3DObject& operator=(const C3DObject& source);
    // Gives back every container's textures and effect, then the resource.
    ~C3DObject() override;

    bool WhoAreYou(NGantrova::RTTI kind) const override;
    // The visible object, "Resrc3DO" and one "EffectContainer" child per effect slot.
    void Save(CXMLONode& element) const override;

    // An index at or past the containers throws std::out_of_range.
    virtual NGantrova::IEffectContainer* EffectContainer(unsigned index) const;
    virtual unsigned EffectContainerNumber() const { return _EffectContainerNumber(); }
    virtual NGantrova::IResrc3DObject* Resrc3DObject() const { return m_resource.Get(); }

    // No range check.
    CEffectContainer* _EffectContainer(unsigned index) const
    {
        return const_cast<CEffectContainer*>(&m_containers[index]);
    }
    unsigned _EffectContainerNumber() const { return static_cast<unsigned>(m_containers.size()); }
    CResrc3DObject* _Resrc3DObject() const { return m_resource.Get(); }
    // The factor that picks the level of detail, 0 to 1.
    float _DetailFactor() const { return m_detailFactor; }
    void _DetailFactor(float factor) { m_detailFactor = factor; }

    // The container's material and textures on the device; the technique its effect's animator chose.
    static CDXAutoPtrD3DXTechnique _SetEffect(const CEffectContainer& container);
    // Every pass of the technique over the range from the bound buffers; the faces drawn.
    static unsigned _RenderRange(const SAttributeRange& range, const CDXAutoPtrD3DXTechnique& technique);
    static unsigned _RenderEffect(const SAttributeRange& range, const CEffectContainer& container);

protected:
    // The resource's name unless one is given, its box, flags 0, one default container per slot.
    C3DObject(CTransformationNode* parent, const CResrcHandle& resource, const char* name);
    // Shares the resource and every container's effect and textures; the detail factor starts at 0.
    C3DObject(const C3DObject& source, CTransformationNode* parent, const char* name);
    // "Resrc3DO" and the "EffectContainer" children in order, one per slot; an element with fewer is refused
    // with INVALID_FILE.
    C3DObject(CXMLINode& element, CTransformationNode* parent);

    // Solid unless one container's effect draws with a technique whose fourth character is '_'; pings every
    // container, so a slot without an effect throws.
    void _UpdateEffect() const;

    CResrcHandle m_resource;
    std::vector<CEffectContainer> m_containers;
    float m_detailFactor = 0.0f;
};
