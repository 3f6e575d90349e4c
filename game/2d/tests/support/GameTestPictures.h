#pragma once

// Pictures and fonts for the game widgets' tests, written into the current folder (the tests' temporary one):
// pages of named solid-colour parts with their part map and animations, solid engine images, and bitmap fonts
// whose every character is one block of a fixed size.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct SSolidPart
{
    std::string name;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t colour = 0xFFFFFFFFu;
};

struct SSolidPage
{
    // The page file, as screen records and the registry name it.
    std::string file;
    // Its parts' names in order; the part map knows each under the page file and its index.
    std::vector<std::string> parts;
    // The compiled animation files, one a part showing it at its own size, when they were asked for.
    std::vector<std::string> animations;
};

struct SSolidPageOptions
{
    // The page asks to be held as an engine texture (its file's flag bit 0); such a page gets no animations.
    bool asTexture = false;
    bool animations = false;
};

// The parts side by side, top-aligned, on one bitmap "<stem>.vyr": an image page compiled by the library from
// "<stem>.ini" (section TEX1), or a texture page written as "<stem>.page"; the part map "<stem>.007" is loaded
// into the library's part map. Needs the library's shared resources (registry, part map, file names).
SSolidPage WriteSolidPage(const std::string& stem, const std::vector<SSolidPart>& parts,
                          const SSolidPageOptions& options = {});

// An engine image file (".vyr") of width x height in one ARGB colour, as bytes for a zipped test archive; the
// engine loads it as a static image (type 5) and the image library decodes it for dynamic images (type 2).
std::string SolidImageFile(std::uint32_t width, std::uint32_t height, std::uint32_t colour);

// A bitmap font of blocks: every character one cellWidth x cellHeight cell of the colour, advancing cellWidth.
// Writes "<name>.vyr" and "<name>.fnt".
void WriteBlockFontFiles(const std::string& name, std::uint32_t cellWidth, std::uint32_t cellHeight,
                         std::uint32_t colour);

// The game's fonts 12, 13 and 16 as "scripts/fonts.ini" names them: block fonts of that height and the
// widths given, black as the game's are.
struct SGameTestFonts
{
    std::map<std::int32_t, std::uint32_t> widths{{12, 6}, {13, 7}, {16, 8}};
    std::uint32_t colour = 0xFF000000u;
};
void WriteGameFonts(const SGameTestFonts& fonts = {});
