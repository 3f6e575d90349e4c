// The sample world's interface files: the three black bitmap fonts of "scripts/fonts.ini" cut from DejaVu Sans,
// the six part maps the program loads at every start, over one generated texture page of four squares, and in the
// menu's the centre buttons' symbols with their animations and the trade-route icons, on a page of their own.
#include "SampleWorld.h"

#include "Animation.h"
#include "ByteWriter.h"
#include "FontWriter.h"
#include "HashName.h"
#include "LibraryGlobals.h"
#include "NamedObjectRegistry.h"
#include "PartMap.h"
#include "ResourceFileNames.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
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
constexpr const char* kSymbolImage = "imagesSD\\menu\\symbols.vyr";
constexpr const char* kSymbolPage = "scripts\\menu\\symbols.page";
constexpr std::uint32_t kSymbol = 24;
constexpr std::uint32_t kIcon = 16;
// The centre buttons' symbols in the order of the buttons' table; the animation of each is
// "scripts\menu\<name>.anim".
constexpr const char* kSymbolNames[] = {"Symbol_Muenzen",        "Symbol_Geschenk",
                                        "Symbol_Frachthandel",   "Symbol_SymbolPraemie",
                                        "Symbol_Gluecksspiel",   "Symbol_Warenhandel",
                                        "Symbol_BeuteAufteilen", "Symbol_Doppelpfeil",
                                        "Symbol_Haus",           "Symbol_SchiffRepariern",
                                        "Symbol_Quit",           "Symbol_Chronik",
                                        "Symbol_Logbuch",        "Symbol_TM",
                                        "Symbol_Optionen",       "Symbol_Mensch",
                                        "Symbol_Entern",         "Symbol_Vendralsteckbrief",
                                        "Symbol_Kapitulation",   "Symbol_karibik karte",
                                        "Symbol_kartenTeile",    "Symbol_gemahlin",
                                        "Symbol_Gouv",           "Symbol_Persoenliches",
                                        "Symbol_Entern_rot",     "Symbol_Entern_gruen",
                                        "Symbol_NoFlag",         "Symbol_Statistik"};
constexpr std::size_t kSymbolCount = std::size(kSymbolNames);
// The trade-route stop's icons: repair in the town, do not call there.
constexpr const char* kRouteIcons[] = {"imagesSD\\menu\\HR_Stadt_Reparatur_Icn.vyr",
                                       "imagesSD\\menu\\HR_Stadt_Nicht_Anfahren_Icn.vyr"};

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

std::string PagePartName(const std::string& image, std::size_t index)
{
    const std::string digits = std::to_string(index);
    return image + "." + std::string(8 - digits.size(), '0') + digits;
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
    std::int32_t x;
    std::int32_t y;
    std::int32_t width;
    std::int32_t height;
};

// A page over a static image (flags 0): one part per rectangle, named as the library names a compiled page's
// parts, the image's name and the index in eight digits.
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
        out.I32(parts[i].x);
        out.I32(parts[i].y);
        out.I32(parts[i].width);
        out.I32(parts[i].height);
        NameField(out, PagePartName(image, i));
        out.Zeros(8);
    }
    return Text(out.Take());
}

struct SPartMapEntry
{
    std::string part;
    std::string page;
    std::uint32_t index;
};

// The squares' part names of the folder, each the index of its square on the folder's page, and the entries given.
std::string PartMap(const char* folder, const std::vector<SPartMapEntry>& more)
{
    std::vector<SPartMapEntry> entries;
    for (std::uint32_t i = 0; i < std::size(kSquares); ++i)
        entries.push_back({PartName(folder, kSquares[i]), PagePath(folder), i});
    entries.insert(entries.end(), more.begin(), more.end());
    CByteWriter out;
    LibraryFileHeader(out);
    out.U32(static_cast<std::uint32_t>(entries.size()));
    for (const SPartMapEntry& entry : entries)
    {
        out.U32(NK2dLib::HashName(entry.part.c_str()));
        out.U32(static_cast<std::uint32_t>(entry.page.size()));
        out.Bytes(entry.page.data(), entry.page.size());
        out.U32(entry.index);
    }
    return Text(out.Take());
}

// The symbols side by side, then the two icons, top-aligned on one picture.
std::vector<SPagePart> SymbolParts()
{
    std::vector<SPagePart> parts;
    for (std::size_t i = 0; i < kSymbolCount; ++i)
        parts.push_back({static_cast<std::int32_t>(i * kSymbol), 0, kSymbol, kSymbol});
    for (std::size_t i = 0; i < std::size(kRouteIcons); ++i)
        parts.push_back({static_cast<std::int32_t>(kSymbolCount * kSymbol + i * kIcon), 0, kIcon, kIcon});
    return parts;
}

