#include "SessionClock.h"

#include <chrono>

std::uint32_t CSystemSessionClock::TimeGetTime()
{
    using namespace std::chrono;
    // Wraps after 49 days, as the multimedia clock does; every user works with differences.
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
