// sampleworld FOLDER
// Writes the project's own Caribbean into FOLDER/smain/ and FOLDER/sloca/ and packs them into FOLDER/smain.cpr
// and FOLDER/sloca.cpr. A description that breaks one of its rules is refused with the rules it breaks.
#include "SampleWorld.h"

#include <iostream>
#include <string_view>

namespace
{
const char* const SampleWorldUsage =
    "usage: sampleworld FOLDER\n"
    "  writes the sample world into FOLDER/smain/ and FOLDER/sloca/ and packs them into FOLDER/smain.cpr and\n"
    "  FOLDER/sloca.cpr; it replaces only what it wrote there before (listed in FOLDER/sampleworld.files) and\n"
    "  refuses folders that hold other files\n";
}

int main(int argc, char** argv)
{
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h"))
    {
        std::cout << SampleWorldUsage;
        return 0;
    }
    if (argc != 2 || argv[1][0] == '-')
    {
        std::cerr << SampleWorldUsage;
        return 2;
    }
    return NSampleWorld::Run(NSampleWorld::Caribbean(), argv[1], std::cerr);
}
