#pragma once

#include <cstdint>

// The engine world manager's timing calls that the session makes while a battle is shown.
class IWorldManagerTiming
{
public:
    virtual ~IWorldManagerTiming() = default;
    virtual void SetFixedTiming(std::uint32_t stepLength, std::uint32_t factor) = 0;
    virtual void SetTiming(std::uint32_t stepLength, std::uint32_t a, std::uint32_t b) = 0;
    // A shown battle advances the engine's 3D world once per battle step, then begins its frame.
    virtual void Step() {}
    virtual void BeginFrame() {}
};
