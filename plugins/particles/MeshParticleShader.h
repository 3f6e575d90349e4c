#pragma once

#include "NVLink.h"

#include <cstddef>
#include <string>

// The mesh-fragment renderers' device state: the declaration-only vertex shader they draw with through the
// fixed-function pipeline, from the device's creation to its loss.
namespace NMeshParticleDeclaration
{
// The handle, 0 while there is none.
DWORD Handle();
// At the device's creation; a device that refuses the declaration leaves 0, and the renderers draw nothing.
void Init();
// At the device's loss.
void Kill();
} // namespace NMeshParticleDeclaration

// The fragments of a vertex-program form of the mesh-fragment renderer, which draws every fragment with its
// own world matrix from a palette of constants; the fragments are prepared with every device, but no
// renderer draws with them.
namespace NIndexedPaletteShader
{
// In the order the ids are looked up.
enum EFragment
{
    kTransformVertex,
    kCopyUvToOd0,
    kCopyUvToOd1,
    kLightDistance1,
    kLightDistance2,
    kLightDistance3,
    kLightDistance4,
    kLightPoint1,
    kLightPoint2,
    kLightPoint3,
    kLightPoint4,
    kLightPointAtt1,
    kLightPointAtt2,
    kLightPointAtt3,
    kLightPointAtt4,
    kClampDiffuse,
    kNoLights,
    kFragmentCount
};
extern const char* const kFragmentNames[kFragmentCount];
// The block "IndexedPaletteParticles" in the linker's text form.
const std::string& Block();
constexpr int kNoKey = -1;

struct SState
{
    // For a device whose vertex programs are below version 1.1.
    bool software = false;
    INVLink* linker = nullptr;
    DWORD ids[kFragmentCount] = {};
    // The declaration-only shader of position, normal and texture coordinates.
    DWORD declaration = 0;
    DWORD linked = 0;
    int key = kNoKey;
};
SState& State();

// At the device's creation: a linker from the graphics object, the block added, every id looked up and the
// declaration made. A refused block or a missing fragment throws UNKNOWN and keeps no linker; without a
// linker module nothing is prepared.
// A null block is the plug-in's own.
void Init(const char* block = nullptr, std::size_t length = 0);
// At the device's loss: the shaders released through the linker, the key cleared, the linker torn down.
void Kill();
} // namespace NIndexedPaletteShader
