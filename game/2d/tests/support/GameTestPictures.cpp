/*
 * Builds small solid-colour pictures in memory and writes them, with the descriptions that refer
 * to them, as files the 2D library can load. A row of parts is painted into one sheet, and the
 * page and part map then describe that sheet with the same order and running offsets, so the three
 * must stay in step. WriteSolidPage also compiles and loads through the library's global file
 * names and part map, which must exist first. The image and font writers need no such globals and
 * produce a single uniform cell.
 */
#include "GameTestPictures.h"

#include "FontWriter.h"
#include "HashName.h"
#include "LibraryGlobals.h"
#include "PartMap.h"
#include "PictureFiles.h"
#include "ResourceFileNames.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <tuple>

using namespace NK2dLib;
namespace fs = std::filesystem;

namespace
{
void WriteTestFile(const std::string& name, const std::string& bytes)
{
    const fs::path path(name);
    // A bare file name has an empty parent path, so there is no folder to create.
    if (path.has_parent_path())
        fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // caller passes its name on.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadTestFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One row of cells of the given sizes side by side, each filled with its colour; the rest stays clear.
SBitmapFontCells PartSheet(const std::vector<SSolidPart>& parts)
{
    // The first pass measures the row and the second paints it. Parts of 10 x 4 and 6 x 8 give a
    // 16 x 8 sheet; the second part starts at column 10, so its pixel at x 0, y 1 has index 1 * 16
    // + 10 = 26.
    SBitmapFontCells sheet;
    sheet.glyphCount = 1;
    for (const SSolidPart& part : parts)
    {
        sheet.cellWidth += static_cast<std::uint32_t>(part.width);
        sheet.cellHeight = std::max(sheet.cellHeight, static_cast<std::uint32_t>(part.height));
    }
    // An empty part list still yields a sheet of one clear pixel instead of one without size.
    sheet.cellWidth = std::max(sheet.cellWidth, 1u);
    sheet.cellHeight = std::max(sheet.cellHeight, 1u);
    sheet.sheet.assign(static_cast<std::size_t>(sheet.cellWidth) * sheet.cellHeight, 0);
    std::uint32_t left = 0;
    for (const SSolidPart& part : parts)
    {
        for (std::int32_t y = 0; y < part.height; ++y)
            for (std::int32_t x = 0; x < part.width; ++x)
                sheet.sheet[static_cast<std::size_t>(y) * sheet.cellWidth + left + static_cast<std::uint32_t>(x)] =
                    part.colour;
        left += static_cast<std::uint32_t>(part.width);
    }
    return sheet;
}

// A part is found by the hash of its name and leads to its index in the page, so the parts must
// come in the order the page lists them.
std::string PartMapOf(const std::vector<SSolidPart>& parts, const std::string& pageFile)
{
    std::vector<std::tuple<std::uint32_t, std::string, std::uint32_t>> entries;
    for (std::size_t i = 0; i < parts.size(); ++i)
        entries.emplace_back(HashName(parts[i].name.c_str()), pageFile, static_cast<std::uint32_t>(i));
    return PartMapFile(entries, static_cast<std::uint32_t>(entries.size()));
}
} // namespace

// The bitmap is written first, then the page that names it, then the part map that names the page.
// A failed compile or load throws, so a test does not go on with half a page.
SSolidPage WriteSolidPage(const std::string& stem, const std::vector<SSolidPart>& parts,
                          const SSolidPageOptions& options)
{
    // Both checks come before the first write, so a refused call leaves no files behind.
    if (!g_pResourceFileNames || !g_pPartMap)
        throw std::logic_error("a solid page needs the library's file names and part map");
    if (options.asTexture && options.animations)
        throw std::logic_error("a texture page gets no animations");
    SSolidPage page;
    const std::string bitmap = stem + ".vyr";
    WriteGlyphSheet(PartSheet(parts), bitmap);
    for (const SSolidPart& part : parts)
        page.parts.push_back(part.name);

    if (options.asTexture)
    {
        std::vector<SPagePart> records;
        std::int32_t left = 0;
        for (const SSolidPart& part : parts)
        {
            // The offsets add up the widths just as PartSheet does when painting; a gap added in
            // one place has to be added in the other.
            records.push_back({left, 0, part.width, part.height, part.name});
            left += part.width;
        }
        page.file = stem + ".page";
        WriteTestFile(page.file, PageFile(bitmap, static_cast<std::int32_t>(parts.size()), 1, records));
    }
    else
    {
        // Compiled as the game compiles its pages, under the name the library gives the file.
        std::string description = "[TEX1]\nTextureFile=" + bitmap + "\nCount=" + std::to_string(parts.size()) + "\n";
        std::int32_t left = 0;
        for (std::size_t i = 0; i < parts.size(); ++i)
        {
            // Parts of 10 x 4 and 6 x 8 give "OffsetNSize0=0 0 10 4" and "OffsetNSize1=10 0 6 8".
            description += "OffsetNSize" + std::to_string(i) + "=" + std::to_string(left) + " 0 " +
                           std::to_string(parts[i].width) + " " + std::to_string(parts[i].height) + "\n";
            left += parts[i].width;
        }
        WriteTestFile(stem + ".ini", description);
        // The base name is state shared through the library's global, so it is copied here and put
        // back after the page and its animations are compiled.
        const std::string before = g_pResourceFileNames->GetTextureBaseName();
        g_pResourceFileNames->SetTextureBaseName((stem + ".ini").c_str());
        char file[CResourceFileNames::kPathSize] = {};
        const bool compiled = g_pResourceFileNames->GetTexturePageFileName(1, file);
        if (compiled && options.animations)
        {
            std::string animations;
            // Animation sections count from 1 but parts from 0: part 0 is shown by ANIM1. All the
            // animations share one timer file.
            for (std::size_t i = 0; i < parts.size(); ++i)
                animations += "[ANIM" + std::to_string(i + 1) + "]\nTimers=" + stem + "_timers.ini\nTimerIDs=1\n" +
                              "Count=1\nFrame0=1 " + std::to_string(i) + " 0 0 0 " + std::to_string(parts[i].width) +
                              " " + std::to_string(parts[i].height) + " 0\n";
            WriteTestFile(stem + "_anim.ini", animations);
            WriteTestFile(stem + "_timers.ini", "[TIMER1]\nCount=1\nTimes=100\n");
            for (std::size_t i = 0; i < parts.size(); ++i)
            {
                char animation[CResourceFileNames::kPathSize] = {};
                if (!CResourceFileNames::EnsureAnimationFile((stem + "_anim.ini").c_str(),
                                                             static_cast<std::int32_t>(i + 1), animation))
                    throw std::runtime_error("the animation of " + parts[i].name + " is not compiled");
                page.animations.emplace_back(animation);
            }
        }
        // Restored before the result is checked, so a page that fails to compile does not leave
        // its own base name set.
        g_pResourceFileNames->SetTextureBaseName(before.c_str());
        if (!compiled)
            throw std::runtime_error("the page " + stem + " is not compiled");
        page.file = file;
    }
    // The part map has to wait until here because a compiled page's file name comes from the
    // library.
    WriteTestFile(stem + ".007", PartMapOf(parts, page.file));
    if (!g_pPartMap->LoadPartMap((stem + ".007").c_str()))
        throw std::runtime_error("the part map of " + stem + " is not loaded");
    return page;
}

std::string SolidImageFile(std::uint32_t width, std::uint32_t height, std::uint32_t colour)
{
    SBitmapFontCells cells;
    cells.cellWidth = width;
    cells.cellHeight = height;
    cells.glyphCount = 1;
    cells.sheet.assign(static_cast<std::size_t>(width) * height, colour);
    // The writer gives the image only as a file.
    const fs::path scratch = fs::temp_directory_path() / ("vendral-solid-" + std::to_string(::getpid()) + ".vyr");
    // The process id in the scratch name keeps test processes running side by side apart; calls
    // within one process reuse the same file.
    WriteGlyphSheet(cells, scratch.string());
    std::string bytes = ReadTestFile(scratch);
    fs::remove(scratch);
    return bytes;
}

void WriteBlockFontFiles(const std::string& name, std::uint32_t cellWidth, std::uint32_t cellHeight,
                         std::uint32_t colour)
{
    SBitmapFontCells cells;
    cells.cellWidth = cellWidth;
    cells.cellHeight = cellHeight;
    cells.glyphCount = 1;
    cells.sheet.assign(static_cast<std::size_t>(cellWidth) * cellHeight, colour);
    // The description and the sheet come from the same cells, so their sizes cannot disagree.
    const std::vector<std::uint8_t> description = WriteBitmapFontDescription(cells);
    WriteTestFile(name + ".fnt", std::string(description.begin(), description.end()));
    WriteGlyphSheet(cells, name + ".vyr");
}

void WriteGameFonts(const SGameTestFonts& fonts)
{
    std::string list;
    // The map's key is the font's height and its value the width: the default entry 12 to 6 writes
    // blocks of 6 x 12 as "fonts/block12" and lists them under [Font12]. The list spells the paths
    // with backslashes, the files are written with slashes.
    for (const auto& [pixels, width] : fonts.widths)
    {
        const std::string name = "fonts/block" + std::to_string(pixels);
        fs::create_directories("fonts");
        WriteBlockFontFiles(name, width, static_cast<std::uint32_t>(pixels), fonts.colour);
        list += "[Font" + std::to_string(pixels) + "]\nFont=fonts\\block" + std::to_string(pixels) +
                ".vyr\nFntFile=fonts\\block" + std::to_string(pixels) + ".fnt\n";
    }
    WriteTestFile("scripts/fonts.ini", list);
}
