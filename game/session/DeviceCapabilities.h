#pragma once

#include <cstdint>

// The capabilities of the 3D renderer's Direct3D device, as the options read them to cap the detail level.
// The game's engine binding fills it; without an engine there is none.
class IDeviceCapabilities
{
public:
    // The texture-operation capability bits, as Direct3D 8 numbers them.
    static constexpr std::uint32_t TexOpBumpEnvMap = 0x00200000;  // D3DTEXOPCAPS_BUMPENVMAP
    static constexpr std::uint32_t TexOpDotProduct3 = 0x00800000; // D3DTEXOPCAPS_DOTPRODUCT3

    virtual ~IDeviceCapabilities() = default;
    virtual std::uint32_t GetTextureOpCaps() = 0;
};
