#pragma once

#include <cstdint>

// The multimedia clock (milliseconds) that the session measures real time with; tests put in their own.
class ISessionClock
{
public:
    virtual ~ISessionClock() = default;
    virtual std::uint32_t TimeGetTime() = 0;
};

// Milliseconds of the system's monotonic clock.
class CSystemSessionClock : public ISessionClock
{
public:
    std::uint32_t TimeGetTime() override;
};
