/*
 * Writes a complete small set of game files into a folder: scene texts, meshes, effects, textures
 * and key tracks for ships, coasts, maps and battle effects. Scenes are built as trees of
 * SSceneObject values, changed in place by name where one ship derives from another, and turned
 * into text by SceneText. Meshes and pictures are computed from simple formulas, so their contents
 * can be predicted. Scenes refer to the other files by path only; several functions count on files
 * that another one writes into the same folder, and shared files are written again with the same
 * contents.
 */
#include "SeaSceneWriter.h"

#include "Bgra32Image.h"
#include "BmpResource.h"
#include "CountedRef.h"
#include "EffectWriter.h"
#include "IVyrClient.h"
#include "KeyWriter.h"
#include "MeshWriter.h"
#include "VyrResource.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace NSeaSceneWriter
{
namespace
{
const char* const kEffect = "ships\\Schiff.bsd";
const char* const kHullEffect = "ships\\Rumpf.bsd";
const char* const kHullMesh = "ships\\Rumpf.3do";
const char* const kPlainHullMesh = "ships\\RumpfEins.3do";
const char* const kHullTexture = "ships\\Rumpf.vyr";
const char* const kMastMesh = "ships\\Mast.3do";
const char* const kCannonMesh = "ships\\Quer2.3do";
const char* const kCannonTexture = "ships\\Kanone.vyr";
const char* const kCrateMesh = "ships\\Kiste.3do";
const char* const kWakeMesh = "ships\\Wake.3do";
const char* const kFireMesh = "ships\\Feuer.3do";
const char* const kSailorMesh = "ships\\Matrose.3do";
const char* const kPartsTexture = "ships\\Teile.vyr";

// Asks the image library for its client on each call and keeps nothing. Both a result of 1 and a
// pointer are required, so callers may use the result unchecked. The version characters are packed
// with the first in the lowest byte.
IVyrClient* Client()
{
    IVyrClient* client = nullptr;
    if (VyrInitialize(&client, '2' | '0' << 8 | '2' << 16 | '0' << 24) != 1 || !client)
        throw std::runtime_error("seascenewriter: the image library does not start");
    return client;
}

// Turns a backslash path of the scenes into a real one below the folder and creates its
// directories, so callers need not prepare any: "ships\\Mast.3do" becomes ships/Mast.3do.
std::filesystem::path FileOf(const std::filesystem::path& folder, std::string name)
{
    std::replace(name.begin(), name.end(), '\\', '/');
    const std::filesystem::path path = folder / name;
    std::filesystem::create_directories(path.parent_path());
    return path;
}

void WriteBytes(const std::filesystem::path& folder, const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(FileOf(folder, name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Covers both a file that did not open and a write that failed.
    if (!out)
        throw std::runtime_error("seascenewriter: cannot write " + name);
}

// Fills a new image by calling the picture once for each pixel, row by row from y = 0. The
// returned reference adopts the created image.
CRef<CBgra32Image> Image(unsigned width, unsigned height, const Picture& picture)
{
    auto image = CRef<CBgra32Image>::Adopt(Client()->CreateBgra32Image(width, height));
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
        {
            const Colour c = picture(x, y);
            // Rows are stepped by the image's pitch, which may be larger than width x 4. On a
            // little-endian machine 0xFF805030 lands as 30 50 80 FF, the blue, green, red, alpha
            // order.
            std::memcpy(image->WritableData() + y * image->Pitch() + x * 4, &c, 4);
        }
    return image;
}

// Appends the float's four bytes in the machine's own order.
void PutFloat(NMeshWriter::Bytes& out, float value)
{
    std::uint8_t bytes[4];
    std::memcpy(bytes, &value, 4);
    out.insert(out.end(), bytes, bytes + 4);
}

// A box about the origin with outward normals and each face's whole texture, position, normal and one texture
// pair a vertex (32 bytes), front faces clockwise as Direct3D keeps them. With two effect slots the first three
// faces draw with the first, the others with the second.
NMeshWriter::SObject BoxMesh(const char* name, SPoint half, int slots = 1)
{
    NMeshWriter::SLevel level;
    // Direct3D's flags for position, normal and one texture pair: 12 + 12 + 8 bytes make the 32 of
    // a vertex. The PutFloat calls below must keep that order and total.
    level.fvf = 0x112;
    level.vertexSize = 32;
    const float size[3] = {half.x, half.y, half.z};
    const float faces[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const auto& n : faces)
    {
        const int axis = n[0] != 0 ? 0 : n[1] != 0 ? 1 : 2;
        // The other two axes in cyclic order, so that u, v and the axis keep the same handedness
        // for x, y and z; the choice of winding below rests on this.
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        const float s = n[axis];
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        // Each face has four vertices of its own, because neighbouring faces need different
        // normals at a shared corner: 24 in all, and face 2 starts at vertex 8.
        const auto first = static_cast<std::uint16_t>(level.vertexCount);
        for (const auto& c : corners)
        {
            float p[3];
            p[axis] = s * size[axis];
            // With half sizes 4, 2, 14 the +x face has its corners at x = 4, y = -2 or 2 and z =
            // -14 or 14.
            p[u] = c[0] * size[u];
            p[v] = c[1] * size[v];
            for (float f : p)
                PutFloat(level.vertices, f);
            for (float f : n)
                PutFloat(level.vertices, f);
            // Maps the corner's -1 or 1 to a texture coordinate of 0 or 1.
            PutFloat(level.vertices, (c[0] + 1.0f) / 2.0f);
            PutFloat(level.vertices, (c[1] + 1.0f) / 2.0f);
            ++level.vertexCount;
        }
        const std::uint16_t forward[6] = {0, 1, 2, 0, 2, 3};
        const std::uint16_t backward[6] = {0, 2, 1, 0, 3, 2};
        // Seen from outside, the same corner order turns the other way on a face with a negative
        // normal, so its triangles swap two corners to stay clockwise.
        for (std::uint16_t i : s > 0 ? forward : backward)
            level.indices.push_back(static_cast<std::uint16_t>(first + i));
    }
    NMeshWriter::SObject object;
    if (slots == 2)
    {
        NMeshWriter::SAttribute first, second;
        // Effect slot, first triangle, triangle count, first vertex, vertex count. Three faces are
        // 6 triangles on 12 vertices, so the second range starts at triangle 6 and vertex 12. The
        // slot numbers must match the object's effects list.
        first.range = {21, 0, 6, 0, 12};
        second.range = {22, 6, 6, 12, 12};
        level.attributes = {first, second};
        object.effects = {21, 22};
    }
    else
    {
        NMeshWriter::SAttribute range;
        range.range = {21, 0, 12, 0, 24};
        level.attributes = {range};
        object.effects = {21};
    }
    object.dataType = 1;
    object.name = name;
    object.center = {0, 0, 0, 1};
    // The box is centred on the origin, so the extent is just its half sizes.
    object.extent = {half.x, half.y, half.z, 0};
    object.levels = {level};
    return object;
}

// A flat ring of quads just above the water, from the inner to the outer radius: the surf about a coast pattern.
NMeshWriter::SObject SurfRing(const char* name, float inner, float outer)
{
    // Eight quads with their own four vertices each, 45 degrees apart: 32 vertices and 16
    // triangles. The last quad ends at a full turn and so closes the ring.
    constexpr int kSegments = 8;
    NMeshWriter::SLevel level;
    level.fvf = 0x112;
    level.vertexSize = 32;
    for (int k = 0; k < kSegments; ++k)
    {
        const float a0 = 6.2831853f * float(k) / kSegments;
        const float a1 = 6.2831853f * float(k + 1) / kSegments;
        const float corners[4][3] = {{inner * std::cos(a0), 0.2f, inner * std::sin(a0)},
                                     {outer * std::cos(a0), 0.2f, outer * std::sin(a0)},
                                     {outer * std::cos(a1), 0.2f, outer * std::sin(a1)},
                                     {inner * std::cos(a1), 0.2f, inner * std::sin(a1)}};
        const auto first = static_cast<std::uint16_t>(level.vertexCount);
        for (int c = 0; c < 4; ++c)
        {
            for (float f : corners[c])
                PutFloat(level.vertices, f);
            for (float f : {0.0f, 1.0f, 0.0f})
                PutFloat(level.vertices, f);
            // The first texture coordinate runs from 0 at the inner to 1 at the outer radius, the
            // second from 0 to 1 along the segment.
            PutFloat(level.vertices, c == 1 || c == 2 ? 1.0f : 0.0f);
            PutFloat(level.vertices, c >= 2 ? 1.0f : 0.0f);
            ++level.vertexCount;
        }
        for (std::uint16_t i : {0, 1, 2, 0, 2, 3})
            level.indices.push_back(static_cast<std::uint16_t>(first + i));
    }
    NMeshWriter::SAttribute range;
    // One range over the whole ring, two triangles a segment; the vertex count is read after the
    // loop has finished counting.
    range.range = {21, 0, 2 * kSegments, 0, level.vertexCount};
    level.attributes = {range};
    NMeshWriter::SObject object;
    object.effects = {21};
    object.dataType = 1;
    object.name = name;
    object.center = {0, 0, 0, 1};
    object.extent = {outer, 0.2f, outer, 0};
    object.levels = {level};
    return object;
}

// A textured one-pass effect lit by the fixed-function lights.
NEffectWriter::SEffect TexturedEffect()
{
    NEffectWriter::SEffect effect;
    // The texture and technique codes have to match the names the body declares, here T0 and SOL0.
    effect.textures = {NEffectWriter::Code("T0")};
    // In Direct3D's numbering operation 4 multiplies and 2 takes the first argument; argument 0 is
    // the lit vertex colour and 2 the texture. The colour is texture times light, the alpha that
    // of the texture alone.
    effect.body = "vendral-effect 1\n"
                  "parameter T0 texture\n"
                  "technique SOL0\n"
                  "pass P0\n"
                  "render LIGHTING 1\n"
                  "texture 0 T0\n"
                  "stage 0 COLOROP 4\n"
                  "stage 0 COLORARG1 2\n"
                  "stage 0 COLORARG2 0\n"
                  "stage 0 ALPHAOP 2\n"
                  "stage 0 ALPHAARG1 2\n";
    NEffectWriter::SAnimator animator;
    animator.id = 1;
    animator.techniques = {NEffectWriter::Code("SOL0")};
    effect.animators = {animator};
    return effect;
}

// The hull's effect: its wood times its look, the second texture.
NEffectWriter::SEffect HullEffect()
{
    // Starts from the one-texture effect to keep its T0 code and its animator; the body is
    // replaced whole, as the second texture needs a parameter line and a stage.
    NEffectWriter::SEffect effect = TexturedEffect();
    effect.textures.push_back(NEffectWriter::Code("T1"));
    // Stage 1 multiplies the result of stage 0 (argument 1) by T1 and passes stage 0's alpha on,
    // so the alpha of the second texture has no effect.
    effect.body = "vendral-effect 1\n"
                  "parameter T0 texture\n"
                  "parameter T1 texture\n"
                  "technique SOL0\n"
                  "pass P0\n"
                  "render LIGHTING 1\n"
                  "texture 0 T0\n"
                  "texture 1 T1\n"
                  "stage 0 COLOROP 4\n"
                  "stage 0 COLORARG1 2\n"
                  "stage 0 COLORARG2 0\n"
                  "stage 0 ALPHAOP 2\n"
                  "stage 0 ALPHAARG1 2\n"
                  "stage 1 COLOROP 4\n"
                  "stage 1 COLORARG1 2\n"
                  "stage 1 COLORARG2 1\n"
                  "stage 1 ALPHAOP 2\n"
                  "stage 1 ALPHAARG1 1\n";
    return effect;
}

// Writes a sign and six decimals in all cases, so 1 becomes "+1.000000"; snprintf cuts a huge
// value instead of running past the buffer.
void PutNumber(std::string& out, float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%+.6f", static_cast<double>(value));
    out += text;
}

// Appends one object and, for a node, everything below it. Keyframes are tested first, then a
// mesh; what has neither is a transformation node. Translation, turn and children are written for
// nodes only, so a mesh is placed by the node above it.
void PutObject(std::string& out, const SSceneObject& object)
{
    if (!object.keyframes.empty())
    {
        // Switched off (bit 0) and run before its node's matrix is taken (bit 17), as every animator.
        out += "<Object Type=\".?AVCKeyframeAnimator@@\" Flags=\"131073\" Name=\"" + object.name + "\">\r\n";
        out += "<TrackName>\r\n" + object.keyframes + "\r\n</TrackName>\r\n</Object>\r\n";
        return;
    }
    if (!object.mesh.empty())
    {
        out += "<Object Type=\".?AVCMesh@@\" Name=\"" + object.name + "\" Resrc3DO=\"" + object.mesh + "\">\r\n";
        // The same container is repeated, one for each effect slot of the mesh; a hull box made
        // with two slots needs two.
        for (int c = 0; c < object.containers; ++c)
        {
            out += "<EffectContainer Path=\"" + object.effect + "\">";
            if (!object.texture.empty())
            {
                // The number counts the first texture and the additional ones. A hull gets
                // Number="2" and its two paths with a space between, the base texture first.
                out += "<Textures Number=\"" + std::to_string(1 + object.moreTextures.size()) + "\">" + object.texture;
                for (const std::string& texture : object.moreTextures)
                    out += " " + texture;
                out += "\r\n</Textures>";
            }
            out += "</EffectContainer>\r\n";
        }
        out += "</Object>\r\n";
        return;
    }
    // The placement is the pivot: below a moving ship every pass takes the local matrix back to identity.
    out += "<Object Type=\".?AVCTransformationNode@@\" Name=\"" + object.name + "\">\r\n<PivotTransform>\r\n";
    const float cosTurn = std::cos(object.turn);
    const float sinTurn = std::sin(object.turn);
    // Row-vector form as in Direct3D: the position is in the fourth row and the turn is about y,
    // in radians. A turn of pi makes both cosines -1 and so points x and z the other way.
    const float rows[4][4] = {{cosTurn, 0, -sinTurn, 0},
                              {0, 1, 0, 0},
                              {sinTurn, 0, cosTurn, 0},
                              {object.translation.x, object.translation.y, object.translation.z, 1}};
    for (const auto& row : rows)
    {
        for (int c = 0; c < 4; ++c)
        {
            PutNumber(out, row[c]);
            out += c < 3 ? " " : "\r\n";
        }
    }
    out += "</PivotTransform>\r\n";
    if (!object.children.empty())
    {
        out += "<AttachedObjects>\r\n";
        for (const SSceneObject& child : object.children)
            PutObject(out, child);
        out += "</AttachedObjects>\r\n";
    }
    out += "</Object>\r\n";
}

// Sets neither mesh nor keyframes, which is what makes PutObject write a transformation node.
SSceneObject Node(const std::string& name, SPoint at, std::vector<SSceneObject> children = {})
{
    SSceneObject node;
    node.name = name;
    node.translation = at;
    node.children = std::move(children);
    return node;
}

// Uses the one-texture effect; Hull replaces it afterwards.
SSceneObject Mesh(const std::string& name, const char* mesh, const char* texture)
{
    SSceneObject object;
    object.name = name;
    object.mesh = mesh;
    object.effect = kEffect;
    object.texture = texture;
    return object;
}

// The hull in the look of the given level, with its containers.
SSceneObject Hull(const char* mesh, int containers)
{
    SSceneObject hull = Mesh("Rumpf", mesh, kHullTexture);
    hull.effect = kHullEffect;
    // The undamaged look: HullLook(0) is white, so multiplying by it leaves the wood's colour
    // unchanged.
    hull.moreTextures = {"ships\\Z0.vyr"};
    hull.containers = containers;
    return hull;
}

} // namespace

// Searches depth first, the object itself before its children, and returns the first match or
// null. The pointer leads into the tree and is good only until the children vector holding it
// changes.
SSceneObject* SSceneObject::Find(const std::string& objectName)
{
    if (name == objectName)
        return this;
    for (SSceneObject& child : children)
        if (SSceneObject* found = child.Find(objectName))
            return found;
    return nullptr;
}

// Removes each descendant of that name with all below it, but not the object it is called on.
// Tells whether anything went. Pointers from Find into a changed vector are void afterwards.
bool SSceneObject::Remove(const std::string& objectName)
{
    bool removed = false;
    for (auto it = children.begin(); it != children.end();)
    {
        if (it->name == objectName)
        {
            // erase returns the next element, so the loop must not step on as well.
            it = children.erase(it);
            removed = true;
            continue;
        }
        // The recursive call stands left of the "or", so it runs even when something was removed
        // before.
        removed = it->Remove(objectName) || removed;
        ++it;
    }
    return removed;
}

// Places the objects in the given order under a single world root; lines end in CRLF.
std::string SceneText(const std::vector<SSceneObject>& objects)
{
    std::string out = "<?xml version=\"1.0\"?>\r\n<GantrovaScene Version=\"2.00\">\r\n";
    out += "<Object Type=\".?AVCWorldRoot@@\">\r\n<AttachedObjects>\r\n";
    for (const SSceneObject& object : objects)
        PutObject(out, object);
    out += "</AttachedObjects>\r\n</Object>\r\n</GantrovaScene>\r\n";
    return out;
}

// Builds the fixture ship as one root node, "transform1", with everything else below it. Other
// ships are derived from it by name, so renaming or dropping a part here also affects SecondShip
// and SampleShip. The paths it uses are filled by WriteShip and, for the mast's keys,
// WriteShipParts.
std::vector<SSceneObject> FixtureShip()
{
    namespace S = NFixtureShip;
    SSceneObject transform = Node("transform1", S::kTransform1);
    // Keeps the order of the calls as the order in the scene text.
    auto add = [&](SSceneObject object) { transform.children.push_back(std::move(object)); };
    // The falling mast turns about its foot; its wood stands from the deck to the flag.
    SSceneObject falling =
        Node("Mast", {0, 0, 0}, {Node("MastHolzShape", {0, 13, 0}, {Mesh("MastHolz", kMastMesh, kHullTexture)})});
    // The animator is a child of the node it bears the name of and refers to the key file by path.
    SSceneObject keys;
    keys.name = "Mast";
    keys.keyframes = S::kMastKeys;
    falling.children.push_back(keys);
    add(falling);
    // A second "Mast" node, with the standing mast's mesh. Find("Mast") reaches the falling one
    // first, as that was added earlier.
    add(Node("NichRumpf", {0, 0, 0}, {Node("Mast", {0, 0, 0}, {Mesh("Mast", kMastMesh, kHullTexture)})}));
    add(Node("GischtShape", S::kSpray));
    // Names count from 1, the position arrays from 0; the later loops do the same.
    for (int i = 0; i < 4; ++i)
        add(Node("MatrosenLok0" + std::to_string(i + 1), S::kSailorWalks[static_cast<std::size_t>(i)]));
    add(Node("LUShape", S::kLU));
    add(Node("ROShape", S::kRO));
    add(Hull(kHullMesh, S::kHullContainers));
    for (int i = 0; i < 4; ++i)
        add(Node("SQ1_Shape" + std::to_string(i + 1), S::kSquareSail1[static_cast<std::size_t>(i)]));
    for (int i = 0; i < 3; ++i)
        add(Node("SD1_Shape" + std::to_string(i + 1), S::kTriangleSail1[static_cast<std::size_t>(i)]));
    add(Node("FQ1_Shape1", S::kFlagPole));
    add(Node("FQ1_2", S::kFlagPole, {Node("FQ1_Shape2", S::kFlagFar)}));
    add(Node("FQ1_Down", S::kFlagDown, {Node("FQ1_DownShape", {0, 0, 0})}));
    for (int i = 0; i < 3; ++i)
    {
        const std::string number = std::to_string(i + 1);
        // Each cannon is a placed node holding an empty child with its own number, the form that
        // SecondShip and SampleShip repeat for their cannons.
        add(Node("KanoneRShape" + number, S::kRightCannons[static_cast<std::size_t>(i)],
                 {Node("KanoneR" + number, {0, 0, 0})}));
    }
    add(Node("KanoneLShape1", S::kLeftCannon, {Node("KanoneL1", {0, 0, 0})}));
    add(Node("Quer2", {0, 0, 0}, {Mesh("Quer2", kCannonMesh, kCannonTexture)}));
    for (int i = 0; i < 3; ++i)
        add(Node("FireSpawnShape" + std::to_string(i + 1), S::kFireSpawns[static_cast<std::size_t>(i)]));
    return {transform};
}

// Edits a copy of the fixture ship instead of building a tree anew. The results of Find are used
// without a check, so each name looked up here must exist in FixtureShip and must not be removed
// first.
std::vector<SSceneObject> SecondShip()
{
    std::vector<SSceneObject> ship = FixtureShip();
    SSceneObject& transform = ship[0];
    transform.Remove("GischtShape");
    *transform.Find("Rumpf") = Hull(kPlainHullMesh, 1);
    transform.Find("LUShape")->translation = NSecondShip::kLU;
    transform.Find("ROShape")->translation = NSecondShip::kRO;
    // Leaves two cannons on the right; together with the moved first and the added second on the
    // left there are two on either side.
    transform.Remove("KanoneRShape3");
    transform.Remove("FireSpawnShape2");
    transform.Remove("FireSpawnShape3");
    transform.Find("FireSpawnShape1")->translation = NSecondShip::kFireSpawn;
    transform.Find("KanoneLShape1")->translation = {5.0f, 2.0f, -4.0f};
    transform.children.push_back(Node("KanoneLShape2", {5.0f, 2.0f, 4.0f}, {Node("KanoneL2", {0, 0, 0})}));
    return ship;
}

std::vector<SSceneObject> Crates()
{
    return {Node("Kisten", {0, 0, 0}, {Mesh("Kiste", kCrateMesh, kPartsTexture)})};
}

// Grey falls by 40 a level: 255 at level 0, 95 at level 4. Beyond level 6 the difference is
// negative and no longer fits a byte.
Colour HullLook(int level)
{
    const auto grey = static_cast<Colour>(255 - 40 * level);
    return 0xFF000000u | grey << 16 | grey << 8 | grey;
}

Colour EmblemColour(int player)
{
    static const Colour kColours[8] = {0xFFC01010, 0xFF1030C0, 0xFF10A020, 0xFFE0C000,
                                       0xFF8020A0, 0xFF00A0A0, 0xFFE06000, 0xFF202020};
    // The mask keeps the index within the eight colours; player 8 gets the colour of player 0.
    return kColours[player & 7];
}

// Splits each 64-pixel tile into quarters of 32 pixels, numbered row by row, and clears the alpha
// of the first level - 1 of them. Level 1 has no hole, level 4 leaves only the lower right
// quarter. At level 3 the pixel (40, 10) lies in quarter 1 and is clear. Larger pictures repeat
// the tile.
Colour DamagePixel(int level, unsigned x, unsigned y)
{
    const unsigned quarter = ((y % 64) / 32) * 2 + (x % 64) / 32;
    // Compared as signed numbers, since level - 1 may be negative and would turn huge as unsigned.
    return static_cast<int>(quarter) < level - 1 ? 0x00FFFFFFu : 0xFFFFFFFFu;
}

// Draws the picture into an image, has the library make a resource of it and saves that. FileOf
// runs before Save, so the directory exists by then.
void WriteTexture(const std::filesystem::path& folder, const std::string& name, unsigned width, unsigned height,
                  const Picture& picture)
{
    const CRef<CBgra32Image> image = Image(width, height, picture);
    auto resource = CRef<CVyrResource>::Adopt(Client()->ResourceFromImage(image.Get()));
    resource->Save(FileOf(folder, name).string().c_str());
}

void WriteBmp(const std::filesystem::path& folder, const std::string& name, unsigned width, unsigned height,
              const Picture& picture)
{
    const CRef<CBgra32Image> image = Image(width, height, picture);
    auto bmp = CRef<CBmpResource>::Adopt(Client()->CreateBmpResourceFrom(image.Get(), 0));
    bmp->SaveFile(FileOf(folder, name).string().c_str());
}

// Goes through the binary writer, so the CRLF line ends reach the file unchanged.
void WriteText(const std::filesystem::path& folder, const std::string& name, const std::string& text)
{
    WriteBytes(folder, name, std::vector<std::uint8_t>(text.begin(), text.end()));
}

namespace
{
// The effects and textures every ship's meshes draw with.
void WriteShipLooks(const std::filesystem::path& folder)
{
    WriteBytes(folder, kEffect, NEffectWriter::Write(TexturedEffect()));
    WriteBytes(folder, kHullEffect, NEffectWriter::Write(HullEffect()));
    // Five plain pictures, Z0 to Z4. Scene texts from Hull name only Z0; the others lie beside it
    // under the same naming.
    for (int level = 0; level <= 4; ++level)
        WriteTexture(folder, "ships\\Z" + std::to_string(level) + ".vyr", 8, 8,
                     [level](unsigned, unsigned) { return HullLook(level); });
    WriteTexture(folder, kHullTexture, 16, 16, [](unsigned, unsigned) { return 0xFF805030u; });
    WriteTexture(folder, kCannonTexture, 64, 64, [](unsigned, unsigned) { return kCannon; });
}
} // namespace

// Writes the scene under the given name, but the meshes and looks under fixed paths. Calls for
// several ships therefore share these files and overwrite them with equal contents. The mast's key
// file and the crate's mesh and texture are not among them; WriteShipParts writes those.
void WriteShip(const std::filesystem::path& folder, const std::string& name, const std::vector<SSceneObject>& objects)
{
    WriteText(folder, name, SceneText(objects));
    // Two effect slots here and one for the plain hull, to agree with the containers their scene
    // objects name.
    WriteBytes(folder, kHullMesh, NMeshWriter::WriteObject(BoxMesh("Rumpf", {4.0f, 2.0f, 14.0f}, 2)));
    WriteBytes(folder, kPlainHullMesh, NMeshWriter::WriteObject(BoxMesh("Rumpf", {5.0f, 2.0f, 18.0f})));
    // The mast's node sits at y 13, so a half height of 12 lets it stand from 1 to 25.
    WriteBytes(folder, kMastMesh, NMeshWriter::WriteObject(BoxMesh("Mast", {0.3f, 12.0f, 0.3f})));
    WriteBytes(folder, kCannonMesh, NMeshWriter::WriteObject(BoxMesh("Quer2", {0.5f, 0.5f, 0.5f})));
    WriteShipLooks(folder);
}

void WriteSailTextures(const std::filesystem::path& folder)
{
    const struct
    {
        const char* suffix;
        unsigned size;
    } levels[] = {{"L0", 256}, {"L1", 128}, {"L3", 64}};
    for (const auto& level : levels)
    {
        WriteTexture(folder, std::string("Run\\Segel") + level.suffix + ".vyr", level.size, level.size,
                     [](unsigned, unsigned) { return kPlainSail; });
        // The pirate sail is written at 256 and 128 pixels only.
        if (level.size > 64)
            WriteTexture(folder, std::string("Run\\Pirat") + level.suffix + ".vyr", level.size, level.size,
                         [](unsigned, unsigned) { return kPirateSail; });
        // Gives names such as Run\\L0K1.vyr to Run\\L0K4.vyr for each size. The damage pattern
        // repeats every 64 pixels: 4 x 4 times at the largest size, once at the smallest.
        for (int damage = 1; damage <= 4; ++damage)
            WriteTexture(folder, std::string("Run\\") + level.suffix + "K" + std::to_string(damage) + ".vyr",
                         level.size, level.size,
                         [damage](unsigned x, unsigned y) { return DamagePixel(damage, x, y); });
    }
    // A white 64 x 64 picture with a square of the player's colour over pixels 16 to 47 both ways.
    for (int player = 0; player < 8; ++player)
        WriteBmp(folder, "run\\" + std::to_string(player) + ".bmp", 64, 64,
                 [player](unsigned x, unsigned y)
                 { return x >= 16 && x < 48 && y >= 16 && y < 48 ? EmblemColour(player) : 0xFFFFFFFFu; });
}

void WriteWakeTextures(const std::filesystem::path& folder, const Picture& trail, const Picture& fade)
{
    WriteTexture(folder, "ships\\tailWake_tex0.vyr", 16, 16, trail);
    WriteTexture(folder, "ships\\tailWake_tex1.vyr", 16, 16, fade);
}

void WriteWakeTextures(const std::filesystem::path& folder)
{
    // Red rises by 16 a column and green by 16 a row, so a pixel tells its own place: (3, 5) is
    // 0xFF305000. At 16 x 16 the highest value is 240, and no two pixels are alike.
    WriteTexture(folder, "ships\\tailWake_tex0.vyr", 16, 16,
                 [](unsigned x, unsigned y) { return 0xFF000000u | ((x * 16) & 0xFF) << 16 | ((y * 16) & 0xFF) << 8; });
    WriteTexture(folder, "ships\\tailWake_tex1.vyr", 8, 8, [](unsigned, unsigned) { return 0x80FFFFFFu; });
}

// Writes what the ship scenes refer to or use beside them: crate, wake, fire, sailor and the
// mast's keys. Its meshes draw with the common effect, which has to come from WriteShip or another
// function that writes it.
void WriteShipParts(const std::filesystem::path& folder)
{
    WriteBytes(folder, kCrateMesh, NMeshWriter::WriteObject(BoxMesh("Kiste", {1.5f, 1.5f, 1.5f})));
    WriteBytes(folder, kWakeMesh, NMeshWriter::WriteObject(BoxMesh("Wake", {3.0f, 0.05f, 20.0f})));
    WriteBytes(folder, kFireMesh, NMeshWriter::WriteObject(BoxMesh("Feuer", {0.6f, 1.5f, 0.6f})));
    WriteBytes(folder, kSailorMesh, NMeshWriter::WriteObject(BoxMesh("Matrose", {0.3f, 0.9f, 0.3f})));
    WriteTexture(folder, kPartsTexture, 16, 16, [](unsigned, unsigned) { return 0xFFE0E0E0u; });
    // The wake box is 40 long, so the node at z -20 puts it from -40 to 0, wholly behind its
    // origin.
    WriteText(folder, "ships\\Wake_x.xml",
              SceneText({Node("Wake_", {0, 0, -20.0f}, {Mesh("WakeSchaum", kWakeMesh, kPartsTexture)})}));
    for (int i = 0; i < 3; ++i)
    {
        const std::string number = std::to_string(i);
        // The node is raised by the mesh's half height, so the fire stands on its origin from 0 to
        // 3; the sailor below is raised by 0.9 in the same way.
        WriteText(
            folder, "Fire_" + number + "_X.xml",
            SceneText({Node("Feuer" + number, {0, 1.5f, 0}, {Mesh("FeuerMesh" + number, kFireMesh, kPartsTexture)})}));
    }
    WriteText(folder, "Matrose01_X.xml",
              SceneText({Node("Matrose", {0, 0.9f, 0}, {Mesh("MatroseMesh", kSailorMesh, kPartsTexture)})}));

    // The mast tips over about x, by 1.4 in three seconds.
    NKeyWriter::STrack fall;
    fall.code = NKeyWriter::Code("RotX");
    fall.keys = {{0.0f, 0.0f}, {3.0f, 1.4f}};
    NKeyWriter::SKeyFile keys;
    keys.tracks = {fall};
    // Must be the path that FixtureShip gives its animator, or the mast's scene object points at
    // no file.
    WriteBytes(folder, NFixtureShip::kMastKeys, NKeyWriter::Write(keys));
}

// The shorter forms fill in the default scene folder and zero towers a slot, then end in the form
// below.
void WriteCoast(const std::filesystem::path& folder)
{
    WriteCoast(folder, "terrain\\");
}

void WriteCoast(const std::filesystem::path& folder, const std::string& scenes)
{
    WriteCoast(folder, scenes, 0);
}

// Writes one scene for each pattern and each of its four slots. The prefix applies to scene files
// only; meshes and textures go to the terrain folder whatever it is. The common effect and the
// cannon's texture are used but not written, so WriteShip has to supply them.
void WriteCoast(const std::filesystem::path& folder, const std::string& scenes, int towersPerSlot)
{
    namespace C = NFixtureCoast;
    const char* const land = "terrain\\Land.3do";
    const char* const hill = "terrain\\Huegel.3do";
    const char* const tower = "terrain\\Turm.3do";
    const char* const barrel = "terrain\\Rohr.3do";
    const char* const surf = "terrain\\Brandung.3do";
    const char* const ground = "terrain\\Erde.vyr";
    const char* const stone = "terrain\\Stein.vyr";
    WriteBytes(folder, land, NMeshWriter::WriteObject(BoxMesh("Land", {40.0f, 1.0f, 40.0f})));
    WriteBytes(folder, hill, NMeshWriter::WriteObject(BoxMesh("Huegel", {25.0f, 6.0f, 25.0f})));
    WriteBytes(folder, tower, NMeshWriter::WriteObject(BoxMesh("Turm", {3.0f, C::kStandHeight / 2.0f, 3.0f})));
    WriteBytes(folder, barrel, NMeshWriter::WriteObject(BoxMesh("Rohr", {0.6f, 0.6f, 3.0f})));
    WriteBytes(folder, surf, NMeshWriter::WriteObject(SurfRing("Brandung", 40.0f, 48.0f)));
    WriteTexture(folder, ground, 16, 16, [](unsigned, unsigned) { return 0xFF40A030u; });
    WriteTexture(folder, stone, 16, 16, [](unsigned, unsigned) { return 0xFFB0A090u; });

    // The tower mesh is centred on its origin, so its node is raised by half the stand's height;
    // the foot is then at 0 and the top at kStandHeight, where the cannon's stand is added.
    const auto towerNode = [&](const std::string& name, SPoint at, bool stand)
    {
        SSceneObject node = Node(
            name, at, {Node(name + "Mauer", {0, C::kStandHeight / 2.0f, 0}, {Mesh(name + "Stein", tower, stone)})});
        if (stand)
        {
            node.children.push_back(Node("KLokShape", {0, C::kStandHeight, 0}));
            // Turns the node just pushed by half a turn about y; it has to follow the push
            // directly.
            node.children.back().turn = 3.14159265f;
        }
        return node;
    };
    for (int pattern = 1; pattern <= C::kPatterns; ++pattern)
        for (int slot = 1; slot <= 4; ++slot)
        {
            const SPoint at = C::kSlots[static_cast<std::size_t>(slot - 1)];
            // Patterns 4 and 5 have their towers in all four slots, pattern 1 in slots 1 and 2,
            // patterns 2 and 3 in slot 1 only. In pattern 3 tower 13 stands at z 0 and the others
            // in even steps to both sides of it.
            std::vector<SSceneObject> towers;
            if (pattern == 1 && slot == 1)
            {
                towers.push_back(towerNode("Turm1", C::kPattern1Towers[0], true));
                towers.push_back(towerNode("Turm2", C::kPattern1Towers[1], true));
            }
            else if (pattern == 1 && slot == 2)
                towers.push_back(towerNode("Turm1", C::kPattern1Towers[2], true));
            else if (pattern == 2 && slot == 1)
            {
                towers.push_back(towerNode("Turm_Sichtbar1", C::kPattern2Towers[0], true));
                towers.push_back(towerNode("Turm2", C::kPattern2Towers[1], false));
            }
            else if (pattern == 3 && slot == 1)
                for (int n = 1; n <= C::kPattern3Towers; ++n)
                    towers.push_back(
                        towerNode("Turm" + std::to_string(n), {0.0f, 0.0f, C::kPattern3Spacing * float(n - 13)}, true));
            else if (pattern == 4)
            {
                towers.push_back(towerNode("Turm1", C::kPattern4Towers[0], true));
                towers.push_back(towerNode("Turm2", C::kPattern4Towers[1], true));
            }
            else if (pattern == 5)
                towers.push_back(towerNode("Turm1", C::kPattern5Tower, true));
            // Along the slot's shore, between and beyond the pattern's own towers.
            static constexpr SPoint kMoreTowers[] = {
                {-22.0f, 0.0f, -10.0f}, {-22.0f, 0.0f, 10.0f}, {-22.0f, 0.0f, -38.0f}, {-22.0f, 0.0f, 38.0f}};
            // Fills the slot up to towersPerSlot, but to no more than four, the size of the table.
            // Numbers and places go on from the towers already there: pattern 1, slot 1 has two,
            // so a request for four adds Turm3 and Turm4 at the table's last two places. Zero adds
            // none.
            for (int n = static_cast<int>(towers.size()) + 1; n <= towersPerSlot && n <= 4; ++n)
                towers.push_back(towerNode("Turm" + std::to_string(n), kMoreTowers[n - 1], true));
            // The ground box is 2 high and centred at y -1, so its top is level with the slot's
            // origin.
            SSceneObject below =
                Node("Land", at,
                     {Node("Boden", {0, -1.0f, 0}, {Mesh("LandMesh", land, ground)}), Node("Collider", {0, 0, 0})});
            for (SSceneObject& t : towers)
                below.children.push_back(std::move(t));
            // The hill, half height 6 at y 6, rises from 0 to 12; the surf ring begins at radius
            // 40, where the ground box's sides are.
            SSceneObject above = Node(
                "Ueberwasser", at,
                {Node("Kuppe", {0, 6.0f, 0}, {Mesh("HuegelMesh", hill, ground)}), Mesh("KuesteShape", surf, stone)});
            WriteText(folder, scenes + "Pattern" + std::to_string(pattern) + "_" + std::to_string(slot) + ".xml",
                      SceneText({below, above}));
        }
    // A single cannon scene serves all patterns; it is written once, after the loops.
    WriteText(folder, scenes + "Kanone.xml",
              SceneText({Node("KanoneTurm", {0, 0.6f, 0}, {Mesh("Rohr", barrel, kCannonTexture)}),
                         Node("KanoneLShape1", {0.6f, 0.6f, 0}, {Node("KanoneL1", {0, 0, 0})}),
                         Node("FQ1_Shape1", C::kTowerPole)}));
}

// For the 64 x 64 cells of a map the factor 4 stays within 252, so each cell has its own colour:
// column 3, row 5 is 0xFFFF0C14.
Colour NFixtureMap::IslandColour(int column, int row)
{
    return 0xFFFF0000u | static_cast<Colour>(column * 4 & 0xFF) << 8 | static_cast<Colour>(row * 4 & 0xFF);
}

void WriteMapTextures(const std::filesystem::path& folder, const std::string& base)
{
    namespace M = NFixtureMap;
    WriteTexture(folder, base + "wasserpattern.vyr", 256, 256, [](unsigned, unsigned) { return M::kSea; });
    WriteTexture(folder, base + "buschpattern.vyr", 256, 256, [](unsigned, unsigned) { return M::kBush; });
    WriteTexture(folder, base + "shading.vyr", 256, 256, [](unsigned, unsigned) { return M::kShading; });
    WriteTexture(folder, base + "Normal.vyr", 1024, 1024, [](unsigned, unsigned) { return M::kNormal; });
}

// Stores the flags as a 64 x 64 opaque picture, one pixel a cell, and a 256 x 256 picture for each
// cell with bit 0 set, named by column and row. The callback is asked twice for each cell, so it
// must give the same answer both times.
void WriteMapFlags(const std::filesystem::path& folder, const std::string& base, const FlagMap& flags,
                   std::size_t environmentBytes)
{
    WriteTexture(folder, base + "map.vyr", 64, 64,
                 [&](unsigned x, unsigned y) { return 0xFF000000u | flags(int(x), int(y)); });
    for (int row = 0; row < 64; ++row)
        for (int column = 0; column < 64; ++column)
            if (flags(column, row) & 1)
            {
                const Colour colour = NFixtureMap::IslandColour(column, row);
                WriteTexture(folder, base + "map" + std::to_string(column) + "_" + std::to_string(row) + ".vyr", 256,
                             256, [colour](unsigned, unsigned) { return colour; });
            }
    // Zero bytes means that no Env.raw is written, not an empty one.
    if (environmentBytes == 0)
        return;
    std::vector<std::uint8_t> bump(environmentBytes);
    // As 1024 x 7 is a multiple of 256, each run of 1024 bytes is the one before it raised by 1,
    // so a reader that is off by a run gets other values.
    for (std::size_t i = 0; i < bump.size(); ++i)
        bump[i] = static_cast<std::uint8_t>(i * 7 + i / 1024);
    WriteBytes(folder, base + "Env.raw", bump);
}

void WriteMap(const std::filesystem::path& folder, const std::string& base, const FlagMap& flags,
              std::size_t environmentBytes)
{
    WriteMapTextures(folder, base);
    WriteMapFlags(folder, base, flags, environmentBytes);
}

// The two pictures have fixed names and may differ in size. Apart from the tiled conversion the
// steps are those of WriteTexture.
void WriteTreasureImages(const std::filesystem::path& folder, unsigned mapWidth, unsigned mapHeight, const Picture& map,
                         unsigned colourWidth, unsigned colourHeight, const Picture& colour)
{
    // Tiled, as pictures of any size are kept.
    const auto write = [&](const char* name, unsigned width, unsigned height, const Picture& picture)
    {
        const CRef<CBgra32Image> image = Image(width, height, picture);
        auto resource = CRef<CVyrResource>::Adopt(Client()->ResourceFromImageTiled(image.Get()));
        resource->Save(FileOf(folder, name).string().c_str());
    };
    write("images\\map.vyr", mapWidth, mapHeight, map);
    write("images\\Schatzkarte_Farbe.vyr", colourWidth, colourHeight, colour);
}

// Brings its own effect and texture and so works in an empty folder. Both are equal to what the
// ship functions write under these names, so the order of calls does not matter.
void WriteArrow(const std::filesystem::path& folder)
{
    const char* const mesh = "ships\\Pfeil.3do";
    WriteBytes(folder, mesh, NMeshWriter::WriteObject(BoxMesh("Pfeil", {0.5f, 0.5f, 3.0f})));
    WriteBytes(folder, kEffect, NEffectWriter::Write(TexturedEffect()));
    WriteTexture(folder, kPartsTexture, 16, 16, [](unsigned, unsigned) { return 0xFFE0E0E0u; });
    WriteText(folder, "ships\\pfeil.xml",
              SceneText({Node("pfeilKoerper", {0, 2.0f, 0}, {Mesh("pfeilMesh", mesh, kPartsTexture)})}));
}

// Gives two 32-bit words, lowest byte first, then six floats a point. A triangle takes 72 bytes,
// so two of them make 8 + 144 = 152.
std::vector<std::uint8_t> CoastData(const std::vector<std::array<SPoint, 3>>& triangles, std::int64_t count)
{
    NMeshWriter::Bytes out;
    const auto word = [&](std::uint32_t value)
    {
        for (int b = 0; b < 4; ++b)
            out.push_back(static_cast<std::uint8_t>(value >> (8 * b)));
    };
    word(0x54534F43);
    // A negative count means the real number of triangles; any other value is written as given, so
    // the header can be made to disagree with the data.
    word(static_cast<std::uint32_t>(count < 0 ? std::int64_t(triangles.size()) : count));
    for (const auto& triangle : triangles)
        for (const SPoint& p : triangle)
        {
            PutFloat(out, p.x);
            PutFloat(out, p.y);
            PutFloat(out, p.z);
            // Normal or colour data the coast does not read.
            PutFloat(out, 0.0f);
            PutFloat(out, 1.0f);
            PutFloat(out, 0.0f);
        }
    return out;
}

// Writes four shapes as meshes of their own and one scene that places them. The mesh names depend
// only on the position in the array, so a second call into the same folder replaces the first
// one's meshes. Effect and texture are written too, so nothing else is needed.
void WriteCoastShapes(const std::filesystem::path& folder, const std::string& file,
                      const std::array<SCoastShape, 4>& shapes)
{
    std::vector<SSceneObject> nodes;
    for (std::size_t k = 0; k < shapes.size(); ++k)
    {
        const SCoastShape& shape = shapes[k];
        NMeshWriter::SLevel level;
        level.fvf = 0x112;
        level.vertexSize = 32;
        for (const auto& triangle : shape.triangles)
            for (const SPoint& p : triangle)
            {
                // Points are not shared between triangles, so the index is simply the running
                // vertex number. It has 16 bits, which limits a shape to 21,845 triangles.
                level.indices.push_back(static_cast<std::uint16_t>(level.vertexCount++));
                for (float f : {p.x, p.y, p.z, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f})
                    PutFloat(level.vertices, f);
            }
        NMeshWriter::SAttribute range;
        range.range = {21, 0, static_cast<std::uint32_t>(shape.triangles.size()), 0, level.vertexCount};
        level.attributes = {range};
        NMeshWriter::SObject object;
        object.dataType = 1;
        object.name = "Kueste";
        object.center = {0, 0, 0, 1};
        // A fixed extent, not measured from the triangles.
        object.extent = {100, 10, 100, 0};
        object.effects = {21};
        // All levels are copies of the same geometry, and a shape with zero or a negative number
        // still gets one.
        object.levels = std::vector<NMeshWriter::SLevel>(static_cast<std::size_t>(std::max(shape.levels, 1)), level);
        const std::string mesh = "terrain\\Kueste" + std::to_string(k + 1) + ".3do";
        WriteBytes(folder, mesh, NMeshWriter::WriteObject(object));
        nodes.push_back(
            Node("Terr" + std::to_string(k + 1), shape.at, {Mesh("KuesteShape", mesh.c_str(), kPartsTexture)}));
    }
    WriteBytes(folder, kEffect, NEffectWriter::Write(TexturedEffect()));
    WriteTexture(folder, kPartsTexture, 16, 16, [](unsigned, unsigned) { return 0xFFE0E0E0u; });
    WriteText(folder, file, SceneText(nodes));
}

namespace
{
// Every translation of the tree scaled, as a ship of another size has its parts.
void ScaleTree(SSceneObject& object, float factor)
{
    // Positions are relative to the parent, so scaling each by the same factor scales the whole
    // ship. Turns and meshes stay as they are; the meshes get their size when they are written.
    object.translation = {object.translation.x * factor, object.translation.y * factor, object.translation.z * factor};
    for (SSceneObject& child : object.children)
        ScaleTree(child, factor);
}

// Compares the full path and goes on after a match, so both masts of the fixture ship are changed.
void RenameMesh(SSceneObject& object, const std::string& from, const std::string& to)
{
    if (object.mesh == from)
        object.mesh = to;
    for (SSceneObject& child : object.children)
        RenameMesh(child, from, to);
}

// The meshes of a sample ship beside its scene file: "ships\\01_Pinasse.xml" has "ships\\01_Pinasse_Rumpf.3do".
std::string SampleMesh(const std::string& name, const char* part)
{
    const std::size_t dot = name.rfind('.');
    return (dot == std::string::npos ? name : name.substr(0, dot)) + "_" + part + ".3do";
}

// The fixture hull's full length, twice the half length of 14 that WriteShip gives its box.
constexpr float kFixtureLength = 28.0f;
} // namespace

// Derives a ship of the given length from the fixture ship: scales the tree, points the meshes to
// files of its own and replaces the cannons. A length of 56 gives the factor 2. Zero guns leave a
// ship without cannons.
std::vector<SSceneObject> SampleShip(const std::string& name, float length, int gunsPerSide)
{
    const float k = length / kFixtureLength;
    std::vector<SSceneObject> ship = FixtureShip();
    SSceneObject& transform = ship[0];
    // Has to come before the new cannons are added, because their positions already contain the
    // factor and would be scaled twice.
    ScaleTree(transform, k);
    for (const auto& [fixture, part] : {std::pair{kHullMesh, "Rumpf"}, {kMastMesh, "Mast"}, {kCannonMesh, "Quer2"}})
        RenameMesh(transform, fixture, SampleMesh(name, part));
    // The fixture's cannons go first, as the new ones reuse their names.
    for (int i = 1; i <= 3; ++i)
        transform.Remove("KanoneRShape" + std::to_string(i));
    transform.Remove("KanoneLShape1");
    const float hullHalf = -NFixtureShip::kLU.z * k;
    // Three guns stand at -0.66, 0 and 0.66 of the hull's half length. A single gun is put at 0,
    // which also avoids dividing by gunsPerSide - 1 = 0.
    for (int i = 0; i < gunsPerSide; ++i)
    {
        // Evenly along the middle two thirds of the hull, at the deck's height.
        const float z = gunsPerSide == 1 ? 0.0f : hullHalf * (-0.66f + 1.32f * float(i) / float(gunsPerSide - 1));
        const float x = NFixtureShip::kLeftCannon.x * k;
        const float y = NFixtureShip::kLeftCannon.y * k;
        // Numbers run on from right to left side: with three a side the right has 1 to 3 and the
        // left 4 to 6. The right cannons mirror the left ones in x.
        const std::string right = std::to_string(i + 1);
        const std::string left = std::to_string(gunsPerSide + i + 1);
        transform.children.push_back(Node("KanoneRShape" + right, {-x, y, z}, {Node("KanoneR" + right, {0, 0, 0})}));
        transform.children.push_back(Node("KanoneLShape" + left, {x, y, z}, {Node("KanoneL" + left, {0, 0, 0})}));
    }
    return ship;
}

// Uses the same factor and mesh names as SampleShip, so scene and meshes fit together. Effects and
// textures are shared with the other ships; the mast's key file still comes from WriteShipParts.
void WriteSampleShip(const std::filesystem::path& folder, const std::string& name, float length, int gunsPerSide)
{
    const float k = length / kFixtureLength;
    WriteText(folder, name, SceneText(SampleShip(name, length, gunsPerSide)));
    // The box gets as many effect slots as the hull's scene object has containers.
    WriteBytes(
        folder, SampleMesh(name, "Rumpf"),
        NMeshWriter::WriteObject(BoxMesh("Rumpf", {4.0f * k, 2.0f * k, 14.0f * k}, NFixtureShip::kHullContainers)));
    WriteBytes(folder, SampleMesh(name, "Mast"),
               NMeshWriter::WriteObject(BoxMesh("Mast", {0.3f * k, 12.0f * k, 0.3f * k})));
    WriteBytes(folder, SampleMesh(name, "Quer2"),
               NMeshWriter::WriteObject(BoxMesh("Quer2", {0.5f * k, 0.5f * k, 0.5f * k})));
    WriteShipLooks(folder);
}

namespace
{
// Puts the given pass text under one technique. Both textures are declared whatever the passes
// use, and the text must open its own pass.
NEffectWriter::SEffect ParticleEffect(const std::string& passes)
{
    NEffectWriter::SEffect effect;
    effect.textures = {NEffectWriter::Code("T0"), NEffectWriter::Code("T1")};
    effect.body = "vendral-effect 1\nparameter T0 texture\nparameter T1 texture\ntechnique SOL0\n" + passes;
    NEffectWriter::SAnimator animator;
    animator.id = 1;
    animator.techniques = {NEffectWriter::Code("SOL0")};
    effect.animators = {animator};
    return effect;
}
} // namespace

// Writes the effects and textures into the folder itself and returns their names in the order
// written: five effects, three balls and fourteen particle textures, 22 in all.
std::vector<std::string> WriteBattleEffects(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const char* name : {"balls.bsd", "Splash.bsd", "Wreckage.bsd", "RingeAdd.bsd"})
    {
        WriteBytes(folder, name, NEffectWriter::Write(ParticleEffect(NEffectWriter::UnlitPass(true))));
        names.emplace_back(name);
    }
    // The added lines continue the pass that UnlitPass returns, so they have to follow its text
    // directly. They multiply its colour by the second texture and keep its alpha.
    WriteBytes(folder, "CannonSmoke.bsd",
               NEffectWriter::Write(ParticleEffect(NEffectWriter::UnlitPass(true) + "texture 1 T1\n"
                                                                                    "stage 1 COLOROP 4\n"
                                                                                    "stage 1 COLORARG1 2\n"
                                                                                    "stage 1 COLORARG2 1\n"
                                                                                    "stage 1 ALPHAOP 2\n"
                                                                                    "stage 1 ALPHAARG1 1\n")));
    names.emplace_back("CannonSmoke.bsd");
    // The balls, a few pixels across at the battle's zoom, show as a pale ball in a dark ring, seen on the dark sea
    // and on a white cloud alike; each shot of its own tint.
    const struct
    {
        const char* name;
        Colour colour;
    } balls[] = {{"rumpf.vyr", 0xE8E8E8}, {"Deck.vyr", 0xF0D890}, {"Segel.vyr", 0xF0B0A0}};
    for (const auto& ball : balls)
    {
        WriteTexture(folder, ball.name, 16, 16,
                     [&ball](unsigned x, unsigned y)
                     {
                         // The distance from the picture's centre in units of 8 pixels: the corner
                         // (0, 0) is at 1.33 and clear, (0, 7) at 0.94 in the dark ring, (7, 7) at
                         // 0.09 in the ball.
                         const float dx = (float(x) - 7.5f) / 8, dy = (float(y) - 7.5f) / 8;
                         const float r = std::sqrt(dx * dx + dy * dy);
                         return r >= 0.95f ? Colour(0) : r >= 0.6f ? 0xFF101010u : 0xFF000000u | ball.colour;
                     });
        names.emplace_back(ball.name);
    }
    const struct
    {
        const char* name;
        Colour colour;
        unsigned tilesX, tilesY;
    } textures[] = {
        {"fitz2.vyr", 0xFFE000, 1, 1},           {"splashpage3.vyr", 0xE0F0FF, 8, 4},
        {"splashshade2.vyr", 0xFFFFFF, 1, 1},    {"Explosion1.vyr", 0xFF6000, 4, 4},
        {"explosionshade1.vyr", 0xFFFFFF, 1, 1}, {"Explosion2.vyr", 0xFF6000, 4, 4},
        {"explosionshade2.vyr", 0xFFFFFF, 1, 1}, {"wreckage.vyr", 0x604020, 4, 4},
        {"wreckageshade.vyr", 0xFFFFFF, 1, 1},   {"gischt2.vyr", 0x00FFFF, 1, 1},
        {"gischtaddshade.vyr", 0xFFFFFF, 1, 1},  {"KanonenRauch05.vyr", 0xFFFFFF, 1, 1},
        {"shade.vyr", 0xB0B0B0, 1, 1},           {"fireshade.vyr", 0xFF4000, 1, 1},
    };
    for (const auto& t : textures)
    {
        // Each tile is 16 x 16, so a sheet of 8 x 4 tiles measures 128 x 64 and holds 32 equal
        // dots.
        WriteTexture(folder, t.name, 16 * t.tilesX, 16 * t.tilesY,
                     [&t](unsigned x, unsigned y)
                     {
                         // The remainder restarts the dot in each tile. Alpha is 1 - r x r, almost
                         // full in the middle and 0 from r = 1 on.
                         const float dx = (float(x % 16) - 7.5f) / 8, dy = (float(y % 16) - 7.5f) / 8;
                         const float r = std::sqrt(dx * dx + dy * dy);
                         const float alpha = r >= 1 ? 0.0f : 1.0f - r * r;
                         // Adding 0.5 rounds to the nearest step: pixel (3, 7) has alpha 0.68 and
                         // gets 173. The table's colours have an empty top byte, so the alpha can
                         // be joined with "or".
                         return Colour(alpha * 255.0f + 0.5f) << 24 | t.colour;
                     });
        names.emplace_back(t.name);
    }
    return names;
}

// Writes the parts that belong together in one folder. The ships' calls supply the common effect
// and the cannon texture that the parts and the coast use, and WriteShipParts the crate's mesh and
// the mast's keys that the ship scenes name, so leaving one out breaks references in the others.
void WriteSeaScene(const std::filesystem::path& folder)
{
    WriteShip(folder, NFixtureShip::kFile, FixtureShip());
    WriteShip(folder, NSecondShip::kFile, SecondShip());
    WriteShip(folder, kCrateFile, Crates());
    WriteShipParts(folder);
    WriteSailTextures(folder);
    WriteWakeTextures(folder);
    WriteCoast(folder);
}
} // namespace NSeaSceneWriter
