/*
 * Serialises mesh descriptions into bytes. WriteObject puts down a common header and the effect
 * list, then a chunk whose layout depends on dataType: levels for plain, skinned and blended
 * meshes, BSP levels, or a progressive stream. The helpers append to one shared CByteWriter, so
 * the order of calls is the file layout and padding is measured from the start of the object. Many
 * counts, lengths and tags are optional fields: unset, they are derived from the data; set, they
 * are written as given, even if they disagree with it.
 */
#include "MeshWriter.h"

#include "ByteWriter.h"

#include <algorithm>
#include <cstring>

namespace NMeshWriter
{
namespace
{
// The outer modulo keeps an aligned position from gaining a whole extra block: for alignment 16,
// size 76 adds 4 zeros and size 80 adds none. The alignment must not be 0.
void PadWriterTo(CByteWriter& out, std::size_t alignment)
{
    out.Zeros((alignment - out.Size() % alignment) % alignment);
}

// Base faces and faces added by splits share this layout, with the attribute after the corner
// indices.
void WriteProgressiveFace(CByteWriter& out, const SProgressiveFace& face)
{
    for (std::uint32_t index : face.indices)
        out.U32(index);
    out.U32(face.attribute);
}

void WriteRange(CByteWriter& out, const SRange& range)
{
    out.U32(range.attributeId);
    out.U32(range.faceStart);
    out.U32(range.faceCount);
    out.U32(range.vertexStart);
    out.U32(range.vertexCount);
}

// Writes nested blocks: the whole, its batches, and their sections. Each block starts with a
// length that is known only once its contents are out, so a 0 holds the place and is patched
// afterwards. A length counts its own word and any padding inside the block.
void WriteBlend(CByteWriter& out, const SBlendBlock& block, std::uint32_t targetCount)
{
    const std::size_t start = out.Size();
    out.U32(0);
    out.U32(block.perBatch.value_or(128));
    out.U32(block.batchCount.value_or(static_cast<std::uint32_t>(block.batches.size())));
    out.U32(block.targetCount.value_or(targetCount));
    out.U32(1);
    out.U32(12);
    for (const SBlendBatch& batch : block.batches)
    {
        const std::size_t batchStart = out.Size();
        out.U32(0);
        for (const SBlendSection& section : batch.sections)
        {
            const std::size_t sectionStart = out.Size();
            out.U32(0);
            out.U32(1);
            out.U32(section.flags);
            out.U32(static_cast<std::uint32_t>(section.vertices.size()));
            // Vertex indices are single bytes relative to the batch. Only their count is stored,
            // so every array selected by the flags needs exactly one entry for each index.
            out.Bytes(section.vertices.data(), section.vertices.size());
            if (section.flags & 1)
            {
                // The byte indices can end anywhere, so the deltas are realigned. For a section
                // starting on a 16-byte boundary with 3 indices, 16 + 3 = 19 bytes are padded to
                // 32, and three deltas of 16 bytes bring its length to 80.
                PadWriterTo(out, 16);
                for (const auto& d : section.positions)
                {
                    out.F32(d[0]);
                    out.F32(d[1]);
                    out.F32(d[2]);
                    // A fourth zero float makes each delta 16 bytes, so the following ones stay
                    // aligned.
                    out.F32(0);
                }
            }
            if (section.flags & 2)
            {
                PadWriterTo(out, 16);
                for (const auto& d : section.normals)
                {
                    out.F32(d[0]);
                    out.F32(d[1]);
                    out.F32(d[2]);
                    out.F32(0);
                }
            }
            if (section.flags & 4)
            {
                // Colours and texture deltas need only 8-byte alignment. An odd number of colours
                // leaves the position 4 bytes off, so each later array pads again.
                PadWriterTo(out, 8);
                for (std::uint32_t d : section.diffuse)
                    out.U32(d);
            }
            if (section.flags & 8)
            {
                PadWriterTo(out, 8);
                for (std::uint32_t d : section.specular)
                    out.U32(d);
            }
            if (section.flags & 0x10)
            {
                PadWriterTo(out, 8);
                for (const auto& d : section.texture)
                {
                    out.F32(d[0]);
                    out.F32(d[1]);
                }
            }
            out.PatchU32(sectionStart, section.length.value_or(static_cast<std::uint32_t>(out.Size() - sectionStart)));
        }
        out.PatchU32(batchStart, batch.length.value_or(static_cast<std::uint32_t>(out.Size() - batchStart)));
    }
    out.PatchU32(start, block.length.value_or(static_cast<std::uint32_t>(out.Size() - start)));
}

// Writes the level header, indices, vertices, then fragments or attribute ranges, and last the
// blend block if there is one. Sizes are not checked against each other: vertexCount and
// vertexSize go out as given, whatever the length of the vertex bytes.
void WriteLevel(CByteWriter& out, const SLevel& level, std::uint32_t tag, bool skinned, bool blend,
                std::uint32_t targetCount)
{
    out.U32(level.tag.value_or(tag));
    out.U32(level.param);
    // Skinned levels count and write fragments; their attributes list is ignored, as fragments are
    // for other levels.
    const std::size_t records = skinned ? level.fragments.size() : level.attributes.size();
    out.U32(level.recordCount.value_or(static_cast<std::uint32_t>(records)));
    out.U32(level.fvf);
    out.U32(level.indexCount.value_or(static_cast<std::uint32_t>(level.indices.size())));
    out.U32(level.vertexCount);
    out.U32(level.vertexSize);
    for (std::uint16_t index : level.indices)
        out.U16(index);
    // An odd number of 16-bit indices gets a filler to keep the vertices on a 4-byte step: 5
    // indices take 12 bytes, though the stored count stays 5.
    if (level.indices.size() % 2)
        out.U16(0);
    out.Bytes(level.vertices.data(), level.vertices.size());
    if (skinned)
        for (const SFragment& fragment : level.fragments)
        {
            out.U32(fragment.tag);
            WriteRange(out, fragment.range);
            out.U32(static_cast<std::uint32_t>(fragment.bones.size()));
            for (std::uint32_t bone : fragment.bones)
                out.U32(bone);
        }
    else
        for (const SAttribute& attribute : level.attributes)
        {
            out.U32(attribute.tag);
            WriteRange(out, attribute.range);
        }
    if (blend)
        WriteBlend(out, level.blend, targetCount);
}

// Must match what WriteBspLevel emits, since child offsets and the block length rest on it. A node
// is two offsets and four plane floats, 24 bytes. A leaf is one word plus, for each group, 4 bytes
// and 2 for each index: groups of 6 and 9 indices give 4 + 16 + 22 = 42.
std::uint32_t RecordSize(const SBspRecord& record)
{
    if (!record.leaf)
        return 24;
    std::uint32_t size = 4;
    for (const SBspGroup& group : record.groups)
        size += 4 + 2 * static_cast<std::uint32_t>(group.indices.size());
    return size;
}

// Makes a first pass over the records for face total, offsets and block size, because the header
// and the nodes refer to data that comes later.
void WriteBspLevel(CByteWriter& out, const SBspLevel& level)
{
    std::uint32_t faces = 0;
    for (const SBspRecord& record : level.records)
        for (const SBspGroup& group : record.groups)
            faces += group.faceCount.value_or(static_cast<std::uint16_t>(group.indices.size() / 3));
    const std::vector<std::uint32_t> offsets = BspOffsets(level);
    std::uint32_t blockSize = 0;
    for (const SBspRecord& record : level.records)
        blockSize += RecordSize(record);
    out.U32(level.first);
    out.U32(level.vertexCount);
    out.U32(level.faceCount.value_or(faces));
    out.U32(level.param1);
    out.U32(level.fvf);
    out.U32(level.vertexSize);
    out.U32(level.blockLength.value_or(blockSize));
    out.U32(level.param2);
    out.Bytes(level.vertices.data(), level.vertices.size());
    // Turns a record index into a byte offset from the start of the record block. Index 0 and
    // indices past the end both become 0, meaning no child.
    auto offsetOf = [&](unsigned record) -> std::int32_t
    { return record == 0 || record >= offsets.size() ? 0 : static_cast<std::int32_t>(offsets[record]); };
    for (const SBspRecord& record : level.records)
    {
        if (!record.leaf)
        {
            out.I32(record.frontOffset.value_or(offsetOf(record.front)));
            out.I32(record.backOffset.value_or(offsetOf(record.back)));
            for (float f : record.plane)
                out.F32(f);
            continue;
        }
        std::int32_t leafFaces = 0;
        for (const SBspGroup& group : record.groups)
            leafFaces += group.faceCount.value_or(static_cast<std::uint16_t>(group.indices.size() / 3));
        // A leaf opens with its negated face count, −5 for groups of 2 and 3 faces, where a node
        // has its front offset, which is never negative when derived.
        out.I32(record.leafWord.value_or(-leafFaces));
        for (const SBspGroup& group : record.groups)
        {
            out.U16(group.slot);
            out.U16(group.faceCount.value_or(static_cast<std::uint16_t>(group.indices.size() / 3)));
            for (std::uint16_t index : group.indices)
                out.U16(index);
        }
    }
}
} // namespace

// Running sum of the record sizes: a node followed by a leaf gives {0, 24}. The result has one
// entry for each record, in order.
std::vector<std::uint32_t> BspOffsets(const SBspLevel& level)
{
    std::vector<std::uint32_t> offsets;
    std::uint32_t at = 0;
    for (const SBspRecord& record : level.records)
    {
        offsets.push_back(at);
        at += RecordSize(record);
    }
    return offsets;
}

Bytes WriteProgressive(const SProgressive& mesh)
{
    CByteWriter out;
    out.Bytes(reinterpret_cast<const std::uint8_t*>("VPMS"), 4);
    out.U32(mesh.version);
    out.U32(mesh.fvf);
    out.U32(mesh.vertexSize);
    // Counts whole vertices, including those the splits bring in: 72 bytes of 12 give 6. A vertex
    // size of 0 gives 0 instead of a division by zero.
    out.U32(mesh.vertexCount.value_or(
        mesh.vertexSize ? static_cast<std::uint32_t>(mesh.vertices.size() / mesh.vertexSize) : 0));
    // The split count precedes the face count, although the faces themselves are written before
    // the splits.
    out.U32(static_cast<std::uint32_t>(mesh.splits.size()));
    out.U32(static_cast<std::uint32_t>(mesh.faces.size()));
    out.Bytes(mesh.vertices.data(), mesh.vertices.size());
    for (const SProgressiveFace& face : mesh.faces)
        WriteProgressiveFace(out, face);
    for (const SProgressiveSplit& split : mesh.splits)
    {
        out.U32(split.parent);
        out.U32(static_cast<std::uint32_t>(split.moves.size()));
        for (const auto& [face, corner] : split.moves)
        {
            out.U32(face);
            out.U32(corner);
        }
        out.U32(static_cast<std::uint32_t>(split.faces.size()));
        for (const SProgressiveFace& face : split.faces)
            WriteProgressiveFace(out, face);
    }
    return out.Data();
}

Bytes WriteObject(const SObject& object)
{
    CByteWriter out;
    out.U32(object.tag);
    out.U32(object.version);
    out.U32(object.flags);
    out.U32(object.dataType);
    for (float f : object.center)
        out.F32(f);
    for (float f : object.extent)
        out.F32(f);
    out.U32(object.effectCount.value_or(static_cast<std::uint32_t>(object.effects.size())));
    char name[20] = {};
    // Copies at most 19 characters into the zeroed buffer, so the 20-byte field always ends in a
    // zero and longer names are cut.
    std::memcpy(name, object.name.data(), std::min<std::size_t>(object.name.size(), 19));
    out.Bytes(name, 20);
    for (std::uint32_t effect : object.effects)
        out.U32(effect);
    PadWriterTo(out, 16);

    const std::uint32_t type = object.dataType;
    const bool mesh = type == 1 || type == 5, skinned = type == 2, pm = type == 3, bsp = type == 4, blend = type == 6;
    // Any other data type gets no chunk: the output is then the header, effects, padding and
    // trailing bytes.
    if (mesh || skinned || pm || bsp || blend)
    {
        // Tags are four characters long, so the leading spaces are part of them.
        const std::uint32_t tag = mesh      ? Tag("MESH")
                                  : skinned ? Tag("SKIN")
                                  : pm      ? Tag("  PM")
                                  : bsp     ? Tag(" BSP")
                                            : Tag("BMES");
        const std::uint32_t version = skinned ? Tag("1.02") : bsp ? Tag("1.01") : Tag("1.00");
        out.U32(object.chunkTag.value_or(tag));
        out.U32(object.chunkVersion.value_or(version));
        out.U32(object.headerParam);
        if (pm)
        {
            // A structured progressive mesh takes precedence; the raw stream is used only without
            // one.
            const Bytes stream = object.progressive ? WriteProgressive(*object.progressive) : object.stream;
            out.U32(object.streamLength.value_or(static_cast<std::uint32_t>(stream.size())));
            out.Bytes(stream.data(), stream.size());
        }
        else if (bsp)
        {
            out.U32(object.levelCount.value_or(static_cast<std::uint32_t>(object.bspLevels.size())));
            for (const SBspLevel& level : object.bspLevels)
                WriteBspLevel(out, level);
        }
        else
        {
            out.U32(object.levelCount.value_or(static_cast<std::uint32_t>(object.levels.size())));
            if (skinned)
            {
                out.U32(object.boneCount.value_or(static_cast<std::uint32_t>(object.bones.size())));
                // The extra byte is the terminator, which separates the names as no lengths are
                // stored.
                for (const SBone& bone : object.bones)
                    out.Bytes(bone.name.c_str(), bone.name.size() + 1);
                PadWriterTo(out, 16);
                for (const SBone& bone : object.bones)
                    for (float f : bone.matrix)
                        out.F32(f);
            }
            // Stored once, ahead of all levels; each blend block repeats it unless it sets its
            // own.
            if (blend)
                out.U32(object.targetCount);
            for (const SLevel& level : object.levels)
                WriteLevel(out, level, skinned ? Tag("SLOD") : Tag(" LOD"), skinned, blend, object.targetCount);
        }
    }
    // Appended for every data type, outside any stored count or length.
    out.Bytes(object.trailing.data(), object.trailing.size());
    return out.Take();
}
} // namespace NMeshWriter
