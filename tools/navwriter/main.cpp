// navwriter MASK.txt OUTFOLDER [SCALE [REGION_ROWS REGION_COLS]]
// Reads a text land mask and writes OUTFOLDER/NavData/ with the navigation files; each mask character stands
// for SCALE x SCALE coarse cells of 8 x 8 map units.
#include "NavWriter.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4 && argc != 6)
    {
        std::cerr << "usage: navwriter MASK.txt OUTFOLDER [SCALE [REGION_ROWS REGION_COLS]]\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in)
    {
        std::cerr << "navwriter: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    try
    {
        std::uint8_t rows = 0;
        std::uint8_t cols = 0;
        long scale = 1;
        if (argc >= 4)
        {
            char* end = nullptr;
            scale = std::strtol(argv[3], &end, 10);
            if (*end != '\0' || scale < 1 || scale > 1216)
            {
                std::cerr << "navwriter: the scale must be a number from 1 to 1216\n";
                return 2;
            }
        }
        if (argc == 6)
        {
            const long r = std::strtol(argv[4], nullptr, 10);
            const long c = std::strtol(argv[5], nullptr, 10);
            if (r < 1 || r > 255 || c < 1 || c > 255)
            {
                std::cerr << "navwriter: region rows and columns must lie in 1..255\n";
                return 2;
            }
            rows = static_cast<std::uint8_t>(r);
            cols = static_cast<std::uint8_t>(c);
        }
        const CNavWriter writer = CNavWriter::FromText(text.str(), static_cast<std::int32_t>(scale));
        CNavWriter::Write(writer.Build(rows, cols), argv[2]);
        std::cout << "navwriter: " << writer.Width() << " x " << writer.Height() << " cells, " << writer.Nodes().size()
                  << " nodes\n";
    }
    catch (const std::exception& e)
    {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
