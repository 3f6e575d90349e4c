#include "CprPack.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: cprpack <folder> <archive.cpr>\n");
        return 2;
    }
    std::string error;
    std::size_t packed = 0;
    if (!NCprPack::PackFolder(argv[1], argv[2], error, &packed))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::printf("cprpack: %zu files into %s\n", packed, argv[2]);
    return 0;
}
