// The sample world's interface files: the three black bitmap fonts of "scripts/fonts.ini" cut from DejaVu Sans,
// the six part maps the program loads at every start, over one generated texture page of four squares, and in the
// menu's the centre buttons' symbols with their animations and the trade-route icons, on a page of their own, the
// bars' parts on another, the ship and captain entries' and the dice's on a third and the controls' looks with
// their animations on a fourth, the wares' icons with their animation on a fifth; the sea chart's town and convoy
// pictures with the convoys' arrow, and a page of ship pictures a ship type; the pictures of the game's experience
// flash, soldiers and ships as images.
#include "SampleWorld.h"

#include "Animation.h"
#include "ByteWriter.h"
#include "FontWriter.h"
#include "HashName.h"
#include "LibraryGlobals.h"
#include "NamedObjectRegistry.h"
#include "PartMap.h"
#include "ResourceFileNames.h"
#include "SamplePainting.h"
#include "Text.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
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
// The wares' icons: one animation of 60 frames of 20 x 20 pixels, an enabled and a disabled look a ware.
constexpr const char* kWareIconImage = "imagesSD\\menu\\ware_icons.vyr";
constexpr const char* kWareIconPage = "scripts\\menu\\ware_icons.page";
constexpr std::int32_t kWareIcon = 20;
constexpr std::int32_t kWareIconFrames = 60;
constexpr std::int32_t kWareIconsPerRow = 30;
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

// Each symbol a pictogram of what its button does on a disc of its own hue; the repair icon a green square with
// a white cross, the other a red one with a white diagonal cross.
SBitmapFontCells SymbolPicture()
{
    static_assert(kSymbolCount == kPaintedSymbols);
    const std::vector<SPagePart> parts = SymbolParts();
    SBitmapFontCells picture;
    picture.cellWidth = static_cast<std::uint32_t>(parts.back().x + parts.back().width);
    picture.cellHeight = kSymbol;
    picture.glyphCount = 1;
    picture.sheet.assign(static_cast<std::size_t>(picture.cellWidth) * kSymbol, 0);
    const auto at = [&picture](std::int32_t x, std::int32_t y) -> std::uint32_t&
    { return picture.sheet[static_cast<std::size_t>(y) * picture.cellWidth + static_cast<std::size_t>(x)]; };
    for (std::size_t i = 0; i < kSymbolCount; ++i)
    {
        const CPainting symbol = PaintSymbol(i, kSymbol, Hue(static_cast<double>(i) / kSymbolCount));
        for (std::int32_t y = 0; y < symbol.Height(); ++y)
            for (std::int32_t x = 0; x < symbol.Width(); ++x)
                at(parts[i].x + x, y) = symbol.At(x, y);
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

// How a part's animation shows it.
enum class EPartFit
{
    // At its own size.
    Natural,
    // As the middle cell alone, stretched over whatever size its drawable gives the animation.
    Stretched,
};

// The middle cell of a one-frame animation compiled from a description: the part stretched over the cell (flag
// word 2 of its horizontal flags), which the description's cells cannot say.
void StretchMiddleCell(std::string& block)
{
    constexpr std::size_t kCell = 344;
    constexpr std::size_t kTrailer = 12 + 12; // the separator after the cells, and the frame's set record
    constexpr std::size_t kMiddle = 4;
    if (block.size() < kTrailer + 9 * kCell)
        throw std::runtime_error("a look's animation is too short for its cells");
    const std::size_t cell = block.size() - kTrailer - 9 * kCell + kMiddle * kCell;
    const auto byte = [&block](std::size_t at) { return static_cast<std::uint8_t>(block[at]); };
    if ((byte(cell) | byte(cell + 1) << 8 | byte(cell + 2) << 16 | byte(cell + 3) << 24) != kCell ||
        byte(cell + 332) != 1)
        throw std::runtime_error("a look's animation has no middle cell");
    block[cell + 324] = 2;
}

// The animations "[ANIM1]" to "[ANIM<count>]" of the description, compiled by the 2D library's animation writer
// over a page description of the image's parts (page 1), as the game compiles its own; their frames' durations
// are 100 ms each, for the most frames an animation has.
std::vector<std::string> CompileAnimations(const std::string& stem, const char* image,
                                           const std::vector<SPagePart>& parts, const std::string& animations,
                                           std::size_t count, std::size_t frames = 1)
{
    const CScratchFolder scratch;
    std::string page = std::string("[TEX1]\nTextureFile=") + image + "\nCount=" + std::to_string(parts.size()) + "\n";
    for (std::size_t i = 0; i < parts.size(); ++i)
        page += "OffsetNSize" + std::to_string(i) + "=" + std::to_string(parts[i].x) + " " +
                std::to_string(parts[i].y) + " " + std::to_string(parts[i].width) + " " +
                std::to_string(parts[i].height) + "\n";
    scratch.Write(stem + ".ini", page);
    scratch.Write(stem + "_anim.ini", animations);
    scratch.Write(stem + "_timers.ini", "[TIMER1]\nCount=" + std::to_string(frames) + "\nTimes=100\n");

    // The writer works on the library's shared resources; they are this function's alone and go with it.
    auto registry = std::make_unique<NK2dLib::NamedObjectRegistry>();
    NK2dLib::CPartMap partMap;
    NK2dLib::CResourceFileNames names;
    names.SetTextureBaseName((stem + ".ini").c_str());
    NK2dLib::g_pNamedObjectRegistry = registry.get();
    NK2dLib::g_pPartMap = &partMap;
    NK2dLib::g_pResourceFileNames = &names;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < count; ++i)
    {
        std::uint32_t size = 0;
        const std::unique_ptr<std::uint8_t[]> block(NK2dLib::CAnimation::BuildAnimationData(
            (stem + "_anim.ini").c_str(), static_cast<std::int32_t>(i + 1), size));
        if (!block)
            break;
        files.emplace_back(reinterpret_cast<const char*>(block.get()), size);
    }
    registry.reset();
    NK2dLib::g_pResourceFileNames = nullptr;
    NK2dLib::g_pPartMap = nullptr;
    NK2dLib::g_pNamedObjectRegistry = nullptr;
    return files;
}

// One animation a part, each one frame showing its part.
std::vector<std::string> PartAnimations(const std::string& stem, const char* image, const std::vector<SPagePart>& parts,
                                        std::size_t count, EPartFit fit = EPartFit::Natural)
{
    std::string animations;
    for (std::size_t i = 0; i < count; ++i)
    {
        // Cells before the middle one name page 0, which has no description: they stay absent.
        const std::string before = fit == EPartFit::Stretched ? "0 0 0 0 0 0 0 0,0 0 0 0 0 0 0 0,0 0 0 0 0 0 0 0,"
                                                                "0 0 0 0 0 0 0 0,"
                                                              : "";
        animations += "[ANIM" + std::to_string(i + 1) + "]\nTimers=" + stem +
                      "_timers.ini\nTimerIDs=1\nCount=1\nFrame0=" + before + "1 " + std::to_string(i) + " 0 0 0 " +
                      std::to_string(parts[i].width) + " " + std::to_string(parts[i].height) + " 0\n";
    }
    std::vector<std::string> files = CompileAnimations(stem, image, parts, animations, count);
    if (fit == EPartFit::Stretched)
        for (std::string& file : files)
            StretchMiddleCell(file);
    return files;
}

// The symbols' animations.
std::vector<std::string> SymbolAnimations()
{
    std::vector<std::string> files = PartAnimations("symbols", kSymbolImage, SymbolParts(), kSymbolCount);
    if (files.size() != kSymbolCount)
        throw std::runtime_error(std::string("cannot compile the animation of ") + kSymbolNames[files.size()]);
    return files;
}

// The controls' looks side by side, top-aligned, on one picture of their own.
constexpr const char* kLookImage = "imagesSD\\menu\\looks.vyr";
constexpr const char* kLookPage = "scripts\\menu\\looks.page";

std::vector<SPagePart> LookRects()
{
    std::vector<SPagePart> rects;
    std::int32_t left = 0;
    for (const SLookPart& part : LookParts())
    {
        rects.push_back({left, 0, part.width, part.height});
        left += part.width;
    }
    return rects;
}

// A picture of its own pixels, ARGB, row by row.
class CCanvas
{
public:
    CCanvas(std::int32_t width, std::int32_t height) : m_width(width), m_height(height)
    {
        m_pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    }
    std::int32_t Width() const { return m_width; }
    std::int32_t Height() const { return m_height; }
    void Set(std::int32_t x, std::int32_t y, std::uint32_t colour)
    {
        if (x >= 0 && y >= 0 && x < m_width && y < m_height)
            m_pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x)] =
                colour;
    }
    void Fill(const SPagePart& r, std::uint32_t colour)
    {
        for (std::int32_t y = r.y; y < r.y + r.height; ++y)
            for (std::int32_t x = r.x; x < r.x + r.width; ++x)
                Set(x, y, colour);
    }
    // Lighter towards the middle of its rows (across) or of its columns (along), as a rounded bar.
    void Bar(const SPagePart& r, std::uint32_t colour, bool vertical)
    {
        for (std::int32_t y = r.y; y < r.y + r.height; ++y)
            for (std::int32_t x = r.x; x < r.x + r.width; ++x)
            {
                const std::int32_t across = vertical ? x - r.x : y - r.y;
                const std::int32_t extent = vertical ? r.width : r.height;
                const std::int32_t edge = std::min(across, extent - 1 - across);
                Set(x, y, Shade(colour, 60 + 40 * std::min(edge, 3) / 3));
            }
    }
    void Paint(const CPainting& picture, std::int32_t x, std::int32_t y)
    {
        for (std::int32_t row = 0; row < picture.Height(); ++row)
            for (std::int32_t column = 0; column < picture.Width(); ++column)
                Set(x + column, y + row, picture.At(column, row));
    }
    // A bottom-up 24-bit Windows bitmap, as the game's logos are.
    std::string Bmp() const
    {
        const std::uint32_t rowBytes = (static_cast<std::uint32_t>(m_width) * 3u + 3u) & ~3u;
        const std::uint32_t imageBytes = rowBytes * static_cast<std::uint32_t>(m_height);
        CByteWriter out;
        out.U8('B');
        out.U8('M');
        out.U32(54 + imageBytes);
        out.U32(0);
        out.U32(54);
        out.U32(40);
        out.U32(static_cast<std::uint32_t>(m_width));
        out.U32(static_cast<std::uint32_t>(m_height));
        out.U16(1);
        out.U16(24);
        out.U32(0);
        out.U32(imageBytes);
        out.U32(2835);
        out.U32(2835);
        out.U32(0);
        out.U32(0);
        for (std::int32_t y = m_height - 1; y >= 0; --y)
        {
            for (std::int32_t x = 0; x < m_width; ++x)
            {
                const std::uint32_t pixel = m_pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) +
                                                     static_cast<std::size_t>(x)];
                out.U8(static_cast<std::uint8_t>(pixel));
                out.U8(static_cast<std::uint8_t>(pixel >> 8));
                out.U8(static_cast<std::uint8_t>(pixel >> 16));
            }
            for (std::uint32_t pad = static_cast<std::uint32_t>(m_width) * 3u; pad < rowBytes; ++pad)
                out.U8(0);
        }
        const std::vector<std::uint8_t>& bytes = out.Data();
        return std::string(bytes.begin(), bytes.end());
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

