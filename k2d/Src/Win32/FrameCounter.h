#pragma once

#include <cstdint>

namespace NK2dLib
{
// Frame times on the multimedia clock: the last frame's time capped at 1,000 ms (so that timers and
// animations do not jump after a stall), the average of the last 256 frames, and the uncapped total.
class CFrameCounter
{
public:
    static constexpr std::uint32_t kMaxFrameTime = 1000;
    static constexpr std::uint32_t kRingSize = 256;

    CFrameCounter() = default;
    virtual ~CFrameCounter() = default;

    // Starts measuring now, as if every recent frame had taken 10 ms.
    void Reset();
    // One frame: the time since the last one.
    void Update();

    std::uint32_t GetFrameCount() const { return m_frameCount; }
    std::uint32_t GetFrameTime() const { return m_frameTime; }
    std::uint32_t GetAverageFrameTime() const { return m_averageFrameTime; }
    std::uint32_t GetTotalTime() const { return m_totalTime; }

private:
    std::uint32_t m_frameCount = 0;
    std::uint32_t m_lastTime = 0;
    std::uint32_t m_frameTime = 0;
    std::uint32_t m_averageFrameTime = 0;
    std::uint32_t m_totalTime = 0;
    std::uint32_t m_ringSum = 0;
    std::uint8_t m_ringIndex = 0;
    std::uint32_t m_ring[kRingSize] = {};
};
} // namespace NK2dLib
