// The navigation file "matrix_int.dat" of a small chart whose other files are valid.
#include "NavFiles.h"

void NFuzz::Seeds(CSeeds& seeds)
{
    seeds.Add("island", IslandNavFiles().at(kNavFileNames[2]));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NFuzz::FuzzOneNavFile(NFuzz::kNavFileNames[2], data, size);
    return 0;
}
