#pragma once

#include <cstddef>

// The static renderer's shader fragments, in the shader linker's text form: each record's vertices carry its
// position and a corner index, from which the program takes the corner offset and texture coordinates, and
// light the corners by up to four of the scene's lights (constants of CStaticParticleShader).
namespace NStaticParticleFragments
{
// In the order the ids are looked up.
enum EFragment
{
    kTransformVertex,
    kProjectVertex,
    kCalcExtends,
    kCalcExtendsWithLookAt,
    kCalcUv,
    kParticleNormal,
    kLightDistance1,
    kLightDistance2,
    kLightDistance3,
    kLightDistance4,
    kLightPoint1,
    kLightPoint2,
    kLightPoint3,
    kLightPoint4,
    kClampDiffuse,
    kNoLights,
    kFragmentCount
};

extern const char* const kFragmentNames[kFragmentCount];
extern const char kBlock[];
extern const std::size_t kBlockLength;
} // namespace NStaticParticleFragments
