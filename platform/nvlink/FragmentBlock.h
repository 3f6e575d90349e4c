#pragma once

#include <cstddef>
#include <string>
#include <vector>

// One named piece of a vertex program: its instruction lines, each ending in '\n'.
struct SShaderFragment
{
    std::string name;
    std::string text;
};

namespace NFragmentBlock
{
constexpr std::size_t kMaxNameLength = 64;

// Reads a block of the linker's text form (FragmentFormat.md). False with the reason, naming the line, for a
// block that is not of that form; `fragments` is then left as it was.
bool Parse(const void* block, std::size_t length, std::vector<SShaderFragment>& fragments, std::string& why);
} // namespace NFragmentBlock
