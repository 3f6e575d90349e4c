// The sample world's interface files: the three black bitmap fonts of "scripts/fonts.ini" cut from DejaVu Sans,
// the six part maps the program loads at every start, over one generated texture page of four squares, and the
// pictures of the game's bars and pictures: their parts on a second page of the menu's map, the rest as images.
#include "SampleWorld.h"

#include "ByteWriter.h"
#include "FontWriter.h"
#include "HashName.h"

#include <unistd.h>

#include <algorithm>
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

struct SPagePart
{
    std::int32_t left;
    std::int32_t top;
    std::int32_t width;
    std::int32_t height;
};

// A static image (flags 0) with one part per rectangle.
std::string TexturePage(const std::string& image, const std::vector<SPagePart>& parts)
{
    CByteWriter out;
    LibraryFileHeader(out);
    out.Bytes("SH_TEXPG", 8);
    out.U32(kPageRecord);
    out.I32(static_cast<std::int32_t>(parts.size()));
    NameField(out, image);
    out.U32(0);
    out.Zeros(8);
    for (std::size_t i = 0; i < parts.size(); ++i)
    {
        out.U32(kPageRecord);
        out.I32(parts[i].left);
        out.I32(parts[i].top);
        out.I32(parts[i].width);
        out.I32(parts[i].height);
        const std::string index = std::to_string(i);
        NameField(out, image + "." + std::string(8 - index.size(), '0') + index);
        out.Zeros(8);
    }
    return Text(out.Take());
}

// The page of the four squares side by side.
std::string SquaresPage()
{
    std::vector<SPagePart> parts;
    for (std::uint32_t i = 0; i < std::size(kSquares); ++i)
        parts.push_back({static_cast<std::int32_t>(i * kSquare), 0, static_cast<std::int32_t>(kSquare),
                         static_cast<std::int32_t>(kSquare)});
    return TexturePage(kPageImage, parts);
}

struct SPartName
{
    std::string name;
    std::string page;
    std::uint32_t index;
};

std::string PartMap(const std::vector<SPartName>& parts)
{
    CByteWriter out;
    LibraryFileHeader(out);
    out.U32(static_cast<std::uint32_t>(parts.size()));
    for (const SPartName& part : parts)
    {
        out.U32(NK2dLib::HashName(part.name.c_str()));
        out.U32(static_cast<std::uint32_t>(part.page.size()));
        out.Bytes(part.page.data(), part.page.size());
        out.U32(part.index);
    }
    return Text(out.Take());
}

// A picture of its own pixels, ARGB, row by row.
class CCanvas
{
public:
    CCanvas(std::int32_t width, std::int32_t height) : m_width(width), m_height(height)
    {
        m_pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    }
    void Set(std::int32_t x, std::int32_t y, std::uint32_t colour)
    {
        if (x >= 0 && y >= 0 && x < m_width && y < m_height)
            m_pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x)] =
                colour;
    }
    void Fill(const SPagePart& r, std::uint32_t colour)
    {
        for (std::int32_t y = r.top; y < r.top + r.height; ++y)
            for (std::int32_t x = r.left; x < r.left + r.width; ++x)
                Set(x, y, colour);
    }
    // Lighter towards the middle of its rows (across) or of its columns (along), as a rounded bar.
    void Bar(const SPagePart& r, std::uint32_t colour, bool vertical)
    {
        for (std::int32_t y = r.top; y < r.top + r.height; ++y)
            for (std::int32_t x = r.left; x < r.left + r.width; ++x)
            {
                const std::int32_t across = vertical ? x - r.left : y - r.top;
                const std::int32_t extent = vertical ? r.width : r.height;
                const std::int32_t edge = std::min(across, extent - 1 - across);
                Set(x, y, Shade(colour, 60 + 40 * std::min(edge, 3) / 3));
            }
    }
    std::string Vyr() const
    {
        SBitmapFontCells cells;
        cells.cellWidth = static_cast<std::uint32_t>(m_width);
        cells.cellHeight = static_cast<std::uint32_t>(m_height);
        cells.glyphCount = 1;
        cells.sheet = m_pixels;
        return GlyphSheet(cells);
    }

    // The colour at a percentage of its brightness.
    static std::uint32_t Shade(std::uint32_t colour, std::int32_t percent)
    {
        std::uint32_t out = colour & 0xFF000000u;
        for (int shift : {0, 8, 16})
        {
            const std::int32_t channel = static_cast<std::int32_t>((colour >> shift) & 0xFFu) * percent / 100;
            out |= static_cast<std::uint32_t>(std::min(channel, 255)) << shift;
        }
        return out;
    }

