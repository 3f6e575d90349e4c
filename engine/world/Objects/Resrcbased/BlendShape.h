#pragma once

#include "3DObject.h"

#include <cstdint>
#include <vector>

class CResrcBlendShape;
class CResrcBlendShapeLOD;

// A morphing mesh: its base mesh plus the weighted offsets of blend targets, rebuilt before every draw in
// blocks of 128 vertices. Each target has a weight for each element it can move: positions, normals, the two
// colours and the first texture coordinates. It can write its current shape as a plain mesh file.
class CBlendShape : public C3DObject
{
public:
    static constexpr const char* kTypeText = ".?AVCBlendShape@@";

    // The element selectors of the weights.
    enum : unsigned
    {
        ELEMENT_POSITION = 1,
        ELEMENT_NORMAL = 2,
        ELEMENT_DIFFUSE = 4,
        ELEMENT_SPECULAR = 8,
        ELEMENT_TEXTURE = 16,
        ELEMENT_ALL = 0x1F,
    };

    // A target whose weights all lie within this of 0 is passed over.
    static constexpr float kNegligible = 0.001f;

    struct STarget
    {
        float weights[5] = {0, 0, 0, 0, 0};
        std::uint8_t changed = 1;
        std::uint8_t active = 0;
    };

    CBlendShape(CTransformationNode* parent, const CResrcHandle& resource, const char* name);
    // The targets' weights are copied, padded or cut to the resource's targets; no level yet.
    CBlendShape(const CBlendShape& source, CTransformationNode* parent, const char* name);
    CBlendShape(CXMLINode& element, CTransformationNode* parent);
    // A copied level would be given back twice.
    CBlendShape(const CBlendShape&) = delete;
    CBlendShape& operator=(const CBlendShape&) = delete;
    ~CBlendShape() override;

    IBaseObject* Clone(ITransformationNode* parent, const char* name, std::uint32_t flags) const override;
    bool WhoAreYou(NGantrova::RTTI kind) const override;

    // Shadows and projections do not draw blend shapes.
    unsigned _Render(const SRenderModifier& modifier) const override;
    // Blends, then draws range i with container i; the detail is not used.
    unsigned _Render(const scratchvector<CBaseLight*>& lights, CFloat detail) const override;

    virtual unsigned TargetNumber() const;
    // A target at or past TargetNumber is refused with INDEX_OUT_OF_RANGE and nothing changes.
    virtual unsigned SetWeights(unsigned target, unsigned elements, float value);
    // 0 for anything but one selector.
    virtual float Weight(unsigned target, unsigned element) const;
    virtual void SetWeight(unsigned target, float value);
    // The position weight.
    virtual float Weight(unsigned target) const;
    virtual CResrcBlendShape* BlendData() const;
    virtual CResrcBlendShapeLOD* CurrentLOD() const { return m_currentLOD; }
    // Writes the blended shape as a plain mesh file, one level for each of the resource's, each the blended
    // first level.
    virtual void Snapshot(const char* path);

    const std::vector<STarget>& _Targets() const { return m_targets; }
    // Blends the level's base vertices into a destination of the level's format and size.
    void _Blend(const CResrcBlendShapeLOD& level, std::uint8_t* destination) const;

protected:
    const char* _TypeText() const override { return kTypeText; }

private:
    CResrcBlendShapeLOD* ChooseLOD() const;
    const STarget& TargetAt(unsigned target, unsigned line) const;

    mutable CResrcBlendShapeLOD* m_currentLOD = nullptr;
    std::uint32_t m_spare = 0;
    mutable std::vector<STarget> m_targets;
};
