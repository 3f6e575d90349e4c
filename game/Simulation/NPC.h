#pragma once

#include <cstdint>

// A person met in a town, a record of the world's NPC table.
class CNPC
{
public:
    std::uint16_t index = 65535;
    std::uint16_t next = 65535;
};
