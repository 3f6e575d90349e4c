#pragma once

#include <cstdint>
#include <string>

// The game's texts by id from the application's text table; empty while there is no application.
namespace NTextTable
{
std::u16string Get(std::uint32_t id);
std::u16string Format(std::uint32_t id, const std::u16string& a);
std::u16string Format(std::uint32_t id, const std::u16string& a, const std::u16string& b);
std::u16string Format(std::uint32_t id, const std::u16string& a, const std::u16string& b, const std::u16string& c);
} // namespace NTextTable
