// The navigation file "nac_junction.dat" of a small chart whose other files are valid.
#include "NavFiles.h"

void NFuzz::Seeds(CSeeds& seeds)
{
    seeds.Add("island", IslandNavFiles().at(kNavFileNames[3]));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NFuzz::FuzzOneNavFile(NFuzz::kNavFileNames[3], data, size);
    return 0;
}
