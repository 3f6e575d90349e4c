// fontwriter FONT.ttf PIXELS OUT.fnt OUT.vyr [CHARACTERS]
// Writes a bitmap font of the face at that pixel height: its description file and its glyph sheet.
#include "FontWriter.h"

#include <cstdlib>
#include <fstream>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 5 && argc != 6)
    {
        std::cerr << "usage: fontwriter FONT.ttf PIXELS OUT.fnt OUT.vyr [CHARACTERS]\n"
                     "  CHARACTERS: the 8-bit characters of the font, the first one standing for all others\n"
                     "  (default: the printable ASCII characters, space first)\n";
        return 2;
    }
    try
    {
        const int pixels = std::atoi(argv[2]);
        const SBitmapFontCells font = RasterizeBitmapFont(argv[1], pixels, argc == 6 ? argv[5] : DefaultCharacters());
        const std::vector<std::uint8_t> description = WriteBitmapFontDescription(font);
        std::ofstream out(argv[3], std::ios::binary);
        out.write(reinterpret_cast<const char*>(description.data()), static_cast<std::streamsize>(description.size()));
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
