// The navigation file "nav_vec.dat" of a small chart whose other files are valid.
#include "NavFiles.h"

void NFuzz::Seeds(CSeeds& seeds)
{
    seeds.Add("island", IslandNavFiles().at(kNavFileNames[1]));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NFuzz::FuzzOneNavFile(NFuzz::kNavFileNames[1], data, size);
    return 0;
}
