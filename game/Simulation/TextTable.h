#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The game's texts by id from the application's text table; empty while there is no application.
namespace NTextTable
{
std::u16string Get(std::uint32_t id);
std::u16string Format(std::uint32_t id, const std::u16string& a);
std::u16string Format(std::uint32_t id, const std::u16string& a, const std::u16string& b);
std::u16string Format(std::uint32_t id, const std::u16string& a, const std::u16string& b, const std::u16string& c);
// Any number of argument texts up to MaxArguments; more is a fault of the caller (std::length_error).
constexpr std::size_t MaxArguments = 16;
std::u16string Format(std::uint32_t id, const std::vector<std::u16string>& arguments);
} // namespace NTextTable
