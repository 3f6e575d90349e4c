// sampleworld FOLDER
// Writes the project's own Caribbean into FOLDER/smain/ and FOLDER/sloca/ and packs them into FOLDER/smain.cpr
// and FOLDER/sloca.cpr. A description that breaks one of its rules is refused with the rules it breaks.
#include "SampleWorld.h"

#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: sampleworld FOLDER\n";
        return 2;
    }
    return NSampleWorld::Run(NSampleWorld::Caribbean(), argv[1], std::cerr);
}
