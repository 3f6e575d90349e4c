#pragma once

#include "BaseShadow.h"
#include "Matrix4x4.h"

#include <vector>

// Renders each caster seen from each light as a grey silhouette into a small texture, softens it with jittered
// copies, and draws the frame's receivers once more with that map projected onto them.
class CSoftShadow : public CBaseShadow
{
public:
    static constexpr const char* kTypeText = ".?AVCSoftShadow@@";
    // The vertex format of the softening quad: a screen position and one texture pair per sample.
    static constexpr DWORD kSofteningFormat = D3DFVF_XYZRHW | D3DFVF_TEX8;
    static constexpr UINT kSofteningStride = 80;

    CSoftShadow(const char* name, CTransformationNode* parent, const CVector& center, const CVector& extent);
    CSoftShadow(CXMLINode& element, CTransformationNode* parent);
    ~CSoftShadow() override;

    // A copy with the source's lights and no casters; the flags argument is not used.
    IBaseObject* Clone(ITransformationNode* parent, const char* name, std::uint32_t flags) const override;
    bool WhoAreYou(NGantrova::RTTI kind) const override;
    // Darkens the objects given, but each caster's own object in its pass, where they receive shadows.
    unsigned Apply(unsigned count, CVisible3DObject* const* objects) override;
    // The casters anew, found as the planar shadow finds them.
    void Update(const CVisible3DObject* object) override;

    // A caster that ends stays as an empty entry until the next Update.
    const std::vector<CObjectLink<CVisible3DObject>>& _Casters() const { return m_casters; }

    // What one of that many samples takes off a shadowed pixel, of 255, for the texture factor that the map's
    // complement makes the sample's grey: the samples together keep intensity/255 of the pixel.
    static unsigned _SampleDarkening(unsigned intensity, unsigned samples);
    // The sample count Apply spreads the darkening over: the offset table holds rows for 1, 2, 4 and 8 samples
    // only, so a count in between takes the next lower one.
    static unsigned _SampleCount(unsigned antialiasing);
    // The textures the softening combines in one pass: a device that takes 3 or 5 to 7 halves its sample
    // groups unevenly, so it takes the next lower power of two.
    static unsigned _SoftenStages(unsigned simultaneousTextures);

    // The light's view of the caster, its projection, and the texture projection from camera space into the
    // map; the result is the receivers' texture-transform flags.
    static std::uint32_t _LightProjection(const CBaseLight& light, const CVisible3DObject& caster,
                                          const CMatrix4x4& inverseView, CMatrix4x4& view, CMatrix4x4& projection,
                                          CMatrix4x4& texture);

protected:
    CSoftShadow(const CSoftShadow& source, CTransformationNode* parent, const char* name);
    const char* _TypeText() const override { return kTypeText; }

private:
    // Spreads texture A over texture B with the n samples' offsets; the map the receivers take.
    IDirect3DTexture8* Soften(unsigned samples, IDirect3DTexture8* mapA, IDirect3DTexture8* mapB) const;

    std::vector<CObjectLink<CVisible3DObject>> m_casters;
};
