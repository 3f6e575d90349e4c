#pragma once

// Writes the files of the sea scene for tests and samples: scene files as text after the node names the sea
// scene looks for, small meshes through the mesh writer, one-pass effects through the effect writer and
// solid-colour textures through the image library. Nothing of it comes from any existing game; every shape
// is a box or a quad and every picture a colour or a simple pattern.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace NSeaSceneWriter
{
struct SPoint
{
    float x, y, z;
};

// One object of a scene file: a transformation node at its translation or, with a mesh file, a mesh drawn with
// the effect and texture, and the objects attached below it.
struct SSceneObject
{
    std::string name;
    SPoint translation{0.0f, 0.0f, 0.0f};
    // A node's turn about y, in radians, before its translation.
    float turn = 0.0f;
    std::string mesh;
    std::string effect;
    std::string texture;
    // The effect's further textures, from slot 1 on, and how many effect containers the mesh has (each with the
    // same effect and textures).
    std::vector<std::string> moreTextures;
    int containers = 1;
    // With a key data file, a keyframe animator that runs it, switched off until the game starts it.
    std::string keyframes;
    std::vector<SSceneObject> children;

    // The first object of that name below and including this one, depth first; null when there is none.
    SSceneObject* Find(const std::string& objectName);
    // Takes every object of that name out of the tree below this one; false when there was none.
    bool Remove(const std::string& objectName);
};

// A scene file saved from a root: its objects are added below the node the file is loaded under.
std::string SceneText(const std::vector<SSceneObject>& objects);

// Colours as the image library stores them, 0xAARRGGBB.
using Colour = std::uint32_t;
using Picture = std::function<Colour(unsigned x, unsigned y)>;

// The first ship: where its named nodes sit. Everything but "transform1" lies in the frame of "transform1",
// which sits at kTransform1 in the ship's own frame; the bow points along +z and the right side is -x.
namespace NFixtureShip
{
inline const char* const kFile = "ships\\01_Pinasse.xml";
constexpr SPoint kTransform1{0.0f, 1.5f, 0.0f};
// "SQ1_Shape1" to "SQ1_Shape4": upper left, upper right, lower right, lower left.
constexpr std::array<SPoint, 4> kSquareSail1{
    {{-6.0f, 22.0f, 2.0f}, {6.0f, 22.0f, 2.0f}, {6.0f, 10.0f, 2.0f}, {-6.0f, 10.0f, 2.0f}}};
// "SD1_Shape1" to "SD1_Shape3": the stay from its head to its foot, and the sail's lower corner.
constexpr std::array<SPoint, 3> kTriangleSail1{{{0.0f, 20.0f, 8.0f}, {0.0f, 8.0f, 18.0f}, {0.0f, 7.0f, 8.0f}}};
// "FQ1_Shape1" at the mast's top; "FQ1_2" there with "FQ1_Shape2" at kFlagFar below it; "FQ1_Down" with
// "FQ1_DownShape" where the struck flag lies.
constexpr SPoint kFlagPole{0.0f, 26.0f, 0.0f};
constexpr SPoint kFlagFar{0.0f, -2.0f, -4.0f};
constexpr SPoint kFlagDown{0.0f, 12.0f, 0.0f};
// "KanoneRShape1" to "KanoneRShape3", each with its "KanoneR%d" below it, and "KanoneLShape1" with "KanoneL1".
constexpr std::array<SPoint, 3> kRightCannons{{{-4.0f, 2.0f, -6.0f}, {-4.0f, 2.0f, 0.0f}, {-4.0f, 2.0f, 6.0f}}};
constexpr SPoint kLeftCannon{4.0f, 2.0f, 0.0f};
// The hull's lower-left and upper-right corners.
constexpr SPoint kLU{4.0f, 0.0f, -14.0f};
constexpr SPoint kRO{-4.0f, 0.0f, 14.0f};
constexpr std::array<SPoint, 3> kFireSpawns{{{0.0f, 3.0f, -10.0f}, {1.0f, 3.0f, 0.0f}, {-1.0f, 3.0f, 10.0f}}};
// "GischtShape" at the bow, where the wake hangs.
constexpr SPoint kSpray{0.0f, 0.0f, 15.0f};
// "MatrosenLok01" to "MatrosenLok04": two walks of the deck, each from its first point to its second.
constexpr std::array<SPoint, 4> kSailorWalks{
    {{-2.0f, 2.5f, -8.0f}, {2.0f, 2.5f, -4.0f}, {-2.0f, 2.5f, 4.0f}, {2.0f, 2.5f, 8.0f}}};
// The mast that falls when the ship sinks: the node "Mast" with its keyframe animator "Mast".
inline const char* const kMastKeys = "ships\\Mast.kfr";
// The hull "Rumpf" has two effect containers, each with the hull's wood and its damage look as texture 1.
constexpr int kHullContainers = 2;
} // namespace NFixtureShip

// The second ship, of type 1: a wider, longer hull of one effect container without spray, two guns on each side
// and one fire spot.
namespace NSecondShip
{
inline const char* const kFile = "ships\\02_Schaluppe.xml";
constexpr SPoint kLU{5.0f, 0.0f, -18.0f};
constexpr SPoint kRO{-5.0f, 0.0f, 18.0f};
constexpr SPoint kFireSpawn{0.0f, 3.0f, 0.0f};
} // namespace NSecondShip

// The crates of type 12: a scene without "transform1", so the ship gets only its motion.
inline const char* const kCrateFile = "ships\\13_Kisten_x.xml";

// The hull looks "ships\\Z0.vyr" (clean) to "ships\\Z4.vyr" (the most damaged), greys from white to dark.
Colour HullLook(int level);

// The coast: "terrain\\Pattern%d_%d.xml" for the patterns 1 to 5 in each of the four slots, every pattern a
// town's coast can ask for. Every slot's pattern has "Land" (below the water) with "Collider", and "Ueberwasser"
// (the hill above it, with the surf's ring "KuesteShape" about it at the water), placed around the coast's
// origin: slot 1 on -x, slot 2 on +z, slot 3 on +x, slot 4 on -z. The towers are nodes with a "Turm" mesh and,
// where a cannon can stand, "KLokShape" on top.
namespace NFixtureCoast
{
// Where slot s (1 to 4) of every pattern lies relative to the coast's origin.
constexpr std::array<SPoint, 4> kSlots{
    {{-120.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 120.0f}, {120.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -120.0f}}};
// Pattern 1: "Turm1" and "Turm2" in slot 1 and "Turm1" in slot 2, each with "KLokShape", at these places in
// their slot.
constexpr std::array<SPoint, 3> kPattern1Towers{{{-20.0f, 0.0f, -30.0f}, {-20.0f, 0.0f, 30.0f}, {0.0f, 0.0f, -20.0f}}};
// Pattern 2, slot 1: "Turm_Sichtbar1" with "KLokShape" and "Turm2" without one.
constexpr std::array<SPoint, 2> kPattern2Towers{{{-20.0f, 0.0f, -30.0f}, {-20.0f, 0.0f, 30.0f}}};
// Pattern 3, slot 1: "Turm1" to "Turm26", each with "KLokShape", tower n at z = kPattern3Spacing * (n - 13).
constexpr int kPattern3Towers = 26;
constexpr float kPattern3Spacing = 12.0f;
// Pattern 4: "Turm1" and "Turm2" in every slot; pattern 5: "Turm1" in every slot; each with "KLokShape".
constexpr std::array<SPoint, 2> kPattern4Towers{{{-20.0f, 0.0f, -25.0f}, {-20.0f, 0.0f, 25.0f}}};
constexpr SPoint kPattern5Tower{-15.0f, 0.0f, 0.0f};
constexpr int kPatterns = 5;
// "KLokShape" stands this high on its tower, turned half round, which the battle's aim of a tower allows for;
// "Kanone.xml" holds the cannon "KanoneTurm", its one gun "KanoneLShape1" on the side a tower fires, and its flag
// pole "FQ1_Shape1" kTowerPole above it, which gives the tower's hit zone its reach.
constexpr float kStandHeight = 10.0f;
constexpr SPoint kTowerPole{0.0f, 12.0f, 0.0f};
inline const char* const kCannonFile = "terrain\\Kanone.xml";
} // namespace NFixtureCoast

// The objects of the first ship's file: "transform1" with "NichRumpf|Mast|Mast", "LUShape", "ROShape", "Rumpf",
// square sail 1 and triangle sail 1, flag 1, three right cannons and one left, "Quer2" with its mesh and three
// fire spots.
std::vector<SSceneObject> FixtureShip();
std::vector<SSceneObject> SecondShip();
std::vector<SSceneObject> Crates();

// The pictures of the fixture.
constexpr Colour kPlainSail = 0xC8F0E6D2;
constexpr Colour kPirateSail = 0xC8302020;
constexpr Colour kCannon = 0xFF404040;
// Player p's emblem colour; the emblem is white but for a square of that colour from (16, 16) to (48, 48).
Colour EmblemColour(int player);
// White; damage level k has alpha 0 in the first k - 1 quarters (top left, top right, bottom left) of every
// 64 x 64 cell of its picture.
Colour DamagePixel(int level, unsigned x, unsigned y);

// A picture as an image-library file (a mip chain) or as a 24-bit BMP; the folders are made as needed. The name
// may use '\' as the game writes its names.
void WriteTexture(const std::filesystem::path& folder, const std::string& name, unsigned width, unsigned height,
                  const Picture& picture);
void WriteBmp(const std::filesystem::path& folder, const std::string& name, unsigned width, unsigned height,
              const Picture& picture);
void WriteText(const std::filesystem::path& folder, const std::string& name, const std::string& text);

// The ship file of these objects, with the meshes, the effect and the textures the fixture's objects name.
void WriteShip(const std::filesystem::path& folder, const std::string& name, const std::vector<SSceneObject>& objects);
// The sail textures of the three detail levels (plain and pirate), the eight emblems, and the damage textures of
// three levels of detail and four levels of damage.
void WriteSailTextures(const std::filesystem::path& folder);
// The wake trail's two textures: a red and green ramp and a half-transparent white.
void WriteWakeTextures(const std::filesystem::path& folder);
// The same two textures of other pictures, each 16 x 16.
void WriteWakeTextures(const std::filesystem::path& folder, const Picture& trail, const Picture& fade);
// The files a ship's set-up loads besides its own: the wake "ships\\Wake_x.xml" with "Wake_", the fire models
// "Fire_0_X.xml" to "Fire_2_X.xml", the sailor "Matrose01_X.xml" and the falling mast's key data.
void WriteShipParts(const std::filesystem::path& folder);
// The coast's patterns, their meshes and textures, and the towers' cannon.
void WriteCoast(const std::filesystem::path& folder);
// The same with the pattern scenes and the towers' cannon under another prefix of their names ("terrain\\" above,
// the folder the engine's resources try a name in when it is not found as it stands; "" where it is).
void WriteCoast(const std::filesystem::path& folder, const std::string& scenes);
// The same, every slot of every pattern filled up to that many towers (at most 4) with a cannon's stand, numbered on
// after its own: a town of any strength finds a tower at each place its tower word marks.
void WriteCoast(const std::filesystem::path& folder, const std::string& scenes, int towersPerSlot);
// The island map of the map view under a base path (a prefix of every name, as "maps\\"): "%smap.vyr", whose
// 64 x 64 pixels carry each map tile's flag in blue (bit 0: an island tile exists; 0 in bits 1-7: sea pattern,
// 126: bush pattern), the sea and bush patterns, the shading and the normal map in their colours, one island
// tile "%smap%d_%d.vyr" for every tile flagged so, and the bump map "%sEnv.raw" of that many bytes (none for 0).
namespace NFixtureMap
{
constexpr Colour kSea = 0xFF0000FF;
constexpr Colour kBush = 0xFF00FF00;
constexpr Colour kShading = 0xFFFFFFFF;
// A flat normal map: every normal straight out of the map.
constexpr Colour kNormal = 0xFF8080FF;
// The island tile of a column and row: red, and the column and row in green and blue.
Colour IslandColour(int column, int row);
} // namespace NFixtureMap
using FlagMap = std::function<std::uint8_t(int column, int row)>;
void WriteMap(const std::filesystem::path& folder, const std::string& base, const FlagMap& flags,
              std::size_t environmentBytes = 0x80000);
// The two halves of the map set: the patterns, the shading and the normal map, which are the same for every
// map, and the flag map with its island tiles and the bump map.
void WriteMapTextures(const std::filesystem::path& folder, const std::string& base);
void WriteMapFlags(const std::filesystem::path& folder, const std::string& base, const FlagMap& flags,
                   std::size_t environmentBytes = 0x80000);
// The treasure map's two pictures: "images\\map.vyr" and "images\\Schatzkarte_Farbe.vyr".
void WriteTreasureImages(const std::filesystem::path& folder, unsigned mapWidth, unsigned mapHeight, const Picture& map,
                         unsigned colourWidth, unsigned colourHeight, const Picture& colour);
// The arrow marker's scene "ships\\pfeil.xml": "pfeilMesh" below the node "pfeilKoerper".
void WriteArrow(const std::filesystem::path& folder);
// A coast data blob as the coast loads it: the 8-byte header (a word not read, then the triangle count) and
// 72 bytes a triangle, three vertices of x, y, z and 12 bytes not read. A count of -1 takes the triangles'.
std::vector<std::uint8_t> CoastData(const std::vector<std::array<SPoint, 3>>& triangles, std::int64_t count = -1);

// A scene of the surf's shapes: "Terr1" to "Terr4" at their places, each with a mesh "KuesteShape" of its
// triangles (the mesh "terrain\\KuesteN.3do", with that many levels of detail, each the same).
struct SCoastShape
{
    SPoint at{0.0f, 0.0f, 0.0f};
    std::vector<std::array<SPoint, 3>> triangles;
    int levels = 1;
};
void WriteCoastShapes(const std::filesystem::path& folder, const std::string& file,
                      const std::array<SCoastShape, 4>& shapes);

// A ship of the first ship's form at the given length (the fixture's is 28 units): hull, masts, sails, flag, spray,
// sailors' walks and fire spots scaled with it, its guns along both sides (right 1 to n, left n + 1 to 2n), and
// meshes of its own, named after the scene file, so that ships of different sizes share nothing but looks.
std::vector<SSceneObject> SampleShip(const std::string& name, float length, int gunsPerSide);
void WriteSampleShip(const std::filesystem::path& folder, const std::string& name, float length, int gunsPerSide);

// The files of the battle's effects under the folder: the effects "balls.bsd", "Splash.bsd", "Wreckage.bsd",
// "RingeAdd.bsd" and "CannonSmoke.bsd" (smoke and fire tell apart by their shade, the second texture) and their
// textures, each a round spot fading out towards its rim in every tile, in a colour of its own so that a frame
// shows which is which; the balls' are a pale disc in a dark ring. Returns the names written.
std::vector<std::string> WriteBattleEffects(const std::filesystem::path& folder);

// Every file above, with the first ship, the second ship, the crates and the coast.
void WriteSeaScene(const std::filesystem::path& folder);
} // namespace NSeaSceneWriter
