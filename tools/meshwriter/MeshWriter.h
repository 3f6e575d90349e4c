#pragma once

// Writes the engine's 3D object files field by field, for tests, fuzz seeds and sample
// scenes. Every count, length, tag and version is written as the description gives it or, where the
// description leaves it out, as the file's own contents give it, so a test can write sound files and files
// broken in exactly one place.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace NMeshWriter
{
using Bytes = std::vector<std::uint8_t>;

// A four-character constant as the engine compares it: the first character is the most significant byte,
// so the file holds the characters in reverse order.
constexpr std::uint32_t Tag(const char (&text)[5])
{
    return std::uint32_t(std::uint8_t(text[0])) << 24 | std::uint32_t(std::uint8_t(text[1])) << 16 |
           std::uint32_t(std::uint8_t(text[2])) << 8 | std::uint32_t(std::uint8_t(text[3]));
}

struct SRange
{
    std::uint32_t attributeId = 0;
    std::uint32_t faceStart = 0;
    std::uint32_t faceCount = 0;
    std::uint32_t vertexStart = 0;
    std::uint32_t vertexCount = 0;
};

struct SAttribute
{
    std::uint32_t tag = Tag("ATTR");
    SRange range;
};

struct SFragment
{
    std::uint32_t tag = Tag("FRAG");
    SRange range;
    std::vector<std::uint32_t> bones;
};

// One target's differences within one batch; the parts present are those of the flags (1 positions,
// 2 normals, 4 diffuse, 8 specular, 0x10 texture), one entry per listed vertex.
struct SBlendSection
{
    std::uint32_t flags = 0;
    std::vector<std::uint8_t> vertices;
    std::vector<std::array<float, 3>> positions;
    std::vector<std::array<float, 3>> normals;
    std::vector<std::uint32_t> diffuse;
    std::vector<std::uint32_t> specular;
    std::vector<std::array<float, 2>> texture;
    std::optional<std::uint32_t> length;
};

struct SBlendBatch
{
    std::vector<SBlendSection> sections;
    std::optional<std::uint32_t> length;
};

struct SBlendBlock
{
    std::vector<SBlendBatch> batches;
    std::optional<std::uint32_t> length;
    std::optional<std::uint32_t> perBatch;    // 128
    std::optional<std::uint32_t> batchCount;  // the batches written
    std::optional<std::uint32_t> targetCount; // the chunk's target count
};

// A level record of a MESH, SKIN or BMES chunk.
struct SLevel
{
    std::optional<std::uint32_t> tag; // " LOD", or "SLOD" in a SKIN chunk
    std::uint32_t param = 0;
    std::uint32_t fvf = 0;
    std::uint32_t vertexSize = 0;
    std::uint32_t vertexCount = 0;
    std::vector<std::uint16_t> indices;
    Bytes vertices; // vertexCount × vertexSize bytes
    std::vector<SAttribute> attributes;
    std::vector<SFragment> fragments;
    SBlendBlock blend;                        // BMES chunks only
    std::optional<std::uint32_t> recordCount; // attributes or fragments written
    std::optional<std::uint32_t> indexCount;  // indices written
};

struct SBone
{
    std::string name;
    std::array<float, 16> matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

struct SBspGroup
{
    std::uint16_t slot = 0;
    std::vector<std::uint16_t> indices; // three a face
    std::optional<std::uint16_t> faceCount;
};

// A node or a leaf of a BSP block. Children name records of the level by their number; 0 is none, as the
// root (record 0) is nobody's child.
struct SBspRecord
{
    bool leaf = false;
    unsigned front = 0;
    unsigned back = 0;
    std::array<float, 4> plane{0, 0, 0, 0};
    std::vector<SBspGroup> groups;
    std::optional<std::int32_t> frontOffset; // in place of the front record's offset
    std::optional<std::int32_t> backOffset;
    std::optional<std::int32_t> leafWord; // minus the groups' faces
};

struct SBspLevel
{
    std::uint32_t first = 0;
    std::uint32_t vertexCount = 0;
    std::optional<std::uint32_t> faceCount; // the groups' faces
    std::uint32_t param1 = 0;
    std::uint32_t fvf = 0;
    std::uint32_t vertexSize = 0;
    std::uint32_t param2 = 0;
    Bytes vertices;
    std::vector<SBspRecord> records;
    std::optional<std::uint32_t> blockLength;
};

// A face of a progressive mesh: three vertex indices and its attribute id.
struct SProgressiveFace
{
    std::array<std::uint32_t, 3> indices{0, 0, 0};
    std::uint32_t attribute = 0;
};

// A vertex split: the next vertex comes off `parent`, the corners (face, corner 0 to 2) that named the parent name
// it, and the faces are added.
struct SProgressiveSplit
{
    std::uint32_t parent = 0;
    std::vector<std::array<std::uint32_t, 2>> moves;
    std::vector<SProgressiveFace> faces;
};

// A progressive mesh in the Direct3D layer's stream form (platform/d3d8/PMeshFormat.md): the vertices of the finest
// level, the base mesh's first, the base faces and the splits.
struct SProgressive
{
    std::uint32_t version = 1;
    std::uint32_t fvf = 0;
    std::uint32_t vertexSize = 0;
    Bytes vertices;
    std::vector<SProgressiveFace> faces;
    std::vector<SProgressiveSplit> splits;
    std::optional<std::uint32_t> vertexCount; // vertices / vertexSize
};

// The stream of a progressive mesh.
Bytes WriteProgressive(const SProgressive& mesh);

// A whole 3D object file. The chunk written is the one the data type names: 1 and 5 MESH, 2 SKIN, 3 "  PM",
// 4 " BSP", 6 BMES; any other data type gets none.
struct SObject
{
    std::uint32_t tag = Tag(" 3DO");
    std::uint32_t version = Tag("2.00");
    std::uint32_t flags = 0;
    std::uint32_t dataType = 1;
    std::array<float, 4> center{0, 0, 0, 0};
    std::array<float, 4> extent{1, 1, 1, 0};
    std::string name; // at most 19 characters are written
    std::vector<std::uint32_t> effects;
    std::optional<std::uint32_t> effectCount;

    std::optional<std::uint32_t> chunkTag;
    std::optional<std::uint32_t> chunkVersion;
    std::uint32_t headerParam = 0;
    std::optional<std::uint32_t> levelCount;
    std::vector<SLevel> levels; // MESH, SKIN, BMES
    std::vector<SBone> bones;   // SKIN
    std::optional<std::uint32_t> boneCount;
    std::uint32_t targetCount = 0;    // BMES
    std::vector<SBspLevel> bspLevels; // " BSP"
    Bytes stream;                     // "  PM", unless `progressive` gives it
    std::optional<SProgressive> progressive;
    std::optional<std::uint32_t> streamLength;
    Bytes trailing; // after the chunk
};

Bytes WriteObject(const SObject& object);

// The offset of every record of a BSP level's block, in record order.
std::vector<std::uint32_t> BspOffsets(const SBspLevel& level);

// Reads a text description (see Usage) into an object; false with the reason and its line when it is not one.
bool ParseDescription(const std::string& text, SObject& object, std::string& error);
// The description language, for the program's usage text.
const char* Usage();
} // namespace NMeshWriter
