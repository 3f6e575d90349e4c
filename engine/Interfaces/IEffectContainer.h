#pragma once

struct D3DMATERIAL8;
class CResrcStaticTexture;

namespace NGantrova
{
// The look of one surface kind of a resource-based object: its effect, material and the textures the effect's
// texture parameters receive. Client code that links no engine reaches it through these virtual operations.
class IEffectContainer
{
public:
    // The effect resource of that name; the texture slots follow its texture parameters, kept ones keep their
    // texture.
    virtual void Effect(const char* name) = 0;
    // The effect's resource name, null without one.
    virtual const char* Effect() const = 0;
    virtual void Material(const D3DMATERIAL8& material) = 0;
    virtual const D3DMATERIAL8& Material() const = 0;
    // A slot at or past the effect's texture parameters throws std::out_of_range.
    virtual void Texture(const char* name, unsigned slot) = 0;
    virtual CResrcStaticTexture* Texture(unsigned slot) const = 0;
    // The effect's texture parameters; 0 without an effect.
    virtual unsigned TextureNumber() const = 0;
    // Selects the effect's animator program; false when it has none of that id.
    virtual bool StartAnimator(unsigned id) = 0;

protected:
    ~IEffectContainer() = default;
};
} // namespace NGantrova