// A hue of the colour circle, opaque.
std::uint32_t Hue(double turn)
{
    const auto channel = [turn](double offset)
    {
        const double value = 0.5 + 0.5 * std::cos(2.0 * 3.14159265358979323846 * (turn - offset));
        return static_cast<std::uint32_t>(std::lround(40.0 + 180.0 * value));
    };
    return 0xFF000000u | channel(0.0) << 16 | channel(1.0 / 3.0) << 8 | channel(2.0 / 3.0);
}

// White over the colour by the coverage.
std::uint32_t Over(std::uint32_t colour, std::uint32_t coverage)
{
    std::uint32_t mixed = colour & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
    {
        const std::uint32_t below = (colour >> shift) & 0xFFu;
        mixed |= ((below * (255 - coverage) + 255 * coverage) / 255) << shift;
    }
    return mixed;
}

// Each symbol a disc of its own hue with its name's first letter in white; the repair icon a green square with a
// white cross, the other a red one with a white diagonal cross.
SBitmapFontCells SymbolPicture()
{
    const std::vector<SPagePart> parts = SymbolParts();
    SBitmapFontCells picture;
    picture.cellWidth = static_cast<std::uint32_t>(parts.back().x + parts.back().width);
    picture.cellHeight = kSymbol;
    picture.glyphCount = 1;
    picture.sheet.assign(static_cast<std::size_t>(picture.cellWidth) * kSymbol, 0);
    const auto at = [&picture](std::int32_t x, std::int32_t y) -> std::uint32_t&
    { return picture.sheet[static_cast<std::size_t>(y) * picture.cellWidth + static_cast<std::size_t>(x)]; };
    const SBitmapFontCells letters = RasterizeBitmapFont(kFontFace, 16, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    const std::uint32_t letterRow = letters.cellWidth * letters.glyphCount;
    for (std::size_t i = 0; i < kSymbolCount; ++i)
    {
        const std::int32_t left = parts[i].x;
        const char initial = static_cast<char>(std::toupper(static_cast<unsigned char>(kSymbolNames[i][7])));
        const std::uint32_t glyph = letters.map[static_cast<unsigned char>(initial)];
        const std::int32_t glyphWidth =
            letters.widths.empty() ? static_cast<std::int32_t>(letters.cellWidth) : letters.widths[glyph];
        const std::int32_t glyphLeft = (static_cast<std::int32_t>(kSymbol) - glyphWidth) / 2;
        const std::int32_t glyphTop =
            (static_cast<std::int32_t>(kSymbol) - static_cast<std::int32_t>(letters.cellHeight)) / 2;
        const std::uint32_t colour = Hue(static_cast<double>(i) / kSymbolCount);
        for (std::int32_t y = 0; y < static_cast<std::int32_t>(kSymbol); ++y)
            for (std::int32_t x = 0; x < static_cast<std::int32_t>(kSymbol); ++x)
            {
                const double dx = x - 11.5;
                const double dy = y - 11.5;
                if (dx * dx + dy * dy > 11.5 * 11.5)
                    continue;
                std::uint32_t coverage = 0;
                const std::int32_t gx = x - glyphLeft;
                const std::int32_t gy = y - glyphTop;
                if (gx >= 0 && gy >= 0 && gx < static_cast<std::int32_t>(letters.cellWidth) &&
                    gy < static_cast<std::int32_t>(letters.cellHeight))
                    coverage = letters.sheet[static_cast<std::size_t>(gy) * letterRow + glyph * letters.cellWidth +
                                             static_cast<std::uint32_t>(gx)] >>
                               24;
                at(left + x, y) = Over(colour, coverage);
            }
    }
    for (std::size_t i = 0; i < std::size(kRouteIcons); ++i)
    {
        const SPagePart& icon = parts[kSymbolCount + i];
        for (std::int32_t y = 0; y < icon.height; ++y)
            for (std::int32_t x = 0; x < icon.width; ++x)
            {
                const bool cross =
                    i == 0 ? (x >= 6 && x < 10) || (y >= 6 && y < 10) : std::abs(x - y) < 2 || std::abs(x + y - 15) < 2;
                const bool edge = x == 0 || y == 0 || x == icon.width - 1 || y == icon.height - 1;
                at(icon.x + x, y) = cross && !edge ? 0xFFFFFFFFu : i == 0 ? 0xFF208040u : 0xFFC02020u;
            }
    }
    return picture;
}

// The current folder for the library's writers while it lives: a scratch folder of its own, gone afterwards.
class CScratchFolder
{
public:
    CScratchFolder()
        : m_path(fs::temp_directory_path() / ("sampleworld-symbols-" + std::to_string(::getpid()))),
          m_caller(fs::current_path())
    {
        fs::remove_all(m_path);
        fs::create_directories(m_path);
        fs::current_path(m_path);
    }
    ~CScratchFolder()
    {
        std::error_code ignored;
        fs::current_path(m_caller, ignored);
        fs::remove_all(m_path, ignored);
    }
    CScratchFolder(const CScratchFolder&) = delete;
    CScratchFolder& operator=(const CScratchFolder&) = delete;

    void Write(const std::string& name, const std::string& text) const
    {
        std::ofstream(m_path / name, std::ios::binary) << text;
    }

private:
    fs::path m_path;
    fs::path m_caller;
};

// The symbols' animations, one frame each showing its part at its own size, compiled by the 2D library's
// animation writer from a page and animation description, as the game compiles its own.
std::vector<std::string> SymbolAnimations()
{
    const std::vector<SPagePart> parts = SymbolParts();
    const CScratchFolder scratch;
    std::string page =
        std::string("[TEX1]\nTextureFile=") + kSymbolImage + "\nCount=" + std::to_string(parts.size()) + "\n";
    for (std::size_t i = 0; i < parts.size(); ++i)
        page += "OffsetNSize" + std::to_string(i) + "=" + std::to_string(parts[i].x) + " 0 " +
                std::to_string(parts[i].width) + " " + std::to_string(parts[i].height) + "\n";
    scratch.Write("symbols.ini", page);
    std::string animations;
    for (std::size_t i = 0; i < kSymbolCount; ++i)
        animations += "[ANIM" + std::to_string(i + 1) + "]\nTimers=symbols_timers.ini\nTimerIDs=1\nCount=1\nFrame0=1 " +
                      std::to_string(i) + " 0 0 0 " + std::to_string(kSymbol) + " " + std::to_string(kSymbol) + " 0\n";
    scratch.Write("symbols_anim.ini", animations);
    scratch.Write("symbols_timers.ini", "[TIMER1]\nCount=1\nTimes=100\n");

    // The writer works on the library's shared resources; they are this function's alone and go with it.
    auto registry = std::make_unique<NK2dLib::NamedObjectRegistry>();
    NK2dLib::CPartMap partMap;
    NK2dLib::CResourceFileNames names;
    names.SetTextureBaseName("symbols.ini");
    NK2dLib::g_pNamedObjectRegistry = registry.get();
    NK2dLib::g_pPartMap = &partMap;
    NK2dLib::g_pResourceFileNames = &names;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < kSymbolCount; ++i)
    {
        std::uint32_t size = 0;
        const std::unique_ptr<std::uint8_t[]> block(
            NK2dLib::CAnimation::BuildAnimationData("symbols_anim.ini", static_cast<std::int32_t>(i + 1), size));
        if (!block)
            break;
        files.emplace_back(reinterpret_cast<const char*>(block.get()), size);
    }
    registry.reset();
    NK2dLib::g_pResourceFileNames = nullptr;
    NK2dLib::g_pPartMap = nullptr;
    NK2dLib::g_pNamedObjectRegistry = nullptr;
    if (files.size() != kSymbolCount)
        throw std::runtime_error(std::string("cannot compile the animation of ") + kSymbolNames[files.size()]);
    return files;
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
    std::vector<SPagePart> squares;
    for (std::uint32_t i = 0; i < std::size(kSquares); ++i)
        squares.push_back({static_cast<std::int32_t>(i * kSquare), 0, kSquare, kSquare});

    // The menu's part map also knows the symbols and the route icons.
    std::vector<SPartMapEntry> menu;
    for (std::uint32_t i = 0; i < kSymbolCount; ++i)
        menu.push_back({PagePartName(kSymbolImage, i), kSymbolPage, i});
    for (std::uint32_t i = 0; i < std::size(kRouteIcons); ++i)
        menu.push_back({kRouteIcons[i], kSymbolPage, static_cast<std::uint32_t>(kSymbolCount) + i});
    files["imagesSD/menu/symbols.vyr"] = GlyphSheet(SymbolPicture());
    files["scripts/menu/symbols.page"] = TexturePage(kSymbolImage, SymbolParts());
    const std::vector<std::string> animations = SymbolAnimations();
    for (std::size_t i = 0; i < kSymbolCount; ++i)
        files["scripts/menu/" + std::string(kSymbolNames[i]) + ".anim"] = animations[i];

    for (const char* folder : kPartMapFolders)
    {
        files["scripts/" + std::string(folder) + "/sample.page"] = TexturePage(kPageImage, squares);
        files["scripts/" + std::string(folder) + "/partmap.007"] =
            PartMap(folder, std::string(folder) == "menu" ? menu : std::vector<SPartMapEntry>{});
    }
    return files;
}
} // namespace NSampleWorld
