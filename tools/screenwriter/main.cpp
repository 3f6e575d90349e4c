// screenwriter DESCRIPTION.txt OUT.screen
// Writes a ".screen" file from its text description (ScreenWriter.h gives the form).
#include "ScreenWriter.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: screenwriter DESCRIPTION.txt OUT.screen\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in)
    {
        std::cerr << "screenwriter: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    try
    {
        const std::vector<std::uint8_t> bytes = WriteScreenFromText(text.str());
        std::ofstream out(argv[2], std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out)
        {
            std::cerr << "screenwriter: cannot write " << argv[2] << "\n";
            return 1;
        }
    }
    catch (const std::runtime_error& error)
    {
        std::cerr << "screenwriter: " << argv[1] << ": " << error.what() << "\n";
        return 1;
    }
    return 0;
}