// The minimap's town symbols on a page of their own: kinds 1 to 4, the highlight and the blink.
constexpr const char* kMinimapPage = "scripts\\menu\\minimap.page";
constexpr const char* kMinimapImage = "imagesSD\\menu\\minimap_page.vyr";
constexpr std::int32_t kTownSymbol = 5;
struct STownSymbol
{
    const char* name;
    std::uint32_t colour;
    // A store's gold dot in the middle.
    bool store;
};
const STownSymbol kTownSymbols[] = {
    {"imagesSD\\menu\\Minimap_Stadt.vyr", 0xFFF0E8D0u, false},
    {"imagesSD\\menu\\Minimap_Stadt_Mit_Lager.vyr", 0xFFF0E8D0u, true},
    {"imagesSD\\menu\\Minimap_GStadt.vyr", 0xFFC03020u, false},
    {"imagesSD\\menu\\Minimap_GStadt_Mit_Lager.vyr", 0xFFC03020u, true},
    {"imagesSD\\menu\\Minimap_Stadt_Highlight.vyr", 0xFFFFE040u, false},
    {"imagesSD\\menu\\Minimap_Stadt_Blink.vyr", 0xFFFFFFFFu, false},
};

std::vector<SPagePart> TownSymbolRects()
{
    std::vector<SPagePart> rects;
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(std::size(kTownSymbols)); ++i)
        rects.push_back({i * kTownSymbol, 0, kTownSymbol, kTownSymbol});
    return rects;
}

// Each a square with a dark rim.
std::string TownSymbolPicture()
{
    const std::vector<SPagePart> rects = TownSymbolRects();
    CCanvas page(rects.back().x + kTownSymbol, kTownSymbol);
    for (std::size_t i = 0; i < rects.size(); ++i)
    {
        const SPagePart& r = rects[i];
        page.Fill(r, 0xFF302010u);
        page.Fill({r.x + 1, r.y + 1, r.width - 2, r.height - 2}, kTownSymbols[i].colour);
        if (kTownSymbols[i].store)
            page.Set(r.x + 2, r.y + 2, 0xFFD0A020u);
    }
    return page.Vyr();
}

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
                page.Set(bubble.x + x, bubble.y + y,
                         CCanvas::Shade(0xFFF0C030u, d < bubble.width * bubble.width / 3 ? 100 : 75));
        }
    // The experience bar's dark groove with a lighter rim, and its blue fill.
    page.Fill(kBarPictures[5].rect, 0xFF6A5030u);
    const SPagePart groove = kBarPictures[5].rect;
    page.Fill({groove.x + 1, groove.y + 1, groove.width - 2, groove.height - 2}, 0xFF281C10u);
    page.Bar(kBarPictures[6].rect, 0xFF3070F0u, false);
    return page.Vyr();
}

// The wares' icons, 30 to a row of the page: frame n at (n mod 30, n / 30) in icons.
std::vector<SPagePart> WareIconParts()
{
    std::vector<SPagePart> parts;
    for (std::int32_t i = 0; i < kWareIconFrames; ++i)
        parts.push_back({i % kWareIconsPerRow * kWareIcon, i / kWareIconsPerRow * kWareIcon, kWareIcon, kWareIcon});
    return parts;
}

// The grey of a colour's brightness, darkened by a third.
std::uint32_t Greyed(std::uint32_t colour)
{
    const std::uint32_t sum = ((colour >> 16) & 0xFFu) + ((colour >> 8) & 0xFFu) + (colour & 0xFFu);
    const std::uint32_t grey = sum / 3 * 2 / 3;
    return (colour & 0xFF000000u) | grey << 16 | grey << 8 | grey;
}

// Each ware's enabled look a square of its own hue around a lighter middle, its disabled look the same in grey,
// at the frames the ware table of the mission goods names: the enabled looks at 0 to 25 and 52, 54, 56 and 58,
// each disabled look 26 frames after its enabled one below 26 and right after it above.
std::string WareIconPicture()
{
    const std::vector<SPagePart> parts = WareIconParts();
    CCanvas picture(kWareIconsPerRow * kWareIcon, kWareIconFrames / kWareIconsPerRow * kWareIcon);
    constexpr std::int32_t kWares = kWareIconFrames / 2;
    for (std::int32_t ware = 0; ware < kWares; ++ware)
    {
        const std::int32_t enabled = ware < 26 ? ware : 52 + 2 * (ware - 26);
        const std::int32_t disabled = ware < 26 ? enabled + 26 : enabled + 1;
        const std::uint32_t colour = Hue(static_cast<double>(ware) / kWares);
        for (const auto& [frame, look] : {std::pair{enabled, colour}, std::pair{disabled, Greyed(colour)}})
        {
            const SPagePart& icon = parts[static_cast<std::size_t>(frame)];
            picture.Fill(icon, look);
            picture.Fill({icon.x + 6, icon.y + 6, icon.width - 12, icon.height - 12}, Over(look, 160));
        }
    }
    return picture.Vyr();
}

