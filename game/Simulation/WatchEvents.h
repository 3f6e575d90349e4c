#pragma once

#include <cstdint>

class SeaObject;

// Mission event bits that a town sends to the missions watching it.
constexpr std::uint32_t EVENT_TOWN_BUILDING = 0x2000;

// Tells every mission instance watching the object of an event: the bit, then up to three values.
void NotifyWatchers(const SeaObject& object, std::uint32_t bit, std::uint32_t first, std::uint32_t second = 0,
                    std::uint32_t third = 0);
