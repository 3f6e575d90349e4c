/*
 * Feeds the time between frames into a total and, capped, into a ring whose running sum gives the
 * average.
 */
#include "FrameCounter.h"

#include "Win32.h"

#include <algorithm>

namespace NK2dLib
{
void CFrameCounter::Reset()
{
    m_lastTime = timeGetTime();
    m_frameTime = 10;
    std::fill(std::begin(m_ring), std::end(m_ring), 10u);
    m_ringSum = 10 * kRingSize;
    m_averageFrameTime = 10;
    m_frameCount = 0;
    m_totalTime = 0;
    m_ringIndex = 0;
}

void CFrameCounter::Update()
{
    ++m_frameCount;
    const std::uint32_t now = timeGetTime();
    // Unsigned subtraction stays right when the millisecond clock wraps to 0.
    const std::uint32_t elapsed = now - m_lastTime;
    m_lastTime = now;
    m_totalTime += elapsed;
    m_frameTime = std::min(elapsed, kMaxFrameTime);
    m_ringSum -= m_ring[m_ringIndex];
    m_ring[m_ringIndex] = m_frameTime;
    m_ringSum += m_frameTime;
    ++m_ringIndex; // wraps at 256 by its width
    // At least 1: a sum of 200 would otherwise average 0.
    m_averageFrameTime = std::max(m_ringSum / kRingSize, 1u);
}
} // namespace NK2dLib