// The wares' icons as one animation of a frame an icon.
std::string WareIconAnimation()
{
    const std::vector<SPagePart> parts = WareIconParts();
    std::string animation =
        "[ANIM1]\nTimers=wares_timers.ini\nTimerIDs=1\nCount=" + std::to_string(parts.size()) + "\n";
    for (std::size_t i = 0; i < parts.size(); ++i)
        animation += "Frame" + std::to_string(i) + "=1 " + std::to_string(i) + " 0 0 0 " +
                     std::to_string(parts[i].width) + " " + std::to_string(parts[i].height) + " 0\n";
    const std::vector<std::string> files =
        CompileAnimations("wares", kWareIconImage, parts, animation, 1, parts.size());
    if (files.size() != 1)
        throw std::runtime_error("cannot compile the animation of the wares' icons");
    return files.front();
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

// The ship and captain entries' and the dice's parts on the menu's third page.
constexpr const char* kEntriesPage = "scripts\\menu\\entries.page";
constexpr const char* kEntriesImage = "imagesSD\\menu\\entries_page.vyr";
constexpr std::int32_t kEntriesWidth = 256;
constexpr std::int32_t kEntriesHeight = 256;
constexpr std::int32_t kShipTypes = 12;
constexpr std::int32_t kRanks = 5;
constexpr std::int32_t kFaces = 6;
// A ship type's picture grows with the type: 34 + 3t wide, 12 + t high; four of them to a row.
constexpr std::int32_t ShipPictureWidth(std::int32_t type)
{
    return 34 + 3 * type;
}
constexpr std::int32_t ShipPictureHeight(std::int32_t type)
{
    return 12 + type;
}

struct SEntryPicture
{
    std::string name;
    SPagePart rect;
};

std::vector<SEntryPicture> EntryPictures()
{
    const std::string menu = "imagesSD\\menu\\";
    std::vector<SEntryPicture> parts = {
        {menu + "SchTrans_Button_Normal.vyr", {0, 0, 116, 42}},
        {menu + "SchTrans_Button_Hover.vyr", {116, 0, 116, 42}},
        {menu + "SchTrans_Button_Pressed.vyr", {0, 42, 116, 42}},
        {menu + "SchTrans_Kanonenkugel.vyr", {116, 42, 10, 10}},
        {menu + "SchTrans_Kaptiaen_Name_BG1.vyr", {0, 84, 118, 20}},
    };
    const char* const ranks[kRanks] = {"011", "021", "031", "043", "05"};
    for (std::int32_t r = 0; r < kRanks; ++r)
        parts.push_back({menu + "SchTrans_Kapitaen_Rang_" + ranks[r] + ".vyr", {128 + 22 * r, 42, 20, 20}});
    for (std::int32_t f = 0; f < kFaces; ++f)
        parts.push_back({menu + "Wuerfel_" + std::to_string(f + 1) + ".vyr", {28 * f, 110, 28, 28}});
    std::int32_t x = 0;
    for (std::int32_t type = 0; type < kShipTypes; ++type)
    {
        if (type % 4 == 0)
            x = 0;
        const std::string number = std::to_string(type + 1);
        parts.push_back({menu + "SchTrans_Schiffstyp_" + std::string(2 - number.size(), '0') + number + ".vyr",
                         {x, 140 + 26 * (type / 4), ShipPictureWidth(type), ShipPictureHeight(type)}});
        x += ShipPictureWidth(type) + 2;
    }
    return parts;
}

// A filled disc of the colour, lighter towards its upper left.
void Disc(CCanvas& canvas, const SPagePart& r, std::uint32_t colour)
{
    for (std::int32_t y = 0; y < r.height; ++y)
        for (std::int32_t x = 0; x < r.width; ++x)
        {
            const std::int32_t dx = 2 * x + 1 - r.width;
            const std::int32_t dy = 2 * y + 1 - r.height;
            if (dx * dx + dy * dy > r.width * r.height)
                continue;
            const std::int32_t light = dx < 0 && dy < 0 && dx * dx + dy * dy < r.width * r.height / 4 ? 140 : 100;
            canvas.Set(r.x + x, r.y + y, CCanvas::Shade(colour, light) | (colour & 0xFF000000u));
        }
}

// A panel with a one-pixel rim, lighter along its top and left edges.
void Panel(CCanvas& canvas, const SPagePart& r, std::uint32_t face, std::uint32_t rim)
{
    canvas.Fill(r, rim);
    canvas.Fill({r.x + 1, r.y + 1, r.width - 2, r.height - 2}, face);
    canvas.Fill({r.x + 1, r.y + 1, r.width - 2, 1}, CCanvas::Shade(face, 130));
    canvas.Fill({r.x + 1, r.y + 1, 1, r.height - 2}, CCanvas::Shade(face, 130));
}

std::string EntriesPicture()
{
    const std::vector<SEntryPicture> parts = EntryPictures();
    CCanvas page(kEntriesWidth, kEntriesHeight);
    Panel(page, parts[0].rect, 0xFF5A4028u, 0xFF2A1C10u);
    Panel(page, parts[1].rect, 0xFF7A5A38u, 0xFFC8A050u);
    Panel(page, parts[2].rect, 0xFF8A6A40u, 0xFFF0D070u);
    Disc(page, parts[3].rect, 0xFF383838u);
    // The captain's name plate, as large as the entry, dark under the entry's yellow name.
    Panel(page, parts[4].rect, 0xFF4A3420u, 0xFF2A1C10u);
    // The ranks: one to five golden bars on a blue ground.
    for (std::int32_t r = 0; r < kRanks; ++r)
    {
        const SPagePart rect = parts[5 + static_cast<std::size_t>(r)].rect;
        Panel(page, rect, 0xFF203870u, 0xFF101C38u);
        const std::int32_t bars = r + 1;
        for (std::int32_t b = 0; b < bars; ++b)
            page.Fill({rect.x + 4, rect.y + rect.height - 5 - 3 * b, rect.width - 8, 2}, 0xFFE0B030u);
    }
    // The dice: white faces with black pips where a die has them.
    const int pips[kFaces][7] = {{0, 0, 0, 1, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 1}, {1, 0, 0, 1, 0, 0, 1},
                                 {1, 1, 0, 0, 0, 1, 1}, {1, 1, 0, 1, 0, 1, 1}, {1, 1, 1, 0, 1, 1, 1}};
    // Top left, top right, middle left, centre, middle right, bottom left, bottom right.
    const std::int32_t spots[7][2] = {{7, 7}, {21, 7}, {7, 14}, {14, 14}, {21, 14}, {7, 21}, {21, 21}};
    for (std::int32_t f = 0; f < kFaces; ++f)
    {
        const SPagePart rect = parts[5 + kRanks + static_cast<std::size_t>(f)].rect;
        Panel(page, rect, 0xFFF4F0E8u, 0xFF807060u);
        for (std::size_t s = 0; s < 7; ++s)
            if (pips[f][s])
                Disc(page, {rect.x + spots[s][0] - 3, rect.y + spots[s][1] - 3, 6, 6}, 0xFF181818u);
    }
    // The ships: a dark hull with a light gunwale under white sails, one mast more every fourth type, and a
    // pennant at the main mast.
    for (std::int32_t type = 0; type < kShipTypes; ++type)
    {
        const SPagePart r = parts[5 + kRanks + kFaces + static_cast<std::size_t>(type)].rect;
        const std::int32_t hull = std::max(5, r.height * 2 / 5);
        for (std::int32_t y = 0; y < hull; ++y)
            page.Fill({r.x + y, r.y + r.height - hull + y, r.width - 2 * y, 1},
                      y == 0 ? 0xFFD0A050u : CCanvas::Shade(0xFF3C2410u, 100 - 6 * y));
        const std::int32_t masts = 1 + type / 4;
        const std::int32_t sail = std::max(4, r.width / (masts + 2));
        for (std::int32_t m = 0; m < masts; ++m)
        {
            const std::int32_t x = r.x + r.width * (m + 1) / (masts + 1);
            page.Fill({x - sail / 2, r.y + 3, sail, r.height - hull - 4}, 0xFFF4F0E0u);
            page.Fill({x - sail / 2, r.y + 3, sail, 1}, 0xFFB0A890u);
            page.Fill({x, r.y, 1, r.height - hull}, 0xFF302010u);
        }
        const std::int32_t main = r.x + r.width * ((masts + 1) / 2) / (masts + 1);
        page.Fill({main + 1, r.y, 4, 2}, type % 2 ? 0xFFD02020u : 0xFF2050D0u);
    }
    return page.Vyr();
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
// The sea chart's markers: the convoy arrow first, then every picture the town and convoy markers name, on one
// picture of their own under "imagesSD\seekarte\"; and a page a ship type of pictures in 32 colours and the plain
// highlight, under the names of the texture list the convoy markers take them by.
constexpr const char* kChartImage = "imagesSD\\seekarte\\chart_page.vyr";
constexpr const char* kChartPage = "scripts\\seekarte\\chart.page";
constexpr const char* kChartArrow = "scripts/seekarte/Seekarte_Pfeil.anim";

enum class EChartShape
{
    Arrow,
    Town,
    Square,
    Flag,
    Stripes,
    Cross,
};

struct SChartPicture
{
    std::string name;
    std::int32_t width;
    std::int32_t height;
    std::uint32_t colour;
    EChartShape shape;
    // The stripes' or the cross's second colour.
    std::uint32_t second = 0;
};

std::vector<SChartPicture> ChartPictures()
{
    std::vector<SChartPicture> pictures;
    pictures.push_back({"", 16, 20, 0xFFF0D030u, EChartShape::Arrow});
    // Towns by size in sand, undiscovered ones grey, the blue and red ones in their colours; hover lighter,
    // pressed darker, disabled faded and the blink white.
    const auto town = [&pictures](const std::string& name, std::uint32_t colour, std::int32_t size) {
        pictures.push_back({name, size, size, colour, EChartShape::Town});
    };
    for (int size = 1; size <= 5; ++size)
    {
        const std::string n = "0" + std::to_string(size);
        const std::uint32_t sand = CCanvas::Shade(0xFFD8B070u, 70 + 6 * size);
        const std::int32_t pixels = 24 + 4 * size;
        town("Stadt_" + n + "_Normal1.vyr", sand, pixels);
        town("Stadt_" + n + "_Hover1.vyr", CCanvas::Shade(sand, 120), pixels);
        town("Stadt_" + n + "_Pressed1.vyr", CCanvas::Shade(sand, 75), pixels);
    }
    town("Stadt_Klein_Blink1.vyr", 0xFFFFFFFFu, 28);
    town("Stadt_Blink.vyr", 0xFFFFFFFFu, 32);
    for (const char* stem : {"Stadt_Unentdeckt_", "StadtVorlauf_Unentdeckt_"})
    {
        town(std::string(stem) + "Normal.vyr", 0xFF909090u, 32);
        town(std::string(stem) + "Hover.vyr", 0xFFB0B0B0u, 32);
        town(std::string(stem) + "Pressed.vyr", 0xFF707070u, 32);
    }
    for (const auto& [stem, colour] : {std::pair<const char*, std::uint32_t>{"Stadt_Blau_", 0xFF3060D0u},
                                       std::pair<const char*, std::uint32_t>{"Stadt_Rot_", 0xFFD03030u}})
    {
        town(std::string(stem) + "Disabled.vyr", CCanvas::Shade(colour, 50), 32);
        town(std::string(stem) + "Normal.vyr", colour, 32);
        town(std::string(stem) + "Hover.vyr", CCanvas::Shade(colour, 125), 32);
        town(std::string(stem) + "Pressed.vyr", CCanvas::Shade(colour, 75), 32);
    }
    for (int ware = 1; ware <= 19; ++ware)
        pictures.push_back({"Seekarte_Ware_" + std::string(ware < 10 ? "0" : "") + std::to_string(ware) + ".vyr", 16,
                            16, Hue(ware / 19.0), EChartShape::Square});
    const char* events[] = {"Seeangriff", "Landangriff", "Seuche", "Hungersnot", "Goldfund", "Schatzflotte"};
    for (int e = 0; e < 6; ++e)
        pictures.push_back({std::string("Seekarte_Ereignis_") + events[e] + ".vyr", 16, 16,
                            CCanvas::Shade(Hue(e / 6.0 + 0.08), 70), EChartShape::Cross, 0xFFFFFFFFu});
    pictures.push_back({"Seekarte_Siedler_Verfuegbar.vyr", 16, 16, 0xFF30B040u, EChartShape::Square});
    pictures.push_back({"Seekarte_Siedler_Benoetigt.vyr", 16, 16, 0xFFE08020u, EChartShape::Square});
    // The nations' flags, and the convoys' own ones.
    pictures.push_back({"Seekarte_Schiff_Flagge_England.vyr", 14, 10, 0xFFF0F0F0u, EChartShape::Cross, 0xFFC02020u});
    pictures.push_back({"Seekarte_Schiff_Flagge_Frankreich.vyr", 14, 10, 0xFF2040B0u, EChartShape::Flag});
    pictures.push_back({"Seekarte_Schiff_Flagge_Holland.vyr", 14, 10, 0xFFE06020u, EChartShape::Stripes, 0xFFF0F0F0u});
    pictures.push_back({"Seekarte_Schiff_Flagge_Spanien.vyr", 14, 10, 0xFFC02020u, EChartShape::Stripes, 0xFFF0C020u});
    pictures.push_back({"Seekarte_Schiff_Flagge_Pirat.vyr", 14, 10, 0xFF181818u, EChartShape::Cross, 0xFFE0E0E0u});
    pictures.push_back({"Seekarte_Schiff_Flagge_Rot.vyr", 14, 10, 0xFFD03030u, EChartShape::Flag});
    pictures.push_back({"Seekarte_Schiff_Flagge_Blau.vyr", 14, 10, 0xFF3060D0u, EChartShape::Flag});
    pictures.push_back({"Seekarte_Schiff_Flagge_Autohandel.vyr", 14, 10, 0xFF30A050u, EChartShape::Flag});
    pictures.push_back({"NationUnkonwn.vyr", 14, 10, 0xFF808080u, EChartShape::Flag});
    pictures.push_back({"Seekarte_Missionsmarker.vyr", 12, 12, 0xFFF0C030u, EChartShape::Town});
    const char* states[] = {"Disabled", "Normal", "Hover", "Pressed"};
    const std::int32_t shades[] = {50, 80, 100, 65};
    for (int s = 0; s < 4; ++s)
        pictures.push_back({std::string("Button_Quadrat_") + states[s] + ".vyr", 18, 18,
                            CCanvas::Shade(0xFFC8B890u, shades[s]), EChartShape::Square});
    for (int icon = 1; icon <= 10; ++icon)
        pictures.push_back({"Seekarte_Schiff_" + std::string(icon < 10 ? "0" : "") + std::to_string(icon) + "_Icn.vyr",
                            10, 10, CCanvas::Shade(0xFFE0E0E0u, 50 + 5 * icon), EChartShape::Square});
    return pictures;
}

std::vector<SPagePart> ChartRects(const std::vector<SChartPicture>& pictures)
{
    std::vector<SPagePart> rects;
    std::int32_t left = 0;
    for (const SChartPicture& picture : pictures)
    {
        rects.push_back({left, 0, picture.width, picture.height});
        left += picture.width;
    }
    return rects;
}

void DrawChartPicture(CCanvas& canvas, const SChartPicture& picture, const SPagePart& r)
{
    for (std::int32_t y = 0; y < r.height; ++y)
        for (std::int32_t x = 0; x < r.width; ++x)
        {
            const bool edge = x == 0 || y == 0 || x == r.width - 1 || y == r.height - 1;
            std::uint32_t colour = 0;
            switch (picture.shape)
            {
            case EChartShape::Arrow:
            {
                // Pointing down: a shaft, then a head that narrows to the tip.
                const std::int32_t half = r.width / 2;
                const bool shaft = y < r.height / 2 && std::abs(x - half) < 3;
                const bool head = y >= r.height / 2 && std::abs(x - half) <= (r.height - 1 - y) * half / (r.height / 2);
                colour = shaft || head ? picture.colour : 0;
                break;
            }
            case EChartShape::Town:
            {
                const double dx = x + 0.5 - r.width / 2.0;
                const double dy = y + 0.5 - r.height / 2.0;
                const double d = std::sqrt(dx * dx + dy * dy);
                const double radius = r.width / 2.0;
                colour = d > radius ? 0 : d > radius - 1.5 ? 0xFF302010u : picture.colour;
                break;
            }
            case EChartShape::Square:
                colour = edge ? CCanvas::Shade(picture.colour, 60) : picture.colour;
                break;
            case EChartShape::Flag:
                colour = picture.colour;
                break;
            case EChartShape::Stripes:
                colour = y * 3 / r.height == 1 ? picture.second : picture.colour;
                break;
            case EChartShape::Cross:
                colour = std::abs(2 * x + 1 - r.width) < 3 || std::abs(2 * y + 1 - r.height) < 3 ? picture.second
                                                                                                 : picture.colour;
                break;
            }
            if (colour)
                canvas.Set(r.x + x, r.y + y, colour);
        }
}

// The ship type that first uses each page of the texture list, with the page's id.
struct SShipPage
{
    std::int32_t id;
    std::int32_t type;
};
constexpr SShipPage kShipPages[] = {{58, 0}, {59, 1}, {60, 2}, {61, 3}, {62, 4},  {63, 5},
                                    {64, 6}, {65, 7}, {66, 8}, {67, 9}, {69, 11}, {70, 10}};
// The convoy markers lay the ship types out by these heights.
constexpr std::int32_t kShipHeights[14] = {46, 64, 60, 62, 73, 80, 80, 89, 94, 99, 75, 73, 46, 46};

// A ship seen from the side: a dark hull along the bottom, sails of the colour above it; the highlight is the
// same ship in white, a pixel larger all round.
void DrawChartShip(CCanvas& canvas, const SPagePart& r, std::uint32_t sails, bool highlight)
{
    const std::int32_t hullTop = r.height * 2 / 3;
    for (std::int32_t y = 0; y < r.height; ++y)
        for (std::int32_t x = 0; x < r.width; ++x)
        {
            const bool hull = y >= hullTop && x >= (y - hullTop) / 2 && x < r.width - (y - hullTop) / 2;
            const std::int32_t mast = r.width / 2;
            const bool sail = y < hullTop && y >= 2 && std::abs(x - mast) <= (y + 4) * r.width / (3 * r.height);
            if (!hull && !sail)
                continue;
            canvas.Set(r.x + x, r.y + y, highlight ? 0xFFFFFFFFu : hull ? 0xFF503018u : sails);
        }
}

// The chart's target cross: a red cross on a clear square that grows to its full size and then stays, frame by
// frame, on a page of its own.
constexpr const char* kCrossImage = "imagesSD\\seekarte\\Seekarte_Kreuz.vyr";
constexpr const char* kCrossPage = "scripts\\seekarte\\kreuz.page";
constexpr std::int32_t kCrossSize = 24;
constexpr std::int32_t kCrossFrames = 6;

void AddChartCross(std::map<std::string, std::string>& files, std::vector<SPartMapEntry>& seekarte)
{
    std::vector<SPagePart> frames;
    CCanvas picture(kCrossSize * kCrossFrames, kCrossSize);
    for (std::int32_t f = 0; f < kCrossFrames; ++f)
    {
        frames.push_back({f * kCrossSize, 0, kCrossSize, kCrossSize});
        const std::int32_t reach = 4 + (kCrossSize / 2 - 5) * f / (kCrossFrames - 1);
        for (std::int32_t y = 0; y < kCrossSize; ++y)
            for (std::int32_t x = 0; x < kCrossSize; ++x)
            {
                const std::int32_t dx = 2 * x + 1 - kCrossSize;
                const std::int32_t dy = 2 * y + 1 - kCrossSize;
                const std::int32_t off = std::min(std::abs(dx - dy), std::abs(dx + dy));
                if (std::max(std::abs(dx), std::abs(dy)) > 2 * reach || off > 5)
                    continue;
                picture.Set(f * kCrossSize + x, y, off > 3 ? 0xFF401008u : 0xFFD02018u);
            }
    }
    files["imagesSD/seekarte/Seekarte_Kreuz.vyr"] = picture.Vyr();
    files["scripts/seekarte/kreuz.page"] = TexturePage(kCrossImage, frames);
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(kCrossFrames); ++i)
        seekarte.push_back({PagePartName(kCrossImage, i), kCrossPage, i});
    std::string animation =
        "[ANIM1]\nTimers=kreuz_timers.ini\nTimerIDs=1\nCount=" + std::to_string(kCrossFrames) + "\n";
    for (std::int32_t f = 0; f < kCrossFrames; ++f)
        animation += "Frame" + std::to_string(f) + "=1 " + std::to_string(f) + " 0 0 0 " + std::to_string(kCrossSize) +
                     " " + std::to_string(kCrossSize) + " 0\n";
    const std::vector<std::string> compiled =
        CompileAnimations("kreuz", kCrossImage, frames, animation, 1, static_cast<std::size_t>(kCrossFrames));
    if (compiled.size() != 1)
        throw std::runtime_error("cannot compile the chart's target cross");
    files["scripts/seekarte/Seekarte_Kreuz.anim"] = compiled.front();
}

// A drawn picture on a page of its own in a folder, "imagesSD/<folder>/<name>.vyr", with a one-frame animation
// "scripts/<folder>/<name>.anim" that shows it at its own size; its part joins the folder's part map.
void AddDrawnPicture(std::map<std::string, std::string>& files, std::vector<SPartMapEntry>& folderParts,
                     const std::string& folder, const std::string& name, const CCanvas& picture)
{
    const std::string image = "imagesSD\\" + folder + "\\" + name + ".vyr";
    const std::string page = "scripts\\" + folder + "\\" + name + ".page";
    const std::vector<SPagePart> parts = {{0, 0, picture.Width(), picture.Height()}};
    files["imagesSD/" + folder + "/" + name + ".vyr"] = picture.Vyr();
    files["scripts/" + folder + "/" + name + ".page"] = TexturePage(image, parts);
    folderParts.push_back({PagePartName(image, 0), page, 0});
    const std::vector<std::string> animation = PartAnimations(name, image.c_str(), parts, 1);
    if (animation.size() != 1)
        throw std::runtime_error("cannot compile the animation of " + name);
    files["scripts/" + folder + "/" + name + ".anim"] = animation.front();
}

// A disc of a colour, for the thick strokes of the drawn pictures.
void Dot(CCanvas& canvas, double cx, double cy, double radius, std::uint32_t colour)
{
    for (auto y = static_cast<std::int32_t>(std::floor(cy - radius)); y <= static_cast<std::int32_t>(cy + radius); ++y)
        for (auto x = static_cast<std::int32_t>(std::floor(cx - radius)); x <= static_cast<std::int32_t>(cx + radius);
             ++x)
            if ((x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy) <= radius * radius)
                canvas.Set(x, y, colour);
}

// The chart's wave sign: two white crests on the clear sea, the lower one shorter.
CCanvas WavePicture()
{
    CCanvas picture(48, 32);
    const struct
    {
        double from, to, base;
    } crests[] = {{4, 44, 12}, {12, 38, 22}};
    for (const auto& crest : crests)
        for (double x = crest.from; x <= crest.to; x += 0.25)
        {
            const double y = crest.base - 3.0 * std::sin((x - crest.from) * 2.0 * 3.14159265 / 16.0);
            Dot(picture, x, y + 1.0, 1.3, 0xFF9AB4D0u);
            Dot(picture, x, y, 1.3, 0xFFF4F8FFu);
        }
    return picture;
}

// A palm for the parchments' and the dialogs' corners: a bent brown trunk under a crown of green fronds, clear
// around them, drawn at a size of 40 by 120 scaled to fit the picture, standing on its foot.
CCanvas PalmPicture(std::int32_t width, std::int32_t height)
{
    CCanvas picture(width, height);
    const double scale = std::min(width / 40.0, height / 120.0);
    const double left = (width - 40.0 * scale) / 2;
    const double top = height - 120.0 * scale;
    const auto dot = [&](double x, double y, double radius, std::uint32_t colour)
    { Dot(picture, left + x * scale, top + y * scale, std::max(0.6, radius * scale), colour); };
    for (double y = 118; y >= 34; y -= 0.25)
    {
        const double t = (118 - y) / 84.0;
        const bool ring = static_cast<std::int32_t>(y) % 7 == 0;
        dot(18 + 8 * t * t, y, 3.2 - 1.2 * t, ring ? 0xFF4A3018u : 0xFF7A5630u);
    }
    const struct
    {
        double dx, rise, droop;
    } fronds[] = {{-17, 10, 26}, {-14, 18, 14}, {-4, 22, 8}, {6, 22, 10}, {14, 16, 16}, {16, 8, 26}};
    for (const auto& frond : fronds)
        for (double t = 0; t <= 1.0; t += 0.01)
        {
            const double x = 26 + frond.dx * t;
            const double y = 34 - frond.rise * t + frond.droop * t * t;
            dot(x, y, 2.6 * (1.0 - 0.6 * t), 0xFF2E7A2Eu);
            dot(x, y, 0.8 * (1.0 - 0.6 * t), 0xFF5AA84Au);
        }
    return picture;
}

void AddChartFiles(std::map<std::string, std::string>& files, std::vector<SPartMapEntry>& seekarte)
{
    const std::vector<SChartPicture> pictures = ChartPictures();
    const std::vector<SPagePart> rects = ChartRects(pictures);
    std::int32_t tallest = 0;
    for (const SChartPicture& picture : pictures)
        tallest = std::max(tallest, picture.height);
    CCanvas canvas(rects.back().x + rects.back().width, tallest);
    for (std::size_t i = 0; i < pictures.size(); ++i)
        DrawChartPicture(canvas, pictures[i], rects[i]);
    files["imagesSD/seekarte/chart_page.vyr"] = canvas.Vyr();
    files["scripts/seekarte/chart.page"] = TexturePage(kChartImage, rects);
    seekarte.push_back({PagePartName(kChartImage, 0), kChartPage, 0});
    for (std::uint32_t i = 1; i < pictures.size(); ++i)
        seekarte.push_back({"imagesSD\\seekarte\\" + pictures[i].name, kChartPage, i});
    const std::vector<std::string> arrow = PartAnimations("chart", kChartImage, rects, 1);
    if (arrow.size() != 1)
        throw std::runtime_error("cannot compile the convoy markers' arrow");
    files[kChartArrow] = arrow[0];

    for (const SShipPage& page : kShipPages)
    {
        const std::int32_t width = 30 + 2 * page.type;
        const std::int32_t height = kShipHeights[page.type] - 12;
        std::vector<SPagePart> frames;
        for (std::int32_t colour = 0; colour < 32; ++colour)
            frames.push_back({colour * (width + 2), 0, width, height});
        frames.push_back({32 * (width + 2), 0, width + 2, height + 2});
        CCanvas ships(33 * (width + 2), height + 2);
        for (std::int32_t colour = 0; colour < 32; ++colour)
            DrawChartShip(ships, frames[static_cast<std::size_t>(colour)], Hue(colour / 32.0), false);
        DrawChartShip(ships, frames[32], 0, true);
        const std::string id = std::to_string(page.id);
        const std::string image = "imagesSD\\seekarte\\Schiffe_" + id + ".vyr";
        files["imagesSD/seekarte/Schiffe_" + id + ".vyr"] = ships.Vyr();
        files["scripts/textures.ini.000000" + id] = TexturePage(image, frames);
    }
    AddChartCross(files, seekarte);
}

// The town views' pictures of a nation: the town on a page of its own, and on a second page each building's
// highlight and own picture (by the highlight's index) and the small extra animations, shelf by shelf; the part map
// of the nation's folder knows the page's parts and each highlight under its own name, which the buildings'
// masks are read from.
constexpr std::int32_t kTownPageWidth = 640;

// A name the layouts give, as the archive's entry.
std::string EntryName(std::string name)
{
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

// The goods list's two looks of each of the 20 wares: the enabled icon at frame w, the disabled one 26 frames on.
void AddWareListAnimations(std::map<std::string, std::string>& files)
{
    constexpr std::int32_t kListWares = 20;
    const std::vector<SPagePart> parts = WareIconParts();
    std::string animations;
    for (std::int32_t k = 0; k < 2 * kListWares; ++k)
    {
        const std::int32_t frame = k < kListWares ? k : k - kListWares + 26;
        animations += "[ANIM" + std::to_string(k + 1) +
                      "]\nTimers=ware_states_timers.ini\nTimerIDs=1\nCount=1\nFrame0=1 " + std::to_string(frame) +
                      " 0 0 0 " + std::to_string(kWareIcon) + " " + std::to_string(kWareIcon) + " 0\n";
    }
    const std::vector<std::string> compiled =
        CompileAnimations("ware_states", kWareIconImage, parts, animations, 2 * kListWares);
    if (compiled.size() != 2 * kListWares)
        throw std::runtime_error("cannot compile the goods list's ware icons");
    for (std::int32_t ware = 0; ware < kListWares; ++ware)
    {
        files[EntryName(WareListAnimation(ware, true))] = compiled[static_cast<std::size_t>(ware)];
        files[EntryName(WareListAnimation(ware, false))] = compiled[static_cast<std::size_t>(ware + kListWares)];
    }
}

struct STownPart
{
    SPagePart rect;
    std::string animation;
};

// Shelves from the top left: a part that does not fit the row starts a new one under the row's tallest.
std::vector<SPagePart> Shelves(const std::vector<std::pair<std::int32_t, std::int32_t>>& sizes, std::int32_t& height)
{
    std::vector<SPagePart> rects;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t row = 0;
    for (const auto& [width, h] : sizes)
    {
        if (x + width > kTownPageWidth)
        {
            x = 0;
            y += row;
            row = 0;
        }
        rects.push_back({x, y, width, h});
        x += width;
        row = std::max(row, h);
    }
    height = y + row;
    return rects;
}

std::uint32_t BuildingColour(const TownView::SNation& nation, const TownView::SBuilding& building, std::int32_t x,
                             std::int32_t y)
{
    const std::int32_t w = building.rect.width;
    const std::int32_t h = building.rect.height;
    switch (building.shape)
    {
    case TownView::EBuildingShape::House:
    {
        if (y < h * 2 / 5)
            return nation.roof;
        const bool door = y >= h * 3 / 4 && std::abs(2 * x + 1 - w) < w / 5;
        const bool window = y >= h / 2 && y < h * 5 / 8 && (x * 6 / w) % 2 == 1;
        return door ? 0xFF4A3018u : window ? 0xFF304050u : nation.wall;
    }
    case TownView::EBuildingShape::Flag:
        return x < 4 ? 0xFF5A4028u : y < h / 6 ? nation.roof : 0xFFF0F0F0u;
    case TownView::EBuildingShape::Jetty:
        return y < h / 3 ? ((x / 10) % 2 ? 0xFF8A6A40u : 0xFF7A5A30u) : 0xFF4A3418u;
    case TownView::EBuildingShape::Person:
        return y < w ? 0xFFE0B090u : nation.roof;
    case TownView::EBuildingShape::Board:
        return y < h * 3 / 5 ? ((y % 8) < 2 ? 0xFF605040u : 0xFFE8DCC0u) : 0xFF5A4028u;
    }
    return 0;
}

void DrawBuilding(CCanvas& canvas, const SPagePart& at, const TownView::SNation& nation,
                  const TownView::SBuilding& building, bool highlight)
{
    const std::int32_t w = building.rect.width;
    const std::int32_t h = building.rect.height;
    const auto covers = [&](std::int32_t x, std::int32_t y)
    { return TownView::BuildingCovers(building.shape, x, y, w, h); };
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
        {
            if (!covers(x, y))
                continue;
            const std::uint32_t colour = BuildingColour(nation, building, x, y);
            bool edge = false;
            for (std::int32_t d = 1; d <= 2 && !edge; ++d)
                edge = !covers(x - d, y) || !covers(x + d, y) || !covers(x, y - d) || !covers(x, y + d);
            canvas.Set(at.x + x, at.y + y, !highlight ? colour : edge ? TownView::kOutline : TownView::Lighter(colour));
        }
}

// Sky over the hills, a path up from the harbour, and the sea along the foot, across and down to where the larger
// displays end.
std::string TownPicture(const TownView::SNation& nation)
{
    CCanvas town(TownView::kWidth, TownView::kHeight);
    for (std::int32_t y = 0; y < TownView::kHeight; ++y)
    {
        std::uint32_t colour = 0;
        if (y < 200)
            colour = CCanvas::Shade(0xFF90C0F0u, 80 + 20 * y / 200);
        else if (y < 470)
            colour = CCanvas::Shade(0xFF80A050u, 100 - 20 * (y - 200) / 270);
        else
            colour = CCanvas::Shade(0xFF2A5A90u, 100 - 30 * (std::min(y, 600) - 470) / 130);
        town.Fill({0, y, TownView::kWidth, 1}, colour);
    }
    town.Fill({0, 440, TownView::kWidth, 30}, 0xFFD8C090u);
    town.Fill({440, 200, 24, 240}, 0xFFC8B080u);
    // The hills behind the town, in the nation's roof colour faded.
    for (std::int32_t x = 0; x < TownView::kWidth; ++x)
    {
        const std::int32_t top = 170 + static_cast<std::int32_t>(25.0 * std::sin(x / 90.0));
        town.Fill({x, top, 1, 200 - top + 10}, CCanvas::Shade(Over(nation.roof, 200), 90));
    }
    return town.Vyr();
}

void AddTownViewFiles(std::map<std::string, std::string>& files,
                      std::map<std::string, std::vector<SPartMapEntry>>& folders)
{
    const std::vector<TownView::SBuilding>& buildings = TownView::Buildings();
    for (const TownView::SNation& nation : TownView::Nations())
    {
        const std::string folder = nation.folder;
        std::vector<SPartMapEntry>& entries = folders[folder];

        const std::string townImage = "imagesSD\\" + folder + "\\townview_bild.vyr";
        const std::string townPage = "scripts\\" + folder + "\\townview_bild.page";
        const std::vector<SPagePart> townParts = {{0, 0, TownView::kWidth, TownView::kHeight}};
        files["imagesSD/" + folder + "/townview_bild.vyr"] = TownPicture(nation);
        files["scripts/" + folder + "/townview_bild.page"] = TexturePage(townImage, townParts);
        entries.push_back({PagePartName(townImage, 0), townPage, 0});
        const std::vector<std::string> town = PartAnimations("town_" + folder, townImage.c_str(), townParts, 1);
        if (town.size() != 1)
            throw std::runtime_error("cannot compile the town picture of " + folder);
        files[EntryName(TownView::TownAnimation(nation))] = town[0];

        // The building of each highlight index, the highlights first, then the buildings' own pictures, then the
        // extra animations.
        std::vector<const TownView::SBuilding*> byHighlight(10, nullptr);
        for (const TownView::SBuilding& building : buildings)
            byHighlight.at(static_cast<std::size_t>(building.highlight)) = &building;
        std::vector<std::pair<std::int32_t, std::int32_t>> sizes;
        for (int pass = 0; pass < 2; ++pass)
            for (const TownView::SBuilding* building : byHighlight)
                sizes.emplace_back(building->rect.width, building->rect.height);
        for (std::size_t i = 0; i < nation.animations.size(); ++i)
            sizes.emplace_back(TownView::kAnimationSize, TownView::kAnimationSize);
        std::int32_t height = 0;
        const std::vector<SPagePart> parts = Shelves(sizes, height);
        CCanvas page(kTownPageWidth, height);
        for (std::size_t i = 0; i < byHighlight.size(); ++i)
        {
            DrawBuilding(page, parts[i], nation, *byHighlight[i], true);
            DrawBuilding(page, parts[byHighlight.size() + i], nation, *byHighlight[i], false);
        }
        for (std::size_t i = 0; i < nation.animations.size(); ++i)
        {
            const SPagePart& r = parts[2 * byHighlight.size() + i];
            Disc(page, r, Hue(0.1 + static_cast<double>(i) / 5));
        }
        const std::string image = "imagesSD\\" + folder + "\\townview_gebaeude.vyr";
        const std::string pagePath = "scripts\\" + folder + "\\townview_gebaeude.page";
        files["imagesSD/" + folder + "/townview_gebaeude.vyr"] = page.Vyr();
        files["scripts/" + folder + "/townview_gebaeude.page"] = TexturePage(image, parts);
        for (std::uint32_t i = 0; i < parts.size(); ++i)
            entries.push_back({PagePartName(image, i), pagePath, i});
        for (std::uint32_t i = 0; i < byHighlight.size(); ++i)
            entries.push_back({nation.highlights[i], pagePath, i});
        const std::vector<std::string> animations =
            PartAnimations("buildings_" + folder, image.c_str(), parts, parts.size());
        if (animations.size() != parts.size())
            throw std::runtime_error("cannot compile the town view's animations of " + folder);
        for (std::size_t i = 0; i < byHighlight.size(); ++i)
        {
            files[EntryName(TownView::HighlightAnimation(nation, static_cast<std::int32_t>(i)))] = animations[i];
            files[EntryName(TownView::BuildingAnimation(nation, static_cast<std::int32_t>(i)))] =
                animations[byHighlight.size() + i];
        }
        for (std::size_t i = 0; i < nation.animations.size(); ++i)
            files[EntryName(TownView::ExtraAnimation(nation, nation.animations[i].name))] =
                animations[2 * byHighlight.size() + i];
    }
}

} // namespace

// The log book's message symbols, a disc of its own hue each on a page of their own, and the wealth page's eleven
// pictures: a chest on a panel with one more row of coins at each level.
constexpr const char* kLogSymbolImage = "imagesSD\\menu\\log_symbols.vyr";
constexpr const char* kLogSymbolPage = "scripts\\menu\\log_symbols.page";
constexpr const char* kLogSymbolNames[] = {"Log_Aufstieg",  "Log_Seuche",    "Log_Goldfund",        "Log_Schiffe",
                                           "Log_Krieg",     "Log_Frieden",   "Log_VendralVersenkt", "Log_Vendralsieg",
                                           "Log_Hungernot", "Log_Annektion", "Log_Indianerangriff", "Log_Piratface",
                                           "Log_Default"};
constexpr std::int32_t kLogSymbol = 48;
constexpr std::int32_t kWealthSide = 300;
constexpr std::int32_t kWealthLevels = 11;

std::string WealthPicture(std::int32_t level)
{
    CCanvas canvas(kWealthSide, kWealthSide);
    Panel(canvas, {0, 0, kWealthSide, kWealthSide}, 0xFFE8D8A8u, 0xFF6A5030u);
    Panel(canvas, {60, 190, 180, 90}, 0xFF8A5A2Au, 0xFF3A2010u);
    for (std::int32_t row = 0; row < level; ++row)
        for (std::int32_t coin = 0; coin <= row % 5; ++coin)
            Disc(canvas, {70 + 32 * coin + 8 * (row / 5), 160 - 14 * row, 28, 28}, 0xFFE0B020u);
    return canvas.Vyr();
}

void AddLogbookFiles(std::map<std::string, std::string>& files, std::vector<SPartMapEntry>& menu)
{
    std::vector<SPagePart> symbols;
    CCanvas picture(kLogSymbol * static_cast<std::int32_t>(std::size(kLogSymbolNames)), kLogSymbol);
    for (std::size_t i = 0; i < std::size(kLogSymbolNames); ++i)
    {
        symbols.push_back({static_cast<std::int32_t>(i) * kLogSymbol, 0, kLogSymbol, kLogSymbol});
        menu.push_back({PagePartName(kLogSymbolImage, i), kLogSymbolPage, static_cast<std::uint32_t>(i)});
        Disc(picture, symbols.back(), Hue(static_cast<double>(i) / std::size(kLogSymbolNames)));
    }
    files["imagesSD/menu/log_symbols.vyr"] = picture.Vyr();
    files["scripts/menu/log_symbols.page"] = TexturePage(kLogSymbolImage, symbols);
    const std::vector<std::string> animations =
        PartAnimations("logsymbols", kLogSymbolImage, symbols, std::size(kLogSymbolNames));
    if (animations.size() != std::size(kLogSymbolNames))
        throw std::runtime_error(std::string("cannot compile the animation of ") + kLogSymbolNames[animations.size()]);
    for (std::size_t i = 0; i < animations.size(); ++i)
        files["scripts/menu/" + std::string(kLogSymbolNames[i]) + ".anim"] = animations[i];
    for (std::int32_t level = 0; level < kWealthLevels; ++level)
    {
        char name[64];
        std::snprintf(name, sizeof name, "images/menu/logbuch_vermoegen_%02i.vyr", static_cast<int>(level));
        files[name] = WealthPicture(level);
    }
}

// The painted pictures on a page of the menu's, shelf by shelf: the ship types at each size the layouts give them,
// the figures' icons, the flags and the wheel's frames; a one-frame animation each but the wheel's, and the flags
// and the wheel's frames as one animation each, of a frame a flag or a turn.
void AddPaintedFiles(std::map<std::string, std::string>& files, std::vector<SPartMapEntry>& menu)
{
    constexpr const char* kImage = "imagesSD\\menu\\painted.vyr";
    constexpr const char* kPage = "scripts\\menu\\painted.page";
    std::vector<CPainting> pictures;
    std::vector<std::string> names;
    for (const SPictureSize& size : kShipPictureSizes)
        for (std::int32_t type = 0; type < 14; ++type)
        {
            pictures.push_back(PaintShip(type, size.width, size.height));
            names.push_back(ShipTypeAnimation(type, size));
        }
    for (EIcon icon : kIcons)
    {
        pictures.push_back(PaintIcon(icon, kIconSize.width, kIconSize.height));
        names.push_back(IconAnimation(icon));
    }
    for (std::int32_t nation = 0; nation < kFlags; ++nation)
    {
        pictures.push_back(PaintFlag(nation, kFlagSize.width, kFlagSize.height));
        names.push_back(FlagAnimation(nation));
    }
    const std::size_t firstFlag = pictures.size();
    for (std::int32_t nation = 0; nation < kFlags; ++nation)
        pictures.push_back(PaintFlag(nation, kFlagsSize.width, kFlagsSize.height));
    const std::size_t firstWheel = pictures.size();
    for (std::int32_t frame = 0; frame < kWheelFrames; ++frame)
        pictures.push_back(PaintWheel(frame, kWheelSize));
    std::vector<std::pair<std::int32_t, std::int32_t>> sizes;
    for (const CPainting& picture : pictures)
        sizes.emplace_back(picture.Width(), picture.Height());
    std::int32_t height = 0;
    const std::vector<SPagePart> parts = Shelves(sizes, height);
    CCanvas page(kTownPageWidth, height);
    for (std::size_t i = 0; i < pictures.size(); ++i)
        page.Paint(pictures[i], parts[i].x, parts[i].y);
    files["imagesSD/menu/painted.vyr"] = page.Vyr();
    files["scripts/menu/painted.page"] = TexturePage(kImage, parts);
    for (std::uint32_t i = 0; i < parts.size(); ++i)
        menu.push_back({PagePartName(kImage, i), kPage, i});
    const std::vector<std::string> single = PartAnimations("painted", kImage, parts, names.size());
    if (single.size() != names.size())
        throw std::runtime_error("cannot compile the animation of " + names[single.size()]);
    for (std::size_t i = 0; i < names.size(); ++i)
        files[EntryName(names[i])] = single[i];
    const auto frames = [&parts](std::size_t first, std::size_t count)
    {
        std::string animation =
            "[ANIM1]\nTimers=painted_frames_timers.ini\nTimerIDs=1\nCount=" + std::to_string(count) + "\n";
        for (std::size_t i = 0; i < count; ++i)
            animation += "Frame" + std::to_string(i) + "=1 " + std::to_string(first + i) + " 0 0 0 " +
                         std::to_string(parts[first + i].width) + " " + std::to_string(parts[first + i].height) +
                         " 0\n";
        return animation;
    };
    for (const auto& [name, first, count] :
         {std::tuple{kFlagsAnimation, firstFlag, static_cast<std::size_t>(kFlags)},
          std::tuple{kWheelAnimation, firstWheel, static_cast<std::size_t>(kWheelFrames)}})
    {
        const std::vector<std::string> compiled =
            CompileAnimations("painted_frames", kImage, parts, frames(first, count), 1, count);
        if (compiled.size() != 1)
            throw std::runtime_error(std::string("cannot compile the animation ") + name);
        files[EntryName(name)] = compiled.front();
    }
}

// The printable ASCII characters and the Windows-1252 letters of the sample's names ("Río de la Hacha").
std::string FontCharacters()
{
    std::string characters = DefaultCharacters();
    for (int c = 0xA0; c <= 0xFF; ++c)
        characters += static_cast<char>(c);
    return characters;
}

std::int32_t SampleTextWidth(std::int32_t pixels, const std::string& text)
{
    static std::map<std::int32_t, SBitmapFontCells> fonts;
    auto found = fonts.find(pixels);
    if (found == fonts.end())
        found = fonts.emplace(pixels, RasterizeBitmapFont(kFontFace, pixels, FontCharacters())).first;
    const SBitmapFontCells& font = found->second;
    const std::string bytes = NText::Utf8ToCp1252(text);
    const auto glyph = [&font](char c) { return std::uint32_t{font.map[static_cast<unsigned char>(c)]}; };
    const auto width = [&font](std::uint32_t g)
    { return font.widths.empty() ? std::int32_t(font.cellWidth) : std::int32_t{font.widths[g]}; };
    std::int32_t pen = 0;
    std::int32_t right = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i)
    {
        const std::uint32_t g = glyph(bytes[i]);
        right = std::max(right, pen + width(g));
        if (i + 1 < bytes.size())
            pen += font.pairs.empty() ? width(g) : std::int32_t{font.pairs[g * font.glyphCount + glyph(bytes[i + 1])]};
    }
    return right;
}

