#pragma once

#include <cstddef>

// The billboard renderer's shader fragments, in the shader linker's text form: each particle's four vertices
// carry the same position, direction and age and differ in their corner index, from which the program takes the
// corner offset, texture coordinates and animation frame (constants of CBillBoardShader).
namespace NDynamicRects
{
enum EFragment
{
    kCalcFactors,
    kOpMode1,
    kOpMode2,
    kOpMode3,
    kCalcT1,
    kCalcT0Simple,
    kCalcT0WithAnimation,
    kBlendOutAlpha,
    kBlendOutAlphaRed,
    kTransformProject,
    kFragmentCount
};

extern const char* const kFragmentNames[kFragmentCount];
extern const char kBlock[];
extern const std::size_t kBlockLength;
} // namespace NDynamicRects
