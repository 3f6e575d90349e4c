// A fuzz target's seeds run through the target as the fuzzer runs them; ReplayFaults.cpp does the same for the
// inputs of its fixed faults.
#include "FuzzSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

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