std::map<std::string, std::string> InterfaceFiles()
{
    std::map<std::string, std::string> files;
    std::string fontList;
    for (int pixels : {12, 13, 16})
    {
        // White glyphs with the coverage in the alpha, as the writer cuts them: the text boxes draw a font
        // modulated by their text colour, and black glyphs would draw every colour black.
        const SBitmapFontCells font = RasterizeBitmapFont(kFontFace, pixels, FontCharacters());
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
    std::vector<SPagePart> bars;
    for (std::uint32_t i = 0; i < std::size(kBarPictures); ++i)
    {
        menu.push_back({kBarPictures[i].name, kBarsPage, i});
        bars.push_back(kBarPictures[i].rect);
    }
    const std::vector<SPagePart> looks = LookRects();
    for (std::uint32_t i = 0; i < looks.size(); ++i)
        menu.push_back({PagePartName(kLookImage, i), kLookPage, i});
    CCanvas lookPicture(looks.back().x + looks.back().width, 32);
    for (std::size_t i = 0; i < looks.size(); ++i)
        lookPicture.Fill(looks[i], LookParts()[i].colour);
    files["imagesSD/menu/looks.vyr"] = lookPicture.Vyr();
    files["scripts/menu/looks.page"] = TexturePage(kLookImage, looks);
    const std::vector<std::string> lookAnimations =
        PartAnimations("looks", kLookImage, looks, looks.size(), EPartFit::Stretched);
    if (lookAnimations.size() != looks.size())
        throw std::runtime_error(std::string("cannot compile the animation of the look ") +
                                 LookParts()[lookAnimations.size()].name);
    for (std::size_t i = 0; i < looks.size(); ++i)
        files["scripts/menu/Look_" + std::string(LookParts()[i].name) + ".anim"] = lookAnimations[i];
    AddLogbookFiles(files, menu);
    AddPaintedFiles(files, menu);
    // The chart's wave sign, known to the menu's part map, which every screen's loads.
    AddDrawnPicture(files, menu, "seekarte", "Seekarte_Welle", WavePicture());
    // A palm for each size the layouts give one.
    for (const auto& [width, height] : {std::pair{20, 60}, std::pair{60, 120}, std::pair{80, 140}})
        AddDrawnPicture(files, menu, "menu", "Palme_" + std::to_string(width) + "x" + std::to_string(height),
                        PalmPicture(width, height));
    files["scripts/menu/bars.page"] = TexturePage(kBarsImage, bars);
    const std::vector<SPagePart> townSymbols = TownSymbolRects();
    for (std::uint32_t i = 0; i < townSymbols.size(); ++i)
        menu.push_back({kTownSymbols[i].name, kMinimapPage, i});
    files["scripts/menu/minimap.page"] = TexturePage(kMinimapImage, townSymbols);
    files["imagesSD/menu/minimap_page.vyr"] = TownSymbolPicture();
    std::vector<SPagePart> entries;
    const std::vector<SEntryPicture> entryPictures = EntryPictures();
    for (std::uint32_t i = 0; i < entryPictures.size(); ++i)
    {
        menu.push_back({entryPictures[i].name, kEntriesPage, i});
        entries.push_back(entryPictures[i].rect);
    }
    files["scripts/menu/entries.page"] = TexturePage(kEntriesImage, entries);
    files["imagesSD/menu/entries_page.vyr"] = EntriesPicture();
    files["imagesSD/menu/bars_page.vyr"] = BarsPicture();
    files["images/XPBar Flash.vyr"] = FlashPicture();
    files["images/Hintergrund_Soldat_Links.vyr"] = SoldierBackground();
    files["images/Texpage_Soldat_England.vyr"] = SoldierPage();
    for (std::int32_t type = 0; type < 12; ++type)
    {
        const std::string number = std::to_string(type + 1);
        files["images/Werft/Schiff_" + std::string(2 - number.size(), '0') + number + ".vyr"] = ShipPicture(type);
    }
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(kWareIconFrames); ++i)
        menu.push_back({PagePartName(kWareIconImage, i), kWareIconPage, i});
    files["imagesSD/menu/ware_icons.vyr"] = WareIconPicture();
    files["scripts/menu/ware_icons.page"] = TexturePage(kWareIconImage, WareIconParts());
    files["scripts/menu/Waren_Icons.anim"] = WareIconAnimation();
    // The first 19 frames are the enabled icons of the wares 0 to 18.
    const std::vector<std::string> wareIcons = PartAnimations("ware_single", kWareIconImage, WareIconParts(), 19);
    if (wareIcons.size() != 19)
        throw std::runtime_error("cannot compile the wares' single icons");
    for (std::size_t ware = 0; ware < wareIcons.size(); ++ware)
        files[EntryName(WareAnimation(static_cast<std::int32_t>(ware)))] = wareIcons[ware];
    AddWareListAnimations(files);
    files["imagesSD/menu/symbols.vyr"] = GlyphSheet(SymbolPicture());
    files["scripts/menu/symbols.page"] = TexturePage(kSymbolImage, SymbolParts());
    const std::vector<std::string> animations = SymbolAnimations();
    for (std::size_t i = 0; i < kSymbolCount; ++i)
        files["scripts/menu/" + std::string(kSymbolNames[i]) + ".anim"] = animations[i];

    // The sea chart's part map knows the markers' pictures.
    std::vector<SPartMapEntry> seekarte;
    AddChartFiles(files, seekarte);

    // The front end: the title face and the credits' two pictures.
    {
        std::ifstream face(kFontFace, std::ios::binary);
        files["fonts/DejaVuSans.ttf"] = std::string(std::istreambuf_iterator<char>(face), {});
    }
    const std::pair<const char*, std::uint32_t> creditPictures[] = {{"images/credits/bink.vyr", 0xFF2A5A9Au},
                                                                    {"images/credits/miles.vyr", 0xFF9A5A2Au}};
    for (const auto& [name, colour] : creditPictures)
    {
        CCanvas picture(100, 100);
        picture.Fill({0, 0, 100, 100}, colour);
        picture.Fill({20, 20, 60, 60}, 0xFFF4F0E0u);
        files[name] = picture.Vyr();
    }
    // The options' two backgrounds: the title's and the one over a running game.
    const std::pair<const char*, std::uint32_t> optionBackgrounds[] = {
        {"images/menu/einstellungsscreen02.vyr", 0xFFD8C898u}, {"images/menu/MenuInGameHG.vyr", 0xFF9AB0C8u}};
    for (const auto& [name, colour] : optionBackgrounds)
    {
        CCanvas picture(640, 400);
        picture.Fill({0, 0, 640, 400}, colour);
        picture.Fill({0, 0, 640, 40}, 0xFF6A5030u);
        files[name] = picture.Vyr();
    }

    std::map<std::string, std::vector<SPartMapEntry>> townFolders;
    AddTownViewFiles(files, townFolders);
    for (const char* folder : kPartMapFolders)
    {
        const std::string name(folder);
        files["scripts/" + name + "/sample.page"] = TexturePage(kPageImage, squares);
        files["scripts/" + name + "/partmap.007"] = PartMap(folder, name == "menu"       ? menu
                                                                    : name == "seekarte" ? seekarte
                                                                                         : townFolders[name]);
    }
    // The 2D library's own part map, which its start loads: the game's parts all lie in the six maps above.
    CByteWriter none;
    LibraryFileHeader(none);
    none.U32(0);
    files["scripts/Partmap.007"] = Text(none.Take());
    return files;
}

