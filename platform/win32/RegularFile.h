#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// Whole-file reads of names that outside data hands over (a sound named in a crash report, say): only a regular
// file is read, so a device never fills memory and a FIFO never blocks, and only up to a size and a time.
namespace NWin32
{
// Whether the name (through the path layer) is a regular file of at most maxBytes bytes.
bool IsRegularFileWithin(std::string_view name, std::size_t maxBytes);

// The file's bytes into out; false, out empty, for anything that is not a regular file, a file larger than
// maxBytes (also one that grows past it while read) and a read that takes longer than the time given.
bool ReadRegularFile(std::string_view name, std::size_t maxBytes, std::chrono::milliseconds timeLimit,
                     std::vector<std::uint8_t>& out);
} // namespace NWin32
