// meshwriter DESCRIPTION OUT.3do: writes a 3D object file from a text description.
#include "MeshWriter.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

// Exit codes: 0 after a written file or --help, 2 for a wrong number of arguments, 1 for a
// description that cannot be read or is refused, or an output that cannot be written. The tests
// compare these numbers.
int main(int argc, char** argv)
{
    if (argc == 2 && std::string(argv[1]) == "--help")
    {
        std::cout << "usage: meshwriter DESCRIPTION OUT.3do\n\n" << NMeshWriter::Usage();
        return 0;
    }
    if (argc != 3)
    {
        std::cerr << "usage: meshwriter DESCRIPTION OUT.3do\n\n" << NMeshWriter::Usage();
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in)
    {
        std::cerr << "meshwriter: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    NMeshWriter::SObject object;
    std::string error;
    if (!NMeshWriter::ParseDescription(text.str(), object, error))
    {
        std::cerr << "meshwriter: " << argv[1] << ": " << error << "\n";
        return 1;
    }
    const NMeshWriter::Bytes bytes = NMeshWriter::WriteObject(object);
    // Opened only once the description has parsed, because trunc empties an existing file: a
    // refused description leaves the old output as it was.
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
    {
        std::cerr << "meshwriter: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
