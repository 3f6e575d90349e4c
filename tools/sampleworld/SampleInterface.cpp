// The sample world's interface files: the three black bitmap fonts of "scripts/fonts.ini" cut from DejaVu Sans,
// and the six part maps the program loads at every start, over one generated texture page of four squares.
#include "SampleWorld.h"

#include "ByteWriter.h"
#include "FontWriter.h"
#include "HashName.h"

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace NSampleWorld
{
namespace
{
namespace fs = std::filesystem;

constexpr const char* kFontFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr std::uint32_t kNameField = 256;
constexpr std::uint32_t kPageRecord = 284;
constexpr const char* kPageImage = "imagesSD\\menu\\sample_page.vyr";
constexpr const char* kPartMapFolders[] = {"menu", "seekarte", "spanien", "holland", "england", "frankreich"};
constexpr const char* kSquares[] = {"red", "green", "blue", "white"};
constexpr std::uint32_t kSquareColours[] = {0xFFC02020u, 0xFF20A040u, 0xFF2040C0u, 0xFFF0F0F0u};
constexpr std::uint32_t kSquare = 16;

// The library's file header: its name, its size and the format version, then zeros to 28 bytes.
void LibraryFileHeader(CByteWriter& out)
{
    out.Bytes("K2DFILE", 8);
    out.U32(28);
    out.U32(13);
    out.Zeros(12);
}

void NameField(CByteWriter& out, const std::string& name)
{
    std::string field = name.substr(0, kNameField - 1);
    field.resize(kNameField, '\0');
    out.Bytes(field.data(), kNameField);
}

std::string Text(const std::vector<std::uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// The glyph sheet's ".vyr" file, which the writer gives only as a file.
std::string GlyphSheet(const SBitmapFontCells& cells)
{
    const fs::path scratch = fs::temp_directory_path() / ("sampleworld-sheet-" + std::to_string(::getpid()) + ".vyr");
    WriteGlyphSheet(cells, scratch.string());
    std::ifstream in(scratch, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    fs::remove(scratch);
    if (bytes.empty())
        throw std::runtime_error("cannot write the glyph sheet " + scratch.string());
    return bytes;
}

std::string PagePath(const char* folder)
{
    return std::string("scripts\\") + folder + "\\sample.page";
}

std::string PartName(const char* folder, const char* square)
{
    return std::string("imagesSD\\") + folder + "\\sample_" + square + ".vyr";
}

// The page of the four squares side by side: a static image (flags 0) with one part per square.
std::string TexturePage()
{
    CByteWriter out;
    LibraryFileHeader(out);
    out.Bytes("SH_TEXPG", 8);
    out.U32(kPageRecord);
    out.I32(static_cast<std::int32_t>(std::size(kSquares)));
    NameField(out, kPageImage);
    out.U32(0);
    out.Zeros(8);
    for (std::uint32_t i = 0; i < std::size(kSquares); ++i)
    {
        out.U32(kPageRecord);
        out.I32(static_cast<std::int32_t>(i * kSquare));
        out.I32(0);
        out.I32(static_cast<std::int32_t>(kSquare));
        out.I32(static_cast<std::int32_t>(kSquare));
        NameField(out,
                  std::string(kPageImage) + "." + std::string(8 - std::to_string(i).size(), '0') + std::to_string(i));
        out.Zeros(8);
    }
    return Text(out.Take());
}

// The squares' part names of the folder, each the index of its square on the folder's page.
std::string PartMap(const char* folder)
{
    CByteWriter out;
    LibraryFileHeader(out);
    out.U32(static_cast<std::uint32_t>(std::size(kSquares)));
    for (std::uint32_t i = 0; i < std::size(kSquares); ++i)
    {
        const std::string page = PagePath(folder);
        out.U32(NK2dLib::HashName(PartName(folder, kSquares[i]).c_str()));
        out.U32(static_cast<std::uint32_t>(page.size()));
        out.Bytes(page.data(), page.size());
        out.U32(i);
    }
    return Text(out.Take());
}

SBitmapFontCells Squares()
{
    SBitmapFontCells cells;
    cells.cellWidth = kSquare;
    cells.cellHeight = kSquare;
    cells.glyphCount = static_cast<std::uint32_t>(std::size(kSquares));
    const std::uint32_t width = kSquare * cells.glyphCount;
    cells.sheet.assign(static_cast<std::size_t>(width) * kSquare, 0);
    for (std::uint32_t y = 0; y < kSquare; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            cells.sheet[y * width + x] = kSquareColours[x / kSquare];
    return cells;
}
} // namespace

std::map<std::string, std::string> InterfaceFiles()
{
    std::map<std::string, std::string> files;
    std::string fontList;
    for (int pixels : {12, 13, 16})
    {
        SBitmapFontCells font = RasterizeBitmapFont(kFontFace, pixels, DefaultCharacters());
        // Black glyphs: the coverage stays in the alpha.
        for (std::uint32_t& pixel : font.sheet)
            pixel &= 0xFF000000u;
        const std::string name = "fonts/black" + std::to_string(pixels);
        files[name + ".vyr"] = GlyphSheet(font);
        files[name + ".fnt"] = Text(WriteBitmapFontDescription(font));
        fontList += "[Font" + std::to_string(pixels) + "]\nFont=fonts\\black" + std::to_string(pixels) +
                    ".vyr\nFntFile=fonts\\black" + std::to_string(pixels) + ".fnt\n";
    }
    files["scripts/fonts.ini"] = fontList;
    files["imagesSD/menu/sample_page.vyr"] = GlyphSheet(Squares());
    for (const char* folder : kPartMapFolders)
    {
        files["scripts/" + std::string(folder) + "/sample.page"] = TexturePage();
        files["scripts/" + std::string(folder) + "/partmap.007"] = PartMap(folder);
    }
    return files;
}
} // namespace NSampleWorld
