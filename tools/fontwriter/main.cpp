// fontwriter FONT.ttf PIXELS OUT.fnt OUT.vyr [CHARACTERS]
// Writes a bitmap font of the face at that pixel height: its description file and its glyph sheet.
#include "FontWriter.h"

#include "Text.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>

namespace
{
// Turns the command line into one font held in memory and writes it out as two files. main checks
// the pixel size, has the face rasterized with the given or the default characters and builds the
// description bytes before it opens the first output; the glyph sheet follows last. A
// CFontWriterError on the way ends in one message and exit code 1, while a wrong number of
// arguments prints the usage and returns 2.
const char* const FontWriterUsage =
    "usage: fontwriter FONT.ttf PIXELS OUT.fnt OUT.vyr [CHARACTERS]\n"
    "  PIXELS: the cell height, 1 to 255\n"
    "  CHARACTERS: the font's characters in UTF-8, each one that Windows-1252 holds, the first one standing\n"
    "  for all others (default: the printable ASCII characters, space first)\n";

// The font's codes are Windows-1252; the argument comes from a UTF-8 terminal.
std::string FontCharacters(const char* utf8)
{
    const std::u16string wide = NText::Utf8ToUtf16(utf8);
    const std::string codes = NText::Utf16ToCp1252(wide);
    // The codes are turned back to UTF-16 and compared with the input, so text that does not
    // survive the round trip is refused.
    if (NText::Cp1252ToUtf16(codes) != wide)
        throw CFontWriterError(std::string("the characters \"") + utf8 +
                               "\" are not UTF-8 or hold one that Windows-1252 has no code for");
    return codes;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
    {
        std::cout << FontWriterUsage;
        return 0;
    }
    if (argc != 5 && argc != 6)
    {
        std::cerr << FontWriterUsage;
        return 2;
    }
    try
    {
        char* end = nullptr;
        const long pixels = std::strtol(argv[2], &end, 10);
        // strtol stops at the first character it cannot use: "12px" leaves end on the 'p' and is
        // refused.
        if (*argv[2] == '\0' || *end != '\0' || pixels < 1 || pixels > 255)
            throw CFontWriterError(std::string("\"") + argv[2] + "\" is no pixel size: give a number from 1 to 255");
        const SBitmapFontCells font = RasterizeBitmapFont(argv[1], static_cast<int>(pixels),
                                                          argc == 6 ? FontCharacters(argv[5]) : DefaultCharacters());
        const std::vector<std::uint8_t> description = WriteBitmapFontDescription(font);
        std::ofstream out(argv[3], std::ios::binary);
        out.write(reinterpret_cast<const char*>(description.data()), static_cast<std::streamsize>(description.size()));
        // A stream that did not open fails its write too, so this one check covers both.
        if (!out)
            throw CFontWriterError(std::string("cannot write ") + argv[3]);
        WriteGlyphSheet(font, argv[4]);
    }
    catch (const CFontWriterError& error)
    {
        std::cerr << "fontwriter: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
