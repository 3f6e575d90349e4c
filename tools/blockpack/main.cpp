// blockpack pack <file> <packed file>
// blockpack unpack <packed file> <file>
// Packs a file into the game's packed block (as save games, start worlds and the hall of fame hold it) or
// unpacks such a block.
#include "LzBlockPacker.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{
bool ReadAll(const char* name, std::vector<std::uint8_t>& bytes)
{
    std::ifstream in(name, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool WriteAll(const char* name, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

int Usage()
{
    std::fprintf(stderr, "usage: blockpack pack <file> <packed file>\n"
                         "       blockpack unpack <packed file> <file>\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return Usage();
    const bool pack = std::strcmp(argv[1], "pack") == 0;
    if (!pack && std::strcmp(argv[1], "unpack") != 0)
        return Usage();
    std::vector<std::uint8_t> input;
    if (!ReadAll(argv[2], input))
    {
        std::fprintf(stderr, "blockpack: cannot read %s\n", argv[2]);
        return 1;
    }
    std::vector<std::uint8_t> output;
    if (pack)
    {
        if (input.size() > LzBlockPacker::MaxUnpackedSize)
        {
            std::fprintf(stderr, "blockpack: %s is larger than a block may be\n", argv[2]);
            return 1;
        }
        output.resize(input.size() + 4);
        output.resize(
            LzBlockPacker().LzPack(input.data(), output.data(), static_cast<std::uint32_t>(input.size())));
    }
    else if (!LzBlockPacker().UnpackAll(input.data(), input.size(), output))
    {
        std::fprintf(stderr, "blockpack: %s is no valid packed block\n", argv[2]);
        return 1;
    }
    if (!WriteAll(argv[3], output))
    {
        std::fprintf(stderr, "blockpack: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
