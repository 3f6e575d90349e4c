#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace NK2dLib
{
// What the input-method handler reads of a composition; input-method messages carry a copy.
struct SCompositionRecord
{
    static constexpr std::uint8_t kResultPresent = 1;

    std::u16string composition;
    std::int32_t cursor = 0;
    std::u16string reading;
    std::uint8_t flags = 0;
    std::u16string result;
    std::u16string resultReading;
};

// What the input-method handler reads of a candidate list.
struct SCandidateRecord
{
    std::uint32_t reserved[2] = {0, 0};
    std::uint32_t pageSize = 0;
    std::uint32_t pageStart = 0;
    std::int32_t selection = 0;
    std::vector<std::u16string> candidates;
};
} // namespace NK2dLib