private:
    std::int32_t m_width;
    std::int32_t m_height;
    std::vector<std::uint32_t> m_pixels;
};

// The bars' parts on the menu's second page.
struct SBarPicture
{
    const char* name;
    SPagePart rect;
};
constexpr const char* kBarsPage = "scripts\\menu\\bars.page";
constexpr const char* kBarsImage = "imagesSD\\menu\\bars_page.vyr";
const SBarPicture kBarPictures[] = {
    {"imagesSD\\menu\\Konvoi_Zustand_Gruen.vyr", {0, 0, 8, 40}},
    {"imagesSD\\menu\\Konvoi_Zustand_Rot.vyr", {8, 0, 8, 40}},
    {"imagesSD\\menu\\SchTrans_Zustand_Gruen.vyr", {16, 0, 100, 10}},
    {"imagesSD\\menu\\SchTrans_Zustand_Rot.vyr", {16, 10, 100, 10}},
    {"imagesSD\\menu\\XP_Bubble.vyr", {16, 20, 10, 10}},
    {"imagesSD\\menu\\XP_Bar_BG.vyr", {0, 40, 104, 8}},
    {"imagesSD\\menu\\XP_Bar.vyr", {0, 48, 100, 6}},
};

std::string BarsPicture()
{
    constexpr std::uint32_t kGreen = 0xFF30C040u;
    constexpr std::uint32_t kRed = 0xFFD02818u;
    CCanvas page(128, 64);
    page.Bar(kBarPictures[0].rect, kGreen, true);
    page.Bar(kBarPictures[1].rect, kRed, true);
    page.Bar(kBarPictures[2].rect, kGreen, false);
    page.Bar(kBarPictures[3].rect, kRed, false);
    // A golden bubble, round on its clear square.
    const SPagePart bubble = kBarPictures[4].rect;
    for (std::int32_t y = 0; y < bubble.height; ++y)
        for (std::int32_t x = 0; x < bubble.width; ++x)
        {
            const std::int32_t dx = 2 * x + 1 - bubble.width;
            const std::int32_t dy = 2 * y + 1 - bubble.height;
            const std::int32_t d = dx * dx + dy * dy;
            if (d <= bubble.width * bubble.width)
                page.Set(bubble.left + x, bubble.top + y,
                         CCanvas::Shade(0xFFF0C030u, d < bubble.width * bubble.width / 3 ? 100 : 75));
        }
    // The experience bar's dark groove with a lighter rim, and its blue fill.
    page.Fill(kBarPictures[5].rect, 0xFF6A5030u);
    const SPagePart groove = kBarPictures[5].rect;
    page.Fill({groove.left + 1, groove.top + 1, groove.width - 2, groove.height - 2}, 0xFF281C10u);
    page.Bar(kBarPictures[6].rect, 0xFF3070F0u, false);
    return page.Vyr();
}

// The flash over the experience bar's groove: white, brightest along its middle.
std::string FlashPicture()
{
    CCanvas flash(102, 6);
    flash.Bar({0, 0, 102, 6}, 0xFFFFFFFFu, false);
    return flash.Vyr();
}

// The town battle's backdrop: sky above a town wall and the field before it.
std::string SoldierBackground()
{
    CCanvas picture(128, 96);
    for (std::int32_t y = 0; y < 96; ++y)
    {
        const std::uint32_t sky = CCanvas::Shade(0xFF80B0F0u, 70 + 30 * y / 96);
        picture.Fill({0, y, 128, 1}, y < 50 ? sky : CCanvas::Shade(0xFF709040u, 100 - 30 * (y - 50) / 46));
    }
    picture.Fill({0, 30, 128, 20}, 0xFFA09070u);
    for (std::int32_t x = 0; x < 128; x += 12)
        picture.Fill({x, 26, 6, 4}, 0xFFA09070u);
    return picture.Vyr();
}

