// keywriter DESCRIPTION OUT: writes a key data file from a text description.
#include "KeyWriter.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

// Reads a text description, parses it and writes the resulting bytes. The output is opened, and an
// existing one emptied, only after the whole description has been accepted, so a refused
// description leaves an old file in place. Files that cannot be read, parsed or written return 1,
// and a wrong number of arguments returns 2 with the usage.
int main(int argc, char** argv)
{
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h"))
    {
        std::cout << "usage: keywriter DESCRIPTION OUT\n\n" << NKeyWriter::Usage();
        return 0;
    }
    if (argc != 3)
    {
        std::cerr << "usage: keywriter DESCRIPTION OUT\n\n" << NKeyWriter::Usage();
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in)
    {
        std::cerr << "keywriter: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    NKeyWriter::SKeyFile file;
    std::string error;
    if (!NKeyWriter::ParseDescription(text.str(), file, error))
    {
        std::cerr << "keywriter: " << argv[1] << ": " << error << "\n";
        return 1;
    }
    const NKeyWriter::Bytes bytes = NKeyWriter::Write(file);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Also catches an output that could not be opened, as the write then fails.
    if (!out)
    {
        std::cerr << "keywriter: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
