#pragma once

#include "CommandRecord.h"

#include <cstddef>
#include <cstdint>

// A command record of the given type and arguments, the rest cleared, as the handler tests issue them.
inline CommandRecord Make(std::uint32_t type, std::uint32_t a1 = 0, std::uint32_t a2 = 0, std::uint32_t a3 = 0,
                          std::uint32_t a4 = 0)
{
    CommandRecord r;
    r.Reset();
    r.type = type;
    r.a1 = a1;
    r.a2 = a2;
    r.a3 = a3;
    r.a4 = a4;
    return r;
}

// The record with one byte or one 16-bit word set at a byte offset, as a forged client command carries it.
inline CommandRecord WithU8(CommandRecord r, std::size_t at, std::uint8_t value)
{
    r.SetU8(at, value);
    return r;
}

inline CommandRecord WithU16(CommandRecord r, std::size_t at, std::uint16_t value)
{
    r.SetU16(at, value);
    return r;
}
