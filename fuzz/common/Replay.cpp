// A fuzz target's seeds and the inputs of its fixed faults (regressions/<target>/), run through the target as
// the fuzzer runs them, so that a fixed fault stays fixed in every build.
#include "FuzzSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

// The target's folder of fault inputs, given by the build.
extern const char* const g_fuzzRegressions;

namespace
{
NFuzz::Bytes ReadWhole(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return NFuzz::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace

TEST(FuzzReplay, EverySeedIsTaken)
{
    NFuzz::CSeeds seeds;
    NFuzz::Seeds(seeds);
    ASSERT_FALSE(seeds.All().empty()) << "a target starts from at least one valid input";
    for (const auto& seed : seeds.All())
    {
        NFuzz::TakeAccepted();
        LLVMFuzzerTestOneInput(seed.bytes.data(), seed.bytes.size());
        EXPECT_TRUE(NFuzz::TakeAccepted()) << "seed " << seed.name << " is refused";
    }
}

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
    if (inputs.empty())
        GTEST_SKIP() << "no fault of this target has been found";
    std::sort(inputs.begin(), inputs.end());
    for (const auto& input : inputs)
    {
        SCOPED_TRACE(input.filename().string());
        // Each input is its own copy, so that a read past its end is one past the allocation.
        const NFuzz::Bytes bytes = ReadWhole(input);
        std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[bytes.size()]);
        std::copy(bytes.begin(), bytes.end(), copy.get());
        LLVMFuzzerTestOneInput(copy.get(), bytes.size());
        NFuzz::TakeAccepted();
    }
}
