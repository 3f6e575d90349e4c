#pragma once

#include <cstdint>

// A game option of the top menu: while it is set, the computer houses' merchant convoys can be engaged at sea.
// It is set when the program starts.
std::uint8_t GetOptionFlag();
void SetOptionFlag(std::uint8_t on);
