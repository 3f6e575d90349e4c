#pragma once

// The own records of the game's drawables, as a drawable's ownData: every unread byte zero and every name cut
// to end inside its field.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The 2,352 bytes of a stretched background: its size, the nine slices' page names in 256-byte fields, their
// part indices and 8 unread bytes. Slices go row by row from the top-left corner.
std::vector<std::uint8_t> WriteStretchBgRecord(const std::array<std::string, 9>& pages,
                                               const std::array<std::int32_t, 9>& parts);
