#pragma once

#include <cstdint>

// One stop of an automatic trade route, a record of the world's order table.
class CAutoorder
{
public:
    void Reset()
    {
        next = 65535;
        town = 255;
    }

    // Runs the route at this stop for the convoy lying in its town, and picks the next stop when the convoy
    // arrives at the end of a sea route. The stages of a stop come with the automatic orders' own work: until then
    // a stop does nothing and the convoy waits where it is.
    void Execute(std::uint16_t /*konvoi*/) {}
    void SelectNextStop(std::uint16_t /*konvoi*/, std::uint8_t /*town*/) {}

    std::uint16_t next = 65535;
    std::uint16_t ownIndex = 65535;
    // 255 marks a free record.
    std::uint8_t town = 255;
};
