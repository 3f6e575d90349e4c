// Writes a target's seeds into the folder given, one file each, for the fuzzer's starting corpus.
#include "FuzzSupport.h"

#include <algorithm>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    NFuzz::CSeeds seeds;
    NFuzz::Seeds(seeds);
    for (const auto& seed : seeds.All())
    {
        std::string name = seed.name;
        std::replace(name.begin(), name.end(), ' ', '-');
        NFuzz::WriteFile(folder / ("seed-" + name), seed.bytes);
    }
    return 0;
}
