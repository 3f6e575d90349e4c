// navwriter MASK.txt OUTFOLDER [SCALE [REGION_ROWS REGION_COLS]]
// Reads a text land mask and writes OUTFOLDER/NavData/ with the navigation files; each mask character stands
// for SCALE x SCALE coarse cells of 8 x 8 map units.
#include "NavWriter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string_view>

namespace
{
const char* const NavWriterUsage =
    "usage: navwriter MASK.txt OUTFOLDER [SCALE [REGION_ROWS REGION_COLS]]\n"
    "  MASK.txt: one line a row of coarse cells, '#' land and '.' sea\n"
    "  SCALE: coarse cells (8 x 8 map units) a mask character stands for, 1 to 960, so that the mask's columns\n"
    "  times SCALE are at most 1216 and its rows times SCALE at most 960 (default 1)\n"
    "  REGION_ROWS, REGION_COLS: 1 to 255 each\n";
// Compared with the start of a caught message as well as printed, so an error that already opens
// with this prefix isn't given it twice.
constexpr std::string_view NavWriterName = "navwriter: ";
} // namespace

// Exit codes tell the failures apart: 2 for arguments the program won't take, 1 for a mask it
// cannot read or an exception from building or writing, 0 otherwise.
int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
    {
        std::cout << NavWriterUsage;
        return 0;
    }
    // Four arguments after the program name are refused too, since they would give REGION_ROWS
    // without REGION_COLS.
    if (argc != 3 && argc != 4 && argc != 6)
    {
        std::cerr << NavWriterUsage;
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
        // Left at 0 when no region arguments come, which makes Build leave out the junction file.
        std::uint8_t rows = 0;
        std::uint8_t cols = 0;
        long scale = 1;
        if (argc >= 4)
        {
            char* end = nullptr;
            scale = std::strtol(argv[3], &end, 10);
            // The end pointer catches trailing characters, as in "12px". Only the scale's own
            // range can be tested here; its product with the mask's size is known once FromText
            // has the text, so 2 x 2 characters at scale 600 fail there, with exit code 1.
            if (*argv[3] == '\0' || *end != '\0' || scale < 1 || scale > 960)
            {
                std::cerr << "navwriter: the scale must be a whole number from 1 to 960, with the mask's columns "
                             "times it at most 1216 and its rows times it at most 960\n";
                return 2;
            }
        }
        if (argc == 6)
        {
            char* rowsEnd = nullptr;
            char* colsEnd = nullptr;
            const long r = std::strtol(argv[4], &rowsEnd, 10);
            const long c = std::strtol(argv[5], &colsEnd, 10);
            // An empty argument parses as 0 and falls to the lower bound. The upper bound keeps
            // the casts to one byte lossless.
            if (*rowsEnd != '\0' || *colsEnd != '\0' || r < 1 || r > 255 || c < 1 || c > 255)
            {
                std::cerr << "navwriter: region rows and columns must lie in 1..255\n";
                return 2;
            }
            rows = static_cast<std::uint8_t>(r);
            cols = static_cast<std::uint8_t>(c);
        }
        const CNavWriter writer = CNavWriter::FromText(text.str(), static_cast<std::int32_t>(scale));
        CNavWriter::Write(writer.Build(rows, cols), argv[2]);
        // The size is in coarse cells after scaling: a mask of 2 x 2 characters at scale 3 prints
        // 6 x 6.
        std::cout << "navwriter: " << writer.Width() << " x " << writer.Height() << " cells, " << writer.Nodes().size()
                  << " nodes\n";
    }
    catch (const std::exception& e)
    {
        // The library's own errors carry the name; the standard library's do not.
        const std::string_view what = e.what();
        std::cerr << (what.substr(0, NavWriterName.size()) == NavWriterName ? "" : NavWriterName) << what << "\n";
        return 1;
    }
    return 0;
}
