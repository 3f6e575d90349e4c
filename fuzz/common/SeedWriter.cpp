// The fuzz programs write their own seeds: with VENDRAL_FUZZ_SEEDS naming a folder, a program writes its
// target's seeds there, one file each, for the fuzzer's starting corpus, and ends before fuzzing.
#include "FuzzSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* folderName = std::getenv("VENDRAL_FUZZ_SEEDS");
    if (folderName == nullptr || *folderName == '\0')
        return 0;
    const std::filesystem::path folder = folderName;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    NFuzz::CSeeds seeds;
    NFuzz::Seeds(seeds);
    for (const auto& seed : seeds.All())
    {
        std::string name = seed.name;
        std::replace(name.begin(), name.end(), ' ', '-');
        NFuzz::WriteFile(folder / ("seed-" + name), seed.bytes);
    }
    std::fflush(nullptr);
    std::_Exit(0);
}
