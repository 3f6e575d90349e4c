// The inputs of a fuzz target's fixed faults (regressions/<target>/), run through the target as the fuzzer runs
// them, so that a fixed fault stays fixed in every build. Built only into the replay of a target that has any.
#include "FuzzSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

// The target's folder of fault inputs, given by the build.
extern const char* const g_fuzzRegressions;

namespace
{
NFuzz::Bytes ReadFaultInput(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return NFuzz::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace

TEST(FuzzReplay, EveryFixedFaultStaysFixed)
{
    const std::filesystem::path folder = g_fuzzRegressions;
    std::vector<std::filesystem::path> inputs;
    if (std::filesystem::is_directory(folder))
    {
        for (const auto& entry : std::filesystem::directory_iterator(folder))
        {
            if (entry.is_regular_file())
                inputs.push_back(entry.path());
        }
    }
    ASSERT_FALSE(inputs.empty()) << "the build registers this test only for a target with fixed faults";
    std::sort(inputs.begin(), inputs.end());
    for (const auto& input : inputs)
    {
        SCOPED_TRACE(input.filename().string());
        // Each input is its own copy, so that a read past its end is one past the allocation.
        const NFuzz::Bytes bytes = ReadFaultInput(input);
        std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[bytes.size()]);
        std::copy(bytes.begin(), bytes.end(), copy.get());
        LLVMFuzzerTestOneInput(copy.get(), bytes.size());
        NFuzz::TakeAccepted();
    }
}
