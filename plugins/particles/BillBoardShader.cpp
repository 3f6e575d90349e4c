/*
 * Turns billboard settings into what the vertex program needs: a list of code fragments and a
 * table of constants. Fragments picks the program's steps, and the constructor fills the registers
 * from the settings, view, projection and parent matrix. SetConstants then uploads the ranges in
 * use. Both sides test the same render flags, so the fragments and the constants must be changed
 * together.
 */
#include "BillBoardShader.h"

#include <algorithm>
#include <cmath>

namespace
{
void Store(float (&to)[4], const CVector& v)
{
    to[0] = v.x, to[1] = v.y, to[2] = v.z, to[3] = v.w;
}

CVector Cross(const CVector& a, const CVector& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0};
}

CVector Normalised3(const CVector& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0 ? CVector{v.x / length, v.y / length, v.z / length, 0} : v;
}

void StoreTransposed(float (*to)[4], const D3DMATRIX& m)
{
    // With columns stored as registers, the program gets each output component from one dot
    // product.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            to[row][column] = m.m[column][row];
}
} // namespace

CVector CBillBoardShader::Transform(const CVector& v, const D3DMATRIX& m)
{
    const float in[4] = {v.x, v.y, v.z, v.w};
    float out[4] = {};
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            out[column] += in[row] * m.m[row][column];
    return {out[0], out[1], out[2], out[3]};
}

std::vector<NDynamicRects::EFragment> CBillBoardShader::Fragments(const SBillBoardSettings& settings)
{
    using namespace NDynamicRects;
    std::vector<EFragment> list = {kCalcFactors};
    // Bits 0x06 win over 0x38. The default 0x101 has neither and takes kOpMode1.
    list.push_back((settings.renderFlags & 0x06) ? kOpMode2 : (settings.renderFlags & 0x38) ? kOpMode3 : kOpMode1);
    list.push_back(kCalcT1);
    list.push_back(settings.frames > 1 ? kCalcT0WithAnimation : kCalcT0Simple);
    if (settings.blendOut == 1)
        list.push_back(kBlendOutAlpha);
    else if (settings.blendOut == 9)
        list.push_back(kBlendOutAlphaRed);
    list.push_back(kTransformProject);
    return list;
}

CBillBoardShader::CBillBoardShader(const SBillBoardSettings& settings, const D3DMATRIX& view,
                                   const D3DMATRIX& projection, const D3DMATRIX& parentWorld)
{
    // The view's scale, so that quads keep their size in the units of the world.
    const CVector diagonal = Transform({1, 1, 1, 0}, view);
    // The w of 0 leaves out translation. A plain rotation gives 1; a view that scales by 2 turns
    // the diagonal into length √12, and √12 / √3 = 2.
    const float s = std::sqrt(diagonal.x * diagonal.x + diagonal.y * diagonal.y + diagonal.z * diagonal.z +
                              diagonal.w * diagonal.w) /
                    std::sqrt(3.0f);
    const CVector& e = settings.extents;
    const CVector& c = settings.centre;
    const float signs[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    // The centre is subtracted, so it acts as the pivot: with extent 1 and centre 0.5, x runs from
    // -1.5 to 0.5 before scaling.
    for (int k = 0; k < 4; ++k)
        Store(m_registers[k], {(signs[k][0] * e.x - c.x) * s, (signs[k][1] * e.y - c.y) * s, -c.z * s, -c.w * s});

    // A tile count of 0 counts as 1, which keeps the divisions and the modulo below defined.
    const unsigned tilesX = std::max(1u, settings.tilesX);
    const unsigned tilesY = std::max(1u, settings.tilesY);
    const float u = 1.0f / static_cast<float>(tilesX);
    const float v = 1.0f / static_cast<float>(tilesY);
    Store(m_registers[4], {0, 0, 0, 1});
    Store(m_registers[5], {u, 0, 0, 1});
    Store(m_registers[6], {u, v, 0, 1});
    Store(m_registers[7], {0, v, 0, 1});
    Store(m_registers[8], {1, static_cast<float>(settings.frames), settings.scale.y - settings.scale.x, 0});
    Store(m_registers[9], {0, 0, settings.scale.x, 1});

    auto inSpace = [&](const CVector& vector, bool local, bool world) {
        return local ? Transform(Transform(vector, parentWorld), view) : world ? Transform(vector, view) : vector;
    };
    // 0x40 takes the vector through the parent and the view, 0x80 through the view alone. Any
    // other value, such as 0x100 in the default flags, uses it unchanged as a view space vector.
    const unsigned upSpace = settings.renderFlags & 0x1C0;
    const CVector up = inSpace(settings.up, upSpace == 0x40, upSpace == 0x80);
    Store(m_registers[10], up);

    // More frames than tiles run through the tiles again from the first.
    const unsigned tiles = tilesX * tilesY;
    m_frameRegisters = std::min(settings.frames, kMaxFrames);
    for (unsigned k = 0; k < m_frameRegisters; ++k)
    {
        // Tiles run row by row. With 4 by 2 tiles, frame 5 is column 1 of row 1, at offset (0.25,
        // 0.5).
        const unsigned tile = k % tiles;
        Store(m_registers[kFrameRegister + k],
              {static_cast<float>(tile % tilesX) * u, static_cast<float>(tile / tilesX) * v, 0, 0});
    }

    StoreTransposed(&m_registers[kViewRegister], view);
    StoreTransposed(&m_registers[kViewRegister + 4], projection);

    m_fixedBasis = (settings.renderFlags & 0x38) != 0;
    if (m_fixedBasis)
    {
        // Bit 3 is looked at before bits 4 and 5.
        const unsigned flags = settings.renderFlags;
        const CVector d = inSpace(settings.direction, (flags & 0x08) != 0, (flags & 0x18) == 0x10);
        // If direction and up are parallel, the cross product is zero and Normalised3 returns it
        // as it is.
        const CVector r = Normalised3(Cross(d, up));
        // Each register holds one component of all three axes, so a dot product with a corner
        // offset gives one view space coordinate.
        Store(m_registers[kBasisRegister], {r.x, d.x, up.x, 0});
        Store(m_registers[kBasisRegister + 1], {r.y, d.y, up.y, 0});
        Store(m_registers[kBasisRegister + 2], {r.z, d.z, up.z, 0});
    }
}

void CBillBoardShader::SetConstants(IDirect3DDevice8* device) const
{
    device->SetVertexShaderConstant(0, m_registers[0], 11);
    // With zero frames there is nothing to upload, so the call is left out.
    if (m_frameRegisters)
        device->SetVertexShaderConstant(kFrameRegister, m_registers[kFrameRegister], m_frameRegisters);
    device->SetVertexShaderConstant(kViewRegister, m_registers[kViewRegister], 8);
    if (m_fixedBasis)
        device->SetVertexShaderConstant(kBasisRegister, m_registers[kBasisRegister], 3);
}
