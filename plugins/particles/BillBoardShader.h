#pragma once

#include "DynamicRects.h"
#include "Vector.h"
#include "d3d8.h"

#include <vector>

// What the billboard program reads besides its vertices: the fragment list that a renderer's settings choose and
// the constants they give under the current view and projection.
struct SBillBoardSettings
{
    unsigned renderFlags = 0x101;
    unsigned frames = 1;
    unsigned tilesX = 1;
    unsigned tilesY = 1;
    char blendOut = 0;
    CVector extents{1, 1, 0, 0};
    CVector centre{0, 0, 0, 0};
    CVector scale{1, 1, 0, 0};
    CVector direction{0, 0, 0, 0};
    CVector up{0, 0, 1, 0};
};

class CBillBoardShader
{
public:
    static constexpr unsigned kMaxFrames = 32;
    static constexpr unsigned kFrameRegister = 16;
    static constexpr unsigned kViewRegister = 80;
    static constexpr unsigned kBasisRegister = 88;

    // The fragments in link order (without the ending 0).
    static std::vector<NDynamicRects::EFragment> Fragments(const SBillBoardSettings& settings);

    CBillBoardShader(const SBillBoardSettings& settings, const D3DMATRIX& view, const D3DMATRIX& projection,
                     const D3DMATRIX& parentWorld);

    // c0..c10, the frame offsets, c80..c87 and, for a fixed orientation, c88..c90.
    void SetConstants(IDirect3DDevice8* device) const;

    const float* Register(unsigned index) const { return m_registers[index]; }
    unsigned FrameRegisters() const { return m_frameRegisters; }
    bool FixedBasis() const { return m_fixedBasis; }

    // v · m over four components, for row vectors.
    static CVector Transform(const CVector& v, const D3DMATRIX& m);

private:
    float m_registers[91][4] = {};
    unsigned m_frameRegisters = 0;
    bool m_fixedBasis = false;
};
