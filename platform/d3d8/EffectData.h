#pragma once

// An effect as the layer's effect format describes it (EffectFormat.md): parameters, techniques, passes and
// the states each pass sets. Internal to the layer.

#include "D3D8Types.h"

#include <string>
#include <vector>

enum class EEffectParameterType : BYTE
{
    Float,
    Vector,
    Matrix,
    Texture,
};

struct SEffectParameter
{
    DWORD name = 0;
    EEffectParameterType type = EEffectParameterType::Float;
    float value[16] = {}; // a float in [0], a vector in [0..3], a matrix row by row
};

enum class EEffectEntryKind : BYTE
{
    RenderState, // `state` of the device
    StageState,  // `state` of stage `stage`
    Texture,     // the texture of stage `stage`
    Transform,   // transform `state`
    Constant,    // vertex shader constants from register `state` on
};

// One thing a pass sets: to `value` (constants: `constant`), or to parameter `parameter` when it is not -1.
struct SEffectEntry
{
    EEffectEntryKind kind = EEffectEntryKind::RenderState;
    DWORD stage = 0;
    DWORD state = 0;
    int parameter = -1;
    DWORD value = 0;
    float constant[4] = {};
};

struct SEffectPass
{
    DWORD name = 0;
    std::vector<SEffectEntry> entries;
};

struct SEffectTechnique
{
    DWORD name = 0;
    std::vector<SEffectPass> passes;
};

struct SEffectData
{
    std::vector<SEffectParameter> parameters;
    std::vector<SEffectTechnique> techniques;
};

namespace NEffectFormat
{
// Stage numbers a pass may name; passes beyond the device's stages fail ID3DXTechnique::Validate.
constexpr DWORD kMaxStageNumber = 31;

// Reads the body from exactly `length` bytes; false, with the line and the reason, for a malformed one.
bool Parse(const char* data, size_t length, SEffectData& effect, std::string& why);
} // namespace NEffectFormat
