#pragma once

#include <cstdint>
#include <string>

// Mission states of an instance's state record.
enum : std::uint8_t
{
    MSTATE_OFFERING = 0,
    MSTATE_RUNNING = 1,
    MSTATE_ACHIEVED = 2,
    MSTATE_FAILED = 3,
    MSTATE_COMPLETED = 4,
    MSTATE_INVALID = 5
};

// A running mission program: its link in the chain of the person that offers it and its state record.
class MissionInstance
{
public:
    virtual ~MissionInstance() = default;

    // An offer whose time ran out: still offering, and past its start and the program's duration in days.
    virtual bool IsExpired() const;
    // The program's text for a mode (0 the offer, 1 accepted, 2 running, 3 achieved, 4 failed, 6 the governor's
    // advice) into out; returns the answer kind.
    virtual std::uint32_t GetDialogText(std::uint32_t mode, std::uint16_t person, std::uint8_t trader,
                                        std::u16string& out);

    std::uint16_t index = 65535;
    std::uint16_t next = 65535;
    std::uint32_t startTime = 0;
    std::uint32_t durationDays = 0;
    std::uint8_t state = MSTATE_OFFERING;
    std::uint8_t boundTrader = 255;
};
