/*
 * Builds small mesh objects in memory, one for each of the data types 1, 2, 3, 4 and 6, with fixed
 * contents so that repeated calls give equal results. Vertex data is packed into bytes here, while
 * indices, ranges, bones and records stay structured until WriteObject serialises them. Counts and
 * lengths that the writer can derive are left unset, so they agree with the data.
 */
#include "MeshSamples.h"

#include <cstring>

namespace NMeshWriter
{
namespace
{
// Appends the least significant byte first whatever the host's byte order: 0xFFFF0000 becomes 00
// 00 FF FF.
void PutWord(Bytes& out, std::uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
}

void PutFloat(Bytes& out, float value)
{
    std::uint32_t word = 0;
    // Copies the bit pattern; a cast would convert the value instead.
    std::memcpy(&word, &value, 4);
    PutWord(out, word);
}

void PutScreenVertex(Bytes& out, float x, float y, std::uint32_t colour)
{
    PutFloat(out, x);
    PutFloat(out, y);
    PutFloat(out, 0.5f);
    PutFloat(out, 1.0f);
    PutWord(out, colour);
}

// Plain positions (x, y, z), 12 bytes a vertex.
Bytes Positions(unsigned count)
{
    Bytes out;
    for (unsigned i = 0; i < count; ++i)
    {
        PutFloat(out, static_cast<float>(i));
        PutFloat(out, static_cast<float>(i % 7));
        PutFloat(out, 0.0f);
    }
    return out;
}
} // namespace

SObject SamplePlainMesh(unsigned levels)
{
    SObject object;
    object.dataType = 1;
    object.name = "Crate";
    object.center = {0, 0, 0, 1};
    object.extent = {1, 1, 1, 0};
    object.effects = {21, 22};
    SLevel level;
    level.fvf = kScreenFvf;
    level.vertexSize = 20;
    level.vertexCount = 6;
    PutScreenVertex(level.vertices, 20, 40, 0xFFFF0000);
    PutScreenVertex(level.vertices, 140, 40, 0xFFFF0000);
    PutScreenVertex(level.vertices, 20, 200, 0xFFFF0000);
    PutScreenVertex(level.vertices, 180, 40, 0xFF00FF00);
    PutScreenVertex(level.vertices, 300, 40, 0xFF00FF00);
    PutScreenVertex(level.vertices, 300, 200, 0xFF00FF00);
    level.indices = {0, 1, 2, 3, 4, 5};
    // After the id come first face, face count, first vertex and vertex count, so the second range
    // covers face 1 and vertices 3 to 5.
    level.attributes = {{Tag("ATTR"), {21, 0, 1, 0, 3}}, {Tag("ATTR"), {22, 1, 1, 3, 3}}};
    for (unsigned i = 0; i < levels; ++i)
    {
        // The copies differ only in param; with levels 0 the object gets none.
        level.param = i;
        object.levels.push_back(level);
    }
    return object;
}

SObject SampleSkinnedMesh()
{
    SObject object;
    object.dataType = 2;
    object.name = "Sailor";
    object.effects = {0};
    // With their terminators the names take 2 + 3 = 5 bytes, so the matrices after them depend on
    // the writer's padding.
    object.bones = {{"A", {}}, {"BC", {}}};
    object.bones[1].matrix[12] = 3.0f;
    SLevel level;
    level.fvf = 0x002;
    level.vertexSize = 12;
    level.vertexCount = 3;
    level.vertices = Positions(3);
    level.indices = {0, 1, 2};
    SFragment three;
    three.range = {0, 0, 1, 0, 3};
    three.bones = {1, 0, 1};
    SFragment none;
    none.range = {0, 0, 1, 0, 3};
    level.fragments = {three, none};
    object.levels.push_back(level);
    return object;
}

SObject SampleBspMesh()
{
    SObject object;
    object.dataType = 4;
    object.name = "Mast";
    object.effects = {3, 4};
    SBspLevel level;
    level.fvf = 0x002;
    level.vertexSize = 12;
    level.vertexCount = 6;
    level.vertices = Positions(6);
    level.param1 = 0x11;
    level.param2 = 0x22;
    SBspRecord root;
    root.front = 1;
    // Record 0 is the root and cannot be a child, so the writer stores 0 for it as "no child".
    root.back = 0;
    root.plane = {0, 1, 0, -0.5f};
    SBspRecord leaf;
    leaf.leaf = true;
    // The empty last field leaves the face count to the writer: 6 / 3 = 2 and 9 / 3 = 3.
    leaf.groups = {{1, {0, 1, 2, 2, 1, 3}, {}}, {0, {3, 4, 5, 5, 4, 0, 0, 2, 4}, {}}};
    level.records = {root, leaf};
    object.bspLevels.push_back(level);
    return object;
}

SObject SampleBlendShape()
{
    SObject object;
    object.dataType = 6;
    object.name = "Flag";
    object.effects = {0};
    object.targetCount = 2;
    SLevel level;
    level.fvf = 0x002;
    level.vertexSize = 12;
    level.vertexCount = 200;
    level.vertices = Positions(200);
    level.indices = {0, 1, 2, 197, 198, 199};
    level.attributes = {{Tag("ATTR"), {0, 0, 2, 0, 200}}};
    SBlendBatch first;
    SBlendSection lift;
    lift.flags = 1;
    lift.vertices = {0, 5, 127};
    lift.positions = {{0, 1, 0}, {0, 2, 0}, {0, 3, 0}};
    SBlendSection tint;
    tint.flags = 4 | 0x10;
    tint.vertices = {1};
    tint.diffuse = {0x00000010};
    tint.texture = {{0.25f, 0}};
    first.sections = {lift, tint};
    SBlendBatch second;
    SBlendSection bend;
    bend.flags = 2;
    // Indices count from the start of the batch: 71 is vertex 128 + 71 = 199, the last of the
    // level.
    bend.vertices = {0, 71};
    bend.normals = {{1, 0, 0}, {0, 0, 1}};
    SBlendSection still; // the second target moves nothing here
    // Sections stand in target order, and an unchanged target still takes its place because the
    // writer stores no section count.
    second.sections = {bend, still};
    level.blend.batches = {first, second};
    object.levels.push_back(level);
    return object;
}

SObject SampleProgressiveMesh()
{
    SObject object;
    object.dataType = 3;
    object.name = "Rock";
    SProgressive mesh;
    mesh.fvf = 0x002;
    mesh.vertexSize = 12;
    // The 4 base vertices come first, then one for each split in order: 4 + 2 = 6.
    const float positions[6][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5f, 1.5f, 0}, {-0.5f, 0, 0}};
    for (const auto& position : positions)
        for (float value : position)
        {
            std::uint32_t word = 0;
            std::memcpy(&word, &value, 4);
            for (int shift = 0; shift < 32; shift += 8)
                mesh.vertices.push_back(static_cast<std::uint8_t>(word >> shift));
        }
    mesh.faces = {{{0, 1, 2}, 0}, {{0, 2, 3}, 0}};
    // The first split turns face 1 into (0, 4, 3) and the second turns face 0 into (5, 1, 2).
    mesh.splits = {{2, {{1, 1}}, {{{0, 2, 4}, 0}}}, {0, {{0, 0}}, {{{5, 0, 3}, 1}}}};
    object.progressive = mesh;
    return object;
}
} // namespace NMeshWriter
