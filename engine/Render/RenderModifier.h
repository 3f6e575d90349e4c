#pragma once

#include "Matrix4x4.h"

#include <cstdint>

// What a modifier or shadow pass hands to a visible object's _Render when it draws the object once more.
struct SRenderModifier
{
    // The object ORs 7 into them for stage 0's texture-coordinate index.
    std::uint32_t texCoordIndexFlags = 0;
    // Stage 0's texture-transform flags.
    std::uint32_t textureTransformFlags = 0;
    CMatrix4x4 textureMatrix;
    CMatrix4x4 worldMatrix;
    // A mesh that picks a level for the pass takes index = factor × (levels − 1).
    float lodFactor = 0.0f;
    // When set, the object sets the texture matrix and the two stage-0 states before drawing and puts the two
    // states back to 0 afterwards.
    bool useTextureStage = false;
};
