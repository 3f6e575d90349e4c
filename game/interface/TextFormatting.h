#pragma once

#include <cstdint>
#include <string>

// The name of a founded town that has none of its own: the founder's family name in its text.
void FormatFounderName(std::u16string& out, std::uint32_t trader);
