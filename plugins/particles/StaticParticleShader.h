#pragma once

#include "NVLink.h"
#include "StaticParticleFragments.h"
#include "Vector.h"
#include "d3d8.h"

#include <cstddef>
#include <vector>

// The static renderers' shared vertex program: the shader linker with the fragment ids of the block, from the
// device's creation to its loss, and the program linked last with the key of its light combination.
namespace NStaticParticleShader
{
constexpr int kNoKey = -1;

struct SState
{
    INVLink* linker = nullptr;
    DWORD ids[NStaticParticleFragments::kFragmentCount] = {};
    DWORD linked = 0;
    int key = kNoKey;
    // The fragments of the program linked last, in link order.
    std::vector<NStaticParticleFragments::EFragment> fragments;
    // The failure kinds written to the debugger already, so that a broken program costs one line, not one a frame.
    unsigned reported = 0;
};
SState& State();

// At the device's creation: a linker from the graphics object, the block added and every fragment's id looked
// up. A refused block or a missing fragment throws UNKNOWN and keeps no linker; without a linker module the
// renderers draw nothing.
void Init(const char* block = NStaticParticleFragments::kBlock,
          std::size_t length = NStaticParticleFragments::kBlockLength);
// At the device's loss: the linked program released, the key cleared, the linker torn down and released.
void Kill();
// The next Select links anew.
void ClearKey();

// The fragments of d directional and p point lights (d + p at most 4), in link order.
std::vector<NStaticParticleFragments::EFragment> Fragments(unsigned directional, unsigned point, bool lookAt);
// The program of the combination: the one linked last when its key is the same, else linked anew in its place.
// 0 when the link fails, with one debugger line for each kind of failure.
DWORD Select(IDirect3DDevice8* device, unsigned directional, unsigned point, bool lookAt, bool software);
} // namespace NStaticParticleShader

// One light of a draw, as the program takes it: in view space, the colours already times the material's.
struct SStaticParticleLight
{
    bool directional = true;
    // Directional: towards the light. Point: the light's position.
    CVector vector{0, 0, 0, 0};
    CVector diffuse{0, 0, 0, 0};
    // Point lights only: the three factors and 0.
    CVector attenuation{0, 0, 0, 0};
};

// What the static program reads besides its vertices, for one draw.
struct SStaticParticleSettings
{
    bool triangles = false;
    CVector extend{1, 1, 0, 0};
    CVector centre{0, 0, 0, 0};
    // In view space.
    CVector lookAtPoint{0, 0, 0, 0};
    CVector objectCentre{0, 0, 0, 1};
    // Emissive plus the material's ambient times the device's and the lights' ambient.
    CVector ambient{0, 0, 0, 0};
    std::vector<SStaticParticleLight> lights;
};

class CStaticParticleShader
{
public:
    static constexpr unsigned kLightRegister = 16;
    static constexpr unsigned kViewRegister = 80;
    static constexpr unsigned kMaxLights = 4;

    // worldView is the parent node's world matrix times the view matrix.
    CStaticParticleShader(const SStaticParticleSettings& settings, const D3DMATRIX& worldView,
                          const D3DMATRIX& projection);

    // c0..c15, the registers of the light slots in use and c80..c87.
    void SetConstants(IDirect3DDevice8* device) const;

    const float* Register(unsigned index) const { return m_registers[index]; }
    unsigned LightCount() const { return m_lights; }

private:
    float m_registers[88][4] = {};
    unsigned m_lights = 0;
};
