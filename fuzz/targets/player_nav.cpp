// The navigation file "player_nav.dat" of a small chart whose other files are valid.
#include "NavFiles.h"

void NFuzz::Seeds(CSeeds& seeds)
{
    seeds.Add("island", IslandNavFiles().at(kNavFileNames[4]));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NFuzz::FuzzOneNavFile(NFuzz::kNavFileNames[4], data, size);
    return 0;
}
