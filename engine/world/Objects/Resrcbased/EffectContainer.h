#pragma once

#include "IEffectContainer.h"
#include "d3d8.h"

#include <vector>

class CResrcEffect;
class CXMLINode;
class CXMLONode;

// An effect with its material and textures, shared through the resources' counts: a copy shares the effect and
// every texture.
class CEffectContainer : public NGantrova::IEffectContainer
{
public:
    // No effect, no textures, all of the material zero but the diffuse colour (1, 1, 1, 0).
    CEffectContainer();
    CEffectContainer(const CEffectContainer& other);
    // "Material", "Path" and "Textures" of an "EffectContainer" element; what is missing keeps its default.
    explicit CEffectContainer(CXMLINode& element);
    virtual ~CEffectContainer();
    CEffectContainer& operator=(const CEffectContainer& other);
    // The same effect and textures and all seventeen material floats equal.
    bool operator==(const CEffectContainer& other) const;

    void Effect(const char* name) override;
    const char* Effect() const override;
    void Material(const D3DMATERIAL8& material) override { m_material = material; }
    const D3DMATERIAL8& Material() const override { return m_material; }
    void Texture(const char* name, unsigned slot) override;
    CResrcStaticTexture* Texture(unsigned slot) const override;
    unsigned TextureNumber() const override { return _TextureNumber(); }
    bool StartAnimator(unsigned id) override;

    // "Path" with an effect, "Material", and "Textures" with "none" for an empty slot.
    void Save(CXMLONode& element) const;
    // An "EffectContainer" element below the parent, unless the container would read back as a default one: no
    // effect (so no textures are written) and a material written as the default's.
    void SaveUnlessDefault(CXMLONode& parent) const;
    // The material on the device and each texture bound to its effect parameter, loaded first when it has no
    // device texture yet.
    void _ApplyToEffect() const;
    const D3DMATERIAL8& _Material() const { return m_material; }
    void _Material(const D3DMATERIAL8& material) { m_material = material; }
    // Keeps the textures and the effect resident; without an effect it throws "No effect specified !".
    void _PingResrc() const;
    CResrcEffect* _ResrcEffect() const { return m_effect; }
    // No range check.
    CResrcStaticTexture* _Texture(unsigned slot) const { return m_textures[slot]; }
    unsigned _TextureNumber() const;

private:
    void ReleaseAll();

    D3DMATERIAL8 m_material;
    CResrcEffect* m_effect = nullptr;
    std::vector<CResrcStaticTexture*> m_textures;
};
