#pragma once

#include <cstdint>

class CXMLINode;
class CXMLONode;

// How a modifier's extra texture pass is blended over the frame: a D3DTEXTUREOP number and a texture factor whose
// top byte is the alpha.
class CTextureOp
{
public:
    enum : int
    {
        OP_MODULATE = 4,
        OP_ADD = 7,
        OP_BLEND_TEXTURE_ALPHA = 13,
        OP_BLEND_FACTOR_ALPHA = 14,
    };

    CTextureOp() = default;
    // "Op" and "Factor" of the element's child "TextureOp", which is where Save puts them; files that carry them
    // on the element itself are read from there.
    explicit CTextureOp(CXMLINode& element);

    virtual void SetFactorAlpha(int alpha) { m_factor = static_cast<std::uint32_t>(alpha) << 24; }
    virtual int FactorAlpha() const { return static_cast<int>(m_factor >> 24); }
    virtual void SetOp(int op) { m_op = op; }
    virtual int Op() const { return m_op; }

    // Adds the child "TextureOp" with "Op", and "Factor" unless 0.
    void Save(CXMLONode& element) const;
    // Stage 0 passes the texture through, blending on, depth writes off, and the blend of the operation; an
    // operation without a blend of its own keeps the blend factors the device has.
    void SetStates() const;
    // Stage 0 modulates with the texture's alpha again, blending off, depth writes on; the blend factors and the
    // texture factor stay as the pass left them.
    void ResetStates() const;

    std::uint32_t _Factor() const { return m_factor; }

private:
    int m_op = OP_MODULATE;
    std::uint32_t m_factor = 0;
};