std::map<std::string, std::string> LogoFiles()
{
    static const char* const names[] = {"anchor.bmp", "compass.bmp", "crown.bmp", "dolphin.bmp"};
    static_assert(std::size(names) == kPaintedLogos);
    std::map<std::string, std::string> files;
    for (std::int32_t logo = 0; logo < kPaintedLogos; ++logo)
    {
        const CPainting painting = PaintLogo(logo);
        CCanvas picture(painting.Width(), painting.Height());
        picture.Paint(painting, 0, 0);
        files[names[logo]] = picture.Bmp();
    }
    CCanvas banner(64, 32);
    banner.Fill({0, 0, 64, 32}, 0xFF404040u);
    files["banner.bmp"] = banner.Bmp();
    return files;
}

namespace
{
// A picture of one cell as a ".vyr" file.
std::string Picture(std::uint32_t width, std::uint32_t height,
                    const std::function<std::uint32_t(std::uint32_t, std::uint32_t)>& colour)
{
    SBitmapFontCells cells;
    cells.cellWidth = width;
    cells.cellHeight = height;
    cells.glyphCount = 1;
    cells.sheet.resize(static_cast<std::size_t>(width) * height);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            cells.sheet[static_cast<std::size_t>(y) * width + x] = colour(x, y);
    return GlyphSheet(cells);
}

// Waves that tile over 256 texels: the sum of a few sines whose periods divide the edge.
double Waves(std::uint32_t x, std::uint32_t y)
{
    constexpr double kTurn = 6.283185307179586 / 256.0;
    return 0.45 * std::sin(kTurn * (2.0 * x + 1.0 * y)) + 0.3 * std::sin(kTurn * (-3.0 * x + 5.0 * y) + 1.3) +
           0.25 * std::sin(kTurn * (7.0 * x - 2.0 * y) + 0.4);
}

std::uint32_t Channel(double value)
{
    return static_cast<std::uint32_t>(std::clamp(value, 0.0, 255.0));
}
} // namespace

