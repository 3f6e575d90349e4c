/*
 * Command line front end that passes its two arguments to PackFolder and prints the count or the
 * error. It exits with 0 on success or help, 1 when packing fails and 2 on wrong usage.
 */
#include "CprPack.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    const char* const usage = "usage: cprpack <folder> <archive.cpr>\n"
                              "  packs every file below the folder into the archive (a zip file); an empty folder\n"
                              "  is refused\n";
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
    {
        std::fputs(usage, stdout);
        return 0;
    }
    // argc includes the program name, so 3 means exactly a folder and an archive.
    if (argc != 3)
    {
        std::fputs(usage, stderr);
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
