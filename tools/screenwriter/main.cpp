// screenwriter DESCRIPTION.txt OUT.screen
// Writes a ".screen" file from its text description (ScreenWriter.h gives the form).
#include "ScreenWriter.h"

#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

// Returns 0 after writing or help, 2 for a wrong argument count, and 1 when reading, parsing or
// writing fails.
int main(int argc, char** argv)
{
    const char* const usage = "usage: screenwriter DESCRIPTION.txt OUT.screen\n"
                              "  writes the \".screen\" file of the description (format versions 1 to 13)\n";
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
    {
        std::cout << usage;
        return 0;
    }
    if (argc != 3)
    {
        std::cerr << usage;
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in)
    {
        std::cerr << "screenwriter: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::ostringstream text;
    // An empty input leaves the text empty, which the parser then reports as a description without
    // a drawable.
    text << in.rdbuf();
    try
    {
        // The bytes are complete before the output is opened, so a bad description leaves an
        // existing output file as it was.
        const std::vector<std::uint8_t> bytes = WriteScreenFromText(text.str());
        std::ofstream out(argv[2], std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Catches a failed open as well, since such a stream already carries its fail state.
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
