#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace NNet
{
// The library's settings, from the Win32 layer's settings file (key HKCU "Software\Keltrim\Lanthorn").
// A value that is not there stays unset (or takes its default); a value that is there but cannot be used
// makes the whole read fail, with the reason, so that a mistyped setting is never quietly replaced by a
// default (a mistyped search address would otherwise search the whole local network).
struct SNetSettings
{
    std::optional<std::uint16_t> gamePort;
    std::optional<std::uint16_t> searchPort;
    std::uint32_t searchAddress = 0xFFFFFFFFu;
    std::uint32_t joinTimeoutMs = 5000;
};

std::optional<SNetSettings> ReadNetSettings(std::string& error);

// "a.b.c.d" as an address (first part in the high byte); nothing for any other text.
std::optional<std::uint32_t> ParseDottedAddress(const std::string& text);
} // namespace NNet