// The soldiers' page: four English redcoats side by side, on a clear ground.
std::string SoldierPage()
{
    CCanvas page(64, 32);
    for (std::int32_t i = 0; i < 4; ++i)
    {
        const std::int32_t x = i * 16;
        page.Fill({x + 6, 2, 4, 4}, 0xFFE0B090u);
        page.Fill({x + 4, 6, 8, 12}, 0xFFC01818u);
        page.Fill({x + 4, 12, 8, 2}, 0xFFF0F0F0u);
        page.Fill({x + 5, 18, 2, 12 - i}, 0xFF202020u);
        page.Fill({x + 9, 18, 2, 9 + i}, 0xFF202020u);
        page.Fill({x + 12, 0, 1, 18}, 0xFF504030u);
    }
    return page.Vyr();
}

// The shipyard's ship of a type: a hull that grows with the type, one mast more every fourth type, and sails.
std::string ShipPicture(std::int32_t type)
{
    constexpr std::int32_t kWidth = 128;
    constexpr std::int32_t kHeight = 80;
    CCanvas ship(kWidth, kHeight);
    const std::int32_t length = 60 + 5 * type;
    const std::int32_t left = (kWidth - length) / 2;
    for (std::int32_t y = 0; y < 14; ++y)
    {
        const std::int32_t inset = y * y / 14;
        ship.Fill({left + inset, kHeight - 14 + y, length - 2 * inset, 1}, CCanvas::Shade(0xFF805830u, 100 - 3 * y));
    }
    const std::int32_t masts = 1 + type / 4;
    for (std::int32_t m = 0; m < masts; ++m)
    {
        const std::int32_t x = left + length * (m + 1) / (masts + 1);
        ship.Fill({x, 8, 2, kHeight - 22}, 0xFF503820u);
        for (std::int32_t sail = 0; sail < 2; ++sail)
        {
            const std::int32_t width = 18 + type - 4 * sail;
            ship.Fill({x - width / 2 + 1, 12 + sail * 22, width, 18}, 0xFFF4F0E0u);
        }
    }
    ship.Fill({left + length * (masts) / (masts + 1) - 6, 4, 10, 5}, type % 2 ? 0xFFD02020u : 0xFF2040C0u);
    return ship.Vyr();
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
        const std::string page = PagePath(folder);
        std::vector<SPartName> parts;
        for (std::uint32_t i = 0; i < std::size(kSquares); ++i)
            parts.push_back({PartName(folder, kSquares[i]), page, i});
        if (std::string(folder) == "menu")
            for (std::uint32_t i = 0; i < std::size(kBarPictures); ++i)
                parts.push_back({kBarPictures[i].name, kBarsPage, i});
        files["scripts/" + std::string(folder) + "/sample.page"] = SquaresPage();
        files["scripts/" + std::string(folder) + "/partmap.007"] = PartMap(parts);
    }
    std::vector<SPagePart> bars;
    for (const SBarPicture& part : kBarPictures)
        bars.push_back(part.rect);
    files["scripts/menu/bars.page"] = TexturePage(kBarsImage, bars);
    files["imagesSD/menu/bars_page.vyr"] = BarsPicture();
    files["images/XPBar Flash.vyr"] = FlashPicture();
    files["images/Hintergrund_Soldat_Links.vyr"] = SoldierBackground();
    files["images/Texpage_Soldat_England.vyr"] = SoldierPage();
    for (std::int32_t type = 0; type < 12; ++type)
    {
        const std::string number = std::to_string(type + 1);
        files["images/Werft/Schiff_" + std::string(2 - number.size(), '0') + number + ".vyr"] = ShipPicture(type);
    }
    return files;
}
} // namespace NSampleWorld
