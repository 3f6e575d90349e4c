#pragma once

#include <cstdint>
#include <string>

// The animated portraits of persons: 50 pairs of a start video and a loop video, each under
// "video/Portraits/<folder>/<name>"; other pair numbers have no videos (empty names).
class PortraitVideoTable
{
public:
    static constexpr std::int32_t PairCount = 50;

    static std::string StartVideo(std::int32_t pair);
    static std::string LoopVideo(std::int32_t pair);
};
