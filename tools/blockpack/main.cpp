// blockpack pack <file> <packed file>
// blockpack unpack <packed file> <file>
// Packs a file into the game's packed block (as save games, start worlds and the hall of fame hold it) or
// unpacks such a block.
#include "LzBlockPacker.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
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

const char* const BlockPackUsage = "usage: blockpack pack <file> <packed file>\n"
                                   "       blockpack unpack <packed file> <file>\n";

int Usage()
{
    std::fputs(BlockPackUsage, stderr);
    return 2;
}

// The output may not be the input under another name: writing it would destroy what is to be read.
bool SameFile(const char* a, const char* b)
{
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec) || std::strcmp(a, b) == 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
    {
        std::fputs(BlockPackUsage, stdout);
        return 0;
    }
    if (argc != 4)
        return Usage();
    const bool pack = std::strcmp(argv[1], "pack") == 0;
    if (!pack && std::strcmp(argv[1], "unpack") != 0)
        return Usage();
    if (SameFile(argv[2], argv[3]))
    {
        std::fprintf(stderr, "blockpack: %s is both the input and the output; give the output another name\n", argv[3]);
        return 1;
    }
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
        output.resize(LzBlockPacker().LzPack(input.data(), output.data(), static_cast<std::uint32_t>(input.size())));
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