std::map<std::string, std::string> BattleSeaFiles()
{
    std::map<std::string, std::string> files;
    // A deep blue-green sea with lighter crests.
    files["Images/Water/water.vyr"] =
        Picture(256, 256,
                [](std::uint32_t x, std::uint32_t y)
                {
                    const double w = Waves(x, y);
                    return 0xFF000000u | Channel(20 + 18 * w) << 16 | Channel(80 + 30 * w) << 8 | Channel(120 + 35 * w);
                });
    // The waves' normals, encoded as the DOT3 pass reads them.
    files["Images/Water/waterbump.vyr"] =
        Picture(256, 256,
                [](std::uint32_t x, std::uint32_t y)
                {
                    const double dx = Waves((x + 1) % 256, y) - Waves((x + 255) % 256, y);
                    const double dy = Waves(x, (y + 1) % 256) - Waves(x, (y + 255) % 256);
                    const double length = std::sqrt(dx * dx + dy * dy + 0.04);
                    return 0xFF000000u | Channel(128 + 127 * dx / length) << 16 |
                           Channel(128 + 127 * dy / length) << 8 | Channel(128 + 127 * 0.2 / length);
                });
    // The bump environment: 512 × 512 signed (U, V) perturbations of gently rolling swell.
    std::string environment(524288, '\0');
    for (std::uint32_t row = 0; row < 512; ++row)
        for (std::uint32_t column = 0; column < 512; ++column)
        {
            const std::size_t at = (static_cast<std::size_t>(row) * 512 + column) * 2;
            const double u = 24.0 * std::sin(6.283185307179586 * (column * 3.0 + row) / 512.0);
            const double v = 24.0 * std::cos(6.283185307179586 * (row * 4.0 - column) / 512.0);
            environment[at] = static_cast<char>(static_cast<std::int8_t>(std::lround(u)));
            environment[at + 1] = static_cast<char>(static_cast<std::int8_t>(std::lround(v)));
        }
    files["Images/Water/env.raw"] = environment;
    // The sails' map: weathered canvas, its cloths a shade apart, with darker seams between them.
    files["ships/segelmap.vyr"] = Picture(64, 64,
                                          [](std::uint32_t x, std::uint32_t y)
                                          {
                                              const bool seam = x % 16 == 0 || y % 32 == 0;
                                              const std::uint32_t cloth = 226 - 6 * ((x / 16) % 2);
                                              const std::uint32_t c = seam ? cloth - 40 : cloth;
                                              return 0xFF000000u | c << 16 | (c - 8) << 8 | (c - 26);
                                          });
    // Six soft white clouds, each a few overlapping puffs that fade out at their rims.
    for (std::uint32_t cloud = 0; cloud < 6; ++cloud)
    {
        char name[40];
        std::snprintf(name, sizeof name, "images/clouds/Wolke%02u.vyr", cloud + 1);
        files[name] = Picture(128, 128,
                              [cloud](std::uint32_t x, std::uint32_t y)
                              {
                                  double cover = 0.0;
                                  for (std::uint32_t puff = 0; puff < 4; ++puff)
                                  {
                                      const double angle = 1.7 * puff + 0.9 * cloud;
                                      const double cx = 64.0 + 22.0 * std::cos(angle);
                                      const double cy = 64.0 + 16.0 * std::sin(angle);
                                      const double r = 30.0 + 4.0 * ((puff + cloud) % 3);
                                      const double d = std::hypot(x - cx, y - cy) / r;
                                      cover = std::max(cover, 1.0 - d * d);
                                  }
                                  return Channel(255.0 * cover) << 24 | 0x00FFFFFFu;
                              });
    }
    return files;
}
} // namespace NSampleWorld
