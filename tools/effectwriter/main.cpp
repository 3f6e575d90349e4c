// effectwriter DESCRIPTION OUT.fx: writes an effect file from a text description.
#include "EffectWriter.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

// Exit codes tell the failures apart: 2 for a wrong number of arguments, 1 for a description or
// file that fails, 0 for success and for --help.
int main(int argc, char** argv)
{
    if (argc == 2 && std::string(argv[1]) == "--help")
    {
        std::cout << "usage: effectwriter DESCRIPTION OUT\n\n" << NEffectWriter::Usage();
        return 0;
    }
    if (argc != 3)
    {
        std::cerr << "usage: effectwriter DESCRIPTION OUT\n\n" << NEffectWriter::Usage();
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in)
    {
        std::cerr << "effectwriter: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    NEffectWriter::SEffect effect;
    std::string error;
    // Taking the description's own folder makes body names independent of the working directory;
    // for a bare file name parent_path is empty and the two coincide.
    if (!NEffectWriter::ParseDescription(text.str(), std::filesystem::path(argv[1]).parent_path(), effect, error))
    {
        std::cerr << "effectwriter: " << argv[1] << ": " << error << "\n";
        return 1;
    }
    const NEffectWriter::Bytes bytes = NEffectWriter::Write(effect);
    // Opened only after parsing has succeeded, so a refused description does not truncate an
    // existing output file.
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
    {
        std::cerr << "effectwriter: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
