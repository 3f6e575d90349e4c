#pragma once

#include "SampleScreens.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

// The project's own small Caribbean: a description of the chart, its towns and hideouts, the start years and
// the texts, and the generator that writes it in the game's formats and packs it into "smain.cpr" (everything
// but the texts) and "sloca.cpr" (the text table). Nothing in it is random, so two runs give the same bytes.
namespace NSampleWorld
{
constexpr std::int32_t MapWidth = 9728;
constexpr std::int32_t MapHeight = 7680;
constexpr std::int32_t CoarseWidth = MapWidth / 8;
constexpr std::int32_t CoarseHeight = MapHeight / 8;
constexpr std::size_t TownCount = 60;

struct SPoint
{
    std::int32_t x;
    std::int32_t y;
};

// Land, or water cut out of the land drawn before it; in map units.
struct SShape
{
    enum class EKind
    {
        Ellipse, // points[0] the centre, points[1] the two radii
        Polygon,
    };
    EKind kind;
    bool water;
    std::vector<SPoint> points;
};

struct STown
{
    std::string name; // UTF-8; written in Windows-1252
    // The point where ships anchor, in half map units as the town file keeps it. The town itself stands on the
    // first land met from there against its sea side.
    SPoint approach;
    std::uint8_t seaSide; // 0 north, 1 north-east, ... 7 north-west: toward open water
};

struct SHideout
{
    std::int32_t x; // coarse units
    std::int32_t y;
    std::uint8_t keypad; // 2 south, 4 west, 6 east, 8 north
};

struct SStartYear
{
    const char* file;
    std::array<std::uint8_t, TownCount> nations;
    std::array<std::uint16_t, TownCount> native; // bit k: production kind k, 0 to 14
    std::array<std::uint16_t, TownCount> side;
};

struct SCaptain
{
    std::string name;
    std::int32_t score;
    std::uint16_t valueA;
    std::uint16_t valueB;
};

struct SText
{
    std::uint32_t id;
    std::string text; // UTF-8
};

struct SDescription
{
    std::vector<SShape> shapes;
    std::vector<STown> towns;
    std::vector<SHideout> hideouts;
    std::vector<SStartYear> years;
    std::vector<SCaptain> captains;
    std::vector<SText> texts;
    // The screens' layouts, each written under "scripts/" of the main archive.
    std::vector<SScreenLayout> screens;
};

// The built-in Caribbean.
const SDescription& Caribbean();

// Rules that the start years keep.
struct SNationRule
{
    std::uint8_t town;
    std::uint8_t nation;
};
extern const std::vector<SNationRule> FixedNations;
constexpr std::size_t MinTownsPerNation = 8;
constexpr std::size_t MaxTownsPerKind = 22;
// Production kinds 10 to 14: a town that produces one natively is a plantation town.
constexpr std::uint16_t PlantationKinds = 0x7C00;
constexpr std::size_t StartWorldRecordSize = 62;

// The chart drawn from the shapes, one byte per coarse cell (1 land).
std::vector<std::uint8_t> DrawLand(const SDescription& description);

// A town battle's 64 x 64 collision map, 1 land: land on the side away from its sea, its edge bent into small bays.
std::string CollisionMap(std::size_t town, std::uint8_t seaSide);

// The side menu's minimap of the sea, and of a sea or town battle.
constexpr std::int32_t MinimapWidth = 194;
constexpr std::int32_t MinimapHeight = 153;
constexpr std::int32_t BattleMinimapSize = 153;
// The sea chart's tiles, one pixel a map unit.
constexpr std::int32_t ChartTileSize = 256;
constexpr std::int32_t ChartTileColumns = MapWidth / ChartTileSize;
constexpr std::int32_t ChartTileRows = MapHeight / ChartTileSize;

// The map pictures by their paths in the main archive: "images/sarnothMinimap.vyr" and the log book overview's
// picture from the chart's land,
// "images/sarnothSeabattleMap_BG.vyr", "images/Minimap/Town<n>.vyr" of each town from its collision map, the
// chart's tiles "images/karte/images/map<column>_<row>.vyr", the treasure map's wave ground, four torn edges and
// cross, and "game.ini" with the minimap's colours and marker size in its "MINIMAP" section.
std::map<std::string, std::string> MapFiles(const SDescription& description);

// The start-world file of one year, as one packed block.
std::string StartWorldFile(const SStartYear& year);

// What the generator found wrong with a description: one line per broken rule, each naming the file.
std::vector<std::string> Check(const SDescription& description);

// Writes every file into folder/ and packs them into folder/smain.cpr and folder/sloca.cpr, the files below
// folder/smain and folder/sloca. False with the broken rules, or the failure, in errors; nothing is written
// for a description that breaks a rule.
bool Generate(const SDescription& description, const std::filesystem::path& folder, std::vector<std::string>& errors);

// A short video in the game's video format, WMV2 in an ASF container, at 25 frames a second: solid red,
// green and blue for one second each, round again, with a 440 Hz tone at 22,050 Hz mono in WMAv2 when
// `tone` is set. Two calls with the same arguments write the same bytes. Throws std::runtime_error when the
// file cannot be written.
void WriteVideo(const std::filesystem::path& path, int seconds, int width, int height, bool tone);

// The game's start-up and restart films, loose in the folder the game runs in, as the film player reads them:
// "trailer.bik" (3 seconds), "intro.bik" and "sound.cp0" (2 seconds each), 320 × 180 at 25 frames a second with
// the 440 Hz tone, in the sample video's form (WMV2 and WMAv2 in an ASF container) under the game's names; each a
// sea under a sky of its own colours with a sun rising across it. Throws std::runtime_error when a file cannot
// be written.
void WriteFilms(const std::filesystem::path& folder);

// The sound catalogue ("music/music.ini", "sfx/sound.ini") and the short tones it names as WAV files, by their
// paths in the main archive: the main menu's, town and sea-chart music, their atmospheres and a jingle, the
// interface sounds, two battle sounds and the seven clicks of the sound buttons ("sfx/Clicks/Soundbutton1.wav" ...).
std::map<std::string, std::string> SoundFiles();

// The interface files by their paths in the main archive: "scripts/fonts.ini" with the black bitmap fonts 12, 13
// and 16 and their files, the six part maps of the program's start over a generated texture page, and the centre
// buttons' 28 symbol animations "scripts/menu/Symbol_....anim" (compiled by the 2D library's animation writer) with
// the two trade-route icons on the menu's page "scripts/menu/symbols.page", and the controls' looks with their
// animations "scripts/menu/Look_....anim" on the menu's page "scripts/menu/looks.page". Throws std::runtime_error when
// an animation cannot be compiled.
std::map<std::string, std::string> InterfaceFiles();

// The players' logos, which the new game offers from the folder "logos\\" beside the program: four painted emblems
// of 64 x 64 and a banner of the wrong size, by their names in that folder.
std::map<std::string, std::string> LogoFiles();
// How wide a text (UTF-8) draws in the sample's font of that pixel size (12, 13 or 16), as the game's bitmap font
// measures it: each glyph's advance to the next, kerning included, and the last glyph's own width.
std::int32_t SampleTextWidth(std::int32_t pixels, const std::string& text);

// The sea battle's water texture and its bump map ("Images/Water/water.vyr", "waterbump.vyr"), the bump
// environment data "Images/Water/env.raw" (512 × 512 signed U, V byte pairs) and the six cloud images
// "images/clouds/Wolke01.vyr" to "Wolke06.vyr", by their paths in the main archive.
std::map<std::string, std::string> BattleSeaFiles();

// The sea battle's scene files under the main archive's folder: ship scenes for every type the battle draws, their
// parts, sails, flags, emblems, damage looks and wakes, the battle's effects and the coast's patterns.
void WriteSeaSceneFiles(const std::filesystem::path& main);

// The QVM videos by their paths in the main archive: the 50 portrait pairs under "video/Portraits/", each a face
// by its portrait number, the start video over one colour and its loop video over another, the rank-up video
// "video/Aufstieg/Matrose.qvm" and the wedding "video/Ereignisse/Hochzeit.qvm"; every one a few frames with a short
// tone. Their colours are SampleScreens.h's.
std::map<std::string, std::string> QvmVideoFiles();

// The program: 0 when the world is written, 1 with one line per broken rule or failure on err.
int Run(const SDescription& description, const std::filesystem::path& folder, std::ostream& err);
} // namespace NSampleWorld
